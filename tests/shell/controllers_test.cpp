// Controllers through SDL's virtual joysticks: hot-plug and selection, merging of several
// controllers with the stick dead zone, and rumble driven by flight events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/host/gfx_settings.h"
#include "runtime/shell/input_poll.h"
#include "tests/host/host_files.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u64 kMs = 1'000'000;
u64 s_now = 0;
u64 test_clock() { return s_now; }

struct RumbleLog {
  std::vector<std::pair<u16, u16>> sent;
};

int SDLCALL record_rumble(void* userdata, Uint16 low, Uint16 high) {
  static_cast<RumbleLog*>(userdata)->sent.emplace_back(low, high);
  return 0;
}

// A virtual gamepad with every standard button and axis, and a rumble motor that logs.
struct VirtualPad {
  RumbleLog log;
  int index = -1;
  SDL_Joystick* handle = nullptr;  // the test's own handle, to move the controls

  explicit VirtualPad(const char* name) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = name;
    d.userdata = &log;
    d.Rumble = record_rumble;
    index = SDL_JoystickAttachVirtualEx(&d);
    if (index >= 0) handle = SDL_JoystickOpen(index);
  }
  ~VirtualPad() { detach(); }
  void detach() {
    if (handle) SDL_JoystickClose(handle);
    handle = nullptr;
    if (index >= 0) {
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    index = -1;
  }
  SDL_JoystickID id = -1;
  void axis(SDL_GameControllerAxis a, s16 v) { SDL_JoystickSetVirtualAxis(handle, a, v); }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(handle, b, down ? 1 : 0); }
};

class Controllers : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  GuestMachine m;

  // The game's facts as the game patches answer them in the program: the menus until fly().
  static inline InputGameState s_game{};
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    s_game = InputGameState{};
    input_set_game_state([](const u8*) { return s_game; });
    s_now += 1'000'000 * kMs;
    input_poll_set_clock(test_clock);
    g_gfx = GfxSettings{};
    input_bindings_reload();
    input_poll_reset();
  }
  void TearDown() override {
    input_poll_close();
    input_set_game_state(nullptr);
    input_set_rumble(nullptr);
    input_poll_set_clock(nullptr);
    SDL_Quit();
  }

  std::unique_ptr<VirtualPad> attach(const char* name) {
    auto pad = std::make_unique<VirtualPad>(name);
    EXPECT_GE(pad->index, 0) << SDL_GetError();
    pad->id = SDL_JoystickGetDeviceInstanceID(pad->index);
    return pad;
  }

  // One poll 16 ms after the last; returns what it printed.
  std::string poll() {
    s_now += 16 * kMs;
    return capture_stdout([] {
      s32 quit = 0;
      poll_input(&quit);
    });
  }

  // The player flies.
  void fly() { s_game = InputGameState{1, 1, 12, 1, 0}; }
};

TEST_F(Controllers, HotPlugSelectsAndForgets) {
  EXPECT_STREQ(input_controller_name(), "None connected");
  auto a = attach("Pad one");
  EXPECT_NE(poll().find("[input] controller: Pad one"), std::string::npos);
  EXPECT_STREQ(input_controller_name(), "Pad one");
  EXPECT_EQ(input_has_gamepad(), 1);

  // A second controller does not take over until one of its buttons is pressed.
  auto b = attach("Pad two");
  poll();
  EXPECT_STREQ(input_controller_name(), "Pad one");
  b->button(SDL_CONTROLLER_BUTTON_A, true);
  poll();
  poll();
  EXPECT_STREQ(input_controller_name(), "Pad two");
  b->button(SDL_CONTROLLER_BUTTON_A, false);

  // Unplugging the selected one falls back to the other.
  b->detach();
  poll();
  poll();
  EXPECT_STREQ(input_controller_name(), "Pad one");
  a->detach();
  poll();
  poll();
  EXPECT_STREQ(input_controller_name(), "None connected");
  EXPECT_EQ(pad_buttons(), 0u);
}

TEST_F(Controllers, EveryControllerCountsAndTheDeadZoneHolds) {
  g_gfx.deadzone = 24;
  auto a = attach("Pad one");
  auto b = attach("Pad two");
  poll();
  a->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  b->axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  b->button(SDL_CONTROLLER_BUTTON_X, true);
  poll();
  u8 x = 0, y = 0;
  pad_left_stick(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 128);
  EXPECT_EQ(pad_buttons(), static_cast<u32>(PAD_SQUARE | PAD_L));
  f32 l = 0, r = 0;
  pad_triggers(&l, &r);
  EXPECT_FLOAT_EQ(l, 1.0f);

  // Inside the dead zone (20 % < 24 %) the stick is centred; beyond it (30 %) it is not.
  const struct {
    s16 raw;
    bool centred;
  } cases[] = {{6553, true}, {-6553, true}, {9830, false}};
  for (const auto& c : cases) {
    a->axis(SDL_CONTROLLER_AXIS_LEFTX, c.raw);
    poll();
    pad_left_stick(&x, nullptr);
    EXPECT_EQ(x == 128, c.centred) << c.raw;
  }
}

// Scripted flight events for the rumble observer.
u32 s_events = 0, s_loss = 0;
u32 fake_rumble_poll(u8*, s32 allowed, u32* loss) {
  *loss = allowed ? s_loss : 0;
  const u32 e = allowed ? s_events : 0;
  s_events = s_loss = 0;
  return e;
}

TEST_F(Controllers, RumbleFollowsTheFlightEvents) {
  const InputRumble rumble{fake_rumble_poll, nullptr};
  input_set_rumble(&rumble);
  g_gfx.rumble_strength = 100;
  auto a = attach("Pad one");
  auto b = attach("Pad two");
  poll();
  fly();
  ASSERT_EQ(input_rumble_supported(), 1);

  // A gun round, then 100 ms later 40 hit points of damage.
  s_events = 1;
  poll();
  ASSERT_FALSE(a->log.sent.empty());
  EXPECT_EQ(a->log.sent.back(), (std::pair<u16, u16>(48000, 60000)));
  s_now += 84 * kMs;
  s_events = 8, s_loss = 40;
  poll();
  EXPECT_EQ(a->log.sent.back(), (std::pair<u16, u16>(63600, 65535)));
  EXPECT_TRUE(b->log.sent.empty());  // only the selected controller rumbles

  // Half strength halves every effect.
  rumble_stop();
  g_gfx.rumble_strength = 50;
  s_now += 2000 * kMs;
  s_events = 1;
  poll();
  EXPECT_EQ(a->log.sent.back(), (std::pair<u16, u16>(24000, 30000)));

  // Landing stops the motors.
  s_game.flying = 0;
  s_now += 50 * kMs;
  poll();
  EXPECT_EQ(a->log.sent.back(), (std::pair<u16, u16>(0, 0)));

  // Strength 0 turns rumble off altogether.
  s_game.flying = 1;
  g_gfx.rumble_strength = 0;
  const size_t before = a->log.sent.size();
  s_events = 4;
  poll();
  EXPECT_EQ(a->log.sent.size(), before);
}

}  // namespace
