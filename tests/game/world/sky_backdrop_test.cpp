// The sky backdrop: creation with and without the environment block, the set-up's keys and
// dome, the update's colours and fog, the draw's lights, dome and horizon sub-list, the dome
// run through the software GE, and the handler's messages.
#include <cmath>
#include <utility>

#include "game/effects/trail.h"
#include "game/flow/event_scene.h"
#include "game/libc/libc.h"
#include "game/world/sky.h"
#include "game/world/stage.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kEnv = 0x09700000;
constexpr u32 kSky = 0x09701000;
constexpr u32 kCam = 0x09701200;
constexpr u32 kHeap = 0x09710000;
constexpr u32 kMatrices = 0x09720000;

// Colours whose channels convert exactly: 255, 127 and 63.
constexpr f32 kZenithLow[3] = {1.0f, 0.5f, 0.25f};
constexpr f32 kHorizonLow[3] = {0.25f, 1.0f, 0.5f};
constexpr f32 kZenithHigh[3] = {0.5f, 0.25f, 1.0f};
constexpr f32 kHorizonHigh[3] = {1.0f, 1.0f, 0.25f};

class SkyBackdropTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kCam);
    camera()->pos = Vec4{0, 0, 0, 0};
    camera_axis(Vec4{0, 0, 1, 0});
    fake_draw_calls();
    m.fake(libc::memalign, [](Game, u32, u32) { return Ptr<void>(kHeap); });
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
      if (name.addr() == k_FxEnvironmentName.addr()) return env_found ? kEnv : 0;
      return m.peek_str(name.addr()) == "sky_sprite" ? 77 : 0;
    });
    m.fake(Scene_IsActive, [this](Game) { return scene_active; });
    main_lights = &m.fake(Gfx_SetMainLight);
    second_lights = &m.fake(Gfx_SetSecondLight);
    plant_env();
  }

  // The camera block's third row: from the look-at point to the eye.
  void camera_axis(Vec4 v) {
    const f32 row[4] = {v.x, v.y, v.z, v.w};
    for (s32 i = 0; i < 4; ++i) g_CameraBlock->m[2][i] = row[i];
  }
  ObjectP sky() const { return ObjectP(kSky); }
  ObjectP camera() const { return ObjectP(kCam); }
  SkyWorkP work() const { return sky_work(sky()); }
  Ptr<StageEnv> env() const { return Ptr<StageEnv>(kEnv); }
  s32 send(u8 msg) { return Sky_Handler(g(), sky(), msg, 0); }
  void create_and_setup() {
    send(MSG_CREATE);
    send(kSkyMsgSetup);
  }

  // Both sides alike: rows 0 and 1 the zenith colour, rows 2 to 10 the horizon colour, at each
  // altitude. Ring 4 is the last above the horizon (n = 4). Band 0 to 10; fog 100 to 50 (the dome
  // radius 50).
  void plant_env() {
    for (u32 a = 0; a < sizeof(StageEnv); a += 4) m.poke<u32>(kEnv + a, 0);
    const Ptr<StageEnv> e = env();
    for (s32 r = 0; r < 11; ++r)
      for (s32 c = 0; c < 3; ++c) {
        const f32 low = r < 2 ? kZenithLow[c] : kHorizonLow[c], high = r < 2 ? kZenithHigh[c] : kHorizonHigh[c];
        e->sky_a_low[r][c] = e->sky_b_low[r][c] = low;
        e->sky_a_high[r][c] = e->sky_b_high[r][c] = high;
      }
    for (s32 c = 0; c < 3; ++c) {
      e->fog_a_low[c] = 0.1f, e->fog_a_high[c] = 0.3f;
      e->fog_b_low[c] = 0.5f, e->fog_b_high[c] = 0.9f;
    }
    e->altitude_band[0] = 0.0f, e->altitude_band[1] = 10.0f;
    e->fog_distances[0] = 100.0f, e->fog_distances[1] = 50.0f;
    const f32 front[9] = {80, 60, 40, 20, 10, -10, -30, -50, -70};
    for (s32 r = 0; r < 9; ++r) e->ring_front[r] = e->ring_back[r] = front[r];
    e->main_light_elevation[0] = e->main_light_elevation[1] = 90.0f;
  }

  // The draws of a list from `from`: each vertex address with the primitive words after it.
  using Draws = std::vector<std::pair<u32, std::vector<u32>>>;
  Draws draws(u32 from, u32 to) const {
    Draws out;
    for (u32 a = from; a < to; a += 4) {
      const u32 w = m.peek<u32>(a);
      if (w >> 24 == 0x01) out.push_back({w & 0xFFFFFF, {}});
      if (w >> 24 == 0x04 && !out.empty()) out.back().second.push_back(w);
      if (w >> 24 == 0x0B) out.push_back({0, {w}});  // RET
    }
    return out;
  }
  u32 array(s32 i) const { return (*g_SkyVertexArrays)[i] & 0xFFFFFF; }
  u32 strip(s32 s) const { return array(kSkyFirstStrip + s); }

  bool env_found = true;
  s32 scene_active = 0;
  FakeCalls<GfxStateP, Vec4CP, Vec4CP, Vec4CP>* main_lights = nullptr;
  FakeCalls<GfxStateP, Vec4CP, Vec4CP, Vec4CP>* second_lights = nullptr;
};

