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

constexpr u32 kReleased = 0x3000000, kPassive = 0x8, kValueBar = 0x1000000, kNoValue = 0x2000000;
constexpr u32 kItemOwned = 0x1, kItemUnusable = 0x2, kItemRowBits = 0xF, kItemHeader = 0x8;
constexpr u32 kColourBits = 0xF00, kRaised = 0x200, kLowered = 0x800;
constexpr u32 kFormatField = 0x700000, kFormatCount = 0x300000, kFormatNotAvailable = 0x100000;
constexpr u16 kColourSelected = 0x1000, kColourBitsMask = 0x7000, kSlotBits = 0xC00, kSlotSelected1 = 0x400,
              kSlotSelected2 = 0x800, kSlotOwned1 = 0x100;
constexpr u8 kPartOwned = 0x2;
constexpr s32 kCursorRoster = 11, kCursorGroup = 29, kCursorParts = 31, kCursorMissileParts = 37;
constexpr s32 kMissileGroup = 3, kBars = 6, kSlots = 5;
constexpr s32 kEmptyLine = 487, kPartName = 492, kWeaponLabel = 384, kLockedLabel = 2;
constexpr s32 kKindOpen = 4, kListGone = 5, kPageLive = 3, kFrameRow = 109;
constexpr s32 kShownMax = 99;
constexpr u8 kNoAircraft = 255, kDefaultAircraft = 11;
constexpr u8 kPanelFit = 25, kPanelAmmunition = 17;

ConfigP config() { return g_Config.ptr(); }
ObjectP from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
Ptr<u32> windows_of(ShopWorkP w) { return w.at(&ShopWork::windows).begin(); }
Ptr<s8> deltas_of(ShopWorkP w) { return w.at(&ShopWork::barDelta).begin(); }
s32 cursor(Game g, s32 i) { return Menu_GetCursor(g, config(), i); }
void set_cursor(Game g, s32 i, s32 v) { Menu_SetCursor(g, config(), i, static_cast<u8>(v)); }
s32 aircraft(Game g) { return Config_CurrentAircraft(g, config()); }
PlRowP row_of(s32 id) { return *g_HangarPlParamRows + (id >= 0 && id < kPlParamRows ? id : 0); }
TpParamP tp(s32 row) { return *g_HangarTpParamRows + row; }
// The fitted item of a group (0 none); a save's option byte outside 1..12 counts as none.
s32 option(Game g, s32 a, s32 group) {
  const s32 o = Config_GetAircraftOption(g, config(), a, group);
  return o >= 1 && o <= kShopGroupItems ? o : 0;
}
s32 trunc(f32 x) { return alx_trunc_w_s(x); }

// The bar sums of an aircraft: its bars with the fitted parts' bonuses.
s32 bar_sum(Game g, s32 a, s32 b) {
  s32 v = row_of(a).load<u8>(376 + static_cast<u32>(b));
  for (s32 grp = 0; grp < kShopGroups; ++grp) {
    const s32 o = option(g, a, grp);
    if (o > 0) v += tp_bar_bonus(tp(kShopGroupItems * grp + o - 1), b);
  }
  return v;
}
void show_bar_sums(Game g, ObjectP bars, s32 a, bool flag) {
  if (!bars) return;
  for (s32 b = 0; b < kBars; ++b) {
    if (!flag) Menu_ItemSetValue2(g, bars, 0, b);
    Menu_ItemSetValue(g, bars, static_cast<u32>(bar_sum(g, a, b)), b);
    if (flag) Menu_ItemSetFlags(g, bars, kValueBar, b);
  }
}

// The aircraft's stored colour; other combinations of the bits leave it.
void stored_colour(Game g, s32 a) {
  switch (Config_TestUnlock(g, config(), a, kColourBitsMask)) {
    case 0: Config_SetColour(g, config(), 0); break;
    case kColourSelected: Config_SetColour(g, config(), 1); break;
    case kColourSelected << 1: Config_SetColour(g, config(), 2); break;
    case kColourSelected << 2: Config_SetColour(g, config(), 3); break;
    default: break;
  }
}

void panel(Game g, ShopWorkP w, s32 a) {
  Hangar_FillAircraftPanel(g, row_of(a), windows_of(w), static_cast<u8>(a), kPanelFit);
  if (const ObjectP ammo = from_handle(g, w->windows[3]))
    for (s32 item = 0; item < 5; ++item) Menu_ItemClearFlags(g, ammo, kColourBits, item);
}

void colour_by(Game g, ObjectP win, s32 item, f32 v, f32 reference) {
  Menu_ItemClearFlags(g, win, kColourBits, item);
  if (v > reference) Menu_ItemSetFlags(g, win, kRaised, item);
  if (v < reference) Menu_ItemSetFlags(g, win, kLowered, item);
}

