// The shop's trading pages: aircraft, special-weapon slots and parts bought and sold, the
// confirmation protocol they share, and the searches that place a list's cursor on the next
// thing to trade.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/front_records.h"
#include "game/frontend/menu_cursor.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/window/window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// kFrozen covers three bits and kShopTradeReleased two of them. Clearing 0x7000000 and then
// setting 0x3000000 leaves 0x4000000 clear, which setting the released bits alone would not do.
constexpr u32 kFrozen = 0x7000000, kShopTradeReleased = 0x3000000, kShopTradePassive = 0x8;
constexpr u32 kShopTradeItemOwned = 0x1, kShopTradeItemUnusable = 0x2, kShopTradeItemRowBits = 0xF,
              kShopTradeItemHeader = 0x8;
constexpr u32 kShopTradeColourBits = 0xF00, kShopTradeRaised = 0x200, kShopTradeLowered = 0x800;
// Bits of an aircraft's unlock word. Slot 1 is owned through 0x100 and slot 2 through 0x200,
// together kSlotsOwned; which slot is selected sits apart in 0xC00, so ownership and selection are
// cleared separately.
constexpr u16 kAvailable = 0x1, kOwned = 0x2, kShopTradeSlotOwned1 = 0x100, kSlotsOwned = 0x300,
              kShopTradeSlotBits = 0xC00, kShopTradeSlotSelected1 = 0x400, kShopTradeSlotSelected2 = 0x800,
              kShopTradeColourSelected = 0x7000;
constexpr u8 kShopTradePartAvailable = 0x1, kShopTradePartOwned = 0x2;
constexpr u32 kSoundBought = 0x33000000, kSoundSold = 0x33000001;
constexpr s32 kShopTradeCursorRoster = 11, kShopTradeCursorWeapon = 21, kShopTradeCursorGroup = 29,
              kShopTradeCursorParts = 31;
constexpr s32 kShopTradeDefaultAircraft = 11;
// Values of ShopWork::notice. In prompt() a confirm press trades only from kNoticePrompt; the
// credits and refused notices go away on back.
constexpr s8 kNoticeNone = 0, kNoticePrompt = 1, kNoticeCredits = 2, kNoticeRefused = 3;
constexpr s8 kDelayAircraft = 20, kDelayPart = 10;
constexpr s32 kShopTradeEmptyLine = 487;
constexpr s32 kGroupWindow = 29, kShopTradeKindOpen = 4, kShopTradeListGone = 5, kShopTradeFrameRow = 109;
constexpr u8 kShopTradeNone = 255;

ObjectP shop_trade_from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
Ptr<u32> shop_trade_windows_of(ShopWorkP w) { return w.at(&ShopWork::windows).begin(); }
Ptr<s8> shop_trade_deltas_of(ShopWorkP w) { return w.at(&ShopWork::barDelta).begin(); }
s32 shop_trade_cursor(Game g, s32 i) { return Menu_GetCursor(g, g_Config.ptr(), i); }
void shop_trade_set_cursor(Game g, s32 i, s32 v) { Menu_SetCursor(g, g_Config.ptr(), i, static_cast<u8>(v)); }
s32 shop_trade_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }
// An id outside the table falls back to row 0, so -1 still yields a readable row.
PlRowP shop_trade_row_of(s32 id) { return *g_HangarPlParamRows + (id >= 0 && id < kPlParamRows ? id : 0); }
// A negative row counts as locked. With several bits in the mask, one set bit is enough for true.
bool shop_trade_unlocked(Game g, s32 a, u16 bits) {
  return a >= 0 && Config_TestUnlock(g, g_Config.ptr(), a, bits) != 0;
}
void shop_trade_sound(Game g, u32 id) { Sfx_Trigger(g, g_SoundManager.ptr(), id, Ptr<const Vec4>{}, 0, 0); }
// A part by its TP_PARAM row (-1 not found: neither available nor owned).
bool part_has(Game g, s32 row, u8 bits) {
  // The whole row number goes in under group 0, while Shop_FindFlaggedPartBelow passes group and
  // item apart. Testing for -1 first matters because the cast to u8 would turn it into 255.
  return row >= 0 && Config_TestPartBits(g, g_Config.ptr(), 0, static_cast<u8>(row), bits) != 0;
}
// Part ids run in blocks of kShopGroupItems per group, with item counted from 0. List cursors
// count from 1, so a caller holding a cursor subtracts one first.
s32 part_row(Game g, s32 group, s32 item) {
  return TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * group + item);
}
u32 part_price(s32 row) { return row >= 0 ? tp_price(*g_HangarTpParamRows + row) : 0; }

s32 shop_trade_selected_slot(Game g, s32 a) {
  // The two selection bits are compared as one value: 0x400 gives slot 1, 0x800 gives slot 2, and
  // neither or both give 0.
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kShopTradeSlotBits)) {
    case kShopTradeSlotSelected1: return 1;
    case kShopTradeSlotSelected2: return 2;
    default: return 0;
  }
}

