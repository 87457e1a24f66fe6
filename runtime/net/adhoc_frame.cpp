/*
 * Turns an AdhocFrame into the bytes of one datagram and back, at fixed offsets that the encoder
 * and decoder must keep alike. Integers are written and read byte by byte, so the host's byte
 * order and the buffer's alignment do not matter. The decoder checks the header first and fills
 * *out only when every check has passed; a refused datagram leaves it untouched.
 */
#include "runtime/net/adhoc_frame.h"

#include <algorithm>
#include <cstring>

namespace {

void put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void put32(u8* p, u32 v) {
  put16(p, static_cast<u16>(v));
  put16(p + 2, static_cast<u16>(v >> 16));
}
u16 get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
// The high half is widened before the shift: as a promoted int, 0x8000 << 16 would not fit.
u32 get32(const u8* p) { return get16(p) | static_cast<u32>(get16(p + 2)) << 16; }

}  // namespace

const char* adhoc_frame_error_text(AdhocFrameError e) {
  switch (e) {
    case AdhocFrameError::kNone: return "none";
    case AdhocFrameError::kShort: return "shorter than a frame header";
    case AdhocFrameError::kMagic: return "not a frame of this program";
    case AdhocFrameError::kVersion: return "another frame version";
    case AdhocFrameError::kKind: return "unknown kind or message";
    case AdhocFrameError::kLength: return "payload length differs from the datagram";
    case AdhocFrameError::kTooLarge: return "payload above the limit";
  }
  return "?";
}

std::vector<u8> adhoc_frame_encode(const AdhocFrame& f) {
  // The limit also keeps the size within the 16-bit length field.
  if (f.payload.size() > kAdhocPayloadMax) return {};
  std::vector<u8> out(kAdhocFrameHeader + f.payload.size());
  u8* p = out.data();
  put32(p, kAdhocFrameMagic);
  p[4] = kAdhocFrameVersion;
  p[5] = static_cast<u8>(f.kind);
  p[6] = static_cast<u8>(f.msg);
  p[7] = 0;
  put16(p + 8, static_cast<u16>(f.payload.size()));
  put16(p + 10, f.src_port);
  put16(p + 12, f.dst_port);
  std::memcpy(p + 14, f.src.data(), 6);
  std::memcpy(p + 20, f.dst.data(), 6);
  std::memcpy(p + 26, f.group.data(), 8);
  if (!f.payload.empty()) std::memcpy(p + kAdhocFrameHeader, f.payload.data(), f.payload.size());
  return out;
}

AdhocFrameError adhoc_frame_decode(const u8* data, size_t size, AdhocFrame* out) {
  // Must come first: the reads below reach offset 33, and size - kAdhocFrameHeader would wrap for
  // a shorter datagram.
  if (!data || size < kAdhocFrameHeader) return AdhocFrameError::kShort;
  if (get32(data) != kAdhocFrameMagic) return AdhocFrameError::kMagic;
  if (data[4] != kAdhocFrameVersion || data[7] != 0) return AdhocFrameError::kVersion;
  const u8 kind = data[5];
  const u8 msg = data[6];
  if (kind < static_cast<u8>(AdhocFrameKind::kBeacon) || kind > static_cast<u8>(AdhocFrameKind::kPdp)) {
    return AdhocFrameError::kKind;
  }
  const bool matching = kind == static_cast<u8>(AdhocFrameKind::kMatching);
  // Matching takes messages 1 to 9, the other kinds only 0, so the cast below yields a declared
  // enumerator.
  if (matching ? (msg == 0 || msg > kAdhocMatchMsgLast) : msg != 0) return AdhocFrameError::kKind;
  const size_t length = get16(data + 8);
  if (length > kAdhocPayloadMax) return AdhocFrameError::kTooLarge;
  // An exact match, so trailing bytes are refused too: a 50-byte datagram must state 16.
  if (length != size - kAdhocFrameHeader) return AdhocFrameError::kLength;
  AdhocFrame f;
  f.kind = static_cast<AdhocFrameKind>(kind);
  f.msg = static_cast<AdhocMatchMsg>(msg);
  f.src_port = get16(data + 10);
  f.dst_port = get16(data + 12);
  std::memcpy(f.src.data(), data + 14, 6);
  std::memcpy(f.dst.data(), data + 20, 6);
  std::memcpy(f.group.data(), data + 26, 8);
  // Not a copy: net_poll reuses its buffer for the next datagram, so a receiver must copy what it
  // keeps.
  f.payload = std::span<const u8>(data + kAdhocFrameHeader, length);
  *out = f;
  return AdhocFrameError::kNone;
}

bool adhoc_mac_is_broadcast(const AdhocMac& m) {
  return std::all_of(m.begin(), m.end(), [](u8 b) { return b == 0xFF; });
}
