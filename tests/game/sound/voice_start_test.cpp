// The voice start on a planted bank: the SAS set-up and what it renders, the refusals and the
// links they run, probability, variation, serials, the pitch ratio, the link depth limit, the
// delayed-play queue and the voice setters.
#include <cmath>

#include "game/libc/libc.h"
#include "tests/game/sound/library_fixture.h"

namespace {

// Fixture with bank number 70 in slot 0 and eight entries. The data of entry j begins at kBankData
// + 64 × j, so a voice's sample address tells which entry it plays.
class VoiceStart : public LibraryTest {
 protected:
  VoiceStart() {
    table_ = bank(kBankTables, 70, 8, 8 * 64);
    EXPECT_EQ(add(table_), 0);
    // Every entry's data: 28 samples of +4096, 28 of −4096, then the end.
    for (u32 j = 0; j < 8; ++j) {
      // Three blocks of 16 bytes are used: two header bytes, then 14 bytes with two 4-bit samples
      // each, which makes 28. The nibble 1 decodes to +4096 and the nibble f, −1, to −4096. Byte
      // 33 is the flag byte of the third block, which ends the sound.
      u8 blocks[64] = {};
      std::memset(blocks + 2, 0x11, 14);
      std::memset(blocks + 18, 0xff, 14);
      blocks[33] = 7;
      m.poke_bytes(kBankData + 64 * j, blocks, sizeof blocks);
    }
  }

  // Gives the record inside the added bank, so a test can change an entry just before the start
  // that reads it.
  SndBankEntryP entry(u32 j) { return snd_bank_entry(table_, j); }
  SndVoiceTableP voices() { return *g_SndVoiceTable; }
  s32 start(u16 e, SndVoiceRefP ref, f32 volume = 1.0f, s32 mode = kSndStartNew, s32 group = -1) {
    return SndLib_StartVoice(g(), SndBank<u16>(0), SndEntry<u16>(e), SndPan<s16>(0), SndPitch<s16>(0), ref, mode, group,
                             volume, 1.0f);
  }
  // A start takes a place in a limit group as well as a voice, so the two are reset together;
  // otherwise places of cleared voices would still count.
  void clear_voices() {
    SndLib_VoiceTableReset(g());
    SndLib_LimitInit(g(), *g_SndVoiceLimits);
  }

