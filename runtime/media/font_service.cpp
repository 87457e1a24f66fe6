/*
 * Answers the guest's font calls from two small slot tables and at most two loaded PGF fonts. A
 * game takes a library handle, opens fonts under it and passes a font handle to the metric and
 * glyph calls, which check it and then load the files on first use. The handle selects no
 * typeface: for a character, its code alone decides between the Latin and the Japanese font. When
 * neither serves, metrics fall back to fixed figures and the glyph buffer is left as it was.
 * font_service_reset returns everything to the start-up state.
 */
#include "runtime/media/font_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/platform/switches.h"

FontLibSlot g_libs[kFontMaxLibs];
FontSlot g_fonts[kFontMaxFonts];
u32 g_next_handle = 1;
s32 g_reported_blank = 0;

namespace {

PgfFont* s_pgf_ltn = nullptr;
PgfFont* s_pgf_jpn = nullptr;
bool s_pgf_tried = false;

// Library and font handles come from one counter, offset so that both kinds have 0xF in
// their top four bits and a library's handle never looks like a small integer.
u32 new_lib_handle() { return g_next_handle++ - 0x0FFFFF00u; }
// With the counter at 1, a library gets 0xF0000101; a font opened next takes 2 and gets
// 0xF0000202.
u32 new_font_handle() { return g_next_handle++ - 0x0FFFFE00u; }

// The in_use test matters because a cleared slot holds handle 0, which a guest passing 0 would
// otherwise match.
FontLibSlot* lib_by_handle(u32 handle) {
  for (auto& l : g_libs)
    if (l.in_use && l.handle == handle) return &l;
  return nullptr;
}

// The guest may pass address 0 when it does not want the code, so nothing is written then.
void put_error(u8* ram, u32 addr, u32 code) {
  if (addr) store<u32>(ram, addr, code);
}

// Opens name from KESTRIN_FONTDIR, else from build/. A file that is there but cannot be
// used is named in the log with the reason.
PgfFont* open_font(const char* name) {
  std::string tries[2];
  int n = 0;
  const char* dir = switch_value(Switch::KESTRIN_FONTDIR);
  // An empty KESTRIN_FONTDIR counts as unset; otherwise a path such as "/ltn0.pgf" would be tried.
  if (dir && dir[0]) tries[n++] = std::string(dir) + "/" + name;
  tries[n++] = std::string("build/") + name;
  for (int i = 0; i < n; ++i) {
    if (PgfFont* f = pgf_open(tries[i].c_str())) return f;
    // The error_code overload keeps exists from throwing on a path that cannot be examined. A
    // refused file does not end the search, so build/ is still tried.
    std::error_code ec;
    if (std::filesystem::exists(tries[i], ec))
      hle_log("[hle] libfont: %s refused: %s", tries[i].c_str(), pgf_last_error());
  }
  return nullptr;
}

// The font that draws code: the Latin font when it has the character, else the Japanese.
const PgfFont* font_for(u32 code) {
  if (s_pgf_ltn && pgf_has_char(s_pgf_ltn, code)) return s_pgf_ltn;
  if (s_pgf_jpn && pgf_has_char(s_pgf_jpn, code)) return s_pgf_jpn;
  return nullptr;
}

// Writes only the fields that have a value; the caller has zeroed the whole 264-byte record, so
// the gaps read as 0.
void fill_fixed_font_info(u8* ram, u32 a) {
  // A 16 x 20 pixel font: 26.6 maxima, then the same in pixels.
  static constexpr s32 k_fixed[10] = {1024, 1280, 1024, -256, 0, 1024, 0, 1024, 512, 1280};
  for (int i = 0; i < 10; ++i) {
    store<s32>(ram, a + 4 * i, k_fixed[i]);
    // Dividing by 64 turns 26.6 into pixels: 1280 becomes 20.0 and -256 becomes -4.0.
    store<f32>(ram, a + 40 + 4 * i, static_cast<f32>(k_fixed[i]) / 64.0f);
  }
  store<u16>(ram, a + 80, 16);
  store<u16>(ram, a + 82, 20);
  store<u32>(ram, a + 84, 256);
  store<u32>(ram, a + 88, 0);
  store<f32>(ram, a + 92, 20.0f);
  store<f32>(ram, a + 96, 20.0f);
  store<f32>(ram, a + 100, 128.0f);
  store<f32>(ram, a + 104, 128.0f);
  store<f32>(ram, a + 108, 0.0f);
  store<u16>(ram, a + 112, 1);  // family
  store<u16>(ram, a + 114, 1);  // style
  store<u16>(ram, a + 116, 0);  // sub-style
  store<u16>(ram, a + 118, 2);  // language
  store<u16>(ram, a + 120, 0);  // region
  store<u16>(ram, a + 122, 2);  // country
  static const char k_name[] = "kestrin-latin";
  guest_write(ram, a + 124, k_name, sizeof k_name);
  store<u8>(ram, a + 260, 4);
}

// Fills 15 words, 60 bytes, the same span the caller clears. The 26.6 entries agree with the cell:
// 1024 (16 pixels) above the baseline and 256 (4) below make 1280 (20).
void fill_fixed_char_info(u8* ram, u32 a) {
  // An 8 x 20 cell with its baseline 16 pixels down.
  static constexpr s32 k_fixed[14] = {8, 20, 0, 16, 512, 1280, 1024, -256, 0, 1024, 0, 1024, 512, 1280};
  for (int i = 0; i < 14; ++i) store<s32>(ram, a + 4 * i, k_fixed[i]);
  store<u32>(ram, a + 56, 0);
}

}  // namespace

