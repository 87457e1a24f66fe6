// The replay camera: the per-frame step with its mode table, the aim point, the mode routines
// (random orbit, fixed offset, attached, fly-by, forced view), the eye clamp and the sway.
#include "game/replay/replay_camera.h"

#include <cmath>

#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_res.h"
#include "game/gfx/view/view.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/terrain.h"

namespace {

// Stride of the table that replay_row indexes. The rows begin 4 bytes into the resource, so
// aircraft 2 is at table + 4 + 784.
constexpr u32 kReplayCameraParamRowBytes = 392;
constexpr s32 kReplayCameraAircraft = 40;  // aircraft 0..39
constexpr u32 kRecordPlayerPos = 4;        // the player position in a frame record's payload

ReplayCamState& replay_camera_cam() { return *g_ReplayCam; }
ReplayCamRoutines& routines() { return *g_ReplayCamRoutines; }
ViewState& replay_camera_view() { return *g_ViewState; }

// A random float in [lo, hi).
f32 replay_camera_random_in(Game g, f32 lo, f32 hi) { return lo + Rand_Float(g) * (hi - lo); }

// Row r of a matrix as a vector (w 0).
Vec4 replay_camera_row(const Mtx& m, s32 r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }
// v (w ignored) rotated by the upper 3 x 3 of m, as a row vector.
Vec4 replay_camera_rotate(const Mtx& m, const Vec4& v) {
  // The fourth row is not used, so a translation in m has no effect and callers add the aim point
  // themselves.
  return vec::add3(vec::add3(vec::scale3(replay_camera_row(m, 0), v.x), vec::scale3(replay_camera_row(m, 1), v.y)),
                   vec::scale3(replay_camera_row(m, 2), v.z));
}

// The aircraft parameter row of the replay's aircraft, or none (also for an aircraft of a loaded
// save that is none of the game's: its row would lie past the table).
PlRowP replay_row(Game g) {
  const u32 table = Res_GetByName(g, k_PlayerPlParamName);
  const s32 aircraft = g_ReplayPlay->aircraft[0];
  // The index is tested while still signed: a negative one cast to u32 would pass as a huge row
  // number. Callers must test the result before reading a field.
  if (table == 0 || aircraft < 0 || aircraft >= kReplayCameraAircraft) return PlRowP();
  return PlRowP(table + 4 + kReplayCameraParamRowBytes * static_cast<u32>(aircraft));
}

// Leaves the up vector alone. A routine that does not go on to ReplayCam_ApplySway with roll_free
// set has to write it itself, as ReplayCam_Attached does.
void set_view(const Vec4& eye, const Vec4& target, f32 fov) {
  replay_camera_view().eye = eye;
  replay_camera_view().target = target;
  replay_camera_view().fovy = fov;
}

// The clamp has to come first: it may move the eye, and the sway builds its frame from the final
// line between eye and target.
void clamp_and_sway(Game g, s32 roll_free, f32 amplitude) {
  const f32 f = ReplayCam_ClampEye(g);
  ReplayCam_ApplySway(g, roll_free, f * amplitude);
}

// A new shot when the timer ran out: its length is added.
bool new_shot(f32 length) {
  if (replay_camera_cam().shot_timer > 0.0f) return false;
  // Adding instead of assigning carries the overshoot into the next shot: a timer at -0.5 and a
  // length of 5 leave 4.5.
  replay_camera_cam().shot_timer += length;
  return true;
}

// The routine of each entry of the mode table (chosen: modes 0, 2 and 10 take the random
// orbit, the fixed offset and the weapon view; 8 never reaches it and orbits).
void run_mode(Game g, s32 mode, Vec4P aim, Vec4P attitude, f32 diameter) {
  // The mode is handed on because shared routines branch on it: ReplayCam_Attached treats 3 apart
  // from 1 and 6, and ReplayCam_FlyBy treats 7 apart from 5.
  switch (mode) {
    case 1:
    case 3:
    case 6: ReplayCam_Attached(g, aim, attitude, mode, diameter); break;
    case 2: ReplayCam_FixedOffset(g, aim, attitude, mode, diameter); break;
    case 4:
    case 10: ReplayCam_WeaponView(g, aim, attitude, mode, diameter); break;
    case 5:
    case 7: ReplayCam_FlyBy(g, aim, attitude, mode, diameter); break;
    case 9: ReplayCam_Forced(g, aim, attitude, mode, diameter); break;
    default: ReplayCam_RandomOrbit(g, aim, attitude, mode, diameter); break;
  }
}

// The forced view's counter: the end countdown runs down to the view's end; otherwise the
// counter rises to 120 and the frozen point follows the aim.
void forced_count(Game g, const Vec4& aim) {
  ReplayCamState& s = replay_camera_cam();
  // While the countdown runs, the frozen point is no longer refreshed, so the view holds its last
  // place. A countdown of 1 drops to 0 here and clears the counter, which makes ReplayCam_Update
  // stop forcing the mode from its next call on.
  if (s.forced_end_countdown != 0) {
    if (--s.forced_end_countdown == 0) {
      s.forced_count = 0;
      ReplayCam_ResetSway(g);
    }
  } else {
    if (s.forced_count < kReplayForcedRiseFrames) ++s.forced_count;
    routines().frozen_point = aim;
  }
}

}  // namespace

