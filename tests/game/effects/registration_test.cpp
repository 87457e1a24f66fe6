// The effect functions stand at their guest addresses under their names, with their globals and
// the image data they read.
#include "game/effects/afterburner.h"
#include "game/effects/blast_flash.h"
#include "game/effects/bolt.h"
#include "game/effects/camera_shake.h"
#include "game/effects/discharge.h"
#include "game/effects/effect_kinds.h"
#include "game/effects/motion_tube.h"
#include "game/effects/placement.h"
#include "game/effects/puff_effects.h"
#include "game/effects/streaks.h"
#include "game/effects/surface_effects.h"
#include "game/effects/shock_rings.h"
#include "game/effects/unit_effect.h"
#include "game/gfx/gelist/ge_list.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Checks that the port's effect functions and data can be found at fixed guest addresses. The
// tests are lookups against hand-written tables: two go through the expect_functions_at and
// expect_data_at helpers, the others ask func_name, func_index and k_GeFamily directly. No effect
// is driven here, so a failure points to a wrong address, name or size and not to an effect's
// behaviour. The fixture adds no state to GameTest, and the tests can run in any order.
class EffectsRegistration : public GameTest {};

// Small helpers and the static constructors are listed beside the handlers. A function needs its
// own row even when another listed function calls it, as Fx_ShockRingsStaticInitEntry and
// Fx_ShockRingsStaticInit show.
TEST_F(EffectsRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  // A function missing from this list is not checked by it, so a new effect function needs a row
  // here as well as its registration.
  expect_functions_at({
      FUNCTION_AT(Fx_StartCameraShake),
      FUNCTION_AT(Fx_CameraShakeHandler),
      FUNCTION_AT(Fx_ShakeEmitterHandler),
      FUNCTION_AT(Fx_SlotInitAll),
      FUNCTION_AT(Fx_SlotGetObject),
      FUNCTION_AT(Fx_SlotCreate),
      FUNCTION_AT(Fx_SlotSetState),
      FUNCTION_AT(Fx_SlotRelease),
      FUNCTION_AT(Fx_CreateByKind),
      FUNCTION_AT(Fx_KindSetState),
      FUNCTION_AT(Fx_KindRelease),
      FUNCTION_AT(Fx_KindProc),
      FUNCTION_AT(Fx_EmptyProc),
      FUNCTION_AT(Fx_ScaleByConst),
      FUNCTION_AT(Fx_PlacementSpawn),
      FUNCTION_AT(Fx_PlacementHandler),
      FUNCTION_AT(Fx_PlacementPostUpdate),
      FUNCTION_AT(Fx_SetClassGFlag),
      FUNCTION_AT(Fx_UnitTimedEffectHandler),
      FUNCTION_AT(Fx_LibraryColourFadeHandler),
      FUNCTION_AT(Fx_BlastFlashHandler),
      FUNCTION_AT(Fx_AfterburnerHandler),
      FUNCTION_AT(Fx_AfterburnerStaticInit),
      FUNCTION_AT(Fx_SetVertexUvPos),
      FUNCTION_AT(Fx_BoltHandler),
      FUNCTION_AT(Fx_BuildBoltRibbons),
      FUNCTION_AT(Fx_RandomStepInt),
      FUNCTION_AT(Fx_RandomStep),
      FUNCTION_AT(Fx_DischargeHandler),
      FUNCTION_AT(Fx_MotionTubeHandler),
      FUNCTION_AT(Fx_BuildTubeFacet),
      FUNCTION_AT(Fx_ReleaseTube),
      FUNCTION_AT(Fx_PuffTrailHandler),
      FUNCTION_AT(Fx_PuffColumnHandler),
      FUNCTION_AT(Fx_StreakHandler),
      FUNCTION_AT(Fx_StreakTrailHandler),
      FUNCTION_AT(Fx_SetStopFlag),
      FUNCTION_AT(Vec4_IsEqual),
      FUNCTION_AT(Fx_FlatStripHandler),
      FUNCTION_AT(Fx_SurfaceSpotHandler),
      FUNCTION_AT(Fx_ShockRingsHandler),
      FUNCTION_AT(Fx_BuildShockRing),
      FUNCTION_AT(Fx_ShockRingsStaticInit),
      FUNCTION_AT(Fx_ShockRingsStaticInitEntry),
  });
  // The effects' own copies of the GE word writer.
  for (u32 copy : {0x0894e680u, 0x08951108u}) EXPECT_STREQ(func_name(copy), "GeList_PutWord") << std::hex << copy;
}

