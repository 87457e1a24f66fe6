// The play entry points (what each hands the voice start, and their bank and entry checks)
// and the voice control through a reference: stop, done, setters, getters, limit groups.
#include <functional>

#include "game/sound/lib/play.h"
#include "tests/game/sound/library_fixture.h"

namespace {

// Drives the sound library's play calls, and the controls that work through a voice reference,
// over five small banks. One test replaces the voice start with a recorder and so sees just the
// checks and the arguments; the others run the real start and read the voice records afterwards.
// The reference at kRef ties the steps together: a play fills in its serial and voice number, and
// the stop, done, set and get calls take them from there. A stop leaves a pending bit in the
// key-off mask, which the tests read before the next tick.
class Play : public LibraryTest {
 protected:
  Play() {
    // Banks 70..74 in slots 0..4, each with four entries whose data ends at once.
    for (u16 s = 0; s < 5; ++s) {
      // Headers and sample data lie 0x1000 apart, in step with the slot: slot 2 holds bank 72.
      // With four entries in each bank, 3 is the last valid entry number.
      const SndBankHeaderP h = bank(kBankTables + 0x1000 * s, static_cast<u16>(70 + s), 4, 4 * 64);
      EXPECT_EQ(add(h, kBankData + 0x1000 * s), s);
    }
    // Marks byte 1 of each 16-byte block over all five data areas, so an entry meets the mark
    // wherever its data begins.
    for (u32 i = 0; i < 5 * 0x1000; i += 16) m.poke<u8>(kBankData + i + 1, 7);
    const f32 constants[] = {0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f, 0.18f};
    // The play constants are eight consecutive floats. Each gets its own value, so an entry point
    // that reads its neighbour's constant fails the table below instead of matching by chance.
    for (u32 i = 0; i < 8; ++i) m.poke<f32>(k_SndPlayByNumberPlainVolume.addr + 4 * i, constants[i]);
  }
  SndVoiceTableP voices() { return *g_SndVoiceTable; }
  static constexpr u32 kRef = kSndScratch + 0x100;
};

TEST_F(Play, EachEntryPointChecksBankAndEntryAndPassesItsValues) {
  // The result 0x123 appears nowhere else in the table, so getting it back proves that the entry
  // point passed on the voice start's own return value.
  auto& starts = m.fake(SndLib_StartVoice,
                        [](Game, u16, u16, s16, s16, SndVoiceRefP, s32, s32, f32, f32) -> s32 { return 0x123; });
  const SndVoiceRefP ref(kRef);
  using Call = std::function<s32(Game)>;
  // The refused cases leave out everything after the result. Those members become zero and are not
  // read, because the loop moves on before comparing arguments.
  struct Case {
    const char* name;
    Call call;
    s32 result;
    u16 slot, entry;
    s16 a, b;
    s32 group;
    f32 volume, factor;
  } cases[] = {
      {"by number, plain", [&](Game g) { return SndLib_PlayByNumberPlain(g, SndBank<u16>(74), SndEntry<u16>(3), ref); },
       0x123, 4, 3, 0, 0, -1, 0.11f, 0.11f},
      {"by number",
       [&](Game g) {
         // With a volume argument, the caller's 0.7 goes through as the volume and the constant
         // 0.12 as the factor. The calls without one pass their constant as both.
         return SndLib_PlayByNumber(g, SndBank<u16>(72), SndEntry<u16>(1), SndPan<s16>(5), SndPitch<s16>(-6), ref,
                                    0.7f);
       },
       0x123, 2, 1, 5, -6, -1, 0.7f, 0.12f},
      {"by slot", [&](Game g) { return SndLib_PlayBySlot(g, SndBank<u16>(1), SndEntry<u16>(2), ref); }, 0x123, 1, 2, 0,
       0, -1, 0.13f, 0.13f},
      {"by slot with parameters",
       [&](Game g) {
         return SndLib_PlayBySlotParams(g, SndBank<u16>(3), SndEntry<u16>(0), SndPan<s16>(7), SndPitch<s16>(8), ref,
                                        0.6f);
       },
       0x123, 3, 0, 7, 8, -1, 0.6f, 0.14f},
      {"by number in a group",
       [&](Game g) { return SndLib_PlayByNumberInGroup(g, SndBank<u16>(70), SndEntry<u16>(0), 2, ref); }, 0x123, 0, 0,
       0, 0, 2, 0.15f, 0.15f},
      {"by number in a group with parameters",
       [&](Game g) {
         // A group of -1 given by the caller arrives as -1, the same value the calls without a
         // group hand over.
         return SndLib_PlayByNumberInGroupParams(g, SndBank<u16>(71), SndEntry<u16>(0), -1, SndPan<s16>(1),
                                                 SndPitch<s16>(2), ref, 0.5f);
       },
       0x123, 1, 0, 1, 2, -1, 0.5f, 0.16f},
      {"by slot in a group",
       [&](Game g) { return SndLib_PlayBySlotInGroup(g, SndBank<u16>(0), SndEntry<u16>(3), 31, ref); }, 0x123, 0, 3, 0,
       0, 31, 0.17f, 0.17f},
      {"by slot in a group with parameters",
       [&](Game g) {
         return SndLib_PlayBySlotInGroupParams(g, SndBank<u16>(4), SndEntry<u16>(1), 5, SndPan<s16>(-3),
                                               SndPitch<s16>(-4), ref, 0.4f);
       },
       0x123, 4, 1, -3, -4, 5, 0.4f, 0.18f},
      // Refused before the voice start.
      {"a free slot", [&](Game g) { return SndLib_PlayBySlot(g, SndBank<u16>(5), SndEntry<u16>(0), ref); },
       kSndErrBankSlot},
      {"a slot past the table",
       [&](Game g) { return SndLib_PlayBySlotInGroup(g, SndBank<u16>(64), SndEntry<u16>(0), 1, ref); },
       kSndErrBankSlot},
      {"the entry count",
       [&](Game g) {
         // Entry 4 is the first number past entries 0 to 3, so this pins the comparison with the
         // count at its edge.
         return SndLib_PlayBySlotParams(g, SndBank<u16>(0), SndEntry<u16>(4), SndPan<s16>(0), SndPitch<s16>(0), ref,
                                        1.0f);
       },
       kSndErrEntry},
      {"an unregistered number",
       [&](Game g) {
         return SndLib_PlayByNumber(g, SndBank<u16>(99), SndEntry<u16>(0), SndPan<s16>(0), SndPitch<s16>(0), ref, 1.0f);
       },
       kSndErrNoBankNumber},
      {"the entry count by number",
       [&](Game g) { return SndLib_PlayByNumberInGroup(g, SndBank<u16>(70), SndEntry<u16>(4), 1, ref); }, kSndErrEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps the calls of earlier cases, so each case compares with the count taken
    // just before it, which is also the index of its own call.
    const size_t before = starts.count();
    EXPECT_EQ(c.call(g()), c.result);
    if (c.result != 0x123) {
      EXPECT_EQ(starts.count(), before);
      continue;
    }
    ASSERT_EQ(starts.count(), before + 1);
    // The names follow the parameter order of the recorded function; swapping two of the same type
    // would still compile.
    const auto& [slot, entry, a, b, r, mode, group, volume, factor] = starts[before];
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(r.addr(), kRef);
    EXPECT_EQ(mode, kSndStartNew);
    EXPECT_EQ(group, c.group);
    // Exact comparison is right here, since the floats are handed on without arithmetic.
    EXPECT_EQ(volume, c.volume);
    EXPECT_EQ(factor, c.factor);
  }
}

// Stopping by reference picks one voice by serial, so a linked sound needs a stop for each of its
// voices.
TEST_F(Play, AStoppedSoundKeysOffItsLowestVoiceOnly) {
  // Entry 1 of slot 0 links entry 2 at once: both voices share the serial.
  snd_bank_entry(SndBankHeaderP(kBankTables), 1)->link_entry = 2;
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(SndLib_PlayBySlot(g(), SndBank<u16>(0), SndEntry<u16>(1), ref), 0);
  EXPECT_EQ(rec(1)->serial, ref->serial);
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 0);
  // Two voices hold places in group 3, which leaves 30 of its 32.
  EXPECT_EQ(SndLib_LimitFree(g(), 3), 30);
  ASSERT_EQ(SndLib_StopVoiceRef(g(), ref), 0);
  // Bit 0 alone is set: voice 0 is keyed off and the linked voice 1 plays on.
  EXPECT_EQ(voices()->key_off_mask, 1u);
  // The place comes back with the stop itself, before any tick has carried out the key-off.
  EXPECT_EQ(SndLib_LimitFree(g(), 3), 31);
  // Once the voice has ended and the tick has freed it, the linked voice is the lowest.
  rec(0)->state = kSndVoiceEnded;
  SndLib_VoiceTick(g());
  // Voice 1 still carries the serial, so the sound as a whole is not done.
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 0);
  rec(1)->state = kSndVoiceEnded;
  SndLib_VoiceTick(g());
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 1);
  EXPECT_EQ(SndLib_StopVoiceRef(g(), ref), kSndErrVoiceRef);
  // No serial: 1 without a look at the voices.
  ref->serial = 0;
  EXPECT_EQ(SndLib_StopVoiceRef(g(), ref), 1);
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 1);
  // The streams' voices are not stopped through a reference.
  rec(29)->serial = 4000;
  ref->serial = 4000;
  // Record 29 does carry this serial, yet the answer is the same as for a serial that no voice
  // holds.
  EXPECT_EQ(SndLib_StopVoiceRef(g(), ref), kSndErrVoiceRef);
  ref->voice = 32;
  // Voice numbers run from 0 to 31, so 32 fails on its range and is not reported as done.
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), kSndFail);
}

