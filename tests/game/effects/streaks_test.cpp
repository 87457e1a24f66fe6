// The streak (first-update measure, flight, death on age, brightness and its cap) and the
// streak trail (the three motions and their sounds, stopping, starting over, the history, the
// strip, caps and wake fan, the mends), and a frame of each through the software GE.
#include "game/effects/streaks.h"

#include <cmath>
#include <numbers>

#include "game/effects/effects.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/sort/object_sort.h"
#include "game/replay/replay.h"
#include "game/sound/manager/requests.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u8 kStreaksDraw12 = MSG_DRAW10 + 2;

struct Billboard {
  Vec4 p0, p1;
  f32 width;
  u32 colour, flags;
};

class StreakTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    *g_ft_delta_60HzTicks = 1.0f;
    begins = &m.fake(Gfx_BeginObjectBounded);
    ends = &m.fake(Gfx_EndObject);
    m.fake(Gfx_CallPresetList);
  }
  void record_billboards() {
    m.fake(Model_DrawBillboard, [this](Game, Ptr<const Vec4> a, Ptr<const Vec4> b, f32 width, u32 colour, u32 flags) {
      billboards.push_back({*a, *b, width, colour, flags});
    });
  }

  std::vector<Billboard> billboards;
  FakeCalls<GfxStateP, Vec4CP>* begins = nullptr;
  FakeCalls<GfxStateP>* ends = nullptr;
};

// ---- the streak -----------------------------------------------------------------------------

class Streak : public StreakTest {
 protected:
  void SetUp() override {
    StreakTest::SetUp();
    m.plant(k_FxStreakLengthPerSpeed, 2.0f);
    m.plant(k_FxStreakAgeing, 0.25f);
    m.plant(k_FxStreakUnit, 1.0f);
    m.plant(k_FxStreakSineRate, std::numbers::pi_v<f32> / 2);
    m.plant(k_FxStreakBrightness, 2.0f);
    m.plant(k_FxStreakRed, 200.0f);
    m.plant(k_FxStreakGreen, 100.0f);
    m.plant(k_FxStreakBlue, 50.0f);
    m.plant(k_FxStreakWidth, 0.5f);
    record_billboards();
    object()->pos = Vec4{10, 20, 40, 0};
  }
  void send(u8 msg) { Fx_StreakHandler(g(), object(), msg, 0); }
  Ptr<FxStreakWork> w() const { return Ptr<FxStreakWork>(kFxObject + 224); }
};

TEST_F(Streak, FliesStraightAtItsSpawnSpeedAndDiesWhenItsAgeReachesTheUnit) {
  object()->rot = Vec4{3, 4, 0, 0};
  send(MSG_CREATE);  // nothing is set up
  EXPECT_EQ(w()->speed, 0.0f);
  s32 n = 0;
  while (!died(object()) && n < 10) send(MSG_UPDATE), ++n;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(w()->speed, 5.0f);
  EXPECT_EQ(w()->length, 10.0f);
  EXPECT_FLOAT_EQ(object()->rot.x, 0.6f);
  EXPECT_FLOAT_EQ(object()->rot.y, 0.8f);
  // It still moves in the update that ends it.
  EXPECT_FLOAT_EQ(object()->pos.x, 10.0f + 4 * 3);
  EXPECT_FLOAT_EQ(object()->pos.y, 20.0f + 4 * 4);
  send(kStreaksDraw12);
  ASSERT_EQ(billboards.size(), 1u);
  EXPECT_EQ(billboards[0].p0, object()->pos);
  EXPECT_FLOAT_EQ(billboards[0].p1.x, object()->pos.x + 6);
  EXPECT_FLOAT_EQ(billboards[0].p1.y, object()->pos.y + 8);
  EXPECT_EQ(billboards[0].width, 0.5f);
  EXPECT_EQ(billboards[0].flags, 0u);
  ASSERT_EQ(begins->count(), 1u);
  EXPECT_EQ(ends->count(), 1u);
}

TEST_F(Streak, AZeroVelocityStaysAndAZeroFrameTimeMeasuresAgain) {
  send(MSG_UPDATE);
  EXPECT_EQ(w()->speed, 0.0f);
  EXPECT_EQ(object()->rot, (Vec4{}));
  EXPECT_EQ(object()->pos, (Vec4{10, 20, 40, 0}));
  send(kStreaksDraw12);
  EXPECT_EQ(billboards[0].p1, billboards[0].p0);  // a strip of length 0

  *Ptr<FxStreakWork>(w()) = FxStreakWork{};
  object()->rot = Vec4{0, 0, 8, 0};
  *g_ft_delta_60HzTicks = 0.0f;
  send(MSG_UPDATE);
  EXPECT_EQ(w()->speed, 8.0f);
  EXPECT_EQ(w()->age, 0.0f);
  *g_ft_delta_60HzTicks = 1.0f;
  send(MSG_UPDATE);  // measured again from the direction
  EXPECT_EQ(w()->speed, 1.0f);
  EXPECT_EQ(w()->length, 2.0f);
}

