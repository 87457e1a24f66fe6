// The parameter-table editor on headless ImGui over a planted resource registry: what it shows
// before the tables are loaded, following the aircraft in the air, the changed-only view, the
// ceiling-and-floor rows, the text-list filter and a failed save.
#include <gmock/gmock.h>

#include "game/patches/mod_sites.h"
#include "runtime/core/guest_memory.h"
#include "runtime/mods/param_editor.h"
#include "runtime/mods/param_tables.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"
#include "tests/support/imgui_headless.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr u32 kLevelPtr = 0x08A6526C;
constexpr u32 kEntries = 0x08A65270;
constexpr u32 kParamEditorLevel = 0x08C00000;
constexpr u32 kFiles = 0x08D00000;
constexpr u32 kFlightBlock = 0x08E00000;
constexpr char kWindow[] = "Parameter tables  (F6 closes)";

class ParamEditor : public ModApiTest {
 protected:
  ParamEditor() {
    // What start-up hands the mod layer: the game's sites and parameter tables.
    mod_set_game_sites(mod_sites_of_game());
    const std::span<const VlmTable> tables = param_tables_of_game();
    table_set_list(tables.data(), static_cast<u32>(tables.size()));
    plane = &g_vlm_tables[0];  // the list exists only from here on
    table_reset();
    plane_ui_state() = PlaneUiState{};
    plane_ui_toggle();
    m.poke<u32>(kLevelPtr, kParamEditorLevel);
  }
  ~ParamEditor() override {
    table_reset();
    plane_ui_state() = PlaneUiState{};
  }

  // Registers table `index` with `rows` rows (after the row count, for a table with a header);
  // returns the address of row 0.
  u32 plant(u32 index, u32 rows) {
    const VlmTable* t = &g_vlm_tables[index];
    const u32 n = entries_++;
    const u32 entry = kEntries + 24 * n;
    const u32 data = kFiles + 0x10000 * n;
    m.poke_str(entry, t->file);
    m.poke<u32>(entry + 16, data);
    m.poke<u32>(entry + 20, t->row0_offset + rows * t->row_size + 4);  // the size word counts 4 more
    if (t->row0_offset != 0) m.poke<u32>(data, rows);
    m.poke<s16>(kParamEditorLevel + 4, static_cast<s16>(entries_));
    return data + t->row0_offset;
  }
  void load_aircraft(s32 row) {
    put_args(&m.ctx, 0u, kFlightBlock, static_cast<u32>(row));  // object, flight block, row
    capture_stdout([&] { ov_aircraft_load(&m.ctx, m.ram); });
  }
  std::string frame() { return ui.frame(plane_ui_draw); }

  HeadlessImGui ui;
  u32 entries_ = 0;
  PlaneUiState& s = plane_ui_state();
  const VlmTable* plane = nullptr;
};

TEST_F(ParamEditor, ShowsOnlyTheNotRegisteredLineBeforeTheTableIsLoaded) {
  ASSERT_EQ(m.ram, g_ram);
  const std::string text = frame();
  EXPECT_THAT(text, HasSubstr("PL_PARAM.PRM is not registered yet. MAIN.bin arrives a few seconds into boot."));
  EXPECT_THAT(text, Not(HasSubstr("Revert this row")));
  plane_ui_toggle();
  EXPECT_THAT(frame(), Not(HasSubstr("Parameter tables")));  // closed: nothing drawn
}

// A table the game registered but the editor cannot show says why: the file not loaded, a row
// count outside 1 to 4096 (a file that gives none), a file too short for a row.
TEST_F(ParamEditor, ATableWithoutRowsSaysWhy) {
  const u32 row0 = plant(0, 0);
  EXPECT_THAT(frame(), HasSubstr("PL_PARAM.PRM is loaded, but its file says it has 0 rows: a table has 1 to 4096."));
  m.poke<u32>(row0 - 4, 5000);
  EXPECT_THAT(frame(), HasSubstr("PL_PARAM.PRM is loaded, but its file says it has 5000 rows"));
  m.poke<u32>(row0 - 4, 1);
  EXPECT_THAT(frame(), HasSubstr("PL_PARAM.PRM is loaded, but its file is too short for one row of 392 bytes."));
  m.poke<u32>(kEntries + 16, 0);
  EXPECT_THAT(frame(), HasSubstr("PL_PARAM.PRM is registered, but the game has not loaded its file yet."));
  EXPECT_THAT(frame(), Not(HasSubstr("not registered")));
}

// F6 opens the window inside the game's window at window scale 1 (480 x 272) and 2, and a
// window made smaller takes it back inside.
TEST_F(ParamEditor, OpensInsideTheGameWindowAtEveryScale) {
  s.open = true;
  const auto expect_inside = [](HeadlessImGui& imgui, float w, float h, bool first = false) {
    HeadlessImGui::display(w, h);
    ImVec4 r{};
    imgui.frame([&] {
      plane_ui_draw();
      r = HeadlessImGui::window_rect(kWindow);
    });
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.z <= w && r.y + r.w <= h)
        << "at " << w << "x" << h << ": " << r.z << "x" << r.w << " at " << r.x << "," << r.y;
    if (first) { EXPECT_GT(r.z * r.w, w * h / 4) << "a first opening takes much of the display"; }
  };
  {
    HeadlessImGui first;  // the window's first opening, at scale 2
    expect_inside(first, 960, 544, true);
  }
  expect_inside(ui, 480, 272, true);  // its first opening at scale 1
  expect_inside(ui, 960, 544);
  expect_inside(ui, 480, 272);  // the game's window made smaller again
}

