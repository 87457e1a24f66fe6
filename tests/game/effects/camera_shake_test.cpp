// The camera shakes: the global level's frames, the offsets on the look-at target, the flash and
// the emitter.
#include "game/effects/camera_shake.h"

#include <vector>

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kShake = 0x09400000;    // the global shake's object
constexpr u32 kEmitter = 0x09400200;  // an emitter
// Stands in g_PlayerTransform, so a recorded shake request can be checked against this object.
constexpr u32 kPlayer = 0x09400400;
constexpr u8 kCameraShakeMsgDraw12 = 12;

::testing::AssertionResult vec_bits(const Vec4& want, const Vec4& got) {
  // Compares with plain ==, without tolerance. Expected vectors therefore rely on products that
  // are exact in binary, such as 0.5 × 0.25 × 2 = 0.25; a less round planted value may need a
  // tolerance here.
  if (want.x == got.x && want.y == got.y && want.z == got.z && want.w == got.w) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want (" << want.x << ", " << want.y << ", " << want.z << ", " << want.w
                                       << ") got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w << ")";
}

// One Sprite_DrawRect call, copied while it runs because the tests look at it only after the
// handler has returned.
struct Flash {
  f32 rect[4];
  Vec4 colour;
  // True if a texture rectangle was passed, that is, if the pointer was not null.
  bool uv_rect;
};

// Drives the global shake and the emitter handlers by message, with views, run mode, mission,
// random numbers and drawing faked. The global shake is created in SetUp; a test that wants an
// emitter creates it itself, after planting any other start level.
class CameraShake : public GameTest {
 protected:
  void SetUp() override {
    // With one tick per frame the level moves by 0.25 a frame. The ceiling 0.6 lies below the
    // request 1 and off the 0.25 grid, so a clamped level cannot be mistaken for a plain step.
    m.plant(k_ShakeRequest, 1.0f);
    m.plant(k_ShakeRate, 0.25f);
    m.plant(k_ShakeCeiling, 0.6f);
    m.plant(k_ShakeRandomLow, -0.5f);
    m.plant(k_ShakeScale, 2.0f);
    m.plant(k_ShakeFlashRed, 1.0f);
    m.plant(k_ShakeFlashGreen, 0.5f);
    m.plant(k_ShakeFlashBlue, 0.25f);
    m.plant(k_ShakeFlashRight, 480.0f);
    m.plant(k_ShakeFlashBottom, 272.0f);
    m.plant(k_EmitterLevel, 3.0f);
    m.plant(k_EmitterDecay, 1.0f);
    m.plant(k_EmitterScale, 10.0f);
    // Ten times the ordinary emitter scale, so the size of an offset tells which of the two was
    // used.
    m.plant(k_EmitterScaleM27, 100.0f);
    m.plant(k_EmitterRandomLow, -3.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    *g_PlayerTransform = ObjectP(kPlayer);
    // These three fakes read the fixture's fields at each call, so a test can switch view, pause
    // or mission between two messages.
    m.fake(View_GetMode, [this](Game) { return view_mode; });
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
    posts = &m.fake(Obj_RequestPostUpdate);
    events = &m.fake(Replay_RecordEvent);
    // The random factor: 0.5, 0.25, 0.75, … in turn; the bounds of each draw are kept.
    m.fake(Rand_FloatRange, [this](Game, f32 lo, f32 hi) {
      // The number of recorded bounds also selects the value returned. Clearing the vector
      // restarts the sequence at 0.5, and whole sets of three draws keep x, y and z on 0.5, 0.25
      // and 0.75.
      bounds.push_back({lo, hi});
      static constexpr f32 kDraws[] = {0.5f, 0.25f, 0.75f};
      return kDraws[(bounds.size() - 1) % 3];
    });
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 z) {
      calls.push_back("begin");
      EXPECT_EQ(z, 0.0f);
      return 0.0f;
    });
    m.fake(Gfx_ApplyMaterial, [this](Game, GfxStateP, s32 id, s32 depth) {
      calls.push_back("material " + std::to_string(id) + " " + std::to_string(depth));
    });
    m.fake(Gfx_BindTexture, [this](Game, GfxStateP, s32 id, s32 el) {
      calls.push_back("texture " + std::to_string(id) + " " + std::to_string(el));
    });
    m.fake(Sprite_DrawRect, [this](Game, GfxStateP, Ptr<const f32> r, Vec4CP c, Ptr<const f32> uv) {
      calls.push_back("rect");
      flashes.push_back({{r[0], r[1], r[2], r[3]}, *c, bool(uv)});
    });
    m.fake(Gfx_EndObject, [this](Game, GfxStateP) { calls.push_back("end"); });
    g_ViewState->target = Vec4{10, 20, 30, 7};
    // Sent last, once the values and fakes the handler may use are in place.
    send(kShake, MSG_CREATE);
  }

  // Any address other than kShake goes to the emitter handler.
  void send(u32 o, u8 msg) {
    if (o == kShake)
      Fx_CameraShakeHandler(m.game(), ObjectP(o), msg, 0);
    else
      Fx_ShakeEmitterHandler(m.game(), ObjectP(o), msg, 0);
  }
  // One frame of the global shake: the calls, its update and post-update, the flash pass.
  void frame(s32 requests) {
    // Requests come before the update because the update consumes them; the post-update and the
    // flash then work with the level it has just set.
    for (s32 i = 0; i < requests; ++i) Fx_StartCameraShake(m.game());
    send(kShake, MSG_UPDATE);
    send(kShake, MSG_POST_UPDATE);
    send(kShake, kCameraShakeMsgDraw12);
  }

  s32 view_mode = 0;
  s32 run_mode = 0;
  s8 mission = 3;
  FakeCalls<ObjectP>* posts = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
  std::vector<std::pair<f32, f32>> bounds;
  std::vector<std::string> calls;
  std::vector<Flash> flashes;
};

