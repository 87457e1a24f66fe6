// Class 70, a remote player's aircraft. It never flies itself: it takes position, attitude,
// velocity, hit points and status from the newest state its player's console sent, flies
// straight on between states, plays the remote destruction (one wreck, one kill credit) and
// respawn (with the next aircraft when the rules rotate them per life), applies the remote
// cannon's hits to local objects, blinks while its player is late, and publishes the status
// bits the HUD, the radar and the hit code read.
#include <algorithm>

#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/hud/hud.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/slot_services.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

// The ring buffer holds 16 points of one Vec4 (16 bytes) each, so both trail constants must change
// together. The write index wraps by masking with the entry count minus one, which needs a power
// of two.
constexpr u32 kTrailBytes = 256;
constexpr u32 kTrailEntries = 16;
constexpr s16 kStartHitPoints = 300;
constexpr u16 kSubtype = 3;
constexpr u32 kModelKind = 1;
constexpr u32 kCreateFlags = 0x8200020;
constexpr u8 kReplayKind = 2;
constexpr u8 kByte135 = 5;
// Counted in applied states rather than drawn frames, because count_down runs only from
// apply_state. The state that sets 6 already lowers it to 5, so the sixth such state brings it to
// 0.
constexpr s8 kDownFrames = 6;
constexpr u8 kProtectionFrames = 90;
// The counter is raised before it is tested, so counts 1 to 5 hide the aircraft and 6 to 12 show
// it: five hidden updates, then seven shown ones.
constexpr s8 kBlinkShownFrom = 6, kBlinkPeriod = 12;
constexpr s32 kWreckClass = 75;
constexpr u8 kWreckKind = 2;
constexpr s32 kEffectClass = 2;
constexpr s16 kMuzzleFlash = 0x412, kFacingEffect = 0x402;
constexpr s32 kMaxReplayedGroups = 3;
constexpr u8 kNetPlaneNoEntry = 0xFF;
constexpr s16 kCannonKind = -1;
constexpr u8 kCannonPartA = 9, kCannonPartB = 10;
constexpr s32 kPartRowA = 44, kPartRowB = 45;
constexpr u32 kPartLifeBonus = 188;  // f32 of a fitted-part row
constexpr u32 kTableHeader = 4;
constexpr s32 kNetPlaneAircraftIds = 40;
constexpr s32 kNetPlaneLives = 4;
constexpr u8 kAircraftRotation = 2;  // rules life_rule: the next aircraft each life
constexpr u32 kReplayModelChange = 24;
constexpr s32 kAircraftNameLabel = 762;
constexpr s32 kOptionsFirst = 24, kOptionsLast = 30;
constexpr u32 kOptionStealth = 0x1000000, kOptionJammer = 0x2000000, kOptionShield = 0x4000000;
constexpr u32 kLateHidden = 0x80800000, kLateHiddenClear = 0x20000000, kLateShownClear = 0x800000;
constexpr u32 kFlightLocalKill = 0x200000;
constexpr u32 kFlightKillNoticeTime = 576;
constexpr u32 kLockCounter = 182;    // byte of a player aircraft: remote locks on it this frame
constexpr u32 kLockedBySlots = 528;  // byte of the player's flight block: bit slot, locked by that slot

NetPlaneWorkP work_of(ObjectP o) { return o.at(&GameObject::work).as<NetPlaneWork>(); }
// prev_obj and trail_obj hold addresses of passive objects, whose payload starts kPassiveData
// bytes in. Both helpers need create to have stored those addresses first.
Ptr<NetPlanePrevState> prev_of(NetPlaneWorkP w) { return Ptr<NetPlanePrevState>(w->prev_obj + kPassiveData); }
Ptr<Vec4> trail_of(NetPlaneWorkP w) { return Ptr<Vec4>(w->trail_obj + kPassiveData); }
ObjectP net_plane_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
Vec4P velocity_of(ObjectP o) { return o.at<Vec4>(48); }
Vec4P attitude_of(ObjectP o) { return o.at<Vec4>(64); }

