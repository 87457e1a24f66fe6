// The in-flight view-space effects: the layer effect's sound, orientation, freezing and
// restoring, the particle effect's speeds, respawns, levels and tint, and the level setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/view/view.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kEffect = 0x09400000;
constexpr u32 kCamera = 0x09400400;

// Gives both effects the same simple view: the eye at (1, 2, 3) looking along z, an identity view
// matrix and constants planted as 1. Results can then be compared exactly instead of within a
// tolerance.
class ViewFx : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kCamera);
    camera()->pos = Vec4{};
    m.plant(k_ViewFxUnit, 1.0f);
    m.plant(k_LookAtWeight, 1.0f);
    m.plant(k_MtxScaleW, 1.0f);
    const ViewStateP view = g_ViewState.ptr();
    view->eye = Vec4{1, 2, 3, 0};
    view->target = Vec4{1, 2, 4, 0};
    view->up = Vec4{0, 1, 0, 0};
    view->fovy = 0.75f;
    view->aspect = 1.0f;
    view->kind = 3;
    Mtx_Identity(g(), view.at(&ViewState::viewMatrix));
    // Each plane is a normal and a distance, so together they bound a box of 1000 units either way
    // on each axis, far larger than the effects drawn inside it. They go to view 1, the one the
    // layer faces are clipped against.
    const Vec4 box[6] = {{-1, 0, 0, 1000}, {1, 0, 0, 1000}, {0, -1, 0, 1000},
                         {0, 1, 0, 1000},  {0, 0, 1, 1000}, {0, 0, -1, 1000}};
    for (s32 k = 0; k < 6; ++k) view_planes(view, 1)[k] = box[k];
    *g_ft_delta_60HzTicks = 2.0f;
    fake_draw_calls();
    // The requested id stays readable in the returned value, so a test can tell which texture was
    // looked up: id 3 gives 0x30003, and the lookup by name gives 0x30077.
    m.fake(Res_GetById, [](Game, s32 id) { return 0x30000u + static_cast<u32>(id); });
    m.fake(Res_GetByName, [](Game, Ptr<const char>) { return 0x30077u; });
  }
  ObjectP effect() const { return ObjectP(kEffect); }
  ObjectP camera() const { return ObjectP(kCamera); }
};

// ---- the layer effect -----------------------------------------------------------------------

class Layer : public ViewFx {
 protected:
  void SetUp() override {
    ViewFx::SetUp();
    m.fake(Mission_GetElapsedFrames, [this](Game) { return mission_frames; });
    m.fake(View_GetMode, [this](Game) { return view_mode; });
    // Handles count up from 7, so a test can tell the first sound from its replacement and see
    // which one was stopped.
    triggers =
        &m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) { return next_handle++; });
    volumes = &m.fake(Snd_SetSeParam);
    stops = &m.fake(Snd_StopSe);
    *g_ViewFxLayerLevel = 0.5f;
    *g_ViewFxLayerA = ViewFxLayerParams{1, 1, 0.25f};
    *g_ViewFxLayerB = ViewFxLayerParams{1, 1, 0.5f};
    (*g_ViewFxLayerScroll)[0] = ViewFxLayerScroll{0.125f, 0.25f};
    (*g_ViewFxLayerScroll)[1] = ViewFxLayerScroll{0.375f, 0.5f};
    // Clearing the object first means that any field found set afterwards was written by the
    // create message.
    guest_fill(effect(), 0, sizeof(GameObject));
    send(MSG_CREATE);
  }
  void send(u8 msg) { ViewFx_LayerHandler(g(), effect(), msg, 0); }
  ViewFxLayerWorkP work() const { return ViewFxLayerWorkP(kEffect + 224); }
  Mtx orient() const { return work()->orient; }

  s32 mission_frames = 0, view_mode = 0, next_handle = 7;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* triggers = nullptr;
  FakeCalls<SndManagerP, s32, f32, SndPan<s32>, SndPitch<s32>>* volumes = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
};

