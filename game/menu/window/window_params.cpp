// The window, item and frame tables: a window id's parameter block and the row edits by id.
// The tables are read in place at every use, so that the item setters and the table editor's
// edits show in every window of a group.
#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"

PROVISIONAL_VALUE(k_WindowSizeRules,
                  std::array<u8, kWndStyles>{kSizeStandard, kSizeFixed36, kSizeFixed52, kSizeOneLineWide, kSizeStandard,
                                             kSizeStandard, kSizeStandard, kSizeStandard, kSizeStandard,
                                             kSizeOneLineNarrow, kSizeStandard});
PROVISIONAL_STRING(k_WindowNumberFormat, "%d");

namespace {

// The rows of a table: from data + 4 to the end of its registry entry.
struct TableSpan {
  u32 first = 0;
  u32 end = 0;
};
TableSpan table_span(Game g, s32 id) {
  const u32 data = Res_GetById(g, id);
  const CdiEntryP e = CDI_EntryById(g, g_CDI_Registry.ptr(), id);
  if (data == 0 || !e || e->size < 4) return {};
  return {data + 4, data + e->size};
}

}  // namespace

GAME_BODY(Menu_LoadWindowParams, WindowParamsP, WindowParamsP out, s32 id, s16 x, s16 y) {
  GuestFrame f(g);
  const WindowParamsP b = f.alloc<WindowParams>();
  libc::memset(g, b, 0, sizeof(WindowParams));
  b->id = static_cast<u16>(id);
  const TableSpan rows = table_span(g, kWndPrmResource);
  const u32 row = rows.first + static_cast<u32>(sizeof(WndPrmRow)) * static_cast<u32>(id);
  if (id >= 0 && rows.first != 0 && row + sizeof(WndPrmRow) <= rows.end) {
    const WndPrmRow& r = *Ptr<WndPrmRow>(row);
    b->title = r.title_string;
    b->flags = r.flags;
    b->x = r.x;
    b->y = r.y;
    b->width = r.width_override;
    b->height = r.height_override;
    b->count = r.item_count;
    b->font = r.font_size;
    b->row_h = r.row_height;
    b->blink = r.blink;
    b->style = r.style;
    b->lifetime = r.lifetime;
    b->bg_row = r.bg_row;
    if (r.item_group != -1) {
      // The group's first row, then item_count rows from there, whatever their group; a group
      // that is not in the table gives no items, and a count past the table's end is cut.
      const TableSpan items = table_span(g, kWndItemResource);
      u32 at = items.first;
      while (at != 0 && at + sizeof(WndItemRow) <= items.end && load<u16>(at) != static_cast<u16>(r.item_group))
        at += sizeof(WndItemRow);
      if (at != 0 && at + sizeof(WndItemRow) <= items.end) {
        b->items = at;
        const u32 left = (items.end - at) / sizeof(WndItemRow);
        if (b->count > left) b->count = static_cast<u8>(left);
      } else {
        b->count = 0;
      }
    }
  } else {
    // A window id past the table: a block without title or items.
    b->title = 0xFFFF;
    b->lifetime = -1;
    b->bg_row = -1;
  }
  if (x >= 0) b->x = x;
  if (y >= 0) b->y = y;
  libc::memcpy(g, out, b, sizeof(WindowParams));
  return out;
}

namespace {
// The item index comes from the caller: only the window's own rows (its item count from the
// group's first row, already cut to the table's end) are edited, so an index past them or below
// 0 changes nothing instead of the memory around the item table.
void edit_row_flags(Game g, s32 id, s32 item, u32 set, u32 clear) {
  GuestFrame f(g);
  const WindowParamsP b = f.alloc<WindowParams>();
  Menu_LoadWindowParams(g, b, id, 0, 0);
  if (b->items == 0 || item < 0 || item >= b->count) return;
  const WndItemRowP row(b->items + sizeof(WndItemRow) * static_cast<u32>(item));
  row->flags = (row->flags | set) & ~clear;
}
}  // namespace

GAME_BODY(Menu_RowSetFlagsById, void, s32 id, u32 bits, s32 item) { edit_row_flags(g, id, item, bits, 0); }
GAME_BODY(Menu_RowClearFlagsById, void, s32 id, u32 bits, s32 item) { edit_row_flags(g, id, item, 0, bits); }
