// The outgoing half of the match synchronisation: the send thread that sends the match state
// datagram about every four frames while a round runs, the wait-all-players thread, the game
// thread's writer of the local aircraft's state, and the event records of the local player's
// missiles and special weapons with the packer that turns them into the datagram's event area.
//
// The game thread and the send thread hand the send buffer to each other through one
// semaphore. The runtime's semaphore wait takes no time-out, so the semaphore starts with its
// one unit: every take is followed by its signal before either thread blocks again, no take
// ever waits, and the send thread's period comes from its sleep alone.
#include "game/flow/game_boot.h"
#include "game/hud/panels/panels.h"
#include "game/libc/libc.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"

#include <algorithm>

#include "game/engine/timing/frame_timer.h"
#include "game/layer/guest_frame.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kSendPriority = 41, kWaitPriority = 42;
constexpr s32 kThreadStack = 0x4000;
constexpr u32 kSemaAttributes = 0x100;
constexpr s32 kSemaUnits = 1;          // the one unit the two sides hand back and forth
constexpr u32 kWaitTimeoutUs = 33333;  // what the send thread's wait allows
constexpr s32 kSendCycleUs = 100066;   // wait plus sleep of one send
constexpr u32 kPollUs = 33333;         // the wait-all-players thread's poll
constexpr s32 kSyncSendNonBlocking = 1;
constexpr u8 kSyncSendCtfMode = 4;
constexpr s8 kSpecialKind = 10;                        // weapon kinds from here on are special weapons
constexpr u32 kClearedStateBytes = 40;                 // state block 16..55, rewritten after every send
constexpr s32 kCannonMoveBytes = 6, kCannonGroup = 3;  // groups 0 and 1 move to 1 and 2
constexpr u32 kClearedBytes = 16384;

Ptr<u8> send_buffer() { return g_NetMatch.ptr().at(&NetMatchBlock::send).begin(); }
NetStateP state_block() { return NetStateP(send_buffer().addr() + kPacketHeader); }

u8 special_bit(s32 kind) { return kind >= kSpecialKind ? NETEV_SPECIAL : 0; }

// The frame's state flags from the local aircraft.
u8 state_flags(ObjectP obj) {
  const u32 flight = g_PlayerAircraft->state_flags;
  u8 f = 0;
  if (flight & 0x40) f |= NETSTATE_FLIGHT40;
  if (flight & 0x20) f |= NETSTATE_DESTROYED;
  if (flight & 0x80) f |= NETSTATE_DOWN;
  if (g_PlayerAircraft->respawn_countdown > 0 || (obj->frame_flags & 0x40000000)) f |= NETSTATE_SHIELDED;
  if (obj->frame_flags & 0x2000) f |= NETSTATE_STATUS_2000;
  if (obj->frame_flags & 0x4000) f |= NETSTATE_STATUS_4000;
  // The cannon fired this frame: the other consoles show the remote aircraft's fire (their
  // rounds are for the eye; the hits come in the cannon-hit bytes).
  if (g_GunShotState->shot & kGunShotFired) f |= NETSTATE_FIRING;
  return f;
}

// The locks the local player holds on player aircraft, and the slot recorded at its
// destruction.
void write_slot_bytes(Game g, NetStateP block) {
  const u32 flight = g_PlayerAircraft->state_flags;
  for (s32 i = 0; i < 4; ++i) {
    const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->lock_handles[i]);
    if (!o || !(flight & (0x100u << i))) continue;
    const u16 slot = static_cast<u16>(o->entity_slot);
    if (slot <= 3) block->per_slot[slot] |= NETSLOT_LOCKED;
  }
  const s16 n = g_PlayerAircraft->last_attacker_slot;
  if (n == -1) {
    block->recorded_slot = 0xFF;
    return;
  }
  block->recorded_slot = static_cast<u8>(n);
  if (n >= 0 && n <= 3) block->per_slot[n] |= NETSLOT_RECORDED;
}

