// Tracers: every live shot of a pool drawn as one textured triangle with its point at the shot
// and its broad end back along the velocity, turned about the line of flight toward the
// camera. The shots are sorted into four batches (light or heavy, far or near), each one object
// of the depth-sorted lists with one texture, one colour and one draw. And the lobbed shell's
// handler, which draws the shell as a short coloured line.
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/weapons/gun.h"
#include "game/weapons/projectile.h"
#include "game/engine/math/vec_value.h"

namespace {

// The reference point of Gun_RefDistSq stays in a vector-unit register between the two calls:
// the column register C730 (matrix 7, column 3, rows 0-3), chosen here.
constexpr u32 kRefMatrix = 7;
constexpr u32 kRefColumn = 3;
constexpr u32 ref_element(u32 row) { return (row << 5) | (kRefMatrix << 2) | kRefColumn; }

// Heavy tracers' reference life is gun 8's.
constexpr s32 kRefLifeGun = 8;
constexpr s32 kClasses = 4;
// The batches in drawing order: far light, far heavy, near light, near heavy.
constexpr u8 kBatchOrder[kClasses] = {1, 3, 2, 4};
constexpr u32 kLightColour = 0xFFFFFFFF;
constexpr u32 kHeavyColour = 0x7F7F7F7F;
constexpr s32 kTracerMaterial = 3;
constexpr s32 kTracerDepthMode = 7;
constexpr s32 kCullState = 5;
// BASE and CALL of the static matrix sub-list that Gfx_BuildStaticList builds at 0x08b952c0.
constexpr u32 kStaticListBase = 0x10080000;
constexpr u32 kStaticListCall = 0x0AB952C0;
constexpr s32 kPrimTriangles = 3;
constexpr u32 kVertexAlign = 16;
constexpr u32 kTracerVertices = 3;
// Texture coordinates in the GE's 16-bit form: 0x7FFF just below 1, 0x3FFF just below 0.5.
constexpr u16 kTexOne = 0x7FFF;
constexpr u16 kTexHalf = 0x3FFF;

constexpr s32 kShellMaterial = 3;
constexpr s32 kShellDepthMode = 6;

template <GeOp Op>
constexpr const auto& ge = ge_copy<Op, kGeBullets>;

Vec4 load3(u32 at) { return Vec4{::load<f32>(at), ::load<f32>(at + 4), ::load<f32>(at + 8), 0.0f}; }

// The width table holds one entry for each tracer kind 0, 1 and 2. The kind comes from the gun
// table (a mod or the table editor may set any): a kind outside them takes the nearest entry,
// light below 0 and heavy above 2 as the batches count them, instead of a word beside the table.
constexpr s8 kTracerKindLast = 2;
u32 tracer_width_slot(s8 kind) {
  return static_cast<u32>(kind < 0 ? 0 : kind > kTracerKindLast ? kTracerKindLast : kind);
}

bool heavy_class(u8 c) { return c >= 3; }
bool far_class(u8 c) { return c == 1 || c == 3; }

// One batch: the tracers of class c, `count` of them, in index order.
void draw_batch(Game g, GuestFrame& f, const TracerPool& pool, const TracerConsts& k, u8 c, u32 count, Vec4P camera,
                f32 ref_life) {
  const bool heavy = heavy_class(c);
  Gfx_BeginObject(g, g_Gfx.ptr(), far_class(c) ? k.far_depth : k.near_depth);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kTracerMaterial, kTracerDepthMode);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  ge<GeOp::SetColor>(g, ge_current_list(), heavy ? kHeavyColour : kLightColour);
  ge<GeOp::Disable>(g, ge_current_list(), kCullState);
  ge<GeOp::PutWord>(g, ge_current_list(), kStaticListBase);
  ge<GeOp::PutWord>(g, ge_current_list(), kStaticListCall);
  Gfx_BindTexture(g, g_Gfx.ptr(), heavy ? *g_TracerTexB : *g_TracerTexA, 0);
  const u32 vertices = FrameMem_Alloc(g, static_cast<s32>(sizeof(TracerVertex) * kTracerVertices * count),
                                      static_cast<s32>(kVertexAlign));

