// Ad-hoc frames from the network: whatever a datagram holds, the decoder reads nothing past it,
// and a frame it accepts encodes back to the very bytes it came from.
#include <cstring>
#include <vector>

#include "runtime/net/adhoc_frame.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the datagram.
  const std::vector<u8> datagram(data, data + size);
  AdhocFrame f;
  if (adhoc_frame_decode(datagram.data(), datagram.size(), &f) != AdhocFrameError::kNone) return 0;
  FUZZ_CHECK(f.payload.size() <= kAdhocPayloadMax);
  FUZZ_CHECK(f.payload.data() == datagram.data() + kAdhocFrameHeader);
  const std::vector<u8> again = adhoc_frame_encode(f);
  FUZZ_CHECK(again == datagram);
  return 0;
}
