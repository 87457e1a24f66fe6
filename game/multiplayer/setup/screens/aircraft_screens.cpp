// The aircraft screens. On the selection screens every player opens the aircraft selector for
// its own slot or a computer slot of its team, one life after the other, and declares itself
// ready; the host keeps the locks and records and hands them out every update. On the common
// screens the host alone chooses one aircraft for everybody's only life.
#include "game/engine/objects/object_services.h"
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/setup/screens/screens_common.h"

namespace {

using namespace setup_ui;

constexpr s32 kSelectorClass = 11, kBackdropClassA = 54, kBackdropClassB = 55;
constexpr u32 kSelectorHandle = 116;  // task object +116
constexpr u8 kSubBrowse = 10, kClientWaiting = 0;
constexpr u8 kOverlayMenu = 3;
constexpr s32 kHostTimeout = 150, kAckTimeout = 30;
constexpr u32 kLocksBytes = 16, kRecordsBytes = 96, kAircraftScreensRequestBytes = 14;
constexpr s32 kHelpBrowse = 5440, kHelpCommon = 5383;
constexpr u8 kSelectorCancelled = 0xFF;

Ptr<AircraftSelBlock> aircraft_screens_block() { return g_NetAircraftSel.ptr(); }
NetSlotLockP aircraft_screens_locks() { return aircraft_screens_block().at(&AircraftSelBlock::locks).begin(); }
Ptr<NetAircraftRecord> aircraft_screens_record(s32 slot) {
  // The mask keeps any slot number inside the eight records; the unset slot -1 lands on record 7.
  return aircraft_screens_block().at(&AircraftSelBlock::records).begin() + (slot & 7);
}
Ptr<u8> aircraft_screens_request() { return aircraft_screens_block().at(&AircraftSelBlock::request).begin(); }
Ptr<NetAircraftRecord> aircraft_screens_request_record() {
  // The record follows the slot and the code, so a request is 2 + 12 = 14 bytes, the size the
  // client sends.
  return Ptr<NetAircraftRecord>(aircraft_screens_request().addr() + 2);
}
Ptr<AircraftSelEdit> edit() { return aircraft_sel_edit(); }
Ptr<NetAircraftRecord> edit_buffer() { return edit().at(&AircraftSelEdit::edit); }

void aircraft_screens_set_request(s32 slot, u8 kind) {
  // Only the slot and the code change. The record behind them stays from its last copy, and a
  // commit after a cancel relies on that.
  aircraft_screens_request()[0] = static_cast<u8>(slot);
  aircraft_screens_request()[1] = kind;
}

// The task keeps a handle, and the phases take a null result here to mean that the selector has
// closed.
ObjectP selector(Game g, ObjectP task) { return object_of(g, ::load<u32>(task.addr() + kSelectorHandle)); }

// Lives of the match: one, or with the rotation rule the further lives plus one, four at most.
s32 life_count() {
  // With the rotation rule a lives option of 2 gives three lives, and 4 is held to four, the size
  // of the per-life arrays.
  if (g_NetRules->life_rule != 2) return 1;
  return std::clamp<s32>(g_NetRules->lives + 1, 1, 4);
}

void open_backdrops(Game g, ObjectP task, NetTaskWorkP w) {
  // Each backdrop is spawned only when its stored handle finds no window, so entering the screen
  // again doesn't stack a second one.
  if (!window_at(g, w, kBackdropA))
    ::store<u32>(w.addr() + kBackdropA,
                 Obj_ToHandle(g, objects(), Obj_SpawnClass(g, kBackdropClassA, 0, {}, {}, task, 0)));
  if (!window_at(g, w, kBackdropB))
    ::store<u32>(w.addr() + kBackdropB,
                 Obj_ToHandle(g, objects(), Obj_SpawnClass(g, kBackdropClassB, 0, {}, {}, task, 0)));
}

void open_panels(Game g, ObjectP task) {
  NetUi_OpenSlotGrid(g, task, aircraft_screens_block().at(&AircraftSelBlock::names).begin());
}

// The special settings of aircraft 24..30 onto the used lives of a record.
void apply_special(Game g, Ptr<NetAircraftRecord> r, s32 lives) {
  // The settings are packed above the low two bits: setting 2 into colour bits 4 and 5, setting 4
  // into colour bits 6 and 7, setting 3 into the high half of the extra byte. They are ORed in, so
  // those bits must be clear beforehand. AircraftSel_SpecialSetting returns 0 for aircraft outside
  // 24 to 30, which leaves their bytes unchanged.
  for (s32 l = 0; l < lives; ++l) {
    const u8 id = r->aircraft[l];
    if (id & kLifeUnused) continue;
    const u32 config = g_Config.addr;
    u8& colour = r->colour[l];
    switch (AircraftSel_SpecialSetting(g, config, id, 2)) {
      case 2: colour |= 0x10; break;
      case 4: colour |= 0x20; break;
      case 12: colour |= 0x30; break;
      default: break;
    }
    // A setting of 5 over an extra byte of 2 gives 0x52.
    r->extra[l] = static_cast<u8>((AircraftSel_SpecialSetting(g, config, id, 3) << 4) | r->extra[l]);
    switch (AircraftSel_SpecialSetting(g, config, id, 4)) {
      case 12: colour |= 0x80; break;
      case 7: colour |= 0x40; break;
      default: break;
    }
  }
}

// The edit buffer from a slot's record, the colour and third bytes to their low two bits.
void fill_edit(Game g, s32 slot) {
  // Dropping the upper bits removes what apply_special packed in earlier, so the settings can be
  // ORed in again on commit without mixing with old ones.
  libc::memcpy(g, edit_buffer(), aircraft_screens_record(slot), sizeof(NetAircraftRecord));
  for (s32 l = 0; l < 4; ++l) {
    edit_buffer()->colour[l] &= 3;
    edit_buffer()->extra[l] &= 3;
  }
}

// The configuration's current aircraft from a life of the edit buffer, and back.
void life_to_config(s32 life) {
  // The configuration is the exchange area with the selector: a life is put here before the
  // selector opens, and config_to_life fetches the result once it has closed.
  g_Config->aircraft = edit_buffer()->aircraft[life & 3];
  g_Config->colour = edit_buffer()->colour[life & 3] & 3;
  g_Config->byte333 = edit_buffer()->extra[life & 3] & 3;
}
void config_to_life(s32 life) {
  edit_buffer()->aircraft[life & 3] = g_Config->aircraft;
  edit_buffer()->colour[life & 3] = g_Config->colour;
  edit_buffer()->extra[life & 3] = g_Config->byte333;
}

void spawn_selector(Game g, ObjectP task, bool computer) {
  GuestFrame frame(g);
  const Ptr<u32> params = frame.alloc<u32>(2);
  params[0] = *k_AircraftSelParams[0];
  // The second parameter is forced to 1 for a computer slot; a player's own slot takes the table's
  // value.
  params[1] = computer ? 1u : *k_AircraftSelParams[1];
  const ObjectP o = Obj_SpawnClass(g, kSelectorClass, 0, {}, {}, task, params.addr());
  ::store<u32>(task.addr() + kSelectorHandle, Obj_ToHandle(g, objects(), o));
}

bool editable(Game g, s32 slot) {
  slot &= 7;
  const s32 own = local_player(g);
  // Slots below the player count belong to humans, so another human's slot is refused at once. The
  // player's own slot and computer slots must still be on the player's team and have a free lock.
  if (slot != own && slot < player_count()) return false;
  return Net_GetPlayerTeam(g, slot) == Net_GetPlayerTeam(g, own) && aircraft_screens_locks()[slot].state == kLockFree;
}

// The entry of both screens; the client keeps a block that came in this update.
void enter(Game g, ObjectP task, NetTaskWorkP w, bool host, s32 received) {
  NetWnd_Hide(g, w);
  open_backdrops(g, task, w);
  Menu_OverlaySetMode(g, kOverlayMenu);
  aircraft_screens_block()->lives = static_cast<s8>(life_count());
  // A client whose first block arrived in this very update must not reset it, or the host's
  // records would be lost until the next packet. A set entry_b69 keeps the earlier selection on
  // either side.
  if (!w->entry_b69 && (host || !received)) NetAircraft_SetDefaults(g);
  // Only the host draws the computers' aircraft; the clients get them with the host's records, so
  // all machines show the same ones.
  if (host) NetAircraft_RandomiseComputers(g);
  NetAircraft_PrepareSlots(g);
  open_panels(g, task);
}

u8 aircraft_screens_next_state(Game g, bool host) {
  switch (g_NetRules->aircraft_screens) {
    case 1: return host ? kNetStateHostHandicapGrid : kNetStateClientHandicapGrid;
    case 2: return host ? kNetStateHostCommonHandicap : kNetStateClientCommonHandicap;
    // Without a handicap screen the handicaps are reset here, so asking for the next state has a
    // side effect and belongs only at the moment of leaving.
    default: NetHandicap_Reset(g); return host ? kNetStateHostSummary : kNetStateClientSummary;
  }
}

void panels(Game g, ObjectP task, s32 highlight, s32 mode) {
  NetPanel_Highlight(g, highlight, mode, 0);
  NetPanel_Update(g, task, aircraft_screens_block().addr(), local_player(g), 0);
}

// ---- the selector (states 10 and 11 of both screens) --------------------------------------------

void selector_open(Game g, ObjectP task, NetTaskWorkP w, s32 slot) {
  // Until the slot grid has gone the phase stays at 10, and the next update tries again.
  if (!NetMes_IsGone(g)) return;
  life_to_config(edit()->life);
  spawn_selector(g, task, slot >= player_count());
  w->phase = 11;
}

// The selector closed: the next life, the previous one after a cancel, or the commit.
void selector_closed(NetTaskWorkP w) {
  // The life is stored before the index moves, even after a cancel, so going back to it later
  // shows what was last set.
  config_to_life(edit()->life);
  if (w->child_result == kSelectorCancelled) {
    // A cancel steps back one life: from life 2 the selector reopens on life 1. From life 0 the
    // index falls to -1 and phase 3 ends the edit as cancelled.
    edit()->life = static_cast<s8>(edit()->life - 1);
    if (edit()->life < 0) {
      w->child_result = kSelectorCancelled;
      w->phase = 3;
    } else {
      w->child_result = 1;
      w->phase = 10;
    }
    return;
  }
  edit()->life = static_cast<s8>(edit()->life + 1);
  w->child_result = 1;
  // With three lives, closing life 2 makes the index 3 and leads to the commit; before that, phase
  // 10 opens the next life.
  w->phase = edit()->life >= aircraft_screens_block()->lives ? 3 : 10;
}

// ---- the host ----------------------------------------------------------------------------------

void host_browse(Game g, ObjectP task, NetTaskWorkP w) {
  const Ptr<AircraftSelEdit> e = edit();
  const s32 own = local_player(g);
  const u32 pressed = pad_pressed(g);
  if (pressed & kPadStart) {
    e->host_idle = 0;
    NetLock_SetReady(g, (aircraft_screens_locks() + own).as<u8>());
    w->phase = 4;
  } else if (confirm(g)) {
    e->host_idle = 0;
    // The grid is four columns wide: row 1, column 2 is slot 6.
    const s32 slot = e->host_row * 4 + e->host_column;
    if (editable(g, slot) && !selector(g, task)) {
      e->host_slot = static_cast<s8>(slot);
      // The host changes the lock table directly, with no request; the clients see the lock in the
      // block sent at the end of this update.
      NetLock_Take(g, (aircraft_screens_locks() + slot).as<u8>(), static_cast<u8>(own));
      fill_edit(g, slot);
      w->child_result = 1;
      NetUi_CloseSlotGrid(g);
      ::store<u32>(task.addr() + kSelectorHandle, 0);
      e->life = 0;
      w->phase = 10;
    }
  } else if (move_grid_cursor(g, pressed, e.at(&AircraftSelEdit::host_column), e.at(&AircraftSelEdit::host_row),
                              g_NetRules->team == 1)) {
    e->host_idle = 0;
  }
  // A player who touches nothing for kIdleReady updates is declared ready just as if Start had
  // been pressed. The counter goes up once per update, and each handled input sets it back to 0.
  if (e->host_idle >= kIdleReady) {
    e->host_idle = 0;
    NetLock_SetReady(g, (aircraft_screens_locks() + own).as<u8>());
    w->phase = 4;
  }
  if (e->host_idle > kIdleBubble) {
    NetUi_ShowCountdown(g, task, slot_at(w, kBubbleOffset), e->host_idle);
  } else {
    NetWnd_DestroyStored(g, slot_at(w, kBubbleOffset));
  }
  e->host_idle = static_cast<s16>(e->host_idle + 1);
  // Once a branch above has left phase 2 the panels aren't refreshed, since the slot grid may
  // already be closing.
  if (w->phase == 2) panels(g, task, e->host_row * 4 + e->host_column, 0);
}

void aircraft_screens_host_update(Game g, ObjectP task, NetTaskWorkP w) {
  const Ptr<AircraftSelEdit> e = edit();
  // The mask only makes the initial -1 usable as an index. The phases that use this slot, 10, 11,
  // 3 and 19, are reached after host_browse has set it.
  const s32 slot = e->host_slot & 7;
  // The normal path is enter, 18, browse in 2, the selector in 10 and 11, commit in 3, and 19 back
  // to 2. Ready leads to 4, everyone ready to 5, and from there 20 leaves the screen or 21 returns
  // to browsing.
  switch (w->phase) {
    case kNetPhaseEnter:
      enter(g, task, w, true, 0);
      w->child_result = kSelectorCancelled;
      // This field is the code of the packet that NetScreen_AircraftSelHost sends every update, so
      // changing it is how a phase speaks to the clients.
      w->request_pending = kSubBrowse;
      e->host_column = 0;
      e->host_row = 0;
      e->host_slot = -1;
      e->host_idle = 0;
      w->phase = 18;
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: host_browse(g, task, w); break;
    case 10: selector_open(g, task, w, slot); break;
    case 11:
      if (!selector(g, task)) selector_closed(w);
      break;
    case 3:
      if (w->child_result == 1) {
        // The special settings come from this machine's configuration, so they go only onto the
        // host's own slot and not onto a computer's.
        if (slot == local_player(g)) apply_special(g, edit_buffer(), aircraft_screens_block()->lives);
        NetAircraft_SetRecord(g, slot, edit_buffer().addr());
      } else if (w->child_result != kSelectorCancelled) {
        break;
      }
      // The record is stored before the lock is freed; the other order would open the slot to
      // another editor while it still held the old selection.
      free_lock(g, aircraft_screens_locks() + slot);
      w->child_result = 0;
      open_panels(g, task);
      w->phase = 19;
      break;
    case 19:
      if (NetUi_IsSlotGridDone(g)) {
        panels(g, task, slot, 1);
        w->phase = 2;
      }
      break;
    case 4:
      if (back(g)) {
        free_lock(g, aircraft_screens_locks() + local_player(g));
        w->phase = 2;
      }
      if (humans_ready(aircraft_screens_locks())) w->phase = 5;
      panels(g, task, -1, 0);
      break;
    case 5:
      if (confirm(g)) {
        // kHostGo keeps going out with every update while the timer runs, which gives the clients
        // several chances to see it before the host leaves.
        w->timer = kLeaveDelay;
        NetUi_CloseSlotGrid(g);
        w->request_pending = kHostGo;
        w->phase = 20;
      } else if (back(g)) {
        // Going back frees every human's lock, so nobody still counts as ready, and kHostBack is
        // sent until the delay of phase 21 ends.
        for (s32 i = 0; i < player_count(); ++i) free_lock(g, aircraft_screens_locks() + i);
        w->request_pending = kHostBack;
        w->timer = kLeaveDelay;
        w->phase = 21;
      } else {
        panels(g, task, -1, 0);
      }
      break;
    case 20:
      if (w->timer >= 1) {
        --w->timer;
        break;
      }
      Task_SetNextState(g, task, aircraft_screens_next_state(g, true));
      break;
    case 21:
      if (w->timer >= 1) {
        --w->timer;
        break;
      }
      w->request_pending = kSubBrowse;
      w->phase = 2;
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// ---- the client --------------------------------------------------------------------------------

void client_browse(Game g, ObjectP task, NetTaskWorkP w) {
  const Ptr<AircraftSelEdit> e = edit();
  const s32 own = local_player(g);
  // Each browsing update starts with a release of the own slot as the default request; the
  // branches below overwrite it before the packet goes out.
  aircraft_screens_set_request(own, kRequestRelease);
  const u32 pressed = pad_pressed(g);
  if (pressed & kPadStart) {
    e->client_idle = 0;
    aircraft_screens_set_request(own, kRequestReady);
    w->phase = 21;
  } else if (confirm(g)) {
    e->client_idle = 0;
    const s32 slot = e->client_row * 4 + e->client_column;
    if (editable(g, slot) && !selector(g, task) && !window_at(g, w, 20)) {
      // The client can only ask for the slot. It stays in phase 19 until the host's lock table
      // shows who got it.
      aircraft_screens_set_request(slot, kRequestTake);
      e->client_slot = static_cast<s8>(slot);
      w->phase = 19;
    }
  } else if (move_grid_cursor(g, pressed, e.at(&AircraftSelEdit::client_column), e.at(&AircraftSelEdit::client_row),
                              g_NetRules->team == 1)) {
    e->client_idle = 0;
  }
  if (e->client_idle >= kIdleReady) {
    e->client_idle = 0;
    aircraft_screens_set_request(own, kRequestReady);
    w->phase = 21;
  }
  if (e->client_idle > kIdleBubble) {
    NetUi_ShowCountdown(g, task, slot_at(w, kBubbleOffset), e->client_idle);
  } else {
    NetWnd_DestroyStored(g, slot_at(w, kBubbleOffset));
  }
  e->client_idle = static_cast<s16>(e->client_idle + 1);
  if (w->phase == 2) panels(g, task, e->client_row * 4 + e->client_column, 0);
}

// Each phase writes a request, and NetScreen_AircraftSelClient sends it after this returns. The
// locks read here are the host's, copied in by AircraftSel_ClientPoll earlier in the same update,
// so the client moves on when the host's answer shows in them.
void aircraft_screens_client_update(Game g, ObjectP task, NetTaskWorkP w, s32 received) {
  const Ptr<AircraftSelEdit> e = edit();
  const s32 own = local_player(g);
  const s32 slot = e->client_slot & 7;
  const NetSlotLockP lock = aircraft_screens_locks() + slot;
  switch (w->phase) {
    case kNetPhaseEnter:
      enter(g, task, w, false, received);
      w->child_result = 0;
      // With row 0 the cursor's slot is 0 * 4 + own, so browsing starts on the player's own slot.
      e->client_column = static_cast<s8>(own);
      e->client_row = 0;
      e->client_slot = -1;
      e->client_idle = 0;
      sync(g, kHostTimeout);
      w->request_pending = kClientWaiting;
      w->phase = 18;
      break;
    case 18:
      if (NetUi_IsSlotGridDone(g)) w->phase = 2;
      break;
    case 2: client_browse(g, task, w); break;
    case 19:
      // The request is repeated until the slot is held by somebody. If the holder is another
      // player, the client goes back to browsing.
      if (lock->state != kLockHeld) {
        aircraft_screens_set_request(slot, kRequestTake);
      } else if (lock->owner != own) {
        w->phase = 2;
      } else {
        e->client_first = aircraft_screens_record(slot)->aircraft[0];
        w->child_result = 0;
        if (!selector(g, task)) {
          // The untouched record goes into the request now, so a cancelled edit can commit it and
          // give the lock back without changing the selection.
          libc::memcpy(g, aircraft_screens_request_record(), aircraft_screens_record(slot), sizeof(NetAircraftRecord));
          NetLock_Take(g, lock.as<u8>(), static_cast<u8>(own));
          fill_edit(g, slot);
          NetUi_CloseSlotGrid(g);
          e->life = 0;
          w->phase = 10;
        }
      }
      break;
    case 10: selector_open(g, task, w, slot); break;
    case 11:
      if (selector(g, task)) {
        // While the selector is open every packet reports the slot as being edited.
        aircraft_screens_set_request(slot, kRequestEditing);
      } else {
        selector_closed(w);
      }
      break;
    case 3:
      if (w->child_result == 1) {
        if (slot == own) apply_special(g, edit_buffer(), aircraft_screens_block()->lives);
        libc::memcpy(g, aircraft_screens_request_record(), edit_buffer(), sizeof(NetAircraftRecord));
        aircraft_screens_set_request(slot, kRequestCommit);
      } else if (w->child_result == kSelectorCancelled) {
        // A cancel also commits, with the record copied into the request in phase 19. The commit
        // is what ends the hold on the slot.
        aircraft_screens_set_request(slot, kRequestCommit);
      } else {
        aircraft_screens_set_request(slot, kRequestEditing);
        aircraft_screens_request_record()->aircraft[0] = e->client_first;
        break;
      }
      w->child_result = 1;
      open_panels(g, task);
      w->phase = 20;
      break;
    case 20:
      // As long as the host's table still shows this player holding the slot, the commit hasn't
      // been served and is sent again. Browsing resumes only after that, because its release
      // request would replace the commit.
      if (lock->state == kLockHeld && lock->owner == own) {
        aircraft_screens_set_request(slot, kRequestCommit);
      } else if (NetUi_IsSlotGridDone(g)) {
        panels(g, task, -1, 0);
        w->phase = 2;
      }
      break;
    case 21:
      // The host's copy of the lock decides: the ready request is repeated until it appears there.
      if (aircraft_screens_locks()[own].state == kLockReady) {
        w->phase = 4;
      } else {
        aircraft_screens_set_request(own, kRequestReady);
      }
      break;
    case 4:
      if (humans_ready(aircraft_screens_locks())) {
        w->request_pending = kAllReady;
        NetPanel_Highlight(g, -1, 0, 0);
        sync(g, -1);
        w->phase = 22;
      } else if (back(g)) {
        w->request_pending = kClientWaiting;
        // Withdrawing only sends a release and resumes browsing; the own slot isn't editable until
        // the host's table shows its lock as free.
        aircraft_screens_set_request(own, kRequestRelease);
        w->phase = 2;
      } else {
        aircraft_screens_set_request(own, kRequestWaiting);
      }
      NetPanel_Update(g, task, aircraft_screens_block().addr(), own, 0);
      break;
    case 22:
      // The result 1 stands for kHostGo and 2 for kHostBack, by their order in the arguments; -1
      // means the host is lost.
      switch (Net_CheckHostMessage(g, match(g), kAircraftPacket, kHostGo, kHostBack)) {
        case 1:
          NetUi_CloseSlotGrid(g);
          w->timer = kLeaveDelay;
          w->request_pending = kClientWaiting;
          w->phase = 23;
          break;
        case 2:
          sync(g, kHostTimeout);
          w->request_pending = kClientWaiting;
          w->phase = 2;
          break;
        case -1:
          w->error_code = kNetErrorClientLostHost;
          Task_SetNextState(g, task, kNetStateError);
          break;
        default: NetPanel_Update(g, task, aircraft_screens_block().addr(), own, 0); break;
      }
      break;
    case 23:
      if (w->timer >= 1) {
        --w->timer;
        break;
      }
      sync(g, -1);
      Task_SetNextState(g, task, aircraft_screens_next_state(g, false));
      break;
    case kNetPhaseLeave:
      if (NetMes_IsGone(g)) Task_EnterState(g, task);
      break;
    default: break;
  }
}

void selector_result(NetTaskWorkP w, s32 argument) {
  // Other kinds of message leave the result alone. selector_closed reads it once the selector has
  // gone.
  const u32 kind = child_kind(argument);
  if (kind == kChildCancelled) w->child_result = kSelectorCancelled;
  if (kind == kChildChosen) w->child_result = 1;
}

void aircraft_screens_draw(Game g, NetTaskWorkP w, bool host) {
  const f32 depth = k_AircraftSelHelpDepth;
  switch (w->phase) {
    case 2:
      help(g, depth, k_AircraftSelMesGroup, kHelpBrowse);
      if (host) {
        draw_grid_cursor(g, k_AircraftSelCursorDepth, edit()->host_column, edit()->host_row);
      } else {
        draw_grid_cursor(g, k_AircraftSelCursorDepth, edit()->client_column, edit()->client_row);
      }
      break;
    // The phase numbers differ between the two sides: 21 is the host's delay before browsing again
    // but the client's wait for its ready lock. Both show the same text, whereas phases 5 and 22
    // have to test the side.
    case 4:
    case 21: help_busy(g, depth, k_AircraftSelMesGroup, kHelpReady); break;
    case 5:
      if (host) help(g, depth, k_AircraftSelMesGroup, kHelpStart);
      break;
    case 22:
      if (!host) help_busy(g, depth, k_AircraftSelMesGroup, kHelpWaitHost);
      break;
    case 10:
    case 11:
    case kNetPhaseLeave: help_close(g, depth, k_AircraftSelMesGroup); break;
    default: break;
  }
}

// ---- the common aircraft ---------------------------------------------------------------------------

// Life 0 of every human's record and, with team play, of every computer slot in play.
void spread_life0(Game g, u8 aircraft, u8 colour, u8 extra) {
  for (s32 i = 0; i < 8; ++i) {
    // A computer slot counts only with team play and a team other than -1. The common client
    // filters its slots by the same test, and the two must stay alike or the machines would fill
    // different records.
    if (i >= player_count() && (g_NetRules->team != 1 || Net_GetPlayerTeam(g, i) == -1)) continue;
    aircraft_screens_record(i)->aircraft[0] = aircraft;
    aircraft_screens_record(i)->colour[0] = colour;
    aircraft_screens_record(i)->extra[0] = extra;
  }
}

void common_enter(Game g, ObjectP task, NetTaskWorkP w) {
  NetWnd_Hide(g, w);
  open_backdrops(g, task, w);
  Menu_OverlaySetMode(g, kOverlayMenu);
  // One life is enough here because only life 0 is ever handed out.
  aircraft_screens_block()->lives = 1;
  if (!w->entry_b69) NetAircraft_SetDefaults(g);
  NetAircraft_PrepareSlots(g);
}

void send_selection(Game g) {
  // Locks and records are the first 16 + 96 = 112 bytes of the block, so a single send from its
  // start covers both. Their order in AircraftSelBlock is part of the packet format.
  send(g, kAircraftPacket, kHostGo, kLocksBytes + kRecordsBytes, aircraft_screens_block().addr());
}

}  // namespace

GAME_BODY(AircraftSel_SpecialSetting, u8, u32 config, s32 aircraft, s32 k) {
  if (aircraft < 24 || aircraft > 30 || k < 0 || k > 4) return 0;
  return static_cast<u8>(Config_GetAircraftOption(g, ConfigP(config), aircraft, k));
}

// Bit 27 is bit 3 of byte 3. There is no range check, so n must lie within the set the caller
// passes.
GAME_BODY(BitSet_Set, void, Ptr<u8> bits, s32 n) { bits[n >> 3] = static_cast<u8>(bits[n >> 3] | (1u << (n & 7))); }
GAME_BODY(BitSet_Clear40, void, Ptr<u8> bits) { libc::memset(g, bits, 0, 5); }

GAME_BODY(AircraftSel_RefreshPanels, void) {
  const s32 count = life_count();
  for (s32 i = 0; i < 8; ++i) {
    GuestFrame frame(g);
    const Ptr<s16> labels = frame.alloc<s16>(4);
    for (s32 j = 0; j < 4; ++j) labels[j] = *k_AircraftSelDefaultLabels[j];
    // Human slots show their aircraft whatever their lock says; a closed slot past the player
    // count keeps the default labels.
    if (i < player_count() || aircraft_screens_locks()[i].state != kLockClosed) {
      for (s32 j = 0; j < count; ++j) {
        const u8 id = aircraft_screens_record(i)->aircraft[j];
        if (!(id & kLifeUnused)) labels[j] = static_cast<s16>(kAircraftLabelBase + id);
      }
    }
    NetPanel_SetLabels(g, i, labels.addr(), 0);
  }
}

GAME_BODY(AircraftSel_HostPoll, void) {
  NetHost_ProcessRequests(g, kAircraftPacket, aircraft_screens_block().addr(),
                          FnPtr<void(s32, u32)>(NetAircraft_SetRecord).addr());
  // Refreshing after the requests lets commits stored in this update show on the panels at once.
  AircraftSel_RefreshPanels(g);
}

GAME_BODY(AircraftSel_ClientPoll, s32) {
  // A lost host is reported before the packet is looked at, so the caller must tell -1 from the 0
  // of an update without a new block.
  if (Net_CheckHostMessage(g, match(g), kAircraftPacket, kSubBrowse, 0xFF) == -1) return -1;
  s32 taken = 0;
  const HostPacket p = host_packet(g);
  if (p.fresh && p.type == kAircraftPacket) {
    // The whole lock table is replaced, including a lock the client marked for itself with
    // NetLock_Take, so the host's view wins with every packet.
    libc::memcpy(g, aircraft_screens_locks(), Ptr<const void>(p.payload), kLocksBytes);
    libc::memcpy(g, aircraft_screens_record(0), Ptr<const void>(p.payload + kLocksBytes), kRecordsBytes);
    taken = 1;
  }
  AircraftSel_RefreshPanels(g);
  return taken;
}

GAME_BODY(NetScreen_AircraftSelHost, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    // Requests are served first, then the host's own input, and the block is sent last, so the
    // clients receive the locks and records as they stand after both.
    AircraftSel_HostPoll(g);
    aircraft_screens_host_update(g, task, w);
    send(g, kAircraftPacket, w->request_pending, kLocksBytes + kRecordsBytes, aircraft_screens_block().addr());
    NetPanel_ApplyTeamFlags(g);
  } else if (message == MSG_CHILD_RESULT) {
    selector_result(w, argument);
  } else if (message == MSG_DRAW25) {
    aircraft_screens_draw(g, w, true);
  }
  return 0;
}

GAME_BODY(NetScreen_AircraftSelClient, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    const s32 received = AircraftSel_ClientPoll(g);
    if (received == -1) {
      // The host is gone: everything of the screen closes, and the leaving step below enters
      // the error screen once the panels have gone. (Returning here would leave the screen
      // closed but never left: the host stays lost, so every update came back here.)
      NetUi_CloseSlotGrid(g);
      for (u32 offset = 20; offset <= 40; offset += 4) kill(g, w, offset);
      if (const ObjectP o = selector(g, task)) Obj_SetState(g, o, OBJ_DYING);
      kill(g, w, kBackdropA);
      kill(g, w, kBackdropB);
      w->error_code = kNetErrorClientLostHost;
      Task_SetNextState(g, task, kNetStateError);
    }
    aircraft_screens_client_update(g, task, w, received);
    // The client sends its request every update, even an unchanged one, so a lost packet is made
    // good by the next.
    send(g, kAircraftPacket, w->request_pending, kAircraftScreensRequestBytes, aircraft_screens_request().addr());
    NetPanel_ApplyTeamFlags(g);
  } else if (message == MSG_CHILD_RESULT) {
    selector_result(w, argument);
  } else if (message == MSG_DRAW25) {
    aircraft_screens_draw(g, w, false);
  }
  return 0;
}

