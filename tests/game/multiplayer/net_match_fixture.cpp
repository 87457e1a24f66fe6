/*
 * Sets up a running match in machine memory in which tests decide what the surrounding services
 * answer. SetUp plants the constants and parameter tables the match code reads, then replaces the
 * object, weapon, terrain and statistics services with fakes. Those fakes read the fixture's
 * fields at call time, so a test can change a field such as spawn_fails or ground after SetUp. The
 * set of live addresses ties the object services together: creation adds to it, destruction
 * removes from it and handle lookup consults it. The remaining helpers write peers' datagrams and
 * selections where the match code looks for them.
 */
#include "tests/game/multiplayer/net_match_fixture.h"

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/slot_services.h"
#include "game/weapons/gun.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "game/world/terrain.h"

namespace net_test {

void NetMatchTest::SetUp() {
  NetTest::SetUp();
  // The local aircraft is at index 0 and must be live before any handle to it can resolve.
  live.insert(kMatchObjects);
  *g_PlayerTransform = local_aircraft();
  *g_ft_delta_60HzTicks = 1.0f;
  // Round values keep expected results easy to work out: a movement of 0.5 in a frame of 1 tick is
  // sent as 0.5 * 2 / 1 * 10 = 10.
  m.plant(k_NetVelocityNumerator, 2.0f);
  m.plant(k_NetAttitudeScale, 1000.0f);
  m.plant(k_NetVelocityScale, 10.0f);
  m.plant(k_NetPlaneAttitudeScale, 1000.0f);
  m.plant(k_NetPlaneVelocityScale, 10.0f);
  m.plant(k_NetPlaneSize, 7.5f);
  m.plant(k_NetPlaneWreckParam, 0.25f);
  m.plant(k_NetPlaneTrailValue, 1.5f);
  m.plant(k_NetPlaneConcealHeight, 100.0f);
  m.plant(k_NetPlaneKillNoticeTime, 3.0f);
  m.poke_str(k_PlayerModelFormat.addr(), "pl%02d");
  m.poke_str(k_PlayerTextureFormat.addr(), "pl%02d_%d");

  // The parameter tables: aircraft a fires gun type a % 3 (power 10 + type) and hides at 20.
  for (u32 a = 0; a < 40; ++a) {
    // Rows start 4 bytes into the table. Aircraft 26, for example, gets gun type 26 % 3 = 2, whose
    // power is 12.
    const u32 row = kPlParamTable + 4 + static_cast<u32>(sizeof(PlParamRow)) * a;
    m.poke<s8>(row + 314, static_cast<s8>(a % 3));
    m.poke<u8>(row + 296, 20);
  }
  for (u32 t = 0; t < 3; ++t) m.poke<s8>(kGunPrmTable + 4 + 8 * t + 1, static_cast<s8>(10 + t));
  *g_TpParamRows = kTpParamTable;
  // Unlike the two tables above, these rows start at the table's first byte.
  const auto part = [](u32 row) { return kTpParamTable + static_cast<u32>(sizeof(TpParamRow)) * row; };
  m.poke<f32>(part(44) + 188, 2.7f);
  m.poke<f32>(part(45) + 188, 5.5f);
  m.poke<u8>(part(25) + 142, 7);
  m.poke<u8>(part(27) + 142, 9);
  m.poke<u8>(part(35) + 142, 11);

  // A handle is the object's address, and a dead or unknown one resolves to null. This lets kill()
  // imitate an object that vanished while its handle is still stored.
  m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return ObjectP(live.count(h) ? h : 0u); });
  m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
  // Objects made by the fakes count up from index 100, so tests should pick their own indices
  // below that.
  m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return object(next_object++); });
  m.fake(Obj_DestroyPassive, [this](Game, ObjectP o) { kill(o); });
  m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
    // Recorded before the failure switch is looked at, so failed attempts are listed too.
    spawned.emplace_back(cls, user);
    return spawn_fails ? ObjectP(0u) : object(next_object++);
  });
  m.fake(Obj_Send, [this](Game, ObjectP sender, ObjectP target, u8 msg, u32 arg) -> s32 {
    std::vector<u8> bytes(48);
    // The argument is copied at the time of the call, because its memory may be reused afterwards.
    // A null argument gives 48 zero bytes.
    for (u32 k = 0; arg && k < bytes.size(); ++k) bytes[k] = m.peek<u8>(arg + k);
    sent_messages.push_back({sender.addr(), target.addr(), msg, bytes});
    return 0;
  });
  m.fake(Obj_GridUpdate);
  m.fake(Obj_GridUnlink);
  m.fake(Model_StartAnimByName,
         [this](Game, ObjectP, Ptr<const char> model, Ptr<const char> texture, Ptr<const char>, u32) {
           models.push_back(m.peek_str(model.addr()) + "/" + m.peek_str(texture.addr()));
         });
  m.fake(Model_ReleaseAnim);
  m.fake(Model_SetParamB);
  m.fake(Replay_RecordEvent);
  m.fake(Hud_CreatePeerOverlay);
  m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 {
    // Names are matched by address, not by text, so a copy of the same string would find nothing.
    if (name.addr() == k_PlParamName.addr()) return kPlParamTable;
    if (name.addr() == k_GunPrmName.addr()) return kGunPrmTable;
    return 0;
  });
  // Guns answer from 50 and special weapons from 60, so a test can tell which lookup was made:
  // slot 2 gives 62.
  m.fake(Wpn_GunWeaponRow, [](Game, s32 aircraft) { return 50 + aircraft; });
  m.fake(Wpn_SlotWeaponRow, [](Game, s32 aircraft, s32 slot) { return 60 + slot; });
  m.fake(MMES_String, [](Game, s32 label) { return 0x09000000u + static_cast<u32>(label); });
  m.fake(Wpn_SpawnProjectile,
         [this](Game, ObjectP, s8, s8, s8, u8) { return spawn_fails ? ObjectP(0u) : object(next_object++); });
  m.fake(Wpn_NoteLaunch);
  m.fake(Wpn_NoteHit);
  m.fake(Wpn_MarkDetonated);
  m.fake(Wpn_SpawnImpact);
  m.fake(Gun_FireUnit);
  m.fake(Entity_SlotObject, [this](Game, s32 n) {
    // find() is used so that asking for an unknown slot does not add an entry to the map.
    auto it = units.find(n);
    return UnitP(it == units.end() ? 0u : it->second.addr());
  });
  m.fake(Terrain_CellFromPos, [this](Game, Ptr<TerrainCellPos>, Ptr<Vec4>) { return on_map ? 1 : 0; });
  m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
  m.fake(NetMatch_GetLifeIndex, [this](Game, s32) { return life; });
  m.fake(NetRules_GetLifeLimit, [this](Game) { return life_limit; });
  m.fake(NetStats_CreditNetAircraftKill);
  m.fake(NetStats_CreditNetAircraftHit);
  m.fake(os::sceKernelWaitSemaCB);
  m.fake(os::sceKernelSignalSema);
}

