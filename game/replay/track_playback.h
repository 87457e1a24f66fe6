// The mission track recorder's playback on the results screens: the reader that steps through
// the held frames, one proxy object per recorded aircraft or marked unit (a ribbon trail with
// an arrowhead, a diamond marker, a red cross when down), and the camera object that follows
// the player's proxy over a line grid fading with its height. The record loops.
#pragma once
#include "game/replay/track_recorder.h"
#include "game/layer/provisional/replay_playback.h"

// The proxies, in spawn order (the camera last), their count, the step toggle and the active
// byte; the spawn arguments of the two unit classes; the player's trail proxy.
inline constexpr u32 kTrackProxySlots = 258;
GUEST_VAR(0x08a8b408, u32[kTrackProxySlots], g_TrackRecProxies);
GUEST_VAR(0x08a8b810, s16, g_TrackRecProxyCount);
GUEST_VAR(0x08a8b812, u8, g_TrackRecProxyToggle);
GUEST_VAR(0x08a8b813, u8, g_TrackRecProxiesActive);
GUEST_VAR(0x08a8b814, u32[3], g_TrackRecSpawnArgs);       // class 95: id, team flag, local team
GUEST_VAR(0x08a8b820, u32[3], g_TrackRecTrailSpawnArgs);  // class 96
GUEST_VAR(0x08a8b870, ObjectP, g_TrackRecPlayerProxy);
GUEST_VAR(0x08a53910, u32, g_TrackRecProxyMode);
// The grid's one-texel textures: frame buffer 0's here, buffer 1's 16 bytes below.
GUEST_VAR(0x08a53930, u32[4], g_TrackRecGridTexels);

// The trail proxy's class work area (class 96).
struct GUEST_RECORD TrackTrailWork {
  u32 block;      // +0  its trail block, 0 none
  u32 newest;     // +4  the newest point
  u32 next;       // +8  the next point to write
  s32 points;     // +12 points to draw, at most 120
  s32 newest_at;  // +16 ring index of the newest point
  s32 next_at;    // +20 ring index of the next point
  s32 _24;
  u32 id;           // +28
  u32 colour;       // +32 ABGR
  TrackState last;  // +36 the last state applied
  u8 first_point;   // +44 1 once the first point is written
  u8 team_flag;     // +45
  u8 local_team;    // +46
  u8 _47;
};
GUEST_LAYOUT(TrackTrailWork, 48, (block, 0), (newest, 4), (next, 8), (points, 12), (newest_at, 16), (next_at, 20),
             (id, 28), (colour, 32), (last, 36), (first_point, 44), (team_flag, 45), (local_team, 46));
// The marker proxy's (class 95).
struct GUEST_RECORD TrackMarkerWork {
  u32 id;           // +0
  u32 colour;       // +4
  TrackState last;  // +8
  u8 _16;
  u8 team_flag;   // +17
  u8 local_team;  // +18
  u8 _19;
};
GUEST_LAYOUT(TrackMarkerWork, 20, (id, 0), (colour, 4), (last, 8), (team_flag, 17), (local_team, 18));
// A trail point: the quantised position and the side vector times K.
struct GUEST_RECORD TrackTrailPoint {
  s16 pos[3];   // +0
  s16 side[3];  // +6
  u8 _12[4];
};
GUEST_LAYOUT(TrackTrailPoint, 16, (pos, 0), (side, 6));
// A vertex of the proxies' lines and triangles: colour, then the camera-relative position.
struct GUEST_RECORD TrackVertex {
  u32 colour;   // +0
  f32 x, y, z;  // +4
};
GUEST_LAYOUT(TrackVertex, 16, (colour, 0), (x, 4), (y, 8), (z, 12));
// A grid vertex: texture coordinates, colour and an 8-bit position.
struct GUEST_RECORD TrackGridVertex {
  u16 u, v;    // +0
  u32 colour;  // +4
  s8 x, y, z;  // +8
  u8 _11;
};
GUEST_LAYOUT(TrackGridVertex, 12, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 9), (z, 10));

inline constexpr u32 kTrackTrailPoints = 120;
inline constexpr u32 kTrackTrailBlockBytes = 1920;
inline constexpr u32 kTrackGridVertices = 8192;
inline constexpr u8 kTrackProxyRestart = 33;
inline constexpr s32 kTrackMarkerClass = 95, kTrackTrailClass = 96, kTrackCameraClass = 97;
inline constexpr u32 kTrackRed = 0xFF0000FF, kTrackLightRed = 0xFF7F7FFF, kTrackBlue = 0xFFFF0000,
                     kTrackLightBlue = 0xFFFF7F7F;
inline constexpr u32 kTrackVertexType = 0x19C, kTrackGridVertexType = 0x9E;