// The pointer leads into g_fonts itself and stays meaningful only until the font is closed, its
// library is released or the service is reset.
FontSlot* font_by_handle(u32 handle) {
  for (auto& f : g_fonts)
    if (f.in_use && f.handle == handle) return &f;
  return nullptr;
}

void font_load() {
  if (s_pgf_tried) return;
  // Set before the files are opened, so missing fonts are searched for and logged once, not at
  // every glyph.
  s_pgf_tried = true;
  s_pgf_ltn = open_font("ltn0.pgf");
  s_pgf_jpn = open_font("jpn0.pgf");
  hle_log("[hle] libfont: PGF fonts ltn0=%s jpn0=%s", s_pgf_ltn ? "loaded" : "MISSING",
          s_pgf_jpn ? "loaded" : "MISSING");
}

const PgfFont* font_latin() { return s_pgf_ltn; }
const PgfFont* font_japanese() { return s_pgf_jpn; }

// Pointers obtained earlier from font_latin or font_japanese are dead after this. The counter
// restarts too, so handles issued before the reset can be issued again.
void font_service_reset() {
  pgf_free(s_pgf_ltn);
  pgf_free(s_pgf_jpn);
  s_pgf_ltn = s_pgf_jpn = nullptr;
  s_pgf_tried = false;
  g_reported_blank = 0;
  g_next_handle = 1;
  for (auto& l : g_libs) l = FontLibSlot{};
  for (auto& f : g_fonts) f = FontSlot{};
}

OS_HANDLER(sceFontNewLib, u32, u32 params, Ptr<s32> err) {
  if (!params) {
    put_error(g_ram, err, kFontErrArg);
    hle_log("[hle] sceFontNewLib(NULL) -> ERR_ARG");
    return 0;
  }
  // The parameter record (allocation callbacks and their user word) is not needed: glyphs
  // are rendered straight into the game's buffers with host memory.
  for (auto& l : g_libs) {
    if (l.in_use) continue;
    // The record starts with no open fonts; sceFontOpen and sceFontClose keep that count.
    l = FontLibSlot{1, new_lib_handle(), 0};
    put_error(g_ram, err, 0);
    hle_log("[hle] sceFontNewLib(initRec=%08x) -> lib %08x", params, l.handle);
    return l.handle;
  }
  put_error(g_ram, err, kFontErrNoMemory);
  hle_log("[hle] sceFontNewLib: no free library slot (max %d)", kFontMaxLibs);
  return 0;
}

OS_HANDLER(sceFontDoneLib, s32, u32 lib) {
  FontLibSlot* l = lib_by_handle(lib);
  if (!l) {
    hle_log("[hle] sceFontDoneLib(%08x) -> ERR_LIBID", lib);
    return kFontErrLibId;
  }
  // Fonts still open under the library are closed with it; left alone they would go on holding
  // some of the nine slots. Their count needs no update, as the library's slot is cleared next.
  for (auto& f : g_fonts)
    if (f.in_use && f.lib == lib) f = FontSlot{};
  *l = FontLibSlot{};
  hle_log("[hle] sceFontDoneLib(%08x)", lib);
  return 0;
}

OS_HANDLER(sceFontFindOptimumFont, s32, u32 lib, u32 style, Ptr<s32> err) {
  if (!lib_by_handle(lib)) {
    put_error(g_ram, err, kFontErrLibId);
    hle_log("[hle] sceFontFindOptimumFont(%08x) -> ERR_LIBID", lib);
    return -1;
  }
  // The style record is checked for null but its contents are not read.
  if (!style) {
    put_error(g_ram, err, kFontErrArg);
    return -1;
  }
  // There is one font family (the files read for every font), so every style gets index 0.
  put_error(g_ram, err, 0);
  hle_log("[hle] sceFontFindOptimumFont(lib=%08x, style=%08x) -> index 0 (the system default font)", lib, style);
  return 0;
}

