/*
 * Backs each test with process-wide guest RAM, a function table and a data registry, plus helpers
 * that undo their changes to the environment and the temporary folder. A machine's constructor and
 * destructor both reset the shared tables, so two machines alive at once would disturb each other.
 * Functions go in through add(), then build(), before call() can find them.
 */
#include "tests/support/test_machine.h"

#include <cstdlib>
#include <filesystem>

#include "runtime/core/data_table.h"
#include "tests/support/build_paths.h"

GuestMachine::GuestMachine() {
  ram = guest_ram_init();
  guest_ram_clear();
  // Must follow the clear, which would wipe whatever this writes to RAM.
  data_init_write(ram);
  func_table_reset();
  data_registry_reset();
  guest_context_reset(&ctx);
  ctx.fcr31 = kFcr31Initial;
  ctx.r[R_SP] = kTestStackTop;
  ctx.r[R_RA] = kTestReturnMarker;
}

GuestMachine::~GuestMachine() {
  func_table_reset();
  data_registry_reset();
}

void GuestMachine::add(u32 addr, RecompFn fn, const char* name) { func_registry_add(addr, name, fn); }

void GuestMachine::build() { func_table_build(); }

void GuestMachine::call(u32 addr) {
  int i = func_index(addr);
  // On failure this returns from call() only; the test body carries on unless it checks for the
  // fatal failure.
  ASSERT_GE(i, 0) << "no function at " << std::hex << addr;
  ctx.r[R_RA] = kTestReturnMarker;
  g_func_ptr[i](&ctx, ram);
}

std::string GuestMachine::peek_str(u32 addr, size_t max) const {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    char c = static_cast<char>(ram[(addr + i) & kGuestAddrMask]);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

std::string capture_stdout(const std::function<void()>& fn) {
  // Pushes out text buffered earlier, so that it stays out of the capture.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  fn();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string capture_stderr(const std::function<void()>& fn) {
  std::fflush(stderr);
  testing::internal::CaptureStderr();
  fn();
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_old_ = old != nullptr;
  // Copied before setenv, which may invalidate getenv's pointer.
  if (old) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// The source folder comes from a source of its own that CMake generates (kestrin_build_paths):
// every test source stays the same whichever folder the project is built from, so a compiler
// cache serves it to another clone.
std::string source_dir() { return kSourceDir; }

std::string shared_data_dir() {
  // The override is returned unchecked, even if no such folder exists.
  if (const char* env = std::getenv("KESTRIN_SHARED_DATA")) return env;
  std::filesystem::path p = std::filesystem::path(source_dir()) / ".." / "shared" / "data";
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return std::filesystem::canonical(p, ec).string();
  return "";
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kestrin-test-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (char* p = mkdtemp(tmpl.data())) path_ = p;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}
