// The afterburner flame.
#include "game/effects/afterburner.h"

#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/world_helpers.h"

namespace {

// The message table's targets.
constexpr u32 kCaseCreate = 0x089485a4, kCaseUpdate = 0x08948790, kCaseDestroy = 0x08948cb0,
              kCaseOwnerCheck = 0x08948cd4, kCaseDraw = 0x08948d14, kCaseNothing = 0x0894a720;
// Equals the length of k_AbMessageTable, so messages 0 to 12 may index it; the handler turns
// larger numbers away before the lookup.
constexpr u32 kAfterburnerMessages = 13;

constexpr s32 kReplayCamHidden = 9;  // the replay camera mode that hides the flame
constexpr u32 kViewShowsFlame = 1;   // bit of the view word
constexpr s32 kAfterburnerWorldMatrix = 2;
constexpr s32 kAfterburnerStateCull = 5;
// Matches AfterburnerVertex, which carries no colour, so the tint of each primitive comes from the
// colour command put before it.
constexpr u32 kAfterburnerWordVertexType = 0x12000182;
// GE address commands carry 24 bits; this supplies the high byte 0x08 and has to be in the list
// before a vertex address is.
constexpr u32 kWordBase = 0x10080000;
// A triangle fan of 4 vertices, one quad; the strip word below takes 10 vertices, one half of the
// cone mesh.
constexpr u32 kAfterburnerWordQuadFan = 0x04050004;
constexpr u32 kWordConeStrip = 0x0404000A;

Ptr<AfterburnerWork> afterburner_work(ObjectP o) { return Ptr<AfterburnerWork>(o.addr() + offsetof(GameObject, work)); }
// Resolved from the handle on each call rather than kept as a pointer, so callers test the result
// for null before using it.
ObjectP owner_of(Game g, ObjectP o) { return Obj_FromHandle(g, g_ObjectTable.ptr(), o->owner_handle); }

// cNN: the image float at 0x08a47aNN.
f32 c(u32 nn) { return *k_AbMeshValues[(nn - 0x30) / 4]; }

// The words go through this file's copies of the GE helpers, on the current list context.
void afterburner_put(Game g, u32 word) { ge_copy<GeOp::PutWord, kGeAfterburner>(g, ge_current_list(), word); }
void afterburner_set_colour(Game g, u32 colour) {
  ge_copy<GeOp::SetColor, kGeAfterburner>(g, ge_current_list(), colour);
}
void set_world(Game g, MtxP m) {
  ge_copy<GeOp::SetMatrix, kGeAfterburner>(g, ge_current_list(), kAfterburnerWorldMatrix, m);
}
// Command byte 0x01 with the low 24 bits of the address: 0x08aa3620 becomes the word 0x01aa3620,
// and kWordBase gives back the 0x08.
void put_vertices(Game g, u32 addr) { afterburner_put(g, 0x01000000 | ge_lo24(addr)); }
void bind(Game g, s32 n) { Gfx_BindTexture(g, g_Gfx.ptr(), *g_AfterburnerTexIds[n], 0); }
void preset(Game g, s32 n) { Gfx_CallPresetList(g, g_Gfx.ptr(), n); }

// Packs colour × k (all four components).
u32 pack_scaled(Game g, Vec4 colour, f32 k) {
  // Color_PackRgba takes a guest address, so the scaled colour needs a place in guest memory for
  // the call.
  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  *v = Vec4{colour.x * k, colour.y * k, colour.z * k, colour.w * k};
  return Color_PackRgba(g, v);
}

// A square in the plane of constant x. The corners run round its edge, (lo, hi), (hi, hi), (hi,
// lo), (lo, lo) in y and z, so a four-vertex fan fills it. reversed_v flips the texture top to
// bottom.
void set_quad(Game g, AfterburnerVertexP q, f32 x, bool reversed_v) {
  const f32 lo = c(0x4c), hi = c(0x38);
  const u32 v0 = reversed_v ? 0xFFFF : 0, v1 = reversed_v ? 0 : 0xFFFF;
  Fx_SetVertexUvPos(g, q + 0, 0, v0, x, lo, hi);
  Fx_SetVertexUvPos(g, q + 1, 0xFFFF, v0, x, hi, hi);
  Fx_SetVertexUvPos(g, q + 2, 0xFFFF, v1, x, hi, lo);
  Fx_SetVertexUvPos(g, q + 3, 0, v1, x, lo, lo);
}

void afterburner_create(Game g, ObjectP o) {
  const ObjectP owner = owner_of(g, o);
  // Leaves before anything is allocated when there is no owner or the aircraft's row has
  // gun_effects at 0.
  if (!owner || (*g_PlayerFlightRow)->gun_effects == 0) return Obj_SetState(g, o, OBJ_DYING);
  const Ptr<AfterburnerWork> w = afterburner_work(o);
  w->store = Obj_CreatePassive(g, o).addr();
  Obj_SetSubtype(g, o, 0);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, 0);
  // The texture ids are shared by all flames, so the name lookups run for the first flame only and
  // the flag skips them afterwards.
  if (*g_AfterburnerTexLoaded == 0) {
    for (s32 n = 0; n < kAfterburnerTextures; ++n)
      *g_AfterburnerTexIds[n] =
          static_cast<s16>(Model_GetResByName(g, o, Ptr<const char>(*k_AbTextureNames[n])) & 0xFFFF);
    *g_AfterburnerTexLoaded = 1;
  }
  w->blend = 0.0f;
  w->intensity = 0.0f;
  w->rise_rate = k_AbRiseRate;
  // Each locator starts at its own random level and direction, so the flames do not pulse
  // together. A draw of 0 gives direction -1, a draw of 1 gives +1.
  for (s32 n = 0; n < kAfterburnerLocators; ++n) {
    w->flicker[n] = Rand_Float(g);
    w->flicker_dir[n] = static_cast<f32>(2 * Rand_Range(g, 0, 2) - 1);
  }
  // No locators have been looked up yet; -1 makes the first draw search for them.
  w->model_slot = -1;
  // Joins the shared count at its present value, which the equality test in the update depends on.
  w->tick = *g_AfterburnerTick;
}

