// The hooks of the special units of single missions that the unit handlers call every update
// (declarations; written with the special units): the class-180 lift sequence and the class-228
// model hooks with the timed launch. Each acts only on its own class and returns at once for
// any other.
#pragma once
#include "game/units/entity.h"

// Class 180: advances the lift sequence and takes the attitude offsets out of the rotation,
// before the AI runs; puts them back after the flight steps.
GAME_FN(0x088f9114, Npc_Class180LiftStep, void, UnitP o, RecordP r);
GAME_FN(0x088f9714, Npc_Class180Attitude, void, UnitP o, RecordP r);
// Class 228: the second model draw, and the collapse of the selected model nodes.
GAME_FN(0x088f5560, Npc_DrawClass228, void, UnitP o, RecordP r);
GAME_FN(0x088f5668, Npc_PoseClass228Nodes, void, UnitP o, RecordP r);
// The timed launch at the marked slots, and its timer.
GAME_FN(0x088f6ad0, Unit_LaunchAtSlots, void, UnitP o, RecordP r);
GAME_FN(0x088f6d1c, Unit_TickMarkTimer, void, UnitP o, RecordP r);
