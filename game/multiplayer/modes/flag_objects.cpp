// Capture the flag: the two flag objects and their base markers, and the exchange of the flag
// state. Every machine writes its requests for both flags; the host collects them, decides at
// each state write and sends its decisions in its datagram; every machine applies the host's
// decisions as the current records its flags follow.
//
// Peer values are checked before they index anything: a request naming a player outside the
// session is not applied, a take candidate outside it is not granted.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/hud/hud.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_puppets.h"
#include "game/replay/replay_record.h"

namespace {

constexpr u32 kFlagStatusLocal = 0x4, kFlagStatusEnemy = 0x2;
constexpr u32 kFlagStatusBase = 0x40300010;
constexpr u32 kFlagCreateFlags = 0x20;
constexpr u32 kFlagBaseStatus = 0x400000 | 0x40000000 | 0x20 | 0x100000;
constexpr u32 kFlagLate = 0xa0000000;
constexpr u32 kFlagCountdownBit = 0x10;
constexpr s16 kFlagHitPoints = 100, kFlagBaseHitPoints = 10;
constexpr u16 kFlagSubtype = 3;
constexpr s32 kFlagTextResource = 84;
constexpr u32 kFlagNameLabel = 39532, kFlagBaseLabel = 39044, kFlagLabelStride = 32;
constexpr u32 kFlagNameBytes = 16;  // a team's name buffer in the flag block
constexpr u8 kFlagReplayKind0 = 13, kFlagReplayKind1 = 14;
constexpr u8 kFlagTeamSlotFrom = 64;  // slot flags at or above: team 1
constexpr u8 kFlagLostFrames = 60;

// The clamp keeps loops over the players inside the request records, whatever count the session
// reports.
s32 flag_player_count(Game g) { return std::clamp(Net_GetSessionInfo(g)->player_count, 0, kNetMaxPlayers); }
s32 flag_team_index(s32 team) { return team & 1; }

// The label address of text resource 84's entry at `base` in the configured language.
u32 flag_label(Game g, u32 base) {
  // With language 2, for example, the base label lies at 39044 + 2 * 32 = 39108 bytes into the
  // resource.
  const u32 language = static_cast<u8>(Config_Language(g, g_Config.ptr()));
  return Res_GetById(g, kFlagTextResource) + base + kFlagLabelStride * language;
}

// The create record arrives through user_word. The position has to be final before the cell is
// computed, and the cell before the records and the home are stored, since each step copies the
// result of the one before.
void flag_create(Game g, ObjectP o) {
  const Ptr<NetFlagCreateRecord> rec(o->user_word);
  const s32 t = flag_team_index(rec->team);
  const NetObjWorkP w = net_flag_work(o);
  w->team = static_cast<s8>(t);

  const f32 k = k_NetFlagHomeBase;
  const Vec4 home{k + (t == 1 ? k_NetFlagHomeX1 : k_NetFlagHomeX0), k_NetFlagHomeY,
                  k + (t == 1 ? k_NetFlagHomeZ1 : k_NetFlagHomeZ0), 0.0f};
  GuestFrame frame(g);
  const Ptr<Vec4> p = frame.alloc<Vec4>();
  o->pos = home;
  *p = home;
  // The height query takes the whole position, so the constant home height is stored first and
  // then replaced by the ground's. The copy in p gets the same treatment and places the base
  // marker.
  o->pos.y = Terrain_GetHeight(g, o.at(&GameObject::pos));
  p->y = Terrain_GetHeight(g, p);

  // The label comes from a text resource (32 bytes a language) and may not fit the name's 16:
  // the name is cut rather than run into the next team's name and the decision records.
  const Ptr<char> name = g_NetFlagNames[t].as<char>();
  libc::snprintf(g, name, kFlagNameBytes, k_NetFlagNameFormat, flag_label(g, kFlagNameLabel));
  o.store<u32>(kNetFlagLabelAt, name.addr());

  o->frame_flags = kFlagStatusBase | (rec->local == 1 ? kFlagStatusLocal : kFlagStatusEnemy);
  o->hit_points = kFlagHitPoints;
  Obj_SetSubtype(g, o, kFlagSubtype);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, kFlagCreateFlags);

