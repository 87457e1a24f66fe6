// The sortie screen: the front-end screen object that a mission runs inside (set-up, the pause
// menu on START, the event scene, the next screen from the mission's result bits), and the small
// holding screen of the same module.
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/mission_exit.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"

// The sortie screen's class work area (object +224).
struct GUEST_RECORD SortieWork {
  u32 set_up_object;  // +0  the class-104 object made at set-up
  ObjectP menu;       // +4  the pause menu, from its handle every frame; 0 none
  u32 menu_handle;    // +8
  u8 pause_request;   // +12 1: open the menu at the end of this frame
};
GUEST_LAYOUT(SortieWork, 13, (set_up_object, 0), (menu, 4), (menu_handle, 8), (pause_request, 12));
using SortieWorkP = Ptr<SortieWork>;
inline SortieWorkP sortie_work(ObjectP o) { return SortieWorkP(o.addr() + offsetof(GameObject, work)); }

// The start pose handed to class 38: position, then rotation.
struct GUEST_RECORD StartPose {
  Vec4 position;  // +0
  Vec4 rotation;  // +16
};
GUEST_LAYOUT(StartPose, 32, (position, 0), (rotation, 16));

GAME_FN(0x08820f7c, Sortie_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Sortie_Handler);  // a front-end screen's class handler
GAME_FN(provisional::HostScreen_Handler, HostScreen_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(HostScreen_Handler);
// Stores g_Config byte +337 (the game menu's result).
GAME_FN(provisional::Config_SetByte337, Config_SetByte337, void, ConfigP c, u8 v);