// The clamp keeps a bad session count from driving the per-player loops past their arrays.
s32 net_plane_player_count(Game g) { return std::clamp(Net_GetSessionInfo(g)->player_count, 0, kNetMaxPlayers); }

// An aircraft id from the selection block, or 0 for an id that names no aircraft.
s32 aircraft_id(s32 id) { return id >= 0 && id < kNetPlaneAircraftIds ? id : 0; }

Ptr<NetAircraftRecord> selection(Game g, s32 player) {
  return Ptr<AircraftSelBlock>(NetAircraft_Get(g)).at(&AircraftSelBlock::records).begin() + std::clamp(player, 0, 7);
}

// Rows follow a four-byte header. The index is cast to unsigned, so a negative id would land far
// outside the table; callers pass it through aircraft_id first.
PlRowP pl_row(Game g, s32 aircraft) {
  return PlRowP(Res_GetByName(g, k_PlParamName) + kTableHeader + sizeof(PlParamRow) * static_cast<u32>(aircraft));
}

// The GUN_PRM row of an aircraft's gun: a negative gun type counts as type 0.
void set_gun(Game g, NetPlaneWorkP w, PlRowP row) {
  const s32 gun = std::max<s32>(row->gun_type, 0);
  w->gun_row = Res_GetByName(g, k_GunPrmName) + kTableHeader + sizeof(GunPrmRow) * static_cast<u32>(gun);
  // The raw byte is kept, not the clamped number: type -1 uses row 0 for its data but is stored as
  // 255, which late_update casts back to -1 when it fires.
  w->gun_type = static_cast<u8>(row->gun_type);
}

void format_names(Game g, Ptr<char> model, Ptr<char> texture, s32 aircraft, s32 colour) {
  libc::sprintf(g, model, k_PlayerModelFormat, aircraft);
  libc::sprintf(g, texture, k_PlayerTextureFormat, aircraft, colour);
}

// Unlike the aircraft and gun tables, this global points straight at the first row, so no header
// is skipped.
TpParamP part_row(s32 row) { return TpParamP(*g_TpParamRows + sizeof(TpParamRow) * static_cast<u32>(row)); }

void create(Game g, ObjectP o) {
  // The spawner passes the address of the create record in user_word, so the record must still be
  // valid when the create message is handled.
  const Ptr<NetPlaneCreateRecord> rec(o->user_word);
  const NetPlaneWorkP w = work_of(o);
  // Clearing has to come before the two passive objects are stored, or their addresses would be
  // lost and the destroy message could not release them.
  libc::memset(g, w, 0, sizeof(NetPlaneWork));
  w->prev_obj = Obj_CreatePassive(g, o).addr();
  w->trail_obj = Obj_CreatePassive(g, o).addr();
  libc::memset(g, trail_of(w), 0, kTrailBytes);
  // The entity slot equals the player number. Kill and hit credits, match flags and the lock bits
  // in update all rely on that.
  o->entity_slot = static_cast<s16>(rec->player);
  w->player = static_cast<s8>(rec->player);
  w->local = static_cast<u8>(rec->local);
  w->byte33 = 0;
  w->byte34 = 0;
  w->word20 = 0.0f;
  o->hit_points = kStartHitPoints;
  const f32 k = k_NetPlaneSize;
  *o.at<Vec4>(112) = Vec4{k, k, k, 0.0f};
  o->coll_radius = k;
  Obj_SetSubtype(g, o, kSubtype);
  Obj_SetModelKind(g, o, kModelKind);
  Obj_SetFlags(g, o, kCreateFlags);
  o->frame_flags |= static_cast<u32>(rec->side) | NETPLANE_CREATED;
  o->replay_kind = kReplayKind;
  o->model_byte135 = kByte135;
  w->has_state = 0;

  const Ptr<NetAircraftRecord> sel = selection(g, w->player);
  // The id byte is read as signed, so 0xFF becomes -1 and falls back to aircraft 0. Index 0 is the
  // choice for the first life.
  const s32 aircraft = aircraft_id(static_cast<s8>(sel->aircraft[0]));
  format_names(g, g_NetPlaneModelName.ptr(), g_NetPlaneTextureName.ptr(), aircraft, sel->colour[0] & 3);
  Model_StartAnimByName(g, o, g_NetPlaneModelName.ptr(), g_NetPlaneTextureName.ptr(), Ptr<const char>(), 0);
  const PlRowP row = pl_row(g, aircraft);
  w->pl_row = row.addr();
  set_gun(g, w, row);
  w->missile_row = static_cast<u8>(Wpn_GunWeaponRow(g, aircraft));
  w->special_row = static_cast<u8>(Wpn_SlotWeaponRow(g, aircraft, sel->extra[0] & 3));
  // Must follow the memset, since it writes the conceal bonus and the cannon kind into the work
  // area.
  NetPlane_ApplyAircraftOptions(g, o, aircraft, static_cast<s8>(sel->colour[0]), static_cast<s8>(sel->extra[0]));

  // Seeds the previous state with the spawn pose, so update has a position to fall back on even
  // before the first datagram arrives.
  const Ptr<NetPlanePrevState> a = prev_of(w);
  a->pos = o->pos;
  a->velocity = *velocity_of(o);
  a->attitude = *attitude_of(o);
  w->byte47 = 255;
  w->since_state = 0;
  w->down = 0;
  w->protection = 0;
  Hud_CreatePeerOverlay(g, o);
}

