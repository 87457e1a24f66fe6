// The handicap screens. On the grid every player sets the handicap of its own slot and of the
// computer slots of its team, through the slots' locks, and declares itself ready; on the
// common screens the host alone chooses one handicap, offers it, and on everybody's acceptance
// it applies to every slot.
#include "game/multiplayer/setup/screens/screens_common.h"

// Runs the handicap step of multiplayer setup as four task handlers, a host and a client one for
// both the grid and the common screen. On an update a handler takes in network state and then
// steps the state machine kept in w->phase; draw messages pick help text and cursor from that
// phase. On the grid the host sends out the whole block of records and locks, while a client sends
// a small request and waits until the locks show its effect. On the common screens the phases send
// their own packets: choice, offer, answers, verdict. Timers and window checks hold a phase until
// it may move on.
PROVISIONAL_VALUE(k_NetHandicapItemHelp, std::array<s32, 3>{5449, 5450, 5451});

namespace {

using namespace setup_ui;

constexpr s32 kEditWindow = 115, kCommonWindow = 111;
constexpr s32 kMissileList = 112, kSpecialList = 113, kWeaponList = 114;
// Sub codes that the grid phases leave in request_pending; the handler sends that value with its
// packet on every update until a phase changes it.
constexpr u8 kHandicapScreensSubOpen = 10, kSubUnready = 0;
// A request is a slot byte, a code byte and a four-byte record, so 2 + 4 = 6 bytes.
constexpr u32 kBlockBytes = 48, kHandicapScreensRequestBytes = 6, kRecordBytes = 4;
constexpr u32 kWindowLive = 0x2000000 | 0x1000000;
constexpr u8 kComputerMissile = 5;
constexpr s32 kHandicapScreensHelpGrid = 5448;
constexpr s32 kHelpOffer = 5079, kHelpCollect = 5381, kHelpRefused = 5382, kHelpVerdict = 5894, kHelpWithdrawn = 5893;

Ptr<NetHandicapBlock> handicap_screens_block() { return g_NetHandicap.ptr(); }
NetSlotLockP handicap_screens_locks() { return handicap_screens_block().at(&NetHandicapBlock::locks).begin(); }
// The mask keeps the index within the eight slots, so 8 would wrap to 0 instead of running past
// the records.
Ptr<HandicapRecord> handicap_screens_record(s32 slot) {
  return handicap_screens_block().at(&NetHandicapBlock::records).begin() + (slot & 7);
}
Ptr<u8> handicap_screens_request() { return g_HandicapRequest.ptr().begin(); }
// Skips the slot and code bytes. The common screens use the same four bytes to hold the host's
// current choice.
Ptr<HandicapRecord> handicap_screens_request_record() {
  return Ptr<HandicapRecord>(handicap_screens_request().addr() + 2);
}
s32 cursor_of(Game g, s32 id) { return Menu_GetCursor(g, g_Config.ptr(), id); }

// Writes the two header bytes and leaves the record alone, so edited levels survive while the code
// changes from kRequestEditing to kRequestCommit.
void handicap_screens_set_request(s32 slot, u8 code) {
  handicap_screens_request()[0] = static_cast<u8>(slot);
  handicap_screens_request()[1] = code;
}

// A level is the row number of its list, so levels and cursors convert one to one in both
// directions.
void levels_to_cursors(Game g, Ptr<HandicapRecord> r) {
  Menu_SetCursor(g, g_Config.ptr(), kMissileList, r->missile);
  Menu_SetCursor(g, g_Config.ptr(), kSpecialList, r->special);
  Menu_SetCursor(g, g_Config.ptr(), kWeaponList, r->weapon);
}
void cursors_to_levels(Game g, Ptr<HandicapRecord> r) {
  r->missile = static_cast<u8>(cursor_of(g, kMissileList));
  r->special = static_cast<u8>(cursor_of(g, kSpecialList));
  r->weapon = static_cast<u8>(cursor_of(g, kWeaponList));
}

// Computers keep missile level 0 or 5 and special level 0: their other levels are greyed and
// hidden.
void restrict_levels(Game g, ObjectP window, bool computer) {
  // Flags are cleared as well as set because the same lists serve both kinds of slot: rows greyed
  // for a computer must come back when a player's slot is edited next.
  const auto rows = [&](s32 id, s32 row) {
    if (computer) {
      Menu_RowSetFlagsById(g, id, 0x6, row);
    } else {
      Menu_RowClearFlagsById(g, id, 0x6, row);
    }
  };
  for (s32 r = 1; r <= 4; ++r) rows(kMissileList, r);
  for (s32 r = 1; r <= 5; ++r) rows(kSpecialList, r);
  if (computer) {
    Menu_ItemSetFlags(g, window, 0x4, 1);
  } else {
    Menu_ItemClearFlags(g, window, 0x4, 1);
  }
}

// ---- the grid --------------------------------------------------------------------------------------

void handicap_screens_open_edit(Game g, ObjectP task, NetTaskWorkP w, NetHandicapGridVarsP v, s32 slot) {
  v->edit_slot = static_cast<u8>(slot);
  // Phase 3 polls this field, so a result left over from the previous edit would end the new one
  // at once.
  w->child_result = 0;
  const ObjectP o = open_once(g, task, w, kEditOffset, kEditWindow, handicap_screens_block()->names[slot & 7]);
  levels_to_cursors(g, handicap_screens_record(slot));
  // Without a window the phase stays as it is; a client in phase 19 then tries again on the next
  // update while it still holds the lock.
  if (!o) return;
  Menu_ClearWindowFlags(g, o, 0x80000);
  Menu_SetWindowFloat(g, o, *k_NetSetupFloats[3]);
  // Players fill the slots from 0 up and computers take the rest: with three players, slots 3 to 7
  // get the restricted lists.
  restrict_levels(g, o, slot >= player_count());
  w->phase = 3;
}

// highlight is a slot number, or -1 in the phases where no slot is being picked or edited. The
// callers pass mode 1 while a slot's edit window is open or closing.
void handicap_screens_refresh(Game g, ObjectP task, s32 highlight, s32 mode) {
  NetPanel_Highlight(g, highlight, mode, 1);
  NetPanel_Update(g, task, handicap_screens_block().addr(), local_player(g), 1);
}

// The host changes its own lock directly and is ready at once. A client can only ask, and stays in
// phase 21 until its lock reads kLockReady.
void handicap_screens_make_ready(Game g, NetTaskWorkP w, bool host) {
  const s32 own = local_player(g);
  if (host) {
    NetLock_SetReady(g, (handicap_screens_locks() + own).as<u8>());
    w->phase = 4;
  } else {
    handicap_screens_set_request(own, kRequestReady);
    w->phase = 21;
  }
}

void handicap_screens_grid_input(Game g, ObjectP task, NetTaskWorkP w, NetHandicapGridVarsP v, bool host) {
  const s32 own = local_player(g);
  // Release is the client's default request for this update. It has to be set first, because
  // readiness or taking a slot below overwrites it.
  if (!host) handicap_screens_set_request(own, kRequestRelease);
  const u32 pressed = pad_pressed(g);
  // Slots are numbered along the rows: row 1, column 2 is slot 6.
  const s32 slot = v->row * 4 + v->column;
  if (pressed & kPadStart) {
    v->idle = 0;
    handicap_screens_make_ready(g, w, host);
  } else if (confirm(g)) {
    v->idle = 0;
    // A slot opens for editing if it is the player's own or a computer's, is on the player's team
    // and has a free lock, and if no earlier edit window is still closing. Confirming on another
    // slot does nothing except reset the idle count.
    const bool mine = slot == own || slot >= player_count();
    const bool editable = mine && Net_GetPlayerTeam(g, slot) == Net_GetPlayerTeam(g, own) &&
                          !NetWnd_Exists(g, handle_at(w, kEditOffset)) &&
                          handicap_screens_locks()[slot].state == kLockFree;
    if (editable && host) {
      NetLock_Take(g, (handicap_screens_locks() + slot).as<u8>(), static_cast<u8>(own));
      handicap_screens_open_edit(g, task, w, v, slot);
    } else if (editable) {
      // The client remembers the slot and waits in phase 19, since another player may get the lock
      // first.
      handicap_screens_set_request(slot, kRequestTake);
      v->edit_slot = static_cast<u8>(slot);
      w->phase = 19;
    }
  } else if (move_grid_cursor(g, pressed, v.at(&NetHandicapGridVars::column), v.at(&NetHandicapGridVars::row),
                              g_NetRules->team == 1)) {
    v->idle = 0;
  }
  // A player who gives no input for kIdleReady updates is declared ready, so one idle player can't
  // hold up the rest. The check follows the input handling, so a press on this very update still
  // counts.
  if (v->idle >= kIdleReady) {
    v->idle = 0;
    handicap_screens_make_ready(g, w, host);
  }
  if (v->idle > kIdleBubble) {
    NetUi_ShowCountdown(g, task, slot_at(w, kBubbleOffset), v->idle);
  } else {
    NetWnd_DestroyStored(g, slot_at(w, kBubbleOffset));
  }
  v->idle = static_cast<s16>(v->idle + 1);
  handicap_screens_refresh(g, task, v->row * 4 + v->column, 0);
}

// Common entry for host and client. keep preserves the records when the screen is entered again;
// without it they are reset before the slots are prepared. The callers set the column themselves,
// and phase 18 then waits for the grid to finish opening.
void grid_enter(Game g, ObjectP task, NetTaskWorkP w, NetHandicapGridVarsP v, bool keep) {
  NetWnd_Hide(g, w);
  if (!keep) NetHandicap_Reset(g);
  NetHandicap_PrepareSlots(g);
  NetUi_OpenSlotGrid(g, task, handicap_screens_block().at(&NetHandicapBlock::names).begin());
  v->row = 0;
  v->edit_slot = kNobody;
  v->idle = 0;
  w->phase = 18;
}

// Returns true on the update that finds the timer already at zero: a timer of 3 gives false three
// times and true on the fourth call.
bool handicap_screens_count_down(NetTaskWorkP w) {
  if (w->timer <= 0) return true;
  --w->timer;
  return false;
}

// Host side of the grid: 2 picks a slot, 3 edits it, 19 waits for the edit window to go, 4 waits
// for the other players, 5 lets the host start or go back, and 20 and 21 are the delays after
// those two choices.
void grid_host(Game g, ObjectP task, NetTaskWorkP w) {
  const NetHandicapGridVarsP v = g_NetHandicapHostUi.ptr();
  // Before a slot is picked edit_slot is kNobody, and the mask still gives a valid index. The
  // value is used only in phases 3 and 19, which follow a pick.
  const s32 slot = v->edit_slot & 7;
  switch (w->phase) {
    case kNetPhaseEnter:
      grid_enter(g, task, w, v, w->entry_b69 != 0);
      v->column = 0;
      w->child_result = kResultCancelled;
      w->request_pending = kHandicapScreensSubOpen;
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: handicap_screens_grid_input(g, task, w, v, true); break;
    case 3:
      if (w->child_result == kResultCancelled || w->child_result == 1) {
        // A cancelled edit skips this and leaves the record as it was. The levels are stored
        // before the lock is freed, so whoever takes the slot next finds the finished record.
        if (w->child_result == 1) cursors_to_levels(g, handicap_screens_record(slot));
        free_lock(g, handicap_screens_locks() + slot);
        close(g, w, kEditOffset);
        w->phase = 19;
      } else if (const ObjectP o = window_at(g, w, kEditOffset)) {
        // While editing, the sub code sent to the clients is the item the host's cursor is on.
        w->request_pending = static_cast<u8>(Menu_GetItemCursor(g, o));
      }
      handicap_screens_refresh(g, task, slot, 1);
      break;
    case 19:
      // Picking waits until the window is really gone, because an existing edit window makes every
      // slot uneditable.
      if (!NetWnd_Exists(g, handle_at(w, kEditOffset))) w->phase = 2;
      handicap_screens_refresh(g, task, slot, 1);
      break;
    case 4:
      // Back is tested before the readiness of the others, so the host can still withdraw on the
      // update in which the last player becomes ready.
      if (back(g)) {
        free_lock(g, handicap_screens_locks() + local_player(g));
        w->request_pending = kSubUnready;
        w->phase = 2;
      } else if (humans_ready(handicap_screens_locks())) {
        w->request_pending = kAllReady;
        w->phase = 5;
      }
      handicap_screens_refresh(g, task, -1, 0);
      break;
    case 5:
      if (confirm(g)) {
        NetUi_CloseSlotGrid(g);
        // The handler sends request_pending on every update, so kHostGo is repeated through the
        // kLeaveDelay countdown before the host changes screen. kHostBack is repeated in the same
        // way in phase 20.
        w->request_pending = kHostGo;
        w->timer = kLeaveDelay;
        w->phase = 21;
      } else if (back(g)) {
        w->request_pending = kHostBack;
        w->timer = kLeaveDelay;
        w->phase = 20;
      }
      handicap_screens_refresh(g, task, -1, 0);
      break;
    case 20:
      if (!handicap_screens_count_down(w)) break;
      // Going back makes every player unready, the host included. Computer slots are not touched.
      for (s32 i = 0; i < player_count(); ++i) free_lock(g, handicap_screens_locks() + i);
      w->request_pending = kHandicapScreensSubOpen;
      w->phase = 2;
      break;
    case 21:
      if (handicap_screens_count_down(w)) Task_SetNextState(g, task, kNetStateHostSummary);
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// Client side of the grid. It doesn't write the shared locks or records itself: it repeats a
// request on each update until the lock it watches changes, so a single lost packet does no harm.
// Phases 19, 20 and 21 are these waits for taking, committing and readiness.
void grid_client(Game g, ObjectP task, NetTaskWorkP w, s32 received) {
  const NetHandicapGridVarsP v = g_NetHandicapClientUi.ptr();
  const s32 own = local_player(g);
  const s32 slot = v->edit_slot & 7;
  const NetSlotLockP lock = handicap_screens_locks() + slot;
  switch (w->phase) {
    case kNetPhaseEnter:
      // The reset is also skipped when the handler's receive call returned 1 on this same update,
      // as it would wipe records that have just come in.
      grid_enter(g, task, w, v, w->entry_b69 != 0 || received == 1);
      // The cursor starts on the player's own slot: player 2 begins at column 2.
      v->column = static_cast<s8>(own);
      w->child_result = 0;
      sync(g, -1);
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: handicap_screens_grid_input(g, task, w, v, false); break;
    case 19:
      // Three outcomes: the lock is ours and the edit window opens; someone else holds it and the
      // player returns to picking; or it isn't held yet and the request is repeated.
      if (lock->state == kLockHeld && lock->owner == own) {
        if (!NetWnd_Exists(g, handle_at(w, kEditOffset))) handicap_screens_open_edit(g, task, w, v, slot);
      } else if (lock->state == kLockHeld) {
        w->phase = 2;
      } else {
        handicap_screens_set_request(slot, kRequestTake);
      }
      handicap_screens_refresh(g, task, slot, 0);
      break;
    case 3:
      if (w->child_result == kResultCancelled || w->child_result == 1) {
        if (w->child_result == 1) {
          cursors_to_levels(g, handicap_screens_request_record());
        } else {
          // A cancelled edit still goes through the commit that gives the lock back, so the
          // request is filled with the slot's present levels and the commit changes nothing.
          libc::memcpy(g, handicap_screens_request_record(), handicap_screens_record(slot), kRecordBytes);
        }
        close(g, w, kEditOffset);
        w->phase = 20;
      } else {
        handicap_screens_set_request(slot, kRequestEditing);
      }
      handicap_screens_refresh(g, task, slot, 1);
      break;
    case 20:
      // The commit is repeated for as long as the lock is still ours. Once it is not, the phase
      // only waits for the window to disappear.
      if (lock->state == kLockHeld && lock->owner == own) {
        handicap_screens_set_request(slot, kRequestCommit);
      } else if (!NetWnd_Exists(g, handle_at(w, kEditOffset))) {
        w->phase = 2;
      }
      handicap_screens_refresh(g, task, slot, 1);
      break;
    case 21:
      if (handicap_screens_locks()[own].state == kLockReady) {
        w->phase = 4;
      } else {
        handicap_screens_set_request(own, kRequestReady);
      }
      handicap_screens_refresh(g, task, -1, 0);
      break;
    case 4:
      if (back(g)) {
        // Phase 2 goes on sending this release on its own, so the step back needs no waiting
        // phase.
        handicap_screens_set_request(own, kRequestRelease);
        w->request_pending = kSubUnready;
        w->phase = 2;
      } else {
        handicap_screens_set_request(own, kRequestWaiting);
        if (humans_ready(handicap_screens_locks())) {
          sync(g, -1);
          w->phase = 22;
        }
      }
      handicap_screens_refresh(g, task, -1, 0);
      break;
    case 22:
      // 1 means the host starts, 2 that it went back to the grid, -1 that it is lost; other values
      // keep the client waiting.
      switch (Net_CheckHostMessage(g, match(g), kHandicapPacket, kHostGo, kHostBack)) {
        case 1:
          NetUi_CloseSlotGrid(g);
          w->timer = kLeaveDelay;
          w->request_pending = 0;
          w->phase = 24;
          break;
        case 2:
          w->timer = kLeaveDelay;
          w->request_pending = 0;
          w->phase = 23;
          break;
        case -1:
          NetUi_CloseSlotGrid(g);
          // Offsets 20, 24 and so on up to 48 are eight stored windows, all removed before the
          // error screen is entered.
          for (u32 offset = 20; offset <= 48; offset += 4) kill(g, w, offset);
          w->error_code = kNetErrorClientLostHost;
          Task_SetNextState(g, task, kNetStateError);
          break;
        default: break;
      }
      handicap_screens_refresh(g, task, -1, 0);
      break;
    case 23:
      // The wait matches the host's own kLeaveDelay, after which the host frees the players' locks
      // and picking resumes on both sides.
      if (!handicap_screens_count_down(w)) break;
      sync(g, kClientRetry);
      w->phase = 2;
      break;
    case 24:
      if (!handicap_screens_count_down(w)) break;
      sync(g, -1);
      Task_SetNextState(g, task, kNetStateClientSummary);
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// Host and client share this function though their phase numbers differ in meaning, so phase 5
// draws help only for the host and 22 only for a client.
void grid_draw(Game g, NetTaskWorkP w, NetHandicapGridVarsP v, bool host) {
  const f32 depth = *k_NetSetupDepths[4];
  switch (w->phase) {
    case 2:
      help(g, depth, k_NetScreenMesGroup, kHandicapScreensHelpGrid);
      draw_grid_cursor(g, *k_NetSetupDepths[5], v->column, v->row);
      break;
    case 3:
      // The clamp keeps the cursor inside the three-entry help table: -1 gives entry 0 and 3 gives
      // entry 2.
      help(g, depth, k_NetScreenMesGroup, *k_NetHandicapItemHelp[std::clamp(cursor_of(g, kEditWindow), 0, 2)]);
      break;
    case 4: help_busy(g, depth, k_NetScreenMesGroup, kHelpReady); break;
    case 5:
      if (host) help(g, depth, k_NetScreenMesGroup, kHelpStart);
      break;
    case 22:
      if (!host) help_busy(g, depth, k_NetScreenMesGroup, kHelpWaitHost);
      break;
    case kNetPhaseLeave: help_close(g, depth, k_NetScreenMesGroup); break;
    default: break;
  }
}

// Only records how the edit window ended; phase 3 acts on it at its next update. Other kinds of
// message leave the stored result unchanged.
void child_result(NetTaskWorkP w, s32 argument) {
  const u32 kind = child_kind(argument);
  if (kind == kChildCancelled) w->child_result = kResultCancelled;
  if (kind == kChildChosen) w->child_result = 1;
}

// ---- the common handicap -------------------------------------------------------------------------

// One record for every slot: computers get missile level 5 (0 when the record's is 0),
// special level 0 and the record's weapon level.
void apply_common(Game g, u32 from) {
  GuestFrame frame(g);
  // Works from a private copy because the client passes the address of slot 0's record, which the
  // loop below overwrites.
  const Ptr<HandicapRecord> r = frame.alloc<HandicapRecord>();
  libc::memcpy(g, r, Ptr<const void>(from), kRecordBytes);
  for (s32 i = 0; i < 8; ++i) libc::memcpy(g, handicap_screens_record(i), r, kRecordBytes);
  // Runs after the plain copy and replaces the computers' levels: missile 3, special 2, weapon 4
  // becomes 5, 0, 4 for a computer slot.
  for (s32 i = player_count(); i < 8; ++i) {
    handicap_screens_record(i)->missile = r->missile == 0 ? 0 : kComputerMissile;
    handicap_screens_record(i)->special = 0;
    handicap_screens_record(i)->weapon = r->weapon;
  }
}

// Hands the common window back to the host by undoing the kNetWndLeaf set on confirmation. Used
// when the host steps back from the offer and after a refusal.
void make_live(Game g, NetTaskWorkP w) {
  clear_flags(g, w, kEditOffset, kNetWndLeaf);
  set_flags(g, w, kEditOffset, kWindowLive);
}

// Sends the bare four-byte record, without the slot and code bytes that precede it in a grid
// request.
void handicap_screens_send_choice(Game g, u8 type, u8 sub) {
  send(g, type, sub, kRecordBytes, handicap_screens_request_record().addr());
}

ObjectP open_common(Game g, ObjectP task, NetTaskWorkP w) {
  const ObjectP o = open_once(g, task, w, kEditOffset, kCommonWindow);
  if (!o) return o;
  Menu_ClearWindowFlags(g, o, 0x80000);
  Menu_SetWindowFloat(g, o, *k_NetSetupFloats[3]);
  // The lists are always unrestricted here, as the limits for computers are applied later by
  // apply_common. The call also lifts any greying left by an edit on the grid.
  restrict_levels(g, o, false);
  return o;
}

// Host side of the common handicap. Two confirmations are needed: the first freezes the window in
// phase 3, the second sends the offer. Phase 19 collects the replies, 22 leaves after acceptance,
// and 20 and 21 pause after a refusal before choosing resumes.
void common_host(Game g, ObjectP task, NetTaskWorkP w) {
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      if (!w->entry_b69) NetHandicap_Reset(g);
      w->child_result = kResultCancelled;
      if (const ObjectP o = open_common(g, task, w)) {
        Menu_SetWindowFlags(g, o, kWindowLive);
        // Slot 0 is a player's, so its record holds an earlier common choice without the changes
        // made for computers.
        levels_to_cursors(g, handicap_screens_record(0));
      }
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kEditOffset))) w->phase = 2;
      break;
    case 2:
      // The item under the cursor travels as the sub code, so that waiting clients can show the
      // same help line as the host.
      w->step = static_cast<u8>(cursor_of(g, kCommonWindow));
      cursors_to_levels(g, handicap_screens_request_record());
      if (confirm(g)) {
        w->phase = 3;
        set_flags(g, w, kEditOffset, kNetWndLeaf);
      }
      handicap_screens_send_choice(g, kHandicapPacket, w->step);
      break;
    case 3:
      if (confirm(g)) {
        sync(g, -1);
        handicap_screens_send_choice(g, kCommonPacket, kOffer);
        w->phase = 19;
      } else if (back(g)) {
        w->phase = 2;
        make_live(g, w);
      }
      break;
    case 19:
      switch (Net_HostCollectReplies(g, match(g), kCommonPacket, kAccept, kRefuse)) {
        case 1:
          // Only the slot records are adjusted for computers. The packet still carries the choice
          // as made, and the clients run apply_common themselves.
          apply_common(g, handicap_screens_request_record().addr());
          handicap_screens_send_choice(g, kCommonPacket, kAccept);
          close(g, w, kEditOffset);
          w->timer = kLeaveDelay;
          w->phase = 22;
          break;
        case 2:
          handicap_screens_send_choice(g, kCommonPacket, kRefuse);
          w->timer = kRefusalFrames;
          w->phase = 20;
          break;
        case -1:
          w->error_code = kNetErrorHostLostPlayers;
          Task_SetNextState(g, task, kNetStateError);
          close(g, w, kEditOffset);
          break;
        default: break;
      }
      NetTask_TickWaitAnim(g, w);
      break;
    case 20:
      if (!handicap_screens_count_down(w)) break;
      w->child_result = 0;
      w->timer = kLeaveDelay;
      w->phase = 21;
      break;
    case 21:
      if (!handicap_screens_count_down(w)) break;
      // This packet type is what brings refused clients out of their phase 22, so it is sent as
      // soon as choosing resumes.
      handicap_screens_send_choice(g, kHandicapPacket, w->step);
      make_live(g, w);
      w->phase = 2;
      break;
    case 22:
      if (handicap_screens_count_down(w)) Task_SetNextState(g, task, kNetStateHostSummary);
      break;
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, handle_at(w, kEditOffset))) Task_EnterState(g, task);
      break;
    default: break;
  }
}

