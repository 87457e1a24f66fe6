// The file calls on a synthetic disc: opening by name and by raw sector range, reads and
// seeks, asynchronous completion on the emulated clock, the patch and dump folders, the
// console descriptors and the limits of the descriptor table.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/fileio.h"
#include "runtime/core/hle.h"
#include "runtime/core/iso.h"
#include "runtime/core/threadman.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/files.h"
#include "tools/fixtures/iso_writer.h"

// Drives the emulated file calls as a guest program would: arguments go into guest registers,
// paths and buffers into guest memory, and results come back in v0, in v1 or at a result address.
// A fixture builds and mounts a small disc image for each test and resets the descriptor table,
// and its helpers wrap one call apiece while capturing the log line it prints. The tests then
// compare the return value, the guest memory, the exact log text and the time charged to the
// emulated clock. Descriptor numbers follow from the order of opens since the reset, so adding an
// open shifts the numbers expected later in that test.
void hle_sceIoOpen(GuestContext*, u8*);
void hle_sceIoOpenAsync(GuestContext*, u8*);
void hle_sceIoRead(GuestContext*, u8*);
void hle_sceIoReadAsync(GuestContext*, u8*);
void hle_sceIoWrite(GuestContext*, u8*);
void hle_sceIoLseek(GuestContext*, u8*);
void hle_sceIoLseekAsync(GuestContext*, u8*);
void hle_sceIoPollAsync(GuestContext*, u8*);
void hle_sceIoWaitAsync(GuestContext*, u8*);
void hle_sceIoClose(GuestContext*, u8*);
void hle_sceIoGetstat(GuestContext*, u8*);
void hle_sceIoRename(GuestContext*, u8*);
void hle_sceIoDevctl(GuestContext*, u8*);
void hle_sceKernelStdin(GuestContext*, u8*);
void hle_sceKernelStdout(GuestContext*, u8*);
void hle_sceKernelStderr(GuestContext*, u8*);

