// The motion tube effect.
#include "game/effects/motion_tube.h"

#include <algorithm>
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

// Draws a tube trailing behind a followed object, from one mesh that all tubes share.
// Fx_MotionTubeHandler routes the messages: create builds the mesh if needed and stores the handle
// to follow, update turns the latest movement into an intensity and keeps three successive
// positions, and draw makes two bone matrices from them. Fx_ReleaseTube, or the loss of the
// followed object, makes update run the intensity down and then end the object. Create has to come
// before draw, which reads the mesh and texture id it sets up.
constexpr u8 kMotionTubeMsgDraw12 = MSG_DRAW10 + 2;
constexpr s32 kFacetPairs = 12;  // vertices of a strip less two
constexpr s32 kStateDither = 6;
constexpr u32 kMotionTubeWordVertexType = 0x1200439d;
constexpr u32 kWordStrip = 0x0404000e;  // a triangle strip of one facet's 14 vertices
constexpr u8 kEarliestDeath = 2;        // released updates before the one that may end it

Ptr<TubeWork> motion_tube_work(ObjectP o) { return Ptr<TubeWork>(o.addr() + offsetof(GameObject, work)); }
void motion_tube_put(Game g, u32 word) { GeList_PutWord(g, ge_current_list(), word); }

// The low byte of x as an unsigned integer.
u8 byte(f32 x) { return static_cast<u8>(alx_trunc_w_s(x)); }

void motion_tube_create(Game g, ObjectP o) {
  // The texture id doubles as the built flag: while it is nonzero, later tubes reuse the mesh.
  if (*g_FxTubeTexId == 0) {
    *g_FxTubeTexId = static_cast<s16>(Model_GetResByName(g, o, k_TubeTexName));
    const f32 unit = k_TubeUnit;
    for (s32 facet = 0; facet < kTubeFacets; ++facet) {
      // One facet's ang1 is the next facet's ang0, so neighbouring strips meet along an edge.
      const f32 ang0 = k_TubeFirstAngle - static_cast<f32>(facet) * k_TubeFacetAngle;
      const f32 ang1 = ang0 - k_TubeFacetAngle;
      const f32 u0 = ::fmodf(static_cast<f32>(facet) * k_TubeFacetU, unit);
      // Only u0 is wrapped. u1 may pass unit, so the facet keeps its full u width.
      const f32 u1 = u0 + k_TubeFacetU;
      Fx_BuildTubeFacet(g, g_FxTubeMesh[kTubeStripVertices * facet], kFacetPairs, ang0 * k_TubeAngleScale,
                        ang1 * k_TubeAngleScale, u0, u1);
    }
  }
  // Update looks this handle up afresh each time and treats a null result like a release.
  motion_tube_work(o)->followed = Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o));
}

// Keeps a scroll offset within [0, unit].
f32 wrap(f32 x, f32 unit) {
  // A single correction is enough only while one step moves the offset by no more than unit. With
  // unit 1, -0.25 becomes 0.75 and 1.25 becomes 0.25.
  if (x < 0.0f) x = x + unit;
  if (unit < x) x = x - unit;
  return x;
}

void motion_tube_update(Game g, ObjectP o) {
  const Ptr<TubeWork> w = motion_tube_work(o);
  const f32 t = *g_ft_delta_60HzTicks;
  const f32 unit = k_TubeUnit;
  const ObjectP followed = Obj_FromHandle(g, g_ObjectTable.ptr(), w->followed);
  if (!followed || w->released != 0) {
    f32 i = w->intensity - t * k_TubeDecay;
    // Written as a negated test so that a NaN also ends up as 0.
    if (!(i > 0.0f)) i = 0.0f;
    w->intensity = i;
    const u8 old = w->released_updates;
    w->released_updates = static_cast<u8>(old + 1);
    // old is the count before this update, so the test first passes on the fourth released update
    // (old = 3), even if the intensity reached 0 sooner.
    if (old > kEarliestDeath && w->intensity == 0.0f) Obj_SetState(g, o, OBJ_DYING);
  } else {
    // The distance the followed object moved since the last update.
    const f32 d = Vec3_Distance(g, o.at(&GameObject::pos), followed.at(&GameObject::pos));
    w->intensity = std::min(d / k_TubeFullSpeed, unit);
    // The distance must be measured before this copy, which would make it zero.
    o->pos = followed->pos;
    o->rot2 = followed->rot2;
  }
  // Oldest first, or prev2 would receive the newer value. If x was 10, 12 and now 15, then prev2
  // is 10, prev 12 and pos 15.
  for (s32 i = 0; i < 3; ++i) w->prev2[i] = w->prev[i];
  for (s32 i = 0; i < 3; ++i) w->prev[i] = w->pos[i];
  w->pos[0] = o->pos.x;
  w->pos[1] = o->pos.y;
  w->pos[2] = o->pos.z;
  w->u0 = wrap(w->u0 - t * k_TubeScrollU0, unit);
  w->v0 = wrap(w->v0 - t * k_TubeScrollV0, unit);
  w->u1 = wrap(w->u1 + t * k_TubeScrollU1, unit);
  w->v1 = wrap(w->v1 - t * k_TubeScrollV1, unit);
}

