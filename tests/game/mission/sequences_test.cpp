// The way out of a mission: the clear and end sequences tick by tick, the phase transition,
// event scenes and the loading loop.
#include <map>

#include "game/engine/fade/fade.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/flow.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/player_sounds.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

// Steps the clear, end and phase-change sequences one call per tick and checks when each effect
// happens. The services they call are faked, and most of the fakes log a name with the sequence
// counter at that moment, so a test compares one list of events with the expected timetable. Scene
// numbers and fade durations go to lists of their own. A second fixture below runs the event scene
// and the loading loop for real, which this one replaces.
class Sequences : public MissionTest {
 protected:
  Sequences() { own_exit = true; }
  void SetUp() override {
    MissionTest::SetUp();
    // Captures only the fixture pointer and is copied into the fakes, so it stays valid after
    // SetUp returns. The counter is read when the fake is called, not here.
    const auto at = [this](const char* what) { events.emplace_back(what, s32{work()->sequence_counter}); };
    m.fake(Fade_Start, [this, at](Game, FadeP, u8, f32 duration) {
      at("fade");
      fade_durations.push_back(duration);
    });
    m.fake(Mission_PlayEventScene, [this, at](Game, s32 scene) {
      at("scene");
      scenes.push_back(scene);
    });
    m.fake(Mission_AwardClear, [at](Game) { at("awards"); });
    m.fake(Player_PlaySe, [at](Game, u32) { at("sound"); });
    m.fake(Campaign_GetSpecialFlash, [](Game, s32, s32) { return 5; });
    // The mission scene defaults to 7 and the special scene below is 9, so the number that reaches
    // the scene list tells which lookup the sequence used.
    m.fake(Campaign_GetMissionScene, [this](Game, s32, s32) { return mission_scene; });
    m.fake(Campaign_GetSpecialScene, [](Game, s32) { return 9; });
    m.fake(Snd_StopAll);
    m.fake(Radio_StopAll, [at](Game) { at("radio stop"); });
    radio = &m.fake(Radio_Queue);
    m.fake(Bgm_PlayByName, [at](Game, s32, s32) { at("tune"); });
    m.fake(Mission_GetFlagsLow, [this](Game) { return work()->flags & kMissionLaunchMask; });
    screen = 12;
  }
  // Runs a sequence to its end: the number of ticks it took.
  s32 run(s32 (*tick)(Game)) {
    // The call that returns 0 is counted too, so a sequence that ends at once takes 1 tick.
    for (s32 t = 1; t < 1000; ++t)
      if (!tick(g())) return t;
    // Reached after 999 calls without an end. No test expects -1, so a sequence that never
    // finishes fails and does not hang.
    return -1;
  }
  std::vector<std::pair<std::string, s32>> events;
  std::vector<s32> scenes;
  std::vector<f32> fade_durations;
  s32 mission_scene = 7;
  FakeCalls<s32, s8, u8, u8, s32, s16, s16, u8, u8>* radio = nullptr;
};

// These wrappers give run() the plain function pointer it takes.
s32 clear_tick(Game g) { return Mission_ClearSequence(g); }
s32 end_tick(Game g) { return Mission_EndSequence(g); }

TEST_F(Sequences, ClearAfterItsDelay) {
  MissionBuilder::Script s;
  s.header1.clear_delay = 90;
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  // The delay of 90 is followed by 30 ticks of fade: fade at 90, scene at 119, result and awards
  // at 120.
  EXPECT_EQ(run(clear_tick), 120);
  EXPECT_EQ(events,
            (std::vector<std::pair<std::string, s32>>{{"sound", 0}, {"fade", 90}, {"scene", 119}, {"awards", 120}}));
  EXPECT_EQ(scenes, std::vector<s32>{7});
  EXPECT_EQ(work()->result, MISSION_RESULT_CLEARED);
  // The result stays; the awards are not given again.
  EXPECT_EQ(Mission_ClearSequence(g()), 0);
  EXPECT_EQ(events.size(), 4u);
}

