// The display service: its vblank work under the scheduler, the sceDisplay calls, frame skip,
// presenting, and pacing and the "[fps]" line on a clock the test moves by hand.
#include <string>
#include <utility>
#include <vector>

#include "app/wiring.h"
#include "runtime/core/display.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/mods/mod_api.h"
#include "tests/core/kernel_fixture.h"

namespace {

using namespace kernel_test;

constexpr u32 kList = 0x08100000;
constexpr u32 kCbRecord = 0x08120000;
constexpr u32 kDisplayFb = 0x04088000;

// A wall clock that moves only when the test says so (and by 1 us per read, so that a spin
// ends), recording the sleeps asked of it.
u64 s_now = 0;
std::vector<u32> s_sleeps;
u64 fake_now() { return s_now++; }
void fake_sleep(u32 ms) {
  s_sleeps.push_back(ms);
  s_now += u64{ms} * 1000;
}
const DisplayClock k_fake_clock{fake_now, fake_sleep};

// The backend's frame hook: records what it was asked for and answers s_present_result, with
// a picture of its own when it has one.
std::vector<std::string> s_presents;
int s_present_result = 1;
int s_picture_image = 0;  // its address stands for the backend's image
int fake_present(u32 addr, u32 format, u32 stride, GeFramePicture* picture) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%08x/%u/%u", addr, format, stride);
  s_presents.emplace_back(buf);
  if (s_present_result > 0) *picture = GeFramePicture{&s_picture_image, 960, 544};
  return s_present_result;
}

// A backend that only hands over its picture of the frame, as the Vulkan backend does.
const GeBackend k_presenting{.share_frame = fake_present};

class Display : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    saved_gfx_ = g_gfx;
    ge_list_reset();
    ge_set_ram(m.ram);
    vlm_api_reset();
    display_reset();
    display_set_clock(&k_fake_clock);
    display_install();
    ge_backend_use(&k_presenting);
    s_now = 1000000;
    s_sleeps.clear();
    s_presents.clear();
    s_present_result = 1;
  }
  void TearDown() override {
    display_set_vblank(nullptr);
    display_reset();
    ge_backend_use(nullptr);
    g_gfx = saved_gfx_;
    KernelTest::TearDown();
  }
  // One vblank's work on the test's context, without the scheduler.
  void vblank() { display_vblank_work(&m.ctx, m.ram); }

 private:
  GfxSettings saved_gfx_;
};

// ---- the vblank under the scheduler --------------------------------------------------------

void ge_signal_cb(GuestContext* c, u8*) { KernelTest::note("ge(" + std::to_string(c->a0()) + ")"); }
void vblank_handler(GuestContext*, u8*) {
  KernelTest::note("intr" + std::to_string(display_vcount()) + "/" + std::to_string(s_presents.size()));
}
void game_thread(GuestContext* c, u8* ram) {
  os(c, hle_stub::sceDisplaySetFrameBuf, {kDisplayFb, 512, 3, 1});
  store<u32>(ram, kCbRecord, test_fn(0));
  store<u32>(ram, kCbRecord + 4, 0);
  const u32 cb = os(c, hle_stub::sceGeSetCallback, {kCbRecord});
  store<u32>(ram, kList, 0x0E000007);  // SIGNAL 7
  store<u32>(ram, kList + 4, 0x0C000000);
  os(c, hle_stub::sceGeListEnQueue, {kList, 0, cb, 0});
  KernelTest::note("enqueued");
  for (int i = 0; i < 2; ++i) {
    os(c, hle_stub::sceDisplayWaitVblankStart);
    KernelTest::note("woke" + std::to_string(display_vcount()));
  }
}

TEST_F(Display, VblankPresentsThenDeliversGeCallbacksThenRunsTheHandlers) {
  functions({ge_signal_cb, vblank_handler, game_thread});
  capture_stdout([&] {
    os(&m.ctx, hle_stub::sceKernelRegisterSubIntrHandler, {30, 0, test_fn(1), 0});
    os(&m.ctx, hle_stub::sceKernelEnableSubIntr, {30, 0});
  });
  spawn("game", 2, 20);
  run();
  EXPECT_EQ(log, "enqueued,ge(7),intr1/1,woke1,intr2/2,woke2,");
  EXPECT_EQ(s_presents, (std::vector<std::string>{"04088000/3/512", "04088000/3/512"}));
  EXPECT_EQ(display_game_frames(), 1u);
  EXPECT_EQ(vlm_api()->frame(), 2u);  // the mod layer's tick ran once per vblank
}

TEST_F(Display, WithoutTheServiceAVblankOnlyRunsTheHandlers) {
  display_set_vblank(nullptr);
  functions({ge_signal_cb, vblank_handler});
  capture_stdout([&] {
    os(&m.ctx, hle_stub::sceKernelRegisterSubIntrHandler, {30, 0, test_fn(1), 0});
    os(&m.ctx, hle_stub::sceKernelEnableSubIntr, {30, 0});
  });
  display_vblank(&m.ctx, m.ram);
  EXPECT_EQ(log, "intr0/0,");
}

