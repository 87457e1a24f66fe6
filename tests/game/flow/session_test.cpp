// The front-end session over frames: changes that share groups load nothing, a key change
// reloads its level and every deeper one, screen 15 reloads all, the fade paths (no-fade
// screens, the two mission screens), the spawn's user word; the group loaders' names, and the
// screen-pack and replay groups with their bounds.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/navigation/session.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/menu/font/font_service.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/multiplayer/front/net_task.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/stream_control.h"
#include "game/weapons/weapons.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kScreenObject = 0x09400000, kScreenHandle = 0x00010203;
constexpr u8 X = kNavNothing;

class Session : public FlowTest {
 protected:
  void SetUp() override {
    m.fake(Snd_AtracStop, [this](Game, SndStreamCtlP) { return music_stops-- > 0 ? 0 : 1; });
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 handle) { return handle == kScreenHandle ? ObjectP(kScreenObject) : ObjectP(); });
    m.fake(Obj_KillList, [this](Game, u8 list) { log("kill list " + std::to_string(list)); });
    m.fake(Obj_FlushDead, [this](Game, ObjMgrP) { log("flush"); });
    m.fake(Obj_SetState, [this](Game, ObjectP, u8 state) { log("state " + std::to_string(state)); });
    m.fake(Load_ReleaseSoundBanks);
    m.fake(Fade_Start, [this](Game, FadeP, u8 mode, f32) { log("fade " + std::to_string(mode)); });
    m.fake(Fade_IsRunning, [](Game, FadeP) { return 0; });
    m.fake(Menu_OverlaySetMode, [this](Game, u8 mode) { log("overlay " + std::to_string(mode)); });
    m.fake(CDI_RestoreLevel, [this](Game, CdiRegistryP, s32 level) {
      log("restore " + std::to_string(level));
      return 0;
    });
    m.fake(CDI_SaveLevel, [this](Game, CdiRegistryP, s32 level) { log("save " + std::to_string(level)); });
    m.fake(FrontEnd_LoadScreenRes, [this](Game, u8 group) { log("group " + std::to_string(group)); });
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
      log("spawn " + std::to_string(cls) + " user " + std::to_string(user));
      return ObjectP(kScreenObject);
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP) { return kScreenHandle; });
    m.fake(Config_GetByte327, [this](Game, ConfigP) { return byte327; });
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
    m.fake(Config_CurrentAircraft, [this](Game, ConfigP) { return aircraft; });
    m.fake(Config_GetByte333, [](Game, ConfigP) { return s8{0}; });
    m.fake(Config_CurrentColour, [this](Game, ConfigP) { return colour; });
    m.fake(Campaign_FindMission, [this](Game, s32) { return campaign_index; });
    // The screens of the tests.
    plant(4, {0, X, X, X, X, X, X}, 1);
    plant(7, {0, 10, X, X, X, X, X}, 0);
    plant(9, {0, 10, X, X, X, X, X}, 0);
    plant(10, {0, 10, 7, 4, X, X, X}, 0);
    plant(12, {0, 1, X, X, X, X, X}, 0);
    plant(15, {0, 15, X, X, X, X, X}, 0);
    plant(21, {0, 8, X, X, X, X, X}, 1);
    plant(22, {0, 1, X, X, X, X, X}, 0);
    plant(27, {0, 10, X, X, X, X, X}, 0);
    plant(5, {0, X, X, X, X, X, X}, 1);
    Nav_Init(g(), g_Nav.addr);
  }

  void plant(s8 screen, std::array<u8, 7> groups, u8 no_fade) {
    const ScreenResRecordP r = g_FrontEndScreenTable[screen - kFirstTableScreen];
    for (s32 i = 0; i < 7; ++i) r->groups[i] = groups[static_cast<size_t>(i)];
    r->no_fade = no_fade;
  }

  void log(const std::string& s) { calls.push_back(s); }

  // Frames of the session until it is idle again (at most 20); the calls of each frame.
  std::vector<std::vector<std::string>> run() {
    std::vector<std::vector<std::string>> frames;
    for (s32 i = 0; i < 20; ++i) {
      calls.clear();
      FrontEnd_Session(g(), g_Nav.addr);
      frames.push_back(calls);
      if (g_Nav->sub_state == 0 && g_Nav->change == 0) break;
    }
    calls.clear();
    return frames;
  }

  // The calls of a whole change, frames joined.
  std::vector<std::string> change_to(s8 screen, NavRequestP args = NavRequestP()) {
    EXPECT_EQ(Nav_Request(g(), g_Nav.addr, screen, args), 1);
    std::vector<std::string> all;
    for (const auto& f : run()) all.insert(all.end(), f.begin(), f.end());
    return all;
  }

  static std::vector<std::string> loads(const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (const std::string& c : all)
      if (c.starts_with("restore") || c.starts_with("group") || c.starts_with("save")) out.push_back(c);
    return out;
  }

  s32 music_stops = 0;
  s8 byte327 = 1, mission = 3, aircraft = 2, colour = 0;
  s32 campaign_index = 3;
  std::vector<std::string> calls;
};

