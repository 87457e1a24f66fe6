// The 3-D presentation behind the hangar and the shop: the backdrop object (a hangar set drawn
// around the presentation camera: a surround mesh, lamp billboards, a placed mesh and a screen
// overlay of three sprite layers) and the model objects of the selected aircraft and of the
// special weapons of its loadout.
//
//   backdrop.cpp       the backdrop's handler: its resources, the video-memory copy of the
//                      mesh's vertices, the texture set and the placed mesh's offset
//   backdrop_draw.cpp  the four drawers: surround mesh, lamps, placed mesh, overlay
//   model_object.cpp   the aircraft and weapon model object
//   presentation_data.cpp  the names and formats of the game's data (chosen values)
//
// Everything is drawn relative to the presentation camera (HangarCam_Handler, whose object
// HangarCam_GetObject returns): it puts the view's eye at the origin.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar_effects.h"
#include "game/player/camera.h"

// ---- the mesh resource --------------------------------------------------------------------------
// The backdrop's mesh resource, read in place; every offset in it counts from its start.
struct GUEST_RECORD HangarBackdropMesh {
  u8 _0[14];
  u16 vertexCount;  // +14 vertices in the vertex block
  u8 _16[2];
  u16 nodeTable;  // +18 the 32-byte node entries
  u8 _20[4];
  u32 pointArea;    // +24 the 20-byte lamp points
  u32 vertexBlock;  // +28 the 20-byte vertices of every mesh
  u8 _32[20];
  u32 nodeList;  // +52 s16 node indices: [0] the placed mesh's node, [1] the surround mesh's
};
GUEST_LAYOUT(HangarBackdropMesh, 56, (vertexCount, 14), (nodeTable, 18), (pointArea, 24), (vertexBlock, 28),
             (nodeList, 52));
using HangarBackdropMeshP = Ptr<HangarBackdropMesh>;

struct GUEST_RECORD HangarBackdropNode {
  f32 x, y, z;  // +0  the node's position
  u32 mesh;     // +12 offset of its mesh header
  u8 _16[12];
  u32 lamps;  // +28 offset of its lamp block
};
GUEST_LAYOUT(HangarBackdropNode, 32, (x, 0), (y, 4), (z, 8), (mesh, 12), (lamps, 28));
using HangarBackdropNodeP = Ptr<HangarBackdropNode>;

// A mesh: its triangles (three vertices each), then its quads (four each).
struct GUEST_RECORD HangarBackdropMeshHeader {
  u32 firstVertex;  // +0 byte offset of its first vertex in the vertex block
  u16 triangles;    // +4
  u16 quads;        // +6
};
GUEST_LAYOUT(HangarBackdropMeshHeader, 8, (firstVertex, 0), (triangles, 4), (quads, 6));
using HangarBackdropMeshHeaderP = Ptr<HangarBackdropMeshHeader>;

struct GUEST_RECORD HangarBackdropLamps {
  u32 firstPoint;  // +0 offset of the first point inside the point area
  u8 count;        // +4
  u8 _5[3];
};
GUEST_LAYOUT(HangarBackdropLamps, 8, (firstPoint, 0), (count, 4));
using HangarBackdropLampsP = Ptr<HangarBackdropLamps>;

struct GUEST_RECORD HangarBackdropPoint {
  f32 x, y, z;  // +0 the lamp's offset from its node
  u8 _12[8];
};
GUEST_LAYOUT(HangarBackdropPoint, 20, (x, 0), (y, 4), (z, 8));
using HangarBackdropPointP = Ptr<HangarBackdropPoint>;

// The stored vertex, drawn as it is (GE vertex type kHangarMeshVertexType); the lamps' vertices
// have the same layout.
struct GUEST_RECORD HangarBackdropVertex {
  u16 u, v;     // +0
  u32 colour;   // +4 red in the low byte
  f32 x, y, z;  // +8
};
GUEST_LAYOUT(HangarBackdropVertex, 20, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 12), (z, 16));
using HangarBackdropVertexP = Ptr<HangarBackdropVertex>;

// A vertex of the placed mesh as it is drawn every frame (kHangarPlacedVertexType).
struct GUEST_RECORD HangarPlacedVertex {
  f32 u, v;     // +0
  u32 colour;   // +8
  f32 x, y, z;  // +12
};
GUEST_LAYOUT(HangarPlacedVertex, 24, (u, 0), (v, 4), (colour, 8), (x, 12), (y, 16), (z, 20));
using HangarPlacedVertexP = Ptr<HangarPlacedVertex>;