// The model on view: its extent while it lives, else the loader.
void model_view(Game g, ObjectP o, ShopWorkP w, u8 airframe_only, s32 shown_state) {
  const ObjectP model = shop_trade_from_handle(g, w->model);
  if (model) {
    *g_HangarCamZoom = hangar_model_extent(model, shop_trade_aircraft(g), *g_HangarCamZoom);
    *g_HangarCamPath = shown_state;
  } else {
    *g_HangarCamPath = 0;
    // Runs on each call for as long as the handle gives no object, so the page keeps driving the
    // load until a model exists.
    Shop_LoadAircraftModel(g, o, w, airframe_only);
  }
}

// Meant for the pages that keep their six bars in windows[2]. The parts page has effect lines at
// that index and its bars in windows[1].
void zero_bar_deltas(Game g, ShopWorkP w) {
  const ObjectP bars = shop_trade_from_handle(g, w->windows[2]);
  if (!bars) return;
  for (s32 b = 0; b < 6; ++b) Menu_ItemSetValue2(g, bars, 0, b);
}

// The roster row at a position becomes current.
s32 take_position(Game g, ShopWorkP w, s32 c) {
  // The old model goes first: model_view calls the loader only when w->model no longer leads to an
  // object.
  Shop_DropModel(g, shop_trade_from_handle(g, w->model), w);
  *g_HangarCamPath = 0;
  // The pages compare this copy with the roster cursor, so storing it here makes the refresh run
  // once per move.
  w->rosterPos = static_cast<u8>(c);
  *g_HangarRosterPos = static_cast<u8>(c);
  Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, c)));
  return shop_trade_aircraft(g);
}

enum class Decision { Prompt, Credits, Refused };

// The confirmation protocol of a trading page over its list window. `decide` raises the
// prompt, `trade` carries the transaction out; back with nothing raised calls `back`.
template <typename Decide, typename Trade, typename Back>
void prompt(Game g, ObjectP list, ShopWorkP w, s8 delay, Decide decide, Trade trade, Back back) {
  // Undoes the freeze put on the list when a notice was raised. It is shared by the two ways out,
  // a completed trade and back.
  const auto release = [&]() {
    if (!list) return;
    Menu_ClearWindowFlags(g, list, kFrozen);
    Menu_SetWindowFlags(g, list, kShopTradeReleased);
  };
  // The delay holds off confirm alone. After a prompt is raised it must reach 0 before a second
  // press can trade, so one long press does not both ask and accept.
  if (w->inputDelay == 0 && Input_IsConfirmPressed(g, 1) != 0) {
    if (w->notice == kNoticeNone) {
      const Decision d = decide();
      // The list is frozen whatever the decision, so the cursor stays on the item the notice
      // speaks of until release() runs.
      if (list) Menu_SetWindowFlags(g, list, kFrozen);
      if (d == Decision::Prompt) {
        w->notice = kNoticePrompt;
        w->inputDelay = delay;
      } else {
        w->notice = d == Decision::Credits ? kNoticeCredits : kNoticeRefused;
      }
    } else if (w->notice == kNoticePrompt) {
      // Release comes before the trade because the trade may set row flags on this list or ask it
      // to close. The notice is reset last, so the next confirm starts again at decide().
      release();
      trade();
      w->notice = kNoticeNone;
    }
    // A confirm press uses up the call: back is not read in the same frame, and over a credits or
    // refused notice confirm changes nothing.
    return;
  }
  if (Input_IsBackPressed(g, 1) == 0) return;
  // With a notice up, back only dismisses it and the player stays on the page. A second back press
  // is needed to leave.
  if (w->notice != kNoticeNone) {
    release();
    w->notice = kNoticeNone;
  } else {
    back();
  }
}

void close_main(Game g, ObjectP o, ShopWorkP w) {
  if (const ObjectP main = shop_trade_from_handle(g, w->windows[0])) Hangar_SendClose(g, o, main);
}

// Each effect line of a part: its message with the raised or lowered colour, or the empty line.
void effect_lines(Game g, ObjectP lines, s32 row) {
  if (!lines) return;
  for (s32 k = 0; k < 3; ++k) {
    // The old colour is cleared before either branch, so an empty line does not keep the colour of
    // the part shown before it.
    Menu_ItemClearFlags(g, lines, kShopTradeColourBits, k);
    const s32 e = row >= 0 ? tp_effect_line(*g_HangarTpParamRows + row, k) : 0;
    if (e == 0) {
      Menu_ItemSetLabel(g, lines, kShopTradeEmptyLine, k);
      continue;
    }
    // The sign carries the direction and the magnitude the message: -12 shows message 12 with the
    // lowered colour, 12 shows the same message with the raised one.
    Menu_ItemSetLabel(g, lines, e < 0 ? -e : e, k);
    Menu_ItemSetFlags(g, lines, e < 0 ? kShopTradeLowered : kShopTradeRaised, k);
  }
}

