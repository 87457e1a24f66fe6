// The per-view placements of the camera rig: each writes the desired eye offset, target offset
// and up vector, in the aircraft's axes unless noted, from the current aircraft's PL_PARAM row.
// Camera_Place turns them into world axes; Camera_ApplyRig adds the aircraft's position.
#include <cmath>

#include "game/engine/objects/object_services.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"
#include "game/world/terrain.h"
#include "game/engine/math/vec_value.h"

namespace {

// ---- image constants and tables ------------------------------------------------------------
IMAGE_CONST(0x08a43088, f32, k_NoseDistance);
IMAGE_CONST(0x08a4308c, f32, k_NoseTargetZ);
IMAGE_CONST(0x08a43090, f32, k_NoseUp);
// Camera_PlaceNoseView checks that the look mode is at most 4 before indexing here, so the five
// entries cover the whole range it can pass.
GUEST_VAR(0x08a43098, u32[5], g_NoseLookTable);  // one entry per look mode
IMAGE_CONST(0x08a430ac, f32, k_CockpitDistance);
IMAGE_CONST(0x08a430b0, f32, k_CockpitTargetZ);
IMAGE_CONST(0x08a430b4, f32, k_CockpitUp);
IMAGE_CONST(0x08a430b8, f32, k_CockpitBehindZ);  // a tracked object behind: its z in the aircraft's axes
IMAGE_CONST(0x08a430bc, f32, k_CockpitBelowY);   // a tracked object below: its y
IMAGE_CONST(0x08a430c0, f32, k_ChaseUp);
IMAGE_CONST(0x08a430c8, f64, k_ChaseFarFactor);   // of |chase_eye_z|, with the throttle forward
IMAGE_CONST(0x08a430d0, f64, k_ChaseNearFactor);  // with the brake
IMAGE_CONST(0x08a430d8, f32, k_ChaseTrackHeight);
IMAGE_CONST(0x08a430dc, f32, k_RecedeBase);
IMAGE_CONST(0x08a430e0, f32, k_RecedeUp);
IMAGE_CONST(0x08a430e4, f32, k_RecedeStep);
IMAGE_CONST(0x08a430e8, f32, k_RecedeChaseUp);
IMAGE_CONST(0x08a430ec, f32, k_RecedeChaseStep);
IMAGE_CONST(0x08a430f0, f32, k_FlyByOffsetX);
IMAGE_CONST(0x08a430f4, f32, k_FlyByOffsetY);
IMAGE_CONST(0x08a430f8, f32, k_FlyByOffsetZ);
IMAGE_CONST(0x08a43100, f32, k_FlyByClearance);
GUEST_VAR(0x08a43104, u32[20], g_FilmKindTable);  // projectile kinds 10..29
IMAGE_CONST(0x08a43154, f32, k_ProjectileUp);

// Cap of modeCounter in the nose view: the counter climbs to 4 while zoomed and runs back to 0
// afterwards.
constexpr s16 kNoseZoomFrames = 4;
constexpr s16 kCockpitTrackFrames = 8;
constexpr u8 kFilmKindBase = 10;
constexpr u32 kFilmKinds = 20;

// The setup record of the replay camera: zero but for +16 and +20.
struct GUEST_RECORD FilmSetup {
  u8 _0[16];
  // Stays 0 unless the projectile's link mode is 2.
  f32 param;  // +16
  u8 kind;    // +20
  u8 _21[3];
};
GUEST_LAYOUT(FilmSetup, 24, (param, 16), (kind, 20));
// The projectile's work area fields the setup reads.
constexpr u32 kProjWork = 224;
constexpr u32 kProjLinked = 32;    // address of a linked record
constexpr u32 kProjLinkMode = 84;  // 2: the linked record's +4 goes to the setup
constexpr u32 kProjKind = 309;     // object +309

PlRowP camera_views_row() { return *g_CameraPlRow; }
ObjectP camera_views_player_object() { return *g_PlayerTransform; }
Ptr<CameraRig> rig_of(CameraWorkP w) { return w->rig; }

Vec4 muzzle() {
  const PlRowP r = camera_views_row();
  return Vec4{r->gun_muzzle_x, r->gun_muzzle_y, r->gun_muzzle_z, 0.0f};
}

// The free-look direction from the look angles.
Vec4 look_vector(CameraWorkP w) {
  // The result has length 1 for any pair of angles. Zero pitch and yaw give (0, 0, 1), which
  // points at the tail, because the nose is -z; users must subtract it to look forward.
  const f32 p = w->lookPitch, y = w->lookYaw;
  return Vec4{::cosf(p) * ::sinf(y), ::sinf(p), ::cosf(p) * ::cosf(y), 0.0f};
}

// Eye at the muzzle point looking along the look angles at the look distance.
void free_look(Game g, CameraWorkP w, f32 up) {
  const Ptr<CameraRig> rig = rig_of(w);
  const Vec4 e = muzzle(), l = look_vector(w);
  const f32 d = w->lookDistance;
  rig->desiredEye = e;
  // Subtracting turns the tailward look vector into a forward one: with both angles 0 and a
  // distance of 10 the target lies at e.z - 10, straight ahead of the muzzle.
  rig->desiredTarget = Vec4{e.x - d * l.x, e.y - d * l.y, e.z - d * l.z, e.w - d * l.w};
  rig->desiredUp = Vec4{0.0f, up, 0.0f, 0.0f};
  // Both branches write the flag, so whatever an earlier step left in CAMF_SMOOTH does not survive
  // a free-look frame.
  if (Camera_FreeLookAllowed(g, w) == 1) {
    w->camFlags |= CAMF_SMOOTH;
  } else {
    w->camFlags &= static_cast<u16>(~CAMF_SMOOTH);
  }
}

// Eye at the muzzle point, looking straight ahead.
void ahead(CameraWorkP w, f32 target_z, f32 up) {
  const Ptr<CameraRig> rig = rig_of(w);
  rig->desiredEye = muzzle();
  // The target shares the muzzle's height, so the line of sight is level, but its x is 0: a muzzle
  // mounted off centre looks slightly inwards.
  rig->desiredTarget = Vec4{0.0f, camera_views_row()->gun_muzzle_y, target_z, 0.0f};
  rig->desiredUp = Vec4{0.0f, up, 0.0f, 0.0f};
}

// A difference of two positions, so it is in world axes and not the aircraft's. Callers need a
// tracked object, because targetRec is followed without a test.
Vec4 tracked_offset(CameraWorkP w) { return vec::sub(w->targetRec->object->pos, camera_views_player_object()->pos); }

// The chase eye on the orbit of the look angles at distance d.
Vec4 chase_orbit(CameraWorkP w, f32 d) {
  // Yaw 0 and pitch 0 put the eye at (0, chase_eye_y, d), directly behind the aircraft. Pitch
  // raises it from chase_eye_y, not from the aircraft's origin.
  const f32 p = w->lookPitch, y = w->lookYaw;
  return Vec4{d * ::sinf(y) * ::cosf(p), camera_views_row()->chase_eye_y + d * ::sinf(p), d * ::cosf(y) * ::cosf(p),
              0.0f};
}

// The chase distance follows the throttle between its two factors of |chase_eye_z| and walks
// back to it when the throttle is released.
f32 chase_distance(f32 d, f32 z) {
  const f32 throttle = g_PlayerAircraft->throttle_input;
  // The step is applied once per call and is not scaled by elapsed time.
  const f32 step = k_ChaseStep;
  if (throttle > 0.0f) {
    d += step;
    // The factor is a double, so limit and comparison are done in double precision and only the
    // clamped result is rounded back to f32.
    const f64 far = static_cast<f64>(z) * k_ChaseFarFactor;
    if (static_cast<f64>(d) > far) d = static_cast<f32>(far);
  } else if (throttle < 0.0f) {
    d -= step;
    const f64 near = static_cast<f64>(z) * k_ChaseNearFactor;
    if (static_cast<f64>(d) < near) d = static_cast<f32>(near);
  } else {
    // The two tests run in sequence, so the distance settles within a step of z without swinging.
    // With z 10 and a step of 1, 10.5 drops to 9.5 and is raised to 10.5 again in the same call.
    if (static_cast<f64>(d) > static_cast<f64>(z)) d -= step;
    if (static_cast<f64>(d) < static_cast<f64>(z)) d += step;
  }
  return d;
}

}  // namespace

