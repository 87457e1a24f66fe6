// The flight camera object: it reads the player's requests and the configured view, picks a
// look mode, has the view's placement write the desired rig, smooths the rig toward it, and
// writes the object's eye, target and up and the camera-relative view state. The small queries
// the HUD, effects, world, weapons and replay make of it live here too.
#include <cmath>

#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/world/terrain.h"
#include "game/engine/math/vec_value.h"

namespace {

// ---- image constants and tables ------------------------------------------------------------
IMAGE_STRING(0x08a431a8, k_CameraPlParamName);  // the PL_PARAM table the rows come from
IMAGE_CONST(0x08a431b8, f32, k_CamUnit);        // view target scale at creation; stick upper clamp
IMAGE_CONST(0x08a431bc, f32, k_CamMinFov);
IMAGE_CONST(0x08a431c0, f32, k_CamMinFovAbility);  // with ability bit 0x2
IMAGE_CONST(0x08a431c4, f32, k_LookStickDivX);
IMAGE_CONST(0x08a431c8, f32, k_LookStickDivY);
IMAGE_CONST(0x08a431cc, f32, k_LookStickLow);  // stick lower clamp
IMAGE_CONST(0x08a431d0, f32, k_LookPitchScale);
IMAGE_CONST(0x08a431d4, f32, k_LookYawScale);        // views 0 and 2
IMAGE_CONST(0x08a431d8, f32, k_LookLowAltitude);     // below it the look cannot pitch up (views 0, 2)
IMAGE_CONST(0x08a431dc, f32, k_LookYawScaleInside);  // view 1
IMAGE_CONST(0x08a431e4, f32, k_ShakeAccelLo);
IMAGE_CONST(0x08a431e8, f32, k_ShakeAccelHi);
IMAGE_CONST(0x08a431ec, f32, k_ShakeBrakeLo);
IMAGE_CONST(0x08a431f0, f32, k_ShakeBrakeHi);
IMAGE_CONST(0x08a4318c, f32, k_CamDefaultFov);  // after a mode change
IMAGE_CONST(0x08a43078, f32, k_FreeLookPitchLimit);
IMAGE_CONST(0x08a4307c, f32, k_FreeLookRollLimit);
IMAGE_CONST(0x08a43080, f64, k_FreeLookAngleScale);  // degrees of the live row's +388 into the pitch limit
IMAGE_CONST(0x08a4315c, f32, k_FovCap);
IMAGE_CONST(0x08a43160, f32, k_UpAlignLimit);      // |dot(direction, up)| below it: up made perpendicular
IMAGE_CONST(0x08a43188, f32, k_RecedeClearance);   // view 4: the eye's base above the terrain
GUEST_VAR(0x08a43060, u32[6], g_CameraFlagTable);  // five bodies for six entries
GUEST_VAR(0x08a43164, u32[6], g_CameraPlaceTable);
GUEST_VAR(0x08a43190, u32[6], g_CameraTickTable);

// The view flag words of the flag table's bodies, in code order.
constexpr u32 kViewFlagBodies[5] = {0x80000001u, 2u, 0x80000002u, 1u, 0x80000001u};

// PlayerAircraft::action_flags and state_flags the camera reads.
constexpr u8 kActTargetHeld = 0x08;
constexpr u8 kActMissileHeld = 0x20;
constexpr u32 kStateAutoLevelHeld = 0x2000000;
constexpr u32 kAbilityMinFov = 0x2;

constexpr u32 kPlRowStride = 392;
constexpr s16 kRecedeFrames = 300;

// The view is read from the configuration at each use, so a mode change made during a tick is
// already seen by later steps of the same frame. It can differ from CameraWork::camMode while the
// projectile camera is being left.
s8 configured_view(Game g) { return Config_GetByte322(g, g_Config.ptr()); }
ObjectP camera_player_object() { return *g_PlayerTransform; }
AircraftP aircraft() { return g_PlayerAircraft.ptr(); }

// Rows follow a 4-byte header, one per aircraft index. Index 3, for instance, lands at 4 + 392 * 3
// = 1180 bytes from the resource's start. The result is cached in g_CameraPlRow, so this has to
// run again whenever the configured aircraft changes.
void resolve_row(Game g) {
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  *g_CameraPlRow = PlRowP(Res_GetByName(g, k_CameraPlParamName) + 4 + kPlRowStride * static_cast<u32>(aircraft));
}

void default_params(Game g, CameraParamsP p) { Camera_DefaultParams(g, p); }

// Order matters here. The passive objects must exist and g_CameraWork must be set before
// Camera_SetMode, which otherwise only writes the configuration and returns. Camera_SetMode in
// turn settles the configured view that Camera_Place reads, and Camera_ApplyRig fills the object's
// eye, target and up that seed g_ViewState at the end.
void camera_create(Game g, ObjectP o, CameraWorkP w) {
  const ObjectP rig = Obj_CreatePassive(g, o);
  const ObjectP target = Obj_CreatePassive(g, o);
  w->rigObject = rig;
  w->rig = Ptr<CameraRig>(rig.addr() + kPassiveData);
  w->targetObject = target;
  w->targetRec = Ptr<CameraTarget>(target.addr() + kPassiveData);
  libc::memset(g, w->rig, 0, sizeof(CameraRig));
  libc::memset(g, w->targetRec, 0, sizeof(CameraTarget));
  *g_CameraWork = w;
  w->aircraftIndex = Config_CurrentAircraft(g, g_Config.ptr());
  resolve_row(g);
  Camera_SetMode(g, g_CameraInitialMode, 0);
  Camera_Place(g, o, w);
  Camera_ApplyRig(g, o, w);
  const Ptr<CameraView> v = camera_view(o);
  const f32 k = k_CamUnit;
  const Vec4 t = v->target, e = v->eye;
  g_ViewState->eye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  g_ViewState->target = Vec4{t.x * k - e.x * k, t.y * k - e.y * k, t.z * k - e.z * k, t.w * k - e.w * k};
  g_ViewState->up = v->up;
  *g_ActiveCamera = o;
  Obj_SetSubtype(g, o, 1);
  Obj_SetModelKind(g, o, 0);
  w->minFov = k_CamMinFov;
}

// The stick's look input while free look is on, approached by a fixed fraction per frame.
void free_look_input(Game g, CameraWorkP w) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP(0));
  // The mask is ANDed into the integer stick values before scaling, so a mask of 0 silences the
  // stick and a mask of all ones passes it unchanged.
  const s32 mask = Input_GetAnalogMask(g, g_Input.ptr());
  f32 x = static_cast<f32>(static_cast<s32>(pad->stick[2]) & mask);
  f32 y = static_cast<f32>(static_cast<s32>(pad->stick[3]) & mask);
  x /= k_LookStickDivX;
  y /= k_LookStickDivY;
  // Both axes go through the same clamp by pointer, which bounds the input before the per-view
  // scales are applied.
  for (f32* c : {&x, &y}) {
    if (*c < k_LookStickLow) *c = k_LookStickLow;
    if (*c > k_CamUnit) *c = k_CamUnit;
  }
  const ObjectP p = camera_player_object();
  const f32 h = p->pos.y - Terrain_GetHeight(g, p.at(&GameObject::pos));
  const s8 view = configured_view(g);
  // Views 0 and 2 share their scales, and near the ground a positive pitch is cut to zero. View 1
  // drops negative pitch at any height. Other views use the clamped stick values unscaled.
  if (view == 0 || view == 2) {
    y *= k_LookPitchScale;
    x *= k_LookYawScale;
    if (h < k_LookLowAltitude && y > 0.0f) y = 0.0f;
  } else if (view == 1) {
    y = y > 0.0f ? y * k_LookPitchScale : 0.0f;
    x *= k_LookYawScaleInside;
  }
  const f32 d = k_LookSmoothing;
  // Each call covers 1/d of the remaining gap. With a divisor of 4 and a stick target of 1, the
  // angle goes 0, 0.25, 0.4375 and so on, easing in without overshoot.
  w->lookPitch = w->lookPitch + (y - w->lookPitch) / d;
  w->lookYaw = w->lookYaw + (x - w->lookYaw) / d;
  // The refusal comes after the smoothing and zeroes both angles, so once the look is allowed it
  // starts from straight ahead instead of from an angle built up in the meantime.
  if (Camera_FreeLookAllowed(g, w) == 0) {
    w->lookPitch = 0.0f;
    w->lookYaw = 0.0f;
  }
}

