// The free-mission selection screen: set-up, handler, sub-states and drawers.
#include "game/frontend/map/free_mission.h"

#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/map/map_screen.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/frontend/menu_cursor.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/script/script.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// ---- chosen values of the game's data ----------------------------------------------------------

PROVISIONAL_VALUE(k_FreeMissionShape, FreeMissionShape{0.125f, 1.0f, {100.0f, 60.0f, 40.0f}, {}});
// Neutral view of the whole screen: no offset, zoom 1. The init, input and leave-prompt sub-states
// aim viewTarget at it, and the options sub-state falls back on it when the mission has no chapter
// view.
PROVISIONAL_VALUE(g_MapGridView, MapView{0, 0, 1.0f});
PROVISIONAL_VALUE(g_MapSpecialPlace, MapPlace{440, 240});
PROVISIONAL_STRING(k_FreeMissionMessageFile, "mes_free");
// The strings fill FreeMissionFormats in field order, and fill_records passes a fixed argument
// list with each one, so a changed format must keep the number and kind of its conversions.
PROVISIONAL_VALUE(k_FreeMissionFormats,
                  FreeMissionFormats{"%s", "%d", "%d%s", "%s", "%d:%02d:%02d", "%02d:%02d", "--:--:--"});

namespace {

// Columns 0..15 hold missions 0..15 in row 0 and 16..29 in row 1 (columns 0..13); mission 30
// stands in column 15, row 2. The cursor starts on column 0, row 0 when the screen is entered
// from the mode select, so that cell holds mission 10, the one mission selectable before any has
// a grade; mission 0 takes column 10.
constexpr s8 grid_mission(s32 column, s32 row) {
  // Columns 0 and 10 trade missions: column 0 gives 10, column 10 gives 0, and any other column
  // gives its own number.
  if (row == 0) return static_cast<s8>(column == 0 ? 10 : column == 10 ? 0 : column);
  if (row == 1) return static_cast<s8>(column < 14 ? 16 + column : -1);
  return static_cast<s8>(column == 15 ? 30 : -1);
}

// Column-major, like the table it fills: v[c].missions[r]. Column 0 becomes {10, 16, -1} and
// column 15 becomes {15, -1, 30}.
constexpr std::array<MapGridCell, kGridColumns> grid() {
  std::array<MapGridCell, kGridColumns> v{};
  for (s32 c = 0; c < kGridColumns; ++c)
    for (s32 r = 0; r < kGridRows; ++r) v[c].missions[r] = grid_mission(c, r);
  return v;
}

// A mission's place on the map is that of its grid cell, so the selection frame moves the way the
// cursor does.
constexpr MapPlace place_of_mission(s32 m) {
  // Searches the grid for the mission and turns its cell into a position, 28 apart in x and 60 in
  // y. Mission 16 sits in column 0, row 1, giving (24, 100); mission 0 sits in column 10, row 0,
  // giving (304, 40).
  for (s32 c = 0; c < kGridColumns; ++c)
    for (s32 r = 0; r < kGridRows; ++r)
      if (grid_mission(c, r) == m) return MapPlace{static_cast<s16>(24 + 28 * c), static_cast<s16>(40 + 60 * r)};
  return MapPlace{};
}

// Missions 3, 6 and 9 have two options, mission 12 three; every other one.
constexpr s32 option_count(s32 m) { return m == 12 ? 3 : (m == 3 || m == 6 || m == 9) ? 2 : 1; }

// Guest address of the mission's first option: the option counts of all lower missions are summed,
// then scaled by the 12-byte record. For mission 4 that is 1+1+1+2 = 5, so 60 bytes in. It must
// walk the missions in the same order as mission_options(), or rows would point at another
// mission's options.
constexpr u32 first_option(s32 m) {
  s32 k = 0;
  for (s32 i = 0; i < m; ++i) k += option_count(i);
  return provisional::g_MapMissionOptions + sizeof(MapMissionOption) * static_cast<u32>(k);
}

constexpr std::array<MapMissionRow, kGridMissions> mission_rows() {
  std::array<MapMissionRow, kGridMissions> v{};
  for (s32 m = 0; m < kGridMissions; ++m) {
    v[m].place = place_of_mission(m);
    // Picks the chapter view that the options sub-state shows for this mission; missions 0, 4, 8
    // and so on share view 0.
    v[m].viewIndex = static_cast<u8>(m % 4);
    v[m].optionCount = static_cast<s8>(option_count(m));
    v[m].options = first_option(m);
  }
  return v;
}

// Option i of mission m: a route of three locations from the mission's own, its description
// 5900 + the option's number, one condition bit.
constexpr std::array<MapMissionOption, kMapMissionOptions> mission_options() {
  // The counts add up to 36 options, so the last entries of the 42 stay zero; no mission row
  // points at them.
  std::array<MapMissionOption, kMapMissionOptions> v{};
  s32 k = 0;
  for (s32 m = 0; m < kGridMissions; ++m) {
    for (s32 i = 0; i < option_count(m); ++i, ++k) {
      MapMissionOption& o = v[k];
      // The whole route is set to -1 first, so the five places after the three locations end it.
      // The route drawer stops at the first -1.
      for (s8& p : o.route) p = -1;
      // Locations wrap at 15. Mission 3's second option (i = 1) runs 3, 5, 7, and mission 14's
      // only option runs 14, 0, 2.
      o.route[0] = static_cast<s8>(m % 15);
      o.route[1] = static_cast<s8>((m + 1 + i) % 15);
      o.route[2] = static_cast<s8>((m + 3 + i) % 15);
      o.message = static_cast<s16>(5900 + k);
      // The bit repeats every ten options: options 0 and 10 both give 0x001, option 9 gives 0x200.
      o.bits = static_cast<u16>(1u << (k % 10));
    }
  }
  return v;
}

}  // namespace

PROVISIONAL_VALUE(g_MapGrid, grid());
PROVISIONAL_VALUE(g_MapMissionRows, mission_rows());
PROVISIONAL_VALUE(g_MapMissionOptions, mission_options());

