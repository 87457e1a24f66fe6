// The action dispatcher and the actions that do not act on units: radio messages, counters and
// timers, branches, re-arming trigger records, music and the HUD's label mode.
//
// An action names its parameter record by index into its opcode's table (script section 13 +
// opcode); the record is read in place at the moment of the action. Branches run the chosen
// action at once, and counter changes run the counter triggers, so actions nest: the depth is
// kept in guest memory and an action beyond kActionDepthLimit is dropped, so that a branch
// cycle, or counter triggers that feed each other, end.
#include "game/engine/math/random.h"
#include "game/engine/math/vec_value.h"
#include "game/flow/music/music.h"
#include "game/mission/radio/radio_queue.h"
#include "game/mission/script/script.h"

namespace {

constexpr u32 kHudLabelBits = MISSIONF_HUD_LABEL_A | MISSIONF_HUD_LABEL_B;

MissionWorkP actions_work() { return g_MissionWork.ptr(); }

void actions_queue(Game g, u8 id, s8 speaker, u8 priority) {
  Radio_Queue(g, id, speaker, priority, kScriptRadioRemap, kScriptRadioValue, kScriptRadioX, kScriptRadioY,
              kScriptRadioScale, kScriptRadioAlign);
}

void actions_run(Game g, MissionAction a) { Mission_ExecAction(g, a.opcode, a.index); }

// Counter n of the work block for writing: counters 0..23 only (beyond lie the target tally,
// the meters, the table pointers and the slot table).
Ptr<s16> writable_counter(u8 n) {
  if (n >= kMissionCounters) return Ptr<s16>{};
  return actions_work().at<s16>(24 + 2 * n);
}

s32 compare(s32 value, s32 reference) { return value > reference ? 0 : value == reference ? 1 : 2; }

bool actions_single_player(Game g) {
  const s8 mode = Config_GetPlayMode(g, g_Config.ptr());
  return mode == 0 || mode == 1;
}

}  // namespace

GAME_BODY(Mission_ExecAction, void, s32 opcode_word, s32 index_word) {
  const u8 opcode = static_cast<u8>(opcode_word);
  const u8 index = static_cast<u8>(index_word);
  if (opcode >= kScriptOpcodes) return;
  const u32 size = kActionParamSize[opcode];
  // A record outside the script container is no action (past the section's count it reads on).
  const u32 at = omd_record(g, g_MissionScript.addr, kSecOpcodes + opcode, index, size);
  if (at == 0) return;
  if (*g_MissionActionDepth >= kActionDepthLimit) return;
  *g_MissionActionDepth += 1;
  const auto byte = [at](u32 k) { return load<u8>(at + k); };
  switch (opcode) {
    case 0: MScript_OpRadio(g, byte(0), static_cast<s8>(byte(1)), byte(2), byte(3)); break;
    case 1: MScript_OpRadioList(g, Ptr<ScriptRadioListParam>(at)); break;
    case 2: MScript_OpRadioRange(g, Ptr<ScriptRadioRangeParam>(at)); break;
    case 3: MScript_OpRadioPick(g, Ptr<ScriptRadioPickParam>(at)); break;
    case 4: Mission_ActionSpawn(g, byte(0)); break;
    case 5: {
      const Ptr<ScriptMoveParam> p(at);
      GuestFrame f(g);
      const Vec4P offset = f.alloc<Vec4>();
      *offset = Vec4{p->x, p->y, p->z, 0.0f};
      Mission_ActionMove(g, p->slot, p->reference, offset);
      break;
    }
    case 6: MScript_OpReplaceUnit(g, byte(0), byte(1)); break;
    case 7: MScript_OpUnitSetRoute(g, byte(0), byte(1)); break;
    case 8: MScript_OpUnitAdvance(g, byte(0)); break;
    case 9: MScript_OpDestroyUnit(g, byte(0)); break;
    case 10: MScript_OpAddUnitHealth(g, byte(0), load<s16>(at + 2)); break;
    case 11: MScript_OpAddCounter(g, byte(0), load<s16>(at + 2)); break;
    case 12: MScript_OpSetCounter(g, byte(0), load<s16>(at + 2)); break;
    case 13: MScript_OpSetMissionBit(g, byte(0)); break;
    case 14: MScript_OpClearMissionBit(g, byte(0)); break;
    case 15: MScript_OpResetCounter(g, byte(0)); break;
    case 16: MScript_OpCompareValue(g, load<s16>(at), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7)); break;
    case 17:
      MScript_OpCompareCounter(g, byte(0), load<s16>(at + 4), byte(6), byte(7), byte(8), byte(9), byte(10), byte(11));
      break;
    case 18:
      MScript_OpIfUnitPosition(g, byte(0), static_cast<s8>(byte(1)), load<f32>(at + 4), byte(8), byte(9), byte(10),
                               byte(11));
      break;
    case 19: MScript_OpRandomAction(g, byte(0), byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7)); break;
    case 20: MScript_OpSetUnitFlags(g, Ptr<ScriptFlagsParam>(at)); break;
    case 21: MScript_OpClearUnitFlags(g, Ptr<ScriptFlagsParam>(at)); break;
    case 22: MScript_OpIfUnitFlags(g, Ptr<ScriptIfFlagsParam>(at)); break;
    case 23: MScript_OpSetUnitValue(g, Ptr<ScriptAmountParam>(at)); break;
    case 24: MScript_OpAddUnitValue(g, Ptr<ScriptAmountParam>(at)); break;
    case 25: MScript_OpMarkUnit(g, Ptr<ScriptByteParam>(at)); break;
    case 26: MScript_OpUnmarkUnit(g, Ptr<ScriptByteParam>(at)); break;
    case 27: MScript_OpCompareUnitValue(g, Ptr<ScriptCompareParam>(at)); break;
    case 28: MScript_OpIfUnitHealth(g, Ptr<ScriptIfHealthParam>(at)); break;
    case 29: MScript_OpRearmTriggers(g, Ptr<ScriptRearmParam>(at)); break;
    case 30: MScript_OpRearmTriggersIf(g, Ptr<ScriptRearmIfParam>(at)); break;
    case 31: MScript_OpMusic(g, Ptr<ScriptMusicParam>(at)); break;
    case 32: MScript_OpSetFlagMode(g, Ptr<ScriptFlagModeParam>(at)); break;
    default: break;
  }
  *g_MissionActionDepth -= 1;
}