void common_client_lost(Game g, ObjectP task, NetTaskWorkP w) {
  close(g, w, kEditOffset);
  remove_countdown(g, w, kLabelOffset);
  w->error_code = kNetErrorClientLostHost;
  Task_SetNextState(g, task, kNetStateError);
}

// The proposal (phase 2) and the refusal prompt (phase 3) with their shared countdown.
void common_prompt(Game g, ObjectP task, NetTaskWorkP w, bool refusing) {
  // Input counts only while the host has given no verdict. A refusal verdict ends the prompt even
  // if this player was about to accept.
  switch (Net_CheckHostMessage(g, match(g), kCommonPacket, kAccept, kRefuse)) {
    case 0:
      if (confirm(g)) {
        // The same button confirms whichever prompt is showing: acceptance in phase 2, refusal in
        // phase 3. Back switches between the two.
        send(g, kCommonPacket, refusing ? kRefuse : kAccept);
        remove_countdown(g, w, kLabelOffset);
        w->phase = 21;
      } else if (back(g)) {
        w->phase = refusing ? 2 : 3;
      } else if (++w->timer > kAnswerFrames) {
        send(g, kCommonPacket, kAccept);
        remove_countdown(g, w, kLabelOffset);
        w->phase = 21;
      } else {
        show_countdown(g, task, w, kLabelOffset, kEditOffset, 4);
      }
      break;
    case 2:
      remove_countdown(g, w, kLabelOffset);
      send(g, kCommonPacket, kRefuse);
      w->timer = kLeaveDelay;
      w->phase = 22;
      break;
    case -1: common_client_lost(g, task, w); break;
    default: break;
  }
}

