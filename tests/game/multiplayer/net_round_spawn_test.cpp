// The round's aircraft: the spawner's sides and units, the computer aircraft's respawn, the
// local player's next life, the start placements and the match loader, with the object, unit,
// model and loading services faked.
#include <cmath>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/flow/sequence.h"
#include "game/mission/mission.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/player/player_status.h"
#include "game/replay/replay.h"
#include "game/replay/replay_save.h"
#include "game/units/entity.h"
#include "game/units/slot_services.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "tests/game/multiplayer/net_match_fixture.h"
#include "tests/game/multiplayer/net_task_fixture.h"

namespace {

using namespace net_test;

// The spawn, sound, model and resource services are replaced here, so NetMatch_SpawnAircraft and
// its relatives run against plain memory. What they ask for is collected in the lists below: class
// numbers in call order, sides of the planes, and each model restart as "model/texture".
class RoundSpawnTest : public NetMatchTest {
 protected:
  void SetUp() override {
    NetMatchTest::SetUp();
    // Whatever resource name is asked for, the answer is the same parameter table address, so no
    // test depends on a loaded archive.
    m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return kPlParamTable; });
    m.fake(Wpn_CacheParamTables);
    m.fake(Gun_Init);
    m.fake(Load_ReleaseSoundBanks);
    m.fake(Load_AircraftSoundBank);
    m.fake(Model_RestartAnim, [this](Game, ObjectP, Ptr<const char> model, Ptr<const char> texture) {
      models.push_back(m.peek_str(model.addr()) + "/" + m.peek_str(texture.addr()));
    });
    // The user word is read as an address only for the plane class; other classes may pass
    // something else there, so the guard has to stay in front of the peek.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
      classes.push_back(cls);
      if (cls == kNetPlaneClass) plane_sides.push_back(m.peek<s32>(user + 8));
      // Objects are handed out in call order and differ from each other, which lets a test find
      // the result of a certain spawn by counting calls.
      return object(next_object++);
    });
    spawn_slots = &m.fake(Entity_SpawnSlot);
    m.fake(Entity_SetSlotLevel);
    events = &m.fake(Replay_RecordEvent);
    // The model pattern takes the aircraft and the texture pattern the aircraft and colour:
    // aircraft 5 in colour 2 is recorded as "cm5/ct5_2".
    m.poke_str(k_NetCpuModelName.addr(), "cm%d");
    m.poke_str(k_NetCpuTextureName.addr(), "ct%d_%d");
    // The top two bits of an entry choose the side, and 10 means none. All eight slots start
    // empty, so a test has only the occupants it writes itself.
    for (s32 i = 0; i < 8; ++i) g_NetSlots->entries[i][0] = 0x80;
  }

  // A computer unit in entity slot e with a record and a placement.
  ObjectP unit(s32 e) {
    // For e = 4 this gives object 44 and a record at 0x08D41000, with its placement at 0x08D41200
    // and its type row at 0x08D41300. The 0x400 spacing keeps the blocks of neighbouring slots
    // apart.
    const ObjectP o = object(40 + static_cast<u32>(e));
    units[e] = o;
    const u32 rec = 0x08D40000 + 0x400 * static_cast<u32>(e);
    // The placement and the type row lie inside these 0x400 bytes, so the clearing has to come
    // before the two pointers are written, or it would wipe them.
    for (u32 k = 0; k < 0x400; k += 4) m.poke<u32>(rec + k, 0);
    m.poke<u32>(rec + 84, rec + 0x200);  // the placement
    m.poke<u32>(rec + 96, rec + 0x300);  // the type row
    // Entity_SpawnSlot is faked and builds nothing, so a test must call unit() before the spawn
    // for the code under test to find a record in the slot.
    g_EntitySlots[e]->record = RecordP(rec);
    return o;
  }
  RecordP record(s32 e) { return g_EntitySlots[e]->record; }

  std::vector<s32> classes, plane_sides;
  std::vector<std::string> models;
  // Both point at the call logs of fakes installed in SetUp. An entry of spawn_slots is the entity
  // slot, the side and the strong flag, in that order.
  FakeCalls<s32, s32, s32>* spawn_slots = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
};

