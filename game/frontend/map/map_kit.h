// The campaign map's drawing kit, shared by the campaign map and the free-mission screen: the
// frame, the bands between open locations, the location icons, arrows, markers, labels, the
// level gauge, grade markers, a blinking line, the growing reveal box and the crosshair. Every
// routine draws into the current list, inside the sub-list the calling screen has opened. What
// the kit places on the map is in map coordinates and lands at origin + scale × coordinate; the
// ramp of the screen's state record scales every colour the kit draws.
#pragma once
#include "game/flow/respack/respack.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/campaign_map_kit.h"

// The kit's view of a screen's state, in the class work area of both screens.
struct GUEST_RECORD MapStateRecord {
  u32 visitedLocations;  // +0  bit n: location n reached (its icon shows it)
  u8 mapState;           // +4  written by MapScreen_SetState
  u8 prevState;          // +5  the state before the last change
  u8 kitMode;            // +6  0 campaign style; else free-mission style
  s8 chapter;            // +7  the level up to which locations and links are open
  s8 areaShown;          // +8  the player's location (campaign style)
  s8 nodeShown;          // +9  the selected location (campaign style)
  u8 _10[2];
  s32 timer;       // +12 frames since the last state change
  s16 viewX;       // +16 the map's origin on the screen
  s16 viewY;       // +18
  f32 viewZoom;    // +20 the scale of map coordinates
  f32 fade;        // +24 the ramp: every colour the kit draws is scaled by it
  u32 viewTarget;  // +28 the screen's MapView (not read by the kit)
};
GUEST_LAYOUT(MapStateRecord, 32, (visitedLocations, 0), (mapState, 4), (prevState, 5), (kitMode, 6), (chapter, 7),
             (areaShown, 8), (nodeShown, 9), (_10, 10), (timer, 12), (viewX, 16), (viewY, 18), (viewZoom, 20),
             (fade, 24), (viewTarget, 28));
using MapStateRecordP = Ptr<MapStateRecord>;

// A view of the map: origin and scale.
struct GUEST_RECORD MapView {
  s16 x;     // +0
  s16 y;     // +2
  f32 zoom;  // +4
};
GUEST_LAYOUT(MapView, 8, (x, 0), (y, 2), (zoom, 4));
using MapViewP = Ptr<MapView>;

// A place on the map: a location's position, a mission row's, a local pair.
struct GUEST_RECORD MapPlace {
  s16 x;  // +0
  s16 y;  // +2
};
GUEST_LAYOUT(MapPlace, 4, (x, 0), (y, 2));
using MapPlaceP = Ptr<MapPlace>;

// A location's positions: campaign style, and free-mission style in mode 2.
struct GUEST_RECORD MapLocationPlace {
  MapPlace place;      // +0 campaign position
  MapPlace freePlace;  // +4 free-mission position (mode 2 with the style set)
  u8 icon;             // +8 free-mission style: the icon's sheet entry once visited
  u8 _9;
};
GUEST_LAYOUT(MapLocationPlace, 10, (place, 0), (freePlace, 4), (icon, 8), (_9, 9));

// A screen rectangle.
struct GUEST_RECORD MapRect {
  s16 x, y, w, h;  // +0
};
GUEST_LAYOUT(MapRect, 8, (x, 0), (y, 2), (w, 4), (h, 6));
using MapRectP = Ptr<MapRect>;

