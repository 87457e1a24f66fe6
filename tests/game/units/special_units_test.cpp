// The special units of single missions: the class-180 lift (rise, sink, its sounds and the
// attitude the AI sees), the missions' looping sounds, the class-228 model hooks and the timed
// launch with its mark timer.
#include <string>
#include <vector>

#include "game/engine/model/model_objects.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/special_units.h"
#include "game/units/unit_library.h"
#include "game/weapons/projectile.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kRise = units_mem::kScratch + 0x10000, kSink = units_mem::kScratch + 0x20000;
constexpr u32 kSpecialNodes = units_mem::kScratch + 0x30000;  // node matrices, 64 bytes apart
constexpr u32 kSpecialCamera = units_mem::kScratch + 0x31000;

class SpecialUnits : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    *g_LiftRiseTable = LiftRowP(kRise);
    *g_LiftSinkTable = LiftRowP(kSink);
    for (s32 i = 0; i < kLiftFrames; ++i) {
      *(LiftRowP(kRise) + i) = LiftRow{static_cast<f32>(i), 0.01f, 0.02f, 0.03f};
      *(LiftRowP(kSink) + i) = LiftRow{-static_cast<f32>(i), 0.04f, 0.05f, 0.06f};
    }
    m.plant(k_MissionSoundParam, 0.5f);
    m.plant(k_LiftEndPhasePitch, 0.3f);
    m.fake(Replay_PlaySound, [this](Game, u32 id, Vec4P, Vec4P, Vec4P, s8, f32, f32) -> s32 {
      started.push_back(id);
      return next_handle++;
    });
    m.fake(Replay_StopSound, [this](Game, s32 h) { stopped.push_back(h); });
    m.fake(Replay_UpdateSound, [this](Game, s32 h, Vec4P pos, u32, u32, u32, u32, f32 param) {
      EXPECT_EQ(param, 0.5f);
      moved.push_back({h, pos.addr()});
    });
    orientations = &m.fake(Entity_FocusSetOrientation);
    for (s32 i = 0; i < kMissionSoundChannels; ++i) *g_MissionSoundChannels[i] = -1;
    u = add_unit({.class_id = 180});
    u.obj->pos = Vec4{0, 1000, 0, 0};
  }
  s32 ch(s32 i) { return *g_MissionSoundChannels[i]; }
  void mission(s8 index) { g_MissionWork->mission_index = index; }
  // One NPC update: the lift step, then the attitude; and the latch after it.
  void npc_update() {
    Npc_Class180LiftStep(g(), u.obj, u.rec);
    Npc_Class180Attitude(g(), u.obj, u.rec);
    Unit_LatchFlags(g(), u.obj, u.rec);
  }

  Unit u;
  s32 next_handle = 100;
  std::vector<u32> started;
  std::vector<s32> stopped;
  std::vector<std::pair<s32, u32>> moved;
  FakeCalls<Vec4P>* orientations = nullptr;
};

