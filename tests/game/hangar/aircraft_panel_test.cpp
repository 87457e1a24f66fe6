// The aircraft panel: ammunition with its caps, halving and slot marks, the bars with the
// loadout's and the parts' bonuses, mastery, the special-weapon windows and the row helpers.
#include "game/hangar/aircraft_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/unlock_tables.h"
#include "game/menu/window/window.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kPanelRows = 0x09500004;
constexpr u32 kPanelTp = 0x09540004;
constexpr u32 kPanelWindows = 0x09600000;  // window i at + 0x200 i, its handle that | 1
constexpr u32 kPanelHandles = 0x09410000;

// The starting label and values are ones the panel does not write in these tests, so an untouched
// item differs from one set to 0 or -1. Flags start at 0 because they build up through set and
// clear calls.
struct Item {
  s32 label = -99;
  u32 value = 0xDEAD, value2 = 0xDEAD, flags = 0;
};

// Fixture for the hangar panel. The menu calls are faked to write into items, by window address
// and item number, so a test reads the final state of a window instead of the calls that led to
// it.
class Panel : public GameTest {
 protected:
  void SetUp() override {
    *g_HangarTpParamRows = TpParamP(kPanelTp);
    for (u32 i = 0; i < 6; ++i) m.poke<u32>(kPanelHandles + 4 * i, (kPanelWindows + 0x200 * i) | 1);
    // Undoes the handle scheme by dropping bit 0. A zero handle or a window listed in gone gives a
    // null object, which is how a test closes a window.
    m.fake(Obj_FromHandle,
           [this](Game, ObjMgrP, u32 h) { return h == 0 || gone.count(h & ~1u) ? ObjectP{} : ObjectP(h & ~1u); });
    m.fake(Menu_ItemSetLabel, [this](Game, ObjectP w, s32 l, s32 i) { items[w.addr()][i].label = l; });
    m.fake(Menu_ItemSetValue, [this](Game, ObjectP w, u32 v, s32 i) { items[w.addr()][i].value = v; });
    m.fake(Menu_ItemSetValue2, [this](Game, ObjectP w, u32 v, s32 i) { items[w.addr()][i].value2 = v; });
    m.fake(Menu_ItemSetFlags, [this](Game, ObjectP w, u32 b, s32 i) { items[w.addr()][i].flags |= b; });
    m.fake(Menu_ItemClearFlags, [this](Game, ObjectP w, u32 b, s32 i) { items[w.addr()][i].flags &= ~b; });
    counts = &m.fake(Menu_SetItemCount);
    m.fake(Menu_MeasureWindow);
    rows_bg = &m.fake(Menu_SetWindowBgRow);
    m.fake(Nav_GetScreen, [this](Game, u32) { return screen; });
    m.fake(Aircraft_MasteryDivisor, [this](Game, s32) { return target; });
    m.poke<u8>(g_Config.addr + 329, 2);
  }
  PlRowP row(s32 aircraft) const { return PlRowP(kPanelRows + 392 * static_cast<u32>(aircraft)); }
  // A slot is 8 bytes, starting at +320 in the aircraft's row: weapon, rounds, then the two bonus
  // bytes. Weapon 0xFF marks an empty slot.
  void slot(s32 aircraft, s32 s, u8 weapon, s8 rounds, u8 aa = 0, u8 ag = 0) {
    const u32 at = kPanelRows + 392 * static_cast<u32>(aircraft) + 320 + 8 * static_cast<u32>(s);
    m.poke<u8>(at, weapon), m.poke<s8>(at + 1, rounds), m.poke<u8>(at + 2, aa), m.poke<u8>(at + 3, ag);
  }
  void unlock(s32 aircraft, u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(aircraft), bits); }
  void option(s32 aircraft, s32 group, u8 item) {
    m.poke<u8>(g_Config.addr + 810 + 5 * static_cast<u32>(aircraft) + static_cast<u32>(group), item);
  }
  TpParamP tp(s32 index) const { return TpParamP(kPanelTp + 236 * static_cast<u32>(index)); }
  Item& item(u32 w, s32 i) { return items[kPanelWindows + 0x200 * w][i]; }
  void fill(s32 aircraft, u8 flags) {
    Hangar_FillAircraftPanel(m.game(), row(aircraft), Ptr<u32>(kPanelHandles), static_cast<u8>(aircraft), flags);
  }

  std::map<u32, std::map<s32, Item>> items;
  std::set<u32> gone;
  s8 screen = 10;
  s32 target = 0;
  FakeCalls<ObjectP, u8>* counts = nullptr;
  FakeCalls<ObjectP, s16>* rows_bg = nullptr;
};

