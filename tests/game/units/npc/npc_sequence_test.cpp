// The NPC aircraft's attack and evasion sequences: the random choice of a step from the
// mission's tables, the delay, the end by duration or by a vanished reason with the lock-on
// report, and each step routine through its phases. The jump tables are planted in code order;
// the turn and speed steps are not run: a test zeroes the turn still pending where the aircraft
// would have flown it.
#include <array>

#include "tests/game/units/npc/npc_fixture.h"

namespace {

// The mission's sequence tables.
constexpr u32 kSteps = units_mem::kScratch + 0x50000;
// Each table gets 0x1000 bytes of its own, so the highest indices used here, such as step 67, stay
// clear of the table that follows.
constexpr u32 kChoices = kSteps + 0x1000;
constexpr u32 kAttackRows = kSteps + 0x2000;
constexpr u32 kEvasionRows = kSteps + 0x3000;
constexpr u32 kLevelRows = kSteps + 0x4000;

// Blocks of the image's jump tables, in code order.
constexpr u32 kStepBlocks = 0x088e3f00;
// Only the order and distinctness of these addresses matter to the dispatch, but the two death
// tests also spell some of them out: 0x088e3f00 + 8 * 0x40 = 088e4100, and the first block here,
// 088e5800. Moving a base means changing those messages too.
constexpr u32 kLevelBankPullBlocks = 0x088e5800;
constexpr u32 kBankPullBlocks = 0x088e5c00;

// SetUp plants these values, and most expectations are computed from the same names. A band ends
// on its limit: 4000 itself already counts as middle and 2000 as near.
constexpr f32 kFarBand = 4000.0f, kMiddleBand = 2000.0f, kSeqSpeed = 0.5f;
constexpr f32 kLevelFlightDiv = 4.0f, kLevelOutScale = 0.125f, kLevelOutYaw = 0.75f;
// kBankYaw serves twice in the bank turn: as the yaw axis scale at set-up, and as the upper limit
// of the variant 2 factor, whose lower limit is kBankMin.
constexpr f32 kSequenceBankScale = 0.01f, kBankC = 0.25f, kBankYaw = 0.5f, kBankSpeedDiv = 8.0f, kBankRollDiv = 2.0f,
              kBankMin = -0.25f, kBankPull = 0.3f;
constexpr f32 kToPitchBank = 0.02f, kToPitchC = 0.5f, kToPitchYaw = 0.6f, kToPitchTarget = 0.7f;
// The two end values must lie on either side of 0 and be smaller in size than the first roll of
// 1.5 - 0.3 = 1.2, or the roll-pull test would leave phase 4 at the wrong update.
constexpr f32 kRollR = 1.5f, kRollRate = 3.0f, kRollEnd0 = -0.1f, kRollEnd1 = 0.1f;
// kLbpWindow has to stay between the two pitches the test flies, 0.19 (level enough) and 0.5 (not
// level).
constexpr f32 kLbpBank = 0.03f, kLbpC = 0.5f, kLbpWindow = 0.2f, kLbpLead = 10.0f, kLbpYaw = 0.9f, kLbpPitch = 0.4f;
constexpr f32 kBpBank = 0.04f, kBpC = 0.25f, kBpYaw = 0.8f, kBpPitch = 0.6f;
constexpr f32 kReverseP = 0.9f, kReverseA = 1.25f, kReverseB = 1.75f;
constexpr f32 kRandomPitch = 0.35f;
constexpr f32 kRandomRolls[4] = {0.1f, -0.2f, 0.3f, -0.4f};

class NpcSequence : public NpcTest {
 protected:
  // Set in the constructor because googletest calls SetUp afterwards, so NpcTest::SetUp already
  // sees the flag cleared.
  NpcSequence() { fake_ai_modes = false; }
  void SetUp() override {
    NpcTest::SetUp();
    g_MissionSeqTables->steps = Ptr<NpcStepDescriptor>(kSteps);
    g_MissionSeqTables->choices = Ptr<NpcAttackChoice>(kChoices);
    g_MissionSeqTables->attack_rows = Ptr<NpcAttackRow>(kAttackRows);
    g_MissionSeqTables->evasion_rows = Ptr<NpcEvasionRow>(kEvasionRows);
    g_MissionSeqTables->level_rows = Ptr<NpcLevelRow>(kLevelRows);
    // One entry for each kind 0 to 8, 0x40 apart and rising, so entry i holds the i-th block in
    // code order. Both properties count: the routine is found from the order of the addresses, and
    // a duplicate makes the dispatch trap.
    for (u32 i = 0; i < 9; ++i) *g_NpcSeqStepTable[i] = kStepBlocks + 0x40 * i;
    // Entry 0 belongs to phase 3, the set-up, so the seven entries cover phases 3 to 9. The table
    // below covers phases 3 to 7 in the same way.
    for (u32 i = 0; i < 7; ++i) *g_NpcLevelBankPullTable[i] = kLevelBankPullBlocks + 0x20 * i;
    for (u32 i = 0; i < 5; ++i) *g_NpcBankPullTable[i] = kBankPullBlocks + 0x20 * i;
    const std::pair<const ImageConst<f32>*, f32> constants[] = {
        {&k_NpcSeqFarDistance, kFarBand},
        {&k_NpcSeqMiddleDistance, kMiddleBand},
        {&k_NpcSeqSpeedScale, kSeqSpeed},
        {&k_NpcLevelFlightSpeedDivisor, kLevelFlightDiv},
        {&k_NpcLevelOutScale, kLevelOutScale},
        {&k_NpcLevelOutYawScale, kLevelOutYaw},
        {&k_NpcBankTurnBankScale, kSequenceBankScale},
        {&k_NpcBankTurnScale, kBankC},
        {&k_NpcBankTurnYawScale, kBankYaw},
        {&k_NpcBankTurnSpeedDivisor, kBankSpeedDiv},
        {&k_NpcBankTurnRollDivisor, kBankRollDiv},
        {&k_NpcBankTurnFactorMin, kBankMin},
        {&k_NpcBankTurnPull, kBankPull},
        {&k_NpcBankToPitchBankScale, kToPitchBank},
        {&k_NpcBankToPitchScale, kToPitchC},
        {&k_NpcBankToPitchYawScale, kToPitchYaw},
        {&k_NpcBankToPitchTarget, kToPitchTarget},
        {&k_NpcRollPullRoll, kRollR},
        {&k_NpcRollPullRate, kRollRate},
        {&k_NpcRollPullEnd0, kRollEnd0},
        {&k_NpcRollPullEnd1, kRollEnd1},
        {&k_NpcLevelBankPullBankScale, kLbpBank},
        {&k_NpcLevelBankPullScale, kLbpC},
        {&k_NpcLevelBankPullWindow, kLbpWindow},
        {&k_NpcLevelBankPullLead, kLbpLead},
        {&k_NpcLevelBankPullYawScale, kLbpYaw},
        {&k_NpcLevelBankPullPitch, kLbpPitch},
        {&k_NpcBankPullBankScale, kBpBank},
        {&k_NpcBankPullScale, kBpC},
        {&k_NpcBankPullYawScale, kBpYaw},
        {&k_NpcBankPullPitch, kBpPitch},
        {&k_NpcPullReversePitch, kReverseP},
        {&k_NpcPullReverseScaleA, kReverseA},
        {&k_NpcPullReverseScaleB, kReverseB},
        {&k_NpcRandomPullPitch, kRandomPitch},
    };
    for (const auto& [c, v] : constants) m.plant(*c, v);
    for (s32 i = 0; i < 4; ++i) *g_NpcRandomPullRolls[i] = kRandomRolls[i];
    // The steering is faked so that the level-bank-pull test can count its calls, and the
    // aircraft's state changes only through the step routine.
    steer = &m.fake(Entity_SteerToPoint);
    // The event record is copied during the call, because the fake receives only its address and
    // the memory there need not keep its contents afterwards.
    radio = &m.fake(Radio_OnUnitEvent, [this](Game, s32, u32 e) { events.push_back(m.peek<UnitEventRecord>(e)); });
    m.trace.clear();
  }

