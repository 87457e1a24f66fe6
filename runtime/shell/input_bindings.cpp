/*
 * Turns raw SDL input into action values between 0 and 1 through user-editable tables, and loads,
 * saves and edits those tables. Events enter through input_bindings_event, which notes short-lived
 * mouse and wheel state and, while a capture is armed, stores the input as a binding. A poll then
 * asks input_bindings_values for a device class and finishes with input_bindings_end_poll, which
 * clears what that poll has seen. Edits and file lines pass through normalise, so the lookups can
 * rely on the ranges it enforces. The state is file-level and unlocked, and the sets load on first
 * use.
 */
#include "runtime/shell/input_bindings.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/host/gfx_settings.h"
#include "runtime/host/text_lines.h"
#include "runtime/platform/file_replace.h"

namespace {

constexpr int kActions = INPUT_ACTION_COUNT;
constexpr int kMaxProfiles = 32;
constexpr int kAxes = 64;
constexpr int kMouseButtons = 32;
constexpr SDL_JoystickID kNoDevice = -1;  // SDL2 numbers joysticks from 0
// 50 ms in nanoseconds. A press and release that both arrive between two polls would otherwise
// leave no trace in SDL's current button state.
constexpr u64 kHoldNs = 50'000'000;       // a click or wheel notch stays visible this long
constexpr u64 kNavBlockMs = 250;
constexpr int kCaptureAxisTravel = 18000;  // an axis must move more than this to be captured
constexpr size_t kMaxLine = 255;

// Indexed by InputAction, so the order must follow that enum. The names are also written as
// trailing remarks in the saved file, where the reader ignores them.
const char* const s_names[kActions] = {
    "Roll left",   "Roll right",  "Pitch down",    "Pitch up",         "Yaw left",      "Yaw right",
    "Brake",       "Accelerate",  "Gun / confirm", "Missile / cancel", "Switch weapon", "Change target",
    "Change view", "Radar / map", "Pause / Start", "Camera left",      "Camera right",  "Camera up",
    "Camera down", "D-pad up",    "D-pad down",    "D-pad left",       "D-pad right",
};

// Same index order as InputAction: entry 8 is INPUT_GUN, so J fires by default. Inserting an
// action in the enum without a matching entry here shifts the later defaults.
const SDL_Scancode k_key_defaults[kActions] = {
    SDL_SCANCODE_A,    SDL_SCANCODE_D,     SDL_SCANCODE_W,     SDL_SCANCODE_S,    SDL_SCANCODE_Q,
    SDL_SCANCODE_E,    SDL_SCANCODE_LCTRL, SDL_SCANCODE_SPACE, SDL_SCANCODE_J,    SDL_SCANCODE_L,
    SDL_SCANCODE_K,    SDL_SCANCODE_T,     SDL_SCANCODE_V,     SDL_SCANCODE_M,    SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6,  SDL_SCANCODE_KP_8,  SDL_SCANCODE_KP_2, SDL_SCANCODE_UP,
    SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,  SDL_SCANCODE_RIGHT,
};

// The headers are compared without their terminator, so text after the closing bracket is
// tolerated.
const char k_keyboard_header[] = "[keyboard]";
const char k_mouse_header[] = "[mouse]";
const char k_controller_prefix[] = "[controller:";

struct Profile {
  char guid[36];  // 32 lower-case hex digits and a terminator
  InputBinding b[kActions];
};

InputBinding s_keyboard[kActions];
InputBinding s_mouse[kActions];
// Only the first s_count entries are valid. Entries are appended and never removed singly, so an
// index into the table holds until a reload sets the count back to 0.
Profile s_profiles[kMaxProfiles];
int s_count = 0;
int s_current = -1;                   // current profile, -1 none
// Can name a device while s_current is -1: that happens when the profile table had no room for it.
SDL_JoystickID s_device = kNoDevice;  // joystick whose profile is current
// Set by an edit or a reset, cleared by a reload or a successful save. Adding a profile for a
// newly seen controller does not set it, so connecting one does not by itself cause a write.
bool s_dirty = false;
bool s_loaded = false;
// Backs the pointer that input_bindings_path returns. Each call assigns it again, so callers
// should not keep an earlier pointer across a call.
std::string s_path;

// -1 means no capture is running; s_capture_source and s_capture_axes matter only while this is 0
// or more.
int s_capture_action = -1;
int s_capture_source = 0;
s16 s_capture_axes[kAxes];
u64 s_nav_block_until = 0;  // ms

u32 s_mouse_pressed = 0;  // bit b-1: button b went down since the last poll
// Time in ns until which button index + 1 still counts as down, even after its release.
u64 s_mouse_until[kMouseButtons];
// Sum of the wheel motion in the current poll, positive for up. The pulse beside it remembers the
// last sum so that later polls can see it until s_wheel_until.
f32 s_wheel = 0;
f32 s_wheel_pulse = 0;
u64 s_wheel_until = 0;

u64 steady_ns() {
  return static_cast<u64>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
// The holds and the navigation block both read this pointer, so replacing it moves them onto the
// new clock together.
u64 (*s_clock)() = steady_ns;

u64 now_ns() { return s_clock(); }
u64 now_ms() { return s_clock() / 1'000'000; }

// ---- sets ---------------------------------------------------------------------------------

void keyboard_defaults() {
  for (int i = 0; i < kActions; ++i) s_keyboard[i] = {INPUT_BIND_KEY, static_cast<u32>(k_key_defaults[i]), 1};
}

void mouse_defaults() {
  for (InputBinding& b : s_mouse) b = {INPUT_BIND_NONE, 0, 0};
  s_mouse[INPUT_GUN] = {INPUT_BIND_MOUSE_BUTTON, SDL_BUTTON_LEFT, 1};
  s_mouse[INPUT_MISSILE] = {INPUT_BIND_MOUSE_BUTTON, SDL_BUTTON_RIGHT, 1};
  // Value 0 matches either wheel direction, so a notch up and a notch down both switch the weapon.
  s_mouse[INPUT_SWITCH_WEAPON] = {INPUT_BIND_WHEEL, 0, 0};
  s_mouse[INPUT_CHANGE_TARGET] = {INPUT_BIND_MOUSE_BUTTON, SDL_BUTTON_MIDDLE, 1};
}

// With every action on the built-in mapping, a device opened as a plain joystick yields only zeros
// until its actions are bound, because there is no gamepad to supply the values.
void profile_defaults(Profile& p) {
  for (InputBinding& b : p.b) b = {INPUT_BIND_GAMEPAD, 0, 0};
}

// Index of the profile with this GUID, appended when new; -1 when the table is full.
int profile(const char* guid) {
  for (int i = 0; i < s_count; ++i)
    if (!std::strcmp(s_profiles[i].guid, guid)) return i;
  // The table is fixed in size and nothing is evicted; callers must handle -1.
  if (s_count >= kMaxProfiles) return -1;
  Profile& p = s_profiles[s_count];
  // The GUID is written before the profile is counted, so the search above never compares against
  // a half-filled entry.
  std::snprintf(p.guid, sizeof p.guid, "%s", guid);
  profile_defaults(p);
  return s_count++;
}

bool is_reserved_key(u32 sc) {
  // F1 and the overlay keys F4, F5, F6 stay with the program.
  return sc == SDL_SCANCODE_F1 || sc == SDL_SCANCODE_F4 || sc == SDL_SCANCODE_F5 || sc == SDL_SCANCODE_F6;
}

// Checks a binding against what its set allows; on success writes it in the form it is kept
// (codes and values that the kind does not use are zeroed or set to 1).
bool normalise(s32 device, InputBinding b, InputBinding* out) {
  // Each kind checks the device class first, then its own range. The output is written only on
  // success, so a caller must not read it after false.
  switch (b.kind) {
    case INPUT_BIND_NONE: *out = b; return true;
    case INPUT_BIND_GAMEPAD:
      if (device != INPUT_DEVICE_CONTROLLER) return false;
      *out = {INPUT_BIND_GAMEPAD, 0, 0};
      return true;
    case INPUT_BIND_KEY:
      // The code is unsigned: a negative number from the file, such as -1, arrives as 4294967295
      // and fails the upper limit. The 511 limit also keeps input_bindings_values inside a
      // 512-entry key array.
      if (device != INPUT_DEVICE_KEYBOARD || b.code < 1 || b.code > 511 || is_reserved_key(b.code)) return false;
      *out = {b.kind, b.code, 1};
      return true;
    case INPUT_BIND_MOUSE_BUTTON:
      // Buttons count from 1, and the lookup shifts by code - 1. Code 0 must be refused here or
      // that shift would be out of range.
      if (device != INPUT_DEVICE_MOUSE || b.code < 1 || b.code > kMouseButtons) return false;
      *out = {b.kind, b.code, 1};
      return true;
    case INPUT_BIND_WHEEL:
      if (device != INPUT_DEVICE_MOUSE || b.value < -1 || b.value > 1) return false;
      *out = {b.kind, 0, b.value};
      return true;
    case INPUT_BIND_JOY_BUTTON:
      // Joystick buttons count from 0, so 0 is valid. Whether the device really has the button is
      // checked when it is read, since it may not be connected now.
      if (device != INPUT_DEVICE_CONTROLLER || b.code > 511) return false;
      *out = {b.kind, b.code, 1};
      return true;
    case INPUT_BIND_JOY_AXIS:
      if (device != INPUT_DEVICE_CONTROLLER || b.code >= kAxes) return false;
      if (b.value != -1 && b.value != 1 && b.value != 2 && b.value != -2) return false;
      *out = b;
      return true;
    case INPUT_BIND_JOY_HAT:
      // The value is a mask of SDL hat directions. 0 would mean centred and match at rest, so it
      // is refused; 3 is the up and right diagonal.
      if (device != INPUT_DEVICE_CONTROLLER || b.code >= kAxes || b.value < 1 || b.value > 15) return false;
      *out = b;
      return true;
    default: return false;
  }
}

// The set of a class, null for the controller class without a current profile.
InputBinding* set_of(s32 device) {
  switch (device) {
    case INPUT_DEVICE_KEYBOARD: return s_keyboard;
    case INPUT_DEVICE_MOUSE: return s_mouse;
    // Points into the profile table, so the result depends on which controller is current at the
    // time of the call.
    case INPUT_DEVICE_CONTROLLER: return s_current >= 0 ? s_profiles[s_current].b : nullptr;
    default: return nullptr;
  }
}

// ---- the file -----------------------------------------------------------------------------

// "%d" as scanf reads it: blanks, a sign, digits; false when there are no digits or the number
// does not fit an int.
bool read_int(const char*& p, long long lo, long long hi, long long* out) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  char* end;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  // end == p means no digits were found. The number is read as long long so that 99999999999
  // parses and is then refused by the int limits instead of wrapping.
  if (end == p || errno == ERANGE || v < lo || v > hi) return false;
  p = end;
  *out = v;
  return true;
}

// Skips blanks, then takes exactly one expected character. On a mismatch p has already moved past
// the blanks, which does no harm as the caller gives up on the line.
bool read_char(const char*& p, char c) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  if (*p != c) return false;
  ++p;
  return true;
}