// Group 3's parts change the ammunition: gun, missiles and the five loadout slots as the part
// under the cursor would leave them.
void ammunition_preview(Game g, ObjectP win, s32 a) {
  const PlRowP row = row_of(a);
  Menu_ItemClearFlags(g, win, kFormatField, 0);
  if (Config_GetByte329(g, config()) > 1) {
    Menu_ItemSetValue(g, win, static_cast<u32>(row->gun_rounds), 0);
    Menu_ItemSetFlags(g, win, kFormatCount, 0);
  } else {
    Menu_ItemSetValue(g, win, 2, 0);
    Menu_ItemSetFlags(g, win, kFormatNotAvailable, 0);
  }
  f32 m = kShopMissileFactor, q = kShopRoundsFactor;
  const s32 c = cursor(g, kCursorMissileParts);
  if (c > 0) {
    const s32 r = TpParam_FindById(g, *g_HangarTpParamRows, c + 35);
    if (r >= 0) {
      m = tp(r)->missile_ammo_factor;
      q = tp(r)->rounds_factor[0];
    }
  }
  s32 v = trunc(static_cast<f32>(row->missile_ammo) * m);
  if (Config_GetByte329(g, config()) == 0) v = (v + 100) / 2;
  if (v > kShownMax) v = kShownMax;
  Menu_ItemSetValue(g, win, static_cast<u32>(v), 1);
  Menu_ItemSetFlags(g, win, kFormatCount, 1);
  const s32 o = option(g, a, kMissileGroup);
  f32 fitted = kShopFittedFactor;
  if (o > 0) fitted = tp(o + 35)->missile_ammo_factor;
  colour_by(g, win, 1, m, fitted);
  if (o > 0) fitted = tp(o + 35)->rounds_factor[0];
  for (s32 s = 0; s < kSlots; ++s) {
    const s32 item = s + 2;
    Menu_ItemSetLabel(g, win, -1, item);
    if (row->slots[s].weapon_slot == 0xFF) continue;
    Menu_ItemSetLabel(g, win, kWeaponLabel + row->slots[s].weapon_slot, item);
    s32 rounds = trunc(static_cast<f32>(row->slots[s].rounds) * q);
    if (rounds > kShownMax) rounds = kShownMax;
    Menu_ItemSetValue(g, win, static_cast<u32>(rounds), item);
    colour_by(g, win, item, q, fitted);
    Menu_ItemClearFlags(g, win, kFormatNotAvailable, item);
    Menu_ItemSetFlags(g, win, kFormatCount, item);
    if (s >= 1 && Config_TestUnlock(g, config(), a, static_cast<u16>(kSlotOwned1 << (s - 1))) == 0) {
      Menu_ItemSetLabel(g, win, kLockedLabel, item);
      Menu_ItemSetValue(g, win, 2, item);
      Menu_ItemClearFlags(g, win, kFormatCount, item);
      Menu_ItemSetFlags(g, win, kFormatNotAvailable, item);
    }
  }
  Menu_SetItemCount(g, win, 7);
  Menu_MeasureWindow(g, win, 0);
}

void open_group(Game g, ObjectP o, ShopWorkP w, s32 grp) {
  GuestFrame f(g);
  const ChildResultP r = f.alloc<ChildResult>();
  guest_fill(r, 0, sizeof(ChildResult));
  r->kind = kKindOpen;
  r->id = static_cast<u16>(grp);
  if (const ObjectP main = from_handle(g, w->windows[0])) Obj_Send(g, o, main, MSG_CHILD_RESULT, r.addr());
}

}  // namespace

GAME_BODY(Shop_BuildFitAircraftPage, void, ObjectP o, ShopWorkP w) {
  *g_ShopListKind = 6;
  if (aircraft(g) < 0) Config_SetAircraft(g, config(), kDefaultAircraft);
  const s32 n = Menu_BuildAircraftList(g, o, windows_of(w), 7);
  const ObjectP list = from_handle(g, w->windows[0]);
  if (list) Menu_SetWindowFlags(g, list, kReleased);
  w->rosterPos = static_cast<u8>(cursor(g, kCursorRoster));
  Config_SetAircraft(g, config(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, w->rosterPos)));
  const s32 a = aircraft(g);
  stored_colour(g, a);
  const ObjectP bars = from_handle(g, w->windows[2]);
  if (n != 0) {
    show_bar_sums(g, bars, a, true);
  } else {
    w->notice = -1;
    if (list) Menu_SetWindowFlags(g, list, kPassive);
    for (s32 b = 0; bars && b < kBars; ++b) {
      Menu_ItemSetValue(g, bars, static_cast<u32>(-1), b);
      Menu_ItemSetFlags(g, bars, kNoValue, b);
    }
  }
  panel(g, w, a);
}