  Ptr<NpcStepDescriptor> step(s32 i) const { return Ptr<NpcStepDescriptor>(kSteps) + i; }
  // The meaning of the four parameters depends on the step routine. Level flight reads p2 as its
  // duration, whereas the bank turn takes p2 as the bank, p4 as the roll scale, p6 as the pitch
  // scale and p8 as the duration.
  Ptr<NpcStepDescriptor> descriptor(s32 i, u8 kind, u8 variant, s16 p2, s16 p4 = 0, s16 p6 = 0, s16 p8 = 0,
                                    s16 speed = 0) {
    *step(i) = NpcStepDescriptor{kind, variant, {p2, p4, p6, p8}, speed};
    return step(i);
  }
  // Level row 0: attack rows by level 0..3 and evasion rows by level 0..3.
  void levels(std::array<s8, 4> attack, std::array<s8, 4> evasion) {
    // Only row 0 is written, so the tests need the fixture to leave the mission's level row at 0.
    Ptr<NpcLevelRow> l(kLevelRows);
    for (s32 i = 0; i < 4; ++i) {
      l->attack_rows[i] = attack[i];
      l->evasion_rows[i] = evasion[i];
    }
  }
  Ptr<NpcAttackRow> attack_row(s32 i) const { return Ptr<NpcAttackRow>(kAttackRows) + i; }
  Ptr<NpcEvasionRow> evasion_row(s32 i) const { return Ptr<NpcEvasionRow>(kEvasionRows) + i; }
  Ptr<NpcAttackChoice> choice(s32 i) const { return Ptr<NpcAttackChoice>(kChoices) + i; }
  // Writes the leading entries and leaves the rest as they were. The list must not be longer than
  // N, as nothing checks it.
  template <size_t N>
  static void fill(u8 (&steps)[N], u8 (&thresholds)[N], std::initializer_list<std::pair<u8, u8>> rows) {
    size_t k = 0;
    for (const auto& [s, t] : rows) {
      steps[k] = s;
      thresholds[k++] = t;
    }
  }
  // The mission frame that gives aircraft a the roll r.
  void roll(const Aircraft& a, s32 r) { g_MissionWork->frame_counter = static_cast<u32>(1000 + r - a.slot); }

