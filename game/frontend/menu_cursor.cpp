// The remembered cursors at the start of the configuration block, and the campaign's bit word
// +338 that the mission screens clear before a new mission and the scripts set.
#include "game/frontend/menu_cursor.h"

#include "game/mission/campaign/campaign.h"
#include "game/mission/script/script.h"

namespace {
// The table's bytes; an index outside it would reach the configuration fields that follow.
constexpr s32 kRememberedCursors = 256;
constexpr u8 kNothingRemembered = 0xFF;
bool menu_cursor_in_table(s32 index) { return index >= 0 && index < kRememberedCursors; }
}  // namespace

GAME_BODY(Menu_GetCursor, s32, ConfigP table, s32 index) {
  if (!menu_cursor_in_table(index)) return kNothingRemembered;
  return load<u8>(table.addr() + static_cast<u32>(index));
}

GAME_BODY(Menu_SetCursor, void, ConfigP table, s32 index, u8 value) {
  if (!menu_cursor_in_table(index)) return;
  store<u8>(table.addr() + static_cast<u32>(index), value);
}

GAME_BODY(Config_ClearWord338, void, ConfigP c) { c->bits338 = 0; }

GAME_BODY(Config_OrWord338, void, ConfigP c, u16 bits) { c->bits338 = static_cast<u16>(c->bits338 | bits); }