GAME_BODY(ReplayCam_ResetSway, void) {
  ReplayCamSway& s = *g_ReplayCamSway;
  s.timer = 0.0f;
  s.period = kReplayCamInitialSwayPeriod;
  // Both ends of the blend are cleared, so the sway is nil until ReplayCam_ApplySway draws its
  // first new offset.
  s.offset = Vec4{};
  s.previous_offset = Vec4{};
  // ReplayCam_Attached skips its smoothing while this is below 2, so a reset also stops the chase
  // view from gliding over from an old position.
  replay_camera_cam().frames_since_reset = 0;
}

// Finds the aim point, settles the final mode, lets that mode's routine write the view, then moves
// the cockpit and camera objects to the resulting eye. The later steps depend on the earlier ones,
// so the order matters.
GAME_BODY(ReplayCam_Update, void, s32 mode) {
  // No focus (nothing of the player's aircraft was recorded): the view stays as it was.
  const ObjectP focus = Replay_GetFocusObject(g);
  if (!focus) return;
  ReplayCamState& s = replay_camera_cam();
  // Set afresh on each update because the cases below may replace it; ReplayCam_FlyBy and
  // ReplayCam_ClampEye read it during run_mode.
  s.min_height = kReplayCamDefaultHeight;
  GuestFrame frame(g);
  const Vec4P aim = frame.alloc<Vec4>();
  const Ptr<f32> radius = frame.alloc<f32>();
  // Uses the mode as requested, before a forced or off-stage view replaces it. The forced branch
  // below therefore sets the focus's drawn flag again by its own rule.
  ReplayCam_AimPoint(g, aim, radius, focus, mode);
  if (s.forced_count != 0) {
    mode = kReplayCamForced;
    if (s.forced_variant != 0) {
      focus->flags |= kReplayDrawnFlag;
    } else {
      focus->flags &= ~kReplayDrawnFlag;
    }
  } else {
    const u8 kind = g_Config->flight_mode;
    if (kind == 4 || kind == 5) {
      s.min_height = kReplayCamSpecialHeight;
    } else if (kind == 0 && s.kind1_played != 0) {
      s.min_height = kReplayCamOffStageHeight;
      mode = kReplayCamOffStage;
    }
  }
  // The routines take a diameter, hence twice the radius; it is 0 when the requested mode was 1,
  // 3, 4 or 6, or when the object has no model.
  run_mode(g, mode, aim, focus.at(&GameObject::rot2), 2.0f * *radius);
  if (const ObjectP cockpit = s.cockpit_object) {
    cockpit->pos = replay_camera_view().eye;
    cockpit->rot2 = focus->rot2;
    // This tests the final mode, so a forced view also hides the cockpit object when mode 6 was
    // requested.
    if (mode == 6) {
      cockpit->flags |= kReplayDrawnFlag;
    } else {
      cockpit->flags &= ~kReplayDrawnFlag;
    }
  }
  if (const ObjectP camera = *g_ActiveCamera) {
    // The camera object takes the world position and the view becomes relative to it: eye (10, 5,
    // 0) and target (10, 5, 20) turn into (0, 0, 0) and (0, 0, 20). The cockpit has to copy the
    // eye before this, as it is zero afterwards.
    camera->pos = replay_camera_view().eye;
    replay_camera_view().eye = vec::sub(replay_camera_view().eye, camera->pos);
    replay_camera_view().target = vec::sub(replay_camera_view().target, camera->pos);
  }
  // Raised on each update that ends in another mode, so the weapon view starts over when it is
  // next chosen.
  if (mode != kReplayCamWeapon) *g_ReplayCamRestart = 1;
}