// A clear delay from the disc at the top of its 16 bits still ends the sequence, at the
// counter's top, with the awards.
TEST_F(Sequences, AClearDelayAtTheTopOfItsRangeStillEnds) {
  MissionBuilder::Script s;
  s.header1.clear_delay = 0x7FFF;
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  // Counts in its own loop because run() gives up after 999 calls, and this sequence needs 32767.
  s32 ticks = 1;
  while (Mission_ClearSequence(g()) && ticks < 40000) ++ticks;
  // 32767 + 30 would not fit the 16-bit counter, so the end is held at 32767 and the counter can
  // still reach it.
  EXPECT_EQ(ticks, 0x7FFF);
  EXPECT_EQ(work()->result, MISSION_RESULT_CLEARED);
  EXPECT_EQ(events.back(), (std::pair<std::string, s32>{"awards", 0x7FFF}));
}

TEST_F(Sequences, ClearByStart) {
  builder.script({});
  builder.bind(0);
  work()->flags |= MISSIONF_START_END;
  screen = 22;
  // Ending by start skips the delay: the fade begins at 30 and the end comes at 60. No sound is
  // logged, and the scene is the special one.
  EXPECT_EQ(run(clear_tick), 60);
  EXPECT_EQ(events, (std::vector<std::pair<std::string, s32>>{{"fade", 30}, {"scene", 59}, {"awards", 60}}));
  EXPECT_EQ(scenes, std::vector<s32>{9});
}

TEST_F(Sequences, EndMessagesTunesAndFailureScenes) {
  struct Case {
    u32 flags;
    s8 launch;
    s8 index;
    s32 phase2;
    s32 message;
    s8 speaker;
    bool tune;
    s32 scene;
  };
  const u32 play = MISSIONF_PLAY_MODE0;
  // Launch goes into the flight mode, and a message of 0 means that no radio call is expected.
  // Time up chooses its message by launch (3 gives 8479, 1 gives 8416, 2 none) and stays silent
  // for mission index 24 or without the play mode flag. A loss speaks and plays its tune with
  // launch 0, not with 3.
  const Case cases[] = {
      {MISSIONF_TIME_UP | play, 3, 5, 10, 8479, 6, false, 7},
      {MISSIONF_TIME_UP | play, 1, 5, 10, 8416, 6, false, 7},
      {MISSIONF_TIME_UP | play, 2, 5, 10, 0, 0, false, 7},
      {MISSIONF_LOST | play, 3, 5, 10, 0, 0, false, -1},
      {MISSIONF_LOST | play, 0, 5, 10, 8204, 4, true, -1},
      {MISSIONF_LOST_VARIANT | play, 0, 5, 10, 8203, 4, true, -1},
      {MISSIONF_OUT_OF_AREA | play, 0, 5, 0, 8216, 4, false, -1},
      {MISSIONF_TIME_UP | play, 0, 24, 10, 0, 0, false, 7},
      {MISSIONF_TIME_UP | 0x4, 0, 5, 10, 0, 0, false, 7},
  };
  for (const Case& c : cases) {
    work()->flags = c.flags;
    // The sequence resumes from its counter, so it has to go back to 0 before each case. The logs
    // are emptied for the same reason.
    work()->sequence_counter = 0;
    work()->mission_index = c.index;
    work()->phase2_counter = c.phase2;
    g_Config->flight_mode = static_cast<u8>(c.launch);
    radio->calls.clear();
    events.clear();
    scenes.clear();
    EXPECT_EQ(run(end_tick), 180);
    // The tune counts only if it starts exactly once and with the counter at 30.
    const bool tuned = std::count(events.begin(), events.end(), std::pair<std::string, s32>{"tune", 30}) == 1;
    EXPECT_EQ(tuned, c.tune) << c.flags;
    if (c.message) {
      ASSERT_EQ(radio->count(), 1u) << c.flags;
      EXPECT_EQ((*radio)[0],
                std::make_tuple(c.message, c.speaker, u8{7}, u8{0}, 150, s16{240}, s16{21}, u8{95}, u8{1}));
    } else {
      EXPECT_EQ(radio->count(), 0u) << c.flags << " " << int(c.launch);
    }
    // A failure without a scene still makes the call, with -1, so the list holds one entry in
    // every case.
    EXPECT_EQ(scenes, std::vector<s32>{c.scene}) << c.flags;
    EXPECT_EQ(work()->result, MISSION_RESULT_ENDED);
  }
}

