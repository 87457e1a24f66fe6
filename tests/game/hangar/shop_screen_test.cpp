// The shop on the front end's screen machine: scripted sessions over the trading pages
// (aircraft, slots, parts), the fitting pages, leaving and destruction.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/records/records.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/aircraft_panel.h"
#include "game/hangar/hangar.h"
#include "game/hangar/hangar_screen.h"
#include "game/hangar/roster.h"
#include "game/hangar/shop/shop.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/list/list_window.h"
#include "game/menu/message/message_window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "game/weapons/weapons.h"
#include "tests/game/frontend/front_ge_fixture.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Guest addresses that the Res_GetByName fake below hands out as the aircraft and part resources.
// In both, the first row starts 4 bytes in; rows are 392 and 236 bytes long, as pl() and tp()
// compute.
constexpr u32 kShopPl = 0x09500000, kShopTp = 0x09580000;
constexpr s32 kShopGroupList = 29, kShopPartList = 131, kShopNames = 40;
constexpr u32 kShopBought = 0x33000000, kShopSold = 0x33000001;

// Runs the real shop handler over faked menu, loader and sound calls. The fakes write what the
// shop asks for into the maps at the end of the class, and the accessors read the configuration by
// raw offset, so a session can press buttons, advance frames and compare both sides.
class ShopScreen : public FrontTest {
 public:
  // The sessions below drive the machine from outside the fixture.
  using FrontTest::back;
  using FrontTest::confirm;
  using FrontTest::sounds;
  using FrontTest::update;
  using FrontTest::window;

 protected:
  void SetUp() override {
    FrontTest::SetUp();
    // Only the shop's class entry gets its real handler; the three hangar classes below get a
    // guest function that does nothing, so objects of those classes run no code of their own.
    g_ObjClassTable[kScreenShop]->list = 1;
    g_ObjClassTable[kScreenShop]->handler = ObjHandler(GAME_FN_TYPE(Shop_Handler)::addr);
    const u32 idle = m.function<void(u32, u8, u32)>("idle", [](Game, u32, u8, u32) {});
    for (s32 id : {kHangarClassA, kHangarClassB, kHangarModelClass}) {
      g_ObjClassTable[id]->list = 2;
      g_ObjClassTable[id]->handler = ObjHandler(idle);
    }
    // Aircraft r at roster position r: price 1000, slots 1 and 2 for 200 and 300.
    for (s32 r = 0; r < kPlParamRows; ++r) {
      // The stored byte is one more than the position: row 6 holds 7, and rows from 40 on hold -1.
      m.poke<s8>(pl(r) + 368, r < 40 ? static_cast<s8>(r + 1) : -1);
      m.poke<u32>(pl(r) + 372, 1000);
      // Slots are 8-byte records from +320, with a price word 4 bytes into each. Slots 0 to 2 get
      // the numbers 10 to 12 and the other three 0xFF. Slot 1's price is therefore at 324 + 8 and
      // slot 2's at 324 + 16; slot 0 is given none.
      for (u32 s = 0; s < 6; ++s) m.poke<u8>(pl(r) + 320 + 8 * s, s < 3 ? static_cast<u8>(10 + s) : 0xFF);
      m.poke<u32>(pl(r) + 324 + 8, 200);
      m.poke<u32>(pl(r) + 324 + 16, 300);
    }
    // Parts in number order, 100 each, fitting every part-capable aircraft.
    for (s32 r = 0; r < 60; ++r) {
      m.poke<u8>(tp(r) + 214, static_cast<u8>(r));
      m.poke<u32>(tp(r) + 216, 100);
      // One fit byte per part-capable aircraft, indexed by aircraft number minus 24. Clearing byte
      // 1 therefore stops a part from fitting aircraft 25, which fitting_setup relies on.
      for (u32 k = 0; k < 7; ++k) m.poke<u8>(tp(r) + 226 + k, 1);
    }
    // Names are matched by their guest address, not by their text, and any other name yields 0.
    m.fake(Res_GetByName, [](Game, Ptr<const char> n) {
      if (n.addr() == k_TpParamName.addr()) return kShopTp;
      return n.addr() == k_PlParamName.addr() ? kShopPl : 0u;
    });
    // The sessions run over the program's own page table.
    opens[{kShopGroupList, 0}] = kShopPartList;
    opens[{kShopGroupList, 1}] = kShopPartList;
    opens[{kShopGroupList, 3}] = kShopPartList;
    // Windows report 3 unless a session sets another result. The count() test matters: indexing
    // the map directly would insert and return 0 for an unknown window.
    m.fake(Menu_GetResult, [this](Game, ObjectP o) -> s8 { return results.count(o.addr()) ? results[o.addr()] : 3; });
    m.fake(Menu_GetWindowFlags, [this](Game, ObjectP o) { return window(o.addr()).flags; });
    m.fake(Menu_ItemSetValue, [this](Game, ObjectP o, u32 v, s32 i) { values[{o.addr(), i}] = static_cast<s32>(v); });
    m.fake(Menu_ItemSetValue2, [this](Game, ObjectP o, u32 v, s32 i) { values2[{o.addr(), i}] = static_cast<s32>(v); });
    states = &m.fake(Menu_SetWindowState);
    // Setting and clearing work on the same map entry, so rows holds the flags left after all
    // calls so far, not a log of the calls.
    m.fake(Menu_RowSetFlagsById, [this](Game, s32 id, u32 bits, s32 r) { rows[{id, r}] |= bits; });
    m.fake(Menu_RowClearFlagsById, [this](Game, s32 id, u32 bits, s32 r) { rows[{id, r}] &= ~bits; });
    m.fake(Menu_SetItemCount);
    m.fake(Menu_CursorDraw);
    m.fake(Mes_SetStateWord20);
    m.fake(Snd_LoadBank);
    m.fake(Load_ReleaseSoundBanks);
    m.fake(Gfx_SetMainLight);
    m.fake(Hangar_FillAircraftPanel);
    m.fake(Hangar_ShowSlotRounds);
    m.fake(Hangar_FillWeaponWindows);
    m.fake(Hangar_ShowLoadoutRatings);
    m.fake(Records_AircraftRowValue);
    m.fake(CDI_LoaderBusy, [this](Game, u32) { return busy; });
    m.fake(CDI_RequestLoad);
    m.fake(CDI_RestoreLevel);
    m.fake(CDI_SaveLevel);
    // The wait also ends the busy state. A loop that waits for the loader would otherwise never
    // finish, and a single pass leaves waits at 1.
    m.fake(VLM_WaitVBlankIfNotInVBlank, [this](Game) {
      ++waits;
      busy = 0;
    });
    fades = &m.fake(Fade_Start);
    m.fake(Fade_IsRunning);
    m.fake(Snd_AtracGetState);
    g_Config->credits = 5000;
    aircraft(5);
    m.poke<u8>(g_Config.addr + 333, 1);
    // Bit 0x1 makes an aircraft available and 0x2 owned. Aircraft 0 to 5 start owned and 6 to 39
    // only available, so 6 is the first one left to buy.
    for (s32 a = 0; a < 40; ++a) unlock(a, a <= 5 ? 0x3 : 0x1);
  }

