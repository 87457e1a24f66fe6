// The trail: sampling its owner into the 21-point ring, its styles' set-ups and sounds, the
// locator look-up, shrinking once the owner stops feeding it; and the stage's shared resources.
#include "game/effects/trail.h"

#include <cstring>
#include <vector>

#include "game/engine/model/model_objects.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Fixed addresses in the machine's memory, with enough space between them for the trail object,
// its owner, the child and the point store to keep apart. The trail's work begins 224 bytes into
// its object.
constexpr u32 kTrailTrail = 0x09400000;
constexpr u32 kTrailOwner = 0x09400200;
constexpr u32 kChild = 0x09400400;
// The ring begins 32 bytes into this store. Its 21 points of 12 bytes take 252 bytes, so it ends
// at offset 284, well before the model data.
constexpr u32 kTrailStore = 0x09400600;
constexpr u32 kModelData = 0x09401000;
constexpr u32 kLocatorName = 0x09401100;
constexpr u32 kEnv = 0x09402000;

// Message table words: create, update, destroy; "nothing" for most; attach on 7, draw on 12.
constexpr u32 kCaseCreate = 0x08941000, kCaseUpdate = 0x08941100, kCaseDestroy = 0x08941200, kCaseNothing = 0x08941300,
              kCaseAttach = 0x08941400, kCaseDraw = 0x08941500;
// Set-ups A..D and none, ascending.
constexpr u32 kSetupA = 0x08942000, kSetupB = 0x08942100, kSetupC = 0x08942200, kSetupD = 0x08942300,
              kSetupNone = 0x08942400;

