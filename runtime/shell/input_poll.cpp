// The per-frame input poll: events and hot keys, window mode, controllers and their hot-plug,
// rumble, and PadState from the keyboard, the mouse and every connected controller.
#include "runtime/shell/input_poll.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "runtime/core/guest_memory.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/qol_switches.h"
#include "runtime/mods/param_editor.h"
#include "runtime/shell/present_state.h"
#include "runtime/shell/ui.h"

namespace {

constexpr int kActions = INPUT_ACTION_COUNT;
// One entry per SDL scancode, which also covers the highest key code a binding may have.
constexpr int kKeys = 512;
constexpr int kMaxInputs = 32;
constexpr u64 kKeyHoldNs = 50'000'000;  // a tap between two polls still reaches the next one
// About 0.08 of the pull. Less than this counts as a released trigger, so a worn one does not
// press lightly all the time.
constexpr f32 kTriggerRest = 2600.0f / 32767.0f;
// A quarter of the pull, from which the trigger also counts as a held button.
constexpr f32 kTriggerHeld = 8192.0f / 32767.0f;

// When pad is set, joy belongs to it and must not be closed separately; close_device relies on
// this.
struct InputDeviceEntry {
  SDL_JoystickID id;
  u32 reserved;
  SDL_GameController* pad;  // null when opened as a plain joystick
  SDL_Joystick* joy;
};

// One kind of rumble effect; a zeroed entry is inactive. Times in ms.
struct RumbleEffect {
  u64 start, end;
  u32 low, high, hold;
};

// The selected controller, used for rumble and its name. At most one of these two is set. It is
// opened separately from the s_inputs entry for the same device; SDL counts opens, so each handle
// is closed on its own.
SDL_GameController* s_pad = nullptr;
SDL_Joystick* s_raw_joy = nullptr;
InputDeviceEntry s_inputs[kMaxInputs];
int s_input_count = 0;

// Time in ns until which a tapped key still counts as down.
u64 s_key_until[kKeys];
f32 s_mouse_x = 0, s_mouse_y = 0, s_mouse_rx = 0, s_mouse_ry = 0;
// 0 means there was no previous poll to measure from.
u64 s_mouse_tick = 0;
// A block flag silences a control that was held when a flight ended until it is released, because
// the same control confirms or goes back in the menus.
bool s_was_flying = false, s_block_space = false, s_block_mouse_back = false, s_block_pad_back = false;
// -1 matches no real setting, so the next poll applies the window mode and size.
int s_last_fs = -1, s_last_scale = -1;

// One slot per entry of k_effects, in the same order.
RumbleEffect s_rumble[4];
InputRumble s_rumble_source{};
// Running: a nonzero command was sent and has to be stopped. Ready: the selected device passed its
// test. Failed: it refused a command and waits for s_rumble_retry.
bool s_rumble_running = false, s_rumble_ready = false, s_rumble_failed = false;
// All in ms: the earliest next command, the end of the overlay's test rumble (0 for none) and the
// end of the wait after a failure.
u64 s_rumble_next = 0, s_rumble_preview = 0, s_rumble_retry = 0;

// The poll runs on the key bindings' clock: one monotonic clock, one switch for tests.
u64 now_ns() { return input_bindings_now_ns(); }
u64 now_ms() { return input_bindings_now_ns() / 1'000'000; }

f32 clamp1(f32 v) { return std::clamp(v, -1.0f, 1.0f); }
// Uses a different factor for each side so that the range is filled: -1 gives 0, 0 gives 128 and 1
// gives 255. The input must already be within -1..1, or the byte conversion goes out of range.
u8 stick_byte(f32 v) { return static_cast<u8>(v * (v < 0 ? 128.0f : 127.0f) + 128.0f + 0.5f); }

// ---- controllers ----------------------------------------------------------------------------

// SDL2 opens by device index; the rest of the program names devices by instance id.
int device_index(SDL_JoystickID id) {
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

SDL_Joystick* selected_joystick() { return s_pad ? SDL_GameControllerGetJoystick(s_pad) : s_raw_joy; }

bool attached(SDL_Joystick* joy) { return joy && SDL_JoystickGetAttached(joy); }

void rumble_clear_effects() {
  for (RumbleEffect& e : s_rumble) e = RumbleEffect{};
}

void rumble_send_zero() {
  // Leaves s_rumble_running alone; callers clear it themselves.
  if (SDL_Joystick* joy = selected_joystick()) SDL_JoystickRumble(joy, 0, 0, 0);
}

void rumble_failure(u64 now) {
  s_rumble_failed = true;
  s_rumble_ready = false;
  s_rumble_retry = now + 1000;
}

// Without a window there is no focus to lose, so input counts as focused.
bool window_focused() { return !g_present.win || (SDL_GetWindowFlags(g_present.win) & SDL_WINDOW_INPUT_FOCUS) != 0; }

// Whether the selected controller can take a rumble command now; tests it once with a zero
// rumble, and again 1000 ms after a failure.
bool rumble_prepare() {
  SDL_Joystick* joy = selected_joystick();
  const u64 now = now_ms();
  if (!joy || (s_rumble_failed && now < s_rumble_retry) || !attached(joy) || !SDL_JoystickHasRumble(joy)) return false;
  if (s_rumble_ready) return true;
  // Zero strength tests the device without being felt. The result is kept, so the test is not
  // repeated on each step.
  if (SDL_JoystickRumble(joy, 0, 0, 0) != 0) {
    rumble_failure(now);
    return false;
  }
  s_rumble_ready = true;
  s_rumble_failed = false;
  return true;
}

void close_device(SDL_GameController* pad, SDL_Joystick* joy) {
  if (pad)
    SDL_GameControllerClose(pad);
  else if (joy)
    SDL_JoystickClose(joy);
}

// Every connected controller is opened once; gone ones, and ones whose gamepad status changed,
// are closed.
void update_inputs() {
  for (int i = 0; i < s_input_count;) {
    InputDeviceEntry& e = s_inputs[i];
    const int index = device_index(e.id);
    // The gamepad status can change while a device stays connected, for instance when a mapping is
    // added; the entry is then closed here and opened again in the loop below in its new form.
    const bool gone = !attached(e.joy) || index < 0 || (SDL_IsGameController(index) == SDL_TRUE) != (e.pad != nullptr);
    if (!gone) {
      ++i;
      continue;
    }
    close_device(e.pad, e.joy);
    // The last entry fills the gap, and i stays put so that the moved entry is checked as well.
    // The order of the list therefore means nothing.
    e = s_inputs[--s_input_count];
  }
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n && s_input_count < kMaxInputs; ++i) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // An id below 0 means the device vanished since the count was taken; known ids are skipped so
    // that no device is entered twice.
    if (id < 0 ||
        std::any_of(s_inputs, s_inputs + s_input_count, [&](const InputDeviceEntry& e) { return e.id == id; }))
      continue;
    SDL_GameController* pad = SDL_IsGameController(i) ? SDL_GameControllerOpen(i) : nullptr;
    SDL_Joystick* joy = pad ? SDL_GameControllerGetJoystick(pad) : SDL_JoystickOpen(i);
    if (joy) s_inputs[s_input_count++] = {id, 0, pad, joy};
  }
}

