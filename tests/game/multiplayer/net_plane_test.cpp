// Class 70, the remote player's aircraft: creation, the states it takes from its player's
// datagrams, destruction and respawn, late blinking, extrapolation, the remote cannon's hits,
// the lock warning, the concealment level and the aircraft options.
#include <cstring>

#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/weapons/weapons.h"
#include "tests/game/multiplayer/net_match_fixture.h"

namespace {

using namespace net_test;

class NetPlaneTest : public NetMatchTest {
 protected:
  void SetUp() override {
    NetMatchTest::SetUp();
    open_session(3, 0);
    local_aircraft()->entity_slot = 0;
    select(1, 0, 5, 2, 0x21);
    plane = object(1);
    create_record = Ptr<NetPlaneCreateRecord>(0x08D40000u);
    create_record->player = 1;
    create_record->local = 0;
    create_record->side = 2;
    create_record->aircraft = 5;
    plane->user_word = create_record.addr();
    plane->pos = Vec4{100.0f, 50.0f, 200.0f, 1.0f};
    NetPlane_Handler(g(), plane, MSG_CREATE, 0);
  }

  NetPlaneWorkP w() const { return plane.at(&GameObject::work).as<NetPlaneWork>(); }
  void update() { NetPlane_Handler(g(), plane, MSG_UPDATE, 0); }
  // A new state from player 1: alive at a position, with flags and hit points.
  NetStateP state(u8 flags = 0, s16 hp = 250, u8 missed = 0) {
    const NetStateP b = datagram(1, missed);
    b->frames = 2;
    b->flags = flags;
    b->hit_points = hp;
    b->pos[0] = 10.0f;
    b->pos[1] = 20.0f;
    b->pos[2] = 30.0f;
    for (u8& c : b->cannon) c = 0xFF;
    return b;
  }
  u32 status() const { return plane->frame_flags; }

  ObjectP plane;
  Ptr<NetPlaneCreateRecord> create_record;
};

TEST_F(NetPlaneTest, CreationTakesTheSelectedAircraftAndWaitsHidden) {
  EXPECT_EQ(plane->entity_slot, 1);
  EXPECT_EQ(plane->hit_points, 300);
  EXPECT_EQ(plane->coll_radius, 7.5f);
  EXPECT_EQ(status() & 0xF00F, 0x1002u);
  EXPECT_EQ(plane->replay_kind, 2);
  EXPECT_EQ(w()->byte47, 255);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0], "pl05/pl05_2");
  EXPECT_EQ(w()->pl_row, kPlParamTable + 4 + 392 * 5);
  EXPECT_EQ(w()->gun_type, 2);
  EXPECT_EQ(w()->gun_row, kGunPrmTable + 4 + 8 * 2);
  EXPECT_EQ(w()->missile_row, 55);
  EXPECT_EQ(w()->special_row, 61);

  // The first update before any datagram: hidden where it was spawned.
  no_datagram(1);
  update();
  EXPECT_EQ(w()->visible, 0);
  EXPECT_EQ(w()->has_state, 0);
  EXPECT_EQ(plane->pos.x, 100.0f);
  EXPECT_EQ(w()->since_state, 1);
  // A datagram that carries no state (frame count 0) counts as none.
  state()->frames = 0;
  update();
  EXPECT_EQ(w()->has_state, 0);
  EXPECT_EQ(w()->since_state, 2);

  // An aircraft id outside the table names aircraft 0.
  select(2, 0, 99);
  create_record->player = 2;
  const ObjectP other = object(2);
  other->user_word = create_record.addr();
  NetPlane_Handler(g(), other, MSG_CREATE, 0);
  EXPECT_EQ(models.back(), "pl00/pl00_0");
}

