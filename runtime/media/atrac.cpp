/*
 * Serves the game's ATRAC calls from a fixed table of slots, each describing a whole sound file
 * lying in guest memory. Setting the data claims a slot, reads the RIFF header and opens a decoder
 * when the format is usable. Each decode call then copies one block out of guest memory, decodes
 * it, writes the samples back and advances the slot's byte and sample positions. A slot without a
 * decoder still runs its clock and delivers silence, so the game's playback logic goes on to the
 * end of the sound.
 */
#include "runtime/media/atrac.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"

AtracSlot g_atrac[kAtracIds];

namespace {

// Chunk names compare as little-endian words, the first letter in the lowest byte.
constexpr u32 kRiff = 0x46464952;  // "RIFF"
constexpr u32 kFmt = 0x20746D66;   // "fmt "
constexpr u32 kFact = 0x74636166;  // "fact"
constexpr u32 kData = 0x61746164;  // "data"
constexpr u16 kTagAtrac3 = 0x0270;
constexpr u16 kTagAtrac3Plus = 0xFFFE;
constexpr u32 kHeaderWalkLimit = 16u << 20;
// Also the size of the static frame buffer in sceAtracDecodeData; a larger block never gets a
// decoder.
constexpr u32 kMaxBlockAlign = 8192;
constexpr int kMaxExtradata = 64;
constexpr int kMaxFrameSamples = 2048;

// A negative id from the game becomes a huge unsigned value and fails the range test.
AtracSlot* slot_for(u32 id) {
  if (id >= kAtracIds || !g_atrac[id].in_use) return nullptr;
  return &g_atrac[id];
}

void put_u32(u8* ram, u32 addr, u32 v) {
  if (addr) store<u32>(ram, addr, v);
}

// Zero means not found: a data_offset of 0 keeps the slot from getting a decoder.
struct Header {
  u16 format_tag = 0;
  u16 channels = 0;
  u16 block_align = 0;
  u8 extradata[kMaxExtradata] = {};
  int extradata_len = 0;
  s32 fact = 0;
  u32 data_offset = 0;
};

// Walks the RIFF chunks from offset 12 within the first min(size, 16 MiB) bytes, stopping at
// the "data" chunk. Every read stays inside the walked range.
Header parse_header(u8* ram, u32 buffer, u32 size) {
  Header h;
  const u32 limit = std::min(size, kHeaderWalkLimit);
  // Subtracting after the first test avoids the wrap that off + n could suffer.
  auto in = [&](u32 off, u32 n) { return off <= limit && n <= limit - off; };
  auto rd16 = [&](u32 off) { return load<u16>(ram, buffer + off); };
  auto rd32 = [&](u32 off) { return load<u32>(ram, buffer + off); };
  u32 off = 12;
  while (in(off, 8)) {
    u32 id = rd32(off);
    u32 chunk = rd32(off + 4);
    if (id == kData) {
      h.data_offset = off + 8;
      break;
    }
    // Offsets count from the chunk header, so the 22 bytes are 8 of header and 14 of format
    // fields, up to the end of the block size.
    if (id == kFmt && chunk >= 16 && in(off, 22)) {
      h.format_tag = rd16(off + 8);
      h.channels = rd16(off + 10);
      h.block_align = rd16(off + 20);
      if (chunk >= 19 && in(off, 26)) {
        u32 extra = rd16(off + 24);
        // Only what the chunk and the walked range actually hold.
        u32 avail = std::min<u32>(chunk - std::min<u32>(chunk, 18), limit - std::min(limit, off + 26));
        // The smallest of three limits wins: a chunk of 32 bytes holds 32 - 18 = 14 extra bytes,
        // so a stated length of 40 still copies 14 at most.
        u32 n = std::min<u32>({extra, u32(kMaxExtradata), avail});
        if (extra != 0 && n > 0) {
          guest_read(ram, buffer + off + 26, h.extradata, n);
          h.extradata_len = static_cast<int>(n);
        }
      }
    } else if (id == kFact && in(off, 12)) {
      h.fact = static_cast<s32>(rd32(off + 8));
    }
    // Chunks are padded to even length: from offset 12 a 17-byte chunk leads to 12 + 8 + 18 = 38.
    // The 64-bit sum keeps a huge chunk size from wrapping and sending the walk backwards.
    u64 next = u64{off} + 8 + ((u64{chunk} + 1) & ~u64{1});
    if (next > limit) break;
    off = static_cast<u32>(next);
  }
  return h;
}

}  // namespace

