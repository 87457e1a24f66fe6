// The lock-on: each frame the enemy units in reach are scored into a sorted candidate list,
// the current target is kept, switched or replaced, up to four lock slots follow units with
// reticles that slew from the nose and lock on arrival, and the main reticle follows the
// current target inside its cone.
#include <algorithm>
#include <cmath>
#include <utility>

#include "game/engine/math/random.h"
#include "game/engine/timing/frame_timer.h"
#include "game/mission/mission.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"

namespace {

// Chooses the player's target and runs the locks built on it. Aircraft_LockOn first refreshes each
// lockable unit's aim_cos through Aircraft_AimGeometry, then ranks the units, settles the target,
// and only then fills and slews the slots, because slot 0 follows the target and the cone tests
// read the fresh cosines. Between frames the state lives in the aircraft block and the player work
// as handles, flags, angles and counters; LockOn holds the units resolved from those handles for
// one call, so a slot's handle, flags and cached unit have to change together. Reticle angles 0 to
// 3 belong to the slots, 4 to the main reticle.
constexpr s32 kCandidates = 16;
// The mission state in which no lock is kept.
constexpr u8 kMissionNoLocks = 3;
// Frames a completed lock is held on a unit with the lock-limit flag.
constexpr u8 kLockHoldLimit = 30;

// Score 0 with no unit marks an empty entry. A unit must therefore score above zero to enter the
// list, and a zero score later reads as a hole.
struct Candidate {
  f32 score = 0.0f;
  ObjectP unit{0};
};

bool is_air(ObjectP u) { return (u->frame_flags & kTargetAir) != 0; }
u8 unit_byte(ObjectP u, u32 offset) { return u.load<u8>(offset); }
void mark_unit(ObjectP u, u32 offset, u8 bits) { u.store<u8>(offset, static_cast<u8>(u.load<u8>(offset) | bits)); }

// What one frame of the lock-on works with.
struct LockOn {
  Game g;
  ObjectP player;
  PlayerWorkP w;
  AircraftP b;
  PlRowP r;
  MtxP inverse;
  f32 air_cone = 0, ground_cone = 0;
  s32 weapon = 0;
  u8 lock_kind = 0;
  // Null until step 13 sets it; in_range and search read through it and cannot be used earlier.
  Ptr<PlayerSlotRecord> record{0};
  ObjectP slot[kLockSlots];

  bool suits(ObjectP u) const {
    if (lock_kind == 2) return is_air(u);
    if (lock_kind == 3) return !is_air(u);
    return true;
  }
  // Compares cosines, so a larger aim_cos means closer to the nose, and a unit exactly on the
  // cone's edge counts as inside.
  bool in_cone(ObjectP u) const { return Aircraft_LockConeCos(g, u, b->ability_flags) <= u->aim_cos; }
  bool in_range(ObjectP u) const { return !(u->player_distance * k_LockRangeScale > record->lock_range); }
  // A step per call, not scaled by the frame time. It grows with the cone of the unit's class, so
  // a wider cone also means a faster reticle.
  f32 slew_step(ObjectP u) const { return (is_air(u) ? air_cone : ground_cone) * k_LockSlewScale / k_LockSlewDivisor; }

  // Masks the handle, clears both flags and forgets the cached unit. Angles and the hold counter
  // are left alone: the angles restart when the slot is filled, the counter when the lock
  // completes.
  void release(s32 s) {
    b->lock_handles[s] &= kHandleClearMask;
    b->state_flags &= ~(pls_slot_locked(s) | pls_slot_tracking(s));
    slot[s] = ObjectP(0);
  }

