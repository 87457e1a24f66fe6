// The glyph service: the 20-to-16 reduction and trimming, widths and flags of a request's
// glyphs (space, ink in the first column, full width, Hangul, lowered codes), the glyph thread
// under the scheduler, opening and binding the fonts' resources, and the page timer.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/layer/os_imports.h"
#include "game/menu/font/font_service.h"
#include "game/world/world_helpers.h"
#include "runtime/media/font_service.h"
#include "tests/game/menu/menu_fixture.h"
#include "tests/media/font_fixtures.h"

namespace {

// The blocks are spaced so that none runs into the next. The cache lies highest because it is the
// largest: two glyphs share 256 bytes, so a full run of 2048 glyphs fills 0x40000 bytes.
constexpr u32 kSource = 0x09300000, kCell = 0x09301000, kCache = 0x09340000, kRequest = 0x09310000;
// Font metrics are in 1/64 pixel, so this is 14 pixels.
constexpr u32 kAscender = 14 * 64;

class Glyphs : public MenuTest {
 protected:
  // A 20 x 20 source (16 bytes a line) with value v in the pixels set.
  void plant_source(const std::function<bool(u32, u32)>& inked, u8 v = 15) {
    for (u32 i = 0; i < 512; ++i) m.poke<u8>(kSource + i, 0);
    for (u32 y = 0; y < 20; ++y)
      for (u32 x = 0; x < 20; ++x)
        if (inked(x, y)) {
          const u32 at = kSource + y * 16 + x / 2;
          // Two pixels share a byte, the even column in the low four bits and the odd one in the
          // high four. The value is ORed in so that the neighbour stays: pixel (5, 1) is the high
          // half of byte 18.
          m.poke<u8>(at, static_cast<u8>(m.peek<u8>(at) | (x & 1 ? v << 4 : v)));
        }
  }
  // Rows are 16 bytes apart although a 16-pixel glyph needs only 8, because two glyphs lie side by
  // side in the cache.
  u8 cell(u32 row, u32 byte) const { return m.peek<u8>(kCell + 16 * row + byte); }

