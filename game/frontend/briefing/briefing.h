// The briefing (screen 10): the mission area as a terrain map seen from above with a marker for
// each placement of the mission's variant, the mission title and target-count windows, the
// narration played step by step (voice, typed subtitle, a window per step, the view sliding to
// each step's point), the free browsing of the markers and the command window whose row decides
// the next screen.
//
//   briefing.cpp         the object: creation, messages, the state setter, the windows, the exit
//   briefing_states.cpp  the state routines 0 to 6
//   briefing_draw.cpp    the terrain-map pass, the frame box and the overlays of each state
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/frontend/front_records.h"
#include "game/hud/markers/markers.h"
#include "game/layer/game.h"
#include "game/layer/provisional/mission_select.h"
#include "game/menu/message/message.h"

inline constexpr s8 kBriefScreenId = 10;

// ---- records ---------------------------------------------------------------------------------

// The briefing's class work area.
struct GUEST_RECORD BriefWork {
  u32 mapRes;         // +0  the map resource (BriefMapRes), 0 when missing
  u32 heightGrid;     // +4  map resource + 528
  u32 palette;        // +8  map resource + 16
  u32 stepRes;        // +12 the narration resource (BriefStepRes), 0 when missing
  u32 firstStep;      // +16 the first step record of the variant
  u32 focusTable;     // +20 the first byte after the step records: the BriefFocus entries
  u8 stepCount;       // +24 steps of the variant
  u8 _25[3];          //
  u32 textTable;      // +28 subtitle resource + 8: one s16 message index per voice id
  u32 markerOwner;    // +32 first passive object
  u32 markerTable;    // +36 marker owner + 32: up to 64 marker objects
  u32 windowOwner;    // +40 second passive object
  u32 windowTable;    // +44 window owner + 32: the windows' handles (kBriefWord*)
  u32 mapView;        // +48 the class-56 object
  u32 currentStep;    // +52
  u32 currentFocus;   // +56
  f32 mapScale;       // +60 the map view's current scale over a constant
  u8 state;           // +64 0..6, 9; written by Brief_SetState only
  s8 variant;         // +65 0..3
  u8 exitCode;        // +66 decides the next screen
  s8 stepWindowSlot;  // +67 the open step window's slot; -1 (255) none
  s16 stepTimer;      // +68 frames into the current step
  s16 selection;      // +70 the selected marker (state 3)
  s16 markerCount;    // +72 0..64
  s16 cursorX;        // +74 the map centre on the screen, from the map pass
  s16 cursorY;        // +76
  s16 fadeLevel;      // +78 0..32
  u32 voiceBank;      // +80
  u32 voice;          // +84 the playing narration voice
};
GUEST_LAYOUT(BriefWork, 88, (mapRes, 0), (heightGrid, 4), (palette, 8), (stepRes, 12), (firstStep, 16),
             (focusTable, 20), (stepCount, 24), (_25, 25), (textTable, 28), (markerOwner, 32), (markerTable, 36),
             (windowOwner, 40), (windowTable, 44), (mapView, 48), (currentStep, 52), (currentFocus, 56), (mapScale, 60),
             (state, 64), (variant, 65), (exitCode, 66), (stepWindowSlot, 67), (stepTimer, 68), (selection, 70),
             (markerCount, 72), (cursorX, 74), (cursorY, 76), (fadeLevel, 78), (voiceBank, 80), (voice, 84));
using BriefWorkP = Ptr<BriefWork>;
// The markers read the work area through their own view of it (BriefMapWork).
static_assert(offsetof(BriefWork, mapRes) == offsetof(BriefMapWork, header) &&
              offsetof(BriefWork, heightGrid) == offsetof(BriefMapWork, heights) &&
              offsetof(BriefWork, mapScale) == offsetof(BriefMapWork, extent) &&
              offsetof(BriefWork, variant) == offsetof(BriefMapWork, mode) &&
              offsetof(BriefWork, fadeLevel) == offsetof(BriefMapWork, fade));