TEST_F(Sequences, EndDelayOfACounterCondition) {
  work()->flags = MISSIONF_COUNTER_END;
  work()->end_delay = 50;
  // The condition's own delay replaces the usual 180, and the fade moves with it to 50 - 30 = 20.
  EXPECT_EQ(run(end_tick), 50);
  EXPECT_EQ(std::count(events.begin(), events.end(), std::pair<std::string, s32>{"fade", 20}), 1);
  // Without it the delay is 180 again.
  work()->flags = 0;
  work()->sequence_counter = 0;
  EXPECT_EQ(run(end_tick), 180);
}

TEST_F(Sequences, PhaseTransitionWithAndWithoutAScene) {
  s32 ticks = 1;
  while (!Mission_PhaseTransition(g()) && ticks < 100) ++ticks;
  // Unlike the two sequences, the transition returns nonzero when it is done. Its counter starts
  // at 0, so the 34th call ends with 33.
  EXPECT_EQ(ticks, 34);
  EXPECT_EQ(scenes, std::vector<s32>{7});
  EXPECT_EQ(work()->transition_counter, 33);
  mission_scene = -1;
  work()->transition_counter = 0;
  events.clear();
  // With no scene to show, the first call finishes the transition. The radio is stopped, but no
  // fade or scene is logged.
  EXPECT_EQ(Mission_PhaseTransition(g()), 1);
  EXPECT_EQ(events, (std::vector<std::pair<std::string, s32>>{{"radio stop", 0}}));
}

// A fade's duration counts the fader's 60 Hz ticks (Fade_Update adds the frame delta, two a
// mission tick at 30 Hz), so a fade of duration d is full d / 2 mission ticks after its start.
// Each sequence's fade fills the ticks from its start to the moment it fades to (the result,
// the phase-change scene): it neither ends half-way nor runs past it.
TEST_F(Sequences, EachFadeFillsTheTicksItsSequenceLeavesIt) {
  // Returns the first fade in the log, so the log has to be emptied before the next sequence is
  // measured.
  const auto fade_tick = [this] {
    for (const auto& [what, tick] : events)
      if (what == "fade") return tick;
    return -1;
  };
  MissionBuilder::Script s;
  s.header1.clear_delay = 90;
  builder.script(s);
  builder.objects({});
  builder.bind(0);
  const s32 clear_end = run(clear_tick);
  ASSERT_EQ(fade_durations.size(), 1u);
  // With a delay of 90 the fade starts at 90 and the end is at 120, so the duration must be 60:
  // half of it is the 30 ticks left.
  EXPECT_EQ(fade_durations[0] / 2, clear_end - fade_tick());

  events.clear();
  work()->flags = MISSIONF_LOST;
  work()->sequence_counter = 0;
  const s32 end_end = run(end_tick);
  // The durations are not cleared between the sequences, so each adds one entry. The count is
  // asserted first because the next line indexes the list.
  ASSERT_EQ(fade_durations.size(), 2u);
  EXPECT_EQ(fade_durations[1] / 2, end_end - fade_tick());

  // The transition fades from its first tick to the scene on its 30th.
  while (!Mission_PhaseTransition(g())) {}
  ASSERT_EQ(fade_durations.size(), 3u);
  EXPECT_EQ(fade_durations[2] / 2, 30);
}

