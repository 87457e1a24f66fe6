// The direct mission start: the scene pack and the sound test's reserved selection, then the
// mission configured from the record's low bytes and loaded level by level, with the optional
// files the mission header asks for and the player's start transform.
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence/debug_screens.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/replay/track_recorder.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Runs two sequence steps against a machine whose engine calls are replaced by fakes, and checks
// them by the order in which those fakes were called. The fixture plants a start record and a flag
// word in guest memory, and each test fills in the selection, sets the sequence state or the
// loaded flag where it matters, and calls the step. The fakes append to one shared log, so the
// order is checked across the resource, configuration, weapon and object calls together. The setup
// step ends with a save of level 2, and the mission step begins by restoring that level.
constexpr u32 kDirectStartPlacements = 0x09600000;
// One word of flag bits, planted 0x1000 bytes after the placements so that the two blocks cannot
// overlap. The tests write it themselves, since its value decides which optional files are loaded.
constexpr u32 kDirectStartFlags = 0x09601000;

// A vector gives the comparisons element-wise equality and a readable failure message. Exact float
// equality is fine here, because the expected values are whole numbers that a float holds exactly.
std::vector<f32> xyzw(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

class DirectStart : public GameTest {
 protected:
  void SetUp() override {
    // Every recording fake holds a copy of this lambda, which points back to the fixture, so the
    // log has to live as long as the fakes can be called.
    const auto note = [this](std::string s) { calls.push_back(std::move(s)); };
    m.fake(CDI_RestoreLevel, [note](Game, CdiRegistryP, s32 level) {
      note("restore " + std::to_string(level));
      return 0;
    });
    m.fake(CDI_SaveLevel, [note](Game, CdiRegistryP, s32 level) { note("save " + std::to_string(level)); });
    // No file is read. The name is copied into the log at once, so a later change to the guest
    // buffer cannot alter an entry.
    m.fake(VLM_LoadingScreen_Loop_60Hz,
           [note](Game, Ptr<const char> name) { note("load " + std::string(name.host())); });
    m.fake(Config_InitFromSystem, [note](Game, ConfigP) { note("InitFromSystem"); });
    m.fake(Config_SetDefaults, [note](Game, ConfigP) { note("SetDefaults"); });
    m.fake(Config_ClearSessionWord, [note](Game, ConfigP) { note("ClearSessionWord"); });
    m.fake(Config_SetSessionWord, [note](Game, ConfigP, u32 v) { note("SetSessionWord " + std::to_string(v)); });
    // These setters share one signature, so one generic lambda fakes them all. The value arrives
    // as a u8 and is logged as a number: 0x102 would appear as 2.
    const auto setter = [this, note](const auto& fn, const char* name) {
      m.fake(fn, [note, name](Game, ConfigP, u8 v) { note(std::string(name) + " " + std::to_string(v)); });
    };
    setter(Config_SetPlayMode, "SetPlayMode");
    setter(Config_SetByte327, "SetByte327");
    setter(Config_SetMissionId, "SetMissionId");
    setter(Config_SetAircraft, "SetAircraft");
    setter(Config_SetColour, "SetColour");
    setter(Config_SetByte329, "SetByte329");
    setter(Config_SetByte333, "SetByte333");
    setter(Config_SetFlag336, "SetFlag336");
    // Language 1 is the one whose files are expected with the ending "_en" in the mission test;
    // another value here would change those names.
    m.fake(Config_Language, [](Game, ConfigP) -> s8 { return 1; });
    m.fake(Mission_Load, [note](Game) { note("Mission_Load"); });
    m.fake(Mission_StartModelPreload, [note](Game) { note("Mission_StartModelPreload"); });
    // The member is read at the time of the call, so a test can change the answer between two
    // loads.
    m.fake(Mission_IsLoaded, [this](Game) { return loaded; });
    m.fake(Bgm_LoadWithScreen, [note](Game, s32 id) { note("Bgm_LoadWithScreen " + std::to_string(id)); });
    m.fake(Wpn_PreloadLoadout, [note](Game) { note("Wpn_PreloadLoadout"); });
    m.fake(Wpn_CacheParamTables, [note](Game) { note("Wpn_CacheParamTables"); });
    m.fake(Gun_Init, [note](Game) { note("Gun_Init"); });
    // Every spawn must pass null for both vectors and for the owner. The log shows the subtype
    // only when it is not zero, hence "spawn 38/2" but "spawn 62".
    m.fake(Obj_SpawnClass, [this, note](Game, s32 id, s16 subtype, Ptr<Vec4> p, Ptr<Vec4> r, ObjectP owner, u32 user) {
      EXPECT_TRUE(!p && !r && !owner);
      note("spawn " + std::to_string(id) + (subtype != 0 ? "/" + std::to_string(subtype) : ""));
      // For class 38 the last argument is the guest address of two vectors, the position and, 16
      // bytes on, the rotation. They are copied during the call, so the checks do not depend on
      // that memory afterwards.
      if (id == 38) {
        start_position = m.peek<Vec4>(user);
        start_rotation = m.peek<Vec4>(user + 16);
      }
      // The returned address differs for each class id, which lets a test tell whose object was
      // kept: id 104 gives 0x08906800.
      return ObjectP(0x08900000 + 0x100 * static_cast<u32>(id));
    });
    m.fake(Load_AircraftSoundBank, [note](Game) { note("Load_AircraftSoundBank"); });
    // The f32 argument is not logged, so the tests here do not pin its value.
    m.fake(Fade_Start, [note](Game, FadeP, u8 mode, f32) { note("Fade_Start " + std::to_string(mode)); });
    m.fake(TrackRec_Reset, [note](Game, TrackRecP) { note("TrackRec_Reset"); });
    m.fake(TrackRec_SetFlag7384, [note](Game, TrackRecP) { note("TrackRec_SetFlag7384"); });
    m.fake(Menu_OverlaySetMode, [note](Game, u8 mode) { note("Menu_OverlaySetMode " + std::to_string(mode)); });
    // The player's start record: position (100, 200, 300), rotation (1, 2, 3).
    for (const auto& [at, v] :
         {std::pair{4u, 100.0f}, {8u, 200.0f}, {12u, 300.0f}, {16u, 1.0f}, {20u, 2.0f}, {24u, 3.0f}})
      m.poke<f32>(kDirectStartPlacements + at, v);
    // The record's fields start at offset 4: the position takes 4 to 12 and the rotation 16 to 24.
    g_MissionObjTables->placements = Ptr<MissionPlacement>(kDirectStartPlacements);
    g_MissionScript->section10 = Ptr<u32>(kDirectStartFlags);
  }
  // Writes the words from index 0 up. Words beyond the list keep their earlier value, so the tests
  // pass all six.
  void select(std::initializer_list<s32> words) {
    s32 i = 0;
    for (s32 w : words) *g_DebugSceneRecord[i++] = w;
  }
  std::vector<std::string> calls;
  // Zero makes Mission_IsLoaded answer no, which is the default for a test that does not set it.
  s32 loaded = 0;
  Vec4 start_position{}, start_rotation{};
};

TEST_F(DirectStart, TheScenePackLeadsToTheMissionOrForGroup2Mission0ToTheSoundTest) {
  struct Case {
    s32 group, mission, state;
  };
  for (const Case c : {Case{2, 0, 18}, Case{2, 1, 3}, Case{0, 0, 3}, Case{9, 33, 3}}) {
    // The log, the selection and the state are set afresh for each case, because the previous case
    // has moved the state on to 18 or 3.
    calls.clear();
    select({c.group, c.mission, 0, 0, 0, 0});
    *g_SeqState = 2;
    // The log is compared only after the second call, so anything recorded during this one would
    // show up there as an extra entry.
    Seq_SystemSetupState(m.game(), 1);  // the draw does nothing
    EXPECT_EQ(*g_SeqState, 2);
    Seq_SystemSetupState(m.game(), 0);
    EXPECT_EQ(*g_SeqState, c.state) << c.group << " " << c.mission;
    // The calls are the same in every case and only the next state differs. The group is written
    // without padding, so group 9 asks for scene9.pak.
    EXPECT_EQ(calls, (std::vector<std::string>{"restore 1", "load scene" + std::to_string(c.group) + ".pak", "save 2",
                                               "InitFromSystem"}));
  }
}

TEST_F(DirectStart, TheMissionIsConfiguredFromTheLowBytesAndLoadedLevelByLevel) {
  loaded = 1;
  // Both optional-file bits are set, so extra_a and extra_b are expected, each followed by its
  // language file.
  m.poke<u32>(kDirectStartFlags, 0x300);
  // The last word does not fit a byte: 0x102 has the low byte 2. Group 1 and mission 5 give
  // m1_05.pak, with the mission padded to two digits, while aircraft 15 and colour 3 give
  // ac15_3.pak.
  select({1, 5, 2, 15, 3, 0x102});
  Seq_LoadMission(m.game(), 0);
  EXPECT_EQ(*g_SeqState, 4);
  // The log shows the levels as a chain: restore a level, load into it, save the next, then
  // restore that one. It runs from level 2 to level 7, which is saved but not restored. Moving a
  // load across a save would put its data in a different level.
  EXPECT_EQ(calls, (std::vector<std::string>{"SetDefaults",
                                             "SetPlayMode 0",
                                             "SetByte327 1",
                                             "SetMissionId 5",
                                             "SetAircraft 15",
                                             "SetColour 3",
                                             "SetByte329 2",
                                             "SetByte333 2",
                                             "ClearSessionWord",
                                             "SetSessionWord 1",
                                             "restore 2",
                                             "load m1_05.pak",
                                             "load m1_05map.pak",
                                             "save 3",  //
                                             "restore 3",
                                             "Mission_Load",
                                             "save 4",  //
                                             "restore 4",
                                             "Mission_StartModelPreload",
                                             "Bgm_LoadWithScreen 5",
                                             "save 5",  //
                                             "restore 5",
                                             "load ac15.pak",
                                             "load ac15_3.pak",
                                             "Wpn_PreloadLoadout",
                                             "save 6",  //
                                             "restore 6",
                                             "load m1_05_en.pak",
                                             "load m1_05obj.pak",
                                             "load common.pak",
                                             "load text_en.pak",
                                             "load extra_a",
                                             "load extra_a_en",
                                             "load extra_b",
                                             "load extra_b_en",
                                             "save 7",  //
                                             "Wpn_CacheParamTables",
                                             "Gun_Init",  //
                                             "spawn 62",
                                             "spawn 38/2",
                                             "spawn 39",
                                             "spawn 40",
                                             "spawn 42",
                                             "spawn 73",
                                             "spawn 104",
                                             "Load_AircraftSoundBank",
                                             "spawn 105",
                                             "spawn 103",  //
                                             "Fade_Start 2",
                                             "TrackRec_Reset",
                                             "TrackRec_SetFlag7384",
                                             "Menu_OverlaySetMode 3",
                                             "SetFlag336 1"}));
  // Classes 105 and 103 are spawned after 104, so this also shows that the later spawns do not
  // replace the kept object.
  EXPECT_EQ(g_SeqMissionObject->addr(), 0x08900000u + 0x100 * 104);
  // The record holds three components for each vector; the fourth is expected to be zero.
  EXPECT_EQ(xyzw(start_position), (std::vector<f32>{100.0f, 200.0f, 300.0f, 0.0f}));
  EXPECT_EQ(xyzw(start_rotation), (std::vector<f32>{1.0f, 2.0f, 3.0f, 0.0f}));
}

TEST_F(DirectStart, WithoutMissionDataTheOptionalFilesAreSkippedAndTheDefaultStartIsUsed) {
  // The bits are set although the mission counts as not loaded, so a missing extra file can only
  // come from that answer and not from clear flags.
  m.poke<u32>(kDirectStartFlags, 0x300);
  select({0, 0, 0, 0, 0, 0});
  Seq_LoadMission(m.game(), 0);
  for (const std::string& c : calls) EXPECT_EQ(c.find("extra"), std::string::npos) << c;
  // The planted record is still in place with y = 200, so a y of 1000 shows that it was not used.
  EXPECT_EQ(xyzw(start_position), (std::vector<f32>{0.0f, 1000.0f, 0.0f, 0.0f}));
  EXPECT_EQ(xyzw(start_rotation), (std::vector<f32>{0.0f, 0.0f, 0.0f, 0.0f}));
  // One flag alone loads its own file only.
  calls.clear();
  loaded = 1;
  // With bit 0x100 clear and 0x200 set, only extra_b and its language file remain.
  m.poke<u32>(kDirectStartFlags, 0x200);
  Seq_LoadMission(m.game(), 0);
  std::vector<std::string> extras;
  // The filter keeps call order, so the comparison also checks that the plain file comes before
  // its language file.
  for (const std::string& c : calls)
    if (c.find("extra") != std::string::npos) extras.push_back(c);
  EXPECT_EQ(extras, (std::vector<std::string>{"load extra_b", "load extra_b_en"}));
}

TEST_F(DirectStart, EveryAddressIsRegistered) {
  // This checks registration only: neither sequence function is called, and the log plays no part.
  expect_functions_at({FUNCTION_AT(Seq_SystemSetupState), FUNCTION_AT(Seq_LoadMission)});
  expect_data_at({
      {provisional::k_SeqScenePackFormat, "k_SeqScenePackFormat", 32},
      {provisional::k_SeqAircraftFormat, "k_SeqAircraftFormat", 32},
      {provisional::k_SeqAircraftColourFormat, "k_SeqAircraftColourFormat", 32},
      {provisional::k_SeqMissionFormatC, "k_SeqMissionFormatC", 32},
      {provisional::k_SeqMissionFormatD, "k_SeqMissionFormatD", 32},
      {provisional::k_SeqMissionTextFormat, "k_SeqMissionTextFormat", 32},
      {provisional::k_SeqMissionFormatF, "k_SeqMissionFormatF", 32},
      {provisional::k_SeqTextFormat, "k_SeqTextFormat", 32},
      {provisional::k_SeqFixedTextFormat, "k_SeqFixedTextFormat", 32},
      {provisional::k_SeqLanguageSuffixes, "k_SeqLanguageSuffixes", 28},
      {provisional::k_SeqCommonFile, "k_SeqCommonFile", 32},
      {provisional::k_SeqExtraFileA, "k_SeqExtraFileA", 32},
      {provisional::k_SeqExtraFileB, "k_SeqExtraFileB", 32},
  });
}

}  // namespace
