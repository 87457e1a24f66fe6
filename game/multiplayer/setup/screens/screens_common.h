// What the set-up screens share: windows by handle, the buttons, the packets, the host's
// latest packet, the help line and the countdown label.
#pragma once
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/screens/setup_screens.h"

namespace setup_ui {

inline constexpr u8 kChildChosen = 2, kChildCancelled = 3;
inline constexpr u8 kResultCancelled = 0xFF;
inline constexpr u32 kPadStart = 0x8, kPadUp = 0x10, kPadRight = 0x20, kPadDown = 0x40, kPadLeft = 0x80;
inline constexpr s32 kAnswerFrames = 600, kFramesPerSecond = 30;
inline constexpr s32 kIdleReady = 150, kIdleBubble = 30;
inline constexpr s16 kLabelX = 360, kLabelY = 192;
inline constexpr u8 kLockFree = 0, kLockHeld = 1, kLockReady = 5, kLockLeft = 6, kLockClosed = 7;
inline constexpr u8 kNobody = 0xFF;
inline constexpr u8 kAllReady = 128, kHostGo = 3, kHostBack = 4;
inline constexpr s32 kCursorBarColour = 0x120800;

// The packets more than one file of the set-up sends or reads.
inline constexpr u8 kSlotPacket = 7, kAircraftPacket = 8, kHandicapPacket = 9, kCommonPacket = 128;
// A client's request on a slot lock (request byte +1).
inline constexpr u8 kRequestRelease = 0, kRequestEditing = 1, kRequestTake = 2, kRequestCommit = 3, kRequestReady = 4,
                    kRequestWaiting = 5;
// The host's offer to every client, and their answers.
inline constexpr u8 kOffer = 128, kAccept = 3, kRefuse = 4;
inline constexpr s32 kLeaveDelay = 6, kRefusalFrames = 75, kClientRetry = 150;
// Windows in the task's work area, by offset.
inline constexpr u32 kEditOffset = 20, kBubbleOffset = 28, kLabelOffset = 36, kBackdropA = 44, kBackdropB = 48;
// A life's aircraft byte with this bit is unused; the aircraft ids and their labels.
inline constexpr u8 kLifeUnused = 0x80;
inline constexpr s32 kAircraftIds = 40, kAircraftLabelBase = 762;
// Help lines.
inline constexpr s32 kHelpReady = 5380, kHelpStart = 5435, kHelpRefusal = 5385, kHelpWaitHost = 5508;

inline ObjMgrP objects() { return g_ObjectTable.ptr(); }
inline ObjectP object_of(Game g, u32 handle) { return Obj_FromHandle(g, objects(), handle); }
inline Ptr<u32> slot_at(NetTaskWorkP w, u32 offset) { return Ptr<u32>(w.addr() + offset); }
inline u32 handle_at(NetTaskWorkP w, u32 offset) { return ::load<u32>(w.addr() + offset); }
inline ObjectP window_at(Game g, NetTaskWorkP w, u32 offset) { return object_of(g, handle_at(w, offset)); }
inline ObjectP open_once(Game g, ObjectP task, NetTaskWorkP w, u32 offset, s32 id, u32 title = 0) {
  return NetWnd_OpenOnce(g, slot_at(w, offset), task, id, -1, -1, title, 0, 0);
}
inline void set_flags(Game g, NetTaskWorkP w, u32 offset, u32 bits) {
  if (const ObjectP o = window_at(g, w, offset)) Menu_SetWindowFlags(g, o, bits);
}
inline void clear_flags(Game g, NetTaskWorkP w, u32 offset, u32 bits) {
  if (const ObjectP o = window_at(g, w, offset)) Menu_ClearWindowFlags(g, o, bits);
}
inline void close(Game g, NetTaskWorkP w, u32 offset) { NetWnd_Close(g, handle_at(w, offset)); }
// Puts an object of the work area dying.
inline void kill(Game g, NetTaskWorkP w, u32 offset) {
  if (const ObjectP o = window_at(g, w, offset)) Obj_SetState(g, o, OBJ_DYING);
}

// A cursor the host sent: moved only onto an item of the window.
inline void follow_cursor(Game g, ObjectP window, s32 item) {
  if (!window || item < 0 || item >= window_record(window)->count) return;
  Menu_SetItemCursor(g, window, static_cast<u8>(item));
}

inline bool confirm(Game g) { return Input_IsConfirmPressed(g, 1) != 0; }
inline bool back(Game g) { return Input_IsBackPressed(g, 1) != 0; }
inline u32 pad_pressed(Game g) {
  GuestFrame frame(g);
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, frame.alloc<PadRecord>());
  return pad->pressed & Input_GetMask(g, g_Input.ptr());
}

