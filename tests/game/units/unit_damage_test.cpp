/*
 * Takes units through destruction by its three entrances, Entity_ApplyDamage for combat damage,
 * Entity_CheckDestroyed for the script and Entity_DeactivateSlot for plain removal, and checks the
 * flags, records and calls that each leaves behind. Tests that need a kill usually start from a
 * unit with no hit points and then look at the spawned effect, the counters or the order of the
 * traced calls. The destruction modes, the unlock walk, the cues and the respawn timer are also
 * called directly. The work block, the configuration and the list of spawns are shared by the
 * cases of a test, so loops reset what they measure.
 */
#include <algorithm>

#include "runtime/core/game_notes.h"
#include "tests/game/units/unit_life_fixture.h"

namespace {

class Damage : public UnitLifeTest {
 protected:
  // The calls of the fakes in order, without the play-mode reads of the slot tests.
  std::vector<std::string> chain() {
    // Works on a copy, so m.trace itself keeps its entries for later reads.
    std::vector<std::string> t = m.trace;
    std::erase(t, "Config_GetPlayMode");
    return t;
  }
  // A unit that the next damage check will find destroyed. Only the object's current hit points go
  // to zero; the speed of 12 is there so that a test can recognise it in the effect.
  Unit spent(const UnitSpec& desc = {}) {
    Unit u = add_unit(desc);
    u.obj->hit_points = 0;
    u.rec->speed = 12.0f;
    return u;
  }
};

TEST_F(Damage, TheChainRunsInItsOrderWithItsArguments) {
  auto& credit = m.fake(Entity_CreditPlayerKill);
  auto& notify = m.fake(Entity_NotifyPlayerKill);
  auto& cue = m.fake(Entity_PlayDestroyCue);
  auto& begin = m.fake(Entity_BeginDestruction);
  auto& counter = m.fake(MScript_OpAddCounter);
  auto& event = m.fake(Mission_RaiseEvent);
  Unit u = spent({.class_id = 167});
  // Together with side 1, which the unit has by default, this is what earns the player the kill.
  u.rec->flags = RECF_PLAYER_DAMAGE;
  u.rec->placement->counter_index = 5;
  // Drops whatever building the unit has traced, so the chain starts with the damage call.
  m.trace.clear();

  Entity_ApplyDamage(g(), u.obj, u.rec);
  EXPECT_EQ(chain(),
            (std::vector<std::string>{"Entity_CreditPlayerKill", "Entity_NotifyPlayerKill", "Entity_PlayDestroyCue",
                                      "Entity_FocusDecClass167Count", "Obj_SpawnClass", "Mission_RaiseEvent",
                                      "MScript_OpAddCounter", "Entity_BeginDestruction"}));
  EXPECT_EQ(std::get<0>(credit[0]), u.obj);
  EXPECT_EQ(std::get<0>(notify[0]).addr(), g_PlayerAircraft.addr);
  EXPECT_EQ(std::get<2>(cue[0]), 0);
  EXPECT_EQ(std::get<0>(event[0]), u.slot);
  // Counter 5 from the placement goes up by 1 for one loss.
  EXPECT_EQ(counter[0], std::make_tuple(u8{5}, s16{1}));
  EXPECT_EQ(std::get<1>(begin[0]), u.rec);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].class_no, kDestroyFxClass);
  EXPECT_EQ(spawns[0].subtype, 0);
  EXPECT_EQ(spawns[0].owner, u.obj.addr());
}