// The look mode picks a block through the table, and that block fills the rig. A mode above 4
// leaves the rig as it was, but the zoom counter below still runs.
GAME_BODY(Camera_PlaceNoseView, void, ObjectP camera, CameraWorkP w) {
  (void)camera;
  // Zero stands for "not set yet": without this the free-look target would coincide with the eye
  // and give no direction.
  if (w->lookDistance == 0.0f) w->lookDistance = k_NoseDistance;
  bool zoom = false;
  const u32 look = static_cast<u8>(w->lookMode);
  if (look <= 4) {
    switch (jump_block(g, g_NoseLookTable, look, 5)) {
      case 0:
        w->lookDistance = k_NoseDistance;
        // Changing the mode here makes the reset a single-frame event; the next call takes the
        // block of LOOK_DEFAULT.
        w->lookMode = LOOK_DEFAULT;
        [[fallthrough]];
      case 1: ahead(w, k_NoseTargetZ, k_NoseUp); break;
      case 2:
        ahead(w, k_NoseTargetZ, k_NoseUp);
        // ahead() has already written eye and up, so just the target is replaced, and it must come
        // after that call or it would be overwritten.
        rig_of(w)->desiredTarget = tracked_offset(w);
        zoom = true;
        break;
      case 3:
        ahead(w, k_NoseTargetZ, k_NoseUp);
        zoom = true;
        break;
      default: free_look(g, w, k_NoseUp); break;
    }
  }
  if (zoom) {
    // The field of view narrows by one step per zoomed call until it meets minFov. Leaving the
    // zoom does not widen it here; that branch just counts modeCounter down.
    g_ViewState->fovy = g_ViewState->fovy - k_NoseZoomStep;
    if (g_ViewState->fovy < w->minFov) g_ViewState->fovy = w->minFov;
    if (w->modeCounter < kNoseZoomFrames) ++w->modeCounter;
  } else if (w->modeCounter > 0) {
    --w->modeCounter;
  }
  // This runs after free_look, so it can set the flag again when free look has just cleared it.
  // After a full zoom the counter passes 3, 2 and 1, giving three more smoothed frames before it
  // reaches 0.
  if (w->modeCounter != 0) w->camFlags |= CAMF_SMOOTH;
}

