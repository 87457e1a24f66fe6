// Look-ups on the campaign's tables, the route history of a progress block, the time bands of
// the special missions, and the small player and slot queries of the campaign code.
#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/mission/campaign/campaign.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/units/entity.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr s32 kCampaignTablesNone = -1;
constexpr s32 kCampaignMapNodeValues = 4;     // values[0..3], one per chapter
constexpr s32 kCampaignMapLinkClosed = 0x7F;  // above every chapter: the location is not open
constexpr u32 kTableHeader = 4;               // PL_PARAM's rows follow a 4-byte header
constexpr s32 kSlotUnitBit = 0x800;           // the flag word +212 of slot 10's record
constexpr s32 kSlotUnit = 10;
constexpr s32 kTimeBandRows = 4;  // rows holding limits; the fifth holds points only

Ptr<CampaignMission> mission(s32 i) { return g_CampaignTable[i]; }
bool valid_index(s32 i) { return i >= 0 && i < kCampaignMissions; }
bool valid_node(s32 n) { return n >= 0 && n < kCampaignMapNodes; }

// The column of the time band table of a special kind, or -1.
s32 band_column(s32 kind) {
  switch (kind) {
    case 1: return 0;
    case 3: return 1;
    case 5: return 2;
    default: return kCampaignTablesNone;
  }
}

// The band of time t in a column: 0 within the first limit .. 4 past all four.
s32 band_of(s32 column, s32 t) {
  s32 band = 0;
  while (band < kTimeBandRows && *g_TimeBandTable[4 * band + column] < t) ++band;
  return band;
}

}  // namespace

// ---- the mission table ----------------------------------------------------------------------

GAME_BODY(Campaign_FindMission, s32, s32 id) {
  for (s32 i = 0; i < kCampaignMissions; ++i)
    if (mission(i)->mission_id == id) return i;
  return 0;
}

GAME_BODY(Campaign_GetMissionId, s32, s32 i) { return mission(i)->mission_id; }
GAME_BODY(Campaign_GetMissionWord, s32, s32 i) { return valid_index(i) ? mission(i)->title_text : kCampaignTablesNone; }
GAME_BODY(Campaign_GetMissionWord2, s32, s32 i) {
  return valid_index(i) ? mission(i)->title_message : kCampaignTablesNone;
}
GAME_BODY(Campaign_GetMissionAttr, s32, s32 i) {
  return i == kCampaignTablesNone ? kCampaignTablesNone : mission(i)->attr;
}
GAME_BODY(Campaign_GetMissionAttrBounded, s32, s32 i) {
  return valid_index(i) ? mission(i)->attr : kCampaignTablesNone;
}

GAME_BODY(Campaign_GetMissionScene, s32, s32 id, s32 k) {
  if (k < 0 || k > 3) return kCampaignTablesNone;
  return mission(Campaign_FindMission(g, id))->scenes[k];
}

GAME_BODY(Campaign_GetMissionBgm, s32, s32 i, s32 phase) { return *g_CampaignBgmTable[2 * i + phase]; }
GAME_BODY(Campaign_GetMissionAttrById, s32, s32 id) { return mission(Campaign_FindMission(g, id))->attr; }

GAME_BODY(Campaign_GetMissionGroupById, s32, s32 id) {
  for (s32 i = 0; i < kCampaignMissions; ++i)
    if (mission(i)->mission_id == id) return mission(i)->group;
  return 0;
}

GAME_BODY(Campaign_GetMissionIdBounded, s32, s32 i) {
  return valid_index(i) ? mission(i)->mission_id : kCampaignTablesNone;
}

// ---- map nodes and areas --------------------------------------------------------------------

GAME_BODY(Campaign_GetMapNodeByte, s32, s32 n, s32 k) {
  return valid_node(n) && k >= 0 && k < 4 ? g_CampaignMapNodes[n]->links[k] : kCampaignTablesNone;
}
GAME_BODY(Campaign_GetMapNodeWord, s32, s32 n) {
  return valid_node(n) ? g_CampaignMapNodes[n]->word : kCampaignTablesNone;
}
// The opening value of node n for chapter k. A node or chapter outside the table (a chapter is
// save data and a record's group byte) reads no byte beyond it: the location does not open.
GAME_BODY(Campaign_GetMapLink, s32, s32 n, s32 k) {
  if (valid_node(n) && k >= 0 && k < kCampaignMapNodeValues) return g_CampaignMapNodes[n]->values[k];
  game_note_once("Campaign_GetMapLink", "map node %d has no opening value for chapter %d: it stays closed", n, k);
  return kCampaignMapLinkClosed;
}
GAME_BODY(Campaign_GetMapNodeByte6, s32, s32 n) {
  return valid_node(n) ? g_CampaignMapNodes[n]->byte6 : kCampaignTablesNone;
}
GAME_BODY(Campaign_GetMapNodeByte7, s32, s32 n) {
  return valid_node(n) ? g_CampaignMapNodes[n]->byte7 : kCampaignTablesNone;
}
GAME_BODY(Campaign_GetMapNodeByte8, s32, s32 n) { return g_CampaignMapNodes[n]->values[0]; }
GAME_BODY(Campaign_GetMapNodeByte11, s32, s32 n) { return g_CampaignMapNodes[n]->values[3]; }

GAME_BODY(Campaign_MapNodeHasLink, s32, s32 n, s32 v) {
  for (s32 k = 0; k < 4; ++k)
    if (g_CampaignMapNodes[n]->links[k] == v) return 1;
  return 0;
}