void motion_tube_draw(Game g, ObjectP o) {
  const Ptr<TubeWork> w = motion_tube_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 unit = k_TubeUnit;
  const f32 i = w->intensity;
  const Vec4 cam = (*g_ActiveCamera)->pos;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{o->pos.x - cam.x, o->pos.y - cam.y, o->pos.z - cam.z, o->pos.w - cam.w};
  Gfx_BeginObjectBounded(g, gfx, p);
  Gfx_SetTexWrap(g, gfx, 0);
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  Gfx_BindTexture(g, gfx, *g_FxTubeTexId, 0);
  GeList_Disable(g, ge_current_list(), kStateDither);
  // The base word supplies the high address bits for the address word after it, so it is sent
  // again below for the mesh.
  motion_tube_put(g, 0x10000000 | ge_hi4(g_GeIdentityWorldList.addr));
  motion_tube_put(g, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  motion_tube_put(g, kMotionTubeWordVertexType);
  motion_tube_put(g, 0x10000000 | ge_hi4(g_FxTubeMesh.addr));

  // Bone 0 on the object, bone 1 on the position two updates back, turned along the motion.
  const MtxP bone0 = f.alloc<Mtx>();
  const MtxP bone1 = f.alloc<Mtx>();
  const MtxP m = f.alloc<Mtx>();
  // Intensity scales y and z but not x, so at 0 the tube has no area left.
  Mtx_MakeScale(g, bone0, k_TubeBone0X, k_TubeBone0Y * i, i * k_TubeZ);
  Mtx_FromPosRot(g, m, o.at(&GameObject::rot2), p);
  Mtx_Mul(g, bone0, bone0, m);
  // Points from the current position back to the previous one, against the motion.
  const Vec4P d = f.alloc<Vec4>();
  *d = Vec4{w->prev[0] - w->pos[0], w->prev[1] - w->pos[1], w->prev[2] - w->pos[2], 0.0f};
  Vec4_Normalize(g, d, d);
  Mtx_FromDirection(g, m, d);
  m->m[3][0] = w->prev2[0] - cam.x;
  m->m[3][1] = w->prev2[1] - cam.y;
  m->m[3][2] = w->prev2[2] - cam.z;
  Mtx_MakeScale(g, bone1, k_TubeBone1X, k_TubeBone1Y * i, i * k_TubeZ);
  Mtx_Mul(g, bone1, bone1, m);
  GeList_BoneMatrix(g, ge_current_list(), 0, bone0);
  GeList_BoneMatrix(g, ge_current_list(), 1, bone1);

  for (s32 pass = 0; pass < 2; ++pass) {
    // Each strip leaves the vertex pointer after its 14 vertices, so eight identical strip words
    // walk through all 112. The second pass has to rewind it.
    motion_tube_put(g, 0x01000000 | ge_lo24(g_FxTubeMesh.addr));
    if (pass == 1) GeList_TexScale(g, ge_current_list(), k_TubePass1UScale, unit);
    if (pass == 0)
      GeList_TexOffset(g, ge_current_list(), w->u0, w->v0);
    else
      GeList_TexOffset(g, ge_current_list(), w->u1, w->v1);
    for (s32 facet = 0; facet < kTubeFacets; ++facet) motion_tube_put(g, kWordStrip);
  }
  // GE state outlasts the object, so the scale, offset, dither and wrap changed above are set
  // again before the object ends.
  GeList_TexScale(g, ge_current_list(), unit, unit);
  GeList_TexOffset(g, ge_current_list(), 0.0f, 0.0f);
  GeList_Enable(g, ge_current_list(), kStateDither);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_MotionTubeHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: return motion_tube_create(g, o);
    case MSG_UPDATE: return motion_tube_update(g, o);
    case kMotionTubeMsgDraw12: return motion_tube_draw(g, o);
    default: return;
  }
}

// Works in rows of two vertices, one at each angle, with the angles in radians. With n = 12, i
// runs 0, 2, up to 12: seven rows, 14 vertices. n must not be 0, as it is a divisor.
GAME_BODY(Fx_BuildTubeFacet, void, TubeVertexP strip, s32 n, f32 angle0, f32 angle1, f32 u0, f32 u1) {
  const f32 length = k_TubeLength;
  const f32 scale = k_TubeByteScale;
  const f32 step = length / static_cast<f32>(n);
  GuestFrame f(g);
  const Vec4P rgba = f.alloc<Vec4>();
  for (s32 i = 0; i <= n; i += 2) {
    // s runs from 0 at the first row to 1 at the last. For n = 12 the colour is 0 at row 0, jumps
    // to 5/6 of the peak at i = 2, is 1/2 at i = 6 and falls to 0 at i = 12.
    const f32 s = static_cast<f32>(i) / static_cast<f32>(n);
    // The weights shift from bone 0 to bone 1 along the strip, which stretches the mesh between
    // the two positions. byte keeps only the low eight bits, so a product of 256 would become 0.
    const u8 w0 = byte((length - s) * scale), w1 = byte(s * scale);
    const u8 v = byte(static_cast<f32>(i) * step * scale);
    // Both ends of the tube are black.
    const f32 c = i == 0 ? 0.0f : k_TubePeakColour - s * k_TubePeakColour;
    *rgba = Vec4{k_TubeRed * c, k_TubeGreen * c, 0.0f, length};
    const u32 colour = Color_PackRgba(g, rgba);
    const f32 z = static_cast<f32>(i) * step - k_TubeRed;
    strip[i] = TubeVertex{w0, w1, byte(u0 * scale), v, colour, -::sinf(angle0), ::cosf(angle0), z};
    strip[i + 1] = TubeVertex{w0, w1, byte(u1 * scale), v, colour, -::sinf(angle1), ::cosf(angle1), z};
  }
}

// A null object is ignored.
GAME_BODY(Fx_ReleaseTube, void, ObjectP o) {
  // Only sets the flag; the next update stops following and starts the decay. The object must be a
  // motion tube, since its work area is written as a TubeWork.
  if (o) motion_tube_work(o)->released = 1;
}