namespace {

namespace fs = std::filesystem;

// The guest addresses are spaced so that one call's areas do not overlap. The first path has 0x800
// bytes before the second one begins and 0x1000 before the result block, and the longest path used
// here, 2255 characters, runs over the second but stops short of the results.
constexpr u32 kPathAddr = 0x08900000;
constexpr u32 kPath2Addr = 0x08900800;
constexpr u32 kBufAddr = 0x08A00000;
constexpr u32 kResultAddr = 0x08901000;
// Placed in the return-address register by SetUp; the open and close log lines quote it as "from
// 08812344".
constexpr u32 kCaller = 0x08812344;
constexpr u32 kDataSector = 40;
// Large enough that the asynchronous test can read 140000 bytes and still have 10000 left for a
// read that stops at the end of the file.
constexpr size_t kDataSize = 150000;
// All four have the top bit set, so they are negative as s32. kNotFound also answers an overlong
// path and an open with the table full.
constexpr u32 kNotFound = 0x80010002, kIoError = 0x80010005, kBadFd = 0x80010009, kReadOnly = 0x8001001E;

// Takes bits 13 to 20 of the index times an odd constant, plus the seed. The sequence repeats only
// after 2^21 = 2097152 bytes, far beyond kDataSize, so data read from a wrong offset shows up as a
// mismatch, and the same seed gives the same bytes on every run.
std::vector<u8> pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u8((i * 2654435761u + seed) >> 13);
  return v;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so compare
// against non-empty text when the file must exist.
std::string slurp(const std::string& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

class FileIo : public GuestTest {
 protected:
  TempDir dir;
  // These three settings get no value from the fixture, so that whatever the developer's shell
  // holds cannot change a result. A watched string, for example, would add " want=..." to every
  // open line compared here. Tests that need a setting declare their own ScopedEnv in the body,
  // which is destroyed before this one.
  ScopedEnv no_patch{"KESTRIN_DISC_PATCH", nullptr};
  ScopedEnv no_dump{"KESTRIN_DISC_DUMP", nullptr};
  ScopedEnv no_watch{"KESTRIN_WATCH_STR", nullptr};
  std::vector<u8> data = pattern(kDataSize, 7);
  s64 image_size = 0;

  void SetUp() override {
    // The third value, 0, leaves a file at the length of its bytes. The fourth pins DATA.BIN to
    // sector 40, byte 81920 of the image, because the raw-range and Getstat tests name that
    // position.
    const std::vector<FixtureIsoFile> files = {
        {"PSP_GAME/USRDIR/DATA.BIN", data, 0, kDataSector},
        {"README.TXT", {'h', 'e', 'l', 'l', 'o'}, 0, 0},
        // A file whose name reads as a raw sector range that lies off the disc.
        {"sce_lbn0x10_size0x10000000", {'l', 'i', 't'}, 0, 0},
    };
    const std::string iso = dir / "disc.iso";
    ASSERT_TRUE(fixture_write_iso(iso, files));
    // The mount's own output is captured and dropped so that it stays out of the test log.
    capture_stderr([&] { capture_stdout([&] { ASSERT_EQ(iso_mount(iso.c_str()), 1); }); });
    image_size = iso_image_size();
    // After the reset the first open gets descriptor 3, which many expected log lines spell out.
    // Tracing must be on as well, since those lines are what the tests compare.
    fileio_reset();
    hle_set_trace(1);
    m.ctx.ra() = kCaller;
  }
  void TearDown() override {
    fileio_reset();
    hle_trace_reset();
  }

  // Fills the registers in argument order. There is room for six arguments and no check for more.
  // A register that gets no argument keeps what an earlier call left in it, so a call with a short
  // list must not depend on the rest.
  u32 invoke(RecompFn fn, std::initializer_list<u32> args) {
    static const GuestReg regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1};
    int i = 0;
    for (u32 a : args) m.ctx.r[regs[i++]] = a;
    fn(&m.ctx, m.ram);
    return m.ctx.v0();
  }
  // Each helper returns v0 and leaves the log of the call in `out`.
  std::string out;
  // `out` is replaced on every call, so check a log line before using the next helper. Only stdout
  // is captured; the console test captures stderr itself.
  u32 call(RecompFn fn, std::initializer_list<u32> args) {
    u32 v0 = 0;
    out = capture_stdout([&] { v0 = invoke(fn, args); });
    return v0;
  }
  // Overwrites the string at kPathAddr. The flag value 1 is what open lines print as 00000001.
  u32 open(const std::string& path) {
    m.poke_str(kPathAddr, path);
    return call(hle_sceIoOpen, {kPathAddr, 1, 0777});
  }
  u32 read(u32 fd, u32 n, u32 addr = kBufAddr) { return call(hle_sceIoRead, {fd, addr, n}); }
  u32 close(u32 fd) { return call(hle_sceIoClose, {fd}); }
  s64 seek(u32 fd, s64 offset, u32 whence) {
    // A 64-bit argument starts at an even register, so a1 is passed as a filler 0, the offset's
    // low and high words go in a2 and a3, and whence lands in t0. The result comes back with its
    // low word in v0 and its high word in v1.
    const u32 lo = call(hle_sceIoLseek, {fd, 0, u32(u64(offset)), u32(u64(offset) >> 32), whence});
    return s64(u64(lo) | u64(m.ctx.v1()) << 32);
  }
  // Results are stored as 64 bits with the low word first, so a stored -1 sets both words to all
  // ones.
  s64 result_at(u32 addr = kResultAddr) { return s64(u64(m.peek<u32>(addr)) | u64(m.peek<u32>(addr + 4)) << 32); }
  std::vector<u8> guest_bytes(u32 addr, size_t n) {
    std::vector<u8> v(n);
    guest_read(m.ram, addr, v.data(), n);
    return v;
  }
  // The range must lie inside the data: from + n may be at most kDataSize.
  std::vector<u8> data_slice(size_t from, size_t n) {
    return std::vector<u8>(data.begin() + long(from), data.begin() + long(from + n));
  }
};

TEST_F(FileIo, OpenReadSeekClose) {
  // Times are compared as differences, so the clock's value at the start of a test does not
  // matter.
  const u64 t0 = threadman_now_us();
  const u32 fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_EQ(fd, 3u);
  EXPECT_EQ(out,
            "[hle] sceIoOpen(\"disc0:/PSP_GAME/USRDIR/DATA.BIN\", 00000001) -> fd=3 (150000 bytes) [from 08812344]\n");
  EXPECT_EQ(m.ctx.v1(), 0u);

  EXPECT_EQ(read(fd, 1000), 1000u);
  EXPECT_EQ(out, "[hle] sceIoRead(fd=3, 1000) -> 1000\n");
  EXPECT_EQ(guest_bytes(kBufAddr, 1000), data_slice(0, 1000));
  // A synchronous read is charged at 1400000 bytes a second, rounded down: 1000 bytes cost 714 us.
  EXPECT_EQ(threadman_now_us() - t0, 1000u * 1000000 / 1400000);

  // A read across the end returns what is left and stops there; the next returns 0 and
  // charges nothing.
  EXPECT_EQ(seek(fd, -30, 2), s64(kDataSize - 30));
  EXPECT_EQ(read(fd, 100), 30u);
  EXPECT_EQ(guest_bytes(kBufAddr, 30), data_slice(kDataSize - 30, 30));
  // A move of 0 from the current position just reports it, here proving that the short read
  // advanced by 30 bytes and not by the 100 asked for.
  EXPECT_EQ(seek(fd, 0, 1), s64(kDataSize));
  const u64 t1 = threadman_now_us();
  EXPECT_EQ(read(fd, 100), 0u);
  EXPECT_EQ(threadman_now_us(), t1);

  EXPECT_EQ(close(fd), 0u);
  EXPECT_EQ(out, "[hle] sceIoClose(fd=3) [from 08812344]\n");
  EXPECT_EQ(read(fd, 10), kBadFd);
  EXPECT_EQ(out, "[hle] sceIoRead(fd=3): bad descriptor\n");
  EXPECT_EQ(close(fd), kBadFd);
  EXPECT_EQ(out, "[hle] sceIoClose(fd=3): bad descriptor\n");
  // The error code is only 32 bits wide: v1 is 0, so the combined value is the positive
  // 0x80010009. A refused seek on an open file returns -1 in both words instead.
  EXPECT_EQ(seek(fd, 0, 0), s64(kBadFd));
}

// disc0: and umd0: name the same disc. The slash after the device may be missing or repeated and
// letter case is ignored, but a name without a device is not looked up on the disc.
TEST_F(FileIo, DevicePrefixesAndNames) {
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"disc0:/README.TXT", true},   {"umd0:/README.TXT", true},   {"disc0:README.TXT", true},
      {"disc0:///readme.txt", true}, {"ms0:/README.TXT", false},   {"README.TXT", false},
      {"disc0:/NOPE.TXT", false},    {"host0:/README.TXT", false}, {"disc1:/README.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const u32 fd = open(c.path);
    if (c.found) {
      ASSERT_LT(s32(fd), 0x40000000);
      EXPECT_EQ(read(fd, 10), 5u);
      EXPECT_EQ(guest_bytes(kBufAddr, 5), (std::vector<u8>{'h', 'e', 'l', 'l', 'o'}));
      close(fd);
    } else {
      EXPECT_EQ(fd, kNotFound);
      EXPECT_EQ(out, "[hle] sceIoOpen(\"" + std::string(c.path) + "\", 00000001) -> NOT FOUND\n");
    }
  }
}

