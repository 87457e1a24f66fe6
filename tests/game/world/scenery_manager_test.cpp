// The scenery manager: creation with and without the environment block (the random records),
// the spawns of the field and the clusters, the sun direction, and the late update's
// camera-facing matrix and relit puff fans.
#include <cmath>

#include "game/gfx/view/view.h"
#include "tests/game/world/scenery_fixture.h"

namespace {

using namespace scenery_mem;

class SceneryManager : public SceneryTest {
 protected:
  void send(u8 msg) { Scenery_ManagerHandler(g(), object(), msg, 0); }
  Ptr<SceneryManagerWork> work() const { return Ptr<SceneryManagerWork>(kObject + offsetof(GameObject, work)); }
  void view(Vec4 d) { g_ViewState->forward = d; }
  // All twelve colours and both opacities alike.
  void plant_colours(f32 colour, f32 opacity) {
    for (s32 i = 0; i < 12; ++i) env()->puff_colours[i] = colour;
    env()->puff_opacity[0] = env()->puff_opacity[1] = opacity;
  }
  u32 alpha(s32 r, s32 i) const { return row(r)[i].colour >> 24; }
};

TEST_F(SceneryManager, WithoutTheEnvironmentBlockTheRecordsAreRandom) {
  env_found = false;
  send(MSG_CREATE);
  const s32 n = g_SceneryDefaults->count;
  ASSERT_GT(n, 0);
  for (s32 i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const ClusterRecordP r = g_SceneryRandomClusters[i];
    EXPECT_EQ(r->y, 200);
    EXPECT_GE(r->x, -2560);
    EXPECT_LT(r->x, 2560);
    EXPECT_LE(1024, r->size_floor);
    EXPECT_LE(r->size_floor, r->size);
    EXPECT_LT(r->size, 16384);
    EXPECT_LT(r->heading, 180);
    EXPECT_GE(r->puffs, 2);
    EXPECT_LE(r->puffs, 11);
    EXPECT_GE(r->spread_x, r->size / 2);
    EXPECT_LT(r->spread_x, r->size * 2);
  }
  EXPECT_EQ(g_SceneryRandomClusters[n]->size, 0);
  EXPECT_EQ(work()->angle.addr(), *g_SceneryPuffTable);
  EXPECT_EQ(work()->count.addr(), g_SceneryDefaults.addr + 56);
  EXPECT_EQ(trace, (std::vector<std::string>{"spawn 48 0 00 0 0"}));
}

// A default count above the random table's 32 records fills the 32 only.
TEST_F(SceneryManager, ADefaultCountAboveTheTableFillsItsThirtyTwoRecords) {
  env_found = false;
  g_SceneryDefaults->count = 40;
  *g_SceneryDitherIndex = 0x5A5A5A5A;  // the word after the table
  send(MSG_CREATE);
  EXPECT_EQ(g_SceneryRandomClusters[31]->y, 200);
  EXPECT_EQ(*g_SceneryDitherIndex, 0x5A5A5A5A);
}

TEST_F(SceneryManager, WithoutThePuffTextureTheManagerEndsItself) {
  puff_texture = false;
  send(MSG_CREATE);
  send(MSG_UPDATE);
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(trace, (std::vector<std::string>{"state 2"}));
  EXPECT_EQ(*g_SceneryPuffTexture, 0u);
}

TEST_F(SceneryManager, CreationPointsAtTheBlockAndNormalisesTheNormals) {
  send(MSG_CREATE);
  EXPECT_EQ(*g_SceneryPuffTexture, kPuffTexture);
  EXPECT_EQ(work()->count.addr(), kEnv + 896);
  EXPECT_EQ(work()->colours.addr(), kEnv + 836);
  EXPECT_EQ(work()->angle.addr(), kEnv + 596);
  EXPECT_EQ(work()->opacity.addr(), kEnv + 884);
  const f32 h = std::sqrt(0.5f);
  EXPECT_EQ(*g_SceneryPuffNormals[0], (Vec4{0, 0, -1, 1}));
  EXPECT_FLOAT_EQ(g_SceneryPuffNormals[2]->x, h);
  EXPECT_FLOAT_EQ(g_SceneryPuffNormals[2]->y, h);
  EXPECT_EQ(g_SceneryPuffNormals[2]->w, 1.0f);
}

// The clusters come on the first update, each reading its index while it is created; later
// updates spawn only with the refresh flag, and then only for the added records.
TEST_F(SceneryManager, ClustersAreSpawnedOnceAndForAddedRecordsOnRefresh) {
  env()->cluster_count = 3;
  send(MSG_CREATE);
  trace.clear();
  send(MSG_UPDATE);
  EXPECT_EQ(spawned_indices, (std::vector<s32>{0, 1, 2}));
  EXPECT_EQ(trace[0], "spawn 47 4 00 " + std::to_string(kObject));
  EXPECT_EQ(*g_ScenerySunDir, (Vec4{0, 0, 1, 1}));
  env()->cluster_count = 5;
  send(MSG_UPDATE);
  EXPECT_EQ(spawned_indices.size(), 3u);
  *g_StageRefreshFlag = 1;
  env()->sun_azimuth = 90.0f;
  send(MSG_UPDATE);
  EXPECT_EQ(spawned_indices, (std::vector<s32>{0, 1, 2, 3, 4}));
  EXPECT_NEAR(g_ScenerySunDir->y, -1.0f, 1e-6);
  EXPECT_NEAR(g_ScenerySunDir->z, 0.0f, 1e-6);
  env()->cluster_count = 2;  // a shrinking count spawns nothing
  send(MSG_UPDATE);
  EXPECT_EQ(spawned_indices.size(), 5u);
}

// The block has room for 32 records: a larger count, as a replaced environment block may give,
// spawns the clusters of those 32, on the first update and on a refresh alike.
TEST_F(SceneryManager, ACountAboveTheRecordsSpawnsTheirThirtyTwoClusters) {
  for (const s32 count : {40, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    spawned_indices.clear();
    *g_StageRefreshFlag = 0;
    env()->cluster_count = count;
    send(MSG_CREATE);
    send(MSG_UPDATE);
    ASSERT_EQ(spawned_indices.size(), 32u);
    EXPECT_EQ(spawned_indices.back(), 31);
    *g_StageRefreshFlag = 1;
    send(MSG_UPDATE);
    EXPECT_EQ(spawned_indices.size(), 32u);
  }
}

TEST_F(SceneryManager, AViewStraightUpUsesTheReplacementUp) {
  send(MSG_CREATE);
  view(Vec4{0, 1, 0, 0});
  send(MSG_LATE_UPDATE);
  const MtxP m = g_SceneryBillboardMtx.ptr();
  const f32 side[4] = {-1, 0, 0, 0}, up[4] = {0, 0, 1, 0}, d[4] = {0, 1, 0, 0}, last[4] = {0, 0, 0, 1};
  for (s32 c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(m->m[0][c], side[c]) << c;
    EXPECT_FLOAT_EQ(m->m[1][c], up[c]) << c;
    EXPECT_FLOAT_EQ(m->m[2][c], d[c]) << c;
    EXPECT_FLOAT_EQ(m->m[3][c], last[c]) << c;
  }
}

// A horizontal view with the sun straight ahead: a corner's sun weight is a half, so its alpha
// is the opacity × 255 × the group factor. An opacity of 256/255 makes 256, a byte of 0.
TEST_F(SceneryManager, TheAlphaGroupsFadeAndWrap) {
  send(MSG_CREATE);
  *g_ScenerySunDir = Vec4{0, 0, 1, 1};
  view(Vec4{0, 0, 1, 0});
  g_Gfx->ditherIndex = 9;
  struct Case {
    const char* what;
    f32 opacity;
    Vec4 d;
    u32 group0, group1, group4;
  };
  const f32 c = std::sqrt(1.0f - 0.75f * 0.75f);
  for (const Case& k : {Case{"horizontal", 0.8f, {0, 0, 1, 0}, 204, 178, 102},
                        Case{"a product of 256", 256.0f / 255.0f, {0, 0, 1, 0}, 0, 224, 128},
                        Case{"looking down at 0.75: half faded", 0.8f, {0, -0.75f, c, 0}, 102, 89, 51}}) {
    SCOPED_TRACE(k.what);
    plant_colours(0.5f, k.opacity);
    view(k.d);
    send(MSG_LATE_UPDATE);
    if (k.d.y == 0.0f) {
      EXPECT_EQ(alpha(0, 1), k.group0);
      EXPECT_EQ(alpha(4, 1), k.group1);
      EXPECT_EQ(alpha(16, 1), k.group4);
    } else {
      // The sun weight is not a half here: the ratios of the groups still hold.
      EXPECT_NEAR(alpha(0, 1) / 2.0, alpha(16, 1), 1.0);
    }
  }
  EXPECT_EQ(*g_SceneryDitherIndex, 9);
}

// Relit rows of one vertex share their colour but for the alpha byte.
TEST_F(SceneryManager, RowsOfOneVertexDifferOnlyInAlpha) {
  for (s32 i = 0; i < 12; ++i) env()->puff_colours[i] = 0.1f * static_cast<f32>(i % 6) + 0.2f;
  env()->puff_opacity[0] = 0.9f, env()->puff_opacity[1] = 0.3f;
  send(MSG_CREATE);
  send(MSG_UPDATE);
  view(Vec4{0.6f, -0.48f, 0.64f, 0});
  send(MSG_LATE_UPDATE);
  for (s32 i = 0; i < 6; ++i) {
    EXPECT_NE(row(0)[i].colour & 0xFFFFFF, 0u);
    for (s32 r = 1; r < kSceneryPuffRows; ++r) {
      EXPECT_EQ(row(r)[i].colour & 0xFFFFFF, row(0)[i].colour & 0xFFFFFF) << r << " " << i;
      EXPECT_EQ(row(r)[i].u, row(r % 4)[i].u);
    }
    EXPECT_GT(alpha(0, i), alpha(28, i));
  }
}

}  // namespace
