// Lua chunks as scripts may hand them to load and loadfile: any bytes compile or fail with a
// message, and a precompiled (binary) chunk is never accepted, from a string or from a file.
// The chunks are compiled only, never run.
#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/script_host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kChunk = 0x08900000;  // the chunk's bytes
constexpr u32 kLength = 0x088FFFF0;
constexpr u32 kVerdict = 0x088FFFF4;  // bit 0: load accepted a binary chunk; bit 1: loadfile did

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    const std::string r = fuzz_scratch() + "/lua";
    fuzz_clear_folder(r);
    fuzz_setenv("KESTRIN_MODS", r);
    fuzz_write_file(r + "/m/scripts/load.lua",
                    "local s = vlm.rbytes(" + std::to_string(kChunk) + ", vlm.r32(" + std::to_string(kLength) +
                        "))\n"
                        "local binary = s:byte(1) == 27\n"
                        "local f = load(s, 'chunk', 'b')\n"
                        "if binary and f then vlm.w32(" + std::to_string(kVerdict) + ", 1) end\n"
                        "f = loadfile('" + r + "/chunk.bin', 'bt')\n"
                        "if binary and f then vlm.w32(" + std::to_string(kVerdict) + ", vlm.r32(" +
                        std::to_string(kVerdict) + ") | 2) end\n");
    return r;
  }();
  if (size > 65536) return 0;
  u8* ram = fuzz_guest_ram();
  guest_write(ram, kChunk, data, size);
  store<u32>(ram, kLength, static_cast<u32>(size));
  store<u32>(ram, kVerdict, 0);
  fuzz_write_file(root + "/chunk.bin", data, size);

  script_host_reset();
  vlm_api_reset();
  vlm_api_init();
  script_init();
  FUZZ_CHECK(load<u32>(ram, kVerdict) == 0);
  script_host_reset();
  return 0;
}
