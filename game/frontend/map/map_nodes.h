// The campaign map's nodes and progress: from the saved campaign progress and the chapter's
// route grid, which mission can be flown where, which event is pending and where each of the
// 16 force markers stood before the last mission and stands now; the routes from the player's
// location to the locations with a mission; the mission windows; the campaign progress bits of
// the mission chosen. Also the map's work area and the map tables of the game's data.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/frontend/map/map_kit.h"
#include "game/layer/game.h"
#include "game/mission/campaign/campaign.h"

inline constexpr s32 kMapLocations = 16;
inline constexpr s32 kMapMarkers = 16;
inline constexpr s32 kMapChapters = 4;
inline constexpr s32 kMapRouteSlots = 4;  // the route list entries the map reads
inline constexpr s32 kMapRoutesSearched = 54;
inline constexpr s32 kMapRouteRecords = 55;  // each searched record may be followed by its alternative
inline constexpr s32 kMapRoutePoints = 5;
inline constexpr s32 kChapterPathLength = 8;
inline constexpr s8 kMapNone = -1;

// A chapter's route grid: rows of steps, step (i, j) is record i · steps + j.
struct GUEST_RECORD CampaignChapter {
  u32 grid;   // +0 the first RouteStep
  s16 rows;   // +4
  s16 steps;  // +6 steps per row
};
GUEST_LAYOUT(CampaignChapter, 8, (grid, 0), (rows, 4), (steps, 6));

// One step of a row of a chapter's grid.
struct GUEST_RECORD RouteStep {
  s8 markers[kMapMarkers];  // +0  each marker's location at this step (-1: as the step before)
  u8 _16;
  s8 mission;   // +17 the step's mission index
  s8 event;     // +18 the event that follows the step (-1 none)
  s8 arrowSet;  // +19 the preview arrow set of the step's mission (-1 none)
  s8 offer;     // +20 1: mission 1 offered at location 0; 4: mission 4 at location 1
  u8 _21[3];
};
GUEST_LAYOUT(RouteStep, 24, (markers, 0), (_16, 16), (mission, 17), (event, 18), (arrowSet, 19), (offer, 20),
             (_21, 21));
using RouteStepP = Ptr<RouteStep>;

// A route from the player's area to a target location through up to five points.
struct GUEST_RECORD MapRoute {
  s8 from;                     // +0 the area the route starts from
  s8 target;                   // +1
  s8 condition;                // +2 a location: a mission there selects the record after this one (-1 none)
  s8 points[kMapRoutePoints];  // +3 locations, -1 ending the list; segment e joins points e and e + 1
};
GUEST_LAYOUT(MapRoute, 8, (from, 0), (target, 1), (condition, 2), (points, 3));
using MapRouteP = Ptr<MapRoute>;

// A location: its map position, the address of its area view and its close-up view.
struct GUEST_RECORD MapLocation {
  MapPlace place;   // +0
  u32 areaView;     // +4 a MapView
  MapView closeUp;  // +8
  u8 _16[8];
};
GUEST_LAYOUT(MapLocation, 24, (place, 0), (areaView, 4), (closeUp, 8), (_16, 16));

// A force marker: its picture, the two missions it belongs to, its offset from its location.
struct GUEST_RECORD MapMarker {
  s8 entry;     // +0 sheet entry of its picture
  s8 missionA;  // +1
  s8 missionB;  // +2
  s8 offsetX;   // +3
  s8 offsetY;   // +4
  u8 _5[3];
  f32 size;  // +8 the picture's size
};
GUEST_LAYOUT(MapMarker, 12, (entry, 0), (missionA, 1), (missionB, 2), (offsetX, 3), (offsetY, 4), (_5, 5), (size, 8));

// The map's 256-byte block, in a passive object from its +32.
struct GUEST_RECORD MapNodeBlock {
  s8 missionAt[kMapLocations];   // +0  the mission index that can be flown at each location (-1 none)
  s8 arrowSetAt[kMapLocations];  // +16 that mission's preview arrow set (-1 none)
  s8 markerBefore[kMapMarkers];  // +32 each marker's location before the last step (-1 not shown)
  s8 spare[16];                  // +48 not used
  s8 markerSteady[kMapMarkers];  // +64 its location when it did not move, else -1
  s8 markerAfter[kMapMarkers];   // +80 its location after the last step (-1 not shown)
  u32 routes[40];                // +96 MapRoute addresses in the order found, null where none
};
GUEST_LAYOUT(MapNodeBlock, 256, (missionAt, 0), (arrowSetAt, 16), (markerBefore, 32), (spare, 48), (markerSteady, 64),
             (markerAfter, 80), (routes, 96));
using MapNodeBlockP = Ptr<MapNodeBlock>;

// The campaign map's class work area.
struct GUEST_RECORD MapWork {
  u32 nodeBlock;               // +0  the MapNodeBlock
  u32 nodeOwner;               // +4  the passive object that holds it
  MapStateRecord stateRecord;  // +8
  s8 area;                     // +40 the player's location
  s8 selectedNode;             // +41 the location whose route is selected (-1 none)
  s8 eventId;                  // +42 the pending event 0..11 (-1 none)
  u8 eventPhase;               // +43 0 running, 1 the scene's second phase, 2 scene done, 3 dialogue done
  u8 eventLine;                // +44 the event's dialogue line
  s8 movieIndex;               // +45 the chapter movie the menu can show again (-1 none)
  u8 nextScreen;               // +46 the screen state 12 requests
  u8 _47;
  u32 progress;      // +48 the CampaignProgress in g_Config
  u32 menuWindow;    // +52 window handles
  u32 titleWindow;   // +56
  u32 textWindow;    // +60
  u32 infoWindow;    // +64
  u32 launchWindow;  // +68
  u32 talkWindow;    // +72
  s32 voiceBank;     // +76
  s32 voiceHandle;   // +80
};
GUEST_LAYOUT(MapWork, 84, (nodeBlock, 0), (nodeOwner, 4), (stateRecord, 8), (area, 40), (selectedNode, 41),
             (eventId, 42), (eventPhase, 43), (eventLine, 44), (movieIndex, 45), (nextScreen, 46), (_47, 47),
             (progress, 48), (menuWindow, 52), (titleWindow, 56), (textWindow, 60), (infoWindow, 64),
             (launchWindow, 68), (talkWindow, 72), (voiceBank, 76), (voiceHandle, 80));
