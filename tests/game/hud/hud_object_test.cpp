// The HUD object: creation, the update (instruments hidden, offsets, colour, display values, the
// map mode machine), the draw's conditions and the order of its elements.
#include <algorithm>
#include <set>

#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/mission/mission.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

// Drives the HUD object through its messages, Hud_Update and Hud_Draw. The digits in the
// registered texture names match the fixture's numbers: aircraft 4, weapon row 5 and mission 3. A
// test that changes one of those before create() has to register the matching name as well.
class HudObject : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    list1 = {hud_mem::kHud};
    resources[30] = hud_mem::kLayout;
    resources[70] = 33;
    textures["hudac04"] = 21;
    textures["hudwp05"] = 22;
    textures["hudm1_03a"] = 23;
    flight().std_weapon_row = 5;
    slot_row = -1;  // an empty slot
    // Written but not bound: creation has to find the layout as resource 30 and bind it itself.
    layout.write();
  }
  void create() { Hud_Handler(g(), hud(), MSG_CREATE, 0); }
  // The names of the traced calls that draw elements (fakes), in order.
  std::vector<std::string> elements() const {
    // Keeps trace entries by prefix, since the trace also holds other faked calls such as
    // Hud_ClearSlotWords. Functions that are only spied on go to m.spied instead.
    std::vector<std::string> out;
    for (const auto& n : m.trace)
      if (n.rfind("Hud_Draw", 0) == 0 || n.rfind("Radar_", 0) == 0) out.push_back(n);
    return out;
  }
  s8 map_after_update() {
    Hud_Update(g(), work());
    return work()->map_mode;
  }
  // Sets the request bit as the controls would; the update that serves the request clears it.
  void request_map() { flight().action_flags |= 0x10; }
};

using Names = std::vector<std::string>;

TEST_F(HudObject, CreationBindsTheLayoutAndTextures) {
  *g_HudLabelVariant = 3;
  // The subtype and the label variant start at wrong values, so the checks below prove that
  // creation writes them.
  hud()->subtype = 0;
  create();
  EXPECT_EQ(hud()->subtype, kHudSubtype);
  EXPECT_EQ(g_HudLayoutPack->pack, hud_mem::kLayout);
  EXPECT_EQ(work()->sheet_texture, 33);
  EXPECT_EQ(work()->mission_texture1, 23);
  // Only the first mission texture's name is registered; a failed lookup has to give kHudNoTexture
  // and not 0.
  EXPECT_EQ(work()->mission_texture2, kHudNoTexture);
  EXPECT_EQ(work()->silhouette, 21);
  EXPECT_EQ(work()->slot0_icon, 22);
  EXPECT_EQ(work()->slot1_icon, kHudNoTexture);
  EXPECT_EQ(work()->map_mode, 0);
  EXPECT_EQ(work()->team_mates, 0);
  EXPECT_EQ(*g_HudLabelVariant, 0);
  EXPECT_EQ(*g_HudHandle, hud_mem::kHud | 1);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "Hud_ClearSlotWords"), 1);
  // Again: the same values.
  Hud_SetupAircraft(g());
  // Setting up the aircraft a second time must find the same textures, so it can be repeated on a
  // live HUD.
  EXPECT_EQ(work()->silhouette, 21);
  EXPECT_EQ(work()->slot0_icon, 22);
  EXPECT_EQ(work()->slot1_icon, kHudNoTexture);
}

TEST_F(HudObject, MultiplayerCreationCountsTeamMatesAndStartsOnTheMap) {
  play_mode = 2;
  m.poke<u8>(hud_mem::kRules + 1, 1);
  players = 4;
  // Slots 0 and 2 are on local team 1, which gives the count of 2. Slot 0 is also the faked local
  // slot, so the local player is counted.
  teams = {1, -1, 1, 0};
  local_team = 1;
  resources.erase(70);
  create();
  EXPECT_EQ(work()->team_mates, 2);
  EXPECT_EQ(work()->map_mode, 4);
  EXPECT_EQ(work()->sheet_texture, kHudNoTexture);
  // The updates step it to the map at rest.
  EXPECT_EQ(map_after_update(), 5);
  // One step per update, 4, 5, 6, 7, and then it stays at 7 until a request comes.
  EXPECT_EQ(map_after_update(), 6);
  EXPECT_EQ(map_after_update(), 7);
  EXPECT_EQ(map_after_update(), 7);
}