TEST_F(SpecialUnits, TheLiftHoldsItsRollUntilTheFirstChangeThenRisesAndSinks) {
  mission(2);
  *g_LiftSavedRoll = 0.25f;
  u.obj->rotation = Vec4{0.1f, 0.2f, 0.7f, 0};
  npc_update();
  EXPECT_EQ(*g_LiftSavedRoll, 0.25f);  // the attitude keeps the roll it found: the held one
  EXPECT_EQ(u.obj->rotation.z, 0.0f);
  EXPECT_TRUE(u.rec->flags & 0x4);
  EXPECT_EQ(orientations->count(), 1u);

  // Rise.
  u.obj->rotation = Vec4{0.1f, 0.2f, 0.0f, 0};
  *g_MissionSoundChannels[0] = 7;
  u.rec->event_flags = 0x800;
  Npc_Class180LiftStep(g(), u.obj, u.rec);
  EXPECT_EQ(stopped, (std::vector<s32>{7, -1}));
  EXPECT_EQ(started, (std::vector<u32>{0x02000005, 0x02000002}));
  EXPECT_EQ(ch(0), -1);
  EXPECT_EQ(ch(2), 100);
  EXPECT_EQ(ch(3), 101);
  EXPECT_TRUE(vec_bits({0.1f, 0.2f, 0.25f, 1000}, *u.rec->pose.at<Vec4>(160)));
  EXPECT_EQ(u.obj->pos.y, 1000.0f);  // row 0
  // What the AI sees: no pitch or roll, the yaw without its offset.
  EXPECT_TRUE(vec_bits({0.0f, 0.2f - 0.02f, 0.0f, 0}, u.obj->rotation));
  EXPECT_EQ(u.rec->class_counter, 1);
  Npc_Class180Attitude(g(), u.obj, u.rec);
  EXPECT_TRUE(vec_near({0.01f, 0.2f, 0.03f, 0}, u.obj->rotation, 1e-6f));
  Unit_LatchFlags(g(), u.obj, u.rec);

  // Frame 300 starts its sound once; the frame stops at 599.
  u.rec->class_counter = 300;
  npc_update();
  npc_update();
  EXPECT_EQ(started.back(), 0x02000003u);
  EXPECT_EQ(std::count(started.begin(), started.end(), 0x02000003u), 1);
  EXPECT_EQ(u.obj->pos.y, 1301.0f);
  u.rec->class_counter = 599;
  npc_update();
  EXPECT_EQ(u.rec->class_counter, 599);
  EXPECT_EQ(u.obj->pos.y, 1599.0f);

  // Sink: S0 and S1 start, S2..S4 stop; the sink table's pitch is negated.
  started.clear(), stopped.clear();
  u.rec->event_flags = 0;
  npc_update();
  EXPECT_EQ(started, (std::vector<u32>{0x02000000, 0x02000001}));
  EXPECT_EQ(stopped, (std::vector<s32>{100, 101, 102}));
  EXPECT_EQ(u.obj->pos.y, 1599.0f);  // the base height is where the rise ended
  EXPECT_NEAR(u.obj->rotation.x, -0.04f, 1e-6f);
  EXPECT_NEAR(u.obj->rotation.z, 0.06f, 1e-6f);
}

TEST_F(SpecialUnits, MissionThreeHoldsThePitchInTheEndPhase) {
  mission(3);
  u.obj->rotation = Vec4{0.1f, 0.2f, 0.3f, 0};
  g_MissionWork->state = MISSION_PHASE2;
  npc_update();
  EXPECT_NEAR(u.obj->rotation.x, 0.3f, 1e-6f);
  EXPECT_EQ(orientations->count(), 1u);
  // Other missions are left alone.
  mission(5);
  u.obj->rotation = Vec4{5, 5, 5, 0};
  npc_update();
  EXPECT_TRUE(vec_bits({5, 5, 5, 0}, u.obj->rotation));
}

TEST_F(SpecialUnits, MissionSoundsStartSwitchAndFollowTheirUnits) {
  // Mission 3: start at frame 10, switch at end-phase counter 10, else follow.
  mission(3);
  *g_MissionSoundChannels[0] = 5;
  g_MissionWork->frame_counter = 1;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);  // frame 1 resets the channels
  EXPECT_EQ(ch(0), -1);
  g_MissionWork->frame_counter = 10;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  EXPECT_EQ(started, (std::vector<u32>{0x02000000, 0x02000001}));
  g_MissionWork->frame_counter = 11;
  g_MissionWork->phase2_counter = 10;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  EXPECT_EQ(started, (std::vector<u32>{0x02000000, 0x02000001, 0x02000002, 0x02000004}));
  EXPECT_EQ(stopped, (std::vector<s32>{100, 101}));
  g_MissionWork->phase2_counter = 11;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  EXPECT_EQ(moved.size(), 4u);  // at frame 1 and now

  // Mission 16: class 203 switches S1 once (S4 latches); every unit moves S0 and S1 to itself.
  mission(16);
  started.clear(), moved.clear();
  const Unit other = add_unit({.class_id = 77});
  u.rec->class_record->class_id = 203;
  for (s32 i = 0; i < kMissionSoundChannels; ++i) *g_MissionSoundChannels[i] = -1;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  EXPECT_EQ(started, (std::vector<u32>{0x02000000, 0x02000002}));
  EXPECT_EQ(ch(4), 1);
  Entity_UpdateMissionSounds(g(), other.obj, other.rec);
  ASSERT_EQ(moved.size(), 6u);
  EXPECT_EQ(moved.back().second, other.obj.at(&CombatUnit::pos).addr());

  // Mission 2: the lift moves all five.
  mission(2);
  moved.clear();
  u.rec->class_record->class_id = 180;
  Entity_UpdateMissionSounds(g(), u.obj, u.rec);
  EXPECT_EQ(moved.size(), 5u);
}