// A trail with its owner, child, model and sound services faked. Tests drive the real handler with
// messages, then read the work block and the recorded calls. The message and style tables are
// planted as well, since the handler reads its cases from memory.
class Trail : public GameTest {
 protected:
  void SetUp() override {
    // All 13 words get the idle case first and five are then overwritten, so no message finds an
    // unset word.
    for (u32 k = 0; k < 13; ++k) m.poke<u32>(k_FxTrailMessageCases.addr + 4 * k, kCaseNothing);
    m.poke<u32>(k_FxTrailMessageCases.addr + 0, kCaseCreate);
    m.poke<u32>(k_FxTrailMessageCases.addr + 4, kCaseUpdate);
    m.poke<u32>(k_FxTrailMessageCases.addr + 8, kCaseDestroy);
    m.poke<u32>(k_FxTrailMessageCases.addr + 4 * 7, kCaseAttach);
    m.poke<u32>(k_FxTrailMessageCases.addr + 4 * 12, kCaseDraw);
    // Styles 0..5: D, B, B, C, none, A.
    const u32 styles[6] = {kSetupD, kSetupB, kSetupB, kSetupC, kSetupNone, kSetupA};
    for (u32 k = 0; k < 6; ++k) m.poke<u32>(k_FxTrailStyleCases.addr + 4 * k, styles[k]);
    // Only style 1 gets a locator name; a zero word leaves the other styles on the owner's own
    // position. The name's text is not filled in because the faked look-up does not read it.
    for (u32 k = 0; k < 6; ++k) m.poke<u32>(k_FxTrailLocatorNames.addr + 4 * k, k == 1 ? kLocatorName : 0);
    m.plant(k_FxTrailUnit, 1.0f);
    // The owner's planted model size is 5, below this limit of 10, so set-up A treats the owner as
    // small unless a test raises the size.
    m.plant(k_FxTrailBigModel, 10.0f);
    m.plant(k_FxTrailWidthAB, 3.0f);
    m.plant(k_FxTrailChildScale, 0.5f);
    m.plant(k_FxTrailWidthC, 4.0f);
    m.plant(k_FxTrailWidthD, 5.0f);
    m.plant(k_FxTrailLowHeight, 100.0f);
    // With the tick delta at 1, this is the full change in intensity per update, which makes the
    // engine test's steps exact quarters.
    m.plant(k_FxTrailIntensityRate, 0.25f);
    m.plant(k_FxTrailIntensityFloor, 0.1f);
    *g_ft_delta_60HzTicks = 1.0f;
    // The height of 500 lies above the low-height limit of 100, so the ground does not reduce the
    // engine intensity unless a test lowers the owner.
    owner()->pos = Vec4{10, 500, 30, 1};
    owner()->base_model_slot = 7;
    owner()->rot2 = Vec4{0.1f, 0.2f, 0.3f, 0.0f};
    // Model records are 108 bytes apart, and the factor 7 must match the owner's base_model_slot
    // above, or the planted size would not be found.
    m.poke<u32>(g_Gfx.addr + 72 + 108 * 7, kModelData);
    m.poke<f32>(kModelData + 28, 5.0f);

    m.fake(Obj_GetOwner, [this](Game, ObjectP) { return owner_alive ? ObjectP(kTrailOwner) : ObjectP{}; });
    // A handle here is the address with bit 0 set, and null gives 0. Work fields that hold handles
    // therefore compare unequal to the plain address, which shows when a pointer was stored by
    // mistake.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
    // Clearing bit 0 gives the address back. A dead owner or child resolves to null, so a test can
    // end an object's life without touching its memory.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      const u32 a = h & ~1u;
      if (a == kTrailOwner && !owner_alive) return ObjectP{};
      if (a == kChild && !child_alive) return ObjectP{};
      return ObjectP(a);
    });
    m.fake(Obj_SetSubtype);
    flags = &m.fake(Obj_SetFlags);
    m.fake(Obj_SetModelKind);
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return pool_full ? ObjectP{} : ObjectP(kTrailStore); });
    destroyed = &m.fake(Obj_DestroyPassive);
    // A constant in place of a random number, so the phase a trail takes at creation is known to
    // be 7.
    m.fake(Rand_Next, [](Game) { return 7; });
    spawns =
        &m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP(kChild); });
    params = &m.fake(Model_SetParamB);
    // Handle 9 differs from -1, the value the work holds when no sound is kept, so tests can tell
    // the two apart.
    sounds = &m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) -> s32 { return 9; });
    m.fake(View_GetMode, [](Game) { return 2; });
    moves = &m.fake(Snd_SetSePosition);
    stops = &m.fake(Snd_StopSe);
    states = &m.fake(Obj_SetState);
    finds = &m.fake(Model_FindLocator, [](Game, ObjectP, Ptr<const char>) { return 3; });
    // Only index 3, the one the faked look-up returns, has a position. It lies 1000 beyond the
    // owner in x, so a trail on the locator cannot be mistaken for one on the owner.
    m.fake(Model_LocatorWorldByIndex, [](Game, ObjectP o, s32 locator, Ptr<Mtx> mtx) {
      if (locator != 3) return -1;
      mtx->m[3][0] = o->pos.x + 1000.0f;
      mtx->m[3][1] = o->pos.y;
      mtx->m[3][2] = o->pos.z;
      return 0;
    });
    m.fake(Replay_IsPlaying);
  }

  ObjectP trail() { return ObjectP(kTrailTrail); }
  ObjectP owner() { return ObjectP(kTrailOwner); }
  Ptr<FxTrailWork> work() { return Ptr<FxTrailWork>(kTrailTrail + 224); }
  void send(u8 msg) { Fx_TrailHandler(m.game(), trail(), msg, 0); }
  // The style has to be in user_word before the message goes out, because creation picks its
  // set-up from it. Creation also runs the first update, so tests count their own updates from 2.
  void create(u32 style) {
    trail()->user_word = style;
    send(MSG_CREATE);
  }
  // One frame: the update, then the attach of the late pass.
  void frame() {
    // The update lays points and the late pass moves the newest one onto the owner. The owner
    // steps on only afterwards, so at the end of a frame the newest point is one unit behind it.
    send(MSG_UPDATE);
    send(MSG_LATE_UPDATE);
    owner()->pos.x = owner()->pos.x + 1.0f;
  }
  // Indices run on past the ring's size and are reduced modulo 21 only to reach a slot, so a plain
  // difference gives the count. Both ends are included: equal indices mean one point.
  u32 points() { return static_cast<u32>(work()->last - work()->first + 1); }
  // The state setter is faked and changes nothing in the object, so dying is read from its
  // recorded calls. Those calls pile up, and a test that makes a second trail has to clear them
  // first.
  bool dying(u32 addr) {
    for (const auto& c : states->calls)
      if (std::get<0>(c).addr() == addr && std::get<1>(c) == OBJ_DYING) return true;
    return false;
  }

  // The fakes read these switches when they are called, not when they are installed, so a test can
  // flip one after SetUp or midway.
  bool owner_alive = true, child_alive = true, pool_full = false;
  // Call records, filled in by SetUp. The leading Game argument is not recorded, so std::get<0> is
  // the first argument after it.
  FakeCalls<ObjectP, u32>* flags = nullptr;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP, f32>* params = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP>* moves = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  FakeCalls<ObjectP, u8>* states = nullptr;
  FakeCalls<ObjectP, Ptr<const char>>* finds = nullptr;
};

