// The system font library (sceLibFont): font libraries and open fonts as handles, metrics
// and glyph bitmaps from the PGF files ltn0.pgf and jpn0.pgf in KESTRIN_FONTDIR (falling back
// to build/). Without either file text lays out with fixed metrics and draws blank.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"
#include "runtime/media/pgf.h"

inline constexpr int kFontMaxLibs = 4;
inline constexpr int kFontMaxFonts = 9;

inline constexpr u32 kFontErrNoMemory = 0x80460001;
inline constexpr u32 kFontErrLibId = 0x80460002;
inline constexpr u32 kFontErrArg = 0x80460003;
inline constexpr u32 kFontErrTooManyOpen = 0x80460009;

struct FontLibSlot {
  s32 in_use;
  u32 handle;
  s32 open_fonts;
};

struct FontSlot {
  s32 in_use;
  u32 handle;
  u32 lib;
  u32 index;
};

extern FontLibSlot g_libs[kFontMaxLibs];
extern FontSlot g_fonts[kFontMaxFonts];
extern u32 g_next_handle;
extern s32 g_reported_blank;

// The open font with that handle, or null.
FontSlot* font_by_handle(u32 handle);
// Loads the two font files, once per run.
void font_load();
// The loaded fonts (null when missing); font_load must have run.
const PgfFont* font_latin();
const PgfFont* font_japanese();
// Frees the fonts and forgets every library, font and handle, as at start-up (tests).
void font_service_reset();

// The OS handlers (font_service.cpp) are declared with every OS function in os_table.h.
