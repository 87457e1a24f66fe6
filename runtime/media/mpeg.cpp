/*
 * Serves the game's sceMpeg calls from a table of host-side movie instances and a ring buffer
 * whose state lives in guest memory. A game constructs the ring, creates an instance over it, has
 * the stream header read for time stamps and packet count, then alternates between putting packets
 * and asking for access units. Putting runs the game's fill callback and hands the new bytes to
 * the demultiplexer at once, so from then on the ring's held count is bookkeeping. The access-unit
 * calls lower that count at the movie's own packets-per-frame rate and make up time stamps, which
 * paces how fast the game refills.
 */
#include "runtime/media/mpeg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/recomp.h"
#include "runtime/core/threadman.h"
#include "runtime/media/framerate_movie.h"
#include "runtime/platform/switches.h"

MpegInstance g_mpeg[kMpegInstances];

namespace {

// MpegRingbuffer words.
constexpr u32 kRingCapacity = 0, kRingTotal = 4, kRingWrite = 8, kRingHeld = 12, kRingPacketSize = 16, kRingData = 20,
              kRingCallback = 24, kRingArg = 28, kRingDataEnd = 32, kRingMpeg = 40;

// 104 bytes a packet more than the 2048 of data: 512 packets need 1101824 bytes, of which the data
// span set up by sceMpegRingbufferConstruct covers the first 1048576.
constexpr u32 kRingBytesPerPacket = 2152;  // data plus the library's own bookkeeping
constexpr s64 kVideoTick = 3003;           // one frame at 29.97 fps, 90 kHz
constexpr u32 kDefaultDrain = 0x20000;     // 2.0 packets per frame
// Microseconds charged to the calling thread, the longer one when no access unit is there to hand
// out.
constexpr u64 kDelayAu = 3000, kDelayNoAu = 8000;

// Starts at 1 because stream handles are returned to the game as plain numbers; the counter runs
// across all instances, so two movies don't share a handle.
u32 s_next_stream_handle = 1;
u64 s_delay_total = 0;
// -1 means not read yet, then 0 or 1.
int s_log_cached = -1, s_nodemux_cached = -1;
bool s_callback_warned = false;

// The ring's fields are read from guest memory at each use, with no host copy to keep in step.
u32 ring_word(u8* ram, u32 ring, u32 off) { return load<u32>(ram, ring + off); }
void set_ring_word(u8* ram, u32 ring, u32 off, u32 v) { store<u32>(ram, ring + off, v); }

// Expects a live instance, since movie_context_closed pairs with the movie_context_opened of
// sceMpegCreate. The final memset clears in_use, which frees the slot, and nulls the pointers just
// released, so it has to come last.
void teardown(MpegInstance* inst) {
  movie_context_closed();
  h264_destroy(inst->decoder);
  at3_close(inst->audio_decoder);
  std::free(inst->audio_fifo);
  std::free(inst->last_frame);
  std::memset(inst, 0, sizeof *inst);
}

// Reads a big-endian value of n bytes.
u64 be(const u8* p, int n) {
  // Bytes 00 01 5F 90 give 0x15F90, or 90000. Five bytes fill at most 40 bits, so the header's
  // time stamps stay positive as s64.
  u64 v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The stream header's fields into inst, and the pacing derived from them.
void analyze(MpegInstance* inst, u8* ram, u32 header, bool log) {
  // 96 bytes is exactly enough: the last field read, last_ts, takes bytes 91 to 95.
  u8 h[96];
  std::memset(h, 0, sizeof h);
  guest_read(ram, header, h, sizeof h);
  // Magic and version keep their raw byte order, which is what lets is_psmf compare with memcmp.
  std::memcpy(&inst->magic, h, 4);
  std::memcpy(&inst->version, h + 4, 4);
  inst->version_index = -1;
  // Accepts "0012" to "0015" as indexes 0 to 3; anything else stays -1, which
  // sceMpegQueryStreamOffset reports as a bad version.
  if (std::memcmp(h + 4, "001", 3) == 0 && h[7] >= '2' && h[7] <= '5') inst->version_index = h[7] - '2';
  inst->stream_offset = u32(be(h + 8, 4));
  inst->stream_size = u32(be(h + 12, 4));
  inst->first_ts = s64(be(h + 85, 5));
  inst->last_ts = s64(be(h + 91, 5));
  inst->packets_expected = inst->stream_size / kMpegPacketSize;
  // Progress restarts here, so analyzing a header on a live instance also rewinds its clocks and
  // clears its end-of-stream state.
  inst->video_time = inst->audio_time = 0;
  inst->end_of_stream = inst->packets_put = inst->drain_fraction = 0;
  s64 duration = inst->last_ts - inst->first_ts;
  u32 frames = u32(u64(duration) / kVideoTick);
  // A reversed or empty time range, or one shorter than a single frame, would make the division
  // below meaningless or divide by zero, so it gets the default rate. Otherwise 500 packets over
  // 200 frames give 0x28000, or 2.5 packets a frame in 16.16.
  if (duration <= 0 || frames == 0) {
    inst->drain_rate = kDefaultDrain;
  } else {
    // 64-bit: a stream of 65536 packets or more would overflow the product in 32 bits.
    u64 rate = (u64(inst->packets_expected) << 16) / frames;
    inst->drain_rate = u32(std::min<u64>(rate, 0xFFFFFFFFu));
  }
  if (log && mpeg_log_enabled()) {
    hle_log("[hle] mpeg analyze: streamSize=%u (%u packets) ts=%lld..%lld (%u frames) drain=%u.%03u packets/frame",
            inst->stream_size, inst->packets_expected, static_cast<long long>(inst->first_ts),
            static_cast<long long>(inst->last_ts), u32(duration / kVideoTick), inst->drain_rate >> 16,
            u32((u64(inst->drain_rate & 0xFFFF) * 1000) >> 16));
  }
}

bool is_psmf(const MpegInstance& inst) { return std::memcmp(&inst.magic, "PSMF", 4) == 0; }

void write_stamps(u8* ram, u32 au, s64 pts, s64 dts) {
  // Each 64-bit stamp is stored high word first, though the words themselves are ordinary guest
  // words: 0x100000005 becomes 1, then 5. A stamp of -1 fills both words with ones, the mark for
  // no time.
  store<u32>(ram, au + 0, u32(u64(pts) >> 32));
  store<u32>(ram, au + 4, u32(pts));
  store<u32>(ram, au + 8, u32(u64(dts) >> 32));
  store<u32>(ram, au + 12, u32(dts));
}

// An unknown handle yields 0, which callers can't tell from a stream registered with number 0.
u32 stream_number(const MpegInstance* inst, u32 handle) {
  for (const MpegStream& s : inst->streams)
    if (s.in_use && s.handle == handle) return s.number;
  return 0;
}

// Runs the game's fill callback as a nested call on the caller's context.
s32 call_fill(GuestContext* ctx, u8* ram, u32 callback, u32 destination, u32 run, u32 arg) {
  RecompFn fn = recomp_lookup(callback);
  if (!fn) {
    if (!s_callback_warned) {
      hle_log("[hle] sceMpegRingbufferPut: fill callback %08x is not recompiled code", callback);
      s_callback_warned = true;
    }
    // Reads as "no packets delivered" to sceMpegRingbufferPut, which then stops its loop. The
    // warning is logged once until mpeg_reset.
    return 0;
  }
  return guest_abi::call_isolated<s32>(
      ctx, 0, 0, [&] { fn(ctx, ram); }, destination, run, arg);
}

}  // namespace

MpegInstance* mpeg_find(u8* ram, u32 mpeg_addr) {
  if (mpeg_addr == 0) return nullptr;
  // The lookup goes by the value in the word, not by its address, so a game may keep its handle
  // word anywhere.
  u32 handle = load<u32>(ram, mpeg_addr);
  for (MpegInstance& inst : g_mpeg)
    if (inst.in_use && inst.handle == handle) return &inst;
  return nullptr;
}

void mpeg_delay(u64 us) {
  // The total is charged before the thread blocks. Other guest threads may run during the block,
  // so the handlers here finish with their instance before calling this.
  s_delay_total += us;
  threadman_block_us(us);
}

u64 mpeg_delay_charged_us() { return s_delay_total; }

bool mpeg_log_enabled() {
  if (s_log_cached < 0) s_log_cached = switch_value(Switch::KESTRIN_MPEGLOG) ? 1 : 0;
  return s_log_cached == 1;
}

bool mpeg_nodemux() {
  if (s_nodemux_cached < 0) s_nodemux_cached = switch_value(Switch::KESTRIN_NODEMUX) ? 1 : 0;
  return s_nodemux_cached == 1;
}

void mpeg_reset() {
  for (MpegInstance& inst : g_mpeg)
    if (inst.in_use) teardown(&inst);
  s_next_stream_handle = 1;
  s_delay_total = 0;
  s_log_cached = s_nodemux_cached = -1;
  s_callback_warned = false;
}

// ---- handlers ------------------------------------------------------------------------------

//  -> int sceMpegInit(void);
OS_HANDLER(sceMpegInit, s32) {
  hle_log("[hle] sceMpegInit()");
  return 0;
}

//  -> int sceMpegFinish(void);
OS_HANDLER(sceMpegFinish, s32) {
  // Unlike mpeg_reset, this keeps the handle counter and the cached switches.
  for (MpegInstance& inst : g_mpeg)
    if (inst.in_use) teardown(&inst);
  hle_log("[hle] sceMpegFinish()");
  return 0;
}

//  -> int sceMpegQueryMemSize(int mode);
OS_HANDLER(sceMpegQueryMemSize, s32, s32 mode) { return 0x10000; }

//  -> int sceMpegRingbufferQueryMemSize(int packets);
OS_HANDLER(sceMpegRingbufferQueryMemSize, s32, u32 packets) { return packets * kRingBytesPerPacket; }

//  -> int sceMpegRingbufferConstruct(SceMpegRingbuffer* ring, int packets, void* data, int size,
//                                     callback fill, void* arg);
OS_HANDLER(sceMpegRingbufferConstruct, s32, u32 ring, u32 packets, u32 data, u32 size, u32 callback, u32 arg) {
  hle_log("[hle] sceMpegRingbufferConstruct(ring=%08x, packets=%u, data=%08x, size=%u, cb=%08x)", ring, packets, data,
          size, callback);
  if (ring == 0) return kMpegErrorNullRing;
  if (s32(size) < 0 || (packets <= 0xFFFFF && u64(packets) * kRingBytesPerPacket > size)) return kMpegErrorNoMemory;
  set_ring_word(g_ram, ring, kRingCapacity, packets);
  set_ring_word(g_ram, ring, kRingTotal, 0);
  set_ring_word(g_ram, ring, kRingWrite, 0);
  set_ring_word(g_ram, ring, kRingHeld, 0);
  set_ring_word(g_ram, ring, kRingPacketSize, kMpegPacketSize);
  set_ring_word(g_ram, ring, kRingData, data);
  set_ring_word(g_ram, ring, kRingCallback, callback);
  set_ring_word(g_ram, ring, kRingArg, arg);
  // The end covers packet data alone; sceMpegCreate divides this span by the packet size.
  set_ring_word(g_ram, ring, kRingDataEnd, data + packets * kMpegPacketSize);
  // No instance is linked until sceMpegCreate. Packets put before then are still filled and
  // counted but not demultiplexed.
  set_ring_word(g_ram, ring, kRingMpeg, 0);
  return 0;
}

//  -> int sceMpegRingbufferDestruct(SceMpegRingbuffer* ring);
OS_HANDLER(sceMpegRingbufferDestruct, s32, u32 ring) { return 0; }

//  -> int sceMpegCreate(SceMpeg* mpeg, void* data, int size, SceMpegRingbuffer* ring, int width,
//                       int, int);
OS_HANDLER(sceMpegCreate, s32, u32 mpeg, u32 data, u32 size, u32 ring, u32 width, s32 mode, s32 ddr_top) {
  if (mpeg == 0) return kMpegErrorNoInstance;
  // The minimum equals what sceMpegQueryMemSize reports.
  if (size < 0x10000) return kMpegErrorNoMemory;
  if (ring) {
    u32 capacity = ring_word(g_ram, ring, kRingCapacity);
    u32 psize = ring_word(g_ram, ring, kRingPacketSize);
    u32 span = ring_word(g_ram, ring, kRingDataEnd) - ring_word(g_ram, ring, kRingData);
    // A freshly constructed ring of 512 packets spans 512 * 2048 bytes, so held becomes 512 - 512
    // = 0. A packet size of 0 skips the division and marks the ring full.
    set_ring_word(g_ram, ring, kRingHeld, capacity - (psize ? span / psize : 0));
    set_ring_word(g_ram, ring, kRingMpeg, mpeg);
  }
  // The handle is the guest address of the small block written below, and mpeg_find matches on it.
  u32 handle = data + 48;
  store<u32>(g_ram, mpeg, handle);
  guest_write(g_ram, data + 48, "LIBMPEG", 8);
  guest_write(g_ram, data + 56, "001", 4);
  store<u32>(g_ram, data + 60, 0xFFFFFFFF);
  if (ring) {
    store<u32>(g_ram, data + 64, ring);
    store<u32>(g_ram, data + 68, ring_word(g_ram, ring, kRingDataEnd));
  }
  MpegInstance* inst = nullptr;
  for (MpegInstance& i : g_mpeg) {
    if (!i.in_use) {
      inst = &i;
      break;
    }
  }
  if (!inst) return kMpegErrorNoMemory;
  std::memset(inst, 0, sizeof *inst);
  inst->in_use = 1;
  movie_context_opened();
  inst->handle = handle;
  inst->ring = ring;
  inst->frame_width = width;
  // 3 is 8888 in the numbering h264_convert_420 uses.
  inst->pixel_format = 3;
  hle_log("[hle] sceMpegCreate(mpeg=%08x, ring=%08x, fw=%u)", mpeg, ring, width);
  return 0;
}

//  -> int sceMpegDelete(SceMpeg* mpeg);
OS_HANDLER(sceMpegDelete, s32, u32 mpeg) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  hle_log("[hle] sceMpegDelete(mpeg=%08x)", mpeg);
  if (!inst) return kMpegErrorNoInstance;
  teardown(inst);
  return 0;
}