// The slot's price; a cursor outside the six slots costs nothing.
u32 slot_price(Game g, s32 slot) {
  return slot >= 0 && slot < 6 ? shop_trade_row_of(shop_trade_aircraft(g))->slots[slot].price : 0u;
}

}  // namespace

// ---- searches and values -----------------------------------------------------------------------
GAME_BODY(Shop_SelectAircraft, s32, PlRowP rows, u16 need, u16 exclude, s32 cursor_id, s32 start) {
  // Walks the roster from start for an aircraft whose unlock word has all the need bits and not
  // all the exclude bits, then makes it current and moves the cursor to it. Callers detect failure
  // by getting kShopTradeDefaultAircraft back.
  s32 p = start;
  for (s32 n = 0; n < kRosterPositions; ++n) {
    const s32 a = Aircraft_RowForHangarSlot(g, rows, p);
    if (a >= 0) {
      const u16 word = static_cast<u16>(Config_TestUnlock(g, g_Config.ptr(), a, 0xFFFF));
      // Exclusion needs the complete mask: exclude 0x2 rejects any owned aircraft, while exclude
      // 255 rejects only a word whose low eight bits are all set.
      if ((word & exclude) != exclude && (word & need) == need) {
        Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(a));
        shop_trade_set_cursor(g, cursor_id, p);
        return shop_trade_aircraft(g);
      }
    }
    // Wrapping goes to 1, so position 0 is tried only when the search starts there. In that case p
    // does not meet start again and the loop count ends the search.
    if (++p == kRosterPositions) p = 1;
    if (p == start) break;
  }
  // Nothing matched. The default aircraft becomes current and the cursor goes to position 0, which
  // the aircraft page refuses to trade.
  Config_SetAircraft(g, g_Config.ptr(), kShopTradeDefaultAircraft);
  shop_trade_set_cursor(g, cursor_id, 0);
  return shop_trade_aircraft(g);
}

// Finds the first roster position whose owned aircraft has a slot to trade: at least one bought
// slot for selling, at least one unbought slot for buying. It returns 0 when there is none.
GAME_BODY(Shop_FindWeaponAircraft, s32, PlRowP rows, s32 want_bought) {
  for (s32 p = 0; p < kRosterPositions; ++p) {
    const s32 a = Aircraft_RowForHangarSlot(g, rows, p);
    if (!shop_trade_unlocked(g, a, kOwned)) continue;
    // With only slot 1 owned this is 0x100, which is neither 0 nor 0x300, so such an aircraft
    // suits both buying and selling.
    const u32 slots = Config_TestUnlock(g, g_Config.ptr(), a, kSlotsOwned);
    if (want_bought != 0 ? slots != 0 : slots != kSlotsOwned) return p;
  }
  return 0;
}

// Returns the first of slots 1 and 2 on the current aircraft whose ownership equals want_bought,
// or 0. With only slot 1 owned, selling gets 1 and buying gets 2.
GAME_BODY(Shop_FirstWeaponSlot, s32, s32 want_bought) {
  for (s32 s = 1; s <= 2; ++s)
    if (shop_trade_unlocked(g, shop_trade_aircraft(g), static_cast<u16>(kShopTradeSlotOwned1 << (s - 1))) ==
        (want_bought != 0))
      return s;
  return 0;
}

// Searches one group in a circle from the 0-based start and returns a 1-based cursor. A negative
// result means nothing is left to trade, and its magnitude is still a cursor the caller can use.
GAME_BODY(Shop_FindNextPart, s32, TpParamP rows, s32 group, s32 buy, s32 start) {
  s32 item = start > kShopGroupItems - 1 ? 0 : start;
  s32 lowest = kShopGroupItems - 1;
  for (s32 n = 0; n < kShopGroupItems; ++n) {
    const s32 r = TpParam_FindById(g, rows, kShopGroupItems * group + item);
    if (buy != 0) {
      if (part_has(g, r, kShopTradePartOwned)) {
        // Owned parts passed over while buying are remembered by their lowest index, which becomes
        // the resting place if nothing can be bought.
        if (item < lowest) lowest = item;
      } else if (part_has(g, r, kShopTradePartAvailable)) {
        return item + 1;
      }
    } else if (part_has(g, r, kShopTradePartOwned)) {
      return item + 1;
    }
    item = (item + 1) % kShopGroupItems;
  }
  // If items 1 and 2 are owned and nothing else is available, lowest is 1 and the result is -2, so
  // the caller puts the cursor on 2. With no owned part met while buying, or when selling finds
  // none, it points at the last item.
  return -(lowest + 1);
}

// Tests item itself first and then each lower index. The answer is a 1-based cursor, with 0 for no
// match.
GAME_BODY(Shop_FindFlaggedPartBelow, s32, u8 mask, s32 group, s32 item) {
  for (s32 j = item; j >= 0; --j)
    if (Config_TestPartBits(g, g_Config.ptr(), static_cast<u8>(group), static_cast<u8>(j), mask) != 0) return j + 1;
  return 0;
}

