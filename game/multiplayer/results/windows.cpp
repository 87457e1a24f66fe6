// The result windows: each opens as a child of the results task, its rows at the fixed item
// rows, its handle in the task's work area. The rows are written after the window opens, also
// when it could not be opened.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/libc/libc.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"

namespace {

constexpr u16 kVersusGroup = 112, kStandingsGroup = 110, kTeamGroup = 111, kListGroup = 118;
constexpr s32 kWindowsNoLabel = 7, kDashLabel = 2;
constexpr s32 kWonLabel = 951, kLostLabel = 952, kDrawLabel = 953;
constexpr s32 kVersusTitleA = 965, kOthersLabel = 966, kTeamScoreLabel = 963, kKillsHeader = 964;
constexpr s32 kGoneLabel = 988, kOutLabel = 969, kScoreHeader = 983, kOutcomeHeader = 982;
constexpr s32 kWindowsRankNameBase = 1144;
constexpr u32 kWindowsDrawBit = 0x10;
constexpr s32 kCap = 99999, kCountCap = 99;

// Item flags.
constexpr u32 kText = 0x20000, kValueLabel = 0x100000, kValueNumber = 0x300000, kValueNumber2 = 0x500000;
constexpr u32 kWindowsColumns = 0x400000, kOwnRow = 0x200, kTeam0Band = 0x1000, kTeam1Band = 0x2000;
constexpr u32 kRankItem0 = 0x900000, kRankItemText = 0xA00000;
// Window flags.
constexpr u32 kWndTeam0 = 0x100000, kWndTeam1 = 0x200000, kWndHighlight = 4, kWndDark = 0x2000;
// Column kinds.
constexpr u16 kColLabelRight = 0x0001, kColText = 0x1000, kColTextRight = 0x1001, kColNumber2Right = 0x2001,
              kColNumberRight = 0x3001, kColNumber3 = 0x4000;

constexpr s32 kInsigniaResource = 26, kInsigniaTextureResource = 79;
// The points text of the rank window changes once the total is above this, so from 160000.
constexpr u32 kWindowsTopTotal = 159999;

Ptr<NetResultItems> items() { return g_NetResultItems.ptr(); }
Ptr<NetResults> windows_results() { return g_NetResults.ptr(); }
s32 windows_human_count() { return std::clamp(g_NetSession->player_count, 1, kNetMaxPlayers); }
// Gives the address of the name inside the member record, not a copy. Rows that use it as a label
// need kText set.
u32 nickname_of(s32 member) {
  const Ptr<NetSessionMember> m = g_NetSession.ptr().at(&NetSessionInfo::members).begin() + member;
  return m.at(&NetSessionMember::nickname).addr();
}
// A slot of the order; entries outside 0..7 (the host's block is a peer's data) are unused.
s32 order_slot(s32 place) {
  const s32 slot = windows_results()->order[place];
  return slot >= 0 && slot < kNetSlots ? slot : -1;
}

// Result rows lead nowhere, so opens_window is fixed at -1.
void windows_set_row(Game g, WndItemRowP row, u16 group, s32 label, u32 flags, s32 value, s32 value2) {
  NetResultItem_Set(g, row, static_cast<s16>(group), -1, label, flags, value, value2);
}
void set_column(Ptr<NetResultColumn> c, u16 kind, s16 x, s32 value) {
  c->kind = kind;
  c->x = x;
  c->value = value;
}

// Opens a result window with its rows; the handle (0 when none) goes to the work area.
ObjectP open_window(Game g, ObjectP task, s32 id, u32 rows, u32 slot) {
  // The window gets the address of the rows, which is why the callers may fill them after this
  // call.
  const ObjectP w = Menu_OpenChild(g, task, id, -1, -1, 0, rows, 0);
  // Storing 0 on failure replaces any handle left in that place. Place 0 is the versus table, 1
  // the standings or player list, 2 and 3 the teams, and 4 the rank window.
  net_task_work(task)->windows[slot] = w ? Obj_ToHandle(g, g_ObjectTable.ptr(), w) : 0;
  return w;
}

void set_window_flag(Game g, ObjectP w, u32 bit, bool on) {
  // Accepts a window that failed to open, so callers can set flags without testing first.
  if (!w) return;
  if (on) {
    Menu_SetWindowFlags(g, w, bit);
  } else {
    Menu_ClearWindowFlags(g, w, bit);
  }
}

// The head-to-head table of one side: rows 0..3 (or 6..9) and their two columns each.
struct VersusEntry {
  s32 count = 0;   // victims or shot down by
  s32 points = 0;  // won or lost
  // Text address. Zero marks an entry without an opponent, which is shown with the empty texts.
  u32 name = 0;
};
// Entries 0 to 2 are single opponents and entry 3 is the sum of the others. The last one is shown
// even when its figures are zero, as it needs no name.
void versus_table(Game g, Ptr<WndItemRow> rows, Ptr<NetResultColumn> cols, const VersusEntry (&e)[4]) {
  for (s32 r = 0; r < 4; ++r) {
    // Each row owns two neighbouring columns: row 2 uses columns 4 and 5.
    const Ptr<NetResultColumn> c = cols + 2 * r;
    s32 label;
    u32 flags;
    if (r == 3 || e[r].name) {
      // The label is either a text number or an address, and kText in the flags tells the row
      // which of the two it holds.
      label = r == 3 ? kOthersLabel : static_cast<s32>(e[r].name);
      flags = r == 3 ? kWindowsColumns : kWindowsColumns | kText;
      set_column(c, kColNumber3, 56, e[r].count);
      set_column(c + 1, kColNumberRight, 0, e[r].points);
    } else {
      label = static_cast<s32>(*k_NetVersusEmptyTexts[0]);
      flags = kWindowsColumns | kText;
      set_column(c, kColText, 56, static_cast<s32>(*k_NetVersusEmptyTexts[1]));
      set_column(c + 1, kColTextRight, 0, static_cast<s32>(*k_NetVersusEmptyTexts[2]));
    }
    // For a row with kWindowsColumns, value is the number of columns and value2 the address of the
    // first. The columns therefore live in the shared items block and not on the stack.
    windows_set_row(g, rows + r, kVersusGroup, label, flags, 2, static_cast<s32>(c.addr()));
  }
}

// 952 lost, 953 a draw, 951 won.
s32 outcome_label(u32 result, s32 bit) {
  // A missing bit is a loss even when the draw bit is set. For result 0x11, bit 0 gives a draw and
  // bit 1 a loss; for 0x01, bit 0 gives a win. The range test comes first because it guards the
  // shift.
  if (bit < 0 || bit > 7 || !(result & (1u << bit))) return kLostLabel;
  return (result & kWindowsDrawBit) ? kDrawLabel : kWonLabel;
}

void team_rows(Game g, Ptr<WndItemRow> rows, u32 result, s32 team) {
  // Modes above 5 share the label of mode 5, which keeps the index inside the table.
  const s32 mode = std::min<s32>(g_NetRules->mode, 5);
  const s32 label = *k_NetModeTeamLabels[static_cast<u32>(mode)];
  windows_set_row(g, rows, kTeamGroup, outcome_label(result, team), 0, 0, 0);
  // A mode without a label also leaves out the number flag, so the row is blank although the value
  // is stored.
  windows_set_row(g, rows + 1, kTeamGroup, label, label != kWindowsNoLabel ? kValueNumber : 0,
                  static_cast<u16>(windows_results()->team_bytes[team]), 0);
  windows_set_row(g, rows + 2, kTeamGroup, kTeamScoreLabel, kValueNumber2, windows_results()->team_score[team], 0);
}

// Serves both player lists. The variant with kills puts an extra column in the middle and moves
// the score column to make room.
void player_list(Game g, ObjectP task, s32 id, bool kills) {
  open_window(g, task, id, items().at(&NetResultItems::players).addr(), 1);
  const Ptr<WndItemRow> rows = items().at(&NetResultItems::players).begin();
  const Ptr<NetResultColumn> header = items().at(&NetResultItems::header).begin();
  const s16 x0 = kills ? 140 : 79;
  set_column(header, kColLabelRight, x0, kScoreHeader);
  if (kills) set_column(header + 1, kColLabelRight, 74, kKillsHeader);
  set_column(header + (kills ? 2 : 1), kColLabelRight, 0, kOutcomeHeader);
  // Must match the number of columns filled in the header and in each player's row below.
  const s32 columns = kills ? 3 : 2;
  windows_set_row(g, rows, kListGroup, kWindowsNoLabel, kWindowsColumns, columns, static_cast<s32>(header.addr()));

  const u32 result = NetMatch_GetResultByte(g);
  const s32 local = Net_GetLocalPlayer(g);
  const s32 humans = windows_human_count();
  for (s32 j = 0; j < humans; ++j) {
    // The step is three columns per player in both variants, so the second player starts at column
    // 3 even when two are used.
    const Ptr<NetResultColumn> c(items().at(&NetResultItems::columns).addr() + 3 * sizeof(NetResultColumn) * j);
    const s32 slot = order_slot(j);
    // Only the session's members have a member record: a place holding another slot reads as empty.
    if (slot < 0 || slot >= humans) {
      windows_set_row(g, rows + j + 1, kListGroup, kWindowsNoLabel, 0, 0, 0);
      continue;
    }
    const u8 state = windows_results()->state[slot];
    // Counts the columns as they are added. Each path must end with n equal to columns: a gone
    // player gets the label and one or two dashes, others a score or label, perhaps kills, then
    // the outcome.
    s32 n = 0;
    if (state == kSlotGone) {
      set_column(c + n++, kColLabelRight, x0, kGoneLabel);
      if (kills) set_column(c + n++, kColLabelRight, 74, kDashLabel);
      set_column(c + n++, kColLabelRight, 0, kDashLabel);
    } else {
      if (state == kSlotOut) {
        set_column(c + n++, kColLabelRight, x0, kOutLabel);
      } else {
        set_column(c + n++, kColNumberRight, x0, windows_results()->score[slot]);
      }
      if (kills) set_column(c + n++, kColNumber2Right, 74, static_cast<u16>(windows_results()->kills[slot]));
      set_column(c + n++, kColLabelRight, 0, outcome_label(result, slot));
    }
    // Row 0 is the header, so place j goes to row j + 1. The outcome and nickname belong to the
    // slot, not to the place.
    windows_set_row(g, rows + j + 1, kListGroup, static_cast<s32>(nickname_of(slot)),
                    kWindowsColumns | kText | (slot == local ? kOwnRow : 0), columns, static_cast<s32>(c.addr()));
  }
  // The items block outlives the window, so unused rows are blanked or names from an earlier list
  // would remain.
  for (s32 j = humans; j < kNetMaxPlayers; ++j) windows_set_row(g, rows + j + 1, kListGroup, kWindowsNoLabel, 0, 0, 0);
}

}  // namespace