TEST_F(Streak, BrightnessFollowsTheSineUpToItsCap) {
  struct Case {
    f32 age;
    u32 colour;
  };
  // 2 sin(π/8) = 0.765: bytes 153, 76, 38; 2 sin(π/4) = 1.41 is capped at 1: 200, 100, 50.
  const Case cases[] = {{0.25f, 0xFF264C99}, {0.5f, 0xFF3264C8}, {0.0f, 0xFF000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    billboards.clear();
    w()->age = c.age;
    send(kStreaksDraw12);
    ASSERT_EQ(billboards.size(), 1u);
    EXPECT_EQ(billboards[0].colour, c.colour);
  }
}

// ---- the streak trail -----------------------------------------------------------------------

constexpr u32 kFree = 0x089570c4, kAttached = 0x0895720c, kPlaced = 0x089572a4;

class StreakTrail : public StreakTest {
 protected:
  void SetUp() override {
    StreakTest::SetUp();
    m.plant(k_FxStreakTrailUnit, 1.0f);
    m.plant(k_FxTrailJitterMax, 0.5f);
    m.plant(k_FxTrailColourDivisor, 200.0f);
    const u32 behaviours[kFxTrailTypes] = {kFree, kAttached, kPlaced, kFree, kAttached, kPlaced};
    for (s32 t = 0; t < kFxTrailTypes; ++t) {
      (*g_FxTrailBehaviours)[t] = behaviours[t];
      *g_FxTrailRows[t] = FxTrailRow{1, 0x11, 200, 100, 50, 0, 0.5f, 0.25f, 2.0f, 3.0f, 1.0f};
    }
    g_FxTrailRows[2]->keep_history = 0;
    randoms = &m.fake(Rand_FloatRange, [](Game, f32, f32 hi) { return hi; });
    m.fake(View_GetMode, [this](Game) { return view_mode; });
    plays = &m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) -> s32 {
      const s32 h = handles.empty() ? 7 : handles.front();
      if (!handles.empty()) handles.erase(handles.begin());
      return h;
    });
    moves = &m.fake(Snd_SetSePosition);
    stops = &m.fake(Snd_StopSe, [](Game, SndManagerP, s32) { return -1; });
    object()->pos = Vec4{10, 20, 40, 0};
    object()->rot = Vec4{-4, 0, 0, 0};
    owner()->rot = Vec4{0, 0, 2, 0};
  }
  void send(u8 msg) { Fx_StreakTrailHandler(g(), object(), msg, 0); }
  void create(u32 type) {
    *w() = FxStreakTrailWork{};
    object()->user_word = 0x100 | type;  // the type is the low byte
    send(MSG_CREATE);
  }
  Ptr<FxStreakTrailWork> w() const { return Ptr<FxStreakTrailWork>(kFxObject + 224); }
  u32 played(size_t i) const { return std::get<1>((*plays)[i]); }

  s32 view_mode = 0;
  std::vector<s32> handles;
  FakeCalls<f32, f32>* randoms = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* plays = nullptr;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP>* moves = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
};

TEST_F(StreakTrail, TheFreeStreakStartsItsSoundsAtItsFirstUpdateByViewMode) {
  for (s32 mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    view_mode = mode;
    const size_t before = plays->count(), moved = moves->count();
    create(0);
    EXPECT_EQ(w()->sound, -2);  // the update creation runs: −3 becomes −2
    EXPECT_EQ(w()->type, 0);
    EXPECT_EQ(w()->width_factor, 1.0f);
    EXPECT_EQ(w()->fade, 0.25f);
    EXPECT_EQ(object()->rot2, (Vec4{6, 20, 40, 0}));  // the tail: head + the offset vector
    EXPECT_EQ(plays->count(), before);
    send(MSG_UPDATE);
    ASSERT_EQ(plays->count(), before + 2);
    EXPECT_EQ(played(before), 0x3100007eu);
    EXPECT_EQ(played(before + 1), 0x31000073u + static_cast<u32>(mode));
    EXPECT_EQ(w()->sound, 7);
    ASSERT_EQ(moves->count(), moved + 1);  // positioned in the same update
    EXPECT_EQ(std::get<1>((*moves)[moved]), 7);
    EXPECT_EQ(std::get<2>((*moves)[moved]), object().at(&GameObject::pos));
    send(MSG_DESTROY);
    EXPECT_EQ(std::get<1>(stops->calls.back()), 7);
  }
}

