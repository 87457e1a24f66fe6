// The world-layer object's handler: creation of the placements' positions, the near list chosen
// after the camera moved, the two draw passes, and the far and near (clipped) draw paths.
#include <algorithm>

#include "game/engine/math/color.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/weapons/projectile.h"
#include "game/world/terrain.h"
#include "game/world/tile_objects.h"
#include "game/world/world_helpers.h"
#include "game/world/world_layer.h"

namespace {

// The storage's data area: the positions, then the element addresses.
Ptr<Vec4> world_layer_position(WorldLayerWorkP w, s32 i) {
  return Ptr<Vec4>(w->storage + offsetof(GameObject, pos)) + i;
}
// The addresses start 192 bytes after the positions, past all twelve 16-byte vectors. Entry 11
// sits at 192 + 44 = 236 and ends at 240, inside the storage's 256 bytes.
Ptr<u32> element_addr(WorldLayerWorkP w, s32 i) {
  return Ptr<u32>(w->storage + offsetof(GameObject, pos) + kWorldLayerElementAddrs) + i;
}

Ptr<WorldLayerPlacement> placement(u32 set, s32 i) {
  return Ptr<WorldLayerPlacement>(set + sizeof(WorldLayerSet) + static_cast<u32>(i) * sizeof(WorldLayerPlacement));
}
// Two steps: the placement's element field is an offset from the set to a 16-bit index, and that
// index picks a 32-byte record. With elements at 0x200 and index 3 the result is set + 0x260.
u32 element_of(u32 set, s32 i) {
  const u16 index = load<u16>(set + placement(set, i)->element);
  return set + Ptr<WorldLayerSet>(set)->elements + sizeof(WorldLayerElement) * index;
}
// The shape offset counts from the start of the set, not from the element that holds it.
Ptr<WorldLayerShape> shape_of(u32 set, u32 element) {
  return Ptr<WorldLayerShape>(set + Ptr<WorldLayerElement>(element)->shape);
}

// ---- creation and the near list ---------------------------------------------------------

void world_layer_create(Game g, ObjectP o) {
  const WorldLayerWorkP w = world_layer_work(o);
  w->set = Model_GetResByName(g, o, Ptr<const char>(k_WorldLayerSetName.addr));
  if (w->set == 0) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  w->storage = Obj_CreatePassive(g, o).addr();
  if (w->storage == 0) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  // The storage holds 12 placements: a set of more has its first 12.
  const u32 set = w->set;
  // A negative count becomes 0, so the loops over the placements do nothing.
  w->count = std::clamp<s32>(Ptr<WorldLayerSet>(set)->placements, 0, kWorldLayerPlacementsMax);
  for (s32 i = 0; i < w->count; ++i) {
    const Ptr<WorldLayerPlacement> p = placement(set, i);
    const u32 element = element_of(set, i);
    *element_addr(w, i) = element;
    // The tile origin supplies only x and z; the height is the sum of the three y offsets.
    const Ptr<TerrainTileOrigin> origin = Terrain_TileOrigin(g, p->tile);
    const Ptr<WorldLayerElement> e(element);
    const Ptr<WorldLayerShape> s = shape_of(set, element);
    *world_layer_position(w, i) =
        Vec4{origin->x + p->offset[0] + e->offset[0] + s->offset[0], p->offset[1] + e->offset[1] + s->offset[1],
             origin->z + p->offset[2] + e->offset[2] + s->offset[2], kWorldLayerPointW};
  }
  Obj_SetSubtype(g, o, 4);
}

// The placements within reach of the point on the ground below the camera, in order; at most
// the first 8.
void choose_near(Game g, ObjectP o) {
  const WorldLayerWorkP w = world_layer_work(o);
  // Cleared before the early returns, so with no active camera or a camera too high the list is
  // empty and main_draw treats every placement as far.
  for (s32 j = 0; j < kWorldLayerNearMax; ++j) w->near[j] = -1;
  const ObjectP camera = Camera_GetActive(g);
  if (!camera || w->storage == 0) return;
  if (kWorldLayerNearHeight < camera->pos.y) return;
  GuestFrame f(g);
  const Ptr<Vec4> d = f.alloc<Vec4>();
  s32 n = 0;
  // Walking i upwards keeps the list ascending, which the skip test in main_draw depends on.
  for (s32 i = 0; i < w->count && n < kWorldLayerNearMax; ++i) {
    const Vec4 p = *world_layer_position(w, i);
    *d = Vec4{p.x - camera->pos.x, p.y, p.z - camera->pos.z, p.w};
    // The y term is the placement's own height, not its height relative to the camera. A placement
    // 3000 away in x and 2000 in z at y 0 gives 13,000,000, below 16,000,000, so it is near
    // whatever the camera's height up to the limit.
    if (Vec3_LengthSq(g, d) < kWorldLayerNearDistanceSq) w->near[n++] = static_cast<s8>(i);
  }
}

// ---- drawing ----------------------------------------------------------------------------

// The world matrix the terrain's lists expect, and face order 0.
void restore(Game g) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  Mtx_MakeScale(g, m, kWorldLayerRestoreScale, kWorldLayerRestoreScale, kWorldLayerRestoreScale);
  const GeListP list = ge_current_list();
  GeWorldLayer_LoadWorldMatrix(g, list, m);
  GeWorldLayer_FrontFace(g, list, 0);
}