// Client side of the common handicap. Phase 19 watches the host choose until an offer arrives, 2
// and 3 ask the player, 21 waits for the verdict, and 22 waits after a refusal until the host is
// choosing again.
void common_client(Game g, ObjectP task, NetTaskWorkP w, s32 mirrored) {
  const HostPacket p = host_packet(g);
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      if (mirrored != 1 && !w->entry_b69) NetHandicap_Reset(g);
      w->child_result = kResultCancelled;
      if (const ObjectP o = open_common(g, task, w)) Menu_SetWindowFlags(g, o, kNetWndLeaf);
      NetWnd_OpenTaskWindow(g, task);
      send(g, kHandicapPacket, kOffer);
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kEditOffset))) w->phase = 19;
      break;
    case 19:
      if (p.type == kCommonPacket) {
        sync(g, -1);
        NetWnd_Close(g, w->task_window);
        // Starts the answer time that both prompts share.
        w->timer = 0;
        w->phase = 2;
      } else if (p.lost) {
        common_client_lost(g, task, w);
      }
      break;
    case 2: common_prompt(g, task, w, false); break;
    case 3: common_prompt(g, task, w, true); break;
    case 21: {
      const s32 d = Net_CheckHostMessage(g, match(g), kCommonPacket, kAccept, kRefuse);
      NetHandicapUi_HostServe(g);
      if (d == 1) {
        // The agreed levels are taken from slot 0's record and spread over all eight slots. The
        // leaving phase then waits for the window closed here.
        apply_common(g, handicap_screens_record(0).addr());
        Task_SetNextState(g, task, kNetStateClientSummary);
        if (const ObjectP o = window_at(g, w, kEditOffset)) VLM_Obj_SendMessage(g, objects(), o, MSG_CLOSE, 0);
      } else if (d == 2) {
        send(g, kCommonPacket, kRefuse);
        w->timer = 0;
        w->phase = 22;
      } else if (d == -1) {
        common_client_lost(g, task, w);
      }
      break;
    }
    case 22:
      if (p.type == kHandicapPacket) {
        NetWnd_OpenTaskWindow(g, task);
        send(g, kHandicapPacket, 0);
        w->phase = 19;
      } else if (p.lost) {
        common_client_lost(g, task, w);
      }
      break;
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, handle_at(w, kEditOffset))) Task_EnterState(g, task);
      break;
    default: break;
  }
}

}  // namespace

