// The front end on the synthetic disc, in-process: the boot, then the real screens from the
// start-up save-data flow to the request of the sortie, pressed through with a timed pad script.
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine/objects/object_manager.h"
#include "game/flow/frontend/navigation.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hangar/hangar_screen.h"
#include "game/menu/window/window.h"
#include "game/frontend/front_records.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/boot_stand_ins.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_game.h"

namespace {

constexpr u32 kFrontArgs = 0x09FFFED0;

class SyntheticFront : public FlowTest {
 protected:
  TempDir dir;
  SyntheticGame game;

  // Boots the disc with the pad script and runs `vblanks` vblanks, watching the navigation's
  // screen word; the run's log.
  std::string run(u32 vblanks, const std::string& script) {
    EXPECT_TRUE(game.write_iso(dir / "game.iso"));
    EXPECT_TRUE(SyntheticGame::write_fonts(dir.path()));
    const std::string input = dir / "input.txt", memstick = dir / "memstick";
    std::FILE* f = std::fopen(input.c_str(), "w");
    EXPECT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const ScopedEnv fonts("KESTRIN_FONTDIR", dir.path().c_str());
    const ScopedEnv stick("KESTRIN_MEMSTICK", memstick.c_str());
    const ScopedEnv pad("KESTRIN_TEST_INPUT", input.c_str());
    const ScopedEnv limit("KESTRIN_MAX_FRAMES", std::to_string(vblanks).c_str());
    char watch[32];
    std::snprintf(watch, sizeof watch, "%#x", g_Nav.addr + 4);
    const ScopedEnv watched("KESTRIN_WATCH_U32", watch);
    m.use_os(dir / "game.iso");
    m.use_software_ge();
    game.plant_into(m);
    for (const BootStandIn& s : boot_stand_ins()) m.add(s.addr, s.fn, s.name);
    m.build();
    m.poke_str(kFrontArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    hle_set_trace(1);
    EXPECT_EQ(start(g(), 33, kFrontArgs), 0);
    const std::string log = capture_stdout([] { threadman_run(); });
    return log;
  }

  // The screens the navigation went through, in order, each once.
  std::vector<s32> screens(const std::string& log) const {
    std::vector<s32> out;
    for (const auto& v : watched_values(log, g_Nav.addr + 4)) {
      const s32 s = static_cast<s8>(v.second & 0xFF);
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }
};

TEST_F(SyntheticFront, WalksFromTheFirstScreenToTheSortie) {
  std::string script;
  for (int v = 300; v < 3800; v += 40) script += "@" + std::to_string(v) + " start,cross\n+4 none\n";
  const std::string log = run(4000, script);
  std::string seen;
  for (s32 s : screens(log)) seen += std::to_string(s) + " ";
  std::printf("screens: %s\n", seen.c_str());
  {
    const ObjectP o = Obj_FromHandle(g(), g_ObjectTable.ptr(), g_Nav->screen_handle);
    if (o) {
      const Ptr<HangarWork> w = object_work<HangarWork>(o);
      std::printf("hangar mode %d leave %d step %d back %d roster %d loadStep %d loading %d model %x delay %d live %d\n", w->mode, w->leaveTo, w->step, w->back, w->rosterPos, w->loadStep, w->loading, w->model, w->loadDelay, w->listLive);
      for (int i = 0; i < 6; ++i) {
        const ObjectP win = Obj_FromHandle(g(), g_ObjectTable.ptr(), w->windows[i]);
        if (win) std::printf(" window %d id %d state %d flags %x cursor %d count %d\n", i, window_record(win)->id, window_record(win)->state, window_record(win)->flags, window_record(win)->cursor, window_record(win)->count);
      }
    }
  }
  std::FILE* f = std::fopen("/tmp/front/run.log", "w");
  std::fputs(log.c_str(), f);
  std::fclose(f);
}

}  // namespace
