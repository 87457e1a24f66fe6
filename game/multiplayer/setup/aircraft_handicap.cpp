// The aircraft selection block (each slot's aircraft and colours per life, the allowed set, the
// computers' random aircraft) and the handicap block (each slot's missile, special and weapon
// levels, their factors, their application to the player's aircraft, and the grid screens'
// network steps).
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/frontend/menu_cursor.h"
#include "game/libc/libc.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/setup/screens/screens_common.h"

// Maintains two shared blocks of eight slot records, one for aircraft and one for handicaps.
// Defaults fill a block, the prepare step brings names and locks into line with the session and
// the teams, and the record setters overwrite single slots. In a match the local player's handicap
// record is turned into factors that scale the ammunition of his aircraft. On the handicap screens
// the host takes in requests and clients copy the host's data, and both then relabel the rows from
// the block.
PROVISIONAL_VALUE(k_NetHandicapLineLabels, std::array<s16, 4>{5190, 5191, 5192, 5193});
// The first two entries are placeholders that NetHandicapUi_LabelRows replaces with level labels
// for an open slot.
PROVISIONAL_VALUE(k_NetHandicapValueLabels, std::array<s16, 4>{-1, -1, 5194, -1});
PROVISIONAL_VALUE(k_NetHandicapLevelLabels, std::array<s16, 6>{5195, 5196, 5197, 5198, 5199, 5200});

namespace {

using setup_ui::kAircraftIds, setup_ui::kHandicapPacket, setup_ui::kLifeUnused, setup_ui::kLockClosed;

constexpr u8 kDefaultAircraft = 11;
constexpr u16 kUnlockFlyable = 0x2;
// Lies above kMaxCount, so a scaled count can't be mistaken for an unlimited one.
constexpr u8 kUnlimited = 127;
constexpr s32 kMaxCount = 99;
constexpr s16 kPylonOff = -2;

// Chosen: the factors of missile and special levels 0..5 (the game's data holds them);
// negative is an unlimited supply.
constexpr f32 k_NetMissileFactors[6] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -1.0f};
constexpr f32 k_NetSpecialFactors[6] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -1.0f};

s32 aircraft_handicap_players() { return std::clamp<s32>(g_NetSession->player_count, 1, kNetMaxPlayers); }
// The upper bound matches the four aircraft entries of a record.
s32 lives() { return std::clamp<s32>(g_NetAircraftSel->lives, 0, 4); }

// A level outside the table, such as the 0xFF of a closed slot, falls back to entry 3, the factor
// 1.0.
f32 factor(const f32 (&table)[6], u8 level) { return table[level < 6 ? level : 3]; }

// Scales one ammunition count; a count of zero switches its pylons off.
void scale(Game g, AircraftP b, u32 count_at, f32 f, u32 first_timer, u32 timers) {
  if (f < 0.0f) {
    b.store<u8>(count_at, kUnlimited);
    return;
  }
  // The fraction is cut off: 5 at 0.5 gives 2, and 2 at 0.25 gives 0, which also switches the
  // pylons off.
  s32 count = static_cast<s32>(static_cast<f32>(b.load<u8>(count_at)) * f);
  if (count >= 100) count = kMaxCount;
  if (count == 0)
    for (u32 k = 0; k < timers; ++k) b.store<s16>(first_timer + 2 * k, kPylonOff);
  b.store<u8>(count_at, static_cast<u8>(count));
}

// Both blocks start with eight locks: free them, name the slots, close the closed ones.
template <typename Block>
void prepare_names(Game g, Ptr<Block> block) {
  // The locks are all cleared before any is closed, so a slot that has gained a team since the
  // last call opens again.
  const s32 n = aircraft_handicap_players();
  for (s32 i = 0; i < 8; ++i)
    NetSlots_ClearEntry(g, block.template at(&Block::locks).begin().template as<u8>() + 2 * i);
  for (s32 i = 0; i < n; ++i) block->names[i] = Net_GetPlayerName(g, i).addr();
  // k counts from the first computer slot: with two humans, slot 2 gets default entry 0.
  for (s32 i = n, k = 0; i < 8; ++i, ++k) {
    block->names[i] = Net_GetDefaultSlotEntry(g, k);
    // A slot without a team loses the default name just given and is closed.
    if (Net_GetPlayerTeam(g, i) == -1) {
      block->names[i] = 0;
      block->locks[i].state = kLockClosed;
    }
  }
}

}  // namespace

