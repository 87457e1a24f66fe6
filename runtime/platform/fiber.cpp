#include "runtime/platform/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#ifdef KESTRIN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if !defined(__x86_64__)
#error "the fiber switch is written for x86-64"
#endif

// The switch: pushes the callee-saved registers, stores the stack pointer in *save, loads
// `to` as the stack pointer, pops the registers saved there and jumps to the return address
// saved with them. It jumps rather than returns: the processor predicts a return from the
// calls it has seen, and the call that comes back here was made on another stack, so a return
// would be mispredicted on every switch (most of the switch's cost). The floating-point control
// state (MXCSR, x87 control word) is left alone: one mode holds on every fiber, so there is
// nothing to save or restore. A new fiber's stack starts with a frame whose return address
// is fiber_thunk, which calls the function left in r12 on an aligned stack.
extern "C" void kestrin_fiber_jump(void** save, void* to);
extern "C" void kestrin_fiber_thunk();
__asm__(
    ".text\n"
    ".p2align 4\n"
    ".hidden kestrin_fiber_jump\n"
    ".globl kestrin_fiber_jump\n"
    ".type kestrin_fiber_jump,@function\n"
    "kestrin_fiber_jump:\n"
    "  pushq %rbp\n"
    "  pushq %rbx\n"
    "  pushq %r12\n"
    "  pushq %r13\n"
    "  pushq %r14\n"
    "  pushq %r15\n"
    "  movq %rsp, (%rdi)\n"
    "  movq %rsi, %rsp\n"
    "  popq %r15\n"
    "  popq %r14\n"
    "  popq %r13\n"
    "  popq %r12\n"
    "  popq %rbx\n"
    "  popq %rbp\n"
    "  popq %rcx\n"
    "  jmpq *%rcx\n"
    ".size kestrin_fiber_jump,.-kestrin_fiber_jump\n"
    ".p2align 4\n"
    ".hidden kestrin_fiber_thunk\n"
    ".globl kestrin_fiber_thunk\n"
    ".type kestrin_fiber_thunk,@function\n"
    "kestrin_fiber_thunk:\n"
    "  andq $-16, %rsp\n"
    "  callq *%r12\n"
    "  ud2\n"
    ".size kestrin_fiber_thunk,.-kestrin_fiber_thunk\n");

struct Fiber {
  void* context = nullptr;  // the saved stack pointer where the suspended fiber resumes
  void* map = nullptr;      // the whole mapping, guard page included; null for the thread
  std::size_t map_bytes = 0;
  const void* stack_low = nullptr;  // usable stack, for the address sanitizer
  std::size_t stack_bytes = 0;
  FiberEntry entry = nullptr;
  void* arg = nullptr;
};

namespace {

Fiber s_thread_fiber;
bool s_converted = false;
Fiber* s_current = nullptr;
Fiber* s_previous = nullptr;  // the fiber that made the last switch, for the resumed side

inline void asan_start(void** fake, const Fiber* to) {
#ifdef KESTRIN_ADDRESS_SANITIZER
  __sanitizer_start_switch_fiber(fake, to->stack_low, to->stack_bytes);
#else
  (void)fake;
  (void)to;
#endif
}

// Called on the resumed side: learns the stack of the fiber that switched here (the only
// way to know the converted thread's stack).
inline void asan_finish(void* fake, Fiber* from) {
#ifdef KESTRIN_ADDRESS_SANITIZER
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

// First code on a new fiber's stack, called by the thunk: runs the entry.
void fiber_start() {
  asan_finish(nullptr, s_previous);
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
  void* map =
      mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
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
  // The first frame, as kestrin_fiber_jump pops it: r15 r14 r13 r12 rbx rbp, then the
  // return address; rbp 0 ends a debugger's walk of the stack.
  void** frame = reinterpret_cast<void**>(static_cast<char*>(map) + total) - 8;
  for (int i = 0; i < 8; ++i) frame[i] = nullptr;
  frame[3] = reinterpret_cast<void*>(&fiber_start);
  frame[6] = reinterpret_cast<void*>(&kestrin_fiber_thunk);
  f->context = frame;
  return f;
}

void fiber_switch(Fiber* to) {
  Fiber* from = s_current;
  if (to == from || !to) return;
  s_current = to;
  s_previous = from;
  void* fake = nullptr;
  asan_start(&fake, to);
  kestrin_fiber_jump(&from->context, to->context);
  // Resumed: some fiber switched back here.
  asan_finish(fake, s_previous);
}

bool fiber_destroy(Fiber* f) {
  if (!f || f == s_current || f == &s_thread_fiber) return false;
#ifdef KESTRIN_ADDRESS_SANITIZER
  // Frames left on the dropped stack may still be poisoned; the pages may come back later.
  ASAN_UNPOISON_MEMORY_REGION(f->stack_low, f->stack_bytes);
#endif
  munmap(f->map, f->map_bytes);
  delete f;
  return true;
}
