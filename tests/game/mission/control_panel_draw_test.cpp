// The control panel's drawing: its own words on the frame list (material, vertex type, the
// colour of each cell and of the cursor), the sprite, frame, text and cursor calls at their
// positions, the list box beside the cursor cell, the preview and editor thresholds, and the
// resource-table texture look-up.
#include <map>

#include "game/engine/resources/res_registry.h"
#include "game/flow/respack/respack.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/menu/control_map.h"
#include "game/mission/mission.h"
#include "tests/game/frontend/front_ge_fixture.h"
#include "tests/support/registration.h"

namespace {

struct PanelSprite {
  s32 entry;
  s32 x, y, frame;
  bool operator==(const PanelSprite&) const = default;
};
struct PanelText {
  s32 label;
  s32 x, y, flags;
  u32 colour;
  bool operator==(const PanelText&) const = default;
};

// Fixture for the panel's drawing. The sprite, text, frame and cursor services are fakes that only
// record their arguments, so what reaches the frame list during a draw is what the panel writes
// itself.
class ControlPanelDraw : public FrontGeTest {
 protected:
  static constexpr u32 kPack = 0x09700000;     // the panel's sprite pack
  // Records are 68 bytes apart and indexed by entry number, so entry 8 lies at kRecords + 544. The
  // byte at offset 64 of a record is its texture index.
  static constexpr u32 kRecords = 0x09701000;  // part records of entries 8, 9, 10
  static constexpr u32 kLabels = 0x09710000;   // MMES_String's answer: kLabels + label

  void SetUp() override {
    FrontGeTest::SetUp();
    guest_fill(g_ControlPanel.ptr(), 0, sizeof(ControlPanel));
    // An identity map: cell n shows action n until a test changes it.
    for (s32 i = 0; i < 16; ++i) g_ControlPanel->map[i] = static_cast<u8>(i);
    // The pack: two texture names; entries 8..10 name texture 1.
    m.poke<u8>(kPack + 4, 2);
    const char tex1[] = "TEX1";
    // Texture names start 8 bytes into the pack and take 12 bytes each, so name 1 is at kPack +
    // 20. The copy includes the terminator.
    for (u32 i = 0; i < sizeof(tex1); ++i) m.poke<u8>(kPack + 8 + 12 + i, static_cast<u8>(tex1[i]));
    for (s32 entry = 8; entry <= 10; ++entry) m.poke<u8>(kRecords + 68u * static_cast<u32>(entry) + 64, 1);
    // The pack's own name is answered without being recorded, which leaves names holding texture
    // look-ups only. Each of those resolves to resource 40.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const std::string s = m.peek_str(name.addr(), 64);
      if (s == "CTRLMAP") return kPack;
      names.push_back(s);
      return 40;
    });
    // The offset of 1000 tells a look-up by id from one by name: id 70 is later bound as 1070.
    m.fake(Res_GetById, [](Game, s32 id) { return static_cast<u32>(1000 + id); });
    m.fake(ResTable_Bind, [](Game, ResPackViewP view, u32 resource) { view->pack = resource; });
    m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32 entry, s32) {
      return entry >= 8 && entry <= 10 ? kRecords + 68u * static_cast<u32>(entry) : 0u;
    });
    binds = &m.fake(Gfx_BindTexture);
    m.fake(Text_SpriteDraw, [this](Game, ResPackViewP, s32 entry, s16 x, s16 y, s32 part, f32, u8) {
      sprites.push_back({entry, x, y, part});
    });
    m.fake(MMES_String, [](Game, s32 label) { return kLabels + static_cast<u32>(label); });
    // MMES_String is faked as kLabels + label, so subtracting the base turns the text pointer back
    // into its label number.
    m.fake(Text_DrawString, [this](Game, u32, u8, Ptr<const char> text, s8, s16 x, s16 y, u8 flags, u8, u32 colour) {
      texts.push_back({static_cast<s32>(text.addr() - kLabels), x, y, flags, colour});
    });
    frames = &m.fake(Menu_DrawFrame);
    cursors = &m.fake(Menu_CursorDraw);
  }
  // The panel drawn; the words it put on the list.
  std::vector<u32> draw(s16 x, s16 y) {
    // The write pointer is noted before the call and the words from there on are read back, so
    // anything already on the list is left out.
    const GeListP list = ge_current_list();
    const u32 from = list->writePtr;
    MissionMenu_DrawPanel(g(), x, y);
    std::vector<u32> words;
    for (u32 a = from; a < list->writePtr; a += 4) words.push_back(m.peek<u32>(a));
    return words;
  }
  // A colour takes two words, the low 24 bits and then the alpha: 0x40230F00 gives 0x55230F00 and
  // 0x58000040.
  static std::vector<u32> colour_words(u32 c) { return {0x55000000 | (c & 0xFFFFFF), 0x58000000 | (c >> 24)}; }

  std::vector<PanelSprite> sprites;
  std::vector<PanelText> texts;
  std::vector<std::string> names;
  FakeCalls<GfxStateP, s32, s32>* binds = nullptr;
  FakeCalls<s16, s16, s16, s16, s8, u32>* frames = nullptr;
  FakeCalls<s16, s16, u32>* cursors = nullptr;
};

