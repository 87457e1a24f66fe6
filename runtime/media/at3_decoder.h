// The ATRAC3 / ATRAC3plus decoder wrapper used by the ATRAC service and the movie audio.
// It hands out opaque handles and always writes interleaved stereo s16.
#pragma once
#include "runtime/core/types.h"

struct At3Decoder;

// The codec behind the wrapper. The default is libavcodec's; tests put a fake in its place.
struct At3Codec {
  // Opens a decoder; returns an opaque state or null when the decoder refuses.
  void* (*open)(u32 plus, const u8* extradata, int extradata_len, int channels, int block_align);
  // Decodes one coded frame into planar float channels (at most 2 are read). Returns samples
  // per channel and sets *channels_out, 0 when the frame gave none, -1 on a decoder error.
  int (*decode)(void* state, const u8* data, int size, const float* planes[2], int* channels_out);
  void (*flush)(void* state);
  void (*close)(void* state);
};

// Replaces the codec (null restores libavcodec's). Handles opened before keep their codec.
void at3_set_codec(const At3Codec* codec);

int at3_available();
At3Decoder* at3_open(u32 plus, const u8* extradata, int extradata_len, int channels, int block_align);
// Decodes one frame into `output` (interleaved stereo s16, at most max_samples per channel).
// Returns samples per channel written, 0 when the frame gave none, -1 on a null handle or data,
// a size not above 0 or a decoder error.
int at3_decode_frame(At3Decoder* dec, const u8* data, int size, s16* output, int max_samples);
void at3_flush(At3Decoder* dec);
void at3_close(At3Decoder* dec);

// The sink for the decoders' log: "[at3] error: …" / "[at3] warn: …" on standard error;
// information, verbose, debug and trace messages are dropped. Installed as libavutil's log
// callback on the first at3_open.
void at3_log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Installs the one libavutil log callback of the process (once): "[at3]" lines, and "[h264]"
// lines for messages whose context is an H.264 decoder.
void media_av_log_install();
