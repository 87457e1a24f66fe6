// The weapon parameter tables and the loadout: the cached table pointers, the accessors that
// read an aircraft's weapons from PL_PARAM.PRM, and the preloading of weapon resources under
// the loading screen.
#include <cstddef>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/libc/libc.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr u32 kTableHeader = 4;  // every table resource starts with a 4-byte header
constexpr u32 kNameBytes = 32;   // the name buffer on the loaders' stack

// Row `aircraft` of PL_PARAM.PRM, looked up afresh on every call.
PlRowP aircraft_row(Game g, s32 aircraft) {
  const u32 table = Res_GetByName(g, k_PlParamName) + kTableHeader;
  return PlRowP(table + static_cast<u32>(static_cast<s32>(static_cast<s8>(aircraft))) * sizeof(PlParamRow));
}

// The resource of one weapon kind, by the image's name format.
void preload_kind(Game g, Ptr<char> name, s32 kind) {
  libc::sprintf(g, name, k_WpnResourceFormat, kind);
  VLM_LoadingScreen_Loop_60Hz(g, name);
}

}  // namespace

bool wpn_table_has_row(Game g, u32 rows, s32 index, u32 row_bytes) {
  if (index < 0) return false;
  const CdiEntryP table = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), rows - kTableHeader);
  if (!table) return true;
  const u32 count = table->size > kTableHeader ? (table->size - kTableHeader) / row_bytes : 0;
  return static_cast<u32>(index) < count;
}

WpnPrmP wpn_prm_row(Game g, u32 kind) {
  const u32 rows = *g_WpnPrmRows;
  const s32 k = static_cast<s32>(kind);
  if (wpn_table_has_row(g, rows, k, sizeof(WpnPrmRow))) return WpnPrmP(rows + sizeof(WpnPrmRow) * kind);
  game_note_once("wpn_prm_row", "a weapon kind %d names none of the weapon rows: row 0 is used", k);
  return WpnPrmP(rows);
}

GAME_BODY(Wpn_CacheParamTables, void) {
  *g_WpnPrmRows = Res_GetByName(g, k_WpnPrmName) + kTableHeader;
  *g_TpParamRows = Res_GetByName(g, k_TpParamName) + kTableHeader;
}

GAME_BODY(Wpn_GunWeaponRow, s32, s32 aircraft) { return aircraft_row(g, aircraft)->gun_weapon_row; }

GAME_BODY(Wpn_SlotWeaponRow, s32, s32 aircraft, s32 slot) {
  const s32 s = static_cast<s8>(slot);
  if (s < 0 || s > kWpnSlotLast) libc::__assert(g, k_WpnAssertFile, kWpnSlotAssertLine, k_WpnAssertExpression);
  // Slots 5..10 pass the check but read past the five loadout groups (callers pass 0..4).
  const PlRowP row = aircraft_row(g, aircraft);
  return row.load<s8>(offsetof(PlParamRow, slots) + 8u * static_cast<u32>(s));
}

GAME_BODY(Wpn_PreloadLoadout, void) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kNameBytes);
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  const s32 gun = Wpn_GunWeaponRow(g, aircraft);
  const s32 special = Wpn_SlotWeaponRow(g, aircraft, Config_GetByte333(g, g_Config.ptr()));
  preload_kind(g, name, gun < 0 ? -gun : gun);
  if (special >= 0) preload_kind(g, name, special);
  for (Ptr<const char> fixed :
       {k_WpnFixedResource0, k_WpnFixedResource1, k_WpnFixedResource2, k_WpnFixedResource3, k_WpnFixedResource4})
    VLM_LoadingScreen_Loop_60Hz(g, fixed);
}

GAME_BODY(Wpn_PreloadList, void, Ptr<const u8> kinds, s32 count) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kNameBytes);
  for (s32 i = 0; i < count; ++i) preload_kind(g, name, kinds[i]);
  for (Ptr<const char> fixed : {k_WpnFixedResource0, k_WpnFixedResource1, k_WpnListResource2, k_WpnListResource3})
    VLM_LoadingScreen_Loop_60Hz(g, fixed);
}
