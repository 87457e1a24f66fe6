// The sortie screen: its set-up in order, START and the pause menu, the event scene, the replay's
// end, the next screen from the result bits; and the holding screen.
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/flow/frame_driver.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/unit_library.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

// Drives the sortie and holding screens' handlers with create, update and destroy messages and
// checks what they ask of the rest of the game. The Sortie fixture fakes the surrounding calls, so
// spawns, screen requests and the run mode land in its members, while loaded_mission, scene,
// result and menu_alive decide what the fakes answer. Each test sends the create message first,
// then sets those members or the mission work and sends updates. Records and counters add up
// across messages, so tests clear them or count on the running total.
struct Spawn {
  s32 cls;
  s16 subtype;
  u32 user;
  bool operator==(const Spawn&) const = default;
};

class Sortie : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    m.fake(Load_ReleaseSoundBanks);
    m.fake(Load_SoundBankSet);
    m.fake(Config_SetDefaults);
    m.fake(Menu_OverlaySetMode);
    m.fake(Wpn_CacheParamTables);
    m.fake(Gun_Init);
    m.fake(Load_AircraftSoundBank);
    m.fake(Replay_BeginRecording);
    ends = &m.fake(Replay_EndRecording);
    m.fake(TrackRec_Reset);
    m.fake(TrackRec_SetFlag7384);
    clears = &m.fake(TrackRec_ClearFlag7384);
    m.fake(TrackRec_RecordTick);
    m.fake(Config_ClearSessionWord);
    m.fake(Config_SetSessionWord);
    m.fake(Config_ClearNewUnlocks);
    m.fake(Obj_SetState);
    m.fake(Mission_IsLoaded, [this](Game) { return loaded_mission; });
    // The argument block behind user is read during the call, so the tests compare copied values
    // and not guest addresses. The n-th spawn since the last clear gets kScratch + 0x400 * n,
    // counted from 1, which lets a test tell which spawn a stored object came from.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 subtype, Vec4P, Vec4P, ObjectP, u32 user) {
      spawned.push_back({cls, subtype, user});
      if (cls == 38) pose = *Ptr<StartPose>(user);
      if (cls == 16) kind = *Ptr<s32>(user);
      return ObjectP(mission_mem::kScratch + 0x400u * static_cast<u32>(spawned.size()));
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    // With menu_alive false every handle resolves to null, which is how a test makes the menu
    // object disappear.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return menu_alive ? ObjectP(h) : ObjectP{}; });
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Obj_SetRunMode, [this](Game, s32 mode) { run_mode = mode; });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(mission_mem::kPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFu; });
    m.fake(Scene_Begin, [this](Game) { return scene; });
    fades = &m.fake(Fade_Start);
    m.fake(Nav_ClearRequest, [](Game, NavRequestP r) { guest_fill(r, 0, sizeof(NavRequest)); });
    // A request without arguments is recorded as -1, -1, which keeps it apart from a zeroed
    // NavRequest, recorded as 0, 0.
    m.fake(Nav_Request, [this](Game, u32, s8 screen_id, NavRequestP args) {
      requests.emplace_back(screen_id, args ? args->presence : -1, args ? args->arg_b : -1);
      return 1;
    });
    m.fake(Mission_GetResultFlags, [this](Game) { return result; });
    guest_fill(Ptr<PadRecord>(mission_mem::kPad), 0, sizeof(PadRecord));
    guest_fill(screen_object(), 0, sizeof(GameObject));
    m.trace.clear();
  }
  // Lies above the addresses handed to spawned objects; the 32nd spawn without a clear would reach
  // it, since 32 * 0x400 is 0x8000.
  ObjectP screen_object() { return ObjectP(mission_mem::kScratch + 0x8000); }
  void send(u8 msg) { Sortie_Handler(g(), screen_object(), msg, 0); }
  // The button stays pressed for each following update until this is called with false.
  void press_start(bool on) { Ptr<PadRecord>(mission_mem::kPad)->pressed = on ? PAD_START : 0; }

  s32 loaded_mission = 0;
  s32 run_mode = 0;
  s32 scene = 0;
  u32 result = 0;
  bool menu_alive = true;
  s32 kind = 0;
  StartPose pose{};
  std::vector<Spawn> spawned;
  std::vector<std::tuple<s32, s32, s32>> requests;
  FakeCalls<>* ends = nullptr;
  FakeCalls<TrackRecP>* clears = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
};

