// The mission script engine: the placements and their spawning, the actions (an opcode and an
// index into the opcode's parameter table), the twelve trigger tables that start them, the
// actions on units, and the tick services (counter timers, the hazard, the HUD meter, the clock).
//
// Script data is outside input: every record is read only where it lies inside its container
// (omd_record), counters are written only within the work block's 24, slots are 0..254, and
// actions nest at most kActionDepthLimit deep.
//
//   placements.cpp     spawning a placement, the initial spawn, phase 2, the route variant
//   actions.cpp        the dispatcher, radio, counters, branches, re-arming, music, label mode
//   unit_actions.cpp   the actions on the units of the entity slot table
//   triggers.cpp       the trigger tables, the destruction event, re-arming, the unit tests
//   tick_services.cpp  counter timers, the hazard, the HUD meter, the clock warnings
//   script_values.h, script_data.cpp  values of the game's data that no description gives (chosen)
#pragma once
#include "game/engine/math/vector.h"
#include "game/layer/provisional/mission_scripts.h"
#include "game/mission/flow/flow.h"
#include "game/mission/mission.h"

// ---- placements -----------------------------------------------------------------------------
inline constexpr u8 kPlaceAtPhase2 = 0x04;  // MissionPlacement::activation: spawned when phase 2 begins
inline constexpr u8 kPlaceByScript = 0x08;  // not spawned at the start: an action spawns it
inline constexpr s32 kPlacementClass = 59;  // the object class of an aircraft placement
inline constexpr s32 kUnitClass = 60;       // ... of every other unit placement
inline constexpr s32 kCompanionClass = 58;  // the mission's companion object
inline constexpr s32 kObjSecRoutes = 12;    // placement container section: 64-byte step programs

// Spawns placement record index into its slot; argument is a position (or 0), given to the
// object through the spawn parameter block (UnitSpawnParam).
GAME_FN(0x0895ee18, Mission_SpawnPlacement, void, Ptr<MissionPlacement> record, s32 index, u32 argument);
// Sets the route variant (work byte 104) from the campaign progress.
GAME_FN(provisional::Mission_ApplyCampaignState, Mission_ApplyCampaignState, void, MissionWorkP work);

// ---- actions --------------------------------------------------------------------------------
// An action: the opcode (0..32; 33 and above do nothing) and the index of its parameter record.
struct GUEST_RECORD MissionAction {
  u8 opcode;  // +0
  u8 index;   // +1
};
GUEST_LAYOUT(MissionAction, 2, (opcode, 0), (index, 1));
inline constexpr u8 kActionEmpty = 34;        // the empty action of random choices and two-branch triggers
inline constexpr u32 kActionDepthLimit = 64;  // deeper actions are dropped (a branch cycle ends)

// The dispatcher's nesting depth (the game has none; kept beside the work block).
GUEST_VAR(provisional::g_MissionActionDepth, u32, g_MissionActionDepth);

// Parameter records, one table per opcode (script section 13 + opcode).
struct GUEST_RECORD ScriptRadioParam {  // 0
  u8 message_id;                        // +0
  s8 speaker;                           // +1
  u8 priority;                          // +2
  u8 clear;                             // +3 1: clear the radio queue first
};
GUEST_LAYOUT(ScriptRadioParam, 4, (message_id, 0), (speaker, 1), (priority, 2), (clear, 3));

struct GUEST_RECORD ScriptRadioListParam {  // 1
  s8 speaker;                               // +0
  u8 priority;                              // +1
  u8 clear;                                 // +2
  u8 _3;
  u8 ids[16];  // +4 255 ends the list
};
GUEST_LAYOUT(ScriptRadioListParam, 20, (speaker, 0), (priority, 1), (clear, 2), (ids, 4));
struct GUEST_RECORD ScriptRadioPickParam {  // 3
  s8 speaker;                               // +0
  u8 priority;                              // +1
  u8 pick_count;                            // +2
  u8 clear;                                 // +3
  u8 ids[16];                               // +4 255 none; the ids stand in front
};
GUEST_LAYOUT(ScriptRadioPickParam, 20, (speaker, 0), (priority, 1), (pick_count, 2), (clear, 3), (ids, 4));