// The record panel's value columns: rank, score and time, each pointing at its row's text.
PROVISIONAL_VALUE(g_FreeMissionValueRecords, [] {
  std::array<std::array<ValueColumn, 3>, 3> v{};
  // 64 is the offset of rows in FreeMissionTexts and each row takes 96 bytes, so row 1 starts at
  // 160, with its score at 192 and its time at 224. fill_records writes the same flags, columns
  // and addresses again whenever it fills the panel.
  for (u32 h = 0; h < 3; ++h) {
    const u32 row = provisional::g_FreeMissionTexts + 64 + sizeof(FreeMissionRowTexts) * h;
    v[h][0] = ValueColumn{0x1000, 0, row};
    v[h][1] = ValueColumn{0x1000, 14, row + kFreeTextBytes};
    v[h][2] = ValueColumn{0x1001, 0, row + 2 * kFreeTextBytes};
  }
  return v;
}());

// Gives a routine's guest address, the form in which the tables below hold it and call_guest takes
// it.
#define GRID_FN(name) GAME_FN_TYPE(name)::addr
// Indexed by the sub-state number, so the order must follow the kGs values: entry 0 is init, entry
// 9 is launch.
PROVISIONAL_VALUE(g_FreeMissionUpdateTable,
                  std::array<u32, kGridSubStates>{
                      GRID_FN(MapScreen_GridStateInit), GRID_FN(MapScreen_GridStateOpen),
                      GRID_FN(MapScreen_GridStateInput), GRID_FN(MapScreen_GridStateLeavePrompt),
                      GRID_FN(MapScreen_GridStateOpenPanels), GRID_FN(MapScreen_GridStateLeave),
                      GRID_FN(MapScreen_GridStateOptions), GRID_FN(MapScreen_GridStateBack),
                      GRID_FN(MapScreen_GridStateConfirm), GRID_FN(MapScreen_GridStateLaunch)});
// First pass, the map itself. The base map serves sub-states 1 to 5 and the route map 6 to 9; init
// draws nothing, as 0 means no drawer.
PROVISIONAL_VALUE(g_FreeMissionPassA,
                  std::array<u32, kGridSubStates>{0, GRID_FN(MapScreen_GridDrawBase), GRID_FN(MapScreen_GridDrawBase),
                                                  GRID_FN(MapScreen_GridDrawBase), GRID_FN(MapScreen_GridDrawBase),
                                                  GRID_FN(MapScreen_GridDrawBase), GRID_FN(MapScreen_GridDrawRoute),
                                                  GRID_FN(MapScreen_GridDrawRoute), GRID_FN(MapScreen_GridDrawRoute),
                                                  GRID_FN(MapScreen_GridDrawRoute)});
// Second pass, window texts and messages. Opening, leaving and launching have none.
PROVISIONAL_VALUE(g_FreeMissionPassB,
                  std::array<u32, kGridSubStates>{
                      0, 0, GRID_FN(MapScreen_GridDrawInfo), GRID_FN(MapScreen_GridDrawLeavePrompt),
                      GRID_FN(MapScreen_GridDrawInfo), 0, GRID_FN(MapScreen_GridDrawOptionPanel),
                      GRID_FN(MapScreen_GridDrawOptionPanel), GRID_FN(MapScreen_GridDrawOptionPanel), 0});
// Third pass, markers and cursor. The option cursor shows only while options are being chosen, not
// while the panels close.
PROVISIONAL_VALUE(g_FreeMissionPassC,
                  std::array<u32, kGridSubStates>{
                      0, 0, GRID_FN(MapScreen_GridDrawMarkers), GRID_FN(MapScreen_GridDrawMarkers),
                      GRID_FN(MapScreen_GridDrawMarkers), 0, GRID_FN(MapScreen_GridDrawOptionCursor), 0, 0, 0});
#undef GRID_FN

