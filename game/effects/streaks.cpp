// The streak and the streak trail.
#include "game/effects/streaks.h"

#include <algorithm>
#include <cmath>

#include "game/effects/effects.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"
#include "game/engine/math/vec_value.h"

namespace {

// Runs two moving glow effects, each driven by an update message and a draw message. The streak
// flies by itself: update advances its age and position, and draw turns the age into brightness.
// The trail joins two points held in its object, the head in pos and the tail in rot2. Its update
// first handles an ending trail, then moves the points by the motion its type selects, then
// records the tail's history; draw reads the resulting width factor, fade, jitter and history.
// Both draw camera-relative between Gfx_BeginObjectBounded and Gfx_EndObject.
constexpr u8 kStreaksMsgDraw = MSG_DRAW10 + 2;  // the second 3-D render pass
constexpr u32 kStreaksGeWordBase = 0x10080000;  // BASE for the identity world sub-list's CALL

// The trail's behaviours, as its table names them.
constexpr u32 kBehaviourFree = 0x089570c4, kBehaviourAttached = 0x0895720c, kBehaviourPlaced = 0x089572a4;
constexpr u32 kFreeLoopSound = 0x3100007e;
constexpr u32 kFreeStartSound = 0x31000073;  // plus the view mode 0..2
constexpr u32 kPlacedLoopSound = 0x03000001;
constexpr u32 kCapStartFlags = 4, kCapEndFlags = 2;
constexpr u32 kFanPlanes = 0x3F;
constexpr s32 kFanPlaneSet = 2;
constexpr s32 kStreaksTexturingOff = 512;

Vec4 streaks_camera_pos() { return (*g_ActiveCamera)->pos; }

// The CALL of the identity world sub-list and the first dither preset, as every streak starts
// its drawing.
void begin_strip(Game g) {
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kStreaksGeWordBase);
  GeList_PutWord(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_CallPresetList(g, g_Gfx.ptr(), 0);
}

// ---- the streak -----------------------------------------------------------------------------

Ptr<FxStreakWork> streak_work(ObjectP o) { return Ptr<FxStreakWork>(o.addr() + offsetof(GameObject, work)); }

// Relies on age being 0 at the first update, since the streak's handler has no create step to set
// it.
void streak_update(Game g, ObjectP o, Ptr<FxStreakWork> w) {
  const f32 t = *g_ft_delta_60HzTicks;
  const Vec4P dir = o.at(&GameObject::rot);
  // An age of exactly 0 marks the first update: the spawn velocity becomes speed and direction.
  if (w->age == 0.0f) {
    // The speed must be measured before the normalize below, which overwrites the same vector with
    // its unit direction.
    w->speed = Vec4_Length(g, dir);
    w->length = w->speed * k_FxStreakLengthPerSpeed;
    Vec4_Normalize(g, dir, dir);
  }
  w->age = w->age + t * k_FxStreakAgeing;
  // Reaching the limit exactly already ends the streak; the move below still happens in that
  // update.
  if (!(k_FxStreakUnit > w->age)) Obj_SetState(g, o, OBJ_DYING);
  // The direction has unit length, so with t = 2 and speed = 5 the streak moves 10 units.
  o->pos = vec::add_scaled(o->pos, *dir, t * w->speed);
}

void streak_draw(Game g, ObjectP o, Ptr<FxStreakWork> w) {
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  *rel = vec::sub(o->pos, streaks_camera_pos());
  Gfx_BeginObjectBounded(g, gfx, rel);
  begin_strip(g);
  // The cap keeps each colour channel from exceeding its own constant when the scaled sine peaks
  // above the unit.
  const f32 b = std::min(::sinf(w->age * k_FxStreakSineRate) * k_FxStreakBrightness, static_cast<f32>(k_FxStreakUnit));
  const u32 colour = 0xFF000000u | static_cast<u32>(alx_trunc_w_s(b * k_FxStreakBlue)) << 16 |
                     static_cast<u32>(alx_trunc_w_s(b * k_FxStreakGreen)) << 8 |
                     static_cast<u32>(alx_trunc_w_s(b * k_FxStreakRed));
  // The strip reaches forward from the position along the flight direction, so pos is its rear
  // end.
  const Vec4P end = f.alloc<Vec4>();
  *end = vec::add_scaled(o->pos, o->rot, w->length);
  Model_DrawBillboard(g, o.at(&GameObject::pos), end, k_FxStreakWidth, colour, 0);
  Gfx_EndObject(g, gfx);
}

// ---- the streak trail -----------------------------------------------------------------------

Ptr<FxStreakTrailWork> streaks_trail_work(ObjectP o) {
  return Ptr<FxStreakTrailWork>(o.addr() + offsetof(GameObject, work));
}
// Accepts 0 to 5. The low byte of the user word is read as signed, so 0xFF becomes -1 and is
// rejected here.
bool known_type(s32 type) { return type >= 0 && type < kFxTrailTypes; }
// A type outside the table takes the first row.
Ptr<FxTrailRow> trail_row(s32 type) { return g_FxTrailRows[known_type(type) ? type : 0]; }
Vec4P head_of(ObjectP o) { return o.at(&GameObject::pos); }
Vec4P tail_of(ObjectP o) { return o.at(&GameObject::rot2); }

// Starts its sounds over two updates: the first turns the idle state (-3) into the start state
// (-2), the second triggers the sounds and stores the loop's handle. From then on a handle of 0 or
// more is moved along with the head.
void free_motion(Game g, ObjectP o, Ptr<FxStreakTrailWork> w, Vec4P zero) {
  o->rot2 = Vec4{o->pos.x + o->rot.x, o->pos.y + o->rot.y, o->pos.z + o->rot.z, o->pos.w + o->rot.w};
  const SndManagerP mgr = g_SoundManager.ptr();
  if (w->sound == kFxTrailSoundIdle) {
    w->sound = kFxTrailSoundStart;
  } else if (w->sound == kFxTrailSoundStart) {
    w->sound = Sfx_Trigger(g, mgr, kFreeLoopSound, head_of(o), zero.addr(), zero.addr());
    // This second sound's handle is dropped, so nothing here moves or stops it afterwards; the
    // loop's handle is the one kept.
    Sfx_Trigger(g, mgr, kFreeStartSound + static_cast<u32>(View_GetMode(g)), head_of(o), zero.addr(), zero.addr());
  }
  if (w->sound >= 0) Snd_SetSePosition(g, mgr, w->sound, head_of(o), zero, zero);
}

// Needs a live owner, which the update guarantees by returning earlier without one. The tail
// follows the owner's rot vector scaled by the row's factor, so a negative factor puts it on the
// opposite side.
void attached_motion(ObjectP o, ObjectP owner, Ptr<FxTrailRow> row) {
  o->pos = owner->pos;
  o->rot2 = vec::add_scaled(owner->pos, owner->rot, row->tail_factor);
}

void placed_motion(Game g, ObjectP o, Ptr<FxStreakTrailWork> w, Vec4P zero) {
  // The creator places both points; the sound waits until they differ.
  if (Vec4_IsEqual(g, head_of(o), tail_of(o)) != 0) return;
  const SndManagerP mgr = g_SoundManager.ptr();
  // Unlike the free motion there is no start state: any negative value triggers the loop at once,
  // and a trigger that returns a negative value is tried again at the next update.
  if (w->sound >= 0)
    Snd_SetSePosition(g, mgr, w->sound, head_of(o), zero, zero);
  else
    w->sound = Sfx_Trigger(g, mgr, kPlacedLoopSound, head_of(o), zero.addr(), zero.addr());
}

// Works on alternate calls: the first finds toggle 0, sets it to 1 and returns; the second shifts
// the history and puts toggle back to 0.
void step_history(Game g, ObjectP o, Ptr<FxStreakTrailWork> w) {
  const u8 old = w->toggle;
  w->toggle = static_cast<u8>(old + 1);
  if (old == 0) return;
  // Copies from the oldest slot down so that no point is overwritten before it has been moved on.
  // The fourth point drops out.
  for (s32 k = kFxTrailHistory - 1; k > 0; --k)
    for (s32 c = 0; c < 3; ++c) w->history[k][c] = w->history[k - 1][c];
  w->history[0][0] = o->rot2.x;
  w->history[0][1] = o->rot2.y;
  w->history[0][2] = o->rot2.z;
  // Goes 0, 1, 2, 3, 4 and then stays at 4, so draw_wake never reads a slot that has not been
  // filled.
  w->count = w->count < 3 ? static_cast<u8>(w->count + 1) : kFxTrailHistory;
  w->toggle = 0;
  w->jitter = Rand_FloatRange(g, 0.0f, k_FxTrailJitterMax);
}

// An ending trail, whether stopped or left without an owner, skips the motion and history, so its
// points stay put while it narrows and dims.
void streaks_trail_update(Game g, ObjectP o, Ptr<FxStreakTrailWork> w) {
  const f32 t = *g_ft_delta_60HzTicks;
  const s32 type = w->type;
  const Ptr<FxTrailRow> row = trail_row(type);
  const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  if (!owner || w->stop) {
    w->width_factor = w->width_factor - t * row->shrink;
    w->fade = w->fade - t * row->fade_rate;
    // Both values must stay above 0; whichever runs out first ends the trail. With width factor
    // 0.3, shrink 0.1 and t = 3 the width is used up even if fade is not.
    if (w->width_factor > 0.0f && w->fade > 0.0f) return;
    if ((type == 4 || type == 5) && owner) {
      // A live owner's trail of these types starts over from a collapsed tail.
      if (w->sound >= 0) Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
      // With the tail on the head, the draw returns early and the placed motion holds its sound
      // back until the points are moved apart again.
      o->rot2 = o->pos;
      w->stop = 0;
      w->width_factor = k_FxStreakTrailUnit;
      w->sound = kFxTrailSoundIdle;
    } else {
      // A sound that is still playing is not stopped here but in the handler's MSG_DESTROY case.
      Obj_SetState(g, o, OBJ_DYING);
    }
    return;
  }
  w->fade = std::min(w->fade + t * row->fade_rate, static_cast<f32>(k_FxStreakTrailUnit));
  GuestFrame f(g);
  const Vec4P zero = f.alloc<Vec4>();
  *zero = Vec4{};
  // An unknown type borrows the first row's parameters but gets no motion, because the behaviour
  // table has no entry for it.
  if (known_type(type)) {
    switch (jump_case(g, g_FxTrailBehaviours, static_cast<u32>(type),
                      {kBehaviourFree, kBehaviourAttached, kBehaviourPlaced})) {
      case 0: free_motion(g, o, w, zero); break;
      case 1: attached_motion(o, owner, row); break;
      default: placed_motion(g, o, w, zero); break;
    }
  }
  // Must follow the motion, so that the tail recorded is the one set in this update.
  if (row->keep_history != 0) step_history(g, o, w);
}

// The owner, type and sound state must be set before the closing update call, which reads them.
// That call lets the motion place the points before the first draw.
void streaks_trail_create(Game g, ObjectP o, Ptr<FxStreakTrailWork> w) {
  w->width_factor = k_FxStreakTrailUnit;
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o));
  w->type = static_cast<s8>(o->user_word & 0xFF);
  w->sound = kFxTrailSoundIdle;
  streaks_trail_update(g, o, w);
}

