// The records screens: the campaign windows' texts with their clamps, ratios, favourite and
// counts; the network windows' texts, ratios, match table and rank; the emblem drawn only while
// window 150 shows; the way back; the bit count and the module construction.
#include <bit>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/text.h"
#include "game/frontend/records/records_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/multiplayer/stats/match_stats.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

constexpr u32 kRecordsScratch = 0x096E0000;

// Runs the real screen handlers against faked drawing, resource and campaign services. Windows are
// modelled by the fixture, which keeps the labels, values and flags each item was given, and the
// tests compare those instead of anything drawn.
class RecordsScreens : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    const std::pair<s32, u32> screens[] = {{kScreenRecordsMain, GAME_FN_TYPE(Records_ScreenMain)::addr},
                                           {kScreenRecordsNet, GAME_FN_TYPE(Records_NetScreenHandler)::addr},
                                           {kScreenRecordsText, GAME_FN_TYPE(Records_TextHandler)::addr}};
    // Puts the three handlers in the class table, which has to happen before a test spawns one of
    // these screens.
    for (auto [id, fn] : screens) {
      g_ObjClassTable[id]->list = 1;
      g_ObjClassTable[id]->handler = ObjHandler(fn);
    }
    // Returns whatever scratch_object holds, so a test can set it to 0 and see the screen run
    // without its scratch area.
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return ObjectP(scratch_object); });
    passive_frees = &m.fake(Obj_DestroyPassive);
    m.fake(Campaign_LastInHistory, [this](Game, ProgressP) { return last_route; });
    // Rank 5 needs 6000 points. From rank 20 on the answer is -1, meaning there is no next
    // threshold to show.
    m.fake(Rank_GetThreshold, [](Game, u8 rank) { return rank >= 20 ? -1 : 1000 * (rank + 1); });
    // The id stays readable in the result: resource 79 becomes 0x1000 + 79, which the emblem test
    // checks.
    m.fake(Res_GetById, [](Game, s32 id) { return 0x1000u + static_cast<u32>(id); });
    binds = &m.fake(ResTable_Bind);
    m.fake(Menu_GetResult, [this](Game, ObjectP) { return result; });
    sprites = &m.fake(Text_SpriteDraw);
    m.fake(GeList_SetColor);
    m.fake(GeList_PutWord);
    m.fake(Gfx_BindTexture);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Draw_TextAscii);
    // State 4 counts as not graded, so each mission starts uncounted and a test lowers only those
    // it wants counted.
    for (s32 v = 0; v < 4; ++v)
      for (s32 k = 0; k < kConfigMissions; ++k) g_Config->missions[v][k].state = 4;
  }
  // The text an item of window `id` was given as its label.
  std::string label_text(s32 id, s32 item) {
    const ObjectP w = open_window(id);
    if (!w || !window(w.addr()).labels.count(item)) return "<none>";
    return std::string(Ptr<const char>(static_cast<u32>(window(w.addr()).labels.at(item))).host());
  }
  // The raw label, for items that take a text number rather than an address. It throws if the item
  // has no label.
  s32 label(s32 id, s32 item) { return window(open_window(id).addr()).labels.at(item); }
  ObjectP campaign() {
    const ObjectP o = spawn(kScreenRecordsMain);
    screens.push_back(o);
    return o;
  }
  ObjectP network() {
    const ObjectP o = spawn(kScreenRecordsNet);
    screens.push_back(o);
    return o;
  }
  // Ends a case: destroys the spawned screens and closes their windows, so the next case opens new
  // ones and reads only its own labels.
  void reset() {
    for (ObjectP o : screens) Obj_Destroy(g(), mgr, o);
    screens.clear();
    close_windows();
  }

  u32 scratch_object = kRecordsScratch;
  s32 last_route = -1;
  // The default is a value for which no emblem is drawn.
  s8 result = 3;
  std::vector<ObjectP> screens;
  FakeCalls<ObjectP>* passive_frees = nullptr;
  FakeCalls<ResPackViewP, u32>* binds = nullptr;
  FakeCalls<ResPackViewP, s32, s16, s16, s32, f32, u8>* sprites = nullptr;
};

