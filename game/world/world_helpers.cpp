// The world's small shared helpers: vector operations on the vector unit, the colour packer,
// translation matrices and the graphics-state accessors.
#include <cstring>

#include "game/gfx/frame/gfx_core.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"
#include "runtime/core/vfpu_math.h"

namespace {

// The diagonal of a translation matrix (chosen: the image's constant has no known address).
constexpr f32 kTranslationDiagonal = 1.0f;

// One channel of a packed colour: the component times the scale, truncated toward zero as the
// FPU does it (0x7FFFFFFF out of range or for a NaN).
u32 pack_channel(f32 v, f32 scale) { return static_cast<u32>(alx_trunc_w_s(v * scale)); }

}  // namespace

GAME_BODY(Vec3_Normalize, void, Ptr<Vec4> dst, Ptr<const Vec4> src) {
  const Vec4 v = *src;
  const f32 xyz[3] = {v.x, v.y, v.z};
  const f32 q = vfpu_dot(xyz, xyz, 3);
  const f32 s = q == 0.0f ? 0.0f : vfpu_rsq(q);
  *dst = Vec4{v.x * s, v.y * s, v.z * s, v.w};
}

// The fourth lane is stored without being computed: the destination keeps its w.
GAME_BODY(Vec3_Subtract, void, Ptr<Vec4> dst, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Vec4 x = *a, y = *b;
  dst->x = x.x - y.x;
  dst->y = x.y - y.y;
  dst->z = x.z - y.z;
}

GAME_BODY(Vec3_Add, void, Ptr<Vec4> dst, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Vec4 x = *a, y = *b;
  dst->x = x.x + y.x;
  dst->y = x.y + y.y;
  dst->z = x.z + y.z;
}

GAME_BODY(Vec3_Scale, void, Ptr<Vec4> dst, Ptr<const Vec4> src, f32 s) {
  const Vec4 v = *src;
  *dst = Vec4{v.x * s, v.y * s, v.z * s, v.w};
}

GAME_BODY(Color_PackRgba, u32, Ptr<const Vec4> rgba) {
  const Vec4 c = *rgba;
  const f32 k = k_ColorPackScale;
  return pack_channel(c.x, k) | pack_channel(c.y, k) << 8 | pack_channel(c.z, k) << 16 | pack_channel(c.w, k) << 24;
}

GAME_BODY(Mtx_MakeTranslation, void, Ptr<Mtx> dst, f32 x, f32 y, f32 z) {
  const f32 c = kTranslationDiagonal;
  *dst = Mtx{{{c, 0, 0, 0}, {0, c, 0, 0}, {0, 0, c, 0}, {x, y, z, c}}};
}

GAME_BODY(Gfx_SetRenderFlags, void, Ptr<GfxState> gfx, u32 bits, u32 mask) {
  gfx->renderFlags = static_cast<u16>((gfx->renderFlags & ~mask) | bits);
}

GAME_BODY(Gfx_GetFlagByte, s32, Ptr<GfxState> gfx) { return gfx->ditherIndex; }

GAME_BODY(Gfx_GetVramArea, u32, Ptr<GfxState> gfx) { return gfx->vramWorkArea; }

// The texture file's element table follows its 16-byte header; an element's texels follow its
// own 16-byte header, and its palette the texels.
GAME_BODY(Gfx_LookupTexture, u32, Ptr<GfxState> gfx, s32 id, s32 element, Ptr<u32> image, Ptr<u32> palette) {
  if (id < 0 || id >= static_cast<s32>(kGfxTextureSlots)) return 0;
  const u32 block = gfx_texture_record(gfx, static_cast<u32>(id))->file;
  if (!block) return 0;
  const u32 h = block + load<u32>(block + 16 + 4 * static_cast<u32>(element));
  if (image) *image = h + 16;
  if (palette) *palette = h + 16 + load<u32>(h);
  return h;
}
