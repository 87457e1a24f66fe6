// The game's sound manager: the sound engine's start-up on the runtime's OS and its shutdown,
// the tick's milliseconds and order, the bank stack over the real library and 3D module, the
// looping ids, the volume options and the power callback.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/sound/lib/library.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/play.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/game/sound/manager_fixture.h"
#include "tests/support/registration.h"

namespace {

using Trace = std::vector<std::string>;

// ---- start-up and shutdown on the runtime's OS ----

class SoundEngine : public WithAudioOs<LibraryTest> {
 protected:
  // The tag asks the base for the library's constants without a started library, because the test
  // itself starts it through Snd_Init and expects a single SndLib_Init call.
  SoundEngine() : WithAudioOs<LibraryTest>(LibraryConstantsOnly{}) {
    m.poke_str(k_SndMixerThreadName.addr(), "mixer");
    m.poke_str(k_SndAtracDecodeThreadName.addr(), "atrac");
    m.poke_str(k_SndAtracFileThreadName.addr(), "atrac file");
    m.poke_str(k_SndStreamUmdCallbackName.addr(), "umd");
    // The configuration text goes into guest memory first, and the library's text pointer is then
    // aimed at it; both must be in place before Snd_Init runs.
    m.poke_str(kSndText, kConfigText);
    *g_SndLibConfigText = kSndText;
    // The value differs from the 0.5 of ManagerTest and from zero, so finding it in volume_scale
    // shows that it came from this constant.
    m.plant(k_SndStartVolumeScale, 0.75f);
    m.fake(Snd_AtracStopSlot);
    m.fake(Snd_StreamStopNow);
  }
};

// Start-up and shutdown run inside a guest thread, since they sleep and share the processor with
// the mixer. The checks in the lambda see the state at that moment; the call order and the mixer's
// output are checked after the threads have run.
TEST_F(SoundEngine, StartsInOrderWithTheMixerRunningOnPageZeroAndShutsDown) {
  const SndManagerP mgr = g_SoundManager.ptr();
  // Filling the manager with 0xA5 makes the zero checks below mean something: a field that
  // Snd_Init forgot would still hold the pattern.
  guest_fill(mgr, 0xA5, sizeof(SndManager));
  u32 clock_at_start = 0;
  const u32 main = m.function<void(u32, u32)>("main", [&](Game g, u32, u32) {
    // Sleeping 5000 microseconds first moves the clock off zero, so a time_base left at 0 would
    // fail the comparison with clock_at_start.
    os::sceKernelDelayThread(g, 5000);
    clock_at_start = os::sceKernelGetSystemTimeLow(g);
    Snd_Init(g, mgr);
    EXPECT_EQ(*g_SndMixerRunning, 1u);
    EXPECT_EQ(*g_SndLibMode, 1u);
    EXPECT_TRUE(*g_Snd3DModule);
    EXPECT_EQ(mgr->volume_scale, 0.75f);
    EXPECT_GE(mgr->time_base, clock_at_start);
    EXPECT_EQ(mgr->serial_counter, 0u);
    EXPECT_EQ(mgr->suppress, 0);
    EXPECT_EQ(mgr->bank_depth, 0);
    EXPECT_EQ(mgr->listener.x, 0.0f);
    EXPECT_EQ(mgr->page, 0);
    EXPECT_EQ(mgr->slot_page.addr(), mgr.addr() + 48);
    // The delayed pages begin 10560 bytes after the slots, which is 160 bytes for each of the 66
    // slots.
    EXPECT_EQ(mgr->delayed_page.addr(), mgr.addr() + 10608);
    // The 66 slots are three pages of 22, and all of them must be idle, not just the current page.
    // A failed ASSERT leaves only this lambda, so the shutdown below would be skipped while the
    // outer checks still run.
    for (s32 i = 0; i < 66; ++i) ASSERT_EQ((mgr.at(&SndManager::slots).begin().begin() + i)->state, 0) << i;
    // These 20 milliseconds give the mixer thread time to produce the output that is checked at
    // the end.
    os::sceKernelDelayThread(g, 20000);
    EXPECT_EQ(Snd_Shutdown(g, mgr), 0);
    EXPECT_EQ(*g_SndMixerRunning, 0u);
    EXPECT_FALSE(*g_Snd3DModule);
  });
  // Spies go after the test function, whose making would drop them.
  m.spy({SndLib_Init.addr, SndLib_SetMode.addr, Snd3D_Init.addr, SndStream_Init.addr, SndAtrac_CreateThreads.addr,
         SndStream_Configure.addr, SndStream_AllocBuffers.addr, SndStream_SetFlag.addr, Snd_StopAll.addr});
  m.start_thread("main", main, 0x20);
  threadman_run();
  // The comparison is exact, so a step that is repeated, missing or out of order fails.
  // Snd_StopAll is expected twice, after the other steps.
  EXPECT_EQ(m.spied,
            (std::vector<u32>{SndLib_Init.addr, SndLib_SetMode.addr, Snd3D_Init.addr, SndStream_Init.addr,
                              SndAtrac_CreateThreads.addr, SndStream_Configure.addr, SndStream_AllocBuffers.addr,
                              SndStream_SetFlag.addr, Snd_StopAll.addr, Snd_StopAll.addr}));
  EXPECT_FALSE(outputs.empty()) << "the mixer ran";
  // The size is asserted first because end() - 2 is not a valid iterator on a shorter trace. Only
  // the last two entries are compared, so earlier calls of the fakes do not matter.
  ASSERT_GE(m.trace.size(), 2u);
  EXPECT_EQ(Trace(m.trace.end() - 2, m.trace.end()), (Trace{"Snd_AtracStopSlot", "Snd_StreamStopNow"}));
}

// ---- the tick ----

class SoundTick : public ManagerTest {
 protected:
  SoundTick() {
    // The fake reads the clock member at each call, so a test sets the time simply by assigning
    // it.
    m.fake(os::sceKernelGetSystemTimeLow, [this](Game) { return clock; });
    update = &m.fake(SndLib_Update);
    tick3d = &m.fake(Snd3D_Tick);
    m.fake(Snd_UpdateVoices);
    m.fake(Snd_UpdateDelayed);
  }
  u32 clock = 0;
  FakeCalls<s32>* update = nullptr;
  FakeCalls<u32>* tick3d = nullptr;
};

// The first two cases show that the rest is not carried over: 999 microseconds twice give 0 ms
// both times, as time_base moves to now regardless. 0xFFFFFC18 is 1000 below the wrap, so the step
// to 1500 is 2500 microseconds, or 2 ms, by unsigned subtraction.
TEST_F(SoundTick, PassesWholeMillisecondsAndDropsTheRest) {
  const struct {
    u32 before, now, ms;
  } cases[] = {{1000, 1999, 0}, {1999, 2998, 0}, {0, 33366, 33}, {0xFFFFFC18, 1500, 2}, {5, 5, 0}};
  for (const auto& c : cases) {
    mgr()->time_base = c.before;
    clock = c.now;
    const u16 ticks = mgr()->tick_count;
    m.trace.clear();
    VLM_Sound_Tick_Milliseconds(g(), mgr());
    EXPECT_EQ(std::get<0>(update->calls.back()), static_cast<s32>(c.ms)) << c.before << " to " << c.now;
    EXPECT_EQ(std::get<0>(tick3d->calls.back()), c.ms);
    EXPECT_EQ(mgr()->time_base, c.now);
    EXPECT_EQ(mgr()->tick_count, static_cast<u16>(ticks + 1));
    EXPECT_EQ(m.trace, (Trace{"sceKernelGetSystemTimeLow", "SndLib_Update", "Snd3D_Tick", "Snd_StreamControlTick",
                              "Snd_UpdateVoices", "Snd_UpdateDelayed"}));
  }
  EXPECT_EQ(std::get<0>((*stream_tick)[0]).addr(), g_SndStreamCtl.addr);
  // The counter is 16 bits wide and wraps from 0xFFFF to 0.
  mgr()->tick_count = 0xFFFF;
  VLM_Sound_Tick_Milliseconds(g(), mgr());
  EXPECT_EQ(mgr()->tick_count, 0);
}

// ---- banks ----

class SoundBanks : public ManagerTest {
 protected:
  SoundBanks() {
    m.poke_str(k_SndBank3DHeaderFormat.addr(), "%s.h3");
    m.poke_str(k_SndBankBodyFormat.addr(), "%s.b");
    m.poke_str(k_SndBankHeaderFormat.addr(), "%s.h");
    // Resources: "a" and "c" plain banks, "d" a 3D bank; bodies anywhere in the sample data.
    resources["a.h"] = bank(kBankTables + 0x8000, 200, 2, 128).addr();
    resources["c.h"] = bank(kBankTables + 0x9000, 201, 2, 128).addr();
    resources["d.h3"] = bank(kBankTables + 0xA000, 202, 2, 128, 'p', static_cast<char>(kSndBank3DMark)).addr();
    for (const char* body : {"a.b", "c.b", "d.b"}) resources[body] = kBankData;
    // The name is recorded before the search, so failed lookups show up in looked_up too. An
    // unknown name answers 0.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      looked_up.push_back(m.peek_str(name.addr()));
      const auto it = resources.find(looked_up.back());
      return it == resources.end() ? 0 : it->second;
    });
    m.poke_str(kName, "a");
  }
  u16 load(const std::string& name, u32 is_3d) {
    m.poke_str(kName, name);
    return Snd_LoadBank(g(), mgr(), Ptr<const char>(kName), is_3d);
  }
  // Counts the slots in use up to the first free one, marked by number -1. The fixture's two banks
  // are included, so an untouched library gives 2.
  s32 registered() {
    s32 n = 0;
    while (n < kSndBankSlots && manager()->slots[n].number != -1) ++n;
    return n;
  }
  static constexpr u32 kName = kSndScratch + 0x6000;
  std::map<std::string, u32> resources;
  std::vector<std::string> looked_up;
};