  static constexpr u32 kRef = kSndScratch + 0x100;
  static constexpr u32 kOut = kSndScratch + 0x1000;  // 64-byte aligned
  SndBankHeaderP table_;
};

TEST_F(VoiceStart, SetsTheVoiceUpForKeyOnAndItRendersAtTheStartVolumes) {
  const SndBankEntryP e = entry(1);
  e->group = 2;  // volume 0.5, pan 72
  e->send_group = 1;
  e->send_level = 64;
  e->flags = 4;
  e->link_value = 0x1234;
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(start(1, ref), 0);
  EXPECT_EQ(ref->voice, 0);
  EXPECT_EQ(ref->entry, 1);
  EXPECT_EQ(ref->slot, 0);
  EXPECT_EQ(ref->serial, 1u);
  EXPECT_EQ(ref->link_value, 0x1234u);
  EXPECT_EQ(ref->group, 2);
  // The flags value 4 arrives as 1 in the reference and in the record.
  EXPECT_EQ(ref->entry_flag, 1u);
  // The counter holds the next serial: the sound got 1 and the counter moved to 2.
  EXPECT_EQ(*g_SndSerial, 2);
  const SndVoiceRecordP r = rec(0);
  EXPECT_EQ(r->state, kSndVoiceStarting);
  EXPECT_EQ(r->serial, 1u);
  EXPECT_EQ(r->limit_group, 3);
  EXPECT_EQ(r->entry_flag, 1);
  EXPECT_EQ(r->pitch_factor, k_NoMax);
  EXPECT_EQ(r->start_pan, 72);
  EXPECT_EQ(r->sas_pitch, 4096);
  EXPECT_EQ(voices()->key_on_mask, 1u);
  EXPECT_EQ(SndLib_LimitFree(g(), 3), 31);
  // Level trunc(1 × 0.5 × 255) = 127, curve 2032; pan 72: gains 110 and 144; the send
  // through group 1 at 64 / 255.
  EXPECT_EQ(r->last_left, 873);
  // The gains are in 256ths: 2032 × 110 / 256 = 873.1 and 2032 × 144 / 256 = 1143. The sends are
  // 873 × 64 / 255 = 219.1 and 1143 × 64 / 255 = 286.9, all cut to whole numbers.
  EXPECT_EQ(r->last_right, 1143);
  EXPECT_EQ(r->last_send_left, 219);
  EXPECT_EQ(r->last_send_right, 286);
  const SasVoice& sv = g_sas.voices[0];
  EXPECT_EQ(sv.vag_address, kBankData + 64);
  EXPECT_EQ(sv.left_volume, 873);
  EXPECT_EQ(sv.right_volume, 1143);
  EXPECT_EQ(sv.effect_left, 219);
  EXPECT_EQ(sv.effect_right, 286);
  EXPECT_EQ(sv.pitch, 4096);
  // The start only sets the voice up and marks it in key_on_mask; it does not sound before the
  // flush.
  EXPECT_EQ(sv.playing, 0u);
  // Keyed on by the flush, the voice renders its samples at those volumes.
  ASSERT_EQ(SndLib_FlushKeyOn(g()), 0);
  ASSERT_EQ(Sas_Core(g(), kOut), 0);
  // One output pass is 256 frames of two 16-bit samples, left then right, so 4 bytes a frame.
  for (u32 f = 0; f < 256; ++f) {
    // A sample of 4096 is unity for the shift by 12, so the expected output is the volume itself,
    // +873 and then −873 on the left, with silence after the end block.
    const s32 s = f < 28 ? 4096 : f < 56 ? -4096 : 0;
    ASSERT_EQ(m.peek<s16>(kOut + 4 * f), (s * 873) >> 12) << f;
    ASSERT_EQ(m.peek<s16>(kOut + 4 * f + 2), (s * 1143) >> 12) << f;
  }
  // A send group other than 1 or 2 sends nothing.
  entry(2)->send_group = 0;
  entry(2)->send_level = 64;
  // The level is 64 as before, so the zero below comes from the send group alone.
  ASSERT_EQ(start(2, SndVoiceRefP(kRef + 64)), 0);
  EXPECT_EQ(rec(1)->last_send_left, 0);
}

TEST_F(VoiceStart, RefusalsFillTheReferenceAndRunTheLinkAsRefused) {
  // Entry 2: volumes 0.5 to 1.0, a replacement (entry 3) after a refusal.
  entry(2)->min_volume = 0.5f;
  entry(2)->max_volume = 1.0f;
  entry(2)->link_entry = 3;
  entry(2)->link_condition = kSndLinkAfterRefusal;
  enum Setup { kNone, kAllBusy, kGroupHeld };
  // One row is one start of entry 2. The volume range is tested against the caller's volume, and
  // result is what the start of entry 2 returns even when its replacement plays.
  struct Case {
    const char* name;
    f32 volume;
    s32 group;
    Setup setup;
    s32 result;
    s32 voice;      // in the reference
    bool replaced;  // the replacement plays on the free voice
  } cases[] = {
      {"volume within the range", 0.8f, -1, kNone, 0, 0, false},
      {"volume below the minimum", 0.3f, -1, kNone, kSndErrVolumeRange, 0, true},
      {"volume above the maximum", 1.5f, -1, kNone, kSndErrVolumeRange, 0, true},
      {"no free voice", 0.8f, -1, kAllBusy, kSndErrNoVoice, kSndErrNoVoice, false},
      {"a limit group without voices", 0.8f, 2, kNone, kSndErrLimitGroup, 0, true},
      {"stealing refused", 0.8f, 1, kGroupHeld, kSndErrNoSteal, 0, true},
  };
  const SndVoiceRefP ref(kRef);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_voices();
    if (c.setup == kAllBusy) all_voices_busy();
    // Takes a place in limit group 1 without starting a sound, so voice 0 is still free for the
    // replacement.
    if (c.setup == kGroupHeld) SndLib_LimitEnter(g(), 9, 0, 1, 20);
    guest_fill(ref, 0, sizeof(SndVoiceRef));
    // A recognisable serial: an accepted start writes a new one over it, a refused start leaves
    // it.
    ref->serial = 0xABC;
    const s32 serial = *g_SndSerial;
    EXPECT_EQ(SndLib_StartVoice(g(), SndBank<u16>(0), SndEntry<u16>(2), SndPan<s16>(0), SndPitch<s16>(0), ref,
                                kSndStartNew, c.group, c.volume, 1.0f),
              c.result);
    EXPECT_EQ(ref->voice, c.voice);
    // The reference is filled in before the refusal, so it names the refused entry 2 and the
    // requested volume, not the replacement.
    EXPECT_EQ(ref->entry, 2);
    EXPECT_EQ(ref->volume, c.volume);
    if (c.result == 0) {
      EXPECT_EQ(*g_SndSerial, serial + 1);
      EXPECT_EQ(rec(0)->serial, static_cast<u32>(serial));
      EXPECT_EQ(voices()->key_on_mask, 1u);
      continue;
    }
    EXPECT_EQ(ref->serial, 0xABCu);  // no new serial
    if (c.replaced) {
      // Entry 3 starts on voice 0 in its own group under the refused sound's serial.
      EXPECT_EQ(rec(0)->state, kSndVoiceStarting);
      // The replacement runs under the reference's serial, so the caller's reference still fits
      // the sound that plays. The sample address below shows that it is entry 3.
      EXPECT_EQ(rec(0)->serial, 0xABCu);
      EXPECT_EQ(g_sas.voices[0].vag_address, kBankData + 3 * 64);
      EXPECT_EQ(voices()->key_on_mask, 1u);
    } else {
      // With all voices busy the replacement finds no voice either, so nothing is marked for
      // key-on.
      EXPECT_EQ(voices()->key_on_mask, 0u);
    }
  }
}

