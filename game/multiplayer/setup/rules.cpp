// The match rules: the 19-byte block of option indices the host fills and the clients
// receive, its accessors, defaults and saved sets, the rules screen's cursors and their
// remembered values, the random rules and the resolution of the random options.
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/frontend/menu_cursor.h"
#include "game/libc/libc.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/setup/match_setup.h"

namespace {

// Chosen: the stages a random stage is drawn from, per battle mode (lowest, highest).
constexpr u8 k_NetStageRanges[kNetRuleModes][2] = {{1, 3}, {1, 3}, {8, 8}, {4, 5}, {0, 0}, {6, 7}};

constexpr u32 kSavedMarks = 78;  // the task work area's marks of the saved sets (+78 .. +84)
constexpr u32 kTaskWork = 224;

// A rule's index into a table the host's block may not respect: held to the table.
template <typename T, size_t N>
T rules_entry(const GuestVar<T[N]>& table, u8 index) {
  // An index past the end reads the last entry: a byte of 200 into the six-entry k_NetRuleValues2
  // gives entry 5.
  return *table[std::min<u32>(index, N - 1)];
}

NetRulesP rules() { return g_NetRules.ptr(); }
// Points past the menu block's mode byte, so c[0] here is byte 1 of NetRulesMenu and c[12] is byte
// 13.
Ptr<u8> cursors() { return g_NetRulesMenu.ptr().at(&NetRulesMenu::cursor).begin(); }

// The labels of each rules field that has one: (first entry in k_NetRulesLabels, entries). The
// game keeps the assignment in a table without address; the tables lie in field order, but
// the three of option 11 (modes 4, 5, 2) between options 3 and 4.
struct LabelTable {
  u32 first;
  u32 entries;
};
// Turns a label table's address into an index of 32-bit words from the start of k_NetRulesLabels:
// 0x08a5a344 lies 8 bytes in and gives 2, right after the two labels of field 1.
constexpr u32 label_index(u32 addr) { return (addr - 0x08a5a33c) / 4; }
// Indexed by the byte offset of a field in NetRules. The entry count is also the bound
// NetRules_GetRowHelp checks, so a {0, 0} row rejects every value.
constexpr LabelTable k_NetFieldLabels[14] = {
    {0, 0},                         // 0: the menu choice, no label
    {label_index(0x08a5a33c), 2},   // 1
    {label_index(0x08a5a344), 6},   // 2
    {label_index(0x08a5a35c), 6},   // 3
    {label_index(0x08a5a3b0), 3},   // 4
    {label_index(0x08a5a3bc), 5},   // 5
    {label_index(0x08a5a3d0), 3},   // 6
    {label_index(0x08a5a404), 5},   // 7
    {label_index(0x08a5a418), 5},   // 8
    {label_index(0x08a5a42c), 3},   // 9
    {label_index(0x08a5a3dc), 10},  // 10
    {0, 0},                         // 11: by mode, below
    {label_index(0x08a5a438), 6},   // 12
    {label_index(0x08a5a450), 3},   // 13
};
constexpr LabelTable k_NetOption11Labels[kNetRuleModes] = {
    {0, 0}, {0, 0}, {label_index(0x08a5a39c), 5}, {0, 0}, {label_index(0x08a5a374), 5}, {label_index(0x08a5a388), 5}};

// The remembered-cursor window of cursor k in a mode.
s32 cursor_window(s32 k, s32 mode) {
  // Saving and loading both pick their window here, so a cursor comes back from where it was
  // stored. Modes that map to the same window share one remembered value: cursor 0 of modes 0, 1
  // and 3 is the same window 77.
  switch (k) {
    case 0: return mode == 0 || mode == 1 || mode == 3 ? 77 : 97;
    case 1: return mode == 3 || mode == 5 ? 161 : 78;
    case 2: return 79;
    case 3: return 80;
    case 4: return mode == 0 ? 162 : mode == 1 ? 163 : 81;
    case 5: return 82;
    case 6: return mode == 2 ? 195 : 84;
    case 7: return 85;
    case 8: return 86;
    case 9: {
      constexpr s32 k_StageWindows[kNetRuleModes] = {83, 83, 91, 93, 96, 99};
      return mode >= 0 && mode < static_cast<s32>(kNetRuleModes) ? k_StageWindows[mode] : 83;
    }
    case 10: return 95;
    case 11: return 88;
    default: return 90;
  }
}

}  // namespace

// ---- accessors ------------------------------------------------------------------------------------