  // The unit's pitch and yaw as seen from the aircraft.
  void angles(ObjectP u, f32* pitch, f32* yaw) const {
    GuestFrame f(g);
    const Vec4P d = f.alloc<Vec4>();
    Vec4_Subtract(g, d, u.at(&GameObject::pos), player.at(&GameObject::pos));
    Mtx_TransformVec4(g, d, d, inverse);
    // A unit at the aircraft's own position has length zero; the pitch is then 0 and the division
    // is skipped.
    const f32 len = Vec4_Length(g, d);
    *yaw = ::atan2f(d->x, d->z);
    *pitch = len > 0.0f ? ::asinf(d->y / len) : 0.0f;
  }

  void slew(s32 s, ObjectP u) {
    f32 pitch, yaw;
    angles(u, &pitch, &yaw);
    const f32 ep = pitch - b->reticle_pitch[s];
    const f32 ey = yaw - b->reticle_yaw[s];
    const f32 e = ::sqrtf(ep * ep + ey * ey);
    const f32 step = slew_step(u);
    // Arrival means the remaining error fits in one step. The reticle is not moved onto the unit,
    // and returning here keeps the division by e below away from zero.
    if (!(step < e) || e == 0.0f) {
      if (is_air(u)) Rand_Range(g, 0, 10);  // drawn and discarded: the sequence is shared
      b->state_flags |= pls_slot_locked(s);
      b->state_flags &= ~pls_slot_tracking(s);
      b->lock_hold_frames[s] = 0;
      return;
    }
    // The rate slows only the travel; the arrival test above uses the full step. With errors 3 and
    // 4, e is 5, and a step of 1 at rate 1 moves the angles by 0.6 and 0.8.
    const f32 rate = (unit_byte(u, kUnitLockByte) & 0x01) ? k_LockReducedRate : 1.0f;
    b->reticle_pitch[s] += step * ep / e * rate;
    b->reticle_yaw[s] += step * ey / e * rate;
  }

  // Walks the whole table and overwrites its choice, so table order decides, not score or
  // distance. Skipping the units already in slots keeps one unit from taking two locks.
  ObjectP search() const {
    ObjectP chosen{0};
    for (ObjectP u = Obj_First(g, g_ObjectTable.ptr()); u; u = Obj_Next(g, g_ObjectTable.ptr(), u)) {
      if (u == slot[0] || u == slot[1] || u == slot[2] || u == slot[3]) continue;
      if (!suits(u)) continue;
      if (u->subtype != kUnitSubtypeAir && u->subtype != kUnitSubtypeGround) continue;
      if (u->frame_flags & kTargetNotSlottable) continue;
      if (!in_cone(u) || !in_range(u)) continue;
      if (u->aim_cos > k_LockSearchCos) chosen = u;  // the last one met
    }
    return chosen;
  }