void atrac_reset() {
  for (AtracSlot& s : g_atrac) {
    // Closed before the slot is overwritten, which would lose the only pointer to the decoder; a
    // null one is accepted.
    at3_close(s.decoder);
    s = AtracSlot{};
  }
}

// int sceAtracSetDataAndGetID(void* buffer, u32 size)
OS_HANDLER(sceAtracSetDataAndGetID, s32, u32 buffer, u32 size) {
  int id = 0;
  while (id < kAtracIds && g_atrac[id].in_use) ++id;
  if (id == kAtracIds) return kAtracErrorNoId;
  AtracSlot& s = g_atrac[id];
  s = AtracSlot{};
  s.in_use = 1;
  s.buffer = buffer;
  s.size = size;
  // These defaults stay for data without a RIFF header, which plays as silence.
  s.total_samples = kAtracDefaultSamples;
  s.samples_per_frame = 1024;
  s.channels = 2;
  if (size >= 44 && load<u32>(buffer) == kRiff) {
    Header h = parse_header(g_ram, buffer, size);
    s.total_samples = h.fact > 0 ? h.fact : kAtracDefaultSamples;
    s.plus = h.format_tag == kTagAtrac3Plus;
    s.samples_per_frame = s.plus ? 2048 : 1024;
    s.channels = h.channels ? h.channels : 2;
    s.data_offset = h.data_offset;
    s.block_align = h.block_align;
    bool known = h.format_tag == kTagAtrac3 || h.format_tag == kTagAtrac3Plus;
    // Failing a condition here, or in at3_open, does not fail the call: the game still gets its
    // id, with a null decoder.
    if (known && at3_available() && s.block_align >= 1 && s.block_align <= kMaxBlockAlign && s.data_offset != 0)
      s.decoder = at3_open(s.plus, h.extradata, h.extradata_len, s.channels, static_cast<int>(s.block_align));
  }
  hle_log("[hle] sceAtracSetDataAndGetID(buf=%08x, bytes=%u) -> id %d (%s, %d ch, %d samples, block %u) %s", buffer,
          size, id, s.plus ? "AT3+" : "AT3", s.channels, s.total_samples, s.block_align,
          s.decoder ? "decoding" : "SILENCE (no decoder)");
  return id;
}

// int sceAtracReleaseAtracID(int id)
OS_HANDLER(sceAtracReleaseAtracID, s32, s32 id) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadIdState;
  at3_close(s->decoder);
  *s = AtracSlot{};
  return 0;
}

// int sceAtracDecodeData(int id, u16* out, int* samples, int* end, int* remain)
OS_HANDLER(sceAtracDecodeData, s32, s32 id, u32 out, Ptr<s32> samples, Ptr<s32> end_flag, Ptr<s32> remain) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadId;
  const s32 spf = s->samples_per_frame > 0 ? s->samples_per_frame : 2048;
  s32 count = spf;
  const s32 out_channels = s->channels >= 2 ? 2 : 1;
  bool wrote = false;

  // The payload as the guest described it; a data offset past the buffer leaves nothing.
  const u32 payload = s->size > s->data_offset ? s->size - s->data_offset : 0;
  // Only whole blocks are decoded. With a payload of 1000 and blocks of 384, those at 0 and 384
  // are read; the one at 768 would end at 1152, so silence follows.
  if (s->decoder && u64{s->byte_position} + s->block_align <= payload) {
    static u8 frame[kMaxBlockAlign];
    static s16 pcm[kMaxFrameSamples * 2];
    guest_read(g_ram, s->buffer + s->data_offset + s->byte_position, frame, s->block_align);
    int n = at3_decode_frame(s->decoder, frame, static_cast<int>(s->block_align), pcm, kMaxFrameSamples);
    // Advances even when decoding failed, so a bad block costs one frame of silence and is not
    // tried again.
    s->byte_position += s->block_align;
    if (n >= 1 && out != 0) {
      count = n;
      if (out_channels == 2) {
        guest_write(g_ram, out, pcm, size_t(n) * 2 * sizeof(s16));
      } else {
        // The decoder's output is stereo in any case; a mono slot takes the left sample of each
        // pair.
        for (int i = 0; i < n; ++i) store<s16>(out + 2 * u32(i), pcm[2 * i]);
      }
      wrote = true;
    }
  }
  if (!wrote && out != 0) {
    static const s16 zeros[kMaxFrameSamples * 2] = {};
    s32 values = std::min(spf, kMaxFrameSamples) * out_channels;
    guest_write(g_ram, out, zeros, size_t(values) * sizeof(s16));
  }

  // Counts samples per channel, silent ones too: a total of 3000 at 1024 a call is reached on the
  // third, at 3072.
  s->sample_position += count;
  u32 end = 0;
  if (s->sample_position >= s->total_samples) {
    // Zero loops ends the sound, a positive count is used up one per restart, and a negative one
    // repeats without end. A count of 2 therefore plays the sound three times.
    if (s->loops == 0) {
      end = 1;
    } else {
      s->sample_position = 0;
      s->byte_position = 0;
      // The stream jumps back to its start, so the decoder must drop what it carried over from the
      // last frames.
      at3_flush(s->decoder);
      if (s->loops > 0) --s->loops;
    }
  }
  put_u32(g_ram, samples, static_cast<u32>(count));
  put_u32(g_ram, end_flag, end);
  put_u32(g_ram, remain, 0xFFFFFFFF);
  return 0;
}

