/*
 * Tallies refusals by the text of their cause in one unsorted list, scanned from the front, so a
 * call's cost grows with the number of distinct causes met.
 */
#include "runtime/core/game_notes.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<std::string, std::uint64_t>> s_game_notes;
}  // namespace

void game_note_once(const char* cause, const char* fmt, ...) {
  // A null cause shares the entry of the empty string.
  const std::string key = cause ? cause : "";
  for (auto& [name, count] : s_game_notes) {
    if (name != key) continue;
    ++count;
    return;
  }
  s_game_notes.emplace_back(key, 1);
  std::fputs("[game] ", stdout);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stdout, fmt, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::uint64_t game_note_count(const std::string& cause) {
  for (const auto& [name, count] : s_game_notes)
    if (name == cause) return count;
  return 0;
}

void game_notes_reset() { s_game_notes.clear(); }
