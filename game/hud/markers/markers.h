// The HUD's objects of their own: the trail that follows a remote player's aircraft in a
// multiplayer match.
//
//   peer_trail.cpp   the trail object (class 94): its samples, colour and line strip
//   brief_marker.cpp the briefing map's unit marker (class 61): marker shape and name label
#pragma once
#include <array>

#include "game/hud/hud.h"
#include "game/layer/provisional/radar.h"
#include "game/units/markers/unit_markers.h"
#include "game/world/terrain.h"

// The briefing map's frame. The map draws the terrain's whole map as a grid centred on 0 that
// spans -O .. O (O: the briefing's world offset); a world position lies on it at (position - the
// map's middle) x kBriefMapUnit, so that O is half the terrain's map in map units, and its
// heights by the same unit. A placement's world position is its own plus the offset the unit
// set-up adds to x and z (k_UnitPlaceOffset, the game's image): the markers and the points the
// briefing's view goes to all come through brief_map_point.
inline constexpr f32 kBriefMapMiddle = static_cast<f32>(kTerrainTilesAcross * kTerrainTileUnits) / 2.0f;
inline constexpr f32 kBriefMapUnit = 1.0f / 32.0f;                     // map units a world unit (Kpos)
inline constexpr f32 kBriefMapHalf = kBriefMapMiddle * kBriefMapUnit;  // O: 8192 map units
// A placement's position (x, y, z, w) on the map, every component times `scale`: x and z taken
// from the map's middle. With the unit 1 / 32 that the map is drawn at, the map's own point.
Vec4 brief_map_point(const Vec4& placement, f32 scale);
// The world x (or z) of a placement coordinate: the unit set-up's offset added.
f32 brief_world_coord(f32 placement);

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

// ---- the briefing map's unit marker ------------------------------------------------------------

// The header of the briefing map resource: its height grid's size and scale.
struct GUEST_RECORD BriefMapHeader {
  u8 _0[4];
  s16 grid_width;  // +4 cells per row (the grid is square)
  u8 _6[6];
  f32 height_scale;  // +12
};
GUEST_LAYOUT(BriefMapHeader, 16, (grid_width, 4), (height_scale, 12));

// The fields of the briefing screen's work area (BriefWork) that its markers read.
struct GUEST_RECORD BriefMapWork {
  Ptr<BriefMapHeader> header;  // +0
  Ptr<const u8> heights;       // +4 one byte per cell, index x cell * width + z cell
  u8 _8[52];
  f32 extent;  // +60 how far the view reaches; the marker shapes read it as their size
  u8 _64;
  u8 mode;  // +65 the briefing mode
  u8 _66[12];
  s16 fade;  // +78 the fade-in counter
  u8 _80[16];
};
GUEST_LAYOUT(BriefMapWork, 96, (header, 0), (heights, 4), (extent, 60), (mode, 65), (fade, 78));
using BriefMapWorkP = Ptr<BriefMapWork>;

// The marker's messages: creation and update as every class, draw in the first 3-D pass.
inline constexpr u8 kBriefMarkerMsgDraw = MSG_DRAW10;
inline constexpr s32 kBriefMarkerClass = 61;
// Flags the marker sets on its object's flag word (+140).
inline constexpr u32 kBriefPlayerStart = 0x1;
inline constexpr u32 kBriefSideHostile = 0x2;
inline constexpr u32 kBriefSideFriendly = 0x4;
inline constexpr u32 kBriefSideOther = 0x8;
inline constexpr u32 kBriefSpecial = 0x200000;  // tens code 20
inline constexpr u32 kBriefFixed = 0x800;       // tens code 40: never hidden
// The label of a mission target: the format takes the target word and the unit's name.
GUEST_VAR(provisional::k_BriefTargetLabelFormat, char[16], k_BriefTargetLabelFormat);

// A marker of one placement on the briefing map, its owner the map object: message 0 creates,
// 1 updates the fade and hides it far from the view's point, 10 draws shape and label.
GAME_FN(0x088f2564, Brief_UnitMarkerHandler, void, ObjectP object, u8 msg, u32 arg);
GAME_ALIAS(Brief_UnitMarkerHandler, UnitMarker_Handler);
GAME_REACHED_BY_ADDRESS(Brief_UnitMarkerHandler);