// An f32 times a scale as the FPU truncates it, its low 16 bits.
s16 scaled(f32 v, f32 scale) { return static_cast<s16>(alx_trunc_w_s(v * scale)); }

// Bytes one record packs into: id, flags, target, count, hits.
u32 event_length(NetSyncRecordP rec) {
  u32 n = 2;
  if (rec->flags & NETEV_LAUNCH) n += 1;
  if (rec->flags & NETEV_HITS) n += (rec->count > 1 ? 1u : 0u) + rec->count;
  return n;
}

void set_busy(NetSyncRecordP rec) { rec->flags |= NETEV_BUSY; }
void clear_busy(NetSyncRecordP rec) { rec->flags &= static_cast<u8>(~NETEV_BUSY); }

}  // namespace

// ---- the threads ------------------------------------------------------------------------------

GAME_BODY(NetSync_StartWaitThread, s32) {
  const s32 id = os::sceKernelCreateThread(g, k_NetWaitThreadName, GAME_FN_TYPE(VLM_Net_WaitAllPlayers_30Hz)::addr,
                                           kWaitPriority, kThreadStack, 0, 0);
  g_NetSyncThreads->wait_thread = id;
  if (id < 0) return -1;
  if (os::sceKernelStartThread(g, id, 0, 0) != 0) return -1;
  return id;
}

GAME_BODY(NetSync_StartSendThread, s32) {
  *g_NetSyncWaiting = 0;
  g_NetSyncThreads->stop = 0;
  if (g_NetSyncThreads->running != 0) return -1;
  const s32 id = os::sceKernelCreateThread(g, k_NetSendThreadName, GAME_FN_TYPE(VLM_Net_SendThread_30Hz)::addr,
                                           kSendPriority, kThreadStack, 0, 0);
  if (id < 0) return -1;
  g_NetSyncThreads->send_thread = id;
  *g_NetSyncSendSema = os::sceKernelCreateSema(g, k_NetSendSemaName, kSemaAttributes, kSemaUnits, 1, 0);
  if (os::sceKernelStartThread(g, id, 0, 0) != 0) return -1;
  g_NetSyncThreads->running = 1;
  return id;
}

GAME_BODY(NetSync_StopSendThread, s32) {
  if (g_NetSyncThreads->running == 1) {
    g_NetSyncThreads->stop = 1;
    os::sceKernelDeleteSema(g, *g_NetSyncSendSema);
  }
  return 1;
}