// Acts only on this exact pair of arguments. It initialises the insignia table that
// NetResults_OpenRankWindow binds later.
GAME_BODY(NetResults_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise == 1 && priority == 0xFFFF) ResTable_Init(g, g_NetResults.ptr().at(&NetResults::insignia));
}
GAME_BODY(NetResults_GlobalCtor, void) { NetResults_StaticInit(g, 1, 0xFFFF); }

// Stores the arguments as they are. What label, value and value2 mean (number, text address or
// column list) is decided by flags, and negative values keep their bit pattern.
GAME_BODY(NetResultItem_Set, void, WndItemRowP row, s16 group, s16 opens_window, s32 label, u32 flags, s32 value,
          s32 value2) {
  row->group = static_cast<u16>(group);
  row->opens_window = opens_window;
  row->label = label;
  row->flags = flags;
  row->value = static_cast<u32>(value);
  row->value2 = static_cast<u32>(value2);
}

// Rows 0 to 3 hold what the local player won and rows 6 to 9 what he lost, with a blank row and a
// title between. The figures come from the match statistics, not from the tables of
// NetResults_Build.
GAME_BODY(NetResults_OpenVersusWindow, void, ObjectP task) {
  const Ptr<WndItemRow> rows = items().at(&NetResultItems::versus).begin();
  open_window(g, task, kNetVersusWindow, rows.addr(), 0);
  windows_set_row(g, rows + 4, kVersusGroup, kWindowsNoLabel, 0, 0, 0);
  windows_set_row(g, rows + 5, kVersusGroup, kVersusTitleA, 0, 0, 0);

  VersusEntry won[4], lost[4];
  const s32 local = Net_GetLocalPlayer(g);
  s32 k = 0;
  // Takes at most three opponents, since entry 3 is kept for the sum. With fewer, the remaining
  // entries keep name 0.
  for (s32 i = 0; i < windows_human_count() && k < 3; ++i) {
    if (i == local) continue;
    won[k] = {std::min(NetStats_GetVictimCount(g, i), kCountCap), std::min(NetStats_GetPointsWon(g, i), kCap),
              nickname_of(i)};
    // Lost points are negative, so the cap is a lower bound: -120000 is shown as -99999.
    lost[k] = {std::min(NetStats_GetShotDownCount(g, i), kCountCap), std::max(NetStats_GetPointsLost(g, i), -kCap),
               nickname_of(i)};
    ++k;
  }
  // The others: every computer slot with a team and the units of nobody (column 8).
  for (s32 s = windows_human_count(); s <= kNetNoOwner; ++s) {
    // kNetNoOwner is not a player slot, so it is tested before the team is asked for.
    if (s != kNetNoOwner && Net_GetPlayerTeam(g, s) < 0) continue;
    won[3].count += NetStats_GetVictimCount(g, s);
    won[3].points += NetStats_GetPointsWon(g, s);
    lost[3].count += NetStats_GetShotDownCount(g, s);
    lost[3].points += NetStats_GetPointsLost(g, s);
  }
  // Capped after adding up, so the limit applies to the sum: 60 and 70 make 130 and show as 99.
  won[3].count = std::min(won[3].count, kCountCap);
  won[3].points = std::min(won[3].points, kCap);
  lost[3].count = std::min(lost[3].count, kCountCap);
  lost[3].points = std::max(lost[3].points, -kCap);

  versus_table(g, rows, Ptr<NetResultColumn>(items().at(&NetResultItems::versus_won).addr()), won);
  versus_table(g, rows + 6, Ptr<NetResultColumn>(items().at(&NetResultItems::versus_lost).addr()), lost);
}