TEST_F(StreakTrail, PlacedPointsPlayOnceTheyDifferAndRetryAFailedPlay) {
  object()->rot2 = object()->pos;
  create(2);
  send(MSG_UPDATE);
  EXPECT_EQ(plays->count(), 0u);  // head equal to tail: no sound
  EXPECT_EQ(w()->sound, -3);
  object()->rot2.w = 1.0f;  // one component differs
  handles = {-1, 9};
  send(MSG_UPDATE);
  EXPECT_EQ(w()->sound, -1);
  send(MSG_UPDATE);
  ASSERT_EQ(plays->count(), 2u);
  EXPECT_EQ(played(1), 0x03000001u);
  EXPECT_EQ(w()->sound, 9);
  EXPECT_EQ(moves->count(), 0u);
  send(MSG_UPDATE);
  ASSERT_EQ(moves->count(), 1u);
  EXPECT_EQ(std::get<1>((*moves)[0]), 9);
  EXPECT_EQ(object()->pos, (Vec4{10, 20, 40, 0}));  // neither point moves
}

TEST_F(StreakTrail, TheAttachedStreakHangsFromItsOwner) {
  create(1);
  EXPECT_EQ(object()->pos, owner()->pos);
  EXPECT_EQ(object()->rot2, (Vec4{100, 200, 306, 0}));  // owner + its +48 vector × 3
  EXPECT_EQ(plays->count(), 0u);
}

TEST_F(StreakTrail, StoppingShrinksAndFadesToDeathAtExactlyZero) {
  create(0);
  for (s32 i = 0; i < 4; ++i) send(MSG_UPDATE);
  EXPECT_EQ(w()->fade, 1.0f);  // capped at the unit
  Fx_SetStopFlag(g(), object());
  send(MSG_UPDATE);
  EXPECT_EQ(w()->width_factor, 0.5f);
  EXPECT_EQ(w()->fade, 0.75f);
  const Vec4 tail = object()->rot2;
  const u8 count = w()->count;
  Fx_SetStopFlag(g(), object());  // a second stop changes nothing
  EXPECT_EQ(w()->stop, 1);
  EXPECT_FALSE(died(object()));
  send(MSG_UPDATE);  // the width factor reaches exactly 0
  EXPECT_TRUE(died(object()));
  EXPECT_EQ(object()->rot2, tail);  // no motion and no history while stopping
  EXPECT_EQ(w()->count, count);
  Fx_SetStopFlag(g(), ObjectP{});  // no object: nothing happens
}

TEST_F(StreakTrail, TypesFourAndFiveStartOverWhileTheirOwnerLives) {
  create(4);
  w()->sound = 3;
  w()->stop = 1;
  send(MSG_UPDATE);  // the fade reaches 0
  EXPECT_FALSE(died(object()));
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 3);
  EXPECT_EQ(w()->sound, -3);
  EXPECT_EQ(w()->stop, 0);
  EXPECT_EQ(w()->width_factor, 1.0f);
  EXPECT_EQ(object()->rot2, object()->pos);  // collapsed tail
  EXPECT_EQ(w()->fade, 0.0f);
  send(MSG_UPDATE);
  EXPECT_EQ(w()->fade, 0.25f);  // rising again from where it was
  // Without its owner a type 5 dies like the others.
  create(5);
  gone.insert(kFxOwner);
  for (s32 i = 0; i < 4; ++i) send(MSG_UPDATE);
  EXPECT_TRUE(died(object()));
}

TEST_F(StreakTrail, TheHistoryStepsEverySecondUpdateAndKeepsFour) {
  create(0);  // creation's update is the first: toggle 1
  EXPECT_EQ(w()->count, 0);
  std::vector<u8> counts;
  for (s32 i = 0; i < 10; ++i) {
    object()->rot.x = -static_cast<f32>(i);  // a tail that moves: x = 10 − i
    send(MSG_UPDATE);
    counts.push_back(w()->count);
  }
  EXPECT_EQ(counts, (std::vector<u8>{1, 1, 2, 2, 3, 3, 4, 4, 4, 4}));
  // Newest first: the tails of updates 9, 7, 5 and 3 (i = 8, 6, 4, 2).
  for (s32 k = 0; k < 4; ++k) EXPECT_EQ(w()->history[k][0], 10.0f - (8 - 2 * k)) << k;
  EXPECT_EQ(w()->jitter, 0.5f);
  EXPECT_EQ(randoms->count(), 5u);
  EXPECT_EQ(std::get<0>((*randoms)[0]), 0.0f);
}

