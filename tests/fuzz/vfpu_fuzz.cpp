// VFPU instruction words: every implemented form, with registers, prefixes and memory operands
// as they come. Conversions, saturation and loads and stores hold for every value.
#include <cstring>
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/vfpu.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kData = 0x08900000;
constexpr u32 kDataSize = 0x2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  static GuestContext ctx;
  std::memset(&ctx, 0, sizeof ctx);
  vfpu_reset(&ctx);
  // General registers point into a data area (loads and stores), or hold any word.
  for (u32 i = 1; i < 32; ++i) ctx.r[i] = in.ConsumeBool() ? kData + (i * 0x100) : in.ConsumeIntegral<u32>();
  const std::vector<u8> regs = in.ConsumeBytes<u8>(sizeof ctx.v);
  if (!regs.empty()) std::memcpy(ctx.v, regs.data(), regs.size());
  const std::vector<u8> mem = in.ConsumeBytes<u8>(in.ConsumeIntegralInRange<size_t>(0, kDataSize));
  guest_write(ram, kData, mem.data(), mem.size());
  while (in.remaining_bytes() >= 4) {
    const u32 word = in.ConsumeIntegral<u32>();
    const u32 id = vfpu_decode(word);
    if (id == 0 || g_forms[id - 1].op == VfpuOp::None) continue;  // not the game's: would stop the program
    vfpu_exec(&ctx, ram, word);
  }
  std::vector<u8> zeros(kDataSize + 0x2000);
  guest_write(ram, kData, zeros.data(), zeros.size());
  return 0;
}