TEST_F(Play, AQueuedSoundCannotBeStoppedAndStillStarts) {
  snd_bank_entry(SndBankHeaderP(kBankTables), 0)->delay_ms = 50;
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(SndLib_PlayBySlot(g(), SndBank<u16>(0), SndEntry<u16>(0), ref), 0);
  // No voice has the serial yet, so a queued sound reads as done, just like a finished one.
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 1);
  EXPECT_EQ(SndLib_StopVoiceRef(g(), ref), kSndErrVoiceRef);
  // Its volume changes in the queue.
  ASSERT_EQ(SndLib_SetVoiceVolume(g(), ref, 0.25f), 0);
  // The 50 ms handed in use up the entry's whole delay in one step.
  SndLib_DelayTick(g(), 50);
  EXPECT_EQ(rec(0)->state, kSndVoiceStarting);
  // The serial given out when the sound was queued is the one the voice receives, so the caller's
  // reference stays good.
  EXPECT_EQ(rec(0)->serial, ref->serial);
  EXPECT_EQ(rec(0)->volume, 0.25f);
  EXPECT_EQ(SndLib_IsVoiceDone(g(), ref), 0);
}

TEST_F(Play, SettersAndGettersTestTheVoiceNumber) {
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(SndLib_PlayBySlot(g(), SndBank<u16>(0), SndEntry<u16>(0), ref), 0);
  ASSERT_EQ(SndLib_SetVoiceParams(g(), ref, SndPan<s16>(3), SndPitch<s16>(1200), 0.5f), 0);
  EXPECT_EQ(rec(0)->volume, 0.5f);
  EXPECT_EQ(rec(0)->param_a, 3);
  // 1200 is one octave up, which doubles the base pitch of 4096.
  EXPECT_EQ(rec(0)->sas_pitch, 8192);
  ASSERT_EQ(SndLib_SetVoiceParamA(g(), -9, ref), 0);
  ASSERT_EQ(SndLib_SetVoiceParamB(g(), 0, ref), 0);
  ASSERT_EQ(SndLib_SetVoiceVolume(g(), ref, 0.75f), 0);
  EXPECT_EQ(rec(0)->param_a, -9);
  EXPECT_EQ(rec(0)->volume, 0.75f);
  // 4096000 less 62 times 65536 leaves 32768.
  EXPECT_EQ(rec(0)->sas_pitch, static_cast<u16>(4096 * 1000));  // times the first pitch factor, in 16 bits
  EXPECT_EQ(SndLib_GetVoiceVolume(g(), ref), 0.75f);
  EXPECT_EQ(SndLib_GetVoiceParamA(g(), ref), -9);
  EXPECT_EQ(SndLib_GetVoiceParamB(g(), ref), 0);
  // A refused start leaves an error code as the voice number: the setters refuse it, the
  // getters (signed) read the reference.
  struct Voice {
    s32 voice;
    s32 set;
    // 0.75 is the volume held in the reference, 0 a refused read. Voice 31 was not started here
    // and still accepts settings, because the number is checked and not whether the voice plays.
    f32 get;
  } numbers[] = {{kSndErrNoVoice, kSndErrVoiceRef, 0.75f}, {32, kSndErrVoiceRef, 0.0f}, {31, 0, 0.75f}};
  for (const Voice& n : numbers) {
    ref->voice = n.voice;
    EXPECT_EQ(SndLib_SetVoiceVolume(g(), ref, 0.75f), n.set) << n.voice;
    EXPECT_EQ(SndLib_SetVoiceParamA(g(), 1, ref), n.set) << n.voice;
    EXPECT_EQ(SndLib_SetVoiceParamB(g(), 1, ref), n.set) << n.voice;
    EXPECT_EQ(SndLib_SetVoiceParams(g(), ref, SndPan<s16>(1), SndPitch<s16>(1), 0.75f), n.set) << n.voice;
    EXPECT_EQ(SndLib_GetVoiceVolume(g(), ref), n.get) << n.voice;
  }
  // A null reference reads as zero from all three getters.
  EXPECT_EQ(SndLib_GetVoiceVolume(g(), SndVoiceRefP{}), 0.0f);
  EXPECT_EQ(SndLib_GetVoiceParamA(g(), SndVoiceRefP{}), 0);
  EXPECT_EQ(SndLib_GetVoiceParamB(g(), SndVoiceRefP{}), 0);
}

