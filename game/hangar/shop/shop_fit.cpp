// The shop's fitting pages: page 3 chooses one of the part-capable aircraft, page 6 shows its
// five part groups, previews what a part would change and fits the chosen one.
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
#include "runtime/core/alx.h"

namespace {

// Two build functions open the windows of a page once; after that a page function runs on each
// tick, reads the menu cursors and writes the player's choice to the config. The aircraft page
// hands over by setting page to 6, marking shownPage as -1 and closing its list, and the screen's
// update builds the parts page when the windows are gone. The parts page swaps between its group
// list and a part list by stepping through phase. Parts are addressed by group * kShopGroupItems +
// option - 1, with option 0 for no part.
constexpr u32 kShopFitReleased = 0x3000000, kShopFitPassive = 0x8, kShopFitValueBar = 0x1000000, kNoValue = 0x2000000;
constexpr u32 kShopFitItemOwned = 0x1, kShopFitItemUnusable = 0x2, kShopFitItemRowBits = 0xF, kShopFitItemHeader = 0x8;
constexpr u32 kShopFitColourBits = 0xF00, kShopFitRaised = 0x200, kShopFitLowered = 0x800;
constexpr u32 kShopFitFormatField = 0x700000, kShopFitFormatCount = 0x300000, kShopFitFormatNotAvailable = 0x100000;
constexpr u16 kShopFitColourSelected = 0x1000, kColourBitsMask = 0x7000, kShopFitSlotBits = 0xC00,
              kShopFitSlotSelected1 = 0x400, kShopFitSlotSelected2 = 0x800, kShopFitSlotOwned1 = 0x100;
constexpr u8 kShopFitPartOwned = 0x2;
constexpr s32 kShopFitCursorRoster = 11, kShopFitCursorGroup = 29, kShopFitCursorParts = 31, kCursorMissileParts = 37;
constexpr s32 kShopFitMissileGroup = 3, kShopFitBars = 6, kSlots = 5;
constexpr s32 kShopFitEmptyLine = 487, kPartName = 492, kWeaponLabel = 384, kLockedLabel = 2;
constexpr s32 kShopFitKindOpen = 4, kShopFitListGone = 5, kPageLive = 3, kShopFitFrameRow = 109;
constexpr s32 kShopFitShownMax = 99;
constexpr u8 kShopFitNoAircraft = 255, kShopFitDefaultAircraft = 11;
constexpr u8 kPanelFit = 25, kPanelAmmunition = 17;

ObjectP shop_fit_from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
Ptr<u32> shop_fit_windows_of(ShopWorkP w) { return w.at(&ShopWork::windows).begin(); }
Ptr<s8> shop_fit_deltas_of(ShopWorkP w) { return w.at(&ShopWork::barDelta).begin(); }
s32 shop_fit_cursor(Game g, s32 i) { return Menu_GetCursor(g, g_Config.ptr(), i); }
void shop_fit_set_cursor(Game g, s32 i, s32 v) { Menu_SetCursor(g, g_Config.ptr(), i, static_cast<u8>(v)); }
s32 shop_fit_aircraft(Game g) { return Config_CurrentAircraft(g, g_Config.ptr()); }
// An id outside the table falls back to row 0, so the callers here can read the row without a
// check. The data shown is then that of row 0, not of the id asked for.
PlRowP shop_fit_row_of(s32 id) { return *g_HangarPlParamRows + (id >= 0 && id < kPlParamRows ? id : 0); }
TpParamP tp(s32 row) { return *g_HangarTpParamRows + row; }
// The fitted item of a group (0 none); a save's option byte outside 1..12 counts as none.
s32 option(Game g, s32 a, s32 group) {
  const s32 o = Config_GetAircraftOption(g, g_Config.ptr(), a, group);
  // Options count from 1, so callers subtract 1 to reach the table row: group 2 with option 4 is
  // row 12 * 2 + 4 - 1 = 27. Without the range check a stray byte would reach into another group's
  // rows or past the table.
  return o >= 1 && o <= kShopGroupItems ? o : 0;
}
s32 trunc(f32 x) { return alx_trunc_w_s(x); }

// The bar sums of an aircraft: its bars with the fitted parts' bonuses.
s32 bar_sum(Game g, s32 a, s32 b) {
  // The base bars are consecutive bytes from offset 376 of the aircraft row, so b has to stay
  // within 0..5. The sum is not clamped here.
  s32 v = shop_fit_row_of(a).load<u8>(376 + static_cast<u32>(b));
  for (s32 grp = 0; grp < kShopGroups; ++grp) {
    const s32 o = option(g, a, grp);
    if (o > 0) v += tp_bar_bonus(tp(kShopGroupItems * grp + o - 1), b);
  }
  return v;
}
// Pass true for newly built bars, which also gives the items their value-bar format, and false for
// the refresh on each tick, which resets the second value to 0 before writing the sum. A missing
// window is skipped.
void show_bar_sums(Game g, ObjectP bars, s32 a, bool flag) {
  if (!bars) return;
  for (s32 b = 0; b < kShopFitBars; ++b) {
    if (!flag) Menu_ItemSetValue2(g, bars, 0, b);
    Menu_ItemSetValue(g, bars, static_cast<u32>(bar_sum(g, a, b)), b);
    if (flag) Menu_ItemSetFlags(g, bars, kShopFitValueBar, b);
  }
}

// The aircraft's stored colour; other combinations of the bits leave it.
void stored_colour(Game g, s32 a) {
  // For example 0x2000 selects colour 2 and 0x4000 selects colour 3, while 0x3000 matches no case
  // and the colour set before stays in force.
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kColourBitsMask)) {
    case 0: Config_SetColour(g, g_Config.ptr(), 0); break;
    case kShopFitColourSelected: Config_SetColour(g, g_Config.ptr(), 1); break;
    case kShopFitColourSelected << 1: Config_SetColour(g, g_Config.ptr(), 2); break;
    case kShopFitColourSelected << 2: Config_SetColour(g, g_Config.ptr(), 3); break;
    default: break;
  }
}

