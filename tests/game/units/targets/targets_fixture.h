// Mission targets for tests: a target table planted in guest memory as the world object leaves
// it (a cube model of two triangles and five quads, a one-triangle wreck, the working vertex
// copy and the face data at the same offsets), the object pool with class 43 in the class
// table, and fakes for what other subsystems own: the terrain's table and cell services, the
// animation calls, the unit routines, effects, replay, grid filing, the view and the camera.
//
// Rows: 0 = parts {0, 1, 2} intact, {3} destroyed, tile 1; 1 = {3} intact, {0, 1, 2} destroyed;
// 2 and above = {1} intact and no destroyed form. Part 0 is the cube at (-0.5, 0, 0) with two
// attachments (the first follows the part, the second does not), part 1 the cube at
// (0.5, 0, 0), part 2 has no geometry, part 3 is the wreck triangle at the origin.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "game/engine/anim/anim.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/effects/effects.h"
#include "game/gfx/view/view.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ground/ground.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_library.h"
#include "game/world/terrain.h"
#include "tests/support/game_machine.h"

namespace tgt_mem {
inline constexpr u32 kPool = 0x09000000;
inline constexpr u32 kBlock = 0x09400000;
inline constexpr u32 kVertices = 0x09410000;  // the working geometry copy
inline constexpr u32 kTiles = 0x09420000;
inline constexpr u32 kClassRecord = 0x09421000;
inline constexpr u32 kPlayer = 0x09422000;
inline constexpr u32 kCamera = 0x09423000;
inline constexpr u32 kHit = 0x09424000;
inline constexpr u32 kScratch = 0x09430000;
inline constexpr u32 kAnimData = 0x0BAD0000;  // what the fake resource lookup answers

// Offsets inside the block.
inline constexpr u32 kLists = 0x800, kParts = 0x900, kModels = 0xA00, kAttachHeaders = 0xB00, kAttachments = 0xC00,
                     kGeometry = 0x1000;
inline constexpr u32 kListRow0A = kLists, kListRow0B = kLists + 0x10, kListRow2 = kLists + 0x20;
}  // namespace tgt_mem

inline constexpr f32 kCubeHalf = 0.2f;
inline constexpr u32 kHandlerNone = 0x088970b0;
// The message numbers the fixture's jump table gives the three draw passes.
inline constexpr u8 kMsgCameraPass = 10, kMsgDrawPass = 11, kMsgRepeatPass = 12;

inline Vec4 v3(f32 x, f32 y, f32 z, f32 w = 0.0f) { return Vec4{x, y, z, w}; }

class TargetTest : public GameTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }

  // The table with `count` rows (the header's count; records are planted for 50 rows).
  void plant_table(s16 count = 3);
  Ptr<TgtRecord> row(s32 n) const { return target_record(Ptr<TgtHeader>(tgt_mem::kBlock), n); }

  ObjMgrP objects() { return g_ObjectTable.ptr(); }
  ObjectP spawn(s32 n, s32 placement = 0) { return Target_SpawnFromTable(g(), n, ObjectP{}, placement); }
  void update(ObjectP o, s32 times = 1) {
    for (s32 i = 0; i < times; ++i) Target_Handler(g(), o, MSG_UPDATE, 0);
  }
  TargetPartP part(ObjectP o, s32 i) { return part_data(target_work(o)->parts[i]); }
  RecordP record(ObjectP o) { return target_work(o)->record; }
  bool live(u32 object) const { return m.peek<u32>(object + 20) != 0; }  // its serial

  // What the fakes answer.
  s32 scripted = 1, out_of_play = 0, awake = 1;
  s32 anim_result = 0;
  std::vector<s32> rows_with_anim;  // rows whose animation resource exists
  std::vector<std::string> anim_names;
  u32 passive_fail_after = 0xFFFFFFFF;  // the Obj_CreatePassive calls that still succeed
  // Recorded calls.
  FakeCalls<ObjectP>* colliders = nullptr;
  FakeCalls<ObjectP>* grid_inserts = nullptr;
  FakeCalls<ObjectP>* grid_removes = nullptr;
  FakeCalls<ObjectP, s32, Ptr<Vec4>, Ptr<Vec4>, Ptr<f32>>* effects = nullptr;
  FakeCalls<AnimInstanceP, u32, f32>* binds = nullptr;
  FakeCalls<AnimInstanceP>* releases = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<u32>, Ptr<MissionObjTables>, s32>* bound_records = nullptr;
  FakeCalls<ViewStateP, Vec4CP, f32>* fades = nullptr;
  std::vector<s32> fade_answers;                // by call, 0 when the list runs out
  std::vector<std::vector<f32>> effect_params;  // the four parameters of each effect created

  // Places the target at the world origin with yaw 0 and runs the update that builds its
  // matrices.
  void place_at_origin(ObjectP o);
};
