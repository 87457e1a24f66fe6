// zlib's inflater as the game links it: inflateInit_, inflate and inflateEnd on the guest's
// 56-byte stream record (zlib's layout for 32-bit pointers), with zlib's results and flush
// values.
//
// The work is done by the host's zlib, whose state (full of host pointers) stays on the host,
// found again through the stream's state word. The guest's blocks are asked of the stream's
// zalloc as with the game's own zlib: the first one at inflateInit_ (the state word; it holds
// the last message's text), the second for zlib's 32 KB window. Before each return the guest
// record's pointers, counts, totals, msg, data_type and adler are brought up to date.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/base.h"

namespace libc {

// zalloc(opaque, items, size) → the guest address of items × size bytes, 0 for none;
// zfree(opaque, address).
using ZAllocFn = FnPtr<u32(u32 opaque, u32 items, u32 size)>;
using ZFreeFn = FnPtr<void(u32 opaque, u32 address)>;

struct GUEST_RECORD ZStream {
  u32 next_in;      // +0  next input byte
  u32 avail_in;     // +4  bytes available at next_in
  u32 total_in;     // +8  input bytes read so far
  u32 next_out;     // +12 next output byte
  u32 avail_out;    // +16 room left at next_out
  u32 total_out;    // +20 bytes written so far
  u32 msg;          // +24 text of the last error, 0 for none
  u32 state;        // +28 the inflater's state: its first zalloc block
  ZAllocFn zalloc;  // +32
  ZFreeFn zfree;    // +36
  u32 opaque;       // +40 handed to zalloc and zfree
  s32 data_type;    // +44
  u32 adler;        // +48 checksum of the data so far
  u32 reserved;     // +52
};
GUEST_LAYOUT(ZStream, 56, (next_in, 0), (avail_in, 4), (total_in, 8), (next_out, 12), (avail_out, 16), (total_out, 20),
             (msg, 24), (state, 28), (zalloc, 32), (zfree, 36), (opaque, 40), (data_type, 44), (adler, 48),
             (reserved, 52));
using ZStreamP = Ptr<ZStream>;

// Results and flush values, as zlib numbers them (named apart from zlib.h's macros).
inline constexpr s32 kZOk = 0;
inline constexpr s32 kZStreamEnd = 1;
inline constexpr s32 kZNeedDict = 2;
inline constexpr s32 kZStreamError = -2;
inline constexpr s32 kZDataError = -3;
inline constexpr s32 kZMemError = -4;
inline constexpr s32 kZBufError = -5;
inline constexpr s32 kZVersionError = -6;
inline constexpr s32 kZNoFlush = 0;
inline constexpr s32 kZFinish = 4;

// inflateInit_(stream, version, record size): the version must be a 1.x version string and the
// size 56, else kZVersionError. A stream without zalloc or zfree gets zcalloc and zcfree, as
// with zlib.
GAME_FN(provisional::inflateInit_, inflateInit_, s32, ZStreamP strm, Ptr<const char> version, s32 stream_size);
GAME_FN(provisional::inflate, inflate, s32, ZStreamP strm, s32 flush);
GAME_FN(provisional::inflateEnd, inflateEnd, s32, ZStreamP strm);

// zlib's default allocator on the game's heap: calloc(items, size) and free(address).
GAME_FN(provisional::zcalloc, zcalloc, u32, u32 opaque, u32 items, u32 size);
GAME_FN(provisional::zcfree, zcfree, void, u32 opaque, u32 address);

}  // namespace libc