// The window table's words.
inline constexpr s32 kBriefStepSlots = 4;  // words 0..3: the step windows by slot
inline constexpr s32 kBriefWordTitle = 4, kBriefWordPanel = 5, kBriefWordCounts = 6, kBriefWordCommand = 7,
                     kBriefWordWindow4 = 8;
inline constexpr s32 kBriefTableBytes = 256;
inline constexpr s32 kBriefMaxMarkers = 64;
inline constexpr s8 kBriefNoSlot = -1;

// States.
inline constexpr u8 kBriefIntro = 0, kBriefNarrationStart = 1, kBriefNarration = 2, kBriefBrowse = 3,
                    kBriefWaitPanel = 4, kBriefMenuIntro = 5, kBriefCommand = 6, kBriefExit = 9;
inline constexpr s32 kBriefStates = 10;
inline constexpr s16 kBriefFadeFull = 32;
inline constexpr u8 kBriefReplayCode = 10;  // the command row that plays the narration again

// The map resource: the header (BriefMapHeader, beside the markers that read it too), then 256
// u16 4444 colours, then N x N height bytes.
using BriefMapHeaderP = Ptr<BriefMapHeader>;
inline constexpr u32 kBriefMapPalette = 16, kBriefMapGrid = 528;

// The narration resource's header: 16 bytes, then the step records, then the focus entries.
struct GUEST_RECORD BriefStepHeader {
  u8 _0[6];
  s8 recordCount;      // +6
  u8 _7;               //
  u8 variantSteps[8];  // +8 steps of variants 0..7
};
GUEST_LAYOUT(BriefStepHeader, 16, (_0, 0), (recordCount, 6), (_7, 7), (variantSteps, 8));
using BriefStepHeaderP = Ptr<BriefStepHeader>;

// One narration step.
struct GUEST_RECORD BriefStep {
  u8 _0;
  u8 focus;       // +1 focus entry index
  u16 endFrame;   // +2 the step ends at this step timer
  s16 voice;      // +4 sound id in the voice bank and subtitle index; -1 none
  u8 variant;     // +6
  u8 ordinal;     // +7 the step's place within its variant, from 0
  s16 window;     // +8 window id shown with the step
  s8 windowSlot;  // +10 0..3; negative: no window
  u8 _11[5];
};
GUEST_LAYOUT(BriefStep, 16, (_0, 0), (focus, 1), (endFrame, 2), (voice, 4), (variant, 6), (ordinal, 7), (window, 8),
             (windowSlot, 10), (_11, 11));
using BriefStepP = Ptr<BriefStep>;

// A point the view goes to.
struct GUEST_RECORD BriefFocus {
  u8 _0;
  u8 placement;     // +1 placement record index; 255: the entry's own position
  u16 targetScale;  // +2 the map view's target scale
  f32 x;            // +4
  f32 y;            // +8
  f32 z;            // +12
};
GUEST_LAYOUT(BriefFocus, 16, (_0, 0), (placement, 1), (targetScale, 2), (x, 4), (y, 8), (z, 12));
using BriefFocusP = Ptr<BriefFocus>;
inline constexpr u8 kBriefOwnPosition = 255;

// The map view object (class 56): its target and current scale in its work area; the map
// drawing reads its position.
inline constexpr s32 kBriefMapViewClass = 56;  // the markers are class kBriefMarkerClass (markers.h)
struct GUEST_RECORD BriefMapViewWork {
  f32 targetScale;   // +0
  f32 currentScale;  // +4
};
GUEST_LAYOUT(BriefMapViewWork, 8, (targetScale, 0), (currentScale, 4));
// The map view's handler: nothing describes what the object itself does, so it lives with the
// briefing, answers every message as an object that draws nothing, and says so once, the first
// time one is created. The briefing reads and writes its scales and reads its position all the
// same.
GAME_FN(provisional::Brief_MapViewHandler, Brief_MapViewHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Brief_MapViewHandler);                         // class 56's handler
GUEST_VAR(provisional::g_BriefMapViewNoted, u8, g_BriefMapViewNoted);  // 1 once the line is printed
// A marker's selection code (the thousands field of its placement code; 0 not selectable).
inline constexpr u32 kBriefMarkerCodeOffset = 34;