// The first destroyed state after a live one: one wreck and one kill credit.
void destroyed(Game g, ObjectP o, NetPlaneWorkP w, NetStateP block) {
  // While the handle still resolves to an earlier wreck no second one is spawned, but the kill
  // below is credited all the same.
  if (!net_plane_object_of(g, w->wreck)) {
    GuestFrame f(g);
    const Ptr<NetPlaneWreckRecord> r = f.alloc<NetPlaneWreckRecord>();
    // Velocity times the frame's tick count gives the distance flown in this frame, the same step
    // update uses to move the aircraft.
    r->speed = Vec4_Length(g, velocity_of(o)) * *g_ft_delta_60HzTicks;
    r->param = k_NetPlaneWreckParam;
    r->kind = kWreckKind;
    const ObjectP wreck = Obj_SpawnClass(g, kWreckClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), o, r.addr());
    w->wreck = wreck ? Obj_ToHandle(g, g_ObjectTable.ptr(), wreck) : 0;
  }
  NetStats_CreditNetAircraftKill(g, o->entity_slot, block->recorded_slot);
  // recorded_slot names the player credited with the kill; when that is this console's player, the
  // local flight block is told as well.
  if (block->recorded_slot == w->local) NetPlane_FlagLocalKill(g, g_PlayerAircraft.addr);
  w->down = kDownFrames;
}

void count_down(NetPlaneWorkP w) {
  if (w->down > 0) w->down = static_cast<s8>(w->down - 1);
}