// Without teams the two humans are split one to each side. The local aircraft exists already, so a
// single plane is spawned, for the other player.
TEST_F(RoundSpawnTest, FreeForAllPutsTheLocalPlayerOnSide0AndCreatesNoComputerUnits) {
  open_session(2, 0);
  g_NetRules->team = 0;
  g_NetSlots->entries[2][0] = 0x01;  // names a computer player: ignored without teams
  select(1, 0, 7);
  const ObjectP controller = object(90);
  NetMatch_SpawnAircraft(g(), controller);
  // The list pins the order as well as the set of classes, because the check of the controller's
  // word below counts spawns from the plane onward.
  EXPECT_EQ(classes, (std::vector<s32>{62, 38, 70, 39, 40, 42, 73, 104, 105, 103}));
  EXPECT_EQ(plane_sides, std::vector<s32>{2});
  EXPECT_EQ(spawn_slots->count(), 0u);
  EXPECT_EQ(g_NetMatchSlots->active, 2);
  EXPECT_EQ(g_NetMatchSlots->side_count[0], 1);
  EXPECT_EQ(g_NetMatchSlots->side_count[1], 1);
  // The plane for player 1 takes its kind number from the aircraft selected above, 7, and its
  // entity slot from its match slot, 1.
  const ObjectP plane(g_NetMatchSlots->objects[1]);
  EXPECT_EQ(plane->kind_number, 7);
  EXPECT_EQ(plane->entity_slot, 1);
  // The plane is the third spawn, class 70, and class 104 is the eighth, so the latter's object
  // lies five strides further on.
  EXPECT_EQ(controller.load<u32>(120), g_NetMatchSlots->objects[1] + 5 * kObjectStride);  // the class-104 object
  EXPECT_EQ(ObjectP(g_NetMatchSlots->objects[0])->frame_flags & 4, 4u);
}

// Slot 2 keeps the 0x80 from SetUp (bits 10) and slot 4 gets 0xC0 (bits 11). Both stay empty,
// while 0x00 and 0x40 put a human on side 0 and on side 1.
TEST_F(RoundSpawnTest, TeamBits10And11LeaveASlotEmpty) {
  open_session(2, 0);
  g_NetRules->team = 1;
  g_NetSlots->entries[0][0] = 0x00;
  g_NetSlots->entries[1][0] = 0x40;
  g_NetSlots->entries[3][0] = 0x41;  // side 1, level 1
  g_NetSlots->entries[4][0] = 0xC0;
  select(3, 0, 5, 2);
  // Entity slot 4 is the one the computer aircraft of match slot 3 is expected to take.
  unit(4);
  NetMatch_SpawnAircraft(g(), object(90));
  // Slots 0, 1 and 3 count as active, and side 1 holds the human of slot 1 and the computer
  // aircraft of slot 3.
  EXPECT_EQ(g_NetMatchSlots->active, 3);
  EXPECT_EQ(g_NetMatchSlots->side_count[1], 2);
  ASSERT_EQ(spawn_slots->count(), 1u);
  EXPECT_EQ((*spawn_slots)[0], std::make_tuple(4, 1, 0));  // an enemy, not strong
  // The two tables map in opposite directions: match slot 3 to entity slot 4, and entity slot 4
  // back to match slot 3. 0xFF marks a match slot with no computer unit.
  EXPECT_EQ(g_NetMatchState->cpu_entity_slot[3], 4);
  EXPECT_EQ(g_NetMatchState->cpu_entity_slot[4], 0xFF);
  EXPECT_EQ(g_NetMatchState->id_owner[4], 3);
  EXPECT_EQ(models, std::vector<std::string>{"cm5/ct5_2"});
  EXPECT_EQ(record(4)->respawns, 255);
  EXPECT_EQ(record(4)->respawn_delay, 1800);
  // Only bits 4 to 6 of this placement byte are compared; the others may hold anything.
  EXPECT_EQ(m.peek<u8>(record(4).addr() + 0x200 + 3) & 0x70, 0x50);
  EXPECT_EQ(m.peek<u8>(record(4).addr() + 0x300 + 23), 20);  // the aircraft's spawn state
}

