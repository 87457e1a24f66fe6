// The attack and evasion sequences of an NPC aircraft (AI modes 3 and 4): canned manoeuvre
// steps chosen at random from the mission's sequence tables, after a delay, until the
// sequence's duration runs out or, between two steps, its reason is gone. Each step routine is
// a small phase machine over the pending turn (pitch, yaw, roll still to turn), the turn-rate
// scales and the speed; the aircraft's turn and speed steps carry them out.
#include "game/units/ai_math.h"
#include "runtime/core/alx.h"
#include "game/units/npc/npc_aircraft.h"

namespace {

using StepP = Ptr<NpcStepDescriptor>;

constexpr s32 kRollRange = 100;       // the random roll: (slot + mission frame) mod this
constexpr s16 kRandomPullTime = 150;  // updates of the random pull
constexpr u8 kLastLevel = 3;          // attack and evasion levels run 0..3

// Null until pick has stored a step, since Npc_InitFlight sets the field to 0. choose and run_step
// test for that; the step routines do not.
StepP step_of(FlightP f) { return StepP(f->step_descriptor); }

// The descriptor's signed parameter at +2, +4, +6 or +8, as a float.
f32 param(StepP d, s32 offset) { return static_cast<f32>(d->params[(offset - 2) / 2]); }
f32 speed_factor(StepP d) { return static_cast<f32>(d->speed_factor); }

Vec4P pending(RecordP r) { return r.at(&UnitRecord::pending_turn); }
// The step parameters by their offsets in NpcFlight (+56, +60, +64, +68).
constexpr s32 P56 = 0, P60 = 1, P64 = 2, P68 = 3;

// Replaces all four components, so a pitch or yaw turn left over from earlier is cancelled. Steps
// that want to keep the other axes write pending_turn.x or pending_turn.z directly.
void npc_sequence_set_turn(Game g, RecordP r, f32 pitch, f32 yaw, f32 roll) {
  Vec4_Set(g, pending(r), pitch, yaw, roll, 0.0f);
}
// Bank to the roll angle b: only the roll still to turn.
void bank_to(Game g, UnitP o, RecordP r, f32 b) { npc_sequence_set_turn(g, r, 0.0f, 0.0f, b - o->rotation.z); }
// Like bank_to, but the current roll goes through Ai_WrapAngle before it is subtracted; bank_to
// uses the raw angle.
void bank_to_wrapped(Game g, UnitP o, RecordP r, f32 b) {
  npc_sequence_set_turn(g, r, 0.0f, 0.0f, b - Ai_WrapAngle(g, o->rotation.z));
}
// The turn back to zero is the negated angle: a roll of 0.5 leaves -0.5 to turn. The other axes
// keep what they still have to turn.
void level_wings(UnitP o, RecordP r) { r->pending_turn.z = -o->rotation.z; }
void level_nose(UnitP o, RecordP r) { r->pending_turn.x = -o->rotation.x; }
// Neither done nor choose restores these scales, so the next step inherits them unless it sets its
// own. Npc_SetMode puts the default back when the sequence finishes.
void scales(Game g, FlightP f, f32 pitch, f32 yaw, f32 roll) {
  Vec4_Set(g, f.at(&NpcFlight::axis_scale), pitch, yaw, roll, 0.0f);
}
// Ends the step but not the sequence: sequence_timer keeps the remaining duration, which is how
// choose knows to skip the delay.
void done(FlightP f) {
  f->sequence_phase = NPC_SEQ_CHOOSE;
  f->step_timer = 0;
}
// The step timer counted down; true once it has run out.
bool tick(FlightP f) {
  // A timer of 3 runs out on the third call. A timer of 0 or less runs out on the first, so a
  // timed hold lasts at least one update.
  f->step_timer = static_cast<s16>(f->step_timer - 1);
  return f->step_timer <= 0;
}
// Drops the fraction (2.9 becomes 2) and narrows to 16 bits, so a step time has to fit into an
// s16.
s16 truncated(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }
f32 cruise(FlightP f) { return f->param_row->cruise_speed; }

// Levels above 3 share the last row: level 5 reads rows[3].
s8 row_for_level(const s8 (&rows)[4], u8 level) { return rows[level < kLastLevel ? level : kLastLevel]; }

// The first entry whose cumulative threshold lies above the roll; a roll above every threshold
// keeps the step chosen before.
template <size_t N>
void pick(FlightP f, s32 roll, const u8 (&steps)[N], const u8 (&thresholds)[N]) {
  for (size_t i = 0; i < N; ++i) {
    // The thresholds have to rise for every entry to be reachable. With 30, 60 and 100, a roll of
    // 45 fails the first test and takes the second step; a roll of exactly 30 does too, because
    // the test is strict.
    if (roll < thresholds[i]) {
      f->step_descriptor = (g_MissionSeqTables->steps + steps[i]).addr();
      return;
    }
  }
}

// Takes an update of its own, in which no step runs and the duration is not counted. At the start
// of a sequence the step is picked before the delay, so it reflects the distance and level at that
// moment, not those when it begins to fly.
void choose(Game g, UnitP o, RecordP r, FlightP f, s32 kind) {
  // Besides starting to level the wings, this clears a pitch turn the previous step may have left,
  // such as the constant pull of Npc_SeqBankTurn.
  npc_sequence_set_turn(g, r, 0.0f, 0.0f, -o->rotation.z);
  // Slot 7 at frame 250 gives 257 % 100 = 57. Two aircraft choosing in the same frame get
  // different rolls unless their slots differ by a multiple of 100.
  const s32 roll = (o->entity_slot + static_cast<s32>(g_MissionWork->frame_counter)) % kRollRange;
  const Ptr<NpcLevelRow> level = g_MissionSeqTables->level_rows + r->instance->sequence_row;
  s16 delay = 0;
  if (kind == NPC_SEQ_ATTACK) {
    const Ptr<NpcAttackRow> row = g_MissionSeqTables->attack_rows + row_for_level(level->attack_rows, f->attack_level);
    // Kept because Npc_RunSequence reads the duration from this row once the delay ends.
    f->attack_row = row.addr();
    const f32 d = o->player_distance;
    // Both tests are strict, so a distance exactly on a limit falls to the nearer choice.
    const u8 table = d > k_NpcSeqFarDistance      ? row->far_choice
                     : d > k_NpcSeqMiddleDistance ? row->middle_choice
                                                  : row->near_choice;
    const Ptr<NpcAttackChoice> choice = g_MissionSeqTables->choices + table;
    pick(f, roll, choice->steps, choice->thresholds);
    delay = row->delay;
  } else if (kind == NPC_SEQ_EVADE) {
    const Ptr<NpcEvasionRow> row =
        g_MissionSeqTables->evasion_rows + row_for_level(level->evasion_rows, f->evasion_level);
    f->evasion_row = row.addr();
    pick(f, roll, row->steps, row->thresholds);
    delay = row->delay;
  }
  // Only the first step of a sequence waits for the delay.
  if (f->sequence_timer != 0) {
    // A timer that is not zero is the rest of a running duration. Npc_ResetManeuver zeroes it, so
    // the next sequence waits again.
    f->sequence_phase = NPC_SEQ_STEP;
  } else {
    // The same timer holds the delay now and the duration later. Delays of 0 and 1 both cost one
    // update, because Npc_RunSequence decrements before it tests.
    f->sequence_timer = delay;
    f->sequence_phase = NPC_SEQ_DELAY;
  }
  // No step chosen yet: the step idles and the speed stays as it is.
  const StepP d = step_of(f);
  if (!d) return;
  f->speed_mode = NPC_SPEED_HOLD;
  // Npc_SeqLevelFlight and Npc_SeqBankTurn replace this speed in their first phase, using divisors
  // of their own.
  r->speed = speed_factor(d) * cruise(f) * k_NpcSeqSpeedScale;
}

void run_step(Game g, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  // A missing step counts as kind 0, the idle step, so the routines that read the descriptor are
  // not entered with a null one.
  const u8 kind = d ? d->kind : 0;
  // The table has nine entries, 0 to 8, so larger kinds must be diverted before the lookup.
  if (kind > 8) {
    Npc_SeqRandomPull(g, o, r, f);
    return;
  }
  switch (jump_block(g, g_NpcSeqStepTable, kind, 9)) {
    case 0: Npc_SeqIdle(g, o, r, f); break;
    case 1: Npc_SeqLevelFlight(g, o, r, f); break;
    case 2: Npc_SeqLevelOut(g, o, r, f); break;
    case 3: Npc_SeqBankTurn(g, o, r, f); break;
    case 4: Npc_SeqBankToPitch(g, o, r, f); break;
    case 5: Npc_SeqRollPull(g, o, r, f); break;
    case 6: Npc_SeqLevelBankPull(g, o, r, f); break;
    case 7: Npc_SeqBankPull(g, o, r, f); break;
    case 8: Npc_SeqPullReverse(g, o, r, f); break;
  }
}

// Clears the sequence state before returning to route mode, and Npc_SetMode also restores the
// turn-rate scales a step may have changed. The radio event comes last and only for the aircraft
// the player has as target.
void finish(Game g, UnitP o, RecordP r, FlightP f) {
  Npc_ResetManeuver(g, f);
  // With the permission bit gone, Npc_MayClaim can no longer ask this aircraft to hand over.
  // Clearing the request as well keeps it from cutting short the next attack.
  r->action_flags &= ~(ACTF_CLAIM | ACTF_HANDOVER_ALLOWED | ACTF_HANDOVER_REQUESTED);
  Npc_SetMode(g, r, f, NPC_MODE_ROUTE);
  Entity_MarkStepStarted(g, o, r);
  const ObjectP locked = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle);
  if (locked != as_object(o) || !(o->unit_flags & UNITF_LOCKED_ON)) return;
  GuestFrame frame(g);
  const Ptr<UnitEventRecord> event = frame.alloc<UnitEventRecord>();
  // The clear has to come before the fields are filled in, or it would wipe them.
  Radio_ClearUnitEvent(g, event);
  event->flags |= UNITEV_SEQUENCE_ENDED;
  event->class_id = r->class_record->class_id;
  Radio_OnUnitEvent(g, RADIO_UNIT_SEQUENCE_ENDED, event.addr());
}

}  // namespace

