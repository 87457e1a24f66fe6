// The HUD's statics made at start-up (the layout view, the radar's line and zone tables, the
// anchor tables), the per-aircraft textures, and the small operations the HUD's drawers share.
#include "game/engine/resources/res_registry.h"
#include "game/hud/hud_draw.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/weapons/weapons.h"

namespace {

using namespace hud_k;

constexpr s32 kStaticInitialise = 1;
constexpr s32 kStaticPriority = 0xFFFF;

// The zone circles' offsets (x, z), chosen distinct except where the radar's overlays need the
// same value: entry 0's x is 0, entry 17's z is R1, entry 19 takes entry 15's z as its x and
// entry 0's z as its z, entry 22 takes entry 10's x. A zone lies at (x, -z) from the overlays'
// origin, the world's: the chosen ones around the middle of the map, inside the world. The
// shared values put three where the world's origin is: zone 0 on the map's x = 0 edge, zone 17
// just past its z = 0 edge, zone 19 at the x of zone 15's z, which is the other side of 0.
constexpr f32 zone_x(s32 i) { return i == 0 ? 0.0f : kTableCentre + 250.0f * static_cast<f32>(i) + 100.0f; }
constexpr f32 zone_z(s32 i) { return -(kTableCentre + 300.0f * static_cast<f32>(i) + 170.0f); }
constexpr f32 zone_radius(s32 i) {
  if (i == 8 || (i >= 14 && i <= 26)) return kZoneR2;
  if (i >= 27) return kZoneR3;
  return kZoneR1;
}

void set(Game g, Vec4P v, f32 x, f32 y, f32 z, f32 w) { Vec4_Set(g, v, x, y, z, w); }

void build_radar_tables(Game g) {
  const f32 a = kLineA, b = kLineB, c = kLineC, d = kLineD, e = kLineE, f = kLineF, gx = kLineG, h = kLineH, i = kLineI;
  const f32 lines[6][4] = {{a, b, a, c}, {d, e, e, e}, {e, e, e, f}, {d, f, e, f}, {gx, h, gx, i}, {e, h, e, i}};
  for (s32 n = 0; n < 6; ++n) set(g, g_RadarLineTable[n], lines[n][0], lines[n][1], lines[n][2], lines[n][3]);
  for (s32 n = 0; n < 34; ++n) {
    f32 x = zone_x(n), z = zone_z(n);
    if (n == 17) z = kZoneR1;
    if (n == 19) {
      x = zone_z(15);
      z = zone_z(0);
    }
    if (n == 22) x = zone_x(10);
    set(g, g_RadarZoneTable[n], x, z, zone_radius(n), 0.0f);
  }
}

// A texture looked up by a name made from one number; no texture when it is not registered.
s16 named_texture(Game g, Ptr<const char> format, s32 number) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(32);
  libc::snprintf(g, name, 32, format, number);
  const s16 n = static_cast<s16>(Res_GetByName(g, name) & 0xFFFF);
  return n == 0 ? kHudNoTexture : n;
}

}  // namespace

GAME_BODY(Hud_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != kStaticInitialise || priority != kStaticPriority) return;
  ResTable_Init(g, g_HudLayoutPack.ptr());
  build_radar_tables(g);
  // The tape and pitch anchors are default-constructed: their owners fill them each frame.
}

GAME_BODY(Hud_FileCtor, void) { Hud_StaticInit(g, kStaticInitialise, kStaticPriority); }

GAME_BODY(Hud_SetupAircraft, void) {
  ObjectP hud = Obj_First(g, g_ObjectTable.ptr());
  while (hud && Obj_GetSubtype(g, hud) != kHudSubtype) hud = Obj_Next(g, g_ObjectTable.ptr(), hud);
  if (!hud) return;
  const HudWorkP work = hud_work(hud);
  const s32 aircraft = Config_CurrentAircraft(g, hud_config());
  work->silhouette = named_texture(g, k_HudAircraftTextureFormat.ptr(), aircraft);
  work->slot0_icon =
      named_texture(g, k_HudWeaponTextureFormat.ptr(), static_cast<s8>(g_PlayerAircraft->std_weapon_row));
  const s32 row = Wpn_SlotWeaponRow(g, Config_CurrentAircraft(g, hud_config()), Config_GetByte333(g, hud_config()));
  work->slot1_icon = named_texture(g, k_HudWeaponTextureFormat.ptr(), row);
}

GAME_BODY(Hud_TransposeMatrix, void, MtxP dst, MtxP src) {
  const Mtx s = *src;
  Mtx t;
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 4; ++c) t.m[r][c] = s.m[c][r];
  *dst = t;
}

GAME_BODY(Hud_HandlesEqual, s32, Ptr<const u32> a, Ptr<const u32> b) {
  const u32 x = *a, y = *b;
  return (x & 0xFFF) == (y & 0xFFF) && (x >> 12) == (y >> 12) ? 1 : 0;
}

GAME_BODY(Obj_GetSubtype, s32, ObjectP object) { return static_cast<s16>(object->subtype); }
