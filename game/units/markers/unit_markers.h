// The shapes of the in-flight HUD's unit markers: an arrow, a box or a flat ring drawn in world
// space at each marked unit, untextured, from vertices in the frame's display list. The marker
// code carries its own copies of the GE helpers (the "unit markers" module of the GE helper
// family).
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/mission/mission.h"

// The marker overlay object's class work area (object +224), filled by the overlay.
struct GUEST_RECORD UnitMarker {
  u32 unit_work;                    // +0  the marked unit's class work area; its f32 +60 is the size
  Ptr<MissionPlacement> placement;  // +4  byte +2 bit 7 asks for the box's ring
  u32 side_colour;                  // +8
  u8 flags;                         // +12
  u8 placement_index;               // +13
  s8 placement_type;                // +14
  u8 _15;
  f32 scale;        // +16
  f32 drop_height;  // +20 where the arrow's drop line ends
  u32 fade_colour;  // +24 white scaled by the overlay's fade
  // The briefing map's markers: the placement's marker code, digit by digit (ones, tens x 10,
  // hundreds x 100, thousands x 1000).
  s16 codes[4];  // +28
};
GUEST_LAYOUT(UnitMarker, 36, (unit_work, 0), (placement, 4), (side_colour, 8), (flags, 12), (placement_index, 13),
             (placement_type, 14), (scale, 16), (drop_height, 20), (fade_colour, 24), (codes, 28));
using UnitMarkerP = Ptr<UnitMarker>;
// The briefing map's name of the same work area.
using BriefUnitMarker = UnitMarker;

// A marker vertex (GE vertex type 0x19C): 8888 colour, float position.
struct GUEST_RECORD MarkerVertex {
  u32 colour;  // +0
  f32 x;       // +4
  f32 y;       // +8
  f32 z;       // +12
};
GUEST_LAYOUT(MarkerVertex, 16, (colour, 0), (x, 4), (y, 8), (z, 12));
inline constexpr u32 kMarkerVertexType = 0x19C;

// Marker object flag bits (+140) that select a ring.
inline constexpr u32 kMarkerSizedRing = 0x200000;
inline constexpr u32 kMarkerFixedRing = 0x800;

// The shape tables, filled at start-up.
GUEST_VAR(0x08a9ed10, Vec4[8], s_UnitMarkerBox);
GUEST_VAR(0x08a9ed90, Vec4[4], s_UnitMarkerArrow);

IMAGE_CONST(0x08a46138, f32, k_MarkerBoxDivisor);
IMAGE_CONST(0x08a4613c, f32, k_MarkerBoxRingMaxSize);  // the box adds its ring below this size
IMAGE_CONST(0x08a46140, f32, k_MarkerBoxRingStep);
IMAGE_CONST(0x08a46148, f32, k_MarkerBoxRingRadius);  // times the size
IMAGE_CONST(0x08a4614c, f32, k_MarkerBoxRingLimit);
IMAGE_CONST(0x08a46150, f32, k_MarkerArrowDivisor);
IMAGE_CONST(0x08a46154, f32, k_MarkerSizedRingStep);
IMAGE_CONST(0x08a4615c, f32, k_MarkerSizedRingRadiusA);
IMAGE_CONST(0x08a46160, f32, k_MarkerSizedRingRadiusB);
IMAGE_CONST(0x08a46164, f32, k_MarkerSizedRingLimit);
IMAGE_CONST(0x08a46168, f32, k_MarkerFixedRingStep);
IMAGE_CONST(0x08a46170, f32, k_MarkerFixedRingRadius);
IMAGE_CONST(0x08a46174, f32, k_MarkerFixedRingLimit);
IMAGE_CONST(0x08a461f8, f32, k_MarkerShapeA);
IMAGE_CONST(0x08a461fc, f32, k_MarkerShapeB);
IMAGE_CONST(0x08a46200, f32, k_MarkerShapeC);

GAME_FN(0x088f2408, UnitMarker_DrawShape, void, ObjectP o, UnitMarkerP rec);
GAME_ALIAS(UnitMarker_DrawShape, BriefMarker_DrawShape);
GAME_FN(0x088f1020, UnitMarker_DrawBox, void, ObjectP o, UnitMarkerP rec);
GAME_ALIAS(UnitMarker_DrawBox, BriefMarker_DrawShapeA);
GAME_FN(0x088f1954, UnitMarker_DrawArrow, void, ObjectP o, UnitMarkerP rec);
GAME_ALIAS(UnitMarker_DrawArrow, BriefMarker_DrawShapeB);
GAME_FN(0x088f1fac, UnitMarker_DrawSizedRing, void, ObjectP o, UnitMarkerP rec);
GAME_ALIAS(UnitMarker_DrawSizedRing, BriefMarker_DrawShapeC);
GAME_FN(0x088f21e8, UnitMarker_DrawFixedRing, void, ObjectP o, UnitMarkerP rec);
GAME_ALIAS(UnitMarker_DrawFixedRing, BriefMarker_DrawShapeD);
// Zeroes the four s16 at p; returns p.
GAME_FN(0x088f2524, UnitMarker_ClearHalfwords, u32, u32 p);
GAME_ALIAS(UnitMarker_ClearHalfwords, BriefMarker_ClearCodes);
// Fills the shape tables, for the arguments (1, 0xFFFF) only.
GAME_FN(0x088f3e4c, UnitMarker_StaticInit, void, s32 initialise, s32 priority);
// The marker code's static constructor, called by the C start-up.
GAME_FN(0x088f4988, UnitMarker_FileCtor, void);
GAME_REACHED_BY_ADDRESS(UnitMarker_FileCtor);
