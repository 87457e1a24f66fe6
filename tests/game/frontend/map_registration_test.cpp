// The campaign map's drawing kit, nodes, markers and routes at their addresses under their
// names, the module's data with its sizes, and its entry in the start-up's constructor list.
#include "game/frontend/map/map_kit.h"
#include "game/frontend/map/map_markers.h"
#include "game/frontend/map/map_nodes.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

TEST(MapRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  // The checks below never name m, yet they read the machine's memory through global pointers, so
  // it has to be built first and stay alive to the end of the test.
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(MapScreen_SetState),
      FUNCTION_AT(MapScreen_InitKit),
      FUNCTION_AT(MapScreen_DrawFrame),
      FUNCTION_AT(MapScreen_DrawMap),
      FUNCTION_AT(MapScreen_DrawIcons),
      FUNCTION_AT(MapScreen_DrawMapB),
      FUNCTION_AT(MapScreen_DrawMapC),
      FUNCTION_AT(MapScreen_DrawSprite),
      FUNCTION_AT(MapScreen_DrawSpriteAt),
      FUNCTION_AT(MapScreen_DrawSpriteAtKeep),
      FUNCTION_AT(MapScreen_GetCursorPos),
      FUNCTION_AT(MapScreen_DrawMissionMarker),
      FUNCTION_AT(MapScreen_DrawSelectFrame),
      FUNCTION_AT(MapScreen_DrawGradeMarker),
      FUNCTION_AT(MapScreen_DrawLevelGauge),
      FUNCTION_AT(MapScreen_DrawTitleLabels),
      FUNCTION_AT(MapScreen_DrawRegionLabels),
      FUNCTION_AT(MapScreen_DrawRegionLabelsZoomed),
      FUNCTION_AT(MapScreen_DrawOpeningText),
      FUNCTION_AT(MapScreen_DrawReveal),
      FUNCTION_AT(MapScreen_DrawCrosshair),
      FUNCTION_AT(MapScreen_Unused),
      FUNCTION_AT(MapScreen_StaticInit),
      FUNCTION_AT(MapScreen_BuildNodes),
      FUNCTION_AT(MapScreen_FindRoute),
      FUNCTION_AT(MapScreen_StepRoute),
      FUNCTION_AT(MapScreen_FindLinkedNode),
      FUNCTION_AT(MapScreen_IsMarkerOfLastMission),
      FUNCTION_AT(MapScreen_UpdateProgressBits),
      FUNCTION_AT(MapScreen_OpenMissionWindow),
      FUNCTION_AT(MapScreen_CloseMissionWindows),
      FUNCTION_AT(MapScreen_DrawMarkers),
      FUNCTION_AT(MapScreen_DrawEventSite),
      FUNCTION_AT(MapScreen_DrawRoutes),
      FUNCTION_AT(MapScreen_DrawSelectedRoute),
      FUNCTION_AT(MapScreen_DrawPreviewArrows),
      FUNCTION_AT(MapScreen_DrawAllyArrow),
      FUNCTION_AT(MapScreen_DrawEnemyArrow),
      FUNCTION_AT(MapScreen_DrawMarkerAt),
      FUNCTION_AT(MapScreen_DrawMarkerMove),
      FUNCTION_AT(MapScreen_DrawMarkerSlide),
      FUNCTION_AT(MapScreen_DrawMarkerFadeIn),
      FUNCTION_AT(MapScreen_DrawMarkerFadeOut),
      FUNCTION_AT(MapScreen_DrawSiteFadeOut),
      FUNCTION_AT(MapScreen_PlayEventScene0),
      FUNCTION_AT(MapScreen_PlayEventScene1),
      FUNCTION_AT(MapScreen_PlayEventScene2),
      FUNCTION_AT(MapScreen_PlayEventScene3),
      FUNCTION_AT(MapScreen_PlayEventScene4),
      FUNCTION_AT(MapScreen_PlayEventScene5),
      FUNCTION_AT(MapScreen_PlayEventScene6),
      FUNCTION_AT(MapScreen_PlayEventScene7),
      FUNCTION_AT(MapScreen_PlayEventScene8),
      FUNCTION_AT(MapScreen_PlayEventScene9),
      FUNCTION_AT(MapScreen_PlayEventScene10),
      FUNCTION_AT(MapScreen_PlayEventScene11),
  });
  // The last number is the size in bytes of the whole object, so a longer table or a wider record
  // has to be matched here. Routes are 8-byte records, 55 of them in 440 bytes; chapter grids are
  // 24-byte steps, 42 of them in 1008. The name strings have 16 bytes each, terminator included.
  expect_data_at({
      {g_MapSheet.addr, "g_MapSheet", 36},
      {g_MapLastSpritePos.addr, "g_MapLastSpritePos", 4},
      {g_MapCrosshairPos.addr, "g_MapCrosshairPos", 4},
      {k_MapKitShape.addr, "k_MapKitShape", 80},
      {k_MapSheetName.addr, "k_MapSheetName", 16},
      {k_MapTextureName.addr, "k_MapTextureName", 16},
      {k_MapFontTextureName.addr, "k_MapFontTextureName", 16},
      {k_MapFrameTextureName0.addr, "k_MapFrameTextureName0", 16},
      {k_MapFrameTextureName1.addr, "k_MapFrameTextureName1", 16},
      {k_MapFrameTextureName2.addr, "k_MapFrameTextureName2", 16},
      {k_MapMarkerTextureName.addr, "k_MapMarkerTextureName", 16},
      {k_MapGaugeTextureName.addr, "k_MapGaugeTextureName", 16},
      {g_MapLocationPlaces.addr, "g_MapLocationPlaces", 150},
      {g_CampaignChapters.addr, "g_CampaignChapters", 32},
      {g_CampaignChapterGrids.addr, "g_CampaignChapterGrids", 1008},
      {g_MapRoutes.addr, "g_MapRoutes", 440},
      {g_MapLocations.addr, "g_MapLocations", 384},
      {g_MapAreaViews.addr, "g_MapAreaViews", 128},
      {g_MapMarkers.addr, "g_MapMarkers", 192},
      {k_MapMarkerShape.addr, "k_MapMarkerShape", 32},
  });
}

