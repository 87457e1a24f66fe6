// The player aircraft object's handler: dispatch, creation, the flight pass, hits, the second
// per-frame pass, destruction and the position query.
#include <cmath>

#include "tests/game/player/player_fixture.h"

namespace {

using namespace player_mem;

// Sends messages to the player's handler and checks both the order of the calls it makes and the
// state it leaves in the object, the aircraft block and the work block. The flight pass is covered
// by a table of cases, each giving a starting state and the full expected trace, built from a
// common head and one of a few tails. The other tests plant a record or a few flags, send one
// message and read the results back. Several keep sending without clearing anything, because the
// state left by one frame is what the next frame acts on.
class PlayerObject : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    m.plant(k_PlayerFarFromCamera, 1000.0f);
    m.plant(k_PlayerGroundPitchDecay, 0.25f);
    m.plant(k_PlayerMeterFull, 100.0f);
    m.plant(k_PlayerMeterDecay, 3.0f);
    m.plant(k_PlayerDamageThreshold, 0.8f);
    m.plant(k_PlayerMeterPerDamage, 0.5f);
    m.plant(k_PlayerHitFlashTime, 45.0f);
  }
  // A hit record of kind and damage from the partner object as attacker (or none).
  HitRecordP hit_record(s16 kind, s16 damage, bool attacker = true) {
    // Every record is built at the same guest address, so a new one overwrites the last; read the
    // results of a hit before building the next.
    HitRecordP h(kRecord);
    *h = HitRecord{};
    h->kind = kind;
    h->damage = damage;
    h->attacker = ObjectP(attacker ? kPartner : 0);
    // The slot is filled in even when the record names no attacker, so an expected -1 comes from
    // the null attacker and not from an empty slot.
    ObjectP(kPartner)->entity_slot = 7;
    return h;
  }
  s16 hp() const { return ObjectP(kPlayer)->hit_points; }
};

TEST_F(PlayerObject, MessagesOutsideTheTableAndNoActionEntriesCallNothing) {
  // Indexes 32, 33 and 255 lie past the end of the table, and the last two messages have entries
  // that do nothing. Both kinds must return without a call.
  for (u8 msg : {u8{32}, u8{33}, u8{255}, u8{MSG_STEP}, u8{MSG_CLASS31}}) send(msg);
  EXPECT_TRUE(m.trace.empty());
}

TEST_F(PlayerObject, ATableWordNamingNoBodyTraps) {
  // The planted word matches no known function body, so the dispatch stops the program with the
  // message checked below. EXPECT_DEATH runs the send in a child process, so the test run itself
  // goes on.
  m.poke<u32>(g_PlayerMsgTable[5].addr(), 0x08867b48);
  EXPECT_DEATH(send(5), "UNKNOWN INDIRECT TARGET 08867b48 from 08867adc");
}

