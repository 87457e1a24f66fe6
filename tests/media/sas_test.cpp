#include <random>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "runtime/core/hle.h"
#include "runtime/media/sas.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kCore = 0x08900000;
constexpr u32 kSasOut = 0x08910000;
constexpr u32 kVag = 0x08920000;

// A VAG block: predictor/shift, flag, 28 nibbles (low nibble first).
std::vector<u8> block(u8 pred_shift, u8 flag, const std::vector<u8>& nibbles) {
  std::vector<u8> b(16, 0);
  b[0] = pred_shift;
  b[1] = flag;
  for (size_t k = 0; k < nibbles.size() && k < 28; ++k)
    b[2 + k / 2] |= static_cast<u8>((nibbles[k] & 15) << ((k & 1) * 4));
  return b;
}

class Sas : public GuestTest {
 protected:
  void SetUp() override {
    sas_reset();
    hle_set_trace(0);
  }
  void TearDown() override { hle_trace_reset(); }
  u32 call(void (*h)(GuestContext*, u8*), std::initializer_list<u32> args) {
    static const int regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2};
    int i = 0;
    for (u32 a : args) m.ctx.r[regs[i++]] = a;
    h(&m.ctx, m.ram);
    return m.ctx.r[R_V0];
  }
  void init(u32 grain = 28, u32 voices = 2) { ASSERT_EQ(call(hle___sceSasInit, {kCore, grain, voices, 0, 44100}), 0u); }
  void set_vag(u32 voice, const std::vector<std::vector<u8>>& blocks, u32 loop = 0) {
    std::vector<u8> all;
    for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
    m.poke_bytes(kVag + voice * 0x1000, all.data(), all.size());
    ASSERT_EQ(call(hle___sceSasSetVoice, {kCore, voice, kVag + voice * 0x1000, static_cast<u32>(all.size()), loop}),
              0u);
  }
  std::vector<s16> core(u32 frames) {
    EXPECT_EQ(call(hle___sceSasCore, {kCore, kSasOut}), 0u);
    std::vector<s16> out(frames * 2);
    for (u32 i = 0; i < frames * 2; ++i) out[i] = m.peek<s16>(kSasOut + 2 * i);
    return out;
  }
  std::vector<s16> left(const std::vector<s16>& lr) {
    std::vector<s16> l;
    for (size_t i = 0; i < lr.size(); i += 2) l.push_back(lr[i]);
    return l;
  }
};

TEST_F(Sas, DecodesVagBlocksWithThePredictors) {
  // Predictor 0, shift 12: each nibble is its signed value. Then predictor 1 integrates.
  s32 h1 = 0, h2 = 0;
  s16 pcm[28];
  sas_decode_block(block(0x0C, 0, {1, 2, 7, 8, 15}).data(), &h1, &h2, pcm);
  EXPECT_EQ(std::vector<s16>(pcm, pcm + 6), (std::vector<s16>{1, 2, 7, -8, -1, 0}));
  h1 = 64, h2 = 0;
  sas_decode_block(block(0x1C, 0, {0, 0}).data(), &h1, &h2, pcm);
  EXPECT_EQ(pcm[0], 60);  // (64 x 60) >> 6
  EXPECT_EQ(pcm[1], 56);  // (60 x 60) >> 6
  // Shift 0 puts the nibble in the top bits; a saturating predictor clamps.
  h1 = 32767, h2 = 0;
  sas_decode_block(block(0x40, 0, {7}).data(), &h1, &h2, pcm);
  EXPECT_EQ(pcm[0], 32767);
  // Predictors above 4 decode as predictor 0.
  h1 = 1000, h2 = 1000;
  sas_decode_block(block(0x5C, 0, {3}).data(), &h1, &h2, pcm);
  EXPECT_EQ(pcm[0], 3);
}