// "action = kind, code, value" and anything after it (the writer's "# name").
bool parse_binding_line(const char* p, int* action, InputBinding* b) {
  long long a, kind, code, value;
  // Each step advances p, and the first failure stops the chain before the outputs are touched. "8
  // = 1, 13, 1 # Gun / confirm" gives action 8, kind 1, code 13 and value 1; whatever follows the
  // last number is ignored.
  if (!read_int(p, INT_MIN, INT_MAX, &a) || !read_char(p, '=') || !read_int(p, INT_MIN, INT_MAX, &kind) ||
      !read_char(p, ',') || !read_int(p, INT_MIN, INT_MAX, &code) || !read_char(p, ',') ||
      !read_int(p, INT_MIN, INT_MAX, &value))
    return false;
  *action = static_cast<int>(a);
  *b = {static_cast<s32>(kind), static_cast<u32>(static_cast<s32>(code)), static_cast<s32>(value)};
  return true;
}

// "[controller:<32 lower-case hex digits>]": copies the GUID out.
bool parse_controller_header(const char* s, char guid[33]) {
  const size_t n = sizeof k_controller_prefix - 1;
  if (std::strncmp(s, k_controller_prefix, n)) return false;
  s += n;
  // A short line ends in a terminator, which is not a hex digit, so the loop stops there and does
  // not read beyond the text. An upper-case digit fails too.
  for (int i = 0; i < 32; ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    guid[i] = c;
  }
  guid[32] = '\0';
  // Reached only after 32 valid digits, so the character read here is at worst the terminator.
  return s[32] == ']';
}