// The remote cannon's hits of this datagram and of the missed ones (at most three).
void cannon_hits(Game g, ObjectP o, NetPlaneWorkP w, NetPlayerP rec, NetStateP block) {
  const ObjectP local = *g_PlayerTransform;
  // Group 0 belongs to this datagram and later groups to missed ones. With nothing missed just
  // group 0 is applied; with seven missed, groups 0 to 3 are, and the remaining ones are dropped.
  const s32 n = std::min<s32>(rec->missed, kMaxReplayedGroups);
  GuestFrame f(g);
  const Ptr<NetHitMsg> hit = f.alloc<NetHitMsg>();
  for (s32 k = 0; k <= n; ++k) {
    for (s32 j = 0; j < 2; ++j) {
      // Each group takes three bytes and its first two name targets, so group 2 is read from bytes
      // 6 and 7.
      const u8 t = block->cannon[3 * k + j];
      if (t == kNetPlaneNoEntry) continue;
      // The target stays null for slots 0 to 3 other than the local aircraft's, so a hit on
      // another remote player is not applied on this console. Slots from 4 up are looked up in the
      // entity table.
      ObjectP target(0u);
      if (local->entity_slot == t)
        target = local;
      else if (t >= 4)
        target = ObjectP(Entity_SlotObject(g, t).addr());
      if (!target) continue;
      s32 damage = static_cast<s8>(GunPrmP(w->gun_row)->power);
      // A fitted cannon part adds its bonus with the fraction cut off: power 10 and a bonus of 2.7
      // make 12 damage.
      if (w->cannon_kind == kCannonPartA) damage += alx_trunc_w_s(part_row(kPartRowA).load<f32>(kPartLifeBonus));
      if (w->cannon_kind == kCannonPartB) damage += alx_trunc_w_s(part_row(kPartRowB).load<f32>(kPartLifeBonus));
      // One message buffer serves all hits and a receiver may write into it, as take_hit does, so
      // the fields are filled again for every target.
      hit.store<f32>(4, 0.0f);
      hit->count = 1;
      hit->kind = kCannonKind;
      hit->damage = static_cast<s16>(damage);
      hit->attacker = o.addr();
      Obj_Send(g, o, target, MSG_HIT, hit.addr());
    }
  }
}

// The first live state after a destroyed or down one.
void respawn(Game g, ObjectP o, NetPlaneWorkP w) {
  // Under other life rules the model, gun and options stay as they are, and the respawn just
  // starts the protection time.
  if (Ptr<NetRules>(NetRules_Get(g))->life_rule == kAircraftRotation) {
    // The selection record is read at four lives, so a fifth or later life keeps using the last
    // entry.
    const s32 life = std::clamp(NetMatch_GetLifeIndex(g, w->player), 0, kNetPlaneLives - 1);
    const Ptr<NetAircraftRecord> sel = selection(g, w->player);
    const s32 aircraft = aircraft_id(static_cast<s8>(sel->aircraft[life]));
    format_names(g, g_NetPlaneRespawnModelName.ptr(), g_NetPlaneRespawnTextureName.ptr(), aircraft,
                 sel->colour[life] & 3);
    // The old model is released before the new one starts on the same object.
    Model_ReleaseAnim(g, o);
    Model_StartAnimByName(g, o, g_NetPlaneRespawnModelName.ptr(), g_NetPlaneRespawnTextureName.ptr(), Ptr<const char>(),
                          0);
    Replay_RecordEvent(g, o, kReplayModelChange, 0, 0);
    const PlRowP row = pl_row(g, aircraft);
    w->pl_row = row.addr();
    const u8 gun_type = w->gun_type;
    set_gun(g, w, row);
    w->gun_type = gun_type;  // the gun type stays the first aircraft's
    w->special_row = static_cast<u8>(Wpn_SlotWeaponRow(g, aircraft, sel->extra[life] & 3));
    o->kind_number = static_cast<u8>(aircraft);
    o.store<u32>(164, MMES_String(g, aircraft + kAircraftNameLabel));
    NetPlane_ApplyAircraftOptions(g, o, aircraft, static_cast<s8>(sel->colour[life]),
                                  static_cast<s8>(sel->extra[life]));
  }
  // update counts this down in the same call, so the aircraft is untargetable for exactly 90
  // updates, counting the one that applied the respawn state.
  w->protection = kProtectionFrames;
}

