// The HUD's drawing primitives: layout lookups, the colour register, fading, text placed by
// records, projection, the keyframe matrix, the radar's edge marker and the shared operations.
#include <cmath>

#include "game/hud/hud_constants.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class HudPrimitives : public HudTest {};

TEST_F(HudPrimitives, LookupsGiveRecordsOrNothingOutsideTheLayout) {
  layout.sprite(5, {0, 0, 1, 1}, {0, 0, 1, 1});
  layout.sprite(5, {0, 0, 1, 1}, {0, 0, 1, 1});
  const u32 k0 = layout.key(5, HudKeyframe{});
  const u32 k1 = layout.key(5, HudKeyframe{});
  // Unbound: every lookup fails.
  EXPECT_EQ(ResPack_GetKeyCount(g(), g_HudLayoutPack.ptr(), 5), -1);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 5, 0), 0u);
  // Binds a layout of 10 groups, so group 10 is the first one out of range: its key count is -1,
  // as for an unbound layout, and its lookup gives 0.
  bind_layout(10);
  EXPECT_EQ(ResPack_GetKeyCount(g(), g_HudLayoutPack.ptr(), 5), 2);
  EXPECT_EQ(ResPack_GetKeyCount(g(), g_HudLayoutPack.ptr(), 10), -1);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 5, 0), k0);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 5, 1), k1);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 5, 2), 0u);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 5, -1), 0u);
  EXPECT_EQ(Hud_LookupSpriteEntry(g(), g_HudLayoutPack.ptr(), 10, 0), 0u);
}

TEST_F(HudPrimitives, ColourIsEmittedOnlyWhenItChangesUnlessForced) {
  u32 from = mark();
  Hud_SetColour(g(), 0x11223344);
  // The length of one emission is measured here rather than assumed; the forced colour and the
  // changed one must later add exactly twice that, although the forced one is already in the
  // cache.
  const size_t one = list_words(from).size();
  ASSERT_GT(one, 0u);
  from = mark();
  Hud_SetColour(g(), 0x11223344);  // cached: nothing
  EXPECT_EQ(mark(), from);
  Hud_ForceColour(g(), 0x11223344);
  Hud_SetColour(g(), 0x55667788);
  EXPECT_EQ(list_words(from).size(), 2 * one);
  EXPECT_EQ(*g_HudColourCache, 0x55667788u);
}

TEST_F(HudPrimitives, ColourScaleFadesEachByteWithoutClamping) {
  // Each byte is scaled by itself and truncated: 0x80406002 by 0.5 gives 0x40, 0x20, 0x30 and
  // 0x01, and 0xFF by 0.999 is 254.7, so 0xFE.
  const struct {
    u32 colour;
    f32 factor;
    u32 want;
  } cases[] = {
      {0x7F406000, 1.0f, 0x7F406000},                                     // full colour and above: unchanged
      {0x7F406000, 2.5f, 0x7F406000},  {0x7F406000, 0.0f, 0x00000000},    // alpha too
      {0x80406002, 0.5f, 0x40203001},  {0x000000FF, 0.999f, 0x000000FE},  // truncated
      {0x00000010, -1.0f, 0x000000F0},                                    // -16 as the guest converts it: its low byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(Color_Scale(g(), c.colour, c.factor), c.want) << std::hex << c.colour << " x " << c.factor;
}

TEST_F(HudPrimitives, TextIsPlacedByItsRecord) {
  layout.sprite(40, {100, 50, 160, 65}, {0, 0, 0, 0}, 1);  // 15 high: font 8
  layout.sprite(40, {10, 20, 30, 27}, {0, 0, 0, 0});       // 7 high: font 0
  bind_layout();
  // The offset is a pair of 16-bit values, x then y: the centred string lands at (100 + 160) / 2 +
  // 3 = 133 and 50 - 4 = 46.
  const Ptr<s16> offset(hud_mem::kScratch);
  offset[0] = 3;
  offset[1] = -4;
  const Ptr<char> text(hud_mem::kScratch + 16);
  std::strcpy(&*text, "GO");
  Hud_DrawString(g(), 40, text, 0xFF00FF00, 1, 0, offset, 0);
  // Alignment 0 starts at record 1's left edge, 10, where the string above was centred on record
  // 0; the empty offset adds nothing.
  Hud_DrawNumber(g(), 40, 1234, 0xFF0000FF, 0, 1, {});
  Hud_DrawString(g(), 40, text, 0xFF00FF00, 0, 2, {}, 0);  // no record 2: nothing
  Hud_DrawNumber(g(), 41, 1, 0xFF0000FF, 0, 0, {});        // no group records: nothing
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].font, 8);
  EXPECT_EQ(texts[0].spacing, 2);
  EXPECT_EQ(texts[0].x, 133);  // the record's middle, plus the offset
  EXPECT_EQ(texts[0].y, 46);
  EXPECT_EQ(texts[0].align, 1);
  EXPECT_EQ(texts[1].font, 0);
  EXPECT_EQ(texts[1].number, 1234);
  EXPECT_EQ(texts[1].x, 10);
  EXPECT_EQ(texts[1].y, 20);
  // The text layer leaves its own colour: the HUD puts its own back.
  EXPECT_EQ(*g_HudColourCache, 0xFF0000FFu);
  EXPECT_EQ(Hud_MeasureText(g(), 40, 0, text), 108);
  EXPECT_EQ(Hud_MeasureText(g(), 40, 5, text), 0);
}

