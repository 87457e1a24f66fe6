// Cooperative fibers on one host thread: each has a stack of its own and runs until it
// switches to another fiber. The guest threads run on them.
//
// The floating-point control state (MXCSR and the x87 control word) is not part of a
// fiber: a switch carries the current mode over to the fiber it resumes, so a mode set on
// any fiber holds on all of them.
#pragma once
#include <cstddef>

// Set when the build runs under AddressSanitizer (GCC says so with __SANITIZE_ADDRESS__, clang
// through __has_feature): a fiber switch then tells it which stack runs.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_ADDRESS_SANITIZER 1
#endif
#endif

struct Fiber;

// The entry of a new fiber. It must never return: a fiber ends by switching away for the
// last time and being destroyed from another fiber.
using FiberEntry = void (*)(void* arg);

inline constexpr std::size_t kFiberStackReserve = 8u << 20;  // 8 MB

// Makes the calling host thread's own stack a fiber (the one the others return to) and
// makes it current. Calling it again returns the same fiber. Null when the host refuses.
Fiber* fiber_convert_thread();

// A new, suspended fiber whose stack reserves stack_bytes (rounded up to whole pages) with
// an unmapped guard page below it; the pages are only committed as the stack touches them.
// The first switch to it calls entry(arg). Null when the host cannot give the memory.
Fiber* fiber_create(std::size_t stack_bytes, FiberEntry entry, void* arg);

// Suspends the current fiber and resumes `to`; returns when some fiber switches back.
// Switching to the current fiber does nothing.
void fiber_switch(Fiber* to);

// The fiber running now (null before fiber_convert_thread).
Fiber* fiber_current();

// Releases a suspended fiber and its stack; its stack frames are dropped without running
// anything on them. Destroying the current fiber or the converted thread is refused
// (returns false).
bool fiber_destroy(Fiber* f);