// The kind of a child window's result record (message 32).
inline u32 child_kind(s32 argument) { return argument ? ::load<u32>(static_cast<u32>(argument) + 4) : 0; }

inline NetMatchP match(Game g) { return Net_GetMatch(g); }
inline void send(Game g, u8 type, u8 sub, u8 length = 0, u32 payload = 0) {
  Net_SetPacket(g, match(g), type, sub, length, payload);
}
inline void sync(Game g, s16 countdown) { Net_SetPhase(g, match(g), countdown); }

// The host's latest packet (player record 0).
struct HostPacket {
  bool fresh;
  bool lost;
  u8 type;
  u8 sub;
  u32 payload;
};
inline HostPacket host_packet(Game g) {
  const NetPlayerP host = Net_GetPlayerRecord(g, 0);
  return {host->fresh != 0, host->lost != 0, ::load<u8>(host->last + kPacketType),
          ::load<u8>(host->last + kPacketSubType), host->last + kPacketHeader};
}

inline s32 player_count() { return std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers); }
inline s32 local_player(Game g) { return std::clamp<s32>(Net_GetLocalPlayer(g), 0, kNetMaxPlayers - 1); }

// Every human slot's lock reads ready or left.
inline bool humans_ready(NetSlotLockP locks) {
  for (s32 i = 0; i < player_count(); ++i)
    if (locks[i].state != kLockReady && locks[i].state != kLockLeft) return false;
  return true;
}
inline void free_lock(Game g, NetSlotLockP lock) { NetSlots_ClearEntry(g, lock.as<u8>()); }

// One help line inside its own object sub-list.
inline void help(Game g, f32 depth, Ptr<const char> group, s32 message, s32 mode = 1) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  Menu_ShowMesString(g, group, message, mode);
  Gfx_EndObject(g, g_Gfx.ptr());
}
// The same as a busy message (kind 4, set back to 1).
inline void help_busy(Game g, f32 depth, Ptr<const char> group, s32 message) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  Mes_SetStateWord8(g, 4);
  Menu_ShowMesString(g, group, message, 1);
  Mes_SetStateWord8(g, 1);
  Gfx_EndObject(g, g_Gfx.ptr());
}
inline void help_close(Game g, f32 depth, Ptr<const char> group) { help(g, depth, group, 0, -1); }

// The answer countdown: the seconds left in a label window right-aligned with the anchor window,
// its top `dy` from the anchor's bottom edge.
inline void show_countdown(Game g, ObjectP task, NetTaskWorkP w, u32 label_offset, u32 anchor_offset, s32 dy) {
  const s32 seconds = (kAnswerFrames - w->timer) / kFramesPerSecond + 1;
  NetUi_ShowNumberLabel(g, task, slot_at(w, label_offset), seconds, kLabelX, kLabelY, 1);
  const ObjectP anchor = window_at(g, w, anchor_offset);
  const ObjectP label = window_at(g, w, label_offset);
  if (!anchor || !label) return;
  const s32 width = Menu_GetRightEdge(g, label) - Menu_GetLeftEdge(g, label);
  Menu_SetWindowPos(g, label, static_cast<s16>(Menu_GetRightEdge(g, anchor) - width),
                    static_cast<s16>(Menu_GetBottomEdge(g, anchor) + dy));
}
inline void remove_countdown(Game g, NetTaskWorkP w, u32 label_offset) {
  NetWnd_DestroyStored(g, slot_at(w, label_offset));
}

}  // namespace setup_ui

namespace setup_ui {

// A grid cursor move from the pressed buttons: columns wrap within 0..3, rows within 0..1 when
// two rows are shown. True when the cursor moved (the trail restarts and the cursor sounds).
bool move_grid_cursor(Game g, u32 pressed, Ptr<s8> column, Ptr<s8> row, bool two_rows);

// The cursor bar over a grid cell, in its own sub-list.
void draw_grid_cursor(Game g, f32 depth, s32 column, s32 row);

}  // namespace setup_ui
