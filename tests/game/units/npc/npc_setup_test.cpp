/*
 * Exercises the routines that bind an aircraft to its mission data, switch its flying mode, reset
 * its manoeuvre state and pass the attack claim between aircraft. The tests first fill the fields
 * with values that differ from the expected result, so a write that is left out shows up, and then
 * read the guest records back after the call. Aircraft come from the fixture as handles to an
 * object, a unit record and flight data. The claim tests also share the fixture's claim_slot and
 * nearest_slot, which must be set before each query.
 */
#include "tests/game/units/npc/npc_fixture.h"

namespace {

class NpcSetup : public NpcTest {};

TEST_F(NpcSetup, InitFlightBindsThePlacementAndStartsAtCruise) {
  Aircraft a = aircraft();
  // Placement 9 names instance row 4, whose parameter row 6 names class record 7.
  const s32 index = 9;
  Ptr<MissionPlacement> p = g_MissionObjTables->placements + index;
  p->type = PLACE_AIRCRAFT;
  p->instance_row = 4;
  Ptr<UnitTypeInstance> inst = g_MissionObjTables->instances[0] + 4;
  *inst = UnitTypeInstance{};
  inst->param_row = 6;
  // 255 and 1 differ, so swapping the two levels on the way to the flight data would fail below.
  inst->attack_level = 255;
  inst->evasion_level = 1;
  // Level 0 is a real level and must resolve to a record, while 255 must resolve to none.
  inst->weapon_level1 = 0;
  inst->weapon_level2 = 255;
  Ptr<AircraftParamRow> row = Ptr<AircraftParamRow>(g_MissionNpcTables->param_rows[0]) + 6;
  *row = AircraftParamRow{};
  row->common.class_index = 7;
  row->common.level_kind1 = 2;
  row->common.level_row1 = 3;
  row->cruise_speed = 17.5f;
  auto& init_record = m.fake(Unit_InitRecord);
  auto& mission_record = m.fake(Entity_InitMissionRecord);
  // Stale values from here to attack_substate: each must be overwritten, because zeroed memory
  // would hide a missing reset.
  a.flight->step_descriptor = 0x1234;
  a.flight->speed_mode = NPC_SPEED_MAX;
  a.flight->ai_mode = NPC_MODE_EVADE;
  a.flight->pitch_authority = 40;
  a.flight->yaw_step_limit = 3.0f;
  a.flight->cone_counter = 12;
  a.rec->attack_substate = 2;

  Npc_InitFlight(g(), a.obj, a.rec, a.flight, g_MissionObjTables.ptr(), index);
  EXPECT_EQ(a.rec->placement, p);
  EXPECT_EQ(a.rec->instance, inst);
  EXPECT_EQ(a.flight->param_row, row);
  EXPECT_EQ(a.rec->param_row.addr(), row.addr());
  EXPECT_EQ(a.rec->class_record, g_MissionNpcTables->classes + 7);
  // Despite its name, the field holds the guest address of the flight data, not a slot number.
  EXPECT_EQ(a.rec->owner_slot, a.flight.addr());
  EXPECT_EQ(a.flight->step_descriptor, 0u);
  EXPECT_EQ(a.flight->cone_counter, 0);
  EXPECT_EQ(a.flight->attack_level, 255);  // never attacks
  EXPECT_EQ(a.flight->evasion_level, 1);
  EXPECT_EQ(a.rec->weapon1.level, 0);
  // Level rows hold four records each, so row 3, level 0 is record 3 * 4 + 0 = 12 of section 2.
  // The size table starts at kind 1, hence index 1 for kind 2.
  EXPECT_EQ(a.rec->weapon1.record, level_section(2) + (3 * 4 + 0) * kLevelRecordSize[1]);
  EXPECT_EQ(a.rec->weapon2.level, 255);
  EXPECT_EQ(a.rec->weapon2.record, 0u);
  // Both weapons are initialised, even weapon 2 with its record of 0.
  ASSERT_EQ(mission_record.count(), 2u);
  EXPECT_EQ(std::get<0>(mission_record[0]), a.rec.at(&UnitRecord::weapon1));
  EXPECT_EQ(std::get<0>(mission_record[1]), a.rec.at(&UnitRecord::weapon2));
  ASSERT_EQ(init_record.count(), 1u);
  EXPECT_EQ(std::get<2>(init_record[0]), index);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE);
  EXPECT_EQ(a.rec->attack_substate, 0);
  EXPECT_EQ(a.rec->speed, 17.5f);
  EXPECT_EQ(a.flight->pitch_authority, 0);
  EXPECT_EQ(a.flight->yaw_step_limit, 0.0f);
}