TEST_F(HudPrimitives, ProjectionGivesScreenPointsInFrontOnly) {
  const Vec4P p(hud_mem::kScratch);
  *p = Vec4{0.5f, 0.5f, 2.0f, 9.0f};
  // The range -1 to 1 spans 480 by 272 pixels: 0.5 becomes 360 across and 68 down, with y negated
  // because screen y grows downwards.
  EXPECT_EQ(Hud_ProjectToScreen(g(), p, g_ViewProjMatrix.ptr()), 1);
  EXPECT_FLOAT_EQ(p->x, 0.5f * 240 + 240);
  EXPECT_FLOAT_EQ(p->y, 0.5f * -136 + 136);
  *p = Vec4{0.5f, 0.5f, -2.0f, 1.0f};
  // A point behind the viewer gives 0 and keeps its z of -2, so the result must be checked before
  // p is used as a screen position.
  EXPECT_EQ(Hud_ProjectToScreen(g(), p, g_ViewProjMatrix.ptr()), 0);
  EXPECT_FLOAT_EQ(p->z, -2.0f);
}

TEST_F(HudPrimitives, KeyframeMatrixScalesAndTurnsAboutThePivotThenMoves) {
  HudKeyframe k0{}, k1{};
  k0.frame = 0;
  k1.frame = 10;
  k0.pivot_x = k1.pivot_x = 10;
  k0.pivot_y = k1.pivot_y = 20;
  k0.scale_x = 1, k0.scale_y = 1;
  k1.scale_x = 3, k1.scale_y = 3;
  k0.angle = 0;
  k1.angle = 180;
  k0.pos_x = 0, k1.pos_x = 100;
  // The flags are set on the second key alone; k0's stay 0, and the halfway blend must still
  // happen.
  k1.flags = kKeyScale | kKeyRotation | kKeyPosition;
  const u32 a0 = layout.key(1, k0), a1 = layout.key(1, k1);
  const u32 ov = hud_mem::kScratch + 0x100;  // no overrides
  const MtxP mt(hud_mem::kScratch + 0x200);
  EXPECT_FLOAT_EQ(Hud_KeyframeFraction(g(), a0, a1, 5), 0.5f);
  // The same key given twice leaves a span of 0 frames, which cannot be divided by, so a fixed
  // fraction comes back instead.
  EXPECT_FLOAT_EQ(Hud_KeyframeFraction(g(), a0, a0, 5), hud_k::kKeyFractionSame);
  Hud_KeyframeMatrix(g(), ov, mt, a0, a1, 5);  // halfway: scale 2, 90 degrees, x + 50
  const Vec4P pt(hud_mem::kScratch + 0x300);
  *pt = Vec4{11, 20, 0, 1};  // one unit right of the pivot
  Hud_TransformOffsetPoint(g(), pt, pt, {}, mt);
  // The offset (1, 0) from the pivot doubles to (2, 0) and turns to (0, 2), giving (10, 22); the
  // move then makes x 60. Moving before turning would swing the 50 about the pivot as well.
  EXPECT_NEAR(pt->x, 10 + 50, 1e-3);
  EXPECT_NEAR(pt->y, 20 + 2, 1e-3);
  // The override's angle replaces the keys'.
  Hud_SetFloat28(g(), ov, 0.0f);
  // The stored angle counts only while this flag is set. At 0 degrees the doubled offset stays on
  // x, so x is 10 + 2 + 50 = 62; scale and position still come from the keys.
  Hud_SetFlagBits(g(), ov, kOverrideAngle, 1);
  Hud_KeyframeMatrix(g(), ov, mt, a0, a1, 5);
  *pt = Vec4{11, 20, 0, 1};
  Hud_TransformOffsetPoint(g(), pt, pt, {}, mt);
  EXPECT_NEAR(pt->x, 12 + 50, 1e-3);
  EXPECT_NEAR(pt->y, 20, 1e-3);
  Hud_SetFlagBits(g(), ov, kOverrideAngle, 0);
  EXPECT_EQ(HudOverrideP(ov)->flags, 0);
}