 public:
  static u32 pl(s32 r) { return kShopPl + 4 + 392 * static_cast<u32>(r); }
  static u32 tp(s32 r) { return kShopTp + 4 + 236 * static_cast<u32>(r); }
  void poke_u8(u32 at, u8 v) { m.poke<u8>(at, v); }
  Game game() { return g(); }
  using FrontTest::help;
  u32 credits() const { return m.peek<u32>(g_Config.addr + 836); }
  void set_credits(u32 v) { m.poke<u32>(g_Config.addr + 836, v); }
  void aircraft(u8 a) { m.poke<u8>(g_Config.addr + 330, a); }
  // Read as signed, so a stored 0xFF comes back as -1.
  s32 aircraft() const { return static_cast<s8>(m.peek<u8>(g_Config.addr + 330)); }
  // One 16-bit word per aircraft: 0x1 available, 0x2 owned, 0x100 and 0x200 for slots 1 and 2
  // bought. Selling an aircraft must leave just 0x1, so that it can be bought again.
  u16 unlocks(s32 a) const { return m.peek<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(a)); }
  void unlock(s32 a, u16 bits) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(a), bits); }
  // One byte per part, 0x1 available and 0x2 owned. Group 1 starts at index 12, so 12 + 3 is its
  // fourth part.
  void part(s32 index, u8 bits) { m.poke<u8>(g_Config.addr + 965 + static_cast<u32>(index), bits); }
  u8 part(s32 index) const { return m.peek<u8>(g_Config.addr + 965 + static_cast<u32>(index)); }
  // Five option bytes per aircraft, counted from aircraft 24: aircraft 25, group 1 is 930 + 5 + 1
  // = 936. Seven aircraft fill 35 bytes and end at 965, where the part bytes begin, so an aircraft
  // number outside 24 to 30 would touch other data.
  void option(s32 a, s32 grp, u8 v) { m.poke<u8>(g_Config.addr + 930 + static_cast<u32>(5 * (a - 24) + grp), v); }
  u8 option(s32 a, s32 grp) const { return m.peek<u8>(g_Config.addr + 930 + static_cast<u32>(5 * (a - 24) + grp)); }
  // Cursors are addressed by their byte offset in the configuration: 26 is the main menu's choice,
  // 27 plus the choice its category, 11 the aircraft list, 21 the slot list, 31 and 33 the part
  // lists of groups 0 and 1.
  void cursor(s32 index, u8 v) { m.poke<u8>(g_Config.addr + static_cast<u32>(index), v); }
  s32 cursor(s32 index) const { return m.peek<u8>(g_Config.addr + static_cast<u32>(index)); }
  ShopWorkP work() const { return object_work<ShopWork>(shop); }
  ObjectP win(s32 i) { return Obj_FromHandle(g(), g_ObjectTable.ptr(), work()->windows[i]); }
  // The part list has no entry of its own in windows[]; it is reached through word 12 of the
  // page's main window. Null means that it is closed, or that there is no main window.
  ObjectP part_list() {
    const ObjectP main = win(0);
    return main ? ObjectP(Menu_GetWindowWord12(g(), main)) : ObjectP{};
  }
  u32 item_flags(ObjectP w, s32 item) { return window(w.addr()).item_flags[item]; }
  // An item that was never written reads as 0, so an expected 0 proves something only if the same
  // item held another value before.
  s32 value(ObjectP w, s32 item) { return values[{w.addr(), item}]; }
  u32 row_flags(s32 id, s32 r) { return rows[{id, r}]; }

  void open() {
    shop = spawn(kScreenShop);
    update();
  }
  // The main menu's choice: its window closes and the page is built.
  // The main menu's choice with its category window open, then the choice made: the main
  // window closes and the page is built.
  void enter(u8 choice, u8 category) {
    // Kept in a local because windows[0] belongs to the new page's list once the page has been
    // built.
    const ObjectP main = win(0);
    cursor(26, choice);
    cursor(static_cast<s32>(27 + choice), category);
    // Choice 2, fitting, goes straight to its page and has no category window to open first.
    if (choice != 2) {
      window(main.addr()).child = Menu_OpenChild(g(), main, 27 + choice, -1, -1, 0, 0, 0).addr();
      update();
    }
    close_window(main.addr());
    update(3);
  }
  // A press lasts one frame, taken or not.
  void press() {
    confirm = true;
    update();
    confirm = false;
  }
  void press_back() {
    back = true;
    update();
    back = false;
  }
  // A prompt raised and taken once its delay has run.
  void trade(s32 delay = 20) {
    press();
    update(delay);
    press();
  }

  ObjectP shop;
  std::map<u32, s8> results;
  std::map<std::pair<u32, s32>, s32> values, values2;
  std::map<std::pair<s32, s32>, u32> rows;
  u32 busy = 0;
  s32 waits = 0;
  FakeCalls<ObjectP, s8>* states = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
};

