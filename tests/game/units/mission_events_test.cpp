// The unit mission event update: the per-mission blocks (strike, companion, fire, blast), the
// event-driven sounds and cues, the flag mirrors and the action switch, level raises and the
// countdown texts, with the calls of other subsystems faked and recorded.
#include <string>
#include <vector>

#include "game/effects/effects.h"
#include "game/effects/motion_tube.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/units/mission_events.h"
#include "game/units/unit_devices.h"
#include "game/weapons/weapons.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

// Words the block table may hold. SetUp plants one for each mission to choose the block the update
// runs, with kNone for missions that have no block. A word that is none of the block addresses
// traps, as the last test of the fixture shows.
constexpr u32 kStrike = 0x088d48b4, kCompanion = 0x088d4ae4, kFire = 0x088d4c58, kBlast = 0x088d4cb0,
              kNone = 0x088d4ef8;
constexpr u32 kEventSpawned = units_mem::kScratch;  // the object the fake spawn hands out
// What the faked Replay_PlaySound answers, so a test can recognise it in the record's sound_handle
// and in the later stop call.
constexpr s32 kHandle = 7;

struct Sound {
  u32 id;
  Vec4 pos;
};
// The payload is copied out of guest memory while the call is running, so whatever happens to the
// caller's buffer afterwards cannot change what a test compares.
struct Event {
  u32 kind;
  std::vector<u8> payload;
};

