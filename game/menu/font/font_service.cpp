// The system-font glyph service: opening and closing the fonts, binding the sprite fonts'
// resources, the glyph thread and its rendering loop, the 20-to-16 glyph reduction, and the
// typed messages' page timer.
#include "game/menu/font/font_service.h"

#include <array>
#include <cstdio>

#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/layer/os_imports.h"
#include "game/libc/libc.h"
#include "game/world/world_helpers.h"

// ---- chosen values ------------------------------------------------------------------------
PROVISIONAL_STRING(k_FontThreadName, "FontGlyphThread");
// Renders the characters of the message texts into a glyph cache through the system font library,
// and prepares the palettes and sprite-font resources for drawing text. Font_Init opens the fonts
// over a scratch arena; Font_StartGlyphThread then runs VLM_TimedWaitLoop on a thread of its own
// or in the caller. That loop has the library draw each glyph, shrinks it with Font_ConvertGlyph
// and stores its width and flags in a byte. The loop uses the open font handles, so the fonts may
// be closed only after it ends, which g_FontState shows for the thread.
PROVISIONAL_STRING(k_FontCacheName, "MES_GLYPHCACHE");
PROVISIONAL_VALUE(k_FontGlyphTableIds, std::array<s32, 7>{87, 88, 89, 90, 91, 92, 93});
// Lowered: Š (138), Œ (140), Ž (142), Ÿ (159), À..Ö (192..214) and Ø..Ý (216..221).
PROVISIONAL_VALUE(k_FontLoweredCodes, [] {
  // Indexed by code - 138, so code 192 is entry 54; code 222 is in the table but stays 0.
  std::array<u8, kFontLoweredLast - kFontLoweredFirst + 1> t{};
  for (s32 c : {138, 140, 142, 159}) t[c - kFontLoweredFirst] = 1;
  for (s32 c = 192; c <= 221; ++c)
    if (c != 215) t[c - kFontLoweredFirst] = 1;
  return t;
}());

namespace {

// The fonts asked for: the general font and the Hangul font.
struct FontAsk {
  u16 family, style, language;
};
// The index is also the slot in g_FontHandle and g_FontInfo, and VLM_TimedWaitLoop takes slot 1
// for Hangul codes, so the order matters.
constexpr FontAsk kFontAsks[2] = {{0, 0, 1}, {1, 1, 3}};

// The Hangul font draws the compatibility jamo, parenthesised and circled Hangul, the
// syllables and the fullwidth won sign.
bool is_hangul(u32 code) {
  return (code >= 0x3131 && code <= 0x318E) || (code >= 0x3200 && code <= 0x321C) ||
         (code >= 0x3260 && code <= 0x327B) || code == 0x327F || (code >= 0xAC00 && code <= 0xD7A3) || code == 0xFFE6;
}

// Chosen palettes: white with rising coverage for style 1 and the message glyphs, a warm
// yellow for style 1's highlight.
constexpr u32 ramp(u32 rgb, u32 i) { return (i * 17) << 24 | rgb; }
// Red is the low byte, so 0x40FFFF has full red and green and little blue. ramp puts 17 times the
// index into alpha: 8 gives 136 and 15 gives 255.
constexpr u32 kStyleRgb = 0xFFFFFF, kStyleHighlightRgb = 0x40FFFF, kMesRgb = 0xFFFFFF;
constexpr u32 kPaletteBytes = 64;

}  // namespace

Ptr<TextGeBlock> text_ge_block(Game g) {
  const Ptr<TextGeBlock> t = g_TextGeBlock.ptr();
  if (t->block != 0) return t;
  // The 16 spare bytes cover rounding the start up to a multiple of 16, which skips at most 15.
  const u32 size = 2 * kMesPageBufferBytes + 5 * kPaletteBytes + 16;
  const u32 block = libc::malloc(g, size).addr();
  if (block == 0) game_fail(g, "no text block of %u bytes", size);
  const u32 at = (block + 15) & ~15u;
  // Keeps the address malloc gave, before rounding; a non-zero value also marks the block as built
  // for later calls.
  t->block = block;
  t->pageBuffers[0] = at;
  t->pageBuffers[1] = at + kMesPageBufferBytes;
  const u32 pal = at + 2 * kMesPageBufferBytes;
  t->fontPalette = pal;
  t->fontPaletteInverted = pal + kPaletteBytes;
  t->stylePalette = pal + 2 * kPaletteBytes;
  t->styleHighlight = pal + 3 * kPaletteBytes;
  t->mesPalette = pal + 4 * kPaletteBytes;
  for (u32 i = 0; i < 16; ++i) {
    // Both font palettes stay blank until Font_Init copies the texture's colours into them.
    store<u32>(t->fontPalette + 4 * i, 0);
    store<u32>(t->fontPaletteInverted + 4 * i, 0);
    store<u32>(t->stylePalette + 4 * i, ramp(kStyleRgb, i));
    store<u32>(t->styleHighlight + 4 * i, ramp(kStyleHighlightRgb, i));
    store<u32>(t->mesPalette + 4 * i, ramp(kMesRgb, i));
  }
  return t;
}

