/*
 * Exercises key, mouse and controller bindings: reading and writing controls.ini, turning device
 * state into action values, and capturing the next input as a new binding. The bindings live in
 * global state, so the Bindings fixture gives each test its own folder, reloads and drops old
 * holds before the test runs. Time comes from a clock moved by hand, which lets holds and waits be
 * checked to the millisecond. ControllerBindings adds SDL virtual joysticks: values() reads state
 * set through SDL, while captures are fed events built by hand.
 */
#include "runtime/shell/input_bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/host/gfx_settings.h"
#include "tests/host/host_files.h"
#include "tests/support/test_machine.h"

namespace {

// Time stands still unless a test adds to this, so a check can sit exactly on a limit, such as 49
// ms and then 50 ms after a click.
u64 s_test_now = 0;
u64 input_bindings_test_clock() { return s_test_now; }
constexpr u64 kInputBindingsMs = 1'000'000;

// Compares the fields even of an unbound entry, so {0, 77, 9} and {0, 0, 0} count as different.
bool same(InputBinding a, InputBinding b) { return a.kind == b.kind && a.code == b.code && a.value == b.value; }

std::string label(s32 device, s32 action) {
  char buf[64];
  input_binding_label(device, action, buf, sizeof buf);
  return buf;
}

// repeat marks the events SDL sends while a key is held down; a capture must not take those for a
// new press.
SDL_Event key_down(SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event mouse_down(int button) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = static_cast<Uint8>(button);
  return e;
}

// Sets both the precise and the whole step count. The whole one is cut toward zero, so only whole
// steps such as 1.0f or -1.0f give the same amount in both.
SDL_Event wheel(float y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = y;
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

// Takes the event by value so that a temporary can be passed. The result is 1 when a capture
// swallowed the event and 0 when it is left to the game.
int send(SDL_Event e) { return input_bindings_event(&e); }

// Every test starts from a controls.ini in a scratch folder (or none) on a clock of its own.
class Bindings : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  std::string path = dir / "controls.ini";
  // Declared after settings, whose text it is built from, and set up before SetUp runs, so the
  // reload there already looks in the scratch folder.
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};

  // The clock jumps 1000 seconds, far past the 50 ms holds and the 250 ms navigation block an
  // earlier test may have left. With no controls.ini in the new folder, the reload gives the
  // defaults; g_gfx is reset because the dead zone is read from it and one test changes it.
  void SetUp() override {
    // The clock only moves on, from test to test too, as a monotonic clock does.
    s_test_now += 1'000'000 * kInputBindingsMs;
    input_bindings_set_clock(input_bindings_test_clock);
    g_gfx = GfxSettings{};
    reload();
    input_bindings_release();
  }
  void TearDown() override { input_bindings_set_clock(nullptr); }

  // Reads controls.ini again; returns what the reading printed.
  std::string reload() {
    return capture_stderr([] { input_bindings_reload(); });
  }
  // Replaces the whole file, then returns the complaints the reading printed to stderr.
  std::string load(const std::string& text) {
    write_file(path, text);
    return reload();
  }
  // Fills the result with -1 first. The values expected here lie between 0 and 1, so an action the
  // call failed to write would stand out.
  std::vector<f32> values(s32 device, const u8* keys = nullptr, SDL_GameController* pad = nullptr,
                          SDL_Joystick* joy = nullptr) {
    std::vector<f32> v(INPUT_ACTION_COUNT, -1.0f);
    input_bindings_values(device, keys, pad, joy, v.data());
    return v;
  }
};

TEST_F(Bindings, DefaultsCarryTheKeyNamesUsersSee) {
  // Each keyboard default is the key SDL calls by this name.
  const char* keys[INPUT_ACTION_COUNT] = {
      "A", "D", "W",      "S",        "Q",        "E",        "Left Ctrl", "Space", "J",    "L",    "K",    "T",
      "V", "M", "Escape", "Keypad 4", "Keypad 6", "Keypad 8", "Keypad 2",  "Up",    "Down", "Left", "Right"};
  // The position in the table is the action's number, so its order matters: entry 0, "A", is Roll
  // left and entry 6, "Left Ctrl", is Brake.
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) {
    EXPECT_TRUE(
        same(input_binding_get(INPUT_DEVICE_KEYBOARD, a), {1, static_cast<u32>(SDL_GetScancodeFromName(keys[a])), 1}))
        << keys[a];
    EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, a), keys[a]);
  }
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_GUN), "Mouse button 1");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_MISSILE), "Mouse button 3");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_CHANGE_TARGET), "Mouse button 2");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_SWITCH_WEAPON), "Wheel either");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_ROLL_LEFT), "Unbound");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_GUN), "Zero default (SDL)");
  // The actions are numbered 0 to 22, so 23 is the first number out of range. It has to give a
  // harmless text, not read past the table.
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, 23), "Unbound");
  EXPECT_STREQ(input_action_name(INPUT_DPAD_RIGHT), "D-pad right");
  EXPECT_STREQ(input_action_name(23), "?");
  EXPECT_STREQ(input_action_name(-1), "?");
  // Five bytes hold four characters and the terminator, so "Left Ctrl" is cut to "Left" and still
  // ends properly.
  char tiny[5];
  input_binding_label(INPUT_DEVICE_KEYBOARD, INPUT_BRAKE, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Left");
}