TEST_F(Layer, CreationFacesForwardWithNoSound) {
  EXPECT_EQ(work()->sound, -1);
  // 255 equals no view mode, so the first update with the mission running sees a change of mode
  // and starts a sound.
  EXPECT_EQ(work()->viewMode, 255);
  EXPECT_EQ(orient().m[0][0], 1.0f);
  EXPECT_EQ(orient().m[1][1], 1.0f);
  EXPECT_EQ(orient().m[3][2], 0.0f);
}

TEST_F(Layer, TheSoundWaitsForTheMissionAndFollowsTheViewMode) {
  view_mode = 2;
  send(MSG_UPDATE);
  EXPECT_EQ(triggers->count(), 0u) << "the mission counter is still 0";
  EXPECT_EQ(volumes->count(), 0u);

  mission_frames = 1;
  send(MSG_UPDATE);
  ASSERT_EQ(triggers->count(), 1u);
  // The sound id follows the view mode: mode 2 gives 0x3100006F and mode 0 gives 0x3100006D. The
  // missing position below means that it is not placed in the world.
  EXPECT_EQ(std::get<1>((*triggers)[0]), 0x3100006Fu);
  EXPECT_FALSE(std::get<2>((*triggers)[0]));
  EXPECT_EQ(work()->sound, 7);
  EXPECT_EQ(work()->viewMode, 2);

  send(MSG_UPDATE);
  EXPECT_EQ(triggers->count(), 1u) << "the same mode keeps its sound";
  ASSERT_EQ(volumes->count(), 1u);
  EXPECT_EQ(std::get<1>((*volumes)[0]), 7);
  EXPECT_EQ(std::get<2>((*volumes)[0]), 0.5f * kViewFxLayerVolume);
  EXPECT_EQ(static_cast<s32>(std::get<3>((*volumes)[0])), -1);

  view_mode = 0;
  send(MSG_UPDATE);
  // A change of mode stops the old handle and triggers a new sound, which destruction then has to
  // stop in its turn. Missing either stop would leave a sound running with no handle to it.
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 7);
  EXPECT_EQ(std::get<1>((*triggers)[1]), 0x3100006Du);
  EXPECT_EQ(work()->sound, 8);

  send(MSG_DESTROY);
  ASSERT_EQ(stops->count(), 2u);
  EXPECT_EQ(std::get<1>((*stops)[1]), 8);
}

TEST_F(Layer, ALevelOfZeroDrawsAndChangesNothing) {
  *g_ViewFxLayerLevel = 0.0f;
  // The fog is set to known values so that a draw that changed it and did not put it back would
  // show.
  g_Gfx->fogNear = 10, g_Gfx->fogFar = 20;
  send(MSG_UPDATE);
  const u32 start = ge_current_list()->writePtr;
  trace.clear();
  send(kViewFxMsgDraw);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(ge_current_list()->writePtr, start);
  EXPECT_EQ(g_Gfx->fogNear, 10.0f);
  EXPECT_EQ(g_ViewState->fovy, 0.75f);
  EXPECT_EQ(work()->updated, 0);
  EXPECT_EQ((*g_ViewFxLayerScroll)[0].v, 0.25f);
}

