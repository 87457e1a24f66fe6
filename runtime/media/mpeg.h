// The MPEG service (sceMpeg): up to 8 movie instances, each over a ring buffer of 2048-byte
// program-stream packets that the game fills through a callback of its own. Every run of
// packets put is demultiplexed at once (mpeg_demux.cpp): video to the instance's H.264
// decoder, audio to its audio FIFO. The access-unit calls only synthesise time stamps and
// drain the ring buffer at the movie's rate.
//
//   mpeg.cpp          instances, stream header, ring buffer, streams, access units
//   mpeg_demux.cpp    demux_run, afifo_append, sceMpegAtracDecode
//   video_surface.cpp sceMpegAvcDecode, movie surfaces, mpeg_video_surface / _copy
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/media/at3_decoder.h"
#include "runtime/media/h264.h"

inline constexpr int kMpegInstances = 8;
inline constexpr int kMpegStreams = 8;
inline constexpr int kMpegSurfaces = 8;
inline constexpr u32 kMpegPacketSize = 2048;
inline constexpr u32 kMpegAudioFifoSize = 0x100000;

inline constexpr u32 kMpegErrorNoMemory = 0x80610022;
inline constexpr u32 kMpegErrorNullRing = 0x80020003;
inline constexpr u32 kMpegErrorBadHeader = 0x806100FE;
inline constexpr u32 kMpegErrorBadVersion = 0x806100A0;
inline constexpr u32 kMpegErrorNoAu = 0x80618001;
inline constexpr u32 kMpegErrorNoInstance = 0xFFFFFFFF;

// A decoded movie frame in guest memory.
struct MpegSurface {
  u32 address;  // 0: free slot
  u32 stride;   // pixels
  u32 pixel_format;
  u32 width;   // visible part: at most the stride
  u32 height;  // at most 272
};

struct MpegStream {
  u32 in_use;
  u32 type;
  u32 number;
  u32 handle;
};

struct MpegInstance {
  u32 in_use;
  u32 handle;  // the value stored in the game's MPEG handle word
  u32 ring;    // guest MpegRingbuffer, 0 when none
  u32 magic, version;
  s32 version_index;
  u32 stream_offset, stream_size;
  s64 first_ts, last_ts;  // 90 kHz
  s64 video_time;
  s64 audio_time;
  u32 end_of_stream;
  u32 packets_expected;
  u32 packets_put;
  u32 drain_rate;      // packets per video frame, 16.16
  u32 drain_fraction;  // carried low 16 bits
  u32 frame_width;
  u32 pixel_format;
  u32 es_buffer_used[2];
  MpegStream streams[kMpegStreams];
  H264Decoder* decoder;
  u32 decoder_tried;
  u32 frames_decoded;
  MpegSurface surfaces[kMpegSurfaces];
  u32 surface_cursor;
  u8* last_frame;  // copy of the last delivered frame
  u32 last_frame_bytes;
  u32 last_frame_stride;
  u32 last_frame_format;
  At3Decoder* audio_decoder;
  u8* audio_fifo;  // kMpegAudioFifoSize bytes once allocated
  u32 audio_fill;
  u32 audio_read;
};

extern MpegInstance g_mpeg[kMpegInstances];

// The instance whose handle equals the word at the guest address mpeg_addr; null for 0 or
// when none matches.
MpegInstance* mpeg_find(u8* ram, u32 mpeg_addr);
// Delays the calling guest thread by us microseconds of emulated time.
void mpeg_delay(u64 us);
// Total delay charged by the service since the last mpeg_reset (tests).
u64 mpeg_delay_charged_us();
// Tears every instance down and forgets the cached switches and the stream-handle counter
// (tests).
void mpeg_reset();
// KESTRIN_MPEGLOG / KESTRIN_NODEMUX, read once (any value, even empty, counts as set).
bool mpeg_log_enabled();
bool mpeg_nodemux();

// ---- mpeg_demux.cpp -----------------------------------------------------------------------
// Scans the guest bytes [start, start + length) as a program stream: video payloads to the
// instance's decoder (created on first use), private-stream-1 payloads to its audio FIFO.
void demux_run(MpegInstance* inst, u8* ram, u32 start, u32 length);
// Appends count guest bytes to the audio FIFO; a payload that does not fit is dropped whole.
void afifo_append(MpegInstance* inst, u8* ram, u32 source, u32 count);

// ---- video_surface.cpp --------------------------------------------------------------------
// 1 and the frame's visible size when a live instance that has delivered a frame holds a
// surface at address (low 29 bits) with this pixel format and stride; else 0.
int mpeg_video_surface(u32 address, u32 pixel_format, u32 stride, u32* width, u32* height);
// After a DMA copy: moves a surface along with a copy of its whole frame and frees every
// surface the copy overwrote. Returns the height of the surface recorded at destination, or 0.
u32 mpeg_video_copy(u32 destination, u32 source, u32 size);
