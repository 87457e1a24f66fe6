/*
 * Drives the device functions of a unit through hand-filled rows and faked collaborators, then
 * checks the unit's flags, its DeviceState bytes and the recorded calls. The fixture points the
 * two global tables at rows in scratch memory, and a test fills those rows before calling into the
 * code. Most tests set a state just short of a transition, run one or more frames and compare the
 * result, so the starting counters matter as much as the expected values. Sound, event and slot
 * queries go to fakes that either log their arguments or read fixture fields. Start and stop are
 * tested first, then the pulse and cycle timers built around them, then the level, escort and
 * gauge results.
 */
#include <vector>

#include "game/replay/replay.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

// Nine rows of 36 bytes take 324 bytes (0x144), so the cycle rows at offset 0x400 cannot overlap
// them. Recheck this distance if either row type grows.
constexpr u32 kPulseRows = units_mem::kScratch;          // 9 rows of 36 bytes
constexpr u32 kCycleRows = units_mem::kScratch + 0x400;  // 4 rows of 12 bytes
// Any value other than -1 works here, because -1 is what the record holds when no loop is playing.
constexpr s32 kLoopHandle = 17;

class UnitDevices : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    *g_DevicePulseTable = Ptr<DevicePulseRow>(kPulseRows);
    *g_DeviceCycleTable = Ptr<DeviceCycleRow>(kCycleRows);
    // Only the loop sound gets a handle and every other id returns -1, so a stored handle of 17
    // proves that it came from the loop.
    sounds = &m.fake(Replay_PlaySound, [](Game, u32 id, Vec4P, Vec4P, Vec4P, s8, f32, f32) {
      return id == 0x02000007 ? kLoopHandle : -1;
    });
    stops = &m.fake(Replay_StopSound);
    events = &m.fake(Replay_RecordEvent);
    updates = &m.fake(Replay_UpdateSound);
    // These fakes capture the fixture and read its fields when called, so a test can change
    // partner, mark or word338 between two calls without installing the fake again.
    m.fake(Entity_FocusPairSecondOf, [this](Game, s32) { return partner; });
    m.fake(Entity_FocusMarkSlot, [this](Game) { return mark; });
    m.fake(Entity_FocusIsPairFirst, [this](Game, s32 s) { return s == pair_first ? 1 : 0; });
    m.fake(Entity_FocusIsSpecialSlot, [this](Game, s32 s) { return s == special ? 1 : 0; });
    m.fake(Config_GetWord338, [this](Game, ConfigP) { return word338; });
    // The planted constants fix the expected numbers: 2.5 must come back as the last argument of
    // the sound update, and a divisor of 50 turns a level of 25 into a gauge of 0.5.
    m.plant(k_DeviceSoundParam, 2.5f);
    m.plant(k_GaugeDivisor, 50.0f);
    m.plant(k_GaugeFull, 1.0f);
  }

  Ptr<DevicePulseRow> pulse_row(s32 i) { return Ptr<DevicePulseRow>(kPulseRows) + i; }
  Ptr<DeviceCycleRow> cycle_row(s32 i) { return Ptr<DeviceCycleRow>(kCycleRows) + i; }
  static Ptr<DeviceState> pulse(const Unit& u) { return u.rec->pose.at(&UnitPoseBlock::pulse); }
  static Ptr<DeviceState> cycle(const Unit& u) { return u.rec->pose.at(&UnitPoseBlock::cycle); }
  // Compares against the whole mask, so a partly set mask counts as not active. Checks that need
  // the bits fully cleared test the raw flags with & instead.
  static bool active(const Unit& u) { return (u.obj->unit_flags & UNITF_DEVICE_ACTIVE) == UNITF_DEVICE_ACTIVE; }
  // The logged tuples leave out the leading Game argument, so index 0 is the sound id here and
  // index 1 is the event kind in event_kinds().
  std::vector<u32> sound_ids() {
    std::vector<u32> v;
    for (const auto& c : sounds->calls) v.push_back(std::get<0>(c));
    return v;
  }
  std::vector<u32> event_kinds() {
    std::vector<u32> v;
    for (const auto& c : events->calls) v.push_back(std::get<1>(c));
    return v;
  }

  s32 partner = kNoSlot;
  s32 mark = kNoSlot;
  s32 pair_first = kNoSlot;
  s32 special = kNoSlot;
  // Bit 0x4 is set by default because the cycle device needs it to alternate; one test clears it
  // to leave only the restart period.
  u16 word338 = 0x4;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* sounds = nullptr;
  FakeCalls<s32>* stops = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
  FakeCalls<s32, Vec4P, u32, u32, u32, u32, f32>* updates = nullptr;
};