// ---- the aircraft selection ---------------------------------------------------------------------

GAME_BODY(NetAircraft_Get, u32) { return g_NetAircraftSel.addr; }
GAME_BODY(NetAircraft_GetAllowedSet, Ptr<const u8>) {
  return g_NetAircraftSel.ptr().at(&AircraftSelBlock::allowed).begin();
}

// All four entries get the default aircraft whatever the number of lives, so those beyond it hold
// an aircraft too.
GAME_BODY(NetAircraft_SetDefaults, void) {
  const Ptr<AircraftSelBlock> s = g_NetAircraftSel.ptr();
  libc::memset(g, s, 0, 144);
  for (s32 i = 0; i < 8; ++i)
    for (s32 l = 0; l < 4; ++l) s->records[i].aircraft[l] = kDefaultAircraft;
}

// Rebuilds the set from the local unlocks, one bit per aircraft: id 11 is bit 3 of byte 1.
GAME_BODY(NetAircraft_InitAllowed, void) {
  const Ptr<u8> set = g_NetAircraftSel.ptr().at(&AircraftSelBlock::allowed).begin();
  libc::memset(g, set, 0, kNetAllowedSetBytes);
  for (s32 id = 0; id < kAircraftIds; ++id)
    if (Config_TestUnlock(g, g_Config.ptr(), id, kUnlockFlyable))
      set[id >> 3] = static_cast<u8>(set[id >> 3] | (1u << (id & 7)));
}

// The record is an address and must have a whole NetAircraftRecord behind it. A slot out of range
// is ignored.
GAME_BODY(NetAircraft_SetRecord, void, s32 slot, u32 record) {
  if (slot < 0 || slot >= 8) return;
  libc::memcpy(g, g_NetAircraftSel.ptr().at(&AircraftSelBlock::records).begin() + slot, Ptr<const void>(record),
               sizeof(NetAircraftRecord));
}

GAME_BODY(NetAircraft_PrepareSlots, void) {
  const Ptr<AircraftSelBlock> s = g_NetAircraftSel.ptr();
  prepare_names(g, s);
  // After the closed slots: every slot's entries beyond the lives are marked unused.
  const s32 n = lives();
  for (s32 i = 0; i < 8; ++i) {
    for (s32 l = 0; l < 4; ++l) {
      u8& a = s->records[i].aircraft[l];
      // Only the mark changes and the aircraft id stays, so a choice survives lowering and raising
      // the lives. With 2 lives, entries 2 and 3 are marked.
      a = static_cast<u8>(l < n ? a & ~kLifeUnused : a | kLifeUnused);
    }
  }
}

GAME_BODY(NetAircraft_RandomiseComputers, void) {
  if (!g_NetRules->team) return;
  GuestFrame frame(g);
  const Ptr<u8> list = frame.alloc<u8>(kAircraftIds);
  s32 count = 0;
  // Gathers the allowed ids without gaps, so one random index always lands on an allowed aircraft.
  for (s32 id = 0; id < kAircraftIds; ++id)
    if (Net_IsAircraftAllowed(g, id)) list[count++] = static_cast<u8>(id);
  // No aircraft to draw from: the slots keep theirs.
  if (count == 0) return;
  const s32 n = lives();
  for (s32 i = aircraft_handicap_players(); i < 8; ++i) {
    const u8 flags = g_NetSlots->entries[i][0];
    // Skips a slot whose top two bits are exactly 10, or that has bit 0x10 set. Flags 0x80 and
    // 0x10 are skipped, 0x00 and 0xC0 are drawn for.
    if ((flags & 0xC0) == 0x80 || (flags & 0x10)) continue;
    // Entries beyond the lives are left alone and so keep their unused mark.
    for (s32 l = 0; l < n; ++l) g_NetAircraftSel->records[i].aircraft[l] = list[Rand_Range(g, 0, count)];
  }
}

