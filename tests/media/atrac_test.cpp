/*
 * Runs the sceAtrac handlers on emulated registers and guest memory, with RIFF files built byte by
 * byte as input and a fake codec in place of the real decoders. A load copies the file into guest
 * RAM and yields an id, decode calls then work on that id, and the tests compare guest output, the
 * slot in g_atrac and what the fake recorded. The fixture installs the fake before a test and
 * takes it out afterwards, so the two share the global codec pointer and the s_ variables. The
 * closing tests leave the guest out and call the at3_ wrapper directly, one of them with the real
 * decoders.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/media/atrac.h"
#include "tests/support/test_machine.h"

namespace {

// ---- a fake codec that records what it was asked -----------------------------------------

struct FakeState {
  u32 plus;
  int channels;
  int block_align;
  std::vector<u8> extradata;
  int flushes = 0;
  int decodes = 0;
};
// The state of the latest successful open, or null once that one is closed. Closing an older
// decoder leaves it alone, so with several ids open it describes only the newest.
FakeState* s_last = nullptr;
// Outlives a single test, so SetUp clears it again.
bool s_refuse_open = false;
// Static because fake_decode hands out pointers into them that are read after it returns. 2048 is
// the longer of the two frame lengths.
float s_left[2048], s_right[2048];

// A frame whose first byte is 0xEE fails; any other decodes to a full frame whose samples
// carry the frame's first byte, so tests can tell which frame was decoded.
int fake_decode(void* p, const u8* data, int size, const float* planes[2], int* channels_out) {
  auto* s = static_cast<FakeState*>(p);
  // Counted before the failure check, so a refused frame still shows up as an attempt. Tests that
  // expect no call at all rely on this.
  ++s->decodes;
  if (data[0] == 0xEE) return -1;
  int n = s->plus ? 2048 : 1024;
  for (int i = 0; i < n; ++i) {
    // A frame of 0x10 bytes gives 0.0625 on the left and -0.0625 on the right, so swapped or mixed
    // channels would show.
    s_left[i] = data[0] / 256.0f;
    s_right[i] = -data[0] / 256.0f;
  }
  planes[0] = s_left;
  planes[1] = s_right;
  *channels_out = s->channels;
  return n;
}
// Entries go by position: open, decode, flush, close.
const At3Codec k_fake = {
    [](u32 plus, const u8* extra, int len, int channels, int block_align) -> void* {
      if (s_refuse_open) return nullptr;
      // The extradata is copied, so a test can compare it later even if the caller's bytes have
      // changed.
      s_last = new FakeState{plus, channels, block_align, std::vector<u8>(extra, extra + len)};
      return s_last;
    },
    fake_decode,
    [](void* p) { ++static_cast<FakeState*>(p)->flushes; },
    [](void* p) {
      if (p == s_last) s_last = nullptr;
      delete static_cast<FakeState*>(p);
    },
};

// ---- hand-made RIFF files ------------------------------------------------------------------

struct Riff {
  // Tests fill these fields by position, as in Riff{0x0270, 1, 192, 100000, 2}, so a new field
  // belongs at the end. The tests expect 2048 samples a frame for tag 0xFFFE and 1024 for 0x0270.
  u16 tag = 0xFFFE;
  u16 channels = 2;
  u16 block_align = 0x2E8;
  s64 fact = 441000;  // negative: no "fact" chunk
  int frames = 4;
  std::vector<u8> extradata;
  bool extra_chunk = true;  // an unknown odd-sized chunk to skip before "data"

  // With the defaults, "fmt " starts at 12, "smpl" at 38, "fact" at 50 and "data" at 66, and the
  // first frame is at 74. Tests that cut or patch the file depend on these offsets.
  std::vector<u8> bytes() const {
    std::vector<u8> b;
    auto tag4 = [&](const char* t) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(t[i]));
    };
    auto u16le = [&](u32 v) {
      b.push_back(u8(v));
      b.push_back(u8(v >> 8));
    };
    auto u32le = [&](u32 v) {
      u16le(v & 0xFFFF);
      u16le(v >> 16);
    };
    tag4("RIFF");
    u32le(0);
    tag4("WAVE");
    tag4("fmt ");
    u32le(static_cast<u32>(18 + extradata.size()));
    u16le(tag);
    u16le(channels);
    u32le(44100);
    u32le(0);
    u16le(block_align);
    u16le(0);
    u16le(static_cast<u32>(extradata.size()));
    b.insert(b.end(), extradata.begin(), extradata.end());
    if (extra_chunk) {
      tag4("smpl");
      // The size says 3 although 4 bytes follow. A parser that steps by 3 lands on the pad byte
      // and misses "fact" and "data".
      u32le(3);
      b.insert(b.end(), {1, 2, 3, 0});  // padded to even
    }
    if (fact >= 0) {
      tag4("fact");
      u32le(8);
      u32le(static_cast<u32>(fact));
      u32le(0);
    }
    tag4("data");
    u32le(static_cast<u32>(frames * block_align));
    // Frame f is filled with 0x10 + f, which the fake turns into sample values: the third frame
    // holds 0x12.
    for (int f = 0; f < frames; ++f) b.insert(b.end(), block_align, static_cast<u8>(0x10 + f));
    return b;
  }
};

constexpr u32 kFile = 0x08900000;
// The longest stereo frame takes 2048 x 4 = 8192 bytes, well short of kWords, so decoded sound
// can't overwrite the result words.
constexpr u32 kAtracOut = 0x08A80000;
constexpr u32 kWords = 0x08A90000;  // samples, end, remain words

class Atrac : public GuestTest {
 protected:
  void SetUp() override {
    at3_set_codec(&k_fake);
    s_refuse_open = false;
    hle_set_trace(0);
  }
  void TearDown() override {
    // Slots a test left open are reset while the codec that opened their decoders is still
    // installed.
    atrac_reset();
    at3_set_codec(nullptr);
    hle_trace_reset();
  }
  // Calls a handler directly, with arguments in a0 to a3 and then t0, and returns v0. Five
  // arguments are the limit of the table, and registers not given keep what an earlier call left
  // there.
  u32 call(void (*h)(GuestContext*, u8*), std::initializer_list<u32> args) {
    static const int regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0};
    int i = 0;
    for (u32 a : args) m.ctx.r[regs[i++]] = a;
    h(&m.ctx, m.ram);
    return m.ctx.r[R_V0];
  }
  // Returns the new id or an error code. The file goes to the same guest address each time, so a
  // second load overwrites the bytes an earlier id was given.
  u32 load_file(const std::vector<u8>& file) {
    m.poke_bytes(kFile, file.data(), file.size());
    return call(hle_sceAtracSetDataAndGetID, {kFile, static_cast<u32>(file.size())});
  }
  // Decodes one frame; returns {samples, end}.
  std::pair<s32, u32> decode(u32 id) {
    // Cleared first, so that finding 0xFFFFFFFF afterwards proves this call wrote it.
    m.poke<u32>(kWords + 8, 0);
    EXPECT_EQ(call(hle_sceAtracDecodeData, {id, kAtracOut, kWords, kWords + 4, kWords + 8}), 0u);
    EXPECT_EQ(m.peek<u32>(kWords + 8), 0xFFFFFFFFu);
    return {m.peek<s32>(kWords), m.peek<u32>(kWords + 4)};
  }
};

TEST_F(Atrac, HeaderParsing) {
  const struct {
    const char* what;
    Riff riff;
    size_t cut;  // bytes kept, 0 = all
    bool decoder;
    s32 total, spf, channels;
    u32 block;
  } cases[] = {
      {"AT3+ stereo", Riff{}, 0, true, 441000, 2048, 2, 0x2E8},
      {"AT3 mono with extradata", Riff{0x0270, 1, 192, 100000, 2, {1, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}, 0,
       true, 100000, 1024, 1, 192},
      {"no fact chunk", Riff{0xFFFE, 2, 0x2E8, -1}, 0, true, 0x200000, 2048, 2, 0x2E8},
      {"fact zero", Riff{0xFFFE, 2, 0x2E8, 0}, 0, true, 0x200000, 2048, 2, 0x2E8},
      {"channels zero read as stereo", Riff{0xFFFE, 0}, 0, true, 441000, 2048, 2, 0x2E8},
      {"wrong codec", Riff{0x0001, 2, 4}, 0, false, 441000, 1024, 2, 4},
      {"block align too large", Riff{0xFFFE, 2, 9000, 441000, 1}, 0, false, 441000, 2048, 2, 9000},
      {"truncated before data", Riff{}, 70, false, 441000, 2048, 2, 0x2E8},
  };
  for (const auto& c : cases) {
    std::vector<u8> file = c.riff.bytes();
    // Keeping 70 bytes of the default file ends it right after the "data" tag at 66, before the
    // chunk's size.
    if (c.cut) file.resize(c.cut);
    u32 id = load_file(file);
    // A file that can't be decoded still gets an id. Error codes start at 0x80000000 and fail this
    // check.
    ASSERT_LT(id, 8u) << c.what;
    const AtracSlot& s = g_atrac[id];
    EXPECT_EQ(s.decoder != nullptr, c.decoder) << c.what;
    EXPECT_EQ(s.total_samples, c.total) << c.what;
    EXPECT_EQ(s.samples_per_frame, c.spf) << c.what;
    EXPECT_EQ(s.channels, c.channels) << c.what;
    EXPECT_EQ(s.block_align, c.block) << c.what;
    // Without a decoder there is no fake state from this row to look at.
    if (c.decoder) {
      EXPECT_EQ(s_last->extradata, c.riff.tag == 0x0270 ? c.riff.extradata : s_last->extradata) << c.what;
      EXPECT_EQ(s_last->block_align, int(c.block)) << c.what;
    }
    EXPECT_EQ(call(hle_sceAtracReleaseAtracID, {id}), 0u);
  }
}

TEST_F(Atrac, NotRiffOrTooShortIsStereoSilence) {
  std::vector<u8> small(40, 0);
  std::memcpy(small.data(), "RIFF", 4);
  for (const std::vector<u8>& file : {small, std::vector<u8>(100, 0x55)}) {
    u32 id = load_file(file);
    const AtracSlot& s = g_atrac[id];
    EXPECT_EQ(s.decoder, nullptr);
    EXPECT_EQ(s.total_samples, 2097152);
    // 1024 stereo frames fill 4096 bytes. The marker at 4094 must be overwritten with zero and the
    // one at 4096 must survive.
    m.poke<u16>(kAtracOut + 1024 * 4 - 2, 0x7777);
    m.poke<u16>(kAtracOut + 1024 * 4, 0x7777);
    EXPECT_EQ(decode(id), (std::pair<s32, u32>{1024, 0}));
    EXPECT_EQ(m.peek<u16>(kAtracOut + 1024 * 4 - 2), 0);   // 1024 stereo frames of zeros
    EXPECT_EQ(m.peek<u16>(kAtracOut + 1024 * 4), 0x7777);  // and not a value more
    call(hle_sceAtracReleaseAtracID, {id});
  }
}

TEST_F(Atrac, LogLineSaysWhetherItDecodes) {
  hle_set_trace(1);
  std::vector<u8> file = Riff{}.bytes();
  std::string out = capture_stdout([&] { load_file(file); });
  EXPECT_EQ(out, "[hle] sceAtracSetDataAndGetID(buf=08900000, bytes=" + std::to_string(file.size()) +
                     ") -> id 0 (AT3+, 2 ch, 441000 samples, block 744) decoding\n");
  // The first id is still open, so this load gets id 1.
  out = capture_stdout([&] { load_file(std::vector<u8>(40, 0)); });
  EXPECT_EQ(out,
            "[hle] sceAtracSetDataAndGetID(buf=08900000, bytes=40) -> id 1 (AT3, 2 ch, 2097152 samples, block 0) "
            "SILENCE (no decoder)\n");
}

TEST_F(Atrac, EndsOrLoopsBySampleCount) {
  Riff r;  // 441000 samples at 2048 a call
  for (s32 loops : {0, -1, 1}) {
    u32 id = load_file(r.bytes());
    EXPECT_EQ(call(hle_sceAtracSetLoopNum, {id, static_cast<u32>(loops)}), 0u);
    // The file holds only four frames, so from the fifth call on the output is silence, yet the
    // position keeps advancing: 215 x 2048 = 440320.
    for (int i = 1; i <= 215; ++i) ASSERT_EQ(decode(id), (std::pair<s32, u32>{2048, 0})) << i;
    EXPECT_EQ(g_atrac[id].sample_position, 440320);
    int flushes = s_last->flushes;
    auto last = decode(id);  // the 216th reaches the total
    // Only 441000 - 440320 = 680 samples are left, but the call still reports a full frame.
    EXPECT_EQ(last.first, 2048);
    if (loops == 0) {
      EXPECT_EQ(last.second, 1u);
      EXPECT_EQ(decode(id), (std::pair<s32, u32>{2048, 1u}));  // past the end: silence, end again
    } else {
      EXPECT_EQ(last.second, 0u);
      EXPECT_EQ(g_atrac[id].sample_position, 0);
      EXPECT_EQ(g_atrac[id].byte_position, 0u);
      EXPECT_EQ(s_last->flushes, flushes + 1);
      // A count of 1 drops to 0 after the restart, while -1 stays as it is and so never runs out.
      EXPECT_EQ(g_atrac[id].loops, loops < 0 ? -1 : loops - 1);
    }
    call(hle_sceAtracReleaseAtracID, {id});
  }
}

TEST_F(Atrac, DecodesFramesInOrderAndSilencesBadOnes) {
  Riff r{0x0270, 1, 192, 100000, 3};
  std::vector<u8> file = r.bytes();
  // Counted back from the end, since the frames are the last 3 x 192 bytes whatever chunks come
  // before them.
  size_t data = file.size() - 3 * 192;
  file[data + 192] = 0xEE;  // the second frame is garbage
  u32 id = load_file(file);
  // Frame 1 decodes: mono output holds the left samples only.
  m.poke<u16>(kAtracOut + 2048, 0x7777);
  EXPECT_EQ(decode(id).first, 1024);
  // 0x10 / 256 x 32767 is 2047.9, which the cast truncates to 2047.
  EXPECT_EQ(m.peek<s16>(kAtracOut), static_cast<s16>(0x10 / 256.0f * 32767));
  EXPECT_EQ(m.peek<s16>(kAtracOut + 2046), static_cast<s16>(0x10 / 256.0f * 32767));
  EXPECT_EQ(m.peek<u16>(kAtracOut + 2048), 0x7777);
  // Frame 2 fails: 1024 zeros, and the position still moves on.
  EXPECT_EQ(decode(id).first, 1024);
  EXPECT_EQ(m.peek<s16>(kAtracOut), 0);
  // Two frames of 192 bytes, the failed one included.
  EXPECT_EQ(g_atrac[id].byte_position, 384u);
  // Frame 3, then the data is exhausted: silence without calling the decoder.
  EXPECT_EQ(decode(id).first, 1024);
  EXPECT_EQ(m.peek<s16>(kAtracOut), static_cast<s16>(0x12 / 256.0f * 32767));
  int decodes = s_last->decodes;
  EXPECT_EQ(decode(id).first, 1024);
  EXPECT_EQ(s_last->decodes, decodes);
  // Four calls of 1024 samples: the failed frame and the exhausted one count too.
  EXPECT_EQ(g_atrac[id].sample_position, 4096);
}

TEST_F(Atrac, QueriesAndErrorCodes) {
  u32 id = load_file(Riff{}.bytes());
  EXPECT_EQ(call(hle_sceAtracResetPlayPosition, {id, 5000}), 0u);
  // Sample 5000 lies in the third frame (5000 / 2048 = 2), so reading resumes at 2 x 744 = 1488.
  // The sample position itself isn't rounded to the frame, as the next query shows.
  EXPECT_EQ(g_atrac[id].byte_position, 1488u);
  EXPECT_EQ(call(hle_sceAtracGetNextDecodePosition, {id, kWords}), 0u);
  EXPECT_EQ(m.peek<u32>(kWords), 5000u);
  EXPECT_EQ(call(hle_sceAtracGetSoundSample, {id, kWords, kWords + 4, kWords + 8}), 0u);
  EXPECT_EQ(m.peek<u32>(kWords), 441000u);
  EXPECT_EQ(m.peek<s32>(kWords + 4), -1);
  EXPECT_EQ(m.peek<s32>(kWords + 8), -1);
  EXPECT_EQ(call(hle_sceAtracGetStreamDataInfo, {id, kWords, kWords + 4, kWords + 8}), 0u);
  EXPECT_EQ(m.peek<u32>(kWords), kFile);
  EXPECT_EQ(call(hle_sceAtracGetStreamDataInfo, {7, kWords, 0, 0}), 0u);  // skips null addresses
  EXPECT_EQ(m.peek<u32>(kWords), 0u);
  // An id out of range is no error here: the call succeeds and stores -1.
  EXPECT_EQ(call(hle_sceAtracGetRemainFrame, {99, kWords}), 0u);
  EXPECT_EQ(m.peek<s32>(kWords), -1);
  call(hle_sceAtracSetLoopNum, {id, 3});
  EXPECT_EQ(call(hle_sceAtracGetLoopStatus, {id, kWords, kWords + 4}), 0u);
  EXPECT_EQ(m.peek<u32>(kWords), 3u);
  EXPECT_EQ(call(hle_sceAtracAddStreamData, {id, 4096}), 0u);

  const struct {
    void (*h)(GuestContext*, u8*);
    u32 error;
  } bad[] = {
      {hle_sceAtracDecodeData, 0x80630002},     {hle_sceAtracGetNextDecodePosition, 0x80630002},
      {hle_sceAtracGetSoundSample, 0x80630002}, {hle_sceAtracReleaseAtracID, 0x80630005},
      {hle_sceAtracSetLoopNum, 0x80630005},     {hle_sceAtracResetPlayPosition, 0x80630005},
  };
  for (const auto& b : bad) {
    // 8 is the first id past the table, and 3 is inside it but never loaded. Both must give the
    // same code.
    EXPECT_EQ(call(b.h, {8, 0, 0, 0, 0}), b.error);
    EXPECT_EQ(call(b.h, {3, 0, 0, 0, 0}), b.error);  // a free id
  }
}

TEST_F(Atrac, EightIdsAtMostAndRefusedDecoderStillGetsAnId) {
  s_refuse_open = true;
  std::vector<u8> file = Riff{}.bytes();
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(load_file(file), i);
  EXPECT_EQ(g_atrac[0].decoder, nullptr);
  // The table is full even though no slot has a decoder, because ids are handed out regardless.
  EXPECT_EQ(load_file(file), 0x80630003u);
  call(hle_sceAtracReleaseAtracID, {5});
  EXPECT_EQ(load_file(file), 5u);
}

TEST_F(Atrac, HeaderValuesCannotReachOutsideTheFile) {
  // A "data" chunk beyond the stated size, a chunk size that wraps, a huge extradata length:
  // all stay inside the buffer and the guest.
  Riff r{0x0270, 2, 384, 5000, 1, std::vector<u8>(14, 1)};
  std::vector<u8> file = r.bytes();
  // Leaves 184 of the frame's 384 bytes inside the stated size. The whole file is still copied to
  // the guest, so only the size check can keep the decoder from being called.
  u32 size = static_cast<u32>(file.size()) - 200;  // the last frame lies past the stated size
  m.poke_bytes(kFile, file.data(), file.size());
  u32 id = call(hle_sceAtracSetDataAndGetID, {kFile, size});
  ASSERT_NE(g_atrac[id].decoder, nullptr);
  int before = s_last->decodes;
  EXPECT_EQ(decode(id).first, 1024);
  EXPECT_EQ(s_last->decodes, before);  // the frame is not all inside the buffer: silence

  // The size field follows the 12-byte RIFF header and the 4-byte tag. With its bytes set to 0xFF,
  // adding it to a 32-bit offset wraps around.
  std::vector<u8> wrap = Riff{}.bytes();
  wrap[16 + 4 - 4] = 0xFF;  // "fmt " chunk size -> 0xFFFFFF14
  wrap[17] = 0xFF;
  wrap[18] = 0xFF;
  wrap[19] = 0xFF;
  u32 id2 = load_file(wrap);
  // Zero here means no "data" chunk was found.
  EXPECT_EQ(g_atrac[id2].data_offset, 0u);
  EXPECT_EQ(g_atrac[id2].decoder, nullptr);
}

TEST(At3Wrapper, RealDecodersOpenAndRefuseGarbage) {
  // Null selects the real decoders, which the fixture's TearDown also goes back to.
  at3_set_codec(nullptr);
  EXPECT_EQ(at3_available(), 1);
  // ATRAC3plus, stereo, 744-byte frames.
  At3Decoder* plus = at3_open(1, nullptr, 0, 2, 0x2E8);
  ASSERT_NE(plus, nullptr);
  // ATRAC3 in a WAVE file: 14 bytes of extradata, joint stereo off, 384-byte frames.
  const u8 extra[14] = {1, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  At3Decoder* at3 = at3_open(0, extra, 14, 2, 384);
  ASSERT_NE(at3, nullptr);

  std::vector<u8> garbage(0x2E8);
  // A fixed pattern, so each run feeds the decoders the same bytes.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<u8>(i * 37 + 11);
  std::vector<s16> out(2048 * 2);
  std::string err = capture_stderr([&] {
    for (int i = 0; i < 4; ++i) {
      int n = at3_decode_frame(plus, garbage.data(), 0x2E8, out.data(), 2048);
      // Only the upper bound is checked, because a decoder may either reject such a frame or make
      // sound of it. Writing more than 2048 stereo frames would overrun the output buffer.
      EXPECT_LE(n, 2048);
      n = at3_decode_frame(at3, garbage.data(), 384, out.data(), 2048);
      EXPECT_LE(n, 1024);
    }
  });
  // Whatever the decoders said arrived as [at3] lines.
  for (size_t pos = 0; pos < err.size();) {
    EXPECT_EQ(err.compare(pos, 6, "[at3] "), 0) << err;
    pos = err.find('\n', pos);
    if (pos == std::string::npos) break;
    ++pos;
  }
  // A null decoder, null data and a zero size each give -1, while flush and close simply accept
  // null.
  EXPECT_EQ(at3_decode_frame(nullptr, garbage.data(), 10, out.data(), 2048), -1);
  EXPECT_EQ(at3_decode_frame(plus, nullptr, 10, out.data(), 2048), -1);
  EXPECT_EQ(at3_decode_frame(plus, garbage.data(), 0, out.data(), 2048), -1);
  at3_flush(plus);
  at3_flush(nullptr);
  at3_close(plus);
  at3_close(at3);
  at3_close(nullptr);
  // ATRAC3 with block align that fits no configuration is refused, not crashed on.
  std::string refused = capture_stderr([&] { EXPECT_EQ(at3_open(0, extra, 14, 2, 100), nullptr); });
  EXPECT_NE(refused.find("[at3] error: Atrac3/3+: "), std::string::npos) << refused;
}

TEST(At3Wrapper, LogLevels) {
  std::string err = capture_stderr([] {
    at3_log(16, "bad frame %d\n", 3);
    // No newline in the message: the logger adds one, and doesn't double the one in the message
    // before.
    at3_log(24, "odd");
    for (int level : {32, 40, 48, 56}) at3_log(level, "dropped");
    // 600 characters are cut to 511, and the line still ends in a newline.
    at3_log(24, "%s", std::string(600, 'x').c_str());
  });
  EXPECT_EQ(err, "[at3] error: Atrac3/3+: bad frame 3\n[at3] warn: Atrac3/3+: odd\n[at3] warn: Atrac3/3+: " +
                     std::string(511, 'x') + "\n");
}

}  // namespace