// Map vertex (type 0x118): 4444 colour and a transformed 16-bit position.
struct GUEST_RECORD BriefMapVertex {
  u16 colour;  // +0
  s16 x;       // +2
  s16 y;       // +4
  s16 z;       // +6
};
GUEST_LAYOUT(BriefMapVertex, 8, (colour, 0), (x, 2), (y, 4), (z, 6));
// Frame-box vertex (through mode).
struct GUEST_RECORD BriefBoxVertex {
  s16 x;  // +0
  s16 y;  // +2
  s16 z;  // +4
};
GUEST_LAYOUT(BriefBoxVertex, 6, (x, 0), (y, 2), (z, 4));

// A command row: the help for play mode 0 and for the others, and the exit code.
struct GUEST_RECORD BriefCommandRow {
  s16 help0;  // +0
  s16 help1;  // +2
  u8 code;    // +4
  u8 _5;
};
GUEST_LAYOUT(BriefCommandRow, 6, (help0, 0), (help1, 2), (code, 4), (_5, 5));
inline constexpr s32 kBriefCommandRows = 6;

// Brief_Exit's actions by exit code 8..26.
inline constexpr s32 kBriefFirstExitCode = 8, kBriefExitCodes = 19;
inline constexpr u8 kBriefExitPlain = 0,  // A: the code's screen
    kBriefExitSave = 1,                   // B: the game save, back to the briefing
    kBriefExitLoad = 2,                   // C: the load-game screen
    kBriefExitMap = 3,                    // D: the campaign map without its opening
    kBriefExitNothing = 4;                // E

// The screen's constants of the game's data (chosen values).
struct GUEST_RECORD BriefShape {
  f32 viewLift;             // +0   the update raises g_ViewState.target.y by this around the state routine
  f32 scaleDivisor;         // +4   map scale = the map view's current scale / this
  f32 clipOffset;           // +8   the view's clip-distance offset while the briefing lives
  f32 introPointScale;      // +12  states 0 and 2: a focus point times this
  f32 introScale;           // +16  state 0 without step records: the map view's scale
  f32 narrationSnap;        // +20  easing toward a step's point
  f32 narrationDivXZ;       // +24
  f32 narrationDivY;        // +28
  f32 browseSnap;           // +32  easing toward a marker
  f32 browseDivXZ;          // +36
  f32 browseDivY;           // +40
  f32 zoom3000;             // +44  state 3: the target scale by the marker's selection code
  f32 zoom2000;             // +48
  f32 zoomOther;            // +52
  f32 menuPointScale;       // +56  state 5: placement 0's position times this
  f32 menuScale;            // +60  state 5: the map view's scale
  f32 subtitleScale;        // +64  the typed subtitle's float parameter
  f32 overlayDepth;         // +68  the overlay pass's sort key
  f32 mapDepth;             // +72  the map pass's sort key
  f32 worldOffset;          // +76  O: added to the map view's x and z; the map's x and z scale
  f32 worldSize;            // +80  W
  f32 screenScale;          // +84  S
  f32 screenX;              // +88  Cx
  f32 screenY;              // +92  Cy
  f32 halfExtent;           // +96  H: the window starts this many steps before the centre
  f32 extent;               // +100 E: the window's length in steps; the fade's full level
  f32 zoomMin;              // +104 Zmin
  f32 heightFactor;         // +108 Y
  f32 cellSpan;             // +112 K
  f32 alphaSteps[7];        // +116 T1..T7: the zooms at which the map's alpha steps down
  f32 boxA, boxB, boxC;     // +144 narration frame box: side = (map scale + a) / b * c
  f32 viewA, viewB, viewC;  // +156 browsing frame box
};
GUEST_LAYOUT(BriefShape, 168, (viewLift, 0), (scaleDivisor, 4), (clipOffset, 8), (introPointScale, 12),
             (introScale, 16), (narrationSnap, 20), (narrationDivXZ, 24), (narrationDivY, 28), (browseSnap, 32),
             (browseDivXZ, 36), (browseDivY, 40), (zoom3000, 44), (zoom2000, 48), (zoomOther, 52), (menuPointScale, 56),
             (menuScale, 60), (subtitleScale, 64), (overlayDepth, 68), (mapDepth, 72), (worldOffset, 76),
             (worldSize, 80), (screenScale, 84), (screenX, 88), (screenY, 92), (halfExtent, 96), (extent, 100),
             (zoomMin, 104), (heightFactor, 108), (cellSpan, 112), (alphaSteps, 116), (boxA, 144), (boxB, 148),
             (boxC, 152), (viewA, 156), (viewB, 160), (viewC, 164));