// Kept apart from the fixture above because that one fakes Mission_PlayEventScene, which is run
// for real here.
class EventScenes : public MissionTest {
 protected:
  EventScenes() { own_exit = true; }
};

TEST_F(EventScenes, LevelsByGroupAndScenesWithoutAFile) {
  auto& restores = m.fake(CDI_RestoreLevel);
  auto& saves = m.fake(CDI_SaveLevel);
  auto& loads = m.fake(VLM_LoadingScreen_Loop2_60Hz);
  auto& starts = m.fake(Scene_StartNamed);
  auto& numbers = m.fake(Radio_SetSceneNumber);
  auto& stops = m.fake(Radio_StopAll);
  Mission_PlayEventScene(g(), 19);
  Mission_PlayEventScene(g(), 18);
  // Each scene restores one loader level and saves the next: 9 then 10 for scene 19, 8 then 9 for
  // scene 18.
  EXPECT_EQ(std::get<1>(restores[0]), 9);
  EXPECT_EQ(std::get<1>(saves[0]), 10);
  EXPECT_EQ(std::get<1>(restores[1]), 8);
  EXPECT_EQ(std::get<1>(saves[1]), 9);
  EXPECT_EQ(m.peek_str(std::get<0>(loads[0]).addr()), "EVENT19.PMF");
  EXPECT_EQ(starts.calls, (std::vector<std::tuple<s32>>{{19}, {18}}));
  EXPECT_EQ(numbers.calls, (std::vector<std::tuple<u8>>{{19}, {18}}));
  // -1 and kEventScenes lie just outside the valid numbers on either side. Neither may reach the
  // file table, so the loads stay at the 2 of the valid scenes.
  Mission_PlayEventScene(g(), -1);
  Mission_PlayEventScene(g(), kEventScenes);
  EXPECT_EQ(stops.count(), 2u);
  EXPECT_EQ(loads.count(), 2u);
}