// A new state: the aircraft jumps to it.
void apply_state(Game g, ObjectP o, NetPlaneWorkP w, NetPlayerP rec, NetStateP block) {
  // Resets what a late player's blinking left behind. update may set the untargetable bit again
  // right afterwards if protection is running.
  w->has_state = 1;
  w->blink = 0;
  o->frame_flags &= ~NETPLANE_UNTARGETABLE;
  w->visible = 1;
  w->since_state = 0;
  prev_of(w)->frames = block->frames;
  NetPlane_DecodePosition(g, block, o.at(&GameObject::pos));
  NetPlane_DecodeAttitude(g, block, attitude_of(o));
  NetPlane_DecodeVelocity(g, block, velocity_of(o));
  o->frame_flags &= ~NETPLANE_SHIELDED;
  if (block->flags & NETSTATE_SHIELDED) o->frame_flags |= NETPLANE_SHIELDED;

  // The old flags come from the last applied state, and last_flags is overwritten at the very end,
  // so every comparison in between can see which bits changed.
  const u8 now = block->flags, old = w->last_flags;
  if (now & NETSTATE_DESTROYED) {
    // The countdown guards against flicker: if states go destroyed, live, destroyed, the third
    // still finds the counter at 4 and gives no second wreck or kill.
    if (!(old & NETSTATE_DESTROYED) && w->down <= 0) destroyed(g, o, w, block);
    count_down(w);
    o->hit_points = 0;
    w->visible = 0;
    o->frame_flags |= NETPLANE_DESTROYED;
  } else if (now & NETSTATE_DOWN) {
    // A down aircraft has no hit points but stays visible, and gets neither a wreck nor a kill
    // credit here.
    if (!(old & NETSTATE_DOWN) && w->down <= 0) w->down = kDownFrames;
    count_down(w);
    o->hit_points = 0;
  } else {
    count_down(w);
    // The sender's count replaces the local one, so damage subtracted by take_hit is an estimate
    // that lasts until the next live state.
    o->hit_points = block->hit_points;
    w->visible = 1;
    o->frame_flags &= ~NETPLANE_DESTROYED;
  }
  // Both dead branches have set the hit points to 0, so cannon hits sent with a destroyed or down
  // state are ignored.
  if (o->hit_points > 0) cannon_hits(g, o, w, rec, block);

  // This is the byte the remote player sent about the local player; update and late_update take
  // the lock warning from it.
  w->slot_byte = block->per_slot[std::min<u8>(w->local, 3)];
  // One bit for each player this aircraft has locked: locks on players 0 and 2 give a mask of 5.
  w->lock_mask = 0;
  const s32 count = net_plane_player_count(g);
  for (s32 p = 0; p < count; ++p)
    if (block->per_slot[p] & NETSLOT_LOCKED) w->lock_mask = static_cast<u8>(w->lock_mask | (1u << p));

  if (((old & NETSTATE_DESTROYED) && !(now & NETSTATE_DESTROYED)) || ((old & NETSTATE_DOWN) && !(now & NETSTATE_DOWN)))
    respawn(g, o, w);
  const s32 limit = NetRules_GetLifeLimit(g);
  // A negative limit leaves the flag alone. With a limit of 3 the flag is set from the fourth
  // death on, since the deaths must exceed it.
  if (limit >= 0 && limit < block->deaths) NetMatch_SetPlayerFlag1(g, o->entity_slot, 1);
  w->last_flags = now;
}