inline constexpr s32 kBriefNameBytes = 32;
inline constexpr s32 kBriefValueTexts = 5, kBriefValueTextBytes = 16, kBriefTitleBytes = 64;
inline constexpr s32 kBriefTypeCategories = 9;  // placement types 0..8
inline constexpr s8 kBriefNoCategory = -1;

// The draw passes.
inline constexpr u8 kBriefOverlayPass = MSG_FRONT_DRAW;
inline constexpr u8 kBriefMapPass = MSG_DRAW10 + 1;

// ---- globals and the game's data ---------------------------------------------------------------
GUEST_VAR(provisional::g_BriefIdleSave, s32[2], g_BriefIdleSave);
GUEST_VAR(provisional::g_BriefCounts, s32[5], g_BriefCounts);  // categories 0..2, flagged, total
GUEST_VAR(provisional::g_BriefTitleText, char[kBriefTitleBytes], g_BriefTitleText);
GUEST_VAR(provisional::g_BriefValueTexts, char[kBriefValueTexts][kBriefValueTextBytes], g_BriefValueTexts);
GUEST_VAR(provisional::g_BriefSubtitle, TypedMessage, g_BriefSubtitle);
GUEST_VAR(provisional::k_BriefShape, BriefShape, k_BriefShape);
GUEST_VAR(provisional::k_BriefOverlayTable, u32[kBriefStates], k_BriefOverlayTable);  // by state; 0 none
GUEST_VAR(provisional::k_BriefCommandRows, BriefCommandRow[kBriefCommandRows], k_BriefCommandRows);
GUEST_VAR(provisional::k_BriefExitActions, u8[kBriefExitCodes], k_BriefExitActions);
GUEST_VAR(provisional::k_BriefTypeCategory, s8[kBriefTypeCategories], k_BriefTypeCategory);
GUEST_VAR(provisional::k_BriefMapNameFormat, char[kBriefNameBytes], k_BriefMapNameFormat);    // (selector, mission)
GUEST_VAR(provisional::k_BriefStepNameFormat, char[kBriefNameBytes], k_BriefStepNameFormat);  // (selector, mission)
GUEST_VAR(provisional::k_BriefTextNameFormat, char[kBriefNameBytes], k_BriefTextNameFormat);  // (mission)
GUEST_VAR(provisional::k_BriefBankNameFormat, char[kBriefNameBytes], k_BriefBankNameFormat);  // (mission)
GUEST_VAR(provisional::k_BriefMesSetFormat, char[kBriefNameBytes], k_BriefMesSetFormat);      // (mission)
GUEST_VAR(provisional::k_BriefTitleFormat, char[kBriefNameBytes], k_BriefTitleFormat);        // (title)
GUEST_VAR(provisional::k_BriefTitleFormatNumbered, char[kBriefNameBytes], k_BriefTitleFormatNumbered);  // (title, n)
GUEST_VAR(provisional::k_BriefValueFormat, char[kBriefNameBytes], k_BriefValueFormat);
GUEST_VAR(provisional::k_BriefValueFormatHidden, char[kBriefNameBytes], k_BriefValueFormatHidden);
GUEST_VAR(provisional::k_BriefHelpFile, char[kBriefNameBytes], k_BriefHelpFile);