GAME_BODY(FontSvc_Open, void, u32 base) {
  GuestFrame f(g);
  const Ptr<FontNewLibParams> params = f.alloc<FontNewLibParams>();
  const Ptr<s32> error = f.alloc<s32>();
  const Ptr<FontStyle> styles = f.alloc<FontStyle>(2);
  *params = *k_FontLibTemplate;
  // The arena is reset before the library opens, because the library's memory callbacks allocate
  // from it.
  g_ScratchArena->base = base;
  g_ScratchArena->current = base;
  g_ScratchArena->marks[0] = base;
  *g_FontLib = os::sceFontNewLib(g, params.addr(), error);
  for (s32 k = 0; k < 2; ++k) {
    const Ptr<FontStyle> s = styles + k;
    libc::memset(g, s, 0, sizeof(FontStyle));
    s->fontH = kFontSize;
    s->fontFamily = kFontAsks[k].family;
    s->fontStyle = kFontAsks[k].style;
    s->fontLanguage = kFontAsks[k].language;
  }
  for (s32 k = 0; k < 2; ++k) {
    const s32 index = os::sceFontFindOptimumFont(g, *g_FontLib, (styles + k).addr(), error);
    *g_FontHandle[k] = os::sceFontOpen(g, *g_FontLib, static_cast<u32>(index), 0, error);
    os::sceFontGetFontInfo(g, *g_FontHandle[k], g_FontInfo[k].addr());
  }
}

GAME_BODY(FontSvc_Close, s32) {
  // The fonts go before the library they were opened from.
  os::sceFontClose(g, *g_FontHandle[0]);
  os::sceFontClose(g, *g_FontHandle[1]);
  return os::sceFontDoneLib(g, *g_FontLib);
}

GAME_BODY(Font_Init, s32, FontSvcP, u32 base) {
  *g_FontState = 0;
  FontSvc_Open(g, base);
  const u32 names = Res_GetById(g, kFontNamesResource) + 4;
  for (u32 c = 0; c < 2; ++c)
    *g_FontTextureIds[c] = static_cast<s16>(Res_GetByName(g, Ptr<const char>(names + 16 * c)));
  for (s32 d = 0; d < 7; ++d) *g_FontGlyphTables[d] = Res_GetById(g, *k_FontGlyphTableIds[d]) + 4;
  GuestFrame f(g);
  const Ptr<u32> palette = f.alloc<u32>();
  *palette = 0;
  Gfx_LookupTexture(g, g_Gfx.ptr(), *g_FontTextureIds[0], 0, Ptr<u32>(), palette);
  const Ptr<TextGeBlock> t = text_ge_block(g);
  for (u32 k = 0; k < 16; ++k) {
    const u32 c = load<u32>(*palette + 4 * k);
    store<u32>(t->fontPalette + 4 * k, c);
    // The reversed copy: colour 0 lands in entry 15 and colour 15 in entry 0.
    store<u32>(t->fontPaletteInverted + 4 * (15 - k), c);
  }
  return 1;
}

GAME_BODY(Font_Shutdown, s32, FontSvcP) {
  FontSvc_Close(g);
  return 1;
}

GAME_BODY(Font_GetState, s32, FontSvcP) { return *g_FontState; }