TEST_F(ControlPanelDraw, GridWordsSpritesLabelsAndCursor) {
  g_ControlPanel->sub_state = kPanelGrid;
  // Cells are numbered down the columns, four to each, so column 1, row 2 is cell 1 * 4 + 2 = 6.
  g_ControlPanel->columns[0] = 1, g_ControlPanel->rows[0] = 2;
  g_ControlPanel->map[6] = 3;  // cell 6 shows action 3
  const std::vector<u32> words = draw(20, 78);

  std::vector<u32> expected = {0x21000001, 0xDF000032, 0x12800102};
  const auto add = [&expected](u32 c) {
    for (u32 w : colour_words(c)) expected.push_back(w);
  };
  add(0xFF7F7F7F);
  // Only the cursor's cell gets the brighter colour. With 3 words of set-up and 19 colours of two
  // words, the list must hold 41 words.
  for (s32 cell = 0; cell < 16; ++cell) add(cell == 6 ? 0x40808080 : 0x40230F00);
  add(0xFF7F7F7F);  // the cursor
  add(0xFF7F7F7F);  // the frame
  EXPECT_EQ(words, expected);

  // Sixteen cells, then the cursor, then the frame. The order matters, since a later sprite is
  // drawn over an earlier one.
  ASSERT_EQ(sprites.size(), 18u);
  for (s32 cell = 0; cell < 16; ++cell) EXPECT_EQ(sprites[cell], (PanelSprite{8, 20, 78, cell}));
  // The cursor steps 111 across and 20 down for each cell, hence 131, 118 for column 1, row 2.
  EXPECT_EQ(sprites[16], (PanelSprite{10, 20 + 111, 78 + 40, -1}));
  EXPECT_EQ(sprites[17], (PanelSprite{9, 20, 78, -1}));
  // Each label textured from the pack's name table, then the font sheet.
  EXPECT_EQ(std::get<1>(binds->calls.front()), 40);
  EXPECT_EQ(names.front(), "TEX1");
  EXPECT_EQ(std::get<1>(binds->calls.back()), 1070);

  ASSERT_EQ(texts.size(), 16u);
  for (s32 cell = 0; cell < 16; ++cell) {
    const s32 action = cell == 6 ? 3 : cell;
    // Labels step 112 across, not the cursor's 111. Cell 6 prints label 1044 + 3 = 1047 at x 20 +
    // 112 + 40 = 172, y 78 + 40 + 1 = 119.
    EXPECT_EQ(texts[cell],
              (PanelText{1044 + action, 20 + 112 * (cell / 4) + 40, 78 + 20 * (cell % 4) + 1, 0, 0xC8120800}))
        << cell;
  }
  ASSERT_EQ(cursors->count(), 1u);
  EXPECT_EQ((*cursors)[0], std::make_tuple(s16{20 + 111 + 57}, s16{78 + 40 + 8}, 0x120800u));
  EXPECT_EQ(frames->count(), 0u);
}

TEST_F(ControlPanelDraw, PreviewAndWarningsShowNoCursor) {
  g_ControlPanel->sub_state = kPanelPreview;
  draw(20, 118);
  // The preview leaves out the sixteen cell sprites as well as the cursor, but still prints the
  // sixteen labels.
  EXPECT_EQ(sprites, (std::vector<PanelSprite>{{9, 20, 118, -1}}));
  EXPECT_EQ(texts.size(), 16u);
  EXPECT_EQ(cursors->count(), 0u);

  // The recorders add up over draws, so the preview's sprite has to go before the next count.
  sprites.clear();
  g_ControlPanel->sub_state = kPanelMissingAction;
  const std::vector<u32> words = draw(20, 78);
  EXPECT_EQ(sprites.size(), 17u);  // cells and frame, no cursor sprite
  for (s32 cell = 0; cell < 16; ++cell) {
    const std::vector<u32> cw = colour_words(0x40230F00);
    // Cell colours start at word 5, after three set-up words and the first two-word colour. The
    // cursor fields are zero here, yet cell 0 must not be highlighted.
    EXPECT_EQ(words[5 + 2 * static_cast<size_t>(cell)], cw[0]) << cell;
  }
  EXPECT_EQ(cursors->count(), 0u);
}

