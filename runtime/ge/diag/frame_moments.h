// Pictures of a run at named moments of the game (the title, the hangar, the first frame of
// flight ...): KESTRIN_MOMENTS names a folder, and the first time the game is at a moment the
// displayed picture goes there as <moment>.png, once it has held for the moment's settling
// frames (a screen's fade-in). Which moment the game is at is the game's to know: the game
// patches hand over the reader at start-up; without one nothing is written. Scripted runs
// compare these pictures with reference pictures. Every entry into a moment is logged, with a
// note the game adds and the host's resident memory (the soak compares the guest heap's free
// total and the host's memory from one start of flight to the next).
#pragma once
#include <string>

#include "runtime/core/types.h"

struct GameMoment {
  const char* name;  // null: no named moment
  u32 settle;        // presented frames the moment holds before its picture is taken
};
using GameMomentFn = GameMoment (*)(const u8* ram);
void frame_moments_set_reader(GameMomentFn fn);  // null: none
// The game's note on the entry line of a moment: text into out (cap bytes, terminated).
using GameMomentNoteFn = void (*)(const u8* ram, char* out, u32 cap);
void frame_moments_set_note(GameMomentNoteFn fn);  // null: none

// Whether pictures are taken: a folder is given and a reader is set. The first call reads
// KESTRIN_MOMENTS and makes the folder.
bool frame_moments_on();
// A presented frame at guest address fb_addr (pixel format, stride in pixels), whole in guest
// memory: "[moment] NAME entered at vblank N: [note, ]host RSS N KiB" when it is the first of
// a moment, the picture written when it is its moment's. Nothing when off.
void frame_moments_frame(u8* ram, u32 fb_addr, u32 pixel_format, u32 stride);
// The file a moment's picture is written to ("" when off).
std::string frame_moments_path(const char* name);
// Forgets the moments taken, the environment's answer and the reader (tests).
void frame_moments_reset();
