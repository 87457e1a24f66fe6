// The replay save file's header: what the recording writes into it, its byte sum and end
// marker, and the match block of a multiplayer recording.
#include "game/replay/replay_save.h"

#include "game/engine/config/config.h"
#include "game/replay/replay_record.h"
#include "game/sound/sources/sources.h"

namespace {

// Fills and checks the header at the start of the save image. ReplaySave_WriteHeader takes the
// recording's bounds and the settings, embeds the match block and sums the image last;
// ReplaySave_ImageValid repeats that sum. The tag tells the reader whether match data was stored.
constexpr u8 kMatchTag[4] = {'U', 'S', 'E', '.'};
constexpr u32 kMatchBlockBytes = 256;

struct MatchBlock {
  u32 addr;
  u32 size;
};
// 24 + 168 + 32 bytes and the 4 of the tag make 228; the other 28 of the 256 stay zero. Reader and
// writer both follow this order.
constexpr MatchBlock kMatchBlocks[] = {
    {g_NetMatchResData.addr, 24}, {g_NetMatchResSlots.addr, 168}, {g_NetMatchResNames.addr, 32}};

}  // namespace

GAME_BODY(ReplaySave_DialogActive, s32) { return *g_ReplaySaveDialog; }

GAME_BODY(ReplaySave_WriteMatchBlock, void, Ptr<u8> dst) {
  // Cleared before the mode test, so that outside multiplayer the block holds no tag.
  guest_fill(dst.addr(), 0, kMatchBlockBytes, kMatchBlockBytes);
  if (Config_GetPlayMode(g, g_Config.ptr()) != kReplayMultiplayerMode) return;
  for (u32 i = 0; i < 4; ++i) dst[static_cast<s32>(i)] = kMatchTag[i];
  u32 at = dst.addr() + 4;
  for (const MatchBlock& b : kMatchBlocks) {
    guest_copy(at, b.addr, b.size, b.size);
    at += b.size;
  }
}

GAME_BODY(ReplaySave_ReadMatchBlock, void, Ptr<const u8> src) {
  bool tagged = true;
  for (u32 i = 0; i < 4; ++i) tagged = tagged && src[static_cast<s32>(i)] == kMatchTag[i];
  u32 at = src.addr() + 4;
  for (const MatchBlock& b : kMatchBlocks) {
    if (tagged) {
      guest_copy(b.addr, at, b.size, b.size);
    } else {
      // Without the tag the match data is overwritten with 0xFF, not left as it was.
      guest_fill(b.addr, 0xFF, b.size, b.size);
    }
    at += b.size;
  }
}

GAME_BODY(ReplaySave_ByteSum, u32, u32 image, u32 size) {
  u32 sum = 0;
  const u8* p = static_cast<const u8*>(guest_ptr(image));
  // Starts at 4 to leave out the stored sum itself.
  for (u32 i = 4; i < size; ++i) sum += p[i];
  return sum;
}

GAME_BODY(ReplaySave_WriteHeader, void) {
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  guest_fill(h, 0, sizeof(ReplaySaveHeader));
  ReplaySave_WriteMatchBlock(g, h.at(&ReplaySaveHeader::match).begin());
  const ConfigP cfg = g_Config.ptr();
  h->last_frame = *g_ReplayLastFrame;
  // Kept as an offset, so it does not depend on the image's address.
  h->first_record = *g_ReplayFirstRecord - *g_ReplaySaveImage;
  h->mode_select = static_cast<u8>(Config_GetByte327(g, cfg));
  h->mission = static_cast<u8>(Config_GetMissionId(g, cfg));
  h->aircraft = static_cast<u8>(*g_ReplayAircraft[0]);
  h->colour = static_cast<u8>(*g_ReplayAircraft[1]);
  h->mission_flags = *g_ReplayMissionFlags;
  h->byte333 = static_cast<u8>(*g_ReplayAircraft[2]);
  h->byte329 = static_cast<u8>(Config_GetByte329(g, cfg));
  h->special_kind = static_cast<u8>(Config_GetByte340(g, cfg));
  h->end_marker = kReplaySaveEndMarker;
  h->byte_sum = 0;
  // Any later change to the image from +4 on makes ReplaySave_ImageValid return 0.
  h->byte_sum = ReplaySave_ByteSum(g, *g_ReplaySaveImage, *g_ReplaySaveImageSize);
}

GAME_BODY(ReplaySave_ImageValid, s32) {
  const Ptr<ReplaySaveHeader> h(*g_ReplaySaveImage);
  return h->end_marker == kReplaySaveEndMarker &&
                 h->byte_sum == ReplaySave_ByteSum(g, *g_ReplaySaveImage, *g_ReplaySaveImageSize)
             ? 1
             : 0;
}