void read_file(std::FILE* f, const char* path) {
  TextFileReport report("[input]", path);
  // The section carries over from line to line and decides which set a binding line belongs to.
  // Lines before the first header are ignored.
  enum { NONE, KEYBOARD, MOUSE, PROFILE, DROPPED, UNKNOWN } section = NONE;
  int prof = -1;
  char buf[kMaxLine + 1];
  bool too_long = false;
  while (text_read_line(f, buf, sizeof buf, &too_long)) {
    // Counted before any test, so the numbers in the reports also cover skipped lines.
    ++report.line;
    if (too_long) {
      report("line longer than %zu characters skipped", kMaxLine);
      continue;
    }
    char guid[33];
    // Headers are matched at the first column, before blanks are skipped, and the known ones
    // before the general '[' test, which would otherwise swallow them as unknown sections.
    if (!std::strncmp(buf, k_keyboard_header, sizeof k_keyboard_header - 1)) {
      section = KEYBOARD;
    } else if (!std::strncmp(buf, k_mouse_header, sizeof k_mouse_header - 1)) {
      section = MOUSE;
    } else if (parse_controller_header(buf, guid)) {
      // A second header with the same GUID returns the same profile, so its lines add to or
      // replace the earlier ones.
      prof = profile(guid);
      section = prof >= 0 ? PROFILE : DROPPED;
      if (prof < 0) report("more than %d controllers; this one's bindings are dropped", kMaxProfiles);
    } else if (buf[0] == '[') {
      section = UNKNOWN;
    } else if (section == NONE || section == UNKNOWN || section == DROPPED) {
      // Lines outside the three kinds of section are not ours.
    } else {
      const char* s = buf;
      while (*s == ' ' || *s == '\t' || *s == '\r') ++s;
      if (!*s || *s == '#') continue;
      int action;
      InputBinding b;
      if (!parse_binding_line(s, &action, &b)) {
        report("not a binding (action = kind, code, value); skipped");
        continue;
      }
      const s32 device = section == KEYBOARD ? INPUT_DEVICE_KEYBOARD
                         : section == MOUSE  ? INPUT_DEVICE_MOUSE
                                             : INPUT_DEVICE_CONTROLLER;
      // Filled only when normalise accepts the binding; the action range is tested first because
      // it becomes an array index below.
      InputBinding kept;
      if (action < 0 || action >= kActions) {
        report("no action %d; skipped", action);
      } else if (!normalise(device, b, &kept)) {
        report("%d, %u, %d cannot be bound here; skipped", b.kind, b.code, b.value);
      } else {
        // The profile is picked by prof and not through set_of, which would give the current
        // controller's set. The direct write also avoids input_binding_set, whose init call would
        // start another reload before s_loaded is set.
        InputBinding* set = device == INPUT_DEVICE_CONTROLLER ? s_profiles[prof].b
                            : device == INPUT_DEVICE_MOUSE    ? s_mouse
                                                              : s_keyboard;
        // Later lines for the same action win, and actions the file does not list keep their
        // defaults. The sets are not marked as changed, as they now match the file.
        set[action] = kept;
      }
    }
  }
}

