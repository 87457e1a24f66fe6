/*
 * Turns coded ATRAC3 and ATRAC3plus frames into interleaved 16-bit stereo through a replaceable
 * table of codec functions. at3_open asks the current table for a state and wraps it in a handle;
 * decode, flush and close then go through the table stored in that handle. The default table
 * drives libavcodec: a frame is copied into a packet, sent, and received as float planes, which
 * at3_decode_frame clamps and interleaves. Library messages pass through one process-wide callback
 * that sorts them by decoder.
 */
#include "runtime/media/at3_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/media/h264.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

// The codec pointer is kept with the state it created, so at3_set_codec cannot pair an open state
// with another table's functions.
struct At3Decoder {
  const At3Codec* codec;
  void* state;
  int channels;
};

namespace {

// ---- libavcodec -----------------------------------------------------------------------

struct FfState {
  AVCodecContext* ctx;
  AVPacket* packet;
  AVFrame* frame;
};

void at3_vlog(int level, const char* fmt, va_list ap) {
  // Information, verbose, debug and trace.
  if (level == AV_LOG_INFO || level == AV_LOG_VERBOSE || level == AV_LOG_DEBUG || level == AV_LOG_TRACE) return;
  // A message beyond 511 characters is cut here.
  char msg[512];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  size_t n = std::strlen(msg);
  while (n > 0 && msg[n - 1] == '\n') msg[--n] = 0;  // the line gets exactly one newline
  std::fprintf(stderr, "[at3] %s: Atrac3/3+: %s\n", level == AV_LOG_ERROR ? "error" : "warn", msg);
}

// One log callback serves every libavcodec decoder of the process: messages of the H.264
// decoder become "[h264]" lines, all others "[at3]" lines.
void ff_log_callback(void* avcl, int level, const char* fmt, va_list ap) {
  if (avcl) {
    // libavutil passes a context whose first member is an AVClass pointer. Only a match with the
    // codec context class makes the cast to AVCodecContext below valid.
    const AVClass* cls = *static_cast<const AVClass* const*>(avcl);
    if (cls && cls == avcodec_get_class()) {
      const auto* ctx = static_cast<const AVCodecContext*>(avcl);
      if (ctx->codec_id == AV_CODEC_ID_H264) {
        h264_vlog(level, fmt, ap);
        return;
      }
    }
  }
  at3_vlog(level, fmt, ap);
}

// Also cleans up a half-built state from ff_open, since the libav free calls accept null members.
void ff_close(void* p) {
  auto* s = static_cast<FfState*>(p);
  if (!s) return;
  avcodec_free_context(&s->ctx);
  av_packet_free(&s->packet);
  av_frame_free(&s->frame);
  delete s;
}

void* ff_open(u32 plus, const u8* extradata, int extradata_len, int channels, int block_align) {
  // Installed before the codec is opened, so that messages from opening already take the right
  // form.
  media_av_log_install();
  const AVCodec* codec = avcodec_find_decoder(plus ? AV_CODEC_ID_ATRAC3P : AV_CODEC_ID_ATRAC3);
  if (!codec) return nullptr;
  auto* s = new FfState{};
  s->ctx = avcodec_alloc_context3(codec);
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->ctx || !s->packet || !s->frame) {
    ff_close(s);
    return nullptr;
  }
  av_channel_layout_default(&s->ctx->ch_layout, channels);
  s->ctx->sample_rate = 44100;
  s->ctx->block_align = block_align;
  if (!plus && extradata && extradata_len > 0) {
    // The zeroed allocation supplies the padding libavcodec requires after the data. The context
    // owns the block from here on, and avcodec_free_context releases it.
    s->ctx->extradata = static_cast<u8*>(av_mallocz(size_t(extradata_len) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!s->ctx->extradata) {
      ff_close(s);
      return nullptr;
    }
    std::memcpy(s->ctx->extradata, extradata, size_t(extradata_len));
    s->ctx->extradata_size = extradata_len;
  }
  if (avcodec_open2(s->ctx, codec, nullptr) < 0) {
    ff_close(s);
    return nullptr;
  }
  return s;
}

int ff_decode(void* p, const u8* data, int size, const float* planes[2], int* channels_out) {
  auto* s = static_cast<FfState*>(p);
  // The decoders may read past the frame: give them a padded copy.
  if (av_new_packet(s->packet, size) < 0) return -1;
  std::memcpy(s->packet->data, data, size_t(size));
  int rc = avcodec_send_packet(s->ctx, s->packet);
  // The decoder holds its own reference to what it accepted, so the packet can be emptied on
  // success and failure alike.
  av_packet_unref(s->packet);
  if (rc < 0) return -1;
  rc = avcodec_receive_frame(s->ctx, s->frame);
  // The decoder wants more input before it gives a frame; that is no error.
  if (rc == AVERROR(EAGAIN)) return 0;
  if (rc < 0) return -1;
  int channels = s->frame->ch_layout.nb_channels;
  if (s->frame->format != AV_SAMPLE_FMT_FLTP || channels < 1) return -1;
  // The planes point into s->frame and hold only until the next decode or close, so the caller
  // must convert them at once.
  planes[0] = reinterpret_cast<const float*>(s->frame->extended_data[0]);
  planes[1] = channels >= 2 ? reinterpret_cast<const float*>(s->frame->extended_data[1]) : nullptr;
  *channels_out = channels;
  return s->frame->nb_samples;
}

void ff_flush(void* p) { avcodec_flush_buffers(static_cast<FfState*>(p)->ctx); }

const At3Codec k_ffmpeg_codec = {ff_open, ff_decode, ff_flush, ff_close};
const At3Codec* s_codec = &k_ffmpeg_codec;

s16 to_s16(float f) {
  float v = f * 32767.0f;
  // The range tests come before the cast because converting an out-of-range float is undefined.
  // 0.5 gives 16383.5 and is cut to 16383; 1.5 is held at 32767.
  if (!(v >= -32768.0f)) return -32768;  // NaN lands here too
  if (v > 32767.0f) return 32767;
  return static_cast<s16>(std::trunc(v));
}

}  // namespace