TEST_F(Play, LimitGroupsThroughTheEntryPoints) {
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(SndLib_PlayBySlotInGroup(g(), SndBank<u16>(0), SndEntry<u16>(0), 0, ref), 0);
  EXPECT_EQ(SndLib_GetLimitGroupSize(g(), 0), 2);
  EXPECT_EQ(SndLib_GetLimitGroupFree(g(), 0), 1);
  EXPECT_EQ(SndLib_StopLimitGroup(g(), 32), kSndFail);
  EXPECT_EQ(SndLib_StopLimitGroup(g(), -1), kSndFail);
  // Neither refused group number may have keyed anything off. This has to be read before the valid
  // stop sets its bit.
  EXPECT_EQ(voices()->key_off_mask, 0u);
  EXPECT_EQ(SndLib_StopLimitGroup(g(), 0), 0);
  EXPECT_EQ(voices()->key_off_mask, 1u);
  EXPECT_EQ(SndLib_GetLimitGroupFree(g(), 0), 2);
  const Ptr<u8> states(kSndScratch + 0x800);
  ASSERT_EQ(SndLib_GetVoiceStates(g(), states), 0);
  // The stop has only marked voice 0, so its state is unchanged; the copy holds one byte per
  // voice.
  EXPECT_EQ(states[0], kSndVoiceStarting);
  EXPECT_EQ(states[1], kSndVoiceFree);
}

}  // namespace
