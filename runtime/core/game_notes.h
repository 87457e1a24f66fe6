// The lines the game code prints where it refuses what its data asks (an index outside its
// table, a buffer the data would overrun): one "[game]" line the first time a cause is met, so
// that a disc that keeps asking does not flood the log; later meetings are only counted.
#pragma once
#include <cstdint>
#include <string>

// Prints "[game] " and the formatted text when `cause` is met for the first time; counts it
// every time. The cause names the kind of refusal (a function and what it refused), the text
// what the first one was.
void game_note_once(const char* cause, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// How often a cause was met since the last reset (tests).
std::uint64_t game_note_count(const std::string& cause);
void game_notes_reset();
