// The steps of the player's flight pass: status, control axes, speed, attitude, world
// contact and motion, control-surface animation and model, destruction, loss and area bounds,
// and the ground roll of the special flight modes (declarations; written with the flight
// model).
#pragma once
#include "game/engine/timing/frame_timer.h"
#include "game/player/player.h"

// g_FrameRate as the flight model reads it (an unsigned count). Before the frame timer has
// counted its first whole second it holds 0, which the game would divide by: it counts as the
// game's own 30 frames per second.
inline f32 flight_frame_rate() {
  const u32 rate = *g_FrameRate;
  return static_cast<f32>(rate != 0 ? rate : 30u);
}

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
// Control axes. The rate limiter: one step of `current` toward `target` (mode 1 divides the
// step once more by the response), the overshoot shed by the damping fraction.
GAME_FN(0x0887b998, Anim_RateLimit, f32, f32 target, f32 current, f32 response, f32 damping, s32 mode);
GAME_FN(0x08871278, Aircraft_LevelAttitude, void, ObjectP o, AircraftP b);
GAME_FN(0x08871a4c, Aircraft_PitchAxis, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08871e90, Aircraft_AssistedAxes, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x0887211c, Aircraft_YawAxis, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088722ac, Aircraft_RollAxis, void, ObjectP o, AircraftP b, PlRowP r);
// Throttle, afterburner and airbrake ramps toward the target.
GAME_FN(0x0887b3f8, Aircraft_ThrottleRamp, void, ObjectP o, AircraftP b, f32 target);
// Speed model.
GAME_FN(0x088723c8, Aircraft_SpeedEnvelope, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088726ac, Aircraft_ControlAuthority, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088729ec, Player_SpeedIntegrator, void, ObjectP o, AircraftP b, PlRowP r);
// Attitude integration and flight path.
GAME_FN(0x0886ec48, Aircraft_ExtractEuler, void, Vec4P angles, Vec4P copy, MtxP m);
GAME_ALIAS(Aircraft_ExtractEuler, Aircraft_IntegrateEuler);  // the mod layer's name
// Its frame, 368 bytes just below the caller's sp. The 60 FPS mode reads a finished call's
// work matrix back: its row 0 holds the cosine and sine of the roll.
struct GUEST_RECORD EulerFrame {
  Mtx rot_y;  // +0
  Mtx rot_x;  // +64
  u8 _128[144];
  Mtx work;  // +272 the matrix with the yaw and the pitch taken out
  u8 _336[32];
};
GUEST_LAYOUT(EulerFrame, 368, (rot_y, 0), (rot_x, 64), (work, 272));
GAME_FN(0x08873408, Aircraft_IntegrateAttitude, void, ObjectP o, AircraftP b);
GAME_FN(0x088735b0, Aircraft_IntegrateAttitudeAssisted, void, ObjectP o, AircraftP b);
// Its first argument is the flight block, its third a copy of the world matrix.
GAME_FN(0x08874aac, Aircraft_FlowAlign, void, AircraftP b, PlRowP r, MtxP m);
// Its frame, 368 bytes just below the caller's sp. The 60 FPS mode reads a finished call's
// forward body velocity back: 0 when the call skipped its work.
struct GUEST_RECORD FlowFrame {
  Mtx world;    // +0   the matrix, copied
  Mtx inverse;  // +64
  Vec4 turned;  // +128
  u8 _144[16];
  Vec4 body;  // +160 the velocity in body axes
  Mtx rot_x;  // +176
  Mtx rot_y;  // +240
  Mtx rot;    // +304
};
GUEST_LAYOUT(FlowFrame, 368, (world, 0), (inverse, 64), (turned, 128), (body, 160), (rot_x, 176), (rot_y, 240),
             (rot, 304));
