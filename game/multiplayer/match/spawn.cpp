// The round's aircraft: at the start of every round the spawner creates the sortie's fixed
// objects, the local player's aircraft, a networked aircraft for each other human player and a
// computer unit for each used slot beyond them, and decides every slot's side. During the round
// destroyed computer aircraft come back after a countdown with their next life's aircraft, and
// the local player's next life is read from its selection.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/entity.h"
#include "game/units/slot_services.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"

namespace {

constexpr s32 kSpawnSlots = 8;
constexpr s32 kSpawnLives = 4;
constexpr s8 kSpawnNoSide = -1;
constexpr u32 kSpawnLocalMatchAircraft = 0x4;
constexpr u32 kSpawnAircraftZero = 0x2000000;
constexpr u32 kSpawnDestroyed = 0x8000;
constexpr s32 kSpawnRespawnFrames = 150;
constexpr s32 kSpawnAircraftNames = 762;  // message of aircraft id 0's name
constexpr s32 kSpawnEventRespawn = 24;    // the replay's event of a rebuilt aircraft
constexpr u32 kSpawnParamHeader = 4;
// A life's colour and loadout are the low two bits of its selection bytes: the bits above carry
// the flags and values of the aircraft's special settings, which the configuration never takes.
constexpr u8 kSpawnLifeChoiceBits = 0x3;
constexpr s32 kSpawnParamRows = 48;  // aircraft ids the parameter table is read for

// The classes of the round's fixed objects.
constexpr s32 kSpawnClassGun = 62, kSpawnClassPlayer = 38, kSpawnClassA = 39, kSpawnClassB = 40, kSpawnClassC = 42,
              kSpawnClassD = 73, kSpawnClassRound = 104, kSpawnClassE = 105, kSpawnClassF = 103;

// The object fields of an aircraft of the match (player aircraft, networked aircraft, units).
constexpr u32 kSpawnPilotRef = 160, kSpawnNameRef = 164, kSpawnWord174 = 174;

// The unit record's fields the spawner sets.
constexpr u32 kSpawnUnitWord204 = 204;
constexpr u32 kSpawnTypeSpawnState = 23;

struct GUEST_RECORD SpawnBlock {
  Vec4 position;
  Vec4 rotation;
};
GUEST_LAYOUT(SpawnBlock, 32, (position, 0), (rotation, 16));

s32 spawn_rotation_length(NetRulesP rules) { return std::min(static_cast<s32>(rules->lives) + 1, kSpawnLives); }

// A life index under the rotation rule: the count of lives lost modulo the rotation.
s32 spawn_life_of(NetRulesP rules, s32 lost) {
  if (rules->life_rule != 2) return 0;
  const s32 n = spawn_rotation_length(rules);
  const s32 k = lost % n;
  return k < 0 ? k + n : k;
}

// Aircraft ids read from the selection block reach the parameter table only inside its rows.
s32 spawn_bounded_aircraft(s32 aircraft) { return std::clamp(aircraft, 0, kSpawnParamRows - 1); }

Ptr<PlParamRow> spawn_param_row(u32 table, s32 aircraft) {
  return Ptr<PlParamRow>(table + kSpawnParamHeader +
                         static_cast<u32>(sizeof(PlParamRow)) * static_cast<u32>(spawn_bounded_aircraft(aircraft)));
}

u32 spawn_aircraft_name(Game g, s32 aircraft) { return MMES_String(g, kSpawnAircraftNames + aircraft); }

// Sides kept by the spawner, in the free bytes of the slot tables' frame: one s8 per slot.
void spawn_sides(Game g, s8 (&side)[kSpawnSlots]) {
  const NetRulesP rules(NetRules_Get(g));
  const NetSlotsP slots(NetSlots_Get(g));
  if (rules->team == 1) {
    for (s32 i = 0; i < kSpawnSlots; ++i) {
      // Team bits 11 are left unset by the game; such a slot is treated as empty.
      const u8 bits = slots->entries[i][0] >> 6;
      side[i] = bits == 0 ? 0 : bits == 1 ? 1 : kSpawnNoSide;
    }
    return;
  }
  for (s8& s : side) s = kSpawnNoSide;
  const s32 local = Net_GetLocalPlayer(g);
  for (s32 i = 0; i < Net_GetPlayerCount(g); ++i) side[i] = i == local ? 0 : 1;
}

// The computer unit's record: respawns, the placement's respawn code and the type's spawn state;
// at the round's spawn also the respawn delay and word +204.
void spawn_prepare_unit_record(s32 entity, Ptr<PlParamRow> row, bool at_spawn) {
  const RecordP rec = g_EntitySlots[entity]->record;
  if (!rec) return;
  if (at_spawn) {
    rec->respawn_delay = 1800;
    rec.store<s32>(kSpawnUnitWord204, 0);
  }
  rec->respawns = 255;
  if (const Ptr<MissionPlacement> p = rec->placement) p->activation = static_cast<u8>((p->activation & 0x8F) | 0x50);
  if (const Ptr<u8> type = rec->param_row.as<u8>()) type.store<u8>(kSpawnTypeSpawnState, row->spawn_state);
}

// Rebuilds a computer slot's aircraft with the given life's aircraft and colour.
void spawn_dress_unit(Game g, ObjectP o, s32 aircraft, s32 colour, Ptr<char> model, Ptr<char> texture, u32 table,
                      s32 pilot) {
  const s32 a = spawn_bounded_aircraft(aircraft);
  libc::sprintf(g, model, k_NetCpuModelName, a);
  libc::sprintf(g, texture, k_NetCpuTextureName, a, colour & kSpawnLifeChoiceBits);
  Model_RestartAnim(g, o, model, texture);
  o->kind_number = static_cast<u8>(a);
  o.store<u32>(kSpawnNameRef, spawn_aircraft_name(g, a));
  o.store<s32>(kSpawnPilotRef, pilot);
  o->hit_points = spawn_param_row(table, a)->durability;
  o.store<s16>(kSpawnWord174, 0);
  if (a == 0) o->frame_flags = o->frame_flags | kSpawnAircraftZero;
}

}  // namespace

