// The match summary: one table of every slot in play (name, aircraft per life, handicap
// levels), the host's start question that every client answers, and, after a refusal, the
// host's menu of which setting to revisit, which the clients follow.
#include "game/engine/math/random.h"
#include "game/menu/overlay/overlay.h"
#include "game/multiplayer/setup/screens/screens_common.h"

// Shows every player a table of the match settings and settles whether the match starts. Host and
// client each build the table from the rules, slots, aircraft and handicaps they hold, then run a
// phase machine, one step per update, that talks through the sub-codes of kSummaryPacket. The host
// collects replies and waits for acknowledgements before it moves on, while a client acts on the
// host's latest packet. After a refusal the host steers a menu, and the choice kept in step picks
// the next state.
PROVISIONAL_VALUE(k_NetSetupRowAttributes, std::array<u16, 8>{0, 1, 1, 1, 1, 2, 2, 2});
PROVISIONAL_VALUE(k_NetSetupLevelLabels, std::array<s32, 6>{5195, 5196, 5197, 5198, 5199, 5200});
PROVISIONAL_VALUE(k_NetSetupWeaponLabels, std::array<s32, 6>{5201, 5202, 5203, 5204, 5205, 5206});
// group 0, no sub-window, no label, no flags.
PROVISIONAL_VALUE(k_NetSetupItemTemplate, std::array<u32, 5>{0xFFFF0000u, 0xFFFFFFFFu, 0, 0, 0});
// Indexed by the menu item held in step, so the order is that of the menu and not of the message
// numbers.
PROVISIONAL_VALUE(k_NetSetupMenuHelp, std::array<s32, 5>{5415, 5414, 5413, 5143, 5464});