  void main_reticle(ObjectP t) {
    const f32 cone = (b->ability_flags & PLA_FIXED_CONE)
                         ? k_LockMainConeFixed
                         : static_cast<f32>(is_air(t) ? r->bar_air_to_air : r->bar_air_to_ground) *
                               k_LockMainConeScaleA * k_LockMainConeScaleB;
    GuestFrame f(g);
    const Vec4P aim = f.alloc<Vec4>();
    // The search threshold is reused as the aim vector's scale, so changing it also alters the
    // angles the reticle returns to.
    Vec4_Scale(g, aim, g_PlayerAimVector.ptr(), k_LockSearchCos);
    Mtx_TransformVec4(g, aim, aim, inverse);
    const f32 aim_pitch = ::asinf(aim->y);
    const f32 aim_yaw = ::atan2f(aim->x, aim->z);

    if (!(t->player_distance > static_cast<f32>(b->target_range)) && t->aim_cos > ::cosf(cone)) {
      f32 pitch, yaw;
      angles(t, &pitch, &yaw);
      const f32 ep = pitch - b->reticle_pitch[4];
      const f32 ey = yaw - b->reticle_yaw[4];
      const f32 e = ::sqrtf(ep * ep + ey * ey);
      b->ability_flags &= ~PLA_RETICLE_ON_TARGET;
      // Without this test a reticle exactly on the target would divide zero by zero.
      if (e > 0.0f) {
        const f32 step = slew_step(t);
        if (step < e) {
          const f32 rate = (unit_byte(t, kUnitLockByte) & 0x01) ? k_LockReducedRate : 1.0f;
          b->reticle_pitch[4] += step * ep / e * rate * k_LockMainStepTravel;
          b->reticle_yaw[4] += step * ey / e * rate * k_LockMainStepTravel;
        } else {
          b->ability_flags |= PLA_RETICLE_ON_TARGET;
          b->reticle_pitch[4] += step * ep / e * k_LockMainStepArrive;
          b->reticle_yaw[4] += step * ey / e * k_LockMainStepArrive;
        }
      } else {
        b->ability_flags |= PLA_RETICLE_ON_TARGET;
      }
      // Progress compares distances from the centre after projection: a target at (30, 40) lies 50
      // out, a reticle at (15, 20) lies 25 out, giving 0.5. Near the centre the divisor gets too
      // small, so progress is set to 0 there.
      const f32 k = k_LockProjectScale;
      const f32 rx = ::tanf(b->reticle_pitch[4]) * k, ry = ::tanf(b->reticle_yaw[4]) * k;
      const f32 tx = ::tanf(pitch) * k, ty = ::tanf(yaw) * k;
      const f32 target_distance = ::sqrtf(tx * tx + ty * ty);
      if (target_distance > k_LockSwitchThreshold)
        b->reticle_progress = t->hit_points < 1 ? 0.0f : ::sqrtf(rx * rx + ry * ry) / target_distance;
      else
        b->reticle_progress = 0.0f;
      return;
    }
    // Outside the cone or out of range: back towards the aim point.
    const f32 step = k_LockMainReturnStep;
    // Each axis moves on its own by at most one step and takes the aim angle exactly once within
    // it, so the reticle does not swing around the aim point.
    for (auto [angle, aim_angle] : {std::pair{b.at(&PlayerAircraft::reticle_pitch).begin() + 4, aim_pitch},
                                    std::pair{b.at(&PlayerAircraft::reticle_yaw).begin() + 4, aim_yaw}}) {
      const f32 diff = aim_angle - *angle;
      if (std::fabs(diff) <= step)
        *angle = aim_angle;
      else
        *angle += diff > 0.0f ? step : -step;
    }
    if (b->reticle_progress > 0.0f)
      b->reticle_progress -= k_LockReducedRate;
    else
      b->reticle_progress = 0.0f;
  }
};

}  // namespace

// Returns the masked bit itself, not 0 or 1, so callers compare it with zero.
GAME_BODY(Aircraft_TestLocksSuspended, u32, AircraftP b) { return b->ability_flags & PLA_LOCKS_SUSPENDED; }

GAME_BODY(Aircraft_AimGeometry, void, Ptr<f32> distance, Ptr<f32> cosine, ObjectP player, ObjectP unit, MtxP inverse) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  *m = *inverse;
  const Vec4P d = f.alloc<Vec4>();
  Vec4_Subtract(g, d, unit.at(&GameObject::pos), player.at(&GameObject::pos));
  const f32 len = Vec4_Length(g, d);
  *distance = len;
  // The nose points along -z in the aircraft's axes: an offset of (0, 60, -80) has length 100 and
  // gives a cosine of 0.8. The length taken before the transform still holds, since a rigid matrix
  // keeps it.
  Mtx_TransformVec4(g, d, d, m);
  *cosine = len == 0.0f ? k_LockCosAtZero : -d->z / len;
}

