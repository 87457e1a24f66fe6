// The title road's functions and data at their addresses under their names, the screen
// handlers also at the words of a planted class table, and the remembered cursors.
#include <map>
#include <set>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/gallery.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/movie_screen.h"
#include "game/frontend/records/list_screen.h"
#include "game/frontend/records/records_screens.h"
#include "game/frontend/title_kit.h"
#include "game/frontend/title_screens.h"
#include "game/hangar/hangar_screen.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/script/script.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

TEST(FrontendRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Menu_GetCursor),
      FUNCTION_AT(Menu_SetCursor),
      FUNCTION_AT(Config_ClearWord338),
      FUNCTION_AT(Config_OrWord338),
      FUNCTION_AT(Front_InitRoute),
      FUNCTION_AT(Front_RouteScreen),
      FUNCTION_AT(Title_LoadSheet),
      FUNCTION_AT(Title_DrawFadedLines),
      FUNCTION_AT(Title_DrawModeList),
      FUNCTION_AT(Title_DrawMenuItem),
      FUNCTION_AT(Title_DrawGradientQuads),
      FUNCTION_AT(Title_Unused0),
      FUNCTION_AT(Title_Unused1),
      FUNCTION_AT(Title_Unused2),
      FUNCTION_AT(Title_Unused3),
      FUNCTION_AT(Title_StaticInit),
      FUNCTION_AT(Title_ScreenHandler),
      FUNCTION_AT(Front_NoticeScreenHandler),
      FUNCTION_AT(Front_NoticeDrawBackground),
      FUNCTION_AT(Front_NoticeDrawPanel),
      FUNCTION_AT(Front_NoticeDrawLogo),
      FUNCTION_AT(Front_NoticeDrawText),
      FUNCTION_AT(Front_ModeSelectHandler),
      FUNCTION_AT(MovieScreen_Handler),
      FUNCTION_AT(Gallery_Handler),
      FUNCTION_AT(Gallery_StateOpen),
      FUNCTION_AT(Gallery_StateReopen),
      FUNCTION_AT(Gallery_StateMenu),
      FUNCTION_AT(Gallery_StateTracks),
      FUNCTION_AT(Gallery_StateClose),
      FUNCTION_AT(Gallery_StateLeave),
      FUNCTION_AT(Gallery_StateWaitBack),
      FUNCTION_AT(Gallery_StateBack),
  });
  // Front_InitRoute's address carries a second name, checked apart from the list above, which
  // gives it once.
  expect_second_names({{GAME_FN_TYPE(Front_InitRoute)::addr, "Title_InitTimer"}});
  // A row holds an address, the name expected there and a size, so a changed record layout has to
  // be followed here too.
  expect_data_at({
      {g_TitleSheet.addr, "g_TitleSheet", 36},
      {g_TitleSheetTexture.addr, "g_TitleSheetTexture", 2},
      {g_TitleSweepTimer.addr, "g_TitleSweepTimer", 4},
      {g_TitleBlinkTimer.addr, "g_TitleBlinkTimer", 4},
      {g_ModeListAnim.addr, "g_ModeListAnim", 16},
      {k_ModeItemLayout.addr, "k_ModeItemLayout", 128},
      {g_NoticeSheet.addr, "g_NoticeSheet", 36},
      {g_ModeSelectTrigger.addr, "g_ModeSelectTrigger", 4},
      {g_MovieSubtitle.addr, "g_MovieSubtitle", 68},
      {g_MusicSelectVisited.addr, "g_MusicSelectVisited", 1},
      {g_MusicSelectWork.addr, "g_MusicSelectWork", 40},
      {g_GalleryStateTable.addr, "g_GalleryStateTable", 48},
  });
}

// The handlers are planted at addresses other than their own; after a rebuild, the lookup at a
// planted address has to give the same function as the lookup at the handler's own.
TEST(FrontendRegistration, TheScreenHandlersStandAtTheirClassTableWords) {
  GameMachine m;
  struct Screen {
    s32 id;
    u32 own;
  } const screens[] = {{kScreenNotice, GAME_FN_TYPE(Front_NoticeScreenHandler)::addr},
                       {kScreenTitle, GAME_FN_TYPE(Title_ScreenHandler)::addr},
                       {kScreenModeSelect, GAME_FN_TYPE(Front_ModeSelectHandler)::addr},
                       {kScreenGallery, GAME_FN_TYPE(Gallery_Handler)::addr},
                       {kScreenMovie, GAME_FN_TYPE(MovieScreen_Handler)::addr}};
  // The words lie 16 bytes apart, so the five screens take 0x1E033E00, 0x1E033E10 and so on up to
  // 0x1E033E40.
  u32 word = 0x1E033E00;  // free addresses, as the image's handlers would be
  for (const Screen& s : screens) {
    g_ObjClassTable[s.id]->handler = ObjHandler(word);
    word += 16;
  }
  // The function itself does nothing; registering it is what brings the rebuild, so this has to
  // come after the class table words are written.
  m.function<void()>("rebuild", [](Game) {});  // the table is built again
  // Back to the first address, since the loop below has to pair screens and addresses in the same
  // order as the loop above.
  word = 0x1E033E00;
  for (const Screen& s : screens) {
    // Checked before the comparison, because two failed lookups would both be null and compare
    // equal.
    ASSERT_NE(recomp_lookup(word), nullptr) << s.id;
    EXPECT_EQ(recomp_lookup(word), recomp_lookup(s.own)) << s.id;
    word += 16;
  }
}

