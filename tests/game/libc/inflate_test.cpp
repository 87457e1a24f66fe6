// zlib's inflater on a guest stream record: streams made by the host's deflate inflated in the
// archive loader's 0x10000-byte windows, its allocator called through the record, damaged
// streams, records that were never set up, the default allocator, and output ranges that
// would reach the inflater's own blocks.
#include <zlib.h>

#include <random>
#include <vector>

#include "tests/game/libc/libc_fixture.h"

namespace {

using libc::kZBufError;
using libc::kZDataError;
using libc::kZNoFlush;
using libc::kZOk;
using libc::kZStreamEnd;
using libc::kZStreamError;
using libc::kZVersionError;

constexpr u32 kStream = 0x08A00000;
constexpr u32 kCounter = 0x08A00100;
constexpr u32 kWork = 0x08A10000;  // two 32 KB blocks, as the archive loader hands them out
constexpr u32 kSrc = 0x08B00000;
constexpr u32 kDst = 0x09000000;
constexpr u32 kWindow = 0x10000;

using ZAllocSig = u32(u32, u32, u32);
using ZFreeSig = void(u32, u32);

class LibcInflate : public LibcTest {
 protected:
  void SetUp() override {
    // The archive loader's allocator: the work area + counter × 0x8000, and the counter back.
    zalloc_ = m.function<ZAllocSig>("zalloc", [this](Game, u32 opaque, u32, u32) -> u32 {
      const u32 n = m.peek<u32>(opaque);
      m.poke<u32>(opaque, n + 1);
      return kWork + n * 0x8000;
    });
    zfree_ =
        m.function<ZFreeSig>("zfree", [this](Game, u32 opaque, u32) { m.poke<u32>(opaque, m.peek<u32>(opaque) - 1); });
  }

  libc::ZStreamP stream() { return libc::ZStreamP(kStream); }

  // A cleared record with the test allocator, set up by inflateInit_.
  s32 start(const char* version = "1.2.3", s32 size = 56) {
    for (u32 i = 0; i < 56; i += 4) m.poke<u32>(kStream + i, 0);
    stream()->zalloc = libc::ZAllocFn(zalloc_);
    stream()->zfree = libc::ZFreeFn(zfree_);
    stream()->opaque = kCounter;
    m.poke<u32>(kCounter, 0);
    return libc::inflateInit_(g(), stream(), str(version), size);
  }

  // The archive loader's loop: both windows refilled to 0x10000 bytes whenever used up, until
  // the stream ends; here any other result than Z_OK ends it too.
  s32 run(u32 src, u32 dst) {
    const libc::ZStreamP s = stream();
    s->next_in = src;
    s->next_out = dst;
    s->avail_in = s->avail_out = kWindow;
    for (int guard = 0; guard < 100000; ++guard) {
      if (s->avail_in == 0) s->avail_in = kWindow;
      const s32 r = libc::inflate(g(), s, kZNoFlush);
      if (r != kZOk) return r;
      if (s->avail_out == 0) s->avail_out = kWindow;
    }
    return -100;
  }

