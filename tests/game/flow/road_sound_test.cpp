// The road's sound, in-process: the synthetic disc's banks registered by the game's own loads
// (the boot's resident banks, the mission's set from the briefing, the aircraft's from the
// sortie, the radio's), the front end's and the flight's sounds keyed on the SAS voices from
// those banks' samples, and the game's mixer handing non-silent frames to the audio output. The
// output's device is a manual sink that never starts, so the road keeps its emulated timing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/flow/navigation/navigation.h"
#include "game/sound/3d/listener_math.h"
#include "game/sound/lib/banks.h"
#include "game/sound/manager/manager.h"
#include "runtime/media/audio.h"
#include "runtime/media/sas.h"
#include "runtime/platform/audio_sink.h"
#include "tests/game/flow/road_fixture.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/synthetic_sound.h"

namespace {

// The front end's walk (the sortie by vblank 1900), then some 700 vblanks of the mission.
constexpr u32 kRoadSoundVblanks = 2600;
constexpr s32 kRoadSoundTitle = 6, kRoadSoundHangar = 11, kRoadSoundSortie = 12;
// Every sound's tone is a quarter of full scale: the mixer's frames carry it at some 1,000 or
// more; a silent mixer hands over zeros.
constexpr s32 kRoadSoundHeard = 500;
// The engine's layers C, B and A.
constexpr s32 kRoadEngineLayers = 3;
constexpr s32 kSasOwnRate = 0x1000;

class RoadSound : public RoadBootTest {
 protected:
  // One key-on's samples (the SAS voice's VAG address) and the screen it was made on.
  struct KeyedSample {
    u32 vag;
    s32 screen;
  };
  std::vector<KeyedSample> keyed;
  // The loudest sample the game handed the audio output, by screen.
  std::vector<s32> loudest = std::vector<s32>(32, 0);
  // The numbers of the banks registered at some flip.
  std::set<s32> banks_seen;

  void run() {
    audio_out_set_sink(std::make_unique<ManualAudioSink>("", /*fail_start=*/true));
    plant_road(game);
    before_boot = [this] {
      const HleHandler set_voice = m.real_handler(os::__sceSasSetVoice);
      m.fake(os::__sceSasSetVoice, [this, set_voice](Game g, u32, s32, u32 vag, u32, u32) -> s32 {
        keyed.push_back({vag, g_Nav->screen});
        set_voice(g.ctx, g_ram);
        return static_cast<s32>(g.ctx->r[R_V0]);
      });
      const HleHandler output = m.real_handler(os::sceAudioOutputPannedBlocking);
      m.fake(os::sceAudioOutputPannedBlocking, [this, output](Game g, u32 channel, u32, u32, u32 buffer) -> s32 {
        const s32 screen = g_Nav->screen;
        if (buffer != 0 && channel < kAudioChannels && g_ch[channel].reserved && screen >= 0 && screen < 32) {
          for (u32 i = 0; i < 2 * g_ch[channel].samples; ++i)
            loudest[screen] = std::max(loudest[screen], std::abs(static_cast<s32>(m.peek<s16>(buffer + 2 * i))));
        }
        output(g.ctx, g_ram);
        return static_cast<s32>(g.ctx->r[R_V0]);
      });
    };
    on_flip = [this](Game, u32) {
      const SndBankManagerP banks = *g_SndBankManager;
      for (s32 s = 0; banks && s < kSndBankSlots && banks->slots[s].number != -1; ++s)
        banks_seen.insert(banks->slots[s].number);
    };
    boot_road(kRoadSoundVblanks, synthetic_front_script(kSyntheticSortieBy));
  }