// Option 1 under life rule 2 means two lives, so the first loss moves on to the second selection,
// aircraft 6 in colour 1, and the third loss is final.
TEST_F(RoundSpawnTest, AComputerAircraftComesBackAfter150FramesUntilItsLivesAreUsedUp) {
  open_session(1, 0);
  g_NetRules->team = 1;
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 1;
  g_NetSlots->entries[0][0] = 0x00;
  g_NetSlots->entries[1][0] = 0x40;
  select(1, 0, 5);
  select(1, 1, 6, 1);
  const ObjectP o = unit(4);
  life_limit = 2;
  NetMatch_SpawnAircraft(g(), object(90));
  // The spawn has already restarted the model of the first life; dropping that entry leaves only
  // what the respawn does.
  models.clear();

  // The loss flag is raised for exactly one update. Left set, it would be seen again by the
  // following updates and the test could no longer tell one loss from several.
  const auto lose = [&] {
    o->frame_flags = o->frame_flags | 0x8000;
    NetMatch_UpdateCpuRespawn(g());
    o->frame_flags = o->frame_flags & ~0x8000u;
  };
  lose();
  // The cast reads the countdown byte as unsigned; 150 held in a signed byte would compare as
  // -106.
  EXPECT_EQ(static_cast<u8>(g_NetMatchState->cpu_respawn[1]), 150);
  EXPECT_EQ(g_NetMatchState->cpu_lives_lost[1], 1);
  // 150 less 147 updates leaves 3. The next update shortens the record's delay to 1, the one after
  // changes nothing that is checked, and the third reaches 0, records the event and restarts the
  // model.
  for (s32 i = 0; i < 147; ++i) NetMatch_UpdateCpuRespawn(g());
  EXPECT_EQ(g_NetMatchState->cpu_respawn[1], 3);
  NetMatch_UpdateCpuRespawn(g());
  EXPECT_EQ(record(4)->respawn_delay, 1);
  NetMatch_UpdateCpuRespawn(g());
  EXPECT_EQ(events->count(), 0u);
  NetMatch_UpdateCpuRespawn(g());
  EXPECT_EQ(g_NetMatchState->cpu_respawn[1], 0);
  ASSERT_EQ(events->count(), 1u);
  // Entry 0 of the recorded call is the object, so index 1 is the first number passed with it.
  EXPECT_EQ(std::get<1>((*events)[0]), 24u);
  EXPECT_EQ(models, std::vector<std::string>{"cm6/ct6_1"});  // the second life's aircraft
  EXPECT_EQ(record(4)->respawn_delay, 1);                    // the rebuild keeps the delay set at countdown 3

  for (s32 i = 0; i < 150; ++i) NetMatch_UpdateCpuRespawn(g());  // idle: nothing counts down
  lose();
  for (s32 i = 0; i < 150; ++i) NetMatch_UpdateCpuRespawn(g());
  EXPECT_EQ(g_NetMatchState->cpu_lives_lost[1], 2);
  lose();  // the third loss
  // With the limit of 2 used up, the loss is not counted, no countdown starts, and the record's
  // own respawns drop from 255 to 0 so the unit stays gone.
  EXPECT_EQ(g_NetMatchState->cpu_lives_lost[1], 2);
  EXPECT_EQ(g_NetMatchState->cpu_respawn[1], 0);
  EXPECT_EQ(record(4)->respawns, 0);
}