// ---- radio ----------------------------------------------------------------------------------

GAME_BODY(MScript_OpRadio, void, u8 message_id, s8 speaker, u8 priority, u8 clear) {
  if (clear == 1) Radio_ClearQueue(g);
  actions_queue(g, message_id, speaker, priority);
}

GAME_BODY(MScript_OpRadioList, void, Ptr<ScriptRadioListParam> p) {
  if (p->clear == 1) Radio_ClearQueue(g);
  for (s32 i = 0; i < 16 && p->ids[i] != 255; ++i) actions_queue(g, p->ids[i], p->speaker, p->priority);
}

GAME_BODY(MScript_OpRadioRange, void, Ptr<ScriptRadioRangeParam> p) {
  if (p->clear == 1) Radio_ClearQueue(g);
  for (s32 id = p->first_id; id <= p->last_id; ++id) actions_queue(g, static_cast<u8>(id), p->speaker, p->priority);
}

// Picks without repetition, seeded by the frame counter: two such actions in one frame pick
// the same messages. A pick count above the list stops when no id is left.
GAME_BODY(MScript_OpRadioPick, void, Ptr<ScriptRadioPickParam> p) {
  if (p->clear == 1) Radio_ClearQueue(g);
  u8 candidates[16];
  s32 n = 0;
  for (s32 i = 0; i < 16; ++i) {
    candidates[i] = p->ids[i];
    if (p->ids[i] != 255) ++n;
  }
  u32 seed = actions_work()->frame_counter;
  for (s32 m = 0; m < p->pick_count && m < n; ++m) {
    const u32 k = seed % static_cast<u32>(n - m);
    actions_queue(g, candidates[k], p->speaker, p->priority);
    for (u32 j = k; j + 1 < 16; ++j) candidates[j] = candidates[j + 1];
    candidates[15] = 255;
    ++seed;
  }
}

// ---- counters and timers --------------------------------------------------------------------

GAME_BODY(MScript_OpAddCounter, void, u8 index, s16 amount) {
  const Ptr<s16> c = writable_counter(index);
  if (!c) return;
  *c = static_cast<s16>(*c + amount);
  Mission_RunTriggers(g, actions_work(), g_MissionScript.ptr());
}

