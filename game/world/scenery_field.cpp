// The viewer billboard field: 128 sprites on a lattice around a point that follows the camera at
// a reduced rate; the sprites inside a ring around it are drawn, rising from the camera's height
// at the ring's outer edge toward a ceiling near its inner edge, faded by their place in the
// ring and the camera's altitude, coloured by whether they are seen from above or below.
#include <algorithm>
#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/scenery.h"
#include "game/world/stage.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

// Scatters sprites over lattice cells at creation, then works out a matrix and vertex colours for
// the visible ones on each draw. Creation stores pointers into the environment block, so later
// messages read its parameters in place, and a null band pointer marks a field that must do
// nothing. The update leaves the altitude strength in the work area, and the draw multiplies it
// into the opacity, so the update has to run first. The sprite fans and the texture id are
// globals, which ties the code to one live field at a time.
Ptr<SceneryFieldWork> field_work(ObjectP o) { return Ptr<SceneryFieldWork>(o.addr() + offsetof(GameObject, work)); }
// A storage object's data area.
Ptr<u8> data_of(u32 storage) { return Ptr<u8>(storage + offsetof(GameObject, pos)); }

// ---- creation ---------------------------------------------------------------------------

void scenery_field_create(Game g, ObjectP o) {
  const Ptr<SceneryFieldWork> w = field_work(o);
  w->lattice = Obj_CreatePassive(g, o).addr();
  w->attributes = Obj_CreatePassive(g, o).addr();
  Obj_SetSubtype(g, o, 4);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, 0x20);
  // Without its environment block the field has no parameters: it ends itself, as it does
  // without its texture or its storage.
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    const auto f = [env](u32 offset) { return Ptr<f32>(env + offset); };
    w->band = f(offsetof(StageEnv, altitude_band));
    w->colours = f(offsetof(StageEnv, field_colour_a));
    w->ceiling = f(offsetof(StageEnv, field_ceiling));
    w->height_base = f(offsetof(StageEnv, field_height_base));
    w->density = f(offsetof(StageEnv, field_density));
    w->strength_pair = f(offsetof(StageEnv, field_strength));
    w->width_factor = f(offsetof(StageEnv, field_width));
  }
  *g_SceneryFieldTexture = Model_GetResByName(g, o, Ptr<const char>(k_SceneryFieldTextureName.addr));
  if (*g_SceneryFieldTexture == 0 || env == 0 || w->lattice == 0 || w->attributes == 0) {
    Obj_SetState(g, o, OBJ_DYING);
    w->band = {};  // its last messages before it goes do nothing
    return;
  }
  const Ptr<u8> lattice = data_of(w->lattice), attributes = data_of(w->attributes);
  for (s32 i = 0; i < kSceneryFieldSprites; ++i) {
    const Ptr<u8> pair = lattice + 2 * i;
    // Draws again until the pair differs from those of the earlier sprites, so no two sprites
    // share a cell. With 65536 cells for 128 sprites, repeats are rare.
    for (bool taken = true; taken;) {
      Scenery_RandBytePair(g, pair);
      taken = false;
      for (s32 j = 0; j < i && !taken; ++j) taken = lattice[2 * j] == pair[0] && lattice[2 * j + 1] == pair[1];
    }
    const Ptr<u8> attribute = attributes + 2 * i;
    Scenery_RandSizeKind(g, attribute);
    const u32 kind = attribute[1] & 3;
    // Each sprite gets its own copy of the template because the draw writes colours into the fan,
    // and the GE reads the fan in place.
    guest_copy(*g_SceneryFieldSprites + static_cast<u32>(i) * kSceneryFieldFanBytes,
               g_SceneryFieldTemplates[kind].addr(), kSceneryFieldFanBytes, kSceneryFieldFanBytes);
  }
}

void scenery_field_destroy(Game g, ObjectP o) {
  const Ptr<SceneryFieldWork> w = field_work(o);
  // Either address can be 0 when creation ended the object early, so they are tested separately.
  if (w->lattice != 0) Obj_DestroyPassive(g, ObjectP(w->lattice));
  if (w->attributes != 0) Obj_DestroyPassive(g, ObjectP(w->attributes));
  *g_SceneryFieldTexture = 0;
}