TEST_F(UnitDevices, StartPlaysOneLoopAndStopEndsIt) {
  Unit u = add_unit({.type = 3, .class_id = 173});
  *g_DeviceEventLatch = 0;
  Unit_StartDevice(g(), u.obj, u.rec);
  Unit_StartDevice(g(), u.obj, u.rec);
  EXPECT_EQ(*g_DeviceEventLatch, 1u);
  // The event is recorded on both starts, while the loop below is played once: the second start
  // finds a handle already stored.
  EXPECT_EQ(event_kinds(), (std::vector<u32>{15, 15}));
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x02000007}));  // one loop however often started
  EXPECT_EQ(std::get<1>((*sounds)[0]), u.obj.at(&CombatUnit::pos));
  EXPECT_EQ(std::get<4>((*sounds)[0]), -1);
  EXPECT_EQ(u.rec->sound_handle, kLoopHandle);
  EXPECT_TRUE(active(u));
  EXPECT_EQ(Unit_IsDeviceRunning(g(), u.obj, u.rec), 1);

  Unit_StopDevice(g(), u.obj, u.rec);
  EXPECT_FALSE(u.obj->unit_flags & UNITF_DEVICE_ACTIVE);
  EXPECT_EQ(Unit_IsDeviceRunning(g(), u.obj, u.rec), 0);
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<0>((*stops)[0]), kLoopHandle);
  EXPECT_EQ(u.rec->sound_handle, -1);
  // The stop left the unit not running, so the flag is set again by hand. Without that, the 0 for
  // a null object could come from the cleared flag instead of the null check.
  u.rec->flags |= RECF_DEVICE;
  EXPECT_EQ(Unit_IsDeviceRunning(g(), UnitP{}, u.rec), 0);
  EXPECT_EQ(Unit_IsDeviceRunning(g(), u.obj, RecordP{}), 0);
}

TEST_F(UnitDevices, IdleUnitsAreStaggeredOverTheOddPhases) {
  Ptr<DevicePulseRow> row = pulse_row(0);
  // The expected phases follow 2 * (slot % 4) + 1: slot 1 gives 3, slot 3 gives 7, and slot 4
  // wraps to 1.
  const s32 want[] = {3, 5, 7, 1};
  for (s32 slot = 1; slot <= 4; ++slot) {
    // The unit sits in slots 11 to 14 while entity_slot is set to 1 to 4, which shows that the
    // stagger uses entity_slot: 11 would give phase 7 where 3 is expected.
    Unit u = add_unit_at(slot + 10, {.type = 3, .class_id = 173});
    u.obj->entity_slot = static_cast<s16>(slot);
    u.obj->unit_flags |= UNITF_DEVICE_ACTIVE;
    // Non-zero on purpose, so that the reset to 0 can be seen. The event flags are not set to
    // enabled, which is what makes the unit idle.
    pulse(u)->counter = 9;
    Unit_PulseDevice(g(), u.obj, u.rec, pulse(u), row);
    EXPECT_EQ(pulse(u)->phase, want[slot - 1]) << slot;
    EXPECT_EQ(pulse(u)->level, 100);
    EXPECT_EQ(pulse(u)->counter, 0);
    EXPECT_FALSE(u.obj->unit_flags & UNITF_DEVICE_ACTIVE);
  }
}

