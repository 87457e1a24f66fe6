#include "runtime/media/savedata.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/media/memstick_fixture.h"
#include "tests/support/test_machine.h"

namespace {

class Savedata : public MemstickTest {
 protected:
  u32 run(std::string* log = nullptr) {
    u32 r = 0;
    std::string out = capture_stdout([&] { r = savedata_execute(m.ram, kParam); });
    if (log) *log = out;
    return r;
  }
  // Every regular file below the temporary folder, as paths relative to it.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tmp))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), tmp).string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Savedata, SaveWritesTheFolderAndLoadReadsItBack) {
  param(13, "QZTA58213", "DATA00");
  std::string data(300, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  set_data(data);
  m.poke_str(kParam + 128, "Test Title");
  m.poke_str(kParam + 256, "Progress");
  m.poke_str(kParam + 384, "Stage 12\nRank A");
  m.poke<u8>(kParam + 1408, 3);
  // ICON0 given; ICON1 empty; PIC1 over 4 MiB; SND0 at the limit.
  m.poke_str(0x08920000, "icon-bytes");
  m.poke<u32>(kParam + 1412, 0x08920000);
  m.poke<u32>(kParam + 1420, 10);
  m.poke<u32>(kParam + 1428, 0x08920000);
  m.poke<u32>(kParam + 1444, 0x08920000);
  m.poke<u32>(kParam + 1452, 0x400001);
  m.poke<u32>(kParam + 1460, 0x08A00000);
  m.poke<u32>(kParam + 1468, 0x400000);

  std::string log;
  EXPECT_EQ(run(&log), 0u);
  const fs::path dir = folder("QZTA58213DATA00");
  EXPECT_EQ(log, "[hle] savedata: wrote " + (dir / "DATA.BIN").string() +
                     " (300 bytes)\n[hle] savedata mode=13 save=\"DATA00\" -> 00000000\n");
  EXPECT_EQ(read_file(dir / "DATA.BIN"), data);
  EXPECT_EQ(read_file(dir / "PARAM.SFO"), read_file(fs::path(source_dir()) / "tests/media/data/param_sfo.golden"));
  EXPECT_EQ(read_file(dir / "ICON0.PNG"), "icon-bytes");
  EXPECT_EQ(fs::file_size(dir / "SND0.AT3"), 0x400000u);
  EXPECT_FALSE(fs::exists(dir / "ICON1.PMF"));
  EXPECT_FALSE(fs::exists(dir / "PIC1.PNG"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);  // no temporary left

  // Loads: the whole file with no limit, a cut copy with one; modes 0 and 15 alike. Each hands
  // back the save's texts from its PARAM.SFO, over whatever the record held.
  const struct { u32 mode, limit, expect; } loads[] = {{15, 0, 300}, {0, 100, 100}, {4, 1000, 300}};
  for (const auto& c : loads) {
    param(c.mode, "QZTA58213", "DATA00");
    m.poke<u32>(kParam + 120, c.limit);
    m.poke<u32>(kParam + 124, 0xDEAD);
    for (u32 i = 128; i < 1408; ++i) m.poke<u8>(kParam + i, 'z');
    EXPECT_EQ(run(&log), 0u) << c.mode;
    EXPECT_EQ(m.peek<u32>(kParam + 124), c.expect);
    EXPECT_EQ(m.peek<u32>(kParam + 52), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.ram + kData), c.expect), data.substr(0, c.expect));
    EXPECT_EQ(m.peek_str(kParam + 128, 128), "Test Title");
    EXPECT_EQ(m.peek_str(kParam + 256, 128), "Progress");
    EXPECT_EQ(m.peek_str(kParam + 384, 1024), "Stage 12\nRank A");
    EXPECT_EQ(m.peek<u8>(kParam + 384 + 1023), 0);
  }
  EXPECT_NE(log.find("savedata: read " + (dir / "DATA.BIN").string() + " (300 bytes)"), std::string::npos);