TEST_F(Panel, AmmunitionCapsHalvesAndMarksTheSlots) {
  const s32 a = 3;
  m.poke<s32>(row(a).addr() + 316, 800);  // gun rounds
  m.poke<u8>(row(a).addr() + 313, 40);    // missiles
  // All six slots are emptied first, because the panel stops at the first 0xFF; slots 0 to 2 are
  // then filled.
  for (s32 s = 0; s < 6; ++s) slot(a, s, 0xFF, 0);
  slot(a, 0, 5, 30), slot(a, 1, 6, 120), slot(a, 2, 7, 8);
  unlock(a, 0x100 | 0x400);  // slot 1 owned and selected, slot 2 not owned
  fill(a, 0x1D);
  EXPECT_EQ(item(1, 0).label, 351 + a);
  EXPECT_EQ(item(3, 0).value, 800u);
  EXPECT_EQ(item(3, 0).flags & 0x700000, 0x300000u);
  EXPECT_EQ(item(3, 1).value, 40u);
  EXPECT_EQ(item(3, 2).label, 384 + 5);
  EXPECT_EQ(item(3, 2).value, 30u);
  EXPECT_EQ(item(3, 2).flags & 0xF00, 0u);
  EXPECT_EQ(item(3, 3).value, 99u) << "120 shows as 99";
  EXPECT_EQ(item(3, 3).flags & 0xF00, 0x200u) << "the selected slot";
  EXPECT_EQ(item(3, 4).label, 2) << "slot 2 not owned";
  EXPECT_EQ(item(3, 4).value, 2u);
  EXPECT_EQ(item(3, 4).flags & 0x700000, 0x100000u);
  EXPECT_EQ(item(3, 5).label, -1) << "the first empty slot ends the list";
  ASSERT_EQ(counts->count(), 1u);
  // The gun and the missiles take two lines and the three filled slots the rest. The unowned slot
  // counts as a line too.
  EXPECT_EQ(std::get<1>((*counts)[0]), 3 + 2);

  // Mission variant 0: the gun not available, (m + 100) / 2 missiles, capped after.
  m.poke<u8>(g_Config.addr + 329, 0);
  // Without the gun its line shows value 2 with the same flag as the unowned slot. The missiles
  // come to (40 + 100) / 2 = 70; with 120 it would be 110, which the cap turns into 99.
  fill(a, 0x1);
  EXPECT_EQ(item(3, 0).value, 2u);
  EXPECT_EQ(item(3, 0).flags & 0x700000, 0x100000u);
  EXPECT_EQ(item(3, 1).value, 70u);
  m.poke<u8>(row(a).addr() + 313, 120);
  fill(a, 0x1);
  EXPECT_EQ(item(3, 1).value, 99u);

  // Bit 0x8 of +338 halves the rounds on the sortie road's screens only.
  m.poke<u16>(g_Config.addr + 338, 0x8);
  fill(a, 0x1);
  EXPECT_EQ(item(3, 2).value, 30u);
  screen = 11;
  fill(a, 0x1);
  EXPECT_EQ(item(3, 2).value, 15u);
}

