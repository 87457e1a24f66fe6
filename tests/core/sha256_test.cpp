/*
 * Checks the SHA-256 code in two ways: against fixed digests, and against the sha256sum command
 * run on a temporary file. Both compare lowercase hex text, which hex() makes from the raw digest.
 * The second test hashes each buffer in one call and then again through init, update and final, so
 * both routes must give the same digest.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/sha256.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/files.h"

namespace {

std::string hex(const u8* d) {
  std::string s;
  // Two hex digits and the terminating NUL that snprintf writes.
  char b[3];
  for (size_t i = 0; i < kSha256Size; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

std::string digest_of(const std::string& text) {
  u8 d[kSha256Size];
  sha256(text.data(), text.size(), d);
  return hex(d);
}

TEST(Sha256, PublishedTestVectors) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(digest_of(c.message), c.digest) << c.message.size() << " bytes";
}

// Lengths around the padding boundaries (55/56 bytes into a block) and pieces fed in every
// split agree with the system's sha256sum.
TEST(Sha256, AgreesWithSha256sumAcrossBlockBoundaries) {
  TempDir dir;
  // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 just fills a block, while 56
  // spills into a second; 119 and 120 repeat this one block later.
  for (size_t len : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    std::vector<u8> data(len);
    // The length shifts the pattern, so no two buffers start alike: 55 gives 55, 186, 61.
    for (size_t i = 0; i < len; ++i) data[i] = u8(i * 131 + len);
    const std::string path = fixture_write_file(dir / "data.bin", data);
    FILE* p = popen(("sha256sum " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // The digest is the line's first 64 characters; the file name follows it.
    const std::string expected(line, 64);

    u8 d[kSha256Size];
    sha256(data.data(), len, d);
    EXPECT_EQ(hex(d), expected) << len;
    // 7 does not divide 64, so some pieces straddle two blocks; 65 leaves a byte over after a full
    // block.
    for (size_t piece : {1u, 7u, 64u, 65u}) {
      Sha256 s;
      sha256_init(&s);
      // The last piece may be short: 65 bytes by 64 go in as 64 and 1.
      for (size_t at = 0; at < len; at += piece) sha256_update(&s, data.data() + at, std::min(piece, len - at));
      sha256_final(&s, d);
      EXPECT_EQ(hex(d), expected) << len << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
