// The whole boot on the game machine from a synthetic disc: the real entry, the real engine
// start over the runtime's OS and software GE, the sequence object, and the first frames. Only
// the functions that have no body yet stand in.
#include <cstdio>
#include <string>

#include "game/engine/objects/object_manager.h"
#include "game/gfx/frame/gfx_core.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/boot_stand_ins.h"
#include "tests/support/synthetic_game.h"

namespace {

constexpr u32 kArgs = 0x09FFFED0;
constexpr u32 kBuffer0 = 0x04000000, kBuffer1 = 0x04044000;

class SyntheticBoot : public FlowTest {
 protected:
  TempDir dir;
  SyntheticGame game;

  // Boots the disc and runs the scheduler for `vblanks` vblanks, watching two words; the
  // OS-call log of the run.
  std::string boot(u32 vblanks, u32 watch_a, u32 watch_b) {
    EXPECT_TRUE(game.write_iso(dir / "game.iso"));
    const ScopedEnv limit("KESTRIN_MAX_FRAMES", std::to_string(vblanks).c_str());
    char watch[32];
    std::snprintf(watch, sizeof watch, "%#x,%#x", watch_a, watch_b);
    const ScopedEnv watched("KESTRIN_WATCH_U32", watch);
    m.use_os(dir / "game.iso");
    m.use_software_ge();
    game.plant_into(m);
    for (const BootStandIn& s : boot_stand_ins()) m.add(s.addr, s.fn, s.name);
    m.build();  // with the stand-ins, and the sequence's handler where the class table names it
    m.poke_str(kArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    // Both frame buffers hold something other than the clear colour before the first frame.
    for (u32 a = kBuffer0; a < kBuffer1 + 0x44000; a += 2) m.poke<u16>(a, 0x7FFF);
    hle_set_trace(1);
    EXPECT_EQ(start(g(), 33, kArgs), 0);
    return capture_stdout([] { threadman_run(); });
  }
};

TEST_F(SyntheticBoot, BootsIntoTheSequenceAndFlipsEverySecondVblank) {
  const std::string log = boot(60, g_SeqState.addr, g_FlipCount.addr);
  // The sequence object's creation set state 0 and its first update moved it to the boot load.
  const auto states = watched_values(log, g_SeqState.addr);
  ASSERT_GE(states.size(), 2u) << log;
  EXPECT_EQ(states[states.size() - 2].second, 0u);
  EXPECT_EQ(states.back().second, 1u);
  EXPECT_EQ(*g_SeqState, 1);
  EXPECT_GT(g_ObjectTable->live_count, 5);  // the list heads and the sequence

  // One flip every second vblank from the first frame on (the first change is from the
  // watch's start value).
  const auto flips = watched_values(log, g_FlipCount.addr);
  ASSERT_GE(flips.size(), 10u) << log;
  for (size_t i = 2; i < flips.size(); ++i) {
    EXPECT_EQ(flips[i].second, flips[i - 1].second + 1);
    EXPECT_EQ(flips[i].first, flips[i - 1].first + 2);
  }
  // Each buffer was cleared (black) by the frames drawn into it, and shown alternately.
  for (u32 buffer : {kBuffer0, kBuffer1}) {
    EXPECT_EQ(m.pixel16(buffer, 0, 0), 0);
    EXPECT_EQ(m.pixel16(buffer, 240, 136), 0);
    EXPECT_EQ(m.pixel16(buffer, 479, 271), 0);
  }
  EXPECT_NE(log.find("sceDisplaySetFrameBuf(addr=04044000, bufw=512, fmt=1, sync=1)"), std::string::npos);
  EXPECT_NE(log.find("sceDisplaySetFrameBuf(addr=04000000, bufw=512, fmt=1, sync=0)"), std::string::npos);
}

}  // namespace