  const TerrainCellPosP cell = o.at<TerrainCellPos>(104);
  Terrain_CellFromPos(g, cell, o.at(&GameObject::pos));
  const NetObjRecordP current = net_flag_current(t);
  current->state = NETFLAG_HOME;
  current->player = 0;
  current->tile = static_cast<u8>(cell->tileIndex);
  current->cell = static_cast<u8>(cell->cellIndex);
  // The local player's own request starts as a copy of the current record, so the first state
  // published for this flag agrees with it. The clamp keeps an out-of-range player number inside
  // the records.
  const s32 lp = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  *net_flag_request(lp, t) = *current;

  w->home = o->pos;
  w->home_cell = *cell;
  (*g_NetFlagObjects)[t] = o.addr();
  (*g_NetFlagObjectives)[(o->frame_flags & kFlagStatusEnemy) != 0 ? 0 : 1] = o.addr();

  const ObjectP base = Obj_SpawnClass(g, kNetFlagBaseClass, kFlagSubtype, p, Ptr<Vec4>(), o, 0);
  w->base = base.addr();
  if (base) {
    // The base takes the flag's side bit: an enemy flag gives 4 - 2 = 2, a local one 4 - 0 = 4.
    base->frame_flags |= (4 - (o->frame_flags & kFlagStatusEnemy)) | kFlagBaseStatus;
    base->hit_points = kFlagBaseHitPoints;
  }
  w->drawn = 1;
  w->counted = 0;
  w->state = NETFLAG_HOME;
  (*g_NetFlagMarkerTextures)[0] = Model_GetResByName(g, o, k_NetFlagTextureA);
  (*g_NetFlagMarkerTextures)[1] = Model_GetResByName(g, o, k_NetFlagTextureB);
  (*g_NetFlagReturnTimers)[t] = k_NetFlagStartTimer;
  o->replay_kind = t == 1 ? kFlagReplayKind1 : kFlagReplayKind0;
}

// Spin angle a advanced by step, kept within 0..turn.
f32 flag_spin(f32 a, f32 step, f32 turn) {
  // One subtraction is enough as long as the step is no larger than the turn: 0.95 advanced by 0.1
  // in a turn of 1.0 wraps to 0.05. The step is added once per update and not scaled by frame
  // time.
  a += step;
  if (a > turn) a -= turn;
  return a;
}

void flag_update(Game g, ObjectP o) {
  const NetObjWorkP w = net_flag_work(o);
  const s32 t = flag_team_index(w->team);
  // The exchange covers both flags, so just team 0's flag runs it; otherwise it would be done
  // twice a frame. It comes before the state machine so that the step works from the newest
  // records.
  if (t == 0) {
    if (Net_GetLocalPlayer(g) == 0)
      NetObj_HostCollectRequests(g);
    else
      NetObj_ClientApplyDecisions(g);
  }
  // The state machine waits for a running match, but the state bits are applied regardless.
  if (NetMatch_IsRunning(g) != 0) NetObj_StepStateMachine(g, o);
  NetObj_ApplyStateBits(g, o);

  // The label variant and meter are shared, so only the flag of the other team drives them. While
  // that flag lies dropped, the meter rises as its return timer falls and is full at 0.
  if (t != Net_GetLocalTeam(g)) {
    if (w->state == NETFLAG_DROPPED_A || w->state == NETFLAG_DROPPED_B) {
      Hud_SetLabelVariant(g, 0);
      Hud_SetMeterValue(g, k_NetFlagMeterFull - (*g_NetFlagReturnTimers)[t] / k_NetFlagMeterDivisor);
    } else {
      Hud_SetLabelVariant(g, 1);
      Hud_SetMeterValue(g, 0.0f);
    }
  }
  // The meter's full value doubles as the full turn of both spins, so changing it moves the point
  // where they wrap as well.
  const f32 turn = k_NetFlagMeterFull;
  w->spin_a = flag_spin(w->spin_a, k_NetFlagSpinStepA, turn);
  w->spin_b = flag_spin(w->spin_b, k_NetFlagSpinStepB, turn);
  if (w->radio_delay > 0.0f) {
    w->radio_delay -= *g_ft_delta_60HzTicks;
    if (w->radio_delay < 0.0f) w->radio_delay = 0.0f;
  }
}

