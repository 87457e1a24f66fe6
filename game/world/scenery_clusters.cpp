// The billboard clusters: each scatters its puffs around its placement on its first update and
// draws them every frame as camera-facing fans of the shared puff table, in the alpha group of
// its distance, cross-fading puff by puff into the next group across a band.
#include <algorithm>
#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/scenery.h"
#include "game/world/stage.h"
#include "runtime/core/alx.h"

namespace {

// Turns a placement record into puff offsets once, then into display list words on each draw.
// Creation points the work area at the record and at a passive storage object, the update fills
// that storage, and the draw reads both back, so an update has to come before a draw for the puffs
// to have positions. The draw also needs the puff table, the billboard matrix and the texture id
// ready in their globals.
Ptr<SceneryClusterWork> cluster_work(ObjectP o) {
  return Ptr<SceneryClusterWork>(o.addr() + offsetof(GameObject, work));
}

// The puffs in the storage object's data area.
Ptr<s16> puff_offset(u32 storage, s32 k) {
  // Three s16 take six bytes, so puff 31 ends at byte 191, just before the variants at 192; a
  // higher puff limit means moving those too.
  return Ptr<s16>(storage + offsetof(GameObject, pos) + 6 * static_cast<u32>(k));
}
Ptr<u8> puff_variant(u32 storage, s32 k) {
  return Ptr<u8>(storage + offsetof(GameObject, pos) + kSceneryPuffVariants + static_cast<u32>(k));
}

// The storage holds 32 puffs: a record asking for more gets 32.
s32 puff_count(ClusterRecordP r) { return std::min<s32>(r->puffs, kSceneryPuffsMax); }

void scenery_clusters_create(Game g, ObjectP o) {
  const Ptr<SceneryClusterWork> w = cluster_work(o);
  w->storage = Obj_CreatePassive(g, o).addr();
  w->index = load<s32>(o->user_word);
  Obj_SetSubtype(g, o, 4);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, 0x20);
  o->hit_points = 100;
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    w->count = Ptr<s32>(env + offsetof(StageEnv, cluster_count));
    // This forms the address alone; the first update compares the index with the count before it
    // reads the placement.
    w->record = ClusterRecordP(env + offsetof(StageEnv, clusters) + 20 * static_cast<u32>(w->index));
  } else {
    w->count = g_SceneryDefaults.ptr().at(&SceneryDefaults::count);
    w->record = ClusterRecordP(g_SceneryRandomClusters.addr + 20 * static_cast<u32>(w->index));
  }
  w->generated = 0;
}

// Both factors are 8, so one placement unit is 64 world units: 100 becomes 6400.
f32 placed(s16 units) { return static_cast<f32>(units) * kClusterFactorA * kClusterFactorB; }

void scenery_clusters_update(Game g, ObjectP o) {
  const Ptr<SceneryClusterWork> w = cluster_work(o);
  // Past the first update, a refresh flag of 1 lets the scatter run again, with new random
  // offsets.
  if (w->storage == 0 || (w->generated != 0 && *g_StageRefreshFlag != 1)) return;
  if (w->index >= *w->count) {
    Obj_SetState(g, o, OBJ_DYING);
    w->generated = 1;
    return;
  }
  const ClusterRecordP r = w->record;
  o->pos = Vec4{kClusterOrigin + placed(r->x), placed(r->y), kClusterOrigin + placed(r->z), 0.0f};
  // A heading step is about two degrees, so 45 is a quarter turn and the scatter (rx, rz) becomes
  // (rz, −rx).
  const f32 a = static_cast<f32>(r->heading) * kClusterHeadingUnit;
  const f32 c = std::cos(a), s = std::sin(a);
  for (s32 k = 0; k < puff_count(r); ++k) {
    const f32 rx = static_cast<f32>(Scenery_RandSpread(g, static_cast<s16>(r->spread_x)));
    const f32 rz = static_cast<f32>(Scenery_RandSpread(g, static_cast<s16>(r->spread_z)));
    const Ptr<s16> off = puff_offset(w->storage, k);
    off[0] = static_cast<s16>(alx_trunc_w_s(rx * c + rz * s));
    off[1] = static_cast<s16>(Scenery_RandSpread(g, static_cast<s16>(r->spread_y)));
    off[2] = static_cast<s16>(alx_trunc_w_s(rz * c - rx * s));
    *puff_variant(w->storage, k) = static_cast<u8>(Rand_Range(g, 0, 4));
  }
  w->generated = 1;
}

// The alpha group's first row and the fraction of the band at distance d; false beyond the
// last band once the fraction passes the unit.
bool band_of(f32 d, s32& row, f32& f) {
  const f32 v = g_Gfx->fogFar;
  // This maps a distance past a threshold to 0..1, which needs the thresholds to stay one band
  // width apart. With fogFar 10000 and d 3500, the row is 4 and the fraction (3500 − 3000) / 1000
  // = 0.5.
  const f32 k = kClusterUnit / (v * kClusterBandWidth);
  if (d <= v * kClusterThresholds[0]) {
    row = 0;
    // A full fraction puts all the puffs in this group, so the draw never takes row − 4 from row
    // 0.
    f = kClusterUnit;
    return true;
  }
  for (s32 i = 1; i < 7; ++i)
    if (d <= v * kClusterThresholds[i]) {
      row = 4 * i;
      f = (d - v * kClusterThresholds[i - 1]) * k;
      return true;
    }
  row = 28;
  f = (d - v * kClusterThresholds[6]) * k;
  return !(kClusterUnit < f);
}