TEST_F(HudObject, MapRequestsStepThroughTheModes) {
  create();
  request_map();
  // The update that takes the request already ends in mode 2, and the next one settles in 3. Modes
  // 3 and 7 are the resting places: a request leads from 3 through 5 and 6 to 7, and from 7
  // straight back to 0.
  EXPECT_EQ(map_after_update(), 2);
  EXPECT_EQ(flight().action_flags & 0x10, 0);
  EXPECT_EQ(map_after_update(), 3);
  EXPECT_EQ(map_after_update(), 3);
  request_map();
  EXPECT_EQ(map_after_update(), 5);
  EXPECT_EQ(map_after_update(), 6);
  EXPECT_EQ(map_after_update(), 7);
  request_map();
  EXPECT_EQ(map_after_update(), 0);
  // In view modes 3 to 5 the request waits.
  view_mode = 4;
  request_map();
  EXPECT_EQ(Hud_Update(g(), work()), 1);
  EXPECT_EQ(work()->map_mode, 0);
  // The waiting request keeps its bit, so the first update after the view mode changes serves it
  // without a new one.
  EXPECT_NE(flight().action_flags & 0x10, 0);
  view_mode = 0;
  EXPECT_EQ(map_after_update(), 2);
}

// The same target is tried in two view modes, then its opposite in the first mode. The flags are
// worked out afresh in each update, so nothing has to clear them in between.
TEST_F(HudObject, UpdateHidesInstrumentsLookingBackExceptInViewModeTwo) {
  create();
  g_ViewState->target = Vec4{0, 0, 5, 0};  // along the player's forward row (identity matrix)
  Hud_Update(g(), work());
  EXPECT_EQ(work()->flags, kHudInstrumentsHidden);
  view_mode = 2;
  Hud_Update(g(), work());
  EXPECT_EQ(work()->flags, 0u);
  g_ViewState->target = Vec4{0, 0, -5, 0};
  view_mode = 0;
  Hud_Update(g(), work());
  EXPECT_EQ(work()->flags, 0u);
  // Both counters stand at 3 because three updates have run since creation, whatever the view mode
  // was.
  EXPECT_EQ(work()->counter8, 3);
  EXPECT_EQ(work()->counter64, 3);
}

TEST_F(HudObject, ShakeOfAmplitudeOneGivesMinusOneOrZero) {
  create();
  flight().state_flags = 0x8;
  flight().stall_margin_ramp = 1.0f;  // authority at the threshold: amplitude 1
  std::set<s32> seen;
  // Both axes feed one set, giving 400 samples, so missing one of the two values by chance is
  // practically impossible.
  for (s32 i = 0; i < 200; ++i) {
    Hud_Update(g(), work());
    seen.insert(work()->offset_x);
    seen.insert(work()->offset_y);
  }
  // An amplitude a gives whole offsets from -a up to but not including a: {-1, 0} for 1, and -3 to
  // 2 for 3.
  EXPECT_EQ(seen, (std::set<s32>{-1, 0}));
  flight().stall_margin_ramp = 0.5f;  // amplitude 3
  for (s32 i = 0; i < 200; ++i) {
    Hud_Update(g(), work());
    seen.insert(work()->offset_x);
  }
  // The set still holds the values of the first loop, which lie inside the new range, so only its
  // two ends are compared.
  EXPECT_EQ(*seen.begin(), -3);
  EXPECT_EQ(*seen.rbegin(), 2);
}

