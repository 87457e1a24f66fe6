// The campaign map's selection picture (state 14) through the software GE: the routes from the
// player's area grow segment by segment with the state's timer, only when the state was entered
// from another one, and the cursor's lines cross at the selected location.
#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/frontend/map/map_screen.h"
#include "game/frontend/title_kit.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hud/hud.h"
#include "game/menu/cursor/cursor_bar.h"
#include "tests/game/frontend/front_ge_fixture.h"

namespace {

constexpr u32 kSelectSheet = 0x09600000, kSelectWork = 0x096B0000, kSelectBlock = 0x096B0100, kSelectRoute = 0x096B0200;

class MapSelectGe : public FrontGeTest {
 protected:
  void SetUp() override {
    FrontGeTest::SetUp();
    m.fake(Color_Scale, [](Game, u32 colour, f32) { return colour; });
    // Every picture of the sheet is 16 texels square.
    m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32 entry, s32 picture) {
      const u32 at = kSelectSheet + 0x100 * static_cast<u32>(entry) + 0x40 * static_cast<u32>(picture);
      const u16 uv[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
      for (s32 i = 0; i < 4; ++i) {
        Ptr<SheetCorner>(at)[i].u = uv[i][0];
        Ptr<SheetCorner>(at)[i].v = uv[i][1];
      }
      return at;
    });
    m.fake(Res_GetByName);
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_SetTexFilter);
    // The rest of the picture is left out: the routes and the cursor alone.
    m.fake(MapScreen_DrawFrame);
    m.fake(MapScreen_DrawMap);
    m.fake(MapScreen_DrawTitleLabels);
    m.fake(MapScreen_DrawRegionLabels);
    m.fake(MapScreen_DrawIcons);
    m.fake(MapScreen_DrawMarkers);
    m.fake(MapScreen_DrawPreviewArrows);
    m.fake(MapScreen_DrawSelectedRoute);
    k_MapKitShape->gapStart = 0.0;
    k_MapKitShape->gapEnd = 0.0;
    k_MapKitShape->halfWidth = 3.0f;
    g_MapLocationPlaces[0]->place = MapPlace{100, 100};
    g_MapLocationPlaces[5]->place = MapPlace{300, 100};
    g_MapLocationPlaces[6]->place = MapPlace{300, 200};
    *MapRouteP(kSelectRoute) = MapRoute{8, 6, -1, {0, 5, 6, -1, -1}};
    const MapNodeBlockP block(kSelectBlock);
    for (s32 i = 0; i < 40; ++i) block->routes[i] = 0;
    block->routes[0] = kSelectRoute;
    work->nodeBlock = kSelectBlock;
    work->selectedNode = 6;
    MapStateRecordP r = work.at(&MapWork::stateRecord);
    r->mapState = 14;
    r->viewZoom = 1.0f;
    r->fade = 1.0f;
    // The selected location's icon left the cursor's place; the cursor's lines start there.
    *g_MapLastSpritePos = MapPlace{200, 240};
    *g_CursorTrailFrom = CursorTrailPoint{200, 240};
  }
  void at(s32 timer, u8 previous) {
    work->stateRecord.timer = timer;
    work->stateRecord.prevState = previous;
    draw([&] { MapScreen_DrawSelect(g(), work); });
  }
  bool drawn(s32 x, s32 y) const { return px(x, y) != 0x7FFF; }

  MapWorkP work{kSelectWork};
};

TEST_F(MapSelectGe, TheRoutesGrowWithTheTimerAndTheCursorCrossesTheLocation) {
  at(4, 13);  // half of the first segment, none of the second
  EXPECT_TRUE(drawn(150, 100));
  EXPECT_FALSE(drawn(250, 100));
  EXPECT_FALSE(drawn(300, 150));
  // The cursor's lines through (200, 240), across the screen.
  EXPECT_TRUE(drawn(200, 30));
  EXPECT_TRUE(drawn(450, 240));
  EXPECT_FALSE(drawn(450, 200));
  at(20, 13);  // both segments whole
  EXPECT_TRUE(drawn(250, 100));
  EXPECT_TRUE(drawn(300, 150));
  EXPECT_FALSE(drawn(300, 250));
  // Re-entered from itself (a step along the routes): drawn whole at once.
  at(0, 14);
  EXPECT_TRUE(drawn(250, 100));
  EXPECT_TRUE(drawn(300, 150));
}

}  // namespace
