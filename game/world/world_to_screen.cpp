// The world-to-screen projection of the HUD, the markers and the sun: through the view that
// the renderer loaded last, to pixels of the 480 × 272 screen counted from its top left.
#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/world/world_helpers.h"

namespace {
// Game data (chosen values): the w the point is given, the x and y factors and the y offset
// (the x offset is the x factor).
constexpr f32 kScreenHomogeneous = 1.0f;
constexpr f32 kScreenFactorX = 240.0f;
constexpr f32 kScreenFactorY = -136.0f;
constexpr f32 kScreenOffsetY = 136.0f;
}  // namespace

// The test is on the transformed z, ordered: a z that is not a number counts as in front. A
// point behind keeps its transformed, undivided values.
GAME_BODY(Overlay_WorldToScreen, s32, Ptr<Vec4> point) {
  point->w = kScreenHomogeneous;
  Mtx_TransformVec4(g, point, point, g_ViewProjMatrix.ptr());
  const Vec4 p = *point;
  if (p.z <= 0.0f) return 0;
  point->x = p.x * kScreenFactorX / p.w + kScreenFactorX;
  point->y = p.y * kScreenFactorY / p.w + kScreenOffsetY;
  return 1;
}