GAME_BODY(NetResults_OpenStandingsWindow, void, ObjectP task) {
  const Ptr<WndItemRow> rows = items().at(&NetResultItems::standings).begin();
  open_window(g, task, kNetStandingsWindow, rows.addr(), 1);
  const s32 local = Net_GetLocalPlayer(g);
  const s32 humans = windows_human_count();
  for (s32 h = 0; h < kNetSlots; ++h) {
    const s32 slot = order_slot(h);
    // Row h belongs to place h of the order, so a skipped place does not move the later rows up.
    if (slot < 0) continue;
    const u8 state = windows_results()->state[slot];
    if (state == kSlotEmpty) continue;
    // Humans show their nickname, computer slots their own value. kText is set for both, so both
    // are taken as text.
    const s32 label = slot < humans ? static_cast<s32>(nickname_of(slot)) : Net_GetCpuSlotValue(g, slot);
    u32 flags = kText;
    s32 value;
    // A player who is gone or out shows a label in place of the score.
    if (state == kSlotGone) {
      flags |= kValueLabel;
      value = kGoneLabel;
    } else if (state == kSlotOut) {
      flags |= kValueLabel;
      value = kOutLabel;
    } else {
      flags |= kValueNumber2;
      value = windows_results()->score[slot];
    }
    const s32 team = Net_GetPlayerTeam(g, slot);
    if (team == 0) flags |= kTeam0Band;
    if (team == 1) flags |= kTeam1Band;
    if (slot == local) flags |= kOwnRow;
    windows_set_row(g, rows + h, kStandingsGroup, label, flags, value, 0);
  }
  // Slots without a player stand last in the order, so the rows to blank are at the end. The lower
  // bound of 0 keeps a negative count from indexing before the rows.
  for (s32 h = std::max(NetMatch_GetActiveSlotCount(g), 0); h < kNetSlots; ++h) {
    windows_set_row(g, rows + h, kStandingsGroup, kWindowsNoLabel, 0, 0, 0);
  }
}