struct GUEST_RECORD ScriptRadioRangeParam {  // 2
  s8 speaker;                                // +0
  u8 priority;                               // +1
  u8 first_id;                               // +2
  u8 last_id;                                // +3
  u8 clear;                                  // +4
  u8 _5[3];
};
GUEST_LAYOUT(ScriptRadioRangeParam, 8, (speaker, 0), (priority, 1), (first_id, 2), (last_id, 3), (clear, 4));

// Opcodes 4, 8, 9, 13, 14, 15, 25, 26: one byte (a slot, a bit or a counter).
struct GUEST_RECORD ScriptByteParam {
  u8 value;  // +0
  u8 _1[3];
};
GUEST_LAYOUT(ScriptByteParam, 4, (value, 0));

struct GUEST_RECORD ScriptMoveParam {  // 5
  u8 slot;                             // +0
  u8 _1;
  s16 reference;  // +2 the slot the offset is from; negative: the origin
  f32 x;          // +4
  f32 y;          // +8
  f32 z;          // +12
};
GUEST_LAYOUT(ScriptMoveParam, 16, (slot, 0), (reference, 2), (x, 4), (y, 8), (z, 12));

// Opcodes 6 (slot A, slot B) and 7 (slot, route step): two bytes.
struct GUEST_RECORD ScriptPairParam {
  u8 first;   // +0
  u8 second;  // +1
  u8 _2[2];
};
GUEST_LAYOUT(ScriptPairParam, 4, (first, 0), (second, 1));

// Opcodes 10, 11, 12, 23, 24: a byte (slot or counter) and an s16 (amount or value).
struct GUEST_RECORD ScriptAmountParam {
  u8 target;  // +0
  u8 _1;
  s16 amount;  // +2
};
GUEST_LAYOUT(ScriptAmountParam, 4, (target, 0), (amount, 2));

struct GUEST_RECORD ScriptCompareValueParam {  // 16
  s16 reference;                               // +0
  MissionAction greater;                       // +2
  MissionAction equal;                         // +4
  MissionAction less;                          // +6
};
GUEST_LAYOUT(ScriptCompareValueParam, 8, (reference, 0), (greater, 2), (equal, 4), (less, 6));

// Opcodes 17 (a counter) and 27 (a slot's script value).
struct GUEST_RECORD ScriptCompareParam {
  u8 target;  // +0 counter or slot
  u8 _1[3];
  s16 reference;          // +4
  MissionAction greater;  // +6
  MissionAction equal;    // +8
  MissionAction less;     // +10
};
GUEST_LAYOUT(ScriptCompareParam, 12, (target, 0), (reference, 4), (greater, 6), (equal, 8), (less, 10));

struct GUEST_RECORD ScriptIfPositionParam {  // 18
  u8 slot;                                   // +0
  s8 axis;                                   // +1 0 x, 1 y, 2 z
  u8 _2[2];
  f32 threshold;              // +4
  MissionAction at_or_above;  // +8
  MissionAction below;        // +10
};
GUEST_LAYOUT(ScriptIfPositionParam, 12, (slot, 0), (axis, 1), (threshold, 4), (at_or_above, 8), (below, 10));

struct GUEST_RECORD ScriptRandomParam {  // 19
  MissionAction actions[4];              // +0 an empty action at +2, +4 or +6 ends the list
};
GUEST_LAYOUT(ScriptRandomParam, 8, (actions, 0));

struct GUEST_RECORD ScriptFlagsParam {  // 20, 21
  u8 slot;                              // +0
  u8 _1[3];
  u32 mask;  // +4
};
GUEST_LAYOUT(ScriptFlagsParam, 8, (slot, 0), (mask, 4));

struct GUEST_RECORD ScriptIfFlagsParam {  // 22
  u8 slot;                                // +0
  u8 _1[3];
  u32 mask;           // +4
  MissionAction any;  // +8
  u8 _10[2];
  MissionAction none;  // +12
  u8 _14[2];
};
GUEST_LAYOUT(ScriptIfFlagsParam, 16, (slot, 0), (mask, 4), (any, 8), (none, 12));

