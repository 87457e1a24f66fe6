// The surface trail: laying history points behind the owner, its strength following the owner's
// motion and attitude, and the band drawn as one triangle strip.
#include "game/effects/surface_trail.h"

#include <algorithm>
#include <cmath>

#include "game/effects/explosion.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/player/camera.h"
#include "runtime/core/alx.h"

namespace {

// Lays a band of up to four points behind a moving owner and draws it as a single triangle strip.
// The update measures how far the owner moved since the last one, and from that ages the points,
// lays new ones and raises or lowers the intensity. The draw scales the tint by that intensity and
// a distance fade, then joins two leading edges at the owner to the stored points. The handler
// looks the owner up for both; without one the update ends the trail and the draw does nothing.
constexpr u32 kSurfaceTrailOwnerInactive = 0x800000;
// Ages count distance, not time: the update adds the whole units the owner has moved, so a resting
// owner's points do not age.
constexpr u16 kLayAge = 500;  // a point is laid once the newest is this old
constexpr u8 kSpawnEvery = 16;
constexpr s32 kTiltSpawnClass = 89;
constexpr u32 kHistory = 4;
constexpr u8 kDrawPass = 11;
constexpr s32 kTriangleStrip = 4;

Ptr<FxSurfaceTrailWork> surface_trail_trail_work(ObjectP o) {
  return Ptr<FxSurfaceTrailWork>(o.addr() + offsetof(GameObject, work));
}
Ptr<const FxSurfaceTrailType> type_row(Ptr<FxSurfaceTrailWork> w) { return k_FxSurfaceTrailTypes[w->type]; }

// (x, z) moved by an offset forward and sideways in the heading whose sine and cosine are s, c.
void move_in_heading(f32& x, f32& z, f32 s, f32 c, f32 forward, f32 lateral) {
  x = x + (s * forward + c * lateral);
  z = z + (c * forward - s * lateral);
}

void surface_trail_create(Game g, ObjectP o, Ptr<FxSurfaceTrailWork> w) {
  if (*g_FxSurfaceTrailTexId == 0)
    *g_FxSurfaceTrailTexId = static_cast<s16>(Model_GetResByName(g, o, k_FxSurfaceTrailTexName));
  const ObjectP owner = Obj_GetOwner(g, o);
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
  // Spawners give it an owner; without one the first update removes it.
  if (owner) {
    // Seeding the last position with the owner's keeps the first update from measuring a false
    // jump from elsewhere.
    w->prev_x = owner->pos.x;
    w->prev_z = owner->pos.z;
  }
  if (o->user_word != 0) {
    const Ptr<const char> name(o->user_word);
    // The type is read from two digits at the fourth and fifth characters of the name: "abc07"
    // gives 7. The name must have digits there and the number must be a row of the type table.
    w->type = static_cast<u8>(10 * (name[3] - '0') + (name[4] - '0'));
  }
  // A row with outer_forward 0 stands for no trail, so the object is ended at once.
  if (type_row(w)->outer_forward == 0.0f) Obj_SetState(g, o, OBJ_DYING);
}

void surface_trail_update(Game g, ObjectP o, Ptr<FxSurfaceTrailWork> w, ObjectP t) {
  if (!t) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  const f32 dx = w->prev_x - t->pos.x, dz = w->prev_z - t->pos.z;
  const f32 d = std::sqrt(dx * dx + dz * dz);
  // A jump longer than the reset distance drops the history, so no band is stretched between the
  // two places. With count 0 a fresh point is laid just below.
  if (k_FxSurfaceReset < d) w->count = 0;
  if (w->count != 0 && w->ages[0] < kLayAge) {
    // The fraction is dropped: a move of 2.9 ages the points by 2.
    const u32 step = static_cast<u32>(alx_trunc_w_s(d));
    for (u32 k = 0; k < w->count && k <= kHistory; ++k) w->ages[k] = static_cast<u16>(w->ages[k] + step);
  } else {
    w->count = static_cast<u8>(std::min<u32>(w->count, kHistory - 1) + 1);
    // Shifts from the oldest slot down so nothing is overwritten early. With count at its limit of
    // 4 this writes index 4, so the arrays need one slot more than kHistory.
    for (u32 k = w->count; k >= 1; --k) {
      w->points[k][0] = w->points[k - 1][0];
      w->points[k][1] = w->points[k - 1][1];
      w->ages[k] = w->ages[k - 1];
    }
    f32 x = t->pos.x, z = t->pos.z;
    const f32 yaw = t->rot2.y;
    // The point is laid at the inner leading edge's offset, so the band continues from where that
    // edge is drawn.
    move_in_heading(x, z, ::sinf(yaw), ::cosf(yaw), type_row(w)->inner_forward, type_row(w)->lateral);
    w->points[0][0] = x;
    w->points[0][1] = z;
    w->ages[0] = 0;
  }
  const f32 dt = *g_ft_delta_60HzTicks;
  if (std::fabs(t->rot2.x) < k_FxSurfaceTiltLimit) {
    if (d > 0.0f) {
      w->intensity = std::min(w->intensity + dt * k_FxSurfaceRise, static_cast<f32>(k_FxSurfaceUnit));
    } else {
      w->intensity = w->intensity - dt * k_FxSurfaceStillFall;
      if (w->intensity < 0.0f) {
        w->intensity = 0.0f;
        // Once a still owner's trail has faded out its points are forgotten, and the next update
        // starts a new band.
        w->count = 0;
      }
    }
  } else {
    const u8 c = w->spawn_counter;
    w->spawn_counter = static_cast<u8>(c + 1);
    // The counter is tested before its increment, so values 0 to 15 pass and the spawn comes on
    // the update that finds 16. Level updates in between leave the counter as it is.
    if (c >= kSpawnEvery) {
      w->spawn_counter = 0;
      Fx_RegisterInRing(g, Obj_SpawnClass(g, kTiltSpawnClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, t, 0));
    }
    w->intensity = std::max(w->intensity - dt * k_FxSurfaceTiltFall, 0.0f);
    if (o->frame_flags & kSurfaceTrailOwnerInactive) Obj_SetState(g, o, OBJ_DYING);
  }
  // Stored last, since the distance above needs the previous position.
  w->prev_x = t->pos.x;
  w->prev_z = t->pos.z;
  w->phase = w->phase - dt * k_FxSurfaceScroll;
  if (w->phase < 0.0f) w->phase = w->phase + k_FxSurfaceUnit;
}

// Scales the tint's channels by f * a and keeps alpha full: 0.5 * 200 * 0.5 gives 50. The product
// f * a should stay within 0 to 1, as the mask would wrap a larger result instead of capping it.
u32 shade(f32 f, u32 tint, f32 a) {
  const u32 r = tint & 0xFF, gr = tint >> 8 & 0xFF, b = tint >> 16 & 0xFF;
  const auto channel = [&](u32 c) { return static_cast<u32>(alx_trunc_w_s(f * static_cast<f32>(c) * a)) & 0xFF; };
  return channel(r) | channel(gr) << 8 | channel(b) << 16 | 0xFF000000u;
}

void surface_trail_draw(Game g, Ptr<FxSurfaceTrailWork> w, ObjectP t) {
  if (!t) return;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>(), cam = f.alloc<Vec4>();
  *p = t->pos;
  *cam = (*g_ActiveCamera)->pos;
  const f32 a = w->intensity * Model_DistanceFade(g, p, cam, k_FxSurfaceReset, k_FxSurfaceReset);
  if (!(a > 0.0f)) return;
  ge_copy<GeOp::PutWord, kGeSurfaceTrail>(g, ge_current_list(), 0x10080000);
  ge_copy<GeOp::PutWord, kGeSurfaceTrail>(g, ge_current_list(), 0x0AB952C0);
  Gfx_CallPresetList(g, g_Gfx.ptr(), 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), *g_FxSurfaceTrailTexId, 0);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);

  const u32 count = std::min<u32>(w->count, kHistory);
  // Two vertices per edge: two leading edges plus one for each point, so count = 4 gives 12
  // vertices of 24 bytes.
  const s32 n = static_cast<s32>(2 * count + 4);
  const u32 buffer = FrameMem_Alloc(g, 24 * n, 16);
  if (buffer == 0) return;  // no room in the frame's list
  const Ptr<FxBandVertex> v(buffer);
  const Ptr<const FxSurfaceTrailType> row = type_row(w);
  const f32 unit = k_FxSurfaceUnit, half = k_FxSurfaceHalf, height = k_FxSurfaceHeight;
  const f32 base = row->width * k_FxSurfaceWidth;
  const f32 yaw = t->rot2.y, s = ::sinf(yaw), c = ::cosf(yaw);
  const u32 tint = *g_FxWorldTintBytes;
  const Vec4 eye = *cam;
  const Ptr<f32> side = f.alloc<f32>(2), owner_xz = f.alloc<f32>(2);
  owner_xz[0] = t->pos.x;
  owner_xz[1] = t->pos.z;
  const Ptr<const f32> newest(w.at(&FxSurfaceTrailWork::points).addr());
  // Writes the two vertices of one cross edge, h to either side of (x, z) along the current side
  // vector, at a fixed world height. Set side before calling it.
  const auto edge = [&](s32 at, f32 x, f32 z, f32 h, f32 vv, u32 colour) {
    v[at] = FxBandVertex{0.0f, vv, colour, x - h * side[0] - eye.x, height - eye.y, z - h * side[1] - eye.z};
    v[at + 1] = FxBandVertex{unit, vv, colour, x + h * side[0] - eye.x, height - eye.y, z + h * side[1] - eye.z};
  };
  // The leading edges at the owner: the outer one black, the inner one in the tint.
  for (u32 i = 0; i < 2; ++i) {
    Fx_TrailSideVector(g, side, owner_xz, newest);
    f32 x = t->pos.x, z = t->pos.z;
    move_in_heading(x, z, s, c, i == 0 ? row->outer_forward : row->inner_forward, row->lateral);
    edge(static_cast<s32>(2 * i), x, z, base * half, static_cast<f32>(i) * half + w->phase,
         shade(static_cast<f32>(i), tint, a));
  }
  // The history, fading with age into the last point, which is black.
  for (u32 k = 0; k < count; ++k) {
    const bool last = k + 1 == count;
    // The last point has no successor to take a direction from, so it keeps the side vector of the
    // edge before it.
    if (!last)
      Fx_TrailSideVector(g, side, Ptr<const f32>(newest.addr() + 8 * k), Ptr<const f32>(newest.addr() + 8 * (k + 1)));
    const f32 age = std::min(static_cast<f32>(w->ages[k]) / k_FxSurfaceAgeDivisor, unit);
    const f32 h = age * k_FxSurfaceWidening + base * half;
    // The leading edges take v steps 0 and 1, so the points go on from step 2; with half = 0.5 the
    // edges lie at 0, 0.5, 1, 1.5 and so on, plus the phase.
    edge(static_cast<s32>(2 * k + 4), w->points[k][0], w->points[k][1], h, static_cast<f32>(k + 2) * half + w->phase,
         last ? 0xFF000000u : shade(unit - age, tint, a));
  }
  ge_copy<GeOp::Draw, kGeSurfaceTrail>(g, ge_current_list(), kTriangleStrip, kBandVertexType, n, 0u, buffer);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
}

}  // namespace

// Gives the horizontal unit vector at right angles to the line from a to b: a step of (0, 5) gives
// (1, 0), a step of (3, 0) gives (0, -1). Coinciding points give (0, 0), which collapses the
// band's edge to no width.
GAME_BODY(Fx_TrailSideVector, void, Ptr<f32> out, Ptr<const f32> a, Ptr<const f32> b) {
  const f32 dx = b[0] - a[0], dz = b[1] - a[1];
  if (dx == 0.0f && dz == 0.0f) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    return;
  }
  const f32 theta = ::atan2f(dx, dz);
  out[0] = ::cosf(theta);
  out[1] = -::sinf(theta);
}

GAME_BODY(Fx_SurfaceTrailHandler, void, ObjectP o, u8 msg, u32) {
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), surface_trail_trail_work(o)->owner);
  const Ptr<FxSurfaceTrailWork> w = surface_trail_trail_work(o);
  switch (msg) {
    case MSG_CREATE: return surface_trail_create(g, o, w);
    case MSG_UPDATE: return surface_trail_update(g, o, w, t);
    case kDrawPass: return surface_trail_draw(g, w, t);
    default: return;
  }
}
