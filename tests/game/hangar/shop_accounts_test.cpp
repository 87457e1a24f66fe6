// The shop's accounts: the credit and part accessors with their mends, the searches that place
// the trading lists' cursors, the sale value, the price window and the bars.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/menu_cursor.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/window/window.h"
#include "tests/support/game_machine.h"

namespace {

// Bases of the two planted resources. Rows start 4 bytes in, as pl() and tp() compute, with 392
// bytes for an aircraft and 236 for a part.
constexpr u32 kAccountsPl = 0x09500000, kAccountsTp = 0x09580000;
constexpr u32 kAccountsWindow = 0x09400000, kAccountsHandle = 0x1234;

// Plants the parameter tables and records what the shop writes into its windows. The maps are
// keyed by item number alone, so writes to two windows would share entries. They also last for a
// whole test, so a case that must not see earlier writes clears them first.
class ShopAccounts : public GameTest {
 protected:
  // Position and aircraft number are made equal here, so a cursor value in the searches can be
  // read directly as an aircraft.
  void SetUp() override {
    // Aircraft r at roster position r; TP rows in part-number order.
    for (s32 r = 0; r < kPlParamRows; ++r) m.poke<s8>(pl(r) + 368, r < 40 ? static_cast<s8>(r + 1) : -1);
    // Byte 214 holds the part number. Part n stands at row n, so item i of group g is at row 12 *
    // g + i.
    for (s32 r = 0; r < 60; ++r) m.poke<u8>(tp(r) + 214, static_cast<u8>(r));
    *g_HangarPlParamRows = PlRowP(kAccountsPl + 4);
    *g_HangarTpParamRows = TpParamP(kAccountsTp + 4);
    // Only kAccountsHandle resolves; another handle gives a null object, which is how the case of
    // a closed window is made.
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 h) { return h == kAccountsHandle ? ObjectP(kAccountsWindow) : ObjectP{}; });
    // Values are kept signed, so a negative price or difference reads back as negative.
    m.fake(Menu_ItemSetValue, [this](Game, ObjectP, u32 v, s32 item) { values[item] = static_cast<s32>(v); });
    m.fake(Menu_ItemSetValue2, [this](Game, ObjectP, u32 v, s32 item) { values2[item] = static_cast<s32>(v); });
    // Bits are added and removed as on a real item, so the map holds the final state, not the list
    // of calls.
    m.fake(Menu_ItemSetFlags, [this](Game, ObjectP, u32 bits, s32 item) { flags[item] |= bits; });
    m.fake(Menu_ItemClearFlags, [this](Game, ObjectP, u32 bits, s32 item) { flags[item] &= ~bits; });
  }
  static u32 pl(s32 r) { return kAccountsPl + 4 + 392 * static_cast<u32>(r); }
  static u32 tp(s32 r) { return kAccountsTp + 4 + 236 * static_cast<u32>(r); }
  ConfigP config() { return g_Config.ptr(); }
  u32 credits() { return g_Config->credits; }
  // In the unlock word 0x1 is available, 0x2 owned, and 0x100 and 0x200 are weapon slots 1 and 2
  // bought.
  void unlock(s32 a, u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(a), bits); }
  void part(s32 index, u8 bits) { m.poke<u8>(g_Config.addr + 965 + static_cast<u32>(index), bits); }
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(m.peek<u8>(at + i));
    return out;
  }
  // Five option bytes per aircraft, starting with aircraft 24: aircraft 25, group 0 is at 930 + 5
  // = 935.
  u8 option(s32 a, s32 grp) { return m.peek<u8>(g_Config.addr + 930 + static_cast<u32>(5 * (a - 24) + grp)); }
  s32 current() { return Config_CurrentAircraft(m.game(), config()); }
  s32 cursor(s32 i) { return Menu_GetCursor(m.game(), config(), i); }

  std::map<s32, s32> values, values2;
  std::map<s32, u32> flags;
};

