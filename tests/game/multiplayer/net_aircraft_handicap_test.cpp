// The aircraft selection block and the handicaps.
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

constexpr u32 kHandicapFlight = 0x08971000;  // a flight block's first 40 bytes

class NetHandicapTest : public NetTaskTest {
 protected:
  // Two humans; computer slots 2..4 play, 5..7 are closed.
  void two_humans() {
    open_session(2, 0);
    // Slots 0 to 4 get 0x01 and slots 5 to 7 get 0xC1, whose two top bits mark them as closed.
    for (s32 i = 0; i < 8; ++i) g_NetSlots->entries[i][0] = i < 5 ? 0x01 : 0xC1;
    // The entries are counted from the first computer, not from slot 0: with two humans, slot 2
    // uses entry 0 and slot 4 entry 2.
    for (u32 k = 0; k < 7; ++k) m.poke<u32>(k_NetCpuSlotEntries.addr + 4 * k, 0x09000000 + k);
  }
  // All 40 bytes are cleared first, so a -2 found in a timer afterwards was written by the
  // handicap.
  AircraftP flight(u8 missiles, u8 specials) {
    for (u32 i = 0; i < 40; ++i) m.poke<u8>(kHandicapFlight + i, 0);
    m.poke<u8>(kHandicapFlight + 18, missiles);
    m.poke<u8>(kHandicapFlight + 19, specials);
    return AircraftP(kHandicapFlight);
  }
  // The read is signed because the mark for a pylon that is off is -2, which would read as 65534
  // without the sign.
  s16 timer(u32 k) { return m.peek<s16>(kHandicapFlight + 24 + 2 * k); }
};

TEST_F(NetHandicapTest, LevelsScaleTheAmmunition) {
  two_humans();
  struct Case {
    u8 missile_level, special_level;
    u8 missiles, specials;
    u8 want_missiles, want_specials;
    bool missiles_off;
  };
  // Level 3 leaves the load as it is (8 stays 8) and level 2 halves it (8 becomes 4). Unlimited is
  // stored as 127, above the limit of 99 for a counted load, so the two cannot be confused.
  const Case cases[] = {
      {0, 3, 40, 8, 0, 8, true},       // level 0: none, its pylons off; the special untouched
      {4, 3, 84, 8, 99, 8, false},     // 84 x 1.5 = 126: at most 99
      {5, 3, 3, 8, 127, 8, false},     // negative factor: unlimited
      {0xFF, 2, 40, 8, 40, 4, false},  // a closed slot's byte reads level 3
  };
  for (const Case& c : cases) {
    g_NetHandicap->records[0].missile = c.missile_level;
    g_NetHandicap->records[0].special = c.special_level;
    const AircraftP b = flight(c.missiles, c.specials);
    NetHandicap_ApplyToAircraft(g(), b);
    EXPECT_EQ(m.peek<u8>(kHandicapFlight + 18), c.want_missiles) << int(c.missile_level);
    EXPECT_EQ(m.peek<u8>(kHandicapFlight + 19), c.want_specials) << int(c.missile_level);
    // Timers 0 and 1 belong to the missiles; timer 2 is the first of the special weapon's and must
    // stay 0 while only the missiles are off.
    EXPECT_EQ(timer(0) == -2 && timer(1) == -2, c.missiles_off);
    EXPECT_EQ(timer(2), 0);
  }
  g_NetHandicap->records[0].special = 0;
  flight(10, 6);
  NetHandicap_ApplyToAircraft(g(), AircraftP(kHandicapFlight));
  // Special level 0 switches off its four pylons, timers 2 to 5.
  for (u32 k = 2; k < 6; ++k) EXPECT_EQ(timer(k), -2);
  g_NetHandicap->records[0].weapon = 4;
  EXPECT_EQ(NetHandicap_GetWeaponLevel(g()), 4);
}