TEST_F(FileIo, RawSectorPaths) {
  const std::string range_line = "[hle] sce_lbn path \"";
  // A path of this form can end in three ways: its range lies on the disc and opens directly, its
  // range is logged as out of range and the text is then tried as a file name, or its numbers do
  // not parse and it is treated as a name without that log line.
  struct Case {
    const char* path;
    s64 size;         // -1: not found
    s64 disc_offset;  // where the bytes come from
    bool logs_range;
  } cases[] = {
      {"disc0:/sce_lbn0x10_size0x800", 2048, 0x8000, false},
      {"umd0:sce_lbn16_size2048", 2048, 0x8000, false},
      {"disc0:/sce_lbn020_size04000", 2048, 0x8000, false},              // octal
      {"disc0:/sce_lbn0x28_size100;1", 100, kDataSector * 2048, false},  // the rest is ignored
      {"disc0:/sce_lbn0_size0", 0, 0, false},
      // Off the disc: looked up as a name; this one exists under its literal name.
      {"disc0:/sce_lbn0x10_size0x10000000", 3, -1, true},
      {"disc0:/sce_lbn0x10_size0x20000000", -1, 0, true},
      {"disc0:/sce_lbn0xFFFFFFFFFFFFFFFF_size1", -1, 0, true},  // top bit set
      {"disc0:/sce_lbn1_size-1", -1, 0, true},
      {"disc0:/sce_lbn0x20000000000000_size0x800", -1, 0, true},  // sector x 2048 wraps to 0
      {"disc0:/sce_lbn0x7FFFFFFFFFFFFFFF_size1", -1, 0, true},
      {"disc0:/sce_lbn0x3FFFFFFFFFFFF_size0x7FFFFFFFFFFFFFFF", -1, 0, true},
      {"disc0:/sce_lbn_size1", -1, 0, false},  // no number: a plain name
      {"disc0:/sce_lbn0x10size1", -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const u32 fd = open(c.path);
    EXPECT_EQ(out.find(range_line) != std::string::npos, c.logs_range) << out;
    if (c.size < 0) {
      EXPECT_EQ(fd, kNotFound);
      continue;
    }
    ASSERT_LT(s32(fd), 0x40000000) << out;
    EXPECT_EQ(fileio_find(s32(fd))->size, c.size);
    // The literal-name case has offset -1 because its bytes do not come from the range, and an
    // empty range has nothing to compare.
    if (c.disc_offset >= 0 && c.size > 0) {
      // Asks for more than any range compared here holds, so the count returned shows that the
      // read ends with the range and does not run on into the next sectors.
      EXPECT_EQ(read(fd, 4096), u32(c.size));
      std::vector<u8> want(size_t(c.size));
      // Reads the expected bytes straight from the image, past the descriptor layer under test.
      ASSERT_EQ(iso_pread(c.disc_offset, want.data(), u32(c.size)), 1);
      EXPECT_EQ(guest_bytes(kBufAddr, size_t(c.size)), want);
    }
    close(fd);
  }
  // Sector 16 starts at 16 x 2048 = 32768, and adding 0x20000000 = 536870912 gives the end,
  // 536903680.
  open("disc0:/sce_lbn0x10_size0x20000000");
  EXPECT_NE(out.find("[hle] sce_lbn path \"sce_lbn0x10_size0x20000000\" asks for bytes 32768..536903680 of a " +
                     std::to_string(image_size) + "-byte image -- out of range\n"),
            std::string::npos)
      << out;
  // Exactly to the last byte of the disc is in range.
  const std::string last = "disc0:/sce_lbn0_size" + std::to_string(image_size);
  EXPECT_LT(s32(open(last)), 0x40000000);
}

// A target beyond the end is clamped to the size, while one before the start is refused with -1
// and leaves the position alone. With 150000 bytes, 10 past the end gives 150000, and -150001 from
// the end is refused.
TEST_F(FileIo, SeekEdges) {
  const u32 fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  const s64 size = kDataSize;
  struct Case {
    s64 start;  // position before the seek
    s64 offset;
    u32 whence;
    s64 result;  // -1: refused, the position stays at start
  } cases[] = {
      {0, -1, 1, -1},
      {0, 100, 0, 100},
      {100, -50, 1, 50},
      {0, 10, 2, size},  // past the end stops at the end
      {0, -10, 2, size - 10},
      {0, -10, 7, size - 10},  // any other whence counts from the end
      {0, size + 1, 0, size},
      {0, -size - 1, 2, -1},
      {0, -1, 0, -1},
      {5, 0, 1, 5},
      // 64-bit edges: the sum never wraps.
      {size, INT64_MAX, 1, size},
      {0, INT64_MIN, 2, -1},
      {size, INT64_MIN, 1, -1},
      {0, INT64_MAX, 0, size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.whence);
    // Each case first sets its own start with an absolute seek, so no case depends on where the
    // one before it stopped.
    ASSERT_EQ(seek(fd, c.start, 0), c.start);
    EXPECT_EQ(seek(fd, c.offset, c.whence), c.result);
    EXPECT_EQ(fileio_find(s32(fd))->position, c.result < 0 ? c.start : c.result);
  }
  // The last case leaves the position at the end, from where a step of -1 would succeed; going
  // back to 0 makes the next seek a refused one.
  seek(fd, 0, 0);
  seek(fd, -1, 1);
  EXPECT_EQ(out, "[hle] sceIoLseek(fd=3, -1, whence=1) -> -1\n");
  EXPECT_EQ(m.ctx.v0(), 0xFFFFFFFFu);
  EXPECT_EQ(m.ctx.v1(), 0xFFFFFFFFu);
  EXPECT_EQ(seek(99, 0, 0), s64(kBadFd));
  EXPECT_EQ(out, "[hle] sceIoLseek(fd=99): bad descriptor\n");
}

TEST_F(FileIo, AsyncCompletesOnTheEmulatedClock) {
  const u32 fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  const u64 t0 = threadman_now_us();
  // The bytes are copied and the position moves at the call itself; only the completion is
  // delayed.
  EXPECT_EQ(call(hle_sceIoReadAsync, {fd, kBufAddr, 140000}), 0u);
  EXPECT_EQ(out, "[hle] sceIoReadAsync(fd=3, buf=08a00000, 140000) -> 140000 queued\n");
  EXPECT_EQ(threadman_now_us(), t0);                                // nothing charged at the call
  EXPECT_EQ(guest_bytes(kBufAddr, 140000), data_slice(0, 140000));  // the data is there at once

  // A marker value, so that a poll which is still pending can be seen not to write to the result
  // address.
  m.poke<u32>(kResultAddr, 0xAAAAAAAA);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd, kResultAddr}), 1u);
  // 140000 bytes take 100000 us at the read rate, plus a fixed 120000 us, which makes 220000. One
  // microsecond earlier the poll still returns 1.
  threadman_advance_us(219999);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd, kResultAddr}), 1u);
  EXPECT_EQ(m.peek<u32>(kResultAddr), 0xAAAAAAAAu);
  threadman_advance_us(1);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(out, "[hle] sceIoPollAsync(fd=3) -> ready, result 140000\n");
  EXPECT_EQ(result_at(), 140000);
  // Collected: polling again stores the last result again.
  m.poke<u32>(kResultAddr, 0);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(result_at(), 140000);

  // Waiting charges the rest of the time; the read stops at the end of the file.
  const u64 t1 = threadman_now_us();
  // Asks for 1048576 bytes with 10000 left in the file.
  EXPECT_EQ(call(hle_sceIoReadAsync, {fd, kBufAddr, 0x100000}), 0u);
  EXPECT_EQ(call(hle_sceIoWaitAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(out, "");
  // The charge follows the bytes delivered and not the bytes requested: 7142 us for 10000 bytes
  // plus 120000 gives 127142.
  EXPECT_EQ(threadman_now_us() - t1, 10000ull * 1000000 / 1400000 + 120000);
  EXPECT_EQ(result_at(), 10000);
  // Waiting for nothing pending neither charges nor changes the result.
  EXPECT_EQ(call(hle_sceIoWaitAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(threadman_now_us() - t1, 10000ull * 1000000 / 1400000 + 120000);

  // A seek completes 120,000 us later with the new position, or -1.
  EXPECT_EQ(call(hle_sceIoLseekAsync, {fd, 0, 1234, 0, 0}), 0u);
  // The position changes at once; only the report of it waits for the clock.
  EXPECT_EQ(fileio_find(s32(fd))->position, 1234);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd, kResultAddr}), 1u);
  EXPECT_EQ(call(hle_sceIoWaitAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(result_at(), 1234);
  // Both offset words are all ones, which is -1 from the start. The call itself still returns 0,
  // and the refusal appears only in the stored result.
  EXPECT_EQ(call(hle_sceIoLseekAsync, {fd, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0}), 0u);
  EXPECT_EQ(call(hle_sceIoWaitAsync, {fd, kResultAddr}), 0u);
  EXPECT_EQ(result_at(), -1);
  EXPECT_EQ(fileio_find(s32(fd))->position, 1234);

  // An asynchronous open: the result is the descriptor; a result address of 0 stores nothing.
  m.poke_str(kPathAddr, "disc0:/README.TXT");
  // The descriptor number is returned immediately and delivered again as the asynchronous result
  // once the 120000 us have passed.
  const u32 fd2 = call(hle_sceIoOpenAsync, {kPathAddr, 1});
  EXPECT_EQ(fd2, 4u);
  EXPECT_EQ(out, "[hle] sceIoOpenAsync(\"disc0:/README.TXT\") -> fd=4 (ready in 120000 us)\n");
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd2, 0}), 1u);
  threadman_advance_us(120000);
  EXPECT_EQ(call(hle_sceIoPollAsync, {fd2, kResultAddr}), 0u);
  EXPECT_EQ(result_at(), 4);
  m.poke_str(kPathAddr, "disc0:/NOPE");
  // A missing file fails at the call, with no descriptor left to poll.
  EXPECT_EQ(call(hle_sceIoOpenAsync, {kPathAddr, 1}), kNotFound);
  EXPECT_EQ(out, "[hle] sceIoOpenAsync(\"disc0:/NOPE\") -> NOT FOUND\n");

  // Descriptor 77 was never opened; all four calls must refuse it whatever the other arguments
  // hold.
  for (RecompFn f : {hle_sceIoReadAsync, hle_sceIoLseekAsync, hle_sceIoPollAsync, hle_sceIoWaitAsync})
    EXPECT_EQ(call(f, {77, kResultAddr, 0, 0, 0}), kBadFd);
}

