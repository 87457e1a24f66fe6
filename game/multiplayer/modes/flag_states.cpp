// Capture the flag: the per-frame state machine every machine runs for each flag. The flag's
// local state follows its team's current record (the host's latest decision); the steps place
// and hide the flag and, from the local player's point of view, request a take, a loss or a
// capture, count captures and carrying time, and publish the status bits the HUD and the
// targeting read.
//
// Both flags normally exist while the round runs; a flag whose other flag is gone skips the
// parts that read it (the capture distance, the other base's bits).
#include <algorithm>

#include "game/engine/math/vec_value.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/hud.h"
#include "game/layer/guest_frame.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/stats/match_stats.h"

namespace {

constexpr u32 kFlagEnemyBit = 0x2;
constexpr u32 kFlagCarrierA = 0x400, kFlagCarrierB = 0x800;
constexpr u32 kFlagTargetable = 0x400000, kFlagBaseShown = 0x200000, kFlagHidden = 0x10, kFlagBaseHidden = 0x20;
constexpr s16 kFlagShownHitPoints = 10;
constexpr u8 kFlagHideFrames = 60, kFlagCaptureFrames = 30;
constexpr u32 kFlightDestroyed = 0x20, kFlightReturn = 0x80, kFlightCarrying = 0x4000000;
constexpr u8 kFlightDropBit = 0x80;
constexpr s32 kRadioOwnFlagTaken = 8330, kRadioEnemyFlagTaken = 8331, kRadioNearCapture = 8332;
constexpr s32 kCarryScore = 2, kCaptureScore = 1000;
constexpr s32 kCaptureFlashLabel = 25;
constexpr u32 kFlagCellShift = 11;
constexpr u32 kFlagTeamNoticeBit = 0x10000000;

// What one step of a flag works with.
struct FlagCtx {
  ObjectP flag;
  NetObjWorkP w;
  s32 t;
  s32 lp;
  NetObjRecordP R;  // the local player's request for this flag
  NetObjRecordP C;  // the current record of this flag
  f32& T;           // its return timer
  ObjectP other;    // the other team's flag, or null
  ObjectP carrier;  // the aircraft of C's player, or null
  ObjectP local;    // the local aircraft
};

s32 flag_states_player_count(Game g) { return std::clamp(Net_GetSessionInfo(g)->player_count, 0, kNetMaxPlayers); }

// The aircraft handle of a player named by a record: 0 when the player is outside the session.
// A record from the host's datagram may name any byte, and the slot table holds eight handles:
// past them lie the synchronised objects' handles, whose missiles would take the carrier bits.
u32 flag_states_player_handle(Game g, s32 player) {
  if (player < 0 || player >= flag_states_player_count(g)) return 0;
  return NetMatch_GetPlayerObject(g, player);
}

// The aircraft of a player named by a record: null when the player is outside the session.
ObjectP flag_states_player_object(Game g, s32 player) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), flag_states_player_handle(g, player));
}

FlagCtx flag_ctx(Game g, ObjectP flag) {
  const NetObjWorkP w = net_flag_work(flag);
  const s32 t = w->team & 1;
  const s32 lp = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  const NetObjRecordP C = net_flag_current(t);
  return FlagCtx{flag,
                 w,
                 t,
                 lp,
                 net_flag_request(lp, t),
                 C,
                 (*g_NetFlagReturnTimers)[t],
                 ObjectP((*g_NetFlagObjects)[1 - t]),
                 flag_states_player_object(g, C->player),
                 *g_PlayerTransform};
}

TerrainCellPosP flag_cell(ObjectP o) { return o.at<TerrainCellPos>(104); }

// The local player may take this flag: his aircraft is in the flag's cell, flying, and of the
// other team.
bool flag_can_take(Game g, const FlagCtx& c) {
  if (!c.local) return false;
  return NetObj_SameCell(g, flag_cell(c.local), flag_cell(c.flag)) != 0 && c.local->hit_points > 0 &&
         Net_GetLocalTeam(g) != c.t;
}

