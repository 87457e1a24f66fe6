// The control map's working copy, its preview and its editor. The preview follows the four
// option values of the control page (mode, preset, two swap toggles); the editor moves a cursor
// over the 4 x 4 grid and the action list, checks the map and stores it as the mode's custom
// preset.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/mission/menu/control_map.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Remembered cursors of the control page's value windows.
constexpr s32 kCmapModeWindow = 50, kCmapPresetWindow = 51, kCmapSwapAWindow = 52, kCmapSwapBWindow = 53;
constexpr s32 kCmapListHelpOffset = 27;  // help of a list entry while choosing
constexpr s32 kCmapMissingWarning = 5507, kCmapTopRowWarning = 5304;
constexpr s32 kCmapListRows0 = 9, kCmapListRows1 = 7;
constexpr s32 kCmapFirstRowSlots = 4;
// Action code 8 may not sit in slots 0..3; ControlMap_FirstRowValid looks for it there.
constexpr u8 kCmapTopRowBanned = 8;
// One bit for each of the required actions 0..9, so a complete map gives exactly this value.
constexpr u32 kCmapAllChecks = 0x3FF;
constexpr u32 kCmapCursorSound = 0x04000001;

// Chosen presets: each holds the ten required actions 0..9 once or more, none with action 8 in
// slots 0..3; preset 3 (custom) starts as preset 0 until the saved options fill it. Mode 1's
// list offers actions 0..13 only.
using CmapPresetTable = std::array<std::array<std::array<u8, kControlSlots>, kControlPresets>, kControlModes>;
constexpr CmapPresetTable kCmapPresets = {{
    {{{0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15},
      {2, 3, 0, 1, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15},
      {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 16, 17, 12, 13, 14, 15},
      {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15}}},
    {{{0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 10, 11},
      {1, 0, 3, 2, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 10, 11},
      {0, 1, 2, 3, 5, 4, 7, 6, 8, 9, 12, 13, 10, 11, 12, 13},
      {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 10, 11}}},
}};

constexpr auto cmap_help_ids() {
  std::array<std::array<s32, kControlListPositions>, kControlModes> t{};
  for (s32 p = 0; p < kControlListPositions; ++p) {
    t[0][p] = 5320 + p;  // chosen message ids
    t[1][p] = 5340 + p;
  }
  return t;
}

constexpr auto cmap_identity() {
  std::array<u8, kControlListPositions> t{};
  for (s32 i = 0; i < kControlListPositions; ++i) t[i] = static_cast<u8>(i);
  return t;
}

// Cells are numbered column x 4 + row, so with this one-to-one table slots 0..3 are the cells of
// cursor column 0, read downwards, and slot 6 is column 1, row 2.
constexpr auto cmap_cells() {
  std::array<u8, kControlSlots> t{};
  for (s32 i = 0; i < kControlSlots; ++i) t[i] = static_cast<u8>(i);
  return t;
}

// Mode 1's 14 entries stand for positions 0..13; the last four entries name none.
constexpr std::array<u8, kControlListPositions> kCmapListMap = {0, 1,  2,  3,  4,  5,    6,    7,    8,
                                                                9, 10, 11, 12, 13, 0xFF, 0xFF, 0xFF, 0xFF};
// Actions 0..9 are the ten the save check requires.
constexpr std::array<s8, kControlSlots> kCmapCheckBits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1};

ControlPanelP cmap_panel() { return g_ControlPanel.ptr(); }

// Values from the saved options: a mode outside 0..1 or a preset outside 0..3 reads 0.
s32 cmap_valid_mode(s32 mode) { return mode == 0 || mode == 1 ? mode : 0; }
s32 cmap_valid_preset(s32 preset) { return preset >= 0 && preset < kControlPresets ? preset : 0; }

// The list position of entry i of mode 1's list; an entry naming none reads position 0.
s32 cmap_list_entry(s32 i) {
  // The entries holding 0xFF fail the range test and fall back to position 0, which keeps the
  // result usable as an index into the 18-entry tables.
  const u8 position = (*g_ControlListMap)[i];
  return position < kControlListPositions ? position : 0;
}

// Overwrites the whole working map, so unsaved edits and applied swaps are lost. The swap flags
// are not touched here; the preview clears them itself before it calls this.
void cmap_load(Game g, s32 mode, s32 preset) {
  guest_copy(cmap_panel().at(&ControlPanel::map), ControlMap_Preset(g, mode, preset).addr(), kControlSlots);
}