struct GUEST_RECORD ScriptIfHealthParam {  // 28
  u8 slot;                                 // +0
  u8 _1;
  s16 threshold;              // +2
  MissionAction at_or_above;  // +4
  MissionAction below;        // +6
};
GUEST_LAYOUT(ScriptIfHealthParam, 8, (slot, 0), (threshold, 2), (at_or_above, 4), (below, 6));

// A re-arm request: table 0..11 (12 ends a list), condition class, ordinal among the table's
// records of that class.
struct GUEST_RECORD RearmRequest {
  u8 table;       // +0
  u8 cond_class;  // +1
  u8 ordinal;     // +2
};
GUEST_LAYOUT(RearmRequest, 3, (table, 0), (cond_class, 1), (ordinal, 2));
inline constexpr u8 kRearmListEnd = 12;

struct GUEST_RECORD ScriptRearmParam {  // 29
  RearmRequest requests[4];             // +0
};
GUEST_LAYOUT(ScriptRearmParam, 12, (requests, 0));

struct GUEST_RECORD ScriptRearmIfParam {  // 30
  s8 variant;                             // +0 the route variant that makes the request
  s8 difficulty;                          // +1 the difficulty that makes it (again)
  u8 _2[2];
  u8 cond_class;  // +4
  u8 table;       // +5
  u8 ordinal;     // +6
  u8 _7;
};
GUEST_LAYOUT(ScriptRearmIfParam, 8, (variant, 0), (difficulty, 1), (cond_class, 4), (table, 5), (ordinal, 6));

struct GUEST_RECORD ScriptMusicParam {  // 31
  u8 kind;                              // +0 0 play, 1 stop, 2 stop over 60
  u8 _1;
  s16 track;  // +2
};
GUEST_LAYOUT(ScriptMusicParam, 4, (kind, 0), (track, 2));

struct GUEST_RECORD ScriptFlagModeParam {  // 32
  s8 mode;                                 // +0 -1 clear both label bits, 0 set A, 1 set B
  u8 _1[3];
};
GUEST_LAYOUT(ScriptFlagModeParam, 4, (mode, 0));

// The parameter record size of each opcode.
inline constexpr u32 kActionParamSize[kScriptOpcodes] = {4,  20, 8, 20, 4, 16, 4, 4, 4, 4, 4,  4, 4,  4, 4, 4, 8,
                                                         12, 12, 8, 8,  8, 16, 4, 4, 4, 4, 12, 8, 12, 8, 4, 4};

// Radio messages of the script: remapped through the speaker's list, the fixed fifth value,
// the subtitle's place, scale and alignment.
inline constexpr u8 kScriptRadioRemap = 1;
inline constexpr s32 kScriptRadioValue = 150;
inline constexpr s16 kScriptRadioX = 240;
inline constexpr s16 kScriptRadioY = 21;
inline constexpr u8 kScriptRadioScale = 95;
inline constexpr u8 kScriptRadioAlign = 1;

GAME_FN(provisional::MScript_OpRadio, MScript_OpRadio, void, u8 message_id, s8 speaker, u8 priority, u8 clear);
GAME_FN(provisional::MScript_OpRadioList, MScript_OpRadioList, void, Ptr<ScriptRadioListParam> p);
GAME_FN(provisional::MScript_OpRadioRange, MScript_OpRadioRange, void, Ptr<ScriptRadioRangeParam> p);
GAME_FN(provisional::MScript_OpRadioPick, MScript_OpRadioPick, void, Ptr<ScriptRadioPickParam> p);
GAME_FN(provisional::MScript_OpSetCounter, MScript_OpSetCounter, void, u8 index, s16 value);
GAME_FN(provisional::MScript_OpSetMissionBit, MScript_OpSetMissionBit, void, u8 bit);
GAME_FN(provisional::MScript_OpClearMissionBit, MScript_OpClearMissionBit, void, u8 bit);
GAME_FN(provisional::MScript_OpResetCounter, MScript_OpResetCounter, void, u8 index);
GAME_FN(provisional::MScript_OpCompareValue, MScript_OpCompareValue, void, s16 reference, u8 greater_op,
        u8 greater_index, u8 equal_op, u8 equal_index, u8 less_op, u8 less_index);