// The flag into the cell of record r, on the ground found by a vertical query from top to
// bottom within range. A record with tile or cell 0 leaves the flag where it is.
void flag_place(Game g, ObjectP flag, NetObjRecordP r, f32 top, f32 bottom, f32 range) {
  if (r->tile == 0 || r->cell == 0) return;
  const TerrainCellPosP cell = flag_cell(flag);
  cell->tileIndex = r->tile;
  cell->cellIndex = r->cell;
  NetObj_CellToPosition(g, cell, flag.at(&GameObject::pos));
  GuestFrame frame(g);
  const Ptr<Vec4> hit = frame.alloc<Vec4>(), from = frame.alloc<Vec4>(), to = frame.alloc<Vec4>();
  const Ptr<f32> limit = frame.alloc<f32>();
  *from = Vec4{flag->pos.x, top, flag->pos.z, 0.0f};
  *to = Vec4{flag->pos.x, bottom, flag->pos.z, 0.0f};
  *limit = range;
  if (Terrain_SegmentQuery(g, hit, limit, from, to) != 0) flag->pos.y = hit->y;
}

void flag_set_record(NetObjRecordP r, u8 state, u8 player, u8 tile, u8 cell) {
  r->state = state;
  r->player = player;
  r->tile = tile;
  r->cell = cell;
}

void flag_home_record(NetObjRecordP r, NetObjWorkP w, u8 player) {
  flag_set_record(r, NETFLAG_HOME, player, static_cast<u8>(w->home_cell.tileIndex),
                  static_cast<u8>(w->home_cell.cellIndex));
}

// The carrying bits of the local carrier's flight block and aircraft go when the flag leaves him.
void flag_release_local(const FlagCtx& c) {
  if (!c.carrier || c.carrier != c.local) return;
  c.w->carry_time = 0.0f;
  g_PlayerAircraft->state_flags &= ~kFlightCarrying;
}

void flag_step_dropped(Game g, ObjectP flag, u8 state, f32 top, f32 bottom, f32 range, f32 take_limit) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 1;
  c.w->state = state;
  *c.R = *c.C;
  c.R->state = state;
  c.R->player = 0;
  flag_place(g, flag, c.R, top, bottom, range);
  c.T -= *g_ft_delta_60HzTicks;
  if (c.T <= 0.0f) {
    flag_home_record(c.R, c.w, 0);
    c.w->state = NETFLAG_HOME;
    c.T = 0.0f;
  } else if (c.T <= take_limit && flag_can_take(g, c)) {
    c.R->state = NETFLAG_REQ_TAKE;
    c.R->player = static_cast<u8>(c.lp);
  }
}

void flag_step_lost(Game g, ObjectP flag, u8 state, u8 next, f32 timer, f32 top, f32 bottom, f32 range) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 0;
  c.w->state = state;
  *c.R = *c.C;
  c.R->state = state;
  c.w->carrier = flag_states_player_handle(g, c.C->player);
  flag_release_local(c);
  if (c.w->countdown > 0) {
    --c.w->countdown;
    return;
  }
  c.R->state = next;
  c.R->player = c.C->player;
  c.T = timer;
  flag_place(g, flag, c.R, top, bottom, range);
  c.w->state = next;
}

// The local carrier's record p when he has lost the flag in state `state`, in the cell the flag
// is in.
void flag_local_loss(Game g, const FlagCtx& c, NetObjRecordP p, u8 state) {
  GuestFrame frame(g);
  const TerrainCellPosP here = frame.alloc<TerrainCellPos>();
  *here = *flag_cell(c.flag);
  Terrain_CellFromPos(g, here, c.flag.at(&GameObject::pos));
  flag_set_record(p, state, static_cast<u8>(c.lp), static_cast<u8>(here->tileIndex), static_cast<u8>(here->cellIndex));
  c.w->countdown = kFlagHideFrames;
  c.local->frame_flags &= ~kFlagCarrierB;
  c.w->state = state;
}