TEST_F(FileIo, PatchFolderReplacesAndAddsFiles) {
  const std::string patch = dir / "patch";
  ScopedEnv env("KESTRIN_DISC_PATCH", patch.c_str());
  fixture_write_file(patch + "/extra/only_here.dat", std::string("patched only"));
  fixture_write_file(patch + "/readme.TXT", std::string("replaced!"));
  fixture_write_file(patch + "/sce_lbn0x10_size0x800.bin", std::string("raw replacement"));

  u32 fd = open("disc0:/EXTRA/ONLY_HERE.DAT");  // case-insensitive in the folder
  ASSERT_EQ(fd, 3u);
  EXPECT_EQ(read(fd, 100), 12u);
  EXPECT_EQ(m.peek_str(kBufAddr, 12), "patched only");
  const u64 t0 = threadman_now_us();
  EXPECT_EQ(seek(fd, 8, 0), 8);
  EXPECT_EQ(read(fd, 100), 4u);
  EXPECT_EQ(m.peek_str(kBufAddr, 4), "only");
  // Only the read is charged, 4 bytes for 2 us; the seek before it costs nothing.
  EXPECT_EQ(threadman_now_us() - t0, 4u * 1000000 / 1400000);

  fd = open("disc0:/README.TXT");
  EXPECT_NE(out.find("[disc] patched README.TXT is 9 bytes, the game asked for 5 -- reads will be short\n"),
            std::string::npos)
      << out;
  // All 9 bytes arrive, so the descriptor takes its size from the replacement and not from the
  // 5-byte file on the disc.
  EXPECT_EQ(read(fd, 100), 9u);
  EXPECT_EQ(m.peek_str(kBufAddr, 9), "replaced!");

  fd = open("disc0:/sce_lbn0x10_size0x800");
  // A raw range is replaced by a file with the range's name plus ".bin". Its 15 bytes set the
  // size, not the 2048 in the path.
  EXPECT_EQ(fileio_find(s32(fd))->size, 15);
  EXPECT_EQ(read(fd, 100), 15u);
  EXPECT_EQ(m.peek_str(kBufAddr, 15), "raw replacement");

  // A disc file without a replacement still comes from the disc.
  fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_EQ(read(fd, 64), 64u);
  EXPECT_EQ(guest_bytes(kBufAddr, 64), data_slice(0, 64));
}