TEST_F(SoundBanks, LoadsPushesAndFindsARegisteredBankAgain) {
  EXPECT_EQ(load("a", 0), 2);
  EXPECT_EQ(mgr()->bank_depth, 1);
  EXPECT_EQ(mgr()->bank_kinds[0], kSndBankKindLibrary);
  EXPECT_EQ(load("d", 1), 3);
  EXPECT_EQ(mgr()->bank_kinds[1], kSndBankKind3D);
  // The 3D parameters follow the 16-byte header and the 80-byte entries: with 2 entries they start
  // 176 bytes in.
  EXPECT_EQ((*g_Snd3DModule)->tables[3].addr(), resources["d.h3"] + 16 + 80 * 2);
  looked_up.clear();
  EXPECT_EQ(load("a", 0), 2) << "registered already";
  EXPECT_EQ(mgr()->bank_depth, 2);
  // The header is looked up again for every slot tested: slots 0, 1 and 2.
  EXPECT_EQ(looked_up, (std::vector<std::string>{"a.h", "a.h", "a.h"}));
  EXPECT_EQ(registered(), 4);
}

TEST_F(SoundBanks, AFailedRegistrationLeavesNoEntryAndNoSlot) {
  load("a", 0);
  // From here on registration fails for both kinds, while "a" is already registered and on the
  // stack at depth 1.
  m.fake(SndLib_RegisterBank, [](Game, SndBankHeaderP, u32, Ptr<u16>) { return kSndErrSlotsFull; });
  for (u32 is_3d : {0u, 1u}) {
    EXPECT_EQ(load(is_3d ? "d" : "c", is_3d), kSndNoBankSlot) << is_3d;
    EXPECT_EQ(mgr()->bank_depth, 1) << "the stack stays in step with the library";
  }
  EXPECT_FALSE((*g_Snd3DModule)->tables[3]);
  // So a pop still unloads the bank it pushed.
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 1, 0), 0);
  EXPECT_EQ(registered(), 2);
}

