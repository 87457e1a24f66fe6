// The aircraft roster and the list pages: the roster lookup, the list variants over unlock
// words, the page table's special columns and the special-weapon page.
#include "game/hangar/roster.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/records.h"
#include "game/menu/list/list_window.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/net/net_blocks.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kTable = 0x09500000;  // the PL_PARAM resource
constexpr u32 kPageOwner = 0x09400000;
constexpr u32 kWindows = 0x09600000;  // window objects: kWindows + 0x200 × id
constexpr u32 kHandles = 0x09410000;

struct Opened {
  s32 id;
  s16 x, y;
};

class Roster : public GameTest {
 protected:
  void SetUp() override {
    // Aircraft r stands at roster position 39 - r: hangar_order 40 - r; the clamp rows end it.
    for (s32 r = 0; r < kPlParamRows; ++r) order(r, r < 40 ? static_cast<s8>(40 - r) : -1);
    m.fake(Res_GetByName, [](Game, Ptr<const char>) { return kTable; });
    m.fake(Menu_OpenChild, [this](Game, ObjectP, s32 id, s16 x, s16 y, u32, u32, s8) {
      opened.push_back({id, x, y});
      return ObjectP(kWindows + 0x200 * static_cast<u32>(id));
    });
    m.fake(Menu_ItemSetFlags, [this](Game, ObjectP w, u32 bits, s32 item) { flags[w.addr()][item] |= bits; });
    m.fake(Menu_ItemClearFlags, [this](Game, ObjectP w, u32 bits, s32 item) { flags[w.addr()][item] &= ~bits; });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr() | 1; });
    words20 = &m.fake(Mes_SetStateWord20);
    records = &m.fake(Records_AircraftRowValue);
    m.fake(Net_IsAircraftAllowed, [this](Game, s32 a) { return allowed.count(a) ? 1 : 0; });
    for (u32 i = 0; i < 6; ++i) m.poke<u32>(kHandles + 4 * i, 0xEE);
  }
  void order(s32 row, s8 v) { m.poke<s8>(kTable + 4 + 392 * static_cast<u32>(row) + 368, v); }
  void unlock(s32 aircraft, u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(aircraft), bits); }
  void current(u8 a) { m.poke<u8>(g_Config.addr + 330, a); }
  s32 current() const { return static_cast<s8>(m.peek<u8>(g_Config.addr + 330)); }
  s32 build(s8 page) { return Menu_BuildAircraftList(m.game(), ObjectP(kPageOwner), Ptr<u32>(kHandles), page); }
  // The flags of roster position p's item in window id.
  u32 item(s32 id, s32 p) { return flags[kWindows + 0x200 * static_cast<u32>(id)][p + 1]; }
  u32 handle(s32 i) const { return m.peek<u32>(kHandles + 4 * static_cast<u32>(i)); }

  std::vector<Opened> opened;
  std::map<u32, std::map<s32, u32>> flags;
  std::set<s32> allowed;
  FakeCalls<u32, u32>* words20 = nullptr;
  FakeCalls<ObjectP, s32>* records = nullptr;
};

TEST_F(Roster, APositionFindsTheAircraftWhoseOrderItIs) {
  const PlRowP rows(kTable + 4);
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, 0), 39);
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, 39), 0);
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, 40), -1) << "held by no aircraft";
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, -2), -1) << "the -1 rows are never matched";
  // Mend: a table without its -1 row stops at its last row.
  order(40, 99), order(41, 98);
  m.poke<s8>(kTable + 4 + 392 * 42 + 368, 50);
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, 97), 41);
  EXPECT_EQ(Aircraft_RowForHangarSlot(m.game(), rows, 49), -1);
}

// Over one roster: position 0 (aircraft 39) is always selectable; aircraft 38 owned, 37
// available, 36 neither.
TEST_F(Roster, TheVariantsOverTheUnlockWords) {
  unlock(38, 0x3), unlock(37, 0x1);
  const struct {
    s8 page;
    s32 list_id;
    u32 p0, owned, available, none;
  } cases[] = {
      {0, 199, 0x1, 0x1, 0x4, 0x2},  // A
      {4, 10, 0x1, 0x1, 0x4, 0x6},   // B: greyed in both cases
      {3, 10, 0x1, 0x1, 0x4, 0x2},   // D
  };
  for (const auto& c : cases) {
    flags.clear();
    current(38);
    build(c.page);
    EXPECT_EQ(item(c.list_id, 0), c.p0) << +c.page;
    EXPECT_EQ(item(c.list_id, 1), c.owned) << +c.page;
    EXPECT_EQ(item(c.list_id, 2), c.available) << +c.page;
    EXPECT_EQ(item(c.list_id, 3), c.none) << +c.page;
    EXPECT_EQ(current(), 38) << "an owned current aircraft stays";
    EXPECT_EQ(*g_HangarRosterPos, 39);
  }
  // An unowned current aircraft: A picks aircraft 11, B aircraft 11 with cursor 0, D the first
  // roster aircraft; A and D reset the roster position. The cursor reset is the list's (its id
  // + 1): on the shop's pages 3 and 4 the roster position 11 the shop reads.
  const struct {
    s8 page;
    s32 next, roster;
    u32 cursor;
  } resets[] = {{0, 11, 0, 43}, {4, 11, 39, 11}, {3, 39, 0, 11}};
  for (const auto& r : resets) {
    current(37);
    m.poke<u8>(g_Config.addr + r.cursor, 9);
    build(r.page);
    EXPECT_EQ(current(), r.next) << +r.page;
    EXPECT_EQ(m.peek<u8>(g_Config.addr + r.cursor), 0) << +r.page;
    EXPECT_EQ(*g_HangarRosterPos, r.roster) << +r.page;
  }
  // In multiplayer, A asks the rules instead of the owned bit.
  m.poke<u8>(g_Config.addr + 320, 2);
  allowed = {36};
  flags.clear();
  current(36);
  build(0);
  EXPECT_EQ(item(199, 3), 0x1u);
  EXPECT_EQ(item(199, 1), 0x4u) << "owned, not allowed: available";
  EXPECT_EQ(current(), 36);
}