TEST_F(VoiceStart, ProbabilityAndVariationDrawFromTheSeed) {
  // Seed 0 draws 0, 10049, 1470: at 50 % the third sound is skipped (70 is not below 50).
  entry(4)->probability = 50;
  // The draws are taken modulo 100: 0, 49 and 70 against a probability of 50.
  const s32 results[] = {0, 0, kSndErrSkipped};
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(start(4, SndVoiceRefP(kRef + 64 * i)), results[i]) << i;
  // The voice number is written before the probability is drawn, so a skipped sound's reference
  // names voice 2 although nothing plays there.
  EXPECT_EQ(SndVoiceRefP(kRef + 128)->voice, 2);
  EXPECT_EQ(*g_SndRandomSeed, 0x85be191fu);
  // No draw is below 0, so a probability of 0 skips the sound whatever the seed.
  entry(5)->probability = 0;
  EXPECT_EQ(start(5, SndVoiceRefP(kRef)), kSndErrSkipped);

  // Each mode's changes over many draws, range 10.
  const Ptr<s32> d_volume(kSndScratch + 0x800);
  const Ptr<s16> d_pan(kSndScratch + 0x804);
  const Ptr<s16> d_pitch(kSndScratch + 0x806);
  const SndBankEntryP e = entry(6);
  e->pitch_range = 10;
  e->volume_range = 10;
  e->pan_range = 10;
  // With a range of 10, mode 1 goes both ways from −10 to 9, mode 2 only lowers and mode 3 only
  // raises. The value +10 or −10 is not reached on the side where a remainder of 10 gives at most
  // 9.
  struct Mode {
    u8 mode;
    s32 low, high;
  } modes[] = {{1, -10, 9}, {2, -9, 0}, {3, 0, 9}};
  for (const Mode& md : modes) {
    for (u32 field = 0; field < 3; ++field) {
      // Two bits for each field: pitch in bits 0 and 1, volume in 2 and 3, pan in 4 and 5. Mode 2
      // for the pan is 2 << 4 = 32; the other two fields are then 0 and off.
      e->variation = static_cast<u8>(md.mode << (2 * field));
      // Both begin outside the possible changes, so the first draw replaces them.
      s32 low = 1000, high = -1000;
      // The seed runs on from the draws before, so the 400 draws are the same on each run and the
      // exact ends can be expected.
      for (int i = 0; i < 400; ++i) {
        *d_volume = 0;
        *d_pan = *d_pitch = 0;
        SndLib_ApplyVariation(g(), e, d_volume, d_pan, d_pitch);
        const s32 d = field == 0 ? *d_pitch : field == 1 ? *d_volume : *d_pan;
        low = std::min(low, d), high = std::max(high, d);
      }
      EXPECT_EQ(low, md.low) << int(md.mode) << " field " << field;
      EXPECT_EQ(high, md.high) << int(md.mode) << " field " << field;
    }
  }
  // The draws go to pitch, volume and pan in that order.
  e->variation = 3 | (3 << 2) | (3 << 4);
  e->pitch_range = 1000;
  e->volume_range = 100;
  e->pan_range = 50;
  *g_SndRandomSeed = 12345;
  // Takes the three draws ahead of time; with the seed put back, the variation call draws the same
  // ones. Declarators are evaluated from left to right, so r1 is the first draw.
  const s32 r1 = SndLib_Random(g()), r2 = SndLib_Random(g()), r3 = SndLib_Random(g());
  *g_SndRandomSeed = 12345;
  SndLib_ApplyVariation(g(), e, d_volume, d_pan, d_pitch);
  EXPECT_EQ(*d_pitch, r1 % 1000);
  EXPECT_EQ(*d_volume, r2 % 100);
  EXPECT_EQ(*d_pan, r3 % 50);
  // A mode with a range of 0 changes nothing (the draw is still made).
  e->variation = 1;
  e->pitch_range = 0;
  *d_pitch = 77;
  // Kept to show that the call moves the generator by exactly one step. The pitch comes out as 0,
  // written over the 77 from before the call.
  const u32 seed = *g_SndRandomSeed;
  SndLib_ApplyVariation(g(), e, d_volume, d_pan, d_pitch);
  EXPECT_EQ(*d_pitch, 0);
  EXPECT_EQ(*g_SndRandomSeed, seed * 0x0696542Du + 0x3039u);
  // A started sound carries its variation into the record.
  clear_voices();
  e->variation = 2 << 2;  // volume −(r mod 10)
  e->volume_range = 10;
  *g_SndRandomSeed = 0;  // the probability draws 0, the variation 10049: −9
  ASSERT_EQ(start(6, SndVoiceRefP(kRef)), 0);
  // The record holds (255 − 9) / 255, so the variation works on a scale of 255.
  EXPECT_EQ(rec(0)->volume_scale, 246.0f / 255.0f);
}

