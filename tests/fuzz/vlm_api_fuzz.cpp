// The vlm module with hostile arguments, through the real script host: the input becomes a
// script of calls of every vlm function and of the hook context's methods, with addresses at
// and past the ends of guest memory and of the mod heap, sizes from zero to far too large,
// ids that were never given or were given to another script, tables of the wrong shape,
// callbacks that fail, loop, allocate without end, keep their context or call back into the
// game. Whatever the script does, nothing is read or written outside guest memory or the
// Lua state's own, the mod heap stays whole, and the host goes on to the next vblanks and
// game calls. A second script's hook and handler are there to be removed or reached.
#include <cstring>
#include <iterator>
#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/core/recomp.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_heap.h"
#include "runtime/mods/script_host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kDouble = 0x08810000;  // v0 = 2 * a0
constexpr u32 kNest = 0x08810100;    // calls kDouble (a hook on it runs inside a hook on this)
constexpr u32 kSource = 0x08900000;  // the generated script
constexpr u32 kLength = 0x088FFFF0;
constexpr u32 kAlive = 0x088FFFF4;  // the second script writes the frame number here
constexpr int kMaxStatements = 48;

void fn_double(GuestContext* c, u8*) { c->r[R_V0] = c->r[R_A0] * 2; }
void fn_nest(GuestContext* c, u8* ram) {
  GuestContext inner = *c;
  g_func_ptr[func_index(kDouble)](&inner, ram);
  c->r[R_V0] = inner.r[R_V0] + 1;
}

const char* const kFunctions[] = {
    "r8",       "r16",    "r32",    "rs8",    "rs16",       "rs32",   "rf32", "w8",    "w16",  "w32",      "wf32",
    "rstr",     "rbytes", "wbytes", "memset", "alloc",      "calloc", "free", "cstr",  "heap", "sym",      "name_at",
    "hookable", "call",   "invoke", "hook",   "hook_after", "unhook", "on",   "ready", "log",  "moddable", "frame",
};

const char* const kIntegers[] = {
    "0",
    "1",
    "-1",
    "4",
    "0x1FFFFFFF",
    "0x1FFFFFFE",
    "0x1FFFFFFC",
    "0x20000000",
    "0xFFFFFFFF",
    "0x100000000",
    "0x7FFFFFFF",
    "-0x80000000",
    "math.maxinteger",
    "math.mininteger",
    "0x08810000",
    "0x08810100",
    "0x08804000",
    "0x0A000000",
    "0x0FFFFFFF",
    "0x10000000",
    "0x09FFFFF0",
    "0x1000000",
    "0x1000001",
    "4096",
    "65536",
    "127",
    "128",
    "31",
    "32",
    "-2",
    "3",
    "h",
    "h + 1",
    "a",
    "a + 7",
    "a - 4",
    "last_id",
    "last_id + 1",
};

const char* const kOthers[] = {
    "nil",
    "true",
    "false",
    "0.5",
    "-0.0",
    "1/0",
    "0/0",
    "2^53",
    "1e308",
    "'Fuzz_Double'",
    "'Fuzz_Nest'",
    "'no_such_symbol'",
    "''",
    "'v0'",
    "'frame'",
    "'register'",
    "{}",
    "{a0 = 1, t0 = 2}",
    "{stack = {1, 2, 3}}",
    "{stack = big}",
    "{hi = 1}",
    "{f12 = 0.5, zero = 3}",
    "{'v0', 'f0', 'hi', 'lo'}",
    "{'nope'}",
    "{1, 2}",
    "big",
    "long",
    "f_skip",
    "f_fail",
    "f_loop",
    "f_keep",
    "f_nest",
    "f_unhook",
    "f_hog",
    "f_ready",
    "print",
    "keep",
    "vlm",
    "vlm.shared",
    "coroutine.create(f_skip)",
};

std::string value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return kOthers[in.ConsumeIntegralInRange<size_t>(0, std::size(kOthers) - 1)];
    case 1: return std::to_string(in.ConsumeIntegral<s64>());
    case 2: return "string.rep('x', " + std::to_string(in.ConsumeIntegralInRange(0, 4096)) + ")";
    default: return kIntegers[in.ConsumeIntegralInRange<size_t>(0, std::size(kIntegers) - 1)];
  }
}

// One statement: a vlm function, a hook context's method or a game call, under pcall.
std::string statement(FuzzedDataProvider& in) {
  std::string args;
  const int n = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < n; ++i) args += ", " + value(in);
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: {
      const char* method[] = {"skip", "vfpu", "vfpuf", "reg"};
      return "pcall(function() return keep:" + std::string(method[in.ConsumeIntegralInRange(0, 3)]) + "(" +
             (args.empty() ? "" : args.substr(2)) + ") end)\n";
    }
    case 1:
      return "pcall(function() keep." + std::string(in.ConsumeBool() ? "a0" : "arg0") + " = " + value(in) + " end)\n";
    case 2: return "pcall(vlm.call, 'Fuzz_Nest', " + value(in) + ")\n";
    default: {
      const std::string fn = kFunctions[in.ConsumeIntegralInRange<size_t>(0, std::size(kFunctions) - 1)];
      const std::string callee = fn == "memset" ? "memset_near_end" : "vlm." + fn;
      return "ok, r = pcall(" + callee + args + ") if math.type(r) == 'integer' then last_id = r end\n";
    }
  }
}

