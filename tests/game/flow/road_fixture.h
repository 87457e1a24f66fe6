// The in-process road tests' fixture: the synthetic disc, as the test plants it, booted on the
// game machine over the runtime's OS and software GE from the real entry, with the boot's stand-ins
// for the functions that have no body yet, run for a bounded number of vblanks with the player's
// pad script. A test adds its own fakes before the boot and looks at each frame shown.
//
//   plant_road(game);
//   on_flip = [&](Game g, u32 top) { ... };
//   const std::string log = boot_road(2600, synthetic_front_script(kSyntheticSortieBy), {g_Nav.addr});
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/flow/flow_fixture.h"
#include "tests/support/synthetic_game.h"

class RoadBootTest : public FlowTest {
 protected:
  TempDir dir;
  SyntheticGame game;
  // Called once the machine is built, before the boot: the test's fakes and pokes.
  std::function<void()> before_boot;
  // Called at each flip with the frame buffer about to be shown.
  std::function<void(Game, u32 top)> on_flip;

  // Writes the disc as planted and its fonts, boots it with the pad script (empty: the host's
  // pad) and an empty memory stick of the test's own, and runs `vblanks` vblanks, the OS calls
  // traced and the words at `watch` logged as they change; the run's log.
  std::string boot_road(u32 vblanks, const std::string& pad = {}, const std::vector<u32>& watch = {});

  // The screens the navigation entered, in order, each once, with the vblank of each, from the
  // navigation's screen word watched in `log`.
  static std::vector<std::pair<s32, u64>> entered_screens(const std::string& log);
  // The navigation's screen byte and the session's state above it, the word to watch for them.
  static u32 screen_word();
  // Whether vag lies in the sample data of the registered sound bank with this number.
  static bool in_sound_bank(u16 number, u32 vag);
};
