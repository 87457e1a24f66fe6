// The HUD's objects of their own: the trail that follows a remote player's aircraft in a
// multiplayer match.
//
//   peer_trail.cpp   the trail object (class 94): its samples, colour and line strip
#pragma once
#include <array>

#include "game/hud/hud.h"
#include "game/layer/provisional/radar.h"

// A trail object (class 94) seen with its own fields: the state bytes in the record's free
// orientation words and the ring of the last eight owner positions in the class work area.
struct GUEST_RECORD TrailObject {
  u8 _0[48];
  u8 active;  // +48 1 while sampled and drawn
  u8 write;   // +49 the ring entry the next sample goes to
  u8 newest;  // +50 the ring entry of the newest sample
  u8 colour;  // +51 0 locked, 1 hostile aircraft, 2 other
  u8 count;   // +52 valid samples, 0..8
  u8 hold;    // +53 while 1 the write index stays
  u8 _54[170];
  f32 ring[8][3];  // +224 x, y, z
};
GUEST_LAYOUT(TrailObject, 320, (active, 48), (write, 49), (newest, 50), (colour, 51), (count, 52), (hold, 53),
             (ring, 224));
static_assert(sizeof(TrailObject) == sizeof(GameObject));
inline Ptr<TrailObject> trail_object(ObjectP o) { return o.as<TrailObject>(); }

// The lock objects and the current target of the player, read once a frame for every trail.
struct GUEST_RECORD TrailLockCache {
  ObjectP locks[4];  // +0
  ObjectP target;    // +16
  u8 valid;          // +20
  u8 _21[3];
};
GUEST_LAYOUT(TrailLockCache, 24, (locks, 0), (target, 16), (valid, 20));
GUEST_VAR(provisional::g_TrailLockCache, TrailLockCache, g_TrailLockCache);

// A vertex of the trail's line strip (vertex type 0x19C): colour, then the camera-relative point.
struct GUEST_RECORD TrailVertex {
  u32 colour;
  f32 x, y, z;
};
GUEST_LAYOUT(TrailVertex, 16, (colour, 0), (x, 4), (y, 8), (z, 12));

inline constexpr s32 kTrailClass = 94;
inline constexpr s32 kTrailSamples = 8;
// The trail's messages: creation and update as every class, the owner notice and the draw pass
// (chosen).
inline constexpr u8 kTrailMsgOwner = MSG_CHILD_GONE;
inline constexpr u8 kTrailMsgDraw = MSG_DRAW10 + 2;
// The colours by colour index (chosen): locked red, hostile aircraft green, others blue.
inline constexpr std::array<u32, 3> kTrailColours = {0x7F17177F, 0x7F406000, 0x7F7F1000};

GAME_FN(provisional::Hud_TrailHandler, Hud_TrailHandler, void, ObjectP object, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Hud_TrailHandler);
