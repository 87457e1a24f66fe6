// The explosion: its four courses, the falling phase with the dragged owner and its particles,
// the kind actions with the latched sounds, the ring of registered effects, the sprites.
#include "game/effects/explosion.h"

#include <cstring>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/terrain.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// The blocks lie 0x200 bytes apart, so each object or record has its own stretch of scratch
// memory. Their addresses are even, which the faked handles need because they use the low bit as a
// mark.
constexpr u32 kExplosionBlast = 0x09400000;
constexpr u32 kExplosionOwner = 0x09400200;
constexpr u32 kEffect = 0x09400400;
constexpr u32 kExplosionStore = 0x09400600;
constexpr u32 kRecord = 0x09400800;
constexpr u32 kExplosionCamera = 0x09400a00;

// Drives the handler through its messages with the engine calls around it faked. The fakes read
// the fixture's flags when they are called, so a test can change the world after SetUp, and the
// kept call lists serve as the evidence for most checks.
class Explosion : public GameTest {
 protected:
  void SetUp() override {
    // The case tables hold code addresses and have to be planted before the first create. Equal
    // words send several kinds to one case: entries 9 to 21 share a single address, and entry 8
    // has one of its own.
    const u32 outer[22] = {0x08947f5c, 0x08947ea4, 0x08947f5c, 0x08947f5c, 0x08947eec, 0x08947f5c,
                           0x08947f5c, 0x08947f5c, 0x08948398, 0x08948124, 0x08948124, 0x08948124,
                           0x08948124, 0x08948124, 0x08948124, 0x08948124, 0x08948124, 0x08948124,
                           0x08948124, 0x08948124, 0x08948124, 0x08948124};
    for (u32 k = 0; k < 22; ++k) m.poke<u32>(k_FxExplosionKindCases.addr + 4 * k, outer[k]);
    const u32 inner[8] = {0x08947f98, 0x08947fd8, 0x08948018, 0x08948030,
                          0x08948048, 0x08948060, 0x08948074, 0x08948074};
    for (u32 k = 0; k < 8; ++k) m.poke<u32>(k_FxExplosionInnerCases.addr + 4 * k, inner[k]);
    // A row belongs to a kind from 9 to 21 and a variant from 1 to 3: row = (kind - 9) * 3 +
    // variant - 1, so 13 kinds give 39 rows. Kind 10 variant 1 is row 3. Effect and sound differ
    // from row to row, so a wrong row shows up in the recorded ids.
    for (u32 row = 0; row < 39; ++row) {
      m.poke<u32>(k_FxExplosionRowEffects.addr + 8 * row, 40 + row);
      m.poke<u32>(k_FxExplosionRowEffects.addr + 8 * row + 4, 71);
      m.poke<s32>(k_FxExplosionRowSounds.addr + 4 * row, 0x30000050 + static_cast<s32>(row));
    }
    // These two overrides must come after the loop, which fills every row and would overwrite
    // them.
    m.poke<s32>(k_FxExplosionRowSounds.addr + 4 * 12, 0x3000003e);  // kind 13 variant 1: latched
    m.poke<s32>(k_FxExplosionRowSounds.addr + 4 * 15, 0x30000045);  // kind 14 variant 1: latched
    // Differs from the 2.0 that create() puts in its records, so a size of 3.0 can be told apart
    // as the default.
    m.plant(k_FxExplosionDefaultSize, 3.0f);
    // Scales the unit direction to integers for the replay record: the owner's z of 3 normalises
    // to 1 and is stored as 1000.
    m.plant(k_FxExplosionDirQuant, 1000.0f);
    // With no jitter here or in the smoke, and the random fakes below returning fixed values,
    // particle runs are repeatable.
    m.plant(k_FxFlameJitter, 0.0f);
    m.plant(k_FxSmokeJitter, 0.0f);
    m.plant(k_FxExplosionDecel, 0.5f);
    m.plant(k_FxExplosionC, 1.0f);
    m.plant(k_FxExplosionSoundNear, 100.0f);
    m.plant(k_FxExplosionSoundFar, 200.0f);
    m.plant(k_FxExplosionLift, 2.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    ObjectP(kExplosionOwner)->pos = Vec4{10, 1000, 30, 0};
    ObjectP(kExplosionOwner)->rot = Vec4{0, 0, 3, 0};  // straight along z once normalised
    ObjectP(kExplosionOwner)->model_byte135 = 3;
    m.poke<u32>(g_ActiveCamera.addr, kExplosionCamera);

    m.fake(Obj_GetOwner, [this](Game, ObjectP) { return has_owner ? ObjectP(kExplosionOwner) : ObjectP{}; });
    // A handle is the address with its low bit set, and null becomes 0. Obj_FromHandle clears that
    // bit again, so handle 0 comes back as a null object.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      return (h & ~1u) == kExplosionOwner && !owner_alive ? ObjectP{} : ObjectP(h & ~1u);
    });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 0x10021; });
    m.fake(Camera_AttachIfTarget);
    m.fake(Obj_CreatePassive, [](Game, ObjectP) { return ObjectP(kExplosionStore); });
    destroyed = &m.fake(Obj_DestroyPassive);
    m.fake(Replay_IsPlaying, [this](Game) { return replaying ? 1 : 0; });
    events = &m.fake(Replay_RecordEvent);
    spawns =
        &m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP(kEffect); });
    m.fake(Model_SetParamB);
    // An odd number selects effect 2 for kind 0. The zero from Rand_Range below selects the first
    // effect of a row.
    m.fake(Rand_Next, [](Game) { return 1; });
    m.fake(Rand_Range, [](Game, s32, s32) { return 0; });
    m.fake(Rand_FloatRange, [](Game, f32 lo, f32) { return lo; });
    // The source is copied before the destination is written, so both may be the same vector. A
    // zero vector yields zero instead of a division by zero.
    m.fake(Vec4_Normalize, [](Game, Vec4P d, Vec4P s) {
      const Vec4 v = *s;
      const f32 n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
      *d = n > 0 ? Vec4{v.x / n, v.y / n, v.z / n, v.w / n} : Vec4{};
    });
    m.fake(Vec4_MulScalar, [](Game, Vec4P d, Vec4P s, f32 k) {
      *d = Vec4{s->x * k, s->y * k, s->z * k, s->w * k};
      return d;
    });
    distance_sounds = &m.fake(Player_PlayDistanceSe);
    delayed = &m.fake(Sfx_TriggerDelayed);
    // The fake only records the request and does not change the object, so dying() has to search
    // these calls.
    states = &m.fake(Obj_SetState);
    m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
    m.fake(Config_GetPlayMode, [this](Game, ConfigP) -> s8 { return play_mode; });
    m.fake(Config_GetByte327, [](Game, ConfigP) -> s8 { return 0; });
  }

  ObjectP blast() { return ObjectP(kExplosionBlast); }
  Ptr<FxExplosionWork> work() { return Ptr<FxExplosionWork>(kExplosionBlast + 224); }
  Ptr<ExplosionRecord> record() { return Ptr<ExplosionRecord>(kRecord); }
  // Clears the object and links the record through user_word before sending MSG_CREATE, since the
  // handler reads it there. The call lists are not cleared, so counts add up over several creates
  // in one test.
  void create(f32 speed, u8 kind, u8 variant = 1) {
    std::memset(ObjectP(kExplosionBlast).host(), 0, sizeof(GameObject));
    *record() = ExplosionRecord{speed, 2.0f, kind, variant, {}, {}};
    blast()->user_word = kRecord;
    Fx_ExplosionHandler(m.game(), blast(), MSG_CREATE, 0);
  }
  void update() { Fx_ExplosionHandler(m.game(), blast(), MSG_UPDATE, 0); }
  // Looks at every state call since the list was last cleared. A test that reuses the object must
  // clear states first, or an earlier death still counts.
  bool dying() {
    for (const auto& c : states->calls)
      if (std::get<0>(c).addr() == kExplosionBlast && std::get<1>(c) == OBJ_DYING) return true;
    return false;
  }
  // Updates until the object sets itself dying (at most 300).
  int updates_to_die() {
    // Gives 0 if the object is already dying, and 300 if it has not died by the limit.
    int n = 0;
    while (!dying() && n < 300) update(), ++n;
    return n;
  }

  bool has_owner = true, owner_alive = true, replaying = false;
  // Far below the owner's height of 1000, so by default the fall ends by its count and not on the
  // ground.
  f32 ground = -1.0e6f;
  s8 play_mode = 0;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<u32, Ptr<const Vec4>, u32, u32, f32, f32>* distance_sounds = nullptr;
  FakeCalls<SndManagerP, u32, SndVecP, SndVecP, SndVecP, s32, f32>* delayed = nullptr;
  FakeCalls<ObjectP, u8>* states = nullptr;
};

