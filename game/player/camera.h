// The flight camera and the player file's presentation objects.
//
//   camera.cpp        the camera object: look input, look modes, mode changes, the rig and its
//                     smoothing, the view state and the queries the rest of the game makes
//   camera_views.cpp  the per-view placements of the rig and the projectile camera
//   cockpit.cpp       the cockpit model, the hangar camera on its keyframed paths, the orbiting
//                     camera
//   aircraft_model.cpp  the aircraft model that follows its owner, and the sky sprite
//
// The camera object holds the view itself: its +32 is the eye, +48 the point looked at and +64
// the up vector, all in world coordinates. The placements write a rig of offsets relative to
// the player aircraft; the camera turns them into the object's eye, target and up and copies
// those, camera-relative, into g_ViewState.
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/player/player.h"

// ---- records --------------------------------------------------------------------------------

// The eye, target and up of a camera object (+32, +48, +64).
struct GUEST_RECORD CameraView {
  Vec4 eye;     // +0  (object +32)
  Vec4 target;  // +16 (object +48)
  Vec4 up;      // +32 (object +64)
};
GUEST_LAYOUT(CameraView, 48, (eye, 0), (target, 16), (up, 32));
inline Ptr<CameraView> camera_view(ObjectP o) { return Ptr<CameraView>(o.addr() + 32); }

// The rig: offsets from the player aircraft's position, in the data block of a passive object.
struct GUEST_RECORD CameraRig {
  Vec4 eye;            // +0  current eye offset
  Vec4 target;         // +16 current target offset
  Vec4 up;             // +32 current up vector
  Vec4 desiredEye;     // +48
  Vec4 desiredTarget;  // +64
  Vec4 desiredUp;      // +80
  u8 _96[160];
};
GUEST_LAYOUT(CameraRig, 256, (eye, 0), (target, 16), (up, 32), (desiredEye, 48), (desiredTarget, 64), (desiredUp, 80));

// What the camera tracks or follows, in the data block of the second passive object.
struct GUEST_RECORD CameraTarget {
  Vec4 point;      // +0
  u32 handle;      // +16 the followed projectile's handle
  ObjectP object;  // +20 the tracked or followed object, 0 for none
  u8 _24[4];
  s16 word28;  // +28
  u8 _30[226];
};
GUEST_LAYOUT(CameraTarget, 256, (point, 0), (handle, 16), (object, 20), (word28, 28));

// Camera flags (CameraWork +20).
inline constexpr u16 CAMF_RESET = 0x1;     // set by a mode change, cleared after the next placement
inline constexpr u16 CAMF_SMOOTH = 0x2;    // the rig moves toward its desired vectors
inline constexpr u16 CAMF_FREELOOK = 0x4;  // free look allowed until the look mode leaves 4

// Look modes (CameraWork +24).
inline constexpr s8 LOOK_RESET = 0;
inline constexpr s8 LOOK_DEFAULT = 1;
inline constexpr s8 LOOK_TRACK = 2;
inline constexpr s8 LOOK_TARGET_HELD = 3;
inline constexpr s8 LOOK_FREE = 4;

inline constexpr s32 CAM_MODE_PROJECTILE = 5;

// The camera's class work area (object +224). The runtime's right-stick camera writes lookMode,
// lookPitch and lookYaw (object +248, +252, +256).
struct GUEST_RECORD CameraWork {
  ObjectP rigObject;            // +0  first passive object
  Ptr<CameraRig> rig;           // +4  its data block
  ObjectP targetObject;         // +8  second passive object
  Ptr<CameraTarget> targetRec;  // +12 its data block
  ObjectP attachedObject;       // +16 registered by Camera_AttachIfTarget
  u16 camFlags;                 // +20 CAMF_*
  s16 modeCounter;              // +22 per-view frame counter
  s8 lookMode;                  // +24 LOOK_*
  s8 aircraftIndex;             // +25 the aircraft g_CameraPlRow was resolved for
  u8 followLatch;               // +26 second step of leaving the projectile camera
  s8 camMode;                   // +27
  f32 lookPitch;                // +28 radians
  f32 lookYaw;                  // +32 radians
  f32 lookDistance;             // +36 0: the view's default on the next placement
  f32 minFov;                   // +40
  u8 _44[52];
};
GUEST_LAYOUT(CameraWork, 96, (rigObject, 0), (rig, 4), (targetObject, 8), (targetRec, 12), (attachedObject, 16),
             (camFlags, 20), (modeCounter, 22), (lookMode, 24), (aircraftIndex, 25), (followLatch, 26), (camMode, 27),
             (lookPitch, 28), (lookYaw, 32), (lookDistance, 36), (minFov, 40));
