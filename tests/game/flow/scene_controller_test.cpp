// The event scene controller: starting, the stream wait, the START skip and its fade, the abort
// watch, the exit's restorations, the run mode and the overlays.
#include <cstring>

#include "game/engine/input/input.h"
#include "game/engine/timing/frame_timer.h"
#include "game/mission/flow/flow.h"
#include "game/player/camera.h"
#include "game/sound/manager/requests.h"
#include "tests/game/flow/scene_fixture.h"
#include "tests/support/registration.h"
#include "tests/support/elements.h"

namespace {

// Adds the stream player and the power tick to the calls SceneTest fakes, so a test can count how
// often the controller reaches them. Tests drive it with enter() and step(), then read the scene
// globals and the recorded calls.
class SceneController : public SceneTest {
 protected:
  FakeCalls<SndStreamCtlP, s32, Ptr<const char>>* plays = nullptr;
  FakeCalls<s32>* power_ticks = nullptr;
  // The base SetUp runs first. The pad record is zeroed so that no button counts as pressed until
  // a test sets one.
  void SetUp() override {
    SceneTest::SetUp();
    plays = &m.fake(Snd_StreamPlay);
    power_ticks = &m.fake(os::sceKernelPowerTick);
    store<PadRecord>(scene_mem::kPad, PadRecord{});
  }
  // Registers an eight-byte descriptor, the offset and then the size, as the scene's stream file.
  // The offset counts from the archive's base, which is why the path expected below has sector
  // 0x202 and not 2.
  void add_stream(const std::string& name) {
    std::string desc(8, '\0');
    const u32 offset = 0x1000, size = 0x8000;
    std::memcpy(&desc[0], &offset, 4);
    std::memcpy(&desc[4], &size, 4);
    add_resource(name, desc);
  }
  // Draws the overlay once and returns the alpha of each rectangle that this call added. Starting
  // from the earlier count keeps previous draws out, so an empty result means that no overlay was
  // drawn.
  std::vector<f32> overlay_alphas() {
    std::vector<f32> out;
    const size_t before = rects->count();
    Scene_DrawOverlay(g());
    for (size_t i = before; i < rects->count(); ++i) out.push_back(std::get<2>((*rects)[i])->w);
    return out;
  }
};

TEST_F(SceneController, AStreamedSceneStandsStillUntilItsStreamPlays) {
  add_stream("ev_test.vsd");
  enter("FADE_IN 1");
  EXPECT_EQ(*g_SceneHasStream, 1u);
  ASSERT_EQ(plays->count(), 1u);
  EXPECT_EQ(word(std::get<2>((*plays)[0]).addr()), "disc0:/sce_lbn0x202_size0x8000");  // (0x100000 + 0x1000) / 2048

  // While the stream reports state 1 the steps still return 1, but the scene time stays at 0, so
  // even a command at the very start must not run.
  stream_state = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 1);
  EXPECT_EQ(*g_SceneTime, 0.0f);
  EXPECT_EQ(fades->count(), 0u);
  EXPECT_EQ(power_ticks->count(), 0u);
  EXPECT_ELEMENTS(overlay_alphas(), kSceneWaitAlpha);

  // State 3 releases the scene: one step moves it to active state 2, runs the waiting FADE_IN and
  // makes the first power tick.
  stream_state = 3;
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(*g_SceneActive, 2u);
  EXPECT_EQ(fades->count(), 1u);
  EXPECT_EQ(power_ticks->count(), 1u);
  EXPECT_TRUE(overlay_alphas().empty());
}

// With no stream to wait for, the first step plays at once. The active state stays at 1 instead of
// going to 2, and no waiting overlay is drawn.
TEST_F(SceneController, ASceneWithoutAStreamPlaysSilentlyAtStateOne) {
  enter("FADE_IN 1");
  EXPECT_EQ(*g_SceneHasStream, 0u);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(*g_SceneActive, 1u);
  EXPECT_TRUE(overlay_alphas().empty());
}

