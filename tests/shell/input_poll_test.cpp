// PadState from snapshots of the keyboard, the mouse and the controllers, on a clock of the
// test's own: the layouts, the flight/menu distinction, holds and blocks, mouse flight.
#include "runtime/shell/input_poll.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "runtime/host/gfx_settings.h"
#include "runtime/host/qol_switches.h"
#include "tests/host/host_files.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u64 kInputPollMs = 1'000'000;
u64 s_input_poll_now = 0;
u64 input_poll_test_clock() { return s_input_poll_now; }

constexpr InputGameState kMenu{0, 0, 5};
constexpr InputGameState kFlight{1, 1, 12};
constexpr InputGameState kPaused{1, 0, 12};  // in a flight screen, world paused

SDL_Event key_event(SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class Pad : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  u8 keys[512] = {};
  InputFrame frame{};

  void SetUp() override {
    s_input_poll_now += 1'000'000 * kInputPollMs;  // a monotonic clock moves on from test to test too
    input_poll_set_clock(input_poll_test_clock);
    g_gfx = GfxSettings{};
    g_qol = QolSwitches{};
    g_qol_rudder_hooked = 0;
    input_bindings_reload();
    input_bindings_release();
    input_poll_reset();
    frame.focused = 1;
    frame.keys = keys;
  }
  void TearDown() override { input_poll_set_clock(nullptr); }

  // One poll 16 ms after the last, with these keys held.
  const PadState& poll(InputGameState game, std::initializer_list<SDL_Scancode> held = {}) {
    std::fill(std::begin(keys), std::end(keys), 0);
    for (SDL_Scancode sc : held) keys[sc] = 1;
    frame.game = game;
    s_input_poll_now += 16 * kInputPollMs;
    input_poll_compute(frame);
    return pad_state();
  }
};

struct LayoutCase {
  const char* name;
  int modern;
  InputGameState game;
  std::initializer_list<SDL_Scancode> keys;
  u32 buttons;
  u8 lx, ly, rx, ry;
  u32 aux;
};

