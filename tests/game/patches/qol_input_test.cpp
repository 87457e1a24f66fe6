// The quality-of-life controls: the yaw-axis hook and its image check, the substitutes the
// function look-up hands out, the analog rudder, the view change on R3 and the right-stick
// look, on recording fakes with the host inputs given by the test.
#include <cmath>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "runtime/core/hle.h"
#include "runtime/host/qol_switches.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

constexpr u32 kQolInputYawAxis = Aircraft_YawAxis.addr, kCamera = Camera_Handler.addr;
constexpr u32 kRudderL = Ctrl_RudderLeft.addr, kRudderR = Ctrl_RudderRight.addr;
constexpr u32 kQolInputBrake = Ctrl_Brake.addr, kQolInputAccel = Ctrl_Accelerate.addr,
              kQolInputChangeView = Ctrl_ChangeView.addr;
constexpr u32 kQolInputPlayerTransform = g_PlayerTransform.addr;
constexpr u32 kViewMode = g_Config.addr + offsetof(GameConfig, view_mode);
constexpr u32 kQolInputPlayer = 0x08950000, kOther = 0x08958000, kFlight = 0x08960000, kCam = 0x08970000;

u32 s_aux = 0;
f32 s_rudder = 0;
u8 s_rx = 128, s_ry = 128;
// The pad the controller service hands the wrappers.
PadState qol_input_pad() {
  PadState pad = kPadNeutral;
  pad.aux = s_aux;
  pad.rudder = s_rudder;
  pad.rx = s_rx;
  pad.ry = s_ry;
  return pad;
}

// What the fakes saw.
std::vector<std::string> s_seen;
void fake_axis(GuestContext* c, u8* ram) { s_seen.push_back("axis " + std::to_string(load<f32>(ram, c->a1() + 256))); }
void fake_rudder(GuestContext* c, u8*) {
  s_seen.push_back("rudder a2=" + std::to_string(c->a2()) + " f12=" + std::to_string(c->f[12]));
  c->a2() = 77;
}
void fake_pad(GuestContext* c, u8*) {
  s_seen.push_back("pad");
  c->v0() = 0xBEEF;
  c->a0() = 0;
}
void qol_input_fake_change_view(GuestContext* c, u8*) {
  char line[64];
  std::snprintf(line, sizeof line, "view %08x %08x %u ra=%u", c->a0(), c->a1(), c->a2(), c->ra());
  s_seen.emplace_back(line);
  c->v0() = 0x1111;
}
// The game's camera handler leaves its own look mode in +248.
u8 s_game_look = 0;
void fake_camera(GuestContext* c, u8* ram) {
  store<u8>(ram, c->a0() + 248, s_game_look);
  c->a0() = 0;
}

class Qol : public PatchTest {
 protected:
  Qol() {
    saved_ = g_qol;
    g_qol = QolSwitches{};
    qol_input_reset();
    ctrl_set_pad_source(qol_input_pad);
    recomp_set_lookup_overrides(qol_override, nullptr);
    s_aux = 0, s_rudder = 0, s_rx = s_ry = 128, s_game_look = 0;
    s_seen.clear();
    m.add(kQolInputYawAxis, fake_axis);
    m.add(kCamera, fake_camera);
    m.add(kRudderL, fake_rudder);
    m.add(kRudderR, fake_rudder);
    m.add(kQolInputBrake, fake_pad);
    m.add(kQolInputAccel, fake_pad);
    m.add(kQolInputChangeView, qol_input_fake_change_view);
    m.build();
    m.poke<u32>(kQolInputYawAxis, 0x27BDFFD0);
    m.poke<u32>(kQolInputPlayerTransform, kQolInputPlayer);
  }
  ~Qol() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    ctrl_set_pad_source(nullptr);
    qol_input_reset();
    g_qol = saved_;
  }
  std::string install() {
    return capture_stdout([&] { qol_input_install(m.ram); });
  }
  // A call through a register, as the game makes it.
  void indirect(u32 addr) { recomp_call_indirect(&m.ctx, m.ram, kImageBase, addr); }
  QolSwitches saved_;
};