TEST_F(Damage, HitPointsAgainstHalfTheBase) {
  // A unit counts as damaged at or below half its base and as destroyed at or below zero. With a
  // base of 7, a value of 3 is damaged and 4 is not.
  const struct {
    s16 base, hp;
    bool damaged, destroyed;
  } cases[] = {
      {7, 3, true, false},                        // half of 7 is 3
      {7, 4, false, false}, {7, -5, true, true},  // written back as 0
      {-7, -3, true, true},                       // half truncates toward zero: -3, not -4
      {0, 1, false, false},
  };
  for (const auto& c : cases) {
    Unit u = add_unit({.hit_points = c.base});
    u.obj->hit_points = c.hp;
    // The list grows across cases, so without this the count below would include earlier effects.
    spawns.clear();
    Entity_ApplyDamage(g(), u.obj, u.rec);
    EXPECT_EQ((u.obj->unit_flags & UNITF_DAMAGED) != 0, c.damaged) << c.base << " " << c.hp;
    EXPECT_EQ((u.obj->unit_flags & UNITF_DESTROYED) != 0, c.destroyed) << c.base << " " << c.hp;
    EXPECT_EQ(u.obj->hit_points, c.destroyed ? 0 : c.hp);
    EXPECT_EQ(spawns.size(), c.destroyed ? 1u : 0u);
  }
  // A unit out of play takes nothing.
  Unit wreck = add_unit({.state = REC_DESTROYED, .hit_points = 7});
  // Below zero on purpose: a unit in play would have it written back as 0, so a value still at -1
  // shows that nothing was touched.
  wreck.obj->hit_points = -1;
  Entity_ApplyDamage(g(), wreck.obj, wreck.rec);
  EXPECT_EQ(wreck.obj->hit_points, -1);
  EXPECT_EQ(wreck.obj->unit_flags, UNITF_SIDE1);
}

TEST_F(Damage, DestructionEffect) {
  *g_DestroyFxTable = 0;
  *g_DestroyFxEntries = Ptr<DestroyFxEntry>(unit_life::kFxTable + 16);
  *(*g_DestroyFxEntries + 3) = DestroyFxEntry{0, 0, 55};  // kind 2
  *(*g_DestroyFxEntries + 4) = DestroyFxEntry{0, 1, 66};  // kind 3
  *(*g_DestroyFxEntries + 5) = DestroyFxEntry{1, 1, 77};  // kind 5
  // The class's model row picks the table entry: row 3 gives size 55, row 4 gives 66 and row 5
  // gives 77. Kinds 2 and 3 need an airborne unit high enough to fall and otherwise become 4,
  // while kind 5 stays as it is. A kind 4 taken from the table still carries the record's speed;
  // without the table its speed is 0.
  const struct {
    bool table;
    u8 type;
    bool airborne;
    f32 height;
    u8 model_row;
    u8 kind;
    f32 speed, size;
  } cases[] = {
      // No table: only an aircraft above the height falls, sized from its class.
      {false, 1, true, 600, 3, 2, 12, 2 * (40 / unit_life::kFallDivisor + unit_life::kFallAddend)},
      {false, 1, true, 500, 3, 4, 0, unit_life::kBlastSize},  // not above
      {false, 1, true, 400, 3, 4, 0, unit_life::kBlastSize},
      {false, 1, false, 600, 3, 4, 0, unit_life::kBlastSize},
      {false, 4, true, 600, 3, 4, 0, unit_life::kBlastSize},
      // The table: the entry's kind, the record's speed, the entry's size.
      {true, 1, true, 600, 3, 2, 12, 55},
      {true, 1, true, 600, 4, 3, 12, 66},
      {true, 1, true, 400, 3, 4, 12, 55},                      // too low to fall
      {true, 4, false, 600, 4, 4, 12, 66},                     // not airborne
      {true, 4, false, 0, 5, 5, 12, 77},                       // other kinds stay
      {true, 1, true, 600, 134, 4, 0, unit_life::kBlastSize},  // ground-bound model rows
  };
  for (const auto& c : cases) {
    *g_DestroyFxTable = c.table ? unit_life::kFxTable : 0;
    Unit u = spent({.type = c.type, .flags = UNITF_SIDE0 | (c.airborne ? UNITF_AIRBORNE : 0u)});
    u.obj->pos.y = c.height;
    u.rec->class_record->model_row = c.model_row;
    // The size of 40 enters the expected value of the first case, the only one that derives its
    // effect size from the class.
    u.rec->class_record->size = 40;
    spawns.clear();
    Entity_ApplyDamage(g(), u.obj, u.rec);
    // Must stop the test on failure, because the lines below index the first spawn.
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].fx.kind, c.kind) << u.slot;
    EXPECT_EQ(spawns[0].fx.speed, c.speed) << u.slot;
    EXPECT_EQ(spawns[0].fx.size, c.size) << u.slot;
  }
}

