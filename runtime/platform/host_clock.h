// The host's monotonic clock and its sleep, for frame pacing and for timing host work.
#pragma once
#include <cstdint>

// Nanoseconds of the monotonic clock since an arbitrary origin; never goes backwards.
std::uint64_t host_clock_ns();
// Microseconds of the same clock, truncated.
std::uint64_t host_clock_us();
// Sleeps the calling thread for about `ms` milliseconds (0: returns at once).
void host_sleep_ms(std::uint32_t ms);
