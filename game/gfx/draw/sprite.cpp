// 2-D sprites and primitives: vertices in frame memory, one draw on the current list context.
#include "game/gfx/draw/sprite.h"

#include <cmath>

#include "game/libc/libc.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

// Converts rectangles, point lists and colours into GE vertex arrays and issues one draw for each
// array on the current list. Each routine fills its vertices completely before the draw word goes
// out, and a null colour or texture argument selects a default. The 2-D routines, apart from
// Sprite_DrawTransformed, write screen coordinates that bypass the matrices; the 3-D ones rely on
// the matrices set by the caller. Texture, blending and similar state are also left to the caller.
s16 sprite_s16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }

// Drops the fraction and keeps the low 16 bits, so a coordinate has to stay below 65536 to
// survive.
u16 sprite_uv16(f32 v, f32 bound) { return static_cast<u16>(alx_trunc_wu_s(v, bound)); }

namespace {

u32 sprite_pack(Game g, Vec4CP colour) { return colour ? Color_PackRgba(g, colour) : kSpriteDefaultColour; }
// The colour of point i of a per-point colour array (or grey without one).
u32 pack_at(Game g, Vec4CP colours, s32 i) { return colours ? Color_PackRgba(g, colours + i) : kSpriteDefaultColour; }

// Room for count vertices of V in the current list.
template <typename V>
Ptr<V> alloc_vertices(Game g, s32 count) {
  // The GE reads the vertices when it runs the list, which can be after the drawing routine has
  // returned, so they cannot live in a GuestFrame as the scratch matrices do.
  return Ptr<V>(FrameMem_Alloc(g, count * static_cast<s32>(sizeof(V)), 16));
}

// Draws without an index array, so the vertices are used in the order they were written.
template <typename V>
void draw(Game g, s32 prim, u32 vtype, s32 count, Ptr<V> vertices) {
  GeSprite_DrawArray(g, ge_current_list(), prim, vtype, count, 0, vertices.addr());
}

}  // namespace

GAME_BODY(GeSprite_DrawArray, void, GeListP list, s32 prim, u32 vtype, s32 count, u32 indices, u32 vertices) {
  ge_copy<GeOp::DrawArray, kGeSprite>(g, list, prim, vtype, count, indices, vertices);
}

// ---- strips and fans ----------------------------------------------------------------------

GAME_BODY(Draw_ColorLines3D, void, GfxStateP, s32 count, Vec4CP points, Vec4CP colours) {
  // Leaves before anything is allocated or written to the list.
  if (count < 1) return;
  const auto v = alloc_vertices<VtxColourFloat3D>(g, count);
  for (s32 i = 0; i < count; ++i) {
    v[i].colour = pack_at(g, colours, i);
    v[i].x = points[i].x;
    v[i].y = points[i].y;
    v[i].z = points[i].z;
  }
  draw(g, kPrimLineStrip, kVtxColourFloat3D, count, v);
}

GAME_BODY(Draw_ColorLines2D, void, GfxStateP, s32 count, Vec4CP points, Vec4CP colours) {
  if (count < 1) return;
  const auto v = alloc_vertices<VtxColourS16Through>(g, count);
  for (s32 i = 0; i < count; ++i) {
    v[i].colour = pack_at(g, colours, i);
    // Whole pixels, cut towards zero: 10.9 becomes 10 and -0.5 becomes 0.
    v[i].x = sprite_s16(points[i].x);
    v[i].y = sprite_s16(points[i].y);
    v[i].z = 0;
  }
  draw(g, kPrimLineStrip, kVtxColourS16Through, count, v);
}

GAME_BODY(Draw_TexturedFan3D, void, GfxStateP, s32 count, Vec4CP points, Vec4CP colours, Vec4CP uvs, u32) {
  if (count < 1) return;
  const auto v = alloc_vertices<VtxUvColourFloat3D>(g, count);
  for (s32 i = 0; i < count; ++i) {
    // Without uvs every vertex samples the same texture origin.
    v[i].u = uvs ? uvs[i].x : 0.0f;
    v[i].v = uvs ? uvs[i].y : 0.0f;
    v[i].colour = pack_at(g, colours, i);
    v[i].x = points[i].x;
    v[i].y = points[i].y;
    v[i].z = points[i].z;
  }
  draw(g, kPrimFan, kVtxUvColourFloat3D, count, v);
}

