// Listener-space maths of the 3D emitters: the listener's view matrix, positions carried into
// listener space, the 3-vector operations of the Doppler computation, and the table
// approximations of arctangent, arccosine and cosine that the per-tick update uses.
//
// The view matrix is built in memory and loaded into the vector unit's matrix register 0 (its
// rows as the register's columns); the transform uses the register, so a build and the
// transforms after it run within one stretch of code with no blocking OS call between them.
#pragma once
#include "game/layer/game.h"

// The listener's view matrix, stored row after row: rows 0 to 2 hold the right, up and back
// directions as columns (word 3 zero), row 3 their negated products with the eye point and W1.
GUEST_VAR(0x08b99bb0, Mtx, g_Snd3DViewMatrix);

// Image data (values from the disc).
IMAGE_CONST(0x08a4d3a8, f32, k_Snd3DViewW);      // W1: word 3 of row 3 of the view matrix
IMAGE_CONST(0x08a64a48, f32, k_Snd3DPointW);     // W2: the w a point is given before its transform
IMAGE_CONST(0x08a4d388, f32, k_Snd3DCosScale);   // the cosine's argument scale
IMAGE_CONST(0x08a4d38c, f32, k_Snd3DAcosSplit);  // below: the small-argument table
IMAGE_CONST(0x08a4d390, f32, k_Snd3DAcosIndexScale);
IMAGE_CONST(0x08a4d394, f32, k_Snd3DAcosStep);
IMAGE_CONST(0x08a4d398, f32, k_Snd3DAcosReflectHigh);  // negative arguments: (high - r) + low
IMAGE_CONST(0x08a4d39c, f32, k_Snd3DAcosReflectLow);
IMAGE_CONST(0x08a4d3a0, f32, k_Snd3DAcosLargeBase);  // large arguments: sqrt((base - a) * factor)
IMAGE_CONST(0x08a4d3a4, f32, k_Snd3DAcosLargeFactor);
IMAGE_CONST(0x08a4d3ac, f32, k_Snd3DAtanIndexScale);
IMAGE_CONST(0x08a4d3b0, f32, k_Snd3DAtanStep);
IMAGE_CONST(0x08a4d3b4, f32, k_Snd3DAtanSplit);        // also the numerator of 1/a beyond it
IMAGE_CONST(0x08a4d3b8, f32, k_Snd3DAtanReflectHigh);  // beyond the split: (high - p) + low
IMAGE_CONST(0x08a4d3bc, f32, k_Snd3DAtanReflectLow);

// The coefficient tables: arccosine rows of four (the small arguments, then the reduced large
// ones), arctangent rows of six. Each runs up to the next datum of the image.
inline constexpr s32 kSnd3DAcosRows = 24;
inline constexpr s32 kSnd3DAtanRows = 6;
struct GUEST_RECORD Snd3DAcosRow {
  f32 c[4];  // c0 t^3 + c1 t^2 + c2 t + c3
};
GUEST_LAYOUT(Snd3DAcosRow, 16, (c, 0));
struct GUEST_RECORD Snd3DAtanRow {
  f32 c[6];  // c0 t^5 + ... + c5
};
GUEST_LAYOUT(Snd3DAtanRow, 24, (c, 0));
GUEST_VAR(0x08a4d3c0, Snd3DAcosRow[kSnd3DAcosRows], k_Snd3DAcosSmallTable);
GUEST_VAR(0x08a4d540, Snd3DAcosRow[kSnd3DAcosRows], k_Snd3DAcosLargeTable);
GUEST_VAR(0x08a4d6c0, Snd3DAtanRow[kSnd3DAtanRows], k_Snd3DAtanTable);

// Vector arguments are 16-byte slots (x, y, z, w); only x, y and z are used, and the w of an
// output is left as it was.
GAME_FN(0x08a03888, Snd3D_Vec3Sub, Ptr<Vec4>, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b);
// out = in times the reciprocal square root of in·in (a zero vector gives non-finite values).
GAME_FN(0x08a038a8, Snd3D_Vec3Normalize, void, Ptr<Vec4> out, Ptr<const Vec4> in);
GAME_FN(0x08a038d0, Snd3D_Vec3Cross, void, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b);
GAME_FN(0x08a038f0, Snd3D_Vec3Dot, f32, Ptr<const Vec4> a, Ptr<const Vec4> b);
GAME_FN(0x08a03910, Snd3D_Vec3Length, f32, Ptr<const Vec4> a);
// Fills g_Snd3DViewMatrix from the eye, the target and the up direction, and loads it into the
// vector unit's matrix register 0.
GAME_FN(0x08a0394c, Snd3D_BuildViewMatrix, void, Ptr<const Vec4> eye, Ptr<const Vec4> target, Ptr<const Vec4> up);
// out = point (with w = W2) in listener space through matrix register 0; four words written.
// z < 0 is in front of the listener.
GAME_FN(0x08a03930, Snd3D_ToListenerSpace, void, Ptr<Vec4> out, Ptr<const Vec4> point);
// The vector unit's quarter-turn cosine of x times the image's scale.
GAME_FN(0x08a03718, Snd3D_Cos, f32, f32 x);
GAME_FN(0x08a03744, Snd3D_Acos, f32, f32 x);
GAME_FN(0x08a03b20, Snd3D_Atan, f32, f32 x);
// The arctangent table's piecewise polynomial at x.
GAME_FN(0x08a03a98, Snd3D_PolyEval, f32, f32 x);