// Holds one unit, the values the fakes answer and the logs they fill. The fakes read the fields
// through `this` at call time, so a test changes flags_low, mission_id or byte327 between updates
// without installing a fake again.
class MissionEvents : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // Missions 2, 3, 16: strike; 5: companion; 6: fire; 10: blast; the rest nothing.
    for (s32 i = 0; i < kMissionBlockCount; ++i) *g_UnitMissionBlockTable[i] = kNone;
    for (s32 i : {2, 3, 16}) *g_UnitMissionBlockTable[i] = kStrike;
    *g_UnitMissionBlockTable[5] = kCompanion;
    *g_UnitMissionBlockTable[6] = kFire;
    *g_UnitMissionBlockTable[10] = kBlast;
    // The bounds are spaced so that test distances fall clearly between them: the blast bands end
    // at 10, 20 and 30, the strike range is 100 and the proximity bound 500.
    m.plant(k_UnitStrikeRange, 100.0f);
    m.plant(k_UnitFireSpeed, 3.5f);
    m.plant(k_UnitBlastParam, 0.75f);
    m.plant(k_UnitBlastNear, 10.0f);
    m.plant(k_UnitBlastMiddle, 20.0f);
    m.plant(k_UnitBlastFar, 30.0f);
    m.plant(k_UnitProximity, 500.0f);
    m.plant(k_UnitEngineSpeed, 2.0f);
    m.plant(k_UnitEngineParam, 0.25f);
    m.poke_str(k_UnitCountdownFormat.addr(), "%d:%02d");

    m.fake(Mission_GetFlagsLow, [this](Game) -> u32 { return flags_low; });
    m.fake(Config_GetMissionId, [this](Game, ConfigP) -> s8 { return mission_id; });
    m.fake(Config_GetByte327, [this](Game, ConfigP) -> s8 { return byte327; });
    // Packs the three arguments into the answer, so one comparison proves all of them: kind 4, row
    // 9 and level 3 give 0x400903.
    m.fake(Entity_GetMissionRecord, [](Game, s32 kind, s32 row, u8 level) -> u32 {
      return 0x100000u * static_cast<u32>(kind) + 0x100u * static_cast<u32>(row) + level;
    });
    m.fake(Replay_PlaySound, [this](Game, u32 id, Vec4P pos, Vec4P, Vec4P, s8, f32, f32) -> s32 {
      sounds.push_back({id, *pos});
      return kHandle;
    });
    stops = &m.fake(Replay_StopSound);
    // `a` is the guest address of the payload and `b` its length in bytes.
    m.fake(Replay_RecordEvent, [this](Game, ObjectP, u32 kind, u32 a, u32 b) {
      Event e{kind, {}};
      for (u32 i = 0; i < b; ++i) e.payload.push_back(m.peek<u8>(a + i));
      events.push_back(e);
    });
    // Checks what every hit sent by the update must share: it goes to the player as MSG_HIT, of
    // kind 0 and without an attacker. Only the damage differs between the tests, so only that is
    // kept.
    m.fake(Obj_Send, [this](Game, ObjectP, ObjectP target, u8 msg, u32 arg) -> s32 {
      const HitRecord h = *Ptr<HitRecord>(arg);
      EXPECT_EQ(target, *g_PlayerTransform);
      EXPECT_EQ(msg, MSG_HIT);
      EXPECT_EQ(h.kind, 0);
      EXPECT_EQ(h.attacker, ObjectP{});
      hits.push_back(h.damage);
      return 0;
    });
    spawns = &m.fake(Obj_SpawnClass, [](Game, s32, s16, Vec4P, Vec4P, ObjectP, u32) { return ObjectP(kEventSpawned); });
    // The XOR makes a handle differ from the object's address, so code that stored the address
    // where a handle belongs would fail the comparison.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o.addr() ^ 0xABCD0000u; });
    updates = &m.fake(Entity_UpdateMissionSounds);
    u = add_unit({.class_id = 100});
    // -1 stands for no sound playing; a loop puts its handle here.
    u.rec->sound_handle = -1;
    player->pos = Vec4{0, 0, 0, 0};
  }

  // One update, then the latch the unit handlers make after it.
  void update() {
    // Both steps take the same object and record, in the order the handlers use. Tests that look
    // at the update's own result call Entity_MissionEventUpdate directly and leave the latch out.
    Entity_MissionEventUpdate(g(), u.obj, u.rec);
    Unit_LatchFlags(g(), u.obj, u.rec);
  }
  void mission(s8 index) { g_MissionWork->mission_index = index; }
  void set_class(s16 c) { u.rec->class_record->class_id = c; }
  std::vector<u32> sound_ids() const {
    std::vector<u32> ids;
    for (const Sound& s : sounds) ids.push_back(s.id);
    return ids;
  }
  std::string text(s32 i) { return m.peek_str(g_UnitCountdownTexts[i].addr()); }

  u32 flags_low = 1;
  s8 mission_id = 0, byte327 = 0;
  Unit u;
  std::vector<Sound> sounds;
  std::vector<Event> events;
  std::vector<s16> hits;
  // These point at the call logs of fakes installed in SetUp and are not owned here. They are null
  // until SetUp has run.
  FakeCalls<s32>* stops = nullptr;
  FakeCalls<s32, s16, Vec4P, Vec4P, ObjectP, u32>* spawns = nullptr;
  FakeCalls<UnitP, RecordP>* updates = nullptr;
};

