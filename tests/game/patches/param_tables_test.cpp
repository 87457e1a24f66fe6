// The parameter tables on a planted resource registry: finding tables by name and alias,
// reading and writing every field type, the live copy of the flying aircraft, stock values and
// revert, and saving a table as a mod that the loader stages at the next start.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/patches/mod_sites.h"
#include "runtime/core/hle.h"
#include "runtime/mods/mod_loader.h"
#include "runtime/mods/param_tables.h"
#include "runtime/mods/patch_host.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"

namespace {

constexpr u32 kParamTablesLevelPtr = 0x08A6526C;
constexpr u32 kParamTablesEntries = 0x08A65270;
constexpr u32 kParamTablesLevel = 0x08C00000;
constexpr u32 kParamTablesFiles = 0x08D00000;  // planted files, 64 KiB apart
constexpr u32 kParamTablesFlightBlock = 0x08E00000;
constexpr u32 kAircraftLoadAddr = 0x0886DBD8;  // the game's aircraft load

const VlmTable* table(const char* file) {
  for (u32 i = 0; i < g_vlm_table_count; ++i)
    if (std::string(g_vlm_tables[i].file) == file) return &g_vlm_tables[i];
  return nullptr;
}

// What start-up hands the mod layer: the game's parameter tables.
void hand_over_tables() {
  const std::span<const VlmTable> tables = param_tables_of_game();
  table_set_list(tables.data(), static_cast<u32>(tables.size()));
}

class ParamTables : public ModApiTest {
 protected:
  ParamTables() {
    // What start-up hands the mod layer: the game's sites and parameter tables.
    mod_set_game_sites(mod_sites_of_game());
    hand_over_tables();
    plane = table("PL_PARAM.PRM");
    labels = table("MMES_EN.PRM");
    models = table("MODEL.PRM");
    windows = table("WND_PRM.PRM");
    table_reset();
    mod_loader_reset();
    m.poke<u32>(kParamTablesLevelPtr, kParamTablesLevel);
  }
  ~ParamTables() override {
    table_reset();
    mod_loader_reset();
    patch_set_hook_installer(nullptr);
  }

  // Registers a file of `rows` rows after its row count (a table without a header has none);
  // returns its data address.
  u32 plant(const char* name, const VlmTable* t, u32 rows, u32 count_word = 0xFFFFFFFF, u32 size_word = 0) {
    const u32 n = entries_++;
    const u32 entry = kParamTablesEntries + 24 * n;
    const u32 data = kParamTablesFiles + 0x10000 * n;
    m.poke_str(entry, name);
    m.poke<u32>(entry + 16, data);
    m.poke<u32>(entry + 20, size_word ? size_word : t->row0_offset + rows * t->row_size + 4);
    if (t->row0_offset != 0) m.poke<u32>(data, count_word == 0xFFFFFFFF ? rows : count_word);
    m.poke<s16>(kParamTablesLevel + 4, static_cast<s16>(entries_));
    return data;
  }
  u32 row_addr(const VlmTable* t, u32 data, u32 row, u32 offset) const {
    return data + t->row0_offset + row * t->row_size + offset;
  }
  // The game's Aircraft_Load as the hook sees it: the flight block in a1, the row in a2.
  std::string load_aircraft(s32 row) {
    put_args(&m.ctx, 0u, kParamTablesFlightBlock, static_cast<u32>(row));  // object, flight block, row
    return capture_stdout([&] { ov_aircraft_load(&m.ctx, m.ram); });
  }

