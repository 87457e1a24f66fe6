// What the fuzz harnesses share: a scratch folder of their own for readers that take files,
// whole-file helpers, a check that stops the run with a message (a finding), and the guest
// memory the guest-facing readers work on.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"

// Stops the run when cond is false: the input that got here is a finding.
#define FUZZ_CHECK(cond)                                                                     \
  do {                                                                                       \
    if (!(cond)) {                                                                           \
      std::fprintf(stderr, "[fuzz] check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

// A harness's own helper that the fuzzer's coverage leaves out: a loop over a whole buffer (a
// checksum, a copy) would otherwise report a comparison per byte and tell the fuzzer nothing.
#define FUZZ_UNCOVERED __attribute__((no_sanitize("coverage")))

// A folder of this process's own under the system's temporary folder (TMPDIR, else /tmp),
// made on first use and removed at exit.
const std::string& fuzz_scratch();

// Empties a folder (made when missing); the folder itself stays.
void fuzz_clear_folder(const std::string& path);

// Writes bytes to path, making its parent folders; false when it cannot be written.
bool fuzz_write_file(const std::string& path, const void* data, size_t size);
inline bool fuzz_write_file(const std::string& path, std::string_view text) {
  return fuzz_write_file(path, text.data(), text.size());
}

// The whole file, or an empty string when it cannot be read.
std::string fuzz_read_file(const std::string& path);

// Every entry below root (files, folders, links), as paths relative to it, sorted; links are
// listed, never followed.
std::vector<std::string> fuzz_tree(const std::string& root);

// Sets an environment variable for the life of the process.
void fuzz_setenv(const char* name, const std::string& value);

// Guest memory, mapped once; the harness clears what it wrote.
u8* fuzz_guest_ram();
