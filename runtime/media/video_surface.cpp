// Movie frames into the game's buffers (sceMpegAvcDecode) and the surface records that tell
// presentation and the texture cache which guest buffers hold a movie frame.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/media/mpeg.h"

namespace {

constexpr u32 kFrameRows = 272;
constexpr u32 kDefaultStride = 512;
constexpr u32 kMaxStride = 2048;

u32 bytes_per_pixel(u32 format) { return format == 3 ? 4 : 2; }
// Computed in 64 bits so that the product cannot wrap; a 512-pixel stride with 272 rows in format
// 3 gives 557,056 bytes.
u64 surface_bytes(const MpegSurface& s) { return u64(s.stride) * s.height * bytes_per_pixel(s.pixel_format); }

// Zero-fills [addr, addr + n) cut at the end of guest RAM.
void guest_zero(u8* ram, u32 addr, u32 n) {
  u32 at = addr & kGuestAddrMask;
  std::memset(ram + at, 0, std::min<u64>(n, u64(kGuestRamSize) - at));
}

// Picks the record for a frame: the one already at that address, else a free one (address 0), else
// the next in rotation by surface_cursor, whose old surface is forgotten.
void record_surface(MpegInstance* inst, const MpegSurface& s) {
  MpegSurface* slot = nullptr;
  for (MpegSurface& x : inst->surfaces)
    if (x.address == s.address) slot = &x;
  for (MpegSurface& x : inst->surfaces) {
    if (slot) break;
    if (x.address == 0) slot = &x;
  }
  if (!slot) slot = &inst->surfaces[inst->surface_cursor++ % kMpegSurfaces];
  *slot = s;
}

}  // namespace

//  -> int sceMpegAvcDecode(SceMpeg* mpeg, SceMpegAu* au, int width, void** buffer, int* result);
OS_HANDLER(sceMpegAvcDecode, s32, u32 mpeg, u32 au, u32 width, Ptr<u32> buffer, Ptr<s32> status) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  if (width < 1 || width > kMaxStride) width = inst->frame_width ? inst->frame_width : kDefaultStride;
  // A creation width beyond any real buffer is read as the default one throughout, so the
  // frame never spans more than the bytes checked below.
  if (width > kMaxStride) width = kDefaultStride;
  u32 destination = buffer ? load<u32>(g_ram, buffer) : 0;
  // Advances on each call that finds its instance, whether or not a picture comes out.
  inst->video_time += 3003;
  u32 format = inst->pixel_format;
  // Fits in 32 bits: the widest case, 2048 pixels at 4 bytes, is 2,228,224 bytes.
  u32 bytes = width * kFrameRows * bytes_per_pixel(format);

  int got = 0;
  // The full 272 rows must fit in guest RAM before the decoder may write there. The sum is taken
  // in 64 bits so it cannot wrap past the check.
  if (inst->decoder && destination && u64(destination & kGuestAddrMask) + bytes <= kGuestRamSize) {
    // An expected count of 0 never starts draining, however many packets were put.
    bool drain = inst->packets_expected && inst->packets_put >= inst->packets_expected;
    got = h264_frame(inst->decoder, drain, destination, width, format);
    bool have_frame = true;
    if (got > 0) {
      // Keeps a copy of each new picture, so that a later call that yields none can show it again.
      u8* copy = static_cast<u8*>(std::realloc(inst->last_frame, bytes));
      if (copy) {
        inst->last_frame = copy;
        inst->last_frame_bytes = bytes;
        std::memcpy(copy, guest_ptr(g_ram, destination), bytes);
      } else {
        // A failed realloc leaves the old block allocated, so it is freed here. Clearing the
        // pointer also stops the repeat branch from showing an outdated picture.
        std::free(inst->last_frame);
        inst->last_frame = nullptr;
        inst->last_frame_bytes = 0;
      }
      inst->last_frame_stride = width;
      inst->last_frame_format = format;
      ++inst->frames_decoded;
    } else if (inst->last_frame && inst->last_frame_bytes == bytes && inst->last_frame_stride == width &&
               inst->last_frame_format == format) {
      std::memcpy(guest_ptr(g_ram, destination), inst->last_frame, bytes);  // the previous frame stays
    } else {
      have_frame = false;
    }
    if (have_frame) {
      s32 w = 480, h = 272;
      h264_frame_dimensions(inst->decoder, &w, &h);
      // The recorded size is cut to the stride and to 272 rows, while the stride keeps the full
      // width: a 480x272 movie at width 512 is recorded as 480x272.
      record_surface(inst,
                     {destination, width, format, std::min<u32>(u32(w), width), std::min<u32>(u32(h), kFrameRows)});
    }
  }
  if (!(got > 0)) {
    // Until the first picture is decoded the buffer is zeroed; after that, a call with nothing to
    // show leaves its contents alone.
    if (inst->frames_decoded == 0 && destination) guest_zero(g_ram, destination, bytes);
    if (destination) ge_backend_note_write(destination, bytes);
  } else {
    ge_backend_note_write(destination, bytes);
  }
  if (status) store<u32>(g_ram, status, 1);
  if (mpeg_log_enabled())
    hle_log("[hle] MpegAvcDecode buf=%08x got=%d frames=%d", destination, got, inst->frames_decoded);
  return 0;
}