// ---- trading -----------------------------------------------------------------------------------
struct ShopSession {
  const char* name;
  std::function<void(ShopScreen&)> run;
};

const ShopSession kShopSessions[] = {
    {"BuyAnAircraft",
     [](ShopScreen& t) {
       t.open();
       t.enter(0, 0);
       EXPECT_EQ(t.work()->rosterPos, 6) << "the first available aircraft not owned";
       EXPECT_EQ(t.window(t.win(0).addr()).id, 10) << "the aircraft list, whose cursor is 11";
       EXPECT_EQ(t.window(t.win(4).addr()).id, 42) << "page 1 at +176: the buying price window";
       EXPECT_EQ(t.cursor(11), 6);
       t.press();
       EXPECT_EQ(t.work()->notice, 1);
       EXPECT_EQ(t.window(t.win(0).addr()).flags & 0x7000000, 0x7000000u) << "the list frozen";
       // The raising press, ten updates and this press come to 12 frames, still inside the delay,
       // so no credits may move. Ten more updates pass the limit.
       t.update(10);
       t.press();
       EXPECT_EQ(t.credits(), 5000u) << "confirm refused for 20 frames";
       t.update(10);
       t.press();
       EXPECT_EQ(t.credits(), 4000u);
       EXPECT_EQ(t.unlocks(6), 0x3);
       EXPECT_EQ(t.aircraft(), 7) << "the next aircraft to buy";
       EXPECT_EQ(t.cursor(11), 7);
       // In the aircraft and part lists an item's number is the cursor position plus one, so item
       // 7 is the aircraft at position 6 that was just bought.
       EXPECT_EQ(t.item_flags(t.win(0), 7) & 0x1, 0x1u) << "the owned mark";
       EXPECT_EQ(t.sounds.back(), kShopBought);
       EXPECT_EQ(t.work()->notice, 0);
       // Raising the prompt sets all three bits; taking it drops just 0x4000000 and leaves the
       // other two set.
       EXPECT_EQ(t.window(t.win(0).addr()).flags & 0x7000000, 0x3000000u);
     }},
    {"BuyTheLastAircraft",
     [](ShopScreen& t) {
       // Leaves aircraft 39 as the only one not owned, so buying it empties the choice.
       for (s32 a = 0; a < 39; ++a) t.unlock(a, 0x3);
       t.open();
       t.enter(0, 0);
       ASSERT_EQ(t.work()->rosterPos, 39);
       t.trade();
       // With nothing left to buy, the selected aircraft and the list cursor part ways: the
       // aircraft falls back to 11 while the cursor goes to 0.
       EXPECT_EQ(t.aircraft(), 11);
       EXPECT_EQ(t.cursor(11), 0);
       t.update(3);
       EXPECT_EQ(t.work()->page, 0) << "the page closed, back to the main menu";
     }},
    {"NotEnoughCreditsAndPositionZero",
     [](ShopScreen& t) {
       t.set_credits(500);
       t.open();
       t.enter(0, 0);
       t.press();
       EXPECT_EQ(t.work()->notice, 2);
       t.press();
       EXPECT_EQ(t.work()->notice, 2) << "confirm does nothing";
       t.press_back();
       EXPECT_EQ(t.work()->notice, 0);
       EXPECT_EQ(t.window(t.win(0).addr()).flags & 0x7000000, 0x3000000u);
       t.cursor(11, 0);
       t.update();
       t.press();
       // Position 0 also costs 1000 against the 500 credits left, so notice 3 instead of 2 shows
       // that the position is checked before the price.
       EXPECT_EQ(t.work()->notice, 3) << "roster position 0 is never traded";
       EXPECT_EQ(t.credits(), 500u);
     }},
    {"SellAnAircraftWithBothSlots",
     [](ShopScreen& t) {
       // Owned with both slots bought, plus a slot choice and a colour choice. The sale is worth
       // 1000 + 200 + 300 = 1500, which takes 5000 credits to 6500.
       t.unlock(6, 0x303 | 0x400 | 0x2000);
       t.open();
       t.enter(1, 0);
       EXPECT_EQ(t.window(t.win(0).addr()).id, 10);
       EXPECT_EQ(t.window(t.win(4).addr()).id, 199) << "page 2 at +176: the selling price window in its place";
       t.cursor(11, 6);
       t.update();
       EXPECT_EQ(t.value(t.win(4), 1), 1500) << "price and both slots";
       t.trade();
       EXPECT_EQ(t.credits(), 6500u);
       EXPECT_EQ(t.unlocks(6), 0x1) << "slots, slot choice and colour choice go with it";
       EXPECT_EQ(t.sounds.back(), kShopSold);
       // The owned mark 0x1 is gone and 0x4 takes its place: still available, but nothing to sell.
       EXPECT_EQ(t.item_flags(t.win(0), 7) & 0x5, 0x4u);
       t.cursor(11, 11);
       t.update();
       EXPECT_EQ(t.value(t.win(4), 1), 0) << "aircraft 11 shows 0";
     }},
    {"BuyAndSellSlots",
     [](ShopScreen& t) {
       t.unlock(6, 0x3);
       t.open();
       t.enter(0, 1);
       t.cursor(11, 6);
       t.update();
       // On the slots category, a press on the aircraft list raises no prompt. It moves on to the
       // slot page, which is 4 when buying and 5 when selling; backing out returns to page 1 or 2.
       t.press();  // the aircraft chosen: its slots
       t.update(3);
       ASSERT_EQ(t.work()->page, 4);
       EXPECT_EQ(t.cursor(21), 1) << "the first slot not bought";
       t.trade();
       EXPECT_EQ(t.unlocks(6) & 0x300, 0x100);
       EXPECT_EQ(t.credits(), 4800u);
       EXPECT_EQ(t.cursor(21), 2);
       t.update();
       t.cursor(21, 0);
       t.update();
       t.press();
       EXPECT_EQ(t.work()->notice, 3) << "slot 0 comes with the aircraft";
       // While a notice is up, back removes the notice and stays on the page, so leaving takes a
       // second press.
       t.press_back();  // clears the notice
       t.press_back();  // back: the aircraft choice again
       t.update(3);
       EXPECT_EQ(t.work()->page, 1);
       t.press_back();  // the main menu
       t.update(3);
       ASSERT_EQ(t.work()->page, 0);
       // Sell slot 1 back: the selection falls back to slot 0 and, nothing left, the page ends.
       t.unlock(6, 0x3 | 0x100 | 0x400);
       t.enter(1, 1);
       t.cursor(11, 6);
       t.update();
       t.press();
       t.update(3);
       ASSERT_EQ(t.work()->page, 5);
       t.trade();
       // The slot choice bit 0x400 is cleared together with the slot bit 0x100, so the aircraft
       // does not keep a choice of a slot that was sold.
       EXPECT_EQ(t.unlocks(6), 0x3);
       EXPECT_EQ(t.credits(), 5000u);
       t.update(3);
       EXPECT_EQ(t.work()->page, 2) << "nothing left to sell: the aircraft choice again";
     }},
    {"BuyParts",
     [](ShopScreen& t) {
       t.part(0, 0x3), t.part(1, 0x1), t.part(2, 0x1);
       t.open();
       t.enter(0, 2);
       EXPECT_EQ(t.cursor(31), 1) << "the first part with the available bit";
       t.press();  // group 0
       EXPECT_EQ(t.states->count(), 1u);
       t.update(2);
       ASSERT_TRUE(t.part_list());
       // Cursor positions here are one above the part index, as position 0 is the row for no part.
       // Part 0 is owned already, so the cursor moves to part 1 at position 2.
       EXPECT_EQ(t.cursor(31), 2) << "on opening: the first part to buy";
       t.trade(10);
       EXPECT_EQ(t.part(1), 0x3);
       EXPECT_EQ(t.credits(), 4900u);
       EXPECT_EQ(t.cursor(31), 3) << "the next part to buy";
       EXPECT_EQ(t.item_flags(t.part_list(), 3) & 0x1, 0x1u);
       t.update();
       t.press();
       // The raising press, eight updates and the refused press make ten frames; the press on the
       // very next frame is taken.
       t.update(8);
       t.press();
       EXPECT_EQ(t.part(2), 0x1) << "confirm refused for 10 frames";
       t.press();
       EXPECT_EQ(t.part(2), 0x3);
       EXPECT_EQ(t.cursor(31), 1) << "none left: the lowest owned";
       EXPECT_EQ(t.work()->phase, 1);
       t.update(2);
       EXPECT_FALSE(t.part_list()) << "the part list closes";
     }},
    {"SellAFittedPart",
     [](ShopScreen& t) {
       t.part(12 + 3, 0x3), t.part(12 + 1, 0x1);
       // Options count from 1 within a group, so option 4 in group 1 is part 12 + 3, the one about
       // to be sold. Aircraft 26 carries option 5, another part, as a control.
       t.option(25, 1, 4), t.option(27, 1, 4), t.option(26, 1, 5);
       t.open();
       t.enter(1, 2);
       t.update();
       EXPECT_EQ(t.cursor(29), 1) << "group 0 has nothing to sell";
       EXPECT_NE(t.row_flags(kShopGroupList, 0) & 0x4, 0u);
       EXPECT_EQ(t.row_flags(kShopGroupList, 1) & 0x4, 0u);
       t.press();
       t.update(3);
       ASSERT_TRUE(t.part_list());
       EXPECT_EQ(t.cursor(33), 4) << "stepped onto the owned part";
       // On the selling page 0x1 marks an owned part, 0x4 one that is available but not owned, and
       // 0x2 one that is neither.
       EXPECT_EQ(t.item_flags(t.part_list(), 3) & 0xF, 0x4u) << "available, cannot be sold";
       EXPECT_EQ(t.item_flags(t.part_list(), 2) & 0xF, 0x2u) << "neither";
       EXPECT_EQ(t.item_flags(t.part_list(), 5) & 0xF, 0x1u);
       t.trade(10);
       EXPECT_EQ(t.part(12 + 3), 0x1);
       EXPECT_EQ(t.credits(), 5100u);
       // Selling a part takes it off each aircraft that carries it, although neither 25 nor 27 is
       // owned here. Leaving the option set would keep a part fitted that the player no longer
       // has.
       EXPECT_EQ(t.option(25, 1), 0);
       EXPECT_EQ(t.option(27, 1), 0);
       EXPECT_EQ(t.option(26, 1), 5);
     }},
};