TEST_F(Damage, TypeNineUnitsSpawnNoEffect) {
  for (u8 byte11 : {1, 2}) {
    Unit u = spent({.type = 9, .flags = UNITF_SIDE0});
    u.rec->param_row->byte11 = byte11;
    u.rec->class_record->destruction_mode = 253;  // a wreck with a model change
    m.poke<u64>(unit_life::kModelPrm, 0);
    Entity_ApplyDamage(g(), u.obj, u.rec);
    EXPECT_TRUE(spawns.empty());
    // Both values of the byte end in a destroyed record without an effect; only 2 also marks the
    // unit as down.
    EXPECT_EQ((u.obj->unit_flags & UNITF_DOWN) != 0, byte11 == 2);
    EXPECT_EQ(u.rec->state, REC_DESTROYED);
  }
}

TEST_F(Damage, KillCreditNeedsTheSideAndThePlayersHit) {
  // Both conditions are needed: side 0 gets no credit even with the player's hit, and side 1 gets
  // none without it.
  const struct {
    u32 side;
    u32 record_flags;
    bool credit;
  } cases[] = {{UNITF_SIDE1, RECF_PLAYER_DAMAGE, true},
               {UNITF_SIDE2, RECF_PLAYER_DAMAGE, true},
               {UNITF_SIDE0, RECF_PLAYER_DAMAGE, false},
               {UNITF_SIDE1, 0, false}};
  for (const auto& c : cases) {
    // Reset for every case, because a credited kill adds the unit's value to the running total:
    // 1000 + 250 = 1250.
    g_Config->kill_value_total = 1000;
    g_PlayerAircraft->state_flags = 0;
    g_PlayerAircraft->notice_timer_2 = 0;
    Unit u = spent({.flags = c.side});
    u.obj->kill_value = 250;
    u.rec->flags = c.record_flags;
    Entity_ApplyDamage(g(), u.obj, u.rec);
    EXPECT_EQ(g_Config->kill_value_total, c.credit ? 1250u : 1000u);
    EXPECT_EQ((u.obj->unit_flags & UNITF_PLAYER_KILL) != 0, c.credit);
    EXPECT_EQ(g_PlayerAircraft->state_flags, c.credit ? PLS_UNIT_KILL : 0u);
    EXPECT_EQ(g_PlayerAircraft->notice_timer_2, c.credit ? unit_life::kKillNotice : 0.0f);
  }
}

TEST_F(Damage, CountersAndFlaggedLosses) {
  const struct {
    u32 side;
    u8 placement_side;
    u8 counter;
    s16 losses;
  } cases[] = {{UNITF_SIDE1, 0x81, 255, 1}, {UNITF_SIDE0, 0x80, 2, 0}, {UNITF_SIDE1, 0x01, 7, 0}};
  // The tally and the counter are independent. The first case tallies a loss with counter 255,
  // which means no counter, and the second raises counter 2 without a tally. The third has side 1
  // but lacks the 0x80 bit in its placement, so it isn't tallied either.
  for (const auto& c : cases) {
    g_MissionWork->target_tally = 0;
    Unit u = spent({.flags = c.side});
    u.rec->placement->side = c.placement_side;
    u.rec->placement->counter_index = c.counter;
    // Installed anew for each case so that its call count starts from zero.
    auto& counter = m.fake(MScript_OpAddCounter);
    Entity_ApplyDamage(g(), u.obj, u.rec);
    EXPECT_EQ(g_MissionWork->target_tally, c.losses);
    ASSERT_EQ(counter.count(), c.counter == 255 ? 0u : 1u);
    if (c.counter != 255) { EXPECT_EQ(std::get<0>(counter[0]), c.counter); }
  }
}

