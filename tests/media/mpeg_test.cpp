/*
 * Drives the MPEG service through its guest calls and checks return codes, guest memory and
 * instance state. A test calls create for a ring and an instance, then header, whose stream size
 * and time stamps fix how many packets one video frame drains. RingbufferPut fills free slots
 * through the fill callback, whose runs are logged in g_fill, and GetAvcAu frees slots again, so
 * video reads pace the filling. The ring record is read back by byte offset: ring(4) is the total
 * put, ring(8) the write position and ring(12) the packets held.
 */
#include <string>
#include <vector>

#include "tests/media/mpeg_test_machine.h"

namespace mpegtest {
namespace {

TEST_F(MpegTest, RingBufferPacesTheFillByTheVideoDrain) {
  create(612);
  header(612 * 2048, 0x1000, 0x1000);  // no duration: 2.0 packets per frame
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 612, 612}), 612u);
  ASSERT_EQ(g_fill.calls.size(), 1u);
  EXPECT_EQ(g_fill.calls[0].destination, kData);
  EXPECT_EQ(g_fill.calls[0].packets, 612u);
  EXPECT_EQ(g_fill.calls[0].arg, 0x1234u);
  EXPECT_EQ(m.ctx.r[R_T3], 0u) << "the caller's context comes back after the callback";
  EXPECT_EQ(call(hle_sceMpegRingbufferAvailableSize, {kRing}), 0u);
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 10, 10}), 0u) << "a full ring takes nothing";

  // Charged delay adds up over calls, so only the difference counts: three successful reads at
  // 3000 us each make 9000.
  u64 before = mpeg_delay_charged_us();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, kAttr}), 0u);
  EXPECT_EQ(mpeg_delay_charged_us() - before, 9000u);
  EXPECT_EQ(m.peek<u32>(kAttr), 1u);
  // Three frames at 2.0 packets each free 3 * 2 = 6 slots of the full ring.
  EXPECT_EQ(call(hle_sceMpegRingbufferAvailableSize, {kRing}), 6u);

  g_fill.calls.clear();
  // Ten packets are asked for but only 6 slots are free, so the put is cut to 6. The first put
  // ended exactly at slot 612, so writing starts again at kData in a single run.
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 10, 10}), 6u);
  ASSERT_EQ(g_fill.calls.size(), 1u);
  EXPECT_EQ(g_fill.calls[0].packets, 6u);
  EXPECT_EQ(g_fill.calls[0].destination, kData);
  // The total keeps growing (612 + 6 = 618) while the write position wraps (618 - 612 = 6).
  EXPECT_EQ(ring(4), 618u);
  EXPECT_EQ(ring(8), 6u);
  EXPECT_EQ(inst()->packets_put, 618u);
}

// A callback run must be contiguous in guest memory, so a put that crosses the end of the ring is
// split. After 6 packets in and two frames of 2 out, 2 are held and 8 slots are free: slots 6 to 9
// take the first run of 4, slots 0 to 3 the second.
TEST_F(MpegTest, PutWrapsWithTwoCallbackRuns) {
  create(10);
  header(100 * 2048, 0, 0);
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 6, 6}), 6u);
  for (int i = 0; i < 2; ++i) call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0});
  EXPECT_EQ(ring(12), 2u);
  g_fill.calls.clear();
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 8, 20}), 8u);
  ASSERT_EQ(g_fill.calls.size(), 2u);
  EXPECT_EQ(g_fill.calls[0].destination, kData + 6 * 2048);
  EXPECT_EQ(g_fill.calls[0].packets, 4u);
  EXPECT_EQ(g_fill.calls[1].destination, kData);
  EXPECT_EQ(g_fill.calls[1].packets, 4u);
  // The write position is (6 + 8) - 10 = 4, and 2 held plus 8 new packets fill the ring.
  EXPECT_EQ(ring(8), 4u);
  EXPECT_EQ(ring(12), 10u);
}