void apply_window_settings() {
  SDL_Window* win = g_present.win;
  if (!win) return;
  // Compared with the last applied value, so the window is touched only when a setting changes.
  if (g_gfx.fullscreen != s_last_fs) {
    SDL_SetWindowFullscreen(win, g_gfx.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    s_last_fs = g_gfx.fullscreen;
    // Forces the size to be set again once the window is out of fullscreen.
    s_last_scale = -1;
  }
  if (!g_gfx.fullscreen && g_gfx.window_scale != s_last_scale) {
    // Scale 2 gives 960 by 544.
    SDL_SetWindowSize(win, 480 * g_gfx.window_scale, 272 * g_gfx.window_scale);
    s_last_scale = g_gfx.window_scale;
  }
}

// ---- rumble -----------------------------------------------------------------------------------

struct EffectKind {
  // The bit is the flag in the source's event word; strengths use SDL's 0..65535 range. Duration
  // and hold are in ms, the hold being the time at full strength before the fade.
  u32 bit, duration, low, high, hold;
};
// Each hold must stay shorter than its duration, since the difference is used as a divisor in
// rumble_step.
constexpr EffectKind k_effects[4] = {
    {1, 140, 48000, 60000, 65},
    {2, 320, 65535, 56000, 130},
    {4, 420, 65535, 65535, 170},
    {8, 650, 60000, 62000, 230},
};

void rumble_step(const InputGameState& game, bool focused, bool quit) {
  const u64 now = now_ms();
  const bool enabled = g_gfx.rumble && g_gfx.rumble_strength >= 1;
  const bool overlay = ui_visible() || plane_ui_visible();
  const bool allowed = focused && !quit && game.flying && enabled && !overlay;
  u32 loss = 0;
  // The source is called on every step, with 0 while rumble is not allowed, so it learns of both
  // states.
  const u32 events = s_rumble_source.poll ? s_rumble_source.poll(g_ram, allowed ? 1 : 0, &loss) : 0;

  // The test rumble runs with the overlay open, where game effects are not allowed, so it has to
  // be handled before that check or it would be stopped at once.
  if (s_rumble_preview) {
    if (focused && !quit && enabled && ui_visible() && now < s_rumble_preview) return;
    rumble_stop();
  }
  if (!allowed || !rumble_prepare()) {
    rumble_stop();
    return;
  }

  // Limits the loss to 100 before it is multiplied below.
  loss = std::min(loss, 100u);
  for (int k = 0; k < 4; ++k) {
    const EffectKind& kind = k_effects[k];
    if (!(events & kind.bit)) continue;
    u32 low = kind.low, high = kind.high;
    // Damage strengthens this effect up to the motor limit. A loss of 50 adds 4500 to low, giving
    // 64500; high would also gain 4500 but is capped at 3535, giving 65535.
    if (kind.bit == 8) low += std::min(90 * loss, 5535u), high += std::min(90 * loss, 3535u);
    // A new event of the same kind restarts its effect instead of adding a second one.
    s_rumble[k] = {now, now + kind.duration, low, high, kind.hold};
  }

  u32 low = 0, high = 0;
  for (const RumbleEffect& e : s_rumble) {
    if (e.end == 0 || now < e.start || now >= e.end) continue;
    // Strength is full during the hold, then falls in a line to 0. For the first kind the fade is
    // 140 - 65 = 75 ms; at 100 ms, 40 ms are left, so low is 48000 * 40 / 75 = 25600.
    const u64 fade = (e.end - e.start) - e.hold;
    const u64 left = std::min(e.end - now, fade);
    // Overlapping effects give the strongest, not the sum, which keeps the result within 16 bits.
    low = std::max(low, static_cast<u32>(e.low * left / fade));
    high = std::max(high, static_cast<u32>(e.high * left / fade));
  }
  const u32 strength = static_cast<u32>(std::clamp(g_gfx.rumble_strength, 0, 100));
  low = low * strength / 100;
  high = high * strength / 100;

  // Added after the scaling above because its own formula already contains the strength setting.
  if (events & 16) {
    const u64 level = std::min<u64>(s_rumble_source.buffet_level ? s_rumble_source.buffet_level(g_ram) : 0, 10000);
    // Strength 100 and level 10000 give exactly 65535, so the cap on the level also caps the
    // motor.
    const u64 b = strength * level * 65535 / 1'000'000;
    low = std::max(low, static_cast<u32>(b));
    // A 100 ms triangle wave: t climbs from 0 to 50 and back, so the high motor swings between 85
    // and 100 percent of b.
    const u64 phase = now % 100;
    const u64 t = phase < 50 ? phase : 100 - phase;
    high = std::max(high, static_cast<u32>((3 * t + 850) * b / 1000));
  }

  // Zero is sent once, when the rumble ends, and is not held back by the 20 ms limit below.
  if (low == 0 && high == 0) {
    if (s_rumble_running) {
      rumble_send_zero();
      s_rumble_running = false;
    }
    return;
  }
  if (now < s_rumble_next) return;
  // Each command lasts 100 ms and is renewed after 20 ms or more, so the rumble dies out by itself
  // if the polls stop.
  if (SDL_JoystickRumble(selected_joystick(), static_cast<Uint16>(low), static_cast<Uint16>(high), 100) == 0) {
    s_rumble_running = true;
    s_rumble_next = now + 20;
  } else {
    rumble_send_zero();
    rumble_clear_effects();
    s_rumble_running = false;
    // Starts the one-second wait, during which rumble_prepare returns false and rumble_step stays
    // silent.
    rumble_failure(now);
  }
}

// ---- PadState ----------------------------------------------------------------------------------

// The pad neutral, with the game facts of this poll.
void set_neutral(const InputGameState& game) {
  PadState neutral = kPadNeutral;
  neutral.game = game;
  pad_publish(neutral);
  s_mouse_x = s_mouse_y = s_mouse_rx = s_mouse_ry = 0;
  s_mouse_tick = 0;
}

}  // namespace

