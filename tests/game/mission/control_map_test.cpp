// The control map: the preview following the option values (reloads and the two swaps), the
// editor's cursor, list, save checks, warnings and exits, the look-ups and their mends, and the
// registration of the way out's functions.
#include "game/engine/input/input.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/flow.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/menu/mission_menu.h"
#include "game/replay/track_recorder.h"
#include "game/sound/manager/requests.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

using CmapMap = std::array<u8, 16>;

// Drives the control map code against guest memory: tests plant presets, option values and panel
// fields, run one frame through preview() or edit(), then read the panel back. Input, sound,
// cursor trail and object state are faked, so a test decides what each frame sees and can count
// what it triggered.
class ControlMapTest : public MissionTest {
 protected:
  // Scratch address that stands for the editor's host object. Nothing is built there, as the tests
  // only need an address that the Obj_SetState fake can recognise.
  static constexpr u32 kHost = mission_mem::kScratch + 0x4000;

  void SetUp() override {
    MissionTest::SetUp();
    guest_fill(g_ControlPanel.ptr(), 0, sizeof(ControlPanel));
    guest_fill(Ptr<PadRecord>(mission_mem::kPad), 0, sizeof(PadRecord));
    // Options 50 to 53 are the mode, the preset, swap A and swap B. Zeroing them gives each test
    // mode 0, preset 0 and both swaps off.
    for (s32 id = 50; id <= 53; ++id) set_cursor(id, 0);
    trail_clears = &m.fake(Menu_CursorTrailClear);
    trail_syncs = &m.fake(Menu_CursorTrailSync);
    // The lambda reads the member on every call, so confirm acts as a held button: it stays down
    // across frames until the test clears it. The same goes for back.
    m.fake(Input_IsConfirmPressed, [this](Game, s32) { return confirm ? 1 : 0; });
    m.fake(Input_IsBackPressed, [this](Game, s32) { return back ? 1 : 0; });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(mission_mem::kPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFFFFFu; });
    sounds = &m.fake(Sfx_Trigger);
    // Records only the host being set to OBJ_DYING, which is how the tests see the editor end. The
    // object itself is untouched, so further frames can be run after an exit.
    m.fake(Obj_SetState, [this](Game, ObjectP o, u8 state) {
      if (o.addr() == kHost && state == OBJ_DYING) host_killed = true;
    });
  }
  void set_cursor(s32 id, s32 v) { Menu_SetCursor(g(), g_Config.ptr(), id, static_cast<u8>(v)); }
  void plant_preset(s32 mode, s32 preset, const CmapMap& map) {
    for (s32 i = 0; i < 16; ++i) (*g_ControlPresets)[mode][preset][i] = map[i];
  }
  // Returns a copy of the panel's 16 slots, which lets a whole map be compared in one EXPECT_EQ.
  CmapMap working() {
    CmapMap out{};
    for (s32 i = 0; i < 16; ++i) out[i] = g_ControlPanel->map[i];
    return out;
  }
  void set_working(const CmapMap& map) {
    for (s32 i = 0; i < 16; ++i) g_ControlPanel->map[i] = map[i];
  }
  void preview(s32 counter) { MissionMenu_SyncControlPreview(g(), counter); }
  // One editor frame with the buttons newly pressed; the message it writes.
  s32 edit(u32 pressed = 0, s32 force_exit = 0) {
    // The press lasts for this frame alone, because the field is zeroed again after the call.
    // Confirm and back do not go through here; they come from their own fakes.
    Ptr<PadRecord>(mission_mem::kPad)->pressed = pressed;
    const Ptr<s32> out(mission_mem::kScratch + 0x5000);
    *out = 777;
    // The frame counter starts at 0 and rises with each call, so a fixture's first edit() is the
    // editor's opening frame. A frame that writes no message returns the 777 planted above.
    MissionMenu_OptionsPanel(g(), ObjectP(kHost), counter++, out, force_exit);
    Ptr<PadRecord>(mission_mem::kPad)->pressed = 0;
    return *out;
  }
  s32 help(s32 mode, s32 position) { return (*g_ControlHelpIds)[mode][position]; }

  bool confirm = false, back = false, host_killed = false;
  s32 counter = 0;
  FakeCalls<>*trail_clears = nullptr, *trail_syncs = nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
};

// The full map with the ten required actions, none of them 8 in slots 0..3.
constexpr CmapMap kCmapFull = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15};

