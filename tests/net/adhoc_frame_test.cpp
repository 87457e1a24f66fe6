// The ad-hoc frame: what goes out comes back field for field, and every malformed datagram is
// refused before anything past the header is read.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/net/adhoc_frame.h"

namespace {

// Encodes a matching request with payload_size bytes of 0x5A. A payload above kAdhocPayloadMax
// gives an empty vector, so callers that change bytes by position must stay within it.
std::vector<u8> sample(size_t payload_size) {
  static std::vector<u8> payload;
  payload.assign(payload_size, 0x5A);
  AdhocFrame f;
  f.kind = AdhocFrameKind::kMatching;
  f.msg = AdhocMatchMsg::kRequest;
  f.src_port = 3;
  f.dst_port = 0x1234;
  f.src = {0x02, 1, 2, 3, 4, 5};
  f.dst = kAdhocBroadcastMac;
  f.group = {'K', 'S', 'T', 'E', 'S', 'T', 0, 0};
  f.payload = payload;
  return adhoc_frame_encode(f);
}

TEST(AdhocFrame, DecodesWhatItEncodes) {
  const std::vector<u8> bytes = sample(24);
  ASSERT_EQ(bytes.size(), kAdhocFrameHeader + 24);
  AdhocFrame f;
  ASSERT_EQ(adhoc_frame_decode(bytes.data(), bytes.size(), &f), AdhocFrameError::kNone);
  EXPECT_EQ(f.kind, AdhocFrameKind::kMatching);
  EXPECT_EQ(f.msg, AdhocMatchMsg::kRequest);
  EXPECT_EQ(f.src_port, 3);
  EXPECT_EQ(f.dst_port, 0x1234);
  EXPECT_EQ(f.src, (AdhocMac{0x02, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(adhoc_mac_is_broadcast(f.dst));
  EXPECT_EQ(std::memcmp(f.group.data(), "KSTEST\0\0", 8), 0);
  ASSERT_EQ(f.payload.size(), 24u);
  // The decoded payload points into the datagram and is no copy, so bytes must outlive f.
  EXPECT_EQ(f.payload.data(), bytes.data() + kAdhocFrameHeader);
  EXPECT_EQ(adhoc_frame_encode({}).size(), kAdhocFrameHeader);
}

TEST(AdhocFrame, RefusesEveryMalformedDatagram) {
  struct Case {
    const char* what;
    size_t at;  // byte changed, or ~0 for none
    u8 value;
    long size_change;
    AdhocFrameError expect;
  };
  // Each case spoils one thing in a valid frame with 8 payload bytes. The length is stored low
  // byte first at bytes 8 and 9, so 0xFF in byte 9 makes it 0xFF08, which is refused as too large
  // before it is compared with the bytes present.
  const Case cases[] = {
      {"empty", ~size_t{0}, 0, -static_cast<long>(kAdhocFrameHeader + 8), AdhocFrameError::kShort},
      {"one byte short of a header", ~size_t{0}, 0, -9, AdhocFrameError::kShort},
      {"wrong magic", 0, 'X', 0, AdhocFrameError::kMagic},
      {"next version", 4, 2, 0, AdhocFrameError::kVersion},
      {"reserved byte set", 7, 1, 0, AdhocFrameError::kVersion},
      {"kind 0", 5, 0, 0, AdhocFrameError::kKind},
      {"kind 4", 5, 4, 0, AdhocFrameError::kKind},
      {"matching message 0", 6, 0, 0, AdhocFrameError::kKind},
      {"matching message past the last", 6, kAdhocMatchMsgLast + 1, 0, AdhocFrameError::kKind},
      {"length above the bytes", 8, 9, 0, AdhocFrameError::kLength},
      {"length below the bytes", 8, 7, 0, AdhocFrameError::kLength},
      {"trailing byte", ~size_t{0}, 0, 1, AdhocFrameError::kLength},
      {"length above the cap", 9, 0xFF, 0, AdhocFrameError::kTooLarge},
  };
  for (const Case& c : cases) {
    std::vector<u8> bytes = sample(8);
    if (c.at != ~size_t{0}) bytes[c.at] = c.value;
    // The sum is signed because most size changes here are zero or negative: -9 takes the 8
    // payload bytes and one of the header. Growing by 1 appends a zero byte.
    bytes.resize(static_cast<size_t>(static_cast<long>(bytes.size()) + c.size_change));
    AdhocFrame f;
    // A marker: a refused datagram must leave the caller's frame untouched.
    f.src_port = 77;
    EXPECT_EQ(adhoc_frame_decode(bytes.data(), bytes.size(), &f), c.expect) << c.what;
    EXPECT_EQ(f.src_port, 77) << c.what << ": the frame was written";
  }
  // A PDP or beacon frame carries no matching message.
  std::vector<u8> pdp = sample(0);
  // Only the kind changes, so the request message from sample() is still in byte 6 and the frame
  // is refused until that byte is cleared.
  pdp[5] = static_cast<u8>(AdhocFrameKind::kPdp);
  AdhocFrame f;
  EXPECT_EQ(adhoc_frame_decode(pdp.data(), pdp.size(), &f), AdhocFrameError::kKind);
  pdp[6] = 0;
  EXPECT_EQ(adhoc_frame_decode(pdp.data(), pdp.size(), &f), AdhocFrameError::kNone);
  // The largest payload passes; one byte more is not encoded.
  EXPECT_EQ(sample(kAdhocPayloadMax).size(), kAdhocFrameMax);
  EXPECT_TRUE(sample(kAdhocPayloadMax + 1).empty());
}

}  // namespace
