// The OS-call log and the guest-string helper every OS handler uses. It stands apart from the
// dispatch (hle.h) so that the services the dispatch calls can log without including it.
#pragma once
#include <cstdint>

// The OS-call log: one printf-style line on standard output while tracing is on.
void hle_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Tracing is on unless KESTRIN_QUIET says otherwise (read once) or hle_set_trace forced it.
int hle_trace_enabled();
void hle_set_trace(int on);
// Forgets the forced value and the cached environment answer (tests).
void hle_trace_reset();

// The zero-terminated guest string at addr, at most 511 characters; "(null)" for address 0.
// The text stays valid over the next three calls, so one log line may show up to four
// guest strings. The second form reads the program's guest memory.
const char* hle_cstr(std::uint8_t* ram, std::uint32_t addr);
const char* hle_cstr(std::uint32_t addr);
