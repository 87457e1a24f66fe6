// The campaign map screen (screen 13) and its twenty states: the opening (title card, overview,
// pan onto the player's location), the last mission's markers blinking out, the chapter event
// with its voiced and typed dialogue, the map menu with its exits to other screens, the choice of
// the next mission along the routes and the launch into the briefing. The handler calls each
// state's update, draw and overlay routine through three tables of the game's data.
#pragma once
#include "game/frontend/map/map_markers.h"
#include "game/frontend/map/map_nodes.h"
#include "game/layer/game.h"
#include "game/layer/provisional/campaign_map.h"
#include "game/menu/message/message.h"

inline constexpr s32 kMapStates = 20;
inline constexpr s32 kMapEventLines = 8;
inline constexpr s32 kMapLeaveFirst = 7, kMapLeaveScreens = 20;  // state 12's table: next screens 7..26
inline constexpr s16 kMapVoiceBase = 8550;                       // voice v is sound v - 8550 of the map's bank

// State 12's actions by next screen.
inline constexpr u8 kMapLeaveMovie = 0,  // A: screen 21 with the movie and the way back
    kMapLeaveWithRecord = 1,             // B: the next screen with the record
    kMapLeaveLoad = 2,                   // C: screen 25, on to 9 after a load, back to 13 after a cancel
    kMapLeavePlain = 3,                  // D: the next screen without a record
    kMapLeaveNothing = 4;                // E

// The overview: a view and the rectangle state 2 rewrites and reveals.
struct GUEST_RECORD MapOverview {
  MapView view;  // +0
  MapRect rect;  // +8
};
GUEST_LAYOUT(MapOverview, 16, (view, 0), (rect, 8));

// A chapter's record: the view of a mission's options (free mission) and the overview's frame.
struct GUEST_RECORD MapChapterFrame {
  MapView view;   // +0
  MapRect frame;  // +8
};
GUEST_LAYOUT(MapChapterFrame, 16, (view, 0), (frame, 8));

// The screen's constants of the game's data (chosen values).
struct GUEST_RECORD MapScreenShape {
  f32 mainDepth;       // +0  the sort key of the map's sub-list
  f32 overlayDepth;    // +4  the sort key of the overlay's sub-list
  f32 d1, d2, d3, d4;  // +8  fade divisors of the title card, the return, the leave and the launch
  f32 f1, f2;          // +24 the title card's and the return's full fade
  f32 talkScale;       // +32 the typed subtitle's parameter
  f32 launchFloat;     // +36 the launch window's float
  u8 _40[8];
};
GUEST_LAYOUT(MapScreenShape, 48, (mainDepth, 0), (overlayDepth, 4), (d1, 8), (d2, 12), (d3, 16), (d4, 20), (f1, 24),
             (f2, 28), (talkScale, 32), (launchFloat, 36), (_40, 40));

inline constexpr s32 kMapScreenNameBytes = 32;

// ---- the module's globals and the game's data --------------------------------------------------
GUEST_VAR(provisional::g_MapUpdateTable, u32[kMapStates], g_MapUpdateTable);
GUEST_VAR(provisional::g_MapDrawTable, u32[kMapStates], g_MapDrawTable);
GUEST_VAR(provisional::g_MapOverlayTable, u32[kMapStates], g_MapOverlayTable);  // states 7..18; 0 none
GUEST_VAR(provisional::g_MapLeaveActions, u8[kMapLeaveScreens], g_MapLeaveActions);
GUEST_VAR(provisional::g_MapTalk, TypedMessage, g_MapTalk);
GUEST_VAR(provisional::g_MapIdleThresholds, s32[2], g_MapIdleThresholds);
GUEST_VAR(provisional::k_MapScreenShape, MapScreenShape, k_MapScreenShape);
GUEST_VAR(provisional::g_MapOverview, MapOverview, g_MapOverview);
GUEST_VAR(provisional::g_MapTitleRect, MapRect, g_MapTitleRect);
GUEST_VAR(provisional::g_MapChapterFrames, MapChapterFrame[kMapChapters], g_MapChapterFrames);
GUEST_VAR(provisional::g_MapEventVoices, s16[kMapEvents][kMapEventLines], g_MapEventVoices);  // -1 ends an event
GUEST_VAR(provisional::k_MapVoiceBankName, char[kMapScreenNameBytes], k_MapVoiceBankName);
GUEST_VAR(provisional::k_MapTitleTextureName, char[kMapScreenNameBytes], k_MapTitleTextureName);
GUEST_VAR(provisional::k_MapHelpFile, char[kMapScreenNameBytes], k_MapHelpFile);
GUEST_VAR(provisional::k_MapTalkNameFormat, char[kMapScreenNameBytes], k_MapTalkNameFormat);

