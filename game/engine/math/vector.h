// Vector, matrix and quaternion helpers of the engine core, and the random numbers built on
// the C library's generator.
//
// Vec4 and Mtx are the layer's records (game/layer/guest_ptr.h): a matrix is four rows, row 3
// the translation, and points are row vectors (p · M), so A · B applies A first. A quaternion
// is held in a Vec4: vector part x, y, z, scalar part w. A rotation triple in a Vec4 holds
// the angle about X (pitch) in x, about Y (yaw) in y and about Z (roll) in z.
//
// Helpers that the game computes on the vector unit use the unit's kernels (vfpu_math.h), so
// dot products are summed in order from +0, square roots and sines are the unit's; the
// scalar helpers use plain single-precision arithmetic. Unless noted, a destination may be
// the same record as an input: every helper reads all of its inputs before it writes.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/title.h"

using Quat = Vec4;
using Vec4P = Ptr<Vec4>;
using MtxP = Ptr<Mtx>;
using QuatP = Ptr<Quat>;

// ---- image constants ------------------------------------------------------------------
IMAGE_CONST(0x08a3f53c, f32, k_MtxScaleW);          // m[3][3] of Mtx_MakeScale
IMAGE_CONST(0x08a42614, f32, k_QuatHalfAngle);      // angle to half angle (Quat_FromEuler)
IMAGE_CONST(0x08a42618, f64, k_RadiansPerQuarter);  // radians to quarter turns, divisor (Mtx_RotX/Y/Z)
IMAGE_CONST(0x08a42630, f32, k_DirectionUpOffset);  // K of the auxiliary up point (Mtx_FromDirection)
IMAGE_CONST(0x08a42638, f64, k_EulerSnap);          // angles not above this become 0 (Mtx_DecomposeEuler)
IMAGE_CONST(0x08a42640, f32, k_EulerClampHi);       // asinf / acosf argument clamps (Mtx_ToEuler)
IMAGE_CONST(0x08a42644, f32, k_EulerClampLo);
IMAGE_CONST(0x08a42648, f32, k_RandFloatScale);     // generator range to a float (Rand_Float)
IMAGE_CONST(0x08a42dd0, f32, k_WrapAngleHi);        // Math_WrapAngle: upper bound
IMAGE_CONST(0x08a42dd4, f32, k_WrapAngleStep);      //                 step
IMAGE_CONST(0x08a42dd8, f32, k_WrapAngleLo);        //                 lower bound
IMAGE_CONST(0x08a42df0, f32, k_EulerQuarterTurns);  // radians to quarter turns, factor (Mtx_FromEuler)
IMAGE_CONST(0x08a44950, f32, k_LookAtWeight);       // m[3][3] of Mtx_LookAt

// ---- construction and setting ---------------------------------------------------------
GAME_FN(0x08808240, Vec4_Construct, void, Vec4P v);  // writes nothing
GAME_FN(0x08808260, Mtx_Construct, void, MtxP m);    // writes nothing
GAME_FN(0x0880d140, Vec4_Set, Vec4P, Vec4P v, f32 x, f32 y, f32 z, f32 w);
GAME_FN(0x08808280, Mtx_Identity, void, MtxP m);
GAME_FN(0x0881a114, Mtx_MakeScale, MtxP, MtxP m, f32 sx, f32 sy, f32 sz);
GAME_FN(0x0884bfd0, Ptr_Identity, u32, u32 p);   // returns p
GAME_FN(0x0884c1b4, Ptr_Identity2, u32, u32 p);  // returns p

// ---- vector arithmetic ----------------------------------------------------------------
// The vector-unit members write through dst and return nothing; the scalar members write
// their result record with Vec4_Set and return it.
GAME_FN(0x08859fd4, Vec4_Add, void, Vec4P dst, Vec4P a, Vec4P b);
GAME_FN(0x08859f30, Vec4_Sum, Vec4P, Vec4P out, Vec4P a, Vec4P b);
GAME_FN(0x0880d1a0, Vec4_AddInPlace, Vec4P, Vec4P a, Vec4P b);
GAME_FN(0x08820ca4, Vec4_Subtract, void, Vec4P dst, Vec4P a, Vec4P b);
GAME_FN(0x0884c07c, Vec4_Diff, Vec4P, Vec4P out, Vec4P a, Vec4P b);
GAME_FN(0x0884c224, Vec4_Scale, void, Vec4P dst, Vec4P src, f32 s);
GAME_FN(0x0884c120, Vec4_MulScalar, Vec4P, Vec4P out, Vec4P v, f32 s);
GAME_FN(0x0884bff4, Vec4_ScaleInPlace, Vec4P, Vec4P v, f32 s);
GAME_FN(0x0885a058, Vec4_Lerp, void, Vec4P dst, Vec4P a, Vec4P b, f32 t);
// Over all four components; a zero vector stays zero.
GAME_FN(0x0884c1d8, Vec4_Normalize, void, Vec4P dst, Vec4P src);
GAME_FN(0x08820c6c, Vec4_Length, f32, Vec4P v);  // x, y, z only
GAME_FN(0x0884d0b0, Vec3_Distance, f32, Vec4P a, Vec4P b);
GAME_FN(0x0885a018, Vec3_Dot, f32, Vec4P a, Vec4P b);
GAME_FN(0x0884d26c, Vec3_Cross, void, Vec4P dst, Vec4P a, Vec4P b);  // dst.w = 0
// 0 when all four components are equal, 1 when any differs (a NaN always differs).
GAME_FN(0x08820bb0, Vec4_Equal, s32, Vec4P a, Vec4P b);
GAME_ALIAS(Vec4_Equal, Vec4_Differs);

