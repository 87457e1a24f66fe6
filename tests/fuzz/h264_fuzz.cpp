// The H.264 elementary stream as the demultiplexer feeds it, in pieces of any size: cut into
// access units, decoded, and converted into guest memory in any pixel format and stride.
#include <vector>

#include "runtime/media/h264.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_guest_ram();
  static const bool quiet = [] {
    unsetenv("KESTRIN_NOH264");
    return true;
  }();
  (void)quiet;
  FuzzedDataProvider in(data, size);
  const u32 format = in.ConsumeIntegralInRange<u32>(0, 4);
  const u32 stride = in.ConsumeIntegralInRange<u32>(0, 1024);
  const u32 destination = in.ConsumeBool() ? 0x09700000 : in.ConsumeIntegral<u32>();
  H264Decoder* dec = h264_create();
  if (!dec) return 0;
  int frames = 0;
  while (in.remaining_bytes() > 0 && frames < 16) {
    const size_t piece = in.ConsumeIntegralInRange<size_t>(1, 4096);
    const std::vector<u8> bytes = in.ConsumeBytes<u8>(piece);
    h264_feed(dec, bytes.data(), u32(bytes.size()));
    if (h264_frame(dec, 0, destination, stride, format) == 1) ++frames;
  }
  for (int i = 0; i < 16 && h264_frame(dec, 1, destination, stride, format) == 1; ++i) {}
  s32 w, h;
  if (h264_frame_dimensions(dec, &w, &h)) FUZZ_CHECK(w > 0 && h > 0);
  h264_destroy(dec);
  return 0;
}
