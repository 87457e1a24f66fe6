// The discharge: its dispatch table without case addresses, the companion of the first
// discharge, bolts toward a target in range, the looping sound, the glare and the sprites.
#include "game/effects/discharge.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "game/effects/bolt.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hangar/hangar.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/units/unit_weapons.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace {

constexpr u32 kDischarge = 0x09400000;
constexpr u32 kDischarge2 = 0x09400200;
constexpr u32 kDischargeOwner = 0x09400400;
constexpr u32 kTarget = 0x09400600;
constexpr u32 kCompanion = 0x09400800;
constexpr u32 kBoltObject = 0x09400a00;
constexpr u32 kDischargeCamera = 0x09400c00;
constexpr u8 kDischargeDraw = MSG_DRAW10 + 2;

struct Spawn {
  s32 cls;
  u32 owner, user;
};

class Discharge : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    // The table: its own words for 0, 1, 2 and 6, one shared by the rest, and 12 draws.
    for (s32 i = 0; i < 13; ++i) *k_DischargeMessageTable[i] = 0x08951900;
    *k_DischargeMessageTable[0] = 0x08951200;
    *k_DischargeMessageTable[1] = 0x08951300;
    *k_DischargeMessageTable[2] = 0x08951400;
    *k_DischargeMessageTable[6] = 0x08951500;
    *k_DischargeMessageTable[12] = 0x08951600;
    *k_DischargeBoltRange[0] = 50.0f, *k_DischargeBoltRange[1] = 10.0f;
    *k_DischargeCameraRange[0] = 100.0f, *k_DischargeCameraRange[1] = 20.0f;
    *k_DischargeTargetIntensity[0] = 2.0f, *k_DischargeTargetIntensity[1] = 4.0f;
    m.plant(k_DischargeApproach, 0.5f);
    m.plant(k_DischargeDecay, 0.5f);
    m.plant(k_DischargeUnit, 1.0f);
    m.plant(k_DischargeSmall, 0.25f);
    m.plant(k_DischargeMid, 0.5f);
    m.plant(k_DischargeEndXZLow, -3.0f);
    m.plant(k_DischargeEndYLow, 7.0f);
    m.plant(k_DischargeRectP, 1.0f);
    m.plant(k_DischargeRectQ, 2.0f);
    m.plant(k_DischargeRectR, 3.0f);
    m.plant(k_DischargeGlowRect, 4.0f);
    m.plant(k_DischargeBlue, 1.0f);
    m.plant(k_DischargeRed, 1.0f);
    ObjectP(kDischarge)->handler = ObjHandler(GAME_FN_TYPE(Fx_DischargeHandler)::addr);
    ObjectP(kDischarge2)->handler = ObjHandler(GAME_FN_TYPE(Fx_DischargeHandler)::addr);
    ObjectP(kDischargeOwner)->pos = Vec4{0, 0, 0, 1};
    ObjectP(kTarget)->pos = Vec4{0, 0, 30, 1};
    ObjectP(kDischargeOwner).store<u32>(160, kTarget);
    *g_ActiveCamera = ObjectP(kDischargeCamera);
    ObjectP(kDischargeCamera)->pos = Vec4{0, 0, 0, 1};

    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kDischargeOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      if (h == kDischargeOwner && owner_gone) return ObjectP{};
      if (h == kCompanion && companion_gone) return ObjectP{};
      return ObjectP(h);
    });
    m.fake(Obj_First, [this](Game, ObjMgrP) { return live.empty() ? ObjectP{} : ObjectP(live[0]); });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      for (size_t i = 0; i + 1 < live.size(); ++i)
        if (live[i] == o.addr()) return ObjectP(live[i + 1]);
      return ObjectP{};
    });
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) {
      spawns.push_back({cls, owner.addr(), user});
      return ObjectP(cls == kBoltClass ? kBoltObject : kCompanion);
    });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> n) -> u32 { return 0x70000 | (n.addr() & 0xFF); });
    dying = &m.fake(Obj_SetState);
    m.fake(Obj_RequestPostUpdate);
    glare = &m.fake(ViewFx_SetParticleLevel);
    m.fake(Replay_IsPlaying, [](Game) { return 0; });
    m.fake(Entity_GetRecordWord128, [](Game, UnitP) { return UnitP{}; });
    m.fake(Rand_Next, [this](Game) {
      if (next.empty()) return 0;
      const s32 v = next.front();
      next.pop_front();
      return v;
    });
    m.fake(Rand_FloatRange, [](Game, f32 lo, f32) { return lo; });
    playing = &m.fake(Snd_IsSePlaying, [this](Game, SndManagerP, s32 h) { return h >= 0 && sound_on ? 1 : 0; });
    triggers = &m.fake(Sfx_Trigger, [](Game, SndManagerP, u32, Ptr<const Vec4>, u32, u32) { return 5; });
    moves = &m.fake(Snd_UpdateSe3D);
    stops = &m.fake(Snd_StopSe, [](Game, SndManagerP, s32) { return -1; });
    m.fake(Gfx_BeginObjectBounded);
    m.fake(Gfx_EndObject);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_CallPresetList);
    m.fake(Gfx_BindTexture);
    sprites = &m.fake(Sprite_DrawTransformed,
                      [this](Game, GfxStateP, Vec4CP, Ptr<const f32> r, Vec4CP c, f32, f32, Ptr<const f32>, MtxCP) {
                        rects.push_back({r[0], r[1], r[2], r[3]});
                        colours.push_back(*c);
                      });
  }

  void send(u32 o, u8 msg) { Fx_DischargeHandler(g(), ObjectP(o), msg, 0); }
  Ptr<DischargeWork> work(u32 o = kDischarge) { return Ptr<DischargeWork>(o + 224); }
  void create(u32 o, u32 user = 1) {
    ObjectP(o)->user_word = user;
    send(o, MSG_CREATE);
    live.push_back(o);
  }

  bool owner_gone = false, companion_gone = false, sound_on = false;
  std::vector<u32> live;
  std::vector<Spawn> spawns;
  std::deque<s32> next;
  std::vector<std::vector<f32>> rects;
  std::vector<Vec4> colours;
  FakeCalls<ObjectP, u8>* dying = nullptr;
  FakeCalls<f32>* glare = nullptr;
  FakeCalls<SndManagerP, s32>* playing = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* triggers = nullptr;
  FakeCalls<SndManagerP, s32, SndVecP, SndVecP, SndVecP, f32, SndPan<s32>, SndPitch<s32>>* moves = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  FakeCalls<GfxStateP, Vec4CP, Ptr<const f32>, Vec4CP, f32, f32, Ptr<const f32>, MtxCP>* sprites = nullptr;
};

