// The presentation's and the view-space effects' functions and data at their addresses under
// their names, the second names, and the class handlers at the words of a planted class table.
#include <gtest/gtest.h>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/player/camera.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Four checks on one machine: the functions under their own names, four addresses against
// literals, the second names, then the data with its sizes. Several addresses appear in more than
// one list, so moving a declaration can need a change in each of them.
TEST(HangarRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(HangarView_Handler),        FUNCTION_AT(HangarView_DrawMesh),
      FUNCTION_AT(HangarView_DrawModelB),     FUNCTION_AT(HangarView_DrawPlacedMesh),
      FUNCTION_AT(HangarView_DrawSprites),    FUNCTION_AT(HangarView_AircraftHandler),
      FUNCTION_AT(ViewFx_LayerHandler),       FUNCTION_AT(ViewFx_LayerMatrix),
      FUNCTION_AT(ViewFx_DrawLayer),          FUNCTION_AT(ViewFx_GetLayerLevel),
      FUNCTION_AT(ViewFx_SetLayerLevel),      FUNCTION_AT(ViewFx_ParticleHandler),
      FUNCTION_AT(ViewFx_SetParticleLevel0),  FUNCTION_AT(ViewFx_SetParticleLevel),
      FUNCTION_AT(Aircraft_RowForHangarSlot), FUNCTION_AT(Menu_BuildAircraftList),
      FUNCTION_AT(Hangar_LoadAircraftModel),  FUNCTION_AT(Hangar_LoadPicture),
      FUNCTION_AT(Hangar_LoadColour),         FUNCTION_AT(Hangar_CycleColour),
      FUNCTION_AT(Hangar_RotateView),         FUNCTION_AT(Hangar_FillAircraftPanel),
      FUNCTION_AT(Hangar_ShowMastery),        FUNCTION_AT(Hangar_FillWeaponWindows),
      FUNCTION_AT(Hangar_ShowSlotRounds),     FUNCTION_AT(Hangar_ShowLoadoutRatings),
      FUNCTION_AT(PlRow_SlotWeapon),          FUNCTION_AT(PlRow_CountWeaponSlots),
      FUNCTION_AT(TpParam_FindById),          FUNCTION_AT(Hangar_Leave),
      FUNCTION_AT(Hangar_ConfirmPrompt),      FUNCTION_AT(Hangar_CloseWindows),
      FUNCTION_AT(Hangar_SendClose),
  });
  // The second-name list below gives these four functions by literal address. Comparing the
  // declarations with the same literals ties the two together: if a declaration moved, the failure
  // would show here, and the second name could not stay behind unnoticed at the old address.
  EXPECT_EQ(GAME_FN_TYPE(ViewFx_SetLayerLevel)::addr, 0x088b59c0u);
  EXPECT_EQ(GAME_FN_TYPE(ViewFx_ParticleHandler)::addr, 0x088b5ca4u);
  EXPECT_EQ(GAME_FN_TYPE(ViewFx_SetParticleLevel0)::addr, 0x088b6c88u);
  EXPECT_EQ(GAME_FN_TYPE(ViewFx_SetParticleLevel)::addr, 0x088b6d08u);
  // Each entry is an address and one further name expected there. An address may carry two names:
  // 0x08a56bf0 is g_SndZoneLevelA here and g_ViewFxLayerLevel in the data list below, and both
  // must hold at once. The two HangarCam entries take their address from the declaration, so they
  // follow it if it moves.
  expect_second_names({
      {0x088b59c0, "Hangar_StoreFloatParam"},
      {0x088b5ca4, "HangarView_SceneDraw"},
      {0x088b6c88, "Hangar_StoreScaledFloat"},
      {0x088b6d08, "Hangar_StoreClampedFloat"},
      {GAME_FN_TYPE(HangarCam_GetObject)::addr, "Player_GetEffectParam"},
      {GAME_FN_TYPE(HangarCam_Handler)::addr, "Player_PresentationCameraHandler"},
      {0x089e2708, "GeList_SetFrontFace"},
      {0x08a56bf0, "g_SndZoneLevelA"},
      {0x08a56c0c, "g_SndZoneLevelB"},
      {0x08b952c0, "Gfx_StaticMatrixList"},
      {0x08a8bf00, "g_HangarViewFocus"},
      {0x08a8bf10, "g_HangarViewOrbitEye"},
      {0x08a8bf20, "g_HangarViewState"},
      {0x08a8bf24, "g_HangarViewMinDistance"},
  });
  // Each entry is address, name and size in bytes. The sizes must fit the neighbours: the eight
  // words from 0x08a449e0 to 0x08a449fc stand 4 apart, so a size above 4 on one of them would run
  // into the next. g_ViewFxParticles comes to 2 * 48 * 16 = 1536 bytes. The 264 bytes of
  // k_HangarPageTable are eleven rows of six 32-bit ids, one row for each page from -1 to 9, with
  // page p at row p + 1.
  expect_data_at({
      {0x08a56bf0, "g_ViewFxLayerLevel", 4},
      {0x08a56c0c, "g_ViewFxParticleLevel0", 4},
      {0x08a56c10, "g_FxGlareLevel", 4},
      {0x08a44998, "k_ViewFxUnit", 4},
      {0x08a449e0, "k_ViewFxTintWidth", 4},
      {0x08a449e4, "k_ViewFxTintHeight", 4},
      {0x08a449e8, "k_ViewFxTintRed", 4},
      {0x08a449ec, "k_ViewFxTintGreen", 4},
      {0x08a449f0, "k_ViewFxTintBlue", 4},
      {0x08a449f4, "k_ViewFxParticleLevel0Factor", 4},
      {0x08a449f8, "k_ViewFxParticleLevel0Cap", 4},
      {0x08a449fc, "k_ViewFxParticleLevel1Cap", 4},
      {g_HangarBackdropMesh.addr, "g_HangarBackdropMesh", 4},
      {g_HangarBackdropVerts.addr, "g_HangarBackdropVerts", 4},
      {g_HangarBackdropTex.addr, "g_HangarBackdropTex", 24},
      {g_HangarBackdropLampTex.addr, "g_HangarBackdropLampTex", 4},
      {g_HangarBackdropScale.addr, "g_HangarBackdropScale", 64},
      {g_HangarBackdropOffset.addr, "g_HangarBackdropOffset", 16},
      {g_ViewFxLayerA.addr, "g_ViewFxLayerA", 12},
      {g_ViewFxLayerB.addr, "g_ViewFxLayerB", 12},
      {g_ViewFxLayerScroll.addr, "g_ViewFxLayerScroll", 16},
      {g_ViewFxParticles.addr, "g_ViewFxParticles", 2 * 48 * 16},
      {g_HangarModelAircraft.addr, "g_HangarModelAircraft", 1},
      {g_HangarRosterPos.addr, "g_HangarRosterPos", 1},
      {g_HangarPlParamRows.addr, "g_HangarPlParamRows", 4},
      {k_HangarPageTable.addr, "k_HangarPageTable", 264},
      {g_HangarWeaponModels.addr, "g_HangarWeaponModels", 40},
      {g_HangarTpParamRows.addr, "g_HangarTpParamRows", 4},
      {g_HangarMasteryText.addr, "g_HangarMasteryText", 32},
  });
}