GAME_BODY(MScript_OpSetCounter, void, u8 index, s16 value) {
  const Ptr<s16> c = writable_counter(index);
  if (!c) return;
  *c = value;
  Mission_RunTriggers(g, actions_work(), g_MissionScript.ptr());
}

GAME_BODY(MScript_OpSetMissionBit, void, u8 bit) { actions_work()->timer_bits |= 1u << (bit & 31); }

GAME_BODY(MScript_OpClearMissionBit, void, u8 bit) { actions_work()->timer_bits &= ~(1u << (bit & 31)); }

GAME_BODY(MScript_OpResetCounter, void, u8 index) {
  actions_work()->timer_bits &= ~(1u << (index & 31));
  if (const Ptr<s16> c = writable_counter(index)) *c = 0;
}

// ---- branches -------------------------------------------------------------------------------

GAME_BODY(MScript_OpCompareValue, void, s16 reference, u8 greater_op, u8 greater_index, u8 equal_op, u8 equal_index,
          u8 less_op, u8 less_index) {
  const MissionAction choices[3] = {{greater_op, greater_index}, {equal_op, equal_index}, {less_op, less_index}};
  const s32 value = static_cast<s32>(g_Config->kill_value_total);
  actions_run(g, choices[compare(value, reference)]);
}

GAME_BODY(MScript_OpCompareCounter, void, u8 counter, s16 reference, u8 greater_op, u8 greater_index, u8 equal_op,
          u8 equal_index, u8 less_op, u8 less_index) {
  const MissionAction choices[3] = {{greater_op, greater_index}, {equal_op, equal_index}, {less_op, less_index}};
  // Counters past the work block read 0.
  actions_run(g, choices[compare(mission_counter(actions_work(), counter), reference)]);
}

GAME_BODY(MScript_OpRandomAction, void, u8 op0, u8 index0, u8 op1, u8 index1, u8 op2, u8 index2, u8 op3, u8 index3) {
  const MissionAction actions[4] = {{op0, index0}, {op1, index1}, {op2, index2}, {op3, index3}};
  s32 n = 4;
  if (op3 == kActionEmpty) n = 3;
  if (op2 == kActionEmpty) n = 2;
  if (op1 == kActionEmpty) n = 1;
  const s32 k = Rand_Next(g) % n;
  // Rand_Next is never negative; a negative remainder would pick the first action.
  actions_run(g, actions[k < 0 ? 0 : k]);
}

// ---- re-arming ------------------------------------------------------------------------------

GAME_BODY(MScript_OpRearmTriggers, void, Ptr<ScriptRearmParam> p) {
  for (s32 i = 0; i < 4; ++i) {
    const Ptr<RearmRequest> r = p.at(&ScriptRearmParam::requests).begin() + i;
    if (r->table == kRearmListEnd) return;
    Mission_RearmTriggerIn(g, r->table, r->cond_class, r->ordinal);
  }
}

GAME_BODY(MScript_OpRearmTriggersIf, void, Ptr<ScriptRearmIfParam> p) {
  if (p->variant == actions_work()->variant) Mission_RearmTriggerIn(g, p->table, p->cond_class, p->ordinal);
  if (p->difficulty == Config_GetByte329(g, g_Config.ptr())) {
    Mission_RearmTriggerIn(g, p->table, p->cond_class, p->ordinal);
  }
}

// ---- music and the label mode ---------------------------------------------------------------

GAME_BODY(MScript_OpMusic, void, Ptr<ScriptMusicParam> p) {
  if (!actions_single_player(g)) return;
  switch (p->kind) {
    case 0: Bgm_PlayByName(g, p->track, -1); break;
    case 1: Bgm_Stop(g, 0); break;
    case 2: Bgm_Stop(g, 60); break;
    default: break;
  }
}

GAME_BODY(MScript_OpSetFlagMode, void, Ptr<ScriptFlagModeParam> p) {
  switch (p->mode) {
    case -1: actions_work()->flags &= ~kHudLabelBits; break;
    case 0: actions_work()->flags |= MISSIONF_HUD_LABEL_A; break;
    case 1: actions_work()->flags |= MISSIONF_HUD_LABEL_B; break;
    default: break;
  }
}