void flag_destroy(ObjectP o) {
  const s32 t = flag_team_index(net_flag_work(o)->team);
  (*g_NetFlagObjects)[t] = 0;
  (*g_NetFlagObjectives)[(o->frame_flags & kFlagStatusEnemy) != 0 ? 0 : 1] = 0;
}

// Every request record of every player, and the decision and current records.
template <typename F>
void flag_each_record(F f) {
  for (s32 t = 0; t < 2; ++t) {
    f(net_flag_decision(t));
    f(net_flag_current(t));
    for (s32 p = 0; p < kNetMaxPlayers; ++p) f(net_flag_request(p, t));
  }
}

// The state block of a player's new state datagram, or null when the player sent no fresh state.
NetStateP flag_fresh_state(Game g, s32 player) {
  const NetPlayerP rec = Net_GetPlayerRecord(g, player);
  // The pointer is tested before the packet type is read through it. A block whose frames field is
  // 0 counts as no state, and callers then keep the records they already have.
  if (rec->fresh != 1 || rec->last == 0) return NetStateP();
  if (load<u8>(rec->last + kPacketType) < kNetStateType) return NetStateP();
  const NetStateP block(rec->last + kPacketHeader);
  return block->frames != 0 ? block : NetStateP();
}

// The record of team t a state block carries.
NetObjRecordP flag_sent_record(NetStateP block, s32 t) {
  // The same field serves both directions: from the host it carries decisions, from a client its
  // requests, which NetObj_ClientPublishRequests puts into the decision records.
  return block.at(&NetStateBlock::decisions).as<NetObjRecord>() + (t & 1);
}

// Applies the requests for team t's flag that the transition rule allows and gathers the take
// candidates.
void flag_arbitrate_team(Game g, s32 t, s32 count, u8 (&candidates)[kNetMaxPlayers], s32& found) {
  // Requests are applied in player order, each tested against the decision as the earlier ones
  // left it. If player 0 moves a carried flag to NETFLAG_LOST_A, player 1's NETFLAG_LOST_B is then
  // refused.
  const NetObjRecordP decision = net_flag_decision(t);
  for (s32 p = 0; p < count; ++p) {
    const NetObjRecordP r = net_flag_request(p, t);
    if (r->state == NETFLAG_EMPTY) continue;
    if (r->state == NETFLAG_REQ_TAKE) {
      // Takes are only gathered here, for NetObj_HostArbitrate to choose among. The player number
      // is checked against the session because it later indexes the slot entries.
      if (decision->state != NETFLAG_CARRIED && r->player < count && found < kNetMaxPlayers)
        candidates[found++] = r->player;
      continue;
    }
    if (r->player != p) continue;
    if (NetObj_IsTransitionAllowed(g, t, r->state) == 0) continue;
    *decision = *r;
    // Clearing the player makes a return count once: for players above 0 the check against p then
    // skips the record until a new request arrives. This matters for absent players, whose state
    // is set to a return request on every collection.
    if (r->state == NETFLAG_REQ_RETURN) r->player = 0;
  }
  // A return request is turned into NETFLAG_RETURNED at the home cell before it is applied. The
  // host's own request is overwritten with the result, so that its older request does not compete
  // with the return in the next pass.
  if (decision->state != NETFLAG_REQ_RETURN) return;
  decision->state = NETFLAG_RETURNED;
  decision->player = 0;
  const ObjectP flag((*g_NetFlagObjects)[t]);
  if (flag) {
    const NetObjWorkP w = net_flag_work(flag);
    decision->tile = static_cast<u8>(w->home_cell.tileIndex);
    decision->cell = static_cast<u8>(w->home_cell.cellIndex);
    w->state = NETFLAG_RETURNED;
    w->countdown = kFlagLostFrames;
  }
  *net_flag_request(0, t) = *decision;
}

}  // namespace