// The hostile script's callbacks and values.
constexpr const char* kScript =
    "big = {} for i = 1, 40 do big[i] = i end\n"
    "long = string.rep('y', 500)\n"
    "h = vlm.heap_base a = vlm.alloc(64) last_id = 1\n"
    "function f_skip(ctx) if ctx then pcall(ctx.skip, ctx) end return false end\n"
    "function f_fail() error('fails') end\n"
    "function f_loop() while true do end end\n"
    "function f_keep(ctx) keep = ctx end\n"
    "function f_nest(ctx) vlm.call('Fuzz_Double', 3) end\n"
    "function f_unhook() vlm.unhook(last_id) end\n"
    "function f_hog() local t = {} for i = 1, 1e7 do t[i] = long .. i end end\n"
    "function f_ready() vlm.ready(f_fail) end\n"
    // Filling most of guest memory is allowed but slow: long fills only near its end.
    "function memset_near_end(a, b, n, ...)\n"
    "  if math.type(n) == 'integer' and n > 65536 and not (math.type(a) == 'integer' and a & 0x1FFFFFFF >= 0x1FFF0000) "
    "then\n"
    "    n = 65536\n"
    "  end\n"
    "  return vlm.memset(a, b, n, ...)\n"
    "end\n"
    "vlm.on('frame', function(n)\n"
    "  if n ~= 1 then return end\n"
    "  local f = load(vlm.rbytes(%SOURCE%, vlm.r32(%LENGTH%)), '=ops', 't')\n"
    "  if f then f() end\n"
    "end)\n";

std::string with(std::string text, const char* key, u32 v) {
  const size_t p = text.find(key);
  return text.replace(p, std::strlen(key), std::to_string(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::string r = fuzz_scratch() + "/vlm";
    fuzz_clear_folder(r);
    fuzz_setenv("KESTRIN_MODS", r);
    fuzz_setenv("KESTRIN_MOD_BUDGET", "20000");
    fuzz_setenv("KESTRIN_MOD_MEMORY", "16");
    func_registry_add(kDouble, "Fuzz_Double", fn_double);
    func_registry_add(kNest, "Fuzz_Nest", fn_nest);
    func_table_build();
    fuzz_write_file(r + "/a/scripts/a.lua", with(with(kScript, "%SOURCE%", kSource), "%LENGTH%", kLength));
    fuzz_write_file(r + "/b/scripts/b.lua",
                    "vlm.hook('Fuzz_Double', function(ctx) ctx.a0 = ctx.a0 + 1 end)\n"
                    "vlm.on('frame', function(n) vlm.w32(" +
                        std::to_string(kAlive) + ", n) end)\n");
    return true;
  }();
  (void)ready;
  FuzzedDataProvider in(data, size);
  // A few dozen calls an input: each runs in one entry, within one instruction budget.
  std::string source;
  for (int i = 0; i < kMaxStatements && in.remaining_bytes() > 0; ++i) source += statement(in);

  u8* ram = fuzz_guest_ram();
  script_host_reset();
  vlm_api_reset();
  // The last input's hooks leave the table (rebuilding it would cost more than the input).
  g_func_ptr[func_index(kDouble)] = fn_double;
  g_func_ptr[func_index(kNest)] = fn_nest;
  vlm_api_init();
  GuestContext vblank{};
  vblank.r[R_SP] = 0x09F00000;
  vlm_api_set_context(&vblank, ram);
  guest_write(ram, kSource, source.data(), source.size());
  store<u32>(ram, kLength, static_cast<u32>(source.size()));
  store<u32>(ram, kAlive, 0);
  script_init();

  // Vblank 1 runs the generated calls; game calls then reach whatever hooks they left; the
  // second script's handler still counts the vblanks after.
  for (int i = 0; i < 2; ++i) {
    script_tick(&vblank, ram);
    vlm_api_tick(&vblank, ram);
  }
  GuestContext game{};
  game.r[R_SP] = 0x09E00000;
  game.r[R_A0] = 5;
  g_func_ptr[func_index(kNest)](&game, ram);
  script_tick(&vblank, ram);
  vlm_api_tick(&vblank, ram);

  u32 used = 0, free_bytes = 0;
  int blocks = 0;
  ghp_stats(&used, &free_bytes, &blocks);
  FUZZ_CHECK(used + free_bytes <= kGhpRegionSize);

  script_host_reset();
  vlm_api_reset();
  guest_write(ram, kSource, std::string(source.size(), '\0').data(), source.size());
  return 0;
}