GAME_BODY(Npc_ModeAttack, void, UnitP o, RecordP r, FlightP f) { Npc_RunSequence(g, o, r, f, NPC_SEQ_ATTACK); }

GAME_BODY(Npc_ModeEvade, void, UnitP o, RecordP r, FlightP f) { Npc_RunSequence(g, o, r, f, NPC_SEQ_EVADE); }

// Does one phase's work per call: choosing, waiting and flying a step never share an update. Only
// the flying updates count against the duration, so a sequence of several steps lasts longer than
// its duration by one update for each further choice.
GAME_BODY(Npc_RunSequence, void, UnitP o, RecordP r, FlightP f, s32 kind) {
  const s8 phase = f->sequence_phase;
  if (phase == NPC_SEQ_CHOOSE) {
    choose(g, o, r, f, kind);
    return;
  }
  if (phase == NPC_SEQ_DELAY) {
    // A delay of 3 is counted 2, 1, 0; the third update switches phase and the step first runs on
    // the one after.
    f->sequence_timer = static_cast<s16>(f->sequence_timer - 1);
    if (f->sequence_timer > 0) return;
    f->sequence_phase = NPC_SEQ_STEP;
    if (kind == NPC_SEQ_ATTACK) {
      // Set only now, so an aircraft still waiting out its delay cannot be asked to hand over the
      // attack.
      r->action_flags |= ACTF_HANDOVER_ALLOWED;
      f->sequence_timer = Ptr<NpcAttackRow>(f->attack_row)->duration;
    } else if (kind == NPC_SEQ_EVADE) {
      f->sequence_timer = Ptr<NpcEvasionRow>(f->evasion_row)->duration;
    }
    return;
  }
  // Any other phase leaves the step and the timer untouched.
  if (phase < NPC_SEQ_STEP || phase > NPC_SEQ_LAST) return;

  // Runs before the tests below, so that a step which has just called done is seen as finished in
  // this same update.
  run_step(g, o, r, f);
  f->sequence_timer = static_cast<s16>(f->sequence_timer - 1);
  // An expired duration cuts a step off in the middle; a lost reason has to wait until the step
  // has ended.
  bool end = f->sequence_timer <= 0;
  // Between two steps the sequence also ends once its reason is gone.
  if (!end && f->sequence_phase == NPC_SEQ_CHOOSE) {
    // An attack ends when the lock is lost or another aircraft has asked for the handover through
    // Npc_MayClaim. Evasion looks only at the missile flag.
    if (kind == NPC_SEQ_ATTACK)
      end = !(o->unit_flags & UNITF_LOCKED_ON) || (r->action_flags & ACTF_HANDOVER_REQUESTED);
    else if (kind == NPC_SEQ_EVADE)
      end = !(o->unit_flags & UNITF_MISSILE_TARGET);
  }
  if (end) finish(g, o, r, f);
}