GAME_FN(provisional::MScript_OpCompareCounter, MScript_OpCompareCounter, void, u8 counter, s16 reference, u8 greater_op,
        u8 greater_index, u8 equal_op, u8 equal_index, u8 less_op, u8 less_index);
GAME_FN(provisional::MScript_OpRandomAction, MScript_OpRandomAction, void, u8 op0, u8 index0, u8 op1, u8 index1, u8 op2,
        u8 index2, u8 op3, u8 index3);
GAME_FN(provisional::MScript_OpRearmTriggers, MScript_OpRearmTriggers, void, Ptr<ScriptRearmParam> p);
GAME_FN(provisional::MScript_OpRearmTriggersIf, MScript_OpRearmTriggersIf, void, Ptr<ScriptRearmIfParam> p);
GAME_FN(provisional::MScript_OpMusic, MScript_OpMusic, void, Ptr<ScriptMusicParam> p);
GAME_FN(provisional::MScript_OpSetFlagMode, MScript_OpSetFlagMode, void, Ptr<ScriptFlagModeParam> p);

// ---- unit actions ---------------------------------------------------------------------------
// Unit record flags (UnitRecord::flags) the script sets; RECF_PLAYER_DAMAGE (0x8) marks a unit
// destroyed by opcode 9, RECF_SCRIPT_MARK the mark of opcodes 25 and 26.
inline constexpr u32 RECF_SPAWN_REQUEST = 0x100;  // spawn asked of a unit in state 3
inline constexpr u32 RECF_MOVE_REQUEST = 0x200;   // a position given to a unit in state 3 (pose +176)
inline constexpr s16 kScriptValueLimit = 30000;   // the script value (+210) stays within ±30000

GAME_FN(provisional::Mission_ActionMove, Mission_ActionMove, void, u8 slot, s16 reference, Vec4P offset);
GAME_FN(provisional::MScript_OpReplaceUnit, MScript_OpReplaceUnit, void, u8 slot_a, u8 slot_b);
GAME_FN(provisional::MScript_OpUnitAdvance, MScript_OpUnitAdvance, void, u8 slot);
GAME_FN(provisional::MScript_OpDestroyUnit, MScript_OpDestroyUnit, void, u8 slot);
GAME_FN(provisional::MScript_OpAddUnitHealth, MScript_OpAddUnitHealth, void, u8 slot, s16 amount);
GAME_FN(provisional::MScript_OpIfUnitPosition, MScript_OpIfUnitPosition, void, u8 slot, s8 axis, f32 threshold,
        u8 above_op, u8 above_index, u8 below_op, u8 below_index);
GAME_FN(provisional::MScript_OpSetUnitFlags, MScript_OpSetUnitFlags, void, Ptr<ScriptFlagsParam> p);
GAME_FN(provisional::MScript_OpClearUnitFlags, MScript_OpClearUnitFlags, void, Ptr<ScriptFlagsParam> p);
GAME_FN(provisional::MScript_OpIfUnitFlags, MScript_OpIfUnitFlags, void, Ptr<ScriptIfFlagsParam> p);
GAME_FN(provisional::MScript_OpSetUnitValue, MScript_OpSetUnitValue, void, Ptr<ScriptAmountParam> p);
GAME_FN(provisional::MScript_OpAddUnitValue, MScript_OpAddUnitValue, void, Ptr<ScriptAmountParam> p);
GAME_FN(provisional::MScript_OpMarkUnit, MScript_OpMarkUnit, void, Ptr<ScriptByteParam> p);
GAME_FN(provisional::MScript_OpUnmarkUnit, MScript_OpUnmarkUnit, void, Ptr<ScriptByteParam> p);
GAME_FN(provisional::MScript_OpCompareUnitValue, MScript_OpCompareUnitValue, void, Ptr<ScriptCompareParam> p);
GAME_FN(provisional::MScript_OpIfUnitHealth, MScript_OpIfUnitHealth, void, Ptr<ScriptIfHealthParam> p);