  // A second save replaces the data file and leaves other files of the folder alone.
  write_file(dir / "EXTRA.BIN", "keep");
  param(1, "QZTA58213", "DATA00");
  set_data("new");
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(read_file(dir / "DATA.BIN"), "new");
  EXPECT_EQ(read_file(dir / "EXTRA.BIN"), "keep");
  EXPECT_EQ(read_file(dir / "ICON0.PNG"), "icon-bytes");
}

TEST_F(Savedata, CopiesStayInsideThePspsRam) {
  // A buffer 256 bytes before the end of user memory: a save writes those 256 bytes, a load of
  // a longer file fills them and reports what it copied, and the mod heap beyond is untouched.
  const u32 tail = kUserMemoryEnd - 256;
  for (u32 i = 0; i < 256; ++i) m.poke<u8>(tail + i, static_cast<u8>(i));
  param(13, "GAME", "EDGE");
  m.poke<u32>(kParam + 116, tail);
  m.poke<u32>(kParam + 124, 100000);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(fs::file_size(folder("GAMEEDGE") / "DATA.BIN"), 256u);

  write_file(folder("GAMEEDGE") / "DATA.BIN", std::string(1000, 'q'));
  param(0, "GAME", "EDGE");
  m.poke<u32>(kParam + 116, 0x40000000u | tail);  // an alias of the same memory
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(m.peek<u32>(kParam + 124), 256u);
  EXPECT_EQ(m.peek<u8>(tail + 255), 'q');
  EXPECT_EQ(m.peek<u8>(kUserMemoryEnd), 0);

  // Buffers outside the PSP's RAM (the mod heap, the end of the guest block) hold nothing: the
  // load reports no buffer, the save fails and keeps the old file.
  for (const u32 outside : {kModHeapBase, kGuestRamSize - 256}) {
    param(0, "GAME", "EDGE");
    m.poke<u32>(kParam + 116, outside);
    m.poke<u32>(kParam + 124, 77);
    EXPECT_EQ(run(), 0x80110306u) << std::hex << outside;
    EXPECT_EQ(m.peek<u8>(outside), 0) << std::hex << outside;
    param(13, "GAME", "EDGE");
    m.poke<u32>(kParam + 116, outside);
    m.poke<u32>(kParam + 124, 16);
    EXPECT_EQ(run(), kSavedataSaveFailed) << std::hex << outside;
    EXPECT_EQ(fs::file_size(folder("GAMEEDGE") / "DATA.BIN"), 1000u);
  }
  EXPECT_EQ(m.ram[kGuestRamSize], 0);  // the guard past the end is untouched
}

TEST_F(Savedata, LoadErrors) {
  write_file(folder("GAMEPRESENT") / "DATA.BIN", "abc");
  fs::create_directories(folder("GAMEDIRFILE") / "DATA.BIN");  // a folder, not a file
  const struct {
    u32 mode;
    const char* save;
    u32 buffer;
    u32 expect;
  } cases[] = {
      {0, "MISSING", kData, 0x80110301}, {15, "MISSING", kData, 0x80110326}, {0, "PRESENT", 0, 0x80110306},
      {16, "PRESENT", 0, 0x80110708},    {2, "DIRFILE", kData, 0x80110301},
  };
  for (const auto& c : cases) {
    param(c.mode, "GAME", c.save);
    m.poke<u32>(kParam + 116, c.buffer);
    m.poke<u32>(kParam + 124, 77);
    EXPECT_EQ(run(), c.expect) << c.mode << " " << c.save;
    EXPECT_EQ(m.peek<u32>(kParam + 124), 77u);
    EXPECT_EQ(m.peek<u32>(kParam + 52), 0u);
  }
}

// A save's PARAM.SFO that is missing, cut short or not laid out as one hands back no texts (the
// record keeps its own) and a text runs no further than the file or its field; the data loads.
TEST_F(Savedata, ALoadTakesOnlyTheTextsItsParamSfoHolds) {
  param(13, "GAME", "SFO");
  set_data("data");
  m.poke_str(kParam + 128, "Title");
  m.poke_str(kParam + 384, "Detail");
  ASSERT_EQ(run(), 0u);
  const fs::path sfo = folder("GAMESFO") / "PARAM.SFO";
  const std::string good = read_file(sfo);
  ASSERT_EQ(good.size(), 4912u);
  std::string long_title = good;  // TITLE's length word says 4000 bytes, past the file's end
  const u32 title_len = 0x1000;
  std::memcpy(&long_title[20 + 7 * 16 + 4], &title_len, 4);
  for (size_t i = 4520; i < long_title.size(); ++i) long_title[i] = 'T';
  std::string far_keys = good;  // the key table past the end
  const u32 far = 0x7FFFFFFF;
  std::memcpy(&far_keys[8], &far, 4);
  const struct {
    const char* what;
    std::string bytes;
    const char* title;
  } cases[] = {{"missing", "", "keep"},
               {"cut short", good.substr(0, 100), "keep"},
               {"not a PARAM.SFO", std::string(4912, 'x'), "keep"},
               {"keys past the end", far_keys, "keep"},
               {"a text to the file's end", long_title, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(sfo);
    if (!c.bytes.empty()) write_file(sfo, c.bytes);
    param(15, "GAME", "SFO");
    m.poke_str(kParam + 128, "keep");
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.ram + kData), 4), "data");
    if (c.title) {
      EXPECT_EQ(m.peek_str(kParam + 128, 128), c.title);
    } else {
      EXPECT_EQ(m.peek_str(kParam + 128, 128), std::string(127, 'T'));  // cut to its field
      EXPECT_EQ(m.peek<u8>(kParam + 255), 0);
    }
  }
}

