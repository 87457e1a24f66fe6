// The screens that run world content inside the front end: the mission replay (screen 20),
// which plays back the mission just flown and leads to the results or a special mission, the
// special-mission sortie (screen 22), which flies a special mission and retries it when it
// fails, and the special-mission replay screen.
//
//   sortie_screens.cpp  all three
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/results.h"

inline constexpr s32 kScreenMissionReplay = 20, kScreenSpecialSortie = 22, kScreenSpecialDone = 23;
inline constexpr s32 kScreenSpecialReplay = 33;  // its class id (the class table's choice)
inline constexpr u8 kNoReturnScreen = 0xFF;

// The special-mission sortie's work area.
struct GUEST_RECORD MapSortieWork {
  u8 returnScreen;  // +0 request byte 4; 0xFF without a request
  // Once the sortie has ended (`left` 1): the screen it asked for and whether with the record.
  // The leaving steps run once; later updates only repeat the request.
  u8 left;             // +1
  s8 leftTo;           // +2
  u8 leftRecord;       // +3
  u32 class104Object;  // +4 the class-104 object made at set-up
};
GUEST_LAYOUT(MapSortieWork, 8, (returnScreen, 0), (left, 1), (leftTo, 2), (leftRecord, 3), (class104Object, 4));
using MapSortieWorkP = Ptr<MapSortieWork>;

// The mission replay screen's work area (the special-mission replay uses `returnScreen` and
// `left` alone).
struct GUEST_RECORD ReplayScreenWork {
  s16 frames;       // +0 updates since creation
  u8 returnScreen;  // +2 request byte 4; 0xFF without a request
  u8 hasRequest;    // +3
  u8 left;          // +4 1 once the replay has ended and the leaving steps have run
  s8 leftTo;        // +5 the screen asked for then
  u8 leftRecord;    // +6 1 when that request carries the special-sortie record
  u8 _7;
};
GUEST_LAYOUT(ReplayScreenWork, 8, (frames, 0), (returnScreen, 2), (hasRequest, 3), (left, 4), (leftTo, 5),
             (leftRecord, 6), (_7, 7));
using ReplayScreenWorkP = Ptr<ReplayScreenWork>;

GAME_FN(provisional::MissionReplay_Handler, MissionReplay_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(MissionReplay_Handler);  // class 20's handler
GAME_FN(provisional::SpecialSortie_Handler, SpecialSortie_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_ALIAS(SpecialSortie_Handler, MapSortie_Handler);
GAME_REACHED_BY_ADDRESS(SpecialSortie_Handler);  // class 22's handler
GAME_FN(provisional::SpecialReplay_Handler, SpecialReplay_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(SpecialReplay_Handler);
