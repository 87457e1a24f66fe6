// The asynchronous file object on the runtime's asynchronous I/O and a disc image: completions
// with their results, a negative completion, a failed poll and the re-issue of the last
// request, and the retry with nothing issued.
#include <string>
#include <vector>

#include "game/sound/stream/async_file.h"
#include <functional>

#include "runtime/core/threadman.h"
#include "tests/game/sound/sound_fixture.h"
#include "tests/support/registration.h"
#include "tools/fixtures/iso_writer.h"

namespace {

// Drives the sound file functions, which all work on one global object. A call issues a request
// and records it there, and later polls report 1 while busy, 0 when done or a negative completion,
// with the value stored through the result pointer. When the poll itself fails, the object marks a
// retry and the next poll issues the recorded request again. Some tests run on a game thread over
// a real disc image, so that delays let requests finish; others fake the I/O calls and need no
// thread.
constexpr u32 kPath = 0x08100000;
constexpr u32 kBuffer = 0x08110000;
constexpr u32 kResult = 0x08120000;
constexpr u32 kSettleUs = 200000;  // longer than any request here takes

class AsyncFile : public SoundTest {
 protected:
  AsyncFile() {
    std::vector<u8> data(5000);
    // Each byte tells its position modulo 256, so a read from the wrong place shows. Byte 4097
    // holds 4097 * 7 = 28679, which is 7 in the low byte.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7);
    EXPECT_TRUE(fixture_write_iso(dir / "disc.iso", {{"PSP_GAME/USRDIR/SOUND/VOICE.BIN", data}}));
    m.use_os(dir / "disc.iso");
    m.poke_str(kPath, "disc0:/PSP_GAME/USRDIR/SOUND/VOICE.BIN");
    // The object must be constructed before use: this sets the retry switch to 1, the fd to -1 and
    // the request to none.
    SndFile_GlobalCtor(g());
  }
  // Runs the body on a game thread, which it needs in order to wait with sceKernelDelayThread.
  // Bodies may capture locals by reference, as the threads run inside this call.
  void on_thread(std::function<void(Game)> body) {
    const u32 fn = m.function<void(u32, u32)>("main", [body](Game g, u32, u32) { body(g); });
    m.start_thread("main", fn, 0x20);
    threadman_run();  // not through run_threads: failures on the threads stay visible
  }
  SndAsyncFileP file() { return g_SndAsyncFile.ptr(); }
  Ptr<s64> result() { return Ptr<s64>(kResult); }
  TempDir dir;
};

TEST_F(AsyncFile, ConstructedForRetries) {
  EXPECT_EQ(file()->retry_switch, 1u);
  EXPECT_EQ(file()->fd, -1);
  EXPECT_EQ(file()->request, kSndFileNone);
  SndFile_SetRetry(g(), 0);
  EXPECT_EQ(file()->retry_switch, 0u);
  SndFile_GlobalDtor(g());
  EXPECT_EQ(file()->retry_switch, 0u) << "the destructor does nothing";
}

TEST_F(AsyncFile, CompletionsAndTheirResults) {
  on_thread([&](Game g) {
    const s32 fd = SndFile_Open(g, Ptr<const char>(kPath), 1, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file()->request, kSndFileOpen);
    EXPECT_EQ(m.peek_str(file().at(&SndAsyncFile::path).addr()), m.peek_str(kPath));
    EXPECT_EQ(file()->open_flags, 1u);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 1) << "busy until the open is ready";
    os::sceKernelDelayThread(g, kSettleUs);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 0);
    // An open completes with the descriptor as its result.
    EXPECT_EQ(*result(), fd);

    // The 0 only says that the seek was issued; the new position arrives through the poll.
    EXPECT_EQ(SndFile_Seek(g, fd, 4096, 0), 0);
    EXPECT_EQ(file()->request, kSndFileSeek);
    EXPECT_EQ(file()->offset, 4096);
    os::sceKernelDelayThread(g, kSettleUs);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 0);
    EXPECT_EQ(*result(), 4096);

    // Asks for more than is left: 5000 - 4096 = 904 bytes are read, and that is no error.
    EXPECT_EQ(SndFile_Read(g, fd, kBuffer, 2000), 0);
    os::sceKernelDelayThread(g, kSettleUs);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 0);
    EXPECT_EQ(*result(), 904) << "what the file holds past the position";
    EXPECT_EQ(m.peek<u8>(kBuffer + 1), static_cast<u8>(4097 * 7));

    // A seek before the start completes with -1.
    EXPECT_EQ(SndFile_Seek(g, fd, -10, 0), 0);
    os::sceKernelDelayThread(g, kSettleUs);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), -1);
    EXPECT_EQ(*result(), -1);
  });
}