void update(Game g, ObjectP o) {
  const NetPlaneWorkP w = work_of(o);
  const s32 i = std::clamp<s32>(w->player, 0, kNetMaxPlayers - 1);
  // An absent player's aircraft stops here: it is hidden, untargetable and without hit points, and
  // its position is no longer advanced.
  if (Net_GetSessionInfo(g)->members[i].absent == 1) {
    w->visible = 0;
    o->frame_flags |= NETPLANE_UNTARGETABLE;
    o->hit_points = 0;
    NetMatch_SetPlayerFlag0(g, o->entity_slot, 1);
    return;
  }
  const NetPlayerP rec = Net_GetPlayerRecord(g, i);
  const NetStateP block(rec->last + kPacketHeader);
  // The tests run left to right, so the packet type is read only after the record says a datagram
  // is new. A state with a frame count of zero is not applied.
  const bool fresh = rec->fresh == 1 && load<u8>(rec->last + kPacketType) == kNetStateType && block->frames != 0;
  if (fresh) {
    apply_state(g, o, w, rec, block);
  } else if (rec->late == 1) {
    o->frame_flags |= NETPLANE_UNTARGETABLE;
    w->blink = static_cast<s8>(w->blink + 1);
    w->visible = w->blink >= kBlinkShownFrom ? 1 : 0;
    if (w->blink == kBlinkPeriod) w->blink = 0;
  }
  // Runs after apply_state because that clears the untargetable bit. Once protection ends the bit
  // is dropped only if the player is not late, so a blinking aircraft cannot be targeted.
  if (w->protection > 0) {
    o->frame_flags |= NETPLANE_UNTARGETABLE;
    w->protection = static_cast<u8>(w->protection - 1);
  } else if (rec->late == 0) {
    o->frame_flags &= ~NETPLANE_UNTARGETABLE;
  }
  // Rebuilt on each update from the last applied flags, so both bits keep their value between
  // states.
  o->frame_flags &= ~0x6000u;
  if (w->last_flags & NETSTATE_STATUS_2000) o->frame_flags |= 0x2000;
  if (w->last_flags & NETSTATE_STATUS_4000) o->frame_flags |= 0x4000;

  GuestFrame f(g);
  const Ptr<Vec4> step = f.alloc<Vec4>();
  const Ptr<TerrainCellPos> cell = f.alloc<TerrainCellPos>();
  const Ptr<NetPlanePrevState> a = prev_of(w);
  const Vec4P pos = o.at(&GameObject::pos);
  // A fresh state already holds the current position, so the step is added only without one. A
  // velocity of 3 over 2 ticks moves the aircraft 6 units.
  if (!fresh) {
    Vec4_Scale(g, step, velocity_of(o), *g_ft_delta_60HzTicks);
    Vec4_Add(g, pos, pos, step);
  }
  // Where the terrain finds no cell, the aircraft returns to the last stored position. This must
  // precede the store below, which would otherwise overwrite that position with the rejected one.
  if (Terrain_CellFromPos(g, cell, pos) == 0) *pos = a->pos;
  a->pos = *pos;
  a->velocity = *velocity_of(o);
  a->attitude = *attitude_of(o);

  const Ptr<Vec4> trail = trail_of(w) + (w->trail_next & (kTrailEntries - 1));
  *trail = Vec4{pos->x, pos->y, pos->z, k_NetPlaneTrailValue};
  // After entry 15 the index returns to 0 and the oldest point is overwritten.
  w->trail_next = static_cast<u8>((w->trail_next + 1) & (kTrailEntries - 1));

  const ObjectP local = *g_PlayerTransform;
  const Ptr<u8> locked_by = g_PlayerAircraft.ptr().as<u8>() + static_cast<s32>(kLockedBySlots);
  // Slot 2 gives bit 4. Each remote aircraft sets or clears its own bit, leaving the locks of the
  // others untouched.
  const u8 bit = static_cast<u8>(1u << (o->entity_slot & 7));
  if (w->slot_byte & NETSLOT_LOCKED) {
    local->frame_flags |= NETPLANE_LOCK_WARNING;
    *locked_by = static_cast<u8>(*locked_by | bit);
  } else {
    *locked_by = static_cast<u8>(*locked_by & ~bit);
  }
  const s32 count = net_plane_player_count(g);
  for (s32 p = 0; p < count; ++p) {
    const ObjectP aircraft = net_plane_object_of(g, NetMatch_GetPlayerObject(g, p));
    if (!aircraft) continue;
    // The lock is added rather than stored, so two remote aircraft locking the same player count
    // as 2.
    const Ptr<u8> counter = aircraft.as<u8>() + static_cast<s32>(kLockCounter);
    *counter = static_cast<u8>(*counter + ((w->lock_mask >> p) & 1));
  }
  // Comes after the last change to the position, so the grid entry matches where the aircraft now
  // is.
  Obj_GridUpdate(g, o);
  w->since_state = static_cast<u8>(w->since_state + 1);
}

