// The mission replay, special-mission sortie and special-mission replay screens: the sortie's
// set-up order and start transform, its retry chain and its endings by result, kind and START;
// each replay screen's music, leaving order and targets; and the leaving steps run once.
#include <algorithm>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/event_scene.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/sound/manager/requests.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Addresses inside the emulated memory where the tests plant data. Slot objects are spaced 0x100
// apart by the Mission_GetSlotObject fake, so slot 10 reads as kSortieSlotObjects + 0xA00 and slot
// 11 as + 0xB00.
constexpr u32 kSortieContainer = 0x09700000, kSortieCdiEntry = 0x09710000;
constexpr u32 kSortieSlotObjects = 0x09720000;
using SortieRecord = std::array<u8, 8>;

// Runs the three screen handlers against planted object classes and faked engine calls. Most fakes
// append a line to the one `events` log, so a test can check order across spawns, sound, fades and
// requests together. The fakes that return a value read it from a member at the moment of the
// call, so a test steers a living screen by changing `finished`, `scene` or `result` between
// updates.
class SortieScreens : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    const std::pair<s32, u32> screens[] = {{kScreenMissionReplay, GAME_FN_TYPE(MissionReplay_Handler)::addr},
                                           {kScreenSpecialSortie, GAME_FN_TYPE(SpecialSortie_Handler)::addr},
                                           {kScreenSpecialReplay, GAME_FN_TYPE(SpecialReplay_Handler)::addr}};
    for (auto [id, fn] : screens) {
      // The screens sit in list 1 and the planted classes in list 2. Obj_KillList is faked below,
      // so a "kill 1" in the log removes nothing and the screen lives on to be updated again.
      g_ObjClassTable[id]->list = 1;
      g_ObjClassTable[id]->handler = ObjHandler(fn);
    }
    // These nine classes stand for what the screens spawn. Each logs its class number and the low
    // 12 bits of its subtype, on the create message only, so later updates add nothing to the log.
    for (s32 cls : {62, 38, 39, 40, 42, 73, 104, 105, 103}) {
      const u32 fn = m.function<void(u32, u8, u32)>("class", [this, cls](Game, u32 o, u8 msg, u32) {
        if (msg != MSG_CREATE) return;
        world.push_back(o);
        const GameObject& obj = *ObjectP(o);
        events.push_back("class " + std::to_string(cls) + " " + std::to_string(obj.subtype & 0xFFF));
        // For class 38 the user word is the address of a StartPose. It is copied during the create
        // message, so the tests need not rely on that address staying valid.
        if (cls == 38) pose = m.peek<StartPose>(obj.user_word);
        if (cls == 104) class104 = o;
      });
      g_ObjClassTable[cls]->list = 2;
      g_ObjClassTable[cls]->handler = ObjHandler(fn);
    }
    // The generic parameter pack lets one helper fake calls of different signatures that return
    // nothing. It keeps only the pointer, so `what` must be a string literal or otherwise outlive
    // the fake.
    const auto note = [this](const char* what) { return [this, what](auto...) { events.push_back(what); }; };
    // The eight argument bytes are copied out at the time of the call, and a null pointer is kept
    // as nullopt, which tells "no record" from a record of zeros. No screen change follows, so a
    // screen that goes on asking adds one request per update.
    m.fake(Nav_Request, [this](Game, u32, s8 screen, NavRequestP args) -> s32 {
      SeenRequest r{screen, std::nullopt};
      if (args) r.args = m.peek<SortieRecord>(args.addr());
      requests.push_back(r);
      events.push_back("request " + std::to_string(screen));
      return 1;
    });
    m.fake(Bgm_Stop, [this](Game, s32 t) { events.push_back("music stop " + std::to_string(t)); });
    m.fake(Load_ReleaseSoundBanks, note("release banks"));
    m.fake(Load_SoundBankSet, [this](Game, s32 set, s32) { events.push_back("bank set " + std::to_string(set)); });
    m.fake(Gun_InitPlayback, note("gun playback"));
    m.fake(Gun_Init, note("gun"));
    m.fake(Wpn_CacheParamTables, note("weapon tables"));
    m.fake(Replay_Start, [this](Game, u32 a, u32 b, u32 c) {
      // The three arguments are joined without a separator: 0, 1, 0 is logged as "replay 010".
      events.push_back("replay " + std::to_string(a) + std::to_string(b) + std::to_string(c));
    });
    m.fake(Replay_IsFinished, [this](Game) -> s32 { return finished ? 1 : 0; });
    m.fake(Replay_DrawOverlay, note("overlay"));
    m.fake(Snd_StopAll, [this](Game, SndManagerP, s32 all) -> s32 {
      events.push_back("sounds stop " + std::to_string(all));
      return 0;
    });
    m.fake(Obj_SetRunMode, [this](Game, s32 mode) { events.push_back("run mode " + std::to_string(mode)); });
    m.fake(Obj_KillList, [this](Game, u8 list) { events.push_back("kill " + std::to_string(list)); });
    m.fake(Fade_Start, [this](Game, FadeP, u8 mode, f32) { events.push_back("fade " + std::to_string(mode)); });
    // The answer decides where a mission replay entered without a record goes: with 2 it requests
    // screen 22, with -1 screen 19.
    m.fake(Campaign_EnterSpecialMission, [this](Game, s32 id, s32 outcome) {
      events.push_back("enter " + std::to_string(id) + " " + std::to_string(outcome));
      return special;
    });
    m.fake(Campaign_RestoreSavedMission, note("restore"));
    m.fake(Campaign_SetSessionMode, [this](Game, s32 mode) { events.push_back("session " + std::to_string(mode)); });
    m.fake(Campaign_StoreObjectHandle, [this](Game, ObjectP o) { targets.push_back(o.addr()); });
    m.fake(Mission_IsLoaded, [this](Game) -> s32 { return loaded ? 1 : 0; });
    // The bounds are ignored, so a test must set `pick` to a value the real range could give.
    m.fake(Rand_Range, [this](Game, s32, s32) { return pick; });
    m.fake(Load_AircraftSoundBank, note("aircraft bank"));
    m.fake(Replay_BeginRecording, note("begin recording"));
    m.fake(Replay_EndRecording, note("end recording"));
    m.fake(Scene_Begin, [this](Game) { return scene; });
    m.fake(Radio_StopAll, note("radio stop"));
    m.fake(Mission_GetResultFlags, [this](Game) { return result; });
    m.fake(Mission_GetSlotObject, [](Game, s32 n) { return kSortieSlotObjects + 0x100 * static_cast<u32>(n); });
    m.fake(CDI_FindIndexByData, [](Game, CdiRegistryP, u32 data) {
      return data == kSortieContainer ? CdiEntryP(kSortieCdiEntry) : CdiEntryP{};
    });
    m.poke<u32>(kSortieCdiEntry + 20, 0x1000);
    // Shows up again in the log as "bank set 12" and "enter 12 1".
    g_Config->mission = 12;
  }
  // A placement container of `n` records; record i at (10 i, 20 i, 30 i) turned by (i, 0, 0).
  void placements(s16 n) {
    // The count is a 16-bit value at offset 4, and the records begin at offset 16. Record 2, for
    // example, gets position (20, 40, 60) and first rotation value 2, so a start pose tells which
    // record it came from.
    m.poke<s16>(kSortieContainer + 4, n);
    m.poke<s16>(kSortieContainer + 6, 4);
    for (s16 i = 0; i < n; ++i) {
      const u32 at = kSortieContainer + 16 + kPlacementSize * static_cast<u32>(i);
      m.poke<f32>(at + 4, 10.0f * i), m.poke<f32>(at + 8, 20.0f * i), m.poke<f32>(at + 12, 30.0f * i);
      m.poke<f32>(at + 16, static_cast<f32>(i));
    }
    // The first table word points to the container and the second to its first record; both must
    // agree with the layout written above.
    m.poke<u32>(g_MissionObjTables.addr, kSortieContainer);
    m.poke<u32>(g_MissionObjTables.addr + 4, kSortieContainer + 16);
  }
  // The screen entered with the record {2, 0, 0, 0, return screen, 0, 0, 0}, or without one.
  ObjectP enter(s32 screen, s32 return_screen = -1) {
    // A negative return screen means that the screen is created without a record, which the
    // mission replay treats as a different way in.
    if (return_screen < 0) return spawn(screen);
    g_Nav->request = NavRequest{2, {}, 0, static_cast<s8>(return_screen), 0, 0, 0};
    return spawn(screen, g_Nav.addr + 48);
  }
  std::vector<std::string> since(size_t from) const { return {events.begin() + static_cast<long>(from), events.end()}; }

  // Frees the objects the classes made (the pool holds 64).
  void clear_world() {
    // One sortie makes nine of these. Without this the seven sorties of the placement test would
    // leave 63, and with the first screen and the current one that makes 65, more than the pool
    // holds.
    for (u32 o : world) Obj_Destroy(g(), mgr, ObjectP(o));
    world.clear();
  }

  std::vector<std::string> events;
  std::vector<u32> world;  // the objects of the planted classes
  std::vector<u32> targets;
  StartPose pose{};
  u32 class104 = 0;
  bool finished = false, loaded = false;
  s32 pick = 0, special = -1, scene = 0;
  u32 result = 0;
};