TEST_F(MissionEvents, RequestsStaySetWhereNoBlockHandlesThemButTheLevelRaiseIsAlwaysHandled) {
  for (s8 index : {0, 2, 5, 6, 10, 28}) {
    SCOPED_TRACE(int(index));
    mission(index);
    // The companion request is left out for missions 2 and 5, and the fire request for 6 and 10.
    // What is pending is therefore the level raise plus the requests that the mission's block does
    // not handle; missions 0 and 28 get both.
    u.rec->event_flags = EVF_RAISE_LEVEL | (index == 5 || index == 2 ? 0 : EVF_SPAWN_COMPANION) |
                         (index == 6 || index == 10 ? 0 : EVF_FIRE);
    // A non-zero record marks a weapon that has a level record. Level 2 rises to 3, and the new
    // record is fetched with the row's kind 4 and row 9, which the fake answers as 0x400903.
    u.rec->weapon1.record = 1;
    u.rec->weapon1.level = 2;
    u.rec->param_row->level_kind1 = 4, u.rec->param_row->level_row1 = 9;
    update();
    EXPECT_EQ(u.rec->event_flags & EVF_RAISE_LEVEL, 0u);
    EXPECT_EQ(u.rec->weapon1.level, 3);
    EXPECT_EQ(u.rec->weapon1.record, 0x400903u);
    const bool companion_handled = index == 5 || index == 2, fire_handled = index == 6 || index == 10;
    EXPECT_EQ(companion_handled, !(u.rec->event_flags & EVF_SPAWN_COMPANION));
    EXPECT_EQ(fire_handled, !(u.rec->event_flags & EVF_FIRE));
    // At 3 it stays 3; without a level record nothing is fetched, the request still goes.
    u.rec->event_flags = EVF_RAISE_LEVEL;
    update();
    EXPECT_EQ(u.rec->weapon1.level, 3);
    u.rec->weapon1.record = 0;
    u.rec->event_flags = EVF_RAISE_LEVEL;
    update();
    EXPECT_EQ(u.rec->weapon1.record, 0u);
    EXPECT_EQ(u.rec->event_flags, 0u);
  }
  // Outside the scripted phase no block runs.
  flags_low = 4;
  // Mission 6 has the fire block, which would clear the request, so the bit still being set shows
  // that the block did not run.
  mission(6);
  u.rec->event_flags = EVF_FIRE;
  update();
  EXPECT_EQ(u.rec->event_flags, EVF_FIRE);
}

TEST_F(MissionEvents, BitThirtyOneLoopsInMissionZeroAndIsAOneShotCueInMissionEleven) {
  mission(0);
  u.rec->event_flags = EVF_SOUND_A;
  // The bit is held over two updates but only one sound may start: the stored handle marks the
  // loop as running. Clearing the bit over two more updates must likewise stop it just once.
  update();
  update();
  EXPECT_EQ(sound_ids(), std::vector<u32>{0x06000004});
  EXPECT_EQ(u.rec->sound_handle, kHandle);
  EXPECT_TRUE(vec_bits(u.obj->pos, sounds[0].pos));
  u.rec->event_flags = 0;
  update();
  update();
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ((*stops)[0], std::make_tuple(kHandle));

  sounds.clear();
  mission(11);
  // Starting again from -1 lets the final check show that a one-shot cue does not store its
  // handle. The cue also clears its request bit, which the loop leaves set.
  u.rec->sound_handle = -1;
  u.rec->event_flags = EVF_SOUND_A;
  update();
  update();
  EXPECT_EQ(sound_ids(), std::vector<u32>{0x0600000a});
  EXPECT_EQ(u.rec->event_flags, 0u);
  EXPECT_EQ(u.rec->sound_handle, -1);

  // Mission 9 also loops on bit 30.
  sounds.clear();
  mission(9);
  u.rec->event_flags = EVF_SOUND_A | EVF_SOUND_B;
  update();
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x01000003, 0x01000004}));
}

