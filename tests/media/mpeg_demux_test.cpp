#include <string>
#include <vector>

#include "tests/media/movie_fixtures.h"
#include "tests/media/mpeg_test_machine.h"

namespace mpegtest {
namespace {

constexpr u32 kStream = 0x09A00000;

// A fake ATRAC3plus codec: a frame decodes to 2048 samples carrying its first data byte.
struct FakeAudio {
  int opens = 0, refuse = 0, block_align = 0;
  std::vector<u8> decoded;
};
FakeAudio s_audio;
float s_mpeg_demux_plane[2048];

const At3Codec k_fake_audio = {
    [](u32, const u8*, int, int, int block_align) -> void* {
      ++s_audio.opens;
      if (s_audio.refuse > 0) {
        --s_audio.refuse;
        return nullptr;
      }
      s_audio.block_align = block_align;
      return &s_audio;
    },
    [](void*, const u8* data, int, const float* planes[2], int* channels) -> int {
      s_audio.decoded.push_back(data[0]);
      for (float& f : s_mpeg_demux_plane) f = data[0] / 256.0f;
      planes[0] = planes[1] = s_mpeg_demux_plane;
      *channels = 2;
      return 2048;
    },
    [](void*) {},
    [](void*) {},
};

class DemuxTest : public MpegTest {
 protected:
  void SetUp() override {
    MpegTest::SetUp();
    s_audio = FakeAudio{};
    at3_set_codec(&k_fake_audio);
    create(16);
  }
  void TearDown() override {
    MpegTest::TearDown();
    at3_set_codec(nullptr);
  }
  void demux(const std::vector<u8>& bytes, u32 length) {
    m.poke_bytes(kStream, bytes.data(), bytes.size());
    demux_run(inst(), m.ram, kStream, length);
  }
  void demux(const std::vector<u8>& bytes) { demux(bytes, u32(bytes.size())); }
  // A private-stream-1 PES packet with `header_len` header data bytes around `payload`.
  static std::vector<u8> audio_pes(const std::vector<u8>& payload, int header_len = 5) {
    std::vector<u8> out;
    movie::PsPacker::pes(out, 0xBD, payload.data(), payload.size(), header_len, true);
    return out;
  }
  std::vector<u8> fifo() { return std::vector<u8>(inst()->audio_fifo, inst()->audio_fifo + inst()->audio_fill); }
  // Decodes one access unit of audio and returns the first left sample written.
  s16 decode_audio() {
    m.poke<u32>(kPcm, 0x7F7F7F7F);
    EXPECT_EQ(call(hle_sceMpegAtracDecode, {kMpeg, kAu, kPcm, 0}), 0u);
    return m.peek<s16>(kPcm);
  }
  bool silent() {
    for (u32 i = 0; i < 8192; i += 4)
      if (m.peek<u32>(kPcm + i) != 0) return false;
    return true;
  }
};

TEST_F(DemuxTest, PackHeadersStuffingAndAudioPayloads) {
  movie::PsPacker packer;
  packer.stuffing = 3;
  std::vector<u8> ps;
  packer.pack_header(ps);
  EXPECT_EQ(ps.size(), 17u);
  ps.push_back(0);  // a stray byte the scan steps over
  std::vector<u8> payload(988);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = u8(i * 7);
  std::vector<u8> pes = audio_pes(payload);
  EXPECT_EQ(pes.size(), 1006u);
  ps.insert(ps.end(), pes.begin(), pes.end());
  // An MPEG-1 style audio header (no 10 marker bits), a padding packet and a system header
  // are skipped; the program end code stops the scan.
  std::vector<u8> mpeg1 = audio_pes({1, 2, 3, 4});
  mpeg1[6] = 0x0F;
  ps.insert(ps.end(), mpeg1.begin(), mpeg1.end());
  movie::PsPacker::padding(ps, 20);
  ps.insert(ps.end(), {0, 0, 1, 0xBB, 0, 2, 0xAA, 0xAA});
  ps.insert(ps.end(), {0, 0, 1, 0xB9});
  std::vector<u8> after = audio_pes({9, 9, 9});
  ps.insert(ps.end(), after.begin(), after.end());
  demux(ps);
  EXPECT_EQ(fifo(), payload);
}

// Each run is scanned on its own: a packet cut by the end of the run is not taken, and one
// that starts in the next run is found there.
TEST_F(DemuxTest, PacketsSplitAcrossRuns) {
  std::vector<u8> a(100, 0xA1), b(300, 0xB2), c(50, 0xC3);
  std::vector<u8> ps = audio_pes(a), pb = audio_pes(b), pc = audio_pes(c);
  size_t cut = ps.size() + 40;  // inside the second packet
  ps.insert(ps.end(), pb.begin(), pb.end());
  ps.insert(ps.end(), pc.begin(), pc.end());
  demux(ps, u32(cut));
  EXPECT_EQ(fifo(), a);
  // A run that begins mid-packet finds the next start code after the cut.
  demux_run(inst(), m.ram, kStream + u32(cut), u32(ps.size() - cut));
  std::vector<u8> want = a;
  want.insert(want.end(), c.begin(), c.end());
  EXPECT_EQ(fifo(), want) << "the cut packet is lost, the next one found";
  // A run too short for a pack header stops at once.
  movie::PsPacker packer;
  std::vector<u8> pack;
  packer.pack_header(pack);
  demux(pack, 13);
  EXPECT_EQ(inst()->audio_fill, want.size());
}

TEST_F(DemuxTest, AudioFifoDropsWholePayloadsThatDoNotFit) {
  std::vector<u8> big(0xFFF0, 0x11);
  std::vector<u8> pes = audio_pes(big);
  for (int i = 0; i < 16; ++i) demux(pes);
  EXPECT_EQ(inst()->audio_fill, 16u * 0xFFF0);
  demux(pes);  // 0x100000 - 0xFFF00 = 0x100 bytes of room: the whole payload goes
  EXPECT_EQ(inst()->audio_fill, 16u * 0xFFF0);
  demux(audio_pes(std::vector<u8>(0x100, 0x22)));
  EXPECT_EQ(inst()->audio_fill, 0x100000u);
  afifo_append(inst(), m.ram, kStream, 0);
  EXPECT_EQ(inst()->audio_fill, 0x100000u);
}

TEST_F(DemuxTest, AtracFramesComeOutOfTheFifo) {
  // Without any audio: silence and success.
  EXPECT_EQ(decode_audio(), 0);
  EXPECT_TRUE(silent());

  // Garbage, then a frame of 3008 bytes (01 78) delivered in two parts.
  std::vector<u8> frame = movie::audio_frame(3008, 0x40);
  ASSERT_EQ(frame[2], 0x01);
  ASSERT_EQ(frame[3], 0x78);
  std::vector<u8> first = {0x33, 0x0F, 0x44};
  first.insert(first.end(), frame.begin(), frame.begin() + 1500);
  demux(audio_pes(first));
  EXPECT_EQ(decode_audio(), 0);
  EXPECT_TRUE(silent()) << "an incomplete frame gives silence";
  EXPECT_EQ(decode_audio(), 0);
  EXPECT_EQ(inst()->audio_read, 3u) << "the scan waits at the header";
  std::vector<u8> rest(frame.begin() + 1500, frame.end());
  std::vector<u8> second = movie::audio_frame(16, 0x60);
  rest.insert(rest.end(), second.begin(), second.end());
  demux(audio_pes(rest));
  EXPECT_EQ(decode_audio(), s16(0x40 / 256.0f * 32767.0f));
  EXPECT_EQ(m.peek<s16>(kPcm + 8188), s16(0x40 / 256.0f * 32767.0f)) << "2048 stereo frames";
  EXPECT_EQ(s_audio.block_align, 3008) << "the decoder opens with the first frame's size";
  EXPECT_EQ(decode_audio(), s16(0x60 / 256.0f * 32767.0f));
  EXPECT_EQ(s_audio.opens, 1);
  EXPECT_EQ(inst()->audio_time, 5 * 4180);
  EXPECT_EQ(decode_audio(), 0);
  EXPECT_TRUE(silent());
}

TEST_F(DemuxTest, FailedDecoderOpenConsumesTheFrameAndRetries) {
  s_audio.refuse = 1;
  std::vector<u8> bytes = movie::audio_frame(64, 0x10);
  std::vector<u8> two = movie::audio_frame(64, 0x20);
  bytes.insert(bytes.end(), two.begin(), two.end());
  bytes.push_back(0);  // the scan needs a byte past the header of the last frame
  demux(audio_pes(bytes));
  EXPECT_EQ(decode_audio(), 0);
  EXPECT_TRUE(silent());
  EXPECT_EQ(decode_audio(), s16(0x20 / 256.0f * 32767.0f));
  EXPECT_EQ(s_audio.opens, 2);
  EXPECT_EQ(s_audio.decoded, std::vector<u8>{0x20});
}

TEST_F(DemuxTest, FifoCompactsOnceAPartIsConsumedAndFlushEmptiesIt) {
  std::vector<u8> bytes;
  for (int i = 0; i < 40; ++i) {
    std::vector<u8> f = movie::audio_frame(2000, u8(i));
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  for (size_t at = 0; at < bytes.size(); at += 2000)
    demux(audio_pes(std::vector<u8>(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 2000))));
  for (int i = 0; i < 33; ++i) decode_audio();
  EXPECT_EQ(s_audio.decoded.size(), 33u);
  EXPECT_LT(inst()->audio_read, 0x10000u) << "compacted after 0x10000 bytes were read";
  EXPECT_EQ(decode_audio(), s16(33 / 256.0f * 32767.0f));
  EXPECT_EQ(call(hle_sceMpegFlushAllStream, {kMpeg}), 0u);
  EXPECT_EQ(inst()->audio_fill, 0u);
  EXPECT_EQ(decode_audio(), 0);
}

TEST_F(DemuxTest, NoDemuxSwitchKeepsThePacketsFromTheDemultiplexer) {
  ScopedEnv off("KESTRIN_NODEMUX", "");
  mpeg_reset();
  create(16);
  header(16 * 2048, 0, 0);
  std::vector<u8> pes = audio_pes(std::vector<u8>(100, 1));
  pes.resize(2048, 0);
  g_fill.source = pes;
  EXPECT_EQ(call(hle_sceMpegRingbufferPut, {kRing, 1, 1}), 1u);
  EXPECT_EQ(inst()->audio_fill, 0u);
  EXPECT_EQ(inst()->decoder_tried, 0u);
  EXPECT_EQ(ring(12), 1u);
}

}  // namespace
}  // namespace mpegtest
