// The result sequences the mission tick runs in state 3, and the transition of state 1. Each
// is one tick per call; the sequence counter of the work block (the transition counter for the
// transition) is its clock. At the end of a result sequence the work block's result byte is set,
// and from then on the front end takes the result.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/flow.h"
#include "game/hud/hud.h"
#include "game/mission/radio.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// The fade of every sequence (chosen: it runs the 30 mission ticks the sequences leave it). A
// fade's duration counts the fader's 60 Hz ticks, two a mission tick.
constexpr u8 kFadeOut = 1;
constexpr f32 kSequenceFade = 60.0f;

constexpr u32 kClearSound = 0x30000015;
constexpr u32 kEndSound = 0x30000016;
constexpr s32 kFadeLead = 30;  // ticks from the fade to the end of a sequence
constexpr s32 kSequenceCounterTop = 0x7FFF;
constexpr s32 kStartEndLength = 60;  // a clear by START: no fanfare, 60 ticks
constexpr s32 kStartEndFade = 30;
constexpr s32 kTimeUpFlash = 19;
constexpr s32 kRadioTick = 30;
constexpr s32 kFailureTune = 26;
constexpr s32 kScreenCampaign = 12;
constexpr s32 kScreenSpecial = 22;
constexpr u32 kSequencesPlayerLost = 0x8000;  // the player object's flag word (+140)
constexpr s16 kTransitionScene = 30;
constexpr s16 kTransitionEnd = 33;

MissionWorkP sequences_work() { return g_MissionWork.ptr(); }

void stop_music_and_sounds(Game g) {
  const s8 mode = Config_GetPlayMode(g, g_Config.ptr());
  if (mode != 0 && mode != 1) return;
  Bgm_Stop(g, 0);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
}

s8 screen(Game g) { return Nav_GetScreen(g, g_Nav.addr); }

// The radio message of the end sequence and its speaker; message 0 for none.
std::pair<s32, s8> end_message(Game g, u32 flags) {
  const s8 launch = Config_GetByte340(g, g_Config.ptr());
  if (launch != 0) {
    if (!(flags & MISSIONF_TIME_UP)) return {0, 0};
    switch (launch) {
      case 1: return {8416, 6};
      case 3: return {8479, 6};
      case 5: return {8539, 6};
      default: return {0, 0};
    }
  }
  if (!(Mission_GetFlagsLow(g) & (MISSIONF_PLAY_MODE0 | MISSIONF_PLAY_MODE1))) return {0, 0};
  const s8 index = sequences_work()->mission_index;
  if (index == 22 || index == 24 || index == 25) return {0, 0};
  if (flags & MISSIONF_LOST_VARIANT) return {8203, 4};
  if (flags & MISSIONF_LOST) return {8204, 4};
  if (flags & MISSIONF_OUT_OF_AREA) return {8216, 4};
  if (flags & MISSIONF_TIME_UP) return {8205, 4};
  return {0, 0};
}

}  // namespace

