// The flat strip and the surface spot.
#include "game/effects/surface_effects.h"

#include <algorithm>

#include "game/effects/effects.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/player/camera.h"

namespace {

// Draws two flat textured effects in the world tint, clipping their corners and sending the result
// out as a triangle fan. The strip has no position of its own: its update scrolls a texture phase,
// and its draw builds two quads in the owner's frame. The spot copies its owner's x and z plus a
// random offset, ages until it dies, and derives its size and brightness from that age. Both keep
// the owner as a handle and look it up again at each use, so an owner that has gone is noticed.
constexpr u8 kSurfaceEffectsMsgDraw = MSG_DRAW10 + 1;  // the first 3-D render pass, drawn into its own list
constexpr u32 kSurfaceEffectsGeWordBase = 0x10080000;  // BASE for the identity world sub-list's CALL
constexpr s32 kSurfaceEffectsMaterial = 3;
constexpr s32 kSurfaceEffectsDepthMode = 6;
constexpr u32 kClipPlanes = 0x3F;
constexpr s32 kClipPlaneSet = 1;
constexpr s32 kTexRepeat = 0, kTexClamp = 1;

u32 surface_effects_owner_handle(Game g, ObjectP o) { return Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o)); }
Vec4 surface_effects_camera_pos() { return (*g_ActiveCamera)->pos; }
// Byte k (0 red, 1 green, 2 blue) of the world tint.
f32 tint_byte(u32 k) { return static_cast<f32>(load<u8>(g_FxWorldTintBytes.addr + k)); }

void begin_flat(Game g) {
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kSurfaceEffectsGeWordBase);
  GeList_PutWord(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_CallPresetList(g, g_Gfx.ptr(), 0);
}

// ---- the flat strip -------------------------------------------------------------------------

Ptr<FxFlatStripWork> strip_work(ObjectP o) { return Ptr<FxFlatStripWork>(o.addr() + offsetof(GameObject, work)); }

// One corner: local x and z in the owner's plane, colour, texture coordinates.
struct StripCorner {
  f32 x, z;
  // True gives the corner the world tint, false black, so a quad with one tinted edge shades from
  // bright to dark across its width.
  bool tinted;
  f32 u, v;
};

// Expects m to be already camera-relative, and the texture, material and wrap mode to be set by
// the caller.
void draw_strip_quad(Game g, MtxP m, const StripCorner (&quad)[4], const Vec4& tint) {
  GuestFrame f(g);
  const Vec4P pos = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P uvs = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P colours = f.alloc<Vec4>(kClipMaxVertices);
  const f32 unit = k_FxStripUnit;
  for (s32 i = 0; i < 4; ++i) {
    const StripCorner& c = quad[i];
    // The corner lies flat at height 0 in the owner's frame, then is transformed in place, so the
    // matrix supplies the tilt and height.
    pos[i] = Vec4{c.x, 0.0f, c.z, 0.0f};
    Mtx_TransformPoint(g, pos + i, pos + i, m);
    colours[i] = c.tinted ? tint : Vec4{0.0f, 0.0f, 0.0f, unit};
    uvs[i] = Vec4{c.u, c.v, 0.0f, 0.0f};
  }
  const s32 n = Model_ClipMesh(g, pos, uvs, colours, 4, kClipPlanes, kClipPlaneSet);
  Draw_TexturedFan3D(g, g_Gfx.ptr(), n, pos, colours, uvs, 1);
}