TEST_F(HudObject, UpdateGivesColourDisplayValuesAndCountdown) {
  create();
  // Display values are cut off, not rounded. 20 m is 65.6 feet and shows 65; 216 km/h is 116.6
  // knots and shows 116.
  player()->pos.y = 100.0f;  // 20 m: 0.2 m a unit
  flight().airspeed = 5.0f;  // units per 60 Hz tick: 5 x 43.2 km/h
  work()->countdown = 10.0f;
  *g_ft_delta_60HzTicks = 2.0f;
  units = 1;
  Hud_Update(g(), work());
  EXPECT_EQ(work()->altitude, 20);
  EXPECT_EQ(work()->speed, 216);
  // The countdown falls by the frame's ticks, 10 - 2 = 8. It has to be checked before the second
  // update, which would take off two more.
  EXPECT_FLOAT_EQ(work()->countdown, 8.0f);
  EXPECT_EQ(work()->colour, kHudColourNormal);
  units = 0;
  player()->frame_flags = 0x80000;  // steady red
  Hud_Update(g(), work());
  EXPECT_EQ(work()->altitude, 65);  // feet
  EXPECT_EQ(work()->speed, 116);    // knots
  EXPECT_EQ(work()->colour, kHudColourWarning);
}

TEST_F(HudObject, FrameCycleRunsThroughThirtyTwo) {
  create();
  *g_HudFrameCycle = 0;
  std::vector<s32> cycle;
  // The cycle moves on with each draw, not each update. It holds 0 to 31, so the 32nd draw brings
  // it back to 0 and the 33rd to 1.
  for (s32 i = 0; i < 33; ++i) {
    Hud_Draw(g(), work());
    cycle.push_back(*g_HudFrameCycle);
  }
  EXPECT_EQ(cycle.front(), 1);
  EXPECT_EQ(cycle[30], 31);
  EXPECT_EQ(cycle[31], 0);
  EXPECT_EQ(cycle[32], 1);
}

TEST_F(HudObject, TheHudOptionHidesTheElementsButNotTheLabels) {
  create();
  hud_option = 1;
  // Creation makes traced calls of its own; clearing the trace leaves only those of the draw pass.
  m.trace.clear();
  flight().state_flags = 0x100000;
  Hud_Handler(g(), hud(), kHudDrawPass, 0);
  EXPECT_EQ(elements(), (Names{"Hud_DrawRespawnNotice"}));
  EXPECT_EQ(localized, std::vector<s32>{1});
  // Other messages do nothing.
  m.trace.clear();
  Hud_Handler(g(), hud(), MSG_UPDATE, 0);
  // The whole trace is checked here, not just the elements, so a stray call of another kind fails
  // the test too.
  EXPECT_TRUE(m.trace.empty());
}