TEST_F(MpegTest, ShortAndFailingCallbacks) {
  create(10);
  header(100 * 2048, 0, 0);
  // A short delivery ends the put after that run.
  g_fill.limit = 3;
  // All 8 packets would fit in one run from slot 0, so the single call shows that the put does not
  // ask again for the missing 5.
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 8, 8}), 3u);
  EXPECT_EQ(g_fill.calls.size(), 1u);
  // A negative first result goes to the game unchanged and leaves the ring alone.
  g_fill.force = true;
  g_fill.result = -0x7F000001;
  // The ring still holds the 3 packets of the short delivery, at write position 3; an error must
  // move neither value.
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 4, 4}), u32(-0x7F000001));
  EXPECT_EQ(ring(12), 3u);
  EXPECT_EQ(ring(8), 3u);
  // A callback that is not game code delivers nothing, once logged.
  EXPECT_EQ(call(hle_sceMpegRingbufferConstruct, {kRing, 10, kData, 10 * 2152, 0x08A00000, 0}), 0u);
  // Offset 40 of the ring record holds the address of the instance's handle word. It is set by
  // hand because no create follows this second construct, and the put needs the ring tied to its
  // instance.
  store<u32>(m.ram, kRing + 40, kMpeg);
  hle_set_trace(1);
  std::string out = capture_stdout([&] {
    EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 4, 4}), 0u);
    EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 4, 4}), 0u);
  });
  const std::string line = "fill callback 08a00000 is not recompiled code";
  ASSERT_NE(out.find(line), std::string::npos) << out;
  // Searching again from one character past the first match finds a second copy of the line, if
  // the second put logged one.
  EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << "logged once";
}

TEST_F(MpegTest, StreamHeaderQueries) {
  create(8);
  struct Case {
    const char* magic;
    const char* version;
    u32 offset;
    u32 offset_rc, offset_result, size_rc, size_result;
  };
  // The offset query checks magic, version and offset; the size query ignores the version. An
  // offset of 0x801, no multiple of 2048, fails both queries, while 0 fails only the offset query.
  // A refused query still writes 0 as its result.
  const Case cases[] = {
      {"PSMF", "0014", 0x800, 0, 0x800, 0, 0x12345},
      {"PSMF", "0012", 0x1000, 0, 0x1000, 0, 0x12345},
      {"PSMF", "0016", 0x800, kMpegErrorBadVersion, 0, 0, 0x12345},
      {"PSMX", "0015", 0x800, kMpegErrorBadHeader, 0, kMpegErrorBadHeader, 0},
      {"PSMF", "0015", 0x801, kMpegErrorBadHeader, 0, kMpegErrorBadHeader, 0},
      {"PSMF", "0015", 0, kMpegErrorBadHeader, 0, 0, 0x12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + c.version + " offset " + std::to_string(c.offset));
    std::vector<u8> h(96, 0);
    std::memcpy(h.data(), c.magic, 4);
    std::memcpy(h.data() + 4, c.version, 4);
    for (int i = 0; i < 4; ++i) h[8 + i] = u8(c.offset >> (24 - 8 * i));
    // The size is big-endian at bytes 12 to 15, so 00 01 23 45 reads as 0x12345.
    h[13] = 0x01, h[14] = 0x23, h[15] = 0x45;
    m.poke_bytes(kHeader, h.data(), h.size());
    // A marker that no case expects, so that a result of 0 proves the call wrote it.
    m.poke<u32>(kResult, 0xFFFF);
    EXPECT_EQ(call(hle_sceMpegQueryStreamOffset, {kMpeg, kHeader, kResult}), c.offset_rc);
    EXPECT_EQ(m.peek<u32>(kResult), c.offset_result);
    m.poke<u32>(kResult, 0xFFFF);
    EXPECT_EQ(call(hle_sceMpegQueryStreamSize, {kHeader, kResult}), c.size_rc);
    EXPECT_EQ(m.peek<u32>(kResult), c.size_result);
  }
  // With a null result address, an unknown handle or a null header address, the call must return
  // before it writes, so the marker survives all three calls.
  m.poke<u32>(kResult, 0xFFFF);
  EXPECT_EQ(call(hle_sceMpegQueryStreamOffset, {kMpeg, kHeader, 0}), kMpegErrorNoInstance);
  EXPECT_EQ(call(hle_sceMpegQueryStreamOffset, {0x09000000, kHeader, kResult}), kMpegErrorNoInstance);
  EXPECT_EQ(call(hle_sceMpegQueryStreamSize, {0, kResult}), kMpegErrorNoInstance);
  EXPECT_EQ(m.peek<u32>(kResult), 0xFFFFu) << "no result is written without its inputs";
}