// The same checks for the hangar screen, the shop's pages and helpers, and the accessors they
// share with the configuration and navigation code.
TEST(HangarRegistration, TheScreensAndTheShopAreAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Hangar_Handler),
      FUNCTION_AT(Hangar_ListUpdate),
      FUNCTION_AT(Nav_GetSubState),
      FUNCTION_AT(CDI_SetReadChunkSize),
      FUNCTION_AT(CDI_SetInflateWindowSize),
      FUNCTION_AT(Config_GetCredits),
      FUNCTION_AT(Config_AddCredits),
      FUNCTION_AT(Config_SubCredits),
      FUNCTION_AT(Config_SetAircraftOption),
      FUNCTION_AT(Config_SetPartBits),
      FUNCTION_AT(Config_ClearPartBits),
      FUNCTION_AT(Config_TestPartBits),
      FUNCTION_AT(Shop_FindUnlockedBelow),
      FUNCTION_AT(Shop_FindColourBelow),
      FUNCTION_AT(Shop_SetPartLabel),
      FUNCTION_AT(Shop_Handler),
      FUNCTION_AT(Shop_ChangePage),
      FUNCTION_AT(Shop_ScanPartGroups),
      FUNCTION_AT(Shop_MainMenuPage),
      FUNCTION_AT(Shop_AircraftTradePage),
      FUNCTION_AT(Shop_WeaponAircraftPage),
      FUNCTION_AT(Shop_PartsTradePage),
      FUNCTION_AT(Shop_WeaponSlotPage),
      FUNCTION_AT(Shop_FitAircraftPage),
      FUNCTION_AT(Shop_FitPartsPage),
      FUNCTION_AT(Shop_BuildTradePage),
      FUNCTION_AT(Shop_BuildWeaponPage),
      FUNCTION_AT(Shop_BuildFitAircraftPage),
      FUNCTION_AT(Shop_BuildFitPartsPage),
      FUNCTION_AT(Shop_SelectAircraft),
      FUNCTION_AT(Shop_FindWeaponAircraft),
      FUNCTION_AT(Shop_FirstWeaponSlot),
      FUNCTION_AT(Shop_FindNextPart),
      FUNCTION_AT(Shop_FindFlaggedPartBelow),
      FUNCTION_AT(Shop_AircraftValue),
      FUNCTION_AT(Shop_ShowPrice),
      FUNCTION_AT(Shop_FillBars),
      FUNCTION_AT(Shop_AnimateBarDeltas),
      FUNCTION_AT(Shop_ShowPartFit),
      FUNCTION_AT(Shop_FillPartAircraftList),
      FUNCTION_AT(Shop_LoadAircraftModel),
      FUNCTION_AT(Shop_DropModel),
      FUNCTION_AT(MenuHost_Handler),
      FUNCTION_AT(Shop_RedirectHandler),
  });
  // Literal addresses for two of the accessors, so that these expectations do not move along with
  // the declarations.
  EXPECT_EQ(GAME_FN_TYPE(Config_AddCredits)::addr, 0x0884613cu);
  EXPECT_EQ(GAME_FN_TYPE(Config_SetPartBits)::addr, 0x08846280u);
  // The two list variables are single bytes, so a wider access to one of them would reach past its
  // registered size.
  expect_data_at({
      {g_ShopListKind.addr, "g_ShopListKind", 1},
      {g_ShopListKey.addr, "g_ShopListKey", 1},
      {g_ShopWeaponModels.addr, "g_ShopWeaponModels", 40},
      {k_HangarDescFile.addr, "k_HangarDescFile", 32},
      {k_HangarPictureTexFormat.addr, "k_HangarPictureTexFormat", 32},
  });
}