// ---- the dome through the software GE ---------------------------------------------------

// Seen from the side, orthographically: camera-relative x −120..120 and y −68..68 fill the
// screen (2 pixels a unit), depths inside the clip volume.
TEST_F(SkyBackdropTest, TheDomeCarriesTheBlendedRowsAtTheZenithAndTheHorizon) {
  struct Case {
    const char* what;
    f32 eye;
    const f32* zenith;
    const f32* horizon;
  };
  // The horizon ring moves down with the eye (to the world's zero height).
  for (const Case& c : {Case{"at the low end", -10.0f, kZenithLow, kHorizonLow},
                        Case{"at the high end", 10.0f, kZenithHigh, kHorizonHigh}}) {
    SCOPED_TRACE(c.what);
    list_slots(0);
    camera()->pos.y = c.eye;
    create_and_setup();
    send(kSkyMsgUpdate);
    EXPECT_FLOAT_EQ(work()->t, c.eye < 0 ? 0.0f : 1.0f);
    const MtxP proj(kMatrices);
    Mtx_Identity(g(), proj);
    proj->m[0][0] = 1.0f / 120, proj->m[1][1] = 1.0f / 68, proj->m[2][2] = 0.001f;
    screen(proj, {}, 0.0f);
    for (u32 w : {0xC9000000u, 0x48000000u | f24(1.0f), 0x49000000u | f24(1.0f), 0x4A000000u, 0x4B000000u})
      GeList_PutWord(g(), ge_current_list(), w);
    send(kSkyMsgDraw);
    run();
    const auto rgb = [](const f32* v) {
      return rgb5(static_cast<u32>(v[0] * 255), static_cast<u32>(v[1] * 255), static_cast<u32>(v[2] * 255));
    };
    EXPECT_EQ(px(240, 37), rgb(c.zenith));  // y 49.5 of the radius 50: inside the top fan
    const f32 horizon_y = std::fmax(-c.eye, kSkyLowerDrop);
    EXPECT_EQ(px(240, static_cast<s32>(136 - 2 * horizon_y)), rgb(c.horizon));
    EXPECT_EQ(px(240, 136 + 2 * 50 + 4), 0u);  // below the dome's bottom
  }
}

// ---- layouts ------------------------------------------------------------------------------

TEST_F(SkyBackdropTest, TheHorizonRingCountLaysOutTheBandTheUpperAndTheLowerStrips) {
  const u32 S = 0x04040032, F = 0x04050000 | kSkyFanVertices;
  struct Case {
    const char* what;
    f32 ring1, ring2;  // rings 3 to 8 follow ring 2
    s32 n;
  };
  for (const Case& c : {Case{"every ring above", 70, 60, 8}, Case{"only ring 1 above", 5, -5, 1},
                        Case{"ring 1 below: drawn as 1", -5, -6, 0}}) {
    SCOPED_TRACE(c.what);
    list_slots(0);
    const f32 front[9] = {80, c.ring1, c.ring2, c.ring2, c.ring2, c.ring2, c.ring2, c.ring2, c.ring2};
    for (s32 r = 0; r < 9; ++r) env()->ring_front[r] = front[r];
    create_and_setup();
    EXPECT_EQ(work()->horizon_rings, c.n);
    const s32 n = std::max(c.n, 1);
    EXPECT_FLOAT_EQ(work()->band_sine, std::sin(front[n - 1] * kSkyAngleUnit));
    send(kSkyMsgUpdate);
    const u32 from = ge_current_list()->writePtr;
    send(kSkyMsgDraw);
    const Draws want = {{strip(n - 1), {S}},
                        {array(kSkyTopFan), {F}},
                        {strip(0), std::vector<u32>(static_cast<size_t>(n - 1), S)},
                        {array(kSkyBottomFan), {F}},
                        {n < 8 ? strip(n) : array(kSkySkirt), std::vector<u32>(static_cast<size_t>(8 - n), S)}};
    EXPECT_EQ(draws(from, ge_current_list()->writePtr), want);
    // The horizon sub-list, in slot 1: band, upper strips, skirt, RET.
    const GeListP objects = ge_slot_context(0, kGeSlotObjects);
    EXPECT_EQ(*g_SkyHorizonList, objects->start);
    const Draws horizon = {{strip(n - 1), {S}},
                           {strip(0), std::vector<u32>(static_cast<size_t>(n - 1), S)},
                           {array(kSkySkirt), {S}},
                           {0, {0x0B000000}}};
    EXPECT_EQ(draws(*g_SkyHorizonList, objects->writePtr), horizon);
    EXPECT_EQ(*g_gfxCtxSlot, 0);
  }
}