TEST_F(NpcSetup, SetModeRestoresTheScaleAndRestartsTheAttackEvenForTheSameMode) {
  Aircraft a = aircraft();
  m.plant(k_NpcAxisScale, 0.75f);
  a.flight->ai_mode = NPC_MODE_ATTACK;
  a.flight->axis_scale = Vec4{2.0f, 3.0f, 4.0f, 5.0f};
  a.rec->attack_substate = 2;
  a.rec->attack_timer = 44;
  // The mode is already NPC_MODE_ATTACK. An early return for an unchanged mode would leave
  // substate 2 and timer 44 behind.
  Npc_SetMode(g(), a.rec, a.flight, NPC_MODE_ATTACK);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ATTACK);
  // x, y and z take the planted constant, and w becomes 0 instead of keeping its 5.
  EXPECT_TRUE(vec_bits(Vec4{0.75f, 0.75f, 0.75f, 0.0f}, a.flight->axis_scale));
  EXPECT_EQ(a.rec->attack_substate, 0);
  EXPECT_EQ(a.rec->attack_timer, 0);
}

TEST_F(NpcSetup, ResetManeuverClearsTheSequenceStateOnly) {
  Aircraft a = aircraft();
  a.flight->sequence_phase = 3;
  a.flight->cone_counter = 40;
  a.flight->attack_level = 2;
  a.flight->step_timer = 9;
  a.flight->sequence_timer = 8;
  for (s32 i = 0; i < 4; ++i) a.flight->step_params[i] = 1.5f;
  Npc_ResetManeuver(g(), a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 0);
  EXPECT_EQ(a.flight->cone_counter, 0);
  EXPECT_EQ(a.flight->step_timer, 0);
  EXPECT_EQ(a.flight->sequence_timer, 0);
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(a.flight->step_params[i], 0.0f);
  // Guards against clearing the flight data wholesale: the attack level comes from the placement
  // and has to outlast a manoeuvre.
  EXPECT_EQ(a.flight->attack_level, 2);
}