TEST_F(NetHandicapTest, DefaultsAndPreparation) {
  two_humans();
  NetHandicap_Reset(g());
  const auto record = [&](s32 i) {
    const HandicapRecord& r = g_NetHandicap->records[i];
    return std::vector<u8>{r.missile, r.special, r.weapon};
  };
  // The defaults depend on who holds the slot: a human gets unchanged loads (3, 3), a computer
  // gets unlimited missiles and no special weapon (5, 0), and a closed slot gets zeros.
  EXPECT_EQ(record(1), (std::vector<u8>{3, 3, 1}));
  EXPECT_EQ(record(4), (std::vector<u8>{5, 0, 1}));
  EXPECT_EQ(record(5), (std::vector<u8>{0, 0, 0}));
  g_NetHandicap->records[2].missile = 2;
  g_NetHandicap->records[3].missile = 0;
  // The preparation raises a computer's missile level from 2 to 5 but respects 0, which means no
  // missiles at all.
  NetHandicap_PrepareSlots(g());
  EXPECT_EQ(record(2)[0], 5);
  EXPECT_EQ(record(3)[0], 0);
  // A closed slot gets 0xFF in each level, the value the ammunition code reads as level 3, along
  // with lock state 7 and no name.
  EXPECT_EQ(record(6), (std::vector<u8>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(g_NetHandicap->locks[6].state, 7);
  EXPECT_EQ(g_NetHandicap->names[6], 0u);
  EXPECT_EQ(g_NetHandicap->names[2], 0x09000000u);
  EXPECT_EQ(g_NetHandicap->names[4], 0x09000002u);
  EXPECT_EQ(g_NetHandicap->names[0], Net_GetPlayerName(g(), 0).addr());
}

TEST_F(NetHandicapTest, AClientMirrorsTheHostsProposalIntoTheWindowsCursors) {
  open_session(2, 1);
  // The map keeps the last value stored for each cursor id, so a later proposal replaces the
  // levels of an earlier one.
  std::map<s32, u8> remembered;
  m.fake(Menu_SetCursor, [&](Game, ConfigP, s32 id, u8 v) { remembered[id] = v; });
  auto& cursors = m.fake(Menu_SetItemCursor);
  const ObjectP window = NetWnd_OpenOnce(g(), work().at(&NetTaskWork::windows).begin(), task(), 111, -1, -1, 0, 0, 0);
  window_record(window)->count = 3;  // missile, special and weapon level
  // The third argument is the host's cursor and bytes 8 to 10 are the three levels. They belong to
  // cursor ids 112 to 114, which follow the window's id 111.
  std::vector<u8> proposal = packet(1, 9, 2, 0, 12);
  proposal[8] = 4;
  proposal[9] = 1;
  proposal[10] = 2;
  queue(100, Datagram{member_mac(0), proposal});
  // The poll has to come first: it takes the datagram off the socket and into the match, where the
  // mirror looks for the proposal.
  Net_PollPeers(g(), g_NetMatch.ptr());
  EXPECT_EQ(NetHandicapUi_ClientMirror(g(), work().addr()), 1);
  EXPECT_EQ(remembered[112], 4);
  EXPECT_EQ(remembered[113], 1);
  EXPECT_EQ(remembered[114], 2);
  ASSERT_EQ(cursors.count(), 1u);
  EXPECT_EQ(std::get<1>(cursors[0]), 2);

  // A cursor past the window's three items is the host's data, not an item: the window keeps
  // its cursor, the record is still taken.
  for (const u8 sub : {3, 200}) {
    proposal = packet(static_cast<u8>(sub), 9, sub, 0, 12);
    proposal[8] = 5;
    queue(100, Datagram{member_mac(0), proposal});
    Net_PollPeers(g(), g_NetMatch.ptr());
    EXPECT_EQ(NetHandicapUi_ClientMirror(g(), work().addr()), 1) << int(sub);
    EXPECT_EQ(remembered[112], 5) << int(sub);
  }
  // The single call is the one made for the valid cursor 2 above.
  EXPECT_EQ(cursors.count(), 1u);
}

class NetAircraftTest : public NetHandicapTest {};

TEST_F(NetAircraftTest, DefaultsAllowedSetAndLives) {
  two_humans();
  NetAircraft_SetDefaults(g());
  EXPECT_EQ(g_NetAircraftSel->records[7].aircraft[3], 11);
  EXPECT_EQ(g_NetAircraftSel->records[7].colour[0], 0);
  // The allowed set holds one bit for each aircraft, at byte id / 8 and bit id % 8: 9 gives byte
  // 1, bit 1 (0x02), and 39 gives byte 4, bit 7 (0x80). Aircraft 12 would add 0x10 to byte 1, so
  // the exact 0x02 shows that it was left out.
  for (s32 id : {0, 9, 39}) Config_SetUnlock(g(), g_Config.ptr(), id, 0x2);
  Config_SetUnlock(g(), g_Config.ptr(), 12, 0x1);  // another bit: not flyable
  NetAircraft_InitAllowed(g());
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x01);
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr + 1), 0x02);
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr + 4), 0x80);

  // With one life only the first aircraft counts. The others keep their number but get the top
  // bit: 11 | 0x80 is 0x8B.
  g_NetAircraftSel->lives = 1;
  NetAircraft_PrepareSlots(g());
  for (s32 i : {0, 5}) {
    EXPECT_EQ(g_NetAircraftSel->records[i].aircraft[0], 11) << i;
    EXPECT_EQ(g_NetAircraftSel->records[i].aircraft[1], 0x8B) << i;
    EXPECT_EQ(g_NetAircraftSel->records[i].aircraft[3], 0x8B) << i;
  }
  EXPECT_EQ(g_NetAircraftSel->locks[5].state, 7);
  EXPECT_EQ(g_NetAircraftSel->names[5], 0u);
}

