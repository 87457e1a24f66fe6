// The rules screens: the host picks the battle mode, edits its rules beside a picture of the
// stage and offers them; each client follows the host's windows and accepts or refuses the offer
// within 600 frames. A single refusal withdraws the offer; when everybody accepts, both sides go
// on to the slot screens (team play) or the aircraft screens.
#include "game/multiplayer/setup/screens/screens_common.h"

// Two message handlers at the bottom run one phase machine each, and both keep their place in
// w->phase, where the same number means different things on the two sides. Updates advance the
// phase, and draw messages pick the help line from it. The host turns its cursor, its form and its
// finished rules into three packet types, and the client's phases change mainly on which type
// arrives. The rules live in g_NetRules and their editable form in g_NetRulesMenu, so a change to
// one must be carried over with NetRules_ToMenu or NetRules_FromMenu before the other is used.
PROVISIONAL_VALUE(k_NetRulesWindows, std::array<s16, 6>{76, 87, 89, 92, 94, 98});
PROVISIONAL_VALUE(k_NetStageRows, std::array<s16, 10>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49});
PROVISIONAL_VALUE(k_NetSetupFloats, std::array<f32, 5>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
PROVISIONAL_VALUE(k_NetSetupDepths, std::array<f32, 7>{-10.0f, -10.0f, -10.0f, -11.0f, -10.0f, -11.0f, -10.0f});

namespace {

using namespace setup_ui;

constexpr s32 kModeWindow = 75, kStageWindow = 110;
// Places in the task's work area where the three window handles are kept; the window helpers take
// these offsets instead of pointers.
constexpr u32 kModeOffset = 20, kStageOffset = 24, kRulesOffset = 32;
constexpr u8 kModePacket = 4, kFormPacket = 5, kOfferPacket = 6, kEnterPacket = 128;
// Row 6 of the battle-mode list asks for a random mode. It is a row and not a mode, so it goes
// into slot and menu_choice but is not written to mode when the host chooses it.
constexpr u8 kRandomChoice = 6;
// Sender and receiver use the same counts: the bytes go out from the start of g_NetRulesMenu or
// g_NetRules and are copied over the start of the client's own structure, so both sides need the
// same layout.
constexpr u32 kFormBytes = 15, kRulesBytes = 19;
constexpr u32 kModeFlagsOpen = 0x40000000 | 0x1000000;
constexpr u32 kRulesFlagLive = 0x2000000;
// The help lines: host phases 4, 19, 20; client phases 2, 3, 21, 22.
constexpr s32 kHostConfirmHelp = 5384, kHostWaitHelp = 5381, kHostRefusedHelp = 5382;
// Indexed by the client's draw code in this order: phase 22, phase 21, phase 2, phase 3.
constexpr s32 k_ClientHelp[4] = {5893, 5894, 5895, 5896};

// Keeps a mode byte inside the per-mode window table: anything past the last mode counts as the
// last one.
u8 mode_of(u8 b) { return std::min<u8>(b, kNetRuleModes - 1); }

// The single byte sent is w->step (+17), so step must hold the mode row before this is called.
void send_mode(Game g, NetTaskWorkP w) { send(g, kModePacket, 0, 1, w.addr() + 17); }
void send_form(Game g, u8 row) { send(g, kFormPacket, row, kFormBytes, g_NetRulesMenu.addr); }
void send_rules(Game g, u8 sub) { send(g, kOfferPacket, sub, kRulesBytes, g_NetRules.addr); }

// The rules window sits right of the battle-mode window, tops aligned.
void place_rules(Game g, NetTaskWorkP w) {
  const ObjectP mode = window_at(g, w, kModeOffset);
  const ObjectP rules_window = window_at(g, w, kRulesOffset);
  if (!mode || !rules_window) return;
  Menu_SetWindowPos(g, rules_window, static_cast<s16>(Menu_GetRightEdge(g, mode)),
                    static_cast<s16>(Menu_GetTopEdge(g, mode)));
}

ObjectP open_rules_window(Game g, ObjectP task, NetTaskWorkP w, u8 mode) {
  return open_once(g, task, w, kRulesOffset, *k_NetRulesWindows[mode_of(mode)]);
}

// The row is set on each call, so calling this again after stage_option has changed updates the
// picture. An option past the ten rows, such as 12, uses the last one.
void show_stage(Game g, ObjectP task, NetTaskWorkP w, f32 param) {
  if (const ObjectP stage = open_once(g, task, w, kStageOffset, kStageWindow)) {
    Menu_SetWindowFloat(g, stage, param);
    Menu_SetWindowBgRow(g, stage, *k_NetStageRows[std::min<u8>(g_NetRules->stage_option, 9)]);
  }
}

void close_all(Game g, NetTaskWorkP w) {
  close(g, w, kModeOffset);
  close(g, w, kStageOffset);
  close(g, w, kRulesOffset);
}

// Without team play the humans play as they are and the free slots are computers of team 2.
void normalise_teams() {
  const s32 n = player_count();
  for (s32 i = 0; i < 8; ++i) {
    u8& flags = g_NetSlots->entries[i][0];
    if (i < n) {
      // Clears the two top bits of a human slot marked 0x80, so 0xC1 becomes 0x01. Flags without
      // 0x80 stay as they are, even if 0x40 is set.
      if (flags & 0x80) flags &= 0x3F;
    } else {
      // Keeps the low six bits, drops 0x40 and sets 0x80, so 0x45 becomes 0x85.
      flags = static_cast<u8>((flags & 0x3F) | 0x80);
    }
  }
}

// The state after the rules: the slots with team play, else the aircraft screens.
u8 rules_screens_next_state(bool host) {
  if (g_NetRules->team == 1) return host ? kNetStateHostSlots : kNetStateClientSlots;
  normalise_teams();
  if (g_NetRules->life_rule != 0) return host ? kNetStateHostAircraft : kNetStateClientAircraft;
  return host ? kNetStateHostCommonAircraft : kNetStateClientCommonAircraft;
}

// A negative id means the row has no help, and the line is closed. When busy, state word 8 is 4
// during the change and goes back to 1 on both paths.
void help_label(Game g, f32 depth, s32 id, bool busy) {
  if (busy) Mes_SetStateWord8(g, 4);
  if (id < 0) {
    help_close(g, depth, k_NetScreenMesGroup);
  } else {
    help(g, depth, k_NetScreenMesGroup, id);
  }
  if (busy) Mes_SetStateWord8(g, 1);
}

// ---- the host -------------------------------------------------------------------------------

void host_choose_mode(Game g, ObjectP task, NetTaskWorkP w) {
  // The cursor is stored before anything else because send_mode at the end sends step, which lets
  // the clients follow the host's row on each update.
  w->step = static_cast<u8>(Menu_GetCursor(g, g_Config.ptr(), kModeWindow));
  if (w->child_result == 1) {
    const u8 k = std::min<u8>(w->step, kRandomChoice);
    g_NetRules->slot = k;
    g_NetRulesMenu->menu_choice = k;
    if (k == kRandomChoice) {
      NetRules_Randomize(g);
    } else {
      // The bytes from +78 tell, one per mode, whether g_NetRulesSaved holds rules for that mode;
      // if not, the mode starts from its defaults.
      if (::load<u8>(w.addr() + 78 + k)) {
        libc::memcpy(g, g_NetRules.ptr(), g_NetRulesSaved[k], sizeof(NetRules));
      } else {
        NetRules_SetDefaults(g, k);
      }
      // Set after the copy, which overwrites the whole structure, mode included.
      g_NetRules->mode = k;
    }
    NetRules_ToMenu(g, g_NetRules->mode);
    NetRules_SaveCursors(g, g_NetRules->mode);
    // The result is used up here; otherwise a later return to phase 2 would choose again at once.
    w->child_result = 0;
    if (const ObjectP r = open_rules_window(g, task, w, g_NetRules->mode)) Menu_SetWindowFlags(g, r, kRulesFlagLive);
    place_rules(g, w);
    w->phase = 3;
  }
  send_mode(g, w);
}

void host_edit(Game g, ObjectP task, NetTaskWorkP w) {
  const u8 mode = g_NetRules->mode;
  NetRules_LoadCursors(g, mode);
  ObjectP r = window_at(g, w, kRulesOffset);
  if (!r) r = open_rules_window(g, task, w, mode);
  if (r) {
    w->step = static_cast<u8>(Menu_GetItemCursor(g, r));
    Menu_ClearWindowFlags(g, r, 0x1000000 | 0x4000000);
  }
  // The form is turned into rules on each update, ahead of show_stage, which reads stage_option
  // from g_NetRules and would otherwise show the previous stage.
  NetRules_FromMenu(g, g_NetRulesMenu->mode);
  show_stage(g, task, w, *k_NetSetupFloats[0]);
  if (confirm(g)) {
    set_flags(g, w, kRulesOffset, kNetWndLeaf);
    w->child_result = 0;
    w->phase = 4;
  } else if (w->child_result == kResultCancelled) {
    w->child_result = 0;
    close(g, w, kStageOffset);
    w->phase = 21;
    send_form(g, w->step);
    // The last form has gone out with the rules row, so step can now take the mode row, which
    // phase 21 sends through send_mode. The other order would send the wrong row with the form.
    w->step = g_NetRulesMenu->menu_choice;
  } else {
    send_form(g, w->step);
  }
}

// Runs on each update while replies are due: 1 means all accepted, 2 that someone refused and -1
// that players were lost. Any other result keeps waiting.
void host_collect(Game g, ObjectP task, NetTaskWorkP w) {
  switch (Net_HostCollectReplies(g, match(g), kOfferPacket, kAccept, kRefuse)) {
    case 1:
      Task_SetNextState(g, task, rules_screens_next_state(true));
      set_flags(g, w, kModeOffset, kNetWndLeaf);
      close_all(g, w);
      send_rules(g, kAccept);
      break;
    case 2:
      w->timer = kRefusalFrames;
      w->phase = 20;
      send_rules(g, kRefuse);
      break;
    case -1:
      w->error_code = kNetErrorHostLostPlayers;
      Task_SetNextState(g, task, kNetStateError);
      close_all(g, w);
      send_rules(g, kRefuse);
      break;
    default: break;
  }
  NetTask_TickWaitAnim(g, w);
}

void rules_screens_host_update(Game g, ObjectP task, NetTaskWorkP w) {
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      // Defaults are loaded only when entry_b69 is zero; otherwise the rules already held are
      // kept.
      if (!w->entry_b69) NetRules_SetDefaults(g, -1);
      // Phase 2 reacts only to 1, so this starting value chooses nothing.
      w->child_result = kResultCancelled;
      if (const ObjectP m = open_once(g, task, w, kModeOffset, kModeWindow)) Menu_SetWindowFlags(g, m, kModeFlagsOpen);
      w->step = 0;
      send_mode(g, w);
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kModeOffset))) w->phase = 2;
      break;
    case 2: host_choose_mode(g, task, w); break;
    case 3: host_edit(g, task, w); break;
    case 21:
      send_mode(g, w);
      // The mode window gets its flags back only when both other windows are gone. Until then the
      // mode row is still sent, which makes the clients close their copies.
      if (NetWnd_Exists(g, handle_at(w, kRulesOffset)) || NetWnd_Exists(g, handle_at(w, kStageOffset))) break;
      set_flags(g, w, kModeOffset, 0x10000 | kModeFlagsOpen);
      w->phase = 2;
      break;
    case 4:
      if (confirm(g)) {
        w->child_result = 0;
        sync(g, -1);
        // Random picks are settled before the offer is sent, so the clients receive the host's
        // results.
        NetRules_ResolveRandom(g);
        send_rules(g, kOffer);
        w->phase = 19;
      } else if (back(g)) {
        // Nothing has been offered yet, so going back needs no message to the clients.
        w->phase = 3;
      }
      break;
    case 19: host_collect(g, task, w); break;
    case 20:
      // With a timer of 3, three updates count down and the fourth returns to editing.
      if (w->timer > 0) {
        --w->timer;
        break;
      }
      w->child_result = 0;
      // Clients that saw the refusal wait in phase 22 for a form packet, and this one lets them
      // follow the editing again.
      send_form(g, 0);
      w->phase = 3;
      break;
    case kNetPhaseLeave:
      // The next state is entered only after the mode window has gone.
      if (!NetWnd_Exists(g, handle_at(w, kModeOffset))) Task_EnterState(g, task);
      break;
    default: break;
  }
}