  // The rotation shows up throughout the expectations: levelling the wings asks for a turn of -0.3
  // and levelling the pitch for -0.1. The claim flag is set so that tests can see it survive the
  // delay and go when the sequence ends.
  Aircraft flyer() {
    Aircraft a = aircraft();
    a.obj->rotation = Vec4{0.1f, 0.2f, 0.3f, 0.0f};
    a.rec->action_flags = ACTF_CLAIM;
    return a;
  }
  // With updates at 0 nothing runs, which the delay test relies on for its shortest delay.
  void seq(const Aircraft& a, s32 kind, s32 updates = 1) {
    for (s32 i = 0; i < updates; ++i) Npc_RunSequence(g(), a.obj, a.rec, a.flight, kind);
  }
  // Drives a step routine from phase 3 with descriptor d.
  void start(const Aircraft& a, Ptr<NpcStepDescriptor> d) {
    // The routine's next call is then its set-up, whatever the previous step left behind. Pending
    // turn, axis scales and speed are not reset, so a test that reuses an aircraft carries them
    // over.
    a.flight->step_descriptor = d.addr();
    a.flight->sequence_phase = NPC_SEQ_STEP;
  }

  FakeCalls<UnitP, RecordP, Ptr<u32>, Vec4P>* steer = nullptr;
  FakeCalls<s32, u32>* radio = nullptr;
  std::vector<UnitEventRecord> events;
};

TEST_F(NpcSequence, TheRollPicksTheFirstStepBelowItsThresholdByBand) {
  // A fresh aircraft at attack level 0 is thus sent to attack row 1, and evasion level 2 to
  // evasion row 2, so a level used directly as a row number would fail the attack cases.
  levels({1, 0, 0, 0}, {0, 0, 2, 0});
  *attack_row(1) = NpcAttackRow{5, 100, 3, 0, 4, 5};  // far 3, near 4, middle 5
  // The step number tells which choice and entry produced it: 31 is choice 3, entry 1. A roll of
  // 37 fails 37 < 20 and passes 37 < 50, hence entry 1; a roll of 99 fails even 99 < 99 and picks
  // nothing.
  for (const s32 t : {3, 4, 5})
    fill(choice(t)->steps, choice(t)->thresholds,
         {{static_cast<u8>(10 * t), 20}, {static_cast<u8>(10 * t + 1), 50}, {static_cast<u8>(10 * t + 2), 99}});
  // Step 41 is the one picked by the speed check after the loop: the near band with a roll of 25
  // takes entry 1 of choice 4. Its speed factor is 6.
  descriptor(41, 1, 0, 0, 0, 0, 0, 6);
  const struct {
    f32 distance;
    s32 roll;
    s32 picked;  // -1: the previous descriptor stays
  } cases[] = {
      {kFarBand + 1.0f, 37, 31}, {kFarBand, 37, 51},    {kMiddleBand + 1.0f, 0, 50},
      {kMiddleBand, 20, 41},     {kMiddleBand, 98, 42}, {kMiddleBand, 99, -1},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer();
    a.obj->player_distance = c.distance;
    // A descriptor that no choice lists is planted first, so that "nothing picked" can be told
    // from a pick.
    a.flight->step_descriptor = step(7).addr();
    // The frame becomes 1000 + r - slot. With the slot added back that is 1000 + r, whose last two
    // digits are r, so the result does not depend on the slot the fixture hands out.
    roll(a, c.roll);
    seq(a, NPC_SEQ_ATTACK);
    const u32 want = c.picked < 0 ? step(7).addr() : step(c.picked).addr();
    EXPECT_EQ(a.flight->step_descriptor, want) << c.distance << " " << c.roll;
    EXPECT_EQ(a.flight->attack_row, attack_row(1).addr());
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_DELAY);
    EXPECT_EQ(a.flight->sequence_timer, 5);
    // Choosing already asks for level wings, by turning back the roll of 0.3, before the delay
    // starts.
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -0.3f, 0.0f}, a.rec->pending_turn));
    // This holds in the case without a pick too, because descriptor 7 is still in place. With no
    // descriptor at all the speed mode is left alone, as the step-kinds test shows.
    EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_HOLD);
  }
  // The speed: the descriptor's factor x cruise x the scale, in that order.
  Aircraft a = flyer();
  a.obj->player_distance = kMiddleBand;
  roll(a, 25);
  seq(a, NPC_SEQ_ATTACK);
  EXPECT_TRUE(same_bits(6.0f * npc::kCruise * kSeqSpeed, a.rec->speed));

  // Evasion: the row of the evasion level, eight steps.
  *evasion_row(2) = NpcEvasionRow{0, 50, {}, {}};
  fill(evasion_row(2)->steps, evasion_row(2)->thresholds,
       {{60, 10}, {61, 20}, {62, 30}, {63, 40}, {64, 50}, {65, 60}, {66, 70}, {67, 100}});
  Aircraft e = flyer();
  e.flight->evasion_level = 2;
  // 65 is not below 60 but is below 70, so the seventh entry, step 66, is taken.
  roll(e, 65);
  seq(e, NPC_SEQ_EVADE);
  EXPECT_EQ(e.flight->evasion_row, evasion_row(2).addr());
  EXPECT_EQ(e.flight->step_descriptor, step(66).addr());
}

