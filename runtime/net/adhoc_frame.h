// The frame every ad-hoc message travels in, one UDP datagram each. All fields little-endian:
//
//   +0   4  magic "KNAH"
//   +4   1  version (1)
//   +5   1  kind: beacon 1, matching 2, PDP 3
//   +6   1  matching message (AdhocMatchMsg; 0 for the other kinds)
//   +7   1  0 (a later version may use it)
//   +8   2  payload length
//   +10  2  source port (PDP: the sending socket's; matching: the context's)
//   +12  2  destination port
//   +14  6  sender MAC
//   +20  6  destination MAC (all 0xFF: the whole group)
//   +26  8  group name (zero-filled)
//   +34     payload
//
// Frames come from the network: decoding checks every field before anything reads past the
// header, and a frame whose length, magic, version, kind or payload length is wrong is refused.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "runtime/core/types.h"

using AdhocMac = std::array<u8, 6>;
using AdhocGroup = std::array<u8, 8>;

inline constexpr AdhocMac kAdhocBroadcastMac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr u32 kAdhocFrameMagic = 0x48414E4B;  // "KNAH"
inline constexpr u8 kAdhocFrameVersion = 1;
inline constexpr size_t kAdhocFrameHeader = 34;
// The largest payload a frame carries: a PDP datagram or matching option data.
inline constexpr size_t kAdhocPayloadMax = 8192;
inline constexpr size_t kAdhocFrameMax = kAdhocFrameHeader + kAdhocPayloadMax;

enum class AdhocFrameKind : u8 { kBeacon = 1, kMatching = 2, kPdp = 3 };

// The matching protocol's messages (what each produces is the table in matching.cpp).
enum class AdhocMatchMsg : u8 {
  kNone = 0,
  kHello = 1,      // host to all: hello option data
  kRequest = 2,    // client to host: join request with option data
  kAccept = 3,     // host to client: acceptance with option data
  kAck = 4,        // client to host: the acceptance arrived; the link stands
  kDeny = 5,       // host to client: the request is refused, with option data
  kWithdraw = 6,   // client to host: the pending request is taken back
  kCancel = 7,     // either side: the link ends, with option data
  kBye = 8,        // either side: matching stopped; every link with the sender ends
  kKeepAlive = 9,  // either side, to each linked peer
};
inline constexpr u8 kAdhocMatchMsgLast = 9;

struct AdhocFrame {
  AdhocFrameKind kind = AdhocFrameKind::kBeacon;
  AdhocMatchMsg msg = AdhocMatchMsg::kNone;
  u16 src_port = 0;
  u16 dst_port = 0;
  AdhocMac src{};
  AdhocMac dst{};
  AdhocGroup group{};
  std::span<const u8> payload;  // into the decoded bytes (decode) or the caller's (encode)
};

// Why a datagram was refused.
enum class AdhocFrameError { kNone, kShort, kMagic, kVersion, kKind, kLength, kTooLarge };
const char* adhoc_frame_error_text(AdhocFrameError e);

// The frame's bytes; an empty vector when the payload is above kAdhocPayloadMax.
std::vector<u8> adhoc_frame_encode(const AdhocFrame& f);
// Checks and reads one datagram of `size` bytes; the payload span points into `data`.
AdhocFrameError adhoc_frame_decode(const u8* data, size_t size, AdhocFrame* out);

bool adhoc_mac_is_broadcast(const AdhocMac& m);
