// The slot screens: with team play, every player moves a cursor over the eight slots, changes
// the team of its own slot and sets up the computer slots (team or closed, level, extra flag)
// in small edit windows, one editor a slot through the slot's lock. When every human is ready
// the host starts the set-up, unless all humans are on one team, or sends everyone back.
#include "game/multiplayer/setup/screens/screens_common.h"

namespace {

using namespace setup_ui;

// Lets the players arrange teams and computer slots on a grid of eight, with the host keeping the
// table that counts. Each handler runs one phase step per update and then sends a packet: the slot
// table from the host, one small request from a client. The host takes and frees locks directly,
// while a client repeats its request until the received table shows the change. Edits work on a
// copy of the slot's flags, which is written back only after the edit window has answered.
constexpr s32 kTeamWindow = 101, kComputerWindow = 103;
constexpr s32 kTeamCursor = 102, kComputerTeamCursor = 104, kLevelCursor = 105, kExtraCursor = 106;
constexpr u8 kSlotScreensSubOpen = 0, kSubAfterBack = 10;
constexpr s32 kSlotScreensHelpGrid = 5434, kHelpOneTeam = 5506;
constexpr s32 k_EditHelp[3] = {5436, 5437, 5505};

NetSlotLockP slot_screens_locks() { return g_NetSlots.ptr().at(&NetSlotAssign::locks).begin(); }
// The flag byte holds the team in bits 6 and 7, the level in bits 0 and 1 and the extra flag in
// bit 4. The result is a reference, so assigning to it changes the shared table.
u8& slot_flags(s32 slot) { return g_NetSlots->entries[slot & 7][0]; }
s32 cursor_slot(NetSlotScreenVarsP v) { return v->row * 4 + v->column; }
bool edit_window_exists(Game g, NetTaskWorkP w) { return NetWnd_Exists(g, handle_at(w, kEditOffset)) != 0; }

// Byte 0 is the slot and byte 1 the code. There is one buffer, sent at the end of the update, so
// the last call wins. Byte 2, the edited flags, is left to the phases that commit.
void slot_screens_request(u8 slot, u8 code) {
  (*g_NetSlotRequest)[0] = slot;
  (*g_NetSlotRequest)[1] = code;
}

// Opens the edit window of a slot: window 101 for a human's own team, 103 for a computer.
void slot_screens_open_edit(Game g, ObjectP task, NetTaskWorkP w, NetSlotScreenVarsP v, s32 slot, bool computer) {
  v->edit_slot = static_cast<u8>(slot);
  v->edit_flags = slot_flags(slot);
  // An old answer must go first: phase 3 would read a leftover 1 or 0xFF and close the new window
  // at once.
  w->child_result = 0;
  const ObjectP o =
      open_once(g, task, w, kEditOffset, computer ? kComputerWindow : kTeamWindow, g_NetSlots->names[slot & 7]);
  if (!o) return;
  Menu_ClearWindowFlags(g, o, 0x80000);
  Menu_SetWindowFloat(g, o, *k_NetSetupFloats[2]);
  const u8 flags = v->edit_flags;
  if (computer) {
    // The answer is read back from these cursors, so they are loaded from the flags: 0x52 gives
    // team 1, level 2 and extra flag 1.
    Menu_SetCursor(g, g_Config.ptr(), kComputerTeamCursor, static_cast<u8>(flags >> 6));
    Menu_SetCursor(g, g_Config.ptr(), kLevelCursor, flags & 3);
    Menu_SetCursor(g, g_Config.ptr(), kExtraCursor, (flags >> 4) & 1);
  } else {
    Menu_SetCursor(g, g_Config.ptr(), kTeamCursor, static_cast<u8>(flags >> 6));
  }
  w->phase = 3;
}

void slot_screens_refresh(Game g, ObjectP task, s32 highlight, s32 mode) {
  NetPanel_Highlight(g, highlight, mode, 1);
  NetPanel_Update(g, task, g_NetSlots.addr, local_player(g), 1);
}

// The host marks its own lock ready and goes straight to phase 4. A client can only ask, and stays
// in phase 21 until the received table shows its lock as ready.
void slot_screens_make_ready(Game g, NetTaskWorkP w, bool host) {
  const s32 own = local_player(g);
  if (host) {
    NetLock_SetReady(g, (slot_screens_locks() + own).as<u8>());
    w->phase = 4;
  } else {
    slot_screens_request(static_cast<u8>(own), kRequestReady);
    w->phase = 21;
  }
}

// Phase 2 of both screens: one input per update, then the idle count.
void slot_screens_grid_input(Game g, ObjectP task, NetTaskWorkP w, NetSlotScreenVarsP v, bool host) {
  const s32 own = local_player(g);
  const s32 n = player_count();
  // Written before the buttons are read, because a ready or take request further down must replace
  // this release in the single buffer.
  if (!host) slot_screens_request(static_cast<u8>(own), kRequestRelease);
  const u32 pressed = pad_pressed(g);
  if (pressed & kPadStart) {
    v->idle = 0;
    slot_screens_make_ready(g, w, host);
  } else if (confirm(g)) {
    v->idle = 0;
    const s32 slot = cursor_slot(v);
    // With 3 players, slots 0..2 are humans and 3..7 computers. Another human's slot passes
    // neither test below, so confirm does nothing on it.
    const bool computer = slot >= n;
    const bool free = slot_screens_locks()[slot].state == kLockFree;
    if (edit_window_exists(g, w)) {
      // One edit at a time.
    } else if (host && (slot == own || (computer && free))) {
      NetLock_Take(g, (slot_screens_locks() + slot).as<u8>(), static_cast<u8>(own));
      slot_screens_open_edit(g, task, w, v, slot, computer);
    } else if (!host && (slot == own || computer) && free) {
      // No window opens yet. Phase 19 waits until the table names this player as the lock's owner,
      // so of two players who ask at once only the owner gets to edit.
      slot_screens_request(static_cast<u8>(slot), kRequestTake);
      v->edit_slot = static_cast<u8>(slot);
      w->phase = 19;
    }
  } else if (move_grid_cursor(g, pressed, v.at(&NetSlotScreenVars::column), v.at(&NetSlotScreenVars::row), true)) {
    v->idle = 0;
  }
  if (v->idle >= kIdleReady) {
    v->idle = 0;
    slot_screens_make_ready(g, w, host);
  }
  // Comes after the ready check, which sets the count back to 0, so the bubble is removed before
  // the phase changes. It is shown while the count is 31..149.
  if (v->idle > kIdleBubble) {
    NetUi_ShowCountdown(g, task, slot_at(w, kBubbleOffset), v->idle);
  } else {
    NetWnd_DestroyStored(g, slot_at(w, kBubbleOffset));
  }
  v->idle = static_cast<s16>(v->idle + 1);
  slot_screens_refresh(g, task, cursor_slot(v), 0);
}

void open_grid(Game g, ObjectP task, NetSlotScreenVarsP v) {
  NetUi_OpenSlotGrid(g, task, g_NetSlots.ptr().at(&NetSlotAssign::names).begin());
  v->column = static_cast<s8>(local_player(g));
  v->row = 0;
  v->edit_slot = kNobody;
  v->edit_flags = 0;
  v->idle = 0;
}

// Host: a human other than player 0 (and not dropped) on another team.
s32 teams_valid(Game g) {
  // Teams 0, 0, 1 give 1. Humans all on one team give 0 even with computers on another, because
  // the loop stops at the player count.
  const s32 t0 = Net_GetPlayerTeam(g, 0);
  for (s32 i = 1; i < player_count(); ++i) {
    if (g_NetSession->members[i].absent) continue;
    if (Net_GetPlayerTeam(g, i) != t0) return 1;
  }
  return 0;
}

// One phase step of the host. An edit runs through 2, 3 and 19 back to 2; readiness runs through
// 2, 4 and 5, then 21 leaves for the aircraft or 20 returns to the grid. The handler sends
// request_pending as the sub-code after each step, so a value is repeated until it is changed.
void slot_screens_host_update(Game g, ObjectP task, NetTaskWorkP w) {
  const NetSlotScreenVarsP v = g_NetSlotHostUi.ptr();
  const s32 n = player_count();
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      // On a return with all humans on one team, odd players get bit 6: flags 0, 0, 0 become 0,
      // 0x40, 0. The summary sets entry_b69, so coming back from there keeps the slots that the
      // reset below would lose.
      if (w->entry_b69 && !v->teams_valid) {
        for (s32 i = 0; i < n; ++i) slot_flags(i) = static_cast<u8>(slot_flags(i) | ((i & 1) << 6));
      }
      if (!w->entry_b69) NetSlots_Reset(g);
      NetSlots_Fill(g);
      w->child_result = kResultCancelled;
      open_grid(g, task, v);
      w->request_pending = kSlotScreensSubOpen;
      w->phase = 18;
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: slot_screens_grid_input(g, task, w, v, true); break;
    case 3: {
      const u8 slot = v->edit_slot & 7;
      if (w->child_result == 1 || w->child_result == kResultCancelled) {
        // The flags are stored before the lock is freed, so the next player to take the slot
        // starts from the new values.
        if (w->child_result == 1) slot_flags(slot) = v->edit_flags;
        free_lock(g, slot_screens_locks() + slot);
        w->child_result = 0;
        close(g, w, kEditOffset);
        w->phase = 19;
      } else if (const ObjectP o = window_at(g, w, kEditOffset)) {
        w->request_pending = static_cast<u8>(Menu_GetItemCursor(g, o));
      }
      slot_screens_refresh(g, task, v->edit_slot, 1);
      break;
    }
    case 19:
      if (!edit_window_exists(g, w)) w->phase = 2;
      slot_screens_refresh(g, task, v->edit_slot, 1);
      break;
    case 4:
      if (back(g)) {
        free_lock(g, slot_screens_locks() + local_player(g));
        w->phase = 2;
      } else if (humans_ready(slot_screens_locks())) {
        w->request_pending = kAllReady;
        w->phase = 5;
      }
      slot_screens_refresh(g, task, -1, 0);
      break;
    case 5:
      if (confirm(g) && v->teams_valid == 1) {
        NetUi_CloseSlotGrid(g);
        w->request_pending = kHostGo;
        // The delay keeps the sub-code on the air: phase 21 counts 6 down to 0 and changes state
        // on the seventh update, and the packet goes out in each of them.
        w->timer = kLeaveDelay;
        w->phase = 21;
      } else if (back(g)) {
        w->request_pending = kHostBack;
        w->timer = kLeaveDelay;
        w->phase = 20;
      }
      slot_screens_refresh(g, task, -1, 0);
      break;
    case 20:
      if (w->timer > 0) {
        --w->timer;
        break;
      }
      // The locks stay ready until the delay is over, because a client still in phase 4 starts
      // listening for the host's answer only when it sees every human ready or left.
      for (s32 i = 0; i < n; ++i) free_lock(g, slot_screens_locks() + i);
      w->request_pending = kSubAfterBack;
      w->phase = 2;
      break;
    case 21:
      if (w->timer > 0) {
        --w->timer;
        break;
      }
      Task_SetNextState(g, task, g_NetRules->life_rule ? kNetStateHostAircraft : kNetStateHostCommonAircraft);
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

void slot_screens_client_update(Game g, ObjectP task, NetTaskWorkP w, s32 received) {
  const NetSlotScreenVarsP v = g_NetSlotClientUi.ptr();
  const s32 own = local_player(g);
  const u8 slot = v->edit_slot & 7;
  const NetSlotLockP lock = slot_screens_locks() + slot;
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      if (!received && !w->entry_b69) NetSlots_Reset(g);
      NetSlots_Fill(g);
      w->child_result = 0;
      open_grid(g, task, v);
      sync(g, -1);
      w->request_pending = kSubAfterBack;
      w->phase = 18;
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: slot_screens_grid_input(g, task, w, v, false); break;
    case 19:
      // A lock held by another player means the race was lost, and the grid returns. In any other
      // state the request is sent again.
      if (lock->state == kLockHeld) {
        if (lock->owner == own) {
          if (!edit_window_exists(g, w)) slot_screens_open_edit(g, task, w, v, slot, slot != own);
        } else {
          w->phase = 2;
        }
      } else {
        slot_screens_request(slot, kRequestTake);
      }
      slot_screens_refresh(g, task, slot, 0);
      break;
    case 3:
      (*g_NetSlotRequest)[0] = slot;
      (*g_NetSlotRequest)[2] = v->edit_flags;
      // A cancelled edit is committed too. Its flags are still the copy made when the window
      // opened, so the commit carries the unedited value.
      if (w->child_result == 1 || w->child_result == kResultCancelled) {
        (*g_NetSlotRequest)[1] = kRequestCommit;
        w->child_result = 0;
        close(g, w, kEditOffset);
        w->phase = 20;
      } else {
        (*g_NetSlotRequest)[1] = kRequestEditing;
        if (const ObjectP o = window_at(g, w, kEditOffset))
          w->request_pending = static_cast<u8>(Menu_GetItemCursor(g, o));
      }
      slot_screens_refresh(g, task, slot, 1);
      break;
    case 20:
      // The commit is repeated until the table no longer shows this player as the holder; only
      // then does the grid wait for the window to go.
      if (lock->state == kLockHeld && lock->owner == own) {
        slot_screens_request(slot, kRequestCommit);
        (*g_NetSlotRequest)[2] = v->edit_flags;
      } else if (!edit_window_exists(g, w)) {
        w->phase = 2;
      }
      slot_screens_refresh(g, task, slot, 1);
      break;
    case 21:
      if (slot_screens_locks()[own].state == kLockReady) {
        w->phase = 4;
      } else {
        slot_screens_request(static_cast<u8>(own), kRequestReady);
      }
      slot_screens_refresh(g, task, -1, 0);
      break;
    case 4:
      // Tested before back, so once the table shows everybody ready this player can no longer
      // withdraw and the host decides.
      if (humans_ready(slot_screens_locks())) {
        sync(g, -1);
        w->request_pending = kAllReady;
        w->phase = 22;
      } else if (back(g)) {
        slot_screens_request(static_cast<u8>(own), kRequestRelease);
        w->phase = 2;
      } else {
        slot_screens_request(static_cast<u8>(own), kRequestWaiting);
      }
      slot_screens_refresh(g, task, -1, 0);
      break;
    case 22:
      switch (Net_CheckHostMessage(g, match(g), kSlotPacket, kHostGo, kHostBack)) {
        case 1:
          NetUi_CloseSlotGrid(g);
          w->timer = kLeaveDelay;
          w->phase = 24;
          break;
        case 2:
          w->timer = kLeaveDelay;
          w->phase = 23;
          break;
        case -1:
          w->error_code = kNetErrorClientLostHost;
          Task_SetNextState(g, task, kNetStateError);
          break;
        default: break;
      }
      slot_screens_refresh(g, task, -1, 0);
      break;
    case 23:
      sync(g, kClientRetry);
      w->phase = 2;
      break;
    case 24:
      sync(g, -1);
      Task_SetNextState(g, task, g_NetRules->life_rule ? kNetStateClientAircraft : kNetStateClientCommonAircraft);
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// The edit window's answer: the team (window 101), or team, level and extra flag (window 103).
void take_edit_result(Game g, NetTaskWorkP w, NetSlotScreenVarsP v, s32 argument) {
  const u32 kind = child_kind(argument);
  if (kind == kChildCancelled) w->child_result = kResultCancelled;
  if (kind != kChildChosen) return;
  w->child_result = 1;
  const ObjectP o = window_at(g, w, kEditOffset);
  const s32 id = o ? Menu_GetWindowId(g, o) : -1;
  const ConfigP config = g_Config.ptr();
  if (id == kTeamWindow) {
    v->edit_flags = static_cast<u8>((Menu_GetCursor(g, config, kTeamCursor) << 6) | (v->edit_flags & 0x3F));
  } else if (id == kComputerWindow) {
    // Each field is cleared and then set, which preserves bits 2, 3 and 5. From 0x04, team 1,
    // level 2 and extra 1 give 0x44, 0x46 and 0x56 in turn.
    u8 flags = static_cast<u8>((Menu_GetCursor(g, config, kComputerTeamCursor) << 6) | (v->edit_flags & 0x3F));
    flags = static_cast<u8>((flags & ~3) | (Menu_GetCursor(g, config, kLevelCursor) & 3));
    flags = static_cast<u8>((flags & ~0x10) | ((Menu_GetCursor(g, config, kExtraCursor) & 1) << 4));
    v->edit_flags = flags;
  }
}

void slot_screens_draw(Game g, NetTaskWorkP w, NetSlotScreenVarsP v, bool host) {
  const f32 depth = *k_NetSetupDepths[2];
  switch (w->phase) {
    case 2:
      help(g, depth, k_NetScreenMesGroup, kSlotScreensHelpGrid);
      draw_grid_cursor(g, *k_NetSetupDepths[3], v->column, v->row);
      break;
    case 3:
      // request_pending also carries sub-codes such as kAllReady (128), so it is checked before it
      // indexes the three help lines.
      if (w->request_pending < 3) help(g, depth, k_NetScreenMesGroup, k_EditHelp[w->request_pending]);
      break;
    case 4: help_busy(g, depth, k_NetScreenMesGroup, kHelpReady); break;
    case 5:
      if (host) help(g, depth, k_NetScreenMesGroup, v->teams_valid == 1 ? kHelpStart : kHelpOneTeam);
      break;
    case 22:
      if (!host) help_busy(g, depth, k_NetScreenMesGroup, kHelpWaitHost);
      break;
    default: break;
  }
}

}  // namespace

// The order within an update matters: the team check feeds the phase step and the help line, the
// clients are served before the phases look at the locks, and the packet goes last so that it
// carries this update's table and sub-code.
GAME_BODY(NetSlotScreen_HostHandler, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  const NetSlotScreenVarsP v = g_NetSlotHostUi.ptr();
  if (message == MSG_UPDATE) {
    v->teams_valid = teams_valid(g);
    NetSlots_HostServe(g);
    slot_screens_host_update(g, task, w);
    NetPanel_ApplyTeamFlags(g);
    send(g, kSlotPacket, w->request_pending, 32, g_NetSlots.addr);
  } else if (message == MSG_CHILD_RESULT) {
    take_edit_result(g, w, v, argument);
  } else if (message == MSG_DRAW25) {
    slot_screens_draw(g, w, v, true);
  }
  return 0;
}

GAME_BODY(NetSlotScreen_ClientHandler, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  const NetSlotScreenVarsP v = g_NetSlotClientUi.ptr();
  if (message == MSG_UPDATE) {
    const s32 received = NetSlots_ClientReceive(g);
    if (received == -1) {
      // The host is gone: the screen closes, and the phase step's leaving phase enters the
      // error screen once the panels have gone (returning here instead came back every update).
      NetUi_CloseSlotGrid(g);
      // Offsets 20 to 40 are six handles, among them the edit window, the bubble and the label.
      // The backdrops at 44 and 48 are not touched.
      for (u32 offset = 20; offset <= 40; offset += 4) kill(g, w, offset);
      w->error_code = kNetErrorClientLostHost;
      Task_SetNextState(g, task, kNetStateError);
    }
    slot_screens_client_update(g, task, w, received);
    NetPanel_ApplyTeamFlags(g);
    send(g, kSlotPacket, w->request_pending, 4, g_NetSlotRequest.addr);
  } else if (message == MSG_CHILD_RESULT) {
    take_edit_result(g, w, v, argument);
  } else if (message == MSG_DRAW25) {
    slot_screens_draw(g, w, v, false);
  }
  return 0;
}
GAME_BODY_AT_WORD(NetSlotScreen_HostHandler, k_NetTaskStates[kNetStateHostSlots].addr());
GAME_BODY_AT_WORD(NetSlotScreen_ClientHandler, k_NetTaskStates[kNetStateClientSlots].addr());