// int sceAtracGetRemainFrame(int id, int* remain): all data is always present.
OS_HANDLER(sceAtracGetRemainFrame, s32, s32 id, Ptr<s32> remain) {
  put_u32(g_ram, remain, 0xFFFFFFFF);
  return 0;
}

// int sceAtracGetStreamDataInfo(int id, u8** write, u32* writable, u32* read_offset)
OS_HANDLER(sceAtracGetStreamDataInfo, s32, s32 id, Ptr<u32> write, Ptr<u32> writable, Ptr<u32> read_offset) {
  AtracSlot* s = slot_for(id);
  // An unknown id is no error here: the game gets a null write address and no room to write.
  put_u32(g_ram, write, s ? s->buffer : 0);
  put_u32(g_ram, writable, 0);
  put_u32(g_ram, read_offset, 0);
  return 0;
}

// int sceAtracAddStreamData(int id, u32 bytes): the whole file is already there.
OS_HANDLER(sceAtracAddStreamData, s32, s32 id, u32 bytes) { return 0; }

// int sceAtracGetNextDecodePosition(int id, u32* sample)
OS_HANDLER(sceAtracGetNextDecodePosition, s32, s32 id, Ptr<u32> sample) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadId;
  put_u32(g_ram, sample, static_cast<u32>(s->sample_position));
  return 0;
}

// int sceAtracGetSoundSample(int id, int* end, int* loop_start, int* loop_end)
OS_HANDLER(sceAtracGetSoundSample, s32, s32 id, Ptr<s32> end, Ptr<s32> loop_start, Ptr<s32> loop_end) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadId;
  put_u32(g_ram, end, static_cast<u32>(s->total_samples));
  put_u32(g_ram, loop_start, 0xFFFFFFFF);
  put_u32(g_ram, loop_end, 0xFFFFFFFF);
  return 0;
}

// int sceAtracGetLoopStatus(int id, int* loop_num, u32* loop_status)
OS_HANDLER(sceAtracGetLoopStatus, s32, s32 id, Ptr<s32> loop_num, Ptr<u32> loop_status) {
  AtracSlot* s = slot_for(id);
  put_u32(g_ram, loop_num, s ? static_cast<u32>(s->loops) : 0);
  put_u32(g_ram, loop_status, 0);
  return 0;
}

// int sceAtracSetLoopNum(int id, int loops)
OS_HANDLER(sceAtracSetLoopNum, s32, s32 id, s32 loops) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadIdState;
  // Takes effect when sceAtracDecodeData next reaches the end of the sound.
  s->loops = loops;
  return 0;
}

// int sceAtracResetPlayPosition(int id, int sample, ...)
OS_HANDLER(sceAtracResetPlayPosition, s32, s32 id, s32 sample, s32 first_bytes, s32 second_bytes) {
  AtracSlot* s = slot_for(id);
  if (!s) return kAtracErrorBadIdState;
  s->sample_position = sample;
  // Rounded down to a whole frame: sample 5000 at 1024 per frame is frame 4, so with 384-byte
  // blocks decoding resumes at byte 1536.
  s->byte_position = s->samples_per_frame > 0 ? s->block_align * static_cast<u32>(sample / s->samples_per_frame) : 0;
  at3_flush(s->decoder);
  return 0;
}
