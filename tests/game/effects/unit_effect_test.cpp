// The timed unit effect (following its unit, growing, ending with its final effect and sound) and
// the library colour fade.
#include "game/effects/unit_effect.h"

#include <cstring>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/support/game_machine.h"

namespace {

// The effect, its unit and the final effect stand 0x200 bytes apart. The effect's work starts at
// byte 224 of its object, so 288 bytes are left for it before the unit's record begins.
constexpr u32 kUnitEffect = 0x09400000;
constexpr u32 kUnit = 0x09400200;
constexpr u32 kFinal = 0x09400400;
constexpr u32 kSceneName = 0x09400600;
constexpr u32 kEntry = 0x09401000;  // a library entry with two emitters
constexpr u32 kMarker = 0x08a47c00;

struct Final {
  s32 cls;
  s16 subtype;
  alignas(4) Vec4 pos;  // at its floats' alignment, which the packed Vec4 alone does not keep
};

// The handler asks other modules for its owner, the mission, the scene and its sounds, so those
// calls are replaced here. A test steers the answers through the members at the end, which the
// fakes read at the moment of each call, and judges the handler by the calls recorded and by the
// effect's own record.
class UnitEffect : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_FxUnitGrowth, 1.0f);
    m.plant(k_FxUnitTiltLimit, 0.5f);
    m.plant(k_FxUnitTiltedK1, 2.0f);
    m.plant(k_FxUnitTiltedK2, 4.0f);
    m.plant(k_FxUnitLevelY, 3.0f);
    m.plant(k_FxUnitLevelZ, -5.0f);
    m.plant(k_FxUnitSinkLimit, 0.5f);
    m.plant(k_FxUnitSinkScale, 2.0f);
    m.plant(k_FxUnitPhase1End, 4.0f);
    m.plant(k_FxUnitPhase1Div, 2.0f);
    m.plant(k_FxUnitPhase2Num, 8.0f);
    m.plant(k_FxUnitCountdown, 1.0f);
    m.plant(k_FxUnitFinalVolume, 0.75f);
    // Both copies take the closing zero along: 3 + 1 and 9 + 1 bytes. The scene name contains the
    // marker, so a test only has to set scene to 1 to be in a marked scene.
    std::memcpy(Ptr<char>(kMarker).host(), "LAB", 4);
    std::memcpy(Ptr<char>(kSceneName).host(), "EV_LAB_02", 10);
    *g_ft_deltaRounded = 1.0f;
    ObjectP(kUnit)->pos = Vec4{100, 200, 300, 1};
    // Whatever object asks, its owner is the unit; the colour fade tests rely on this too.
    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kUnit); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o.addr() | 1; });
    // Undoes the low bit set by Obj_ToHandle; the object addresses used here are even, so nothing
    // is lost. With unit_gone set, a handle taken earlier resolves to no object, which is how a
    // test removes the unit in the middle of a run.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return unit_gone ? ObjectP{} : ObjectP(h & ~1u); });
    // The looping sound has to start at the unit's position (x 100), not at the effect's own.
    loops = &m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4> p, u32, u32) -> s32 {
      EXPECT_EQ(p->x, 100.0f);
      return 3;
    });
    sounds = &m.fake(Sfx_TriggerDelayed);
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
    m.fake(Config_GetByte329, [this](Game, ConfigP) { return level; });
    m.fake(Scene_IsActive, [this](Game) -> s32 { return scene; });
    m.fake(Scene_GetState, [](Game) { return kSceneName; });
    // The final effect takes its rotation from the effect's rot2 and gets no owner. Both are
    // checked here, at the call, for every test that spawns one.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 subtype, Ptr<Vec4> pos, Ptr<Vec4> rot, ObjectP owner, u32) {
      EXPECT_EQ(rot, ObjectP(kUnitEffect).at(&GameObject::rot2));
      EXPECT_FALSE(owner);
      // The position is copied by value, since the pointer leads into guest memory that may change
      // before the test looks at it.
      finals.push_back({cls, subtype, *pos});
      return ObjectP(kFinal);
    });
    params = &m.fake(Model_SetParamB);
    dying = &m.fake(Obj_SetState);
    // The unit's matrix is a translation by its position (the offsets' w is 1).
    m.fake(Mtx_FromPosRot, [](Game, MtxP dst, Vec4P, Vec4P pos) {
      *dst = Mtx{};
      dst->m[3][0] = pos->x;
      dst->m[3][1] = pos->y;
      dst->m[3][2] = pos->z;
    });
    // The translation counts only as far as w lets it: with w 1, the offset (0, 3, −5) at the unit
    // (100, 200, 300) gives (100, 203, 295).
    m.fake(Mtx_TransformVec4, [](Game, Vec4P dst, Vec4P v, MtxP mtx) {
      *dst = Vec4{v->x + v->w * mtx->m[3][0], v->y + v->w * mtx->m[3][1], v->z + v->w * mtx->m[3][2], v->w};
    });
  }

  // The countdown is written after the create message, so that whatever creation does to the work
  // cannot replace it.
  void create() {
    Fx_UnitTimedEffectHandler(m.game(), ObjectP(kUnitEffect), MSG_CREATE, 0);
    Ptr<FxUnitEffectWork>(kUnitEffect + 224)->countdown = 2.0f;  // the router's set-up
  }
  void update() { Fx_UnitTimedEffectHandler(m.game(), ObjectP(kUnitEffect), MSG_UPDATE, 0); }
  // The attitude is read from z of the unit's rot2. Its size is held against the planted limit of
  // 0.5, so ±0.75 is tilted and 0.25 is level.
  void tilt(f32 a) { ObjectP(kUnit)->rot2 = Vec4{0, 1, a, 0}; }

  // What the fakes answer. Only the colour fade tests change level; mission and scene decide which
  // final effect the unit effect ends with.
  bool unit_gone = false;
  s8 mission = 3;
  s8 level = 0;
  s32 scene = 0;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* loops = nullptr;
  FakeCalls<SndManagerP, u32, SndVecP, SndVecP, SndVecP, s32, f32>* sounds = nullptr;
  FakeCalls<ObjectP, f32>* params = nullptr;
  FakeCalls<ObjectP, u8>* dying = nullptr;
  std::vector<Final> finals;
};