// ---- each frame -------------------------------------------------------------------------

// The strength at the camera's altitude: the pair's second float at the bottom of the band, its
// first at the top. A band of equal ends gives t = 0.
void altitude(Game g, ObjectP o) {
  const Ptr<SceneryFieldWork> w = field_work(o);
  const ObjectP camera = Camera_GetActive(g);
  if (!camera || !w->band) return;
  const f32 lo = w->band[0] * kFieldAltitudeUnit, hi = w->band[1] * kFieldAltitudeUnit;
  f32 h = camera->pos.y;
  if (hi < h) h = hi;
  if (h < lo) h = lo;
  // With a band of 1000 to 3000 and the camera at 1500, t is 0.25; a strength pair of 1.0 and 0.4
  // then gives 0.75 × 0.4 + 0.25 × 1.0 = 0.55.
  const f32 t = hi - lo != 0.0f ? (h - lo) / (hi - lo) : 0.0f;
  w->strength = (kFieldUnit - t) * w->strength_pair[1] + w->strength_pair[0] * t;
}

Vec4 sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
f32 length4(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }
Vec4 normalise4(const Vec4& v) {
  // A zero vector comes back unchanged, which avoids a division by zero.
  const f32 l = length4(v);
  return l != 0.0f ? Vec4{v.x / l, v.y / l, v.z / l, v.w / l} : v;
}
Vec4 cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Values that are the same for the whole draw, worked out once before the sprite loop. ref is the
// slowed point the ring is centred on, while camera keeps the true position for the heights.
struct FieldFrame {
  f32 wb, yc, mid, half_band;
  Vec4 colour_a, colour_b, ref, look, camera;
  f32 below;
};