void write_set(std::string& out, const InputBinding* set) {
  char line[128];
  for (int i = 0; i < kActions; ++i) {
    // The code is printed as a signed number because the parser reads each field as an int;
    // accepted codes are small, so the value is unchanged.
    std::snprintf(line, sizeof line, "%d = %d, %d, %d # %s\n", i, set[i].kind, static_cast<s32>(set[i].code),
                  set[i].value, s_names[i]);
    out += line;
  }
}

// ---- capture --------------------------------------------------------------------------------

void end_capture() { s_capture_action = -1; }

void bind_captured(InputBinding b) {
  // The binding must be stored before end_capture, which overwrites the action. input_binding_set
  // may refuse the input, as it does for F1; the capture ends and the navigation block starts all
  // the same.
  input_binding_set(s_capture_source, s_capture_action, b);
  end_capture();
  s_nav_block_until = now_ms() + kNavBlockMs;
}

// Lists releases as well as presses, so that a key or button let go during a capture is consumed
// too.
bool is_input_event(u32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: return true;
    default: return false;
  }
}

SDL_JoystickID event_joystick(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYAXISMOTION: return e.jaxis.which;
    case SDL_JOYHATMOTION: return e.jhat.which;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: return e.jbutton.which;
    default: return kNoDevice;
  }
}

// ---- values ---------------------------------------------------------------------------------

f32 clamp01(f32 v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A stick axis scaled to -1..1 with the dead zone applied (no rescaling beyond it).
f32 stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  // SDL axes run from -32768 to 32767, so this gives -1 at one end and just under 1 at the other.
  const f32 v = static_cast<f32>(SDL_GameControllerGetAxis(pad, axis)) / 32768.0f;
  const f32 dead = static_cast<f32>(g_gfx.deadzone) / 100.0f;
  // With a dead zone of 20, a reading of 0.2 becomes 0 while 0.25 stays 0.25: the value jumps at
  // the edge instead of growing from zero.
  return (v < 0 ? -v : v) <= dead ? 0.0f : v;
}