// A phase ends on the call that finds the counter already at its duration, and the new phase
// begins with counter 0 on that same call. A duration of 10 therefore covers 11 frames and a
// duration of 0 covers one.
TEST_F(UnitDevices, PulsePhasesWrapStartTheDeviceAndMoveTheLevel) {
  Ptr<DevicePulseRow> row = pulse_row(0);
  for (s32 i = 0; i < kDevicePhases; ++i) row->durations[i] = 10;
  row->durations[15] = 0;  // lasts one frame
  row->max_level = 3;
  Unit u = add_unit({.type = 3, .class_id = 173});
  u.rec->event_flags = EVF_DEVICE_ENABLED;
  Ptr<DeviceState> s = pulse(u);
  s->phase = 14;
  s->counter = 10;
  Unit_PulseDevice(g(), u.obj, u.rec, s, row);  // 14 -> 15: visible, the level starts at 0
  EXPECT_EQ(s->phase, 15);
  EXPECT_EQ(s->counter, 0);
  // Entering an odd phase sets the level to 0 and the same frame already moves it, hence 1 and not
  // 0.
  EXPECT_EQ(s->level, 1);
  EXPECT_EQ(s->rising, 1);
  EXPECT_FALSE(active(u));
  Unit_PulseDevice(g(), u.obj, u.rec, s, row);  // duration 0: one frame, then phase 0 starts the device
  EXPECT_EQ(s->phase, 0);
  EXPECT_TRUE(active(u));
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x02000007}));
  const s8 level = s->level;
  // Five frames take the counter from 0 to 5, below the duration of 10, so phase 0 holds
  // throughout.
  for (s32 i = 0; i < 5; ++i) Unit_PulseDevice(g(), u.obj, u.rec, s, row);
  EXPECT_TRUE(active(u));  // even phases keep the flags
  EXPECT_EQ(s->level, level);

  // Phase 1: visible; the level runs 1, 2, 3 (the maximum), 2, 1, 0, 1 ...; event 15 on frame 8.
  s->phase = 0;
  // Counter 10 in phase 0 makes the first call enter phase 1. The nine calls leave the counter at
  // 8, so the whole level sequence falls within one phase.
  s->counter = 10;
  events->calls.clear();
  std::vector<s32> levels;
  for (s32 i = 0; i < 9; ++i) {
    Unit_PulseDevice(g(), u.obj, u.rec, s, row);
    levels.push_back(s->level);
  }
  EXPECT_EQ(levels, (std::vector<s32>{1, 2, 3, 2, 1, 0, 1, 2, 3}));
  EXPECT_FALSE(active(u));
  EXPECT_EQ(event_kinds(), (std::vector<u32>{15}));

  // With a maximum of 0 the level stays 0 and turns to rising at once.
  row->max_level = 0;
  s->phase = 1;
  s->counter = 0;
  s->level = 0;
  s->rising = 1;
  for (s32 i = 0; i < 3; ++i) {
    Unit_PulseDevice(g(), u.obj, u.rec, s, row);
    EXPECT_EQ(s->level, 0);
  }

  // A phase byte past 15 is read modulo 16.
  row->durations[3] = 100;
  // 19 modulo 16 is 3, the one row entry raised to 100. Any other entry is 10 or 0 and would end
  // the phase at counter 50. The stored byte stays 19: only the lookup is reduced.
  s->phase = 19;
  s->counter = 50;
  Unit_PulseDevice(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->phase, 19);
  EXPECT_EQ(s->counter, 51);
}