  // data compressed by the host's zlib, planted at kSrc; its size.
  u32 plant(const std::vector<u8>& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<u8> packed(n);
    EXPECT_EQ(compress2(packed.data(), &n, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    m.poke_bytes(kSrc, packed.data(), n);
    return static_cast<u32>(n);
  }

  std::vector<u8> peek(u32 addr, size_t n) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = m.peek<u8>(addr + static_cast<u32>(i));
    return v;
  }

  u32 zalloc_ = 0, zfree_ = 0;
};

// 300 KB of runs of text and of noise: both literal-heavy and match-heavy blocks.
std::vector<u8> sample(size_t n) {
  std::mt19937 rng(1234);
  std::vector<u8> v;
  const std::string phrase = "The archive holds models, textures and sounds; ";
  while (v.size() < n) {
    if ((v.size() / 5000) % 3 == 0) {
      for (int i = 0; i < 5000; ++i) v.push_back(static_cast<u8>(rng()));
    } else {
      for (char c : phrase) v.push_back(static_cast<u8>(c));
      for (char c : std::to_string(rng() % 1000)) v.push_back(static_cast<u8>(c));
    }
  }
  v.resize(n);
  return v;
}

TEST_F(LibcInflate, DeflatedStreamsComeBackWhole) {
  const std::string small = "Velocity and heading, written once and read back.";
  const std::vector<std::vector<u8>> cases = {{}, std::vector<u8>(small.begin(), small.end()), sample(300 * 1024)};
  for (const auto& data : cases) {
    const u32 packed = plant(data);
    m.poke<u32>(kDst + static_cast<u32>(data.size()), 0xEEEEEEEE);
    ASSERT_EQ(start(), kZOk) << data.size();
    EXPECT_NE(stream()->state, 0u);
    ASSERT_EQ(run(kSrc, kDst), kZStreamEnd) << data.size();
    EXPECT_EQ(peek(kDst, data.size()), data) << data.size();
    EXPECT_EQ(m.peek<u32>(kDst + static_cast<u32>(data.size())), 0xEEEEEEEEu) << "written past the end";
    EXPECT_EQ(stream()->total_out, data.size());
    EXPECT_EQ(stream()->total_in, packed);
    EXPECT_EQ(stream()->next_in, kSrc + packed);
    EXPECT_EQ(stream()->next_out, kDst + data.size());
    EXPECT_EQ(stream()->adler, adler32(1, data.data(), static_cast<uInt>(data.size())));
    EXPECT_EQ(stream()->msg, 0u);
    // Once ended, further calls report the end and change nothing.
    EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZStreamEnd);
    EXPECT_EQ(libc::inflateEnd(g(), stream()), kZOk);
    EXPECT_EQ(stream()->state, 0u);
    EXPECT_EQ(m.peek<u32>(kCounter), 0u) << "every block given back";
  }
}

TEST_F(LibcInflate, TheStreamsAllocatorGivesTwoBlocksOfAtMost32KB) {
  const auto data = sample(100000);
  plant(data);
  ASSERT_EQ(start(), kZOk);
  ASSERT_EQ(run(kSrc, kDst), kZStreamEnd);
  const auto& allocs = m.calls<ZAllocSig>(zalloc_);
  ASSERT_EQ(allocs.count(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& [opaque, items, size] = allocs[i];
    EXPECT_EQ(opaque, kCounter);
    EXPECT_LE(u64{items} * size, 0x8000u) << i;
  }
  EXPECT_EQ(libc::inflateEnd(g(), stream()), kZOk);
  // Given back the window first, then the state, as the game's zlib does.
  const auto& frees = m.calls<ZFreeSig>(zfree_);
  ASSERT_EQ(frees.count(), 2u);
  EXPECT_EQ(std::get<1>(frees[0]), kWork + 0x8000);
  EXPECT_EQ(std::get<1>(frees[1]), kWork);
}

TEST_F(LibcInflate, DamagedStreamsEndWithZlibsError) {
  const auto data = sample(100000);
  const u32 packed = plant(data);
  for (u32 at : {packed / 3, packed / 2, packed - 2}) {
    plant(data);
    m.poke<u8>(kSrc + at, m.peek<u8>(kSrc + at) ^ 0x5A);
    ASSERT_EQ(start(), kZOk);
    EXPECT_EQ(run(kSrc, kDst), kZDataError) << at;
    ASSERT_NE(stream()->msg, 0u);
    EXPECT_FALSE(m.peek_str(stream()->msg).empty());
    EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZDataError) << "stays in error";
    EXPECT_EQ(libc::inflateEnd(g(), stream()), kZOk);
  }
  // A header that is no zlib header.
  m.poke<u16>(kSrc, 0xFFFF);
  ASSERT_EQ(start(), kZOk);
  EXPECT_EQ(run(kSrc, kDst), kZDataError);
  EXPECT_EQ(m.peek_str(stream()->msg), "incorrect header check");
  libc::inflateEnd(g(), stream());
  // A stream cut short: with nothing more to read, zlib reports that no progress is possible.
  plant(data);
  ASSERT_EQ(start(), kZOk);
  stream()->next_in = kSrc;
  stream()->avail_in = 100;
  stream()->next_out = kDst;
  stream()->avail_out = 0x100000;
  EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZOk);
  EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZBufError);
  libc::inflateEnd(g(), stream());
}

TEST_F(LibcInflate, RecordsThatWereNeverSetUpAreRefused) {
  EXPECT_EQ(start("2.0.0"), kZVersionError);
  EXPECT_EQ(start("1.2.3", 112), kZVersionError);
  EXPECT_EQ(m.calls<ZAllocSig>(zalloc_).count(), 0u);
  EXPECT_EQ(libc::inflateInit_(g(), libc::ZStreamP{}, str("1.2.3"), 56), kZStreamError);
  EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZStreamError);  // state 0
  EXPECT_EQ(libc::inflateEnd(g(), stream()), kZStreamError);
  // A copy of a set-up record elsewhere is not that stream.
  ASSERT_EQ(start(), kZOk);
  for (u32 i = 0; i < 56; i += 4) m.poke<u32>(kStream + 0x200 + i, m.peek<u32>(kStream + i));
  EXPECT_EQ(libc::inflate(g(), libc::ZStreamP(kStream + 0x200), kZNoFlush), kZStreamError);
  // A state word pointing at anything else.
  stream()->state = kDst;
  EXPECT_EQ(libc::inflate(g(), stream(), kZNoFlush), kZStreamError);
}