TEST_F(Savedata, NamesThatCouldLeaveTheSaveFolderAreRefused) {
  write_file(tmp / "victim" / "DATA.BIN", "precious");
  const struct {
    const char* game;
    const char* save;
    const char* file;
  } cases[] = {
      {"../../victim", "", ""},
      {"GAME", "/../../../victim", ""},
      {"GAME", "A\\B", ""},
      {"", "..", ""},
      {"", ".", ""},
      {"", "", ""},
      {"GAME", "S", "../../x"},
      {"GAME", "S", "a/b"},
      {"GAME", "S", ".."},
      {"..", "", "DATA.BIN"},
  };
  // Save, load, delete, erase and sizes for each: every one fails and touches no file.
  const struct {
    u32 mode, expect;
  } modes[] = {{13, 0x80110401}, {0, 0x80110301}, {15, 0x80110326}, {6, 0x80110601}, {19, 0x80110601}};
  for (const auto& c : cases) {
    for (const auto& md : modes) {
      param(md.mode, c.game, c.save);
      m.poke_str(kParam + 100, c.file);
      set_data("evil");
      EXPECT_EQ(run(), md.expect) << c.game << "|" << c.save << "|" << c.file << " mode " << md.mode;
    }
  }
  EXPECT_EQ(files(), std::vector<std::string>{"victim/DATA.BIN"});
  EXPECT_EQ(read_file(tmp / "victim" / "DATA.BIN"), "precious");
  EXPECT_FALSE(fs::exists(tmp / "x"));
}

TEST_F(Savedata, NamesAreReadNoFurtherThanTheirFields) {
  // Every name field full, without a terminator; the bytes after each are not part of it.
  param(13, "", "");
  m.poke_bytes(kParam + 60, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 16);  // game name: 15 characters read
  m.poke_bytes(kParam + 76, "SAVENAME_TWENTY_CHRSxyz", 20);     // save name: all 20
  m.poke<u32>(kParam + 96, 0);                                  // list address
  m.poke_bytes(kParam + 100, "FILENAME_FIFTEENxyz", 16);        // file name: 15
  set_data("d");
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(read_file(folder("ABCDEFGHIJKLMNOSAVENAME_TWENTY_CHRS") / "FILENAME_FIFTEE"), "d");
  // A list address right behind a full save name is not read into it either.
  m.poke<u32>(kParam + 96, 0x08934241);
  fs::remove_all(ms);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(read_file(folder("ABCDEFGHIJKLMNOSAVENAME_TWENTY_CHRS") / "FILENAME_FIFTEE"), "d");
}