namespace {

// Sub-state numbers. They index the update table and the three pass tables, so a new or moved
// value needs the same change in all four, and in kGridSubStates.
enum : u8 {
  kGsInit = 0,
  kGsOpen = 1,
  kGsInput = 2,
  kGsLeavePrompt = 3,
  kGsOpenPanels = 4,
  kGsLeave = 5,
  kGsOptions = 6,
  kGsBack = 7,
  kGsConfirm = 8,
  kGsLaunch = 9,
};

constexpr s32 kGridWindow = 157;
// Window ids, in the order of the kPanel slots below; the same slot indexes the handle in
// panelWindows.
constexpr std::array<s32, 4> kPanelWindows = {154, 153, 155, 152};
enum : s32 { kPanelSummary = 0, kPanelRecords = 1, kPanelOptions = 2, kPanelBackdrop = 3 };
constexpr u32 kMoveSound = 0x04000001;
constexpr u8 kUnlockSpecial = 0x04, kUnlockFourthVariant = 0x02;  // g_Config +848
constexpr s32 kSpecialMission = 30, kFreeMission = 10;
constexpr s32 kAreaEntries = 11;
constexpr u32 kFreeMissionCursorColour = 0x120800;
constexpr s32 kGridMusic = 23;
// Bases to which an index is added: kVariantLabel + variant, kTitleLabel + mission, kGradeLabel +
// grade. Having no grade has a label of its own, outside the grade run.
constexpr s32 kVariantLabel = 32, kTitleLabel = 727, kNoGradeLabel = 611, kGradeLabel = 693;
constexpr s32 kHeaderLabel = 1212, kHeaderValue = 1213, kScoreUnit = 1214;
constexpr s32 kMissionMessage = 5803, kLeaveMessage = 5080;
constexpr s16 kBackdropRowBase = 75;
constexpr u32 kHeaderClear = 0x730000, kHeaderSet = 0x220000, kRowClear = 0x730000, kRowSet = 0x400000;
constexpr u32 kRowValueWords = 3;
constexpr s16 kOptionRowY = 48, kOptionStep = 12, kOptionLeft = 32, kCursorOffset = 4;
constexpr u32 kRouteShadow = 0xff000000, kFreeMissionRouteInk = 0xff0e4a7b;
constexpr u32 kSegmentShadowFlags = 6, kSegmentFlags = 4, kSegmentGrowing = 1;
// A new route segment starts every 5 frames and counts as growing for ages 0 to 4. The whole age,
// 6, lies past that range, so a finished segment never gets the growing flag.
constexpr s32 kFreeMissionSegmentFrames = 5, kSegmentGrowFrames = 4, kSegmentWhole = 6, kFreeMissionRouteSegments = 7;
// At 30 frames a second: 30 * 60 = 1800 a minute, 1800 * 60 = 108000 an hour.
constexpr u32 kFramesPerHour = 108000, kFramesPerMinute = 1800, kFramesPerSecond = 30, kMaxHours = 99;

MapStateRecordP free_mission_record_of(MapGridWorkP w) { return w.at(&MapGridWork::stateRecord); }
MapGradeBlockP grades_of(MapGridWorkP w) { return MapGradeBlockP(w->gradeBlock); }
void free_mission_set_state(Game g, MapGridWorkP w, u8 state) {
  MapScreen_SetState(g, free_mission_record_of(w), state);
}
bool mission_valid(s32 m) { return m >= 0 && m < kGridMissions; }
bool variant_valid(s32 v) { return v >= 0 && v < kGridVariants; }

// The mission of a cell; -1 for an empty cell or one naming no mission of the table.
s8 cell(s32 column, s32 row) {
  // The bounds are tested before the table is read, so callers may pass a position outside the
  // grid and get -1.
  if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return -1;
  const s8 m = g_MapGrid[column]->missions[row];
  return mission_valid(m) ? m : s8{-1};
}

// A cell can be chosen when its mission has a best grade or the 0xFF mark of a mission open
// without one; only kNoGrade (4) and empty cells shut it out.
bool selectable(MapGridWorkP w, s32 column, s32 row) {
  const s8 m = cell(column, row);
  return m >= 0 && grades_of(w)->best[m] != kNoGrade;
}

// A variant or mission out of range reads as having no grade, so drawers need not test first.
u8 grade_of(MapGridWorkP w, s32 variant, s32 m) {
  return variant_valid(variant) && mission_valid(m) ? grades_of(w)->grade[variant][m] : kNoGrade;
}

// A variant's block is 31 slots of 32 bytes, 992 in all; variant 1, mission 10 lies 992 + 320 =
// 1312 bytes in. Nothing is checked here, so callers must pass a valid variant and mission, and
// recordSlots must already be set.
MissionRecordSlotP slot_of(MapGridWorkP w, s32 variant, s32 m) {
  return MissionRecordSlotP(w->recordSlots + 992 * static_cast<u32>(variant) + 32 * static_cast<u32>(m));
}

// The mission's row, and its options when it has any.
MapMissionRowP row_of(s32 m) { return g_MapMissionRows[m]; }
// Returns 0 for a mission outside the table, which makes option_of null and switches off option
// changes.
s32 options_of(s32 m) { return mission_valid(m) ? row_of(m)->optionCount : 0; }
// The chosen option of the chosen mission, or null when either index is out of range. Callers test
// the result before reading it.
MapMissionOptionP option_of(MapGridWorkP w) {
  const s32 m = w->mission;
  if (options_of(m) < 1 || w->option < 0 || w->option >= options_of(m)) return MapMissionOptionP{};
  return MapMissionOptionP(row_of(m)->options) + w->option;
}

u32 free_mission_pressed(Game g) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  return pad->pressed & Input_GetMask(g, g_Input.ptr());
}

ObjectP free_mission_window_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// Only asks the window to close. Its handle may go on resolving for a while, which is why the
// open-panels, back and confirm sub-states wait for the handle to resolve to nothing before they
// go on.
void free_mission_close_window(Game g, ObjectP o, u32 handle) {
  const ObjectP w = free_mission_window_of(g, handle);
  if (w) Obj_Send(g, o, w, MSG_CLOSE, 0);
}

// Opens window id into the handle unless the handle's window is still alive.
ObjectP free_mission_open_window(Game g, ObjectP o, Ptr<u32> handle, s32 id) {
  // Null comes back both when a window is already alive and when none could be opened, so a caller
  // that goes on to use the window must test it.
  if (free_mission_window_of(g, *handle)) return ObjectP{};
  const ObjectP w = Menu_OpenChild(g, o, id, -1, -1, 0, 0, 0);
  *handle = w ? Obj_ToHandle(g, g_ObjectTable.ptr(), w) : 0;
  return w;
}

void close_panels(Game g, ObjectP o, MapGridWorkP w) {
  // The options slot is filled only for missions with two or more options; a handle that resolves
  // to no window is skipped.
  for (s32 k = 0; k < 4; ++k) free_mission_close_window(g, o, w->panelWindows[k]);
}

void move_sound(Game g) { Sfx_Trigger(g, g_SoundManager.ptr(), kMoveSound, Ptr<const Vec4>{}, 0, 0); }

// A cursor move to (column, row).
void move_to(Game g, MapGridWorkP w, s32 column, s32 row) {
  w->column = static_cast<s8>(column);
  w->row = static_cast<s8>(row);
  Menu_CursorTrailSync(g);
  move_sound(g);
}

// Columns in `step` direction until the start comes round; in each the rows from the current
// one upward. True when the cursor moved.
bool move_across(Game g, MapGridWorkP w, s32 step) {
  // The start column is never tried again, so with no other selectable column the cursor stays put
  // and no sound plays. Adding kGridColumns before the modulo keeps a step left from column 0
  // positive: (0 - 1 + 16) % 16 = 15.
  const s32 start = w->column;
  for (s32 c = (start + step + kGridColumns) % kGridColumns; c != start; c = (c + step + kGridColumns) % kGridColumns) {
    for (s32 k = 0; k < kGridRows; ++k) {
      // Rows are tried from the current one upward with wrap-around: from row 1 the order is 1, 0,
      // 2. The second addition is needed because row - k can be as low as -2, and C++ keeps the
      // sign of a remainder.
      const s32 r = ((w->row - k) % kGridRows + kGridRows) % kGridRows;
      if (selectable(w, c, r)) {
        move_to(g, w, c, r);
        return true;
      }
    }
  }
  return false;
}