GAME_BODY(Shop_AircraftValue, u32, ShopWorkP w, s32 a, s32 with_weapons) {
  (void)w;
  const PlRowP row = shop_trade_row_of(a);
  u32 value = row->price;
  // Owned slots add their full price, but not for the default aircraft. Slot 0 has no ownership
  // bit here and adds nothing.
  if (with_weapons != 0 && a != kShopTradeDefaultAircraft) {
    if (shop_trade_unlocked(g, a, kShopTradeSlotOwned1)) value += row->slots[1].price;
    if (shop_trade_unlocked(g, a, kShopTradeSlotOwned1 << 1)) value += row->slots[2].price;
  }
  return value;
}

// ---- aircraft --------------------------------------------------------------------------------
GAME_BODY(Shop_AircraftTradePage, void, ObjectP o, ShopWorkP w) {
  // Page 2 is the selling side; any other page number reaching this code buys.
  const bool sell = w->page == 2;
  w->cursorWindow = 0;
  model_view(g, o, w, 1, 1);
  const s32 c = shop_trade_cursor(g, kShopTradeCursorRoster);
  // A moved cursor only refreshes the windows and returns. Confirm is read on a later call, so a
  // trade acts on an aircraft whose figures are already on view.
  if (c != w->rosterPos) {
    const s32 a = take_position(g, w, c);
    const PlRowP row = shop_trade_row_of(a);
    Hangar_FillAircraftPanel(g, row, shop_trade_windows_of(w), static_cast<u8>(a), 9);
    Hangar_ShowSlotRounds(g, shop_trade_from_handle(g, w->windows[3]), row,
                          static_cast<s8>(shop_trade_selected_slot(g, a)));
    const u32 value = a == kShopTradeDefaultAircraft ? 0 : Shop_AircraftValue(g, w, a, sell ? 1 : 0);
    Shop_ShowPrice(g, value, w->windows[4], sell ? 1 : 0);
    Shop_FillBars(g, w->windows[2], row, *g_HangarTpParamRows, a);
    return;
  }
  zero_bar_deltas(g, w);
  const ObjectP list = shop_trade_from_handle(g, w->windows[0]);
  // Both values are fixed before the lambdas run. Shop_SelectAircraft changes the current aircraft
  // in the middle of a trade, and the steps around it must keep to the one being traded.
  const s32 a = shop_trade_aircraft(g);
  const u32 price = shop_trade_row_of(a)->price;
  const auto decide = [&]() {
    if (w->rosterPos == 0) return Decision::Refused;
    if (!sell && shop_trade_unlocked(g, a, kOwned)) return Decision::Refused;
    if (!sell && Config_GetCredits(g, g_Config.ptr()) < price) return Decision::Credits;
    return Decision::Prompt;
  };
  const auto trade = [&]() {
    if (!sell) {
      Config_SubCredits(g, g_Config.ptr(), static_cast<s32>(price));
      // Ownership is recorded before the search below. The search starts at this same position and
      // excludes owned aircraft, so without the bit it would find the one just bought.
      Config_SetUnlock(g, g_Config.ptr(), a, kOwned);
      if (Shop_SelectAircraft(g, *g_HangarPlParamRows, kAvailable, kOwned, kShopTradeCursorRoster, w->rosterPos) ==
          kShopTradeDefaultAircraft)
        Hangar_SendClose(g, o, list);
      if (list) Menu_ItemSetFlags(g, list, kShopTradeItemOwned, w->rosterPos + 1);
      shop_trade_sound(g, kSoundBought);
    } else {
      // Credits are added while the slot bits are still set, since Shop_AircraftValue reads them
      // to include the weapons. Clearing first would pay for the bare aircraft.
      Config_AddCredits(g, g_Config.ptr(), Shop_AircraftValue(g, w, a, 1));
      // Everything bought or selected for the aircraft goes, while kAvailable stays, so it can be
      // bought again.
      for (u16 bits : {kOwned, kSlotsOwned, kShopTradeSlotBits, kShopTradeColourSelected})
        Config_ClearUnlock(g, g_Config.ptr(), a, bits);
      // Selling looks for another aircraft that is both available and owned. The one just sold has
      // lost kOwned and fails the need test.
      if (Shop_SelectAircraft(g, *g_HangarPlParamRows, kAvailable | kOwned, 255, kShopTradeCursorRoster,
                              w->rosterPos) == kShopTradeDefaultAircraft)
        Hangar_SendClose(g, o, list);
      // Position p is list item p + 1. w->rosterPos still names the traded row here, because only
      // the cursor has moved; the next call sees the difference and refreshes.
      if (list) {
        Menu_ItemClearFlags(g, list, kShopTradeItemOwned, w->rosterPos + 1);
        Menu_ItemSetFlags(g, list, kItemGreyed, w->rosterPos + 1);
      }
      shop_trade_sound(g, kSoundSold);
    }
    // Read after the selection has moved on, so the price belongs to the next aircraft.
    Shop_ShowPrice(g, Shop_AircraftValue(g, w, shop_trade_aircraft(g), sell ? 1 : 0), w->windows[4], sell ? 1 : 0);
  };
  prompt(g, list, w, kDelayAircraft, decide, trade, [&]() { Hangar_SendClose(g, o, list); });
}