TEST_F(SkyBackdropTest, TheSkirtFadesFromTheHorizonRowToTransparent) {
  create_and_setup();
  send(kSkyMsgUpdate);
  const SkyVertexP skirt((*g_SkyVertexArrays)[kSkySkirt]);
  const u32 horizon = g_SkyColourGrid[work()->horizon_rings + 1][0];
  EXPECT_EQ(horizon, 0xFF7FFF3Fu);
  for (s32 i = 0; i < kSkyStripVertices; ++i) {
    EXPECT_EQ(skirt[i].colour >> 24, i % 2 ? 0u : 255u) << i;
    EXPECT_EQ(skirt[i].colour & 0xFFFFFF, horizon & 0xFFFFFF) << i;
  }
  // The image's skirt: odd vertices one unit below the even ones, on the horizon ring.
  EXPECT_FLOAT_EQ(skirt[0].x, 1.0f);
  EXPECT_FLOAT_EQ(skirt[0].y, 0.0f);
  EXPECT_FLOAT_EQ(skirt[1].y, -1.0f);
  // Mirrored columns: column 24 closes the ring on column 0.
  const SkyVertexP strip0((*g_SkyVertexArrays)[kSkyFirstStrip]);
  EXPECT_NEAR(strip0[48].x, strip0[0].x, 1e-5f);
  EXPECT_NEAR(strip0[48].z, strip0[0].z, 1e-5f);
  EXPECT_EQ(strip0[48].colour, strip0[0].colour);
}

// ---- colours, fog and lights ----------------------------------------------------------------

TEST_F(SkyBackdropTest, TheFogColourWeightsTheSidesByTheCameraAxis) {
  create_and_setup();
  struct Case {
    const char* what;
    Vec4 axis;
    f32 weight;  // of side A
  };
  for (const Case& c : {Case{"straight up", {0, 1, 0, 0}, 0.5f}, Case{"straight down", {0, -1, 0, 0}, 0.5f},
                        Case{"level, toward the sun's heading", {1, 0, 0, 0}, 0.0f},
                        Case{"level, a quarter turn", {0, 0, 1, 0}, 0.5f}}) {
    SCOPED_TRACE(c.what);
    camera_axis(c.axis);
    send(kSkyMsgUpdate);
    const f32 want = 0.1f * c.weight + 0.5f * (1 - c.weight);  // t = 0: the low fog colours
    EXPECT_NEAR(g_Gfx->fogColour.x, want, 1e-6f);
    EXPECT_NEAR(g_Gfx->frameClearColour.x, want, 1e-6f);
  }
}

TEST_F(SkyBackdropTest, FogDistancesFollowTheStageExceptDuringAnEventScene) {
  create_and_setup();
  EXPECT_EQ(g_Gfx->fogNear, 100.0f);
  EXPECT_EQ(g_Gfx->fogFar, 50.0f);
  g_Gfx->fogNear = 1.0f, g_Gfx->fogFar = 2.0f;
  scene_active = 1;
  camera()->pos.y = 10.0f;
  send(kSkyMsgUpdate);
  EXPECT_EQ(g_Gfx->fogNear, 1.0f);
  EXPECT_EQ(g_Gfx->fogFar, 2.0f);
  EXPECT_NEAR(g_Gfx->fogColour.x, 0.3f * 0.5f + 0.9f * 0.5f, 1e-6f);  // still follows the sky (t = 1)
  scene_active = 0;
  send(kSkyMsgUpdate);
  EXPECT_EQ(g_Gfx->fogNear, 100.0f);
}

