#include "runtime/platform/fiber.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <boost/context/detail/fcontext.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define KESTRIN_FIBER_ASAN 1
#endif

namespace ctx = boost::context::detail;

struct Fiber {
  ctx::fcontext_t context = nullptr;  // where the suspended fiber resumes
  void* map = nullptr;                // the whole mapping, guard page included; null for the thread
  std::size_t map_bytes = 0;
  const void* stack_low = nullptr;    // usable stack, for the address sanitizer
  std::size_t stack_bytes = 0;
  FiberEntry entry = nullptr;
  void* arg = nullptr;
};

namespace {

Fiber s_thread_fiber;
bool s_converted = false;
Fiber* s_current = nullptr;

// The floating-point control state handed from the fiber that switches to the one resumed.
// The context switch saves and restores it per fiber; we put back the caller's instead.
struct FpControl {
  unsigned mxcsr;
  unsigned short x87;
};
FpControl s_fp;

inline void fp_save() {
  s_fp.mxcsr = _mm_getcsr();
  __asm__ volatile("fnstcw %0" : "=m"(s_fp.x87));
}

inline void fp_restore() {
  if (_mm_getcsr() != s_fp.mxcsr) _mm_setcsr(s_fp.mxcsr);
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  if (cw != s_fp.x87) __asm__ volatile("fldcw %0" : : "m"(s_fp.x87));
}

inline void asan_start(void** fake, const Fiber* to) {
#ifdef KESTRIN_FIBER_ASAN
  __sanitizer_start_switch_fiber(fake, to->stack_low, to->stack_bytes);
#else
  (void)fake;
  (void)to;
#endif
}

// Called on the resumed side: learns the stack of the fiber that switched here (the only
// way to know the converted thread's stack).
inline void asan_finish(void* fake, Fiber* from) {
#ifdef KESTRIN_FIBER_ASAN
  const void* low = nullptr;
  std::size_t size = 0;
  __sanitizer_finish_switch_fiber(fake, &low, &size);
  if (from && !from->map) {
    from->stack_low = low;
    from->stack_bytes = size;
  }
#else
  (void)fake;
  (void)from;
#endif
}

// First code on a new fiber's stack: records the suspended caller, then runs the entry.
void fiber_start(ctx::transfer_t t) {
  Fiber* from = static_cast<Fiber*>(t.data);
  from->context = t.fctx;
  asan_finish(nullptr, from);
  fp_restore();
  Fiber* self = s_current;
  self->entry(self->arg);
  std::fprintf(stderr, "[fiber] a fiber entry returned\n");
  std::abort();
}

std::size_t page_size() {
  static const std::size_t s = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return s;
}

}  // namespace

Fiber* fiber_convert_thread() {
  if (!s_converted) {
    s_converted = true;
    s_current = &s_thread_fiber;
  }
  return &s_thread_fiber;
}

Fiber* fiber_current() { return s_current; }

Fiber* fiber_create(std::size_t stack_bytes, FiberEntry entry, void* arg) {
  if (!entry || stack_bytes == 0) return nullptr;
  const std::size_t page = page_size();
  if (stack_bytes > (SIZE_MAX >> 1)) return nullptr;
  const std::size_t usable = (stack_bytes + page - 1) / page * page;
  const std::size_t total = usable + page;
  void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) return nullptr;
  // The lowest page stays unmapped for access: running off the stack faults at once.
  if (mprotect(map, page, PROT_NONE) != 0) {
    munmap(map, total);
    return nullptr;
  }
  Fiber* f = new (std::nothrow) Fiber;
  if (!f) {
    munmap(map, total);
    return nullptr;
  }
  f->map = map;
  f->map_bytes = total;
  f->stack_low = static_cast<char*>(map) + page;
  f->stack_bytes = usable;
  f->entry = entry;
  f->arg = arg;
  f->context = ctx::make_fcontext(static_cast<char*>(map) + total, usable, fiber_start);
  return f;
}

void fiber_switch(Fiber* to) {
  Fiber* from = s_current;
  if (to == from || !to) return;
  s_current = to;
  fp_save();
  void* fake = nullptr;
  asan_start(&fake, to);
  ctx::transfer_t t = ctx::jump_fcontext(to->context, from);
  // Resumed: t names the fiber that switched here and where it stopped.
  Fiber* prev = static_cast<Fiber*>(t.data);
  prev->context = t.fctx;
  asan_finish(fake, prev);
  fp_restore();
}

bool fiber_destroy(Fiber* f) {
  if (!f || f == s_current || f == &s_thread_fiber) return false;
#ifdef KESTRIN_FIBER_ASAN
  // Frames left on the dropped stack may still be poisoned; the pages may come back later.
  ASAN_UNPOISON_MEMORY_REGION(f->stack_low, f->stack_bytes);
#endif
  munmap(f->map, f->map_bytes);
  delete f;
  return true;
}
