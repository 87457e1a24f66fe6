// Voice fades run by the tick: a fade to a target that overshoots by its last step, a fade out
// that stops the sound, the refusals of bad references, and the four fade-in plays at their
// times of 0 and below.
#include <functional>

#include "game/sound/lib/play.h"
#include "game/sound/lib/voice_fades.h"
#include "tests/game/sound/library_fixture.h"

namespace {

// Fixture with bank number 70 in slot 0, holding two entries with 64 bytes of sample data each.
// The tests need voices and volumes but no audible samples.
class Fades : public LibraryTest {
 protected:
  Fades() {
    // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(add(bank(kBankTables, 70, 2, 2 * 64)), 0);
    // Puts the end flag 7 in the second byte of each 16-byte block.
    for (u32 i = 0; i < 2 * 64; i += 16) m.poke<u8>(kBankData + i + 1, 7);
  }
  // The fades are indexed by voice number, so a sound on voice 0 has fade 0.
  SndVoiceFadeP fade(s32 v) { return g_SndVoiceFades[static_cast<u32>(v)]; }
  SndVoiceTableP voices() { return *g_SndVoiceTable; }
  static constexpr u32 kRef = kSndScratch + 0x100;
};

TEST_F(Fades, AFadeOutStepsDownAndStopsTheSound) {
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(
      SndLib_PlayBySlotParams(g(), SndBank<u16>(0), SndEntry<u16>(0), SndPan<s16>(0), SndPitch<s16>(0), ref, 0.6f), 0);
  // From 0.6 to 0 over 300 ms is 0.002 per ms, so each tick of 100 ms takes off 0.2.
  ASSERT_EQ(SndLib_VoiceFadeOutStop(g(), 300, ref), 0);
  const f32 expected[] = {0.4f, 0.2f, 0.0f};
  for (int t = 0; t < 3; ++t) {
    // Checked before each tick: the key-off may come only with the tick that ends the fade, not
    // earlier.
    EXPECT_EQ(voices()->key_off_mask, 0u) << t;
    SndLib_VoiceFadeTick(g(), 100);
    // The fade writes the volume both to the caller's reference and to the voice record, so the
    // reference has to stay in place while the fade runs.
    EXPECT_NEAR(ref->volume, expected[t], 1e-6) << t;
    EXPECT_NEAR(rec(0)->volume, expected[t], 1e-6) << t;
  }
  EXPECT_EQ(voices()->key_off_mask, 1u);
  EXPECT_EQ(fade(0)->left_ms, 0);
  EXPECT_EQ(fade(0)->stop, 1u);  // left set
  // An ended fade does nothing more.
  SndLib_VoiceFadeTick(g(), 100);
  EXPECT_NEAR(ref->volume, 0.0f, 1e-6);

  // A sound already silent is stopped at once.
  const SndVoiceRefP quiet(kRef + 64);
  ASSERT_EQ(
      SndLib_PlayBySlotParams(g(), SndBank<u16>(0), SndEntry<u16>(1), SndPan<s16>(0), SndPitch<s16>(0), quiet, 0.0f),
      0);
  // The first sound still holds voice 0, so this one gets voice 1.
  ASSERT_EQ(quiet->voice, 1);
  // Removes the first sound's bit, so the mask below shows this stop alone.
  voices()->key_off_mask = 0;
  ASSERT_EQ(SndLib_VoiceFadeOutStop(g(), 300, quiet), 0);
  EXPECT_EQ(voices()->key_off_mask, 1u << 1);
  EXPECT_EQ(fade(1)->left_ms, 0);
}

TEST_F(Fades, AFadeToATargetTakesWholeStepsAndCanBeCancelled) {
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(
      SndLib_PlayBySlotParams(g(), SndBank<u16>(0), SndEntry<u16>(0), SndPan<s16>(0), SndPitch<s16>(0), ref, 0.5f), 0);
  ASSERT_EQ(SndLib_VoiceFade(g(), 200, ref, 1.0f), 0);
  // The distance of 0.5 over 200 ms is 0.0025 per ms, so a tick of 150 ms adds 0.375: 0.5, 0.875,
  // then 1.25, which is past the target of 1.0. The third tick finds the fade ended and adds
  // nothing.
  EXPECT_EQ(fade(0)->step, 0.5f / 200.0f);
  SndLib_VoiceFadeTick(g(), 150);
  EXPECT_NEAR(ref->volume, 0.875f, 1e-6);
  SndLib_VoiceFadeTick(g(), 150);  // not cut to the 50 ms left
  EXPECT_NEAR(ref->volume, 1.25f, 1e-6);
  SndLib_VoiceFadeTick(g(), 150);
  EXPECT_NEAR(ref->volume, 1.25f, 1e-6);
  // A fade to a target does not stop the sound when it ends.
  EXPECT_EQ(voices()->key_off_mask, 0u);
  ASSERT_EQ(SndLib_VoiceFade(g(), 100, ref, 0.0f), 0);
  // Cancelled before its first tick, so the volume stays at 1.25 and does not head for 0.
  ASSERT_EQ(SndLib_VoiceFadeCancel(g(), ref), 0);
  SndLib_VoiceFadeTick(g(), 50);
  EXPECT_NEAR(ref->volume, 1.25f, 1e-6);
  // References without a voice of the table are refused.
  const SndVoiceRefP bad(kRef + 64);
  // 32 is the first number past the table, and kSndErrNoVoice is what a reference holds after a
  // start that found no free voice.
  for (const s32 voice : {32, -1, kSndErrNoVoice}) {
    bad->voice = voice;
    EXPECT_EQ(SndLib_VoiceFade(g(), 100, bad, 1.0f), kSndErrVoiceRef) << voice;
    EXPECT_EQ(SndLib_VoiceFadeOutStop(g(), 100, bad), kSndErrVoiceRef) << voice;
    EXPECT_EQ(SndLib_VoiceFadeCancel(g(), bad), kSndErrVoiceRef) << voice;
  }
  EXPECT_EQ(SndLib_VoiceFade(g(), 100, SndVoiceRefP{}, 1.0f), kSndErrVoiceRef);
  EXPECT_EQ(SndLib_VoiceFadeOutStop(g(), 100, SndVoiceRefP{}), kSndErrVoiceRef);
  EXPECT_EQ(SndLib_VoiceFadeCancel(g(), SndVoiceRefP{}), kSndErrVoiceRef);
}

TEST_F(Fades, FadeInPlaysDifferAtTimesZeroAndBelow) {
  const SndVoiceRefP ref(kRef);
  using Play = std::function<s32(Game, s32)>;
  // The calls by number take the bank's number 70, those by slot its place 0; both reach the same
  // bank.
  const Play by_number = [&](Game g, s32 t) {
    return SndLib_PlayByNumberFadeIn(g, SndBank<u16>(70), SndEntry<u16>(0), t, ref, 0.8f);
  };
  const Play by_number_params = [&](Game g, s32 t) {
    return SndLib_PlayByNumberParamsFadeIn(g, SndBank<u16>(70), SndEntry<u16>(0), SndPan<s16>(2), SndPitch<s16>(3), t,
                                           ref, 0.8f);
  };
  const Play by_slot = [&](Game g, s32 t) {
    return SndLib_PlayBySlotFadeIn(g, SndBank<u16>(0), SndEntry<u16>(0), t, ref, 0.8f);
  };
  const Play by_slot_params = [&](Game g, s32 t) {
    return SndLib_PlayBySlotParamsFadeIn(g, SndBank<u16>(0), SndEntry<u16>(0), SndPan<s16>(2), SndPitch<s16>(3), t, ref,
                                         0.8f);
  };
  struct Case {
    const char* name;
    // A reference to one of the functions above, which live until the end of the test.
    const Play& play;
    s32 time;
    s32 result;
    f32 start_volume;  // of the sound; −1: nothing played
    f32 after_tick;    // after a tick of 50 ms
  } cases[] = {
      {"by number over 100 ms", by_number, 100, 0, 0.0f, 0.4f},
      {"by number at 0: full volume", by_number, 0, 0, 0.8f, 0.8f},
      {"by number below 0: refused", by_number, -1, kSndFail, -1.0f, 0.0f},
      {"by number with parameters over 100 ms", by_number_params, 100, 0, 0.0f, 0.4f},
      {"by number with parameters at 0: silent", by_number_params, 0, 0, 0.0f, 0.0f},
      {"by number with parameters below 0: silent", by_number_params, -1, 0, 0.0f, 0.0f},
      {"by slot at 0", by_slot, 0, 0, 0.0f, 0.0f},
      {"by slot below 0", by_slot, -1, 0, 0.0f, 0.0f},
      {"by slot with parameters over 100 ms", by_slot_params, 100, 0, 0.0f, 0.4f},
      {"by slot with parameters at 0", by_slot_params, 0, 0, 0.0f, 0.0f},
  };
  // A fade to 0.8 over 100 ms is at 0.4 after the tick of 50 ms. At a time of 0 only the plain
  // play by number starts at full volume; the others start at 0 and get no step, so they stay
  // silent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Voices, limits, fades and the reference are all cleared, so that each case starts its sound
    // on voice 0 with no fade left from the case before.
    SndLib_VoiceTableReset(g());
    SndLib_LimitInit(g(), *g_SndVoiceLimits);
    guest_fill(g_SndVoiceFades.ptr(), 0, 32 * sizeof(SndVoiceFade));
    guest_fill(ref, 0, sizeof(SndVoiceRef));
    EXPECT_EQ(c.play(g(), c.time), c.result);
    if (c.start_volume < 0) {
      // A refused play must not have taken a voice or marked one for key-on.
      EXPECT_EQ(rec(0)->state, kSndVoiceFree);
      EXPECT_EQ(voices()->key_on_mask, 0u);
      continue;
    }
    EXPECT_EQ(rec(0)->state, kSndVoiceStarting);
    EXPECT_EQ(rec(0)->volume, c.start_volume);
    // The fade is tied to the caller's reference even when the time is 0 or below.
    EXPECT_EQ(fade(0)->ref.addr(), kRef);
    SndLib_VoiceFadeTick(g(), 50);
    EXPECT_NEAR(ref->volume, c.after_tick, 1e-6);
  }
}

}  // namespace