GAME_BODY(Sprite_DrawFan2D, void, GfxStateP, s32 count, Vec4CP points, Vec4CP colours, Vec4CP uvs) {
  if (count < 1) return;
  const auto v = alloc_vertices<VtxUvColourS16Through>(g, count);
  for (s32 i = 0; i < count; ++i) {
    // Screen-space vertices take texture coordinates in texels, unlike the floats of
    // Draw_TexturedFan3D, which pass through the texture scale and offset.
    v[i].u = uvs ? sprite_uv16(uvs[i].x, k_SpriteFanUvBound) : 0;
    v[i].v = uvs ? sprite_uv16(uvs[i].y, k_SpriteFanUvBound) : 0;
    v[i].colour = pack_at(g, colours, i);
    v[i].x = sprite_s16(points[i].x);
    v[i].y = sprite_s16(points[i].y);
    v[i].z = 0;
  }
  draw(g, kPrimFan, kVtxUvColourS16Through, count, v);
}

// ---- sprites ------------------------------------------------------------------------------

GAME_BODY(Sprite_DrawTransformed, void, GfxStateP gfx, Vec4CP position, Ptr<const f32> rect, Vec4CP colour, f32,
          f32 angle, Ptr<const f32> uvRect, MtxCP orientation) {
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  const Vec4P corners = frame.alloc<Vec4>(4);
  // The roll is applied first, in the sprite's own plane, and the orientation then turns the
  // result. Without a given orientation the current view's camera-facing matrix is used.
  Mtx_RotZ(g, m, angle);
  const MtxP turn = orientation ? MtxP(orientation.addr()) : ViewStateP(gfx->currentView).at(&ViewState::cameraFacing);
  Mtx_Mul(g, m, m, turn);

  const f32 unit = k_SpriteTransformedUnit;
  const f32 x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  // rect is measured from the sprite's centre, and both axes are negated. For (-8, -4, 8, 4) the
  // corners are (8, 4), (-8, 4), (-8, -4) and (8, -4).
  const f32 cx[4] = {-x0, -x1, -x1, -x0}, cy[4] = {-y0, -y0, -y1, -y1};
  for (s32 k = 0; k < 4; ++k) {
    corners[k] = Vec4{cx[k], cy[k], 0.0f, unit};
    Mtx_TransformVec4(g, corners + k, corners + k, m);
  }

  // Draw order c3, c2, c1, c0, with the texture rectangle's corners (or 0 and the unit).
  f32 u[4], v[4];
  if (uvRect) {
    const f32 tu0 = uvRect[0], tv0 = uvRect[1], tu1 = uvRect[2], tv1 = uvRect[3];
    // Listed in draw order, so corner c1 receives (tu0, tv0). In the example above that is the
    // corner at negative x and positive y.
    const f32 su[4] = {tu1, tu0, tu0, tu1}, sv[4] = {tv1, tv1, tv0, tv0};
    for (s32 i = 0; i < 4; ++i) u[i] = su[i], v[i] = sv[i];
  } else {
    const f32 su[4] = {unit, 0.0f, 0.0f, unit}, sv[4] = {unit, unit, 0.0f, 0.0f};
    for (s32 i = 0; i < 4; ++i) u[i] = su[i], v[i] = sv[i];
  }
  // The quad stands around its centre: every caller loads the identity world matrix and passes the
  // centre relative to the camera, so the centre is what places the sprite in the view.
  const Vec4 at = *position;
  const auto vtx = alloc_vertices<VtxUvFloat3D>(g, 4);
  for (s32 i = 0; i < 4; ++i) {
    // The centre is added after the rotation, so the sprite turns about its own centre and not
    // about the origin.
    const Vec4 c = corners[3 - i];
    vtx[i] = VtxUvFloat3D{u[i], v[i], c.x + at.x, c.y + at.y, c.z + at.z};
  }
  const GeListP list = ge_current_list();
  // This vertex format has no colour of its own, so the tint is GE state. It has to be set before
  // the draw and put back to the frame's base colour after it, or later draws without vertex
  // colours would inherit it.
  ge_copy<GeOp::SetColor, kGeSprite>(g, list, sprite_pack(g, colour));
  draw(g, kPrimFan, kVtxUvFloat3D, 4, vtx);
  ge_copy<GeOp::SetColor, kGeSprite>(g, ge_current_list(), *g_FrameBaseColor);
}

GAME_BODY(Sprite_DrawRect, void, GfxStateP, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uvRect) {
  // A GE sprite takes just two opposite corners and fills the upright rectangle between them,
  // which is why rotation needs the four-vertex routine below.
  const auto v = alloc_vertices<VtxUvColourS16Through>(g, 2);
  const u32 c = sprite_pack(g, colour);
  const f32 bound = k_SpriteRectUvBound;
  for (s32 i = 0; i < 2; ++i) {
    v[i].u = uvRect ? sprite_uv16(uvRect[2 * i], bound) : 0;
    v[i].v = uvRect ? sprite_uv16(uvRect[2 * i + 1], bound) : 0;
    v[i].colour = c;
    v[i].x = sprite_s16(rect[2 * i]);
    v[i].y = sprite_s16(rect[2 * i + 1]);
    v[i].z = 0;
  }
  draw(g, kPrimSprites, kVtxUvColourS16Through, 2, v);
}

