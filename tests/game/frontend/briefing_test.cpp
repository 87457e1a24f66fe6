// The briefing's creation over planted placements and resources: the markers of each variant,
// the target counts and the windows that show them, the 64-marker limit, the variant of the
// choice-driven mission, the straight start at the command window; the destroy.
#include <array>

#include "game/flow/music/music.h"
#include "game/gfx/view/view.h"
#include "tests/game/frontend/briefing_fixture.h"

namespace {

struct VariantMarks {
  s8 variant;
  std::vector<u32> places;    // placement indices with a marker
  std::array<s32, 5> counts;  // categories 0..2, flagged, total
};

TEST_F(BriefTest, ThePlacementCodesDecideMarkersAndCountsByVariant) {
  place({
      {5, 1, 1},        // record 0: forced to 1011
      {2102, 1, 1},     // variant 1 only; counted as category 0
      {1104, 2, 1},     // variants 0 and 2; category 1
      {1011, 8, 0x81},  // every variant; not counted
      {1113, 8, 0x81},  // variants 1 and 3; flagged
      {1105, 1, 1},     // ones digit 5: never
      {1101, 3, 2},     // every variant; side 2 is not counted
      {1101, 9, 1},     // type 9 has no category
  });
  const VariantMarks cases[] = {
      {0, {0, 2, 3, 6, 7}, {0, 1, 0, 0, 1}},
      {1, {0, 1, 3, 4, 6, 7}, {1, 0, 0, 1, 2}},
      {2, {0, 2, 3, 6, 7}, {0, 1, 0, 0, 1}},
      {3, {0, 3, 4, 6, 7}, {0, 0, 0, 1, 1}},
  };
  for (const VariantMarks& c : cases) {
    SCOPED_TRACE(c.variant);
    variant = c.variant;
    const ObjectP o = start();
    EXPECT_EQ(work(o)->variant, c.variant);
    EXPECT_EQ(marker_places(o), c.places);
    EXPECT_EQ(m.peek<s16>(kPlacementsAt + 34), 1011);
    for (s32 i = 0; i < 5; ++i) EXPECT_EQ(*g_BriefCounts[i], c.counts[static_cast<size_t>(i)]) << i;
    // Window 62 shows a count where there is one, the default text where there is none.
    const ModelWindow& counts = window(open_window(62).addr());
    for (s32 i = 0; i < 5; ++i) {
      const s32 n = c.counts[static_cast<size_t>(i)];
      const u32 extra = i == 3 ? 0x200 : 0;
      EXPECT_EQ(counts.item_flags.at(i), (n != 0 ? 0x300000u : 0x200000u) | extra) << i;
      EXPECT_EQ(counts.values.at(i), n != 0 ? static_cast<u32>(n) : g_BriefValueTexts.addr + 16u * i) << i;
    }
    finish(o);
  }
}

TEST_F(BriefTest, TheMissionsWithHiddenCountsShowTheSecondText) {
  place({{1011}, {1101, 1, 1}, {1101, 1, 0x81}});
  for (s32 hidden_index : {30, 12, 13}) {
    SCOPED_TRACE(hidden_index);
    index = hidden_index;
    const ObjectP o = start();
    const ModelWindow& counts = window(open_window(62).addr());
    const bool air = hidden_index == 30;
    EXPECT_EQ(counts.item_flags.at(0), air ? 0x200000u : 0x300000u);
    EXPECT_EQ(counts.item_flags.at(3), air ? 0x300200u : 0x200200u);
    EXPECT_EQ(counts.item_flags.at(4), 0x200000u);
    EXPECT_EQ(counts.values.at(4), g_BriefValueTexts.addr + 64u);
    EXPECT_STREQ(Ptr<const char>(g_BriefValueTexts.addr + 64u).host(), "??");
    EXPECT_STREQ(Ptr<const char>(g_BriefValueTexts.addr + 16u).host(), "--");
    finish(o);
  }
}

TEST_F(BriefTest, TheSixtyFifthMarkerEndsTheLoop) {
  std::vector<BriefPlace> places(70, BriefPlace{1101, 1, 1});
  place(places);
  const ObjectP o = start();
  EXPECT_EQ(work(o)->markerCount, 64);
  EXPECT_EQ(marker_places(o).back(), 63u);
  EXPECT_EQ(*g_BriefCounts[0], 63);  // records 1..63: record 0 is 1011, 64..69 are never reached
  EXPECT_EQ(*g_BriefCounts[4], 63);
  finish(o);
}

TEST_F(BriefTest, TheChoiceDrivenMissionPlaysItsVariantAndFindsItsSteps) {
  // Records of variants 1, 0, 2; the first of the variant is the first step.
  narrate({BriefStep{0, 0, 30, 1, 1, 0, 0, -1, {}}, BriefStep{0, 0, 30, 2, 0, 0, 0, -1, {}},
           BriefStep{0, 0, 30, 3, 2, 0, 0, -1, {}}},
          {BriefFocus{}}, {4, 5, 6, 7});
  index = 20;
  variant = 3;
  const std::pair<u8, s8> choices[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}};
  for (auto [choice, expected] : choices) {
    SCOPED_TRACE(choice);
    g_Config->difficulty = choice;
    const ObjectP o = start();
    EXPECT_EQ(work(o)->variant, expected);
    EXPECT_EQ(work(o)->stepCount, 4 + expected);
    const u32 first = kStepRes + 16 + 16 * static_cast<u32>(expected == 0 ? 1 : expected == 1 ? 0 : 2);
    EXPECT_EQ(work(o)->firstStep, first);
    EXPECT_EQ(work(o)->focusTable, kStepRes + 16 + 48);
    finish(o);
  }
  // Another mission keeps the variant of the campaign state; none of its records: the last.
  index = 4;
  const ObjectP o = start();
  EXPECT_EQ(work(o)->variant, 3);
  EXPECT_EQ(work(o)->firstStep, kStepRes + 16 + 32);
  finish(o);
}

