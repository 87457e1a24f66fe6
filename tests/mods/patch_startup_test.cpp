// The game patches started in the program's order over fakes of every function they wrap: all
// hooks and substitutes taken, and the chains they make where two patches wrap one function.
#include <algorithm>
#include <iterator>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/host/qol_switches.h"
#include "runtime/mods/qol_input.h"
#include "runtime/mods/rumble.h"
#include "tests/mods/patch_fixture.h"

namespace {

constexpr u32 kGun = 0x08878170, kBrake = 0x0887DDD8, kSpawn = 0x089C6BEC, kYawAxis = 0x0887211C;
constexpr u32 kChangeView = 0x0887E528;
// Every function hooked through the function table, with the word the image check reads.
struct Hooked {
  u32 addr;
  u32 word;
};
constexpr Hooked kHooked[] = {
    {0x08804B40, 0},          {0x08965218, 0}, {kGun, 0x27BDFF00}, {0x08878994, 0}, {0x088E799C, 0},
    {0x088ED6E0, 0},          {0x0887DCB8, 0}, {kBrake, 0},        {0x0887DEC0, 0}, {0x0887DFA8, 0},
    {0x0887E0CC, 0},          {0x08874EA0, 0}, {0x0887B998, 0},    {0x08874AAC, 0}, {0x0886EC48, 0},
    {kYawAxis, 0x27BDFFD0},   {kSpawn, 0x27BDFFD0}, {0x08878F90, 0x27BDFE70}, {0x088729EC, 0x27BDFFA0},
    {0x089B3B34, 0},
};
// The functions the look-up substitutes.
constexpr u32 kSubstituted[] = {0x08866DA0, 0x0887D8E8, 0x0887DA18, kBrake, 0x0887DEC0};

int s_runs = 0;
void fake_counted(GuestContext*, u8*) { ++s_runs; }
void fake_gun(GuestContext* c, u8* ram) {
  ++s_runs;
  g_func_ptr[func_index(kSpawn)](c, ram);
}
void fake_spawn(GuestContext* c, u8*) { c->v0() = 1; }
int s_views = 0;
void fake_change_view(GuestContext*, u8*) { ++s_views; }

std::vector<u32> s_installs;

class PatchStartup : public PatchTest {
 protected:
  PatchStartup() {
    s_runs = s_views = 0;
    s_installs.clear();
    for (const Hooked& h : kHooked) {
      m.add(h.addr, h.addr == kGun ? fake_gun : h.addr == kSpawn ? fake_spawn : fake_counted);
      if (h.word) m.poke<u32>(h.addr, h.word);
    }
    for (u32 a : {0x08866DA0u, 0x0887D8E8u, 0x0887DA18u}) m.add(a, fake_counted);  // camera, rudder actions
    m.add(kChangeView, fake_change_view);
    m.build();
    for (const Hooked& h : kHooked) before_.push_back(g_func_ptr[func_index(h.addr)]);
    saved_qol_ = g_qol;
    g_qol = QolSwitches{};
    recomp_set_lookup_overrides(qol_override, nullptr);
    patch_set_hook_installer([](u32 addr, RecompFn fn, RecompFn* previous) {
      s_installs.push_back(addr);
      return hook_install(addr, fn, previous);
    });
    ScopedEnv fps("KESTRIN_FPS", "60");
    capture_stdout([&] {
      framerate_init(m.ram);
      qol_input_install(m.ram);
      rumble_install(m.ram);
      timectl_init();
    });
  }
  ~PatchStartup() override {
    recomp_set_lookup_overrides(nullptr, nullptr);
    g_qol = saved_qol_;
  }
  std::vector<RecompFn> before_;
  QolSwitches saved_qol_;
};

TEST_F(PatchStartup, EveryHookAndSubstituteIsTaken) {
  EXPECT_EQ(s_installs.size(), 21u);
  for (size_t i = 0; i < std::size(kHooked); ++i) {
    SCOPED_TRACE(kHooked[i].addr);
    EXPECT_EQ(std::count(s_installs.begin(), s_installs.end(), kHooked[i].addr), kHooked[i].addr == kGun ? 2 : 1);
    EXPECT_NE(g_func_ptr[func_index(kHooked[i].addr)], before_[i]);
  }
  for (u32 a : kSubstituted) {
    SCOPED_TRACE(a);
    EXPECT_NE(recomp_lookup(a), g_func_ptr[func_index(a)]);
  }
}

TEST_F(PatchStartup, PatchesOnOneFunctionChainInInstallationOrder) {
  // The player's gun on a tick with two 30 Hz steps due: rumble's wrapper, then the 60 FPS
  // one running the game twice; each run's shot is an event.
  constexpr u32 kPlayer = 0x08950000;
  m.poke<u32>(0x08A82ED8, kPlayer);
  m.poke<u8>(0x08A82E0C, 12);
  g_fps.legacy_steps = 2;
  m.ctx.a0() = kPlayer;
  m.call(kGun);
  EXPECT_EQ(s_runs, 2);
  u32 loss = 0;
  EXPECT_EQ(rumble_poll(m.ram, 1, &loss), 0x01u);

  // Brake through a register: the view change on R3 wraps the 60 FPS step, which wraps the
  // game; with no step due the game does not run, the view change still does.
  static u32 s_aux = 2;
  const QolHostInput input{[] { return s_aux; }, [] { return 0.0f; }, [](u8*, u8*) {}};
  qol_set_host_input(&input);
  s_runs = 0;
  g_fps.legacy_steps = 0;
  recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kBrake);
  EXPECT_EQ(s_runs, 0);
  EXPECT_EQ(s_views, 1);
  g_fps.legacy_steps = 1;
  recomp_call_indirect(&m.ctx, m.ram, 0x08804000, kBrake);
  EXPECT_EQ(s_runs, 1);
  qol_set_host_input(nullptr);
}

}  // namespace
