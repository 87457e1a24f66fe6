// The front end on the synthetic disc, in-process: the boot, then the real screens from the
// start-up save-data flow with an empty memory stick to the request of the sortie, pressed
// through with the player's pad script. The sortie's class stands in here: its stretch of the
// road has its own tests.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/engine/objects/object_manager.h"
#include "game/flow/navigation/navigation.h"
#include "game/mission/flow/sortie.h"
#include "tests/game/flow/road_fixture.h"
#include "tests/support/synthetic_front.h"

namespace {

class SyntheticFront : public RoadBootTest {
 protected:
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
    // The sortie: its creation is the end of this stretch.
    before_boot = [this] {
      m.fake(Sortie_Handler, [this](Game, ObjectP, u8 msg, u32) { sortie_created += msg == MSG_CREATE; });
    };
    on_flip = [this](Game, u32 top) {
      size_t& most = colours_on[g_Nav->screen];
      most = std::max(most, distinct_colours(top));
    };
    return boot_road(vblanks, script, {screen_word()});
  }
};

TEST_F(SyntheticFront, WalksFromTheFirstScreenToTheSortie) {
  const std::string log = run(kSyntheticFrontVblanks, synthetic_front_script(kSyntheticFrontVblanks));
  std::vector<s32> seen;
  u64 sortie_at = 0;
  for (const auto& s : entered_screens(log)) {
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