// Rows in `step` direction in the current column until the start comes round.
bool move_along(Game g, MapGridWorkP w, s32 step) {
  // From row 0 with step -1 the order is 2, then 1. Unlike move_across it never leaves the column,
  // so a column with a single selectable row gives no move.
  const s32 start = w->row;
  for (s32 r = (start + step + kGridRows) % kGridRows; r != start; r = (r + step + kGridRows) % kGridRows) {
    if (selectable(w, w->column, r)) {
      move_to(g, w, w->column, r);
      return true;
    }
  }
  return false;
}

// Builds the screen's state: the grade block, the selectable missions, the visited locations, the
// starting cursor and variant, and the chapter. The grades must be read before anything that calls
// selectable().
void free_mission_create(Game g, ObjectP o, MapGridWorkP w) {
  const MapStateRecordP r = free_mission_record_of(w);
  free_mission_set_state(g, w, kGsInit);
  Menu_OverlaySetMode(g, 2);
  Menu_OverlaySetVisible(g, 1);
  r->kitMode = 1;
  // The grade block lives in a passive object's data, and the work record keeps only addresses.
  // gradeOwner is kept so that the destroy message can release it.
  const ObjectP owner = Obj_CreatePassive(g, o);
  w->gradeOwner = owner.addr();
  w->gradeBlock = owner.addr() + kPassiveData;
  libc::memset(g, Ptr<void>(w->gradeBlock), 0, 256);
  MapScreen_InitKit(g);
  Campaign_ResetSession(g, 1);
  const ConfigP config = g_Config.ptr();
  w->recordSlots = config.at(&GameConfig::missions).addr();
  const MapGradeBlockP b = grades_of(w);
  // Zero is a real grade, so the cleared block has to be set to kNoGrade before the records are
  // read.
  for (s32 m = 0; m < kGridMissions; ++m) {
    b->best[m] = kNoGrade;
    for (s32 v = 0; v < kGridVariants; ++v) b->grade[v][m] = kNoGrade;
  }
  for (s32 m = 0; m < kGridMissions; ++m) {
    for (s32 v = 0; v < kGridVariants; ++v) {
      const u8 grade = slot_of(w, v, m)->grade;
      b->grade[v][m] = grade;
      // A lower grade is better: grades 3, 4, 1, 2 over the four variants leave a best of 1, as 4
      // means none and is passed over.
      if (grade != kNoGrade && (b->best[m] == kNoGrade || grade < b->best[m])) b->best[m] = grade;
    }
  }
  // Mission 10 fills the cell at column 0, row 0, where the cursor starts, so it has to be
  // selectable even without a grade. A real grade is left as it is.
  if (b->best[kFreeMission] == kNoGrade) b->best[kFreeMission] = kSelectableWithoutGrade;
  if (b->best[kSpecialMission] == kNoGrade && (config->unlock_flags848 & kUnlockSpecial) != 0)
    b->best[kSpecialMission] = kSelectableWithoutGrade;
  r->visitedLocations = 0;
  for (s32 c = 0; c < kGridColumns; ++c) {
    for (s32 row = 0; row < kGridRows; ++row) {
      if (!selectable(w, c, row)) continue;
      // Gathers one bit for each location that holds a selectable mission. The range test keeps
      // the shift within the 32-bit mask.
      const s32 location = Campaign_GetMissionAttr(g, cell(c, row));
      if (location >= 0 && location < 32) r->visitedLocations = r->visitedLocations | (1u << location);
    }
  }
  w->option = 0;
  w->column = 0;
  w->row = 0;
  w->variant = 1;
  // Coming from any screen but the mode select, the cursor goes back to the mission held in the
  // config, and the variant to the config's difficulty. Mission 17, for example, puts it on column
  // 1, row 1.
  if (Nav_GetHistory(g, g_Nav.addr, 0) != kScreenModeSelect) {
    w->variant = static_cast<s8>(config->difficulty);
    const s32 current = Campaign_FindMission(g, Config_GetMissionId(g, config));
    for (s32 c = 0; c < kGridColumns; ++c) {
      for (s32 row = 0; row < kGridRows; ++row) {
        if (g_MapGrid[c]->missions[row] != current) continue;
        w->column = static_cast<s8>(c);
        w->row = static_cast<s8>(row);
      }
    }
  }
  // None of the missions tested below can carry the 0xFF mark, so here it means a real grade.
  const auto graded = [&](s32 m) { return b->best[m] != kNoGrade; };
  s8 level = 0;
  // Later tests override earlier ones: a grade on mission 5, 6 or 7 gives chapter 3 even when the
  // others have none. The chapter sets the level gauge and how many areas get grade markers.
  if (graded(0)) level = 1;
  if (graded(2) || graded(3)) level = 2;
  if (graded(5) || graded(6) || graded(7)) level = 3;
  r->chapter = level;
  Menu_CursorTrailSync(g);
  w->option = 0;
  Bgm_PlayByName(g, kGridMusic, -1);
}

void free_mission_update(Game g, ObjectP o, MapGridWorkP w) {
  const u8 state = w->stateRecord.mapState;
  // Taken before the routine runs, as the routine may change the sub-state. The drawers therefore
  // match the sub-state that handled this update, not the one it has just chosen.
  w->drawState = state;
  if (state < kGridSubStates) {
    const u32 routine = *g_FreeMissionUpdateTable[state];
    if (routine != 0) call_guest<void(ObjectP, MapGridWorkP)>(g, routine, o, w);
  }
  const MapStateRecordP r = free_mission_record_of(w);
  // Copied after the routine, so a new viewTarget takes effect in the same update, with no easing.
  // The target must be valid by now; the init routine sets it in the first update.
  const MapView view = *MapViewP(r->viewTarget);
  r->viewX = view.x;
  r->viewY = view.y;
  r->viewZoom = view.zoom;
}

