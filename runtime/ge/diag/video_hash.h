// The picture-hash trace of KESTRIN_TEST_VIDEO_HASH: one CSV line per presented frame, whichever
// backend presents it, so that the pictures of two runs (a movie's frames, a scripted game) can
// be compared line by line.
#pragma once
#include "runtime/core/types.h"

// Whether the trace is on. The first call reads KESTRIN_TEST_VIDEO_HASH; when it names a file,
// that file is written anew with the header "sequence,movie_frame,buffer,pixel_hash".
bool video_hash_on();
// Adds the line of the framebuffer at guest address fb_addr (pixel format, stride in pixels),
// once it is whole in guest memory: "sequence,movie frame counter,buffer,FNV-1a of 272 rows of
// 480 pixels", the buffer as its offset in video memory (its address outside it). Nothing when
// the trace is off.
void video_hash_frame(u8* ram, u32 fb_addr, u32 pixel_format, u32 stride);
// Closes the trace and forgets the environment answer (tests).
void video_hash_reset();