  // sceFont faked: the glyph image is drawn by code (see draw_glyph); every call recorded.
  void fake_fonts() {
    m.fake(os::sceFontGetCharInfo, [this](Game, u32, u32, u32 info) -> s32 {
      // Keeps the service's state as it was when each glyph was started, so a test can tell a
      // threaded run from a direct one.
      states.push_back(*g_FontState);
      // These are whole pixels, while the positions recorded below are in 1/64 pixel.
      m.poke<s32>(info + 8, 1);    // left
      m.poke<s32>(info + 12, 10);  // top
      return 0;
    });
    m.fake(os::sceFontGetCharGlyphImage, [this](Game, u32 font, u32 code, u32 image) -> s32 {
      images.push_back({font, code, m.peek<s32>(image + 4), m.peek<s32>(image + 8)});
      const u32 buffer = m.peek<u32>(image + 20);
      const auto ink = [&](u32 x, u32 y) {
        // The buffer has the same layout as plant_source: 16 bytes a line, the even column in the
        // low half of the byte.
        const u32 at = buffer + y * 16 + x / 2;
        m.poke<u8>(at, static_cast<u8>(m.peek<u8>(at) | (x & 1 ? 0xF0 : 0x0F)));
      };
      for (u32 y = 0; y < 20; ++y) {
        // Codes not named here draw nothing and so come out blank. The position asked for is
        // recorded but not applied, so a lowered glyph shows only in its y64.
        if (code == 'A' || code == 200) ink(0, y);
        if (code == 'B' || code == 0xAC00)
          for (u32 x = 0; x < 20; ++x) ink(x, y);
      }
      return 0;
    });
    // Each reading is 7 later than the last, so time passes without a scheduler and a wait on the
    // clock can end.
    m.fake(os::sceKernelGetSystemTimeLow, [this](Game) -> u32 { return clock += 7; });
    m.fake(Pool_ScratchSaveMark);
    m.fake(Pool_ScratchRestoreMark);
  }
  // Plants the count at offset 8 and the 16-bit codes from offset 12. The count can be poked
  // afterwards without touching the codes.
  void plant_request(const std::vector<u16>& codes) {
    m.poke<s32>(kRequest + 8, static_cast<s32>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) m.poke<u16>(kRequest + 12 + 2 * static_cast<u32>(i), codes[i]);
  }
  struct Image {
    u32 font, code;
    s32 x64, y64;
  };
  std::vector<Image> images;
  std::vector<s32> states;
  u32 clock = 0;
};

TEST_F(Glyphs, ConvertingReducesTwentyPixelsToSixteenAndTrimsLeadingPairs) {
  struct Case {
    const char* name;
    std::function<bool(u32, u32)> inked;
    s32 fixed, width;
    // The left pixel of a pair is the low half of its byte, so 0xC0 is ink in the right one.
    u8 row0[3];  // the cell's first bytes of row 0
  };
  // Five source pixels become four. Output column 0 takes 4/5 of source column 0, so 15 gives 12
  // (0x0C); a lone pixel is reduced in both directions, 15 * 16/25 = 9.6, cut to 9. Source column
  // 4 lands in output column 3, and trimming one empty pair moves it to column 1. The trimmed
  // widths are the last inked column plus 2, at most 16: 0 + 2 = 2, 1 + 2 = 3.
  const Case cases[] = {
      {"first column", [](u32 x, u32) { return x == 0; }, 0, 2, {0x0C, 0, 0}},
      {"full", [](u32, u32) { return true; }, 0, 16, {0xFF, 0xFF, 0xFF}},
      {"from column 3", [](u32 x, u32) { return x == 4; }, 0, 3, {0xC0, 0, 0}},
      {"one pixel", [](u32 x, u32 y) { return x == 0 && y == 0; }, 0, 2, {0x09, 0, 0}},
      {"blank", [](u32, u32) { return false; }, 0, 0, {0x77, 0x77, 0x77}},
      {"blank fixed", [](u32, u32) { return false; }, 1, 16, {0, 0, 0}},
      {"column 4 fixed", [](u32 x, u32) { return x == 4; }, 1, 16, {0, 0xC0, 0}},
  };
  for (const Case& c : cases) {
    plant_source(c.inked);
    // The filler shows whether the cell was written at all: a blank glyph that is not fixed
    // returns width 0 and leaves it, while a fixed one clears it.
    for (u32 i = 0; i < 256; ++i) m.poke<u8>(kCell + i, 0x77);
    EXPECT_EQ(Font_ConvertGlyph(g(), kCell, kSource, c.fixed), c.width) << c.name;
    for (u32 b = 0; b < 3; ++b) EXPECT_EQ(cell(0, b), c.row0[b]) << c.name << " byte " << b;
  }
  plant_source([](u32 x, u32 y) { return x == 0 && y == 0; });
  Font_ConvertGlyph(g(), kCell, kSource, 0);
  EXPECT_EQ(cell(1, 0), 0);  // output row 1 averages source rows 1 and 2
}

TEST_F(Glyphs, ARequestGetsWidthsAndFlagsPerGlyph) {
  fake_fonts();
  *g_FontHandle[0] = 0x100;
  *g_FontHandle[1] = 0x200;
  g_FontInfo[0]->maxAscender = kAscender;
  // One pixel more than the first font, so that the y positions below show whose ascender was
  // used.
  g_FontInfo[1]->maxAscender = kAscender + 64;
  // One glyph for each case: a space, one column of ink, Hangul, a lowered code, full width, and
  // an accented code that is not lowered.
  plant_request({' ', 'A', 0xAC00, 200, 'B', 0xE9});
  for (u32 i = 0; i < 16; ++i) m.poke<u8>(kCache + i, 0x33);
  EXPECT_EQ(VLM_TimedWaitLoop(g(), kCache, GlyphRequestP(kRequest), 0), 7u);
  EXPECT_EQ(*g_MesGlyphCache, kCache);
  // The low bits hold the width, and both blank glyphs get 8. Here 0x80 is set on each glyph
  // except the Hangul one, and 0x40 on the lowered code 200 alone: 0xC2 is 0x80 + 0x40 + width 2.
  const u8 want[] = {0x88, 0x82, 0x10, 0xC2, 0x90, 0x88};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(*g_MesGlyphAttr[static_cast<s32>(i)], want[i]) << i;
  ASSERT_EQ(images.size(), 6u);
  EXPECT_EQ(images[2].font, 0x200u);  // Hangul from the Hangul font
  EXPECT_EQ(images[1].font, 0x100u);
  EXPECT_EQ(images[1].x64, 64);
  // The image is placed at the ascender less the glyph's top: 896 - 640 = 256, which is 4 pixels
  // down.
  EXPECT_EQ(images[1].y64, static_cast<s32>(kAscender) - 640);
  EXPECT_EQ(images[2].y64, static_cast<s32>(kAscender) + 64 - 640);
  EXPECT_EQ(images[3].y64, static_cast<s32>(kAscender) - 640 + 192);  // 3 pixels lower
  EXPECT_EQ(images[5].y64, static_cast<s32>(kAscender) - 640);        // 0xE9 is not lowered
  EXPECT_EQ(m.peek<u8>(kCache), 0);                                   // glyph 0, blank: cleared
  EXPECT_EQ(m.peek<u8>(kCache + 8), 0x0C);                            // glyph 1 in the right half of the pair
  // Glyph 2 opens the second pair, hence 256 bytes on.
  EXPECT_EQ(m.peek<u8>(kCache + 256), 0xFF);                          // glyph 2, untrimmed

  // No request: nothing rendered, nothing cleared. A request past 2048 glyphs stops there.
  *g_MesGlyphAttr[0] = 0x55;
  VLM_TimedWaitLoop(g(), kCache, GlyphRequestP(), 0);
  EXPECT_EQ(*g_MesGlyphAttr[0], 0x55);
  // Only the count grows. The codes past the sixth are whatever lies in memory, which doesn't
  // matter, as just the number of rendered glyphs is checked.
  m.poke<s32>(kRequest + 8, 5000);
  images.clear();
  VLM_TimedWaitLoop(g(), kCache, GlyphRequestP(kRequest), 0);
  EXPECT_EQ(images.size(), 2048u);

  // No cache (the registry had no room for it): nothing rendered, and nothing written at the
  // bottom of memory where a cache at address 0 would lie.
  m.poke<u32>(0x100, 0x5A5A5A5A);
  // With a cache at 0, glyph 2 would start at 0x100 and glyph 512 at 0x10000. The request still
  // asks for 5000 glyphs, so a run that went ahead would reach both.
  m.poke<u32>(0x10000, 0x5A5A5A5A);
  images.clear();
  VLM_TimedWaitLoop(g(), 0, GlyphRequestP(kRequest), 0);
  EXPECT_TRUE(images.empty());
  // The call without a cache must leave the address from the earlier call in place.
  EXPECT_EQ(*g_MesGlyphCache, kCache);
  EXPECT_EQ(m.peek<u32>(0x100), 0x5A5A5A5Au);
  EXPECT_EQ(m.peek<u32>(0x10000), 0x5A5A5A5Au);
}

TEST_F(Glyphs, TheGlyphThreadKeepsTheStateUntilItEnds) {
  m.use_os();
  fake_fonts();
  // Takes the place of the counting clock from fake_fonts, so it has to come after it. Time now
  // follows the scheduler, and the pace can be measured below.
  m.fake(os::sceKernelGetSystemTimeLow, [this](Game) -> u32 { return static_cast<u32>(m.now_us()); });
  m.fake(CDI_AllocEntry, [](Game, CdiRegistryP, Ptr<const char>, u32) -> s32 { return 40; });
  // The cache's address is read from offset 16 of the registry entry. Any other name finds no
  // entry.
  m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char> name) -> CdiEntryP {
    store<u32>(0x09320010, kCache);
    return std::string(name.host()) == "MES_GLYPHCACHE" ? CdiEntryP(0x09320000) : CdiEntryP();
  });
  // This name is 31 characters long, while the starter passes a longer one. The request is found
  // only if the name was cut to 31 characters, which with the terminator fill 32 bytes.
  m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 {
    return std::string(name.host()) == "GLYPHS_FOR_A_LONG_LANGUAGE_NAME" ? kRequest : 0;
  });
  plant_request({'A', 'B', 0xAC00});
  std::vector<s32> after_start;
  const u32 main = m.function<void(u32, u32)>("main", [&](Game gm, u32, u32) {
    Font_StartGlyphThread(gm, g_FontSvc.ptr(), str("GLYPHS_FOR_A_LONG_LANGUAGE_NAME_CUT"), 1);
    after_start.push_back(Font_GetState(gm, g_FontSvc.ptr()));
    while (Font_GetState(gm, g_FontSvc.ptr()) != 0) os::sceKernelDelayThread(gm, 1000);
    after_start.push_back(Font_GetState(gm, g_FontSvc.ptr()));
  });
  m.start_thread("main", main, 0x20);
  m.run_threads();
  // The state is 1 as soon as the start call returns and 0 once the loop sees the thread's end.
  EXPECT_EQ(after_start, (std::vector<s32>{1, 0}));
  EXPECT_EQ(states, (std::vector<s32>{1, 1, 1}));  // the thread ran ahead of its starter
  EXPECT_EQ(*g_MesGlyphAttr[1], 0x90);
  EXPECT_GE(m.now_us(), 60u);  // 20 microseconds' pace a glyph

  // Unthreaded: on the caller's thread, the state untouched.
  states.clear();
  *g_FontState = 0;
  const u32 caller = m.function<void(u32, u32)>("caller", [&](Game gm, u32, u32) {
    Font_StartGlyphThread(gm, g_FontSvc.ptr(), str("GLYPHS_FOR_A_LONG_LANGUAGE_NAME"), 0);
  });
  m.start_thread("caller", caller, 0x20);
  m.run_threads();
  // The three entries show that the glyphs were rendered, and the zeros that the state was not
  // raised meanwhile.
  EXPECT_EQ(states, (std::vector<s32>{0, 0, 0}));
}