// The fill comes first and the colour bits are stripped afterwards, so the first five ammunition
// items appear without a raised or lowered colour.
void panel(Game g, ShopWorkP w, s32 a) {
  Hangar_FillAircraftPanel(g, shop_fit_row_of(a), shop_fit_windows_of(w), static_cast<u8>(a), kPanelFit);
  if (const ObjectP ammo = shop_fit_from_handle(g, w->windows[3]))
    for (s32 item = 0; item < 5; ++item) Menu_ItemClearFlags(g, ammo, kShopFitColourBits, item);
}

// Both colours lie in the same bit field, so it is cleared first; otherwise an item going from
// raised (0x200) to lowered (0x800) would end up with both bits. Equal values leave the item
// uncoloured.
void colour_by(Game g, ObjectP win, s32 item, f32 v, f32 reference) {
  Menu_ItemClearFlags(g, win, kShopFitColourBits, item);
  if (v > reference) Menu_ItemSetFlags(g, win, kShopFitRaised, item);
  if (v < reference) Menu_ItemSetFlags(g, win, kShopFitLowered, item);
}

// Group 3's parts change the ammunition: gun, missiles and the five loadout slots as the part
// under the cursor would leave them.
void ammunition_preview(Game g, ObjectP win, s32 a) {
  const PlRowP row = shop_fit_row_of(a);
  // The whole format field is cleared because the count format (0x300000) contains the
  // not-available bit (0x100000). Setting the latter over an old count format would still read as
  // a count.
  Menu_ItemClearFlags(g, win, kShopFitFormatField, 0);
  if (Config_GetByte329(g, g_Config.ptr()) > 1) {
    Menu_ItemSetValue(g, win, static_cast<u32>(row->gun_rounds), 0);
    Menu_ItemSetFlags(g, win, kShopFitFormatCount, 0);
  } else {
    Menu_ItemSetValue(g, win, 2, 0);
    Menu_ItemSetFlags(g, win, kShopFitFormatNotAvailable, 0);
  }
  // These defaults hold when the cursor is on the no-part row or the lookup finds nothing. Cursor
  // value 1 looks up id 36, the first part of group 3 (12 * 3 + 1 - 1).
  f32 m = kShopMissileFactor, q = kShopRoundsFactor;
  const s32 c = shop_fit_cursor(g, kCursorMissileParts);
  if (c > 0) {
    const s32 r = TpParam_FindById(g, *g_HangarTpParamRows, c + 35);
    if (r >= 0) {
      m = tp(r)->missile_ammo_factor;
      q = tp(r)->rounds_factor[0];
    }
  }
  s32 v = trunc(static_cast<f32>(row->missile_ammo) * m);
  // With config byte 329 at 0 the count is averaged with 100 before it is capped: 60 becomes 80,
  // while 120 becomes 110 and is then shown as 99.
  if (Config_GetByte329(g, g_Config.ptr()) == 0) v = (v + 100) / 2;
  if (v > kShopFitShownMax) v = kShopFitShownMax;
  Menu_ItemSetValue(g, win, static_cast<u32>(v), 1);
  Menu_ItemSetFlags(g, win, kShopFitFormatCount, 1);
  // The fitted part is the reference for the colours, and kShopFittedFactor stands in for both
  // factors when there is none. Factors are compared, not the displayed counts, so a gain still
  // shows as raised when truncation or the cap of 99 hides it.
  const s32 o = option(g, a, kShopFitMissileGroup);
  f32 fitted = kShopFittedFactor;
  if (o > 0) fitted = tp(o + 35)->missile_ammo_factor;
  colour_by(g, win, 1, m, fitted);
  if (o > 0) fitted = tp(o + 35)->rounds_factor[0];
  for (s32 s = 0; s < kSlots; ++s) {
    const s32 item = s + 2;
    // The label is reset before the test for an empty slot, so a slot marked 0xFF does not keep
    // the weapon name of another aircraft. Its value and format are left as they were.
    Menu_ItemSetLabel(g, win, -1, item);
    if (row->slots[s].weapon_slot == 0xFF) continue;
    Menu_ItemSetLabel(g, win, kWeaponLabel + row->slots[s].weapon_slot, item);
    s32 rounds = trunc(static_cast<f32>(row->slots[s].rounds) * q);
    if (rounds > kShopFitShownMax) rounds = kShopFitShownMax;
    Menu_ItemSetValue(g, win, static_cast<u32>(rounds), item);
    colour_by(g, win, item, q, fitted);
    Menu_ItemClearFlags(g, win, kShopFitFormatNotAvailable, item);
    Menu_ItemSetFlags(g, win, kShopFitFormatCount, item);
    // Slot 0 has no unlock test; slot 1 tests bit 0x100 and slot 2 tests 0x200. The locked state
    // is written over the normal entry, and the count bits must be cleared before the
    // not-available bit is set because the two overlap.
    if (s >= 1 && Config_TestUnlock(g, g_Config.ptr(), a, static_cast<u16>(kShopFitSlotOwned1 << (s - 1))) == 0) {
      Menu_ItemSetLabel(g, win, kLockedLabel, item);
      Menu_ItemSetValue(g, win, 2, item);
      Menu_ItemClearFlags(g, win, kShopFitFormatCount, item);
      Menu_ItemSetFlags(g, win, kShopFitFormatNotAvailable, item);
    }
  }
  // Seven items are the gun, the missiles and the five slots. The window is measured last, when
  // labels and item count are final.
  Menu_SetItemCount(g, win, 7);
  Menu_MeasureWindow(g, win, 0);
}

