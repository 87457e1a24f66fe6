// The aircraft panel: name, ammunition, bars, mastery and the special-weapon windows.
#include "game/hangar/aircraft_panel.h"

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/unlock_tables.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"
#include "runtime/core/alx.h"

// Fills the menu windows that show an aircraft's name, ammunition, ratings, mastery and special
// weapons. The base figures come from a PlRow; the parts fitted to a customisable aircraft, read
// from the config and looked up in the TpParam rows, then scale the rounds and add to the bars.
// Window handles are resolved on each call, and a window that does not resolve is skipped. Two
// small searches over the same kinds of row close the code.
PROVISIONAL_STRING(k_HangarMasteryFormat, "%d%%");

namespace {

// The count format contains the not-available bit, so going from count to not available means
// clearing the count bits first; setting flags alone would leave the count format on.
constexpr u32 kAircraftPanelFormatField = 0x700000, kAircraftPanelFormatCount = 0x300000,
              kAircraftPanelFormatNotAvailable = 0x100000;
constexpr u32 kColourField = 0xF00, kColourRaised = 0x200, kColourLowered = 0x800;
constexpr u32 kAircraftPanelValueBar = 0x1000000, kLabelText = 0x20000;
constexpr s32 kLabelAircraft = 351, kLabelWeapon = 384, kLabelDescription = 402, kLabelNotAvailable = 2;
constexpr s32 kFrameRowBase = 8;
constexpr s32 kAircraftPanelShownMax = 99;
constexpr s32 kAircraftPanelSlots = 5, kMaxSlotBytes = 9;
// Five groups of twelve items make the 60 TpParam rows, stored group after group.
constexpr s32 kAircraftPanelPartsFirst = 24, kAircraftPanelPartsLast = 30, kAircraftPanelGroups = 5,
              kAircraftPanelItemsPerGroup = 12;
constexpr s32 kAircraftPanelMissileGroup = 3;
constexpr s32 kTpRows = 60;
constexpr u32 kTpIdByte = 214, kTpBarBytes = 220, kBarBytes = 376;
constexpr u16 kHalvedRounds = 0x8;
constexpr u16 kAircraftPanelSlotSelected1 = 0x400, kAircraftPanelSlotSelected2 = 0x800,
              kAircraftPanelSlotOwned1 = 0x100;

ObjectP aircraft_panel_window(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
bool customisable(s32 aircraft) { return aircraft >= kAircraftPanelPartsFirst && aircraft <= kAircraftPanelPartsLast; }
// There is no range check: callers pass item + 12 * group - 1, which runs from 0 (group 0, item 1)
// to 59 (group 4, item 12).
TpParamP tp_row(s32 index) { return *g_HangarTpParamRows + index; }

// The item fitted in a group (0 none); -1 for an aircraft that takes no parts. An option byte
// from the save outside 1..12 counts as nothing fitted: it would index past the 60 rows.
s32 fitted(Game g, s32 aircraft, s32 group) {
  // Whatever lies outside 1 to 12, -1 included, comes out as 0, so callers only need to test o >
  // 0.
  const s32 o = Config_GetAircraftOption(g, g_Config.ptr(), aircraft, group);
  return o >= 1 && o <= kAircraftPanelItemsPerGroup ? o : 0;
}

// Rounds are halved under bit 0x8 of word +338 on the sortie road's screens.
bool halved(Game g) {
  if ((Config_GetWord338(g, g_Config.ptr()) & kHalvedRounds) == 0) return false;
  const s32 screen = Nav_GetScreen(g, g_Nav.addr);
  return screen == 11 || screen == 27 || screen == 19 || screen == 12;
}
// Limits the top only: 100 becomes 99, while a negative number passes through.
s32 capped(s32 v) { return v >= kAircraftPanelShownMax + 1 ? kAircraftPanelShownMax : v; }

u32 factor_colour(f32 factor) {
  if (factor > kHangarNeutralFactor) return kColourRaised;
  if (factor < kHangarNeutralFactor) return kColourLowered;
  return 0;
}
void set_colour(Game g, ObjectP w, s32 item, u32 colour) {
  // The whole field is cleared first, so an earlier raised colour cannot mix with a lowered one;
  // colour 0 just leaves the item uncoloured.
  Menu_ItemClearFlags(g, w, kColourField, item);
  if (colour != 0) Menu_ItemSetFlags(g, w, colour, item);
}

// Gives an index into the row's slots. Slot 0 is the fallback when neither bit is set, and also
// when both are.
s32 aircraft_panel_selected_slot(Game g, s32 aircraft) {
  const u32 bits =
      Config_TestUnlock(g, g_Config.ptr(), aircraft, kAircraftPanelSlotSelected1 | kAircraftPanelSlotSelected2);
  return bits == kAircraftPanelSlotSelected1 ? 1 : bits == kAircraftPanelSlotSelected2 ? 2 : 0;
}

void fill_ammunition(Game g, ObjectP w, PlRowP row, s32 aircraft, u8 flags, s32 selected) {
  f32 missiles = kHangarMissileFactor, rounds = kHangarRoundsFactor;
  if (customisable(aircraft)) {
    const s32 o = fitted(g, aircraft, kAircraftPanelMissileGroup);
    if (o > 0) {
      // 35 is 12 * 3 - 1, the row offset of the missile group, so item 1 is row 36 and item 12 is
      // row 47.
      missiles = tp_row(o + 35)->missile_ammo_factor;
      rounds = tp_row(o + 35)->rounds_factor[0];
    }
  }
  const bool by_factor = (flags & 0x2) != 0;
  // The gun.
  Menu_ItemClearFlags(g, w, kAircraftPanelFormatField, 0);
  if (Config_GetByte329(g, g_Config.ptr()) > 1) {
    Menu_ItemSetValue(g, w, static_cast<u32>(row->gun_rounds), 0);
    Menu_ItemSetFlags(g, w, kAircraftPanelFormatCount, 0);
  } else {
    Menu_ItemSetValue(g, w, 2, 0);
    Menu_ItemSetFlags(g, w, kAircraftPanelFormatNotAvailable, 0);
  }
  // The standard missiles.
  s32 m = alx_trunc_w_s(static_cast<f32>(row->missile_ammo) * missiles);
  // Averages the count with 100: 60 missiles show as 80, and 120 give 110, which the cap then
  // turns into 99.
  if (Config_GetByte329(g, g_Config.ptr()) == 0) m = (m + 100) / 2;
  Menu_ItemSetValue(g, w, static_cast<u32>(capped(m)), 1);
  Menu_ItemSetFlags(g, w, kAircraftPanelFormatCount, 1);
  set_colour(g, w, 1, by_factor ? factor_colour(missiles) : 0);
  // The loadout slots.
  s32 shown = 0;
  // Items 0 and 1 are the gun and the standard missiles, so slot n goes to item n + 2.
  for (s32 n = 0; n < kAircraftPanelSlots; ++n) {
    const s32 item = n + 2;
    // Cleared before the empty-slot test, so the first empty slot loses any label left from
    // another aircraft. Items after it are not touched; the item count set at the end can hide
    // them.
    Menu_ItemSetLabel(g, w, -1, item);
    const s32 weapon = static_cast<s8>(row->slots[n].weapon_slot);
    if (weapon == -1) break;
    ++shown;
    Menu_ItemSetLabel(g, w, kLabelWeapon + weapon, item);
    s32 r = alx_trunc_w_s(static_cast<f32>(row->slots[n].rounds) * rounds);
    // Halving works on the already truncated count: 15 rounds at a factor of 1.5 give 22, then 11.
    if (halved(g)) r = r / 2;
    Menu_ItemSetValue(g, w, static_cast<u32>(capped(r)), item);
    // When colouring by factor, the selected slot gets no highlight of its own; otherwise the
    // raised colour marks it.
    set_colour(g, w, item, by_factor ? factor_colour(rounds) : n == selected ? kColourRaised : 0);
    Menu_ItemClearFlags(g, w, kAircraftPanelFormatNotAvailable, item);
    Menu_ItemSetFlags(g, w, kAircraftPanelFormatCount, item);
    // Slot 0 needs no unlock. Slot 1 tests bit 0x100 and slot 2 bit 0x200; when the bit is
    // missing, the label, value and format just set are replaced.
    if (n > 0 &&
        Config_TestUnlock(g, g_Config.ptr(), aircraft, static_cast<u16>(kAircraftPanelSlotOwned1 << (n - 1))) == 0) {
      Menu_ItemSetLabel(g, w, kLabelNotAvailable, item);
      Menu_ItemSetValue(g, w, 2, item);
      Menu_ItemClearFlags(g, w, kAircraftPanelFormatCount, item);
      Menu_ItemSetFlags(g, w, kAircraftPanelFormatNotAvailable, item);
    }
  }
  if ((flags & 0x10) != 0) {
    // Slots marked not available count too: three filled slots give five items. The count is set
    // before measuring, so that the window is sized for it.
    Menu_SetItemCount(g, w, static_cast<u8>(shown + 2));
    Menu_MeasureWindow(g, w, 0);
  }
}

void fill_bars(Game g, ObjectP w, PlRowP row, s32 aircraft, s32 selected) {
  for (s32 b = 0; b < 6; ++b) {
    const u8 bar = row.load<u8>(kBarBytes + static_cast<u32>(b));
    // Bars other than 1 and 2 keep the unsigned byte. For those two, a bonus of -5 is stored as
    // 251, and 60 + 251 = 311 wraps to 55.
    s32 v = bar;
    // The slot's bonus and the bar are summed in one byte, read back signed.
    if (b == 1) v = static_cast<s8>(static_cast<u8>(bar + row->slots[selected].air_to_air));
    if (b == 2) v = static_cast<s8>(static_cast<u8>(bar + row->slots[selected].air_to_ground));
    if (customisable(aircraft))
      for (s32 grp = 0; grp < kAircraftPanelGroups; ++grp) {
        const s32 o = fitted(g, aircraft, grp);
        // Part values are signed and add up in full width, with no wrap or clamp, so a bar can end
        // up negative.
        if (o > 0) v += tp_row(o + kAircraftPanelItemsPerGroup * grp - 1).load<s8>(kTpBarBytes + static_cast<u32>(b));
      }
    Menu_ItemSetValue(g, w, static_cast<u32>(v), b);
    Menu_ItemSetValue2(g, w, 0, b);
    Menu_ItemSetFlags(g, w, kAircraftPanelValueBar, b);
  }
}

}  // namespace

// Flag 0x8 fills the name, 0x1 the ammunition and 0x4 the bars. Flags 0x2 (colour by factor) and
// 0x10 (resize to the filled slots) matter only together with 0x1.
GAME_BODY(Hangar_FillAircraftPanel, void, PlRowP row, Ptr<u32> handles, u8 aircraft, u8 flags) {
  const s32 selected = aircraft_panel_selected_slot(g, aircraft);
  if ((flags & 0x8) != 0) {
    const ObjectP name = aircraft_panel_window(g, handles[1]);
    if (name) Menu_ItemSetLabel(g, name, kLabelAircraft + aircraft, 0);
  }
  if ((flags & 0x1) != 0) {
    const ObjectP ammunition = aircraft_panel_window(g, handles[3]);
    if (!ammunition) return;  // the bars are not filled either
    fill_ammunition(g, ammunition, row, aircraft, flags, selected);
  }
  if ((flags & 0x4) != 0) {
    const ObjectP bars = aircraft_panel_window(g, handles[2]);
    if (bars) fill_bars(g, bars, row, aircraft, selected);
  }
}

GAME_BODY(Hangar_ShowMastery, void, ObjectP w) {
  if (!w) return;
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  // Each aircraft has a 24-byte stride in the config from offset 5144, so aircraft 2 reads offset
  // 5192.
  const s32 p = mastery_percent(g, aircraft, g_Config.ptr().load<s32>(5144 + 24 * static_cast<u32>(aircraft)));
  // The format is game data: the text is cut to its buffer, whatever the format makes of it.
  libc::snprintf(g, g_HangarMasteryText.ptr().begin(), g_HangarMasteryText.size(), k_HangarMasteryFormat.ptr().begin(),
                 p);
  Menu_ItemSetFlags(g, w, kLabelText, 0);
  // The item receives the buffer's address in place of a label number. The buffer is a single
  // global, so a later call rewrites the text in place.
  Menu_ItemSetLabel(g, w, static_cast<s32>(g_HangarMasteryText.addr), 0);
}

// Expects a filled slot, as weapon -1 is not tested for. Weapon 3 takes name label 387 and the
// description pair 408 and 409.
GAME_BODY(Hangar_FillWeaponWindows, void, PlRowP row, Ptr<u32> handles, s8 slot) {
  const s32 weapon = static_cast<s8>(row->slots[slot].weapon_slot);
  if (const ObjectP text = aircraft_panel_window(g, handles[1])) {
    Menu_ItemSetLabel(g, text, kLabelWeapon + weapon, 0);
    Menu_ItemSetLabel(g, text, kLabelDescription + 2 * weapon, 1);
    Menu_ItemSetLabel(g, text, kLabelDescription + 1 + 2 * weapon, 2);
    Menu_MeasureWindow(g, text, 1);
  }
  if (const ObjectP frame = aircraft_panel_window(g, handles[2]))
    Menu_SetWindowBgRow(g, frame, static_cast<s16>(weapon - kFrameRowBase));
  // The window may be null here, as Hangar_ShowSlotRounds makes that test itself.
  Hangar_ShowSlotRounds(g, aircraft_panel_window(g, handles[3]), row, slot);
}

// Writes item 2 with the parts factor, halving and cap of fill_ammunition, but for the config's
// current aircraft. Without a missile-group part the row's count is used unscaled.
GAME_BODY(Hangar_ShowSlotRounds, void, ObjectP w, PlRowP row, s8 slot) {
  if (!w) return;
  Menu_ItemSetLabel(g, w, kLabelWeapon + static_cast<s8>(row->slots[slot].weapon_slot), 2);
  s32 r = row->slots[slot].rounds;
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  if (customisable(aircraft)) {
    const s32 o = fitted(g, aircraft, kAircraftPanelMissileGroup);
    if (o > 0) r = alx_trunc_w_s(static_cast<f32>(r) * tp_row(o + 35)->rounds_factor[0]);
  }
  if (halved(g)) r = r / 2;
  Menu_ItemSetValue(g, w, static_cast<u32>(capped(r)), 2);
  Menu_ItemSetFlags(g, w, kAircraftPanelFormatCount, 2);
  // Drops any colour left on the item, since this window does not mark raised or lowered rounds.
  Menu_ItemClearFlags(g, w, kColourField, 2);
}

GAME_BODY(Hangar_ShowLoadoutRatings, void, ObjectP w, PlRowP row, s8 slot) {
  if (!w) return;
  // Slot bonus and bar are added in full width here, unlike in fill_bars; only the parts' totals
  // below wrap at one byte.
  s32 a = static_cast<s8>(row->slots[slot].air_to_air) + row->bar_air_to_air;
  s32 gr = static_cast<s8>(row->slots[slot].air_to_ground) + row->bar_air_to_ground;
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  if (customisable(aircraft)) {
    u8 ta = 0, tg = 0;  // one-byte totals, read back signed
    for (s32 grp = 0; grp < kAircraftPanelGroups; ++grp) {
      const s32 o = fitted(g, aircraft, grp);
      if (o <= 0) continue;
      const TpParamP part = tp_row(o + kAircraftPanelItemsPerGroup * grp - 1);
      // Adding as unsigned bytes still handles negative parts: 10 and -4 give 10 + 252 = 262,
      // which wraps to 6.
      ta = static_cast<u8>(ta + static_cast<u8>(part->bar_air_to_air));
      tg = static_cast<u8>(tg + static_cast<u8>(part->bar_air_to_ground));
    }
    a += static_cast<s8>(ta);
    gr += static_cast<s8>(tg);
  }
  Menu_ItemSetValue(g, w, static_cast<u32>(a), 0);
  Menu_ItemSetFlags(g, w, kAircraftPanelValueBar, 0);
  Menu_ItemSetValue(g, w, static_cast<u32>(gr), 1);
  Menu_ItemSetFlags(g, w, kAircraftPanelValueBar, 1);
}

// Slots lie 8 bytes apart from offset 320, so slot 2 reads offset 336. The signed load lets an
// empty slot come back as -1; the slot number is not checked.
GAME_BODY(PlRow_SlotWeapon, s32, PlRowP row, u8 slot) { return row.load<s8>(320 + 8 * static_cast<u32>(slot)); }

// Past a fifth filled slot the count reads on into the following bytes of the row.
GAME_BODY(PlRow_CountWeaponSlots, s32, PlRowP row) {
  // Stops at the first -1, so a filled slot behind an empty one is not counted. The nine reads
  // reach offset 384, and a row without a -1 among them yields 9.
  for (s32 n = 0; n < kMaxSlotBytes; ++n)
    if (row.load<s8>(320 + 8 * static_cast<u32>(n)) == -1) return n;
  return kMaxSlotBytes;
}

// The first matching row wins. The id byte is read signed, so a stored 200 matches only an id of
// -56.
GAME_BODY(TpParam_FindById, s32, TpParamP rows, s32 id) {
  for (s32 i = 0; i < kTpRows; ++i)
    if ((rows + i).load<s8>(kTpIdByte) == id) return i;
  return -1;
}