TEST_F(FileIo, ShortReplacementIsAnIoError) {
  const std::string patch = dir / "patch";
  ScopedEnv env("KESTRIN_DISC_PATCH", patch.c_str());
  fixture_write_file(patch + "/shrinks.bin", std::vector<u8>(100, 1));
  const u32 fd = open("disc0:/shrinks.bin");
  // The file must shrink after the open, because the descriptor keeps the size it saw then. It
  // still believes in 100 bytes while the folder now holds 50.
  fs::resize_file(patch + "/shrinks.bin", 50);
  const u64 t0 = threadman_now_us();
  EXPECT_EQ(read(fd, 100), kIoError);
  EXPECT_EQ(out, "[hle] sceIoRead(fd=3, 100) -> -1\n");
  // A failed read charges no time and leaves the position where it was, so the caller can try
  // again from the same place.
  EXPECT_EQ(threadman_now_us(), t0);
  EXPECT_EQ(fileio_find(s32(fd))->position, 0);
  // The asynchronous read reports the error at the call and leaves nothing pending for a later
  // poll or wait.
  EXPECT_EQ(call(hle_sceIoReadAsync, {fd, kBufAddr, 100}), kIoError);
  EXPECT_EQ(fileio_find(s32(fd))->async_pending, 0u);
  // A request that fits in what is really there still succeeds on the same descriptor.
  EXPECT_EQ(read(fd, 50), 50u);
}

