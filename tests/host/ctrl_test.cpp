// The controller service read from a guest thread on the scheduler, with PadState fed by the
// test: records per vblank and their limit, the two layouts, the autopress pulse and the
// test-input file.
#include "runtime/host/ctrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "tests/support/guest_args.h"
#include "tests/support/test_machine.h"

void hle_sceKernelCreateThread(GuestContext*, u8*);
void hle_sceKernelStartThread(GuestContext*, u8*);
void hle_sceCtrlSetSamplingMode(GuestContext*, u8*);
void hle_sceCtrlReadBufferPositive(GuestContext*, u8*);
void hle_sceCtrlSetIdleCancelThreshold(GuestContext*, u8*);
void hle_sceCtrlGetIdleCancelThreshold(GuestContext*, u8*);

namespace {

constexpr u32 kFrameUs = 16683;
constexpr u32 kThreadFn = 0x08810000;
constexpr u32 kNameAddr = 0x08900000;
constexpr u32 kPadAddr = 0x08920000;
PadState s_pad;
PadState test_pad() { return s_pad; }
// The game's answer to whether a player aircraft exists (the game patches give it in the program).
// The game's events, as the layer above the game would answer: "door" comes once s_door_open is
// set, "bell" never; every other name is unknown.
bool s_door_open = false;
CtrlEvent test_event(const u8* ram, std::string_view name) {
  if (name != "door" && name != "bell") return CtrlEvent::kUnknown;
  return ram && name == "door" && s_door_open ? CtrlEvent::kCome : CtrlEvent::kNotYet;
}

std::function<void(GuestContext*)> s_body;
bool s_body_done = false;
void thread_entry(GuestContext* c, u8*) {
  s_body(c);
  s_body_done = true;
}

struct Record {
  u32 time;
  u32 buttons;
  u8 x, y;
};

class Ctrl : public GuestTest {
 protected:
  TempDir dir;
  ScopedEnv no_auto{"KESTRIN_AUTOPRESS", nullptr};
  ScopedEnv no_every{"KESTRIN_AUTOPRESS_EVERY", nullptr};
  ScopedEnv no_hold{"KESTRIN_AUTOPRESS_HOLD", nullptr};
  ScopedEnv no_file{"KESTRIN_TEST_INPUT", nullptr};

  void SetUp() override {
    restart();
    s_pad = kPadNeutral;
    ctrl_set_pad_source(test_pad);
    s_door_open = false;
    ctrl_set_event_reader(test_event);
    hle_set_trace(1);
    m.add(kThreadFn, thread_entry, "ctrl_thread");
    m.build();
  }
  // A fresh scheduler at vblank 0 and a service that has read nothing yet.
  void restart() {
    sysmem_reset();
    sysmem_set_partition_begin(0x08BA1000);
    threadman_init(m.ram, &m.ctx);
    ctrl_reset();
  }
  static void write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  void TearDown() override {
    ctrl_set_pad_source(nullptr);
    ctrl_set_event_reader(nullptr);
    hle_trace_reset();
    s_body = nullptr;
  }

  // Runs body as a guest thread until it ends; returns the log.
  std::string run(std::function<void(GuestContext*)> body) {
    s_body = std::move(body);
    guest_write(m.ram, kNameAddr, "pad", 4);
    put_args(&m.ctx, kNameAddr, kThreadFn, 32u, 0x4000u, 0u);
    capture_stdout([&] {
      hle_sceKernelCreateThread(&m.ctx, m.ram);
      put_args(&m.ctx, m.ctx.v0(), 0u, 0u);
      hle_sceKernelStartThread(&m.ctx, m.ram);
    });
    s_body_done = false;
    std::string log = capture_stdout([] { threadman_run(); });
    EXPECT_TRUE(s_body_done);
    return log;
  }

