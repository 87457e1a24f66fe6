// The hangar backdrop object: it finds the set's resources, copies the mesh's vertices into
// video memory once, follows the hangar's view state for its texture set, places the placed
// mesh relative to the camera every frame and calls its drawers.
#include <algorithm>

#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hangar/presentation/backdrop_mesh.h"
#include "game/hangar/presentation/presentation.h"
#include "game/libc/libc.h"
#include "game/player/player.h"
#include "game/world/world_helpers.h"

namespace {

constexpr u32 kBackdropFlags = 0x20;
constexpr u32 kOpaque = 0xFF000000;

// Step 2: the mesh, textures 2 to 7 and the lamp texture, by name, in this order.
void find_resources(Game g, ObjectP o) {
  *g_HangarBackdropMesh = Model_GetResByName(g, o, k_HangarBackdropMeshName.ptr().begin());
  const Ptr<const char> names[6] = {k_HangarBackdropTexName2.ptr().begin(), k_HangarBackdropTexName3.ptr().begin(),
                                    k_HangarBackdropTexName4.ptr().begin(), k_HangarBackdropTexName5.ptr().begin(),
                                    k_HangarBackdropTexName6.ptr().begin(), k_HangarBackdropTexName7.ptr().begin()};
  for (s32 i = 0; i < 6; ++i) (*g_HangarBackdropTex)[i] = Model_GetResByName(g, o, names[i]);
  *g_HangarBackdropLampTex = Model_GetResByName(g, o, k_HangarBackdropLampName.ptr().begin());
}

// Steps 3 to 5: the vertex block into video memory (never past its end), the nodes, and the
// placed mesh's colours made opaque in the copy.
void set_up_mesh(Game g, ObjectP o, HangarBackdropMeshP mesh) {
  const u32 base = mesh.addr();
  const u32 verts = Gfx_GetVramArea(g, g_Gfx.ptr());
  const u32 bytes = std::min<u32>(mesh->vertexCount * sizeof(HangarBackdropVertex), backdrop_vram_room(verts));
  libc::memcpy(g, Ptr<void>(verts), Ptr<const void>(base + mesh->vertexBlock), bytes);
  *g_HangarBackdropVerts = verts;

  const HangarBackdropWorkP w = backdrop_work(o);
  const Ptr<s16> list(base + mesh->nodeList);
  const u32 nodes = base + mesh->nodeTable;
  w->surroundNode = HangarBackdropNodeP(nodes + static_cast<u32>(32 * static_cast<s32>(list[1])));
  w->placedNode = HangarBackdropNodeP(nodes + static_cast<u32>(32 * static_cast<s32>(list[0])));
  w->surroundMesh = HangarBackdropMeshHeaderP(base + w->surroundNode->mesh);
  w->placedMesh = HangarBackdropMeshHeaderP(base + w->placedNode->mesh);
  w->lampBlock = HangarBackdropLampsP(base + w->surroundNode->lamps);
  w->lampPoints = HangarBackdropPointP(base + mesh->pointArea + w->lampBlock->firstPoint);
  w->surroundVerts = HangarBackdropVertexP(verts + w->surroundMesh->firstVertex);
  w->placedVerts = HangarBackdropVertexP(verts + w->placedMesh->firstVertex);

  // Only vertices inside the copy: the header's counts come from the data.
  const HangarBackdropMeshHeaderP placed = w->placedMesh;
  const u32 n = std::min(3u * placed->triangles + 4u * placed->quads, backdrop_room_from(w->placedVerts));
  for (u32 i = 0; i < n; ++i) w->placedVerts[static_cast<s32>(i)].colour |= kOpaque;
}

void backdrop_create(Game g, ObjectP o) {
  Obj_SetSubtype(g, o, 0);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, kBackdropFlags);
  find_resources(g, o);
  const HangarBackdropMeshP mesh(*g_HangarBackdropMesh);
  if (mesh) set_up_mesh(g, o, mesh);
  Mtx_Identity(g, g_HangarBackdropScale.ptr());
  Mtx_MakeScale(g, g_HangarBackdropScale.ptr(), kHangarBackdropScale, kHangarBackdropScale, kHangarBackdropScale);
  backdrop_work(o)->textureSet = 0;
}

// The placed node's position scaled, less the camera position.
void place(Game g, ObjectP o) {
  const HangarBackdropNodeP node = backdrop_work(o)->placedNode;
  if (!node) return;  // no mesh: nothing is placed
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>(), camera = f.alloc<Vec4>();
  *p = Vec4{node->x * kHangarBackdropScale, node->y * kHangarBackdropScale, node->z * kHangarBackdropScale, 0.0f};
  *camera = backdrop_camera_position(g);
  Vec4_Subtract(g, g_HangarBackdropOffset.ptr(), p, camera);
}

}  // namespace

GAME_BODY(HangarView_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kHangarMessages) return;
  switch (msg) {
    case MSG_CREATE: return backdrop_create(g, o);
    case MSG_UPDATE: backdrop_work(o)->textureSet = hangar_view_state() != 0 ? 0 : 2; return;
    case MSG_LATE_UPDATE: return place(g, o);
    case kHangarMsgDraw3D:
      HangarView_DrawMesh(g, o);
      HangarView_DrawModelB(g, o);
      HangarView_DrawPlacedMesh(g, o);
      return;
    case kHangarMsgDraw2D: return HangarView_DrawSprites(g);
    default: return;
  }
}
// Registered at both classes' words: the one that holds the presentation camera's handler is
// reported once and left as it is.
GAME_BODY_AT_WORD(HangarView_Handler, g_ObjClassTable[kHangarClassA].at(&ObjClassRecord::handler).addr());
namespace class_b {
GAME_BODY_AT_WORD(HangarView_Handler, g_ObjClassTable[kHangarClassB].at(&ObjClassRecord::handler).addr());
}  // namespace class_b
