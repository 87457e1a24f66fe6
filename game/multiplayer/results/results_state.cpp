// The results state: the exchange of the players' result lines and of the host's scoreboard
// block, the replay of the match, the scoreboard windows, the rank window counting the match's
// rank points, the unlock announcements, then the continuation (the host's state 49, a client's
// 50). One state serves both sides; a client never sorts the scoreboard, it takes the host's.
#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/replay_playback.h"
#include "game/weapons/gun.h"

// Chosen: the announcement messages of the two unlock pages.
PROVISIONAL_VALUE(k_NetAnnounceMessages, std::array<s16, 2>{5470, 5471});

namespace {

// Phases (1 and 43 are the framework's).
constexpr u8 kExchange = 18, kSettle = 17, kClientBlock = 24, kHostAcks = 25, kReplay = 22, kReplayRuns = 14,
             kFadeOut = 23, kBoards = 19, kScoreboard = 10, kCounting = 11, kRankShown = 12, kUnlocks = 20,
             kAnnounce = 13, kLeaving = 21;

constexpr u8 kResultsPacket = 14;
// The exchange in order: each player's own line (14), the host's block (15), and the client's
// empty acknowledgement of it (12).
constexpr u8 kSubLine = 14, kSubBlock = 15, kResultsStateSubAck = 12, kResultsStateNoRefusal = 255;
constexpr s16 kReplyFrames = 150;
constexpr s16 kLineMissing = -2;
constexpr s32 kReplayClass = 42;
constexpr u8 kOverlayResults = 3, kOverlayFaded = 5;
constexpr u8 kSessionKindByte = 6;
constexpr s32 kMusicResults = 2;
constexpr s32 kResultsStateLevelFrontEnd = 5, kLevelResults = 6;
constexpr u32 kBoardDone = 0x1000;
constexpr u32 kStartButton = 0x8;
constexpr s32 kWaitFrames = 6, kNoUnlockFrames = 30, kAnnounceEndFrames = 15;
constexpr s32 kWinMessage = 5458, kDrawMessage = 5460, kLossMessage = 5459, kTeamWinMessage = 5515,
              kTeamLossMessage = 5516, kNoFooterMessage = 5088;
// Chosen: the fade's duration and the footer's depth.
constexpr f32 k_NetResultsFadeFrames = 30.0f;
constexpr f32 k_NetResultsFooterDepth = 0.5f;

NetMatchP results_state_match() { return g_NetMatch.ptr(); }
bool is_host(Game g) { return Net_GetLocalPlayer(g) == 0; }
// The count is used to index the members, players and result lines, so it is held within
// 1..kNetMaxPlayers.
s32 results_state_human_count() { return std::clamp(g_NetSession->player_count, 1, kNetMaxPlayers); }
// The payload of a player's newest packet.
u32 newest_payload(s32 i) {
  const NetPlayerP p = results_state_match().at(&NetMatchBlock::players).begin() + i;
  return p->last + kPacketHeader;
}

void close_windows(Game g, NetTaskWorkP w) {
  for (s32 k = 0; k < 5; ++k) NetWnd_Close(g, w->windows[k]);
  NetWnd_Close(g, w->task_window);
}

// The common way out when the exchange fails. The error code depends on the side: the host has
// lost its players, a client has lost its host.
void results_state_lost(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  close_windows(g, w);
  w->error_code = is_host(g) ? kNetErrorHostLostPlayers : kNetErrorClientLostHost;
  Task_SetNextState(g, task, kNetStateError);
}

void results_state_enter(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  NetWnd_Show(g, w);
  Net_SetConfigByte321(g, g_Config.addr, kSessionKindByte);
  Menu_OverlaySetMode(g, kOverlayResults);
  *g_NetResultsMessage = -1;
  *g_NetResultsPage = 255;
  // Clears the item rows and columns so that the boards do not start from those of an earlier
  // match.
  libc::memset(g, g_NetResultItems.ptr(), 0, sizeof(NetResultItems));
  // Every line is marked missing first and the local one stored after it; the other way round the
  // player's own line would be marked missing too.
  for (s32 i = 0; i < kNetMaxPlayers; ++i) g_NetResults->lines[i].deaths = kLineMissing;
  NetResults_StoreLocalLine(g);
  for (s32 i = 0; i < results_state_human_count(); ++i) {
    // Carries the session's absence flags over to the match's player records before the first
    // check for replies.
    if (g_NetSession->members[i].absent) g_NetMatch->players[i].lost = 1;
  }
  Net_SetPhase(g, results_state_match(), kReplyFrames);
  // The slot goes into an address calculation below, so it is clamped first. Slot 2 sends the 8
  // bytes at offset 16 of the lines.
  const s32 local = std::clamp(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1);
  Net_SetPacket(g, results_state_match(), kResultsPacket, kSubLine, sizeof(NetResultLine),
                g_NetResults.ptr().at(&NetResults::lines).begin().addr() + sizeof(NetResultLine) * local);
  w->phase = kExchange;
}

void open_boards(Game g, ObjectP task) {
  // The order matters: the front-end level is restored, the music loaded on top of it, and only
  // then is the result saved as the results level. Playing comes last because it needs the loaded
  // music.
  CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kResultsStateLevelFrontEnd);
  Bgm_LoadWithScreen(g, kMusicResults);
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), kLevelResults);
  Bgm_PlayFromTable(g, kMusicResults);
  // Teams are tested before the mode, so a team match in mode 1 gets the team board.
  if (g_NetRules->team) {
    NetResults_OpenTeamBoard(g, task);
  } else if (g_NetRules->mode == 1) {
    NetResults_OpenMode1Board(g, task);
  } else {
    NetResults_OpenSoloBoard(g, task);
  }
  TrackRec_SpawnProxies(g, task, g_NetRules->team, Net_GetLocalTeam(g));
  TrackRec_SetProxyMode(g, 1);
  {
    GuestFrame frame(g);
    // The call returns the two thresholds through guest pointers, so they need guest stack space.
    // They are copied to g_NetResultsIdle because the frame ends with this block, while the leave
    // phase reads them many frames later.
    const Ptr<s32> idle = frame.alloc<s32>(2);
    os::sceCtrlGetIdleCancelThreshold(g, idle, idle + 1);
    *g_NetResultsIdle[0] = idle[0];
    *g_NetResultsIdle[1] = idle[1];
  }
  os::sceCtrlSetIdleCancelThreshold(g, 0, 0);
}