// ---- the screen --------------------------------------------------------------------------------
GAME_FN(provisional::MapScreen_Handler, MapScreen_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(MapScreen_Handler);  // class 13's handler
// The voice of an event's dialogue line; -1 ends the event (and outside the table).
GAME_FN(provisional::MapScreen_GetEventVoice, MapScreen_GetEventVoice, s16, s32 event, s32 line);

// ---- update routines, by state ---------------------------------------------------------------
GAME_FN(provisional::MapScreen_UpdateOpening, MapScreen_UpdateOpening, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateTitleCard, MapScreen_UpdateTitleCard, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateOverview, MapScreen_UpdateOverview, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateFocusArea, MapScreen_UpdateFocusArea, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateMarkLastMission, MapScreen_UpdateMarkLastMission, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateCheckEvent, MapScreen_UpdateCheckEvent, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateStartEvent, MapScreen_UpdateStartEvent, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateEvent, MapScreen_UpdateEvent, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateReturn, MapScreen_UpdateReturn, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateOpenMenu, MapScreen_UpdateOpenMenu, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateMenu, MapScreen_UpdateMenu, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateQuitPrompt, MapScreen_UpdateQuitPrompt, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateLeave, MapScreen_UpdateLeave, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateOpenSelect, MapScreen_UpdateOpenSelect, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_SelectMission, MapScreen_SelectMission, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateSelectConfirm, MapScreen_UpdateSelectConfirm, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateZoom, MapScreen_UpdateZoom, void, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateLaunchPrompt, MapScreen_UpdateLaunchPrompt, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateLaunch, MapScreen_UpdateLaunch, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_UpdateLaunchFade, MapScreen_UpdateLaunchFade, void, MapWorkP work);

// ---- draw routines ---------------------------------------------------------------------------
GAME_FN(provisional::MapScreen_DrawOpening, MapScreen_DrawOpening, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawTitleCard, MapScreen_DrawTitleCard, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawOverview, MapScreen_DrawOverview, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawFocusArea, MapScreen_DrawFocusArea, void, MapWorkP work);
// States 4 to 6: the standard picture with the event's site under the markers.
GAME_FN(provisional::MapScreen_DrawStandardSite, MapScreen_DrawStandardSite, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawEvent, MapScreen_DrawEvent, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawReturn, MapScreen_DrawReturn, void, MapWorkP work);
// States 9 to 11 and 13: frame, bands, labels, icons and markers.
GAME_FN(provisional::MapScreen_DrawStandard, MapScreen_DrawStandard, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawLeave, MapScreen_DrawLeave, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawSelect, MapScreen_DrawSelect, void, MapWorkP work);
// State 15: as state 14 with the routes drawn whole.
GAME_FN(provisional::MapScreen_DrawSelectConfirm, MapScreen_DrawSelectConfirm, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawZoom, MapScreen_DrawZoom, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawLaunchPrompt, MapScreen_DrawLaunchPrompt, void, MapWorkP work);
// State 18: as state 17 with the selected route drawn whole.
GAME_FN(provisional::MapScreen_DrawLaunch, MapScreen_DrawLaunch, void, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawLaunchFade, MapScreen_DrawLaunchFade, void, MapWorkP work);

// ---- overlay routines, states 7 to 18 ------------------------------------------------------------
GAME_FN(provisional::MapScreen_DrawEventText, MapScreen_DrawEventText, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawMenuHelp, MapScreen_DrawMenuHelp, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawQuitHelp, MapScreen_DrawQuitHelp, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawSelectHelp, MapScreen_DrawSelectHelp, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawSelectConfirmHelp, MapScreen_DrawSelectConfirmHelp, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawZoomInfo, MapScreen_DrawZoomInfo, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawLaunchHelp, MapScreen_DrawLaunchHelp, void, ObjectP o, MapWorkP work);
GAME_FN(provisional::MapScreen_DrawLaunchInfo, MapScreen_DrawLaunchInfo, void, ObjectP o, MapWorkP work);