// Asks the main window to open the part list of a group by sending it a child result with the
// group as id. The record is zeroed first so that its other fields hold no leftovers. Nothing is
// sent when the main window is gone.
void open_group(Game g, ObjectP o, ShopWorkP w, s32 grp) {
  GuestFrame f(g);
  const ChildResultP r = f.alloc<ChildResult>();
  guest_fill(r, 0, sizeof(ChildResult));
  r->kind = kShopFitKindOpen;
  r->id = static_cast<u16>(grp);
  if (const ObjectP main = shop_fit_from_handle(g, w->windows[0])) Obj_Send(g, o, main, MSG_CHILD_RESULT, r.addr());
}

}  // namespace

// Expects notice to be 0 on entry, as Shop_ChangePage leaves it, because this function can only
// change it to -1. The windows must be built before their handles are read.
GAME_BODY(Shop_BuildFitAircraftPage, void, ObjectP o, ShopWorkP w) {
  *g_ShopListKind = 6;
  if (shop_fit_aircraft(g) < 0) Config_SetAircraft(g, g_Config.ptr(), kShopFitDefaultAircraft);
  const s32 n = Menu_BuildAircraftList(g, o, shop_fit_windows_of(w), 7);
  const ObjectP list = shop_fit_from_handle(g, w->windows[0]);
  if (list) Menu_SetWindowFlags(g, list, kShopFitReleased);
  // From here the roster cursor decides which aircraft is current: its slot is turned into a table
  // row and stored in the config. rosterPos keeps the slot so that the page function can notice a
  // move.
  w->rosterPos = static_cast<u8>(shop_fit_cursor(g, kShopFitCursorRoster));
  Config_SetAircraft(g, g_Config.ptr(),
                     static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, w->rosterPos)));
  const s32 a = shop_fit_aircraft(g);
  stored_colour(g, a);
  const ObjectP bars = shop_fit_from_handle(g, w->windows[2]);
  if (n != 0) {
    show_bar_sums(g, bars, a, true);
  } else {
    // Nothing is listed. Notice -1 tells Shop_FitAircraftPage to load no model and to ignore
    // confirm, while back still works; the bars get -1 together with the no-value flag.
    w->notice = -1;
    if (list) Menu_SetWindowFlags(g, list, kShopFitPassive);
    for (s32 b = 0; bars && b < kShopFitBars; ++b) {
      Menu_ItemSetValue(g, bars, static_cast<u32>(-1), b);
      Menu_ItemSetFlags(g, bars, kNoValue, b);
    }
  }
  panel(g, w, a);
}