// One run through the whole life of the effect. The attitude is read anew in each update, so the
// position jumps between the level and the tilted offset, and the sink is taken off in both.
TEST_F(UnitEffect, FollowsItsUnitSinkingAndJumpingBetweenOffsetsThenEndsWithItsFinalEffect) {
  create();
  ASSERT_EQ(loops->count(), 1u);
  EXPECT_EQ(std::get<1>((*loops)[0]), 0x0200000Fu);
  const ObjectP o(kUnitEffect);
  update();  // level, growth 0: the level offset (0, 3, −5)
  EXPECT_EQ(o->pos.y, 203.0f);
  EXPECT_EQ(o->pos.z, 295.0f);
  // The transform hands on the offset's w of 1, but the stored position must have w 0.
  EXPECT_EQ(o->pos.w, 0.0f);
  tilt(-0.75f);
  update();  // tilted, growth 2 sinks by min(2, 0.5) × 2
  // 200 − 0.5 × 2 = 199: the tilted offset adds no height, and the limit of 0.5 has replaced the
  // growth of 2.
  EXPECT_EQ(o->pos.y, 199.0f);
  EXPECT_EQ(o->pos.z, 300.0f);
  EXPECT_EQ(o->rot2.z, -0.75f);
  tilt(0.25f);
  update();  // level again; growth 4 is past phase 1: the countdown runs
  // The level height 203 less the same limited sink of 1. The limit holds although growth has gone
  // on.
  EXPECT_EQ(o->pos.y, 202.0f);
  EXPECT_EQ(dying->count(), 0u);
  // The countdown of 2 outlasts the third update and runs out in this one, which spawns the final
  // effect, plays its sound and sets the effect's state to 2.
  update();
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].cls, 91);
  EXPECT_EQ(finals[0].subtype, 1024 + 72);
  EXPECT_EQ(finals[0].pos.y, 202.0f);
  ASSERT_EQ(params->count(), 1u);
  EXPECT_EQ((*params)[0], std::make_tuple(ObjectP(kFinal), 0.5f));
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x02004009u);
  EXPECT_EQ(std::get<5>((*sounds)[0]), 10);
  EXPECT_EQ(std::get<6>((*sounds)[0]), 0.75f);
  EXPECT_EQ((*dying)[0], std::make_tuple(o, u8{2}));
}