// The view tick runs first because it chooses lookMode, which decides just below whether the stick
// is read or the angles are zeroed. No placement is made for the ordinary frame here; that is left
// to post_update.
void update(Game g, ObjectP o, CameraWorkP w) {
  GuestFrame frame(g);
  default_params(g, frame.alloc<CameraParams>());  // filled and not used
  Camera_RunViewTick(g, w);
  w->minFov = (aircraft()->ability_flags & kAbilityMinFov) ? k_CamMinFovAbility : k_CamMinFov;
  if (w->lookMode == LOOK_FREE) {
    free_look_input(g, w);
  } else {
    w->lookPitch = 0.0f;
    w->lookYaw = 0.0f;
    // Dropping the latch means that the next time free look begins, views 0 and 1 have to pass the
    // attitude limits of Camera_FreeLookAllowed again.
    w->camFlags &= static_cast<u16>(~CAMF_FREELOOK);
  }
  Obj_RequestPostUpdate(g, o);
}

// In a nonzero run mode the camera holds its last placement, except that a pending CAMF_RESET
// still gets one, so a mode change takes effect there too. The view state is rebuilt in either
// case.
void post_update(Game g, ObjectP o, CameraWorkP w) {
  if (Obj_GetRunMode(g) != 0) {
    if (w->camFlags & CAMF_RESET) {
      Camera_Place(g, o, w);
      Camera_ApplyRig(g, o, w);
    }
  } else {
    const s8 current = Config_CurrentAircraft(g, g_Config.ptr());
    // The cached table row is refreshed before the placement, so that an aircraft change and the
    // row belonging to it take effect in the same frame.
    if (w->aircraftIndex != current) {
      w->aircraftIndex = current;
      resolve_row(g);
    }
    Camera_Place(g, o, w);
    Camera_ApplyRig(g, o, w);
    // A shake of the target under throttle or brake. The view basis below rewrites the
    // target, so it never shows, but the draws advance the shared random sequence.
    if (configured_view(g) < 3) {
      const f32 throttle = aircraft()->throttle_input;
      // At exactly zero throttle nothing is drawn. Otherwise there are three draws, in x, y, z
      // order, and their number and order have to stay as they are to keep the shared sequence in
      // step.
      if (throttle > 0.0f || throttle < 0.0f) {
        const f32 lo = throttle > 0.0f ? k_ShakeAccelLo : k_ShakeBrakeLo;
        const f32 hi = throttle > 0.0f ? k_ShakeAccelHi : k_ShakeBrakeHi;
        g_ViewTarget->x += Rand_FloatRange(g, lo, hi);
        g_ViewTarget->y += Rand_FloatRange(g, lo, hi);
        g_ViewTarget->z += Rand_FloatRange(g, lo, hi);
      }
    }
  }
  Camera_BuildViewBasis(g, o);
  // Cleared last, after the placement that the flag asked for. Camera_SelectLook also tests it
  // earlier in the frame.
  w->camFlags &= static_cast<u16>(~CAMF_RESET);
}