// One sprite's matrix and colours; false when it is not drawn (outside the ring, behind the
// camera or too faint).
bool place_sprite(Game g, Ptr<SceneryFieldWork> w, const FieldFrame& fr, s32 i, MtxP m) {
  const Ptr<u8> lattice = data_of(w->lattice), attributes = data_of(w->attributes);
  const f32 column = static_cast<f32>(static_cast<s8>(lattice[2 * i]));
  const f32 row = static_cast<f32>(static_cast<s8>(lattice[2 * i + 1]));
  // The height starts at the camera's, which is also ref's, so the ring test measures distance
  // along the ground; the real height follows below.
  Vec4 pos{kFieldOrigin + column * kFieldSpacing, fr.camera.y, kFieldOrigin + row * kFieldSpacing, 0.0f};
  const f32 dist = length4(sub(pos, fr.ref));
  if (dist < kFieldInner || kFieldOuter < dist) return false;
  // With the ring from 4000 to 40000, band is 1 at the inner edge, 0 at 22000 and −1 at the outer
  // edge. Opacity therefore peaks in the middle and falls to zero at both edges, which hides
  // sprites entering or leaving.
  const f32 band = (fr.mid - dist) / fr.half_band;
  const f32 q = (kFieldOuter - dist) / kFieldOuter;
  // At the outer edge q is 0 and the sprite sits at the camera's height; at 4000 it is 0.9, so the
  // sprite has risen nine tenths of the way to the ceiling.
  pos.y = fr.camera.y * (kFieldUnit - q) + fr.yc * q;
  const Vec4 d2 = sub(pos, fr.ref);
  if (fr.look.x * d2.x + fr.look.y * d2.y + fr.look.z * d2.z < 0.0f) return false;
  const f32 alpha = (kFieldUnit - std::fabs(band)) * w->strength;
  if (alpha < kFieldAlphaMin) return false;
  const f32 nearness = (kFieldOuter - dist) / (kFieldOuter - kFieldInner);

  const Vec4 up{0.0f, kFieldUnit, 0.0f, 0.0f};
  const Vec4 r1 = normalise4(d2);
  Vec4 r0 = normalise4(cross(r1, up));
  // r0 is horizontal and r2 points downward: looking along +z, r0 is (−1, 0, 0) and r2 is (0, −1,
  // 0). Both must be unit length before width and height scale them.
  Vec4 r2 = normalise4(cross(r1, r0));
  const f32 down = -r1.y;
  const f32 down_pos = down >= 0.0f ? down : 0.0f;
  // The offset byte is signed, so it shifts the width by −2048 to +2032 around the base.
  const f32 width = static_cast<f32>(static_cast<s8>(attributes[2 * i])) * kFieldWidthStep + fr.wb;
  f32 extra = std::fabs(width * down);
  // For a positive ceiling, the reduction applies when the camera is at or above it.
  if (!(fr.below > 0.0f)) extra = extra * kFieldBelowFactor;
  const f32 height = *w->height_base + extra;
  const f32 nb = band >= 0.0f ? band : 0.0f;
  // Only the nearer half of the ring gives a value above 0. Seen level at band 0.5, f is 0.25, so
  // two corners keep 0.75 of the opacity and the centre 0.875.
  const f32 f = (kFieldUnit - down_pos) * nb * nb;
  const f32 e1 = kFieldUnit - f, e2 = kFieldUnit - f * kFieldHalf;
  // Looking straight down gives 1 and colour A, looking straight up gives 0 and colour B, and a
  // level view an even blend.
  const f32 mix = (down + kFieldUnit) * kFieldHalf;
  r0.x *= width, r0.y *= width, r0.z *= width;
  r2.x *= height, r2.y *= height, r2.z *= height;
  Vec4 t = d2;
  const auto shift = [&](f32 v) {
    // Pushes near sprites outward: seen level, 4000 at the inner edge becomes 6000, while at the
    // outer edge nothing changes.
    return v * kFieldOffsetA + ((kFieldUnit - down_pos) * (v * kFieldOffsetB)) * nearness;
  };
  t.x = shift(t.x);
  t.z = shift(t.z);
  const Vec4 rows[4] = {r0, r1, r2, t};
  for (s32 r = 0; r < 4; ++r) {
    m->m[r][0] = rows[r].x;
    m->m[r][1] = rows[r].y;
    m->m[r][2] = rows[r].z;
    m->m[r][3] = rows[r].w;
  }

  GuestFrame f2(g);
  const Ptr<Vec4> c = f2.alloc<Vec4>();
  const Vec4 colour{fr.colour_a.x * mix + fr.colour_b.x * (kFieldUnit - mix),
                    fr.colour_a.y * mix + fr.colour_b.y * (kFieldUnit - mix),
                    fr.colour_a.z * mix + fr.colour_b.z * (kFieldUnit - mix), 0.0f};
  // The last entry must equal the second, as the fan closes on its first corner again.
  const f32 alphas[kSceneryFanVertices] = {alpha * e2, alpha, alpha, alpha * e1, alpha * e1, alpha};
  const FieldVertexP fan(*g_SceneryFieldSprites + static_cast<u32>(i) * kSceneryFieldFanBytes);
  for (s32 v = 0; v < kSceneryFanVertices; ++v) {
    *c = Vec4{colour.x, colour.y, colour.z, alphas[v]};
    fan[v].colour = Color_PackRgba(g, c);
  }
  return true;
}