TEST_F(NpcSequence, TheDelayRunsOnceAndTheNextStepStartsWithoutIt) {
  levels({0, 0, 0, 0}, {0, 0, 0, 0});
  // A threshold of 100 is above every roll from 0 to 99, so step 1 is chosen whatever the mission
  // frame.
  fill(choice(0)->steps, choice(0)->thresholds, {{1, 100}});
  descriptor(1, 1, 0, 2);  // level flight for 2 updates
  for (const s16 delay : {s16{0}, s16{3}}) {
    *attack_row(0) = NpcAttackRow{delay, 100, 0, 0, 0, 0};
    Aircraft a = flyer();
    // The lock-on is the reason for an attack sequence. Without it the sequence would end after
    // the first step instead of choosing again.
    a.obj->unit_flags |= UNITF_LOCKED_ON;
    seq(a, NPC_SEQ_ATTACK);
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_DELAY);
    const s32 waiting = delay > 1 ? delay : 1;  // a delay of 0 lasts one update
    // For a delay of 3 this runs two updates that still wait, and the third, below, moves on. For
    // a delay of 0 it runs none.
    seq(a, NPC_SEQ_ATTACK, waiting - 1);
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_DELAY) << delay;
    seq(a, NPC_SEQ_ATTACK);
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_STEP) << delay;
    // One timer serves both purposes: it holds the delay while waiting and is loaded with the
    // row's duration, here 100, when the delay is over.
    EXPECT_EQ(a.flight->sequence_timer, 100);
    // The hand-over is allowed only from the end of the delay; the claim made earlier stays.
    EXPECT_EQ(a.rec->action_flags, ACTF_CLAIM | ACTF_HANDOVER_ALLOWED);
    // The step: set-up, then two updates; the next update chooses at once.
    seq(a, NPC_SEQ_ATTACK, 3);
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_CHOOSE);
    // The set-up update counts toward the duration as well: 100 less three updates is 97.
    EXPECT_EQ(a.flight->sequence_timer, 97);
    seq(a, NPC_SEQ_ATTACK);
    EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_STEP);
    // Choosing the next step neither reloads the duration nor uses up an update of it.
    EXPECT_EQ(a.flight->sequence_timer, 97);
  }
}

TEST_F(NpcSequence, AVanishedReasonEndsTheSequenceOnlyBetweenSteps) {
  levels({0, 0, 0, 0}, {0, 0, 0, 0});
  *attack_row(0) = NpcAttackRow{0, 100, 0, 0, 0, 0};
  *evasion_row(0) = NpcEvasionRow{0, 100, {}, {}};
  fill(choice(0)->steps, choice(0)->thresholds, {{1, 100}});
  fill(evasion_row(0)->steps, evasion_row(0)->thresholds, {{1, 100}});
  // Three updates after the set-up: two in which the step must go on without its reason, and a
  // third that finishes it and ends the sequence in the same update.
  descriptor(1, 1, 0, 3);
  const struct {
    const char* what;
    s32 kind;
    u32 flags;     // the unit flags while the step runs
    u32 handover;  // action flags added while the step runs
  } cases[] = {
      {"missile gone", NPC_SEQ_EVADE, 0, 0},
      {"lock-on gone", NPC_SEQ_ATTACK, 0, 0},
      {"hand-over asked", NPC_SEQ_ATTACK, UNITF_LOCKED_ON, ACTF_HANDOVER_REQUESTED},
  };
  for (const auto& c : cases) {
    Aircraft a = flyer();
    // Each kind has its own reason: an incoming missile for evasion, the lock-on for attack. The
    // last case keeps the lock-on and ends by the hand-over request alone.
    a.obj->unit_flags |= c.kind == NPC_SEQ_EVADE ? UNITF_MISSILE_TARGET : UNITF_LOCKED_ON;
    a.flight->ai_mode = static_cast<u8>(c.kind);
    // Any value other than 1 would do, so that the 1 expected at the end must have been written by
    // the sequence.
    a.rec->step_phase = 2;
    seq(a, c.kind, 3);  // choose, delay, set-up
    a.obj->unit_flags = (a.obj->unit_flags & ~(UNITF_MISSILE_TARGET | UNITF_LOCKED_ON)) | c.flags;
    a.rec->action_flags |= c.handover;
    seq(a, c.kind, 2);
    EXPECT_EQ(a.flight->ai_mode, c.kind) << c.what;  // the step goes on
    seq(a, c.kind);
    EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE) << c.what;
    EXPECT_EQ(a.rec->step_phase, 1) << c.what;  // the route step restarts its set-up
    // The claim, the permission for a hand-over and the request are all dropped together.
    EXPECT_EQ(a.rec->action_flags, 0u) << c.what;
    EXPECT_EQ(a.flight->sequence_phase, 0);
    EXPECT_EQ(a.flight->sequence_timer, 0);
  }
  // With the reason still there, the duration alone ends it, in the middle of a step.
  attack_row(0)->duration = 2;
  Aircraft a = flyer();
  a.obj->unit_flags |= UNITF_LOCKED_ON;
  a.flight->ai_mode = NPC_MODE_ATTACK;
  seq(a, NPC_SEQ_ATTACK, 3);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ATTACK);
  // The duration of 2 is loaded at the end of the delay, falls to 1 in the set-up and to 0 here,
  // while the level flight still has updates left.
  seq(a, NPC_SEQ_ATTACK);
  EXPECT_EQ(a.flight->ai_mode, NPC_MODE_ROUTE);
}

