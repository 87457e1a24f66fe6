// The game patches on a clean machine: recording stand-ins at the game functions they wrap (at
// their declared addresses; the game's own bodies are not in these tests' program),
// the supported image's instruction words are planted, the vblank clock moves only when the
// test says so, and every module starts and ends with its state cleared.
#pragma once
#include <string>
#include <vector>

#include "game/flow/frame_driver.h"
#include "game/flow/front_end.h"
#include "game/patches/framerate.h"
#include "game/patches/framerate_internal.h"
#include "game/patches/qol_input.h"
#include "game/patches/rumble.h"
#include "game/patches/timectl.h"
#include "runtime/host/ctrl.h"
#include "runtime/mods/patch_host.h"
#include "tests/support/test_machine.h"

// The frame timer's words, by address, as the tests plant and read them.
inline constexpr u32 kFrameTimerBlock = g_FrameTimer.addr;
inline constexpr u32 kFtDelta = kFrameTimerBlock + offsetof(FrameTimer, delta);
inline constexpr u32 kFtDeltaRounded = kFrameTimerBlock + offsetof(FrameTimer, deltaRounded);
inline constexpr u32 kFtInvDelta = kFrameTimerBlock + offsetof(FrameTimer, invDelta);
inline constexpr u32 kFtMaxDeltaClamp = kFrameTimerBlock + offsetof(FrameTimer, maxDeltaClamp);
inline constexpr u32 kFrameRate = g_FrameRate.addr;
// The current front-end screen (12 and 22: flight).
inline constexpr u32 kNavScreen = g_Nav.addr + kNavScreenByte;
// The vblank handler's divider test, whose word identifies the supported image.
inline constexpr u32 kGateDividerTest = VLM_VBlankISR_FrameGate_DIV2.addr + 0x34;

// One run of a fake: the registers it was given and the frame-timer words it saw.
struct FakeRun {
  u32 addr;
  u32 a0, a1, a2, sp, ra, t0;
  f32 f12, f13;
  f32 delta, rounded, inv;
  u32 frame_rate;
  u32 depth;
};

class PatchTest : public GuestTest {
 protected:
  PatchTest() {
    reset_modules();
    runs().clear();
    vblank() = 1000;
    patch_set_vblank_clock([] { return vblank(); });
    m.poke<u32>(kGateDividerTest, 0x28420002);
  }
  ~PatchTest() override {
    reset_modules();
    patch_set_vblank_clock(nullptr);
    patch_set_hook_installer(nullptr);
  }

 public:
  static void reset_modules() {
    framerate_reset();
    timectl_reset();
    qol_input_reset();
    ctrl_set_pad_source(nullptr);
    rumble_reset();
  }

  static u64& vblank() {
    static u64 v = 0;
    return v;
  }
  static std::vector<FakeRun>& runs() {
    static std::vector<FakeRun> r;
    return r;
  }
  // What every fake does: records its run, then changes registers a game function would.
  static void record(u32 addr, GuestContext* c, u8* ram) {
    runs().push_back(FakeRun{addr, c->a0(), c->a1(), c->a2(), c->sp(), c->ra(), c->r[R_T0], c->f[12], c->f[13],
                             load<f32>(ram, kFtDelta), load<f32>(ram, kFtDeltaRounded), load<f32>(ram, kFtInvDelta),
                             load<u32>(ram, kFrameRate), g_fps.legacy_depth});
    c->a0() += 0x100;
    c->r[R_T0] = 0x7777;
    c->v0() = 0xBEEF;
  }
  template <u32 Addr>
  static void fake(GuestContext* c, u8* ram) {
    record(Addr, c, ram);
  }
  size_t runs_of(u32 addr) const {
    size_t n = 0;
    for (const FakeRun& r : runs()) n += r.addr == addr;
    return n;
  }
};