// The screens' handlers at their class-table words: the hangar at 11 and at the records
// browsers' 30 and 32, the shop, the menu host and the redirect at theirs.
TEST(HangarRegistration, TheScreensStandAtTheirClassTableWords) {
  // A new machine for this test: the words planted below change its class table and its function
  // lookup.
  GameMachine m;
  const struct {
    // The id indexes g_ObjClassTable, word is the made-up handler address planted there, and fn is
    // the address of the function expected behind it. Three ids share Hangar_Handler but have
    // different words, so each table entry has to be followed separately.
    s32 id;
    u32 word, fn;
  } classes[] = {
      {kScreenHangar, 0x1E03BF30, GAME_FN_TYPE(Hangar_Handler)::addr},
      {kScreenRecordsA, 0x1E03BF40, GAME_FN_TYPE(Hangar_Handler)::addr},
      {kScreenRecordsB, 0x1E03BF50, GAME_FN_TYPE(Hangar_Handler)::addr},
      {kScreenShop, 0x1E03BF60, GAME_FN_TYPE(Shop_Handler)::addr},
      {kScreenMenuHost, 0x1E03BF70, GAME_FN_TYPE(MenuHost_Handler)::addr},
      {kScreenShopRedirect, 0x1E03BF80, GAME_FN_TYPE(Shop_RedirectHandler)::addr},
  };
  // The words have to be in the table before the empty function is registered, because that
  // registration is the step that brings them into the lookup. Planted after it, they would not be
  // found by the checks below.
  for (const auto& c : classes) g_ObjClassTable[c.id]->handler = ObjHandler(c.word);
  m.function<void()>("rebuild", [](Game) {});
  for (const auto& c : classes) {
    // Two failed lookups would both give null and compare equal, so the word must first be shown
    // to resolve. The assertion ends the test at the first id that does not, and prints that id.
    ASSERT_NE(recomp_lookup(c.word), nullptr) << c.id;
    EXPECT_EQ(recomp_lookup(c.word), recomp_lookup(c.fn)) << c.id;
  }
}