// Several addresses share the name GeList_PutWord, so the lookup has to go from address to name; a
// search by name could not tell which copy it had found.
TEST_F(EffectsRegistration, TheBlastFlashCarriesItsOwnCommandWriter) {
  const char* name = func_name(0x0894f738);
  // ASSERT leaves the test at once, so an address with no name is reported as a null here and not
  // a second time as a string mismatch below.
  ASSERT_NE(name, nullptr);
  // STREQ compares the characters; EXPECT_EQ on two char pointers would compare where the strings
  // are stored.
  EXPECT_STREQ(name, "GeList_PutWord");
}

// The afterburner's and the discharge's copies of the GE helpers, under the helpers' names.
TEST_F(EffectsRegistration, TheEffectsGeHelperCopies) {
  // Each row ties one guest address to a module and an operation. PutWord appears twice, at
  // 0x0894b6a0 for the afterburner and 0x089520c0 for the discharge, so the operation alone does
  // not identify a copy.
  const struct {
    u32 addr;
    GeOp op;
    // First index into k_GeFamily.modules, with op as the second. The row for TexScale therefore
    // requires modules[kGeAfterburner][GeOp::TexScale] to be 0x0894b71c.
    size_t module;
  } copies[] = {
      {0x0894b6a0, GeOp::PutWord, kGeAfterburner},  {0x0894b6e4, GeOp::SetColor, kGeAfterburner},
      {0x0894b71c, GeOp::TexScale, kGeAfterburner}, {0x0894b75c, GeOp::Enable, kGeAfterburner},
      {0x0894b798, GeOp::Disable, kGeAfterburner},  {0x0894b7d4, GeOp::SetMatrix, kGeAfterburner},
      {0x089520c0, GeOp::PutWord, kGeDischarge},
  };
  // Both checks are EXPECTs, so one bad row does not hide the rows after it.
  for (const auto& c : copies) {
    // The family table and the function registry are separate lookups; a changed address has to
    // agree in both, which is why each row is checked twice.
    EXPECT_EQ(k_GeFamily.modules[c.module][c.op], c.addr);
    // Index 0 counts as found; only a negative index fails. The hex output makes the address in
    // the message match the table above.
    EXPECT_GE(func_index(c.addr), 0) << std::hex << c.addr;
  }
}