TEST_F(Sortie, CreationInOrder) {
  MissionPlacement start{};
  start.pos_x = 100, start.pos_y = 200, start.pos_z = 300, start.rot_y = 1.5f;
  builder.objects({start});
  builder.bind(0);
  loaded_mission = 1;
  // Both start non-zero so that the zeroes checked below prove a reset; Config_SetDefaults is
  // faked and cannot be what clears them.
  g_Config->flight_mode = 4;
  g_Config->byte337 = 6;
  // Placement coordinates become the world's as a unit placed from them does: x and z plus the
  // image's K1.
  constexpr f32 kK1 = 4096.0f;
  m.plant(k_UnitPlaceOffset, kK1);
  m.trace.clear();
  send(MSG_CREATE);
  const std::vector<std::string> expected = {
      "Load_ReleaseSoundBanks", "Load_SoundBankSet",     "Config_SetDefaults",
      "Menu_OverlaySetMode",    "Wpn_CacheParamTables",  "Gun_Init",
      "Mission_IsLoaded",       "Obj_SpawnClass",        "Obj_SpawnClass",
      "Obj_SpawnClass",         "Obj_SpawnClass",        "Obj_SpawnClass",
      "Obj_SpawnClass",         "Obj_SpawnClass",        "Load_AircraftSoundBank",
      "Obj_SpawnClass",         "Replay_BeginRecording", "Obj_SpawnClass",
      "TrackRec_Reset",         "TrackRec_SetFlag7384",  "Config_ClearSessionWord",
      "Config_SetSessionWord",  "Config_ClearNewUnlocks"};
  // The whole trace is compared, so an added, dropped or swapped call among those recorded fails
  // the test.
  EXPECT_EQ(m.trace, expected);
  ASSERT_EQ(spawned.size(), 9u);
  const s32 classes[] = {62, 38, 39, 40, 42, 73, 104, 105, 103};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(spawned[i].cls, classes[i]) << i;
  EXPECT_EQ(spawned[1].subtype, 2);
  // 100 + 4096 gives 4196 and z gives 4396, both exact in an f32, so plain equality holds; the
  // height takes no offset.
  EXPECT_EQ(pose.position.x, 100.0f + kK1);
  EXPECT_EQ(pose.position.y, 200.0f);
  EXPECT_EQ(pose.position.z, 300.0f + kK1);
  EXPECT_EQ(pose.rotation.y, 1.5f);
  // The seventh spawn, class 104, is the one the screen must keep.
  EXPECT_EQ(sortie_work(screen_object())->set_up_object, mission_mem::kScratch + 0x400u * 7);
  EXPECT_EQ(g_Config->flight_mode, 0);
  EXPECT_EQ(g_Config->byte337, 0);
  // Without a mission the player starts at the default point.
  loaded_mission = 0;
  // The spawn addresses start again from the first. pose is not cleared, but each value expected
  // below differs from the first creation's, so a stale pose would fail.
  spawned.clear();
  send(MSG_CREATE);
  EXPECT_EQ(pose.position.x, kK1);
  EXPECT_EQ(pose.position.y, 1000.0f);
  EXPECT_EQ(pose.position.z, kK1);
  EXPECT_EQ(pose.rotation.y, 0.0f);
}

TEST_F(Sortie, StartOpensTheMenuOnlyWhenTheMissionAllows) {
  send(MSG_CREATE);
  // Drops the nine spawns of the creation, leaving the menu's to be counted alone.
  spawned.clear();
  press_start(true);
  for (const u8 state : {MISSION_TRANSITION, MISSION_RESULT}) {
    work()->state = state;
    send(MSG_UPDATE);
  }
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(run_mode, 0);
  work()->state = MISSION_PHASE2;
  send(MSG_UPDATE);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].cls, 16);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(run_mode, 1);
  EXPECT_EQ(clears->count(), 1u);
  // Paused, or with the menu open: nothing more.
  send(MSG_UPDATE);
  // The update before this ran with run mode 1. Back at 0, the live menu handle is what must hold
  // back a second menu.
  run_mode = 0;
  send(MSG_UPDATE);
  EXPECT_EQ(spawned.size(), 1u);
  // The menu gone, START opens it again.
  menu_alive = false;
  send(MSG_UPDATE);
  EXPECT_EQ(spawned.size(), 2u);
}

TEST_F(Sortie, SceneReplayAndTheNextScreen) {
  send(MSG_CREATE);
  scene = 2;
  send(MSG_UPDATE);
  EXPECT_EQ(work()->start_lock, 2);
  EXPECT_EQ(fades->count(), 1u);
  scene = 1;
  g_PlayerAircraft->respawn_countdown = 1;
  send(MSG_UPDATE);
  g_PlayerAircraft->respawn_countdown = 0;
  work()->sequence_counter = 150;
  send(MSG_UPDATE);
  // The total covers the three updates so far: one end is due with the respawn countdown at 1, the
  // other with the sequence counter at 150.
  EXPECT_EQ(ends->count(), 2u);
  EXPECT_EQ(work()->start_lock, 1);
  // Past 150 the updates below must add no further end, so that the destroy message alone takes
  // the total from 2 to 3.
  work()->sequence_counter = 151;

  struct Case {
    u32 bits;
    std::tuple<s32, s32, s32> request;
  };
  // The mixed rows fix the precedence: a loss or a counter end outranks MISSIONF_CLEARED. Lost
  // with cleared asks for screen 20 with arguments 2 and 27, while cleared alone asks for 20 with
  // none.
  const Case cases[] = {{MISSIONF_LOST | MISSIONF_CLEARED, {20, 2, 27}},
                        {MISSIONF_LOST_VARIANT, {20, 2, 27}},
                        {MISSIONF_TIME_UP, {27, -1, -1}},
                        {MISSIONF_COUNTER_END | MISSIONF_CLEARED, {27, -1, -1}},
                        {MISSIONF_CLEARED, {20, -1, -1}}};
  for (const Case& c : cases) {
    requests.clear();
    result = c.bits;
    send(MSG_UPDATE);
    ASSERT_EQ(requests.size(), 1u) << c.bits;
    EXPECT_EQ(requests[0], c.request) << c.bits;
  }
  // A pause request waits for a frame without result bits.
  press_start(true);
  spawned.clear();
  // result still holds MISSIONF_CLEARED from the last case, so START must spawn nothing here.
  send(MSG_UPDATE);
  EXPECT_TRUE(spawned.empty());
  send(MSG_DESTROY);
  EXPECT_EQ(ends->count(), 3u);
  EXPECT_TRUE(m.trace.back() == "Replay_EndRecording");
}