// The phase starts at 90 and the fall takes one update per step; the update after that starts the
// ending, and the remaining particles then decide how long the object lives.
TEST_F(Explosion, TheFullCourseFallsNinetyUpdatesDraggingItsOwnerThenEndsWithItsFinalEffect) {
  create(4.0f, 0);  // kind 0: sound 0x3000001f, effect 2 or 3
  EXPECT_EQ(work()->phase, 90);
  EXPECT_EQ(blast()->hit_points, 45);
  EXPECT_EQ(blast()->model_byte135, 4);
  // Recorded for the replay with its direction and position.
  ASSERT_EQ(events->count(), 1u);
  EXPECT_EQ(std::get<1>((*events)[0]), 3u);
  EXPECT_EQ(record()->dir[2], 1000);
  EXPECT_EQ(record()->pos[1], 1000.0f);
  EXPECT_EQ(work()->owner, kExplosionOwner | 1);
  EXPECT_EQ(std::get<1>((*spawns)[0]), 1024 + 2);  // Rand_Next odd
  EXPECT_EQ(std::get<0>((*distance_sounds)[0]), 0x3000001fu);
  for (int u = 1; u <= 90; ++u) {
    // Taken before the update because the owner is put at the blast's old place, one step behind
    // its new one.
    const Vec4 before = blast()->pos;
    update();
    // The owner is moved to where the explosion was, and falls with it.
    ASSERT_EQ(ObjectP(kExplosionOwner)->pos.y, before.y) << u;
    ASSERT_EQ(ObjectP(kExplosionOwner)->pos.z, before.z) << u;
    // The counter starts at 0, so the fifth update runs at counter 4 and the sixth at counter 5.
    // That is why smoke_end is still 0 here and 1 one update later.
    if (u == 5) {
      EXPECT_EQ(work()->smoke_end, 0);  // the first smoke comes at counter 5
    }
    if (u == 6) { EXPECT_EQ(work()->smoke_end, 1); }
  }
  // Still only the effect from creation: the fall itself spawns none.
  EXPECT_EQ(spawns->count(), 1u);
  update();  // the 91st: the final effect and its sound once more
  ASSERT_EQ(spawns->count(), 2u);
  EXPECT_EQ(std::get<1>((*spawns)[1]), 1024 + 2);
  EXPECT_EQ(std::get<0>((*distance_sounds)[1]), 0x3000001fu);
  EXPECT_EQ(std::get<4>((*distance_sounds)[1]), 100.0f);
  // The flame empties within 12 updates, the smoke within 48; then the object goes.
  const int left = updates_to_die();
  // More than 30 shows that the smoke outlasts the flame and keeps the object alive; equal flame
  // bounds below mean that its run of particles is empty.
  EXPECT_GT(left, 30);
  EXPECT_LE(left, 48);
  EXPECT_EQ(work()->flame_first, work()->flame_end);
}