// ---- handicaps --------------------------------------------------------------------------------------

GAME_BODY(NetHandicap_Get, u32) { return g_NetHandicap.addr; }

// Humans start at level 3, which leaves ammunition unchanged. Computer slots get unlimited
// missiles (level 5) and no specials (level 0). Slots without a team keep the zeros of the clear.
GAME_BODY(NetHandicap_SetDefaults, void) {
  const Ptr<NetHandicapBlock> h = g_NetHandicap.ptr();
  libc::memset(g, h, 0, sizeof(NetHandicapBlock));
  const s32 n = aircraft_handicap_players();
  for (s32 i = 0; i < 8; ++i) {
    HandicapRecord& r = h->records[i];
    if (i < n) {
      r.missile = 3;
      r.special = 3;
      r.weapon = 1;
    } else if (Net_GetPlayerTeam(g, i) != -1) {
      r.missile = 5;
      r.special = 0;
      r.weapon = 1;
    }
  }
}
GAME_BODY(NetHandicap_Reset, void) { NetHandicap_SetDefaults(g); }

GAME_BODY(NetHandicap_PrepareSlots, void) {
  const Ptr<NetHandicapBlock> h = g_NetHandicap.ptr();
  // Must come first, because the loop below reads the locks it sets.
  prepare_names(g, h);
  for (s32 i = aircraft_handicap_players(); i < 8; ++i) {
    HandicapRecord& r = h->records[i];
    if (h->locks[i].state == kLockClosed) {
      r.missile = r.special = r.weapon = 0xFF;
      continue;
    }
    // For a computer, missiles are either none or unlimited: 0 is kept and every other level,
    // including the 0xFF of a slot closed before, becomes 5.
    if (r.missile != 0) r.missile = 5;
    r.special = 0;
    if (r.weapon == 0xFF) r.weapon = 1;
  }
}

// Reads four bytes from the address. NetHandicapUi_HostServe also hands this method over as the
// callback for requests.
GAME_BODY(NetHandicap_SetRecord, void, s32 slot, u32 record) {
  if (slot < 0 || slot >= 8) return;
  const Ptr<HandicapRecord> r = g_NetHandicap.ptr().at(&NetHandicapBlock::records).begin() + slot;
  r->missile = ::load<u8>(record);
  r->special = ::load<u8>(record + 1);
  r->weapon = ::load<u8>(record + 2);
  r->spare = ::load<u8>(record + 3);
}

namespace {
Ptr<HandicapRecord> local_record(Game g) {
  // A negative local player number falls back to slot 0.
  const s32 slot = std::clamp<s32>(Net_GetLocalPlayer(g), 0, 7);
  return g_NetHandicap.ptr().at(&NetHandicapBlock::records).begin() + slot;
}
}  // namespace

GAME_BODY(NetHandicap_GetMissileFactor, f32) { return factor(k_NetMissileFactors, local_record(g)->missile); }
GAME_BODY(NetHandicap_GetSpecialFactor, f32) { return factor(k_NetSpecialFactors, local_record(g)->special); }
GAME_BODY(NetHandicap_GetWeaponLevel, s32) { return local_record(g)->weapon; }

// Scales the counts in place, so it should run once per freshly loaded aircraft: 10 at 0.5 gives
// 5, and a second call 2. Missiles have two timers from offset 24, specials four from 28.
GAME_BODY(NetHandicap_ApplyToAircraft, void, AircraftP b) {
  scale(g, b, 18, NetHandicap_GetMissileFactor(g), 24, 2);
  scale(g, b, 19, NetHandicap_GetSpecialFactor(g), 28, 4);
}

