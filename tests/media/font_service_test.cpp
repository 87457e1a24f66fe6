/*
 * Calls the font service's handlers as a guest program would, with arguments in registers and
 * records in guest memory, then checks the v0 result, the bytes written back and the log text. The
 * fixture's helpers carry that path: they run a handler, capture its log, open a font and prepare
 * a glyph request over a patterned buffer. The service keeps libraries, fonts and loaded font
 * files in global state, so each test starts from a reset and an empty working folder. The font
 * files themselves are generated by the PGF writer during the test.
 */
#include "runtime/media/font_service.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/hle.h"
#include "tests/media/font_fixtures.h"
#include "tests/support/guest_args.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 kParams = 0x08A4B4CC;
constexpr u32 kErr = 0x08900000;
constexpr u32 kStyle = 0x08900010;
// The font info record is the largest one placed here: its 264 bytes end at 0x08900208, below the
// glyph image record at kImage.
constexpr u32 kInfo = 0x08900100;
constexpr u32 kImage = 0x08900300;
constexpr u32 kFontServiceBuf = 0x08910000;

// A Japanese font: 'J' and U+65E5, which the Latin font lacks, and 'A' drawn differently.
PgfFontSpec japanese_font() {
  // The values differ from the Latin fixture so that a check can tell which font answered: the
  // header cell is 24 pixels wide against 17, and 'A' is 1 pixel wide against 3.
  PgfFontSpec s;
  s.first_code = 0x41;
  s.max_glyph_w = 1536, s.max_glyph_h = 1536;
  s.max_glyph_w_px = 24, s.max_glyph_h_px = 24;
  s.glyphs.push_back(fixture_glyph('A', {"3"}));
  s.glyphs.push_back(fixture_glyph('J', {"77", "77"}));
  s.glyphs.push_back(fixture_glyph(0x65E5, {"E"}));
  return s;
}

