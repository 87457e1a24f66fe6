// Mod scripts run through the real script host on the real mod API, in a mods folder of the
// test's own: three game functions to call and hook, writers of script files, and start-up
// and vblanks with what they print.
#pragma once
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>
#include <string>

#include "runtime/core/threadman.h"
#include "runtime/mods/script_host.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"

inline constexpr u32 kDouble = 0x08810000;  // v0 = 2 * a0, counts its runs
inline constexpr u32 kRegs = 0x08810100;    // stores a0-a3, t0-t3; v0 = a0 + t0 + two stack words, f0 = 1.5
inline constexpr u32 kOther = 0x08810200;   // runs kDouble as another guest thread would
inline constexpr u32 kRuns = 0x08900000;
inline constexpr u32 kDump = 0x08900100;

inline void fn_double(GuestContext* c, u8* ram) {
  store<u32>(ram, kRuns, load<u32>(ram, kRuns) + 1);
  c->r[R_V0] = c->r[R_A0] * 2;
}
inline void fn_regs(GuestContext* c, u8* ram) {
  for (u32 i = 0; i < 8; ++i) store<u32>(ram, kDump + 4 * i, c->r[R_A0 + i]);
  c->r[R_V0] = c->r[R_A0] + c->r[R_T0] + load<u32>(ram, c->r[R_SP]) + load<u32>(ram, c->r[R_SP] + 4);
  c->f[0] = 1.5f;
}
// A game function that blocks: while the calling thread waits, another guest thread runs and
// calls kDouble twice.
inline void fn_other(GuestContext* c, u8* ram) {
  const int was = g_current;
  g_threads[5].uid = 0x4242;
  g_current = 5;
  GuestContext other = *c;
  for (int i = 0; i < 2; ++i) {
    other.r[R_A0] = 4;
    g_func_ptr[func_index(kDouble)](&other, ram);
  }
  g_current = was;
  c->r[R_V0] = other.r[R_V0];
}

class Scripts : public ModApiTest {
 protected:
  Scripts() {
    script_host_reset();
    m.add(kDouble, fn_double, "Test_Double");
    m.add(kRegs, fn_regs, "Test_Regs");
    m.add(kOther, fn_other, "Test_Other");
    fresh_api();
  }
  ~Scripts() override { script_host_reset(); }

  // A new API over the three game functions, as at start-up.
  void fresh_api() {
    vlm_api_reset();
    m.build();
    vlm_api_init();
    vblank.r[R_SP] = 0x09F00000;
    vlm_api_set_context(&vblank, m.ram);
  }

  void write(const std::string& rel, const std::string& text) {
    for (size_t p = 0; (p = rel.find('/', p)) != std::string::npos; ++p) mkdir((dir / rel.substr(0, p)).c_str(), 0755);
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  // Gives a file a modification time of its own, so a rewrite is seen as a change.
  void touch(const std::string& rel, long seconds) {
    struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
    utimes((dir / rel).c_str(), tv);
  }
  // Paths in messages name the mods folder "<mods>".
  std::string strip(std::string out) const {
    const std::string from = dir.path();
    for (size_t p = 0; (p = out.find(from, p)) != std::string::npos;) out.replace(p, from.size(), "<mods>");
    return out;
  }
  std::string init() {
    return strip(capture_stdout([] { script_init(); }));
  }
  // One script, m/a.lua: what start-up printed between its load and the summary.
  std::string run(const std::string& text) {
    write("m/scripts/a.lua", text);
    std::string out = init();
    const std::string tail = "[lua] loaded m/a.lua\n[lua] 1 script(s), API 1.0, hooks available\n";
    if (out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0) {
      out.resize(out.size() - tail.size());
    }
    return out;
  }
  // A vblank's script work and the API's tick after it.
  std::string tick() {
    return strip(capture_stdout([&] {
      script_tick(&vblank, m.ram);
      vlm_api_tick(&vblank, m.ram);
    }));
  }
  u32 call(u32 addr, u32 a0) {
    put_args(&m.ctx, a0);
    printed += strip(capture_stdout([&] { m.call(addr); }));
    return m.ctx.r[R_V0];
  }

  TempDir dir;
  ScopedEnv mods_env{"KESTRIN_MODS", dir.path().c_str()};
  GuestContext vblank{};
  std::string printed;
};