void draw_near(Game g, ObjectP o) {
  const WorldLayerWorkP w = world_layer_work(o);
  // A full list has no −1 at its end, so the bound on j is needed as well as the sign test.
  for (s32 j = 0; j < kWorldLayerNearMax && w->near[j] >= 0; ++j) WorldLayer_DrawClipped(g, o, w->near[j]);
}

void main_draw(Game g, ObjectP o) {
  const WorldLayerWorkP w = world_layer_work(o);
  if (w->storage == 0 || Terrain_SetTileObjectState(g, g_TileObjectDraw.ptr()) == 0) return;
  GeListP list = ge_current_list();
  GeWorldLayer_PutWord(g, list, kWorldLayerFarVertexType);
  GeWorldLayer_FrontFace(g, list, 1);
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  const u32 section = w->set + Ptr<WorldLayerSet>(w->set)->vertices;
  s32 j = 0;
  for (s32 i = 0; i < w->count; ++i) {
    // Both sequences ascend, so one cursor is enough. With five placements and a near list of 1,
    // 3, −1, the plain path draws 0, 2 and 4; the −1 never equals i.
    if (j < kWorldLayerNearMax && w->near[j] == i) {
      ++j;
      continue;
    }
    const Ptr<WorldLayerShape> s = shape_of(w->set, *element_addr(w, i));
    WorldLayer_BuildMatrix(g, m, o, i);
    WorldLayer_DrawMesh(g, m, section + s->first_vertex, s->triangles, s->quads);
  }
  list = ge_current_list();
  // The clipped vertices carry float texture coordinates instead of 16-bit ones, hence the other
  // vertex type. The face order changes too, because clip_triangle's callers pass the corners
  // reversed.
  GeWorldLayer_PutWord(g, list, kWorldLayerNearVertexType);
  GeWorldLayer_FrontFace(g, list, 0);
  draw_near(g, o);
  restore(g);
}

void near_draw(Game g, ObjectP o) {
  const WorldLayerWorkP w = world_layer_work(o);
  if (w->storage == 0 || Terrain_SetTileObjectState(g, g_TileObjectDraw.ptr()) == 0) return;
  GeListP list = ge_current_list();
  GeWorldLayer_FrontFace(g, list, 0);
  GeWorldLayer_PutWord(g, list, kWorldLayerNearVertexType);
  // The value 1 applies to the near placements only; it goes back to 0 after them so that later
  // drawing does not inherit it.
  Gfx_SetDepthRange(g, list, 1, -12);
  draw_near(g, o);
  Gfx_SetDepthRange(g, ge_current_list(), 0, -12);
  restore(g);
}

// One triangle of the stored vertices, reversed, clipped to the view and emitted as a fan of
// what is left; nothing for less than a triangle.
void clip_triangle(Game g, Ptr<const WorldLayerVertex> v, const s32 (&order)[3], const Vec4& t) {
  GuestFrame f(g);
  // Only three corners go in, but clipping can add some, so the arrays have room for 16.
  const Ptr<Vec4> pos = f.alloc<Vec4>(16), tex = f.alloc<Vec4>(16), colour = f.alloc<Vec4>(16);
  for (s32 k = 0; k < 3; ++k) {
    const WorldLayerVertex s = v[order[k]];
    pos[k] = Vec4{s.x + t.x, s.y + t.y, s.z + t.z, kWorldLayerClipW};
    tex[k] = Vec4{static_cast<f32>(s.u) * kWorldLayerUvFactor, static_cast<f32>(s.v) * kWorldLayerUvFactor, 0.0f, 0.0f};
    Color_ToFloat4(g, colour + k, s.colour);
  }
  // The clipped corners come back in the same three arrays, and n is their new number.
  const s32 n = Model_ClipMesh(g, pos, tex, colour, 3, 0x3F, 1);
  if (n < 3) return;
  const u32 block = FrameMem_Alloc(g, n * static_cast<s32>(kWorldLayerClippedBytes), 16);
  for (s32 k = 0; k < n; ++k) {
    const u32 at = block + static_cast<u32>(k) * kWorldLayerClippedBytes;
    // The doubling completes the scale: a stored u of 16384 becomes 0.25 above and 0.5 here.
    store<f32>(at, 2.0f * tex[k].x);
    store<f32>(at + 4, 2.0f * tex[k].y);
    store<u32>(at + 8, Color_PackRgba(g, colour + k));
    store<f32>(at + 12, pos[k].x);
    store<f32>(at + 16, pos[k].y);
    store<f32>(at + 20, pos[k].z);
  }
  const GeListP list = ge_current_list();
  // The base word carries the high address bits and must precede the vertex address word, which
  // holds only the low 24.
  GeWorldLayer_PutWord(g, list, ge_base_word(block));
  GeWorldLayer_PutWord(g, list, 0x01000000 | ge_lo24(block));
  // Primitive type 5 is a triangle fan, with the corner count in the low 16 bits; five corners
  // give 0x04050005.
  GeWorldLayer_PutWord(g, list, 0x04050000 | static_cast<u32>(n));
}

}  // namespace