// A bank whose header or samples are not loaded is refused before anything is pushed, however
// many are asked for: none takes a slot (0 once answered for all of them) and the aircraft's
// configuration byte would hold no bank the query knows.
TEST_F(SoundBanks, AMissingBankHasNoSlotAndPushesNothing) {
  // Bank "c" keeps its header but loses its samples, whereas "x" and "y" have neither.
  resources.erase("c.b");
  for (const auto& [name, is_3d] : std::vector<std::pair<std::string, u32>>{{"x", 0}, {"y", 1}, {"x", 0}, {"c", 0}}) {
    EXPECT_EQ(load(name, is_3d), kSndNoBankSlot) << name;
    EXPECT_EQ(mgr()->bank_depth, 0) << name;
  }
  EXPECT_EQ(registered(), 2);
  EXPECT_EQ(Snd_QueryBank(g(), mgr(), kSndNoBankSlot & 0xFF), 0);
  // A loaded bank still registers after them, in the first free slot.
  EXPECT_EQ(load("a", 0), 2);
  EXPECT_EQ(mgr()->bank_depth, 1);
}

TEST_F(SoundBanks, AFullStackRegistersNothingAndNamesAreCut) {
  // The depth is set by hand, so the entries below it are not real banks and must not be popped.
  mgr()->bank_depth = kSndBankStackSize;
  EXPECT_EQ(load("a", 0), kSndNoBankSlot);
  EXPECT_EQ(mgr()->bank_depth, kSndBankStackSize);
  EXPECT_EQ(registered(), 2);
  EXPECT_EQ(Snd_PlaySeEx(g(), mgr(), SndBank<s32>(kSndNoBankSlot), SndEntry<s32>(0), -1), -1);

  mgr()->bank_depth = 0;
  looked_up.clear();
  load(std::string(300, 'x'), 0);
  ASSERT_FALSE(looked_up.empty());
  // The cut applies to the finished name: 300 letters leave 255, with no room for the extension.
  for (const std::string& name : looked_up) EXPECT_EQ(name, std::string(255, 'x'));
}

