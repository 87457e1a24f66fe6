// A loaded replay save with hostile bytes: the input becomes the save image's header, the start
// of its object table and the start of its stream, the image is stamped as the save screens
// accept it (byte sum and end marker right), then the real Replay_ApplyLoadedSave restores the
// recording from it and the stream's records are walked from the first record to play, as
// playback reads them, until the last recorded frame or the stream's end.
//
// Whatever the image says, the walk ends, and guest memory outside the replay region, the
// configuration block, the match's resource data and the replay's own globals stays as it was.
//
// Built on request with the game (a fuzz build configured with -DKESTRIN_FUZZ_GAME=ON, target
// fuzz_replay_load); its seeds are corpus/replay_load.
//
// Input: 512 header bytes (a shorter input is the header's start), then a u16 length and that
// many bytes of the object table (from bank 0's allocation word), then the stream buffer's
// bytes from its base.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/engine/config/config.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kRegion = 0x09400000;
constexpr u32 kRamCheckStart = 0x08800000;
constexpr u32 kRamCheckEnd = 0x09F00000;  // the test stack lies above
constexpr u32 kMaxRecords = 100'000;      // more than the stream can hold

struct Range {
  u32 start, end;
};

class Harness {
 public:
  Harness() { Replay_InitBuffers(m_.game(), kRegion, kReplayRegionBytes); }

  void run(const u8* data, size_t size) {
    Game g = m_.game();
    const u32 image = *g_ReplaySaveImage, image_size = *g_ReplaySaveImageSize;
    guest_fill(image, 0, image_size, image_size);
    const size_t header = std::min<size_t>(size, kReplaySaveHeaderBytes);
    m_.poke_bytes(image, data, header);
    data += header, size -= header;
    if (size >= 2) {
      const size_t table =
          std::min<size_t>({size - 2, size_t{data[0]} | size_t{data[1]} << 8, sizeof(ReplaySlotBank) * 2});
      m_.poke_bytes((*g_ReplaySlots).addr(), data + 2, table);
      data += 2 + table, size -= 2 + table;
      const size_t stream = std::min<size_t>(size, g_ReplayStream->capacity + 16);
      m_.poke_bytes(g_ReplayStream->base, data, stream);
    }
    // The save screens apply only an image whose sum and end marker are right.
    const Ptr<ReplaySaveHeader> h(image);
    h->end_marker = kReplaySaveEndMarker;
    h->byte_sum = ReplaySave_ByteSum(g, image, image_size);
    FUZZ_CHECK(ReplaySave_ImageValid(g) == 1);

    const std::vector<u8> before(m_.ram + kRamCheckStart, m_.ram + kRamCheckEnd);
    Replay_ApplyLoadedSave(g);
    const u32 first = *g_ReplayFirstRecord;
    FUZZ_CHECK(first >= g_ReplayStream->base && first + 8 <= g_ReplayStream->base + g_ReplayStream->capacity + 16);
    walk(first);
    check_unchanged(before);
  }

 private:
  // The records from the first to play, as playback takes them, on a copy of the stream.
  void walk(u32 first) {
    Game g = m_.game();
    GuestFrame frame(g);
    const ReplayStreamP s = frame.alloc<ReplayStream>();
    *s = *g_ReplayStream;
    ReplayStream_SetTail(g, s, first);
    const Ptr<u32> seq = frame.alloc<u32>(), bytes = frame.alloc<u32>();
    for (u32 n = 0; n < kMaxRecords; ++n) {
      const u32 payload = ReplayStream_Next(g, s, seq, bytes);
      if (payload == 0) break;
      FUZZ_CHECK(payload >= s->base && payload + *bytes <= s->base + s->capacity + 16);
      if (*seq >= *g_ReplayLastFrame) break;
    }
  }

  // Guest memory the load may write: anything else changed is a finding.
  void check_unchanged(const std::vector<u8>& before) {
    const Range allowed[] = {
        {kRegion, kRegion + kReplayRegionBytes},
        {g_Config.addr, g_Config.addr + g_Config.size()},
        {g_NetMatchResData.addr, g_NetMatchResData.addr + g_NetMatchResData.size()},
        {g_NetMatchResSlots.addr, g_NetMatchResSlots.addr + g_NetMatchResSlots.size()},
        {g_NetMatchResNames.addr, g_NetMatchResNames.addr + g_NetMatchResNames.size()},
    };
    constexpr u32 kChunk = 4096;
    for (u32 c = kRamCheckStart; c < kRamCheckEnd; c += kChunk) {
      if (std::memcmp(m_.ram + c, before.data() + (c - kRamCheckStart), kChunk) == 0) continue;
      for (u32 a = c; a < c + kChunk; ++a) {
        if (m_.ram[a] == before[a - kRamCheckStart]) continue;
        bool ok = false;
        for (const Range& r : allowed) ok = ok || (a >= r.start && a < r.end);
        if (!ok) std::fprintf(stderr, "[fuzz] guest memory changed at 0x%08x\n", a);
        FUZZ_CHECK(ok);
      }
    }
  }

  GameMachine m_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  harness->run(data, size);
  return 0;
}