GAME_BODY(WorldLayer_Handler, s32, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kWorldLayerMessages) return 0;
  switch (msg) {
    case MSG_CREATE: world_layer_create(g, o); break;
    // The near list is left to the post-update message, so update only asks for that message.
    case MSG_UPDATE: Obj_RequestPostUpdate(g, o); break;
    case MSG_POST_UPDATE: choose_near(g, o); break;
    case MSG_DESTROY:
      if (world_layer_work(o)->storage != 0) {
        Obj_DestroyPassive(g, ObjectP(world_layer_work(o)->storage));
        // Zeroing the address makes both draw passes return early and keeps a repeated destroy
        // from releasing the storage twice.
        world_layer_work(o)->storage = 0;
      }
      break;
    case kWorldLayerMsgMainDraw: main_draw(g, o); break;
    case kWorldLayerMsgNearDraw: near_draw(g, o); break;
    default: break;
  }
  return 0;
}

// Needs storage and an i below count, since only those positions were written; the draw passes
// test the storage before coming here.
GAME_BODY(WorldLayer_BuildMatrix, void, MtxP out, ObjectP o, s32 i) {
  Mtx_Identity(g, out);
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 p = *world_layer_position(world_layer_work(o), i);
  // Without a camera the subtraction uses zeros, so the translation is the plain world position.
  const Vec4 c = camera ? camera->pos : Vec4{};
  out->m[3][0] = p.x - c.x;
  out->m[3][1] = p.y - c.y;
  out->m[3][2] = p.z - c.z;
  out->m[3][3] = p.w - c.w;
}

GAME_BODY(WorldLayer_DrawMesh, void, MtxP matrix, u32 vertices, s32 triangles, s32 quads) {
  const GeListP list = ge_current_list();
  GeWorldLayer_SetMatrix(g, list, 2, matrix);
  // Address bits 24 to 27 move to bits 16 to 19. For 0x08912340 this word is 0x10080000 and the
  // next is 0x01912340.
  GeWorldLayer_PutWord(g, list, 0x10000000 | ((vertices >> 8) & 0xF0000));
  GeWorldLayer_PutWord(g, list, 0x01000000 | (vertices & 0xFFFFFF));
  if (triangles > 0) GeWorldLayer_PutWord(g, list, 0x04030000 | static_cast<u32>(3 * triangles));
  // Each quad is a fan of four. The GE advances its vertex address past what it has drawn, so the
  // quads follow the triangles without a new address.
  for (s32 q = 0; q < quads; ++q) GeWorldLayer_PutWord(g, list, 0x04050004);
}

GAME_BODY(WorldLayer_DrawClipped, void, ObjectP o, s32 i) {
  const WorldLayerWorkP w = world_layer_work(o);
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  WorldLayer_BuildMatrix(g, m, o, i);
  const Vec4 t{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]};
  // The translation was copied to t first and is added to each vertex on the CPU, so the GE gets
  // an identity matrix; otherwise it would be applied twice.
  Mtx_Identity(g, m);
  GeWorldLayer_SetMatrix(g, ge_current_list(), 2, m);
  const Ptr<WorldLayerShape> s = shape_of(w->set, *element_addr(w, i));
  const Ptr<const WorldLayerVertex> v(w->set + Ptr<WorldLayerSet>(w->set)->vertices + s->first_vertex);
  for (s32 k = 0; k < 3 * s->triangles; k += 3) clip_triangle(g, v, {k + 2, k + 1, k}, t);
  // With two triangles the quads start at vertex 6. Each quad is split along its 0–2 diagonal into
  // reversed triangles 2, 1, 0 and 3, 2, 0.
  const Ptr<const WorldLayerVertex> q = v + 3 * s->triangles;
  for (s32 k = 0; k < 4 * s->quads; k += 4) {
    clip_triangle(g, q, {k + 2, k + 1, k}, t);
    clip_triangle(g, q, {k + 3, k + 2, k}, t);
  }
}

// Leaves the state of the plain path, 16-bit texture coordinates and face order 1; the near path
// must switch both before it draws.
GAME_BODY(WorldLayer_SetupTexture, void, s32 texture) {
  Gfx_BindTexture(g, g_Gfx.ptr(), texture, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 0, 0);
  const GeListP list = ge_current_list();
  GeWorldLayer_Disable(g, list, kGeStateLighting);
  GeWorldLayer_FrontFace(g, list, 1);
  GeWorldLayer_PutWord(g, list, kWorldLayerFarVertexType);
}

// Looks the element up in the set again, so it needs w->set but not the storage.
GAME_BODY(WorldLayer_GetElement, u32, ObjectP o, s32 i) { return element_of(world_layer_work(o)->set, i); }
