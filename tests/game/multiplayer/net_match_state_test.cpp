// The match state's accessors, the bytes of the match state datagram as the local state writer
// and the event packer leave them, and the reception of the peers' datagrams.
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/weapons/projectile.h"
#include "tests/game/multiplayer/net_match_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

class NetMatchStateTest : public NetMatchTest {
 protected:
  // A launch by `shot` queued with a hit on each of 15 units (slots 10 to 24): a 20-byte block.
  void launch_with_fifteen_hits(ObjectP shot) {
    // The block is 20 bytes: its length, the id, the flags, the target, the hit count and 15
    // slots. The hits are flagged with id 0, so this must be the first shot queued after a session
    // is opened.
    NetSync_QueueShot(g(), shot, ObjectP(0u), 0);
    for (s32 k = 0; k < 15; ++k) {
      const ObjectP unit = object(30 + static_cast<u32>(k));
      unit->entity_slot = static_cast<s16>(10 + k);
      NetSync_FlagHitEvent(g(), shot, unit, 0, 0);
    }
  }
};

// ---- the accessors --------------------------------------------------------------------------

TEST_F(NetMatchStateTest, RoundTimeLimitIsUpOnlyPastAPositiveLimit) {
  struct Case {
    s32 limit;
    u32 clock;
    s32 up;
  };
  // The limit is signed and the clock unsigned. In the last two rows a signed comparison would see
  // a negative clock and report that time is not up.
  const Case cases[] = {
      {0, 5000000, 0},         // no limit
      {-1, 5000000, 0},        // none either
      {1, 0, 0},               // a clock of 0 is not past 1 us
      {1, 1, 0},               //
      {1, 2, 1},               //
      {1000, 0x80000000u, 1},  // compared unsigned
      {0x7FFFFFFF, 0xFFFFFFFFu, 1},
  };
  for (const Case& c : cases) {
    // Setting a limit also stops the clock and returns it to 0, so the case's clock value has to
    // be written after this call.
    NetMatch_SetRoundTimeLimit(g(), c.limit);
    EXPECT_EQ(g_Config->clock_stop, 1u);
    EXPECT_EQ(g_Config->play_clock, 0u);
    EXPECT_EQ(g_Config.ptr().load<s32>(272), c.limit);
    g_Config->play_clock = c.clock;
    EXPECT_EQ(NetMatch_IsTimeUp(g()), c.up) << c.limit << " at " << c.clock;
  }
}

TEST_F(NetMatchStateTest, CountersSaturateAndFlagBitsClearBeforeTheySet) {
  // The event counter stops at 255, unlike the mode counter further down, which wraps from 127 to
  // -128.
  g_NetMatchState->mode_events = 254;
  NetMatch_IncModeEvents(g());
  EXPECT_EQ(g_NetMatchState->mode_events, 255);
  NetMatch_IncModeEvents(g());
  EXPECT_EQ(g_NetMatchState->mode_events, 255);

  g_NetMatchState->player_flags[1] = 0xFF;
  NetMatch_SetPlayerFlag2(g(), 1, 0);
  // Flag 2 has the weight 4, so clearing it in 0xFF leaves 0xFB and the neighbouring flags stay
  // set.
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1), 0xFBu);
  NetMatch_SetPlayerFlag2(g(), 1, 7);
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1), 0xFFu);
  NetMatch_SetPlayerFlag0(g(), 3, 1);
  NetMatch_SetPlayerFlag1(g(), 3, 1);
  NetMatch_SetPlayerFlag3(g(), 3, 1);
  NetMatch_SetPlayerFlag1(g(), 3, 0);
  // Flags 0 and 3 remain, 1 + 8 = 9; flag 1 was set and then cleared again.
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 3), 0x09u);
  NetMatch_ClearPlayerFlags(g());
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1), 0u);

  // Signed bytes read back sign-extended.
  NetMatch_SetPlayerModeByte(g(), 2, -3);
  EXPECT_EQ(NetMatch_GetPlayerFlagByte(g(), 2), -3);
  NetMatch_IncPlayerModeByte(g(), 2);
  EXPECT_EQ(NetMatch_GetPlayerFlagByte(g(), 2), -2);
  g_NetMatchState->menu_open = -1;
  // IsEnding returns the menu byte itself, sign-extended, and not a plain 0 or 1.
  EXPECT_EQ(NetMatch_IsEnding(g()), -1);
  g_NetMatchState->mode_counter = 127;
  NetMatch_IncModeCounter(g());
  EXPECT_EQ(NetMatch_GetModeCounter(g()), -128);
  NetMatch_AddModeTotal(g(), 1.5f);
  NetMatch_AddModeTotal(g(), 2.25f);
  EXPECT_EQ(NetMatch_GetModeTotal(g()), 3.75f);
}

TEST_F(NetMatchStateTest, TheLocalTeamIsOneForAnySideBits) {
  open_session(4, 2);
  g_NetMatchState->team_values[0] = 100;
  g_NetMatchState->team_values[1] = 200;
  g_NetMatchState->team_bytes[0] = 7;
  g_NetMatchState->team_bytes[1] = 9;
  // The side is in the top two bits of the entry's first byte. 0x3F has neither, so it is team 0;
  // each combination with at least one of them is team 1.
  const std::pair<u8, s32> cases[] = {{0x00, 100}, {0x3F, 100}, {0x40, 200}, {0x80, 200}, {0xC0, 200}};
  for (const auto& [entry, word] : cases) {
    // The local player is number 2 in this session, so its own entry is the one that decides.
    g_NetSlots->entries[2][0] = entry;
    EXPECT_EQ(NetMatch_GetLocalTeamWord(g()), word) << std::hex << +entry;
    EXPECT_EQ(NetMatch_GetLocalTeamByte(g()), word == 100 ? 7 : 9);
  }
  // The words start at offset 4 and are 4 bytes each, so word 1 is at 8. The bytes follow at 12,
  // which puts byte 1 at 13.
  EXPECT_EQ(NetMatch_TeamWordPtr(g(), 1).addr(), g_NetMatchState.addr + 8);
  EXPECT_EQ(NetMatch_TeamBytePtr(g(), 1).addr(), g_NetMatchState.addr + 13);
  NetMatch_ClearTeamWords(g());
  NetMatch_ClearTeamBytes(g());
  EXPECT_EQ(g_NetMatchState->team_values[1], 0);
  EXPECT_EQ(g_NetMatchState->team_bytes[1], 0);
}