GAME_BODY(NetScreen_CommonAircraftHost, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_CHILD_RESULT) {
    selector_result(w, argument);
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      common_enter(g, task, w);
      w->phase = 18;
      send(g, kAircraftPacket, kSubBrowse);
      break;
    case 18:
      // A cancel returns to this phase, and reloading slot 0's record throws away what the
      // cancelled selector left in the edit buffer and the configuration.
      fill_edit(g, 0);
      life_to_config(0);
      w->child_result = 1;
      spawn_selector(g, task, false);
      w->phase = 2;
      break;
    case 2: {
      if (selector(g, task)) break;
      config_to_life(0);
      apply_special(g, edit_buffer(), 1);
      // The common aircraft can't be skipped: a cancel reopens the selector instead of leaving the
      // screen.
      if (w->child_result == kSelectorCancelled) {
        w->phase = 18;
        break;
      }
      const Ptr<NetAircraftRecord> b = edit_buffer();
      spread_life0(g, b->aircraft[0], b->colour[0], b->extra[0]);
      send_selection(g);
      // The selection goes out once here and again when all acknowledgements are in. Only then
      // does the delay of phase 20 start.
      sync(g, kAckTimeout);
      w->phase = 19;
      break;
    }
    case 19:
      switch (NetHost_CollectAcks(g, match(g), kAircraftPacket, kHostGo)) {
        case -1:
          w->error_code = kNetErrorHostLostPlayers;
          Task_SetNextState(g, task, kNetStateError);
          break;
        case 1:
          send_selection(g);
          w->timer = kLeaveDelay;
          w->phase = 20;
          break;
        default: break;
      }
      break;
    case 20:
      if (w->timer < 1) {
        Task_SetNextState(g, task, aircraft_screens_next_state(g, true));
      } else {
        --w->timer;
      }
      break;
    // This screen opened no slot grid, so it can go on without waiting for panels to disappear.
    case kNetPhaseLeave: Task_EnterState(g, task); break;
    default: break;
  }
  return 0;
}

