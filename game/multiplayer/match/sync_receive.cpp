// The incoming half of the match synchronisation: once a frame, every peer's newest match
// state datagram gives its statistics, its battle-mode byte and (from the host) the team
// values, and its event blocks are replayed, the missed ones first: a remote launch flies as a
// local proxy projectile, alerts and detonations act on that proxy, and remote hits reach the
// local aircraft or the local computer-controlled units.
//
// The events are read from the 240 bytes the peer sent: a block or a count that runs past
// them ends the replay of that datagram.
#include <algorithm>

#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/panels/panels.h"
#include "game/layer/guest_frame.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/units/slot_services.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"

namespace {

constexpr u32 kEventsAt = kPacketHeader + 76;             // datagram byte of the event area
constexpr u32 kEventsSent = kNetStateLength - kEventsAt;  // event bytes inside the sent ones
constexpr s32 kMaxReplayed = 3;
constexpr u8 kSyncReceiveNoEntry = 0xFF;
constexpr u8 kFirstUnitSlot = 4, kLastUnitSlot = 93;
constexpr s32 kSyncReceiveLives = 4;
constexpr s32 kSyncReceiveAircraftIds = 40;
constexpr u8 kVariantBase = 35;
constexpr u8 kZoneMode = 3, kSyncReceiveCtfMode = 4, kCoreMode = 2;

Ptr<ProjectileWork> proj_work(ObjectP p) { return p.at(&GameObject::work).as<ProjectileWork>(); }
ObjectP sync_receive_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
ObjectP proxy(Game g, s32 player, s32 id) { return sync_receive_object_of(g, (*g_NetSyncHandles)[player][id]); }

// The hit message of a proxy projectile.
void fill_hit(Game g, Ptr<NetHitMsg> msg, ObjectP p) {
  const Ptr<ProjectileWork> w = proj_work(p);
  msg->word4 = 0;
  msg->count = 1;
  msg->kind = static_cast<s8>(w->wpn_kind);
  msg->damage = w->hit_damage;
  msg->attacker = Obj_GetOwner(g, p).addr();
}

s32 sync_receive_player_count(Game g) { return std::clamp(Net_GetSessionInfo(g)->player_count, 0, kNetMaxPlayers); }

// The events of one block, from its length byte at `at` of the event area. False when the
// block runs past the bytes the peer sent.
bool replay_block(Game g, ObjectP controller, s32 player, Ptr<const u8> events, u32 at) {
  const u32 length = events[static_cast<s32>(at)];
  if (length == 0) return true;
  const u32 end = at + length;
  if (end > kEventsSent) return false;
  u32 p = at + 1;
  while (p < end) {
    if (p + 2 > end) return false;
    const u8 id = events[static_cast<s32>(p)];
    const u8 flags = events[static_cast<s32>(p + 1)];
    p += 2;
    if (flags & NETEV_LAUNCH) {
      if (p + 1 > end) return false;
      NetSync_ApplyRemoteLaunch(g, controller, player, id, (flags >> 6) & 1, events[static_cast<s32>(p++)]);
    }
    NetSync_ApplyRemoteAlert(g, controller, player, id, (flags >> 5) & 1);
    if (flags & NETEV_DETONATED) NetSync_ApplyRemoteDetonation(g, controller, player, id, 1);
    if (flags & NETEV_HITS) {
      u32 count = 1;
      if (flags & NETEV_SEVERAL) {
        if (p + 1 > end) return false;
        count = events[static_cast<s32>(p++)];
      }
      if (p + count > end) return false;
      NetSync_ApplyRemoteHits(g, controller, player, id, events + static_cast<s32>(p), static_cast<s32>(count));
      p += count;
    }
  }
  return true;
}

// Blocks n down to 0 of a peer's datagram.
void replay_events(Game g, ObjectP controller, s32 player, Ptr<const u8> datagram, s32 n) {
  const Ptr<const u8> events = datagram + static_cast<s32>(kEventsAt);
  for (s32 k = n; k >= 0; --k) {
    u32 at = 0;
    for (s32 skip = 0; skip < k; ++skip) {
      at += events[static_cast<s32>(at)];
      if (at >= kEventsSent) return;
    }
    if (!replay_block(g, controller, player, events, at)) return;
  }
}

}  // namespace

GAME_BODY(NetSync_ReceiveStates, void, ObjectP controller) {
  Net_PollPeers(g, Net_GetMatch(g));
  const s32 count = sync_receive_player_count(g);
  const s32 local = Net_GetLocalPlayer(g);
  const u8 mode = Ptr<NetRules>(NetRules_Get(g))->mode;
  for (s32 i = 0; i < count; ++i) {
    if (i == local) continue;
    const NetPlayerP rec = Net_GetPlayerRecord(g, i);
    const Ptr<const u8> datagram(rec->last);
    if (rec->fresh == 0 || datagram[kPacketType] != kNetStateType) continue;
    const NetStateP block(rec->last + kPacketHeader);
    NetStats_SetDeaths(g, i, block->deaths);
    NetStats_SetKills(g, i, block->kills);
    NetStats_SetScore(g, i, block->score);
    const u8 m = block->status[2];
    if (mode == kZoneMode)
      NetMatch_SetPlayerFlag2(g, i, m == 1 ? 1 : 0);
    else if (mode == kSyncReceiveCtfMode)
      NetMatch_SetPlayerModeByte(g, i, static_cast<s8>(m));
    else if (mode == kCoreMode)
      NetMode_CoreApplyStatus(g, m);
    if (i == 0) {
      *NetMatch_TeamWordPtr(g, 0) = block->team_values[0];
      *NetMatch_TeamWordPtr(g, 1) = block->team_values[1];
      *NetMatch_TeamBytePtr(g, 0) = block->team_bytes[0];
      *NetMatch_TeamBytePtr(g, 1) = block->team_bytes[1];
    }
    // Missed datagrams replay their blocks, as far as the datagram holds blocks behind block 0.
    s32 n = rec->missed;
    if (n >= kMaxReplayed + 1) n = kMaxReplayed;
    if (static_cast<s8>(block->blocks) - 1 < n) n = static_cast<s8>(block->blocks) - 1;
    replay_events(g, controller, i, datagram, n);
  }
}