// ---- the object --------------------------------------------------------------------------------
GAME_FN(provisional::Brief_Handler, Brief_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Brief_Handler);  // class 10's handler
// The state, and the step timer 0; entering state 3 gives back the saved idle-cancel thresholds.
GAME_FN(provisional::Brief_SetState, Brief_SetState, void, BriefWorkP work, u8 state);
// MSG_CLOSE to the live windows of words 4 to 8.
GAME_FN(provisional::Brief_CloseWindows, Brief_CloseWindows, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_OpenMissionPanel, Brief_OpenMissionPanel, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_OpenCommandWindow, Brief_OpenCommandWindow, void, ObjectP o, BriefWorkP work);
// State 9: the fade out, then the request of the exit code's screen.
GAME_FN(provisional::Brief_Exit, Brief_Exit, void, ObjectP o, BriefWorkP work);

// ---- the states (by state number through a switch of the update) ------------------------------
GAME_FN(provisional::Brief_IntroState, Brief_IntroState, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_NarrationStartState, Brief_NarrationStartState, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_NarrationState, Brief_NarrationState, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_MarkerBrowseState, Brief_MarkerBrowseState, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_WaitPanelClose, Brief_WaitPanelClose, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_MenuIntro, Brief_MenuIntro, void, ObjectP o, BriefWorkP work);
GAME_FN(provisional::Brief_CommandPage, Brief_CommandPage, void, ObjectP o, BriefWorkP work);

// ---- the drawing ------------------------------------------------------------------------------
GAME_FN(provisional::Brief_DrawMap, Brief_DrawMap, void, ObjectP o, BriefWorkP work);
// The overlays, reached through k_BriefOverlayTable.
GAME_FN(provisional::Brief_DrawNarration, Brief_DrawNarration, void, ObjectP o, BriefWorkP work);
GAME_REACHED_BY_ADDRESS(Brief_DrawNarration);
GAME_FN(provisional::Brief_DrawTargetView, Brief_DrawTargetView, void, ObjectP o, BriefWorkP work);
GAME_REACHED_BY_ADDRESS(Brief_DrawTargetView);
GAME_FN(provisional::Brief_DrawCommandHelp, Brief_DrawCommandHelp, void, ObjectP o, BriefWorkP work);
GAME_REACHED_BY_ADDRESS(Brief_DrawCommandHelp);
GAME_FN(provisional::Brief_DrawHelpLine, Brief_DrawHelpLine, void, ObjectP o, BriefWorkP work);
GAME_REACHED_BY_ADDRESS(Brief_DrawHelpLine);
// A square frame of lines, cut to x 16..100 and y 94..186.
GAME_FN(provisional::Brief_DrawFrameBox, Brief_DrawFrameBox, void, s32 x, s32 y, s32 width, s32 height, u32 colour);

// ---- shared by the briefing's files -------------------------------------------------------------
BriefWorkP brief_work(ObjectP o);
Ptr<u32> brief_window_word(BriefWorkP w, s32 word);
// The live window of a word, or null.
ObjectP brief_window(Game g, BriefWorkP w, s32 word);
ObjectP brief_marker(BriefWorkP w, s32 i);
Ptr<BriefMapViewWork> brief_map_view(BriefWorkP w);  // null without the object
// The point of a focus entry: its own position or its placement's.
Vec4 brief_focus_point(Game g, BriefFocusP f);
// Placement record i's position (the origin without placement records).
Vec4 brief_placement_position(Game g, s32 i);