TEST_F(SortieScreens, TheSortieSpawnsInOrderAndPlacesTheStart) {
  g_Config->flight_mode = 3;
  // A nonzero value, so that the check for 0 below proves the sortie clears it.
  g_Config->byte337 = 9;
  const ObjectP o = enter(kScreenSpecialSortie, 13);
  const std::vector<std::string> expected = {
      "session 3",  "weapon tables", "gun",           "class 62 0",  "class 38 2",  "class 39 0",      "class 40 0",
      "class 42 0", "class 73 0",    "aircraft bank", "class 104 0", "class 105 0", "begin recording", "class 103 0"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(overlay_modes, std::vector<s32>{3});
  EXPECT_EQ(object_work<MapSortieWork>(o)->returnScreen, 13);
  EXPECT_EQ(object_work<MapSortieWork>(o)->class104Object, class104);
  EXPECT_EQ(g_Config->byte337, 0);
  EXPECT_EQ(g_Config->clock_stop, 1u);

  // The record taken is 2 + 2 * variant + pick: variant 1 with pick 1 gives record 5. With six
  // placements that is the last one; with five the indices end at 4, so the start falls back to
  // (0, 1000, 0) without rotation, as it does when no mission is loaded.
  struct Case {
    const char* name;
    bool loaded;
    s16 count;
    u8 variant;
    s32 pick;
    Vec4 position, rotation;
  } const cases[] = {
      {"variant 0 takes record 2", true, 6, 0, 0, {20, 40, 60, 0}, {2, 0, 0, 0}},
      {"or record 3", true, 6, 0, 1, {30, 60, 90, 0}, {3, 0, 0, 0}},
      {"variant 1 takes record 4", true, 6, 1, 0, {40, 80, 120, 0}, {4, 0, 0, 0}},
      {"or record 5", true, 6, 1, 1, {50, 100, 150, 0}, {5, 0, 0, 0}},
      {"past the placements", true, 5, 1, 1, {0, 1000, 0, 0}, {0, 0, 0, 0}},
      {"no mission", false, 6, 1, 1, {0, 1000, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    loaded = c.loaded;
    placements(c.count);
    g_Config->difficulty = c.variant;
    pick = c.pick;
    // Wipes the previous case's pose. A sortie that passed none would then leave zeros, which
    // match no expected position.
    pose = StartPose{};
    clear_world();
    // The pose is caught while the sortie is being created, so the screen can be destroyed at once
    // without an update.
    Obj_Destroy(g(), mgr, enter(kScreenSpecialSortie, 13));
    const Vec4 p = pose.position, r = pose.rotation;
    EXPECT_EQ((std::array<f32, 4>{p.x, p.y, p.z, p.w}),
              (std::array<f32, 4>{c.position.x, c.position.y, c.position.z, c.position.w}))
        << c.name;
    EXPECT_EQ((std::array<f32, 4>{r.x, r.y, r.z, r.w}),
              (std::array<f32, 4>{c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w}))
        << c.name;
  }
}

// Kinds 1 and 4 store the object of slot 10 and kind 5 that of slot 11, while kinds 2 and 0 store
// none. The five sorties are left alive.
TEST_F(SortieScreens, TheSortieTargetsBySpecialKind) {
  const std::pair<u8, std::vector<u32>> cases[] = {{1, {kSortieSlotObjects + 0xA00}},
                                                   {4, {kSortieSlotObjects + 0xA00}},
                                                   {5, {kSortieSlotObjects + 0xB00}},
                                                   {2, {}},
                                                   {0, {}}};
  for (const auto& [kind, expected] : cases) {
    targets.clear();
    g_Config->flight_mode = kind;
    enter(kScreenSpecialSortie, 13);
    EXPECT_EQ(targets, expected) << int(kind);
  }
}

TEST_F(SortieScreens, AFailedSortieRetriesOnceAndTheCountSurvivesOnlyTheChain) {
  // The count must survive when a sortie follows screen 22, its own number, and start at 0 when it
  // follows another screen. Entering from 13 therefore also wipes the 4 that the first sortie
  // kept.
  g_MissionWork->retry_count = 4;
  history({22});
  enter(kScreenSpecialSortie, 13);
  EXPECT_EQ(g_MissionWork->retry_count, 4) << "requested by itself: kept";
  history({13});
  enter(kScreenSpecialSortie, 13);
  EXPECT_EQ(g_MissionWork->retry_count, 0);
  events.clear();
  requests.clear();
  result = MISSIONF_COUNTER_END;  // 0x2000 alone: a retry, not screen 23
  update(3);
  EXPECT_EQ(g_MissionWork->retry_count, 2) << "once per ended sortie (two are alive)";
  // Two living sorties times three updates. The request is repeated on each update, while the
  // count and the two stop calls below happen once per sortie. The record sent carries 13 on, so
  // the retried sortie still knows its return screen.
  EXPECT_EQ(requests.size(), 6u);
  for (const SeenRequest& r : requests) EXPECT_EQ(r, (SeenRequest{22, SortieRecord{2, 0, 0, 0, 13, 0, 0, 0}}));
  EXPECT_EQ(std::count(events.begin(), events.end(), "music stop 0"), 2);
  EXPECT_EQ(std::count(events.begin(), events.end(), "sounds stop 1"), 2);
}

// A cleared sortie restores the saved mission and returns to its caller for kinds 2 and 4, and for
// kind 1 only when the START flag is set; otherwise kind 1 goes on to screen 23 with its record. A
// failure bit beside the cleared bit wins and leads to a retry.
TEST_F(SortieScreens, AClearedSortieLeavesByKindAndStart) {
  struct Case {
    const char* name;
    u8 kind;
    u32 flags;
    u32 result;
    bool restored;
    SeenRequest request;
  } const cases[] = {
      {"kind 4", 4, 0, MISSIONF_CLEARED, true, {13, std::nullopt}},
      {"kind 2", 2, 0, MISSIONF_CLEARED, true, {13, std::nullopt}},
      {"kind 1 after START", 1, MISSIONF_START_END, MISSIONF_CLEARED, true, {13, std::nullopt}},
      {"kind 1", 1, 0, MISSIONF_CLEARED, false, {23, SortieRecord{2, 0, 0, 0, 13, 0, 0, 0}}},
      {"both kinds of bits retry",
       4,
       0,
       MISSIONF_CLEARED | MISSIONF_TIME_UP,
       false,
       {22, SortieRecord{2, 0, 0, 0, 13, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    g_Config->flight_mode = c.kind;
    g_MissionWork->flags = c.flags;
    g_MissionWork->retry_count = 3;
    // Coming from screen 22 keeps the count of 3 on entry, so the end of the case can tell a reset
    // to 0 from a retry that raises it to 4.
    history({22});
    result = 0;
    const ObjectP o = enter(kScreenSpecialSortie, 13);
    // With no result flags the sortie must keep running and request nothing.
    update();
    EXPECT_TRUE(requests.empty()) << c.name;
    events.clear();
    result = c.result;
    // Two updates give two equal requests but at most one restore, which shows that the leaving
    // steps are not repeated.
    update(2);
    ASSERT_EQ(requests.size(), 2u) << c.name;
    EXPECT_EQ(requests[0], c.request) << c.name;
    EXPECT_EQ(requests[1], c.request) << c.name;
    EXPECT_EQ(std::count(events.begin(), events.end(), "restore"), c.restored ? 1 : 0) << c.name;
    EXPECT_EQ(g_MissionWork->retry_count, c.result == MISSIONF_CLEARED ? 0 : 4) << c.name;
    requests.clear();
    // The old sortie has to go before the next case, or its repeated requests would be counted
    // there.
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(SortieScreens, TheSortieRunsTheSceneEndsTheRecordingAndTearsDown) {
  const ObjectP o = enter(kScreenSpecialSortie, 13);
  events.clear();
  scene = 2;
  // With the countdown at 1, a single update is enough to produce the three log entries below. The
  // value 2 from Scene_Begin ends up in start_lock.
  g_PlayerAircraft->respawn_countdown = 1;
  update();
  EXPECT_EQ(g_MissionWork->start_lock, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"radio stop", "fade 2", "end recording"}));
  events.clear();
  // The log was emptied just before, so the one "end recording" counted below comes from the
  // teardown itself, not from the earlier update. The sortie also passes the dying state on to its
  // class 104 object.
  Obj_SetState(g(), o, OBJ_DYING);
  update();
  EXPECT_EQ(ObjectP(class104)->state, OBJ_DYING);
  EXPECT_EQ(std::count(events.begin(), events.end(), "end recording"), 1);
}

// Entered with a record, the replay requests that record's return screen. Entered without one, it
// first asks the campaign for a special mission and goes to screen 22, with 19 as the return
// screen, or straight to 19.
TEST_F(SortieScreens, TheMissionReplayFadesItsMusicAndLeavesOnce) {
  struct Case {
    const char* name;
    s32 return_screen;
    s32 special;
    SeenRequest request;
    bool fade_at_450;
  } const cases[] = {
      {"to the results", 27, 0, {27, std::nullopt}, true},
      {"to the special mission", -1, 2, {22, SortieRecord{2, 0, 0, 0, 19, 0, 0, 0}}, false},
      {"to screen 19", -1, -1, {19, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    events.clear();
    requests.clear();
    finished = false;
    special = c.special;
    const ObjectP o = enter(kScreenMissionReplay, c.return_screen);
    EXPECT_EQ(since(0),
              (std::vector<std::string>{"release banks", "bank set 12", "gun playback", "class 42 0", "replay 010"}))
        << c.name;
    // Stops one update short, so the next one is the 450th. Only the replay entered with return
    // screen 27 stops its music with 60 there.
    update(449);
    EXPECT_EQ(std::count(events.begin(), events.end(), "music stop 60"), 0);
    update();
    EXPECT_EQ(std::count(events.begin(), events.end(), "music stop 60"), c.fade_at_450 ? 1 : 0) << c.name;
    const size_t at = events.size();
    finished = true;
    update(3);
    // The order matters here, as the whole list is compared. Three updates after the end give
    // these steps once, then three requests; the campaign call comes in between only when there
    // was no record.
    std::vector<std::string> leave = {"music stop 0", "sounds stop 1", "run mode 0", "kill 1", "fade 2"};
    if (c.return_screen < 0) leave.push_back("enter 12 1");
    for (s32 i = 0; i < 3; ++i) leave.push_back("request " + std::to_string(c.request.screen));
    EXPECT_EQ(since(at), leave) << c.name;
    for (const SeenRequest& r : requests) EXPECT_EQ(r, c.request) << c.name;
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(SortieScreens, TheMissionReplayModeAndSoundBanksByWhereAndHow) {
  history({37});
  g_Config->play_mode = 2;
  const ObjectP o = enter(kScreenMissionReplay, 27);
  // Compared with the plain entry tested above, the "bank set" step is gone and the first replay
  // argument is 1 instead of 0.
  EXPECT_EQ(since(0), (std::vector<std::string>{"release banks", "gun playback", "class 42 0", "replay 110"}));
  events.clear();
  // The draw message is sent straight to the handler, so the log holds only what drawing does.
  MissionReplay_Handler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(events, std::vector<std::string>{"overlay"});
}

// Unlike the mission replay, this one touches no sound banks on entry. It restores the saved
// mission on leaving, after the same five stopping steps, and repeats only the request on the
// second update.
TEST_F(SortieScreens, TheSpecialReplayRestoresTheMissionAndReturnsOnce) {
  const ObjectP o = enter(kScreenSpecialReplay, 13);
  EXPECT_EQ(since(0), (std::vector<std::string>{"gun playback", "class 42 0", "replay 010"}));
  events.clear();
  update(2);
  EXPECT_TRUE(events.empty());
  finished = true;
  update(2);
  EXPECT_EQ(events, (std::vector<std::string>{"music stop 0", "sounds stop 1", "run mode 0", "kill 1", "fade 2",
                                              "restore", "request 13", "request 13"}));
  events.clear();
  // The overlay is still drawn after the leaving steps have run, since the screen object stays
  // alive until it is replaced.
  SpecialReplay_Handler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(events, std::vector<std::string>{"overlay"});
}

}  // namespace