// ---- special weapons ---------------------------------------------------------------------------
GAME_BODY(Shop_WeaponAircraftPage, void, ObjectP o, ShopWorkP w) {
  const bool sell = w->page == 2;
  w->cursorWindow = 0;
  const s32 c = shop_trade_cursor(g, kShopTradeCursorRoster);
  // The camera offset returns to zero here, because the slot page moves the same focus sideways.
  w->focus = Vec4{};
  *g_HangarCamOffset = w->focus;
  model_view(g, o, w, 0, 1);
  zero_bar_deltas(g, w);
  if (c != w->rosterPos) {
    const s32 a = take_position(g, w, c);
    const PlRowP row = shop_trade_row_of(a);
    Shop_FillBars(g, w->windows[2], row, *g_HangarTpParamRows, a);
    Hangar_FillAircraftPanel(g, row, shop_trade_windows_of(w), static_cast<u8>(a), 9);
    Shop_ShowPrice(g, row->price, w->windows[4], sell ? 1 : 0);
    return;
  }
  if (w->inputDelay == 0 && Input_IsConfirmPressed(g, 1) != 0) {
    // Confirm trades nothing on this page; it leads to the slot page, 5 for selling and 4 for
    // buying. Back closes the window without changing the page.
    w->page = static_cast<s8>(sell ? 5 : 4);
    w->shownPage = -1;
    close_main(g, o, w);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    close_main(g, o, w);
  }
}

GAME_BODY(Shop_BuildWeaponPage, void, ObjectP o, ShopWorkP w) {
  const bool sell = w->page == 5;
  Menu_BuildAircraftList(g, o, shop_trade_windows_of(w), 6);
  const s32 a = shop_trade_aircraft(g);
  // g_ShopListKey remembers the aircraft whose slot was last chosen, so rebuilding for the same
  // aircraft keeps the slot. The cast turns the reset value 255 into -1, which matches no valid
  // row. group_list uses the same variable for a part group.
  if (a != static_cast<s8>(*g_ShopListKey)) {
    w->weaponSlot = static_cast<s8>(Shop_FirstWeaponSlot(g, sell ? 1 : 0));
    *g_ShopListKey = static_cast<u8>(a);
  }
  const PlRowP row = shop_trade_row_of(a);
  shop_trade_set_cursor(g, kShopTradeCursorWeapon, w->weaponSlot);
  Hangar_FillWeaponWindows(g, row, shop_trade_windows_of(w), w->weaponSlot);
  Hangar_ShowLoadoutRatings(g, shop_trade_from_handle(g, w->windows[5]), row, w->weaponSlot);
  if (const ObjectP list = shop_trade_from_handle(g, w->windows[0])) {
    Menu_SetWindowFlags(g, list, kShopTradeReleased);
    if (!sell) {
      // Slots 1 and 2 are list items 2 and 3, so buying opens both rows again.
      Menu_ItemClearFlags(g, list, kItemGreyed, 2);
      Menu_ItemClearFlags(g, list, kItemGreyed, 3);
    }
  }
  Shop_ShowPrice(g, slot_price(g, w->weaponSlot), w->windows[4], sell ? 1 : 0);
  // Sets the starting focus by slot, and only while a camera path is active. Shop_WeaponSlotPage
  // moves it on from there.
  if (*g_HangarCamPath != 0) w->focus = Vec4{kShopFocusX1 - static_cast<f32>(w->weaponSlot) * kShopFocusDX1, 0, 0, 0};
}