TEST_F(SceneController, StartSkipsOnlyAfterTheGraceTimeAndTheTimelineRunsThroughTheFade) {
  enter("TIME 85 FADE_IN 1 TIME 200 END");
  PadRecordP(scene_mem::kPad)->pressed = kScenePadStart;
  // START stays pressed throughout, so only the grace time holds the skip back. Steps of 10 begin
  // at 0, 10, 20 and so on: the seventh begins at 60, which is not yet past the grace, and the
  // eighth at 70. The limit of 20 keeps a skip that never comes from hanging the test.
  s32 steps = 0;
  while (*g_SceneEnding == 0 && steps < 20) step(10.0f), ++steps;
  EXPECT_EQ(steps, 8);  // the step that starts with the time at 70, past the grace of 60
  ASSERT_EQ(stream_stops->count(), 1u);
  EXPECT_EQ(std::get<1>((*stream_stops)[0]), kSceneSkipStreamFade);

  // The time is 80 when the fade begins, so its first step passes the command at 85. Alphas are
  // kept only while the scene is active; the third step ends it, which leaves the second step's
  // value, 20 time units of fade. The END at 200 is never reached.
  std::vector<s32> results;
  std::vector<f32> alphas;
  for (int i = 0; i < 3; ++i) {
    results.push_back(step(10.0f));
    if (*g_SceneActive) alphas = overlay_alphas();
  }
  EXPECT_ELEMENTS(results, 1, 1, 2);
  EXPECT_EQ(fades->count(), 1u);  // the command at 85 ran during the fade
  ASSERT_EQ(alphas.size(), 1u);
  EXPECT_FLOAT_EQ(alphas[0], 20.0f * kSceneEndingRate);
  EXPECT_EQ(*g_SceneActive, 0u);
}

// Both causes start the same count: thirteen steps return 1 and the fourteenth returns 2. The fake
// reads drive_stat at each call, so the test can change the drive's answer in mid-scene.
TEST_F(SceneController, APowerEventOrAnUnreadyDriveAbortsInTheFourteenthCountingStep) {
  auto& drive = m.fake(os::sceUmdGetDriveStat, [this](Game) { return drive_stat; });
  for (const bool power : {true, false}) {
    SCOPED_TRACE(power ? "power event" : "drive not ready");
    *g_SceneActive = 0;
    drive_stat = 0x20;
    enter("");
    // One ordinary step with the drive still ready, so that the abort below comes from the change
    // made after it.
    EXPECT_EQ(step(), 1);
    if (power) {
      Scene_OnPowerEvent(g());
    } else {
      drive_stat = 0;
    }
    // The fake's count carries on over both passes and includes the step above, so only the
    // difference is checked. A power event has already started the count, which leaves no read;
    // the drive case needs one read to start it.
    const size_t reads = drive.count();
    std::vector<s32> results;
    for (int i = 0; i < 14; ++i) results.push_back(step());
    std::vector<s32> expected(13, 1);
    expected.push_back(2);
    EXPECT_EQ(results, expected);
    EXPECT_EQ(drive.count() - reads, power ? 0u : 1u);  // the drive is read only while the count is 0
  }
}

TEST_F(SceneController, StartAndExitRestoreWhatTheSceneChanged) {
  m.plant(k_FtMaxDeltaClamp, 3.0f);
  const ObjectP world_camera(0x08970000);
  *g_ActiveCamera = world_camera;
  // The scene works on its own copy of the aircraft. There the handle 0x00305012 becomes 0x012 and
  // the state 40 becomes 0, while the player's handle has to stay whole.
  g_PlayerAircraft->weapon_handles[2] = 0x00305012;
  g_PlayerAircraft->weapon_obj_state[2] = 40;
  add_resource("ev_launch.scr", "TIME 2 END\n$");
  Scene_StartNamed(g(), 7);
  EXPECT_EQ(word(*g_SceneName), "ev_launch.scr");
  EXPECT_EQ(*g_SceneKind, 2);
  EXPECT_EQ(*g_ActiveCamera, ObjectP(g_SceneCamera.addr));
  EXPECT_EQ(*g_ft_maxDeltaClamp, kSceneDeltaClamp);
  EXPECT_EQ(g_SceneAircraft->weapon_handles[2], 0x012u);
  EXPECT_EQ(g_SceneAircraft->weapon_obj_state[2], 0);
  EXPECT_EQ(g_PlayerAircraft->weapon_handles[2], 0x00305012u);
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), kSceneStartSound);
  // The exit has to pass this stored handle to Snd_StopSe and then set the slot back to -1.
  EXPECT_EQ(*g_SceneSoundHandles[0], 7);

  // A second start while one runs changes nothing but the run mode.
  Scene_StartNamed(g(), 7);
  EXPECT_EQ(*g_SceneRecordCount, 0u);
  EXPECT_EQ(sounds->count(), 1u);

  // These must be in place before the steps, because the second step ends the scene and makes both
  // calls.
  auto& stops = m.fake(Snd_StopSe);
  auto& all = m.fake(Snd_StopAll);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(*g_ActiveCamera, world_camera);
  EXPECT_EQ(*g_ft_maxDeltaClamp, 3.0f);
  ASSERT_EQ(stops.count(), 1u);
  EXPECT_EQ(std::get<1>(stops[0]), 7);
  EXPECT_EQ(*g_SceneSoundHandles[0], -1);
  EXPECT_EQ(all.count(), 1u);  // no stream: everything stops
  std::vector<s32> modes;
  for (size_t i = 0; i < run_modes->count(); ++i) modes.push_back(std::get<0>((*run_modes)[i]));
  // Each of the two starts sets mode 2, the refused one included, and the exit sets 0.
  EXPECT_ELEMENTS(modes, 2, 2, 0);

  // The step that ends a scene returns 2; later ones return 0 and leave the run mode alone. The
  // scene's name stays readable after the end.
  EXPECT_EQ(step(), 0);
  EXPECT_EQ(Scene_IsActive(g()), 0);
  EXPECT_EQ(word(Scene_GetState(g())), "ev_launch.scr");
  EXPECT_EQ(run_modes->count(), 3u);
}

