// The special units of single missions: the class-180 lift, the missions' looping sounds, the
// class-228 model hooks and the timed launch.
#include "game/units/special_units.h"

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/gfx/view/view.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/weapons/projectile.h"

namespace {

constexpr s16 kLiftClass = 180;
constexpr s16 kDrawClass = 228;
constexpr s16 kLauncherClass = 85;
// Action flags (+144).
constexpr u32 ACTF_LIFT_STARTED = 0x20;
constexpr u32 ACTF_LAUNCH_MARK = 0x40;
// Record flags (+140).
constexpr u32 RECF_ORIENTS_FOCUS = 0x4;  // the unit's orientation drives the focus record
constexpr u32 RECF_NODE_SET_1 = 0x40;    // class 228 collapses node set 1
// While this flag is set the lift rises, and while it is clear a started lift sinks.
constexpr u32 EVF_LIFT_RISE = 0x800;
constexpr s32 kLiftSoundFrame = 300;
// Mission frame, which has to stay above 1: Entity_UpdateMissionSounds resets the channels on
// frame 1 and would drop the handle of a sound started by then.
constexpr s32 kSoundStartFrame = 10;
constexpr s32 kEndPhaseSwitch = 10;
// Has to stay below kLaunchMarkLife, because Unit_TickMarkTimer clears the timer on reaching that
// value and a launch due at 120 would not happen.
constexpr s16 kLaunchAt = 119;
constexpr s16 kLaunchMarkLife = 120;
constexpr u32 kLaunchSound = 0x0200000d;
constexpr s16 kLaunchFrames = 1200;
constexpr s8 kLaunchWeapon = 98;
// The pose block's saved pitch, yaw, roll and base height of the lift (+160..+172).
constexpr u32 kPoseLiftSaved = 160;
// The unit record's launch timer (+224).
constexpr u32 kRecordLaunchTimer = 224;

s8 mission() { return g_MissionWork->mission_index; }
s16 special_units_class_of(RecordP r) { return r->class_record->class_id; }
// The channels are global, so the units of a mission share them; a handle started by one unit can
// be moved or stopped by another.
Ptr<s32> channel(s32 i) { return g_MissionSoundChannels[i]; }
// Only w, the base height, is read back in the movement. It lies at +172 of the pose block, the
// same float that pursuers use for their delay factor, so one record cannot serve both uses at
// once.
Ptr<Vec4> lift_saved(RecordP r) { return r->pose.at<Vec4>(kPoseLiftSaved); }
Ptr<s16> launch_timer(RecordP r) { return r.at<s16>(kRecordLaunchTimer); }
ObjectP self(UnitP o) { return as_object(o); }

// The missions' looping sounds, played at the unit.
class Channels {
 public:
  Channels(Game g, UnitP o) : g_(g), o_(o) {}
  // Overwrites the stored handle without stopping its sound, so a channel in use needs stop()
  // first or the old sound can no longer be reached through it.
  void start(s32 i, u32 id) {
    *channel(i) = Replay_PlaySound(g_, id, o_.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
  }
  void start_if_free(s32 i, u32 id) {
    if (*channel(i) == -1) start(i, id);
  }
  void stop(s32 i) {
    Replay_StopSound(g_, *channel(i));
    *channel(i) = -1;
  }
  void move(s32 i) { Replay_UpdateSound(g_, *channel(i), o_.at(&CombatUnit::pos), 0, 0, 0, 0, k_MissionSoundParam); }

 private:
  Game g_;
  UnitP o_;
};

// The row of the lift frame; the frame comes from the unit's record and is held to the rows.
// A mission without the table gives no row.
LiftRowP lift_row(LiftRowP table, s32 frame) {
  if (!table) return LiftRowP{};
  // Frame -3 gives row 0 and frame 700 gives row 599.
  return table + (frame < 0 ? 0 : frame > kLiftFrames - 1 ? kLiftFrames - 1 : frame);
}

// Runs one update of the lift: starts the sequence on the first change of the rise flag, then
// takes pitch, yaw, roll and height from the row that class_counter selects. The offsets stay in
// g_LiftAttitudeOffset, where Npc_Class180Attitude picks them up later in the update.
void lift_step(Game g, UnitP o, RecordP r) {
  Channels ch(g, o);
  if (!(r->action_flags & ACTF_LIFT_STARTED)) {
    // A change in either direction starts the sequence; the flag's value, tested further down,
    // decides between rising and sinking.
    if (Entity_EventFlagsChanged(g, 0, r, EVF_LIFT_RISE)) {
      r->action_flags = r->action_flags | ACTF_LIFT_STARTED;
      r->class_counter = 0;
      *lift_saved(r) = Vec4{};
    }
    // Npc_Class180Attitude zeroes the roll while the lift waits, after saving it; this puts it
    // back. It also runs on the starting update, so the roll is in place before a rise saves the
    // attitude.
    o->rotation.z = *g_LiftSavedRoll;
    r->flags = r->flags | RECF_ORIENTS_FOCUS;
  }
  if (!(r->action_flags & ACTF_LIFT_STARTED)) return;

  const bool changed = Entity_EventFlagsChanged(g, 0, r, EVF_LIFT_RISE) != 0;
  const Ptr<Vec4> offset = g_LiftAttitudeOffset.ptr();
  if (r->event_flags & EVF_LIFT_RISE) {
    // A change of direction swaps the sounds, restarts the table at row 0 and takes the current
    // height as the new base.
    if (changed) {
      ch.stop(0);
      ch.stop(1);
      ch.start_if_free(2, 0x02000005);
      ch.start_if_free(3, 0x02000002);
      r->class_counter = 0;
      *lift_saved(r) = Vec4{o->rotation.x, o->rotation.y, o->rotation.z, o->pos.y};
    }
    // Height is set from the saved base, not added up: base 500 with a row height of 20 gives 520
    // however often the row is applied. Without a table the offsets and height stay as they were,
    // while the counter still advances.
    if (const LiftRowP row = lift_row(*g_LiftRiseTable, r->class_counter)) {
      offset->x = row->pitch, offset->y = row->yaw, offset->z = row->roll;
      o->pos.y = lift_saved(r)->w + row->height;
    }
    r->flags = r->flags | RECF_ORIENTS_FOCUS;
    if (r->class_counter == kLiftSoundFrame && *channel(4) == -1) ch.start(4, 0x02000003);
  } else {
    if (changed) {
      ch.start_if_free(0, 0x02000000);
      ch.start_if_free(1, 0x02000001);
      ch.stop(2);
      ch.stop(3);
      ch.stop(4);
      r->class_counter = 0;
      // Sinking begins at the height reached, so a rise from 500 broken off at 512 sinks from 512.
      lift_saved(r)->w = o->pos.y;
    }
    if (const LiftRowP row = lift_row(*g_LiftSinkTable, r->class_counter)) {
      offset->x = -row->pitch, offset->y = row->yaw, offset->z = row->roll;
      o->pos.y = lift_saved(r)->w + row->height;
    }
  }
  // The AI sees the attitude without the offsets until Npc_Class180Attitude puts them back.
  o->rotation.x = 0.0f;
  o->rotation.y = o->rotation.y - offset->y;
  o->rotation.z = 0.0f;
  // The counter stops at 599, so the last row keeps being applied until the flag changes again.
  if (r->class_counter < kLiftFrames - 1) r->class_counter = static_cast<s16>(r->class_counter + 1);
}

}  // namespace

GAME_BODY(Npc_Class180LiftStep, void, UnitP o, RecordP r) {
  if (special_units_class_of(r) != kLiftClass) return;
  if (mission() == 2) {
    lift_step(g, o, r);
  } else if (mission() == 3) {
    if (g_MissionWork->state == MISSION_PHASE2) {
      // In phase 2 the pitch is zero until Npc_Class180Attitude replaces it with the end-phase
      // constant.
      o->rotation.x = 0.0f;
      r->flags = r->flags | RECF_ORIENTS_FOCUS;
    } else {
      lift_saved(r)->x = 0.0f;
      lift_saved(r)->z = 0.0f;
    }
  }
}

GAME_BODY(Npc_Class180Attitude, void, UnitP o, RecordP r) {
  if (special_units_class_of(r) != kLiftClass) return;
  if (mission() == 2) {
    if (r->action_flags & ACTF_LIFT_STARTED) {
      const Vec4 offset = *g_LiftAttitudeOffset;
      o->rotation.x = offset.x;
      // Yaw is added to the heading the AI left, whereas pitch and roll are replaced, which
      // discards what the AI did to them.
      o->rotation.y = o->rotation.y + offset.y;
      o->rotation.z = offset.z;
    } else {
      *g_LiftSavedRoll = o->rotation.z;
      o->rotation.z = 0.0f;
    }
  } else if (mission() == 3) {
    if (g_MissionWork->state == MISSION_PHASE2) o->rotation.x = k_LiftEndPhasePitch;
  } else {
    return;
  }
  // Runs once the offsets are in, so the focus record follows the attitude with them, but before
  // the angles are wrapped.
  if (r->flags & RECF_ORIENTS_FOCUS) Entity_FocusSetOrientation(g, o.at(&CombatUnit::rotation));
  o->rotation.x = Ai_WrapAngle(g, o->rotation.x);
  o->rotation.y = Ai_WrapAngle(g, o->rotation.y);
  o->rotation.z = Ai_WrapAngle(g, o->rotation.z);
}

GAME_BODY(Entity_UpdateMissionSounds, void, UnitP o, RecordP r) {
  const u32 frame = g_MissionWork->frame_counter;
  // Comes before the mission and class tests, so the channels are reset whichever unit is updated
  // on frame 1.
  if (frame == 1)
    for (s32 i = 0; i < kMissionSoundChannels; ++i) *channel(i) = -1;
  Channels ch(g, o);
  const s16 c = special_units_class_of(r);
  switch (mission()) {
    case 3:
      if (c != 61 && c != kLiftClass) return;
      if (frame == kSoundStartFrame) {
        ch.start(0, 0x02000000);
        ch.start(1, 0x02000001);
      } else if (g_MissionWork->phase2_counter == kEndPhaseSwitch) {
        ch.stop(0);
        ch.stop(1);
        ch.start(0, 0x02000002);
        ch.start(1, 0x02000004);
      } else {
        ch.move(0);
        ch.move(1);
      }
      return;
    case 16:
      if ((c == 204 || c == 202) && frame == kSoundStartFrame) {
        ch.start(0, 0x02000000);
        ch.start(1, 0x02000001);
      }
      // Channel 4 is -1 from the frame 1 reset, so the first class-203 update makes the switch and
      // the latch keeps later ones from restarting channel 1.
      if (c == 203 && *channel(4) == -1) {
        ch.start_if_free(0, 0x02000000);
        ch.stop(1);
        ch.start(1, 0x02000002);
        *channel(4) = 1;  // a latch here, no sound
      }
      ch.move(0);
      ch.move(1);
      return;
    case 2:
      if (c != kLiftClass) return;
      if (frame == kSoundStartFrame) {
        // lift_step later stops these two for channels 2 and 3 when the lift rises, and starts
        // them again when it sinks.
        ch.start(0, 0x02000000);
        ch.start(1, 0x02000001);
        return;
      }
      for (s32 i = 0; i < kMissionSoundChannels; ++i) ch.move(i);
      return;
    default: return;
  }
}

// ---- class 228 and the timed launch ----

GAME_BODY(Npc_DrawClass228, void, UnitP o, RecordP r) {
  GuestFrame f(g);
  if (Config_GetByte340(g, g_Config.ptr()) != 1 || special_units_class_of(r) != kDrawClass) return;
  const ObjectP camera = Camera_GetActive(g);
  const f32 d = Vec3_Distance(g, o.at(&CombatUnit::pos), camera.at(&GameObject::pos));
  // Bit 1 is set in both cases and bit 0 only nearer than farLayer: with farLayer 500, a distance
  // of 400 gives 3 and 500 gives 2.
  const u32 flags = 2 | (d < g_ViewState->farLayer ? 1 : 0);
  const MtxP m = f.alloc<Mtx>();
  Obj_BuildMatrix(g, self(o), m, 1);
  Model_DrawObject(g, self(o), m, flags, 0);
}

GAME_BODY(Npc_PoseClass228Nodes, void, UnitP o, RecordP r) {
  GuestFrame f(g);
  if (Config_GetByte340(g, g_Config.ptr()) != 1 || special_units_class_of(r) != kDrawClass) return;
  s32 nodes[2];
  if (r->flags & RECF_NODE_SET_1) {
    nodes[0] = Model_FindNode(g, self(o), k_Class228NodeA);
    // A negative entry is skipped by the loop below, as is a node the model lacks if the search
    // answers with a negative number.
    nodes[1] = -1;
  } else {
    nodes[0] = Model_FindNode(g, self(o), k_Class228NodeB);
    nodes[1] = Model_FindNode(g, self(o), k_Class228NodeC);
  }
  // A node whose axis rows become zero collapses its geometry.
  const MtxP collapse = f.alloc<Mtx>();
  const Vec4P zero = f.alloc<Vec4>();
  for (s32 n : nodes) {
    if (n < 0) continue;
    const MtxP node = Model_GetNodeMatrix(g, self(o), n);
    // A model the draw gave no matrices (no room left in the frame) has none to collapse.
    if (!node) continue;
    Mtx_Identity(g, collapse);
    *zero = Vec4{};
    // Leaves rows 0 to 2 zero and row 3 as the identity's 0, 0, 0, 1.
    Mtx_ScaleAxes(g, collapse, zero);
    Mtx_Mul(g, node, collapse, node);
  }
}

GAME_BODY(Mtx_ScaleAxes, void, MtxP m, Vec4P scale) {
  // Copied before any row is written, so scale may point into the matrix itself; its w is not
  // used.
  const Vec4 s = *scale;
  const f32 factors[3] = {s.x, s.y, s.z};
  for (u32 i = 0; i < 3; ++i) {
    const Vec4P row = m.at<Vec4>(16 * i);
    Vec4_Scale(g, row, row, factors[i]);
  }
}

GAME_BODY(Unit_LaunchAtSlots, void, UnitP o, RecordP r) {
  GuestFrame f(g);
  // The exact match makes this a single launch per mark, as the timer holds 119 only between two
  // ticks.
  if (!(r->action_flags & ACTF_LAUNCH_MARK) || *launch_timer(r) != kLaunchAt) return;
  // From the first class-85 unit in play (never the players' slots 0 and 1), else from itself.
  Vec4P source = o.at(&CombatUnit::pos);
  for (s32 n = 2; n < entity_scan_end(); ++n) {
    const EntitySlot slot = *g_EntitySlots[n];
    // The activity test comes first because the later tests use the slot's object and record.
    if (Entity_IsSlotActive(g, n) != 1 || Entity_IsOutOfPlay(g, slot.object, slot.record) != 0) continue;
    if (special_units_class_of(slot.record) != kLauncherClass) continue;
    source = slot.object.at(&CombatUnit::pos);
    break;
  }
  const Vec4P dest = f.alloc<Vec4>();
  *dest = o->pos;
  // The destination is offset from the marked unit, not from the source, and is a copy, so the
  // unit's own position is untouched.
  dest->x = dest->x + k_LaunchOffsetX;
  dest->y = dest->y + k_LaunchOffsetY;
  Replay_PlaySound(g, kLaunchSound, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
  Wpn_LaunchAt(g, ObjectP{}, source, dest, kLaunchFrames, kLaunchWeapon, 1);
}

// The mark expires once its timer reaches 120; a timer written beyond that elsewhere expires it
// too rather than counting on through the wrap of its 16 bits.
GAME_BODY(Unit_TickMarkTimer, void, UnitP o, RecordP r) {
  if (!(r->action_flags & ACTF_LAUNCH_MARK)) return;
  const Ptr<s16> timer = launch_timer(r);
  *timer = static_cast<s16>(*timer + 1);
  // The tick from 118 to 119 makes the launch due; the next reaches 120, clears the mark and
  // leaves the timer at 0 for the next mark.
  if (*timer >= kLaunchMarkLife) {
    *timer = 0;
    r->action_flags = r->action_flags & ~ACTF_LAUNCH_MARK;
  }
}
