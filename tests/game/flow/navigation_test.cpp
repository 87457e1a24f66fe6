// Front-end navigation: the record's start, requests taken and dropped, the history of the last
// eight screens, the request record, and the accessors.
#include <vector>

#include "game/flow/navigation/navigation.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Drives the navigation record at its fixed guest address and reads the outcome back through the
// accessors and from the record's own fields. Every test starts from a fresh initialisation with
// the sub-state cleared, the condition under which the requests here are accepted. An accepted
// request pushes the screen being left into the history, makes the new screen current and replaces
// the stored request record; a refused one leaves screen, history and flags as they were.
class Navigation : public GameTest {
 protected:
  void SetUp() override {
    nav = g_Nav.ptr();
    Nav_Init(m.game(), g_Nav.addr);
    // Set after Nav_Init so that the tests start from 0 whatever initialisation does with this
    // field.
    nav->sub_state = 0;
  }
  // Without args the pointer is null, and Nav_Request then clears the stored record instead of
  // keeping the previous one.
  s32 request(s8 screen, NavRequestP args = NavRequestP()) { return Nav_Request(m.game(), g_Nav.addr, screen, args); }
  std::vector<s8> history() {
    std::vector<s8> out;
    for (s32 i = 0; i < kNavHistory; ++i) out.push_back(Nav_GetHistory(m.game(), g_Nav.addr, i));
    return out;
  }
  NavStateP nav;
  static constexpr u32 kArgs = 0x09600000;
};

TEST_F(Navigation, InitStartsAtScreenFourWithEverythingEmpty) {
  // The fields are dirtied first, so that one which Nav_Init does not reset shows up in the
  // checks.
  nav->screen_handle = 0x1234;
  nav->timer = 8.0f;
  nav->fade = 1;
  Nav_Init(m.game(), g_Nav.addr);
  EXPECT_EQ(Nav_GetScreen(m.game(), g_Nav.addr), 4);
  // The history starts full of screen 4, so a slot not yet reached by a request reads 4, while -1
  // is kept for an index out of range.
  EXPECT_EQ(history(), std::vector<s8>(8, 4));
  EXPECT_EQ(nav->change, 1);
  EXPECT_EQ(nav->fade, 0);
  EXPECT_EQ(Nav_GetTimer(m.game(), g_Nav.addr), 0.0f);
  EXPECT_EQ(nav->screen_handle, 0x1234u);  // untouched
  for (s32 i = 0; i < kNavLevels; ++i) EXPECT_EQ(nav->levels[i].group, kNavNothing);
  EXPECT_EQ(nav->levels[6].key[2], kNavNothing);
}

TEST_F(Navigation, RequestsShiftTheHistoryAndAreDroppedWhileTheSessionIsBusy) {
  const s8 screens[] = {5, 6, 7, 10, 12, 13, 17, 20, 21};
  for (const s8 s : screens) EXPECT_EQ(request(s), 1);
  // Nine requests: the last eight screens left, newest first; screen 4 (left first) is gone.
  EXPECT_EQ(history(), (std::vector<s8>{20, 17, 13, 12, 10, 7, 6, 5}));
  EXPECT_EQ(Nav_GetScreen(m.game(), g_Nav.addr), 21);
  // An accepted request clears fade, so fade still being 1 afterwards shows that the refused
  // request did not touch it.
  nav->fade = 1;
  nav->sub_state = 3;
  nav->change = 0;
  // The refusal returns 3, the value held in sub_state, where an accepted request returns 1.
  EXPECT_EQ(request(22), 3);
  EXPECT_EQ(Nav_GetScreen(m.game(), g_Nav.addr), 21);
  EXPECT_EQ(history()[0], 20);
  EXPECT_EQ(nav->fade, 1);
  EXPECT_EQ(nav->change, 0);
  // Past the history: -1.
  EXPECT_EQ(Nav_GetHistory(m.game(), g_Nav.addr, 8), -1);
  EXPECT_EQ(Nav_GetHistory(m.game(), g_Nav.addr, -1), -1);
}

TEST_F(Navigation, TheRequestRecordIsCopiedWholeOrCleared) {
  const NavRequestP args(kArgs);
  for (u32 i = 0; i < 8; ++i) m.poke<u8>(kArgs + i, static_cast<u8>(0x10 + i));
  args->presence = 0;  // no presence bits: still stored as given
  nav->fade = 1;
  request(12, args);
  // The stored copy begins 48 bytes into the navigation record. The comparison starts at byte 1
  // because presence, byte 0, was set to 0 after the fill; byte 5 holds 0x10 + 5 = 0x15, which the
  // accessor returns.
  for (u32 i = 1; i < 8; ++i) EXPECT_EQ(m.peek<u8>(g_Nav.addr + 48 + i), 0x10 + i) << i;
  EXPECT_EQ(Nav_GetRequestArg5(m.game(), g_Nav.addr), 0x15);
  EXPECT_EQ(nav->fade, 0);
  request(13);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(m.peek<u8>(g_Nav.addr + 48 + i), 0) << i;
}

TEST_F(Navigation, TheLoadingTimer) {
  EXPECT_FLOAT_EQ(Nav_AddTimer(m.game(), g_Nav.addr, 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(Nav_AddTimer(m.game(), g_Nav.addr, 2.0f), 3.5f);
  EXPECT_FLOAT_EQ(Nav_GetTimer(m.game(), g_Nav.addr), 3.5f);
}

TEST(NavigationRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Nav_Init),
      FUNCTION_AT(Nav_Request),
      FUNCTION_AT(Nav_ClearRequest),
      FUNCTION_AT(Nav_CopyRequest),
      FUNCTION_AT(Nav_GetScreen),
      FUNCTION_AT(Nav_GetHistory),
      FUNCTION_AT(Nav_GetRequestArg5),
      FUNCTION_AT(Nav_AddTimer),
      FUNCTION_AT(Nav_GetTimer),
  });
}

}  // namespace
