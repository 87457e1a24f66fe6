// The sound library core: the start-up's checks and order, its stop at the first failing
// step, the shutdown's order, the update's order and early returns, the frozen delayed-play
// queue, the mode word and the master volume.
#include <functional>
#include <string>
#include <vector>

#include "game/sound/lib/library.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/voice_fades.h"
#include "game/sound/stream/voice_stream.h"
#include "tests/game/sound/library_fixture.h"
#include "tests/support/registration.h"

namespace {

using Trace = std::vector<std::string>;

// Checks the library's top-level calls mostly by the trace of faked steps: each fake adds its name
// to m.trace, and the tests compare that list with the expected order. LibraryCore runs on
// SoundTest without a library set-up, and a test calls fake_steps first when it needs the steps
// replaced. FrozenQueue instead builds on LibraryTest and fakes only the stream steps, so that
// real groups, voices and the delay queue run under SndLib_Update. The last test compares
// functions and data with their expected addresses.
class LibraryCore : public SoundTest {
 protected:
  // Every step of the start-up, the shutdown and the update faked, each answering what
  // results[name] holds (0 by default).
  void fake_steps() {
    // The lookup happens at each call, so a test can change results after fake_steps has run. A
    // name without an entry gives 0, because the map's operator[] inserts a zero.
    auto r = [this](const char* name) { return results[name]; };
    m.fake(SndLib_ReadConfig, [r](Game, Ptr<const char>) { return r("SndLib_ReadConfig"); });
    m.fake(SndLib_InitGroups, [r](Game) { return r("SndLib_InitGroups"); });
    m.fake(SndLib_StartMixer, [r](Game) { return r("SndLib_StartMixer"); });
    // A step faked without a lambda never looks at results, so an entry for it has no effect. Give
    // it a lambda like its neighbours before making it fail in a test.
    m.fake(SndLib_LimitCreate);
    bank_create = &m.fake(SndLib_BankMgrCreate);
    delay_create = &m.fake(SndLib_DelayCreate);
    m.fake(SndLib_DelayDestroy);
    m.fake(SndLib_ConfigShutdown);
    m.fake(SndStream_Shutdown);
    m.fake(SndLib_BankMgrDestroy);
    m.fake(SndLib_StopMixer);
    m.fake(SndLib_GroupFadeTick, [r](Game, s32) { return r("SndLib_GroupFadeTick"); });
    m.fake(SndLib_VoiceFadeTick);
    m.fake(SndLib_TakeGroupPresetDirty, [r](Game, u8) { return static_cast<u32>(r("SndLib_TakeGroupPresetDirty")); });
    m.fake(SndRev_ApplyPreset);
    m.fake(SndLib_FlushPitch);
    m.fake(SndLib_FlushKeyOn);
    m.fake(SndLib_FlushKeyOff);
    m.fake(SndLib_VoiceTick, [r](Game) { return r("SndLib_VoiceTick"); });
    m.fake(SndStream_FadeTick, [r](Game, s32) { return r("SndStream_FadeTick"); });
    m.fake(SndStream_AddElapsed, [r](Game, s32) { return r("SndStream_AddElapsed"); });
    m.fake(SndStream_Service, [r](Game) { return r("SndStream_Service"); });
    delay_tick = &m.fake(SndLib_DelayTick, [r](Game, s32) { return r("SndLib_DelayTick"); });
  }
  std::map<std::string, s32> results;
  // These stay null until fake_steps runs, and then give access to the recorded arguments of the
  // three calls.
  FakeCalls<s32>* bank_create = nullptr;
  FakeCalls<s32>* delay_create = nullptr;
  FakeCalls<s32>* delay_tick = nullptr;
};

TEST_F(LibraryCore, StartsItsModulesInOrder) {
  fake_steps();
  m.poke_str(kSndText, "#END");
  // The limit is inclusive: 0x800000 is accepted below, and one byte more is refused.
  EXPECT_EQ(SndLib_Init(g(), 0x800001, Ptr<const char>(kSndText)), kSndErrGeneric);
  EXPECT_TRUE(m.trace.empty()) << "the size is refused before the configuration is read";

  EXPECT_EQ(SndLib_Init(g(), 0x800000, Ptr<const char>(kSndText)), 0);
  EXPECT_EQ(m.trace, (Trace{"SndLib_ReadConfig", "SndLib_InitGroups", "SndLib_StartMixer", "SndLib_LimitCreate",
                            "SndLib_BankMgrCreate", "SndLib_DelayCreate"}));
  // The record leaves out the Game argument, so element 0 is the first argument after it: here the
  // size, passed on unchanged.
  EXPECT_EQ(std::get<0>((*bank_create)[0]), 0x800000);
  EXPECT_EQ(std::get<0>((*delay_create)[0]), 64);

  // The first failing step ends the start-up with its code; nothing is undone.
  for (const char* failing : {"SndLib_ReadConfig", "SndLib_InitGroups", "SndLib_StartMixer"}) {
    // Without this, the failure of an earlier round would stay set and end the start-up before the
    // step now under test.
    results.clear();
    results[failing] = static_cast<s32>(0x80440001);
    m.trace.clear();
    EXPECT_EQ(SndLib_Init(g(), 0, Ptr<const char>(kSndText)), static_cast<s32>(0x80440001)) << failing;
    EXPECT_EQ(m.trace.back(), failing);
  }
}

TEST_F(LibraryCore, AConfigurationErrorComesBeforeAnyThread) {
  // Only the mixer start is faked. The reader and the group set-up are real, so the error code
  // comes from the planted text.
  auto& mixer = m.fake(SndLib_StartMixer);
  m.poke_str(kSndText, "MIX0 = GRP1 100 64 NONE\n#END\n");
  EXPECT_EQ(SndLib_Init(g(), 0, Ptr<const char>(kSndText)), static_cast<s32>(0x80000004));
  EXPECT_EQ(mixer.count(), 0u);
}

TEST_F(LibraryCore, ShutsDownInOrder) {
  fake_steps();
  EXPECT_EQ(SndLib_Shutdown(g()), 0);
  EXPECT_EQ(m.trace, (Trace{"SndLib_DelayDestroy", "SndLib_ConfigShutdown", "SndStream_Shutdown",
                            "SndLib_BankMgrDestroy", "SndLib_StopMixer"}));
}

TEST_F(LibraryCore, UpdatesInOrderAndStopsAtTheFirstNegativeStep) {
  fake_steps();
  const Trace all = {"SndLib_GroupFadeTick", "SndLib_VoiceFadeTick", "SndLib_TakeGroupPresetDirty",
                     "SndRev_ApplyPreset",   "SndLib_FlushPitch",    "SndLib_FlushKeyOn",
                     "SndLib_FlushKeyOff",   "SndLib_VoiceTick",     "SndStream_FadeTick",
                     "SndStream_AddElapsed", "SndStream_Service",    "SndLib_DelayTick"};
  struct Case {
    const char* step;
    s32 result;
    s32 want;
    size_t steps_run;  // of the full list
  };
  // A negative result stops the update and is returned, so the eighth step failing leaves a trace
  // of 8 names. A positive result neither stops it nor reaches the caller: 5 gives 0.
  const Case cases[] = {
      {"", 0, 0, all.size()},
      {"SndLib_GroupFadeTick", -7, -7, 1},
      {"SndLib_GroupFadeTick", 5, 0, all.size()},
      {"SndLib_VoiceTick", -8, -8, 8},
      {"SndStream_FadeTick", -9, 0, all.size()},  // not examined
      {"SndStream_Service", -10, -10, 11},
      {"SndLib_DelayTick", -11, -11, all.size()},
      {"SndLib_DelayTick", 3, 0, all.size()},
  };
  for (const auto& c : cases) {
    results.clear();
    // The dirty answer must be 1 in each round, or SndRev_ApplyPreset would be absent from the
    // trace and the prefixes of the full list would not match.
    results["SndLib_TakeGroupPresetDirty"] = 1;
    if (*c.step) results[c.step] = c.result;
    m.trace.clear();
    EXPECT_EQ(SndLib_Update(g(), 16), c.want) << c.step;
    EXPECT_EQ(m.trace, Trace(all.begin(), all.begin() + static_cast<long>(c.steps_run))) << c.step;
  }
  // Without a dirty preset the reverb is left alone; while frozen the queue gets 0 ms.
  results.clear();
  m.trace.clear();
  SndLib_SetQueueFrozen(g(), 1);
  EXPECT_EQ(SndLib_Update(g(), 16), 0);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "SndRev_ApplyPreset"), 0);
  // The queue is still ticked while frozen, only with no time elapsed. The last recorded call is
  // the one from the update just made.
  EXPECT_EQ(std::get<0>((*delay_tick)[delay_tick->count() - 1]), 0);
  SndLib_SetQueueFrozen(g(), 0);
  SndLib_Update(g(), 16);
  EXPECT_EQ(std::get<0>((*delay_tick)[delay_tick->count() - 1]), 16);
}

