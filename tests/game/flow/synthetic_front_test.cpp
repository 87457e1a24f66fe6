// The front end on the synthetic disc, in-process: the boot, then the real screens from the
// start-up save-data flow with an empty memory stick to the request of the sortie, pressed
// through with the player's pad script. The sortie's class stands in here: its stretch of the
// road has its own tests.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/engine/objects/object_manager.h"
#include "game/flow/frontend/navigation.h"
#include "game/mission/flow/sortie.h"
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
  // For each screen, the most distinct colours one of the frames shown on it held.
  std::map<s32, size_t> colours_on;
  s32 sortie_created = 0;

  size_t distinct_colours(u32 top) const {
    std::set<u16> seen;
    for (s32 y = 0; y < 272; y += 2)
      for (s32 x = 0; x < 480; x += 2) seen.insert(m.pixel16(top, x, y));
    return seen.size();
  }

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
    std::snprintf(watch, sizeof watch, "%#x", g_Nav.addr + kNavScreenWord);
    const ScopedEnv watched("KESTRIN_WATCH_U32", watch);
    m.use_os(dir / "game.iso");
    m.use_software_ge();
    game.plant_into(m);
    for (const BootStandIn& s : boot_stand_ins()) m.add(s.addr, s.fn, s.name);
    m.build();
    m.poke_str(kFrontArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    // The sortie: its creation is the end of this stretch.
    m.fake(Sortie_Handler, [this](Game, ObjectP, u8 msg, u32) { sortie_created += msg == MSG_CREATE; });
    const HleHandler show = m.real_handler(os::sceDisplaySetFrameBuf);
    m.fake(os::sceDisplaySetFrameBuf, [this, show](Game g, u32 top, s32, s32, s32) -> s32 {
      size_t& most = colours_on[g_Nav->screen];
      most = std::max(most, distinct_colours(top));
      show(g.ctx, g_ram);
      return static_cast<s32>(g.ctx->r[R_V0]);
    });
    hle_set_trace(1);
    EXPECT_EQ(start(g(), 33, kFrontArgs), 0);
    return capture_stdout([] { threadman_run(); });
  }

  // The screens the navigation entered, in order, each once, with the vblank of each.
  std::vector<std::pair<s32, u64>> screens(const std::string& log) const {
    std::vector<std::pair<s32, u64>> out;
    for (const auto& v : watched_values(log, g_Nav.addr + kNavScreenWord)) {
      const s32 s = static_cast<s8>(v.second & 0xFF);
      if (out.empty() || out.back().first != s) out.push_back({s, v.first});
    }
    return out;
  }

  static constexpr u32 kNavScreenWord = 4;  // the screen byte and the session's state above it
};

TEST_F(SyntheticFront, WalksFromTheFirstScreenToTheSortie) {
  const std::string log = run(kSyntheticFrontVblanks, synthetic_front_script(kSyntheticFrontVblanks));
  std::vector<s32> seen;
  u64 sortie_at = 0;
  for (const auto& s : screens(log)) {
    seen.push_back(s.first);
    if (s.first == 12) sortie_at = s.second;
  }
  // The empty memory stick: the list finds no save, the size check passes, nothing is loaded.
  EXPECT_NE(log.find("[hle] savedata LIST \"SYSTEM*\": 0 entries"), std::string::npos) << log;
  // The game's own road to the first campaign mission: start-up save data, notice, title, mode
  // select, mission select (a new campaign), briefing, hangar, the (absent) launch movie and
  // the sortie.
  EXPECT_EQ(seen, (std::vector<s32>{0, 4, 5, 6, 7, 8, 10, 11, 21, 12}));
  EXPECT_GT(sortie_at, 0u);
  EXPECT_LE(sortie_at, kSyntheticSortieBy);
  EXPECT_EQ(sortie_created, 1);
  // The save-data flow's message line, the notice's pictures, the title's lines, the menus, the
  // briefing's windows and the hangar's lists are drawn: a frame shown on each screen holds more
  // than one colour. The title shows over the menu backdrop's two-coloured bands.
  for (s32 s : {4, 5, 6, 7, 8, 10, 11}) EXPECT_GE(colours_on[s], 2u) << "screen " << s;
  EXPECT_GE(colours_on[6], 4u);
}

}  // namespace
