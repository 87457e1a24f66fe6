// The match start screens of the host and the clients: they clear the front end's objects,
// announce the start, load everything the match needs, hold a ready handshake so that nobody
// flies before all are loaded, and hand over to the battle mode's screen.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/mission/mission.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_save.h"
#include "game/weapons/weapons.h"

namespace {

// Runs both start screens as one phase machine, start_screen, which the host and client entry
// points call with only a flag to tell them apart. Each update message advances the phase kept in
// the task's work area, while draw messages only read it. All loading happens inside a single
// update, through NetMatch_LoadResources, and the ready packet goes out only after that call
// returns. The loader turns the rules and the aircraft selections into sorted, duplicate-free
// lists in global buffers, loading what they name. It needs the rules, slots and selections to be
// settled before it runs.
constexpr u8 kStartAnnounce = 18, kStartLoad = 19, kStartHandshake = 20, kStartHandover = 21;
constexpr s32 kStartFrames = 6;
constexpr s16 kStartHostChecks = 750, kStartClientChecks = 900;
constexpr u8 kStartPacket = 11, kStartReadyPacket = 128, kStartReady = 3;
constexpr u32 kStartWindowShown = 0x20000;
constexpr u32 kStartWindowByte139 = 139;
constexpr s32 kStartWaitText = 0x1706;
constexpr u8 kStartErrorScreen = 51;

constexpr s32 kStartAircraft = 48, kStartColours = 4, kStartLives = 4, kStartWeaponRows = 100;
// Two header bytes (aircraft, colour count) plus kStartColours colour bytes; the two must change
// together.
constexpr u32 kStartListEntry = 6;
// The local player needs at most one aircraft per life, so 4; seven other slots with four lives
// each give 28.
constexpr u32 kStartOwnEntries = 4, kStartOtherEntries = 28, kStartWeaponEntries = 32;

// A set rather than a list: an aircraft picked for several lives, or by several players, is marked
// once and so loaded once per list.
struct StartUsed {
  bool aircraft[kStartAircraft] = {};
  bool colour[kStartAircraft][kStartColours] = {};
};

// The lives a selection covers: 1, or under the rotation rule one per option up to four (an
// option above 4 counts as 4).
s32 start_lives(NetRulesP rules) {
  if (rules->life_rule != 2) return 1;
  // The stored option counts from zero: 2 gives 3 lives, and 3 or more gives 4, which keeps
  // callers inside the four-entry selection arrays.
  return std::min<s32>(rules->lives, 3) + 1;
}

void start_mark(StartUsed& used, const NetAircraftRecord& r, s32 lives) {
  for (s32 k = 0; k < lives; ++k) {
    // The byte is read as signed, so 0xFF becomes -1 and is skipped as no aircraft.
    const s32 a = static_cast<s8>(r.aircraft[k]);
    if (a < 0 || a >= kStartAircraft) continue;  // outside the tables
    used.aircraft[a] = true;
    used.colour[a][r.colour[k] & 3] = true;
  }
}

// Fills a list of 6-byte entries {aircraft, colour count, colours[4]} in ascending order and
// loads each model and its colours' textures.
void start_fill_and_load(Game g, const StartUsed& used, Ptr<u8> list, u32 capacity, Ptr<const char> model_pattern,
                         Ptr<const char> texture_pattern) {
  // Everything is set to 0xFF first, so unused entries and unused colour bytes stay recognisable.
  // Aircraft 5 in colours 0 and 2 ends up as 5, 2, 0, 2, 0xFF, 0xFF.
  for (u32 k = 0; k < capacity * kStartListEntry; ++k) list[k] = 0xFF;
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char[64]>().as<char>();
  u32 n = 0;
  for (s32 a = 0; a < kStartAircraft && n < capacity; ++a) {
    if (!used.aircraft[a]) continue;
    const Ptr<u8> e = list + kStartListEntry * n++;
    e[0] = static_cast<u8>(a);
    u8 colours = 0;
    for (s32 c = 0; c < kStartColours; ++c)
      if (used.colour[a][c]) e[2 + colours++] = static_cast<u8>(c);
    // The count is known only once the colours are packed to the front; the texture loop below
    // then reads them back from the entry.
    e[1] = colours;
    libc::sprintf(g, name, model_pattern, a);
    VLM_LoadingScreen_Loop_60Hz(g, name);
    for (u8 c = 0; c < colours; ++c) {
      libc::sprintf(g, name, texture_pattern, a, e[2 + c]);
      VLM_LoadingScreen_Loop_60Hz(g, name);
    }
  }
}

// The sign is dropped, so -12 and 12 mark the same row; rows of 100 and above are ignored.
void start_mark_row(bool (&rows)[kStartWeaponRows], s32 row) {
  if (row < 0) row = -row;
  if (row < kStartWeaponRows) rows[row] = true;
}

void start_send(Game g, u8 type, u8 sub_type) { Net_SetPacket(g, g_NetMatch.ptr(), type, sub_type, 0, 0); }

s32 start_screen(Game g, ObjectP task, u8 message, bool host) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_DRAW25) {
    // Nothing is drawn while announcing or loading; the waiting text appears from the handshake
    // on.
    if (w->phase != kStartHandshake && w->phase != kStartHandover && w->phase != kNetPhaseLeave) return 0;
    Gfx_BeginObject(g, g_Gfx.ptr(),
                    host ? static_cast<f32>(k_NetStartDepthHost) : static_cast<f32>(k_NetStartDepthClient));
    Mes_SetStateWord8(g, 3);
    Menu_ShowMesString(g, k_NetMatchMesFile, kStartWaitText, 1);
    Mes_SetStateWord8(g, 1);
    Gfx_EndObject(g, g_Gfx.ptr());
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  const NetMatchP match = g_NetMatch.ptr();
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Show(g, w);
      Bgm_Resume(g, 0);
      Obj_KillList(g, 1);
      w->timer = kStartFrames;
      w->phase = kStartAnnounce;
      start_send(g, kStartPacket, 0);
      break;
    case kStartAnnounce:
      // The test comes before the decrement: from 6, six updates count down to 0 and the seventh
      // moves on to loading.
      if (w->timer < 1) w->phase = kStartLoad;
      w->timer = w->timer - 1;
      break;
    case kStartLoad: {
      Net_SetPhase(g, match, -1);
      NetMatch_LoadResources(g, task);
      const ObjectP window =
          NetWnd_OpenOnce(g, w.at(&NetTaskWork::task_window), task, kNetTaskWindowId, -1, -1, 0, 0, 0);
      // Without a window only its styling is skipped; the handshake goes ahead either way.
      if (window) {
        Menu_SetWindowFlags(g, window, kStartWindowShown);
        Menu_SetWindowFloat(g, window,
                            host ? static_cast<f32>(k_NetStartWindowHost) : static_cast<f32>(k_NetStartWindowClient));
        window.store<u8>(kStartWindowByte139, static_cast<u8>(window.load<u8>(kStartWindowByte139) | 0x10));
      }
      w->phase = kStartHandshake;
      Net_SetPhase(g, match, host ? kStartHostChecks : kStartClientChecks);
      // The client reports ready at once, as its loading is done. The host sends the same packet
      // type with sub-type 0, which is not yet the go-ahead.
      start_send(g, kStartReadyPacket, host ? 0 : kStartReady);
      break;
    }
    case kStartHandshake: {
      // The host waits for the clients' ready replies, the client for the host's ready packet.
      // Results other than -1 and 1 leave the phase unchanged, so the check repeats on the next
      // update.
      const s32 r = host ? Net_HostCollectReplies(g, match, kStartReadyPacket, kStartReady, 255)
                         : Net_CheckHostMessage(g, match, kStartReadyPacket, kStartReady, 255);
      if (r == -1) {
        w->error_code = host ? kNetErrorHostLostPlayers : kNetErrorClientLostHost;
        Task_SetNextState(g, task, kStartErrorScreen);
        NetWnd_Close(g, w->task_window);
      } else if (r == 1) {
        w->timer = kStartFrames;
        // This is the go-ahead the clients are polling for, so it must not be sent before the
        // replies are complete.
        if (host) start_send(g, kStartReadyPacket, kStartReady);
        w->phase = kStartHandover;
      }
      break;
    }
    case kStartHandover:
      if (w->timer < 1) {
        // The battle mode indexes the six-entry screen tables: a mode beyond them takes the last.
        const u32 mode = std::min<u32>(NetRulesP(NetRules_Get(g))->mode, 5);
        // Only the low byte of the table word is used, as the number of the next task state.
        const u32 entry = host ? (*k_NetStartNextHost)[mode] : (*k_NetStartNextClient)[mode];
        Task_SetNextState(g, task, static_cast<u8>(entry & 0xFF));
      } else {
        w->timer = w->timer - 1;
      }
      break;
    case kNetPhaseLeave: Task_EnterState(g, task); break;
    default: break;
  }
  return 0;
}

}  // namespace