// ---- the game's facts --------------------------------------------------------------------------

namespace {
InputGameStateFn s_game_state = nullptr;
}  // namespace

void input_set_game_state(InputGameStateFn fn) { s_game_state = fn; }
// Null installs an empty source, which is why the callbacks are tested before each call.
void input_set_rumble(const InputRumble* rumble) { s_rumble_source = rumble ? *rumble : InputRumble{}; }
const InputRumble& input_rumble() { return s_rumble_source; }

InputGameState input_game_state(const u8* ram) {
  // Without memory or a reader the facts are all zero, which counts as not flying.
  if (!ram || !s_game_state) return {};
  return s_game_state(ram);
}

// ---- events --------------------------------------------------------------------------------------

void input_poll_event(const SDL_Event& e, s32* quit) {
  // Handled ahead of everything else, so the overlay keys work even during a capture. Key repeats
  // are excluded, or holding F4 would flicker the overlay.
  if (e.type == SDL_KEYDOWN && !e.key.repeat) {
    switch (e.key.keysym.scancode) {
      case SDL_SCANCODE_F4: ui_toggle(); return;
      case SDL_SCANCODE_F5: ui_toggle_readout(); return;
      case SDL_SCANCODE_F6: plane_ui_toggle(); return;
      default: break;
    }
  }
  // The capture comes before the overlay, so that an input being bound does not also operate it.
  // An event taken by either goes no further: it starts no key hold and selects no controller.
  if (input_bindings_event(&e) || ui_handle_event(&e)) return;
  if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode >= 1 && e.key.keysym.scancode < kKeys)
    s_key_until[e.key.keysym.scancode] = now_ns() + kKeyHoldNs;

  switch (e.type) {
    case SDL_QUIT: *quit = 1; break;
    case SDL_KEYDOWN:
      // With the modern keyboard Escape acts as back or START instead.
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && !g_gfx.modern_keyboard) *quit = 1;
      break;
    // Pressing a button on another controller makes that one the selected device.
    case SDL_JOYBUTTONDOWN: input_select_pad(e.jbutton.which); break;
    case SDL_CONTROLLERBUTTONDOWN: input_select_pad(e.cbutton.which); break;
    // SDL2 names an added device by its index, a removed one by its instance id.
    case SDL_JOYDEVICEADDED:
      // A plain joystick is taken only when nothing is selected, whereas an arriving gamepad may
      // replace a selected plain joystick, as its case below tests s_pad alone.
      if (!s_pad && !s_raw_joy) input_select_pad(SDL_JoystickGetDeviceInstanceID(e.jdevice.which));
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (!s_pad) input_select_pad(SDL_JoystickGetDeviceInstanceID(e.cdevice.which));
      break;
    case SDL_JOYDEVICEREMOVED:
      if (s_raw_joy && SDL_JoystickInstanceID(s_raw_joy) == e.jdevice.which) {
        // Must run before the close, as it still uses the selected handle. The test results are
        // dropped as well, since they belong to the device that left.
        rumble_stop();
        s_rumble_ready = s_rumble_failed = false;
        SDL_JoystickClose(s_raw_joy);
        s_raw_joy = nullptr;
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (s_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_pad)) == e.cdevice.which) {
        rumble_stop();
        s_rumble_ready = s_rumble_failed = false;
        SDL_GameControllerClose(s_pad);
        s_pad = nullptr;
      }
      break;
    default: break;
  }
}