GAME_BODY(NetHandicapUi_HostGridHandler, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    // Runs before the phase step, and the block is sent after it, so locks and records changed by
    // the step go out in the same update.
    NetHandicapUi_HostServe(g);
    grid_host(g, task, w);
    send(g, kHandicapPacket, w->request_pending, kBlockBytes, handicap_screens_block().addr());
    NetPanel_ApplyTeamFlags(g);
  } else if (message == MSG_CHILD_RESULT) {
    child_result(w, argument);
  } else if (message == MSG_DRAW25) {
    grid_draw(g, w, g_NetHandicapHostUi.ptr(), true);
  }
  return 0;
}

GAME_BODY(NetHandicapUi_ClientGridHandler, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    const s32 received = NetHandicapUi_ClientReceive(g);
    if (received == -1) {
      // The host is gone: the screen closes, and the phase step's leaving phase enters the
      // error screen once the panels have gone (returning here instead came back every update).
      NetUi_CloseSlotGrid(g);
      for (u32 offset = 20; offset <= 48; offset += 4) kill(g, w, offset);
      w->error_code = kNetErrorClientLostHost;
      Task_SetNextState(g, task, kNetStateError);
    }
    grid_client(g, task, w, received);
    // The request buffer is sent on every update, even in phases that don't rewrite it, so the
    // last request keeps being repeated.
    send(g, kHandicapPacket, w->request_pending, kHandicapScreensRequestBytes, handicap_screens_request().addr());
    NetPanel_ApplyTeamFlags(g);
  } else if (message == MSG_CHILD_RESULT) {
    child_result(w, argument);
  } else if (message == MSG_DRAW25) {
    grid_draw(g, w, g_NetHandicapClientUi.ptr(), false);
  }
  return 0;
}

