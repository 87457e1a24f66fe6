#include "runtime/host/text_lines.h"

bool text_read_line(std::FILE* f, char* buf, size_t cap, bool* too_long) {
  size_t n = 0;
  bool any = false;
  *too_long = false;
  int c;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n + 1 < cap)
      buf[n++] = static_cast<char>(c);
    else
      *too_long = true;
  }
  buf[n] = '\0';
  return any;
}