GAME_BODY(Shop_FitAircraftPage, void, ObjectP o, ShopWorkP w) {
  w->cursorWindow = 0;
  const s32 c = cursor(g, kCursorRoster);
  const ObjectP model = from_handle(g, w->model);
  if (model) {
    *g_HangarCamZoom = hangar_model_extent(model, aircraft(g), *g_HangarCamZoom);
    *g_HangarCamPath = 1;
  } else if (w->notice != -1) {
    *g_HangarCamPath = 0;
    Shop_LoadAircraftModel(g, o, w, 1);
  }
  if (c != w->rosterPos) {
    Shop_DropModel(g, model, w);
    *g_HangarCamPath = 0;
    w->rosterPos = static_cast<u8>(c);
    *g_HangarRosterPos = static_cast<u8>(c);
    Config_SetAircraft(g, config(), static_cast<u8>(Aircraft_RowForHangarSlot(g, *g_HangarPlParamRows, c)));
    stored_colour(g, aircraft(g));
    panel(g, w, aircraft(g));
    return;
  }
  show_bar_sums(g, from_handle(g, w->windows[2]), aircraft(g), false);
  const ObjectP list = from_handle(g, w->windows[0]);
  if (Input_IsConfirmPressed(g, 1) != 0) {
    if (w->notice == -1) return;
    w->page = 6;
    w->shownPage = -1;
    if (list) Hangar_SendClose(g, o, list);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    if (list) Hangar_SendClose(g, o, list);
  }
}

GAME_BODY(Shop_BuildFitPartsPage, void, ObjectP o, ShopWorkP w) {
  Menu_BuildAircraftList(g, o, windows_of(w), 8);
  const s32 a = aircraft(g);
  for (s32 grp = 0; grp < kShopGroups - 1; ++grp)
    if (Config_GetAircraftOption(g, config(), a, grp) <= 0) Config_SetAircraftOption(g, config(), a, grp, 0);
  for (s32 grp = 0; grp < kShopGroups; ++grp)
    set_cursor(g, kCursorParts + 2 * grp, Config_GetAircraftOption(g, config(), a, grp));
  if (const ObjectP main = from_handle(g, w->windows[0])) {
    Menu_SetWindowFlags(g, main, kReleased);
    for (s32 grp = 0; grp < kShopGroups; ++grp) {
      if ((w->ownedGroups >> grp & 1) != 0) {
        Menu_ItemClearFlags(g, main, kItemGreyed, grp + 1);
        continue;
      }
      Menu_ItemSetFlags(g, main, kItemGreyed, grp + 1);
      if (cursor(g, kCursorGroup) == grp) {
        set_cursor(g, kCursorGroup, grp + 1);
        Menu_SetItemCursor(g, main, static_cast<u8>(grp + 1));
      }
    }
  }
  w->page = 6;
}

