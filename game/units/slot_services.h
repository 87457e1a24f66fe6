// The slot services that the mission flow and the battle modes drive units through: the level
// of a slot's weapon records, the object of a slot, spawning or re-siding the unit of a slot,
// moving the two sides' objective units to steps of their programs, counting side events on the
// mission counters, and one float handed from a battle mode to the mission flow.
#pragma once
#include "game/layer/game.h"
#include "game/units/entity.h"

// Written by a battle mode, read by the mission flow; kept across missions.
GUEST_VAR(0x08a9edd0, f32, g_EntitySharedValue);

// Mission counters of the side events: the event value, the latch of the value seen at the
// last count, and the count, each side 0 then side 1; and the pair set together.
inline constexpr s32 kSideEventValue = 2;
inline constexpr s32 kSideEventLatch = 4;
inline constexpr s32 kSideEventCount = 6;
inline constexpr s32 kCounterPairA = 14;
inline constexpr s32 kCounterPairB = 15;

// The four objective slots of each side (A .. D); any side but 1 uses side 0's.
inline constexpr s32 kSideSlots[2][4] = {{28, 30, 31, 32}, {29, 33, 34, 35}};

// Sets both weapon records of slot n (4..254, with object and record) to the level, held to
// 0..3; a record of 0 stays 0.
GAME_FN(0x088f49b8, Entity_SetSlotLevel, void, s32 n, s32 level);
// Raises both records' levels by one, at most 3.
GAME_FN(0x088f4b60, Entity_RaiseSlotLevel, void, s32 n);
GAME_FN(0x088f4d3c, Entity_SetSharedValue, void, f32 value);
GAME_FN(0x088f4d68, Entity_GetSharedValue, f32);
GAME_FN(0x088f4d8c, Entity_SetCounterPair, void, s32 value);
// Bit 0: side 0's latch is set; bit 1: side 1's.
GAME_FN(0x088f4dc4, Entity_GetSideFlags, s32);
// Counts a side event when the side's event value has become 1 since the last count (and
// gives the team award); answers the side's count. 0 for a side other than 0 and 1.
GAME_FN(0x088f4e20, Entity_CountSideEvents, s32, s32 side);
GAME_FN(0x088f4f28, Entity_SlotIndex, s32, s32 n);
// The object of slot n; 0 for an empty slot or a number outside the table.
GAME_FN(0x088f4f4c, Entity_SlotObject, UnitP, s32 n);
// Sets the step of slot n's step program (through the mission's route action).
GAME_FN(0x088f4f98, Entity_SetSlotStep, void, s32 n, s32 step);
// Gives placement n the side code of the mode (1, 2, else 0), then re-sides the live unit of
// the slot or spawns it; `respawn` 0 sets record flag 0x2, which holds the unit's missiles
// back (the weapons' restrained fire), 1 clears it.
GAME_FN(0x088f4fdc, Entity_SpawnSlot, void, s32 n, s32 mode, s32 respawn);
// State 0, 1 or 2 of the side's objective units: their steps, hit points and event flags.
GAME_FN(0x088f5320, Entity_SetSideUnitsState, void, s32 side, s32 state);