void start_rank_window(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  for (s32 k = 0; k < 4; ++k) {
    // Only window slots 0 to 3, the boards, get the flag; slot 4 belongs to the rank window opened
    // at the end.
    if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), w->windows[k])) Menu_SetWindowFlags(g, o, kBoardDone);
  }
  const s32 local = std::clamp(Net_GetLocalPlayer(g), 0, kNetSlots - 1);
  // The match's rank points are settled from the player's placing before the counting, which reads
  // them, can begin.
  NetStats_SettleRankPoints(g, g_NetResults->rank[local], g_NetSession->player_count);
  const NetResultsWorkP r = results_work(task);
  const Ptr<MpProgress> p = mp_progress();
  // Counting starts at the saved total and the saved rank. These fields are set before the window
  // opens, because the counting and the insignia both read them.
  r->shown_points = 0;
  r->shown_total = static_cast<s32>(p->rank_points);
  r->shown_rank = std::min(p->rank, kNetTopRank);
  r->step_delay = 0;
  NetResults_OpenRankWindow(g, task);
}

// The first announcement page with new unlocks from `page` on (pages 0 and 1), or -1.
s32 next_page(ObjectP task, s32 page) {
  const NetResultsWorkP r = results_work(task);
  for (; page < 2; ++page) {
    if ((page == 0 ? r->new_a : r->new_b) > 0) return page;
  }
  return -1;
}

// Leaves the message as it is: the draw code closes the footer in the leaving phase without
// reading it.
void end_announcements(NetTaskWorkP w) {
  w->timer = kAnnounceEndFrames;
  w->phase = kLeaving;
}