// The first screen, the session's start: screen 4 with its one group, spawned without fades.
TEST_F(Session, TheFirstFramesLoadAndSpawnScreenFour) {
  music_stops = 2;  // the music takes two more frames to stop
  const auto frames = run();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_TRUE(frames[0].empty());
  EXPECT_TRUE(frames[1].empty());
  EXPECT_TRUE(frames[2].empty());  // no screen to leave, no fade
  EXPECT_EQ(frames[3], (std::vector<std::string>{"restore 2", "group 0", "save 3"}));
  EXPECT_EQ(frames[4], (std::vector<std::string>{"spawn 4 user 0"}));  // the frame after the loading
  EXPECT_EQ(g_Nav->screen_handle, kScreenHandle);
  EXPECT_EQ(g_Nav->fade, 0);
  EXPECT_EQ(g_Nav->levels[0].group, 0);
  EXPECT_EQ(g_Nav->levels[1].group, X);
}

// A change between screens that fade: the old screen and its children destroyed, the fade out
// before the spawn and in after it, the overlay turned off. Screens naming the same groups
// load nothing.
TEST_F(Session, AChangeFadesOutAndInAndSharedGroupsLoadNothing) {
  run();
  EXPECT_EQ(change_to(7),
            (std::vector<std::string>{"kill list 1", "flush", "state 2", "restore 3", "group 10", "save 4", "fade 1",
                                      "overlay 3", "spawn 7 user 0", "fade 2", "overlay 3"}));
  EXPECT_EQ(g_Nav->fade, 1);
  const auto frames = [&] {
    Nav_Request(g(), g_Nav.addr, 9, NavRequestP());
    return run();
  }();
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1], std::vector<std::string>{});  // all seven levels, no registry call
  for (const auto& f : frames) EXPECT_TRUE(loads(f).empty());
  EXPECT_EQ(g_Nav->history[0], 7);
}

// A key that changed reloads its level and every deeper one; screen 15 reloads every group it
// names; a group of kind "always" (8) reloads each time.
TEST_F(Session, KeysDecideWhatReloads) {
  run();
  EXPECT_EQ(loads(change_to(10)), (std::vector<std::string>{"restore 3", "group 10", "save 4", "restore 4", "group 7",
                                                            "save 5", "restore 5", "group 4", "save 6"}));
  EXPECT_TRUE(loads(change_to(10)).empty());
  colour = 3;
  EXPECT_EQ(loads(change_to(10)),
            (std::vector<std::string>{"restore 4", "group 7", "save 5", "restore 5", "group 4", "save 6"}));
  EXPECT_EQ(g_Nav->levels[2].key[2], 3);
  mission = 4;
  EXPECT_EQ(loads(change_to(10)), (std::vector<std::string>{"restore 5", "group 4", "save 6"}));
  EXPECT_EQ(g_Nav->levels[3].key[1], 4);

  EXPECT_EQ(loads(change_to(15)),
            (std::vector<std::string>{"restore 2", "group 0", "save 3", "restore 3", "group 15", "save 4"}));
  EXPECT_EQ(loads(change_to(15)),
            (std::vector<std::string>{"restore 2", "group 0", "save 3", "restore 3", "group 15", "save 4"}));
  // Its deeper levels were emptied without a roll-back.
  EXPECT_EQ(g_Nav->levels[2].group, X);
  EXPECT_EQ(loads(change_to(21)), (std::vector<std::string>{"restore 3", "group 8", "save 4"}));
  EXPECT_EQ(loads(change_to(21)), (std::vector<std::string>{"restore 3", "group 8", "save 4"}));
}