TEST_F(Qol, TheModernLayoutNeedsTheYawAxisHook) {
  EXPECT_FALSE(qol_modern_controls_active());
  EXPECT_EQ(install(), "[input] modern layout available: LB/RB yaw, LT/RT brake/accelerate\n");
  EXPECT_TRUE(qol_modern_controls_active());
  EXPECT_EQ(g_qol_rudder_hooked, 1);
  EXPECT_EQ(install(), "");  // once
  g_qol.modern_controls = 0;
  EXPECT_FALSE(qol_modern_controls_active());

  // Another image: the PSP shoulders stay.
  qol_input_reset();
  m.build();
  m.poke<u32>(kQolInputYawAxis, 0x27BDFFC0);
  std::string err = capture_stderr([&] { install(); });
  EXPECT_EQ(err, "[input] rudder hook unavailable; retaining PSP shoulders\n");
  g_qol.modern_controls = 1;
  EXPECT_FALSE(qol_modern_controls_active());
  EXPECT_EQ(g_qol_rudder_hooked, 0);
}

TEST_F(Qol, TheLookUpHandsOutTheFiveWrappersOverWhateverStandsThere) {
  for (u32 addr : {kCamera, kRudderL, kRudderR, kQolInputBrake, kQolInputAccel}) {
    SCOPED_TRACE(addr);
    const RecompFn entry = g_func_ptr[func_index(addr)];
    EXPECT_NE(recomp_lookup(addr), entry);
    EXPECT_EQ(qol_override(addr, entry), recomp_lookup(addr));
  }
  EXPECT_EQ(qol_override(kQolInputYawAxis, fake_axis), nullptr);
  EXPECT_EQ(recomp_lookup(kQolInputChangeView), &qol_input_fake_change_view);

  // Each wrapper runs what stood in the table.
  m.ctx.a1() = 1;
  for (u32 addr : {kRudderL, kRudderR, kQolInputBrake, kQolInputAccel}) indirect(addr);
  EXPECT_EQ(s_seen, (std::vector<std::string>{"rudder a2=0 f12=0.000000", "rudder a2=0 f12=0.000000", "pad", "pad"}));
}