TEST_F(LibraryCore, ModeWordAndMasterVolume) {
  EXPECT_EQ(SndLib_SetMode(g(), 1), 0);
  EXPECT_EQ(SndLib_SetMode(g(), 2), kSndErrGeneric);
  EXPECT_EQ(SndLib_GetMode(g()), 1) << "a refused mode is not recorded";
  // Only the low 16 bits of the word count.
  EXPECT_EQ(call_guest<s32(u32)>(g(), SndLib_SetMode.addr, 0x10000u), 0);
  EXPECT_EQ(SndLib_GetMode(g()), 0);
  EXPECT_EQ(call_guest<s32(u32)>(g(), SndLib_SetMode.addr, 0x10001u), 0);
  EXPECT_EQ(SndLib_GetMode(g()), 1);
  *g_SndLibMode = 0xFFFF;
  // The stored half word is read back signed, so 0xFFFF gives −1.
  EXPECT_EQ(SndLib_GetMode(g()), -1);

  // The odd pan of 70 shows that the master volume reads group 0's pan and writes it back
  // unchanged along with the new volume.
  m.fake(SndLib_GetGroupPan, [](Game, u8) -> s16 { return 70; });
  m.fake(SndLib_GetGroupVolume, [](Game, u8) { return 0.25f; });
  auto& set = m.fake(SndLib_SetGroupVolumePan, [](Game, u8, s16, f32) { return static_cast<s32>(0x80000007); });
  EXPECT_EQ(SndLib_SetMasterVolume(g(), -0.5f), kSndErrMasterVolume);
  EXPECT_EQ(set.count(), 0u);
  EXPECT_EQ(SndLib_SetMasterVolume(g(), 0.0f), 0) << "the group's result is not passed on";
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set[0], std::make_tuple(u8{0}, s16{70}, 0.0f));
  EXPECT_EQ(SndLib_GetMasterVolume(g()), 0.25f);
  for (auto fn : {SndLib_NoOpA.addr, SndLib_NoOpB.addr, SndLib_NoOpC.addr, SndLib_NoOpD.addr}) {
    // Seeds the return register with 5, so a 0 coming back must have been written by the function.
    g().ctx->r[R_V0] = 5;
    EXPECT_EQ(call_guest<s32()>(g(), fn), 0);
  }
}