// ---- the computation of PadState -------------------------------------------------------------

void input_poll_compute(const InputFrame& in) {
  const u64 now = now_ns();
  // The game sees a centred pad while the overlay is open or the window is in the background, and
  // the holds are dropped so that earlier taps do not act afterwards.
  if (in.overlay || !in.focused) {
    set_neutral(in.game);
    // An open overlay must not cancel a capture, because that is where captures are made.
    if (!in.focused) input_bindings_cancel_capture();
    input_bindings_release();
    std::fill(std::begin(s_key_until), std::end(s_key_until), 0);
    return;
  }
  const InputGameState& game = in.game;
  const bool flying = game.flying != 0;

  u8 keys[kKeys];
  // Merges the keys held now with the recent taps, so the rest of the computation needs just one
  // array.
  for (int sc = 0; sc < kKeys; ++sc) keys[sc] = (in.keys && in.keys[sc]) || now < s_key_until[sc] ? 1 : 0;

  // Needs the flying state of the previous poll, so s_was_flying is updated only after the landing
  // test.
  const bool just_landed = s_was_flying && !flying;
  // Space accelerates by default in flight but confirms in menus; still held at the end of a
  // flight, it would confirm the next screen unasked.
  if (just_landed && keys[SDL_SCANCODE_SPACE]) s_block_space = true;
  if (!keys[SDL_SCANCODE_SPACE]) s_block_space = false;
  if (!flying && s_block_space) keys[SDL_SCANCODE_SPACE] = 0;
  s_was_flying = flying;

  auto key = [&](SDL_Scancode sc) { return keys[sc] != 0; };
  const bool alt = key(SDL_SCANCODE_LALT) || key(SDL_SCANCODE_RALT);
  u32 mask = 0, aux = 0;
  // 128 is the centre of a stick byte. Later sources fill an axis only while it is still 128,
  // which gives the order keyboard, then controller, then mouse motion.
  u8 lx = 128, ly = 128, rx = 128, ry = 128;
  f32 kb_yaw_l = 0, kb_yaw_r = 0, kb_tl = 0, kb_tr = 0;
  bool kb_brake = false, kb_accel = false;
  auto add = [&](bool on, u32 bits) {
    if (on) mask |= bits;
  };
  auto arrows = [&] {
    add(key(SDL_SCANCODE_UP), PAD_UP), add(key(SDL_SCANCODE_DOWN), PAD_DOWN);
    add(key(SDL_SCANCODE_LEFT), PAD_LEFT), add(key(SDL_SCANCODE_RIGHT), PAD_RIGHT);
  };

  // The classic layout uses fixed keys and reads neither the keyboard nor the mouse bindings.
  if (!g_gfx.modern_keyboard) {
    add(key(SDL_SCANCODE_LSHIFT) || key(SDL_SCANCODE_RSHIFT), PAD_SELECT);
    add(key(SDL_SCANCODE_RETURN), PAD_START);
    add(key(SDL_SCANCODE_X), PAD_CROSS), add(key(SDL_SCANCODE_Z), PAD_CIRCLE);
    add(key(SDL_SCANCODE_A), PAD_SQUARE), add(key(SDL_SCANCODE_S), PAD_TRIANGLE);
    add(key(SDL_SCANCODE_Q), PAD_L), add(key(SDL_SCANCODE_W), PAD_R);
    if (key(SDL_SCANCODE_C)) aux |= PAD_AUX_VIEW;
    if (key(SDL_SCANCODE_I)) ry = 0;
    if (key(SDL_SCANCODE_K)) ry = 255;
    if (key(SDL_SCANCODE_J)) rx = 0;
    if (key(SDL_SCANCODE_L)) rx = 255;
    arrows();
  } else {
    f32 mouse[kActions];
    input_bindings_values(INPUT_DEVICE_MOUSE, nullptr, nullptr, nullptr, mouse);
    const bool mouse_back = mouse[INPUT_MISSILE] > 0;
    if (!mouse_back)
      s_block_mouse_back = false;
    else if (just_landed)
      s_block_mouse_back = true;

    // Menu keys are fixed, so a changed flight binding cannot lock the player out of the menus;
    // the mouse buttons do follow their bindings.
    if (!flying) {
      add(key(SDL_SCANCODE_W), PAD_UP), add(key(SDL_SCANCODE_A), PAD_LEFT);
      add(key(SDL_SCANCODE_S), PAD_DOWN), add(key(SDL_SCANCODE_D), PAD_RIGHT);
      // Return is left out on a screen that waits for START alone, where it is sent as START
      // further down.
      add(key(SDL_SCANCODE_J) || key(SDL_SCANCODE_SPACE) || (key(SDL_SCANCODE_RETURN) && !game.start_only) ||
              key(SDL_SCANCODE_KP_ENTER) || mouse[INPUT_GUN] > 0,
          PAD_CROSS);
      add(key(SDL_SCANCODE_L) || key(SDL_SCANCODE_BACKSPACE) || key(SDL_SCANCODE_T) || key(SDL_SCANCODE_Y) ||
              (key(SDL_SCANCODE_ESCAPE) && !game.in_flight_screen) || (mouse_back && !s_block_mouse_back),
          PAD_TRIANGLE);
      add(key(SDL_SCANCODE_K) || key(SDL_SCANCODE_R), PAD_SQUARE);
      add(key(SDL_SCANCODE_TAB) || key(SDL_SCANCODE_M), PAD_SELECT);
      add(key(SDL_SCANCODE_Q), PAD_L), add(key(SDL_SCANCODE_E), PAD_R);
      arrows();
    } else {
      f32 v[kActions];
      input_bindings_values(INPUT_DEVICE_KEYBOARD, keys, nullptr, nullptr, v);
      // The stronger of keyboard and mouse wins for each action.
      for (int i = 0; i < kActions; ++i) v[i] = std::max(v[i], mouse[i]);
      // Roll and pitch stay centred while Alt is held, because W A S D then steer the camera.
      if (!alt) {
        lx = stick_byte(clamp1(v[INPUT_ROLL_RIGHT] - v[INPUT_ROLL_LEFT]));
        ly = stick_byte(clamp1(v[INPUT_PITCH_UP] - v[INPUT_PITCH_DOWN]));
      }
      kb_yaw_l = v[INPUT_YAW_LEFT], kb_yaw_r = v[INPUT_YAW_RIGHT];
      kb_brake = v[INPUT_BRAKE] > 0, kb_accel = v[INPUT_ACCELERATE] > 0;
      // A held key counts as a fully pulled trigger, even when the bound input is analogue.
      kb_tl = kb_brake ? 1.0f : 0.0f, kb_tr = kb_accel ? 1.0f : 0.0f;
      add(v[INPUT_GUN] > 0, PAD_CROSS), add(v[INPUT_MISSILE] > 0, PAD_CIRCLE);
      add(v[INPUT_SWITCH_WEAPON] > 0, PAD_SQUARE), add(v[INPUT_CHANGE_TARGET] > 0, PAD_TRIANGLE);
      if (v[INPUT_CHANGE_VIEW] != 0) aux |= PAD_AUX_VIEW;
      add(v[INPUT_RADAR] > 0 || key(SDL_SCANCODE_TAB), PAD_SELECT);
      add(v[INPUT_PAUSE] > 0, PAD_START);
      // Each camera side is full when its binding is held; with Alt, W A S D steer the camera.
      auto side = [&](int action, SDL_Scancode sc) { return v[action] != 0 || (alt && key(sc)) ? 1.0f : 0.0f; };
      rx = stick_byte(clamp1(side(INPUT_CAMERA_RIGHT, SDL_SCANCODE_D) - side(INPUT_CAMERA_LEFT, SDL_SCANCODE_A)));
      ry = stick_byte(clamp1(side(INPUT_CAMERA_DOWN, SDL_SCANCODE_S) - side(INPUT_CAMERA_UP, SDL_SCANCODE_W)));
      add(v[INPUT_DPAD_UP] != 0, PAD_UP), add(v[INPUT_DPAD_DOWN] != 0, PAD_DOWN);
      add(v[INPUT_DPAD_LEFT] != 0, PAD_LEFT), add(v[INPUT_DPAD_RIGHT] != 0, PAD_RIGHT);
    }
    add(key(SDL_SCANCODE_F1), PAD_START);
    add(key(SDL_SCANCODE_ESCAPE) && game.in_flight_screen, PAD_START);
    // Return is START beside confirm on screens 21 and 6, and in place of confirm on a screen that
    // waits for START alone (the briefing's marker browsing), where a keyboard player who knew
    // only Return would be stuck.
    add(key(SDL_SCANCODE_RETURN) && !game.in_flight_screen &&
            (game.screen == 21 || game.screen == 6 || game.start_only),
        PAD_START);
  }

  f32 yaw_l = kb_yaw_l, yaw_r = kb_yaw_r, tl = kb_tl, tr = kb_tr;
  bool brake = kb_brake, accel = kb_accel;
  if (in.controller) {
    const f32* v = in.pad;
    // Half travel is the switching point, so an axis bound to a button action does not fire on a
    // light touch.
    auto on = [&](int action) { return v[action] > 0.5f; };
    add(on(INPUT_GUN), PAD_CROSS);
    // The controller has its own block flag, so releasing the mouse button does not free it.
    if (!on(INPUT_MISSILE))
      s_block_pad_back = false;
    else if (just_landed)
      s_block_pad_back = true;
    // The same action is circle in flight and triangle, the back button, in menus.
    if (on(INPUT_MISSILE)) {
      if (flying)
        mask |= PAD_CIRCLE;
      else if (!s_block_pad_back)
        mask |= PAD_TRIANGLE;
    }
    add(on(INPUT_SWITCH_WEAPON), PAD_SQUARE), add(on(INPUT_CHANGE_TARGET), PAD_TRIANGLE);
    add(on(INPUT_RADAR), PAD_SELECT), add(on(INPUT_PAUSE), PAD_START);
    add(on(INPUT_DPAD_UP), PAD_UP), add(on(INPUT_DPAD_DOWN), PAD_DOWN);
    add(on(INPUT_DPAD_LEFT), PAD_LEFT), add(on(INPUT_DPAD_RIGHT), PAD_RIGHT);
    if (on(INPUT_CHANGE_VIEW)) aux |= PAD_AUX_VIEW;
    if (lx == 128) lx = stick_byte(clamp1(v[INPUT_ROLL_RIGHT] - v[INPUT_ROLL_LEFT]));
    if (ly == 128) ly = stick_byte(clamp1(v[INPUT_PITCH_UP] - v[INPUT_PITCH_DOWN]));
    if (rx == 128) rx = stick_byte(clamp1(v[INPUT_CAMERA_RIGHT] - v[INPUT_CAMERA_LEFT]));
    if (ry == 128) ry = stick_byte(clamp1(v[INPUT_CAMERA_DOWN] - v[INPUT_CAMERA_UP]));
    yaw_l = std::max(yaw_l, v[INPUT_YAW_LEFT]);
    yaw_r = std::max(yaw_r, v[INPUT_YAW_RIGHT]);
    // Takes off the rest band and stretches the remainder over 0..1, so the pull starts smoothly
    // from 0: 0.5 becomes about 0.46 and 1 stays 1.
    auto trigger = [](f32 t) { return t > kTriggerRest ? (t - kTriggerRest) / (1.0f - kTriggerRest) : 0.0f; };
    tl = std::max(tl, trigger(v[INPUT_BRAKE]));
    tr = std::max(tr, trigger(v[INPUT_ACCELERATE]));
    // Compares the raw pull, not the stretched value.
    brake = brake || v[INPUT_BRAKE] > kTriggerHeld;
    accel = accel || v[INPUT_ACCELERATE] > kTriggerHeld;
    if (in.stick_click) aux |= PAD_AUX_STICK_CLICK;
  }

  // Mouse flight: the relative motion, smoothed over about 40 ms, steers like a stick.
  f64 dt = s_mouse_tick ? static_cast<f64>(now - s_mouse_tick) / 1e9 : 1.0 / 60.0;
  // The lower limit keeps the division below from blowing up on two polls close together; the
  // upper one keeps a long pause from counting as one big step.
  dt = std::clamp(dt, 0.001, 0.1);
  s_mouse_tick = now;
  if (!flying || !g_gfx.mouse_flight) {
    s_mouse_x = s_mouse_y = s_mouse_rx = s_mouse_ry = 0;
  } else {
    // Dividing by the time turns motion into speed: at sensitivity 100, 900 counts a second mean
    // full deflection, which is 15 counts in a poll of 1/60 s.
    const f64 scale = g_gfx.mouse_sensitivity / 100.0 / (900.0 * dt);
    const f32 rate_x = clamp1(static_cast<f32>(in.mouse_dx * scale));
    const f32 rate_y = clamp1(static_cast<f32>(in.mouse_dy * scale));
    // The share of the gap closed in this poll, derived from the elapsed time so that steering
    // feels alike at different poll rates. At 1/60 s it is about 0.34.
    const f32 a = static_cast<f32>(1.0 - std::exp(-dt / 0.04));
    auto toward = [a](f32& value, f32 target) { value += (target - value) * a; };
    // The pair not in use is pulled towards 0, so pressing or releasing Alt hands over smoothly
    // and leaves no old motion behind.
    toward(s_mouse_x, alt ? 0.0f : rate_x), toward(s_mouse_y, alt ? 0.0f : rate_y);
    toward(s_mouse_rx, alt ? rate_x : 0.0f), toward(s_mouse_ry, alt ? rate_y : 0.0f);
    if (!alt) {
      // The smoothed value approaches 0 without quite reaching it soon; below 0.01 the stick is
      // left at its centre.
      if (lx == 128 && std::fabs(s_mouse_x) > 0.01f) lx = stick_byte(s_mouse_x);
      if (ly == 128 && std::fabs(s_mouse_y) > 0.01f) ly = stick_byte(s_mouse_y);
    } else {
      if (rx == 128) rx = stick_byte(s_mouse_rx);
      if (ry == 128) ry = stick_byte(s_mouse_ry);
    }
  }

  const bool yaw_l_held = yaw_l > 0, yaw_r_held = yaw_r > 0;
  if (flying && yaw_l_held) aux |= PAD_AUX_YAW_LEFT;
  if (flying && yaw_r_held) aux |= PAD_AUX_YAW_RIGHT;
  PadState next{};
  // Positive is left; both sides held equally cancel out.
  next.rudder = flying ? yaw_l - yaw_r : 0.0f;
  // The button word is built twice from the same mask, the second time with the flight flag, so a
  // reader can choose either meaning.
  next.buttons = qol_shoulder_buttons(mask, yaw_l_held, yaw_r_held, brake, accel, 0);
  next.flight_buttons = qol_shoulder_buttons(mask, yaw_l_held, yaw_r_held, brake, accel, flying ? 1 : 0);
  next.lx = lx, next.ly = ly, next.rx = rx, next.ry = ry;
  next.tl = tl, next.tr = tr;
  next.aux = aux;
  next.game = game;
  pad_publish(next);
  // Comes last, because the mouse values above still need this poll's clicks and wheel motion.
  input_bindings_end_poll();
}

