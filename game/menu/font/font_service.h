// The system-font glyph service. Once per language load it opens the system font library with
// a general and a Hangul font, renders every character of a glyph request into the message
// glyph cache (16 x 16 four-bit cells, two to a 32-texel row) on a glyph thread while the
// loading screen runs, records each glyph's width and two flags, and closes the fonts again.
// It also binds the sprite fonts' resources the 2-D text uses: the two font textures, the
// seven glyph-record tables and the font palette, straight and reversed.
//
// The palettes the GE reads, and the message pages' two sub-list buffers, lie in one block of
// the game heap taken at the text's first use (text_ge_block): GE addresses have 28 bits.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/text.h"

// ---- the font library's records (its own layouts) -----------------------------------------

// sceFontNewLib's initialisation record: user data, font count, cache and the callbacks.
struct GUEST_RECORD FontNewLibParams {
  u32 userData;      // +0
  u32 numFonts;      // +4
  u32 cacheData;     // +8
  u32 allocFunc;     // +12
  u32 freeFunc;      // +16
  u32 openFunc;      // +20
  u32 closeFunc;     // +24
  u32 readFunc;      // +28
  u32 seekFunc;      // +32
  u32 errorFunc;     // +36
  u32 ioFinishFunc;  // +40
};
GUEST_LAYOUT(FontNewLibParams, 44, (userData, 0), (numFonts, 4), (cacheData, 8), (allocFunc, 12), (freeFunc, 16),
             (openFunc, 20), (closeFunc, 24), (readFunc, 28), (seekFunc, 32), (errorFunc, 36), (ioFinishFunc, 40));

// A font style asked of sceFontFindOptimumFont.
struct GUEST_RECORD FontStyle {
  f32 fontH;              // +0
  f32 fontV;              // +4
  f32 fontHRes;           // +8
  f32 fontVRes;           // +12
  f32 fontWeight;         // +16
  u16 fontFamily;         // +20
  u16 fontStyle;          // +22
  u16 fontStyleSub;       // +24
  u16 fontLanguage;       // +26
  u16 fontRegion;         // +28
  u16 fontCountry;        // +30
  char fontName[64];      // +32
  char fontFileName[64];  // +96
  u32 fontAttributes;     // +160
  u32 fontExpire;         // +164
};
GUEST_LAYOUT(FontStyle, 168, (fontH, 0), (fontV, 4), (fontHRes, 8), (fontVRes, 12), (fontWeight, 16), (fontFamily, 20),
             (fontStyle, 22), (fontStyleSub, 24), (fontLanguage, 26), (fontRegion, 28), (fontCountry, 30),
             (fontName, 32), (fontFileName, 96), (fontAttributes, 160), (fontExpire, 164));

// The font information record; the service reads the maximum ascender (26.6 fixed point).
struct GUEST_RECORD FontInfo {
  s32 maxGlyphWidth;   // +0
  s32 maxGlyphHeight;  // +4
  s32 maxAscender;     // +8
  u8 _12[252];
};
GUEST_LAYOUT(FontInfo, 264, (maxGlyphWidth, 0), (maxGlyphHeight, 4), (maxAscender, 8), (_12, 12));

// A character's metrics; the service reads the bitmap's left and top (pixels).
struct GUEST_RECORD FontCharInfo {
  s32 bitmapWidth;   // +0
  s32 bitmapHeight;  // +4
  s32 bitmapLeft;    // +8
  s32 bitmapTop;     // +12
  u8 _16[44];
};
GUEST_LAYOUT(FontCharInfo, 60, (bitmapWidth, 0), (bitmapHeight, 4), (bitmapLeft, 8), (bitmapTop, 12), (_16, 16));

// Where sceFontGetCharGlyphImage renders: pixel format, pen position (26.6), the buffer.
struct GUEST_RECORD FontGlyphImage {
  u32 pixelFormat;   // +0  0: four bits a pixel, the left pixel in the low nibble
  s32 xPos64;        // +4
  s32 yPos64;        // +8
  u16 bufWidth;      // +12
  u16 bufHeight;     // +14
  u16 bytesPerLine;  // +16
  u16 _18;
  u32 buffer;  // +20
};
GUEST_LAYOUT(FontGlyphImage, 24, (pixelFormat, 0), (xPos64, 4), (yPos64, 8), (bufWidth, 12), (bufHeight, 14),
             (bytesPerLine, 16), (_18, 18), (buffer, 20));

// ---- the game's records -------------------------------------------------------------------

// A glyph request, found by name in the registry: n character codes (UCS-2) from +12.
struct GUEST_RECORD GlyphRequest {
  u8 _0[8];      // +0 not read
  s32 count;     // +8
  u16 codes[2];  // +12 count of them
};
GUEST_LAYOUT(GlyphRequest, 16, (_0, 0), (count, 8), (codes, 12));
using GlyphRequestP = Ptr<GlyphRequest>;

// The two colours a message text is drawn with (R in the low byte, A in the high).
struct GUEST_RECORD MesColourPair {
  u32 main;   // +0
  u32 shade;  // +4
};
GUEST_LAYOUT(MesColourPair, 8, (main, 0), (shade, 4));
using MesColourPairP = Ptr<MesColourPair>;

// The game's font and text service state; the message renderer is handed its first 8 bytes.
struct GUEST_RECORD FontSvc {
  MesColourPair colours;  // +0
  u8 _8[8];
};
GUEST_LAYOUT(FontSvc, 16, (colours, 0), (_8, 8));
using FontSvcP = Ptr<FontSvc>;