TEST_F(SoundBanks, PopsDownToADepthUnloadingEachKind) {
  load("a", 0);
  load("d", 1);
  load("c", 0);
  ASSERT_EQ(registered(), 5);
  // The third argument selects popping down to the depth given by the fourth; when it is 0, one
  // entry goes.
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 1, 3), 0);
  EXPECT_EQ(mgr()->bank_depth, 3) << "nothing above depth 3 to pop";
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 1, 1), 0);
  EXPECT_EQ(mgr()->bank_depth, 1);
  EXPECT_EQ(registered(), 3);
  EXPECT_FALSE((*g_Snd3DModule)->tables[3]) << "the 3D bank's table went with it";
  EXPECT_TRUE((*g_Snd3DModule)->tables[0]);
  // A depth below 0 stops at an empty stack.
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 1, -5), 0);
  EXPECT_EQ(mgr()->bank_depth, 0);
  EXPECT_EQ(registered(), 2);
  // Without to_depth one entry, and nothing at depth 0.
  load("a", 0);
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 0, 0), 0);
  EXPECT_EQ(registered(), 2);
  EXPECT_EQ(Snd_PopBanks(g(), mgr(), 0, 0), 0);
  EXPECT_EQ(mgr()->bank_depth, 0);
}

TEST_F(SoundBanks, PopBankUnloadsOnlyA3DBank) {
  load("a", 0);
  load("d", 1);
  EXPECT_EQ(Snd_PopBank(g(), mgr()), 0);
  EXPECT_EQ(mgr()->bank_depth, 1);
  EXPECT_EQ(registered(), 3);
  // This pop takes "a" off the stack but leaves it registered, so depth falls to 0 while the count
  // stays at 3.
  EXPECT_EQ(Snd_PopBank(g(), mgr()), 0);
  EXPECT_EQ(mgr()->bank_depth, 0);
  EXPECT_EQ(registered(), 3) << "a library bank is only popped";
  EXPECT_EQ(Snd_PopBank(g(), mgr()), 0);
  EXPECT_EQ(mgr()->bank_depth, 0);
}

TEST_F(SoundBanks, QueriesSlots) {
  EXPECT_EQ(Snd_QueryBank(g(), mgr(), 1), 3);
  EXPECT_EQ(Snd_QueryBank(g(), mgr(), 2), 0);
  EXPECT_EQ(Snd_QueryBank(g(), mgr(), 70), 0);
}

// ---- ids, options, power ----

