// Key bindings: host keys, mouse buttons, the mouse wheel and controller buttons, axes and hats
// mapped to the game's 23 actions, in three sets: the keyboard, the mouse, and one profile per
// controller model found by its SDL GUID. Input polling asks for the action values of a device
// class once per poll; the settings overlay shows, captures, clears and resets bindings. The
// sets persist in "controls.ini" beside the settings file.
//
// Everything here runs on the main host thread.
#pragma once
#include "runtime/core/types.h"

// SDL's handles, declared here so that users of the bindings need not include SDL.
union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;
typedef struct _SDL_Joystick SDL_Joystick;

enum InputAction : s32 {
  INPUT_ROLL_LEFT = 0,
  INPUT_ROLL_RIGHT,
  INPUT_PITCH_DOWN,
  INPUT_PITCH_UP,
  INPUT_YAW_LEFT,
  INPUT_YAW_RIGHT,
  INPUT_BRAKE,
  INPUT_ACCELERATE,
  INPUT_GUN,      // "Gun / confirm"
  INPUT_MISSILE,  // "Missile / cancel"
  INPUT_SWITCH_WEAPON,
  INPUT_CHANGE_TARGET,
  INPUT_CHANGE_VIEW,
  INPUT_RADAR,  // "Radar / map"
  INPUT_PAUSE,  // "Pause / Start"
  INPUT_CAMERA_LEFT,
  INPUT_CAMERA_RIGHT,
  INPUT_CAMERA_UP,
  INPUT_CAMERA_DOWN,
  INPUT_DPAD_UP,
  INPUT_DPAD_DOWN,
  INPUT_DPAD_LEFT,
  INPUT_DPAD_RIGHT,
  INPUT_ACTION_COUNT  // 23
};

// Device classes: which binding set an operation works on.
enum InputDevice : s32 {
  INPUT_DEVICE_KEYBOARD = 0,
  INPUT_DEVICE_MOUSE = 1,
  INPUT_DEVICE_CONTROLLER = 2,  // the current controller profile
};

// What a binding is bound to, with the meaning of its code and value:
enum InputBindingKind : s32 {
  INPUT_BIND_GAMEPAD = -1,      // the built-in gamepad mapping (controller profiles only)
  INPUT_BIND_NONE = 0,          // unbound (every set)
  INPUT_BIND_KEY = 1,           // SDL scancode 1..511 but F1, F4, F5, F6 (keyboard)
  INPUT_BIND_MOUSE_BUTTON = 2,  // button 1..32: 1 left, 2 middle, 3 right (mouse)
  INPUT_BIND_WHEEL = 3,         // value 1 up, -1 down, 0 either (mouse)
  INPUT_BIND_JOY_BUTTON = 4,    // button 0..511 (controller profiles)
  INPUT_BIND_JOY_AXIS = 5,      // axis 0..63; value -1 / 1 a half, 2 full range, -2 reversed
  INPUT_BIND_JOY_HAT = 6,       // hat 0..63; value a direction mask 1..15 (1 up 2 right 4 down 8 left)
};

struct InputBinding {
  s32 kind;
  u32 code;
  s32 value;
};

// ---- sets and the file -----------------------------------------------------------------
// Reads the file once, when not yet read; every operation below but path and the names does
// this first too.
void input_bindings_init();
// Forgets every profile and unsaved edit, restores the keyboard and mouse defaults and reads
// the file. Returns 0.
int input_bindings_reload();
// "controls.ini" in the folder of the settings file (gfx_settings_path).
const char* input_bindings_path();
// Makes the profile of this joystick current (found by its GUID, created when new); null makes
// none current. A change of device cancels a capture.
void input_bindings_device(SDL_Joystick* joystick);
// A copy of a binding; {0,0,0} for an action out of range, {-1,0,0} for the controller class
// without a current profile.
InputBinding input_binding_get(s32 device, s32 action);
// Stores a binding that is valid for the class (see InputBindingKind; unbound always is);
// anything else is ignored.
void input_binding_set(s32 device, s32 action, InputBinding binding);
// The keyboard or mouse defaults, or every binding of the current profile back to the built-in
// mapping.
void input_bindings_reset(s32 device);
// Writes the sets through a temporary file and a rename when they changed since the last
// save. Returns 1 when nothing needed writing or the file was replaced, 0 on failure (the sets
// then stay unsaved and the old file untouched).
int input_bindings_save();
// Why the last save failed; empty after a save that worked or had nothing to write.
const char* input_bindings_save_error();
// The binding as a user reads it ("Left Ctrl", "Mouse button 3", "Axis 2 full" ...).
void input_binding_label(s32 device, s32 action, char* out, size_t size);
// The first other action of the set bound to the same input as `action` (the same key, button,
// wheel direction, axis half or hat direction), or -1 when none is or the action is unbound.
s32 input_binding_duplicate(s32 device, s32 action);
// "Roll left" ... "D-pad right"; "?" out of range.
const char* input_action_name(s32 action);

// ---- capture: binding the next input of a class to an action ------------------------------
void input_bindings_capture(s32 source, s32 action);
int input_bindings_capturing();
void input_bindings_cancel_capture();
// 1 while capturing and for 250 ms after a capture bound something: the overlay's keyboard and
// gamepad navigation is then off, so the input just bound does not also act on the overlay.
int input_bindings_block_navigation();

// ---- polling -----------------------------------------------------------------------------
// Sees every event first: notes mouse presses and wheel motion and, while capturing, takes the
// input events. Returns 1 when a capture used the event.
int input_bindings_event(const SDL_Event* event);
// The 23 action values (0..1) of a device class. keys: SDL's keyboard state (keyboard class);
// gamepad and joystick: the controller (controller class), whose profile becomes current.
void input_bindings_values(s32 device, const u8* keys, SDL_GameController* gamepad, SDL_Joystick* joystick,
                           f32 out[INPUT_ACTION_COUNT]);
// End of a poll: forgets the mouse presses and wheel motion since the last poll.
void input_bindings_end_poll();
// Also drops the short holds that keep quick clicks and wheel notches visible to the next polls.
void input_bindings_release();

// The clock the holds and the navigation block are timed on, in nanoseconds; tests set their
// own. Null restores the monotonic clock.
void input_bindings_set_clock(u64 (*now_ns)());
// That clock's reading now; the input poll times its key holds on it too.
u64 input_bindings_now_ns();