// Each case changes one or two conditions against the level one and runs the effect to its end.
// All of them end in the fourth update, so the conditions change what is spawned and never when.
TEST_F(UnitEffect, TheEndDependsOnAttitudeMissionSceneCancelAndTheUnit) {
  struct Case {
    const char* name;
    f32 tilt;
    s8 mission;
    s32 scene;
    bool cancel, gone;
    s32 cls;  // 0: nothing spawned
    s16 effect;
    f32 param_b;
    s32 ends_at;  // the update that ends it
  };
  // The attitude picks the class, 91 level or 79 tilted. The parameter differs from 0.5 only when
  // mission 29 and a tilted unit come together, which is why the level unit in mission 29 has its
  // own case. A unit that is gone counts as level, although its record still says 0.75.
  const Case cases[] = {
      {"level", 0, 3, 0, false, false, 91, 72, 0.5f, 4},
      {"tilted", 0.75f, 3, 0, false, false, 79, 72, 0.5f, 4},
      {"level in mission 29", 0, 29, 0, false, false, 91, 72, 0.5f, 4},
      {"tilted in mission 29: k1 2, k2 4", -0.75f, 29, 0, false, false, 79, 72, 2.0f, 4},
      {"in a marked scene", 0, 3, 1, false, false, 91, 102, 0.5f, 4},
      {"cancelled", 0.75f, 3, 0, true, false, 0, 0, 0, 4},
      {"unit gone: still on schedule", 0.75f, 3, 0, false, true, 91, 72, 0.5f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finals.clear();
    *Ptr<FxUnitEffectWork>(kUnitEffect + 224) = FxUnitEffectWork{};
    tilt(c.tilt);
    mission = c.mission;
    scene = c.scene;
    unit_gone = false;
    // Creation has to see the unit, since its handle is taken from it; only then may the case
    // remove the unit or cancel the effect.
    create();
    unit_gone = c.gone;
    if (c.cancel) Fx_SetClassGFlag(m.game(), ObjectP(kUnitEffect));
    // The recorded calls pile up over all the cases, so each case counts from where the last one
    // stopped.
    const size_t died = dying->count(), played = sounds->count(), set = params->count();
    s32 n = 0;
    // The limit of 20 turns an effect that never ends into a failed expectation instead of an
    // endless loop.
    while (dying->count() == died && n < 20) {
      update();
      ++n;
    }
    EXPECT_EQ(n, c.ends_at);
    // A cancelled effect still ends on time, but without a final effect or a sound.
    if (c.cls == 0) {
      EXPECT_TRUE(finals.empty());
      EXPECT_EQ(sounds->count(), played);
      continue;
    }
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].cls, c.cls);
    EXPECT_EQ(finals[0].subtype, 1024 + c.effect);
    EXPECT_EQ(std::get<1>((*params)[set]), c.param_b);
    EXPECT_EQ(sounds->count(), played + 1);
  }
  Fx_SetClassGFlag(m.game(), ObjectP{});  // no object: nothing happens
}

