// What one script may take of what all share: open files, room in its mod's folder, lines of
// the log, other scripts' registrations and the mod heap. Each is bounded per script (or per
// mod), and what a script holds goes when it stops or runs again.
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>

#include "runtime/mods/mod_heap.h"
#include "tests/mods/script_fixture.h"

namespace {

u32 heap_used() {
  u32 used = 0;
  ghp_stats(&used, nullptr, nullptr);
  return used;
}

long file_size(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST_F(Scripts, AllScriptsTogetherHaveAtMost256FilesOpen) {
  for (const char* mod : {"a", "b", "c", "d", "e"}) {
    write(std::string(mod) + "/scripts/s.lua",
          "keep = {} for i = 1, 64 do local f, m = io.open('f' .. i, 'w') if f then keep[#keep + 1] = f else "
          "vlm.log(#keep, m) break end end\n");
  }
  const std::string five = init();
  EXPECT_NE(five.find("[lua] 0 f1: too many open files (the scripts may have 256 open together)\n"), std::string::npos)
      << five;
}

TEST_F(Scripts, AScriptHasAtMost64FilesOpen) {
  EXPECT_EQ(run("local t, refused = {}, nil\n"
                "for i = 1, 70 do local f, m = io.open('f' .. i, 'w') if f then t[#t + 1] = f else refused = refused "
                "or m end end\n"
                "vlm.log(#t, refused)\n"
                "t[1]:close() vlm.log(io.type(io.open('again', 'w')))\n"
                "t = nil\n"
                "local u = {} for i = 1, 64 do u[i] = assert(io.open('g' .. i, 'w')) end vlm.log(#u)\n"),
            "[lua] 64 f65: too many open files (a script may have 64 open; close some)\n[lua] file\n[lua] 64\n");
}

TEST_F(Scripts, AScriptsWritesMayGrowItsModsFolderBy64MiBAndRewritesCostNothing) {
  run("local chunk = ('x'):rep(4 << 20)\n"
      "local f = assert(io.open('log.bin', 'a'))\n"
      "vlm.on('frame', function(n)\n"
      "  if n > 5 then return end\n"
      "  for i = 1, 4 do local ok, m = f:write(chunk) if not ok then vlm.log(n, i, m) end end\n"
      "  f:flush()\n"
      "  local g = assert(io.open('state.txt', 'w')) g:write(('s'):rep(1000), n) g:close()\n"
      "end)\n");
  std::string out;
  for (int i = 0; i < 6; ++i) out += tick();
  // 15 chunks fit with the state file beside them; the 16th and every later one are refused,
  // while the state file, rewritten each frame, takes no more room than it had.
  EXPECT_EQ(file_size(dir / "m/log.bin"), 15l << 22);
  EXPECT_EQ(file_size(dir / "m/state.txt"), 1001);
  const std::string quota = "write quota used up (a script's files may grow by 64 MiB in all)";
  EXPECT_EQ(out,
            "[lua] m/a.lua: a write refused: a script's files may grow by 64 MiB in all (reported once)\n"
            "[lua] 4 4 " +
                quota + "\n[lua] 5 1 " + quota + "\n[lua] 5 2 " + quota + "\n[lua] 5 3 " + quota + "\n[lua] 5 4 " +
                quota + "\n");
}

TEST_F(Scripts, AScriptShows100LinesASecondAndAKilobyteALine) {
  run("vlm.on('frame', function(n)\n"
      "  if n ~= 1 then return end\n"
      "  vlm.log(('y'):rep(10000))\n"
      "  for i = 1, 250 do print('line', i) end\n"
      "end)\n");
  std::string first = tick();
  EXPECT_EQ(first.substr(0, 9), "[lua] yyy");
  EXPECT_NE(first.find(std::string(1018, 'y') + " ... (8982 more bytes)\n[lua] line\t1\n"), std::string::npos);
  EXPECT_NE(first.find("[lua] line\t99\n"), std::string::npos);
  EXPECT_EQ(first.find("[lua] line\t100\n"), std::string::npos);
  std::string later;
  for (int i = 0; i < 60; ++i) later += tick();
  EXPECT_EQ(later, "[lua] m/a.lua: 151 more line(s) of output not shown (a script shows 100 a second)\n");
}

TEST_F(Scripts, AScriptRemovesOnlyItsOwnRegistrationsAndIdsNeverComeRound) {
  write("m/scripts/a.lua",
        "vlm.shared.hook = vlm.hook('Test_Double', function() vlm.log('a hook') end)\n"
        "vlm.shared.on = vlm.on('frame', function(n) vlm.log('a frame', n) end)\n");
  write(
      "n/scripts/b.lua",
      "local h, o = vlm.shared.hook, vlm.shared.on\n"
      "vlm.log(vlm.unhook(h), vlm.unhook(o), vlm.unhook(h + (1 << 32)), vlm.unhook(o - (1 << 32)), vlm.unhook(0))\n"
      "local mine = vlm.on('frame', function() end)\n"
      "vlm.log(vlm.unhook(mine), vlm.unhook(mine))\n"
      "vlm.on('frame', function(n) if n == 1 then vlm.log('b in a handler', vlm.unhook(h), vlm.unhook(o)) end end)\n");
  EXPECT_EQ(init(),
            "[lua] loaded m/a.lua\n[lua] false false false false false\n[lua] true false\n[lua] loaded n/b.lua\n"
            "[lua] 2 script(s), API 1.0, hooks available\n");
  EXPECT_EQ(call(kDouble, 2), 4u);
  EXPECT_EQ(printed, "[lua] a hook\n");
  EXPECT_EQ(tick(), "[lua] a frame 1\n[lua] b in a handler false false\n");
  EXPECT_EQ(tick(), "[lua] a frame 2\n");

  // The API's last id is given once; after it registrations fail instead of taking id 1 again.
  script_host_reset();
  fresh_api();
  std::filesystem::remove_all(dir / "n");
  vlm_api_set_next_handle(INT32_MAX - 1);
  EXPECT_EQ(run("vlm.log(vlm.on('frame', function() end))\n"
                "vlm.log(pcall(vlm.on, 'frame', function() end))\n"),
            "[lua] 2147483646\n[lua] false cannot register for 'frame'\n");
}

TEST_F(Scripts, AScriptsHeapBlocksGoWhenItStopsOrRunsAgainAndAModHoldsAShare) {
  ghp_reset();
  const u32 base = heap_used();
  write("m/scripts/a.lua",
        "vlm.shared.block = vlm.alloc(100) vlm.alloc(100) vlm.cstr('text')\n"
        "local n, ok, m = 0, true, nil\n"
        "while ok do ok, m = pcall(vlm.alloc, 64) if ok then n = n + 1 end end\n"
        "vlm.log('a', n, m, pcall(vlm.alloc, 1))\n");
  write("m/scripts/b.lua", "vlm.log('b', pcall(vlm.alloc, 1))\n");
  write("n/scripts/c.lua",
        "local mine = vlm.alloc(64)\n"
        "vlm.free(vlm.shared.block) vlm.free(vlm.shared.block) vlm.free(0x0A000004) vlm.free(0x0A000004)\n"
        "vlm.free(mine) vlm.log('c', vlm.heap().used)\n");
  write("o/scripts/d.lua", "for i = 1, 10 do vlm.alloc(1000) end while true do end\n");
  touch("m/scripts/a.lua", 1000);
  const std::string out = init();
  // m's scripts together hold 1024 blocks, the most a mod may: three and 1021 of 64 bytes.
  EXPECT_NE(out.find("[lua] a 1021 the mod heap is full false the mod heap is full\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[lua] m/a.lua: 64 more bytes refused: its mod holds 1024 mod-heap block(s) of 65664 bytes, "
                     "and a mod may hold 1024 blocks and 16 MiB (reported once)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[lua] b false the mod heap is full\n"), std::string::npos) << out;
  // Another mod's block is left alone, an address that starts no block changes nothing, each
  // said once; the script's own block is freed.
  EXPECT_NE(out.find("[lua] n/c.lua: vlm.free(0a000000): a block this mod did not allocate; left alone (reported "
                     "once)\n[lua] n/c.lua: vlm.free(0a000004): not the start of a live block (reported once)\n[lua] "
                     "c 65664\n"),
            std::string::npos)
      << out;
  // The stopped script's blocks are gone.
  EXPECT_NE(out.find("[mods] o/d.lua: stopped after"), std::string::npos) << out;
  EXPECT_EQ(heap_used(), base + 65664);
  // Running again, the script starts from none of its blocks.
  write("m/scripts/a.lua", "vlm.alloc(100)\n");
  touch("m/scripts/a.lua", 2000);
  EXPECT_EQ(tick(), "[lua] reloading m/a.lua\n");
  EXPECT_EQ(heap_used(), base + 128);
}

}  // namespace