// The attitude matrix matters to tracking alone, where it carries the object's direction into the
// aircraft's axes and back. The other modes write fixed or angle-based offsets.
GAME_BODY(Camera_PlaceCockpitView, void, ObjectP camera, CameraWorkP w, MtxP attitude) {
  (void)camera;
  if (w->lookDistance == 0.0f) w->lookDistance = k_CockpitDistance;
  bool tracking = false;
  switch (w->lookMode) {
    case LOOK_RESET:
      w->lookDistance = k_CockpitDistance;
      w->lookMode = LOOK_DEFAULT;
      [[fallthrough]];
    case LOOK_DEFAULT:
      // Clearing the angles on each default frame means that free look begins from straight ahead
      // and not from the direction last used.
      w->lookPitch = 0.0f;
      w->lookYaw = 0.0f;
      ahead(w, k_CockpitTargetZ, k_CockpitUp);
      break;
    case LOOK_TRACK: {
      tracking = true;
      ahead(w, k_CockpitTargetZ, k_CockpitUp);
      // The direction in the aircraft's axes, kept ahead of (the nose is -z) and above it.
      GuestFrame frame(g);
      const MtxP inverse = frame.alloc<Mtx>();
      const Vec4P l = frame.alloc<Vec4>();
      *l = tracked_offset(w);
      // The limits below are defined relative to the airframe, so the world offset has to go
      // through the inverse attitude before it can be tested.
      Mtx_InvertRigid(g, inverse, 0, attitude);
      Mtx_TransformVec4(g, l, l, inverse);
      // An object 50 behind has z = 50 here and gets k_CockpitBehindZ instead, while its x is
      // kept, so the view still turns towards the side it is on.
      if (l->z > 0.0f) l->z = k_CockpitBehindZ;
      if (l->y < 0.0f) l->y = k_CockpitBelowY;
      // The target goes back out through the attitude and ends in world axes, while the eye that
      // ahead() wrote remains in the aircraft's axes.
      Mtx_TransformVec4(g, rig_of(w).at(&CameraRig::desiredTarget), l, attitude);
      break;
    }
    case LOOK_FREE: free_look(g, w, k_CockpitUp); break;
    default: break;
  }
  if (tracking) {
    // Entering tracking counts 1 to 8 and leaving it counts 7 down to 0. The flag is therefore set
    // for the values 1 to 7 in both directions, and not at a steady 8 or 0.
    if (w->modeCounter < kCockpitTrackFrames) ++w->modeCounter;
  } else if (w->modeCounter > 0) {
    --w->modeCounter;
  }
  // Only the transition into and out of tracking is smoothed.
  if (w->modeCounter >= 1 && w->modeCounter < kCockpitTrackFrames) w->camFlags |= CAMF_SMOOTH;
}

