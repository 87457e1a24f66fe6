// ATRAC files in guest memory: the RIFF walk that finds the format, the sample count and the
// payload, then frames decoded through the real decoder, with loops and queries in between.
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/media/atrac.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kFile = 0x08900000;
constexpr u32 kOut = 0x08A00000;
constexpr u32 kWords = 0x08B00000;

u32 call(void (*handler)(GuestContext*, u8*), u8* ram, std::initializer_list<u32> args) {
  static const int regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0};
  GuestContext ctx{};
  int i = 0;
  for (u32 a : args) ctx.r[regs[i++]] = a;
  handler(&ctx, ram);
  return ctx.r[R_V0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  const int frames = in.ConsumeIntegralInRange<int>(0, 12);
  const s32 loops = in.ConsumeIntegralInRange<s32>(-2, 2);
  const u32 size_delta = in.ConsumeIntegralInRange<u32>(0, 64);
  const std::vector<u8> file = in.ConsumeRemainingBytes<u8>();
  guest_write(ram, kFile, file.data(), file.size());
  // The size the game gives may be less than the file or more (a file read in part).
  const u32 given = size_delta < 32 ? u32(file.size()) - std::min<u32>(size_delta, u32(file.size()))
                                    : u32(file.size()) + size_delta * 64;
  const u32 id = call(hle_sceAtracSetDataAndGetID, ram, {kFile, given});
  if (id < u32(kAtracIds)) {
    call(hle_sceAtracSetLoopNum, ram, {id, u32(loops)});
    for (int f = 0; f < frames; ++f) {
      call(hle_sceAtracDecodeData, ram, {id, kOut, kWords, kWords + 4, kWords + 8});
      if (f == frames / 2) call(hle_sceAtracResetPlayPosition, ram, {id, 0});
    }
    call(hle_sceAtracGetNextDecodePosition, ram, {id, kWords});
    call(hle_sceAtracGetSoundSample, ram, {id, kWords, kWords + 4, kWords + 8});
    call(hle_sceAtracGetLoopStatus, ram, {id, kWords, kWords + 4});
    call(hle_sceAtracGetStreamDataInfo, ram, {id, kWords, kWords + 4, kWords + 8});
    call(hle_sceAtracReleaseAtracID, ram, {id});
  }
  atrac_reset();
  std::vector<u8> zeros(file.size());
  guest_write(ram, kFile, zeros.data(), zeros.size());
  return 0;
}
