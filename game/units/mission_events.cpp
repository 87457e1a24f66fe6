// The unit mission event update.
#include "game/units/mission_events.h"

#include <cmath>
#include <initializer_list>

#include "game/effects/effects.h"
#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/layer/jump_table.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/unit_devices.h"
#include "game/weapons/weapons.h"

namespace {

// The per-mission blocks, in the order of their code.
constexpr u32 kBlockStrike = 0x088d48b4;  // the strike, then the companion block
constexpr u32 kBlockCompanion = 0x088d4ae4;
constexpr u32 kBlockFire = 0x088d4c58;
constexpr u32 kBlockBlast = 0x088d4cb0;
constexpr u32 kMissionEventsBlockNone = 0x088d4ef8;

constexpr u32 kMarkedTimeMax = 30000;
constexpr s16 kStrikeAt = 151;
constexpr s16 kStrikeDamage = 300;
constexpr s32 kCompanionClass = 80;
constexpr s16 kCompanionSubtype = 0x449;
constexpr u16 kCompanionEventCode = 16457;
constexpr s32 kBlastClass = 90;
constexpr s16 kBlastSubtype = 0x461;
constexpr u16 kBlastEventCode = 12385;
constexpr u16 kBlastEventParam = 666;
constexpr u8 kFireRow = 95;
constexpr u32 kReplayEventSpawn = 6;
constexpr s8 kDevicePoseLevelIdle = 100;
// Behaviour flag: the unit's own code keeps UNITF_DOWN (the mirror of EVF_DOWN stops).
constexpr u32 BEHF_KEEPS_DOWN = 0x80;
// Unit flag: the unit wants the proximity mark.
constexpr u32 UNITF_PROXIMITY = 0x20000000;
// Object flag set when a hidden unit is taken out for good.
constexpr u32 OBJF_HIDDEN_FOR_GOOD = 0x8000000;
constexpr s16 kCountdownFrames = 1200;

// The payload of the spawn event (6): position and rotation of what was spawned, and its code.
struct GUEST_RECORD SpawnEvent {
  f32 pos[3];  // +0
  f32 rot[3];  // +12
  u16 code;    // +24
  u16 param;   // +26
};
GUEST_LAYOUT(SpawnEvent, 28, (pos, 0), (rot, 12), (code, 24), (param, 26));

bool is_one_of(s32 v, std::initializer_list<s32> values) {
  for (s32 x : values)
    if (x == v) return true;
  return false;
}

ObjectP mission_events_player_object() { return *g_PlayerTransform; }
Vec4P mission_events_pos_of(ObjectP o) { return o.at(&GameObject::pos); }

// Sends the player a hit of plain damage (kind 0) from no source.
void hit_player(Game g, GuestFrame& f, UnitP o, s16 damage) {
  const Ptr<HitRecord> hit = f.alloc<HitRecord>();
  guest_fill(hit, 0, sizeof(HitRecord));
  hit->damage = damage;
  Obj_Send(g, as_object(o), mission_events_player_object(), MSG_HIT, hit.addr());
}

s32 play(Game g, UnitP o, u32 id) {
  return Replay_PlaySound(g, id, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
}

// One pass of mission events over a single unit, built for the call and discarded after run(). The
// event flags in the record serve as both requests and states: requests such as fire, companion
// and raise are cleared once served, while states such as hit-proof and down are copied into other
// flag words.
class EventUpdate {
 public:
  EventUpdate(Game g, GuestFrame& f, UnitP o, RecordP r)
      : g_(g),
        f_(f),
        o_(o),
        r_(r),
        mission_(static_cast<u8>(g_MissionWork->mission_index)),
        class_(r->class_record->class_id) {}

  // The order matters. bit31_sound must see EVF_SOUND_A before one_shot_cue clears it,
  // reset_device puts the device to idle before action_switch can drive it again, and countdown
  // runs after action_switch, so the UNITF_RULE_200000 it writes is acted on in the next pass at
  // the earliest.
  void run() {
    mark_time();
    mission_block();
    bit31_sound();
    bit30_sound();
    one_shot_cue();
    mission23_engine();
    mirrors();
    hide_for_good();
    reset_device();
    action_switch();
    raise_level();
    Entity_UpdateMissionSounds(g_, o_, r_);
    countdown();
    proximity_mark();
  }

 private:
  u32 events() const { return r_->event_flags; }
  void clear_events(u32 bits) { r_->event_flags = r_->event_flags & ~bits; }
  bool changed(u32 mask) { return Entity_EventFlagsChanged(g_, 0, r_, mask) != 0; }
  bool scripted_phase() { return (Mission_GetFlagsLow(g_) & 3) != 0; }
  bool device_class() const { return class_ == 173 || class_ == 215; }

  void mark_time() {
    if (!(r_->flags & RECF_SCRIPT_MARK)) return;
    // Counted in 32 bits and clamped before the cast back: 30000 becomes 30001 and is stored as
    // 30000 again. Without the script mark the count is held, not reset.
    const s32 t = r_->marked_time + 1;
    r_->marked_time = static_cast<s16>(t > static_cast<s32>(kMarkedTimeMax) ? kMarkedTimeMax : t);
  }

  void mission_block() {
    if (!scripted_phase() || mission_ >= kMissionBlockCount) return;
    // The case numbers are the positions in this list of block addresses, so the list and the
    // cases must be changed together.
    switch (jump_case(g_, g_UnitMissionBlockTable, mission_,
                      {kBlockStrike, kBlockCompanion, kBlockFire, kBlockBlast, kMissionEventsBlockNone})) {
      case 0:
        // strike() comes first, so a timer armed by companion() in this pass starts counting in
        // the next one.
        strike();
        companion();
        break;
      case 1: companion(); break;
      case 2: fire(); break;
      case 3: blast(); break;
      default: break;
    }
  }

  // Once the armed strike timer reaches 151, a strike from above (missions 3, 16) or from
  // below (mission 2) hits a player close enough across the ground.
  void strike() {
    if (!(r_->action_flags & ACTF_STRIKE_ARMED)) return;
    r_->strike_timer = static_cast<s16>(r_->strike_timer + 1);
    if (r_->strike_timer != kStrikeAt) return;
    // Disarmed and reset before the position tests, so a strike that misses is spent too.
    r_->action_flags = r_->action_flags & ~ACTF_STRIKE_ARMED;
    r_->strike_timer = 0;
    const Vec4 p = mission_events_player_object()->pos, u = o_->pos;
    bool strikes = false;
    if (mission_ == 16 || mission_ == 3) strikes = p.y < u.y;
    if (mission_ == 2) strikes = u.y < p.y;
    if (!strikes) return;
    // Height is left out of the range: dx 3 and dz 4 give 5 whatever the difference in y.
    const f32 dx = p.x - u.x, dz = p.z - u.z;
    if (!(std::sqrt(dx * dx + dz * dz) < k_UnitStrikeRange)) return;
    hit_player(g_, f_, o_, kStrikeDamage);
  }

  void companion() {
    const Ptr<MissionWork> w = g_MissionWork.ptr();
    // The mark is dropped here only by the unit it points to, matched by address, so it comes off
    // at that unit's next pass through this block. A fresh request below puts it back in the same
    // pass.
    if (w->radar_mark == o_.addr() && (w->flags & MISSIONF_RADAR_MARK)) {
      w->flags = w->flags & ~MISSIONF_RADAR_MARK;
      w->radar_mark = 0;
    }
    if (!(events() & EVF_SPAWN_COMPANION)) return;
    const ObjectP c = Obj_SpawnClass(g_, kCompanionClass, kCompanionSubtype, Vec4P{}, Vec4P{}, as_object(o_), 0);
    w->marker_handle = Obj_ToHandle(g_, g_ObjectTable.ptr(), c);
    clear_events(EVF_SPAWN_COMPANION);
    w->flags = w->flags | MISSIONF_RADAR_MARK;
    w->radar_mark = o_.addr();
    if (is_one_of(mission_, {2, 3, 16})) r_->action_flags = r_->action_flags | ACTF_STRIKE_ARMED;
    const Ptr<SpawnEvent> e = f_.alloc<SpawnEvent>();
    guest_fill(e, 0, sizeof(SpawnEvent));
    e->code = kCompanionEventCode;
    Replay_RecordEvent(g_, as_object(o_), kReplayEventSpawn, e.addr(), sizeof(SpawnEvent));
  }

  void fire() {
    if (!(events() & EVF_FIRE)) return;
    Wpn_UnitLaunch(g_, as_object(o_), mission_events_player_object(), kFireRow, 0xFF, Vec4P{}, k_UnitFireSpeed);
    clear_events(EVF_FIRE);
  }

  // A blast object at the unit, and damage to the player by distance bands.
  void blast() {
    if (!(events() & EVF_FIRE)) return;
    const Vec4P pos = f_.alloc<Vec4>();
    const Vec4P rot = f_.alloc<Vec4>();
    *pos = o_->pos;
    *rot = o_->rotation;
    const ObjectP b = Obj_SpawnClass(g_, kBlastClass, kBlastSubtype, pos, rot, ObjectP{}, 0);
    // A full object pool gives no object: nothing is written through it.
    if (b) Model_SetParamB(g_, b, k_UnitBlastParam);
    // The event is recorded whether or not the spawn gave an object.
    const Ptr<SpawnEvent> e = f_.alloc<SpawnEvent>();
    const Vec4 p = *pos, q = *rot;
    *e = SpawnEvent{{p.x, p.y, p.z}, {q.x, q.y, q.z}, kBlastEventCode, kBlastEventParam};
    Replay_RecordEvent(g_, as_object(o_), kReplayEventSpawn, e.addr(), sizeof(SpawnEvent));
    clear_events(EVF_FIRE);

    // This distance includes height, unlike the strike's. The bands are tested from near to far
    // with strict bounds, so a distance equal to a bound falls through to the next test, and one
    // that passes all three does no damage.
    const f32 d = Vec3_Distance(g_, o_.at(&CombatUnit::pos), mission_events_pos_of(mission_events_player_object()));
    s16 damage = 0;
    if (d < k_UnitBlastNear)
      damage = 120;
    else if (d < k_UnitBlastMiddle)
      damage = 60;
    else if (d < k_UnitBlastFar)
      damage = 20;
    if (damage > 0) hit_player(g_, f_, o_, damage);
    clear_events(EVF_FIRE);
  }

  // Acts on a change of the bit, not on its level, so the sound is not restarted on each pass; the
  // stored handle is what lets the falling edge stop it.
  void bit31_sound() {
    if (!changed(EVF_SOUND_A)) return;
    if (events() & EVF_SOUND_A) {
      if (mission_ == 7) r_->sound_handle = play(g_, o_, 0x31000083);
      if (mission_ == 0) r_->sound_handle = play(g_, o_, 0x06000004);
      if (mission_ == 9) r_->sound_handle = play(g_, o_, 0x01000003);
    } else if (is_one_of(mission_, {0, 7, 9})) {
      Replay_StopSound(g_, r_->sound_handle);
    }
  }

  // Shares sound_handle with bit31_sound, so in mission 9 the handle names whichever sound was
  // started last.
  void bit30_sound() {
    if (!changed(EVF_SOUND_B) || mission_ != 9) return;
    if (events() & EVF_SOUND_B)
      r_->sound_handle = play(g_, o_, 0x01000004);
    else
      Replay_StopSound(g_, r_->sound_handle);
  }

  // In these missions bit 31 is a request for one cue; elsewhere it stays set.
  void one_shot_cue() {
    if (!(events() & EVF_SOUND_A)) return;
    u32 id = 0;
    if (mission_ == 19 || mission_ == 28) id = 0x30000028;
    if (mission_ == 23) id = 0x03000006;
    if (mission_ == 11) id = 0x0600000a;
    // Returning here leaves the bit set, so that bit31_sound can later see it cleared and stop its
    // sound.
    if (!id) return;
    play(g_, o_, id);
    clear_events(EVF_SOUND_A);
  }

  void mission23_engine() {
    if (mission_ != 23 || class_ != 165 || !scripted_phase()) return;
    if ((g_MissionWork->frame_counter & 0x1FF) == 0 && o_->player_distance < k_UnitProximity) play(g_, o_, 0x03000006);
    // The latch keeps the engine sound from being restarted on each pass while the speed stays
    // high. The old sound is stopped first because its handle is about to be overwritten.
    if (!(r_->behaviour_flags & BEHF_SOUND_LATCH) && r_->speed > k_UnitEngineSpeed) {
      Replay_StopSound(g_, r_->sound_handle);
      r_->sound_handle = play(g_, o_, 0x03000005);
      r_->behaviour_flags = r_->behaviour_flags | BEHF_SOUND_LATCH;
    }
    Replay_UpdateSound(g_, r_->sound_handle, o_.at(&CombatUnit::pos), 0, 0, 0, 0, k_UnitEngineParam);
  }

  void mirrors() {
    // Each mirror clears its bit and then copies the event's state, so clearing the event also
    // clears the mirror. BEHF_KEEPS_DOWN exempts UNITF_DOWN, not the hit-proof bit.
    r_->flags = (r_->flags & ~RECF_HIT_PROOF) | ((events() & EVF_HIT_PROOF) ? RECF_HIT_PROOF : 0);
    if (r_->behaviour_flags & BEHF_KEEPS_DOWN) return;
    o_->unit_flags = (o_->unit_flags & ~UNITF_DOWN) | ((events() & EVF_DOWN) ? UNITF_DOWN : 0);
  }

  void hide_for_good() {
    if (!is_one_of(mission_, {13, 24, 25}) || !is_one_of(class_, {230, 290, 231, 168})) return;
    // Goes on only when the bit has just gone from set to clear.
    if (!changed(EVF_VISIBLE) || (events() & EVF_VISIBLE)) return;
    if (!(as_object(o_)->flags & OBJF_HIDDEN_FOR_GOOD)) Obj_SetFlags(g_, as_object(o_), OBJF_HIDDEN_FOR_GOOD);
  }

  // Has no class test, and action_switch calls it for any unit whose action bit is off, so pose
  // must be valid for device and other units alike.
  void idle_device_pose() { r_->pose->pulse.level = kDevicePoseLevelIdle; }

  void reset_device() {
    if (!is_one_of(mission_, {8, 9}) || !device_class()) return;
    if (!changed(EVF_ACTION)) return;
    idle_device_pose();
    r_->flags = r_->flags & ~RECF_DEVICE;
  }

  // With the action bit set, the mission's device runs or the unit may go out of play, and the
  // code further down is skipped. With it clear, the device idles and the out-of-play bits are
  // worked out again from the event, the play mode and UNITF_RULE_200000.
  void action_switch() {
    u32 uf = o_->unit_flags;
    if (events() & EVF_ACTION) {
      if (mission_ == 3 || mission_ == 16) {
        Unit_UpdateCycleDevice(g_, o_, r_);
      } else if ((mission_ == 8 || mission_ == 9) && device_class()) {
        Unit_UpdatePulseDevice(g_, o_, r_);
      } else if (events() & EVF_OUT_OF_PLAY) {
        o_->unit_flags = uf | UNITF_OUT_OF_PLAY | UNITF_RULE_400000;
      }
      return;
    }
    idle_device_pose();
    if (device_class()) r_->flags = r_->flags & ~RECF_DEVICE;
    if (events() & EVF_OUT_OF_PLAY) {
      uf |= UNITF_OUT_OF_PLAY | UNITF_RULE_400000;
      if (class_ == 309) uf &= ~UNITF_RULE_200000;
      o_->unit_flags = uf;
      return;
    }
    if (Config_GetPlayMode(g_, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) {
      // In multiplayer mission 8 UNITF_RULE_200000 alone decides whether the unit is out of play;
      // countdown() sets it for a watcher whose watched unit still lives.
      if (Config_GetMissionId(g_, g_Config.ptr()) == 8) {
        if (uf & UNITF_RULE_200000)
          uf |= UNITF_OUT_OF_PLAY;
        else
          uf &= ~(UNITF_OUT_OF_PLAY | UNITF_RULE_200000);
      } else {
        uf &= ~UNITF_OUT_OF_PLAY;
      }
    } else if (!(uf & UNITF_RULE_200000)) {
      uf &= ~(UNITF_OUT_OF_PLAY | UNITF_RULE_200000);
    }
    o_->unit_flags = uf & ~UNITF_RULE_400000;
  }

  void raise_level() {
    if (!(events() & EVF_RAISE_LEVEL)) return;
    if (r_->weapon1.record) {
      // The level tops out at 3: from 3 the sum is 4 and is cut back. The record depends on the
      // level, so it is looked up again afterwards; a unit with no record keeps its level.
      const s32 level = r_->weapon1.level + 1;
      r_->weapon1.level = static_cast<u8>(level > 3 ? 3 : level);
      const UnitParamRow p = *r_->param_row;
      r_->weapon1.record = Entity_GetMissionRecord(g_, p.level_kind1, p.level_row1, r_->weapon1.level);
    }
    if (mission_ == 9 && device_class()) {
      if (r_->attached_object) {
        // The released tube fades and ends itself: the unit lets go of it, so that a later
        // raise, the unit's movement and its destruction never reach the freed object, nor
        // the object that takes its place in the pool.
        Fx_ReleaseTube(g_, ObjectP(r_->attached_object));
        r_->attached_object = 0;
      }
      o_->unit_flags = o_->unit_flags & ~(UNITF_CLASS_1000000 | UNITF_CLASS_2000000);
      r_->flags = r_->flags & ~RECF_DEVICE;
    }
    clear_events(EVF_RAISE_LEVEL);
  }

  // Mission 8 with its countdowns: units 208 and 209 watch the units of slots 28 and 29; while
  // the watched unit lives the watcher stays out of the count, else its countdown is shown.
  void countdown() {
    if (class_ != 208 && class_ != 209) return;
    if (Config_GetByte327(g_, g_Config.ptr()) != 1 || Config_GetMissionId(g_, g_Config.ptr()) != 8) return;
    // Class 208 uses slot 28, counter 6 and texts 0 and 1; class 209 uses slot 29, counter 10 and
    // texts 2 and 3. The second text of each pair is for a slot with no object, the first for an
    // object still there without hit points.
    const bool first = class_ == 208;
    const UnitP watched = g_EntitySlots[first ? 28 : 29]->object;
    if (watched && watched->hit_points > 0) {
      o_->unit_flags = o_->unit_flags | UNITF_RULE_200000;
      return;
    }
    o_->unit_flags = o_->unit_flags & ~UNITF_RULE_200000;
    // For class 209 a counter of 345 leaves 855, printed as 28 and 15: whole groups of 30 and the
    // remainder.
    const s32 left = kCountdownFrames - g_MissionWork->counters[first ? 6 : 10];
    const s32 v = first && !watched ? left / 30 : left;
    const s32 text = (first ? 0 : 2) + (watched ? 0 : 1);
    // The texts are 32 bytes: formatted bounded.
    libc::snprintf(g_, g_UnitCountdownTexts[text].at(&CountdownText::text).begin(), sizeof(CountdownText),
                   k_UnitCountdownFormat, v / 30, v % 30);
  }

  void proximity_mark() {
    r_->flags = r_->flags & ~RECF_PLAYER_NEAR;
    if ((o_->unit_flags & UNITF_PROXIMITY) && o_->player_distance < k_UnitProximity)
      r_->flags = r_->flags | RECF_PLAYER_NEAR;
  }

  Game g_;
  GuestFrame& f_;
  UnitP o_;
  RecordP r_;
  u8 mission_;
  s16 class_;
};

}  // namespace

GAME_BODY(Entity_MissionEventUpdate, void, UnitP o, RecordP r) {
  GuestFrame f(g);
  // A unit reported out of play gets no pass at all: its timers stand still and its requests stay
  // pending in event_flags.
  if (Entity_IsOutOfPlay(g, o, r) == 1) return;
  EventUpdate(g, f, o, r).run();
}
