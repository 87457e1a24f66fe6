// The list screens: the cursor's moves over the grid, the unlock word each mode reads, the way
// back to the gallery, and what the draw shows for an available and a locked entry.
#include <string>
#include <tuple>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/text.h"
#include "game/frontend/records/list_screen.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Guest ranges for the picture corners and the names. No text is stored for the names: the tests
// compare addresses, where label 1173 is kListNames + 1173.
constexpr u32 kListPictures = 0x096C0000, kListNames = 0x096D0000;

// A sheet picture's first corner: x = 100 × entry + picture, y = entry.
u32 list_picture(s32 entry, s32 picture) {
  // Eighteen pictures take 0x480 bytes, well inside an entry's 0x1000. Entry 2, picture 4 lies at
  // 0x096C2100.
  return kListPictures + 0x1000 * static_cast<u32>(entry) + 0x40 * static_cast<u32>(picture);
}

// Adds the three list classes to the class table and keeps the fakes' call records for the tests.
// The record pointers are null until SetUp has run.
class ListScreen : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    const std::pair<s32, u32> screens[] = {{kScreenList, GAME_FN_TYPE(ListScreen_Handler)::addr},
                                           {kScreenListNet, GAME_FN_TYPE(ListScreen_NetHandler)::addr},
                                           {kScreenListText, GAME_FN_TYPE(ListScreen_TextHandler)::addr}};
    for (auto [id, fn] : screens) {
      g_ObjClassTable[id]->list = 1;
      g_ObjClassTable[id]->handler = ObjHandler(fn);
    }
    trail = &m.fake(Menu_CursorTrailSync);
    binds = &m.fake(ResTable_Bind);
    // The name's own address serves as the resource, which lets a test see from a bind which name
    // was asked for.
    m.fake(Res_GetByName, [](Game, Ptr<const char> name) { return name.addr(); });
    for (s32 e = 0; e < 10; ++e)
      for (s32 p = 0; p < 18; ++p) {
        // The fraction shows how the screen converts a corner: 200.75 has to arrive as 200, cut
        // off and not rounded.
        m.poke<f32>(list_picture(e, p), static_cast<f32>(100 * e + p) + 0.75f);
        m.poke<f32>(list_picture(e, p) + 4, static_cast<f32>(e));
      }
    m.fake(ResPack_GetRecord, [](Game, ResPackViewP, s32 e, s32 p) { return list_picture(e, p); });
    sprites = &m.fake(Text_SpriteDraw);
    strings = &m.fake(Text_DrawString);
    m.fake(MMES_String, [](Game, s32 label) { return kListNames + static_cast<u32>(label); });
    cursors = &m.fake(Menu_CursorDraw);
    m.fake(GeList_SetColor);
    m.fake(Gfx_BindTexture);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_SetTexWrap);
    m.fake(Draw_TextAscii);
  }
  ListScreenWorkP work(ObjectP o) { return object_work<ListScreenWork>(o); }

  FakeCalls<>* trail = nullptr;
  FakeCalls<ResPackViewP, u32>* binds = nullptr;
  FakeCalls<ResPackViewP, s32, s16, s16, s32, f32, u8>* sprites = nullptr;
  FakeCalls<u32, u8, Ptr<const char>, s8, s16, s16, u8, u8, u32>* strings = nullptr;
  FakeCalls<s16, s16, u32>* cursors = nullptr;
};