TEST_F(Layer, ADrawRestoresTheViewTheFogAndTheStencil) {
  // Every face kept whole by the clipper.
  auto& clips = m.fake(Model_ClipPolygon, [](Game, Ptr<Vec4>, Ptr<Vec4>, s32 n, u32, s32) { return n; });
  g_Gfx->fogNear = 10, g_Gfx->fogFar = 20;
  send(MSG_UPDATE);
  const u32 start = ge_current_list()->writePtr;
  trace.clear();
  send(kViewFxMsgDraw);
  EXPECT_EQ(trace.front(), "begin");
  EXPECT_EQ(trace.back(), "end");
  EXPECT_EQ(trace[1], "material 3 6");
  EXPECT_EQ(trace[2], "cull 0");
  EXPECT_EQ(trace[3], "texture 2") << "the flash";
  EXPECT_EQ(trace[trace.size() - 2], "cull 1");
  EXPECT_EQ(g_Gfx->fogNear, 10.0f);
  EXPECT_EQ(g_Gfx->fogFar, 20.0f);
  const ViewStateP view = g_ViewState.ptr();
  EXPECT_EQ(view->eye, (Vec4{1, 2, 3, 0}));
  EXPECT_EQ(view->target, (Vec4{1, 2, 4, 0}));
  EXPECT_EQ(view->fovy, 0.75f);
  // The draw uses up the mark that an update leaves, which is what holds the layers still while
  // only draws arrive.
  EXPECT_EQ(work()->updated, 0);
  // The static matrix sub-list called first, the stencil's z-pass replacing only at the end.
  std::vector<u32> w;
  for (u32 a = start; a < ge_current_list()->writePtr; a += 4) w.push_back(m.peek<u32>(a));
  ASSERT_GE(w.size(), 4u);
  // Display list commands carry their number in the top byte. 0x10 supplies the upper address bits
  // and 0x0A calls the list at the lower 24, so the two words together form one call.
  EXPECT_EQ(w[0], 0x10000000 | ((g_GeIdentityWorldList.addr >> 8) & 0xF0000));
  EXPECT_EQ(w[1], 0x0A000000 | (g_GeIdentityWorldList.addr & 0xFFFFFF));
  // 0xDD sets the stencil operations, with the action for a passed depth test in bits 16 to 23: 0
  // keeps the stencil value and 2 replaces it.
  EXPECT_EQ(w[2], 0xDD000000u);
  EXPECT_EQ(w.back(), 0xDD020000u);
  // Two layers of four faces, each clipped against all six planes of view 1 and drawn as a fan.
  ASSERT_EQ(clips.count(), 8u);
  for (const auto& c : clips.calls) {
    EXPECT_EQ(std::get<2>(c), 4);
    // 63 has six bits set, one for each plane.
    EXPECT_EQ(std::get<3>(c), 63u);
    EXPECT_EQ(std::get<4>(c), 1);
  }
  size_t fans = 0;
  // 0x04 draws a primitive, 5 is a triangle fan and the low half is the vertex count, so this word
  // is one four-cornered face.
  for (u32 x : w) fans += x == 0x04050004;
  EXPECT_EQ(fans, 8u);
}

// The layers scroll and turn only when an update came since the last draw: a paused game (draws
// without updates) freezes them.
TEST_F(Layer, PausedFramesFreezeTheLayers) {
  send(MSG_UPDATE);
  send(kViewFxMsgDraw);
  const ViewFxLayerScroll a1 = (*g_ViewFxLayerScroll)[0], b1 = (*g_ViewFxLayerScroll)[1];
  EXPECT_NE(a1.v, 0.25f);
  EXPECT_NE(b1.v, 0.5f);
  EXPECT_EQ(a1.u, 0.125f) << "u keeps its start value";
  const f32 angle_a = g_ViewFxLayerA->angle, angle_b = g_ViewFxLayerB->angle;
  EXPECT_GT(angle_a, 0.25f);
  EXPECT_LT(angle_b, 0.5f) << "layer B turns the other way";

  // Three draws without an update stand for a paused game; scroll and angle must come out exactly
  // as the first draw left them.
  for (s32 i = 0; i < 3; ++i) send(kViewFxMsgDraw);
  EXPECT_EQ((*g_ViewFxLayerScroll)[0].v, a1.v);
  EXPECT_EQ((*g_ViewFxLayerScroll)[1].v, b1.v);
  EXPECT_EQ(g_ViewFxLayerA->angle, angle_a);

  send(MSG_UPDATE);
  send(kViewFxMsgDraw);
  EXPECT_NE((*g_ViewFxLayerScroll)[0].v, a1.v);
  EXPECT_NE(g_ViewFxLayerA->angle, angle_a);
}

