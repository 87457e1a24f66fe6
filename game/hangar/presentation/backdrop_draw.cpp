// The backdrop's four drawers: the surround mesh straight from the video-memory copy, the lamp
// billboards from one shared four-vertex block, the placed mesh transformed, clipped and
// re-emitted polygon by polygon, and the screen overlay's three sprite layers.
#include <algorithm>

#include "game/engine/math/color.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/presentation/backdrop_mesh.h"
#include "game/hangar/presentation/presentation.h"
#include "game/world/world_helpers.h"

namespace {

constexpr u32 kPrimTriangles = 0x04030000;
constexpr u32 kPrimFan = 0x04050000;
constexpr u32 kPrimSprites = 0x04060000;
constexpr u32 kPrimFan4 = kPrimFan | 4;
constexpr u32 kPrimSprite = kPrimSprites | 2;
// A PRIM's vertex count has 16 bits: a longer triangle list is split.
constexpr u32 kPrimMaxTriangles = 0xFFFF / 3;
// Passed where a texture id goes, for the one layer that draws a flat colour and takes no texels.
constexpr s32 kBackdropDrawNoTexture = 512;
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u16 kLampTexMax = 0xFFFF;

GfxStateP gfx() { return g_Gfx.ptr(); }
// The binder takes an id that fits in 16 bits, so the upper half of the registry value is dropped
// here: 0x00030046 gives 0x46.
s32 texture_id(u32 registry_value) { return static_cast<s32>(registry_value & 0xFFFF); }

// BASE and VADDR for a vertex block.
void vertex_address(Game g, GeListP list, u32 a) {
  // A GE command has room for 24 bits of argument, so a 32-bit address needs two words. BASE
  // supplies the high bits and must come before VADDR, which combines with it.
  GeList_PutWord(g, list, ge_base_word(a));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(a));
}

// ---- the overlay ----------------------------------------------------------------------------

struct Sprite {
  s16 x0, y0, x1, y1;
  u16 u0, v0, u1, v1;
  u32 colour;
};

// The GE's sprite primitive builds an axis-aligned rectangle from two opposite corners, so two
// vertices are enough. Both get the same colour, which keeps the fill even.
void put_sprite(HangarOverlayVertexP v, const Sprite& s) {
  v[0].u = s.u0, v[0].v = s.v0, v[0].colour = s.colour, v[0].x = s.x0, v[0].y = s.y0;
  v[1].u = s.u1, v[1].v = s.v1, v[1].colour = s.colour, v[1].x = s.x1, v[1].y = s.y1;
}

// Sixteen columns 32 pixels apart span the full 512-pixel width. The ninth row starts at 256 and
// its dots end at 263, still inside the 278-pixel height.
constexpr s32 kGridColumns = 16, kGridRows = 9, kGridStep = 32, kGridDot = 7;
constexpr s32 kGridSprites = kGridColumns * kGridRows;
// The texel rectangle is 7 by 7, the same as kGridDot, so a dot is drawn at one texel per pixel.
// Change the two together.
constexpr u16 kGridU0 = 169, kGridV0 = 202, kGridU1 = 176, kGridV1 = 209;
constexpr u32 kGridColour = 0x7F7F7F7F;
constexpr s32 kGridTexture = 70;
constexpr s16 kScreenW = 512, kScreenH = 278;
// The top byte is alpha: 0x33 is 51 of 255, about a fifth.
constexpr u32 kTintColour = 0x33B8AE64;
constexpr u16 kPictureU0 = 0, kPictureV0 = 196, kPictureU1 = 63, kPictureV1 = 255;