// The terrain is 10 below the start and is looked at on every fourth counter only, so the blast
// may sink under it for a few updates before it is put back at exactly 990.
TEST_F(Explosion, GroundContactEndsTheFallAtTheNextFourthUpdate) {
  ground = 990.0f;
  create(4.0f, 6);  // the inner fall-through: no library effect, no sound
  EXPECT_EQ(spawns->count(), 0u);
  int u = 0;
  while (work()->phase > 0 && u < 90) update(), ++u;
  EXPECT_EQ(u, 9);  // checked at counters 0, 4 and 8: below the terrain at 8
  EXPECT_EQ(blast()->pos.y, 990.0f);
  ASSERT_EQ(spawns->count(), 1u);  // the default final effect 2 and sound 0x30000024 at distances 0
  EXPECT_EQ(std::get<1>((*spawns)[0]), 1024 + 2);
  // Elements 1 to 3 are compared with themselves, so this checks just the sound id and the two
  // distances.
  EXPECT_EQ((*distance_sounds)[0],
            std::make_tuple(0x30000024u, std::get<1>((*distance_sounds)[0]), std::get<2>((*distance_sounds)[0]),
                            std::get<3>((*distance_sounds)[0]), 0.0f, 0.0f));
}

TEST_F(Explosion, ReplayPlaybackRecordsAndDragsNothing) {
  // Must be set before create(), because recording and taking the owner both happen during
  // creation.
  replaying = true;
  create(4.0f, 2);
  EXPECT_EQ(events->count(), 0u);
  EXPECT_EQ(work()->owner, 0u);
  EXPECT_EQ(record()->dir[2], 0);
}

