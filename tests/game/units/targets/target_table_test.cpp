// The target table and its registry: spawning by row, the pool running out, the target's own
// animation, the missions' rules, the replay's save and restore, the event scenes' services.
#include "tests/game/units/targets/targets_fixture.h"
#include "tests/support/registration.h"

namespace {

using TargetTable = TargetTest;

TEST_F(TargetTable, RowsBelowTheCountSpawnAndAreRegistered) {
  EXPECT_EQ(Target_Count(g()), 3);
  // The fixture's table claims 3 rows, so row 2 is the last one below the count.
  const ObjectP last = spawn(2, 7);
  ASSERT_TRUE(last);
  EXPECT_EQ(*g_TargetHandles[2], Obj_ToHandle(g(), objects(), last));
  EXPECT_EQ(last->handler.addr(), Target_Handler.addr);
  EXPECT_EQ(target_work(last)->row, 2);
  EXPECT_EQ(target_work(last)->placement, 7);
  EXPECT_EQ(last->subtype & 0xFFF, 5);

  // Not below the count; past the registry's 48 rows even when the table claims more; negative.
  plant_table(50);
  // Taken after the first spawn, so that any object left behind by a refused spawn would show as a
  // difference.
  const u32 live_before = objects()->live_count;
  // The count is now 50, so 48 and 49 are below it and only the registry's own size can turn them
  // away; 50 fails the count itself.
  for (s32 n : {50, 48, 49, -1}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(spawn(n));
  }
  EXPECT_EQ(objects()->live_count, live_before);
  EXPECT_EQ(*g_TargetHandlesBackup[0], 0u);  // nothing written past the 48 handles
  // Row 47 is the last that fits both limits, which shows that the refusals above don't start one
  // row too early.
  EXPECT_TRUE(spawn(47));
  EXPECT_NE(*g_TargetHandles[47], 0u);

  // No table: no count, no target.
  m.fake(Terrain_GetTargetTable);
  EXPECT_EQ(Target_Count(g()), 0);
  EXPECT_FALSE(spawn(0));
}

TEST_F(TargetTable, APoolWithoutRoomRegistersNothing) {
  // In mission 9 a spawned row 0 takes the collider slot, so the empty collider list below proves
  // that the mission rules don't run after a failed spawn.
  g_Config->mission = 9;
  m.fake(Obj_SpawnClass);
  EXPECT_FALSE(spawn(0));
  EXPECT_EQ(*g_TargetHandles[0], 0u);
  EXPECT_EQ(colliders->count(), 0u);
  EXPECT_TRUE(anim_names.empty());
}

TEST_F(TargetTable, ARowWithItsAnimationStartsBoundWithSixtyHitPoints) {
  rows_with_anim = {2};
  const ObjectP animated = spawn(2);
  // The resource name is built from the row number with two digits, so row 2 asks for "tgt02".
  EXPECT_EQ(anim_names.back(), "tgt02");
  ASSERT_EQ(binds->count(), 1u);
  EXPECT_EQ(std::get<0>((*binds)[0]).addr(), animated.addr() + 80);
  EXPECT_EQ(std::get<1>((*binds)[0]), tgt_mem::kAnimData);
  EXPECT_EQ(std::get<2>((*binds)[0]), 0.0f);
  EXPECT_EQ(target_work(animated)->anim_state, TGT_ANIM_BOUND);
  EXPECT_EQ(animated->hit_points, 60);

  // Raises the count from 3 to 5 so that row 3 can spawn; the rest of the table is planted again
  // unchanged.
  plant_table(5);
  const ObjectP still = spawn(3);
  // The name is asked for here too, but the fake finds no such resource: the target stays unbound
  // and gets no hit points.
  EXPECT_EQ(anim_names.back(), "tgt03");
  EXPECT_EQ(target_work(still)->anim_state, TGT_ANIM_NONE);
  EXPECT_EQ(still->hit_points, 0);
  EXPECT_EQ(still->anim_chain, 0u);
}

TEST_F(TargetTable, MissionRulesApplyOnlyInMissions) {
  g_Config->mission = 30;
  const ObjectP kept_out = spawn(2);  // no rule for row 2
  EXPECT_EQ(as_unit(kept_out)->unit_flags & UNITF_NO_GRID_QUERY, 0u);
  // Row 8 needs a count above 8, and the fixture's default is 3.
  plant_table(10);
  EXPECT_NE(as_unit(spawn(8))->unit_flags & UNITF_NO_GRID_QUERY, 0u);
  const ObjectP collider = spawn(1);
  ASSERT_EQ(colliders->count(), 1u);
  EXPECT_EQ(std::get<0>((*colliders)[0]), collider);

  // Mission 9: rows 0, 2, 3 and 6 each take the collider slot; the last one keeps it.
  g_Config->mission = 9;
  std::vector<ObjectP> spawned;
  for (s32 n : {0, 2, 3, 6, 5}) spawned.push_back(spawn(n));
  ASSERT_EQ(colliders->count(), 5u);
  // One call came from mission 30 and four from rows 0, 2, 3 and 6, which makes five. Index 4 is
  // therefore row 6, the fourth spawned here, and row 5, spawned last, made no call.
  EXPECT_EQ(std::get<0>((*colliders)[4]), spawned[3]);

  // Outside the missions (the mode byte set) no rule applies.
  g_Config->mode_choice = 1;
  g_Config->mission = 30;
  EXPECT_EQ(as_unit(spawn(8))->unit_flags & UNITF_NO_GRID_QUERY, 0u);
  // Row 1 took the collider slot in this mission above; with the mode byte set the number of calls
  // stays at five.
  spawn(1);
  EXPECT_EQ(colliders->count(), 5u);
}

TEST_F(TargetTable, TheReplayRestoresTheLiveRegistry) {
  const ObjectP live_target = spawn(1);
  // Has to come before the second spawn, because both spawns use row 1 and the later one
  // overwrites its handle.
  Target_SaveTable(g());
  const ObjectP replayed = spawn(1, -1);
  EXPECT_EQ(*g_TargetHandles[1], Obj_ToHandle(g(), objects(), replayed));
  EXPECT_EQ(target_work(replayed)->placement, -1);
  Target_RestoreTable(g());
  EXPECT_EQ(*g_TargetHandles[1], Obj_ToHandle(g(), objects(), live_target));
}

TEST_F(TargetTable, SceneServicesAnswerZeroForAGoneTarget) {
  const ObjectP o = spawn(2);
  EXPECT_EQ(Target_SceneBindAnim(g(), 2, 0x5000, 1.5f), 1);
  EXPECT_EQ(std::get<2>((*binds)[0]), 1.5f);
  anim_result = 0x10;
  EXPECT_EQ(Target_SceneAnimStep(g(), 2, 1.0f), 1);
  // 0x0F is not zero and yet doesn't count as the end, so a plain test for a non-zero result would
  // fail here.
  anim_result = 0x0F;
  EXPECT_EQ(Target_SceneAnimStep(g(), 2, 1.0f), 0);

  // Destroyed: the stale handle finds nothing, so the scene's wait never sees an end.
  Obj_SetState(g(), o, OBJ_DYING);
  VLM_Obj_SendMessage(g(), objects(), ObjectP{}, MSG_STEP, 0);
  // Set back to the value that answered 1 above, so that the 0 below can only come from the
  // missing target.
  anim_result = 0x10;
  EXPECT_EQ(Target_SceneAnimStep(g(), 2, 1.0f), 0);
  EXPECT_EQ(Target_SceneBindAnim(g(), 2, 0x5000, 0.0f), 0);
  // The one bind is the earlier successful call; the refused one never reached the animation.
  EXPECT_EQ(binds->count(), 1u);
  EXPECT_EQ(Target_SceneAnimStep(g(), 48, 1.0f), 0);
  EXPECT_EQ(Target_SceneAnimStep(g(), -1, 1.0f), 0);
}

TEST(TargetRegistration, EveryFunctionAndDatumIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Target_Count),
                       FUNCTION_AT(Target_SpawnFromTable),
                       FUNCTION_AT(Target_SaveTable),
                       FUNCTION_AT(Target_RestoreTable),
                       FUNCTION_AT(Target_SceneBindAnim),
                       FUNCTION_AT(Target_SceneAnimStep),
                       FUNCTION_AT(Target_Handler),
                       FUNCTION_AT(Target_BuildParts),
                       FUNCTION_AT(Config_AddGroundKill),
                       FUNCTION_AT(Target_CollideSegment),
                       FUNCTION_AT(Target_CollideRegistered),
                       FUNCTION_AT(Target_SurfaceHeight),
                       FUNCTION_AT(Target_SegmentBox),
                       FUNCTION_AT(Mtx_RotateVec3),
                       FUNCTION_AT(Target_CellChanged),
                       FUNCTION_AT(Target_GetRow),
                       FUNCTION_AT(Target_CountParts),
                       FUNCTION_AT(Target_PartPos),
                       FUNCTION_AT(Target_PartStateAddr),
                       FUNCTION_AT(Target_ExtraStateAddr),
                       FUNCTION_AT(Target_ReplayUpdateParts),
                       FUNCTION_AT(Target_BeginModelSet),
                       FUNCTION_AT(Target_CallModelList),
                       FUNCTION_AT(Target_EndModelSet),
                       FUNCTION_AT(Target_BeginDirectDraw),
                       FUNCTION_AT(Target_DrawPartGeometry)});
  // 192 bytes are 48 handles of 4 bytes, and 0x08a8ebb4 + 192 is 0x08a8ec74, so the backup starts
  // right after the registry. A write to handle 48 would land in backup entry 0, the entry the row
  // test checks for zero.
  expect_data_at({{0x08a8ebb4, "g_TargetHandles", 192},
                  {0x08a8ec74, "g_TargetHandlesBackup", 192},
                  {0x08a8eb1c, "g_TargetModelSet", 44},
                  {0x08a8ed38, "g_TargetBoxNormalsReady", 1},
                  {0x08a8ed40, "g_TargetBoxNormals", 96},
                  {0x08a44168, "k_TargetAnimNameFormat", 0},
                  {0x08a44174, "k_TargetPointW", 4},
                  {0x08a44184, "g_TargetHandlerTable", 112},
                  {0x08a4424c, "k_TargetReplayPointW", 4},
                  {0x08a53fe0, "k_TargetFuseTable", 40}});
}

}  // namespace
