// The grid cursor that the slot, aircraft and handicap screens share.
#include "game/menu/cursor/cursor_bar.h"
#include "game/multiplayer/setup/screens/screens_common.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace setup_ui {

// Steps the shared cursor over four columns and, when two_rows is set, two rows, wrapping at both
// ends: right from column 3 gives 0. One direction counts per call, left first; true means the
// cursor moved, with its trail synced and sound played.
bool move_grid_cursor(Game g, u32 pressed, Ptr<s8> column, Ptr<s8> row, bool two_rows) {
  if (pressed & kPadLeft) {
    *column = static_cast<s8>(*column <= 0 ? 3 : *column - 1);
  } else if (pressed & kPadRight) {
    *column = static_cast<s8>(*column >= 3 ? 0 : *column + 1);
  } else if (two_rows && (pressed & kPadUp)) {
    *row = static_cast<s8>(*row <= 0 ? 1 : *row - 1);
  } else if (two_rows && (pressed & kPadDown)) {
    *row = static_cast<s8>(*row >= 1 ? 0 : *row + 1);
  } else {
    return false;
  }
  Menu_CursorTrailSync(g);
  Sfx_Trigger(g, g_SoundManager.ptr(), kSndCursor, Ptr<const Vec4>(), 0, 0);
  return true;
}

// Cells lie 115 apart across and 88 down: column 2, row 1 draws at (297, 141).
void draw_grid_cursor(Game g, f32 depth, s32 column, s32 row) {
  Gfx_BeginObject(g, g_Gfx.ptr(), depth);
  Menu_CursorDraw(g, static_cast<s16>(column * 115 + 67), static_cast<s16>(row * 88 + 53), kCursorBarColour);
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace setup_ui