TEST_F(NetAircraftTest, ComputersDrawAllowedAircraftOnlyWithTeamPlay) {
  two_humans();
  NetAircraft_SetDefaults(g());
  g_NetAircraftSel->lives = 2;
  g_NetSlots->entries[3][0] = 0x11;  // bit 0x10: keeps its aircraft
  g_NetSlots->entries[4][0] = 0x81;  // top bits 10: keeps its aircraft
  for (u32 k = 0; k < 5; ++k) m.poke<u8>(kNetAllowedSetAddr + k, 0);
  m.poke<u8>(kNetAllowedSetAddr + 0, 0x20);  // aircraft 5
  m.poke<u8>(kNetAllowedSetAddr + 3, 0x01);  // aircraft 24
  std::vector<std::pair<s32, s32>> draws;
  // The fake always draws the highest number allowed, which makes the result predictable: from the
  // list 5, 24 the range is 0 to 2 with the end excluded, the draw is 1, and that is aircraft 24.
  m.fake(Rand_Range, [&](Game, s32 lo, s32 hi) -> s32 {
    draws.emplace_back(lo, hi);
    return hi - 1;
  });
  g_NetRules->team = 0;
  NetAircraft_RandomiseComputers(g());
  // Without team play the function may not even draw, since a draw would move the random sequence
  // on.
  EXPECT_TRUE(draws.empty());
  g_NetRules->team = 1;
  NetAircraft_RandomiseComputers(g());
  // Slot 2's two lives and those of slots 5..7, whose team bits are 11 (not 10).
  EXPECT_EQ(draws.size(), 8u);
  EXPECT_EQ(draws[0], std::make_pair(0, 2));
  EXPECT_EQ(g_NetAircraftSel->records[2].aircraft[1], 24);
  // With two lives the third entry is past the end and keeps its default.
  EXPECT_EQ(g_NetAircraftSel->records[2].aircraft[2], 11);
  EXPECT_EQ(g_NetAircraftSel->records[3].aircraft[0], 11);

  // An empty set has no valid index to draw, so the slot must keep the aircraft it has.
  for (u32 k = 0; k < 5; ++k) m.poke<u8>(kNetAllowedSetAddr + k, 0);  // nothing to draw from
  g_NetAircraftSel->records[2].aircraft[0] = 11;
  NetAircraft_RandomiseComputers(g());
  EXPECT_EQ(g_NetAircraftSel->records[2].aircraft[0], 11);
}

TEST(NetSetupRegistration, EveryAircraftAndHandicapFunctionStandsAtItsAddress) {
  // The machine is built before the lookups below, which compare names and addresses without
  // running any of the functions.
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetAircraft_Get),
      FUNCTION_AT(NetAircraft_GetAllowedSet),
      FUNCTION_AT(NetAircraft_SetDefaults),
      FUNCTION_AT(NetAircraft_InitAllowed),
      FUNCTION_AT(NetAircraft_SetRecord),
      FUNCTION_AT(NetAircraft_PrepareSlots),
      FUNCTION_AT(NetAircraft_RandomiseComputers),
      FUNCTION_AT(NetHandicap_Get),
      FUNCTION_AT(NetHandicap_SetDefaults),
      FUNCTION_AT(NetHandicap_Reset),
      FUNCTION_AT(NetHandicap_PrepareSlots),
      FUNCTION_AT(NetHandicap_SetRecord),
      FUNCTION_AT(NetHandicap_GetMissileFactor),
      FUNCTION_AT(NetHandicap_GetSpecialFactor),
      FUNCTION_AT(NetHandicap_GetWeaponLevel),
      FUNCTION_AT(NetHandicap_ApplyToAircraft),
      FUNCTION_AT(NetHandicapUi_HostServe),
      FUNCTION_AT(NetHandicapUi_ClientReceive),
      FUNCTION_AT(NetHandicapUi_ClientMirror),
      FUNCTION_AT(NetHandicapUi_LabelRows),
  });
  // The three blocks lie back to back: 0x08aa9180 + 192 is 0x08aa9240, and 80 more is 0x08aa9290.
  // A block that grew would overlap the next one.
  expect_data_at({
      {0x08aa9180, "g_NetAircraftSel", 192},
      {0x08aa9240, "g_NetHandicap", 80},
      {0x08aa9290, "g_HandicapRequest", 6},
  });
  // These functions are known under a second name as well, and each must lead to the same address
  // as the first.
  expect_second_names({
      {GAME_FN_TYPE(NetHandicap_GetWeaponLevel)::addr, "NetHandicap_GetGunLevel"},
      {GAME_FN_TYPE(NetAircraft_SetDefaults)::addr, "AircraftSel_ResetBlock"},
      {GAME_FN_TYPE(NetAircraft_InitAllowed)::addr, "AircraftSel_BuildAllowedSet"},
      {GAME_FN_TYPE(NetAircraft_SetRecord)::addr, "AircraftSel_StoreRecord"},
      {GAME_FN_TYPE(NetAircraft_PrepareSlots)::addr, "AircraftSel_InitSlots"},
      {GAME_FN_TYPE(NetAircraft_RandomiseComputers)::addr, "AircraftSel_RandomizeCpu"},
  });
}

}  // namespace
