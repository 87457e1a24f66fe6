/*
 * Backs the harnesses' file work with std::filesystem and streams, around one scratch path shared
 * through a global. That path stays empty until the first fuzz_scratch call makes the folder and
 * registers its removal; later calls return the same string.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/guest_memory.h"

namespace fs = std::filesystem;

namespace {

std::string s_scratch;

void remove_scratch() {
  std::error_code ec;
  if (!s_scratch.empty()) fs::remove_all(s_scratch, ec);
}

}  // namespace

const std::string& fuzz_scratch() {
  if (s_scratch.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the template must be a writable string. An empty
    // TMPDIR counts as unset.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      std::perror("[fuzz] cannot make a scratch folder");
      std::abort();
    }
    s_scratch = tmpl;
    // Reached once, since s_scratch is set by now. std::abort skips exit handlers, so a failed
    // FUZZ_CHECK leaves the folder behind.
    std::atexit(remove_scratch);
  }
  return s_scratch;
}

void fuzz_clear_folder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  for (const auto& e : fs::directory_iterator(path, ec)) fs::remove_all(e.path(), ec);
}

bool fuzz_write_file(const std::string& path, const void* data, size_t size) {
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  // A bare name such as "a.bin" has an empty parent and needs no folder.
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return bool(out);
}

std::string fuzz_read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> fuzz_tree(const std::string& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error ends the walk, and the entries found so far are still returned.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    out.push_back(fs::relative(it->path(), root, ec).string());
  // Directory order is unspecified; sorting makes two listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

void fuzz_setenv(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

u8* fuzz_guest_ram() { return guest_ram_init(); }