namespace {

using namespace setup_ui;

constexpr u8 kSummaryPacket = 10;
constexpr s32 kSummaryWindow = 117, kMenuWindow = 196;
constexpr u32 kSummaryOffset = 20, kMenuOffset = 24;
// kNoTeams is both team bits together, so a column without team play carries 0x3000 and not 0.
constexpr u32 kColumnFlags = 0x400000, kOwnColumn = 0x200, kTeam0 = 0x1000, kTeam1 = 0x2000, kNoTeams = 0x3000;
constexpr s32 kRows = 8, kSummaryScreensColumns = 9;
constexpr s32 kUnused = 2, kBlank = 7, kLifeRow = 938, kOneLife = 323, kDropped = 988;
constexpr s32 k_LevelRows[3] = {943, 944, 945};
// Sub-codes of the host and the clients.
constexpr u8 kSummaryScreensSubOpen = 0, kSubStart = 3, kSummaryScreensSubRefuse = 4, kSubMenu = 10, kSubAck = 11,
             kSubChoiceAck = 13, kSummaryScreensSubGo = 14, kSubChoice = 15, kSubRefused = 17;
constexpr s32 kMenuItems = 5, kChoiceBack = 4;
constexpr s32 kMatchDelay = 8;
constexpr u8 kOverlayMain = 2;
constexpr s32 kSummaryScreensHelpStart = 5895, kHelpWait = 5894, kHelpAck = 5906, kHelpBack = 5379, kHelpFinal = 5893,
              kHelpBusy = 5433;

// The table is stored column by column: column 2, row 3 is element 19, 152 bytes in. Nothing is
// checked here, so callers must keep to columns 0..8 and rows 0..7.
NetSetupRowP row_of(s32 column, s32 row) { return g_NetSetupRows[column].begin() + row; }

void summary_screens_set_row(s32 column, s32 row, s32 value, u16 flags = 0) {
  const NetSetupRowP r = row_of(column, row);
  r->flags = flags;
  r->attribute = *k_NetSetupRowAttributes[row];
  r->value = value;
}

// The item holds the address of the column's first row, not a copy, so the rows stay the one place
// where the table's content lives.
void set_item(s32 column, u32 flags) {
  const WndItemRowP item = g_NetSetupItems[column];
  item->flags = flags;
  item->value = kRows;
  item->value2 = row_of(column, 0).addr();
}

// Rows 1..4: the lives whose aircraft are shown.
s32 shown_lives() {
  // With life rule 2, lives holds one less than the number shown: 2 gives 3 rows, and 5 is cut to
  // the 4 rows there are.
  if (g_NetRules->life_rule != 2) return 1;
  return std::clamp<s32>(g_NetRules->lives + 1, 1, 4);
}

s32 level_label(Ptr<const s32> table, u8 level) { return level < 6 ? table[level] : kUnused; }

// ---- the host ------------------------------------------------------------------------------------

void send_sub(Game g, u8 sub) { send(g, kSummaryPacket, sub); }
// The payload is the single byte at work +17, which a client reads as the menu choice.
void summary_screens_send_choice(Game g, NetTaskWorkP w, u8 sub) { send(g, kSummaryPacket, sub, 1, w.addr() + 17); }

void host_lost(Game g, ObjectP task, NetTaskWorkP w) {
  close(g, w, kSummaryOffset);
  close(g, w, kMenuOffset);
  remove_countdown(g, w, kLabelOffset);
  w->error_code = kNetErrorHostLostPlayers;
  Task_SetNextState(g, task, kNetStateError);
}

// Records only that the host itself has accepted. The start packet with the seed follows from
// host_count, once the replies are in.
void host_start(Game g, NetTaskWorkP w) {
  w->request_pending = kSubStart;
  remove_countdown(g, w, kLabelOffset);
  sync(g, -1);
  w->phase = 19;
}

// request_pending keeps the outcome for phase 12, which waits for the same acknowledgement after a
// start and after a refusal.
void host_refuse(Game g, NetTaskWorkP w) {
  w->request_pending = kSummaryScreensSubRefuse;
  w->phase = 12;
  remove_countdown(g, w, kLabelOffset);
  send_sub(g, kSummaryScreensSubRefuse);
  sync(g, -1);
}

// The clients' answers to the start question.
void host_count(Game g, ObjectP task, NetTaskWorkP w) {
  // Result 1 counts only when the host has accepted as well; before that it is passed over and
  // asked for again at the next update. A refusal (2) takes effect at once, even while the host is
  // still at its own prompt.
  switch (Net_HostCollectReplies(g, match(g), kSummaryPacket, kSubStart, kSummaryScreensSubRefuse)) {
    case 1:
      if (w->request_pending == kSubStart) {
        GuestFrame frame(g);
        // The seed is drawn once by the host and sent as a four-byte payload, so all clients seed
        // their generators with the same number. It sits in a guest frame because a packet takes a
        // guest address.
        const Ptr<u32> seed = frame.alloc<u32>();
        *seed = static_cast<u32>(libc::rand(g));
        send(g, kSummaryPacket, kSubStart, 4, seed.addr());
        sync(g, -1);
        w->phase = 12;
      }
      break;
    case 2: host_refuse(g, w); break;
    case -1: host_lost(g, task, w); break;
    default: break;
  }
}

// Phases 2 and 3: the start question and the refusal prompt share one 600-frame count.
void host_prompt(Game g, ObjectP task, NetTaskWorkP w, bool refusing) {
  // Back only switches between the two prompts and leaves the timer alone, so changing one's mind
  // does not win more time. When the count runs out the match is accepted, even from the refusal
  // prompt. The label reads 20 at timer 1, as 599 / 30 + 1, and 1 at timer 600.
  if (confirm(g)) {
    if (refusing) {
      remove_countdown(g, w, kLabelOffset);
      send_sub(g, kSummaryScreensSubRefuse);
      sync(g, -1);
      w->request_pending = kSummaryScreensSubRefuse;
      w->phase = 12;
    } else {
      host_start(g, w);
    }
  } else if (back(g)) {
    w->phase = refusing ? 2 : 3;
  } else if (++w->timer > kAnswerFrames) {
    host_start(g, w);
  } else {
    show_countdown(g, task, w, kLabelOffset, kSummaryOffset, -4);
  }
  // Replies are collected in the same update as the host's answer, except after the host has just
  // refused: phase 12 then collects acknowledgements, a different sub-code.
  if (w->phase == 2 || w->phase == 3 || w->phase == 19) host_count(g, task, w);
}

// The choice menu: item 0 (the handicaps) only with handicap screens in the rules, item 2 (the
// slots) only with team play. The choice starts on the first item that can be chosen.
void open_menu(Game g, ObjectP task, NetTaskWorkP w, f32 param, u32 flags) {
  const ObjectP menu = open_once(g, task, w, kMenuOffset, kMenuWindow);
  if (!menu) return;
  Menu_SetWindowFlags(g, menu, flags);
  Menu_SetWindowFloat(g, menu, param);
  w->step = 0;
  if (g_NetRules->aircraft_screens) {
    Menu_ItemClearFlags(g, menu, 0x4, 0);
  } else {
    Menu_ItemSetFlags(g, menu, 0x4, 0);
    // Item 1 is never blocked in this menu, so it is the fallback. The stored cursor, the window's
    // cursor and step are moved together, since step decides which state is entered.
    Menu_SetCursor(g, g_Config.ptr(), kMenuWindow, 1);
    Menu_SetItemCursor(g, menu, 1);
    w->step = 1;
  }
  if (g_NetRules->team) {
    Menu_ItemClearFlags(g, menu, 0x4, 2);
  } else {
    Menu_ItemSetFlags(g, menu, 0x4, 2);
  }
}

// Host and client call this with the same choice and must hold the same rules, or they would enter
// states that are not twins. For choice 0, aircraft_screens 1 means the grid and other values the
// common handicap. Choices from 4 up leave the group.
u8 choice_state(u8 choice, bool host) {
  switch (choice) {
    case 0:
      if (g_NetRules->aircraft_screens == 1) return host ? kNetStateHostHandicapGrid : kNetStateClientHandicapGrid;
      return host ? kNetStateHostCommonHandicap : kNetStateClientCommonHandicap;
    case 1:
      if (g_NetRules->life_rule) return host ? kNetStateHostAircraft : kNetStateClientAircraft;
      return host ? kNetStateHostCommonAircraft : kNetStateClientCommonAircraft;
    case 2: return host ? kNetStateHostSlots : kNetStateClientSlots;
    case 3: return host ? kNetStateHostRules : kNetStateClientRules;
    default: return kNetStateLeaveGroup;
  }
}

// Leaving: the backdrops go unless a later set-up screen keeps them.
void leave(Game g, ObjectP task, NetTaskWorkP w, bool host) {
  // The closing window gets time to go: this runs again at each update until the window no longer
  // exists.
  if (NetWnd_Exists(g, handle_at(w, kSummaryOffset))) return;
  const u8 next = w->next_state;
  // The aircraft and handicap screens keep the backdrops. A change to the slots, the rules, the
  // match or the error screen puts them away.
  const bool keeps = host ? (next == kNetStateHostHandicapGrid || next == kNetStateHostCommonHandicap ||
                             next == kNetStateHostCommonAircraft || next == kNetStateHostAircraft)
                          : (next == kNetStateClientHandicapGrid || next == kNetStateClientCommonHandicap ||
                             next == kNetStateClientCommonAircraft || next == kNetStateClientAircraft);
  if (!keeps) {
    kill(g, w, kBackdropA);
    kill(g, w, kBackdropB);
    Menu_OverlaySetMode(g, kOverlayMain);
  }
  Task_EnterState(g, task);
}

// Gives true once the timer has run out, without going below 0: a timer of 6 gives false six times
// and true on the seventh call, and a timer of 0 gives true at once.
bool summary_screens_count_down(NetTaskWorkP w) {
  if (w->timer <= 0) return true;
  --w->timer;
  return false;
}

// One phase step of the host. The prompts 2 and 3 lead through 19 to 12, where the clients
// acknowledge the outcome. A start goes on to 21 and the match. A refusal goes to 14, then to the
// menu in 5, and leaves by 13 and 22 for the chosen screen, or by 6 and 22 out of the group.
void summary_screens_host_update(Game g, ObjectP task, NetTaskWorkP w) {
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      // Tells the slot screens on a later visit that the slots are already set, so that they are
      // not reset.
      w->entry_b69 = 1;
      NetRules_SaveForChoice(g, task.addr());
      w->child_result = kResultCancelled;
      NetSetupUi_OpenSummary(g, task);
      send_sub(g, kSummaryScreensSubOpen);
      sync(g, -1);
      w->request_pending = kSummaryScreensSubOpen;
      w->timer = 0;
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kSummaryOffset))) w->phase = 2;
      break;
    case 2: host_prompt(g, task, w, false); break;
    case 3: host_prompt(g, task, w, true); break;
    case 19: host_count(g, task, w); break;
    case 12:
      // 0xFF stands where a refusal code would go and matches none of the sub-codes used here, so
      // only acknowledgements or a loss are handled. request_pending then tells which outcome was
      // acknowledged.
      switch (Net_HostCollectReplies(g, match(g), kSummaryPacket, kSubAck, 0xFF)) {
        case 1:
          if (w->request_pending == kSummaryScreensSubRefuse) {
            send_sub(g, kSubRefused);
            w->timer = kRefusalFrames;
            w->phase = 14;
          } else {
            send_sub(g, kSummaryScreensSubGo);
            close(g, w, kSummaryOffset);
            w->timer = kMatchDelay;
            w->phase = 21;
          }
          break;
        case -1: host_lost(g, task, w); break;
        default: break;
      }
      break;
    case 14:
      // The refusal stays up for 75 updates, 2.5 seconds at 30 per second, before the menu
      // replaces it.
      if (!summary_screens_count_down(w)) break;
      send_sub(g, kSubMenu);
      sync(g, -1);
      set_flags(g, w, kSummaryOffset, 0x8000);
      open_menu(g, task, w, *k_NetSetupFloats[4], 0x1000000 | 0x2000000);
      w->phase = 5;
      break;
    case 5:
      // step is refreshed before the confirm button is read, so the choice sent is the item under
      // the cursor in this update.
      if (const ObjectP menu = window_at(g, w, kMenuOffset)) w->step = static_cast<u8>(Menu_GetItemCursor(g, menu));
      if (!confirm(g)) {
        summary_screens_send_choice(g, w, kSubMenu);
        sync(g, -1);
      } else if (w->step == kChoiceBack) {
        set_flags(g, w, kMenuOffset, 0x4000000 | 0x2000);
        summary_screens_send_choice(g, w, kSubMenu);
        sync(g, -1);
        w->phase = 6;
      } else if (w->step < kChoiceBack) {
        summary_screens_send_choice(g, w, kSubChoice);
        sync(g, -1);
        w->phase = 13;
      }
      break;
    case 6:
      if (confirm(g)) {
        close(g, w, kSummaryOffset);
        close(g, w, kMenuOffset);
        // No acknowledgement is awaited when the group breaks up; phase 22 just waits six updates
        // before the state changes.
        summary_screens_send_choice(g, w, kSubChoice);
        sync(g, -1);
        w->timer = kLeaveDelay;
        w->phase = 22;
      } else if (back(g)) {
        clear_flags(g, w, kMenuOffset, 0x4000000 | 0x2000);
        w->phase = 5;
      }
      break;
    case 13:
      switch (NetHost_CollectAcks(g, match(g), kSummaryPacket, kSubChoiceAck)) {
        case 1:
          close(g, w, kSummaryOffset);
          close(g, w, kMenuOffset);
          w->timer = 0;
          w->phase = 22;
          break;
        case -1: host_lost(g, task, w); break;
        default: break;
      }
      break;
    case 21:
      if (summary_screens_count_down(w)) Task_SetNextState(g, task, kNetStateHostMatchStart);
      break;
    case 22:
      if (summary_screens_count_down(w)) Task_SetNextState(g, task, choice_state(w->step, true));
      break;
    case kNetPhaseLeave: leave(g, task, w, true); break;
    default: break;
  }
}

