// The special units of single missions: the class-180 lift of missions 2 and 3 with the looping
// sounds of the missions' special units, and the class-228 model hooks with the timed launch.
// The unit handlers call these every update; each acts only on its own class and mission and
// returns at once for any other.
#pragma once
#include "game/engine/math/vector.h"
#include "game/units/entity.h"

// One frame of the lift's movement: 16 bytes, rows 0..599.
struct GUEST_RECORD LiftRow {
  f32 height;  // +0  above the base height
  f32 pitch;   // +4  (used negated while sinking)
  f32 yaw;     // +8
  f32 roll;    // +12
};
GUEST_LAYOUT(LiftRow, 16, (height, 0), (pitch, 4), (yaw, 8), (roll, 12));
using LiftRowP = Ptr<LiftRow>;
inline constexpr s32 kLiftFrames = 600;

// The mission's tables (resources past a 4-byte header), 0 when absent.
GUEST_VAR(0x08a9ede8, LiftRowP, g_LiftRiseTable);
GUEST_VAR(0x08a9edec, LiftRowP, g_LiftSinkTable);
// The looping sounds of the missions' special units, S0..S4 (replay handles, -1 none); reset at
// mission frame 1. In mission 16, S4 is a latch.
inline constexpr s32 kMissionSoundChannels = 5;
GUEST_VAR(0x08a9ee10, s32[5], g_MissionSoundChannels);
// The lift's current pitch (x), yaw (y) and roll (z) offsets.
GUEST_VAR(0x08a9ee30, Vec4, g_LiftAttitudeOffset);
// The roll kept while the lift sequence has not started.
GUEST_VAR(0x08a9ee40, f32, g_LiftSavedRoll);

// Image data (values from the disc).
IMAGE_CONST(0x08a462c8, f32, k_LiftEndPhasePitch);  // mission 3's pitch in the end phase
IMAGE_CONST(0x08a462cc, f32, k_MissionSoundParam);  // the update parameter of the moved sounds
IMAGE_STRING(0x08a46208, k_Class228NodeA);          // node set 1
IMAGE_STRING(0x08a46210, k_Class228NodeB);          // node set 2, two nodes
IMAGE_STRING(0x08a46218, k_Class228NodeC);
IMAGE_CONST(0x08a46250, f32, k_LaunchOffsetX);  // the timed launch's destination beside the unit
IMAGE_CONST(0x08a46254, f32, k_LaunchOffsetY);

// Class 180: advances the lift sequence and takes the attitude offsets out of the rotation,
// before the AI runs; puts them back after the flight steps.
GAME_FN(0x088f9114, Npc_Class180LiftStep, void, UnitP o, RecordP r);
GAME_FN(0x088f9714, Npc_Class180Attitude, void, UnitP o, RecordP r);
// Starts, switches and moves the missions' looping sounds, every update of every unit.
GAME_FN(0x088f98e8, Entity_UpdateMissionSounds, void, UnitP o, RecordP r);
// Class 228: the second model draw, and the collapse of the selected model nodes.
GAME_FN(0x088f5560, Npc_DrawClass228, void, UnitP o, RecordP r);
GAME_FN(0x088f5668, Npc_PoseClass228Nodes, void, UnitP o, RecordP r);
// Rows 0, 1 and 2 of the matrix times scale x, y and z (all four components); row 3 kept.
GAME_FN(0x088f9fec, Mtx_ScaleAxes, void, MtxP m, Vec4P scale);
// The timed launch at the marked slots, and its timer.
GAME_FN(0x088f6ad0, Unit_LaunchAtSlots, void, UnitP o, RecordP r);
GAME_FN(0x088f6d1c, Unit_TickMarkTimer, void, UnitP o, RecordP r);
