// The effect placement director: effects placed on the map from a table of the game data, each
// started and stopped by mission time or by the player's distance, entry i in effect slot i.
#pragma once
#include "game/effects/effects.h"
#include "game/engine/objects/object_manager.h"

inline constexpr s32 kFxPlacementMax = 256;  // slots and state bytes

// One placed effect; positions in map units, radii in world units.
struct GUEST_RECORD FxPlacementEntry {
  s16 kind_code;   // the effect kind is its low 4 bits
  u8 param3;       // third creation parameter
  u8 param4;       // fourth, scaled by k_FxPlacementParam4
  f32 pos[3];      // +4
  f32 dir[3];      // +16
  u8 start_flags;  // +28: bit 0 time, bit 1 proximity
  u8 pad29;
  u16 start_time;       // +30, in units of k_FxPlacementTimeUnit frames
  f32 start_centre[3];  // +32
  f32 start_radius;     // +44
  u8 stop_flags;        // +48
  u8 pad49;
  u16 stop_time;       // +50
  f32 stop_centre[3];  // +52
  f32 stop_radius;     // +64
  f32 size;            // +68: first creation parameter
  f32 param2;          // +72
};
GUEST_LAYOUT(FxPlacementEntry, 76, (kind_code, 0), (param3, 2), (param4, 3), (pos, 4), (dir, 16), (start_flags, 28),
             (start_time, 30), (start_centre, 32), (start_radius, 44), (stop_flags, 48), (stop_time, 50),
             (stop_centre, 52), (stop_radius, 64), (size, 68), (param2, 72));
using FxPlacementEntryP = Ptr<FxPlacementEntry>;

// The table resource: the entry count, two unread bytes, then the entries.
struct GUEST_RECORD FxPlacementTable {
  s16 count;
  u16 pad;
};
GUEST_LAYOUT(FxPlacementTable, 4, (count, 0), (pad, 2));

// The director's work area (object +224).
struct GUEST_RECORD FxPlacementWork {
  u32 store;    // the passive object holding the entry states at +32, 0 without a table
  u32 states;   // store + 32: one byte per entry
  u32 entries;  // entry 0
  u16 count;
  u16 pad;
};
GUEST_LAYOUT(FxPlacementWork, 16, (store, 0), (states, 4), (entries, 8), (count, 12));

// Entry states.
inline constexpr u8 kPlacementWaiting = 1;
inline constexpr u8 kPlacementRunning = 2;
inline constexpr u8 kPlacementDone = 3;

// Start and stop condition bits.
inline constexpr u8 kPlacementByTime = 1;
inline constexpr u8 kPlacementByProximity = 2;

GAME_FN(0x089408a0, Fx_PlacementSpawn, void, Ptr<u8> state, FxPlacementEntryP e, s32 index);
GAME_FN(0x08940a3c, Fx_PlacementHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_PlacementHandler);  // the class table's handler
GAME_FN(0x0893e97c, Fx_PlacementPostUpdate, void);

IMAGE_CONST(0x08a47668, f32, k_FxMapScale);           // map units to world units
IMAGE_CONST(0x08a4766c, f32, k_FxPlacementParam4);    // factor of the fourth creation parameter
IMAGE_CONST(0x08a4767c, f32, k_FxPlacementTimeUnit);  // frames per time unit
IMAGE_STRING(0x08a47670, k_FxPlacementTableName);