TEST_F(Damage, DestructionModes) {
  // Model row 3 is named "TANK"; row 4 fills its eight bytes, row 5 follows it.
  const char rows[] = "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0TANK\0\0\0\0ABCDEFGHXYZ\0\0\0\0\0";
  // Rows are eight bytes each, so the 24 leading zeros put "TANK" at row 3. Row 4 has no
  // terminator of its own, and a reader that doesn't stop after eight characters would run on into
  // "XYZ".
  for (u32 i = 0; i < sizeof(rows); ++i) m.poke<char>(unit_life::kModelPrm + i, rows[i]);
  std::vector<std::pair<std::string, std::string>> names;
  m.fake(Model_RestartAnim, [&](Game, ObjectP, Ptr<const char> a, Ptr<const char> b) {
    // The strings are copied out during the call, as the guest buffers behind them may be reused.
    names.emplace_back(string_at(a.addr()), string_at(b.addr()));
  });
  // Mode 255 leaves a destroyed record and mode 254 a removed one that is also down. The first two
  // cases differ only in type and show that byte11 = 2 brings the unit down for type 9 but not for
  // type 4.
  const struct {
    u8 mode, type, byte11, model_row;
    u8 state;
    u32 flags;
  } cases[] = {
      {255, 4, 2, 3, REC_DESTROYED, UNITF_OUT_OF_PLAY | UNITF_DESTROYED},
      {255, 9, 2, 3, REC_DESTROYED, UNITF_OUT_OF_PLAY | UNITF_DESTROYED | UNITF_DOWN},
      {254, 4, 0, 3, REC_REMOVED, UNITF_OUT_OF_PLAY | UNITF_DOWN | UNITF_DESTROYED},
      {7, 4, 0, 3, REC_DESTROYED, UNITF_OUT_OF_PLAY | UNITF_DESTROYED},
      {0, 4, 0, 4, REC_DESTROYED, UNITF_OUT_OF_PLAY | UNITF_DESTROYED},
  };
  for (const auto& c : cases) {
    // The unit keeps its hit points, because this step is called directly and doesn't depend on
    // the damage check before it.
    Unit u = add_unit({.type = c.type, .flags = 0});
    u.rec->class_record->destruction_mode = c.mode;
    u.rec->class_record->model_row = c.model_row;
    u.rec->param_row->byte11 = c.byte11;
    Entity_BeginDestruction(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->state, c.state) << int(c.mode);
    EXPECT_EQ(u.obj->unit_flags, c.flags) << int(c.mode);
  }
  // Only the other modes restart the model, as its wreck; a full row stays eight characters.
  EXPECT_EQ(names,
            (std::vector<std::pair<std::string, std::string>>{{"TANK_A1", "TANK_T1"}, {"ABCDEFGH_A1", "ABCDEFGH_T1"}}));
}