// ---- the client ------------------------------------------------------------------------------

void rules_screens_client_lost(Game g, ObjectP task, NetTaskWorkP w) {
  close_all(g, w);
  NetWnd_Close(g, w->task_window);
  w->error_code = kNetErrorClientLostHost;
  Task_SetNextState(g, task, kNetStateError);
}

// The leaf flags are set on each call, since the client's windows follow the host's packets and
// not the player's own choice.
ObjectP client_open(Game g, ObjectP task, NetTaskWorkP w, u32 offset, s32 id) {
  const ObjectP o = open_once(g, task, w, offset, id);
  if (o) Menu_SetWindowFlags(g, o, kNetWndLeaf);
  return o;
}

// The battle-mode window on the host's row, the rules window of the form's mode on `row` (or
// where it stands), and the stage window.
void client_show(Game g, ObjectP task, NetTaskWorkP w, s32 row) {
  follow_cursor(g, client_open(g, task, w, kModeOffset, kModeWindow), g_NetRulesMenu->menu_choice);
  const ObjectP r = client_open(g, task, w, kRulesOffset, *k_NetRulesWindows[mode_of(g_NetRulesMenu->mode)]);
  if (row >= 0) follow_cursor(g, r, row);
  place_rules(g, w);
  show_stage(g, task, w, *k_NetSetupFloats[1]);
}

