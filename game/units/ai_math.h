// The AI's angle and vector maths, and the two steering routines that turn an aim point into
// a unit's pending turn.
//
// Angles are radians. An angle triple is a Vec4 with pitch in x, yaw in y and roll in z; its
// rotation matrix is Mtx_FromEuler(yaw, pitch, roll). A unit aims along its local −z axis.
// Two arc-tangent conventions live side by side: the direction-to-angles routines measure
// yaw as Ai_Atan2(x, z), from +z towards +x; the steering routines face a direction d with
// yaw −Ai_Atan2(d.x, −d.z) and pitch asin(d.y / |d|).
//
// The arc tangent is a table look-up without interpolation; every constant and the table
// are read from the game image at each use.
//
//   ai_math.cpp      angles, ranges, boxes, the forward cone, matrix and direction angles
//   ai_steering.cpp  Ai_SteerDirect, Ai_SteerFlight
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/mission/mission.h"

// ---- image constants: angles and ranges -----------------------------------------------------
IMAGE_CONST(0x08a46078, f32, k_AiAtanScale);  // table steps per unit of tangent
GUEST_VAR(0x08a57718, f32[], g_AiAtanTable);  // entry i: the angle whose tangent is i / scale
IMAGE_CONST(0x08a4607c, f32, k_AiQuarterTurn);
IMAGE_CONST(0x08a46080, f32, k_AiHalfTurn);
IMAGE_CONST(0x08a46084, f32, k_AiAtanDiag1);     // |a| = |b|: a > 0, b >= 0
IMAGE_CONST(0x08a46088, f32, k_AiAtanDiag2);     //            a > 0, b < 0
IMAGE_CONST(0x08a4608c, f32, k_AiAtanDiag3);     //            a <= 0, b >= 0 (also a = b = 0)
IMAGE_CONST(0x08a46090, f32, k_AiAtanDiag4);     //            a <= 0, b < 0
IMAGE_CONST(0x08a46098, f32, k_AiWrapHi);        // Ai_WrapAngle: upper bound
IMAGE_CONST(0x08a4609c, f32, k_AiWrapPeriod);    //               period
IMAGE_CONST(0x08a460a0, f32, k_AiWrapLo);        //               lower bound
IMAGE_CONST(0x08a460a4, f32, k_AiEulerClampHi);  // asin / acos argument clamps (Ai_EulerOfRotatedMatrix)
IMAGE_CONST(0x08a460a8, f32, k_AiEulerClampLo);
IMAGE_CONST(0x08a46108, f32, k_AiDirPitchLo);  // Ai_DirectionToAngles: asin only strictly inside
IMAGE_CONST(0x08a4610c, f32, k_AiDirPitchHi);  //   these bounds of the normalised y
IMAGE_CONST(0x08a46110, f32, k_AiDirPole);     //   pitch beyond them; yaw of z = 0, x >= 0
IMAGE_CONST(0x08a46114, f32, k_AiDirYawXNeg);  //   yaw of z = 0, x < 0
IMAGE_CONST(0x08a46118, f32, k_AiDirYawZNeg);  //   yaw of x = 0, z < 0

// ---- image constants: steering --------------------------------------------------------------
IMAGE_CONST(0x08a460ac, f32, k_SteerUnit);        // U1: length of a zero offset, asin clamp, nudge threshold and step
IMAGE_CONST(0x08a460b0, f32, k_SteerWrapHi);      // yaw-error wrap: upper bound
IMAGE_CONST(0x08a460b4, f32, k_SteerWrapPeriod);  //                 period
IMAGE_CONST(0x08a460b8, f32, k_SteerWrapLo);      //                 lower bound
IMAGE_CONST(0x08a460bc, f32, k_SteerLevelAbove);  // vertical offset above / below which the
IMAGE_CONST(0x08a460c0, f32, k_SteerLevelBelow);  //   unit flies level
IMAGE_CONST(0x08a460c4, f32, k_SteerUnitNeg);     // lower asin clamp, negative nudge threshold
IMAGE_CONST(0x08a460c8, f32, k_SteerPitchMax);    // desired pitch clamps
IMAGE_CONST(0x08a460cc, f32, k_SteerPitchMin);
IMAGE_CONST(0x08a460d0, f32, k_SteerBankAbove);  // yaw error above which the unit banks,
IMAGE_CONST(0x08a460d4, f32, k_SteerBankA);      //   and the bank angle then
IMAGE_CONST(0x08a460d8, f32, k_SteerBankBelow);  // yaw error below which it banks the other way,
IMAGE_CONST(0x08a460dc, f32, k_SteerBankB);      //   and that bank angle
IMAGE_CONST(0x08a460e0, f64, k_SteerHalfTurn);
IMAGE_CONST(0x08a460e8, f32, k_SteerAimCone);     // half angle of the aim cone around −z
IMAGE_CONST(0x08a460f0, f64, k_SteerBelowRatio);  // largest |x / y| of the below-and-ahead case
IMAGE_CONST(0x08a460f8, f64, k_SteerTolerance);   // angle tolerance of the roll and pitch decisions
IMAGE_CONST(0x08a46100, f32, k_SteerTurnStepA);   // the two fixed roll and pitch turn steps
IMAGE_CONST(0x08a46104, f32, k_SteerTurnStepB);