// One depth-sorted object holding `count` sprites: its texture, material and block.
template <typename Fill>
void overlay_layer(Game g, f32 depth, s32 texture, s32 material, bool colour_off, s32 count, Fill fill) {
  Gfx_BeginObject(g, gfx(), depth);
  // Read after the object is opened, so the layer's commands go to the list that is current inside
  // it.
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kHangarOverlayVertexType);
  Gfx_BindTexture(g, gfx(), texture, 0);
  Gfx_ApplyMaterial(g, gfx(), material, 6);
  if (colour_off) GeList_SetColor(g, list, 0);
  const u32 bytes = static_cast<u32>(count) * 2 * sizeof(HangarOverlayVertex);
  const HangarOverlayVertexP block(FrameMem_Alloc(g, static_cast<s32>(bytes), 16));
  fill(block);
  vertex_address(g, list, block.addr());
  // The vertex address is set once for the block. Each PRIM moves it on by two vertices, so fill
  // must lay the sprites out back to back.
  for (s32 i = 0; i < count; ++i) GeList_PutWord(g, list, kPrimSprite);
  Gfx_EndObject(g, gfx());
}

}  // namespace

GAME_BODY(HangarView_DrawMesh, void, ObjectP o) {
  const HangarBackdropWorkP w = backdrop_work(o);
  // Without a mesh, creation skips set_up_mesh and the work area's mesh and vertex pointers are
  // never filled in, so nothing may be read through them before this test.
  if (!*g_HangarBackdropMesh) return;
  const MeshSpan span = backdrop_mesh_span(w->surroundMesh, w->surroundVerts);
  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateLighting);
  GeList_FrontFace(g, list, 1);
  GeList_PutWord(g, list, kHangarMeshVertexType);
  // The copied vertices keep the file's coordinates, so the scale is applied by the matrix. It
  // holds no translation: unlike the lamps and the placed mesh, the surround has no camera
  // position subtracted.
  GeList_SetMatrix(g, list, 2, g_HangarBackdropScale.ptr());
  Gfx_ApplyMaterial(g, gfx(), 0, 0);
  // The surround takes the odd entry of a texture pair and the placed mesh the even one. Set 0
  // gives entry 1, and set 2, used while the view state is 0, gives entry 5.
  Gfx_BindTexture(g, gfx(), texture_id((*g_HangarBackdropTex)[2 * w->textureSet + 1]), 0);
  vertex_address(g, list, w->surroundVerts.addr());
  // The GE moves the vertex address on after each PRIM: the quads follow the triangles.
  for (u32 left = span.triangles; left > 0;) {
    // For 30000 triangles the first PRIM takes 21845 (65535 vertices) and the second the other
    // 8155. A larger count would spill into the primitive type bits.
    const u32 n = std::min(left, kPrimMaxTriangles);
    GeList_PutWord(g, list, kPrimTriangles | 3 * n);
    left -= n;
  }
  // A fan cannot hold separate quads, so each quad gets its own PRIM of four vertices.
  for (u32 q = 0; q < span.quads; ++q) GeList_PutWord(g, list, kPrimFan4);
  GeList_FrontFace(g, list, 0);
}

