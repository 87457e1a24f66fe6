// The music and movie gallery (screen 17): a tree of menu windows rooted in window 133 with a
// track list that plays music, a movie list of the unlocked movies that hands the chosen one to
// the movie screen, and entries that lead to further screens. The path through the tree is
// remembered across visits, so that the screen reopens the windows down to the last choice.
#pragma once
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/title.h"

inline constexpr s32 kGalleryLevels = 4;

// The gallery's state: a module record, since it outlives the screen object.
struct GUEST_RECORD MusicSelectWork {
  u32 rootWindow;                 // +0  handle of window 133; 0 none
  u32 sideWindow;                 // +4  handle of the companion window 140
  s32 currentWindow;              // +8  the window opened last
  s32 depth;                      // +12 the deepest window's level (the root is 0)
  s32 target;                     // +16 index into the target table; -1 none
  u32 request;                    // +20 the request record passed with the target, or 0
  s8 selections[kGalleryLevels];  // +24 the entry chosen at each level
  u8 menuState;                   // +28 kGallery*
  s8 menuResult;                  // +29 1 a leaf was chosen, -1 backed out, 0 nothing pending
  NavRequest movieRequest;        // +30 {6, 0, 0, 0, 17, movie, 0, 0}
  u8 _38[2];
};
GUEST_LAYOUT(MusicSelectWork, 40, (rootWindow, 0), (sideWindow, 4), (currentWindow, 8), (depth, 12), (target, 16),
             (request, 20), (selections, 24), (menuState, 28), (menuResult, 29), (movieRequest, 30), (_38, 38));
using MusicSelectWorkP = Ptr<MusicSelectWork>;

inline constexpr u8 kGalleryOpen = 1, kGalleryReopen = 3, kGalleryMenu = 4, kGalleryTracks = 5, kGalleryClose = 6,
                    kGalleryLeave = 7, kGalleryWaitBack = 10, kGalleryBack = 11;
inline constexpr s32 kGalleryStates = 12;

// Window ids.
inline constexpr s32 kGalleryRoot = 133, kGalleryPairA = 135, kGalleryPairB = 136, kGalleryMovies = 137,
                     kGalleryTrackList = 138, kGalleryTrackCursor = 139, kGalleryPicture = 140;
inline constexpr s32 kGalleryMovieEntries = 7, kGalleryTrackEntries = 25, kGalleryTargets = 8;
inline constexpr s16 kGalleryPictureRow = 68;  // the movie pictures' first background row

struct GUEST_RECORD GalleryShape {
  f32 header_depth;  // +0 Z1
  f32 help_depth;    // +4 Z2
};
GUEST_LAYOUT(GalleryShape, 8, (header_depth, 0), (help_depth, 4));

GUEST_VAR(provisional::g_MusicSelectVisited, u8, g_MusicSelectVisited);
GUEST_VAR(provisional::g_MusicSelectWork, MusicSelectWork, g_MusicSelectWork);
GUEST_VAR(provisional::k_GalleryTargets, u32[kGalleryTargets], k_GalleryTargets);  // byte 0: the screen
GUEST_VAR(provisional::k_GalleryTracks, s8[kGalleryTrackEntries], k_GalleryTracks);
GUEST_VAR(provisional::k_GalleryHelpRules, u8[5], k_GalleryHelpRules);  // by window id - 133
GUEST_VAR(provisional::k_GalleryHelpRoot, s16[5], k_GalleryHelpRoot);
GUEST_VAR(provisional::k_GalleryHelpMovies, s16[kGalleryMovieEntries], k_GalleryHelpMovies);
GUEST_VAR(provisional::k_GalleryHelpName, char[16], k_GalleryHelpName);
GUEST_VAR(provisional::k_GalleryShape, GalleryShape, k_GalleryShape);
// The state routines by menu state; 0 where a state has none.
GUEST_VAR(provisional::g_GalleryStateTable, u32[kGalleryStates], g_GalleryStateTable);

GAME_FN(provisional::Gallery_Handler, Gallery_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Gallery_Handler);  // class 17's handler
using GalleryStateSig = void(ObjectP screen);
GAME_FN(provisional::Gallery_StateOpen, Gallery_StateOpen, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateReopen, Gallery_StateReopen, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateMenu, Gallery_StateMenu, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateTracks, Gallery_StateTracks, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateClose, Gallery_StateClose, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateLeave, Gallery_StateLeave, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateWaitBack, Gallery_StateWaitBack, void, ObjectP screen);
GAME_FN(provisional::Gallery_StateBack, Gallery_StateBack, void, ObjectP screen);
// Reached through g_GalleryStateTable.
GAME_REACHED_BY_ADDRESS(Gallery_StateOpen);
GAME_REACHED_BY_ADDRESS(Gallery_StateReopen);
GAME_REACHED_BY_ADDRESS(Gallery_StateMenu);
GAME_REACHED_BY_ADDRESS(Gallery_StateTracks);
GAME_REACHED_BY_ADDRESS(Gallery_StateClose);
GAME_REACHED_BY_ADDRESS(Gallery_StateLeave);
GAME_REACHED_BY_ADDRESS(Gallery_StateWaitBack);
GAME_REACHED_BY_ADDRESS(Gallery_StateBack);
