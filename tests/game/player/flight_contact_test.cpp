// The aircraft against the world, with scripted ray hits: the contact ray, the clamp and its
// wall test, the probe sweep with landings, damage and crashes, and the move with its cushion.
#include <cmath>
#include <deque>

#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/player/flight_model.h"
#include "game/replay/replay.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kFlightContactObject = 0x093b0000;

// One scripted answer of the collision query: code 0 is no hit.
struct Hit {
  u8 code;
  Vec4 normal;
  f32 height = 0;
  f32 dist = 0;
};

// What the aircraft's handler received with MSG_HIT.
struct Received {
  s16 kind, damage;
  u32 attacker;
};

class FlightContact : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_FrameRate = 30;
    *g_PlayerTransform = o;
    b->live_row_ptr = r;
    r->ground_clearance = 2;
    Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
    for (auto [c, v] :
         {std::pair{k_ContactRayLength, 50.0f}, std::pair{k_ContactRayW, 1.0f}, std::pair{k_ContactRayDistance, 60.0f},
          std::pair{k_ClampDistance, 40.0f}, std::pair{k_ClampMargin, 1.0f}, std::pair{k_ClampContactScale, 1.0f},
          std::pair{k_ClampContactThreshold, 0.5f}, std::pair{k_SweepDistance, 30.0f},
          std::pair{k_SweepDescentScale, 2.0f}, std::pair{k_SweepW, 1.0f}, std::pair{k_SweepContactScale, 1.5f},
          std::pair{k_SweepCrashThreshold, 3.0f}, std::pair{k_CushionOffset, 0.0f}, std::pair{k_CushionHeight, 20.0f},
          std::pair{k_CushionMax, 1.0f}, std::pair{k_CushionPitchRate, 3.0f}})
      m.plant(c, v);
    m.plant(k_LandingPitchLimit, 0.1);
    m.plant(k_LandingRollLimit, 0.1);
    queries = &m.fake(Obj_QueryCollisionFixed, [this](Game, CollProbeP q) -> u8 {
      rays.push_back(*q);
      if (script.empty()) return 0;
      const Hit h = script.front();
      script.pop_front();
      if (!h.code) return 0;
      q->hitPos = Vec4{q->start.x, h.height, q->start.z, 1};
      q->hitNormal = h.normal;
      q->hitDist = h.dist;
      q->hitCode = h.code;
      return h.code;
    });
    sounds = &m.fake(Replay_PlaySound);
    // The aircraft's handler: the manager dispatches to it.
    const u32 handler = m.function<ObjHandlerSig>("aircraft", [this](Game, ObjectP, u8 msg, u32 arg) {
      const HitRecordP rec(arg);
      if (msg == MSG_HIT) hits.push_back({rec->kind, rec->damage, rec->attacker.addr()});
    });
    g_ObjectTable->dispatch = ObjHandler(handler);
    o->handler = ObjHandler(handler);
    o->pos = Vec4{100, 50, 100, 1};
    o->hit_points = 100;
  }
  s32 sweep() { return Aircraft_SweepProbes(m.game(), o, b, r); }
  s32 clamp(f32 descent) { return Aircraft_GroundClamp(m.game(), o, b, r, descent); }

  ObjectP o{kFlightContactObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
  std::deque<Hit> script;
  std::vector<CollProbe> rays;
  std::vector<Received> hits;
  FakeCalls<CollProbeP>* queries = nullptr;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* sounds = nullptr;
};

const Vec4 kUp{0, 1, 0, 0};
const Vec4 kBack{0, 0, 1, 0};

TEST_F(FlightContact, DownwardRay) {
  const Ptr<f32> height(kFlightContactObject + 0x400);
  *height = -1;
  EXPECT_EQ(Aircraft_QueryGroundContact(m.game(), o, b, r, height), 0);
  EXPECT_EQ(*height, -1.0f);
  ASSERT_EQ(rays.size(), 1u);
  EXPECT_EQ(rays[0].end.y, 0.0f);  // 50 below
  EXPECT_EQ(rays[0].end.w, 1.0f);
  EXPECT_EQ(rays[0].length, 50.0f);
  EXPECT_EQ(rays[0].hitDist, 60.0f);
  script = {{0x02, kUp, 12.0f}, {0x21, kUp, 14.0f}};
  EXPECT_EQ(Aircraft_QueryGroundContact(m.game(), o, b, r, height), 2);
  EXPECT_EQ(*height, 12.0f);
  EXPECT_EQ(Aircraft_QueryGroundContact(m.game(), o, b, r, height), 1);
  EXPECT_EQ(*height, 14.0f);
}

TEST_F(FlightContact, StationaryAircraftNeverRegistersAndModesZeroAndOneSweepOnly) {
  for (u8 mode : {0, 1}) {
    g_Config->flight_mode = mode;
    rays.clear();
    b->velocity = Vec4{};
    script.assign(6, Hit{0x01, kBack, 0, 1});
    EXPECT_EQ(sweep(), 0);
    EXPECT_EQ(rays.size(), 6u);  // the six probes, no clamp
    EXPECT_TRUE(hits.empty());
  }
}