// ---- matrices -------------------------------------------------------------------------
GAME_FN(0x0884c6d4, Mtx_Mul, void, MtxP dst, MtxP a, MtxP b);  // dst = a · b
GAME_FN(0x0884c26c, Mtx_TransformVec4, void, Vec4P dst, Vec4P v, MtxP m);
// x, y, z = p · m with the translation; w = p.w + m[3][3].
GAME_FN(0x0884c2bc, Mtx_TransformPoint, void, Vec4P dst, Vec4P p, MtxP m);
// x, y, z rotated by the upper 3 × 3 part of m (no translation); w = v.w.
GAME_FN(0x0889a7d8, Mtx_RotateVec3, void, Vec4P dst, Vec4P v, MtxP m);
// Inverse of a rotation-plus-translation matrix; the second argument is not read.
GAME_FN(0x0884c668, Mtx_InvertRigid, void, MtxP dst, u32 ignored, MtxP src);
GAME_FN(0x0884c7c0, Mtx_RotX, void, MtxP dst, f32 angle);
GAME_FN(0x0884c858, Mtx_RotY, void, MtxP dst, f32 angle);
GAME_FN(0x0884c8f0, Mtx_RotZ, void, MtxP dst, f32 angle);
// RotZ(roll) · RotX(pitch) · RotY(yaw): roll applied first.
GAME_FN(0x0885a0b8, Mtx_FromEuler, void, MtxP dst, f32 yaw, f32 pitch, f32 roll);
// Rotation from a rotation triple (or the identity when rot is 0), then the translation pos
// when pos is not 0.
GAME_FN(0x0885a194, Mtx_FromPosRot, void, MtxP dst, Vec4P rot, Vec4P pos);
GAME_FN(0x0884c73c, Mtx_FromQuat, void, MtxP dst, QuatP q);
// An orientation whose Z row is dir (as given: neither normalised nor stripped of w).
GAME_FN(0x0884c988, Mtx_FromDirection, void, MtxP dst, Vec4P dir);
// The rotation triple of m into out.x, y, z (out.w is kept); out must not be 0.
GAME_FN(0x0884cc18, Mtx_DecomposeEuler, void, Vec4P out, MtxP m);
// A second decomposition with its own formulas; out may be 0 (then nothing is written).
GAME_FN(0x0884ce9c, Mtx_ToEuler, void, Vec4P out, MtxP m);
// The world-to-camera matrix of a camera at eye looking at target (along its −z).
GAME_FN(0x088b5adc, Mtx_LookAt, void, MtxP dst, Vec4P eye, Vec4P target, Vec4P up);
// The four bytes of a packed colour, red lowest, as (r, g, b, a) × k_ColorByteScale.
GAME_FN(provisional::Color_ToFloat4, Color_ToFloat4, void, Vec4P out, u32 rgba);

// ---- quaternions ----------------------------------------------------------------------
GAME_FN(0x0884c314, Quat_Mul, void, QuatP dst, QuatP a, QuatP b);  // a ⊗ b: b applied first
// qz(roll) ⊗ qx(pitch) ⊗ qy(yaw): yaw applied first.
GAME_FN(0x0884c4f4, Quat_FromEuler, void, QuatP dst, f32 yaw, f32 pitch, f32 roll);

// ---- scalars and random numbers -------------------------------------------------------
GAME_FN(0x08859e90, Math_WrapAngle, f32, f32 a);
GAME_FN(0x0884d22c, Rand_Float, f32);
GAME_FN(0x0884bf84, Rand_FloatRange, f32, f32 lo, f32 hi);