TEST_F(UnitDevices, ALinkedDeviceWaitsForItsPartnerAndBurstsAfterFiring) {
  Ptr<DevicePulseRow> row = pulse_row(0);
  // Long durations keep phase 1 from ending, so each change of the counter shows whether the
  // ordinary pulse ran on that frame.
  for (s32 i = 0; i < kDevicePhases; ++i) row->durations[i] = 100;
  row->burst_length = 3;
  Unit u = add_unit({.type = 3, .class_id = 173});
  Unit p = add_unit({.type = 3, .class_id = 218});
  u.rec->event_flags = EVF_DEVICE_ENABLED;
  Ptr<DeviceState> s = pulse(u);
  s->phase = 1;
  partner = p.slot;
  Unit_PulseDeviceLinked(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->level, 100);
  EXPECT_EQ(s->counter, 0);  // no frame of its own

  // A downed partner lets it work alone.
  p.obj->unit_flags |= UNITF_DOWN;
  Unit_PulseDeviceLinked(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->counter, 1);

  // After the unit fired: out of its device for the burst, then started.
  s->sub_counter = 1;
  // Starts the device so that the next call has something to clear; otherwise the inactive check
  // would pass without the burst doing anything.
  Unit_StartDevice(g(), u.obj, u.rec);
  Unit_PulseDeviceLinked(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->sub_counter, 2);
  EXPECT_FALSE(active(u));
  EXPECT_EQ(s->level, 100);
  // The burst counter goes 1, 2, then reaches the length of 3: it returns to 0 and the device
  // starts. The phase counter stays at 1, because the pulse is suspended during the burst.
  Unit_PulseDeviceLinked(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->sub_counter, 0);
  EXPECT_TRUE(active(u));
  EXPECT_EQ(s->counter, 1);

  // A burst length of 0 ends the burst at once.
  row->burst_length = 0;
  s->sub_counter = 1;
  Unit_PulseDeviceLinked(g(), u.obj, u.rec, s, row);
  EXPECT_EQ(s->sub_counter, 0);
  EXPECT_TRUE(active(u));
}

// Class 173 uses row offset in mission 8 and row 4 + offset in mission 9, with the mission 9 cases
// holding the offset to 0 to 3: 9 gives row 7 and -2 gives row 4. Class 215 uses row 8 whatever
// the mission or offset, and class 174 has no row.
TEST_F(UnitDevices, PulseRowsByClassMissionAndLevelOffset) {
  // Phase 1 of the expected row lasts 10 frames, of every other row 100: only the expected row
  // ends the phase on this frame.
  struct Case {
    s8 mission;
    s16 class_id;
    s8 offset;
    s32 row;  // -1: no pulse
  } cases[] = {{8, 173, 0, 0}, {8, 173, 3, 3},  {9, 173, 0, 4}, {9, 173, 2, 6}, {9, 173, 3, 7},
               {9, 173, 9, 7}, {9, 173, -2, 4}, {9, 215, 2, 8}, {8, 215, 0, 8}, {9, 174, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mission " << int(c.mission) << " class " << c.class_id << " offset "
                                    << int(c.offset));
    // For an expected row of -1 no index matches, so every row gets 100 and a wrongly chosen row
    // would show as a counter of 11.
    for (s32 i = 0; i < 9; ++i) pulse_row(i)->durations[1] = i == c.row ? 10 : 100;
    g_MissionWork->mission_index = c.mission;
    level_offset = c.offset;
    Unit u = add_unit({.type = 3, .class_id = c.class_id});
    u.rec->event_flags = EVF_DEVICE_ENABLED;
    pulse(u)->phase = 1;
    pulse(u)->counter = 10;
    updates->calls.clear();
    Unit_UpdatePulseDevice(g(), u.obj, u.rec);
    if (c.row < 0) {
      EXPECT_EQ(pulse(u)->phase, 1);
      EXPECT_EQ(pulse(u)->counter, 10);
    } else {
      EXPECT_EQ(pulse(u)->phase, 2);
    }
    // The sound update is expected even for the class without a row, so it must not depend on a
    // pulse having run.
    ASSERT_EQ(updates->count(), 1u);
    EXPECT_EQ((*updates)[0],
              std::make_tuple(s32{u.rec->sound_handle}, u.obj.at(&CombatUnit::pos), 0u, 0u, 0u, 0u, 2.5f));
  }

  // Without the table nothing runs at all.
  *g_DevicePulseTable = Ptr<DevicePulseRow>{};
  updates->calls.clear();
  // Class 173 would pulse and update its sound with a table present, so the count of 0 comes from
  // the null table alone.
  Unit u = add_unit({.type = 3, .class_id = 173});
  Unit_UpdatePulseDevice(g(), u.obj, u.rec);
  EXPECT_EQ(updates->count(), 0u);
}