void free_mission_draw(Game g, MapGridWorkP w) {
  const FreeMissionShape shape = *k_FreeMissionShape;
  const u32 passes[3] = {g_FreeMissionPassA.addr, g_FreeMissionPassB.addr, g_FreeMissionPassC.addr};
  const u8 state = w->drawState;
  for (s32 p = 0; p < 3; ++p) {
    // Each pass is its own object with its own sort key. Begin and end stay paired even when the
    // sub-state has no drawer for the pass.
    Gfx_BeginObject(g, g_Gfx.ptr(), shape.keys[p]);
    if (state < kGridSubStates) {
      const u32 drawer = Ptr<u32>(passes[p])[state];
      if (drawer != 0) call_guest<void(MapGridWorkP)>(g, drawer, w);
    }
    Gfx_EndObject(g, g_Gfx.ptr());
  }
  // The timer counts draws, not updates, and moves on after the passes, so the first draw after a
  // restart sees 0.
  w->stateRecord.timer = w->stateRecord.timer + 1;
}

// Formats into a text buffer of the panel, bounded by its size.
template <typename... A>
Ptr<char> text(Game g, Ptr<char> out, Ptr<const char> format, A... args) {
  // Longer output is cut to 31 characters and a terminator. The buffer itself is returned so that
  // its address can go straight to a menu item.
  libc::snprintf(g, out, kFreeTextBytes, format, args...);
  return out;
}

Ptr<const char> mmes(Game g, s32 label) { return Ptr<const char>(MMES_String(g, label)); }

// Fills item 0 with the header and items 1 to 3 with the best records at the current variant. The
// items are given addresses of static buffers, so only one panel at a time can use these texts.
// The caller must already have checked the mission and the variant, as slot_of does not.
void fill_records(Game g, MapGridWorkP w, ObjectP window) {
  const Ptr<FreeMissionFormats> f = k_FreeMissionFormats.ptr();
  const Ptr<FreeMissionTexts> t = g_FreeMissionTexts.ptr();
  Menu_ItemClearFlags(g, window, kHeaderClear, 0);
  Menu_ItemSetFlags(g, window, kHeaderSet, 0);
  Menu_ItemSetLabel(
      g, window,
      static_cast<s32>(
          text(g, t.at(&FreeMissionTexts::label), f.at(&FreeMissionFormats::text), mmes(g, kHeaderLabel)).addr()),
      0);
  Menu_ItemSetValue(
      g, window, text(g, t.at(&FreeMissionTexts::value), f.at(&FreeMissionFormats::text), mmes(g, kHeaderValue)).addr(),
      0);
  const MissionRecordSlotP slot = slot_of(w, w->variant, w->mission);
  for (s32 h = 0; h < 3; ++h) {
    const s32 item = h + 1;
    Menu_ItemClearFlags(g, window, kRowClear, item);
    const Ptr<FreeMissionRowTexts> row = Ptr<FreeMissionRowTexts>(t.at(&FreeMissionTexts::rows)) + h;
    const MissionRecordEntry e = slot->entries[h];
    text(g, row.at(&FreeMissionRowTexts::rank), f.at(&FreeMissionFormats::rank), h + 1);
    // A score of zero stands for an empty record and shows the unit alone.
    if (e.score != 0) {
      text(g, row.at(&FreeMissionRowTexts::score), f.at(&FreeMissionFormats::score), e.score, mmes(g, kScoreUnit));
    } else {
      text(g, row.at(&FreeMissionRowTexts::score), f.at(&FreeMissionFormats::scoreNone), mmes(g, kScoreUnit));
    }
    // 111630 frames are 3721 seconds: 1 hour, 62 % 60 = 2 minutes, 3721 % 60 = 1 second, shown as
    // 1:02:01. Only the hours are capped, so minutes and seconds go on turning over past 99 hours.
    const u32 hours = std::min(e.time / kFramesPerHour, kMaxHours);
    const u32 minutes = e.time / kFramesPerMinute % 60, seconds = e.time / kFramesPerSecond % 60;
    const Ptr<char> time = row.at(&FreeMissionRowTexts::time);
    // Zero is tested first, as it would otherwise pass for a time of 00:00.
    if (e.time == 0) {
      text(g, time, f.at(&FreeMissionFormats::timeNone));
    } else if (hours > 0) {
      text(g, time, f.at(&FreeMissionFormats::timeHours), hours, minutes, seconds);
    } else {
      text(g, time, f.at(&FreeMissionFormats::timeMinutes), minutes, seconds);
    }
    const Ptr<ValueColumn> columns = g_FreeMissionValueRecords[h];
    columns[0].flags = 0x1000;
    columns[0].value = row.at(&FreeMissionRowTexts::rank).addr();
    columns[1].flags = 0x1000;
    columns[1].column = 14;
    columns[1].value = row.at(&FreeMissionRowTexts::score).addr();
    columns[2].flags = 0x1001;
    columns[2].column = 0;
    columns[2].value = time.addr();
    Menu_ItemSetFlags(g, window, kRowSet, item);
    Menu_ItemSetValue2(g, window, columns.addr(), item);
    Menu_ItemSetValue(g, window, kRowValueWords, item);
  }
}

void variant_label(Game g, MapGridWorkP w) {
  // The grid window may not be open in a given frame; the label is then left alone.
  const ObjectP grid = free_mission_window_of(g, w->gridWindow);
  if (grid) Menu_ItemSetLabel(g, grid, kVariantLabel + w->variant, 0);
}

void show_message(Game g, s32 message) {
  Menu_ShowMesString(g, Ptr<const char>(k_FreeMissionMessageFile.addr), message, 0);
}

}  // namespace

