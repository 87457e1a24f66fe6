// Ground units: the routines that mission targets share with them (declarations; written with
// the ground unit code).
#pragma once
#include "game/mission/mission.h"
#include "game/units/entity.h"

// Binds a fresh record to the placement's mission data; row_slot receives the parameter row.
GAME_FN(0x088e8b48, Ground_BindRecord, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<MissionObjTables> tables,
        s32 placement);
// One update of the attack loop.
GAME_FN(0x088e9658, Ground_AttackStep, void, UnitP o, RecordP r, Ptr<u32> row_slot);
// Runs the current step of the step program.
GAME_FN(0x088e981c, Ground_RunBehaviour, void, UnitP o, RecordP r, Ptr<u32> row_slot);
// Turns hull and mount by the placement type's routine.
GAME_FN(0x088ec3e8, Ground_RunTurn, void, UnitP o, RecordP r, Ptr<u32> row_slot);
// Moves by the placement type's routine.
GAME_FN(0x088ed598, Ground_RunMove, void, UnitP o, RecordP r, Ptr<u32> row_slot);