// Both globals go to zero because the queries in this file test them to tell whether a camera
// exists; the rig and target pointers in the work area refer to the data of the two objects
// destroyed here.
void camera_destroy(Game g, CameraWorkP w) {
  Obj_DestroyPassive(g, w->rigObject);
  Obj_DestroyPassive(g, w->targetObject);
  *g_CameraWork = CameraWorkP(0);
  *g_ActiveCamera = ObjectP(0);
}

// Into world axes by the attitude, in place.
void rotate(Game g, Vec4P v, MtxP r) { Mtx_TransformVec4(g, v, v, r); }

}  // namespace

GAME_BODY(Camera_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  const CameraWorkP w = camera_work(o);
  switch (msg) {
    case MSG_CREATE: camera_create(g, o, w); break;
    case MSG_UPDATE: update(g, o, w); break;
    case MSG_DESTROY: camera_destroy(g, w); break;
    case MSG_POST_UPDATE: post_update(g, o, w); break;
    default: break;
  }
}

GAME_BODY(Camera_SetMode, void, s32 mode, u32 params) {
  const CameraWorkP w = *g_CameraWork;
  // With no camera, only the configured view is stored.
  if (!w) {
    Config_SetByte322(g, g_Config.ptr(), static_cast<u32>(mode));
    return;
  }
  GuestFrame frame(g);
  const CameraParamsP local = frame.alloc<CameraParams>();
  if (params != 0) {
    *local = *CameraParamsP(params);
  } else {
    default_params(g, local);
    local->mode = 0;
  }
  // Written before the latch test on purpose. Leaving view 5 for view 2, the first call stops
  // after setting camMode to 2 while the configured view stays 5; the second call, with the latch
  // cleared, goes on to configure view 2.
  w->camMode = static_cast<s8>(mode);
  // Leaving the projectile camera: the first step changes the mode only (see Camera_FollowTick).
  if (mode <= 2 && w->followLatch != 0) return;
  Config_SetByte322(g, g_Config.ptr(), static_cast<u32>(mode));
  w->camFlags = CAMF_RESET;
  w->lookMode = LOOK_RESET;
  const Ptr<CameraTarget> t = w->targetRec;
  // Modes 0 to 2 are recorded in byte 7052, which Camera_FollowTick reads as the view to return
  // to. Higher modes leave that byte alone and forget the followed object and its handle, so a
  // caller that wants one followed must store it after this call.
  if (mode > 2) {
    t->object = ObjectP(0);
    t->handle = Obj_ToHandle(g, g_ObjectTable.ptr(), ObjectP(0));
  } else {
    Config_SetByte7052(g, g_Config.ptr(), static_cast<u8>(mode));
  }
  w->lookPitch = 0.0f;
  w->lookYaw = 0.0f;
  w->lookDistance = 0.0f;
  const Ptr<CameraRig> rig = w->rig;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  rig->eye = rig->target = rig->up = zero;
  rig->desiredEye = rig->desiredTarget = rig->desiredUp = zero;
  g_ViewState->fovy = k_CamDefaultFov;
  w->modeCounter = 0;
  Camera_ClearTarget(g, w);
}