// ---- the grid screens' network steps ----------------------------------------------------------------

GAME_BODY(NetHandicapUi_LabelRows, void) {
  const Ptr<NetHandicapBlock> h = g_NetHandicap.ptr();
  for (s32 i = 0; i < 8; ++i) {
    GuestFrame frame(g);
    const Ptr<s16> values = frame.alloc<s16>(4);
    if (h->locks[i].state == kLockClosed) {
      // A closed slot gets the plain value labels as its lines and no values, and its record is
      // not read.
      NetPanel_SetLabels(g, i, k_NetHandicapValueLabels.addr, 0);
      continue;
    }
    for (u32 k = 0; k < 4; ++k) values[k] = *k_NetHandicapValueLabels[k];
    // Levels above 5 show the last label.
    values[0] = *k_NetHandicapLevelLabels[std::min<u32>(h->records[i].missile, 5)];
    values[1] = *k_NetHandicapLevelLabels[std::min<u32>(h->records[i].special, 5)];
    NetPanel_SetLabels(g, i, k_NetHandicapLineLabels.addr, values.addr());
  }
}

GAME_BODY(NetHandicapUi_HostServe, void) {
  NetHost_ProcessRequests(g, kHandicapPacket, g_NetHandicap.addr, FnPtr<void(s32, u32)>(NetHandicap_SetRecord).addr());
  // Follows the requests so that the rows show the records just stored.
  NetHandicapUi_LabelRows(g);
}

GAME_BODY(NetHandicapUi_ClientReceive, s32) {
  // The failure is passed on before the block is touched. Otherwise the result is 1 when new data
  // was taken over and 0 when there was none.
  if (Net_CheckHostMessage(g, Net_GetMatch(g), kHandicapPacket, kHandicapPacket, 0xFF) == -1) return -1;
  const NetPlayerP host = Net_GetPlayerRecord(g, 0);
  if (!host->fresh || ::load<u8>(host->last + kPacketType) != kHandicapPacket) return 0;
  // The host's data replaces the local block contents directly, without going through
  // NetHandicap_SetRecord.
  libc::memcpy(g, g_NetHandicap.ptr(), Ptr<const void>(host->last + kPacketHeader), 48);
  NetHandicapUi_LabelRows(g);
  return 1;
}

// Follows the host's choice through record 0 alone, with the same results: -1, 0 or 1.
GAME_BODY(NetHandicapUi_ClientMirror, s32, u32 work_addr) {
  const NetTaskWorkP work(work_addr);
  if (Net_CheckHostMessage(g, Net_GetMatch(g), 7, kHandicapPacket, 0xFF) == -1) return -1;
  const NetPlayerP host = Net_GetPlayerRecord(g, 0);
  const u8 type = ::load<u8>(host->last + kPacketType);
  s32 result = 0;
  // Both packet types update the record, but only a handicap packet can move the window's cursor
  // below.
  if (host->fresh && (type == kHandicapPacket || type == 128)) {
    NetHandicap_SetRecord(g, 0, host->last + kPacketHeader);
    // The host's item cursor moves the window's cursor only onto one of its items.
    const u8 sub = ::load<u8>(host->last + kPacketSubType);
    if (type == kHandicapPacket && sub != 0xFF)
      setup_ui::follow_cursor(g, Obj_FromHandle(g, g_ObjectTable.ptr(), work->windows[0]), sub);
    result = 1;
  }
  const HandicapRecord& r = g_NetHandicap->records[0];
  // The menu cursors are set on each call that gets this far, from the stored record, even when no
  // new packet came.
  Menu_SetCursor(g, g_Config.ptr(), 112, r.missile);
  Menu_SetCursor(g, g_Config.ptr(), 113, r.special);
  Menu_SetCursor(g, g_Config.ptr(), 114, r.weapon);
  return result;
}
