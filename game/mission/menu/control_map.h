// The control map: which game action each of the sixteen controller slots performs. The control
// page of the game menu previews the map of the chosen mode and preset; SQUARE on that page opens
// the editor, where the player assigns an action to each cell of a 4 x 4 grid from an action list,
// and a checked map is stored as the mode's custom preset (preset 3).
//
//   control_map.cpp         the panel record, the tables, the preview and editor steps, the checks
//   control_panel_draw.cpp  the panel's drawing and the resource-table texture look-up
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/layer/provisional/mission_exit.h"
#include "game/layer/provisional/window_drawing.h"

inline constexpr s32 kControlSlots = 16;
inline constexpr s32 kControlModes = 2;
inline constexpr s32 kControlPresets = 4;
inline constexpr s32 kControlCustomPreset = 3;
inline constexpr s32 kControlListPositions = 18;
inline constexpr u8 kControlHasCustom = 0x10;  // a preset-state byte: a custom map is stored

// The panel's sub-states.
inline constexpr s32 kPanelPreview = 0, kPanelGrid = 1, kPanelList = 2, kPanelMissingAction = 3, kPanelTopRowAction = 4;

// The panel's static record.
struct GUEST_RECORD ControlPanel {
  u8 mode;                          // +0  the control mode whose preset is loaded (0 or 1)
  u8 preset;                        // +1  the preset loaded (0..3)
  u8 swap_a;                        // +2  first swap toggle as applied to the working map
  u8 swap_b;                        // +3  second swap toggle as applied
  s32 sub_state;                    // +4  kPanel*
  u8 columns[4];                    // +8  cursor column of sub-states 1..4
  u8 rows[4];                       // +12 cursor row of sub-states 1..4
  s32 preview_counter;              // +16 frame counter of the preview
  s32 editor_counter;               // +20 frame counter of the editor
  u8 map[kControlSlots];            // +24 the working map
  u8 preset_states[kControlModes];  // +40 per mode: kControlHasCustom | the base preset
  u8 _42[2];
};
GUEST_LAYOUT(ControlPanel, 44, (mode, 0), (preset, 1), (swap_a, 2), (swap_b, 3), (sub_state, 4), (columns, 8),
             (rows, 12), (preview_counter, 16), (editor_counter, 20), (map, 24), (preset_states, 40), (_42, 42));
using ControlPanelP = Ptr<ControlPanel>;
GUEST_VAR(provisional::g_ControlPanel, ControlPanel, g_ControlPanel);

// Game data (chosen values, control_map.cpp). Preset 3 of each mode is the custom map: the menu
// fills it from the saved options and the editor overwrites it.
GUEST_VAR(provisional::g_ControlPresets, u8[kControlModes][kControlPresets][kControlSlots], g_ControlPresets);
// The help text of each action-list position, per mode.
GUEST_VAR(provisional::g_ControlHelpIds, s32[kControlModes][kControlListPositions], g_ControlHelpIds);
// Mode 1's list shows 14 entries; entry i stands for list position g_ControlListMap[i].
GUEST_VAR(provisional::g_ControlListMap, u8[kControlListPositions], g_ControlListMap);
// Grid cell (column x 4 + row) -> slot; action code -> list position; list position -> action code.
GUEST_VAR(provisional::k_ControlCellSlots, u8[kControlSlots], k_ControlCellSlots);
GUEST_VAR(provisional::k_ControlActionListPos, u8[kControlListPositions], k_ControlActionListPos);
GUEST_VAR(provisional::k_ControlListActions, u8[kControlListPositions], k_ControlListActions);
// Action code 0..15 -> the bit 0..9 of the save check it satisfies, or -1.
GUEST_VAR(provisional::k_ControlCheckBits, s8[kControlSlots], k_ControlCheckBits);
// The panel's sprite pack, and the name format of a resource-table texture.
GUEST_VAR(provisional::k_ControlPanelResource, char[16], k_ControlPanelResource);
GUEST_VAR(provisional::k_ResTableNameFormat, char[16], k_ResTableNameFormat);

// One preview step (every frame while the control page is open).
GAME_FN(provisional::MissionMenu_SyncControlPreview, MissionMenu_SyncControlPreview, void, s32 counter);
// One editor step (every frame while the editor's host window exists): kills the host to end the
// editor; writes the message to show, -1 to close the whole menu.
GAME_FN(provisional::MissionMenu_OptionsPanel, MissionMenu_OptionsPanel, void, ObjectP host, s32 counter,
        Ptr<s32> message, s32 force_exit);
GAME_FN(provisional::MissionMenu_DrawPanel, MissionMenu_DrawPanel, void, s16 x, s16 y);
GAME_FN(provisional::ControlMap_DrawPreview, ControlMap_DrawPreview, void);
GAME_FN(provisional::ControlMap_DrawEditor, ControlMap_DrawEditor, void);
// The two preset-state bytes.
GAME_FN(provisional::ControlMap_PresetStates, ControlMap_PresetStates, Ptr<u8>);
// The 16 bytes of a preset; -1 for the mode or the preset is the panel's current one.
GAME_FN(provisional::ControlMap_Preset, ControlMap_Preset, Ptr<u8>, s32 mode, s32 preset);
// Whether the mode (-1: the current one) has a custom map stored.
GAME_FN(provisional::ControlMap_HasCustom, ControlMap_HasCustom, s32, s32 mode);
GAME_FN(provisional::ControlMap_AllActionsAssigned, ControlMap_AllActionsAssigned, s32);
// No action 8 in slots 0..3.
GAME_FN(provisional::ControlMap_FirstRowValid, ControlMap_FirstRowValid, s32);
// Sprite frame `frame` (-1: all) of an entry of the panel's pack, in a colour.
GAME_FN(provisional::ControlMap_DrawLabel, ControlMap_DrawLabel, void, ResPackViewP view, s32 entry, s16 x, s16 y,
        u32 colour, s32 frame);
GAME_FN(provisional::ControlMap_CellToSlot, ControlMap_CellToSlot, s32, s32 cell);
// Action code -> list position; a code with none (above 17) gives position 0.
GAME_FN(provisional::ControlMap_ActionToListPos, ControlMap_ActionToListPos, s32, s32 action);
GAME_FN(provisional::ControlMap_ListPosToAction, ControlMap_ListPosToAction, s32, s32 position);
// The texture of entry `index` of a bound sprite pack's texture-name table; 512 (texturing off)
// for an unbound view or an index past the table. It comes with the control map's panel, which
// draws with it too.
GAME_FN(provisional::ResTable_GetResource, ResTable_GetResource, s16, ResPackViewP view, s32 index);
