// Host input, once per presented frame: the SDL events, the hot keys (F4 settings overlay, F5
// performance readout, F6 parameter-table overlay), the window mode, the connected controllers
// and the selected one, rumble from the flight state, and the snapshot the game reads, PadState,
// published to the pad (runtime/host/pad.h) with the game facts the poll read.
//
// Everything runs on the main thread; the game reads PadState through the pad between polls.
#pragma once
#include "runtime/core/types.h"
#include "runtime/host/pad.h"
#include "runtime/shell/input_bindings.h"

union SDL_Event;

// ---- the poll ----------------------------------------------------------------------------
// One poll; sets *quit to 1 when the user asked to quit (never clears it).
void poll_input(s32* quit);

// ---- controllers -------------------------------------------------------------------------
// Selects the controller with this SDL joystick instance id; INPUT_ANY_PAD keeps the current
// one or takes the first connected gamepad, else the first joystick. (SDL2 numbers joysticks
// from 0, so "no particular one" is -1.)
inline constexpr s32 INPUT_ANY_PAD = -1;
void input_select_pad(s32 joystick_id);
// The selected controller's name, or "None connected".
const char* input_controller_name();
// 1 when a gamepad is selected (not a plain joystick).
int input_has_gamepad();
// 1 when the selected controller can rumble now.
int input_rumble_supported();
// The overlay's test rumble (600 ms at the set strength).
void input_rumble_test();
// Stops a running rumble and forgets the effects.
void rumble_stop();
// Closes every controller this module opened and stops rumble (presenter shutdown).
void input_poll_close();

// ---- rumble's flight events --------------------------------------------------------------
// What rumble follows is the game's flight, which the game patches observe: the program hands
// the poll the patches' observer at start-up. A null entry means no rumble event happens.
struct InputRumble {
  // Flight events since the last call (1 gun, 2 and 4 weapon launches, 8 damage with the loss
  // of hit points, 16 low-speed buffet); `allowed` 0 resets the observer.
  u32 (*poll)(u8* ram, s32 allowed, u32* hp_loss);
  // The buffet strength the flight model reports now: 0, or 8000..10000.
  u32 (*buffet_level)(u8* ram);
};
void input_set_rumble(const InputRumble* rumble);  // copied; null: none
const InputRumble& input_rumble();

// ---- the steps of a poll, for the tests --------------------------------------------------
// The game facts (InputGameState, runtime/host/pad.h), read once a poll from the game patches'
// answer (installed at start-up) and published with the pad; with none installed, or null RAM,
// all are 0.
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
// smoothing carried from the previous polls, published with the frame's game facts.
void input_poll_compute(const InputFrame& frame);
// Back to the state at start: the pad neutral, every hold, block and smoothing value cleared.
void input_poll_reset();
// The clock of the poll and of the key bindings, in nanoseconds (null: the monotonic clock).
void input_poll_set_clock(u64 (*now_ns)());