// The shop's trading pages (3: aircraft, 4: aircraft for weapons) open their windows in the
// order the shop writes them: the aircraft list in column 0, the price window in column 4, 42 on
// a buying page (the owner's word at +176 odd) and 199 on a selling page.
TEST_F(Roster, TheTradingPagesListTheAircraftFirstAndPutThePriceInColumnFour) {
  unlock(38, 0x3);
  current(38);
  for (const s8 page : {s8{3}, s8{4}}) {
    for (const u16 shop_page : {u16{1}, u16{2}}) {
      opened.clear();
      flags.clear();
      m.poke<u16>(kPageOwner + 176, shop_page);
      build(page);
      std::vector<s32> ids;
      for (const Opened& o : opened) ids.push_back(o.id);
      EXPECT_EQ(ids, (std::vector<s32>{10, 50, 51, 52, shop_page == 1 ? 42 : 199, 56})) << +page;
      EXPECT_EQ(item(10, 1), 0x1u) << "the list is filled: the owned aircraft selectable";
      EXPECT_EQ(handle(0), (kWindows + 0x200 * 10) | 1);
    }
  }
}

TEST_F(Roster, ThePartsListCountsOwnedPartCapableAircraft) {
  unlock(25, 0x3), unlock(27, 0x3), unlock(26, 0x1), unlock(38, 0x3);
  current(38);  // takes no parts: the first owned part-capable aircraft becomes current
  EXPECT_EQ(build(7), 2);
  EXPECT_EQ(item(10, 1), 0x2u) << "aircraft 38 takes no parts";
  EXPECT_EQ(item(10, 39 - 27), 0x1u);
  EXPECT_EQ(item(10, 39 - 26), 0x4u);
  EXPECT_EQ(item(10, 39 - 24), 0x2u);
  EXPECT_EQ(current(), 27) << "the first in roster order";
  // The list's cursor is the roster position the screens read (remembered cursor 11).
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 11), 39 - 27);
}

TEST_F(Roster, ThePagesSpecialColumnsAndTheWeaponPage) {
  // Page 5's column 1 and page 8's column 3 stand at their panel places, whatever the table
  // names there.
  for (s32 i = 0; i < 4; ++i) k_HangarPageTable[6][i] = k_HangarPageTable[9][i] = static_cast<u32>(90 + i);
  build(5);
  build(8);
  ASSERT_EQ(opened.size(), 8u);
  EXPECT_EQ(opened[1].x, 126);
  EXPECT_EQ(opened[1].y, 66);
  EXPECT_EQ(opened[4 + 3].x, 323);
  EXPECT_EQ(opened[0].x, -1);

  // Page 9: id 142 is no window but the records row of the current aircraft.
  opened.clear();
  for (u32 i = 0; i < 6; ++i) m.poke<u32>(kHandles + 4 * i, 0xEE);
  current(12);
  unlock(12, 0x2);
  build(9);
  ASSERT_EQ(records->count(), 1u);
  EXPECT_EQ(std::get<1>((*records)[0]), 12);
  EXPECT_EQ(handle(1), 0xEEu) << "its slot is left";
  EXPECT_EQ(opened.size(), 3u);

  // Page 0's window 160 is skipped in multiplayer, its slot left.
  m.poke<u8>(g_Config.addr + 320, 2);
  build(0);
  EXPECT_EQ(handle(5), 0xEEu);
  m.poke<u8>(g_Config.addr + 320, 0);
  build(0);
  EXPECT_EQ(handle(5), (kWindows + 0x200 * 160) | 1);
  EXPECT_EQ(flags[kWindows + 0x200 * 160][0] & 0x200000, 0u);

  // Mend: pages above 9 open nothing.
  opened.clear();
  build(10);
  EXPECT_TRUE(opened.empty());

  // The special-weapon page: slot 0 always, slot 2 bought.
  current(5);
  unlock(5, 0x200);
  flags.clear();
  build(-1);
  EXPECT_EQ(words20->count(), 1u);
  EXPECT_EQ(flags[kWindows + 0x200 * 44][1], 0x1u);
  EXPECT_EQ(flags[kWindows + 0x200 * 44][2], 0x4u);
  EXPECT_EQ(flags[kWindows + 0x200 * 44][3], 0x1u);
}

}  // namespace