TEST_F(VoiceStart, SerialsAndTheKeepMode) {
  const SndVoiceRefP ref(kRef);
  *g_SndSerial = 0x7FFFFFFE;
  ASSERT_EQ(start(0, ref), 0);
  EXPECT_EQ(ref->serial, 0x7FFFFFFEu);
  // After 0x7FFFFFFE the counter goes back to 1 and not to 0.
  EXPECT_EQ(*g_SndSerial, 1);
  // Mode 1 keeps the reference's serial and delay; the counter still moves.
  ref->serial = 77;
  ref->delay_ms = 0;
  entry(1)->delay_ms = 500;  // not taken in mode 1
  ASSERT_EQ(start(1, ref, 1.0f, kSndStartKeep), 0);
  EXPECT_EQ(ref->serial, 77u);
  EXPECT_EQ(ref->delay_ms, 0);
  EXPECT_EQ(rec(1)->serial, 77u);
  // Had the entry's 500 ms been taken, the sound would wait in the delay queue and voice 1 would
  // still be free.
  EXPECT_EQ(rec(1)->state, kSndVoiceStarting);
  EXPECT_EQ(*g_SndSerial, 2);
}

TEST_F(VoiceStart, PitchRatioUsesThePowerOnlyBetweenItsEnds) {
  // The host's power function stands behind the guest's powf, so that its calls can be counted.
  auto& pow = m.fake(libc::powf, [](Game, f32 x, f32 y) -> f32 { return std::pow(x, y); });
  // 1200 cents double the ratio. 2399 still goes through the power and gives just under 4, while
  // 2400 and above give the fixed 3.5; 0 gives 1 without a call.
  struct Case {
    s16 cents;
    f32 ratio;
    bool power;
  } cases[] = {{0, 1.0f, false},    {2400, 3.5f, false}, {3000, 3.5f, false},
               {-1200, 0.5f, true}, {1200, 2.0f, true},  {2399, std::pow(2.0f, 2399.0f / 1200.0f), true}};
  for (const Case& c : cases) {
    // The count adds up over the cases, so each case compares with the value before it.
    const size_t before = pow.count();
    EXPECT_EQ(SndLib_CentsToRatio(g(), c.cents), c.ratio) << c.cents;
    EXPECT_EQ(pow.count() - before, c.power ? 1u : 0u) << c.cents;
  }
  // The first power call comes from the case of −1200: 2 to the power of −1200 / 1200.
  EXPECT_EQ(std::get<0>(pow[0]), 2.0f);
  EXPECT_EQ(std::get<1>(pow[0]), -1.0f);
  // A start adds the entry's offset to the caller's pitch offset.
  entry(0)->pitch_offset = 600;
  ASSERT_EQ(SndLib_StartVoice(g(), SndBank<u16>(0), SndEntry<u16>(0), SndPan<s16>(0), SndPitch<s16>(600),
                              SndVoiceRefP(kRef), kSndStartNew, -1, 1.0f, 1.0f),
            0);
  // The offsets add up before the conversion: 600 + 600 = 1200 cents, a ratio of 2, and 2 × 4096 =
  // 8192.
  EXPECT_EQ(rec(0)->sas_pitch, 8192);
}