TEST_F(Savedata, AFailedSaveKeepsTheOldSave) {
  param(13, "GAME", "S1");
  set_data(std::string(100, 'a'));
  ASSERT_EQ(run(), 0u);
  const fs::path dir = folder("GAMES1");
  const std::string old_sfo = read_file(dir / "PARAM.SFO");

  // The disk fills up while the new data file is written.
  m.poke_str(kParam + 128, "changed title");
  set_data(std::string(20000, 'b'));
  struct rlimit old_lim;
  getrlimit(RLIMIT_FSIZE, &old_lim);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old_lim;
  lim.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &lim);
  std::string log;
  u32 r = run(&log);
  setrlimit(RLIMIT_FSIZE, &old_lim);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, 0x80110401u);
  EXPECT_EQ(log, "[hle] savedata mode=13 save=\"S1\" -> 80110401\n");
  EXPECT_EQ(read_file(dir / "DATA.BIN"), std::string(100, 'a'));
  EXPECT_EQ(read_file(dir / "PARAM.SFO"), old_sfo);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  // A memory-stick root that cannot hold folders: the save fails and creates nothing.
  write_file(tmp / "notadir", "x");
  ScopedEnv env2("KESTRIN_MEMSTICK", (tmp / "notadir").c_str());
  param(13, "GAME", "S2");
  set_data("c");
  EXPECT_EQ(run(), 0x80110401u);
  EXPECT_EQ(read_file(tmp / "notadir"), "x");
}

// A link planted in a shared save folder at a temporary path is replaced, never written
// through: the file it names keeps its contents and the save's files are files of their own.
TEST_F(Savedata, ASaveNeverWritesThroughALinkAtItsTemporary) {
  const fs::path dir = folder("GAMES1");
  fs::create_directories(dir);
  write_file(tmp / "victim", "precious");
  for (const char* name : {"DATA.BIN.tmp", "PARAM.SFO.tmp"}) fs::create_symlink(tmp / "victim", dir / name);
  param(13, "GAME", "S1");
  set_data("save contents");
  ASSERT_EQ(run(), 0u);
  EXPECT_EQ(read_file(tmp / "victim"), "precious");
  EXPECT_EQ(read_file(dir / "DATA.BIN"), "save contents");
  for (const char* name : {"DATA.BIN", "PARAM.SFO"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(name) + ".tmp")))) << name;
  }
}