// The replay plays over the live world, so the sortie pauses (holds) the world once the
// navigation has taken its request for the mission replay: the screen change's list kill then
// spares it. Another next screen, a refused request or a world already held by an event scene
// leave the run mode alone.
TEST_F(Sortie, TheWorldIsHeldForTheMissionReplay) {
  bool accepted = true;
  // Replaces the fixture's fake: an accepted request writes its screen to g_Nav and returns 1, a
  // refused one returns 2 and leaves g_Nav as it was. The flag is captured by reference, so each
  // case can change it.
  m.fake(Nav_Request, [&accepted](Game, u32, s8 screen_id, NavRequestP) {
    if (!accepted) return 2;
    g_Nav->screen = screen_id;
    return 1;
  });
  send(MSG_CREATE);
  struct Case {
    u32 bits;
    bool accepted;
    s32 mode_before, mode_after;
  };
  // Cleared and lost both ask for screen 20 and take the mode from 0 to 1; time up asks for 27 and
  // leaves 0. The last row starts at 2, which must not be overwritten with 1.
  const Case cases[] = {{MISSIONF_CLEARED, true, 0, 1},
                        {MISSIONF_LOST, true, 0, 1},
                        {MISSIONF_TIME_UP, true, 0, 0},
                        {MISSIONF_CLEARED, false, 0, 0},
                        {MISSIONF_CLEARED, true, 2, 2}};
  for (const Case& c : cases) {
    // Puts back a screen no case requests; otherwise the refused case would still find an earlier
    // case's 20 there.
    g_Nav->screen = 12;
    accepted = c.accepted;
    run_mode = c.mode_before;
    result = c.bits;
    send(MSG_UPDATE);
    EXPECT_EQ(run_mode, c.mode_after) << c.bits << " " << c.accepted << " " << c.mode_before;
  }
}

TEST_F(Sortie, HoldingScreen) {
  m.fake(Mes_ClearState);
  // Faked again to get at its call record, which the fixture does not keep.
  auto& states = m.fake(Obj_SetState);
  const ObjectP holder = screen_object();
  HostScreen_Handler(g(), holder, MSG_CREATE, 0);
  EXPECT_EQ(states.count(), 0u);
  HostScreen_Handler(g(), holder, MSG_UPDATE, 0);
  EXPECT_TRUE(requests.empty());
  // Once the spawned object is gone, the next update asks for screen 7 without arguments.
  menu_alive = false;
  HostScreen_Handler(g(), holder, MSG_UPDATE, 0);
  EXPECT_EQ(requests, (std::vector<std::tuple<s32, s32, s32>>{{7, -1, -1}}));
  // Without a body the fake no longer hands out the fixture's object addresses, and creation must
  // then call Obj_SetState on the holder itself.
  m.fake(Obj_SpawnClass);
  HostScreen_Handler(g(), holder, MSG_CREATE, 0);
  ASSERT_EQ(states.count(), 1u);
  EXPECT_EQ(std::get<0>(states[0]), holder);
}

// Kept apart from Sortie, whose set-up fakes TrackRec_ClearFlag7384; here the real function has to
// run.
class SortieModule : public MissionTest {};

TEST_F(SortieModule, AccessorsAndRegistration) {
  Config_SetByte337(g(), g_Config.ptr(), 6);
  EXPECT_EQ(g_Config->byte337, 6);
  // Planted as 1 so that the clear can be seen; 7384 is a byte offset from the start of the
  // record.
  store<u32>(g_TrackRec.addr + 7384, 1);
  TrackRec_ClearFlag7384(g(), g_TrackRec.ptr());
  EXPECT_EQ(load<u32>(g_TrackRec.addr + 7384), 0u);
  expect_functions_at({FUNCTION_AT(Sortie_Handler), FUNCTION_AT(HostScreen_Handler), FUNCTION_AT(Config_SetByte340),
                       FUNCTION_AT(Config_SetByte337), FUNCTION_AT(TrackRec_ClearFlag7384)});
}

}  // namespace