// Fills every action: eight from the sticks, two from the triggers and thirteen from the buttons.
// Bindings of other kinds overwrite these values afterwards.
void gamepad_values(SDL_GameController* pad, f32* out) {
  const struct {
    SDL_GameControllerAxis axis;
    int neg, pos;
  } k_sticks[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, INPUT_ROLL_LEFT, INPUT_ROLL_RIGHT},
      {SDL_CONTROLLER_AXIS_LEFTY, INPUT_PITCH_DOWN, INPUT_PITCH_UP},
      {SDL_CONTROLLER_AXIS_RIGHTX, INPUT_CAMERA_LEFT, INPUT_CAMERA_RIGHT},
      {SDL_CONTROLLER_AXIS_RIGHTY, INPUT_CAMERA_UP, INPUT_CAMERA_DOWN},
  };
  // Splits a signed axis into two one-sided actions. A left stick X of -0.5 gives roll left 0.5
  // and roll right 0, so at most one of a pair is nonzero.
  for (const auto& s : k_sticks) {
    const f32 v = stick(pad, s.axis);
    out[s.neg] = v < 0 ? -v : 0.0f;
    out[s.pos] = v > 0 ? v : 0.0f;
  }
  // Triggers rest at 0 and end at 32767, hence the other divisor. No dead zone is applied here;
  // input_poll_compute takes off a rest band.
  out[INPUT_BRAKE] =
      clamp01(static_cast<f32>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) / 32767.0f);
  out[INPUT_ACCELERATE] =
      clamp01(static_cast<f32>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) / 32767.0f);
  const struct {
    SDL_GameControllerButton button;
    int action;
  } k_buttons[] = {
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, INPUT_YAW_LEFT},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, INPUT_YAW_RIGHT},
      {SDL_CONTROLLER_BUTTON_A, INPUT_GUN},
      {SDL_CONTROLLER_BUTTON_B, INPUT_MISSILE},
      {SDL_CONTROLLER_BUTTON_X, INPUT_SWITCH_WEAPON},
      {SDL_CONTROLLER_BUTTON_Y, INPUT_CHANGE_TARGET},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, INPUT_CHANGE_VIEW},
      {SDL_CONTROLLER_BUTTON_BACK, INPUT_RADAR},
      {SDL_CONTROLLER_BUTTON_START, INPUT_PAUSE},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, INPUT_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, INPUT_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, INPUT_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, INPUT_DPAD_RIGHT},
  };
  for (const auto& b : k_buttons) out[b.action] = SDL_GameControllerGetButton(pad, b.button) ? 1.0f : 0.0f;
}

