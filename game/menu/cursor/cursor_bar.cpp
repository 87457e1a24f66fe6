// The cursor bar's trail and the drawing of its images as lines in through mode.
#include "game/menu/cursor/cursor_bar.h"

#include "game/gfx/frame/list_slots.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"

// Draws a cross of lines at the cursor and eases dimmer images of it in from where the last move
// began. Each Menu_CursorDraw call arms at most one image, draws the live ones through
// Menu_CursorDrawLines, ages them and notes the position drawn. Menu_CursorTrailSync has to run
// before the cursor moves, because it turns that noted position into the start of the next trail.
PROVISIONAL_VALUE(k_CursorTrailShape, CursorTrailShape{6.0f, 1.0f, 1.0f});

namespace {

inline constexpr s32 kCursorMaterial = 2, kCursorDepthMode = 6;
inline constexpr u32 kPrimLines = 0x04010000;

}  // namespace

GAME_BODY(Menu_CursorTrailClear, void) {
  for (s32 i = 0; i < kCursorTrailImages; ++i) *g_CursorTrail[i] = 0;
  *g_CursorTrailCount = 0;
  *g_CursorTrailFrom = {0, 0};
  *g_CursorTrailAt = {0, 0};
}

GAME_BODY(Menu_CursorTrailSync, void) {
  if (g_CursorTrailAt->x == g_CursorTrailFrom->x && g_CursorTrailAt->y == g_CursorTrailFrom->y) return;
  *g_CursorTrailFrom = *g_CursorTrailAt;
  for (s32 i = 0; i < kCursorTrailImages; ++i) *g_CursorTrail[i] = 0;
  // A count below six is kept, so arming goes on at that slot: with count 3, image 0 has life 0
  // and is drawn at the target at once.
  if (*g_CursorTrailCount >= kCursorTrailImages) *g_CursorTrailCount = 0;
}

GAME_BODY(Menu_CursorDraw, void, s16 x, s16 y, u32 colour) {
  const s32 count = *g_CursorTrailCount;
  if (count <= kCursorTrailImages - 1 && *g_CursorTrail[count] == 0) {
    *g_CursorTrail[count] = kCursorTrailLife;
    *g_CursorTrailCount = count + 1;
  }
  const CursorTrailShape shape = *k_CursorTrailShape;
  u32 alpha = kCursorTrailAlpha;
  for (s32 i = 0; i < kCursorTrailImages; ++i) {
    const s32 life = *g_CursorTrail[i];
    // Image 0 is drawn even at life 0, which gives t = 1 and keeps the resting cross at (x, y).
    if (life != 0 || i == 0) {
      const f32 t = shape.e - static_cast<f32>(life) / shape.d;
      Menu_CursorDrawLines(g, g_CursorTrailFrom->x, g_CursorTrailFrom->y, x, y, t, (alpha << 24) | colour, i);
    }
    alpha >>= 1;
    if (life != 0) {
      *g_CursorTrail[i] = life - 1;
      if (life - 1 == 0) *g_CursorTrailAt = {x, y};
    } else if (i == kCursorTrailImages - 1) {
      *g_CursorTrailAt = {x, y};
    }
  }
}

GAME_BODY(Menu_CursorDrawLines, void, s16 fromX, s16 fromY, s16 toX, s16 toY, f32 t, u32 colour, s32 image) {
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kGeVtype | kVtypeLine);
  GeList_SetColor(g, list, Menu_DimmedColour(g, 0, colour));
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kCursorMaterial, kCursorDepthMode);
  GeList_Disable(g, ge_current_list(), kGeStateTexture);
  const u32 block = FrameMem_Alloc(g, 4 * sizeof(TextLineVertex), 16);
  const Ptr<TextLineVertex> v(block);
  const f32 f = k_CursorTrailShape->f;
  // Moves fast at first, then slows: with f = 1, life 3 gives t = 0.5 and eased = 1 - 0.25 = 0.75,
  // so a move from 100 to 220 is drawn at 190.
  const f32 eased = f - (f - t) * (f - t);
  const s16 px = static_cast<s16>(fromX + static_cast<s32>(eased * static_cast<f32>(toX - fromX)));
  const s16 py = static_cast<s16>(fromY + static_cast<s32>(eased * static_cast<f32>(toY - fromY)));
  u32 n = 0;
  if (image == 0 || fromX != toX) {
    v[n++] = {px, 0, 0};
    v[n++] = {px, kCursorScreenHeight, 0};
  }
  if (image == 0 || fromY != toY) {
    v[n++] = {0, py, 0};
    v[n++] = {kCursorScreenWidth, py, 0};
  }
  text_emit_vertices(g, block);
  GeList_PutWord(g, ge_current_list(), kPrimLines | n);
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
}
