// Round control: what every battle mode's screens call to set a round up, start it and tear it
// down, the in-match menu that START opens, and the round result on the HUD.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/hud/hud.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/flow/sortie.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/replay/replay.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

constexpr u32 kControlRoundObject = 120;  // flow object: an object of the round, dying at the end
constexpr u32 kControlMenuHandle = 124;   // flow object: the in-match menu
constexpr u32 kControlStartButton = 0x8;
constexpr s32 kControlMenuClass = 16;
constexpr u8 kControlChoiceLeave = 7, kControlChoiceBack = 1;
constexpr u32 kControlSendStateBytes = kPacketHeader + 64;  // the cannon bytes in the send buffer
constexpr u32 kControlConfigWord272 = 272;

// Resolves the stored handle on each call instead of keeping a pointer. A null result is what
// NetMatch_PollMenu takes as no menu on screen.
ObjectP control_menu(Game g, ObjectP controller) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), controller.load<u32>(kControlMenuHandle));
}

}  // namespace

GAME_BODY(Config_GetWord256, s32, ConfigP c) { return static_cast<s32>(c->word256); }
GAME_BODY(Config_SetWord272, void, ConfigP c, s32 value) { c.store<s32>(kControlConfigWord272, value); }
GAME_BODY(Net_ClearMatchFlag2, void, NetMatchP match) { match->flags = static_cast<u8>(match->flags & ~NET_POLLING); }
GAME_BODY(Net_ClearMatchFlag4, void, NetMatchP match) { match->flags = static_cast<u8>(match->flags & ~NET_SENDING); }

GAME_BODY(NetStats_ClearSavedTotals, void, ConfigP c) {
  for (u32 k = 0; k < 4; ++k) c->counters[k] = 0;
}

GAME_BODY(NetMatch_ResetState, void) {
  const ConfigP c = g_Config.ptr();
  c->kill_value_total = 0;
  // This is the count of lives the local player has lost: the frame steps compare it with the
  // rules' life limit and NetMatch_GetRespawnSelection picks the next aircraft from it, so a round
  // has to begin at zero.
  c->word256 = 0;
  NetStats_ResetScores(g);
  NetStats_ResetCounters(g);
  NetMatch_ClearSpareCounter(g);
  NetMatch_ClearTeamWords(g);
  NetMatch_ClearTeamBytes(g);
  NetObj_ClearCaptureCounts(g);
  NetMatch_ClearPlayerFlags(g);
  g_NetMatchState->result = 0;
  // Goes back to 0 in steps_decided once the round has an outcome.
  g_NetMatchState->running = 1;
}

GAME_BODY(NetMatch_Reset, void, ObjectP controller) {
  (void)controller;
  Menu_OverlaySetMode(g, 2);
  const NetMatchP match = g_NetMatch.ptr();
  Net_ClearMatchFlag2(g, match);
  Net_ClearMatchFlag4(g, match);
  NetMatch_ResetState(g);
  NetObj_ResetState(g);
  NetMatch_SetStatusByte1(g, 0);
  NetMatch_SetStatusByte2(g, 0);
  NetMatch_SetStatusByte3(g, 0);
  // The phase byte stays at 255 between this reset and NetMatch_StartRound, which sets it to 0.
  NetMatch_SetPhaseByte(g, 255);
  NetMatch_SetStatusByte4(g, 0);
  for (u8& b : match->send) b = 0;
  // Has to come after the loop that zeroes the whole send buffer, which would otherwise wipe these
  // bytes: the cannon part starts out as 0xFF, not 0.
  for (u32 k = 0; k < kNetCannonBytes; ++k) match->send[kControlSendStateBytes + k] = 0xFF;
  const Ptr<u8> records = g_NetSyncRecords.ptr().as<u8>(), cleared = g_NetSyncCleared.ptr().as<u8>();
  for (u32 k = 0; k < sizeof(NetSyncRecord) * 256; ++k) records[k] = 0;
  for (u32 k = 0; k < 16384; ++k) cleared[k] = 0;
  Menu_ShowMesString(g, k_NetMatchMesFile, -1, -1);
}