void take_offer(Game g, u32 payload) {
  libc::memcpy(g, g_NetRules.ptr(), Ptr<const void>(payload), kRulesBytes);
  NetRules_ToMenu(g, g_NetRules->mode);
  NetRules_SaveCursors(g, g_NetRulesMenu->mode);
}

void client_follow_mode(Game g, ObjectP task, NetTaskWorkP w) {
  const HostPacket p = host_packet(g);
  // Without a fresh packet the windows stay as they are; only a lost host ends the screen.
  if (!p.fresh) {
    if (p.lost) rules_screens_client_lost(g, task, w);
    return;
  }
  switch (p.type) {
    case kModePacket: {
      const u8 row = ::load<u8>(p.payload);
      follow_cursor(g, client_open(g, task, w, kModeOffset, kModeWindow), row);
      w->step = row;
      // This can be 6, the random row, so here it is the host's cursor and not yet a settled mode.
      g_NetRules->mode = row;
      break;
    }
    case kFormPacket:
      libc::memcpy(g, g_NetRulesMenu.ptr(), Ptr<const void>(p.payload), kFormBytes);
      NetRules_SaveCursors(g, g_NetRulesMenu->mode);
      client_show(g, task, w, -1);
      w->phase = 20;
      break;
    // An offer may arrive before this client has seen a form, so the mode and the list row are
    // both taken from the offer, and the client goes straight to the accept prompt.
    case kOfferPacket:
      libc::memcpy(g, g_NetRules.ptr(), Ptr<const void>(p.payload), kRulesBytes);
      g_NetRulesMenu->mode = g_NetRules->mode;
      g_NetRulesMenu->menu_choice = g_NetRules->slot;
      NetRules_ToMenu(g, g_NetRules->mode);
      NetRules_SaveCursors(g, g_NetRulesMenu->mode);
      client_show(g, task, w, -1);
      w->phase = 2;
      break;
    default: break;
  }
}