// ---- the poll ------------------------------------------------------------------------------------

void poll_input(s32* quit) {
  // Read once, so that the rumble, mouse mode and pad state of this poll agree on the same game
  // facts.
  const InputGameState game = input_game_state(g_ram);
  SDL_Event e;
  while (SDL_PollEvent(&e)) input_poll_event(e, quit);
  apply_window_settings();
  update_inputs();
  // Keeps a selection that is still attached, and otherwise looks for a replacement.
  input_select_pad(INPUT_ANY_PAD);
  const bool focused = window_focused();
  rumble_step(game, focused, *quit != 0);

  const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (video) {
    const bool want = game.flying && focused && g_gfx.mouse_flight && !ui_visible() && !plane_ui_visible();
    // The mode is set only when it differs from the wanted one.
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != want) SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
  }

  InputFrame in{};
  in.game = game;
  in.focused = focused;
  in.overlay = ui_visible() || plane_ui_visible();
  in.keys = SDL_GetKeyboardState(nullptr);
  if (video) SDL_GetRelativeMouseState(&in.mouse_dx, &in.mouse_dy);  // read, and so discarded, every poll
  SDL_Joystick* selected = selected_joystick();
  if (selected) {
    in.controller = 1;
    for (int i = 0; i < s_input_count; ++i) {
      f32 v[kActions];
      // Each call also makes that controller's own profile current, so two different models each
      // use their own bindings.
      input_bindings_values(INPUT_DEVICE_CONTROLLER, nullptr, s_inputs[i].pad, s_inputs[i].joy, v);
      // Any connected controller can operate an action; the strongest value wins.
      for (int a = 0; a < kActions; ++a) in.pad[a] = std::max(in.pad[a], v[a]);
    }
    // The loop leaves the profile of the last controller current, while the overlay edits the
    // current one, so the selected device's profile is put back.
    input_bindings_device(selected);
    in.stick_click = s_pad && SDL_GameControllerGetButton(s_pad, SDL_CONTROLLER_BUTTON_LEFTSTICK) ? 1 : 0;
  }
  input_poll_compute(in);
}