TEST_F(CameraShake, TheLevelClimbsTowardsTheRequestAndRunsDownToZero) {
  struct Case {
    const char* name;
    f32 dt, ceiling;
    std::vector<s32> requests;  // calls before each frame
    std::vector<f32> levels;    // the level after each frame's update
  };
  // Each step is 0.25 × dt. At dt 1 the climb is 0.25, 0.5, then 0.75 cut to 0.6. At dt 1.2 the
  // steps are 0.3: 0.9 + 0.3 would pass the request 1, so the level stays at 0.9. At dt 8 the
  // first step is already 2, so it stays at 0. At dt 3 the step 0.75 is cut to 0.6, and the fall
  // from there stops at 0.
  const Case cases[] = {
      {"no call", 1, 0.6f, {0, 0}, {0, 0}},
      {"one call, then falling to exactly 0", 1, 0.6f, {1, 0, 0}, {0.25f, 0, 0}},
      {"two calls in a frame count as one", 1, 0.6f, {2, 0}, {0.25f, 0}},
      {"calls every frame stop at the ceiling", 1, 0.6f, {1, 1, 1, 1, 0}, {0.25f, 0.5f, 0.6f, 0.6f, 0.35f}},
      {"calls every frame stop one step below the request", 1.2f, 10, {1, 1, 1, 1, 1}, {0.3f, 0.6f, 0.9f, 0.9f, 0.9f}},
      {"a step past the request is taken back", 8, 10, {1, 1}, {0, 0}},
      {"a long frame never falls below 0", 3, 0.6f, {1, 0}, {0.6f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.plant(k_ShakeCeiling, c.ceiling);
    *g_ft_delta_60HzTicks = c.dt;
    // Creation must reset the level: the ceiling case ends at 0.35, yet the next one has to start
    // from 0.
    send(kShake, MSG_CREATE);
    for (size_t i = 0; i < c.requests.size(); ++i) {
      for (s32 k = 0; k < c.requests[i]; ++k) Fx_StartCameraShake(m.game());
      // A call sets the request to 1 and does not add to it, so two calls leave the same value as
      // one.
      EXPECT_EQ(*g_CameraShakeRequest, c.requests[i] ? 1.0f : 0.0f);
      send(kShake, MSG_UPDATE);
      // Sums such as three steps of 0.3 are not exact in binary, hence the tolerant comparison.
      EXPECT_FLOAT_EQ(*g_CameraShakeLevel, c.levels[i]) << "frame " << i;
      EXPECT_EQ(*g_CameraShakeRequest, 0.0f);
    }
  }
  // Every update asks for a post-update, whatever the level.
  EXPECT_EQ(posts->count(), 21u);
}

TEST_F(CameraShake, OffsetsAndFlashFollowTheLevelViewModeAndRunMode) {
  struct Case {
    const char* name;
    s32 view_mode, run_mode;
    bool offsets, flash;
  };
  const Case cases[] = {
      {"in flight", 0, 0, true, true},
      {"view mode 1", 1, 0, true, true},
      {"view mode 2", 2, 0, false, false},
      {"mission pause: the flash still draws", 0, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_mode = c.view_mode;
    run_mode = c.run_mode;
    bounds.clear();
    flashes.clear();
    // Offsets are added to whatever the target holds, so it is put back before each case.
    g_ViewState->target = Vec4{10, 20, 30, 7};
    send(kShake, MSG_CREATE);
    frame(1);
    EXPECT_FLOAT_EQ(*g_CameraShakeLevel, 0.25f);  // the level moves in every mode
    if (c.offsets) {
      // r × level × scale per axis, x first: 0.5, 0.25, 0.75 × 0.25 × 2.
      ASSERT_EQ(bounds.size(), 3u);
      // The upper bound is the planted ceiling 0.6, not the current level 0.25.
      EXPECT_EQ(bounds[0], std::make_pair(-0.5f, 0.6f));
      EXPECT_TRUE(vec_bits({10.25f, 20.125f, 30.375f, 7}, g_ViewState->target));
    } else {
      EXPECT_TRUE(bounds.empty());
      EXPECT_TRUE(vec_bits({10, 20, 30, 7}, g_ViewState->target));
    }
    EXPECT_EQ(flashes.size(), c.flash ? 1u : 0u);
  }
  // At level 0 nothing is drawn, no random value is taken.
  bounds.clear();
  flashes.clear();
  view_mode = run_mode = 0;
  // The last case left the level at 0.25; this frame's update takes it to 0 before the post-update
  // and the flash, so even this frame shows nothing.
  frame(0);
  frame(0);
  EXPECT_EQ(*g_CameraShakeLevel, 0.0f);
  EXPECT_TRUE(bounds.empty());
  EXPECT_TRUE(flashes.empty());
}

TEST_F(CameraShake, TheFlashIsOneUntexturedScreenRectangleInTheLevelsColour) {
  frame(1);
  frame(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "material 3 6", "texture 512 0", "rect", "end", "begin",
                                             "material 3 6", "texture 512 0", "rect", "end"}));
  // The second frame's flash, at level 0.5: the planted colour (1, 0.5, 0.25) is halved, while the
  // fourth component stays 0.6, the value of the ceiling.
  const Flash& f = flashes[1];
  EXPECT_EQ(std::vector<f32>(f.rect, f.rect + 4), (std::vector<f32>{0, 0, 480, 272}));
  EXPECT_TRUE(vec_bits({0.5f, 0.25f, 0.125f, 0.6f}, f.colour));
  EXPECT_FALSE(f.uv_rect);
}

TEST_F(CameraShake, ARequestIsRecordedForThePlayersReplayOnly) {
  Fx_StartCameraShake(m.game());
  ASSERT_EQ(events->count(), 1u);
  EXPECT_EQ((*events)[0], std::make_tuple(ObjectP(kPlayer), 22u, 0u, 0u));
  *g_PlayerTransform = ObjectP{};
  *g_CameraShakeRequest = 0.0f;
  // Without a player transform the shake is still requested; just the replay event is left out.
  Fx_StartCameraShake(m.game());
  EXPECT_EQ(*g_CameraShakeRequest, 1.0f);
  EXPECT_EQ(events->count(), 1u);
}

TEST_F(CameraShake, EmittersRunDownWithTheMissionsScaleAndAddToTheGlobalShake) {
  send(kEmitter, MSG_CREATE);
  EXPECT_EQ(ObjectP(kEmitter).load<f32>(kShakeEmitterLevel), 3.0f);
  // Mission 27's scale; the view mode is not looked at.
  mission = 27;
  view_mode = 2;
  send(kEmitter, MSG_UPDATE);  // 3 − 1 = 2
  send(kEmitter, MSG_POST_UPDATE);
  ASSERT_EQ(bounds.size(), 3u);
  // The upper bound is the planted starting level 3, although the emitter has already run down to
  // 2.
  EXPECT_EQ(bounds[0], std::make_pair(-3.0f, 3.0f));
  EXPECT_TRUE(vec_bits({110, 70, 180, 7}, g_ViewState->target));  // r × 2 × 100
  // Another mission, the global shake in the same frame: the offsets add up.
  mission = 5;
  view_mode = 0;
  // Restarts the random sequence, so the global shake takes draws one to three and the emitter
  // four to six, both as 0.5, 0.25, 0.75.
  bounds.clear();
  g_ViewState->target = Vec4{10, 20, 30, 7};
  Fx_StartCameraShake(m.game());
  send(kShake, MSG_UPDATE);
  send(kEmitter, MSG_UPDATE);  // 1
  send(kShake, MSG_POST_UPDATE);
  send(kEmitter, MSG_POST_UPDATE);
  EXPECT_EQ(bounds.size(), 6u);
  // The global part is r × 0.25 × 2, the emitter's r × 1 × 10; for x that is 0.25 + 5.
  EXPECT_TRUE(vec_bits({10.25f + 5, 20.125f + 2.5f, 30.375f + 7.5f, 7}, g_ViewState->target));
  // Paused: no offsets; then the level runs down to 0 and stays, still asking for post-updates.
  run_mode = 1;
  // The level is still 1 here, so it is the run mode alone that holds the offsets back.
  send(kEmitter, MSG_POST_UPDATE);
  EXPECT_EQ(bounds.size(), 6u);
  run_mode = 0;
  const size_t before = posts->count();
  // The first update takes the level from 1 to 0, the second must not push it below.
  send(kEmitter, MSG_UPDATE);
  send(kEmitter, MSG_UPDATE);
  send(kEmitter, MSG_POST_UPDATE);
  EXPECT_EQ(ObjectP(kEmitter).load<f32>(kShakeEmitterLevel), 0.0f);
  EXPECT_EQ(bounds.size(), 6u);
  EXPECT_EQ(posts->count(), before + 2);
}

TEST_F(CameraShake, AnEmitterCreatedAtZeroNeverShakes) {
  // Planted before the creation, which is when the emitter takes its starting level.
  m.plant(k_EmitterLevel, 0.0f);
  send(kEmitter, MSG_CREATE);
  send(kEmitter, MSG_UPDATE);
  send(kEmitter, MSG_POST_UPDATE);
  EXPECT_EQ(ObjectP(kEmitter).load<f32>(kShakeEmitterLevel), 0.0f);
  EXPECT_TRUE(bounds.empty());
}

}  // namespace