// ---- fitting -----------------------------------------------------------------------------------
// Aircraft 25 owned; group 0's parts 1 and 2 owned and fitting, part 3 owned but not fitting 25,
// part 2 fitted (option 2).
void fitting_setup(ShopScreen& t) {
  t.unlock(25, 0x3);
  t.part(0, 0x1), t.part(1, 0x3), t.part(2, 0x3), t.part(3, 0x3);
  t.poke_u8(ShopScreen::tp(3) + 226 + 1, 0);
  t.option(25, 0, 2);
  t.open();
  t.enter(2, 0);
}
// Page 6's group list, then group 0's part list opened.
void open_group_zero(ShopScreen& t) {
  t.press();
  t.update(3);
  ASSERT_EQ(t.work()->page, 6);
  EXPECT_EQ(t.cursor(31), 2) << "the part list's cursor starts on the fitted part";
  t.press();
  // The faked result would otherwise stay at 3, so this stands in for the window's closing, after
  // which the part list can open.
  t.results[t.win(1).addr()] = 5;  // window 40 has closed
  t.update(2);
  ASSERT_TRUE(t.part_list());
}

const ShopSession kFitSessions[] = {
    {"FitAReplacement",
     [](ShopScreen& t) {
       fitting_setup(t);
       EXPECT_EQ(t.aircraft(), 25) << "the first owned part-capable aircraft";
       open_group_zero(t);
       const ObjectP list = t.part_list();
       EXPECT_EQ(t.item_flags(list, 1) & 0xF, 0u) << "a part is fitted: the no-part row is not marked";
       EXPECT_EQ(t.item_flags(list, 2) & 0xF, 0x2u) << "not owned";
       EXPECT_EQ(t.item_flags(list, 3) & 0xF, 0x1u) << "fitted";
       EXPECT_EQ(t.item_flags(list, 4) & 0xF, 0u);
       EXPECT_EQ(t.item_flags(list, 5) & 0xF, 0x2u) << "owned but not fitting";
       t.cursor(31, 3);
       t.update();
       // Fitting costs nothing and raises no prompt. A single press stores the cursor position as
       // the option, so position 3 gives option 3 and position 0 removes the part.
       t.press();
       EXPECT_EQ(t.option(25, 0), 3);
       EXPECT_EQ(t.work()->phase, 1);
     }},
    {"FitTheNoPartRow",
     [](ShopScreen& t) {
       fitting_setup(t);
       open_group_zero(t);
       t.cursor(31, 0);
       t.update();
       t.press();
       EXPECT_EQ(t.option(25, 0), 0);
     }},
    {"NoCapableAircraft",
     [](ShopScreen& t) {
       t.open();
       t.enter(2, 0);
       EXPECT_EQ(t.work()->notice, -1);
       EXPECT_EQ(t.window(t.win(0).addr()).flags & 0x8, 0x8u) << "passive";
       for (s32 b = 0; b < 6; ++b) EXPECT_EQ(t.item_flags(t.win(2), b) & 0x2000000, 0x2000000u) << "no bars";
       t.press();
       t.update(3);
       EXPECT_EQ(t.work()->page, 3) << "confirm ignored";
     }},
    {"AmmunitionPreview",
     [](ShopScreen& t) {
       fitting_setup(t);
       t.press();
       t.update(3);
       const ObjectP ammo = Menu_OpenChild(t.game(), t.shop, 15, 323, 66, 0, 0, 0);
       // The preview window is opened by hand and put in the shop's windows[3], so the shop's next
       // updates write their numbers into it.
       t.work()->windows[3] = Obj_ToHandle(t.game(), g_ObjectTable.ptr(), ammo);
       t.cursor(29, 3);
       const struct {
         u8 missiles, byte329;
         // 150 is held to 99. 60 stays 60 when the byte at +329 is 2 but is shown as 80 when it is
         // 0.
         s32 shown;
       } cases[] = {{150, 2, 99}, {60, 0, 80}, {60, 2, 60}};
       for (const auto& c : cases) {
         t.poke_u8(ShopScreen::pl(25) + 313, c.missiles);
         t.poke_u8(g_Config.addr + 329, c.byte329);
         t.update();
         // The unary plus turns the u8 values into ints, which would otherwise print as
         // characters.
         EXPECT_EQ(t.value(ammo, 1), c.shown) << +c.missiles << " at " << +c.byte329;
       }
     }},
};