// Where the GE-read data of the text lies: one block of the game heap, taken at first use.
struct GUEST_RECORD TextGeBlock {
  u32 block;                // +0  the heap block; 0 until the first use
  u32 pageBuffers[2];       // +4  the typed messages' page sub-lists, 32 KB each
  u32 fontPalette;          // +12 g_FontPalette: 16 colours of the main font texture
  u32 fontPaletteInverted;  // +16 g_FontPaletteInverted: the same, reversed
  u32 stylePalette;         // +20 style 1's normal palette
  u32 styleHighlight;       // +24 style 1's highlight palette
  u32 mesPalette;           // +28 the message glyphs' palette
};
GUEST_LAYOUT(TextGeBlock, 32, (block, 0), (pageBuffers, 4), (fontPalette, 12), (fontPaletteInverted, 16),
             (stylePalette, 20), (styleHighlight, 24), (mesPalette, 28));

inline constexpr u32 kGlyphCacheBytes = 0x40000;
inline constexpr s32 kGlyphCacheGlyphs = 2048;
inline constexpr u32 kMesPageBufferBytes = 0x8000;
inline constexpr u8 kGlyphAttrWidth = 0x3F;
inline constexpr u8 kGlyphAttrLowered = 0x40;
inline constexpr u8 kGlyphAttrNarrow = 0x80;

// ---- globals ------------------------------------------------------------------------------
GUEST_VAR(provisional::g_FontLib, u32, g_FontLib);
GUEST_VAR(provisional::g_FontHandle, u32[2], g_FontHandle);  // [0] general, [1] Hangul
GUEST_VAR(provisional::g_FontInfo, FontInfo[2], g_FontInfo);
GUEST_VAR(provisional::g_FontState, s32, g_FontState);  // 1 while the glyph thread works
GUEST_VAR(provisional::g_MesGlyphCache, u32, g_MesGlyphCache);
GUEST_VAR(provisional::g_MesGlyphAttr, u8[kGlyphCacheGlyphs], g_MesGlyphAttr);
GUEST_VAR(provisional::g_FontTextureIds, s16[2], g_FontTextureIds);
GUEST_VAR(provisional::g_FontGlyphTables, u32[7], g_FontGlyphTables);
GUEST_VAR(provisional::g_FontSvc, FontSvc, g_FontSvc);
GUEST_VAR_ALIAS(g_FontSvc, g_TextContext);
GUEST_VAR(provisional::g_TextGeBlock, TextGeBlock, g_TextGeBlock);

// The font library's initialisation template (its callbacks: Pool_ScratchAlloc and
// Pool_ScratchFree for memory).
GUEST_VAR(0x08a4b4cc, FontNewLibParams, k_FontLibTemplate);
// Chosen: the thread's and the cache entry's names, the glyph-table resource ids, and which
// codes 138..222 are rendered 3 pixels lower (the tall accented capitals).
GUEST_VAR(provisional::k_FontThreadName, char[32], k_FontThreadName);
GUEST_VAR(provisional::k_FontCacheName, char[16], k_FontCacheName);
GUEST_VAR(provisional::k_FontGlyphTableIds, s32[7], k_FontGlyphTableIds);
inline constexpr s32 kFontLoweredFirst = 138, kFontLoweredLast = 222;
GUEST_VAR(provisional::k_FontLoweredCodes, u8[kFontLoweredLast - kFontLoweredFirst + 1], k_FontLoweredCodes);

inline constexpr s32 kFontNamesResource = 86;  // two 16-byte texture names after a 4-byte header
inline constexpr f32 kFontSize = 16.0f;        // chosen: the fonts' fontH
inline constexpr s32 kFontLoweredPixels = 3;
inline constexpr s32 kGlyphThreadStack = 0x4000;
inline constexpr u32 kGlyphThreadArgBytes = 32;
inline constexpr u32 kGlyphRenderBytes = 512;
inline constexpr u32 kGlyphPaceUs = 20;

// ---- functions ----------------------------------------------------------------------------
// State 0, the fonts opened at base, the sprite fonts' resources bound; returns 1.
GAME_FN(provisional::Font_Init, Font_Init, s32, FontSvcP svc, u32 base);
// Opens the library (its scratch memory from base) and the general and Hangul fonts.
GAME_FN(0x089cbcac, FontSvc_Open, void, u32 base);
// Closes both fonts and the library; sceFontDoneLib's result.
GAME_FN(provisional::FontSvc_Close, FontSvc_Close, s32);
GAME_FN(provisional::Font_Shutdown, Font_Shutdown, s32, FontSvcP svc);
// Renders the named request: on the glyph thread (threaded) or before returning.
GAME_FN(provisional::Font_StartGlyphThread, Font_StartGlyphThread, void, FontSvcP svc, Ptr<const char> request,
        s32 threaded);
GAME_FN(provisional::Font_GetState, Font_GetState, s32, FontSvcP svc);
// The glyph thread: the request name in its argument buffer.
GAME_FN(provisional::Font_GlyphThread, Font_GlyphThread, s32, u32 argSize, Ptr<const char> request);
GAME_REACHED_BY_ADDRESS(Font_GlyphThread);  // a thread entry
// Renders every glyph of a request into the cache; the microseconds it took.
GAME_FN(0x089ccd7c, VLM_TimedWaitLoop, u32, u32 cache, GlyphRequestP request, s32 pace);
// One rendered glyph (20 x 20 of a 16-byte-a-line buffer) reduced into a 16 x 16 cell; its width.
GAME_FN(provisional::Font_ConvertGlyph, Font_ConvertGlyph, s32, u32 cell, u32 source, s32 fixedWidth);
// A running typed message's page timer less the rounded frame delta.
GAME_FN(provisional::VLM_Timer_DecByDeltaRounded, VLM_Timer_DecByDeltaRounded, void, u32 ignored, u32 message);

// The GE block, taken from the heap and filled with the chosen palettes at the first call.
Ptr<TextGeBlock> text_ge_block(Game g);