// Moves the four rings one phase step and recolours them by their phase.
void advance_rings(Game g) {
  const f32 k = k_AbFull;
  for (s32 r = 0; r < kAfterburnerRings; ++r) {
    // The four vertices of a ring share one x, so the first one stands for the whole ring and the
    // new value is written to all four.
    const AfterburnerVertexP q = g_AfterburnerRingVerts[4 * r];
    f32 x = q->x + k_AbRingAdvance;
    // A ring past K re-enters by the amount it overshot: K + 0.1 becomes 0.1. This keeps the
    // spacing between rings. One subtraction is enough as long as the advance is no larger than K.
    if (k < x) x = x - k;
    for (s32 i = 0; i < 4; ++i) q[i].x = x;
  }
  const Vec4 ring = *g_AfterburnerRingColor;
  for (s32 r = 0; r < kAfterburnerRings; ++r) {
    // Brightness is the distance left to K: full at x = 0 and black at x = K, so the jump back to
    // the start happens while the ring is dark.
    const f32 s = k - g_AfterburnerRingVerts[4 * r]->x;
    *g_AfterburnerRingColors[r] = Vec4{ring.x * s, ring.y * s, ring.z * s, ring.w * s};
  }
  *g_AfterburnerTick = static_cast<u8>(*g_AfterburnerTick + 1);
}