// Only reserves a slot: index is stored and mode logged, neither is checked, and no file is read
// here. A failure returns 0, with the reason in err.
OS_HANDLER(sceFontOpen, u32, u32 lib, u32 index, u32 mode, Ptr<s32> err) {
  FontLibSlot* l = lib_by_handle(lib);
  if (!l) {
    put_error(g_ram, err, kFontErrLibId);
    hle_log("[hle] sceFontOpen(%08x) -> ERR_LIBID", lib);
    return 0;
  }
  for (auto& f : g_fonts) {
    if (f.in_use) continue;
    f = FontSlot{1, new_font_handle(), lib, index};
    ++l->open_fonts;
    put_error(g_ram, err, 0);
    hle_log("[hle] sceFontOpen(lib=%08x, index=%d, mode=%u) -> font %08x", lib, static_cast<s32>(index), mode,
            f.handle);
    return f.handle;
  }
  put_error(g_ram, err, kFontErrTooManyOpen);
  hle_log("[hle] sceFontOpen: %d fonts already open (libfont.h:40)", kFontMaxFonts);
  return 0;
}

OS_HANDLER(sceFontClose, s32, u32 font) {
  FontSlot* f = font_by_handle(font);
  if (!f) {
    hle_log("[hle] sceFontClose(%08x) -> ERR_ARG", font);
    return kFontErrArg;
  }
  // The library is looked up before the font's slot is cleared, since f->lib is lost after that.
  FontLibSlot* l = lib_by_handle(f->lib);
  if (l && l->open_fonts > 0) --l->open_fonts;
  *f = FontSlot{};
  hle_log("[hle] sceFontClose(%08x)", font);
  return 0;
}

OS_HANDLER(sceFontGetFontInfo, s32, u32 font, u32 info) {
  if (!info || !font_by_handle(font)) {
    hle_log("[hle] sceFontGetFontInfo(%08x, %08x) -> ERR_ARG", font, info);
    return kFontErrArg;
  }
  font_load();
  // Clears 66 words, so no old guest data shows through in fields that are not filled.
  for (u32 i = 0; i < 264; i += 4) store<u32>(g_ram, info + i, 0);
  // One font describes the whole family, the Latin one if loaded, whichever handle was passed.
  const PgfFont* pgf = s_pgf_ltn ? s_pgf_ltn : s_pgf_jpn;
  if (pgf) {
    pgf_get_font_info(g_ram, pgf, info);
    hle_log("[hle] sceFontGetFontInfo(font=%08x) -> PGF metrics", font);
  } else {
    fill_fixed_font_info(g_ram, info);
    hle_log("[hle] sceFontGetFontInfo(font=%08x) -> %dx%d, %d bpp, %d chars", font, 16, 20, 4, 256);
  }
  return 0;
}

OS_HANDLER(sceFontGetCharInfo, s32, u32 font, u32 char_code, u32 info) {
  // Only the low 16 bits count: 0x10041 is treated as U+0041.
  const u32 code = char_code & 0xFFFF;
  if (!info || !font_by_handle(font)) {
    hle_log("[hle] sceFontGetCharInfo(%08x, U+%04X, %08x) -> ERR_ARG", font, code, info);
    return kFontErrArg;
  }
  font_load();
  const PgfFont* pgf = font_for(code);
  // The fixed cell also covers a font that has the character but fails to give its metrics;
  // clearing first removes anything already written.
  if (!pgf || !pgf_get_char_info(g_ram, pgf, code, 0, info)) {
    for (u32 i = 0; i < 60; i += 4) store<u32>(g_ram, info + i, 0);
    fill_fixed_char_info(g_ram, info);
  }
  return 0;
}

OS_HANDLER(sceFontGetCharGlyphImage, s32, u32 font, u32 char_code, u32 image) {
  const u32 code = char_code & 0xFFFF;
  if (!image || !font_by_handle(font)) {
    hle_log("[hle] sceFontGetCharGlyphImage(%08x, U+%04X, %08x) -> ERR_ARG", font, code, image);
    return kFontErrArg;
  }
  font_load();
  // Codes up to 0x20, the space and the controls, have nothing to draw.
  const PgfFont* pgf = code > 0x20 ? font_for(code) : nullptr;
  if (pgf) {
    pgf_draw_glyph(g_ram, pgf, code, 0, image);
  } else if (!s_pgf_ltn && !s_pgf_jpn && !g_reported_blank) {
    g_reported_blank = 1;
    // The pen is in 26.6 and is logged with two decimals: 100 gives 100 / 64 = 1 and 36 * 100 / 64
    // = 56, so 1.56.
    const s32 pen_x = load<s32>(g_ram, image + 4), pen_y = load<s32>(g_ram, image + 8);
    hle_log(
        "[hle] sceFontGetCharGlyphImage: kestrin has no font data -- the PSP's system fonts live in console "
        "flash and are not ours to ship. Text will lay out correctly and draw blank. First call: U+%04X into "
        "buffer %08x (fmt=%u, %ux%u, stride=%u, pen=%d.%02d,%d.%02d)",
        code, load<u32>(g_ram, image + 20), load<u32>(g_ram, image), load<u16>(g_ram, image + 12),
        load<u16>(g_ram, image + 14), load<u16>(g_ram, image + 16), pen_x / 64, (pen_x % 64) * 100 / 64, pen_y / 64,
        (pen_y % 64) * 100 / 64);
  }
  return 0;
}