// ---- angles and ranges (ai_math.cpp) -------------------------------------------------------
// atan2(a, b) by the table, quadrant by the signs; equal magnitudes give the diagonal
// constants without reading the table.
GAME_FN(0x088ef254, Ai_Atan2, f32, f32 a, f32 b);
// The angle brought into [lo, hi] by whole periods.
GAME_FN(0x088ef5b0, Ai_WrapAngle, f32, f32 a);
// out = offset · m (the full 4 × 4 matrix: the offset's w decides the translation) + base.
GAME_FN(0x088ef654, Ai_TransformOffset, void, Vec4P out, u32 unused, Vec4P base, MtxP m, Vec4P offset);
// 1 when r < the x, y, z length of q − p; within range is its negation.
GAME_FN(0x088ef6ac, Ai_IsOutOfRange, s32, Vec4P p, Vec4P q, f32 r);
GAME_FN(0x088ef73c, Ai_IsWithinRange, s32, Vec4P p, Vec4P q, f32 r);
// Outside: some axis distance is above r. Within: every axis distance is below r. A distance
// of exactly r on one axis is neither.
GAME_FN(0x088ef798, Ai_IsOutsideBox, s32, Vec4P p, Vec4P q, f32 r);
GAME_FN(0x088ef870, Ai_IsWithinBox, s32, Vec4P p, Vec4P q, f32 r);
// 1 when target lies strictly inside the cone of half angle h around m's local −z axis.
GAME_FN(0x088ef958, Ai_IsInForwardCone, s32, Vec4P eye, MtxP m, Vec4P target, f32 h);
// The angles of m turned by the triple r in its own frame (out.w kept); a zero r writes
// nothing.
GAME_FN(0x088efa68, Ai_EulerOfRotatedMatrix, void, Vec4P out, Vec4P r, MtxP m);
// Pitch (arc sine) and yaw (arc tangent) of a direction; out.z and out.w are written only for
// a zero vector.
GAME_FN(0x088f0c70, Ai_DirectionToAngles, void, Vec4P out, Vec4P v);
// Pitch and yaw by two arc tangents, out.z = 0; out.w kept.
GAME_FN(0x088f0e54, Ai_DirectionToAnglesAtan, void, Vec4P out, Vec4P v);
// out = (0, 0, −distance, 0) turned by the angles; m receives the rotation. A distance of 0
// zeroes out.x, y, z and writes nothing else.
GAME_FN(0x088f0f28, Ai_AnglesToVector, void, Vec4P out, Vec4P angles, f32 distance, MtxP m);
// The placement-type-5 kill tally (+292) plus one, stored in 16 bits; the result is not
// reduced.
GAME_FN(0x088ef220, Config_AddType5Kill, u32, ConfigP c);

// ---- steering (ai_steering.cpp) -------------------------------------------------------------
// Position p, pending turn c, angle triple a, offset to the aim point d, the aircraft's
// parameter row k: turns the yaw at a limited rate, sets the pitch and roll still to turn,
// nudges the position towards the aim point.
GAME_FN(0x088efd20, Ai_SteerDirect, void, Vec4P p, Vec4P c, Vec4P a, Vec4P d, Ptr<AircraftParamRow> k);
// The pending turn c a pilot flies towards the world offset d from the unit's world matrix m
// (a: only the roll is read). 1 when it pitches straight through to the target.
GAME_FN(0x088f05d8, Ai_SteerFlight, s32, Vec4P c, Vec4P d, Vec4P a, MtxP m);