// Where the leave starts a fade (mode 2) and waits for it: into a no-fade screen from one that
// fades (the overlay shown unless the screen is 5), and the two mission screens.
TEST_F(Session, TheFadeDecisionsOfTheLeave) {
  struct Case {
    s8 from, to;
    s32 campaign;
    std::vector<std::string> leave;  // the fade calls of the first frame
  };
  const std::vector<std::string> fade = {"fade 2", "overlay 2"}, none = {};
  const std::vector<Case> cases = {
      {7, 21, 3, fade},  {21, 4, 3, none},  {7, 5, 3, {"fade 2"}}, {7, 12, 3, fade},
      {21, 12, 3, none}, {7, 12, 24, none}, {27, 12, 24, fade},    {12, 12, 25, fade},
      {7, 22, 3, fade},  {22, 22, 3, none}, {21, 22, 3, none},     {7, 9, 3, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to) << ", campaign mission " << c.campaign);
    Nav_Init(g(), g_Nav.addr);
    g_Nav->screen = c.from;
    campaign_index = c.campaign;
    Nav_Request(g(), g_Nav.addr, c.to, NavRequestP());
    calls.clear();
    FrontEnd_Session(g(), g_Nav.addr);
    std::vector<std::string> fades;
    for (const std::string& s : calls)
      if (s.starts_with("fade") || s.starts_with("overlay")) fades.push_back(s);
    EXPECT_EQ(fades, c.leave);
    EXPECT_EQ(g_Nav->sub_state, c.leave.empty() ? 4 : 3);
  }
}

// A screen past the table wants no group and fades (mended: its record would be read past the
// table): the levels are emptied without a registry call.
TEST_F(Session, AScreenOutsideTheTableLoadsNothing) {
  run();
  const auto all = change_to(40);
  EXPECT_TRUE(loads(all).empty());
  EXPECT_NE(std::find(all.begin(), all.end(), "spawn 40 user 0"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "fade 1"), all.end());
  for (const NavLevelSlot& l : g_Nav->levels) EXPECT_EQ(l.group, X);
}

// The new screen gets the request record only when its presence byte is set.
TEST_F(Session, TheUserWordIsTheRequestOnlyWithArguments) {
  run();
  GuestFrame f(g());
  const NavRequestP args = f.alloc<NavRequest>();
  args->presence = 0, args->arg_a = 1, args->arg_b = 2, args->arg_c = 3, args->arg_d = 4;
  const auto first = change_to(9, args);
  EXPECT_NE(std::find(first.begin(), first.end(), "spawn 9 user 0"), first.end());
  EXPECT_EQ(g_Nav->request.arg_d, 4);
  args->presence = kNavHasC;
  const auto second = change_to(9, args);
  const std::string with = "spawn 9 user " + std::to_string(g_Nav.ptr().at(&NavState::request).addr());
  EXPECT_NE(std::find(second.begin(), second.end(), with), second.end());
}

// Sub-states above 8 do nothing; the end sets the screen dying and closes the fonts.
TEST_F(Session, UnknownSubStatesAndTheEnd) {
  g_Nav->sub_state = 9;
  run();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(g_Nav->sub_state, 9);
  auto& closed = m.fake(Font_Shutdown);
  g_Nav->screen_handle = kScreenHandle;
  FrontEnd_End(g(), g_Nav.addr);
  g_Nav->screen_handle = 0;
  FrontEnd_End(g(), g_Nav.addr);
  EXPECT_EQ(trace_of({"Obj_SetState"}).size(), 1u);
  EXPECT_EQ(closed.count(), 2u);
}

// ---- the group loaders ---------------------------------------------------------------------