// Swap A exchanges actions 0 and 1 and actions 6 and 7 wherever they are.
void cmap_swap_actions(ControlPanelP p) {
  // Both exchanges undo themselves: a ^ 1 turns 0 into 1 and back, and 13 - a turns 6 into 7 and
  // back. The preview relies on this to switch the toggle off by running the swap again.
  for (s32 i = 0; i < kControlSlots; ++i) {
    u8& a = p->map[i];
    if (a == 0 || a == 1)
      a ^= 1;
    else if (a == 6 || a == 7)
      a = static_cast<u8>(13 - a);
  }
}

// Swap B exchanges slots 0..3 with slots 4..7.
void cmap_swap_rows(ControlPanelP p) {
  for (s32 i = 0; i < 4; ++i) {
    const u8 a = p->map[i];
    p->map[i] = p->map[i + 4];
    p->map[i + 4] = a;
  }
}

// Corrects by one count at most, so v must lie within one count of the range: with count 4, -1
// becomes 3 and 4 becomes 0.
s32 cmap_wrap(s32 v, s32 count) {
  if (v < 0) return v + count;
  if (v >= count) return v - count;
  return v;
}

// Stores the working map as preset 3 of the current mode, moves the preset window's cursor to it
// and ends the editor by killing its host.
void cmap_save(Game g, ObjectP host) {
  const ControlPanelP p = cmap_panel();
  Menu_SetCursor(g, g_Config.ptr(), kCmapPresetWindow, kControlCustomPreset);
  guest_copy(ControlMap_Preset(g, p->mode, kControlCustomPreset).as<u8[kControlSlots]>(),
             p.at(&ControlPanel::map).addr(), kControlSlots);
  // p->preset still names the preset the edit started from, because only the window's cursor was
  // moved. The low four bits keep it for SELECT: preset 1 is stored as 0x11.
  p->preset_states[p->mode] = static_cast<u8>(p->preset | kControlHasCustom);
  Obj_SetState(g, host, OBJ_DYING);
}

}  // namespace

PROVISIONAL_VALUE(g_ControlPresets, kCmapPresets);
PROVISIONAL_VALUE(g_ControlHelpIds, cmap_help_ids());
PROVISIONAL_VALUE(g_ControlListMap, kCmapListMap);
PROVISIONAL_VALUE(k_ControlCellSlots, cmap_cells());
// This table and the next must stay inverses of each other. The grid turns an action into a list
// position to open the list on it, and the list turns the chosen position back into an action.
PROVISIONAL_VALUE(k_ControlActionListPos, cmap_identity());
PROVISIONAL_VALUE(k_ControlListActions, cmap_identity());
PROVISIONAL_VALUE(k_ControlCheckBits, kCmapCheckBits);
PROVISIONAL_STRING(k_ControlPanelResource, "CTRLMAP");
// The table's names are 12 bytes and need not end in a zero.
PROVISIONAL_STRING(k_ResTableNameFormat, "%.12s");

GAME_BODY(ControlMap_PresetStates, Ptr<u8>) { return cmap_panel().at(&ControlPanel::preset_states); }

// Returns the address of the table row itself, not a copy; cmap_save writes the custom map through
// it. -1 is replaced before the range check, and other values out of range become 0. Mode 1,
// preset 2 lies (1 x 4 + 2) x 16 = 96 bytes in, which depends on the table's mode, preset, slot
// order.
GAME_BODY(ControlMap_Preset, Ptr<u8>, s32 mode, s32 preset) {
  const ControlPanelP p = cmap_panel();
  mode = cmap_valid_mode(mode == -1 ? p->mode : mode);
  preset = cmap_valid_preset(preset == -1 ? p->preset : preset);
  return Ptr<u8>(g_ControlPresets.addr + static_cast<u32>((mode * kControlPresets + preset) * kControlSlots));
}

GAME_BODY(ControlMap_HasCustom, s32, s32 mode) {
  const ControlPanelP p = cmap_panel();
  mode = cmap_valid_mode(mode == -1 ? p->mode : mode);
  return (p->preset_states[mode] & kControlHasCustom) ? 1 : 0;
}

GAME_BODY(ControlMap_CellToSlot, s32, s32 cell) {
  return cell >= 0 && cell < kControlSlots ? (*k_ControlCellSlots)[cell] : 0;
}

GAME_BODY(ControlMap_ActionToListPos, s32, s32 action) {
  if (action < 0 || action >= kControlListPositions) return 0;
  const u8 position = (*k_ControlActionListPos)[action];
  return position < kControlListPositions ? position : 0;
}

GAME_BODY(ControlMap_ListPosToAction, s32, s32 position) {
  return position >= 0 && position < kControlListPositions ? (*k_ControlListActions)[position] : 0;
}