// ---- trigger tables -------------------------------------------------------------------------
// The fields every trigger record starts with.
struct GUEST_RECORD MissionTrigger {
  u8 initial_fired;  // +0 copied into +1 when the script is unpacked
  u8 fired;          // +1 0 armed, 1 fired
  u8 _2[2];
  u8 cond_class;  // +4 the phases the record applies in (Mission_TriggerClassActive)
};
GUEST_LAYOUT(MissionTrigger, 5, (initial_fired, 0), (fired, 1), (cond_class, 4));

struct GUEST_RECORD TimeTrigger {  // table 0, section 46
  MissionTrigger head;             // +0
  MissionAction action;            // +5
  u8 _7;
  s16 time;  // +8 the clock of the current state equals it
  u8 _10[2];
};
GUEST_LAYOUT(TimeTrigger, 12, (head, 0), (action, 5), (time, 8));

struct GUEST_RECORD EventTrigger {  // table 1, section 47: runs whenever its slot's unit is destroyed
  MissionTrigger head;              // +0
  u8 slot;                          // +5
  MissionAction action;             // +6
};
GUEST_LAYOUT(EventTrigger, 8, (head, 0), (slot, 5), (action, 6));

struct GUEST_RECORD CounterTrigger {  // table 2, section 48
  MissionTrigger head;                // +0
  u8 counter;                         // +5
  MissionAction action;               // +6
  s16 value;                          // +8
  u8 _10[2];
};
GUEST_LAYOUT(CounterTrigger, 12, (head, 0), (counter, 5), (action, 6), (value, 8));

struct GUEST_RECORD AreaTrigger {  // table 3, section 49
  MissionTrigger head;             // +0
  u8 slot;                         // +5
  MissionAction action;            // +6
  f32 x;                           // +8
  f32 z;                           // +12
  f32 radius;                      // +16
};
GUEST_LAYOUT(AreaTrigger, 20, (head, 0), (slot, 5), (action, 6), (x, 8), (z, 12), (radius, 16));

struct GUEST_RECORD ProximityTrigger {  // table 4, section 50
  MissionTrigger head;                  // +0
  u8 slot_a;                            // +5
  u8 slot_b;                            // +6
  u8 _7;
  MissionAction action;  // +8
  u8 _10[2];
  f32 radius;  // +12
};
GUEST_LAYOUT(ProximityTrigger, 16, (head, 0), (slot_a, 5), (slot_b, 6), (action, 8), (radius, 12));

struct GUEST_RECORD PositionTrigger {  // table 5, section 51
  MissionTrigger head;                 // +0
  u8 slot;                             // +5
  s8 axis;                             // +6
  u8 _7;
  f32 threshold;              // +8
  MissionAction at_or_above;  // +12
  MissionAction below;        // +14
};
GUEST_LAYOUT(PositionTrigger, 16, (head, 0), (slot, 5), (axis, 6), (threshold, 8), (at_or_above, 12), (below, 14));

struct GUEST_RECORD FlagTrigger {  // table 6, section 52
  MissionTrigger head;             // +0
  u8 slot;                         // +5
  MissionAction action;            // +6
  u32 mask;                        // +8
};
GUEST_LAYOUT(FlagTrigger, 12, (head, 0), (slot, 5), (action, 6), (mask, 8));

struct GUEST_RECORD PairFlagTrigger {  // tables 7 (both) and 8 (either), sections 53 and 54
  MissionTrigger head;                 // +0
  u8 slot_a;                           // +5
  u8 slot_b;                           // +6
  u8 _7;
  u32 mask_a;            // +8
  u32 mask_b;            // +12
  MissionAction action;  // +16
  u8 _18[2];
};
GUEST_LAYOUT(PairFlagTrigger, 20, (head, 0), (slot_a, 5), (slot_b, 6), (mask_a, 8), (mask_b, 12), (action, 16));

struct GUEST_RECORD ValueTrigger {  // table 9, section 55
  MissionTrigger head;              // +0
  u8 _5;
  u8 slot;  // +6
  u8 _7;
  s16 value;             // +8
  MissionAction action;  // +10
};
GUEST_LAYOUT(ValueTrigger, 12, (head, 0), (slot, 6), (value, 8), (action, 10));

