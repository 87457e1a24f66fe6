// The last classes of the player file: the cockpit model drawn around the camera in the inside
// views, the hangar camera flying keyframed paths around the aircraft on display, and a camera
// orbiting the view target; with their accessors.
#include <cmath>
#include <cstdlib>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/engine/math/vec_value.h"

namespace {

// ---- image constants ------------------------------------------------------------------------
IMAGE_STRING(0x08a43a80, k_CockpitModelFormat);    // (aircraft)
IMAGE_STRING(0x08a43a90, k_CockpitTextureFormat);  // (aircraft, colour)
IMAGE_STRING(0x08a43aa0, k_CockpitNodeName);       // the node some cockpits move
IMAGE_CONST(0x08a43aa8, f32, k_CockpitPeriod);
IMAGE_CONST(0x08a43aac, f32, k_CockpitScale);
IMAGE_CONST(0x08a43ab0, f32, k_CockpitTurn);  // the node's angle per period
IMAGE_STRING(0x08a43ac0, k_HangarPath0);
IMAGE_STRING(0x08a43acc, k_HangarPath1);
IMAGE_STRING(0x08a43ad8, k_HangarPath2);
IMAGE_STRING(0x08a43ae4, k_HangarPath3);
IMAGE_STRING(0x08a43af0, k_HangarPath4);
IMAGE_STRING(0x08a43afc, k_HangarPath5);
IMAGE_STRING(0x08a43b08, k_HangarPath6);
IMAGE_STRING(0x08a43b14, k_HangarExtraName);
IMAGE_CONST(0x08a43b24, f32, k_HangarEyeX);
IMAGE_CONST(0x08a43b28, f32, k_HangarEyeY);
IMAGE_CONST(0x08a43b2c, f32, k_HangarEyeZ);
IMAGE_CONST(0x08a43b30, f32, k_HangarUnit);  // the world up's y, and the zoom's cap
IMAGE_CONST(0x08a43b34, f32, k_HangarFov);
IMAGE_CONST(0x08a43b38, f32, k_HangarZoomDivisor);
IMAGE_CONST(0x08a43b3c, f32, k_HangarAngleScale);  // keyframe roll and field of view
IMAGE_CONST(0x08a43b40, f32, k_OrbitDistance);
IMAGE_CONST(0x08a43b44, f32, k_OrbitPitch);
IMAGE_CONST(0x08a43b48, f32, k_OrbitUp);
IMAGE_CONST(0x08a43b4c, f32, k_OrbitFov);
IMAGE_CONST(0x08a43b50, f32, k_OrbitYawStep);
IMAGE_CONST(0x08a43b54, f32, k_OrbitYawWrapAt);
IMAGE_CONST(0x08a43b58, f32, k_OrbitYawWrap);
IMAGE_CONST(0x08a43b5c, f32, k_OrbitDistanceStep);

// Size of each name buffer in dress_cockpit. sprintf does not check it, so a formatted name with
// its terminator must fit in 64 bytes.
constexpr u32 kCockpitNameBytes = 64;
constexpr u32 kCockpitObjectFlags = 0x204020;
constexpr u32 kCockpitViewInside = 0x1;
constexpr u32 kViewCockpit = 0x2;
constexpr u32 kDrawKindCockpit = 4;
constexpr u32 kFrameCockpitDrawn = 0x20000000;
// Aircraft whose cockpit node moves: turned by the phase, turned with the player's yaw, scaled.
constexpr s32 kAircraftTurning = 29;
constexpr s32 kAircraftYawing = 26;
constexpr s32 kAircraftScaledA = 27;
constexpr s32 kAircraftScaledB = 0;

// The same addresses as k_HangarPath0 to k_HangarPath6, in order: the position in this array is
// the path number that the selector picks.
constexpr u32 kHangarPathNames[kHangarCamPaths] = {0x08a43ac0, 0x08a43acc, 0x08a43ad8, 0x08a43ae4,
                                                   0x08a43af0, 0x08a43afc, 0x08a43b08};
constexpr s32 kHangarFreshPath = 2;  // its clock restarts with any restart

Ptr<CockpitWork> cockpit_work(ObjectP o) { return Ptr<CockpitWork>(o.at(&GameObject::work).addr()); }
Ptr<HangarCamWork> hangar_work(ObjectP o) { return Ptr<HangarCamWork>(o.at(&GameObject::work).addr()); }
// The orbit camera's state lies at byte 48 of the object itself, unlike the two work areas above,
// which are reached through the work member.
Ptr<OrbitCamState> orbit_state(ObjectP o) { return Ptr<OrbitCamState>(o.addr() + 48); }

// The cockpit's model and texture names for the aircraft, then the model started.
void dress_cockpit(Game g, ObjectP o, s32 aircraft, bool release) {
  GuestFrame frame(g);
  const Ptr<char> model = frame.alloc<char>(kCockpitNameBytes), texture = frame.alloc<char>(kCockpitNameBytes);
  libc::sprintf(g, model, k_CockpitModelFormat, aircraft);
  libc::sprintf(g, texture, k_CockpitTextureFormat, aircraft,
                static_cast<s32>(Config_CurrentColour(g, g_Config.ptr())));
  // A newly created object has no model to give up, so creation passes false; a change of aircraft
  // passes true so that the old one goes before the new one starts.
  if (release) Model_ReleaseAnim(g, o);
  Model_StartAnimByName(g, o, model, texture, Ptr<const char>(0), 0);
}

// Three outcomes depend on the view mode: without the cockpit bit the model is switched off, with
// it but without the sign bit the record is left at kind 0, and with both the cockpit is placed
// and drawn here.
void cockpit_late_update(Game g, ObjectP o, ObjDrawRecordP rec) {
  const s32 flags = Camera_GetViewMode(g);
  if (!(static_cast<u32>(flags) & kViewCockpit)) {
    Obj_SetModelKind(g, o, 0);
    return;
  }
  rec->kind = 0;  // the router draws it
  // Tests bit 31 through the sign: 0x80000002 is negative and goes on to draw, while 0x2 stops
  // here.
  if (flags >= 0) return;
  // Placed at the camera on the aircraft's matrix.
  rec->kind = kDrawKindCockpit;
  const MtxP m = rec.at(&ObjDrawRecord::matrix);
  const f32 s = k_CockpitScale;
  Mtx_MakeScale(g, m, s, s, s);
  Mtx_Mul(g, m, m, Player_GetMatrix(g));
  const Vec4 eye = Camera_GetActive(g)->pos;
  // The translation row is overwritten after the multiplication, so the cockpit takes the
  // aircraft's orientation but sits exactly at the camera. Written earlier, the product would
  // alter it.
  m->m[3][0] = eye.x;
  m->m[3][1] = eye.y;
  m->m[3][2] = eye.z;
  m->m[3][3] = eye.w;
  o->frame_flags |= kFrameCockpitDrawn;
  Model_DrawObject(g, o, m, kDrawKindCockpit, 0);

  const Ptr<CockpitWork> w = cockpit_work(o);
  const s32 node = Model_FindNode(g, o, k_CockpitNodeName);
  // A negative index means that this model lacks the node, and the aircraft-specific motion is
  // skipped.
  if (node >= 0) {
    const s32 aircraft = w->aircraft;
    if (aircraft == kAircraftTurning || aircraft == kAircraftYawing) {
      // The phase becomes a fraction of the period, so half a period turns the node by half of
      // k_CockpitTurn. The other aircraft takes the player's yaw directly.
      const f32 angle =
          aircraft == kAircraftTurning ? w->phase / k_CockpitPeriod * k_CockpitTurn : (*g_PlayerTransform)->rot2.y;
      GuestFrame frame(g);
      const MtxP turn = frame.alloc<Mtx>();
      const MtxP nm = Model_GetNodeMatrix(g, o, node);
      Mtx_RotY(g, turn, angle);
      Mtx_Mul(g, nm, turn, nm);
    } else if (aircraft == kAircraftScaledA || aircraft == kAircraftScaledB) {
      const MtxP nm = Model_GetNodeMatrix(g, o, node);
      // Mtx_MakeScale replaces the whole matrix, so the node's translation is saved and written
      // back; without that the node would jump to the origin. Its former rotation is not kept.
      const f32 tx = nm->m[3][0], ty = nm->m[3][1], tz = nm->m[3][2], tw = nm->m[3][3];
      Mtx_MakeScale(g, nm, s, s, s);
      nm->m[3][0] = tx;
      nm->m[3][1] = ty;
      nm->m[3][2] = tz;
      nm->m[3][3] = tw;
    }
  }
  // Reached just when the cockpit was drawn here, since both early returns leave before it.
  rec->built = 1;
}

// up = normalise(side · sin r + normalise(side × d) · cos r), side = normalise(d × world up).
void hangar_up(Game g, Ptr<CameraView> v, f32 roll) {
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>(), world_up = frame.alloc<Vec4>(), side = frame.alloc<Vec4>(),
              up0 = frame.alloc<Vec4>();
  *d = vec::sub(v->target, v->eye);
  *world_up = Vec4{0.0f, k_HangarUnit, 0.0f, 0.0f};
  // The view direction must not be parallel to the world up, or this product is zero and there is
  // no side vector. Looking along (0, 0, -1) with up (0, 1, 0) gives the side (1, 0, 0).
  Vec3_Cross(g, side, d, world_up);
  Vec4_Normalize(g, side, side);
  Vec3_Cross(g, up0, side, d);
  Vec4_Normalize(g, up0, up0);
  // Roll 0 leaves the upright vector untouched, and a quarter turn yields the side vector itself.
  const f32 s = ::sinf(roll), c = ::cosf(roll);
  const Vec4 a = vec::scale(*side, s), b = vec::scale(*up0, c);
  *up0 = Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  Vec4_Normalize(g, v.at(&CameraView::up), up0);
}

void hangar_create(Game g, ObjectP o) {
  const Ptr<HangarCamWork> w = hangar_work(o);
  // The resource addresses are looked up once at creation and kept, so hangar_update can index
  // them without another search by name.
  for (s32 i = 0; i < kHangarCamPaths; ++i) w->paths[i] = Res_GetByName(g, Ptr<const char>(kHangarPathNames[i]));
  Obj_SetSubtype(g, o, 1);
  Obj_SetModelKind(g, o, 0);
  const Ptr<CameraView> v = camera_view(o);
  v->eye = Vec4{k_HangarEyeX, k_HangarEyeY, k_HangarEyeZ, 0.0f};
  v->target = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  GuestFrame frame(g);
  const Vec4P d = frame.alloc<Vec4>(), world_up = frame.alloc<Vec4>(), side = frame.alloc<Vec4>();
  *d = vec::sub(v->target, v->eye);
  *world_up = Vec4{0.0f, k_HangarUnit, 0.0f, 0.0f};
  Vec3_Cross(g, side, d, world_up);
  Vec4_Normalize(g, side, side);
  // This up vector is as long as the view direction, because the side is a unit vector at right
  // angles to it. hangar_update replaces it with a unit vector through hangar_up.
  Vec3_Cross(g, v.at(&CameraView::up), side, d);
  *g_HangarCamObject = o;
  for (s32 i = 0; i < 4; ++i) w->clocks[i] = 0.0f;
  // Path 1 is current from the start, so a first selector of 1 or -1 counts as no change.
  w->current = 1;
  w->extra = Res_GetByName(g, k_HangarExtraName) + 4;
  *g_ActiveCamera = o;
  *g_HangarCamFov = k_HangarFov;
  for (s32 i = 0; i < 4; ++i) w->words[i] = 0;
}

// Selects the path, reads one keyframe, writes the camera's eye, target and up, and then advances
// the clock. The post-update requested first is what copies the result to the view state.
void hangar_update(Game g, ObjectP o) {
  Obj_RequestPostUpdate(g, o);
  const Ptr<HangarCamWork> w = hangar_work(o);
  const s32 selector = *g_HangarCamPath;
  // Negated as unsigned so that the lowest s32 cannot overflow: it becomes 0x80000000 and is
  // rejected below as out of range. A selector of -3 means path 3 with the eye held fixed.
  const u32 magnitude = selector < 0 ? 0u - static_cast<u32>(selector) : static_cast<u32>(selector);
  // A selector past the seven paths is ignored: the current path stays.
  const s32 n = magnitude < static_cast<u32>(kHangarCamPaths) ? static_cast<s32>(magnitude) : w->current;
  if (w->current != n) {
    // Moving between two non-zero paths leaves the clocks alone, so the new path resumes where its
    // clock stood. Entering or leaving path 0 restarts the new path.
    if (w->current != 0 && n != 0) {
      w->current = n;
    } else {
      w->current = n;
      w->clocks[n] = 0.0f;
      w->clocks[kHangarFreshPath] = 0.0f;
    }
  }
  const u32 path = w->paths[n];
  const s32 count = load<u16>(path + kCameraPathCount);
  // A path of fewer than two keyframes holds its first; a clock past the last keyframe is
  // held at it, so the index never leaves the resource.
  s32 index = 0;
  if (count >= 2) {
    const f32 clock = w->clocks[n];
    if (clock >= static_cast<f32>(count - 1)) {
      index = count - 1;
    } else if (clock > 0.0f) {
      // Truncation picks the keyframe at or before the clock, with no blending: with five
      // keyframes, 2.7 reads number 2, and 4.5 is caught above and reads number 4.
      index = static_cast<s32>(clock);
    }
  }
  const Ptr<CameraKeyframe> key(path + kCameraPathKeyframes + sizeof(CameraKeyframe) * static_cast<u32>(index));
  const Vec4 offset = *g_HangarCamOffset, fixed = *g_HangarCamEye;
  const Ptr<CameraView> v = camera_view(o);
  // The eye is shifted by offset minus fixed, but the target below by the offset alone, so
  // changing g_HangarCamEye moves the eye relative to the target.
  Vec4 eye{key->eye[0] + (offset.x - fixed.x), key->eye[1] + (offset.y - fixed.y), key->eye[2] + (offset.z - fixed.z),
           0.0f};
  // A negative selector discards the keyframe's eye; the target and roll still come from the
  // keyframe.
  if (selector < 0) eye = Vec4{fixed.x, fixed.y, fixed.z, 0.0f};
  const Vec4 target{key->target[0] + offset.x, key->target[1] + offset.y, key->target[2] + offset.z, 0.0f};
  // Paths 0 and 2 ignore the zoom. For the others the eye slides horizontally towards the target
  // while its height stays: at z = 0.5, an eye x of 10 and a target x of 2 give 6.
  if (n == 1 || n >= 3) {
    f32 z = *g_HangarCamZoom / k_HangarZoomDivisor;
    if (z > k_HangarUnit) z = k_HangarUnit;
    eye.x = target.x + (eye.x - target.x) * z;
    eye.z = target.z + (eye.z - target.z) * z;
  }
  v->eye = eye;
  v->target = target;
  // Called after eye and target are stored, because it derives the view direction from them.
  hangar_up(g, v, key->roll * k_HangarAngleScale);
  // With a negative selector the clock stands still, so the keyframe in use is held.
  if (selector >= 0) {
    if (count >= 2) {
      const f32 last = static_cast<f32>(count - 1);
      w->clocks[n] = w->clocks[n] + *g_ft_delta_60HzTicks;
      // Subtracting keeps the overshoot, so the loop's pace is even: with five keyframes the
      // length is 4, and a clock of 4.4 continues at 0.4.
      if (w->clocks[n] >= last) w->clocks[n] = w->clocks[n] - last;
    }
  }
}

// The view state camera-relative: eye at the origin.
void write_view(ObjectP o) {
  const Ptr<CameraView> v = camera_view(o);
  g_ViewState->eye = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  g_ViewState->target = vec::sub(v->target, v->eye);
  g_ViewState->up = v->up;
}

Vec4 orbit_offset(Ptr<OrbitCamState> s) {
  // Yaw 0 and pitch 0 give (0, 0, d); whatever the angles, the offset's length is the distance.
  const f32 d = s->distance, p = s->pitch, y = s->yaw;
  return Vec4{::sinf(y) * ::cosf(p) * d, ::sinf(p) * d, ::cosf(y) * ::cosf(p) * d, 0.0f};
}

}  // namespace

