// The point of an axis-aligned ellipse or ellipsoid centred at the origin that lies closest to a
// given point, and the distance to it. The solvers take a point in the positive quadrant or
// octant and semi-axes in descending order; the entry points reduce every other position to
// them.
#pragma once
#include "game/layer/game.h"

// Status words of the entry points.
inline constexpr s32 kEllipseFound = 1;
inline constexpr s32 kEllipseOnAxis = 2;  // on the major axis where the closest point is off it, or the centre
inline constexpr s32 kEllipseEveryPoint = 0x7FFFFFFF;  // centre of a circle or sphere: outputs untouched
inline constexpr s32 kEllipseNoConvergence = static_cast<s32>(0x80000001u);

using F32P = Ptr<f32>;

GAME_FN(0x089f2b34, Ellipse_SolveClosest, f32, F32P outX, F32P outY, Ptr<s32> iterations, f32 px, f32 py, f32 a, f32 b);
GAME_FN(0x089f2f80, Ellipse_ClosestPoint, f32, F32P outX, F32P outY, Ptr<s32> status, f32 px, f32 py, f32 a, f32 b);
GAME_FN(0x089f3578, Ellipsoid_SolveClosest, f32, F32P outX, F32P outY, F32P outZ, Ptr<s32> iterations, f32 px, f32 py,
        f32 pz, f32 a, f32 b, f32 c);
GAME_FN(0x089f3b08, Ellipsoid_ClosestPoint, f32, F32P outX, F32P outY, F32P outZ, Ptr<s32> status, f32 px, f32 py,
        f32 pz, f32 a, f32 b, f32 c);

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4c588, f32, k_Ell2One);
IMAGE_CONST(0x08a4c58c, f32, k_Ell2RangeLimit);  // larger sums are rescaled below it
IMAGE_CONST(0x08a4c590, f32, k_Ell2Epsilon);
IMAGE_CONST(0x08a4c594, f32, k_Ell2FailDistance);
IMAGE_CONST(0x08a4c598, f32, k_Ell2NearZeroHi);
IMAGE_CONST(0x08a4c59c, f32, k_Ell2NearZeroLo);
IMAGE_CONST(0x08a4c5a0, f32, k_Ell2ZeroSquared);
IMAGE_CONST(0x08a4c5a4, f32, k_Ell2OnAxisOne);
IMAGE_CONST(0x08a4c5a8, f32, k_Ell3One);
IMAGE_CONST(0x08a4c5ac, f32, k_Ell3RangeLimit);
IMAGE_CONST(0x08a4c5b0, f32, k_Ell3Epsilon);
IMAGE_CONST(0x08a4c5b4, f32, k_Ell3FailDistance);
IMAGE_CONST(0x08a4c5b8, f32, k_Ell3NearZeroHi);
IMAGE_CONST(0x08a4c5bc, f32, k_Ell3NearZeroLo);
IMAGE_CONST(0x08a4c5c0, f32, k_Ell3ZeroSquared);
IMAGE_CONST(0x08a4c5c4, f32, k_Ell3SubFailDistance);  // a 2-D sub-solution equal to it failed
IMAGE_CONST(0x08a4c5c8, f32, k_Ell3Half);
IMAGE_CONST(0x08a4c5cc, f32, k_Ell3SignPositive);
IMAGE_CONST(0x08a4c5d0, f32, k_Ell3SignNegative);