TEST_F(Layer, TheLayersTurnWithTheCameraButNotAlongTheUpVector) {
  send(MSG_UPDATE);  // the camera has not moved
  EXPECT_EQ(orient().m[1][1], 1.0f);

  // A move straight up is parallel to the up vector, so it gives no usable sideways axis and the
  // old orientation is kept. The last eye position is still stored, so the next move is measured
  // from here.
  camera()->pos = Vec4{0, 5, 0, 0};  // straight up
  send(MSG_UPDATE);
  EXPECT_EQ(orient().m[1][1], 1.0f);
  EXPECT_EQ(work()->lastEye, (Vec4{0, 5, 0, 0}));

  // The move from the last position is (0, 0, -10), which is no longer parallel to up, so this
  // time the orientation is rebuilt.
  camera()->pos = Vec4{0, 5, -10, 0};  // forward: the look-at's rigid inverse, column 1 negated
  send(MSG_UPDATE);
  const Mtx o = orient();
  const f32 expect[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 4; ++c) EXPECT_EQ(o.m[r][c], expect[r][c]) << r << c;
  EXPECT_EQ(work()->lastEye, (Vec4{0, 5, -10, 0}));
}

// The box's sides under the matrix, their texture bands scaled and scrolled, their colour the
// level; only as many faces as asked for.
TEST_F(ViewFx, TheLayerBoxFacesAndTheLayerMatrix) {
  struct Face {
    std::vector<Vec4> pos, uv;
  };
  std::vector<Face> faces;
  m.fake(Model_ClipPolygon, [&](Game, Ptr<Vec4> p, Ptr<Vec4> uv, s32 n, u32, s32) {
    Face f;
    for (s32 i = 0; i < n; ++i) f.pos.push_back(p[i]), f.uv.push_back(uv[i]);
    faces.push_back(f);
    return n;
  });
  std::vector<Vec4> colours;
  m.fake(Draw_TexturedFan3D, [&](Game, GfxStateP, s32 n, Vec4CP, Vec4CP c, Vec4CP, u32) {
    for (s32 i = 0; i < n; ++i) colours.push_back(c[i]);
  });
  GuestFrame f(g());
  const MtxP mtx = f.alloc<Mtx>();
  Mtx_Identity(g(), mtx);
  // Corners have w = A, so the translation reaches them multiplied by it. That is why x is 10 * hi
  // and not 10 in the positions below.
  mtx->m[3][0] = 10;  // a translation: w of the corners is A
  const ViewFxLayerParamsP layer = f.alloc<ViewFxLayerParams>();
  *layer = ViewFxLayerParams{2, 4, 0};
  const ViewFxLayerScrollP scroll = f.alloc<ViewFxLayerScroll>();
  *scroll = ViewFxLayerScroll{0.5f, 0.25f};
  ViewFx_DrawLayer(g(), mtx, layer, scroll, 0.75f, 3);
  ASSERT_EQ(faces.size(), 3u);
  const f32 lo = kViewFxBoxLow, hi = kViewFxBoxHigh, x = 10 * hi;
  EXPECT_EQ(faces[0].pos[1], (Vec4{lo + x, lo, hi, hi})) << "face 0 at x = B: (y, z) = (B, A)";
  EXPECT_EQ(faces[1].pos[2], (Vec4{hi + x, hi, hi, hi})) << "face 1 at x = A";
  EXPECT_EQ(faces[2].pos[3], (Vec4{hi + x, lo, lo, hi})) << "face 2 at y = B: (x, z) = (A, B)";
  // Texture coordinates are scaled first and scrolled after: (0, 1) with scales 2 and 4 and scroll
  // (0.5, 0.25) gives (0.5, 4.25).
  EXPECT_EQ(faces[0].uv[1], (Vec4{2 * 0.0f + 0.5f, 4 * 1.0f + 0.25f, 0, 0}));
  const f32 a = kViewFxBands[1][0], b = kViewFxBands[1][1];
  EXPECT_EQ(faces[2].uv[0], (Vec4{2 * a + 0.5f, 4 * a + 0.25f, 0, 0}));
  EXPECT_EQ(faces[2].uv[3], (Vec4{2 * b + 0.5f, 4 * a + 0.25f, 0, 0}));
  // Three faces of four corners, each coloured with the level 0.75 in red, green and blue and with
  // A as its alpha.
  ASSERT_EQ(colours.size(), 12u);
  for (const Vec4& c : colours) EXPECT_EQ(c, (Vec4{0.75f, 0.75f, 0.75f, hi}));

  // Scale, then the turn about z, then the view's eye added.
  ViewFx_LayerMatrix(g(), mtx, 2, 3, 4, 0);
  EXPECT_EQ(mtx->m[0][0], 2.0f);
  EXPECT_EQ(mtx->m[1][1], 3.0f);
  EXPECT_EQ(mtx->m[2][2], 4.0f);
  EXPECT_EQ(mtx->m[3][0], 1.0f);
  EXPECT_EQ(mtx->m[3][1], 2.0f);
  EXPECT_EQ(mtx->m[3][2], 3.0f);
}

