// The rising puff trail (emission only after a move, the countdown, ageing out, removal, the
// variants' looks, the ring and store mends) and the trailing puff column (its set-ups, the
// riding effect and sound, retirement, the draw pass's drift and t), and a frame of each through
// the software GE.
#include "game/effects/puff_effects.h"

#include <numbers>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/sort/object_sort.h"
#include "game/sound/manager/requests.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u32 kPuffEffectsStore = 0x09500000;
constexpr u32 kVariantByte = 0x09500400;
constexpr u32 kRiding = 0x09500800;
constexpr u8 kDraw12 = MSG_DRAW10 + 2;

// The fakes both puff effects share: the store, random draws at the top of their range, angle
// wrapping left out, a distance fade chosen by the test and the graphics calls recorded.
class PuffTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    *g_ft_delta_60HzTicks = 1.0f;
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return ObjectP(store); });
    destroyed = &m.fake(Obj_DestroyPassive);
    m.fake(Scene_IsActive, [this](Game) -> s32 { return scene; });
    randoms = &m.fake(Rand_FloatRange, [](Game, f32, f32 hi) { return hi; });
    m.fake(Math_WrapAngle, [](Game, f32 a) { return a; });
    names = &m.fake(Model_GetResByName,
                    [](Game, ObjectP, Ptr<const char> n) -> u32 { return 0x70000 | (n.addr() & 0xFFF); });
    fades = &m.fake(Model_DistanceFade, [this](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return fade; });
    begins = &m.fake(Gfx_BeginObjectBounded);
    ends = &m.fake(Gfx_EndObject);
    textures = &m.fake(Gfx_BindTexture);
    materials = &m.fake(Gfx_ApplyMaterial);
    presets = &m.fake(Gfx_CallPresetList);
  }

  u32 store = kPuffEffectsStore;
  s32 scene = 0;
  f32 fade = 1.0f;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<f32, f32>* randoms = nullptr;
  FakeCalls<ObjectP, Ptr<const char>>* names = nullptr;
  FakeCalls<Ptr<Vec4>, Ptr<Vec4>, f32, f32>* fades = nullptr;
  FakeCalls<GfxStateP, Vec4CP>* begins = nullptr;
  FakeCalls<GfxStateP>* ends = nullptr;
  FakeCalls<GfxStateP, s32, s32>* textures = nullptr;
  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
  FakeCalls<GfxStateP, s32>* presets = nullptr;
};

// ---- the rising puff trail ------------------------------------------------------------------

class PuffTrail : public PuffTest {
 protected:
  void SetUp() override {
    PuffTest::SetUp();
    m.plant(k_FxPuffSceneSize, 2.0f);
    m.plant(k_FxPuffNormalSize, 1.0f);
    m.plant(k_FxPuffJitterXLow, -1.0f);
    m.plant(k_FxPuffJitterXHigh, 1.0f);
    m.plant(k_FxPuffXScale, 0.5f);
    m.plant(k_FxPuffJitterYHigh, 3.0f);
    m.plant(k_FxPuffRise, 0.25f);
    m.plant(k_FxPuffAgeing, 1.0f);
    m.plant(k_FxPuffLife, 4.0f);
    m.plant(k_FxPuffFadeDistance, 100.0f);
    m.plant(k_FxPuffFadeIn, 2.0f);
    m.plant(k_FxPuffRedGreen, 0.75f);
    m.plant(k_FxPuffGrowth0, 0.5f);
    m.plant(k_FxPuffBase0, 1.0f);
    m.plant(k_FxPuffBrightness, 0.5f);
  }
  void send(u8 msg) { Fx_PuffTrailHandler(g(), object(), msg, 0); }
  void create(u32 user_word = 0) {
    *w() = FxPuffTrailWork{};
    object()->user_word = user_word;
    send(MSG_CREATE);
  }
  void move() { owner()->pos.x = owner()->pos.x + 1.0f; }
  Ptr<FxPuffTrailWork> w() const { return Ptr<FxPuffTrailWork>(kFxObject + 224); }
  FxPuff entry(s32 i) const { return *Ptr<FxPuff>(kPuffEffectsStore + 32 + 16 * static_cast<u32>(i & 15)); }
  // Plants live puffs of these ages at running indices 0.., and the last emission point.
  void plant_puffs(std::initializer_list<f32> ages) {
    s16 i = 0;
    for (f32 age : ages) {
      *Ptr<FxPuff>(kPuffEffectsStore + 32 + 16 * static_cast<u32>(i)) = FxPuff{50.0f + i, 60, 70, age};
      ++i;
    }
    w()->oldest = 0;
    w()->newest = i;
  }
};

