// Line reading and problem reports for the host's small text files (settings, key bindings).
#pragma once
#include <cstddef>
#include <cstdio>

// Reads one line of f into buf (without its line end, NUL-terminated). A line longer than
// cap - 1 characters is consumed whole and reported through too_long, buf then holding its
// start. Returns false at the end of the file when nothing was read.
bool text_read_line(std::FILE* f, char* buf, size_t cap, bool* too_long);

// Reports the problems of one reading of a file on standard error, one line each opened by
// the tag, the path and the line number. After the first kMaxReports the rest are only
// counted and finish() says how many were not shown, so a file of junk cannot flood the log.
class TextFileReport {
 public:
  static constexpr int kMaxReports = 16;

  TextFileReport(const char* tag, const char* path) : tag_(tag), path_(path) {}
  ~TextFileReport() { finish(); }
  TextFileReport(const TextFileReport&) = delete;
  TextFileReport& operator=(const TextFileReport&) = delete;

  int line = 0;  // number of the line being read, from 1

  void operator()(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void finish();

 private:
  const char* tag_;
  const char* path_;
  int shown_ = 0;
  int hidden_ = 0;
};