// Two timers run side by side: counter measures the restart period, and sub_counter measures the
// current visible or hidden stretch. The level moves only on frames that begin visible, which is
// why it stays at 2 on the third frame and at 4 on the sixth.
TEST_F(UnitDevices, TheCycleDeviceRestartsAndAlternatesVisibleAndHidden) {
  g_MissionWork->mission_index = 3;
  level_offset = 1;
  Ptr<DeviceCycleRow> row = cycle_row(1);
  row->period = 6;
  row->visible_length = 2;
  row->hidden_length = 1;
  row->visible_flag_a = 1;
  row->visible_flag_b = 0;
  // Six frames raise the level to 4 at most, so the turn at the maximum stays out of this
  // sequence.
  row->max_level = 5;
  Unit u = add_unit({.type = 3, .class_id = 229});
  Ptr<DeviceState> s = cycle(u);
  u.rec->event_flags = EVF_DEVICE_ENABLED;
  s->counter = 5;  // the restart falls on the first frame
  s->phase = 1;
  s->rising = 1;
  s->level = 0;
  struct Frame {
    bool active;
    s8 phase;
    s8 level;
  };
  std::vector<Frame> frames;
  for (s32 i = 0; i < 6; ++i) {
    Unit_UpdateCycleDevice(g(), u.obj, u.rec);
    frames.push_back({active(u), s->phase, s->level});
  }
  // visible 1, visible 2 (hides), hidden 1 (shows), visible 1, visible 2 (hides), hidden
  const Frame want[] = {{false, 1, 1}, {true, 0, 2}, {false, 1, 2}, {false, 1, 3}, {true, 0, 4}, {false, 1, 4}};
  for (s32 i = 0; i < 6; ++i) {
    EXPECT_EQ(frames[i].active, want[i].active) << i;
    EXPECT_EQ(frames[i].phase, want[i].phase) << i;
    EXPECT_EQ(frames[i].level, want[i].level) << i;
  }
  EXPECT_TRUE(u.obj->unit_flags & UNITF_CLASS_1000000);
  EXPECT_FALSE(u.obj->unit_flags & UNITF_CLASS_2000000);
  // The unit turns active again on the second and fifth frames without another event. Hiding
  // therefore does not go through Unit_StartDevice, which records event 15 on each call.
  EXPECT_EQ(event_kinds(), (std::vector<u32>{15}));  // the restart on the first frame
  EXPECT_EQ(stops->count(), 1u);

  // Without bit 0x4 of the configuration word only the restart period runs.
  word338 = 0;
  const s16 sub = s->sub_counter;
  Unit_UpdateCycleDevice(g(), u.obj, u.rec);
  EXPECT_EQ(s->sub_counter, sub);

  // Disabled: everything back to idle.
  u.rec->event_flags = 0;
  // One disabled frame is enough for the full reset. The idle level is 100, as for the pulse
  // device.
  Unit_UpdateCycleDevice(g(), u.obj, u.rec);
  EXPECT_EQ(s->counter, 0);
  EXPECT_EQ(s->level, 100);
  EXPECT_EQ(s->sub_counter, 0);
  EXPECT_EQ(s->rising, 0);
  EXPECT_FALSE(u.obj->unit_flags & (UNITF_CLASS_1000000 | UNITF_CLASS_2000000 | UNITF_DEVICE_ACTIVE));
  EXPECT_EQ(u.rec->sound_handle, -1);

  // A restart period of 0 restarts on every frame.
  u.rec->event_flags = EVF_DEVICE_ENABLED;
  row->period = 0;
  events->calls.clear();
  // The configuration word is still 0 here, so both events come from the restart period and not
  // from the alternation.
  Unit_UpdateCycleDevice(g(), u.obj, u.rec);
  Unit_UpdateCycleDevice(g(), u.obj, u.rec);
  EXPECT_EQ(event_kinds(), (std::vector<u32>{15, 15}));
}