GAME_BODY(VLM_Net_SendThread_30Hz, s32, s32, u32) {
  GuestFrame f(g);
  const Ptr<u8> own = f.alloc<u8>(8);
  const Ptr<u32> timeout = f.alloc<u32>();
  if (os::sceNetGetLocalEtherAddr(g, own.addr()) < 0) {
    g_NetSyncThreads->running = 0;  // else every later start would be refused
    return -1;
  }
  const Ptr<u8> buf = send_buffer();
  const NetStateP block = state_block();
  while (g_NetSyncThreads->stop != 1) {
    *timeout = kWaitTimeoutUs;
    os::sceKernelWaitSema(g, *g_NetSyncSendSema, 1, timeout);
    buf[kPacketLength] = kNetStateLength;
    buf[kPacketType] = kNetStateType;
    buf[kPacketSequence] = static_cast<u8>(buf[kPacketSequence] + 1);
    buf[kPacketSubType] = NetMatch_GetPhaseByte(g);
    buf[kPacketLostMask] = NetMatch_GetStatusByte4(g);
    NetSync_PackEvents(g, g_NetMatchState->frame_count);
    block->frames = static_cast<u8>(g_NetMatchState->frame_count);
    block->status[0] = NetMatch_GetStatusByte1(g);
    block->status[1] = NetMatch_GetStatusByte2(g);
    block->status[2] = NetMatch_GetStatusByte3(g);

    const s32 local = Net_GetLocalPlayer(g);
    const AdhocPdpSocketP sock(Net_GetPlayerSocket(g, local));
    const u16 port = static_cast<u16>(static_cast<s32>(static_cast<s8>(sock->port)) & 0xFFFF);
    const u32 t1 = os::sceKernelGetSystemTimeLow(g);
    const s32 sent = os::sceNetAdhocPdpSend(g, sock->id, k_NetStateDestination.addr, port, buf.addr(),
                                            buf[kPacketLength], 0, kSyncSendNonBlocking);
    const u32 t2 = os::sceKernelGetSystemTimeLow(g);
    u32 took = 0;
    if (sent >= 0) took = t2 >= t1 ? t2 - t1 : t2 - t1 - 1;

    if (local == 0) NetObj_HostApplyDecisions(g);
    g_NetMatchState->frame_count = 0;
    libc::memset(g, block.at<u8>(16), 0, kClearedStateBytes);
    block->deaths = static_cast<s16>(NetStats_GetDeaths(g, local));
    block->score = NetStats_GetScore(g, local);
    libc::memset(g, g_NetSyncCleared.ptr(), 0, kClearedBytes);
    // Each cannon-hit group moves one group on (from the end: the ranges overlap).
    const Ptr<u8> cannon = block.at(&NetStateBlock::cannon).begin();
    for (s32 i = kCannonMoveBytes - 1; i >= 0; --i) cannon[kCannonGroup + i] = cannon[i];
    buf[kNetStateFreshByte] = 0;
    os::sceKernelSignalSema(g, *g_NetSyncSendSema, 1);

    const s32 spent = static_cast<s32>(*timeout) + static_cast<s32>(took);
    os::sceKernelDelayThread(g, static_cast<u32>(std::max(kSendCycleUs - spent, 0)));
  }
  g_NetSyncThreads->stop = 0;
  g_NetSyncThreads->running = 0;
  os::sceKernelExitDeleteThread(g, 0);
  return 0;
}

GAME_BODY(VLM_Net_WaitAllPlayers_30Hz, s32, s32, u32) {
  for (;;) {
    *g_NetSyncWaiting = 1;
    s32 ready = 0;
    Net_PollPeers(g, Net_GetMatch(g));
    const NetSessionP session = Net_GetSessionInfo(g);
    // A member count from the session indexes the four-entry tables as 1..4 only.
    const s32 count = std::clamp(session->player_count, 1, kNetMaxPlayers);
    const s32 local = Net_GetLocalPlayer(g);
    for (s32 i = 0; i < count; ++i) {
      if (i == local) continue;
      const NetPlayerP rec = Net_GetPlayerRecord(g, i);
      if (session->members[i].marked == 1 || rec->dropped == 1 || rec->lost == 1 ||
          load<u8>(rec->last + kPacketType) == kNetStateType)
        ++ready;
    }
    if (ready + 1 == count) break;
    os::sceKernelDelayThread(g, kPollUs);
  }
  os::sceKernelWakeupThread(g, *g_mainThreadId);
  *g_frameGate_PauseFlag = 0;
  *g_NetSyncWaiting = 0;
  os::sceKernelExitDeleteThread(g, 0);
  return 0;
}

// ---- the local state --------------------------------------------------------------------------

