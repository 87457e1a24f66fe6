// The picture-hash trace of KESTRIN_TEST_VIDEO_HASH: one CSV line per presented frame, so a
// movie's frames can be compared between runs.
#pragma once
#include "runtime/core/types.h"

// Called by the present path once the framebuffer at VRAM offset vram_offset (pixel format,
// stride in pixels) is whole in guest memory. The first call reads KESTRIN_TEST_VIDEO_HASH;
// when it names a file, that file is written anew with the header
// "sequence,movie_frame,buffer,pixel_hash" and every call then adds
// "sequence,movie frame counter,offset,FNV-1a of 272 rows of 480 pixels".
void video_hash_frame(u8* ram, u32 vram_offset, u32 pixel_format, u32 stride);
// Closes the trace and forgets the environment answer (tests).
void video_hash_reset();