using MapWorkP = Ptr<MapWork>;

// The free-mission screen's class work area.
struct GUEST_RECORD MapGridWork {
  u32 gradeBlock;              // +0  the MapGradeBlock
  u32 gradeOwner;              // +4  the passive object that holds it
  MapStateRecord stateRecord;  // +8
  u8 drawState;                // +40 the sub-state as the update found it; the draw passes select by it
  s8 mission;                  // +41 the mission under the cursor or chosen
  s8 option;                   // +42 the chosen mission's option
  s8 variant;                  // +43 the variant to fly (g_Config +329)
  s8 column;                   // +44 grid column 0..15
  s8 row;                      // +45 grid row 0..2
  u8 _46[2];
  u32 recordSlots;      // +48 the first MissionRecordSlot in g_Config
  u32 gridWindow;       // +52 window 157
  u32 panelWindows[4];  // +56 windows 154, 153, 155 and 152
};
GUEST_LAYOUT(MapGridWork, 72, (gradeBlock, 0), (gradeOwner, 4), (stateRecord, 8), (drawState, 40), (mission, 41),
             (option, 42), (variant, 43), (column, 44), (row, 45), (_46, 46), (recordSlots, 48), (gridWindow, 52),
             (panelWindows, 56));
using MapGridWorkP = Ptr<MapGridWork>;

// A mission of the free-mission grid: its place on the map, the view of its options, its options.
struct GUEST_RECORD MapMissionRow {
  MapPlace place;  // +0 screen pixels
  u8 viewIndex;    // +4 the chapter frame record whose view shows the options
  s8 optionCount;  // +5
  u8 _6[2];
  u32 options;  // +8 the first MapMissionOption
};
GUEST_LAYOUT(MapMissionRow, 12, (place, 0), (viewIndex, 4), (optionCount, 5), (_6, 6), (options, 8));
using MapMissionRowP = Ptr<MapMissionRow>;

// The map tables of the game's data.
inline constexpr s32 kChapterGridSteps = 42;  // the room of the chapters' grids
GUEST_VAR(provisional::g_CampaignChapters, CampaignChapter[kMapChapters], g_CampaignChapters);
GUEST_VAR(provisional::g_CampaignChapterGrids, RouteStep[kChapterGridSteps], g_CampaignChapterGrids);
GUEST_VAR(provisional::g_MapRoutes, MapRoute[kMapRouteRecords], g_MapRoutes);
GUEST_VAR(provisional::g_MapLocations, MapLocation[kMapLocations], g_MapLocations);
GUEST_VAR(provisional::g_MapAreaViews, MapView[kMapLocations], g_MapAreaViews);
GUEST_VAR(provisional::g_MapMarkers, MapMarker[kMapMarkers], g_MapMarkers);

// Whether a location or marker number indexes the 16-entry tables.
constexpr bool map_location_valid(s32 n) { return n >= 0 && n < kMapLocations; }

// Fills the node arrays for the chapter from the progress (the spare array untouched) and
// writes the branch markers of the progress; the pending event, -1 none.
GAME_FN(provisional::MapScreen_BuildNodes, MapScreen_BuildNodes, s8, ProgressP progress, Ptr<s8> missionAt,
        Ptr<s8> arrowSetAt, Ptr<s8> markerBefore, Ptr<s8> spare, Ptr<s8> markerSteady, Ptr<s8> markerAfter,
        s32 chapter);
// The route from area to location (its alternative when the condition location has a mission), or null.
GAME_FN(provisional::MapScreen_FindRoute, MapScreen_FindRoute, u32, ProgressP progress, s32 area, s32 location,
        MapNodeBlockP block);
// The next (step 1) or previous (step -1) route target after current.
GAME_FN(provisional::MapScreen_StepRoute, MapScreen_StepRoute, s8, MapNodeBlockP block, s32 current, s32 step);
// The next location linked to `from` that holds a mission, walking from current by step.
GAME_FN(provisional::MapScreen_FindLinkedNode, MapScreen_FindLinkedNode, s8, ProgressP progress, Ptr<s8> missionAt,
        s32 from, s32 current, s32 chapter, s32 step);
// 1 when marker k belongs to the last mission flown.
GAME_FN(provisional::MapScreen_IsMarkerOfLastMission, MapScreen_IsMarkerOfLastMission, s32, MapWorkP work, s32 k);
// Rewrites g_Config word 338 for the mission chosen.
GAME_FN(provisional::MapScreen_UpdateProgressBits, MapScreen_UpdateProgressBits, void, MapWorkP work);
// Opens or fills the selected location's mission windows.
GAME_FN(provisional::MapScreen_OpenMissionWindow, MapScreen_OpenMissionWindow, void, ObjectP o, MapWorkP work);
// Closes the menu, title, text, information and launch windows still open.
GAME_FN(provisional::MapScreen_CloseMissionWindows, MapScreen_CloseMissionWindows, void, ObjectP o, MapWorkP work);