GAME_BODY(ReplayCam_AimPoint, void, Vec4P out, Ptr<f32> radius, ObjectP o, s32 mode) {
  // An object marked absent keeps its drawn flag as it is, whichever mode is asked for.
  const bool keep_flag = (o->frame_flags & kReplayAbsentFlag) != 0;
  if (mode == 1 || mode == 6 || mode == 3 || mode == 4) {
    *out = o->pos;
    *radius = 0.0f;
    if (!keep_flag) {
      if (mode == 1 || mode == 6) {
        o->flags &= ~kReplayDrawnFlag;  // the own aircraft is not drawn in the cockpit views
      } else {
        o->flags |= kReplayDrawnFlag;
      }
    }
    return;
  }
  *out = o->pos;
  *radius = 0.0f;
  // The slot is checked against the table size before it is used. With no model, the aim stays at
  // the object's position and the radius at 0.
  const u32 model = o->model_slot < kGfxModelSlots ? g_Gfx->models[o->model_slot].file : 0;
  if (model != 0) {
    GuestFrame frame(g);
    const MtxP m = frame.alloc<Mtx>();
    const Vec4P centre = frame.alloc<Vec4>();
    // The model's centre is given in model space, so it is turned by the object's rotation before
    // the position is added; otherwise the aim would drift off a banked or turned aircraft.
    Mtx_FromPosRot(g, m, o.at(&GameObject::rot2), Vec4P());
    *centre = Vec4{load<f32>(model + 16), load<f32>(model + 20), load<f32>(model + 24), 0.0f};
    Mtx_TransformVec4(g, centre, centre, m);
    *out = vec::add3(o->pos, *centre);
    out->w = o->pos.w;
    *radius = load<f32>(model + 28);
  }
  if (!keep_flag) o->flags |= kReplayDrawnFlag;
}

GAME_BODY(ReplayCam_Attached, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  (void)diameter;
  // The result is not needed, as nothing is drawn at random here; the call just keeps the shot
  // timer topped up.
  new_shot(kReplayCamAttachedShot);
  const PlRowP r = replay_row(g);
  const f32 u = kReplayCamFull;
  Vec4 eye_offset{}, target_offset{};
  if (r) {
    if (mode == 3) {
      eye_offset = Vec4{r->chase_eye_x, r->chase_eye_y, r->chase_eye_z, u};
      // The target has the eye's height but x 0, so an eye mounted to one side looks towards the
      // aircraft's centre line.
      target_offset = Vec4{0.0f, r->chase_eye_y, kReplayCamLookLength, u};
    } else {
      eye_offset = Vec4{r->gun_muzzle_x, r->gun_muzzle_y, r->gun_muzzle_z, u};
      target_offset = Vec4{0.0f, r->gun_muzzle_y, kReplayCamLookLength, u};
    }
  }
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Mtx_FromPosRot(g, m, attitude, Vec4P());
  const Vec4 eye_rot = replay_camera_rotate(*m, eye_offset), target_rot = replay_camera_rotate(*m, target_offset),
             up = replay_camera_row(*m, 1);
  Vec4 eye, target, up_out;
  if (mode == 3) {
    ReplayCamRoutines& st = routines();
    // The guard makes the stored vectors start from zero once and then persist between frames. The
    // other routines use their guards in the same way.
    if (st.attach_guard == 0) {
      st.attach_guard = 1;
      st.attach_eye = st.attach_target = st.attach_up = Vec4{};
    }
    const f32 k = replay_camera_cam().frames_since_reset < 2 ? u : kReplayCamSmoothing;
    // Each stored vector closes the fraction k of its gap: with k at 0.25, a gap of 8 shrinks to
    // 6. Only the offsets from the aim are smoothed, not the aim itself, so the camera trails the
    // aircraft's turns but not its speed.
    st.attach_eye = vec::add_scaled(st.attach_eye, vec::sub(eye_rot, st.attach_eye), k);
    st.attach_target = vec::add_scaled(st.attach_target, vec::sub(target_rot, st.attach_target), k);
    st.attach_up = vec::add_scaled(st.attach_up, vec::sub(up, st.attach_up), k);
    eye = vec::add3(*aim, st.attach_eye);
    target = vec::add3(*aim, st.attach_target);
    up_out = st.attach_up;
  } else {
    eye = vec::add3(*aim, eye_rot);
    target = vec::add3(*aim, target_rot);
    up_out = up;
  }
  eye.w = target.w = up_out.w = 0.0f;
  set_view(eye, target, kReplayCamAttachedFov);
  // Taken from the attitude, so the horizon rolls with the aircraft. This routine runs neither the
  // eye clamp nor the sway.
  replay_camera_view().up = up_out;
}

