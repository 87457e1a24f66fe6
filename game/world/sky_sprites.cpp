// The sky sprites: small textured quads placed by the C library's generator seeded with the
// stage's seed (so a stage always gets the same sprites), recorded once into a sub-list with
// their vertices inline and replayed every frame under a lift.
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/gfx/frame/list_slots.h"
#include "game/world/sky.h"
#include "game/world/world_helpers.h"

// Supplies the blend used for the sky's keys, and the backdrop's sprites. The blend weights its
// first operand by t, so t = 1 returns a, and it copies both operands before writing, so out may
// be one of them. SkySprites_Init and SkySprites_BuildList record the sprites into a command list
// whose address stays in the sprite record; SkySprites_Draw calls that list, so Init must have run
// first.
GAME_BODY(Vec4_Blend, void, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b, f32 t) {
  const Vec4 x = *a, y = *b;
  const f32 s = 1.0f - t;
  *out = Vec4{x.x * t + y.x * s, x.y * t + y.y * s, x.z * t + y.z * s, x.w * t + y.w * s};
}

GAME_BODY(Sky_GetMatrix, Ptr<Mtx>) { return g_SkyMatrix.ptr(); }

GAME_BODY(Sky_GetSpriteLift, f32) { return *g_SkySpriteLift; }

// A count past what the 8192-byte list holds is held to 92, a negative one to 0: the list
// would otherwise be written past its buffer.
GAME_BODY(SkySprites_Init, u32, SkySpritesP r, u32 buffer, u32 texture, s32 count, u32 colour, u32 seed) {
  r->texture = texture;
  r->count = std::clamp(count, 0, kSkySpritesMax);
  r->colour = colour;
  // With no sprites the buffer is handed back unused and r->list keeps its old value, which is why
  // SkySprites_Draw tests the count first.
  if (r->count == 0) return buffer;
  r->list = buffer;
  // The end is rounded up to 16 bytes: 0x1234 becomes 0x1240.
  return (SkySprites_BuildList(g, r, buffer, seed) + 15) & ~15u;
}

namespace {
u32 add_to_rgb(u32 colour, u32 r) {
  u32 out = 0xFF000000;
  // Adds r to each channel separately, so 0xF0 plus 0x20 wraps to 0x10 without carrying into the
  // next.
  for (u32 shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFF) + r) & 0xFF) << shift;
  return out;
}
}  // namespace

GAME_BODY(SkySprites_BuildList, u32, SkySpritesP r, u32 buffer, u32 seed) {
  GuestFrame f(g);
  const GeListP list = f.alloc<GeListContext>();
  guest_fill(list, 0, sizeof(GeListContext));
  GeList_Init(g, list, buffer, kSkySpriteListBytes);
  const s32 count = r->count;
  const u32 block = GeList_AllocInline(g, list, static_cast<u32>(count) * 4 * sizeof(SkySpriteVertex));
  GeList_PutWord(g, list, ge_base_word(block));
  GeList_PutWord(g, list, 0x1200019D);
  // The order of the random draws below is part of the layout: adding, removing or moving one
  // changes the sprites a given seed produces.
  libc::srand(g, seed);
  const MtxP m = f.alloc<Mtx>();
  const Ptr<Vec4> v = f.alloc<Vec4>();
  for (s32 i = 0; i < count; ++i) {
    const f32 heading = Rand_FloatRange(g, kSpriteTurnMin, kSpriteTurnMax);
    const f32 rise = Rand_FloatRange(g, kSpriteRiseMin, kSpriteRiseMax);
    const f32 roll = Rand_FloatRange(g, kSpriteTurnMin, kSpriteTurnMax);
    Mtx_FromEuler(g, m, heading, -rise, roll);
    *v = Vec4{0.0f, 0.0f, kSpriteDistance, 0.0f};
    Mtx_TransformVec4(g, v, v, m);
    // The turned distance vector becomes the matrix's translation, so the corners below rotate
    // about the sprite's centre and then move out to it.
    m->m[3][0] = v->x;
    m->m[3][1] = v->y;
    m->m[3][2] = v->z;
    const Ptr<SkySpriteVertex> first(block + static_cast<u32>(i) * 4 * sizeof(SkySpriteVertex));
    GeList_PutWord(g, list, 0x01000000 | ge_lo24(first.addr()));
    GeList_PutWord(g, list, kSkySpriteStrip);
    const f32 size = Rand_FloatRange(g, kSpriteSizeMin, kSpriteSizeMax);
    for (s32 j = 0; j < 4; ++j) {
      const f32 cx = (j & 1) ? kSpriteCornerB : kSpriteCornerA;
      const f32 cy = j >= 2 ? kSpriteCornerB : kSpriteCornerA;
      *v = Vec4{size * cx, size * cy, 0.0f, kSpriteSizeMax};
      Mtx_TransformVec4(g, v, v, m);
      const Ptr<SkySpriteVertex> out = first + j;
      out->u = (j & 1) ? 255 : 0;
      out->v = j >= 2 ? 255 : 0;
      out->colour = add_to_rgb(r->colour, static_cast<u32>(Rand_Range(g, 0, 64)));
      out->x = v->x;
      out->y = v->y;
      out->z = v->z;
    }
  }
  GeList_Ret(g, list);
  return GeList_GetWritePtr(g, list);
}

GAME_BODY(SkySprites_Draw, void, SkySpritesP r, f32 lift) {
  if (r->count == 0) return;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(r->texture), 0);
  GuestFrame f(g);
  const Ptr<Mtx> m = f.alloc<Mtx>();
  Mtx_MakeTranslation(g, m, 0.0f, lift, 0.0f);
  const GeListP list = ge_current_list();
  GeList_LoadWorldMatrix(g, list, m);
  GeList_Call(g, list, r->list);
}