void strip_draw(Game g, Ptr<FxFlatStripWork> w) {
  const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  // The strip is not removed here: it keeps its phase running in the update and draws nothing
  // while the handle finds no owner.
  if (!owner) return;
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, owner.at(&GameObject::rot2), owner.at(&GameObject::pos));
  // The view is camera-relative: so is the owner's place.
  const Vec4 cam = surface_effects_camera_pos();
  // Replaces the translation that Mtx_FromPosRot took from the world position and leaves the
  // rotation as built.
  m->m[3][0] = owner->pos.x - cam.x;
  m->m[3][1] = owner->pos.y - cam.y;
  m->m[3][2] = owner->pos.z - cam.z;
  begin_flat(g);
  Gfx_BindTexture(g, gfx, static_cast<s32>(w->texture), 0);
  Gfx_ApplyMaterial(g, gfx, kSurfaceEffectsMaterial, kSurfaceEffectsDepthMode);
  // The v coordinates start at the phase and run past it, so they can exceed the unit; repeating
  // keeps the scroll continuous. Clamp is put back after both quads.
  Gfx_SetTexWrap(g, gfx, kTexRepeat);

  const f32 unit = k_FxStripUnit, divisor = k_FxStripDivisor;
  // Each channel is capped at the unit: a tint byte of 200 with a divisor of 100 would give 2 and,
  // for a unit of 1, be cut to 1.
  const Vec4 tint{std::min(tint_byte(0) / divisor, unit), std::min(tint_byte(1) / divisor, unit),
                  std::min(tint_byte(2) / divisor, unit), unit};
  const f32 phi = w->phase;
  const f32 z0 = k_FxStripDivisor, z1 = k_FxStripFarZ, xo = k_FxStripOuterX1, xm = k_FxStripMiddleX;
  const f32 len = k_FxStripTexLength1;
  const StripCorner quad1[4] = {{xo, z0, false, 0.0f, phi},
                                {xo, z1, false, unit, phi},
                                {xm, z1, true, unit, phi + len},
                                {xm, z0, true, 0.0f, phi + len}};
  // The first two corners repeat quad 1's inner edge, with the same x, z and tint, so the quads
  // meet without a gap or a colour step.
  const StripCorner quad2[4] = {{xm, z0, true, 0.0f, phi},
                                {xm, z1, true, unit, phi},
                                {k_FxStripOuterX2, k_FxStripOuterZ2a, false, unit, phi + unit},
                                {k_FxStripOuterX2, k_FxStripOuterZ2b, false, 0.0f, phi + unit}};
  draw_strip_quad(g, m, quad1, tint);
  draw_strip_quad(g, m, quad2, tint);
  Gfx_SetTexWrap(g, gfx, kTexClamp);
}

// ---- the surface spot -----------------------------------------------------------------------

Ptr<FxSurfaceSpotWork> spot_work(ObjectP o) { return Ptr<FxSurfaceSpotWork>(o.addr() + offsetof(GameObject, work)); }

void spot_create(Game g, ObjectP o, Ptr<FxSurfaceSpotWork> w) {
  // The id is shared by all spots, so the name is looked up while it is still 0 and later spots
  // reuse the result.
  if (*g_FxSpotTexId == 0) *g_FxSpotTexId = static_cast<s16>(Model_GetResByName(g, o, k_FxSpotTexName));
  w->owner = surface_effects_owner_handle(g, o);
  w->x_offset = Rand_FloatRange(g, k_FxSpotOffsetLow, k_FxSpotOffsetHigh);
  w->z_offset = Rand_FloatRange(g, k_FxSpotOffsetLow, k_FxSpotOffsetHigh);
  w->size = Rand_FloatRange(g, k_FxSpotSizeLow, k_FxSpotSizeHigh);
}

void spot_update(Game g, ObjectP o, Ptr<FxSurfaceSpotWork> w) {
  // Without its owner the spot stays where it last was.
  if (const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner)) {
    o->pos.x = owner->pos.x + w->x_offset;
    o->pos.z = owner->pos.z + w->z_offset;
    o->pos.y = k_FxSpotHeight;
  }
  // Ageing goes on without an owner, so an orphaned spot still dies once its age is past the unit.
  w->age = w->age + *g_ft_delta_60HzTicks * k_FxSpotAgeing;
  if (k_FxSpotUnit < w->age) Obj_SetState(g, o, OBJ_DYING);
}

