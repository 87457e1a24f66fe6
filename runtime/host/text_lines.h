// Line reading for the host's small text files (settings, key bindings).
#pragma once
#include <cstddef>
#include <cstdio>

// Reads one line of f into buf (without its line end, NUL-terminated). A line longer than
// cap - 1 characters is consumed whole and reported through too_long, buf then holding its
// start. Returns false at the end of the file when nothing was read.
bool text_read_line(std::FILE* f, char* buf, size_t cap, bool* too_long);