GAME_BODY(Font_StartGlyphThread, void, FontSvcP, Ptr<const char> request, s32 threaded) {
  if (threaded == 0) {
    CDI_AllocEntry(g, g_CDI_Registry.ptr(), k_FontCacheName.ptr(), kGlyphCacheBytes);
    const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), k_FontCacheName.ptr());
    // A missing registry entry is passed as 0, on which the loop returns without rendering.
    VLM_TimedWaitLoop(g, e ? e->data : 0, GlyphRequestP(Res_GetByName(g, request)), 0);
    return;
  }
  *g_FontState = 1;
  // A lower number is a higher priority, so the new thread runs ahead of its creator; the delay
  // after each glyph lets other threads in.
  const s32 id = os::sceKernelCreateThread(g, k_FontThreadName.ptr(), GAME_FN_TYPE(Font_GlyphThread)::addr,
                                           os::sceKernelGetThreadCurrentPriority(g) - 1, kGlyphThreadStack, 0, 0);
  GuestFrame f(g);
  const Ptr<char> arg = f.alloc<char>(kGlyphThreadArgBytes);
  libc::memset(g, arg, 0, kGlyphThreadArgBytes);
  // The name is cut to fit the buffer with its terminating NUL.
  if (request)
    for (u32 i = 0; i + 1 < kGlyphThreadArgBytes; ++i) {
      const char c = request[i];
      if (c == 0) break;
      arg[i] = c;
    }
  // The kernel copies the argument bytes to the new thread's stack, so the frame buffer need not
  // outlive this call.
  os::sceKernelStartThread(g, id, static_cast<s32>(kGlyphThreadArgBytes), arg.addr());
}

GAME_BODY(Font_GlyphThread, s32, u32, Ptr<const char> request) {
  CDI_AllocEntry(g, g_CDI_Registry.ptr(), k_FontCacheName.ptr(), kGlyphCacheBytes);
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), k_FontCacheName.ptr());
  VLM_TimedWaitLoop(g, e ? e->data : 0, GlyphRequestP(Res_GetByName(g, request)), 1);
  *g_FontState = 0;
  // This call does not return, so the state has to be cleared before it.
  os::sceKernelExitDeleteThread(g, 0);
  return 0;
}

GAME_BODY(VLM_TimedWaitLoop, u32, u32 cache, GlyphRequestP request, s32 pace) {
  // Mark 0 is taken again now that the fonts are open, so going back to it before each glyph drops
  // what the last glyph used and keeps what the library took on opening.
  Pool_ScratchSaveMark(g, 0);
  const u32 t0 = os::sceKernelGetSystemTimeLow(g);
  if (!request) return os::sceKernelGetSystemTimeLow(g) - t0;
  // Without a cache (the registry had no room for its entry) nothing is rendered either: the
  // clearing and the cells would land at address 0.
  if (cache == 0) {
    std::printf("[font] no room for the glyph cache: the message texts are not rendered\n");
    return os::sceKernelGetSystemTimeLow(g) - t0;
  }
  *g_MesGlyphCache = cache;
  libc::memset(g, Ptr<void>(cache), 0, kGlyphCacheBytes);
  GuestFrame f(g);
  const Ptr<u8> render = f.alloc<u8>(kGlyphRenderBytes);
  const Ptr<FontGlyphImage> image = f.alloc<FontGlyphImage>();
  const Ptr<FontCharInfo> info = f.alloc<FontCharInfo>();
  libc::memset(g, image, 0, sizeof(FontGlyphImage));
  image->pixelFormat = 0;
  image->bufWidth = 32;
  image->bufHeight = 32;
  image->bytesPerLine = 16;
  image->buffer = render.addr();
  // The cache and the attribute bytes hold 2048 glyphs: a longer request is cut there.
  s32 n = request->count;
  n = n < 0 ? 0 : n > kGlyphCacheGlyphs ? kGlyphCacheGlyphs : n;
  for (s32 i = 0; i < n; ++i) {
    const u32 code = load<u16>(request.at(&GlyphRequest::codes).addr() + 2 * static_cast<u32>(i));
    Pool_ScratchRestoreMark(g, 0);
    const s32 k = is_hangul(code) ? 1 : 0;
    const u32 font = *g_FontHandle[k];
    s32 lowered = 0;
    // Without this, pixels of the previous glyph would be averaged into this one.
    libc::memset(g, render, 0, kGlyphRenderBytes);
    os::sceFontGetCharInfo(g, font, code, info.addr());
    s32 top = info->bitmapTop;
    if (code >= kFontLoweredFirst && code <= kFontLoweredLast && *k_FontLoweredCodes[code - kFontLoweredFirst] != 0) {
      lowered = 1;
      top -= kFontLoweredPixels;
    }
    image->xPos64 = info->bitmapLeft * 64;
    // There are 64 units to a pixel: maxAscender 896 and top 11 give 896 - 704 = 192, 3 pixels
    // down. Taking 3 from top moves the glyph 3 pixels lower.
    image->yPos64 = g_FontInfo[k]->maxAscender - top * 64;
    os::sceFontGetCharGlyphImage(g, font, code, image.addr());
    // Two cells share 16 rows of 16 bytes, the odd glyph 8 bytes to the right: glyph 5 starts at 2
    // * 256 + 8 = 520.
    const u32 cell = (cache + static_cast<u32>(i / 2) * 256) + 8 * static_cast<u32>(i & 1);
    s32 width = Font_ConvertGlyph(g, cell, render.addr(), code > 255 ? 1 : 0);
    // A narrow glyph without ink, such as a space, measures 0 and is given 8 pixels so that it
    // still advances.
    if (width == 0) width = 8;
    u8 attr = static_cast<u8>(width);
    if (code <= 255) attr |= kGlyphAttrNarrow;
    if (lowered) attr |= kGlyphAttrLowered;
    *g_MesGlyphAttr[i] = attr;
    if (pace != 0) os::sceKernelDelayThread(g, kGlyphPaceUs);
  }
  return os::sceKernelGetSystemTimeLow(g) - t0;
}