// Writes mode 1 and returns 1 whatever the record held; Camera_SetMode changes the mode to 0 when
// it was called without parameters.
GAME_BODY(Camera_DefaultParams, s32, CameraParamsP p) {
  *p = CameraParams{};
  p->mode = 1;
  return 1;
}

GAME_BODY(Camera_GetActive, ObjectP) { return *g_ActiveCamera; }

GAME_BODY(Camera_GetViewMode, s32) {
  const CameraWorkP w = *g_CameraWork;
  const s32 m = w ? w->camMode : configured_view(g);
  u32 flags = 0;
  // The unsigned cast turns a negative mode into a large number, so it fails the range test and
  // leaves the flags at 0. The table yields a body index, not the mode itself, which is why five
  // flag words serve six modes.
  if (static_cast<u32>(m) <= 5) flags = kViewFlagBodies[jump_block(g, g_CameraFlagTable, static_cast<u32>(m), 5)];
  // The camera has left the projectile camera while view 5 is still configured.
  if (configured_view(g) == 5 && w && w->camMode != CAM_MODE_PROJECTILE) flags = 2;
  return static_cast<s32>(flags);
}

GAME_BODY(Camera_IsFreeLook, s32) {
  const CameraWorkP w = *g_CameraWork;
  return w && w->lookMode == LOOK_FREE ? 1 : 0;
}

// Gives 0 without a camera. Otherwise it is the count that the ticks of views 3 and 4 raise from 0
// to 300 and that a full mode change sets back to 0.
GAME_BODY(Camera_GetShort22, s16) {
  const CameraWorkP w = *g_CameraWork;
  return w ? w->modeCounter : s16{0};
}

// The comparison is exact, so it holds only when the field of view was brought to precisely the
// current minimum; a value a fraction above it gives 0.
GAME_BODY(Camera_TestWord40, s32) {
  const CameraWorkP w = *g_CameraWork;
  return w && g_ViewState->fovy == w->minFov ? 1 : 0;
}