// Drain rates: the product of packets and 65536 passes 32 bits for a large stream.
TEST_F(MpegTest, DrainRateForShortAndLargeStreams) {
  create(8);
  struct Case {
    u32 stream_size;
    u64 first, last;
    u32 rate;
  };
  // The rate is 16.16 fixed point: packets * 65536 / frames, with 2048 bytes to a packet and 3003
  // ticks to a frame. The first row gives 300 / 100 = 3.0, or 0x30000. Where no whole frame
  // results, the rate falls back to 2.0. The last row has 2097151 packets for one frame, too many
  // for 16 integer bits, so it saturates instead of wrapping.
  const Case cases[] = {
      {300 * 2048, 0x100000000ull, 0x100000000ull + 3003 * 100, 0x30000},  // 3.0
      {100000u * 2048, 0, 3003ull * 50000, 0x20000},                       // 2.0, 6.5e9 before the divide
      {100 * 2048, 5000, 4000, 0x20000},                                   // time running backwards
      {100 * 2048, 0, 3002, 0x20000},                                      // less than a frame
      {0xFFFFF800u, 0, 3003, 0xFFFFFFFFu},                                 // more than 65535 packets a frame
  };
  for (const Case& c : cases) {
    header(c.stream_size, c.first, c.last);
    EXPECT_EQ(inst()->drain_rate, c.rate) << c.stream_size;
  }
  ScopedEnv log("KESTRIN_MPEGLOG", "");
  mpeg_reset();
  create(8);
  hle_set_trace(1);
  // The logged counts follow from the header: 204800000 / 2048 = 100000 packets and 150150000 /
  // 3003 = 50000 frames.
  std::string out = capture_stdout([&] { header(100000u * 2048, 0, 3003ull * 50000); });
  EXPECT_NE(out.find("[hle] mpeg analyze: streamSize=204800000 (100000 packets) ts=0..150150000 (50000 frames) "
                     "drain=2.000 packets/frame"),
            std::string::npos)
      << out;
}

// The stream is 4 packets over 2 frames, so two video reads use it up. The end is reached only
// when all expected packets were put and drained; the early read of an empty ring fails too, but
// does not mark the end, since the read after the put succeeds.
TEST_F(MpegTest, AccessUnitsAndTheEndOfTheStream) {
  create(10);
  const u64 first = 0x100001000ull;  // past 32 bits
  header(4 * 2048, first, first + 3003 * 2);
  EXPECT_EQ(call(hle_sceMpegRegistStream, {kMpeg, 0, 7}), 1u);
  // Nothing put yet: no access unit, stamps -1, a longer delay.
  u64 before = mpeg_delay_charged_us();
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, kAttr}), kMpegErrorNoAu);
  EXPECT_EQ(mpeg_delay_charged_us() - before, 8000u);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(m.peek<u32>(kAu + 4 * w), 0xFFFFFFFFu);

  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 4, 4}), 4u);
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, kAttr}), 0u);
  // Stamps are 64 bits stored as two words, high word first. The second stamp lies one frame
  // earlier: 0x100001000 - 3003 = 0x100000445, so its high word is still 1.
  EXPECT_EQ(m.peek<u32>(kAu + 0), 1u);
  EXPECT_EQ(m.peek<u32>(kAu + 4), 0x1000u);
  EXPECT_EQ(m.peek<u32>(kAu + 8), 1u);
  EXPECT_EQ(m.peek<u32>(kAu + 12), 0x1000u - 3003 + 0u);
  EXPECT_EQ(m.peek<u32>(kAu + 16), 7u) << "the registered stream's number";
  // Audio units: stamps from the audio clock, size 2112, attribute 0; they do not drain.
  EXPECT_EQ(call(hle_sceMpegAtracDecode, {kMpeg, kAu, kPcm, 0}), 0u);
  // One audio decode has moved the audio clock on by 4180, and both stamps of the unit carry that
  // same time.
  EXPECT_EQ(call(hle_sceMpegGetAtracAu, {kMpeg, 2, kAu, kAttr}), 0u);
  EXPECT_EQ(m.peek<u32>(kAu + 4), 0x1000u + 4180);
  EXPECT_EQ(m.peek<u32>(kAu + 12), 0x1000u + 4180);
  EXPECT_EQ(m.peek<u32>(kAu + 20), 2112u);
  EXPECT_EQ(m.peek<u32>(kAttr), 0u);
  EXPECT_EQ(ring(12), 2u);

  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0}), 0u);
  EXPECT_EQ(ring(12), 0u);
  // Everything put and drained: the end of the stream.
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0}), kMpegErrorNoAu);
  EXPECT_EQ(m.peek<u32>(kAu + 4), 0xFFFFFFFFu);
  EXPECT_EQ(call(hle_sceMpegGetAtracAu, {kMpeg, 2, kAu, 0}), kMpegErrorNoAu);
  // More packets give stamps again, but the end stays reported until a flush.
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 4, 4}), 4u);
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0}), kMpegErrorNoAu);
  // The stamp is the stream's first again, not first + 2 * 3003: the video clock has started over.
  EXPECT_EQ(m.peek<u32>(kAu + 4), 0x1000u);
  EXPECT_EQ(call(hle_sceMpegFlushAllStream, {kMpeg}), 0u);
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0}), 0u);
}

