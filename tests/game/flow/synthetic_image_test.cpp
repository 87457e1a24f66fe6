// The synthetic disc's drawing data on the whole road, in-process: the aircraft the hangar hands
// a new campaign's mission is found with its model and texture, the chase view looks along the
// flight, and the gun's shots find their tracer textures.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/navigation/navigation.h"
#include "game/player/player.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/replay/track_recorder.h"
#include "game/weapons/gun.h"
#include "tests/game/flow/road_fixture.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_image.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/synthetic_stage.h"

namespace {

constexpr s8 kImageSortieScreen = 12;
constexpr s8 kImageChaseView = 2;
// The front end's walk; in flight the view changes twice (nose, cockpit, chase), then a burst of
// the gun: the run ends with the shots in the air.
constexpr u32 kImageViewAt = 2140, kImageBurstAt = 2210, kImageVblanks = 2220;

class SyntheticImage : public RoadBootTest {
 protected:
  // Boots the road's disc with the front end's pad script and a burst of the gun, and runs it.
  void run() {
    plant_road(game);
    // The front end's presses end once the sortie is asked for: START in the flight would pause it.
    boot_road(kImageVblanks, synthetic_front_script(kSyntheticSortieBy) + "@" + std::to_string(kImageViewAt) +
                                 " select\n+4 none\n+26 select\n+4 none\n@" + std::to_string(kImageBurstAt) +
                                 " cross\n+10 none\n");
  }

  // The name of a resource registry entry (the graphics slots keep their entries).
  static std::string entry_name(u32 entry) {
    if (entry == 0) return {};
    const CdiEntryP e(entry);
    return std::string(e->name, strnlen(e->name, sizeof e->name));
  }
};

TEST_F(SyntheticImage, TheCampaignsAircraftFliesWithItsModelAndItsShotsGetTracerTextures) {
  run();
  ASSERT_EQ(g_Nav->screen, kImageSortieScreen);
  // The hangar handed the mission the campaign's first aircraft, and the launch loaded its
  // files: the player's object carries the model and colour texture filed under its names.
  EXPECT_EQ(Config_CurrentAircraft(g(), g_Config.ptr()), kSyntheticRoadAircraft);
  const ObjectP player = *g_PlayerTransform;
  ASSERT_TRUE(player);
  ASSERT_GT(player->model_slot, 0);
  ASSERT_LT(player->model_slot, kGfxModelSlots);
  ASSERT_GT(player->texture_slot, 0);
  ASSERT_LT(player->texture_slot, kGfxModelSlots);
  EXPECT_GT(player->model_node_count, 0);
  char name[16];
  std::snprintf(name, sizeof name, "PL%02d_M", kSyntheticRoadAircraft);
  EXPECT_EQ(entry_name(g_Gfx->models[player->model_slot].model_entry), name);
  std::snprintf(name, sizeof name, "PL%02d_%d_T", kSyntheticRoadAircraft, kSyntheticColour);
  EXPECT_EQ(entry_name(g_Gfx->models[player->texture_slot].texture_entry), name);

  // The chase view reads the aircraft's row: its eye behind the aircraft, looking along the
  // flight (+z).
  EXPECT_EQ(Config_GetByte322(g(), g_Config.ptr()), kImageChaseView);
  EXPECT_GT(g_ViewState->target.z, 10.0f);

  // The gun's start filed both tracer textures as textures (graphics slots); the burst's shots
  // are in the air and the tracer pass sorted them into its batches.
  ASSERT_LT(*g_TracerTexA, kGfxModelSlots);
  ASSERT_LT(*g_TracerTexB, kGfxModelSlots);
  EXPECT_EQ(entry_name(g_Gfx->models[*g_TracerTexA].texture_entry), "TRACER_A_T");
  EXPECT_EQ(entry_name(g_Gfx->models[*g_TracerTexB].texture_entry), "TRACER_B_T");
  s32 live = 0, sorted = 0;
  for (s32 i = 0; i < static_cast<s32>(kBulletCount); ++i) {
    live += g_BulletPool[i]->active != 0;
    sorted += g_BulletPool[i]->active != 0 && g_BulletPool[i]->draw_class != 0;
  }
  EXPECT_GT(live, 0);
  EXPECT_EQ(sorted, live);
}

}  // namespace

namespace {

// The disc's track recorder constants: a position anywhere on the map is kept in its i16 steps
// from the stage's centre, and a heading of either sign comes back within one of its 256 steps.
TEST_F(SyntheticImage, TheTrackRecorderKeepsPositionsOnTheMapAndHeadings) {
  plant_road(game);
  game.plant_into(m);
  GuestFrame f(g());
  const TrackStateP t = f.alloc<TrackState>();
  const Ptr<Vec4> v = f.alloc<Vec4>();
  constexpr f32 kEdge = 2.0f * SyntheticStage::kStageCentre - 16.0f;
  for (const Vec4& p : {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{kEdge, 1008.0f, kEdge, 1.0f},
                        Vec4{SyntheticStage::kStageCentre + 1600.0f, 4992.0f, SyntheticStage::kStageCentre - 800.0f}}) {
    *v = p;
    TrackRec_EncodePosition(g(), t, v);
    EXPECT_EQ(t->x * 16.0f + SyntheticStage::kStageCentre, p.x);
    EXPECT_EQ(t->y * 16.0f, p.y);
    EXPECT_EQ(t->z * 16.0f + SyntheticStage::kStageCentre, p.z);
  }
  t->status = kTrackFirst;  // the yaw
  for (f32 yaw : {-3.1f, -1.2f, 0.0f, 0.7f, 3.1f}) {
    *v = Vec4{0.0f, yaw, 0.0f, 0.0f};
    TrackRec_EncodeHeading(g(), t, v);
    EXPECT_NEAR(TrackRec_DecodeHeading(g(), t), yaw, 2.0f * 3.1416f / 256.0f) << yaw;
  }
}

}  // namespace