TEST_F(NetMatchStateTest, TablesAndStatusBytesAreAddressedByTheirIndices) {
  g_NetMatchSlots->active = 5;
  g_NetMatchSlots->side_count[1] = 3;
  g_NetMatchSlots->objects[6] = 0x1234;
  (*g_NetSyncHandles)[2][17] = 0x5678;
  g_NetMatchState->id_owner[77] = 3;
  EXPECT_EQ(NetMatch_GetActiveSlotCount(g()), 5);
  EXPECT_EQ(NetMatch_GetSideSlotCount(g(), 1), 3);
  EXPECT_EQ(NetMatch_GetPlayerObject(g(), 6), 0x1234u);
  EXPECT_EQ(NetMatch_GetEventWord(g(), 2, 17), 0x5678u);
  // Sync records are 64 bytes, one for each id from 0 to 255, so id 255 is the last record of the
  // table.
  EXPECT_EQ(NetMatch_GetSyncRecord(g(), 255).addr(), 0x08aaea90u + 64 * 255);
  EXPECT_EQ(NetMatch_GetIdOwner(g(), 77), 3);
  // Values of 128 and above must come back unsigned here, unlike the players' mode bytes.
  NetMatch_SetPhaseByte(g(), 255);
  NetMatch_SetStatusByte1(g(), 128);
  NetMatch_SetStatusByte2(g(), 2);
  NetMatch_SetStatusByte3(g(), 3);
  NetMatch_SetStatusByte4(g(), 4);
  NetMatch_SetResultByte(g(), 0x10);
  EXPECT_EQ(m.peek<u8>(0x08ab2aa8), 255);
  EXPECT_EQ(NetMatch_GetStatusByte1(g()), 128);
  EXPECT_EQ(m.peek<u8>(0x08ab2aac), 4);
  EXPECT_EQ(NetMatch_GetStatusByte2(g()) + NetMatch_GetStatusByte3(g()), 5);
  EXPECT_EQ(NetMatch_GetResultByte(g()), 0x10u);

  player(1)->silence = 99;
  player(1)->missed = 3;
  player(1)->late = 1;
  player(1)->lost = 1;
  player(1)->dropped = 1;
  // Clears the counters and marks of a bad connection but leaves dropped alone, so a player that
  // was dropped stays dropped.
  NetMatch_ClearPlayerStatus(g(), player(1));
  EXPECT_EQ(player(1)->silence + player(1)->missed + player(1)->late + player(1)->lost, 0);
  EXPECT_EQ(player(1)->dropped, 1);
}

TEST_F(NetMatchStateTest, ClosingTheEndWindowClearsTheMenuFlag) {
  const ObjectP task = object(70), window = object(71);
  // The window's handle is a word at offset 124 of the task.
  task.store<u32>(112 + 12, window.addr());
  g_NetMatchState->menu_open = 1;
  NetMatch_CloseEndWindow(g(), task);
  ASSERT_EQ(sent_messages.size(), 1u);
  EXPECT_EQ(sent_messages[0].target, window.addr());
  EXPECT_EQ(sent_messages[0].msg, 33);
  EXPECT_EQ(NetMatch_IsEnding(g()), 0);
  // The stale handle no longer resolves, so no message is sent. The menu flag must be cleared all
  // the same, or the match would go on counting as ending.
  kill(window);
  g_NetMatchState->menu_open = 1;
  NetMatch_CloseEndWindow(g(), task);
  EXPECT_EQ(sent_messages.size(), 1u);
  EXPECT_EQ(NetMatch_IsEnding(g()), 0);
}

// ---- the datagram ---------------------------------------------------------------------------

TEST_F(NetMatchStateTest, FieldEncodersCopyThePositionAndTruncateWithWrap) {
  // The three encoders take the block from offset 16 and add their own offsets: the position lands
  // at 20, 4 bytes further on.
  const Ptr<u8> block16 = sent_block().at<u8>(16);
  const ObjectP o = object(1);
  // A NaN with a marked low bit and a negative zero show that the position is copied bit for bit,
  // without rounding or scaling.
  const u32 nan_bits = 0x7FC00001;
  std::memcpy(&o->pos.x, &nan_bits, 4);
  o->pos.y = -0.0f;
  o->pos.z = 123.456f;
  NetSync_PackPosition(g(), block16, o.at(&GameObject::pos));
  EXPECT_EQ(sent_block().load<u32>(20), nan_bits);
  EXPECT_EQ(sent_block().load<u32>(24), 0x80000000u);
  EXPECT_EQ(sent_block()->pos[2], 123.456f);

  // Attitude times 1000, velocity times 10: toward zero, the low 16 bits kept.
  o->rot2 = Vec4{40.0f, -1.7009f, 0.0004f, 9.0f};
  o->rot = Vec4{-3276.85f, 3276.75f, 6553.7f, 0.0f};
  NetSync_PackAttitude(g(), block16, o.at(&GameObject::rot2));
  NetSync_PackVelocity(g(), block16, o.at(&GameObject::rot));
  // 40.0 * 1000 is 40000, which does not fit in 16 signed bits and is kept as 40000 - 65536 =
  // -25536.
  EXPECT_EQ(sent_block()->attitude[0], static_cast<s16>(40000 - 65536));
  // -1700.9 is cut toward zero to -1700; rounding down would give -1701.
  EXPECT_EQ(sent_block()->attitude[1], -1700);
  EXPECT_EQ(sent_block()->attitude[2], 0);
  // -32768.5 and 32767.5 are cut toward zero first, so both just fit and neither wraps.
  EXPECT_EQ(sent_block()->velocity[0], -32768);
  EXPECT_EQ(sent_block()->velocity[1], 32767);
  EXPECT_EQ(sent_block()->velocity[2], 1);  // 65537 wraps to 1
}

