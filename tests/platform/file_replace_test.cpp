#include "runtime/platform/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

std::string replace_read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

TEST(FileReplace, ReplacesThroughAFreshTemporary) {
  TempDir dir;
  const std::string path = dir / "settings.toml";
  write_file(path, "old");
  ASSERT_TRUE(file_replace(path.c_str(), "new", 3));
  EXPECT_EQ(replace_read_file(path), "new");
  // A stale temporary from an earlier crash is removed, not appended to or kept.
  write_file(path + ".tmp", "stale and much longer than the new contents");
  ASSERT_TRUE(file_replace(path.c_str(), "again", 5));
  EXPECT_EQ(replace_read_file(path), "again");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // An empty file is a file too.
  ASSERT_TRUE(file_replace(path.c_str(), nullptr, 0));
  EXPECT_EQ(replace_read_file(path), "");
}

// Someone who may write into the folder plants a link at the temporary path: the write must
// neither go through it into the file it names nor leave the final file a link.
TEST(FileReplace, ALinkAtTheTemporaryIsNeverWrittenThrough) {
  TempDir dir;
  const std::string victim = dir / "victim";
  const std::string path = dir / "save.bin";
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    fs::remove(victim);
    if (!dangling) write_file(victim, "precious");
    fs::create_symlink(victim, path + ".tmp");
    ASSERT_TRUE(file_replace(path.c_str(), "game data", 9));
    EXPECT_EQ(replace_read_file(path), "game data");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
    if (dangling)
      EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    else
      EXPECT_EQ(replace_read_file(victim), "precious");
  }
}

TEST(FileReplace, FailuresLeaveTheOldFileAndSayWhy) {
  TempDir dir;
  const std::string path = dir / "f";
  write_file(path, "old");
  fs::create_directory(path + ".tmp");  // a folder where the temporary goes: not removed
  std::string err;
  EXPECT_FALSE(file_replace(path.c_str(), "new", 3, &err));
  EXPECT_EQ(err.rfind("cannot remove " + path + ".tmp: ", 0), 0u) << err;
  EXPECT_EQ(replace_read_file(path), "old");
  fs::remove(path + ".tmp");
  EXPECT_FALSE(file_replace((dir / "missing/f").c_str(), "new", 3, &err));
  EXPECT_EQ(err, "cannot create " + (dir / "missing/f.tmp") + ": No such file or directory");
}

}  // namespace