void at3_set_codec(const At3Codec* codec) { s_codec = codec ? codec : &k_ffmpeg_codec; }

int at3_available() { return 1; }

At3Decoder* at3_open(u32 plus, const u8* extradata, int extradata_len, int channels, int block_align) {
  void* state = s_codec->open(plus, extradata, extradata_len, channels, block_align);
  if (!state) return nullptr;
  return new At3Decoder{s_codec, state, channels};
}

int at3_decode_frame(At3Decoder* dec, const u8* data, int size, s16* output, int max_samples) {
  if (!dec || !data || size <= 0) return -1;
  const float* planes[2] = {nullptr, nullptr};
  int channels = 0;
  int n = dec->codec->decode(dec->state, data, size, planes, &channels);
  if (n <= 0) return n;
  // Samples beyond the caller's room are dropped, not kept for the next call.
  n = std::min(n, max_samples);
  const float* left = planes[0];
  // Mono is doubled onto both sides. A handle opened with one channel does so even if the codec
  // returns two.
  const float* right = (dec->channels >= 2 && channels >= 2 && planes[1]) ? planes[1] : planes[0];
  for (int i = 0; i < n; ++i) {
    output[2 * i] = to_s16(left[i]);
    output[2 * i + 1] = to_s16(right[i]);
  }
  return n;
}

void at3_flush(At3Decoder* dec) {
  if (dec) dec->codec->flush(dec->state);
}

void at3_close(At3Decoder* dec) {
  if (!dec) return;
  dec->codec->close(dec->state);
  delete dec;
}

void media_av_log_install() {
  static bool s_log_installed = false;
  if (!s_log_installed) {
    av_log_set_callback(ff_log_callback);
    s_log_installed = true;
  }
}

void at3_log(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  at3_vlog(level, fmt, ap);
  va_end(ap);
}