// A save pack may hold links that point anywhere. A save folder that is a link, whose SAVEDATA
// folder is one, or whose data file is one is neither read, written, emptied nor counted by
// any mode: the user's files it points to stay as they were, and the game sees a broken save.
TEST_F(Savedata, ASaveReachedThroughALinkIsLeftAlone) {
  const fs::path victim = tmp / "documents";
  const struct {
    const char* what;
    std::function<void()> plant;
  } layouts[] = {
      {"the save folder a link",
       [&] {
         fs::create_directories(folder(""));
         fs::create_directory_symlink(victim, folder("GAMES1"));
       }},
      {"SAVEDATA a link",
       [&] {
         fs::create_directories(ms / "PSP");
         fs::create_directories(victim / "GAMES1");
         fs::create_directory_symlink(victim, ms / "PSP" / "SAVEDATA");
       }},
      {"the data file a link",
       [&] {
         fs::create_directories(folder("GAMES1"));
         fs::create_symlink(victim / "DATA.BIN", folder("GAMES1") / "DATA.BIN");
       }},
  };
  // A linked folder is no save folder; a real one whose data file is a link is deleted as it
  // stands (the link goes, not what it points to) and counted, but not read, written or erased.
  const struct {
    u32 mode, folder_linked, file_linked;
  } modes[] = {{0, 0x80110306, 0x80110306},  {15, 0x80110326, 0x80110326}, {13, 0x80110401, 0x80110401},
               {1, 0x80110401, 0x80110401},  {7, 0x80110601, 0},           {21, 0x80110601, 0},
               {19, 0x80110601, 0x80110601}, {8, 0x801103C7, 0},           {11, 0, 0}};
  for (const auto& l : layouts) {
    const bool file_linked = &l == &layouts[2];
    for (const auto& md : modes) {
      SCOPED_TRACE(std::string(l.what) + ", mode " + std::to_string(md.mode));
      fs::remove_all(ms);
      fs::remove_all(victim);
      write_file(victim / "DATA.BIN", "precious");
      write_file(victim / "GAMES1" / "DATA.BIN", "precious too");
      l.plant();
      param(md.mode, "GAME", md.mode == 11 ? "*" : "S1");
      set_data("evil");
      const u32 size_rec = 0x08940100, list_rec = 0x08950000;
      m.poke<u32>(kParam + 1492, size_rec);
      m.poke_str(size_rec, "GAME");
      m.poke_str(size_rec + 16, "S1");
      m.poke<u32>(kParam + 1524, list_rec);
      m.poke<u32>(list_rec, 4);
      m.poke<u32>(list_rec + 4, 0xFFFF);
      m.poke<u32>(list_rec + 8, 0x08950100);
      std::string log;
      EXPECT_EQ(run(&log), file_linked ? md.file_linked : md.folder_linked) << log;
      if (md.mode == 0 || md.mode == 15) { EXPECT_EQ(m.peek_str(kData, 8), "evil"); }
      if (md.mode == 11) { EXPECT_EQ(m.peek<u32>(list_rec + 4), file_linked ? 1u : 0u); }
      EXPECT_EQ(read_file(victim / "DATA.BIN"), "precious");
      EXPECT_EQ(read_file(victim / "GAMES1" / "DATA.BIN"), "precious too");
      std::vector<std::string> left;
      for (const auto& e : fs::recursive_directory_iterator(victim)) left.push_back(fs::relative(e.path(), victim));
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"DATA.BIN", "GAMES1", "GAMES1/DATA.BIN"}));
    }
  }
}

TEST_F(Savedata, SaveNameComesFromTheListWhenEmpty) {
  const u32 list = 0x08930000;
  const struct {
    const char* name;
    bool second_exists;
    const char* expect;
  } cases[] = {{"", true, "SAVE02"}, {"", false, "SAVE01"}, {"<>", true, "SAVE02"}, {"<>", false, "SAVE01"}};
  for (const auto& c : cases) {
    fs::remove_all(ms);
    if (c.second_exists) fs::create_directories(folder("GAMESAVE02"));
    param(13, "GAME", c.name);
    m.poke<u32>(kParam + 96, list);
    m.poke_str(list, "SAVE01");
    m.poke_str(list + 20, "SAVE02");
    m.poke<u8>(list + 40, 0);
    set_data("x");
    std::string log;
    EXPECT_EQ(run(&log), 0u);
    EXPECT_NE(log.find(std::string("save=\"") + c.expect + "\""), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(folder(std::string("GAME") + c.expect) / "DATA.BIN")) << c.name;
    // The record names the save it was written under, as the handheld's list dialog leaves it.
    EXPECT_EQ(m.peek_str(kParam + 76, 20), c.expect) << c.name;
    EXPECT_EQ(m.peek<u8>(kParam + 76 + 19), 0) << c.name;
  }
  // An empty list leaves the name as it is.
  param(8, "GAME", "");
  m.poke<u32>(kParam + 96, list);
  m.poke<u8>(list, 0);
  std::string log;
  run(&log);
  EXPECT_NE(log.find("save=\"\""), std::string::npos);
}

