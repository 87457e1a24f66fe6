// The shop's displays: the price window, the six bars with their animated differences, the
// part-capable aircraft a part fits, and the loader of the aircraft and weapon models.
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"

// Both formats pad to two digits, so aircraft 5 asks for "shop_pl05" and weapon 12 for
// "shop_wp12". The results must match the names the resource registry knows.
PROVISIONAL_STRING(k_ShopModelFormat, "shop_pl%02d");
PROVISIONAL_STRING(k_ShopWeaponFormat, "shop_wp%02d");

namespace {

constexpr u32 kHighlight = 0x200, kShopDisplayFormatCount = 0x300000, kShopDisplayValueBar = 0x1000000,
              kNotFitting = 0x400;
constexpr u16 kAvailableOrOwned = 0x3, kShopDisplaySlotBits = 0xC00, kShopDisplaySlotSelected1 = 0x400,
              kShopDisplaySlotSelected2 = 0x800;
constexpr s32 kAircraftName = 786, kLocked = 2;
constexpr s32 kShopDisplayBars = 6, kFitAircraft = 7, kDeltaStep = 5;
constexpr s32 kModelLevel = 5, kModelsLevel = 6;
constexpr s32 kShopDisplayCursorModel = 14;
constexpr s32 kWeaponRecords = 10, kLastSlot = 4;
constexpr u8 kEmptySlot = 0xFF;

ObjectP shop_display_from_handle(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
bool shop_display_loader_busy(Game g) { return CDI_LoaderBusy(g, 1) != 0; }

// Relies on the test returning the masked bits themselves: 0x400 gives slot 1 and 0x800 gives slot
// 2. With neither bit set, or both, the answer falls back to slot 0.
s32 shop_display_selected_slot(Game g, s32 aircraft) {
  switch (Config_TestUnlock(g, g_Config.ptr(), aircraft, kShopDisplaySlotBits)) {
    case kShopDisplaySlotSelected1: return 1;
    case kShopDisplaySlotSelected2: return 2;
    default: return 0;
  }
}

// The name is built in guest stack memory that lasts only for this call, in a buffer of
// kHangarRegionNameBytes that has to hold the formatted text.
void shop_display_request(Game g, Ptr<const char> format, s32 value) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kHangarRegionNameBytes);
  libc::sprintf(g, name, format, value);
  CDI_RequestLoad(g, g_CDI_Registry.ptr(), name, 0);
}

// Final step of Shop_LoadAircraftModel, run when the aircraft's region and its weapons have
// finished loading. The weapon objects are spawned with the aircraft model as an argument, so the
// aircraft has to come first.
void shop_display_spawn_models(Game g, ShopWorkP w) {
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), kModelsLevel);
  Menu_SetCursor(g, g_Config.ptr(), kShopDisplayCursorModel,
                 static_cast<u8>(Config_CurrentAircraft(g, g_Config.ptr())));
  w->loading = 0;
  const ObjectP m = Obj_SpawnClass(g, kHangarModelClass, 3, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  w->model = Obj_ToHandle(g, g_ObjectTable.ptr(), m);
  // The records were filled from index 0 without gaps, so the first -1 ends the list. After an
  // airframe-only load all ten are -1 and no weapon object appears. Each object is handed the
  // address of its record, not the value.
  for (s32 i = 0; i < kWeaponRecords && (*g_ShopWeaponModels)[i] != -1; ++i)
    Obj_SpawnClass(g, kHangarModelClass, 3, Ptr<Vec4>{}, Ptr<Vec4>{}, m, g_ShopWeaponModels[i].addr());
  // The focus moves 3 units per slot: slot 1 gives 6 - 1 * 3 = 3, slot 2 gives 0.
  if (w->category == 1) w->focus = Vec4{kShopFocusX2 - static_cast<f32>(w->weaponSlot) * kShopFocusDX2, 0, 0, 0};
}

}  // namespace

