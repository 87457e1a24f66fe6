// The sound-zone object of the hangar scene: at creation it finds the zone
// table of its model and spawns the two ambient sound objects; every late
// update it sums, over the zones around the camera, the two ambient levels the
// hangar scene plays its sounds at.
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/sound/sources/sources.h"
#include "game/hangar/viewfx/viewfx.h"
#include "game/world/resource_extent.h"

namespace {

// Where the zone table lies in the zone model's resource.
constexpr u32 kZoneCountOffset = 0x6BC;
constexpr u32 kZonesOffset = 0x6C0;
// The ambient sound classes spawned with the zone object, and the subtype they
// and it take.
constexpr s32 kAmbientClassA = 51, kAmbientClassB = 52;
constexpr u32 kZoneSubtype = 4;

}  // namespace

GAME_BODY(SndZone_Handler, void, ObjectP o, u8 msg, u32) {
  GuestFrame frame(g);
  const Ptr<Mtx> turn = frame.alloc<Mtx>();
  const Ptr<Vec4> d = frame.alloc<Vec4>();
  const Ptr<SndZoneWork> work(o.at(&GameObject::work).addr());

  if (msg == MSG_CREATE) {
    Obj_SetSubtype(g, o, kZoneSubtype);
    Obj_SetModelKind(g, o, 0);
    if (const u32 res = Model_GetResByName(g, o, k_SndZoneModelName)) {
      work->count = Ptr<s32>(res + kZoneCountOffset);
      work->zones = SndZoneP(res + kZonesOffset);
    } else {
      work->count = g_SndZoneNone.ptr();
      work->zones = SndZoneP{};
    }
    Obj_SpawnClass(g, kAmbientClassA, kZoneSubtype, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
    Obj_SpawnClass(g, kAmbientClassB, kZoneSubtype, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
    return;
  }
  if (msg != MSG_LATE_UPDATE) return;

  const f32 one = k_SndZoneOne;
  const ObjectP camera = Camera_GetActive(g);
  f32 level[2] = {0.0f, 0.0f};
  // The count comes with the model's data: only the zones that lie inside its resource are read.
  s32 count = camera && work->count ? *work->count : 0;
  if (count > 0) {
    const u32 zones = work->zones.addr();
    count = zones ? static_cast<s32>(ResourceExtent(g, zones - kZonesOffset)
                                         .fit(zones, static_cast<u32>(count), static_cast<u32>(sizeof(SndZone))))
                  : 0;
  }
  for (s32 i = 0; i < count; ++i) {
    const SndZoneP z = work->zones + i;
    const f32 scale = k_SndZoneUnitScale * k_SndZoneUnitScale2;
    const Vec4 centre{static_cast<f32>(z->centre[0]) * scale + k_SndZoneCentreOffset,
                      static_cast<f32>(z->centre[1]) * scale,
                      static_cast<f32>(z->centre[2]) * scale + k_SndZoneCentreOffset, one};
    const Vec4 at = camera->pos;
    *d = Vec4{at.x - centre.x, at.y - centre.y, at.z - centre.z, one};
    Mtx_RotY(g, turn, -static_cast<f32>(z->yaw));
    Mtx_TransformVec4(g, d, d, turn);
    d->x *= one / static_cast<f32>(z->half[0]);
    d->y *= one / static_cast<f32>(z->half[1]);
    d->z *= one / static_cast<f32>(z->half[2]);

    f32 s = static_cast<f32>(z->strength) / k_SndZoneStrengthDivisor;
    const f32 len = std::sqrt(d->x * d->x + d->y * d->y + d->z * d->z + d->w * d->w);
    if (one < len) s = s / (len * len);
    if (z->selector < 2) level[z->selector] += s;
  }
  for (f32& l : level)
    if (l > one) l = one;
  ViewFx_SetLayerLevel(g, level[0]);
  ViewFx_SetParticleLevel0(g, level[1] * k_SndZoneLevelBScale);
}