GAME_BODY(NetRules_Get, u32) { return g_NetRules.addr; }
GAME_BODY(NetRules_GetMode, s32) { return rules()->mode; }
GAME_BODY(NetRules_GetLifeLimit, s32) { return rules_entry(k_NetLifeLimits, rules()->lives); }
GAME_BODY(NetRules_GetValue2, s32) { return rules_entry(k_NetRuleValues2, rules()->time_option); }
GAME_BODY(NetRules_GetValue3, s32) { return rules_entry(k_NetRuleValues3, rules()->option3); }
GAME_BODY(NetRules_GetValue11, s32) { return rules_entry(k_NetRuleValues11, rules()->option11); }
GAME_BODY(NetRules_GetValue12, s32) { return rules_entry(k_NetRuleValues12, rules()->option12); }

GAME_BODY(NetRules_SaveForChoice, s32, u32 task) {
  // The clamped choice indexes both the saved set and its mark, so the two can't disagree. Choice
  // 6 marks byte 224 + 78 + 6 = 308 of the task.
  const u32 choice = std::min<u32>(rules()->slot, kNetRuleChoices - 1);
  libc::memcpy(g, g_NetRulesSaved[choice], rules(), sizeof(NetRules));
  ::store<u8>(task + kTaskWork + kSavedMarks + choice, 1);
  return 1;
}

// ---- defaults -------------------------------------------------------------------------------------

GAME_BODY(NetRules_SetDefaults, void, s32 mode) {
  // Apart from the -1 case this writes only part of the block. The menu choice, the resolved
  // fields and those of options 11 to 13 that the mode doesn't name keep their earlier values.
  const NetRulesP r = rules();
  if (mode == -1) {
    libc::memset(g, r, 0, sizeof(NetRules));
    return;
  }
  r->time_option = 3;
  r->life_rule = 1;
  r->aircraft_screens = 0;
  r->option7 = 0;
  r->option8 = 0;
  r->option9 = 2;
  // The unsigned cast turns other negative modes into large numbers, so they leave here too, with
  // the stored mode and the per-mode fields untouched.
  if (static_cast<u32>(mode) >= kNetRuleModes) return;
  // team, option 3, lives, option 7, stage per mode
  constexpr u8 k_Columns[kNetRuleModes][5] = {{0, 3, 1, 0, 3}, {0, 3, 4, 0, 3}, {1, 3, 4, 2, 8},
                                              {0, 3, 3, 0, 4}, {1, 5, 4, 0, 0}, {1, 4, 3, 0, 6}};
  // Mode 2, for instance, gets team 1, option 3 = 3, lives 4, option 7 = 2 and stage 8.
  const u8* c = k_Columns[mode];
  r->team = c[0];
  r->option3 = c[1];
  r->lives = c[2];
  r->option7 = c[3];
  r->stage_option = c[4];
  if (mode == 1) r->option12 = 2;
  if (mode == 2) r->option13 = 1;
  if (mode == 4) r->option11 = 0;
  if (mode == 5) r->option11 = 2;
  r->mode = static_cast<u8>(mode);
}

// ---- the rules screen's cursors -----------------------------------------------------------------

GAME_BODY(NetRules_ToMenu, void, s32 mode) {
  // The inverse of NetRules_FromMenu: an offset subtracted here is added back there, so the two
  // switches have to change together. Neither touches the menu's mode byte, which
  // NetRules_LoadCursors sets.
  const NetRulesP r = rules();
  const Ptr<u8> c = cursors();
  c[1] = r->time_option;
  c[2] = r->option3;
  c[3] = r->life_rule;
  c[5] = r->aircraft_screens;
  c[8] = r->option9;
  c[10] = r->option11;
  c[11] = r->option12;
  c[12] = r->option13;
  const u8 stage = r->stage_option;
  switch (mode) {
    case 0:
    case 1:
      c[0] = r->team;
      // Mode 1 has no choice of lives. The cursor rests at 0, and NetRules_FromMenu writes 4
      // whatever it holds.
      c[4] = mode == 0 ? r->lives : 0;
      c[6] = r->option7;
      c[7] = r->option8;
      // Stages 1 to 3 become cursors 0 to 2, and the random stage 9 takes the position after them,
      // 3.
      c[9] = stage == 9 ? 3 : static_cast<u8>(stage - 1);
      break;
    case 2:
      c[0] = 0;
      c[4] = r->lives;
      // Option 7 counts from 1 in this mode, so the default of 2 shows as cursor 1.
      c[6] = static_cast<u8>(r->option7 - 1);
      c[7] = r->option8;
      c[9] = 0;
      break;
    case 3:
      c[0] = r->team;
      c[4] = r->lives;
      c[6] = r->option7;
      c[7] = r->option8;
      c[9] = stage == 9 ? 2 : static_cast<u8>(stage - 4);
      break;
    case 4:
      c[0] = 0;
      c[4] = r->lives;
      c[6] = r->option7;
      c[7] = 0;
      c[9] = 0;
      break;
    case 5:
      c[0] = 0;
      c[4] = r->lives;
      c[6] = 0;
      c[7] = 0;
      c[9] = stage == 9 ? 2 : static_cast<u8>(stage - 6);
      break;
    // An unknown mode still gets the cursors copied above the switch; cursors 0, 4, 6, 7 and 9
    // stay as they were.
    default: break;
  }
}

