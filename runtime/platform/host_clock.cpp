// The monotonic clock and sleep over CLOCK_MONOTONIC and nanosleep. Linux timers already
// have sub-millisecond resolution, so nothing is requested to sharpen them.
#include "runtime/platform/host_clock.h"

#include <cerrno>
#include <ctime>

std::uint64_t host_clock_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t host_clock_us() { return host_clock_ns() / 1000u; }

void host_sleep_ms(std::uint32_t ms) {
  if (ms == 0) return;
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short: sleep on for what is left.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}
