// The cursor bar: a cross of two thin screen-wide lines through the cursor of menus, lists and
// map screens. A move does not jump: up to six images of the cross, started one frame apart and
// each half as bright as the one ahead of it, ease from the old position to the new one, so the
// move leaves a short fading trail. There is one trail for the whole game.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/window_drawing.h"

// A screen position of the trail.
struct GUEST_RECORD CursorTrailPoint {
  s16 x;  // +0
  s16 y;  // +2
};
GUEST_LAYOUT(CursorTrailPoint, 4, (x, 0), (y, 2));

inline constexpr s32 kCursorTrailImages = 6;
inline constexpr s32 kCursorTrailLife = 6;    // frames an image lives
inline constexpr u32 kCursorTrailAlpha = 51;  // the leading image's; each next one halves it
inline constexpr s16 kCursorScreenWidth = 480;
inline constexpr s16 kCursorScreenHeight = 272;

// The trail's motion: an image of life L stands at t = E - L / D, eased as F - (F - t)^2.
struct GUEST_RECORD CursorTrailShape {
  f32 d;  // +0
  f32 e;  // +4
  f32 f;  // +8
};
GUEST_LAYOUT(CursorTrailShape, 12, (d, 0), (e, 4), (f, 8));

GUEST_VAR(provisional::g_CursorTrail, s32[kCursorTrailImages], g_CursorTrail);   // lives; 0 free
GUEST_VAR(provisional::g_CursorTrailCount, s32, g_CursorTrailCount);             // images armed since the restart, 0..6
GUEST_VAR(provisional::g_CursorTrailFrom, CursorTrailPoint, g_CursorTrailFrom);  // where the images start
GUEST_VAR(provisional::g_CursorTrailAt, CursorTrailPoint, g_CursorTrailAt);      // the position last drawn
GUEST_VAR(provisional::k_CursorTrailShape, CursorTrailShape, k_CursorTrailShape);

// Frees every image and puts the trail's start at the screen's corner.
GAME_FN(provisional::Menu_CursorTrailClear, Menu_CursorTrailClear, void);
// Restarts the trail from the position last drawn when that is not its start; called by the
// input steps just before they move the cursor.
GAME_FN(provisional::Menu_CursorTrailSync, Menu_CursorTrailSync, void);
// The cross at (x, y) with its trail, once a frame; colour's low 24 bits are the RGB.
GAME_FN(provisional::Menu_CursorDraw, Menu_CursorDraw, void, s16 x, s16 y, u32 colour);
// One image at progress t between the two positions; an afterimage (image > 0) draws only the
// line of the axis the cursor moved along.
GAME_FN(provisional::Menu_CursorDrawLines, Menu_CursorDrawLines, void, s16 fromX, s16 fromY, s16 toX, s16 toY, f32 t,
        u32 colour, s32 image);
