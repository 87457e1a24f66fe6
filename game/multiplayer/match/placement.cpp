// The round's start positions: the sides lined up as formations near the stage centre, turned
// by the battle mode's angle and facing their side's heading (side 1 the opposite way), or the
// human players spread on a circle round the centre. The local aircraft is handed to the
// player-aircraft block; a computer unit's spawn record follows it so that it respawns there.
#include <algorithm>
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/mission/mission.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/player/player.h"
#include "game/player/player_status.h"
#include "game/units/entity.h"

namespace {

constexpr s32 kPlaceSlots = 8;
constexpr s32 kPlaceModes = 6;
constexpr s32 kPlaceFormationSizes = 8;  // the formation table's entries
constexpr u8 kPlaceUnshiftedMode = 4;

// The stage centre: floats x at +16 and z at +20 of the mission data's section behind +4.
void place_stage_centre(f32& x, f32& z) {
  const Ptr<u8> section(g_MissionScript->header.addr());
  x = section.load<f32>(16);
  z = section.load<f32>(20);
}

// The local aircraft takes its place through the player-aircraft block.
void place_local(Game g, const Vec4& pos, const Vec4& rot) {
  g_PlayerAircraft->respawn_pos = pos;
  g_PlayerAircraft->respawn_rot = rot;
  Player_SetPlacement(g, g_PlayerAircraft.ptr().at(&PlayerAircraft::respawn_pos),
                      g_PlayerAircraft.ptr().at(&PlayerAircraft::respawn_rot));
}

}  // namespace

GAME_BODY(NetMatch_PlaceStartPositions, void) {
  f32 sx = 0.0f, sz = 0.0f;
  place_stage_centre(sx, sz);
  const f32 a = static_cast<f32>(k_NetFormationOffsetA), b = static_cast<f32>(k_NetFormationOffsetB);
  const Vec4 centre{sx + a, b, sz + a, 0.0f};
  const NetRulesP rules(NetRules_Get(g));
  // The battle mode indexes six-entry tables: a mode byte beyond them takes the last.
  const s32 mode = std::min<s32>(rules->mode, kPlaceModes - 1);
  const f32 r = mode == kPlaceUnshiftedMode ? 0.0f : static_cast<f32>(k_NetFormationShift);
  const f32 phi = (*k_NetFormationAngles)[mode], theta = (*k_NetSide0Headings)[mode];
  const f32 c = std::cos(phi), s = std::sin(phi);
  const NetSlotsP slots(NetSlots_Get(g));
  const s32 count = Net_GetPlayerCount(g);
  const ObjectP local = *g_PlayerTransform;

  // k restarts with each side: a side's computer slots follow its human players.
  s32 k = 0;
  for (s32 pass = 0; pass < 4; ++pass) {
    const s32 side = pass / 2;
    const bool humans = pass % 2 == 0;
    if (humans) k = 0;
    const s32 first = humans ? 0 : count, last = humans ? count : kPlaceSlots;
    for (s32 i = first; i < last; ++i) {
      if ((slots->entries[i][0] >> 6) != side) continue;
      const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_NetMatchSlots->objects[i]);
      const s32 n = std::clamp(NetMatch_GetSideSlotCount(g, side), 0, kPlaceFormationSizes - 1);
      const Ptr<Vec4> offsets((*k_NetFormations)[n]);
      const s32 entry = k++;
      if (!o) continue;  // a slot whose aircraft is gone is skipped
      const Vec4 off = offsets[entry];
      const f32 ox = off.x - r, oz = off.z - r;
      const Vec4 pos{centre.x + (ox * c - oz * s), centre.y + off.y, centre.z + (ox * s + oz * c), 0.0f};
      const Vec4 rot{0.0f, side == 0 ? theta : theta + static_cast<f32>(k_NetSide1Heading), 0.0f, 0.0f};
      if (o == local) {
        place_local(g, pos, rot);
        continue;
      }
      o->pos = pos;
      o->rot2 = rot;
      if (humans) continue;
      const s32 e = g_NetMatchState->cpu_entity_slot[i];
      const RecordP rec = e < kEntitySlots ? g_EntitySlots[e]->record : RecordP(0u);
      if (!rec || !rec->placement) continue;
      const Ptr<MissionPlacement> p = rec->placement;
      p->pos_x = pos.x - a;
      p->pos_y = pos.y;
      p->pos_z = pos.z - a;
      p->rot_x = rot.x;
      p->rot_y = rot.y;
      p->rot_z = rot.z;
    }
  }
}

GAME_BODY(NetMatch_PlaceOnCircle, void) {
  f32 sx = 0.0f, sz = 0.0f;
  place_stage_centre(sx, sz);
  const f32 a = static_cast<f32>(k_NetCircleOffsetA);
  const Vec4 centre{sx + a, static_cast<f32>(k_NetCircleOffsetB), sz + a, 0.0f};
  const f32 radius = static_cast<f32>(k_NetCircleRadius);
  const s32 count = Net_GetPlayerCount(g);
  const f32 step = (*k_NetCircleSteps)[std::clamp(count, 0, 8)];
  const ObjectP local = *g_PlayerTransform;
  f32 angle = static_cast<f32>(k_NetCircleStart);
  for (s32 i = 0; i < count; ++i, angle += step) {
    const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_NetMatchSlots->objects[i]);
    if (!o) continue;
    o->pos = Vec4{centre.x + radius * std::sin(angle), centre.y, centre.z + radius * std::cos(angle), 0.0f};
    o->rot2 = Vec4{0.0f, Math_WrapAngle(g, angle), 0.0f, 0.0f};
    if (o != local) continue;
    g_PlayerAircraft->respawn_pos = o->pos;
    g_PlayerAircraft->respawn_rot = o->rot2;
    Mtx_FromPosRot(g, Player_GetMatrix(g), o.at(&GameObject::rot2), Vec4P(0u));
  }
}