TEST_F(FileIo, DumpFolderCopiesEachFileOnce) {
  const std::string dump = dir / "dump";
  // The folders have to exist beforehand: the dump writes files but makes no directories, as the
  // last part of this test shows.
  fs::create_directories(dump + "/PSP_GAME/USRDIR");
  ScopedEnv env("KESTRIN_DISC_DUMP", dump.c_str());

  u32 fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_NE(out.find("[disc] dumped " + dump + "/PSP_GAME/USRDIR/DATA.BIN (150000 bytes)\n"), std::string::npos) << out;
  // The open alone copies the whole file; no read has happened yet.
  EXPECT_EQ(slurp(dump + "/PSP_GAME/USRDIR/DATA.BIN"), std::string(data.begin(), data.end()));
  close(fd);

  // An existing copy is left alone.
  fixture_write_file(dump + "/PSP_GAME/USRDIR/DATA.BIN", std::string("mine"));
  open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_EQ(out.find("[disc] dumped"), std::string::npos);
  EXPECT_EQ(slurp(dump + "/PSP_GAME/USRDIR/DATA.BIN"), "mine");

  // Raw ranges are dumped under their name with ".bin".
  open("disc0:/sce_lbn0x10_size0x800");
  EXPECT_EQ(fs::file_size(dump + "/sce_lbn0x10_size0x800.bin"), 2048u);

  // A folder that does not exist is reported; the open still works.
  fs::remove_all(dump);
  // Only the top folder comes back, without PSP_GAME/USRDIR, so the copy has nowhere to go.
  fs::create_directories(dump);
  fd = open("disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_LT(s32(fd), 0x40000000);
  EXPECT_NE(out.find("[disc] cannot write " + dump + "/PSP_GAME/USRDIR/DATA.BIN -- does the directory exist?\n"),
            std::string::npos)
      << out;
  // Empty files are not dumped.
  open("disc0:/sce_lbn0_size0");
  EXPECT_FALSE(fs::exists(dump + "/sce_lbn0_size0.bin"));
}

// A raw range accepts any text after its numbers, so the disc path can hold "/" and ".."
// while the range itself is on the disc. Neither folder may lead outside itself.
TEST_F(FileIo, GuestPathsNeverLeaveTheFolders) {
  // Both folders sit one level down, in "a", so that a path climbing out of them still lands
  // inside the temporary directory, where the listings below can see it.
  const std::string patch = dir / "a/patch";
  const std::string dump = dir / "a/dump";
  fs::create_directories(patch);
  fs::create_directories(dump);
  // Bait for the first three paths: from the patch folder, "sce_lbn.../../../escaped" with ".bin"
  // added would resolve to exactly this file.
  fixture_write_file(dir / "a/escaped.bin", std::string("outside"));
  fixture_write_file(dir / "secret.txt", std::string("outside"));
  ScopedEnv p("KESTRIN_DISC_PATCH", patch.c_str());
  ScopedEnv d("KESTRIN_DISC_DUMP", dump.c_str());

  // The names are listed before any open, so a file created anywhere under the temporary directory
  // makes the two lists differ. They do not cover contents, so the bait file is read again at the
  // end.
  const auto before = [&] {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) v.push_back(e.path().string());
    return v;
  }();
  for (const char* path :
       {"disc0:/sce_lbn0x10_size0x800/../../escaped", "disc0:/sce_lbn0x10_size0x800/../../../a/escaped",
        "disc0:/sce_lbn0x10_size0x800\\..\\..\\escaped", "disc0:/../secret.txt", "disc0:/PSP_GAME/../../secret.txt",
        "disc0:/./README.TXT"}) {
    SCOPED_TRACE(path);
    const u32 fd = open(path);
    // Some of these paths do not open at all, which is also acceptable; for those only the
    // unchanged folders count.
    if (s32(fd) >= 0) {
      // Opened from the disc, never from the outside file.
      EXPECT_TRUE(fileio_find(s32(fd))->from_disc);
      EXPECT_NE(out.find("ignored there"), std::string::npos) << out;
      close(fd);
    }
  }
  std::vector<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) after.push_back(e.path().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(slurp(dir / "a/escaped.bin"), "outside");
}