// In both presets the actions 0, 1, 6 and 7 that swap A touches sit in different slots, which
// shows whether the swap follows action codes or fixed slots.
TEST_F(ControlMapTest, PreviewFollowsModePresetAndSwaps) {
  const CmapMap p1 = {0, 6, 1, 7, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};
  const CmapMap p2 = {7, 0, 3, 2, 1, 6, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};
  plant_preset(0, 1, p1);
  plant_preset(0, 2, p2);
  plant_preset(1, 1, kCmapFull);
  set_cursor(51, 1);
  preview(0);
  EXPECT_EQ(trail_clears->count(), 1u);
  EXPECT_EQ(g_ControlPanel->sub_state, kPanelPreview);
  EXPECT_EQ(working(), p1);

  set_cursor(52, 1);
  preview(1);
  // Swap A exchanges action 0 with 1 and 6 with 7, wherever they are: 0, 6, 1, 7 becomes 1, 7, 0,
  // 6. For this preset it looks the same as exchanging slots 0 and 1 with 2 and 3; the second
  // preset below tells the two apart.
  EXPECT_EQ(working(), (CmapMap{1, 7, 0, 6, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15}));
  set_cursor(52, 0);
  preview(2);
  EXPECT_EQ(working(), p1);  // twice: back to the preset

  // A preset change with swap A on: the new preset, swapped again in the same frame.
  set_cursor(52, 1);
  preview(3);
  set_cursor(51, 2);
  preview(4);
  // Here the swapped codes lie in slots 0, 1, 4 and 5: 7, 0, 3, 2, 1, 6 becomes 6, 1, 3, 2, 0, 7.
  // Slots 2 and 3 keep their actions, so exchanging slots would fail this check.
  EXPECT_EQ(working(), (CmapMap{6, 1, 3, 2, 0, 7, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(g_ControlPanel->swap_a, 1);

  // Swap B exchanges slots 0..3 with 4..7.
  set_cursor(52, 0);
  set_cursor(53, 1);
  preview(5);
  EXPECT_EQ(working(), (CmapMap{1, 6, 4, 5, 7, 0, 3, 2, 8, 9, 10, 11, 12, 13, 14, 15}));

  // The mode: reloads with the swaps off, then applies swap B again.
  set_cursor(50, 1);
  set_cursor(51, 1);
  preview(6);
  EXPECT_EQ(g_ControlPanel->mode, 1);
  EXPECT_EQ(working(), (CmapMap{4, 5, 6, 7, 0, 1, 2, 3, 9, 8, 10, 11, 12, 13, 14, 15}));
}

TEST_F(ControlMapTest, SavedOptionsOutOfRangeReadZero) {
  // Mode 7 and preset 9 from damaged saved bytes read mode 0, preset 0.
  set_cursor(50, 7);
  set_cursor(51, 9);
  preview(0);
  EXPECT_EQ(g_ControlPanel->mode, 0);
  EXPECT_EQ(g_ControlPanel->preset, 0);
  // Out-of-range arguments fall back to 0 each on its own, which gives the start of the table.
  // Only -1 has another meaning, tested next.
  EXPECT_EQ(ControlMap_Preset(g(), 5, -7).addr(), g_ControlPresets.addr);
  g_ControlPanel->mode = 1, g_ControlPanel->preset = 2;
  // An argument of -1 stands for the panel's current value. Mode 1, preset 2 is entry 1 * 4 + 2 =
  // 6, and at 16 bytes a map that is offset 96.
  EXPECT_EQ(ControlMap_Preset(g(), -1, -1).addr(), g_ControlPresets.addr + (4 + 2) * 16);
  // The high nibble of a state byte marks that the mode has a custom map; the low nibble holds the
  // preset it was based on. The last HasCustom check passes -1, so it reads the panel's mode 1,
  // whose byte is still 0.
  g_ControlPanel->preset_states[0] = 0x10;
  EXPECT_EQ(ControlMap_HasCustom(g(), 0), 1);
  EXPECT_EQ(ControlMap_HasCustom(g(), 9), 1);  // mode 9 reads mode 0
  EXPECT_EQ(ControlMap_HasCustom(g(), -1), 0);
  EXPECT_EQ(ControlMap_PresetStates(g()).addr(), g_ControlPanel.at(&ControlPanel::preset_states).addr());
  // Action codes and list-map entries without a list position read position 0.
  (*k_ControlActionListPos)[3] = 11;
  EXPECT_EQ(ControlMap_ActionToListPos(g(), 3), 11);
  EXPECT_EQ(ControlMap_ActionToListPos(g(), 18), 0);
  EXPECT_EQ(ControlMap_ActionToListPos(g(), 200), 0);
  EXPECT_EQ(ControlMap_ActionToListPos(g(), -1), 0);

  // A preset-state nibble beyond the presets restores preset 0.
  plant_preset(0, 0, kCmapFull);
  g_ControlPanel->mode = 0;
  // The low nibble is 0xB, or 11, while a mode has four presets. The working map is blanked after
  // the opening frame, so the map compared below must come from SELECT.
  g_ControlPanel->preset_states[0] = 0x1B;
  edit();
  set_working(CmapMap{});
  edit(PAD_SELECT);
  EXPECT_EQ(working(), kCmapFull);
}

TEST_F(ControlMapTest, CursorWrapsPlaysItsSoundAndSyncsTheTrail) {
  edit();
  EXPECT_EQ(g_ControlPanel->sub_state, kPanelGrid);
  EXPECT_EQ(trail_clears->count(), 1u);
  // Index 0 of columns and rows is the grid cursor, index 1 the list cursor. On the 4 by 4 grid
  // both axes wrap from 0 to 3 in the same frame; each axis plays its own sound, but the trail is
  // synced once.
  edit(PAD_LEFT | PAD_UP);
  EXPECT_EQ(g_ControlPanel->columns[0], 3);
  EXPECT_EQ(g_ControlPanel->rows[0], 3);
  EXPECT_EQ(sounds->count(), 2u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x04000001u);
  EXPECT_EQ(trail_syncs->count(), 1u);
  edit(PAD_RIGHT | PAD_DOWN);
  EXPECT_EQ(g_ControlPanel->columns[0], 0);
  EXPECT_EQ(g_ControlPanel->rows[0], 0);

  // The list: two columns, 9 rows in mode 0 and 7 in mode 1.
  for (const auto& [mode, rows] : {std::pair{0, 9}, std::pair{1, 7}}) {
    g_ControlPanel->mode = static_cast<u8>(mode);
    // The list state is planted directly instead of being opened with confirm, so the cursor
    // starts at 0, 0 rather than at some action's position.
    g_ControlPanel->sub_state = kPanelList;
    g_ControlPanel->columns[1] = 0;
    g_ControlPanel->rows[1] = 0;
    edit(PAD_UP | PAD_LEFT);
    EXPECT_EQ(g_ControlPanel->rows[1], rows - 1);
    EXPECT_EQ(g_ControlPanel->columns[1], 1);
  }
}

TEST_F(ControlMapTest, ListOpensOnTheCellsActionAndAssignsTheChoice) {
  set_working(kCmapFull);
  (*k_ControlCellSlots)[6] = 9;  // cell 6 (column 1, row 2) is slot 9, holding action 8
  (*k_ControlActionListPos)[8] = 13;
  // Cells are numbered down the columns, so column 1, row 2 is 1 * 4 + 2 = cell 6. It leads to
  // slot 9, then action 8, then list position 13, whose help message the frame writes.
  g_ControlPanel->columns[0] = 1, g_ControlPanel->rows[0] = 2;
  EXPECT_EQ(edit(), help(0, 13));
  confirm = true;
  edit();
  confirm = false;
  EXPECT_EQ(g_ControlPanel->sub_state, kPanelList);
  EXPECT_EQ(g_ControlPanel->columns[1], 1);  // 13 / 9
  EXPECT_EQ(g_ControlPanel->rows[1], 4);     // 13 % 9
  // Up moves the list cursor from row 4 to row 3, position 1 * 9 + 3 = 12. Messages in the list
  // are the grid's ids for the same position plus 27.
  EXPECT_EQ(edit(PAD_UP), help(0, 12) + 27);
  (*k_ControlListActions)[12] = 17;
  confirm = true;
  edit();
  confirm = false;
  EXPECT_EQ(g_ControlPanel->map[9], 17);
  EXPECT_EQ(g_ControlPanel->sub_state, kPanelGrid);

  // Mode 1: the list entry holding the position, searched over all 18 entries.
  g_ControlPanel->mode = 1;
  for (s32 i = 0; i < 18; ++i) (*g_ControlListMap)[i] = static_cast<u8>(i == 16 ? 13 : 0xFF);
  // Confirm stays held through both openings below, so the state is put back to the grid by hand
  // between them. Slot 9 now holds action 17 from the step above, which is why that action's list
  // position is planted.
  confirm = true;
  (*k_ControlActionListPos)[17] = 13;
  edit();
  EXPECT_EQ(g_ControlPanel->columns[1], 2);  // entry 16: 16 / 7, 16 % 7
  EXPECT_EQ(g_ControlPanel->rows[1], 2);
  g_ControlPanel->sub_state = kPanelGrid;
  (*g_ControlListMap)[16] = 0xFF;
  edit();
  EXPECT_EQ(g_ControlPanel->columns[1], 1);  // not found: 13 / 7, 13 % 7
  EXPECT_EQ(g_ControlPanel->rows[1], 6);
  confirm = false;
  // An entry naming no position stands for position 0.
  g_ControlPanel->columns[1] = 0, g_ControlPanel->rows[1] = 3;
  EXPECT_EQ(edit(), help(1, 0) + 27);
  // Back steps out one level per frame: the first frame returns from the list to the grid, and the
  // second, still held, ends the editor.
  back = true;
  edit();
  EXPECT_EQ(g_ControlPanel->sub_state, kPanelGrid);
  EXPECT_FALSE(host_killed);
  edit();
  EXPECT_TRUE(host_killed);  // back on the grid ends the editor without saving
}

TEST_F(ControlMapTest, SaveChecksWarnAndSaveAnyway) {
  struct Case {
    CmapMap map;
    s32 warning;
    s8 sub_state;
  };
  // Each map breaks just one check. The first has action 12 twice and no 4. The second exchanges
  // actions 8 and 2, so all ten required actions remain but 8 lands in slot 2.
  CmapMap missing = kCmapFull;
  missing[4] = 12;  // action 4 is gone
  CmapMap top_row = kCmapFull;
  top_row[2] = 8, top_row[9] = 2;
  for (const Case& c : {Case{missing, 5507, kPanelMissingAction}, Case{top_row, 5304, kPanelTopRowAction}}) {
    SCOPED_TRACE(c.warning);
    guest_fill(g_ControlPanel.ptr(), 0, sizeof(ControlPanel));
    g_ControlPanel->preset = 1;
    host_killed = false;
    counter = 0;
    set_working(c.map);
    // The counter was reset, so this is an opening frame, and it already handles the button. The
    // warning's message is read from the frame after it.
    edit(PAD_SQUARE);
    EXPECT_EQ(g_ControlPanel->sub_state, c.sub_state);
    EXPECT_EQ(edit(), c.warning);
    back = true;
    edit();
    back = false;
    EXPECT_EQ(g_ControlPanel->sub_state, kPanelGrid);
    edit(PAD_SQUARE);
    confirm = true;
    edit();
    confirm = false;
    EXPECT_TRUE(host_killed);
    // 0x11 is the custom mark plus base preset 1. The map goes to preset 3 of its mode, and the
    // preset option is moved there too, so the saved map becomes the chosen one.
    EXPECT_EQ(g_ControlPanel->preset_states[0], 0x11);
    for (s32 i = 0; i < 16; ++i) EXPECT_EQ((*g_ControlPresets)[0][3][i], c.map[i]);
    EXPECT_EQ(Menu_GetCursor(g(), g_Config.ptr(), 51), 3);
  }
  // A complete map saves at once; SELECT later restores the base preset, not the custom one.
  guest_fill(g_ControlPanel.ptr(), 0, sizeof(ControlPanel));
  // Slots 8 and 9 are in the other order than in the saved map, so the final comparison can tell
  // this base from the custom copy. State 0x12 leads SELECT back to preset 2.
  const CmapMap base = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 15, 15, 15, 15, 15};
  plant_preset(1, 2, base);
  g_ControlPanel->mode = 1, g_ControlPanel->preset = 2;
  host_killed = false;
  set_working(kCmapFull);
  edit(PAD_SQUARE);
  EXPECT_TRUE(host_killed);
  EXPECT_EQ(g_ControlPanel->preset_states[1], 0x12);
  edit(PAD_SELECT);
  EXPECT_EQ(working(), base);
}

// Two ways out are tried, START and the force_exit argument, and both depend on flag336. While it
// is 0 neither ends the host; when it is 1 both do and write message -1.
TEST_F(ControlMapTest, StartLeavesTheWholeMenuOnlyInAMission) {
  set_working(kCmapFull);
  edit();
  g_Config->flag336 = 0;
  EXPECT_NE(edit(PAD_START), -1);
  EXPECT_NE(edit(0, 1), -1);
  EXPECT_FALSE(host_killed);
  g_Config->flag336 = 1;
  EXPECT_EQ(edit(PAD_START), -1);
  EXPECT_TRUE(host_killed);
  host_killed = false;
  EXPECT_EQ(edit(0, 1), -1);  // the menu's close message
  EXPECT_TRUE(host_killed);
}

// The table gives, for each action, the check it satisfies, or -1 for none. The map passes when
// every one of the ten checks is met by some assigned action, whichever action that is.
TEST_F(ControlMapTest, AllActionsAssignedCountsOnlyMappedCodes) {
  set_working(kCmapFull);
  EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 1);
  EXPECT_EQ(ControlMap_FirstRowValid(g()), 1);
  (*k_ControlCheckBits)[3] = -1;  // action 3 satisfies no check
  EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 0);
  (*k_ControlCheckBits)[12] = 3;  // action 12 does
  EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 1);
  (*k_ControlCheckBits)[9] = 3;
  (*k_ControlCheckBits)[16 - 1] = 9;  // action 15 stands in for action 9
  EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 1);
  // Action 15 was the one meeting check 9 after the remapping above, so replacing it leaves that
  // check unmet.
  g_ControlPanel->map[15] = 16;  // codes above 15 count for nothing
  EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 0);
  g_ControlPanel->map[3] = 8;
  EXPECT_EQ(ControlMap_FirstRowValid(g()), 0);
}

