// The flag marker: two camera-facing quads of light rising from the flag, one with a fixed
// texture and a team-coloured gradient, one whose texture scrolls and fades out towards the top.
// Both are clipped to the view and drawn as triangle fans from the frame list.
#include "game/engine/math/color.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"
#include "game/layer/guest_frame.h"
#include "game/multiplayer/modes/flags.h"
#include "game/player/camera.h"
#include "game/replay/replay_puppets.h"
#include "game/world/world_helpers.h"

namespace {

constexpr u32 kMarkerPlanes = 0x3F;
constexpr s32 kMarkerPlaneSet = 1;
constexpr u32 kMarkerSubListBase = 0x10080000;
constexpr u32 kMarkerAmbientRestore = 0x7f7f7f7f;
constexpr u32 kMarkerAmbient = 0xffffffff;  // chosen: the quads carry their own colours
constexpr s32 kMarkerMaterialA = 3, kMarkerMaterialB = 2, kMarkerDepthMode = 7;
constexpr u32 kMarkerPrimFan = 0x04050000;

// A quad before and after clipping: positions, texture coordinates and colours.
struct MarkerQuad {
  Ptr<Vec4> pos, uv, colour;
};

// The arrays get room for kClipMaxVertices although just four corners are filled in, because
// Model_ClipMesh is handed these same arrays and the clipped result is read back from them. They
// come from the caller's frame, since the quad is still in use after this helper returns.
MarkerQuad marker_alloc(GuestFrame& f) {
  return {f.alloc<Vec4>(kClipMaxVertices), f.alloc<Vec4>(kClipMaxVertices), f.alloc<Vec4>(kClipMaxVertices)};
}

Vec4 marker_add(const Vec4& a, const Vec4& side, f32 w) {
  return Vec4{a.x + w * side.x, a.y + w * side.y, a.z + w * side.z, a.w};
}

// The quad's four corners from the bottom point, the top point and two side offsets.
void marker_corners(MarkerQuad q, const Vec4& r, const Vec4& top, const Vec4& side, f32 wa, f32 wb) {
  q.pos[0] = marker_add(r, side, wa);
  q.pos[1] = marker_add(r, side, wb);
  q.pos[2] = marker_add(top, side, wb);
  q.pos[3] = marker_add(top, side, wa);
}

// The clipped quad's vertices in the frame list; their address.
u32 marker_vertices(Game g, MarkerQuad q, s32 n) {
  // A quad clipped away completely still gets an address, so the caller can go through the same
  // drawing steps and emit a fan of zero vertices.
  if (n <= 0) return FrameMem_Alloc(g, 0, 16);
  const Ptr<NetMarkerVertex> out(FrameMem_Alloc(g, n * static_cast<s32>(sizeof(NetMarkerVertex)), 16));
  for (s32 i = 0; i < n; ++i) {
    NetMarkerVertex& v = out[i];
    v.u = q.uv[i].x;
    v.v = q.uv[i].y;
    v.colour = Color_PackRgba(g, q.colour + i);
    v.x = q.pos[i].x;
    v.y = q.pos[i].y;
    v.z = q.pos[i].z;
  }
  return out.addr();
}

// The vertex address is split over two list words: bits 24 to 27 go into the base word, the low 24
// bits into the address word. For 0x08912340 these are 0x10080000 and 0x01912340. The base word
// must come first, and the primitive word, with the vertex count in its low bits, last.
void marker_prim(Game g, GeListP list, u32 vertices, s32 n) {
  GeList_PutWord(g, list, 0x10000000 | ((vertices >> 8) & 0xF0000));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(vertices));
  GeList_PutWord(g, list, kMarkerPrimFan | static_cast<u32>(n));
}

// The colour goes both to the list and to g_FrameBaseColor, so that the recorded base colour
// agrees with what the list sets.
void marker_ambient(Game g, u32 colour) {
  GeList_SetColor(g, ge_current_list(), colour);
  *g_FrameBaseColor = colour;
}

}  // namespace