// Takes effect only while the target button state is held and the camera is already watching the
// tracked object. Camera_SelectLook then watches the attached object in its place for as long as
// it has hit points.
GAME_BODY(Camera_AttachIfTarget, void, ObjectP o, ObjectP tracked) {
  const CameraWorkP w = *g_CameraWork;
  if (!w) return;
  if ((aircraft()->action_flags & kActTargetHeld) && w->targetRec->object == tracked) w->attachedObject = o;
}

// Places the camera at once, outside the post-update. CAMF_RESET is left set, so a following
// post-update in a nonzero run mode still places it once more.
GAME_BODY(Camera_UpdateFromActive, void) {
  const ObjectP camera = *g_ActiveCamera;
  const CameraWorkP w = *g_CameraWork;
  if (!camera || !w) return;
  Camera_Place(g, camera, w);
  Camera_ApplyRig(g, camera, w);
  Camera_BuildViewBasis(g, camera);
}

GAME_BODY(Camera_GetBlock, MtxP) { return g_CameraBlock.ptr(); }

// The view state puts the eye at the origin: with the eye at (100, 50, 0) and the target at (100,
// 50, -10), the stored target is (0, 0, -10) and row 2 of the block becomes (0, 0, 1), pointing
// backwards. Row 1 takes up unchanged, so row 0 has unit length only while up is a unit vector
// perpendicular to the view direction.
GAME_BODY(Camera_BuildViewBasis, void, ObjectP camera) {
  const Ptr<CameraView> v = camera_view(camera);
  const Vec4 d = vec::sub(v->target, v->eye);
  g_ViewState->eye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  g_ViewState->up = v->up;
  g_ViewState->target = d;
  const MtxP block = g_CameraBlock.ptr();
  Mtx_Identity(g, block);
  const Vec4P row0(block.addr()), row1(block.addr() + 16), row2(block.addr() + 32);
  *row2 = d;
  Vec4_Negate(g, row2, row2);
  Vec4_Normalize(g, row2, row2);
  *row1 = v->up;
  Vec3_Cross(g, row0, row2, row1);
}

// The attitude limits guard only the start of free look in views 0 and 1. Once passed,
// CAMF_FREELOOK keeps the answer at 1 even if the aircraft then pitches or rolls beyond them,
// until update sees another look mode or Camera_SetMode overwrites the flags.
GAME_BODY(Camera_FreeLookAllowed, s32, CameraWorkP w) {
  const s8 view = configured_view(g);
  if (view != 0 && view != 1) return 1;
  f32 pitch_limit = k_FreeLookPitchLimit;
  const f32 roll_limit = k_FreeLookRollLimit;
  // The row's angle counts by magnitude, so -5 and 5 degrees shift the pitch limit by the same
  // amount. The roll limit is not affected.
  if (Config_GetByte340(g, g_Config.ptr()) >= 2) {
    const f32 f = (*g_PlayerFlightRow)->centred_stick_deg;
    pitch_limit =
        static_cast<f32>(static_cast<f64>(pitch_limit) + std::fabs(static_cast<f64>(f)) * k_FreeLookAngleScale);
  }
  if (w->camFlags & CAMF_FREELOOK) return 1;
  const ObjectP p = camera_player_object();
  if (std::fabs(static_cast<f64>(p->rot2.x)) <= static_cast<f64>(pitch_limit) &&
      std::fabs(static_cast<f64>(p->rot2.z)) <= static_cast<f64>(roll_limit)) {
    w->camFlags |= CAMF_FREELOOK;
    return 1;
  }
  return 0;
}

