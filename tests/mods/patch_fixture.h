// The game patches on a clean machine: recording fakes stand at the game functions they wrap,
// the supported image's instruction words are planted, the vblank clock moves only when the
// test says so, and every module starts and ends with its state cleared.
#pragma once
#include <string>
#include <vector>

#include "runtime/mods/framerate.h"
#include "runtime/mods/framerate_internal.h"
#include "runtime/mods/patch_host.h"
#include "runtime/mods/qol_input.h"
#include "runtime/mods/rumble.h"
#include "runtime/mods/timectl.h"
#include "tests/support/test_machine.h"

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
    m.poke<u32>(0x08804B74, 0x28420002);  // the vblank handler's divider test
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
    qol_set_host_input(nullptr);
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