TEST_F(Panel, BarsTakeTheLoadoutAndThePartsAndWaitForTheAmmunitionWindow) {
  const s32 a = 25;  // takes parts
  for (s32 b = 0; b < 6; ++b) m.poke<u8>(row(a).addr() + 376 + static_cast<u32>(b), static_cast<u8>(50 + b));
  for (s32 s = 0; s < 6; ++s) slot(a, s, 0xFF, 0);
  slot(a, 0, 1, 10, 3, 4), slot(a, 1, 2, 10, 0xFE, 200);  // slot 1: -2 and a byte that wraps
  unlock(a, 0x100 | 0x400);
  // A fitted part is found at row 12 * group + item - 1: group 3 item 1 gives 36. Items run from 1
  // to 12, so with five groups the last row is 59.
  option(a, 0, 2);   // group 0 item 2: TP row 1
  option(a, 3, 1);   // group 3 item 1: TP row 36, the factors
  option(a, 4, 13);  // outside 1..12: nothing fitted
  tp(1).store<s8>(220, 5), tp(1).store<s8>(221, -3);
  tp(36)->missile_ammo_factor = 1.5f;
  tp(36)->rounds_factor[0] = 0.5f;
  tp(36).store<s8>(222, 7);
  m.poke<u8>(row(a).addr() + 313, 40);
  fill(a, 0x1 | 0x2 | 0x4);
  EXPECT_EQ(item(2, 0).value, 50u + 5);
  // The selected slot gives the second and third bars their bonus, read as a signed byte: 0xFE is
  // -2, so 51 - 2 - 3 = 46.
  EXPECT_EQ(static_cast<s32>(item(2, 1).value), 51 - 2 - 3);
  // Bar and slot bonus are added in one signed byte before the part's bonus: 52 + 200 = 252
  // becomes -4, and the part's 7 makes it 3.
  EXPECT_EQ(static_cast<s32>(item(2, 2).value), static_cast<s8>(52 + 200) + 7);
  EXPECT_EQ(item(2, 5).value, 55u);
  EXPECT_EQ(item(2, 0).value2, 0u);
  EXPECT_EQ(item(2, 0).flags & 0x1000000, 0x1000000u);
  // The part's factors, coloured against the neutral one.
  EXPECT_EQ(item(3, 1).value, 60u);
  EXPECT_EQ(item(3, 1).flags & 0xF00, 0x200u);
  EXPECT_EQ(item(3, 2).value, 5u);
  EXPECT_EQ(item(3, 2).flags & 0xF00, 0x800u);

  // The ammunition window gone: the routine stops before the bars.
  items.clear();
  gone.insert(kPanelWindows + 0x200 * 3);
  fill(a, 0x1 | 0x4);
  EXPECT_TRUE(items[kPanelWindows + 0x200 * 2].empty());
}

TEST_F(Panel, MasteryIsAPercentageUpTo100) {
  // The selected aircraft's number; its points are read from a table with 24 bytes per aircraft.
  m.poke<u8>(g_Config.addr + 330, 4);
  // The percentage is earned * 100 / target, limited at the top alone: 500 of 200 is 250 and shows
  // 100%, while a negative score stays negative. A target of 0 shows 0% instead of dividing.
  const struct {
    s32 earned, target;
    const char* text;
  } cases[] = {{50, 200, "25%"},
               {500, 200, "100%"},
               {7, 0, "0%"},
               {-20, 100, "-20%"},
               // Points from a save whose product with 100 leaves 32 bits: taken whole, as the
               // records and results take the same points (a 32-bit product read -4% and
               // -6474836%).
               {30'000'000, 300'000'000, "10%"},
               {30'000'000, 200, "100%"}};
  for (const auto& c : cases) {
    m.poke<s32>(g_Config.addr + 5144 + 24 * 4, c.earned);
    target = c.target;
    Hangar_ShowMastery(m.game(), ObjectP(kPanelWindows));
    EXPECT_EQ(m.peek_str(g_HangarMasteryText.addr), c.text) << c.earned << "/" << c.target;
    // The label is the guest address of the text, not a text number, so the buffer has to keep its
    // contents as long as the item shows it.
    EXPECT_EQ(item(0, 0).label, static_cast<s32>(g_HangarMasteryText.addr));
    EXPECT_EQ(item(0, 0).flags & 0x20000, 0x20000u);
  }
  // The format is game data: a wide one is cut to the text's 32 bytes.
  const u32 after = g_HangarMasteryText.addr + 32;
  const u8 kept = m.peek<u8>(after);
  m.poke_str(k_HangarMasteryFormat.addr, "%-40d%%");
  Hangar_ShowMastery(m.game(), ObjectP(kPanelWindows));
  // The last case left 100 percent in place. The wide format makes 41 characters, of which 31 fit
  // before the terminating zero: "100" and 28 spaces. The byte just past the buffer must not
  // change.
  EXPECT_EQ(m.peek_str(g_HangarMasteryText.addr), "100" + std::string(28, ' '));
  EXPECT_EQ(m.peek<u8>(after), kept);
}

