// The effect functions stand at their guest addresses under their names, with their globals and
// the image data they read.
#include "game/effects/blast_flash.h"
#include "game/effects/camera_shake.h"
#include "game/effects/effect_kinds.h"
#include "game/effects/placement.h"
#include "game/effects/unit_effect.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

class EffectsRegistration : public GameTest {};

TEST_F(EffectsRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  expect_functions_at({
      FUNCTION_AT(Fx_StartCameraShake), FUNCTION_AT(Fx_CameraShakeHandler), FUNCTION_AT(Fx_ShakeEmitterHandler),
      FUNCTION_AT(Fx_SlotInitAll), FUNCTION_AT(Fx_SlotGetObject), FUNCTION_AT(Fx_SlotCreate),
      FUNCTION_AT(Fx_SlotSetState), FUNCTION_AT(Fx_SlotRelease), FUNCTION_AT(Fx_CreateByKind),
      FUNCTION_AT(Fx_KindSetState), FUNCTION_AT(Fx_KindRelease), FUNCTION_AT(Fx_KindProc),
      FUNCTION_AT(Fx_EmptyProc), FUNCTION_AT(Fx_ScaleByConst), FUNCTION_AT(Fx_PlacementSpawn),
      FUNCTION_AT(Fx_PlacementHandler), FUNCTION_AT(Fx_PlacementPostUpdate), FUNCTION_AT(Fx_SetClassGFlag),
      FUNCTION_AT(Fx_UnitTimedEffectHandler), FUNCTION_AT(Fx_LibraryColourFadeHandler),
      FUNCTION_AT(Fx_BlastFlashHandler),
  });
}

TEST_F(EffectsRegistration, TheBlastFlashCarriesItsOwnCommandWriter) {
  const char* name = func_name(0x0894f738);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "GeList_PutWord");
}

TEST_F(EffectsRegistration, DataAtTheirAddresses) {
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
  });
}

}  // namespace