f32 joystick_value(SDL_Joystick* joy, const InputBinding& b) {
  // A missing or unplugged device reads as nothing held, so an action cannot stay stuck when a
  // controller is pulled out.
  if (!joy || !SDL_JoystickGetAttached(joy)) return 0.0f;
  switch (b.kind) {
    case INPUT_BIND_JOY_HAT: {
      // A binding may name a hat, axis or button this device does not have, as the file can hold
      // any accepted code; it then reads 0.
      if (static_cast<int>(b.code) >= SDL_JoystickNumHats(joy)) return 0.0f;
      const u32 state = SDL_JoystickGetHat(joy, static_cast<int>(b.code));
      const u32 want = static_cast<u32>(b.value);
      // Every wanted direction must be set. State 3, up and right, satisfies a binding for 1 as
      // well as for 3, but state 1 does not satisfy 3.
      return (state & want) == want ? 1.0f : 0.0f;
    }
    case INPUT_BIND_JOY_AXIS: {
      if (static_cast<int>(b.code) >= SDL_JoystickNumAxes(joy)) return 0.0f;
      const f32 raw = SDL_JoystickGetAxis(joy, static_cast<int>(b.code));
      // Maps the whole travel to 0..1: -32768 gives 0, the middle about 0.5 and 32767 gives 1. The
      // reversed form mirrors that. No dead zone applies, since the middle is not a rest position
      // here.
      if (b.value == 2) return clamp01((raw + 32768.0f) / 65535.0f);
      if (b.value == -2) return clamp01((32767.0f - raw) / 65535.0f);
      // Each side has its own divisor so that both ends reach exactly 1 in size.
      const f32 v = raw > 0 ? raw / 32767.0f : raw / 32768.0f;
      if ((v < 0 ? -v : v) <= static_cast<f32>(g_gfx.deadzone) / 100.0f) return 0.0f;
      // The value picks the half: raw -16384 is -0.5, which a binding of -1 turns into 0.5 and a
      // binding of 1 clamps to 0.
      return clamp01(v * static_cast<f32>(b.value));
    }
    case INPUT_BIND_JOY_BUTTON:
      if (static_cast<int>(b.code) >= SDL_JoystickNumButtons(joy)) return 0.0f;
      return SDL_JoystickGetButton(joy, static_cast<int>(b.code)) ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

}  // namespace

// ---- sets and the file ---------------------------------------------------------------------

void input_bindings_init() {
  if (!s_loaded) input_bindings_reload();
}

// Defaults go in before the file is read, because the file only replaces the actions it lists. A
// file that cannot be opened leaves the defaults in place and is not an error.
int input_bindings_reload() {
  s_count = 0;
  s_current = -1;
  // Forgetting the device makes the next input_bindings_device call look the profile up again;
  // with the old id kept, it would return early and leave no profile current.
  s_device = kNoDevice;
  end_capture();
  keyboard_defaults();
  mouse_defaults();
  s_dirty = false;
  const char* path = input_bindings_path();
  if (std::FILE* f = std::fopen(path, "r")) {
    read_file(f, path);
    std::fclose(f);
  }
  s_loaded = true;
  return 0;
}

const char* input_bindings_path() {
  const char* settings = gfx_settings_path();
  const char* slash = std::strrchr(settings, '/');
  const char* back = std::strrchr(settings, '\\');
  // Paths may mix both separators, so the later of the two ends the folder.
  if (back && (!slash || back > slash)) slash = back;
  // Counts the separator too. The longest folder accepted is 4083 characters, which with the 12 of
  // the name and a terminator makes 4096.
  const size_t folder = slash ? static_cast<size_t>(slash - settings) + 1 : 0;
  // The path keeps to 4096 bytes: a folder too long for that leaves the file in the working folder.
  if (folder == 0 || folder >= 4084)
    s_path = "controls.ini";
  else
    s_path = std::string(settings, folder) + "controls.ini";
  return s_path.c_str();
}

void input_bindings_device(SDL_Joystick* joystick) {
  input_bindings_init();
  const SDL_JoystickID id = joystick ? SDL_JoystickInstanceID(joystick) : kNoDevice;
  // The poll calls this repeatedly, so an unchanged device must cost nothing and leave a running
  // capture alone. SDL gives a replugged controller a new instance id; its GUID then leads back to
  // the same profile.
  if (id == s_device) return;
  s_device = id;
  s_current = -1;
  if (joystick) {
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    // Stays -1 when the table is full; the controller then has no set and its actions read 0.
    s_current = profile(guid);
  }
  // The resting axis positions noted for a capture belong to the previous device.
  end_capture();
}

InputBinding input_binding_get(s32 device, s32 action) {
  input_bindings_init();
  if (action < 0 || action >= kActions) return {INPUT_BIND_NONE, 0, 0};
  if (device == INPUT_DEVICE_CONTROLLER && s_current < 0) return {INPUT_BIND_GAMEPAD, 0, 0};
  const InputBinding* set = set_of(device);
  return set ? set[action] : InputBinding{INPUT_BIND_NONE, 0, 0};
}

void input_binding_set(s32 device, s32 action, InputBinding binding) {
  input_bindings_init();
  InputBinding* set = set_of(device);
  InputBinding kept;
  // Invalid requests leave the set and the changed flag untouched.
  if (!set || action < 0 || action >= kActions || !normalise(device, binding, &kept)) return;
  set[action] = kept;
  s_dirty = true;
}

void input_bindings_reset(s32 device) {
  input_bindings_init();
  if (device == INPUT_DEVICE_KEYBOARD) {
    keyboard_defaults();
  } else if (device == INPUT_DEVICE_MOUSE) {
    mouse_defaults();
  } else if (device == INPUT_DEVICE_CONTROLLER) {
    // Nothing is reset without a current profile, so nothing is marked for saving either.
    if (s_current < 0) return;
    profile_defaults(s_profiles[s_current]);
  } else {
    return;
  }
  s_dirty = true;
}

namespace {
std::string s_save_error;  // the last save's failure
}  // namespace

int input_bindings_save() {
  input_bindings_init();
  s_save_error.clear();
  if (!s_dirty) return 1;
  // The file is rebuilt in full from memory, including profiles of controllers that are not
  // connected. Remarks and unknown sections of the old file are not carried over.
  std::string out = "# VLM input bindings. Edit in F4 > Input. GUID-specific controller profiles.\n";
  out += "\n[keyboard]\n";
  write_set(out, s_keyboard);
  out += "\n[mouse]\n";
  write_set(out, s_mouse);
  for (int i = 0; i < s_count; ++i) {
    out += "\n[controller:";
    out += s_profiles[i].guid;
    out += "]\n";
    write_set(out, s_profiles[i].b);
  }
  // The flag is cleared only after the replacement worked, so a failed save is tried again by the
  // next call.
  if (!file_replace(input_bindings_path(), out.data(), out.size(), &s_save_error)) return 0;
  s_dirty = false;
  return 1;
}

const char* input_bindings_save_error() { return s_save_error.c_str(); }

void input_binding_label(s32 device, s32 action, char* out, size_t size) {
  if (!out || size == 0) return;
  const InputBinding b = input_binding_get(device, action);
  switch (b.kind) {
    case INPUT_BIND_NONE: SDL_strlcpy(out, "Unbound", size); break;
    case INPUT_BIND_GAMEPAD: SDL_strlcpy(out, "Zero default (SDL)", size); break;
    case INPUT_BIND_KEY: {
      const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(b.code));
      // Not every scancode has a name; the number still tells keys apart.
      if (name && *name)
        SDL_strlcpy(out, name, size);
      else
        SDL_snprintf(out, size, "Scancode %u", b.code);
      break;
    }
    case INPUT_BIND_MOUSE_BUTTON: SDL_snprintf(out, size, "Mouse button %u", b.code); break;
    case INPUT_BIND_WHEEL:
      SDL_snprintf(out, size, "Wheel %s", b.value > 0 ? "up" : b.value < 0 ? "down" : "either");
      break;
    // Shown from 1 while stored from 0: code 0 reads "Button 1". Axes and hats follow the same
    // rule, mouse buttons already count from 1.
    case INPUT_BIND_JOY_BUTTON: SDL_snprintf(out, size, "Button %u", b.code + 1); break;
    case INPUT_BIND_JOY_AXIS:
      SDL_snprintf(out, size, "Axis %u %s", b.code + 1,
                   b.value == -1  ? "-"
                   : b.value == 1 ? "+"
                   : b.value == 2 ? "full"
                                  : "full reversed");
      break;
    case INPUT_BIND_JOY_HAT: SDL_snprintf(out, size, "Hat %u direction %d", b.code + 1, b.value); break;
    default: SDL_strlcpy(out, "?", size); break;
  }
}