TEST_F(Pad, KeyboardLayouts) {
  const LayoutCase cases[] = {
      // The legacy layout is the same in menus and in flight.
      {"legacy X", 0, kMenu, {SDL_SCANCODE_X}, PAD_CROSS, 128, 128, 128, 128, 0},
      {"legacy Z in flight", 0, kFlight, {SDL_SCANCODE_Z}, PAD_CIRCLE, 128, 128, 128, 128, 0},
      {"legacy A S", 0, kMenu, {SDL_SCANCODE_A, SDL_SCANCODE_S}, PAD_SQUARE | PAD_TRIANGLE, 128, 128, 128, 128, 0},
      {"legacy shift return",
       0,
       kMenu,
       {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN},
       PAD_SELECT | PAD_START,
       128,
       128,
       128,
       128,
       0},
      {"legacy Q W", 0, kFlight, {SDL_SCANCODE_Q, SDL_SCANCODE_W}, PAD_L | PAD_R, 128, 128, 128, 128, 0},
      {"legacy C", 0, kFlight, {SDL_SCANCODE_C}, 0, 128, 128, 128, 128, PAD_AUX_VIEW},
      {"legacy I", 0, kFlight, {SDL_SCANCODE_I}, 0, 128, 128, 128, 0, 0},
      {"legacy I K: K wins", 0, kFlight, {SDL_SCANCODE_I, SDL_SCANCODE_K}, 0, 128, 128, 128, 255, 0},
      {"legacy J L: L wins", 0, kFlight, {SDL_SCANCODE_J, SDL_SCANCODE_L}, 0, 128, 128, 255, 128, 0},
      {"legacy arrows", 0, kFlight, {SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, PAD_UP | PAD_LEFT, 128, 128, 128, 128, 0},
      // Modern layout in menus: W A S D move, several keys confirm and go back.
      {"menu W D", 1, kMenu, {SDL_SCANCODE_W, SDL_SCANCODE_D}, PAD_UP | PAD_RIGHT, 128, 128, 128, 128, 0},
      {"menu space", 1, kMenu, {SDL_SCANCODE_SPACE}, PAD_CROSS, 128, 128, 128, 128, 0},
      {"menu keypad enter", 1, kMenu, {SDL_SCANCODE_KP_ENTER}, PAD_CROSS, 128, 128, 128, 128, 0},
      {"menu backspace", 1, kMenu, {SDL_SCANCODE_BACKSPACE}, PAD_TRIANGLE, 128, 128, 128, 128, 0},
      {"menu escape", 1, kMenu, {SDL_SCANCODE_ESCAPE}, PAD_TRIANGLE, 128, 128, 128, 128, 0},
      {"menu K R", 1, kMenu, {SDL_SCANCODE_K, SDL_SCANCODE_R}, PAD_SQUARE, 128, 128, 128, 128, 0},
      {"menu tab", 1, kMenu, {SDL_SCANCODE_TAB}, PAD_SELECT, 128, 128, 128, 128, 0},
      {"menu Q E", 1, kMenu, {SDL_SCANCODE_Q, SDL_SCANCODE_E}, PAD_L | PAD_R, 128, 128, 128, 128, 0},
      {"menu F1", 1, kMenu, {SDL_SCANCODE_F1}, PAD_START, 128, 128, 128, 128, 0},
      {"menu return on screen 5", 1, kMenu, {SDL_SCANCODE_RETURN}, PAD_CROSS, 128, 128, 128, 128, 0},
      {"menu return on screen 21", 1, {0, 0, 21}, {SDL_SCANCODE_RETURN}, PAD_CROSS | PAD_START, 128, 128, 128, 128, 0},
      // Where the game waits for START alone Return is START, not confirm; elsewhere on the same
      // screen it confirms.
      {"menu return waiting for START",
       1,
       {0, 0, 10, 0, 0, 1},
       {SDL_SCANCODE_RETURN},
       PAD_START,
       128,
       128,
       128,
       128,
       0},
      {"menu return on the briefing", 1, {0, 0, 10}, {SDL_SCANCODE_RETURN}, PAD_CROSS, 128, 128, 128, 128, 0},
      {"menu space waiting for START", 1, {0, 0, 10, 0, 0, 1}, {SDL_SCANCODE_SPACE}, PAD_CROSS, 128, 128, 128, 128, 0},
      // Paused in a flight screen: the menu form, but Escape is START.
      {"paused escape", 1, kPaused, {SDL_SCANCODE_ESCAPE}, PAD_START, 128, 128, 128, 128, 0},
      // Modern layout in flight: the key bindings steer.
      {"flight D", 1, kFlight, {SDL_SCANCODE_D}, 0, 255, 128, 128, 128, 0},
      {"flight A W", 1, kFlight, {SDL_SCANCODE_A, SDL_SCANCODE_W}, 0, 0, 0, 128, 128, 0},
      {"flight S", 1, kFlight, {SDL_SCANCODE_S}, 0, 128, 255, 128, 128, 0},
      {"flight alt D steers the camera", 1, kFlight, {SDL_SCANCODE_LALT, SDL_SCANCODE_D}, 0, 128, 128, 255, 128, 0},
      {"flight alt W", 1, kFlight, {SDL_SCANCODE_RALT, SDL_SCANCODE_W}, 0, 128, 128, 128, 0, 0},
      {"flight keypad camera", 1, kFlight, {SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_2}, 0, 128, 128, 0, 255, 0},
      {"flight J L", 1, kFlight, {SDL_SCANCODE_J, SDL_SCANCODE_L}, PAD_CROSS | PAD_CIRCLE, 128, 128, 128, 128, 0},
      {"flight K T", 1, kFlight, {SDL_SCANCODE_K, SDL_SCANCODE_T}, PAD_SQUARE | PAD_TRIANGLE, 128, 128, 128, 128, 0},
      {"flight V", 1, kFlight, {SDL_SCANCODE_V}, 0, 128, 128, 128, 128, PAD_AUX_VIEW},
      {"flight tab", 1, kFlight, {SDL_SCANCODE_TAB}, PAD_SELECT, 128, 128, 128, 128, 0},
      {"flight escape", 1, kFlight, {SDL_SCANCODE_ESCAPE}, PAD_START, 128, 128, 128, 128, 0},
      {"flight space accelerates", 1, kFlight, {SDL_SCANCODE_SPACE}, PAD_R, 128, 128, 128, 128, 0},
      {"flight yaw left", 1, kFlight, {SDL_SCANCODE_Q}, PAD_L, 128, 128, 128, 128, PAD_AUX_YAW_LEFT},
      {"flight arrows are the D-pad", 1, kFlight, {SDL_SCANCODE_DOWN}, PAD_DOWN, 128, 128, 128, 128, 0},
  };
  for (const LayoutCase& c : cases) {
    SetUp();
    g_gfx.modern_keyboard = c.modern;
    const PadState& p = poll(c.game, c.keys);
    EXPECT_EQ(p.buttons, c.buttons) << c.name;
    EXPECT_EQ(p.lx, c.lx) << c.name;
    EXPECT_EQ(p.ly, c.ly) << c.name;
    EXPECT_EQ(p.rx, c.rx) << c.name;
    EXPECT_EQ(p.ry, c.ry) << c.name;
    EXPECT_EQ(p.aux, c.aux) << c.name;
  }
}

TEST_F(Pad, YawIsRudderOnlyInFlightAndOnlyThroughTheHookInTheFlightLayout) {
  PadState p = poll(kFlight, {SDL_SCANCODE_E, SDL_SCANCODE_LCTRL});
  EXPECT_EQ(p.rudder, -1.0f);
  EXPECT_EQ(p.tl, 1.0f);
  EXPECT_EQ(p.buttons, PAD_L | PAD_R);
  EXPECT_EQ(p.flight_buttons, PAD_L | PAD_R);  // the rudder hook is not in place
  g_qol_rudder_hooked = 1;
  p = poll(kFlight, {SDL_SCANCODE_E});
  EXPECT_EQ(p.buttons, PAD_R);
  EXPECT_EQ(p.flight_buttons, 0u);
  EXPECT_EQ(p.aux, PAD_AUX_YAW_RIGHT);
  // Paused: no rudder and no yaw bits.
  p = poll(kPaused, {SDL_SCANCODE_E});
  EXPECT_EQ(p.rudder, 0.0f);
  EXPECT_EQ(p.aux, 0u);
}

TEST_F(Pad, QuickTapHoldsFiftyMillisecondsAndRepeatsDoNotExtend) {
  s32 quit = 0;
  input_poll_event(key_event(SDL_SCANCODE_J), &quit);
  s_input_poll_now += 20 * kInputPollMs;
  input_poll_event(key_event(SDL_SCANCODE_J, true), &quit);
  EXPECT_EQ(poll(kMenu).buttons, PAD_CROSS);  // 36 ms after the press, released already
  s_input_poll_now += 10 * kInputPollMs;
  EXPECT_EQ(poll(kMenu).buttons, 0u);  // 62 ms
  EXPECT_EQ(quit, 0);
}

TEST_F(Pad, QuitRequests) {
  s32 quit = 0;
  input_poll_event(key_event(SDL_SCANCODE_ESCAPE), &quit);
  EXPECT_EQ(quit, 0);  // the modern layout keeps Escape for the game
  g_gfx.modern_keyboard = 0;
  input_poll_event(key_event(SDL_SCANCODE_ESCAPE), &quit);
  EXPECT_EQ(quit, 1);
  quit = 0;
  SDL_Event e{};
  e.type = SDL_QUIT;
  input_poll_event(e, &quit);
  EXPECT_EQ(quit, 1);
}

TEST_F(Pad, UnfocusedOrOverlayIsNeutralAndForgetsHolds) {
  s32 quit = 0;
  input_poll_event(key_event(SDL_SCANCODE_D), &quit);
  frame.mouse_dx = 50;
  frame.focused = 0;
  const PadState& p = poll(kFlight, {SDL_SCANCODE_A, SDL_SCANCODE_J});
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(p.lx, 128);
  EXPECT_EQ(p.rx, 128);
  frame.focused = 1;
  frame.overlay = 1;
  EXPECT_EQ(poll(kMenu, {SDL_SCANCODE_J}).buttons, 0u);
  frame.overlay = 0;
  frame.mouse_dx = 0;
  EXPECT_EQ(poll(kFlight).lx, 128);  // the tap of D was forgotten
}

TEST_F(Pad, SpaceHeldFromTheFlightDoesNotConfirmTheNextMenu) {
  EXPECT_EQ(poll(kFlight, {SDL_SCANCODE_SPACE}).buttons, PAD_R);
  EXPECT_EQ(poll(kMenu, {SDL_SCANCODE_SPACE}).buttons, 0u);
  EXPECT_EQ(poll(kMenu, {SDL_SCANCODE_SPACE}).buttons, 0u);
  EXPECT_EQ(poll(kMenu).buttons, 0u);
  EXPECT_EQ(poll(kMenu, {SDL_SCANCODE_SPACE}).buttons, PAD_CROSS);
}

TEST_F(Pad, ControllerMerge) {
  frame.controller = 1;
  // The keyboard's roll wins the left stick; the controller fills only a centred stick.
  frame.pad[INPUT_ROLL_LEFT] = 1.0f;
  frame.pad[INPUT_CAMERA_UP] = 1.0f;
  PadState p = poll(kFlight, {SDL_SCANCODE_D});
  EXPECT_EQ(p.lx, 255);
  EXPECT_EQ(p.ry, 0);
  EXPECT_EQ(poll(kFlight).lx, 0);

  // Triggers: resting at 2600/32767 reads 0; 8192/32767 is not yet held, 8193/32767 is.
  frame.pad[INPUT_ROLL_LEFT] = frame.pad[INPUT_CAMERA_UP] = 0;
  const struct {
    f32 raw;
    bool held;
    bool zero;
  } triggers[] = {{2600.0f / 32767, false, true}, {8192.0f / 32767, false, false}, {8193.0f / 32767, true, false}};
  for (const auto& t : triggers) {
    frame.pad[INPUT_BRAKE] = t.raw;
    p = poll(kFlight);
    EXPECT_EQ((p.buttons & PAD_L) != 0, t.held) << t.raw;
    EXPECT_EQ(p.tl == 0.0f, t.zero) << t.raw;
  }
  frame.pad[INPUT_BRAKE] = 1.0f;
  EXPECT_FLOAT_EQ(poll(kFlight).tl, 1.0f);
}

TEST_F(Pad, ControllerBackButtonByScreenAndAfterTheFlight) {
  frame.controller = 1;
  frame.pad[INPUT_MISSILE] = 1.0f;
  EXPECT_EQ(poll(kFlight).buttons, PAD_CIRCLE);
  EXPECT_EQ(poll(kMenu).buttons, 0u);  // still held from the flight
  frame.pad[INPUT_MISSILE] = 0.0f;
  poll(kMenu);
  frame.pad[INPUT_MISSILE] = 1.0f;
  EXPECT_EQ(poll(kMenu).buttons, PAD_TRIANGLE);
  frame.stick_click = 1;
  EXPECT_EQ(poll(kMenu).aux, PAD_AUX_STICK_CLICK);
}

TEST_F(Pad, MouseFlight) {
  // 10 px in the first poll (taken as 1/60 s) at sensitivity 100: rate 10 / 15, smoothed by
  // 1 - exp(-0.4167).
  frame.mouse_dx = 10;
  frame.mouse_dy = -10;
  PadState p = poll(kFlight);
  const f32 first = (10.0f / 15.0f) * static_cast<f32>(1.0 - std::exp(-(1.0 / 60.0) / 0.04));
  EXPECT_NEAR(first, 0.2272f, 1e-4);
  EXPECT_EQ(p.lx, static_cast<u8>(first * 127 + 128.5f));
  EXPECT_EQ(p.ly, static_cast<u8>(-first * 128 + 128.5f));
  EXPECT_EQ(p.rx, 128);

  // With Alt the mouse turns the camera, and the flight deflection decays.
  p = poll(kFlight, {SDL_SCANCODE_LALT});
  EXPECT_GT(p.rx, 128);
  EXPECT_LT(p.ry, 128);
  EXPECT_EQ(p.lx, 128);

  // Off in menus and with mouse flight switched off.
  EXPECT_EQ(poll(kMenu).lx, 128);
  g_gfx.mouse_flight = 0;
  EXPECT_EQ(poll(kFlight).lx, 128);
}

TEST(PadGame, TheGameFactsAreTheGamesAnswer) {
  GuestMachine m;
  // None installed (the host alone), or no guest memory: no game, no flight.
  EXPECT_EQ(input_game_state(m.ram).flying, 0);
  input_set_game_state([](const u8*) { return InputGameState{1, 1, 12, 1, 1}; });
  EXPECT_EQ(input_game_state(nullptr).flying, 0);
  const InputGameState g = input_game_state(m.ram);
  EXPECT_EQ(g.in_flight_screen, 1);
  EXPECT_EQ(g.flying, 1);
  EXPECT_EQ(g.screen, 12);
  EXPECT_EQ(g.player, 1);
  EXPECT_EQ(g.cockpit_view, 1);
  input_set_game_state(nullptr);
}

}  // namespace