TEST_F(NetMatchStateTest, TheLocalStateCarriesFlagsLocksAndTheRecordedSlot) {
  open_session(4, 0);
  const ObjectP me = local_aircraft();
  me->pos = Vec4{1.0f, 2.0f, 3.0f, 0.0f};
  *me.at<Vec4>(48) = Vec4{0.5f, 0.0f, -0.25f, 0.0f};  // times 2 / delta 1, times 10
  me->hit_points = 222;
  me->frame_flags = 0x2000;
  PlayerAircraft& p = *g_PlayerAircraft;
  // The lock bit of lock_handles[n] is 0x100 << n. The bit for index 2 is set without a handle, so
  // it must mark no player.
  p.state_flags = 0x40 | 0x80 | (0x100 << 1) | (0x100 << 2);
  p.respawn_countdown = 1;
  const ObjectP locked = object(2), unlocked = object(3);
  locked->entity_slot = 2;
  unlocked->entity_slot = 3;
  // The index in lock_handles is not the player's number: handle 1 leads to an object in slot 2,
  // and that slot gets the mark.
  p.lock_handles[1] = locked.addr();
  p.lock_handles[0] = unlocked.addr();  // its lock bit is clear
  p.last_attacker_slot = 1;
  g_GunShotState->hit_slots[0] = 9;
  g_GunShotState->hit_count = 1;
  g_NetMatchState->team_values[1] = -5;
  g_NetMatchState->team_bytes[0] = 4;

  NetSync_WriteLocalState(g());
  const NetStateP b = sent_block();
  EXPECT_EQ(send_buffer()[kNetStateFreshByte], 1);
  EXPECT_EQ(b->pos[0], 1.0f);
  EXPECT_EQ(b->velocity[0], 10);
  // -0.25 * 2 / 1 * 10 = -5, the same calculation that gives 10 for the x component.
  EXPECT_EQ(b->velocity[2], -5);
  EXPECT_EQ(b->hit_points, 222);
  EXPECT_EQ(b->flags, NETSTATE_FLIGHT40 | NETSTATE_DOWN | NETSTATE_SHIELDED | NETSTATE_STATUS_2000);
  EXPECT_EQ(b->per_slot[2], NETSLOT_LOCKED);
  EXPECT_EQ(b->per_slot[3], 0);
  // The last attacker's slot is written as a byte and also marked in the per-slot array, since 1
  // is a player's slot.
  EXPECT_EQ(b->recorded_slot, 1);
  EXPECT_EQ(b->per_slot[1], NETSLOT_RECORDED);
  EXPECT_EQ(b->cannon[0], 9);
  EXPECT_EQ(b->team_values[1], -5);
  EXPECT_EQ(b->team_bytes[0], 4);
  // Writing the state uses up the frame's gun hits: the slots go back to -1 and the count to 0, so
  // no hit is reported twice.
  EXPECT_EQ(g_GunShotState->hit_slots[3], -1);
  EXPECT_EQ(g_GunShotState->hit_count, 0);
  // The frame count picks the cannon byte: the first write filled cannon[0], the next one fills
  // cannon[1].
  EXPECT_EQ(g_NetMatchState->frame_count, 1);

  // Flags OR over the frames; a slot above 3 is written but marks no player; no hit is 0xFF;
  // a frame whose cannon fired says so.
  p.state_flags = 0x20;
  p.respawn_countdown = 0;
  p.last_attacker_slot = 40;
  g_GunShotState->shot = kGunShotFired;
  NetSync_WriteLocalState(g());
  EXPECT_EQ(b->flags & NETSTATE_DESTROYED, NETSTATE_DESTROYED);
  // The countdown is 0 by now, yet the flag stays, because the second frame adds its flags to
  // those already in the block.
  EXPECT_EQ(b->flags & NETSTATE_DOWN, NETSTATE_DOWN);
  EXPECT_EQ(b->flags & NETSTATE_FIRING, NETSTATE_FIRING);
  // Slot 40 fits the byte but lies outside the per-slot array, so only the number is written.
  EXPECT_EQ(b->recorded_slot, 40);
  EXPECT_EQ(b->cannon[1], 0xFF);
  p.last_attacker_slot = -1;
  NetSync_WriteLocalState(g());
  EXPECT_EQ(b->recorded_slot, 0xFF);
}

TEST_F(NetMatchStateTest, CannonBytesStayInsideTheirTwelveBytes) {
  open_session(2, 1);
  g_GunShotState->hit_count = 1;
  for (s32 frame = 0; frame < 14; ++frame) {
    // Has to be set again for each frame, because the previous write cleared it.
    g_GunShotState->hit_count = 1;
    g_GunShotState->hit_slots[0] = static_cast<s16>(20 + frame);
    NetSync_WriteLocalState(g());
  }
  // Frames 0 to 11 fill the twelve bytes with 20 to 31. From the thirteenth frame on, a write
  // would run past the array.
  for (s32 k = 0; k < 12; ++k) EXPECT_EQ(sent_block()->cannon[k], 20 + k);
  EXPECT_EQ(sent_block()->events[0], 0);  // frames 12 and 13 wrote nothing
  // A client writes no team values.
  EXPECT_EQ(sent_block()->team_values[0], 0);
}

