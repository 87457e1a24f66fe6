// The weapon tables and the loadout: the cached table pointers, the aircraft's standard missile
// and loadout slots read from PL_PARAM.PRM, and the resources the loaders preload.
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/libc/libc.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"

namespace {

// The tests run the weapon code against planted guest memory: the fixture supplies the resource
// names and fakes the two calls that would reach the resource system. Table lookups then resolve
// to the fixed addresses below, where a test writes rows through row() before it calls the code.
// Resource loads end up as names in loaded, so the preload tests compare both the choice of names
// and their order.
constexpr u32 kWpnPrm = 0x09300000;      // WPN_PRM.PRM resource
constexpr u32 kTpParam = 0x09310000;     // TP_PARAM resource
constexpr u32 kPlParam = 0x09320000;     // PL_PARAM.PRM resource
constexpr u32 kTablesList = 0x09340000;  // a list of weapon kinds

using Names = std::vector<std::string>;

class WeaponTables : public GameTest {
 protected:
  void SetUp() override {
    m.poke_str(k_WpnPrmName.addr(), "WPN_PRM.PRM");
    m.poke_str(k_TpParamName.addr(), "TP_PARAM");
    m.poke_str(k_PlParamName.addr(), "PL_PARAM.PRM");
    m.poke_str(k_WpnResourceFormat.addr(), "W%02d");
    // The position in this array becomes the planted name: the loadout's five are F0 to F4, and
    // the two used only by the list are F5 and F6.
    const Ptr<const char> fixed[] = {k_WpnFixedResource0, k_WpnFixedResource1, k_WpnFixedResource2, k_WpnFixedResource3,
                                     k_WpnFixedResource4, k_WpnListResource2,  k_WpnListResource3};
    for (size_t i = 0; i < std::size(fixed); ++i) m.poke_str(fixed[i].addr(), "F" + std::to_string(i));
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const std::string n = m.peek_str(name.addr());
      if (n == "WPN_PRM.PRM") return kWpnPrm;
      if (n == "TP_PARAM") return kTpParam;
      if (n == "PL_PARAM.PRM") return kPlParam;
      return 0;
    });
    // Nothing is loaded. The name is copied out at the call, so the record holds even if the guest
    // buffer is written again for the next name.
    m.fake(VLM_LoadingScreen_Loop_60Hz,
           [this](Game, Ptr<const char> name) { loaded.push_back(m.peek_str(name.addr())); });
  }
  Game g() { return m.game(); }
  // Rows are 392 bytes each after a 4-byte header: aircraft 7 is at 4 + 392 * 7 = 2748, or
  // 0x09320ABC.
  PlRowP row(s32 aircraft) { return PlRowP(kPlParam + 4 + 392u * static_cast<u32>(aircraft)); }

  Names loaded;
};

TEST_F(WeaponTables, CachesRowsPastEachTableHeader) {
  Wpn_CacheParamTables(g());
  EXPECT_EQ(*g_WpnPrmRows, kWpnPrm + 4);
  EXPECT_EQ(*g_TpParamRows, kTpParam + 4);
}

TEST_F(WeaponTables, ReadsAnAircraftsMissileAndSlotsSignExtended) {
  row(7)->gun_weapon_row = -12;
  // Read as a signed byte, 0xFF becomes -1, the value expected below for this slot.
  row(7)->slots[0].weapon_slot = 0xFF;  // empty
  row(7)->slots[4].weapon_slot = 33;
  row(8)->gun_weapon_row = 5;
  EXPECT_EQ(Wpn_GunWeaponRow(g(), 7), -12);
  EXPECT_EQ(Wpn_GunWeaponRow(g(), 8), 5);
  EXPECT_EQ(Wpn_SlotWeaponRow(g(), 7, 0), -1);
  EXPECT_EQ(Wpn_SlotWeaponRow(g(), 7, 4), 33);
}

// A slot outside 0..10 fails the game's assertion with its source line; 0 and 10 pass.
TEST_F(WeaponTables, SlotOutsideTheCheckedRangeAsserts) {
  // The fake records the call and returns, so execution goes on past a failed assertion and both
  // bad slots can be tried in one test.
  auto& asserts = m.fake(libc::__assert);
  for (s32 slot : {0, 10}) Wpn_SlotWeaponRow(g(), 1, slot);
  EXPECT_TRUE(asserts.calls.empty());
  for (s32 slot : {-1, 11}) Wpn_SlotWeaponRow(g(), 1, slot);
  ASSERT_EQ(asserts.calls.size(), 2u);
  for (const auto& [file, line, expression] : asserts.calls) {
    EXPECT_EQ(file, k_WpnAssertFile);
    EXPECT_EQ(line, 145);
    EXPECT_EQ(expression, k_WpnAssertExpression);
  }
}

// The standard missile by its absolute row, the equipped special weapon when there is one,
// then the five fixed resources in order.
TEST_F(WeaponTables, PreloadLoadoutNamesMissileSpecialAndFixedResources) {
  struct Case {
    s8 gun;
    u8 special;
    Names expected;
  };
  const Case cases[] = {
      {-12, 40, {"W12", "W40", "F0", "F1", "F2", "F3", "F4"}},
      {9, 0xFF, {"W09", "F0", "F1", "F2", "F3", "F4"}},
  };
  g_Config->aircraft = 3;
  // This is the slot whose weapon counts as the special one, so it must agree with slots[2] filled
  // in the loop.
  g_Config->byte333 = 2;
  for (const Case& c : cases) {
    loaded.clear();
    row(3)->gun_weapon_row = c.gun;
    row(3)->slots[2].weapon_slot = c.special;
    Wpn_PreloadLoadout(g());
    EXPECT_EQ(loaded, c.expected);
  }
}

TEST_F(WeaponTables, PreloadListNamesEachKindThenItsFixedResources) {
  const u8 kinds[] = {3, 98, 15};
  m.poke_bytes(kTablesList, kinds, sizeof kinds);
  Wpn_PreloadList(g(), Ptr<const u8>(kTablesList), 3);
  EXPECT_EQ(loaded, (Names{"W03", "W98", "W15", "F0", "F1", "F5", "F6"}));
  loaded.clear();
  // An empty list still loads the four fixed resources; only the per-kind names depend on the
  // count.
  Wpn_PreloadList(g(), Ptr<const u8>(kTablesList), 0);
  EXPECT_EQ(loaded, (Names{"F0", "F1", "F5", "F6"}));
}

}  // namespace