// ---- controller selection ----------------------------------------------------------------------------

void input_select_pad(s32 id) {
  const bool any = id == INPUT_ANY_PAD;
  // A handle can outlive its device, so an existing handle alone does not count as a selection.
  const bool raw_ok = attached(s_raw_joy);
  const bool pad_ok = s_pad && attached(SDL_GameControllerGetJoystick(s_pad));
  // Asking for the device already selected only makes its profile current; nothing is reopened and
  // the rumble goes on.
  if (raw_ok && (any || id == SDL_JoystickInstanceID(s_raw_joy))) {
    input_bindings_device(s_raw_joy);
    return;
  }
  if (pad_ok && (any || id == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s_pad)))) {
    input_bindings_device(SDL_GameControllerGetJoystick(s_pad));
    return;
  }

  SDL_GameController* pad = nullptr;
  SDL_Joystick* joy = nullptr;
  if (!any) {
    const int index = device_index(id);
    if (index >= 0 && SDL_IsGameController(index)) pad = SDL_GameControllerOpen(index);
  } else if (!raw_ok && !pad_ok) {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n && !pad; ++i)
      if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
    if (!pad && n > 0) id = SDL_JoystickGetDeviceInstanceID(0);
  }
  if (!pad && id != INPUT_ANY_PAD) {
    const int index = device_index(id);
    if (index >= 0 && !SDL_IsGameController(index)) joy = SDL_JoystickOpen(index);
  }
  // A request for a certain device that cannot be opened keeps the present selection. A request
  // for any device goes on, so that handles of devices that left are closed below.
  if (!pad && !joy && (id != INPUT_ANY_PAD || pad_ok)) return;

  // The old motors must be stopped while selected_joystick still returns the old device.
  if (s_rumble_running) rumble_send_zero();
  s_rumble_running = false;
  s_rumble_next = s_rumble_preview = 0;
  rumble_clear_effects();
  s_rumble_ready = s_rumble_failed = false;
  if (s_rumble_source.poll) {
    u32 loss = 0;
    // Called once with 0 and the result ignored, so events reported before the switch are not
    // played on the new controller.
    s_rumble_source.poll(g_ram, 0, &loss);
  }
  if (s_pad) SDL_GameControllerClose(s_pad);
  if (s_raw_joy) SDL_JoystickClose(s_raw_joy);
  s_pad = pad;
  s_raw_joy = joy;
  input_bindings_device(selected_joystick());
  if (pad || joy) {
    const char* name = pad ? SDL_GameControllerName(pad) : SDL_JoystickName(joy);
    std::printf("[input] controller: %s\n", name ? name : "");
    std::fflush(stdout);
  }
}