// Writes only the desired half of the rig, as offsets from the aircraft, plus the field of view;
// nothing moves on screen until Camera_ApplyRig follows. The per-view placement fills the vectors
// first, then they are turned into world axes according to the look mode it left behind.
GAME_BODY(Camera_Place, void, ObjectP camera, CameraWorkP w) {
  GuestFrame frame(g);
  const Vec4P angles = frame.alloc<Vec4>();
  const Vec4P copy = frame.alloc<Vec4>();
  const MtxP r = frame.alloc<Mtx>();
  Aircraft_ExtractEuler(g, angles, copy, Player_GetMatrix(g));
  Mtx_FromPosRot(g, r, angles, Vec4P(0));

  const s8 view = configured_view(g);
  const s8 look = w->lookMode;
  // The field of view relaxes toward its cap except while the nose view zooms.
  if (!(view == 0 && !(look == LOOK_RESET || look == LOOK_DEFAULT || look == LOOK_FREE))) {
    g_ViewState->fovy = g_ViewState->fovy + k_FovRelaxStep;
    if (g_ViewState->fovy > k_FovCap) g_ViewState->fovy = k_FovCap;
  }
  // Smoothing has to be asked for again on each placement. If the flag is still clear afterwards,
  // Camera_ApplyRig jumps straight to the desired vectors.
  w->camFlags &= static_cast<u16>(~CAMF_SMOOTH);
  // The view is narrowed to an unsigned byte, so -1 becomes 255 and skips the switch.
  const u32 v = static_cast<u8>(view);
  if (v <= 5) {
    switch (jump_block(g, g_CameraPlaceTable, v, 6)) {
      case 0: Camera_PlaceNoseView(g, camera, w); break;
      case 1: Camera_PlaceCockpitView(g, camera, w, r); break;
      case 2: Camera_PlaceChaseView(g, camera, w); break;
      case 3: Camera_PlaceRecedeWorld(g, camera, w); break;
      case 4: Camera_PlaceRecedeChase(g, camera, w); break;
      default: Camera_PlaceFollowProjectile(g, camera, w); break;
    }
  }

  const Ptr<CameraRig> rig = w->rig;
  const Vec4P eye = rig.at(&CameraRig::desiredEye);
  const Vec4P target = rig.at(&CameraRig::desiredTarget);
  const Vec4P up = rig.at(&CameraRig::desiredUp);
  const s8 mode = w->lookMode;  // as the placement left it
  // Offsets written in aircraft axes are turned by the attitude here. Views 3 and 5 are left as
  // placed in these modes, and LOOK_RESET is not turned in any view.
  if ((mode == LOOK_DEFAULT || mode == LOOK_TARGET_HELD || mode == LOOK_FREE) && view != 3 && view != 5) {
    rotate(g, eye, r);
    rotate(g, target, r);
    rotate(g, up, r);
  } else if (mode == LOOK_TRACK) {
    // A tracking view's target offset is already in world axes.
    if (view == 2) {
      rotate(g, up, r);
    } else if (view == 0 || view == 1) {
      rotate(g, eye, r);
      rotate(g, up, r);
    }
  }
  if (mode == LOOK_FREE || mode == LOOK_TRACK) {
    const Vec4P d = frame.alloc<Vec4>();
    const Vec4P side = frame.alloc<Vec4>();
    *d = vec::sub(*target, *eye);
    Vec4_Normalize(g, d, d);
    Vec4_Normalize(g, up, up);
    // Both vectors are unit length, so the dot product is the cosine between them. With d = (0, 0,
    // -1) and up = (0, 0.8, -0.6), and 0.6 below the limit, side is (0.8, 0, 0) and up becomes (0,
    // 0.8, 0), which the last normalise makes (0, 1, 0). Near parallel the cross product would
    // shrink toward zero and give no usable direction, so up is kept.
    if (std::fabs(Vec3_Dot(g, d, up)) < k_UpAlignLimit) {
      Vec3_Cross(g, side, d, up);
      Vec3_Cross(g, up, side, d);
    }
  }
  Vec4_Normalize(g, up, up);
}

// Moves current a fixed fraction of the way to desired. At a rate of 0.25, a component going from
// 0 to 8 reads 2, then 3.5. The step is per call, not per unit of time, so an extra
// Camera_ApplyRig in a frame also advances the smoothing.
GAME_BODY(Camera_SmoothToward, void, CameraWorkP w, Vec4P current, Vec4P desired) {
  f32 rate = k_RigRate;
  if (configured_view(g) == 1) rate = w->lookMode == LOOK_TRACK ? k_RigRateInsideTracking : k_RigRateInside;
  const Vec4 c = *current, d = *desired;
  *current =
      Vec4{c.x + (d.x - c.x) * rate, c.y + (d.y - c.y) * rate, c.z + (d.z - c.z) * rate, c.w + (d.w - c.w) * rate};
}