TEST_F(NpcSequence, TheEndIsReportedWhenThePlayerIsLockedOnThisAircraft) {
  // With a duration of 1 the sequence ends in its third update, the set-up of the step, so the 5
  // updates of level flight are never flown.
  levels({0, 0, 0, 0}, {0, 0, 0, 0});
  *attack_row(0) = NpcAttackRow{0, 1, 0, 0, 0, 0};
  fill(choice(0)->steps, choice(0)->thresholds, {{1, 100}});
  descriptor(1, 1, 0, 5);
  // Both conditions are needed for a report: the aircraft is the lock target and its own locked-on
  // flag is set. The second and third cases each lack one.
  const struct {
    bool target;
    u32 flags;
    bool reported;
  } cases[] = {{true, UNITF_LOCKED_ON, true}, {true, 0, false}, {false, UNITF_LOCKED_ON, false}};
  for (const auto& c : cases) {
    Aircraft a = flyer();
    // A recognisable id, to prove that the event carries the class of this aircraft.
    a.rec->class_record->class_id = 77;
    a.obj->unit_flags |= c.flags;
    lock_target = c.target ? as_object(a.obj) : ObjectP{};
    radio->calls.clear();
    events.clear();
    seq(a, NPC_SEQ_ATTACK, 3);
    // An assertion that stops the test, since the lines below read the first recorded call and
    // event and must not run if there is none.
    ASSERT_EQ(radio->count(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(std::get<0>((*radio)[0]), 13);
      EXPECT_EQ(events[0].flags, UNITEV_SEQUENCE_ENDED);
      EXPECT_EQ(events[0].class_id, 77);
    }
  }
}

TEST_F(NpcSequence, StepKindsRunByTheTableAndAnUnknownCountTraps) {
  // Kinds above 8 pull at random; no step chosen idles and leaves the speed.
  levels({0, 0, 0, 0}, {0, 0, 0, 0});
  *attack_row(0) = NpcAttackRow{0, 100, 0, 0, 0, 0};
  // Choice 0 is not filled in this test, so no threshold lies above the roll and the descriptor
  // address stays 0.
  Aircraft a = flyer();
  a.flight->speed_mode = NPC_SPEED_MAX;
  a.rec->speed = 12.0f;
  // Choose, delay and two updates of the step phase. With no descriptor there is nothing to
  // finish, so the phase stays put until the duration runs out.
  seq(a, NPC_SEQ_ATTACK, 4);
  EXPECT_EQ(a.flight->step_descriptor, 0u);
  EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_MAX);
  EXPECT_EQ(a.rec->speed, 12.0f);
  EXPECT_EQ(a.flight->sequence_phase, NPC_SEQ_STEP);

  // Kind 200 lies outside the nine table entries and must not index them. The random pull shows by
  // its timer of 150.
  start(a, descriptor(3, 200, 0, 0));
  seq(a, NPC_SEQ_ATTACK);
  EXPECT_EQ(a.flight->step_timer, 150);
  EXPECT_EQ(a.flight->sequence_phase, 4);

  // The table's blocks map in code order: swapping two words swaps the routines.
  start(a, descriptor(4, 1, 0, 9));
  std::swap(*g_NpcSeqStepTable[1], *g_NpcSeqStepTable[8]);  // kind 1 now runs the pull-reverse block
  // Entry 1 now holds the highest address, which is the ninth block in code order, so kind 1 sets
  // up the pull-reverse. A dispatch by kind number would have flown level.
  seq(a, NPC_SEQ_ATTACK);
  EXPECT_TRUE(same_bits(kReverseP, a.rec->pending_turn.x));
  EXPECT_TRUE(vec_bits(Vec4{kReverseA, kReverseA, kReverseB, 0.0f}, a.flight->axis_scale));

  *g_NpcSeqStepTable[8] = *g_NpcSeqStepTable[7];
  start(a, descriptor(4, 1, 0, 9));
  // Entries 7 and 8 now share an address, leaving eight distinct blocks instead of nine, so the
  // order no longer identifies a routine. Kind 1 still points at 088e4100 from the swap, and that
  // address is reported.
  EXPECT_DEATH(seq(a, NPC_SEQ_ATTACK), "UNKNOWN INDIRECT TARGET 088e4100 from 088e3c90");
}

