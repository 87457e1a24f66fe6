// The aircraft roster and the list pages.
#include "game/hangar/roster.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/records.h"
#include "game/menu/list/list_window.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/weapons/weapons.h"

// Window ids by page (game data, chosen): row 0 the special-weapon page, then pages 0 to 9. The
// shop's rows (pages 2 to 8) hold the windows its pages work with: the main menu is window 26
// (its cancel leaves the shop); the trading pages open their six windows in the order the shop
// writes them: the aircraft list 10, whose cursor preset (id + 1) is the roster position 11 that
// the pages read back, the name panel, the bars, the rounds, the price window 42 (199 on a
// selling page) and the second panel; the parts pages start with the group list, window 29 (the
// fitting page also with the fitted parts' names, window 40), and open the rest themselves once
// a group is chosen; the fitting page's aircraft list is window 10 as well.
PROVISIONAL_VALUE(k_HangarPageTable, std::array<std::array<u32, kPageColumns>, kPageRows>{{
                                         {44, 45, 46, 47, 48, 0},    // special weapons
                                         {42, 50, 51, 52, 53, 160},  // 0: the hangar's aircraft
                                         {54, 55, 0, 0, 0, 0},       // 1: the confirmation
                                         {26, 0, 0, 0, 0, 0},        // 2: the shop's main menu
                                         {10, 50, 51, 52, 42, 56},   // 3: aircraft to trade
                                         {10, 50, 51, 52, 42, 56},   // 4: aircraft for weapons
                                         {29, 0, 0, 0, 0, 0},        // 5: part groups
                                         {44, 45, 46, 47, 48, 49},   // 6: weapon slots
                                         {10, 50, 51, 52, 0, 0},     // 7: aircraft for parts
                                         {29, 40, 0, 0, 0, 0},       // 8: parts to fit
                                         {42, 142, 76, 77, 0, 0},    // 9: the records browser
                                     }});

namespace {

constexpr u32 kRosterItemOwned = 0x1, kRosterItemUnavailable = 0x2, kRosterItemGreyed = 0x4, kRosterItemBits = 0xF;
constexpr u32 kItemNoValue = 0x200000;
constexpr u16 kUnlockAvailable = 0x1, kUnlockOwned = 0x2, kUnlockSlot1 = 0x100;
// Window 42 is the shop's price window of a buying page: unless the owner's list-variant word has
// bit 0 (an odd shop page, the buying one), window 199, the selling page's, opens in its place.
constexpr s32 kWindowBuyingPrice = 42, kWindowSellingPrice = 199, kNoWindowRecords = 142, kWindowMastery = 160;
constexpr s32 kSlotLeftPanel = 37, kSlotRightPanel = 57;
constexpr s16 kPanelY = 66, kLeftPanelX = 126, kRightPanelX = 323;
constexpr s32 kRosterPlayModeNetwork = 2;
constexpr s32 kRosterDefaultAircraft = 11;
constexpr s32 kRosterPartsFirst = 24, kRosterPartsLast = 30;
constexpr u8 kRosterNoAircraft = 255;

enum class Variant { None, A, B, C, D, Weapons };

// Which list a page fills (game data, chosen for pages 0 to 4 and 9).
Variant variant_of(s32 page) {
  if (page < 0 || page == 6) return Variant::Weapons;
  switch (page) {
    case 0: return Variant::A;
    case 3:
    case 9: return Variant::D;
    case 4: return Variant::B;
    case 7: return Variant::C;
    default: return Variant::None;
  }
}

struct List {
  Game g;
  ObjectP window;
  void set(u32 bits, s32 item) const { Menu_ItemSetFlags(g, window, bits, item); }
  void clear(u32 bits, s32 item) const { Menu_ItemClearFlags(g, window, bits, item); }
};

bool roster_unlocked(Game g, s32 aircraft, u16 mask) {
  return Config_TestUnlock(g, g_Config.ptr(), aircraft, mask) != 0;
}
s32 current_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }

