// Positional sound sources: the per-frame gating, the candidate search around
// the camera, the binding of candidates to records, the aircraft sounds with
// their second layer and pass-by, the near-object sound, the releases and the
// static construction.
#include "game/sound/sources/sources.h"
#include "game/replay/replay_save.h"
#include "game/replay/replay_playback.h"

#include <cmath>
#include <utility>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/sound/manager/requests.h"
#include "game/engine/math/vec_value.h"

namespace {

// The fader's flags while the screen is fully shown.
constexpr s32 kFaderShown = 2;
// Replay camera views in which kind-12 objects are not heard (the views from
// inside them).
constexpr s32 kInsideViewA = 1, kInsideViewB = 6;
// The static initialiser's argument pair.
constexpr s32 kSourcesStaticPriority = 0xFFFF;
// Aircraft types with a pass-by sound.
constexpr bool has_pass_by(s32 type) { return type == 0 || type == 2 || type == 4 || type == 11; }

SndSrcManagerP sources_manager() { return g_SndSrcManager.ptr(); }
SndSrcRecordP aircraft(s32 i) { return sources_manager().at(&SndSrcManager::aircraft).begin() + i; }
SndSrcRecordP near_record(s32 i) { return sources_manager().at(&SndSrcManager::near).begin() + i; }
SndSrcMixP mix(s32 i) { return sources_manager().at(&SndSrcManager::mix).begin() + i; }
// Records keep handles across frames, so the object may have gone since the handle was stored;
// callers take a null result to mean there is nothing to follow.
ObjectP resolve(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// The camera view the sounds follow: the replay camera's mode in a replay, the
// flight view else.
s32 current_view(Game g) {
  // Makes the same choice that SndSrc_Update stores in g_SndSrcViewMode at the end of its frame.
  // While the sources update, a difference between the two therefore means that the view has
  // changed since that store.
  return Replay_IsPlaying(g) != 0 ? ReplayCam_GetMode(g) : static_cast<s32>(Config_GetByte322(g, g_Config.ptr()));
}

// Stops a handle that is not -1 and marks it free.
void stop_handle(Game g, Ptr<s32> handle) {
  // The handle becomes -1 whether or not a sound was stopped, so a second call on the same handle
  // stops nothing.
  if (*handle != -1) Snd_StopSe(g, g_SoundManager.ptr(), *handle);
  *handle = -1;
}
void stop_record(Game g, SndSrcRecordP r) {
  stop_handle(g, r.at(&SndSrcRecord::loop_handle));
  stop_handle(g, r.at(&SndSrcRecord::sound_handle));
  stop_handle(g, r.at(&SndSrcRecord::third_handle));
  // Keeps the low 12 bits and clears the rest, so 0x5003 becomes 0x003. The bind state, distance
  // and pass-by state stay as they are.
  r->object &= 0xFFF;  // no longer resolves to an object
}
void stop_mix(Game g, SndSrcMixP m) {
  stop_handle(g, m.at(&SndSrcMix::spare_a));
  stop_handle(g, m.at(&SndSrcMix::layer_handle));
  stop_handle(g, m.at(&SndSrcMix::spare_b));
  m->object &= 0xFFF;
}
// Drops the handles without stopping their sounds. Whatever must fall silent has to be stopped
// first, because afterwards no record can reach it.
void forget_record(SndSrcRecordP r) {
  r->loop_handle = -1;
  r->sound_handle = -1;
  r->third_handle = -1;
  r->object &= 0xFFF;
}

// A sorted list of the nearest objects: a nearer one moves the entries behind
// it one place down; `last_moved` is the last entry that may move (the list's
// last entry takes none).
struct Nearest {
  // Both arrays are kept in step and sorted by rising distance. TickEmitters fills unused slots
  // with k_SndSrcFarInit, so that a real candidate can displace them.
  f32 distance[kSndSrcNear];
  u32 handle[kSndSrcNear];
  // Walks from entry 3 to the front and stops at the first entry that is not farther. With
  // distances 10, 20, 30, 40 and last_moved 2, inserting 25 drops 40, moves 30 to entry 3 and
  // leaves 10, 20, 25, 30. On equal distances the earlier object stays in front.
  void insert(f32 d, u32 h, s32 last_moved) {
    for (s32 u = 3; u >= 0; --u) {
      if (!(d < distance[u])) break;
      // With last_moved 3 the copy writes to index 4, so the arrays need at least five entries.
      // With 2 it stays within the first four, which are all that the aircraft list uses.
      if (u <= last_moved) {
        distance[u + 1] = distance[u];
        handle[u + 1] = handle[u];
      }
      distance[u] = d;
      handle[u] = h;
    }
  }
};

// Writes n candidates from a sorted list. The three addresses point into the live object, so they
// are good only as long as that object exists; the handle is what later steps resolve again.
void fill_candidates(Game g, SndSrcCandidateP c, const Nearest& list, s32 n, bool typed) {
  for (s32 i = 0; i < n; ++i, ++c) {
    c->object = list.handle[i];
    c->distance = list.distance[i];
    const ObjectP o = resolve(g, list.handle[i]);
    // An entry without an object gets only its handle and distance; its type and addresses keep
    // the values of an earlier fill.
    if (!o) continue;
    // Kinds start at 1 and parameter rows at 0, so kind 1 becomes type 0. The near group passes
    // typed as false and leaves the type alone.
    if (typed) c->type = static_cast<u8>(o->model_byte135 - 1);
    c->moving = o.at(&GameObject::rot).addr();
    c->orientation = o.at(&GameObject::rot2).addr();
    c->position = o.at(&GameObject::pos).addr();
  }
}

// Copies what the record follows of its object.
void follow(SndSrcRecordP r, ObjectP o) {
  r->position = o->pos;
  r->orientation = o->rot2;
  // For an aircraft that is not idle this is only a placeholder: SndSrc_UpdateAircraft replaces it
  // with the movement since the last frame before the pass-by code reads it.
  r->displacement = o->rot;
}

}  // namespace

// ---- the per-frame entries ----

GAME_BODY(SndSrc_Update, void) {
  // The mode takes one step per frame. From off, a frame only resets the records and picks flight
  // or replay; later frames bind and update the sources; a hidden screen, a missing camera or the
  // save dialog leads back to off.
  GuestFrame frame(g);
  const Ptr<Vec4> still = frame.alloc<Vec4>();
  const Ptr<Vec4> forward = frame.alloc<Vec4>();
  const bool shown = (Config_GetFlag336(g, g_Config.ptr()) == 1 || Replay_IsPlaying(g) != 0) &&
                     Fade_GetFlags(g, g_Fader.ptr()) == kFaderShown;
  const ObjectP camera = shown ? Camera_GetActive(g) : ObjectP{};
  if (!shown || !camera || ReplaySave_DialogActive(g) != 0) {
    // The stop runs only on the change to off, so later silent frames do not repeat it.
    if (*g_SndSrcMode != kSndSrcOff) {
      SndSrc_StopAll(g);
      *g_SndSrcMode = kSndSrcOff;
    }
    return;
  }

  *still = Vec4{};
  Vec4_Normalize(g, forward, g_ViewTarget.ptr());
  Snd_SetListener(g, g_SoundManager.ptr(), camera.at(&GameObject::pos), still, forward,
                  g_ViewState.ptr().at(&ViewState::up));

  // This frame ends without writing g_SndSrcViewMode, so the first updating frame still compares
  // its view with the value stored before the sources went off.
  if (*g_SndSrcMode == kSndSrcOff) {
    SndSrc_Reset(g);
    *g_SndSrcMode = Replay_IsPlaying(g) != 0 ? kSndSrcReplay : kSndSrcFlight;
    return;
  }
  // Outside a replay the sources wait until the mission has counted its first frame.
  if (Mission_GetElapsedFrames(g) != 0 || Replay_IsPlaying(g) != 0) {
    // The order matters: TickEmitters binds the records and refreshes the positions that both
    // updates read. The view is stored only after them, so that they can notice a change.
    SndSrc_TickEmitters(g);
    SndSrc_UpdateAircraft(g);
    SndSrc_UpdateNearObjects(g);
  }
  // A switch between flight and replay stops everything; the next frame starts
  // from a reset.
  s32 view;
  if (Replay_IsPlaying(g) != 0) {
    if (*g_SndSrcMode == kSndSrcFlight) {
      SndSrc_StopAll(g);
      *g_SndSrcMode = kSndSrcOff;
    }
    view = ReplayCam_GetMode(g);
  } else {
    if (*g_SndSrcMode == kSndSrcReplay) {
      SndSrc_StopAll(g);
      *g_SndSrcMode = kSndSrcOff;
    }
    view = Config_GetByte322(g, g_Config.ptr());
  }
  *g_SndSrcViewMode = view;
}

// Runs the sources when the manager's stored mode fits the present state. Otherwise it resets the
// records and stores the fitting mode, which takes effect on a later call.
GAME_BODY(Snd_SourceTick, void, SndManagerP mgr) {
  const bool flight = Config_GetFlag336(g, g_Config.ptr()) == 1;
  const bool replay = Replay_IsPlaying(g) != 0;
  u8 mode = 0;
  if ((flight || replay) && *g_SndSrcTickHold == 0 && Fade_GetFlags(g, g_Fader.ptr()) == kFaderShown) {
    mode = mgr->source_mode;
    // A stored mode that belongs to the other kind of play counts as none, which forces one reset
    // between flight and replay.
    if (replay && mode == kSndSrcFlight) mode = 0;
    if (!replay && flight && mode == kSndSrcReplay) mode = 0;
  }
  if (mode != 0) {
    mgr->source_mode = mode;
    SndSrc_TickEmitters(g);
    SndSrc_Update(g);
    return;
  }
  SndSrc_Reset(g);
  // Replay wins when both conditions hold, and 0 is stored when neither does. This also runs while
  // the hold or the fader keeps the sources quiet.
  mgr->source_mode = replay ? kSndSrcReplay : flight ? kSndSrcFlight : 0;
}

// ---- releases ----

GAME_BODY(SndSrc_StopSource, void, s32 i) {
  stop_record(g, aircraft(i));
  stop_mix(g, mix(i));
}

GAME_BODY(SndSrc_StopAll, void) {
  for (s32 i = 0; i < kSndSrcAircraft; ++i) stop_record(g, aircraft(i));
  for (s32 i = 0; i < kSndSrcNear; ++i) stop_record(g, near_record(i));
  for (s32 i = 0; i < kSndSrcAircraft; ++i) stop_mix(g, mix(i));
}

// Only the handles and object links of the records are cleared; the mix entries are left as they
// were.
GAME_BODY(SndSrc_Reset, void) {
  for (s32 i = 0; i < kSndSrcAircraft; ++i) forget_record(aircraft(i));
  for (s32 i = 0; i < kSndSrcNear; ++i) forget_record(near_record(i));
}

// ---- candidates and binding ----

GAME_BODY(SndSrc_TickEmitters, void) {
  Nearest a{}, b{};
  for (s32 i = 0; i < kSndSrcNear; ++i) {
    a.distance[i] = b.distance[i] = k_SndSrcFarInit;
    a.handle[i] = b.handle[i] = 0;
  }
  const ObjectP camera = Camera_GetActive(g);
  const bool replay = Replay_IsPlaying(g) != 0;
  // This is the view stored by an earlier SndSrc_Update, not the one chosen for the current frame.
  const s32 view = *g_SndSrcViewMode;
  // Without a camera nothing is near: the lists stay empty and the records are
  // released.
  for (ObjectP o = camera ? Obj_First(g, g_ObjectTable.ptr()) : ObjectP{}; o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
    const u8 kind = o->model_byte135;
    if (kind == kSndSrcKindNone) continue;
    // The limit below applies to the divided distance, and this scaled value is also what the
    // candidate lists sort and keep.
    const f32 d = vec::length4(vec::sub(o->pos, camera->pos)) / k_SndSrcDistanceDivisor;
    if (!(d < k_SndSrcDistanceLimit)) continue;
    const u32 handle = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
    if (kind == kSndSrcKindNear) {
      // The near list is one entry longer than the part insert() compares, so entry 3 may move
      // down here, while the aircraft list stops at 2.
      b.insert(d, handle, 3);
    } else if (kind == kSndSrcKindReplay) {
      if (replay && view != kInsideViewA && view != kInsideViewB) a.insert(d, handle, 2);
    } else if (kind - 1 < kSndSrcTypes) {  // the parameter table has a row for
                                           // types 0..11 only
      a.insert(d, handle, 2);
    }
  }
  fill_candidates(g, g_SndSrcCandidatesA[0], a, kSndSrcAircraft, true);
  fill_candidates(g, g_SndSrcCandidatesB[0], b, kSndSrcNear, false);
  SndSrc_BindCandidates(g, g_SndSrcCandidatesA[0], 0);
  SndSrc_BindCandidates(g, g_SndSrcCandidatesB[0], 1);
}

// Pairs each candidate with one record in two passes, so that an object keeps its record when its
// rank changes. If the records follow A, B, C, D and the candidates are B, E, A, C, then B, A and
// C keep records 1, 0 and 2, and E takes record 3 from D.
GAME_BODY(SndSrc_BindCandidates, void, SndSrcCandidateP candidates, s32 group) {
  const s32 n = group == 0 ? kSndSrcAircraft : kSndSrcNear;
  const SndSrcRecordP records = group == 0 ? aircraft(0) : near_record(0);
  // Both groups share these two maps, so after TickEmitters they describe the near group, which is
  // bound last.
  const Ptr<s32> cand_to_rec = g_SndSrcCandToRec[0];
  const Ptr<s32> rec_to_cand = g_SndSrcRecToCand[0];
  for (s32 i = 0; i < n; ++i) {
    cand_to_rec[i] = -1;
    rec_to_cand[i] = -1;
  }

  // Records that follow a candidate's object already keep it.
  for (s32 c = 0; c < n; ++c) {
    const ObjectP o = resolve(g, (candidates + c)->object);
    if (!o) continue;
    for (s32 r = 0; r < n; ++r) {
      const SndSrcRecordP rec = records + r;
      // A record already paired is skipped, so no record can serve two candidates.
      if (rec_to_cand[r] != -1 || resolve(g, rec->object) != o) continue;
      cand_to_rec[c] = r;
      rec_to_cand[r] = c;
      // Only a newly bound record advances. An idle one stays idle, which makes
      // SndSrc_UpdateAircraft start its loop afresh when the aircraft moves again.
      if (rec->bind == kSndSrcNewlyBound) rec->bind = kSndSrcBound;
      follow(rec, o);
      break;
    }
  }
  // The other candidates take the first free records.
  for (s32 c = 0; c < n; ++c) {
    if (cand_to_rec[c] != -1) continue;
    s32 r = 0;
    while (r < n && rec_to_cand[r] != -1) ++r;
    if (r == n) break;
    const SndSrcRecordP rec = records + r;
    cand_to_rec[c] = r;
    rec_to_cand[r] = c;
    rec->bind = kSndSrcNewlyBound;
    // Candidates that resolve to no object take a record too, which replaces the old link. The old
    // loop handle is left in place: SndSrc_UpdateAircraft stops that sound when it finds the
    // record newly bound or without an object.
    rec->object = (candidates + c)->object;
    rec->type = (candidates + c)->type;
    if (const ObjectP o = resolve(g, (candidates + c)->object)) {
      follow(rec, o);
      rec->previous = o->pos;  // so the first displacement is zero
    }
  }
}

// ---- aircraft ----

GAME_BODY(SndSrc_NoseAngle, f32, Ptr<const Vec4> eye, Ptr<const Vec4>, Ptr<const Vec4> position,
          Ptr<const Vec4> orientation) {
  // Returns the angle in radians between the object's nose and the direction from the object to
  // the eye, so 0 means that the nose points at the eye.
  GuestFrame frame(g);
  const Ptr<Mtx> rotation = frame.alloc<Mtx>();
  const Ptr<Vec4> to_eye = frame.alloc<Vec4>();
  const Ptr<Vec4> nose = frame.alloc<Vec4>();
  *to_eye = vec::sub(*eye, *position);
  // At almost no distance there is no direction to normalise, so the angle counts as 0.
  if (static_cast<f64>(vec::length4(*to_eye)) <= k_SndSrcNoseMinDistance) return 0.0f;
  const Ptr<Vec4> rot = frame.alloc<Vec4>();
  *nose = Vec4{0.0f, 0.0f, k_SndSrcNoseForward, 0.0f};
  *rot = *orientation;
  Mtx_FromPosRot(g, rotation, rot, Ptr<Vec4>{});
  Mtx_TransformVec4(g, nose, nose, rotation);
  Vec4_Normalize(g, to_eye, to_eye);
  Vec4_Normalize(g, nose, nose);
  f32 c = to_eye->x * nose->x + to_eye->y * nose->y + to_eye->z * nose->z;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acosf gives NaN,
  // so the value is clamped first.
  if (c < k_SndSrcCosLow) c = k_SndSrcCosLow;
  if (c > k_SndSrcNoseForward) c = k_SndSrcNoseForward;
  return ::acosf(c);
}

GAME_BODY(SndSrc_UpdateAircraft, void) {
  // Works in two passes: the first updates the main loop and the pass-by of each aircraft and
  // fills the mix entries, the second ranks those entries by distance and handles the extra layer.
  GuestFrame frame(g);
  const Ptr<Vec4> velocity = frame.alloc<Vec4>();
  const SndManagerP snd = g_SoundManager.ptr();
  const bool replay = Replay_IsPlaying(g) != 0;
  const bool view_changed = current_view(g) != *g_SndSrcViewMode;
  // Dividing by the frame's length turns movement per frame into a velocity: a frame twice as long
  // halves the factor, so steady flight gives the same speed at either frame rate.
  const f32 k = k_SndSrcVelocityScale / *g_ft_delta_60HzTicks;
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 camera_at = camera ? camera->pos : Vec4{};
  // The eye in world space, where the records' positions are: the camera's position. The view
  // state's eye is the origin of the eye-relative drawing, (0, 0, 0) whatever the view.
  const Ptr<Vec4> eye = frame.alloc<Vec4>();
  *eye = camera_at;

  s32 count = 0;
  for (s32 i = 0; i < kSndSrcAircraft; ++i) {
    const SndSrcRecordP r = aircraft(i);
    const ObjectP o = resolve(g, r->object);
    if (!o) {
      if (r->loop_handle >= 0) SndSrc_StopSource(g, i);
      continue;
    }
    const Vec4 moved = vec::sub(o->pos, r->previous);
    *velocity = Vec4{moved.x * k, moved.y * k, moved.z * k, moved.w * k};
    const f32 speed = vec::length4(*velocity);
    // Types below 8 fall silent when they hardly move; higher types sound even at rest. A non-zero
    // run mode silences the loops outside a replay. Leaving early also keeps r->previous, so slow
    // movement adds up over several frames.
    if ((speed <= k_SndSrcIdleSpeed && r->type < 8) || (Obj_GetRunMode(g) != 0 && !replay)) {
      r->bind = kSndSrcIdle;
      if (r->loop_handle >= 0) r->loop_handle = Snd_StopSe(g, snd, r->loop_handle);
      r->loop_handle = -1;
      continue;
    }

    const SndSrcParamRowP row = g_SndSrcParams[r->type];
    const f32 d = vec::length4(vec::sub(r->position, camera_at)) * k;
    const f32 angle = SndSrc_NoseAngle(g, eye, g_ViewState.ptr().at(&ViewState::up), r.at(&SndSrcRecord::position),
                                       r.at(&SndSrcRecord::orientation));
    // Entries are filled without gaps, so skipped records take none: if only records 0 and 2
    // sound, they use entries 0 and 1.
    const SndSrcMixP m = mix(count);
    m->object = r->object;
    m->speed = speed;
    m->angle = angle;
    m->distance = d;
    // Must be read before r->distance is overwritten further down.
    m->prev_distance = r->distance;
    m->word68 = 0.0f;
    m->row = row.addr();

    const Ptr<const Vec4> at = o.at(&GameObject::pos);
    const Ptr<const Vec4> turn = o.at(&GameObject::rot2);
    bool start = false;
    // A bound record in an unchanged view keeps its loop and only moves it, or restarts it if it
    // has ended. In other cases, such as a new binding, a return from idle or a view change, the
    // loop starts again.
    if (!view_changed && r->bind == kSndSrcBound) {
      if (Snd_IsSePlaying(g, snd, r->loop_handle) == 0) {
        if (r->loop_handle >= 0) Snd_StopSe(g, snd, r->loop_handle);
        r->loop_handle = -1;
        start = true;
      } else {
        Snd_SetSePosition(g, snd, r->loop_handle, at, velocity, turn);
      }
    } else {
      r->bind = kSndSrcNewlyBound;
      if (r->loop_handle >= 0) {
        // Stopping the source also releases its object; the record and this
        // frame's mix entry keep following it here, or the next frame would
        // bind it afresh, standing, and stop the sound just restarted.
        const u32 followed = r->object, mixed = mix(i)->object;
        SndSrc_StopSource(g, i);
        r->object = followed;
        mix(i)->object = mixed;
      }
      start = true;
    }
    if (start && d < k_SndSrcPlayDistance) {
      r->loop_handle = Snd_PlaySe3D(g, snd, SndBank<s16>(row->bank), SndEntry<s16>(row->entry), at, velocity, turn, -1);
      if (r->loop_handle >= 0) {
        // A new loop arms the pass-by again and clears layer_started, so the second pass starts
        // the layer anew along with it.
        r->pass_state = kSndSrcArmed;
        r->near_state = kSndSrcArmed;
        m->flag = 0;
        m->layer_started = 0;
      }
    }

    r->displacement = moved;
    // Has to run before the next line, because the pass-by code reads r->distance as the previous
    // frame's distance to detect a crossing.
    SndSrc_PassBySelect(g, o, r, d, angle);
    r->distance = d;
    r->previous = o->pos;
    ++count;
  }

  // The two nearest aircraft of the frame get the second layer.
  s32 order[kSndSrcAircraft] = {0, 1, 2, 3};
  // Sorts indices and leaves the entries in place. Distances 50, 20, 30 give the order 1, 2, 0,
  // and index 3 stays last because only the filled entries are compared.
  for (s32 a = 0; a < count; ++a)
    for (s32 b = a + 1; b < count; ++b)
      if (mix(order[b])->distance < mix(order[a])->distance) std::swap(order[a], order[b]);
  for (s32 k2 = 0; k2 < kSndSrcAircraft; ++k2) {
    const SndSrcMixP m = mix(order[k2]);
    const ObjectP o = resolve(g, m->object);
    if (!o) {
      stop_handle(g, m.at(&SndSrcMix::layer_handle));
      continue;
    }
    // The second test keeps out entries that were not filled this frame and still hold older data.
    if (k2 < 2 && order[k2] < count) {
      const SndSrcParamRowP row(m->row);
      if (m->layer_started == 0) {
        // Stops a layer left from before, since overwriting its handle would leave a sound that
        // nothing here could stop.
        stop_handle(g, m.at(&SndSrcMix::layer_handle));
        // A negative layer_entry means that the type has no second layer.
        if (m->distance < k_SndSrcPlayDistance && row->layer_entry >= 0) {
          m->layer_handle = Snd_PlaySe3D(g, snd, SndBank<s16>(row->layer_bank), SndEntry<s16>(row->layer_entry),
                                         o.at(&GameObject::pos), Ptr<const Vec4>{}, o.at(&GameObject::rot2), -1);
          if (m->layer_handle >= 0) m->layer_started = 1;
        }
      } else if (Snd_IsSePlaying(g, snd, m->layer_handle) != 0) {
        Snd_SetSePosition(g, snd, m->layer_handle, o.at(&GameObject::pos), Ptr<const Vec4>{}, o.at(&GameObject::rot2));
      }
    } else {
      m->layer_started = 0;
    }
  }
}

GAME_BODY(SndSrc_PassBySelect, void, ObjectP o, SndSrcRecordP r, f32 distance, f32 angle) {
  GuestFrame frame(g);
  const SndSrcPassByP block = frame.alloc<SndSrcPassBy>();
  if (!has_pass_by(r->type)) return;
  // Variant 0 is for an eye near the nose direction, 1 for one well behind, and 2 for the angles
  // between, including both limits.
  const s32 variant = angle < k_SndSrcFrontAngle ? 0 : k_SndSrcBehindAngle < angle ? 1 : 2;
  const SndSrcParamRowP row = g_SndSrcParams[r->type];
  block->radius = row->pass_radius;
  // Handle and state are passed as pointers into the record, so what SndSrc_UpdatePassBy writes
  // lasts into the next frame although the block itself does not.
  block->handle = r.at(&SndSrcRecord::sound_handle);
  block->state = r.at(&SndSrcRecord::pass_state);
  block->offset = row.at(&SndSrcParamRow::pass_offset);
  block->variant = row.at(&SndSrcParamRow::variants).begin() + variant;
  SndSrc_UpdatePassBy(g, o, r, block, variant, distance);
}

// Armed waits for the object to enter the near radius, playing follows the sound, and spent waits
// for the object to leave the radius before arming again.
GAME_BODY(SndSrc_UpdatePassBy, void, ObjectP o, SndSrcRecordP r, SndSrcPassByP block, s32, f32 distance) {
  GuestFrame frame(g);
  const Ptr<Vec4> still = frame.alloc<Vec4>();
  *still = Vec4{};
  const SndManagerP snd = g_SoundManager.ptr();
  const SndSrcPassVariantP v = block->variant;
  const Ptr<s32> handle = block->handle;
  const Ptr<s8> state = block->state;
  const f32 previous = r->distance;
  // Positive while the object approaches and negative while it moves away, which puts a departing
  // object in grade 3 when the first threshold is not negative.
  const f32 rate = (previous - distance) * *g_ft_delta_60HzTicks;  // how fast the object closes in
  const f32 near = block->radius * k_SndSrcPassNearFactor;
  const f32 moved = vec::length4(r->displacement);
  // Grade 3 means no sound; 0 to 2 pick an entry by rising speed. With thresholds 10, 20, 30 and
  // enough movement, a rate of 5 gives 3, 15 gives 0, 25 gives 1 and 40 gives 2.
  const s32 grade = (rate < v->thresholds[0] || moved < k_SndSrcPassMinMove) ? 3
                    : rate < v->thresholds[1]                                ? 0
                    : rate < v->thresholds[2]                                ? 1
                                                                             : 2;
  // The object has just entered the near radius.
  const bool crossing = distance <= near && near < previous && k_SndSrcPassMinPrevious < previous;

  // Callers must rule out grade 3 first, as the grade indexes the variant's entries. The state
  // becomes playing even if no sound was started; the playing case then moves on to spent once the
  // handle is reported silent.
  const auto start = [&] {
    s16 entry = v->entries[grade];
    const Ptr<s16> offset = block->offset;
    if (*offset >= 0) {
      entry = static_cast<s16>(entry + *offset);
      *offset = 1;
    }
    if (*handle >= 0) Snd_StopSe(g, snd, *handle);
    *handle = -1;
    if (distance < k_SndSrcPassPlayDistance)
      *handle = Snd_PlaySe3D(g, snd, SndBank<s16>(v->bank), SndEntry<s16>(entry), o.at(&GameObject::pos),
                             o.at(&GameObject::rot2), o.at(&GameObject::rot), -1);
    *state = kSndSrcPlaying;
  };

  switch (*state) {
    case kSndSrcArmed:
      if (*handle >= 0) *handle = Snd_StopSe(g, snd, *handle);
      *handle = -1;
      // Seen from inside, such an object stays armed but makes no pass-by sound.
      if (o->model_byte135 == kSndSrcKindReplay &&
          (*g_SndSrcViewMode == kInsideViewA || *g_SndSrcViewMode == kInsideViewB))
        break;
      // The upper bound rejects jumps, such as a camera cut. With a near radius of 100, going from
      // 150 to 90 counts, while going from 250 to 90 is ignored and leaves the state armed.
      if (crossing && previous < 2.0f * near) {
        if (grade == 3) {
          *state = kSndSrcSpent;
        } else {
          start();
        }
      }
      break;
    case kSndSrcPlaying:
      if (Snd_IsSePlaying(g, snd, *handle) == 0) {
        *state = kSndSrcSpent;
        *handle = -1;
        break;
      }
      Snd_SetSePosition(g, snd, *handle, o.at(&GameObject::pos), o.at(&GameObject::rot), still);
      // A second entry while the sound still plays restarts it with the new grade. Grade 3 only
      // ends the tracking: the handle stays, and the armed case stops it later.
      if (crossing) {
        if (grade == 3) {
          *state = kSndSrcSpent;
        } else {
          start();
        }
      }
      break;
    case kSndSrcSpent:
      // Needing the object outside the radius again limits a stay inside it to one trigger.
      if (near < distance) *state = kSndSrcArmed;
      break;
    default: break;
  }
}

// ---- near objects ----

GAME_BODY(SndSrc_UpdateNearObjects, void) {
  // Compares each record's distance with the one kept from the frame before and triggers a sound
  // when the object comes inside the radius.
  const SndManagerP snd = g_SoundManager.ptr();
  const f32 radius = k_SndSrcNearRadius;
  const bool view_changed = current_view(g) != *g_SndSrcViewMode;
  // The eye in world space (see SndSrc_UpdateAircraft).
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 eye = camera ? camera->pos : Vec4{};
  for (s32 i = 0; i < kSndSrcNear; ++i) {
    const SndSrcRecordP r = near_record(i);
    const ObjectP o = resolve(g, r->object);
    if (!o) {
      // Armed again so that the next object followed by this record can trigger its sound.
      r->near_state = kSndSrcArmed;
      continue;
    }
    const f32 d = vec::length4(vec::sub(r->position, eye));
    if (r->bind == kSndSrcNewlyBound && view_changed) {
      r->near_state = kSndSrcArmed;
      continue;
    }
    // A record bound this frame holds the distance of whatever it followed
    // before (zero at first): its object neither enters nor leaves until a
    // distance of its own is kept.
    if (r->bind == kSndSrcNewlyBound) {
      r->distance = d;
      continue;
    }
    // With a radius of 50, going from 60 to 40 is an entry. A kept distance of zero can never pass
    // the second test, so a fresh record does not trigger by itself.
    if (d < radius && radius < r->distance) {
      if (r->near_state == kSndSrcArmed) {
        if (r->sound_handle >= 0) Snd_StopSe(g, snd, r->sound_handle);
        r->sound_handle = Sfx_Trigger(g, snd, kSndSrcNearSound, o.at(&GameObject::pos), o.at(&GameObject::rot).addr(),
                                      o.at(&GameObject::rot2).addr());
        r->near_state = kSndSrcPlaying;
      } else if (r->near_state == kSndSrcPlaying && Snd_IsSePlaying(g, snd, r->sound_handle) != 0) {
        Snd_SetSePosition(g, snd, r->sound_handle, o.at(&GameObject::pos), o.at(&GameObject::rot),
                          o.at(&GameObject::rot2));
      }
    } else if (radius < d && r->distance < radius) {
      // Going back out ends the record's turn: distance alone does not arm it again, only the
      // early exits above do.
      r->near_state = kSndSrcSpent;
    }
    r->distance = d;
  }
}

// ---- construction ----

GAME_BODY(SndSrc_RecordCtor, SndSrcRecordP, SndSrcRecordP r) {
  // Constructs only the vectors; the handles get their -1 from SndSrc_Reset, which SndSrc_Update
  // runs before it first uses the records after being off.
  Vec4_Construct(g, r.at(&SndSrcRecord::displacement));
  Vec4_Construct(g, r.at(&SndSrcRecord::position));
  Vec4_Construct(g, r.at(&SndSrcRecord::orientation));
  Vec4_Construct(g, r.at(&SndSrcRecord::previous));
  return r;
}

GAME_BODY(SndSrc_Construct, SndSrcManagerP, SndSrcManagerP m) {
  for (s32 i = 0; i < 4; ++i) Vec4_Construct(g, m.at(&SndSrcManager::vectors).begin() + i);
  for (s32 i = 0; i < kSndSrcAircraft; ++i) SndSrc_RecordCtor(g, m.at(&SndSrcManager::aircraft).begin() + i);
  for (s32 i = 0; i < kSndSrcNear; ++i) SndSrc_RecordCtor(g, m.at(&SndSrcManager::near).begin() + i);
  return m;
}

// Acts only on the exact pair that SndSrc_GlobalCtor passes; with other arguments it does nothing.
GAME_BODY(SndSrc_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise == 1 && priority == kSourcesStaticPriority) SndSrc_Construct(g, g_SndSrcManager.ptr());
}

GAME_BODY(SndSrc_GlobalCtor, void) { SndSrc_StaticInit(g, 1, kSourcesStaticPriority); }