s32 input_binding_duplicate(s32 device, s32 action) {
  const InputBinding b = input_binding_get(device, action);
  // Many actions may share these two kinds at once without competing for an input.
  if (b.kind == INPUT_BIND_NONE || b.kind == INPUT_BIND_GAMEPAD) return -1;
  for (s32 other = 0; other < kActions; ++other) {
    if (other == action) continue;
    const InputBinding o = input_binding_get(device, other);
    // All three fields must agree, so overlaps are not reported: a wheel binding for either
    // direction and one for up count as different, as do a full axis and one of its halves.
    if (o.kind == b.kind && o.code == b.code && o.value == b.value) return other;
  }
  return -1;
}

const char* input_action_name(s32 action) { return action >= 0 && action < kActions ? s_names[action] : "?"; }

// ---- capture --------------------------------------------------------------------------------

void input_bindings_capture(s32 source, s32 action) {
  input_bindings_init();
  // A bad request changes nothing, so a capture already running goes on.
  if (source < INPUT_DEVICE_KEYBOARD || source > INPUT_DEVICE_CONTROLLER || action < 0 || action >= kActions) return;
  s_capture_source = source;
  s_capture_action = action;
  // Axes are captured by how far they move from where they rest now (a throttle lever may
  // rest at one end).
  SDL_Joystick* joy = s_device != kNoDevice ? SDL_JoystickFromInstanceID(s_device) : nullptr;
  const int axes = joy ? SDL_JoystickNumAxes(joy) : 0;
  // Axes the device lacks, or all of them without a device, get a rest position of 0.
  for (int i = 0; i < kAxes; ++i) s_capture_axes[i] = i < axes ? SDL_JoystickGetAxis(joy, i) : 0;
}

int input_bindings_capturing() {
  input_bindings_init();
  return s_capture_action >= 0 ? 1 : 0;
}

void input_bindings_cancel_capture() {
  input_bindings_init();
  end_capture();
}

int input_bindings_block_navigation() {
  input_bindings_init();
  return s_capture_action >= 0 || now_ms() < s_nav_block_until ? 1 : 0;
}

// ---- polling --------------------------------------------------------------------------------

int input_bindings_event(const SDL_Event* event) {
  input_bindings_init();
  if (!event) return 0;
  const SDL_Event& e = *event;
  // Presses and wheel motion are noted before the capture test, so they are recorded whether or
  // not a capture is running.
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button >= 1 && e.button.button <= kMouseButtons) {
    // This bit guarantees that the next poll sees the click even if it comes later than the 50 ms
    // hold.
    s_mouse_pressed |= 1u << (e.button.button - 1);
    s_mouse_until[e.button.button - 1] = now_ns() + kHoldNs;
  } else if (e.type == SDL_MOUSEWHEEL) {
    // SDL reverses the sign when the system scrolls the flipped way; undoing that keeps positive
    // as up.
    const f32 y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
    // Motion adds up within a poll, so a notch up and a notch down before the same poll cancel
    // out.
    s_wheel += y;
    s_wheel_pulse = s_wheel;
    s_wheel_until = now_ns() + kHoldNs;
  }
  if (s_capture_action < 0) return 0;

  switch (e.type) {
    case SDL_KEYDOWN:
      // Escape cancels a capture for whichever device class is being captured, so it cannot itself
      // be captured as a key.
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        end_capture();
        return 1;
      }
      // Repeats are consumed without binding, so a key already held when the capture starts is not
      // taken.
      if (s_capture_source != INPUT_DEVICE_KEYBOARD || e.key.repeat) return 1;
      bind_captured({INPUT_BIND_KEY, static_cast<u32>(e.key.keysym.scancode), 1});
      return 1;
    case SDL_MOUSEBUTTONDOWN:
      if (s_capture_source == INPUT_DEVICE_MOUSE) bind_captured({INPUT_BIND_MOUSE_BUTTON, e.button.button, 1});
      return 1;
    case SDL_MOUSEWHEEL:
      if (s_capture_source == INPUT_DEVICE_MOUSE && s_wheel != 0)
        bind_captured({INPUT_BIND_WHEEL, 0, s_wheel > 0 ? 1 : -1});
      return 1;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
      // Input from another class or another controller is swallowed but does not bind or end the
      // capture.
      if (s_capture_source != INPUT_DEVICE_CONTROLLER || event_joystick(e) != s_device) return 1;
      if (e.type == SDL_JOYAXISMOTION) {
        if (e.jaxis.axis >= kAxes) return 1;
        const int from = s_capture_axes[e.jaxis.axis];
        // Computed as int, since the difference of two 16-bit positions can reach 65535. From a
        // rest of 200, a reading of 19000 is a travel of 18800 and binds the positive half; 18000
        // is only 17800 and does not.
        const int travel = e.jaxis.value - from;
        if (travel > kCaptureAxisTravel || travel < -kCaptureAxisTravel)
          bind_captured({INPUT_BIND_JOY_AXIS, e.jaxis.axis, travel > 0 ? 1 : -1});
      } else if (e.type == SDL_JOYHATMOTION) {
        // A hat returning to centre reports 0, which names no direction.
        if (e.jhat.value != 0) bind_captured({INPUT_BIND_JOY_HAT, e.jhat.hat, e.jhat.value});
      } else {
        bind_captured({INPUT_BIND_JOY_BUTTON, e.jbutton.button, 1});
      }
      return 1;
    default: return is_input_event(e.type) ? 1 : 0;
  }
}