// Class 229 counts in missions 3 and 16, class 173 in 8 and 9, and class 215 in 9 only. Class 215
// is refused in mission 8 although Unit_UpdatePulseDevice still has a row for it there.
TEST_F(UnitDevices, DeviceUnitsByMission) {
  struct Case {
    s8 mission;
    s16 class_id;
    s32 want;
  } cases[] = {{8, 173, 1},  {8, 215, 0},  {9, 173, 1}, {9, 215, 1}, {3, 229, 1},
               {16, 229, 1}, {16, 173, 0}, {4, 229, 0}, {9, 229, 0}};
  Unit u = add_unit({.type = 3});
  for (const Case& c : cases) {
    g_MissionWork->mission_index = c.mission;
    u.rec->class_record->class_id = c.class_id;
    EXPECT_EQ(Unit_IsDeviceUnit(g(), u.obj, u.rec), c.want) << int(c.mission) << " " << c.class_id;
  }
}

// The level moves by 4 per call and is held within 0 to 255, so 253 becomes 255 and 3 becomes 0.
// An edge sound plays only on leaving an end: 0x02000006 when rising from 0 and 0x02000008 when
// falling from 255. Resting at an end or arriving there is silent.
TEST_F(UnitDevices, TheDeviceLevelRampsWithItsEdgeSounds) {
  g_MissionWork->mission_index = 8;
  Unit u = add_unit({.type = 3, .class_id = 173});
  struct Case {
    bool running;
    u8 from, to;
    u32 sound;  // 0: none
  } cases[] = {{true, 253, 255, 0}, {true, 255, 255, 0}, {true, 0, 4, 0x02000006},      {true, 100, 104, 0},
               {false, 3, 0, 0},    {false, 0, 0, 0},    {false, 255, 251, 0x02000008}, {false, 9, 5, 0}};
  for (const Case& c : cases) {
    sounds->calls.clear();
    u.rec->flags = c.running ? RECF_DEVICE : 0;
    *unit_device_level(u.obj) = c.from;
    Unit_UpdateDeviceLevel(g(), u.obj, u.rec);
    EXPECT_EQ(*unit_device_level(u.obj), c.to) << int(c.from);
    EXPECT_EQ(sound_ids(), c.sound ? std::vector<u32>{c.sound} : std::vector<u32>{}) << int(c.from);
  }
  // Other units keep their byte.
  u.rec->class_record->class_id = 174;
  *unit_device_level(u.obj) = 7;
  // The last case left the device not running, so a device unit would fall from 7 to 3. Keeping 7
  // shows that the class check comes before the ramp.
  Unit_UpdateDeviceLevel(g(), u.obj, u.rec);
  EXPECT_EQ(*unit_device_level(u.obj), 7);
}

TEST_F(UnitDevices, EscortsFollowTheMarkedDevice) {
  Unit device = add_unit({.type = 3, .class_id = 229});
  Unit escort = add_unit({.type = 3, .class_id = 147});
  Unit other = add_unit({.type = 3, .class_id = 148});
  mark = device.slot;
  struct Case {
    s8 mission;
    s16 class_id;
    bool running;
    bool want;
  } cases[] = {{3, 147, true, true}, {3, 181, true, true},   {3, 15, true, true},
               {3, 14, true, true},  {3, 147, false, false}, {16, 147, true, true}};
  for (const Case& c : cases) {
    g_MissionWork->mission_index = c.mission;
    escort.rec->class_record->class_id = c.class_id;
    // Starts from the opposite of the wanted state, so a call that does nothing fails in either
    // direction.
    escort.obj->unit_flags = c.want ? 0 : UNITF_DEVICE_ACTIVE;
    device.rec->flags = c.running ? RECF_DEVICE : 0;
    Unit_ShieldByMarkedDevice(g(), escort.obj, escort.rec);
    EXPECT_EQ(active(escort), c.want) << int(c.mission) << " " << c.class_id;
  }
  // A class that does not escort keeps its flags; without a marked slot the escort is in play.
  device.rec->flags = 0;
  other.obj->unit_flags = UNITF_DEVICE_ACTIVE;
  // Class 181 escorts in mission 3 but not in 16, and 148 does not in 3. With the marked device
  // not running, an escort would lose its flag here, so keeping it proves the class was skipped.
  for (s8 mission : {3, 16}) {
    g_MissionWork->mission_index = mission;
    other.rec->class_record->class_id = mission == 3 ? 148 : 181;
    Unit_ShieldByMarkedDevice(g(), other.obj, other.rec);
    EXPECT_TRUE(active(other)) << int(mission);
  }
  g_MissionWork->mission_index = 3;
  escort.rec->class_record->class_id = 147;
  escort.obj->unit_flags = UNITF_DEVICE_ACTIVE;
  mark = kNoSlot;
  Unit_ShieldByMarkedDevice(g(), escort.obj, escort.rec);
  EXPECT_FALSE(escort.obj->unit_flags & UNITF_DEVICE_ACTIVE);
}