TEST_F(NpcSetup, TheClaimGoesToTheFreeOrToTheNearestWhenTheHolderAllowsIt) {
  Aircraft holder = aircraft();
  Aircraft me = aircraft();
  // A missing or destroyed holder is enough for a yes. Against a running holder the asker must be
  // the nearest and the holder must carry ACTF_HANDOVER_ALLOWED.
  const struct {
    const char* what;
    s32 claim;
    u8 holder_state;
    u32 holder_flags;
    s32 nearest;
    s32 result;
    u32 holder_after;
  } cases[] = {
      {"no holder", kNoSlot, REC_RUNNING, ACTF_CLAIM | ACTF_HANDOVER_ALLOWED, me.slot, 1,
       ACTF_CLAIM | ACTF_HANDOVER_ALLOWED},
      {"holder gone", holder.slot, REC_DESTROYED, ACTF_CLAIM | ACTF_HANDOVER_ALLOWED, me.slot, 1,
       ACTF_CLAIM | ACTF_HANDOVER_ALLOWED},
      {"hand-over asked", holder.slot, REC_RUNNING, ACTF_CLAIM | ACTF_HANDOVER_ALLOWED, me.slot, 1,
       ACTF_CLAIM | ACTF_HANDOVER_ALLOWED | ACTF_HANDOVER_REQUESTED},
      {"not the nearest", holder.slot, REC_RUNNING, ACTF_CLAIM | ACTF_HANDOVER_ALLOWED, holder.slot, 0,
       ACTF_CLAIM | ACTF_HANDOVER_ALLOWED},
      {"holder keeps it", holder.slot, REC_RUNNING, ACTF_CLAIM, me.slot, 0, ACTF_CLAIM},
  };
  for (const auto& c : cases) {
    claim_slot = c.claim;
    nearest_slot = c.nearest;
    holder.rec->state = c.holder_state;
    holder.rec->action_flags = c.holder_flags;
    EXPECT_EQ(Npc_MayClaim(g(), me.obj, me.rec), c.result) << c.what;
    // The query can write: a yes against a running holder adds ACTF_HANDOVER_REQUESTED to that
    // holder, yet leaves its ACTF_CLAIM set. The other outcomes leave its flags alone.
    EXPECT_EQ(holder.rec->action_flags, c.holder_after) << c.what;
  }
}

TEST_F(NpcSetup, TakeClaimMarksTheUnitAndTellsTheFocusEntity) {
  Aircraft a = aircraft();
  a.rec->action_flags = 0x100;
  a.flight->cone_counter = 5;
  Npc_TakeClaim(g(), a.obj, a.rec, a.flight);
  // The unrelated bit 0x100 survives, so the claim is OR-ed in.
  EXPECT_EQ(a.rec->action_flags, 0x100u | ACTF_CLAIM);
  EXPECT_EQ(claim_slot, a.slot);
  EXPECT_EQ(a.flight->cone_counter, 0);
}

TEST_F(NpcSetup, HoldSpeedTakesOnlyLiveAircraft) {
  Aircraft a = aircraft();
  Npc_HoldSpeed(g(), as_object(a.obj), 12.5f);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);
  EXPECT_EQ(a.rec->speed, 12.5f);

  // A ground unit with the same fields, and a wreck, keep theirs.
  Aircraft ground = aircraft();
  ground.rec->placement->type = 4;
  Aircraft wreck = aircraft({.state = REC_DESTROYED});
  // The list copies only the handles, so the checks still read the guest records that the call
  // could have changed.
  for (const Aircraft& u : {ground, wreck}) {
    Npc_HoldSpeed(g(), as_object(u.obj), 12.5f);
    EXPECT_EQ(u.flight->speed_mode, NPC_SPEED_CRUISE);
    EXPECT_EQ(u.rec->speed, npc::kCruise);
  }
}

TEST_F(NpcSetup, SmallRoutinesOfTheFile) {
  const Vec4P v(unit_life::kTemp);
  *v = Vec4{1.0f, -2.0f, 3.0f, 4.0f};
  // Scales in place and returns the pointer it was given; w is scaled too.
  EXPECT_EQ(Vec4_MulByRatio(g(), v, 4.0f), v);  // 8 / 4 = 2
  EXPECT_TRUE(vec_bits(Vec4{2.0f, -4.0f, 6.0f, 8.0f}, *v));

  g_Config->byte335 = 0xff;
  // The byte is read as signed, so 0xff comes back as -1 and not 255.
  EXPECT_EQ(Config_GetByte335(g(), g_Config.ptr()), -1);

  g_Config->kills_air = 0xffff;
  g_Config->kills_gun = 7;
  Config_AddAirKill(g(), g_Config.ptr());
  Config_AddGunKill(g(), g_Config.ptr());
  // The counter is 16 bits wide and wraps, 65535 + 1 = 0, with no stop at the top.
  EXPECT_EQ(g_Config->kills_air, 0);
  EXPECT_EQ(g_Config->kills_gun, 8);
}

}  // namespace
