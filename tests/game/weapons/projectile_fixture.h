// Projectiles in a small world. ProjectileTest lays out the object pool with class 63 bound to
// the real projectile handler and recording handlers for the effect (2), companion (74) and
// blast (75) classes and for the aircraft the tests aim at; plants the handler's jump table,
// a WPN_PRM table of test rows, the part table and the image constants with the values below;
// fills the flight and impact tables with recording routines; and fakes what other
// subsystems answer (the configuration getters, terrain, grid, scene, radio, replay, network,
// camera, randomness, the impact routines' probe and blast damage).
//
//   ObjectP p = spawn(5);                      // a projectile of kind 5 owned by the player
//   launch(p, ObjectP{}, Vec4{0, 0, -1, 0}, 2.0f);
//   update(p);                                 // one MSG_UPDATE through the real handler
#pragma once
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/weapons/projectile.h"
#include "tests/support/game_machine.h"

inline constexpr f32 kPi = std::numbers::pi_v<f32>;

namespace wpn_mem {
inline constexpr u32 kPool = 0x09000000;
inline constexpr u32 kWpnRows = 0x09400000;  // after the 4-byte header the game skips
inline constexpr u32 kTpRows = 0x09410000;
inline constexpr u32 kScratch = 0x09480000;
}  // namespace wpn_mem

// Handler table: which message reaches which body in these tests.
inline constexpr u8 kMsgViewQuery = 5;
inline constexpr u8 kMsgExpire = 8;
inline constexpr u8 kMsgCompanion = 9;

// Test classes.
inline constexpr s32 kAircraftClass = 10;
inline constexpr u8 kGuidedClass = 1;  // the class routine slot the tests record
inline constexpr u8 kUncountedClass = 3;

// A message a recording class handler received.
struct ObjMsg {
  std::string label;
  u32 obj;
  u8 msg;
  u32 arg;
  u32 user_word;
  Vec4 owner_pos;        // its owner's position then (where a blast takes its place from)
  std::vector<u8> init;  // creation: the first 28 bytes the user word points at
};

// A replay event as recorded: kind and payload bytes.
struct ReplayEvent {
  u32 obj;
  u32 kind;
  std::vector<u8> payload;
};

class ProjectileTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Game g() { return m.game(); }

  // Row `kind` of the test WPN_PRM table (class 1, impact routine 0, life 100 unless changed).
  WpnPrmP row(s32 kind) { return WpnPrmP(wpn_mem::kWpnRows + sizeof(WpnPrmRow) * static_cast<u32>(kind)); }

  // An aircraft object (recording handler) at pos with hit points and flag word.
  ObjectP aircraft(Vec4 pos, s16 hp = 100, u32 flags = 0);
  // A projectile of the kind owned by owner (the player's aircraft by default).
  ObjectP spawn(s8 weapon, s8 level = -1, s8 part = -1, u8 remote = 0);
  ObjectP spawn_by(ObjectP owner, s8 weapon, s8 level = -1, s8 part = -1, u8 remote = 0);
  // Sends MSG_LAUNCH with a record: target, velocity, speed, fuse, spread.
  void launch(ObjectP p, ObjectP target, Vec4 velocity, f32 speed, s16 fuse = 0, s8 spread = -1);
  void update(ObjectP p, s32 frames = 1);
  // A launched kind-5 projectile of owner at pos, flying along vel at its length.
  ObjectP flying(ObjectP owner, ObjectP target, Vec4 pos, Vec4 vel);
  u32 send(ObjectP p, u8 msg, u32 arg = 0);

  static ProjP proj(ObjectP o) { return as_proj(o); }
  static ProjWorkP work(ObjectP o) { return work_of(o); }
  u32 handle(ObjectP o) { return wpn_handle(g(), o); }

  // Whether the downward probe and the blast damage are fakes (probes, area_damage); a
  // fixture that tests them clears it in its constructor.
  bool fake_impact_helpers = true;
  // Whether the grid query is a fake that finds nothing; a fixture that runs the real query
  // (and its cell walk) clears it in its constructor.
  bool fake_grid = true;

  // What the fakes answer.
  s8 play_mode = 0;
  s8 match_rule = 0;
  s8 view_mode = 0;
  s8 byte327 = 0;
  s8 mission = 1;
  s32 scene = 0;
  s32 in_map = 1;
  s32 match_running = 1;
  s32 warning_queued = 0;
  f32 rand_value = 0.5f;

  // The player's aircraft (g_PlayerTransform) and the camera object.
  ObjectP player;
  ObjectP camera;
  // The recording class and impact routines: (object, work) per call.
  u32 class_routine = 0;
  u32 impact_routine = 0;
  s32 impact_result = 1;  // what the impact routine answers
  // Messages of the recording class handlers.
  std::vector<ObjMsg> msgs;
  std::vector<ObjMsg> msgs_of(const std::string& label) const;
  std::vector<ReplayEvent> replay;
  // The calls of the fakes the tests read.
  FakeCalls<ObjectP, f32>* param_b = nullptr;
  FakeCalls<ObjectP, Ptr<const char>, Ptr<const char>, Ptr<const char>, u32>* anims = nullptr;
  FakeCalls<ObjectP, u32, s32>* event_a = nullptr;
  FakeCalls<ObjectP, u32, s32>* event_b = nullptr;
  FakeCalls<ObjectP, ObjectP, u32, s32>* hit_events = nullptr;
  FakeCalls<s32, u32>* radio = nullptr;
  FakeCalls<>* warnings = nullptr;
  FakeCalls<s32>* latches = nullptr;
  FakeCalls<Vec4P, Ptr<u32>, Ptr<f32>, Vec4P, s32>* probes = nullptr;
  FakeCalls<ObjectP, ObjectP, u32>* area_damage = nullptr;
  // The recording routines' calls.
  size_t class_calls() { return m.calls<s32(ObjectP, ProjWorkP)>(class_routine).count(); }
  size_t impact_calls() { return m.calls<s32(ObjectP, ProjWorkP)>(impact_routine).count(); }
  // The projectiles alive in the pool, in list order.
  std::vector<ObjectP> projectiles();

  ObjMgrP mgr;

 private:
  u32 recording_class(const std::string& label);
  void plant_constants();
  unsigned saved_csr_ = 0;
};

inline ::testing::AssertionResult near(f32 want, f32 got, f32 tol = 1e-4f) {
  if (std::fabs(want - got) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want << ", got " << got;
}
inline ::testing::AssertionResult vec_near(const Vec4& want, const Vec4& got, f32 tol = 1e-4f) {
  const f32 w[4] = {want.x, want.y, want.z, want.w}, a[4] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    if (!(std::fabs(w[i] - a[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": want " << w[i] << ", got " << a[i];
  }
  return ::testing::AssertionSuccess();
}