  static u32 read(GuestContext* c, u32 addr, s32 count) {
    put_args(c, addr, count);
    c->r[R_V1] = 0xDEAD;
    hle_sceCtrlReadBufferPositive(c, g_ram);
    EXPECT_EQ(c->v1(), 0u);
    return c->v0();
  }
  static void vblanks(int n) {
    for (int i = 0; i < n; ++i) threadman_wait_vblank();
  }
  static Record record(u32 i) {
    const u32 a = kPadAddr + 16 * i;
    return {load<u32>(a), load<u32>(a + 4), load<u8>(a + 8), load<u8>(a + 9)};
  }
  // One record read right after the next vblank.
  static Record next_frame(GuestContext* c) {
    threadman_wait_vblank();
    EXPECT_EQ(read(c, kPadAddr, 1), 1u);
    return record(0);
  }
};

TEST_F(Ctrl, RecordsPerVblankKeepTheLast64) {
  run([](GuestContext* c) {
    // A count of 0 or less neither waits nor consumes.
    EXPECT_EQ(read(c, kPadAddr, 0), 0u);
    EXPECT_EQ(read(c, kPadAddr, -5), 0u);
    EXPECT_EQ(threadman_vblank_count(), 0u);

    // Nothing pending: the read waits for the next vblank and returns its record.
    EXPECT_EQ(read(c, kPadAddr, 16), 1u);
    EXPECT_EQ(threadman_vblank_count(), 1u);
    EXPECT_EQ(record(0).time, kFrameUs);
    // A second read in the same vblank waits for the next one.
    EXPECT_EQ(read(c, kPadAddr, 16), 1u);
    EXPECT_EQ(threadman_vblank_count(), 2u);
    EXPECT_EQ(record(0).time, 2 * kFrameUs);

    // 100 vblanks without a read: only the last 64 are delivered, oldest first.
    vblanks(100);
    ASSERT_EQ(threadman_vblank_count(), 102u);
    EXPECT_EQ(read(c, kPadAddr, 8), 8u);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(record(i).time, (102 - 64 + 1 + i) * kFrameUs) << i;
    EXPECT_EQ(read(c, kPadAddr, 100), 56u);  // the rest, at once
    EXPECT_EQ(threadman_vblank_count(), 102u);
    for (u32 i = 0; i < 56; ++i) EXPECT_EQ(record(i).time, (102 - 56 + 1 + i) * kFrameUs) << i;

    // Address 0 consumes the records it would have written.
    std::memset(g_ram + (kPadAddr & kGuestAddrMask), 0xEE, 16 * 64);
    vblanks(10);
    EXPECT_EQ(read(c, 0, 8), 8u);
    EXPECT_EQ(read(c, kPadAddr, 8), 2u);
    EXPECT_EQ(record(0).time, 111 * kFrameUs);
    EXPECT_EQ(load<u32>(kPadAddr + 32), 0xEEEEEEEEu);
  });
}

TEST_F(Ctrl, LayoutSticksAndRecordShape) {
  s_pad.buttons = PAD_UP | PAD_CROSS;
  s_pad.flight_buttons = PAD_UP | PAD_CROSS | PAD_L;
  s_pad.lx = 200;
  s_pad.ly = 50;
  run([&](GuestContext* c) {
    std::memset(g_ram + (kPadAddr & kGuestAddrMask), 0xEE, 64);
    vblanks(3);
    EXPECT_EQ(read(c, kPadAddr, 3), 3u);
    for (u32 i = 0; i < 3; ++i) {
      const Record r = record(i);
      EXPECT_EQ(r.time, (i + 1) * kFrameUs);
      EXPECT_EQ(r.buttons, u32(PAD_UP | PAD_CROSS));
      EXPECT_EQ(r.x, 200);
      EXPECT_EQ(r.y, 50);
      for (u32 b = 10; b < 16; ++b) EXPECT_EQ(load<u8>(kPadAddr + 16 * i + b), 0xEE) << b;  // reserved
    }
    // The player's aircraft exists (the fact the pad's poll read): the flight layout.
    s_pad.game.player = 1;
    EXPECT_EQ(next_frame(c).buttons, u32(PAD_UP | PAD_CROSS | PAD_L));
    s_pad.game.player = 0;
    EXPECT_EQ(next_frame(c).buttons, u32(PAD_UP | PAD_CROSS));
  });
}

TEST_F(Ctrl, AutopressPulsesOnTheVblankCounter) {
  ScopedEnv env("KESTRIN_AUTOPRESS", "start,Cross,cross,,bogus,startx");
  s_pad.buttons = PAD_SQUARE;
  std::string log = run([](GuestContext* c) {
    for (int i = 0; i < 130; ++i) {
      const Record r = next_frame(c);
      const u64 counter = threadman_vblank_count();
      const u32 want = PAD_SQUARE | (counter % 60 < 4 ? PAD_START | PAD_CROSS : 0);
      ASSERT_EQ(r.buttons, want) << counter;
    }
    // Read once: a later change of the settings does nothing.
    setenv("KESTRIN_AUTOPRESS", "", 1);
    while (threadman_vblank_count() % 60 != 0) vblanks(1);
    EXPECT_EQ(next_frame(c).buttons, u32(PAD_SQUARE | PAD_START | PAD_CROSS));
  });
  EXPECT_EQ(log, "[hle] KESTRIN_AUTOPRESS: pulsing 00004008 for 4 frames every 60\n");
}

TEST_F(Ctrl, AutopressTiming) {
  struct Case {
    const char* every;
    const char* hold;
    u32 period, pressed;  // pressed while counter % period < pressed
  } cases[] = {
      {"10", "3", 10, 3}, {"0", "2", 60, 2}, {"abc", "x", 60, 4}, {"5", "5", 1, 1}, {"4", "9", 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.every << "/" << k.hold);
    restart();
    ScopedEnv a("KESTRIN_AUTOPRESS", "triangle");
    ScopedEnv e("KESTRIN_AUTOPRESS_EVERY", k.every);
    ScopedEnv h("KESTRIN_AUTOPRESS_HOLD", k.hold);
    run([&](GuestContext* c) {
      for (int i = 0; i < 70; ++i) {
        const Record r = next_frame(c);
        const u64 counter = threadman_vblank_count();
        ASSERT_EQ(r.buttons, counter % k.period < k.pressed ? u32(PAD_TRIANGLE) : 0u) << counter;
      }
    });
  }
}

TEST_F(Ctrl, TestInputFile) {
  const std::string file = dir / "input.txt";
  ScopedEnv env("KESTRIN_TEST_INPUT", file.c_str());
  ScopedEnv autopress("KESTRIN_AUTOPRESS", "circle");
  ScopedEnv every("KESTRIN_AUTOPRESS_HOLD", "60");  // always pulsing
  s_pad.buttons = PAD_SQUARE;
  s_pad.lx = 10;
  s_pad.ly = 20;
  struct Case {
    const char* text;  // null: no file
    u32 buttons;
    u8 x, y;
  } cases[] = {
      {"4000", PAD_CROSS, 128, 128},
      {"0 255 0", 0, 255, 0},
      {"0 300 300\n", 0, 255, 255},
      {"  0x1\n7", PAD_SELECT, 7, 128},
      {"8 1 2 junk", PAD_START, 1, 2},
      {"1001 9 nine", PAD_SELECT | PAD_TRIANGLE, 9, 128},
      // The presenter's input with the pulse stays in force.
      {"", PAD_SQUARE | PAD_CIRCLE, 10, 20},
      {"zz 1 2", PAD_SQUARE | PAD_CIRCLE, 10, 20},
      {nullptr, PAD_SQUARE | PAD_CIRCLE, 10, 20},
  };
  run([&](GuestContext* c) {
    // The file is read anew at every read.
    for (const Case& k : cases) {
      SCOPED_TRACE(k.text ? k.text : "(no file)");
      if (k.text)
        write_file(file, k.text);
      else
        std::remove(file.c_str());
      const Record r = next_frame(c);
      EXPECT_EQ(r.buttons, k.buttons);
      EXPECT_EQ(r.x, k.x);
      EXPECT_EQ(r.y, k.y);
    }
  });
}

// A timed script as the pad reads it: each line's pad held from its vblank until the next line's,
// every record of a read getting its own vblank's pad, the host's pad before the first line, the
// script read once. A "when" line waits, once the line before it is reached, for the first read
// that finds its event come; the lines after it count from that read's vblank, and the line
// before holds while it waits. Presses repeated until an event are pressed for the hold of every
// period from the line's time and released at the read that finds the event, a press cut short;
// the next lines count from there.
TEST_F(Ctrl, TestInputScripts) {
  const std::string file = dir / "script.txt";
  ScopedEnv env("KESTRIN_TEST_INPUT", file.c_str());
  constexpr size_t kNever = ~size_t{0};
  constexpr u32 kSC = PAD_START | PAD_CROSS;
  struct Pad {
    u32 buttons;
    u8 x = 128, y = 128;
  };
  const Pad host{PAD_SQUARE}, start{PAD_START}, none{0}, cross{PAD_CROSS}, circle{PAD_CIRCLE}, sc9{kSC, 9},
      last{PAD_CROSS | PAD_CIRCLE, 1};
  const struct {
    const char* script;
    std::vector<u32> reads;  // the vblanks each read takes in, in order
    size_t door_opens;       // the read before which the door opens
    size_t rewritten;        // the read before which the file is written anew
    std::vector<Pad> want;   // the pad at vblanks 1, 2, ...
    std::vector<std::string> logged, not_logged;
  } cases[] = {
      {"# the title\n"
       "@3 start        # press start on vblank 3 ...\n"
       "+2 none         # ... for two vblanks\n"
       "\n"
       "@8 4000 10 250\n"
       "+0 cross,circle 1\n",
       // Five vblanks read at once: each record is its own vblank's. The script was read once:
       // changing the file changes nothing.
       {1, 1, 1, 1, 5, 1},
       kNever,
       5,
       {host, host, start, start, none, none, none, last, last, last},
       {},
       {}},
      {"when door   # the host's pad until the door opens\n"
       "+1 start\n"
       "+2 none 7\n"
       "when door   # already open: waits only for the line before\n"
       "+3 cross\n"
       "when bell\n"
       "+0 circle\n",
       // The door opens during vblank 4; the read of vblanks 4 to 6 finds it (at vblank 6): start
       // at 7, none from 9; the second wait comes at the read of vblank 9: cross from 12, held
       // while the bell never rings.
       {1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1},
       3,
       kNever,
       {host, host, host, host, host, host, start, start, {0, 7}, {0, 7}, {0, 7}, cross, cross},
       {"[ctrl] KESTRIN_TEST_INPUT: when door: at vblank 6\n", "[ctrl] KESTRIN_TEST_INPUT: when door: at vblank 9\n"},
       {"when bell"}},
      {"@2 none\n"
       "+1 start,cross 9 every 4 for 2 until door\n"
       "+2 circle\n",
       // The door opens: the read of vblanks 10 and 11 finds it at 11, inside the press from 11.
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1},
       9,
       kNever,
       {host, none, sc9, sc9, none, none, sc9, sc9, none, none, none, none, circle, circle},
       {"[ctrl] KESTRIN_TEST_INPUT: until door: at vblank 11\n"},
       {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.script);
    restart();
    s_pad.buttons = PAD_SQUARE;
    s_door_open = false;
    write_file(file, k.script);
    std::vector<Record> got;
    const std::string log = run([&](GuestContext* c) {
      for (size_t i = 0; i < k.reads.size(); ++i) {
        vblanks(static_cast<int>(k.reads[i]));
        if (i == k.door_opens) s_door_open = true;
        if (i == k.rewritten) write_file(file, "@0 select\n");
        ASSERT_EQ(read(c, kPadAddr, 8), k.reads[i]) << "read " << i;
        for (u32 r = 0; r < k.reads[i]; ++r) got.push_back(record(r));
      }
    });
    ASSERT_EQ(got.size(), k.want.size());
    for (size_t v = 0; v < got.size(); ++v) {
      EXPECT_EQ(got[v].buttons, k.want[v].buttons) << "vblank " << v + 1;
      EXPECT_EQ(got[v].x, k.want[v].x) << "vblank " << v + 1;
      EXPECT_EQ(got[v].y, k.want[v].y) << "vblank " << v + 1;
    }
    for (const std::string& line : k.logged) EXPECT_NE(log.find(line), std::string::npos) << log;
    for (const std::string& line : k.not_logged) EXPECT_EQ(log.find(line), std::string::npos) << log;
  }
}

// A script with a line it cannot read is not used at all, with the line named.
TEST_F(Ctrl, TestInputScriptErrors) {
  const std::string file = dir / "script.txt";
  ScopedEnv env("KESTRIN_TEST_INPUT", file.c_str());
  s_pad.buttons = PAD_SQUARE;
  const struct {
    const char* text;
    const char* error;
    bool answered = true;  // the layer above the game answers for its events
  } cases[] = {
      {"@1 start\nstart\n", "line 2: a line starts with @<vblank>, +<vblanks> or when <event>"},
      {"@5 start\n@4 none\n", "line 2: earlier than the line before"},
      {"@1 strat\n", "line 1: buttons are a hex mask or names such as start,cross"},
      {"@1 start,\n", "line 1: buttons are a hex mask or names such as start,cross"},
      {"@1 0 256\n", "line 1: the stick's x is 0..255"},
      {"@1 0 1 -1\n", "line 1: the stick's y is 0..255"},
      {"@1 0 1 2 3\n", "line 1: expected <time> <buttons> [<x> [<y>]]"},
      {"@x 0\n", "line 1: a line starts with @<vblank>, +<vblanks> or when <event>"},
      {"@99999999999999999999 0\n", "line 1: a line starts with @<vblank>, +<vblanks> or when <event>"},
      {"@1 start\nwhen\n", "line 2: expected when <event>"},
      {"when dor\n+1 start\n", "line 1: an event the game does not raise"},
      {"when door # the door\n@9 start\n", "line 2: after a line that waits, times are +<vblanks>"},
      {"@1 start every 9 for 2 until door\n@20 none\n", "line 2: after a line that waits, times are +<vblanks>"},
      {"@1 start every 9 until door\n", "line 1: expected every <period> for <hold> until <event>"},
      {"@1 start every 9 for x until door\n", "line 1: expected every <period> for <hold> until <event>"},
      {"@1 start every 9 for 2 until\n", "line 1: expected every <period> for <hold> until <event>"},
      {"@1 start every 9 for 9 until door\n", "line 1: a press lasts 1 vblank or more, less than its period"},
      {"@1 start every 9 for 0 until door\n", "line 1: a press lasts 1 vblank or more, less than its period"},
      {"@1 start every 9 for 2 until bel\n", "line 1: an event the game does not raise"},
      {"@1 start 1 2 3 every 9 for 2 until door\n", "line 1: expected <time> <buttons> [<x> [<y>]]"},
      // With no one to answer, no event is known.
      {"when door   # the host's pad until the door opens\n+1 start\n", "line 1: an event the game does not raise",
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    restart();
    ctrl_set_event_reader(k.answered ? test_event : nullptr);
    write_file(file, k.text);
    std::string err;
    run([&](GuestContext* c) { err = capture_stderr([&] { EXPECT_EQ(next_frame(c).buttons, u32(PAD_SQUARE)); }); });
    EXPECT_EQ(err, "[ctrl] KESTRIN_TEST_INPUT " + file + ": " + k.error + "; the script is not used\n");
  }
}

TEST_F(Ctrl, SamplingModeAndIdleThresholds) {
  std::string out = capture_stdout([&] {
    for (u32 mode : {1u, 0u}) {
      put_args(&m.ctx, mode);
      m.ctx.v0() = 99;
      hle_sceCtrlSetSamplingMode(&m.ctx, m.ram);
      EXPECT_EQ(m.ctx.v0(), 0u);
    }
  });
  EXPECT_EQ(out,
            "[hle] sceCtrlSetSamplingMode(1 /* DIGITALANALOG */)\n"
            "[hle] sceCtrlSetSamplingMode(0 /* DIGITALONLY */)\n");

  put_args(&m.ctx, 5u, 6u);
  hle_sceCtrlSetIdleCancelThreshold(&m.ctx, m.ram);
  EXPECT_EQ(m.ctx.v0(), 0u);
  m.poke<u32>(kPadAddr, 0x11111111);
  m.poke<u32>(kPadAddr + 4, 0x22222222);
  for (u32 second : {kPadAddr + 4, 0u}) {
    put_args(&m.ctx, kPadAddr, second);
    hle_sceCtrlGetIdleCancelThreshold(&m.ctx, m.ram);
    EXPECT_EQ(m.ctx.v0(), 0u);
    EXPECT_EQ(m.peek<u32>(kPadAddr), 0u);
    EXPECT_EQ(m.peek<u32>(kPadAddr + 4), 0u);
  }
}

}  // namespace