void scenery_clusters_draw(Game g, ObjectP o) {
  const Ptr<SceneryClusterWork> w = cluster_work(o);
  const ObjectP camera = Camera_GetActive(g);
  if (!camera || !w->record || w->storage == 0) return;
  GuestFrame fr(g);
  const Ptr<Vec4> rel = fr.alloc<Vec4>();
  Vec4_Diff(g, rel, o.at(&GameObject::pos), camera.at(&GameObject::pos));
  if (View_FadeByDistance(g, g_ViewState.ptr(), rel, kClusterRadius + w->radius) == 2) return;
  const f32 d = Vec4_Length(g, rel);
  s32 row = 0;
  f32 f = 0.0f;
  if (!band_of(d, row, f)) return;
  const ClusterRecordP r = w->record;
  const s32 count = puff_count(r);
  // The early returns come before the object is begun, so a begun object always reaches
  // Gfx_EndObject.
  if (count == 0) return;
  const f32 scale = 2.0f * static_cast<f32>(r->size);

  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_BeginObjectBounded(g, gfx, rel);
  Gfx_ApplyMaterial(g, gfx, 2, 7);
  Gfx_BindTexture(g, gfx, static_cast<s32>(*g_SceneryPuffTexture & 0xFFFF), 0);
  Gfx_SetTexWrap(g, gfx, 0);
  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateCull);
  GeList_Disable(g, list, kGeStateFog);
  if (r->stencil == 0) GeList_StencilOp(g, list, 0, 0, 0);
  GeList_PutWord(g, list, kSceneryPuffVertexType);
  // The base word holds the upper address bits and is written once; it serves the other rows
  // because the table stays within one 16 MB segment.
  GeList_PutWord(g, list, ge_base_word(scenery_puff_row(row)));

  // The first nFar puffs take the group of the band, the rest the group before it; nFar stays
  // within the puffs.
  const s32 far = std::clamp(alx_trunc_w_s(static_cast<f32>(count) * f), 0, count);
  const MtxP m = fr.alloc<Mtx>(), scaled = fr.alloc<Mtx>();
  for (s32 k = 0; k < count; ++k) {
    const Ptr<s16> off = puff_offset(w->storage, k);
    // With 10 puffs, row 4 and a fraction of 0.5, puffs 0 to 4 use the group at row 4 and puffs 5
    // to 9 the group at row 0.
    const s32 puff_row = (k < far ? row : row - 4) + *puff_variant(w->storage, k);
    Mtx_Mul(g, m, Mtx_MakeScale(g, scaled, scale, scale, scale), g_SceneryBillboardMtx.ptr());
    // The translation is set after the product, which would overwrite it, so the offsets stay in
    // world units, neither scaled nor turned.
    m->m[3][0] = rel->x + static_cast<f32>(off[0]);
    m->m[3][1] = rel->y + static_cast<f32>(off[1]);
    m->m[3][2] = rel->z + static_cast<f32>(off[2]);
    m->m[3][3] = kClusterUnit;
    // The index is a global that this draw never resets, so its cycle of 16 runs on across puffs,
    // clusters and frames.
    Gfx_CallPresetList(g, gfx, *g_SceneryDitherIndex);
    *g_SceneryDitherIndex = (*g_SceneryDitherIndex + 1) & 15;
    list = ge_current_list();
    GeList_SetMatrix(g, list, 2, m);
    GeList_PutWord(g, list, 0x01000000 | (ge_lo24(scenery_puff_row(puff_row)) & ~3u));
    GeList_PutWord(g, list, kSceneryFan);
  }
  Gfx_SetTexWrap(g, gfx, 1);
  list = ge_current_list();
  GeList_Enable(g, list, kGeStateFog);
  GeList_Enable(g, list, kGeStateCull);
  GeList_StencilOp(g, list, 0, 0, 2);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Scenery_ClusterHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  switch (msg) {
    case MSG_CREATE: scenery_clusters_create(g, o); break;
    case MSG_UPDATE: scenery_clusters_update(g, o); break;
    case MSG_DESTROY:
      if (cluster_work(o)->storage != 0) Obj_DestroyPassive(g, ObjectP(cluster_work(o)->storage));
      break;
    case kClusterMsgDraw: scenery_clusters_draw(g, o); break;
    default: break;
  }
}

// Four 31-bit draws summed and normalised give a bell over 0..1, spread over −range..+range.
GAME_BODY(Scenery_RandSpread, s32, s16 range) {
  f32 r[4];
  for (f32& v : r) v = static_cast<f32>(libc::rand(g) & 0x7FFFFFFF);
  // For a range of 100, draws averaging a quarter of full scale give q = 0.25 and a result of 50 −
  // 100 = −50.
  const f32 q = (((r[0] + r[1]) + r[2]) + r[3]) / kClusterSpreadNorm;
  return alx_trunc_w_s(q * static_cast<f32>(2 * range)) - range;
}

GAME_BODY_AT_WORD(Scenery_ClusterHandler, g_ObjClassTable[kSceneryClusterClass].at(&ObjClassRecord::handler).addr());
