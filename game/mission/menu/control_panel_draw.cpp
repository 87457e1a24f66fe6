// The control map's panel: the 4 x 4 grid of cells with each slot's action label, the cursor
// on the grid, and while an action is being chosen the list box beside the cursor cell. Screen
// coordinates are through-mode pixels; the panel draws into the current frame list.
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/libc/libc.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window_draw.h"
#include "game/mission/mission.h"
#include "game/mission/menu/control_map.h"

namespace {

constexpr u32 kPanelVertexType = 0x12800102;  // 16-bit texture coordinates and positions, through mode
constexpr u32 kPanelNeutral = 0xFF7F7F7F;
constexpr u32 kPanelCell = 0x40230F00, kPanelCellCursor = 0x40808080;
constexpr u32 kPanelLabel = 0xC8120800, kPanelFree = 0xFF0C094C;
constexpr u32 kPanelCursorColour = 0x120800;
constexpr s32 kPanelCellEntry = 8, kPanelFrameEntry = 9, kPanelCursorEntry = 10;
constexpr s32 kPanelFontTexture = 70;
// Text id of list position 0. A label's text is base plus position, so position 5 reads 1028 in
// mode 1 and 1049 in the other modes.
constexpr s32 kPanelLabelBase0 = 1044, kPanelLabelBase1 = 1023;
constexpr s32 kPanelCursorPitchX = 111, kPanelLabelPitchX = 112, kPanelPitchY = 20;
constexpr s32 kPanelShownAfter = 3;      // frames before the panel appears
constexpr f32 kPanelSpriteScale = 1.0f;  // chosen
constexpr u32 kPanelNameRoom = 256;

// Mode 1's list entry i as a list position; an entry naming none reads position 0.
s32 cpanel_list_entry(s32 i) {
  // The table byte is checked before use because the position goes on to select both an action and
  // a text.
  const u8 position = (*g_ControlListMap)[i];
  return position < kControlListPositions ? position : 0;
}

// Scans the slots for the action. The list box uses the answer to give actions already on the map
// a different colour from free ones.
bool cpanel_in_map(s32 action) {
  for (s32 slot = 0; slot < kControlSlots; ++slot)
    if (g_ControlPanel->map[slot] == action) return true;
  return false;
}

// Must run again after ControlMap_DrawLabel, which binds the texture of its own entry, and before
// text is drawn.
void cpanel_bind_font(Game g) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetById(g, kPanelFontTexture)), 0);
}

void cpanel_draw_list(Game g, s32 base, s16 box_x, s16 box_y) {
  const ControlPanelP p = g_ControlPanel.ptr();
  const bool mode1 = p->mode == 1;
  // Entries run down the columns: two columns of 7 in mode 1, otherwise columns of 9.
  const s32 rows = mode1 ? 7 : 9;
  const s32 entries = mode1 ? 14 : kControlListPositions;
  if (mode1)
    Menu_DrawFrame(g, box_x, box_y, 140, 110, 1, 0);
  else
    Menu_DrawFrame(g, box_x, box_y, 144, 137, 1, 0);
  cpanel_bind_font(g);
  // The panel's cursor arrays are indexed by sub-state less one. In mode 1, column 1 and row 3
  // give entry 7 * 1 + 3 = 10.
  const s32 chosen = rows * p->columns[kPanelList - 1] + p->rows[kPanelList - 1];
  for (s32 i = 0; i < entries; ++i) {
    const s32 position = mode1 ? cpanel_list_entry(i) : i;
    const u32 colour = cpanel_in_map(ControlMap_ListPosToAction(g, position)) ? kPanelLabel : kPanelFree;
    const Ptr<const char> text(MMES_String(g, base + position));
    // In mode 1 entry 8 falls in column 1, row 1, so it is drawn at box_x + 78, box_y + 18.
    Text_DrawString(g, g_FontSvc.addr, 0, text, 1, static_cast<s16>(box_x + 72 * (i / rows) + 6),
                    static_cast<s16>(box_y + 14 * (i % rows) + 4), i == chosen ? 2 : 0, 0, colour);
  }
}

}  // namespace

// Turns an index into the pack's name table into a texture id by building the resource name and
// looking it up. An unbound view or an index past the table yields kNoTexture.
GAME_BODY(ResTable_GetResource, s16, ResPackViewP view, s32 index) {
  const u32 pack = view->pack;
  // The pack address is tested before the entry count is loaded from its byte 4; the order keeps a
  // zero pack from being read.
  if (!pack || index < 0 || index >= load<u8>(pack + 4)) return static_cast<s16>(kNoTexture);
  GuestFrame f(g);
  const Ptr<char[kPanelNameRoom]> name = f.alloc<char[kPanelNameRoom]>();
  libc::snprintf(g, name, kPanelNameRoom, k_ResTableNameFormat.begin(),
                 pack + kResPackNamesOffset + kResPackNameBytes * static_cast<u32>(index));
  return static_cast<s16>(Res_GetByName(g, name));
}