TEST_F(Bindings, PathLiesBesideTheSettingsFile) {
  // With the slash the folder part is 4083 characters; "controls.ini" adds 12 and the terminator
  // 1, which makes 4096 bytes. One more character falls back to the bare file name instead of a
  // cut path.
  const std::string long_dir(4082, 'd');
  // The folder part ends at the last separator of either kind and is kept as written, so
  // "a\b/c.toml" keeps its mixed separators.
  const struct {
    std::string settings;
    std::string want;
  } cases[] = {
      {"kestrin.toml", "controls.ini"},
      {"", "controls.ini"},
      {"cfg/my.toml", "cfg/controls.ini"},
      {"/etc/kestrin/k.toml", "/etc/kestrin/controls.ini"},
      {"cfg\\win.toml", "cfg\\controls.ini"},
      {"a\\b/c.toml", "a\\b/controls.ini"},
      {long_dir + "/k.toml", long_dir + "/controls.ini"},  // a folder part of 4083 characters
      {long_dir + "d/k.toml", "controls.ini"},             // 4084: too long for the path buffer
  };
  // A failure prints the length of the setting, since two of the texts are over 4000 characters
  // long.
  for (const auto& c : cases) {
    ScopedEnv e{"KESTRIN_SETTINGS", c.settings.c_str()};
    EXPECT_EQ(input_bindings_path(), c.want) << c.settings.size();
  }
}

TEST_F(Bindings, FileLinesAreCheckedAgainstTheirSection) {
  // Action 9's keyboard default, the key L with scancode 15. A case that expects it shows that its
  // line was refused and the default stayed.
  const InputBinding kKeyL{1, 15, 1};
  // A line reads "action = kind, code, value". Some values are corrected, not refused: a key's
  // value becomes 1, so "1, 5, 7" gives {1, 5, 1}, and a wheel value other than 1 or -1 becomes 0,
  // either direction.
  const struct {
    const char* text;
    s32 device, action;
    InputBinding want;
  } cases[] = {
      {"[mouse]\n9 = 2, 3, 1\n", INPUT_DEVICE_MOUSE, 9, {2, 3, 1}},
      {"[keyboard]\n9 = 2, 3, 1\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},   // no mouse buttons on a keyboard
      {"[keyboard]\n9 = 1, 61, 1\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},  // F4 belongs to the overlay
      {"[keyboard]\n9 = 1, 512, 1\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},
      {"[keyboard]\n9=1,5,1 # B\n", INPUT_DEVICE_KEYBOARD, 9, {1, 5, 1}},
      {"[keyboard]\r\n\t9 =  1 ,\t5 , 7\r\n", INPUT_DEVICE_KEYBOARD, 9, {1, 5, 1}},
      {"[keyboard]\n9 = 1, 5, 1\n9 = 1, 6, 1\n", INPUT_DEVICE_KEYBOARD, 9, {1, 6, 1}},  // later wins
      {"[keyboard]\n9 = 0, 77, 9\n", INPUT_DEVICE_KEYBOARD, 9, {0, 77, 9}},             // unbound always passes
      {"[keyboard]\n9 = -1, 0, 0\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},
      {"[keyboard]\n9 = 1, 5\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},
      {"[keyboard]\n9 = 1, 99999999999, 1\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},
      {"9 = 1, 5, 1\n[keyboard]\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},  // before any section
      {"[keys]\n9 = 1, 5, 1\n", INPUT_DEVICE_KEYBOARD, 9, kKeyL},      // unknown section
      {"[keys]\n[keyboard]\n9 = 1, 5, 1\n", INPUT_DEVICE_KEYBOARD, 9, {1, 5, 1}},
      {"[mouse]\n10 = 3, 0, -1\n", INPUT_DEVICE_MOUSE, 10, {3, 0, -1}},
      {"[mouse]\n10 = 3, 0, 2\n", INPUT_DEVICE_MOUSE, 10, {3, 0, 0}},
      {"[mouse]\n8 = 2, 33, 1\n", INPUT_DEVICE_MOUSE, 8, {2, 1, 1}},
      {"[mouse]\n8 = 1, 4, 1\n", INPUT_DEVICE_MOUSE, 8, {2, 1, 1}},
      {"[mouse]\n8 = 5, 1, 2\n", INPUT_DEVICE_MOUSE, 8, {2, 1, 1}},
  };
  // Each load starts again from the defaults, so the cases do not build on each other: "-1, 0, 0"
  // finds L again right after a case that unbound the same action.
  for (const auto& c : cases) {
    load(c.text);
    InputBinding got = input_binding_get(c.device, c.action);
    EXPECT_TRUE(same(got, c.want)) << c.text << " -> " << got.kind << "," << got.code << "," << got.value;
  }
  // Lines that are no binding are named, with their line number.
  std::string err = load("[keyboard]\n0 = 1, 4\n23 = 1, 5, 1\n0 = 1, 62, 1\n");
  EXPECT_NE(err.find("[input] " + path + ":2: not a binding"), std::string::npos) << err;
  EXPECT_NE(err.find(":3: no action 23; skipped"), std::string::npos) << err;
  EXPECT_NE(err.find(":4: 1, 62, 1 cannot be bound here; skipped"), std::string::npos) << err;
}

TEST_F(Bindings, JunkAndLongLinesLeaveTheRestOfTheFile) {
  // The tail of an over-long line is not read as a line of its own.
  std::string err = load("[mouse]\n# " + std::string(253, 'x') + "8 = 0, 0, 0\n9 = 2, 1, 1\n");
  // "# " and 253 x's fill the 255 characters a line may have, so "8 = 0, 0, 0" begins exactly
  // where the line is cut. Read as a line of its own, it would unbind action 8, which must keep
  // mouse button 1.
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_MOUSE, 8), {2, 1, 1}));
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_MOUSE, 9), {2, 1, 1}));
  EXPECT_NE(err.find(":2: line longer than 255 characters skipped"), std::string::npos) << err;

  std::string junk;
  // 91 is odd, so each round of 256 steps yields every byte value once, zero bytes, brackets and
  // line breaks included; rep shifts the order from round to round.
  for (int rep = 0; rep < 30; ++rep)
    for (int b = 0; b < 256; ++b) junk.push_back(static_cast<char>((b * 91 + rep * 7) & 0xff));
  err = load("[keyboard]\n" + junk + "\n0 = 1, 5, 1\n[mouse]\n" + junk);
  // The binding stands after the first block of junk and still lands in [keyboard], so nothing in
  // the junk may have changed the section.
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_KEYBOARD, 0), {1, 5, 1}));
  // The two blocks hold 60 line breaks between them, yet the output stays within 17 lines: a
  // broken file must not flood the log.
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 17);
}