// libavcodec's PSX ADPCM decoder reads the same blocks. It rounds the prediction where this
// mixer truncates it, so each block is decoded from silence by a fresh decoder: without a
// predictor the two agree exactly, with one they agree within the rounding that builds up
// over a block's 28 samples. Saturated blocks are skipped: the two clip differently.
int ffmpeg_block_difference(const std::vector<u8>& blk) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_PSX);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->sample_rate = 44100;
  av_channel_layout_default(&c->ch_layout, 1);
  c->block_align = 16;
  int worst = -1;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (avcodec_open2(c, codec, nullptr) == 0 && av_new_packet(pkt, 16) == 0) {
    std::memcpy(pkt->data, blk.data(), 16);
    if (avcodec_send_packet(c, pkt) == 0 && avcodec_receive_frame(c, frame) == 0 && frame->nb_samples == 28) {
      const s16* ref = reinterpret_cast<const s16*>(frame->extended_data[0]);
      s32 h1 = 0, h2 = 0;
      s16 pcm[28];
      sas_decode_block(blk.data(), &h1, &h2, pcm);
      worst = 0;
      for (int k = 0; k < 28; ++k) {
        if (pcm[k] == 32767 || pcm[k] == -32768) return -2;  // saturated: the decoders clip apart
        worst = std::max(worst, std::abs(pcm[k] - ref[k]));
      }
    }
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return worst;
}

TEST_F(Sas, AgreesWithFfmpegsDecoder) {
  if (!avcodec_find_decoder(AV_CODEC_ID_ADPCM_PSX)) GTEST_SKIP() << "libavcodec has no PSX ADPCM decoder";
  std::mt19937 rng(5);
  int worst[5] = {};
  for (int b = 0; b < 500; ++b) {
    std::vector<u8> blk(16);
    for (u8& v : blk) v = static_cast<u8>(rng());
    const int predictor = b % 5;
    blk[0] = static_cast<u8>(predictor << 4 | (rng() % 13));
    blk[1] = 0;
    int d = ffmpeg_block_difference(blk);
    if (d == -2) continue;
    ASSERT_GE(d, 0);
    worst[predictor] = std::max(worst[predictor], d);
  }
  EXPECT_EQ(worst[0], 0);
  // Rounding of up to one step a sample, fed back through the resonant predictors, stays well
  // under one percent of full scale.
  for (int p = 1; p < 5; ++p) EXPECT_LE(worst[p], 96) << "predictor " << p;
}

TEST_F(Sas, InitAndErrorCodes) {
  EXPECT_EQ(call(hle___sceSasCore, {kCore, kSasOut}), kSasErrorNotInit);
  EXPECT_EQ(call(hle___sceSasGetEndFlag, {kCore}), kSasErrorNotInit);
  EXPECT_EQ(call(hle___sceSasInit, {kCore + 2, 256, 32, 0}), kSasErrorAddress);
  EXPECT_EQ(call(hle___sceSasInit, {kCore, 256, 33, 0}), kSasErrorVoice);
  EXPECT_EQ(call(hle___sceSasInit, {kCore, 256, 0, 0}), kSasErrorVoice);
  EXPECT_EQ(call(hle___sceSasInit, {kCore, 256, 32, 2}), kSasErrorMode);
  hle_set_trace(1);
  std::string out = capture_stdout([&] { EXPECT_EQ(call(hle___sceSasInit, {kCore, 0, 4, 1}), 0u); });
  EXPECT_EQ(
      out,
      "[hle] __sceSasInit(core=08900000, grain=256, voices=4, multi) -- VAG mixer active (gate envelope, no reverb)\n");
  EXPECT_EQ(g_sas.grain, 256u);
  EXPECT_EQ(call(hle___sceSasInit, {kCore, 256, 4, 0}), kSasErrorAlreadyInit);
  hle_set_trace(0);
  EXPECT_EQ(call(hle___sceSasGetEndFlag, {kCore}), 0xFu);  // every voice starts ended

  const struct {
    void (*h)(GuestContext*, u8*);
    std::initializer_list<u32> args;
    u32 error;
  } cases[] = {
      {hle___sceSasSetPitch, {kCore, 4, 0x1000}, kSasErrorVoice},  // voice index first
      {hle___sceSasSetPitch, {kCore, 0, 0}, kSasErrorPitch},
      {hle___sceSasSetPitch, {kCore, 0, 0x4001}, kSasErrorPitch},
      {hle___sceSasSetVolume, {kCore, 0, 4097, 0, 0, 0}, kSasErrorVolume},
      {hle___sceSasSetVolume, {kCore, 0, 0, 0, 0, static_cast<u32>(-4097)}, kSasErrorVolume},
      {hle___sceSasSetVoice, {kCore, 0, kVag + 2, 32, 0}, kSasErrorAddress},
      {hle___sceSasSetVoice, {kCore, 0, kVag, 32, 2}, kSasErrorLoopMode},
      {hle___sceSasSetNoise, {kCore, 0, 64}, kSasErrorNoiseFreq},
      {hle___sceSasSetADSRmode, {kCore, 0, 0, 0, 0, 6, 0}, kSasErrorAdsrMode},
      {hle___sceSasSetSimpleADSR, {kCore, 0, 0x10000, 0}, kSasErrorSimpleAdsr},
      {hle___sceSasSetPause, {kCore, 1, 2}, kSasErrorAdsrMode},
      {hle___sceSasRevType, {kCore, 9}, kSasErrorMode},
      {hle___sceSasRevType, {kCore, static_cast<u32>(-2)}, kSasErrorMode},
      {hle___sceSasRevEVOL, {kCore, 0, 5000}, kSasErrorRevVolume},
      {hle___sceSasCoreWithMix, {kCore, kSasOut, 4097, 0}, kSasErrorVolume},
      {hle___sceSasCore, {kCore, kSasOut + 2}, kSasErrorAddress},
      {hle___sceSasCore, {kCore, 0}, kSasErrorAddress},
      {hle___sceSasRevType, {kCore, static_cast<u32>(-1)}, 0},
      {hle___sceSasRevVON, {kCore, 123, 456}, 0},
      {hle___sceSasRevParam, {kCore, 1, 2}, 0},
      {hle___sceSasSetSL, {kCore, 3, 0, 0}, 0},
      {hle___sceSasSetADSR, {kCore, 3, 0, 1, 2, 3, 4}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.h, c.args), c.error);
  EXPECT_EQ(g_sas.reverb_dry, 123);
  // A failed call changes nothing.
  EXPECT_EQ(g_sas.voices[0].pitch, 0x1000);
  EXPECT_EQ(g_sas.voices[0].left_volume, 0x1000);
}