void flag_local_carry(Game g, const FlagCtx& c, NetObjRecordP p) {
  const ObjectP flag = c.flag;
  flag->pos = c.carrier->pos;
  flag->rot = c.local->rot;
  GuestFrame frame(g);
  const TerrainCellPosP here = frame.alloc<TerrainCellPos>();
  *here = *flag_cell(flag);
  Terrain_CellFromPos(g, here, flag.at(&GameObject::pos));
  p->tile = static_cast<u8>(here->tileIndex);
  p->cell = static_cast<u8>(here->cellIndex);
  p->state = NETFLAG_CARRIED;

  bool near_radio = false;
  if (c.other) {
    const NetObjWorkP o = net_flag_work(c.other);
    Vec4 v = vec::sub(flag->pos, o->home);
    v.y = 0.0f;
    const f32 dist = vec::length3(v);
    const Ptr<const TerrainCellPos> home = c.other.at(&GameObject::work).at<TerrainCellPos>(20);
    if (NetObj_SameCell(g, flag_cell(c.carrier), home) != 0 || dist < k_NetFlagCaptureDistance) {
      flag_home_record(p, c.w, static_cast<u8>(c.lp));
      p->state = NETFLAG_CAPTURED;
      c.w->countdown = kFlagCaptureFrames;
      c.w->state = NETFLAG_CAPTURED;
    }
    near_radio = dist < k_NetFlagRadioDistance;
  }
  c.w->carry_time += *g_ft_delta_60HzTicks;
  const f32 period = k_NetFlagScorePeriod;
  if (c.w->carry_time >= period) {
    c.w->carry_time -= period;
    NetStats_AddScore(g, c.lp, kCarryScore);
  }
  g_PlayerAircraft->state_flags |= kFlightCarrying;
  c.local->frame_flags |= kFlagCarrierB;
  if (c.w->radio_delay <= 0.0f && near_radio) {
    Radio_QueueMatchMessage(g, kRadioNearCapture);
    c.w->radio_delay = k_NetFlagRadioDelay;
  }
}

void flag_count_capture(Game g, const FlagCtx& c) {
  (*g_NetFlagCaptures)[1 - c.t] = static_cast<s8>((*g_NetFlagCaptures)[1 - c.t] + 1);
  c.w->counted = 1;
}

void flag_states_run(Game g, ObjectP flag, u8 step) {
  switch (step) {
    case NETFLAG_HOME: NetObj_StateAtHome(g, flag); break;
    case NETFLAG_DROPPED_A: NetObj_StateDroppedA(g, flag); break;
    case NETFLAG_DROPPED_B: NetObj_StateDroppedB(g, flag); break;
    case NETFLAG_CARRIED: NetObj_StateCarried(g, flag); break;
    case NETFLAG_LOST_A: NetObj_StateLostA(g, flag); break;
    case NETFLAG_LOST_B: NetObj_StateLostB(g, flag); break;
    case NETFLAG_RETURNING: NetObj_StateReturning(g, flag); break;
    case NETFLAG_CAPTURED: NetObj_StateCaptured(g, flag); break;
    default: break;
  }
}

void flag_taken(Game g, ObjectP flag, s32 t) {
  NetObj_StateCarried(g, flag);
  Radio_QueueMatchMessage(g, t == Net_GetLocalTeam(g) ? kRadioOwnFlagTaken : kRadioEnemyFlagTaken);
}

void flag_status(ObjectP o, u32 set, u32 clear) {
  if (!o) return;
  o->frame_flags = (o->frame_flags | set) & ~clear;
}

}  // namespace