// The real queue under the update: a sound delayed by 500 ms waits while the queue is frozen.
class FrozenQueue : public LibraryTest {
 protected:
  FrozenQueue() {
    // Two entries of 64 bytes each. The bank must land in slot 0, because the test starts its
    // sound by that slot.
    table_ = bank(kBankTables, 70, 2, 2 * 64);
    EXPECT_EQ(add(table_), 0);
    m.fake(SndStream_FadeTick);
    m.fake(SndStream_AddElapsed);
    m.fake(SndStream_Service);
  }
  SndBankHeaderP table_;
};

TEST_F(FrozenQueue, ADelayedSoundWaitsWhileFrozen) {
  // The bank is already registered, so this edits the table in guest memory. It has to come before
  // SndLib_StartVoice, which then queues the sound instead of playing it.
  snd_bank_entry(table_, 1)->delay_ms = 500;
  const SndVoiceRefP ref(kSndScratch + 0x100);
  ASSERT_EQ(SndLib_StartVoice(g(), SndBank<u16>(0), SndEntry<u16>(1), SndPan<s16>(0), SndPitch<s16>(0), ref,
                              kSndStartNew, -1, 1.0f, 1.0f),
            0);
  ASSERT_EQ(SndLib_DelayCount(g(), ref), 1);
  SndLib_SetQueueFrozen(g(), 1);
  // A group fade keeps running meanwhile.
  ASSERT_EQ(SndLib_FadeGroupVolume(g(), 2, 100, 0.0f), 0);
  // 60 × 16 = 960 ms, well past both the 500 ms delay and the 100 ms fade, yet only the fade
  // finishes.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(SndLib_Update(g(), 16), 0);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 1);
  EXPECT_EQ(SndLib_GetGroupVolume(g(), 2), 0.0f);
  SndLib_SetQueueFrozen(g(), 0);
  // None of the frozen time counted: the full 500 ms are still to run, and the fifth update of 100
  // ms starts the voice.
  for (int i = 0; i < 4; ++i) SndLib_Update(g(), 100);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 1) << "400 ms of the 500";
  SndLib_Update(g(), 100);
  EXPECT_EQ(SndLib_DelayCount(g(), ref), 0);
  EXPECT_NE(SndLib_VoiceRecordOf(g(), 0, 0)->state, kSndVoiceFree);
}