TEST_F(Glyphs, InitOpensTheFontsAndBindsTheSpriteFontResources) {
  constexpr u32 kNames = 0x09330000, kPalette = 0x09331000;
  std::vector<std::tuple<f32, u16, u16, u16>> styles;
  m.fake(os::sceFontNewLib, [this](Game, u32 params, Ptr<s32>) -> u32 {
    // The same word is planted in the library template below, so this shows that the template
    // reaches the parameters.
    EXPECT_EQ(m.peek<u32>(params + 12), 0x089cbc2cu);
    return 0xF0000101;
  });
  m.fake(os::sceFontFindOptimumFont, [&](Game, u32 lib, u32 style, Ptr<s32>) -> s32 {
    EXPECT_EQ(lib, 0xF0000101u);
    styles.emplace_back(m.peek<f32>(style), m.peek<u16>(style + 20), m.peek<u16>(style + 22), m.peek<u16>(style + 26));
    // The first style found gives index 5 and the second 6. sceFontOpen adds the index to its
    // handle, so each handle checked below can be traced to its style.
    return static_cast<s32>(styles.size()) + 4;
  });
  m.fake(os::sceFontOpen, [](Game, u32, u32 index, u32, Ptr<s32>) -> u32 { return 0xF0000200 + index; });
  auto& infos = m.fake(os::sceFontGetFontInfo);
  auto& closes = m.fake(os::sceFontClose);
  auto& done = m.fake(os::sceFontDoneLib, [](Game, u32) -> s32 { return 0; });
  m.poke<u32>(k_FontLibTemplate.addr + 12, 0x089cbc2c);
  // Each id other than 86 gets an address of its own, so a table bound to the wrong resource would
  // show.
  m.fake(Res_GetById,
         [](Game, s32 id) -> u32 { return id == 86 ? kNames : 0x09400000 + 0x100 * static_cast<u32>(id); });
  // The names lie in 16-byte slots after a 4-byte head, at 4 and 20.
  m.poke_str(kNames + 4, "FONT_MAIN");
  m.poke_str(kNames + 20, "FONT_ICON");
  // The upper halves differ from zero on purpose: the texture ids checked below are the low 16
  // bits alone, 0x11 and 0x12.
  m.fake(Res_GetByName,
         [](Game, Ptr<const char> n) -> u32 { return std::string(n.host()) == "FONT_MAIN" ? 0x00030011 : 0x00040012; });
  m.fake(Gfx_LookupTexture, [](Game, Ptr<GfxState>, s32 id, s32, Ptr<u32> image, Ptr<u32> palette) -> u32 {
    EXPECT_EQ(id, 0x11);
    // Only the palette is asked for; the image pointer is null.
    EXPECT_FALSE(image);
    *palette = kPalette;
    return 0;
  });
  // Each colour carries its own index, so the order of the copies can be read back.
  for (u32 k = 0; k < 16; ++k) m.poke<u32>(kPalette + 4 * k, 0xFF000000 | k);
  *g_FontState = 1;

  EXPECT_EQ(Font_Init(g(), g_FontSvc.ptr(), 0x09500000), 1);
  EXPECT_EQ(*g_FontState, 0);
  EXPECT_EQ(g_ScratchArena->base, 0x09500000u);
  EXPECT_EQ(g_ScratchArena->marks[0], 0x09500000u);
  EXPECT_EQ(styles, (std::vector<std::tuple<f32, u16, u16, u16>>{{kFontSize, 0, 0, 1}, {kFontSize, 1, 1, 3}}));
  EXPECT_EQ(*g_FontHandle[0], 0xF0000205u);
  EXPECT_EQ(*g_FontHandle[1], 0xF0000206u);
  ASSERT_EQ(infos.count(), 2u);
  EXPECT_EQ(std::get<1>(infos[1]), g_FontInfo[1].addr());
  EXPECT_EQ(*g_FontTextureIds[0], 0x11);
  EXPECT_EQ(*g_FontTextureIds[1], 0x12);
  // Each table pointer skips the 4 bytes at the head of its resource.
  for (s32 d = 0; d < 7; ++d)
    EXPECT_EQ(*g_FontGlyphTables[d], 0x09400000u + 0x100 * static_cast<u32>(*k_FontGlyphTableIds[d]) + 4);
  const Ptr<TextGeBlock> t = g_TextGeBlock.ptr();
  for (u32 k = 0; k < 16; ++k) {
    EXPECT_EQ(m.peek<u32>(t->fontPalette + 4 * k), 0xFF000000 | k);
    // Entry k of the inverted palette equals entry 15 - k of the plain one.
    EXPECT_EQ(m.peek<u32>(t->fontPaletteInverted + 4 * k), 0xFF000000 | (15 - k));
  }
  // The graphics engine takes palette addresses in steps of 16 bytes.
  EXPECT_EQ(t->fontPalette % 16, 0u);

  EXPECT_EQ(Font_Shutdown(g(), g_FontSvc.ptr()), 1);
  ASSERT_EQ(closes.count(), 2u);
  EXPECT_EQ(std::get<0>(closes[1]), 0xF0000206u);
  EXPECT_EQ(std::get<0>(done[0]), 0xF0000101u);
}