// Loading is cut into stretches by registry levels: it starts by restoring 2, then saves 3, 4, 5
// and 6 in turn, restoring 3, 4 and 5 right after saving them. Moving a load across one of these
// calls puts it under a different level.
GAME_BODY(NetMatch_LoadResources, void, ObjectP task) {
  const NetRulesP rules(NetRules_Get(g));
  const ConfigP c = g_Config.ptr();
  const NetTaskWorkP w = net_task_work(task);

  // The mission: kind 1 (multiplayer) on the rules' stage.
  const s32 kind = 1, stage = rules->stage, variant = 1;
  (*g_DebugSceneRecord)[0] = kind;
  (*g_DebugSceneRecord)[1] = stage;
  (*g_DebugSceneRecord)[2] = variant;
  Config_SetByte327(g, c, kind);
  Config_SetMissionId(g, c, static_cast<u8>(stage));
  Config_SetByte329(g, c, variant);
  Config_SetPlayMode(g, c, 2);
  Net_SetConfigByte321(g, c.addr(), rules->mode);
  Config_SetMissionId(g, c, static_cast<u8>(stage));
  Config_SetByte329(g, c, variant);
  Config_ClearSessionWord(g, c);
  Config_SetSessionWord(g, c, 1);
  Net_SetTaskByte71(g, w, 2);

  // The stage.
  {
    GuestFrame frame(g);
    const Ptr<char> a = frame.alloc<char[64]>().as<char>();
    const Ptr<char> b = frame.alloc<char[64]>().as<char>();
    const Ptr<char> d = frame.alloc<char[64]>().as<char>();
    libc::sprintf(g, a, k_NetStageNameA, kind, stage);
    libc::sprintf(g, b, k_NetStageNameB, kind, stage);
    libc::sprintf(g, d, k_NetStageNameC, kind);
    const CdiRegistryP reg = g_CDI_Registry.ptr();
    CDI_RestoreLevel(g, reg, 2);
    VLM_LoadingScreen_Loop_60Hz(g, d);
    CDI_SaveLevel(g, reg, 3);
    CDI_RestoreLevel(g, reg, 3);
    VLM_LoadingScreen_Loop_60Hz(g, a);
    VLM_LoadingScreen_Loop_60Hz(g, b);
    Mission_Load(g);
  }

  // The aircraft: the local player's, then every other slot's.
  const s32 lives = start_lives(rules);
  const Ptr<AircraftSelBlock> sel(NetAircraft_Get(g));
  const NetSlotsP slots(NetSlots_Get(g));
  const s32 local = Net_GetLocalPlayer(g);
  {
    // The own and the other aircraft use separate sets and name patterns, so a type flown by both
    // sides of this split is loaded through both.
    StartUsed used;
    start_mark(used, sel->records[local], lives);
    start_fill_and_load(g, used, g_NetMatchResData.ptr().begin(), kStartOwnEntries, k_NetOwnModelName,
                        k_NetOwnTextureName);
  }
  {
    StartUsed used;
    for (s32 i = 0; i < 8; ++i) {
      // Skips the local slot and any slot whose first byte has top bits 10, that is 0x80 to 0xBF.
      if (i == local || (slots->entries[i][0] >> 6) == 2) continue;
      // An empty first life rules out the whole slot, whatever its later lives hold.
      if (static_cast<s8>(sel->records[i].aircraft[0]) < 0) continue;
      start_mark(used, sel->records[i], lives);
    }
    start_fill_and_load(g, used, g_NetMatchResSlots.ptr().begin(), kStartOtherEntries, k_NetOtherModelName,
                        k_NetOtherTextureName);
  }

  // The weapons of every human player's lives.
  {
    bool rows[kStartWeaponRows] = {};
    for (s32 i = 0; i < Net_GetPlayerCount(g); ++i) {
      const NetAircraftRecord& r = sel->records[i];
      for (s32 k = 0; k < lives && k < kStartLives; ++k) {
        const s32 a = static_cast<s8>(r.aircraft[k]);
        if (a < 0 || a >= kStartAircraft) continue;
        // NetSync_ApplyRemoteLaunch picks a projectile's row with these same two lookups, so both
        // places must stay in step for remote weapons to be on the preload list.
        start_mark_row(rows, Wpn_GunWeaponRow(g, a));
        const s32 special = Wpn_SlotWeaponRow(g, a, r.extra[k] & 3);
        // Unlike the gun row, a negative special row means nothing to mark and is not mirrored.
        if (special >= 0) start_mark_row(rows, special);
      }
    }
    const Ptr<u8> list = g_NetMatchResNames.ptr().begin();
    for (u32 k = 0; k < kStartWeaponEntries; ++k) list[k] = 0xFF;
    s32 n = 0;
    // Rows go in ascending order and stop at 32; any higher marked rows beyond that are left off
    // the list.
    for (s32 row = 0; row < kStartWeaponRows && n < static_cast<s32>(kStartWeaponEntries); ++row)
      if (rows[row]) list[n++] = static_cast<u8>(row);
    Wpn_PreloadList(g, list, n);
  }

  // The mission's models, the fixed resource, the language pack, the music.
  const CdiRegistryP reg = g_CDI_Registry.ptr();
  CDI_SaveLevel(g, reg, 4);
  CDI_RestoreLevel(g, reg, 4);
  Mission_StartModelPreload(g);
  VLM_LoadingScreen_Loop_60Hz(g, k_NetMatchFixedResource);
  {
    GuestFrame frame(g);
    const Ptr<char> name = frame.alloc<char[64]>().as<char>();
    // The cast to an unsigned byte comes before the limit, so -1 turns into 255 and takes the last
    // name, index 6, instead of indexing before the table.
    const u32 language = std::min<u32>(static_cast<u8>(Config_Language(g, c)), 6);
    libc::sprintf(g, name, k_NetLangPackName, (*k_NetLanguageNames)[language]);
    VLM_LoadingScreen_Loop_60Hz(g, name);
  }
  CDI_SaveLevel(g, reg, 5);
  Net_SetTaskByte71(g, w, 2);
  CDI_RestoreLevel(g, reg, 5);
  Bgm_LoadWithScreen(g, rules->music);
  CDI_SaveLevel(g, reg, 6);
}

// The host flag selects the check count, packet sub-type, handshake call, error code, draw depth,
// window value and next-state table.
GAME_BODY(NetMatch_StartScreenHost, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  return start_screen(g, task, message, true);
}
GAME_BODY_AT_WORD(NetMatch_StartScreenHost, k_NetTaskStates[kNetStateHostStartMatch].addr());

GAME_BODY(NetMatch_StartScreenClient, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  return start_screen(g, task, message, false);
}
GAME_BODY_AT_WORD(NetMatch_StartScreenClient, k_NetTaskStates[kNetStateClientStartMatch].addr());
