// The trail of a remote player's aircraft: a companion object of class 94 samples its owner's
// position each update while the owner is shown with one (close views, near, visible, the
// player's trail option on) and draws a line strip through the last eight samples, newest
// first, in the colour of the owner's state: locked by the player, hostile, or other.
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/markers/markers.h"
#include "game/layer/guest_frame.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"

namespace {

constexpr u32 kTrailOption = 0x4;  // the player's input word: trails shown
constexpr u32 kPeerTrailNeverMarked = 0x400000;
constexpr u32 kHiddenOwner = 0x8000;
constexpr u32 kPeerTrailVisible = 0x20000000;
constexpr u32 kPeerTrailHostile = 0x2;
constexpr s32 kFarthest = 32499;
constexpr u32 kTrailVertexType = 0x19C;
constexpr s32 kPeerTrailPrimLineStrip = 2;
constexpr u8 kMaterial = 3;
constexpr u8 kDepthMode = 6;

ObjectP peer_trail_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

void fill_cache(Game g) {
  if (g_TrailLockCache->valid) return;
  const PlayerAircraft& b = *g_PlayerAircraft;
  for (s32 e = 0; e < 4; ++e) g_TrailLockCache->locks[e] = peer_trail_object_of(g, b.lock_handles[e]);
  g_TrailLockCache->target = peer_trail_object_of(g, b.target_handle);
  g_TrailLockCache->valid = 1;
}

// A lock slot counts as locked by the lock-on code's own bit for it, in the flight block's state
// flags; the ability flags beside them hold other things at those bits (the parts' effects).
bool locked(ObjectP owner) {
  for (s32 e = 0; e < 4; ++e)
    if (g_TrailLockCache->locks[e] == owner) return (g_PlayerAircraft->state_flags & pls_slot_locked(e)) != 0;
  return false;
}

bool shown(Game g, ObjectP owner) {
  if (!(g_PlayerAircraft->prev_input_mask & kTrailOption)) return false;
  if (Config_GetByte7053(g, hud_config()) == 1 || Config_GetByte322(g, hud_config()) > 2) return false;
  if (!owner || (owner->frame_flags & kPeerTrailNeverMarked) || Hud_IsRadarDisturbed(g)) return false;
  if ((owner->frame_flags & kHiddenOwner) || !(owner->frame_flags & kPeerTrailVisible)) return false;
  return owner->hit_points > 0 && hud_trunc(owner->player_distance) <= kFarthest;
}

void update(Game g, ObjectP object) {
  fill_cache(g);
  const Ptr<TrailObject> t = trail_object(object);
  const ObjectP owner = Obj_GetOwner(g, object);
  if (!shown(g, owner)) {
    t->count = 0;
    t->active = 0;
    t->colour = 0;
    t->write = 0;
    return;
  }
  t->active = 1;
  // The ring indices stay inside the ring whatever the bytes held.
  const u8 w = t->write % kTrailSamples;
  const Vec4 p = owner->pos;
  t->ring[w][0] = p.x;
  t->ring[w][1] = p.y;
  t->ring[w][2] = p.z;
  t->newest = w;
  t->write = w;
  if (!t->hold) {
    t->write = static_cast<u8>((w + 1) % kTrailSamples);
    if (t->count < kTrailSamples) t->count = static_cast<u8>(t->count + 1);
  }
  if (t->count > kTrailSamples) t->count = kTrailSamples;
  t->colour = locked(owner) ? 0 : (owner->frame_flags & kPeerTrailHostile) ? 1 : 2;
}

void draw(Game g, ObjectP object) {
  g_TrailLockCache->valid = 0;
  const Ptr<TrailObject> t = trail_object(object);
  const s32 count = t->count < kTrailSamples ? t->count : kTrailSamples;
  if (!t->active || count < 2) return;
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 eye = camera ? camera->pos : Vec4{};
  const u32 colour = kTrailColours[t->colour < kTrailColours.size() ? t->colour : 0];
  const Ptr<TrailVertex> v(FrameMem_Alloc(g, static_cast<u32>(count) * sizeof(TrailVertex), 16));
  s32 i = t->newest % kTrailSamples;
  for (s32 n = 0; n < count; ++n) {
    v[n] = TrailVertex{colour, t->ring[i][0] - eye.x, t->ring[i][1] - eye.y, t->ring[i][2] - eye.z};
    i = (i + kTrailSamples - 1) % kTrailSamples;
  }
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMaterial, kDepthMode);
  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateTexture);
  GeList_DrawArrayWrap(g, list, kPeerTrailPrimLineStrip, kTrailVertexType, count, 0, v.addr());
}

}  // namespace

GAME_BODY(Hud_CreatePeerOverlay, ObjectP, ObjectP aircraft) {
  return Obj_SpawnClass(g, kTrailClass, 0, {}, {}, aircraft, 0);
}

GAME_BODY(Hud_TrailHandler, void, ObjectP object, u8 msg, u32 arg) {
  (void)arg;
  const Ptr<TrailObject> t = trail_object(object);
  if (msg == MSG_CREATE) {
    for (s32 i = 0; i < kTrailSamples; ++i) t->ring[i][0] = t->ring[i][1] = t->ring[i][2] = 0.0f;
    t->active = t->write = t->colour = t->count = t->hold = 0;
    return;
  }
  if (msg == kTrailMsgOwner) {
    if (!Obj_GetOwner(g, object)) Obj_SetState(g, object, OBJ_DYING);
    t->hold = t->hold ? 0 : 1;
    return;
  }
  if (Obj_GetRunMode(g) != 0) return;
  if (msg == MSG_UPDATE) update(g, object);
  if (msg == kTrailMsgDraw) draw(g, object);
}
GAME_BODY_AT_WORD(Hud_TrailHandler, g_ObjClassTable[kTrailClass].at(&ObjClassRecord::handler).addr());