TEST_F(HudPrimitives, EdgeMarkerSitsOnTheRadarEdgeInTheContactsDirection) {
  player()->pos = Vec4{1000, 0, 1000, 0};
  target()->pos = Vec4{1000 + 500, 0, 1000 + 100, 0};  // east, a little north
  vtype();
  u32 from = mark();
  // The last two arguments are the centre's y and then its x. The larger distance, 500 east, picks
  // the right edge at 200 + 40 = 240, and the smaller one is scaled by 100 / 500 along that edge.
  Radar_DrawEdgeMarker(g(), target(), 40, 30, 0.0f, 1.0f, 0xFF00FF00, 100, 200);
  auto v = last_vertices(from);
  ASSERT_EQ(v.size(), 2u);
  // rx = 500, ry = 100: on the right edge, y = 100 + 30 * 0.2.
  EXPECT_EQ(v[0].x, 240 - 2);
  EXPECT_EQ(v[0].y, 106 - 2);
  EXPECT_EQ(v[1].x, 240 + 1);
  EXPECT_EQ(v[0].u, 210);
  EXPECT_EQ(v[1].v, 205);
  // On a diagonal, and at the player's own place: nothing.
  target()->pos = Vec4{1000 + 300, 0, 1000 + 300, 0};
  from = mark();
  Radar_DrawEdgeMarker(g(), target(), 40, 30, 0.0f, 1.0f, 0xFF00FF00, 100, 200);
  target()->pos = player()->pos;
  Radar_DrawEdgeMarker(g(), target(), 40, 30, 0.0f, 1.0f, 0xFF00FF00, 100, 200);
  EXPECT_TRUE(prims(from).empty());
}

TEST_F(HudPrimitives, IconsDrawFromTheIconTableAndNothingBeyondIt) {
  const Ptr<s16> pos(hud_mem::kScratch);
  pos[0] = 100;
  pos[1] = 50;
  u32 from = mark();
  Hud_DrawIcon(g(), pos, 0xFF00FF00, 9);
  const auto v = last_vertices(from);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].u, g_HudIconUV[9][0]);
  EXPECT_EQ(v[1].u, g_HudIconUV[9][0] + 31);
  // The icon's rectangle starts 24 left of the position and 6 above it, and is 31 by 13: (100, 50)
  // gives (76, 44) to (107, 57).
  EXPECT_EQ(v[0].x, 76);
  EXPECT_EQ(v[0].y, 44);
  EXPECT_EQ(v[1].x, 107);
  EXPECT_EQ(v[1].y, 57);
  from = mark();
  // kHudIcons is the first number past the table; both it and -1 must leave the display list
  // untouched.
  Hud_DrawIcon(g(), pos, 0xFF00FF00, kHudIcons);
  Hud_DrawIcon(g(), pos, 0xFF00FF00, -1);
  EXPECT_EQ(mark(), from);
}

TEST_F(HudPrimitives, SharedOperations) {
  const MtxP a(hud_mem::kScratch), b(hud_mem::kScratch + 64);
  // The cells hold 1 to 16 row by row, all different, so a misplaced one shows: cell (r, c) of the
  // transpose must hold c * 4 + r + 1.
  for (s32 i = 0; i < 16; ++i) a->m[i / 4][i % 4] = static_cast<f32>(i + 1);
  Hud_TransposeMatrix(g(), b, a);
  Hud_TransposeMatrix(g(), a, a);  // in place
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 4; ++c) {
      EXPECT_EQ(b->m[r][c], static_cast<f32>(c * 4 + r + 1));
      EXPECT_EQ(a->m[r][c], b->m[r][c]);
    }
  const Ptr<u32> h(hud_mem::kScratch + 0x100);
  h[0] = 0x5123;
  h[1] = 0x5123;
  h[2] = 0x6123;  // same index, another serial
  EXPECT_EQ(Hud_HandlesEqual(g(), h, h + 1), 1);
  EXPECT_EQ(Hud_HandlesEqual(g(), h, h + 2), 0);
  // The 16-bit field is read as signed, so 0xFFFE is -2 and not 65534.
  target()->subtype = 0xFFFE;
  EXPECT_EQ(Obj_GetSubtype(g(), target()), -2);
}

}  // namespace