TEST_F(PlayerObject, CreationRunsItsStepsInOrderOnAClearedBlock) {
  // A non-zero fill makes any byte that creation forgets to clear show up; zeroed memory would
  // hide it.
  guest_fill(b.addr(), 0xAA, sizeof(PlayerAircraft), sizeof(PlayerAircraft));
  guest_fill(g_PlayerSlotRecords.addr, 0xAA, 24, 24);
  guest_fill(g_PlayerMatrix.addr, 0xAA, 64, 64);
  *g_PlayerTransform = ObjectP(0);
  // Given to the object before creation so that it can be recognised as the third argument of
  // Player_ResetState.
  player->user_word = 0x09300000;
  cfg().aircraft = 12;
  cfg().colour = 2;
  *g_PlayerBlendTable = 0;
  // Stands in for what a load leaves behind: the row pointer and a blend table address, written
  // after the block was cleared. The later steps receive both values.
  auto& load = m.fake(Aircraft_Load, [](Game, ObjectP, AircraftP a, s32) {
    a->live_row_ptr = a.at(&PlayerAircraft::live_row);
    a->blend_table = 0x09400000;
    return 1;
  });
  auto& reset = m.fake(Player_ResetState);
  auto& shape = m.fake(Aircraft_BuildHitShape);
  auto& configure = m.fake(Player_ConfigureObject);
  auto& model = m.fake(Player_SetupModel);
  auto& init = m.fake(Player_InitWork);
  m.trace.clear();

  send(kMsgCreate);

  EXPECT_EQ(m.trace,
            (Trace{"Player_InitWork", "Aircraft_Load", "Player_ResetState", "Aircraft_BuildHitShape",
                   "Player_ConfigureObject", "Player_SetupModel", "Player_SpawnPods", "Aircraft_FindMountLocators"}));
  EXPECT_EQ(*g_PlayerTransform, player);
  EXPECT_EQ(init[0], std::make_tuple(w, 1));
  EXPECT_EQ(load[0], std::make_tuple(player, b, 12));
  EXPECT_EQ(reset[0], std::make_tuple(player, b, 0x09300000u));
  EXPECT_EQ(std::get<2>(shape[0]), b.at(&PlayerAircraft::live_row));
  EXPECT_EQ(configure[0], std::make_tuple(player, 0x1001u, 0x200040u, 1u, 2u));
  // The blend table is the one the fake load wrote, so the model must be set up after the load.
  EXPECT_EQ(model[0], std::make_tuple(player, 0x09400000u, 12, 2, u8{1}));
  // Cleared before the load: what the fake load did not write is 0.
  EXPECT_EQ(b->state_flags, 0u);
  // The fake load does not touch this field, so 0 in place of the 0xAA fill shows that the block
  // was cleared.
  EXPECT_EQ(b->mission_table, 0u);
  for (s32 i = 0; i < 24; ++i) EXPECT_EQ(m.peek<u8>(g_PlayerSlotRecords.addr + i), 0) << i;
  // The matrix held the fill too, so all sixteen elements are checked for the identity and not
  // just the diagonal.
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 4; ++c) EXPECT_EQ(g_PlayerMatrix->m[r][c], r == c ? 1.0f : 0.0f);
}

// ---- the flight pass ------------------------------------------------------------------------
const Trace kDeathAndCamera{"Player_UpdateDeath", "Camera_GetActive"};
// The calls of a pass that goes on to fly. A destroyed aircraft, or one outside and far from the
// camera, stops after the first two and only updates its model.
const Trace kHead{"Player_UpdateDeath", "Camera_GetActive", "Player_UpdateStatus", "Player_UpdateLost",
                  "Aircraft_CheckAreaBounds"};

// Joins the pieces in the order given, so an expected trace reads in the order of the pass.
Trace concat(std::initializer_list<Trace> parts) {
  Trace t;
  for (const Trace& p : parts) t.insert(t.end(), p.begin(), p.end());
  return t;
}

// One row of the flight table: the state before the message and every call expected from it.
struct FlightCase {
  const char* name;
  s8 mode;
  s8 assisted;
  u32 state;
  // Below 0 counts as under the sea and crashes even when the sweep reports nothing.
  f32 y;  // player position y
  // Compared with the planted far distance of 1000, so 2000 is far and 0 is near.
  f32 x;  // player position x (the camera is at the origin)
  // The fake sweep's answer: 0 is clear, 1 is a crash, 2 is a bounce that still moves the
  // aircraft.
  s32 sweep;
  u8 ground_phase;
  Trace expected;
};

const Trace kNormalTail{"Aircraft_PitchAxis",         "Aircraft_YawAxis",          "Aircraft_RollAxis",
                        "Aircraft_SpeedEnvelope",     "Aircraft_ControlAuthority", "Player_SpeedIntegrator",
                        "Aircraft_IntegrateAttitude", "Aircraft_SweepProbes",      "Aircraft_MoveStep",
                        "Aircraft_FlowAlign",         "Aircraft_BankTurn",         "Aircraft_AnimateControls",
                        "Aircraft_UpdateModel",       "Aircraft_FireGun",          "Aircraft_UpdateMounts",
                        "Aircraft_FireWeapon",        "Aircraft_ReloadRacks",      "Obj_GridUpdate"};