using CameraWorkP = Ptr<CameraWork>;
static_assert(offsetof(GameObject, work) + offsetof(CameraWork, lookMode) == 248);
static_assert(offsetof(GameObject, work) + offsetof(CameraWork, lookPitch) == 252);
static_assert(offsetof(GameObject, work) + offsetof(CameraWork, lookYaw) == 256);
inline CameraWorkP camera_work(ObjectP o) { return CameraWorkP(o.at(&GameObject::work).addr()); }

// A mode change's parameters: byte 0 the mode.
struct GUEST_RECORD CameraParams {
  u8 mode;  // +0
  u8 _1[3];
};
GUEST_LAYOUT(CameraParams, 4, (mode, 0));
using CameraParamsP = Ptr<CameraParams>;

// The record the object router hands a model object with its late update: the matrix, how to
// draw it, and whether the matrix is already built.
struct GUEST_RECORD ObjDrawRecord {
  Mtx matrix;  // +0
  u32 kind;    // +64
  u32 built;   // +68
};
GUEST_LAYOUT(ObjDrawRecord, 72, (matrix, 0), (kind, 64), (built, 68));
using ObjDrawRecordP = Ptr<ObjDrawRecord>;

// The cockpit model's work area (object +224).
struct GUEST_RECORD CockpitWork {
  s32 aircraft;  // +0
  f32 phase;     // +4 animation phase of the moving node
};
GUEST_LAYOUT(CockpitWork, 8, (aircraft, 0), (phase, 4));

inline constexpr s32 kHangarCamPaths = 7;

// The hangar camera's work area (object +224).
struct GUEST_RECORD HangarCamWork {
  u32 words[4];                 // +0  cleared on creation
  u32 paths[kHangarCamPaths];   // +16 camera path resources
  f32 clocks[kHangarCamPaths];  // +44 keyframe clocks
  s32 current;                  // +72 current path
  u32 extra;                    // +76 a further resource + 4
};
GUEST_LAYOUT(HangarCamWork, 80, (words, 0), (paths, 16), (clocks, 44), (current, 72), (extra, 76));

// One keyframe of a camera path resource (from +32; the u16 at +8 counts them).
struct GUEST_RECORD CameraKeyframe {
  f32 eye[3];     // +0
  f32 target[3];  // +12
  f32 roll;       // +24
  u8 _28[4];
};
GUEST_LAYOUT(CameraKeyframe, 32, (eye, 0), (target, 12), (roll, 24));
inline constexpr u32 kCameraPathCount = 8;       // u16 keyframe count
inline constexpr u32 kCameraPathKeyframes = 32;  // first keyframe

// The orbiting camera keeps its state in the object's rotation fields.
struct GUEST_RECORD OrbitCamState {
  f32 pitch;           // +0 (object +48)
  f32 yaw;             // +4
  f32 targetDistance;  // +8
  f32 distance;        // +12
};
GUEST_LAYOUT(OrbitCamState, 16, (pitch, 0), (yaw, 4), (targetDistance, 8), (distance, 12));

// The aircraft model's work area (object +224).
struct GUEST_RECORD AircraftModelWork {
  u32 variant;      // +0 1: the cockpit variant
  f32 scale;        // +4
  u32 ownerHandle;  // +8
};
GUEST_LAYOUT(AircraftModelWork, 12, (variant, 0), (scale, 4), (ownerHandle, 8));