// Building the machine is the only set-up: no module function is called before the values are
// read. One string, one float and two address tables are sampled, not each global listed above.
TEST(MapRegistration, TheStartValuesAreWrittenAtReset) {
  GameMachine m;
  // Compares the characters up to the terminator, not the pointers. The name takes 10 of its 16
  // bytes with the terminator; the bytes after it are not looked at.
  EXPECT_STREQ(Ptr<const char>(k_MapSheetName.addr).host(), "map_sheet");
  // An exact comparison is enough because -2.0 has an exact binary form.
  EXPECT_EQ(k_MapKitShape->bandH, -2.0f);
  // The chapters' grids lie in the grid table, inside its room.
  for (s32 c = 1; c < kMapChapters; ++c) {
    // The loop starts at 1, so chapter 0's record is not held to the grid table.
    const CampaignChapter ch = *g_CampaignChapters[c];
    // The lower bound also catches a grid address left at 0.
    EXPECT_GE(ch.grid, g_CampaignChapterGrids.addr) << c;
    // A chapter takes rows times steps records of 24 bytes: two rows of three steps take 6 * 24 =
    // 144 bytes. The sum is the address just past the last step, so it may equal the end of the
    // table, hence LE and not LT.
    EXPECT_LE(ch.grid + 24u * static_cast<u32>(ch.rows * ch.steps),
              g_CampaignChapterGrids.addr + 24u * kChapterGridSteps)
        << c;
  }
  // Each location's area view is its entry of the view table.
  EXPECT_EQ(g_MapLocations[3]->areaView, g_MapAreaViews[3].addr());
}

}  // namespace
