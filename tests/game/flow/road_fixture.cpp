/*
 * Runs the planted disc in-process and gives the run's stdout back as a log for tests to query.
 * boot_road writes the disc, fonts and pad script, sets the environment, builds the machine and
 * runs its threads. before_boot and on_flip must be set before that call, which tests both while
 * setting up. entered_screens reads screen changes back from the log, so screen_word() has to be
 * among the watched words.
 */
#include "tests/game/flow/road_fixture.h"

#include <cstdio>
#include <fstream>

#include "game/flow/navigation/navigation.h"
#include "game/sound/lib/banks.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/threadman.h"
#include "tests/support/boot_stand_ins.h"

namespace {

// Where the boot's arguments (the executable's path) are put for the entry.
constexpr u32 kRoadFixtureArgs = 0x09FFFED0;
constexpr u32 kRoadFixtureScreenWord = 4;

}  // namespace

u32 RoadBootTest::screen_word() { return g_Nav.addr + kRoadFixtureScreenWord; }

bool RoadBootTest::in_sound_bank(u16 number, u32 vag) {
  const SndBankManagerP banks = *g_SndBankManager;
  if (!banks) return false;
  for (s32 s = 0; s < kSndBankSlots; ++s) {
    const SndBankSlot& b = banks->slots[s];
    // The first slot with the number decides, and the range is half-open: base 0x1000 with size
    // 0x200 holds 0x11FF but not 0x1200.
    if (b.number == number) return vag >= b.data_base && vag < b.data_base + b.table->data_size;
  }
  return false;
}

std::string RoadBootTest::boot_road(u32 vblanks, const std::string& pad, const std::vector<u32>& watch) {
  EXPECT_TRUE(game.write_iso(dir / "game.iso"));
  EXPECT_TRUE(SyntheticGame::write_fonts(dir.path()));
  const std::string pad_file = dir / "pad.txt", memstick = dir / "memstick";
  if (!pad.empty()) {
    std::ofstream out(pad_file);
    out << pad;
    EXPECT_TRUE(out.good()) << pad_file;
  }
  std::string words;
  for (u32 w : watch) {
    char one[16];
    std::snprintf(one, sizeof one, "%s%#x", words.empty() ? "" : ",", w);
    words += one;
  }
  const ScopedEnv fonts("KESTRIN_FONTDIR", dir.path().c_str());
  const ScopedEnv stick("KESTRIN_MEMSTICK", memstick.c_str());
  const ScopedEnv scripted("KESTRIN_TEST_INPUT", pad.empty() ? nullptr : pad_file.c_str());
  const ScopedEnv limit("KESTRIN_MAX_FRAMES", std::to_string(vblanks).c_str());
  const ScopedEnv watched("KESTRIN_WATCH_U32", words.empty() ? nullptr : words.c_str());
  m.use_os(dir / "game.iso");
  m.use_software_ge();
  game.plant_into(m);
  for (const BootStandIn& s : boot_stand_ins()) m.add(s.addr, s.fn, s.name);
  m.build();  // with the stand-ins, and each handler where the class table names it
  m.poke_str(kRoadFixtureArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
  if (before_boot) before_boot();
  if (on_flip) {
    // Fetched before the fake goes in, so the fake can still forward the flip and return its
    // result.
    const HleHandler show = m.real_handler(os::sceDisplaySetFrameBuf);
    m.fake(os::sceDisplaySetFrameBuf, [this, show](Game g, u32 top, s32, s32, s32) -> s32 {
      on_flip(g, top);
      show(g.ctx, g_ram);
      return static_cast<s32>(g.ctx->r[R_V0]);
    });
  }
  hle_set_trace(1);
  // 33 is the path's 32 characters plus the terminating zero.
  EXPECT_EQ(start(g(), 33, kRoadFixtureArgs), 0);
  return capture_stdout([] { threadman_run(); });
}

std::vector<std::pair<s32, u64>> RoadBootTest::entered_screens(const std::string& log) {
  std::vector<std::pair<s32, u64>> out;
  for (const auto& v : watched_values(log, screen_word())) {
    // The screen is the signed low byte: 0x010C gives 12. Changes in the upper bytes add no entry,
    // but returning to an earlier screen does.
    const s32 s = static_cast<s8>(v.second & 0xFF);
    if (out.empty() || out.back().first != s) out.push_back({s, v.first});
  }
  return out;
}