// The wake fan: from the head (transparent) through the tail and the earlier tail positions,
// fading step by step.
void draw_wake(Game g, ObjectP o, Ptr<FxStreakTrailWork> w, Ptr<FxTrailRow> row, const Vec4& cam) {
  // Must not be 0, because the colour step below divides by it; the caller checks this.
  const s32 count = w->count;
  GuestFrame f(g);
  const Vec4P pos = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P uvs = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P colours = f.alloc<Vec4>(kClipMaxVertices);
  for (s32 i = 0; i < kClipMaxVertices; ++i) uvs[i] = Vec4{};
  const f32 unit = k_FxStreakTrailUnit, divisor = k_FxTrailColourDivisor, fade = w->fade;
  f32 c[3] = {static_cast<f32>(row->red) * fade / divisor, static_cast<f32>(row->green) * fade / divisor,
              static_cast<f32>(row->blue) * fade / divisor};
  f32 step[3];
  // The colour reaches black at the oldest point. With c = 0.8 and count = 4 the step is 0.2: the
  // tail gets 0.8 and the history 0.6, 0.4, 0.2 and 0.
  for (s32 k = 0; k < 3; ++k) step[k] = c[k] / static_cast<f32>(count);
  pos[0] = vec::sub(o->pos, cam);
  colours[0] = Vec4{};
  pos[1] = vec::sub(o->rot2, cam);
  colours[1] = Vec4{c[0], c[1], c[2], unit};
  for (s32 i = 0; i < count; ++i) {
    for (s32 k = 0; k < 3; ++k) c[k] = c[k] - step[k];
    pos[2 + i] = Vec4{w->history[i][0] - cam.x, w->history[i][1] - cam.y, w->history[i][2] - cam.z, 0.0f};
    colours[2 + i] = Vec4{c[0], c[1], c[2], unit};
  }
  // At most 6 vertices go in, but clipping can add corners, hence the arrays of kClipMaxVertices.
  const s32 n = Model_ClipMesh(g, pos, uvs, colours, count + 2, kFanPlanes, kFanPlaneSet);
  Gfx_BindTexture(g, g_Gfx.ptr(), kStreaksTexturingOff, 0);
  Draw_TexturedFan3D(g, g_Gfx.ptr(), n, pos, colours, Vec4CP{}, 1);
}