// ---- the client ------------------------------------------------------------------------------------

void summary_screens_client_lost(Game g, ObjectP task, NetTaskWorkP w, s32 reason) {
  // The client also closes its task window, which it opens together with the menu. The caller
  // gives the error code to show.
  close(g, w, kSummaryOffset);
  close(g, w, kMenuOffset);
  NetWnd_Close(g, w->task_window);
  remove_countdown(g, w, kLabelOffset);
  w->error_code = reason;
  Task_SetNextState(g, task, kNetStateError);
}

void client_answered(Game g, NetTaskWorkP w) {
  remove_countdown(g, w, kLabelOffset);
  sync(g, -1);
  w->phase = 19;
}

// Phases 2 (accept selected) and 3 (decline selected).
void summary_screens_client_prompt(Game g, ObjectP task, NetTaskWorkP w, bool declining) {
  const HostPacket p = host_packet(g);
  // The host's verdict is looked at before this player's own buttons, because another player's
  // refusal can end the question while the prompt is still open.
  switch (Net_CheckHostMessage(g, match(g), kSummaryPacket, kSubStart, kSummaryScreensSubRefuse)) {
    case 1:
      // The seed is read only for this message, as the refusal is sent without a payload.
      libc::srand(g, ::load<u32>(p.payload));
      send_sub(g, kSubAck);
      sync(g, -1);
      close(g, w, kSummaryOffset);
      remove_countdown(g, w, kLabelOffset);
      w->timer = 0;
      w->phase = declining ? 14 : 21;
      return;
    case 2:
      send_sub(g, kSubAck);
      sync(g, -1);
      remove_countdown(g, w, kLabelOffset);
      w->timer = 0;
      w->phase = 14;
      return;
    case -1: summary_screens_client_lost(g, task, w, kNetErrorClientLostHost); return;
    default: break;
  }
  if (confirm(g)) {
    send_sub(g, declining ? kSummaryScreensSubRefuse : kSubStart);
    client_answered(g, w);
  } else if (back(g)) {
    w->phase = declining ? 2 : 3;
  } else if (++w->timer > kAnswerFrames) {
    send_sub(g, kSubStart);
    client_answered(g, w);
  } else {
    show_countdown(g, task, w, kLabelOffset, kSummaryOffset, -4);
  }
}