GAME_FN(0x08874ea0, Aircraft_BankTurn, void, ObjectP o, AircraftP b, PlRowP r);
// World contact and motion: the sweep answers 0 nothing, 1 crash, 2 bounce.
inline constexpr s32 kSweepCrash = 1;
GAME_FN(0x0887415c, Aircraft_SweepProbes, s32, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x088747c8, Aircraft_MoveStep, void, ObjectP o, AircraftP b);
// The downward ray: 0 no hit, 2 a hit, 1 a hit on a flagged surface; the hit height into
// *height (b and r are not read).
GAME_FN(0x08873988, Aircraft_QueryGroundContact, s32, ObjectP o, AircraftP b, PlRowP r, Ptr<f32> height);
// Clamp above the ground and the wall test: 0, 1 ground contact, 2 wall crash, -1 contact with
// a flagged surface.
GAME_FN(0x08873bb4, Aircraft_GroundClamp, s32, ObjectP o, AircraftP b, PlRowP r, f32 descent);
// Control surfaces and model.
GAME_FN(0x08875418, Aircraft_AnimateControls, void, ObjectP o, AircraftP b, u32 blend_table);
GAME_FN(0x088756cc, Aircraft_UpdateModel, void, ObjectP o, AircraftP b);
// The cosine of the lock cone for a unit (or 0) under the ability flags.
GAME_FN(0x08875774, Aircraft_LockConeCos, f32, ObjectP unit, u32 ability);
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
  f32 size;     // +0
  f32 param;    // +4 k_WreckParam
  u8 grounded;  // +8
  u8 surface;   // +9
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
// The ground steering.
GAME_FN(0x0887a320, Aircraft_YawApproach, void, AircraftP b, PlRowP r);
// The settle speed at the object's altitude.
GAME_FN(0x08872364, Aircraft_SettleSpeed, f32, ObjectP o, PlRowP r);

