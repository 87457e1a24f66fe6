// The title road's drawing kit: the title sheet and its lines, the mode list with its
// confirmation animation, and the gradient quads of a sheet picture.
#include "game/frontend/title_kit.h"

#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/hud/hud.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/mission.h"
#include "runtime/core/alx.h"

// The sheet blinks on for 40 ticks of every 60 and sweeps once in 120. kFlashCycle and kDriftCycle
// repeat flash_ticks and drift_period as integers, so each pair has to change together.
PROVISIONAL_VALUE(k_TitleKitShape, TitleKitShape{120.0f, 60.0f, 40.0f, 1.0f, 60.0f, 1.0f, 720.0f, 0.5f, 1.0f});
PROVISIONAL_STRING(k_TitleSheetTextureName, "title_sheet");
// Items 18, 19, 20 on the left and 22 to 25 on the right, as the mode select's two columns.
PROVISIONAL_VALUE(k_ModeItemLayout, std::array<ModeItemLayout, kModeItemLayouts>{{{0, 0, 0, 0, 96, 120, {}},
                                                                                  {0, 0, 0, 0, 96, 144, {}},
                                                                                  {0, 0, 0, 0, 96, 168, {}},
                                                                                  {0, 0, 0, 0, 96, 192, {}},
                                                                                  {0, 0, 0, 0, 96, 192, {}},
                                                                                  {0, 0, 0, 0, 288, 120, {}},
                                                                                  {0, 0, 0, 0, 288, 144, {}},
                                                                                  {0, 0, 0, 0, 288, 168, {}}}});

namespace {

constexpr u32 kTitleKitVtypeSpriteWord = 0x12800102;  // through mode, 16-bit positions and uv
constexpr u32 kTitleKitVtypeColourWord = 0x1280011E;  // the same with a 32-bit colour
constexpr u32 kGeBase = 0x10000000;
constexpr u32 kPrimFanOf4 = 0x04050004;
// The faint ink keeps the title ink's low three bytes and lowers only the top one, from 0xFF to
// 0x10.
constexpr u32 kTitleShadow = 0x7F400505, kTitleKitTitleInk = 0xFF120800, kTitleInkFaint = 0x10120800;
constexpr s32 kTitleKitAllPictures = -1;
constexpr s16 kShadowOffset = 2;

// The items' colours: A, B, C, D.
constexpr u32 kItemCurrentA = 0xFF120800, kItemFlashA = 0xC8120800, kItemFlashB = 0x10120800, kItemOtherA = 0xC0120800,
              kItemOtherB = 0x40120800, kItemShadow = 0x7F160303, kItemGlow = 0x32FF7F40;
constexpr s32 kFlashCycle = 60, kDriftCycle = 720;
// The glow value also serves the final text pass in Title_DrawMenuItem.
constexpr s8 kPassGlow = 1, kPassShadow = 2;

u32 scaled(Game g, u32 colour, f32 f) { return Color_Scale(g, colour, f); }

// Stores the colour as the frame's current 2-D colour and sets it on the list.
void title_kit_set_colour(Game g, u32 colour) {
  *g_FrameBaseColor = colour;
  GeList_SetColor(g, ge_current_list(), colour);
}

s32 title_kit_trunc_f(f32 x) { return alx_trunc_w_s(x); }

// Channel by channel: a + trunc(d · weight), d the signed 16-bit difference, kept to 8 bits.
u32 blend(u32 a, u32 b, f32 weight) {
  u32 out = 0;
  for (s32 c = 0; c < 4; ++c) {
    // The signed difference lets a channel fall as well as rise: from 200 to 100 at weight 0.25, d
    // is -100 and the result 175.
    const s16 d = static_cast<s16>(colour_byte(b, c) - colour_byte(a, c));
    // The mask stops a channel from spilling into its neighbour. It wraps instead of clamping, so
    // weights should stay within 0 to 1.
    const u32 v = static_cast<u32>(colour_byte(a, c) + title_kit_trunc_f(static_cast<f32>(d) * weight)) & 0xFFu;
    out |= v << (8 * c);
  }
  return out;
}

}  // namespace