GAME_BODY(NetObj_StepStateMachine, void, ObjectP flag) {
  const NetObjWorkP w = net_flag_work(flag);
  const s32 t = w->team & 1;
  const u8 s = w->state;
  const u8 d = net_flag_current(t)->state;
  f32& timer = (*g_NetFlagReturnTimers)[t];
  if (s != NETFLAG_HOME && d == NETFLAG_RETURNED) {
    NetObj_StateAtHome(g, flag);
  } else {
    switch (s) {
      case NETFLAG_HOME:
        if (d == NETFLAG_CARRIED)
          flag_taken(g, flag, t);
        else
          NetObj_StateAtHome(g, flag);
        break;
      case NETFLAG_DROPPED_A:
      case NETFLAG_DROPPED_B:
        if (d == NETFLAG_CARRIED) {
          flag_taken(g, flag, t);
        } else if (d == NETFLAG_HOME) {
          timer = 0.0f;
          NetObj_StateAtHome(g, flag);
        } else {
          flag_states_run(g, flag, s);
        }
        break;
      case NETFLAG_CARRIED:
        if (d >= NETFLAG_LOST_A && d <= NETFLAG_CAPTURED) {
          w->countdown = kFlagHideFrames;
          flag_states_run(g, flag, d);
        } else {
          NetObj_StateCarried(g, flag);
        }
        break;
      case NETFLAG_LOST_A:
      case NETFLAG_LOST_B:
        if (d == s - 3) {  // 5 -> 2, 6 -> 3
          timer = k_NetFlagDropTimer;
          flag_states_run(g, flag, d);
        } else {
          flag_states_run(g, flag, s);
        }
        break;
      case NETFLAG_RETURNING:
        if (d == NETFLAG_HOME) {
          timer = 0.0f;
          NetObj_StateAtHome(g, flag);
        } else {
          NetObj_StateReturning(g, flag);
        }
        break;
      case NETFLAG_CAPTURED:
        if (d == NETFLAG_HOME)
          NetObj_StateAtHome(g, flag);
        else
          NetObj_StateCaptured(g, flag);
        break;
      case NETFLAG_RETURNED: NetObj_StateAtHome(g, flag); break;
      default: break;
    }
  }
  const s32 count = flag_states_player_count(g);
  for (s32 m = 0; m < count; ++m) {
    bool carrying = false;
    for (s32 k = 0; k < 2; ++k) {
      const NetObjRecordP c = net_flag_current(k);
      if (c->state == NETFLAG_CARRIED && c->player == m) carrying = true;
    }
    NetMatch_SetPlayerFlag3(g, m, carrying ? 1 : 0);
  }
}

GAME_BODY(NetObj_StateAtHome, void, ObjectP flag) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 1;
  c.w->counted = 0;
  c.w->state = NETFLAG_HOME;
  *c.R = *c.C;
  c.R->state = NETFLAG_HOME;
  c.R->player = 0;
  flag->pos = c.w->home;
  Terrain_CellFromPos(g, flag_cell(flag), flag.at(&GameObject::pos));
  if (flag_can_take(g, c)) {
    c.R->state = NETFLAG_REQ_TAKE;
    c.R->player = static_cast<u8>(c.lp);
  }
  c.T = k_NetFlagHomeTimer;
}

GAME_BODY(NetObj_StateDroppedA, void, ObjectP flag) {
  flag_step_dropped(g, flag, NETFLAG_DROPPED_A, k_NetFlagDropATop, k_NetFlagDropABottom, k_NetFlagDropARange,
                    k_NetFlagDropATakeLimit);
}

GAME_BODY(NetObj_StateDroppedB, void, ObjectP flag) {
  flag_step_dropped(g, flag, NETFLAG_DROPPED_B, k_NetFlagDropBTop, k_NetFlagDropBBottom, k_NetFlagDropBRange,
                    k_NetFlagDropBTakeLimit);
}

