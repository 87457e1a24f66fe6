// A machine for the MPEG service: guest addresses of its records, a recording fill callback
// at a guest address, and a way to call the handlers with their arguments.
#pragma once
#include <initializer_list>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/core/os_table.h"
#include "runtime/media/framerate_movie.h"
#include "runtime/media/mpeg.h"
#include "tests/support/test_machine.h"

namespace mpegtest {

constexpr u32 kRing = 0x09100000;
constexpr u32 kData = 0x09200000;
constexpr u32 kMpeg = 0x09400000;  // the game's MPEG handle word
constexpr u32 kBlock = 0x09410000;
constexpr u32 kAu = 0x09500000;
constexpr u32 kAttr = 0x09500100;
constexpr u32 kResult = 0x09500200;
constexpr u32 kHeader = 0x09600000;
constexpr u32 kFrame = 0x09700000;
constexpr u32 kPcm = 0x09800000;
constexpr u32 kFill = 0x08900000;  // the fill callback

struct FillCall {
  u32 destination, packets, arg;
};

// What the fill callback serves: packets taken in order from `source` until its end (zero
// packets for ever when it is empty), at most `limit` per call, or `result` when forced.
struct FillState {
  std::vector<u8> source;
  size_t position = 0;
  u32 limit = 0xFFFFFFFF;
  bool force = false;
  s32 result = 0;
  std::vector<FillCall> calls;
};
inline FillState g_fill;

inline void fill_callback(GuestContext* ctx, u8* ram) {
  g_fill.calls.push_back({ctx->a0(), ctx->a1(), ctx->a2()});
  ctx->r[R_T3] = 0xDEAD;  // scribbles on a register the caller must get back
  if (g_fill.force) {
    ctx->v0() = u32(g_fill.result);
    return;
  }
  u32 n = std::min(ctx->a1(), g_fill.limit);
  if (!g_fill.source.empty()) {
    size_t left = g_fill.position < g_fill.source.size() ? g_fill.source.size() - g_fill.position : 0;
    n = std::min<u32>(n, u32((left + 2047) / 2048));
  }
  for (u32 i = 0; i < n * 2048; ++i) {
    u8 b = g_fill.position < g_fill.source.size() ? g_fill.source[g_fill.position] : 0;
    ++g_fill.position;
    store<u8>(ram, ctx->a0() + i, b);
  }
  ctx->v0() = n;
}

class MpegTest : public GuestTest {
 protected:
  void SetUp() override {
    mpeg_reset();
    hle_set_trace(0);
    g_fill = FillState{};
    m.add(kFill, fill_callback, "fill");
    m.build();
  }
  void TearDown() override {
    mpeg_reset();
    hle_trace_reset();
  }

  u32 call(RecompFn fn, std::initializer_list<u32> args) {
    static const int regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1};
    int i = 0;
    for (u32 a : args) m.ctx.r[regs[i++]] = a;
    fn(&m.ctx, m.ram);
    return m.ctx.v0();
  }
  // A ring of `packets` and an instance over it.
  void create(u32 packets, u32 callback = kFill) {
    ASSERT_EQ(call(hle_sceMpegRingbufferConstruct, {kRing, packets, kData, packets * 2152, callback, 0x1234}), 0u);
    ASSERT_EQ(call(hle_sceMpegCreate, {kMpeg, kBlock, 0x10000, kRing, 512}), 0u);
  }
  // Analyses a header with the given stream size and time stamps into the instance.
  void header(u32 stream_size, u64 first_ts, u64 last_ts) {
    std::vector<u8> h(96, 0);
    std::memcpy(h.data(), "PSMF0015", 8);
    h[10] = 0x08;  // stream offset 0x800
    for (int i = 0; i < 4; ++i) h[12 + i] = u8(stream_size >> (24 - 8 * i));
    for (int i = 0; i < 5; ++i) h[85 + i] = u8(first_ts >> (32 - 8 * i));
    for (int i = 0; i < 5; ++i) h[91 + i] = u8(last_ts >> (32 - 8 * i));
    m.poke_bytes(kHeader, h.data(), h.size());
    ASSERT_EQ(call(hle_sceMpegQueryStreamOffset, {kMpeg, kHeader, kResult}), 0u);
  }
  u32 ring(u32 word) { return m.peek<u32>(kRing + word); }
  MpegInstance* inst() { return mpeg_find(m.ram, kMpeg); }
};

}  // namespace mpegtest
