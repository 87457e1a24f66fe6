// The library functions the script host replaces with forms that charge the budget answer as
// Lua's own: each call below, results and error messages alike, is made in a plain Lua state
// with the standard libraries and in a mod script, and the two must agree.
#include <string>
#include <vector>

#include <lua.hpp>

#include "tests/mods/script_fixture.h"

namespace {

// Calls that reach every branch of the replaced functions that a script can see.
constexpr const char* kLibraryCalls[] = {
    // string.rep
    "string.rep('ab', 3, ',')",
    "string.rep('', 5)",
    "string.rep('x', 0)",
    "string.rep('x', -1)",
    "string.rep('', 3, ',')",
    "string.rep('x', 1 << 40)",
    "string.rep('ab', 2, '')",
    // find and match
    "('hello world'):find('o w')",
    "('hello'):find('l+')",
    "('hello'):find('xyz')",
    "('a.b'):find('.', 1, true)",
    "('abc'):find('b', -1)",
    "('abc'):find('', 10)",
    "('abc'):find('', 4)",
    "('a+b'):find('+', 1, true)",
    "('THE (quick) fox'):find('%((%a+)%)')",
    "('key = value'):match('(%w+)%s*=%s*(%w+)')",
    "('  trim  '):match('^%s*(.-)%s*$')",
    "('[[x]]'):match('%[(%b[])%]')",
    "('THE (quick) fox'):find('%f[%a]%a+', 5)",
    "('hello'):match('()ll()')",
    "('abab'):match('(ab)%1')",
    "('x = 1.5e3'):match('[%d%.e]+$')",
    "('a1-b2'):match('^(%a)(%d)%-(%a)%d?$')",
    "('x'):match('^x$')",
    "('xy'):match('y$', 3)",
    "('\\0a\\0'):find('a')",
    "('abc'):find('[^%a]')",
    "('a]b'):match('[]]')",
    "('a-b'):match('[a-]+')",
    "('x'):find('%')",
    "('x'):find('[a')",
    "('x'):match('(()')",
    "('x'):match('%1')",
    "('x'):find('%b')",
    "('x'):find('%fx')",
    "(('('):rep(40)):find(('('):rep(33))",
    "('x'):match(')')",
    "('aaa'):match(('a?'):rep(300))",
    // gsub
    "('hello world'):gsub('o', '0')",
    "('hello'):gsub('', '-')",
    "('abc'):gsub('%w', '%0%0')",
    "('hello world'):gsub('(%w+)', '<%1>')",
    "('a b c'):gsub('%w', {a = '1', b = true})",
    "('abc'):gsub('.', string.upper, 2)",
    "('x'):gsub('x', '%%')",
    "('x'):gsub('x', 1.5)",
    "('x'):gsub('x', '%z')",
    "('abc'):gsub('b*', 'X')",
    "('x'):gsub('x', {x = {}})",
    "('abc'):gsub('^a', 'X')",
    "('x'):gsub('x', true)",
    "('x'):gsub('x', '%2')",
    "('abc'):gsub('()', '%1')",
    "('abc'):gsub('b', function() return false end)",
    // gmatch (collected)
    "collect(('one two  three'):gmatch('%a+'))",
    "collect(('k=v, a=b'):gmatch('(%w+)=(%w+)'))",
    "collect(('abcabc'):gmatch('c', 4))",
    "collect(('abc'):gmatch(''))",
    "collect(('abc'):gmatch('()b'))",
    // the charged forms
    "string.byte('abc', 1, -1)",
    "('abc'):byte(10)",
    "('abc'):byte(-2)",
    "string.format('%5.2f|%q', 3.14159, 'a\\n')",
    "string.format('%d', 'x')",
    "string.unpack('z', 'ab\\0c')",
    "string.unpack('<i4', string.pack('<i4', 100))",
    "string.unpack('z', 'abc')",
    "string.unpack('zz', 'a\\0b\\0', 1)",
    "string.unpack('s1', '\\3abc')",
    "string.unpack('<I2', 'a')",
    "string.pack('c3', 'a')",
    "string.packsize('i4i8')",
    "tonumber('0x10')",
    "tonumber('z', 36)",
    "tonumber({})",
    "('10') + 1",
    "'a' + 1",
    "-('2')",
    "('abc'):upper()",
    "string.char(72, 105)",
    "string.char(256)",
    "os.date('!%Y-%m-%d', 0)",
    "type(collectgarbage('count'))",
    "collectgarbage('bogus')",
    "('abc'):reverse()",
    "string.lower('ABC')",
    // table
    "tab(function(t) table.insert(t, 4) table.insert(t, 1, 0) return t end, {1, 2, 3})",
    "table.insert({}, 5, 1)",
    "table.insert({}, 1, 2, 3)",
    "table.insert(1, 2)",
    "tab(function(t) return table.remove(t), table.remove(t, 1), t end, {1, 2, 3, 4})",
    "table.remove({})",
    "table.remove({}, 5)",
    "table.remove({1}, 3)",
    "table.remove({1, 2}, 3)",
    "tab(function(t) return table.move(t, 1, 3, 2) end, {1, 2, 3})",
    "tab(function(t) return table.move(t, 2, 3, 1) end, {1, 2, 3})",
    "tab(function(t) return table.move(t, 1, 3, 1, {}) end, {1, 2, 3})",
    "table.move({}, -1, math.maxinteger, 1)",
    "table.move({}, 1, 2, math.maxinteger)",
    "table.concat({1, 2, 'x'}, ', ')",
    "table.concat({1, 2, 3}, '-', 2, 3)",
    "table.concat({}, 'x')",
    "table.concat({1, {}, 3})",
    "table.concat({1, 2}, '', 3, 2)",
    "table.unpack({1, 2, 3}, 2)",
    "table.unpack({}, 1, 3)",
    "table.unpack({1, 2}, 3, 2)",
    "table.unpack({}, 1, 1e8)",
    "tab(function(t) table.sort(t) return t end, {3, 1, 2, 5, 4})",
    "tab(function(t) table.sort(t, function(a, b) return a > b end) return t end, {'b', 'a', 'c'})",
    "tab(function(t) table.sort(t, function() return true end) return t end, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})",
    "table.sort({1, 'x'})",
    "table.sort({}, 1)",
    "tab(function(t) table.sort(t) local ok = true for i = 2, #t do ok = ok and t[i - 1] <= t[i] end "
    "return {ok, t[1], t[#t], #t} end, sorted_input())",
    "table.pack(1, nil, 3).n",
    // next and pairs
    "next({})",
    "next({10}, 1)",
    "select('#', next({}))",
    "next({}, 'missing')",
    "next(1)",
    "tab(function(t) local n = 0 for k, v in pairs(t) do n = n + v end return {n} end, {1, 2, 3, x = 4})",
    "tab(function(t) local out = {} for k, v in pairs(setmetatable({}, {__pairs = function() return "
    "function(_, k) if not k then return 1, 'a' end end, nil, nil end})) do out[#out + 1] = v end return out end, {})",
    "pairs()",
    // utf8
    "utf8.char(72, 228, 8364, 0x10FFFF)",
    "utf8.char()",
    "utf8.char(-1)",
    "utf8.len('h\\u{e4}\\u{e9}')",
    "utf8.len('\\xff')",
    "utf8.len('abc', 5)",
    "utf8.len('abc', 2, 5)",
    "utf8.len('\\u{7FFFFFFF}', 1, -1, true)",
    "utf8.codepoint('h\\u{e4}\\u{e9}', 1, -1)",
    "utf8.codepoint('\\xff')",
    "utf8.codepoint('abc', 0)",
    "utf8.offset('h\\u{e4}\\u{e9}', 3)",
    "utf8.offset('h\\u{e4}\\u{e9}', -1)",
    "utf8.offset('h\\u{e4}\\u{e9}', 0, 3)",
    "utf8.offset('h\\u{e4}\\u{e9}', 1, 3)",
    "utf8.offset('abc', 5)",
    "utf8.offset('abc', 1, 9)",
    "collect(utf8.codes('h\\u{e4}\\u{20ac}'))",
    "collect(utf8.codes('a\\xff'))",
    "collect(utf8.codes('\\u{D800}', true))",
    "utf8.charpattern",
};

// Each call's results, or its error, as one text.
constexpr const char* kHarness =
    "local function collect(f, s, v) local out = {} for a, b in f, s, v do out[#out + 1] = tostring(a) .. ',' .. "
    "tostring(b) end return table.concat(out, ' ') end\n"
    "local function tab(f, t) local r = f(t) if type(r) == 'table' then t = r end local out = {} for i = 1, #t do "
    "out[i] = tostring(t[i]) end return table.concat(out, ' ') end\n"
    "local function sorted_input() local t = {} for i = 1, 300 do t[i] = (i * 7919) % 301 end return t end\n"
    // An error's position names the chunk, which differs between the two: it is left out.
    "local function show(...) local r = table.pack(...)\n"
    "  if r[1] == false and type(r[2]) == 'string' then r[2] = r[2]:gsub('^.-:%d+: ', '') end\n"
    "  local out = {} for i = 1, r.n do out[i] = type(r[i]) .. ':' "
    ".. tostring(r[i]):gsub('%c', function(c) return '\\\\' .. c:byte() end) end return table.concat(out, '|') end\n";

// The call becomes the body of a function run under pcall, so an error it raises is a result like
// any other, and show writes all the results as one text: string.rep('x', 0) gives
// "boolean:true|string:" with nothing after the last colon. An entry must therefore be an
// expression list that can follow return. One that yielded a bare table or function would show its
// address, which differs between the two states, so tab and collect turn such results into text
// first.
std::string call_text(const char* call) { return std::string("show(pcall(function() return ") + call + " end))"; }

// What Lua's own libraries answer, one line a call.
std::string plain_lua_answers() {
  // A state made apart from the script host, so the calls reach the library functions as Lua
  // defines them.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string out;
  for (const char* call : kLibraryCalls) {
    // The harness functions are locals and end with their chunk, so every chunk carries them
    // again. The leading return leaves show's text on the stack for the C++ side to read.
    const std::string chunk = std::string(kHarness) + "return " + call_text(call);
    // An error inside the call is caught by its own pcall and counts as an answer. Only a chunk
    // that does not compile, or an error in the harness itself, gets here; it still adds a line,
    // so that later answers keep their place in the list.
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
      out += std::string("(harness failed: ") + lua_tostring(L, -1) + ")\n";
    } else {
      // The prefix is the one the host puts before a script's log lines, so equal answers make
      // equal lines. Reading the text as a C string loses nothing, since show has written control
      // characters as numbers: the zero byte in utf8.charpattern arrives as a backslash and 0, and
      // a newline as a backslash and 10.
      out += std::string("[lua] ") + lua_tostring(L, -1) + "\n";
    }
    // Drops the result or error message once it is copied into out. Left there, one value a call
    // would pile up past the 20 free slots Lua promises a C caller.
    lua_settop(L, 0);
  }
  lua_close(L);
  return out;
}

