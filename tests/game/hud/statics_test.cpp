// The HUD's statics (the layout view, the radar tables), the aircraft textures, and the
// registration of every function and global the HUD builds.
#include "game/hud/hud_constants.h"
#include "game/hud/radar/radar.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/registration.h"

namespace {

class HudStatics : public HudTest {};

TEST_F(HudStatics, ConstructorBuildsTheRadarTablesWithTheirSharedValues) {
  // The planted 0x1234 is a tell-tale: it must survive the call whose first argument is 0, and the
  // zero expected after Hud_FileCtor shows that the constructor really ran. Without it, a field
  // that was 0 from the start would satisfy both checks.
  g_HudLayoutPack->pack = 0x1234;
  Hud_StaticInit(g(), 0, 0xFFFF);  // other arguments: nothing
  EXPECT_EQ(g_HudLayoutPack->pack, 0x1234u);
  Hud_FileCtor(g());
  EXPECT_EQ(g_HudLayoutPack->pack, 0u);
  EXPECT_EQ(g_HudLayoutPack->entryCount, 0);

  const auto line = [](s32 i) { return *g_RadarLineTable[i]; };
  EXPECT_EQ(line(0).x, line(0).z);  // x = a
  EXPECT_EQ(line(1).y, line(1).z);  // z = e, x = e
  EXPECT_EQ(line(1).z, line(1).w);
  EXPECT_EQ(line(2).x, line(1).z);
  EXPECT_EQ(line(2).y, line(1).z);
  EXPECT_EQ(line(3).x, line(1).x);  // d
  EXPECT_EQ(line(3).y, line(2).w);  // f
  EXPECT_EQ(line(3).w, line(2).w);
  EXPECT_EQ(line(4).x, line(4).z);
  EXPECT_EQ(line(5).x, line(1).z);
  EXPECT_EQ(line(5).y, line(4).y);  // h
  EXPECT_EQ(line(5).w, line(4).w);  // i
  // Equalities alone would also hold for a table of all zeros; this inequality rules that out.
  EXPECT_NE(line(4).x, line(5).x);

  const auto zone = [](s32 i) { return *g_RadarZoneTable[i]; };
  for (s32 i = 0; i < 34; ++i) {
    // The radius depends on the index alone: 0 to 7 and 9 to 13 take R1, 27 to 33 take R3, the
    // rest R2. Entry 8 is the gap in the first group: it fails both conditions and so falls to R2.
    const f32 r = (i <= 7 || (i >= 9 && i <= 13)) ? hud_k::kZoneR1 : i >= 27 ? hud_k::kZoneR3 : hud_k::kZoneR2;
    EXPECT_EQ(zone(i).z, r) << i;
    EXPECT_EQ(zone(i).w, 0.0f) << i;
  }
  EXPECT_EQ(zone(0).x, 0.0f);
  // A radius constant serves as a coordinate here, so a change to R1 also moves zone 17.
  EXPECT_EQ(zone(17).y, hud_k::kZoneR1);
  EXPECT_EQ(zone(19).x, zone(15).y);
  EXPECT_EQ(zone(19).y, zone(0).y);
  EXPECT_EQ(zone(22).x, zone(10).x);
  EXPECT_NE(zone(1).x, zone(2).x);
}

// The overlays' origin is the world's: the tables' places, the O zone and the dashed lines lie
// inside the terrain's map (16 tiles of 32768 units), where the radar's and the map's windows
// are kept. Only the three zones that the shared values pin to the origin do not (entry 0's x
// is 0, entry 17's z is R1, entry 19's x is entry 15's z).
TEST_F(HudStatics, OverlayPlacesLieInsideTheWorld) {
  // The tables have to be filled before they are read below, hence 1 as the first argument; with 0
  // the call leaves the statics alone.
  Hud_StaticInit(g(), 1, 0xFFFF);
  const f32 world = radar_k::kWorldExtent;
  // Tests a whole circle, not just its centre, and the borders count as inside: x = r gives x - r
  // = 0 and passes. A radius of 0 turns it into a test of a single point.
  const auto inside = [&](f32 x, f32 z, f32 r) { return x - r >= 0 && x + r <= world && z - r >= 0 && z + r <= world; };
  for (const radar_k::OverlayConstants* k : {&radar_k::kRadarOverlay, &radar_k::kMapOverlay}) {
    for (s32 i = 0; i < 34; ++i) {
      if (i == 0 || i == 17 || i == 19) continue;
      const Vec4 e = *g_RadarZoneTable[i];
      // A zone's y is subtracted from the origin, while a line's components are added. With an
      // origin of 0, a zone of radius r therefore passes only if its y is -r or lower.
      EXPECT_TRUE(inside(k->origin + e.x, k->origin - e.y, e.z)) << i << ": " << e.x << ", " << e.y;
    }
    // The signs are the reverse of the zones' above: offset_x is subtracted and offset_z added.
    EXPECT_TRUE(inside(k->origin - k->offset_x, k->origin + k->offset_z, k->offset_zone));
    for (s32 i = 0; i < 6; ++i) {
      const Vec4 l = *g_RadarLineTable[i];
      // Each entry holds two end points, (x, y) and (z, w). The world is a square, so a line with
      // both ends inside lies inside along its whole length.
      EXPECT_TRUE(inside(k->origin + l.x, k->origin + l.y, 0) && inside(k->origin + l.z, k->origin + l.w, 0)) << i;
    }
  }
  // The pinned three: zone 0 stands on the x = 0 edge, its z inside.
  EXPECT_EQ(radar_k::kMapOverlay.origin + g_RadarZoneTable[0]->x, 0.0f);
  // R1 stands in for the zone's x of 0, which would fail because half the circle lies beyond the
  // edge. With x = r the x test just passes, so the result rests on z.
  EXPECT_TRUE(inside(hud_k::kZoneR1, radar_k::kMapOverlay.origin - g_RadarZoneTable[0]->y, hud_k::kZoneR1));
}

TEST_F(HudStatics, AircraftTexturesNeedALiveHud) {
  textures["hudac04"] = 21;
  // The target is in both lists, so the HUD's handle is the one difference between the two calls
  // and alone decides whether silhouette changes from 0 to 21.
  list1 = {hud_mem::kTarget};  // no HUD among the live objects
  Hud_SetupAircraft(g());
  EXPECT_EQ(work()->silhouette, 0);
  list1 = {hud_mem::kTarget, hud_mem::kHud};
  Hud_SetupAircraft(g());
  EXPECT_EQ(work()->silhouette, 21);
  // This test enters a texture for hudac04 only; the slot 0 icon is expected to hold the
  // no-texture constant, so compare with that constant when looking for a missing icon.
  EXPECT_EQ(work()->slot0_icon, kHudNoTexture);
}

// Nothing is initialised in this test's body, so the values are those the data holds after the
// fixture's setup.
TEST_F(HudStatics, StartValuesOfTheGameData) {
  for (s32 i = 0; i < 5; ++i) EXPECT_LT(*g_HudInitialLabels[i], 0);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(*g_HudSlotFlash[i], 255);
  EXPECT_EQ(g_HudFanTable[0][0], 0);
  // A fan joins neighbouring rim points only, so the first rim point, at index 1, must come again
  // as the last one; otherwise the final wedge would be left out.
  EXPECT_EQ(g_HudFanTable[1][1], -10);
  EXPECT_EQ(g_HudFanTable[kHudFanPoints - 1][1], -10);  // the rim closes
}

// A short alias for the lists below, undefined again right after the last of them.
#define ENTRY(fn) FUNCTION_AT(fn)
constexpr FunctionAt k_addressed[] = {ENTRY(Hud_SetMeterValue), ENTRY(Hud_GetMeterValue), ENTRY(Hud_SetupAircraft),
                                      ENTRY(Hud_StartFireFlash)};
// Entries here must also lie at 0x1E000000 or above, which is not asked of the other two lists.
// Adding or removing one means changing the count of 52 in the test.
constexpr FunctionAt k_provisional[] = {
    ENTRY(Hud_Handler),
    ENTRY(Hud_SetLabelVariant),
    ENTRY(Hud_HideTargetMarkers),
    ENTRY(Hud_ShowTargetMarkers),
    ENTRY(Hud_Init),
    ENTRY(Hud_Update),
    ENTRY(Hud_Draw),
    ENTRY(Hud_DrawElements),
    ENTRY(Hud_DrawLateElements),
    ENTRY(ResPack_GetKeyCount),
    ENTRY(Hud_LookupSpriteEntry),
    ENTRY(Hud_SetColour),
    ENTRY(Hud_ForceColour),
    ENTRY(Color_Scale),
    ENTRY(Hud_DrawIcon),
    ENTRY(Hud_DrawString),
    ENTRY(Hud_DrawNumber),
    ENTRY(Hud_MeasureText),
    ENTRY(Hud_ProjectToScreen),
    ENTRY(Hud_TransformOffsetPoint),
    ENTRY(Hud_KeyframeMatrix),
    ENTRY(Hud_KeyframeFraction),
    ENTRY(Hud_Lerp),
    ENTRY(Hud_SetFlagBits),
    ENTRY(Hud_SetFloat28),
    ENTRY(Radar_DrawEdgeMarker),
    ENTRY(Hud_DrawFlashes),
    ENTRY(Hud_StartSlotFlash),
    ENTRY(Hud_StartSlotFlashLong),
    ENTRY(Hud_ResetFlashes),
    ENTRY(Hud_BlinkPhase),
    ENTRY(Hud_SelectLabelId),
    ENTRY(Hud_TransposeMatrix),
    ENTRY(Hud_HandlesEqual),
    ENTRY(Obj_GetSubtype),
    ENTRY(Hud_DrawInstrumentFrame),
    ENTRY(Hud_DrawPanelFrame),
    ENTRY(Hud_DrawFlightPathMarker),
    ENTRY(Hud_DrawAfterburnerLamp),
    ENTRY(Hud_DrawThrottleBar),
    ENTRY(Hud_DrawHeadingTape),
    ENTRY(Hud_DrawHeadingValue),
    ENTRY(Hud_DrawSpeedTape),
    ENTRY(Hud_DrawAltitudeTape),
    ENTRY(Hud_DrawPitchLabels),
    ENTRY(Hud_DrawTapeScale),
    ENTRY(Hud_DrawTapeLabels),
    ENTRY(Hud_DrawPitchLadder),
    ENTRY(Hud_DrawAltitudeValue),
    ENTRY(Hud_DrawSpeedValue),
    ENTRY(Hud_UpdateGunSight),
    ENTRY(Hud_DrawGunPipper),
};
constexpr FunctionAt k_constructor[] = {ENTRY(Hud_StaticInit), ENTRY(Hud_FileCtor)};
#undef ENTRY

class HudRegistration : public HudTest {};

TEST_F(HudRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  EXPECT_EQ(std::size(k_provisional), 52u);
  expect_functions_at(k_addressed);
  expect_functions_at(k_provisional);
  expect_functions_at(k_constructor);
  for (const FunctionAt& f : k_provisional) EXPECT_GE(f.addr, 0x1E000000u) << f.name;
  // Each pair ties a further name to the address of a function that already has one, so both names
  // must lead to the same place.
  expect_second_names({{GAME_FN_TYPE(Hud_KeyframeMatrix)::addr, "Hud_DrawTransformedSprite"},
                       {GAME_FN_TYPE(Hud_KeyframeFraction)::addr, "Hud_KeyRatio"},
                       {GAME_FN_TYPE(ResPack_GetKeyCount)::addr, "Hud_SpriteKeyCount"},
                       {GAME_FN_TYPE(Hud_HideTargetMarkers)::addr, "Hud_ShowLinkedMarker"},
                       {GAME_FN_TYPE(GeList_DrawArray)::addr, "GeList_DrawArrayWrap"}});
  // Each row is an address, a name and a size in bytes. The first four addresses are written out,
  // the rest come from the globals themselves. The radar sizes follow from 16-byte vectors: 6
  // lines make 96 and 34 zones make 544, so a longer table needs a new size here.
  expect_data_at({{0x08a9f564, "g_HudLabelVariant", 1},
                  {0x08a9f568, "g_HudMeter", 4},
                  {0x08a57bb0, "g_HudFireFlash", 2},
                  {0x08a9f9c0, "g_HudFireFlashTimer", 2},
                  {g_HudHandle.addr, "g_HudHandle", 4},
                  {g_HudColour.addr, "g_HudColour", 4},
                  {g_HudFrameCycle.addr, "g_HudFrameCycle", 1},
                  {g_HudColourCache.addr, "g_HudColourCache", 4},
                  {g_HudLayoutPack.addr, "g_HudLayoutPack", sizeof(ResPackView)},
                  {g_HudSlotFlash.addr, "g_HudSlotFlash", 3},
                  {g_HudBlinkCounter.addr, "g_HudBlinkCounter", 4},
                  {g_RadarLineTable.addr, "g_RadarLineTable", 96},
                  {g_RadarZoneTable.addr, "g_RadarZoneTable", 544},
                  {g_TapeLabelTable.addr, "g_TapeLabelTable", sizeof(TapeLabelTable)},
                  {g_PitchLabelTable.addr, "g_PitchLabelTable", sizeof(PitchLabelTable)}});
}

}  // namespace
