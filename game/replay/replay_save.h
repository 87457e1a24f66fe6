// The replay save file: the save image's header, its byte sum and the match block of a
// multiplayer recording.
#pragma once
#include "game/replay/replay_stream.h"

// The header at the start of the save image; every byte not named is zero.
struct GUEST_RECORD ReplaySaveHeader {
  u32 byte_sum;       // +0   the sum of the image's bytes from +4, each unsigned
  u32 last_frame;     // +4   the sequence number of the last recorded frame
  u32 first_record;   // +8   the first record to play, from the image's start
  u8 mode_select;     // +12  configuration byte 327
  u8 mission;         // +13
  u8 aircraft;        // +14
  u8 colour;          // +15
  u8 match[256];      // +16  "USE." and the match's resource data in multiplayer, else zero
  u32 mission_flags;  // +272
  u8 byte333;         // +276
  u8 byte329;         // +277
  u8 special_kind;    // +278 configuration byte 340
  u8 _279[232];
  u8 end_marker;  // +511 kReplaySaveEndMarker
};
GUEST_LAYOUT(ReplaySaveHeader, 512, (byte_sum, 0), (last_frame, 4), (first_record, 8), (mode_select, 12), (mission, 13),
             (aircraft, 14), (colour, 15), (match, 16), (mission_flags, 272), (byte333, 276), (byte329, 277),
             (special_kind, 278), (end_marker, 511));
inline constexpr u8 kReplaySaveEndMarker = '#';
inline constexpr s32 kReplayMultiplayerMode = 2;

// The multiplayer match's resource data, three blocks the match block copies.
GUEST_VAR(0x08aa9974, u8[24], g_NetMatchResData);
GUEST_VAR(0x08aa998c, u8[168], g_NetMatchResSlots);
GUEST_VAR(0x08aa9a34, u8[32], g_NetMatchResNames);

// 0 idle, 1 requested, 2 running.
GUEST_VAR(provisional::g_ReplaySaveDialog, s32, g_ReplaySaveDialog);

// The match block at header +16.
GAME_FN(provisional::ReplaySave_WriteMatchBlock, ReplaySave_WriteMatchBlock, void, Ptr<u8> dst);
GAME_FN(provisional::ReplaySave_ReadMatchBlock, ReplaySave_ReadMatchBlock, void, Ptr<const u8> src);
// Fills the header from the recording (its byte sum last).
GAME_FN(provisional::ReplaySave_WriteHeader, ReplaySave_WriteHeader, void);
// The byte sum of the image from +4; 1 when the image's sum and end marker are right.
GAME_FN(provisional::ReplaySave_ByteSum, ReplaySave_ByteSum, u32, u32 image, u32 size);
GAME_FN(provisional::ReplaySave_ImageValid, ReplaySave_ImageValid, s32);