GAME_BODY(ReplayCam_RandomOrbit, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  (void)attitude, (void)mode;
  ReplayCamRoutines& st = routines();
  if (st.orbit_guard == 0) {
    st.orbit_guard = 1;
    st.orbit_pitch = st.orbit_yaw = st.orbit_extra = 0.0f;
  }
  // The angles and the extra distance are drawn once per shot and held, so within a shot the eye
  // keeps its place relative to the aim.
  if (new_shot(kReplayCamOrbitShot)) {
    st.orbit_pitch = replay_camera_random_in(g, kReplayCamOrbitPitchMin, kReplayCamOrbitPitchMax) * kReplayAngleUnit;
    // The yaw steps on from the last shot's instead of being drawn anew, and is wrapped so that it
    // does not grow from shot to shot.
    st.orbit_yaw = Math_WrapAngle(
        g, st.orbit_yaw +
               replay_camera_random_in(g, kReplayCamOrbitYawStepMin, kReplayCamOrbitYawStepMax) * kReplayAngleUnit);
    st.orbit_extra = replay_camera_random_in(g, 0.0f, kReplayCamOrbitExtra);
  }
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Mtx_FromEuler(g, m, st.orbit_yaw, st.orbit_pitch, 0.0f);
  const Vec4 reach = vec::scale3(replay_camera_row(*m, 2), diameter + st.orbit_extra + kReplayCamOrbitMargin);
  set_view(vec::add3(*aim, reach), *aim, kReplayCamOrbitFov);
  clamp_and_sway(g, 1, kReplayCamOrbitAmplitude);
}

// The offset lies along the world's axes, so the camera follows the aircraft's position but does
// not turn with it.
GAME_BODY(ReplayCam_FixedOffset, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  (void)attitude, (void)mode, (void)diameter;
  Vec4 eye = *aim;
  eye.y += kReplayCamFixedOffset;
  eye.z += kReplayCamFixedOffset;
  set_view(eye, *aim, kReplayCamFixedFov);
  clamp_and_sway(g, 1, kReplayCamFixedAmplitude);
}

