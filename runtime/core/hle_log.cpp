/*
 * Decides whether OS calls are logged, prints the log lines, and copies guest strings into host
 * buffers for them. A forced setting is tested before the cached switch answer, so forcing neither
 * fills nor changes that cache.
 */
#include "runtime/core/hle_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/platform/switches.h"

namespace {
enum class Trace { Unset, On, Off };
Trace s_forced = Trace::Unset;
Trace s_env = Trace::Unset;
}  // namespace

int hle_trace_enabled() {
  if (s_forced != Trace::Unset) return s_forced == Trace::On;
  if (s_env == Trace::Unset) {
    const char* q = switch_value(Switch::KESTRIN_QUIET);
    // An unset switch, an empty one and "0" all leave tracing on; other text, even "no", silences
    // it.
    bool on = q == nullptr || q[0] == 0 || std::strcmp(q, "0") == 0;
    s_env = on ? Trace::On : Trace::Off;
  }
  return s_env == Trace::On;
}

void hle_set_trace(int on) { s_forced = on ? Trace::On : Trace::Off; }

void hle_trace_reset() {
  s_forced = Trace::Unset;
  s_env = Trace::Unset;
}

void hle_log(const char* fmt, ...) {
  if (!hle_trace_enabled()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
}

const char* hle_cstr(u8* ram, u32 addr) {
  if (addr == 0) return "(null)";
  // A small ring of buffers: a log line that prints two guest strings keeps both.
  static char s_buf[4][512];
  static unsigned s_next = 0;
  // The counter is unsigned, so its remainder stays within 0 to 3 even after it wraps.
  char* buf = s_buf[s_next++ % 4];
  guest_strcpy(ram, addr, buf, sizeof(s_buf[0]));
  return buf;
}

const char* hle_cstr(u32 addr) { return hle_cstr(g_ram, addr); }