// Nothing of the inflater's host state lies in guest memory: the first block scribbled over
// between calls, the stream goes on whole; once that block is given back and handed out again,
// a record still naming it is no stream.
TEST_F(LibcInflate, GuestWritesNeverReachTheInflatersHostState) {
  const auto data = sample(100000);
  plant(data);
  ASSERT_EQ(start(), kZOk);
  const libc::ZStreamP s = stream();
  s->next_in = kSrc;
  s->avail_in = kWindow;
  s->next_out = kDst;
  s->avail_out = 1000;
  ASSERT_EQ(libc::inflate(g(), s, kZNoFlush), kZOk);
  for (u32 i = 0; i < 0x2000; i += 4) m.poke<u32>(kWork + i, 0xFFFFFFFF);
  s->avail_out = kWindow;
  for (s32 r = kZOk; r != kZStreamEnd;) {
    if (s->avail_in == 0) s->avail_in = kWindow;
    r = libc::inflate(g(), s, kZNoFlush);
    ASSERT_GE(r, 0);
    if (s->avail_out == 0) s->avail_out = kWindow;
  }
  EXPECT_EQ(peek(kDst, data.size()), data);
  const u32 state = s->state;
  EXPECT_EQ(libc::inflateEnd(g(), s), kZOk);
  s->state = state;
  EXPECT_EQ(libc::inflate(g(), s, kZNoFlush), kZStreamError);
  EXPECT_EQ(libc::inflateEnd(g(), s), kZStreamError);
}

TEST_F(LibcInflate, WithoutAnAllocatorTheHeapServes) {
  fake_partition();
  const auto data = sample(70000);
  plant(data);
  for (u32 i = 0; i < 56; i += 4) m.poke<u32>(kStream + i, 0);
  ASSERT_EQ(libc::inflateInit_(g(), stream(), str("1.2.3"), 56), kZOk);
  EXPECT_EQ(stream()->zalloc.addr(), libc::zcalloc.addr);
  EXPECT_EQ(stream()->zfree.addr(), libc::zcfree.addr);
  EXPECT_EQ(stream()->state, kHeapBase + 16);
  ASSERT_EQ(run(kSrc, kDst), kZStreamEnd);
  EXPECT_EQ(peek(kDst, data.size()), data);
  EXPECT_EQ(libc::inflateEnd(g(), stream()), kZOk);
  // Both blocks went back: the whole heap is one free block again.
  EXPECT_EQ(libc::malloc(g(), libc::kHeapBytes - 16).addr(), kHeapBase + 16);
}

TEST_F(LibcInflate, OutputNeverReachesTheInflatersOwnBlocks) {
  const auto data = sample(100000);
  plant(data);
  ASSERT_EQ(start(), kZOk);
  const libc::ZStreamP s = stream();
  s->next_in = kSrc;
  s->avail_in = kWindow;
  // Starting inside the state block: refused.
  s->next_out = kWork + 64;
  s->avail_out = kWindow;
  EXPECT_EQ(libc::inflate(g(), s, kZNoFlush), kZStreamError);
  // Running into it: cut at its start.
  s->next_out = kWork - 100;
  EXPECT_EQ(libc::inflate(g(), s, kZNoFlush), kZOk);
  EXPECT_EQ(s->next_out, kWork);
  EXPECT_EQ(peek(kWork - 100, 100), std::vector<u8>(data.begin(), data.begin() + 100));
  // The state is whole: the rest inflates elsewhere.
  s->next_out = kDst + 100;
  s->avail_out = kWindow;
  for (s32 r = kZOk; r != kZStreamEnd;) {
    if (s->avail_in == 0) s->avail_in = kWindow;
    r = libc::inflate(g(), s, kZNoFlush);
    ASSERT_GE(r, 0);
    if (s->avail_out == 0) s->avail_out = kWindow;
  }
  EXPECT_EQ(peek(kDst + 100, data.size() - 100), std::vector<u8>(data.begin() + 100, data.end()));
  EXPECT_EQ(libc::inflateEnd(g(), s), kZOk);
}

}  // namespace