TEST_F(RoundSpawnTest, TheNextLifeRotatesOverTheOptionsLives) {
  open_session(2, 1);
  // Each life k has its own values, aircraft 10 + k, colour k and loadout 0x10 | k, so the output
  // shows which life was picked in all three bytes.
  for (s32 k = 0; k < 4; ++k) select(1, k, static_cast<s8>(10 + k), static_cast<u8>(k), static_cast<u8>(0x10 | k));
  // A null output is refused with 0, before any selection is written.
  EXPECT_EQ(NetMatch_GetRespawnSelection(g(), Ptr<u8>(0u)), 0);
  const Ptr<u8> out(0x08D50000);
  struct Case {
    u8 rule, option;
    u32 lost;
    u8 aircraft;
  };
  // Option n stands for n + 1 lives, at most 4, and the life is the lost count modulo that number.
  // Option 7 gives 5 % 4 = 1, aircraft 11; option 3 gives 6 % 4 = 2, aircraft 12; option 0 gives 5
  // % 1 = 0. Rule 0 does not rotate and stays with life 0.
  const Case cases[] = {{2, 7, 5, 11}, {2, 3, 6, 12}, {2, 0, 5, 10}, {0, 7, 5, 10}};
  for (const Case& c : cases) {
    g_NetRules->life_rule = c.rule;
    g_NetRules->lives = c.option;
    g_Config->word256 = c.lost;
    EXPECT_EQ(NetMatch_GetRespawnSelection(g(), out), 1);
    EXPECT_EQ(out[0], c.aircraft) << int(c.option);
    EXPECT_EQ(out[1], c.aircraft - 10) << int(c.option);
    EXPECT_EQ(out[2], c.aircraft - 10) << int(c.option);  // the loadout's low bits
  }
}

// The selection screens keep the special settings' flags above a life's colour and loadout
// bits (colour 2 with flags 0x10 and 0x80, loadout 2 with value 3 in the high nibble): the
// first life hands the configuration the choices only, as every later life does.
TEST_F(RoundSpawnTest, TheFirstLifeHandsTheConfigurationItsColourAndLoadoutBitsOnly) {
  open_session(2, 0);
  g_NetRules->team = 0;
  select(0, 0, 25, 0x92, 0x32);
  NetMatch_SpawnAircraft(g(), object(90));
  // The aircraft number passes whole, while 0x92 and 0x32 are both cut down to 2.
  EXPECT_EQ(g_Config->aircraft, 25);
  EXPECT_EQ(g_Config->colour, 2);
  EXPECT_EQ(g_Config->byte333, 2);
}

// ---- the placement ----------------------------------------------------------------------------------

class RoundPlacementTest : public RoundSpawnTest {
 protected:
  void SetUp() override {
    RoundSpawnTest::SetUp();
    // Offsets 16 and 20 of this section hold the x and z of the point that both the formation and
    // the circle are laid out around: (1000, 2000).
    const u32 section = 0x08D60000;
    m.poke<u32>(g_MissionScript.addr + 4, section);
    m.poke<f32>(section + 16, 1000.0f);
    m.poke<f32>(section + 20, 2000.0f);
    // These constants and the table are small whole numbers, so the sums below are exact in an f32
    // and can be compared with EXPECT_EQ.
    m.plant(k_NetFormationOffsetA, 5.0f);
    m.plant(k_NetFormationOffsetB, 300.0f);
    m.plant(k_NetFormationShift, 1.0f);
    m.plant(k_NetSide1Heading, 3.0f);
    // The four-aircraft formation: entry k at (10k, k, 100k).
    const u32 table = 0x08D61000;
    for (u32 k = 0; k < 4; ++k) {
      m.poke<f32>(table + 16 * k, 10.0f * static_cast<f32>(k));
      m.poke<f32>(table + 16 * k + 4, static_cast<f32>(k));
      m.poke<f32>(table + 16 * k + 8, 100.0f * static_cast<f32>(k));
    }
    // The pointer table is indexed by the number of aircraft on the side: byte 16 is entry 4.
    m.poke<u32>(k_NetFormations.addr + 16, table);
    m.poke<f32>(k_NetSide0Headings.addr + 16, 0.25f);
    placed = &m.fake(Player_SetPlacement);
  }
  FakeCalls<Vec4P, Vec4P>* placed = nullptr;
};