// Never calls done, so an idle step is not followed by another choice: it lasts until the
// sequence's duration runs out, even if the reason disappears meanwhile.
GAME_BODY(Npc_SeqIdle, void, UnitP, RecordP, FlightP) {}

// Holds the current attitude for the number of updates in the first parameter; variant 1 also
// levels the wings during that time.
GAME_BODY(Npc_SeqLevelFlight, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  switch (f->sequence_phase) {
    case 3:
      f->step_params[P56] = param(d, 2);
      f->step_params[P60] = f->step_params[P64] = f->step_params[P68] = 0.0f;
      npc_sequence_set_turn(g, r, 0.0f, 0.0f, 0.0f);
      if (d->variant == 1) level_wings(o, r);
      r->speed = speed_factor(d) * cruise(f) / k_NpcLevelFlightSpeedDivisor;
      f->step_timer = truncated(f->step_params[P56]);
      f->sequence_phase = 4;
      break;
    case 4:
      if (tick(f)) done(f);
      break;
  }
}

// Works strictly in order: wings level, nose level, then a timed hold. Each stage waits for the
// pending turn to reach exactly zero, so it depends on the turn code landing there.
GAME_BODY(Npc_SeqLevelOut, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  switch (f->sequence_phase) {
    case 3: {
      const f32 c = k_NpcLevelOutScale;
      f->step_params[P56] = param(d, 2) * c;
      f->step_params[P60] = param(d, 4) * c;
      f->step_params[P64] = param(d, 6);
      f->step_params[P68] = 0.0f;
      npc_sequence_set_turn(g, r, 0.0f, 0.0f, -o->rotation.z);
      // The parameters are crossed: the one at +4 scales pitch and the one at +2 scales roll.
      scales(g, f, f->step_params[P60], k_NpcLevelOutYawScale, f->step_params[P56]);
      // Loaded here but first counted in phase 6, so the time spent levelling does not shorten the
      // hold.
      f->step_timer = truncated(f->step_params[P64]);
      f->sequence_phase = 4;
      break;
    }
    case 4:
      if (r->pending_turn.z == 0.0f) {
        level_nose(o, r);
        f->sequence_phase = 5;
      }
      break;
    case 5:
      if (r->pending_turn.x == 0.0f) {
        npc_sequence_set_turn(g, r, 0.0f, 0.0f, 0.0f);
        f->sequence_phase = 6;
      }
      break;
    case 6:
      if (tick(f)) done(f);
      break;
  }
}

