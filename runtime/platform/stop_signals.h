// Ending the run on SIGINT and SIGTERM, with or without a window.
//
// The signals are blocked in every thread of the process and taken by one watcher thread, so
// no library's handler (SDL turns them into a window event that nobody reads without a window)
// and no blocking call stands in the way. The first signal asks the run to end: the scheduler
// sees stop_signal_received() before its next switch and the program shuts down as after any
// other end of the run, finishing the files it writes, then ends by that same signal. When the
// run has not ended within the grace period (a guest that never reaches the scheduler again,
// or a host call that does not return), or a second signal comes, the process ends at once.
#pragma once

// Seconds the normal shutdown may take after the first signal.
inline constexpr double kStopGraceSeconds = 0.5;

// Blocks SIGINT and SIGTERM in the calling thread, which every thread created afterwards
// inherits, and starts the watcher. Call first thing in main, before any thread exists.
// Returns 1 when the watcher runs; without it the signals keep their default action.
int stop_signals_install(double grace_seconds = kStopGraceSeconds);

// 0 until a stop signal arrives, then its number. Safe from any thread.
int stop_signal_received();

// Ends the process by the signal that asked for the stop, as if it had not been caught, so
// that the caller sees how it ended.
[[noreturn]] void stop_signals_end_process(int sig);