// Must follow Camera_Place, whose desired vectors and CAMF_SMOOTH it consumes. The rig holds
// offsets, so adding the aircraft's position afresh each time keeps the camera with the aircraft
// while only the offsets are smoothed.
GAME_BODY(Camera_ApplyRig, void, ObjectP camera, CameraWorkP w) {
  const Ptr<CameraRig> rig = w->rig;
  if (w->camFlags & CAMF_SMOOTH) {
    Camera_SmoothToward(g, w, rig.at(&CameraRig::eye), rig.at(&CameraRig::desiredEye));
    Camera_SmoothToward(g, w, rig.at(&CameraRig::target), rig.at(&CameraRig::desiredTarget));
    Camera_SmoothToward(g, w, rig.at(&CameraRig::up), rig.at(&CameraRig::desiredUp));
  } else {
    rig->eye = rig->desiredEye;
    rig->target = rig->desiredTarget;
    rig->up = rig->desiredUp;
  }
  const ObjectP p = camera_player_object();
  const Vec4 position = p->pos;
  Vec4 base = position;
  // In view 4 only the eye's base is lifted; the target stays on the aircraft. With terrain at
  // 100, a clearance of 10 and the aircraft at 103, the eye starts from 110 and the target from
  // 103.
  if (configured_view(g) == 4) {
    const f32 floor = Terrain_GetHeight(g, p.at(&GameObject::pos)) + k_RecedeClearance;
    if (base.y < floor) base.y = floor;
  }
  const Ptr<CameraView> v = camera_view(camera);
  v->eye = vec::add(base, rig->eye);
  v->target = vec::add(position, rig->target);
  // Blending two unit vectors gives a shorter one, so the object's up is normalised here while the
  // rig keeps the unnormalised value for the next step.
  Vec4_Normalize(g, v.at(&CameraView::up), rig.at(&CameraRig::up));
}

// Clears the tracked point and object and forgets the attached object; the followed
// projectile's handle stays.
GAME_BODY(Camera_ClearTarget, void, CameraWorkP w) {
  const Ptr<CameraTarget> t = w->targetRec;
  t->point = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  t->object = ObjectP(0);
  t->word28 = 0;
  w->attachedObject = ObjectP(0);
}

// The requests are tried in a fixed order: missile camera, free look, target, then the default
// look. LOOK_RESET is left alone, so after a mode change no request is taken up until lookMode has
// moved on from it.
GAME_BODY(Camera_SelectLook, void, CameraWorkP w) {
  if (w->lookMode == LOOK_RESET) return;
  w->lookMode = LOOK_DEFAULT;
  const AircraftP b = aircraft();
  const Ptr<CameraTarget> t = w->targetRec;
  if (b->action_flags & kActMissileHeld) {
    const ObjectP missile = Obj_FromHandle(g, g_ObjectTable.ptr(), b->last_missile_handle);
    if (missile) {
      GuestFrame frame(g);
      const CameraParamsP params = frame.alloc<CameraParams>();
      default_params(g, params);
      // The missile is stored after the mode change because Camera_SetMode clears the followed
      // object and handle for modes above 2. If the handle finds no missile, the view stays and
      // the look remains LOOK_DEFAULT.
      Camera_SetMode(g, CAM_MODE_PROJECTILE, params.addr());
      t->object = missile;
      t->handle = Obj_ToHandle(g, g_ObjectTable.ptr(), missile);
    }
    return;
  }
  if (b->state_flags & kStateAutoLevelHeld) {
    w->lookMode = LOOK_FREE;
    Camera_ClearTarget(g, w);
    return;
  }
  if (b->action_flags & kActTargetHeld) {
    // This look survives only when no object is found; with one, LOOK_TRACK replaces it at the end
    // of the branch.
    if (configured_view(g) == 0) w->lookMode = LOOK_TARGET_HELD;
    bool attached = false;
    const ObjectP a = w->attachedObject;
    if (a) {
      // A live attached object wins over the locked target. Once its hit points reach 0, it and
      // the watched object are both dropped, and the lock is looked up in this same call.
      if (a->hit_points > 0) {
        t->object = a;
        attached = true;
      } else {
        t->object = ObjectP(0);
        w->attachedObject = ObjectP(0);
      }
    }
    if (!attached) {
      const ObjectP target = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
      if (target) {
        // A destroyed target stays watched even when another one is locked.
        const ObjectP held = t->object;
        // Watching A with 40 hit points and locking B switches to B. With A at 0 hit points, A is
        // kept until the button state is released, which clears the target.
        if (!held || (held != target && held->hit_points > 0)) t->object = target;
      } else {
        Camera_ClearTarget(g, w);
      }
    }
    if (t->object) w->lookMode = LOOK_TRACK;
    return;
  }
  Camera_ClearTarget(g, w);
  if (w->camFlags & CAMF_RESET) w->lookMode = LOOK_RESET;
}