void input_bindings_values(s32 device, const u8* keys, SDL_GameController* gamepad, SDL_Joystick* joystick,
                           f32 out[INPUT_ACTION_COUNT]) {
  input_bindings_init();
  // Cleared first, so an unknown device class or a missing set yields all zeros.
  for (int i = 0; i < kActions; ++i) out[i] = 0.0f;
  const InputBinding* set = nullptr;
  u32 mouse = 0;
  if (device == INPUT_DEVICE_CONTROLLER) {
    // Must come before set_of, which returns the set of whichever profile is current.
    input_bindings_device(joystick);
    if (gamepad) gamepad_values(gamepad, out);
    set = set_of(device);
  } else if (device == INPUT_DEVICE_MOUSE) {
    // SDL's mask puts button b at bit b - 1, the layout s_mouse_pressed uses, so the two can be
    // joined directly.
    mouse = SDL_GetMouseState(nullptr, nullptr) | s_mouse_pressed;
    const u64 now = now_ns();
    for (int b = 0; b < kMouseButtons; ++b)
      if (s_mouse_until[b] > now) mouse |= 1u << b;
    // input_bindings_end_poll has zeroed the sum by the next poll; the remembered pulse is put
    // back until the hold runs out.
    if (now < s_wheel_until && s_wheel == 0) s_wheel = s_wheel_pulse;
    set = s_mouse;
  } else if (device == INPUT_DEVICE_KEYBOARD) {
    set = s_keyboard;
  }
  if (!set) return;

  for (int i = 0; i < kActions; ++i) {
    const InputBinding& b = set[i];
    if (b.kind == INPUT_BIND_GAMEPAD) continue;  // the built-in value stands
    f32 v = 0.0f;
    if (device == INPUT_DEVICE_CONTROLLER) {
      v = joystick_value(joystick, b);
    } else if (device == INPUT_DEVICE_MOUSE) {
      // The product is positive when the signs agree: value -1 and a sum of -2 give 2, so the
      // action is on.
      if (b.kind == INPUT_BIND_WHEEL)
        v = (b.value != 0 && static_cast<f32>(b.value) * s_wheel > 0) || (b.value == 0 && s_wheel != 0) ? 1.0f : 0.0f;
      else if (b.kind == INPUT_BIND_MOUSE_BUTTON)
        v = (mouse >> (b.code - 1)) & 1u ? 1.0f : 0.0f;
    } else if (b.kind == INPUT_BIND_KEY && keys) {
      // The key array must have at least 512 entries, as codes go up to 511.
      v = keys[b.code] ? 1.0f : 0.0f;
    }
    out[i] = v;
  }
}

// Call this after the mouse values were read, or new clicks and notches are lost to that poll. The
// timed holds stay.
void input_bindings_end_poll() {
  s_wheel = 0;
  s_mouse_pressed = 0;
}

// For moments when input must not carry over, such as lost focus: a recent click would otherwise
// still act for up to 50 ms.
void input_bindings_release() {
  input_bindings_end_poll();
  s_wheel_until = 0;
  for (u64& t : s_mouse_until) t = 0;
}

void input_bindings_set_clock(u64 (*now)()) { s_clock = now ? now : steady_ns; }

u64 input_bindings_now_ns() { return now_ns(); }