// The layer effect at class 51's word, the model object at 57's; the backdrop at whichever of
// 54 and 55 does not hold the presentation camera's handler (the other is reported once and
// left as it is).
TEST(HangarRegistration, TheHandlersStandAtTheirClassTableWords) {
  // The test plants one of the two possible layouts: the camera's handler at kHangarClassA and a
  // made-up word at kHangarClassB, which leaves B as the place for the backdrop.
  GameMachine m;
  // Three made-up words, different from each other and from the six of the screens' test, so a
  // match can come only from the class entry that holds the word.
  constexpr u32 kLayerWord = 0x1E03BF00, kModelWord = 0x1E03BF10, kBackdropWord = 0x1E03BF20;
  g_ObjClassTable[kViewFxLayerClass]->handler = ObjHandler(kLayerWord);
  g_ObjClassTable[kHangarModelClass]->handler = ObjHandler(kModelWord);
  // This is the handler's real address and not a made-up word, since the choice between the two
  // classes depends on recognising it.
  g_ObjClassTable[kHangarClassA]->handler = ObjHandler(GAME_FN_TYPE(HangarCam_Handler)::addr);
  g_ObjClassTable[kHangarClassB]->handler = ObjHandler(kBackdropWord);
  // Standard error is captured around the registration alone, so the text checked at the end comes
  // from this step.
  const std::string report = capture_stderr([&] { m.function<void()>("rebuild", [](Game) {}); });
  EXPECT_EQ(recomp_lookup(kLayerWord), recomp_lookup(GAME_FN_TYPE(ViewFx_LayerHandler)::addr));
  EXPECT_EQ(recomp_lookup(kModelWord), recomp_lookup(GAME_FN_TYPE(HangarView_AircraftHandler)::addr));
  EXPECT_EQ(recomp_lookup(kBackdropWord), recomp_lookup(GAME_FN_TYPE(HangarView_Handler)::addr));
  // Guards the comparison just above for the backdrop, where null on both sides would also have
  // counted as equal.
  ASSERT_NE(recomp_lookup(kBackdropWord), nullptr);
  // The camera's address must still lead to a function other than the backdrop's. This would fail
  // if the backdrop's handler had been put at both classes instead of at B alone.
  EXPECT_NE(recomp_lookup(GAME_FN_TYPE(HangarCam_Handler)::addr),
            recomp_lookup(GAME_FN_TYPE(HangarView_Handler)::addr));
  // The report is printed the first time only; an earlier test may have seen it.
  if (!report.empty()) { EXPECT_NE(report.find("HangarCam_Handler"), std::string::npos) << report; }
}

}  // namespace
