// The steps of the player's flight pass: status, control axes, speed, attitude, world
// contact and motion, control-surface animation and model, destruction, loss and area bounds,
// and the ground roll of the special flight modes (declarations; written with the flight
// model).
#pragma once
#include "game/player/player.h"

// Status step.
GAME_FN(0x0886fd30, Player_UpdateStatus, void, ObjectP o, AircraftP b, PlayerWorkP w);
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
// Ground roll of the special flight modes: each answers the next ground phase.
GAME_FN(0x0887a4f0, Aircraft_FlightStepAlt, s32, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x0887adc8, Aircraft_TaxiStep, s32, ObjectP o, AircraftP b, PlRowP r);
// The settle speed at the object's altitude.
GAME_FN(0x08872364, Aircraft_SettleSpeed, f32, ObjectP o, PlRowP r);