GAME_BODY(Aircraft_LockOn, void, ObjectP o, PlayerWorkP w, AircraftP b, PlRowP r) {
  GuestFrame f(g);
  LockOn l{g, o, w, b, r, f.alloc<Mtx>()};
  ObjectP target = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
  // Step 11 compares against this, so a target lost in the scan and replaced in step 10 also
  // counts as new.
  const ObjectP started_with = target;

  // 1. Set-up: the cones of the equipped loadout slot and the inverse player matrix.
  const s32 k = Config_GetByte333(g, g_Config.ptr());
  // Each loadout slot takes 8 bytes; bytes 2 and 3 are added to the aircraft's own air and ground
  // bars before scaling.
  const u32 slot_bytes = r.addr() + static_cast<u32>(offsetof(PlParamRow, slots)) + 8u * static_cast<u32>(k);
  l.air_cone = static_cast<f32>(r->bar_air_to_air + ::load<u8>(slot_bytes + 2)) * k_LockConeScale;
  l.ground_cone = static_cast<f32>(r->bar_air_to_ground + ::load<u8>(slot_bytes + 3)) * k_LockConeScale;
  Mtx_InvertRigid(g, l.inverse, 0, Player_GetMatrix(g));
  l.weapon = w->weapon_select == kSelectStandard ? 0 : 1;

  // 2. Suspension.
  if (Aircraft_TestLocksSuspended(g, b) != 0 || ((b->state_flags & PLS_SPECIAL_UNAVAILABLE) && l.weapon == 1) ||
      g_MissionWork->state == kMissionNoLocks) {
    for (s32 s = 0; s < kLockSlots; ++s) l.release(s);
    b->reticle_progress = 0.0f;
    b->target_handle &= kHandleClearMask;
    return;
  }

  // 3. The slots' units and the switch timer.
  for (s32 s = 0; s < kLockSlots; ++s) l.slot[s] = Obj_FromHandle(g, g_ObjectTable.ptr(), b->lock_handles[s]);
  if (w->switch_timer >= 0.0f)
    w->switch_timer -= *g_ft_delta_60HzTicks;
  else
    w->switch_timer = 0.0f;

  // 4. The candidate scan.
  l.lock_kind = WpnPrmP(b->weapon_rows[l.weapon])->lock_kind;
  Candidate list[kCandidates];
  const Ptr<f32> distance = f.alloc<f32>();
  for (ObjectP u = Obj_First(g, g_ObjectTable.ptr()); u; u = Obj_Next(g, g_ObjectTable.ptr(), u)) {
    bool refused =
        (u->subtype != kUnitSubtypeAir && u->subtype != kUnitSubtypeGround) || (u->frame_flags & kTargetNotLockable);
    if (!refused) {
      // Only the cosine is stored on the unit. The range tests use its player_distance field,
      // which this pass does not write.
      Aircraft_AimGeometry(g, distance, u.at(&GameObject::aim_cos), o, u, l.inverse);
      refused = u->player_distance > k_LockFarLevel || u->hit_points < 1;
    }
    if (refused) {
      if (target && u == target) {
        b->target_handle &= kHandleClearMask;
        b->lock_handles[0] &= kHandleClearMask;
        target = ObjectP(0);
        l.slot[0] = ObjectP(0);
        b->state_flags &= ~(pls_slot_locked(0) | pls_slot_tracking(0));
        b->reticle_progress = 0.0f;
      }
      continue;
    }
    // Unlike a refused unit, an unsuitable one is merely left out of the list: if it is the
    // current target, its handle survives.
    if (!l.suits(u)) continue;
    f32 bonus = 0.0f;
    if (u->aim_cos > ::cosf(k_LockAimAngleA))
      bonus = k_LockAimBonusA;
    else if (u->aim_cos > ::cosf(k_LockAimAngleB))
      bonus = k_LockStrongLevel;
    else if (u->aim_cos > ::cosf(k_LockAimAngleC))
      bonus = k_LockFarLevel;
    const f32 score = k_LockStrongLevel - u->player_distance + bonus;
    // Walk up from the last entry; equal scores keep the earlier unit first.
    s32 j = kCandidates - 1;
    // Lower entries shift down and the sixteenth falls off. The unit lands at j + 1: index 0 if it
    // beats them all, nowhere if j never moves.
    while (j >= 0 && score > list[j].score) {
      if (j + 1 < kCandidates) list[j + 1] = list[j];
      --j;
    }
    if (j + 1 < kCandidates) list[j + 1] = Candidate{score, u};
  }

  // 5. No candidate: no target this frame; slots and reticles stay as they are.
  if (!list[0].unit) {
    b->target_handle &= kHandleClearMask;
    return;
  }

  // 6. Pruning by the best score.
  const f32 s0 = list[0].score;
  if (s0 > k_LockStrongLevel) {
    for (Candidate& c : list)
      if (c.score < k_LockStrongLevel) c = Candidate{};
  } else if (s0 > k_LockFarLevel) {
    for (Candidate& c : list)
      if (c.score < k_LockFarLevel) c = Candidate{};
    // The demanded score falls with rank. With a strong level of 1000, a rank step of 100 and a
    // best of 950, entry 1 needs 900, so 880 is removed. Entry 0 always stays, as its level is not
    // below s0 here. Removed entries leave holes; the list is not closed up.
    for (s32 n = 0; n < kCandidates; ++n) {
      const f32 level = k_LockStrongLevel - static_cast<f32>(n) * k_LockRankStep;
      if (level < s0 && list[n].score < level) list[n] = Candidate{};
    }
  }

  // 7. The next pick: the entry after the current target, or the best.
  s32 index = kCandidates;
  const bool target_is_best = target && target == list[0].unit;
  // A target at position 2 makes 3 the next pick, but only while it is newly held or is the best.
  // An index left at kCandidates, or one that meets a hole, falls back to the best in the pick
  // below.
  if (static_cast<u32>(static_cast<s32>(w->target_frames)) < *g_FrameRate || target_is_best) {
    if (target)
      for (s32 n = 0; n < kCandidates; ++n)
        if (list[n].unit == target) {
          index = n + 1;
          break;
        }
  }
  // Once the switch timer has run down, a request goes to the best unit again; requests made
  // before that step on through the list.
  if (!target_is_best && w->switch_timer <= k_LockSwitchThreshold) index = 0;
  const ObjectP pick = index >= kCandidates || list[index].score == 0.0f ? list[0].unit : list[index].unit;

  // 8. How long the best candidate has stayed the best.
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), b->best_candidate_handle) == list[0].unit) {
    // Counts only while the best score is strong, and stops at 255 instead of wrapping to 0. Step
    // 10 waits for 2 * rate, which must therefore not exceed 255.
    if (s0 > k_LockStrongLevel && b->best_stable_frames < 255) ++b->best_stable_frames;
  } else {
    b->best_candidate_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), list[0].unit);
    b->best_stable_frames = 0;
  }

  // 9. How long the current target has been outside the lock cone.
  if (target) {
    if (!l.in_cone(target)) {
      if (w->off_cone_frames < 255) ++w->off_cone_frames;
    } else {
      w->off_cone_frames = 0;
    }
  }

  // 10. Target assignment.
  const u32 rate = *g_FrameRate;
  if (!target || (b->action_flags & ACT_SWITCH_TARGET)) {
    w->switch_timer = k_LockSwitchStart;
    b->action_flags &= static_cast<u8>(~ACT_SWITCH_TARGET);
    if (pick) b->target_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), pick);
  } else if (static_cast<u32>(b->best_stable_frames) >= 2 * rate &&
             static_cast<u32>(static_cast<s32>(w->off_cone_frames)) >= 2 * rate) {
    b->target_handle = b->best_candidate_handle;
  }

  // 11. A new target starts its locks afresh.
  const ObjectP current = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
  if (current != started_with) {
    b->state_flags &= ~0xFF00u;
    w->off_cone_frames = 0;
    w->target_frames = 0;
    // Slot 0 is missing here because step 12 releases it on finding that it does not hold the new
    // target.
    for (s32 s = 1; s < kLockSlots; ++s) l.release(s);
  } else if (current) {
    ++w->target_frames;
  }

  // 12. Slot 0 holds only the current target.
  if (current) {
    mark_unit(current, kUnitMarkByte, 0x02);
    if (current != l.slot[0] || current->hit_points < 1) {
      l.release(0);
      for (s32 s = 1; s < kLockSlots; ++s)
        if (l.slot[s] == current) l.release(s);
    }
  } else {
    l.release(0);
    for (s32 s = 1; s < kLockSlots; ++s)
      if (!l.slot[s]) l.release(s);
  }

  // 13. Lock capacity: the weapon's, limited by the rounds left.
  l.record = Player_SlotRecord(g, l.weapon);
  // A capacity of 4 with 2 rounds left uses slots 0 and 1 only; step 14 releases the others, and
  // with no rounds all of them.
  const s32 capacity = std::min<s32>(l.record->lock_capacity, b->weapon_ammo[l.weapon]);

  // 14. Slot upkeep.
  for (s32 s = 0; s < kLockSlots; ++s) {
    const ObjectP u = l.slot[s];
    if (s < capacity && u && l.in_cone(u) && l.in_range(u)) continue;
    l.release(s);
    if (s == 0) b->reticle_progress = 0.0f;
  }

  // 15. Lock loop. The flight block has four slots: a larger capacity from the weapon data
  // stops at the last of them.
  bool search_failed = false;
  for (s32 s = 0; s < capacity && s < kLockSlots; ++s) {
    if (s == 0) {
      if (current && l.in_cone(current) && l.in_range(current) && current != l.slot[0]) {
        b->lock_handles[0] = b->target_handle;
        l.slot[0] = current;
        b->state_flags |= pls_slot_tracking(0);
        b->reticle_pitch[0] = b->reticle_yaw[0] = 0.0f;
      }
    } else if (!l.slot[s] && !search_failed) {
      const ObjectP u = l.search();
      if (u) {
        b->lock_handles[s] = Obj_ToHandle(g, g_ObjectTable.ptr(), u);
        l.slot[s] = u;
        b->state_flags |= pls_slot_tracking(s);
        b->reticle_pitch[s] = b->reticle_yaw[s] = 0.0f;
      }
    }
    if (s == 0 || l.slot[s]) {
      const ObjectP u = l.slot[s];
      if ((b->state_flags & pls_slot_locked(s)) && u) {
        mark_unit(u, kUnitMarkByte, 0x04);
        if (unit_byte(u, kUnitLockByte) & 0x02) {
          // The counter is 0 when the lock completes, so thirty held calls pass and the next one
          // drops the lock. The cached unit stays, so the slot is not refilled in this call.
          b->lock_hold_frames[s] = static_cast<u8>(b->lock_hold_frames[s] + 1);
          if (b->lock_hold_frames[s] > kLockHoldLimit) {
            b->lock_handles[s] &= kHandleClearMask;
            b->state_flags &= ~pls_slot_locked(s);
          }
        }
      } else if ((b->state_flags & pls_slot_tracking(s)) && u) {
        l.slew(s, u);
      } else if (s == 0) {
        // With slot 0 empty the loop ends, so the other slots neither search nor slew without a
        // unit in slot 0.
        b->reticle_pitch[0] = b->reticle_yaw[0] = 0.0f;
        break;
      }
    }
    // Slots are only filled in this loop, never emptied, so another search could not find what
    // this one missed.
    if (s > 0 && !l.slot[s]) search_failed = true;
  }

  // 17. The main reticle.
  if (!current) {
    b->reticle_progress = 0.0f;
    return;
  }
  if (current->subtype == kUnitSubtypeDropped) {
    b->target_handle &= kHandleClearMask;
    return;
  }
  l.main_reticle(current);
}