GAME_BODY(Cockpit_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const Ptr<CockpitWork> w = cockpit_work(o);
  switch (msg) {
    case MSG_CREATE:
      // Stored in the work area because the late update chooses the node's motion by aircraft
      // number.
      w->aircraft = Config_CurrentAircraft(g, g_Config.ptr());
      Obj_SetSubtype(g, o, 0);
      Obj_SetModelKind(g, o, 1);
      Obj_SetFlags(g, o, kCockpitObjectFlags);
      dress_cockpit(g, o, w->aircraft, false);
      o->pos.x = 0.0f;
      o->pos.y = 0.0f;
      o->pos.z = 0.0f;
      *g_CockpitObject = o;
      *g_CockpitHandle = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
      break;
    case MSG_UPDATE: {
      const u32 flags = static_cast<u32>(Camera_GetViewMode(g));
      Obj_SetModelKind(g, o, (flags & kViewCockpit) ? 1 : 0);
      w->phase = w->phase + *g_ft_delta_60HzTicks;
      if (w->phase >= k_CockpitPeriod) w->phase = k_CockpitPeriod - w->phase;
      break;
    }
    case MSG_DESTROY: *g_CockpitObject = ObjectP(0); break;
    case MSG_LATE_UPDATE: cockpit_late_update(g, o, ObjDrawRecordP(arg)); break;
    default: break;
  }
}