void summary_screens_client_update(Game g, ObjectP task, NetTaskWorkP w) {
  // Type and sub-code are copied here, but payload is only the address inside the host's record,
  // so it is read at the point of use.
  const HostPacket p = host_packet(g);
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      w->entry_b69 = 1;
      NetRules_SaveForChoice(g, task.addr());
      w->child_result = kResultCancelled;
      w->timer = 0;
      NetSetupUi_OpenSummary(g, task);
      send_sub(g, kSummaryScreensSubOpen);
      sync(g, -1);
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kSummaryOffset))) w->phase = 2;
      break;
    case 2: summary_screens_client_prompt(g, task, w, false); break;
    case 3: summary_screens_client_prompt(g, task, w, true); break;
    case 19:
      switch (Net_CheckHostMessage(g, match(g), kSummaryPacket, kSubStart, kSummaryScreensSubRefuse)) {
        case 1:
          libc::srand(g, ::load<u32>(p.payload));
          send_sub(g, kSubAck);
          sync(g, -1);
          w->phase = 14;
          break;
        case 2:
          send_sub(g, kSubAck);
          sync(g, -1);
          w->timer = 0;
          w->phase = 14;
          break;
        case -1: summary_screens_client_lost(g, task, w, kNetErrorClientLostHost); break;
        default: break;
      }
      break;
    case 14:
      switch (Net_CheckHostMessage(g, match(g), kSummaryPacket, kSummaryScreensSubGo, kSubRefused)) {
        case 1:
          send_sub(g, kSubAck);
          sync(g, -1);
          close(g, w, kSummaryOffset);
          w->timer = kLeaveDelay;
          w->phase = 21;
          break;
        case 2:
          send_sub(g, kSubRefused);
          sync(g, -1);
          w->timer = kRefusalFrames;
          w->phase = 20;
          break;
        case -1: summary_screens_client_lost(g, task, w, kNetErrorHostLostPlayers); break;
        default: break;
      }
      break;
    case 21:
      if (!summary_screens_count_down(w)) break;
      set_flags(g, w, kSummaryOffset, 0x8000);
      open_menu(g, task, w, k_NetConfirmMenuFloat, kNetWndLeaf);
      NetWnd_OpenTaskWindow(g, task);
      sync(g, -1);
      w->phase = 12;
      break;
    case 12:
      switch (Net_CheckHostMessage(g, match(g), kSummaryPacket, kSubChoice, 0xFF)) {
        case 1: {
          send_sub(g, kSubChoiceAck);
          const u8 choice = ::load<u8>(p.payload);
          // A choice outside 0..4 keeps the last valid step, which later picks the next state.
          if (choice < kMenuItems) w->step = choice;
          follow_cursor(g, window_at(g, w, kMenuOffset), choice);
          close(g, w, kSummaryOffset);
          close(g, w, kMenuOffset);
          NetWnd_Close(g, w->task_window);
          w->timer = kLeaveDelay;
          w->phase = 22;
          break;
        }
        case -1: summary_screens_client_lost(g, task, w, kNetErrorClientLostHost); break;
        default:
          // Until the final choice arrives, the client's menu mirrors the host's cursor. The type
          // is checked because the payload of another packet is no menu item.
          if (p.type == kSummaryPacket) {
            const u8 choice = ::load<u8>(p.payload);
            if (choice < kMenuItems) w->step = choice;
            follow_cursor(g, window_at(g, w, kMenuOffset), choice);
          }
          break;
      }
      break;
    case 22:
      if (!summary_screens_count_down(w)) break;
      // Leaving the group first goes through phase 13, which holds the busy line for another 75
      // updates. The other choices change state here.
      if (w->step == kChoiceBack) {
        w->timer = kRefusalFrames;
        w->phase = 13;
      } else if (w->step < kChoiceBack) {
        Task_SetNextState(g, task, choice_state(w->step, false));
      }
      break;
    case 13:
      if (summary_screens_count_down(w)) Task_SetNextState(g, task, kNetStateLeaveGroup);
      break;
    case 20:
      if (summary_screens_count_down(w)) Task_SetNextState(g, task, kNetStateClientMatchStart);
      break;
    case kNetPhaseLeave: leave(g, task, w, false); break;
    default: break;
  }
}

}  // namespace

