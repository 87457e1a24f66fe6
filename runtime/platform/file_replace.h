// Replacing a user's file in one step: the new contents go to a temporary file beside it,
// which is flushed to disk and then renamed over the old one. A failure at any point leaves
// the old file exactly as it was and removes the temporary file.
#pragma once
#include <cstddef>
#include <string>

// Writes data to "<path>.tmp" (created anew: anything already at that path, a link
// included, is removed rather than written through), then renames it to path. Returns true on success; on failure
// returns false and, when err is given, describes the step that failed ("cannot create
// kestrin.toml.tmp: Permission denied").
bool file_replace(const char* path, const void* data, size_t size, std::string* err = nullptr);

// The same inside the folder held by the descriptor dir: "<name>.tmp" is made in it and renamed
// to name there, through dir, so that nothing is reached through a link, neither the folder (it
// was opened without following one) nor the name (a link in its place is replaced, never written
// through).
bool file_replace_at(int dir, const char* name, const void* data, size_t size, std::string* err = nullptr);