GAME_BODY(ControlMap_DrawLabel, void, ResPackViewP view, s32 entry, s16 x, s16 y, u32 colour, s32 frame) {
  // Byte 64 of the record is the entry's texture index within the same pack.
  const u32 record = ResPack_GetRecord(g, view, entry, 0);
  // A missing entry draws untextured, as a missing table does.
  const s16 texture = record ? ResTable_GetResource(g, view, load<u8>(record + 64)) : static_cast<s16>(kNoTexture);
  Gfx_BindTexture(g, g_Gfx.ptr(), texture, 0);
  GeList_SetColor(g, ge_current_list(), colour);
  Text_SpriteDraw(g, view, entry, x, y, frame, kPanelSpriteScale, 0);
}

// Later draws cover earlier ones, so the order is cells, cursor, frame, labels and finally the
// list box.
GAME_BODY(MissionMenu_DrawPanel, void, s16 x, s16 y) {
  const ControlPanelP p = g_ControlPanel.ptr();
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMenuMaterial, kMenuDepthMode);
  GeList_PutWord(g, ge_current_list(), kPanelVertexType);
  GeList_SetColor(g, ge_current_list(), kPanelNeutral);
  GuestFrame f(g);
  const ResPackViewP view = f.alloc<ResPackView>();
  guest_fill(view, 0, sizeof(ResPackView));
  ResTable_Init(g, view);
  ResTable_Bind(g, view, Res_GetByName(g, k_ControlPanelResource.begin()));
  const s32 base = p->mode == 1 ? kPanelLabelBase1 : kPanelLabelBase0;
  // The grid cursor stays visible while the list is open, marking the cell whose action is being
  // chosen.
  const bool cursor = p->sub_state == kPanelGrid || p->sub_state == kPanelList;
  const s32 column = p->columns[kPanelGrid - 1], row = p->rows[kPanelGrid - 1];
  // With the panel at 20, 78, column 2 and row 3 give 20 + 222 = 242 and 78 + 60 = 138.
  const s16 cx = static_cast<s16>(x + kPanelCursorPitchX * column);
  const s16 cy = static_cast<s16>(y + kPanelPitchY * row);

  if (p->sub_state != kPanelPreview) {
    for (s32 cell = 0; cell < kControlSlots; ++cell) {
      // Cells are numbered down each column: column 2, row 1 is cell 9.
      const bool under = cursor && cell == 4 * column + row;
      ControlMap_DrawLabel(g, view, kPanelCellEntry, x, y, under ? kPanelCellCursor : kPanelCell, cell);
    }
    if (cursor) ControlMap_DrawLabel(g, view, kPanelCursorEntry, cx, cy, kPanelNeutral, -1);
  }
  ControlMap_DrawLabel(g, view, kPanelFrameEntry, x, y, kPanelNeutral, -1);

  cpanel_bind_font(g);
  for (s32 cell = 0; cell < kControlSlots; ++cell) {
    // A label is found in four steps: cell to slot, slot to action, action to list position,
    // position to text id.
    const s32 action = p->map[ControlMap_CellToSlot(g, cell)];
    const Ptr<const char> text(MMES_String(g, base + ControlMap_ActionToListPos(g, action)));
    Text_DrawString(g, g_FontSvc.addr, 0, text, 1, static_cast<s16>(x + kPanelLabelPitchX * (cell / 4) + 40),
                    static_cast<s16>(y + kPanelPitchY * (cell % 4) + 1), 0, 0, kPanelLabel);
  }
  if (cursor) Menu_CursorDraw(g, static_cast<s16>(cx + 57), static_cast<s16>(cy + 8), kPanelCursorColour);
  // The list box opens right of the cursor cell in columns 0 and 1, left of it in 2 and 3.
  if (p->sub_state == kPanelList)
    cpanel_draw_list(g, base, static_cast<s16>(column > 1 ? cx - 148 : cx + 118), static_cast<s16>(cy - 74));
}

GAME_BODY(ControlMap_DrawPreview, void) {
  // Counter values 0 to 2 draw nothing.
  if (g_ControlPanel->preview_counter >= kPanelShownAfter) MissionMenu_DrawPanel(g, 20, 118);
}

GAME_BODY(ControlMap_DrawEditor, void) {
  // Same delay as the preview but on the editor's own counter, and 40 pixels higher.
  if (g_ControlPanel->editor_counter >= kPanelShownAfter) MissionMenu_DrawPanel(g, 20, 78);
}