GAME_BODY(Title_LoadSheet, void) {
  ResTable_Bind(g, g_TitleSheet.ptr(), Res_GetById(g, kTitleSheetResource));
  // Only the low 16 bits are kept, and the test for a missing texture looks at those alone.
  const s16 texture = static_cast<s16>(Res_GetByName(g, Ptr<const char>(k_TitleSheetTextureName.addr)) & 0xFFFF);
  *g_TitleSheetTexture = texture != 0 ? texture : static_cast<s16>(kTextureOff);
  *g_TitleSweepTimer = 0.0f;
  *g_TitleBlinkTimer = 0.0f;
}

// Both timers advance here, in the draw, so a second call in one frame would double the speed of
// the blink and the sweep.
GAME_BODY(Title_DrawFadedLines, void, f32 alpha) {
  const TitleKitShape k = *k_TitleKitShape;
  const f32 delta = *g_ft_delta_60HzTicks;
  *g_TitleBlinkTimer = *g_TitleBlinkTimer + delta;
  // The overshoot is dropped, not carried over: 59.5 plus 1 restarts at 0, not at 0.5.
  if (k.blink_period <= *g_TitleBlinkTimer) *g_TitleBlinkTimer = 0.0f;
  *g_TitleSweepTimer = *g_TitleSweepTimer + delta;
  if (k.sweep_period <= *g_TitleSweepTimer) *g_TitleSweepTimer = 0.0f;
  // Taken once for both passes, so the blinking line and its shadow appear and vanish together.
  const bool blink_shown = *g_TitleBlinkTimer < k.blink_on;
  const ResPackViewP sheet = g_TitleSheet.ptr();

  Gfx_BindTexture(g, g_Gfx.ptr(), *g_TitleSheetTexture, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  // The shadow, two pixels to the right.
  title_kit_set_colour(g, scaled(g, kTitleShadow, alpha));
  Text_LoadPalette(g);
  const auto shadow = [&](s32 entry) {
    Text_SpriteDraw(g, sheet, entry, kShadowOffset, 0, kTitleKitAllPictures, k.sheet_scale, 0);
  };
  shadow(1);
  if (blink_shown) shadow(3);
  shadow(2);
  // The steady and the blinking line.
  GeList_PutWord(g, ge_current_list(), kTitleKitVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  title_kit_set_colour(g, scaled(g, kTitleKitTitleInk, alpha));
  Text_LoadPalette(g);
  Text_SpriteDrawDefault(g, sheet, 1, kTitleKitAllPictures);
  if (blink_shown) Text_SpriteDrawDefault(g, sheet, 3, kTitleKitAllPictures);
  // The swept line.
  GeList_PutWord(g, ge_current_list(), kTitleKitVtypeColourWord);
  // The shade falls from 1 towards 0 over the period and then jumps back; 30 ticks into a period
  // of 120 it is 0.75.
  Text_SpriteDrawEx(g, sheet, 2, scaled(g, kTitleKitTitleInk, alpha), scaled(g, kTitleInkFaint, alpha),
                    k.sheet_scale - *g_TitleSweepTimer / k.sweep_period);
}

// The states run idle, flashing, fading and back to idle. With a delta of 1 the triggering call is
// already tick 1, the fade starts on the 60th call and the 119th returns 1.
GAME_BODY(Title_DrawModeList, s32, u8 current, f32 alpha, f32 trigger) {
  const TitleKitShape k = *k_TitleKitShape;
  const f32 delta = *g_ft_delta_60HzTicks;
  const ModeListAnimP a = g_ModeListAnim.ptr();
  a->driftTimer = a->driftTimer + delta;
  if (k.drift_period < a->driftTimer) a->driftTimer = 0.0f;
  // Every call with a trigger of 0.0 restarts the animation, so the caller must pass it once and
  // then go back to another value.
  if (trigger == 0.0f) {
    a->state = kModeListFlashing;
    a->flashTimer = 0.0f;
    a->frames = 0;
  }
  if (a->state != kModeListIdle) {
    // This timer runs on through the fade-out, which keeps the flash shade cycling while the
    // colours fade.
    a->flashTimer = a->flashTimer + delta;
    if (k.flash_ticks <= a->flashTimer) a->state = kModeListFading;
  }
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kFontTextureResource)), 0);
  if (a->state == kModeListFading) {
    // The fraction is dropped at every addition.
    a->frames = title_kit_trunc_f(static_cast<f32>(a->frames) + delta);
    // The state is idle again by the time 1 is returned, so a further call would draw the plain
    // list at full strength; the caller has to stop drawing.
    if (a->frames >= kModeListFadeTicks) {
      a->state = kModeListIdle;
      a->frames = 0;
      return 1;
    }
  }
  const s32 state = a->state;
  // How far the unconfirmed items have gone: 0 when idle, 0.75 after 45 of 60 flash ticks, then
  // held at 1 through the fade-out.
  const f32 fade =
      state == kModeListIdle ? 0.0f : (k.flash_ticks < a->flashTimer ? k.unit : a->flashTimer / k.flash_ticks);
  // A falling sawtooth on whole ticks: a flash timer of 75.5 gives 75 % 60 = 15 and a shade of
  // 0.75.
  const f32 flash_shade = k.unit - static_cast<f32>(title_kit_trunc_f(a->flashTimer) % kFlashCycle) / k.flash_ticks;
  const f32 drift_shade = k.unit - static_cast<f32>(title_kit_trunc_f(a->driftTimer) % kDriftCycle) / k.drift_period;
  for (s32 i = 0; i < kModeItems; ++i) {
    // Indices 0 to 2 give messages 18 to 20, and 3 to 6 give 22 to 25. The caller's `current` is
    // the index, not the message.
    const s32 message = kModeFirstMessage + (i < 3 ? i : i + 1);  // 21 is not on the list
    std::array<u32, 4> c;
    f32 shade;
    if (i == current) {
      if (state == kModeListIdle) {
        // The order is first text colour, second text colour, shadow, glow. With both text colours
        // equal, the idle current item shows no gradient.
        c = {kItemCurrentA, kItemCurrentA, kItemShadow, kItemGlow};
        shade = 0.0f;
      } else {
        c = {kItemFlashA, kItemFlashB, kItemShadow, kItemGlow};
        if (state == kModeListFading) {
          // All four colours fade together: 15 frames in, each is scaled by 0.75.
          for (u32& x : c) x = scaled(g, x, k.unit - static_cast<f32>(a->frames) / k.flash_ticks);
        }
        shade = flash_shade;
      }
    } else {
      c = {kItemOtherA, kItemOtherB, kItemShadow, kItemGlow};
      for (u32& x : c) x = scaled(g, x, k.unit - fade);
      shade = drift_shade;
    }
    for (u32& x : c) x = scaled(g, x, alpha);
    Title_DrawMenuItem(g, message, c[0], c[1], c[2], c[3], shade);
  }
  return 0;
}