// Variants A, B and D: every roster position, owned ones selectable (position 0 always), the
// others greyed or marked not available; an unowned current aircraft is cleared.
void fill_aircraft(Game g, const List& list, PlRowP rows, Variant v) {
  const bool network = v == Variant::A && Config_GetPlayMode(g, g_Config.ptr()) == kRosterPlayModeNetwork;
  for (s32 p = 0; p < kRosterPositions; ++p) {
    const s32 r = Aircraft_RowForHangarSlot(g, rows, p);
    *g_HangarRosterPos = static_cast<u8>(p);
    const s32 item = p + 1;
    list.clear(kRosterItemBits, item);
    const bool owned = network ? Net_IsAircraftAllowed(g, r) != 0 : roster_unlocked(g, r, kUnlockOwned);
    if (owned || p == 0) {
      list.set(kRosterItemOwned, item);
      list.clear(kRosterItemGreyed, item);
      continue;
    }
    if (v == Variant::B) {
      if (!roster_unlocked(g, r, kUnlockAvailable)) list.set(kRosterItemUnavailable, item);
      if (r == current_aircraft(g)) Config_SetAircraft(g, g_Config.ptr(), kRosterNoAircraft);
      list.clear(kRosterItemOwned, item);
      list.set(kRosterItemGreyed, item);
    } else if (roster_unlocked(g, r, kUnlockAvailable)) {
      list.clear(kRosterItemOwned, item);
      list.set(kRosterItemGreyed, item);
      if (r == current_aircraft(g)) Config_SetAircraft(g, g_Config.ptr(), kRosterNoAircraft);
    } else {
      list.set(kRosterItemUnavailable, item);
      if (r == current_aircraft(g)) Config_SetAircraft(g, g_Config.ptr(), kRosterNoAircraft);
    }
  }
}

void close_aircraft(Game g, PlRowP rows, Variant v, s32 cursor) {
  const s32 current = current_aircraft(g);
  switch (v) {
    case Variant::A:
      if (current < 0 || current > kRosterPositions) {
        Menu_SetCursor(g, g_Config.ptr(), cursor, 0);
        *g_HangarRosterPos = 0;
        Config_SetAircraft(g, g_Config.ptr(), kRosterDefaultAircraft);
      }
      break;
    case Variant::B:
      if (current == -1) {
        Menu_SetCursor(g, g_Config.ptr(), cursor, 0);
        Config_SetAircraft(g, g_Config.ptr(), kRosterDefaultAircraft);
      }
      break;
    case Variant::D:
      if (current < 0 || current > kRosterPositions - 1) {
        Menu_SetCursor(g, g_Config.ptr(), cursor, 0);
        *g_HangarRosterPos = 0;
        Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, rows, 0)));
      }
      break;
    default: break;
  }
}

// Variant C: the part-capable aircraft only; the first owned one becomes current when the
// current aircraft cannot take parts.
s32 fill_parts(Game g, const List& list, PlRowP rows, s32 cursor) {
  s32 owned_count = 0;
  const s32 current = current_aircraft(g);
  // The aircraft id indexes the rows only inside the table.
  const s32 order = current >= 0 && current < kPlParamRows ? rows[current].hangar_order : 0;
  Menu_SetCursor(g, g_Config.ptr(), cursor, static_cast<u8>(order - 1));
  for (s32 p = 0; p < kRosterPositions; ++p) {
    const s32 r = Aircraft_RowForHangarSlot(g, rows, p);
    *g_HangarRosterPos = static_cast<u8>(p);
    const s32 item = p + 1;
    list.clear(kRosterItemBits, item);
    if (r < kRosterPartsFirst || r > kRosterPartsLast) {
      list.set(kRosterItemUnavailable, item);
    } else if (roster_unlocked(g, r, kUnlockOwned)) {
      list.set(kRosterItemOwned, item);
      list.clear(kRosterItemGreyed, item);
      ++owned_count;
      const s32 now = current_aircraft(g);
      if (now < kRosterPartsFirst || now > kRosterPartsLast) {
        Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(r));
        Menu_SetCursor(g, g_Config.ptr(), cursor, static_cast<u8>(p));
      }
    } else if (roster_unlocked(g, r, kUnlockAvailable)) {
      list.clear(kRosterItemOwned, item);
      list.set(kRosterItemGreyed, item);
    } else {
      list.set(kRosterItemUnavailable, item);
    }
  }
  return owned_count;
}