GAME_BODY(NetObj_Handler, void, ObjectP object, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: flag_create(g, object); break;
    case MSG_UPDATE: flag_update(g, object); break;
    case MSG_DESTROY: flag_destroy(object); break;
    case MSG_LATE_UPDATE: object->frame_flags |= kFlagLate; break;
    case MSG_DRAW10: {
      const NetObjWorkP w = net_flag_work(object);
      if (w->drawn == 1)
        NetObj_DrawMarker(g, object.at(&GameObject::pos), w->team, w->spin_a, w->spin_b, (*g_NetFlagMarkerTextures)[0],
                          (*g_NetFlagMarkerTextures)[1]);
      break;
    }
    default: break;
  }
}
GAME_BODY_AT_WORD(NetObj_Handler, g_ObjClassTable[kNetFlagClass].at(&ObjClassRecord::handler).addr());

GAME_BODY(NetObj_BaseHandler, void, ObjectP object, u8 msg, u32) {
  if (msg == MSG_CREATE) {
    Obj_SetSubtype(g, object, kFlagSubtype);
    Obj_SetModelKind(g, object, 0);
    Obj_SetFlags(g, object, 0);
    object.store<u32>(kNetFlagLabelAt, flag_label(g, kFlagBaseLabel));
  } else if (msg == MSG_LATE_UPDATE) {
    object->frame_flags |= kFlagLate;
  }
}
GAME_BODY_AT_WORD(NetObj_BaseHandler, g_ObjClassTable[kNetFlagBaseClass].at(&ObjClassRecord::handler).addr());

// Only state and player are reset; the tile and cell of the records keep their values.
GAME_BODY(NetObj_ResetState, void) {
  flag_each_record([](NetObjRecordP r) {
    r->state = NETFLAG_HOME;
    r->player = 0;
  });
}

GAME_BODY(NetObj_ClearCaptureCounts, void) {
  (*g_NetFlagCaptures)[0] = 0;
  (*g_NetFlagCaptures)[1] = 0;
}

GAME_BODY(NetObj_GetCaptureCount, s32, s32 team) { return (*g_NetFlagCaptures)[flag_team_index(team)]; }

GAME_BODY(NetObj_GetDecisionPlayer, s32, s32 team) { return net_flag_decision(flag_team_index(team))->player; }

GAME_BODY(NetObj_DecisionRecordPtr, Ptr<u8>, s32 team) { return net_flag_decision(flag_team_index(team)).as<u8>(); }

GAME_BODY(NetObj_GetTeamFlag, ObjectP, s32 team) { return ObjectP((*g_NetFlagObjects)[flag_team_index(team)]); }

// Index 0 holds the enemy's flag and index 1 the local side's, as stored at creation. The result
// is null while no such flag exists.
GAME_BODY(NetObj_GetSideFlag, ObjectP, s32 side) { return ObjectP((*g_NetFlagObjectives)[flag_team_index(side)]); }

GAME_BODY(NetObj_GetReturnCountdown, s32, ObjectP object) {
  if (!object || (object->frame_flags & kFlagCountdownBit) == 0) return 0;
  const s32 local = flag_team_index(Net_GetLocalTeam(g));
  // The timers are kept by team, so the side bit is turned back into a team: for local team 1, an
  // enemy flag reads timer 0.
  const s32 t = (object->frame_flags & kFlagStatusEnemy) != 0 ? 1 - local : local;
  // The division is cut to a whole number and 1 added, so 2.5 units left shows 3 and the last part
  // of a unit still shows 1.
  return static_cast<s32>((*g_NetFlagReturnTimers)[t] / k_NetFlagCountdownUnit) + 1;
}

GAME_BODY(NetObj_HostCollectRequests, void) {
  const s32 count = flag_player_count(g);
  const NetSessionP session = Net_GetSessionInfo(g);
  // Player 0 is the host, whose requests are already in place locally. A player without fresh
  // state keeps its previous request.
  for (s32 p = 1; p < count; ++p) {
    if (session->members[p].absent != 0) {
      // Only the state changes here. The player field stays, so the return is applied just when
      // the absent player's last request named that player.
      for (s32 t = 0; t < 2; ++t) net_flag_request(p, t)->state = NETFLAG_REQ_RETURN;
      continue;
    }
    const NetStateP block = flag_fresh_state(g, p);
    if (!block) continue;
    for (s32 t = 0; t < 2; ++t) *net_flag_request(p, t) = *flag_sent_record(block, t);
  }
}

GAME_BODY(NetObj_ClientApplyDecisions, void) {
  const NetStateP block = flag_fresh_state(g, 0);
  if (!block) return;
  for (s32 t = 0; t < 2; ++t)
    if (flag_sent_record(block, t)->state != NETFLAG_EMPTY) *net_flag_current(t) = *flag_sent_record(block, t);
}