GAME_BODY(NetSetupUi_BuildHeaderColumn, void) {
  summary_screens_set_row(0, 0, kBlank);
  if (g_NetRules->life_rule == 2) {
    const s32 n = shown_lives();
    // With three lives shown, rows 1..3 get messages 939, 940 and 941 and row 4 stays blank.
    for (s32 r = 1; r <= 4; ++r) summary_screens_set_row(0, r, r <= n ? kLifeRow + r : kBlank);
  } else {
    summary_screens_set_row(0, 1, kOneLife);
    for (s32 r = 2; r <= 4; ++r) summary_screens_set_row(0, r, kBlank);
  }
  for (s32 r = 5; r < kRows; ++r) summary_screens_set_row(0, r, k_LevelRows[r - 5]);
}

GAME_BODY(NetSetupUi_BuildSlotColumn, void, s32 column, s32 slot, u32 name) {
  // Column 0 belongs to the header, so a slot is held to columns 1..8. The mask keeps the slot
  // inside the eight records read below.
  column = std::clamp(column, 1, kSummaryScreensColumns - 1);
  slot &= 7;
  u32 flags = kColumnFlags;
  if (slot == Net_GetLocalPlayer(g)) flags |= kOwnColumn;
  if (g_NetRules->team) {
    const s32 team = Net_GetPlayerTeam(g, slot);
    if (team == 0) flags |= kTeam0;
    if (team == 1) flags |= kTeam1;
  } else {
    flags |= kNoTeams;
  }
  set_item(column, flags);
  summary_screens_set_row(column, 0, static_cast<s32>(name), kNetSetupRowText);
  // Only human slots have a member record, so the player count is tested first. A dropped player's
  // column says so in row 1 and shows no aircraft or handicap.
  if (slot < player_count() && g_NetSession->members[slot].absent) {
    summary_screens_set_row(column, 1, kDropped);
    summary_screens_set_row(column, 2, kBlank);
    for (s32 r = 3; r < kRows; ++r) summary_screens_set_row(column, r, kUnused);
    return;
  }
  // An aircraft id outside the table (an unused life, or a bad record) shows as unused.
  const NetAircraftRecord& a = g_NetAircraftSel->records[slot];
  const s32 lives = shown_lives();
  for (s32 r = 1; r <= 4; ++r) {
    const u8 id = a.aircraft[r - 1];
    // With two lives and aircraft 5 and 12, rows 1 and 2 get labels 767 and 774, and rows 3 and 4
    // show as unused. An id with bit 0x80 set is above 39 and ends there too.
    summary_screens_set_row(column, r, r <= lives && id < kAircraftIds ? kAircraftLabelBase + id : kUnused);
  }
  const HandicapRecord& h = g_NetHandicap->records[slot];
  summary_screens_set_row(column, 5, level_label(k_NetSetupLevelLabels.ptr().begin(), h.missile));
  summary_screens_set_row(column, 6, level_label(k_NetSetupLevelLabels.ptr().begin(), h.special));
  summary_screens_set_row(column, 7, level_label(k_NetSetupWeaponLabels.ptr().begin(), h.weapon));
}