TEST_F(Qol, YawInputsDriveTheRudderAxisOfThePlayerOnly) {
  install();
  struct Case {
    s32 modern;
    u32 object;
    u32 aux;
    const char* seen;
  };
  const Case cases[] = {
      {1, kQolInputPlayer, 4, "axis 0.600000"}, {1, kQolInputPlayer, 8, "axis 0.600000"},
      {1, kQolInputPlayer, 2, "axis 0.250000"}, {0, kQolInputPlayer, 4, "axis 0.250000"},
      {1, kOther, 4, "axis 0.250000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    s_seen.clear();
    g_qol.modern_controls = c.modern;
    s_aux = c.aux;
    s_rudder = 0.6f;
    m.poke<f32>(kFlight + 256, 0.25f);
    m.ctx.a0() = c.object;
    m.ctx.a1() = kFlight;
    m.call(kQolInputYawAxis);
    EXPECT_EQ(s_seen, std::vector<std::string>{c.seen});
    EXPECT_EQ(m.peek<f32>(kFlight + 256), 0.25f);
  }
}

TEST_F(Qol, TheRudderActionsSeeTheAnalogRudderAsAPress) {
  install();
  struct Case {
    u32 addr;
    u32 a2;
    f32 rudder;
    u32 aux;
    u32 object;
    const char* seen;
  };
  const Case cases[] = {
      {kRudderL, 0, 0.5f, 4, kQolInputPlayer, "rudder a2=1 f12=0.500000"},
      {kRudderR, 0, 0.5f, 4, kQolInputPlayer, "rudder a2=0 f12=9.000000"},  // the other way
      {kRudderR, 0, -0.75f, 8, kQolInputPlayer, "rudder a2=1 f12=0.750000"},
      {kRudderL, 1, 0.5f, 4, kQolInputPlayer, "rudder a2=1 f12=9.000000"},  // the game's own press stands
      {kRudderL, 0, 0.5f, 0, kQolInputPlayer, "rudder a2=0 f12=9.000000"},  // no yaw held
      {kRudderL, 0, 0.5f, 4, kOther, "rudder a2=0 f12=9.000000"},           // not the player
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    s_seen.clear();
    s_aux = c.aux;
    s_rudder = c.rudder;
    m.ctx.a0() = c.object;
    m.ctx.a2() = c.a2;
    m.ctx.f[12] = 9.0f;
    indirect(c.addr);
    EXPECT_EQ(s_seen, std::vector<std::string>{c.seen});
    EXPECT_EQ(m.ctx.a2(), c.a2);  // put back
    EXPECT_EQ(m.ctx.f[12], 9.0f);
  }
}

TEST_F(Qol, HoldingR3ChangesTheViewOncePerPress) {
  auto frame = [&](u32 aux) {
    s_aux = aux;
    m.ctx.a0() = kQolInputPlayer;
    m.ctx.a1() = kFlight;
    indirect(kQolInputBrake);
    m.ctx.a0() = kQolInputPlayer;
    m.ctx.a1() = kFlight;
    indirect(kQolInputAccel);
  };
  const std::string view = "view 08950000 08960000 1 ra=0";
  for (int i = 0; i < 5; ++i) frame(2);
  frame(0);
  frame(2);
  EXPECT_EQ(s_seen, (std::vector<std::string>{"pad", view, "pad", "pad", "pad", "pad", "pad", "pad", "pad", "pad",
                                              "pad", "pad", "pad", "pad", view, "pad"}));

  // The view change runs on a copy: the caller sees the pad action's registers.
  frame(0);
  s_seen.clear();
  s_aux = 2;
  m.ctx.a0() = kQolInputPlayer;
  indirect(kQolInputBrake);
  EXPECT_EQ(s_seen, (std::vector<std::string>{"pad", view}));
  EXPECT_EQ(m.ctx.v0(), 0xBEEFu);
  EXPECT_EQ(m.ctx.a0(), 0u);

  s_seen.clear();
  g_qol.r3_view = 0;
  frame(0);
  frame(2);
  EXPECT_EQ(s_seen, (std::vector<std::string>{"pad", "pad", "pad", "pad"}));
}

TEST_F(Qol, TheRightStickLooksAroundAndComesToRest) {
  auto update = [&] {
    m.ctx.a0() = kCam;
    m.ctx.a1() = 0x101;  // the message is the low byte
    indirect(kCamera);
  };
  auto pitch = [&] { return m.peek<f32>(kCam + 252); };
  auto yaw = [&] { return m.peek<f32>(kCam + 256); };

  // One frame moves a quarter of the way to the target.
  struct Case {
    s8 view;
    s32 invert, sens;
    u8 rx, ry;
    f32 pitch, yaw;
  };
  const Case cases[] = {
      {0, 0, 100, 255, 255, 1.553343f * 0.25f, -2.9670596f * 0.25f},
      {0, 1, 100, 128, 255, -1.553343f * 0.25f, 0.0f},
      {2, 0, 200, 1, 128, 0.0f, 2.9670596f * 2.0f * 0.25f},
      {1, 0, 100, 255, 0, 0.0f, -1.3962634f * 0.25f},  // view 1: no look down below level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.view});
    qol_input_reset();
    g_qol.rstick_invert = c.invert;
    g_qol.rstick_sens = c.sens;
    m.poke<s8>(kViewMode, c.view);
    s_rx = c.rx, s_ry = c.ry;
    update();
    EXPECT_FLOAT_EQ(pitch(), c.pitch);
    EXPECT_FLOAT_EQ(yaw(), c.yaw);
    EXPECT_EQ(m.peek<u8>(kCam + 248), 4u);
  }

  // Released, the look decays by a quarter a frame and then leaves the camera alone.
  qol_input_reset();
  g_qol.rstick_invert = 0;
  g_qol.rstick_sens = 100;
  m.poke<s8>(kViewMode, 0);
  s_rx = 255, s_ry = 128;
  update();
  s_rx = 128;
  int frames = 0;
  f32 last = yaw();
  for (; frames < 100; ++frames) {
    m.poke<f32>(kCam + 256, 99.0f);
    update();
    if (yaw() == 99.0f) break;
    EXPECT_FLOAT_EQ(yaw(), last * 0.75f);
    last = yaw();
  }
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 100);
  EXPECT_LT(std::fabs(last), 0.0001f / 0.75f);

  // The game's own look in charge, another view mode, the switch off or another message: the
  // camera is the game's.
  for (int k = 0; k < 4; ++k) {
    qol_input_reset();
    s_rx = 255;
    s_game_look = k == 0 ? 4 : 0;
    m.poke<s8>(kViewMode, k == 1 ? 3 : 0);
    g_qol.rstick_cam = k == 2 ? 0 : 1;
    m.poke<f32>(kCam + 256, 99.0f);
    m.ctx.a0() = kCam;
    m.ctx.a1() = k == 3 ? 25 : 1;
    indirect(kCamera);
    EXPECT_EQ(yaw(), 99.0f) << k;
  }
}

}  // namespace
