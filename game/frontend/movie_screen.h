// The movie screen (screen 21): plays one movie with typed subtitles, marks it unlocked for the
// gallery, and moves on by where it was entered from, the play mode and, for movies 5 to 12, a
// chained second movie.
#pragma once
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/title.h"

struct GUEST_RECORD MovieScreenWork {
  u8 next;       // +0 the screen after the movie: request byte 4
  u8 returnArg;  // +1 request byte 6 when byte 0 has bit 0x8, else 0; handed back to screen 13
  u8 style;      // +2 subtitle style: 0; 1 for subtitle id 6042; 2 for movies 1 to 3
  u8 _3;
  u32 subtitles;  // +4 the subtitle resource; 0 none
  u32 cues;       // +8 its first cue (resource + 16)
  s16 lastFrame;  // +12 the movie frame seen at the previous draw
  s16 lastCue;    // +14 text id of the last cue started; -1 at creation
};
GUEST_LAYOUT(MovieScreenWork, 16, (next, 0), (returnArg, 1), (style, 2), (_3, 3), (subtitles, 4), (cues, 8),
             (lastFrame, 12), (lastCue, 14));
using MovieScreenWorkP = Ptr<MovieScreenWork>;

// A subtitle cue: the start frame at +2, the text id at +6.
struct GUEST_RECORD MovieCue {
  u8 _0[2];
  s16 start;  // +2
  u8 _4[2];
  s16 text;  // +6
  u8 _8[8];
};
GUEST_LAYOUT(MovieCue, 16, (_0, 0), (start, 2), (_4, 4), (text, 6), (_8, 8));
inline constexpr u32 kMovieCueCountOffset = 2, kMovieCuesOffset = 16;

// A subtitle style: the alignment byte, the position and the linger.
struct GUEST_RECORD MovieStyle {
  u8 align;  // +0
  u8 _1;
  s16 x, y;    // +2
  s16 linger;  // +6
};
GUEST_LAYOUT(MovieStyle, 8, (align, 0), (_1, 1), (x, 2), (y, 4), (linger, 6));

inline constexpr s32 kMovieSubtitleIds = 16, kMovieStyles = 3, kMovieChained = 8;  // movies 5 to 12
inline constexpr s16 kMovieExtraSubtitle = 6042;
inline constexpr u8 kMovieChainNone = 0, kMovieChainA = 1, kMovieChainB = 2;

struct GUEST_RECORD MovieShape {
  f32 typing;  // +0 the typing constant of the subtitle block
  f32 depth;   // +4
};
GUEST_LAYOUT(MovieShape, 8, (typing, 0), (depth, 4));

GUEST_VAR(provisional::g_MovieSubtitle, TypedMessage, g_MovieSubtitle);
GUEST_VAR(provisional::k_MovieSubtitleIds, s16[kMovieSubtitleIds], k_MovieSubtitleIds);  // -1 none
GUEST_VAR(provisional::k_MovieSubtitleFormat, char[32], k_MovieSubtitleFormat);          // the subtitle resource
GUEST_VAR(provisional::k_MovieMessageFormat, char[32], k_MovieMessageFormat);            // its message file
GUEST_VAR(provisional::k_MovieExtraFormat, char[32], k_MovieExtraFormat);                // the speaker file
GUEST_VAR(provisional::k_MovieExtraName, char[32], k_MovieExtraName);                    // the speaker table resource
GUEST_VAR(provisional::k_MovieStyles, MovieStyle[kMovieStyles], k_MovieStyles);
GUEST_VAR(provisional::k_MovieChains, u8[kMovieChained], k_MovieChains);
GUEST_VAR(provisional::k_MovieShape, MovieShape, k_MovieShape);

GAME_FN(provisional::MovieScreen_Handler, MovieScreen_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(MovieScreen_Handler);  // class 21's handler