GAME_BODY(NetSetupUi_BuildSlotColumns, void, ObjectP task) {
  (void)task;
  // column moves on only when a slot is shown, so closed computer slots leave no gap: with two
  // players, slots 2 and 3 closed and slot 4 open, slot 4 lands in column 3. Eight slots at most
  // fill columns 1..8.
  s32 column = 1;
  for (s32 slot = 0; slot < 8; ++slot) {
    u32 name = 0;
    if (slot < player_count()) {
      name = Net_GetMemberName(g, slot).addr();
    } else if (Net_GetPlayerTeam(g, slot) == -1) {
      continue;
    } else {
      name = g_NetSlots->names[slot];
    }
    NetSetupUi_BuildSlotColumn(g, column++, slot, name);
  }
  // The rows are global and keep their content between visits, so columns left over must be
  // overwritten or slots of an earlier summary would show again.
  for (; column < kSummaryScreensColumns; ++column) {
    set_item(column, kColumnFlags);
    for (s32 r = 0; r < kRows; ++r) summary_screens_set_row(column, r, kUnused);
  }
}

GAME_BODY(NetSetupUi_OpenSummary, void, ObjectP task) {
  // The template goes in first, because set_item writes only the flags and the two values and
  // relies on it for the item's other fields.
  for (s32 c = 0; c < kSummaryScreensColumns; ++c)
    libc::memcpy(g, g_NetSetupItems[c], k_NetSetupItemTemplate.ptr(), sizeof(WndItemRow));
  set_item(0, kColumnFlags);
  NetSetupUi_BuildHeaderColumn(g);
  NetSetupUi_BuildSlotColumns(g, task);
  const NetTaskWorkP w = net_task_work(task);
  // Opened only after the rows and items are filled, since the window is given the address of the
  // items.
  const ObjectP o = NetWnd_OpenOnce(g, slot_at(w, kSummaryOffset), task, kSummaryWindow, -1, -1, 0,
                                    g_NetSetupItems.addr, kSummaryScreensColumns);
  if (!o) return;
  Menu_SetWindowFlags(g, o, 0x7000008);
  Menu_SetWindowFloat(g, o, 0.0f);
}