GAME_BODY(Shop_FitPartsPage, void, ObjectP o, ShopWorkP w) {
  const s32 grp = cursor(g, kCursorGroup);
  const s32 a = aircraft(g);
  const ObjectP model = from_handle(g, w->model);
  if (model) {
    *g_HangarCamZoom = hangar_model_extent(model, a, *g_HangarCamZoom);
    *g_HangarCamPath = 1;
  } else {
    *g_HangarCamPath = 0;
    Shop_LoadAircraftModel(g, o, w, 1);
  }
  const ObjectP main = from_handle(g, w->windows[0]);
  const ObjectP list(main ? Menu_GetWindowWord12(g, main) : 0);
  if (list) {
    const s32 cursor_id = kCursorParts + 2 * grp;
    const s32 c = cursor(g, cursor_id);
    w->cursorWindow = static_cast<s8>(cursor_id);
    const s32 r = c == 0 ? -1 : TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + c - 1);
    const s32 i = r >= 0 ? r % kShopGroupItems : -1;
    if (w->phase == 1) {
      Hangar_SendClose(g, o, list);
      for (s32 k = 2; k < 6; ++k)
        if (const ObjectP win = from_handle(g, w->windows[k])) Hangar_SendClose(g, o, win);
      w->phase = 2;
      return;
    }
    if (w->phase == 2) {
      if (Menu_GetResult(g, list) == kListGone) {
        w->windows[1] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 40, -1, -1, 0, 0, 0));
        w->phase = 0;
      }
      return;
    }
    Menu_ItemClearFlags(g, list, kItemHeader, 1);
    Menu_SetWindowFlags(g, list, kReleased);
    const s32 f = option(g, a, grp);
    const s32 fitted = f != 0 ? kShopGroupItems * grp + f - 1 : -1;
    if (from_handle(g, w->windows[2])) {
      const ObjectP lines = from_handle(g, w->windows[4]);
      if (c != 0 && r >= 0) {
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], deltas_of(w), static_cast<s8>(r));
        for (s32 k = 0; lines && k < 3; ++k) {
          Menu_ItemClearFlags(g, lines, kColourBits, k);
          const s32 e = tp_effect_line(tp(r), k);
          Menu_ItemSetLabel(g, lines, e == 0 ? kEmptyLine : (e < 0 ? -e : e), k);
          if (e != 0) Menu_ItemSetFlags(g, lines, e < 0 ? kLowered : kRaised, k);
        }
      } else {
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], deltas_of(w), -2);
        for (s32 k = 0; lines && k < 3; ++k) Menu_ItemSetLabel(g, lines, kEmptyLine, k);
      }
    }
    Menu_ItemClearFlags(g, list, kItemRowBits, 1);
    if (f == 0) Menu_ItemSetFlags(g, list, kItemOwned, 1);
    for (s32 j = 1; j <= kShopGroupItems; ++j) {
      Menu_ItemClearFlags(g, list, kItemRowBits, j + 1);
      const s32 rj = TpParam_FindById(g, *g_HangarTpParamRows, kShopGroupItems * grp + j - 1);
      const s32 ij = rj >= 0 ? rj % kShopGroupItems : -1;
      const bool owned =
          ij >= 0 && Config_TestPartBits(g, config(), static_cast<u8>(grp), static_cast<u8>(ij), kPartOwned) != 0;
      const bool fits =
          rj >= 0 && a >= kShopPartsFirst && a <= kShopPartsLast && tp_fits(tp(rj), a - kShopPartsFirst) != 0;
      if (owned && fits) {
        if (f == ij + 1) Menu_ItemSetFlags(g, list, kItemOwned, j + 1);
      } else {
        Menu_ItemSetFlags(g, list, kItemUnusable, j + 1);
      }
    }
    if (w->inputDelay == 0 && Input_IsConfirmPressed(g, 1) != 0) {
      const bool owned =
          i >= 0 && Config_TestPartBits(g, config(), static_cast<u8>(grp), static_cast<u8>(i), kPartOwned) != 0;
      if (owned || c == 0) {
        Config_SetAircraftOption(g, config(), a, grp, static_cast<u8>(c == 0 ? 0 : i + 1));
        Shop_AnimateBarDeltas(g, fitted, *g_HangarTpParamRows, w->windows[2], deltas_of(w), -1);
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
    set_cursor(g, kCursorParts + 2 * k, o_k >= 1 ? tp_part_number(tp(kShopGroupItems * k + o_k - 1)) % 12 + 1 : o_k);
  }
  const ObjectP names = from_handle(g, w->windows[1]);
  if (names && w->phase == 1) {
    const s32 result = Menu_GetResult(g, names);
    if (result == kPageLive) {
      Hangar_SendClose(g, o, names);
    } else if (result == kListGone) {
      w->windows[2] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 14, 126, 66, 0, 0, 0));
      w->windows[3] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 15, 323, 66, 0, 0, 0));
      w->windows[4] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 41, -1, -1, 0, 0, 0));
      w->windows[5] = Obj_ToHandle(g, g_ObjectTable.ptr(), Menu_OpenChild(g, o, 164, -1, -1, 0, 0, 0));
      Hangar_FillAircraftPanel(g, row_of(a), windows_of(w), static_cast<u8>(a), kPanelAmmunition);
      w->phase = 0;
      open_group(g, o, w, grp);
      if (const ObjectP frame = from_handle(g, w->windows[5]))
        Menu_SetWindowBgRow(g, frame, static_cast<s16>(grp + kFrameRow));
    }
    return;
  }
  if (Input_IsConfirmPressed(g, 1) != 0) {
    w->phase = 1;
    if (main) Menu_SetWindowState(g, main, -1);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    w->page = 0;
    if (main) Hangar_SendClose(g, o, main);
  }
  if (names) {
    for (s32 k = 0; k < kShopGroups; ++k) {
      const s32 o_k = option(g, a, k);
      Menu_ItemSetLabel(g, names, o_k != 0 ? kPartName - 1 + kShopGroupItems * k + o_k : kEmptyLine, 2 * k + 1);
    }
  }
  switch (Config_TestUnlock(g, config(), a, kSlotBits)) {
    case kSlotSelected1: w->weaponSlot = 1; break;
    case kSlotSelected2: w->weaponSlot = 2; break;
    default: w->weaponSlot = 0; break;
  }
  show_bar_sums(g, from_handle(g, w->windows[2]), a, false);
  if (const ObjectP ammo = from_handle(g, w->windows[3])) {
    if (grp == kMissileGroup) {
      ammunition_preview(g, ammo, a);
    } else {
      Hangar_FillAircraftPanel(g, row_of(a), windows_of(w), static_cast<u8>(a), kPanelAmmunition);
      for (s32 item = 2; item <= 6; ++item) Menu_ItemClearFlags(g, ammo, kColourBits, item);
    }
  }
}