// The 18 entries form a ring on which 0x20 and 0x80 step by 1, 0x40 and 0x10 by 6. From 14, 0x40
// gives 20 - 18 = 2; from 3, 0x10 gives -3 + 18 = 15.
TEST_F(ListScreen, OnlyTheFirstDirectionOfTheRepeatWordMovesTheCursor) {
  // With two bits set one wins: 0x20 over 0x40, 0x80 over 0x10, 0x40 over 0x10. The pressed word
  // and bit 0x8 move nothing.
  struct Case {
    u8 from;
    u32 repeat, pressed;
    u8 to;
  } const cases[] = {
      {17, 0x20, 0, 0},       {0, 0x80, 0, 17},        {14, 0x40, 0, 2}, {3, 0x10, 0, 15}, {5, 0x20 | 0x40, 0, 6},
      {5, 0x80 | 0x10, 0, 4}, {5, 0x40 | 0x10, 0, 11}, {7, 0x10, 0, 1},  {5, 0, 0x20, 5},  {5, 0x8, 0, 5},
  };
  const ObjectP o = spawn(kScreenList);
  for (const Case& c : cases) {
    work(o)->cursor = c.from;
    // The records grow over the whole loop, so the counts before the step are kept and the
    // differences checked.
    const size_t moves = trail->count(), beeps = sounds.size();
    script[updates + 1] = PadWords{0, c.pressed, c.repeat};
    update();
    EXPECT_EQ(work(o)->cursor, c.to) << int(c.from) << " " << c.repeat;
    // A move brings one trail sync and one sound, a frame without a move neither.
    const size_t moved = c.to != c.from ? 1 : 0;
    EXPECT_EQ(trail->count() - moves, moved);
    ASSERT_EQ(sounds.size() - beeps, moved);
    if (moved) { EXPECT_EQ(sounds.back(), 0x04000001u); }
  }
}

TEST_F(ListScreen, EachModeReadsItsOwnUnlockWord) {
  g_Config->career[1] = 0xFFFC0005;  // bits 18 to 31 do nothing
  // Bits 1 and 17, while the campaign word has 0 and 2, so a mode that read the other's word would
  // give the wrong string.
  g_Config->unlock_bits7016 = 0x00020002;
  const ObjectP campaign = spawn(kScreenList);
  const ObjectP network = spawn(kScreenListNet);
  std::string a, b;
  for (s32 k = 0; k < kListEntries; ++k) {
    // Character k stands for entry k, so bit 0 is leftmost. A stored value other than 0 or 1 would
    // show as another character.
    a += static_cast<char>('0' + work(campaign)->available[k]);
    b += static_cast<char>('0' + work(network)->available[k]);
  }
  EXPECT_EQ(a, "101000000000000000");
  EXPECT_EQ(b, "010000000000000001");
  EXPECT_EQ(work(campaign)->mode, 0);
  EXPECT_EQ(work(network)->mode, 1);
  EXPECT_EQ(work(network)->cursor, 0);
  const ObjectP w = open_window(141);
  ASSERT_TRUE(w);
  EXPECT_EQ(window(w.addr()).owner, 0u) << "opened without an owner";
  // One bind for each of the two screens, made at the spawn, since no update has run.
  ASSERT_EQ(binds->count(), 2u);
  EXPECT_EQ(std::get<1>((*binds)[0]), k_ListSheetName.addr);
}

TEST_F(ListScreen, TriangleGoesBackToTheGallery) {
  for (s32 screen : {kScreenList, kScreenListNet, kScreenListText}) {
    requests.clear();
    const ObjectP o = spawn(screen);
    update();
    // A frame without the press has to stay silent, so that the request below is known to come
    // from the press.
    EXPECT_TRUE(requests.empty());
    back = true;
    update();
    // The empty record means that the screen passed a null pointer, not a record of zeros.
    EXPECT_EQ(requests, std::vector<SeenRequest>{(SeenRequest{17, std::nullopt})}) << screen;
    Obj_Destroy(g(), mgr, o);
  }
}