GAME_BODY(NetObj_StateCarried, void, ObjectP flag) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 0;
  c.w->state = NETFLAG_CARRIED;
  GuestFrame frame(g);
  const NetObjRecordP p = frame.alloc<NetObjRecord>();
  *p = *c.R;
  c.w->carrier = flag_states_player_handle(g, c.C->player);
  if (c.carrier && c.carrier == c.local) {
    const u32 flight = g_PlayerAircraft->state_flags;
    if ((flight & kFlightDestroyed) != 0) {
      flag_local_loss(g, c, p, NETFLAG_LOST_A);
    } else if ((g_PlayerAircraft->action_flags & kFlightDropBit) != 0) {
      flag_local_loss(g, c, p, NETFLAG_LOST_B);
    } else if ((flight & kFlightReturn) != 0) {
      flag_home_record(p, c.w, static_cast<u8>(c.lp));
      p->state = NETFLAG_RETURNING;
      c.w->countdown = kFlagHideFrames;
      c.local->frame_flags &= ~kFlagCarrierB;
      c.w->state = NETFLAG_RETURNING;
    } else {
      flag_local_carry(g, c, p);
    }
    *c.R = *p;
  } else if (c.carrier) {
    *c.R = *c.C;
    flag->pos = c.carrier->pos;
  }
  c.T = k_NetFlagCarriedTimer;
}

GAME_BODY(NetObj_StateLostA, void, ObjectP flag) {
  flag_step_lost(g, flag, NETFLAG_LOST_A, NETFLAG_DROPPED_A, k_NetFlagLostATimer, k_NetFlagLostATop,
                 k_NetFlagLostABottom, k_NetFlagLostARange);
}

GAME_BODY(NetObj_StateLostB, void, ObjectP flag) {
  flag_step_lost(g, flag, NETFLAG_LOST_B, NETFLAG_DROPPED_B, k_NetFlagLostBTimer, k_NetFlagLostBTop,
                 k_NetFlagLostBBottom, k_NetFlagLostBRange);
}

GAME_BODY(NetObj_StateReturning, void, ObjectP flag) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 0;
  c.w->state = NETFLAG_RETURNING;
  *c.R = *c.C;
  c.R->state = NETFLAG_RETURNING;
  c.w->carrier = flag_states_player_handle(g, c.C->player);
  flag_release_local(c);
  if (c.w->countdown > 0) {
    --c.w->countdown;
    return;
  }
  flag_home_record(c.R, c.w, c.C->player);
  c.w->state = NETFLAG_HOME;
  c.T = 0.0f;
}

GAME_BODY(NetObj_StateCaptured, void, ObjectP flag) {
  const FlagCtx c = flag_ctx(g, flag);
  c.w->drawn = 0;
  c.w->state = NETFLAG_CAPTURED;
  *c.R = *c.C;
  c.R->state = NETFLAG_CAPTURED;
  c.w->carrier = flag_states_player_handle(g, c.C->player);
  if (c.carrier && c.carrier == c.local) {
    c.w->carry_time = 0.0f;
    g_PlayerAircraft->state_flags &= ~kFlightCarrying;
    if (c.w->counted == 0) {
      flag_count_capture(g, c);
      NetStats_AddScore(g, c.lp, kCaptureScore);
      NetMatch_IncModeEvents(g);
      NetMatch_IncPlayerModeByte(g, c.lp);
      NetObj_FlagTeamNotice(g, g_PlayerAircraft.ptr(), c.t);
      Hud_StartSlotFlash(g, kCaptureFlashLabel + c.t, 0);
    }
  } else if (c.w->counted == 0) {
    flag_count_capture(g, c);
    if (c.t != Net_GetLocalTeam(g)) NetMatch_IncModeEvents(g);
    NetObj_FlagTeamNotice(g, g_PlayerAircraft.ptr(), c.t);
    Hud_StartSlotFlash(g, kCaptureFlashLabel + c.t, 0);
  }
  if (c.w->countdown > 0) {
    --c.w->countdown;
  } else {
    c.R->state = NETFLAG_HOME;
    c.R->player = static_cast<u8>(c.lp);
  }
  c.T = k_NetFlagCapturedTimer;
}