void afterburner_update(Game g, ObjectP o) {
  if (!owner_of(g, o)) return Obj_SetState(g, o, OBJ_DYING);
  const Ptr<AfterburnerWork> w = afterburner_work(o);
  const f32 k = k_AbFull;
  // Measured in 60 Hz ticks, so the intensity ramps at the same speed whatever the frame rate.
  const f32 dt = *g_ft_delta_60HzTicks;
  w->scale = (*g_PlayerFlightRow)->effect_scale;
  w->blend = g_PlayerAircraft->afterburner_blend;
  f32 i = w->intensity;
  // The blend only chooses the direction here; the intensity then moves at a fixed rate, which
  // makes the flame grow and shrink gradually even when the blend jumps.
  if (k_AbBlendThreshold < w->blend)
    i = i + dt * w->rise_rate;
  else
    i = i - dt * k_AbFallRate;
  // Holds the intensity within [0, K]; the draw multiplies lengths and colours by it.
  if (k <= i)
    i = k;
  else if (i < 0.0f)
    i = 0.0f;
  w->intensity = i;
  for (s32 n = 0; n < kAfterburnerLocators; ++n) {
    f32 f = w->flicker[n];
    // A random step along the current direction, followed by a second random term less
    // k_AbFallRate. Neither uses dt, so the flicker moves per update, not per tick.
    f = f + Rand_Float(g) * w->flicker_dir[n] * k_AbFlickerStep;
    f = f + (Rand_Float(g) * k_AbFlickerBias - k_AbFallRate);
    // Reflects at both ends instead of clamping: K + 0.1 comes back as K - 0.1, and -0.1 as 0.1.
    // The direction changes with it, so the level does not stick to the limit.
    if (k <= f) {
      f = k + k - f;
      w->flicker_dir[n] = k_AbFlickerBounceDir;
    } else if (f <= 0.0f) {
      f = -f;
      w->flicker_dir[n] = k;
    }
    w->flicker[n] = f;
  }
  // The first flame to update in a frame finds the shared tick equal to its own.
  if (w->tick == *g_AfterburnerTick) advance_rings(g);
  // Two flames at 7 with the shared tick at 7: the first advances the rings and both counts go to
  // 8; the second holds 7, sees 8, skips the rings and moves to 8. All are u8 and wrap from 255 to
  // 0 together.
  w->tick = static_cast<u8>(w->tick + 1);
}

// Looks the locators up again when the owner's model has changed; the search stops at the
// first name the model lacks.
void find_locators(Game g, ObjectP owner, Ptr<AfterburnerWork> w) {
  if (static_cast<s32>(owner->model_slot) == static_cast<s32>(w->model_slot)) return;
  s8 count = 0;
  for (s32 n = 0; n < kAfterburnerLocators; ++n) {
    const s32 index = Model_FindLocator(g, owner, Ptr<const char>(*k_AbLocatorNames[n]));
    // Only the leading run of names counts: if the third is missing, the count is 2 even when the
    // model has the fourth. This keeps locators[0..count) filled without gaps.
    if (index < 0) break;
    w->locators[n] = static_cast<u8>(index);
    ++count;
  }
  w->locator_count = count;
  // Stored even when nothing was found, so a model without locators is searched once and not on
  // every draw.
  w->model_slot = static_cast<s16>(owner->model_slot);
}

bool shown(Game g) {
  // The destroyed test comes first, so it hides the flame in replays too. A replay then goes by
  // its own camera mode, and normal play by the lowest bit of the view mode: 1 shows the flame, 2
  // hides it.
  if ((g_PlayerAircraft->state_flags & PLS_DESTROYED) != 0) return false;
  if (Replay_IsPlaying(g) != 0) return ReplayCam_GetMode(g) != kReplayCamHidden;
  return (static_cast<u32>(Camera_GetViewMode(g)) & kViewShowsFlame) != 0;
}

Vec4 afterburner_row(MtxP m, s32 r) { return Vec4{m->m[r][0], m->m[r][1], m->m[r][2], m->m[r][3]}; }
void set_row(MtxP m, s32 r, Vec4 v) {
  m->m[r][0] = v.x;
  m->m[r][1] = v.y;
  m->m[r][2] = v.z;
  m->m[r][3] = v.w;
}