GAME_BODY(Cockpit_SetAircraft, void, s32 aircraft) {
  // Goes through the handle, and a null result means there is no cockpit to change, so the request
  // is dropped.
  const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), *g_CockpitHandle);
  if (!o) return;
  // Number and model must change together, or the late update would apply one aircraft's node
  // motion to another's model.
  cockpit_work(o)->aircraft = aircraft;
  dress_cockpit(g, o, aircraft, true);
}

GAME_BODY(Cockpit_GetObject, ObjectP) { return *g_CockpitObject; }

GAME_BODY(Player_LocatorWorld, s32, Ptr<const char> name, Ptr<Mtx> out) {
  // Bit 0x1 of the view mode decides which model is searched for the locator: set, the player's
  // aircraft; clear, the cockpit object.
  const ObjectP o = (Camera_GetViewMode(g) & kCockpitViewInside) ? *g_PlayerTransform : Cockpit_GetObject(g);
  return Model_LocatorWorldByName(g, o, name, out);
}

GAME_BODY(HangarCam_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  switch (msg) {
    case MSG_CREATE: hangar_create(g, o); break;
    case MSG_UPDATE: hangar_update(g, o); break;
    case MSG_DESTROY:
      *g_HangarCamObject = ObjectP(0);
      *g_ActiveCamera = ObjectP(0);
      break;
    case MSG_POST_UPDATE:
      write_view(o);
      // The update step computes the camera and this later step publishes it, with the field of
      // view converted by the same scale as the keyframes' roll.
      g_ViewState->fovy = *g_HangarCamFov * k_HangarAngleScale;
      break;
    default: break;
  }
}