TEST_F(AsyncFile, AFailedPollReissuesTheLastRequestOnce) {
  // The real handlers are fetched before the fakes replace them, so that the fakes can pass calls
  // on.
  const HleHandler real_poll = m.real_handler(os::sceIoPollAsync);
  const HleHandler real_read = m.real_handler(os::sceIoReadAsync);
  int failures = 1;
  m.fake(os::sceIoPollAsync, [&](Game g, s32, Ptr<s64>) -> s32 {
    // The count drops on every poll and goes below 0 once used up, so the test assigns it afresh
    // instead of adding to it.
    if (failures-- > 0) return static_cast<s32>(0x80010009);
    // The handler takes its arguments from the registers, which still hold those of this call, and
    // leaves its return value in V0.
    real_poll(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  auto& reads = m.fake(os::sceIoReadAsync, [&](Game g, s32, u32, u32) -> s32 {
    real_read(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  on_thread([&](Game g) {
    const s32 fd = SndFile_Open(g, Ptr<const char>(kPath), 1, 0);
    os::sceKernelDelayThread(g, kSettleUs);
    // It starts at 1, which would make the poll of the open fail, so it is cleared first.
    failures = 0;
    ASSERT_EQ(SndFile_Poll(g, fd, result()), 0);
    ASSERT_EQ(SndFile_Read(g, fd, kBuffer, 100), 0);
    failures = 1;
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 1) << "a failed poll reports busy";
    EXPECT_EQ(file()->retry_pending, 1u);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 1) << "the re-issue";
    ASSERT_EQ(reads.count(), 2u);
    // The re-issue repeats the same descriptor, buffer and size.
    EXPECT_EQ(reads[1], reads[0]);
    EXPECT_EQ(file()->retry_pending, 0u);
    os::sceKernelDelayThread(g, kSettleUs);
    EXPECT_EQ(SndFile_Poll(g, fd, result()), 0);
    EXPECT_EQ(*result(), 100);
    EXPECT_EQ(reads.count(), 2u);

    // With the retry switch off a pending retry is never issued again.
    SndFile_SetRetry(g, 0);
    ASSERT_EQ(SndFile_Read(g, fd, kBuffer, 100), 0);
    failures = 1;
    // The first poll fails and marks the retry; the next two report busy without issuing, so the
    // count stays at the 2 earlier reads plus this one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SndFile_Poll(g, fd, result()), 1);
    EXPECT_EQ(reads.count(), 3u);
  });
}

TEST_F(AsyncFile, ARetryWithNothingIssuedReportsDone) {
  m.fake(os::sceIoPollAsync, [](Game, s32, Ptr<s64>) { return static_cast<s32>(0x80010009); });
  // The descriptor is arbitrary, as every poll fails here. The first call marks the retry; the
  // second finds no recorded request to issue and returns 0.
  EXPECT_EQ(SndFile_Poll(g(), 3, result()), 1);
  EXPECT_EQ(SndFile_Poll(g(), 3, result()), 0);
  EXPECT_EQ(file()->retry_pending, 1u) << "the retry stays pending";
}

TEST_F(AsyncFile, OpensAreRecordedOnlyWhenIssuedAndTheirPathIsBounded) {
  auto& opens =
      m.fake(os::sceIoOpenAsync, [](Game, Ptr<const char>, s32, s32) { return static_cast<s32>(0x80010002); });
  // The error is returned as it is, and the object keeps no trace of a request that was never
  // issued.
  EXPECT_EQ(SndFile_Open(g(), Ptr<const char>(kPath), 1, 0), static_cast<s32>(0x80010002));
  EXPECT_EQ(file()->request, kSndFileNone);
  m.fake(os::sceIoOpenAsync, [](Game, Ptr<const char>, s32, s32) { return 4; });
  const std::string longer(200, 'a');
  m.poke_str(kPath, longer);
  // A value that no open here passes, so the 1 read back below must come from this open.
  m.poke<u32>(file().at(&SndAsyncFile::open_flags).addr(), 0x12345678);
  EXPECT_EQ(SndFile_Open(g(), Ptr<const char>(kPath), 1, 0777), 4);
  // 200 characters are cut to 127, which leaves room for the terminator in 128 bytes.
  EXPECT_EQ(m.peek_str(file().at(&SndAsyncFile::path).addr()), longer.substr(0, 127));
  EXPECT_EQ(file()->open_flags, 1u) << "the path stays inside its field";
  EXPECT_EQ(file()->open_mode, 0777u);
  // A failed poll of the open: the open is issued again with the kept path.
  auto& again = m.fake(os::sceIoOpenAsync, [](Game, Ptr<const char>, s32, s32) { return -1; });
  m.fake(os::sceIoPollAsync, [](Game, s32, Ptr<s64>) { return -1; });
  EXPECT_EQ(SndFile_Poll(g(), 4, result()), 1);
  EXPECT_EQ(SndFile_Poll(g(), 4, result()), 1);
  ASSERT_EQ(again.count(), 1u);
  // The retry passes the object's own copy of the path, so it does not depend on the caller's
  // buffer.
  EXPECT_EQ(std::get<0>(again[0]).addr(), file().at(&SndAsyncFile::path).addr());
  EXPECT_EQ(file()->retry_pending, 1u) << "a failed re-open stays pending";
  (void)opens;
}

TEST(AsyncFileRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(SndFile_Open),
      FUNCTION_AT(SndFile_Seek),
      FUNCTION_AT(SndFile_Read),
      FUNCTION_AT(SndFile_Poll),
      FUNCTION_AT(SndFile_SetRetry),
      FUNCTION_AT(SndAsyncFile_Open),
      FUNCTION_AT(SndAsyncFile_Seek),
      FUNCTION_AT(SndAsyncFile_Read),
      FUNCTION_AT(SndAsyncFile_Poll),
      FUNCTION_AT(SndAsyncFile_SetRetry),
      FUNCTION_AT(SndAsyncFile_Construct),
      FUNCTION_AT(SndAsyncFile_ConstructBase),
      FUNCTION_AT(SndFile_StaticInit),
      FUNCTION_AT(SndFile_GlobalCtor),
      FUNCTION_AT(SndFile_GlobalDtor),
  });
  // The size is checked with the address, so a field added to or dropped from the object shows up
  // here.
  expect_data_at({{0x08b99af8, "g_SndAsyncFile", 176}});
}

}  // namespace