// Collects one bit per required action present, so duplicates do no harm and their order is free.
// If just action 4 is absent, found ends as 0x3EF and the result is 0.
GAME_BODY(ControlMap_AllActionsAssigned, s32) {
  u32 found = 0;
  for (s32 slot = 0; slot < kControlSlots; ++slot) {
    const u8 action = cmap_panel()->map[slot];
    // The check table has 16 entries, while the list can assign codes 16 and 17; these satisfy no
    // check and must be skipped before the look-up.
    if (action >= kControlSlots) continue;
    const s8 bit = (*k_ControlCheckBits)[action];
    if (bit >= 0 && bit < 10) found |= 1u << bit;
  }
  return found == kCmapAllChecks ? 1 : 0;
}

GAME_BODY(ControlMap_FirstRowValid, s32) {
  for (s32 slot = 0; slot < kCmapFirstRowSlots; ++slot)
    if (cmap_panel()->map[slot] == kCmapTopRowBanned) return 0;
  return 1;
}

// Compares the four window cursors with what the panel last applied and redoes what changed. The
// reloads must come before the swaps: each clears the swap flags, so a toggle that is still on
// differs from its flag and is applied again to the fresh map. With swap A on, changing to mode
// 0's preset 1 loads 2, 3, 0, 1, 4, 5, 6, 7 and then shows 2, 3, 1, 0, 4, 5, 7, 6 in the first
// eight slots.
GAME_BODY(MissionMenu_SyncControlPreview, void, s32 counter) {
  const ControlPanelP p = cmap_panel();
  const ConfigP config = g_Config.ptr();
  p->preview_counter = counter;
  const s32 mode = cmap_valid_mode(Menu_GetCursor(g, config, kCmapModeWindow));
  const s32 preset = cmap_valid_preset(Menu_GetCursor(g, config, kCmapPresetWindow));
  const u8 swap_a = static_cast<u8>(Menu_GetCursor(g, config, kCmapSwapAWindow));
  const u8 swap_b = static_cast<u8>(Menu_GetCursor(g, config, kCmapSwapBWindow));
  // The first frame loads unconditionally, since the record may hold values from an earlier visit.
  // The mode and preset tests below then find no difference.
  if (counter == 0) {
    p->sub_state = kPanelPreview;
    Menu_CursorTrailClear(g);
    p->mode = static_cast<u8>(mode);
    p->preset = static_cast<u8>(preset);
    p->swap_a = p->swap_b = 0;
    cmap_load(g, mode, preset);
  }
  // This loads with the old preset; if the preset changed in the same frame, the next block loads
  // again with the new one.
  if (mode != p->mode) {
    p->mode = static_cast<u8>(mode);
    p->swap_a = p->swap_b = 0;
    cmap_load(g, p->mode, p->preset);
  }
  if (preset != p->preset) {
    p->preset = static_cast<u8>(preset);
    p->swap_a = p->swap_b = 0;
    cmap_load(g, p->mode, p->preset);
  }
  // The test is for a change, not for on, so switching the toggle off runs the swap a second time
  // and restores the map.
  if (swap_a != p->swap_a) {
    p->swap_a = swap_a;
    cmap_swap_actions(p);
  }
  // The order of the two swaps does not matter: one changes action codes, the other moves slots.
  if (swap_b != p->swap_b) {
    p->swap_b = swap_b;
    cmap_swap_rows(p);
  }
}

