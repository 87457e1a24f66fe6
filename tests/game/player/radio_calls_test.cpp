// The player's radio calls: latched events spoken once per occurrence with their cooldowns, the
// missile and special-weapon counts, the meter message, the radio call and the position
// choosers.
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Checks the calls frame by frame: a fixture sets up a healthy, well-armed player, and each test
// changes the state, runs Player_CheckRadioEvents and reads the event numbers the faked queue
// received. A reported event is latched in radio_latch; when its condition ends the latch is
// released and a cooldown starts. Player_Radio and the two position choosers are called directly,
// the choosers answering with a message number or -1 for silence.
constexpr u32 kRadioCallsPlayer = 0x09300000;
// Scratch memory shared by the tests, used once as a 16-bit cooldown and otherwise as two vectors
// 16 bytes apart.
constexpr u32 kPoints = 0x09300600;

class RadioCalls : public GameTest {
 protected:
  void SetUp() override {
    for (u32 k = 0; k < 12; ++k) m.poke<u32>(g_PlayerRadioSlotTable[k].addr(), 0x0887ff00 + 0x10 * k);
    events = &m.fake(Radio_QueuePlayerEventA);
    meter_calls = &m.fake(Radio_QueuePlayerEventB);
    queued = &m.fake(Radio_QueuePlayerEventC);
    *g_PlayerTransform = o;
    o->hit_points = 100;
    b->live_row_ptr = r;
    r->alt_ceiling = 1000.0f;
    // Four rounds carried with 20 and 10 left are above both low marks, so a test that leaves them
    // alone gets no ammunition events.
    r->slots[0].rounds = 4;
    b->weapon_ammo[0] = 20;
    b->weapon_ammo[1] = 10;
    // With the ceiling at 1000, the ceiling event is held until the player is below 800.
    m.plant(k_RadioCeilingRelease, 0.8f);
    m.plant(k_RadioMeterLevel, 0.5f);
  }
  void check(s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) Player_CheckRadioEvents(m.game(), o, b, r, w);
  }
  // Returns the event numbers in the order they were queued and checks on the way that each came
  // with 4 as its second argument.
  std::vector<s32> reported() const {
    std::vector<s32> v;
    for (const auto& c : events->calls) {
      EXPECT_EQ(std::get<1>(c), 4);
      v.push_back(std::get<0>(c));
    }
    return v;
  }

  ObjectP o{kRadioCallsPlayer};
  PlayerWorkP w = player_work(ObjectP(kRadioCallsPlayer));
  AircraftP b = g_PlayerAircraft.ptr();
  // Taken from b, which must therefore stay declared above it, as members are initialised in
  // declaration order.
  PlRowP r = b.at(&PlayerAircraft::live_row);
  FakeCalls<s32, s32>* events = nullptr;
  FakeCalls<s32>* meter_calls = nullptr;
  FakeCalls<s32, s32>* queued = nullptr;
};

TEST_F(RadioCalls, AFlickeringConditionIsReportedOnce) {
  b->state_flags = 0x10000;
  check();
  EXPECT_EQ(reported(), (std::vector<s32>{0}));
  // The first pass releases the latch and starts the cooldown. The later changes must not start it
  // again, or the second report below would come later than expected.
  for (s32 i = 0; i < 10; ++i) {
    b->state_flags = (i & 1) ? 0x10000 : 0;
    check();
  }
  b->state_flags = 0x10000;
  // The 9 passes after the release and these 291 make 300 frames, so the next check is the first
  // that may report again.
  check(291);  // the release's 300-frame cooldown runs out
  EXPECT_EQ(reported(), (std::vector<s32>{0}));
  check();
  EXPECT_EQ(reported(), (std::vector<s32>{0, 0}));
}

TEST_F(RadioCalls, MissilesCountedDownReportLowThenOut) {
  // Each count gets a frame of its own, yet the low event comes once: it stays latched while the
  // count goes on falling.
  for (s32 n = 8; n >= 0; --n) {
    b->weapon_ammo[0] = static_cast<u8>(n);
    check();
  }
  EXPECT_EQ(reported(), (std::vector<s32>{7, 8}));
}