// The late step: the visibility bits and the remote cannon's fire.
void late_update(Game g, ObjectP o) {
  const NetPlaneWorkP w = work_of(o);
  if (w->slot_byte & NETSLOT_LOCKED) (*g_PlayerTransform)->frame_flags |= NETPLANE_LOCK_WARNING;
  if (w->visible != 1) {
    o->frame_flags |= kLateHidden;
    o->frame_flags &= ~kLateHiddenClear;
    return;
  }
  o->frame_flags &= ~kLateShownClear;
  if (!(w->last_flags & NETSTATE_FIRING)) return;
  GuestFrame f(g);
  const Ptr<Vec4> m = f.alloc<Vec4>();
  *m = o->pos;
  Gun_FireUnit(g, o, m, velocity_of(o), static_cast<s8>(w->gun_type), 0, w->cannon_kind);
  // update raises this counter once per call, so the flash appears only when it is a multiple of
  // three, while the gun fires on each late step.
  if (w->since_state % 3 != 0) return;
  const ObjectP flash = Obj_SpawnClass(g, kEffectClass, kMuzzleFlash, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0);
  if (!flash) return;
  Model_SetParamB(g, flash, k_NetPlaneTrailValue);
  flash->pos = *m;
}

void take_hit(Game g, ObjectP o, Ptr<NetHitMsg> hit) {
  const ObjectP attacker(hit->attacker);
  // A hit without an attacker is dropped, because the credit below needs the attacker's slot.
  if (!attacker) return;
  hit->word4 = 1;
  // The credit is given before the subtraction, so the statistics receive the hit points from
  // before this hit.
  NetStats_CreditNetAircraftHit(g, o->entity_slot, o->hit_points, attacker->entity_slot, hit->damage);
  // Overkill stops at zero: 50 points minus 80 damage leaves 0. No wreck or kill follows from
  // here; those wait for the sender's destroyed flag.
  const s16 left = static_cast<s16>(o->hit_points - hit->damage);
  o->hit_points = left < 0 ? s16{0} : left;
}

}  // namespace