TEST_F(PuffTrail, CreationLooksUpTexturesOnceAndTakesTheOwnersPlaceAndSize) {
  scene = 1;
  create();
  EXPECT_EQ(w()->store, kPuffEffectsStore);
  EXPECT_EQ(w()->ring, kPuffEffectsStore + 32);
  EXPECT_EQ(w()->owner, kFxOwner | 1);
  EXPECT_EQ(w()->last.x, 100.0f);
  EXPECT_EQ(w()->half_size, 2.0f);
  EXPECT_EQ(*g_FxPuffTexIds[0], static_cast<s16>(0xB38));  // low 16 bits of the resource id
  EXPECT_EQ(*g_FxPuffTexIds[1], static_cast<s16>(0xB44));
  scene = 0;
  create();
  EXPECT_EQ(names->count(), 2u);
  EXPECT_EQ(w()->half_size, 1.0f);
}

TEST_F(PuffTrail, PuffsComeOnlyAfterAMoveAtEveryCountdownExpiry) {
  create();
  for (s32 i = 0; i < 33; ++i) send(MSG_UPDATE);  // a still owner: expiries at 1, 12, 23
  EXPECT_EQ(w()->newest, 0);
  EXPECT_EQ(randoms->count(), 0u);
  s32 update = 33;
  move();
  while (w()->newest == 0) send(MSG_UPDATE), ++update;
  EXPECT_EQ(update, 34);
  // x: the upper random factor times the x scale; y: the upper bound of the y range. The new
  // puff ages and rises in the update that emits it.
  EXPECT_EQ(std::get<0>((*randoms)[0]), -1.0f);
  EXPECT_EQ(std::get<1>((*randoms)[0]), 1.0f);
  EXPECT_EQ(std::get<0>((*randoms)[1]), 1.0f);
  EXPECT_EQ(std::get<1>((*randoms)[1]), 3.0f);
  EXPECT_EQ(entry(0).x, 101.5f);
  EXPECT_EQ(entry(0).y, 203.25f);
  EXPECT_EQ(entry(0).z, 300.0f);
  EXPECT_EQ(entry(0).age, 1.0f);
  EXPECT_EQ(w()->last.x, 101.0f);
  // During a scene the countdown reloads with 20: the next puff 21 updates on.
  scene = 1;
  move();
  while (w()->newest == 1) send(MSG_UPDATE), ++update;
  EXPECT_EQ(update, 34 + 11);  // the reload of 10 was already running
  move();
  while (w()->newest == 2) send(MSG_UPDATE), ++update;
  EXPECT_EQ(update, 34 + 11 + 21);
}

TEST_F(PuffTrail, AMoveSinceCreationEmitsAtTheFirstUpdate) {
  create();
  move();
  send(MSG_UPDATE);
  EXPECT_EQ(w()->newest, 1);
}

TEST_F(PuffTrail, WithoutItsOwnerThePuffsAgeOutAndTheTrailEnds) {
  create();
  move();
  send(MSG_UPDATE);  // the puff, age 1
  gone.insert(kFxOwner);
  s32 n = 1;
  while (!died(object()) && n < 20) send(MSG_UPDATE), ++n;
  // Age 4 reaches the life at update 4; the next update finds no owner and no puff.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(w()->oldest, 1);
  EXPECT_EQ(entry(0).y, 203.0f + 4 * 0.25f);
  send(MSG_DESTROY);
  ASSERT_EQ(destroyed->count(), 1u);
  EXPECT_EQ(std::get<0>((*destroyed)[0]), ObjectP(kPuffEffectsStore));
}