class ShopSessions : public ShopScreen, public testing::WithParamInterface<ShopSession> {};
TEST_P(ShopSessions, Run) { GetParam().run(*this); }
INSTANTIATE_TEST_SUITE_P(Shop, ShopSessions, testing::ValuesIn(kShopSessions),
                         [](const testing::TestParamInfo<ShopSession>& i) { return std::string(i.param.name); });
// Both tables run through the same test body. The different prefixes keep the two sets of test
// names apart.
INSTANTIATE_TEST_SUITE_P(ShopFitting, ShopSessions, testing::ValuesIn(kFitSessions),
                         [](const testing::TestParamInfo<ShopSession>& i) { return std::string(i.param.name); });

// ---- the main menu, leaving and destruction ------------------------------------------------------
TEST_F(ShopScreen, TheMainMenuGreysWhatCannotBeTraded) {
  open();
  const ObjectP main = win(0);
  update();
  EXPECT_EQ(item_flags(main, 2) & 0x4, 0x4u) << "no owned part: nothing to fit";
  // The buy menu's category window with the parts remembered: no part to buy.
  cursor(26, 0);
  cursor(27, 2);
  const ObjectP categories = Menu_OpenChild(g(), main, 27, -1, -1, 0, 0, 0);
  window(main.addr()).child = categories.addr();
  update();
  EXPECT_EQ(item_flags(categories, 2) & 0x4, 0x4u);
  // The remembered choice has just been greyed, so it must not stay selected; the stored cursor
  // and the window's own cursor both move to 0.
  EXPECT_EQ(cursor(27), 0) << "the parts choice falls back to aircraft";
  EXPECT_EQ(window(categories.addr()).cursor, 0);
  part(5, 0x1);
  // The part became available after the shop was opened, so the groups are scanned again by hand
  // before the update that lifts the grey.
  Shop_ScanPartGroups(g(), work());
  update();
  EXPECT_EQ(item_flags(categories, 2) & 0x4, 0u);
}