// Differs from the normal tail in three places: one assisted call replaces yaw and roll, the
// attitude is integrated by the assisted variant, and a matrix is built after the flow step.
const Trace kAssistedTail{"Aircraft_PitchAxis",     "Aircraft_AssistedAxes",
                          "Aircraft_SpeedEnvelope", "Aircraft_ControlAuthority",
                          "Player_SpeedIntegrator", "Aircraft_IntegrateAttitudeAssisted",
                          "Aircraft_SweepProbes",   "Aircraft_MoveStep",
                          "Aircraft_FlowAlign",     "Mtx_FromPosRot",
                          "Aircraft_BankTurn",      "Aircraft_AnimateControls",
                          "Aircraft_UpdateModel",   "Aircraft_FireGun",
                          "Aircraft_UpdateMounts",  "Aircraft_FireWeapon",
                          "Aircraft_ReloadRacks",   "Obj_GridUpdate"};
// A crash drops the move step and nothing else: animation, weapons and the grid update still run
// in that frame.
Trace crash_tail(bool assisted) {
  Trace t = assisted ? kAssistedTail : kNormalTail;
  std::erase(t, std::string("Aircraft_MoveStep"));
  return t;
}

// The rows copy the traces defined above while the program starts up. Objects in one source file
// are initialised in order, so this table has to stay below them.
const FlightCase kFlightCases[] = {
    {"normal", 0, 0, 0, 500.0f, 0.0f, 0, 0, concat({kHead, {"Ctrl_Update"}, kNormalTail})},
    {"assisted", 0, 1, 0, 500.0f, 0.0f, 0, 0, concat({kHead, {"Ctrl_Update"}, kAssistedTail})},
    {"destroyed", 0, 0, PLS_DESTROYED, 500.0f, 0.0f, 0, 0, concat({kDeathAndCamera, {"Aircraft_UpdateModel"}})},
    {"outside and far", 0, 0, PLS_OUTSIDE_OUTER, 500.0f, 2000.0f, 0, 0,
     concat({kDeathAndCamera, {"Aircraft_UpdateModel"}})},
    {"outside and near: levelled", 0, 0, PLS_OUTSIDE_OUTER, 500.0f, 0.0f, 0, 0,
     concat({kHead, {"Ctrl_Update", "Aircraft_LevelAttitude"}, kNormalTail})},
    {"input locked", 0, 0, PLS_INPUT_LOCKED, 500.0f, 0.0f, 0, 0,
     concat({kHead, {"Ctrl_Update", "Aircraft_LevelAttitude"}, kNormalTail})},
    {"crash by the sweep", 0, 0, 0, 500.0f, 0.0f, 1, 0, concat({kHead, {"Ctrl_Update"}, crash_tail(false)})},
    {"bounce", 0, 0, 0, 500.0f, 0.0f, 2, 0, concat({kHead, {"Ctrl_Update"}, kNormalTail})},
    {"crash below the sea", 0, 1, 0, -1.0f, 0.0f, 0, 0, concat({kHead, {"Ctrl_Update"}, crash_tail(true)})},
    {"mode 1 flies the chain", 1, 0, PLS_ON_GROUND, 500.0f, 0.0f, 0, 0, concat({kHead, {"Ctrl_Update"}, kNormalTail})},
    {"mode 2 taxi", 2, 0, PLS_ON_GROUND, 500.0f, 0.0f, 0, 0,
     concat({kHead, {"Ctrl_Update", "Aircraft_UpdateMounts", "Aircraft_TaxiStep"}})},
    {"mode 5 roll-out", 5, 0, PLS_ON_GROUND, 500.0f, 0.0f, 0, 1,
     concat({kHead, {"Ctrl_Update", "Aircraft_UpdateMounts", "Aircraft_FlightStepAlt"}})},
    {"mode 3 airborne", 3, 0, 0, 500.0f, 0.0f, 0, 0, concat({kHead, {"Ctrl_Update"}, kNormalTail})},
};

