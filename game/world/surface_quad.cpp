// The surface quad: a textured quad on the plane of height 0, placed from its heading,
// elevation, length and distance factor and the camera's height, clipped to the view on the CPU.
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/world/tile_objects.h"

// Sets the quad's placement once and hands the cursor back unchanged: nothing is built here,
// because the vertices are allocated anew at each draw.
GAME_BODY(Terrain_InitSurfaceQuad, u32, SurfaceQuadP quad, u32 cursor, u32 texture) {
  quad->texture = texture;
  quad->heading = kSurfaceQuadHeading;
  quad->elevation = kSurfaceQuadElevation;
  quad->length = kSurfaceQuadLength;
  quad->distance = kSurfaceQuadDistance;
  quad->colour = kSurfaceQuadColour;
  return cursor;
}

GAME_BODY(Terrain_DrawSurfaceQuad, void, SurfaceQuadP quad, Ptr<const Vec4> camera) {
  const GfxStateP gfx = g_Gfx.ptr();
  // The CPU already makes the positions camera-relative, so the world matrix must add nothing to
  // them.
  GeList_Call(g, ge_current_list(), g_GeIdentityWorldList.addr);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_ApplyMaterial(g, gfx, 3, 6);
  Gfx_BindTexture(g, gfx, static_cast<s32>(quad->texture), 0);
  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateFog);
  GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
  Gfx_SetDepthRange(g, list, 0, 0);
  GeList_SetColor(g, list, quad->colour);
  Terrain_PlaceSurfaceQuad(g, quad, camera);
  // The current list is fetched again after the draw. Fog ends up enabled whatever its state on
  // entry.
  list = ge_current_list();
  GeList_Enable(g, list, kGeStateFog);
  GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
  Gfx_SetDepthRange(g, list, 0, 1);
}

GAME_BODY(Terrain_PlaceSurfaceQuad, void, SurfaceQuadP quad, Ptr<const Vec4> camera) {
  const f32 cam_y = camera->y;
  const f32 c = std::cos(quad->elevation);
  const f32 d = c * quad->distance * kSurfaceQuadK1 * kSurfaceQuadK2;
  // The push grows towards d as the camera rises. With a cosine of 0, d is 0 too, so there is no
  // push and width is P × length.
  const f32 pushed = d - (kSurfaceQuadP / (cam_y + kSurfaceQuadK3)) * d;
  const f32 width = (kSurfaceQuadP - c) * quad->length + d * c;
  GuestFrame f(g);
  // Clipping a convex polygon can add a vertex per plane, so these arrays need room for more than
  // the four corners.
  const Ptr<Vec4> pos = f.alloc<Vec4>(kSurfaceQuadClipVertices), tex = f.alloc<Vec4>(kSurfaceQuadClipVertices);
  constexpr f32 P = kSurfaceQuadP, M = kSurfaceQuadM;
  const Vec4 corners[4] = {{M, 0, P, P}, {M, 0, M, P}, {P, 0, M, P}, {P, 0, P, P}};
  const Vec4 uvs[4] = {{0, 0, 0, 0}, {P, 0, 0, 0}, {P, P, 0, 0}, {0, P, 0, 0}};
  const MtxP m = f.alloc<Mtx>(), rot = f.alloc<Mtx>();
  Mtx_MakeScale(g, m, width, P, quad->length);
  Mtx_RotY(g, rot, quad->heading);
  Mtx_Mul(g, m, m, rot);
  // Written after the rotation so that the offset is not itself rotated. Heading 0 gives (pushed,
  // −cam_y, 0); the camera's x and z play no part, so the quad follows it horizontally.
  m->m[3][0] = std::cos(quad->heading) * pushed;
  m->m[3][1] = -cam_y;
  m->m[3][2] = -std::sin(quad->heading) * pushed;
  for (s32 i = 0; i < 4; ++i) {
    pos[i] = corners[i];
    tex[i] = uvs[i];
    Mtx_TransformVec4(g, pos + i, pos + i, m);
  }
  Terrain_EmitClippedQuad(g, quad, pos, tex);
}

// The fan is emitted whatever the clipper leaves: with fewer than three vertices the GE draws
// nothing.
GAME_BODY(Terrain_EmitClippedQuad, void, SurfaceQuadP quad, Ptr<Vec4> positions, Ptr<Vec4> tex) {
  (void)quad;
  // Clips both arrays in place, keeping each texture coordinate paired with its position.
  const s32 n = Model_ClipPolygon(g, positions, tex, 4, kSurfaceQuadClipPlanes, kSurfaceQuadClipSet);
  // Copied to frame memory because the caller's arrays are scratch. Each vertex is five floats, u
  // and v first: n = 5 takes 100 bytes.
  const u32 buffer = FrameMem_Alloc(g, n * 20, 16);
  for (s32 i = 0; i < n; ++i) {
    const u32 v = buffer + 20 * static_cast<u32>(i);
    const Vec4 p = positions[i], t = tex[i];
    store<f32>(v, t.x);
    store<f32>(v + 4, t.y);
    store<f32>(v + 8, p.x);
    store<f32>(v + 12, p.y);
    store<f32>(v + 16, p.z);
  }
  // Primitive 5 is a triangle fan, so n vertices give n − 2 triangles.
  GeList_DrawArray(g, ge_current_list(), 5, kSurfaceQuadVertexType, n, 0, buffer);
}