TEST_F(Bindings, SaveWritesOnlyChangesAndReadsBackTheSame) {
  EXPECT_EQ(input_bindings_save(), 1);  // nothing changed: nothing written
  EXPECT_FALSE(std::filesystem::exists(path));

  const std::string guid_a = "03000000de280000ff11000001000000";
  const std::string guid_b = "050000004c050000cc09000000810000";
  load("[controller:" + guid_a + "]\n3 = 5, 1, 2\n4 = 0, 0, 0\n[controller:" + guid_b + "]\n19 = 6, 0, 1\n");
  // Actions the file does not mention keep their defaults, so only these two entries of the
  // keyboard and mouse sets differ from the built-in ones when the file is written.
  input_binding_set(INPUT_DEVICE_MOUSE, INPUT_MISSILE, {INPUT_BIND_WHEEL, 0, -1});
  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_BRAKE, {INPUT_BIND_KEY, SDL_SCANCODE_RSHIFT, 1});
  ASSERT_EQ(input_bindings_save(), 1);
  const std::string text = read_file(path);
  // Once anything has changed, the keyboard set is written in full, unchanged defaults included,
  // with each action's name as a comment.
  EXPECT_TRUE(
      text.starts_with("# VLM input bindings. Edit in F4 > Input. GUID-specific controller profiles.\n"
                       "\n[keyboard]\n0 = 1, 4, 1 # Roll left\n1 = 1, 7, 1 # Roll right\n"));
  EXPECT_NE(text.find("\n6 = 1, 229, 1 # Brake\n"), std::string::npos);
  EXPECT_NE(text.find("\n22 = 1, 79, 1 # D-pad right\n\n[mouse]\n0 = 0, 0, 0 # Roll left\n"), std::string::npos);
  EXPECT_NE(text.find("\n9 = 3, 0, -1 # Missile / cancel\n"), std::string::npos);
  // The loaded profile had entries for actions 3 and 4 only. The others are written as -1, 0, 0,
  // the built-in mapping, which differs from 0, 0, 0, unbound.
  const size_t a = text.find("\n\n[controller:" + guid_a + "]\n0 = -1, 0, 0 # Roll left\n");
  const size_t b = text.find("\n\n[controller:" + guid_b + "]\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_NE(text.find("\n3 = 5, 1, 2 # Pitch up\n4 = 0, 0, 0 # Yaw left\n", a), std::string::npos);
  EXPECT_NE(text.find("\n19 = 6, 0, 1 # D-pad up\n", b), std::string::npos);
  // One heading line, then four sections (keyboard, mouse, two controllers) of a blank line, a
  // section header and 23 actions: 1 + 4 * 25 = 101 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4 * (2 + INPUT_ACTION_COUNT));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Read back and written again, the file is the same.
  reload();
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_KEYBOARD, INPUT_BRAKE), {1, SDL_SCANCODE_RSHIFT, 1}));
  // A save with nothing changed leaves the file alone. Without a set call after the reload, the
  // comparison below would only see the first file again.
  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, input_binding_get(INPUT_DEVICE_KEYBOARD, 0));
  ASSERT_EQ(input_bindings_save(), 1);
  EXPECT_EQ(read_file(path), text);
}