GAME_BODY(NetRules_FromMenu, void, s32 mode) {
  const NetRulesP r = rules();
  const Ptr<u8> c = cursors();
  r->time_option = c[1];
  r->option3 = c[2];
  r->life_rule = c[3];
  r->aircraft_screens = c[5];
  r->option9 = c[8];
  r->option11 = c[10];
  r->option12 = c[11];
  r->option13 = c[12];
  switch (mode) {
    case 0:
    case 1:
      r->team = c[0];
      r->lives = mode == 0 ? c[4] : 4;
      r->option7 = c[6];
      r->option8 = c[7];
      r->stage_option = c[9] == 3 ? 9 : static_cast<u8>(c[9] + 1);
      break;
    case 2:
      // Modes 2, 4 and 5 force team play and ignore cursor 0.
      r->team = 1;
      r->lives = c[4];
      r->option7 = static_cast<u8>(c[6] + 1);
      r->option8 = 0;
      r->stage_option = 8;
      break;
    case 3:
      r->team = c[0];
      r->lives = c[4];
      r->option7 = c[6];
      r->option8 = c[7];
      r->stage_option = c[9] == 2 ? 9 : static_cast<u8>(c[9] + 4);
      break;
    case 4:
      r->team = 1;
      r->lives = c[4];
      r->option7 = c[6];
      r->option8 = 0;
      r->stage_option = 0;
      break;
    case 5:
      r->team = 1;
      r->lives = c[4];
      r->option7 = 0;
      r->option8 = 0;
      // Cursor 0 gives stage 6, cursor 1 stage 7 and cursor 2 the random stage 9.
      r->stage_option = c[9] == 2 ? 9 : static_cast<u8>(c[9] + 6);
      break;
    default: break;
  }
}

GAME_BODY(NetRules_SaveCursors, void, s32 mode) {
  const Ptr<u8> c = cursors();
  for (s32 k = 0; k < 13; ++k) {
    // Mode 1's life count is fixed: its window remembers 0.
    const u8 value = k == 4 && mode == 1 ? 0 : c[k];
    Menu_SetCursor(g, g_Config.ptr(), cursor_window(k, mode), value);
  }
}

GAME_BODY(NetRules_LoadCursors, void, s32 mode) {
  // NetRules_GetRowHelp takes the mode from here, not from the rules block. A mode of -1 is stored
  // as 0xFF, which that method reads back as -1 and refuses.
  g_NetRulesMenu->mode = static_cast<u8>(mode);
  const Ptr<u8> c = cursors();
  for (s32 k = 0; k < 13; ++k) c[k] = static_cast<u8>(Menu_GetCursor(g, g_Config.ptr(), cursor_window(k, mode)));
}

GAME_BODY(NetRules_GetRowValue, s32, u32 task) {
  const u8 row = ::load<u8>(task + kTaskWork + 17);
  return row <= 6 ? *k_NetRulesRowValues[row] : -1;
}

GAME_BODY(NetRules_GetRowHelp, s32, u32 task) {
  const u32 row = ::load<u8>(task + kTaskWork + 17);
  const s32 mode = static_cast<s8>(g_NetRulesMenu->mode);
  // Each mode has 11 consecutive rows in the table: mode 2, row 3 is entry 25.
  const s32 at = mode * 11 + static_cast<s32>(row);
  if (mode < 0 || row >= 11 || at >= static_cast<s32>(kNetRuleModes * 11)) return -1;
  const u8 field = *k_NetRulesRowFields[at];
  if (field > 13) return -1;
  // The field number doubles as a byte offset into the rules block. The value therefore comes from
  // the rules and not from the cursors, so a moved cursor shows only after NetRules_FromMenu has
  // run.
  const u8 value = rules().as<u8>()[field];
  const LabelTable t = field == 11 ? k_NetOption11Labels[mode] : k_NetFieldLabels[field];
  if (value >= t.entries) return -1;
  // Stage option 9 is field 10, whose labels start at word 40, so its label is word 49.
  return *k_NetRulesLabels[t.first + value];
}

// ---- random rules -----------------------------------------------------------------------------