// The shape and drawing constants of the game's data, read at their addresses.
IMAGE_CONST(0x08a42e18, f32, k_TrackTrailStart);   // D: the first record's lead
IMAGE_CONST(0x08a42e1c, f32, k_TrackSideScale);    // K: side vectors are stored times this
IMAGE_CONST(0x08a42e20, f32, k_TrackUnit);         // U
IMAGE_CONST(0x08a42e24, f32, k_TrackBankHalf);     // H: bank to half angle
IMAGE_CONST(0x08a42e28, f32, k_TrackSideDecode);   // F
IMAGE_CONST(0x08a42e2c, f32, k_TrackRibbonWidth);  // G
IMAGE_CONST(0x08a42e30, f32, k_TrackHeadBack);     // L1
IMAGE_CONST(0x08a42e34, f32, k_TrackHeadTip);      // L2
IMAGE_CONST(0x08a42e38, f32, k_TrackHeadWidth);    // W
IMAGE_CONST(0x08a42e3c, f32, k_TrackTrailDepth);
IMAGE_CONST(0x08a42e40, f32, k_TrackTrailFogNear);
IMAGE_CONST(0x08a42e44, f32, k_TrackTrailFogFar);
IMAGE_CONST(0x08a42ed0, f32, k_TrackMarkerDepth);
IMAGE_CONST(0x08a42ed4, f32, k_TrackMarkerFogNear);
IMAGE_CONST(0x08a42ed8, f32, k_TrackMarkerFogFar);
IMAGE_CONST(0x08a42f64, f32, k_TrackCamC1);
IMAGE_CONST(0x08a42f68, f32, k_TrackCamC2);
IMAGE_CONST(0x08a42f6c, f32, k_TrackCamOffset);  // E
IMAGE_CONST(0x08a42f70, f32, k_TrackCamView);    // V
IMAGE_CONST(0x08a42f74, u32, k_TrackCamViewWord);
IMAGE_CONST(0x08a42f78, f32, k_TrackGridSpacing);     // Gs
IMAGE_CONST(0x08a42f7c, f32, k_TrackGridFadeHeight);  // Hm
IMAGE_CONST(0x08a42f80, f32, k_TrackGridAlphaScale);
IMAGE_CONST(0x08a42f84, f32, k_TrackGridUnsignedLimit);  // 2^31
IMAGE_CONST(0x08a42f88, f32, k_TrackGridScale);
IMAGE_CONST(0x08a42f8c, f32, k_TrackGridDepth);
// The handlers' jump tables, by message.
GUEST_VAR(0x08a42e48, u32[34], g_TrackTrailJumpTable);
GUEST_VAR(0x08a42edc, u32[34], g_TrackMarkerJumpTable);
GUEST_VAR(0x08a42f90, u32[13], g_TrackCameraJumpTable);
// The static sub-list the proxies call for their common state (built at start-up).
inline constexpr u32 kTrackStaticListBase = 0x10080000, kTrackStaticListCall = 0x0AB952C0;

// The reader over g_TrackRec.
GAME_FN(provisional::TrackRec_Rewind, TrackRec_Rewind, void, TrackRecP s);
GAME_FN(provisional::TrackRec_StepFrames, TrackRec_StepFrames, s32, TrackRecP s, s32 n);
GAME_FN(provisional::TrackRec_ReadFrame, TrackRec_ReadFrame, s32, TrackRecP s);
GAME_FN(provisional::TrackRec_StateEntry, TrackRec_StateEntry, TrackStateP, TrackRecP s, s32 id);
GAME_FN(provisional::TrackRec_StatusTable, TrackRec_StatusTable, Ptr<u8>, TrackRecP s);
GAME_FN(provisional::TrackRec_CompareStates, TrackRec_CompareStates, u32, TrackStateP last, TrackStateP current);
// The proxies: spawn (owner screen, team-play flag, local team), the per-frame step (0 after the
// last held frame, and while none are active), destroy, the drawing switch.
GAME_FN(provisional::TrackRec_SpawnProxies, TrackRec_SpawnProxies, void, ObjectP owner, s32 team_flag, s32 local_team);
GAME_FN(provisional::TrackRec_UpdateProxies, TrackRec_UpdateProxies, s32);
GAME_FN(provisional::TrackRec_DestroyProxies, TrackRec_DestroyProxies, void);
GAME_FN(provisional::TrackRec_SetProxyMode, TrackRec_SetProxyMode, void, u32 mode);
GAME_FN(provisional::TrackRec_ProxySlot, TrackRec_ProxySlot, Ptr<u32>, s32 n);
GAME_FN(provisional::TrackRec_ClearProxyTable, TrackRec_ClearProxyTable, void);
GAME_FN(provisional::TrackRec_TakeTrailBlock, TrackRec_TakeTrailBlock, u32, TrackRecP s);
GAME_FN(provisional::TrackRec_ReturnTrailBlock, TrackRec_ReturnTrailBlock, void, TrackRecP s, u32 block);
GAME_FN(provisional::TrackRec_GridVertices, TrackRec_GridVertices, u32, TrackRecP s);
// The handlers of classes 95 (marker), 96 (trail) and 97 (camera and grid).
GAME_FN(provisional::TrackRecProxy_HandlerB, TrackRecProxy_HandlerB, void, ObjectP o, u8 msg, u32 arg);
GAME_FN(provisional::TrackRecProxy_Handler, TrackRecProxy_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_FN(provisional::TrackRecProxy_HandlerC, TrackRecProxy_HandlerC, void, ObjectP o, u8 msg, u32 arg);
