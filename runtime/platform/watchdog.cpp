/*
 * Waits on a detached thread for the configured time, then reports and ends the process.
 * watchdog_start() settles the limit before it creates the thread, because the thread reads it
 * without a lock.
 */
#include "runtime/platform/watchdog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>

#include "runtime/platform/switches.h"

std::uint32_t g_watchdog_seconds = 20;

int watchdog_start() {
  if (const char* v = switch_value(Switch::KESTRIN_WATCHDOG_S))
    g_watchdog_seconds = std::uint32_t(std::strtoul(v, nullptr, 10));
  if (g_watchdog_seconds == 0) return 0;
  try {
    std::thread(watchdog_main).detach();
  } catch (const std::system_error&) { return 0; }
  return 1;
}

void watchdog_main() {
  timespec left{time_t(g_watchdog_seconds), 0};
  // nanosleep writes the unslept time back into left, so a signal does not restart the wait:
  // interrupted after 5 of 20 seconds, it sleeps 15 more.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
  watchdog_expired();
}

void watchdog_expired() {
  std::fflush(stdout);
  std::fprintf(stderr,
               "[kestrin] WATCHDOG: %u s of wall time with the guest still running and no exit.\n"
               "          The most likely cause is a guest busy-wait on state only an unimplemented\n"
               "          HLE surface or interrupt would change; a cooperative scheduler cannot break\n"
               "          out of one. Set KESTRIN_WATCHDOG_S to raise or disable (0) the limit.\n",
               g_watchdog_seconds);
  std::fflush(stderr);
  _exit(kWatchdogExitCode);
}
