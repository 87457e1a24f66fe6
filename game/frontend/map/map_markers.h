// The campaign map's markers, routes, preview arrows and event scenes: the 16 force markers on
// their locations, the routes from the player's area growing segment by segment, the selected
// route, the arrows that preview how forces would move, the pending special event's sprite, and
// the twelve scenes in which markers move, slide, fade in and fade out. They read the map's work
// area and node block and draw through the drawing kit.
#pragma once
#include "game/frontend/map/map_nodes.h"
#include "game/layer/game.h"

// The markers' alphas (the game's data; chosen values), each routine its own.
struct GUEST_RECORD MapMarkerShape {
  f32 atAlpha;      // +0  a marker standing
  f32 moveMax;      // +4  Fmax of a move
  f32 slideAlpha;   // +8  a marker sliding
  f32 fadeInMax;    // +12 Fmax of a fade-in
  f32 fadeOutMax;   // +16 Fmax of a fade-out
  f32 siteFadeMax;  // +20 Fmax and size of the site's fade-out
  u8 _24[8];
};
GUEST_LAYOUT(MapMarkerShape, 32, (atAlpha, 0), (moveMax, 4), (slideAlpha, 8), (fadeInMax, 12), (fadeOutMax, 16),
             (siteFadeMax, 20), (_24, 24));
GUEST_VAR(provisional::k_MapMarkerShape, MapMarkerShape, k_MapMarkerShape);

inline constexpr s32 kMapEvents = 12;
// The sheet entry of the pending event's site.
inline constexpr s32 kMapSiteEntry = 32;

// ---- markers and routes ----------------------------------------------------------------------
GAME_FN(provisional::MapScreen_DrawMarkers, MapScreen_DrawMarkers, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawEventSite, MapScreen_DrawEventSite, void, MapWorkP work);
// Every route of the list (grow 1: segment by segment with the timer).
GAME_FN(provisional::MapScreen_DrawRoutes, MapScreen_DrawRoutes, void, MapWorkP work, s32 grow);
// The route from the area to the selected location.
GAME_FN(provisional::MapScreen_DrawSelectedRoute, MapScreen_DrawSelectedRoute, void, MapWorkP work, s32 grow);
GAME_FN(provisional::MapScreen_DrawPreviewArrows, MapScreen_DrawPreviewArrows, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawAllyArrow, MapScreen_DrawAllyArrow, void, MapWorkP work, s32 k, s32 from, s32 to);
GAME_FN(provisional::MapScreen_DrawEnemyArrow, MapScreen_DrawEnemyArrow, void, MapWorkP work, s32 k, s32 from, s32 to);

// ---- marker animation: t = min(timer, n); each returns 1 once done -------------------------
// Marker k standing at location a.
GAME_FN(provisional::MapScreen_DrawMarkerAt, MapScreen_DrawMarkerAt, s32, MapWorkP work, s32 k, s32 a);
// Moving from a to b over n frames, fading out from frame f + 15 - f.
GAME_FN(provisional::MapScreen_DrawMarkerMove, MapScreen_DrawMarkerMove, s32, MapWorkP work, s32 k, s32 a, s32 b, s32 n,
        s32 f);
// Sliding to b from a, or from the midpoint of a and m when m >= 0.
GAME_FN(provisional::MapScreen_DrawMarkerSlide, MapScreen_DrawMarkerSlide, s32, MapWorkP work, s32 k, s32 a, s32 b,
        s32 m, s32 n);
// Fading in at a, or at the midpoint of a and m when m >= 0.
GAME_FN(provisional::MapScreen_DrawMarkerFadeIn, MapScreen_DrawMarkerFadeIn, s32, MapWorkP work, s32 k, s32 a, s32 m,
        s32 n);
GAME_FN(provisional::MapScreen_DrawMarkerFadeOut, MapScreen_DrawMarkerFadeOut, s32, MapWorkP work, s32 k, s32 a, s32 n);
// The event site's sprite fading out at location a.
GAME_FN(provisional::MapScreen_DrawSiteFadeOut, MapScreen_DrawSiteFadeOut, s32, MapWorkP work, s32 a, s32 n);

// ---- the event scenes: 1 once finished ------------------------------------------------------
GAME_FN(provisional::MapScreen_PlayEventScene0, MapScreen_PlayEventScene0, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene1, MapScreen_PlayEventScene1, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene2, MapScreen_PlayEventScene2, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene3, MapScreen_PlayEventScene3, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene4, MapScreen_PlayEventScene4, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene5, MapScreen_PlayEventScene5, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene6, MapScreen_PlayEventScene6, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene7, MapScreen_PlayEventScene7, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene8, MapScreen_PlayEventScene8, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene9, MapScreen_PlayEventScene9, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene10, MapScreen_PlayEventScene10, s32, MapWorkP work);
GAME_FN(provisional::MapScreen_PlayEventScene11, MapScreen_PlayEventScene11, s32, MapWorkP work);
