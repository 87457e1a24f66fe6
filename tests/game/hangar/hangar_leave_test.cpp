// The hangar's way out: each destination of Hangar_Leave and what it waits for, the
// confirmation prompt and the closing of a page's windows.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/flow/navigation/navigation.h"
#include "game/hangar/hangar_screen.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/sound/manager/stream_control.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kLeaveScreen = 0x09400000;

// One captured Nav_Request call. When the caller passes no record, `record` is false and `bytes`
// stays all zero, so check `record` before reading meaning into zeros.
struct Request {
  s32 screen;
  bool record;
  std::array<u8, 8> bytes;
};

// The fakes read the members below through `this`, so a test changes a field and the next leave()
// sees it without faking again. Requests pile up in call order within a test, which is why most
// checks look at requests.back().
class HangarLeave : public GameTest {
 protected:
  void SetUp() override {
    m.fake(Fade_IsRunning, [this](Game, FadeP) { return fading; });
    m.fake(CDI_LoaderBusy, [this](Game, u32) { return loading; });
    m.fake(Snd_AtracGetState, [this](Game, SndStreamCtlP) { return music; });
    overlay = &m.fake(Menu_OverlaySetMode);
    m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP r) {
      Request q{screen, static_cast<bool>(r), {}};
      // The null test sits in the loop condition, so a request without a record never reads guest
      // memory.
      for (u32 i = 0; r && i < 8; ++i) q.bytes[i] = m.peek<u8>(r.addr() + i);
      requests.push_back(q);
      return 1;
    });
    m.fake(Nav_GetHistory, [this](Game, u32, s32) { return history; });
    m.fake(Campaign_GetNextMission, [this](Game, s32, s32) { return next; });
    m.fake(Campaign_EnterSpecialMission, [this](Game, s32, s32) { return special; });
  }
  void leave(s8 destination) { Hangar_Leave(m.game(), destination); }
  // Writes straight into the configuration block: the mission id at byte 328, the play mode at
  // byte 320.
  void mission(u8 id, u8 play_mode) {
    m.poke<u8>(g_Config.addr + 328, id);
    m.poke<u8>(g_Config.addr + 320, play_mode);
  }

  // The defaults let a leave go through at once: nothing fades, loads or plays, and -1 means
  // neither a next mission nor a special one.
  s32 fading = 0, music = 0, next = -1, special = -1;
  u32 loading = 0;
  s8 history = 7;
  std::vector<Request> requests;
  FakeCalls<u8>* overlay = nullptr;
};

TEST_F(HangarLeave, WaitsForTheFadeTheLoaderAndTheMusic) {
  // One obstacle at a time: pass 0 has only the fade, pass 1 only the loader, pass 2 only the
  // music in state 3. A wait that was dropped would therefore let exactly one request through.
  for (s32 which = 0; which < 3; ++which) {
    fading = which == 0, loading = which == 1, music = which == 2 ? 3 : 0;
    leave(1);
  }
  EXPECT_TRUE(requests.empty());
  fading = 0, loading = 0, music = 0;
  leave(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].screen, 10);
  EXPECT_EQ(requests[0].bytes, (std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::get<0>((*overlay)[0]), 2);
  leave(0);
  EXPECT_EQ(requests[1].screen, 17);
  EXPECT_FALSE(requests[1].record);
  leave(9);
  EXPECT_EQ(requests.size(), 2u) << "no such destination";
}

TEST_F(HangarLeave, TheLaunchGoesToTheMovieTheSpecialSortieOrTheSortie) {
  mission(3, 0);
  next = 5;
  leave(2);
  EXPECT_EQ(requests.back().screen, 21);
  EXPECT_EQ(requests.back().bytes, (std::array<u8, 8>{6, 0, 0, 0, 12, 5, 0, 0}));
  // With no next mission the special one is asked for; its 2 turns up in byte 0 of the record.
  next = -1, special = 2;
  leave(2);
  EXPECT_EQ(requests.back().screen, 22);
  EXPECT_EQ(requests.back().bytes, (std::array<u8, 8>{2, 0, 0, 0, 12, 0, 0, 0}));
  special = -1;
  leave(2);
  EXPECT_EQ(requests.back().screen, 12);
  EXPECT_FALSE(requests.back().record);
  // Play mode 1 never asks for the movie.
  mission(3, 1);
  // The same value sent play mode 0 to screen 21 above; here the launch still ends at screen 12.
  next = 5;
  leave(2);
  EXPECT_EQ(requests.back().screen, 12);
  // Mission 12 outside multiplayer flies slot 5; in multiplayer the slot is left.
  m.poke<u8>(g_Config.addr + 333, 1);
  // Mode 2 goes first because byte 333 must still hold the 1 poked above; the mode 1 launch then
  // overwrites it with 5.
  mission(12, 2);
  leave(2);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 333), 1);
  mission(12, 1);
  leave(2);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 333), 5);
}