TEST_F(EventScenes, TheLoadingLoopDrawsUntilTheLoaderIsIdle) {
  // The fakes capture these variables by reference, so each later run changes its conditions by
  // assigning them and needs no new fakes.
  s32 busy = 3;
  // The frame count never equals -1, so there is no shutdown until a run sets a real frame.
  s32 shutdown_at = -1;
  s32 frames = 0;
  std::vector<std::string> steps;
  const u32 overlay = mission_mem::kScratch;
  m.fake(os::sceGeDrawSync, [&](Game, s32) -> s32 {
    steps.push_back("sync");
    return 0;
  });
  m.fake(CDI_RequestLoad, [&](Game, CdiRegistryP, Ptr<const char>, s32) { steps.push_back("request"); });
  m.fake(Menu_OverlayGet, [&](Game) { return overlay; });
  m.fake(VLM_Shutdown_WakeBootThread, [&](Game) { return frames == shutdown_at ? 1 : 0; });
  m.fake(CDI_LoaderBusy, [&](Game, u32) { return static_cast<u32>(frames < busy ? 1 : 0); });
  f32 delta = 1.0f;
  // Stands in for the passing of time: it supplies the delta and counts the frame. The busy and
  // shutdown fakes depend on that count, so without it the loop would not end.
  m.fake(VLM_FrameTimer_Update_DeltaProducer, [&](Game, FrameTimerP) {
    *g_ft_delta_60HzTicks = delta;
    ++frames;
  });
  auto& copies = m.fake(GeList_CopyFrameContext);
  m.fake(Gfx_BeginFrameList);
  m.fake(Gfx_ResetObjectTable);
  auto& sends = m.fake(Obj_Send);
  m.fake(Gfx_BeginObject);
  auto& binds = m.fake(Gfx_BindTexture);
  // Adding 1000 makes the handle reveal its id: the bound 1070 below is resource 70.
  m.fake(Res_GetById, [](Game, s32 id) { return static_cast<u32>(id + 1000); });
  m.fake(Gfx_ApplyMaterial);
  m.fake(Gfx_EndObject);
  m.fake(Gfx_EmitSortedObjects);
  auto& flips = m.fake(VLM_Flip_WaitVBlank_SetFrameBuf);

  *g_loadBlinkPhase2 = 0.0f;
  VLM_LoadingScreen_Loop2_60Hz(g(), Ptr<const char>(mission_mem::kScratch + 0x100));
  EXPECT_EQ(frames, 3);
  // Three frames with three context copies each, and two objects sent in each, make 9 and 6.
  EXPECT_EQ(copies.count(), 9u);
  ASSERT_EQ(sends.count(), 6u);
  EXPECT_EQ(std::get<2>(sends[0]), 10);
  EXPECT_EQ(std::get<2>(sends[1]), 25);
  EXPECT_EQ(std::get<1>(flips[0]), 0);  // paced 0
  EXPECT_EQ(std::get<1>(binds[0]), 1070);
  // The draw sync must come before the load request, and both happen once, not per frame.
  EXPECT_EQ(steps, (std::vector<std::string>{"sync", "request"}));
  // The sign shows for 40 ticks of every 80, at any delta.
  for (const f32 d : {1.0f, 2.0f}) {
    delta = d;
    *g_loadBlinkPhase2 = 0.0f;
    frames = 0;
    // Keeps the loader busy for 160 ticks, two full blink periods, at either delta: 160 frames at
    // 1, 80 frames at 2.
    busy = static_cast<s32>(160 / d);
    binds.calls.clear();
    VLM_LoadingScreen_Loop2_60Hz(g(), Ptr<const char>(mission_mem::kScratch + 0x100));
    // The sign is visible for 80 of the 160 ticks, so it is bound in 80 frames at delta 1 and 40
    // at delta 2. A blink counted in frames would give other numbers.
    EXPECT_EQ(binds.count(), static_cast<size_t>(80 / d)) << d;
  }
  // The shutdown ends the loop; without an overlay there is no wait.
  frames = 0;
  busy = 100;
  // The loader would stay busy until frame 100, so ending at 2 can only come from the shutdown.
  shutdown_at = 2;
  VLM_LoadingScreen_Loop2_60Hz(g(), Ptr<const char>(mission_mem::kScratch + 0x100));
  EXPECT_EQ(frames, 2);
  m.fake(Menu_OverlayGet, [](Game) { return 0u; });
  frames = 0;
  VLM_LoadingScreen_Loop2_60Hz(g(), Ptr<const char>(mission_mem::kScratch + 0x100));
  EXPECT_EQ(frames, 0);
}

TEST_F(EventScenes, RegisteredAndFoundByName) {
  expect_functions_at({FUNCTION_AT(VLM_LoadingScreen_Loop2_60Hz), FUNCTION_AT(Mission_PlayEventScene),
                       FUNCTION_AT(Mission_ClearSequence), FUNCTION_AT(Mission_EndSequence),
                       FUNCTION_AT(Mission_PhaseTransition)});
  // The same function address also answers to a second name, which must keep resolving.
  expect_second_names({{GAME_FN_TYPE(Mission_PlayEventScene)::addr, "Mission_ShowLoadingScreen"}});
  // The expected sizes belong to the check: 4 bytes for each of the two scalars and 16 bytes per
  // scene for the file table, so a change of kEventScenes changes the expected table size with it.
  expect_data_at({{g_MissionSeqLength.addr, "g_MissionSeqLength", 4},
                  {g_loadBlinkPhase2.addr, "g_loadBlinkPhase2", 4},
                  {k_MissionSceneFiles.addr, "k_MissionSceneFiles", 16 * kEventScenes}});
}

}  // namespace