GAME_BODY(HangarView_DrawModelB, void, ObjectP o) {
  const HangarBackdropWorkP w = backdrop_work(o);
  if (!*g_HangarBackdropMesh) return;
  // All lamps share this block. The corners are turned towards the camera once, so each lamp needs
  // only its own translation.
  const HangarBackdropVertexP quad(FrameMem_Alloc(g, 4 * sizeof(HangarBackdropVertex), 16));
  GuestFrame f(g);
  const Vec4P corner = f.alloc<Vec4>(), out = f.alloc<Vec4>();
  const f32 p = kHangarLampP, q = kHangarLampQ, v = kHangarLampWeight;
  const Vec4 corners[4] = {{p, q, 0.0f, v}, {p, p, 0.0f, v}, {q, p, 0.0f, v}, {q, q, 0.0f, v}};
  const u16 us[4] = {0, 0, kLampTexMax, kLampTexMax}, vs[4] = {0, kLampTexMax, kLampTexMax, 0};
  const MtxP billboard = g_ViewState.ptr().at(&ViewState::cameraFacing);
  for (s32 i = 0; i < 4; ++i) {
    *corner = corners[i];
    Mtx_TransformVec4(g, out, corner, billboard);
    quad[i].x = out->x, quad[i].y = out->y, quad[i].z = out->z;
    quad[i].colour = kWhite;
    quad[i].u = us[i], quad[i].v = vs[i];
  }

  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateLighting);
  // With the depth test off, lamps cover whatever is already drawn. The handler draws the placed
  // mesh after them, so it can still cover a lamp.
  GeList_Disable(g, list, kGeStateDepthTest);
  GeList_FrontFace(g, list, 1);
  // The quad shows whichever way its corners wind once turned.
  GeList_Disable(g, list, kGeStateCull);
  GeList_PutWord(g, list, kHangarMeshVertexType);
  Gfx_ApplyMaterial(g, gfx(), 3, 0);
  Gfx_BindTexture(g, gfx(), texture_id(*g_HangarBackdropLampTex), 0);

  const MtxP m = f.alloc<Mtx>();
  Mtx_Identity(g, m);
  const Vec4 camera = backdrop_camera_position(g);
  const HangarBackdropNodeP node = w->surroundNode;
  const s32 count = w->lampBlock->count;
  for (s32 i = 0; i < count; ++i) {
    const HangarBackdropPointP point = w->lampPoints + i;
    // Only the lamp point is scaled; the node's position is added as stored. The rest of the
    // matrix stays identity, so just this row changes between lamps.
    m->m[3][0] = kHangarLampScale * point->x + node->x - camera.x;
    m->m[3][1] = kHangarLampScale * point->y + node->y - camera.y;
    m->m[3][2] = kHangarLampScale * point->z + node->z - camera.z;
    m->m[3][3] = v;
    GeList_SetMatrix(g, list, 2, m);
    // Set again for each lamp, because the previous PRIM left the address just past the quad's
    // four vertices.
    vertex_address(g, list, quad.addr());
    GeList_PutWord(g, list, kPrimFan4);
  }
  GeList_FrontFace(g, list, 0);
  GeList_Enable(g, list, kGeStateCull);
  GeList_Enable(g, list, kGeStateDepthTest);
  GeList_Enable(g, list, kGeStateLighting);
}