TEST_F(HangarLeave, BackToThePreviousScreen) {
  const struct {
    s8 history;
    s32 screen;
    std::array<u8, 8> bytes;
    // Screens 13 and 10 return with a record that differs only in byte 6 (8 or 2). Screen 7 needs
    // none, and 25 falls back to 7.
    bool record;
  } cases[] = {{13, 13, {8, 0, 0, 0, 0, 0, 8, 0}, true},
               {10, 10, {8, 0, 0, 0, 0, 0, 2, 0}, true},
               {7, 7, {}, false},
               {25, 7, {}, false}};
  for (const auto& c : cases) {
    history = c.history;
    leave(3);
    // The unary plus promotes the s8 to int, so a failure prints a number and not a character.
    EXPECT_EQ(requests.back().screen, c.screen) << +c.history;
    EXPECT_EQ(requests.back().record, c.record) << +c.history;
    if (c.record) { EXPECT_EQ(requests.back().bytes, c.bytes) << +c.history; }
  }
}

TEST_F(HangarLeave, ThePromptAndTheWindowsClose) {
  s32 confirm = 0, back = 0;
  m.fake(Input_IsConfirmPressed, [&](Game, s32) { return confirm; });
  m.fake(Input_IsBackPressed, [&](Game, s32) { return back; });
  auto& sends = m.fake(Obj_Send);
  // The handles that still resolve to an object; any other yields a null ObjectP, as a closed
  // window's would.
  std::set<u32> alive = {0x09600000, 0x09600400};
  m.fake(Obj_FromHandle, [&](Game, ObjMgrP, u32 h) { return alive.count(h) ? ObjectP(h) : ObjectP{}; });
  const HangarWorkP w(kLeaveScreen + 224);
  guest_fill(w, 0, sizeof(HangarWork));
  const ObjectP prompt(0x09600000);
  Hangar_ConfirmPrompt(m.game(), ObjectP(kLeaveScreen), prompt, w);
  EXPECT_EQ(sends.count(), 0u);
  confirm = 1;
  Hangar_ConfirmPrompt(m.game(), ObjectP(kLeaveScreen), prompt, w);
  EXPECT_EQ(sends.count(), 1u);
  // Confirm also sends one message, but only the back button sets the `back` flag.
  EXPECT_EQ(w->back, 0);
  confirm = 0, back = 1;
  Hangar_ConfirmPrompt(m.game(), ObjectP(kLeaveScreen), prompt, w);
  EXPECT_EQ(sends.count(), 2u);
  EXPECT_EQ(w->back, 1);
  EXPECT_EQ(std::get<2>(sends[1]), MSG_CLOSE);
  EXPECT_EQ(std::get<3>(sends[1]), 0u);

  // Six handles 0x200 apart: i = 0 gives 0x09600000 and i = 2 gives 0x09600400, the two in
  // `alive`; the other four resolve to null.
  for (u32 i = 0; i < 6; ++i) w->windows[i] = 0x09600000 + 0x200 * i;
  EXPECT_EQ(Hangar_CloseWindows(m.game(), ObjectP(kLeaveScreen), w.at(&HangarWork::windows).begin()), 0);
  // Two sends from the prompt plus one for each live window. The result is 0 while a window was
  // still found, and 1 with no further send once none resolves, so a caller can repeat the call
  // until it returns 1.
  EXPECT_EQ(sends.count(), 4u) << "the two alive";
  alive.clear();
  EXPECT_EQ(Hangar_CloseWindows(m.game(), ObjectP(kLeaveScreen), w.at(&HangarWork::windows).begin()), 1);
  EXPECT_EQ(sends.count(), 4u);
}

}  // namespace