// ---- sceDisplay --------------------------------------------------------------------------------

void flip_thread(GuestContext* c, u8*) {
  os(c, hle_stub::sceDisplayWaitVblankStart);
  KernelTest::note("flip@" + std::to_string(threadman_now_us()));
  const u32 v = os(c, hle_stub::sceDisplayGetVcount);
  KernelTest::note("vcount" + std::to_string(v) + "@" + std::to_string(threadman_now_us()));
}

TEST_F(Display, WaitsAndVcountLetEmulatedTimePass) {
  functions({flip_thread});
  spawn("flip", 0, 20);
  run();
  EXPECT_EQ(log, "flip@16683,vcount1@16783,");
}

// The flip door of the 60 FPS mode: opened, the next vblank wait of the thread that opened it
// returns at once; its second wait, a wait after the door is closed and another thread's wait
// while it is open all wait.
void wait_and_note(GuestContext* c, const char* who) {
  c->v0() = 0xDEAD;
  os(c, hle_stub::sceDisplayWaitVblankStart);
  KernelTest::note(std::string(who) + std::to_string(c->v0()) + "@" + std::to_string(threadman_now_us()));
}
void door_thread(GuestContext* c, u8*) {
  display_skip_vblank_wait(true);
  wait_and_note(c, "a");  // passes
  wait_and_note(c, "a");  // the door was used
  display_skip_vblank_wait(true);
  os(c, hle_stub::sceKernelDelayThread, {10000});  // the other thread waits meanwhile
  display_skip_vblank_wait(false);
  wait_and_note(c, "a");
}
void other_thread(GuestContext* c, u8*) {
  os(c, hle_stub::sceKernelDelayThread, {20000});
  wait_and_note(c, "b");
}

TEST_F(Display, TheFlipDoorLetsOneWaitOfItsThreadPass) {
  functions({door_thread, other_thread});
  spawn("flip", 0, 20);
  spawn("other", 1, 30);
  run();
  EXPECT_EQ(log, "a0@0,a0@16683,a0@33366,b0@33366,");
}

TEST_F(Display, FrameBufferModeAndCounters) {
  constexpr u32 kOut = 0x08900000;
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplaySetMode, {0, 480, 272}), 0u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplaySetFrameBuf, {kDisplayFb, 512, 1, 0}), 0u);
  m.poke<u32>(kOut + 4, 0xAAAA);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayGetFrameBuf, {kOut, 0, kOut + 8, 0}), 0u);
  EXPECT_EQ(m.peek<u32>(kOut), kDisplayFb);
  EXPECT_EQ(m.peek<u32>(kOut + 4), 0xAAAAu);  // a null out address is skipped
  EXPECT_EQ(m.peek<u32>(kOut + 8), 1u);

  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayGetFramePerSec), 0u);
  u32 fps_bits = 0;
  std::memcpy(&fps_bits, &m.ctx.f[0], 4);
  EXPECT_EQ(fps_bits, 0x426FC29Fu);  // 59.94
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayIsVblank), 0u);
  for (int i = 0; i < 3; ++i) vblank();
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayGetAccumulatedHcount), 3u * 286);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayGetCurrentHcount), 0u);  // clock 0: the frame's first line
  threadman_advance_us(16683 + 8341);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceDisplayGetCurrentHcount), 142u);  // 8341 * 286 / 16683
  EXPECT_EQ(s_presents, std::vector<std::string>(3, "04088000/1/512"));
}

// ---- frame skip and presenting ---------------------------------------------------------------

TEST_F(Display, FrameSkipPresentsEveryNPlusOneVblanks) {
  struct Case {
    s32 frameskip;
    const char* pattern;
  };
  for (const Case& c : {Case{0, "yyyyyy"}, Case{1, "ynynyn"}, Case{2, "ynnynn"}, Case{5, "ynnnnnynn"}}) {
    display_reset();
    display_set_clock(&k_fake_clock);
    g_gfx.frameskip = c.frameskip;
    std::string got;
    for (size_t i = 0; i < std::strlen(c.pattern); ++i) {
      const size_t before = s_presents.size();
      vblank();
      got += s_presents.size() > before ? 'y' : 'n';
    }
    EXPECT_EQ(got, c.pattern) << "frameskip " << c.frameskip;
  }
}