// Moves the cursor of the current sub-state first, then acts on the buttons at the new position. A
// change of sub-state takes effect on the next call.
GAME_BODY(MissionMenu_OptionsPanel, void, ObjectP host, s32 counter, Ptr<s32> message, s32 force_exit) {
  const ControlPanelP p = cmap_panel();
  p->editor_counter = counter;
  // A sub-state the editor does not know (the preview's) starts on the grid as well.
  if (counter == 0 || p->sub_state < kPanelGrid || p->sub_state > kPanelTopRowAction) {
    p->sub_state = kPanelGrid;
    Menu_CursorTrailClear(g);
  }
  bool moved = false;
  const bool confirm = Input_IsConfirmPressed(g, 1) != 0;
  bool back = Input_IsBackPressed(g, 1) != 0;
  // Sub-states 1..4 use cursor entries 0..3, so the grid keeps its cell while the list is open.
  // The range check above must come first, or the preview's 0 would give index -1.
  const s32 cursor = p->sub_state - 1;
  const bool grid = p->sub_state == kPanelGrid;
  const s32 mode = cmap_valid_mode(p->mode);
  const s32 columns = grid ? 4 : 2;
  const s32 rows = grid ? 4 : (mode == 1 ? kCmapListRows1 : kCmapListRows0);
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const u32 pressed = pad->pressed & Input_GetMask(g, g_Input.ptr());
  s32 column = p->columns[cursor];
  s32 row = p->rows[cursor];
  const struct {
    u32 button;
    s32 dc, dr;
  } moves[] = {{PAD_LEFT, -1, 0}, {PAD_RIGHT, 1, 0}, {PAD_UP, 0, -1}, {PAD_DOWN, 0, 1}};
  // Opposite directions cancel, so each axis moves by one step at most, as cmap_wrap requires.
  for (const auto& mv : moves) {
    if (!(pressed & mv.button)) continue;
    column += mv.dc;
    row += mv.dr;
    moved = true;
    Sfx_Trigger(g, g_SoundManager.ptr(), kCmapCursorSound, Ptr<const Vec4>{}, 0, 0);
  }
  column = cmap_wrap(column, columns);
  row = cmap_wrap(row, rows);
  p->columns[cursor] = static_cast<u8>(column);
  p->rows[cursor] = static_cast<u8>(row);

  const Ptr<const s32> help(g_ControlHelpIds.addr + static_cast<u32>(mode * kControlListPositions) * 4);
  // Read from the grid's own cursor in every sub-state; in the list it is the slot that the chosen
  // action goes into.
  const s32 grid_slot = ControlMap_CellToSlot(g, 4 * p->columns[0] + p->rows[0]);
  switch (p->sub_state) {
    case kPanelList: {
      // Positions run down the columns. In mode 0, column 1, row 3 is 9 + 3 = 12; in mode 1 it is
      // entry 7 + 3 = 10, which the list map turns into position 10.
      const s32 position = mode == 1 ? cmap_list_entry(row + kCmapListRows1 * column) : kCmapListRows0 * column + row;
      *message = help[position] + kCmapListHelpOffset;
      if (confirm) {
        // Changes the working map alone; the preset table is written when the map is saved.
        p->map[grid_slot] = static_cast<u8>(ControlMap_ListPosToAction(g, position));
        p->sub_state = kPanelGrid;
      } else if (back) {
        p->sub_state = kPanelGrid;
      }
      break;
    }
    case kPanelMissingAction:
    case kPanelTopRowAction:
      *message = p->sub_state == kPanelMissingAction ? kCmapMissingWarning : kCmapTopRowWarning;
      // Confirming a warning saves the map as it stands, so a stored custom map can lack a
      // required action or have action 8 in slots 0..3.
      if (confirm)
        cmap_save(g, host);
      else if (back)
        p->sub_state = kPanelGrid;
      break;
    default: {
      const s32 position = ControlMap_ActionToListPos(g, p->map[grid_slot]);
      *message = help[position];
      // Handled on the grid alone: force_exit has no effect while the list or a warning is up.
      // Setting back reuses the branch that ends the editor, and the message -1 tells the caller
      // to close the whole menu.
      if (Config_GetFlag336(g, g_Config.ptr()) == 1 && (force_exit || ((pressed & PAD_START) && !back))) {
        back = true;
        *message = -1;
      }
      if (confirm) {
        // Opens the list on the cell's present action: position 12 gives column 1, row 3 in mode
        // 0.
        s32 list_column = position / kCmapListRows0, list_row = position % kCmapListRows0;
        if (mode == 1) {
          list_column = position / kCmapListRows1, list_row = position % kCmapListRows1;
          // Finds the first entry that stands for the position. If none does, the plain division
          // above is kept, and the wrap on the next call brings a column of 2 back to 0.
          for (s32 i = 0; i < kControlListPositions; ++i) {
            if ((*g_ControlListMap)[i] != position) continue;
            list_column = i / kCmapListRows1, list_row = i % kCmapListRows1;
            break;
          }
        }
        p->columns[kPanelList - 1] = static_cast<u8>(list_column);
        p->rows[kPanelList - 1] = static_cast<u8>(list_row);
        p->sub_state = kPanelList;
      } else if (back) {
        // Leaves without writing a preset.
        Obj_SetState(g, host, OBJ_DYING);
      } else if (pressed & PAD_SQUARE) {
        // The missing-action check comes first, so a map failing both shows that warning.
        if (!ControlMap_AllActionsAssigned(g))
          p->sub_state = kPanelMissingAction;
        else if (!ControlMap_FirstRowValid(g))
          p->sub_state = kPanelTopRowAction;
        else
          cmap_save(g, host);
      } else if (pressed & PAD_SELECT) {
        // Drops the edits and reloads the base preset from the low four bits: 0x11 gives preset 1.
        cmap_load(g, mode, p->preset_states[mode] & 0x0F);
      } else if (moved) {
        Menu_CursorTrailSync(g);
      }
      break;
    }
  }
}