TEST_F(Trail, SamplesEveryThirdUpdateFromCreationAndKeepsEighteenPointsOverItsLifetime) {
  create(2);  // set-up B: lifetime 51, interval 3
  EXPECT_EQ(work()->lifetime, 51u);
  EXPECT_EQ(work()->width, 3.0f);
  EXPECT_EQ(work()->ring, kTrailStore + 32);
  EXPECT_EQ(work()->phase, 7u);
  EXPECT_EQ(std::get<1>((*flags)[0]), 0x20u);
  // The update inside the creation laid the second point.
  EXPECT_EQ(work()->first, 0);
  // Index 0 is the starting point and index 1 comes from the update inside creation, so one create
  // already gives a segment.
  EXPECT_EQ(work()->last, 1);
  send(MSG_LATE_UPDATE);
  std::vector<u16> lasts;
  for (int u = 2; u <= 120; ++u) {
    frame();
    lasts.push_back(work()->last);
    // Points come at updates 1, 4, 7 and so on. Update 49 lays index 17, which completes 18
    // points, or 17 segments of 3 updates for the lifetime of 51. Update 52 lays index 18 and
    // index 0 drops out. At update 120 the newest index is 40, in ring slot 19.
    if (u == 49 || u == 51 || u == 52 || u == 120) { EXPECT_EQ(points(), 18u) << "update " << u; }
  }
  EXPECT_EQ(lasts[0], 1);  // updates 2 and 3 add nothing
  EXPECT_EQ(lasts[1], 1);
  EXPECT_EQ(lasts[2], 2);  // update 4 does
  // The newest point follows the owner; the object sits on it.
  const Ptr<FxTrailPoint> newest(work()->ring + 12 * (work()->last % 21));
  // frame() moved the owner after its last attach, so one more late pass is needed before the
  // positions agree. It must move the existing point, not add one, or the pointer taken above
  // would name an older point.
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(newest->x, owner()->pos.x);
  EXPECT_EQ(trail()->pos.x, owner()->pos.x);
  // The owner's w is 1, so the 0 shows that the fourth component is not taken over from it.
  EXPECT_EQ(trail()->pos.w, 0.0f);
  EXPECT_FALSE(dying(kTrailTrail));
}

TEST_F(Trail, ShrinksOnceTheOwnerStopsFeedingItAndRemovesItself) {
  create(5);  // set-up A, with its child effect
  // After 60 updates the newest index is 20 and the oldest is 3, so shrinking starts from a full
  // trail whose indices have moved on from 0.
  for (int u = 2; u <= 60; ++u) frame();
  const u16 last = work()->last;
  ASSERT_EQ(points(), 18u);
  owner()->frame_flags = 0x800000;  // the owner no longer feeds the trail
  int updates = 0;
  // The limit of 100 ends the loop if the trail does not remove itself; the range checks below
  // then fail instead of the test hanging.
  while (!dying(kTrailTrail) && updates < 100) {
    frame();
    ++updates;
  }
  // The newest index stands still while the oldest catches up with it, so no point was added after
  // the feed stopped.
  EXPECT_EQ(work()->last, last);
  EXPECT_EQ(work()->first, work()->last);
  EXPECT_TRUE(dying(kChild));
  // One point dropped per interval: 17 drops of three updates, the last on a countdown.
  EXPECT_GE(updates, 49);
  // Going from 18 points to one takes 17 drops. The 16 gaps between them take 48 updates, and the
  // first drop comes 1 to 3 updates after the feed stops, which gives 49 to 51.
  EXPECT_LE(updates, 51);
}