TEST_F(Display, TheFrameShownIsTheBackendsPictureElseGuestMemory) {
  capture_stdout([&] { os(&m.ctx, hle_stub::sceDisplaySetFrameBuf, {kDisplayFb, 512, 3, 1}); });
  DisplayShownFrame shown{};
  ASSERT_TRUE(display_vblank_begin(m.ram, &shown));
  EXPECT_TRUE(shown.from_backend);
  EXPECT_EQ(shown.picture.image, &s_picture_image);
  EXPECT_EQ(shown.picture.width, 960);
  EXPECT_EQ(shown.picture.height, 544);
  display_vblank_end(&m.ctx, m.ram);
  s_present_result = -1;  // the backend leaves this frame to guest memory
  ASSERT_TRUE(display_vblank_begin(m.ram, &shown));
  EXPECT_FALSE(shown.from_backend);
  EXPECT_EQ(shown.addr, kDisplayFb);
  EXPECT_EQ(shown.stride, 512u);
  EXPECT_EQ(shown.format, 3u);
  EXPECT_EQ(shown.width, 480);
  EXPECT_EQ(shown.height, 272);
  display_vblank_end(&m.ctx, m.ram);
  EXPECT_EQ(s_presents, (std::vector<std::string>{"04088000/3/512", "04088000/3/512"}));
  // Without a window nothing is shown and nothing ends the run.
  vblank();
  EXPECT_FALSE(threadman_exit_requested());
}

// ---- pacing ----------------------------------------------------------------------------------------

TEST_F(Display, PacePeriodFollowsTheSpeed) {
  const std::pair<s32, u64> cases[] = {{100, 16683}, {0, 16683},  {-5, 16683},  {200, 8341},
                                       {50, 33366},  {300, 5561}, {1668300, 1}, {2000000, 1}};
  for (auto [speed, period] : cases) EXPECT_EQ(display_pace_period_us(speed), period) << speed;
}

TEST_F(Display, PacingKeepsAFixedScheduleAndResynchronisesWhenFarBehind) {
  constexpr u64 P = 16683;
  // The first paced vblank starts the schedule without waiting.
  s_now = 1000;
  display_pace(P);
  EXPECT_LE(s_now, 1001u);
  const u64 t0 = 1000 + P;

  // 1 ms of work, then 15,683 us ahead: sleep 14 ms, spin to the target exactly.
  s_now = 2000;
  display_pace(P);
  EXPECT_EQ(s_sleeps, std::vector<u32>{14});
  EXPECT_EQ(s_now, t0 + 1);  // the read that reached the target

  // Less than 2,001 us ahead: no sleep, only the spin.
  s_now = t0 + P - 2000;
  display_pace(P);
  EXPECT_EQ(s_sleeps.size(), 1u);
  EXPECT_EQ(s_now, t0 + P + 1);

  // Three periods late: no wait, and the schedule catches up one period per vblank.
  const u64 late = t0 + 5 * P;
  for (int i = 0; i < 3; ++i) {
    s_now = late;
    display_pace(P);
    EXPECT_EQ(s_now, late + 1) << i;
  }
  s_now = late;  // the target is now t0 + 5P: reached, no wait
  display_pace(P);
  EXPECT_EQ(s_now, late + 1);
  s_now = late;  // t0 + 6P: a full period ahead again
  display_pace(P);
  EXPECT_EQ(s_now, t0 + 6 * P + 1);

  // More than four periods behind: a new schedule from now, without waiting.
  const u64 far = t0 + 7 * P + 4 * P + 1;
  s_now = far;
  display_pace(P);
  EXPECT_EQ(s_now, far + 1);
  s_now = far + 100;
  display_pace(P);
  EXPECT_EQ(s_now, far + P + 1);

  // Pacing off for a vblank drops the schedule: the next paced one starts anew.
  display_pace_stop();
  s_now = far + P + 500;
  display_pace(P);
  EXPECT_EQ(s_now, far + P + 501);
  EXPECT_EQ(s_sleeps.size(), 3u);
}

// ---- the "[fps]" line -----------------------------------------------------------------------------

TEST_F(Display, FpsLineFirstAtVblank120ThenEvery60) {
  g_gfx.res_scale = 2;
  g_gfx.frameskip = 0;
  std::vector<std::string> lines;  // "vblank: line"
  for (u32 v = 1; v <= 240; ++v) {
    s_now = 1000000 + u64{v} * 16683;
    if (v % 2 == 0) hle_sceDisplaySetFrameBuf(&m.ctx, m.ram);  // the game shows every other vblank
    if (v == 180) g_ge_us_acc = 250000;                        // a quarter of the period in lists
    if (v == 240) g_ge_us_acc = 1500000;                       // more than the wall time
    const std::string err = capture_stderr([&] { vblank(); });
    if (!err.empty()) lines.push_back(std::to_string(v) + ": " + err);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "120: [fps] real=30.0 game=30 vblank=60 wall=1000ms (budget 100%) ge=0ms (0% of wall) guest=1000ms "
                "res=2 skip=0\n",
                "180: [fps] real=30.0 game=30 vblank=60 wall=1000ms (budget 100%) ge=250ms (25% of wall) guest=750ms "
                "res=2 skip=0\n",
                "240: [fps] real=30.0 game=30 vblank=60 wall=1000ms (budget 100%) ge=1500ms (150% of wall) guest=0ms "
                "res=2 skip=0\n"}));
  EXPECT_EQ(g_ge_us_acc, 0u);
}

}  // namespace
