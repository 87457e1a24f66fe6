// What the backdrop's creation and its drawers share about the video-memory copy of the mesh's
// vertices and the camera they are drawn around.
#pragma once
#include <algorithm>

#include "game/hangar/presentation/presentation.h"

// The copy ends, at the latest, with video memory.
inline constexpr u32 kHangarVramEnd = 0x04200000;
inline u32 backdrop_vram_room(u32 at) { return at < kHangarVramEnd ? kHangarVramEnd - at : 0; }

// The bytes of the vertex block that the copy holds (0 without a mesh).
inline u32 backdrop_copied_bytes() {
  const HangarBackdropMeshP mesh(*g_HangarBackdropMesh);
  if (!mesh) return 0;
  return std::min<u32>(mesh->vertexCount * static_cast<u32>(sizeof(HangarBackdropVertex)),
                       backdrop_vram_room(*g_HangarBackdropVerts));
}

// The triangles and quads of a mesh whose vertices all lie inside the copy: its header's counts
// come from the data and may reach past the block.
struct MeshSpan {
  u32 triangles;
  u32 quads;
};
// The vertices from `first` on that the copy holds.
inline u32 backdrop_room_from(HangarBackdropVertexP first) {
  const u32 copied = backdrop_copied_bytes();
  const u32 offset = first.addr() - *g_HangarBackdropVerts;
  return offset < copied ? (copied - offset) / static_cast<u32>(sizeof(HangarBackdropVertex)) : 0;
}
inline MeshSpan backdrop_mesh_span(HangarBackdropMeshHeaderP header, HangarBackdropVertexP first) {
  if (!header) return {0, 0};
  u32 room = backdrop_room_from(first);
  const u32 triangles = std::min<u32>(header->triangles, room / 3);
  room -= 3 * triangles;
  const u32 quads = triangles == header->triangles ? std::min<u32>(header->quads, room / 4) : 0;
  return {triangles, quads};
}

// The presentation camera's position; the origin while no camera is registered.
inline Vec4 backdrop_camera_position(Game g) {
  const ObjectP camera = HangarCam_GetObject(g);
  return camera ? camera->pos : Vec4{};
}