TEST_F(ListScreen, TheDrawShowsTheEntryUnderTheCursorOrTheLockedTexts) {
  // The bit under the cursor decides: 0x10 has bit 4 set, while 0x08 frees entry 3, which keeps
  // its thumbnail although cursor 4 gets the locked text. From mode 0 to mode 1 the name label
  // rises by 18, 1173 to 1191, and the help number by 36, 5728 to 5764.
  struct Case {
    u8 mode;
    u32 word;
    u8 cursor;
    bool shown;
    u32 name;
    s32 help;
  } const cases[] = {
      {0, 0x10, 4, true, kListNames + 1173, 5728},
      {0, 0x00, 4, false, k_ListLockedText.addr, 5710},
      {1, 0x10, 4, true, kListNames + 1191, 5764},
      {1, 0x08, 4, false, k_ListLockedText.addr, 5746},
  };
  for (const Case& c : cases) {
    // Both words get the same value, so the two modes differ here in their texts alone.
    g_Config->career[1] = c.word;
    g_Config->unlock_bits7016 = c.word;
    const ObjectP o = spawn(c.mode == 0 ? kScreenList : kScreenListNet);
    work(o)->cursor = c.cursor;
    // Drops whatever the spawn has recorded, so that the counts and positions below belong to the
    // one draw.
    sprites->calls.clear();
    strings->calls.clear();
    cursors->calls.clear();
    help.clear();
    ListScreen_Draw(g(), work(o));
    // The enlarged picture at entry 2's place, the thumbnails at their own.
    using Sprite = std::tuple<s32, s16, s16, s32, f32, u8>;
    std::vector<Sprite> pictures;
    for (const auto& call : sprites->calls)
      if (std::get<1>(call) == 6)
        pictures.emplace_back(std::get<1>(call), std::get<2>(call), std::get<3>(call), std::get<4>(call),
                              std::get<5>(call), std::get<6>(call));
    std::vector<Sprite> expected;
    // The enlarged picture has to come before the thumbnails. Its 200 and 2 are the corner of
    // entry 2, picture 0, drawn at scale 2, while the thumbnails pass 0, 0 at scale 1.
    if (c.shown) expected.emplace_back(6, 200, 2, c.cursor, 2.0f, 1);
    for (s32 k = 0; k < kListEntries; ++k)
      if ((c.word >> k) & 1) expected.emplace_back(6, 0, 0, k, 1.0f, 0);
    EXPECT_EQ(pictures, expected) << int(c.mode) << " " << c.word;
    // The cursor frame at the cursor cell, the bar at its own picture.
    EXPECT_EQ(std::get<2>(sprites->calls.back()), 704);
    // The cursor frame is the last sprite drawn. Its x of 704 is 100 × 7 + 4: entry 7, at the
    // picture the cursor stands on.
    EXPECT_EQ(std::get<6>(sprites->calls.back()), 1);
    ASSERT_EQ(cursors->count(), 1u);
    // 904 is 100 × 9 + 4, so the bar takes its place from entry 9, again at picture 4.
    EXPECT_EQ(std::get<0>((*cursors)[0]), 904);
    ASSERT_EQ(strings->count(), 2u);
    EXPECT_EQ(std::get<2>((*strings)[0]).addr(), kListNames + 1135);
    // 300 and the 400 below are picture 0 of entries 3 and 4, so the two strings keep their places
    // whatever the cursor is.
    EXPECT_EQ(std::get<4>((*strings)[0]), 300);
    EXPECT_EQ(std::get<2>((*strings)[1]).addr(), c.name);
    EXPECT_EQ(std::get<4>((*strings)[1]), 400);
    EXPECT_EQ(help, (std::vector<std::pair<std::string, s32>>{{"mes_list", c.help}}));
    Obj_Destroy(g(), mgr, o);
  }
}

TEST_F(ListScreen, TheModuleConstructionActsOnlyOnItsOwnCall) {
  // A marker that the first two calls must leave alone: each has just one of the two arguments
  // right, and it takes 1 together with 0xFFFF to reset the pack.
  g_ListSheet->pack = 0x1234;
  ListScreen_StaticInit(g(), 0, 0xFFFF);
  ListScreen_StaticInit(g(), 1, 0);
  EXPECT_EQ(g_ListSheet->pack, 0x1234u);
  ListScreen_StaticInit(g(), 1, 0xFFFF);
  EXPECT_EQ(g_ListSheet->pack, 0u);
}

}  // namespace
