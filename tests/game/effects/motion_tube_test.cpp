// The motion tube: following with its speed as intensity, the position history, the texture
// scroll, release and its end, the facet builder, and both bones through the software GE.
#include "game/effects/motion_tube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kTube = 0x09400000;
constexpr u32 kTubeOwner = 0x09400200;
constexpr u32 kTubeCamera = 0x09400400;

class MotionTube : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    m.plant(k_MtxScaleW, 1.0f);
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.plant(k_EulerQuarterTurns, static_cast<f32>(2.0 / std::numbers::pi));
    m.plant(k_TubeFacetAngle, 0.125f);
    m.plant(k_TubeFirstAngle, 0.0f);
    m.plant(k_TubeFacetU, 0.125f);
    m.plant(k_TubeUnit, 1.0f);
    m.plant(k_TubeAngleScale, 2.0f * std::numbers::pi_v<f32>);
    m.plant(k_TubeFullSpeed, 4.0f);
    m.plant(k_TubeDecay, 0.25f);
    m.plant(k_TubeScrollU0, 0.375f);
    m.plant(k_TubeScrollV0, 0.125f);
    m.plant(k_TubeScrollU1, 0.625f);
    m.plant(k_TubeScrollV1, 0.875f);
    m.plant(k_TubeBone0X, 0.125f);
    m.plant(k_TubeBone0Y, 0.125f);
    m.plant(k_TubeZ, 1.0f);
    m.plant(k_TubeBone1X, 0.125f);
    m.plant(k_TubeBone1Y, 0.125f);
    m.plant(k_TubePass1UScale, 2.0f);
    m.plant(k_TubeLength, 1.0f);
    m.plant(k_TubeByteScale, 128.0f);
    m.plant(k_TubePeakColour, 1.0f);
    m.plant(k_TubeRed, 0.0f);
    m.plant(k_TubeGreen, 1.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    ObjectP(kTube)->owner_handle = kTubeOwner;
    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kTubeOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return owner_gone ? ObjectP{} : ObjectP(h); });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 12; });
    dying = &m.fake(Obj_SetState);
    send(MSG_CREATE);
  }

  Ptr<TubeWork> work() { return Ptr<TubeWork>(kTube + 224); }
  void send(u8 msg) { Fx_MotionTubeHandler(g(), ObjectP(kTube), msg, 0); }
  void move_owner_to(f32 x) {
    ObjectP(kTubeOwner)->pos = Vec4{x, 0, 0, 1};
    send(MSG_UPDATE);
  }

  bool owner_gone = false;
  FakeCalls<ObjectP, u8>* dying = nullptr;
  FakeCalls<GeListP, s32, MtxP>* bones = nullptr;
};

TEST_F(MotionTube, TheFirstCreationBuildsTheMesh) {
  EXPECT_EQ(*g_FxTubeTexId, 12);
  EXPECT_EQ(work()->followed, kTubeOwner);
  // Facet 2 spans −0.25 .. −0.375 turns; its u from 0.25; the weights move from bone 0 to 1.
  const TubeVertexP s = g_FxTubeMesh[kTubeStripVertices * 2];
  EXPECT_NEAR(s[0].x, 1.0f, 1e-6f);  // −sin(−π/2)
  EXPECT_NEAR(s[0].y, 0.0f, 1e-6f);
  EXPECT_EQ(s[0].u, 32);
  EXPECT_EQ(s[1].u, 48);
  EXPECT_EQ(s[0].weight0, 128);
  EXPECT_EQ(s[0].weight1, 0);
  EXPECT_EQ(s[12].weight0, 0);
  EXPECT_EQ(s[12].weight1, 128);
  EXPECT_EQ(s[6].v, 64);
  EXPECT_EQ(s[12].z, 1.0f);
  EXPECT_EQ(s[0].colour, 0xFF000000u);   // black at the start
  EXPECT_EQ(s[6].colour, 0xFF007F00u);   // green 0.5
  EXPECT_EQ(s[12].colour, 0xFF000000u);  // and at the end (1 − s = 0)
}

TEST_F(MotionTube, FollowsWithItsSpeedAsIntensityAndKeepsTwoOlderPositions) {
  move_owner_to(2);  // moved 2 of 4
  EXPECT_EQ(work()->intensity, 0.5f);
  move_owner_to(12);  // clamped
  EXPECT_EQ(work()->intensity, 1.0f);
  move_owner_to(13);
  EXPECT_EQ(work()->pos[0], 13.0f);
  EXPECT_EQ(work()->prev[0], 12.0f);
  EXPECT_EQ(work()->prev2[0], 2.0f);
  move_owner_to(13);  // standing still: nothing to show, but alive
  EXPECT_EQ(work()->intensity, 0.0f);
  EXPECT_EQ(dying->count(), 0u);
}

TEST_F(MotionTube, ScrollOffsetsStayWithinTheUnit) {
  for (f32 dt : {0.5f, 1.0f, 0.25f, 3.0f / 16}) {
    *g_ft_delta_60HzTicks = dt;
    for (s32 i = 0; i < 40; ++i) {
      send(MSG_UPDATE);
      for (f32 v : {work()->u0, work()->v0, work()->u1, work()->v1}) {
        EXPECT_GE(v, 0.0f) << dt;
        EXPECT_LE(v, 1.0f) << dt;
      }
    }
  }
}

