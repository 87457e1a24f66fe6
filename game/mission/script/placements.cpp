// The placements: placement record n is spawned into entity slot n, when the mission starts, when
// phase 2 begins, or when an action asks. Aircraft become class-59 objects, targets and the last
// Target_Count() unit placements targets of the target table, the other units class-60 objects;
// both classes read their placement through the spawn parameter block while they are created.
// Also the time limits of the two phases and the route variant chosen from the campaign progress.
#include "game/engine/math/vector.h"
#include "game/flow/music/music.h"
#include "game/flow/navigation/navigation.h"
#include "game/mission/campaign/campaign.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/hud.h"
#include "game/mission/script/script.h"
#include "game/frontend/menu_cursor.h"
#include "game/mission/script/script_values.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/player/player_status.h"
#include "game/units/entity.h"
#include "game/units/targets/targets.h"
#include "game/units/unit_library.h"

namespace {

using script_values::RouteRule;

constexpr u16 kProgressHalfTime = 0x1;   // campaign progress: the time limits are halved
constexpr s32 kScreenMissionStart = 12;  // Nav_GetScreen: a campaign mission, with its opening scene
constexpr s32 kScreenSpecialStart = 22;  // ... a special mission
constexpr s32 kPhase2Flash = 6;
constexpr u32 kPhase2Sound = 0x30000014;
constexpr s32 kNoHalvingIndex = 17;  // phase 2 of this campaign index keeps its full time

s32 placement_count(Game g) { return omd_count(g, g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize); }

Ptr<MissionPlacement> placement(Game g, s32 r) {
  return Ptr<MissionPlacement>(omd_record(g, g_MissionObjTables.addr, kObjSecPlacements, r, kPlacementSize));
}

// The time limit of a phase header (section 1 or 2), halved (signed) when asked.
s32 time_limit(Game g, s32 section, bool halve) {
  const Ptr<MissionHeader> h =
      Ptr<MissionHeader>(omd_record(g, g_MissionScript.addr, section, 0, sizeof(MissionHeader)));
  const s32 limit = h ? h->time_limit : 0;
  return halve ? limit / 2 : limit;
}

bool progress_bit(Game g, u16 bit) { return (Config_GetWord338(g, g_Config.ptr()) & bit) != 0; }

s8 route_variant(Game g, RouteRule rule) {
  const auto b = [g](u16 bit) { return progress_bit(g, bit); };
  switch (rule) {
    case RouteRule::R0: return b(0x1) ? 1 : 0;
    case RouteRule::R1: return static_cast<s8>((b(0x1) ? 1 : 0) | (b(0x2) ? 2 : 0));
    case RouteRule::R2: {
      const bool b4 = b(0x4), b1 = b(0x1), b2 = b(0x2);
      if (b4 && b1 && b2) return 7;
      if (b1 && b2) return 6;
      if (b4 && b2) return 5;
      if (b4 && b1) return 4;
      if (b2) return 3;
      if (b1) return 2;
      return b4 ? 1 : 0;
    }
    case RouteRule::R3: return b(0x8) ? 2 : b(0x10) ? 1 : 0;
    case RouteRule::R4: {
      const ProgressP history = g_Config.ptr().at(&GameConfig::campaign).as<CampaignProgress>();
      if (!Campaign_HistoryContains(g, history, 22) && !Campaign_HistoryContains(g, history, 23)) {
        const s8 v = b(0x8) ? 3 : 2;
        Config_OrWord338(g, g_Config.ptr(), 0x40);
        return v;
      }
      return route_variant(g, RouteRule::R5);
    }
    case RouteRule::R5: Config_OrWord338(g, g_Config.ptr(), 0x40); return b(0x8) ? 1 : 0;
    case RouteRule::R6: return b(0x8) ? 1 : 0;
    case RouteRule::R7: return static_cast<s8>((b(0x20) ? 1 : 0) | (b(0x40) ? 2 : 0));
    case RouteRule::R8: return static_cast<s8>((b(0x80) ? 1 : 0) | (b(0x8) ? 2 : 0));
    case RouteRule::R9: return b(0x40) ? 1 : 0;
    case RouteRule::R10: return b(0x100) ? 1 : 0;
    case RouteRule::R11: return b(0x200) ? 1 : 0;
    case RouteRule::R12: return 0;
  }
  return 0;
}

}  // namespace