TEST_F(RadioCalls, SpecialWeaponLowMarkFollowsTheRoundsCarried) {
  struct Case {
    s8 carried;
    u8 rounds;
    bool low;
  };
  // The low mark is 2 for four rounds carried and 1 for two. For a single round it is still 1,
  // where half rounded down would be 0.
  for (const Case& c : {Case{4, 2, true}, Case{4, 3, false}, Case{2, 2, false}, Case{2, 1, true}, Case{1, 1, true}}) {
    // Clearing the latch by hand makes each case a first occurrence. Letting the condition end
    // instead would start the cooldown and could silence the next case.
    w->radio_latch = 0;
    events->calls.clear();
    r->slots[0].rounds = c.carried;
    b->weapon_ammo[1] = c.rounds;
    check();
    EXPECT_EQ(reported(), c.low ? std::vector<s32>{9} : std::vector<s32>{}) << int(c.carried) << " " << int(c.rounds);
  }
  events->calls.clear();
  b->weapon_ammo[1] = 0;
  check();
  EXPECT_EQ(reported(), (std::vector<s32>{10}));
}

TEST_F(RadioCalls, HitsCeilingAndTheMeter) {
  b->state_flags = PLS_HIT_FLASH;
  check();
  EXPECT_TRUE(reported().empty());  // a hit flash without a hit this frame
  b->sound_events = 0x40;
  // Reaching the ceiling exactly is enough; it need not be exceeded.
  o->pos.y = 1000.0f;
  check();
  EXPECT_EQ(reported(), (std::vector<s32>{4, 5}));
  // The ceiling is released only well below it.
  o->pos.y = 900.0f;
  check();
  // Bit 5 belongs to event 5. At 900 the player is under the ceiling but not under 800, so the
  // latch holds.
  EXPECT_EQ(w->radio_latch & 0x20, 0x20);
  o->pos.y = 700.0f;
  check();
  EXPECT_EQ(w->radio_latch & 0x20, 0);
  EXPECT_EQ(*g_PlayerRadioCooldowns[5], 300);
  // The meter weapon's message goes straight to the queue; its release waits 1500 frames.
  b->special_weapon_row = kMeterWeaponRow;
  // Above the planted level of 0.5, so the message is sent; 0.25 below is under it and releases
  // the latch.
  w->meter = 0.75f;
  check();
  ASSERT_EQ(meter_calls->count(), 1u);
  EXPECT_EQ(std::get<0>((*meter_calls)[0]), 1243);
  w->meter = 0.25f;
  check();
  EXPECT_EQ(*g_PlayerRadioCooldowns[11], 1500);
}

TEST_F(RadioCalls, RadioCallNeedsAMessageAndALivePlayer) {
  const Ptr<s16> cooldown(kPoints);
  *cooldown = 7;
  Player_Radio(m.game(), -1, cooldown, 1);
  o->hit_points = 0;
  Player_Radio(m.game(), 8400, cooldown, 1);
  EXPECT_EQ(queued->count(), 0u);
  EXPECT_EQ(*cooldown, 7);
  o->hit_points = 1;
  // The last argument is reduced to 0 or 1 before it is queued: 2 arrives as 1.
  Player_Radio(m.game(), 8400, cooldown, 2);
  Player_Radio(m.game(), 8401, cooldown, 0);
  EXPECT_EQ(*cooldown, 300);
  ASSERT_EQ(queued->count(), 2u);
  EXPECT_EQ((*queued)[0], std::make_tuple(8400, 1));
  EXPECT_EQ((*queued)[1], std::make_tuple(8401, 0));
}

TEST_F(RadioCalls, PositionCallA) {
  for (auto c : {k_RadioAUnit, k_RadioAIntDivisor, k_RadioASpeedA, k_RadioASpeedB, k_RadioASpeedDivisor})
    m.plant(c, 1.0f);
  m.plant(k_RadioADepthFar, 100.0f);
  m.plant(k_RadioADepthNear, -100.0f);
  const Vec4P a(kPoints), p(kPoints + 16);
  struct Case {
    f32 dz, dy, speed;
    u8 stage;
    s32 message;
  };
  // The far calls come at stage 0, while the height of 20 speaks at stage 3 and not at 2. Offsets
  // of 15 still count as on position for 8529, and 16 no longer does.
  for (const Case& c :
       {Case{150, 0, 0, 0, 8524}, Case{-150, 0, 0, 0, 8525}, Case{0, 20, 0, 3, 8527}, Case{0, 20, 0, 2, -1},
        Case{0, -17, 0, 3, 8528}, Case{0, 0, 401, 3, 8526}, Case{15, -15, 0, 3, 8529}, Case{16, 0, 0, 3, -1}}) {
    *a = Vec4{0, c.dy, 0, 1};
    *p = Vec4{0, 0, c.dz, 1};
    b->airspeed = c.speed;
    w->mode_stage = c.stage;
    EXPECT_EQ(Player_ChoosePositionCallA(m.game(), a, p, b, w), c.message) << c.dz << " " << c.dy << " " << c.speed;
  }
  // In flight mode 3 the distance of 150 that gave 8524 above gives 8464.
  g_Config->flight_mode = 3;
  *a = Vec4{0, 0, 0, 1};
  *p = Vec4{0, 0, 150, 1};
  EXPECT_EQ(Player_ChoosePositionCallA(m.game(), a, p, b, w), 8464);
  // The chooser counts the cooldown down itself, by one per call, so calling it twice in a frame
  // would shorten the wait.
  w->radio_cooldown = 2;
  EXPECT_EQ(Player_ChoosePositionCallA(m.game(), a, p, b, w), -1);
  EXPECT_EQ(w->radio_cooldown, 1);
}

