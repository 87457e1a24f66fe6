// The peer trail: sampling, the ring, the strip newest first and camera-relative, the colour of
// a locked owner, the hold flag and the owner's loss.
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/markers/markers.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "runtime/core/recomp.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kPeerTrailCamera = hud_mem::kScratch + 0x400;

class HudTrail : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kPeerTrailCamera); });
    m.fake(Obj_GetOwner, [this](Game, ObjectP) { return owner_alive ? owner() : ObjectP{}; });
    m.fake(Obj_SetState, [](Game, ObjectP o, u8 s) { o->state = static_cast<s8>(s); });
    m.fake(Config_GetByte7053, [](Game, ConfigP) { return s8{0}; });
    ObjectP(kPeerTrailCamera)->pos = Vec4{1, 2, 3, 1};
    owner()->frame_flags = 0x2 | 0x20000000;
    owner()->hit_points = 5;
    owner()->player_distance = 100;
    flight().prev_input_mask = 0x4;
    Hud_TrailHandler(g(), trail(), MSG_CREATE, 0);
  }
  ObjectP owner() const { return ObjectP(hud_mem::kUnits); }
  ObjectP trail() const { return ObjectP(hud_mem::kUnits + 0x200); }
  void sample(f32 x) {
    owner()->pos = Vec4{x, 10, 20, 1};
    Hud_TrailHandler(g(), trail(), MSG_UPDATE, 0);
  }
  // The strip drawn: (colour, x) of each vertex, empty when nothing is drawn.
  std::vector<std::pair<u32, f32>> strip() {
    const u32 from = mark();
    Hud_TrailHandler(g(), trail(), kTrailMsgDraw, 0);
    u32 base = 0, vaddr = 0, count = 0;
    for (u32 w : list_words(from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x01) vaddr = base | (w & 0xFFFFFF);
      if (w >> 24 == 0x04) {
        EXPECT_EQ((w >> 16) & 7, 2u);
        count = w & 0xFFFF;
      }
    }
    std::vector<std::pair<u32, f32>> out;
    for (u32 i = 0; i < count; ++i) out.push_back({m.peek<u32>(vaddr + 16 * i), m.peek<f32>(vaddr + 16 * i + 4)});
    if (count) {
      EXPECT_FLOAT_EQ(m.peek<f32>(vaddr + 8), 8.0f);  // camera-relative
      EXPECT_FLOAT_EQ(m.peek<f32>(vaddr + 12), 17.0f);
    }
    return out;
  }
  bool owner_alive = true;
};

TEST_F(HudTrail, OneSampleDrawsNothingThenTheStripRunsNewestFirst) {
  sample(11);
  EXPECT_TRUE(strip().empty());
  sample(21);
  sample(31);
  const auto s = strip();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FLOAT_EQ(s[0].second, 30);
  EXPECT_FLOAT_EQ(s[2].second, 10);
  EXPECT_EQ(s[0].first, kTrailColours[1]);  // a hostile aircraft
  const std::vector<u32> w = list_words(0);
  EXPECT_NE(std::find(w.begin(), w.end(), 0x1200019Cu), w.end());
}

TEST_F(HudTrail, TheNinthSampleOverwritesTheOldest) {
  for (s32 i = 1; i <= 9; ++i) sample(static_cast<f32>(i) + 1);
  const auto s = strip();
  ASSERT_EQ(s.size(), 8u);
  EXPECT_FLOAT_EQ(s[0].second, 9);  // sample 9, less the camera's x
  EXPECT_FLOAT_EQ(s[7].second, 2);  // sample 2: sample 1 is gone
  EXPECT_EQ(trail_object(trail())->write, 1);
}

TEST_F(HudTrail, LockedOwnerTurnsColourZeroAndHiddenOwnerClears) {
  flight().lock_handles[2] = owner().addr() | 1;
  // The same bit among the ability flags (a part's effect) is no lock.
  flight().ability_flags = 0x100 << 2;
  sample(5);
  sample(6);
  EXPECT_NE(strip().at(0).first, kTrailColours[0]);
  // The lock-on code's bit for slot 2 is.
  flight().state_flags = pls_slot_locked(2);
  sample(7);
  sample(8);
  EXPECT_EQ(strip().at(0).first, kTrailColours[0]);
  // The draw let the cache go: the next update reads the slots again.
  flight().lock_handles[2] = 0;
  owner()->frame_flags = 0x4 | 0x20000000;
  sample(9);
  EXPECT_EQ(strip().at(0).first, kTrailColours[2]);
  owner()->player_distance = 32500;  // too far: the trail empties
  sample(10);
  EXPECT_TRUE(strip().empty());
  EXPECT_EQ(trail_object(trail())->count, 0);
  EXPECT_EQ(trail_object(trail())->active, 0);
}

TEST_F(HudTrail, HoldFlagAndTheLostOwner) {
  sample(1);
  Hud_TrailHandler(g(), trail(), kTrailMsgOwner, 0);  // owner still there: only the hold flips
  EXPECT_EQ(trail_object(trail())->hold, 1);
  EXPECT_EQ(trail()->state, 0);
  sample(2);
  sample(3);
  EXPECT_EQ(trail_object(trail())->write, 1);  // held: the head sample is refreshed in place
  EXPECT_EQ(trail_object(trail())->count, 1);
  owner_alive = false;
  Hud_TrailHandler(g(), trail(), kTrailMsgOwner, 0);
  EXPECT_EQ(trail()->state, OBJ_DYING);
  EXPECT_EQ(trail_object(trail())->hold, 0);
}

TEST_F(HudTrail, RingIndicesStayInTheRing) {
  trail_object(trail())->write = 200;
  trail_object(trail())->newest = 77;
  trail_object(trail())->count = 250;
  sample(4);
  EXPECT_EQ(trail_object(trail())->write, 1);  // 200 read as 0
  EXPECT_EQ(trail_object(trail())->count, 8);
  EXPECT_EQ(strip().size(), 8u);
}

TEST(HudTrailRegistration, ClassTableReachesTheTrailHandler) {
  GameMachine m;
  const u32 word = g_ObjClassTable[kTrailClass].at(&ObjClassRecord::handler).addr();
  m.poke<u32>(word, 0x0893d000);
  m.build();
  EXPECT_STREQ(func_name(0x0893d000), "Hud_TrailHandler");
  EXPECT_STREQ(func_name(GAME_FN_TYPE(Hud_TrailHandler)::addr), "Hud_TrailHandler");
}

TEST_F(HudTrail, FunctionsAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Hud_TrailHandler), FUNCTION_AT(Hud_CreatePeerOverlay)});
  EXPECT_EQ(GAME_FN_TYPE(Hud_CreatePeerOverlay)::addr, 0x0893cc74u);
  expect_data_at({{g_TrailLockCache.addr, "g_TrailLockCache", sizeof(TrailLockCache)}});
}

}  // namespace
