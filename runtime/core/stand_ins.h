// The stand-ins a run passed through: functions of the game that have no body yet, and data
// that stands in for what the game's image would hold, each taking the place of its owner's
// work until that lands. A stand-in notes itself when it is reached; at the end of the run the
// program lists every one reached, so that a run shows what it did not run of the game's own.
// A run of the game's own code alone lists nothing.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/types.h"

struct StandInUse {
  std::string name;   // what stands in: the function, or the table and the entry
  std::string owner;  // whose work it stands in for
  u64 count;          // times reached
};

// Notes that the stand-in `name` (owned by `owner`) was reached; the first note of a name keeps
// its place in the list.
void stand_in_reached(const char* name, const char* owner);
// Every stand-in reached, in the order first reached.
const std::vector<StandInUse>& stand_ins_reached();
// One line each, "[stand-in] NAME (OWNER) reached N times"; nothing when none was reached.
void stand_ins_report(std::FILE* to);
void stand_ins_reset();