// Slots 0 and 1 are the session's humans and slots 2 and 3 computer aircraft, all on side 0, so
// they fill entries 0 to 3 of one formation.
TEST_F(RoundPlacementTest, ComputerSlotsFollowTheirSidesHumansAndModeFourIsUnshifted) {
  open_session(2, 0);
  g_NetRules->team = 1;
  for (s32 i = 0; i < 4; ++i) g_NetSlots->entries[i][0] = 0x00;
  g_NetMatchSlots->side_count[0] = 4;
  g_NetMatchSlots->objects[0] = local_aircraft().addr();
  for (u32 i = 1; i < 4; ++i) g_NetMatchSlots->objects[i] = object(i).addr();
  unit(4);
  g_NetMatchState->cpu_entity_slot[2] = 4;
  g_NetMatchState->cpu_entity_slot[3] = 0xFF;

  // Mode 0 has to run last: the checks after the loop read the positions it leaves, with the shift
  // of 1 taken off.
  for (u8 mode : {4, 0}) {
    g_NetRules->mode = mode;
    NetMatch_PlaceStartPositions(g());
    const f32 r = mode == 4 ? 0.0f : 1.0f;
    // Slot 0 is left out because the local aircraft is placed through Player_SetPlacement and not
    // by writing its object.
    for (u32 k = 1; k < 4; ++k) {
      const Vec4 p = ObjectP(g_NetMatchSlots->objects[k])->pos;
      // For k = 2 in mode 0 this is x = 1000 + 5 + 20 - 1 = 1024, y = 302 and z = 2000 + 5 + 200 -
      // 1 = 2204.
      EXPECT_EQ(p.x, 1005.0f + 10.0f * static_cast<f32>(k) - r) << int(mode) << " " << k;
      EXPECT_EQ(p.y, 300.0f + static_cast<f32>(k));
      EXPECT_EQ(p.z, 2005.0f + 100.0f * static_cast<f32>(k) - r);
      EXPECT_EQ(ObjectP(g_NetMatchSlots->objects[k])->rot2.y, mode == 4 ? 0.25f : 0.0f);
    }
  }
  // The local aircraft goes through the player block; the unit's spawn record follows it.
  ASSERT_EQ(placed->count(), 2u);
  EXPECT_EQ(g_PlayerAircraft->respawn_pos.x, 1004.0f);
  const Ptr<MissionPlacement> spawn(record(4).addr() + 0x200);
  // The unit's spawn point lies another 5 below its aircraft in x and z: 1024 - 5 = 1019 here, and
  // 2204 - 5 = 2199 on the next line.
  EXPECT_EQ(spawn->pos_x, 1005.0f + 20.0f - 1.0f - 5.0f);
  EXPECT_EQ(spawn->pos_z, 2005.0f + 200.0f - 1.0f - 5.0f);

  // A slot whose aircraft is gone is skipped.
  kill(ObjectP(g_NetMatchSlots->objects[3]));
  NetMatch_PlaceStartPositions(g());
  // The count rises from 2 to 3, so the gone aircraft in slot 3 does not keep the local one from
  // being placed.
  EXPECT_EQ(placed->count(), 3u);
}

// Slot i stands at the start angle plus i steps, and faces along that same angle. The local player
// is in slot 1 here, so both ways of placing a human are covered.
TEST_F(RoundPlacementTest, TheCircleSpreadsTheHumansByTheStepOfTheirCount) {
  open_session(2, 1);
  m.plant(k_NetCircleOffsetA, 0.0f);
  m.plant(k_NetCircleOffsetB, 50.0f);
  m.plant(k_NetCircleRadius, 10.0f);
  m.plant(k_NetCircleStart, 0.5f);
  // Byte 8 is entry 2 of the step table, the one for two humans. With a start of 0.5 and a step of
  // 1.0 the angles are 0.5 and 1.5.
  m.poke<f32>(k_NetCircleSteps.addr + 8, 1.0f);
  m.fake(Math_WrapAngle, [](Game, f32 a) { return a; });
  auto& matrix = m.fake(Mtx_FromPosRot);
  m.fake(Player_GetMatrix);
  const ObjectP other = object(1), cpu = object(2);
  g_NetMatchSlots->objects[0] = other.addr();
  g_NetMatchSlots->objects[1] = local_aircraft().addr();
  g_NetMatchSlots->objects[2] = cpu.addr();
  // A position that the circle cannot produce, so any write to the computer slot would show.
  cpu->pos = Vec4{7.0f, 7.0f, 7.0f, 0.0f};
  NetMatch_PlaceOnCircle(g());
  const Vec4 first = other->pos;
  EXPECT_FLOAT_EQ(first.x, 1000.0f + 10.0f * std::sin(0.5f));
  EXPECT_FLOAT_EQ(first.z, 2000.0f + 10.0f * std::cos(0.5f));
  EXPECT_EQ(first.y, 50.0f);
  EXPECT_EQ(local_aircraft()->rot2.y, 1.5f);
  EXPECT_FLOAT_EQ(g_PlayerAircraft->respawn_pos.x, 1000.0f + 10.0f * std::sin(1.5f));
  EXPECT_EQ(matrix.count(), 1u);
  EXPECT_EQ(cpu->pos.x, 7.0f);  // computer slots stay where they were
}