TEST_F(NpcSequence, LevelFlightAndLevelOut) {
  Aircraft a = flyer();
  // Variant 0 goes first: both variants share the aircraft, and variant 1 leaves a roll of -0.3
  // pending.
  for (const u8 variant : {u8{0}, u8{1}}) {
    start(a, descriptor(1, 1, variant, 2, 0, 0, 0, 3));
    Npc_SeqLevelFlight(g(), a.obj, a.rec, a.flight);
    EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, variant ? -0.3f : 0.0f, 0.0f}, a.rec->pending_turn));
    EXPECT_TRUE(same_bits(3.0f * npc::kCruise / kLevelFlightDiv, a.rec->speed));
    EXPECT_EQ(a.flight->step_timer, 2);
    Npc_SeqLevelFlight(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->sequence_phase, 4);
    Npc_SeqLevelFlight(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->sequence_phase, 0);
  }

  start(a, descriptor(2, 2, 0, 8, 16, 2));
  // A turn left over on all three axes shows that the set-up replaces the whole vector, not just
  // the roll.
  a.rec->pending_turn = Vec4{0.5f, 0.5f, 0.5f, 0.0f};
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, -0.3f, 0.0f}, a.rec->pending_turn));
  // The roll scale comes from the first parameter, 8 * 0.125 = 1, and the pitch scale from the
  // second, 16 * 0.125 = 2; the third is the time held level at the end.
  EXPECT_TRUE(vec_bits(Vec4{16.0f * kLevelOutScale, kLevelOutYaw, 8.0f * kLevelOutScale, 0.0f}, a.flight->axis_scale));
  EXPECT_EQ(a.flight->step_timer, 2);
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 4);  // still rolling
  a.rec->pending_turn.z = 0.0f;
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  // The pitch is levelled only once the roll is done; until then its turn stays 0.
  EXPECT_TRUE(same_bits(-0.1f, a.rec->pending_turn.x));
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 5);  // still pitching
  a.rec->pending_turn.x = 0.0f;
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 6);
  // Two updates use up the hold of 2 loaded at set-up, which does not run during phases 4 and 5.
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  Npc_SeqLevelOut(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 0);
}

TEST_F(NpcSequence, BankTurnWrapsTheRollAndItsFlatVariantTurnsTheYaw) {
  Aircraft a = flyer();
  a.obj->rotation.z = 7.0f;  // wraps to 7 - 2 pi
  start(a, descriptor(3, 3, 0, 40, 8, 4, 2, 5));
  Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
  const f32 bank = 40.0f * kSequenceBankScale;
  // 7 wraps to about 0.717, so the turn to a bank of 0.4 is about -0.317 rather than -6.6. The
  // expectation calls the same wrap function to match to the bit.
  EXPECT_TRUE(same_bits(bank - Ai_WrapAngle(g(), 7.0f), a.rec->pending_turn.z));
  EXPECT_NE(a.rec->pending_turn.z, bank - 7.0f);
  EXPECT_TRUE(vec_bits(Vec4{4.0f * kBankC, kBankYaw, 8.0f * kBankC, 0.0f}, a.flight->axis_scale));
  EXPECT_TRUE(same_bits(5.0f * npc::kCruise / kBankSpeedDiv, a.rec->speed));
  EXPECT_EQ(a.flight->step_timer, 2);
  Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 4);  // variant 0 waits for the bank
  a.rec->pending_turn.z = 0.0f;
  Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_EQ(a.flight->sequence_phase, 5);
    // Clearing the pitch each time proves that the pull is written again and not merely left from
    // the update before.
    a.rec->pending_turn.x = 0.0f;
    Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
    EXPECT_TRUE(same_bits(kBankPull, a.rec->pending_turn.x));  // written every update
  }
  EXPECT_EQ(a.flight->sequence_phase, 0);

  // Variant 1 pulls at once.
  start(a, descriptor(3, 3, 1, 40, 8, 4, 2, 5));
  Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
  Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
  // The roll is still pending here, which would have kept variant 0 in phase 4.
  EXPECT_EQ(a.flight->sequence_phase, 5);

  // Variant 2: the yaw follows the roll, the factor held to its limits.
  const struct { f32 roll, factor; } cases[] = {{0.2f, 0.2f / kBankRollDiv}, {3.0f, kBankYaw}, {-3.0f, kBankMin}};
  for (const auto& c : cases) {
    start(a, descriptor(3, 3, 2, 40, 8, 4, 1, 5));
    Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
    // The rotation is set after the set-up, as the flat turn reads the current roll in each update
    // and adds to the yaw directly instead of asking for a turn.
    a.obj->rotation = Vec4{0.0f, 1.0f, c.roll, 0.0f};
    Npc_SeqBankTurn(g(), a.obj, a.rec, a.flight);
    EXPECT_TRUE(same_bits(1.0f + npc::kPitchUp * c.factor, a.obj->rotation.y)) << c.roll;
    EXPECT_EQ(a.flight->sequence_phase, 0);
  }
}