// Rows hold the guest address, the name and the size in bytes. Many neighbours touch, which gives
// a quick check on an edit: g_FxSlotHandles at 0x08a9fadc plus 1024 bytes ends at 0x08a9fedc,
// where g_FxSlotState begins, and its 256 bytes end at g_FxSlotKind.
TEST_F(EffectsRegistration, DataAtTheirAddresses) {
  // Sizes follow the element layout, so changing a guest struct or a table's length must be
  // matched here. g_ShockRingStrip is 32 vertices of 16 bytes, 512 in all, and g_ShockRingOffsets
  // is five 16-byte vectors, 80 in all. Not every gap is a mistake: g_FxTubeTexId takes 2 bytes at
  // 0x08aa3e24, yet g_FxTubeMesh starts at 0x08aa3e28. The texture name strings are entered with
  // size 0.
  expect_data_at({
      {0x08aa4950, "g_CameraShakeRequest", 4},
      {0x08aa4954, "g_CameraShakeLevel", 4},
      {0x08a48110, "k_ShakeRequest", 4},
      {0x08a480ec, "k_ShakeRate", 4},
      {0x08a480f0, "k_ShakeCeiling", 4},
      {0x08a480f4, "k_ShakeRandomLow", 4},
      {0x08a480f8, "k_ShakeScale", 4},
      {0x08a480fc, "k_ShakeFlashRed", 4},
      {0x08a48100, "k_ShakeFlashGreen", 4},
      {0x08a48104, "k_ShakeFlashBlue", 4},
      {0x08a48108, "k_ShakeFlashRight", 4},
      {0x08a4810c, "k_ShakeFlashBottom", 4},
      {0x08a48054, "k_EmitterLevel", 4},
      {0x08a48058, "k_EmitterDecay", 4},
      {0x08a4805c, "k_EmitterScale", 4},
      {0x08a48060, "k_EmitterScaleM27", 4},
      {0x08a48064, "k_EmitterRandomLow", 4},
      {0x08a9fadc, "g_FxSlotHandles", 1024},
      {0x08a9fedc, "g_FxSlotState", 256},
      {0x08a9ffdc, "g_FxSlotKind", 256},
      {0x08a580f0, "g_FxKindProcs", 64},
      {0x08a58130, "g_FxKindEffectNums", 64},
      {0x08a475e8, "k_FxDefaultDirY", 4},
      {0x08a47668, "k_FxMapScale", 4},
      {0x08a4766c, "k_FxPlacementParam4", 4},
      {0x08a4767c, "k_FxPlacementTimeUnit", 4},
      {0x08aa3950, "g_FxUnitOffsets", 32},
      {0x08aa3940, "g_FxUnitOffsetsReady", 1},
      {0x08a47c08, "k_FxUnitGrowth", 4},
      {0x08a47c40, "k_FxFadeDurations", 16},
      {0x08a47c70, "k_FxFadeLifeDivisor", 4},
      {0x08aa3938, "g_FxBlastTexIds", 4},
      {0x08a47bb4, "k_BlastUnit", 4},
      {0x08a47bf8, "k_BlastFlashHeight", 4},
      {0x08aa35e0, "g_AfterburnerGlowColor", 16},
      {0x08aa35f0, "g_AfterburnerRingColor", 16},
      {0x08aa3600, "g_AfterburnerConeColor", 16},
      {0x08aa3610, "g_AfterburnerTexLoaded", 1},
      {0x08aa3614, "g_AfterburnerTexIds", 12},
      {0x08aa3620, "g_AfterburnerGlowVerts", 128},
      {0x08aa36a0, "g_AfterburnerRingVerts", 256},
      {0x08aa37a0, "g_AfterburnerConeVerts", 320},
      {0x08aa38e0, "g_AfterburnerRingColors", 64},
      {0x08aa3920, "g_AfterburnerTick", 1},
      {0x08a479d0, "k_AbRiseRate", 4},
      {0x08a479f8, "k_AbTexScale", 4},
      {0x08a479fc, "k_AbMessageTable", 52},
      {0x08a47a30, "k_AbMeshValues", 100},
      {0x08a586a0, "k_AbLocatorNames", 16},
      {0x08a586b0, "k_AbTextureNames", 24},
      {0x08aa399c, "g_FxBoltReady", 4},
      {0x08aa39a0, "g_FxBoltRibbonTexId", 2},
      {0x08aa39a2, "g_FxBoltGlowTexId", 2},
      {0x08aa39a4, "g_FxBoltRibbons", 1152},
      {0x08a58848, "k_BoltRibbonCounts", 8},
      {0x08a47df4, "k_BoltAgeMax", 4},
      {0x08a47e50, "k_FxRandomOffset", 4},
      {0x08aa3990, "g_FxDischargeTexIds", 8},
      {0x08aa3998, "g_FxDischargeGlare", 4},
      {0x08a56c10, "g_FxGlareLevel", 4},
      {0x08a47d04, "k_DischargeBoltRange", 8},
      {0x08a47da0, "k_DischargeGlowAngle", 4},
      {0x08a47da4, "k_DischargeMessageTable", 52},
      {0x08aa3e24, "g_FxTubeTexId", 2},
      {0x08aa3e28, "g_FxTubeMesh", 2240},
      {0x08a47e70, "k_TubeFacetAngle", 4},
      {0x08a47ec8, "k_TubeGreen", 4},
      {0x08aa3934, "g_FxPuffTexIds", 4},
      {0x08a47b38, "k_FxPuffTexName0", 0},
      {0x08a47b44, "k_FxPuffTexName1", 0},
      {0x08a47b50, "k_FxPuffSceneSize", 4},
      {0x08a47b88, "k_FxPuffBrightness", 4},
      {0x08aa3978, "g_FxColumnTexId", 2},
      {0x08aa3980, "g_FxColumnZeroVec", 16},
      {0x08aa3970, "g_FxColumnZeroReady", 1},
      {0x08a47cdc, "g_FxColumnSetups", 20},
      {0x08a47c74, "k_FxColumnTexName", 0},
      {0x08a47c80, "k_FxColumnAngleLow", 4},
      {0x08a47cd8, "k_FxColumnFadeOut", 4},
      {0x08a47f34, "k_FxStreakLengthPerSpeed", 4},
      {0x08a47f54, "k_FxStreakWidth", 4},
      {0x08a58850, "g_FxTrailRows", 192},
      {0x08a47f9c, "g_FxTrailBehaviours", 24},
      {0x08a47f90, "k_FxStreakTrailUnit", 4},
      {0x08a47f98, "k_FxTrailColourDivisor", 4},
      {0x08a47f58, "k_FxStripTexName", 0},
      {0x08a47f64, "k_FxStripScroll", 4},
      {0x08a47f88, "k_FxStripOuterZ2b", 4},
      {0x08aa46e8, "g_FxSpotTexId", 2},
      {0x08a48010, "k_FxSpotTexName", 0},
      {0x08a4801c, "k_FxSpotOffsetLow", 4},
      {0x08a4804c, "k_FxSpotCorner", 4},
      {0x08aa46f0, "g_ShockRingsReady", 4},
      {0x08aa46f4, "g_ShockRingsTexId", 2},
      {0x08aa46f8, "g_ShockRingStrip", 512},
      {0x08aa4900, "g_ShockRingOffsets", 80},
      {0x08a48078, "k_RingsOffsetLow", 4},
      {0x08a480dc, "k_RingsCentreZ", 4},
  });
}

}  // namespace