TEST_F(HudObject, ElementsAreDrawnInOrderUnderTheirConditions) {
  create();
  flight().target_handle = hud_mem::kTarget | 1;
  // These elements are not faked by the fixture, so they are spied on by address. Fakes and spies
  // fill separate lists: each list's order is checked, but not how the two interleave. An element
  // moved across that divide needs its place in the order checked by other means.
  m.spy({GAME_FN_TYPE(Hud_DrawInstrumentFrame)::addr, GAME_FN_TYPE(Hud_DrawThrottleBar)::addr,
         GAME_FN_TYPE(Hud_DrawHeadingTape)::addr, GAME_FN_TYPE(Hud_DrawSpeedTape)::addr,
         GAME_FN_TYPE(Hud_DrawAltitudeTape)::addr, GAME_FN_TYPE(Hud_DrawPanelFrame)::addr,
         GAME_FN_TYPE(Hud_DrawFlightPathMarker)::addr, GAME_FN_TYPE(Hud_DrawAfterburnerLamp)::addr,
         GAME_FN_TYPE(Hud_DrawGunPipper)::addr, GAME_FN_TYPE(Hud_DrawPitchLadder)::addr,
         GAME_FN_TYPE(Hud_DrawHeadingValue)::addr, GAME_FN_TYPE(Hud_DrawTapeLabels)::addr,
         GAME_FN_TYPE(Hud_DrawPitchLabels)::addr, GAME_FN_TYPE(Hud_DrawAltitudeValue)::addr,
         GAME_FN_TYPE(Hud_DrawSpeedValue)::addr});
  m.trace.clear();
  Hud_Draw(g(), work());
  const Names late = {"Hud_DrawMeterIcon",      "Hud_DrawTargetKindIcon", "Hud_DrawLauncherIcons",
                      "Hud_DrawMatchRoster",    "Hud_DrawTeamBeacons",    "Hud_DrawFreeLookBoresight",
                      "Hud_DrawDirectionArrow", "Hud_DrawMeterBar",       "Hud_DrawDockingGuide"};
  Names want = {"Hud_DrawRangeGauge",       "Hud_DrawLockMarkers",      "Hud_DrawAlignIndicator",
                "Hud_DrawCounterFrames",    "Hud_DrawLockAngleReadout", "Hud_DrawDockingLamps",
                "Hud_DrawObjectiveText",    "Hud_DrawPlayerList",       "Hud_DrawBombReticle",
                "Hud_DrawDispenserReticle", "Hud_DrawForwardReticle",   "Hud_DrawWideRing",
                "Hud_DrawForwardMark",      "Hud_DrawApproachBars",     "Hud_DrawTargetMarkers",
                "Hud_DrawMissionCounter",   "Hud_DrawTargetInfo",       "Hud_DrawClock",
                "Hud_DrawWeaponCounters",   "Hud_DrawWeaponModeLabel",  "Hud_DrawMissionLabel",
                "Hud_DrawTeamScores",       "Hud_DrawTeamPanels",       "Radar_DrawFrame"};
  want.insert(want.end(), late.begin(), late.end());
  EXPECT_EQ(elements(), want);
  // Hud_DrawTapeLabels stands here twice because one pass calls it twice.
  const std::vector<u32> own = {
      GAME_FN_TYPE(Hud_DrawInstrumentFrame)::addr,  GAME_FN_TYPE(Hud_DrawThrottleBar)::addr,
      GAME_FN_TYPE(Hud_DrawHeadingTape)::addr,      GAME_FN_TYPE(Hud_DrawSpeedTape)::addr,
      GAME_FN_TYPE(Hud_DrawAltitudeTape)::addr,     GAME_FN_TYPE(Hud_DrawPanelFrame)::addr,
      GAME_FN_TYPE(Hud_DrawFlightPathMarker)::addr, GAME_FN_TYPE(Hud_DrawAfterburnerLamp)::addr,
      GAME_FN_TYPE(Hud_DrawGunPipper)::addr,        GAME_FN_TYPE(Hud_DrawPitchLadder)::addr,
      GAME_FN_TYPE(Hud_DrawHeadingValue)::addr,     GAME_FN_TYPE(Hud_DrawTapeLabels)::addr,
      GAME_FN_TYPE(Hud_DrawTapeLabels)::addr,       GAME_FN_TYPE(Hud_DrawPitchLabels)::addr,
      GAME_FN_TYPE(Hud_DrawAltitudeValue)::addr,    GAME_FN_TYPE(Hud_DrawSpeedValue)::addr};
  EXPECT_EQ(m.spied, own);

  // View mode 2, multiplayer, reticles off, markers hidden, no target, the map.
  view_mode = 2;
  // Several conditions change together, so this pins down the combined result and does not tell
  // which one removes which element. A new condition in the draw may need a case of its own.
  play_mode = 2;
  flight().state_flags = 0x4000000;
  flight().target_handle = 0;
  Hud_HideTargetMarkers(g());
  work()->map_mode = 3;
  m.trace.clear();
  // Both records grow from call to call, so each has to be emptied before the next pass.
  m.spied.clear();
  Hud_Draw(g(), work());
  EXPECT_EQ(
      elements(),
      (Names{"Hud_DrawLockMarkers",   "Hud_DrawAlignIndicator", "Hud_DrawCounterFrames",   "Hud_DrawLockAngleReadout",
             "Hud_DrawDockingLamps",  "Hud_DrawObjectiveText",  "Hud_DrawPlayerList",      "Hud_DrawMissionCounter",
             "Hud_DrawClock",         "Hud_DrawWeaponCounters", "Hud_DrawWeaponModeLabel", "Hud_DrawMissionLabel",
             "Hud_DrawTeamScores",    "Hud_DrawTeamPanels",     "Radar_DrawMap",           "Hud_DrawMeterIcon",
             "Hud_DrawLauncherIcons", "Hud_DrawMatchRoster",    "Hud_DrawTeamBeacons",     "Hud_DrawFreeLookBoresight",
             "Hud_DrawMeterBar",      "Hud_DrawDockingGuide"}));
  EXPECT_EQ(m.spied,
            (std::vector<u32>{GAME_FN_TYPE(Hud_DrawPanelFrame)::addr, GAME_FN_TYPE(Hud_DrawFlightPathMarker)::addr,
                              GAME_FN_TYPE(Hud_DrawAfterburnerLamp)::addr, GAME_FN_TYPE(Hud_DrawGunPipper)::addr,
                              GAME_FN_TYPE(Hud_DrawPitchLabels)::addr, GAME_FN_TYPE(Hud_DrawAltitudeValue)::addr,
                              GAME_FN_TYPE(Hud_DrawSpeedValue)::addr}));
  Hud_ShowTargetMarkers(g());
  EXPECT_EQ(work()->markers_hidden, 0);
  // The end of a match, or a world not running: nothing.
  ending = 1;
  m.trace.clear();
  Hud_Draw(g(), work());
  // Ending goes back to 0 so that the run mode alone has to stop the second draw. The trace is not
  // cleared in between, so one check covers both passes.
  ending = 0;
  run_mode = 1;
  Hud_Draw(g(), work());
  EXPECT_TRUE(elements().empty());
}