// The mission system plays scene numbers past 18 (it loads them at the registry level above the
// early scenes'): each names a row of the scene name table, whose script starts when registered.
TEST_F(SceneController, EverySceneNumberTheMissionSystemPlaysNamesARow) {
  // Only the two ends are tried: 19, the first number past 18, and the highest row.
  for (const s32 scene : {19, kEventScenes - 1}) {
    SCOPED_TRACE(scene);
    *g_SceneActive = 0;
    const std::string name = word(g_SceneNameTable[scene]->name);
    EXPECT_FALSE(name.empty());
    // The script is registered under the name read from the table, so the start finds it only if
    // it looks up that same row.
    add_resource(name, "TIME 2 END\n$");
    Scene_StartNamed(g(), scene);
    EXPECT_EQ(*g_SceneActive, 1u);
    EXPECT_EQ(word(*g_SceneName), name);
  }
}

// A refused number does not even set the run mode, unlike a second start during a running scene.
TEST_F(SceneController, UnknownScenesAndNamesWithoutADotAreRefused) {
  Scene_StartNamed(g(), 3);   // not loaded
  Scene_StartNamed(g(), 99);  // past the table
  Scene_StartNamed(g(), -1);
  EXPECT_EQ(run_modes->count(), 0u);
  EXPECT_EQ(*g_SceneActive, 0u);

  // A scene name without "." looks for its stream under the name with the suffix appended; the
  // carrier scene starts the sixth sound.
  add_stream("evnodot.vsd");
  enter("", 0, "evnodot");
  EXPECT_EQ(*g_SceneHasStream, 1u);
  *g_SceneActive = 0;
  enter("", 0, "ev_carrier.scr");
  // Entry 0 is the carrier's sound only as long as the starts above asked for none.
  EXPECT_EQ(std::get<1>((*sounds)[0]), kSceneStartSoundSixth);
}

TEST_F(SceneController, FunctionsAndDataAreRegistered) {
  // The list is kept by hand: a scene function that is not named here goes unchecked.
  expect_functions_at({FUNCTION_AT(Scene_StartNamed),
                       FUNCTION_AT(Scene_Begin),
                       FUNCTION_AT(Scene_IsActive),
                       FUNCTION_AT(Scene_GetState),
                       FUNCTION_AT(Scene_OnPowerEvent),
                       FUNCTION_AT(Scene_DrawOverlay),
                       FUNCTION_AT(Scene_Enter),
                       FUNCTION_AT(Scene_Controller),
                       FUNCTION_AT(Scene_Exit),
                       FUNCTION_AT(Scene_PlayStream),
                       FUNCTION_AT(Scene_FindScript),
                       FUNCTION_AT(Scene_StaticInit),
                       FUNCTION_AT(Scene_GlobalCtor),
                       FUNCTION_AT(Scene_GlobalDtor),
                       FUNCTION_AT(SceneRecord_Construct),
                       FUNCTION_AT(SceneRecord_Destruct),
                       FUNCTION_AT(SceneWork_Construct),
                       FUNCTION_AT(SceneWork_Destruct),
                       FUNCTION_AT(SceneWorkPart_Construct),
                       FUNCTION_AT(Scene_ParseHeader),
                       FUNCTION_AT(Script_NextToken),
                       FUNCTION_AT(Script_LookupKeyword),
                       FUNCTION_AT(SceneObj_Handler),
                       FUNCTION_AT(Scene_SpawnByName)});
  // Sizes are in bytes, with arrays written as count times element size: 32 records of 108 bytes
  // make 3456.
  expect_data_at({{0x08a84f10, "g_SceneActive", 4},
                  {0x08a84f20, "g_SceneName", 4},
                  {g_SceneCommands.addr, "g_SceneCommands", 512 * 20},
                  {g_SceneRecords.addr, "g_SceneRecords", 32 * 108},
                  {g_SceneAircraft.addr, "g_SceneAircraft", 1008},
                  {g_SceneSoundHandles.addr, "g_SceneSoundHandles", 64},
                  {g_SceneBaseMatrix.addr, "g_SceneBaseMatrix", 64},
                  {g_SceneCamera.addr, "g_SceneCamera", 128}});
}

}  // namespace