GAME_BODY(Camera_LookTickA, void, CameraWorkP w) { Camera_SelectLook(g, w); }
GAME_BODY(Camera_LookTickB, void, CameraWorkP w) { Camera_SelectLook(g, w); }
GAME_BODY(Camera_LookTickC, void, CameraWorkP w) { Camera_SelectLook(g, w); }

GAME_BODY(Camera_RecedeTickA, void, CameraWorkP w) {
  // The count stops at 300 and stays there until a full mode change restarts it.
  if (w->modeCounter < kRecedeFrames) ++w->modeCounter;
}
GAME_BODY(Camera_RecedeTickB, void, CameraWorkP w) {
  if (w->modeCounter < kRecedeFrames) ++w->modeCounter;
}

// The projectile camera's tick. Leaving takes two frames: the latch set with the mode changed
// only, then the full mode change back to the player's view and an immediate placement.
GAME_BODY(Camera_FollowTick, void, CameraWorkP w) {
  // Byte 7052 holds the last mode from 0 to 2 that Camera_SetMode completed, so the return goes to
  // the view in use before the projectile camera.
  const s8 view = Config_GetByte7052(g, g_Config.ptr());
  GuestFrame frame(g);
  const CameraParamsP params = frame.alloc<CameraParams>();
  const Ptr<CameraTarget> t = w->targetRec;
  if (w->followLatch != 0) {
    // The latch must be cleared before the call: Camera_SetMode returns early for modes 0 to 2
    // while it is set, and the camera would never finish leaving.
    w->followLatch = 0;
    default_params(g, params);
    Camera_SetMode(g, view, params.addr());
    Camera_UpdateFromActive(g);
  } else if (aircraft()->action_flags & kActMissileHeld) {
    // The projectile is looked up by handle on each tick, so its disappearance is noticed here and
    // starts the exit instead of leaving an old object pointer in use.
    const ObjectP projectile = Obj_FromHandle(g, g_ObjectTable.ptr(), t->handle);
    if (projectile) {
      t->object = projectile;
    } else {
      t->object = ObjectP(0);
      w->followLatch = 1;
      default_params(g, params);
      Camera_SetMode(g, view, params.addr());
    }
  } else {
    w->followLatch = 1;
    default_params(g, params);
    Camera_SetMode(g, view, params.addr());
    // Camera_SetMode returned early because of the latch, before its own clearing, so the followed
    // object and handle are forgotten here.
    t->object = ObjectP(0);
    t->handle = Obj_ToHandle(g, g_ObjectTable.ptr(), ObjectP(0));
  }
}

GAME_BODY(Camera_RunViewTick, void, CameraWorkP w) {
  // Dispatch goes by the configured view, not camMode. That is what brings Camera_FollowTick back
  // for its second step, since the configuration still says 5 after the first.
  const u32 v = static_cast<u8>(configured_view(g));
  if (v > 5) return;
  switch (jump_block(g, g_CameraTickTable, v, 6)) {
    case 0: Camera_LookTickA(g, w); break;
    case 1: Camera_LookTickB(g, w); break;
    case 2: Camera_LookTickC(g, w); break;
    case 3: Camera_RecedeTickA(g, w); break;
    case 4: Camera_RecedeTickB(g, w); break;
    default: Camera_FollowTick(g, w); break;
  }
}
