// The effect library: the particle-style effects (explosions, smoke, flashes, trails) are
// entries of one resource, registered with resource id 4. An effect object names its entry by
// index; the entry is prepared once (texture names resolved to texture slots, units converted,
// a bounding size computed) and its layers drawn by the layer drawer. A reader on the caller's
// stack looks entries up by index or name.
//
// Also the level-of-detail links that a region load makes among its models and textures.
#pragma once
#include "game/layer/game.h"

inline constexpr u32 kEffectLibMagic = 0x2E464C5A;  // "ZLF."
inline constexpr s32 kEffectLibraryId = 4;          // the library's resource id
inline constexpr s16 kEffectNoTexture = 512;        // the texture of an untextured layer

struct GUEST_RECORD EffectLibHeader {
  u32 magic;  // +0 kEffectLibMagic
  u8 _4[4];
  u16 record_count;  // +8
  u8 _10[6];
};
GUEST_LAYOUT(EffectLibHeader, 16, (magic, 0), (record_count, 8));

// One per effect, right after the header.
struct GUEST_RECORD EffectLibRecord {
  u32 offset;  // +0 the effect's entry, from the library's start
  u8 _4[1];
  char name[11];  // +5 NUL-terminated
};
GUEST_LAYOUT(EffectLibRecord, 16, (offset, 0), (name, 5));

// An effect's head: its texture names (16 bytes each) follow at +16, then its layer table.
struct GUEST_RECORD EffectEntry {
  u8 _0[4];
  s16 texture_count;  // +4  N
  u8 _6[2];
  u8 prepared;  // +8  1 once prepared
  u8 _9[3];
  f32 bounding_size;  // +12 set by the preparation
};
GUEST_LAYOUT(EffectEntry, 16, (texture_count, 4), (prepared, 8), (bounding_size, 12));
using EffectEntryP = Ptr<EffectEntry>;
inline constexpr u32 kEffectTextureNameBytes = 16;

// The layers' head: the 128-byte layer records follow at +16.
struct GUEST_RECORD EffectLayerTable {
  u8 layer_count;  // +0
  u8 _1[15];
};
GUEST_LAYOUT(EffectLayerTable, 16, (layer_count, 0));

// A layer as the preparation reads and rewrites it; the layer drawer reads the rest.
struct GUEST_RECORD EffectLayer {
  u8 _0[12];
  f32 spread_speed;  // +12
  u8 _16[12];
  f32 drop_factor;  // +28
  f32 colour[3];    // +32 r, g, b; scaled by the preparation
  u8 _44[4];
  f32 start_size[2];  // +48 x, y
  f32 start_roll;     // +56 the library's angle unit until prepared
  u8 _60[4];
  f32 end_size[2];  // +64 x, y
  f32 end_roll;     // +72
  u8 _76[8];
  f32 end_time;  // +84
  u8 _88[8];
  f32 fade_in_rate;  // +96
  u8 _100[12];
  f32 clock_rate;  // +112
  s16 texture;     // +116 index into the entry's names; a texture slot once prepared
  u8 _118[2];
  u8 material;  // +120
  u8 flags;     // +121 low 4 bits: the curve kind
  u8 _122[6];
};
GUEST_LAYOUT(EffectLayer, 128, (spread_speed, 12), (drop_factor, 28), (colour, 32), (start_size, 48), (start_roll, 56),
             (end_size, 64), (end_roll, 72), (end_time, 84), (fade_in_rate, 96), (clock_rate, 112), (texture, 116),
             (material, 120), (flags, 121));
using EffectLayerP = Ptr<EffectLayer>;

// A reader of the library, kept on its user's stack.
struct GUEST_RECORD EffectLibReader {
  Ptr<EffectLibHeader> base;     // +0
  Ptr<EffectLibRecord> records;  // +4 base + 16
};
GUEST_LAYOUT(EffectLibReader, 8, (base, 0), (records, 4));
using EffectLibReaderP = Ptr<EffectLibReader>;

// The preparation's constants: the roll conversion, the colour and size scale, the clock-rate
// scale and the default fade-in rate.
IMAGE_CONST(0x08a4b3a0, f32, k_EffectRollOffset);
IMAGE_CONST(0x08a4b3a4, f32, k_EffectRollScale);
IMAGE_CONST(0x08a4b3a8, f32, k_EffectColourScale);
IMAGE_CONST(0x08a4b3ac, f32, k_EffectClockScale);
IMAGE_CONST(0x08a4b3b0, f32, k_EffectDefaultFadeIn);
IMAGE_STRING(0x08a4b38c, k_EffectDefaultTexture);      // the name of an entry without names
IMAGE_STRING(0x08a4b390, k_EffectTextureFragment);     // replaced in texture names by ...
IMAGE_STRING(0x08a4b398, k_EffectTextureReplacement);  // ... this

// The level-of-detail links: region keys, the name pattern each selects, and the markers of
// model and texture names.
IMAGE_STRING(0x08a4b308, k_LodRegionKey0);
IMAGE_STRING(0x08a4b30c, k_LodRegionKey1);
IMAGE_STRING(0x08a4b310, k_LodRegionKey2);
IMAGE_STRING(0x08a4b314, k_LodRegionKey3);
IMAGE_STRING(0x08a4b318, k_LodRegionKey4);
IMAGE_STRING(0x08a4b31c, k_LodRegionKey5);
IMAGE_STRING(0x08a4b320, k_LodPattern5);  // the pattern of the sixth key
IMAGE_STRING(0x08a4b324, k_LodModelMarker);
IMAGE_STRING(0x08a4b32c, k_LodTextureMarker);

GAME_FN(0x089c8bcc, Res_EffectLibInit, void, EffectLibReaderP reader, u32 library);
GAME_FN(0x089c8b88, Res_EffectLibAttach, void, EffectLibReaderP reader, u32 library);
GAME_FN(0x089c8c04, Res_EffectLibRelease, void, EffectLibReaderP reader);
// 1 when the library starts with its magic.
GAME_FN(0x089c8da0, Res_EffectLibIsOpen, s32, EffectLibReaderP reader);
// Entry n, 0 when n is out of range; a resource without the magic is one effect, its base.
GAME_FN(0x089c8c24, Res_EffectLibGetEntry, EffectEntryP, EffectLibReaderP reader, s32 n);
// The first record of that name (letter case ignored), or -1.
GAME_FN(0x089c8cdc, Res_EffectLibFindByName, s32, EffectLibReaderP reader, Ptr<const char> name);
// The index of the named effect in the registered library, or -1.
GAME_FN(0x089c76d4, Res_GetEffectLibrary, s32, Ptr<const char> name);
GAME_FN(0x089c6fd8, Res_PrepareEffect, void, EffectEntryP entry);
// How many of an entry's layers lie whole inside the registered effect library (the resource of
// id 4): its layer count, or fewer where the library's bytes end first; -1 when the entry's head
// or the head of its layer table lies outside the library. With no library registered the entry
// is the caller's own, and its layer count answers.
s32 effect_entry_layers(Game g, EffectEntryP e);
// Links each model and texture among the registry's entries first .. end - 1 to its next level
// of detail loaded with it. Reached by address from the loader thread.
GAME_FN(0x089c3c84, Res_ScanLoadedEntries, void, Ptr<const char> region_key, s32 first, s32 end);