// ---- the particle effect --------------------------------------------------------------------

class Particles : public ViewFx {
 protected:
  void SetUp() override {
    ViewFx::SetUp();
    m.fake(Rand_Next, [this](Game) {
      if (next.empty()) return 1;
      const s32 v = next.front();
      next.pop_front();
      return v;
    });
    m.fake(Rand_FloatRange, [](Game, f32 lo, f32 hi) { return (lo + hi) / 2; });
    m.fake(Sprite_DrawTransformed,
           [this](Game, GfxStateP, Vec4CP p, Ptr<const f32>, Vec4CP c, f32, f32 angle, Ptr<const f32>, MtxCP) {
             sprites.push_back({*p, Vec4{}, *c, angle});
           });
    rects = &m.fake(Sprite_DrawRect, [this](Game, GfxStateP, Ptr<const f32> r, Vec4CP c, Ptr<const f32> uv) {
      tint.push_back({Vec4{r[0], r[1], r[2], r[3]}, *c});
      EXPECT_FALSE(uv);
    });
    m.plant(k_ViewFxTintWidth, 480.0f);
    m.plant(k_ViewFxTintHeight, 272.0f);
    m.plant(k_ViewFxTintRed, 0.5f);
    m.plant(k_ViewFxTintGreen, 0.25f);
    m.plant(k_ViewFxTintBlue, 1.0f);
  }
  void send(u8 msg, u32 instance) {
    // The handler takes the instance from the object itself, and the tests reuse one object for
    // several instances, so the word is written before each message.
    effect()->user_word = instance;
    ViewFx_ParticleHandler(g(), effect(), msg, 0);
  }
  void create(u32 instance) {
    // This clears the effect object and its work block. The particle table is global and keeps its
    // contents from one create to the next.
    guest_fill(effect(), 0, sizeof(GameObject));
    send(MSG_CREATE, instance);
  }
  ViewFxParticleWorkP work() const { return ViewFxParticleWorkP(kEffect + 224); }
  ViewFxParticleP particle(s32 instance, s32 i) const { return g_ViewFxParticles[instance].begin() + i; }

  std::deque<s32> next;
  std::vector<FxSprite> sprites;
  std::vector<std::pair<Vec4, Vec4>> tint;
  FakeCalls<GfxStateP, Ptr<const f32>, Vec4CP, Ptr<const f32>>* rects = nullptr;
};

TEST_F(Particles, CreationScattersTheBoxAndTakesTheInstancesTexture) {
  // Two numbers are drawn for each particle, x before y: 2 and 3 give particle 0 a negative x and
  // a positive y, 5 and 4 give particle 1 the reverse.
  next = {2, 3, 5, 4};  // even: negated
  create(0);
  const f32 mid = (kViewFxMagnitudeLow + kViewFxMagnitudeHigh) / 2;
  EXPECT_EQ(particle(0, 0)->x, -mid);
  EXPECT_EQ(particle(0, 0)->y, mid);
  EXPECT_EQ(particle(0, 1)->x, mid);
  EXPECT_EQ(particle(0, 1)->y, -mid);
  // The depth is not random; it rises evenly with the index from -1 at particle 0.
  for (s32 i : {0, 1, 47}) EXPECT_EQ(particle(0, i)->z, static_cast<f32>(i) / kViewFxDepthDivisor - 1.0f) << i;
  EXPECT_EQ(particle(0, 5)->angle, (kViewFxAngleLow + kViewFxAngleHigh) / 2);
  EXPECT_EQ(work()->texture, 3) << "the texture of resource id 3";
  EXPECT_EQ(work()->fallSpeed, kViewFxParticleKinds[0].fallSpeed);
  EXPECT_EQ(work()->spinSpeed, kViewFxParticleKinds[0].spinSpeed);
  EXPECT_EQ(work()->orient.m[2][2], 1.0f);

  create(1);
  EXPECT_EQ(work()->texture, 0x77) << "instance 1's texture by name";
  EXPECT_EQ(work()->fallSpeed, kViewFxParticleKinds[1].fallSpeed);
}