// Display only: item 0 takes the credits, item 1 the change and item 3 the balance afterwards,
// while the stored credits stay as they are.
GAME_BODY(Shop_ShowPrice, void, u32 amount, u32 handle, u8 sale) {
  const ObjectP w = shop_display_from_handle(g, handle);
  if (!w) return;
  const u32 credits = Config_GetCredits(g, g_Config.ptr());
  Menu_ItemSetValue(g, w, credits, 0);
  if (sale != 0) {
    // A purchase shown earlier in the same window may have left these highlights on, and a sale
    // never needs them.
    Menu_ItemClearFlags(g, w, kHighlight, 3);
    Menu_ItemClearFlags(g, w, kHighlight, 1);
    Menu_ItemSetValue(g, w, amount, 1);
    // Added in 64 bits and capped like the purse itself: 999,999,000 plus 5,000 shows 999,999,999.
    const u64 balance = static_cast<u64>(credits) + amount;
    Menu_ItemSetValue(g, w, balance > kShopCreditsMax ? kShopCreditsMax : static_cast<u32>(balance), 3);
  } else {
    if (amount >= 1) {
      Menu_ItemSetFlags(g, w, kHighlight, 1);
    } else {
      Menu_ItemClearFlags(g, w, kHighlight, 1);
    }
    // The cost is shown as a negative number through unsigned wrap-around. With 1,000 credits and
    // a price of 1,500, item 1 gets -1,500 and item 3 gets -500, which turns on the highlight of
    // item 3.
    Menu_ItemSetValue(g, w, 0u - amount, 1);
    const s32 balance = static_cast<s32>(credits - amount);
    Menu_ItemSetValue(g, w, static_cast<u32>(balance), 3);
    if (balance < 0) {
      Menu_ItemSetFlags(g, w, kHighlight, 3);
    } else {
      Menu_ItemClearFlags(g, w, kHighlight, 3);
    }
  }
  for (s32 item : {0, 1, 3}) Menu_ItemSetFlags(g, w, kShopDisplayFormatCount, item);
}

// The parts' bonuses and the slot's are summed in one byte, read back signed.
GAME_BODY(Shop_FillBars, void, u32 handle, PlRowP row, TpParamP rows, s32 aircraft) {
  const ObjectP w = shop_display_from_handle(g, handle);
  if (!w) return;
  const s32 slot = shop_display_selected_slot(g, aircraft);
  const s32 current = Config_CurrentAircraft(g, g_Config.ptr());
  for (s32 b = 0; b < kShopDisplayBars; ++b) {
    u8 bonus = 0;
    if (current >= kShopPartsFirst && current <= kShopPartsLast) {
      for (s32 grp = 0; grp < kShopGroups; ++grp) {
        const s32 o = Config_GetAircraftOption(g, g_Config.ptr(), current, grp);
        // Options count from 1 within their group, and other values add nothing. Option 3 of group
        // 2 reads row 12 * 2 + 3 - 1 = 26.
        if (o >= 1 && o <= kShopGroupItems)
          bonus = static_cast<u8>(bonus + tp_bar_bonus(rows + (kShopGroupItems * grp + o - 1), b));
      }
    }
    // Only bars 1 and 2 depend on the selected weapon slot; the other four come from the aircraft
    // and its parts.
    if (b == 1) bonus = static_cast<u8>(bonus + row->slots[slot].air_to_air);
    if (b == 2) bonus = static_cast<u8>(bonus + row->slots[slot].air_to_ground);
    // Reading the byte as signed lets penalties work: bonuses of 5 and -8 sum to 253, read back as
    // -3, so a base of 40 shows 37. A total outside -128..127 would wrap.
    const s32 value = row.load<u8>(376 + static_cast<u32>(b)) + static_cast<s8>(bonus);
    Menu_ItemSetValue(g, w, static_cast<u32>(value), b);
    Menu_ItemSetFlags(g, w, kShopDisplayValueBar, b);
  }
}

// Call it repeatedly to run the animation, as each call moves a bar by one step at most. `target`
// must be a part row, -1 or -2; any negative `fitted` means no part to compare with. The deltas
// advance even when the window is gone.
GAME_BODY(Shop_AnimateBarDeltas, void, s32 fitted, TpParamP rows, u32 handle, Ptr<s8> deltas, s8 target) {
  const ObjectP w = shop_display_from_handle(g, handle);
  constexpr s32 kRows = kShopGroups * kShopGroupItems;
  if (fitted >= kRows) fitted = -1;
  if (target >= kRows) target = -1;
  for (s32 b = 0; b < kShopDisplayBars; ++b) {
    if (target == -1) {
      deltas[b] = 0;
    } else {
      // The goal is the gain over the fitted part: a target bonus of 10 against a fitted 4 aims at
      // 6. For -2 the same part aims at -4.
      s32 t = target != -2 ? tp_bar_bonus(rows + target, b) : 0;
      if (fitted >= 0) t -= tp_bar_bonus(rows + fitted, b);
      s32 d = deltas[b];
      // Clamping at the goal stops a bar from swinging around it: from 0 towards 6 the values are
      // 5, then 6.
      if (t < d) {
        d -= kDeltaStep;
        if (d < t) d = t;
      } else if (d < t) {
        d += kDeltaStep;
        if (d > t) d = t;
      }
      deltas[b] = static_cast<s8>(d);
    }
    if (w) Menu_ItemSetValue2(g, w, static_cast<u32>(static_cast<s32>(deltas[b])), b);
  }
}