// The sky sprite's work area (object +224): addresses into the stage resource, the textures,
// the altitude factor and the last projection's verdict.
struct GUEST_RECORD SkySpriteWork {
  Ptr<f32> azimuth;    // +0
  Ptr<f32> colours;    // +4  two RGB triples: at factor 1, at factor 0
  Ptr<f32> intensity;  // +8  pair: at factor 1, at factor 0
  Ptr<f32> size;       // +12
  Ptr<f32> elevation;  // +16
  Ptr<f32> band;       // +20 low and high altitude
  u32 unused24;        // +24
  Ptr<u32> flags;      // +28
  u16 texture1;        // +32
  u16 texture2;        // +34
  f32 factor;          // +36
  u8 onScreen;         // +40
  u8 byte41;           // +41
  u8 _42[2];
};
GUEST_LAYOUT(SkySpriteWork, 44, (azimuth, 0), (colours, 4), (intensity, 8), (size, 12), (elevation, 16), (band, 20),
             (unused24, 24), (flags, 28), (texture1, 32), (texture2, 34), (factor, 36), (onScreen, 40), (byte41, 41));

// ---- globals --------------------------------------------------------------------------------
GUEST_VAR(0x08a82f90, ObjectP, g_ActiveCamera);    // the object that defines the view
GUEST_VAR(0x08a8b940, CameraWorkP, g_CameraWork);  // 0 while no camera exists
GUEST_VAR(0x08a8b944, PlRowP, g_CameraPlRow);      // the current aircraft's PL_PARAM table row
GUEST_VAR(0x08a8b950, Mtx, g_CameraBlock);
// The mode a new camera starts in: the byte is the configuration's view selection (+7052).
IMAGE_CONST(0x08a82680, s8, g_CameraInitialMode);
// The fly-by placement's memory.
GUEST_VAR(0x08a8b990, Vec4, g_FlyByLastPosition);
GUEST_VAR(0x08a8b9a0, f32, g_FlyByDistance);
GUEST_VAR(0x08a8b9a8, u8, g_FlyByReady);
GUEST_VAR(0x08a8b9b0, Vec4, g_FlyByOffset);
// The camera's per-frame steps and approaches (the 60 FPS mode scales them to its ticks): the
// field of view's relaxation toward its cap and the nose view's zoom, a step a frame; the chase
// distance's walk, a step a frame; the rig's approach of its desired eye, target and up, a
// fraction a frame (outside, inside, inside while tracking); the look angles' approach, a
// divisor; the fly-by distance's decay, a factor a frame.
IMAGE_CONST(0x08a43158, f32, k_FovRelaxStep);
IMAGE_CONST(0x08a43094, f32, k_NoseZoomStep);
IMAGE_CONST(0x08a430c4, f32, k_ChaseStep);
IMAGE_CONST(0x08a4317c, f32, k_RigRate);
IMAGE_CONST(0x08a43184, f32, k_RigRateInside);
IMAGE_CONST(0x08a43180, f32, k_RigRateInsideTracking);
IMAGE_CONST(0x08a431e0, f32, k_LookSmoothing);
IMAGE_CONST(0x08a430fc, f32, k_FlyByDecay);
// The cockpit model and the hangar camera.
GUEST_VAR(0x08a8bedc, ObjectP, g_CockpitObject);
GUEST_VAR(0x08a8bee0, u32, g_CockpitHandle);
GUEST_VAR(0x08a8bef0, ObjectP, g_HangarCamObject);
GUEST_VAR(0x08a8bf00, Vec4, g_HangarCamOffset);  // added to the path's eye and target
GUEST_VAR(0x08a8bf10, Vec4, g_HangarCamEye);     // the eye while the selector is negative
GUEST_VAR(0x08a8bf20, s32, g_HangarCamPath);     // |value| picks the path; negative: fixed eye, clock stopped
GUEST_VAR(0x08a8bf24, f32, g_HangarCamZoom);
GUEST_VAR(0x08a8bf28, f32, g_HangarCamFov);