// Looks ahead in the recording for a place the player will reach, puts the eye near it and holds
// it there for the shot while the target follows the aim.
GAME_BODY(ReplayCam_FlyBy, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  ReplayCamRoutines& st = routines();
  if (st.fly_guard == 0) {
    st.fly_guard = 1;
    st.fly_point = st.fly_last_target = Vec4{};
    st.fly_low = st.fly_fallback_latched = 0;
  }
  if (new_shot(kReplayCamFlyShot)) {
    // An all-zero point means that none was found. Clearing it first keeps the last shot's point
    // from being used again when the stream has no more records.
    st.fly_point = Vec4{};
    const s32 n = Rand_Range(g, kReplayCamFlyFramesMin, kReplayCamFlyFramesMax);
    // The player's position some frames ahead, read on a copy of the stream's read position.
    GuestFrame frame(g);
    const ReplayStreamP copy = frame.alloc<ReplayStream>();
    const Ptr<u32> seq = frame.alloc<u32>(), size = frame.alloc<u32>();
    ReplayStream_Copy(g, copy, g_ReplayStream.ptr());
    // Each record read overwrites the point, so the last one wins; if the recording ends before n
    // records, the shot uses the furthest position reached.
    for (s32 i = 0; i < n; ++i) {
      *seq = *g_ReplayLastFrame;
      // The position fills payload bytes 4 to 15, so a record needs at least 16 bytes to supply
      // it.
      const u32 payload = ReplayStream_Next(g, copy, seq, size);
      if (payload == 0) break;
      // A record too short to hold the position gives none.
      if (*size >= kRecordPlayerPos + 12)
        st.fly_point = Vec4{load<f32>(payload + kRecordPlayerPos), load<f32>(payload + kRecordPlayerPos + 4),
                            load<f32>(payload + kRecordPlayerPos + 8), 0.0f};
      if (*seq >= *g_ReplayLastFrame) break;
    }
    if (st.fly_point.x != 0.0f || st.fly_point.y != 0.0f || st.fly_point.z != 0.0f) {
      const f32 yaw = replay_camera_random_in(g, kReplayCamFlyYawMin, kReplayCamFlyYawMax) * kReplayAngleUnit;
      const f32 pitch = replay_camera_random_in(g, kReplayCamFlyPitchMin, kReplayCamFlyPitchMax) * kReplayAngleUnit;
      const f32 reach = mode == 7 ? kReplayCamFlyReach7 : kReplayCamFlyReach5;
      // The shot length constant is also the upper bound of this distance, so changing it alters
      // both the timing and the placing of the shot.
      const f32 r = replay_camera_random_in(g, kReplayCamFlyMinDistance, kReplayCamFlyShot);
      const MtxP m = frame.alloc<Mtx>();
      Mtx_FromEuler(g, m, yaw, pitch, 0.0f);
      st.fly_point = vec::add3(st.fly_point, vec::scale3(replay_camera_row(*m, 2), reach * r));
      const Vec4P probe = frame.alloc<Vec4>();
      *probe = st.fly_point;
      const f32 ground = Terrain_GetHeight(g, probe) + replay_camera_cam().min_height;
      f32 y = st.fly_point.y;
      if (mode == 7) {
        // Mode 7 holds the point between the ground clearance and a low ceiling. fly_low records
        // that the point was pulled down, which selects the fixed field of view below.
        if (y > ground + kReplayCamLowCeiling) {
          st.fly_low = 1;
          y = ground + kReplayCamLowCeiling;
        } else {
          st.fly_low = 0;
          y = std::fmax(y, ground);
        }
        // Applied last, so it can lift the point above the ceiling again: with a drop limit of
        // 150, an aim at 500 and y at 100 give 350.
        if (aim->y - y > kReplayCamLowDrop) y = aim->y - kReplayCamLowDrop;
      } else {
        st.fly_low = 0;
        y = std::fmax(y, ground);
      }
      st.fly_point.y = y;
    }
  }
  if (st.fly_point.x == 0.0f && st.fly_point.y == 0.0f && st.fly_point.z == 0.0f) {
    // No frame ahead: the attached view, with one sway reset.
    if (st.fly_fallback_latched == 0) {
      // The latch limits the reset to the first fallback frame. Resetting on each one would hold
      // frames_since_reset at 0, and the attached view would never be smoothed.
      st.fly_fallback_latched = 1;
      ReplayCam_ResetSway(g);
    }
    ReplayCam_Attached(g, aim, attitude, 3, diameter);
    return;
  }
  // The lower bound keeps the division below from meeting zero and limits the zoom: the ratio is 1
  // at the minimum distance and 0.5 at twice that, so the field of view changes with distance.
  const f32 d = std::fmax(vec::length3(vec::sub3(st.fly_point, *aim)), kReplayCamFlyMinDistance);
  const f32 fov = st.fly_low != 0
                      ? kReplayCamLowFov
                      : (kReplayCamFlyMinDistance / d * kReplayCamZoomScale + kReplayCamZoomBase) * kReplayAngleUnit;
  set_view(st.fly_point, *aim, fov);
  f32 amplitude = kReplayCamFlyAmplitude;
  // Below the speed limit the sway grows with the distance the aim moved since the last frame. The
  // fallback path returns without storing the aim, so the first frame after it measures the whole
  // gap.
  const f32 moved = vec::length3(vec::sub3(*aim, st.fly_last_target)) / kReplayCamSpeedUnit;
  if (moved < kReplayCamSpeedLimit) amplitude = (moved + kReplayCamSpeedBase) * kReplayCamFlyAmplitude;
  clamp_and_sway(g, 1, amplitude);
  st.fly_last_target = *aim;
  st.fly_fallback_latched = 0;
}

