// The player's status words: the notice timers of state_flags, the special-weapon meter, the
// placement of the player object, the marks of a destroyed aircraft, and the static
// initialisation of the aim vector's source file.
#pragma once
#include "game/player/player.h"

// The meter's coefficients for one mission level: 28 bytes at mission_table + 28 × level.
struct GUEST_RECORD MeterCoefficients {
  f32 decay;         // +0  c0 per frame
  f32 roll_weight;   // +4  c1
  f32 yaw_weight;    // +8  c2
  f32 speed_weight;  // +12 c3 a speed change
  f32 slowdown;      // +16 c4 extra factor of a speed decrease
  f32 pitch_weight;  // +20 c5
  f32 pitch_speed;   // +24 c6 speed factor of the pitch term
};
GUEST_LAYOUT(MeterCoefficients, 28, (decay, 0), (roll_weight, 4), (yaw_weight, 8), (speed_weight, 12), (slowdown, 16),
             (pitch_weight, 20), (pitch_speed, 24));
inline constexpr s32 kMeterLevels = 4;

IMAGE_CONST(0x08a438bc, f32, k_MeterSpeedUnitA);  // airspeed × A × B × C / D: whole display units
IMAGE_CONST(0x08a438c0, f32, k_MeterSpeedUnitB);
IMAGE_CONST(0x08a438c4, f32, k_MeterSpeedUnitC);
IMAGE_CONST(0x08a438c8, f32, k_MeterSpeedUnitD);
IMAGE_CONST(0x08a438cc, f32, k_MeterPitchLevel);
IMAGE_CONST(0x08a438d0, f32, k_MeterPitchSpeedDivisor);
IMAGE_CONST(0x08a438d4, f32, k_MeterPitchOffset);  // also the meter's full value
IMAGE_CONST(0x08a438d8, f32, k_MeterSpeedChangeScale);
IMAGE_CONST(0x08a43950, f32, k_PlayerDestroyedStateTime);

// Puts the player object at a position and attitude (pitch, yaw, roll); nothing without one.
GAME_FN(0x0887a1b8, Player_SetPlacement, void, Vec4P position, Vec4P rotation);
// Counts the notice timers down, clearing the bits of those run out.
GAME_FN(0x0887c0c4, Player_TickNotices, void, AircraftP b);
GAME_FN(0x0887bff4, Player_ClearNotices, void, AircraftP b);
// Marks of a destroyed aircraft in multiplayer.
GAME_FN(0x0887bf90, Player_MarkDestroyed, void, AircraftP b, ObjectP o);
// Counts a destruction or loss (GameConfig +256).
GAME_FN(0x0887c318, Config_IncWord256, void, ConfigP c);
// Constructs g_PlayerAimVector for (1, 0xFFFF); the entry has no caller in the game code.
GAME_FN(0x0887bed0, Player_InitAimVector, void, s32 initialise, s32 priority);
GAME_FN(0x0887c2e8, Player_AimVectorGlobalCtor, void);