// The script holds one function per entry and runs the nth on frame n, so its output and
// plain_lua_answers() list the same calls in the same order. The first entry should give "[lua]
// boolean:true|string:ab,ab,ab" on both sides.
TEST_F(Scripts, TheLibraryFormsAnswerAsLuasOwnLibraries) {
  // A call a frame: a script shows only so many lines a second.
  std::string script = std::string(kHarness) + "local calls = {}\n";
  // Loading the script only stores these functions; nothing is called or logged until its frame
  // comes. They reach show, tab and collect as upvalues, so here the harness stands once, before
  // the loop.
  for (const char* call : kLibraryCalls)
    script += "calls[#calls + 1] = function() return " + call_text(call) + " end\n";
  // Frames count from 1, as the calls table does, so n is the index directly. The test for nil
  // lets frames past the last entry go by without an error.
  script += "vlm.on('frame', function(n) if calls[n] then vlm.log(calls[n]()) end end)\n";
  // Loading should print nothing. Its output is kept at the front all the same, so that a load
  // error shows as a wrong line count, with the message in the failure text.
  std::string ours = run(script);
  // Each tick is one frame and returns what that frame logged, so as many ticks are needed as
  // there are calls.
  for (size_t i = 0; i < std::size(kLibraryCalls); ++i) ours += tick();
  const std::string theirs = plain_lua_answers();
  // Compared line by line, so that a difference names its call.
  const auto lines = [](const std::string& text) {
    // Keeps only text that a newline ends: "a\nb\n" gives a and b, while "a\nb" gives a alone. An
    // empty line is kept as an empty string, so it still holds its place, and an empty text gives
    // no lines.
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      out.push_back(text.substr(start, nl - start));
    }
    return out;
  };
  const std::vector<std::string> a = lines(ours), b = lines(theirs);
  // Both counts must hold before the loop below, which uses one index for both lists and for
  // kLibraryCalls. A lost or extra line would shift every later pair and blame the wrong calls, so
  // the test stops here and prints the whole text instead.
  ASSERT_EQ(a.size(), std::size(kLibraryCalls)) << ours;
  ASSERT_EQ(b.size(), std::size(kLibraryCalls)) << theirs;
  // A mismatch does not end the loop, so one run reports every call that differs.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << kLibraryCalls[i];
}

}  // namespace