ObjectP NetMatchTest::object(u32 index) {
  const u32 addr = kMatchObjects + kObjectStride * index;
  // Asking for the same index again wipes the object and brings it back to life, also after
  // kill().
  for (u32 k = 0; k < kObjectStride; k += 4) m.poke<u32>(addr + k, 0);
  live.insert(addr);
  return ObjectP(addr);
}

NetStateP NetMatchTest::datagram(s32 i, u8 missed) {
  const NetPlayerP rec = player(i);
  // The datagram always goes to the start of the player's slots, so a second call for the same
  // player overwrites the first, and block pointers returned earlier see the new contents.
  const u32 at = rec.at(&NetPlayerRecord::slots).addr();
  for (u32 k = 0; k < 256; ++k) m.poke<u8>(at + k, 0);
  m.poke<u8>(at + kPacketLength, kNetStateLength);
  m.poke<u8>(at + kPacketType, kNetStateType);
  rec->last = at;
  rec->fresh = 1;
  rec->missed = missed;
  return NetStateP(at + kPacketHeader);
}

void NetMatchTest::write_blocks(NetStateP block, const std::vector<std::vector<u8>>& blocks) {
  u32 at = 0;
  for (const std::vector<u8>& b : blocks) {
    // The length byte counts itself: the block {13, 0} is stored as 3, 13, 0. Nothing checks the
    // area's size, and bytes behind the last block keep their old contents.
    block->events[at++] = static_cast<u8>(b.size() + 1);
    for (u8 v : b) block->events[at++] = v;
  }
  // Set to the number of blocks given; a test that wants a different claim must change it after
  // this call.
  block->blocks = static_cast<u8>(blocks.size());
}

std::vector<u8> NetMatchTest::event_area(NetStateP block, u32 n) const {
  std::vector<u8> out(n);
  for (u32 k = 0; k < n; ++k) out[k] = block->events[k];
  return out;
}

void NetMatchTest::select(s32 player, s32 life_index, s8 aircraft, u8 colour, u8 extra) {
  NetAircraftRecord& r = g_NetAircraftSel->records[player];
  r.aircraft[life_index] = static_cast<u8>(aircraft);
  r.colour[life_index] = colour;
  r.extra[life_index] = extra;
}

}  // namespace net_test