TEST_F(ShopAccounts, CreditsHoldAtTheCapAndNeverWrapBelowZero) {
  const struct {
    u32 before;
    s32 add;
    u32 after;
  } cases[] = {
      {999999800, 500, 999999999},
      {300, -500, 0},  // mended: the unsigned test alone would give 999,999,999
      {300, -300, 0},
      {1000, 234, 1234},
  };
  for (const auto& c : cases) {
    g_Config->credits = c.before;
    // The amount is passed unsigned, so -500 arrives as 4294966796. Added to 300 it gives
    // 4294967096, far above the cap, yet the result has to be 0.
    Config_AddCredits(m.game(), config(), static_cast<u32>(c.add));
    EXPECT_EQ(credits(), c.after) << c.before << " + " << c.add;
  }
  // Subtraction has no floor: 100 - 300 is stored as the 32-bit pattern of -200, and the getter
  // returns it unchanged.
  g_Config->credits = 100;
  Config_SubCredits(m.game(), config(), 300);
  EXPECT_EQ(credits(), static_cast<u32>(-200)) << "no bound";
  EXPECT_EQ(Config_GetCredits(m.game(), config()), static_cast<u32>(-200));
}

TEST_F(ShopAccounts, OptionsAndPartBytesStayInsideTheirTables) {
  // Group 4 is the last valid group.
  Config_SetAircraftOption(m.game(), config(), 24, 4, 7);
  EXPECT_EQ(option(24, 4), 7);
  // Aircraft 11 and 31 have no options; group 5 would be the next aircraft's group 0.
  const std::vector<u8> before = bytes(g_Config.addr + 900, 200);
  Config_SetAircraftOption(m.game(), config(), 11, 0, 3);
  // Aircraft 31 would land on 930 + 5 * 7 = 965, the first part byte, so a missing range check
  // would alter a part.
  Config_SetAircraftOption(m.game(), config(), 31, 0, 3);
  Config_SetAircraftOption(m.game(), config(), 24, 5, 3);
  Config_SetAircraftOption(m.game(), config(), 24, -1, 3);
  EXPECT_EQ(bytes(g_Config.addr + 900, 200), before);
  // Part bytes: group and item, or group 0 and a row; an index above 59 reads 0, writes nothing.
  Config_SetPartBits(m.game(), config(), 2, 3, 0x3);
  // Group 2, item 3 is index 2 * 12 + 3 = 27, the same byte that group 0 with row 27 names on the
  // next line.
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 965 + 27), 0x3);
  EXPECT_EQ(Config_TestPartBits(m.game(), config(), 0, 27, 0x2), 0x2u);
  Config_ClearPartBits(m.game(), config(), 2, 3, 0x2);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 965 + 27), 0x1);
  // Planted non-zero, so a read without the bound would return 3 instead of 0. Group 4 with item
  // 12 and group 5 with item 0 both come to index 60.
  m.poke<u8>(g_Config.addr + 965 + 60, 0x3);  // the byte past the table
  EXPECT_EQ(Config_TestPartBits(m.game(), config(), 4, 12, 0x3), 0u);
  Config_SetPartBits(m.game(), config(), 5, 0, 0x1);
  Config_ClearPartBits(m.game(), config(), 4, 12, 0x3);
  EXPECT_EQ(bytes(g_Config.addr + 965 + 60, 8), (std::vector<u8>{3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ShopAccounts, TheSearches) {
  // Aircraft 3 and 7 available, 5 owned and available, 9 owned with slot 1 bought.
  unlock(3, 0x1), unlock(7, 0x1), unlock(5, 0x3), unlock(9, 0x103);
  const PlRowP rows(kAccountsPl + 4);
  // The arguments after the rows are the bits wanted, the bits refused, the cursor to set and the
  // start position. From 4 on, aircraft 5 is refused as owned, which leaves 7.
  EXPECT_EQ(Shop_SelectAircraft(m.game(), rows, 1, 2, 11, 4), 7) << "available, not owned, from 4 on";
  EXPECT_EQ(cursor(11), 7);
  EXPECT_EQ(Shop_SelectAircraft(m.game(), rows, 1, 2, 11, 8), 3) << "wrapping past 39 to 1";
  unlock(3, 0x3), unlock(7, 0x3);
  // With no match the result is 11 and the cursor goes to 0, so here the returned number is not
  // the cursor's position.
  EXPECT_EQ(Shop_SelectAircraft(m.game(), rows, 1, 2, 11, 7), 11) << "none left";
  EXPECT_EQ(cursor(11), 0);
  // The value 255 refuses nothing: taken as a mask it would also rule out the owned bits being
  // looked for.
  EXPECT_EQ(Shop_SelectAircraft(m.game(), rows, 3, 255, 11, 8), 9) << "the next owned";
  // With 1 the search wants an aircraft with a bought slot, with 0 one that still has a slot to
  // buy.
  EXPECT_EQ(Shop_FindWeaponAircraft(m.game(), rows, 1), 9);
  EXPECT_EQ(Shop_FindWeaponAircraft(m.game(), rows, 0), 3) << "owned with a slot left to buy";
  m.poke<u8>(g_Config.addr + 330, 9);
  EXPECT_EQ(Shop_FirstWeaponSlot(m.game(), 0), 2);
  EXPECT_EQ(Shop_FirstWeaponSlot(m.game(), 1), 1);
  unlock(9, 0x3);
  // A result of 0 means no slot qualifies; real slots count from 1 here.
  EXPECT_EQ(Shop_FirstWeaponSlot(m.game(), 1), 0);

  // Group 1: items 2 and 5 owned, 7 available; a part missing from the table is neither.
  part(12 + 2, 0x3), part(12 + 5, 0x2), part(12 + 7, 0x1);
  const TpParamP tps(kAccountsTp + 4);
  // Results are item + 1, so item 7 gives 8. A negative result says that nothing matched and
  // carries the fallback item in the same form.
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 1, 1, 0), 8) << "the first available, owned ones skipped";
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 1, 1, 8), 8) << "wrapping";
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 1, 0, 6), 3) << "sell: the next owned";
  part(12 + 7, 0x3);
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 1, 1, 0), -3) << "none left: the lowest owned";
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 2, 1, 13), -12) << "nothing owned, a start above 11 wraps";
  // Part 19 is still flagged as owned, so going by its flags alone the search from 6 would stop at
  // item 7 and return 8.
  m.poke<u8>(tp(12 + 7) + 214, 99);  // part 19 not in the table
  EXPECT_EQ(Shop_FindNextPart(m.game(), tps, 1, 0, 6), 3) << "a missing part is not owned";
  // Positions count from 1: below 4 the nearest owned item is 2, at position 3. Nothing lies below
  // 1, which gives 0.
  EXPECT_EQ(Shop_FindFlaggedPartBelow(m.game(), 0x2, 1, 4), 3);
  EXPECT_EQ(Shop_FindFlaggedPartBelow(m.game(), 0x2, 1, 1), 0);
}

