// Flag capture (mode 4): the screens spawn the computer escorts and the two flags, mirror the
// capture counts and team scores for the clients, publish the local player's mode byte, and
// decide the round on captures, score, the other team's elimination or the time limit.
#include <algorithm>

#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/panels/panels.h"
#include "game/layer/guest_frame.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/slot_services.h"

namespace {

constexpr f32 kFlagScreenFade = 30.0f;  // chosen fade-in duration, in 60 Hz ticks (half a second)
constexpr s32 kFlagEscortSlots0 = 18, kFlagEscortSlots1 = 24;
constexpr s16 kFlagSpawnSubtype = 3;

void flag_screen_spawns(Game g, ObjectP task) {
  NetMode_FlagSpawnUnits(g);
  const s32 local = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  const s32 code = NetSlotsP(NetSlots_Get(g))->entries[local][0] >> 6;
  for (s32 t = 0; t < 2; ++t) {
    GuestFrame frame(g);
    const Ptr<NetFlagCreateRecord> rec = frame.alloc<NetFlagCreateRecord>();
    rec->team = t;
    rec->local = t == code ? 1 : 0;
    Obj_SpawnClass(g, kNetFlagClass, kFlagSpawnSubtype, Ptr<Vec4>(), Ptr<Vec4>(), task, rec.addr());
  }
  NetMatch_PlaceStartPositions(g);
}

void flag_screen_round_start(Game g, ObjectP) { NetMatch_ClearPlayerModeBytes(g); }

void flag_screen_mode_byte(Game g) {
  NetMatch_SetStatusByte3(g, static_cast<u8>(NetMatch_GetPlayerFlagByte(g, Net_GetLocalPlayer(g))));
}

void flag_screen_host_play(Game g, ObjectP task) {
  for (s32 t = 0; t < 2; ++t) {
    *NetMatch_TeamBytePtr(g, t) = static_cast<u8>(NetObj_GetCaptureCount(g, t));
    *NetMatch_TeamWordPtr(g, t) = NetStats_GetTeamScore(g, t);
  }
  flag_screen_mode_byte(g);
  NetMatch_HostFrame(g, task, FnPtr<NetRoundEvaluator>(NetMode_EvalFlag));
}

void flag_screen_client_play(Game g, ObjectP task) {
  flag_screen_mode_byte(g);
  NetMatch_ClientFrame(g, task);
}

// Captures race to the capture target and break the ties.
NetModeRoundTallies flag_screen_tallies(Game g) {
  const s32 c0 = NetObj_GetCaptureCount(g, 0), c1 = NetObj_GetCaptureCount(g, 1);
  return {{c0, c1}, NetRules_GetValue11(g), {c0, c1}};
}

constexpr NetModeScreenSteps kFlagHost{
    true, false, kFlagScreenFade, flag_screen_spawns, flag_screen_round_start, flag_screen_host_play, nullptr};
constexpr NetModeScreenSteps kFlagClient{
    false, false, kFlagScreenFade, flag_screen_spawns, flag_screen_round_start, flag_screen_client_play, nullptr};

}  // namespace

GAME_BODY(NetMode_FlagHostScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kFlagHost, task, message);
}

GAME_BODY(NetMode_FlagClientScreen, s32, ObjectP task, u8 message, s32) {
  return net_mode_screen(g, kFlagClient, task, message);
}

GAME_BODY(NetMode_FlagSpawnUnits, void) {
  const s32 own = Net_GetLocalTeam(g);
  const s32 other = 1 - own;
  const s32 pairs = Ptr<NetRules>(NetRules_Get(g))->units_b;
  for (s32 i = 0; i < pairs; ++i) {
    const s32 slots[4] = {kFlagEscortSlots0 + 2 * i, kFlagEscortSlots0 + 1 + 2 * i, kFlagEscortSlots1 + 2 * i,
                          kFlagEscortSlots1 + 1 + 2 * i};
    Entity_SpawnSlot(g, slots[0], own, 1);
    Entity_SpawnSlot(g, slots[1], own, 1);
    Entity_SpawnSlot(g, slots[2], other, 1);
    Entity_SpawnSlot(g, slots[3], other, 1);
    for (const s32 s : slots) Entity_SetSlotLevel(g, s, 1);
  }
}

GAME_BODY(NetMode_EvalFlag, s32, Ptr<u8> result) { return net_mode_eval_to_target(g, result, flag_screen_tallies); }