// Leaving for the screen the shop was entered from, by the newest history entry.
class ShopLeaving : public ShopScreen, public testing::WithParamInterface<std::pair<s8, s32>> {};

TEST_P(ShopLeaving, RestoresTheAircraftAndSlotOfTheOpening) {
  history({GetParam().first});
  open();
  enter(1, 0);  // sell the aircraft of the opening
  // Aircraft 5 and slot byte 1 were set before opening and are what leaving must put back. Selling
  // aircraft 5 first moves the selection away, so the restoring shows.
  cursor(11, 5);
  update();
  trade();
  ASSERT_EQ(unlocks(5) & 0x2, 0);
  update();      // the cursor moved to the next owned aircraft
  press_back();  // the main menu
  update(3);
  ASSERT_EQ(work()->page, 0);
  GuestFrame f(g());
  const ChildResultP cancel = f.alloc<ChildResult>();
  guest_fill(cancel, 0, sizeof(ChildResult));
  cancel->kind = 3;
  cancel->id = 27;
  Shop_Handler(g(), shop, MSG_CHILD_RESULT, cancel.addr());
  EXPECT_EQ(work()->page, 0) << "a cancel of another window stays";
  // The main menu's cancel carries its own window id, as the window framework sends it.
  cancel->id = static_cast<u16>(window(win(0).addr()).id);
  Shop_Handler(g(), shop, MSG_CHILD_RESULT, cancel.addr());
  // The cancel message alone does not finish the exit; the main window has to close as well before
  // the updates that request the next screen.
  close_window(win(0).addr());
  update(3);
  EXPECT_EQ(aircraft(), 5) << "even sold";
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 333), 1);
  EXPECT_EQ(work()->leaveTo, 3);
  EXPECT_EQ(music.back(), "resume 10");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().screen, GetParam().second);
}
INSTANTIATE_TEST_SUITE_P(Shop, ShopLeaving,
                         testing::Values(std::pair<s8, s32>{7, 7}, std::pair<s8, s32>{13, 13},
                                         std::pair<s8, s32>{10, 10}, std::pair<s8, s32>{4, 7}));

