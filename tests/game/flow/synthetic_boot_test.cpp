// The whole boot on the game machine from a synthetic disc: the real entry, the real engine
// start over the runtime's OS and software GE, the sequence object, the boot load with its
// loading screen, and the front end's first screens. Only the functions that have no body yet
// stand in.
#include <string>
#include <vector>

#include "game/engine/objects/object_manager.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/loading/loading.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/font/font_service.h"
#include "tests/game/flow/road_fixture.h"

namespace {

constexpr u32 kBuffer0 = 0x04000000, kBuffer1 = 0x04044000;

class SyntheticBoot : public RoadBootTest {
 protected:
  // Whether the loading text's first glyph is drawn in the buffer at addr.
  bool text_at(u32 addr) const { return m.pixel16(addr, 26, 20) != 0; }

  // Boots the disc and runs the scheduler for `vblanks` vblanks, watching two words; the
  // OS-call log of the run. Each buffer shown is noted with whether it holds the loading text.
  std::string boot(u32 vblanks, u32 watch_a, u32 watch_b) {
    // Both frame buffers hold something other than the clear colour before the first frame.
    before_boot = [this] {
      for (u32 a = kBuffer0; a < kBuffer1 + 0x44000; a += 2) m.poke<u16>(a, 0x7FFF);
    };
    on_flip = [this](Game, u32 top) { shown.push_back(text_at(top)); };
    return boot_road(vblanks, {}, {watch_a, watch_b});
  }

  std::vector<bool> shown;
};

TEST_F(SyntheticBoot, BootsThroughTheLoadingScreenIntoTheFrontEnd) {
  const std::string log = boot(300, g_SeqState.addr, g_FlipCount.addr);
  // The sequence: created in state 0, the boot load, the front-end entry, the front end.
  const auto states = watched_values(log, g_SeqState.addr);
  std::vector<u32> seen;
  for (const auto& s : states) seen.push_back(s.second);
  ASSERT_GE(seen.size(), 4u) << log;
  EXPECT_EQ(std::vector<u32>(seen.end() - 4, seen.end()), (std::vector<u32>{0, 1, 15, 16}));
  EXPECT_EQ(*g_SeqState, 16);
  EXPECT_EQ(*g_loadScreenMode, 1);

  // The loading screen flips every vblank.
  const auto flips = watched_values(log, g_FlipCount.addr);
  ASSERT_GE(flips.size(), 60u) << log;
  size_t every_vblank = 0;
  for (size_t i = 2; i < flips.size(); ++i) every_vblank += flips[i].first == flips[i - 1].first + 1;
  EXPECT_GT(every_vblank, 50u);

  // The loading text blinks: shown, hidden for 40 frames, shown again.
  // (The first buffer shown is the one the test filled before the first frame.)
  std::string pattern;
  for (bool b : shown) pattern += b ? '1' : '0';
  size_t first = 1;
  while (first < shown.size() && !shown[first]) ++first;
  ASSERT_LT(first, shown.size()) << "the loading text was never shown";
  std::vector<std::pair<bool, size_t>> runs;  // (shown, frames) in order
  for (size_t i = first; i < shown.size(); ++i)
    if (runs.empty() || runs.back().first != shown[i])
      runs.push_back({shown[i], 1});
    else
      ++runs.back().second;
  ASSERT_GE(runs.size(), 3u) << pattern;
  EXPECT_TRUE(runs[0].first);
  EXPECT_GE(runs[1].second, 38u) << pattern;
  EXPECT_LE(runs[1].second, 42u);
  EXPECT_TRUE(runs[2].first);

  // The glyph request was rendered from the fixture fonts into the cache: both glyphs inked.
  EXPECT_NE(log.find("[hle] libfont: PGF fonts ltn0=loaded"), std::string::npos) << log;
  for (s32 i = 0; i < 2; ++i) EXPECT_NE(*g_MesGlyphAttr[i] & kGlyphAttrWidth, 0) << i;

  // Screen 4 was spawned with its resources: the start-up save-data flow looked for a save on
  // the empty memory stick, found none, checked the space a new one needs and asked for the
  // notice screen, which the front end has put up.
  EXPECT_NE(log.find("[hle] savedata LIST \"SYSTEM*\": 0 entries"), std::string::npos) << log;
  EXPECT_NE(log.find("[hle] savedata mode=8 "), std::string::npos) << log;
  EXPECT_EQ(g_Nav->screen, 5);
  EXPECT_EQ(g_Nav->history[0], 4);
  EXPECT_EQ(g_Nav->levels[0].group, 0);
  EXPECT_EQ(g_Nav->change, 0);
}

}  // namespace