GAME_BODY(Shop_FitAircraftPage, void, ObjectP o, ShopWorkP w) {
  // Value 0 makes cursor_mark draw on the roster. The screen's update resets the field to -1 on
  // each tick, so it has to be set again here.
  w->cursorWindow = 0;
  const s32 c = shop_fit_cursor(g, kShopFitCursorRoster);
  const ObjectP model = shop_fit_from_handle(g, w->model);
  // The load is requested on each tick until the model's handle resolves. The camera path stays 0
  // until then and becomes 1 once there is a model to measure.
  if (model) {
    *g_HangarCamZoom = hangar_model_extent(model, shop_fit_aircraft(g), *g_HangarCamZoom);
    *g_HangarCamPath = 1;
  } else if (w->notice != -1) {
    *g_HangarCamPath = 0;
    Shop_LoadAircraftModel(g, o, w, 1);
  }
  // A move drops the old model before another aircraft becomes current, then ends the tick without
  // reading buttons. The bars and the new model follow on the next tick, when rosterPos matches
  // the cursor again.
  if (c != w->rosterPos) {
    Shop_DropModel(g, model, w);
    *g_HangarCamPath = 0;
    w->rosterPos = static_cast<u8>(c);
    *g_HangarRosterPos = static_cast<u8>(c);
    Config_SetAircraft(g, g_Config.ptr(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, c)));
    stored_colour(g, shop_fit_aircraft(g));
    panel(g, w, shop_fit_aircraft(g));
    return;
  }
  show_bar_sums(g, shop_fit_from_handle(g, w->windows[2]), shop_fit_aircraft(g), false);
  const ObjectP list = shop_fit_from_handle(g, w->windows[0]);
  if (Input_IsConfirmPressed(g, 1) != 0) {
    if (w->notice == -1) return;
    // With shownPage at -1 this function no longer runs while the list closes, and the update then
    // builds page 6. Back leaves page at 3, which Shop_ChangePage answers with the main menu.
    w->page = 6;
    w->shownPage = -1;
    if (list) Hangar_SendClose(g, o, list);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    if (list) Hangar_SendClose(g, o, list);
  }
}

