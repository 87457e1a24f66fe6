// The game facts the shell's input poll reads once a poll (input_game_state): read from the game's
// own records and globals, handed to the host at start-up.
#pragma once
#include <string_view>

#include "runtime/ge/diag/frame_moments.h"
#include "runtime/host/ctrl.h"
#include "runtime/host/pad.h"

// A player aircraft exists, the front-end screen, whether it is one the player flies under
// (12 and 22) and the world runs (g_ObjRunMode 0), whether the camera views from the cockpit
// (view mode 1), and whether the screen waits for START alone (the briefing while the player
// browses its markers, its state 3). All 0 for null RAM.
InputGameState game_input_state(const u8* ram);

// The game's count of movie frames shown (the frame-hash traces print it); 0 for null RAM.
u32 game_movie_frame_count(u8* ram);

// The game's own mission result, as the mission work publishes it: none while no mission has
// ended (or a new one has begun), won for a clear, lost for every other end (shot down, time
// up, out of the area, an end condition). kNone for null RAM.
enum class MissionOutcome { kNone, kWon, kLost };
MissionOutcome game_mission_outcome(const u8* ram);

// The events a pad script waits on ("when <event>"): "screen N" (the front end's current
// screen is N, a decimal id), "aircraft" (the player's aircraft is there on a flight screen),
// "mission won" and "mission lost" (the game's own mission result, as game_mission_outcome).
// kUnknown for any other name; with null RAM, kNotYet for a known one.
CtrlEvent game_script_event(const u8* ram, std::string_view name);

// The named moment of the game a run is at, for the frame dumps of scripted runs: "loading"
// (the boot load's loading screen), "title", "briefing", "hangar", "flight" (the player flies
// and the world runs), "explosion" (the player flies on after a target of the mission is destroyed:
// its destruction has just exploded) and "results" by the front end's current screen; null at any
// other moment and for null RAM. A screen is at its moment only once the navigation's change of
// screens is over and the screen fade has run (before, the picture is the change's, a fade's or a
// loading pause's); its picture is taken its settling frames later. The flight's is taken from
// its first frame on.
GameMoment game_moment(const u8* ram);

// The guest heap's free total: the bytes of its free blocks, headers included; 0 while the heap
// is not set up or for null RAM. A walk that meets a header that is not one (a heap written
// over) stops there.
u32 game_heap_free(const u8* ram);
// The note of each moment's entry line: "guest heap free N bytes", and ", mission won" or
// ", mission lost" while the mission's result is published (a soak counts the missions won by
// the results' entries).
void game_moment_note(const u8* ram, char* out, u32 cap);