TEST_F(MotionTube, ReleasedAtIntensityZeroItDiesAtTheFourthUpdate) {
  Fx_ReleaseTube(g(), ObjectP(kTube));
  Fx_ReleaseTube(g(), ObjectP(kTube));  // a second release changes nothing
  Fx_ReleaseTube(g(), ObjectP{});       // nor does a null object
  EXPECT_EQ(work()->released, 1);
  for (s32 i = 0; i < 3; ++i) send(MSG_UPDATE);
  EXPECT_EQ(dying->count(), 0u);
  send(MSG_UPDATE);
  EXPECT_EQ(dying->count(), 1u);
}

TEST_F(MotionTube, ReleasedItStopsAndRunsDown) {
  move_owner_to(4);
  owner_gone = true;
  ObjectP(kTubeOwner)->pos = Vec4{100, 0, 0, 1};
  std::vector<f32> seen;
  for (s32 i = 0; i < 6; ++i) {
    send(MSG_UPDATE);
    seen.push_back(work()->intensity);
  }
  EXPECT_EQ(seen, (std::vector<f32>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ObjectP(kTube)->pos.x, 4.0f);
  EXPECT_EQ(work()->prev2[0], 4.0f);
  EXPECT_EQ(dying->count(), 3u);  // at the fourth and each later update
}

// The owner moved along x over the last updates: the list loads both bones (bone 1 turned
// back along the motion at the older position) and draws the eight strips in both passes.
TEST_F(MotionTube, BothBonesAndBothPassesInTheList) {
  fake_draw_calls();
  m.fake(Gfx_SetTexWrap);
  std::vector<Mtx> loaded;
  bones = &m.fake(GeList_BoneMatrix, [&](Game, GeListP, s32, MtxP b) { loaded.push_back(*b); });
  *g_ActiveCamera = ObjectP(kTubeCamera);
  ObjectP(kTubeCamera)->pos = Vec4{0, 0, -0.5f, 0};
  ObjectP(kTube)->pos = Vec4{-1.0f, 0, 0, 1};
  for (f32 x : {-0.5f, 0.0f, 2.0f}) move_owner_to(x);  // the last move is at full speed

  list_slots(1);
  const u32 from = ge_current_list()->writePtr;
  send(MSG_DRAW10 + 2);
  const std::vector<u32> w = words(ge_current_list(), from);
  const auto count = [&](u32 word) { return std::count(w.begin(), w.end(), word); };
  EXPECT_EQ(count(0x1200439d), 1);
  EXPECT_EQ(count(0x01aa3e28), 2);
  EXPECT_EQ(count(0x0404000e), 16);
  EXPECT_EQ(count(0x0AB952C0), 1);

  ASSERT_EQ(bones->count(), 2u);
  const auto bone = [&](size_t i) { return loaded.at(i); };
  // Bone 0 at the object, camera-relative; x scale 0.125, z scale intensity (1) × 1.
  EXPECT_FLOAT_EQ(bone(0).m[3][0], 2.0f);
  EXPECT_FLOAT_EQ(bone(0).m[3][2], 0.5f);
  // Bone 1 at the position two updates back (x = −0.5).
  EXPECT_FLOAT_EQ(bone(1).m[3][0], -0.5f);
  EXPECT_FLOAT_EQ(bone(1).m[3][2], 0.5f);
  EXPECT_EQ(std::get<1>((*bones)[1]), 1);
}

// Drawn by the software GE with identity view and projection: the owner moved along x from
// −0.5 to 0.5; the tube runs between its two bones across the screen's middle rows.
TEST_F(MotionTube, TheTubeBetweenItsBonesThroughTheSoftwareGe) {
  fake_draw_calls();
  m.fake(Gfx_SetTexWrap);
  *g_ActiveCamera = ObjectP(kTubeCamera);
  ObjectP(kTubeCamera)->pos = Vec4{0, 0, -0.5f, 0};
  m.plant(k_TubeFullSpeed, 0.5f);
  m.plant(k_TubeZ, 0.5f);
  ObjectP(kTubeOwner)->rot2 = Vec4{0, std::numbers::pi_v<f32> / 2, 0, 0};  // its z axis along x
  ObjectP(kTube)->pos = Vec4{-1.0f, 0, 0, 1};
  for (f32 x : {-0.5f, 0.0f, 0.5f}) move_owner_to(x);

  list_slots(1);
  Gfx_BuildStaticList(g());  // the identity world sub-list the tube calls
  const auto render = [&] {
    const u32 from = ge_current_list()->writePtr;
    screen();
    send(MSG_DRAW10 + 2);
    run(from);
  };
  render();
  s32 x0 = 480, x1 = 0, y0 = 272, y1 = 0, lit = 0;
  for (s32 x = 0; x < 480; ++x)
    for (s32 y = 0; y < 272; ++y)
      if (px(x, y)) ++lit, x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  // Bone 0 holds the near end at the owner (x 0.5, screen 360); bone 1 holds the far end past
  // the position two updates back (x −0.5, screen 120), along the motion reversed; the radius
  // is 0.125 × intensity (rows 119 .. 153); green in the middle, black at both ends.
  EXPECT_GT(lit, 2000);
  EXPECT_GE(x1, 350);
  EXPECT_LE(x1, 360);
  EXPECT_LT(x0, 120);
  EXPECT_GE(y0, 119);
  EXPECT_LE(y1, 153);
  EXPECT_EQ(px(240, 136) & 0x7C1F, 0);  // no red or blue
  EXPECT_NE(px(240, 136), 0);

  // Standing still: intensity 0, zero radius and length: nothing.
  move_owner_to(0.5f);
  render();
  lit = 0;
  for (s32 x = 0; x < 480; ++x)
    for (s32 y = 0; y < 272; ++y) lit += px(x, y) != 0;
  EXPECT_EQ(lit, 0);
}

}  // namespace