TEST_F(Trail, WithoutOwnerItKeepsOnePointAndGoesAtItsLifetime) {
  owner_alive = false;
  create(3);  // set-up C: lifetime 12, interval 1
  // The update inside creation would have laid a second point if there had been an owner to
  // sample.
  EXPECT_EQ(points(), 1u);
  EXPECT_EQ(work()->owner, 0u);
  // Creation counts as update 1 and this loop runs updates 2 to 11, so the trail is still alive
  // just after it. The next message is the twelfth and reaches the lifetime of 12.
  for (int u = 2; u < 12; ++u) send(MSG_UPDATE);
  EXPECT_FALSE(dying(kTrailTrail));
  send(MSG_UPDATE);
  EXPECT_TRUE(dying(kTrailTrail));
  // A style without a set-up has lifetime 0: it goes at once.
  states->calls.clear();
  // The second trail uses the same address, so clearing its work keeps the first one's lifetime of
  // 12 from carrying over.
  std::memset(work().host(), 0, sizeof(FxTrailWork));
  create(4);
  EXPECT_TRUE(dying(kTrailTrail));
}

TEST_F(Trail, WithoutItsPointStoreItRecordsNothing) {
  pool_full = true;
  create(2);
  EXPECT_EQ(work()->ring, 0u);
  // Ten frames would lay several points at this style's interval of 3, so a count that stays at
  // one shows that sampling stops without a store.
  for (int u = 0; u < 10; ++u) frame();
  EXPECT_EQ(points(), 1u);
  send(MSG_DESTROY);
  // Destroying the trail must not hand back a store it did not get.
  EXPECT_EQ(destroyed->count(), 0u);
}

TEST_F(Trail, SetUpAWidensForABigOwnerWithItsSoundAndChild) {
  // 20 exceeds the planted limit of 10, which selects the big-owner branch with the looping sound
  // whose handle is kept.
  m.poke<f32>(kModelData + 28, 20.0f);
  create(5);
  EXPECT_EQ(work()->width, 3.0f);
  EXPECT_EQ(work()->lifetime, 51u);
  EXPECT_EQ(work()->sound, 9);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x0200000Eu);
  EXPECT_EQ(std::get<0>((*spawns)[0]), 2);
  EXPECT_EQ(std::get<1>((*spawns)[0]), 0x41E);
  // The child's size parameter is the trail's width times the child scale: 3 x 0.5 = 1.5.
  EXPECT_EQ(std::get<1>((*params)[0]), 1.5f);
  EXPECT_EQ(work()->child, kChild | 1);
  // The sound follows the object, and stops with the trail; the child goes too.
  EXPECT_EQ(moves->count(), 1u);
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(trail()->pos.x, owner()->pos.x);
  // 0.2 is the y component of the owner's rot2, so the child turns with the owner.
  EXPECT_EQ(ObjectP(kChild)->rot2.y, 0.2f);
  send(MSG_DESTROY);
  EXPECT_EQ(std::get<1>((*stops)[0]), 9);
  EXPECT_TRUE(dying(kChild));
  EXPECT_EQ(std::get<0>((*destroyed)[0]).addr(), kTrailStore);
}

// The owner keeps its small model here, so creation takes the branch with the counter.
TEST_F(Trail, TheMissileSoundPlaysOnTwoCreationsInThreeAsTheSignedCountWraps) {
  *g_FxTrailSoundCount = 125;
  std::vector<bool> played;
  // The remainder keeps the sign of the count, and only a remainder of 0 is silent. 126 % 3 is 0,
  // but -128 % 3 is -2 and plays, so 127, -128 and -127 sound three times in a row where the byte
  // wraps.
  for (int i = 0; i < 6; ++i) {
    // Cleared each time, so that the count below is that of this creation alone.
    sounds->calls.clear();
    std::memset(work().host(), 0, sizeof(FxTrailWork));
    create(5);
    played.push_back(sounds->count() == 1);
    if (sounds->count() == 1) {
      EXPECT_EQ(std::get<1>((*sounds)[0]), 0x3000007Eu);  // view mode 2
    }
    EXPECT_EQ(work()->sound, -1);  // its handle is not kept
  }
  // Counts 126, 127, -128, -127, -126, -125: the remainder of a signed byte.
  EXPECT_EQ(played, (std::vector<bool>{false, true, true, true, false, true}));
}