TEST_F(MpegTest, InstanceTableStreamsAndBuffers) {
  EXPECT_EQ(call(hle_sceMpegQueryMemSize, {0}), 0x10000u);
  EXPECT_EQ(call(hle_sceMpegRingbufferQueryMemSize, {612}), 612u * 2152);
  EXPECT_EQ(call(hle_sceMpegRingbufferConstruct, {0, 1, kData, 2152, 0, 0}), kMpegErrorNullRing);
  // One byte less than two packets need is refused. So is 0x80000000, which is ample as an
  // unsigned number but negative as a signed one.
  EXPECT_EQ(call(hle_sceMpegRingbufferConstruct, {kRing, 2, kData, 2 * 2152 - 1, 0, 0}), kMpegErrorNoMemory);
  EXPECT_EQ(call(hle_sceMpegRingbufferConstruct, {kRing, 2, kData, 0x80000000, 0, 0}), kMpegErrorNoMemory);
  EXPECT_EQ(call(hle_sceMpegCreate, {0, kBlock, 0x10000, 0, 512}), kMpegErrorNoInstance);
  EXPECT_EQ(call(hle_sceMpegCreate, {kMpeg, kBlock, 0xFFFF, 0, 512}), kMpegErrorNoMemory);
  create(4);
  // The handle word points 48 bytes into the caller's block, where the header starts: 8 bytes of
  // name, 4 of version, a word of all ones, the ring's address and the end of the ring's packet
  // data.
  EXPECT_EQ(m.peek<u32>(kMpeg), kBlock + 48);
  EXPECT_EQ(m.peek_str(kBlock + 48), "LIBMPEG");
  EXPECT_EQ(m.peek_str(kBlock + 56), "001");
  EXPECT_EQ(m.peek<u32>(kBlock + 60), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kBlock + 64), kRing);
  EXPECT_EQ(m.peek<u32>(kBlock + 68), kData + 4 * 2048);
  EXPECT_EQ(ring(40), kMpeg);

  // Nine streams: the ninth gets a handle but no slot; unregistering it is harmless.
  for (u32 i = 1; i <= 9; ++i) EXPECT_EQ(call(hle_sceMpegRegistStream, {kMpeg, 0, i}), i);
  EXPECT_EQ(call(hle_sceMpegUnRegistStream, {kMpeg, 9}), 0u);
  EXPECT_EQ(call(hle_sceMpegUnRegistStream, {kMpeg, 3}), 0u);
  // Handles count from 1 and slots from 0, so handle 3 occupied slot 2.
  EXPECT_EQ(inst()->streams[2].in_use, 0u);
  EXPECT_EQ(call(hle_sceMpegUnRegistStream, {0x09000000, 3}), 0u);

  // Elementary-stream buffers 1 and 2, and what InitAu makes of them.
  EXPECT_EQ(call(hle_sceMpegMallocAvcEsBuf, {kMpeg}), 1u);
  EXPECT_EQ(call(hle_sceMpegMallocAvcEsBuf, {kMpeg}), 2u);
  EXPECT_EQ(call(hle_sceMpegMallocAvcEsBuf, {kMpeg}), 0u);
  EXPECT_EQ(call(hle_sceMpegFreeAvcEsBuf, {kMpeg, 1}), 0u);
  EXPECT_EQ(call(hle_sceMpegFreeAvcEsBuf, {kMpeg, 7}), 0u);
  EXPECT_EQ(call(hle_sceMpegInitAu, {kMpeg, 2, kAu}), 0u);
  EXPECT_EQ(m.peek<u32>(kAu + 8), 0u);
  EXPECT_EQ(m.peek<u32>(kAu + 20), 2048u);
  EXPECT_EQ(call(hle_sceMpegInitAu, {kMpeg, 1, kAu}), 0u) << "a freed buffer reads as audio";
  EXPECT_EQ(m.peek<u32>(kAu + 8), 0xFFFFFFFFu);
  EXPECT_EQ(m.peek<u32>(kAu + 20), 2112u);
  // The freed buffer 1 is handed out again, although buffer 2 is still taken.
  EXPECT_EQ(call(hle_sceMpegMallocAvcEsBuf, {kMpeg}), 1u);
  EXPECT_EQ(call(hle_sceMpegQueryAtracEsSize, {kMpeg, kResult, kResult + 4}), 0u);
  EXPECT_EQ(m.peek<u32>(kResult), 2112u);
  EXPECT_EQ(m.peek<u32>(kResult + 4), 8192u);

  // Eight instances at most; the ninth still writes its handle word and header block. The
  // listeners hear of every instance opened and closed.
  static int s_opened, s_closed;
  // Statics are initialised only once per process, so they are cleared here for a repeated run of
  // the test.
  s_opened = s_closed = 0;
  movie_context_set_listeners([] { ++s_opened; }, [] { ++s_closed; });
  for (u32 i = 1; i < 8; ++i)
    EXPECT_EQ(call(hle_sceMpegCreate, {kMpeg + 4 * i, kBlock + 0x100 * i, 0x10000, 0, 0}), 0u);
  EXPECT_EQ(framerate_movie_contexts(), 8);
  EXPECT_EQ(call(hle_sceMpegCreate, {kMpeg + 32, kBlock + 0x900, 0x10000, 0, 0}), kMpegErrorNoMemory);
  EXPECT_EQ(m.peek<u32>(kMpeg + 32), kBlock + 0x900 + 48);
  EXPECT_EQ(m.peek_str(kBlock + 0x900 + 48), "LIBMPEG");
  EXPECT_EQ(framerate_movie_contexts(), 8);

  // Teardown is balanced: every begin has its end.
  EXPECT_EQ(call(hle_sceMpegDelete, {kMpeg}), 0u);
  EXPECT_EQ(call(hle_sceMpegDelete, {kMpeg}), kMpegErrorNoInstance);
  EXPECT_EQ(framerate_movie_contexts(), 7);
  EXPECT_EQ(call(hle_sceMpegFinish, {}), 0u);
  EXPECT_EQ(framerate_movie_contexts(), 0);
  movie_context_closed();  // none open: not passed on
  movie_context_set_listeners(nullptr, nullptr);
  // The first instance was created before the listeners were set, so 7 openings are heard but 8
  // closings: one from Delete and 7 from Finish. The refused ninth create and the failed second
  // delete count for neither.
  EXPECT_EQ(s_opened, 7);
  EXPECT_EQ(s_closed, 8);
  EXPECT_EQ(call(hle_sceMpegGetAvcAu, {kMpeg + 4, 1, kAu, 0}), kMpegErrorNoInstance);
}

}  // namespace
}  // namespace mpegtest
