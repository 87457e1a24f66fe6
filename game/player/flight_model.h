// The steps of the player's flight pass: status, control axes, speed, attitude, world
// contact and motion, control-surface animation and model, destruction, loss and area bounds,
// and the ground roll of the special flight modes (declarations; written with the flight
// model).
#pragma once
#include "game/player/player.h"

// Status step.
GAME_FN(0x0886fd30, Player_UpdateStatus, void, ObjectP o, AircraftP b, PlayerWorkP w);
// The mission meters' tables, by mission level: meter A's limits, meter B's centres (24 rows of
// the four levels) and half-widths.
GUEST_VAR(0x08a43560, f32[4], g_StatusMeterALimits);
GUEST_VAR(0x08a43570, f32[24], g_StatusMeterBCentres);
GUEST_VAR(0x08a435d0, f32[4], g_StatusMeterBHalfWidths);
inline constexpr s32 kStatusMeterBRows = 6;
IMAGE_CONST(0x08a435e0, f32, k_LowAltFlagHeight);
IMAGE_CONST(0x08a435e4, f32, k_LowAltWarnHeight);
IMAGE_CONST(0x08a435e8, f32, k_StatusUnitScale);  // the altitude's and the displayed speed's first factor
IMAGE_CONST(0x08a435ec, f32, k_LowAltTimerHeight);
IMAGE_CONST(0x08a435f0, f32, k_LowAltTimerStep);
IMAGE_CONST(0x08a435f4, f32, k_LowAltTimerLimit);
IMAGE_CONST(0x08a435f8, f32, k_StatusSpeedScaleB);  // also meter B's distance limit
IMAGE_CONST(0x08a435fc, f32, k_StatusSpeedScaleC);
IMAGE_CONST(0x08a43600, f32, k_StatusSpeedDivisor);
IMAGE_CONST(0x08a43604, f32, k_StatusSpeedScaleE);
IMAGE_CONST(0x08a43608, f32, k_OverspeedLimit);
IMAGE_CONST(0x08a4360c, f32, k_MeterAlarmLevel);
IMAGE_CONST(0x08a43610, f32, k_MissionMeterRate);
IMAGE_CONST(0x08a43614, f32, k_MeterAOpenBelow);
IMAGE_CONST(0x08a43618, f32, k_MeterBPointBase);
IMAGE_CONST(0x08a4361c, f32, k_MeterBPointX);  // subtracted from the base
IMAGE_CONST(0x08a43620, f32, k_MeterBPointZ);  // added to the base
IMAGE_CONST(0x08a43624, f32, k_MeterBDistanceScale);
// Control axes.
GAME_FN(0x08871278, Aircraft_LevelAttitude, void, ObjectP o, AircraftP b);
GAME_FN(0x08871a4c, Aircraft_PitchAxis, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08871e90, Aircraft_AssistedAxes, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x0887211c, Aircraft_YawAxis, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088722ac, Aircraft_RollAxis, void, ObjectP o, AircraftP b, PlRowP r);
// Speed model.
GAME_FN(0x088723c8, Aircraft_SpeedEnvelope, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088726ac, Aircraft_ControlAuthority, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088729ec, Player_SpeedIntegrator, void, ObjectP o, AircraftP b, PlRowP r);
// Attitude integration and flight path.
GAME_FN(0x0886ec48, Aircraft_ExtractEuler, void, Vec4P angles, Vec4P copy, MtxP m);
GAME_ALIAS(Aircraft_ExtractEuler, Aircraft_IntegrateEuler);  // the mod layer's name
GAME_FN(0x08873408, Aircraft_IntegrateAttitude, void, ObjectP o, AircraftP b);
GAME_FN(0x088735b0, Aircraft_IntegrateAttitudeAssisted, void, ObjectP o, AircraftP b);
// Its first argument is the flight block, its third a copy of the world matrix.
GAME_FN(0x08874aac, Aircraft_FlowAlign, void, AircraftP b, PlRowP r, MtxP m);
GAME_FN(0x08874ea0, Aircraft_BankTurn, void, ObjectP o, AircraftP b, PlRowP r);
// World contact and motion: the sweep answers 0 nothing, 1 crash, 2 bounce.
inline constexpr s32 kSweepCrash = 1;
GAME_FN(0x0887415c, Aircraft_SweepProbes, s32, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088747c8, Aircraft_MoveStep, void, ObjectP o, AircraftP b);
// Control surfaces and model.
GAME_FN(0x08875418, Aircraft_AnimateControls, void, ObjectP o, AircraftP b, u32 blend_table);
GAME_FN(0x088756cc, Aircraft_UpdateModel, void, ObjectP o, AircraftP b);
// Destruction, loss and area bounds.
GAME_FN(0x088707b8, Player_UpdateDeath, void, ObjectP o, AircraftP b);
GAME_FN(0x08870c98, Player_UpdateLost, void, ObjectP o, AircraftP b);
GAME_FN(0x08870ee8, Aircraft_CheckAreaBounds, void, ObjectP o, AircraftP b);
// Rebuilds the player aircraft in place from a respawn record.
struct GUEST_RECORD RespawnRecord {
  u8 aircraft;     // +0
  u8 colour;       // +1
  u8 weapon_slot;  // +2 GameConfig byte +333
};
GUEST_LAYOUT(RespawnRecord, 3, (aircraft, 0), (colour, 1), (weapon_slot, 2));
GAME_FN(0x0886f2f0, Player_RespawnAs, void, Ptr<RespawnRecord> record);
// SELECT+L+R puts the aircraft back to its respawn pose; nothing in the game calls it.
GAME_FN(0x08871088, Player_DebugReset, void, ObjectP o, AircraftP b);
// The wreck an aircraft leaves (the user word of its class-75 object).
struct GUEST_RECORD WreckParams {
  f32 size;          // +0
  f32 param;         // +4 k_WreckParam
  u8 grounded;       // +8
  u8 surface;        // +9
  u8 _10[18];
};
GUEST_LAYOUT(WreckParams, 28, (size, 0), (param, 4), (grounded, 8), (surface, 9));
IMAGE_CONST(0x08a43628, f32, k_WreckParam);
IMAGE_CONST(0x08a4362c, f32, k_WreckSizeCap);
inline constexpr s16 kRespawnDelay = 160;
inline constexpr s16 kRespawnDelayLong = 320;  // networked play on difficulties 2, 4 and 5
inline constexpr s16 kLostRespawnDelay = 161;
// Ground roll of the special flight modes: each answers the next ground phase.
GAME_FN(0x0887a4f0, Aircraft_FlightStepAlt, s32, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x0887adc8, Aircraft_TaxiStep, s32, ObjectP o, AircraftP b, PlRowP r);
// The settle speed at the object's altitude.
GAME_FN(0x08872364, Aircraft_SettleSpeed, f32, ObjectP o, PlRowP r);