GAME_BODY(Shop_WeaponSlotPage, void, ObjectP o, ShopWorkP w) {
  const bool sell = w->page == 5;
  w->cursorWindow = 1;
  const s32 c = shop_trade_cursor(g, kShopTradeCursorWeapon);
  const ObjectP model = shop_trade_from_handle(g, w->model);
  if (model) {
    *g_HangarCamPath = 2;
    const Vec4 target{kShopFocusX0 - static_cast<f32>(w->weaponSlot) * kShopFocusDX, 0, 0, kShopFocusW0};
    const Vec4 focus = w->focus;
    if (target.x != focus.x || target.y != focus.y || target.z != focus.z || target.w != focus.w) {
      // Each call moves x by kShopFocusE times the distance left, so the step shrinks as the slot
      // comes near.
      w->focus.x = focus.x + (target.x - focus.x) * kShopFocusE;
      w->focus.z = kShopFocusZ;
    }
    *g_HangarCamOffset = w->focus;
  } else {
    *g_HangarCamPath = 0;
    Shop_LoadAircraftModel(g, o, w, 0);
  }
  const s32 a = shop_trade_aircraft(g);
  const PlRowP row = shop_trade_row_of(a);
  // Unlike the aircraft pages, this one goes on after a move. The slot, bit and price below are
  // read after the update and so belong to the new cursor position.
  if (c != w->weaponSlot) {
    w->weaponSlot = static_cast<s8>(c);
    Config_SetByte333(g, g_Config.ptr(), static_cast<u8>(c));
    Shop_ShowPrice(g, slot_price(g, c), w->windows[4], sell ? 1 : 0);
    Hangar_FillWeaponWindows(g, row, shop_trade_windows_of(w), static_cast<s8>(c));
    Hangar_ShowLoadoutRatings(g, shop_trade_from_handle(g, w->windows[5]), row, static_cast<s8>(c));
  }
  const ObjectP list = shop_trade_from_handle(g, w->windows[0]);
  const s32 slot = w->weaponSlot;
  // Slot 1 gives 0x100 and slot 2 gives 0x200. Any other slot gives 0, which decide() refuses.
  const u16 bit = slot >= 1 && slot <= 2 ? static_cast<u16>(kShopTradeSlotOwned1 << (slot - 1)) : 0;
  const u32 price = slot_price(g, slot);
  const auto decide = [&]() {
    if (slot == 0) return Decision::Refused;
    if (bit == 0 || (!sell && shop_trade_unlocked(g, a, bit))) return Decision::Refused;
    if (!sell && Config_GetCredits(g, g_Config.ptr()) < price) return Decision::Credits;
    return Decision::Prompt;
  };
  const auto back_to_menu = [&]() {
    w->page = 0;
    w->shownPage = -1;
    Hangar_SendClose(g, o, list);
  };
  const auto trade = [&]() {
    s32 next;
    if (!sell) {
      Config_SubCredits(g, g_Config.ptr(), static_cast<s32>(price));
      Config_SetUnlock(g, g_Config.ptr(), a, bit);
      Shop_ShowPrice(g, price, w->windows[4], 0);
      if (list) Menu_ItemSetFlags(g, list, kShopTradeItemOwned, slot + 1);
      next = Shop_FirstWeaponSlot(g, 0);
      shop_trade_sound(g, kSoundBought);
    } else {
      Config_AddCredits(g, g_Config.ptr(), price);
      Config_ClearUnlock(g, g_Config.ptr(), a, bit);
      // Selling either slot drops the selection altogether, so shop_trade_selected_slot then
      // returns 0 for this aircraft.
      Config_ClearUnlock(g, g_Config.ptr(), a, kShopTradeSlotBits);
      Shop_ShowPrice(g, price, w->windows[4], 1);
      if (list) {
        Menu_ItemClearFlags(g, list, kShopTradeItemOwned, slot + 1);
        Menu_ItemSetFlags(g, list, kItemGreyed, slot + 1);
      }
      next = Shop_FirstWeaponSlot(g, 1);
      shop_trade_sound(g, kSoundSold);
    }
    // No slot is left to trade. Resetting the key makes the next build choose a slot afresh, even
    // for the same aircraft.
    if (next == 0) {
      *g_ShopListKey = kShopTradeNone;
      back_to_menu();
    }
    shop_trade_set_cursor(g, kShopTradeCursorWeapon, next);
  };
  prompt(g, list, w, kDelayAircraft, decide, trade, back_to_menu);
}

