// The view-space particle effect: 48 particles in a box around the viewer, falling towards it
// faster as the camera moves faster, drawn as camera-facing sprites that fade with depth. Two
// instances, chosen by the user word, each with its own particles, texture, speeds, colour and
// level; instance 1 also tints the screen.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hangar/viewfx/viewfx.h"

namespace {

// Bound in place of a sprite texture when instance 1 draws its flat-coloured screen tint.
constexpr s32 kParticlesNoTexture = 512;

ViewFxParticleWorkP particles_work(ObjectP o) { return ViewFxParticleWorkP(o.addr() + offsetof(GameObject, work)); }
ViewFxParticleP particles(s32 instance) { return g_ViewFxParticles[instance].begin(); }

// A magnitude of the range, negated when the generator's next number is even.
f32 signed_magnitude(Game g) {
  // The magnitude is drawn before the sign, so every call takes two values from the generator. The
  // lower bound of 0.1 keeps both coordinates of a particle away from the box's own z axis.
  const f32 m = Rand_FloatRange(g, kViewFxMagnitudeLow, kViewFxMagnitudeHigh);
  return (Rand_Next(g) & 1) == 0 ? -m : m;
}
f32 random_angle(Game g) { return Rand_FloatRange(g, kViewFxAngleLow, kViewFxAngleHigh); }

void particles_create(Game g, ObjectP o, s32 instance) {
  const ViewFxParticleP p = particles(instance);
  for (s32 i = 0; i < kViewFxParticles; ++i) {
    p[i].x = signed_magnitude(g);
    p[i].y = signed_magnitude(g);
    // The start depths are evenly spaced, not random: particle 0 lies at -E, particle 24 at 1 - E
    // and particle 47 at about 1.96 - E. The particles therefore reach the respawn depth one after
    // another instead of in a burst.
    p[i].z = static_cast<f32>(i) / kViewFxDepthDivisor - k_ViewFxUnit;
    p[i].angle = random_angle(g);
  }
  const ViewFxParticleWorkP w = particles_work(o);
  // Starting from the present camera position makes the first update measure only the movement
  // since creation, not the distance from the origin.
  w->lastEye = viewfx_camera_position(false);
  // The identity stands until the camera first moves, because viewfx_follow_camera leaves the
  // matrix alone while the position is unchanged.
  Mtx_Identity(g, w.at(&ViewFxParticleWork::orient));
  const ViewFxParticleKind& kind = kViewFxParticleKinds[instance];
  w->fallSpeed = kind.fallSpeed;
  w->spinSpeed = kind.spinSpeed;
  const u32 texture = instance == 0 ? Res_GetById(g, kViewFxParticleTexture0)
                                    : Res_GetByName(g, k_ViewFxParticleTextureName.ptr().begin());
  w->texture = static_cast<u16>(texture);
}

void particles_update(Game g, ObjectP o, s32 instance) {
  const ViewFxParticleWorkP w = particles_work(o);
  const f32 e = k_ViewFxUnit;
  const Vec4 c = viewfx_camera_position(true);
  GuestFrame f(g);
  const Vec4P eye = f.alloc<Vec4>();
  *eye = c;
  // The distance moved since the last update sets the speed: 50 units give 5. The floor E keeps
  // the particles falling when the camera stands still, and 100 units would give 10 but are capped
  // at 8.
  const f32 d = Vec3_Distance(g, eye, w.at(&ViewFxParticleWork::lastEye)) / kViewFxSpeedDivisor;
  f32 s = d > e ? d : e;
  if (kViewFxSpeedCap < s) s = kViewFxSpeedCap;
  const f32 delta = *g_ft_delta_60HzTicks;
  const ViewFxParticleP p = particles(instance);
  for (s32 i = 0; i < kViewFxParticles; ++i) {
    // Each step is ticks times speed times s. Instance 0 at the cap falls 0.02 * 8 = 0.16 per
    // tick, so a depth of 2 takes about 12.5 ticks.
    p[i].z = p[i].z - delta * w->fallSpeed * s;
    p[i].angle = p[i].angle + delta * w->spinSpeed * s;
    // A particle that has passed the viewer gets a new place and angle. Its depth is stepped back
    // rather than reset, so the overshoot is kept: -1.1 becomes a value between 0.4 and 0.9.
    if (p[i].z <= kViewFxRespawnDepth) {
      p[i].x = signed_magnitude(g);
      p[i].y = signed_magnitude(g);
      p[i].z = p[i].z + Rand_FloatRange(g, kViewFxRespawnLow, kViewFxRespawnHigh);
      p[i].angle = random_angle(g);
    }
  }
  // This comes last because it overwrites lastEye, which the distance above still needs.
  viewfx_follow_camera(g, w.at(&ViewFxParticleWork::orient), w.at(&ViewFxParticleWork::lastEye), c, e);
}

void particles_draw(Game g, ObjectP o, s32 instance) {
  const f32 k = *viewfx_particle_level(instance);
  // A level of zero or below draws nothing, and for instance 1 that drops the screen tint as well.
  // The negated test also rejects a NaN level.
  if (!(k > kViewFxDrawThreshold)) return;
  const ViewFxParticleWorkP w = particles_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 e = k_ViewFxUnit;
  Gfx_BeginObject(g, gfx, 0.0f);
  Gfx_BindTexture(g, gfx, w->texture, 0);
  viewfx_call_static_matrices(g, ge_current_list());
  GeList_StencilOp(g, ge_current_list(), 0, 0, 0);
  // The view must be saved before viewfx_fixed_camera overwrites the shared view state;
  // viewfx_restore_view puts it back after the last sprite.
  const ViewFxSavedView saved = viewfx_save_view();
  Gfx_ApplyMaterial(g, gfx, 3, 6);
  viewfx_fixed_camera(g, nullptr);

  const ViewFxParticleKind& kind = kViewFxParticleKinds[instance];
  GuestFrame f(g);
  const Vec4P at = f.alloc<Vec4>(), p = f.alloc<Vec4>(), colour = f.alloc<Vec4>();
  const Ptr<f32> size = f.alloc<f32>(4);
  for (s32 i = 0; i < 4; ++i) size[i] = kViewFxSpriteSize[i];
  const ViewFxParticleP particle = particles(instance);
  for (s32 i = 0; i < kViewFxParticles; ++i) {
    const ViewFxParticle q = particle[i];
    *at = Vec4{q.x, q.y, q.z * kind.zScale, 0.0f};
    Mtx_TransformVec4(g, p, at, w.at(&ViewFxParticleWork::orient));
    // The fixed camera looks along +z, so a particle turned to z <= 0 is beside or behind the
    // viewer and is skipped.
    if (!(p->z > 0.0f)) continue;
    // The fade follows the particle's own depth, before zScale and the turn: half a sine wave that
    // is 0 at z = -1, 1 at z = 0 and 0 again at z = 1. Respawning steps at most 2 up from -1 or
    // lower, so a particle vanishes and reappears while it is dark.
    const f32 fade = std::sin((q.z * kViewFxFadeScale + kViewFxFadeScale) * kViewFxAngleHigh);
    *colour = Vec4{kind.red * fade * k, kind.green * fade * k, kind.blue * fade * k, e};
    Gfx_CallPresetList(g, gfx, i);
    Sprite_DrawTransformed(g, gfx, p, size, colour, 0.0f, q.angle, Ptr<const f32>{}, MtxCP{});
  }
  // The tint is one rectangle over the sprites. Its colour and alpha all scale with
  // g_FxGlareLevel, the same level that k holds for this instance.
  if (instance == 1) {
    Gfx_BindTexture(g, gfx, kParticlesNoTexture, 0);
    const Ptr<f32> rect = f.alloc<f32>(4);
    rect[0] = 0.0f, rect[1] = 0.0f, rect[2] = k_ViewFxTintWidth, rect[3] = k_ViewFxTintHeight;
    const f32 level = *g_FxGlareLevel;
    *colour = Vec4{k_ViewFxTintRed * level, k_ViewFxTintGreen * level, k_ViewFxTintBlue * level, e * level};
    Sprite_DrawRect(g, gfx, rect, colour, Ptr<const f32>{});
  }
  // The field of view is not restored because viewfx_fixed_camera was given none and left it
  // alone.
  viewfx_restore_view(g, saved, false);
  GeList_StencilOp(g, ge_current_list(), 0, 0, 2);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(ViewFx_SetParticleLevel0, void, f32 x) {
  const f32 v = x * k_ViewFxParticleLevel0Factor;
  // Only the upper end is limited. A negative level is stored as it is, and particles_draw then
  // skips the instance.
  const f32 cap = k_ViewFxParticleLevel0Cap;
  *g_ViewFxParticleLevel0 = cap < v ? cap : v;
}

GAME_BODY(ViewFx_SetParticleLevel, void, f32 x) {
  const f32 cap = k_ViewFxParticleLevel1Cap;
  *g_FxGlareLevel = cap < x ? cap : x;
}

GAME_BODY(ViewFx_ParticleHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  // The data spawns instances 0 and 1 only: another would index past both two-entry tables.
  const u32 instance = o->user_word;
  if (instance >= static_cast<u32>(kViewFxInstances)) return;
  const s32 i = static_cast<s32>(instance);
  switch (msg) {
    case MSG_CREATE: return particles_create(g, o, i);
    case MSG_UPDATE: return particles_update(g, o, i);
    case kViewFxMsgDraw: return particles_draw(g, o, i);
    default: return;
  }
}