TEST_F(VoiceStart, LinkChainsStopAtTheDepthLimit) {
  // The entry links to itself, so only the depth limit ends the chain: the first sound and 15
  // links take voices 0 to 15.
  entry(4)->link_entry = 4;
  entry(4)->link_condition = kSndLinkAfterStart;
  ASSERT_EQ(start(4, SndVoiceRefP(kRef)), 0);
  for (s32 v = 0; v < 16; ++v) EXPECT_EQ(rec(v)->state, kSndVoiceStarting) << v;
  EXPECT_EQ(rec(16)->state, kSndVoiceFree);
  // The depth has to return to 0, or the next sound's chain would be cut short.
  EXPECT_EQ(*g_SndLinkDepth, 0);
  // The last link still carries the first sound's serial.
  EXPECT_EQ(rec(15)->serial, 1u);
  // Link entries −1 and 255 and unmet conditions start nothing.
  const SndLinkInfoP info(kSndScratch + 0x800);
  const SndVoiceRefP ref(kRef);
  // In turn: two entry numbers that mean no link, a link after a start when nothing started, a
  // link after a refusal when the sound did start, and a condition of 1, which starts nothing here
  // either.
  const struct {
    s32 entry, condition, started;
  } none[] = {{-1, 0, 1}, {255, 0, 1}, {3, kSndLinkAfterStart, 0}, {3, kSndLinkAfterRefusal, 1}, {3, 1, 1}};
  for (const auto& n : none) {
    info->entry = n.entry;
    info->condition = n.condition;
    EXPECT_EQ(SndLib_StartLink(g(), ref, info, n.started), kSndFail) << n.entry << " " << n.condition;
  }
  EXPECT_EQ(rec(16)->state, kSndVoiceFree);
  EXPECT_EQ(SndLib_StartEntry(g(), SndBank<u16>(1), SndEntry<u16>(0), ref), kSndErrBankSlot);
  // The bank has entries 0 to 7, so 8 is the first one refused.
  EXPECT_EQ(SndLib_StartEntry(g(), SndBank<u16>(0), SndEntry<u16>(8), ref), kSndErrEntry);
  EXPECT_EQ(SndLib_EntryLinkOf(g(), SndBank<u16>(0), SndEntry<u16>(8), info), kSndErrEntry);
  EXPECT_EQ(SndLib_EntryDelayOf(g(), SndBank<u16>(9), SndEntry<u16>(0), ref), kSndErrBankSlot);
}

