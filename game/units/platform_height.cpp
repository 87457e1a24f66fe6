// Platform heights: the raised structures that type-4 units stand on in a few missions, as
// height profiles over x with a band in z.
#include "game/engine/config/config.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_model.h"

namespace {

constexpr u8 kPlatformType = 4;  // only units of this placement type stand on platforms
constexpr s8 kMultiplayerPlatformMission = 7;

}  // namespace

GAME_BODY(Unit_ProfileHeight, f32, Vec4P position, Ptr<const Vec4> points, s32 n) {
  // A profile without points has no height anywhere (the game would read before the table).
  if (n < 1) return 0.0f;
  const f32 x = position->x;
  const f32 z = position->z;
  const Vec4 first = *points;
  const Vec4 last = points[n - 1];
  if (x < first.x || last.x < x) return 0.0f;
  const f32 zlo = first.z < last.z ? first.z : last.z;
  const f32 zhi = first.z < last.z ? last.z : first.z;
  if (z < zlo || zhi < z) return 0.0f;
  for (s32 i = 0; i < n; ++i) {
    if (x == points[i].x) return points[i].y;
  }
  for (s32 i = 0; i + 1 < n; ++i) {
    const Vec4 a = points[i];
    const Vec4 b = points[i + 1];
    if (!(x < a.x) && !(b.x < x)) return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
  }
  return 0.0f;
}

GAME_BODY(Unit_GroundHeight, f32, UnitP o, RecordP r) {
  if (r->placement->type != kPlatformType) return 0.0f;
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER)
    return Config_GetMissionId(g, g_Config.ptr()) == kMultiplayerPlatformMission ? r->height_offset : 0.0f;
  f32 h = 0.0f;
  switch (g_MissionWork->mission_index) {
    case 5:
    case 7: h = Unit_ProfileHeight(g, o.at(&CombatUnit::pos), g_PlatformProfile4.ptr().begin(), 4); break;
    case 2: h = Unit_ProfileHeight(g, o.at(&CombatUnit::pos), g_PlatformProfile5.ptr().begin(), 5); break;
    case 23:
      return r->height_offset + (o->pos.x < k_PlatformSplitX ? k_PlatformWestHeight.get() : k_PlatformEastHeight.get());
    default: return 0.0f;
  }
  return 0.0f < h ? h + r->height_offset : 0.0f;
}