// Runs one phase per frame. Both sides exchange lines, then part at kSettle: the host builds and
// sends the block and waits for acknowledgements, a client waits for the block and answers it.
// They meet again at kReplay and follow the same phases until kLeaving picks the continuation
// state for each side.
void results_state_update(Game g, ObjectP task) {
  const NetTaskWorkP w = net_task_work(task);
  switch (w->phase) {
    case kNetPhaseEnter: results_state_enter(g, task); break;
    case kExchange: {
      const s32 r = Net_HostCollectReplies(g, results_state_match(), kResultsPacket, kSubLine, kResultsStateNoRefusal);
      // -1 ends the state with an error and 1 means the lines are in; any other value keeps the
      // phase waiting for the next frame.
      if (r == -1) {
        results_state_lost(g, task);
      } else if (r == 1) {
        const s32 local = Net_GetLocalPlayer(g);
        for (s32 i = 0; i < results_state_human_count(); ++i) {
          // The local line is already in the table, put there by NetResults_StoreLocalLine on
          // entry.
          if (i == local) continue;
          libc::memcpy(g, g_NetResults.ptr().at(&NetResults::lines).begin() + i, Ptr<const void>(newest_payload(i)),
                       sizeof(NetResultLine));
        }
        w->timer = kWaitFrames;
        w->phase = kSettle;
      }
      break;
    }
    case kSettle:
      // A timer of 6 counts down for six updates and the phase moves on at the seventh. kLeaving
      // counts the same way.
      if (w->timer > 0) {
        w->timer -= 1;
      } else if (!is_host(g)) {
        w->phase = kClientBlock;
      } else {
        // The block sent next is a view of bytes 32 to 119 of g_NetResults, so the tables must be
        // built before the packet is set.
        NetResults_Build(g);
        Net_SetPacket(g, results_state_match(), kResultsPacket, kSubBlock, kNetResultBlockBytes, g_NetResultBlock.addr);
        w->phase = kHostAcks;
      }
      break;
    case kClientBlock: {
      const s32 r = Net_CheckHostMessage(g, results_state_match(), kResultsPacket, kSubBlock, kResultsStateNoRefusal);
      if (r == -1) {
        results_state_lost(g, task);
      } else if (r == 1) {
        // Player 0 is the host. Copying into the view replaces the scores, order, placings and
        // states in g_NetResults, so the client shows the host's tables; the lines before the
        // block stay as they are.
        libc::memcpy(g, g_NetResultBlock.ptr(), Ptr<const void>(newest_payload(0)), kNetResultBlockBytes);
        // The acknowledgement carries no data. The client starts its replay without a further
        // reply, while the host stays in kHostAcks until the acknowledgements are collected.
        Net_SetPacket(g, results_state_match(), kResultsPacket, kResultsStateSubAck, 0, 0);
        w->phase = kReplay;
      }
      break;
    }
    case kHostAcks: {
      const s32 r = NetHost_CollectAcks(g, results_state_match(), kResultsPacket, kResultsStateSubAck);
      if (r == -1) {
        results_state_lost(g, task);
      } else if (r == 1) {
        w->phase = kReplay;
      }
      break;
    }
    case kReplay:
      Gun_InitPlayback(g);
      Obj_SpawnClass(g, kReplayClass, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);
      Replay_Start(g, 0, 1, 0);
      w->phase = kReplayRuns;
      break;
    case kReplayRuns:
      if (Replay_IsFinished(g) == 1) {
        Obj_SetRunMode(g, 0);
        Obj_KillList(g, 1);
        w->phase = kFadeOut;
      }
      break;
    case kFadeOut:
      Fade_Start(g, g_Fader.ptr(), 2, k_NetResultsFadeFrames);
      Menu_OverlaySetMode(g, kOverlayFaded);
      w->phase = kBoards;
      break;
    case kBoards:
      // The boards open only after the fade begun in the previous phase has ended, and only once,
      // because the phase changes in the same update.
      if (!Fade_IsRunning(g, g_Fader.ptr())) {
        open_boards(g, task);
        w->phase = kScoreboard;
      }
      break;
    case kScoreboard:
      if (Input_IsConfirmPressed(g, 1)) {
        start_rank_window(g, task);
        w->phase = kCounting;
      }
      break;
    case kCounting:
      // The count advances before the button is read, and a press skips the rest. The next phase
      // puts the final numbers in place either way.
      if (NetResults_UpdateRankWindow(g, task) || Input_IsConfirmPressed(g, 1)) w->phase = kRankShown;
      break;
    // The final form is set again in each frame of this phase and the message stays the same: a
    // promotion message or -1.
    case kRankShown:
      *g_NetResultsMessage = NetResults_FinishRankWindow(g, task);
      if (Input_IsConfirmPressed(g, 1)) {
        w->timer = kWaitFrames;
        close_windows(g, w);
        w->phase = kUnlocks;
      }
      break;
    case kUnlocks:
      // close_windows was called a phase earlier, but the unlock check waits until the rank
      // window's object is really gone.
      if (Obj_FromHandle(g, g_ObjectTable.ptr(), w->windows[4])) break;
      // The order is fixed: empty the list, queue this match's unlocks, then count them. Without
      // the clearing, ids left from before would be announced again.
      Config_ClearNewUnlocks(g, g_Config.ptr());
      NetResults_CheckUnlocks(g, task);
      if (Config_GetNewUnlockCount(g, g_Config.ptr()) > 0) {
        NetResults_CountNewUnlocks(g, task);
        // The list can hold only ids outside both groups. Then next_page gives -1 and page 0 is
        // used, so the message index stays valid.
        const s32 page = std::max(next_page(task, 0), 0);
        *g_NetResultsPage = static_cast<u8>(page);
        *g_NetResultsMessage = *k_NetAnnounceMessages[static_cast<u32>(page)];
        w->phase = kAnnounce;
      } else {
        w->timer = kNoUnlockFrames;
        w->phase = kLeaving;
      }
      break;
    case kAnnounce: {
      const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP(0u));
      // Start ends the announcements at once, even with a second page pending; confirm goes
      // through them page by page.
      if (pad->pressed & Input_GetMask(g, g_Input.ptr()) & kStartButton) {
        end_announcements(w);
      } else if (Input_IsConfirmPressed(g, 1)) {
        // From page 0 only page 1 is still tried, and from page 1 the search begins at 2 and gives
        // -1, which ends the announcements.
        const s32 page = next_page(task, *g_NetResultsPage + 1);
        if (page < 0) {
          *g_NetResultsMessage = -1;
          end_announcements(w);
        } else {
          *g_NetResultsPage = static_cast<u8>(page);
          *g_NetResultsMessage = *k_NetAnnounceMessages[static_cast<u32>(page)];
        }
      }
      break;
    }
    case kLeaving:
      if (w->timer > 0) {
        w->timer -= 1;
      } else {
        Task_SetNextState(g, task, is_host(g) ? kNetStateHostContinue : kNetStateClientContinue);
      }
      break;
    case kNetPhaseLeave:
      // The leave phase repeats until the first board's window no longer exists; only then are the
      // thresholds set back and the next state entered.
      if (!Obj_FromHandle(g, g_ObjectTable.ptr(), w->windows[0])) {
        os::sceCtrlSetIdleCancelThreshold(g, *g_NetResultsIdle[0], *g_NetResultsIdle[1]);
        Task_EnterState(g, task);
      }
      break;
    default: break;
  }
}

