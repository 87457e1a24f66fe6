// The road's sound, in-process: the synthetic disc's banks registered by the game's own loads
// (the boot's resident banks, the mission's set from the briefing, the aircraft's from the
// sortie, the radio's), the front end's and the flight's sounds keyed on the SAS voices from
// those banks' samples, and the game's mixer handing non-silent frames to the audio output. The
// output's device is a manual sink that never starts, so the road keeps its emulated timing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/frontend/navigation.h"
#include "game/sound/lib/banks.h"
#include "game/sound/manager/manager.h"
#include "runtime/core/hle_log.h"
#include "runtime/core/threadman.h"
#include "runtime/media/audio.h"
#include "runtime/media/sas.h"
#include "runtime/platform/audio_sink.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/boot_stand_ins.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/synthetic_sound.h"

namespace {

constexpr u32 kRoadSoundArgs = 0x09FFFED0;
// The front end's walk (the sortie by vblank 1900), then some 700 vblanks of the mission.
constexpr u32 kRoadSoundVblanks = 2600;
constexpr s32 kRoadSoundTitle = 6, kRoadSoundHangar = 11, kRoadSoundSortie = 12;
// Every sound's tone is a quarter of full scale: the mixer's frames carry it at some 1,000 or
// more; a silent mixer hands over zeros.
constexpr s32 kRoadSoundHeard = 500;

class RoadSound : public FlowTest {
 protected:
  TempDir dir;
  SyntheticGame game;

  // One key-on's samples (the SAS voice's VAG address) and the screen it was made on.
  struct KeyedSample {
    u32 vag;
    s32 screen;
  };
  std::vector<KeyedSample> keyed;
  // The loudest sample the game handed the audio output, by screen.
  std::vector<s32> loudest = std::vector<s32>(32, 0);

  // The SAS mixer and the audio output start afresh: an earlier run in the program leaves the
  // SAS initialised, and the game's mixer would not start on it.
  RoadSound() {
    sas_reset();
    audio_reset();
    audio_out_set_sink(std::make_unique<ManualAudioSink>("", /*fail_start=*/true));
  }
  ~RoadSound() override {
    audio_reset();
    sas_reset();
  }

  void run() {
    plant_road(game);
    ASSERT_TRUE(game.write_iso(dir / "game.iso"));
    ASSERT_TRUE(SyntheticGame::write_fonts(dir.path()));
    const std::string input = dir / "input.txt", memstick = dir / "memstick";
    std::FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(synthetic_front_script(kSyntheticSortieBy).c_str(), f);
    std::fclose(f);
    const ScopedEnv fonts("KESTRIN_FONTDIR", dir.path().c_str());
    const ScopedEnv stick("KESTRIN_MEMSTICK", memstick.c_str());
    const ScopedEnv pad("KESTRIN_TEST_INPUT", input.c_str());
    const ScopedEnv limit("KESTRIN_MAX_FRAMES", std::to_string(kRoadSoundVblanks).c_str());
    m.use_os(dir / "game.iso");
    m.use_software_ge();
    game.plant_into(m);
    for (const BootStandIn& s : boot_stand_ins()) m.add(s.addr, s.fn, s.name);
    m.build();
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
    m.poke_str(kRoadSoundArgs, "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN");
    hle_set_trace(1);
    ASSERT_EQ(start(g(), 33, kRoadSoundArgs), 0);
    capture_stdout([] { threadman_run(); });
  }

  // The sample data of the registered bank with this number; 0 when none is registered.
  static u32 samples_of(u16 number) {
    const SndBankManagerP banks = *g_SndBankManager;
    for (s32 s = 0; s < kSndBankSlots; ++s)
      if (banks->slots[s].number == number) return banks->slots[s].data_base;
    return 0;
  }
  bool keyed_on(u32 samples, s32 first_screen, s32 last_screen) const {
    for (const KeyedSample& k : keyed)
      if (samples != 0 && k.vag == samples && k.screen >= first_screen && k.screen <= last_screen) return true;
    return false;
  }
};

TEST_F(RoadSound, TheFrontEndsAndTheFlightsSoundsReachTheAudioOutput) {
  run();
  ASSERT_EQ(g_Nav->screen, kRoadSoundSortie) << "the road reached the mission";

  // Registered in the order the game loads them: the boot's three, the mission's set (the
  // briefing), the aircraft's (the sortie) and the radio's; the tower's bank is not on the disc.
  std::vector<s32> numbers;
  for (s32 s = 0; s < kSndBankSlots && (*g_SndBankManager)->slots[s].number != -1; ++s)
    numbers.push_back((*g_SndBankManager)->slots[s].number);
  EXPECT_EQ(numbers, (std::vector<s32>{74, 119, 118, 72, 73, kSyntheticAircraftBank, 75}));
  EXPECT_EQ(g_SoundManager->bank_depth, numbers.size()) << "a missing bank pushes nothing";

  // The front end's sounds (its windows', the title's, the menus' cursors) from the system bank,
  // the flight's from the aircraft's own bank (its engine).
  EXPECT_TRUE(keyed_on(samples_of(kSyntheticSoundBanks[0].number), kRoadSoundTitle, kRoadSoundHangar));
  EXPECT_TRUE(keyed_on(samples_of(kSyntheticAircraftBank), kRoadSoundSortie, kRoadSoundSortie));
  // And the mixer hands them to the output: silent until the first sound, heard after.
  EXPECT_EQ(loudest[0], 0) << "nothing plays at the start-up save screen";
  for (s32 screen : {kRoadSoundTitle, kRoadSoundHangar, kRoadSoundSortie})
    EXPECT_GT(loudest[screen], kRoadSoundHeard) << "screen " << screen;
}

}  // namespace