void streaks_trail_draw(Game g, ObjectP o, Ptr<FxStreakTrailWork> w) {
  // Equal points give the strip no direction, and the caps below would have none to extend along.
  if (Vec4_IsEqual(g, head_of(o), tail_of(o)) != 0) return;
  const GfxStateP gfx = g_Gfx.ptr();
  const Ptr<FxTrailRow> row = trail_row(w->type);
  const Vec4 cam = streaks_camera_pos();
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  *rel = vec::sub(o->pos, cam);
  Gfx_BeginObjectBounded(g, gfx, rel);
  begin_strip(g);
  const f32 fade = w->fade;
  const u32 colour = 0xFF000000u | static_cast<u32>(alx_trunc_w_s(static_cast<f32>(row->blue) * fade)) << 16 |
                     static_cast<u32>(alx_trunc_w_s(static_cast<f32>(row->green) * fade)) << 8 |
                     static_cast<u32>(alx_trunc_w_s(static_cast<f32>(row->red) * fade));
  // The jitter widens the base before the shrink applies: (4 + 1) * 0.5 gives 2.5.
  const f32 width = (row->width + w->jitter) * w->width_factor;
  // Fog and culling are switched off for the strip, caps and wake, and back on at the end. An
  // early return added in between would leave them off for later drawing.
  GeList_Disable(g, ge_current_list(), kGeStateFog);
  GeList_Disable(g, ge_current_list(), kGeStateCull);
  Model_DrawBillboard(g, head_of(o), tail_of(o), width, colour, row->strip_flags);
  const f32 cap = row->cap_length;
  if (cap > 0.0f) {
    const Vec4P d = f.alloc<Vec4>();
    *d = vec::sub(o->pos, o->rot2);
    Vec4_Normalize(g, d, d);
    const Vec4P end = f.alloc<Vec4>();
    *end = vec::add_scaled(o->pos, *d, cap);
    // The caps extend the strip outward at both ends: this one past the head, away from the tail,
    // the next past the tail by the same length.
    Model_DrawBillboard(g, head_of(o), end, width, colour, kCapStartFlags);
    *end = vec::add_scaled(o->rot2, *d, -cap);
    Model_DrawBillboard(g, tail_of(o), end, width, colour, kCapEndFlags);
  }
  if (w->count != 0) draw_wake(g, o, w, row, cam);
  GeList_Enable(g, ge_current_list(), kGeStateFog);
  GeList_Enable(g, ge_current_list(), kGeStateCull);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_StreakHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxStreakWork> w = streak_work(o);
  if (msg == MSG_UPDATE) streak_update(g, o, w);
  if (msg == kStreaksMsgDraw) streak_draw(g, o, w);
}

GAME_BODY(Fx_StreakTrailHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxStreakTrailWork> w = streaks_trail_work(o);
  switch (msg) {
    case MSG_CREATE: streaks_trail_create(g, o, w); return;
    case MSG_UPDATE: streaks_trail_update(g, o, w); return;
    case MSG_DESTROY:
      // Negative values are the waiting states, not handles, so there is nothing to stop for them.
      if (w->sound >= 0) Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
      return;
    case kStreaksMsgDraw: streaks_trail_draw(g, o, w); return;
    default: return;
  }
}

GAME_BODY(Fx_SetStopFlag, void, ObjectP effect) {
  // Callers pass a live streak trail; a null one is left alone.
  if (effect) streaks_trail_work(effect)->stop = 1;
}

// The comparison is exact, with no tolerance, and includes w. A NaN component makes the vectors
// unequal, even to themselves.
GAME_BODY(Vec4_IsEqual, s32, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Vec4 x = *a, y = *b;
  return x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w ? 1 : 0;
}