//  -> int sceMpegQueryStreamOffset(SceMpeg* mpeg, void* header, u32* offset);
OS_HANDLER(sceMpegQueryStreamOffset, s32, u32 mpeg, u32 header, Ptr<u32> result) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!header || !inst || !result) return kMpegErrorNoInstance;
  analyze(inst, g_ram, header, true);
  u32 rc = 0, offset = inst->stream_offset;
  // The magic is tested before the version and the offset last, so the first mismatch decides the
  // error. An offset of 2048 passes; 0 or 3000 is a bad header. On error the game's result word is
  // set to 0.
  if (!is_psmf(*inst)) {
    rc = kMpegErrorBadHeader;
  } else if (inst->version_index < 0) {
    rc = kMpegErrorBadVersion;
  } else if (offset == 0 || offset % kMpegPacketSize != 0) {
    rc = kMpegErrorBadHeader;
  }
  store<u32>(g_ram, result, rc ? 0 : offset);
  hle_log("[hle] sceMpegQueryStreamOffset(mpeg=%08x, header=%08x) = %08x offset=%u", mpeg, header, rc, offset);
  return rc;
}

//  -> int sceMpegQueryStreamSize(void* header, u32* size);
OS_HANDLER(sceMpegQueryStreamSize, s32, u32 header, Ptr<u32> result) {
  if (!header || !result) return kMpegErrorNoInstance;
  // A scratch instance takes the fields because this call has no instance argument, and so a live
  // movie's pacing isn't reset.
  MpegInstance scratch{};
  analyze(&scratch, g_ram, header, false);
  bool ok = is_psmf(scratch) && scratch.stream_offset % kMpegPacketSize == 0;
  store<u32>(g_ram, result, ok ? scratch.stream_size : 0);
  hle_log("[hle] sceMpegQueryStreamSize(header=%08x) size=%u", header, scratch.stream_size);
  return ok ? 0 : kMpegErrorBadHeader;
}