// The campaign play time counts thirtieths of a second: 1,079,999,970 / 30 = 35,999,999 seconds,
// which is exactly 9999:59:59 and the cap.
TEST_F(RecordsScreens, TheCampaignCountersAreClampedOnce) {
  struct Case {
    u32 play_time, counter, per_aircraft;
    const char* time;
    const char* sums[4];
  } const cases[] = {
      {1'079'999'970, 5, 3, "9999:59:59", {"5", "360", "120", "240"}},
      {0xFFFFFFFF, 200'000, 3000, "9999:59:59", {"99999", "99999", "99999", "99999"}},
      {30 * 3661, 99'999, 0, "1:01:01", {"99999", "0", "0", "0"}},
      // A save's counters so large that a 32-bit sum wraps (here to 0): still the cap.
      {30, 1, 0x40000000, "0:00:01", {"1", "99999", "99999", "99999"}},
  };
  for (const Case& c : cases) {
    g_Config->career[0] = c.play_time;
    g_Config->career[2] = c.counter;
    // With 3 in each of the four results, three counters over forty aircraft give 360. Counting
    // the fourth as well would give 480.
    for (s32 a = 0; a < kConfigAircraft; ++a)
      for (s32 i = 0; i < 4; ++i) g_Config->aircraft_progress[a].results[i] = c.per_aircraft;
    campaign();
    EXPECT_EQ(label_text(144, 1), c.time);
    EXPECT_EQ(label_text(144, 3), c.sums[0]);
    // This sum is taken from the counters themselves, not from the two clamped figures below it.
    // In the wrapping case 40 × 0x40000000 is a multiple of 2^32, so a 32-bit sum would show 0.
    EXPECT_EQ(label_text(144, 5), c.sums[1]) << "three counters of forty aircraft, clamped once";
    EXPECT_EQ(label_text(144, 7), c.sums[2]);
    EXPECT_EQ(label_text(144, 9), c.sums[3]);
    EXPECT_EQ(window(open_window(144).addr()).item_flags.at(1) & 0x30000, 0x20000u);
    reset();
  }
}

// The first ratio is hit / launched, the second (aimed - evaded) / aimed, so 40 and 10 give 75%.
// Both are held between 0 and 100: 30 of 10 shows 100.0%, and 10 aimed with 30 evaded shows 0.0%.
TEST_F(RecordsScreens, TheCampaignRatiosFavouriteAndCounts) {
  struct Case {
    const char* name;
    u32 launched, hit, aimed, evaded;
    std::vector<std::pair<s32, u32>> sorties;
    const char* first;
    const char* second;
    s32 favourite;
  } const cases[] = {
      {"none launched", 0, 5, 0, 7, {}, "0.0%", "100.0%", 362},
      {"halves", 200, 100, 40, 10, {{3, 5}, {7, 5}}, "50.0%", "75.0%", 354},
      {"past the scale", 10, 30, 10, 30, {{2, 1}, {1, 2}}, "100.0%", "0.0%", 352},
  };
  for (const Case& c : cases) {
    g_Config->career[4] = c.launched;
    g_Config->career[5] = c.hit;
    g_Config->career[6] = c.aimed;
    g_Config->career[7] = c.evaded;
    for (s32 a = 0; a < kConfigAircraft; ++a) g_Config->aircraft_progress[a].sorties = 0;
    for (auto [a, n] : c.sorties) g_Config->aircraft_progress[a].sorties = n;
    campaign();
    EXPECT_EQ(label_text(145, 7), c.first) << c.name;
    EXPECT_EQ(label_text(145, 9), c.second) << c.name;
    // The label is 351 plus the aircraft number. Aircraft 3 and 7 tie at five sorties and the
    // lower number wins, giving 354; 362 appears when nothing was flown.
    EXPECT_EQ(label(145, 4), c.favourite) << c.name;
    reset();
  }
  // Graded missions in any variant, owned aircraft and parts, the collection's 18 bits.
  g_Config->missions[0][0].state = 0;
  // Mission 0 is now graded in variants 0 and 3 but counts once. With mission 29 that makes 2 of
  // 30, and 6.67 percent is cut to 6.
  g_Config->missions[3][0].state = 1;
  g_Config->missions[2][29].state = 2;
  g_Config->missions[1][30].state = 0;  // mission 30 is not counted
  // Only bit 0x2 counts as owned, so aircraft 6 with 0x1 is left out: 3 of 40 is 7.5 percent,
  // shown as 7.
  for (s32 a : {0, 5, 39}) g_Config->unlock_words[a] = 0x2;
  g_Config->unlock_words[6] = 0x1;
  for (s32 p : {0, 1, 2, 59}) g_Config->parts[p] = 0x2;
  // Part 60 is past the sixty that count, so the result stays 4 of 60, shown as 6%.
  g_Config->parts[60] = 0x2;
  // Bits 0 and 1 are inside the 18-bit collection, while bits 18 to 31 must be ignored: 2 of 18,
  // shown as 11%.
  g_Config->career[1] = 0xFFFC0003;
  g_Config->credits = 1'234'567;
  g_Config->credits_earned = 2'000'000'000;
  g_Config->unlock_flags848 = 0;
  campaign();
  EXPECT_EQ(label_text(145, 2), "2 (6%)");
  EXPECT_EQ(label(145, 0), 7) << "the title blanked while bit 0x01 is clear";
  EXPECT_EQ(label_text(146, 1), "999,999,999");
  EXPECT_EQ(label_text(146, 3), "1,234,567");
  EXPECT_EQ(label_text(146, 5), "3 (7%)");
  EXPECT_EQ(label_text(146, 7), "4 (6%)");
  EXPECT_EQ(label_text(146, 9), "2 (11%)");
  reset();
  g_Config->unlock_flags848 = 1;
  campaign();
  // With the bit set the item is given no label at all, so the window keeps its own title.
  EXPECT_EQ(window(open_window(145).addr()).labels.count(0), 0u);
}

TEST_F(RecordsScreens, TheCampaignScreenDrawsItsRouteTextAndFreesItsScratch) {
  const ObjectP o = campaign();
  // -1 means the history holds no route, and the screen then falls back to text 5087.
  for (auto [route, text] : {std::pair{-1, 5087}, std::pair{4, 5677}}) {
    last_route = route;
    help.clear();
    Records_ScreenMain(g(), o, MSG_FRONT_DRAW, 0);
    EXPECT_EQ(help, (std::vector<std::pair<std::string, s32>>{{"mes_records", text}}));
  }
  back = true;
  update();
  EXPECT_EQ(requests, std::vector<SeenRequest>{(SeenRequest{17, std::nullopt})});
  Records_ScreenMain(g(), o, MSG_DESTROY, 0);
  ASSERT_EQ(passive_frees->count(), 1u);
  EXPECT_EQ(std::get<0>((*passive_frees)[0]).addr(), kRecordsScratch);
  reset();
  // Without a scratch area the windows open with their own labels.
  scratch_object = 0;
  campaign();
  EXPECT_TRUE(open_window(144));
  // The windows must still open, but no item may be given a text, as there is nowhere to build
  // one.
  EXPECT_TRUE(window(open_window(144).addr()).labels.empty());
}

TEST_F(RecordsScreens, TheNetworkSummaryAndRatios) {
  const Ptr<MpProgress> mp = mp_progress();
  // The network play time is in whole seconds, unlike the campaign's thirtieths.
  mp->play_seconds = 7 * 3600 + 5 * 60 + 9;
  // All 32 bits are set and counted against a total of 18: 32 × 100 / 18 = 177, with no cap at
  // 100.
  mp->unlock_bits7016 = 0xFFFFFFFF;  // every bit counts here
  // Over forty aircraft 3000 adds up to 120,000 and is capped at 99999, while 10 and 1 give the
  // uncapped 400 and 40.
  for (s32 a = 0; a < kConfigAircraft; ++a) mp->aircraft[a] = MpAircraftRecord{0, 3000, 10, 1};
  mp->aircraft[4].sorties = 9;
  mp->aircraft[2].sorties = 9;
  g_Config->mp_totals[0] = 0;
  // Three hits with nothing launched must read 0, not a division by zero.
  g_Config->mp_totals[1] = 3;
  g_Config->mp_totals[2] = 10;
  g_Config->mp_totals[3] = 15;
  network();
  EXPECT_EQ(label_text(147, 1), "7:05:09");
  EXPECT_EQ(label_text(147, 3), "32 (177%)");
  EXPECT_EQ(label(147, 6), 99999);
  EXPECT_EQ(label(147, 8), 99999);
  EXPECT_EQ(label(147, 10), 400);
  EXPECT_EQ(label(147, 12), 40);
  EXPECT_EQ(window(open_window(147).addr()).item_flags.at(6), 0x10000u);
  const ModelWindow& ratios = window(open_window(148).addr());
  // Ratios are stored in the item as the bits of a float, so they are cast back before comparing.
  EXPECT_EQ(std::bit_cast<f32>(ratios.values.at(0)), 0.0f);
  EXPECT_EQ(std::bit_cast<f32>(ratios.values.at(1)), -50.0f) << "more evaded than aimed: below zero";
  EXPECT_EQ(ratios.item_flags.at(0), 0x600000u);
  // Aircraft 2 and 4 tie at nine sorties, and the lower number is shown: 351 + 2.
  EXPECT_EQ(ratios.labels.at(3), 353);
  reset();
  // An unclamped play time past its buffer is cut, the collection text beside it kept.
  mp->play_seconds = 0xFFFFFFFF;
  for (s32 a = 0; a < kConfigAircraft; ++a) mp->aircraft[a].sorties = 0;
  g_Config->mp_totals[0] = 4;
  g_Config->mp_totals[1] = 8;
  g_Config->mp_totals[2] = 0;
  network();
  // The full text would be "1193046:28:15". Eleven characters and the terminator remain, and the
  // collection text checked next shows that nothing ran over into it.
  EXPECT_EQ(label_text(147, 1), "1193046:28:");
  EXPECT_EQ(label_text(147, 3), "32 (177%)");
  // Eight hits from four launched are capped at 100, although the other ratio has no floor at 0.
  // With nothing aimed that other ratio is 100.
  EXPECT_EQ(std::bit_cast<f32>(window(open_window(148).addr()).values.at(0)), 100.0f);
  EXPECT_EQ(std::bit_cast<f32>(window(open_window(148).addr()).values.at(1)), 100.0f);
  EXPECT_EQ(label(148, 3), 362);
  reset();
  // Kill counters whose 32-bit sum wraps (to 0 here) still show the cap.
  for (s32 a = 0; a < kConfigAircraft; ++a) mp->aircraft[a] = MpAircraftRecord{0, 0x40000000, 0, 0};
  network();
  EXPECT_EQ(label(147, 6), 99999);
  EXPECT_EQ(label(147, 8), 99999);
}

TEST_F(RecordsScreens, TheMatchTableAddsTheFirstTwoModesAndClamps) {
  const Ptr<MpProgress> mp = mp_progress();
  const MpModeRecord modes[6] = {{0, 1, 2, 1},         {0, 1, 0, 0}, {0, 0, 0, 0},
                                 {0, 2'000'000, 0, 0}, {0, 3, 1, 0}, {0, 0, 0, 4}};
  for (s32 i = 0; i < 6; ++i) mp->modes[i] = modes[i];
  network();
  // The first four entries are the header, then each row takes seven: total, then a count and its
  // percentage three times, except that the first count has no percentage before it. Row 1
  // therefore starts at entry 11.
  const auto row = [](s32 r) {
    std::vector<u32> v;
    for (s32 i = 0; i < 7; ++i) v.push_back(g_RecordsStatColumns[4 + 7 * r + i]->value);
    return v;
  };
  const auto pct = [](f32 f) { return std::bit_cast<u32>(f); };
  // Overall: x = 1 + 1 + 2,000,000 + 3 clamped, y = 3, z = 5.
  EXPECT_EQ(row(0), (std::vector<u32>{999'999, 999'999, pct(999'999 * 100.0f / 1'000'007.0f), 3,
                                      pct(3 * 100.0f / 1'000'007.0f), 5, pct(5 * 100.0f / 1'000'007.0f)}));
  // Modes 0 and 1 together: 1 + 1, 2 + 0 and 1 + 0 make 2, 2 and 1 of 5. Later rows each take one
  // mode, so row 3 shows mode 3.
  EXPECT_EQ(row(1), (std::vector<u32>{5, 2, pct(40.0f), 2, pct(40.0f), 1, pct(20.0f)}));
  EXPECT_EQ(row(2), (std::vector<u32>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(row(3)[0], 999'999u);
  EXPECT_EQ(row(3)[1], 999'999u);
  EXPECT_EQ(g_RecordsStatColumns[4 + 7]->flags, 0x2001);
  EXPECT_EQ(g_RecordsStatColumns[4 + 7 + 2]->flags, 0x5021);
  EXPECT_EQ(g_RecordsStatColumns[4 + 7 + 2]->column, 110);
  EXPECT_EQ(g_RecordsStatColumns[0]->value, 1114u);
  EXPECT_EQ(g_RecordsStatColumns[3]->column, 0);
  const ModelWindow& w = window(open_window(149).addr());
  // The number of entries the item reads from its pointer: four for the header, seven for each row
  // below.
  EXPECT_EQ(w.values.at(0), 4u);
  EXPECT_EQ(w.values2.at(0), g_RecordsStatColumns.addr);
  for (s32 item : {1, 3, 4, 5, 6, 7}) {
    EXPECT_EQ(w.values.at(item), 7u) << item;
    EXPECT_EQ(w.item_flags.at(item), 0x400000u);
  }
  EXPECT_EQ(w.values2.at(3), g_RecordsStatColumns[4 + 7].addr());
  EXPECT_EQ(w.values.count(2), 0u);
  reset();
  // A counter past the signed range (a save's) is capped, never shown below zero.
  mp->modes[5] = MpModeRecord{0, 0, 0, 0x90000000};
  network();
  EXPECT_EQ(row(5)[5], 999'999u);
  EXPECT_EQ(row(5)[0], 999'999u);
  EXPECT_EQ(row(0)[5], 999'999u);
}

TEST_F(RecordsScreens, TheRankTextAndItsEmblemOnlyWhileTheWindowShows) {
  struct Case {
    u8 rank;
    s32 label;
    // Past the last rank the text is the points alone, without a slash and threshold. Rank 200 is
    // treated as 20 for the label, 1144 + 20, and for the emblem.
    const char* text;
    s32 emblem;
  } const cases[] = {{5, 1149, "1234 / 6000", 5}, {20, 1164, "1234", 20}, {200, 1164, "1234", 20}};
  mp_progress()->rank_points = 1234;
  for (const Case& c : cases) {
    mp_progress()->rank = c.rank;
    sprites->calls.clear();
    const ObjectP o = network();
    EXPECT_EQ(label(150, 1), c.label) << int(c.rank);
    EXPECT_EQ(label_text(150, 3), c.text);
    EXPECT_EQ(std::get<1>(binds->calls.back()), 0x1000u + 26);
    EXPECT_EQ(*g_RecordsEmblemTexture, 0x1000 + 79);
    // The four values surround the two that draw, so a range check in place of the exact test
    // would change the count.
    for (s8 r : {1, 2, 5, 6}) {
      result = r;
      Records_DrawRankEmblem(g(), o);
    }
    ASSERT_EQ(sprites->count(), 2u) << "drawn for result bytes 2 and 5 only";
    EXPECT_EQ(std::get<1>((*sprites)[0]), c.emblem);
    EXPECT_EQ(std::get<2>((*sprites)[0]), 283);
    EXPECT_EQ(std::get<3>((*sprites)[0]), 176);
    EXPECT_EQ(std::get<4>((*sprites)[0]), -1);
    // Back: the windows are sent MSG_CLOSE, then the gallery; no emblem once they are gone.
    requests.clear();
    back = true;
    update();
    EXPECT_EQ(requests, std::vector<SeenRequest>{(SeenRequest{17, std::nullopt})});
    // One update is enough for both the request and the closing, so no window outlives the screen
    // change.
    for (s32 id : {147, 148, 149, 150}) EXPECT_FALSE(open_window(id)) << id;
    update();
    result = 3;
    Records_NetScreenHandler(g(), o, MSG_FRONT_DRAW, 0);
    EXPECT_EQ(sprites->count(), 2u);
    reset();
  }
}

TEST_F(RecordsScreens, WindowsThatCannotOpenAreNeitherFilledNorClosed) {
  refuse_windows = true;
  const ObjectP o = network();
  // A refused window leaves 0 in its slot, and the closing and emblem calls below must both accept
  // that.
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(object_work<RecordsNetWork>(o)->windows[i], 0u);
  Records_CloseNetWindows(g(), o);
  Records_DrawRankEmblem(g(), o);
  EXPECT_EQ(sprites->count(), 0u);
  campaign();
  EXPECT_TRUE(windows.empty());
}

TEST_F(RecordsScreens, PopCountAndTheModuleConstruction) {
  // 0x0003FFFF covers the 18 bits of the campaign collection, and 0x80000000 checks that the top
  // bit is counted.
  const std::pair<u32, s32> cases[] = {{0, 0}, {1, 1}, {0x80000000, 1}, {0xFFFFFFFF, 32}, {0x0003FFFF, 18}};
  for (auto [word, n] : cases) EXPECT_EQ(Records_PopCount(g(), word), n) << word;
  g_RecordsNetSheet->pack = 0x55;
  // The sheet is cleared only when the last argument is 0xFFFF. With 0 there the call must leave
  // the pack as it is.
  Records_StaticInit(g(), 1, 0);
  EXPECT_EQ(g_RecordsNetSheet->pack, 0x55u);
  Records_StaticInit(g(), 1, 0xFFFF);
  EXPECT_EQ(g_RecordsNetSheet->pack, 0u);
}

}  // namespace
