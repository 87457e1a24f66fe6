// Mod scripts through the script host on the real mod API: what scripts see of the game and
// of each other, hooks and handlers, reloading, and the limits of what a script may load.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "tests/mods/script_fixture.h"

namespace {

// Runs small Lua scripts through the script host and compares what they print, character for
// character in most checks, with the expected text. Tests write files under the temporary mods
// folder, start the host with init() or run(), then drive it with tick() for vblanks and call()
// for game functions. Hook output gathers in the fixture's printed string, while init(), run() and
// tick() return theirs. Guest memory and registers are checked too, chiefly the run counter at
// kRuns, which tells a skipped function from one that ran.
struct Case {
  const char* what;
  const char* script;
  // Exact text left after run() cuts the load line and the summary. run() cuts them only when the
  // output ends in precisely those lines, so a script that fails to load shows up as a mismatch.
  const char* printed;
};

// A helper every case may use: e(f, ...) logs the error f raises.
constexpr const char* kScriptHostPrelude = "local function e(f, ...) local ok, m = pcall(f, ...) vlm.log(ok, m) end\n";

// Table-driven: each row is a whole script. In the invoke row, for example, Test_Regs returns a0 +
// t0 + two stack words, 1 + 5 + 7 + 8 = 21, and f0 gives 1.5.
TEST_F(Scripts, TheModuleAnswersAsDocumented) {
  const Case cases[] = {
      {"sign extension",
       "vlm.w8(0x08900010, 0x80) vlm.w32(0x08900014, -1)\n"
       "vlm.log(vlm.r8(0x08900010), vlm.rs8(0x08900010), vlm.r32(0x08900014), vlm.rs32(0x08900014))",
       "[lua] 128 -128 4294967295 -1\n"},
      {"rstr caps",
       "local a = vlm.calloc(5001) vlm.wbytes(a, string.rep('x', 5000))\n"
       "vlm.log(#vlm.rstr(a), #vlm.rstr(a, 10000), vlm.rstr(a, 0) == '', #vlm.rbytes(a, 300))",
       "[lua] 255 4095 true 300\n"},
      {"symbols",
       "local s = vlm.sym('Test_Double') vlm.log(s.addr == 0x08810000, s.kind, vlm.sym('Nope'), "
       "vlm.name_at(0x08810004))\n"
       "e(vlm.r32, 'NoSuchName')",
       "[lua] true func nil Test_Double 4\n[lua] false unknown symbol 'NoSuchName'\n"},
      {"errors",
       "e(vlm.rbytes, 0, 0x1000001) e(vlm.memset, 0, 0, -1) e(vlm.alloc, 0x7FFFFFFF)\n"
       "e(vlm.call, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9) e(vlm.invoke, 'Test_Regs', {hi = 1})\n"
       "e(vlm.hook, 0x08812344, function() end)",
       "[lua] false silly length 16777217\n[lua] false negative length\n[lua] false the mod heap is full\n"
       "[lua] false vlm.call takes at most 8 arguments; use vlm.invoke for anything larger\n"
       "[lua] false 'hi' is not a register\n[lua] false cannot hook 08812344: not a recompiled function\n"},
      {"a length beyond 32 bits writes nothing",
       "vlm.w8(0x08900020, 7) local ok = pcall(vlm.memset, 0x08900020, 0, (1 << 32) + 5) vlm.log(ok, "
       "vlm.r8(0x08900020))",
       "[lua] false 7\n"},
      {"call with 8 arguments",
       "vlm.call('Test_Regs', 1, 2, 3, 4, 5, 6, 7, 8) local t = {} for i = 0, 7 do t[#t + 1] = vlm.r32(0x08900100 + 4 "
       "* i) end\n"
       "vlm.log(table.concat(t, ','))",
       "[lua] 1,2,3,4,5,6,7,8\n"},
      {"invoke",
       "vlm.log(vlm.invoke('Test_Regs', {a0 = 1, t0 = 5, stack = {7, 8}}, {'v0', 'f0'}))\n"
       "vlm.log(vlm.invoke(0x08810000, {a0 = 21}), math.type(vlm.invoke('Test_Regs', nil, {'f0'})))",
       "[lua] 21 1.5\n[lua] 42 float\n"},
      {"unhook of an on id", "local id = vlm.on('x', print) vlm.log(vlm.unhook(id), vlm.unhook(id), vlm.unhook(99999))",
       "[lua] true false false\n"},
      {"512 registrations",
       "local n = 0 for i = 1, 513 do local ok, m = pcall(vlm.on, 'frame', print) if ok then n = n + 1 else vlm.log(n, "
       "m) end end",
       "[lua] 512 too many registrations (max 512)\n"},
      {"fields and log",
       "vlm.log(vlm.guest_base, vlm.heap_base, vlm.api_version, type(vlm.shared), vlm.moddable(), nil, {} ~= nil)",
       "[lua] 142622720 167772160 65536 table true nil true\n"},
      {"bytecode and native code refused",
       "local f, m = load('\\27Lua\\84\\0') vlm.log(f, m)\n"
       "local ok = pcall(require, 'socket.core') vlm.log(ok, string.dump, package.loadlib, package.searchers)",
       "[lua] nil attempt to load a binary chunk (mode is 't')\n[lua] false nil nil nil\n"},
  };
  for (const Case& c : cases) {
    // Start each row from an empty host and a new API. The row with 513 registrations fills the
    // table to its limit of 512, and that must not carry over to a later row.
    script_host_reset();
    fresh_api();
    // The prelude's e() hands the function straight to pcall, so no Lua line calls it and the
    // expected messages carry no "m/a.lua:N:" prefix.
    EXPECT_EQ(run(std::string(kScriptHostPrelude) + c.script), c.printed) << c.what;
  }
}

// a.lua is loaded first, so b.lua would see x if globals were common. It prints nil for x but 7
// for vlm.shared.v.
TEST_F(Scripts, ScriptsKeepTheirGlobalsApartAndShareVlmShared) {
  write("m/scripts/a.lua", "x = 1 vlm.shared.v = 7");
  write("m/scripts/b.lua", "vlm.log(x, vlm.shared.v, vlm ~= nil, string ~= nil)");
  EXPECT_EQ(init(),
            "[lua] loaded m/a.lua\n[lua] nil 7 true true\n[lua] loaded m/b.lua\n"
            "[lua] 2 script(s), API 1.0, hooks available\n");
}

TEST_F(Scripts, HookFunctionsSkipRewriteOrFailWithoutHarm) {
  // The a0 passed in selects the behaviour: 1 skips by returning false, 2 and 3 let the function
  // run, 4 skips and then fails, 6 rewrites a0. keep is deliberately a global, so the frame
  // handler can reach the ctx after the hook has ended.
  run("vlm.hook('Test_Double', function(ctx)\n"
      "  local a = ctx.a0\n"
      "  if a == 1 then return false end\n"
      "  if a == 2 then return nil end\n"
      "  if a == 3 then error('boom') end\n"
      "  if a == 4 then ctx:skip() error('after skip') end\n"
      "  if a == 6 then ctx.a0 = 5 vlm.log(ctx.arg0, ctx.a0, ctx.when, ctx.addr == 0x08810000) keep = ctx end\n"
      "end)\n"
      "vlm.on('frame', function(n) local ok, m = pcall(function() return keep.a0 end) vlm.log(n, m) end)");
  EXPECT_EQ(call(kDouble, 1), 0u);  // skipped: v0 untouched
  EXPECT_EQ(m.peek<u32>(kRuns), 0u);
  EXPECT_EQ(call(kDouble, 2), 4u);
  EXPECT_EQ(call(kDouble, 3), 6u);
  // Two runs so far, for 2 and 3: an error in a hook does not stop the game function.
  EXPECT_EQ(m.peek<u32>(kRuns), 2u);
  call(kDouble, 4);
  // Still two: a skip asked for before the error stays in force.
  EXPECT_EQ(m.peek<u32>(kRuns), 2u);
  // 2 * 5 = 10. The log line shows arg0 still holding the original 6 while ctx.a0 reads 5.
  EXPECT_EQ(call(kDouble, 6), 10u);  // the function saw the rewritten a0
  // The hook's second failure within a few seconds is only counted.
  EXPECT_EQ(printed,
            "[lua] hook at 08810000 (m/a.lua) failed: m/a.lua:5: boom\n"
            "[lua] 6 5 before true\n");
  // A ctx is valid only during its hook call, so reading the kept one raises an error, which the
  // handler's own pcall turns into text.
  EXPECT_EQ(tick(), "[lua] 1 m/a.lua:9: this ctx is no longer live\n");
}

TEST_F(Scripts, ContextKeysAndMethods) {
  run("vlm.hook_after('Test_Double', function(ctx)\n"
      "  ctx.v1 = -1 ctx.f2 = 0.25 ctx.hi = 9 ctx:vfpuf(3, 2.5) ctx:reg(8, 77)\n"
      "  vlm.log(ctx.when, ctx.v1, ctx.f2, ctx.hi, ctx:vfpu(3) == 0x40200000, ctx:reg(8), ctx.s8 == ctx.fp, "
      "ctx.other)\n"
      "  for _, f in ipairs({function() ctx.zero = 1 end, function() ctx.arg0 = 1 end, function() ctx:reg(0, 1) end,\n"
      "                      function() ctx:vfpu(128) end, function() ctx:reg(-1) end}) do\n"
      "    vlm.log(select(2, pcall(f)))\n"
      "  end\n"
      "  vlm.log(tostring(ctx):match('^vlm ctx'))\n"
      "end)");
  call(kDouble, 1);
  EXPECT_EQ(printed,
            "[lua] after 4294967295 0.25 9 true 77 true nil\n"
            "[lua] m/a.lua:4: $zero is hardwired\n[lua] m/a.lua:4: cannot set 'arg0' on a ctx\n"
            "[lua] m/a.lua:4: $zero is hardwired\n[lua] m/a.lua:5: vfpu register 128\n[lua] m/a.lua:5: register -1\n"
            "[lua] vlm ctx\n");
  // Writes through ctx land in the caller's guest registers: -1 wraps to 0xFFFFFFFF in v1, and
  // ctx:reg(8, 77) sets t0.
  EXPECT_EQ(m.ctx.r[R_V1], 0xFFFFFFFFu);
  EXPECT_EQ(m.ctx.r[R_T0], 77u);
}

TEST_F(Scripts, ReadyHandlersRunOnceAtTheNextVblankAndSurviveErrors) {
  run("vlm.ready(function() vlm.log('first') error('bad') end)\n"
      "vlm.ready(function() vlm.log('second') vlm.ready(function() vlm.log('later') end) end)\n"
      "vlm.ready(function() error(setmetatable({}, {__tostring = function() return 'a table' end})) end)");
  // The script's second failure within a few seconds is counted, and the count printed later.
  EXPECT_EQ(tick(), "[lua] first\n[lua] ready handler failed: m/a.lua:1: bad\n[lua] second\n");
  // A handler registered while the ready handlers run waits for the next vblank, and the earlier
  // ones do not run again.
  EXPECT_EQ(tick(), "[lua] later\n");
  std::string out;
  // Enough vblanks for the held-back failure count to be printed, without fixing on which one. The
  // error value is a table, so its text comes from __tostring.
  for (int i = 0; i < 300; ++i) out += tick();
  EXPECT_EQ(out, "[lua] ready handler failed 1 more time(s); the last: a table\n");
}

TEST_F(Scripts, AChangedScriptIsReloadedWithFreshRegistrations) {
  write("m/scripts/a.lua",
        "vlm.on('frame', function(n) if n % 10 == 0 then vlm.log('v1', n) end end)\n"
        "vlm.ready(function() vlm.log('ready v1') end)\n"
        "for i = 1, 300 do vlm.on('x', print) end");
  // The explicit times, rising by 1000 at each rewrite, keep the changes distinct however quickly
  // the test writes.
  touch("m/scripts/a.lua", 1000);
  init();
  // Changed before the first vblank: its pending ready handler goes with the old run.
  write("m/scripts/a.lua",
        "vlm.on('frame', function(n) if n % 10 == 0 then vlm.log('v2', n) end end)\n"
        "vlm.ready(function() vlm.log('ready v2') end)\n"
        "for i = 1, 300 do vlm.on('x', print) end");
  touch("m/scripts/a.lua", 2000);
  EXPECT_EQ(tick(), "[lua] reloading m/a.lua\n[lua] ready v2\n");  // 600 registrations would not fit
  std::string out;
  // Changes are picked up every 30 vblanks, here at ticks 1, 31, 61 and so on. These 29 bring the
  // count to 30, so the next tick() is one that looks at the files; the later loops of 29 do the
  // same.
  for (int i = 0; i < 29; ++i) out += tick();
  EXPECT_EQ(out, "[lua] v2 10\n[lua] v2 20\n[lua] v2 30\n");

  // A syntax error: reported, FAILED, its handlers gone; fixed, it comes back.
  write("m/scripts/a.lua", "vlm.log('broken'");
  touch("m/scripts/a.lua", 3000);
  out = tick();
  // 38 characters cover the reload line (24) and the start of the error line (14), leaving out the
  // rest of Lua's message.
  EXPECT_EQ(out.substr(0, 38), "[lua] reloading m/a.lua\n[lua] m/a.lua:") << out;
  EXPECT_NE(out.find("near <eof>"), std::string::npos);
  // Ticks 32 to 60 include frames 40, 50 and 60, where a surviving v2 handler would have printed.
  for (int i = 0; i < 29; ++i) EXPECT_EQ(tick(), "");
  write("m/scripts/a.lua", "vlm.log('fixed')");
  touch("m/scripts/a.lua", 4000);
  EXPECT_EQ(tick(), "[lua] reloading m/a.lua\n[lua] fixed\n");

  // A file whose status cannot be read is reported once, and run again as soon as it can be
  // read, though its time is the one it had.
  for (int i = 0; i < 29; ++i) EXPECT_EQ(tick(), "");
  ASSERT_EQ(std::rename((dir / "m/scripts/a.lua").c_str(), (dir / "m/a.away").c_str()), 0);
  EXPECT_EQ(tick(), "[lua] cannot read the status of m/a.lua: No such file or directory\n");
  // Thirty ticks rather than 29, so that one more look at the missing file is included and must
  // stay silent.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(tick(), "");
  // Renaming keeps the modification time at 4000, so the reload below cannot come from a changed
  // time.
  ASSERT_EQ(std::rename((dir / "m/a.away").c_str(), (dir / "m/scripts/a.lua").c_str()), 0);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(tick(), "");
  EXPECT_EQ(tick(), "[lua] reloading m/a.lua\n[lua] fixed\n");
  for (int i = 0; i < 30; ++i) EXPECT_EQ(tick(), "");
}

// A script that fails to compile still counts in the summary's "1 script(s)", and start-up carries
// on to print it.
TEST_F(Scripts, ASyntaxErrorAtStartUpMarksTheScriptFailed) {
  write("m/scripts/a.lua", "x = = 1");
  const std::string out = init();
  EXPECT_EQ(out.substr(0, 20), "[lua] m/a.lua: m/a.l") << out;
  EXPECT_NE(out.find("\n[lua] FAILED m/a.lua\n[lua] 1 script(s)"), std::string::npos) << out;
}

TEST_F(Scripts, TheSixtyFifthScriptIsSkippedAndNoScriptsMeanSilence) {
  EXPECT_EQ(init(), "");
  EXPECT_EQ(tick(), "");
  script_host_reset();
  // Starting at 100 keeps every name three digits long, so alphabetical and numeric order agree
  // and the 65th is s164.
  for (int i = 0; i < 65; ++i) write("m/scripts/s" + std::to_string(100 + i) + ".lua", "");
  // This name sorts before the others. If it took a slot, s163 would be skipped as well and a
  // second message would appear.
  write("m/scripts/notes.txt", "not a script");
  std::string err = capture_stderr([&] { init(); });
  EXPECT_EQ(err, "[lua] too many scripts, skipping m/s164.lua\n");
}

TEST_F(Scripts, BytecodeFilesAreRefused) {
  // A chunk precompiled by this very Lua, saved as a script and as a file a script loads.
  lua_State* L = luaL_newstate();
  luaL_loadstring(L, "vlm.log('ran')");
  std::string bytes;
  // Dumps the compiled, never executed function on top of the stack. The writer captures nothing,
  // as a C callback requires, and gets the string through ud; returning 0 tells Lua to continue.
  lua_dump(
      L,
      [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &bytes, 0);
  lua_close(L);
  write("m/scripts/a.lua", bytes);
  write("m/data.bin", bytes);
  // loadfile returns nil and a message, whereas dofile raises, hence the pcall. The name is found
  // relative to the mod's folder, not its scripts folder.
  write("m/scripts/b.lua", "vlm.log(loadfile('data.bin')) vlm.log(pcall(dofile, 'data.bin'))");
  const std::string out = init();
  EXPECT_NE(out.find("attempt to load a binary chunk (mode is 't')\n[lua] FAILED m/a.lua\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[lua] nil attempt to load a binary chunk (mode is 't')\n"
                     "[lua] false attempt to load a binary chunk (mode is 't')\n[lua] loaded m/b.lua\n"),
            std::string::npos)
      << out;
  // The dumped chunk holds the string 'ran', but neither refusal message does, so finding it would
  // mean the bytecode had executed.
  EXPECT_EQ(out.find("ran"), std::string::npos);
}

TEST_F(Scripts, AnotherThreadNeverEntersLuaWhileOneIsInside) {
  // The call to Test_Other happens while the script itself is still loading, so Lua is occupied
  // when fn_other switches to thread 5 and calls kDouble twice with 4. Both calls give 8, and the
  // omitted hook is reported once.
  EXPECT_EQ(run("vlm.hook('Test_Double', function(ctx) vlm.log('hooked', ctx.a0) end)\n"
                "vlm.on('frame', function(n) vlm.log('frame', n) end)\n"
                "vlm.log('blocked call', vlm.call('Test_Other'))"),
            "[lua] a hook left out: another guest thread is inside a script (reported once)\n"
            "[lua] blocked call 8\n");
  // Both calls of the other thread ran the game function once each, unhooked.
  EXPECT_EQ(m.peek<u32>(kRuns), 2u);
  // With no script running, the same hook is entered again: it was left out for those calls, not
  // removed.
  EXPECT_EQ(call(kDouble, 3), 6u);
  EXPECT_EQ(printed, "[lua] hooked 3\n");
  EXPECT_EQ(tick(), "[lua] frame 1\n");
}

TEST_F(Scripts, ScriptsWhoseNamesShareTheOwnerPrefixKeepTheirOwnHooks) {
  // 60 letters plus "/aa" make 63 equal characters; the two script names first differ at the 64th.
  const std::string mod(60, 'm');
  write(mod + "/scripts/aaa.lua", "vlm.hook('Test_Double', function() vlm.log('aaa') end)");
  write(mod + "/scripts/aab.lua", "vlm.hook('Test_Double', function() vlm.log('aab') end)");
  touch(mod + "/scripts/aab.lua", 1000);
  init();
  write(mod + "/scripts/aab.lua", "vlm.hook('Test_Double', function() vlm.log('aab v2') end)");
  touch(mod + "/scripts/aab.lua", 2000);
  // Only aab.lua has changed. Dropping its old hook by a shortened owner name would take aaa.lua's
  // hook too, and "aaa" would be absent below.
  EXPECT_EQ(tick(), "[lua] reloading " + mod + "/aab.lua\n");
  call(kDouble, 1);
  EXPECT_EQ(printed, "[lua] aaa\n[lua] aab v2\n");
}

}  // namespace