GAME_BODY(NetPlane_Handler, void, ObjectP object, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: create(g, object); break;
    case MSG_UPDATE: update(g, object); break;
    case MSG_DESTROY: {
      const NetPlaneWorkP w = work_of(object);
      // The object leaves the grid before its two passive objects from create are released. A
      // wreck is not touched and outlives the aircraft.
      Obj_GridUnlink(g, object);
      Obj_DestroyPassive(g, ObjectP(w->prev_obj));
      Obj_DestroyPassive(g, ObjectP(w->trail_obj));
      break;
    }
    case MSG_LATE_UPDATE: late_update(g, object); break;
    case MSG_HIT: take_hit(g, object, Ptr<NetHitMsg>(arg)); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(NetPlane_Handler, g_ObjClassTable[kNetPlaneClass].at(&ObjClassRecord::handler).addr());

GAME_BODY(NetPlane_GetConcealLevel, s32, ObjectP object) {
  const s32 slot = object->entity_slot;
  // Returns -1 for a slot that belongs to no player, distinct from the 0 to 100 range of real
  // results.
  if (slot < 0 || slot >= Net_GetSessionInfo(g)->player_count) return -1;
  const NetPlaneWorkP w = work_of(object);
  if (w->visible == 0) return 100;
  s32 level = PlRowP(w->pl_row)->spawn_state + w->conceal_bonus;
  const f32 h = object->pos.y - Terrain_GetHeight(g, object.at(&GameObject::pos));
  const f32 threshold = k_NetPlaneConcealHeight;
  // Flying low adds one point per whole unit below the threshold. With a threshold of 50 and a
  // height of 20.5, 29 is added; a base of 20 and a bonus of 10 then give 59.
  if (h < threshold) level += alx_trunc_w_s(threshold - h);
  return std::clamp(level, 0, 100);
}

GAME_BODY(NetPlane_ApplyAircraftOptions, void, ObjectP object, s32 aircraft, s8 option_b, s8 option_c) {
  const NetPlaneWorkP w = work_of(object);
  w->conceal_bonus = 0;
  // Bonus and option bits are cleared first because respawn calls this again, and options of the
  // previous aircraft must not carry over.
  object->frame_flags &= ~NETPLANE_OPTIONS;
  if (aircraft == 0) {
    object->frame_flags |= kOptionJammer;
    return;
  }
  if (aircraft < kOptionsFirst || aircraft > kOptionsLast) return;
  // Callers pass the colour byte: its low two bits pick the texture, bits 4 and 5 one option and
  // bits 6 and 7 another. 0x60 gives the shield with row 27's bonus, plus stealth.
  const u8 b = static_cast<u8>(option_b);
  switch (b & 0x30) {
    case 0x10: w->conceal_bonus = part_row(25)->spawn_state; break;
    case 0x20:
      object->frame_flags |= kOptionShield;
      w->conceal_bonus = part_row(27)->spawn_state;
      break;
    case 0x30: w->conceal_bonus = part_row(35)->spawn_state; break;
    default: break;
  }
  if ((b & 0xC0) == 0x40) object->frame_flags |= kOptionStealth;
  if ((b & 0xC0) == 0x80) object->frame_flags |= kOptionJammer;
  // The upper four bits choose the cannon part and the callers use the low two for the special
  // weapon: 0x92 gives kind 9, which cannon_hits matches with kCannonPartA.
  w->cannon_kind = static_cast<u8>((static_cast<u8>(option_c) >> 4) & 15);
}

GAME_BODY(NetPlane_FlagLocalKill, void, u32 flight) {
  const Ptr<u8> f(flight);
  // The bit is merged in, so the other flags of the flight block survive.
  f.store<u32>(540, f.load<u32>(540) | kFlightLocalKill);
  f.store<f32>(kFlightKillNoticeTime, k_NetPlaneKillNoticeTime);
}

// Positions arrive unscaled, unlike attitude and velocity. All three decoders leave the w
// component of the output as it was.
GAME_BODY(NetPlane_DecodePosition, void, NetStateP block, Vec4P out) {
  out->x = block->pos[0];
  out->y = block->pos[1];
  out->z = block->pos[2];
}

GAME_BODY(NetPlane_DecodeAttitude, void, NetStateP block, Vec4P out) {
  // The sent numbers are divided by the scale; if it were 100, a sent 250 would become 2.5.
  const f32 s = k_NetPlaneAttitudeScale;
  out->x = static_cast<f32>(block->attitude[0]) / s;
  out->y = static_cast<f32>(block->attitude[1]) / s;
  out->z = static_cast<f32>(block->attitude[2]) / s;
}

GAME_BODY(NetPlane_DecodeVelocity, void, NetStateP block, Vec4P out) {
  const f32 s = k_NetPlaneVelocityScale;
  out->x = static_cast<f32>(block->velocity[0]) / s;
  out->y = static_cast<f32>(block->velocity[1]) / s;
  out->z = static_cast<f32>(block->velocity[2]) / s;
}

GAME_BODY(NetPlane_SpawnPlayerFacingEffect, ObjectP, ObjectP object) {
  const ObjectP e = Obj_SpawnClass(g, kEffectClass, kFacingEffect, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), 0);
  // A failed spawn returns the null object, so callers must check the result.
  if (!e) return e;
  Model_SetParamB(g, e, k_NetPlaneFacingParam);
  e->pos = object->pos;
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  // Works on a copy, because the scaling below would otherwise alter the player's own matrix.
  libc::memcpy(g, m, Player_GetMatrix(g), sizeof(Mtx));
  // Floats 8 to 11 are the third row. It is scaled before the matrix is turned into the angles
  // stored as the effect's attitude.
  const Ptr<f32> row2 = m.as<f32>() + 8;
  for (s32 k = 0; k < 4; ++k) row2[k] = row2[k] * k_NetPlaneFacingScale;
  Mtx_DecomposeEuler(g, e.at<Vec4>(64), m);
  return e;
}