TEST_F(NpcSequence, BankToPitchAndPullReverse) {
  Aircraft a = flyer();
  start(a, descriptor(4, 4, 0, 10, 2, 4));
  Npc_SeqBankToPitch(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(vec_bits(Vec4{0.0f, 0.0f, 10.0f * kToPitchBank - 0.3f, 0.0f}, a.rec->pending_turn));
  EXPECT_TRUE(vec_bits(Vec4{4.0f * kToPitchC, kToPitchYaw, 2.0f * kToPitchC, 0.0f}, a.flight->axis_scale));
  a.rec->pending_turn.z = 0.0f;
  Npc_SeqBankToPitch(g(), a.obj, a.rec, a.flight);
  // The target is an absolute pitch, so the current 0.1 is taken off: 0.7 - 0.1 = 0.6.
  EXPECT_TRUE(same_bits(kToPitchTarget - 0.1f, a.rec->pending_turn.x));
  Npc_SeqBankToPitch(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 5);
  a.rec->pending_turn.x = -0.01f;  // overshot counts
  Npc_SeqBankToPitch(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 0);

  start(a, descriptor(8, 8, 0, 0));
  Npc_SeqPullReverse(g(), a.obj, a.rec, a.flight);
  EXPECT_TRUE(vec_bits(Vec4{kReverseP, 0.0f, 0.0f, 0.0f}, a.rec->pending_turn));
  EXPECT_TRUE(vec_bits(Vec4{kReverseA, kReverseA, kReverseB, 0.0f}, a.flight->axis_scale));
  // A pitch partly flown: what remains of it is copied to the roll, so both axes run out together.
  a.rec->pending_turn.x = 0.5f;
  Npc_SeqPullReverse(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.rec->pending_turn.z, 0.5f);  // the roll follows the pitch
  EXPECT_EQ(a.flight->sequence_phase, 4);
  a.rec->pending_turn.x = 0.0f;
  Npc_SeqPullReverse(g(), a.obj, a.rec, a.flight);
  // The finished first pull is loaded again at full size, and in phase 5 the roll takes its
  // negative.
  EXPECT_EQ(a.rec->pending_turn.x, kReverseP);
  EXPECT_EQ(a.flight->sequence_phase, 5);
  Npc_SeqPullReverse(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.rec->pending_turn.z, -kReverseP);  // and reverses
  a.rec->pending_turn.x = 0.0f;
  Npc_SeqPullReverse(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 0);
}

TEST_F(NpcSequence, RollPullByVariantAndAZeroParameterKeepsTheRollScale) {
  // Variant 0 ends above its end value, variant 1 below its own: 0 passes both.
  for (const u8 variant : {u8{0}, u8{1}}) {
    Aircraft a = flyer();
    start(a, descriptor(5, 5, variant, 6));
    Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
    const f32 roll = kRollR - 0.3f;
    // Variant 0 starts at -1.2 and rises past -0.1, variant 1 starts at 1.2 and falls past 0.1, so
    // the two end tests point in opposite directions.
    EXPECT_TRUE(vec_bits(Vec4{kRollR, 0.0f, variant == 0 ? -roll : roll, 0.0f}, a.rec->pending_turn));
    EXPECT_TRUE(same_bits(kRollRate / 6.0f, a.flight->axis_scale.z));
    Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.rec->pending_turn.x, a.rec->pending_turn.z);  // the pitch follows the roll
    EXPECT_EQ(a.flight->sequence_phase, 4);
    a.rec->pending_turn.z = 0.0f;
    Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->sequence_phase, 5) << int(variant);
    EXPECT_TRUE(same_bits(-0.3f, a.rec->pending_turn.z));  // wings levelled
    a.rec->pending_turn.z = 0.0f;
    Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.rec->pending_turn.x, 0.0f);
    EXPECT_EQ(a.flight->sequence_phase, 0);
  }
  // Another variant never leaves phase 4; a zero parameter leaves the scale as it was.
  Aircraft a = flyer();
  // The parameter divides the roll rate, so 0 has to be skipped; the scale keeps the 1.0 the
  // aircraft started with.
  start(a, descriptor(5, 5, 2, 0));
  Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->axis_scale.z, 1.0f);
  for (const f32 z : {-5.0f, 0.0f, 5.0f}) {
    a.rec->pending_turn.z = z;
    Npc_SeqRollPull(g(), a.obj, a.rec, a.flight);
    EXPECT_EQ(a.flight->sequence_phase, 4);
  }
}