// The height rule depends on the mission. Mission 2 hits a player above the unit (50 over 10) and
// not one below or level with it. Mission 3 hits with the player below. Mission 16 needs the
// player below and also in range: an x offset of 90 hits, 100 does not.
TEST_F(MissionEvents, TheArmedStrikeHitsOnceAtTimerHundredFiftyOneByMissionAndHeight) {
  const struct {
    s8 mission;
    f32 player_y, unit_y, player_x;
    bool hit;
  } cases[] = {
      {2, 50, 10, 0, true},   {2, 10, 50, 0, false},  {2, 20, 20, 0, false},  {3, 10, 50, 0, true},
      {16, 10, 50, 90, true}, {16, 50, 10, 0, false}, {16, 20, 20, 0, false}, {16, 10, 50, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mission) << " " << c.player_y << " " << c.unit_y << " " << c.player_x);
    hits.clear();
    mission(c.mission);
    player->pos = Vec4{c.player_x, c.player_y, 0, 0};
    u.obj->pos = Vec4{0, c.unit_y, 0, 0};
    u.rec->action_flags = ACTF_STRIKE_ARMED;
    // Two updates short of the strike: the first brings the timer to 150 and sends nothing, the
    // second to 151 and decides the hit.
    u.rec->strike_timer = 149;
    update();
    EXPECT_TRUE(hits.empty());
    update();
    EXPECT_EQ(hits, c.hit ? std::vector<s16>{300} : std::vector<s16>{});
    // Disarming and the timer reset are checked for every case, so a strike that misses is used up
    // just like one that hits.
    EXPECT_EQ(u.rec->action_flags, 0u);
    EXPECT_EQ(u.rec->strike_timer, 0);
    update();  // disarmed: the timer stands
    EXPECT_EQ(u.rec->strike_timer, 0);
  }
}

TEST_F(MissionEvents, TheCompanionObjectIsSpawnedOnRequestAndArmsTheStrike) {
  mission(2);
  u.rec->event_flags = EVF_SPAWN_COMPANION;
  update();
  ASSERT_EQ(spawns->count(), 1u);
  EXPECT_EQ((*spawns)[0], std::make_tuple(80, s16{0x449}, Vec4P{}, Vec4P{}, as_object(u.obj), 0u));
  // The marker is kept as a handle while radar_mark holds the unit's plain address, so the two
  // fields cannot be compared with each other.
  EXPECT_EQ(g_MissionWork->marker_handle, kEventSpawned ^ 0xABCD0000u);
  EXPECT_EQ(g_MissionWork->radar_mark, u.obj.addr());
  EXPECT_TRUE(g_MissionWork->flags & MISSIONF_RADAR_MARK);
  EXPECT_EQ(u.rec->action_flags, ACTF_STRIKE_ARMED);
  EXPECT_EQ(u.rec->event_flags, 0u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, 6u);
  std::vector<u8> payload(28, 0);
  // The 28 bytes are 24 bytes of floats, all zero here, and two 16-bit words stored low byte
  // first. 16457 is 0x4049, so byte 24 is 0x49 and byte 25 is 0x40.
  payload[24] = 16457 & 0xFF, payload[25] = 16457 >> 8;
  EXPECT_EQ(events[0].payload, payload);
  // The owner's next update takes the presence back; mission 5 does not arm a strike.
  update();
  EXPECT_FALSE(g_MissionWork->flags & MISSIONF_RADAR_MARK);
  EXPECT_EQ(g_MissionWork->radar_mark, 0u);
  mission(5);
  // The mission 2 spawn left the strike armed; without this reset the check below would see that
  // old bit.
  u.rec->action_flags = 0;
  u.rec->event_flags = EVF_SPAWN_COMPANION;
  update();
  EXPECT_EQ(u.rec->action_flags, 0u);
}

