#include "runtime/media/h264.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/media/at3_decoder.h"
#include "runtime/platform/switches.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

constexpr u32 kEsInitialCapacity = 64 * 1024;
// The elementary-stream buffer never grows past this: a stream that is fed and never
// decoded loses bytes rather than taking the host's memory.
constexpr u32 kEsMaxCapacity = 64 * 1024 * 1024;
constexpr u32 kCompactAt = 1024 * 1024;     // consumed bytes before the buffer is compacted
constexpr u32 kPendingLimit = 1024 * 1024;  // pending bytes that make a unit without its end
constexpr s64 kFrameDuration = 333667;      // one frame at 29.97 fps, in 100 ns
constexpr int kMaxRounds = 4096;

}  // namespace

struct H264Decoder {
  // The platform decoder (libavcodec), a held frame and the packet used for input.
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool frame_held = false;  // a received frame not yet delivered (after a stream change)
  u32 failed = 0;
  s32 width = 0, height = 0, stride = 0;
  u32 drained = 0;
  u8* es = nullptr;
  u32 fill = 0, capacity = 0, parse = 0;
  u32 aud_seen = 0;
  s64 sample_time = 0;
};

namespace {

int s_units_logged = 0;

// ---- the platform decoder: create, submit, fetch, drain, destroy --------------------------

enum class Output { kFrame, kNeedInput, kStreamChange, kError };
enum class Input { kTaken, kRefused, kError };

void codec_destroy(H264Decoder* d) {
  avcodec_free_context(&d->ctx);
  av_packet_free(&d->packet);
  av_frame_free(&d->frame);
}

bool codec_create(H264Decoder* d) {
  media_av_log_install();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) {
    std::fprintf(stderr, "[h264] H.264 decoder unavailable\n");
    return false;
  }
  d->ctx = avcodec_alloc_context3(codec);
  d->packet = av_packet_alloc();
  d->frame = av_frame_alloc();
  if (!d->ctx || !d->packet || !d->frame) {
    codec_destroy(d);
    return false;
  }
  d->ctx->thread_count = 1;  // frames come out in call order, with no host threads
  if (avcodec_open2(d->ctx, codec, nullptr) < 0) {
    std::fprintf(stderr, "[h264] H.264 decoder unavailable\n");
    codec_destroy(d);
    return false;
  }
  return true;
}

bool frame_is_420(const AVFrame* f) {
  return (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P) && f->data[0] && f->data[1] &&
         f->data[2];
}