void client_follow_rules(Game g, ObjectP task, NetTaskWorkP w) {
  const HostPacket p = host_packet(g);
  if (!p.fresh) {
    if (p.lost) rules_screens_client_lost(g, task, w);
    return;
  }
  switch (p.type) {
    case kFormPacket:
      libc::memcpy(g, g_NetRulesMenu.ptr(), Ptr<const void>(p.payload), kFormBytes);
      NetRules_SaveCursors(g, g_NetRulesMenu->mode);
      NetRules_FromMenu(g, g_NetRulesMenu->mode);
      g_NetRules->mode = g_NetRulesMenu->mode;
      client_show(g, task, w, p.sub);
      w->step = p.sub;
      break;
    // A mode packet in this phase means that the host has left the form, so the client drops back
    // to following the mode list.
    case kModePacket:
      close(g, w, kRulesOffset);
      close(g, w, kStageOffset);
      w->step = ::load<u8>(p.payload);
      w->phase = 19;
      break;
    case kOfferPacket:
      take_offer(g, p.payload);
      client_show(g, task, w, -1);
      NetWnd_Close(g, w->task_window);
      // Pairs with the host's own sync just before it sends the offer.
      sync(g, -1);
      // The answer time starts here and is shared by both prompts, so switching between them gains
      // no time.
      w->timer = 0;
      w->phase = 2;
      break;
    default: break;
  }
}