TEST_F(ParamEditor, FollowsTheAircraftInTheAirUntilToldNotTo) {
  const u32 rows = plant(0, 42);
  load_aircraft(7);
  std::string text = frame();
  EXPECT_EQ(s.row[0], 7);
  char live[80];
  std::snprintf(live, sizeof live, "LIVE at %08x -- edits take effect immediately", plane_live());
  EXPECT_THAT(text, HasSubstr(live));
  char summary[80];
  std::snprintf(summary, sizeof summary, "PL_PARAM.PRM  42 rows x 392 bytes at %08x", rows);
  EXPECT_THAT(text, HasSubstr(summary));

  s.row[0] = 3;  // the slider moved: following pulls it back
  frame();
  EXPECT_EQ(s.row[0], 7);

  s.follow_live = false;
  s.row[0] = 3;
  text = frame();
  EXPECT_EQ(s.row[0], 3);
  EXPECT_THAT(text, HasSubstr("The aircraft in the air is row 7; edits here apply on its next spawn."));
  EXPECT_THAT(text, Not(HasSubstr("is not an aircraft")));

  s.row[0] = 41;
  EXPECT_THAT(frame(), HasSubstr("Row 41 is not an aircraft: rows 40 and 41 are the ceiling and floor"));
  s.row[0] = 99;  // past the last row: the last row
  frame();
  EXPECT_EQ(s.row[0], 41);
}

TEST_F(ParamEditor, ChangedOnlyListsFieldsThatDifferFromStock) {
  const u32 row0 = plant(0, 42);
  m.poke<f32>(row0 + 2 * 392 + 36, 1.25f);  // thrust of row 2 as shipped
  s.follow_live = false;
  s.row[0] = 2;
  s.only_changed = true;
  const TableField* thrust = table_field_at(plane, 36);
  std::string text = frame();
  EXPECT_THAT(text, Not(HasSubstr("thrust")));
  EXPECT_THAT(text, HasSubstr("Nothing spawned yet; edits apply on the next spawn."));

  table_set(m.ram, plane, 2, thrust, 1500.0);
  text = frame();
  EXPECT_THAT(text, HasSubstr("thrust"));
  EXPECT_THAT(text, HasSubstr("1500"));
  EXPECT_THAT(text, HasSubstr("1.25"));  // the stock column
  EXPECT_THAT(text, Not(HasSubstr("alt_ceiling")));

  table_set(m.ram, plane, 2, thrust, 1.25);  // back to stock: out of the view
  EXPECT_THAT(frame(), Not(HasSubstr("thrust")));

  // Drag speed per pixel follows the value's size, never below the factor's own step.
  EXPECT_FLOAT_EQ(plane_ui_float_speed(1500.0, 0.05f), 1.5f);
  EXPECT_FLOAT_EQ(plane_ui_float_speed(0.2, 0.05f), 0.001f);
  EXPECT_FLOAT_EQ(plane_ui_float_speed(-3000.0, 0.05f), 3.0f);
}

TEST_F(ParamEditor, TextListFiltersRowsByTheirCurrentText) {
  const u32 index = 6;  // MODEL.PRM
  ASSERT_TRUE(g_vlm_tables[index].text_list);
  const u32 row0 = plant(index, 4);  // no header: the file starts with row 0
  m.poke_str(row0, "SKY00");
  m.poke_str(row0 + 8, "SKY01");
  m.poke_str(row0 + 16, "SEA02");
  m.poke_str(row0 + 24, "SKY03");
  s.tab = static_cast<s32>(index);
  std::string text = frame();
  EXPECT_THAT(text, HasSubstr("MODEL.PRM  4 rows"));
  EXPECT_THAT(text, HasSubstr("SEA02"));
  std::snprintf(s.filter, sizeof s.filter, "SKY");
  text = frame();
  EXPECT_THAT(text, HasSubstr("SKY00"));
  EXPECT_THAT(text, HasSubstr("SKY01"));
  EXPECT_THAT(text, HasSubstr("SKY03"));
  EXPECT_THAT(text, Not(HasSubstr("SEA02")));
  EXPECT_THAT(text, Not(HasSubstr("} row ")));  // no row slider on a text list
}

TEST_F(ParamEditor, SaveWithABadModNameShowsWhyItFailed) {
  plant(0, 42);
  std::snprintf(s.mod_name, sizeof s.mod_name, "..");
  EXPECT_THAT(frame(), HasSubstr("writes the whole table as a drop-in replacement"));
  HeadlessImGui::press(HeadlessImGui::id_in(kWindow, {"Save this table as a mod"}));
  frame();
  EXPECT_STREQ(s.saved_to, "save failed: the mod loader skips folders whose name begins with '.'");
  EXPECT_THAT(frame(), HasSubstr("save failed: the mod loader skips"));
}

}  // namespace