// The gauge is the level divided by 50 and held within 0 to 1: 100 gives 1 and -5 gives 0. It
// applies only when the mission matches the slot's role: marked in 3 and 16, first of the pair in
// 8, special in 9. Any other pairing in the table gives the full gauge, where a level of 10 would
// otherwise read 0.2.
TEST_F(UnitDevices, GaugeValues) {
  Unit u = add_unit({.type = 3, .class_id = 229});
  cycle(u)->level = 25;
  pulse(u)->level = 40;
  struct Case {
    s8 mission;
    bool marked, first, special;
    s8 level;  // written to the byte in use
    f32 want;
  } cases[] = {
      {3, true, false, false, 25, 0.5f},  {16, true, false, false, 100, 1.0f}, {3, true, false, false, -5, 0.0f},
      {3, false, true, false, 25, 1.0f},  {8, false, true, false, 40, 0.8f},   {9, false, false, true, 10, 0.2f},
      {9, false, false, false, 10, 1.0f}, {8, true, false, false, 10, 1.0f},   {5, true, true, true, 10, 1.0f},
  };
  for (const Case& c : cases) {
    g_MissionWork->mission_index = c.mission;
    mark = c.marked ? u.slot : kNoSlot;
    pair_first = c.first ? u.slot : kNoSlot;
    special = c.special ? u.slot : kNoSlot;
    cycle(u)->level = c.level;
    pulse(u)->level = c.level;
    // Exact comparison works because one f32 division rounds to the nearest value, the same one
    // the literal has.
    EXPECT_EQ(Entity_GetGaugeRatio(g(), u.obj), c.want) << int(c.mission) << " " << int(c.level);
  }
  // An empty slot gives the full gauge.
  g_MissionWork->mission_index = 3;
  // The mission and mark match and the level is still 10 from the last case, so a present record
  // would give 0.2; the 1.0 comes from the missing record.
  mark = u.slot;
  g_EntitySlots[u.slot]->record = RecordP{};
  EXPECT_EQ(Entity_GetGaugeRatio(g(), u.obj), 1.0f);
}

TEST_F(UnitDevices, Registration) {
  expect_functions_at({FUNCTION_AT(Unit_StartDevice), FUNCTION_AT(Unit_StopDevice), FUNCTION_AT(Unit_PulseDeviceLinked),
                       FUNCTION_AT(Unit_PulseDevice), FUNCTION_AT(Unit_UpdatePulseDevice),
                       FUNCTION_AT(Unit_UpdateCycleDevice), FUNCTION_AT(Unit_IsDeviceUnit),
                       FUNCTION_AT(Unit_IsDeviceRunning), FUNCTION_AT(Unit_UpdateDeviceLevel),
                       FUNCTION_AT(Unit_ShieldByMarkedDevice), FUNCTION_AT(Entity_GetGaugeRatio)});
  // The two table entries name the pointers that SetUp fills, not the rows they point to, so a
  // change in row layout does not alter them.
  expect_data_at({{0x08a9edf4, "g_DevicePulseTable", 4},
                  {0x08a9edf0, "g_DeviceCycleTable", 4},
                  {0x08a7bf20, "g_DeviceEventLatch", 4},
                  {0x08a46220, "k_GaugeDivisor", 4},
                  {0x08a46224, "k_GaugeFull", 4},
                  {0x08a462c4, "k_DeviceSoundParam", 4}});
}

}  // namespace