const char* input_controller_name() {
  const char* name = s_pad ? SDL_GameControllerName(s_pad) : s_raw_joy ? SDL_JoystickName(s_raw_joy) : nullptr;
  return name ? name : "None connected";
}

int input_has_gamepad() { return s_pad ? 1 : 0; }

// ---- rumble for the overlay ------------------------------------------------------------------------

int input_rumble_supported() {
  SDL_Joystick* joy = selected_joystick();
  if (!attached(joy) || (s_rumble_failed && now_ms() < s_rumble_retry)) return 0;
  return SDL_JoystickHasRumble(joy) ? 1 : 0;
}

void input_rumble_test() {
  // Only offered with the overlay open, which is also the condition for rumble_step to let the
  // test go on.
  if (!g_gfx.rumble || g_gfx.rumble_strength <= 0 || !ui_visible()) return;
  if (!window_focused() || !rumble_prepare()) return;
  if (s_rumble_running) rumble_send_zero();
  s_rumble_running = false;
  rumble_clear_effects();
  const u64 now = now_ms();
  // Strength 50 gives 32767. Zero and negative settings were turned away above, so only the upper
  // limit is needed here.
  const u32 amp = static_cast<u32>(std::min(g_gfx.rumble_strength, 100)) * 65535 / 100;
  // A single 600 ms command without renewal; rumble_step returns early until s_rumble_preview has
  // passed.
  if (SDL_JoystickRumble(selected_joystick(), static_cast<Uint16>(amp), static_cast<Uint16>(amp), 600) == 0) {
    s_rumble_preview = now + 600;
    s_rumble_running = true;
  } else {
    rumble_failure(now);
  }
}