// No preset is planted here, so this tests the table as the fixture provides it, including preset
// 3, the slot that custom maps are saved to. Each map is copied into the panel first because both
// checks read the working map.
TEST_F(ControlMapTest, ChosenPresetsPassTheirOwnChecks) {
  for (s32 mode = 0; mode < 2; ++mode)
    for (s32 preset = 0; preset < 4; ++preset) {
      guest_copy(g_ControlPanel.at(&ControlPanel::map), ControlMap_Preset(g(), mode, preset).addr(), 16);
      EXPECT_EQ(ControlMap_AllActionsAssigned(g()), 1) << mode << " " << preset;
      EXPECT_EQ(ControlMap_FirstRowValid(g()), 1) << mode << " " << preset;
    }
}

// Derives from MissionTest directly, so the fakes that ControlMapTest installs are not set up for
// the registration test.
class MissionExitRegistration : public MissionTest {};

TEST_F(MissionExitRegistration, FunctionsAndDataAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(VLM_LoadingScreen_Loop2_60Hz),
                       FUNCTION_AT(Sortie_Handler),
                       FUNCTION_AT(MissionMenu_Handler),
                       FUNCTION_AT(Mission_ClearSequence),
                       FUNCTION_AT(Mission_EndSequence),
                       FUNCTION_AT(Mission_PhaseTransition),
                       FUNCTION_AT(Mission_PlayEventScene),
                       FUNCTION_AT(HostScreen_Handler),
                       FUNCTION_AT(Config_SetByte337),
                       FUNCTION_AT(Config_SetByte340),
                       FUNCTION_AT(TrackRec_ClearFlag7384),
                       FUNCTION_AT(MissionMenu_WindowCancelled),
                       FUNCTION_AT(MissionMenu_OpenWindowAt),
                       FUNCTION_AT(MissionMenu_SyncControlPreview),
                       FUNCTION_AT(MissionMenu_OptionsPanel),
                       FUNCTION_AT(MissionMenu_DrawPanel),
                       FUNCTION_AT(ControlMap_DrawPreview),
                       FUNCTION_AT(ControlMap_DrawEditor),
                       FUNCTION_AT(ControlMap_PresetStates),
                       FUNCTION_AT(ControlMap_Preset),
                       FUNCTION_AT(ControlMap_HasCustom),
                       FUNCTION_AT(ControlMap_AllActionsAssigned),
                       FUNCTION_AT(ControlMap_FirstRowValid),
                       FUNCTION_AT(ControlMap_DrawLabel),
                       FUNCTION_AT(ResTable_GetResource),
                       FUNCTION_AT(ControlMap_CellToSlot),
                       FUNCTION_AT(ControlMap_ActionToListPos),
                       FUNCTION_AT(ControlMap_ListPosToAction)});
  // The third value is the size in bytes. For the presets it is 2 modes * 4 presets * 16 slots =
  // 128, so a change to the table's shape has to be matched here.
  expect_data_at({{g_ControlPanel.addr, "g_ControlPanel", 44},
                  {g_ControlPresets.addr, "g_ControlPresets", 128},
                  {g_ControlHelpIds.addr, "g_ControlHelpIds", 144},
                  {g_ControlListMap.addr, "g_ControlListMap", 18},
                  {g_MissionSeqLength.addr, "g_MissionSeqLength", 4},
                  {g_loadBlinkPhase2.addr, "g_loadBlinkPhase2", 4},
                  {k_MissionMenuGroupWindows.addr, "k_MissionMenuGroupWindows", 16}});
}

}  // namespace