TEST_F(Panel, TheSpecialWeaponWindowsAndTheRowHelpers) {
  const s32 a = 3;
  m.poke<u8>(g_Config.addr + 330, a);
  for (s32 s = 0; s < 6; ++s) slot(a, s, 0xFF, 0);
  slot(a, 0, 12, 40, 2, 9);
  slot(a, 1, 14, 24, 3, 1);
  Hangar_FillWeaponWindows(m.game(), row(a), Ptr<u32>(kPanelHandles), 1);
  // Two labels per weapon start at 402, so weapon 14 uses 402 + 2 * 14 = 430 and 431.
  EXPECT_EQ(item(1, 0).label, 384 + 14);
  EXPECT_EQ(item(1, 1).label, 402 + 28);
  EXPECT_EQ(item(1, 2).label, 403 + 28);
  ASSERT_EQ(rows_bg->count(), 1u);
  EXPECT_EQ(std::get<1>((*rows_bg)[0]), 14 - 8);
  EXPECT_EQ(item(3, 2).label, 384 + 14);
  EXPECT_EQ(item(3, 2).value, 24u);

  m.poke<u8>(row(a).addr() + 377, 20), m.poke<u8>(row(a).addr() + 378, 30);
  Hangar_ShowLoadoutRatings(m.game(), ObjectP(kPanelWindows), row(a), 0);
  // Ratings are the second and third bar bytes plus the slot's two bonuses: 20 + 2 and 30 + 9.
  EXPECT_EQ(item(0, 0).value, 22u);
  EXPECT_EQ(item(0, 1).value, 39u);

  EXPECT_EQ(PlRow_SlotWeapon(m.game(), row(a), 1), 14);
  EXPECT_EQ(PlRow_SlotWeapon(m.game(), row(a), 2), -1);
  EXPECT_EQ(PlRow_CountWeaponSlots(m.game(), row(a)), 2);
  // Five filled slots count on into the following bytes, nine at most.
  for (s32 n = 0; n < 9; ++n) m.poke<u8>(row(a).addr() + 320 + 8 * static_cast<u32>(n), 1);
  // The six slots end at +368, so bytes seven to nine of the count, at +368, +376 and +384, lie
  // beyond them but still inside the 392-byte row. One of them is the first bar.
  EXPECT_EQ(PlRow_CountWeaponSlots(m.game(), row(a)), 9);

  // The id is a byte at +214 and the search returns the row's index, not the id. Row 59 is the
  // last one, so finding it proves that the search reaches the end; an unknown id gives -1.
  tp(0).store<s8>(214, 4), tp(17).store<s8>(214, 9), tp(59).store<s8>(214, 11);
  EXPECT_EQ(TpParam_FindById(m.game(), TpParamP(kPanelTp), 9), 17);
  EXPECT_EQ(TpParam_FindById(m.game(), TpParamP(kPanelTp), 11), 59);
  EXPECT_EQ(TpParam_FindById(m.game(), TpParamP(kPanelTp), 12), -1);
}

}  // namespace