TEST_F(Damage, UnlockWalk) {
  std::vector<s32> tested;
  std::vector<s16> queued;
  // No id in the walk is 0, so at first every tested id counts as unlocked.
  s32 missing = 0;
  m.fake(Config_TestUnlockId, [&](Game, ConfigP, s32 id) {
    tested.push_back(id);
    return id == missing ? 0 : 1;
  });
  m.fake(Config_QueueUnlock, [&](Game, ConfigP, s16 id) { queued.push_back(id); });
  // Credits one kill and tells whether the unit got the player's mark. Both lists are emptied
  // first, so they describe the latest run only.
  auto run = [&](u8 unlock, u8 model_row, s8 offset) {
    tested.clear();
    queued.clear();
    Unit u = add_unit();
    u.rec->placement->unlock_on_kill = unlock;
    u.rec->placement->unlock_offset = offset;
    u.rec->class_record->model_row = model_row;
    Entity_CreditPlayerKill(g(), u.obj, u.rec);
    return (u.obj->unit_flags & UNITF_PLAYER_KILL) != 0;
  };

  // Every other aircraft unlocked: the class's id, then id 40. Ids 104..110 and the class's own
  // are never tested.
  EXPECT_TRUE(run(1, 5, 3));
  std::vector<s32> want;
  // Rows 1 to 39 stand for ids 81 to 119. Row 5 is the class's own, and rows 24 to 30 are the ids
  // 104 to 110 that are passed over, which leaves 31 ids.
  for (s32 f = 1; f < 40; ++f)
    if (f != 5 && (f < 24 || f > 30)) want.push_back(80 + f);
  EXPECT_EQ(tested, want);
  // In order: 80 + 5 for the class, 40 because the walk found nothing missing, and 160 + 3 for the
  // placement's offset.
  EXPECT_EQ(queued, (std::vector<s16>{85, 40, 163}));

  // The walk stops at the first missing id.
  missing = 83;
  EXPECT_TRUE(run(1, 5, -1));
  EXPECT_EQ(tested, (std::vector<s32>{81, 82, 83}));
  // Id 40 is not queued because 83 was missing, and the offset of -1 queues nothing.
  EXPECT_EQ(queued, (std::vector<s16>{85}));

  // Model rows 24..30 and 40 on end the credit there: no unlock, no offset, no mark.
  for (u8 row : {24, 30, 40, 200}) {
    // The offset of 3 would have queued 163, so the empty list shows that the credit ends before
    // the offset is looked at.
    EXPECT_FALSE(run(1, row, 3)) << int(row);
    EXPECT_TRUE(queued.empty() && tested.empty()) << int(row);
  }
  // Row 23 is the last one before the excluded span and still earns the mark.
  EXPECT_TRUE(run(1, 23, -1));
  EXPECT_TRUE(run(0, 40, 0));  // no unlock flag: only the offset
  // An offset of 0 is valid and gives 160 + 0; only a negative one means none. Row 40 does no harm
  // here, since the unlock flag is off.
  EXPECT_EQ(queued, (std::vector<s16>{160}));
}

TEST_F(Damage, DestroyCues) {
  // For class 186 in mission 19 the view picks the sound: views 0, 1 and 2 give 0x73, 0x74 and
  // 0x75 in the low byte, and view 5 falls back to the first. Class 97 in mission 7 sounds only
  // when the script destroys it. The last two cases swap the classes of missions 19 and 23 to show
  // that mission and class must match together.
  const struct {
    s8 mission;
    s16 class_id;
    s8 view;
    s32 script;
    u32 sound;  // 0: none
  } cases[] = {
      {19, 186, 0, 0, 0x30000073}, {19, 186, 1, 0, 0x30000074},
      {19, 186, 2, 1, 0x30000075}, {19, 186, 5, 0, 0x30000073},
      {23, 162, 0, 0, 0x3000002b}, {28, 183, 0, 1, 0x06000006},
      {7, 97, 0, 1, 0x3000002b},   {7, 97, 0, 0, 0},
      {19, 162, 0, 0, 0},          {23, 186, 0, 0, 0},
  };
  for (const auto& c : cases) {
    g_MissionWork->mission_index = c.mission;
    view_mode = c.view;
    Unit u = add_unit({.class_id = c.class_id});
    u.obj->pos = {1, 2, 3, 0};
    auto& sounds = m.fake(Replay_PlaySound);
    Entity_PlayDestroyCue(g(), u.obj, u.rec, c.script);
    ASSERT_EQ(sounds.count(), c.sound ? 1u : 0u) << int(c.mission) << " " << c.class_id;
    // There is no recorded call to look at when no sound is expected.
    if (!c.sound) continue;
    // The position is passed as the address of the unit's own field, not as a copy of the three
    // coordinates.
    EXPECT_EQ(sounds[0], std::make_tuple(c.sound, u.obj.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, s8{-1}, 0.0f, 0.0f));
  }
}

