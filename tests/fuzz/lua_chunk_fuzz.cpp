// Lua chunks as a mod script may hand them to load and loadfile, through the real script host:
// any bytes compile or fail with a message, and a precompiled (binary) chunk is never
// accepted, from a string, from a reader function or from a file of the mod's folder. The
// fuzz build compiles Lua itself with coverage (tests/fuzz/lua5.4), so the corpus grows
// through the lexer and the parser. The chunks are compiled only, never run.
#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/script_host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kChunk = 0x08900000;  // the chunk's bytes
constexpr u32 kLength = 0x088FFFF0;
constexpr u32 kVerdict = 0x088FFFF4;  // bit 0: load took a binary chunk; 1: the reader; 2: loadfile
constexpr u32 kDone = 0x088FFFF8;     // the handler ran to its end

std::string hex(u32 v) { return std::to_string(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GuestContext vblank{};
  static const std::string root = [] {
    const std::string r = fuzz_scratch() + "/lua";
    fuzz_clear_folder(r);
    fuzz_setenv("KESTRIN_MODS", r);
    // Each vblank compiles the chunk three ways; a binary chunk accepted by any is a finding.
    fuzz_write_file(
        r + "/m/scripts/load.lua",
        "local function verdict(bit) vlm.w32(" + hex(kVerdict) + ", vlm.r32(" + hex(kVerdict) +
            ") | bit) end\n"
            "vlm.on('frame', function()\n"
            "  local s = vlm.rbytes(" +
            hex(kChunk) + ", vlm.r32(" + hex(kLength) +
            "))\n"
            "  local binary = s:byte(1) == 27\n"
            "  if load(s, '=chunk', 'bt') and binary then verdict(1) end\n"
            "  local piece = s\n"
            "  if load(function() local p = piece piece = nil return p end) and binary then verdict(2) end\n"
            "  if loadfile('chunk.bin', 'bt') and binary then verdict(4) end\n"
            "  vlm.w32(" +
            hex(kDone) +
            ", 1)\n"
            "end)\n");
    u8* ram = fuzz_guest_ram();
    vlm_api_init();
    vlm_api_set_context(&vblank, ram);
    script_init();
    return r;
  }();
  if (size > 65536) return 0;
  u8* ram = fuzz_guest_ram();
  guest_write(ram, kChunk, data, size);
  store<u32>(ram, kLength, static_cast<u32>(size));
  store<u32>(ram, kVerdict, 0);
  store<u32>(ram, kDone, 0);
  fuzz_write_file(root + "/m/chunk.bin", data, size);

  vlm_api_tick(&vblank, ram);
  FUZZ_CHECK(load<u32>(ram, kDone) == 1);
  FUZZ_CHECK(load<u32>(ram, kVerdict) == 0);
  return 0;
}