TEST_F(Bindings, AFailedSaveKeepsTheOldFileAndTheChanges) {
  load("[keyboard]\n0 = 1, 5, 1\n");
  const std::string old = read_file(path);
  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, {INPUT_BIND_KEY, 6, 1});
  // A folder at the temporary's path makes the save fail before the old file is touched.
  std::filesystem::create_directory(path + ".tmp");
  EXPECT_EQ(input_bindings_save(), 0);
  EXPECT_EQ(read_file(path), old);
  std::filesystem::remove(path + ".tmp");
  EXPECT_EQ(input_bindings_save(), 1);  // still unsaved, so written now
  reload();
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_KEYBOARD, 0), {1, 6, 1}));

  // Ordinary files cannot be created in /proc, not even by root, so this save fails whoever runs
  // the test. The reset comes first because a save with nothing to write would report 1.
  ScopedEnv proc{"KESTRIN_SETTINGS", "/proc/kestrin.toml"};
  input_bindings_reset(INPUT_DEVICE_MOUSE);
  EXPECT_EQ(input_bindings_save(), 0);
}

TEST_F(Bindings, SetAndResetKeepEachSetsRules) {
  // Three different refusals: a key that may not be bound, an action number out of range, and a
  // joystick button in the mouse set.
  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, {INPUT_BIND_KEY, SDL_SCANCODE_F1, 1});
  input_binding_set(INPUT_DEVICE_KEYBOARD, 23, {INPUT_BIND_KEY, 5, 1});
  input_binding_set(INPUT_DEVICE_MOUSE, 0, {INPUT_BIND_JOY_BUTTON, 1, 1});
  EXPECT_EQ(input_bindings_save(), 1);  // all refused: nothing to write
  EXPECT_FALSE(std::filesystem::exists(path));
  // Controller bindings belong to a profile. With none current the set call has nowhere to go, and
  // reading gives the built-in mapping's {-1, 0, 0}.
  input_binding_set(INPUT_DEVICE_CONTROLLER, 0, {INPUT_BIND_JOY_BUTTON, 1, 1});  // no current profile
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_CONTROLLER, 0), {-1, 0, 0}));

  input_binding_set(INPUT_DEVICE_KEYBOARD, 0, {INPUT_BIND_NONE, 0, 0});
  input_binding_set(INPUT_DEVICE_MOUSE, 0, {INPUT_BIND_MOUSE_BUTTON, 4, 1});
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, 0), "Unbound");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, 0), "Mouse button 4");
  // Reset restores each set's own defaults, so the same action returns to "A" on the keyboard but
  // to "Unbound" on the mouse.
  input_bindings_reset(INPUT_DEVICE_KEYBOARD);
  input_bindings_reset(INPUT_DEVICE_MOUSE);
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, 0), "A");
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, 0), "Unbound");
}

