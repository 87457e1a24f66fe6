/*
 * Tallies named events in one process-wide list, searched linearly: a known name is counted up, a
 * new one appended.
 */
#include "runtime/core/stand_ins.h"

namespace {
std::vector<StandInUse> s_stand_ins;
}  // namespace

void stand_in_reached(const char* name, const char* owner) {
  for (StandInUse& s : s_stand_ins) {
    if (s.name != name) continue;
    ++s.count;
    return;
  }
  // Entries match by name alone, so a later call with another owner keeps the first owner.
  s_stand_ins.push_back({name ? name : "?", owner ? owner : "?", 1});
}

const std::vector<StandInUse>& stand_ins_reached() { return s_stand_ins; }

void stand_ins_report(std::FILE* to) {
  for (const StandInUse& s : s_stand_ins)
    std::fprintf(to, "[stand-in] %s (%s) reached %llu time%s\n", s.name.c_str(), s.owner.c_str(),
                 static_cast<unsigned long long>(s.count), s.count == 1 ? "" : "s");
}

void stand_ins_reset() { s_stand_ins.clear(); }