// Paints back to front: glow and shadow one pixel to the right, then the two-colour text on top.
// The message must lie in 18 to 25, the range the layout table covers.
GAME_BODY(Title_DrawMenuItem, void, s32 message, u32 a, u32 b, u32 c, u32 d, f32 shade) {
  const ModeItemLayout r = *k_ModeItemLayout[message - kModeFirstMessage];
  const Ptr<const char> text(MMES_String(g, message));
  const u32 ctx = g_FontSvc.addr;
  const s16 x1 = static_cast<s16>(r.x + 1);
  Text_DrawString(g, ctx, r.font, text, kPassGlow, x1, r.y, 0, r.align, d);
  Text_DrawString(g, ctx, r.font, text, kPassShadow, x1, r.y, 0, r.align, c);
  Text_DrawStringEx(g, ctx, r.font, text, kPassGlow, r.x, r.y, r.flags, r.align, shade, a, b);
}

GAME_BODY(Title_DrawGradientQuads, void, ResPackViewP sheet, s32 entry, s32 record, u32 a, u32 b, f32 phase) {
  const TitleKitShape k = *k_TitleKitShape;
  const u32 block = FrameMem_Alloc(g, 8 * sizeof(TitleQuadVertex), 16);
  const Ptr<SheetCorner> corners(ResPack_GetRecord(g, sheet, entry, record));
  const SheetCorner c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
  const s32 x0 = title_kit_trunc_f(c0.x);
  const s32 w = title_kit_trunc_f(c2.x) - x0;
  u32 stop[3];
  for (s32 i = 0; i < 3; ++i) {
    // The width cancels out, so the stops lie at phase, phase + 0.25 and phase + 0.5. A phase of
    // 0.3 gives 0.3, 0.55 and 0.8, which the folding below turns into 0.3, 0.45 and 0.2.
    f32 t = static_cast<f32>(w) * k.gradient_half * static_cast<f32>(i) / static_cast<f32>(2 * w) + phase;
    if (k.gradient_period < t) t -= k.gradient_period;
    if (k.gradient_half < t) t = k.gradient_period - t;
    // Folding leaves t between 0 and 0.5 for phases from 0 to 1, so doubling it gives a weight
    // from 0 to 1.
    stop[i] = blend(a, b, 2.0f * t);
  }
  const auto corner = [](const SheetCorner& s, u32 colour) {
    return TitleQuadVertex{
        s.u, s.v, colour, static_cast<s16>(title_kit_trunc_f(s.x)), static_cast<s16>(title_kit_trunc_f(s.y)), 0, 0};
  };
  // The points that split the top and bottom edges at the midpoint fraction.
  const auto split = [&](const SheetCorner& s, u32 colour) {
    // Texture and position are split by the same fraction, so the picture is not stretched where
    // the quads meet.
    return TitleQuadVertex{static_cast<u16>(c0.u + title_kit_trunc_f(static_cast<f32>(s.u - c0.u) * k.gradient_half)),
                           s.v,
                           colour,
                           static_cast<s16>(x0 + title_kit_trunc_f((s.x - c0.x) * k.gradient_half)),
                           static_cast<s16>(title_kit_trunc_f(s.y)),
                           0,
                           0};
  };
  const Ptr<TitleQuadVertex> v(block);
  // Both quads use these two points with the same middle colour, so no seam shows between them.
  const TitleQuadVertex top = split(c1, stop[1]), bottom = split(c2, stop[1]);
  const TitleQuadVertex quads[8] = {corner(c0, stop[0]), top,   bottom, corner(c3, stop[0]), top, corner(c1, stop[2]),
                                    corner(c2, stop[2]), bottom};
  for (s32 i = 0; i < 8; ++i) {
    // z is left as the frame memory holds it.
    v[i].u = quads[i].u;
    v[i].v = quads[i].v;
    v[i].colour = quads[i].colour;
    v[i].x = quads[i].x;
    v[i].y = quads[i].y;
  }
  const GeListP list = ge_current_list();
  // The base word carries address bits 24 to 27 and must precede the vertex address, which holds
  // the low 24. A block at 0x08ABCDE0 gives the base word 0x10080000.
  GeList_PutWord(g, list, kGeBase | ((block >> 8) & 0xF0000));
  GeList_PutWord(g, list, kGeVaddr | (block & 0xFFFFFF));
  // Drawing moves the vertex address on, so the second fan takes vertices 4 to 7 without a new
  // address.
  GeList_PutWord(g, list, kPrimFanOf4);
  GeList_PutWord(g, list, kPrimFanOf4);
}

GAME_BODY(Title_Unused0, void, f32) {}
GAME_BODY(Title_Unused1, void, f32) {}
GAME_BODY(Title_Unused2, void, f32) {}
GAME_BODY(Title_Unused3, void, u32, u8, u32) {}

GAME_BODY(Title_StaticInit, void) { ResTable_Init(g, g_TitleSheet.ptr()); }