TEST_F(HudObject, DrawPassClearsLockCountsOfListOneUnits) {
  create();
  for (u32 i = 0; i < 4; ++i) {
    const ObjectP o(hud_mem::kUnits + 0x200 * i);
    // Unit 3 is handed out by the faked walk although its list field says 2, so the HUD has to
    // look at that field itself. Of the list 1 units, subtypes 3 and 5 are cleared and 4 is passed
    // over, which leaves units 0 and 2.
    o->list = i == 3 ? 2 : 1;
    o->subtype = i == 1 ? 4 : i == 2 ? 5 : 3;
    o->handler = ObjHandler(0x08800000);
    list1.push_back(o.addr());
  }
  // Faking the function again gives a record of its calls with their arguments, which the trace's
  // names alone lack.
  auto& cleared = m.fake(Hud_ClearLockCount);
  Hud_Handler(g(), hud(), kHudDrawPass, 0);
  ASSERT_EQ(cleared.count(), 2u);
  EXPECT_EQ(std::get<0>(cleared[0]).addr(), hud_mem::kUnits);
  EXPECT_EQ(std::get<0>(cleared[1]).addr(), hud_mem::kUnits + 0x400);
}

TEST_F(HudObject, MarkerAccessorsNeedALiveHud) {
  *g_HudHandle = 0;
  // With no handle the call must simply return. This test never creates the HUD, so it writes the
  // handle itself in the form the faked lookup understands.
  Hud_HideTargetMarkers(g());  // nothing to do
  *g_HudHandle = hud_mem::kHud | 1;
  Hud_HideTargetMarkers(g());
  EXPECT_EQ(work()->markers_hidden, 1);
  Hud_SetMeterValue(g(), 0.25f);
  EXPECT_FLOAT_EQ(Hud_GetMeterValue(g()), 0.25f);
  Hud_SetLabelVariant(g(), 0xFF);
  // The variant is kept as a signed value, so 0xFF reads back as -1.
  EXPECT_EQ(*g_HudLabelVariant, -1);
}

}  // namespace