TEST_F(Discharge, OnlyTheFirstDischargeSpawnsTheCompanionWhichGoesWithIt) {
  create(kDischarge);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].cls, 52);
  EXPECT_EQ(spawns[0].owner, kDischarge);
  EXPECT_EQ(spawns[0].user, 1u);
  EXPECT_EQ(work()->companion, kCompanion);
  EXPECT_EQ(work()->owner, kDischargeOwner);
  EXPECT_EQ(work()->sound, -1);
  EXPECT_EQ(*g_FxDischargeTexIds[3], 0x40);  // the low 16 bits, by the name at 0x08a47d40
  create(kDischarge2);
  EXPECT_EQ(spawns.size(), 1u);
  EXPECT_EQ(work(kDischarge2)->companion, 0u);

  send(kDischarge, MSG_DESTROY);
  ASSERT_EQ(dying->count(), 1u);
  EXPECT_EQ(std::get<0>((*dying)[0]), ObjectP(kCompanion));
  // A discharge whose flag bit 31 is set does not count as alive.
  live = {kDischarge2};
  ObjectP(kDischarge2)->flags = 0x80000000;
  create(0x09401000);
  EXPECT_EQ(spawns.size(), 2u);
}

// Bolts: the first draw of an update lets three in four through, only toward a target in range;
// a bolt that starts at the discharge has its first end scaled.
TEST_F(Discharge, BoltsInThreeUpdatesOfFourAndOnlyWithinRange) {
  create(kDischarge, 0);  // user word 0: range 50, target from the unit record
  m.fake(Entity_GetRecordWord128, [](Game, UnitP) { return UnitP(kTarget); });
  const s32 first[4] = {1, 2, 3, 4}, src[4] = {0, 2, 1, 1};
  for (s32 u = 0; u < 4; ++u) {
    next = {first[u], src[u]};  // the bolt draw, then src: odd → the discharge
    send(kDischarge, MSG_UPDATE);
  }
  ASSERT_EQ(spawns.size(), 1u + 3u);
  EXPECT_EQ(spawns[1].cls, kBoltClass);
  EXPECT_EQ(spawns[1].owner, kTarget);
  EXPECT_EQ(spawns[1].user, kTarget);     // src draw 0: the target
  EXPECT_EQ(spawns[3].user, kDischarge);  // src draw 1: the discharge
  const ObjectP b(kBoltObject);
  EXPECT_EQ(b->pos.x, -3.0f * 0.25f);  // the end at the discharge is scaled
  EXPECT_EQ(b->pos.y, 7.0f * 0.25f);
  EXPECT_EQ(b->rot.z, -3.0f);

  // User word 1: range 10 and the owner's +160 target, 30 away.
  spawns.clear();
  ObjectP(kDischarge)->user_word = 1;
  next = {1, 1};
  send(kDischarge, MSG_UPDATE);
  EXPECT_TRUE(spawns.empty());
  ObjectP(kTarget)->pos = Vec4{0, 0, 9, 1};
  next = {1, 1};
  send(kDischarge, MSG_UPDATE);
  EXPECT_EQ(spawns.size(), 1u);
  // A user word outside 0 and 1 takes the ranges of 1.
  ObjectP(kDischarge)->user_word = 7;
  ObjectP(kTarget)->pos = Vec4{0, 0, 11, 1};
  next = {1, 1};
  send(kDischarge, MSG_UPDATE);
  EXPECT_EQ(spawns.size(), 1u);
}