TEST_F(ControlPanelDraw, ListBoxBesideTheCursorCell) {
  struct Case {
    u8 mode;
    u8 column;
    s32 box_x, width, height, entries, rows;
  };
  // The box opens to the right of the cursor in columns 0 and 1 (+118) and to the left in columns
  // 2 and 3 (-148). The mode sets its size: two columns of 9 entries, or two of 7.
  for (const Case& c : {Case{0, 0, 20 + 118, 144, 137, 18, 9}, Case{0, 1, 20 + 111 + 118, 144, 137, 18, 9},
                        Case{1, 2, 20 + 222 - 148, 140, 110, 14, 7}, Case{1, 3, 20 + 333 - 148, 140, 110, 14, 7}}) {
    SCOPED_TRACE(c.column);
    texts.clear();
    frames->calls.clear();
    g_ControlPanel->mode = c.mode;
    g_ControlPanel->sub_state = kPanelList;
    g_ControlPanel->columns[0] = c.column, g_ControlPanel->rows[0] = 3;
    // The second column and row pair is the selection inside the list, apart from the cursor on
    // the grid in the first pair.
    g_ControlPanel->columns[1] = 1, g_ControlPanel->rows[1] = 2;
    // A reversed order, so that mode 1, which goes through this table, can't pass by using the
    // entry's own index. Mode 0 lists actions in plain order.
    for (s32 i = 0; i < 18; ++i) (*g_ControlListMap)[i] = static_cast<u8>(i < 14 ? 13 - i : 0xFF);
    g_ControlPanel->map[0] = 17;  // action 17 is in the map, action 0 is not
    draw(20, 78);
    const s32 box_y = 78 + 60 - 74;
    ASSERT_EQ(frames->count(), 1u);
    EXPECT_EQ((*frames)[0], std::make_tuple(s16(c.box_x), s16(box_y), s16(c.width), s16(c.height), s8{1}, 0u));
    ASSERT_EQ(texts.size(), 16u + static_cast<size_t>(c.entries));
    const s32 base = c.mode == 1 ? 1023 : 1044;
    // Entries also run down the columns: column 1, row 2 is entry 11 with nine rows and entry 9
    // with seven.
    const s32 chosen = c.rows * 1 + 2;
    for (s32 i = 0; i < c.entries; ++i) {
      const PanelText& t = texts[16 + static_cast<size_t>(i)];
      const s32 position = c.mode == 1 ? 13 - i : i;
      // Actions 1 to 15 are still on cells 1 to 15, and 17 has replaced 0 on cell 0. That leaves 0
      // and 16 unassigned, to be drawn in the other colour.
      const bool used = position != 0 && position <= 15;
      EXPECT_EQ(t, (PanelText{base + position, c.box_x + 72 * (i / c.rows) + 6, box_y + 14 * (i % c.rows) + 4,
                              i == chosen ? 2 : 0, used || position == 17 ? 0xC8120800u : 0xFF0C094Cu}))
          << i;
    }
  }
}

TEST_F(ControlPanelDraw, PreviewAndEditorAppearFromTheirThirdFrame) {
  // The panel itself is faked here, so the test sees just whether it is called and where.
  auto& panels = m.fake(MissionMenu_DrawPanel);
  g_ControlPanel->preview_counter = 2;
  ControlMap_DrawPreview(g());
  EXPECT_EQ(panels.count(), 0u);
  g_ControlPanel->preview_counter = 3;
  ControlMap_DrawPreview(g());
  g_ControlPanel->editor_counter = 2;
  ControlMap_DrawEditor(g());
  g_ControlPanel->editor_counter = 7;
  ControlMap_DrawEditor(g());
  ASSERT_EQ(panels.count(), 2u);
  EXPECT_EQ(panels[0], std::make_tuple(s16{20}, s16{118}));
  EXPECT_EQ(panels[1], std::make_tuple(s16{20}, s16{78}));
}

TEST_F(ControlPanelDraw, ResourceTableTextures) {
  const ResPackViewP view(kScratchData);
  guest_fill(view, 0, sizeof(ResPackView));
  // 512 is the answer when there is no texture to look up.
  EXPECT_EQ(ResTable_GetResource(g(), view, 0), 512);  // unbound
  view->pack = kPack;
  // A 12-byte name without a terminator is cut at 12.
  const char name[] = "ABCDEFGHIJKLMNOP";
  // All 12 bytes of name 1 are filled and the text runs on into the next slot, so reading up to a
  // zero byte would give too long a name.
  for (u32 i = 0; i < 16; ++i) m.poke<u8>(kPack + 8 + 12 + i, static_cast<u8>(name[i]));
  EXPECT_EQ(ResTable_GetResource(g(), view, 1), 40);
  EXPECT_EQ(names.back(), "ABCDEFGHIJKL");
  names.clear();
  // The pack's count is 2, so index 2 is the first one out of range. These must be refused before
  // any look-up by name, which the empty list below confirms.
  for (const s32 index : {2, 3, -1, 1000}) EXPECT_EQ(ResTable_GetResource(g(), view, index), 512) << index;
  EXPECT_TRUE(names.empty());
  // A label whose entry is missing draws untextured.
  ControlMap_DrawLabel(g(), view, 4, 0, 0, 0xFF000000, -1);
  EXPECT_EQ(std::get<1>(binds->calls.back()), 512);
}

}  // namespace