TEST_F(NetPlaneTest, AStateIsDecodedAndShown) {
  const NetStateP b = state(NETSTATE_SHIELDED | NETSTATE_STATUS_4000, 250);
  const u32 bits = 0xFF800001;
  std::memcpy(&b->pos[1], &bits, 4);
  b->attitude[0] = -1500;
  b->velocity[2] = 25;
  update();
  EXPECT_EQ(w()->visible, 1);
  EXPECT_EQ(w()->has_state, 1);
  EXPECT_EQ(plane->pos.x, 10.0f);
  u32 y;
  std::memcpy(&y, &plane->pos.y, 4);
  EXPECT_EQ(y, bits);
  EXPECT_EQ(plane->pos.w, 1.0f);  // the fourth component stays
  EXPECT_EQ(plane->rot2.x, -1.5f);
  EXPECT_EQ(plane->rot.z, 2.5f);
  EXPECT_EQ(plane->hit_points, 250);
  EXPECT_EQ(status() & 0x4000, 0x4000u);
  // The shielded bit came with the state, and the protection step cleared it with 0x40100000.
  EXPECT_EQ(status() & NETPLANE_SHIELDED, 0u);
}

TEST_F(NetPlaneTest, TwoDestroyedStatesCreditOneKillAndOneWreck) {
  auto& kills = m.fake(NetStats_CreditNetAircraftKill);
  NetStateP b = state(NETSTATE_DESTROYED);
  b->recorded_slot = 0;
  b->velocity[0] = 30;  // 3 per tick
  update();
  EXPECT_EQ(kills.count(), 1u);
  EXPECT_EQ(std::get<0>(kills[0]), 1);
  EXPECT_EQ(std::get<1>(kills[0]), 0);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].first, 75);
  EXPECT_NE(w()->wreck, 0u);
  EXPECT_EQ(g_PlayerAircraft->state_flags & 0x200000, 0x200000u);  // the local player shot it down
  EXPECT_EQ(g_PlayerAircraft->notice_timer_2, 3.0f);
  EXPECT_EQ(w()->down, 5);
  EXPECT_EQ(plane->hit_points, 0);
  EXPECT_EQ(w()->visible, 0);
  EXPECT_EQ(status() & NETPLANE_DESTROYED, NETPLANE_DESTROYED);

  b = state(NETSTATE_DESTROYED);
  update();
  EXPECT_EQ(kills.count(), 1u);
  EXPECT_EQ(spawned.size(), 1u);
  EXPECT_EQ(w()->down, 4);

  // Respawned, then destroyed again while the down counter runs: no credit.
  state(0);
  update();
  EXPECT_EQ(status() & NETPLANE_DESTROYED, 0u);
  state(NETSTATE_DESTROYED);
  update();
  EXPECT_EQ(kills.count(), 1u);
}

TEST_F(NetPlaneTest, DownStatesCountDownAndRespawnRotatesTheAircraft) {
  g_NetRules->life_rule = 2;
  life = 1;
  select(1, 1, 27, 0x11, 0x10);
  state(NETSTATE_DOWN);
  update();
  EXPECT_EQ(w()->down, 5);
  EXPECT_EQ(plane->hit_points, 0);
  EXPECT_EQ(w()->visible, 1);  // down, still shown
  for (s32 k = 0; k < 7; ++k) {
    state(NETSTATE_DOWN);
    update();
  }
  EXPECT_EQ(w()->down, 0);

  state(0, 280);
  update();
  EXPECT_EQ(models.back(), "pl27/pl27_1");
  EXPECT_EQ(plane->kind_number, 27);
  EXPECT_EQ(plane.load<u32>(164), 0x09000000u + 762 + 27);
  EXPECT_EQ(w()->pl_row, kPlParamTable + 4 + 392 * 27);
  EXPECT_EQ(w()->gun_row, kGunPrmTable + 4 + 8 * 0);  // aircraft 27's gun
  EXPECT_EQ(w()->gun_type, 2);                        // the creation value stays
  EXPECT_EQ(w()->conceal_bonus, 7);                   // option 0x10 of aircraft 27
  // 90 frames of protection: hidden from targeting, counted down each update.
  EXPECT_EQ(w()->protection, 89);
  EXPECT_EQ(status() & NETPLANE_UNTARGETABLE, NETPLANE_UNTARGETABLE);
  no_datagram(1);
  for (s32 k = 0; k < 89; ++k) update();
  EXPECT_EQ(w()->protection, 0);
  EXPECT_EQ(status() & NETPLANE_UNTARGETABLE, NETPLANE_UNTARGETABLE);
  update();
  EXPECT_EQ(status() & NETPLANE_UNTARGETABLE, 0u);

  // Deaths past the life limit mark the player out of lives.
  life_limit = 2;
  state(0)->deaths = 3;
  update();
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1) & 2, 2u);
}