// Variant 2 turns flat by changing the yaw. The others pull: variant 1 without waiting for the
// bank, the rest once the roll still to turn is zero.
GAME_BODY(Npc_SeqBankTurn, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  switch (f->sequence_phase) {
    case 3: {
      const f32 c = k_NpcBankTurnScale;
      f->step_params[P56] = param(d, 2) * k_NpcBankTurnBankScale;
      f->step_params[P60] = param(d, 4) * c;
      f->step_params[P64] = param(d, 6) * c;
      bank_to_wrapped(g, o, r, f->step_params[P56]);
      scales(g, f, f->step_params[P64], k_NpcBankTurnYawScale, f->step_params[P60]);
      r->speed = speed_factor(d) * cruise(f) / k_NpcBankTurnSpeedDivisor;
      // The integer parameter at +8, taken without scaling. It times only the turn itself, in
      // phase 4 for variant 2 and in phase 5 for the others.
      f->step_timer = d->params[3];
      f->sequence_phase = 4;
      break;
    }
    case 4:
      if (d->variant == 2) {
        // A flat turn: the yaw follows the bank.
        f32 k = o->rotation.z / k_NpcBankTurnRollDivisor;
        if (k > k_NpcBankTurnYawScale) k = k_NpcBankTurnYawScale;
        if (k < k_NpcBankTurnFactorMin) k = k_NpcBankTurnFactorMin;
        // Written straight into the rotation, past the pending turn, so the yaw scale does not act
        // on it. The clamped factor limits the change per update.
        o->rotation.y = o->rotation.y + f->param_row->pitch_up_limit * k;
        if (tick(f)) done(f);
      } else if (d->variant == 1 || r->pending_turn.z == 0.0f) {
        f->sequence_phase = 5;
      }
      break;
    case 5:
      // Refilled on every update, so the pull lasts until the timer ends, however much of it has
      // been turned.
      r->pending_turn.x = k_NpcBankTurnPull;
      if (tick(f)) done(f);
      break;
  }
}