GAME_BODY(ReplayCam_Forced, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  ReplayCamState& s = replay_camera_cam();
  // Keeps time from running up a debt during the forced view; new_shot adds its length to the
  // timer, so a negative rest would shorten the next shot.
  if (s.shot_timer <= 0.0f) s.shot_timer = 0.0f;
  if (s.forced_variant != 0) {
    ReplayCam_ForcedAttached(g, aim, attitude, mode, diameter);
    return;
  }
  ReplayCamRoutines& st = routines();
  if (st.forced_guard == 0) {
    st.forced_guard = 1;
    st.frozen_point = Vec4{};
  }
  // Read before forced_count, which may clear the counter on the last frame; the eye would
  // otherwise drop back to the base distance for that frame.
  const f32 count = static_cast<f32>(s.forced_count);
  forced_count(g, *aim);
  const f32 c = count * kReplayCamRiseRate + kReplayCamRiseBase;
  Vec4 eye = st.frozen_point;
  eye.y += c;
  eye.z += c;
  set_view(eye, st.frozen_point, kReplayCamForcedFov);
  clamp_and_sway(g, 1, kReplayCamForcedAmplitude);
}

GAME_BODY(ReplayCam_ForcedAttached, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  (void)mode, (void)diameter;
  const PlRowP r = replay_row(g);
  const f32 u = kReplayCamForcedUnit;
  // Also read before forced_count, for the same reason. The rise moves the eye along the
  // aircraft's own z axis.
  const f32 rise = kReplayCamAttachedRise * static_cast<f32>(replay_camera_cam().forced_count);
  const Vec4 eye_offset = r ? Vec4{r->chase_eye_x, r->chase_eye_y, r->chase_eye_z + rise, u} : Vec4{0, 0, rise, u};
  const Vec4 target_offset{0.0f, r ? r->chase_eye_y : 0.0f, kReplayCamForcedLook, u};
  forced_count(g, *aim);
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Mtx_FromPosRot(g, m, attitude, Vec4P());
  Vec4 eye = vec::add3(*aim, replay_camera_rotate(*m, eye_offset)),
       target = vec::add3(*aim, replay_camera_rotate(*m, target_offset));
  eye.w = target.w = 0.0f;
  set_view(eye, target, kReplayCamForcedAttachedFov);
  replay_camera_view().up.w = 0.0f;
  clamp_and_sway(g, 1, kReplayCamForcedAttachedAmplitude);
}