TEST_F(ShopAccounts, SaleValuesAndThePriceWindow) {
  m.poke<u32>(pl(6) + 372, 1000);
  m.poke<u32>(pl(6) + 324 + 8, 200);
  m.poke<u32>(pl(6) + 324 + 16, 300);
  m.poke<u32>(pl(11) + 372, 50);
  m.poke<u32>(pl(11) + 324 + 8, 200);
  unlock(6, 0x303), unlock(11, 0x303);
  // The base price plus both bought slots: 1000 + 200 + 300. With a last argument of 0 the slots
  // are left out.
  EXPECT_EQ(Shop_AircraftValue(m.game(), ShopWorkP{}, 6, 1), 1500u);
  EXPECT_EQ(Shop_AircraftValue(m.game(), ShopWorkP{}, 6, 0), 1000u);
  EXPECT_EQ(Shop_AircraftValue(m.game(), ShopWorkP{}, 11, 1), 50u) << "aircraft 11's slots never count";

  const struct {
    u32 credits, amount;
    u8 sale;
    // Item 1 shows the amount, negative for a purchase, and item 3 the credits afterwards. Flag
    // 0x200 goes with a negative number, so 1000 - 400 marks the price but not the balance of 600.
    s32 price, balance;
    u32 price_flags, balance_flags;
  } cases[] = {
      {999999800, 500, 1, 500, 999999999, 0, 0},
      {1000, 0, 0, 0, 1000, 0, 0},
      {1000, 1500, 0, -1500, -500, 0x200, 0x200},
      {1000, 400, 0, -400, 600, 0x200, 0},
  };
  for (const auto& c : cases) {
    // Without this the 0x200 set on the balance in one case could carry over into the next.
    flags.clear();
    g_Config->credits = c.credits;
    Shop_ShowPrice(m.game(), c.amount, kAccountsHandle, c.sale);
    EXPECT_EQ(values[0], static_cast<s32>(c.credits));
    EXPECT_EQ(values[1], c.price) << c.amount;
    EXPECT_EQ(values[3], c.balance) << c.amount;
    EXPECT_EQ(flags[1] & 0x200, c.price_flags) << c.amount;
    EXPECT_EQ(flags[3] & 0x200, c.balance_flags) << c.amount;
    EXPECT_EQ(flags[0] & 0x300000, 0x300000u);
  }
  values.clear();
  Shop_ShowPrice(m.game(), 5, 0x999, 0);
  EXPECT_TRUE(values.empty()) << "no window, nothing shown";
}