TEST_F(SkyBackdropTest, TheSecondLightAndItsRenderFlagFollowTheLightFlags) {
  create_and_setup();
  send(kSkyMsgUpdate);
  for (u32 flags : {0u, 1u, 0u}) {
    env()->light_flags = flags;
    g_Gfx->renderFlags = static_cast<u16>(0xF0F0 | (flags ^ 1));
    send(kSkyMsgDraw);
    EXPECT_EQ(g_Gfx->renderFlags, 0xF0F0 | flags);
  }
  EXPECT_EQ(main_lights->count(), 3u);
  EXPECT_EQ(second_lights->count(), 1u);
  // Elevation 90: the main light points straight down the vertical axis.
  const Vec4 dir = *std::get<1>(main_lights->calls[0]);
  EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
  EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
}

// ---- the handler ----------------------------------------------------------------------------

TEST_F(SkyBackdropTest, TheSetUpRunsOnceUnlessTheStageAsksForARefresh) {
  create_and_setup();
  EXPECT_EQ(work()->built, 1);
  EXPECT_EQ((*g_SkyRowsALow)[0].x, 1.0f);
  EXPECT_EQ((*g_SkyRowsALow)[0].w, kSkyBlendFactor);
  env()->sky_a_low[0][0] = 0.75f;
  send(kSkyMsgSetup);
  EXPECT_EQ((*g_SkyRowsALow)[0].x, 1.0f);
  *g_StageRefreshFlag = 1;
  send(kSkyMsgSetup);
  EXPECT_EQ((*g_SkyRowsALow)[0].x, 0.75f);
  *g_StageRefreshFlag = 0;
}

TEST_F(SkyBackdropTest, DestroyClearsTheBackdropWhateverItPointsToAndHighMessagesDoNothing) {
  send(MSG_CREATE);
  EXPECT_EQ(*g_SkyObject, kSky);
  EXPECT_EQ(sky()->subtype & 0xFFF, 4);
  *g_SkyObject = 0x12345678;
  send(MSG_DESTROY);
  EXPECT_EQ(*g_SkyObject, 0u);
  create_and_setup();
  const u32 from = ge_current_list()->writePtr;
  const f32 t = work()->t;
  camera()->pos.y = 10.0f;
  for (u32 msg = kSkyMessages; msg < 256; ++msg) EXPECT_EQ(send(static_cast<u8>(msg)), 0);
  EXPECT_EQ(ge_current_list()->writePtr, from);
  EXPECT_EQ(work()->t, t);
  EXPECT_EQ(*g_SkyObject, kSky);
}

// ---- mends ----------------------------------------------------------------------------------

TEST_F(SkyBackdropTest, AStageWithoutItsEnvironmentBlockHasDefaultsAndNoSecondLightOrSprites) {
  env_found = false;
  g_Gfx->fogNear = 7.0f;
  create_and_setup();
  EXPECT_EQ(g_Gfx->fogNear, 7.0f);  // not written at creation
  EXPECT_EQ(work()->rows_a_low.addr(), g_SkyDefaults.addr);
  EXPECT_EQ(*work()->light_flags, 0u);
  EXPECT_EQ(g_SkySprites->count, 0);
  EXPECT_EQ(work()->horizon_rings, 5);  // the defaults' ring 5 lies on the horizon
  send(kSkyMsgUpdate);
  send(kSkyMsgDraw);
  EXPECT_EQ(second_lights->count(), 0u);
  EXPECT_EQ(g_Gfx->fogFar, g_SkyDefaults->fog_distances[1]);
}

TEST_F(SkyBackdropTest, AnEqualBandGivesTheLowEndAndNoCameraLeavesTheFrameAlone) {
  env()->altitude_band[0] = env()->altitude_band[1] = 5.0f;
  create_and_setup();
  camera()->pos.y = 100.0f;
  send(kSkyMsgUpdate);
  EXPECT_EQ(work()->t, 0.0f);
  *g_ActiveCamera = ObjectP{};
  work()->t = 0.5f;
  g_Gfx->fogNear = 3.0f;
  const u32 from = ge_current_list()->writePtr;
  send(kSkyMsgUpdate);
  send(kSkyMsgDraw);
  EXPECT_EQ(work()->t, 0.5f);
  EXPECT_EQ(g_Gfx->fogNear, 3.0f);
  EXPECT_EQ(ge_current_list()->writePtr, from);
  EXPECT_EQ(main_lights->count(), 0u);
}

}  // namespace