//  -> int sceMpegRegistStream(SceMpeg* mpeg, int type, int number);
OS_HANDLER(sceMpegRegistStream, u32, u32 mpeg, u32 type, u32 number) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  u32 handle = s_next_stream_handle++;
  for (MpegStream& s : inst->streams) {
    if (!s.in_use) {
      s = {1, type, number, handle};
      break;
    }
  }
  hle_log("[hle] sceMpegRegistStream(mpeg=%08x, type=%u, num=%u) = %u", mpeg, type, number, handle);
  return handle;
}

//  -> int sceMpegUnRegistStream(SceMpeg* mpeg, SceMpegStream* stream);
OS_HANDLER(sceMpegUnRegistStream, s32, u32 mpeg, u32 stream) {
  if (MpegInstance* inst = mpeg_find(g_ram, mpeg)) {
    for (MpegStream& s : inst->streams)
      if (s.in_use && s.handle == stream) s = {};
  }
  return 0;
}

//  -> int sceMpegMallocAvcEsBuf(SceMpeg* mpeg);
OS_HANDLER(sceMpegMallocAvcEsBuf, s32, u32 mpeg) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  // The "buffers" are tokens 1 and 2, not guest addresses; 0 means both are taken. sceMpegInitAu
  // uses the tokens to tell video from audio.
  u32 got = 0;
  for (u32 i = 0; i < 2 && !got; ++i) {
    if (!inst->es_buffer_used[i]) {
      inst->es_buffer_used[i] = 1;
      got = i + 1;
    }
  }
  return got;
}