TEST_F(NetMatchStateTest, EventsPackByIdWithTheirTargetsAndHits) {
  open_session(2, 0);
  const ObjectP a = object(10), b = object(11), c = object(12), target = object(13);
  const ObjectP unit5 = object(14), unit6 = object(15);
  target->entity_slot = 1;
  unit5->entity_slot = 5;
  unit6->entity_slot = 6;
  // Ids are one byte and wrap: the three shots get 255, 0 and 1. Packing goes by id, so the shot
  // queued first comes last in the block.
  g_NetMatchState->sync_id = 255;
  EXPECT_EQ(NetSync_QueueShot(g(), a, ObjectP(0u), 3), 255);  // no target
  // Weapon 12 is sent with the special bit 0x40, while weapon 3 is not.
  EXPECT_EQ(NetSync_QueueShot(g(), b, target, 12), 0);        // special, one hit
  EXPECT_EQ(NetSync_QueueShot(g(), c, ObjectP(0u), 3), 1);    // two hits
  NetSync_FlagHitEvent(g(), b, unit5, 0, 12);
  NetSync_FlagHitEvent(g(), c, unit5, 1, 3);
  NetSync_FlagHitEvent(g(), c, unit6, 1, 3);
  NetSync_FlagHitEvent(g(), c, ObjectP(0u), 1, 3);  // no unit: nothing
  // 255 counts as having no slot, like the 0xFF that stands for no target in the block.
  unit6->entity_slot = 255;
  NetSync_FlagHitEvent(g(), c, unit6, 1, 3);  // no slot: nothing
  NetSync_FlagMissileEventA(g(), a, 255, 3);
  NetSync_FlagMissileEventB(g(), a, 255, 3);

  NetSync_PackEvents(g(), 0);
  // A single hit has bit 0x08 and a bare slot. Several hits add 0x04 and a count byte before the
  // slots, so a reader must test 0x04 before it knows where the event ends.
  const std::vector<u8> expected = {
      14,                                      // length
      0,   0x80 | 0x40 | 0x08, 1,    5,        // id 0: launch, special, hit: target 1, slot 5
      1,   0x80 | 0x08 | 0x04, 0xFF, 2, 5, 6,  // id 1: two hits with their count
      255, 0x80 | 0x20 | 0x10, 0xFF,           // id 255: alert and detonation
  };
  EXPECT_EQ(event_area(sent_block(), 14), expected);
  EXPECT_EQ(sent_block()->blocks, 4);  // the three older blocks of the zeroed area count
  // Packing empties the records it sent, so the next datagram's new block does not repeat these
  // events.
  EXPECT_EQ(NetMatch_GetSyncRecord(g(), 1)->flags, 0);

  // A record whose object is gone is neither packed nor cleared; a busy one waits.
  NetSync_QueueShot(g(), a, ObjectP(0u), 3);
  // The next ids are 2 for a and 3 for b. Record 2 has lost its object and record 3 is busy, so
  // both are passed over.
  kill(a);
  const NetSyncRecordP busy = NetMatch_GetSyncRecord(g(), 3);
  NetSync_QueueShot(g(), b, ObjectP(0u), 3);
  busy->flags |= NETEV_BUSY;
  NetSync_PackEvents(g(), 0);
  // The new block has no events and is just its length byte, 1. The 14-byte block sent before
  // moves behind it and is carried once more.
  EXPECT_EQ(sent_block()->events[0], 1);
  EXPECT_EQ(sent_block()->events[1], 14);  // the previous block follows
  EXPECT_EQ(NetMatch_GetSyncRecord(g(), 2)->flags, NETEV_LAUNCH);
}

TEST_F(NetMatchStateTest, OldBlocksFollowOnlyWhileTheyFit) {
  open_session(2, 0);
  // After the match reset: one new block and three empty ones.
  NetSync_PackEvents(g(), 0);
  // Empty old blocks have length 0: they take no room but still count, up to one new and three old
  // blocks.
  EXPECT_EQ(sent_block()->blocks, 4);
  EXPECT_EQ(event_area(sent_block(), 3), (std::vector<u8>{1, 0, 0}));

  // A new block of 20 bytes: a launch with 15 hits. The old block of 150 bytes behind it does
  // not fit in the 140 left, and nothing after it is taken.
  write_blocks(sent_block(), {std::vector<u8>(149, 7), {}});
  const ObjectP shot = object(20);
  launch_with_fifteen_hits(shot);
  NetSync_PackEvents(g(), 0);
  EXPECT_EQ(sent_block()->events[0], 20);
  // The 1-byte block behind the large one would fit but is left out too. A block's position says
  // how many datagrams back it belongs, so a gap would make a peer replay the wrong one.
  EXPECT_EQ(sent_block()->blocks, 1);
  EXPECT_EQ(sent_block()->events[20], 0);

  // A hit list stops at 61 entries.
  NetSync_QueueShot(g(), shot, ObjectP(0u), 0);
  const ObjectP unit = object(60);
  unit->entity_slot = 8;
  for (s32 k = 0; k < 70; ++k) NetSync_FlagHitEvent(g(), shot, unit, 1, 0);
  // A record is 64 bytes, so further hits must be ignored; the remaining nine would run into the
  // record of the next id.
  EXPECT_EQ(NetMatch_GetSyncRecord(g(), 1)->count, 61);
  EXPECT_EQ(m.peek<u8>(NetMatch_GetSyncRecord(g(), 2).addr()), 0);  // the next record untouched
}