// One object runs the courses in turn. Clearing the state calls between them keeps dying() from
// seeing the previous course's end.
TEST_F(Explosion, TheOtherCourses) {
  // Sub-effects only (kind 4, setup result 0): no store, 45 updates, then gone.
  create(4.0f, 4, 7);  // a variant past the table's four takes its last entry
  EXPECT_EQ(work()->sub_only, 1);
  EXPECT_EQ(work()->store, 0u);
  EXPECT_EQ(destroyed->count(), 1u);
  EXPECT_EQ(updates_to_die(), 45);
  // Silent: speed 0 and setup result 1: the first update removes it, with no final effect.
  states->calls.clear();
  // Cleared so that the count of 1 below is the creation's own effect; the same count after the
  // death proves that no final one followed.
  spawns->calls.clear();
  create(0.0f, 0);
  EXPECT_EQ(spawns->count(), 1u);
  EXPECT_EQ(updates_to_die(), 1);
  EXPECT_EQ(spawns->count(), 1u);
  // Immediate: kind 8 or more goes at the end of its creation; so does one without a record.
  states->calls.clear();
  create(4.0f, 8);
  EXPECT_TRUE(dying());
  states->calls.clear();
  // Zeroing the object also clears user_word, which leaves the handler without a record, so the
  // size falls back to the planted default.
  std::memset(ObjectP(kExplosionBlast).host(), 0, sizeof(GameObject));
  Fx_ExplosionHandler(m.game(), blast(), MSG_CREATE, 0);
  EXPECT_TRUE(dying());
  EXPECT_EQ(work()->size, 3.0f);
}

// Speed 0 and kinds from 9 on lead to the row tables. The first latched sound sets the latch, and
// a second one is dropped even though its id and kind differ.
TEST_F(Explosion, TheLatchedSoundsShareOneLatch) {
  create(0.0f, 13);  // row 12: latched sound, plays
  create(0.0f, 14);  // row 15: another latched one, dropped
  create(0.0f, 10);  // row 3: not latched, plays
  std::vector<u32> ids;
  for (const auto& c : distance_sounds->calls) ids.push_back(std::get<0>(c));
  // Row 12 gives its overridden id, and row 3 gives 0x30000050 + 3.
  EXPECT_EQ(ids, (std::vector<u32>{0x3000003e, 0x30000053}));
  EXPECT_EQ(*g_FxSoundLatch, 2u);
  // The library effects still came, the 71 as class 79.
  EXPECT_EQ(std::get<1>((*spawns)[0]), 1024 + 40 + 12);
  // Clearing for 14 leaves the latch as it was although kind 14 has a latched sound in this test;
  // clearing for 26 resets it.
  Fx_ClearKindLatch(m.game(), 14);
  EXPECT_EQ(*g_FxSoundLatch, 2u);
  Fx_ClearKindLatch(m.game(), 26);
  EXPECT_EQ(*g_FxSoundLatch, 0u);
  // Replaces the earlier fake so that the second effect of the row is taken. It is 71, and 1024 +
  // 71 is 0x447.
  m.fake(Rand_Range, [](Game, s32, s32) { return 1; });
  create(0.0f, 9);
  EXPECT_EQ(std::get<0>(spawns->calls.back()), 79);
  EXPECT_EQ(std::get<1>(spawns->calls.back()), 0x447);
}

TEST_F(Explosion, DirectlyQueuedSoundsGoOnTheListenerSphereTenTicksLater) {
  m.poke<s32>(k_FxExplosionRowSounds.addr, 0x30000090);  // kind 9 variant 1
  create(0.0f, 9);
  ASSERT_EQ(delayed->count(), 1u);
  // The queued id is the row's 0x30000090 with 0x4000 added.
  EXPECT_EQ(std::get<1>((*delayed)[0]), 0x30004090u);
  EXPECT_EQ(std::get<5>((*delayed)[0]), 10);
  EXPECT_EQ(distance_sounds->count(), 0u);
}