GAME_BODY(HangarView_DrawPlacedMesh, void, ObjectP o) {
  const HangarBackdropWorkP w = backdrop_work(o);
  if (!*g_HangarBackdropMesh) return;
  GuestFrame f(g);
  // Clipping works in place and can add vertices, so the three arrays are sized for its largest
  // result, not for the three that go in.
  const Vec4P pos = f.alloc<Vec4>(kClipMaxVertices), uv = f.alloc<Vec4>(kClipMaxVertices),
              colour = f.alloc<Vec4>(kClipMaxVertices);
  const MtxP identity = f.alloc<Mtx>();
  Mtx_Identity(g, identity);

  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateLighting);
  GeList_FrontFace(g, list, 0);
  GeList_PutWord(g, list, kHangarPlacedVertexType);
  // Positions are already scaled and offset on the CPU before clipping, so the GE must not
  // transform them a second time.
  GeList_SetMatrix(g, list, 2, identity);
  Gfx_ApplyMaterial(g, gfx(), 2, 0);
  Gfx_BindTexture(g, gfx(), texture_id((*g_HangarBackdropTex)[2 * w->textureSet]), 0);

  // Computed by the late update as the scaled node position less the camera, so that message has
  // to run before this draw.
  const Vec4 offset = *g_HangarBackdropOffset;
  // One polygon: its three vertices built, clipped and, when something is left, emitted as a fan.
  const auto polygon = [&](HangarBackdropVertexP a, HangarBackdropVertexP b, HangarBackdropVertexP c) {
    const HangarBackdropVertexP in[3] = {a, b, c};
    for (s32 k = 0; k < 3; ++k) {
      const HangarBackdropVertexP s = in[k];
      pos[k] = Vec4{static_cast<f32>(static_cast<f64>(s->x) * kHangarPlacedScale + static_cast<f64>(offset.x)),
                    static_cast<f32>(static_cast<f64>(s->y) * kHangarPlacedScale + static_cast<f64>(offset.y)),
                    static_cast<f32>(static_cast<f64>(s->z) * kHangarPlacedScale + static_cast<f64>(offset.z)),
                    kHangarPlacedWeight};
      uv[k] = Vec4{static_cast<f32>(s->u) * kHangarTexScale, static_cast<f32>(s->v) * kHangarTexScale, 0.0f, 0.0f};
      // Colours are split into floats so that vertices made by the clip can get blended values;
      // they are packed again on output.
      Color_ToFloat4(g, colour + k, s->colour);
    }
    const s32 n = Model_ClipMesh(g, pos, uv, colour, 3, 63, 1);
    // Fewer than three vertices means the triangle was clipped away, and returning here avoids
    // allocating a block for it.
    if (n < 3) return;
    const HangarPlacedVertexP out(FrameMem_Alloc(g, n * static_cast<s32>(sizeof(HangarPlacedVertex)), 16));
    for (s32 k = 0; k < n; ++k) {
      // Stored coordinates are scaled by kHangarTexScale before the clip and doubled only here, so
      // the clip works on the undoubled values.
      out[k].u = 2.0f * uv[k].x;
      out[k].v = 2.0f * uv[k].y;
      out[k].colour = Color_PackRgba(g, colour + k);
      out[k].x = pos[k].x, out[k].y = pos[k].y, out[k].z = pos[k].z;
    }
    list = ge_current_list();
    vertex_address(g, list, out.addr());
    // The clipped polygon is convex, so one fan covers it: five vertices make three triangles.
    GeList_PutWord(g, list, kPrimFan | static_cast<u32>(n));
  };

  const MeshSpan span = backdrop_mesh_span(w->placedMesh, w->placedVerts);
  const HangarBackdropVertexP v = w->placedVerts;
  s32 i = 0;
  // Vertices go in reverse of their stored order, which flips the winding. This goes with front
  // face 0 above, where the surround is drawn in stored order with front face 1.
  for (u32 t = 0; t < span.triangles; ++t, i += 3) polygon(v + (i + 2), v + (i + 1), v + i);
  // The index i carries on from the triangles: after 10 of them the first quad starts at vertex
  // 30. It is split along the diagonal from 0 to 2, into 32, 31, 30 and 33, 32, 30.
  for (u32 q = 0; q < span.quads; ++q, i += 4) {
    polygon(v + (i + 2), v + (i + 1), v + i);
    polygon(v + (i + 3), v + (i + 2), v + i);
  }
  GeList_FrontFace(g, ge_current_list(), 0);
}

GAME_BODY(HangarView_DrawSprites, void) {
  if (hangar_view_state() < 0) return;  // the inspect view
  overlay_layer(g, kHangarOverlayDepths[0], texture_id(Res_GetById(g, kGridTexture)), 2, true, kGridSprites,
                [](HangarOverlayVertexP block) {
                  for (s32 x = 0; x < kGridColumns; ++x)
                    for (s32 y = 0; y < kGridRows; ++y) {
                      const s16 x0 = static_cast<s16>(kGridStep * x), y0 = static_cast<s16>(kGridStep * y);
                      // Sprites are stored column by column, two vertices each. Column 2, row 3 is
                      // sprite 21, so it fills vertices 42 and 43 and covers (64, 96) to (71,
                      // 103).
                      put_sprite(block + 2 * (kGridRows * x + y),
                                 {x0, y0, static_cast<s16>(x0 + kGridDot), static_cast<s16>(y0 + kGridDot), kGridU0,
                                  kGridV0, kGridU1, kGridV1, kGridColour});
                    }
                });
  overlay_layer(g, kHangarOverlayDepths[1], kBackdropDrawNoTexture, 2, false, 1, [](HangarOverlayVertexP block) {
    put_sprite(block, {0, 0, kScreenW, kScreenH, 0, 0, 0, 0, kTintColour});
  });
  const s32 picture = texture_id(Res_GetByName(g, k_HangarOverlayPictureName.ptr().begin()));
  overlay_layer(g, kHangarOverlayDepths[2], picture, 3, false, 1, [](HangarOverlayVertexP block) {
    // A 63 by 59 texel area is stretched over the whole screen.
    put_sprite(block, {0, 0, kScreenW, kScreenH, kPictureU0, kPictureV0, kPictureU1, kPictureV1, kWhite});
  });
}
