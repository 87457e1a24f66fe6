// A mission for unit tests. UnitTest sets the host FPU as the runtime does, plants every image
// constant of the unit code with the values below (tests re-plant what they need), fakes the
// functions of other subsystems that the unit code calls (the configuration getters answer
// play_mode and level_offset; passive objects come from an arena of their own; the subtype and
// model kind are stored; the mission area is `area`), and builds a mission in guest memory:
//
//   - the placement container (placements, an instance section per type, behaviour entries,
//     routes) and the unit container (class records, a parameter section per type);
//   - the level tables (seven sections) with the image's jump table mapping kind k to
//     section k (kind 0: none);
//   - the mission script's header and altitude band;
//   - the player object at g_PlayerTransform, registered in slot 0; slot 1 empty;
//   - units added with add_unit (from slot 2): unit n is placement n, with instance row,
//     class record and parameter row n of its own, a GameObject, a UnitRecord bound to all of
//     them and a UnitPoseBlock, registered in slot n; g_EntityCount follows.
//
//   Unit u = add_unit({.type = 4, .flags = UNITF_SIDE0});
//   u.rec->state = REC_DESTROYED;
//   play_mode = 2;   // what Config_GetPlayMode answers
//
// The objects of the fixture are plain guest memory, not objects of the object pool; a test
// that creates objects lays the pool out with objects() first (spawn_focus does).
#pragma once
#include <cmath>
#include <numbers>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "tests/support/game_machine.h"

inline constexpr f32 kPi = std::numbers::pi_v<f32>;

// Guest memory of the fixture's mission (clear of the object pool at 0x09000000).
namespace units_mem {
inline constexpr u32 kPlacements = 0x09200000;    // 255 × 44
inline constexpr u32 kInstances = 0x09210000;     // type t at + (t − 1) × 0x2000, 255 × 20
inline constexpr u32 kBehaviours = 0x09224000;    // 24 bytes each
inline constexpr u32 kRoutes = 0x09228000;        // 64 bytes each
inline constexpr u32 kClasses = 0x09230000;       // 255 × 12
inline constexpr u32 kParamRows = 0x09240000;     // type t at + (t − 1) × 0x5000, 255 rows
inline constexpr u32 kLevelRecords = 0x092a0000;  // section k at + (k − 1) × 0x2000
inline constexpr u32 kHeader = 0x092b0000;        // mission script section 1
inline constexpr u32 kAltitude = 0x092b0100;      // mission script section 9
inline constexpr u32 kPlayer = 0x092c0000;        // the player's GameObject
inline constexpr u32 kUnits = 0x092d0000;         // unit n's GameObject at + 320 n
inline constexpr u32 kRecords = 0x092f0000;       // unit n's UnitRecord at + 256 n
inline constexpr u32 kPoses = 0x09300000;         // unit n's UnitPoseBlock at + 256 n
inline constexpr u32 kPassives = 0x09310000;      // the fake passive objects, 0x120 apart
inline constexpr u32 kScratch = 0x09380000;       // free for a test's own records
}  // namespace units_mem

// The atan table the fixture plants: atan(i / scale) for i below the scale.
inline constexpr s32 kAtanScale = 1024;

// A unit to add to the mission.
struct UnitSpec {
  u8 type = PLACE_AIRCRAFT;  // placement type
  u32 flags = UNITF_SIDE1;   // unit flag word
  s16 class_id = 0;
  u8 state = REC_RUNNING;  // record state
  s16 hit_points = 100;
  u8 route = kNoRoute;  // route row of the placement
  bool record = true;   // false: the slot holds the object only
};

// A unit of the mission: its slot (= placement index), object and record.
struct Unit {
  s32 slot;
  UnitP obj;
  RecordP rec;
};

class UnitTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Game g() { return m.game(); }

  // What the faked configuration getters answer.
  s8 play_mode = 0;
  s8 level_offset = 1;
  // What the faked Mission_GetAreaRect writes.
  AreaRect area{-8000.0f, -9000.0f, 8000.0f, 9000.0f};
  // The player: g_PlayerTransform, slot 0.
  UnitP player;

  // Adds placement and unit number g_EntityCount (or `slot`, which raises the count past it).
  Unit add_unit(const UnitSpec& desc = {});
  Unit add_unit_at(s32 slot, const UnitSpec& desc = {});
  // Unit n as add_unit made it.
  Unit unit(s32 slot) const;
  // Route row `row`: the commands given, then 0xFFFF.
  void set_route(u8 row, std::initializer_list<u16> steps);
  Ptr<BehaviourEntry> behaviour(s32 i) const { return Ptr<BehaviourEntry>(units_mem::kBehaviours) + i; }
  // The address of level section k (1..7).
  static u32 level_section(s32 k) { return units_mem::kLevelRecords + static_cast<u32>(k - 1) * 0x2000; }

  // Lays the object pool out as the objects fixture does, with class 58 (the focus entity)
  // in the class table; spawn_focus spawns it as the mission start does, and run_focus
  // delivers updates to it.
  ObjMgrP objects();
  ObjectP spawn_focus();
  void run_focus(ObjectP focus, s32 updates = 1);

  // The passive objects the fake Obj_CreatePassive handed out, in order, and those destroyed.
  std::vector<u32> passives;
  u32 next_passive = units_mem::kPassives;
  FakeCalls<ObjectP>* destroyed_passives = nullptr;

 private:
  void plant_constants();
  void plant_mission();
  unsigned saved_csr_ = 0;
  bool objects_ready_ = false;
};

// Whether two floats are within tol of each other (NaN matches nothing).
inline ::testing::AssertionResult near(f32 want, f32 got, f32 tol) {
  if (std::fabs(want - got) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want << ", got " << got;
}
inline ::testing::AssertionResult vec_near(const Vec4& want, const Vec4& got, f32 tol) {
  const f32 w[4] = {want.x, want.y, want.z, want.w}, a[4] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    if (!(std::fabs(w[i] - a[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": want " << w[i] << ", got " << a[i];
  }
  return ::testing::AssertionSuccess();
}
// Equal bit patterns (so that −0 and NaN are told apart).
inline ::testing::AssertionResult same_bits(f32 want, f32 got) {
  u32 a, b;
  std::memcpy(&a, &want, 4);
  std::memcpy(&b, &got, 4);
  if (a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << want << " (0x" << std::hex << a << "), got " << got << " (0x" << b
                                       << ")";
}
inline ::testing::AssertionResult vec_bits(const Vec4& want, const Vec4& got) {
  const f32 w[4] = {want.x, want.y, want.z, want.w}, a[4] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    auto r = same_bits(w[i], a[i]);
    if (!r) return r << " at component " << i;
  }
  return ::testing::AssertionSuccess();
}