// Uses the unit effect's fakes again: the unit is the fade's owner, level chooses the duration and
// dying records the end.
class ColourFade : public UnitEffect {
 protected:
  void SetUp() override {
    UnitEffect::SetUp();
    const f32 durations[] = {10, 20, 30, 40};
    for (s32 i = 0; i < 4; ++i) *k_FxFadeDurations[i] = durations[i];
    m.plant(k_FxFadeStartRed, 1.0f);
    m.plant(k_FxFadeStartGreen, 0.5f);
    m.plant(k_FxFadeStartBlue, 0.0f);
    m.plant(k_FxFadeEndRed, 0.0f);
    m.plant(k_FxFadeEndGreen, 1.0f);
    m.plant(k_FxFadeEndBlue, 0.25f);
    m.plant(k_FxFadeDurationScale, 1.0f);
    m.plant(k_FxFadeEnd, 1.0f);
    m.plant(k_FxFadeLifeDivisor, 2.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    store<s16>(kEntry + 4, 1);  // one texture name: the emitters at +32
    store<u8>(kEntry + 32, 2);
    Fx_LibraryColourFadeHandler(m.game(), o, MSG_CREATE, 0);
    // Bound once, after the create message. The tests send that message again and still find the
    // entry bound.
    w->entry = kEntry;
  }
  void send(u8 msg) { Fx_LibraryColourFadeHandler(m.game(), o, msg, 0); }
  // Emitters are 128 bytes apart from +32 on, each with its colour at +48. w is set to 0 because
  // only three floats are read.
  Vec4 colour(u32 k) {
    const Ptr<f32> c(kEntry + 32 + 128 * k + 48);
    return Vec4{c[0], c[1], c[2], 0};
  }

  const ObjectP o{kUnitEffect};
  const Ptr<FxColourFadeWork> w{kUnitEffect + 224};
};

// Progress is time over duration and stops at 1: 5 updates of 10 give 0.5, 12 give 1, and 10 of 40
// give 0.25.
TEST_F(ColourFade, EmittersMoveToTheEndColourOverTheLevelsDurationAndStop) {
  struct Case {
    s8 level;
    s32 updates;
    f32 progress;
  };
  // Levels past 3 take the last duration.
  const Case cases[] = {{0, 5, 0.5f}, {0, 12, 1.0f}, {3, 10, 0.25f}, {9, 10, 0.25f}, {2, 3, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    level = c.level;
    // Creation starts progress again from 0; otherwise the cases would add up.
    send(MSG_CREATE);
    for (s32 i = 0; i < c.updates; ++i) send(MSG_UPDATE);
    EXPECT_FLOAT_EQ(w->progress, c.progress);
  }
  level = 0;
  send(MSG_CREATE);
  for (s32 i = 0; i < 4; ++i) send(MSG_UPDATE);
  send(12);
  for (u32 k = 0; k < 2; ++k) {
    const Vec4 c = colour(k);
    // Progress is 4 / 10 = 0.4: red 1 − 0.4 × 1, green 0.5 + 0.4 × 0.5, blue 0.4 × 0.25.
    EXPECT_FLOAT_EQ(c.x, 0.6f);
    EXPECT_FLOAT_EQ(c.y, 0.7f);
    EXPECT_FLOAT_EQ(c.z, 0.1f);
  }
  EXPECT_EQ(colour(2).x, 0.0f);  // the third emitter slot is not the entry's
}

// Progress stays at the 0.3 reached with the owner. From then on each update takes 1 / 2 from the
// life, so a life of 2 lasts through three updates and ends in the fourth.
TEST_F(ColourFade, WithoutItsOwnerItKeepsItsColourAndLivesOnItsLife) {
  for (s32 i = 0; i < 3; ++i) send(MSG_UPDATE);
  unit_gone = true;
  w->life = 2.0f;
  for (s32 i = 0; i < 3; ++i) send(MSG_UPDATE);  // 2 − 0.5 × 3
  EXPECT_FLOAT_EQ(w->progress, 0.3f);
  EXPECT_EQ(dying->count(), 0u);
  send(MSG_UPDATE);
  EXPECT_EQ(dying->count(), 1u);
  // No bound entry: nothing is written.
  w->entry = 0;
  store<f32>(kEntry + 32 + 48, 9.0f);
  send(12);
  EXPECT_EQ(colour(0).x, 9.0f);
}

}  // namespace