TEST_F(PuffTrail, EachVariantsColourSizeAndEnvelope) {
  struct Expect {
    f32 angle;
    Vec4 colour;
    f32 half;
  };
  struct Case {
    u8 variant;
    s32 material;
    s32 texture;
    Expect puffs[3];
  };
  // Ages 1, 2 (the fade-in length: the envelope's peak) and 3 at a distance fade of 0.5.
  const Case cases[] = {
      {0,
       2,
       0xB38,
       {{1, {0.75f, 0.75f, 2, 0.5f}, 1.5f}, {3, {0.75f, 0.75f, 2, 1}, 2}, {5, {0.75f, 0.75f, 2, 0.5f}, 2.5f}}},
      {1,
       3,
       0xB44,
       {{1, {0.125f, 0.125f, 0.125f, 4}, 1}, {3, {0.25f, 0.25f, 0.25f, 4}, 1.5f}, {5, {0.125f, 0.125f, 0.125f, 4}, 2}}},
  };
  record_sprites();
  fade = 0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    sprites.clear();
    m.poke<u8>(kVariantByte, c.variant);
    create(kVariantByte);
    plant_puffs({1, 2, 3});
    send(kDraw12);
    EXPECT_EQ(std::get<1>(materials->calls.back()), c.material);
    EXPECT_EQ(std::get<2>(materials->calls.back()), 7);
    EXPECT_EQ(std::get<1>(textures->calls.back()), c.texture);
    ASSERT_EQ(sprites.size(), 3u);
    for (s32 i = 0; i < 3; ++i) {
      const Expect& e = c.puffs[i];
      EXPECT_EQ(sprites[i].angle, e.angle);
      EXPECT_EQ(sprites[i].colour, e.colour) << i;
      EXPECT_EQ(sprites[i].rect, (Vec4{-e.half, -e.half, e.half, e.half})) << i;
      EXPECT_EQ(sprites[i].pos, (Vec4{40.0f + i, 40, 40, 0}));  // camera-relative
      EXPECT_EQ(std::get<1>((*presets)[presets->count() - 3 + i]), i);
    }
  }
  // The distance fade: the camera's distance alone (no second point).
  EXPECT_FALSE(std::get<1>(fades->calls.back()));
  EXPECT_EQ(std::get<2>(fades->calls.back()), 100.0f);
  EXPECT_EQ(begins->count(), 2u);
  EXPECT_EQ(ends->count(), 2u);
}

TEST_F(PuffTrail, NothingIsDrawnWithoutPuffsOrBeyondTheFade) {
  record_sprites();
  create();
  send(kDraw12);
  EXPECT_EQ(fades->count(), 0u);
  plant_puffs({1});
  fade = 0.0f;
  send(kDraw12);
  EXPECT_EQ(fades->count(), 1u);
  EXPECT_EQ(begins->count(), 0u);
  EXPECT_TRUE(sprites.empty());
}

TEST_F(PuffTrail, Mends) {
  // A variant byte past 1 is taken as variant 0.
  m.poke<u8>(kVariantByte, 7);
  create(kVariantByte);
  EXPECT_EQ(w()->variant, 0);
  // A ring of 16 live puffs gives up its oldest for a new one.
  m.plant(k_FxPuffLife, 1000.0f);
  for (s32 i = 0; i < 17 * 11; ++i) move(), send(MSG_UPDATE);
  EXPECT_EQ(w()->newest, 17);
  EXPECT_EQ(w()->oldest, 1);
  // Without a store nothing is emitted, drawn or freed.
  store = 0;
  record_sprites();
  create();
  for (s32 i = 0; i < 12; ++i) move(), send(MSG_UPDATE);
  EXPECT_EQ(w()->newest, 0);
  w()->newest = 1;
  send(kDraw12);
  EXPECT_TRUE(sprites.empty());
  const size_t freed = destroyed->count();
  send(MSG_DESTROY);
  EXPECT_EQ(destroyed->count(), freed);
}

// ---- the trailing puff column ---------------------------------------------------------------

constexpr u32 kBlocks[4] = {0x08950448, 0x08950498, 0x089504e8, 0x08950538};