TEST_F(ShopScreen, DestructionWaitsForTheLoader) {
  open();
  EXPECT_EQ(g_CDI_Registry->chunk_size, 0x4000u);
  // The loader is made busy just before destruction. Exactly one wait shows that the handler
  // checked it, waited a frame and checked again before putting the larger loader sizes back.
  busy = 1;
  Shop_Handler(g(), shop, MSG_DESTROY, 0);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(g_CDI_Registry->chunk_size, 0x10000u);
  EXPECT_EQ(g_CDI_Registry->inflate_window, 0x10000u);
}

TEST_F(ShopScreen, HelpTextsFollowThePageAndPrompt) {
  open();
  enter(0, 0);
  help.clear();
  Shop_Handler(g(), shop, kShopMsgDraw, 0);
  ASSERT_EQ(help.size(), 1u);
  // The text number is a base plus the roster position, here 4954 + 6. An open prompt replaces it
  // with a fixed number, and leaving gives an empty name and 0.
  EXPECT_EQ(help[0], std::make_pair(std::string("shop_desc"), 4954 + 6));
  press();
  help.clear();
  Shop_Handler(g(), shop, kShopMsgDraw, 0);
  EXPECT_EQ(help.at(0).second, 4894) << "the purchase prompt";
  work()->leaveTo = 3;
  help.clear();
  Shop_Handler(g(), shop, kShopMsgDraw, 0);
  EXPECT_EQ(help.at(0), std::make_pair(std::string(), 0));
}

}  // namespace