TEST_F(ManagerTest, LoopingIds) {
  // The whole id decides: 0x30000008 loops and gains bit 0x8000, but 0x30010008, one bit away,
  // does not.
  const struct {
    u32 id;
    bool loops;
  } cases[] = {{0x30000008, true},  {0x31000082, false}, {0x0200000A, true}, {0x01000002, false}, {0x01000003, true},
               {0x01000005, true},  {0x01000006, false}, {0x02000010, true}, {0x02000011, false}, {0x06000004, true},
               {0x06000005, false}, {0x30000010, true},  {0x31000081, true}, {0x31000083, true},  {0x33000003, true},
               {0x33000004, false}, {0x30010008, false}, {0x30008008, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Snd_GetSeFlags(g(), mgr(), c.id), c.loops ? c.id | 0x8000 : c.id) << std::hex << c.id;
}

TEST_F(ManagerTest, PowerEventsSetAndClearTheSuspendFlag) {
  const struct {
    // With both bits set, 0x30000, the result is 0 from either start, so clearing wins. Other bits
    // leave the flag as it was.
    u32 before, flags, after;
  } cases[] = {{0, 0x10000, 1}, {1, 0x20000, 0}, {0, 0x30000, 0}, {1, 0x30000, 0}, {1, 0x40000, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    *g_SndSuspended = c.before;
    Snd_OnPowerEvent(g(), c.flags);
    EXPECT_EQ(*g_SndSuspended, c.after) << std::hex << c.flags;
  }
}

TEST_F(ManagerTest, VolumeOptionsReachTheirGroupsAsUnsignedBytes) {
  m.plant(k_SndOption7060Divisor, 100.0f);
  m.plant(k_SndEffectsVolumeDivisor, 200.0f);
  m.plant(k_SndEffectsVolumeScale, 0.625f);
  // As an unsigned byte -56 is 200, and 200 / 100 gives the 2.0 expected for group 7; read as
  // signed it would be -0.56. The second option gives 50 / 200 = 0.25 for groups 8 and 9.
  m.fake(Config_GetByte7060, [](Game, ConfigP) { return static_cast<s8>(-56); });  // 200
  m.fake(Config_GetByte7061, [](Game, ConfigP) { return static_cast<s8>(50); });
  auto& volumes = m.fake(SndLib_SetGroupVolume);
  Snd_ApplyVolumeSetting1(g(), mgr());
  // The first option leaves volume_scale alone; the second replaces it with 0.625.
  EXPECT_EQ(mgr()->volume_scale, kVolumeScale);
  Snd_ApplyVolumeSetting2(g(), mgr());
  ASSERT_EQ(volumes.count(), 3u);
  EXPECT_EQ(volumes[0], std::make_tuple(u8{7}, 2.0f));
  EXPECT_EQ(volumes[1], std::make_tuple(u8{8}, 0.25f));
  EXPECT_EQ(volumes[2], std::make_tuple(u8{9}, 0.25f));
  EXPECT_EQ(mgr()->volume_scale, 0.625f);

  EXPECT_EQ(Snd_SetSuppress(g(), mgr(), 0x81), 0x81);
  EXPECT_EQ(mgr()->suppress, 0x81);
}

TEST(SoundManagerRegistration, EveryFunctionAndDatumIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Snd_Init),
      FUNCTION_AT(Snd_Shutdown),
      FUNCTION_AT(VLM_Sound_Tick_Milliseconds),
      FUNCTION_AT(Snd_OnPowerEvent),
      FUNCTION_AT(Snd_LoadBank),
      FUNCTION_AT(Snd_PopBanks),
      FUNCTION_AT(Snd_PopBank),
      FUNCTION_AT(Snd_QueryBank),
      FUNCTION_AT(Snd_GetSeFlags),
      FUNCTION_AT(Snd_SetSuppress),
      FUNCTION_AT(Snd_ApplyVolumeSetting1),
      FUNCTION_AT(Snd_ApplyVolumeSetting2),
  });
  // g_SndStreamCtl at 0x08a7c810 is 288 (0x120) bytes long and ends exactly where g_SoundManager
  // begins. The three format strings are listed with size 0.
  expect_data_at({
      {0x08a7c930, "g_SoundManager", 14844},
      {0x08b96584, "g_SndSuspended", 4},
      {0x08a7c810, "g_SndStreamCtl", 288},
      {0x08a4d0a4, "k_SndStartVolumeScale", 4},
      {0x08a4d0a8, "k_SndBank3DHeaderFormat", 0},
      {0x08a4d0b0, "k_SndBankBodyFormat", 0},
      {0x08a4d0b8, "k_SndBankHeaderFormat", 0},
      {0x08a4d0f4, "k_SndEffectsVolumeDivisor", 4},
      {0x08a4d0f8, "k_SndEffectsVolumeScale", 4},
      {0x08a4d0fc, "k_SndOption7060Divisor", 4},
  });
}

}  // namespace
