// The front end's part of the synthetic disc: the class-table words of the screens from the
// start-up save-data screen to the sortie, so that each screen's own handler is registered
// where its word points, and the archive regions and texts those screens read.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/types.h"

class SyntheticGame;

// The handler address the class table names for class `cls` on the synthetic disc: a place of
// the image where no function stands, chosen for the classes whose handlers have no known
// address (the game's tables reach them there).
constexpr u32 synthetic_screen_handler(s32 cls) { return 0x0880a900u + 8u * static_cast<u32>(cls); }

// Plants the front end's words and adds its archive regions.
void plant_front(SyntheticGame& game);
// The aircraft table the front end's language pack holds (which stays loaded from the first
// screen to the end of a mission): under `name`, its first rows those of `flyable` (a table of
// the mission's aircraft rows), every roster position listed by the hangar.
void front_aircraft_table(SyntheticGame& game, const std::string& name, const std::vector<u8>& flyable);

// A message file (the records a screen shows its message lines from): after its 12-byte header
// a word per message number up to the largest, the offset of its record (0: none), then the
// records, each a line of glyph indices of the message glyph cache (0 and 1, the two glyphs the
// boot renders) after its 10-byte head, the end code last.
std::vector<u8> synthetic_message_file(const std::vector<s32>& numbers);

// The player's pad script for KESTRIN_TEST_INPUT that walks the front end to the sortie: START
// and CROSS pressed together for four vblanks every 40 vblanks from vblank 300 on (START cuts
// the notice pages short and leaves the title, CROSS takes the first choice of every menu: a
// new campaign, the sortie in the briefing, the first aircraft and its weapon in the hangar).
std::string synthetic_front_script(u32 until_vblank);
// The vblank by which the scripted front end has requested the sortie, and the limit of a
// bounded run through it.
inline constexpr u32 kSyntheticSortieBy = 1900, kSyntheticFrontVblanks = 2000;