// ---- the loader ---------------------------------------------------------------------------------------

class RoundLoadTest : public NetTaskTest {
 protected:
  // The loading calls all append to one trace, which lets a single comparison check the order
  // across screens, memory levels, mission and music.
  void SetUp() override {
    NetTaskTest::SetUp();
    m.fake(VLM_LoadingScreen_Loop_60Hz,
           [this](Game, Ptr<const char> name) { trace.push_back(m.peek_str(name.addr())); });
    m.fake(CDI_RestoreLevel, [this](Game, CdiRegistryP, s32 level) -> s32 {
      trace.push_back("restore " + std::to_string(level));
      return 0;
    });
    m.fake(CDI_SaveLevel, [this](Game, CdiRegistryP, s32 level) { trace.push_back("save " + std::to_string(level)); });
    m.fake(Mission_Load, [this](Game) { trace.push_back("mission"); });
    m.fake(Mission_StartModelPreload, [this](Game) { trace.push_back("preload"); });
    m.fake(Bgm_LoadWithScreen, [this](Game, s32 id) { trace.push_back("music " + std::to_string(id)); });
    // Gun rows come back negative and must be preloaded by their magnitude: aircraft 4 gives -34
    // and is listed as 34. Weapon slot 3 answers -1, which stands for no weapon and must not reach
    // the list.
    m.fake(Wpn_GunWeaponRow, [](Game, s32 aircraft) { return -(30 + aircraft); });
    m.fake(Wpn_SlotWeaponRow, [](Game, s32, s32 slot) { return slot == 3 ? -1 : 60 + slot; });
    m.fake(Wpn_PreloadList, [this](Game, Ptr<const u8> list, s32 n) {
      for (s32 i = 0; i < n; ++i) weapon_rows.push_back(list[i]);
    });
    // Each pattern starts with its own letter or word, so an entry of the trace tells which name
    // was built: "o" for the local player's aircraft, "x" for the others'.
    const std::pair<u32, const char*> patterns[] = {
        {k_NetStageNameA.addr(), "a%d_%d"},       {k_NetStageNameB.addr(), "b%d_%d"},
        {k_NetStageNameC.addr(), "c%d"},          {k_NetOwnModelName.addr(), "o%d"},
        {k_NetOwnTextureName.addr(), "o%d_%d"},   {k_NetOtherModelName.addr(), "x%d"},
        {k_NetOtherTextureName.addr(), "x%d_%d"}, {k_NetMatchFixedResource.addr(), "fix"},
        {k_NetLangPackName.addr(), "l%s"}};
    for (const auto& [at, text] : patterns) m.poke_str(at, text);
    m.poke_str(0x08D70000, "en");
    // All seven languages point at the same text, so the pack is "len" whichever language is set.
    for (u32 i = 0; i < 7; ++i) m.poke<u32>(k_NetLanguageNames.addr + 4 * i, 0x08D70000);
    for (s32 i = 0; i < 8; ++i) {
      g_NetSlots->entries[i][0] = 0x80;
      // 0xFF reads as -1 in a signed byte, the mark of a life with no aircraft.
      for (s32 k = 0; k < 4; ++k) g_NetAircraftSel->records[i].aircraft[k] = 0xFF;
    }
    open_session(2, 1);
    g_NetSlots->entries[0][0] = 0x00;
  }
  void select_life(s32 player, s32 life, s8 aircraft, u8 colour, u8 loadout = 0) {
    g_NetAircraftSel->records[player].aircraft[life] = static_cast<u8>(aircraft);
    g_NetAircraftSel->records[player].colour[life] = colour;
    g_NetAircraftSel->records[player].extra[life] = loadout;
  }
  std::vector<u8> list(u32 addr, u32 n) {
    std::vector<u8> out(n);
    for (u32 k = 0; k < n; ++k) out[k] = m.peek<u8>(addr + k);
    return out;
  }