// The answer given: +17 keeps 1 (accept) or 4 (refuse).
void answer(Game g, NetTaskWorkP w, bool refuse) {
  w->step = refuse ? kRefuse : 1;
  w->phase = 21;
  remove_countdown(g, w, kLabelOffset);
  send(g, kOfferPacket, refuse ? kRefuse : kAccept);
}

// The accept and refusal prompts (phases 2 and 3) with their shared countdown.
void rules_screens_client_prompt(Game g, ObjectP task, NetTaskWorkP w, bool refusing) {
  const s32 d = Net_CheckHostMessage(g, match(g), kOfferPacket, kAccept, kRefuse);
  if (!refusing) take_offer(g, host_packet(g).payload);
  switch (d) {
    case 0:
      if (confirm(g)) {
        answer(g, w, refusing);
      } else if (back(g)) {
        w->phase = refusing ? 2 : 3;
      } else if (++w->timer <= kAnswerFrames) {
        show_countdown(g, task, w, kLabelOffset, kRulesOffset, 4);
      } else {
        // Running out of time accepts, even when the refusal prompt is showing.
        answer(g, w, false);
      }
      break;
    case 2:
      send(g, kOfferPacket, kOffer);
      w->phase = 22;
      remove_countdown(g, w, kLabelOffset);
      break;
    case -1:
      w->error_code = kNetErrorClientLostHost;
      Task_SetNextState(g, task, kNetStateError);
      close_all(g, w);
      remove_countdown(g, w, kLabelOffset);
      break;
    default: break;
  }
}

// Both answers end up here, because one client's reply does not settle the offer: the host's
// verdict does. A result of 0 keeps waiting.
void client_verdict(Game g, ObjectP task, NetTaskWorkP w) {
  const s32 d = Net_CheckHostMessage(g, match(g), kOfferPacket, kAccept, kRefuse);
  take_offer(g, host_packet(g).payload);
  switch (d) {
    case 1:
      g_NetRules->mode = g_NetRulesMenu->mode;
      // The rules are rebuilt from the form before the next state is worked out, because that
      // choice reads team and life_rule.
      NetRules_FromMenu(g, g_NetRulesMenu->mode);
      sync(g, -1);
      Task_SetNextState(g, task, rules_screens_next_state(false));
      close_all(g, w);
      break;
    case 2:
      send(g, kOfferPacket, kOffer);
      w->phase = 22;
      break;
    case -1:
      w->error_code = kNetErrorClientLostHost;
      Task_SetNextState(g, task, kNetStateError);
      close_all(g, w);
      break;
    default: break;
  }
}