TEST_F(RadioCalls, PositionCallB) {
  for (auto c : {k_RadioBUnit, k_RadioBSpeedA, k_RadioBSpeedB, k_RadioBSpeedDivisor, k_RadioBTimeScale})
    m.plant(c, 1.0f);
  m.plant(k_RadioBFarCall, 500.0f);
  m.plant(k_RadioBNear, 300.0f);
  m.plant(k_RadioBSideHigh, 10.0f);
  m.plant(k_RadioBSideLow, -10.0f);
  m.plant(k_RadioBFarRight, 50.0f);
  m.plant(k_RadioBFarLeft, -50.0f);
  const Vec4P a(kPoints), p(kPoints + 16);
  *a = Vec4{0, 0, 0, 1};
  struct Case {
    Vec4 to;
    f32 speed;
    u32 frame;
    s32 message;
  };
  // The z distance picks the group: 600 is beyond the far limit of 500, 400 lies between the
  // limits and 100 is inside the near one of 300. Near in, speeds of 651 and 549 are called out,
  // but at 600 the sideways or vertical offset decides: 20 passes the limit of 10 and 5 does not.
  for (const Case& c : {
           Case{{0, 0, 600, 1}, 0, 9000, 8414},   // far, at t 90
           Case{{0, 0, 600, 1}, 0, 12000, 8415},  // far, at t 120
           Case{{0, 0, 600, 1}, 0, 17100, -1},    // t 171: silent
           Case{{0, 0, 400, 1}, 801, 0, 8407},
           Case{{100, 0, 400, 1}, 0, 0, 8405},
           Case{{-100, 0, 400, 1}, 0, 0, 8406},
           Case{{0, 0, 400, 1}, 0, 0, -1},
           Case{{0, 0, 100, 1}, 651, 0, 8423},
           Case{{0, 0, 100, 1}, 549, 0, 8422},
           Case{{20, 5, 100, 1}, 600, 0, 8426},
           Case{{-20, 5, 100, 1}, 600, 0, 8427},
           Case{{5, 20, 100, 1}, 600, 0, 8420},
           Case{{5, -20, 100, 1}, 600, 0, 8421},
           Case{{5, 5, 100, 1}, 600, 0, -1},
       }) {
    *p = c.to;
    b->airspeed = c.speed;
    // The time is the frame count over 100 with the planted scale of 1, so 9000 is t 90.
    g_MissionWork->frame_counter = c.frame;
    EXPECT_EQ(Player_ChoosePositionCallB(m.game(), a, p, b, w), c.message)
        << c.to.x << " " << c.to.y << " " << c.to.z << " speed " << c.speed << " frame " << c.frame;
  }
  // The cooldown holds the calls, and is not counted down once the time is past.
  w->radio_cooldown = 3;
  *p = Vec4{0, 0, 100, 1};
  g_MissionWork->frame_counter = 0;
  EXPECT_EQ(Player_ChoosePositionCallB(m.game(), a, p, b, w), -1);
  EXPECT_EQ(w->radio_cooldown, 2);
  g_MissionWork->frame_counter = 17100;
  EXPECT_EQ(Player_ChoosePositionCallB(m.game(), a, p, b, w), -1);
  EXPECT_EQ(w->radio_cooldown, 2);  // not counted down past the end
}

using RadioCallsRegistration = GameTest;

TEST_F(RadioCallsRegistration, FunctionsAndData) {
  expect_functions_at({FUNCTION_AT(Player_CheckRadioEvents), FUNCTION_AT(Player_Radio),
                       FUNCTION_AT(Player_ChoosePositionCallA), FUNCTION_AT(Player_ChoosePositionCallB)});
  // Both tables have twelve entries, one per event: 24 bytes of 16-bit cooldowns and 48 bytes of
  // 32-bit words.
  expect_data_at({{0x08a8bec4, "g_PlayerRadioCooldowns", 24}, {0x08a439fc, "g_PlayerRadioSlotTable", 48}});
}

}  // namespace