// Only updates and drawing are handled. The prompts and the menu read the buttons themselves, so
// no child result is expected here.
GAME_BODY(NetSetupUi_HostHandler, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    summary_screens_host_update(g, task, w);
  } else if (message == MSG_DRAW25) {
    const f32 depth = *k_NetSetupDepths[6];
    switch (w->phase) {
      case 2: help(g, depth, k_NetConfirmMesGroup, kSummaryScreensHelpStart); break;
      case 3: help(g, depth, k_NetConfirmMesGroup, kHelpRefusal); break;
      case 19: help(g, depth, k_NetConfirmMesGroup, kHelpWait); break;
      case 12:
      case 14: help(g, depth, k_NetConfirmMesGroup, kHelpAck); break;
      // step is held to the last of the five lines, so an odd value cannot read past the table.
      case 5: help(g, depth, k_NetConfirmMesGroup, *k_NetSetupMenuHelp[std::min<u8>(w->step, kMenuItems - 1)]); break;
      case 6: help(g, depth, k_NetConfirmMesGroup, kHelpBack); break;
      case kNetPhaseLeave: help_close(g, depth, k_NetConfirmMesGroup); break;
      default: break;
    }
  }
  return 0;
}

GAME_BODY(NetScreen_RulesConfirmClient, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    summary_screens_client_update(g, task, w);
  } else if (message == MSG_DRAW25) {
    const f32 depth = k_NetConfirmHelpDepth;
    switch (w->phase) {
      case 2: help(g, depth, k_NetConfirmMesGroup, kSummaryScreensHelpStart, 0); break;
      case 3: help(g, depth, k_NetConfirmMesGroup, kHelpRefusal, 0); break;
      case 19: help(g, depth, k_NetConfirmMesGroup, kHelpWait, 0); break;
      case 14: help(g, depth, k_NetConfirmMesGroup, kHelpFinal, 0); break;
      case 12:
        help_busy(g, depth, k_NetConfirmMesGroup, *k_NetSetupMenuHelp[std::min<u8>(w->step, kMenuItems - 1)]);
        break;
      case 13:
      case 20:
      case 21:
      case 22: help_busy(g, depth, k_NetConfirmMesGroup, kHelpBusy); break;
      case kNetPhaseLeave: help_close(g, depth, k_NetConfirmMesGroup); break;
      default: break;
    }
  }
  return 0;
}
GAME_BODY_AT_WORD(NetSetupUi_HostHandler, k_NetTaskStates[kNetStateHostSummary].addr());
GAME_BODY_AT_WORD(NetScreen_RulesConfirmClient, k_NetTaskStates[kNetStateClientSummary].addr());
