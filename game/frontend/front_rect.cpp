// The full-screen rectangles of the title road's screens.
#include "game/frontend/front_records.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"

// Draws one rectangle from the origin to w by h, copying its bounds, colour and u, v extent into
// guest frame memory because Sprite_DrawRect takes pointers.
void front_rect(Game g, f32 w, f32 h, const Vec4& colour, f32 u, f32 v) {
  GuestFrame frame(g);
  const Ptr<Vec4> r = frame.alloc<Vec4>(), c = frame.alloc<Vec4>(), uv = frame.alloc<Vec4>();
  *r = Vec4{0.0f, 0.0f, w, h};
  *c = colour;
  *uv = Vec4{0.0f, 0.0f, u, v};
  Sprite_DrawRect(g, g_Gfx.ptr(), Ptr<const f32>(r.addr()), c, Ptr<const f32>(uv.addr()));
}