//  -> int sceMpegFreeAvcEsBuf(SceMpeg* mpeg, void* buffer);
OS_HANDLER(sceMpegFreeAvcEsBuf, s32, u32 mpeg, u32 buffer) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  if (buffer == 1 || buffer == 2) inst->es_buffer_used[buffer - 1] = 0;
  return 0;
}

//  -> int sceMpegQueryAtracEsSize(SceMpeg* mpeg, int* es_size, int* out_size);
OS_HANDLER(sceMpegQueryAtracEsSize, s32, u32 mpeg, Ptr<s32> es_size, Ptr<s32> out_size) {
  if (!mpeg_find(g_ram, mpeg)) return kMpegErrorNoInstance;
  if (es_size) store<u32>(g_ram, es_size, 2112);
  if (out_size) store<u32>(g_ram, out_size, 8192);
  return 0;
}

//  -> int sceMpegInitAu(SceMpeg* mpeg, void* es_buffer, SceMpegAu* au);
OS_HANDLER(sceMpegInitAu, s32, u32 mpeg, u32 buf, u32 au) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  // Only a token currently handed out counts as video; any other value sets up an audio unit, with
  // its second stamp at -1 and a size of 2112.
  bool video = (buf == 1 || buf == 2) && inst->es_buffer_used[buf - 1];
  u32 words[6] = {0, 0, 0, 0, 0, 2048};
  if (!video) {
    words[2] = words[3] = 0xFFFFFFFF;
    words[5] = 2112;
  }
  for (int i = 0; i < 6; ++i) store<u32>(g_ram, au + 4 * i, words[i]);
  return 0;
}

