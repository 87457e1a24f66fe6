/*
 * Checks how host file paths are built from a root folder and a relative name. The name rules come
 * first, since both the join and the case-insensitive lookup refuse a name that could climb out of
 * the root. The lookup runs on a real temporary directory tree.
 */
#include "runtime/core/host_path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(HostPath, MemstickRoot) {
  {
    ScopedEnv e("KESTRIN_MEMSTICK", nullptr);
    EXPECT_EQ(host_path_memstick_root(), "memstick");
  }
  {
    ScopedEnv e("KESTRIN_MEMSTICK", "");
    EXPECT_EQ(host_path_memstick_root(), "memstick");
  }
  ScopedEnv e("KESTRIN_MEMSTICK", "/data/ms");
  EXPECT_EQ(host_path_memstick_root(), "/data/ms");
}

// A safe name is a single component, while a safe relative path may also contain single slashes
// between components. Two dots are refused even inside a name, as in "x..y", and so is a
// backslash.
TEST(HostPath, OnlyNamesThatStayInsideTheirFolderAreJoined) {
  const struct {
    const char* rel;
    bool name, relative;
  } cases[] = {
      {"DATA.BIN", true, true},   {"PSP_GAME/USRDIR/A.BIN", false, true},
      {"", false, false},         {".", false, false},
      {"..", false, false},       {"a/../b", false, false},
      {"../x", false, false},     {"/etc/passwd", false, false},
      {"a//b", false, false},     {"a/", false, false},
      {"a\\..\\b", false, false}, {"x..y", false, false},
      {"./a", false, false},      {"a b.c", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path_is_safe_name(c.rel), c.name) << c.rel;
    EXPECT_EQ(host_path_is_safe_relative(c.rel), c.relative) << c.rel;
    // The marker text shows that a refused join leaves the output string untouched.
    std::string out = "unchanged";
    EXPECT_EQ(host_path_join("/root", c.rel, &out), c.relative) << c.rel;
    EXPECT_EQ(out, c.relative ? std::string("/root/") + c.rel : "unchanged");
  }
  // The explicit length 3 carries the embedded zero byte into the check; as a plain C string this
  // would read as the valid name "a".
  EXPECT_FALSE(host_path_is_safe_name(std::string_view("a\0b", 3)));
  std::string out;
  EXPECT_TRUE(host_path_join("root/", "x", &out));
  EXPECT_EQ(out, "root/x");
  // A path that does not fit is refused, never cut.
  std::string root(kHostPathMax - 2, 'r');
  // Root, slash and one letter make (kHostPathMax - 2) + 1 + 1, exactly the limit; "xy" is one
  // over.
  EXPECT_TRUE(host_path_join(root, "x", &out));
  EXPECT_EQ(out.size(), kHostPathMax);
  EXPECT_FALSE(host_path_join(root, "xy", &out));
}

TEST(HostPath, CaseInsensitiveFallback) {
  // mkdtemp writes the final name into this buffer, so it must be a writable array.
  char tmpl[] = "/tmp/kestrin-hp-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  fs::create_directories(root / "Sub" / "Deeper");
  std::ofstream(root / "Sub" / "Deeper" / "File.Bin") << "x";
  std::ofstream(root / "exact.bin") << "y";
  std::string out;
  EXPECT_TRUE(host_path_find_nocase(root.string(), "exact.bin", &out));
  EXPECT_EQ(out, (root / "exact.bin").string());
  // The result carries the spelling found on disk, not the one asked for.
  EXPECT_TRUE(host_path_find_nocase(root.string(), "SUB/deeper/FILE.BIN", &out));
  EXPECT_EQ(out, (root / "Sub" / "Deeper" / "File.Bin").string());
  EXPECT_FALSE(host_path_find_nocase(root.string(), "SUB/missing.bin", &out));
  EXPECT_FALSE(host_path_find_nocase(root.string(), "SUB/../exact.bin", &out));
  fs::remove_all(root);
}

}  // namespace