// Sends zero only if something was running, so calling it on every step costs no device traffic.
// The ready and failed flags stay, which keeps the wait after a failure in force.
void rumble_stop() {
  if (s_rumble_running) rumble_send_zero();
  s_rumble_running = false;
  s_rumble_next = s_rumble_preview = 0;
  rumble_clear_effects();
}

// ---- life ----------------------------------------------------------------------------------------------

void input_poll_close() {
  // Goes first, as it needs the selected handle still open.
  rumble_stop();
  for (int i = 0; i < s_input_count; ++i) close_device(s_inputs[i].pad, s_inputs[i].joy);
  s_input_count = 0;
  if (s_pad) SDL_GameControllerClose(s_pad);
  if (s_raw_joy) SDL_JoystickClose(s_raw_joy);
  s_pad = nullptr;
  s_raw_joy = nullptr;
  s_rumble_ready = s_rumble_failed = false;
  s_rumble_retry = 0;
  // A window created later then gets its mode and size applied on the first poll.
  s_last_fs = s_last_scale = -1;
}

// Clears the input state alone; controllers stay open and a running rumble is not touched.
void input_poll_reset() {
  set_neutral(InputGameState{});
  std::fill(std::begin(s_key_until), std::end(s_key_until), 0);
  s_was_flying = s_block_space = s_block_mouse_back = s_block_pad_back = false;
}

void input_poll_set_clock(u64 (*now)()) { input_bindings_set_clock(now); }