//  -> int sceMpegRingbufferAvailableSize(SceMpegRingbuffer* ring);
OS_HANDLER(sceMpegRingbufferAvailableSize, s32, u32 ring) {
  return ring ? ring_word(g_ram, ring, kRingCapacity) - ring_word(g_ram, ring, kRingHeld) : 0;
}

//  -> int sceMpegRingbufferPut(SceMpegRingbuffer* ring, int wanted, int available);
OS_HANDLER_CTX(sceMpegRingbufferPut, s32, u32 ring, u32 wanted, u32 available) {
  if (ring == 0 || s32(wanted) <= 0) return 0;
  MpegInstance* inst = mpeg_find(g_ram, ring_word(g_ram, ring, kRingMpeg));
  u32 capacity = ring_word(g_ram, ring, kRingCapacity);
  u32 held = ring_word(g_ram, ring, kRingHeld);
  u64 n = std::min(wanted, available);
  // With 500 of 512 packets held, a request for 32 is cut to 12. A capacity of 0 always ends with
  // n = 0 and returns below, which keeps the modulo by capacity from dividing by zero.
  if (u64(held) + n > capacity) n = held < capacity ? capacity - held : 0;
  if (n == 0) {
    mpeg_delay(kDelayAu);
    return 0;
  }
  u32 psize = ring_word(g_ram, ring, kRingPacketSize);
  if (psize == 0) psize = kMpegPacketSize;
  u32 data = ring_word(g_ram, ring, kRingData);
  u32 callback = ring_word(g_ram, ring, kRingCallback);
  u32 arg = ring_word(g_ram, ring, kRingArg);
  u32 position = ring_word(g_ram, ring, kRingWrite) % capacity;
  u64 put = 0;
  while (put < n) {
    // A run stops at the end of the ring so the callback sees contiguous memory: 32 packets at
    // position 500 of 512 go as 12 there, then 20 at position 0.
    u32 run = u32(std::min<u64>(n - put, capacity - position));
    u32 destination = data + position * psize;
    // Without a callback the run counts as filled, with whatever the guest memory already holds.
    s32 got = callback ? call_fill(ctx, g_ram, callback, destination, run, arg) : s32(run);
    if (inst && !inst->in_use) inst = nullptr;  // the game deleted its instance meanwhile
    // A callback error reaches the game only if nothing was put yet; after that the packets
    // already taken are reported instead.
    if (got < 0) {
      if (put == 0) return u32(got);
      break;
    }
    if (got == 0) break;
    // The callback's count is clamped to the run, so a larger answer can't push the position or
    // the demultiplexer past it.
    u32 k = std::min(u32(got), run);
    if (inst && !mpeg_nodemux()) demux_run(inst, g_ram, destination, u32(u64(k) * psize));
    position = (position + k) % capacity;
    put += k;
    if (u32(got) < run) break;
  }
  if (put) {
    set_ring_word(g_ram, ring, kRingHeld, held + u32(put));
    set_ring_word(g_ram, ring, kRingTotal, ring_word(g_ram, ring, kRingTotal) + u32(put));
    set_ring_word(g_ram, ring, kRingWrite, position);
    // The callback may have deleted the instance (it runs game code).
    if (inst && inst->in_use) inst->packets_put += u32(put);
  }
  if (mpeg_log_enabled())
    hle_log("[hle] MpegRingbufferPut want=%u -> %u avail=%u/%u", wanted, u32(put), held + u32(put), capacity);
  return u32(put);
}

