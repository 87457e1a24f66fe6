// The pad snapshot: what the host's input poll made of the keyboard, the mouse and the
// controllers at its last poll (once per presented frame), with the game facts that poll read.
// The controller service (ctrl.cpp) and the game patches read it; the shell's input poll
// (runtime/shell/input_poll.h) writes it. Everything runs on the main thread.
#pragma once
#include "runtime/core/types.h"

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

// The game facts the layouts depend on. The host does not read the game's memory itself: the
// game patches answer (installed at start-up, input_set_game_state); with none installed, or
// null RAM, all are 0.
struct InputGameState {
  s32 in_flight_screen;  // a player aircraft exists and the front-end screen is one of flight
  s32 flying;            // ... and the world is running (not paused)
  s32 screen;            // the front-end screen id
  s32 player;            // a player aircraft exists (the controller's flight buttons apply)
  s32 cockpit_view;      // the camera views from the cockpit
  s32 start_only;        // the screen waits for START alone: confirm and cancel do nothing there
};

// The snapshot of one poll.
struct PadState {
  u32 buttons;          // menu layout
  u32 flight_buttons;   // flight layout (differs in L and R only)
  u8 lx, ly;            // left stick, 128 centre, x grows right, y grows down
  u8 rx, ry;            // right stick (camera)
  f32 tl, tr;           // brake and accelerate, 0..1
  u32 aux;              // PadAux bits
  f32 rudder;           // yaw left minus yaw right while flying, else 0
  InputGameState game;  // the game facts the poll read, once per poll
};

// Nothing held, the sticks centred, no game facts: the snapshot before the first poll.
inline constexpr PadState kPadNeutral{0, 0, 128, 128, 128, 128, 0, 0, 0, 0, {}};

// The input poll's result replaces the snapshot.
void pad_publish(const PadState& state);

// ---- the reads -----------------------------------------------------------------------------
const PadState& pad_state();
u32 pad_buttons();
u32 pad_flight_buttons();
void pad_left_stick(u8* x, u8* y);   // a null pointer skips that value
void pad_right_stick(u8* x, u8* y);  // the camera stick
void pad_triggers(f32* l, f32* r);
u32 pad_aux();
f32 pad_rudder();
