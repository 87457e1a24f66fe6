#include "game/patches/game_facts.h"

#include <cstdio>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/frame_driver.h"
#include "game/flow/front_end.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/movie/movie.h"
#include "game/flow/sequence.h"
#include "game/frontend/briefing/briefing.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/patches/hook.h"
#include "game/player/player.h"

namespace {
constexpr u8 kScreenFlight = 12, kScreenFlightAlt = 22;
constexpr u8 kViewCockpit = 1;
// The front end's screens a scripted run dumps, and the sequence's boot-load state. The results
// are screen 27, or 19 where the replay of a won mission hands over.
constexpr u8 kScreenBriefing = 10, kScreenHangar = 11, kScreenResults = 27, kScreenWonResults = 19;
constexpr s32 kSeqBootLoad = 1;
// Presented frames a screen's moment holds before its picture: past the front end's fade-in.
constexpr u32 kMomentScreenSettle = 30;
// The briefing's windows open once the files its screen loads are in: its picture waits for them.
constexpr u32 kMomentBriefingSettle = 60;
// The flight's picture is taken two seconds into the flight, not at the first frame that follows
// the loading screen.
constexpr u32 kMomentFlightSettle = 60;
// The flight from the first target destroyed on: its destruction has just exploded. The picture
// is taken about a quarter of a second after the kill, while the flame still rises from the wreck.
constexpr u32 kMomentExplosionSettle = 16;
// The current screen's object, found from its handle as Obj_FromHandle finds it; null when the
// handle names none.
ObjectP current_screen_object() {
  const u32 handle = g_Nav->screen_handle;
  const ObjMgrP m = g_ObjectTable.ptr();
  const s32 slot = static_cast<s32>(handle & 0xFFF);
  if (handle < kObjHandleMinimum || slot >= m->capacity) return ObjectP{};
  const ObjectP o(m->pool.addr() + static_cast<u32>(slot * m->stride));
  return o->serial == (handle >> 12) ? o : ObjectP{};
}

// While the player browses its markers the briefing goes on only with START: confirm and cancel
// do nothing in that state.
bool briefing_waits_for_start(u8 screen) {
  if (screen != kScreenBriefing || g_Nav->change != 0) return false;
  const ObjectP o = current_screen_object();
  return o && object_work<BriefWork>(o)->state == kBriefBrowse;
}

}  // namespace

InputGameState game_input_state(const u8* ram) {
  if (!ram) return {};
  const s32 player = patch_in_user_ram(g_PlayerTransform->addr()) ? 1 : 0;
  const u8 screen = load<u8>(g_Nav.addr + kNavScreenByte);
  const s32 in_flight = player && (screen == kScreenFlight || screen == kScreenFlightAlt);
  return InputGameState{in_flight,
                        in_flight && *g_ObjRunMode == 0,
                        screen,
                        player,
                        g_Config->view_mode == kViewCockpit ? 1 : 0,
                        briefing_waits_for_start(screen) ? 1 : 0};
}

u32 game_movie_frame_count(u8* ram) { return ram ? static_cast<u32>(*g_movieFrameCount) : 0; }

MissionOutcome game_mission_outcome(const u8* ram) {
  if (!ram || g_MissionWork->result == MISSION_RESULT_NONE) return MissionOutcome::kNone;
  const u32 flags = g_MissionWork->flags & kMissionResultMask;
  if (flags & MISSIONF_CLEARED) return MissionOutcome::kWon;
  return flags ? MissionOutcome::kLost : MissionOutcome::kNone;
}

CtrlEvent game_script_event(const u8* ram, std::string_view name) {
  constexpr std::string_view kScreen = "screen ";
  enum { kAircraft, kWon, kLost, kScreenIs } what;
  s32 screen = -1;
  if (name == "aircraft") {
    what = kAircraft;
  } else if (name == "mission won") {
    what = kWon;
  } else if (name == "mission lost") {
    what = kLost;
  } else if (name.starts_with(kScreen) && name.size() > kScreen.size() && name.size() <= kScreen.size() + 3) {
    screen = 0;
    for (const char c : name.substr(kScreen.size())) {
      if (c < '0' || c > '9') return CtrlEvent::kUnknown;
      screen = screen * 10 + (c - '0');
    }
    if (screen > 255) return CtrlEvent::kUnknown;
    what = kScreenIs;
  } else {
    return CtrlEvent::kUnknown;
  }
  if (!ram) return CtrlEvent::kNotYet;
  bool come = false;
  switch (what) {
    case kAircraft: come = game_input_state(ram).in_flight_screen != 0; break;
    case kWon: come = game_mission_outcome(ram) == MissionOutcome::kWon; break;
    case kLost: come = game_mission_outcome(ram) == MissionOutcome::kLost; break;
    case kScreenIs: come = load<u8>(g_Nav.addr + kNavScreenByte) == screen; break;
  }
  return come ? CtrlEvent::kCome : CtrlEvent::kNotYet;
}

GameMoment game_moment(const u8* ram) {
  if (!ram) return {};
  if (*g_SeqState == kSeqBootLoad) return {"loading", kMomentScreenSettle};
  // A screen is at its moment once its change is over and the screen fade has run: while the
  // navigation changes screens (loads, fades out and in) the picture is the change's.
  const bool screen_settled = g_Nav->change == 0 && !(g_Fader->flags & kFadeRunning);
  const u8 screen = load<u8>(g_Nav.addr + kNavScreenByte);
  if (!screen_settled && screen != kScreenFlight && screen != kScreenFlightAlt) return {};
  switch (screen) {
    case kScreenTitle: return {"title", kMomentScreenSettle};
    case kScreenBriefing: return {"briefing", kMomentBriefingSettle};
    case kScreenHangar: return {"hangar", kMomentScreenSettle};
    case kScreenResults:
    case kScreenWonResults: return {"results", kMomentScreenSettle};
    default: break;
  }
  if (!game_input_state(ram).flying) return {};
  if (g_MissionWork->target_tally > 0) return {"explosion", kMomentExplosionSettle};
  return {"flight", kMomentFlightSettle};
}

u32 game_heap_free(const u8* ram) {
  using libc::g_LibcHeap, libc::HeapBlock, libc::kHeapCheck, libc::kHeapReady;
  if (!ram || g_LibcHeap->state != kHeapReady) return 0;
  const u32 end = g_LibcHeap->end;
  u32 free_total = 0;
  for (u32 at = g_LibcHeap->base; at < end && patch_in_user_ram(at);) {
    const Ptr<HeapBlock> b(at);
    if (b->check != (at ^ kHeapCheck) || b->size < sizeof(HeapBlock) || b->size > end - at) break;
    if (!b->used) free_total += b->size;
    at += b->size;
  }
  return free_total;
}

void game_moment_note(const u8* ram, char* out, u32 cap) {
  if (!out || cap == 0) return;
  if (!ram) {
    *out = 0;
    return;
  }
  const MissionOutcome outcome = game_mission_outcome(ram);
  std::snprintf(out, cap, "guest heap free %u bytes%s", game_heap_free(ram),
                outcome == MissionOutcome::kWon    ? ", mission won"
                : outcome == MissionOutcome::kLost ? ", mission lost"
                                                   : "");
}