TEST_F(FileIo, OverlongPathsAreRefusedNotCut) {
  // 255 characters in all: opens.
  const std::string prefix = "disc0:/";
  // 7 characters of prefix, 238 slashes and 10 of name make 255. The extra slashes are harmless
  // because repeated ones count as one.
  const std::string fits = prefix + std::string(255 - prefix.size() - 10, '/') + "README.TXT";
  ASSERT_EQ(fits.size(), 255u);
  EXPECT_EQ(open(fits), 3u);
  EXPECT_STREQ(fileio_find(3)->path, fits.c_str());

  // The same name with more after it: its first 255 (or 511) characters name a file, the
  // whole does not.
  const std::string dump = dir / "dump";
  fs::create_directories(dump);
  ScopedEnv d("KESTRIN_DISC_DUMP", dump.c_str());
  // Totals of 256, 555 and 2255 characters: just over the limit, past 511, and far beyond both.
  for (size_t extra : {1u, 300u, 2000u}) {
    const std::string longer = fits + std::string(extra, 'X');
    EXPECT_EQ(open(longer), kNotFound);
    EXPECT_NE(out.find("path longer than 255 characters, refused"), std::string::npos) << out;
    m.poke_str(kPathAddr, longer);
    EXPECT_EQ(call(hle_sceIoGetstat, {kPathAddr, kResultAddr}), kNotFound);
  }
  // A refused path must not leave a copy in the dump folder under a shortened name either.
  EXPECT_TRUE(fs::is_empty(dump));
}

