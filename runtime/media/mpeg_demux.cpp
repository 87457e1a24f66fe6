// The program-stream demultiplexer behind the MPEG ring buffer, the per-instance audio FIFO
// and the movie audio decoding out of it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/media/mpeg.h"

namespace {

constexpr u32 kStagingSize = 2048;
constexpr int kPcmFrames = 2048;
constexpr u32 kAudioCompactAt = 0x10000;
constexpr u32 kAudioHeader = 8;

// Shared by all instances: handlers never run at the same time.
u8 s_staging[kStagingSize];
// Two s16 values per frame make a frame 4 bytes, which the n * 4 and kPcmFrames * 4 sizes in the
// audio handler depend on.
s16 s_pcm[kPcmFrames * 2];

inline u8 byte_at(u8* ram, u64 addr) { return ram[u32(addr) & kGuestAddrMask]; }

void feed_video(MpegInstance* inst, u8* ram, u64 from, u64 to) {
  while (from < to) {
    u32 n = u32(std::min<u64>(to - from, kStagingSize));
    u32 got = u32(guest_read(ram, u32(from), s_staging, n));
    if (got == 0) return;
    h264_feed(inst->decoder, s_staging, got);
    from += n;
  }
}

// 1 when the PES header at p has the MPEG-2 marker bits and a payload of its own.
bool mpeg2_header(u8* ram, u64 p, u32 len) { return len >= 3 && (byte_at(ram, p + 6) & 0xC0) == 0x80; }

}  // namespace

// Walks the bytes from one start code to the next and keeps no position between calls, so a packet
// has to lie whole within one start/length range to be delivered. The u64 positions keep start +
// length from wrapping; byte_at masks each address it reads.
void demux_run(MpegInstance* inst, u8* ram, u32 start, u32 length) {
  if (!inst->decoder_tried) {
    // Set before the attempt, so a failed creation is neither retried nor logged again; audio
    // packets are still collected without a decoder.
    inst->decoder_tried = 1;
    inst->decoder = h264_create();
    if (!inst->decoder) hle_log("[hle] sceMpeg: no H.264 decoder; movie video blank");
  }
  u64 p = start;
  u64 end = u64(start) + length;
  while (p + 6 <= end) {
    if (byte_at(ram, p) != 0 || byte_at(ram, p + 1) != 0 || byte_at(ram, p + 2) != 1) {
      ++p;
      continue;
    }
    u8 id = byte_at(ram, p + 3);
    if (id == 0xBA) {
      if (p + 14 > end) break;
      // A pack header is 14 bytes plus the stuffing count in the low three bits of its last byte:
      // 0xFA there gives 14 + 2 = 16.
      p += 14 + (byte_at(ram, p + 13) & 7);
      continue;
    }
    if (id == 0xB9) break;
    if (id < 0xBB) {
      p += 4;
      continue;
    }
    // The big-endian length counts from p + 6: bytes 07 EC give 2028, so the packet ends at p +
    // 2034.
    u32 len = u32(byte_at(ram, p + 4)) << 8 | byte_at(ram, p + 5);
    u64 packet_end = p + 6 + len;
    if (packet_end > end) break;
    if (id >= 0xE0 && id <= 0xEF && mpeg2_header(ram, p, len)) {
      u64 payload = p + 9 + byte_at(ram, p + 8);
      if (payload < packet_end && inst->decoder) feed_video(inst, ram, payload, packet_end);
    } else if (id == 0xBD && mpeg2_header(ram, p, len)) {
      // The audio payload starts four bytes later than a video one would: with a header length of
      // 5, at p + 18 instead of p + 14. The comparison below also keeps the unsigned byte count
      // from wrapping.
      u64 payload = p + 13 + byte_at(ram, p + 8);
      if (payload < packet_end) afifo_append(inst, ram, u32(payload), u32(packet_end - payload));
    }
    p = packet_end;
  }
}

void afifo_append(MpegInstance* inst, u8* ram, u32 source, u32 count) {
  // A packet that does not fit is dropped whole, never split.
  if (count == 0 || u64(inst->audio_fill) + count > kMpegAudioFifoSize) return;
  if (!inst->audio_fifo) {
    inst->audio_fifo = static_cast<u8*>(std::malloc(kMpegAudioFifoSize));
    if (!inst->audio_fifo) return;
  }
  size_t got = guest_read(ram, source, inst->audio_fifo + inst->audio_fill, count);
  inst->audio_fill += u32(got);
}

//  -> int sceMpegAtracDecode(SceMpeg* mpeg, SceMpegAu* au, void* pcm, int init);
OS_HANDLER(sceMpegAtracDecode, s32, u32 mpeg, u32 au, u32 out, s32 init) {
  MpegInstance* inst = mpeg_find(g_ram, mpeg);
  if (!inst) return kMpegErrorNoInstance;
  inst->audio_time += 4180;
  int samples = 0;
  if (inst->audio_fifo) {
    const u8* f = inst->audio_fifo;
    bool found = false;
    // Skips bytes until the 0F D0 mark, looking only where more than a full 8-byte header is
    // buffered.
    while (inst->audio_read + kAudioHeader < inst->audio_fill) {
      if (f[inst->audio_read] == 0x0F && f[inst->audio_read + 1] == 0xD0) {
        found = true;
        break;
      }
      ++inst->audio_read;
    }
    if (found) {
      u32 size = ((f[inst->audio_read + 2] & 3) * 256u + f[inst->audio_read + 3]) * 8u;
      // An incomplete frame leaves audio_read on its header, so a later call retries it once more
      // data has arrived.
      if (u64(inst->audio_read) + kAudioHeader + size <= inst->audio_fill) {
        if (!inst->audio_decoder) inst->audio_decoder = at3_open(1, nullptr, 0, 2, int(size));
        if (inst->audio_decoder && size > 0) {
          int n =
              at3_decode_frame(inst->audio_decoder, f + inst->audio_read + kAudioHeader, int(size), s_pcm, kPcmFrames);
          if (n >= 1) {
            if (out) guest_write(g_ram, out, s_pcm, size_t(n) * 4);
            samples = n;
          }
        }
        inst->audio_read += kAudioHeader + size;
        // Appending happens at audio_fill, so consumed bytes take up room until the unread rest is
        // moved to the front. The regions may overlap, hence memmove.
        if (inst->audio_read >= kAudioCompactAt) {
          std::memmove(inst->audio_fifo, inst->audio_fifo + inst->audio_read, inst->audio_fill - inst->audio_read);
          inst->audio_fill -= inst->audio_read;
          inst->audio_read = 0;
        }
      }
    }
  }
  // Without a decoded frame the guest buffer still gets 2048 frames (8192 bytes) of silence,
  // rather than keeping its old contents.
  if (samples == 0 && out) {
    static const u8 k_silence[kPcmFrames * 4] = {};
    guest_write(g_ram, out, k_silence, sizeof k_silence);
  }
  mpeg_delay(3000);
  return 0;
}