// A vertex of the screen overlay (kHangarOverlayVertexType, through mode); z and the last two
// bytes are not written.
struct GUEST_RECORD HangarOverlayVertex {
  u16 u, v;     // +0
  u32 colour;   // +4
  s16 x, y, z;  // +8
  u8 _14[2];
};
GUEST_LAYOUT(HangarOverlayVertex, 16, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 10), (z, 12));
using HangarOverlayVertexP = Ptr<HangarOverlayVertex>;

inline constexpr u32 kHangarMeshVertexType = 0x1200019E;
inline constexpr u32 kHangarPlacedVertexType = 0x1200019F;
inline constexpr u32 kHangarOverlayVertexType = 0x1280011E;

// ---- the backdrop object ------------------------------------------------------------------------
struct GUEST_RECORD HangarBackdropWork {
  HangarBackdropNodeP surroundNode;        // +0  node-list entry 1
  HangarBackdropNodeP placedNode;          // +4  node-list entry 0
  HangarBackdropMeshHeaderP surroundMesh;  // +8
  HangarBackdropMeshHeaderP placedMesh;    // +12
  HangarBackdropLampsP lampBlock;          // +16 the surround node's
  HangarBackdropPointP lampPoints;         // +20
  HangarBackdropVertexP surroundVerts;     // +24 in the video-memory copy
  HangarBackdropVertexP placedVerts;       // +28
  s32 textureSet;                          // +32 0 or 2
};
GUEST_LAYOUT(HangarBackdropWork, 36, (surroundNode, 0), (placedNode, 4), (surroundMesh, 8), (placedMesh, 12),
             (lampBlock, 16), (lampPoints, 20), (surroundVerts, 24), (placedVerts, 28), (textureSet, 32));
using HangarBackdropWorkP = Ptr<HangarBackdropWork>;
inline HangarBackdropWorkP backdrop_work(ObjectP o) {
  return HangarBackdropWorkP(o.addr() + offsetof(GameObject, work));
}

// One set for the whole program.
GUEST_VAR(provisional::g_HangarBackdropMesh, u32, g_HangarBackdropMesh);    // 0: not found
GUEST_VAR(provisional::g_HangarBackdropVerts, u32, g_HangarBackdropVerts);  // the video-memory copy
// Textures 2 to 7: set s draws the placed mesh with entry 2s, the surround mesh with 2s + 1.
GUEST_VAR(provisional::g_HangarBackdropTex, u32[6], g_HangarBackdropTex);
GUEST_VAR(provisional::g_HangarBackdropLampTex, u32, g_HangarBackdropLampTex);
GUEST_VAR(provisional::g_HangarBackdropScale, Mtx, g_HangarBackdropScale);  // the surround's world matrix
// The placed node's position times the backdrop scale less the camera position, every frame.
GUEST_VAR(provisional::g_HangarBackdropOffset, Vec4, g_HangarBackdropOffset);

// The names of the eight resources (game data, chosen).
GUEST_VAR(provisional::k_HangarBackdropMeshName, char[32], k_HangarBackdropMeshName);
GUEST_VAR(provisional::k_HangarBackdropTexName2, char[32], k_HangarBackdropTexName2);
GUEST_VAR(provisional::k_HangarBackdropTexName3, char[32], k_HangarBackdropTexName3);
GUEST_VAR(provisional::k_HangarBackdropTexName4, char[32], k_HangarBackdropTexName4);
GUEST_VAR(provisional::k_HangarBackdropTexName5, char[32], k_HangarBackdropTexName5);
GUEST_VAR(provisional::k_HangarBackdropTexName6, char[32], k_HangarBackdropTexName6);
GUEST_VAR(provisional::k_HangarBackdropTexName7, char[32], k_HangarBackdropTexName7);
GUEST_VAR(provisional::k_HangarBackdropLampName, char[32], k_HangarBackdropLampName);
// The overlay's picture texture.
GUEST_VAR(provisional::k_HangarOverlayPictureName, char[32], k_HangarOverlayPictureName);

// Game data (chosen values).
inline constexpr f32 kHangarBackdropScale = 4.0f;     // the set's scale
inline constexpr f64 kHangarPlacedScale = 4.0;        // the placed mesh's scale (a double)
inline constexpr f32 kHangarPlacedWeight = 1.0f;      // W: the w of the placed mesh's positions
inline constexpr f32 kHangarTexScale = 1.0f / 65536;  // S: u16 texture coordinates to floats
inline constexpr f32 kHangarLampP = -1.0f;            // the lamp corners' two coordinates
inline constexpr f32 kHangarLampQ = 1.0f;
inline constexpr f32 kHangarLampWeight = 1.0f;                         // V
inline constexpr f32 kHangarLampScale = 4.0f;                          // L: the points' offsets to set units
inline constexpr f32 kHangarOverlayDepths[3] = {30.0f, 20.0f, 10.0f};  // grid, tint, picture