GAME_BODY(NetObj_ApplyStateBits, void, ObjectP flag) {
  const NetObjWorkP w = net_flag_work(flag);
  const u8 s = w->state;
  if (s == 0 || s > NETFLAG_CAPTURED) return;
  const bool enemy = (flag->frame_flags & kFlagEnemyBit) != 0;
  const ObjectP base(w->base);
  const ObjectP other((*g_NetFlagObjects)[1 - (w->team & 1)]);
  const ObjectP other_base = other ? ObjectP(net_flag_work(other)->base) : ObjectP();
  const ObjectP carrier = Obj_FromHandle(g, g_ObjectTable.ptr(), w->carrier);
  const ObjectP local = *g_PlayerTransform;
  const bool lost = s >= NETFLAG_LOST_A;

  if (s <= NETFLAG_DROPPED_B) {
    if (enemy) {
      flag_status(flag, kFlagCarrierB, kFlagTargetable);
      flag->hit_points = kFlagShownHitPoints;
      flag_status(other_base, kFlagTargetable, kFlagCarrierB);
    } else {
      flag_status(flag, kFlagTargetable, 0);
      flag->hit_points = s == NETFLAG_HOME ? 0 : kFlagShownHitPoints;
      if (s == NETFLAG_HOME)
        flag_status(base, kFlagBaseShown, 0);
      else
        flag_status(base, 0, kFlagBaseShown);
    }
    if (carrier) flag_status(carrier, 0, kFlagCarrierA | kFlagCarrierB);
    if (enemy)
      (*g_NetFlagObjectives)[0] = flag.addr();
    else
      (*g_NetFlagObjectives)[1] = 0;
  } else if (s == NETFLAG_CARRIED) {
    flag_status(flag, kFlagTargetable, 0);
    flag->hit_points = 0;
    if (enemy) {
      flag_status(other_base, kFlagCarrierB, kFlagTargetable);
      if (carrier && carrier == local) {
        (*g_NetFlagObjectives)[0] = other_base.addr();
      } else if (carrier) {
        flag_status(carrier, kFlagCarrierA | kFlagCarrierB, 0);
        (*g_NetFlagObjectives)[0] = carrier.addr();
      }
    } else {
      flag_status(base, 0, kFlagBaseShown);
      if (carrier) flag_status(carrier, kFlagCarrierA, 0);
      (*g_NetFlagObjectives)[1] = 0;
    }
  } else if (lost) {
    flag_status(flag, kFlagHidden | kFlagTargetable, 0);
    flag->hit_points = 0;
    flag_status(base, kFlagBaseHidden, kFlagBaseShown);
    if (enemy) {
      flag_status(other_base, 0, kFlagCarrierB);
      if (carrier && carrier != local) flag_status(carrier, 0, kFlagCarrierA | kFlagCarrierB);
      (*g_NetFlagObjectives)[0] = 0;
    } else {
      if (carrier) flag_status(carrier, 0, kFlagCarrierA | kFlagCarrierB);
      (*g_NetFlagObjectives)[1] = 0;
    }
  }
}

GAME_BODY(NetObj_SameCell, s32, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b) {
  return a->tileIndex == b->tileIndex && a->cellIndex == b->cellIndex ? 1 : 0;
}

GAME_BODY(NetObj_CellToPosition, s32, TerrainCellPosP cell, Ptr<Vec4> position) {
  if (!position) return 0;
  const s16 tile = cell->tileIndex, index = cell->cellIndex;
  cell->tileCol = static_cast<s8>(tile % 16);
  cell->tileRow = static_cast<s8>(tile / 16);
  cell->cellCol = static_cast<s8>(index % 16);
  cell->cellRow = static_cast<s8>(index / 16);
  const f32 h = k_NetFlagCellCentre;
  position->x = static_cast<f32>((cell->tileCol * 16 + cell->cellCol) << kFlagCellShift) + h;
  position->z = static_cast<f32>((cell->tileRow * 16 + cell->cellRow) << kFlagCellShift) + h;
  return 1;
}

GAME_BODY(NetObj_FlagTeamNotice, void, Ptr<PlayerAircraft> flight, s32 team) {
  flight->state_flags |= kFlagTeamNoticeBit << (team & 1);
  flight->notice_timer_5 = k_NetFlagNoticeTime;
}
