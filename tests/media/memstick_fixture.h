// A guest machine with a fresh memory-stick folder of its own (KESTRIN_MEMSTICK) inside a
// temporary folder, and helpers to build a savedata parameter record in guest memory.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runtime/core/hle.h"
#include "tests/support/test_machine.h"

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class MemstickTest : public GuestTest {
 protected:
  static constexpr u32 kParam = 0x08900000;  // the savedata parameter record
  static constexpr u32 kData = 0x08910000;   // a data buffer

  void SetUp() override {
    char tmpl[] = "/tmp/kestrin-ms-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp = tmpl;
    ms = tmp / "ms";
    env = std::make_unique<ScopedEnv>("KESTRIN_MEMSTICK", ms.c_str());
    hle_set_trace(1);
  }
  void TearDown() override {
    hle_trace_reset();
    env.reset();
    fs::remove_all(tmp);
  }

  fs::path folder(const std::string& name) const { return ms / "PSP" / "SAVEDATA" / name; }

  // A record for mode, game name and save name, with the data buffer at kData.
  void param(u32 mode, const std::string& game, const std::string& save) {
    for (u32 i = 0; i < 1536; i += 4) m.poke<u32>(kParam + i, 0);
    m.poke<u32>(kParam + 48, mode);
    m.poke_str(kParam + 60, game);
    m.poke_str(kParam + 76, save);
    m.poke<u32>(kParam + 116, kData);
  }
  void set_data(const std::string& bytes) {
    m.poke_bytes(kData, bytes.data(), bytes.size());
    m.poke<u32>(kParam + 124, static_cast<u32>(bytes.size()));
  }

  fs::path tmp, ms;
  std::unique_ptr<ScopedEnv> env;
};