TEST_F(Damage, ScriptDestruction) {
  // Mission 7 with class 97 is a pair that plays a cue only for the script, so the sound in the
  // chain also shows that the call passes itself off as the script's.
  g_MissionWork->mission_index = 7;
  Unit u = spent({.class_id = 97});
  u.rec->placement->counter_index = 4;
  u.rec->placement->side = 0x81;
  u.rec->respawns = 3;
  u.rec->respawn_delay = 40;
  // Set so that the missing kill mark below means something: in combat damage this flag on a side
  // 1 unit would earn credit.
  u.rec->flags = RECF_PLAYER_DAMAGE;
  g_MissionWork->counters[4] = 9;
  auto& triggers = m.fake(Mission_RunTriggers);
  m.trace.clear();
  Entity_CheckDestroyed(g(), u.obj, u.rec);
  // No kill credit, no effect; the cue after the wreck.
  EXPECT_EQ(chain(), (std::vector<std::string>{"Mission_RaiseEvent", "Mission_RunTriggers", "Replay_PlaySound"}));
  EXPECT_EQ(triggers[0], std::make_tuple(g_MissionWork.ptr(), g_MissionScript.ptr()));
  // The counter routine isn't faked here, so it really raises the counter from 9 to 10; for the
  // same reason it doesn't appear in the chain.
  EXPECT_EQ(g_MissionWork->counters[4], 10);
  EXPECT_EQ(g_MissionWork->target_tally, 1);
  // The three respawns and the delay are wiped, so the unit can't come back after the script has
  // destroyed it.
  EXPECT_EQ(u.rec->respawns, 0);
  EXPECT_EQ(u.rec->respawn_delay, 0);
  EXPECT_EQ(u.rec->state, REC_DESTROYED);
  EXPECT_EQ(u.obj->unit_flags & UNITF_PLAYER_KILL, 0u);

  // Still alive, or already out of play: nothing.
  for (UnitSpec desc : {UnitSpec{}, UnitSpec{.state = REC_REMOVED}}) {
    Unit v = add_unit(desc);
    // The first unit fails on its one remaining hit point. The second has none left and is turned
    // away by its removed state alone.
    v.obj->hit_points = desc.state == REC_REMOVED ? 0 : 1;
    v.rec->placement->counter_index = 4;
    m.trace.clear();
    Entity_CheckDestroyed(g(), v.obj, v.rec);
    EXPECT_TRUE(chain().empty());
  }
  // Counter 255: no counter and no triggers.
  Unit w = spent();
  m.trace.clear();
  Entity_CheckDestroyed(g(), w.obj, w.rec);
  // The event is still raised; it depends on the destruction, not on a counter.
  EXPECT_EQ(chain(), std::vector<std::string>{"Mission_RaiseEvent"});
}

// A placement's counter index past the work block's 24 counters (counter 23 is the meter) would
// reach the target tally, the meters, the table pointers and the slot table: the script's
// destruction counts nothing then, runs no triggers and says so once.
TEST_F(Damage, ScriptDestructionRefusesACounterPastTheWorkBlock) {
  auto& triggers = m.fake(Mission_RunTriggers);
  // Covers the work block and the whole slot table, the area in which a stray counter write would
  // land.
  constexpr u32 kAround = sizeof(MissionWork) + kEntitySlots * sizeof(EntitySlot);
  std::string out;
  // 24 is the first index past the end and 254 the last one that still names a counter, since 255
  // means none.
  for (const u8 index : {u8{24}, u8{35}, u8{254}}) {
    SCOPED_TRACE(int{index});
    Unit u = spent();
    u.rec->placement->counter_index = index;
    // Taken after the unit is set up, because adding a unit may itself change this memory.
    const std::vector<u8> before = m.peek_bytes(g_MissionWork.addr, kAround);
    out += capture_stdout([&] { Entity_CheckDestroyed(g(), u.obj, u.rec); });
    EXPECT_EQ(m.peek_bytes(g_MissionWork.addr, kAround), before);
    EXPECT_EQ(u.rec->state, REC_DESTROYED);  // the rest of the chain runs
  }
  EXPECT_EQ(triggers.count(), 0u);
  // Three refusals print one line, the one for the first index, while the note's own count reaches
  // 3.
  EXPECT_EQ(out, "[game] a placement names mission counter 24 of 24: not counted\n");
  EXPECT_EQ(game_note_count("Entity_CheckDestroyed counter"), 3u);
  // The meter, counter 23, is the last one counted.
  Unit meter = spent();
  meter.rec->placement->counter_index = 23;
  g_MissionWork->meter_value = 40;
  Entity_CheckDestroyed(g(), meter.obj, meter.rec);
  // Counter 23 and the meter share their storage, so counting it moves the meter from 40 to 41,
  // and the triggers run as for any other counter.
  EXPECT_EQ(g_MissionWork->meter_value, 41);
  EXPECT_EQ(triggers.count(), 1u);
}