GAME_BODY(Campaign_GetAreaByte, s32, s32 a, s32 k) { return g_CampaignAreaTable[a]->bytes[k]; }

GAME_BODY(Campaign_CountAreaSlots, s32, s32 a) {
  s32 n = 0;
  for (s32 k = 0; k < 5; ++k)
    if (g_CampaignAreaTable[a]->slots[k] != kCampaignTablesNone) ++n;
  return n;
}

GAME_BODY(Campaign_CountAreaSlotsUpTo, s32, s32 last) {
  // The sum stops at the table's last area.
  s32 n = 0;
  for (s32 a = 0; a <= last && a < kCampaignAreas; ++a) n += Campaign_CountAreaSlots(g, a);
  return n;
}

// ---- the route history ----------------------------------------------------------------------

GAME_BODY(Campaign_HistoryLength, s32, ProgressP p) {
  for (s32 k = 0; k < kHistoryLength; ++k)
    if (p->history[k] == kCampaignTablesNone) return k;
  return 0;
}

GAME_BODY(Campaign_LastInHistory, s32, ProgressP p) {
  for (s32 k = 0; k < kHistoryLength; ++k)
    if (p->history[k] == kCampaignTablesNone) return k == 0 ? kCampaignTablesNone : p->history[k - 1];
  return kCampaignTablesNone;
}

GAME_BODY(Campaign_HistoryContains, s32, ProgressP p, s32 v) {
  for (s32 k = 0; k < kHistoryLength; ++k)
    if (p->history[k] == v) return 1;
  return 0;
}

GAME_BODY(Campaign_HistoryCategoryMask, u32, ProgressP p) {
  u32 mask = 0;
  for (s32 k = 0; k < kHistoryLength && p->history[k] != kCampaignTablesNone; ++k) {
    // The shift is taken modulo 32, as the processor takes it.
    const u32 shift = static_cast<u32>(Campaign_GetMissionAttrBounded(g, p->history[k])) & 31u;
    mask |= 1u << shift;
  }
  if (p->branch_a == 1) mask &= ~1u;
  if (p->branch_b == 1) mask &= ~2u;
  return mask;
}

GAME_BODY(Campaign_LastMissionGroup, s32, ProgressP p) {
  const s32 last = Campaign_LastInHistory(g, p);
  switch (last) {
    case kCampaignTablesNone: return 0;
    case 0: return 1;
    case 2:
    case 3: return 2;
    case 5:
    case 6:
    case 7: return 3;
    default:
      // History bytes are saved data: one that indexes no record gives group 0.
      return valid_index(last) ? mission(last)->group : 0;
  }
}

GAME_BODY(Campaign_RecordByte, s32, s32, u32 block, s32 k) { return load<u8>(block + static_cast<u32>(k)); }

// ---- special missions and time bands --------------------------------------------------------

GAME_BODY(Campaign_GetSpecialFlash, s32, s32 kind, s32 which) {
  if (kind < 0 || kind >= kSpecialKinds) return kCampaignTablesNone;  // a kind outside the table has none
  const s32 field = which == 1 ? 1 : which == 2 ? 2 : 0;
  return *g_SpecialFlashTable[3 * kind + field];
}

GAME_BODY(Campaign_GetSpecialScene, s32, s32 which) {
  if (which != 0 && which != 1) return kCampaignTablesNone;
  const s32 k = g_SessionInfo->special_index;
  if (k < 0 || k >= kSpecialMissions) return kCampaignTablesNone;
  return g_SpecialMissionTable[k]->halves[g_SessionInfo->second_half ? 1 : 0].scenes[which];
}

GAME_BODY(Campaign_PickTimedValue, s32, s32 kind) {
  const s32 column = band_column(kind);
  if (column == kCampaignTablesNone) return kCampaignTablesNone;
  return band_of(column, static_cast<s32>(g_MissionWork->frame_counter));
}

GAME_BODY(Campaign_TimeBandPoints, s32, s32 kind, s32 time) {
  const s32 column = band_column(kind);
  if (column == kCampaignTablesNone) return 0;
  return *g_TimeBandTable[4 * band_of(column, time) + 3];
}

// ---- the player and the slots ---------------------------------------------------------------

GAME_BODY(Aircraft_GetSpecialFlag, s32, s32 aircraft) {
  const u32 table = Res_GetByName(g, k_PlayerPlParamName);
  if (table == 0) return 0;
  return PlRowP(table + kTableHeader + static_cast<u32>(aircraft) * sizeof(PlParamRow))->special_flag;
}

GAME_BODY(Mission_IsPlayerMountMode0, s32) { return (*g_PlayerFlightRow)->mount_mode == 0 ? 1 : 0; }

// Slot 10 holds a unit only when the mission's data places one there: without its record there
// is no flag word to change (the null record's +212 is no unit's).
GAME_BODY(Mission_SetSlotUnitBit800, void) {
  const RecordP r = g_EntitySlots[kSlotUnit]->record;
  if (r) r->event_flags = r->event_flags | kSlotUnitBit;
}

GAME_BODY(Mission_ClearSlotUnitBit800, void) {
  const RecordP r = g_EntitySlots[kSlotUnit]->record;
  if (r) r->event_flags = r->event_flags & ~static_cast<u32>(kSlotUnitBit);
}

GAME_BODY(Config_GetShort294, s16, ConfigP c) { return static_cast<s16>(c->kills_gun); }

GAME_BODY(Campaign_StoreObjectHandle, void, ObjectP o) {
  g_PlayerAircraft->target_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
}