GAME_BODY(Sprite_DrawRotated, void, GfxStateP, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uvRect, f32 angle) {
  const f32 h = k_SpriteHalf;
  const f32 x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const f32 cx = (x0 + x1) * h, cy = (y0 + y1) * h;
  const f32 hw = (x1 - x0) * h, hh = (y0 - y1) * h;
  const f32 c = ::cosf(angle), s = ::sinf(angle);
  // Two rotated offsets are enough, since the other two corners mirror them through the centre.
  // With k_SpriteHalf at 0.5, rect (0, 0, 20, 10) has centre (10, 5), hw 10 and hh -5; angle 0
  // gives (20, 0), (0, 0), (0, 10) and (20, 10).
  const f32 ax = c * hw - s * hh, ay = c * hh + s * hw;
  const f32 bx = -c * hw - s * hh, by = c * hh - s * hw;
  const f32 px[4] = {cx + ax, cx + bx, cx - ax, cx - bx}, py[4] = {cy + ay, cy + by, cy - ay, cy - by};

  f32 tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
  if (uvRect) tu0 = uvRect[0], tv0 = uvRect[1], tu1 = uvRect[2], tv1 = uvRect[3];
  const f32 u[4] = {tu0, tu1, tu1, tu0}, v[4] = {tv0, tv0, tv1, tv1};

  const auto vtx = alloc_vertices<VtxUvColourFloatThrough>(g, 4);
  const u32 packed = sprite_pack(g, colour);
  const f32 bound = k_SpriteRotatedUvBound;
  // Positions stay floats here, so a slow rotation does not jump from pixel to pixel; only the
  // texture coordinates are cut to whole texels.
  for (s32 i = 0; i < 4; ++i)
    vtx[i] = VtxUvColourFloatThrough{sprite_uv16(u[i], bound), sprite_uv16(v[i], bound), packed, px[i], py[i], 0.0f};
  draw(g, kPrimFan, kVtxUvColourFloatThrough, 4, vtx);
}

GAME_BODY(Sprite_DrawRectStrips, void, GfxStateP gfx, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uvRect,
          s32 strips) {
  // Also keeps the divisions by n below away from zero.
  if (strips < 1) return;
  GuestFrame frame(g);
  const Ptr<f32> strip = frame.alloc<f32>(4), slice = frame.alloc<f32>(4);
  const f32 n = static_cast<f32>(strips);
  // Cuts the rectangle into upright strips of equal width: 480 pixels in 15 strips gives 32 each,
  // with the texture range divided the same way.
  const f32 dx = (rect[2] - rect[0]) / n;
  strip[0] = rect[0];
  strip[1] = rect[1];
  strip[2] = rect[0] + dx;
  strip[3] = rect[3];
  f32 du = 0.0f;
  if (uvRect) {
    du = (uvRect[2] - uvRect[0]) / n;
    slice[0] = uvRect[0];
    slice[1] = uvRect[1];
    slice[2] = uvRect[0] + du;
    slice[3] = uvRect[3];
  }
  for (s32 k = 0; k < strips; ++k) {
    // The same two scratch rectangles serve every strip, because Sprite_DrawRect copies them into
    // its vertices before it returns. Without a texture rectangle slice is never filled, so null
    // is passed on instead.
    Sprite_DrawRect(g, gfx, strip, colour, uvRect ? Ptr<const f32>(slice) : Ptr<const f32>(0));
    // Both edges advance by the same additions, so one strip's right edge equals the next one's
    // left edge exactly. After truncation to pixels neighbours still meet without a gap or
    // overlap.
    strip[0] = strip[0] + dx;
    strip[2] = strip[2] + dx;
    if (!uvRect) continue;
    slice[0] = slice[0] + du;
    slice[2] = slice[2] + du;
  }
}

// ---- built-in text measures ---------------------------------------------------------------

GAME_BODY(Draw_TextAsciiWidth, s32, GfxStateP, Ptr<const char> text, u32) {
  // Counts bytes times a fixed advance and drops the fraction of the total, not of each character.
  // A line break in the text counts like any other byte.
  return alx_trunc_w_s(static_cast<f32>(libc::strlen(g, text)) * k_TextAsciiAdvance);
}

GAME_BODY(Draw_TextAsciiHeight, s32) { return 16; }