TEST_F(Trail, ItLooksItsLocatorUpAgainWhenTheOwnersModelChanges) {
  create(1);  // style 1 follows a named locator
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(finds->count(), 1u);
  EXPECT_EQ(trail()->pos.x, owner()->pos.x + 1000.0f);
  send(MSG_LATE_UPDATE);
  // The work remembers the model slot it searched, so a second late pass on the same model reuses
  // the index.
  EXPECT_EQ(finds->count(), 1u);
  owner()->base_model_slot = 8;
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(finds->count(), 2u);
  EXPECT_EQ(work()->model_index, 8);
  // A model without the locator: the owner's own position, and it is looked for again.
  m.fake(Model_FindLocator, [](Game, ObjectP, Ptr<const char>) { return -1; });
  // The slot has to change again here. With slot 8 still in place the remembered index 3 would be
  // used and the failing look-up would not be called.
  owner()->base_model_slot = 9;
  send(MSG_LATE_UPDATE);
  EXPECT_EQ(trail()->pos.x, owner()->pos.x);
  EXPECT_EQ(work()->locator, -1);
}

TEST_F(Trail, EngineIntensityFollowsThePlayersEnginesLowerNearTheGround) {
  const u32 row = 0x09403000;
  m.poke<u32>(g_PlayerFlightRow.addr, row);
  m.poke<f32>(row + 56, 2.0f);
  m.poke<f32>(row + 100, 4.0f);
  m.poke<f32>(g_PlayerAircraft.addr + 220, -1.0f);  // |-1 / 2| = 0.5
  m.poke<f32>(g_PlayerAircraft.addr + 228, 1.0f);   // 0.25
  create(1);
  // The target is the larger of the two engine ratios, 0.5, and the update inside creation takes
  // the first step of 0.25 towards it from 0.
  EXPECT_EQ(work()->intensity, 0.25f);
  send(MSG_UPDATE);
  // Intensity has now reached the target exactly. It rises only while below the target, so the
  // next update steps it down.
  EXPECT_EQ(work()->intensity, 0.5f);
  send(MSG_UPDATE);  // above the target: falls back by the rate
  EXPECT_EQ(work()->intensity, 0.25f);
  owner()->pos.y = 10.0f;  // target 0.05: falls below the floor to 0
  send(MSG_UPDATE);
  // The height of 10 is a tenth of the low-height limit, so the target is 0.5 x 0.1 = 0.05. One
  // step down from 0.25 lands under the floor of 0.1, and the trail goes fully dark.
  EXPECT_EQ(work()->intensity, 0.0f);
  m.fake(Replay_IsPlaying, [](Game) { return 1; });
  m.fake(Replay_GetEngineLevel, [](Game) { return 1.0f; });
  owner()->pos.y = 500.0f;
  send(MSG_UPDATE);
  EXPECT_EQ(work()->intensity, 0.25f);
}

TEST_F(Trail, MessagesPastTheTableAndUnknownWordsAreHandled) {
  create(2);
  const FxTrailWork before = *work();
  // The table holds entries 0 to 12, so 13 is the first message past its end, while 3 lands on an
  // idle entry. Neither may change a byte of the work.
  Fx_TrailHandler(m.game(), trail(), 13, 0);
  Fx_TrailHandler(m.game(), trail(), 3, 0);
  EXPECT_EQ(std::memcmp(&before, work().host(), sizeof before), 0);
  // Entry 9 is not the one an update uses, so dying on an update shows that the handler checks the
  // whole table and not just the entry it needs.
  m.poke<u32>(k_FxTrailMessageCases.addr + 4 * 9, 0x08949999);  // a third odd word
  EXPECT_DEATH(send(MSG_UPDATE), "");
}