// Which draw passes carry the 3-D and the 2-D drawing: the world pass and the screen's sorted
// objects (chosen: the class's message table is game data).
inline constexpr u8 kHangarMsgDraw3D = MSG_DRAW10;
inline constexpr u8 kHangarMsgDraw2D = MSG_DRAW10 + 14;
// Messages above this do nothing.
inline constexpr u8 kHangarMessages = 26;

// The classes the hangar and the shop spawn together: the backdrop and the presentation camera,
// one each (the class table says which); the model objects.
inline constexpr s32 kHangarClassA = 54, kHangarClassB = 55, kHangarModelClass = 57;

// The backdrop's class handler (MSG_CREATE, MSG_UPDATE, MSG_LATE_UPDATE and its two draws).
GAME_FN(provisional::HangarView_Handler, HangarView_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(HangarView_Handler);                                          // class 54 or 55
GAME_FN(provisional::HangarView_DrawMesh, HangarView_DrawMesh, void, ObjectP o);      // the surround mesh
GAME_FN(provisional::HangarView_DrawModelB, HangarView_DrawModelB, void, ObjectP o);  // the lamps
GAME_FN(provisional::HangarView_DrawPlacedMesh, HangarView_DrawPlacedMesh, void, ObjectP o);
GAME_FN(provisional::HangarView_DrawSprites, HangarView_DrawSprites, void);  // the screen overlay

// The presentation camera's object (0 when none is registered), under the other name its users
// give it; its position is the camera's eye.
GAME_ALIAS(HangarCam_GetObject, Player_GetEffectParam);
GAME_ALIAS(HangarCam_Handler, Player_PresentationCameraHandler);
// The cull-order helper the drawers use: 0x9B000001 for order 0, else 0x9B000000.
GAME_ALIAS(GeList_FrontFace, GeList_SetFrontFace);

// The view state the hangar publishes: `viewState` of the hangar's view parameters (0 no model,
// negative while the inspect view runs) is the presentation camera's path selector.
inline s32 hangar_view_state() { return *g_HangarCamPath; }

// ---- the model objects --------------------------------------------------------------------------
// The model object of the aircraft (user word 0) or of a special weapon (user word: the address
// of its loadout record, byte 0 the slot 0 to 4, byte 1 the weapon's parameter row).
struct GUEST_RECORD HangarModelWork {
  u8 modelSlot;      // +0 255: the aircraft
  u8 modelAircraft;  // +1 g_HangarModelAircraft at creation
  u8 modelColour;    // +2 the aircraft's colour at creation
  u8 weaponRow;      // +3
  u8 viewLatch;      // +4 low byte of the last non-zero view state
  u8 _5[3];
  f32 animTime;  // +8 the animation's target time (aircraft)
};
GUEST_LAYOUT(HangarModelWork, 12, (modelSlot, 0), (modelAircraft, 1), (modelColour, 2), (weaponRow, 3), (viewLatch, 4),
             (animTime, 8));
using HangarModelWorkP = Ptr<HangarModelWork>;
inline HangarModelWorkP model_work(ObjectP o) { return HangarModelWorkP(o.addr() + offsetof(GameObject, work)); }
inline constexpr u8 kHangarAircraftSlot = 255;

// Name formats (game data, chosen): aircraft model, texture (aircraft, colour) and animation;
// weapon model and texture (the weapon's row).
GUEST_VAR(provisional::k_HangarModelNameFormat, char[32], k_HangarModelNameFormat);
GUEST_VAR(provisional::k_HangarModelTextureFormat, char[32], k_HangarModelTextureFormat);
GUEST_VAR(provisional::k_HangarModelAnimFormat, char[32], k_HangarModelAnimFormat);
GUEST_VAR(provisional::k_HangarWeaponNameFormat, char[32], k_HangarWeaponNameFormat);
GUEST_VAR(provisional::k_HangarWeaponTextureFormat, char[32], k_HangarWeaponTextureFormat);

// Game data (chosen values): where the aircraft stands, the weapons' row, the animation.
inline constexpr f32 kHangarAircraftX = 0.0f, kHangarAircraftY = 1.5f, kHangarAircraftZ = 0.0f;
inline constexpr f32 kHangarWeaponX = 0.0f, kHangarWeaponSpacing = 3.0f;  // slot 2 at x, slot 0 at x + 2 spacings
inline constexpr f32 kHangarWeaponY = 0.5f, kHangarWeaponZ = 4.0f;
inline constexpr f32 kHangarAnimRate = 1.0f;
inline constexpr f32 kHangarAnimEnd = 60.0f;
inline constexpr u32 kHangarModelFlags = 0x200020;
inline constexpr u32 kHangarModelNameBytes = 256;

GAME_FN(provisional::HangarView_AircraftHandler, HangarView_AircraftHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(HangarView_AircraftHandler);  // class 57