// GoogleTest finds this by argument type and prints the case name on a failure instead of the raw
// bytes of the struct.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class FlightPass : public PlayerObject, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(FlightPass, RunsItsStepsInOrder) {
  const FlightCase& c = GetParam();
  // Faked so that the call appears in the trace; the assisted tail expects it.
  m.fake(Mtx_FromPosRot);
  ObjectP(kCamera)->pos = Vec4{0, 0, 0, 0};
  cfg().flight_mode = static_cast<u8>(c.mode);
  cfg().control_options[0] = static_cast<u8>(c.assisted);
  b->state_flags = c.state;
  player->pos = Vec4{c.x, c.y, 0.0f, 1.0f};
  sweep = c.sweep;
  w->ground_phase = c.ground_phase;
  // Whatever the setup recorded is dropped, because the comparison covers the whole trace.
  m.trace.clear();

  send(kMsgFlight);

  EXPECT_EQ(m.trace, c.expected);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "mode 2 taxi"
// becomes mode_2_taxi. Two case names must not become equal this way.
INSTANTIATE_TEST_SUITE_P(Player, FlightPass, ::testing::ValuesIn(kFlightCases), [](const auto& info) {
  std::string n = info.param.name;
  // The cast to unsigned char matters because isalnum is undefined for negative char values.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Both causes of a crash have to leave the same state, so the checks run once for each.
TEST_F(PlayerObject, ACrashZeroesHitPointsSpeedAndAttackerAndClearsTheOuterFlag) {
  for (const bool below_sea : {false, true}) {
    SCOPED_TRACE(below_sea ? "below the sea" : "sweep");
    // The loss is reported to the match statistics, which is why the test plays in multiplayer.
    cfg().play_mode = PLAYMODE_MULTIPLAYER;
    b->state_flags = PLS_OUTSIDE_OUTER;
    b->airspeed = 9.0f;
    b->last_attacker_slot = 4;
    player->hit_points = 60;
    player->pos = Vec4{0.0f, below_sea ? -0.5f : 100.0f, 0.0f, 1.0f};
    sweep = below_sea ? 0 : 1;
    // Set anew in each pass, so the expected count of 1 belongs to that pass alone.
    auto& lost = m.fake(NetStats_OnPlayerLost);
    send(kMsgFlight);
    EXPECT_EQ(hp(), 0);
    EXPECT_EQ(b->airspeed, 0.0f);
    EXPECT_EQ(b->last_attacker_slot, -1);
    EXPECT_EQ(b->state_flags & PLS_OUTSIDE_OUTER, 0u);
    EXPECT_EQ(lost.count(), 1u);
  }
}

TEST_F(PlayerObject, FlowAlignGetsTheBlockAndACopyOfTheMatrix) {
  Mtx_Identity(g(), g_PlayerMatrix.ptr());
  // An unusual value in the last row marks the player's matrix; finding 42 at another address
  // shows a filled copy and not a blank one.
  g_PlayerMatrix->m[3][1] = 42.0f;
  Mtx seen{};
  m.fake(Aircraft_FlowAlign, [&](Game, AircraftP a, PlRowP r, MtxP mx) {
    EXPECT_EQ(a, b);
    EXPECT_EQ(r, b.at(&PlayerAircraft::live_row));
    EXPECT_NE(mx.addr(), g_PlayerMatrix.addr);
    // The matrix is copied out during the call, so the checks after the send do not depend on the
    // handler's copy still being there.
    seen = *mx;
  });
  player->pos.y = 100.0f;
  send(kMsgFlight);
  EXPECT_EQ(seen.m[3][1], 42.0f);
  EXPECT_EQ(seen.m[0][0], 1.0f);
}

TEST_F(PlayerObject, TheGroundStepStoresItsLowByteAndCopiesTheGroundPitch) {
  cfg().flight_mode = 4;
  b->state_flags = PLS_ON_GROUND;
  // On the ground this value is copied whole into reticle_progress, giving the 0.3 that the
  // airborne half starts from.
  b->live_row.centred_stick_deg = 0.3f;
  b->landing_sound_timer = 2;
  // Wider than the byte it is stored in: 0x1FF leaves 0xFF in ground_phase.
  ground_step = 0x1FF;
  send(kMsgFlight);
  EXPECT_EQ(w->ground_phase, 0xFF);
  EXPECT_EQ(b->reticle_progress, 0.3f);
  EXPECT_EQ(b->landing_sound_timer, 1);

  // In the air the ground pitch decays.
  b->state_flags = 0;
  player->pos.y = 100.0f;
  send(kMsgFlight);
  // One airborne pass takes away the planted quarter: 0.3 times 0.75 is 0.225, compared with a
  // float tolerance because the product is not exact.
  EXPECT_FLOAT_EQ(b->reticle_progress, 0.225f);
}

TEST_F(PlayerObject, TheFlightPassClearsTheLockBitsAndSetsTheModelKind) {
  // Bits 0xC0000 are set on top of 0x1234. The pass clears those two and must leave the lower bits
  // alone.
  player->frame_flags = 0x000C1234;
  player->model_kind = 0;
  player->pos.y = 100.0f;
  send(kMsgFlight);
  EXPECT_EQ(player->frame_flags, 0x1234u);
  EXPECT_EQ(player->model_kind, 1);
}

// ---- hits -----------------------------------------------------------------------------------------
TEST_F(PlayerObject, TheThresholdFlagMarksOnlyTheHitThatCrossesIt) {
  // From 100 to 70 the hit points pass the threshold, so the extra event is raised. The second hit
  // starts beyond it and raises only the hit event.
  send(kMsgHit, hit_record(5, 30).addr());
  EXPECT_EQ(hp(), 70);
  EXPECT_EQ(b->sound_events, PLE_HIT | PLE_THRESHOLD);
  b->sound_events = 0;
  send(kMsgHit, hit_record(5, 10).addr());
  EXPECT_EQ(hp(), 60);
  EXPECT_EQ(b->sound_events, PLE_HIT);
}

TEST_F(PlayerObject, AHitMarksTheBlockAndTheObject) {
  // The half is an integer division, 121 / 2 = 60, so 70 - 9 = 61 is still above it and bit 0x4000
  // stays clear.
  b->max_hp = 121;  // half is 60, truncated
  player->hit_points = 70;
  HitRecordP h = hit_record(5, 9);
  send(kMsgHit, h.addr());
  EXPECT_EQ(hp(), 61);
  EXPECT_EQ(player->frame_flags, 0x2000u);  // hit, not yet below half
  EXPECT_EQ(h->result, 1u);
  EXPECT_EQ(b->state_flags, PLS_HIT_FLASH);
  EXPECT_EQ(b->hit_flash, 45.0f);

  // 61 - 2 = 59 is below the half of 60, so 0x4000 joins the hit bit 0x2000.
  send(kMsgHit, hit_record(5, 2).addr());
  EXPECT_EQ(player->frame_flags, 0x6000u);

  // No damage: no hit bit and no result.
  player->frame_flags = 0;
  // The hit points are still 59, so the low mark is set again without any damage, while the hit
  // bit and the record's result need damage above 0.
  h = hit_record(5, 0);
  send(kMsgHit, h.addr());
  EXPECT_EQ(player->frame_flags, 0x4000u);
  EXPECT_EQ(h->result, 0u);
}

TEST_F(PlayerObject, AKillingHitRecordsTheAttackerOnlyFromPositiveHitPoints) {
  cfg().play_mode = PLAYMODE_MULTIPLAYER;
  auto& damaged = m.fake(NetStats_OnPlayerDamaged);
  player->hit_points = 20;
  HitRecordP h = hit_record(5, 50);
  send(kMsgHit, h.addr());
  EXPECT_EQ(hp(), 0);
  EXPECT_EQ(b->last_attacker_slot, 7);
  // The handler writes back into the record: 50 was asked, only 20 was left to take, and the
  // caller reads 20. The statistics get the amount taken, the slot and the amount asked.
  EXPECT_EQ(h->damage, 20);  // the damage actually taken
  EXPECT_EQ(damaged[0], std::make_tuple(20, 7, 50));

  // At 0 the hit is taken (hp is not below 0) but the attacker stays.
  b->last_attacker_slot = 3;
  // At 0 hit points the hit still goes through and is reported with 0 taken, but the slot of
  // whoever made the kill is not replaced.
  h = hit_record(5, 10, false);
  send(kMsgHit, h.addr());
  EXPECT_EQ(b->last_attacker_slot, 3);
  EXPECT_EQ(h->damage, 0);
  EXPECT_EQ(std::get<1>(damaged[1]), -1);

  // Without an attacker a kill records -1.
  player->hit_points = 5;
  send(kMsgHit, hit_record(5, 10, false).addr());
  EXPECT_EQ(b->last_attacker_slot, -1);
}

TEST_F(PlayerObject, AHitOnNegativeHitPointsIsIgnored) {
  // Below 0 the hit returns early: the record keeps its 30, and no event, flag or call results.
  player->hit_points = -1;
  HitRecordP h = hit_record(5, 30);
  send(kMsgHit, h.addr());
  EXPECT_EQ(hp(), -1);
  EXPECT_EQ(h->damage, 30);
  EXPECT_EQ(b->sound_events, 0u);
  EXPECT_EQ(b->state_flags, 0u);
  EXPECT_TRUE(m.trace.empty());
}

TEST_F(PlayerObject, TheHitKindChoosesTheSoundEvent) {
  auto& replay = m.fake(Replay_PlaySound);
  cfg().view_mode = 3;
  // Kinds 96 and 97 raise the blast event, -1 the other event and the positive kind 1 the plain
  // hit event; 0, -2 and -3 raise none.
  const struct {
    s16 kind;
    u32 events;
  } cases[] = {{96, PLE_HIT_BLAST}, {97, PLE_HIT_BLAST}, {-1, PLE_HIT_OTHER}, {-2, 0}, {1, PLE_HIT}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Restored for each case, so the loss of 1 never reaches the damage threshold and cannot add
    // its event to the expected ones.
    player->hit_points = 100;
    b->sound_events = 0;
    send(kMsgHit, hit_record(c.kind, 1).addr());
    EXPECT_EQ(b->sound_events, c.events);
  }
  // Across all seven cases just one replay sound is made, and the view mode of 3 is passed along
  // with it.
  ASSERT_EQ(replay.count(), 1u);
  EXPECT_EQ(replay[0], std::make_tuple(0x3000005eu, player.at(&GameObject::pos), Vec4P(0), player.at(&GameObject::rot2),
                                       s8{3}, 0.0f, 0.0f));
}

TEST_F(PlayerObject, HitsFillTheMeterOfWeapon29WhileItHasRounds) {
  b->special_weapon_row = kMeterWeaponRow;
  b->weapon_ammo[1] = 1;
  // Damage 8 at the planted 0.5 adds 4, so the meter goes from 10 to 14 and the new value is also
  // sent to the gauge.
  w->meter = 10.0f;
  send(kMsgHit, hit_record(5, 8).addr());
  EXPECT_EQ(w->meter, 14.0f);
  ASSERT_EQ(meter->count(), 1u);
  EXPECT_EQ(std::get<0>((*meter)[0]), 14.0f);

  // With this counter non-zero the same hit adds nothing, although the weapon still has a round.
  special_counter = 1;
  send(kMsgHit, hit_record(5, 8).addr());
  EXPECT_EQ(w->meter, 14.0f);
}

// ---- the second pass ----------------------------------------------------------------------------
TEST_F(PlayerObject, Weapon29IsCutOffInMission12) {
  b->special_weapon_row = kMeterWeaponRow;
  b->weapon_ammo[1] = 3;
  mode_counter = 12;
  g_MissionWork->flags = MISSIONF_METER_CUT_OFF;
  // Slots 2 to 5 get handles, but only those of 2 and 4 resolve to an object, so the state change
  // is expected twice while all four slots are cleared.
  for (s32 i = 2; i <= 5; ++i) b->weapon_handles[i] = 0x5000u + static_cast<u32>(i);
  handles[0x5002] = kRacks;
  handles[0x5004] = kRacks + 0x140;
  auto& set_state = m.fake(Obj_SetState);
  // A meter at the planted full value of 100 costs the aircraft its hit points in this same pass.
  w->meter = 100.0f;  // full: the aircraft is lost

  send(kMsgSecond);

  EXPECT_EQ(b->weapon_ammo[1], 0);
  ASSERT_EQ(set_state.count(), 2u);
  EXPECT_EQ(set_state[0], std::make_tuple(ObjectP(kRacks), u8{2}));
  EXPECT_EQ(set_state[1], std::make_tuple(ObjectP(kRacks + 0x140), u8{2}));
  for (s32 i = 2; i <= 5; ++i) {
    // A released handle keeps its low 12 bits: 0x5002 becomes 2, which equals the slot number
    // because of the handles chosen above.
    EXPECT_EQ(b->weapon_handles[i], static_cast<u32>(i)) << i;
    EXPECT_EQ(b->weapon_obj_state[i], -2) << i;
  }
  EXPECT_EQ(w->radio_latch, 0x600);
  EXPECT_EQ(m.trace.front(), "Aircraft_LockOn");
  EXPECT_NE(std::find(m.trace.begin(), m.trace.end(), "Aircraft_UpdateMeter"), m.trace.end());
  EXPECT_EQ(hp(), 0);
}

TEST_F(PlayerObject, AnEmptyMeterWeaponDecaysTheGaugeToZero) {
  b->special_weapon_row = kMeterWeaponRow;
  w->meter = 7.0f;
  std::vector<f32> shown;
  for (s32 frame = 0; frame < 5; ++frame) send(kMsgSecond);
  for (const auto& c : meter->calls) shown.push_back(std::get<0>(c));
  // From 7 the gauge falls by 3 a frame. It shows -2 once, because the meter is brought back to 0
  // only on the following frame.
  EXPECT_EQ(shown, (std::vector<f32>{4.0f, 1.0f, -2.0f, 0.0f, 0.0f}));
}

// The trace is never cleared between the sends, so the counts add up: still 0 after the first two,
// and 1 after the ordinary frame.
TEST_F(PlayerObject, TheSecondPassRunsTheLockOnOnlyInOrdinaryPlay) {
  *g_ObjRunMode = 1;
  send(kMsgSecond);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "Aircraft_LockOn"), 0);
  *g_ObjRunMode = 0;
  cfg().flight_mode = 2;
  send(kMsgSecond);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "Aircraft_LockOn"), 0);
  cfg().flight_mode = 0;
  send(kMsgSecond);
  EXPECT_EQ(std::count(m.trace.begin(), m.trace.end(), "Aircraft_LockOn"), 1);
}