TEST_F(Savedata, DeleteAndErase) {
  const fs::path dir = folder("GAMEDEL");
  write_file(dir / "DATA.BIN", "1");
  write_file(dir / "PARAM.SFO", "2");
  param(7, "GAME", "DEL");
  EXPECT_EQ(run(), 0u);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(run(), 0x80110601u);

  // A hidden file is kept, and so is the folder that holds it.
  write_file(dir / "DATA.BIN", "1");
  write_file(dir / ".keep", "2");
  EXPECT_EQ(run(), 0u);
  EXPECT_TRUE(fs::exists(dir / ".keep"));
  EXPECT_FALSE(fs::exists(dir / "DATA.BIN"));

  // Erase removes only the data file.
  write_file(dir / "SLOT.BIN", "1");
  param(19, "GAME", "DEL");
  m.poke_str(kParam + 100, "SLOT.BIN");
  EXPECT_EQ(run(), 0u);
  EXPECT_FALSE(fs::exists(dir / "SLOT.BIN"));
  EXPECT_TRUE(fs::exists(dir / ".keep"));
  EXPECT_EQ(run(), 0x80110601u);
}

TEST_F(Savedata, Sizes) {
  const u32 free_rec = 0x08940000, size_rec = 0x08940100, util_rec = 0x08940200;
  write_file(folder("GAMESIZE") / "A", std::string(1000, 'a'));
  write_file(folder("GAMESIZE") / "B", std::string(1500, 'b'));
  write_file(folder("GAMESIZE") / "C", std::string(2500, 'c'));
  fs::create_directories(folder("GAMESIZE") / "SUB");
  auto text = [&](u32 addr) { return m.peek_str(addr, 8); };

  const struct {
    const char* rec_game;  // game name in the save-size record (empty: the record's own folder)
    const char* save;
    u32 expect;
    u32 clusters, kib, rounded;
    const char *kib_text, *rounded_text;
  } cases[] = {
      {"GAME", "SIZE", 0, 1, 5, 32, "5KB", "32KB"},
      {"", "SIZE", 0, 1, 5, 32, "5KB", "32KB"},
      {"GAME", "NONE", 0x801103C7, 0, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    param(8, "GAME", c.rec_game[0] ? "OTHER" : c.save);
    for (u32 i = 0; i < 0x300; i += 4) m.poke<u32>(free_rec + i, 0xFFFFFFFF);
    m.poke<u32>(kParam + 1488, free_rec);
    m.poke<u32>(kParam + 1492, size_rec);
    m.poke<u32>(kParam + 1496, util_rec);
    m.poke_str(size_rec, c.rec_game);
    m.poke_str(size_rec + 16, c.save);
    std::string log;
    EXPECT_EQ(run(&log), c.expect) << c.save;
    EXPECT_EQ(m.peek<u32>(size_rec + 36), c.clusters);
    EXPECT_EQ(m.peek<u32>(size_rec + 40), c.kib);
    EXPECT_EQ(text(size_rec + 44), c.kib_text);
    EXPECT_EQ(m.peek<u32>(size_rec + 52), c.rounded);
    EXPECT_EQ(text(size_rec + 56), c.rounded_text);
    EXPECT_EQ(m.peek<u32>(free_rec + 0), 32768u);
    EXPECT_EQ(m.peek<u32>(free_rec + 4), 32768u);
    EXPECT_EQ(m.peek<u32>(free_rec + 8), 1048576u);
    EXPECT_EQ(text(free_rec + 12), "1024 MB");
    EXPECT_EQ(m.peek<u32>(util_rec + 0), 2u);
    EXPECT_EQ(m.peek<u32>(util_rec + 4), 36u);
    EXPECT_EQ(text(util_rec + 8), "36KB");
    EXPECT_EQ(m.peek<u32>(util_rec + 16), 64u);
    EXPECT_EQ(text(util_rec + 20), "64KB");
    if (c.expect == 0) {
      EXPECT_NE(log.find("pMs=08940000 pMsData=08940100 pUtil=08940200 dir=\"" + folder("GAMESIZE").string() +
                         "\" exists=1 used=5000"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(Savedata, ListFillsUpToTheMaximumAndCountsAll) {
  ScopedEnv tz("TZ", "UTC");
  tzset();
  for (const char* n : {"GAMEA1", "GAMEB2", "GAMEC3", "GAME"}) fs::create_directories(folder(n));
  write_file(folder("GAMED4"), "a file, not a folder");
  fs::create_directories(folder("OTHERX"));
  // 2024-02-03 04:05:06 UTC as the last write time of the first folder.
  const struct timespec times[2] = {{1706933106, 0}, {1706933106, 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder("GAMEA1").c_str(), times, 0), 0);
  const u32 rec = 0x08950000, entries = 0x08950100;
  param(11, "GAME", "*");
  m.poke<u32>(kParam + 1524, rec);
  m.poke<u32>(rec + 0, 2);
  m.poke<u32>(rec + 8, entries);
  for (u32 i = 0; i < 3 * 72; i += 4) m.poke<u32>(entries + i, 0xFFFFFFFF);
  std::string log;
  EXPECT_EQ(run(&log), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 4), 2u);
  EXPECT_NE(log.find("[hle] savedata LIST \"GAME*\": 3 entries"), std::string::npos) << log;
  EXPECT_EQ(m.peek<u32>(entries), 0x11FFu);
  EXPECT_EQ(m.peek_str(entries + 52), "A1");
  EXPECT_EQ(m.peek<u8>(entries + 71), 0);
  const u16 want_time[6] = {2024, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.peek<u16>(entries + 36 + 2 * i), want_time[i]) << i;
  EXPECT_EQ(m.peek<u32>(entries + 48), 250000u);  // milliseconds, as microseconds
  EXPECT_EQ(m.peek<u32>(entries + 72 + 0), 0x11FFu);
  EXPECT_EQ(m.peek_str(entries + 72 + 52), "B2");
  EXPECT_EQ(m.peek<u32>(entries + 144), 0xFFFFFFFFu);  // the third is counted, not written

  // ? matches one character, case does not matter; no list record: nothing done.
  param(11, "game", "?2");
  m.poke<u32>(kParam + 1524, rec);
  m.poke<u32>(rec + 0, 10);
  EXPECT_EQ(run(&log), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 4), 1u);
}

TEST_F(Savedata, FileListSizeInfoAndUnknownModes) {
  const u32 rec = 0x08960000;
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(rec + i, 0xFFFFFFFF);
  param(12, "GAME", "S");
  m.poke<u32>(kParam + 1528, rec);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 8), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(rec + 12), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 16), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 20), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 24), 0xFFFFFFFFu);

  param(22, "GAME", "S");
  m.poke<u32>(kParam + 1532, rec);
  EXPECT_EQ(run(), 0u);
  EXPECT_EQ(m.peek<u32>(rec + 16), 32768u);
  EXPECT_EQ(m.peek<u32>(rec + 20), 32768u);
  EXPECT_EQ(m.peek<u32>(rec + 24), 1048576u);
  EXPECT_EQ(m.peek_str(rec + 28), "1024 MB");
  EXPECT_EQ(m.peek<u32>(rec + 36), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.ram + rec + 40), 8), std::string("0KB\0\0\0\0\0", 8));
  EXPECT_EQ(m.peek<u32>(rec + 48), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.ram + rec + 52), 8), std::string("0KB\0\0\0\0\0", 8));

  param(23, "GAME", "S");
  set_data("x");
  std::string log;
  EXPECT_EQ(run(&log), 1u);
  EXPECT_EQ(log, "[hle] savedata: mode 23 not modelled -> CANCELED\n[hle] savedata mode=23 save=\"S\" -> 00000001\n");
  EXPECT_FALSE(fs::exists(ms));
}

}  // namespace
