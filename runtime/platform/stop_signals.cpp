#include "runtime/platform/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<int> s_received{0};
double s_grace = kStopGraceSeconds;

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

const char* signal_name(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "signal"; }

void* watch(void*) {
  const sigset_t set = stop_set();
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {}
  // The line goes out before the run learns of the signal: the run may end the process as
  // soon as it does.
  std::fprintf(stderr, "[kestrin] %s: ending the run\n", signal_name(sig));
  s_received.store(sig);
  timespec grace{};
  grace.tv_sec = time_t(s_grace);
  grace.tv_nsec = long((s_grace - std::floor(s_grace)) * 1e9);
  // A second signal, or the end of the grace period, ends the process at once.
  siginfo_t info;
  if (sigtimedwait(&set, &info, &grace) < 0)
    std::fprintf(stderr, "[kestrin] the run did not end within %.1f s of %s; stopping now\n", s_grace,
                 signal_name(sig));
  stop_signals_end_process(sig);
}

}  // namespace

int stop_signals_install(double grace_seconds) {
  s_grace = grace_seconds > 0 ? grace_seconds : 0;
  const sigset_t set = stop_set();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return 0;
  pthread_t t;
  if (pthread_create(&t, nullptr, watch, nullptr) != 0) {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return 0;
  }
  pthread_detach(t);
  return 1;
}

int stop_signal_received() { return s_received.load(); }

void stop_signals_end_process(int sig) {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  // Pending in this thread, delivered as soon as it is unblocked: the default action ends
  // the process.
  pthread_kill(pthread_self(), sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  _exit(128 + sig);
}
