// The scenery manager: at creation the stage's puff texture, its environment block or the
// defaults with random cluster records, and the field; on its first update the clusters and the
// sun direction; on every late update the camera-facing matrix and the puff fans' colours.
#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/player/player.h"
#include "game/world/scenery.h"
#include "game/world/stage.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

Ptr<SceneryManagerWork> manager_work(ObjectP o) {
  return Ptr<SceneryManagerWork>(o.addr() + offsetof(GameObject, work));
}

// ---- creation ---------------------------------------------------------------------------

// A record of random placement for each default cluster, the random table's 32 at most.
void fill_random_clusters(Game g, s32 count) {
  for (s32 i = 0; i < count && i < kSceneryRandomClusters; ++i) {
    const ClusterRecordP r = g_SceneryRandomClusters[i];
    r->x = static_cast<s16>(Rand_Range(g, -2560, 2560));
    r->y = 200;
    r->z = static_cast<s16>(Rand_Range(g, -2560, 2560));
    r->size_floor = static_cast<u16>(Rand_Range(g, 1024, 4096));
    r->size = static_cast<u16>(Rand_Range(g, r->size_floor, 16384));
    r->spread_x = static_cast<u16>(Rand_Range(g, r->size / 2, r->size * 2));
    r->spread_y = static_cast<u16>(Rand_Range(g, r->size_floor / 2, r->size_floor * 2));
    r->spread_z = static_cast<u16>(Rand_Range(g, r->size / 2, r->size * 2));
    r->heading = static_cast<u8>(Rand_Range(g, 0, 180));
    r->puffs = static_cast<u8>(Rand_Range(g, 2, 12));
  }
}

void scenery_manager_create(Game g, ObjectP o) {
  Obj_SetSubtype(g, o, 4);
  Obj_SetModelKind(g, o, 0);
  *g_SceneryPuffTexture = Model_GetResByName(g, o, Ptr<const char>(k_SceneryPuffTextureName.addr));
  if (*g_SceneryPuffTexture == 0) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  const Ptr<SceneryManagerWork> w = manager_work(o);
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    w->count = Ptr<s32>(env + offsetof(StageEnv, cluster_count));
    w->colours = Ptr<f32>(env + offsetof(StageEnv, puff_colours));
    w->angle = Ptr<f32>(env + offsetof(StageEnv, sun_azimuth));
    w->opacity = Ptr<f32>(env + offsetof(StageEnv, puff_opacity));
  } else {
    const Ptr<SceneryDefaults> d = g_SceneryDefaults.ptr();
    w->count = d.at(&SceneryDefaults::count);
    w->colours = Ptr<f32>(d.at(&SceneryDefaults::colours).addr());
    w->angle = Ptr<f32>(*g_SceneryPuffTable);
    w->opacity = Ptr<f32>(d.at(&SceneryDefaults::opacity).addr());
    fill_random_clusters(g, d->count);
  }
  for (s32 i = 0; i < kSceneryFanVertices; ++i) {
    const Ptr<Vec4> n = g_SceneryPuffNormals[i];
    const f32 length = std::sqrt(n->x * n->x + n->y * n->y + n->z * n->z);
    n->x = n->x / length;
    n->y = n->y / length;
    n->z = n->z / length;
    n->w = kSceneryUnit;
  }
  w->spawned = 0;
  w->spawned_count = *w->count;
  Obj_SpawnClass(g, kSceneryFieldClass, 0, {}, {}, {}, 0);
}

// ---- update -----------------------------------------------------------------------------

// Clusters for the records from `first` while below N (read again before every pass); each
// reads its index through its user word while it is created. A failed spawn goes unnoticed.
// The environment block has room for 32 records, and so has the random table: a larger count
// gets clusters for those 32 only, where each further cluster would read the fields after the
// records as its record, and a count in the millions would hang the first update.
static_assert(sizeof(StageEnv::clusters) == kSceneryClusterRecords * sizeof(ClusterRecord));
void spawn_clusters(Game g, ObjectP o, s32 first) {
  const Ptr<SceneryManagerWork> w = manager_work(o);
  GuestFrame f(g);
  const Ptr<s32> i = f.alloc<s32>();
  for (*i = first; *i < *w->count && *i < kSceneryClusterRecords; ++*i)
    Obj_SpawnClass(g, kSceneryClusterClass, 4, {}, {}, o, i.addr());
  w->spawned_count = *w->count;
}

void sun_direction(Game g, Ptr<SceneryManagerWork> w) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  const Ptr<Vec4> v = f.alloc<Vec4>();
  Mtx_RotX(g, m, *w->angle * kSceneryAngleUnit);
  *v = Vec4{0.0f, 0.0f, kSceneryUnit, kSceneryUnit};
  Mtx_TransformVec4(g, g_ScenerySunDir.ptr(), v, m);
}