GAME_BODY(Shop_ShowPartFit, void, TpParamP rows, Ptr<u32> handles, Ptr<s8> deltas, s8 group, s8 item) {
  const s32 row = kShopGroupItems * group + item;
  // A cursor off the group's parts (no part under it) shows no fit, as a cleared display does.
  if (group != -1 && (row < 0 || row >= kShopGroups * kShopGroupItems)) group = -1;
  // The page's windows must be in the order the page table gives: the bars in handles[1], the
  // aircraft list in handles[3].
  const ObjectP aircraft_list = shop_display_from_handle(g, handles[3]);
  const ObjectP bars = shop_display_from_handle(g, handles[1]);
  for (s32 k = 0; k < kFitAircraft; ++k) {
    if (group == -1) {
      if (aircraft_list) Menu_ItemClearFlags(g, aircraft_list, kNotFitting, k);
      if (bars) Menu_ItemSetValue2(g, bars, 0, k);
    } else if (Config_TestUnlock(g, g_Config.ptr(), kShopPartsFirst + k, kAvailableOrOwned) != 0 && aircraft_list) {
      if (tp_fits(rows + row, k) != 0) {
        Menu_ItemClearFlags(g, aircraft_list, kNotFitting, k);
      } else {
        Menu_ItemSetFlags(g, aircraft_list, kNotFitting, k);
      }
    }
  }
  // With -1 as the fitted part the bars show the part's whole bonus, not a comparison.
  Shop_AnimateBarDeltas(g, -1, rows, handles[1], deltas, static_cast<s8>(group == -1 ? -1 : row));
}

GAME_BODY(Shop_FillPartAircraftList, void, Ptr<u32> handles) {
  const ObjectP w = shop_display_from_handle(g, handles[3]);
  if (!w) return;
  for (s32 k = 0; k < kFitAircraft; ++k) {
    const bool known = Config_TestUnlock(g, g_Config.ptr(), kShopPartsFirst + k, kAvailableOrOwned) != 0;
    // Label and list position share the index: k = 3 stands for aircraft 27 and label 789.
    Menu_ItemSetLabel(g, w, known ? kAircraftName + k : kLocked, k);
  }
}

GAME_BODY(Shop_DropModel, void, ObjectP model, ShopWorkP w) {
  // Page 6 keeps its model; elsewhere the load restarts from the aircraft's region.
  if (w->shownPage == 6) return;
  w->loadStep = -1;
  w->loading = 0;
  // Shop_LoadAircraftModel uses up 15 calls before it acts, and every further drop starts the
  // count again.
  w->loadDelay = 15;
  if (model) Obj_SetState(g, model, OBJ_DYING);
}

// One step a frame: the aircraft's region, then the weapons of the loadout slots in order up to
// the first empty one (bought or not), then the model objects.
GAME_BODY(Shop_LoadAircraftModel, void, ObjectP o, ShopWorkP w, u8 airframe_only) {
  (void)o;
  if (w->loadDelay >= 1) {
    w->loadDelay = static_cast<s8>(w->loadDelay - 1);
    return;
  }
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  if (w->loadStep == -1) {
    if (w->loading == 0 && !shop_display_loader_busy(g)) {
      // Old records must go before the new load, since a shorter loadout would otherwise leave
      // stale weapons behind its last entry.
      for (s32& r : *g_ShopWeaponModels) r = -1;
      *g_HangarModelAircraft = static_cast<u8>(aircraft);
      CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kModelLevel);
      shop_display_request(g, k_ShopModelFormat.ptr().begin(), aircraft);
      w->loading = 1;
    } else if (!shop_display_loader_busy(g) && w->loading == 1) {
      w->loading = 0;
      // Step 5 lies past the last slot, so an airframe-only load goes straight to spawning.
      w->loadStep = static_cast<s8>(airframe_only != 0 ? 5 : 0);
    }
    return;
  }
  const s32 s = w->loadStep;
  const PlRowP row = *g_HangarPlParamRows + (aircraft >= 0 && aircraft < 42 ? aircraft : 0);
  const u8 weapon = row.load<u8>(320 + 8 * static_cast<u32>(s < 6 ? s : 5));
  // loadStep stays put after the spawn, so the caller must stop calling once the model is up,
  // until Shop_DropModel sets the step back to -1.
  if (weapon == kEmptySlot || s > kLastSlot) {
    shop_display_spawn_models(g, w);
  } else if (w->loading == 1) {
    // The slot is recorded only once its region has arrived. Weapon 7 in slot 1 is stored as 1 | 7
    // << 8 = 1793.
    if (shop_display_loader_busy(g)) return;
    (*g_ShopWeaponModels)[s] = s | weapon << 8;
    w->loadStep = static_cast<s8>(s + 1);
    w->loading = 0;
  } else {
    shop_display_request(g, k_ShopWeaponFormat.ptr().begin(), weapon);
    w->loading = 1;
  }
}