class PuffColumn : public PuffTest {
 protected:
  void SetUp() override {
    PuffTest::SetUp();
    // From the initial angle's bounds to the fade-out divisor, in address order.
    const f32 values[] = {-1,      1,     -0.5f, 0.5f, 0.5f,  0.25f,  2.0f,  0.125f, 1.0f, 3.0f,  0.375f, 4.0f,
                          0.0625f, 0.75f, 5.0f,  6.0f, 10.0f, 100.0f, 0.25f, 0.1f,   0.5f, 0.25f, 2.0f};
    u32 a = k_FxColumnAngleLow.addr;
    for (f32 v : values) m.poke<f32>(a, v), a += 4;
    // u = 0..4 select A, B, C, D and A again.
    for (u32 u = 0; u < 5; ++u) (*g_FxColumnSetups)[u] = kBlocks[u % 4];
    spawns =
        &m.fake(Obj_SpawnClass, [this](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP(riding); });
    params = &m.fake(Model_SetParamB);
    plays = &m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) -> s32 { return 5; });
    moves = &m.fake(Snd_SetSePosition);
    stops = &m.fake(Snd_StopSe);
    // The owner's heading: the third row of its matrix is (0.6, 0, 0.8).
    m.fake(Mtx_FromEuler, [](Game, MtxP dst, f32, f32, f32) {
      *dst = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0.6f, 0, 0.8f, 0}, {0, 0, 0, 1}}};
    });
  }
  void send(u8 msg) { Fx_PuffColumnHandler(g(), object(), msg, 0); }
  void create(u32 u) {
    *w() = FxPuffColumnWork{};
    object()->user_word = u;
    send(MSG_CREATE);
  }
  Ptr<FxPuffColumnWork> w() const { return Ptr<FxPuffColumnWork>(kFxObject + 224); }
  Ptr<FxColumnPuff> entry(u32 i) const { return Ptr<FxColumnPuff>(kPuffEffectsStore + 32 + 12 * (i % 20)); }

  u32 riding = kRiding;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP, f32>* params = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* plays = nullptr;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP>* moves = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
};

TEST_F(PuffColumn, EachSwitchEntrysSetUp) {
  struct Case {
    u32 u;
    f32 grey, alpha, spread, jitter;
    u8 period;
    bool riding;
  };
  const Case cases[] = {
      {0, 0.5f, 0.25f, 2.0f, 0.125f, 2, false},  {1, 0.5f, 1.0f, 3.0f, 0.375f, 4, false},
      {2, 0.5f, 0.25f, 4.0f, 0.0625f, 1, false}, {3, 0.75f, 0.75f, 5.0f, 0.5f, 2, true},
      {4, 0.5f, 0.25f, 2.0f, 0.125f, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    const size_t spawned = spawns->count(), played = plays->count();
    create(c.u);
    EXPECT_EQ(w()->grey, c.grey);
    EXPECT_EQ(w()->base_alpha, c.alpha);
    EXPECT_EQ(w()->spread, c.spread);
    EXPECT_EQ(w()->jitter, c.jitter);
    EXPECT_EQ(w()->period, c.period);
    EXPECT_EQ(w()->lead, 19 * c.period);
    EXPECT_EQ(w()->angle, 1.0f);
    EXPECT_EQ(w()->spin, 0.5f);
    EXPECT_EQ(object()->pos.x, 100.0f);
    EXPECT_EQ(spawns->count(), spawned + (c.riding ? 1 : 0));
    EXPECT_EQ(plays->count(), played + (c.riding ? 1 : 0));
    EXPECT_EQ(w()->sound, c.riding ? 5 : -1);
    EXPECT_EQ(w()->riding, c.riding ? (kRiding | 1) : 0u);
  }
  EXPECT_EQ(std::get<0>((*spawns)[0]), 2);
  EXPECT_EQ(std::get<1>((*spawns)[0]), 1024 + 84);
  EXPECT_EQ((*params)[0], std::make_tuple(ObjectP(kRiding), 6.0f));
  EXPECT_EQ(std::get<1>((*plays)[0]), 0x3100003Du);
  EXPECT_EQ(std::get<3>((*plays)[0]), g_FxColumnZeroVec.addr);
  EXPECT_EQ(*g_FxColumnZeroReady, 1);
  // A failed spawn still starts the sound.
  riding = 0;
  create(3);
  EXPECT_EQ(w()->riding, 0u);
  EXPECT_EQ(w()->sound, 5);
}

TEST_F(PuffColumn, WithPeriodFourTheFirstRetirementIsAtUpdateEighty) {
  create(1);
  s32 n = 0;
  while (w()->oldest == 0 && n < 200) send(MSG_UPDATE), ++n;
  EXPECT_EQ(n, 80);
  EXPECT_EQ(w()->newest, 20);
  // Recorded puffs: the object's place moved by ±jitter × spread (the upper bound here).
  EXPECT_EQ(entry(0)->x, 100.0f + 0.375f * 3.0f);
  // Without its owner the column runs out: one retired every period, then it ends.
  gone.insert(kFxOwner);
  n = 0;
  while (!died(object()) && n < 200) send(MSG_UPDATE), ++n;
  EXPECT_EQ(n, 19 * 4);
  EXPECT_EQ(w()->newest, 20);
}

TEST_F(PuffColumn, TheRidingEffectAndSoundFollowTheColumnAndStop) {
  create(3);
  owner()->rot2 = Vec4{0.1f, 0.2f, 0.3f, 0};
  send(MSG_UPDATE);
  // The column point: the owner's place plus the heading's third row × 10.
  EXPECT_EQ(object()->pos, (Vec4{106, 200, 308, 0}));
  EXPECT_EQ(ObjectP(kRiding)->pos, object()->pos);
  EXPECT_EQ(ObjectP(kRiding)->rot2, owner()->rot2);
  ASSERT_EQ(moves->count(), 1u);
  EXPECT_EQ(std::get<1>((*moves)[0]), 5);
  EXPECT_EQ(std::get<2>((*moves)[0]), object().at(&GameObject::pos));
  gone.insert(kFxOwner);
  send(MSG_UPDATE);
  EXPECT_TRUE(died(ObjectP(kRiding)));
  send(MSG_DESTROY);
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 5);
  EXPECT_EQ(std::get<0>((*destroyed)[0]), ObjectP(kPuffEffectsStore));
  // No sound: neither moved nor stopped.
  create(0);
  send(MSG_UPDATE);
  send(MSG_DESTROY);
  EXPECT_EQ(moves->count(), 2u);  // the two updates of the first column
  EXPECT_EQ(stops->count(), 1u);
}