TEST_F(PlayerObject, TheSoundTailWaitsForItsConditions) {
  const Trace sounds{"Player_CheckRadioEvents", "Aircraft_WarningSounds", "Aircraft_UpdateEffects"};
  // Leaves out the calls that are not part of the sound tail and empties the trace, so each use
  // reports only the frames since the last one.
  const auto tail = [&] {
    Trace t;
    for (const std::string& s : m.trace)
      if (s != "Aircraft_LockOn" && s != "Fade_GetFlags" && s != "Mission_GetElapsedFrames") t.push_back(s);
    m.trace.clear();
    return t;
  };
  auto& sfx = m.fake(Sfx_Trigger);
  // The first pass copies this number to the work block's sound_bank and does nothing more with
  // sound.
  cfg().byte325 = 9;
  b->sound_events = PLE_STATUS_RAN;
  m.trace.clear();

  send(kMsgSecond);  // the first frame only takes the sound bank
  EXPECT_EQ(w->sound_bank, 9);
  EXPECT_EQ(tail(), Trace{});
  send(kMsgSecond);  // the loop starts once, the steps run
  EXPECT_EQ(tail(), concat({{"Sfx_Trigger"}, sounds}));
  EXPECT_EQ(w->engine_loop_started, 1);
  EXPECT_EQ(std::get<1>(sfx[0]), 0x3100004du);
  send(kMsgSecond);
  EXPECT_EQ(tail(), sounds);
  // The status step raises this event when it runs, so without it the sound steps are skipped, and
  // the sounds already playing are not stopped.
  b->sound_events = 0;  // no status step this frame
  send(kMsgSecond);
  EXPECT_EQ(tail(), Trace{});

  b->sound_events = PLE_STATUS_RAN;
  // A fade in progress or lost hit points stop everything that plays, where the later conditions
  // only keep the tail silent.
  for (const auto& stop :
       std::initializer_list<std::function<void()>>{[&] { fade = 1; }, [&] { player->hit_points = 0; }}) {
    // Both conditions are put back before each entry, so every stop is caused by one change alone.
    fade = kFadeShown;
    player->hit_points = 100;
    stop();
    send(kMsgSecond);
    EXPECT_EQ(tail(), Trace{"Player_StopAllSounds"});
  }
  fade = kFadeShown;
  player->hit_points = 100;
  for (const auto& quiet : std::initializer_list<std::function<void()>>{
           [&] { cfg().byte337 = 2; }, [&] { elapsed = 0; }, [&] { *g_ObjRunMode = 1; }}) {
    cfg().byte337 = 0;
    elapsed = 100;
    *g_ObjRunMode = 0;
    quiet();
    send(kMsgSecond);
    EXPECT_EQ(tail(), Trace{});
  }
  *g_ObjRunMode = 0;
  cfg().play_mode = PLAYMODE_MULTIPLAYER;
  send(kMsgSecond);
  // No second engine loop is triggered after the stops above, since engine_loop_started is still
  // set; multiplayer adds its scoring call at the end.
  EXPECT_EQ(tail(), concat({sounds, {"NetStats_PlayerFrameScoring"}}));
}