GAME_BODY(NetLaunchMsg_Construct, void, Ptr<NetLaunchMsg> msg) { Vec4_Construct(g, msg.at(&NetLaunchMsg::direction)); }

// A launch whose shooter has no aircraft object, or whose aircraft names none, is skipped.
GAME_BODY(NetSync_ApplyRemoteLaunch, void, ObjectP controller, s32 player, s32 id, s32 special, s32 target) {
  const ObjectP shooter = sync_receive_object_of(g, NetMatch_GetPlayerObject(g, player));
  if (!shooter) return;
  const s32 life = std::clamp(NetMatch_GetLifeIndex(g, player), 0, kSyncReceiveLives - 1);
  const Ptr<AircraftSelBlock> sel(NetAircraft_Get(g));
  const Ptr<NetAircraftRecord> record = sel.at(&AircraftSelBlock::records).begin() + player;
  const s32 aircraft = static_cast<s8>(record->aircraft[life]);
  if (aircraft < 0 || aircraft >= kSyncReceiveAircraftIds) return;
  const s32 row = special ? Wpn_SlotWeaponRow(g, aircraft, record->extra[life] & 3) : Wpn_GunWeaponRow(g, aircraft);
  u8 variant = 0xFF;
  if (player < sync_receive_player_count(g)) {
    const u8 v = shooter.at(&GameObject::work).as<NetPlaneWork>()->cannon_kind;
    variant = v != 0 ? static_cast<u8>(v + kVariantBase) : 0;
  }
  const ObjectP projectile = Wpn_SpawnProjectile(g, shooter, static_cast<s8>(row), 1, static_cast<s8>(variant), 1);
  if (!projectile) return;
  projectile->pos = shooter->pos;

  GuestFrame f(g);
  const Ptr<NetLaunchMsg> msg = f.alloc<NetLaunchMsg>();
  NetLaunchMsg_Construct(g, msg);
  ObjectP aim(0u);
  if (target != kSyncReceiveNoEntry) {
    if (target < sync_receive_player_count(g))
      aim = sync_receive_object_of(g, NetMatch_GetPlayerObject(g, target));
    else
      aim = ObjectP(Entity_SlotObject(g, target).addr());
  }
  msg->target = aim.addr();
  const Vec4P velocity = shooter.at<Vec4>(48);
  msg->speed = Vec4_Length(g, velocity);
  Vec4_Normalize(g, msg.at(&NetLaunchMsg::direction), velocity);
  msg->word36 = 0;
  msg->byte39 = 0;
  Obj_Send(g, controller, projectile, MSG_LAUNCH, msg.addr());
  Wpn_NoteLaunch(g, projectile);
  (*g_NetSyncHandles)[player][id] = Obj_ToHandle(g, g_ObjectTable.ptr(), projectile);
}

GAME_BODY(NetSync_ApplyRemoteAlert, void, ObjectP, s32 player, s32 id, s32 alert) {
  const ObjectP p = proxy(g, player, id);
  if (!p) return;
  const Ptr<ProjectileWork> w = proj_work(p);
  w->proj_flags &= ~PROJ_NO_GUIDANCE;
  if (alert == 0) w->proj_flags |= PROJ_NO_GUIDANCE;
}

GAME_BODY(NetSync_ApplyRemoteDetonation, void, ObjectP, s32 player, s32 id, s32 mode) {
  const ObjectP p = proxy(g, player, id);
  if (!p) return;
  const Ptr<ProjectileWork> w = proj_work(p);
  w->impact_pos = p->pos;
  w->impact_kind = mode != 0 ? IMPACT_OBJECT : IMPACT_FUSE;
  Wpn_MarkDetonated(g, p);
  Wpn_SpawnImpact(g, p, w);
}

GAME_BODY(NetSync_ApplyRemoteHits, void, ObjectP, s32 player, s32 id, Ptr<const u8> list, s32 count) {
  const ObjectP p = proxy(g, player, id);
  if (!p) return;
  GuestFrame f(g);
  const Ptr<NetHitMsg> msg = f.alloc<NetHitMsg>();
  const ObjectP local = *g_PlayerTransform;
  for (s32 k = 0; k < count; ++k) {
    const u8 s = list[k];
    if (s == kSyncReceiveNoEntry) continue;
    if (local->entity_slot == s) {
      fill_hit(g, msg, p);
      Obj_Send(g, p, local, MSG_HIT, msg.addr());
      Wpn_NoteHit(g, p, proj_work(p)->proj_flags & PROJ_AT_PLAYER);
    } else if (s >= kFirstUnitSlot && s <= kLastUnitSlot) {
      const UnitP unit = Entity_SlotObject(g, s);
      if (!unit) continue;
      fill_hit(g, msg, p);
      Obj_Send(g, p, ObjectP(unit.addr()), MSG_HIT, msg.addr());
    }
  }
}
