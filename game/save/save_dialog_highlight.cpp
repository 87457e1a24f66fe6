/*
 * Draws the cursor's row as two nested rectangles, the second inset by 4 on each side and laid
 * over the first.
 */
#include "game/save/save_dialog_highlight.h"

#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/save/save.h"

PROVISIONAL_VALUE(k_SaveDlgHighlightRects,
                  std::array<f32, 8>{24.0f, 52.0f, 455.0f, 105.0f, 28.0f, 56.0f, 451.0f, 101.0f});
PROVISIONAL_VALUE(k_SaveDlgHighlightColours, std::array<f32, 8>{0.5f, 0.5f, 0.5f, 0.5f, 0.9f, 0.8f, 0.3f, 0.35f});

void save_dialog_highlight(Game g, s32 cursor) {
  GuestFrame frame(g);
  const Ptr<f32> rect = frame.alloc<f32>(4);
  const f32 shift = static_cast<f32>(cursor) * kSaveDlgRowHeight;
  for (s32 i = 0; i < 2; ++i) {
    const Ptr<const f32> from(k_SaveDlgHighlightRects.addr + 16 * static_cast<u32>(i));
    // Odd elements are the y values, so top and bottom move together: cursor 2 adds twice the row
    // height, cursor 0 leaves the table's values.
    for (s32 k = 0; k < 4; ++k) rect[k] = from[k] + (k % 2 == 1 ? shift : 0.0f);
    Sprite_DrawRect(g, g_Gfx.ptr(), rect, Vec4CP(k_SaveDlgHighlightColours.addr + 16 * static_cast<u32>(i)),
                    Ptr<const f32>{});
  }
}