TEST_F(Damage, Deactivation) {
  Unit u = add_unit();
  // Even the value for unlimited respawns is cleared, so the unit stays away.
  u.rec->respawns = 255;
  u.rec->respawn_delay = 30;
  Entity_DeactivateSlot(g(), u.slot);
  EXPECT_EQ(u.obj->hit_points, 0);
  EXPECT_EQ(u.rec->respawns, 0);
  EXPECT_EQ(u.rec->respawn_delay, 0);
  EXPECT_EQ(u.rec->state, REC_REMOVED);
  // The destroyed flag is absent: removal takes the unit out of play without counting as a
  // destruction.
  EXPECT_EQ(u.obj->unit_flags, UNITF_SIDE1 | UNITF_OUT_OF_PLAY | UNITF_DOWN);

  Unit wreck = add_unit({.state = REC_DESTROYED});
  Entity_DeactivateSlot(g(), wreck.slot);
  // A unit already out of play keeps its hit points and its state, so deactivating a wreck doesn't
  // turn it into a removed unit.
  EXPECT_EQ(wreck.obj->hit_points, 100);
  EXPECT_EQ(wreck.rec->state, REC_DESTROYED);
  // Numbers past the table name no unit.
  for (s32 n : {255, -1, 1000}) Entity_DeactivateSlot(g(), n);
}

TEST_F(Damage, RespawnCountAndTimer) {
  const struct {
    u8 code;
    u8 respawns;
  } counts[] = {{0x00, 0}, {0x10, 1}, {0x20, 2}, {0x30, 3}, {0x40, 255}, {0x50, 255}, {0x60, 255}, {0x70, 255}};
  for (const auto& c : counts) {
    Unit u = add_unit();
    // Only the three bits under 0x70 hold the count; 0x83 sets others that must be ignored. 0x30
    // becomes 0xB3 and still gives 3, and codes from 0x40 up all give 255, which stands for
    // unlimited.
    u.rec->placement->activation = static_cast<u8>(c.code | 0x83);
    Entity_InitRespawn(g(), u.obj, u.rec);
    EXPECT_EQ(u.rec->respawns, c.respawns) << int(c.code);
    for (u8 b : u.rec->respawn_bytes) EXPECT_EQ(b, 255);
  }

  Unit u = add_unit({.flags = UNITF_SIDE1 | UNITF_DOWN});
  u.rec->respawns = 2;
  u.rec->respawn_delay = 1;
  // Answers 2 while the unit is still waiting. This call uses up the last unit of delay but leaves
  // the unit down.
  EXPECT_EQ(Entity_TickRespawn(g(), u.obj, u.rec), 2);
  EXPECT_EQ(u.rec->respawn_delay, 0);
  EXPECT_NE(u.obj->unit_flags & UNITF_DOWN, 0u);
  // With the delay at 0 the next call brings the unit back: it answers 1, lowers the respawns from
  // 2 to 1 and clears the down flag.
  EXPECT_EQ(Entity_TickRespawn(g(), u.obj, u.rec), 1);
  EXPECT_EQ(u.rec->respawns, 1);
  EXPECT_EQ(u.obj->unit_flags, UNITF_SIDE1);
  u.rec->respawns = 0;
  // 0 is the answer when no respawn is left.
  EXPECT_EQ(Entity_TickRespawn(g(), u.obj, u.rec), 0);
  // Unlimited respawns never count down.
  u.rec->respawns = 255;
  EXPECT_EQ(Entity_TickRespawn(g(), u.obj, u.rec), 1);
  EXPECT_EQ(u.rec->respawns, 255);
}

}  // namespace