  s32 keyed_on(u16 number, s32 first_screen, s32 last_screen) const {
    s32 count = 0;
    for (const KeyedSample& k : keyed)
      if (in_sound_bank(number, k.vag) && k.screen >= first_screen && k.screen <= last_screen) ++count;
    return count;
  }
};

TEST_F(RoadSound, TheFrontEndsAndTheFlightsSoundsReachTheAudioOutput) {
  run();
  ASSERT_EQ(g_Nav->screen, kRoadSoundSortie) << "the road reached the mission";

  // Registered in the order the game loads them: the boot's three, the mission's set (the
  // briefing), the aircraft's (the sortie) and the radio's; the tower's bank is not on the disc.
  // The briefing's narration bank was registered while the briefing showed, and went with it.
  std::vector<s32> numbers;
  for (s32 s = 0; s < kSndBankSlots && (*g_SndBankManager)->slots[s].number != -1; ++s)
    numbers.push_back((*g_SndBankManager)->slots[s].number);
  EXPECT_EQ(numbers, (std::vector<s32>{74, 119, 118, 72, 73, kSyntheticAircraftBank, 75}));
  EXPECT_TRUE(banks_seen.count(kSyntheticBriefingVoiceBank));
  EXPECT_EQ(g_SoundManager->bank_depth, numbers.size()) << "a missing bank pushes nothing";

  // The front end's sounds (its windows', the title's, the menus' cursors) from the system bank,
  // the flight's from the aircraft's own bank (its engine).
  EXPECT_GT(keyed_on(kSyntheticSoundBanks[0].number, kRoadSoundTitle, kRoadSoundHangar), 0);
  EXPECT_GT(keyed_on(kSyntheticAircraftBank, kRoadSoundSortie, kRoadSoundSortie), 0);
  // And the mixer hands them to the output: silent until the first sound, heard after.
  EXPECT_EQ(loudest[0], 0) << "nothing plays at the start-up save screen";
  for (s32 screen : {kRoadSoundTitle, kRoadSoundHangar, kRoadSoundSortie})
    EXPECT_GT(loudest[screen], kRoadSoundHeard) << "screen " << screen;
}

// The engine sounds through the flight: its three layers start once, at the aircraft's
// appearance, and loop until the run's end, each at its own pitch from the engine's tables (the
// low layer below the sample's own rate, the high one at or above it).
TEST_F(RoadSound, TheEngineSoundsThroughTheFlight) {
  run();
  ASSERT_EQ(g_Nav->screen, kRoadSoundSortie) << "the road reached the mission";
  EXPECT_EQ(keyed_on(kSyntheticAircraftBank, kRoadSoundSortie, kRoadSoundSortie), kRoadEngineLayers)
      << "the engine's layers were started again: they had ended";
  std::set<s32> pitches;
  for (s32 v = 0; v < g_sas.voice_count; ++v) {
    const SasVoice& voice = g_sas.voices[v];
    if (voice.playing && in_sound_bank(kSyntheticAircraftBank, voice.vag_address)) pitches.insert(voice.pitch);
  }
  ASSERT_EQ(pitches.size(), static_cast<size_t>(kRoadEngineLayers)) << "the layers sounding at the end, apart";
  EXPECT_LT(*pitches.begin(), kSasOwnRate);
  EXPECT_GE(*pitches.rbegin(), kSasOwnRate);
}

// The disc's Doppler maths: the arccosine of its tables within a ten-thousandth of a radian
// across the whole domain (the small table, the reflected negative half, the large arguments'
// table near 1), and the cosine of quarter turns taking it back.
TEST_F(RoadSound, TheDiscsArccosineAndCosineServeTheDopplerShift) {
  game.plant_into(m);
  for (f32 x : {-1.0f, -0.999f, -0.93f, -0.5f, -0.49f, -0.2f, -0.01f, 0.0f, 0.011f, 0.3f, 0.4999f, 0.5f, 0.71f, 0.96f,
                0.9999f, 1.0f}) {
    const f32 angle = Snd3D_Acos(g(), x);
    EXPECT_NEAR(angle, std::acos(x), 1.0e-4) << x;
    EXPECT_NEAR(Snd3D_Cos(g(), angle), x, 1.0e-4) << x;
  }
}

}  // namespace