void scenery_field_draw(Game g, ObjectP o) {
  const Ptr<SceneryFieldWork> w = field_work(o);
  const ObjectP camera = Camera_GetActive(g);
  if (!camera || !w->band) return;
  FieldFrame fr{};
  fr.wb = *w->height_base * *w->width_factor;
  fr.yc = *w->ceiling * kFieldAltitudeUnit;
  fr.mid = (kFieldOuter + kFieldInner) * kFieldHalf;
  fr.half_band = fr.mid - kFieldInner;
  fr.colour_a = Vec4{w->colours[0], w->colours[1], w->colours[2], 0.0f};
  fr.colour_b = Vec4{w->colours[3], w->colours[4], w->colours[5], 0.0f};
  fr.camera = camera->pos;
  const Vec4 origin{kFieldOrigin, 0.0f, kFieldOrigin, 0.0f};
  fr.ref = sub(fr.camera, origin);
  // Halving the offset from the origin gives the parallax: a camera 1000 past it puts ref 500 past
  // it.
  fr.ref.x *= kFieldParallax;
  fr.ref.z *= kFieldParallax;
  fr.ref = Vec4{fr.ref.x + origin.x, fr.ref.y + origin.y, fr.ref.z + origin.z, fr.ref.w + origin.w};
  // rot serves as the point looked at. The result is not normalised, as the test for sprites
  // behind the camera needs just the sign.
  fr.look = sub(camera->rot, camera->pos);

  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_BeginObject(g, gfx, kFieldSortDepth);
  Gfx_BindTexture(g, gfx, static_cast<s32>(*g_SceneryFieldTexture & 0xFFFF), 0);
  Gfx_ApplyMaterial(g, gfx, 2, 7);
  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateFog);
  GeList_StencilOp(g, list, 0, 0, 0);
  GeList_Disable(g, list, kGeStateCull);
  Gfx_CallPresetList(g, gfx, 0);
  GeList_PutWord(g, ge_current_list(), kSceneryFieldVertexType);
  fr.below = (fr.yc - fr.camera.y) / fr.yc;

  // The sprites drawn: at most the 128 there are, none for a negative count.
  const s32 n = std::clamp(alx_trunc_w_s(*w->density * kFieldCountScale), 0, kSceneryFieldSprites);
  s32 counter = 0;
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  for (s32 i = 0; i < n; ++i) {
    if (!place_sprite(g, w, fr, i, m)) continue;
    const u32 fan = *g_SceneryFieldSprites + static_cast<u32>(i) * kSceneryFieldFanBytes;
    Gfx_CallPresetList(g, gfx, counter);
    list = ge_current_list();
    GeList_SetMatrix(g, list, 2, m);
    GeList_PutWord(g, list, ge_base_word(fan));
    GeList_PutWord(g, list, 0x01000000 | (ge_lo24(fan) & ~7u));
    GeList_PutWord(g, list, kSceneryFan);
    // Advances for drawn sprites only, so skipped ones leave no gap in the cycle of 16 preset
    // lists.
    counter = (counter + 1) & 15;
  }
  list = ge_current_list();
  GeList_Enable(g, list, kGeStateFog);
  GeList_StencilOp(g, list, 0, 0, 2);
  GeList_Enable(g, list, kGeStateCull);
  Gfx_CallPresetList(g, gfx, 0);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Scenery_FieldHandler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kFieldMessages) return;
  switch (msg) {
    case MSG_CREATE: scenery_field_create(g, o); break;
    case MSG_DESTROY: scenery_field_destroy(g, o); break;
    case kFieldMsgAltitude: altitude(g, o); break;
    case kFieldMsgDraw: scenery_field_draw(g, o); break;
    default: break;
  }
}

GAME_BODY(Scenery_RandBytePair, void, Ptr<u8> bytes) {
  // Adding 128 and keeping the low byte makes the value read as signed equal to the remainder less
  // 128: 0 gives −128 and 255 gives 127.
  bytes[0] = static_cast<u8>(guest_rem(g, libc::rand(g), 256) + 128);
  bytes[1] = static_cast<u8>(guest_rem(g, libc::rand(g), 256) + 128);
}

GAME_BODY(Scenery_RandSizeKind, void, Ptr<u8> bytes) {
  s32 sum = 0;
  for (s32 k = 0; k < 4; ++k) sum += guest_rem(g, libc::rand(g), 256);
  // Draws of 200, 100, 150 and 130 have a mean of 145, stored as a byte that reads as 17;
  // averaging makes offsets near zero the most common.
  bytes[0] = static_cast<u8>(guest_div(g, sum, 4) + 128);
  bytes[1] = static_cast<u8>(guest_rem(g, libc::rand(g), 4));
}

GAME_BODY_AT_WORD(Scenery_FieldHandler, g_ObjClassTable[kSceneryFieldClass].at(&ObjClassRecord::handler).addr());