TEST_F(NetPlaneTest, LateBlinksFiveHiddenThenSevenShown) {
  state();
  update();
  no_datagram(1);
  player(1)->late = 1;
  std::string seen;
  for (s32 k = 0; k < 24; ++k) {
    update();
    seen += w()->visible ? 'o' : '.';
    EXPECT_EQ(status() & NETPLANE_UNTARGETABLE, NETPLANE_UNTARGETABLE);
  }
  EXPECT_EQ(seen, ".....ooooooo.....ooooooo");
  // A state ends it and restarts the count.
  state();
  update();
  EXPECT_EQ(w()->blink, 0);
  EXPECT_EQ(w()->visible, 1);
}

TEST_F(NetPlaneTest, BetweenStatesItFliesStraightAndStaysOnTheMap) {
  const NetStateP b = state();
  b->velocity[0] = 20;  // 2 per tick
  b->velocity[1] = -10;
  update();
  no_datagram(1);
  *g_ft_delta_60HzTicks = 0.5f;
  update();
  update();
  EXPECT_EQ(plane->pos.x, 12.0f);
  EXPECT_EQ(plane->pos.y, 19.0f);
  on_map = false;
  update();
  EXPECT_EQ(plane->pos.x, 12.0f);  // back to the previous position
  const Ptr<Vec4> trail(w()->trail_obj + 32);
  EXPECT_EQ(trail[3].x, 12.0f);
  EXPECT_EQ(trail[3].w, 1.5f);
  EXPECT_EQ(w()->trail_next, 4);
}

TEST_F(NetPlaneTest, CannonHitsOfTheMissedDatagramsReachLocalTargets) {
  const ObjectP unit = object(30);
  units[12] = unit;
  const std::pair<u8, size_t> cases[] = {{0, 1}, {2, 3}, {7, 4}};  // missed count, groups applied
  for (const auto& [missed, groups] : cases) {
    sent_messages.clear();
    const NetStateP b = state(0, 250, missed);
    for (u32 k = 0; k < 4; ++k) {
      b->cannon[3 * k] = 12;     // a unit
      b->cannon[3 * k + 1] = 2;  // another remote player: its console applies it
      b->cannon[3 * k + 2] = 0;  // the third frame is not read
    }
    b->cannon[1] = 0;  // the local player
    w()->cannon_kind = 10;
    update();
    ASSERT_EQ(sent_messages.size(), groups + 1) << +missed;
    EXPECT_EQ(sent_messages[0].target, unit.addr());
    EXPECT_EQ(sent_messages[1].target, local_aircraft().addr());
    const Message& hit = sent_messages[1];
    EXPECT_EQ(hit.msg, MSG_HIT);
    EXPECT_EQ(static_cast<s16>(hit.arg[12] | hit.arg[13] << 8), -1);
    EXPECT_EQ(hit.arg[14], 12 + 5);  // gun power of type 2, plus part row 45's bonus
    EXPECT_EQ(hit.sender, plane.addr());
  }
  // No hits while the aircraft is down.
  sent_messages.clear();
  const NetStateP b = state(NETSTATE_DOWN);
  b->cannon[0] = 12;
  update();
  EXPECT_TRUE(sent_messages.empty());
}

TEST_F(NetPlaneTest, LocksWarnTheLocalPlayerAndCountOnTheAircraft) {
  g_NetMatchSlots->objects[0] = local_aircraft().addr();
  const NetStateP b = state();
  b->per_slot[0] = NETSLOT_LOCKED;
  update();
  EXPECT_EQ(local_aircraft()->frame_flags & NETPLANE_LOCK_WARNING, NETPLANE_LOCK_WARNING);
  EXPECT_EQ(g_PlayerAircraft.ptr().load<u8>(528), 1 << 1);
  EXPECT_EQ(local_aircraft().load<u8>(182), 1);
  no_datagram(1);
  update();
  EXPECT_EQ(local_aircraft().load<u8>(182), 2);
  state();
  update();
  EXPECT_EQ(g_PlayerAircraft.ptr().load<u8>(528), 0);

  // The late step warns too, and fires the remote cannon while shown.
  auto& guns = m.fake(Gun_FireUnit);
  w()->slot_byte = NETSLOT_LOCKED;
  w()->last_flags = NETSTATE_FIRING;
  w()->since_state = 3;
  local_aircraft()->frame_flags = 0;
  NetPlane_Handler(g(), plane, MSG_LATE_UPDATE, 0);
  EXPECT_EQ(local_aircraft()->frame_flags, NETPLANE_LOCK_WARNING);
  EXPECT_EQ(guns.count(), 1u);
  EXPECT_EQ(spawned.back().first, 2);  // the muzzle flash every third frame
  w()->visible = 0;
  NetPlane_Handler(g(), plane, MSG_LATE_UPDATE, 0);
  EXPECT_EQ(status() & 0xA0800000, 0x80800000u);
}