  const Vec4 cam = *camera;
  const Vec4 view = *g_ViewTarget;  // the view direction as the tracers read it
  const f32 heavy_tail = k.heavy_tail;
  const Vec4P point = f.alloc<Vec4>(), dir = f.alloc<Vec4>();
  u32 drawn = 0;
  for (u32 i = 0; i < kBulletCount; ++i) {
    const u32 r = pool.base + pool.stride * i;
    if (::load<u8>(r + pool.draw_class) != c) continue;
    const Vec4 vel = load3(r + pool.vel);
    if (std::abs(vel.x * view.x + vel.y * view.y + vel.z * view.z) < k.view_dot) continue;

    const Vec4 pos = load3(r + pool.pos);
    const s8 kind = ::load<s8>(r + pool.tracer_kind);
    const Vec4 e = vec::sub3(pos, cam);
    *dir = Vec4{vel.y * e.z - vel.z * e.y, vel.z * e.x - vel.x * e.z, vel.x * e.y - vel.y * e.x, 0.0f};
    Vec4_Normalize(g, dir, dir);
    const f32 width = ::load<f32>(k.widths + 4 * tracer_width_slot(kind)) * k.width_factor;
    const Vec4 w = vec::scale3(*dir, width);
    f32 t = k.light_tail;
    if (heavy) {
      // A young heavy tracer's tail grows with its age.
      const f32 life = ::load<f32>(r + pool.life);
      t = ref_life - heavy_tail < life ? (ref_life - life) + k.heavy_growth : heavy_tail;
    }
    const Vec4 tail = vec::scale3(vel, t);
    const Vec4 b = vec::add3(pos, tail);
    const TracerVertexP v(vertices + sizeof(TracerVertex) * kTracerVertices * drawn);
    const struct {
      Vec4 at;
      u16 u, v;
    } corners[kTracerVertices] = {
        {vec::sub3(b, tail), 0, kTexHalf}, {vec::add3(b, w), kTexOne, 0}, {vec::sub3(b, w), kTexOne, kTexOne}};
    for (u32 n = 0; n < kTracerVertices; ++n) {
      const TracerVertexP out = v + static_cast<s32>(n);
      out->u = corners[n].u;
      out->v = corners[n].v;
      *point = corners[n].at;
      Gun_PutVertexPos(g, out, point, camera);
    }
    ++drawn;
  }
  ge<GeOp::Draw>(g, ge_current_list(), kPrimTriangles, kTracerVertexType, static_cast<s32>(kTracerVertices * drawn), 0u,
                 vertices);
  ge<GeOp::Enable>(g, ge_current_list(), kCullState);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// Without an active camera there is no view to draw in: nothing is drawn.
void draw_tracers(Game g, const TracerPool& pool, const TracerConsts& k) {
  const ObjectP cam = Camera_GetActive(g);
  if (!cam) return;
  const Vec4P camera = cam.at(&GameObject::pos);
  const f32 ref_life = Gun_PrmRow(g, kRefLifeGun)->life_scale * k.ref_life;
  Gun_LoadRefPoint(g, camera);

  u32 counts[kClasses + 1] = {};
  const f32 far_sq = k.far_sq;
  for (u32 i = 0; i < kBulletCount; ++i) {
    const u32 r = pool.base + pool.stride * i;
    u8 c = 0;
    if (::load<u8>(r + pool.live) != 0) {
      const bool far = far_sq < Gun_RefDistSq(g, Vec4P(r + pool.pos));
      const bool heavy = ::load<s8>(r + pool.tracer_kind) >= 2;
      c = static_cast<u8>(heavy ? (far ? 3 : 4) : (far ? 1 : 2));
    }
    ::store<u8>(r + pool.draw_class, c);
    ++counts[c];
  }

  GuestFrame f(g);
  for (u8 c : kBatchOrder)
    if (counts[c] > 0) draw_batch(g, f, pool, k, c, counts[c], camera, ref_life);
}

GAME_BODY(Gun_PutVertexPos, void, TracerVertexP v, Vec4P point, Vec4P ref) {
  const Vec4 d = vec::sub3(*point, *ref);
  v->x = d.x;
  v->y = d.y;
  v->z = d.z;
}

// lv.q of the point into the reference register.
GAME_BODY(Gun_LoadRefPoint, void, Vec4P point) {
  for (u32 row = 0; row < 4; ++row) g.ctx->v[ref_element(row)] = ::load<u32>(point.addr() + 4 * row);
}

GAME_BODY(Gun_RefDistSq, f32, Vec4P point) {
  const Vec4 p = *point;
  const f32 dx = p.x - vfpu_float(g.ctx->v[ref_element(0)]);
  const f32 dy = p.y - vfpu_float(g.ctx->v[ref_element(1)]);
  const f32 dz = p.z - vfpu_float(g.ctx->v[ref_element(2)]);
  return dx * dx + dy * dy + dz * dz;
}

// The line is sorted at the depth of the player's aircraft, not the shell's own. Without an
// active camera (or a player object) there is nothing to place it by: nothing is drawn.
GAME_BODY(Wpn_ShellHandler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: return Wpn_ShellCreate(g, o, 0, arg);
    case MSG_UPDATE: return Wpn_ShellUpdate(g, o, 1, arg);
    case MSG_DRAW10: break;
    default: return;
  }
  const ObjectP cam = Camera_GetActive(g);
  const ObjectP player = *g_PlayerTransform;
  if (!cam || !player) return;
  const Vec4 c = cam->pos;
  GuestFrame f(g);
  const Vec4P depth = f.alloc<Vec4>();
  *depth = vec::sub3(player->pos, c);
  Gfx_BeginObjectBounded(g, g_Gfx.ptr(), depth);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kShellMaterial, kShellDepthMode);
  const Vec4 v = o.as<Projectile>().at(&Projectile::work).as<ShellWork>()->velocity;
  const Vec4 a = vec::sub3(vec::sub3(o->pos, vec::scale3(v, k_ShellLineBack)), c);
  const Vec4 b = vec::add3(a, vec::scale3(v, k_ShellLineLength));
  const Ptr<Vec4> points = f.alloc<Vec4>(2), colours = f.alloc<Vec4>(2);
  points[0] = Vec4{a.x, a.y, a.z, 0.0f};
  points[1] = Vec4{b.x, b.y, b.z, 0.0f};
  const f32 red = k_ShellLineRed;
  const Vec4 colour{red, k_ShellLineGreen, k_ShellLineBlue, red};
  colours[0] = colour;
  colours[1] = colour;
  Draw_ColorLines3D(g, g_Gfx.ptr(), 2, points, colours);
  Gfx_EndObject(g, g_Gfx.ptr());
}