TEST_F(Bindings, KeysAndMouseGiveActionValues) {
  // Laid out as SDL's keyboard state is: indexed by scancode, 1 while the key is down.
  u8 keys[SDL_NUM_SCANCODES] = {};
  keys[SDL_SCANCODE_W] = 1;
  keys[SDL_SCANCODE_KP_2] = 1;
  std::vector<f32> v = values(INPUT_DEVICE_KEYBOARD, keys);
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a)
    EXPECT_EQ(v[a], a == INPUT_PITCH_DOWN || a == INPUT_CAMERA_DOWN ? 1.0f : 0.0f) << a;
  EXPECT_EQ(values(INPUT_DEVICE_KEYBOARD)[INPUT_PITCH_DOWN], 0.0f);  // no key state given

  // A click between two polls is seen by the next polls for 50 ms, then no more.
  EXPECT_EQ(send(mouse_down(3)), 0);
  s_test_now += 10 * kInputBindingsMs;
  EXPECT_EQ(values(INPUT_DEVICE_MOUSE)[INPUT_MISSILE], 1.0f);
  // Ending a poll does not use up the click. It is read at 10 ms and again at 49 ms, and is gone
  // at exactly 50 ms.
  input_bindings_end_poll();
  s_test_now += 39 * kInputBindingsMs;
  EXPECT_EQ(values(INPUT_DEVICE_MOUSE)[INPUT_MISSILE], 1.0f);
  input_bindings_end_poll();
  s_test_now += 1 * kInputBindingsMs;
  EXPECT_EQ(values(INPUT_DEVICE_MOUSE)[INPUT_MISSILE], 0.0f);

  // A wheel notch gives "Switch weapon" at every poll within the next 50 ms.
  SDL_Event notch = wheel(1.0f);
  input_bindings_event(&notch);
  // The polls fall 0, 16 and 32 ms after the notch; the loop leaves the clock at 48 ms, and the 2
  // ms added below reach the limit.
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(values(INPUT_DEVICE_MOUSE)[INPUT_SWITCH_WEAPON], 1.0f) << poll;
    input_bindings_end_poll();
    s_test_now += 16 * kInputBindingsMs;
  }
  s_test_now += 2 * kInputBindingsMs;  // 50 ms after the notch
  EXPECT_EQ(values(INPUT_DEVICE_MOUSE)[INPUT_SWITCH_WEAPON], 0.0f);

  // Bound to one direction: a flipped wheel reports the other way.
  input_binding_set(INPUT_DEVICE_MOUSE, INPUT_SWITCH_WEAPON, {INPUT_BIND_WHEEL, 0, 1});
  input_binding_set(INPUT_DEVICE_MOUSE, INPUT_CHANGE_TARGET, {INPUT_BIND_WHEEL, 0, -1});
  // SDL reports a flipped wheel with the opposite sign, so this +1 counts as a step down and
  // matches the binding with value -1.
  SDL_Event flipped = wheel(1.0f, true);
  input_bindings_event(&flipped);
  v = values(INPUT_DEVICE_MOUSE);
  EXPECT_EQ(v[INPUT_SWITCH_WEAPON], 0.0f);
  EXPECT_EQ(v[INPUT_CHANGE_TARGET], 1.0f);

  // Leaving the game drops every hold.
  send(mouse_down(1));
  input_bindings_release();
  v = values(INPUT_DEVICE_MOUSE);
  EXPECT_EQ(v[INPUT_GUN] + v[INPUT_CHANGE_TARGET], 0.0f);
}

TEST_F(Bindings, CapturingKeysAndMouse) {
  SDL_Event up{};
  up.type = SDL_KEYUP;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  SDL_Event f1 = key_down(SDL_SCANCODE_F1), esc = key_down(SDL_SCANCODE_ESCAPE), b = key_down(SDL_SCANCODE_B);
  SDL_Event b_repeat = key_down(SDL_SCANCODE_B, true);

  EXPECT_EQ(input_bindings_event(&b), 0);  // not capturing: the game's
  EXPECT_EQ(input_bindings_block_navigation(), 0);

  input_bindings_capture(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP);
  EXPECT_EQ(input_bindings_block_navigation(), 1);
  // Mouse motion passes through even during a capture, while a key's release and its repeats are
  // swallowed without ending it. A key still held from before the capture is therefore not bound
  // by accident.
  EXPECT_EQ(input_bindings_event(&motion), 0);
  EXPECT_EQ(input_bindings_event(&up), 1);
  EXPECT_EQ(input_bindings_event(&b_repeat), 1);
  EXPECT_EQ(input_bindings_capturing(), 1);
  EXPECT_EQ(input_bindings_event(&f1), 1);  // refused: the capture ends, the binding stays
  EXPECT_EQ(input_bindings_capturing(), 0);
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP), "S");

  // Escape is swallowed too, but it cancels the capture and is not bound.
  input_bindings_capture(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP);
  EXPECT_EQ(input_bindings_event(&esc), 1);
  EXPECT_EQ(input_bindings_capturing(), 0);
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP), "S");

  input_bindings_capture(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP);
  EXPECT_EQ(input_bindings_event(&b), 1);
  EXPECT_EQ(input_bindings_capturing(), 0);
  EXPECT_EQ(label(INPUT_DEVICE_KEYBOARD, INPUT_PITCH_UP), "B");
  // Navigation stays blocked for 250 ms after a capture ends, not only while it runs: still
  // blocked at 249 ms, free at 250 ms.
  s_test_now += 249 * kInputBindingsMs;
  EXPECT_EQ(input_bindings_block_navigation(), 1);
  s_test_now += 1 * kInputBindingsMs;
  EXPECT_EQ(input_bindings_block_navigation(), 0);

  // A mouse capture takes no key but the next button, or the wheel's direction.
  input_bindings_capture(INPUT_DEVICE_MOUSE, INPUT_RADAR);
  // The wrong kind of input is swallowed, so the game does not act on it, but the capture goes on
  // waiting.
  EXPECT_EQ(input_bindings_event(&b), 1);
  EXPECT_EQ(input_bindings_capturing(), 1);
  EXPECT_EQ(send(mouse_down(5)), 1);
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_RADAR), "Mouse button 5");
  input_bindings_capture(INPUT_DEVICE_MOUSE, INPUT_RADAR);
  SDL_Event down = wheel(-1.0f);
  EXPECT_EQ(input_bindings_event(&down), 1);
  EXPECT_EQ(label(INPUT_DEVICE_MOUSE, INPUT_RADAR), "Wheel down");
}