TEST_F(FileIo, ConsoleOutput) {
  EXPECT_EQ(call(hle_sceKernelStdin, {}), 64u);
  EXPECT_EQ(call(hle_sceKernelStdout, {}), 65u);
  EXPECT_EQ(call(hle_sceKernelStderr, {}), 66u);

  // Every line gets the "[guest] " prefix, and a last line without a newline is given one. A
  // newline at the very end does not start another, empty line.
  struct Case {
    std::string bytes;
    std::string printed;
  } cases[] = {
      {"a\nb", "[guest] a\n[guest] b\n"},
      {"line\n", "[guest] line\n"},
      {"\n\n", "[guest] \n[guest] \n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    m.poke_bytes(kBufAddr, c.bytes.data(), c.bytes.size());
    u32 v0 = 0;
    // Descriptor 65 prints to stdout and 66 to stderr, so each write is captured on its own
    // stream.
    EXPECT_EQ(capture_stdout([&] { v0 = invoke(hle_sceIoWrite, {65, kBufAddr, u32(c.bytes.size())}); }), c.printed);
    EXPECT_EQ(v0, c.bytes.size());
    EXPECT_EQ(capture_stderr([&] { v0 = invoke(hle_sceIoWrite, {66, kBufAddr, u32(c.bytes.size())}); }), c.printed);
    EXPECT_EQ(v0, c.bytes.size());
  }
  // Bytes are taken with the address masked: a buffer at the end of guest memory wraps.
  m.poke<u8>(0x1FFFFFFF, 'y');
  m.poke<u8>(0, 'z');
  // The second byte's address, 0x20000000, masks to 0, so the "z" comes from the start of guest
  // memory.
  EXPECT_EQ(capture_stdout([&] { invoke(hle_sceIoWrite, {65, 0x1FFFFFFF, 2}); }), "[guest] yz\n");

  const u32 fd = open("disc0:/README.TXT");
  // An open disc file answers a write with the read-only code, while standard input and unknown
  // numbers count as bad descriptors.
  EXPECT_EQ(call(hle_sceIoWrite, {fd, kBufAddr, 1}), kReadOnly);
  EXPECT_EQ(call(hle_sceIoWrite, {64, kBufAddr, 1}), kBadFd);
  EXPECT_EQ(call(hle_sceIoWrite, {99, kBufAddr, 1}), kBadFd);
  // Reads look only at open files.
  EXPECT_EQ(read(64, 1), kBadFd);
}

TEST_F(FileIo, DescriptorTableLimits) {
  std::vector<u32> fds;
  for (int i = 0; i < 64; ++i) fds.push_back(open("disc0:/README.TXT"));
  for (int i = 0; i < 64; ++i) ASSERT_LT(s32(fds[size_t(i)]), 0x40000000) << i;
  // With the 64 descriptors above still held, a further open gives the same code and log line as a
  // missing file, so a guest cannot tell the two apart.
  EXPECT_EQ(open("disc0:/README.TXT"), kNotFound);
  EXPECT_EQ(out, "[hle] sceIoOpen(\"disc0:/README.TXT\", 00000001) -> NOT FOUND\n");
  EXPECT_EQ(close(fds[10]), 0u);
  const u32 again = open("disc0:/README.TXT");
  EXPECT_LT(s32(again), 0x40000000);
  // Numbers are never reused, and never those of the console.
  for (u32 f : fds) EXPECT_NE(again, f);
  // fds[10] is already closed, so its second close is merely refused. As numbers are not reused,
  // it cannot close `again` by mistake.
  for (u32 f : fds) close(f);
  close(again);
  for (int i = 0; i < 10; ++i) {
    const u32 fd = open("disc0:/README.TXT");
    EXPECT_TRUE(fd < 64 || fd > 66) << fd;
    EXPECT_EQ(read(fd, 5), 5u);
    close(fd);
  }
}

TEST_F(FileIo, GetstatRenameDevctl) {
  // Fills 96 bytes with a marker. The call writes the first 88, zeros included, and the marker
  // still standing at offset 88 shows that it stops there.
  for (u32 i = 0; i < 96; i += 4) m.poke<u32>(kResultAddr + i, 0xEEEEEEEE);
  m.poke_str(kPathAddr, "disc0:/PSP_GAME/USRDIR/DATA.BIN");
  EXPECT_EQ(call(hle_sceIoGetstat, {kPathAddr, kResultAddr}), 0u);
  EXPECT_EQ(out, "[hle] sceIoGetstat(\"disc0:/PSP_GAME/USRDIR/DATA.BIN\") -> 150000 bytes\n");
  EXPECT_EQ(m.peek<u32>(kResultAddr + 0), 0x21FFu);
  EXPECT_EQ(m.peek<u32>(kResultAddr + 4), 0x20u);
  EXPECT_EQ(result_at(kResultAddr + 8), s64(kDataSize));
  for (u32 i = 16; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(kResultAddr + i), 0u) << i;
  EXPECT_EQ(m.peek<u32>(kResultAddr + 64), kDataSector);
  for (u32 i = 68; i < 88; i += 4) EXPECT_EQ(m.peek<u32>(kResultAddr + i), 0u) << i;
  EXPECT_EQ(m.peek<u32>(kResultAddr + 88), 0xEEEEEEEEu);
  // A result address of 0 still succeeds, which lets a caller ask only whether the file exists.
  EXPECT_EQ(call(hle_sceIoGetstat, {kPathAddr, 0}), 0u);

  // Neither raw ranges nor other devices nor the patch folder.
  const std::string patch = dir / "patch";
  ScopedEnv env("KESTRIN_DISC_PATCH", patch.c_str());
  fixture_write_file(patch + "/ONLY.TXT", std::string("x"));
  // All three are refused here, although open accepts raw ranges and files that exist only in the
  // patch folder.
  for (const char* p : {"disc0:/sce_lbn0x10_size0x800", "ms0:/README.TXT", "disc0:/ONLY.TXT"}) {
    m.poke_str(kPathAddr, p);
    EXPECT_EQ(call(hle_sceIoGetstat, {kPathAddr, kResultAddr}), kNotFound) << p;
    EXPECT_EQ(out, "[hle] sceIoGetstat(\"" + std::string(p) + "\") -> NOT FOUND\n");
  }

  m.poke_str(kPathAddr, "disc0:/README.TXT");
  m.poke_str(kPath2Addr, "disc0:/OTHER.TXT");
  EXPECT_EQ(call(hle_sceIoRename, {kPathAddr, kPath2Addr}), kReadOnly);
  EXPECT_EQ(out, "[hle] sceIoRename(\"disc0:/README.TXT\", \"disc0:/OTHER.TXT\") on a read-only device\n");

  m.poke_str(kPathAddr, "umd0:");
  m.poke<u32>(kResultAddr, 0x12345678);
  EXPECT_EQ(call(hle_sceIoDevctl, {kPathAddr, 0x01F20002, 0, 0, kResultAddr, 4}), 0u);
  EXPECT_EQ(out, "[hle] sceIoDevctl(\"umd0:\", cmd=01f20002)\n");
  // The command reports success but leaves the output buffer, passed in the fifth argument, as it
  // was.
  EXPECT_EQ(m.peek<u32>(kResultAddr), 0x12345678u);
}

TEST_F(FileIo, WatchedStringOnOpenLines) {
  constexpr u32 kWatch = 0x08950000;
  m.poke_str(kWatch, "HANGAR");
  ScopedEnv env("KESTRIN_WATCH_STR", "0x08950000");
  open("disc0:/README.TXT");
  EXPECT_EQ(out, "[hle] sceIoOpen(\"disc0:/README.TXT\", 00000001) -> fd=3 (5 bytes) [from 08812344] want=HANGAR\n");
  // Read once: the string at the address is shown as it is now.
  m.poke_str(kWatch, "TOWER");
  // Changing the variable after the first open has no effect: the address is kept, while the text
  // there is read again for each line.
  setenv("KESTRIN_WATCH_STR", "0", 1);
  open("disc0:/README.TXT");
  EXPECT_EQ(out, "[hle] sceIoOpen(\"disc0:/README.TXT\", 00000001) -> fd=4 (5 bytes) [from 08812344] want=TOWER\n");
}

TEST_F(FileIo, QuietSilencesEveryLine) {
  // Turning the trace off silences the "[disc]" messages as well as the "[hle]" ones; the calls
  // themselves work as before.
  hle_set_trace(0);
  const std::string dump = dir / "dump";
  ScopedEnv d("KESTRIN_DISC_DUMP", dump.c_str());  // missing folder: would log "cannot write"
  EXPECT_EQ(open("disc0:/README.TXT"), 3u);
  EXPECT_EQ(out, "");
  EXPECT_EQ(read(3, 5), 5u);
  EXPECT_EQ(out, "");
}

}  // namespace