GAME_BODY(NetScreen_CommonAircraftClient, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_DRAW25) {
    if (w->phase == 19) help_busy(g, k_AircraftSelHelpDepth, k_AircraftSelMesGroup, kHelpCommon);
    return 0;
  }
  if (message != MSG_UPDATE) return 0;
  switch (w->phase) {
    case kNetPhaseEnter:
      common_enter(g, task, w);
      w->child_result = kSelectorCancelled;
      NetWnd_OpenTaskWindow(g, task);
      w->timer = kLeaveDelay;
      sync(g, -1);
      send(g, kAircraftPacket, kAllReady);
      w->phase = 18;
      break;
    case 18:
      if (--w->timer < 1) w->phase = 19;
      break;
    case 19:
      // Only kHostGo carries the selection. The kSubBrowse the host sends on entering falls to the
      // default case, and the client keeps waiting.
      switch (Net_CheckHostMessage(g, match(g), kAircraftPacket, kHostGo, kSubBrowse)) {
        case -1:
          NetWnd_Close(g, w->task_window);
          w->error_code = kNetErrorClientLostHost;
          Task_SetNextState(g, task, kNetStateError);
          break;
        case 1: {
          // The host's records follow its 16 lock bytes; each slot takes the host's life 0.
          const u32 records = host_packet(g).payload + kLocksBytes;
          for (s32 i = 0; i < 8; ++i) {
            if (i >= player_count() && (g_NetRules->team != 1 || Net_GetPlayerTeam(g, i) == -1)) continue;
            // Records are 12 bytes apart, so slot 2 starts 24 bytes in; +0, +4 and +8 are life 0
            // of its aircraft, colour and extra arrays.
            const u32 r = records + 12 * static_cast<u32>(i);
            aircraft_screens_record(i)->aircraft[0] = ::load<u8>(r);
            aircraft_screens_record(i)->colour[0] = ::load<u8>(r + 4);
            aircraft_screens_record(i)->extra[0] = ::load<u8>(r + 8);
          }
          // This echo of kHostGo is the acknowledgement the host collects in its phase 19, so it
          // goes out only after the records have been copied.
          send(g, kAircraftPacket, kHostGo);
          NetWnd_Close(g, w->task_window);
          w->timer = kLeaveDelay;
          w->phase = 21;
          break;
        }
        default: break;
      }
      break;
    case 21:
      if (w->timer >= 1) {
        --w->timer;
        break;
      }
      sync(g, -1);
      Task_SetNextState(g, task, aircraft_screens_next_state(g, false));
      break;
    case kNetPhaseLeave:
      // The next state waits until the task window has closed, both after the normal end and after
      // losing the host.
      if (!NetWnd_Exists(g, w->task_window)) Task_EnterState(g, task);
      break;
    default: break;
  }
  (void)argument;
  return 0;
}
// The four bindings place each handler at the word of its state in k_NetTaskStates, so the host
// and client variants are chosen by state number alone.
GAME_BODY_AT_WORD(NetScreen_AircraftSelHost, k_NetTaskStates[kNetStateHostAircraft].addr());
GAME_BODY_AT_WORD(NetScreen_AircraftSelClient, k_NetTaskStates[kNetStateClientAircraft].addr());
GAME_BODY_AT_WORD(NetScreen_CommonAircraftHost, k_NetTaskStates[kNetStateHostCommonAircraft].addr());
GAME_BODY_AT_WORD(NetScreen_CommonAircraftClient, k_NetTaskStates[kNetStateClientCommonAircraft].addr());
