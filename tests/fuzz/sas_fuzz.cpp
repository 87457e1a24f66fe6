// The SAS mixer: a sequence of the game's calls with arguments as they come, voices playing
// VAG data as it comes, mixed into guest memory grain by grain.
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/media/sas.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kCore = 0x08900000;
constexpr u32 kOut = 0x08A00000;
constexpr u32 kVag = 0x08B00000;
constexpr u32 kVagSize = 0x10000;

using Handler = void (*)(GuestContext*, u8*);
const Handler k_calls[] = {
    hle___sceSasInit,
    hle___sceSasCore,
    hle___sceSasCoreWithMix,
    hle___sceSasSetVoice,
    hle___sceSasSetKeyOn,
    hle___sceSasSetKeyOff,
    hle___sceSasSetPitch,
    hle___sceSasSetVolume,
    hle___sceSasSetNoise,
    hle___sceSasSetADSR,
    hle___sceSasSetADSRmode,
    hle___sceSasSetSL,
    hle___sceSasSetSimpleADSR,
    hle___sceSasGetEndFlag,
    hle___sceSasGetPauseFlag,
    hle___sceSasSetPause,
    hle___sceSasGetEnvelopeHeight,
    hle___sceSasRevType,
    hle___sceSasRevEVOL,
    hle___sceSasRevVON,
    hle___sceSasRevParam,
};

// An argument: small numbers, addresses inside the VAG data or the output, or any word.
u32 argument(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return in.ConsumeIntegralInRange<u32>(0, 40);
    case 1: return kVag + in.ConsumeIntegralInRange<u32>(0, kVagSize / 4) * 4;
    case 2: return in.ConsumeIntegralInRange<u32>(0, 0x2000);
    case 3: return kOut;
    default: return in.ConsumeIntegral<u32>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  const size_t vag_bytes = in.ConsumeIntegralInRange<size_t>(0, kVagSize);
  const std::vector<u8> vag = in.ConsumeBytes<u8>(vag_bytes);
  guest_write(ram, kVag, vag.data(), vag.size());
  // Every call sequence starts from an initialised mixer; the input may initialise again.
  GuestContext ctx{};
  ctx.r[R_A0] = kCore;
  ctx.r[R_A1] = in.ConsumeIntegralInRange<u32>(0, kSasMaxGrain + 64);
  ctx.r[R_A2] = in.ConsumeIntegralInRange<u32>(1, kSasVoices);
  ctx.r[R_A3] = in.ConsumeIntegralInRange<u32>(0, 1);
  hle___sceSasInit(&ctx, ram);
  for (int n = 0; n < 64 && in.remaining_bytes() > 0; ++n) {
    ctx = GuestContext{};
    const Handler h = in.PickValueInArray(k_calls);
    ctx.r[R_A0] = kCore;
    for (int reg : {R_A1, R_A2, R_A3, R_T0, R_T1, R_T2}) ctx.r[reg] = argument(in);
    h(&ctx, ram);
  }
  sas_reset();
  std::vector<u8> zeros(vag.size());
  guest_write(ram, kVag, zeros.data(), zeros.size());
  return 0;
}