TEST_F(PuffColumn, DrawingDriftsTheDrawnPuffsAndHidesThoseBeyondTheUnit) {
  record_sprites();
  create(0);  // set-up A: period 2, lead 38, spread 2
  for (u32 i = 0; i < 20; ++i) *entry(i) = FxColumnPuff{10.0f * i, 0, 0};
  w()->oldest = 0;
  w()->newest = 20;
  w()->updates = 21;
  fade = 0.5f;
  send(kDraw12);
  // t runs from 1/38 by 1/19: the oldest of the 20 would be at t > 1 and is not drawn.
  ASSERT_EQ(sprites.size(), 19u);
  EXPECT_EQ(std::get<1>(presets->calls.front()), 19);
  EXPECT_EQ(std::get<1>(presets->calls.back()), 1);
  EXPECT_EQ(sprites[0].pos.x, 190.0f - 10.0f);  // drawn from where the entry was
  // Drift 0.1 × spread 2, apart by the index's low two bits; rise 0.5 × 2.
  const std::pair<u32, Vec4> moved[] = {
      {19, {189.8f, 1, -0.2f, 0}}, {18, {180.2f, 1, -0.2f, 0}}, {17, {169.8f, 1, 0.2f, 0}}, {16, {160.2f, 1, 0.2f, 0}}};
  for (const auto& [i, p] : moved) {
    EXPECT_FLOAT_EQ(entry(i)->x, p.x) << i;
    EXPECT_EQ(entry(i)->y, p.y) << i;
    EXPECT_FLOAT_EQ(entry(i)->z, p.z) << i;
  }
  EXPECT_EQ(entry(0)->x, 0.0f);  // not drawn, not moved
  EXPECT_EQ(entry(0)->y, 0.0f);
  // Grey, alpha = envelope × base alpha × fade; half-size (t × 0.75 + 0.75) × 2.
  const f32 t0 = 1.0f / 38, t18 = t0 + 18.0f / 19;
  EXPECT_EQ(sprites[0].colour.x, 0.5f);
  EXPECT_FLOAT_EQ(sprites[0].colour.w, t0 / 0.25f * 0.125f);
  EXPECT_FLOAT_EQ(sprites[0].rect.z, (t0 * 0.75f + 0.75f) * 2);
  EXPECT_FLOAT_EQ(sprites[18].colour.w, (1.0f - (t18 - 0.25f) / 2.0f) * 0.125f);
  // Angles: the newest at angle − 19 steps, each older one a step on.
  EXPECT_FLOAT_EQ(sprites[0].angle, 1.0f - 19 * 0.25f);
  EXPECT_FLOAT_EQ(sprites[1].angle, 1.0f - 18 * 0.25f);
  EXPECT_EQ(std::get<1>(materials->calls.back()), 2);
  EXPECT_EQ(std::get<2>(materials->calls.back()), 7);
}

TEST_F(PuffColumn, ASwitchWordNamingNoSetUpTraps) {
  (*g_FxColumnSetups)[2] = 0x08950400;
  EXPECT_DEATH(create(2), "UNKNOWN INDIRECT TARGET 08950400 from 089501e4");
}

