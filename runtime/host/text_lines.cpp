/*
 * Reads text files line by line into a fixed buffer and prints a capped number of complaints about
 * them, the caller setting `line` before it reports.
 */
#include "runtime/host/text_lines.h"

#include <cstdarg>

bool text_read_line(std::FILE* f, char* buf, size_t cap, bool* too_long) {
  size_t n = 0;
  bool any = false;
  *too_long = false;
  int c;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // One byte stays free for the terminator: with cap 4, "abcde" is stored as "abc".
    if (n + 1 < cap)
      buf[n++] = static_cast<char>(c);
    else
      *too_long = true;
  }
  buf[n] = '\0';
  return any;
}

void TextFileReport::operator()(const char* fmt, ...) {
  if (shown_ >= kMaxReports) {
    ++hidden_;
    return;
  }
  ++shown_;
  std::fprintf(stderr, "%s %s:%d: ", tag_, path_, line);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

void TextFileReport::finish() {
  if (hidden_ > 0) std::fprintf(stderr, "%s %s: %d more problem lines not shown\n", tag_, path_, hidden_);
  // Cleared so that the destructor's call does not print the count again.
  hidden_ = 0;
}