TEST_F(ShopAccounts, BarsSumInOneByteAndDifferencesMoveByFive) {
  // Aircraft 25 with slot 1 selected, a group-0 part fitted; the bonuses wrap in one byte.
  m.poke<u8>(g_Config.addr + 330, 25);
  unlock(25, 0x403);
  for (s32 b = 0; b < 6; ++b) m.poke<u8>(pl(25) + 376 + static_cast<u32>(b), 50);
  m.poke<s8>(pl(25) + 320 + 8 + 2, 10);    // slot 1 air to air
  m.poke<s8>(pl(25) + 320 + 8 + 3, -20);   // slot 1 air to ground
  // Options hold item + 1, so 4 means item 3, whose bonuses are read from tp(3).
  m.poke<u8>(g_Config.addr + 930 + 5, 4);  // aircraft 25, group 0: item 3
  m.poke<s8>(tp(3) + 220, 15);
  m.poke<s8>(tp(3) + 221, 120);
  Shop_FillBars(m.game(), kAccountsHandle, PlRowP(pl(25)), TpParamP(kAccountsTp + 4), 25);
  EXPECT_EQ(values[0], 65);
  // 120 + 10 = 130 wraps to -126 in a signed byte, so the bar shows 50 - 126 = -76.
  EXPECT_EQ(values[1], 50 + static_cast<s8>(130)) << "120 + 10 read back signed";
  EXPECT_EQ(values[2], 30);
  EXPECT_EQ(values[3], 50);
  EXPECT_EQ(flags[5] & 0x1000000, 0x1000000u);

  // Towards a part of +12 on bar 0 and -7 on bar 1 over the fitted part's +3 and 0.
  m.poke<s8>(tp(20) + 220, 12), m.poke<s8>(tp(20) + 221, -7), m.poke<s8>(tp(10) + 220, 3);
  const u32 deltas = 0x09410000;
  // The function keeps its progress in these bytes from call to call, so they must start at 0.
  for (u32 b = 0; b < 6; ++b) m.poke<s8>(deltas + b, 0);
  std::vector<std::pair<s32, s32>> seen;
  for (s32 frame = 0; frame < 4; ++frame) {
    Shop_AnimateBarDeltas(m.game(), 10, TpParamP(kAccountsTp + 4), kAccountsHandle, Ptr<s8>(deltas), 20);
    seen.emplace_back(values2[0], values2[1]);
  }
  // The targets are 12 - 3 = 9 and -7 - 0 = -7. Each frame moves by at most 5 and stops at the
  // target: 0, 5, 9 and 0, -5, -7.
  EXPECT_EQ(seen, (std::vector<std::pair<s32, s32>>{{5, -5}, {9, -7}, {9, -7}, {9, -7}}));
  // With -2 the fitted part's bonus is taken away: bar 0 goes from 9 towards -3 and reaches 4
  // after one step.
  Shop_AnimateBarDeltas(m.game(), 10, TpParamP(kAccountsTp + 4), kAccountsHandle, Ptr<s8>(deltas), -2);
  EXPECT_EQ(values2[0], 4) << "removing the fitted part: towards -3";
  Shop_AnimateBarDeltas(m.game(), 10, TpParamP(kAccountsTp + 4), kAccountsHandle, Ptr<s8>(deltas), -1);
  EXPECT_EQ(values2[0], 0);
  EXPECT_EQ(values2[1], 0);
}

}  // namespace