// The kit's constants (the game's data; chosen values).
struct GUEST_RECORD MapKitShape {
  f32 full;             // +0  the full ramp and the full growth
  s32 growDelay;        // +4  mode 1: frames before the bands start growing
  f32 growDuration;     // +8  frames the bands take to grow
  f32 bandH;            // +12 H: a band's far edge (-2: four pixels wide)
  f32 sentinel;         // +16 an arrow's duration or age equal to it takes the default
  f32 defaultDuration;  // +20 an arrow's growth in frames by default
  f32 halfWidth;        // +24 an arrow's half width
  f32 halfWidthAlt;     // +28 with flag 8
  f64 gapStart;         // +32 D1: an arrow's length is the distance less both gaps
  f64 gapEnd;           // +40 D2
  f32 headLength;       // +48 K: the arrow head's length
  f32 selectScale;      // +52 the selection frame's scale
  f32 gradeScale;       // +56 the grade marker's scale
  f32 revealSteps;      // +60 the reveal box is whole at this step
  f32 titleLabel[4];    // +64 the title labels' offsets: (k1, k2) and (k3, k4)
};
GUEST_LAYOUT(MapKitShape, 80, (full, 0), (growDelay, 4), (growDuration, 8), (bandH, 12), (sentinel, 16),
             (defaultDuration, 20), (halfWidth, 24), (halfWidthAlt, 28), (gapStart, 32), (gapEnd, 40), (headLength, 48),
             (selectScale, 52), (gradeScale, 56), (revealSteps, 60), (titleLabel, 64));

inline constexpr s32 kMapKitLocations = 15;  // the kit's tables hold locations 0..14
inline constexpr s32 kMapNameBytes = 16;

// DrawMapB's flags.
inline constexpr u32 kArrowGrow = 1, kArrowShadow = 2, kArrowMarker = 4, kArrowNarrow = 8;

// The module's state and tables.
GUEST_VAR(provisional::g_MapSheet, ResPackView, g_MapSheet);
GUEST_VAR(provisional::g_MapLastSpritePos, MapPlace, g_MapLastSpritePos);
GUEST_VAR(provisional::g_MapCrosshairPos, MapPlace, g_MapCrosshairPos);
GUEST_VAR(provisional::k_MapKitShape, MapKitShape, k_MapKitShape);
GUEST_VAR(provisional::g_MapLocationPlaces, MapLocationPlace[kMapKitLocations], g_MapLocationPlaces);
// The names of the map sheet and of the seven textures the kit binds.
GUEST_VAR(provisional::k_MapSheetName, char[kMapNameBytes], k_MapSheetName);
GUEST_VAR(provisional::k_MapTextureName, char[kMapNameBytes], k_MapTextureName);
GUEST_VAR(provisional::k_MapFontTextureName, char[kMapNameBytes], k_MapFontTextureName);
GUEST_VAR(provisional::k_MapFrameTextureName0, char[kMapNameBytes], k_MapFrameTextureName0);
GUEST_VAR(provisional::k_MapFrameTextureName1, char[kMapNameBytes], k_MapFrameTextureName1);
GUEST_VAR(provisional::k_MapFrameTextureName2, char[kMapNameBytes], k_MapFrameTextureName2);
GUEST_VAR(provisional::k_MapMarkerTextureName, char[kMapNameBytes], k_MapMarkerTextureName);
GUEST_VAR(provisional::k_MapGaugeTextureName, char[kMapNameBytes], k_MapGaugeTextureName);

// ---- the state record and the sheet ----------------------------------------------------------
// prevState = mapState; mapState = state; timer = 0; fade = the full ramp.
GAME_FN(provisional::MapScreen_SetState, MapScreen_SetState, void, MapStateRecordP r, u8 state);
// Binds the map sheet.
GAME_FN(provisional::MapScreen_InitKit, MapScreen_InitKit, void);
// The module's entry in the start-up's constructor list: unbinds the map sheet.
GAME_FN(provisional::MapScreen_StaticInit, MapScreen_StaticInit, void);
// An empty routine of the module.
GAME_FN(provisional::MapScreen_Unused, MapScreen_Unused, void, u32 p, u8 b, u32 w);