// Builds on the trail fixture for its recorded spawns and adds an environment block, four texture
// names and recorders in place of the mesh builders, so the calls can be checked without building
// vertices.
class WorldEffect : public Trail {
 protected:
  void SetUp() override {
    Trail::SetUp();
    m.plant(k_FxTintInitial, 0.5f);
    m.plant(k_FxTintPairB, 0.25f);
    m.plant(k_FxTintCeiling, 255.0f);
    m.plant(k_FxTint2p31, 2147483648.0f);
    m.plant(k_FxTrailStripLength, 8.0f);
    std::strcpy(Ptr<char>(k_FxEnvironmentName.addr()).host(), "ENV");
    std::strcpy(Ptr<char>(k_FxTrailTexName0.addr()).host(), "TX0");
    std::strcpy(Ptr<char>(k_FxTrailTexName1.addr()).host(), "TX1");
    std::strcpy(Ptr<char>(k_FxTrailTexName2.addr()).host(), "TX2");
    std::strcpy(Ptr<char>(k_FxTrailTexName3.addr()).host(), "TX3");
    m.poke<f32>(kEnv + 720, 0.2f);
    m.poke<f32>(kEnv + 724, 0.4f);
    m.poke<f32>(kEnv + 728, 0.6f);
    // Each pair is two colours of three floats, and pair B at 1612 follows directly on the 24
    // bytes of pair A at 1588. Components within a colour are equal, so checking x is enough to
    // check the blend.
    for (u32 i = 0; i < 6; ++i) {
      m.poke<f32>(kEnv + 1588 + 4 * i, i < 3 ? 1.0f : 0.2f);  // pair A
      m.poke<f32>(kEnv + 1612 + 4 * i, i < 3 ? 0.6f : 0.2f);  // pair B
    }
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const std::string s = name.host();
      if (s == "ENV") return env_present ? kEnv : 0;
      // The digit in the third character picks the id. TX0 gives 0x10028, whose low 16 bits are
      // 40, so the test also covers the narrowing to the stored id.
      return 0x10000 + static_cast<u32>(s[2] - '0') + 40;  // texture ids 40..43, high bits dropped
    });
    m.fake(Mtx_MakeTranslation, [](Game, Ptr<Mtx> d, f32 x, f32 y, f32 z) {
      *d = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
    });
    m.fake(View_SetAltCentre);
    strips = &m.fake(Fx_BuildTrailStrip);
    plains = &m.fake(Fx_BuildTrailStripPlain);
  }
  bool env_present = true;
  FakeCalls<u32, s32, s32, s32>* strips = nullptr;
  FakeCalls<u32, s32, s32>* plains = nullptr;
};

TEST_F(WorldEffect, TintsFromTheEnvironmentAndPreparesTexturesMeshesBonesAndTheWorldObject) {
  Fx_CreateWorldEffect(m.game());
  // Grey bytes: 51 + 102 + 153 = 306, divided by 3.
  EXPECT_EQ(*g_FxWorldTintBytes, 0x00666666u);
  // (1 - 0.2) * 0.5 + 0.2 = 0.6, plus ((0.6 - 0.2) * 0.5 + 0.2) * 0.25 = 0.1.
  EXPECT_FLOAT_EQ(g_FxWorldTint->x, 0.7f);
  EXPECT_EQ(g_FxWorldTint->w, 0.0f);
  EXPECT_EQ(*g_FxTrailTexIds[0], 40);
  EXPECT_EQ(*g_FxTrailTexIds[3], 43);
  // Four builds per row; row g of each mesh at its place with level offset g - 3.
  ASSERT_EQ(strips->count(), 57u);
  ASSERT_EQ(plains->count(), 19u);
  // Calls come in row order, so strip call 3 x row + k is the fine, coarse or flame mesh for k =
  // 0, 1 or 2. Rows 0 to 18 carry level offsets -3 to 15. A length of 14 makes 8 pairs, or 16
  // vertices, and these fill the fine mesh's 320 bytes at 20 bytes each.
  EXPECT_EQ((*strips)[0], std::make_tuple(g_FxTrailMeshFine.addr, 14, -3, 0));
  EXPECT_EQ((*strips)[3 * 18 + 1], std::make_tuple(g_FxTrailMeshCoarse.addr + 80 * 18, 2, 15, 0));
  // Row 5 has offset 5 - 3 = 2. The last argument is 1 for the flame mesh only and selects its own
  // colours.
  EXPECT_EQ((*strips)[3 * 5 + 2], std::make_tuple(g_FxTrailMeshFlame.addr + 120 * 5, 4, 2, 1));
  EXPECT_EQ((*plains)[18], std::make_tuple(g_FxTrailMeshPlain.addr + 128 * 18, 6, 15));
  // Bone A the identity, bone B the translation back along one strip.
  EXPECT_EQ(g_FxTrailBoneA->m[3][2], 0.0f);
  EXPECT_EQ(g_FxTrailBoneA->m[0][0], 1.0f);
  // The planted strip length of 8, negated: the second bone sits one strip behind the first.
  EXPECT_EQ(g_FxTrailBoneB->m[3][2], -8.0f);
  EXPECT_EQ(g_FxTrailBoneB->m[3][3], 1.0f);
  EXPECT_EQ(std::get<0>((*spawns)[0]), 92);
}