void afterburner_draw(Game g, ObjectP o) {
  const ObjectP owner = owner_of(g, o);
  if (!owner) return;
  const Ptr<AfterburnerWork> w = afterburner_work(o);
  // Without its matrix store (the pool was full at creation) the flame has nowhere to put its
  // locator matrices.
  if (w->store == 0) return;
  find_locators(g, owner, w);
  const s32 count = w->locator_count;
  if (count <= 0 || !shown(g)) return;

  const f32 k = k_AbFull;
  const f32 s = w->scale;
  const f32 i = w->intensity;
  // The matrices begin 32 bytes into the passive object, one per locator.
  const MtxP stored(w->store + 32);
  // Filled with the locators' world matrices here; the loop below turns them into the glow
  // matrices in place.
  for (s32 j = 0; j < count; ++j) Model_LocatorWorldByIndex(g, owner, w->locators[j], stored + j);

  GuestFrame f(g);
  const MtxP a = f.alloc<Mtx>();
  const MtxP b = f.alloc<Mtx>();
  const MtxP facing = f.alloc<Mtx>(kAfterburnerLocators);
  const MtxP rings = f.alloc<Mtx>(kAfterburnerLocators);
  const Vec4P t0 = f.alloc<Vec4>();
  const Vec4P t1 = f.alloc<Vec4>();
  const Vec4P centre = f.alloc<Vec4>();
  f32 weight[kAfterburnerLocators];
  // Only x, the flame's axis, is stretched by the intensity; y and z follow the effect scale
  // alone. At intensity 0 the flame has no length.
  Mtx_MakeScale(g, a, k_AbLengthA * s * i, s, s);
  Mtx_MakeScale(g, b, k_AbLengthB * s * i, s, s);
  const Vec4 cam = Camera_GetActive(g)->pos;
  *centre = Vec4{};
  for (s32 j = 0; j < count; ++j) {
    const MtxP m = stored + j;
    const MtxP fj = facing + j;
    const Vec4 at = afterburner_row(m, 3);
    const Vec4 rel{at.x - cam.x, at.y - cam.y, at.z - cam.z, k};
    *t0 = afterburner_row(m, 0);
    const f32 d = Vec3_Dot(g, g_ViewState.ptr().at(&ViewState::forward), t0);
    // How nearly the view runs along the flame's axis. For a unit axis, looking straight along it
    // gives 1, at 60 degrees 0.25 and from the side 0. Squaring drops the sign, so front and back
    // views match. It dims the rings seen edge-on.
    weight[j] = d * d;
    set_row(fj, 0, afterburner_row(m, 0));
    set_row(fj, 3, Vec4{0.0f, 0.0f, 0.0f, k});
    *t1 = Vec4{at.x - cam.x, at.y - cam.y, at.z - cam.z, at.w - cam.w};
    // Builds a basis turned about the flame's axis towards the camera: row 1 is perpendicular to
    // both the line of sight and the axis, row 2 to the axis and row 1. The flat cone strips are
    // drawn with it.
    Vec3_Cross(g, t1, t1, t0);
    Vec4_Normalize(g, t1, t1);
    set_row(fj, 1, *t1);
    Vec3_Cross(g, t1, t0, t1);
    Vec4_Normalize(g, t1, t1);
    set_row(fj, 2, *t1);
    Mtx_Mul(g, fj, a, fj);
    // The position row is written after each product, so the camera-relative position replaces
    // whatever the scaling left there.
    set_row(fj, 3, rel);
    // Has to come before m is overwritten below: the rings scale the same unscaled locator matrix
    // by b.
    Mtx_Mul(g, rings + j, b, m);
    set_row(rings + j, 3, rel);
    Mtx_Mul(g, m, a, m);
    set_row(m, 3, rel);
    *centre = Vec4{centre->x + rel.x, centre->y + rel.y, centre->z + rel.z, centre->w + rel.w};
  }
  // count is at least 1 because of the early return above, so this does not divide by zero.
  const f32 share = k / static_cast<f32>(count);
  *centre = Vec4{centre->x * share, centre->y * share, centre->z * share, centre->w * share};

  const GfxStateP gfx = g_Gfx.ptr();
  const f32 tex = k_AbTexScale;
  Gfx_BeginObjectBounded(g, gfx, centre);
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  Gfx_SetTexWrap(g, gfx, 0);
  // The quads are flat and may be seen from either side, so culling is off while they are drawn.
  // It is turned back on at the end, along with the texture scale and wrap mode.
  ge_copy<GeOp::Disable, kGeAfterburner>(g, ge_current_list(), kAfterburnerStateCull);
  ge_copy<GeOp::TexScale, kGeAfterburner>(g, ge_current_list(), tex, tex);
  afterburner_put(g, kAfterburnerWordVertexType);
  const Vec4 glow = *g_AfterburnerGlowColor;
  const u32 cone = pack_scaled(g, *g_AfterburnerConeColor, k * tex * i);
  for (s32 j = 0; j < count; ++j) {
    const f32 flicker = w->flicker[j];
    const f32 blend = w->blend;
    const u32 glow_a = pack_scaled(g, glow, flicker * blend);
    // The two glow quads share the brightness: at a flicker of 0.3 K one gets 0.3 K and the other
    // 0.7 K, so they cross-fade while their sum stays the same.
    const u32 glow_b = pack_scaled(g, glow, (k - flicker) * blend);
    u32 ring[kAfterburnerRings];
    for (s32 r = 0; r < kAfterburnerRings; ++r) ring[r] = pack_scaled(g, *g_AfterburnerRingColors[r], i * weight[j]);

    // The two glow quads at the locator.
    set_world(g, stored + j);
    afterburner_put(g, kWordBase);
    put_vertices(g, g_AfterburnerGlowVerts.addr);
    afterburner_set_colour(g, glow_a);
    bind(g, 0);
    preset(g, 0);
    afterburner_put(g, kAfterburnerWordQuadFan);
    afterburner_set_colour(g, glow_b);
    bind(g, 1);
    preset(g, 1);
    // No new address is needed: the GE moves its vertex address past the four vertices just drawn,
    // so this fan takes glow vertices 4 to 7.
    afterburner_put(g, kAfterburnerWordQuadFan);
    // The rings: 0 and 2 with texture 4, 1 and 3 with texture 5.
    set_world(g, rings + j);
    afterburner_put(g, kWordBase);
    bind(g, 4);
    // Rings that share a texture are drawn together, which needs two binds instead of four. The
    // order is not the one in memory, so each ring sets its own vertex address.
    const s32 order[kAfterburnerRings] = {0, 2, 1, 3};
    for (s32 n = 0; n < kAfterburnerRings; ++n) {
      const s32 r = order[n];
      if (n == 2) bind(g, 5);
      put_vertices(g, g_AfterburnerRingVerts[4 * r].addr());
      afterburner_set_colour(g, ring[r]);
      // Chosen by drawing position, not by ring number: ring 2 is drawn second and gets preset 3.
      preset(g, 2 + n);
      afterburner_put(g, kAfterburnerWordQuadFan);
    }
    // The cone: both strips twice, with the two textures swapped.
    set_world(g, facing + j);
    for (s32 pass = 0; pass < 2; ++pass) {
      afterburner_put(g, kWordBase);
      // Set again for each pass, since drawing both strips leaves the address at the end of the
      // mesh. Strip B follows A in memory and needs no address of its own.
      put_vertices(g, g_AfterburnerConeVerts.addr);
      afterburner_set_colour(g, cone);
      bind(g, pass == 0 ? 2 : 3);
      afterburner_put(g, kWordConeStrip);
      afterburner_set_colour(g, cone);
      bind(g, pass == 0 ? 3 : 2);
      afterburner_put(g, kWordConeStrip);
    }
  }
  ge_copy<GeOp::TexScale, kGeAfterburner>(g, ge_current_list(), k, k);
  ge_copy<GeOp::Enable, kGeAfterburner>(g, ge_current_list(), kAfterburnerStateCull);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_AfterburnerHandler, void, ObjectP o, u8 msg, u32) {
  if (msg >= kAfterburnerMessages) return;
  // The case numbers are positions in this list of targets, not message numbers; the table maps
  // each message to its target.
  switch (jump_case(g, k_AbMessageTable, msg,
                    {kCaseCreate, kCaseUpdate, kCaseDestroy, kCaseOwnerCheck, kCaseDraw, kCaseNothing})) {
    case 0: return afterburner_create(g, o);
    case 1: return afterburner_update(g, o);
    case 2:
      // The matrix store belongs to the flame and goes with it; it is 0 when none could be
      // created.
      if (afterburner_work(o)->store != 0) Obj_DestroyPassive(g, ObjectP(afterburner_work(o)->store));
      return;
    case 3:
      if (!owner_of(g, o)) Obj_SetState(g, o, OBJ_DYING);
      return;
    case 4: return afterburner_draw(g, o);
    default: return;
  }
}

