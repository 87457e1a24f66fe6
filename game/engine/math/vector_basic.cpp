#include "game/engine/math/vector.h"

// Empty constructor: the vector keeps whatever its memory held.
GAME_BODY(Vec4_Construct, void, Ptr<Vec4> v) {}

GAME_BODY(Vec4_ScaleInPlace, Ptr<Vec4>, Ptr<Vec4> v, f32 s) {
  v->x = v->x * s;
  v->y = v->y * s;
  v->z = v->z * s;
  v->w = v->w * s;
  return v;
}