GAME_BODY(Camera_PlaceChaseView, void, ObjectP camera, CameraWorkP w) {
  (void)camera;
  const PlRowP r = camera_views_row();
  // The orbit needs an unsigned distance, since its direction comes from the look angles; the sign
  // of chase_eye_z would otherwise flip the eye to the other side.
  const f32 z = static_cast<f32>(std::fabs(static_cast<f64>(r->chase_eye_z)));
  if (w->lookDistance == 0.0f) w->lookDistance = z;
  bool smooth = true;
  const Ptr<CameraRig> rig = rig_of(w);
  const Vec4 target{0.0f, r->chase_eye_y, r->chase_target_z, 0.0f};
  const Vec4 up{0.0f, k_ChaseUp, 0.0f, 0.0f};
  switch (w->lookMode) {
    case LOOK_RESET:
      w->lookDistance = z;
      w->lookMode = LOOK_DEFAULT;
      // A reset frame must cut to the new position, so the flag is cleared below and this keeps
      // the default case from setting it again.
      smooth = false;
      w->camFlags &= static_cast<u16>(~CAMF_SMOOTH);
      [[fallthrough]];
    case LOOK_DEFAULT:
      w->lookPitch = 0.0f;
      w->lookYaw = 0.0f;
      rig->desiredTarget = target;
      rig->desiredEye = chase_orbit(w, w->lookDistance);
      rig->desiredUp = up;
      if (smooth) w->camFlags |= CAMF_SMOOTH;
      // Updated after the eye is placed, so a throttle change shows in the next call. Tracking and
      // free look leave the distance alone.
      w->lookDistance = chase_distance(w->lookDistance, z);
      break;
    case LOOK_TRACK: {
      // The eye on the far side of the aircraft from the tracked object, at the chase
      // offset's distance, raised.
      const Vec4 e{r->chase_eye_x, r->chase_eye_y, r->chase_eye_z, 0.0f};
      rig->desiredEye = e;
      rig->desiredTarget = target;
      rig->desiredUp = up;
      w->camFlags |= CAMF_SMOOTH;
      GuestFrame frame(g);
      const Vec4P u = frame.alloc<Vec4>();
      *u = tracked_offset(w);
      Vec4_Normalize(g, u, u);
      // The sight point is moved onto the object's direction but stays as far from the aircraft as
      // the ordinary chase target, however distant the object is.
      const f32 reach = vec::length3(target);
      rig->desiredTarget = Vec4{u->x * reach, u->y * reach, u->z * reach, u->w * reach};
      const f32 h = k_ChaseTrackHeight;
      // Height at z = 0 of the straight line from the chase eye to the axis point z = h. With h =
      // -10, e.y = 4 and e.z = 10 this is 40 / 20 = 2, half the eye's height. The row's
      // chase_eye_z must differ from h, or the division has a zero divisor.
      const f32 s = (-h * e.y) / (e.z - h);
      const f32 le = vec::length3(e);
      // Divided by the eye's distance because it is combined with the unit vector u below.
      const f32 lift = s / le;
      const Vec4P away = frame.alloc<Vec4>();
      *away = Vec4{-u->x, lift - u->y, -u->z, 0.0f};
      // Adding the lift changes the vector's length, so it is made a unit again before being
      // scaled by le; otherwise the eye's distance would vary with the object's direction.
      Vec4_Normalize(g, away, away);
      rig->desiredEye = Vec4{away->x * le, away->y * le + lift, away->z * le, away->w * le};
      break;
    }
    case LOOK_FREE:
      rig->desiredTarget = target;
      // Unlike the default case, the look angles are kept, so the eye circles the aircraft while
      // the target stays fixed.
      rig->desiredEye = chase_orbit(w, w->lookDistance);
      rig->desiredUp = up;
      w->camFlags |= CAMF_SMOOTH;
      break;
    default: break;
  }
}

