#include "runtime/platform/fiber.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <string>

namespace {

Fiber* s_home = nullptr;
std::string s_trace;

struct Worker {
  char tag;
  Fiber* next;  // where this worker goes after each step
};

void worker(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  for (int i = 0;; ++i) {
    s_trace += w->tag;
    s_trace += static_cast<char>('0' + i);
    fiber_switch(w->next);
  }
}

TEST(Fiber, SwitchesResumeWhereEachFiberStopped) {
  s_home = fiber_convert_thread();
  ASSERT_EQ(fiber_convert_thread(), s_home);
  ASSERT_EQ(fiber_current(), s_home);
  s_trace.clear();
  // a hands over to b, b back home: each keeps its own stack and loop counter.
  Worker wb{'b', s_home};
  Fiber* b = fiber_create(kFiberStackReserve, worker, &wb);
  Worker wa{'a', b};
  Fiber* a = fiber_create(kFiberStackReserve, worker, &wa);
  ASSERT_TRUE(a && b);
  for (int round = 0; round < 3; ++round) {
    fiber_switch(a);
    EXPECT_EQ(fiber_current(), s_home);
  }
  EXPECT_EQ(s_trace, "a0b0a1b1a2b2");
  fiber_switch(s_home);  // to itself: nothing happens
  EXPECT_EQ(s_trace.size(), 12u);
  EXPECT_FALSE(fiber_destroy(s_home));
  EXPECT_TRUE(fiber_destroy(a));
  EXPECT_TRUE(fiber_destroy(b));
}

// The floating-point mode is the CPU's, not the fiber's: a change made on one fiber is in
// force on every fiber resumed after it, whatever each had when it stopped.
unsigned s_seen_mxcsr = 0;
void set_mode_and_return(void*) {
  for (;;) {
    s_seen_mxcsr = _mm_getcsr();
    _mm_setcsr(s_seen_mxcsr ^ (1u << 15));  // flip flush-to-zero
    fiber_switch(s_home);
  }
}

TEST(Fiber, FloatingPointModeIsNotSwitched) {
  s_home = fiber_convert_thread();
  const unsigned before = _mm_getcsr();
  Fiber* f = fiber_create(kFiberStackReserve, set_mode_and_return, nullptr);
  ASSERT_NE(f, nullptr);
  _mm_setcsr(before | (1u << 6));  // DAZ set after the fiber was made
  fiber_switch(f);
  EXPECT_EQ(s_seen_mxcsr, before | (1u << 6));
  EXPECT_EQ(_mm_getcsr(), (before | (1u << 6)) ^ (1u << 15));
  fiber_switch(f);
  EXPECT_EQ(_mm_getcsr(), before | (1u << 6));
  _mm_setcsr(before);
  fiber_destroy(f);
}

// Deeper than any stack here: 4 KB frames, 2^20 of them.
int overflow(int depth) {
  volatile char buf[4096];
  buf[0] = static_cast<char>(depth);
  if (depth < (1 << 20)) buf[1] = static_cast<char>(overflow(depth + 1));
  return buf[0] + buf[1];
}

void recurse_forever(void*) {
  overflow(0);
  fiber_switch(s_home);
}

TEST(FiberDeathTest, RunningOffTheStackFaults) {
  EXPECT_DEATH(
      {
        s_home = fiber_convert_thread();
        fiber_switch(fiber_create(64 * 1024, recurse_forever, nullptr));
      },
      "");
}

}  // namespace