GAME_BODY(FreeMission_Handler, void, ObjectP o, u8 msg, u32) {
  // Create sets up what the update and draw messages rely on, and destroy undoes it: it stops the
  // music, releases the grade block's owner and hides the overlay. Other messages are ignored.
  const MapGridWorkP w = object_work<MapGridWork>(o);
  if (msg == MSG_CREATE) {
    free_mission_create(g, o, w);
  } else if (msg == MSG_UPDATE) {
    free_mission_update(g, o, w);
  } else if (msg == MSG_DESTROY) {
    Bgm_Stop(g, 0);
    Obj_DestroyPassive(g, ObjectP(w->gradeOwner));
    Menu_OverlaySetVisible(g, 0);
  } else if (msg == MSG_FRONT_DRAW) {
    free_mission_draw(g, w);
  }
}
GAME_BODY_AT_WORD(FreeMission_Handler, g_ObjClassTable[kScreenFreeMission].at(&ObjClassRecord::handler).addr());

// ---- sub-states --------------------------------------------------------------------------------

GAME_BODY(MapScreen_GridStateInit, void, ObjectP, MapGridWorkP w) {
  // The update copies the view through viewTarget as soon as this routine returns, so it has to be
  // set here.
  w->stateRecord.viewTarget = g_MapGridView.addr;
  free_mission_set_state(g, w, kGsOpen);
  Menu_CursorTrailClear(g);
  w->stateRecord.fade = 0.0f;
}

GAME_BODY(MapScreen_GridStateOpen, void, ObjectP o, MapGridWorkP w) {
  const FreeMissionShape shape = *k_FreeMissionShape;
  // With a step of 0.125 the fade reaches exactly 1.0 on the eighth update, which still returns;
  // the ninth passes it, opens the grid window and pins the fade back to 1.0.
  w->stateRecord.fade = w->stateRecord.fade + shape.step;
  if (w->stateRecord.fade <= shape.full) return;
  free_mission_open_window(g, o, w.at(&MapGridWork::gridWindow), kGridWindow);
  w->stateRecord.fade = shape.full;
  free_mission_set_state(g, w, kGsInput);
  Menu_CursorTrailClear(g);
}

// One action per update, tested in a fixed order: confirm, back, select, right, left, up, down. Of
// several keys pressed together, only the first in that order counts.
GAME_BODY(MapScreen_GridStateInput, void, ObjectP o, MapGridWorkP w) {
  w->stateRecord.viewTarget = g_MapGridView.addr;
  const u32 keys = free_mission_pressed(g);
  bool moved = false;
  if (Input_IsConfirmPressed(g, 1) != 0) {
    free_mission_set_state(g, w, kGsOpenPanels);
    // The mission is fixed before the grid window closes, since the panels are built from it. The
    // option starts again at 0 because the last one may not exist for this mission.
    w->mission = cell(w->column, w->row);
    free_mission_close_window(g, o, w->gridWindow);
    w->option = 0;
    Menu_CursorTrailSync(g);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    free_mission_set_state(g, w, kGsLeavePrompt);
  } else if ((keys & PAD_SELECT) != 0) {
    // Runs 0, 1, 2 and back to 0, with 3 included once its flag is set. A variant of 3 taken from
    // the config without the flag goes to 0 on the next press, since 4 > 2.
    const s32 last = (g_Config->unlock_flags848 & kUnlockFourthVariant) != 0 ? 3 : 2;
    w->variant = static_cast<s8>(w->variant + 1 > last ? 0 : w->variant + 1);
  } else if ((keys & PAD_RIGHT) != 0) {
    moved = move_across(g, w, 1);
  } else if ((keys & PAD_LEFT) != 0) {
    moved = move_across(g, w, -1);
  } else if ((keys & PAD_UP) != 0) {
    moved = move_along(g, w, -1);
  } else if ((keys & PAD_DOWN) != 0) {
    moved = move_along(g, w, 1);
  }
  // After a move the mission keeps its old value for this update and follows the cursor in the
  // next, so the selection frame and message trail the move by one update.
  if (!moved) w->mission = cell(w->column, w->row);
}

GAME_BODY(MapScreen_GridStateLeavePrompt, void, ObjectP o, MapGridWorkP w) {
  // The grid window stays open behind the prompt, so going back to the input sub-state needs
  // nothing reopened.
  w->stateRecord.viewTarget = g_MapGridView.addr;
  if (Input_IsConfirmPressed(g, 1) != 0) {
    free_mission_set_state(g, w, kGsLeave);
    Bgm_Stop(g, 0);
    free_mission_close_window(g, o, w->gridWindow);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    free_mission_set_state(g, w, kGsInput);
  }
}

GAME_BODY(MapScreen_GridStateOpenPanels, void, ObjectP o, MapGridWorkP w) {
  // Waits until the closing grid window is gone, so that the panels do not open over it.
  if (free_mission_window_of(g, w->gridWindow)) return;
  free_mission_set_state(g, w, kGsOptions);
  const Ptr<u32> handles = w.at(&MapGridWork::panelWindows);
  free_mission_open_window(g, o, handles + kPanelSummary, kPanelWindows[kPanelSummary]);
  free_mission_open_window(g, o, handles + kPanelRecords, kPanelWindows[kPanelRecords]);
  const s32 n = options_of(w->mission);
  // With a single option there is nothing to choose, so the options panel stays shut. Otherwise
  // its size grows with the options: three give 12 * 3 + 32 = 68.
  if (n >= 2) {
    const ObjectP options = free_mission_open_window(g, o, handles + kPanelOptions, kPanelWindows[kPanelOptions]);
    if (options) Menu_SetWindowSize(g, options, static_cast<s16>(kOptionStep * n + kOptionLeft), -1);
  }
  free_mission_open_window(g, o, handles + kPanelBackdrop, kPanelWindows[kPanelBackdrop]);
}

GAME_BODY(MapScreen_GridStateLeave, void, ObjectP, MapGridWorkP w) {
  // The opening ramp in reverse: from 1.0 eight updates reach 0.0, which still returns, and the
  // ninth goes below zero and asks for the mode select.
  w->stateRecord.fade = w->stateRecord.fade - k_FreeMissionShape->step;
  if (w->stateRecord.fade >= 0.0f) return;
  w->stateRecord.fade = 0.0f;
  Nav_Request(g, g_Nav.addr, kScreenModeSelect, NavRequestP{});
}