TEST_F(VoiceStart, DelayedSoundsWaitInTheQueueAndStartWithTheirSerial) {
  entry(5)->delay_ms = 100;
  const SndVoiceRefP ref(kRef);
  ASSERT_EQ(start(5, ref), 0);
  // A delayed sound takes a place in the queue and no voice, so a voice may still be lacking when
  // its time comes.
  EXPECT_EQ(rec(0)->state, kSndVoiceFree);
  EXPECT_EQ(voices()->key_on_mask, 0u);
  EXPECT_EQ(queued(0)->ref.voice, kSndDelayUsed);
  EXPECT_EQ(queued(0)->key, 1u);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 1);
  // Three ticks of 30 ms leave 10 of the 100 ms.
  for (int i = 0; i < 3; ++i) SndLib_DelayTick(g(), 30);
  EXPECT_EQ(queued(0)->ref.delay_ms, 10);
  EXPECT_EQ(rec(0)->state, kSndVoiceFree);
  ref->volume = 0.5f;
  // The queue holds its own copy of the reference, so a change by the caller reaches the waiting
  // sound only through this update.
  SndLib_DelayUpdate(g(), ref);
  EXPECT_EQ(queued(0)->ref.volume, 0.5f);
  // The tick is longer than the 10 ms left; the sound starts within it.
  SndLib_DelayTick(g(), 30);
  EXPECT_EQ(queued(0)->ref.voice, kSndDelayFree);
  EXPECT_EQ(rec(0)->state, kSndVoiceStarting);
  EXPECT_EQ(rec(0)->serial, 1u);
  EXPECT_EQ(rec(0)->volume, 0.5f);
  EXPECT_EQ(*g_SndSerial, 3);  // the queued start drew a serial it did not keep

  // Entry 6 (200 ms) links entry 7 (500 ms): the link waits the 300 ms between them. (The
  // sound waits in the second place, so that its link takes the first, which this pass of the
  // queue has gone by.)
  entry(6)->delay_ms = 200;
  entry(6)->link_entry = 7;
  entry(7)->delay_ms = 500;
  const SndVoiceRefP holder(kRef + 64);
  guest_fill(holder, 0, sizeof(SndVoiceRef));
  holder->serial = 999;
  // Takes the first place of the queue, so that entry 6 goes to the second.
  ASSERT_EQ(SndLib_DelayAdd(g(), *g_SndDelayQueue, holder), 0);
  ASSERT_EQ(start(6, ref), 0);
  EXPECT_EQ(queued(1)->ref.entry, 6);
  // Frees the first place again before the tick, for the link to use.
  SndLib_DelayCancel(g(), holder);
  // The link is queued under the same serial, so the caller's one reference covers both sounds.
  const u32 serial = ref->serial;
  SndLib_DelayTick(g(), 200);
  EXPECT_EQ(rec(1)->state, kSndVoiceStarting);
  EXPECT_EQ(queued(1)->ref.voice, kSndDelayFree);
  EXPECT_EQ(queued(0)->ref.voice, kSndDelayUsed);
  EXPECT_EQ(queued(0)->ref.entry, 7);
  // 500 − 200 = 300, with nothing of this tick's 200 ms taken off.
  EXPECT_EQ(queued(0)->ref.delay_ms, 300);
  EXPECT_EQ(queued(0)->key, serial);
  // 299 ms and then 1 ms show that the sound starts when exactly 0 is left, and not a tick early.
  SndLib_DelayTick(g(), 299);
  EXPECT_EQ(rec(2)->state, kSndVoiceFree);
  SndLib_DelayTick(g(), 1);
  EXPECT_EQ(rec(2)->state, kSndVoiceStarting);
  EXPECT_EQ(rec(2)->serial, serial);
  EXPECT_EQ(g_sas.voices[2].vag_address, kBankData + 7 * 64);
}