GAME_BODY(NetMatch_SpawnAircraft, void, ObjectP controller) {
  const u32 table = Res_GetByName(g, k_NetParamTableName);
  Wpn_CacheParamTables(g);
  Gun_Init(g);
  Obj_SpawnClass(g, kSpawnClassGun, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);

  const NetSlotsP slots(NetSlots_Get(g));
  const Ptr<AircraftSelBlock> sel(NetAircraft_Get(g));
  const Ptr<NetHandicapBlock> handicaps(NetHandicap_Get(g));
  const s32 count = Net_GetPlayerCount(g);
  const s32 local = Net_GetLocalPlayer(g);

  s8 side[kSpawnSlots];
  spawn_sides(g, side);
  NetMatchSlotTables& t = *g_NetMatchSlots;
  t.active = 0;
  t.side_count[0] = 0;
  t.side_count[1] = 0;
  for (s32 i = 0; i < kSpawnSlots; ++i) {
    if (side[i] == kSpawnNoSide) continue;
    t.active = t.active + 1;
    t.side_count[side[i]] = t.side_count[side[i]] + 1;
  }

  // The human players.
  const f32 c = static_cast<f32>(k_NetSpawnCoord);
  for (s32 i = 0; i < count; ++i) {
    const NetAircraftRecord& r = sel->records[i];
    const s32 aircraft = static_cast<s8>(r.aircraft[0]);
    if (i == local) {
      const ConfigP config = g_Config.ptr();
      Config_SetAircraft(g, config, r.aircraft[0]);
      Config_SetColour(g, config, static_cast<u8>(r.colour[0] & kSpawnLifeChoiceBits));
      config->byte333 = static_cast<u8>(r.extra[0] & kSpawnLifeChoiceBits);
      GuestFrame frame(g);
      const Ptr<SpawnBlock> block = frame.alloc<SpawnBlock>();
      block->position = Vec4{c, 0.0f, c, 0.0f};
      block->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
      const ObjectP o =
          Obj_SpawnClass(g, kSpawnClassPlayer, 2, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), block.addr());
      if (o) {
        t.objects[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
        o->entity_slot = static_cast<s16>(i);
        o->kind_number = static_cast<u8>(aircraft);
        o->frame_flags = o->frame_flags | kSpawnLocalMatchAircraft;
      }
      continue;
    }
    GuestFrame frame(g);
    const Ptr<NetPlaneCreateRecord> user = frame.alloc<NetPlaneCreateRecord>();
    user->player = i;
    user->local = local;
    user->side = side[i] == side[local] ? 4 : 2;
    user->aircraft = aircraft;
    const ObjectP o = Obj_SpawnClass(g, kNetPlaneClass, 3, Ptr<Vec4>(0u), Ptr<Vec4>(0u), controller, user.addr());
    if (o) {
      o->pos = Vec4{c, 0.0f, c, 0.0f};
      t.objects[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
      o->entity_slot = static_cast<s16>(i);
      o->kind_number = static_cast<u8>(aircraft);
      o.store<u32>(kSpawnNameRef, spawn_aircraft_name(g, spawn_bounded_aircraft(aircraft)));
      const Ptr<NetSessionMember> member = g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i;
      o.store<u32>(kSpawnPilotRef, member.at(&NetSessionMember::nickname).addr());
    }
  }

  // The sortie's fixed objects.
  for (s32 cls : {kSpawnClassA, kSpawnClassB, kSpawnClassC, kSpawnClassD})
    Obj_SpawnClass(g, cls, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);
  Load_ReleaseSoundBanks(g);
  const ObjectP round = Obj_SpawnClass(g, kSpawnClassRound, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);
  controller.store<u32>(120, round ? Obj_ToHandle(g, g_ObjectTable.ptr(), round) : 0u);
  Obj_SpawnClass(g, kSpawnClassE, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);
  Obj_SpawnClass(g, kSpawnClassF, 0, Ptr<Vec4>(0u), Ptr<Vec4>(0u), ObjectP(0u), 0);
  Load_AircraftSoundBank(g);

  for (s32 i = 0; i < count; ++i)
    g_EntitySlots[i]->object = UnitP(Obj_FromHandle(g, g_ObjectTable.ptr(), t.objects[i]).addr());

  // The computer slots.
  const Ptr<NetMatchState> st = g_NetMatchState.ptr();
  for (u8& b : st->id_owner) b = 0xFF;
  for (u8& b : st->cpu_entity_slot) b = 0xFF;
  s32 k = 0;
  for (s32 i = count, j = 0; i < kSpawnSlots; ++i, ++j) {
    if (side[i] == kSpawnNoSide) continue;
    const s32 enemy = side[i] != side[local] ? 1 : 0;
    const s32 level = slots->entries[i][0] & 3;
    const s32 strong = handicaps->records[i].missile == 5 ? 1 : 0;
    const s32 e = 4 + k;
    st->cpu_entity_slot[i] = static_cast<u8>(e);
    st->id_owner[e] = static_cast<u8>(i);
    Entity_SpawnSlot(g, e, enemy, strong);
    Entity_SetSlotLevel(g, e, level);
    const ObjectP o(Entity_SlotObject(g, e).addr());
    if (o) {
      const NetAircraftRecord& r = sel->records[i];
      spawn_dress_unit(g, o, static_cast<s8>(r.aircraft[0]), r.colour[0], g_NetCpuModelName.ptr().begin(),
                       g_NetCpuTextureName.ptr().begin(), table, Net_GetDefaultSlotValue(g, j));
      spawn_prepare_unit_record(e, spawn_param_row(table, static_cast<s8>(r.aircraft[0])), true);
      t.objects[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
    }
    ++k;
  }
  for (s32 i = 0; i < kSpawnSlots; ++i) {
    st->cpu_lives_lost[i] = 0;
    st->cpu_respawn[i] = 0;
  }
}

GAME_BODY(NetMatch_UpdateCpuRespawn, void) {
  const NetRulesP rules(NetRules_Get(g));
  const NetSlotsP slots(NetSlots_Get(g));
  const Ptr<AircraftSelBlock> sel(NetAircraft_Get(g));
  const Ptr<NetHandicapBlock> handicaps(NetHandicap_Get(g));
  const Ptr<NetMatchState> st = g_NetMatchState.ptr();
  const u32 table = Res_GetByName(g, k_NetParamTableName);
  for (s32 c = Net_GetPlayerCount(g); c < kSpawnSlots; ++c) {
    if (Net_GetPlayerTeam(g, c) == -1) continue;
    const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_NetMatchSlots->objects[c]);
    if (!o) continue;
    const s32 e = st->cpu_entity_slot[c];
    const RecordP rec = e < kEntitySlots ? g_EntitySlots[e]->record : RecordP(0u);
    // The countdown starts at 150, beyond an s8: the byte is read unsigned.
    const s32 t = static_cast<u8>(st->cpu_respawn[c]);
    if (t == 3) {
      if (rec) rec->respawn_delay = 1;
      st->cpu_respawn[c] = 2;
    } else if (t == 1) {
      const s32 life = spawn_life_of(rules, st->cpu_lives_lost[c]);
      const NetAircraftRecord& r = sel->records[c];
      const s32 aircraft = static_cast<s8>(r.aircraft[life]);
      spawn_dress_unit(g, o, aircraft, r.colour[life], g_NetCpuRespawnModelName.ptr().begin(),
                       g_NetCpuRespawnTextureName.ptr().begin(), table, Net_GetCpuSlotValue(g, c));
      Replay_RecordEvent(g, o, kSpawnEventRespawn, 0, 0);
      const s32 enemy = Net_GetPlayerTeam(g, c) != Net_GetLocalTeam(g) ? 1 : 0;
      Entity_SpawnSlot(g, e, enemy, handicaps->records[c].missile == 5 ? 1 : 0);
      Entity_SetSlotLevel(g, e, slots->entries[c][0] & 3);
      spawn_prepare_unit_record(e, spawn_param_row(table, aircraft), false);
      st->cpu_respawn[c] = 0;
    } else if (t == 2 || t >= 4) {
      st->cpu_respawn[c] = static_cast<s8>(t - 1);
    } else if (t == 0 && (o->frame_flags & kSpawnDestroyed) != 0) {
      const s32 limit = NetRules_GetLifeLimit(g);
      if (limit == -1 || st->cpu_lives_lost[c] < limit) {
        st->cpu_lives_lost[c] = static_cast<s8>(st->cpu_lives_lost[c] + 1);
        st->cpu_respawn[c] = static_cast<s8>(kSpawnRespawnFrames);
      } else if (rec) {
        rec->respawns = 0;  // the unit stays down
      }
    }
  }
}

GAME_BODY(NetMatch_GetRespawnSelection, s32, Ptr<u8> out) {
  if (!out) return 0;
  const NetRulesP rules(NetRules_Get(g));
  const s32 k = spawn_life_of(rules, Config_GetWord256(g, g_Config.ptr()));
  const NetAircraftRecord& r = Ptr<AircraftSelBlock>(NetAircraft_Get(g))->records[Net_GetLocalPlayer(g)];
  out[0] = r.aircraft[k];
  out[1] = static_cast<u8>(r.colour[k] & kSpawnLifeChoiceBits);
  out[2] = static_cast<u8>(r.extra[k] & kSpawnLifeChoiceBits);
  return 1;
}

GAME_BODY(NetMatch_GetLifeIndex, s32, s32 player) {
  const NetRulesP rules(NetRules_Get(g));
  if (rules->life_rule != 2) return 0;
  return spawn_life_of(rules, NetStats_GetDeaths(g, player));
}