GAME_BODY(MapScreen_GridStateOptions, void, ObjectP o, MapGridWorkP w) {
  const s32 m = w->mission;
  const u8 index = mission_valid(m) ? row_of(m)->viewIndex : u8{0};
  // Turns the map to the chapter view of the mission's row. An index beyond the chapter frames
  // falls back on the grid view instead of reading past the table.
  w->stateRecord.viewTarget =
      mission_valid(m) && index < kMapChapters ? g_MapChapterFrames[index].addr() : g_MapGridView.addr;
  const s32 n = options_of(m);
  const u32 keys = free_mission_pressed(g);
  // Zeroing the timer makes the newly chosen route draw itself again from its first segment.
  const auto restart = [&] {
    Menu_CursorTrailSync(g);
    w->stateRecord.timer = 0;
  };
  if (Input_IsConfirmPressed(g, 1) != 0) {
    // The panels are only told to close here; the next sub-state waits until they have gone.
    close_panels(g, o, w);
    free_mission_set_state(g, w, kGsConfirm);
    restart();
  } else if (Input_IsBackPressed(g, 1) != 0) {
    close_panels(g, o, w);
    free_mission_set_state(g, w, kGsBack);
    restart();
  } else if ((keys & PAD_RIGHT) != 0 && n > 1) {
    // Wraps at both ends: with three options, right from 2 gives 0 and left from 0 gives 2.
    w->option = static_cast<s8>(w->option + 1 >= n ? 0 : w->option + 1);
    restart();
    move_sound(g);
  } else if ((keys & PAD_LEFT) != 0 && n > 1) {
    w->option = static_cast<s8>(w->option - 1 < 0 ? n - 1 : w->option - 1);
    restart();
    move_sound(g);
  }
}

GAME_BODY(MapScreen_GridStateBack, void, ObjectP o, MapGridWorkP w) {
  // The backdrop's handle stands for all four panels, which were told to close together. Input
  // resumes directly, without the opening ramp, as the fade is still full.
  if (free_mission_window_of(g, w->panelWindows[kPanelBackdrop])) return;
  free_mission_open_window(g, o, w.at(&MapGridWork::gridWindow), kGridWindow);
  free_mission_set_state(g, w, kGsInput);
}

GAME_BODY(MapScreen_GridStateConfirm, void, ObjectP, MapGridWorkP w) {
  // The same wait as on the way back, but the music stops here and the launch sub-state fades the
  // screen out.
  if (free_mission_window_of(g, w->panelWindows[kPanelBackdrop])) return;
  free_mission_set_state(g, w, kGsLaunch);
  Bgm_Stop(g, 0);
}

GAME_BODY(MapScreen_GridStateLaunch, void, ObjectP, MapGridWorkP w) {
  w->stateRecord.fade = w->stateRecord.fade - k_FreeMissionShape->step;
  if (w->stateRecord.fade >= 0.0f) return;
  w->stateRecord.fade = 0.0f;
  const ConfigP config = g_Config.ptr();
  // Cleared before the option's bits are ORed in, so that no bits of an earlier choice remain,
  // even when this mission has no option.
  Config_ClearWord338(g, config);
  // A mission without options has no condition bits.
  const MapMissionOptionP option = option_of(w);
  if (option) Config_OrWord338(g, config, option->bits);
  Nav_Request(g, g_Nav.addr, 10, NavRequestP{});
  // The grid's mission number is not the config's mission id, so it is translated here; the create
  // step goes the other way with Campaign_FindMission.
  Config_SetMissionId(g, config, static_cast<u8>(Campaign_GetMissionId(g, w->mission)));
  Config_SetByte329(g, config, static_cast<u8>(w->variant));
}

// ---- drawers -------------------------------------------------------------------------------------

GAME_BODY(MapScreen_GridDrawBase, void, MapGridWorkP w) {
  const MapStateRecordP r = free_mission_record_of(w);
  MapScreen_DrawFrame(g, r, 2);
  MapScreen_DrawMap(g, r, 2);
  MapScreen_DrawRegionLabels(g, r);
  MapScreen_DrawIcons(g, r, -1, 2);
  MapScreen_DrawMissionMarker(g, r, w->mission, 2);
}

GAME_BODY(MapScreen_GridDrawRoute, void, MapGridWorkP w) {
  const MapStateRecordP r = free_mission_record_of(w);
  MapScreen_DrawFrame(g, r, 0);
  MapScreen_DrawMap(g, r, 0);
  const MapMissionOptionP option = option_of(w);
  if (option) {
    // Only the options sub-state lets the route grow. Once the panels are closing it is drawn
    // whole, whatever the timer, which was reset on the way out.
    const bool growing = w->drawState == kGsOptions;
    const s32 timer = r->timer;
    // Seven segments join at most eight locations, so k + 1 stays inside the route even when no -1
    // ends it.
    for (s32 k = 0; k < kFreeMissionRouteSegments; ++k) {
      const s32 a = option->route[k], b = option->route[k + 1];
      if (a == -1 || b == -1) break;
      s32 age = kSegmentWhole;
      u32 grow = 0;
      if (growing) {
        // Segment k starts at frame 5k. At timer 7 segment 0 has age 7 and is whole, segment 1 has
        // age 2 and is growing, and segment 2 would start at 10, so the loop ends there.
        if (timer < kFreeMissionSegmentFrames * k) break;
        age = timer - kFreeMissionSegmentFrames * k;
        if (age <= kSegmentGrowFrames) grow = kSegmentGrowing;
      }
      // Each segment is drawn twice with the same age, first the black shadow and then the ink, so
      // the two grow together.
      MapScreen_DrawMapB(g, r, a, b, kRouteShadow, kSegmentShadowFlags + grow, 0, 0, kFreeMissionSegmentFrames, age);
      MapScreen_DrawMapB(g, r, a, b, kFreeMissionRouteInk, kSegmentFlags + grow, 0, 0, kFreeMissionSegmentFrames, age);
    }
  }
  MapScreen_DrawTitleLabels(g, r);
  MapScreen_DrawRegionLabels(g, r);
  MapScreen_DrawIcons(g, r, -1, 0);
  MapScreen_DrawMissionMarker(g, r, w->mission, 0);
}

