// The wall-clock watchdog: a host thread that sleeps for a set number of seconds and then
// ends the process with exit code 3. A cooperative scheduler cannot break out of a guest that
// busy-waits on state nothing will change; the watchdog turns such a hang into a clear report.
// Nothing cancels it: a run that ends first simply exits.
#pragma once
#include <cstdint>

inline constexpr int kWatchdogExitCode = 3;

// Seconds of wall time before the watchdog fires; 20 unless replaced before the start.
extern std::uint32_t g_watchdog_seconds;

// Replaces g_watchdog_seconds with the decimal value of KESTRIN_WATCHDOG_S when that is set
// (an empty or non-numeric value reads as 0), then starts the thread when the value is not 0.
// Returns 1 when the thread runs; a thread the host cannot create is silently left out.
int watchdog_start();

// The thread's body: sleeps g_watchdog_seconds, then watchdog_expired().
void watchdog_main();
// Prints the "[kestrin] WATCHDOG" report and ends the process at once with exit code 3,
// running no clean-up and no exit handlers.
[[noreturn]] void watchdog_expired();