// The special-weapon page: slot 0 comes with the aircraft, slots 1 and 2 when bought.
void fill_weapons(Game g, const List& list) {
  list.set(kRosterItemOwned, 1);
  const s32 aircraft = current_aircraft(g);
  for (s32 s = 1; s <= 2; ++s) {
    if (roster_unlocked(g, aircraft, static_cast<u16>(kUnlockSlot1 << (s - 1)))) {
      list.set(kRosterItemOwned, s + 1);
      list.clear(kRosterItemGreyed, s + 1);
    } else {
      list.clear(kRosterItemOwned, s + 1);
      list.set(kRosterItemGreyed, s + 1);
    }
  }
}

}  // namespace

// Stops at the table's last row: an edited table without its -1 row would otherwise run on.
GAME_BODY(Aircraft_RowForHangarSlot, s32, PlRowP rows, s32 position) {
  for (s32 r = 0; r < kPlParamRows; ++r) {
    if (rows[r].hangar_order == position + 1) return r;
    if (r + 1 >= kPlParamRows || rows[r + 1].hangar_order == -1) return -1;
  }
  return -1;
}

GAME_BODY(Menu_BuildAircraftList, s32, ObjectP owner, Ptr<u32> handles, s8 page) {
  s32 result = 0;
  const u32 table = Res_GetByName(g, k_PlParamName);
  *g_HangarPlParamRows = PlRowP(table + 4);
  const PlRowP rows = *g_HangarPlParamRows;
  // Pages above 9 would read past the table's 11 rows: they open nothing.
  if (page > kPageRows - 2) return 0;
  const s32 row = page < 0 ? 0 : page + 1;
  u32 ids[kPageColumns];
  for (s32 i = 0; i < kPageColumns; ++i) ids[i] = k_HangarPageTable[row][i];
  const Variant variant = variant_of(page);
  if (variant == Variant::Weapons) Mes_SetStateWord20(g, 21, 3);

  for (s32 i = 0; i < kPageColumns && ids[i] != 0; ++i) {
    const s32 id = static_cast<s32>(ids[i]);
    const s32 slot = row * kPageColumns + i;
    ObjectP window;
    if (slot == kSlotLeftPanel || slot == kSlotRightPanel) {
      window = Menu_OpenChild(g, owner, id, slot == kSlotLeftPanel ? kLeftPanelX : kRightPanelX, kPanelY, 0, 0, 0);
    } else if (id == kNoWindowRecords) {
      Records_AircraftRowValue(g, owner, current_aircraft(g));
      continue;
    } else if (id == kWindowMastery) {
      if (Config_GetPlayMode(g, g_Config.ptr()) == kRosterPlayModeNetwork) continue;
      window = Menu_OpenChild(g, owner, id, -1, -1, 0, 0, 0);
      if (window) Menu_ItemClearFlags(g, window, kItemNoValue, 0);
    } else if (id == kWindowBuyingPrice && (*list_variant_word(owner) & 1) == 0) {
      window = Menu_OpenChild(g, owner, kWindowSellingPrice, -1, -1, 0, 0, 0);
    } else {
      window = Menu_OpenChild(g, owner, id, -1, -1, 0, 0, 0);
    }
    if (i == 0 && window) {
      const List list{g, window};
      const s32 cursor = id + 1;
      switch (variant) {
        case Variant::A:
        case Variant::B:
        case Variant::D:
          fill_aircraft(g, list, rows, variant);
          close_aircraft(g, rows, variant, cursor);
          break;
        case Variant::C: result = fill_parts(g, list, rows, cursor); break;
        case Variant::Weapons: fill_weapons(g, list); break;
        case Variant::None: break;
      }
    }
    handles[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), window);
  }
  return result;
}