GAME_BODY(MapScreen_GridDrawInfo, void, MapGridWorkP w) {
  variant_label(g, w);
  // The message number follows the mission: mission 10 shows 5813.
  show_message(g, kMissionMessage + w->mission);
}

GAME_BODY(MapScreen_GridDrawLeavePrompt, void, MapGridWorkP w) {
  variant_label(g, w);
  show_message(g, kLeaveMessage);
}

GAME_BODY(MapScreen_GridDrawOptionPanel, void, MapGridWorkP w) {
  const s32 m = w->mission;
  // The titles, grades and record slots below are all indexed by the mission, so an invalid one
  // draws nothing.
  if (!mission_valid(m)) return;
  // Each window is looked up again in every draw, because this drawer also runs while the panels
  // are closing and any of them may already be gone.
  const ObjectP summary = free_mission_window_of(g, w->panelWindows[kPanelSummary]);
  if (summary) {
    Menu_ItemSetLabel(g, summary, kTitleLabel + m, 0);
    Menu_ItemSetLabel(g, summary, kVariantLabel + w->variant, 2);
    const u8 grade = grade_of(w, w->variant, m);
    // Grade 2 gives label 695. A missing grade cannot go through the sum, as 4 would name a label
    // past the four grades.
    Menu_ItemSetLabel(g, summary, grade == kNoGrade ? kNoGradeLabel : kGradeLabel + grade, 4);
    // Comes after the three labels, so that the measuring sees the new texts.
    Menu_MeasureWindow(g, summary, 1);
  }
  const ObjectP records = free_mission_window_of(g, w->panelWindows[kPanelRecords]);
  // The variant is tested here because fill_records reads the record slot without checks of its
  // own.
  if (records && variant_valid(w->variant)) fill_records(g, w, records);
  const ObjectP backdrop = free_mission_window_of(g, w->panelWindows[kPanelBackdrop]);
  if (backdrop) Menu_SetWindowBgRow(g, backdrop, static_cast<s16>(Campaign_GetMissionId(g, m) + kBackdropRowBase));
  const MapMissionOptionP option = option_of(w);
  if (option) show_message(g, option->message);
}

GAME_BODY(MapScreen_GridDrawMarkers, void, MapGridWorkP w) {
  const MapStateRecordP r = free_mission_record_of(w);
  MapScreen_DrawLevelGauge(g, r, r->chapter);
  const s32 m = w->mission;
  const bool at_mission = mission_valid(m);
  if (at_mission) {
    const MapPlace at = row_of(m)->place;
    MapScreen_DrawSelectFrame(g, r, at.x, at.y);
  }
  const MapGradeBlockP b = grades_of(w);
  // Hands over both grades, the best over all variants and the one at the current variant, so
  // markers change when the player switches variant.
  const auto marker = [&](s32 mission, MapPlaceP place) {
    MapScreen_DrawGradeMarker(g, r, b->best[mission], grade_of(w, w->variant, mission), place);
  };
  // The chapter counts as an area too: chapter 0 still draws area 0, chapter 3 draws areas 0 to 3.
  // Entries that name no mission are skipped.
  for (s32 a = 0; a <= r->chapter; ++a) {
    for (s32 k = 0; k < kAreaEntries; ++k) {
      const s32 entry = Campaign_GetAreaByte(g, a, k);
      if (!mission_valid(entry)) continue;
      marker(entry, row_of(entry).at(&MapMissionRow::place));
    }
  }
  // Mission 30's marker takes its position from g_MapSpecialPlace, not from its row, and appears
  // only with its unlock flag.
  if ((g_Config->unlock_flags848 & kUnlockSpecial) != 0) marker(kSpecialMission, g_MapSpecialPlace.ptr());
  if (at_mission) {
    const MapPlace at = row_of(m)->place;
    // The cursor sits 4 in from the frame's place on both axes: for mission 10 at (24, 40) it is
    // drawn at (28, 44).
    Menu_CursorDraw(g, static_cast<s16>(at.x + kCursorOffset), static_cast<s16>(at.y + kCursorOffset),
                    kFreeMissionCursorColour);
  }
}

GAME_BODY(MapScreen_GridDrawOptionCursor, void, MapGridWorkP w) {
  const s32 n = options_of(w->mission);
  // Matches the options panel, which opens only for two or more options.
  if (n < 2) return;
  const MapStateRecordP r = free_mission_record_of(w);
  // Options stand 12 apart from 32 on, so option 2 is framed at x = 56; the markers and the cursor
  // below use the same sum and must change with it.
  MapScreen_DrawSelectFrame(g, r, static_cast<s16>(kOptionStep * w->option + kOptionLeft), kOptionRowY);
  GuestFrame frame(g);
  // The marker drawer takes a guest pointer, so the place is held in a guest stack frame. One
  // record is enough, as it is rewritten for each option.
  const MapPlaceP place = frame.alloc<MapPlace>();
  for (s32 i = 0; i < n; ++i) {
    place->x = static_cast<s16>(kOptionStep * i + kOptionLeft);
    place->y = kOptionRowY;
    MapScreen_DrawGradeMarker(g, r, 0, -1, place);
  }
  // The timer is 0 only in the first draw after an option change or other restart, so the trail is
  // synced once and not on every frame.
  if (r->timer == 0) Menu_CursorTrailSync(g);
  Menu_CursorDraw(g, static_cast<s16>(kOptionStep * w->option + kOptionLeft + kCursorOffset),
                  static_cast<s16>(kOptionRowY + kCursorOffset), kFreeMissionCursorColour);
}