//  -> int sceMpegGetAvcAu(SceMpeg* mpeg, SceMpegStream* stream, SceMpegAu* au, int* attr);
OS_HANDLER(sceMpegGetAvcAu, s32, u32 mpeg, u32 stream, u32 au, Ptr<s32> attr) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst || !inst->ring) return kMpegErrorNoInstance;
  const u32 ring = inst->ring;
  u32 held = ring_word(g_ram, ring, kRingHeld);
  // Needs a known packet count, all of it put and the ring drained. The flag then persists until a
  // flush or a new header analysis clears it.
  if (inst->packets_expected && inst->packets_put >= inst->packets_expected && held == 0) inst->end_of_stream = 1;
  if (ring_word(g_ram, ring, kRingTotal) == 0 || held == 0) {
    write_stamps(g_ram, au, -1, -1);
    mpeg_delay(kDelayNoAu);
    return kMpegErrorNoAu;
  }
  s64 pts = inst->first_ts + inst->video_time;
  // The decode stamp is one frame before the presentation stamp: 90000 pairs with 86997.
  write_stamps(g_ram, au, pts, pts - kVideoTick);
  store<u32>(g_ram, au + 16, stream_number(inst, stream));
  // The fraction carries over between frames. At 0x28000 the first call drains 2 packets and keeps
  // 0x8000, the next reaches 0x30000 and drains 3, so 5 go in two frames. A rate of 0 means no
  // header was analyzed yet.
  u32 step = (inst->drain_rate ? inst->drain_rate : kDefaultDrain) + inst->drain_fraction;
  inst->drain_fraction = step & 0xFFFF;
  u32 whole = step >> 16;
  set_ring_word(g_ram, ring, kRingHeld, held > whole ? held - whole : 0);
  if (attr) store<u32>(g_ram, attr, 1);
  // Taken before the delay, as the instance may be gone once the thread resumes.
  const u32 answer = inst->end_of_stream ? kMpegErrorNoAu : 0;
  mpeg_delay(kDelayAu);
  return answer;
}

//  -> int sceMpegGetAtracAu(SceMpeg* mpeg, SceMpegStream* stream, SceMpegAu* au, int* attr);
OS_HANDLER(sceMpegGetAtracAu, s32, u32 mpeg, u32 stream, u32 au, Ptr<s32> attr) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst || !inst->ring) return kMpegErrorNoInstance;
  const u32 ring = inst->ring;
  // Needs packets held, as the video call does, but doesn't lower the count: draining is left to
  // sceMpegGetAvcAu, so audio requests don't speed up the movie's pace.
  if (ring_word(g_ram, ring, kRingTotal) == 0 || ring_word(g_ram, ring, kRingHeld) == 0) {
    write_stamps(g_ram, au, -1, -1);
    mpeg_delay(kDelayNoAu);
    return kMpegErrorNoAu;
  }
  s64 pts = inst->first_ts + inst->audio_time;
  write_stamps(g_ram, au, pts, pts);
  store<u32>(g_ram, au + 16, stream_number(inst, stream));
  store<u32>(g_ram, au + 20, 2112);
  if (attr) store<u32>(g_ram, attr, 0);
  mpeg_delay(kDelayAu);
  return 0;
}

//  -> int sceMpegFlushAllStream(SceMpeg* mpeg);
OS_HANDLER(sceMpegFlushAllStream, s32, u32 mpeg) {
  if (MpegInstance* inst = mpeg_find(g_ram, mpeg)) {
    // Empties the audio FIFO by its indexes and keeps its memory. The ring's held count and
    // packets_put are untouched.
    inst->audio_fill = inst->audio_read = 0;
    inst->end_of_stream = 0;
  }
  return 0;
}