// ---- parts -------------------------------------------------------------------------------------
namespace {

// The group list, with the part list closed: a confirmed group opens the part windows.
void group_list(Game g, ObjectP o, ShopWorkP w, ObjectP main, s32 grp, u8 mask, bool sell) {
  // Without a part list, phase 1 means the windows are to be opened. Shop_PartsTradePage uses the
  // same value to close them when a list exists.
  if (w->phase == 1) {
    const ObjectP bars = Menu_OpenChild(g, o, 14, 126, 66, 0, 0, 0);
    // The bar window is tried first, so a failure leaves no other child open and phase stays 1 for
    // the retry.
    if (!bars) return;  // tried again next frame
    static constexpr s32 kIds[2][4] = {{41, 43, 42, 164}, {41, 43, 199, 164}};
    w->windows[1] = Obj_ToHandle(g, g_ObjectTable.ptr(), bars);
    for (s32 k = 0; k < 4; ++k)
      w->windows[2 + k] =
          Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, kIds[sell ? 1 : 0][k], -1, -1, 0, 0, 0));
    w->phase = 0;
    Shop_FillPartAircraftList(g, shop_trade_windows_of(w));
    for (s32 b = 0; b < 6; ++b) {
      Menu_ItemSetValue(g, bars, 50, b);
      Menu_ItemSetFlags(g, bars, 0x1000000, b);
    }
    if (main) {
      GuestFrame f(g);
      const ChildResultP r = f.alloc<ChildResult>();
      guest_fill(r, 0, sizeof(ChildResult));
      r->kind = kShopTradeKindOpen;
      r->id = static_cast<u16>(grp);
      Obj_Send(g, o, main, MSG_CHILD_RESULT, r.addr());
    }
    // Each group has its own background row, counted from 109: group 2 gets row 111.
    if (const ObjectP frame = shop_trade_from_handle(g, w->windows[5]))
      Menu_SetWindowBgRow(g, frame, static_cast<s16>(grp + kShopTradeFrameRow));
    // Reopening the same group keeps its cursor; a different group searches from its first item.
    // Either sign of the result gives a cursor, hence the change of sign.
    if (*g_ShopListKey != grp) {
      const s32 n = Shop_FindNextPart(g, *g_HangarTpParamRows, grp, sell ? 0 : 1, 0);
      shop_trade_set_cursor(g, kShopTradeCursorParts + 2 * grp, n < 0 ? -n : n);
      *g_ShopListKey = static_cast<u8>(grp);
    }
    return;
  }
  if (Input_IsConfirmPressed(g, 1) != 0) {
    // The part windows are not opened here but in the phase 1 branch on a following call.
    w->phase = 1;
    if (main) Menu_SetWindowState(g, main, -1);
  }
  for (s32 r = 0; r < kShopGroups; ++r) {
    if ((mask >> r & 1) != 0) {
      Menu_RowClearFlagsById(g, kGroupWindow, kItemGreyed, r);
    } else {
      Menu_RowSetFlagsById(g, kGroupWindow, kItemGreyed, r);
    }
  }
  // The group on the cursor has nothing left to sell, for instance after its last part went. The
  // cursor moves to the next group that has something, or the window closes.
  if (sell && (w->ownedGroups >> grp & 1) == 0) {
    Menu_RowSetFlagsById(g, kGroupWindow, kItemGreyed, grp);
    s32 next = -1;
    for (s32 k = 1; k < kShopGroups && next < 0; ++k) {
      // With at least four groups, grp 1 and owned bits 0 and 3, this tries 2 and then 3 and stops
      // at 3.
      const s32 cand = (grp + k) % kShopGroups;
      if ((w->ownedGroups >> cand & 1) != 0) next = cand;
    }
    if (next < 0) {
      if (main) Hangar_SendClose(g, o, main);
    } else {
      // The stored cursor and the window's own cursor are both set, so they stay in step.
      shop_trade_set_cursor(g, kShopTradeCursorGroup, next);
      if (main) Menu_SetItemCursor(g, main, static_cast<u8>(next));
    }
  }
  w->notice = kNoticeNone;
}

}  // namespace

