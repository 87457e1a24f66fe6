// Movies: the stream header as the game passes it, then program-stream packets through the
// demultiplexer into the H.264 decoder and the audio FIFO, frames taken and converted into
// guest memory, and audio units decoded from the FIFO.
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/media/h264.h"
#include "runtime/media/mpeg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kMpeg = 0x09400000;
constexpr u32 kData = 0x09200000;
constexpr u32 kHeader = 0x09600000;
constexpr u32 kResult = 0x09500200;
constexpr u32 kFrame = 0x09700000;
constexpr u32 kPcm = 0x09800000;
constexpr u32 kPackets = 0x08900000;

// Arguments fill the registers in the order listed, so a call takes at most six. The context
// starts zeroed each time: registers without an argument read 0, and handlers share state only
// through guest memory and their own globals.
u32 call(void (*handler)(GuestContext*, u8*), u8* ram, std::initializer_list<u32> args) {
  static const int regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1};
  GuestContext ctx{};
  int i = 0;
  for (u32 a : args) ctx.r[regs[i++]] = a;
  handler(&ctx, ram);
  return ctx.r[R_V0];
}

}  // namespace

void hle_sceMpegCreate(GuestContext* ctx, u8* ram);
void hle_sceMpegQueryStreamOffset(GuestContext* ctx, u8* ram);
void hle_sceMpegQueryStreamSize(GuestContext* ctx, u8* ram);
void hle_sceMpegAtracDecode(GuestContext* ctx, u8* ram);
void hle_sceMpegDelete(GuestContext* ctx, u8* ram);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  const std::vector<u8> header = in.ConsumeBytes<u8>(96);
  const int frames = in.ConsumeIntegralInRange<int>(0, 4);
  const int audio = in.ConsumeIntegralInRange<int>(0, 4);
  const u32 format = in.ConsumeIntegralInRange<u32>(0, 4);
  const u32 stride = in.ConsumeBool() ? 512 : in.ConsumeIntegralInRange<u32>(0, 1024);
  // Must come last, since it takes whatever is left. The header comes off the front of the input
  // and the numbers off its end: 1000 bytes with a stride of 512 leave 900 for packets.
  const std::vector<u8> packets = in.ConsumeRemainingBytes<u8>();
  guest_write(ram, kHeader, header.data(), header.size());
  guest_write(ram, kPackets, packets.data(), packets.size());

  FUZZ_CHECK(call(hle_sceMpegCreate, ram, {kMpeg, kData, 0x10000, 0, 480}) == 0);
  call(hle_sceMpegQueryStreamSize, ram, {kHeader, kResult});
  call(hle_sceMpegQueryStreamOffset, ram, {kMpeg, kHeader, kResult});
  MpegInstance* inst = mpeg_find(ram, kMpeg);
  FUZZ_CHECK(inst != nullptr);
  demux_run(inst, ram, kPackets, u32(packets.size()));
  // The second argument is true only on the last pass: false, false, true for three frames.
  for (int f = 0; f < frames && inst->decoder; ++f)
    if (h264_frame(inst->decoder, f + 1 == frames, kFrame, stride, format) < 0) break;
  // The last argument is 1 for the first unit and 0 afterwards.
  for (int a = 0; a < audio; ++a) call(hle_sceMpegAtracDecode, ram, {kMpeg, 0, kPcm, a == 0});
  mpeg_reset();
  // Guest memory outlives this input. Without the wipe, a 100-byte stream following a 3000-byte
  // one would have 2900 old bytes behind it.
  std::vector<u8> zeros(packets.size());
  guest_write(ram, kPackets, zeros.data(), zeros.size());
  return 0;
}
