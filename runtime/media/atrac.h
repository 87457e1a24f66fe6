// The ATRAC service (sceAtrac3plus): up to 8 ids, each decoding a whole RIFF/WAVE ATRAC file
// held in guest memory, one frame per sceAtracDecodeData, looping or ending by sample count.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"
#include "runtime/media/at3_decoder.h"

inline constexpr int kAtracIds = 8;
inline constexpr u32 kAtracErrorNoId = 0x80630003;        // no free id
inline constexpr u32 kAtracErrorBadId = 0x80630002;       // decoding and queries
inline constexpr u32 kAtracErrorBadIdState = 0x80630005;  // release, loop and position calls
inline constexpr s32 kAtracDefaultSamples = 0x200000;

struct AtracSlot {
  u32 in_use;
  u32 buffer;           // guest address of the file image
  u32 size;             // its length as given
  s32 total_samples;    // "fact" count, or kAtracDefaultSamples
  s32 sample_position;  // samples handed out since the start or the last loop
  s32 loops;            // remaining loops; -1 for ever, 0 ends at the last sample
  At3Decoder* decoder;  // null: every call gives silence
  u32 plus;             // 1 ATRAC3plus, 0 ATRAC3
  s32 samples_per_frame;
  s32 channels;
  u32 data_offset;    // payload of the "data" chunk from the buffer start, 0 when none
  u32 block_align;    // bytes per coded frame
  u32 byte_position;  // next frame within the payload
};

extern AtracSlot g_atrac[kAtracIds];

// Closes every decoder and frees every id (tests; the game never tears the service down).
void atrac_reset();

// The OS handlers (atrac.cpp) are declared with every OS function in os_table.h.