GAME_BODY(Fx_SetVertexUvPos, void, AfterburnerVertexP vertex, u32 u, u32 v, f32 x, f32 y, f32 z) {
  vertex->u = static_cast<u16>(u);
  vertex->v = static_cast<u16>(v);
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
}

GAME_BODY(Fx_AfterburnerStaticInitEntry, void) { Fx_AfterburnerStaticInit(g, 1, 0xFFFF); }

GAME_BODY(Fx_AfterburnerStaticInit, void, s32 initialize, s32 priority) {
  if (initialize != 1 || priority != 0xFFFF) return;
  *g_AfterburnerGlowColor = Vec4{c(0x30), c(0x34), c(0x38), c(0x38)};
  *g_AfterburnerRingColor = Vec4{c(0x34), c(0x3c), c(0x40), c(0x38)};
  *g_AfterburnerConeColor = Vec4{c(0x44), c(0x48), c(0x3c), c(0x38)};
  // Both glow quads have the same shape and place; they differ in texture, preset and brightness
  // when drawn.
  set_quad(g, g_AfterburnerGlowVerts[0], 0.0f, false);
  set_quad(g, g_AfterburnerGlowVerts[4], 0.0f, false);
  // Starting x of each ring, kept apart from then on because all rings advance by the same step.
  const f32 phase[kAfterburnerRings] = {0.0f, c(0x3c), c(0x40), c(0x30)};
  for (s32 r = 0; r < kAfterburnerRings; ++r) set_quad(g, g_AfterburnerRingVerts[4 * r], phase[r], r >= 2);
  // The cone's two strips: five pairs each, the outer edge at x = c50 (A) or c74 (B), the inner
  // at x = 0.
  struct Pair {
    u32 u;
    u32 y0, z0, y1, z1;  // cNN of the outer and the inner vertex; 0: the value 0
  };
  const Pair a[5] = {{0, 0x40, 0x54, 0x58, 0x54},
                     {0x3FFF, 0x5c, 0x60, 0x64, 0x68},
                     {0x7FFF, 0, 0x6c, 0, 0x70},
                     {0xBFFF, 0x60, 0x60, 0x68, 0x68},
                     {0xFFFF, 0x6c, 0x54, 0x70, 0x54}};
  const Pair b[5] = {{0, 0x3c, 0x54, 0x78, 0x54},
                     {0x3FFF, 0x7c, 0x80, 0x84, 0x88},
                     {0x7FFF, 0, 0x8c, 0, 0x90},
                     {0xBFFF, 0x80, 0x80, 0x88, 0x88},
                     {0xFFFF, 0x8c, 0x54, 0x90, 0x54}};
  // 0 is free to mean zero because the names start at 0x30; given to c, it would wrap the unsigned
  // subtraction. The highest name, 0x90, gives index 24, the last of the 25 values.
  const auto value = [](u32 nn) { return nn == 0 ? 0.0f : c(nn); };
  for (s32 strip = 0; strip < 2; ++strip) {
    const Pair* pairs = strip == 0 ? a : b;
    const f32 outer = c(strip == 0 ? 0x50 : 0x74);
    for (s32 p = 0; p < 5; ++p) {
      // Outer and inner vertices alternate, as a triangle strip needs. Strip B starts at vertex
      // 10, so its pair 3 is vertices 16 and 17.
      const AfterburnerVertexP v = g_AfterburnerConeVerts[10 * strip + 2 * p];
      Fx_SetVertexUvPos(g, v, pairs[p].u, 0, outer, value(pairs[p].y0), value(pairs[p].z0));
      Fx_SetVertexUvPos(g, v + 1, pairs[p].u, 0xFFFF, 0.0f, value(pairs[p].y1), value(pairs[p].z1));
    }
  }
}