// ---- the map ---------------------------------------------------------------------------------
// The frame around the map (mode 2: one sheet picture; others: two sprites of two textures).
GAME_FN(provisional::MapScreen_DrawFrame, MapScreen_DrawFrame, void, MapStateRecordP r, s32 mode);
// The bands between open locations (mode 1: they grow after a delay).
GAME_FN(provisional::MapScreen_DrawMap, MapScreen_DrawMap, void, MapStateRecordP r, s32 mode);
// The location icons, `highlighted` blinking (mode 1: one more icon each frame).
GAME_FN(provisional::MapScreen_DrawIcons, MapScreen_DrawIcons, void, MapStateRecordP r, s32 highlighted, s32 mode);
// An arrow from location a, moved by (dx, dy), towards location b (flags kArrow*).
GAME_FN(provisional::MapScreen_DrawMapB, MapScreen_DrawMapB, void, MapStateRecordP r, s32 a, s32 b, u32 colour,
        u32 flags, s16 dx, s16 dy, s32 duration, s32 age);
// A sheet picture centred on a map place, scaled by size and faded by alpha.
GAME_FN(provisional::MapScreen_DrawMapC, MapScreen_DrawMapC, void, MapStateRecordP r, s32 entry, MapPlaceP place,
        f32 size, f32 alpha);
// One picture at texel size centred at origin + scale × (x, y); keep stores the centre.
GAME_FN(provisional::MapScreen_DrawSprite, MapScreen_DrawSprite, void, ResPackViewP sheet, s32 entry, s32 picture,
        s16 x, s16 y, s16 ox, s16 oy, f32 scale, u8 keep);
GAME_FN(provisional::MapScreen_DrawSpriteAt, MapScreen_DrawSpriteAt, void, s32 entry, s32 picture, MapPlaceP place,
        MapStateRecordP r);
// The same, keeping the centre for the cursor while the ramp is not 0.
GAME_FN(provisional::MapScreen_DrawSpriteAtKeep, MapScreen_DrawSpriteAtKeep, void, s32 entry, s32 picture,
        MapPlaceP place, MapStateRecordP r);
// The centre of the last sprite drawn with keep.
GAME_FN(provisional::MapScreen_GetCursorPos, MapScreen_GetCursorPos, void, MapPlaceP out);
// The mission marker on the mission's location.
GAME_FN(provisional::MapScreen_DrawMissionMarker, MapScreen_DrawMissionMarker, void, MapStateRecordP r, s32 mission,
        s32 mode);
GAME_FN(provisional::MapScreen_DrawSelectFrame, MapScreen_DrawSelectFrame, void, MapStateRecordP r, s16 x, s16 y);
// A grade box (the empty one when best is 4) and grade 0..3 at a screen position.
GAME_FN(provisional::MapScreen_DrawGradeMarker, MapScreen_DrawGradeMarker, void, MapStateRecordP r, s32 best, s32 grade,
        MapPlaceP place);
GAME_FN(provisional::MapScreen_DrawLevelGauge, MapScreen_DrawLevelGauge, void, MapStateRecordP r, s32 level);
GAME_FN(provisional::MapScreen_DrawTitleLabels, MapScreen_DrawTitleLabels, void, MapStateRecordP r);
// The names of the open locations 0..3, and of 4..14.
GAME_FN(provisional::MapScreen_DrawRegionLabels, MapScreen_DrawRegionLabels, void, MapStateRecordP r);
GAME_FN(provisional::MapScreen_DrawRegionLabelsZoomed, MapScreen_DrawRegionLabelsZoomed, void, MapStateRecordP r);
GAME_FN(provisional::MapScreen_DrawOpeningText, MapScreen_DrawOpeningText, void, MapStateRecordP r);
// A black box growing from the rectangle's centre, then blinking: 1 while running, 0 when done.
GAME_FN(provisional::MapScreen_DrawReveal, MapScreen_DrawReveal, s32, MapRectP rect, s32 step);
// Two screen-wide lines through a point that follows (x, y), or takes it with snap.
GAME_FN(provisional::MapScreen_DrawCrosshair, MapScreen_DrawCrosshair, void, s16 x, s16 y, u8 snap, f32 alpha);