void spot_draw(Game g, ObjectP o, Ptr<FxSurfaceSpotWork> w) {
  const GfxStateP gfx = g_Gfx.ptr();
  const ObjectP camera = *g_ActiveCamera;
  const f32 fade = Model_DistanceFade(g, o.at(&GameObject::pos), camera.at(&GameObject::pos), k_FxSpotFadeDistance,
                                      k_FxSpotFadeDistance);
  // Returns before anything is put in the list, so a spot that has faded out with distance costs
  // no drawing.
  if (!(fade > 0.0f)) return;
  begin_flat(g);
  Gfx_ApplyMaterial(g, gfx, kSurfaceEffectsMaterial, kSurfaceEffectsDepthMode);
  Gfx_BindTexture(g, gfx, *g_FxSpotTexId, 0);

  const f32 growth = k_FxSpotGrowth, fadeIn = k_FxSpotFadeIn, unit = k_FxSpotUnit;
  const f32 age = w->age;
  // Grows linearly from growth * size at age 0 to twice that at age 1.
  const f32 size = (age * growth + growth) * w->size;
  // Rises to 1 at the end of the fade-in, then falls. With fade-in 0.25, fade-out 0.75 and a unit
  // of 1, age 0.125 gives 0.5 and age 0.625 also gives 1 - 0.375 / 0.75 = 0.5.
  f32 a = age <= fadeIn ? age / fadeIn : unit - (age - fadeIn) / k_FxSpotFadeOut;
  a = fade * growth * a;
  const f32 divisor = k_FxSpotDivisor;
  const Vec4 colour{tint_byte(0) / divisor * a, tint_byte(1) / divisor * a, tint_byte(2) / divisor * a, unit};

  // A square clipped by six planes can have more corners than it started with: the arrays hold
  // as many as the clipper can give back.
  GuestFrame f(g);
  const Vec4P pos = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P uvs = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4P colours = f.alloc<Vec4>(kClipMaxVertices);
  const Vec4 cam = camera->pos;
  const Vec4 p{o->pos.x - cam.x, o->pos.y - cam.y, o->pos.z - cam.z, o->pos.w - cam.w};
  const f32 c = k_FxSpotCorner;
  // The square spans c to unit on both axes before scaling; if c were -1 and unit 1, a size of 3
  // would give sides of 6 centred on the position.
  const f32 corner[4][2] = {{c, c}, {unit, c}, {unit, unit}, {c, unit}};
  const f32 tex[4][2] = {{0.0f, 0.0f}, {unit, 0.0f}, {unit, unit}, {0.0f, unit}};
  for (s32 i = 0; i < 4; ++i) {
    pos[i] = Vec4{p.x + corner[i][0] * size, p.y, p.z + corner[i][1] * size, p.w};
    uvs[i] = Vec4{tex[i][0], tex[i][1], 0.0f, 0.0f};
  }
  // Model_ClipPolygon is not given the colours, so all slots are filled beforehand; a corner added
  // by clipping then has the same colour as the rest.
  for (s32 i = 0; i < kClipMaxVertices; ++i) colours[i] = colour;
  const s32 n = Model_ClipPolygon(g, pos, uvs, 4, kClipPlanes, kClipPlaneSet);
  Draw_TexturedFan3D(g, gfx, n, pos, colours, uvs, 1);
}

}  // namespace

GAME_BODY(Fx_FlatStripHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxFlatStripWork> w = strip_work(o);
  switch (msg) {
    case MSG_CREATE:
      w->owner = surface_effects_owner_handle(g, o);
      w->texture = Model_GetResByName(g, o, k_FxStripTexName);
      return;
    case MSG_UPDATE: {
      w->phase = w->phase + *g_ft_delta_60HzTicks * k_FxStripScroll;
      // The phase wraps only once it is past the unit.
      if (k_FxStripUnit < w->phase) w->phase = w->phase - k_FxStripUnit;
      return;
    }
    case kSurfaceEffectsMsgDraw: strip_draw(g, w); return;
    default: return;
  }
}

GAME_BODY(Fx_SurfaceSpotHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxSurfaceSpotWork> w = spot_work(o);
  switch (msg) {
    case MSG_CREATE: spot_create(g, o, w); return;
    case MSG_UPDATE: spot_update(g, o, w); return;
    case kSurfaceEffectsMsgDraw: spot_draw(g, o, w); return;
    default: return;
  }
}