GAME_BODY(NetRules_Randomize, void) {
  // The draws build on each other: the mode comes first, then the options it allows, then the
  // lives and the lower bound of the round time that depends on them. Reordering them would use
  // stale values.
  const NetRulesP r = rules();
  const s32 n = Net_GetSessionInfo(g)->player_count;
  r->mode = static_cast<u8>(Rand_Range(g, 0, 6));
  r->option3 = static_cast<u8>(Rand_Range(g, 0, 6));
  r->aircraft_screens = static_cast<u8>(Rand_Range(g, 0, 3));
  r->option9 = static_cast<u8>(Rand_Range(g, 0, 2));
  const auto draw = [&](s32 lo, s32 hi) { return static_cast<u8>(Rand_Range(g, lo, hi)); };
  switch (r->mode) {
    case 0:
    case 1:
      r->team = draw(0, 2);
      r->option7 = draw(0, 4);
      r->option8 = draw(0, 4);
      if (r->mode == 1) r->option8 = 0;  // drawn, then discarded
      r->stage_option = draw(1, 4);
      break;
    case 2:
      r->team = 0;
      r->option7 = draw(1, 3);
      r->option8 = 0;
      r->stage_option = 8;
      break;
    case 3:
      r->team = draw(0, 2);
      r->option7 = draw(0, 4);
      r->option8 = draw(0, 4);
      r->stage_option = draw(4, 5);
      break;
    case 4:
      r->team = 0;
      r->option7 = draw(0, 4);
      r->option8 = 0;
      r->stage_option = 0;
      break;
    default:
      r->team = 0;
      r->option7 = 0;
      r->option8 = 0;
      r->stage_option = draw(6, 8);
      break;
  }
  s32 lo = 0, hi = 6;
  switch (r->mode) {
    case 0:
    case 3:
      r->option11 = r->option12 = r->option13 = 0;
      r->lives = draw(0, 4);
      // More lives or more players raise the lowest time option: lives 2 with four players gives 2
      // + 4 - 3 = 3, which is also the ceiling.
      lo = std::clamp(r->lives + n - 3, 0, 3);
      hi = r->mode == 0 ? 6 : 5;
      break;
    case 1:
      r->option11 = r->option13 = 0;
      r->option12 = draw(0, 6);
      r->lives = 4;
      // The cap of 5 keeps the lower bound under the upper bound of 6: option 12 = 5 with four
      // players would otherwise give 7.
      lo = std::min(r->option12 + n - 2, 5);
      break;
    case 2:
      r->option11 = r->option12 = 0;
      r->option13 = draw(0, 3);
      r->lives = draw(0, 5);
      lo = std::clamp(r->option13 + 3 - n, 0, 2);
      // Option 7 shifts the bound further: option 13 = 2 with two players is clamped from 3 to 2,
      // and option 7 = 2 then makes it 3.
      if (r->option7 != 0) lo += r->option7 - 1;
      break;
    default:
      r->option11 = draw(0, 5);
      r->option12 = r->option13 = 0;
      r->lives = draw(0, 5);
      lo = std::clamp(r->option11 + 4 - n, 0, 3);
      hi = r->mode == 4 ? 6 : 5;
      break;
  }
  r->time_option = draw(lo, hi);
  // Lives options 0 and 4 draw the life rule from a narrower range, so the lives must be settled
  // before this line.
  r->life_rule = r->lives == 0 || r->lives == 4 ? draw(0, 2) : draw(0, 3);
}

GAME_BODY(NetRules_ResolveRandom, void) {
  // The results go to separate fields and the options keep their random markers, so a second call
  // draws anew.
  const NetRulesP r = rules();
  const auto next = [&] { return static_cast<u32>(libc::rand(g)) >> 1; };
  if (r->stage_option == 9) {
    const u8* range = k_NetStageRanges[std::min<u32>(r->mode, kNetRuleModes - 1)];
    // An empty range takes its lowest stage.
    const u32 span = range[1] >= range[0] ? range[1] + 1u - range[0] : 0;
    const u32 drawn = next();
    // In mode 1 the range is 1 to 3 and the span 3, so a drawn 7 gives 1 + 7 % 3 = 2.
    r->stage = static_cast<u8>(range[0] + (span ? drawn % span : 0));
  } else {
    r->stage = r->stage_option;
  }
  // Option 9 values 0 and 1 give 3 and 4; the random value 2 picks one of these by the lowest bit
  // of a draw.
  r->music = static_cast<u8>(3 + (r->option9 == 2 ? next() & 1 : r->option9));
  // The fields cross over: option 8 feeds units_a and option 7 feeds units_b. For both, 4 means a
  // draw from 0 to 3.
  r->units_a = static_cast<u8>(r->option8 == 4 ? next() & 3 : r->option8);
  r->units_b = static_cast<u8>(r->option7 == 4 ? next() & 3 : r->option7);
}