void rules_screens_client_update(Game g, ObjectP task, NetTaskWorkP w) {
  switch (w->phase) {
    case kNetPhaseEnter:
      NetWnd_Hide(g, w);
      if (!w->entry_b69) NetRules_SetDefaults(g, -1);
      w->child_result = kResultCancelled;
      client_open(g, task, w, kModeOffset, kModeWindow);
      NetWnd_OpenTaskWindow(g, task);
      w->step = 0;
      send(g, kEnterPacket, kEnterPacket);
      Net_RecvAll(g, match(g));
      w->phase = 18;
      break;
    case 18:
      if (!NetWnd_IsOpen(g, handle_at(w, kModeOffset))) w->phase = 19;
      break;
    case 19: client_follow_mode(g, task, w); break;
    case 20: client_follow_rules(g, task, w); break;
    case 2: rules_screens_client_prompt(g, task, w, false); break;
    case 3: rules_screens_client_prompt(g, task, w, true); break;
    case 21: client_verdict(g, task, w); break;
    case 22:
      // Only a form packet ends this wait, which is how the client learns that the host is editing
      // again.
      if (host_packet(g).type == kFormPacket) {
        NetWnd_OpenTaskWindow(g, task);
        w->phase = 20;
      }
      break;
    case kNetPhaseLeave:
      if (!NetWnd_Exists(g, handle_at(w, kModeOffset))) Task_EnterState(g, task);
      break;
    default: break;
  }
}

}  // namespace

GAME_BODY(NetRulesScreen_HostHandler, s32, ObjectP task, u8 message, s32 argument) {
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    rules_screens_host_update(g, task, w);
  } else if (message == MSG_CHILD_RESULT) {
    // Results from child windows arrive as messages of their own and are kept in child_result
    // until an update reads them.
    const u32 kind = child_kind(argument);
    if (kind == kChildCancelled) w->child_result = kResultCancelled;
    if (kind == kChildChosen) w->child_result = 1;
  } else if (message == MSG_DRAW25) {
    const f32 depth = *k_NetSetupDepths[0];
    switch (w->phase) {
      // Phases without a case, such as 18 and 21, leave the help line untouched.
      case 2: help_label(g, depth, NetRules_GetRowValue(g, task.addr()), false); break;
      case 3: help_label(g, depth, NetRules_GetRowHelp(g, task.addr()), false); break;
      case 4: help(g, depth, k_NetScreenMesGroup, kHostConfirmHelp); break;
      case 19: help(g, depth, k_NetScreenMesGroup, kHostWaitHelp); break;
      case 20: help(g, depth, k_NetScreenMesGroup, kHostRefusedHelp); break;
      default: break;
    }
  }
  return 0;
}

GAME_BODY(NetRulesScreen_ClientHandler, s32, ObjectP task, u8 message, s32 argument) {
  (void)argument;
  const NetTaskWorkP w = net_task_work(task);
  if (message == MSG_UPDATE) {
    rules_screens_client_update(g, task, w);
  } else if (message == MSG_DRAW25) {
    const f32 depth = *k_NetSetupDepths[1];
    switch (w->phase) {
      case 19: help_label(g, depth, NetRules_GetRowValue(g, task.addr()), true); break;
      case 20: help_label(g, depth, NetRules_GetRowHelp(g, task.addr()), true); break;
      case 2: help(g, depth, k_NetScreenMesGroup, k_ClientHelp[2]); break;
      case 3: help(g, depth, k_NetScreenMesGroup, k_ClientHelp[3]); break;
      case 21: help(g, depth, k_NetScreenMesGroup, k_ClientHelp[1]); break;
      case 22: help(g, depth, k_NetScreenMesGroup, k_ClientHelp[0]); break;
      default: break;
    }
  }
  return 0;
}
// Binds each handler to its own entry in the task state table, so the state number decides which
// side's screen runs.
GAME_BODY_AT_WORD(NetRulesScreen_HostHandler, k_NetTaskStates[kNetStateHostRules].addr());
GAME_BODY_AT_WORD(NetRulesScreen_ClientHandler, k_NetTaskStates[kNetStateClientRules].addr());
