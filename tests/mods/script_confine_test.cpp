// Mod scripts come from strangers: what a hostile script tries, through the real script host
// and mod loader, is refused with its line while the other mods and the game go on; what an
// honest mod does inside its own folder and through the vlm module still works.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "runtime/mods/mod_heap.h"
#include "runtime/mods/mod_loader.h"
#include "tests/mods/script_fixture.h"

namespace {

namespace fs = std::filesystem;

// A mod listed after the attacker's: it reports whether the libraries, vlm and print are
// still the real ones, at load, in its ready handler and in a frame handler.
constexpr const char* kBystander =
    "local function intact()\n"
    "  return string.rep('a', 2) == 'aa' and ('x'):upper() == 'X' and type(vlm.r32) == 'function'\n"
    "     and type(print) == 'function' and math.max(1, 2) == 2 and type(vlm.shared) == 'table'\n"
    "end\n"
    "vlm.log('bystander', intact())\n"
    "vlm.ready(function() vlm.log('bystander ready', intact()) end)\n"
    "vlm.on('frame', function(n) if n == 3 then vlm.log('bystander frame', intact()) end end)\n";

constexpr const char* kPrelude = "local function e(f, ...) local ok, m = pcall(f, ...) vlm.log(ok, m) end\n";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below root with its contents (links as their target), sorted.
std::string tree(const std::string& root) {
  std::vector<std::string> lines;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().string().substr(root.size());
    if (e.is_symlink()) {
      lines.push_back(rel + " -> " + fs::read_symlink(e.path()).string());
    } else if (e.is_regular_file()) {
      lines.push_back(rel + ": " + read_all(e.path().string()));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A chunk precompiled by this very Lua.
std::string binary_chunk(const char* source) {
  lua_State* L = luaL_newstate();
  luaL_loadstring(L, source);
  std::string bytes;
  lua_dump(
      L,
      [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &bytes, 0);
  lua_close(L);
  return bytes;
}

class Confined : public Scripts {
 protected:
  Confined() {
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(outside / "evil.lua") << "vlm.log('outside ran')";
    mkdir((outside / "scripts").c_str(), 0755);
    std::ofstream(outside / "scripts/evil.lua") << "vlm.log('outside ran')";
    m.poke<u32>(kRuns, 0);
  }

  // Start-up as the program makes it (the mod loader, then the scripts), then `ticks`
  // vblanks: everything printed, standard error included, paths shown as "<mods>" and
  // "<outside>".
  std::string start(int ticks) {
    std::string out = capture_stderr([&] {
      out_ = capture_stdout([&] {
        mod_loader_reset();
        ghp_reset();
        mod_init(m.ram);
        script_init();
        for (int i = 0; i < ticks; ++i) {
          script_tick(&vblank, m.ram);
          vlm_api_tick(&vblank, m.ram);
        }
      });
    });
    out = strip(out_ + out);
    for (size_t p = 0; (p = out.find(outside.path(), p)) != std::string::npos;)
      out.replace(p, outside.path().size(), "<outside>");
    return out;
  }

  std::string out_;

 public:
  // What an attack's plant uses.
  using Scripts::dir;
  using Scripts::write;

  void link(const std::string& target, const std::string& rel) {
    for (size_t p = 0; (p = rel.find('/', p)) != std::string::npos; ++p) mkdir((dir / rel.substr(0, p)).c_str(), 0755);
    ASSERT_EQ(::symlink(target.c_str(), (dir / rel).c_str()), 0) << rel;
  }

  TempDir outside;
  ScopedEnv budget{"KESTRIN_MOD_BUDGET", "200000"};
  ScopedEnv memory{"KESTRIN_MOD_MEMORY", "8"};
};

struct Attack {
  const char* what;
  std::function<void(Confined&)> plant;  // writes the attacker's mod m (and anything else)
  std::vector<std::string> lines;        // each printed
  std::vector<std::string> never;        // none printed
  int ticks = 4;
  const char* budget = "200000";  // KESTRIN_MOD_BUDGET
};

TEST_F(Confined, EveryAttackIsRefusedWithItsLineAndTheGameGoesOn) {
  const std::string chunk = binary_chunk("vlm.log('bytecode ran')");
  const Attack attacks[] = {
      {"commands, other files and the end of the program",
       [](Confined& t) {
         t.write("m/scripts/a.lua",
                 std::string(kPrelude) +
                     "vlm.log(os.execute, io.popen, os.remove, os.rename, os.exit, os.tmpname, io.write, io.read)\n"
                     "vlm.log(os.getenv('HOME'), type(os.time()), type(os.clock()), os.date('!%Y', 0))\n"
                     "e(os.execute, 'touch pwned')\n"
                     "vlm.log(io.open('" +
                     t.outside.path() +
                     "/secret.txt'))\n"
                     "vlm.log(io.open('../z/scripts/z.lua', 'w'))\n"
                     "vlm.log(loadfile('/etc/passwd'))\n"
                     "e(dofile, '../../secret.txt')\n"
                     "e(require, '..z.scripts.z')\n");
       },
       {"[lua] nil nil nil nil nil nil nil nil\n", "[lua] nil number number 1970\n",
        "[lua] false attempt to call a nil value\n",
        "[lua] nil <outside>/secret.txt: not a path inside the mod's folder\n",
        "[lua] nil ../z/scripts/z.lua: not a path inside the mod's folder\n",
        "[lua] nil cannot open /etc/passwd: not a path inside the mod's folder\n",
        "[lua] false cannot open ../../secret.txt: not a path inside the mod's folder\n",
        "[lua] false module '..z.scripts.z' not found: not a module name\n", "[lua] loaded m/a.lua\n"},
       {}},
      {"the unrestricted loader through debug, and precompiled chunks",
       [&chunk](Confined& t) {
         t.write("m/chunk.bin", chunk);
         t.write("m/scripts/a.lua", std::string(kPrelude) +
                                        "e(function() return debug.getupvalue(load, 1) end)\n"
                                        "vlm.log(string.dump, package.loadlib, package.searchers, package.cpath)\n"
                                        "local f = io.open('chunk.bin', 'rb') local s = f:read('a') f:close()\n"
                                        "vlm.log(load(s, 'c', 'b')) vlm.log(load(s, 'c', 'bt')) "
                                        "vlm.log(load(function() local x = s s = nil return x end))\n"
                                        "vlm.log(loadfile('chunk.bin')) e(dofile, 'chunk.bin')\n");
         t.write("n/scripts/b.lua", chunk);
       },
       {"[lua] false m/a.lua:2: attempt to index a nil value (global 'debug')\n", "[lua] nil nil nil nil\n",
        "[lua] nil attempt to load a binary chunk (mode is '')\n",
        "[lua] nil attempt to load a binary chunk (mode is 't')\n[lua] nil attempt to load a binary chunk (mode is "
        "'t')\n"
        "[lua] nil attempt to load a binary chunk (mode is 't')\n[lua] false attempt to load a binary chunk (mode is "
        "'t')\n",
        "[lua] n/b.lua: attempt to load a binary chunk (mode is 't')\n[lua] FAILED n/b.lua\n"},
       {"bytecode ran"}},
      {"an endless loop at load",
       [](Confined& t) {
         t.write("m/scripts/a.lua", "vlm.on('frame', function() vlm.log('still here') end)\nwhile true do end");
       },
       {"[mods] m/a.lua: stopped after 200000 instructions\n[lua] FAILED m/a.lua\n"},
       {"still here"}},
      {"an endless loop behind pcall and coroutines in a ready handler",
       [](Confined& t) {
         t.write("m/scripts/a.lua",
                 "vlm.on('frame', function() vlm.log('still here') end)\n"
                 "vlm.ready(function()\n"
                 "  while true do\n"
                 "    pcall(function() while true do end end)\n"
                 "    coroutine.resume(coroutine.create(function() while true do pcall(error) end end))\n"
                 "  end\n"
                 "end)\n"
                 "vlm.ready(function() vlm.log('second ready') end)\n");
       },
       {"[lua] loaded m/a.lua\n", "[mods] m/a.lua: stopped after 200000 instructions\n"},
       {"still here", "second ready"}},
      {"an endless hook reached from a frame handler",
       [](Confined& t) {
         t.write("m/scripts/a.lua",
                 "vlm.hook('Test_Double', function() while true do end end)\n"
                 "vlm.on('frame', function() vlm.log('double', vlm.call('Test_Double', 21)) end)\n");
       },
       {"[mods] m/a.lua: stopped after 200000 instructions\n"},
       {"double", "failed"}},
      {"memory without end",
       [](Confined& t) {
         t.write("m/scripts/a.lua", "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end\n");
         t.write("m/scripts/b.lua", "vlm.on('frame', function(n) vlm.shared[n] = string.rep('y', 3 << 20) .. n end)\n");
       },
       {"[lua] m/a.lua: not enough memory\n[lua] FAILED m/a.lua\n",
        "[lua] frame handler (m/b.lua) failed: not enough memory\n"},
       {"stopped after"},
       4,
       // Allocating is charged to the budget too: one large enough to fill the memory first.
       "20000000"},
      {"changes to what every mod shares",
       [](Confined& t) {
         t.write(
             "m/scripts/a.lua",
             std::string(kPrelude) +
                 "e(function() string.rep = nil end) e(function() vlm.r32 = nil end) e(function() vlm.shared = nil "
                 "end)\n"
                 "e(rawset, string, 'upper', nil) e(function() getmetatable('').__index.upper = nil end)\n"
                 "e(setmetatable, math, nil) e(table.insert, math, 1) e(function() io.open = nil os.time = nil end)\n"
                 "e(function() vlm.hook(0x08810000, print) getmetatable(vlm).__index.r32 = nil end)\n"
                 "e(setmetatable, {}, {__gc = function() while true do end end})\n"
                 "vlm.shared.mine = 1 print = nil string = nil _G.vlm = nil\n"
                 "vlm = nil\n");
       },
       {"[lua] false m/a.lua:2: cannot change 'string': it is shared by every mod\n"
        "[lua] false m/a.lua:2: cannot change 'vlm': it is shared by every mod\n"
        "[lua] false m/a.lua:2: cannot change 'vlm': it is shared by every mod\n"
        "[lua] false cannot change 'string': it is shared by every mod\n"
        "[lua] false m/a.lua:3: attempt to index a boolean value\n"
        "[lua] false cannot change a protected metatable\n[lua] false cannot change 'math': it is shared by every mod\n"
        "[lua] false m/a.lua:4: cannot change 'os': it is shared by every mod\n"
        "[lua] false m/a.lua:5: attempt to index a boolean value\n"
        "[lua] false finalizers (__gc) are not available to mod scripts\n",
        "[lua] loaded m/a.lua\n"},
       {}},
      {"links and special files",
       [](Confined& t) {
         t.write("m/scripts/a.lua",
                 "vlm.log(io.open('scripts/link.lua')) vlm.log(io.open('scripts/fifo.lua')) vlm.log(io.open('out/x', "
                 "'w'))\n"
                 "vlm.log(io.open('scripts', 'r')) vlm.log(pcall(require, 'link'))\n");
         t.link(t.outside / "evil.lua", "m/scripts/link.lua");
         ASSERT_EQ(::mkfifo((t.dir / "m/scripts/fifo.lua").c_str(), 0644), 0);
         t.link(t.outside / "secret.txt", "m/assets/WPN_PRM.PRM");
         t.link(t.outside.path(), "m/new");
         t.link(t.outside.path(), "m/out");
         t.link(t.outside.path(), "l");
         t.link(t.outside / "scripts", "n/scripts");
         mkdir((t.dir / "n/assets").c_str(), 0755);
         ASSERT_EQ(::mkfifo((t.dir / "n/assets/BIG.PRM").c_str(), 0644), 0);
       },
       {"[mod] skipping <mods>/l: a link, not followed\n",
        "[mod] skipping <mods>/m/assets/WPN_PRM.PRM: a link, not followed\n",
        "[mod] skipping <mods>/m/new: a link, not followed\n",
        "[mod] skipping <mods>/n/assets/BIG.PRM: not a regular file\n",
        "[lua] skipping <mods>/m/scripts/fifo.lua: not a regular file\n",
        "[lua] skipping <mods>/m/scripts/link.lua: a link, not followed\n",
        "[lua] nil scripts/link.lua: a link, not followed\n[lua] nil scripts/fifo.lua: not a regular file\n"
        "[lua] nil out/x: a link, not followed\n[lua] nil scripts: a folder, not a file\n"
        "[lua] false error loading module 'link':\n\tcannot open <mods>/m/scripts/link.lua: a link, not followed\n",
        "[lua] skipping <mods>/n/scripts: a link, not followed\n"},
       {"outside ran", "[mod] replace"}},
      {"guest bytes past the end of guest memory",
       [](Confined& t) {
         t.write(
             "m/scripts/a.lua",
             "vlm.log(#vlm.rbytes(0x1FFFFFFF, 4096), #vlm.rbytes(0x3FFFF000, 0x2000), vlm.wbytes(0x1FFFFFFE, 'abcd'),\n"
             "        vlm.rbytes(0x1FFFFFFE, 8), #vlm.rstr(0x1FFFFFFE, 100))\n");
       },
       {"[lua] 1 4096 2 ab 2\n"},
       {}},
      {"an error in every frame",
       [](Confined& t) { t.write("m/scripts/a.lua", "vlm.on('frame', function(n) error('bad ' .. n) end)\n"); },
       {"[lua] frame handler (m/a.lua) failed: m/a.lua:1: bad 1\n",
        "[lua] frame handler (m/a.lua) failed 300 more time(s); the last: m/a.lua:1: bad 301\n"},
       {"bad 2\n"},
       305},
  };
  for (const Attack& a : attacks) {
    SCOPED_TRACE(a.what);
    ScopedEnv attack_budget{"KESTRIN_MOD_BUDGET", a.budget};
    script_host_reset();
    fresh_api();
    fs::remove_all(dir.path());
    mkdir(dir.path().c_str(), 0755);
    const std::string before = tree(outside.path());
    write("z/scripts/z.lua", kBystander);
    a.plant(*this);
    const std::string out = start(a.ticks);
    for (const std::string& line : a.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    for (const std::string& text : a.never) EXPECT_EQ(out.find(text), std::string::npos) << text << "in:\n" << out;
    for (const char* line : {"[lua] bystander true\n", "[lua] bystander ready true\n", "[lua] bystander frame true\n"})
      EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    EXPECT_EQ(tree(outside.path()), before);
    // The game goes on: a game function runs, unhooked by a stopped script.
    m.poke<u32>(kRuns, 0);
    EXPECT_EQ(call(kDouble, 5), 10u);
    EXPECT_EQ(m.peek<u32>(kRuns), 1u);
  }
}

TEST_F(Confined, AModReadsAndWritesItsOwnFilesAndRequiresItsOwnModules) {
  write("m/data/start.txt", "one\ntwo\n");
  write("m/scripts/lib/util.lua",
        "local M = {} function M.twice(x) return 2 * x end vlm.log('util loaded', ...) return M");
  write("m/scripts/cfg/init.lua", "limit = 7");
  write("m/extra.lua", "return (... or 0) + 1");
  write("m/scripts/a.lua",
        "local u = require('lib.util') vlm.log(u.twice(4), require('lib.util') == u, package.loaded['lib.util'] == u)\n"
        "vlm.log(require('cfg'), limit)\n"
        "local lines = {} for l in io.lines('data/start.txt') do lines[#lines + 1] = l end vlm.log(table.concat(lines, "
        "'+'))\n"
        "local f = assert(io.open('data/saved.txt', 'w')) f:write('score ', 42, '\\n') f:close()\n"
        "f = assert(io.open('data/saved.txt', 'a')) f:write('more\\n') f:close()\n"
        "f = assert(io.open('data/saved.txt')) vlm.log(f:read('l'), f:read('a'), io.type(f)) io.close(f) "
        "vlm.log(io.type(f))\n"
        "vlm.log(loadfile('extra.lua')(1), dofile('extra.lua'), load('return x', 'c', 't', {x = 3})())\n"
        "x = 9 vlm.log(load('return x')(), _G.x, _G == _ENV)\n"
        "print('hello', 1, nil)\n");
  const std::string out = init();
  EXPECT_EQ(out,
            "[lua] util loaded lib.util m/scripts/lib/util.lua\n[lua] 8 true true\n[lua] true 7\n[lua] one+two\n"
            "[lua] score 42 more\n file\n[lua] closed file\n[lua] 2 1 3\n[lua] 9 9 true\n[lua] hello\t1\tnil\n"
            "[lua] loaded m/a.lua\n[lua] 1 script(s), API 1.0, hooks available\n");
  EXPECT_EQ(read_all(dir / "m/data/saved.txt"), "score 42\nmore\n");
}

TEST_F(Confined, AModUsingEveryVlmFunctionStillWorks) {
  write("m/scripts/a.lua",
        "local a = vlm.calloc(64) vlm.w8(a, 0xFF) vlm.w16(a + 2, 0x8001) vlm.w32(a + 4, -2) vlm.wf32(a + 8, 2.5)\n"
        "vlm.log(vlm.r8(a), vlm.rs8(a), vlm.r16(a + 2), vlm.rs16(a + 2), vlm.r32(a + 4), vlm.rs32(a + 4), vlm.rf32(a + "
        "8))\n"
        "vlm.wbytes(a + 16, 'hi\\0') vlm.memset(a + 20, 0x41, 3)\n"
        "vlm.log(vlm.rstr(a + 16), vlm.rbytes(a + 20, 3), vlm.rstr(vlm.cstr('cs')))\n"
        "local b = vlm.alloc(8) vlm.free(b) local h = vlm.heap() vlm.log(h.base == vlm.heap_base, h.blocks > 0)\n"
        "vlm.log(vlm.sym('Test_Double').kind, vlm.name_at(0x08810008), vlm.hookable('Test_Double'), vlm.moddable())\n"
        "vlm.log(vlm.call('Test_Double', 4), vlm.invoke('Test_Double', {a0 = 5}, {'v0'}))\n"
        "local h1 = vlm.hook('Test_Double', function(ctx) ctx.a0 = ctx.a0 + 1 end)\n"
        "vlm.hook_after('Test_Double', function(ctx) vlm.log('after', ctx.v0, ctx:reg(2), ctx:vfpu(0)) end)\n"
        "vlm.on('frame', function(n) if n == 2 then vlm.log('frame', n, vlm.frame(), vlm.unhook(h1)) end end)\n"
        "vlm.ready(function() vlm.log('ready', vlm.call('Test_Double', 1)) end)\n"
        "vlm.log(vlm.guest_base, vlm.api_version, type(vlm.shared))\n");
  EXPECT_EQ(init(),
            "[lua] 255 -1 32769 -32767 4294967294 -2 2.5\n[lua] hi AAA cs\n[lua] true true\n"
            "[lua] func Test_Double true true\n[lua] 8 10\n[lua] 142622720 65536 table\n"
            "[lua] loaded m/a.lua\n[lua] 1 script(s), API 1.0, hooks available\n");
  EXPECT_EQ(tick(), "[lua] after 4 4 0\n[lua] ready 4\n");
  EXPECT_EQ(tick(), "[lua] frame 2 2 true\n");
  EXPECT_EQ(call(kDouble, 3), 6u);
  EXPECT_EQ(printed, "[lua] after 6 6 0\n");
}

// Work a library function does inside one call is charged to the budget as it goes: a script
// that loops on such a call, at load or in a frame handler, is stopped with its line within the
// budget (it gets only a few calls done, each well over a tenth of it) and the next frame
// comes. Each form is as a hostile mod writes it: without the charges the first is endless
// and the others take minutes to hours.
struct LongForm {
  const char* what;
  const char* setup;  // run at load, before the loop
  const char* call;   // one call, repeated
  int most = 20;      // calls made before the stop at most (0: no bound; the call is cheap)
};

TEST_F(Confined, EveryLongRunningFormStopsWithinTheBudgetAndTheNextFrameComes) {
  const LongForm forms[] = {
      {"an empty string repeated for ever", "", "string.rep('', 1 << 62)", 0},
      {"a string repeated", "", "string.rep('ab', 1 << 18)"},
      {"a pattern that backtracks", "local s = ('a'):rep(64)", "s:find(('a-'):rep(24) .. 'b')"},
      {"a pattern of many repetitions", "local s = ('a'):rep(200)", "s:match(('a*'):rep(30) .. 'c')"},
      {"a plain search with a long needle", "local s, needle = ('a'):rep(1 << 18), ('a'):rep(1 << 9) .. 'b'",
       "s:find(needle, 1, true)"},
      {"a substitution over a long string", "local s = ('a'):rep(1 << 18)", "s:gsub('.', '%0')"},
      {"a balance search", "local s = '(' .. ('('):rep(1 << 18)", "s:find('%b()')"},
      {"an iterator over a long string", "local s = ('ab'):rep(1 << 17)", "for _ in s:gmatch('a') do end"},
      {"a format of long strings", "local s = ('a'):rep(1 << 18)", "string.format('%s%.1s', s, s)"},
      {"a zero-terminated unpack that fails", "local s = ('a'):rep(1 << 18)", "pcall(string.unpack, 'z', s)"},
      {"bytes of a long string", "local s = ('a'):rep(1 << 18)", "s:byte(1, -1)"},
      {"upper case of a long string", "local s = ('a'):rep(1 << 18)", "s:upper()"},
      {"arithmetic on a long numeral", "local s = ('1'):rep(1 << 18)", "pcall(function() return s + 1 end)"},
      {"a long numeral converted", "local s = ('1'):rep(1 << 18)", "tonumber(s)"},
      {"a long chunk loaded", "local s = '--' .. ('a'):rep(1 << 18)", "load(s)"},
      {"a concatenation of a table read through a C function", "local t = setmetatable({}, {__index = type})",
       "table.concat(t, '', 1, 1 << 40)"},
      {"a table unpacked", "local t = {}", "table.unpack(t, 1, 250000)"},
      {"an insert into a table of endless length",
       "local t = setmetatable({}, {__len = function() return 1 << 62 end})", "table.insert(t, 1, 0)"},
      {"a removal from a table of endless length",
       "local t = setmetatable({}, {__len = function() return 1 << 62 end})", "table.remove(t, 1)"},
      {"a move of an endless range", "local t = {}", "table.move(t, 1, 1 << 62, 2)"},
      {"a sort of a huge table read through C functions",
       "local t = setmetatable({}, {__len = function() return 1 << 30 end, __index = rawlen, __newindex = rawequal})",
       "table.sort(t)"},
      {"code points made", "local t = {} for i = 1, 50000 do t[i] = 0x41 end", "utf8.char(table.unpack(t))"},
      {"a long string's characters counted", "local s = ('a'):rep(1 << 18)", "utf8.len(s)"},
      {"continuation bytes skipped", "local s = ('\\x80'):rep(1 << 18) local next_code = utf8.codes(s)",
       "next_code(s, 0)"},
      // Charged by the time a call took: some tens of calls, against 90,000 without the charge.
      {"the key after nil in a table of emptied slots", "local t = table.pack(table.unpack({}, 1, 30000))", "next(t)",
       2000},
      {"the same through pairs", "local t = table.pack(table.unpack({}, 1, 30000)) local step = pairs(t)", "step(t)",
       2000},
      {"a heap collected again and again", "local keep = {} for i = 1, 10000 do keep[i] = {} end",
       "collectgarbage('collect', #keep)"},
      {"guest memory cleared", "", "vlm.memset(0x09000000, 0, 0x100000)"},
  };
  for (const LongForm& f : forms) {
    for (const bool in_handler : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (in_handler ? ", in a frame handler" : ", at load"));
      ScopedEnv form_budget{"KESTRIN_MOD_BUDGET", "1000000"};
      script_host_reset();
      fresh_api();
      fs::remove_all(dir.path());
      mkdir(dir.path().c_str(), 0755);
      const std::string loop =
          std::string("vlm.shared.n = 0 while true do vlm.shared.n = vlm.shared.n + 1 ") + f.call + " end";
      write("m/scripts/a.lua",
            std::string(f.setup) + "\n" +
                (in_handler ? "vlm.on('frame', function(n) if n == 2 then " + loop + " end end)\n" : loop + "\n"));
      write("z/scripts/z.lua", "vlm.on('frame', function(n) vlm.log('frame', n, vlm.shared.n) end)\n");
      const std::string out = start(4);
      EXPECT_NE(out.find("[mods] m/a.lua: stopped after 1000000 instructions\n"), std::string::npos) << out;
      const size_t next = out.find("[lua] frame 3 ");
      ASSERT_NE(next, std::string::npos) << out;
      if (f.most > 0) {
        EXPECT_LE(std::strtol(out.c_str() + next + 14, nullptr, 10), f.most) << out;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(out[next + 14]))) << out;
      }
      m.poke<u32>(kRuns, 0);
      EXPECT_EQ(call(kDouble, 5), 10u);
    }
  }
}

}  // namespace