TEST_F(NetPlaneTest, ConcealmentLevelAndAircraftOptions) {
  state();
  update();
  plane->pos.y = 150.0f;
  ground = 100.0f;  // 50 above: 50 below the 100 threshold
  EXPECT_EQ(NetPlane_GetConcealLevel(g(), plane), 20 + 50);
  ground = 0.0f;
  EXPECT_EQ(NetPlane_GetConcealLevel(g(), plane), 20);
  ground = 200.0f;
  EXPECT_EQ(NetPlane_GetConcealLevel(g(), plane), 100);
  w()->visible = 0;
  EXPECT_EQ(NetPlane_GetConcealLevel(g(), plane), 100);
  plane->entity_slot = 3;  // not below the player count
  EXPECT_EQ(NetPlane_GetConcealLevel(g(), plane), -1);

  struct Case {
    s32 aircraft;
    u8 b, c;
    u8 bonus;
    u32 bits;
    u8 cannon;
  };
  const Case cases[] = {
      {24, 0x10 | 0x40, 0x90, 7, 0x1000000, 9},   //
      {30, 0x20 | 0x80, 0xA0, 9, 0x6000000, 10},  //
      {27, 0x30 | 0xC0, 0x30, 11, 0, 3},          //
      {0, 0x30, 0x90, 0, 0x2000000, 0},           // aircraft 0: the jammer bit only
      {23, 0x30, 0x90, 0, 0, 0},                  // other aircraft: nothing
      {-4, 0x30, 0x90, 0, 0, 0},
  };
  for (const Case& c : cases) {
    w()->cannon_kind = 0;
    plane->frame_flags |= 0x7000000;
    NetPlane_ApplyAircraftOptions(g(), plane, c.aircraft, static_cast<s8>(c.b), static_cast<s8>(c.c));
    EXPECT_EQ(w()->conceal_bonus, c.bonus) << c.aircraft;
    EXPECT_EQ(status() & 0x7000000, c.bits) << c.aircraft;
    EXPECT_EQ(w()->cannon_kind, c.cannon) << c.aircraft;
  }
}

TEST_F(NetPlaneTest, HitsAndDepartureAndDestruction) {
  auto& credits = m.fake(NetStats_CreditNetAircraftHit);
  const ObjectP shooter = object(40);
  shooter->entity_slot = 0;
  plane->hit_points = 30;
  const Ptr<NetHitMsg> hit(0x08D50000u);
  hit->attacker = shooter.addr();
  hit->damage = 50;
  NetPlane_Handler(g(), plane, MSG_HIT, hit.addr());
  EXPECT_EQ(plane->hit_points, 0);
  EXPECT_EQ(hit->word4, 1u);
  ASSERT_EQ(credits.count(), 1u);
  EXPECT_EQ(std::get<1>(credits[0]), 30);
  hit->attacker = 0;
  NetPlane_Handler(g(), plane, MSG_HIT, hit.addr());
  EXPECT_EQ(credits.count(), 1u);

  g_NetSession->members[1].absent = 1;
  state();
  update();
  EXPECT_EQ(w()->visible, 0);
  EXPECT_EQ(plane->hit_points, 0);
  EXPECT_EQ(status() & NETPLANE_UNTARGETABLE, NETPLANE_UNTARGETABLE);
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1) & 1, 1u);

  const u32 a = w()->prev_obj, b = w()->trail_obj;
  NetPlane_Handler(g(), plane, MSG_DESTROY, 0);
  EXPECT_EQ(live.count(a) + live.count(b), 0u);
}

}  // namespace