// Height and setback are the same number, so the eye withdraws along a 45-degree line. With a base
// of 10, a step of 2 and a count of 5 it is at (0, 20, 20). The count is read here, not advanced.
GAME_BODY(Camera_PlaceRecedeWorld, void, ObjectP camera, CameraWorkP w) {
  (void)camera;
  w->lookMode = LOOK_DEFAULT;
  const f32 n = static_cast<f32>(w->modeCounter);
  const f32 rise = k_RecedeBase + n * k_RecedeStep;
  const Ptr<CameraRig> rig = rig_of(w);
  rig->desiredEye = Vec4{0.0f, rise, rise, 0.0f};
  rig->desiredTarget = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  rig->desiredUp = Vec4{0.0f, k_RecedeUp, 0.0f, 0.0f};
}

// At count 0 this is the row's plain chase offset. As the count grows just the eye's z changes, so
// the eye slides along the aircraft's axis at constant height.
GAME_BODY(Camera_PlaceRecedeChase, void, ObjectP camera, CameraWorkP w) {
  (void)camera;
  w->lookMode = LOOK_DEFAULT;
  const PlRowP r = camera_views_row();
  const f32 n = static_cast<f32>(w->modeCounter);
  const Ptr<CameraRig> rig = rig_of(w);
  rig->desiredEye = Vec4{r->chase_eye_x, r->chase_eye_y, r->chase_eye_z + n * k_RecedeChaseStep, 0.0f};
  rig->desiredTarget = Vec4{0.0f, r->chase_eye_y, r->chase_target_z, 0.0f};
  rig->desiredUp = Vec4{0.0f, k_RecedeChaseUp, 0.0f, 0.0f};
}

GAME_BODY(Camera_PlaceFollowProjectile, void, ObjectP camera, CameraWorkP w) {
  w->lookMode = LOOK_DEFAULT;
  const ObjectP projectile = w->targetRec->object;
  // Filming needs both a live object and the projectile mode; otherwise the rig keeps its previous
  // placement.
  if (projectile && w->camMode == CAM_MODE_PROJECTILE) {
    const Ptr<CameraRig> rig = rig_of(w);
    rig->desiredUp = Vec4{0.0f, k_ProjectileUp, 0.0f, 0.0f};
    const u8 kind = Wpn_GetProjectileKind(g, projectile);
    Camera_FilmProjectile(g, camera, projectile, kind, rig.at(&CameraRig::desiredEye),
                          rig.at(&CameraRig::desiredTarget), rig.at(&CameraRig::desiredUp),
                          g_ViewState.ptr().at(&ViewState::fovy), w->modeCounter);
  }
  // Advanced after filming, so a counter starting at 0 reaches Camera_FilmProjectile as 0 and
  // triggers its restart. It also advances on calls that film nothing.
  w->modeCounter = static_cast<s16>(w->modeCounter + 1);
}