//  -> int sceMpegAvcDecodeStop(SceMpeg* mpeg, int width, void* buffer, int* status);
OS_HANDLER(sceMpegAvcDecodeStop, s32, u32 mpeg, u32 width, u32 buffer, Ptr<s32> status) {
  if (status) store<u32>(g_ram, status, 0);
  return 0;
}

//  -> int sceMpegAvcDecodeFlush(SceMpeg* mpeg);
OS_HANDLER(sceMpegAvcDecodeFlush, s32, u32 mpeg) { return 0; }

// Returns 1 when a movie frame is recorded at this address with exactly this format and stride,
// and writes its size through the non-null pointers. Addresses are compared under kGuestAddrMask,
// so aliases of one buffer match. On 0 the outputs are untouched.
int mpeg_video_surface(u32 address, u32 pixel_format, u32 stride, u32* width, u32* height) {
  if (address == 0 || stride == 0) return 0;
  for (const MpegInstance& inst : g_mpeg) {
    if (!inst.in_use || inst.frames_decoded == 0) continue;
    for (const MpegSurface& s : inst.surfaces) {
      if (s.address == 0 || (s.address & kGuestAddrMask) != (address & kGuestAddrMask)) continue;
      if (s.pixel_format != pixel_format || s.stride != stride) continue;
      if (width) *width = s.width;
      if (height) *height = s.height;
      return 1;
    }
  }
  return 0;
}

// Carries the surface record along with a guest memory copy; no pixels are moved here. The order
// matters: the source record is found first, then records the copy overwrites are dropped, then
// the destination is recorded. Returns the frame's height, or 0 when the copy held no whole movie
// frame.
u32 mpeg_video_copy(u32 destination, u32 source, u32 size) {
  MpegInstance* owner = nullptr;
  MpegSurface match{};
  for (MpegInstance& inst : g_mpeg) {
    if (!inst.in_use || inst.frames_decoded == 0) continue;
    for (const MpegSurface& s : inst.surfaces) {
      if (s.address == 0 || (s.address & kGuestAddrMask) != (source & kGuestAddrMask)) continue;
      if (surface_bytes(s) > size) continue;
      owner = &inst;
      // Taken by value, because the loop below may clear the source's own record when the two
      // ranges overlap.
      match = s;
    }
  }
  u64 d0 = destination & kGuestAddrMask, d1 = d0 + size;
  for (MpegInstance& inst : g_mpeg) {
    for (MpegSurface& s : inst.surfaces) {
      if (s.address == 0) continue;
      u64 s0 = s.address & kGuestAddrMask, s1 = s0 + surface_bytes(s);
      // Both ranges exclude their end, so a surface that stops exactly where the destination
      // starts is kept.
      if (s0 < d1 && d0 < s1) s = {};
    }
  }
  if (!owner) return 0;
  MpegSurface moved = match;
  moved.address = destination;
  MpegSurface* slot = nullptr;
  for (MpegSurface& x : owner->surfaces) {
    if (x.address == 0) {
      slot = &x;
      break;
    }
  }
  if (!slot) slot = &owner->surfaces[owner->surface_cursor++ % kMpegSurfaces];
  *slot = moved;
  return moved.height;
}