// Opens one window per team and then fills both. The result bits decide the shading here and the
// outcome text in team_rows, so the two agree.
GAME_BODY(NetResults_OpenTeamWindows, void, ObjectP task) {
  const u32 result = NetMatch_GetResultByte(g);
  const s32 local_team = Net_GetPlayerTeam(g, Net_GetLocalPlayer(g));
  const Ptr<WndItemRow> rows0 = items().at(&NetResultItems::team0).begin();
  const Ptr<WndItemRow> rows1 = items().at(&NetResultItems::team1).begin();

  const ObjectP w0 = open_window(g, task, kNetTeamWindow0, rows0.addr(), 2);
  set_window_flag(g, w0, kWndTeam0, true);
  // A local player without a team highlights neither window.
  set_window_flag(g, w0, kWndHighlight, local_team == 0);
  // Bit 0 belongs to team 0 and bit 1 to team 1. Result 2 darkens this window only; 0x13 darkens
  // neither, and both read as a draw.
  set_window_flag(g, w0, kWndDark, !(result & 1));
  const ObjectP w1 = open_window(g, task, kNetTeamWindow1, rows1.addr(), 3);
  set_window_flag(g, w1, kWndTeam1, true);
  set_window_flag(g, w1, kWndHighlight, local_team == 1);
  set_window_flag(g, w1, kWndDark, !(result & 2));

  team_rows(g, rows0, result, 0);
  team_rows(g, rows1, result, 1);
}