  u32 entries_ = 0;
  // Found once the list is handed over (members are set before the constructor's body runs).
  const VlmTable* plane = nullptr;
  const VlmTable* labels = nullptr;
  const VlmTable* models = nullptr;
  const VlmTable* windows = nullptr;
};

TEST(ParamTableList, DescriptorsAreTheTenTablesWithTheirFieldCounts) {
  hand_over_tables();
  constexpr u32 kCounts[] = {133, 6, 2, 5, 1, 11, 1, 1, 24, 16};
  ASSERT_EQ(g_vlm_table_count, std::size(kCounts));
  for (u32 i = 0; i < g_vlm_table_count; ++i) EXPECT_EQ(g_vlm_tables[i].field_count, kCounts[i]) << i;
  const VlmTable* plane = table("PL_PARAM.PRM");
  EXPECT_STREQ(table_field_at(plane, 288)->name, "durability");
  EXPECT_EQ(table_field_at(plane, 16)->scale, 43.2);
  EXPECT_EQ(table_field_at(plane, 289), nullptr);
  EXPECT_EQ(table_field_at(plane, 291)->traced, 0u);  // a guess
}

TEST_F(ParamTables, FieldsAreFoundReadAndWrittenByType) {
  const u32 plane_data = plant("PL_PARAM.PRM", plane, 42);
  const u32 fr = plant("MMES_FR.PRM", labels, 3);  // found through the Labels aliases
  const u32 model_data = plant("MODEL.PRM", models, 2);
  const u32 win_data = plant("WND_PRM.PRM", windows, 2);

  u32 rows = 0;
  EXPECT_EQ(table_base(m.ram, plane, &rows), plane_data + 4);
  EXPECT_EQ(rows, 42u);
  EXPECT_EQ(table_base(m.ram, labels, &rows), fr + 4);
  EXPECT_EQ(rows, 3u);

  // 300.7 into a byte keeps 300's low 8 bits; -1 into 16 bits is 0xFFFF; floats stay floats.
  table_set(m.ram, plane, 3, table_field_at(plane, 290), 300.7);
  EXPECT_EQ(m.peek<u8>(row_addr(plane, plane_data, 3, 290)), 44);
  table_set(m.ram, plane, 3, table_field_at(plane, 288), -1.0);
  EXPECT_EQ(m.peek<u16>(row_addr(plane, plane_data, 3, 288)), 0xFFFF);
  EXPECT_EQ(table_get(m.ram, plane, 3, table_field_at(plane, 288)), 65535.0);
  table_set(m.ram, windows, 1, table_field_at(windows, 20), -1.0);
  EXPECT_EQ(table_get(m.ram, windows, 1, table_field_at(windows, 20)), -1.0);
  EXPECT_EQ(m.peek<u8>(row_addr(windows, win_data, 1, 20)), 0xFF);
  table_set(m.ram, plane, 3, table_field_at(plane, 36), 2.5);
  EXPECT_EQ(m.peek<f32>(row_addr(plane, plane_data, 3, 36)), 2.5f);

  // Ten characters into the 8-byte container: seven and a NUL.
  table_set_str(m.ram, models, 1, table_field_at(models, 0), "ABCDEFGHIJ");
  char text[64];
  table_get_str(m.ram, models, 1, table_field_at(models, 0), text, sizeof text);
  EXPECT_STREQ(text, "ABCDEFG");
  EXPECT_EQ(m.peek<u8>(row_addr(models, model_data, 1, 7)), 0);
  table_get_str(m.ram, models, 1, table_field_at(models, 0), text, 4);
  EXPECT_STREQ(text, "ABC");
}

// The mission's name lists start with row 0, whose first word is text (the empty name of class
// 0, or a model name), not a row count: their rows are what the registered size holds.
TEST_F(ParamTables, ANameListWithoutAHeaderHasTheRowsItsSizeHolds) {
  const VlmTable* units = table("CONT.PRM");
  const u32 names = plant("CONT.PRM", units, 3);
  m.poke_str(names + 2 * 32, "TANK");
  const u32 model_data = plant("MODEL.PRM", models, 41);
  m.poke_str(model_data, "FGT05");
  u32 rows = 0;
  EXPECT_EQ(table_base(m.ram, units, &rows), names);
  EXPECT_EQ(rows, 3u);
  char text[64];
  table_get_str(m.ram, units, 2, &units->fields[0], text, sizeof text);
  EXPECT_STREQ(text, "TANK");
  EXPECT_EQ(table_base(m.ram, models, &rows), model_data);
  EXPECT_EQ(rows, 41u);
  table_set_str(m.ram, models, 40, &models->fields[0], "TANK");
  EXPECT_EQ(m.peek_str(model_data + 40 * 8), "TANK");
  // A size that holds no whole row is no table.
  m.poke<u32>(kParamTablesEntries + 20, 4 + 31);
  EXPECT_EQ(table_base(m.ram, units, &rows), 0u);
  EXPECT_EQ(rows, 0u);
}

TEST_F(ParamTables, TablesThatAreNotThereReadAsNothingAndTakeNoEdit) {
  const VlmTable* guns = table("GUN_PRM.PRM");
  const VlmTable* frames = table("WND_BG.PRM");
  plant("GUN_PRM.PRM", guns, 0);         // row count 0
  plant("WND_BG.PRM", frames, 3, 4097);  // row count above 4096
  plant("MMES_EN.PRM", labels, 2);
  m.poke<u32>(kParamTablesEntries + 24 * 2 + 16, 0);  // registered without data
  struct Case {
    const VlmTable* t;
    const char* what;
  };
  TempDir dir;
  ScopedEnv env("KESTRIN_MODS", dir.path().c_str());
  for (const Case& c :
       {Case{guns, "count 0"}, Case{frames, "count 4097"}, Case{labels, "no data"}, Case{windows, "not registered"}}) {
    u32 rows = 99;
    EXPECT_EQ(table_base(m.ram, c.t, &rows), 0u) << c.what;
    EXPECT_EQ(rows, 0u) << c.what;
    EXPECT_EQ(table_get(m.ram, c.t, 0, &c.t->fields[0]), 0.0) << c.what;
    char path[256] = "x";
    EXPECT_EQ(table_save_mod(m.ram, c.t, "mine", path, sizeof path), -1) << c.what;
  }
  // A name that fills all 16 bytes without a NUL is passed over.
  m.poke_str(kParamTablesEntries + 24 * 3, "WND_PRM.PRMxxxxx");
  m.poke<u8>(kParamTablesEntries + 24 * 3 + 15, 'y');
  m.poke<s16>(kParamTablesLevel + 4, 4);
  EXPECT_EQ(find_entry(m.ram, windows), 0u);
}

TEST_F(ParamTables, EditsStayInsideTheRowsAndTheFile) {
  // The count word claims 10 rows, the registered size has room for 2.
  const u32 data = plant("WND_PRM.PRM", windows, 2, 10);
  u32 rows = 0;
  table_base(m.ram, windows, &rows);
  EXPECT_EQ(rows, 2u);
  const TableField* x = table_field_at(windows, 10);
  for (s32 row : {-1, 2, 9}) {
    table_set(m.ram, windows, row, x, 7.0);
    EXPECT_EQ(table_get(m.ram, windows, row, x), 0.0) << row;
  }
  for (u32 a = data + 4 + 2 * 28; a < data + 4 + 10 * 28; a += 2) ASSERT_EQ(m.peek<u16>(a), 0) << std::hex << a;

  // The walk stops after 1024 entries whatever the count says.
  m.poke<s16>(kParamTablesLevel + 4, 0x7FFF);
  m.poke_str(kParamTablesEntries + 24 * 1500, "MMES_EN.PRM");
  EXPECT_EQ(find_entry(m.ram, labels), 0u);
}

TEST_F(ParamTables, TheFlyingAircraftsRowIsMirroredIntoItsLiveCopy) {
  const u32 data = plant("PL_PARAM.PRM", plane, 42);
  const TableField* thrust = table_field_at(plane, 36);
  EXPECT_EQ(plane_live(), 0u);
  EXPECT_EQ(plane_live_row(), -1);
  EXPECT_EQ(load_aircraft(5), "[table] aircraft 5 loaded; flight model live at 08e00258\n");
  EXPECT_EQ(plane_live(), kParamTablesFlightBlock + 600);

  table_set(m.ram, plane, 5, thrust, 3.25);
  EXPECT_EQ(m.peek<f32>(row_addr(plane, data, 5, 36)), 3.25f);
  EXPECT_EQ(m.peek<f32>(kParamTablesFlightBlock + 600 + 36), 3.25f);

  load_aircraft(6);
  table_set(m.ram, plane, 5, thrust, 9.0);
  EXPECT_EQ(m.peek<f32>(row_addr(plane, data, 5, 36)), 9.0f);
  EXPECT_EQ(m.peek<f32>(kParamTablesFlightBlock + 600 + 36), 3.25f);  // row 6 flies now

  // Revert brings back the stock row, in the table and in the live copy of the row flying.
  m.poke<f32>(row_addr(plane, data, 6, 36), 1.0f);  // the stock copy was taken with 0
  table_set(m.ram, plane, 6, thrust, 4.0);
  bool available = false;
  EXPECT_EQ(table_get_stock(plane, 6, thrust, &available), 0.0);
  EXPECT_TRUE(available);
  EXPECT_EQ(m.peek<f32>(kParamTablesFlightBlock + 600 + 36), 4.0f);
  table_revert_row(m.ram, plane, 6);
  EXPECT_EQ(m.peek<f32>(row_addr(plane, data, 6, 36)), 0.0f);
  EXPECT_EQ(m.peek<f32>(kParamTablesFlightBlock + 600 + 36), 0.0f);
  EXPECT_EQ(table_get_stock(plane, 42, thrust, &available), 0.0);
  EXPECT_FALSE(available);  // past the file
}

TEST_F(ParamTables, AFileTooSmallForAStockCopyHasNoStockValues) {
  const VlmTable* guns = table("GUN_PRM.PRM");
  plant("GUN_PRM.PRM", guns, 1, 1, 8);  // a 4-byte file
  u32 rows = 0;
  EXPECT_EQ(table_base(m.ram, guns, &rows), 0u);  // no room for a row either
  bool available = true;
  table_get_stock(guns, 0, &guns->fields[0], &available);
  EXPECT_FALSE(available);

  // Stock values come from the copy taken at the first access, before any edit.
  const u32 labels_data = plant("MMES_EN.PRM", labels, 2);
  m.poke_str(labels_data + 4 + 32, "Sortie");
  const TableField* label = &labels->fields[0];
  table_set_str(m.ram, labels, 1, label, "Launch");
  table_set_str(m.ram, labels, 1, label, "Go");
  char text[64];
  table_get_stock_str(labels, 1, label, text, sizeof text);
  EXPECT_STREQ(text, "Sortie");
  table_get_str(m.ram, labels, 1, label, text, sizeof text);
  EXPECT_STREQ(text, "Go");
  EXPECT_EQ(m.peek<u8>(labels_data + 4 + 32 + 3), 0);  // the rest of the field is cleared
  table_revert_row(m.ram, labels, 1);
  table_get_str(m.ram, labels, 1, label, text, sizeof text);
  EXPECT_STREQ(text, "Sortie");
}

TEST_F(ParamTables, ASavedTableIsAModTheLoaderStagesAtTheNextStart) {
  TempDir dir, outside;
  ScopedEnv env("KESTRIN_MODS", dir.path().c_str());
  plant("MMES_FR.PRM", labels, 2);
  table_set_str(m.ram, labels, 0, &labels->fields[0], "Bonjour");
  char path[512];
  std::string out = capture_stdout([&] { EXPECT_EQ(table_save_mod(m.ram, labels, "mine", path, sizeof path), 0); });
  const std::string want = dir.path() + "/mine/assets/MMES_EN.PRM";
  EXPECT_EQ(path, want);
  EXPECT_EQ(out, "[table] wrote " + want + " (68 bytes)\n");
  std::ifstream in(want, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ASSERT_EQ(bytes.str().size(), 68u);
  EXPECT_EQ(bytes.str().substr(4, 7), "Bonjour");
  EXPECT_EQ(bytes.str()[0], 2);  // the row count leads, as in guest memory

  // Names the loader would not read, or that would leave the mods folder, write nothing and
  // say why; so does a mod folder that is a link.
  ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "linked").c_str()), 0);
  const struct {
    const char* name;
    const char* why;
  } refused[] = {
      {"", "the name is empty"},
      {".hidden", "the mod loader skips folders whose name begins with '.'"},
      {"..", "the mod loader skips folders whose name begins with '.'"},
      {"two\nlines", "the name holds a control character"},
      {"a/b", "the name holds '/', '\\' or \"..\""},
      {"a\\b", "the name holds '/', '\\' or \"..\""},
  };
  for (const auto& r : refused) {
    const std::string err =
        capture_stderr([&] { EXPECT_EQ(table_save_mod(m.ram, labels, r.name, path, sizeof path), -2); });
    EXPECT_STREQ(path, r.why) << r.name;
    EXPECT_NE(err.find(r.why), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // one line, whatever the name holds
  }
  EXPECT_EQ(table_save_mod(m.ram, labels, "linked", path, sizeof path), -2);
  EXPECT_EQ(std::string(path), dir.path() + "/linked is a link; not writing through it");
  EXPECT_FALSE(std::ifstream(outside / "assets/MMES_EN.PRM").good());
  EXPECT_FALSE(std::ifstream(dir.path() + "/assets/MMES_EN.PRM").good());

  out = capture_stdout([&] { mod_init(m.ram); });
  EXPECT_NE(out.find("[mod] replace MMES_EN.PRM"), std::string::npos) << out;
}

TEST_F(ParamTables, StartUpHooksAircraftLoadAndTheHookRunsTheGamesFunction) {
  static s32 loads = 0;
  loads = 0;
  m.add(kAircraftLoadAddr, [](GuestContext* c, u8*) {
    ++loads;
    c->r[R_A1] = 0;  // game code scribbles on its argument registers
  });
  m.build();
  ASSERT_TRUE(hook_available());
  std::string out;
  out = capture_stdout([&] { EXPECT_EQ(table_init(), 1); });
  EXPECT_EQ(out, "[table] watching Aircraft_Load (0886dbd8) for the live flight model\n");
  put_args(&m.ctx, 0u, kParamTablesFlightBlock, 12u);
  capture_stdout([&] { m.call(kAircraftLoadAddr); });
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(plane_live_row(), 12);
  EXPECT_EQ(plane_live(), kParamTablesFlightBlock + 600);

  table_reset();
  patch_set_hook_installer([](u32, RecompFn, RecompFn*) { return -1; });
  EXPECT_EQ(table_init(), 0);
}

}  // namespace