// The draw bit counts only for a side whose own bit is set. In a match without teams, result 0x11
// gives slot 0 the draw message 5460 and slot 1 the loss message 5459. Teams have their own win
// and loss messages but share the one for a draw.
s32 outcome_message(Game g) {
  const u32 result = NetMatch_GetResultByte(g);
  const bool team = g_NetRules->team != 0;
  const s32 bit = team ? Net_GetLocalTeam(g) : Net_GetLocalPlayer(g);
  const bool won = bit >= 0 && bit < 8 && (result & (1u << bit));
  if (!won) return team ? kTeamLossMessage : kLossMessage;
  if (result & 0x10) return kDrawMessage;
  return team ? kTeamWinMessage : kWinMessage;
}

void show_footer(Game g, s32 message, s32 mode) {
  Gfx_BeginObject(g, g_Gfx.ptr(), k_NetResultsFooterDepth);
  Menu_ShowMesString(g, k_NetScreenMesGroup, message, mode);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void results_state_draw(Game g, ObjectP task) {
  const u8 phase = net_task_work(task)->phase;
  const s32 footer = *g_NetResultsMessage;
  switch (phase) {
    case kReplayRuns: Replay_DrawOverlay(g); break;
    // The outcome is worked out afresh from the result byte at each draw; g_NetResultsMessage is
    // still -1 in this phase.
    case kScoreboard: show_footer(g, outcome_message(g), kMesOpen); break;
    case kCounting:
    // While the points count the message is -1, so 5088 is shown. A promotion message takes its
    // place once the final form is set.
    case kRankShown: show_footer(g, footer == -1 ? kNoFooterMessage : footer, kMesOpen); break;
    case kAnnounce: show_footer(g, footer, footer == -1 ? kMesClose : kMesOpen); break;
    case kSettle:
    case kBoards:
    case kUnlocks:
    // The phases between two screens close the footer, so an old message does not stay up while
    // windows change.
    case kLeaving: show_footer(g, -1, kMesClose); break;
    default: break;
  }
  // Called in every phase, since the function itself returns early when there is no rank window or
  // the window is not in a state to show it.
  NetResults_DrawRankInsignia(g, task);
}

}  // namespace

GAME_BODY(NetFlow_ResultsState, s32, ObjectP task, u8 message, s32 argument) {
  // Messages other than these two do nothing, and the result is 0 in every case.
  if (message == MSG_DRAW25) {
    results_state_draw(g, task);
  } else if (message == MSG_UPDATE) {
    // The wait counter is advanced last, so an update sees the value from the frame before; the
    // promotion label's blinking runs on it.
    TrackRec_UpdateProxies(g);
    results_state_update(g, task);
    NetTask_TickWaitAnim(g, net_task_work(task));
  }
  return 0;
}
// Puts the function into the state table's entry for the host's results; the binder below does the
// same for the client's entry.
GAME_BODY_AT_WORD(NetFlow_ResultsState, k_NetTaskStates[kNetStateHostResults].addr());
// The client's results state is the same function.
static const FuncWordBinder NetFlow_ResultsState_client_word_registrar{
    k_NetTaskStates[kNetStateClientResults].addr(), GAME_FN_TYPE(NetFlow_ResultsState)::addr, "NetFlow_ResultsState",
    &GAME_FN_TYPE(NetFlow_ResultsState)::template thunk<&NetFlow_ResultsState_body>};