TEST_F(Particles, AStandingCameraStillMovesThemAtTheBaseSpeedAndTheDepthRespawns) {
  create(0);
  // The kind's speeds are replaced by powers of two so that the sums are exact. With a delta of 2,
  // a particle moves 2 * 0.5 = 1 in depth and turns 2 * 0.25 = 0.5.
  work()->fallSpeed = 0.5f;
  work()->spinSpeed = 0.25f;
  *particle(0, 0) = ViewFxParticle{0.5f, 0.5f, 3.0f, 0.0f};     // moves 1 a frame
  *particle(0, 1) = ViewFxParticle{0.5f, 0.5f, 0.0f, 0.0f};     // lands exactly on the depth
  *particle(0, 2) = ViewFxParticle{0.5f, 0.5f, 0.0625f, 0.0f};  // just above it
  // Particles are handled in index order and particle 0 stays in range, so these two even numbers
  // go to particle 1's new x and y.
  next = {2, 2};
  send(MSG_UPDATE, 0);
  // s = E: delta 2 × 0.5 × 1 each frame.
  EXPECT_EQ(particle(0, 0)->z, 2.0f);
  EXPECT_EQ(particle(0, 0)->angle, 0.5f);
  const f32 mid = (kViewFxMagnitudeLow + kViewFxMagnitudeHigh) / 2;
  EXPECT_EQ(particle(0, 1)->x, -mid) << "respawned";
  // A particle respawns at a depth of -1 or below: 0 - 1 lands exactly on it, while 0.0625 - 1 =
  // -0.9375 is still inside.
  EXPECT_EQ(particle(0, 1)->z, -1.0f + (kViewFxRespawnLow + kViewFxRespawnHigh) / 2);
  EXPECT_EQ(particle(0, 1)->angle, (kViewFxAngleLow + kViewFxAngleHigh) / 2);
  EXPECT_EQ(particle(0, 2)->z, -0.9375f) << "kept";
  EXPECT_EQ(particle(0, 2)->x, 0.5f);

  // A camera moving fast: the speed follows the distance, up to the cap.
  camera()->pos = Vec4{0, 0, 1000, 3};
  // Starting far from the respawn depth lets the capped step be read straight from z.
  particle(0, 0)->z = 20.0f;
  send(MSG_UPDATE, 0);
  EXPECT_EQ(particle(0, 0)->z, 20.0f - 2 * 0.5f * kViewFxSpeedCap);
  EXPECT_EQ(work()->lastEye, (Vec4{0, 0, 1000, 0})) << "w taken as 0";
}