TEST_F(SpecialUnits, Class228DrawsAgainAndCollapsesItsNodes) {
  s8 byte340 = 1;
  m.fake(Config_GetByte340, [&](Game, ConfigP) -> s8 { return byte340; });
  m.fake(Camera_GetActive, [](Game) { return ObjectP(kSpecialCamera); });
  auto& draws = m.fake(Model_DrawObject);
  m.fake(Obj_BuildMatrix);
  m.fake(Model_FindNode, [this](Game, ObjectP, Ptr<const char> name) -> s32 {
    const std::string n = m.peek_str(name.addr());
    return n == "A" ? 0 : n == "B" ? 1 : -1;
  });
  m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32 n) { return MtxP(kSpecialNodes + 64 * static_cast<u32>(n)); });
  m.poke_str(k_Class228NodeA.addr(), "A");
  m.poke_str(k_Class228NodeB.addr(), "B");
  m.poke_str(k_Class228NodeC.addr(), "C");  // a node the model lacks
  auto fill = [](u32 addr) {
    for (u32 i = 0; i < 16; ++i) *Ptr<f32>(addr + 4 * i) = static_cast<f32>(i + 1);
  };
  fill(kSpecialNodes), fill(kSpecialNodes + 64);
  g_ViewState->farLayer = 100.0f;
  ObjectP(kSpecialCamera)->pos = Vec4{0, 0, 50, 0};
  u.obj->pos = Vec4{0, 0, 0, 0};

  u.rec->class_record->class_id = 228;
  Npc_DrawClass228(g(), u.obj, u.rec);
  u.obj->pos = Vec4{0, 0, 200, 0};
  Npc_DrawClass228(g(), u.obj, u.rec);
  ASSERT_EQ(draws.count(), 2u);
  EXPECT_EQ(std::get<2>(draws[0]), 3u);
  EXPECT_EQ(std::get<2>(draws[1]), 2u);

  // Set 2 (flag 0x40 clear): node B collapses, the missing node C is skipped.
  Npc_PoseClass228Nodes(g(), u.obj, u.rec);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(m.peek<f32>(kSpecialNodes + 64 + 4 * i), 0.0f) << i;
  EXPECT_EQ(m.peek<f32>(kSpecialNodes + 64 + 48), 13.0f);  // the translation row stays
  EXPECT_EQ(m.peek<f32>(kSpecialNodes), 1.0f);
  u.rec->flags |= 0x40;
  Npc_PoseClass228Nodes(g(), u.obj, u.rec);
  EXPECT_EQ(m.peek<f32>(kSpecialNodes), 0.0f);
  // A frame whose draw found no room for the model's matrices gives none: nothing is written
  // (the matrix would be at guest address 0).
  m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32) { return MtxP{}; });
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(i, 0x5a5a5a5a);
  Npc_PoseClass228Nodes(g(), u.obj, u.rec);
  for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(m.peek<u32>(i), 0x5a5a5a5au) << i;

  // Another class, or the configuration byte not 1: nothing.
  fill(kSpecialNodes);
  byte340 = 0;
  Npc_PoseClass228Nodes(g(), u.obj, u.rec);
  Npc_DrawClass228(g(), u.obj, u.rec);
  byte340 = 1;
  u.rec->class_record->class_id = 229;
  Npc_PoseClass228Nodes(g(), u.obj, u.rec);
  EXPECT_EQ(m.peek<f32>(kSpecialNodes), 1.0f);
  EXPECT_EQ(draws.count(), 2u);
}