class Groups : public FlowTest {
 protected:
  void SetUp() override {
    m.fake(VLM_LoadingScreen_Loop_60Hz, [this](Game, Ptr<const char> name) { log(name.host()); });
    m.fake(Config_Language, [this](Game, ConfigP) { return language; });
    m.fake(Config_GetByte327, [](Game, ConfigP) { return s8{1}; });
    m.fake(Config_GetMissionId, [](Game, ConfigP) { return s8{3}; });
    m.fake(Config_CurrentAircraft, [this](Game, ConfigP) {
      log("(aircraft)");
      return s8{2};
    });
    m.fake(Config_CurrentColour, [this](Game, ConfigP) {
      log("(colour)");
      return s8{1};
    });
    m.fake(Config_GetByte340, [](Game, ConfigP) { return s8{2}; });
    m.fake(Config_GetPlayMode, [this](Game, ConfigP) { return play_mode; });
    m.fake(Bgm_LoadWithScreen, [this](Game, s32 id) { log("bgm " + std::to_string(id)); });
    m.fake(Mission_Load, [this](Game) { log("mission A"); });
    m.fake(Mission_LoadB, [this](Game) { log("mission B"); });
    m.fake(Mission_LoadC, [this](Game) { log("mission C"); });
    m.fake(Mission_StartModelPreload, [this](Game) { log("models"); });
    m.fake(Mission_IsLoaded, [this](Game) { return mission_loaded; });
    m.fake(Wpn_PreloadLoadout, [this](Game) { log("loadout"); });
    m.fake(Wpn_PreloadList, [this](Game, Ptr<const u8> kinds, s32 n) {
      log("weapons " + std::to_string(n) + (kinds.addr() == g_NetMatchResNames.addr ? "" : " elsewhere"));
    });
    m.fake(Load_SoundBankSet,
           [this](Game, s32 set, s32 show) { log("banks " + std::to_string(set) + " " + std::to_string(show)); });
  }

  std::vector<std::string> load(u8 group) {
    calls.clear();
    FrontEnd_LoadScreenRes(g(), group);
    return calls;
  }
  void log(const std::string& s) { calls.push_back(s); }

  s8 language = 1, play_mode = 0;
  s32 mission_loaded = 0;
  std::vector<std::string> calls;
};

TEST_F(Groups, EachGroupLoadsItsFilesInOrder) {
  g_Nav->request.arg_c = 2;
  const u32 section = 0x09400000;
  m.poke<u32>(section, 0x300);
  g_MissionScript->section10 = Ptr<u32>(section);
  struct Case {
    u8 group;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {0, {"FE_EN", "bgm 0"}},
      {1, {"mission A"}},
      {2, {"mission B"}},
      {3, {"mission C"}},
      {4, {"MTEXT0103", "MTEXT0103_EN"}},
      {5, {"models", "bgm 5"}},
      {6, {"MRES0103_A", "MRES0103_B"}},
      // Both names are made before either loads.
      {7, {"(aircraft)", "(colour)", "AC02", "AC02_C1", "loadout"}},
      {8, {"MOVIE_" + std::string(Ptr<const char>(*g_SeqMovieNames[2]).host())}},
      {9, {"FE_STREAM_A", "FE_STREAM_B", "bgm 6"}},
      {10, {"FE_STREAM_A", "FE_STREAM_B", "bgm 1"}},
      {11, {"PACK601", "PACK601_EN"}},
      {12, {"FE_COMMON", "FE_COMMON_EN"}},
      {13, {"BRIEF0103", "BRIEF0103_EN", "BRIEF_COMMON", "BRIEF_EN", "banks 3 1"}},
      {14, {"PACK407", "PACK407_EN"}},
      {15, {}},  // no replay loaded
      {16, {}},
      {255, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.group), c.calls) << "group " << int(c.group);
  EXPECT_EQ(*g_ReplayResPending, 0);

  // The briefing: section 10's bits add their files while a mission is loaded; multiplayer
  // leaves out the common files and the banks.
  mission_loaded = 1;
  play_mode = 2;
  EXPECT_EQ(load(13), (std::vector<std::string>{"BRIEF0103", "BRIEF0103_EN", "BRIEF_EXTRA_A", "BRIEF_EXA_EN",
                                                "BRIEF_EXTRA_B", "BRIEF_EXB_EN"}));
}

// Group 11 by the pack table: -1 loads nothing, 6042 loads 604; indexes outside the tables and
// languages outside the name table load nothing (mended).
TEST_F(Groups, ScreenPacksAndTheBoundsOfTheTables) {
  struct Case {
    s8 arg;
    s16 number;
    s8 language;
    std::vector<std::string> calls;
  };
  for (const Case& c :
       {Case{4, -1, 1, {}}, Case{4, 6042, 1, {"PACK604", "PACK604_EN"}}, Case{4, 612, 0, {"PACK612", "PACK612_JA"}},
        Case{4, 612, 7, {"PACK612"}}, Case{40, 612, 1, {}}, Case{-1, 612, 1, {}}}) {
    g_Nav->request.arg_c = c.arg;
    if (c.arg >= 0 && c.arg < kScreenPackEntries) *g_ScreenPackNumbers[c.arg] = c.number;
    language = c.language;
    EXPECT_EQ(load(11), c.calls) << int(c.arg) << " " << c.number;
  }
  language = 1;
  for (s8 arg : {s8(-1), s8(kMovieNames)}) {
    g_Nav->request.arg_c = arg;
    EXPECT_TRUE(load(8).empty());
  }
}