// Controllers are SDL's virtual joysticks: no device or display needed.
class ControllerBindings : public Bindings {
 protected:
  // SDL is started once for the whole suite, so a virtual joystick left attached would still be
  // there for the next test. TearDown therefore detaches each one.
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  // For a gamepad, joy belongs to pad and must not be closed separately; for a plain joystick pad
  // is null and joy is the handle to close.
  struct Pad {
    int index = -1;
    SDL_GameController* pad = nullptr;
    SDL_Joystick* joy = nullptr;
  };
  std::vector<Pad> pads;

  // A gamepad SDL knows (6 axes, 15 buttons, 1 hat) or a plain joystick (8 axes, 32 buttons, 2 hats).
  Pad attach(bool gamepad, u16 product) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_THROTTLE;
    d.naxes = gamepad ? 6 : 8;
    d.nbuttons = gamepad ? 15 : 32;
    d.nhats = gamepad ? 1 : 2;
    d.vendor_id = 0x1209;
    // The product number becomes part of SDL's GUID, and profiles are found by GUID, so two
    // joysticks need different numbers to get different profiles.
    d.product_id = product;
    d.name = gamepad ? "Test pad" : "Test throttle";
    Pad p;
    p.index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(p.index, 0) << SDL_GetError();
    if (gamepad) {
      p.pad = SDL_GameControllerOpen(p.index);
      p.joy = SDL_GameControllerGetJoystick(p.pad);
    } else {
      p.joy = SDL_JoystickOpen(p.index);
    }
    EXPECT_NE(p.joy, nullptr) << SDL_GetError();
    // TearDown closes and detaches what is listed here; the returned copy owns nothing.
    pads.push_back(p);
    return p;
  }
  // The order matters. The bindings let go of the current controller before its handle closes, and
  // the instance id is read while the handle is still valid. The device is then looked up by that
  // id because SDL's device indices shift as others are detached, so the stored index may no
  // longer fit.
  void TearDown() override {
    input_bindings_device(nullptr);
    for (Pad& p : pads) {
      SDL_JoystickID id = SDL_JoystickInstanceID(p.joy);
      if (p.pad)
        SDL_GameControllerClose(p.pad);
      else
        SDL_JoystickClose(p.joy);
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    Bindings::TearDown();
  }
  // A virtual joystick shows a new value only after SDL_JoystickUpdate, so leaving that call out
  // would make the next read see the old state.
  static void set_axis(const Pad& p, int axis, s16 v) {
    SDL_JoystickSetVirtualAxis(p.joy, axis, v);
    SDL_JoystickUpdate();
  }
  static void set_button(const Pad& p, int button, bool down) {
    SDL_JoystickSetVirtualButton(p.joy, button, down ? 1 : 0);
    SDL_JoystickUpdate();
  }
  static std::string guid(const Pad& p) {
    // 32 hexadecimal digits and the terminator.
    char g[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(p.joy), g, sizeof g);
    return g;
  }
  // Builds the event without moving the virtual axis itself, so the position the axis rests at
  // stays what set_axis made it. which is the instance id, not the device index, and tells one
  // controller from another.
  static SDL_Event axis_event(const Pad& p, int axis, s16 value) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = SDL_JoystickInstanceID(p.joy);
    e.jaxis.axis = static_cast<Uint8>(axis);
    e.jaxis.value = value;
    return e;
  }
};

TEST_F(ControllerBindings, AKnownGamepadWorksWithoutAnyEntry) {
  Pad p = attach(true, 1);
  set_axis(p, SDL_CONTROLLER_AXIS_LEFTX, -16384);  // half left
  // 7000 / 32768 is about 21.4 %, so it reads 0 with the dead zone at 24 % and counts once that is
  // lowered to 20 %.
  set_axis(p, SDL_CONTROLLER_AXIS_LEFTY, 7000);    // inside the 24 % dead zone
  set_axis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  set_button(p, SDL_CONTROLLER_BUTTON_B, true);
  set_button(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  std::vector<f32> v = values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy);
  EXPECT_FLOAT_EQ(v[INPUT_ROLL_LEFT], 0.5f);
  EXPECT_EQ(v[INPUT_ROLL_RIGHT], 0.0f);
  EXPECT_EQ(v[INPUT_PITCH_UP], 0.0f);
  EXPECT_EQ(v[INPUT_ACCELERATE], 1.0f);
  EXPECT_EQ(v[INPUT_MISSILE], 1.0f);
  EXPECT_EQ(v[INPUT_DPAD_LEFT], 1.0f);
  EXPECT_EQ(v[INPUT_GUN], 0.0f);
  g_gfx.deadzone = 20;
  // Beyond the dead zone the value is passed on as it is, not stretched to start from 0 at the
  // edge.
  EXPECT_FLOAT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy)[INPUT_PITCH_UP], 7000.0f / 32768.0f);

  // Its profile was made current and starts on the built-in mapping.
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_GUN), "Zero default (SDL)");
  // Unbound reads 0 even on a known gamepad; bound to a button, the button counts.
  input_binding_set(INPUT_DEVICE_CONTROLLER, INPUT_MISSILE, {INPUT_BIND_NONE, 0, 0});
  input_binding_set(INPUT_DEVICE_CONTROLLER, INPUT_GUN, {INPUT_BIND_JOY_BUTTON, 13, 1});  // D-pad left's button
  v = values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy);
  EXPECT_EQ(v[INPUT_MISSILE], 0.0f);
  EXPECT_EQ(v[INPUT_GUN], 1.0f);
  // Labels count from 1, the stored codes from 0.
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_GUN), "Button 14");
  input_bindings_reset(INPUT_DEVICE_CONTROLLER);
  // Button B is still held down, so the restored built-in mapping reports the missile at once.
  EXPECT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy)[INPUT_MISSILE], 1.0f);
}