GAME_BODY(NetResults_OpenPlayerList, void, ObjectP task) { player_list(g, task, kNetPlayerListWindow, false); }
GAME_BODY(NetResults_OpenPlayerListKills, void, ObjectP task) { player_list(g, task, kNetPlayerKillsWindow, true); }

GAME_BODY(NetResults_OpenRankWindow, void, ObjectP task) {
  // The address of the handle is passed on, so NetWnd_OpenOnce works on place 4 of the work area
  // itself, unlike open_window, which writes the handle afterwards.
  const Ptr<u32> handle = net_task_work(task).at(&NetTaskWork::windows).begin() + 4;
  const ObjectP w = NetWnd_OpenOnce(g, handle, task, kNetRankWindow, -1, -1, 0, 0, 0);
  const Ptr<NetResults> r = windows_results();
  // Runs before the window test, so the insignia and its texture are set up even when no window
  // was opened.
  ResTable_Bind(g, r.at(&NetResults::insignia), Res_GetById(g, kInsigniaResource));
  r->insignia_texture = static_cast<s16>(Res_GetById(g, kInsigniaTextureResource));
  if (!w) return;

  const Ptr<MpProgress> p = mp_progress();
  // Limits the name lookup below to the top rank: rank 3 gives label 1147. The limited value is
  // also what shown_rank records.
  const u8 rank = std::min(p->rank, kNetTopRank);
  Menu_SetWindowFloat(g, w, k_NetRankWindowDepth);
  Menu_ItemSetFlags(g, w, kRankItem0, 0);
  Menu_ItemSetValue2(g, w, 48, 0);
  Menu_ItemSetValue(g, w, 7, 0);
  Menu_ItemSetLabel(g, w, kWindowsRankNameBase + rank, 1);

  // Both buffers belong to the results block because the window items keep their addresses after
  // this method returns.
  const Ptr<char> text_a = r.at(&NetResults::points_text).begin();
  const Ptr<char> text_b = r.at(&NetResults::total_text).begin();
  // Points less those already recorded as shown in the task's work area.
  const s32 points = NetStats_GetRankPoints(g) - results_work(task)->shown_points;
  libc::snprintf(g, text_a, sizeof(NetResults::points_text), k_NetRankPointsFormat, points);
  // Replaces the text just written. A total of 159999 still shows the points, 160000 the fixed
  // text.
  if (p->rank_points > kWindowsTopTotal)
    libc::snprintf(g, text_a, sizeof(NetResults::points_text), k_NetRankPointsFullFormat);
  Menu_ItemSetFlags(g, w, kRankItemText, 2);
  Menu_ItemSetValue(g, w, text_a.addr(), 2);
  Menu_ItemSetValue2(g, w, 48, 2);

  const s32 threshold = Rank_GetThreshold(g, rank);
  // A threshold below 1 means there is none to show, so the text gives the total alone.
  if (threshold < 1) {
    libc::snprintf(g, text_b, sizeof(NetResults::total_text), k_NetRankTopFormat, p->rank_points);
  } else {
    libc::snprintf(g, text_b, sizeof(NetResults::total_text), k_NetRankTotalFormat, p->rank_points, threshold);
  }
  // Item 3 carries its text as the label, while item 2 above carries it as the value, hence the
  // different flags.
  Menu_ItemSetFlags(g, w, kText, 3);
  Menu_ItemSetLabel(g, w, static_cast<s32>(text_b.addr()), 3);
  // Reached only with an open window. After a failed open, step_delay and shown_rank keep their
  // earlier values.
  results_work(task)->step_delay = 0;
  results_work(task)->shown_rank = rank;
}
