// The test machine every test builds on: guest RAM, a context, the real function table with
// test functions registered at chosen guest addresses, writers and readers of guest memory,
// and helpers to capture the console.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/recomp.h"

// The stack a test's first call runs on, and the return-address marker it is given.
inline constexpr u32 kTestStackTop = 0x09FFFE90;
inline constexpr u32 kTestReturnMarker = 0x08000018;

class GuestMachine {
 public:
  // A clean machine: zeroed RAM, empty function table, a reset context with its stack.
  GuestMachine();
  ~GuestMachine();

  GuestContext ctx{};
  u8* ram = nullptr;

  // Registers fn at addr; call build() once all functions are in.
  void add(u32 addr, RecompFn fn, const char* name = "test_fn");
  void build();
  // Calls the function at addr through the table, as a game function's direct call does.
  void call(u32 addr);

  // Guest memory.
  template <typename T>
  void poke(u32 addr, T v) {
    store<T>(ram, addr, v);
  }
  template <typename T>
  T peek(u32 addr) const {
    return load<T>(ram, addr);
  }
  void poke_bytes(u32 addr, const void* src, size_t n) { guest_write(ram, addr, src, n); }
  void poke_str(u32 addr, const std::string& s) { poke_bytes(addr, s.c_str(), s.size() + 1); }
  std::string peek_str(u32 addr, size_t max = 4096) const;
  // n bytes from addr: a snapshot to compare the memory around a table with afterwards.
  std::vector<u8> peek_bytes(u32 addr, size_t n) const {
    std::vector<u8> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = load<u8>(ram, addr + static_cast<u32>(i));
    return out;
  }
};

// A gtest fixture holding a fresh machine per test.
class GuestTest : public ::testing::Test {
 protected:
  GuestMachine m;
};

// Runs fn and returns what it printed on standard output / standard error.
std::string capture_stdout(const std::function<void()>& fn);
std::string capture_stderr(const std::function<void()>& fn);

// The project's source folder, where tests find their golden files, the docs and the tools.
std::string source_dir();

// The folder of outside reference files (shared/data beside the project), or "" when it is
// absent; KESTRIN_SHARED_DATA overrides it. Tests that need it skip with a message.
std::string shared_data_dir();

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the life of the object, restoring the old value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value null: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_old_;
};