// ---- the flight model's image constants ----------------------------------------------------------
// Throttle ramp.
IMAGE_CONST(0x08a43920, f32, k_ThrottleRampUp);  // also the airbrake level
IMAGE_CONST(0x08a43924, f32, k_ThrottleRampDown);
IMAGE_CONST(0x08a43928, f32, k_ThrottleFull);  // the throttle's and both blends' full value
IMAGE_CONST(0x08a4392c, f32, k_AfterburnerLevel);
IMAGE_CONST(0x08a43930, f32, k_AfterburnerRampSeconds);
// Speed envelope and authority.
IMAGE_CONST(0x08a436f0, f32, k_EnvelopeFixedTopSpeed);  // all three top speeds under 0x4000000
IMAGE_CONST(0x08a436f4, f32, k_AuthorityOne);
IMAGE_CONST(0x08a436f8, f32, k_AuthorityGroundScale);
// Speed integrator.
IMAGE_CONST(0x08a436fc, f32, k_SpeedH);
IMAGE_CONST(0x08a43700, f32, k_SpeedOne);
IMAGE_CONST(0x08a43704, f32, k_BrakeBucket1);
IMAGE_CONST(0x08a43708, f32, k_ThrustBucket1);
IMAGE_CONST(0x08a4370c, f32, k_BrakeBucket2);  // also the altitude term's factor
IMAGE_CONST(0x08a43710, f32, k_ThrustBucket2);
IMAGE_CONST(0x08a43714, f32, k_BrakeBucket3);
IMAGE_CONST(0x08a43718, f32, k_ThrustBucket3);
IMAGE_CONST(0x08a4371c, f32, k_PitchLoadScale);
IMAGE_CONST(0x08a43720, f32, k_ThrustBucketHigh);
IMAGE_CONST(0x08a43724, f32, k_DragScale);
IMAGE_CONST(0x08a43728, f32, k_SpeedAltitudeLow);
IMAGE_CONST(0x08a4372c, f32, k_SpeedAltitudeHigh);
IMAGE_CONST(0x08a43730, f32, k_SpeedFadeAboveSettle);
IMAGE_CONST(0x08a43734, f32, k_SpeedAltitudeFactorHigh);
IMAGE_CONST(0x08a43738, f32, k_BrakeAboveSettle);
IMAGE_CONST(0x08a4373c, f32, k_SpeedFadeBelowSettle);
IMAGE_CONST(0x08a43740, f32, k_SpeedBelowSettleBase);  // also the braking's stall offset
IMAGE_CONST(0x08a43744, f32, k_SpeedFast);
IMAGE_CONST(0x08a43748, f32, k_GravityA);
IMAGE_CONST(0x08a4374c, f32, k_GravityB);
IMAGE_CONST(0x08a43750, f32, k_GravityC);  // squared
// Control axes.
IMAGE_CONST(0x08a43934, f32, k_RateLimitStep);
IMAGE_CONST(0x08a436a0, f64, k_PitchOutOfBand);
IMAGE_CONST(0x08a436a8, f32, k_PitchBandOffset);
IMAGE_CONST(0x08a436ac, f32, k_PitchOne);
IMAGE_CONST(0x08a436b0, f32, k_PitchRollScale);
IMAGE_CONST(0x08a436b4, f32, k_PitchRollInverted);
IMAGE_CONST(0x08a436b8, f32, k_PitchFoldAngle);
IMAGE_CONST(0x08a436bc, f32, k_PitchWrapAngle);
IMAGE_CONST(0x08a436c0, f32, k_PitchSectorWidth);
GUEST_VAR(0x08a53940, f32[8], g_PitchSectorsPulling);
GUEST_VAR(0x08a53960, f32[8], g_PitchSectorsPushing);
IMAGE_CONST(0x08a436c4, f32, k_AssistedYawScale);    // K1
IMAGE_CONST(0x08a436c8, f32, k_AssistedBankScale);   // K2
IMAGE_CONST(0x08a436cc, f32, k_AssistedRollLimit);   // K3
IMAGE_CONST(0x08a436d0, f32, k_AssistedInputScale);  // K4
IMAGE_CONST(0x08a436d4, f32, k_AssistedBankOffset);  // K5
IMAGE_CONST(0x08a436d8, f32, k_AssistedBankWrap);    // K6
IMAGE_CONST(0x08a436dc, f32, k_AssistedRollMin);     // K7
IMAGE_CONST(0x08a436e0, f32, k_AssistedRollMax);     // K8
IMAGE_CONST(0x08a436e4, f32, k_YawInputScaleA);
IMAGE_CONST(0x08a436e8, f32, k_YawInputScaleB);
IMAGE_CONST(0x08a436ec, f32, k_YawOne);
// Auto-level.
IMAGE_CONST(0x08a43630, f32, k_LevelGain);
IMAGE_CONST(0x08a43638, f64, k_LevelDeadZone);
IMAGE_CONST(0x08a43640, f64, k_LevelRollCapAt);
IMAGE_CONST(0x08a43648, f32, k_LevelRollCapUp);
IMAGE_CONST(0x08a4364c, f32, k_LevelRollCapDown);
IMAGE_CONST(0x08a43650, f32, k_LevelStepScale);
IMAGE_CONST(0x08a43658, f64, k_LevelAngleScale);
IMAGE_CONST(0x08a43660, f64, k_LevelPitchCapAt);
IMAGE_CONST(0x08a43668, f32, k_LevelPitchCapUp);
IMAGE_CONST(0x08a4366c, f32, k_LevelPitchCapDown);
IMAGE_CONST(0x08a43670, f32, k_LevelYawDivisor);
IMAGE_CONST(0x08a43678, f64, k_LevelYawCapAt);
IMAGE_CONST(0x08a43680, f32, k_LevelYawCapUp);
IMAGE_CONST(0x08a43684, f32, k_LevelYawCapDown);
IMAGE_CONST(0x08a43688, f32, k_LevelInputDivisor);
IMAGE_CONST(0x08a4368c, f32, k_LevelInputMin);
IMAGE_CONST(0x08a43690, f32, k_LevelInputMax);
IMAGE_CONST(0x08a43698, f64, k_LevelRollBand);
// Euler extraction.
IMAGE_CONST(0x08a43508, f32, k_ExtractEulerUpper);  // asin and acos argument bounds
IMAGE_CONST(0x08a4350c, f32, k_ExtractEulerLower);
// Assisted attitude step.
IMAGE_CONST(0x08a43754, f32, k_AssistedFoldAngle);  // also the inverted roll
IMAGE_CONST(0x08a43758, f32, k_AssistedHalfTurn);
IMAGE_CONST(0x08a4375c, f32, k_AssistedMinusHalfTurn);
IMAGE_CONST(0x08a43760, f32, k_AssistedFoldBelow);
IMAGE_CONST(0x08a43764, f32, k_AssistedFullTurn);
// Flow alignment.
IMAGE_CONST(0x08a437bc, f32, k_FlowGroundAhead);
IMAGE_CONST(0x08a437c0, f32, k_FlowSmoothing);
IMAGE_CONST(0x08a437c8, f64, k_FlowSnap);
// Bank turn and sink.
IMAGE_CONST(0x08a437d0, f32, k_BankTurnMinSpeed);
IMAGE_CONST(0x08a437d4, f32, k_BankWrap);
IMAGE_CONST(0x08a437d8, f32, k_BankOne);
IMAGE_CONST(0x08a437dc, f32, k_BankInvertedScale);
IMAGE_CONST(0x08a437e0, f32, k_BankQuadrant);
IMAGE_CONST(0x08a437e4, f32, k_BankPitchBase);
IMAGE_CONST(0x08a437e8, f32, k_BankPitchDivisor);
IMAGE_CONST(0x08a437ec, f32, k_BankSink);
// World contact: the downward ray, the clamp, the sweep and the cushion.
IMAGE_CONST(0x08a43768, f32, k_ContactRayDistance);
IMAGE_CONST(0x08a4376c, f32, k_ContactRayLength);
IMAGE_CONST(0x08a43770, f32, k_ContactRayW);
IMAGE_CONST(0x08a43774, f32, k_ClampDistance);
IMAGE_CONST(0x08a43778, f32, k_ClampMargin);  // also the clamp rays' w
IMAGE_CONST(0x08a4377c, f32, k_ClampContactScale);
IMAGE_CONST(0x08a43780, f32, k_ClampContactThreshold);
IMAGE_CONST(0x08a43784, f32, k_SweepDistance);
IMAGE_CONST(0x08a43788, f32, k_SweepDescentScale);
IMAGE_CONST(0x08a43790, f64, k_LandingPitchLimit);
IMAGE_CONST(0x08a43798, f64, k_LandingRollLimit);
IMAGE_CONST(0x08a437a0, f32, k_SweepW);
IMAGE_CONST(0x08a437a4, f32, k_SweepContactScale);
IMAGE_CONST(0x08a437a8, f32, k_SweepCrashThreshold);
IMAGE_CONST(0x08a437ac, f32, k_CushionOffset);
IMAGE_CONST(0x08a437b0, f32, k_CushionHeight);
IMAGE_CONST(0x08a437b4, f32, k_CushionMax);
IMAGE_CONST(0x08a437b8, f32, k_CushionPitchRate);
// Control-surface animation and the lock cone.
IMAGE_CONST(0x08a437f0, f32, k_DisplayOffsetScale);
IMAGE_CONST(0x08a437f4, f32, k_NozzleN1);
IMAGE_CONST(0x08a437f8, f32, k_NozzleN2);
IMAGE_CONST(0x08a437fc, f32, k_AnimInputHalf);
IMAGE_CONST(0x08a43800, f32, k_AnimBlendScale);
IMAGE_CONST(0x08a43804, f32, k_AnimSpeedA);
IMAGE_CONST(0x08a43808, f32, k_AnimSpeedB);
IMAGE_CONST(0x08a4380c, f32, k_AnimSpeedC);
IMAGE_CONST(0x08a43810, f32, k_AnimSpeedDivisor);
IMAGE_CONST(0x08a43814, f32, k_LockConeWide);
IMAGE_CONST(0x08a43818, f32, k_LockConeNormal);
// Ground roll and taxi.
IMAGE_CONST(0x08a438dc, f32, k_GroundSteerSpeedCap);
IMAGE_CONST(0x08a438e0, f32, k_GroundLevelPitchInput);
IMAGE_CONST(0x08a438e4, f32, k_GroundLevelRateA);
IMAGE_CONST(0x08a438e8, f32, k_GroundLevelRateB);
IMAGE_CONST(0x08a438ec, f32, k_GroundBankDecay);
IMAGE_CONST(0x08a438f0, f32, k_RollOutAuthority);
IMAGE_CONST(0x08a438f4, f32, k_RollOutBodyKeep);
IMAGE_CONST(0x08a438f8, f32, k_RollOutDrag);
IMAGE_CONST(0x08a438fc, f32, k_RollOutThrottleOffset);
IMAGE_CONST(0x08a43900, f32, k_RollOutThrottleMin);
IMAGE_CONST(0x08a43904, f32, k_GroundDragHigh);
IMAGE_CONST(0x08a43908, f32, k_GroundLiftStep);
IMAGE_CONST(0x08a4390c, f32, k_TaxiAuthority);  // also the afterburner blend a standing take-off needs
IMAGE_CONST(0x08a43910, f32, k_TaxiAssistedPitch);
IMAGE_CONST(0x08a43914, f32, k_TaxiBodyKeep);
IMAGE_CONST(0x08a43918, f32, k_TaxiStandingSpeed);
IMAGE_CONST(0x08a4391c, f32, k_TaxiThrottleAccel);