TEST_F(PuffColumn, AUserWordPastTheSetUpsEndsTheColumnAtItsFirstUpdate) {
  create(5);
  EXPECT_EQ(w()->period, 0);
  send(MSG_UPDATE);
  EXPECT_TRUE(died(object()));
  EXPECT_EQ(w()->newest, 0);
}

// ---- frames through the software GE ---------------------------------------------------------

class PuffFrames : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    m.plant(k_SpriteTransformedUnit, 1.0f);
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    m.fake(Obj_CreatePassive, [](Game, ObjectP) { return ObjectP(kPuffEffectsStore); });
    m.fake(Math_WrapAngle, [](Game, f32 a) { return a; });
    m.fake(Model_DistanceFade, [](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return 1.0f; });
    m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
    fake_draw_calls();
    m.fake(Model_GetResByName);
    m.fake(Scene_IsActive);
  }
};

// Under the identity world matrix (the CALLed sub-list is a bare RET) each puff's square stands
// around the puff's place relative to the camera, away from the camera itself.
TEST_F(PuffFrames, ThePuffsAndTheColumnDrawTheirSquares) {
  m.plant(k_FxPuffNormalSize, 2.0f);
  m.plant(k_FxPuffFadeIn, 1.0f);
  m.plant(k_FxPuffLife, 2.0f);
  m.plant(k_FxPuffRedGreen, 1.0f);
  m.plant(k_FxPuffGrowth0, 0.0f);
  m.plant(k_FxPuffBase0, 1.0f);
  Fx_PuffTrailHandler(g(), object(), MSG_CREATE, 0);
  const Ptr<FxPuffTrailWork> w(kFxObject + 224);
  // 4 to the right of the camera and 1 up (the camera stands at 10, 20, 30).
  *Ptr<FxPuff>(kPuffEffectsStore + 32) = FxPuff{14, 21, 30, 1.0f};
  w->newest = 1;
  ge_frame([&] { Fx_PuffTrailHandler(g(), object(), kDraw12, 0); });
  // The angle (0 & 3) + age 1 turns the square of half-size 2 by a radian.
  // Inside its inscribed circle (radius 2) whatever the turn, outside its corners' circle.
  EXPECT_NE(at(4, 1), 0);
  EXPECT_NE(at(5, 2), 0);
  EXPECT_NE(at(2.8f, 2.2f), 0);
  EXPECT_EQ(at(7, 1), 0);
  EXPECT_EQ(at(4, -2), 0);
  EXPECT_EQ(at(9, 6), 0);
  EXPECT_EQ(at(0, 0), 0) << "nothing where the camera is";
}

TEST_F(PuffFrames, TheColumnsNewestPuffIsTheLargest) {
  for (u32 a = k_FxColumnAngleLow.addr; a <= k_FxColumnFadeOut.addr; a += 4) m.poke<f32>(a, 0.0f);
  m.plant(k_FxColumnUnit, 1.0f);
  m.plant(k_FxColumnSize, 1.0f);
  m.plant(k_FxColumnSpreadC, 1.0f);
  m.plant(k_FxColumnGrey, 1.0f);
  m.plant(k_FxColumnAlphaAC, 1.0f);
  m.plant(k_FxColumnFadeInEnd, 0.5f);
  m.plant(k_FxColumnFadeOut, 1.0f);
  (*g_FxColumnSetups)[0] = kBlocks[2];  // C: period 1, spread 1
  Fx_PuffColumnHandler(g(), object(), MSG_CREATE, 0);
  const Ptr<FxPuffColumnWork> w(kFxObject + 224);
  // 5 to the left of the camera and 3 up.
  *Ptr<FxColumnPuff>(w->ring) = FxColumnPuff{5, 23, 30};
  w->newest = 1;
  ge_frame([&] { Fx_PuffColumnHandler(g(), object(), kDraw12, 0); });
  // t = 0: half-size (0 + 1) × 1; unturned.
  EXPECT_NE(at(-4.5f, 3.5f), 0);
  EXPECT_NE(at(-5.9f, 2.1f), 0);
  EXPECT_EQ(at(-3.8f, 3), 0);
  EXPECT_EQ(at(-5, 1.8f), 0);
  EXPECT_EQ(at(0, 0), 0) << "nothing where the camera is";
}

}  // namespace