TEST_F(VoiceStart, AFullQueueDropsTheSoundAndTheQueueBindsOnce) {
  const SndVoiceRefP ref(kRef);
  guest_fill(ref, 0, sizeof(SndVoiceRef));
  ref->serial = 500;
  ref->delay_ms = 50;
  // The same reference may be queued many times; the queue does not look for duplicates.
  for (s32 i = 0; i < kSndDelayEntries; ++i) ASSERT_EQ(SndLib_DelayAdd(g(), *g_SndDelayQueue, ref), 0);
  EXPECT_EQ(SndLib_DelayAdd(g(), *g_SndDelayQueue, ref), -1);
  entry(5)->delay_ms = 100;
  const SndVoiceRefP other(kRef + 64);
  // The start still returns 0 when the queue is full. Only the count and the key-on mask show that
  // the sound was dropped.
  EXPECT_EQ(start(5, other), 0);
  EXPECT_EQ(SndLib_DelayCount(g(), other), 0);
  EXPECT_EQ(voices()->key_on_mask, 0u);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 64);
  // One cancel removes every entry with this serial, here all 64.
  SndLib_DelayCancel(g(), ref);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 0);
  EXPECT_EQ(SndLib_DelayAddIfDelayed(g(), ref), 0);
  // A sound without a delay is not queued, and the failure result tells the caller so.
  ref->delay_ms = 0;
  EXPECT_EQ(SndLib_DelayAddIfDelayed(g(), ref), kSndFail);
  SndLib_DelayClear(g());
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 0);
  // Bound once; unbinding leaves the object not initialised.
  EXPECT_EQ(SndLib_DelayCreate(g(), kSndDelayEntries), kSndFail);
  // Unbinding clears the global pointer and sets the count to −1, so a second call finds nothing
  // to unbind and fails.
  EXPECT_EQ(SndLib_DelayDestroy(g()), 0);
  EXPECT_FALSE(*g_SndDelayQueue);
  EXPECT_EQ(g_SndDelayQueueObj->count, -1);
  EXPECT_EQ(SndLib_DelayDestroy(g()), kSndFail);
  // A marker value: the static fini entry leaves it as it is, while the static init entry sets the
  // count to −1.
  g_SndDelayQueueObj->count = 5;
  SndLib_DelayStaticFiniEntry(g());
  EXPECT_EQ(g_SndDelayQueueObj->count, 5);
  SndLib_DelayStaticInitEntry(g());
  EXPECT_EQ(g_SndDelayQueueObj->count, -1);
}

TEST_F(VoiceStart, SettersChangeAPlayingVoiceAndMarkItsPitch) {
  ASSERT_EQ(start(0, SndVoiceRefP(kRef)), 0);
  const SndVoiceRecordP r = rec(0);
  // The steps build on each other from a pitch of 4096. The factor 0.5 gives 2048; +1200 cents
  // double that to 4096; the parameters with −1200 cents give 4096 / 2 = 2048, where the factor
  // would have made it 1024.
  struct Step {
    const char* name;
    void (*call)(Game);
    u16 pitch;
  } steps[] = {
      {"pitch factor 0.5", [](Game g) { SndLib_VoiceSetPitchFactor(g, 0, 0.5f); }, 2048},
      {"pitch +1200 with the factor", [](Game g) { SndLib_VoiceSetPitch(g, 0, 1200); }, 4096},
      {"parameters without the factor",
       [](Game g) { SndLib_VoiceSetParams(g, 0, SndPan<s16>(5), SndPitch<s16>(-1200), 0.25f); }, 2048},
  };
  for (const Step& s : steps) {
    // Cleared before each step, so the bit shows that this very call marked the pitch as changed.
    voices()->pitch_mask = 0;
    s.call(g());
    EXPECT_EQ(r->sas_pitch, s.pitch) << s.name;
    EXPECT_EQ(voices()->pitch_mask, 1u) << s.name;
  }
  EXPECT_EQ(r->volume, 0.25f);
  EXPECT_EQ(r->param_a, 5);
  EXPECT_EQ(r->param_b, -1200);
  SndLib_VoiceSetVolume(g(), 0, 0.75f);
  SndLib_VoiceSetPan(g(), 0, -3);
  EXPECT_EQ(r->volume, 0.75f);
  EXPECT_EQ(r->param_a, -3);
  // A pitch from 2^31 up converts as unsigned: 32768 × 65537 = 0x80008000.
  r->base_pitch = 0x8000;
  // No pitch offset, so that only the base pitch and the factor count in the product.
  r->param_b = 0;
  SndLib_VoiceSetPitchFactor(g(), 0, 65537.0f);
  // The record keeps the low 16 bits of 0x80008000.
  EXPECT_EQ(r->sas_pitch, 0x8000);
  // A voice number past the table changes nothing.
  voices()->pitch_mask = 0;
  // The table has 32 voices, so 40 is past its end; −1 is refused as well.
  SndLib_VoiceSetPitch(g(), 40, 0);
  SndLib_VoiceSetVolume(g(), -1, 0.0f);
  EXPECT_EQ(voices()->pitch_mask, 0u);
}

}  // namespace