TEST_F(ControllerBindings, ProfilesFollowTheGuidAndBindAxesAndHats) {
  Pad stick = attach(false, 2);
  const std::string g = guid(stick);
  ASSERT_EQ(g.size(), 32u);
  std::string upper = g;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // An axis value of 1 or -1 takes one half of the axis, 2 or -2 its full range, with the minus
  // sign reversing it. The second section repeats the GUID in capitals and must stay apart from
  // the first.
  load("[controller:" + g +
       "]\n3 = 5, 1, 2\n2 = 5, 1, -2\n0 = 5, 0, -1\n19 = 6, 1, 9\n21 = 5, 0, 3\n"
       "[controller:" +
       upper + "]\n4 = 4, 0, 1\n");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_PITCH_UP), "Zero default (SDL)");  // nothing current yet
  input_bindings_device(stick.joy);
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_PITCH_UP), "Axis 2 full");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_PITCH_DOWN), "Axis 2 full reversed");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_ROLL_LEFT), "Axis 1 -");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_DPAD_UP), "Hat 2 direction 9");
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_DPAD_LEFT), "Zero default (SDL)");  // value 3 refused
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_YAW_LEFT), "Zero default (SDL)");   // upper-case GUID: not ours

  // A full axis gives (raw + 32768) / 65535 with no dead zone, and the reversed one gives 1 minus
  // that. At raw 0 the two are therefore not quite equal: 32768 and 32767 parts of 65535.
  const struct {
    s16 axis1;
    f32 up, down;
  } full[] = {{-32768, 0.0f, 1.0f}, {0, 32768.0f / 65535.0f, 32767.0f / 65535.0f}, {32767, 1.0f, 0.0f}};
  for (const auto& c : full) {
    set_axis(stick, 1, c.axis1);
    std::vector<f32> v = values(INPUT_DEVICE_CONTROLLER, nullptr, nullptr, stick.joy);
    EXPECT_FLOAT_EQ(v[INPUT_PITCH_UP], c.up) << c.axis1;
    EXPECT_FLOAT_EQ(v[INPUT_PITCH_DOWN], c.down) << c.axis1;
  }
  // A half axis has the dead zone; the negative half grows as the axis goes negative.
  const struct {
    s16 axis0;
    f32 want;
  } half[] = {{-7864, 0.0f}, {-16384, 0.5f}, {-32768, 1.0f}, {20000, 0.0f}};
  // 24 % of 32768 is 7864.32, so -7864 is just inside the dead zone. 20000 lies on the other half
  // and gives 0 however far it goes.
  for (const auto& c : half) {
    set_axis(stick, 0, c.axis0);
    EXPECT_FLOAT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, nullptr, stick.joy)[INPUT_ROLL_LEFT], c.want) << c.axis0;
  }
  // A hat binding needs every bit of its direction: 9 is up-left.
  SDL_JoystickSetVirtualHat(stick.joy, 1, SDL_HAT_UP);
  SDL_JoystickUpdate();
  // Direction 9 is up (1) plus left (8). Up alone sets one of the two bits, which is not enough.
  EXPECT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, nullptr, stick.joy)[INPUT_DPAD_UP], 0.0f);
  SDL_JoystickSetVirtualHat(stick.joy, 1, SDL_HAT_LEFTUP);
  SDL_JoystickUpdate();
  EXPECT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, nullptr, stick.joy)[INPUT_DPAD_UP], 1.0f);

  // The profile is saved under the GUID and found again after a reload.
  input_binding_set(INPUT_DEVICE_CONTROLLER, INPUT_BRAKE, {INPUT_BIND_JOY_AXIS, 7, 1});
  ASSERT_EQ(input_bindings_save(), 1);
  reload();
  input_bindings_device(stick.joy);
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_BRAKE), "Axis 8 +");
}