TEST_F(StreakTrail, DrawsTheStripCapsAndTheWakeFan) {
  record_billboards();
  struct Fan {
    std::vector<Vec4> pos, colours;
    s32 n;
    u32 mask;
    s32 set;
  } fan{};
  m.fake(Model_ClipMesh, [&](Game, Ptr<Vec4> p, Ptr<Vec4>, Ptr<Vec4> c, s32 n, u32 mask, s32 set) {
    for (s32 i = 0; i < n; ++i) fan.pos.push_back(p[i]), fan.colours.push_back(c[i]);
    fan.n = n, fan.mask = mask, fan.set = set;
    return n;
  });
  auto& fans = m.fake(Draw_TexturedFan3D);
  auto& textures = m.fake(Gfx_BindTexture);
  create(0);
  for (s32 i = 0; i < 8; ++i) send(MSG_UPDATE);  // fade 1, four history points
  ASSERT_EQ(w()->count, 4);
  const u32 from = ge_current_list()->writePtr;
  send(kStreaksDraw12);
  // The strip: width (2 + jitter 0.5) × 1, full colour, the row's flags; caps of length 1.
  ASSERT_EQ(billboards.size(), 3u);
  const Vec4 head{10, 20, 40, 0}, tail{6, 20, 40, 0};
  EXPECT_EQ(billboards[0].p0, head);
  EXPECT_EQ(billboards[0].p1, tail);
  EXPECT_EQ(billboards[0].width, 2.5f);
  EXPECT_EQ(billboards[0].colour, 0xFF3264C8u);
  EXPECT_EQ(billboards[0].flags, 0x11u);
  EXPECT_EQ(billboards[1].p0, head);
  EXPECT_EQ(billboards[1].p1, (Vec4{11, 20, 40, 0}));
  EXPECT_EQ(billboards[1].flags, 4u);
  EXPECT_EQ(billboards[2].p0, tail);
  EXPECT_EQ(billboards[2].p1, (Vec4{5, 20, 40, 0}));
  EXPECT_EQ(billboards[2].flags, 2u);
  // The fan: 6 vertices, camera-relative, from transparent black at the head down a quarter of
  // the colour per history point.
  ASSERT_EQ(fan.n, 6);
  EXPECT_EQ(fan.mask, 0x3Fu);
  EXPECT_EQ(fan.set, 2);
  EXPECT_EQ(fan.pos[0], (Vec4{0, 0, 10, 0}));
  EXPECT_EQ(fan.pos[1], (Vec4{-4, 0, 10, 0}));
  EXPECT_EQ(fan.colours[0], (Vec4{}));
  EXPECT_EQ(fan.colours[1], (Vec4{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(fan.colours[2], (Vec4{0.75f, 0.375f, 0.1875f, 1}));
  EXPECT_EQ(fan.colours[5], (Vec4{0, 0, 0, 1}));
  ASSERT_EQ(fans.count(), 1u);
  EXPECT_EQ(std::get<1>(fans[0]), 6);
  EXPECT_FALSE(std::get<4>(fans[0]));
  EXPECT_EQ(std::get<1>(textures.calls.back()), 512);
  // Fog and culling off around the drawing, on again after.
  std::vector<u32> enables;
  for (u32 word : words(ge_current_list(), from))
    if (word >> 24 == 0x1F || word >> 24 == 0x1D) enables.push_back(word);
  EXPECT_EQ(enables, (std::vector<u32>{0x1F000000, 0x1D000000, 0x1F000001, 0x1D000001}));
  // Head equal to tail: nothing at all.
  object()->rot2 = object()->pos;
  send(kStreaksDraw12);
  EXPECT_EQ(billboards.size(), 3u);
  EXPECT_EQ(begins->count(), 1u);
}

TEST_F(StreakTrail, ATypePastTheTableTakesTheFirstRowAndNoMotion) {
  create(7);
  EXPECT_EQ(w()->type, 7);
  EXPECT_EQ(w()->fade, 0.25f);  // row 0's rate
  send(MSG_UPDATE);
  EXPECT_EQ(object()->rot2, (Vec4{}));
  EXPECT_EQ(plays->count(), 0u);
  EXPECT_EQ(w()->count, 1);  // row 0 keeps a history
}

TEST_F(StreakTrail, ABehaviourWordNamingNoneTraps) {
  (*g_FxTrailBehaviours)[3] = 0x08957000;
  EXPECT_DEATH(create(3), "UNKNOWN INDIRECT TARGET 08957000 from 08956e70");
}

TEST_F(StreakTrail, Vec4IsEqualComparesAllFourComponents) {
  const Ptr<Vec4> a(kScratchData), b(kScratchData + 16);
  *a = Vec4{1, 2, 3, 4};
  *b = *a;
  EXPECT_EQ(Vec4_IsEqual(g(), a, b), 1);
  b->w = 5;
  EXPECT_EQ(Vec4_IsEqual(g(), a, b), 0);
}

// ---- frames through the software GE ---------------------------------------------------------

class StreakFrames : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    m.plant(k_BeamUnit, 1.0f);
    m.plant(k_BeamNearWidths, 0.0f);
    m.plant(k_BeamTaperStart, 1.0f);
    m.plant(k_BeamTaperEnd, 1.0f);
    m.plant(k_BeamColourScale, 1.0f);
    m.plant(k_BeamTexA, 0.0f);
    m.plant(k_BeamTexB, 1.0f);
    m.plant(k_BeamColourMax, 255.0f);
    *g_BillboardTexSlot = 1;
    *g_ft_delta_60HzTicks = 1.0f;
    fake_draw_calls();
    m.fake(Rand_FloatRange);
  }
};

// A streak 10 units in front of the camera, flying along x: a horizontal strip.
TEST_F(StreakFrames, TheStreakDrawsAStripAlongItsFlight) {
  m.plant(k_FxStreakLengthPerSpeed, 4.0f);
  m.plant(k_FxStreakUnit, 1.0f);
  m.plant(k_FxStreakAgeing, 0.25f);
  m.plant(k_FxStreakSineRate, 1.0f);
  m.plant(k_FxStreakBrightness, 8.0f);  // capped: full red
  m.plant(k_FxStreakRed, 255.0f);
  m.plant(k_FxStreakWidth, 1.0f);
  object()->pos = Vec4{0, 20, 20, 0};  // camera-relative (−10, 0, −10)
  object()->rot = Vec4{5, 0, 0, 0};
  Fx_StreakHandler(g(), object(), MSG_UPDATE, 0);  // speed 5, length 20; moved to x = 5
  ge_frame([&] { Fx_StreakHandler(g(), object(), kStreaksDraw12, 0); });
  // From camera-relative x −5 to 15, half-width 1 across the line of sight.
  for (auto [x, y] : {std::pair{-4.0f, 0.0f}, {5.0f, 0.5f}, {14.0f, -0.5f}})
    EXPECT_EQ(at(x, y), 0x001F) << x << "," << y;
  for (auto [x, y] : {std::pair{-6.0f, 0.0f}, {16.0f, 0.0f}, {5.0f, 1.5f}, {5.0f, -1.5f}})
    EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

// A trail from head (0, 0) to tail (−8, 0) with four earlier tails below it: the strip and the
// fan between the head and the old tails.
TEST_F(StreakFrames, TheStreakTrailDrawsItsStripAndWakeFan) {
  m.plant(k_FxStreakTrailUnit, 1.0f);
  m.plant(k_FxTrailColourDivisor, 255.0f);
  (*g_FxTrailBehaviours)[0] = kFree;
  *g_FxTrailRows[0] = FxTrailRow{1, 0, 0, 255, 0, 0, 0.5f, 1.0f, 1.0f, 0, 0};
  m.fake(Sfx_Trigger);
  m.fake(Snd_SetSePosition);
  m.fake(View_GetMode);
  object()->pos = Vec4{10, 20, 20, 0};
  object()->rot = Vec4{-8, 0, 0, 0};
  Fx_StreakTrailHandler(g(), object(), MSG_CREATE, 0);
  const Ptr<FxStreakTrailWork> w(kFxObject + 224);
  w->count = 4;
  const f32 old[4][3] = {{2, 10, 20}, {6, 8, 20}, {10, 6, 20}, {14, 8, 20}};
  for (s32 k = 0; k < 4; ++k)
    for (s32 c = 0; c < 3; ++c) w->history[k][c] = old[k][c];
  ge_frame([&] { Fx_StreakTrailHandler(g(), object(), kStreaksDraw12, 0); });
  // The strip: green along y = 0 from x −8 to 0, half-width 1.
  EXPECT_EQ(at(-4, 0.5f), 0x03E0);
  EXPECT_EQ(at(-4, 1.5f) & 0x03E0, 0);
  // The fan lies below the strip, between the head and the old tails (y −4 .. −14).
  EXPECT_NE(at(-1, -8), 0);
  EXPECT_NE(at(2, -11), 0);
  EXPECT_EQ(at(-9, -8), 0);
  EXPECT_EQ(at(8, -4), 0);
}

}  // namespace