// Group 15 loads what a replay recorded, from the lists the replay save's match block fills
// when the replay is read back: each aircraft with its colours, each object with its sub-ids,
// the weapons up to the first 0xFF; then the flag is cleared. Counts stay within the lists
// (mended). A replay without the block (no tag) leaves nothing to load.
TEST_F(Groups, TheReplaysResources) {
  const u32 block = 0x09500000;
  const auto read_back = [&](const ReplayResLists& lists, bool tagged) {
    m.poke_bytes(block, tagged ? "USE." : "....", 4);
    m.poke_bytes(block + 4, &lists, sizeof lists);
    ReplaySave_ReadMatchBlock(g(), Ptr<const u8>(block));
    *g_ReplayResPending = 1;
  };
  ReplayResLists lists;
  std::memset(&lists, 0xFF, sizeof lists);
  lists.aircraft[0] = {3, 2, {1, 2, 0, 0}};
  lists.aircraft[1] = {5, 9, {4, 5, 6, 7}};  // a count past its four colours
  lists.objects[0] = {10, 1, {7, 0, 0, 0}};
  lists.weapons[0] = 5, lists.weapons[1] = 6;
  read_back(lists, true);
  EXPECT_EQ(load(15), (std::vector<std::string>{"AC03", "AC03_C1", "AC03_C2", "AC05", "AC05_C4", "AC05_C5", "AC05_C6",
                                                "AC05_C7", "OBJ010", "OBJ010_7", "weapons 2"}));
  EXPECT_EQ(*g_ReplayResPending, 0);
  // All 32 weapon bytes in use: 32 ids, not more.
  std::memset(&lists, 0xFF, sizeof lists);
  for (u8& w : lists.weapons) w = 1;
  read_back(lists, true);
  EXPECT_EQ(load(15), (std::vector<std::string>{"weapons 32"}));
  lists.aircraft[0] = {3, 0, {0, 0, 0, 0}};
  read_back(lists, false);
  EXPECT_EQ(load(15), (std::vector<std::string>{"weapons 0"}));
}

TEST(SessionRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(FrontEnd_Session),           FUNCTION_AT(FrontEnd_End),
      FUNCTION_AT(FrontEnd_LoadScreenRes),     FUNCTION_AT(FrontEnd_LoadLangPack),
      FUNCTION_AT(FrontEnd_LoadMissionA),      FUNCTION_AT(FrontEnd_LoadMissionB),
      FUNCTION_AT(FrontEnd_LoadMissionC),      FUNCTION_AT(FrontEnd_LoadMissionText),
      FUNCTION_AT(FrontEnd_LoadMissionModels), FUNCTION_AT(FrontEnd_LoadMissionRes),
      FUNCTION_AT(FrontEnd_LoadAircraftRes),   FUNCTION_AT(FrontEnd_LoadMovieRes),
      FUNCTION_AT(FrontEnd_LoadStreamA),       FUNCTION_AT(FrontEnd_LoadStreamB),
      FUNCTION_AT(FrontEnd_LoadScreenPack),    FUNCTION_AT(FrontEnd_LoadLangPackB),
      FUNCTION_AT(FrontEnd_LoadBriefingRes),   FUNCTION_AT(FrontEnd_LoadLangPackC),
      FUNCTION_AT(FrontEnd_LoadReplayRes),
  });
  expect_data_at({
      {provisional::g_FrontEndScreenTable, "g_FrontEndScreenTable", 224},
      {provisional::k_FrontEndGroupKinds, "k_FrontEndGroupKinds", 12},
      {provisional::k_FrontEndLanguages, "k_FrontEndLanguages", 56},
      {provisional::g_ScreenPackNumbers, "g_ScreenPackNumbers", 64},
      {provisional::g_ReplayResPending, "g_ReplayResPending", 4},
      {0x08aa9974, "g_ReplayResLists", 224},
      {provisional::k_FrontEndNames, "k_FrontEndNames", kFrontEndNameCount * kFrontEndNameRoom},
      {0x08a82e04, "g_Nav", 60},
  });
}

}  // namespace