TEST_F(BriefTest, CreationSetsUpWindowsSoundAndView) {
  g_ViewState->target.y = 100.0f;
  g_Config->campaign.choice[0] = 4;  // the campaign's clears: mission number 5
  index = 2;
  const ObjectP o = start();
  const BriefWorkP w = work(o);
  EXPECT_EQ(w->state, kBriefIntro);
  EXPECT_EQ(idle_reads, 1);
  EXPECT_EQ(idle, (std::vector<std::pair<s32, s32>>{{0, 0}}));
  EXPECT_EQ(overlay_modes, std::vector<s32>{5});
  EXPECT_EQ(music, std::vector<std::string>{"name 22"});
  EXPECT_EQ(bank, "bvoice07");
  EXPECT_EQ(w->voiceBank, 5u);
  EXPECT_EQ(w->textTable, kTextRes + 8);
  EXPECT_EQ(w->mapRes, 0u);  // no map planted: the three addresses stay 0
  EXPECT_EQ(w->heightGrid, 0u);
  EXPECT_EQ(g_ViewState->baseDistance, k_BriefShape->clipOffset);
  EXPECT_EQ(g_ViewState->target.y, 100.0f - k_BriefShape->viewLift);
  const ModelWindow& title = window(open_window(5).addr());
  EXPECT_EQ(title.item_flags.at(0), 0x20000u);
  EXPECT_EQ(title.labels.at(0), static_cast<s32>(g_BriefTitleText.addr));
  EXPECT_EQ(title.labels.at(1), 54 + 6 * 2);
  EXPECT_EQ(title.measured, 1);
  EXPECT_STREQ(g_BriefTitleText.ptr().begin().host(), "Sortie 05");
  EXPECT_TRUE(open_window(4));
  EXPECT_EQ(Obj_FromHandle(g(), mgr, Ptr<u32>(w->windowTable)[kBriefWordTitle]), open_window(5));
  EXPECT_EQ(Obj_FromHandle(g(), mgr, Ptr<u32>(w->windowTable)[kBriefWordCounts]), open_window(62));
  EXPECT_EQ(Obj_FromHandle(g(), mgr, Ptr<u32>(w->windowTable)[kBriefWordWindow4]), open_window(4));
  // The destroy: music, the clip offset and both passive objects.
  music.clear();
  finish(o);
  EXPECT_EQ(music, std::vector<std::string>{"stop 0"});
  EXPECT_EQ(g_ViewState->baseDistance, 0.0f);
  EXPECT_EQ(destroyed->count(), 2u);
}

// The map view's own handler, at its class table word: the object lives with the briefing, which
// drives its scales; every message leaves it as it was (it draws nothing), reaping frees it, and
// the first map view created says so once.
TEST_F(BriefTest, TheMapViewLivesDrawsNothingAndSaysSoOnce) {
  g_ObjClassTable[kBriefMapViewClass]->handler = ObjHandler(GAME_FN_TYPE(Brief_MapViewHandler)::addr);
  ::testing::internal::CaptureStdout();
  const ObjectP o = start();
  const ObjectP view(work(o)->mapView);
  ASSERT_TRUE(view);
  update(3);
  EXPECT_EQ(view->state, OBJ_ACTIVE);
  EXPECT_EQ(view->handler.addr(), GAME_FN_TYPE(Brief_MapViewHandler)::addr);
  std::array<u8, sizeof(GameObject)> before{};
  guest_read(g_ram, view.addr(), before.data(), before.size());
  for (u32 msg = 1; msg <= 33; ++msg) Brief_MapViewHandler(g(), view, static_cast<u8>(msg), 0);
  std::array<u8, sizeof(GameObject)> after{};
  guest_read(g_ram, view.addr(), after.data(), after.size());
  EXPECT_EQ(after, before);
  finish(o);
  const ObjectP again = start();  // a second briefing's map view
  ASSERT_TRUE(work(again)->mapView);
  view->state = OBJ_DYING;
  update();
  EXPECT_EQ(view->serial, 0u) << "reaped and freed";
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[game] the briefing's map view (class 56) is described nowhere: its objects draw nothing\n");
}

TEST_F(BriefTest, BitThreeOfTheRequestStartsAtTheCommandWindowWithTheThresholdsKept) {
  g_Config->play_mode = 1;
  const u32 args = 0x096F3000;
  m.poke<u8>(args, 8);
  const ObjectP o = start(args);
  EXPECT_EQ(work(o)->state, kBriefMenuIntro);
  EXPECT_EQ(idle_reads, 0);
  EXPECT_TRUE(idle.empty());
  EXPECT_STREQ(g_BriefTitleText.ptr().begin().host(), "Sortie");  // no mission number outside play mode 0
  update();
  // The command window opens on the first frame: row 4 hidden in play mode 1, row 1 without steps.
  ASSERT_TRUE(open_window(6));
  EXPECT_EQ((rows[{6, 4}]), 8u);
  EXPECT_EQ((rows[{6, 1}]), 8u);
  EXPECT_EQ(window(open_window(6).addr()).measured, 1);
  EXPECT_EQ(map_view(o)->currentScale, k_BriefShape->menuScale);
  overlay(o);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_help", 5080}));
  update(15);
  EXPECT_EQ(work(o)->state, kBriefCommand);
  EXPECT_EQ(work(o)->fadeLevel, 32);
  EXPECT_TRUE(idle.empty());
  finish(o);
}

}  // namespace