TEST_F(NetMatchStateTest, TheSentBytesHoldWholeBlocksSoAPeerThatMissedDatagramsReplaysThem) {
  open_session(2, 0);
  // The previous datagram's area: blocks of 129, 9 and 1 bytes (events of id 7).
  write_blocks(sent_block(), {std::vector<u8>(128, 7), std::vector<u8>(8, 7), {}});
  // The new block of 20 bytes: a launch (id 0) with 15 hits.
  const ObjectP shot = object(20);
  launch_with_fifteen_hits(shot);
  NetSync_PackEvents(g(), 0);
  // 20 + 129 bytes; the block of 9 would end at area byte 158, past the 156 that are sent.
  EXPECT_EQ(sent_block()->blocks, 2);
  EXPECT_EQ(sent_block()->events[149], 0);

  // A peer that missed three datagrams takes these 240 bytes and replays down to the launch.
  std::vector<u8> sent(kNetStateLength);
  for (u32 k = 0; k < kNetStateLength; ++k) sent[k] = send_buffer()[static_cast<s32>(k)];
  // From here the same test plays the receiving side, as player 2 of three, with player 1 as the
  // sender.
  open_session(3, 2);
  m.fake(Net_PollPeers);
  auto& launches = m.fake(NetSync_ApplyRemoteLaunch);
  // Steps back to the start of the packet. The copy begins behind the header, so the length and
  // type that datagram() wrote stay in place.
  const Ptr<u8> received(datagram(1, 3).addr() - kPacketHeader);
  for (u32 k = kPacketHeader; k < kNetStateLength; ++k) received[static_cast<s32>(k)] = sent[k];
  NetSync_ReceiveStates(g(), ObjectP(0u));
  // Three datagrams were missed but two blocks arrived. The older one holds only bytes of 7, which
  // lack the launch bit 0x80, so the single launch comes from block 0.
  ASSERT_EQ(launches.count(), 1u);
  EXPECT_EQ(std::get<2>(launches[0]), 0);
}

// ---- the reception --------------------------------------------------------------------------

class NetReceiveTest : public NetMatchTest {
 protected:
  // The poll is faked, so it neither replaces the datagrams the tests write nor marks them as old.
  // The same datagram is therefore processed again on every receive call until a test clears
  // fresh.
  void SetUp() override {
    NetMatchTest::SetUp();
    m.fake(Net_PollPeers);
    // This console is player 2 and thus a client; players 0 and 1 are its peers.
    open_session(3, 2);
  }
};

TEST_F(NetReceiveTest, MissedBlocksReplayOldestFirst) {
  auto& alerts = m.fake(NetSync_ApplyRemoteAlert);
  // Five missed datagrams ask for more blocks than the four present, so the replay starts at the
  // oldest one there is.
  const NetStateP b = datagram(1, 5);
  // Blocks are stored newest first, so id 10 is the oldest. Events without any flag bit still
  // reach the alert function, which makes its calls a record of the order.
  write_blocks(b, {{13, 0}, {12, 0}, {11, 0}, {10, 0}});
  NetSync_ReceiveStates(g(), ObjectP(0u));
  ASSERT_EQ(alerts.count(), 4u);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(std::get<2>(alerts[k]), static_cast<s32>(10 + k));

  // One block reported: only block 0, whatever the missed count.
  b->blocks = 1;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  ASSERT_EQ(alerts.count(), 5u);
  EXPECT_EQ(std::get<2>(alerts[4]), 13);

  // A block that runs past the 240 sent bytes ends the replay of the datagram.
  const NetStateP c = datagram(1, 1);
  // The first block takes 3 bytes, so events[3] is the length byte of block 1.
  write_blocks(c, {{20, 0x20}});
  c->events[3] = 157;  // block 1 claims more than the 153 sent bytes left
  c->blocks = 2;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  // The replay begins with the older block, which is the broken one, so the intact block 0 is not
  // applied either.
  EXPECT_EQ(alerts.count(), 5u);
}

TEST_F(NetReceiveTest, EventsActOnTheProxyOfTheirId) {
  const ObjectP proxy = object(40);
  (*g_NetSyncHandles)[1][9] = proxy.addr();
  // The proxy is found through the table by sender and id: player 1, id 9. A receive that used
  // another player's row would miss it.
  const Ptr<ProjectileWork> w = proxy.at(&GameObject::work).as<ProjectileWork>();
  proxy->pos = Vec4{5.0f, 6.0f, 7.0f, 1.0f};
  local_aircraft()->entity_slot = 2;
  const ObjectP unit = object(41);
  units[50] = unit;
  // A negative kind stored in a byte shows that it is sign-extended to 16 bits in the hit message.
  w->wpn_kind = static_cast<u8>(-2);
  w->hit_damage = 33;
  w->proj_flags = PROJ_AT_PLAYER;

  const NetStateP b = datagram(1);
  // Alert; then detonation; then hits on the local slot twice, a unit, 0xFF and another player.
  write_blocks(b, {{9, 0x20, 9, 0x10 | 0x08 | 0x04, 5, 2, 2, 50, 0xFF, 1}});
  b->blocks = 1;
  NetSync_ReceiveStates(g(), ObjectP(0x08F00000u));
  // Without bit 0x20 an event sets the no-guidance flag and with it clears the flag, so the last
  // event of the block decides.
  EXPECT_EQ(w->proj_flags & PROJ_NO_GUIDANCE, PROJ_NO_GUIDANCE);  // the second event set it again
  EXPECT_EQ(w->impact_kind, IMPACT_OBJECT);
  // The impact point is the proxy's own position, as the event carries no coordinates.
  EXPECT_EQ(w->impact_pos.y, 6.0f);
  // Five slots give three messages: the local aircraft twice, because each hit counts, and the
  // unit once. 0xFF and slot 1 send nothing.
  ASSERT_EQ(sent_messages.size(), 3u);
  EXPECT_EQ(sent_messages[0].target, local_aircraft().addr());
  EXPECT_EQ(sent_messages[1].target, local_aircraft().addr());
  EXPECT_EQ(sent_messages[2].target, unit.addr());
  for (const Message& msg : sent_messages) {
    EXPECT_EQ(msg.msg, MSG_HIT);
    EXPECT_EQ(msg.sender, proxy.addr());
    EXPECT_EQ(msg.arg[8], 1);
    EXPECT_EQ(static_cast<s16>(msg.arg[12] | msg.arg[13] << 8), -2);
    EXPECT_EQ(msg.arg[14], 33);
  }

  // An alert event alone clears the bit.
  write_blocks(b, {{9, 0x20}});
  NetSync_ReceiveStates(g(), ObjectP(0u));
  EXPECT_EQ(w->proj_flags & PROJ_NO_GUIDANCE, 0u);
}