TEST_F(SpecialUnits, ScaleAxesScalesTheThreeAxisRows) {
  const MtxP mtx(kSpecialNodes);
  for (u32 i = 0; i < 16; ++i) *Ptr<f32>(kSpecialNodes + 4 * i) = 1.0f;
  const Vec4P scale(kSpecialNodes + 0x100);
  *scale = Vec4{2, 3, 4, 5};
  Mtx_ScaleAxes(g(), mtx, scale);
  const f32 want[4] = {2, 3, 4, 1};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(m.peek<f32>(kSpecialNodes + 4 * i), want[i / 4]) << i;
}

TEST_F(SpecialUnits, TheMarkedUnitLaunchesOnceBeforeTheMarkExpires) {
  auto& launches = m.fake(Wpn_LaunchAt);
  m.plant(k_LaunchOffsetX, 10.0f);
  m.plant(k_LaunchOffsetY, 20.0f);
  u.obj->pos = Vec4{1, 2, 3, 0};
  u.rec->action_flags = 0x40;
  // Slot 1 holds a class-85 unit that is never taken; slot 9's is out of play; slot 10's is.
  const Unit s1 = add_unit_at(1, {.class_id = 85});
  const Unit s9 = add_unit_at(9, {.class_id = 85, .state = REC_DESTROYED});
  const Unit s10 = add_unit_at(10, {.class_id = 85});
  s10.obj->pos = Vec4{7, 8, 9, 0};
  for (s32 t = 0; t < 125; ++t) {
    Unit_LaunchAtSlots(g(), u.obj, u.rec);
    Unit_TickMarkTimer(g(), u.obj, u.rec);
  }
  ASSERT_EQ(launches.count(), 1u);
  const auto& [owner, from, to, frames, weapon, vanish] = launches[0];
  EXPECT_FALSE(owner);
  EXPECT_EQ(from, s10.obj.at(&CombatUnit::pos));
  EXPECT_EQ(frames, 1200);
  EXPECT_EQ(weapon, 98);
  EXPECT_EQ(vanish, 1);
  EXPECT_EQ(started, std::vector<u32>{0x0200000d});
  EXPECT_EQ(u.rec->action_flags, 0u);
  EXPECT_EQ(u.rec->timed_shots, 0);

  // Without a class-85 unit in play the launch starts at the unit itself.
  g_EntitySlots[10]->record = RecordP{};
  u.rec->action_flags = 0x40;
  u.rec->timed_shots = 119;
  m.fake(Wpn_LaunchAt, [this](Game, ObjectP, Vec4P from, Vec4P to, s16, s8, u8) {
    EXPECT_EQ(from, u.obj.at(&CombatUnit::pos));
    EXPECT_TRUE(vec_bits({11, 22, 3, 0}, *to));
  });
  Unit_LaunchAtSlots(g(), u.obj, u.rec);
  // A timer written beyond the mark's life expires it.
  u.rec->timed_shots = 500;
  Unit_TickMarkTimer(g(), u.obj, u.rec);
  EXPECT_EQ(u.rec->action_flags, 0u);
  (void)s1, (void)s9;
}

TEST(SpecialUnitsRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Npc_Class180LiftStep), FUNCTION_AT(Npc_Class180Attitude),
                       FUNCTION_AT(Entity_UpdateMissionSounds), FUNCTION_AT(Npc_DrawClass228),
                       FUNCTION_AT(Npc_PoseClass228Nodes), FUNCTION_AT(Mtx_ScaleAxes), FUNCTION_AT(Unit_LaunchAtSlots),
                       FUNCTION_AT(Unit_TickMarkTimer)});
  expect_data_at({{0x08a9ede8, "g_LiftRiseTable", 4},
                  {0x08a9edec, "g_LiftSinkTable", 4},
                  {0x08a9ee10, "g_MissionSoundChannels", 20},
                  {0x08a9ee30, "g_LiftAttitudeOffset", 16},
                  {0x08a9ee40, "g_LiftSavedRoll", 4},
                  {0x08a462c8, "k_LiftEndPhasePitch", 4},
                  {0x08a462cc, "k_MissionSoundParam", 4},
                  {0x08a46208, "k_Class228NodeA", 0},
                  {0x08a46210, "k_Class228NodeB", 0},
                  {0x08a46218, "k_Class228NodeC", 0},
                  {0x08a46250, "k_LaunchOffsetX", 4},
                  {0x08a46254, "k_LaunchOffsetY", 4}});
}

}  // namespace