TEST_F(Glyphs, ARunningMessagesPageTimerFallsByTheRoundedDelta) {
  constexpr u32 kMessage = 0x09360000;
  *g_ft_deltaRounded = 2.0f;
  // The message's state byte is at offset 29 and its timer at 56. The timer is set to 10 again for
  // each state, and only state 1 takes the delta off: 10 - 2 = 8.
  for (u8 state : {u8{0}, u8{1}, u8{2}}) {
    m.poke<u8>(kMessage + 29, state);
    m.poke<f32>(kMessage + 56, 10.0f);
    VLM_Timer_DecByDeltaRounded(g(), 0, kMessage);
    EXPECT_EQ(m.peek<f32>(kMessage + 56), state == 1 ? 8.0f : 10.0f);
  }
}

// The runtime's font service with fixture fonts: a Latin font ('A' one column of ink, 'B' a
// full 20 x 20 square, U+00C8 and U+00C9 a single pixel) and a Hangul font (U+AC00 a square),
// both with the ascender at 20 pixels and every glyph's top at 20: drawn at the buffer's top.
class SystemFonts : public Glyphs {
 protected:
  void SetUp() override {
    Glyphs::SetUp();
    old_ = std::filesystem::current_path();
    // The process id keeps test runs in parallel from sharing, and deleting, each other's
    // directory.
    dir_ = std::filesystem::path(testing::TempDir()) / ("menu_fonts_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "build");
    write(dir_ / "build/ltn0.pgf", font(0x20, {{'A', 1, 20}, {'B', 20, 20}, {0xC8, 1, 1}, {0xC9, 1, 1}}));
    write(dir_ / "build/jpn0.pgf", font(0xAC00, {{0xAC00, 20, 20}}));
    // The fonts are looked up under build/ relative to the working directory, so the test has to
    // run from inside its own.
    std::filesystem::current_path(dir_);
    font_service_reset();
  }
  void TearDown() override {
    font_service_reset();
    // The working directory is restored before the tree is removed, so that the process is not
    // left in a deleted directory.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  struct Shape {
    u32 code;
    s32 w, h;
  };
  // Each shape becomes a solid block of w by h pixels. Metrics are in 1/64 pixel, while the fields
  // ending in _px and the top are in whole pixels.
  static PgfFontSpec font(u16 first, const std::vector<Shape>& shapes) {
    PgfFontSpec s;
    s.first_code = first;
    s.max_glyph_w = s.max_glyph_h = 20 * 64;
    s.max_ascender = 20 * 64;
    s.max_glyph_w_px = s.max_glyph_h_px = 20;
    for (const Shape& sh : shapes) {
      PgfGlyphSpec gl = fixture_glyph(
          sh.code, std::vector<std::string>(static_cast<size_t>(sh.h), std::string(static_cast<size_t>(sh.w), 'F')));
      // The top equals the ascender of 20 pixels, so a glyph that is not lowered is drawn from the
      // buffer's first line.
      gl.top = 20;
      gl.dimension = {false, 0, sh.w * 64, sh.h * 64};
      gl.advance = {false, 0, (sh.w + 1) * 64, 0};
      s.glyphs.push_back(gl);
    }
    return s;
  }
  static void write(const std::filesystem::path& p, const PgfFontSpec& spec) {
    const std::vector<u8> bytes = pgf_write(spec).bytes;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    // ASSERT_TRUE returns from the function it stands in, so write has to return void. A failure
    // here ends this call but not SetUp.
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::filesystem::path old_, dir_;
};

TEST_F(SystemFonts, TheGlyphThreadRendersTheFixtureFontsIntoTheCache) {
  m.use_os();
  m.fake(CDI_AllocEntry, [](Game, CdiRegistryP, Ptr<const char>, u32) -> s32 { return 40; });
  m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char>) -> CdiEntryP {
    store<u32>(0x09320010, kCache);
    return CdiEntryP(0x09320000);
  });
  m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return kRequest; });
  m.fake(Res_GetById, [](Game, s32) -> u32 { return 0x09330000; });
  plant_request({' ', 'A', 'B', 0xAC00, 0xC8, 0xC9});
  *k_FontLoweredCodes[0xC9 - kFontLoweredFirst] = 0;  // U+00C9 drawn in place, U+00C8 lowered
  std::vector<s32> seen;
  const u32 main = m.function<void(u32, u32)>("main", [&](Game gm, u32, u32) {
    FontSvc_Open(gm, 0x09500000);
    Font_StartGlyphThread(gm, g_FontSvc.ptr(), str("GLYPHS"), 1);
    while ((seen.push_back(Font_GetState(gm, g_FontSvc.ptr())), seen.back() != 0)) os::sceKernelDelayThread(gm, 16);
    Font_Shutdown(gm, g_FontSvc.ptr());
  });
  m.start_thread("main", main, 0x20);
  m.run_threads();
  // At least two readings are needed: the 1 right after the start and the 0 that ends the loop.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 0);
  // The last two glyphs have the same single pixel. Only the table of lowered codes sets them
  // apart, so they differ just in 0x40.
  const u8 want[] = {0x88, 0x82, 0x90, 0x10, 0xC2, 0x82};
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(*g_MesGlyphAttr[i], want[i]) << i;
  const auto cell = [&](s32 glyph, u32 row) {
    // Glyph 5 is the right half of the third pair: 2 * 256 + 8 = 520 bytes from the cache's start.
    return m.peek<u8>(kCache + 256 * static_cast<u32>(glyph / 2) + 8 * static_cast<u32>(glyph & 1) + 16 * row);
  };
  EXPECT_EQ(cell(1, 0), 0x0C);  // one column of ink reduced
  EXPECT_EQ(cell(3, 15), 0xFF);
  EXPECT_EQ(cell(5, 0), 0x09);  // a single pixel at the top
  EXPECT_EQ(cell(4, 0), 0x00);  // ... and 3 rows lower
  // Lowered by 3, the pixel lies in source row 3. Output row 2 takes 3/5 of that row, so the 12
  // left by the horizontal reduction gives 7.2, cut to 7.
  EXPECT_EQ(cell(4, 2), 0x07);
}

}  // namespace