TEST_F(NetReceiveTest, ALaunchSpawnsAProxyFromTheShootersAircraft) {
  const ObjectP shooter = object(50), target = object(51);
  g_NetMatchSlots->objects[1] = shooter.addr();
  g_NetMatchSlots->objects[0] = target.addr();
  *shooter.at<Vec4>(48) = Vec4{3.0f, 0.0f, 4.0f, 0.0f};
  shooter->pos = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
  // The peer's cannon kind is passed on with 35 added, so 9 arrives as 44.
  shooter.at(&GameObject::work).as<NetPlaneWork>()->cannon_kind = 9;
  life = 1;
  // Player 1's second life flies aircraft 26 with option 2. The weapon must come from the current
  // life's entry, here index 1.
  select(1, 1, 26, 0, 2);
  // Replaces the fixture's spawn with one that returns object 52, so the proxy's address is known
  // to the checks below.
  auto& spawns = m.fake(Wpn_SpawnProjectile, [this](Game, ObjectP, s8, s8, s8, u8) { return object(52); });
  const NetStateP b = datagram(1);
  // The launch bit brings a target byte: 0 is player 0, whose object the message must name.
  write_blocks(b, {{7, 0x80 | 0x40, 0}});
  NetSync_ReceiveStates(g(), ObjectP(0x08F00000u));
  ASSERT_EQ(spawns.count(), 1u);
  EXPECT_EQ(std::get<1>(spawns[0]), 62);  // the special weapon of the life's slot 2
  EXPECT_EQ(std::get<3>(spawns[0]), 9 + 35);
  ASSERT_EQ(sent_messages.size(), 1u);
  EXPECT_EQ(sent_messages[0].msg, MSG_LAUNCH);
  EXPECT_EQ(sent_messages[0].sender, 0x08F00000u);
  f32 speed;
  std::memcpy(&speed, &sent_messages[0].arg[32], 4);
  // The speed is the length of the shooter's movement vector (3, 0, 4), which is 5.
  EXPECT_EQ(speed, 5.0f);
  EXPECT_EQ(sent_messages[0].arg[0] | sent_messages[0].arg[1] << 8 | sent_messages[0].arg[2] << 16 |
                static_cast<u32>(sent_messages[0].arg[3]) << 24,
            target.addr());
  EXPECT_EQ(ObjectP(0x08C00000u + 0x200u * 52)->pos.y, 2.0f);
  // Stored under the sender and the event's id, which is how later alerts, detonations and hits
  // find this proxy.
  EXPECT_EQ((*g_NetSyncHandles)[1][7], 0x08C00000u + 0x200u * 52);

  // Without a shooter the launch is skipped.
  g_NetMatchSlots->objects[1] = 0;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  EXPECT_EQ(spawns.count(), 1u);
}

TEST_F(NetReceiveTest, StatisticsTeamValuesAndModeBytesByTheirSource) {
  auto& scores = m.fake(NetStats_SetScore);
  auto& kills = m.fake(NetStats_SetKills);
  auto& deaths = m.fake(NetStats_SetDeaths);
  g_NetRules->mode = 4;
  // Both peers send different values, so each check below shows whose datagram was used.
  for (s32 i = 0; i < 2; ++i) {
    const NetStateP b = datagram(i);
    b->team_values[0] = 100 + i;
    b->team_bytes[1] = static_cast<u8>(10 + i);
    b->status[2] = static_cast<u8>(-3 - i);
    b->score = 1000 + i;
    b->kills = static_cast<s16>(4 + i);
    b->deaths = static_cast<s16>(7 + i);
  }
  NetSync_ReceiveStates(g(), ObjectP(0u));
  // Team values come from the host, player 0. Player 1 also sends 101 and 11, and taking those
  // would overwrite the host's figures.
  EXPECT_EQ(g_NetMatchState->team_values[0], 100);  // player 0's only
  EXPECT_EQ(g_NetMatchState->team_bytes[1], 10);
  // In this mode the status byte is kept for its sender as a signed value: -3 - 1 = -4.
  EXPECT_EQ(NetMatch_GetPlayerFlagByte(g(), 1), -4);
  ASSERT_EQ(scores.count(), 2u);
  EXPECT_EQ(scores[1], std::make_tuple(1, 1001));
  EXPECT_EQ(kills[0], std::make_tuple(0, s16{4}));
  EXPECT_EQ(deaths[1], std::make_tuple(1, s16{8}));

  // Zone control: flag bit 2 for a byte of 1; core assault hands the byte on.
  g_NetRules->mode = 3;
  datagram(1)->status[2] = 1;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  EXPECT_EQ(NetMatch_GetPlayerFlags(g(), 1) & 4, 4u);
  auto& core = m.fake(NetMode_CoreApplyStatus);
  g_NetRules->mode = 2;
  datagram(0)->status[2] = 9;
  // Player 1's datagram would still count as fresh and add a second call.
  player(1)->fresh = 0;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  ASSERT_EQ(core.count(), 1u);
  EXPECT_EQ(std::get<0>(core[0]), 9);

  // A datagram of another type leaves the player as it was.
  player(0)->fresh = 0;
  datagram(1)->score = 5;
  // Player 1 is fresh and carries a new score, so the wrong packet type is the only reason to skip
  // it.
  m.poke<u8>(player(1)->last + kPacketType, 5);
  const size_t before = scores.count();
  NetSync_ReceiveStates(g(), ObjectP(0u));
  EXPECT_EQ(scores.count(), before);
}

