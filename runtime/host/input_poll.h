// Host input, once per presented frame: the SDL events, the hot keys (F4 settings overlay, F5
// performance readout, F6 parameter-table overlay), the window mode, the connected controllers
// and the selected one, rumble from the flight state, and the snapshot the game reads, PadState.
//
// Everything runs on the main thread; the game reads PadState through the accessors between
// polls.
#pragma once
#include "runtime/core/types.h"
#include "runtime/host/input_bindings.h"

union SDL_Event;

// PSP button bits of the masks.
enum PadButton : u32 {
  PAD_SELECT = 0x0001,
  PAD_START = 0x0008,
  PAD_UP = 0x0010,
  PAD_RIGHT = 0x0020,
  PAD_DOWN = 0x0040,
  PAD_LEFT = 0x0080,
  PAD_L = 0x0100,
  PAD_R = 0x0200,
  PAD_TRIANGLE = 0x1000,
  PAD_CIRCLE = 0x2000,
  PAD_CROSS = 0x4000,
  PAD_SQUARE = 0x8000,
};
// Auxiliary bits.
enum PadAux : u32 {
  PAD_AUX_STICK_CLICK = 1,  // left-stick click of the selected gamepad
  PAD_AUX_VIEW = 2,         // change view
  PAD_AUX_YAW_LEFT = 4,     // yaw left held while flying
  PAD_AUX_YAW_RIGHT = 8,    // yaw right held while flying
};

// The snapshot of one poll.
struct PadState {
  u32 buttons;         // menu layout
  u32 flight_buttons;  // flight layout (differs in L and R only)
  u8 lx, ly;           // left stick, 128 centre, x grows right, y grows down
  u8 rx, ry;           // right stick (camera)
  f32 tl, tr;          // brake and accelerate, 0..1
  u32 aux;             // PadAux bits
  f32 rudder;          // yaw left minus yaw right while flying, else 0
};

// ---- the poll ----------------------------------------------------------------------------
// One poll; sets *quit to 1 when the user asked to quit (never clears it).
void poll_input(s32* quit);

// ---- the game's reads --------------------------------------------------------------------
u32 present_buttons();
u32 present_flight_buttons();
void present_analog(u8* x, u8* y);   // left stick; a null pointer skips that value
void present_analog2(u8* x, u8* y);  // right stick
void present_triggers(f32* l, f32* r);
u32 present_aux();
f32 present_rudder();
const PadState& present_pad_state();

// ---- controllers -------------------------------------------------------------------------
// Selects the controller with this SDL joystick instance id; INPUT_ANY_PAD keeps the current
// one or takes the first connected gamepad, else the first joystick. (SDL2 numbers joysticks
// from 0, so "no particular one" is -1.)
inline constexpr s32 INPUT_ANY_PAD = -1;
void input_select_pad(s32 joystick_id);
void present_controller_select(s32 joystick_id);
// The selected controller's name, or "None connected".
const char* present_controller_name();
// 1 when a gamepad is selected (not a plain joystick).
int input_has_gamepad();
// 1 when the selected controller can rumble now.
int present_rumble_supported();
// The overlay's test rumble (600 ms at the set strength).
void present_rumble_test();
// Stops a running rumble and forgets the effects.
void rumble_stop();
// Closes every controller this module opened and stops rumble (presenter shutdown).
void input_poll_close();

// ---- the steps of a poll, for the tests --------------------------------------------------
// The game facts the layouts depend on. The host does not read the game's memory itself: the
// game patches answer (installed at start-up); with none installed, or null RAM, all are 0.
struct InputGameState {
  s32 in_flight_screen;  // a player aircraft exists and the front-end screen is one of flight
  s32 flying;            // ... and the world is running (not paused)
  s32 screen;            // the front-end screen id
  s32 player;            // a player aircraft exists (the controller's flight buttons apply)
  s32 cockpit_view;      // the camera views from the cockpit
};
using InputGameStateFn = InputGameState (*)(const u8* ram);
void input_set_game_state(InputGameStateFn fn);  // null: none
InputGameState input_game_state(const u8* ram);

// Step 2 for one event: hot keys, the bindings' view, key holds, quit, controller hot-plug.
void input_poll_event(const SDL_Event& event, s32* quit);

// What the rest of a poll reads from the host: the keyboard, the mouse's relative motion and
// the controllers' merged action values.
struct InputFrame {
  InputGameState game;
  s32 focused;
  s32 overlay;                  // the settings or the parameter-table overlay is shown
  const u8* keys;               // SDL keyboard state, 512 entries
  s32 mouse_dx, mouse_dy;       // relative motion since the last poll
  s32 controller;               // a controller is selected
  f32 pad[INPUT_ACTION_COUNT];  // per-action maximum over every connected controller
  s32 stick_click;              // the selected gamepad's left-stick button
};
// Steps 9 to 15: PadState from one frame of host input, with the holds, blocks and mouse
// smoothing carried from the previous polls.
void input_poll_compute(const InputFrame& frame);
// Back to the state at start: PadState neutral, every hold, block and smoothing value cleared.
void input_poll_reset();
// The clock of the poll and of the key bindings, in nanoseconds (null: the monotonic clock).
void input_poll_set_clock(u64 (*now_ns)());