// Fetches one frame. A frame whose size differs from the negotiated one is held back and
// reported as a stream change; the next fetch delivers it.
Output codec_output(H264Decoder* d) {
  if (!d->frame_held) {
    int rc = avcodec_receive_frame(d->ctx, d->frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return Output::kNeedInput;
    if (rc < 0) {
      std::fprintf(stderr, "[h264] ProcessOutput hr=0x%08x sample=(nil) status=0\n", u32(rc));
      return Output::kError;
    }
    d->frame_held = true;
    if (d->frame->width != d->width || d->frame->height != d->height) return Output::kStreamChange;
  }
  if (!frame_is_420(d->frame)) {
    std::fprintf(stderr, "[h264] ProcessOutput: frame format %d is not planar 4:2:0\n", d->frame->format);
    return Output::kError;
  }
  return Output::kFrame;
}

Input codec_input(H264Decoder* d, const u8* data, u32 length, s64 time) {
  if (av_new_packet(d->packet, int(length)) < 0) return Input::kError;
  std::memcpy(d->packet->data, data, length);
  d->packet->pts = time;
  d->packet->duration = kFrameDuration;
  int rc = avcodec_send_packet(d->ctx, d->packet);
  if (rc == AVERROR_EOF && d->drained) {
    // More stream after a drain: start the decoder over and take the unit.
    avcodec_flush_buffers(d->ctx);
    d->drained = 0;
    rc = avcodec_send_packet(d->ctx, d->packet);
  }
  av_packet_unref(d->packet);
  if (rc == AVERROR(EAGAIN)) return Input::kRefused;
  if (rc < 0) {
    std::fprintf(stderr, "[h264] ProcessInput hr=0x%08x len=%u\n", u32(rc), length);
    return Input::kError;
  }
  return Input::kTaken;
}

void codec_drain(H264Decoder* d) { avcodec_send_packet(d->ctx, nullptr); }

// The held frame's size becomes the output size.
int set_output_type(H264Decoder* d) {
  if (!d->frame_held || d->frame->width <= 0 || d->frame->height <= 0) return 0;
  d->width = d->frame->width;
  d->height = d->frame->height;
  d->stride = d->frame->linesize[0] > 0 ? d->frame->linesize[0] : d->width;
  return 1;
}

// ---- access units ------------------------------------------------------------------------

bool nal_starts_unit(const H264Decoder* d, const u8* nal) {
  u32 type = nal[0] & 0x1F;
  if (type == 9) return true;
  return !d->aud_seen && (type == 1 || type == 5) && (nal[1] & 0x80);
}

// Position of the first start code at or after `from` whose NAL begins an access unit (the
// leading zero of a four-byte code), or -1. A start code is judged only once the byte after
// its NAL header is in the buffer.
s64 find_unit_start(const H264Decoder* d, u32 from) {
  for (u32 i = from; u64(i) + 4 < d->fill; ++i) {
    if (d->es[i] != 0 || d->es[i + 1] != 0 || d->es[i + 2] != 1) continue;
    if (!nal_starts_unit(d, d->es + i + 3)) continue;
    return (i > from && d->es[i - 1] == 0) ? s64(i) - 1 : s64(i);
  }
  return -1;
}

// Cuts the next access unit [start, end) from the parse position; false when none is ready.
bool next_unit(H264Decoder* d, bool drain, u32* start, u32* end) {
  if (d->fill - d->parse < 3) return false;
  s64 first = find_unit_start(d, d->parse);
  u32 stop;
  if (first < 0) {
    if (!drain || d->fill == d->parse) return false;
    stop = d->fill;
  } else {
    // Skip the start code itself (three bytes past a four-byte code's leading zero is still
    // inside it, so search from the three-byte code).
    u32 code = d->es[first] == 0 && d->es[first + 2] == 0 ? u32(first) + 1 : u32(first);
    s64 next = find_unit_start(d, code + 3);
    if (next >= 0) {
      stop = u32(next);
    } else {
      if (!drain && d->fill - d->parse < kPendingLimit) return false;
      stop = d->fill;
    }
  }
  *start = d->parse;
  *end = stop;
  d->parse = stop;
  return true;
}

// ---- pixels -------------------------------------------------------------------------------

inline u8 clamp255(int v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void h264_convert_420(u8* ram, u32 destination, u32 stride, u32 pixel_format, int width, int height, const u8* y,
                      int y_stride, const u8* u, int u_stride, const u8* v, int v_stride) {
  if (!ram || destination == 0 || pixel_format > 3 || !y || !u || !v) return;
  int rows = std::min(height, 272);
  int cols = std::min<s64>(width, stride);
  if (rows <= 0 || cols <= 0) return;
  u32 bpp = pixel_format == 3 ? 4 : 2;
  u64 base = destination & kGuestAddrMask;
  for (int r = 0; r < rows; ++r) {
    u64 row = base + u64(r) * stride * bpp;
    if (row + u64(cols) * bpp > kGuestRamSize) break;
    u8* out = ram + row;
    const u8* yr = y + s64(r) * y_stride;
    const u8* ur = u + s64(r / 2) * u_stride;
    const u8* vr = v + s64(r / 2) * v_stride;
    for (int j = 0; j < cols; ++j) {
      int c = yr[j] - 16, dd = ur[j / 2] - 128, e = vr[j / 2] - 128;
      u8 R = clamp255((298 * c + 409 * e + 128) >> 8);
      u8 G = clamp255((298 * c - 100 * dd - 208 * e + 128) >> 8);
      u8 B = clamp255((298 * c + 516 * dd + 128) >> 8);
      switch (pixel_format) {
        case 0: {
          u16 p = u16((R >> 3) | ((G >> 2) << 5) | ((B >> 3) << 11));
          std::memcpy(out + j * 2, &p, 2);
          break;
        }
        case 1: {
          u16 p = u16((R >> 3) | ((G >> 3) << 5) | ((B >> 3) << 10) | 0x8000);
          std::memcpy(out + j * 2, &p, 2);
          break;
        }
        case 2: {
          u16 p = u16((R >> 4) | ((G >> 4) << 4) | ((B >> 4) << 8) | 0xF000);
          std::memcpy(out + j * 2, &p, 2);
          break;
        }
        default: {
          u8 px[4] = {R, G, B, 0xFF};
          std::memcpy(out + j * 4, px, 4);
          break;
        }
      }
    }
  }
}

H264Decoder* h264_create() {
  if (switch_value(Switch::KESTRIN_NOH264)) return nullptr;
  auto* d = new H264Decoder{};
  if (!codec_create(d)) {
    delete d;
    return nullptr;
  }
  return d;
}

void h264_feed(H264Decoder* d, const u8* bytes, u32 length) {
  if (!d || d->failed || !bytes || length == 0) return;
  if (!d->aud_seen && length >= 5) {
    for (u32 i = 0; i + 3 < length; ++i) {
      if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 9) {
        d->aud_seen = 1;
        break;
      }
    }
  }
  if (u64(d->fill) + length > d->capacity) {
    u64 cap = d->capacity ? d->capacity : kEsInitialCapacity;
    while (cap < u64(d->fill) + length) cap *= 2;
    if (cap > kEsMaxCapacity) return;
    u8* grown = static_cast<u8*>(std::realloc(d->es, cap));
    if (!grown) return;
    d->es = grown;
    d->capacity = u32(cap);
  }
  std::memcpy(d->es + d->fill, bytes, length);
  d->fill += length;
}

int h264_frame(H264Decoder* d, int drain, u32 destination, u32 stride, u32 pixel_format) {
  if (!d || d->failed) return -1;
  for (int round = 0; round < kMaxRounds; ++round) {
    Output out = codec_output(d);
    if (out == Output::kFrame) {
      const AVFrame* f = d->frame;
      h264_convert_420(g_ram, destination, stride, pixel_format, f->width, f->height, f->data[0], f->linesize[0],
                       f->data[1], f->linesize[1], f->data[2], f->linesize[2]);
      av_frame_unref(d->frame);
      d->frame_held = false;
      return 1;
    }
    if (out == Output::kError) {
      d->failed = 1;
      return -1;
    }
    if (out == Output::kStreamChange) {
      int ok = set_output_type(d);
      std::fprintf(stderr, "[h264] stream change -> renegotiate %s (%dx%d stride %d)\n", ok ? "ok" : "FAILED", d->width,
                   d->height, d->stride);
      if (!ok) {
        d->failed = 1;
        return -1;
      }
    }
    // The decoder wants input (or has just changed its output): offer the next unit.
    u32 start, end;
    if (next_unit(d, drain != 0, &start, &end)) {
      if (s_units_logged < 8) std::fprintf(stderr, "[h264] AU %d: %u bytes\n", s_units_logged++, end - start);
      s64 time = d->sample_time;
      d->sample_time += kFrameDuration;
      Input in = codec_input(d, d->es + start, end - start, time);
      if (in == Input::kRefused) {
        d->parse = start;  // offered again later
      } else if (in == Input::kError) {
        d->failed = 1;
        return -1;
      } else if (d->parse >= kCompactAt) {
        std::memmove(d->es, d->es + d->parse, d->fill - d->parse);
        d->fill -= d->parse;
        d->parse = 0;
      }
      continue;
    }
    if (!drain || d->drained) return 0;
    d->drained = 1;
    codec_drain(d);
  }
  return 0;
}

int h264_frame_dimensions(H264Decoder* d, s32* width, s32* height) {
  if (!d || d->width <= 0 || d->height <= 0) return 0;
  if (width) *width = d->width;
  if (height) *height = d->height;
  return 1;
}

int h264_failed(const H264Decoder* d) { return d && d->failed ? 1 : 0; }

void h264_destroy(H264Decoder* d) {
  if (!d) return;
  codec_destroy(d);
  std::free(d->es);
  delete d;
}

void h264_vlog(int level, const char* fmt, va_list ap) {
  if (level > AV_LOG_WARNING) return;
  char msg[512];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  size_t n = std::strlen(msg);
  while (n > 0 && msg[n - 1] == '\n') msg[--n] = 0;
  std::fprintf(stderr, "[h264] %s: %s\n", level <= AV_LOG_ERROR ? "error" : "warn", msg);
}