TEST_F(NetReceiveTest, TheHostKeepsItsOwnTeamValues) {
  // Player 0 is the local player here and so the host. The figures of player 1 must not replace
  // the ones it sends out itself.
  open_session(2, 0);
  g_NetMatchState->team_values[0] = 55;
  datagram(1)->team_values[0] = 99;
  NetSync_ReceiveStates(g(), ObjectP(0u));
  EXPECT_EQ(g_NetMatchState->team_values[0], 55);
}

}  // namespace

// ---- registration ---------------------------------------------------------------------------

namespace {

TEST(NetMatchRegistration, ClassTableReachesTheNetworkedAircraft) {
  GameMachine m;
  const u32 word = g_ObjClassTable[kNetPlaneClass].at(&ObjClassRecord::handler).addr();
  // The handler's address is written into the class table before build(). The name found for that
  // address then shows that a function is registered for the networked aircraft's class.
  m.poke<u32>(word, 0x0899f000);
  m.build();
  EXPECT_STREQ(func_name(0x0899f000), "NetPlane_Handler");
}

TEST(NetMatchRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  // A function missing from this list is not checked, so one that is added to the match code needs
  // its own line.
  expect_functions_at({
      FUNCTION_AT(NetMatch_ClearPlayerStatus),
      FUNCTION_AT(NetMatch_IsRunning),
      FUNCTION_AT(NetMatch_GetActiveSlotCount),
      FUNCTION_AT(NetMatch_GetSideSlotCount),
      FUNCTION_AT(NetMatch_GetPlayerObject),
      FUNCTION_AT(NetMatch_GetEventWord),
      FUNCTION_AT(NetMatch_GetSyncRecord),
      FUNCTION_AT(NetMatch_ClearPlayerFlags),
      FUNCTION_AT(NetMatch_SetPlayerFlag0),
      FUNCTION_AT(NetMatch_SetPlayerFlag1),
      FUNCTION_AT(NetMatch_SetPlayerFlag2),
      FUNCTION_AT(NetMatch_SetPlayerFlag3),
      FUNCTION_AT(NetMatch_GetPlayerFlags),
      FUNCTION_AT(NetMatch_ClearSpareCounter),
      FUNCTION_AT(NetMatch_TeamWordPtr),
      FUNCTION_AT(NetMatch_GetLocalTeamWord),
      FUNCTION_AT(NetMatch_ClearTeamWords),
      FUNCTION_AT(NetMatch_TeamBytePtr),
      FUNCTION_AT(NetMatch_GetLocalTeamByte),
      FUNCTION_AT(NetMatch_ClearTeamBytes),
      FUNCTION_AT(NetMatch_GetResultByte),
      FUNCTION_AT(NetMatch_SetResultByte),
      FUNCTION_AT(NetMatch_ClearModeCounter),
      FUNCTION_AT(NetMatch_IncModeCounter),
      FUNCTION_AT(NetMatch_GetModeCounter),
      FUNCTION_AT(NetMatch_AddModeTotal),
      FUNCTION_AT(NetMatch_GetModeTotal),
      FUNCTION_AT(NetMatch_ClearPlayerModeBytes),
      FUNCTION_AT(NetMatch_IncModeEvents),
      FUNCTION_AT(NetMatch_SetPlayerModeByte),
      FUNCTION_AT(NetMatch_IncPlayerModeByte),
      FUNCTION_AT(NetMatch_GetPlayerFlagByte),
      FUNCTION_AT(NetMatch_SetRoundTimeLimit),
      FUNCTION_AT(NetMatch_IsTimeUp),
      FUNCTION_AT(NetMatch_GetPhaseByte),
      FUNCTION_AT(NetMatch_SetPhaseByte),
      FUNCTION_AT(NetMatch_GetStatusByte1),
      FUNCTION_AT(NetMatch_GetStatusByte2),
      FUNCTION_AT(NetMatch_GetStatusByte3),
      FUNCTION_AT(NetMatch_GetStatusByte4),
      FUNCTION_AT(NetMatch_SetStatusByte1),
      FUNCTION_AT(NetMatch_SetStatusByte2),
      FUNCTION_AT(NetMatch_SetStatusByte3),
      FUNCTION_AT(NetMatch_SetStatusByte4),
      FUNCTION_AT(NetMatch_GetIdOwner),
      FUNCTION_AT(NetMatch_IsEnding),
      FUNCTION_AT(NetSync_StartWaitThread),
      FUNCTION_AT(NetSync_StartSendThread),
      FUNCTION_AT(NetSync_StopSendThread),
      FUNCTION_AT(VLM_Net_SendThread_30Hz),
      FUNCTION_AT(VLM_Net_WaitAllPlayers_30Hz),
      FUNCTION_AT(NetSync_WriteLocalState),
      FUNCTION_AT(NetSync_PackEvents),
      FUNCTION_AT(NetSync_PackPosition),
      FUNCTION_AT(NetSync_PackAttitude),
      FUNCTION_AT(NetSync_PackVelocity),
      FUNCTION_AT(NetSync_QueueShot),
      FUNCTION_AT(NetSync_FlagMissileEventA),
      FUNCTION_AT(NetSync_FlagMissileEventB),
      FUNCTION_AT(NetSync_FlagHitEvent),
      FUNCTION_AT(NetSync_ReceiveStates),
      FUNCTION_AT(NetSync_ApplyRemoteLaunch),
      FUNCTION_AT(NetSync_ApplyRemoteAlert),
      FUNCTION_AT(NetSync_ApplyRemoteDetonation),
      FUNCTION_AT(NetSync_ApplyRemoteHits),
      FUNCTION_AT(NetLaunchMsg_Construct),
      FUNCTION_AT(NetPlane_Handler),
      FUNCTION_AT(NetPlane_GetConcealLevel),
      FUNCTION_AT(NetPlane_ApplyAircraftOptions),
      FUNCTION_AT(NetPlane_FlagLocalKill),
      FUNCTION_AT(NetPlane_DecodePosition),
      FUNCTION_AT(NetPlane_DecodeAttitude),
      FUNCTION_AT(NetPlane_DecodeVelocity),
      FUNCTION_AT(NetPlane_SpawnPlayerFacingEffect),
  });
  // These addresses are spelled out, so the check does not depend on the address a function's own
  // declaration gives.
  EXPECT_EQ(GAME_FN_TYPE(NetMatch_IsRunning)::addr, 0x08998788u);
  EXPECT_EQ(GAME_FN_TYPE(NetMatch_IsEnding)::addr, 0x08999610u);
  EXPECT_EQ(GAME_FN_TYPE(NetSync_WriteLocalState)::addr, 0x0899dcf4u);
  EXPECT_EQ(GAME_FN_TYPE(NetSync_QueueShot)::addr, 0x0899ea98u);
  EXPECT_EQ(GAME_FN_TYPE(NetSync_FlagMissileEventA)::addr, 0x0899ebf0u);
  EXPECT_EQ(GAME_FN_TYPE(NetSync_FlagMissileEventB)::addr, 0x0899ec9cu);
  EXPECT_EQ(GAME_FN_TYPE(NetSync_FlagHitEvent)::addr, 0x0899ed48u);
  // The sizes follow from the indices: 4096 is 4 players by 256 ids by 4 bytes of handle, and
  // 16384 is 256 records of 64 bytes. A changed record layout shows up here.
  expect_data_at({
      {0x08ab2a90, "g_NetMatchState", 250},
      {0x08aa9a64, "g_NetMatchSlots", 44},
      {0x08aa9a90, "g_NetSyncHandles", 4096},
      {0x08aaaa90, "g_NetSyncCleared", 16384},
      {0x08aaea90, "g_NetSyncRecords", 16384},
      {0x08a5a5e0, "g_NetSyncSendSema", 4},
      {0x08aa9970, "g_NetSyncWaiting", 4},
      {0x08aa9a54, "g_NetSyncThreads", 16},
      {0x08ab2ff4, "g_NetPlaneModelName", 32},
      {0x08ab3014, "g_NetPlaneTextureName", 32},
      {0x08ab3034, "g_NetPlaneRespawnModelName", 32},
      {0x08ab3054, "g_NetPlaneRespawnTextureName", 32},
      {0x08a4a5f0, "k_NetWaitThreadName", 0},
      {0x08a4a608, "k_NetSendThreadName", 0},
      {0x08a4a618, "k_NetSendSemaName", 0},
      {0x08a4a62c, "k_NetStateDestination", 6},
      {0x08a4a638, "k_NetVelocityNumerator", 4},
      {0x08a4a6bc, "k_NetAttitudeScale", 4},
      {0x08a4a6c0, "k_NetVelocityScale", 4},
      {0x08a4af14, "k_NetPlaneSize", 4},
      {0x08a4af18, "k_NetPlaneWreckParam", 4},
      {0x08a4af1c, "k_NetPlaneTrailValue", 4},
      {0x08a4af90, "k_NetPlaneFacingParam", 4},
      {0x08a4af94, "k_NetPlaneFacingScale", 4},
      {0x08a4af98, "k_NetPlaneConcealHeight", 4},
      {0x08a4afac, "k_NetPlaneKillNoticeTime", 4},
      {0x08a4afb0, "k_NetPlaneAttitudeScale", 4},
      {0x08a4afb4, "k_NetPlaneVelocityScale", 4},
  });
  // Code may use either name for these functions, and both must resolve to the same address.
  expect_second_names({
      {GAME_FN_TYPE(NetMatch_IncModeCounter)::addr, "NetMatch_CountTargetKill"},
      {GAME_FN_TYPE(NetMatch_GetModeCounter)::addr, "NetMatch_GetTargetKills"},
      {GAME_FN_TYPE(NetMatch_GetModeTotal)::addr, "NetMatch_GetModeValue"},
      {GAME_FN_TYPE(NetMatch_GetPlayerFlagByte)::addr, "NetMode_GetPlayerByte"},
      {GAME_FN_TYPE(NetPlane_GetConcealLevel)::addr, "NetPlane_GetRadarCode"},
  });
}

}  // namespace