GAME_BODY(HangarCam_GetObject, ObjectP) { return *g_HangarCamObject; }

// The hangar globals' constructors are empty: nothing is written.
GAME_BODY(HangarCam_StaticInit, void, s32 phase, s32 priority) {
  // Acts on one exact pair of arguments, the pair that HangarCam_StaticInitEntry passes; any other
  // call does nothing.
  if (phase != 1 || priority != 0xFFFF) return;
  Vec4_Construct(g, g_HangarCamOffset.ptr());
  Vec4_Construct(g, g_HangarCamEye.ptr());
}

GAME_BODY(HangarCam_StaticInitEntry, void) { HangarCam_StaticInit(g, 1, 0xFFFF); }

GAME_BODY(OrbitCam_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  const Ptr<OrbitCamState> s = orbit_state(o);
  switch (msg) {
    case MSG_CREATE:
      Obj_SetSubtype(g, o, 1);
      Obj_SetModelKind(g, o, 0);
      // Both distances start equal, so the camera holds its range until targetDistance is changed.
      s->targetDistance = k_OrbitDistance;
      s->distance = k_OrbitDistance;
      s->pitch = k_OrbitPitch;
      s->yaw = 0.0f;
      // At creation this is the bare offset, as if the target were at the origin; the post-update
      // step adds the real target.
      g_ViewState->eye = orbit_offset(s);
      g_ViewState->up = Vec4{0.0f, k_OrbitUp, 0.0f, 0.0f};
      g_ViewState->fovy = k_OrbitFov;
      break;
    case MSG_UPDATE:
      s->yaw = s->yaw + k_OrbitYawStep;
      if (s->yaw > k_OrbitYawWrapAt) s->yaw = s->yaw - k_OrbitYawWrap;
      // Moves one step per update towards the target distance. Both tests may act in one call:
      // with a target of 10 and a step of 1, 10.5 goes to 9.5 and back to 10.5, where it rests.
      if (s->targetDistance < s->distance) s->distance = s->distance - k_OrbitDistanceStep;
      if (s->distance < s->targetDistance) s->distance = s->distance + k_OrbitDistanceStep;
      Obj_RequestPostUpdate(g, o);
      break;
    case MSG_POST_UPDATE: {
      // The target is read here and not in the update step, so the eye follows any change made to
      // it in between.
      const Vec4 t = *g_ViewTarget, off = orbit_offset(s);
      g_ViewState->eye = Vec4{t.x + off.x, t.y + off.y, t.z + off.z, t.w + off.w};
      // The object is placed at the point it looks at, not at the eye.
      o->pos = t;
      break;
    }
    default: break;
  }
}