TEST_F(FlightContact, WeakProbeContactCostsHitPointsAndPushesOut) {
  b->velocity = Vec4{0, 0, -5, 0};
  b->airspeed = 5;
  b->probes[3] = Vec4{1, 0, -2, 0};
  script = {{}, {}, {}, {0x03, kBack, 0, 2.0f}};  // the fourth probe: d = 1.5
  EXPECT_EQ(sweep(), 2);
  ASSERT_EQ(rays.size(), 6u);
  EXPECT_EQ(rays[3].start.x, 101.0f);
  EXPECT_EQ(rays[3].start.z, 98.0f);
  EXPECT_EQ(rays[3].end.z, 88.0f);
  EXPECT_EQ(rays[3].dir.z, -1.0f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].kind, -2);
  EXPECT_EQ(hits[0].damage, 20);  // 10 + 10 × 1
  EXPECT_EQ(hits[0].attacker, 0u);
  EXPECT_EQ(b->contact_surface, 3);
  EXPECT_EQ(o->pos.z, 110.0f);  // at least one frame's travel (10) along the normal

  // Squarely (d 4.5 above 3): a crash, nothing sent; lost: any contact is a crash.
  hits.clear();
  script = {{0x01, Vec4{0, 0, 3, 0}}};
  EXPECT_EQ(sweep(), kSweepCrash);
  b->state_flags = PLS_OUTSIDE_OUTER;
  script = {{0x01, kBack}};
  EXPECT_EQ(sweep(), kSweepCrash);
  EXPECT_TRUE(hits.empty());
}

TEST_F(FlightContact, FlaggedContactLandsWithinTheAttitudeLimits) {
  g_Config->flight_mode = 3;
  b->velocity = Vec4{0, -1, -5, 0};
  o->pos.y = 3;
  // The clamp's vertical ray finds a flagged surface at 2: the aircraft is held at 2 + 2.
  script = {{0x21, kUp, 2.0f}};
  EXPECT_EQ(sweep(), 0);
  EXPECT_NE(b->state_flags & PLS_ON_GROUND, 0u);
  EXPECT_EQ(o->pos.y, 4.0f);
  EXPECT_EQ(rays.size(), 2u);       // no probe swept
  EXPECT_EQ(rays[0].length, 4.0f);  // the descent 2 × 1 raised to the clearance + 1
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<0>((*sounds)[0]), 0x31000047u);
  EXPECT_EQ(b->landing_sound_timer, 15);
  script = {{0x21, kUp, 2.0f}};
  EXPECT_EQ(sweep(), 0);
  EXPECT_EQ(sounds->count(), 1u);  // silent while the timer runs
  EXPECT_TRUE(hits.empty());

  // Nose too high: the sweep goes on.
  b->state_flags = 0;
  o->rot2.x = 0.2f;
  rays.clear();
  script = {{0x21, kUp, 2.0f}};
  EXPECT_EQ(sweep(), 0);
  EXPECT_EQ(b->state_flags & PLS_ON_GROUND, 0u);
  EXPECT_EQ(rays.size(), 8u);
}

TEST_F(FlightContact, ClampDamagesOnlyUpToModeThree) {
  for (u8 mode : {2, 4}) {
    SCOPED_TRACE(mode);
    g_Config->flight_mode = mode;
    hits.clear();
    o->pos.y = 3;
    script = {{0x01, kUp, 2.0f}};
    EXPECT_EQ(clamp(0), mode == 2 ? 1 : 0);
    EXPECT_EQ(o->pos.y, mode == 2 ? 4.0f : 3.0f);
    EXPECT_EQ(hits.size(), mode == 2 ? 1u : 0u);
    if (!hits.empty()) { EXPECT_EQ(hits[0].damage, 3); }
    EXPECT_EQ(b->contact_surface, 1);
  }
  // A contact too weak holds nothing.
  o->pos.y = 3;
  script = {{0x01, Vec4{0, 0.25f, 1, 0}, 2.0f}};
  EXPECT_EQ(clamp(0), 0);
  EXPECT_EQ(o->pos.y, 3.0f);
}

TEST_F(FlightContact, WallCrash) {
  g_Config->flight_mode = 2;
  b->velocity = Vec4{3, -1, 4, 0};
  b->airspeed = 5;
  b->last_attacker_slot = 4;
  script = {{}, {0x02, kBack}};
  EXPECT_EQ(clamp(0), 2);
  ASSERT_EQ(rays.size(), 2u);
  EXPECT_EQ(rays[1].delta.y, 0.0f);  // level
  EXPECT_EQ(rays[1].length, 10.0f);
  EXPECT_EQ(o->hit_points, 0);
  EXPECT_EQ(b->airspeed, 0.0f);
  EXPECT_EQ(b->last_attacker_slot, -1);
  EXPECT_TRUE(hits.empty());
}

TEST_F(FlightContact, MoveGivesTheSinkBackAndCushionsTheDescent) {
  b->velocity = Vec4{1, -2, 3, 0};
  b->sink_step = 0.5f;
  Aircraft_MoveStep(m.game(), o, b);
  EXPECT_EQ(o->pos.x, 102.0f);
  EXPECT_EQ(o->pos.y, 46.0f);
  EXPECT_EQ(b->velocity.y, -1.5f);  // the sink returned after one move
  EXPECT_EQ(o->rot.z, 6.0f);        // the frame's displacement
  EXPECT_TRUE(rays.empty());

  // Cushion: 10 above the ground, half the descent; a dive flattens.
  b->ability_flags = 0x400;
  b->ground_height = 0;
  b->velocity = Vec4{0, -2, 0, 0};
  b->sink_step = 0;
  o->pos.y = 10;
  o->rot2.x = -0.2f;
  Aircraft_MoveStep(m.game(), o, b);
  EXPECT_EQ(o->pos.y, 8.0f);
  EXPECT_FLOAT_EQ(o->rot2.x, -0.2f - std::sin(-0.2f) * 0.5f * (1.0f / 30.0f * 3.0f));
  // Below the stored ground height the contact ray decides; no hit counts as ground 0.
  b->ground_height = 20;
  o->pos.y = 10;
  o->rot2.x = 0;
  Aircraft_MoveStep(m.game(), o, b);
  EXPECT_EQ(rays.size(), 1u);
  EXPECT_EQ(o->pos.y, 8.0f);
}

}  // namespace