TEST_F(PlayerObject, DestroyStopsTheSoundsAndForgetsThePlayer) {
  send(kMsgDestroy);
  EXPECT_EQ(m.trace, Trace{"Player_StopAllSounds"});
  // Creation stores the object here, and destruction takes it back to null so that later readers
  // find no player.
  EXPECT_EQ(*g_PlayerTransform, ObjectP(0));
}

TEST_F(PlayerObject, ThePositionQueryGivesThePositionAndThePointAheadOfTheNose) {
  player->pos = Vec4{10.0f, 20.0f, 30.0f, 1.0f};
  Mtx_Identity(g(), g_PlayerMatrix.ptr());
  Ptr<PlayerPosQuery> q(kRecord);
  q->position = Vec4P(kVectors);
  // A Vec4 takes 16 bytes, so the second vector starts right after the first and the two answers
  // do not overlap.
  q->ahead = Vec4P(kVectors + 16);
  send(kMsgPosition, q.addr());
  EXPECT_EQ(Vec4P(kVectors)->z, 30.0f);
  const Vec4 ahead = *Vec4P(kVectors + 16);
  EXPECT_EQ(ahead.x, 10.0f);
  EXPECT_EQ(ahead.y, 20.0f);
  // Forward is negative z: with the identity matrix the point ahead lies 1 unit from the position,
  // 30 - 1 = 29.
  EXPECT_EQ(ahead.z, 29.0f);
}

}  // namespace