GAME_BODY(NetMatch_StartRound, void, ObjectP controller) {
  const NetTaskWorkP w = net_task_work(controller);
  w->request_pending = 0;
  w->step = 0;
  const NetRulesP rules(NetRules_Get(g));
  Bgm_PlayFromTable(g, rules->music);
  // The recorder is reset before its flag is set and before the replay begins, so nothing of the
  // new round is recorded ahead of the reset.
  TrackRec_Reset(g, g_TrackRec.ptr());
  TrackRec_SetFlag7384(g, g_TrackRec.ptr());
  Replay_BeginRecording(g);
  const NetMatchP match = g_NetMatch.ptr();
  for (s32 i = 0; i < Net_GetPlayerCount(g); ++i)
    NetMatch_ClearPlayerStatus(g, match.at(&NetMatchBlock::players).begin() + i);
  NetStats_ResetRankPoints(g);
  NetStats_StartTimer(g);
  const ConfigP c = g_Config.ptr();
  NetStats_ClearSavedTotals(g, c);
  Config_SetFlag336(g, c, 1);
  // A leave choice (7) still standing here from an earlier round would make the first
  // NetMatch_PollMenu report a quit.
  Config_SetByte337(g, c, 0);
  NetMatch_SetRoundTimeLimit(g, NetRules_GetValue2(g));
  NetMatch_SetPhaseByte(g, 0);
  Menu_OverlaySetMode(g, 3);
  Fade_Start(g, g_Fader.ptr(), 2, static_cast<f32>(k_NetRoundFadeIn));
}

// Undoes what NetMatch_StartRound switched on (config flag 336, the track recorder's flag, the
// replay recording), then silences the sound and removes the round's objects.
GAME_BODY(NetMatch_EndRound, void, ObjectP controller) {
  const ConfigP c = g_Config.ptr();
  Net_SetConfigByte321(g, c.addr(), 6);
  Config_SetFlag336(g, c, 0);
  TrackRec_ClearFlag7384(g, g_TrackRec.ptr());
  NetMatch_CloseEndWindow(g, controller);
  Replay_EndRecording(g);
  Bgm_Resume(g, 0);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  Obj_KillList(g, 1);
  // The stored handle is 0 when the round object could not be spawned, so the lookup is tested
  // first. The object is put in its dying state rather than removed on the spot.
  if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), controller.load<u32>(kControlRoundObject)))
    Obj_SetState(g, o, OBJ_DYING);
  const NetMatchP match = g_NetMatch.ptr();
  Net_SetMatchFlag2(g, match);
  Net_SetMatchFlag4(g, match);
}

// Returns 7 in the frame a leave choice is picked up from config byte 337, and 0 in all other
// cases. The frame steps act on the 7 by switching to their quit state.
GAME_BODY(NetMatch_PollMenu, s32, ObjectP controller) {
  s32 result = 0;
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const ConfigP c = g_Config.ptr();
  // START must be newly pressed and also allowed by the input mask. A frame that passes this test
  // skips the choice branches below, so a choice standing in byte 337 waits for the next call.
  if ((pad->pressed & kControlStartButton) != 0 && (Input_GetMask(g, g_Input.ptr()) & kControlStartButton) != 0) {
    if (!control_menu(g, controller)) {
      GuestFrame frame(g);
      const Ptr<s32> user = frame.alloc<s32>();
      *user = 1;
      const ObjectP menu =
          Obj_SpawnClass(g, kControlMenuClass, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), user.addr());
      // A failed spawn stores 0, so the next START finds no menu and tries again.
      controller.store<u32>(kControlMenuHandle, menu ? Obj_ToHandle(g, g_ObjectTable.ptr(), menu) : 0u);
      g_NetMatchState->menu_open = 1;
    }
  } else if (c->byte337 == kControlChoiceLeave) {
    result = kControlChoiceLeave;
    // Cleared at once so that one choice is reported as one quit.
    Config_SetByte337(g, c, 0);
    g_NetMatchState->menu_open = 0;
  } else if (c->byte337 == kControlChoiceBack) {
    g_NetMatchState->menu_open = 0;
  }
  return result;
}

GAME_BODY(NetMatch_ShowRoundResult, void, u8 result) {
  if ((result & kRoundTimeUp) != 0) Hud_StartSlotFlash(g, 19, 0);
  const NetRulesP rules(NetRules_Get(g));
  // The low bits of the result stand for teams in a team round and for players otherwise, so the
  // bit to test is chosen the same way.
  const s32 own = rules->team != 0 ? Net_GetLocalTeam(g) : Net_GetLocalPlayer(g);
  s32 message = 21;
  // The range test comes first because a negative shift count is undefined. For example, own 2
  // with result 0x04 finds its bit set and keeps message 21. The draw message needs the own bit
  // too: someone outside the tie gets 22 even when the round is a draw.
  if (own < 0 || own > 7 || ((result >> own) & 1) == 0)
    message = 22;
  else if ((result & kRoundDraw) != 0)
    message = 20;
  Hud_StartSlotFlashLong(g, message, 1);
}