TEST_F(MissionEvents, FireAndBlastRequests) {
  auto& launches = m.fake(Wpn_UnitLaunch);
  mission(6);
  u.rec->event_flags = EVF_FIRE;
  update();
  ASSERT_EQ(launches.count(), 1u);
  EXPECT_EQ(launches[0], std::make_tuple(as_object(u.obj), *g_PlayerTransform, u8{95}, u8{0xFF}, Vec4P{}, 3.5f));
  EXPECT_EQ(u.rec->event_flags, 0u);

  auto& params = m.fake(Model_SetParamB);
  mission(10);
  u.obj->rotation = Vec4{0.5f, 1.0f, 1.5f, 0};
  // Damage falls by bands: 5 lies inside the near bound of 10 and costs 120, 15 inside 20 costs
  // 60, 25 inside 30 costs 20, and 35 is beyond them all and sends no hit.
  const struct {
    f32 distance;
    std::vector<s16> hits;
  } cases[] = {{5, {120}}, {15, {60}}, {25, {20}}, {35, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    hits.clear(), events.clear();
    // The player stands at the origin, so the z coordinate alone is the distance.
    u.obj->pos = Vec4{0, 0, c.distance, 0};
    u.rec->event_flags = EVF_FIRE;
    update();
    EXPECT_EQ(hits, c.hits);
    EXPECT_EQ(u.rec->event_flags, 0u);
    // The event is recorded once for each blast, including the one at 35 that hits nobody.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 6u);
    // Six floats fill the first 24 bytes: word 2 is the unit's z position and word 4 its y
    // rotation. They are copied with memcpy because a byte vector may not be read through a float
    // pointer.
    f32 words[6];
    std::memcpy(words, events[0].payload.data(), 24);
    EXPECT_EQ(words[2], c.distance);
    EXPECT_EQ(words[4], 1.0f);
    EXPECT_EQ(events[0].payload[24] | events[0].payload[25] << 8, 12385);
    EXPECT_EQ(events[0].payload[26] | events[0].payload[27] << 8, 666);
  }
  EXPECT_EQ(std::get<0>((*spawns)[0]), 90);
  EXPECT_EQ(std::get<1>((*spawns)[0]), 0x461);
  EXPECT_EQ(params[0], std::make_tuple(ObjectP(kEventSpawned), 0.75f));
  // A full object pool: no parameter is set on a missing object.
  m.fake(Obj_SpawnClass);
  u.rec->event_flags = EVF_FIRE;
  update();
  // Four calls come from the four distances above; the fifth blast, whose spawn failed, adds none.
  EXPECT_EQ(params.count(), 4u);
}

TEST_F(MissionEvents, MirrorsAndTheActionSwitch) {
  u.rec->event_flags = EVF_HIT_PROOF | EVF_DOWN;
  update();
  EXPECT_TRUE(u.rec->flags & RECF_HIT_PROOF);
  EXPECT_TRUE(u.obj->unit_flags & UNITF_DOWN);
  // With 0x80 in behaviour_flags the two mirrors part: the cleared event bit takes RECF_HIT_PROOF
  // away, but UNITF_DOWN stays.
  u.rec->behaviour_flags = 0x80;
  u.rec->event_flags = 0;
  update();
  EXPECT_FALSE(u.rec->flags & RECF_HIT_PROOF);
  EXPECT_TRUE(u.obj->unit_flags & UNITF_DOWN);  // the unit's own code keeps it
  u.rec->behaviour_flags = 0;

  // Set with EVF_OUT_OF_PLAY: out of play; then clear: back in, by play mode and mission.
  const u32 kBase = UNITF_SIDE1;
  // In play mode 0 a unit returns with UNITF_RULE_400000 removed, while UNITF_RULE_200000 keeps it
  // out. In mode 2, mission 8, UNITF_RULE_200000 alone decides: set, it takes the unit out; clear,
  // it lets it back in. In mode 2, mission 3, the unit returns although that bit is set.
  const struct {
    s8 play_mode, mission_id;
    u32 before, after;
  } cleared[] = {
      {0, 0, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_400000, kBase},
      {0, 0, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_200000, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_200000},
      {2, 8, kBase | UNITF_RULE_200000, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_200000},
      {2, 8, kBase | UNITF_OUT_OF_PLAY, kBase},
      {2, 3, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_200000, kBase | UNITF_RULE_200000},
  };
  for (const auto& c : cleared) {
    SCOPED_TRACE(testing::Message() << int(c.play_mode) << " " << int(c.mission_id) << " " << c.before);
    play_mode = c.play_mode, mission_id = c.mission_id;
    u.obj->unit_flags = c.before;
    u.rec->event_flags = 0;
    Entity_MissionEventUpdate(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->unit_flags, c.after);
    EXPECT_EQ(u.rec->pose->pulse.level, 100);
  }
  play_mode = 0;
  u.obj->unit_flags = kBase;
  u.rec->event_flags = EVF_ACTION | EVF_OUT_OF_PLAY;
  Entity_MissionEventUpdate(g(), u.obj, u.rec);
  // Going out sets both bits, the same pair that the first row of the table above sees removed
  // again.
  EXPECT_EQ(u.obj->unit_flags, kBase | UNITF_OUT_OF_PLAY | UNITF_RULE_400000);
  // A unit taken out of play is then left alone entirely.
  u.rec->state = REC_DESTROYED;
  u.rec->event_flags = EVF_RAISE_LEVEL;
  update();
  EXPECT_EQ(u.rec->event_flags, EVF_RAISE_LEVEL);
  // Two calls of update(), five table rows and the direct call above make eight; the destroyed
  // unit's update added none.
  EXPECT_EQ(updates->count(), 8u);

  // The devices run in their missions and classes.
  u.rec->state = REC_RUNNING;
  auto& cycle = m.fake(Unit_UpdateCycleDevice);
  auto& pulse = m.fake(Unit_UpdatePulseDevice);
  u.rec->event_flags = EVF_ACTION;
  mission(3);
  // Class 100 in mission 3 and class 215 in mission 9 each run a different device, so after both
  // updates either fake has been called once.
  update();
  mission(9);
  set_class(215);
  update();
  EXPECT_EQ(cycle.count(), 1u);
  EXPECT_EQ(pulse.count(), 1u);
}

// Mission 9: a level raise of a device unit (classes 173, 215) releases the motion tube it
// carries (the tube then fades and ends itself) and clears the device's flags. The unit lets go
// of the tube: once the tube is gone and another object holds its pool record, a second raise
// writes nothing into that object.
TEST_F(MissionEvents, ADeviceUnitReleasesItsTubeOnceAndLetsGoOfIt) {
  mission(9);
  set_class(215);
  const ObjectP tube(units_mem::kScratch + 0x400);
  // The address of the tube's released byte, found through the work area inside its object. The
  // object is zeroed first, so a 1 there can only come from the update.
  const Ptr<u8> released = tube.at<u8>(offsetof(GameObject, work) + offsetof(TubeWork, released));
  guest_fill(tube, 0, sizeof(GameObject));
  u.rec->attached_object = tube.addr();
  u.obj->unit_flags = UNITF_SIDE1 | UNITF_CLASS_1000000 | UNITF_CLASS_2000000;
  u.rec->flags = RECF_DEVICE;
  u.rec->event_flags = EVF_RAISE_LEVEL;
  update();
  EXPECT_EQ(*released, 1);
  EXPECT_EQ(u.obj->unit_flags, UNITF_SIDE1);
  EXPECT_EQ(u.rec->flags & RECF_DEVICE, 0u);
  EXPECT_EQ(u.rec->attached_object, 0u);

  guest_fill(tube, 0, sizeof(GameObject));  // the tube's record, taken by another object
  u.rec->event_flags = EVF_RAISE_LEVEL;
  update();
  EXPECT_EQ(*released, 0);
  EXPECT_EQ(u.rec->event_flags, 0u);
}

TEST_F(MissionEvents, CountdownTextsOfMissionEight) {
  byte327 = 1, mission_id = 8;
  // The expected texts agree with 1200 less the counter, split by 30. Class 208 uses counter 6:
  // 1200 - 300 = 900, which gives 30:00. Class 209 uses counter 10: 1200 - 1170 = 30, which gives
  // 1:00.
  g_MissionWork->counters[6] = 300;
  g_MissionWork->counters[10] = 1170;
  // Class 208 watches the unit in slot 28 and class 209 the one in slot 29. Hit points of zero or
  // below count as dead. A dead unit still in its slot fills the class's first text, an emptied
  // slot the second.
  const Unit w28 = add_unit_at(28), w29 = add_unit_at(29);
  set_class(208);
  update();  // the watched unit lives
  EXPECT_TRUE(u.obj->unit_flags & UNITF_RULE_200000);
  EXPECT_EQ(text(0), "");

  w28.obj->hit_points = 0;
  update();
  EXPECT_FALSE(u.obj->unit_flags & UNITF_RULE_200000);
  EXPECT_EQ(text(0), "30:00");  // 900 frames
  g_EntitySlots[28]->object = UnitP{};
  update();
  EXPECT_EQ(text(1), "1:00");  // 900 / 30 frames, then split again

  set_class(209);
  w29.obj->hit_points = -3;
  update();
  EXPECT_EQ(text(2), "1:00");
  g_EntitySlots[29]->object = UnitP{};
  g_MissionWork->counters[10] = -31000;  // a long text stays within its 32 bytes
  m.poke_str(k_UnitCountdownFormat.addr(), "%d....................%d........");
  // A guard byte just behind the last of the four 32-byte texts. The text must be cut to 31
  // characters and its terminator, leaving this byte as it was.
  m.poke<u8>(g_UnitCountdownTexts[3].addr() + 32, 0x5A);
  update();
  EXPECT_EQ(text(3).size(), 31u);
  EXPECT_EQ(m.peek<u8>(g_UnitCountdownTexts[3].addr() + 32), 0x5A);
}

TEST_F(MissionEvents, ProximityMarkAndMarkedTime) {
  u.obj->unit_flags |= 0x20000000;
  // The bound is exclusive: 499 counts as near, 500 no longer does.
  u.obj->player_distance = 499;
  u.rec->flags = RECF_SCRIPT_MARK;
  // One below the cap: the first update reaches 30000 and the second must not go past it.
  u.rec->marked_time = 29999;
  update();
  EXPECT_TRUE(u.rec->flags & RECF_PLAYER_NEAR);
  update();
  EXPECT_EQ(u.rec->marked_time, 30000);
  u.obj->player_distance = 500;
  update();
  EXPECT_FALSE(u.rec->flags & RECF_PLAYER_NEAR);
}

TEST_F(MissionEvents, ATableWordNamingNoBlockTraps) {
  mission(4);
  *g_UnitMissionBlockTable[4] = 0x088d4900;
  // The planted word lies between two real blocks but starts neither, so it must not be rounded to
  // one. EXPECT_DEATH runs the call in a child process, so the trap does not end the test run.
  EXPECT_DEATH(Entity_MissionEventUpdate(g(), u.obj, u.rec), "UNKNOWN INDIRECT TARGET 088d4900 from 088d47e8");
}

// Uses a bare machine without the fixture, as only registrations are compared. The block table's
// 116 bytes are 29 words, for missions 0 to 28; the 128 bytes of texts are four of 32.
TEST(MissionEventRegistration, EveryAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Entity_MissionEventUpdate)});
  expect_second_names({{GAME_FN_TYPE(Entity_MissionEventUpdate)::addr, "Entity_CommonMessage"}});
  expect_data_at({{0x08a45938, "g_UnitMissionBlockTable", 116},
                  {0x08a9ebe4, "g_UnitCountdownTexts", 128},
                  {0x08a45908, "k_UnitCountdownFormat", 0},
                  {0x08a45914, "k_UnitStrikeRange", 4},
                  {0x08a45918, "k_UnitFireSpeed", 4},
                  {0x08a4591c, "k_UnitBlastParam", 4},
                  {0x08a45920, "k_UnitBlastNear", 4},
                  {0x08a45924, "k_UnitBlastMiddle", 4},
                  {0x08a45928, "k_UnitBlastFar", 4},
                  {0x08a4592c, "k_UnitProximity", 4},
                  {0x08a45930, "k_UnitEngineSpeed", 4},
                  {0x08a45934, "k_UnitEngineParam", 4}});
}

}  // namespace