TEST_F(Sas, GateVoicesLoopsAndEnds) {
  init(56);
  std::vector<u8> ramp(28);
  for (int k = 0; k < 28; ++k) ramp[k] = static_cast<u8>(k % 8);
  // Voice 0: two blocks, the second ending in flag 3; loop mode 1 repeats from the start.
  set_vag(0, {block(0x0C, 0, ramp), block(0x0C, 3, ramp)}, 1);
  EXPECT_EQ(call(hle___sceSasSetKeyOn, {kCore, 0}), 0u);
  for (int grain = 0; grain < 4; ++grain) {
    std::vector<s16> l = left(core(56));
    for (int j = 0; j < 56; ++j) ASSERT_EQ(l[j], j % 28 % 8) << grain << " " << j;
  }
  EXPECT_EQ(call(hle___sceSasGetEnvelopeHeight, {kCore, 0}), 0x40000000u);
  // Loop mode 0 and no loop-start block: flag 3 does not repeat; the voice ends with its data.
  set_vag(0, {block(0x0C, 0, ramp), block(0x0C, 3, ramp)}, 0);
  call(hle___sceSasSetKeyOn, {kCore, 0});
  core(56);
  std::vector<s16> after = left(core(56));
  EXPECT_EQ(after, std::vector<s16>(56, 0));
  EXPECT_EQ(call(hle___sceSasGetEndFlag, {kCore}), 0x3u);
  EXPECT_EQ(call(hle___sceSasGetEnvelopeHeight, {kCore, 0}), 0u);
  // A flag-7 block ends the voice without playing it.
  set_vag(0, {block(0x0C, 0, ramp), block(0x0C, 7, std::vector<u8>(28, 5))});
  call(hle___sceSasSetKeyOn, {kCore, 0});
  std::vector<s16> l = left(core(56));
  EXPECT_EQ(l[27], 27 % 8);
  EXPECT_EQ(l[28], 0);
  // A voice keyed on with less than one block is ended at once.
  set_vag(1, {});
  call(hle___sceSasSetVoice, {kCore, 1, kVag, 8, 0});
  call(hle___sceSasSetKeyOn, {kCore, 1});
  EXPECT_EQ(call(hle___sceSasGetEndFlag, {kCore}) & 2, 2u);
  // Key off stops at once.
  set_vag(0, {block(0x0C, 0, ramp)}, 1);
  call(hle___sceSasSetKeyOn, {kCore, 0});
  call(hle___sceSasSetKeyOff, {kCore, 0});
  EXPECT_EQ(left(core(56)), std::vector<s16>(56, 0));
}