  std::vector<std::string> trace;
  std::vector<u8> weapon_rows;
};

// Two lists are built, one for the local player 1 and one for the other players, and the names
// loaded follow from them.
TEST_F(RoundLoadTest, TheLoaderListsEachAircraftOnceWithItsColoursAndLoadsInOrder) {
  g_NetRules->stage = 9;
  g_NetRules->music = 3;
  g_NetRules->mode = 2;
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 9;  // above 4: counts as four lives
  select_life(1, 0, 12, 3, 1);
  select_life(1, 1, 12, 1, 3);
  select_life(1, 2, 4, 0, 0);
  select_life(1, 3, 60, 0, 0);  // outside the tables
  // Four equal choices have to collapse into a single entry with a single colour.
  select_life(0, 0, 4, 2, 2);
  select_life(0, 1, 4, 2, 2);
  select_life(0, 2, 4, 2, 2);
  select_life(0, 3, 4, 2, 2);
  // Slot 2 is opened below, so what keeps aircraft 20 of its second life out of the lists is the
  // negative first life.
  select_life(2, 0, -1, 0);  // a negative life-0 aircraft adds nothing
  select_life(2, 1, 20, 0);
  g_NetSlots->entries[2][0] = 0x00;
  NetMatch_LoadResources(g(), task());

  // An entry is six bytes: aircraft, number of colours, then up to four colours padded with 0xFF.
  // Aircraft and colours are in rising order, not in order of choice: 4 comes before 12, and
  // colours 3 and 1 are stored as 1, 3.
  EXPECT_EQ(list(g_NetMatchResData.addr, 12), (std::vector<u8>{4, 1, 0, 0xFF, 0xFF, 0xFF, 12, 2, 1, 3, 0xFF, 0xFF}));
  EXPECT_EQ(list(g_NetMatchResSlots.addr, 7), (std::vector<u8>{4, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Aircraft 4 and 12 give gun rows 34 and 42. Both share rows 60 to 62, which are listed once.
  EXPECT_EQ(weapon_rows, (std::vector<u8>{34, 42, 60, 61, 62}));
  // Each level from 3 to 5 is saved and at once restored, so what was loaded before it is kept
  // below the next stage. The aircraft come after the mission, and the music after the last
  // restore.
  EXPECT_EQ(trace, (std::vector<std::string>{"restore 2", "c1",     "save 3",    "restore 3", "a1_9",    "b1_9",
                                             "mission",   "o4",     "o4_0",      "o12",       "o12_1",   "o12_3",
                                             "x4",        "x4_2",   "save 4",    "restore 4", "preload", "fix",
                                             "len",       "save 5", "restore 5", "music 3",   "save 6"}));
  EXPECT_EQ((*g_DebugSceneRecord)[0], 1);
  EXPECT_EQ((*g_DebugSceneRecord)[1], 9);
  EXPECT_EQ(g_Config->mission, 9);
  EXPECT_EQ(g_Config->level, 2);
  EXPECT_EQ(work()->res_reloaded, 2);
}

// The same n + 1 rule as for the respawn selection: with 6 deaths, option 2 gives 6 % 3 = 0 and
// option 3 gives 6 % 4 = 2. Under another life rule the index is 0.
TEST_F(RoundLoadTest, TheLifeIndexFollowsTheDeathsUnderTheRotationRule) {
  m.fake(NetStats_GetDeaths, [](Game, s32 player) { return player == 1 ? 6 : 0; });
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 2;
  EXPECT_EQ(NetMatch_GetLifeIndex(g(), 1), 0);
  g_NetRules->lives = 3;
  EXPECT_EQ(NetMatch_GetLifeIndex(g(), 1), 2);
  g_NetRules->life_rule = 1;
  EXPECT_EQ(NetMatch_GetLifeIndex(g(), 1), 0);
}

}  // namespace