TEST_F(Discharge, TheLoopingSoundIsKeptGoingThenStopped) {
  create(kDischarge);
  send(kDischarge, MSG_UPDATE);
  ASSERT_EQ(triggers->count(), 1u);
  EXPECT_EQ(std::get<1>((*triggers)[0]), 0x02000010u);
  EXPECT_EQ(work()->sound, 5);
  EXPECT_EQ(work()->intensity, 2.0f);  // half the gap to 4
  sound_on = true;
  send(kDischarge, MSG_UPDATE);
  ASSERT_EQ(moves->count(), 1u);
  EXPECT_EQ(std::get<1>((*moves)[0]), 5);
  EXPECT_EQ(std::get<5>((*moves)[0]), 1.0f);
  EXPECT_EQ(triggers->count(), 1u);

  owner_gone = true;  // decays 3 → 1.5 → 0.75: stops below the unit
  send(kDischarge, MSG_UPDATE);
  EXPECT_EQ(stops->count(), 0u);
  send(kDischarge, MSG_UPDATE);
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(work()->sound, -1);
  send(kDischarge, MSG_DESTROY);
  EXPECT_EQ(stops->count(), 1u);
}

// The companion's discharge resets the glare; each discharge raises it to unit − d / range.
TEST_F(Discharge, GlareIsTheFramesMaximumByDistance) {
  create(kDischarge);  // camera range 20
  create(kDischarge2);
  glare->calls.clear();
  ObjectP(kDischarge)->pos = Vec4{0, 0, 25, 1};  // beyond the range: 0
  ObjectP(kDischarge2)->pos = Vec4{0, 0, 0, 1};  // at the camera: the unit
  send(kDischarge, MSG_POST_UPDATE);
  send(kDischarge2, MSG_POST_UPDATE);
  ASSERT_EQ(glare->count(), 2u);
  EXPECT_EQ(std::get<0>((*glare)[0]), 0.0f);
  EXPECT_EQ(std::get<0>((*glare)[1]), 1.0f);
  EXPECT_EQ(*g_FxDischargeGlare, 1.0f);
  ObjectP(kDischarge2)->pos = Vec4{0, 0, 15, 1};
  send(kDischarge, MSG_POST_UPDATE);
  send(kDischarge2, MSG_POST_UPDATE);
  EXPECT_EQ(*g_FxDischargeGlare, 0.25f);
  // Without the companion nothing resets it: it only rises.
  companion_gone = true;
  ObjectP(kDischarge2)->pos = Vec4{0, 0, 18, 1};
  send(kDischarge2, MSG_POST_UPDATE);
  EXPECT_EQ(*g_FxDischargeGlare, 0.25f);
}

TEST_F(Discharge, AtTheCameraNoSpritesAndABlackGlow) {
  create(kDischarge);
  work()->intensity = 1.0f;
  work()->glow = 1.0f;
  for (s32 i = 0; i < 3; ++i) work()->brightness[i] = 1.0f, work()->size[i] = 1.0f;
  send(kDischarge, kDischargeDraw);  // d = 0: t = 0
  ASSERT_EQ(sprites->count(), 1u);
  EXPECT_EQ(colours[0].x, 0.0f);
  EXPECT_EQ(colours[0].w, 0.0f);
  EXPECT_EQ(rects[0], (std::vector<f32>{2.0f, 2.0f, 1.5f, 1.5f}));  // (4, 4, 3, 3) × 0.5

  // Beyond the camera range t = 1: sprites 0 (plain rectangle) and 2 (mirrored), sprite 1 hidden.
  ObjectP(kDischarge)->pos = Vec4{0, 0, 30, 1};
  work()->visible[1] = 2;
  work()->mirror[2] = 1;
  rects.clear();
  colours.clear();
  send(kDischarge, kDischargeDraw);
  ASSERT_EQ(sprites->count(), 4u);
  EXPECT_EQ(rects[0], (std::vector<f32>{2.0f, 3.0f, 1.0f, 1.0f}));
  EXPECT_EQ(rects[1], (std::vector<f32>{1.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(colours[0].w, 1.0f);
  EXPECT_EQ(rects[2][0], 0.0f);  // the glow, sized by 0x08a47d98 (0 here) with sprites shown
  EXPECT_EQ(colours[2].x, 1.0f);
}

TEST_F(Discharge, MessagesReachTheirBodiesByTheTable) {
  create(kDischarge);
  for (u8 msg : {3, 5, 7, 11, 13, 40}) send(kDischarge, msg);
  EXPECT_EQ(sprites->count(), 0u);
  EXPECT_EQ(glare->count(), 1u);  // the creation's only
  // Another word for the drawing: found as the one left over.
  *k_DischargeMessageTable[12] = 0x08951700;
  send(kDischarge, kDischargeDraw);
  EXPECT_EQ(sprites->count(), 1u);
}

}  // namespace