// The shop's badge of a special aircraft through the software GE, on the trading and fitting
// pages only.
namespace {

constexpr u32 kBadgeShop = 0x09400000, kBadgePl = 0x09500000;

// No shop is created here. The work block is filled in by hand at a fixed address and just the
// draw message is sent, so each page can be drawn without the sessions that lead to it.
class ShopBadge : public FrontGeTest {
 protected:
  void SetUp() override {
    FrontGeTest::SetUp();
    // Handle 1 is the only one that resolves, and windows[0] is set to it below, so the page has a
    // main window and no others.
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return h == 1 ? ObjectP(kBadgeShop + 0x200) : ObjectP{}; });
    m.fake(Menu_GetResult, [](Game, ObjectP) -> s8 { return 3; });
    m.fake(Menu_GetWindowWord12);
    m.fake(Menu_ShowMesString);
    m.fake(Menu_CursorDraw);
    m.fake(Gfx_BeginObject, [](Game, GfxStateP, f32 z) { return z; });
    m.fake(Gfx_EndObject);
    m.fake(Res_GetById, [](Game, s32 id) { return static_cast<u32>(id); });
    *g_HangarPlParamRows = PlRowP(kBadgePl + 4);
    m.poke<u8>(g_Config.addr + 330, 3);
    m.poke<s8>(kBadgePl + 4 + 392 * 3 + 297, 1);  // aircraft 3 is special
    const ShopWorkP w = object_work<ShopWork>(ObjectP(kBadgeShop));
    // -1 means that the shop is not leaving; a destination here would change what the draw does,
    // as the help text test shows.
    w->leaveTo = -1;
    w->cursorWindow = -1;
    w->windows[0] = 1;
  }
  bool badge_drawn(s8 page, u8 category) {
    const ShopWorkP w = object_work<ShopWork>(ObjectP(kBadgeShop));
    w->page = page;
    w->shownPage = page;
    w->category = category;
    draw([&] { Shop_Handler(g(), ObjectP(kBadgeShop), kShopMsgDraw, 0); });
    // 0x7FFF is the pixel's value when nothing covers it, so any other colour at this point counts
    // as the badge.
    return px(149, 36) != 0x7FFF;
  }
};

TEST_F(ShopBadge, OnTheTradingAndFittingPages) {
  EXPECT_TRUE(badge_drawn(1, 0));
  EXPECT_TRUE(badge_drawn(2, 1));
  EXPECT_TRUE(badge_drawn(3, 0));
  EXPECT_FALSE(badge_drawn(1, 2)) << "parts";
  EXPECT_FALSE(badge_drawn(0, 0)) << "the main menu";
  EXPECT_FALSE(badge_drawn(6, 0));
  // Same page and category as the first check, so the cleared byte in the aircraft's row is the
  // only difference.
  m.poke<s8>(kBadgePl + 4 + 392 * 3 + 297, 0);
  EXPECT_FALSE(badge_drawn(1, 0)) << "not a special aircraft";
}

}  // namespace