// Unlike the grid handlers it sends nothing here, since the phases send their own packets. Child
// results are ignored too, because the phases poll confirm and back directly.
GAME_BODY(NetHandicapUi_HostCommonHandler, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    common_host(g, task, w);
  } else if (message == MSG_DRAW25) {
    const f32 depth = *k_NetSetupDepths[4];
    switch (w->phase) {
      case 2:
        help(g, depth, k_NetScreenMesGroup, *k_NetHandicapItemHelp[std::clamp(cursor_of(g, kCommonWindow), 0, 2)]);
        break;
      case 3: help(g, depth, k_NetScreenMesGroup, kHelpOffer); break;
      case 19: help(g, depth, k_NetScreenMesGroup, kHelpCollect); break;
      case 20:
      case 21: help(g, depth, k_NetScreenMesGroup, kHelpRefused); break;
      case kNetPhaseLeave: help_close(g, depth, k_NetScreenMesGroup); break;
      default: break;
    }
  }
  return 0;
}

GAME_BODY(NetHandicapUi_ClientCommonHandler, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    // Runs before the phase step because the entry phase needs its result: a value of 1 prevents
    // the reset of the records.
    const s32 mirrored = NetHandicapUi_ClientMirror(g, w.addr());
    common_client(g, task, w, mirrored);
  } else if (message == MSG_DRAW25) {
    const f32 depth = *k_NetSetupDepths[4];
    switch (w->phase) {
      case 19:
        // The host's sub code is its item cursor while it chooses; larger codes are capped at 2 to
        // stay inside the table.
        help_busy(g, depth, k_NetScreenMesGroup, *k_NetHandicapItemHelp[std::min<u8>(host_packet(g).sub, 2)]);
        break;
      case 2: help(g, depth, k_NetScreenMesGroup, kHelpOffer); break;
      case 3: help(g, depth, k_NetScreenMesGroup, kHelpRefusal); break;
      case 21: help(g, depth, k_NetScreenMesGroup, kHelpVerdict); break;
      case 22: help(g, depth, k_NetScreenMesGroup, kHelpWithdrawn); break;
      case kNetPhaseLeave: help_close(g, depth, k_NetScreenMesGroup); break;
      default: break;
    }
  }
  return 0;
}
// Ties each handler to the table entry of its own state. Host and client run different phase
// machines, so a swapped pair would mix up phase numbers that mean different things.
GAME_BODY_AT_WORD(NetHandicapUi_HostGridHandler, k_NetTaskStates[kNetStateHostHandicapGrid].addr());
GAME_BODY_AT_WORD(NetHandicapUi_ClientGridHandler, k_NetTaskStates[kNetStateClientHandicapGrid].addr());
GAME_BODY_AT_WORD(NetHandicapUi_HostCommonHandler, k_NetTaskStates[kNetStateHostCommonHandicap].addr());
GAME_BODY_AT_WORD(NetHandicapUi_ClientCommonHandler, k_NetTaskStates[kNetStateClientCommonHandicap].addr());