TEST_F(NpcSequence, LevelBankPullFliesLevelFirstThenBanksPullsAndLevels) {
  Aircraft a = flyer();
  a.obj->pos = Vec4{100.0f, 500.0f, 100.0f, 0.0f};
  // The point ahead is the position plus 10 times the velocity in x and z only: 100 + 10 and 100 +
  // 30. The height stays 500 despite the sinking speed, which is what makes the flight level.
  a.obj->velocity = Vec4{1.0f, -2.0f, 3.0f, 0.0f};
  a.obj->rotation = Vec4{0.5f, 0.0f, 0.3f, 0.0f};
  start(a, descriptor(6, 6, 0, 20, 4, 8));
  const auto step = [&] { Npc_SeqLevelBankPull(g(), a.obj, a.rec, a.flight); };
  step();
  EXPECT_EQ(a.flight->step_params[3], kLbpWindow);
  step();  // not level: fly level toward the point ahead
  EXPECT_TRUE(vec_bits(Vec4{110.0f, 500.0f, 130.0f, 0.0f}, a.rec->aim_point));
  ASSERT_EQ(steer->count(), 1u);
  EXPECT_EQ(a.flight->sequence_phase, 4);
  // Just inside the window of 0.2 and negative, so the size of the pitch is compared, not its
  // signed value.
  a.obj->rotation.x = -0.19f;
  step();
  EXPECT_EQ(a.flight->sequence_phase, 5);
  step();
  EXPECT_TRUE(same_bits(20.0f * kLbpBank - 0.3f, a.rec->pending_turn.z));
  EXPECT_TRUE(vec_bits(Vec4{8.0f * kLbpC, kLbpYaw, 4.0f * kLbpC, 0.0f}, a.flight->axis_scale));
  // Each phase waits for the turn still pending.
  const struct {
    f32 Vec4::*zeroed;
    s8 phase;
  } chain[] = {{&Vec4::z, 7}, {&Vec4::x, 8}, {&Vec4::z, 9}, {&Vec4::x, 0}};
  // Every link runs one update with the turn pending, which must not advance, then clears only the
  // axis that phase waits for. The order is bank, pull, level the roll, level the pitch.
  for (const auto& c : chain) {
    step();
    EXPECT_NE(a.flight->sequence_phase, c.phase);
    Vec4 turn = a.rec->pending_turn;
    turn.*c.zeroed = 0.0f;
    a.rec->pending_turn = turn;
    step();
    EXPECT_EQ(a.flight->sequence_phase, c.phase);
    if (c.phase == 7) { EXPECT_EQ(a.rec->pending_turn.x, kLbpPitch); }
  }
  // Only the update that was not yet level steered; the banking and pulling phases use pending
  // turns alone.
  EXPECT_EQ(steer->count(), 1u);

  *g_NpcLevelBankPullTable[6] = *g_NpcLevelBankPullTable[5];
  start(a, descriptor(6, 6, 0, 10, 4, 8));
  // The last two entries are now equal, so even the set-up in phase 3, whose own entry is
  // untouched, cannot be resolved and traps.
  EXPECT_DEATH(step(), "UNKNOWN INDIRECT TARGET 088e5800 from 088e57c0");
}

TEST_F(NpcSequence, BankPullAndRandomPull) {
  Aircraft a = flyer();
  start(a, descriptor(7, 7, 0, 10, 4, 8));
  const auto step = [&] { Npc_SeqBankPull(g(), a.obj, a.rec, a.flight); };
  step();
  EXPECT_TRUE(same_bits(10.0f * kBpBank - 0.3f, a.rec->pending_turn.z));
  EXPECT_TRUE(vec_bits(Vec4{8.0f * kBpC, kBpYaw, 4.0f * kBpC, 0.0f}, a.flight->axis_scale));
  const struct {
    f32 Vec4::*zeroed;
    s8 phase;
  } chain[] = {{&Vec4::z, 5}, {&Vec4::x, 6}, {&Vec4::z, 7}, {&Vec4::x, 0}};
  // The same four waits as in the level-bank-pull, but two phases earlier, since this step banks
  // at set-up without first flying level.
  for (const auto& c : chain) {
    step();
    EXPECT_NE(a.flight->sequence_phase, c.phase);
    Vec4 turn = a.rec->pending_turn;
    turn.*c.zeroed = 0.0f;
    a.rec->pending_turn = turn;
    step();
    EXPECT_EQ(a.flight->sequence_phase, c.phase);
    if (c.phase == 5) { EXPECT_EQ(a.rec->pending_turn.x, kBpPitch); }
  }

  // The random pull: the roll by the mission frame & 3, 150 updates at cruise.
  for (u32 frame = 4; frame < 8; ++frame) {
    g_MissionWork->frame_counter = frame;
    start(a, descriptor(9, 9, 0, 0));
    Npc_SeqRandomPull(g(), a.obj, a.rec, a.flight);
    EXPECT_TRUE(vec_bits(Vec4{kRandomPitch, 0.0f, kRandomRolls[frame & 3], 0.0f}, a.rec->pending_turn));
    EXPECT_EQ(a.flight->speed_mode, NPC_SPEED_CRUISE);
  }
  // These updates continue the set-up of the last frame in the loop: 149 leave one of the 150
  // still to run, and the next one ends the step.
  for (s32 i = 0; i < 149; ++i) Npc_SeqRandomPull(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 4);
  Npc_SeqRandomPull(g(), a.obj, a.rec, a.flight);
  EXPECT_EQ(a.flight->sequence_phase, 0);
}

}  // namespace