// ---- the camera -----------------------------------------------------------------------------
GAME_FN(0x08866da0, Camera_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Camera_Handler);  // the class table's handler
// Sets the camera mode (params a CameraParams address or 0).
GAME_FN(0x088663bc, Camera_SetMode, void, s32 mode, u32 params);
GAME_FN(0x08866378, Camera_DefaultParams, s32, CameraParamsP p);
// The view-defining object (its +32 eye, +48 target, +64 up).
GAME_FN(0x08820f58, Camera_GetActive, ObjectP);
// The current view mode's flag word (bit 0 an inside view, bit 1 player effects).
GAME_FN(0x08862cb4, Camera_GetViewMode, s32);
GAME_FN(0x08862dc0, Camera_IsFreeLook, s32);
GAME_FN(0x08862e24, Camera_GetShort22, s16);
GAME_FN(0x08862e6c, Camera_TestWord40, s32);
GAME_FN(0x08866264, Camera_AttachIfTarget, void, ObjectP o, ObjectP tracked);
GAME_FN(0x08866d18, Camera_UpdateFromActive, void);
GAME_FN(0x08867774, Camera_GetBlock, MtxP);
GAME_FN(0x08862ee0, Camera_BuildViewBasis, void, ObjectP camera);
GAME_ALIAS(Camera_BuildViewBasis, Camera_WriteViewState);  // the mod layer's name
GAME_FN(0x08863098, Camera_FreeLookAllowed, s32, CameraWorkP w);
GAME_FN(0x08865910, Camera_Place, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x08865e8c, Camera_SmoothToward, void, CameraWorkP w, Vec4P current, Vec4P desired);
GAME_FN(0x08865f60, Camera_ApplyRig, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x088662e0, Camera_ClearTarget, void, CameraWorkP w);
GAME_FN(0x0886672c, Camera_SelectLook, void, CameraWorkP w);
GAME_FN(0x088669d0, Camera_LookTickA, void, CameraWorkP w);
GAME_FN(0x08866a00, Camera_LookTickB, void, CameraWorkP w);
GAME_FN(0x08866a30, Camera_LookTickC, void, CameraWorkP w);
GAME_FN(0x08866a60, Camera_RecedeTickA, void, CameraWorkP w);
GAME_FN(0x08866aa8, Camera_RecedeTickB, void, CameraWorkP w);
GAME_FN(0x08866af0, Camera_FollowTick, void, CameraWorkP w);
GAME_FN(0x08866c50, Camera_RunViewTick, void, CameraWorkP w);
// The camera file's static initialisation: the body and its entry.
GAME_FN(0x08867798, Camera_StaticInit, void, s32 phase, s32 priority);
GAME_FN(0x08867830, Camera_StaticInitEntry, void);

// ---- the view placements --------------------------------------------------------------------
GAME_FN(0x088632fc, Camera_PlaceNoseView, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x08863a30, Camera_PlaceCockpitView, void, ObjectP camera, CameraWorkP w, MtxP attitude);
GAME_FN(0x08864100, Camera_PlaceChaseView, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x08864d5c, Camera_PlaceRecedeWorld, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x08864f08, Camera_PlaceRecedeChase, void, ObjectP camera, CameraWorkP w);
GAME_FN(0x088657cc, Camera_PlaceFollowProjectile, void, ObjectP camera, CameraWorkP w);
// Runs the replay camera's setup for the projectile's kind and hands back its eye and target
// (relative to the player), up and field of view; g_ViewState is left as it was.
GAME_FN(0x08865428, Camera_FilmProjectile, void, ObjectP camera, ObjectP projectile, u8 kind, Vec4P eye, Vec4P target,
        Vec4P up, Ptr<f32> fov, s32 frame);
GAME_FN(0x08865094, Camera_PlaceFlyBy, void, u32 unused, ObjectP o, Vec4P eye, Vec4P target);

// ---- the cockpit model and the presentation cameras -----------------------------------------
GAME_FN(0x08881a90, Cockpit_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Cockpit_Handler);
// Re-dresses the cockpit model for another aircraft.
GAME_FN(0x088819b0, Cockpit_SetAircraft, void, s32 aircraft);
GAME_FN(0x0888208c, Cockpit_GetObject, ObjectP);
// The locator of the aircraft model in an inside view, of the cockpit model otherwise.
GAME_FN(0x08881934, Player_LocatorWorld, s32, Ptr<const char> name, Ptr<Mtx> out);
GAME_FN(0x088820d4, HangarCam_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(HangarCam_Handler);
GAME_FN(0x088820b0, HangarCam_GetObject, ObjectP);
GAME_FN(0x08882aac, HangarCam_StaticInit, void, s32 phase, s32 priority);
GAME_FN(0x08882b54, HangarCam_StaticInitEntry, void);
GAME_FN(0x08882b84, OrbitCam_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(OrbitCam_Handler);

// ---- the aircraft model and the sky sprite --------------------------------------------------
GAME_FN(0x088bb5d0, AircraftModel_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(AircraftModel_Handler);
GAME_FN(0x088bac84, SkySprite_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(SkySprite_Handler);
