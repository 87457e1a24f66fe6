#include "runtime/platform/crash_report.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// The first byte of the program as loaded (the linker provides it, also in a PIE).
extern "C" const char __executable_start;

namespace {

constexpr int k_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<std::uintptr_t> s_ram{0};
std::atomic<int> s_first_chance_count{0};
bool s_installed = false;

// ---- formatting without the C library --------------------------------------------------

struct Line {
  char* buf;
  size_t n = 0;
  void text(const char* s) {
    while (*s) buf[n++] = *s++;
  }
  // Lower-case hex, at least `digits` digits (zero-padded), never more than the value needs.
  void hex(std::uint64_t v, int digits) {
    char tmp[16];
    int len = 0;
    do {
      tmp[len++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    while (len < digits && len < 16) tmp[len++] = '0';
    while (len > 0) buf[n++] = tmp[--len];
  }
  // Exactly `digits` hex digits: the low bits of v.
  void hex_fixed(std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) buf[n++] = "0123456789abcdef"[(v >> (4 * i)) & 15];
  }
  // As printf's %p prints it here.
  void pointer(std::uintptr_t p) {
    if (p == 0) {
      text("(nil)");
      return;
    }
    text("0x");
    hex(p, 1);
  }
};

bool first_chance_code(std::uint32_t code) { return code == kExcAccessViolation || code == kExcIllegalInstruction; }

std::uint32_t exception_code(int sig, int si_code) {
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: return kExcAccessViolation;
    case SIGILL: return kExcIllegalInstruction;
    default:
      if (si_code == FPE_INTDIV) return kExcIntDivideByZero;
      if (si_code == FPE_INTOVF) return kExcIntOverflow;
      return kExcFloatInvalid;
  }
}

void write_all(const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDERR_FILENO, p, n);
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

void on_fault(int sig, siginfo_t* info, void* uc_void) {
  const int saved_errno = errno;
  CrashFault f{};
  f.code = exception_code(sig, info->si_code);
  const auto* uc = static_cast<const ucontext_t*>(uc_void);
#if defined(__x86_64__)
  f.ip = uc ? std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) : 0;
#else
  f.ip = std::uintptr_t(info->si_addr);
#endif
  if (sig == SIGSEGV || sig == SIGBUS) f.access = std::uintptr_t(info->si_addr);
  f.module = std::uintptr_t(&__executable_start);
  f.ram = s_ram.load(std::memory_order_relaxed);
  f.thread_id = std::uint32_t(::syscall(SYS_gettid));

  char line[192];
  if (first_chance_code(f.code) && s_first_chance_count.fetch_add(1) < kCrashFirstChanceLimit)
    write_all(line, crash_format_first_chance(f, line));
  write_all(line, crash_format_report(f, line));

  // The default action ends the process: at once for a signal sent to us, and for a fault when
  // the faulting instruction runs again on return.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  if (info->si_code <= 0) raise(sig);
  errno = saved_errno;
}

}  // namespace

std::size_t crash_format_first_chance(const CrashFault& f, char* buf) {
  if (!first_chance_code(f.code)) return 0;
  Line l{buf};
  l.text("[kestrin] EXC code=");
  l.hex_fixed(f.code, 8);
  l.text(" mod+");
  l.hex_fixed(f.ip - f.module, 12);
  l.text(" tid=");
  l.hex_fixed(f.thread_id & 0xFFFFFF, 6);
  if (f.code == kExcAccessViolation) {
    l.text(" acc=");
    l.hex_fixed(f.access, 12);
  }
  l.text("\n");
  return l.n;
}

std::size_t crash_format_report(const CrashFault& f, char* buf) {
  Line l{buf};
  l.text("[kestrin] CRASH: code=");
  l.hex(f.code, 8);
  l.text(" at ");
  l.pointer(f.ip);
  l.text(" (module+");
  l.hex(f.ip - f.module, 1);
  l.text(") access=");
  l.pointer(f.access);
  if (f.ram != 0 && f.access != 0) {
    l.text(" (ram+");
    l.hex(f.access - f.ram, 1);
    l.text(")");
  }
  l.text("\n");
  return l.n;
}

void crash_report_install(const void* guest_ram) {
  s_ram.store(std::uintptr_t(guest_ram), std::memory_order_relaxed);
  if (s_installed) return;
  s_installed = true;

  // The alternate stack lives for the whole run; a guard page below it catches a handler that
  // overruns it.
  void* mem = mmap(nullptr, kAltStackSize + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem != MAP_FAILED) {
    mprotect(mem, 4096, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(mem) + 4096;
    ss.ss_size = kAltStackSize;
    sigaltstack(&ss, nullptr);
  }

  struct sigaction sa {};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : k_signals) sigaction(sig, &sa, nullptr);
}