// A block that crosses the top of guest RAM reads its last bytes from the bottom, as the
// PSP's addresses wrap: the samples are the block's own on every run.
TEST_F(Sas, BlockAtTheTopOfRamWraps) {
  init(28);
  std::vector<u8> ramp(28);
  for (int k = 0; k < 28; ++k) ramp[k] = static_cast<u8>(k % 8);
  const std::vector<u8> b = block(0x0C, 0, ramp);
  constexpr u32 kTop = 0x1FFFFFF8;  // 8 bytes below the top, 8 at address 0
  for (u32 k = 0; k < 16; ++k) m.poke<u8>(kTop + k, b[k]);
  ASSERT_EQ(call(hle___sceSasSetVoice, {kCore, 0, kTop, 16, 0}), 0u);
  ASSERT_EQ(call(hle___sceSasSetKeyOn, {kCore, 0}), 0u);
  const std::vector<s16> l = left(core(28));
  for (int j = 0; j < 28; ++j) EXPECT_EQ(l[j], j % 8) << j;
}

TEST_F(Sas, PitchVolumePauseAndMixing) {
  init(28);
  std::vector<u8> ramp(28);
  for (int k = 0; k < 28; ++k) ramp[k] = static_cast<u8>(k % 8);
  set_vag(0, {block(0x0C, 0, ramp), block(0x0C, 0, ramp)}, 1);
  call(hle___sceSasSetKeyOn, {kCore, 0});
  call(hle___sceSasSetPitch, {kCore, 0, 0x2000});
  std::vector<s16> l = left(core(28));
  for (int j = 0; j < 14; ++j) EXPECT_EQ(l[j], (2 * j) % 8) << j;  // two samples a frame
  call(hle___sceSasSetKeyOn, {kCore, 0});
  call(hle___sceSasSetPitch, {kCore, 0, 0x800});
  l = left(core(28));
  for (int j = 0; j < 28; ++j) EXPECT_EQ(l[j], (j / 2) % 8) << j;  // each sample twice

  // Volume: right at -0x800 halves and inverts.
  call(hle___sceSasSetPitch, {kCore, 0, 0x1000});
  call(hle___sceSasSetVolume, {kCore, 0, 0x1000, static_cast<u32>(-0x800), 0, 0});
  call(hle___sceSasSetKeyOn, {kCore, 0});
  std::vector<s16> lr = core(28);
  EXPECT_EQ(lr[2 * 6], 6);
  EXPECT_EQ(lr[2 * 6 + 1], -3);
  // Volume set to zero on purpose stays silent after key on.
  call(hle___sceSasSetVolume, {kCore, 0, 0, 0, 0, 0});
  call(hle___sceSasSetKeyOn, {kCore, 0});
  EXPECT_EQ(core(28), std::vector<s16>(56, 0));

  // Two full-scale voices clamp rather than wrap; pause holds a voice without ending it.
  sas_reset();
  init(28);
  std::vector<u8> loud(28, 7);
  for (u32 v : {0u, 1u}) {
    set_vag(v, {block(0x00, 3, loud)}, 1);  // shift 0: 7 << 12 = 28672, repeating
    call(hle___sceSasSetKeyOn, {kCore, v});
  }
  lr = core(28);
  EXPECT_EQ(lr[0], 32767);
  EXPECT_EQ(call(hle___sceSasSetPause, {kCore, 2, 1}), 0u);
  EXPECT_EQ(call(hle___sceSasGetPauseFlag, {kCore}), 2u);
  lr = core(28);
  EXPECT_EQ(lr[0], 28672);
  // Mixing into the buffer adds and clamps.
  for (u32 c = 0; c < 28; ++c) {
    m.poke<s16>(kSasOut + 4 * c, 10000);
    m.poke<s16>(kSasOut + 4 * c + 2, -28000);
  }
  EXPECT_EQ(call(hle___sceSasCoreWithMix, {kCore, kSasOut, 0x1000, 0x1000}), 0u);
  EXPECT_EQ(m.peek<s16>(kSasOut), 32767);
  EXPECT_EQ(m.peek<s16>(kSasOut + 2), 672);
}

TEST_F(Sas, GrainIsCappedAtTheMixBuffer) {
  init(2000, 1);
  m.poke<u32>(kSasOut + 1024 * 4, 0xDEADBEEF);
  core(1024);
  EXPECT_EQ(m.peek<u32>(kSasOut + 1024 * 4), 0xDEADBEEFu);
}

}  // namespace