// A manager that ended itself at creation has no sources: its last messages do nothing.
void scenery_manager_update(Game g, ObjectP o) {
  const Ptr<SceneryManagerWork> w = manager_work(o);
  if (!w->count) return;
  if (w->spawned == 0) {
    spawn_clusters(g, o, 0);
    sun_direction(g, w);
    w->spawned = 1;
    return;
  }
  if (*g_StageRefreshFlag == 0) return;
  spawn_clusters(g, o, w->spawned_count);
  sun_direction(g, w);
}

// ---- late update ------------------------------------------------------------------------

// A channel byte: the low 8 bits of the product as an unsigned word; nothing clamps.
u32 scenery_manager_channel_byte(f32 x) { return alx_trunc_wu_s(x) & 0xFF; }

void billboard_matrix(Game g, GuestFrame& f, Ptr<Vec4> d) {
  const Ptr<Vec4> up = f.alloc<Vec4>(), side = f.alloc<Vec4>(), cam_up = f.alloc<Vec4>();
  *up = Vec4{0.0f, kSceneryUnit, 0.0f, 0.0f};
  const f32 narrow = static_cast<f32>(std::fabs(static_cast<f64>(std::fabs(d->y) - kSceneryUnit)));
  if (static_cast<f64>(narrow) <= kSceneryVerticalTolerance) *up = Vec4{0.0f, 0.0f, kSceneryUpReplacement, 0.0f};
  Vec3_Cross(g, side, up, d);
  Vec4_Normalize(g, side, side);
  Vec3_Cross(g, cam_up, d, side);
  Vec4_Normalize(g, cam_up, cam_up);
  const MtxP m = g_SceneryBillboardMtx.ptr();
  Mtx_Identity(g, m);
  const Vec4 rows[3] = {*side, *cam_up, *d};
  for (s32 r = 0; r < 3; ++r) {
    m->m[r][0] = rows[r].x;
    m->m[r][1] = rows[r].y;
    m->m[r][2] = rows[r].z;
    m->m[r][3] = rows[r].w;
  }
}

void relight(Game g, Ptr<SceneryManagerWork> w) {
  if (!w->colours) return;
  *g_SceneryDitherIndex = Gfx_GetFlagByte(g, g_Gfx.ptr());
  GuestFrame f(g);
  const Ptr<Vec4> d = f.alloc<Vec4>(), axis = f.alloc<Vec4>(), n = f.alloc<Vec4>();
  *d = g_ViewState->forward;
  billboard_matrix(g, f, d);

  *axis = Vec4{0.0f, kSceneryUnit, 0.0f, 0.0f};
  const f32 v = std::fabs(Vec3_Dot(g, d, axis));
  const f32 fade = kSceneryFadeStart < v ? kSceneryUnit - (v - kSceneryFadeStart) / kSceneryFadeWidth : kSceneryUnit;

  const Ptr<f32> s = w->colours, p = w->opacity;
  for (s32 i = 0; i < kSceneryFanVertices; ++i) {
    Mtx_RotateVec3(g, n, g_SceneryPuffNormals[i], g_SceneryBillboardMtx.ptr());
    Vec4_Normalize(g, n, n);
    const f32 w1 = (Vec3_Dot(g, n, g_ScenerySunDir.ptr()) + kSceneryUnit) * kSceneryHalf;
    const f32 w2 = kSceneryUnit - w1;
    f32 c[6];
    for (s32 k = 0; k < 6; ++k) c[k] = w1 * s[k] + w2 * s[6 + k];
    const f32 a = w1 * p[0] + w2 * p[1];
    const f32 u1 = (Vec3_Dot(g, n, g_SceneryUpRef.ptr()) + kSceneryUnit) * kSceneryHalf;
    const f32 u2 = kSceneryUnit - u1;
    const u32 rgb = scenery_manager_channel_byte((u2 * c[3] + u1 * c[0]) * kSceneryByteScale) |
                    scenery_manager_channel_byte((u2 * c[4] + u1 * c[1]) * kSceneryByteScale) << 8 |
                    scenery_manager_channel_byte((u2 * c[5] + u1 * c[2]) * kSceneryByteScale) << 16;
    for (s32 group = 0; group < 8; ++group) {
      const u32 alpha = scenery_manager_channel_byte(a * kSceneryByteScale * kSceneryGroupFactors[group] * fade);
      for (s32 r = 4 * group; r < 4 * group + 4; ++r) PuffVertexP(scenery_puff_row(r))[i].colour = rgb | alpha << 24;
    }
  }
}

}  // namespace

GAME_BODY(Scenery_ManagerHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  switch (msg) {
    case MSG_CREATE: scenery_manager_create(g, o); break;
    case MSG_UPDATE: scenery_manager_update(g, o); break;
    case MSG_LATE_UPDATE: relight(g, manager_work(o)); break;
    default: break;
  }
}