GAME_BODY(Shop_BuildFitPartsPage, void, ObjectP o, ShopWorkP w) {
  Menu_BuildAircraftList(g, o, shop_fit_windows_of(w), 8);
  const s32 a = shop_fit_aircraft(g);
  for (s32 grp = 0; grp < kShopGroups - 1; ++grp)
    if (Config_GetAircraftOption(g, g_Config.ptr(), a, grp) <= 0)
      Config_SetAircraftOption(g, g_Config.ptr(), a, grp, 0);
  // Group 0 uses config cursor 31, group 1 uses 33, and so on up to 39. Row 0 of a part list is
  // the no-part row, so the stored option serves directly as the cursor value.
  for (s32 grp = 0; grp < kShopGroups; ++grp)
    shop_fit_set_cursor(g, kShopFitCursorParts + 2 * grp, Config_GetAircraftOption(g, g_Config.ptr(), a, grp));
  if (const ObjectP main = shop_fit_from_handle(g, w->windows[0])) {
    Menu_SetWindowFlags(g, main, kShopFitReleased);
    // Group grp is item grp + 1, but the cursor counts from 0, so the value grp + 1 means the next
    // group. The loop runs upwards, so the cursor can pass several groups: with groups 0 and 1
    // unowned it goes from 0 to 1 to 2.
    for (s32 grp = 0; grp < kShopGroups; ++grp) {
      if ((w->ownedGroups >> grp & 1) != 0) {
        Menu_ItemClearFlags(g, main, kItemGreyed, grp + 1);
        continue;
      }
      Menu_ItemSetFlags(g, main, kItemGreyed, grp + 1);
      if (shop_fit_cursor(g, kShopFitCursorGroup) == grp) {
        shop_fit_set_cursor(g, kShopFitCursorGroup, grp + 1);
        Menu_SetItemCursor(g, main, static_cast<u8>(grp + 1));
      }
    }
  }
  w->page = 6;
}

