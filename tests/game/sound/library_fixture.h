// The sound library brought up on a planted configuration, as the library's start leaves it:
// mix groups, voice table, voice limits, the bank manager and the delayed-play queue on the runtime's SAS mixer, with
// linear volume curves, a linear pan law and planted image constants; and banks written into
// guest memory with their VAG data.
#pragma once
#include <vector>

#include "game/sound/lib/banks.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/lib/voices.h"
#include "tests/game/sound/sound_fixture.h"

inline constexpr u32 kBankTables = 0x08300000;  // room for bank table resources
inline constexpr u32 kBankData = 0x08400000;    // room for sample data

// The library's image constants alone, for a test that starts the library itself.
struct LibraryConstantsOnly {};

class LibraryTest : public SoundTest {
 protected:
  explicit LibraryTest(s32 copy_buffer = 0) {
    real_sas();
    m.fake(os::sceKernelAllocPartitionMemory, [](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return 7; });
    m.fake(os::sceKernelGetBlockHeadAddr, [](Game, s32) -> u32 { return 0x08BA1000; });
    EXPECT_EQ(Sas_InitDefault(g()), 0);
    plant_constants();
    EXPECT_EQ(read_config(kConfigText), 0);
    EXPECT_EQ(SndLib_InitGroups(g()), 0);
    EXPECT_EQ(SndLib_VoiceTableCreate(g()), 0);
    EXPECT_EQ(SndLib_LimitCreate(g()), 0);
    EXPECT_EQ(SndLib_BankMgrCreate(g(), copy_buffer), 0);
    *g_SndSerial = 1;
    *g_SndRandomSeed = 0;
    SndLib_DelayStaticInitEntry(g());
    EXPECT_EQ(SndLib_DelayCreate(g(), kSndDelayEntries), 0);
  }
  explicit LibraryTest(LibraryConstantsOnly) {
    plant_constants();
    *g_SndSerial = 1;
    *g_SndRandomSeed = 0;
    SndLib_DelayStaticInitEntry(g());
  }

  // Group 0 the root at full volume, 1 the reverb send, 2 at half volume panned right by 8;
  // limit group 0 holds two voices, 1 one, 2 none.
  static constexpr const char* kConfigText =
      "MIX0 = NONE 100 64 NONE\nMIX1 = GRP0 100 64 FX1\nMIX2 = GRP0 50 72 NONE\n"
      "FXP1 = 1 0 0\nLIM0 = 2\nLIM1 = 1\nLIM2 = 0\nLIM3 = 32\n#END\n";

  void plant_constants() {
    // Curve 0 gives the level itself; gain = 2 × pan distance.
    for (u32 x = 0; x < 256; ++x) {
      m.poke<u8>(g_SndVolumeCurves.addr + 255 - x, static_cast<u8>(x));
      m.poke<u8>(g_SndVolumeCurves.addr + 256 + 255 - x, static_cast<u8>(255 - x));
    }
    for (u32 d = 0; d < 128; ++d) m.poke<u8>(g_SndPanGains.addr + d, static_cast<u8>(2 * d));
    m.plant(k_SndLevelScale, 255.0f);
    m.plant(k_SndSendDivisor, 128.0f);
    m.plant(k_SndChainStartVolume, 1.0f);
    // Pitches in the bank's unit are hundredths of the SAS unit: 4096 × p / 100 + 0.5.
    m.plant(k_SndPitchMultiplier, 4096.0f);
    m.plant(k_SndPitchDivisor, 100.0f);
    m.plant(k_SndPitchAddend, 0.5f);
    // The voice start: an entry volume of 255 is a scale of 1, the start's level of 1 is 255;
    // ratios 2^(cents / 1200), with 3.5 from 2400 up (not the 4 the power would give).
    m.plant(k_SndNoMaxVolume, k_NoMax);
    m.plant(k_SndVolumeDivisor, 255.0f);
    m.plant(k_SndStartLevelScale, 255.0f);
    m.plant(k_SndStartTwo31, 2147483648.0f);
    m.plant(k_SndPitchTwo31A, 2147483648.0f);
    m.plant(k_SndPitchTwo31B, 2147483648.0f);
    m.plant(k_SndRatioAtZero, 1.0f);
    m.plant(k_SndRatioMax, 3.5f);
    m.plant(k_SndRatioDivisor, 1200.0f);
    m.plant(k_SndRatioBase, 2.0f);
    m.plant(k_SndLinkVolumeFactor, 1.0f);
  }

  SndBankManagerP manager() { return *g_SndBankManager; }
  SndVoiceRecordP rec(s32 v) { return SndLib_VoiceRecordOf(g(), 0, v); }
  SndDelayEntryP queued(s32 i) { return g_SndDelayQueueObj.at(&SndDelayQueue::entries).begin() + i; }
  // Marks every effect voice busy, as if all were playing.
  void all_voices_busy() {
    for (s32 v = 0; v < kSndEffectVoices; ++v) rec(v)->state = kSndVoicePlaying;
  }

  // A bank table resource at addr: count entries of default fields (entry j plays
  // data_offset 64 j of the sample data with base pitch 100 in the bank's unit, volume 255,
  // centred, in mix group 0 and limit group 3, priority 5, probability 100, no link).
  SndBankHeaderP bank(u32 addr, u16 number, u16 count, u32 data_size, char pitch_mark = 'p', char mark_3d = ' ') {
    const SndBankHeaderP h(addr);
    guest_fill(addr, 0, 16 + 80u * count, 16 + 80u * count);
    h->mark_3d = static_cast<u8>(mark_3d);
    h->pitch_mark = static_cast<u8>(pitch_mark);
    h->number = number;
    h->count = count;
    h->data_size = data_size;
    for (u16 j = 0; j < count; ++j) {
      const SndBankEntryP e = snd_bank_entry(h, j);
      e->limit_group = 3;
      e->priority = 5;
      e->probability = 100;
      e->link_entry = -1;
      e->base_pitch = 100;
      e->volume = 255;
      e->pan = 64;
      e->max_volume = k_NoMax;
      e->adsr1 = 0x000F;
      e->adsr2 = 0x1FC0;
      e->data_size = 64;
      e->data_offset = 64u * j;
    }
    return h;
  }

  // Registers a bank and answers its slot.
  u16 add(SndBankHeaderP h, u32 data = kBankData) {
    const Ptr<u16> slot(kSndScratch + 0x7000);
    *slot = 0xEEEE;
    EXPECT_EQ(SndLib_RegisterBank(g(), h, data, slot), 0);
    return *slot;
  }

  // The value planted as "no maximum volume".
  static constexpr f32 k_NoMax = 1000.0f;
};