// Banks first, then pitches until the nose reaches a fixed angle. It has no timer of its own.
GAME_BODY(Npc_SeqBankToPitch, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  switch (f->sequence_phase) {
    case 3: {
      const f32 c = k_NpcBankToPitchScale;
      f->step_params[P56] = param(d, 2) * k_NpcBankToPitchBankScale;
      f->step_params[P60] = param(d, 4) * c;
      f->step_params[P64] = param(d, 6) * c;
      f->step_params[P68] = 0.0f;
      bank_to(g, o, r, f->step_params[P56]);
      scales(g, f, f->step_params[P64], k_NpcBankToPitchYawScale, f->step_params[P60]);
      f->sequence_phase = 4;
      break;
    }
    case 4:
      if (r->pending_turn.z == 0.0f) {
        r->pending_turn.x = k_NpcBankToPitchTarget - o->rotation.x;
        f->sequence_phase = 5;
      }
      break;
    case 5:
      // Tests for zero or less because a nose already beyond the target gives a negative turn; the
      // step then ends at once.
      if (r->pending_turn.x <= 0.0f) done(f);
      break;
  }
}

// Rolls and pulls together, then levels the wings under the same coupling. The variant decides the
// direction of the roll and, with it, the side from which the end value is approached.
GAME_BODY(Npc_SeqRollPull, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  const u8 variant = d->variant;
  // The roll still to turn has passed the variant's end value (other variants never end).
  const auto rolled = [&] {
    const f32 roll = r->pending_turn.z;
    return (variant == 0 && roll > k_NpcRollPullEnd0) || (variant == 1 && roll < k_NpcRollPullEnd1);
  };
  switch (f->sequence_phase) {
    case 3: {
      f->step_params[P56] = param(d, 2);
      f->step_params[P60] = f->step_params[P64] = f->step_params[P68] = 0.0f;
      const f32 full = k_NpcRollPullRoll;
      npc_sequence_set_turn(g, r, full, 0.0f, 0.0f);
      const f32 roll = full - o->rotation.z;
      // If the full roll were 6 and the current roll 1, variant 0 would get -5 and the others 5.
      r->pending_turn.z = variant == 0 ? -roll : roll;
      // A zero parameter would give an infinite roll rate: the scale stays as the mode set it.
      if (f->step_params[P56] != 0.0f) f->axis_scale.z = k_NpcRollPullRate / f->step_params[P56];
      f->sequence_phase = 4;
      break;
    }
    case 4:
      // Copying the remaining roll makes the pitch turn shrink along with it; the value set in
      // phase 3 only lasts until here.
      r->pending_turn.x = r->pending_turn.z;
      if (rolled()) {
        level_wings(o, r);
        f->sequence_phase = 5;
      }
      break;
    case 5:
      r->pending_turn.x = r->pending_turn.z;
      if (rolled()) {
        // Otherwise the last copied roll would remain as a pitch turn until choose clears it.
        r->pending_turn.x = 0.0f;
        done(f);
      }
      break;
  }
}

GAME_BODY(Npc_SeqLevelBankPull, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  // The unsigned cast lets one test reject both ends: phase 2 becomes 4294967295 and fails like
  // phase 10.
  const u32 phase = static_cast<u32>(f->sequence_phase - 3);
  if (phase >= 7) return;
  switch (jump_block(g, g_NpcLevelBankPullTable, phase, 7)) {
    case 0: {
      const f32 c = k_NpcLevelBankPullScale;
      f->step_params[P56] = param(d, 2) * k_NpcLevelBankPullBankScale;
      f->step_params[P60] = param(d, 4) * c;
      f->step_params[P64] = param(d, 6) * c;
      f->step_params[P68] = k_NpcLevelBankPullWindow;
      f->sequence_phase = 4;
      break;
    }
    case 1: {
      const f32 pitch = o->rotation.x;
      // Entered with the nose within the window on either side of level, limits excluded. The bank
      // is computed a phase later, from the roll the levelling has left.
      if (-f->step_params[P68] < pitch && pitch < f->step_params[P68]) {
        f->sequence_phase = 5;
        break;
      }
      // Not level yet: fly level toward the point ahead.
      GuestFrame frame(g);
      const Vec4P travel = frame.alloc<Vec4>();
      const Vec4P aim = r.at(&UnitRecord::aim_point);
      Vec4_MulScalar(g, travel, o.at(&CombatUnit::velocity), k_NpcLevelBankPullLead);
      Vec4_Sum(g, aim, o.at(&CombatUnit::pos), travel);
      // Must follow the sum, which also writes y. With position (100, 50, 0), velocity (2, -1, 0)
      // and a lead of 10, the sum is (120, 40, 0) and the aim becomes (120, 50, 0).
      aim->y = o->pos.y;
      Entity_SteerToPoint(g, o, r, f.as<u32>(), aim);
      break;
    }
    case 2:
      bank_to_wrapped(g, o, r, f->step_params[P56]);
      scales(g, f, f->step_params[P64], k_NpcLevelBankPullYawScale, f->step_params[P60]);
      f->sequence_phase = 6;
      break;
    case 3:
      if (r->pending_turn.z == 0.0f) {
        // Pulling only after the bank is complete makes the pull turn the aircraft sideways; the
        // wings and then the nose are levelled afterwards, one at a time.
        r->pending_turn.x = k_NpcLevelBankPullPitch;
        f->sequence_phase = 7;
      }
      break;
    case 4:
      if (r->pending_turn.x == 0.0f) {
        level_wings(o, r);
        f->sequence_phase = 8;
      }
      break;
    case 5:
      if (r->pending_turn.z == 0.0f) {
        level_nose(o, r);
        f->sequence_phase = 9;
      }
      break;
    case 6:
      if (r->pending_turn.x == 0.0f) done(f);
      break;
  }
}