GAME_BODY(NetObj_DrawMarker, void, Ptr<const Vec4> position, s32 team, f32 scroll_u, f32 scroll_v, u32 texture_a,
          u32 texture_b) {
  GuestFrame f(g);
  const ObjectP camera = *g_ActiveCamera;
  const Ptr<Vec4> r = f.alloc<Vec4>(), top = f.alloc<Vec4>(), up = f.alloc<Vec4>(), side = f.alloc<Vec4>();
  *r = vec::sub(*position, camera->pos);
  const f32 k1 = k_NetMarkerHeight, k2 = k_NetMarkerUnit;
  *top = Vec4{r->x, r->y + k1, r->z, r->w};
  const Ptr<Vec4> forward = g_ViewState.at(&ViewState::forward);
  // Both ends are relative to the camera, so a negative dot product puts a point behind it. With
  // -2 at the bottom and 0.5 at the top the marker is still drawn and the clipper cuts it.
  // Returning here is possible without cleanup because no list word has been written yet.
  if (Vec3_Dot(g, r, forward) < 0.0f && Vec3_Dot(g, top, forward) < 0.0f) return;
  *up = Vec4{0.0f, k2, 0.0f, 0.0f};
  // Crossing the vertical with the view direction gives a horizontal vector across the view, so
  // the quads turn with the camera but stay upright. Its length shrinks as the camera pitches;
  // normalizing makes the k_NetMarkerSide values plain distances.
  Vec3_Cross(g, side, up, forward);
  Vec4_Normalize(g, side, side);

  // Quad 1: fixed texture, team gradient.
  const MarkerQuad a = marker_alloc(f);
  marker_corners(a, *r, *top, *side, k_NetMarkerSide1, k_NetMarkerSide2);
  const f32 vlo = k_NetMarkerVBottom, vhi = k_NetMarkerVTop;
  a.uv[0] = Vec4{k2, vlo, 0, 0};
  a.uv[1] = Vec4{0, vlo, 0, 0};
  a.uv[2] = Vec4{0, vhi, 0, 0};
  a.uv[3] = Vec4{k2, vhi, 0, 0};
  const f32 c0 = k_NetMarkerColour0, c1 = k_NetMarkerColour1, c2 = k_NetMarkerColour2;
  const Vec4 bottom_a = team == 1 ? Vec4{c1, c2, c0, k2} : Vec4{c0, 0, 0, k2};
  a.colour[0] = a.colour[1] = bottom_a;
  // The top edge goes to black with the alpha unchanged, whereas the second quad keeps its colour
  // and drops the alpha to 0.
  a.colour[2] = a.colour[3] = Vec4{0, 0, 0, k2};

  // Quad 2: scrolling texture fading out at the top.
  const MarkerQuad b = marker_alloc(f);
  marker_corners(b, *r, *top, *side, k_NetMarkerSide3, k_NetMarkerSide4);
  const f32 dv = k_NetMarkerScrollV, du = k_NetMarkerScrollU;
  b.uv[0] = Vec4{scroll_u, scroll_v + dv, 0, 0};
  b.uv[1] = Vec4{scroll_u + du, scroll_v + dv, 0, 0};
  b.uv[2] = Vec4{scroll_u + du, scroll_v, 0, 0};
  b.uv[3] = Vec4{scroll_u, scroll_v, 0, 0};
  b.colour[0] = b.colour[1] = team == 1 ? Vec4{c2, 0, k2, k2} : Vec4{k2, 0, 0, k2};
  b.colour[2] = b.colour[3] = team == 1 ? Vec4{c2, 0, k2, 0} : Vec4{k2, 0, 0, 0};

  // Clipping comes after the texture coordinates and colours are filled in, as the three arrays
  // are cut together. The returned count replaces the 4 from here on.
  const s32 m_a = Model_ClipMesh(g, a.pos, a.uv, a.colour, 4, kMarkerPlanes, kMarkerPlaneSet);
  const s32 m_b = Model_ClipMesh(g, b.pos, b.uv, b.colour, 4, kMarkerPlanes, kMarkerPlaneSet);
  // The vertices are copied into frame memory because the list refers to them by address and is
  // read after the arrays in f are gone.
  const u32 verts_a = marker_vertices(g, a, m_a);
  const u32 verts_b = marker_vertices(g, b, m_b);

  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_BeginObjectBounded(g, gfx, r);
  // The call word holds just the low 24 bits of the sublist's address; the base word before it
  // supplies the upper ones.
  GeList_PutWord(g, ge_current_list(), kMarkerSubListBase);
  GeList_PutWord(g, ge_current_list(), 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_SetTexWrap(g, gfx, 0);
  GeList_Disable(g, ge_current_list(), kGeStateFog);
  GeList_Disable(g, ge_current_list(), kGeStateCull);
  marker_ambient(g, kMarkerAmbient);
  GeList_PutWord(g, ge_current_list(), kNetMarkerVertexType);
  Gfx_ApplyMaterial(g, gfx, kMarkerMaterialB, kMarkerDepthMode);
  Gfx_BindTexture(g, gfx, static_cast<s32>(texture_b & 0xFFFF), 0);
  marker_prim(g, ge_current_list(), verts_b, m_b);
  Gfx_ApplyMaterial(g, gfx, kMarkerMaterialA, kMarkerDepthMode);
  Gfx_BindTexture(g, gfx, static_cast<s32>(texture_a & 0xFFFF), 0);
  marker_prim(g, ge_current_list(), verts_a, m_a);
  // These go back to fixed values, not to saved ones: fog, culling and texture wrap end up on
  // whatever they were before the call.
  marker_ambient(g, kMarkerAmbientRestore);
  GeList_Enable(g, ge_current_list(), kGeStateFog);
  GeList_Enable(g, ge_current_list(), kGeStateCull);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_EndObject(g, gfx);
}