// Moves the eye out of terrain and obstacles and returns the factor for the sway's amplitude, full
// when nothing was hit.
GAME_BODY(ReplayCam_ClampEye, f32) {
  ViewState& v = replay_camera_view();
  const auto outside = [](const Vec4& p) {
    return p.x < kReplayCamWorldMin || p.x > kReplayCamWorldMax || p.z < kReplayCamWorldMin || p.z > kReplayCamWorldMax;
  };
  // Beyond the world's x and z bounds neither the terrain nor the collision is queried, and the
  // eye stays where it is.
  if (outside(v.target) || outside(v.eye)) return kReplayCamFull;
  GuestFrame frame(g);
  const CollProbeP q = frame.alloc<CollProbe>();
  guest_fill(q, 0, sizeof(CollProbe));
  RayQuery_Construct(g, q);
  const s8 mission = Config_GetMissionId(g, g_Config.ptr());
  Vec4 start;
  // These missions probe from the target to the eye, so an obstacle between them pulls the eye in.
  // The others lift the eye to the minimum height over the terrain, then probe down onto it from
  // above.
  if (mission == 27 || mission == 28 || mission == 30) {
    start = v.target;
  } else {
    const Vec4P at = frame.alloc<Vec4>();
    *at = v.eye;
    v.eye.y = std::fmax(v.eye.y, Terrain_GetHeight(g, at) + replay_camera_cam().min_height);
    start = v.eye;
    start.y += kReplayCamProbeHeight;
  }
  const Vec4 along = vec::sub3(v.eye, start);
  // The lower bound also protects the division in the return value when start and eye coincide.
  f32 len = std::fmax(vec::length3(along), kReplayCamFull);
  if (len > kReplayCamProbeMax) {
    len = kReplayCamProbeMax;
    const f32 n = vec::length3(along);
    if (n > 0.0f) {
      const f32 w = v.eye.w;
      // Shortens the probe by moving the eye towards its start: with a limit of 100 and a distance
      // of 250, the offset is scaled by 0.4.
      v.eye = vec::add3(start, vec::scale3(along, len / n));
      v.eye.w = w;
    }
  }
  q->start = Vec4{start.x, start.y, start.z, kReplayCamFull};
  q->end = Vec4{v.eye.x, v.eye.y, v.eye.z, kReplayCamFull};
  Vec4_Diff(g, q.at(&CollProbe::delta), q.at(&CollProbe::end), q.at(&CollProbe::start));
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = len;
  q->hitDist = len;
  if (Obj_QueryCollisionAlt(g, q, 0) == 0) return kReplayCamFull;
  const f32 w = v.eye.w;
  v.eye = q->hitPos;
  v.eye.w = w;
  // When the probe started at the target, this is the share of the way left free: a hit 30 units
  // along a probe of 100 gives 0.3, and the sway shrinks to match the closer eye.
  return vec::length3(vec::sub3(v.target, v.eye)) / len;
}

GAME_BODY(ReplayCam_ApplySway, void, s32 roll_free, f32 amplitude) {
  ViewState& v = replay_camera_view();
  ReplayCamSway& s = *g_ReplayCamSway;
  GuestFrame frame(g);
  const MtxP l = frame.alloc<Mtx>();
  const Vec4P dir = frame.alloc<Vec4>();
  *dir = vec::sub(v.target, v.eye);
  // Built from the line of sight, so the offset's x and y shift the target across the view
  // whichever way the camera faces.
  Mtx_FromDirection(g, l, dir);
  if (amplitude > 0.0f) {
    s.timer += kReplayCamSwayStep;
    // The offset just reached becomes the start of the next blend, so it must be saved before new
    // values are drawn. A changed amplitude shows only from the next draw on.
    if (s.period <= s.timer) {
      s.timer = 0.0f;
      s.period = replay_camera_random_in(g, kReplayCamSwayPeriodMin, kReplayCamSwayPeriodMax);
      s.previous_offset = s.offset;
      s.offset.x = replay_camera_random_in(g, -amplitude, amplitude);
      s.offset.y = replay_camera_random_in(g, -amplitude, amplitude);
    }
    // A zero period (the data's) weighs the current offset fully instead of dividing by it.
    const f32 t = s.period > 0.0f ? s.timer / s.period : 1.0f;
    // The weight is 0 at t 0 and the sum of the two constants at t 1. That sum has to be 1 for the
    // target not to jump when the next offset takes over.
    const f32 weight = kReplayCamEaseA * t * t + kReplayCamEaseB * t * t * t;
    const Vec4 lerp = vec::add_scaled(s.previous_offset, vec::sub(s.offset, s.previous_offset), weight);
    v.target = vec::add3(v.target, replay_camera_rotate(*l, lerp));
  }
  // Uses the frame from before the target was swayed, so the sway does not tilt the up vector.
  // With roll_free 0 the caller's up vector stays.
  if (roll_free != 0) v.up = replay_camera_rotate(*l, Vec4{0.0f, kReplayCamFull, 0.0f, 0.0f});
}

GAME_BODY(Replay_StaticInit, void, s32 initialise, s32 priority) {
  // Any other pair of arguments does nothing; Replay_GlobalCtor passes the one pair that is
  // accepted.
  if (initialise != 1 || priority != 0xFFFF) return;
  g_ReplayCamSway->offset = Vec4{};
  g_ReplayCamSway->previous_offset = Vec4{};
}
GAME_BODY(Replay_GlobalCtor, void) { Replay_StaticInit(g, 1, 0xFFFF); }