struct GUEST_RECORD HealthTrigger {  // table 10, section 56
  MissionTrigger head;               // +0
  u8 slot;                           // +5
  s16 threshold;                     // +6
  MissionAction at_or_above;         // +8
  MissionAction below;               // +10
};
GUEST_LAYOUT(HealthTrigger, 12, (head, 0), (slot, 5), (threshold, 6), (at_or_above, 8), (below, 10));

struct GUEST_RECORD ConfigTrigger {  // table 11, section 57
  MissionTrigger head;               // +0
  u8 _5;
  s16 threshold;              // +6
  MissionAction at_or_above;  // +8
  MissionAction below;        // +10
};
GUEST_LAYOUT(ConfigTrigger, 12, (head, 0), (threshold, 6), (at_or_above, 8), (below, 10));

// The condition classes of Mission_TriggerClassActive.
inline constexpr u8 kClassResult = 4;  // only in state 3, once the sequence counter is 30
inline constexpr s16 kClassResultFrom = 30;

// Runs the destruction bindings (section 47) of a slot: every time, in every state.
GAME_FN(provisional::Mission_RunEventTriggers, Mission_RunEventTriggers, void, MissionWorkP work, MissionScriptP script,
        s32 slot);
// 1 when records of the class apply in the work block's state.
GAME_FN(provisional::Mission_TriggerClassActive, Mission_TriggerClassActive, s32, MissionWorkP work, s32 cond_class);
// Re-arms the ordinal-th record of a class in table 0..11 (section 46 + table); 12 and above
// do nothing.
GAME_FN(provisional::Mission_RearmTriggerIn, Mission_RearmTriggerIn, void, s32 table, s32 cond_class, s32 ordinal);
#define KESTRIN_REARM(Name) \
  GAME_FN(provisional::Name, Name, void, MissionWorkP work, MissionScriptP script, s32 cond_class, s32 ordinal)
KESTRIN_REARM(Mission_RearmTrigger);           // 46
KESTRIN_REARM(Mission_RearmEventTrigger);      // 47
KESTRIN_REARM(Mission_RearmCounterTrigger);    // 48
KESTRIN_REARM(Mission_RearmAreaTrigger);       // 49
KESTRIN_REARM(Mission_RearmProximityTrigger);  // 50
KESTRIN_REARM(Mission_RearmPositionTrigger);   // 51
KESTRIN_REARM(Mission_RearmFlagTrigger);       // 52
KESTRIN_REARM(Mission_RearmPairAllTrigger);    // 53
KESTRIN_REARM(Mission_RearmPairAnyTrigger);    // 54
KESTRIN_REARM(Mission_RearmValueTrigger);      // 55
KESTRIN_REARM(Mission_RearmHealthTrigger);     // 56
KESTRIN_REARM(Mission_RearmConfigTrigger);     // 57
#undef KESTRIN_REARM
// The unit tests of the tables: 1 or 0; the axis test -1 (no object, another axis), 0 (at or
// above the threshold) or 1 (below, or a NaN).
GAME_FN(provisional::Mission_IsUnitNearPoint, Mission_IsUnitNearPoint, s32, s32 slot, f32 x, f32 z, f32 radius);
GAME_FN(provisional::Mission_AreUnitsNear, Mission_AreUnitsNear, s32, s32 slot_a, s32 slot_b, f32 radius);
GAME_FN(provisional::Mission_CompareUnitAxis, Mission_CompareUnitAxis, s32, s32 slot, s32 axis, f32 threshold);

// ---- tick services --------------------------------------------------------------------------
// A hazard row: the delay after a request, the damage, the altitude above which it hits.
struct GUEST_RECORD MissionHazardRow {
  s16 delay;     // +0 ticks
  s16 damage;    // +2 hit points
  f32 altitude;  // +4
};
GUEST_LAYOUT(MissionHazardRow, 8, (delay, 0), (damage, 2), (altitude, 4));
inline constexpr s32 kHazardRows = 4;  // campaign indices 14, 16, 3, 8
GUEST_VAR(provisional::g_MissionHazardTable, MissionHazardRow[kHazardRows], g_MissionHazardTable);

// The meter's value for the HUD: a fraction, or -1 (the HUD keeps its value).
GAME_FN(provisional::Mission_ComputeMeter, Mission_ComputeMeter, f32, MissionWorkP work, Ptr<MissionMeterDef> record);