// The gallery's targets are screens whose class the front end binds: each one of the screens
// that lead back to the gallery (the collections, the records, their texts, the records
// browsers, the movie), and no two targets the same screen.
TEST(FrontendRegistration, TheGalleryLeadsToTheScreensThatLeadBackToIt) {
  GameMachine m;
  // Keyed by the handler's own address. The names are labels for the reader and take no part in
  // the comparison.
  const std::map<u32, std::string> back_to_gallery = {
      {GAME_FN_TYPE(ListScreen_Handler)::addr, "list"},
      {GAME_FN_TYPE(ListScreen_NetHandler)::addr, "network list"},
      {GAME_FN_TYPE(ListScreen_TextHandler)::addr, "list text"},
      {GAME_FN_TYPE(Records_ScreenMain)::addr, "records"},
      {GAME_FN_TYPE(Records_NetScreenHandler)::addr, "network records"},
      {GAME_FN_TYPE(Records_TextHandler)::addr, "records text"},
      {GAME_FN_TYPE(Hangar_Handler)::addr, "records browser"},
      {GAME_FN_TYPE(MovieScreen_Handler)::addr, "movie"},
  };
  u32 word = 0x1E033E00;  // free addresses, as the image's handlers would be
  // The low byte of a target word is the screen number. Target t gets the address word + 16 × t,
  // target 6 thus 0x1E033E60, and word itself stays unchanged for the second loop.
  for (s32 t = 0; t < kGalleryTargets; ++t)
    g_ObjClassTable[*k_GalleryTargets[t] & 0xFF]->handler = ObjHandler(word + 16 * static_cast<u32>(t));
  m.function<void()>("rebuild", [](Game) {});  // the table is built again
  std::set<u32> screens;
  for (s32 t = 0; t < kGalleryTargets; ++t) {
    SCOPED_TRACE(t);
    const u32 screen = *k_GalleryTargets[t] & 0xFF;
    // insert tells whether the number is new, so one set both collects the screens and finds a
    // repeated one.
    EXPECT_TRUE(screens.insert(screen).second) << "screen " << screen << " twice";
    const RecompFn bound = recomp_lookup(word + 16 * static_cast<u32>(t));
    ASSERT_NE(bound, nullptr) << "screen " << screen << " has no handler";
    bool found = false;
    // Functions are compared, not addresses: the planted address differs from the handler's own,
    // yet both lookups have to end at one function.
    for (const auto& [handler, name] : back_to_gallery) found = found || bound == recomp_lookup(handler);
    EXPECT_TRUE(found) << "screen " << screen << " does not lead back to the gallery";
  }
  // Target 6 is the one pinned to a named screen; the loop asks of the targets that they differ
  // and belong to the map.
  EXPECT_EQ(*k_GalleryTargets[6] & 0xFF, static_cast<u32>(kScreenMovie));
}

// Looks at the cursor table and the word at 338 through the config's raw bytes, so that a write
// straying out of its field shows up.
TEST(FrontendCursors, IndicesInTheTableOnlyAndTheWord338) {
  GameMachine m;
  const Game g = m.game();
  const ConfigP c = g_Config.ptr();
  // Fills offsets 0 to 259, the 256 cursors and four bytes past them, so that a cursor no call has
  // set reads 0xFF.
  for (u32 i = 0; i < 260; ++i) m.poke<u8>(c.addr() + i, 0xFF);
  Menu_SetCursor(g, c, 139, 4);
  EXPECT_EQ(Menu_GetCursor(g, c, 139), 4);
  Menu_SetCursor(g, c, 0, 0xFF);
  // An index out of range gives the same answer, so a stored 0xFF cannot be told from a bad index.
  EXPECT_EQ(Menu_GetCursor(g, c, 0), 255);  // zero-extended, never negative
  // Outside 0..255: 255 read, nothing written, the fields after the table untouched.
  m.poke<u8>(c.addr() + 256, 0x12);
  // 256 is the first index past the table; a write there would turn the planted 0x12 into 7.
  Menu_SetCursor(g, c, 256, 7);
  Menu_SetCursor(g, c, -1, 7);
  EXPECT_EQ(m.peek<u8>(c.addr() + 256), 0x12);
  // The byte at this offset holds 0x12, so an answer of 255 cannot have been read from it.
  EXPECT_EQ(Menu_GetCursor(g, c, 256), 255);
  EXPECT_EQ(Menu_GetCursor(g, c, -5), 255);
  // The word at 338: set bit by bit, cleared whole, its neighbours kept.
  m.poke<u8>(c.addr() + 337, 0xAA);
  // The word covers offsets 338 and 339, so 337 and 340 are the bytes that a misplaced or wider
  // store would hit.
  m.poke<u8>(c.addr() + 340, 0xBB);
  // The fill above stops at 259, so the word needs a start value of its own.
  c->bits338 = 0;
  Config_OrWord338(g, c, 0x40);
  // 0x40 | 0x8001 = 0x8041: the earlier bit survives, and bit 15 has to read back unsigned, since
  // a signed 16-bit field would give -32703.
  Config_OrWord338(g, c, 0x8001);
  EXPECT_EQ(c->bits338, 0x8041);
  Config_ClearWord338(g, c);
  EXPECT_EQ(c->bits338, 0);
  EXPECT_EQ(m.peek<u8>(c.addr() + 337), 0xAA);
  EXPECT_EQ(m.peek<u8>(c.addr() + 340), 0xBB);
}

}  // namespace
