// The menu host and the redirect on the front end's screen machine: the request codes of the
// configuration block, the class-11 child and its outcomes, and the redirect's request.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/hangar/shop/shop.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

constexpr s32 kHostMenuClass = 16, kHostChildClass = 11;

class MenuHost : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    g_ObjClassTable[kScreenMenuHost]->list = 1;
    g_ObjClassTable[kScreenMenuHost]->handler = ObjHandler(GAME_FN_TYPE(MenuHost_Handler)::addr);
    g_ObjClassTable[kScreenShopRedirect]->list = 1;
    g_ObjClassTable[kScreenShopRedirect]->handler = ObjHandler(GAME_FN_TYPE(Shop_RedirectHandler)::addr);
    // The record's first word is read during MSG_CREATE and kept by value, so the test does not
    // depend on how long the record lives.
    const u32 menu = m.function<void(u32, u8, u32)>("menu", [this](Game, u32 o, u8 msg, u32) {
      if (msg == MSG_CREATE) menus.push_back(m.peek<u32>(ObjectP(o)->user_word));
    });
    const u32 child = m.function<void(u32, u8, u32)>("child", [this](Game, u32 o, u8 msg, u32) {
      if (msg == MSG_CREATE) children.push_back(ObjectP(o));
    });
    g_ObjClassTable[kHostMenuClass]->list = 2;
    g_ObjClassTable[kHostMenuClass]->handler = ObjHandler(menu);
    g_ObjClassTable[kHostChildClass]->list = 2;
    g_ObjClassTable[kHostChildClass]->handler = ObjHandler(child);
  }
  void code(u8 c) { m.poke<u8>(g_Config.addr + 337, c); }
  u8 code() const { return m.peek<u8>(g_Config.addr + 337); }
  ShopTaskWorkP work() const { return object_work<ShopTaskWork>(host); }
  // The child reports to the host, then goes.
  void child_ends(s32 kind) {
    // A negative kind sends no result, which gives the case of a child that just disappears.
    if (kind >= 0) {
      // The result record is allocated in this guest frame, so the message has to be sent before
      // the scope closes. The child is destroyed after that, and the host learns the outcome
      // first.
      GuestFrame f(g());
      const ChildResultP r = f.alloc<ChildResult>();
      guest_fill(r, 0, sizeof(ChildResult));
      r->kind = kind;
      Obj_Send(g(), children.back(), host, MSG_CHILD_RESULT, r.addr());
    }
    Obj_Destroy(g(), mgr, children.back());
    update(2);
  }

  ObjectP host;
  std::vector<u32> menus;  // the first word of each menu's user record
  std::vector<ObjectP> children;
};

TEST_F(MenuHost, RequestCodesLeadToTheirScreens) {
  host = spawn(kScreenMenuHost);
  update();
  EXPECT_EQ(overlay_modes.front(), 4);
  EXPECT_EQ(menus, (std::vector<u32>{2}));
  const struct {
    u8 code;
    std::vector<SeenRequest> seen;
  } cases[] = {
      {2, {{12, std::nullopt}}},
      {7, {{7, std::nullopt}}},
      {6, {{10, std::array<u8, 8>{8, 0, 0, 0, 0, 0, 2, 0}}}},
      {3, {}},
  };
  // One host serves every case: none of these requests ends it, and clearing the list keeps the
  // cases apart. Code 3 leads to no screen but is still reset to 0.
  for (const auto& c : cases) {
    requests.clear();
    code(c.code);
    update();
    EXPECT_EQ(requests, c.seen) << +c.code;
    EXPECT_EQ(code(), 0) << "cleared on every update";
  }
  EXPECT_EQ(overlay_modes.back(), 2);
}

TEST_F(MenuHost, TheChildsOutcome) {
  host = spawn(kScreenMenuHost);
  update();
  code(5);
  // After two updates the child exists and the host is in state 2. A further code 5 is then
  // cleared without creating a second one.
  update(2);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->owner_handle, Obj_ToHandle(g(), mgr, host));
  EXPECT_EQ(m.peek<u32>(children[0]->user_word), 4u) << "the child's record of the game's data";
  EXPECT_EQ(work()->state, 2);
  code(5);
  update();
  EXPECT_EQ(children.size(), 1u) << "a request while the child runs is dropped";
  EXPECT_EQ(code(), 0);

  // Cancelled: the menu again, and a second child once it is asked for.
  child_ends(3);
  EXPECT_EQ(work()->state, 1);
  EXPECT_EQ(menus.size(), 2u);
  EXPECT_TRUE(requests.empty());
  code(5);
  update(2);
  ASSERT_EQ(children.size(), 2u);
  // Kind 2 leads to screen 12, the same request as code 2, whereas kind 3 above went back to state
  // 1 and a new menu.
  child_ends(2);  // done: on to the sortie
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), (SeenRequest{12, std::nullopt}));
}

TEST_F(MenuHost, AChildEndingWithoutARecordCountsAsDone) {
  host = spawn(kScreenMenuHost);
  update();
  code(5);
  update(2);
  ASSERT_EQ(children.size(), 1u);
  child_ends(-1);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), (SeenRequest{12, std::nullopt}));
}

TEST_F(MenuHost, TheRedirectAsksForTheModeSelectEveryUpdate) {
  spawn(kScreenShopRedirect);
  // Three updates give three equal requests for screen 7, so the redirect does not remember having
  // asked.
  update(3);
  EXPECT_EQ(requests, (std::vector<SeenRequest>(3, SeenRequest{7, std::nullopt})));
}

}  // namespace