// Gives a handle in the form the log lines use: eight lower-case digits with leading zeros, which
// with the terminator fill all nine bytes.
std::string hex8(u32 v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

// A failed ASSERT_TRUE returns from this helper alone; the calling test carries on with the
// failure recorded.
void write_font_file(const fs::path& p, const std::vector<u8>& b) {
  fs::create_directories(p.parent_path());
  std::FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_TRUE(f) << p;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// Each test runs in a fresh empty folder (so build/ holds only what the test puts there),
// with a fresh font service and the OS-call log on.
class FontService : public GuestTest {
 protected:
  // The process id in the folder name keeps test processes that run at the same time apart, and
  // remove_all clears what an earlier run with the same id left. The folder change comes before
  // any handler runs, because the tests name font folders by relative paths.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::path(testing::TempDir()) / ("fonts_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    font_service_reset();
    hle_set_trace(1);
  }
  // The working directory is restored before the folder is deleted, so the process does not stay
  // in a removed directory.
  void TearDown() override {
    font_service_reset();
    hle_trace_reset();
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // Register v1 is filled with a marker first, so the check for 0 passes only if the handler
  // really cleared it. The result stays in v0 of the context, which lets a test read it after
  // logged() has dropped the return value.
  u32 call(HleHandler h, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0) {
    put_args(&m.ctx, a0, a1, a2, a3);
    m.ctx.r[R_V1] = 0xDEADBEEF;
    h(&m.ctx, m.ram);
    EXPECT_EQ(m.ctx.r[R_V1], 0u);
    return m.ctx.r[R_V0];
  }
  // Runs the handler and returns its log.
  std::string logged(HleHandler h, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0) {
    return capture_stdout([&] { call(h, a0, a1, a2, a3); });
  }
  // The log of both calls is swallowed. After a reset the library takes the first handle,
  // f0000101, and the font the second, f0000202, which is why the expected log lines can spell
  // them out.
  u32 open_font() {
    u32 lib = 0, font = 0;
    capture_stdout([&] {
      lib = call(hle_sceFontNewLib, kParams, kErr);
      font = call(hle_sceFontOpen, lib, 0, 0, kErr);
    });
    return font;
  }
  // Builds a request for a 16 x 8 buffer with 16 bytes per row. Pen positions are in 1/64 pixel.
  // At one byte per pixel the image covers 128 bytes, and the 0x55 fill covers 256, so writes past
  // the last row show up too.
  void glyph_image(u32 format, s32 pen_x, s32 pen_y) {
    for (u32 i = 0; i < 256; ++i) m.poke<u8>(kFontServiceBuf + i, 0x55);
    m.poke<u32>(kImage, format);
    m.poke<s32>(kImage + 4, pen_x);
    m.poke<s32>(kImage + 8, pen_y);
    m.poke<u16>(kImage + 12, 16);
    m.poke<u16>(kImage + 14, 8);
    m.poke<u16>(kImage + 16, 16);
    m.poke<u32>(kImage + 20, kFontServiceBuf);
  }
  std::vector<u8> buf(size_t n) {
    std::vector<u8> v(n);
    guest_read(m.ram, kFontServiceBuf, v.data(), n);
    return v;
  }
  // The cell given to a character without a usable glyph: 8 x 20 pixels, left 0, top 16. The later
  // values are the same kind of measure in 1/64 pixel, for example 8 * 64 = 512, 20 * 64 = 1280
  // and -4 * 64 = -256. All 60 bytes of the record are covered, the last word being zero.
  void expect_fixed_char_info() {
    const s32 want[14] = {8, 20, 0, 16, 512, 1280, 1024, -256, 0, 1024, 0, 1024, 512, 1280};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(m.peek<s32>(kInfo + 4 * i), want[i]) << "field " << i;
    EXPECT_EQ(m.peek<u32>(kInfo + 56), 0u);
  }

  fs::path dir_;
  fs::path old_cwd_;
};

// The order in handles matters below: entries 0 to 3 are the libraries, 4 to 8 the fonts on the
// first library, and 9 to 12 the fonts on the second.
TEST_F(FontService, LibrariesAndFontsLiveInFixedSlots) {
  m.poke<u32>(kErr, 0x12345678);
  EXPECT_EQ(logged(hle_sceFontNewLib, 0, kErr), "[hle] sceFontNewLib(NULL) -> ERR_ARG\n");
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrArg);

  std::vector<u32> handles;
  std::string log = capture_stdout([&] {
    for (int i = 0; i < 4; ++i) handles.push_back(call(hle_sceFontNewLib, kParams, kErr));
  });
  EXPECT_EQ(handles[0], 0xF0000101u);
  // The four calls each log a line; the first is enough to check the text.
  EXPECT_EQ(log.substr(0, log.find('\n')), "[hle] sceFontNewLib(initRec=08a4b4cc) -> lib f0000101");
  EXPECT_EQ(m.peek<u32>(kErr), 0u);
  EXPECT_EQ(logged(hle_sceFontNewLib, kParams, kErr), "[hle] sceFontNewLib: no free library slot (max 4)\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrNoMemory);

  // Nine fonts over two libraries; the tenth is refused. An error address of 0 is not written.
  const u32 lib = handles[0];
  // The low byte of a handle counts through libraries and fonts together: after four libraries the
  // first font ends in 05. The refused fifth library used up no number.
  EXPECT_EQ(logged(hle_sceFontOpen, lib, 3, 1, kErr),
            "[hle] sceFontOpen(lib=f0000101, index=3, mode=1) -> font f0000205\n");
  handles.push_back(m.ctx.r[R_V0]);
  capture_stdout([&] {
    // With the font opened above, i = 1 to 4 brings the first library to five fonts, and i = 5 to
    // 8 puts four on the second, which makes nine.
    for (int i = 1; i < 9; ++i) handles.push_back(call(hle_sceFontOpen, i < 5 ? lib : handles[1], 0, 0, 0));
  });
  m.poke<u32>(kErr, 0);
  EXPECT_EQ(logged(hle_sceFontOpen, lib, 0, 0, kErr), "[hle] sceFontOpen: 9 fonts already open (libfont.h:40)\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrTooManyOpen);
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_EQ(handles[i] >> 28, 0xFu);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
  }
  // The first library sits in slot 0, so its count can be read straight from the service's table.
  EXPECT_EQ(g_libs[0].open_fonts, 5);

  // Closing one font frees its slot; closing the library frees the rest of its fonts.
  EXPECT_EQ(logged(hle_sceFontClose, handles[4]), "[hle] sceFontClose(" + hex8(handles[4]) + ")\n");
  EXPECT_EQ(g_libs[0].open_fonts, 4);
  EXPECT_EQ(logged(hle_sceFontDoneLib, lib), "[hle] sceFontDoneLib(f0000101)\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  // This font was open when its library was closed, so its handle died with the library and a
  // later close is an argument error.
  EXPECT_EQ(logged(hle_sceFontClose, handles[5]), "[hle] sceFontClose(" + hex8(handles[5]) + ") -> ERR_ARG\n");
  EXPECT_EQ(m.ctx.r[R_V0], kFontErrArg);
  EXPECT_NE(font_by_handle(handles[9]), nullptr);  // opened on the other library
  EXPECT_EQ(logged(hle_sceFontDoneLib, lib), "[hle] sceFontDoneLib(f0000101) -> ERR_LIBID\n");
  EXPECT_EQ(m.ctx.r[R_V0], kFontErrLibId);
  EXPECT_EQ(call(hle_sceFontOpen, lib, 0, 0, kErr), 0u);
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrLibId);

  // A new library gets a new handle, never one given out before.
  u32 again = 0;
  // The only free slot is the one the first library left, so this call reuses the slot but must
  // not bring the old handle back to life.
  capture_stdout([&] { again = call(hle_sceFontNewLib, kParams, kErr); });
  for (u32 h : handles) EXPECT_NE(again, h);
}

TEST_F(FontService, EveryStyleFindsFontZero) {
  u32 lib = 0;
  capture_stdout([&] { lib = call(hle_sceFontNewLib, kParams, 0); });
  // A nonzero value is planted so that the 0 read below proves that success is written too.
  m.poke<u32>(kErr, 7);
  EXPECT_EQ(logged(hle_sceFontFindOptimumFont, lib, kStyle, kErr),
            "[hle] sceFontFindOptimumFont(lib=f0000101, style=08900010) -> index 0 (the system default font)\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  EXPECT_EQ(m.peek<u32>(kErr), 0u);
  // Failure is reported as 0xFFFFFFFF, since 0 is a valid font index here.
  EXPECT_EQ(call(hle_sceFontFindOptimumFont, lib, 0, kErr), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrArg);
  EXPECT_EQ(logged(hle_sceFontFindOptimumFont, lib + 1, kStyle, kErr),
            "[hle] sceFontFindOptimumFont(f0000102) -> ERR_LIBID\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kErr), kFontErrLibId);
}

TEST_F(FontService, BadFontOrRecordIsAnArgumentError) {
  const u32 font = open_font();
  EXPECT_EQ(logged(hle_sceFontGetFontInfo, font, 0), "[hle] sceFontGetFontInfo(f0000202, 00000000) -> ERR_ARG\n");
  EXPECT_EQ(m.ctx.r[R_V0], kFontErrArg);
  EXPECT_EQ(logged(hle_sceFontGetFontInfo, 0x1234, kInfo), "[hle] sceFontGetFontInfo(00001234, 08900100) -> ERR_ARG\n");
  // The code is logged by its low 16 bits, so 0x10041 appears as U+0041.
  EXPECT_EQ(logged(hle_sceFontGetCharInfo, 0x1234, 0x10041, kInfo),
            "[hle] sceFontGetCharInfo(00001234, U+0041, 08900100) -> ERR_ARG\n");
  EXPECT_EQ(m.ctx.r[R_V0], kFontErrArg);
  EXPECT_EQ(logged(hle_sceFontGetCharGlyphImage, font, 0x65E5, 0),
            "[hle] sceFontGetCharGlyphImage(f0000202, U+65E5, 00000000) -> ERR_ARG\n");
  EXPECT_EQ(m.ctx.r[R_V0], kFontErrArg);
}

TEST_F(FontService, WithoutFontFilesTextLaysOutAndDrawsBlank) {
  // The test's folder is empty, so neither this font folder nor build/ exists.
  ScopedEnv env("KESTRIN_FONTDIR", "font");
  const u32 font = open_font();
  // The filler covers the whole record, so a field that should be zero must really be written as
  // zero.
  for (u32 i = 0; i < 264; i += 4) m.poke<u32>(kInfo + i, 0xEEEEEEEE);
  // The line about the font files appears here and not in open_font's swallowed log, because the
  // search happens at the first request for font data.
  EXPECT_EQ(logged(hle_sceFontGetFontInfo, font, kInfo),
            "[hle] libfont: PGF fonts ltn0=MISSING jpn0=MISSING\n"
            "[hle] sceFontGetFontInfo(font=f0000202) -> 16x20, 4 bpp, 256 chars\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  // The same ten measures come twice, first as integers in 1/64 pixel and then as floats in
  // pixels: 1280 / 64 = 20.
  const s32 fixed[10] = {1024, 1280, 1024, -256, 0, 1024, 0, 1024, 512, 1280};
  const f32 px[10] = {16, 20, 16, -4, 0, 16, 0, 16, 8, 20};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(m.peek<s32>(kInfo + 4 * i), fixed[i]) << i;
    EXPECT_EQ(m.peek<f32>(kInfo + 40 + 4 * i), px[i]) << i;
  }
  EXPECT_EQ(m.peek<u16>(kInfo + 80), 16);
  EXPECT_EQ(m.peek<u16>(kInfo + 82), 20);
  EXPECT_EQ(m.peek<u32>(kInfo + 84), 256u);
  EXPECT_EQ(m.peek<u32>(kInfo + 88), 0u);
  EXPECT_EQ(m.peek<f32>(kInfo + 92), 20.0f);
  EXPECT_EQ(m.peek<f32>(kInfo + 104), 128.0f);
  EXPECT_EQ(m.peek<u32>(kInfo + 108), 0u);
  const u16 style[6] = {1, 1, 0, 2, 0, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.peek<u16>(kInfo + 112 + 2 * i), style[i]) << i;
  EXPECT_EQ(m.peek_str(kInfo + 124), "kestrin-latin");
  // The name has 13 characters, so its terminator lies at 124 + 13 = 137.
  EXPECT_EQ(m.peek<u8>(kInfo + 137), 0);
  EXPECT_EQ(m.peek<u8>(kInfo + 188), 0);
  EXPECT_EQ(m.peek<u32>(kInfo + 260), 4u);  // bits per pixel, then zero padding

  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kInfo + i, 0xEEEEEEEE);
  EXPECT_EQ(logged(hle_sceFontGetCharInfo, font, 'A', kInfo), "");
  expect_fixed_char_info();

  // The no-font line comes once, at the first glyph request; the buffer is never touched.
  glyph_image(2, 10 * 64 + 32, -(3 * 64 + 16));
  EXPECT_EQ(logged(hle_sceFontGetCharGlyphImage, font, 'A', kImage),
            "[hle] sceFontGetCharGlyphImage: kestrin has no font data -- the PSP's system fonts live in console flash "
            "and are not ours to ship. Text will lay out correctly and draw blank. First call: U+0041 into buffer "
            "08910000 (fmt=2, 16x8, stride=16, pen=10.50,-3.-25)\n");
  EXPECT_EQ(m.ctx.r[R_V0], 0u);
  EXPECT_EQ(logged(hle_sceFontGetCharGlyphImage, font, 'B', kImage), "");
  EXPECT_EQ(buf(256), std::vector<u8>(256, 0x55));
}

TEST_F(FontService, GlyphsComeFromTheLatinFontThenTheJapanese) {
  write_font_file("fonts/ltn0.pgf", pgf_write(sample_font()).bytes);
  write_font_file("fonts/jpn0.pgf", pgf_write(japanese_font()).bytes);
  ScopedEnv env("KESTRIN_FONTDIR", "fonts");
  const u32 font = open_font();
  EXPECT_EQ(logged(hle_sceFontGetFontInfo, font, kInfo),
            "[hle] libfont: PGF fonts ltn0=loaded jpn0=loaded\n"
            "[hle] sceFontGetFontInfo(font=f0000202) -> PGF metrics\n");
  EXPECT_EQ(m.peek<u16>(kInfo + 80), 17);  // the Latin font's header
  // The sample font holds glyphs 0 to 40, so 41 in all.
  EXPECT_EQ(m.peek<u32>(kInfo + 84), 41u);
  EXPECT_EQ(m.peek<u32>(kInfo + 92), 0u);

  EXPECT_EQ(call(hle_sceFontGetCharInfo, font, 'A', kInfo), 0u);
  EXPECT_EQ(m.peek<u32>(kInfo), 3u);
  // The advance stored in the record of 'A', in place of the fixed cell's 512.
  EXPECT_EQ(m.peek<s32>(kInfo + 48), 256);
  EXPECT_EQ(call(hle_sceFontGetCharInfo, font, 'J', kInfo), 0u);
  EXPECT_EQ(m.peek<u32>(kInfo), 2u);
  // A space has an empty glyph, and 'E' no glyph in either font: both get the fixed cell.
  for (u32 code : {0x20u, u32{'E'}}) {
    EXPECT_EQ(call(hle_sceFontGetCharInfo, font, code, kInfo), 0u);
    expect_fixed_char_info();
  }

  // Format 2 stores one byte per pixel, with the 4-bit value repeated in both halves: 8 becomes
  // 0x88. A pixel of value 0 is written as 0x00, while bytes past the glyph's width keep 0x55.
  // With the pen at 0 the first pixel lands in the first byte, although 'A' has a left offset of
  // -2.
  const struct {
    u32 code;
    std::vector<u8> row0;
  } draws[] = {
      {'A', {0xFF, 0x88, 0x00, 0x55}},  {0x10041, {0xFF, 0x88, 0x00, 0x55}},  // the code's low 16 bits
      {'J', {0x77, 0x77, 0x55, 0x55}},  {0x65E5, {0xEE, 0x55, 0x55, 0x55}},
      {0x20, {0x55, 0x55, 0x55, 0x55}}, {'C', {0x55, 0x55, 0x55, 0x55}},  // undrawable
      {'E', {0x55, 0x55, 0x55, 0x55}},
  };
  for (const auto& d : draws) {
    glyph_image(2, 0, 0);
    EXPECT_EQ(logged(hle_sceFontGetCharGlyphImage, font, d.code, kImage), "") << std::hex << d.code;
    EXPECT_EQ(m.ctx.r[R_V0], 0u);
    EXPECT_EQ(buf(4), d.row0) << std::hex << d.code;
  }
}

TEST_F(FontService, FontFilesAreFoundInTheFolderThenInBuild) {
  // Only the Japanese font: the font info comes from it.
  write_font_file("fonts/jpn0.pgf", pgf_write(japanese_font()).bytes);
  {
    ScopedEnv env("KESTRIN_FONTDIR", "fonts");
    const u32 font = open_font();
    EXPECT_EQ(logged(hle_sceFontGetCharInfo, font, 'A', kInfo), "[hle] libfont: PGF fonts ltn0=MISSING jpn0=loaded\n");
    // Width 1 is the Japanese 'A'; the Latin one would give 3.
    EXPECT_EQ(m.peek<u32>(kInfo), 1u);
    capture_stdout([&] { call(hle_sceFontGetFontInfo, font, kInfo); });
    EXPECT_EQ(m.peek<u16>(kInfo + 80), 24);
    // Loaded once per run: a file that appears later is not seen.
    write_font_file("fonts/ltn0.pgf", pgf_write(sample_font()).bytes);
    // 'D' exists only in the Latin font, so the fixed cell shows that the new file was not picked
    // up.
    EXPECT_EQ(logged(hle_sceFontGetCharInfo, font, 'D', kInfo), "");
    expect_fixed_char_info();
  }

  // A damaged font in the folder is named with the reason, and build/ is tried next.
  font_service_reset();
  std::vector<u8> damaged = pgf_write(sample_font()).bytes;
  damaged.resize(300);
  write_font_file("fonts/ltn0.pgf", damaged);
  write_font_file("build/ltn0.pgf", pgf_write(sample_font(3)).bytes);
  {
    ScopedEnv env("KESTRIN_FONTDIR", "fonts");
    const u32 font = open_font();
    EXPECT_EQ(logged(hle_sceFontGetCharInfo, font, 'D', kInfo),
              "[hle] libfont: fonts/ltn0.pgf refused: the file is 300 bytes, shorter than a font header\n"
              "[hle] libfont: PGF fonts ltn0=loaded jpn0=loaded\n");
    // The 8-pixel 'D' comes from the copy in build/, while the Japanese font still comes from the
    // named folder.
    EXPECT_EQ(m.peek<u32>(kInfo), 8u);
  }

  // Without the variable only build/ is looked at.
  font_service_reset();
  fs::remove("build/ltn0.pgf");
  {
    ScopedEnv env("KESTRIN_FONTDIR", nullptr);
    const u32 font = open_font();
    // fonts/jpn0.pgf is still on disk, so its MISSING shows that the folder is no longer searched.
    EXPECT_EQ(logged(hle_sceFontGetCharInfo, font, 'D', kInfo), "[hle] libfont: PGF fonts ltn0=MISSING jpn0=MISSING\n");
  }
}

}  // namespace