// The same bank, pull, wings, nose order as Npc_SeqLevelBankPull, but without first flying level,
// so it starts from whatever pitch the aircraft has.
GAME_BODY(Npc_SeqBankPull, void, UnitP o, RecordP r, FlightP f) {
  const StepP d = step_of(f);
  const u32 phase = static_cast<u32>(f->sequence_phase - 3);
  if (phase >= 5) return;
  switch (jump_block(g, g_NpcBankPullTable, phase, 5)) {
    case 0: {
      const f32 c = k_NpcBankPullScale;
      f->step_params[P56] = param(d, 2) * k_NpcBankPullBankScale;
      f->step_params[P60] = param(d, 4) * c;
      f->step_params[P64] = param(d, 6) * c;
      f->step_params[P68] = 0.0f;
      bank_to_wrapped(g, o, r, f->step_params[P56]);
      scales(g, f, f->step_params[P64], k_NpcBankPullYawScale, f->step_params[P60]);
      f->sequence_phase = 4;
      break;
    }
    case 1:
      if (r->pending_turn.z == 0.0f) {
        r->pending_turn.x = k_NpcBankPullPitch;
        f->sequence_phase = 5;
      }
      break;
    case 2:
      if (r->pending_turn.x == 0.0f) {
        level_wings(o, r);
        f->sequence_phase = 6;
      }
      break;
    case 3:
      if (r->pending_turn.z == 0.0f) {
        level_nose(o, r);
        f->sequence_phase = 7;
      }
      break;
    case 4:
      if (r->pending_turn.x == 0.0f) done(f);
      break;
  }
}

// Makes two equal pulls with the roll reversed for the second. No descriptor value is used, so the
// step flies the same way for every table entry of its kind.
GAME_BODY(Npc_SeqPullReverse, void, UnitP, RecordP r, FlightP f) {
  const f32 pull = k_NpcPullReversePitch;
  switch (f->sequence_phase) {
    case 3: {
      f->step_params[P60] = f->step_params[P64] = f->step_params[P68] = 0.0f;
      npc_sequence_set_turn(g, r, pull, 0.0f, 0.0f);
      const f32 a = k_NpcPullReverseScaleA;
      scales(g, f, a, a, k_NpcPullReverseScaleB);
      f->sequence_phase = 4;
      break;
    }
    case 4:
      // The roll follows the pitch still to turn, so both fade out together; phase 5 negates it.
      r->pending_turn.z = r->pending_turn.x;
      if (r->pending_turn.x <= 0.0f) {
        r->pending_turn.x = pull;
        f->sequence_phase = 5;
      }
      break;
    case 5:
      r->pending_turn.z = -r->pending_turn.x;
      if (r->pending_turn.x <= 0.0f) done(f);
      break;
  }
}

GAME_BODY(Npc_SeqRandomPull, void, UnitP, RecordP r, FlightP f) {
  switch (f->sequence_phase) {
    case 3: {
      // The low two bits select one of four rolls: frame 1027 gives 3.
      const u32 n = g_MissionWork->frame_counter & 3;
      npc_sequence_set_turn(g, r, k_NpcRandomPullPitch, 0.0f, *g_NpcRandomPullRolls[n]);
      f->step_timer = kRandomPullTime;
      f->sequence_phase = 4;
      // Overrides the held speed that choose has just set.
      f->speed_mode = NPC_SPEED_CRUISE;
      break;
    }
    case 4:
      if (tick(f)) done(f);
      break;
  }
}