GAME_BODY(Font_ConvertGlyph, s32, u32 cell, u32 source, s32 fixedWidth) {
  // Each source pixel covers a 4 x 4 block of an 80 x 80 grid; an output pixel is the mean of
  // a 5 x 5 block of it, which is an area average from 20 pixels to 16.
  u8 src[20][20];
  for (u32 y = 0; y < 20; ++y)
    for (u32 x = 0; x < 20; ++x) {
      const u8 b = load<u8>(source + y * 16 + x / 2);
      src[y][x] = x & 1 ? b >> 4 : b & 0x0F;
    }
  u8 out[16][16];
  for (s32 Y = 0; Y < 16; ++Y)
    for (s32 X = 0; X < 16; ++X) {
      s32 sum = 0;
      // Output column 0 covers grid columns 0 to 4, which is source pixel 0 four times and source
      // pixel 1 once.
      for (s32 wy = 5 * Y; wy < 5 * Y + 5; ++wy)
        for (s32 wx = 5 * X; wx < 5 * X + 5; ++wx) sum += src[wy / 4][wx / 4];
      const s32 v = sum / 25;
      out[Y][X] = static_cast<u8>(v > 15 ? 15 : v);
    }
  // For a fixed width, found starts at 1 and the blank left columns are kept. Otherwise they are
  // dropped in pairs of pixels, which moves the glyph left by whole bytes.
  s32 found = fixedWidth, width = 0, copied = 0;
  for (s32 p = 0; p < 8; ++p) {
    bool low = false, high = false;
    u8 bytes[16];
    for (s32 row = 0; row < 16; ++row) {
      bytes[row] = static_cast<u8>(out[row][2 * p] | out[row][2 * p + 1] << 4);
      low = low || (bytes[row] & 0x0F) != 0;
      high = high || (bytes[row] & 0xF0) != 0;
    }
    if (found == 0 && !low && !high) continue;
    found = 1;
    for (s32 row = 0; row < 16; ++row)
      store<u8>(cell + static_cast<u32>(row) * 16 + static_cast<u32>(copied), bytes[row]);
    copied += 1;
    // The width leaves one blank pixel after the ink. With three bytes copied, ink ending in the
    // low nibble (pixel 4) gives 6, and in the high nibble (pixel 5) gives 7.
    if (high)
      width = 2 * copied + 1;
    else if (low)
      width = 2 * copied;
  }
  if (fixedWidth != 0) return 16;
  // Ink in the last pixel of the eighth byte would give 17, so the width is cut to the cell.
  return width < 16 ? width : 16;
}

GAME_BODY(VLM_Timer_DecByDeltaRounded, void, u32, u32 message) {
  // Counts down only while the byte at +29 is 1; the timer is not stopped at 0.
  if (load<u8>(message + 29) == 1) store<f32>(message + 56, load<f32>(message + 56) - *g_ft_deltaRounded);
}