GAME_BODY(NetSync_WriteLocalState, void) {
  GuestFrame f(g);
  const Ptr<u32> no_wait = f.alloc<u32>();
  const Ptr<Vec4> v = f.alloc<Vec4>();
  *no_wait = 0;
  os::sceKernelWaitSemaCB(g, *g_NetSyncSendSema, 1, no_wait);
  const NetStateP block = state_block();
  const Ptr<u8> block16 = block.at<u8>(16);
  const ObjectP obj = *g_PlayerTransform;
  send_buffer()[kNetStateFreshByte] = 1;

  Vec4_Scale(g, v, obj.at<Vec4>(48), k_NetVelocityNumerator / *g_ft_delta_60HzTicks);
  NetSync_PackPosition(g, block16, obj.at<Vec4>(32));
  NetSync_PackAttitude(g, block16, obj.at<Vec4>(64));
  NetSync_PackVelocity(g, block16, v);
  block->flags |= state_flags(obj);

  const s32 local = Net_GetLocalPlayer(g);
  block->hit_points = obj->hit_points;
  block->score = NetStats_GetScore(g, local);
  block->kills = static_cast<s16>(NetStats_GetKills(g, local));
  block->deaths = static_cast<s16>(NetStats_GetDeaths(g, local));
  write_slot_bytes(g, block);

  if (Ptr<NetRules>(NetRules_Get(g))->mode == kSyncSendCtfMode) {
    if (local == 0)
      NetObj_HostArbitrate(g);
    else
      NetObj_ClientPublishRequests(g);
    for (s32 team = 0; team < 2; ++team)
      libc::memcpy(g, block.at<u8>(56 + 4 * static_cast<u32>(team)), NetObj_DecisionRecordPtr(g, team), 4);
  }

  // One byte a frame; frames past the twelve bytes are not recorded.
  const s32 c = g_NetMatchState->frame_count;
  if (c >= 0 && c < static_cast<s32>(kNetCannonBytes)) {
    block->cannon[c] = 0xFF;
    if (g_GunShotState->hit_count > 0) block->cannon[c] = static_cast<u8>(g_GunShotState->hit_slots[0]);
  }
  if (local == 0) {
    block->team_values[0] = *NetMatch_TeamWordPtr(g, 0);
    block->team_values[1] = *NetMatch_TeamWordPtr(g, 1);
    block->team_bytes[0] = *NetMatch_TeamBytePtr(g, 0);
    block->team_bytes[1] = *NetMatch_TeamBytePtr(g, 1);
  }
  libc::memset(g, g_GunShotState.ptr().at(&GunShotState::hit_slots), 0xFF, sizeof(GunShotState::hit_slots));
  g_GunShotState->hit_count = 0;
  g_NetMatchState->frame_count = static_cast<s8>(g_NetMatchState->frame_count + 1);
  os::sceKernelSignalSema(g, *g_NetSyncSendSema, 1);
}

GAME_BODY(NetSync_PackPosition, void, Ptr<u8> block16, Vec4P v) {
  block16.store<f32>(4, v->x);
  block16.store<f32>(8, v->y);
  block16.store<f32>(12, v->z);
}

GAME_BODY(NetSync_PackAttitude, void, Ptr<u8> block16, Vec4P v) {
  const f32 s = k_NetAttitudeScale;
  block16.store<s16>(16, scaled(v->x, s));
  block16.store<s16>(18, scaled(v->y, s));
  block16.store<s16>(20, scaled(v->z, s));
}

GAME_BODY(NetSync_PackVelocity, void, Ptr<u8> block16, Vec4P v) {
  const f32 s = k_NetVelocityScale;
  block16.store<s16>(22, scaled(v->x, s));
  block16.store<s16>(24, scaled(v->y, s));
  block16.store<s16>(26, scaled(v->z, s));
}

// ---- the event records ------------------------------------------------------------------------

GAME_BODY(NetSync_QueueShot, s32, ObjectP projectile, ObjectP target, s32 kind) {
  const u8 id = g_NetMatchState->sync_id;
  (*g_NetSyncHandles)[Net_GetLocalPlayer(g)][id] = Obj_ToHandle(g, g_ObjectTable.ptr(), projectile);
  const NetSyncRecordP rec = NetMatch_GetSyncRecord(g, id);
  set_busy(rec);
  rec->flags = NETEV_LAUNCH | special_bit(kind);
  rec->target = target ? static_cast<u8>(target->entity_slot) : 0xFF;
  libc::memset(g, rec.at(&NetSyncRecord::hits), 0xFF, kNetSyncHits);
  clear_busy(rec);
  g_NetMatchState->sync_id = static_cast<u8>(id + 1);
  return id;
}