TEST_F(Particles, ALevelAtTheThresholdDrawsNothingAboveItDrawsTheFrontParticles) {
  create(1);
  *g_FxGlareLevel = kViewFxDrawThreshold;
  trace.clear();
  send(kViewFxMsgDraw, 1);
  // The level has to be above the threshold; being equal to it draws neither particles nor tint.
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(sprites.empty());
  EXPECT_TRUE(tint.empty());

  // Particle 0 in front of the fixed camera, particle 1 behind it; the rest far behind.
  for (s32 i = 0; i < kViewFxParticles; ++i) *particle(1, i) = ViewFxParticle{0, 0, -0.5f, 0};
  *particle(1, 0) = ViewFxParticle{0.25f, 0.5f, 0.25f, 1.5f};
  *g_FxGlareLevel = 0.5f;
  send(kViewFxMsgDraw, 1);
  // The 47 particles at -0.5 lie behind the camera and are skipped, so the one at 0.25 is the only
  // sprite.
  ASSERT_EQ(sprites.size(), 1u);
  const ViewFxParticleKind& k = kViewFxParticleKinds[1];
  EXPECT_EQ(sprites[0].pos, (Vec4{0.25f, 0.5f, 0.25f * k.zScale, 0}));
  EXPECT_EQ(sprites[0].angle, 1.5f);
  // The fade depends on the unscaled depth measured from -1, so 0.25 enters as 1.25. The colour is
  // then the kind's colour times the fade times the level 0.5, with alpha left at 1.
  const f32 fade = std::sin((0.25f * kViewFxFadeScale + kViewFxFadeScale) * kViewFxAngleHigh);
  EXPECT_EQ(sprites[0].colour, (Vec4{k.red * fade * 0.5f, k.green * fade * 0.5f, k.blue * fade * 0.5f, 1.0f}));
  EXPECT_EQ(trace.front(), "begin");
  EXPECT_EQ(trace[1], "texture 119");
  EXPECT_EQ(trace.back(), "end");
  // Instance 1's tint over the screen, scaled by its level; untextured.
  ASSERT_EQ(tint.size(), 1u);
  EXPECT_EQ(tint[0].first, (Vec4{0, 0, 480, 272}));
  // The planted tint (0.5, 0.25, 1) times the level 0.5, with the level itself as alpha.
  EXPECT_EQ(tint[0].second, (Vec4{0.25f, 0.125f, 0.5f, 0.5f}));
  EXPECT_NE(std::find(trace.begin(), trace.end(), "texture 512"), trace.end());

  // Instance 0 draws no tint.
  create(0);
  *g_ViewFxParticleLevel0 = 0.5f;
  // Instance 0 has a level of its own, raised here above the threshold, so the missing tint is not
  // due to a skipped draw.
  tint.clear();
  send(kViewFxMsgDraw, 0);
  EXPECT_TRUE(tint.empty());
}

// Mend: an instance above 1 would index past both two-entry tables; it creates, moves and draws
// nothing.
TEST_F(Particles, AnInstanceAbove1DoesNothing) {
  for (s32 i = 0; i < 2 * kViewFxParticles; ++i) *(g_ViewFxParticles[0].begin() + i) = ViewFxParticle{1, 2, 3, 4};
  // The first address past both instances' particles. The pattern written there would be
  // overwritten if instance 2 were used as an index.
  const u32 after = g_ViewFxParticles.addr + sizeof(ViewFxParticle) * 2 * kViewFxParticles;
  m.poke<u32>(after, 0xA5A5A5A5);
  create(2);
  send(MSG_UPDATE, 2);
  trace.clear();
  send(kViewFxMsgDraw, 2);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(m.peek<u32>(after), 0xA5A5A5A5u);
  // Zero comes from clearing the object in create(); no speed was copied in from the table of
  // kinds. The last particle of instance 1 also keeps its filled-in depth.
  EXPECT_EQ(work()->fallSpeed, 0.0f);
  EXPECT_EQ(particle(1, 47)->z, 3.0f);
}

// ---- the level setters ------------------------------------------------------------------------

TEST_F(ViewFx, TheSettersStoreTheirLevelsUnderTheirCaps) {
  m.plant(k_ViewFxParticleLevel0Factor, 2.0f);
  m.plant(k_ViewFxParticleLevel0Cap, 1.5f);
  m.plant(k_ViewFxParticleLevel1Cap, 0.75f);
  const struct {
    f32 x, layer, level0, level1;
  } cases[] = {
      {0.5f, 0.5f, 1.0f, 0.5f}, {0.75f, 0.75f, 1.5f, 0.75f}, {3.0f, 3.0f, 1.5f, 0.75f}, {-1.0f, -1.0f, -2.0f, -1.0f}};
  for (const auto& c : cases) {
    ViewFx_SetLayerLevel(g(), c.x);
    ViewFx_SetParticleLevel0(g(), c.x);
    ViewFx_SetParticleLevel(g(), c.x);
    EXPECT_EQ(*g_ViewFxLayerLevel, c.layer) << c.x;
    EXPECT_EQ(*g_ViewFxParticleLevel0, c.level0) << c.x;
    EXPECT_EQ(*g_FxGlareLevel, c.level1) << c.x;
    EXPECT_EQ(ViewFx_GetLayerLevel(g(), 0), c.layer * kViewFxLayerLevelScale);
  }
}

}  // namespace