GAME_BODY(Shop_PartsTradePage, void, ObjectP o, ShopWorkP w) {
  const bool sell = w->page == 2;
  const s32 grp = shop_trade_cursor(g, kShopTradeCursorGroup);
  const ObjectP main = shop_trade_from_handle(g, w->windows[0]);
  // Main's word 12 leads to the part list. While it is 0, control stays with group_list.
  const ObjectP list(main ? Menu_GetWindowWord12(g, main) : 0);
  const u8 mask = sell ? w->ownedGroups : w->buyableGroups;
  if (!list) return group_list(g, o, w, main, grp, mask, sell);
  if (w->phase == 1) {
    // Closing takes several calls: phase 1 empties the fit display and closes the list and windows
    // 1 to 5, and phase 2 waits for the list. Window 0, the group list, stays.
    Shop_ShowPartFit(g, *g_HangarTpParamRows, shop_trade_windows_of(w), shop_trade_deltas_of(w), -1, -1);
    Hangar_SendClose(g, o, list);
    for (s32 k = 1; k < 6; ++k)
      if (const ObjectP win = shop_trade_from_handle(g, w->windows[k])) Hangar_SendClose(g, o, win);
    w->phase = 2;
    return;
  }
  if (w->phase == 2) {
    if (Menu_GetResult(g, list) == kShopTradeListGone) {
      Menu_ClearWindowFlags(g, list, kFrozen);
      Hangar_SendClose(g, o, list);
      // Phase must be back at 0 before group_list runs again, because 1 would open the part
      // windows at once.
      w->phase = 0;
    }
    return;
  }
  // Each group keeps its own cursor, two ids apart: group 0 uses 31 and group 1 uses 33.
  const s32 cursor_id = kShopTradeCursorParts + 2 * grp;
  s32 c = shop_trade_cursor(g, cursor_id);
  s32 r = part_row(g, grp, c - 1);
  // The sell list steps off a part that is not owned.
  if (sell && !part_has(g, r, kShopTradePartOwned) && (w->ownedGroups >> grp & 1) != 0) {
    s32 found = -1;
    for (s32 k = 1, n = c; k < kShopGroupItems + 1; ++k) {
      // Here n is a 1-based cursor, so it wraps to 1. Coming back to c means the other items have
      // all been tried.
      n = n + 1 > kShopGroupItems ? 1 : n + 1;
      if (n == c) break;
      if (part_has(g, part_row(g, grp, n - 1), kShopTradePartOwned)) {
        found = n;
        break;
      }
    }
    if (found < 0) {
      // Clearing the group's bit lets group_list grey the row and move on once the list has
      // closed.
      w->ownedGroups = static_cast<u8>(w->ownedGroups & ~(1 << grp));
    } else {
      c = found;
      shop_trade_set_cursor(g, cursor_id, c);
      r = part_row(g, grp, c - 1);
    }
  }
  const s32 item = c - 1;
  const u32 price = part_price(r);
  Shop_ShowPrice(g, price, w->windows[4], sell ? 1 : 0);
  Menu_ItemClearFlags(g, list, kShopTradeItemRowBits, 1);
  Menu_ItemSetFlags(g, list, kShopTradeItemHeader, 1);
  Menu_SetWindowFlags(g, list, kShopTradeReleased);
  Shop_ShowPartFit(g, *g_HangarTpParamRows, shop_trade_windows_of(w), shop_trade_deltas_of(w), static_cast<s8>(grp),
                   static_cast<s8>(item));
  effect_lines(g, shop_trade_from_handle(g, w->windows[2]), r);
  s32 unusable = 0;
  // Row flags are rebuilt from the configuration on each pass. Part j is list item j + 2, since
  // item 1 is the header, and cursor c = j + 1 therefore marks item c + 1.
  for (s32 j = 0; j < kShopGroupItems; ++j) {
    const s32 rj = part_row(g, grp, j);
    Menu_ItemClearFlags(g, list, kShopTradeItemRowBits, j + 2);
    if (part_has(g, rj, kShopTradePartOwned)) {
      Menu_ItemSetFlags(g, list, kShopTradeItemOwned, j + 2);
    } else if (part_has(g, rj, kShopTradePartAvailable)) {
      Menu_ItemClearFlags(g, list, kShopTradeItemOwned, j + 2);
      if (sell) {
        Menu_ItemSetFlags(g, list, kItemGreyed, j + 2);
        ++unusable;
        if (j == item) shop_trade_set_cursor(g, cursor_id, Shop_FindFlaggedPartBelow(g, kShopTradePartOwned, grp, j));
      }
    } else {
      Menu_ItemSetFlags(g, list, kShopTradeItemUnusable, j + 2);
      ++unusable;
    }
  }
  // No row can be used: when selling, nothing in the group is owned; when buying, nothing is owned
  // or available. The details are emptied and phase 1 starts the close on the next call.
  if (unusable == kShopGroupItems) {
    Shop_ShowPartFit(g, *g_HangarTpParamRows, shop_trade_windows_of(w), shop_trade_deltas_of(w), -1, -1);
    Shop_ShowPrice(g, 0, w->windows[4], sell ? 1 : 0);
    Menu_SetWindowFlags(g, list, kShopTradePassive);
    w->phase = 1;
    effect_lines(g, shop_trade_from_handle(g, w->windows[2]), -1);
  }
  const auto decide = [&]() {
    if (!sell && part_has(g, r, kShopTradePartOwned)) return Decision::Refused;
    if (!sell && Config_GetCredits(g, g_Config.ptr()) < price) return Decision::Credits;
    return Decision::Prompt;
  };
  const auto trade = [&]() {
    if (!sell) {
      Config_SubCredits(g, g_Config.ptr(), static_cast<s32>(price));
      Config_SetPartBits(g, g_Config.ptr(), static_cast<s8>(grp), static_cast<s8>(item), kShopTradePartOwned);
      Menu_ItemSetFlags(g, list, kShopTradeItemOwned, c + 1);
      // The 1-based c doubles as the 0-based index of the following item, so the search starts
      // just after the part bought: cursor 3 is index 2, and the search begins at index 3.
      const s32 n = Shop_FindNextPart(g, *g_HangarTpParamRows, grp, 1, c);
      shop_trade_set_cursor(g, cursor_id, n < 0 ? -n : n);
      // Nothing more to buy in this group closes the list, with the cursor left on a valid item.
      if (n < 0) w->phase = 1;
      shop_trade_sound(g, kSoundBought);
    } else {
      Config_AddCredits(g, g_Config.ptr(), price);
      Config_ClearPartBits(g, g_Config.ptr(), static_cast<u8>(grp), static_cast<u8>(item), kShopTradePartOwned);
      shop_trade_sound(g, kSoundSold);
      // Fitted parts are stored as item + 1, with 0 for none. Selling item 2 resets each aircraft
      // in the range that holds 3 for this group, so none keeps a part no longer owned.
      for (s32 a = kShopPartsFirst; a <= kShopPartsLast; ++a)
        if (Config_GetAircraftOption(g, g_Config.ptr(), a, grp) == item + 1)
          Config_SetAircraftOption(g, g_Config.ptr(), a, grp, 0);
    }
  };
  // Back starts the phased close instead of closing the list directly, so the other part windows
  // go with it.
  prompt(g, list, w, kDelayPart, decide, trade, [&]() { w->phase = 1; });
}
