// The H.264 decoder wrapper behind movie video: collects the elementary-stream bytes the
// demultiplexer feeds, cuts them into access units, submits them to the platform decoder one
// at a time as it asks for input, and converts each decoded 4:2:0 frame into a PSP pixel
// format straight into guest memory.
#pragma once
#include <cstdarg>

#include "runtime/core/types.h"

struct H264Decoder;

// A new decoder, or null when KESTRIN_NOH264 is set (read at every call) or the platform
// decoder cannot be created.
H264Decoder* h264_create();
// Appends elementary-stream bytes (ignored for a null or failed decoder, null data or 0 bytes).
void h264_feed(H264Decoder* dec, const u8* bytes, u32 length);
// Takes the next decoded frame: 1 when one was taken (and converted into the guest buffer at
// destination, stride pixels a row, when it fits), 0 when none is ready yet, -1 on failure or
// for a null or failed decoder. drain = 1 says the whole stream has been fed.
int h264_frame(H264Decoder* dec, int drain, u32 destination, u32 stride, u32 pixel_format);
// 1 and the decoded size when known, else 0 with nothing written.
int h264_frame_dimensions(H264Decoder* dec, s32* width, s32* height);
void h264_destroy(H264Decoder* dec);
// 1 once the decoder has failed for good.
int h264_failed(const H264Decoder* dec);

// Writes one 4:2:0 frame (studio-range BT.601) into guest memory at destination in the PSP
// pixel format (0 565, 1 5551, 2 4444, 3 8888): min(height, 272) rows of min(width, stride)
// pixels, row r at destination + r * stride * bytes per pixel; the rest of the buffer is
// left alone. Rows that would pass the end of guest memory are not written.
void h264_convert_420(u8* ram, u32 destination, u32 stride, u32 pixel_format, int width, int height, const u8* y,
                      int y_stride, const u8* u, int u_stride, const u8* v, int v_stride);

// The platform decoder's log (libavcodec's messages of the H.264 decoder): "[h264] error: …"
// and "[h264] warn: …" on standard error; quieter levels are dropped.
void h264_vlog(int level, const char* fmt, va_list ap);