// Uses a plain GameMachine rather than a fixture, so nothing is planted or configured before the
// addresses are compared.
TEST(LibraryCoreRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(SndLib_Init),
      FUNCTION_AT(SndLib_Shutdown),
      FUNCTION_AT(SndLib_Update),
      FUNCTION_AT(SndLib_VoicePass),
      FUNCTION_AT(SndLib_SetQueueFrozen),
      FUNCTION_AT(SndLib_SetMode),
      FUNCTION_AT(SndLib_GetMode),
      FUNCTION_AT(SndLib_SetMasterVolume),
      FUNCTION_AT(SndLib_GetMasterVolume),
      FUNCTION_AT(SndLib_NoOpA),
      FUNCTION_AT(SndLib_NoOpB),
      FUNCTION_AT(SndLib_NoOpC),
      FUNCTION_AT(SndLib_NoOpD),
      FUNCTION_AT(SndLib_StartMixer),
      FUNCTION_AT(SndLib_StopMixer),
      FUNCTION_AT(SndLib_MixerThread),
      FUNCTION_AT(SndLib_MixerHasRun),
      FUNCTION_AT(SndLib_MixerResetCount),
  });
  expect_data_at({
      {0x08b96588, "g_SndQueueFrozen", 4},
      {0x08b992d8, "g_SndLibMode", 4},
      {0x08a647c0, "g_SndLibConfigText", 4},
      {0x08b98ac0, "g_SndMixerRunning", 4},
      {0x08b98ac4, "g_SndMixerThread", 4},
      {0x08b98ac8, "g_SndMixerBuffers", 8},
      {0x08b98ab8, "g_SndMixSamples", 4},
      {0x08b992d0, "g_SndMixGrains", 4},
      {0x08a4d248, "k_SndMixerThreadName", 0},
  });
}

}  // namespace