GAME_BODY(Mission_ClearSequence, s32) {
  const MissionWorkP w = sequences_work();
  s32 c = w->sequence_counter;
  s32 fade_tick;
  if (c == 0) {
    if (w->flags & MISSIONF_START_END) {
      *g_MissionSeqLength = kStartEndLength;
      fade_tick = kStartEndFade;
    } else {
      const s32 id = Campaign_GetSpecialFlash(g, Config_GetByte340(g, g_Config.ptr()), 1);
      if (id >= 0) Hud_StartSlotFlash(g, id & 0xFF, 0);
      Player_PlaySe(g, kClearSound);
      const Ptr<MissionHeader> h =
          Ptr<MissionHeader>(omd_record(g, g_MissionScript.addr, kSecHeader1, 0, sizeof(MissionHeader)));
      fade_tick = h ? h->clear_delay : 0;
      // The sequence counter is 16 bits: a length past its top would never be reached, and the
      // cleared mission would never end (a clear delay from the disc within 30 of the top).
      *g_MissionSeqLength = std::min<s32>(fade_tick + kFadeLead, kSequenceCounterTop);
    }
  } else {
    fade_tick = *g_MissionSeqLength - kFadeLead;
  }
  const s32 length = *g_MissionSeqLength;
  c += 1;
  w->sequence_counter = static_cast<s16>(c);
  if (c == fade_tick) {
    Fade_Start(g, g_Fader.ptr(), kFadeOut, kSequenceFade);
    stop_music_and_sounds(g);
  }
  if (c + 1 == length) {
    stop_music_and_sounds(g);
    const s8 s = screen(g);
    if (s == kScreenCampaign) {
      Mission_PlayEventScene(g, Campaign_GetMissionScene(g, Config_GetMissionId(g, g_Config.ptr()), 2));
    } else if (s == kScreenSpecial) {
      Mission_PlayEventScene(g, Campaign_GetSpecialScene(g, 1));
    }
  }
  if (c < length) return 1;
  w->result = MISSION_RESULT_CLEARED;
  if (c == length) Mission_AwardClear(g);
  return 0;
}

GAME_BODY(Mission_EndSequence, s32) {
  const MissionWorkP w = sequences_work();
  s32 c = w->sequence_counter;
  if (c == 0) {
    Player_PlaySe(g, kEndSound);
    if (w->flags & MISSIONF_TIME_UP) {
      Hud_StartSlotFlash(g, kTimeUpFlash, 0);
    } else {
      Hud_StartSlotFlash(g, Campaign_GetSpecialFlash(g, Config_GetByte340(g, g_Config.ptr()), 2) & 0xFF, 0);
    }
    // A counter end condition has set a delay of its own.
    if (!(w->flags & MISSIONF_COUNTER_END)) w->end_delay = kMissionEndDelay;
  }
  c += 1;
  w->sequence_counter = static_cast<s16>(c);
  const u32 flags = w->flags;
  const bool lost = flags & (MISSIONF_LOST | MISSIONF_LOST_VARIANT);
  if (c == kRadioTick && (Mission_GetFlagsLow(g) & 0x7)) {
    if (lost && Config_GetByte340(g, g_Config.ptr()) == 0) Bgm_PlayByName(g, kFailureTune, -1);
    const auto [message, speaker] = end_message(g, flags);
    if (message != 0) Radio_Queue(g, message, speaker, 7, 0, 150, 240, 21, 95, 1);
  }
  if (w->end_delay == c + kFadeLead) Fade_Start(g, g_Fader.ptr(), kFadeOut, kSequenceFade);
  if (w->end_delay == c + 1 && screen(g) == kScreenCampaign) {
    s32 scene = Campaign_GetMissionScene(g, Config_GetMissionId(g, g_Config.ptr()), 3);
    // The failure scene plays only for a phase-2 mission that ends with the player flying.
    if (lost || w->phase2_counter == 0 || ((*g_PlayerTransform)->frame_flags & kSequencesPlayerLost)) scene = -1;
    Mission_PlayEventScene(g, scene);
  }
  if (c < w->end_delay) return 1;
  w->result = MISSION_RESULT_ENDED;
  return 0;
}

GAME_BODY(Mission_PhaseTransition, s32) {
  const s32 scene = Campaign_GetMissionScene(g, Config_GetMissionId(g, g_Config.ptr()), 1);
  if (scene < 0) {
    Radio_StopAll(g);
    return 1;
  }
  const MissionWorkP w = sequences_work();
  const s16 c = w->transition_counter;
  if (c == 0) Fade_Start(g, g_Fader.ptr(), kFadeOut, kSequenceFade);
  if (c == kTransitionScene) Mission_PlayEventScene(g, scene);
  if (c == kTransitionEnd) return 1;
  w->transition_counter = static_cast<s16>(c + 1);
  return 0;
}