TEST_F(ControllerBindings, ATableOfThirtyTwoProfilesIsFull) {
  std::string text;
  for (int i = 0; i < 32; ++i) {
    char g[40];
    // Pads the number to 32 hexadecimal digits, the length of a GUID, so each round names a
    // different controller and fills one more place in the table.
    std::snprintf(g, sizeof g, "%032x", i);
    text += "[controller:" + std::string(g) + "]\n0 = 0, 0, 0\n";
  }
  std::string err = load(text + "[controller:" + std::string(32, 'f') + "]\n0 = 0, 0, 0\n");
  EXPECT_NE(err.find("more than 32 controllers"), std::string::npos) << err;
  Pad p = attach(true, 3);
  set_button(p, SDL_CONTROLLER_BUTTON_A, true);
  // No profile: the built-in mapping, and nothing to bind into.
  EXPECT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy)[INPUT_GUN], 1.0f);
  // With the table full this pad gets no profile, so the call changes nothing: the gun still reads
  // 1 through the built-in mapping instead of becoming unbound.
  input_binding_set(INPUT_DEVICE_CONTROLLER, INPUT_GUN, {INPUT_BIND_NONE, 0, 0});
  EXPECT_EQ(values(INPUT_DEVICE_CONTROLLER, nullptr, p.pad, p.joy)[INPUT_GUN], 1.0f);
  EXPECT_TRUE(same(input_binding_get(INPUT_DEVICE_CONTROLLER, INPUT_GUN), {-1, 0, 0}));
}

TEST_F(ControllerBindings, CapturingAxesFromWhereTheyRest) {
  Pad throttle = attach(false, 4);
  Pad other = attach(false, 5);
  // Set before the capture starts, since movement is measured from where the axis rests at that
  // moment and not from 0.
  set_axis(throttle, 2, -32768);  // a lever resting at one end
  input_bindings_device(throttle.joy);

  input_bindings_capture(INPUT_DEVICE_CONTROLLER, INPUT_ACCELERATE);
  SDL_Event from_other = axis_event(other, 2, 32767);
  EXPECT_EQ(input_bindings_event(&from_other), 1);   // another controller: swallowed, not bound
  SDL_Event near = axis_event(throttle, 2, -14768);  // moved 18000: not yet
  EXPECT_EQ(input_bindings_event(&near), 1);
  EXPECT_EQ(input_bindings_capturing(), 1);
  // -14767 is 18001 away from the rest position -32768, one more than the 18000 that is not
  // enough.
  SDL_Event far = axis_event(throttle, 2, -14767);
  EXPECT_EQ(input_bindings_event(&far), 1);
  EXPECT_EQ(input_bindings_capturing(), 0);
  // The half comes from the way the lever moved, up from its rest, although the value that ended
  // the capture is still negative.
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_ACCELERATE), "Axis 3 +");

  // A centred axis must go beyond 18000 either way; the way it goes picks the half.
  input_bindings_capture(INPUT_DEVICE_CONTROLLER, INPUT_BRAKE);
  SDL_Event centre_near = axis_event(throttle, 0, -18000);
  SDL_Event centre_far = axis_event(throttle, 0, -18001);
  input_bindings_event(&centre_near);
  EXPECT_EQ(input_bindings_capturing(), 1);
  input_bindings_event(&centre_far);
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_BRAKE), "Axis 1 -");

  // Hats bind their direction, buttons themselves; a key press does not end the capture.
  input_bindings_capture(INPUT_DEVICE_CONTROLLER, INPUT_DPAD_UP);
  SDL_Event key = key_down(SDL_SCANCODE_B);
  EXPECT_EQ(input_bindings_event(&key), 1);
  SDL_Event hat{};
  hat.type = SDL_JOYHATMOTION;
  hat.jhat.which = SDL_JoystickInstanceID(throttle.joy);
  hat.jhat.hat = 1;
  // A hat returning to its centre has no direction to bind, so the event is swallowed and the
  // capture goes on.
  hat.jhat.value = SDL_HAT_CENTERED;
  EXPECT_EQ(input_bindings_event(&hat), 1);
  EXPECT_EQ(input_bindings_capturing(), 1);
  hat.jhat.value = SDL_HAT_RIGHT;
  input_bindings_event(&hat);
  // The code is the hat's index, 1, shown as "Hat 2"; the direction is SDL's own value, where
  // right is 2.
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_DPAD_UP), "Hat 2 direction 2");
  input_bindings_capture(INPUT_DEVICE_CONTROLLER, INPUT_GUN);
  SDL_Event button{};
  button.type = SDL_JOYBUTTONDOWN;
  button.jbutton.which = SDL_JoystickInstanceID(throttle.joy);
  button.jbutton.button = 30;
  input_bindings_event(&button);
  EXPECT_EQ(label(INPUT_DEVICE_CONTROLLER, INPUT_GUN), "Button 31");

  // Changing the current controller ends a capture.
  input_bindings_capture(INPUT_DEVICE_CONTROLLER, INPUT_GUN);
  // A capture belongs to the controller it began on, so it does not carry over to the new one.
  input_bindings_device(other.joy);
  EXPECT_EQ(input_bindings_capturing(), 0);
}

}  // namespace