GAME_BODY(NetObj_HostArbitrate, void) {
  const s32 count = flag_player_count(g);
  u8 candidates[2][kNetMaxPlayers] = {};
  s32 found[2] = {0, 0};
  for (s32 t = 0; t < 2; ++t) flag_arbitrate_team(g, t, count, candidates[t], found[t]);
  const NetSlotsP slots(NetSlots_Get(g));
  for (s32 t = 0; t < 2; ++t) {
    const NetObjRecordP decision = net_flag_decision(t);
    // The carried state is tested again because a later player's request may have been accepted
    // after a candidate was gathered.
    if (found[t] == 0 || decision->state == NETFLAG_CARRIED) continue;
    // The clamp keeps the draw inside the list even if the upper bound comes back: with 3 found, a
    // draw of 3 becomes index 2.
    const u8 player = candidates[t][std::clamp(Rand_Range(g, 0, found[t]), 0, found[t] - 1)];
    const s32 team = slots->entries[player][0] >= kFlagTeamSlotFrom ? 1 : 0;
    // A player cannot take its own team's flag. If the draw falls on one who would, nothing is
    // granted in this pass and no second draw is made.
    if (team == t) continue;
    decision->state = NETFLAG_CARRIED;
    decision->player = player;
  }
}

// On a client the decision records act as the outgoing copy of its requests, so
// NetObj_IsTransitionAllowed and NetObj_GetDecisionPlayer there see the client's last published
// request.
GAME_BODY(NetObj_ClientPublishRequests, void) {
  const s32 lp = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  for (s32 t = 0; t < 2; ++t) *net_flag_decision(t) = *net_flag_request(lp, t);
}

// The host takes its decisions straight from its own records, where clients get them from its
// datagram; an empty decision leaves the current record alone.
GAME_BODY(NetObj_HostApplyDecisions, void) {
  for (s32 t = 0; t < 2; ++t)
    if (net_flag_decision(t)->state != NETFLAG_EMPTY) *net_flag_current(t) = *net_flag_decision(t);
}

GAME_BODY(NetObj_OnSend, void) {}

GAME_BODY(NetObj_IsTransitionAllowed, s32, s32 team, s32 requested) {
  const s32 c = net_flag_decision(flag_team_index(team))->state;
  // Repeating the current state is allowed, which lets a request refresh the player and cell. A
  // return request passes from any state.
  if (requested == c || requested == NETFLAG_REQ_RETURN) return 1;
  if (requested == NETFLAG_RETURNED) return c != NETFLAG_HOME ? 1 : 0;
  switch (c) {
    case NETFLAG_HOME: return requested == NETFLAG_CARRIED ? 1 : 0;
    case NETFLAG_DROPPED_A:
    case NETFLAG_DROPPED_B: return requested == NETFLAG_HOME || requested == NETFLAG_CARRIED ? 1 : 0;
    // This range test depends on the numeric order of the states, so reordering them changes what
    // a carried flag may become. A dropped flag goes from carried through NETFLAG_LOST_A to
    // NETFLAG_DROPPED_A, and from there to home or carried.
    case NETFLAG_CARRIED: return requested >= NETFLAG_LOST_A && requested <= NETFLAG_CAPTURED ? 1 : 0;
    case NETFLAG_LOST_A: return requested == NETFLAG_DROPPED_A ? 1 : 0;
    case NETFLAG_LOST_B: return requested == NETFLAG_DROPPED_B ? 1 : 0;
    case NETFLAG_RETURNING:
    case NETFLAG_CAPTURED:
    case NETFLAG_RETURNED: return requested == NETFLAG_HOME ? 1 : 0;
    default: return 0;
  }
}

GAME_BODY(NetObj_GetByte274, s8, ObjectP o) { return static_cast<s8>(net_flag_work(o)->drawn); }

// The pointer leads into the object's own work area, so what is read through it changes as the
// flag updates.
GAME_BODY(NetObj_GetBlock260, Ptr<const u8>, ObjectP o) {
  return net_flag_work(o).at(&NetObjWork::spin_a).as<const u8>();
}