GAME_BODY(Mission_SpawnPlacement, void, Ptr<MissionPlacement> record, s32 index, u32 argument) {
  const s32 count = placement_count(g);
  // An index from the script beyond the placements has no slot and no record of its own.
  if (index < 0 || index >= count) return;
  GuestFrame f(g);
  const Ptr<UnitSpawnParam> block = f.alloc<UnitSpawnParam>();
  const Ptr<s32> index_word = f.alloc<s32>();
  *index_word = index;
  block->tables = g_MissionObjTables.ptr();
  block->index = index_word;
  block->position = Ptr<Vec4>(argument);
  switch (record->type) {
    case PLACE_STAGE_TARGET: Target_SpawnFromTable(g, static_cast<s8>(record->target_row), ObjectP{}, index); break;
    case PLACE_AIRCRAFT: Obj_SpawnClass(g, kPlacementClass, 0, Vec4P{}, Vec4P{}, ObjectP{}, block.addr()); break;
    case PLACE_PLAYER_START:
      g_EntitySlots[0]->object = as_unit(*g_PlayerTransform);
      g_EntitySlots[0]->record = RecordP{};
      break;
    default:
      // The last Target_Count() placements stand for the target table's targets.
      if (index < count - Target_Count(g)) {
        Obj_SpawnClass(g, kUnitClass, 0, Vec4P{}, Vec4P{}, ObjectP{}, block.addr());
      } else {
        Target_SpawnFromTable(g, static_cast<s8>(record->target_row), ObjectP{}, index);
      }
      break;
  }
}

GAME_BODY(Mission_SpawnInitial, void) {
  Obj_SpawnClass(g, kCompanionClass, 0, Vec4P{}, Vec4P{}, ObjectP{}, 0);
  const s32 count = placement_count(g);
  *g_EntityCount = count < kEntitySlots ? count : kEntitySlots;
  for (s32 r = 0; r < count; ++r) {
    const Ptr<MissionPlacement> p = placement(g, r);
    if (!(p->activation & (kPlaceAtPhase2 | kPlaceByScript))) Mission_SpawnPlacement(g, p, r, 0);
  }
  Hud_StartSlotFlash(g, Campaign_GetSpecialFlash(g, Config_GetByte340(g, g_Config.ptr()), 0) & 0xFF, 0);
  Mission_ApplyCampaignState(g, g_MissionWork.ptr());
  g_MissionWork->time_limit = time_limit(g, kSecHeader1, progress_bit(g, kProgressHalfTime));
  const s8 screen = Nav_GetScreen(g, g_Nav.addr);
  if (screen == kScreenMissionStart) {
    Mission_PlayEventScene(g, Campaign_GetMissionScene(g, Config_GetMissionId(g, g_Config.ptr()), 0));
  } else if (screen == kScreenSpecialStart) {
    Mission_PlayEventScene(g, Campaign_GetSpecialScene(g, 0));
  }
  Config_SetByte335(g, g_Config.ptr(), 0);
}

GAME_BODY(Mission_RestartPlacements, void) {
  const MissionWorkP w = g_MissionWork.ptr();
  const s32 end = entity_scan_end();
  for (s32 r = 0; r < end; ++r) {
    const Ptr<MissionPlacement> p = placement(g, r);
    // A placement that only a script action spawns (0x08) waits for it in phase 2 too.
    if (p && (p->activation & (kPlaceAtPhase2 | kPlaceByScript)) == kPlaceAtPhase2) Mission_SpawnPlacement(g, p, r, 0);
  }
  Hud_StartSlotFlash(g, kPhase2Flash, 0);
  Player_PlaySe(g, kPhase2Sound);
  const s8 mode = Config_GetPlayMode(g, g_Config.ptr());
  // The phase-2 track starts on the 30th tick of phase 2.
  if ((mode == 0 || mode == 1) && Campaign_GetMissionBgm(g, w->mission_index, 1) >= 0) Bgm_Stop(g, 0);
  // The player moves to placement record 1 when it gives a position. K turns the placement's
  // coordinates into the world's as for every unit placed from the section: the units' K1.
  if (const Ptr<MissionPlacement> p = placement(g, 1); p && p->pos_x != 0.0f && p->pos_y > 0.0f && p->pos_z != 0.0f) {
    GuestFrame f(g);
    const Vec4P position = f.alloc<Vec4>();
    const Vec4P rotation = f.alloc<Vec4>();
    const f32 k = k_UnitPlaceOffset;
    *position = Vec4{p->pos_x + k, p->pos_y, p->pos_z + k, 0.0f};
    *rotation = Vec4{p->rot_x, p->rot_y, p->rot_z, 0.0f};
    Player_SetPlacement(g, position, rotation);
  }
  const bool halve = progress_bit(g, kProgressHalfTime) && w->mission_index != kNoHalvingIndex;
  w->time_limit = time_limit(g, kSecHeader2, halve);
}

GAME_BODY(Mission_ApplyCampaignState, void, MissionWorkP work) {
  work->variant = 0;
  const s32 i = Campaign_FindMission(g, Config_GetMissionId(g, g_Config.ptr()));
  if (i < 0 || i >= script_values::kRuleMissions) return;
  work->variant = route_variant(g, script_values::kRouteRules[i]);
}