// Fills a ring exactly, which must kill nothing, then adds one more. That one lands in slot 0 and
// pushes out the first object registered, leaving the position at 1. Play mode 2 shortens the ring
// from 128 to 32, and replay playback uses the second position.
TEST_F(Explosion, TheRingKillsTheOldestPastItsLength) {
  struct Case {
    s8 mode;
    bool replay;
    u32 length;
  } cases[] = {{0, false, 128}, {2, false, 32}, {2, true, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    play_mode = c.mode;
    replaying = c.replay;
    // Entries left from the previous case would count as occupants and be killed, so the ring and
    // both positions start at zero.
    std::memset(g_FxRing.ptr().host(), 0, 1024);
    *g_FxRingPos[0] = 0;
    *g_FxRingPos[1] = 0;
    states->calls.clear();
    // Addresses step by 0x100, so even 128 objects end at 0x09507f00 and stay clear of the extra
    // one at 0x09600000.
    for (u32 i = 0; i < c.length; ++i) Fx_RegisterInRing(m.game(), ObjectP(0x09500000 + 0x100 * i));
    EXPECT_EQ(states->count(), 0u);
    Fx_RegisterInRing(m.game(), ObjectP(0x09600000));
    ASSERT_EQ(states->count(), 1u);
    EXPECT_EQ(std::get<0>((*states)[0]).addr(), 0x09500000u);
    EXPECT_EQ(*g_FxRingPos[c.replay ? 1 : 0], 1);
    EXPECT_EQ(*g_FxRingPos[c.replay ? 0 : 1], 0);  // the other ring untouched
  }
  // The last case left replaying set, so the second position is the one in use; a null object must
  // not move it.
  Fx_RegisterInRing(m.game(), ObjectP{});
  EXPECT_EQ(*g_FxRingPos[1], 1);
}

// Constants and drawing calls needed only by the draw message are set up here, before the blast is
// created and aged.
TEST_F(Explosion, ParticlesAreDrawnAsSpritesWithEightRotations) {
  m.plant(k_FxExplosionFadeNear, 1000.0f);
  m.plant(k_FxExplosionFadeRange, 100.0f);
  m.plant(k_FxExplosionSizeDivisor, 2.0f);
  m.plant(k_FxFlameLife, 12.0f);
  m.plant(k_FxSmokeLife, 48.0f);
  m.plant(k_FxExplosionK, 0.5f);
  m.fake(Model_DistanceFade, [](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return 1.0f; });
  m.fake(Gfx_BeginObjectBounded);
  m.fake(Gfx_EndObject);
  m.fake(Gfx_BindTexture);
  m.fake(Gfx_ApplyMaterial);
  m.fake(Gfx_CallPresetList);
  // Returned unchanged, so that the rotations can be compared as plain numbers; 7.0 is more than a
  // full turn in radians.
  m.fake(Math_WrapAngle, [](Game, f32 a) { return a; });
  auto& sprites = m.fake(Sprite_DrawTransformed);
  m.fake(ge_copy<GeOp::PutWord, kGeExplosion>);
  create(4.0f, 0);
  // The flame gains one particle per update, giving nine. The smoke has gained one, at counter 5,
  // which makes ten sprites.
  for (int u = 0; u < 9; ++u) update();
  Fx_ExplosionHandler(m.game(), blast(), MSG_DRAW10 + 2, 0);
  // Nine flame particles (0..8) and one smoke particle.
  ASSERT_EQ(sprites.count(), 10u);
  // Element 5 is the sprite's angle. It follows the particle's index modulo 8, so index 7 gives
  // 7.0 and index 8 starts again at 0.
  EXPECT_EQ(std::get<5>(sprites[0]), 0.0f);
  EXPECT_EQ(std::get<5>(sprites[7]), 7.0f);
  EXPECT_EQ(std::get<5>(sprites[8]), 0.0f);  // particles 0 and 8 share a rotation
  // A sub-effects-only explosion draws nothing.
  create(4.0f, 4);
  Fx_ExplosionHandler(m.game(), blast(), MSG_DRAW10 + 2, 0);
  // The list is not cleared in between, so an unchanged total means the second draw added nothing.
  EXPECT_EQ(sprites.count(), 10u);
}

// Has no SetUp of its own, so the addresses are checked without the planted tables and fakes used
// above.
class ExplosionRegistration : public GameTest {};

// The sizes agree with the tables planted above: 22 words make 88 bytes, 39 pairs of words make
// 312, and 39 single words make 156.
TEST_F(ExplosionRegistration, FunctionsAndDataAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Fx_ClearKindLatch), FUNCTION_AT(Fx_RegisterInRing), FUNCTION_AT(Fx_ExplosionHandler),
                       FUNCTION_AT(Fx_ExplosionSetup)});
  EXPECT_STREQ(func_name(0x089484f0), "GeList_PutWord");
  expect_data_at({
      {0x08aa31d0, "g_FxSoundLatch", 4},
      {0x08aa31d4, "g_FxRingPos", 8},
      {0x08aa31dc, "g_FxRing", 1024},
      {0x08aa35dc, "g_ExplosionTexIds", 4},
      {0x08a478e0, "k_FxExplosionKindCases", 88},
      {0x08a47938, "k_FxExplosionInnerCases", 32},
      {0x08a584bc, "k_FxExplosionVariantEffects", 16},
      {0x08a584cc, "k_FxExplosionRowEffects", 312},
      {0x08a58604, "k_FxExplosionRowSounds", 156},
      {0x08a47874, "k_FxExplosionDefaultSize", 4},
  });
}

}  // namespace