GAME_BODY(NetSync_FlagMissileEventA, void, ObjectP, u32 shot, s32 kind) {
  const NetSyncRecordP rec = NetMatch_GetSyncRecord(g, static_cast<s32>(shot & 0xFF));
  set_busy(rec);
  rec->flags |= NETEV_ALERT | special_bit(kind);
  clear_busy(rec);
}

GAME_BODY(NetSync_FlagMissileEventB, void, ObjectP, u32 shot, s32 kind) {
  const NetSyncRecordP rec = NetMatch_GetSyncRecord(g, static_cast<s32>(shot & 0xFF));
  set_busy(rec);
  rec->flags |= NETEV_DETONATED | special_bit(kind);
  clear_busy(rec);
}

// A hit list holds 61 entries: later hits of the same shot are not recorded.
GAME_BODY(NetSync_FlagHitEvent, void, ObjectP, ObjectP hit, u32 shot, s32 kind) {
  if (!hit) return;
  const s16 slot = hit->entity_slot;
  if (slot < 0 || slot > 254) return;
  const NetSyncRecordP rec = NetMatch_GetSyncRecord(g, static_cast<s32>(shot & 0xFF));
  set_busy(rec);
  rec->flags |= NETEV_HITS | special_bit(kind);
  if (rec->count < kNetSyncHits) {
    rec->hits[rec->count] = static_cast<u8>(slot);
    rec->count = static_cast<u8>(rec->count + 1);
  }
  if (rec->count >= 2) rec->flags |= NETEV_SEVERAL;
  clear_busy(rec);
}

// The new block of every pending record, then as many of the previous datagram's blocks as
// fit, all inside the area's bytes that are sent: a block past them would reach no peer, and a
// peer that missed datagrams replays from the oldest block, so one cut off at the end would
// stop its replay before the newer ones. A record whose event would not fit waits for the next
// datagram.
GAME_BODY(NetSync_PackEvents, void, s32) {
  GuestFrame f(g);
  const Ptr<u8> area = f.alloc<u8>(kNetEventArea);
  libc::memset(g, area, 0, kNetEventArea);
  u32 length = 1;
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 id = 0; id < 256; ++id) {
    if (!Obj_FromHandle(g, g_ObjectTable.ptr(), NetMatch_GetEventWord(g, local, id))) continue;
    const NetSyncRecordP rec = NetMatch_GetSyncRecord(g, id);
    if (rec->flags == 0 || (rec->flags & NETEV_BUSY)) continue;
    const u32 count = std::min<u32>(rec->count, kNetSyncHits);
    rec->count = static_cast<u8>(count);
    if (length + event_length(rec) > kNetEventsSent) continue;
    u32 at = length;
    area[static_cast<s32>(at++)] = static_cast<u8>(id);
    const u32 flags_at = at;
    area[static_cast<s32>(at++)] = rec->flags;
    if (rec->flags & NETEV_LAUNCH) area[static_cast<s32>(at++)] = rec->target;
    if (rec->flags & NETEV_HITS) {
      if (count > 1) {
        area[static_cast<s32>(flags_at)] |= NETEV_SEVERAL;
        area[static_cast<s32>(at++)] = static_cast<u8>(count);
      }
      for (u32 k = 0; k < count; ++k) area[static_cast<s32>(at++)] = rec->hits[k];
    }
    length = at;
    libc::memset(g, rec, 0, sizeof(NetSyncRecord));
  }
  area[0] = static_cast<u8>(length);

  const NetStateP block = state_block();
  const Ptr<u8> old = block.at(&NetStateBlock::events).begin();
  u32 src = 0, room = kNetEventsSent - length;
  u8 blocks = 1;
  for (s32 k = 0; k < 3; ++k) {
    const u32 l = old[static_cast<s32>(src)];
    if (l > room || src + l > kNetEventArea) break;
    libc::memcpy(g, area + static_cast<s32>(kNetEventsSent - room), old + static_cast<s32>(src), l);
    room -= l;
    src += l;
    ++blocks;
  }
  block->blocks = blocks;
  libc::memcpy(g, old, area, kNetEventArea);
}