// Borrows the global view state as scratch space: the replay camera's setup works on it, the
// result is copied out relative to the player, and the caller's view is put back.
GAME_BODY(Camera_FilmProjectile, void, ObjectP camera, ObjectP projectile, u8 kind, Vec4P eye, Vec4P target, Vec4P up,
          Ptr<f32> fov, s32 frame_count) {
  (void)camera;
  const Vec4 saved_eye = g_ViewState->eye, saved_target = g_ViewState->target, saved_up = g_ViewState->up;
  const f32 saved_fov = g_ViewState->fovy;

  GuestFrame frame(g);
  const Ptr<FilmSetup> setup = frame.alloc<FilmSetup>();
  *setup = FilmSetup{};
  const u32 work = projectile.addr() + kProjWork;
  // The linked address is followed in link mode 2 alone; in other modes the word is not treated as
  // a pointer.
  if (load<u8>(work + kProjLinkMode) == 2) setup->param = load<f32>(load<u32>(work + kProjLinked) + 4);
  setup->kind = load<u8>(projectile.addr() + kProjKind);
  // The restart is requested before the setup calls below, and just for a frame count of 0.
  if (frame_count == 0) *g_ReplayCamRestart = 1;

  const ObjectP player = camera_views_player_object();
  // The subtraction wraps in eight bits, so one upper test covers both ends: kind 12 gives 2,
  // while kind 9 gives 255 and falls to block 0 like any kind above 29.
  const u32 j = static_cast<u8>(kind - kFilmKindBase);
  switch (j < kFilmKinds ? jump_block(g, g_FilmKindTable, j, 4) : 0) {
    case 0: ReplayCam_SetupA(g, projectile, setup.addr()); break;
    case 1: ReplayCam_SetupB(g, projectile, setup.addr()); break;
    case 2: ReplayCam_SetupC(g, projectile, setup.addr()); break;
    default: {
      const Vec4P point = frame.alloc<Vec4>();
      const Ptr<f32> distance = frame.alloc<f32>();
      // Fills point and distance, which the next call reads, so the order matters. This block
      // frames the player's aircraft and not the projectile.
      ReplayCam_Chase(g, point, distance, player, 0);
      ReplayCam_SetupRandom(g, point, player.at(&GameObject::rot2), 4, 2.0f * *distance);
      break;
    }
  }

  // The rig holds offsets from the aircraft, to which its position is added later, so it is taken
  // off eye and target. Up is a direction and is copied unchanged.
  const Vec4 p = player->pos;
  *eye = vec::sub(g_ViewState->eye, p);
  *target = vec::sub(g_ViewState->target, p);
  *up = g_ViewState->up;
  *fov = g_ViewState->fovy;

  // The restore has to follow the copies above, which read the replay camera's result from these
  // same fields.
  g_ViewState->eye = saved_eye;
  g_ViewState->target = saved_target;
  g_ViewState->up = saved_up;
  g_ViewState->fovy = saved_fov;
}

// A trailing view of an object: while the object stands still the eye moves ahead along its -z
// by a step that shrinks by the decay factor each frame; once it moves the eye returns to the
// fixed offset.
GAME_BODY(Camera_PlaceFlyBy, void, u32 unused, ObjectP o, Vec4P eye, Vec4P target) {
  (void)unused;
  *g_FlyByReady = 1;
  const Vec4 position = o->pos;
  const Vec4 last = *g_FlyByLastPosition;
  const f32 moved = vec::length3(vec::sub(position, last));
  // An exact comparison: the smallest movement counts as moving and puts the eye back at the fixed
  // offset.
  if (moved == 0.0f) {
    *g_FlyByDistance = *g_FlyByDistance * k_FlyByDecay;
    // The distance starts as the last movement seen. With a movement of 8 and a decay of 0.5 the
    // steps are 4, 2, 1 and so on, so the eye's total advance stays below 8.
    g_FlyByOffset->z = g_FlyByOffset->z - *g_FlyByDistance;
    *eye = *g_FlyByOffset;
  } else {
    *g_FlyByDistance = moved;
    *g_FlyByOffset = Vec4{k_FlyByOffsetX, k_FlyByOffsetY, k_FlyByOffsetZ, 0.0f};
    *eye = *g_FlyByOffset;
  }
  *target = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  // The third angle is fixed at 0, so the object's roll does not swing the eye around it.
  Mtx_FromEuler(g, m, o->rot2.y, o->rot2.x, 0.0f);
  Mtx_TransformVec4(g, eye, eye, m);
  Mtx_TransformVec4(g, target, target, m);
  // The offset is rotated first and moved to the object afterwards; the terrain query below needs
  // this world position.
  eye->x += position.x;
  eye->y += position.y;
  eye->z += position.z;
  eye->w += position.w;
  // Keeps the eye above ground: with terrain at 100 and a clearance of 5, an eye at 103 is lifted
  // to 105. This must precede the subtraction of the player's position, which ends the use of
  // world heights.
  const f32 floor = Terrain_GetHeight(g, eye) + k_FlyByClearance;
  if (eye->y < floor) eye->y = floor;
  const ObjectP player = camera_views_player_object();
  Vec4_SubInPlace(g, eye, player.at(&GameObject::pos));
  // The target was the zero vector, so after this it is the object's own position relative to the
  // player.
  const Vec4 offset = vec::sub(position, player->pos);
  target->x += offset.x;
  target->y += offset.y;
  target->z += offset.z;
  target->w += offset.w;
  *g_FlyByLastPosition = position;
}