// Whether the main window holds an open part list selects one of two branches, and phase means
// something else in each. With a part list, 1 closes it and its four companion windows and 2 waits
// for it to go. In the group list, 1 closes the names window and then opens the chosen group.
// Phase 0 takes input in both.
GAME_BODY(Shop_FitPartsPage, void, ObjectP o, ShopWorkP w) {
  const s32 grp = shop_fit_cursor(g, kShopFitCursorGroup);
  const s32 a = shop_fit_aircraft(g);
  const ObjectP model = shop_fit_from_handle(g, w->model);
  if (model) {
    *g_HangarCamZoom = hangar_model_extent(model, a, *g_HangarCamZoom);
    *g_HangarCamPath = 1;
  } else {
    *g_HangarCamPath = 0;
    Shop_LoadAircraftModel(g, o, w, 1);
  }
  const ObjectP main = shop_fit_from_handle(g, w->windows[0]);
  const ObjectP list(main ? Menu_GetWindowWord12(g, main) : 0);
  if (list) {
    const s32 cursor_id = kShopFitCursorParts + 2 * grp;
    const s32 c = shop_fit_cursor(g, cursor_id);
    w->cursorWindow = static_cast<s8>(cursor_id);
    // Cursor 0 is the no-part row and has no table row. In group 1 a cursor of 3 looks up id 14;
    // if that is found in row 14, i is 2 and the option stored on confirm is 3.
    const s32 r = c == 0 ? -1 : TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + c - 1);
    const s32 i = r >= 0 ? r % kShopGroupItems : -1;
    // This step lasts one tick, so the close is sent once; moving on to phase 2 keeps it from
    // being repeated.
    if (w->phase == 1) {
      Hangar_SendClose(g, o, list);
      for (s32 k = 2; k < 6; ++k)
        if (const ObjectP win = shop_fit_from_handle(g, w->windows[k])) Hangar_SendClose(g, o, win);
      w->phase = 2;
      return;
    }
    if (w->phase == 2) {
      // The names window is opened again only after the list reports that it is gone. Until then
      // input is not read.
      if (Menu_GetResult(g, list) == kShopFitListGone) {
        w->windows[1] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 40, -1, -1, 0, 0, 0));
        w->phase = 0;
      }
      return;
    }
    Menu_ItemClearFlags(g, list, kShopFitItemHeader, 1);
    Menu_SetWindowFlags(g, list, kShopFitReleased);
    const s32 f = option(g, a, grp);
    const s32 fitted = f != 0 ? kShopGroupItems * grp + f - 1 : -1;
    if (shop_fit_from_handle(g, w->windows[2])) {
      const ObjectP lines = shop_fit_from_handle(g, w->windows[4]);
      if (c != 0 && r >= 0) {
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], shop_fit_deltas_of(w),
                              static_cast<s8>(r));
        for (s32 k = 0; lines && k < 3; ++k) {
          Menu_ItemClearFlags(g, lines, kShopFitColourBits, k);
          // The sign of an effect gives the colour and its magnitude the label: -5 shows label 5
          // as lowered, 5 shows the same label as raised, and 0 shows the empty line without
          // colour.
          const s32 e = tp_effect_line(tp(r), k);
          Menu_ItemSetLabel(g, lines, e == 0 ? kShopFitEmptyLine : (e < 0 ? -e : e), k);
          if (e != 0) Menu_ItemSetFlags(g, lines, e < 0 ? kShopFitLowered : kShopFitRaised, k);
        }
      } else {
        // -2 takes the place of a row when the no-part row is under the cursor or the lookup
        // failed; -1 is passed after a part has been fitted. Neither is a table index.
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], shop_fit_deltas_of(w), -2);
        for (s32 k = 0; lines && k < 3; ++k) Menu_ItemSetLabel(g, lines, kShopFitEmptyLine, k);
      }
    }
    Menu_ItemClearFlags(g, list, kShopFitItemRowBits, 1);
    // The flag marks the row that is fitted now, whatever its name suggests. Item 1 is the no-part
    // row, so part j sits at item j + 1.
    if (f == 0) Menu_ItemSetFlags(g, list, kShopFitItemOwned, 1);
    for (s32 j = 1; j <= kShopGroupItems; ++j) {
      Menu_ItemClearFlags(g, list, kShopFitItemRowBits, j + 1);
      const s32 rj = TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + j - 1);
      const s32 ij = rj >= 0 ? rj % kShopGroupItems : -1;
      const bool owned = ij >= 0 && Config_TestPartBits(g, g_Config.ptr(), static_cast<u8>(grp), static_cast<u8>(ij),
                                                        kShopFitPartOwned) != 0;
      // The fit data counts aircraft from kShopPartsFirst, so the range test has to come before
      // the subtraction, and rj must be valid before its row is read.
      const bool fits =
          rj >= 0 && a >= kShopPartsFirst && a <= kShopPartsLast && tp_fits(tp(rj), a - kShopPartsFirst) != 0;
      if (owned && fits) {
        if (f == ij + 1) Menu_ItemSetFlags(g, list, kShopFitItemOwned, j + 1);
      } else {
        Menu_ItemSetFlags(g, list, kShopFitItemUnusable, j + 1);
      }
    }
    // The input delay holds back confirm but not back. Confirm on a part that is not owned changes
    // nothing, and on row 0 it stores option 0, which removes the fitted part.
    if (w->inputDelay == 0 && Input_IsConfirmPressed(g, 1) != 0) {
      const bool owned = i >= 0 && Config_TestPartBits(g, g_Config.ptr(), static_cast<u8>(grp), static_cast<u8>(i),
                                                       kShopFitPartOwned) != 0;
      if (owned || c == 0) {
        Config_SetAircraftOption(g, g_Config.ptr(), a, grp, static_cast<u8>(c == 0 ? 0 : i + 1));
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], shop_fit_deltas_of(w), -1);
        w->phase = 1;
      }
    } else if (Input_IsBackPressed(g, 1) != 0) {
      w->phase = 1;
    }
    return;
  }
  // The group list.
  for (s32 k = 0; k < kShopGroups; ++k) {
    const s32 o_k = option(g, a, k);
    shop_fit_set_cursor(g, kShopFitCursorParts + 2 * k,
                        o_k >= 1 ? tp_part_number(tp(kShopGroupItems * k + o_k - 1)) % 12 + 1 : o_k);
  }
  const ObjectP names = shop_fit_from_handle(g, w->windows[1]);
  // The names window has to be gone before the four part windows open. A live window is told to
  // close, result 5 opens the new ones, and other results just wait; the return keeps buttons out
  // meanwhile.
  if (names && w->phase == 1) {
    const s32 result = Menu_GetResult(g, names);
    if (result == kPageLive) {
      Hangar_SendClose(g, o, names);
    } else if (result == kShopFitListGone) {
      w->windows[2] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 14, 126, 66, 0, 0, 0));
      w->windows[3] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 15, 323, 66, 0, 0, 0));
      w->windows[4] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 41, -1, -1, 0, 0, 0));
      w->windows[5] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 164, -1, -1, 0, 0, 0));
      Hangar_FillAircraftPanel(g, shop_fit_row_of(a), shop_fit_windows_of(w), static_cast<u8>(a), kPanelAmmunition);
      // Phase must be 0 before the part list appears, because the other branch would read 1 as an
      // order to close it.
      w->phase = 0;
      open_group(g, o, w, grp);
      if (const ObjectP frame = shop_fit_from_handle(g, w->windows[5]))
        Menu_SetWindowBgRow(g, frame, static_cast<s16>(grp + kShopFitFrameRow));
    }
    return;
  }
  if (Input_IsConfirmPressed(g, 1) != 0) {
    w->phase = 1;
    if (main) Menu_SetWindowState(g, main, -1);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    // Page 0 makes Shop_ChangePage build page mainChoice + 1, which is 3 here, so back leads to
    // the aircraft choice and not to the main menu. While the window closes, Shop_MainMenuPage is
    // called but returns at once because shownPage is still 6.
    w->page = 0;
    if (main) Hangar_SendClose(g, o, main);
  }
  if (names) {
    for (s32 k = 0; k < kShopGroups; ++k) {
      const s32 o_k = option(g, a, k);
      // Group 1 with option 3 gives label 492 - 1 + 12 + 3 = 506. The names go to the odd items 1,
      // 3, 5, 7 and 9.
      Menu_ItemSetLabel(g, names, o_k != 0 ? kPartName - 1 + kShopGroupItems * k + o_k : kShopFitEmptyLine, 2 * k + 1);
    }
  }
  switch (Config_TestUnlock(g, g_Config.ptr(), a, kShopFitSlotBits)) {
    case kShopFitSlotSelected1: w->weaponSlot = 1; break;
    case kShopFitSlotSelected2: w->weaponSlot = 2; break;
    default: w->weaponSlot = 0; break;
  }
  show_bar_sums(g, shop_fit_from_handle(g, w->windows[2]), a, false);
  if (const ObjectP ammo = shop_fit_from_handle(g, w->windows[3])) {
    // The preview colours the slot items, so for other groups the normal counts are filled in
    // again and the colour bits of items 2 to 6, the five slots, are removed.
    if (grp == kShopFitMissileGroup) {
      ammunition_preview(g, ammo, a);
    } else {
      Hangar_FillAircraftPanel(g, shop_fit_row_of(a), shop_fit_windows_of(w), static_cast<u8>(a), kPanelAmmunition);
      for (s32 item = 2; item <= 6; ++item) Menu_ItemClearFlags(g, ammo, kShopFitColourBits, item);
    }
  }
}