TEST_F(WorldEffect, WithoutAnEnvironmentTheTintStaysGrey) {
  env_present = false;
  Fx_CreateWorldEffect(m.game());
  // With no environment the bytes stay at 0x80 in each colour, and the vector keeps the planted
  // initial 0.5.
  EXPECT_EQ(*g_FxWorldTintBytes, 0x00808080u);
  EXPECT_EQ(g_FxWorldTint->x, 0.5f);
  EXPECT_EQ(g_FxWorldTint->z, 0.5f);
}

TEST_F(WorldEffect, TheStaticInitClearsTheZeroVector) {
  *g_FxZeroVec = Vec4{1, 2, 3, 4};
  // Called with 0 the initialiser leaves the vector alone; only the entry function's own arguments
  // lead to the clearing.
  Fx_TrailStaticInit(m.game(), 0, 0xffff);
  EXPECT_EQ(g_FxZeroVec->x, 1.0f);
  Fx_TrailStaticInitEntry(m.game());
  EXPECT_EQ(g_FxZeroVec->x, 0.0f);
  EXPECT_EQ(g_FxZeroVec->w, 0.0f);
}

// The class-92 object's own handler, at its class table word, on the global manager: created by
// class as the stage set-up and the replay's start create it, it lives, every message leaves it as
// it was (it draws nothing), reaping frees it, and the first one created says so once.
TEST(WorldEffectObject, LivesDrawsNothingAndSaysSoOnce) {
  // Uses a bare machine and the real object manager in place of the fixture's fakes, because
  // spawning, stepping and reaping are what is being tested. The layout must be computed before
  // the manager starts, and the class row filled before the first spawn.
  GameMachine m;
  const Game g = m.game();
  ObjMgr_ComputeLayout(g, g_ObjectTable.ptr(), 320, 16, 0x09600000, 4);
  ObjMgr_Init(g, g_ObjectTable.ptr());
  g_ObjClassTable[kFxWorldEffectClass]->list = 1;
  g_ObjClassTable[kFxWorldEffectClass]->handler = ObjHandler(GAME_FN_TYPE(Fx_WorldEffectHandler)::addr);
  ::testing::internal::CaptureStdout();
  const ObjectP a = Obj_SpawnClass(g, kFxWorldEffectClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // A second object of the class, so the single line expected at the end proves that the notice is
  // not repeated for each creation.
  const ObjectP b = Obj_SpawnClass(g, kFxWorldEffectClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  ASSERT_TRUE(a && b);
  for (s32 i = 0; i < 3; ++i) VLM_Obj_SendMessage(g, g_ObjectTable.ptr(), ObjectP{}, MSG_STEP, 0);
  EXPECT_EQ(a->state, OBJ_ACTIVE);
  EXPECT_EQ(b->state, OBJ_ACTIVE);
  std::vector<u8> before(sizeof(GameObject)), after(sizeof(GameObject));
  guest_read(g_ram, a.addr(), before.data(), before.size());
  // Goes straight to the handler, so a change in the bytes could come only from it and not from
  // the manager's own bookkeeping during a step.
  for (u32 msg = 1; msg <= 33; ++msg) Fx_WorldEffectHandler(g, a, static_cast<u8>(msg), 0);
  guest_read(g_ram, a.addr(), after.data(), after.size());
  EXPECT_EQ(after, before);
  a->state = OBJ_DYING;
  // Marking the object as dying does not free it; the manager does that on its next step, and the
  // serial then reads 0.
  VLM_Obj_SendMessage(g, g_ObjectTable.ptr(), ObjectP{}, MSG_STEP, 0);
  EXPECT_EQ(a->serial, 0u) << "reaped and freed";
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[game] the world effect (class 92) is described nowhere: its objects draw nothing\n");
}

class TrailRegistration : public GameTest {};

TEST_F(TrailRegistration, FunctionsCopiesAndDataAtTheirAddresses) {
  expect_functions_at({
      FUNCTION_AT(Fx_TrailHandler),
      FUNCTION_AT(Fx_CreateWorldEffect),
      FUNCTION_AT(Fx_TrailStaticInit),
      FUNCTION_AT(Fx_TrailStaticInitEntry),
      FUNCTION_AT(Fx_TrailDraw),
      FUNCTION_AT(Fx_TrailDrawSegment),
      FUNCTION_AT(Fx_TrailDrawPuffs),
      FUNCTION_AT(Fx_BuildTrailStrip),
      FUNCTION_AT(Fx_BuildTrailStripPlain),
      FUNCTION_AT(GeTrail_BoneMatrix),
      FUNCTION_AT(Fx_WorldEffectHandler),
  });
  // The unit's copies of the GE helpers, under the helpers' names.
  const std::pair<u32, const char*> copies[] = {
      {0x0894568c, "GeList_PutWord"},  {0x089456d0, "GeList_SetColor"}, {0x08945708, "GeList_TexWrap"},
      {0x08945748, "GeList_TexImage"}, {0x089457a0, "GeList_TexScale"}, {0x089457e0, "GeList_TexOffset"},
      {0x08945820, "GeList_ClutLoad"}, {0x089458a0, "GeList_Enable"},   {0x089458dc, "GeList_TexMode"},
  };
  // An address with no registered name shows as (none), so a failure message tells a missing
  // registration from a wrong one.
  for (const auto& [addr, name] : copies) {
    const char* own = func_name(addr);
    EXPECT_STREQ(own ? own : "(none)", name) << std::hex << addr;
  }
  // The sizes have to fit the gaps between addresses. The fine mesh's 19 x 320 = 0x17C0 bytes from
  // 0x08aa0190 end exactly where the coarse mesh starts, and the coarse and flame meshes meet
  // their neighbours in the same way. After the plain mesh 8 bytes are left before the zero
  // vector, which starts on a 16-byte boundary.
  expect_data_at({
      {0x08aa00f0, "g_FxWorldTint", 16},
      {0x08aa0100, "g_FxWorldTintBytes", 4},
      {0x08aa0104, "g_FxTrailTexIds", 8},
      {0x08aa0110, "g_FxTrailBoneA", 64},
      {0x08aa0150, "g_FxTrailBoneB", 64},
      {0x08aa0190, "g_FxTrailMeshFine", 19 * 320},
      {0x08aa1950, "g_FxTrailMeshCoarse", 19 * 80},
      {0x08aa1f40, "g_FxTrailMeshFlame", 19 * 120},
      {0x08aa2828, "g_FxTrailMeshPlain", 19 * 128},
      {0x08aa31b0, "g_FxZeroVec", 16},
      {0x08aa31c0, "g_FxTrailSoundCount", 1},
      {0x08a476bc, "k_FxTrailMessageCases", 52},
      {0x08a476f0, "k_FxTrailStyleCases", 24},
      {0x08a58490, "k_FxTrailLocatorNames", 24},
      {0x08a4778c, "k_FxTrailJitterCases", 24},
      {0x08a584a8, "k_FxTrailUScales", 24},
      {0x08a58350, "k_FxPuffQuads", 320},
      {0x08a47698, "k_FxTrailUnit", 4},
      {0x08a47750, "k_FxTrailStripLength", 4},
      {0x08a477f8, "k_FxPlainEdgeX1", 4},
      {g_FxWorldEffectNoted.addr, "g_FxWorldEffectNoted", 1},
  });
}

}  // namespace
