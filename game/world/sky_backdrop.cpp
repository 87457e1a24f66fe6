// The sky backdrop: its message handler with the create, set-up, update, draw and destroy
// bodies, the dome's geometry and colours, and the file's statics.
#include <algorithm>
#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/sky.h"
#include "game/world/stage.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

// Runs the sky object by message: create points the work area at the stage's environment block or
// at defaults, set-up builds the dome's vertices, update recolours them and the fog for the
// camera's altitude, and draw records them. The later messages read the pointers stored at
// creation; draw also needs the altitude factor left by update and the ring count left by set-up.
// The vertices live in one block reached through global pointers, so sky_block runs before an
// array is touched. An altitude factor of 1 selects the high value, 0 the low one.
constexpr u32 kSkyObjectFlags = 0x80020;
constexpr u32 kSkySubtype = 4;

SkyVertexP sky_array(s32 index) { return SkyVertexP((*g_SkyVertexArrays)[index]); }
SkyVertexP sky_strip(s32 strip) { return SkyVertexP((*g_SkyVertexArrays)[kSkyFirstStrip + strip]); }

// A ring count of 0 (ring 1 below the horizon) is drawn as 1: the band would otherwise come
// from the bottom fan's array and the upper part get a negative strip count.
s32 drawn_rings(SkyWorkP w) { return w->horizon_rings < 1 ? 1 : w->horizon_rings; }

// The column's angle around the vertical axis.
f32 column_angle(s32 k) { return static_cast<f32>(k) * kSkyColumnStep * kSkyAngleUnit; }

// A channel byte: the low 8 bits of the product as an unsigned word.
u32 sky_backdrop_channel_byte(f32 v) { return alx_trunc_wu_s(v * kSkyColourScale) & 0xFF; }
// x goes to the lowest byte, y and z to the next two, and the top byte is forced to 0xFF, so the w
// that key() stores does not show in a colour packed here.
u32 opaque_colour(const Vec4& c) {
  return sky_backdrop_channel_byte(c.x) | sky_backdrop_channel_byte(c.y) << 8 | sky_backdrop_channel_byte(c.z) << 16 |
         0xFF000000u;
}

// A (high, low) pair at t.
f32 sky_backdrop_pair_at(Ptr<f32> pair, f32 t) { return (pair[0] - pair[1]) * t + pair[1]; }

// The altitude factor of height y in the band [lo, hi]: 0 at or below lo, 1 at or above hi. A
// band whose ends are equal gives 0 rather than 0 / 0.
f32 sky_backdrop_band_factor(f32 y, f32 lo, f32 hi) {
  if (hi < y) y = hi;
  if (y < lo) y = lo;
  return hi - lo != 0.0f ? (y - lo) / (hi - lo) : 0.0f;
}

// ---- create ----------------------------------------------------------------------------

void sky_backdrop_point_at_defaults(SkyWorkP w) {
  const Ptr<SkyDefaults> d = g_SkyDefaults.ptr();
  const Ptr<f32> none(g_SkyNoData.addr);
  w->rows_a_high = Ptr<f32>(d.at(&SkyDefaults::rows_a_high).addr());
  w->rows_a_low = Ptr<f32>(d.at(&SkyDefaults::rows_a_low).addr());
  w->rows_b_high = Ptr<f32>(d.at(&SkyDefaults::rows_b_high).addr());
  w->rows_b_low = Ptr<f32>(d.at(&SkyDefaults::rows_b_low).addr());
  w->fog_colours = Ptr<f32>(d.at(&SkyDefaults::fog_colours).addr());
  w->altitude_band = Ptr<f32>(d.at(&SkyDefaults::altitude_band).addr());
  w->fog_distances = Ptr<f32>(d.at(&SkyDefaults::fog_distances).addr());
  w->sun_azimuth = Ptr<f32>(d.at(&SkyDefaults::zeros).addr());
  w->ring_elevations = Ptr<f32>(d.at(&SkyDefaults::ring_elevations).addr());
  w->main_colour_1 = Ptr<f32>(d.at(&SkyDefaults::main_colour_1).addr());
  w->main_colour_2 = Ptr<f32>(d.at(&SkyDefaults::main_colour_2).addr());
  w->main_azimuth = Ptr<f32>(d.at(&SkyDefaults::zeros).addr());
  w->main_elevation = Ptr<f32>(d.at(&SkyDefaults::main_elevation).addr());
  // No default in the game: zeros (no second light, no sprites).
  w->second_colour_1 = none;
  w->second_colour_2 = none;
  w->second_azimuth = none;
  w->second_elevation = none;
  w->light_flags = Ptr<u32>(none.addr());
  w->sprite_colour = none;
  w->sprite_count_seed = none;
}

// The work area keeps addresses into the environment block, not copies, so the block has to stay
// loaded while the sky object is in use. Altitude band, fog distances, sun azimuth, light angles
// and light flags are read through these pointers at each update or draw; colours, ring elevations
// and sprite data are taken at set-up.
void sky_backdrop_point_at_env(SkyWorkP w, u32 env) {
  const auto f = [env](u32 offset) { return Ptr<f32>(env + offset); };
  w->rows_a_high = f(offsetof(StageEnv, sky_a_high));
  w->rows_a_low = f(offsetof(StageEnv, sky_a_low));
  w->rows_b_high = f(offsetof(StageEnv, sky_b_high));
  w->rows_b_low = f(offsetof(StageEnv, sky_b_low));
  // One pointer covers four colours: copy_keys reads twelve floats from here, so the A low, B low,
  // A high and B high triplets must follow one another in StageEnv.
  w->fog_colours = f(offsetof(StageEnv, fog_a_low));
  w->altitude_band = f(offsetof(StageEnv, altitude_band));
  w->fog_distances = f(offsetof(StageEnv, fog_distances));
  w->sun_azimuth = f(offsetof(StageEnv, sun_azimuth));
  // ring_point reads the back elevations kSkyRings floats after the front ones, so both groups
  // must lie back to back from ring_front on.
  w->ring_elevations = f(offsetof(StageEnv, ring_front));
  w->main_colour_1 = f(offsetof(StageEnv, main_light_1));
  w->main_colour_2 = f(offsetof(StageEnv, main_light_2));
  w->main_azimuth = f(offsetof(StageEnv, main_light_azimuth));
  w->main_elevation = f(offsetof(StageEnv, main_light_elevation));
  w->second_colour_1 = f(offsetof(StageEnv, second_light_1));
  w->second_colour_2 = f(offsetof(StageEnv, second_light_2));
  w->second_azimuth = f(offsetof(StageEnv, second_light_azimuth));
  w->second_elevation = f(offsetof(StageEnv, second_light_elevation));
  w->light_flags = Ptr<u32>(env + offsetof(StageEnv, light_flags));
  w->sprite_colour = f(offsetof(StageEnv, sprite_colour));
  w->sprite_count_seed = f(offsetof(StageEnv, sprite_count_seed));
}

void write_fog_distances(SkyWorkP w) {
  g_Gfx->fogNear = w->fog_distances[0] * kSkyFogScale;
  g_Gfx->fogFar = w->fog_distances[1] * kSkyFogScale;
}

void sky_backdrop_create(Game g, ObjectP o) {
  *g_SkyObject = o.addr();
  Obj_SetSubtype(g, o, kSkySubtype);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, kSkyObjectFlags);
  const SkyWorkP w = sky_work(o);
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    sky_backdrop_point_at_env(w, env);
    write_fog_distances(w);
  } else {
    sky_backdrop_point_at_defaults(w);
  }
  w->built = 0;
}

// ---- set-up ----------------------------------------------------------------------------

Vec4 key(Ptr<f32> triplet) { return Vec4{triplet[0], triplet[1], triplet[2], kSkyBlendFactor}; }

// Widens the stage's RGB triplets into the Vec4 keys that update and draw blend. A source row is
// three packed floats, hence the step of 3 * r. Colours changed in the stage data later show after
// the next full set-up.
void copy_keys(SkyWorkP w) {
  for (s32 r = 0; r < kSkyColourRows; ++r) {
    (*g_SkyRowsAHigh)[r] = key(w->rows_a_high + 3 * r);
    (*g_SkyRowsALow)[r] = key(w->rows_a_low + 3 * r);
    (*g_SkyRowsBHigh)[r] = key(w->rows_b_high + 3 * r);
    (*g_SkyRowsBLow)[r] = key(w->rows_b_low + 3 * r);
  }
  // The fog colours lie A low, B low, A high, B high; the keys are A high, A low, B high, B low.
  const Ptr<f32> fog = w->fog_colours;
  (*g_SkyFogKeys)[0] = key(fog + 6);
  (*g_SkyFogKeys)[1] = key(fog + 0);
  (*g_SkyFogKeys)[2] = key(fog + 9);
  (*g_SkyFogKeys)[3] = key(fog + 3);
  (*g_SkyMainLightKeys)[0] = key(w->main_colour_1);
  (*g_SkyMainLightKeys)[1] = key(w->main_colour_1 + 3);
  (*g_SkyMainLightKeys)[2] = key(w->main_colour_2);
  (*g_SkyMainLightKeys)[3] = key(w->main_colour_2 + 3);
  (*g_SkySecondLightKeys)[0] = key(w->second_colour_1);
  (*g_SkySecondLightKeys)[1] = key(w->second_colour_1 + 3);
  (*g_SkySecondLightKeys)[2] = key(w->second_colour_2);
  (*g_SkySecondLightKeys)[3] = key(w->second_colour_2 + 3);
}

// The point of column k on ring r: its elevation blends from the front value at column 0 to
// the back value at column 12.
void ring_point(SkyWorkP w, s32 k, s32 r, SkyVertexP out) {
  // s2 is 0 at column 0 and 1 at column 12, and is equal for columns c and 24 - c, so both sides
  // of the dome match. Column 6 has half weight: front 60 and back 20 give 40 degrees.
  const f32 s = std::sin(static_cast<f32>(k) * kSkyColumnStep * kSkyBlendFactor * kSkyAngleUnit);
  const f32 s2 = s * s;
  const f32 front = w->ring_elevations[r], back = w->ring_elevations[kSkyRings + r];
  const f32 e = ((kSkyUnit - s2) * front + s2 * back) * kSkyAngleUnit;
  const f32 a = column_angle(k);
  out->x = std::cos(a) * std::cos(e);
  out->y = std::sin(e);
  out->z = std::sin(a) * std::cos(e);
  out->u = 0;
  out->v = 0;
}

void build_dome(SkyWorkP w) {
  // Counts the rings after ring 0 that are at or above the horizon and stops at the first one
  // below it, so the front elevations have to fall from ring to ring. With 80, 60, 40, 25, 12, 0,
  // -10 the rings 1 to 5 count and horizon_rings is 5.
  s32 n = 0;
  for (s32 i = 1; i < kSkyRings; ++i) {
    if (w->ring_elevations[i] < 0.0f) break;
    ++n;
  }
  w->horizon_rings = static_cast<s8>(n);
  for (s32 k = 0; k < kSkyColumns; ++k) {
    // Slot 0 of each fan is the pole, written by sky_block. The bottom fan takes its columns in
    // reverse so that both fans, seen from inside the dome, wind the same way under one front-face
    // setting.
    ring_point(w, k, 0, sky_array(kSkyTopFan) + (k + 1));
    ring_point(w, k, kSkyRings - 1, sky_array(kSkyBottomFan) + (kSkyColumns - k));
  }
  for (s32 s = 0; s < kSkyStrips; ++s)
    for (s32 k = 0; k < kSkyColumns; ++k) {
      // Strip s zigzags between ring s on even vertices and ring s + 1 on odd ones. Adjacent
      // strips compute the same points for their shared ring, so they meet without a gap.
      ring_point(w, k, s, sky_strip(s) + 2 * k);
      ring_point(w, k, s + 1, sky_strip(s) + (2 * k + 1));
    }
  for (s32 i = 0; i < kSkyStripVertices; ++i) {
    sky_array(kSkySkirt)[i].u = 0;
    sky_array(kSkySkirt)[i].v = 0;
  }
  // Height, on the unit dome, of the ring at the top edge of the horizon band. With horizon_rings
  // 5 that is ring 4; at 12 degrees the sine is about 0.208.
  w->band_sine = std::sin(w->ring_elevations[drawn_rings(w) - 1] * kSkyAngleUnit);
}

void setup(Game g, ObjectP o) {
  const SkyWorkP w = sky_work(o);
  // The refresh flag is read but not reset here, so while it stays set every set-up message
  // rebuilds the dome and the sprites.
  if (w->built != 0 && *g_StageRefreshFlag == 0) return;
  sky_block(g);
  copy_keys(w);
  build_dome(w);
  GuestFrame f(g);
  const Ptr<Vec4> c = f.alloc<Vec4>();
  *c = Vec4{w->sprite_colour[0], w->sprite_colour[1], w->sprite_colour[2], 0.0f};
  const u32 colour = Color_PackRgba(g, c);
  const u32 texture = Model_GetResByName(g, o, Ptr<const char>(k_SkySpriteTextureName.addr));
  const s32 count = alx_trunc_w_s(w->sprite_count_seed[0]);
  const s32 seed = alx_trunc_w_s(w->sprite_count_seed[1]);
  SkySprites_Init(g, g_SkySprites.ptr(), *g_SkySpriteList, texture, count, colour, static_cast<u32>(seed));
  w->built = 1;
}

// ---- update ----------------------------------------------------------------------------

void fill_colour_grid(Game g) {
  GuestFrame f(g);
  const Ptr<Vec4> c = f.alloc<Vec4>();
  // Grid row r + 1 belongs to ring r: row 0 is the single zenith colour, rows 1 to kSkyRings are
  // the rings and the last row is the nadir.
  g_SkyColourGrid[0][0] = opaque_colour((*g_SkyRowsA)[0]);
  for (s32 r = 1; r <= kSkyRings; ++r)
    for (s32 col = 0; col < kSkyColourColumns; ++col) {
      const f32 u = static_cast<f32>(col) / kSkyColumnSpan;
      Vec4_Blend(g, c, g_SkyRowsB[r], g_SkyRowsA[r], u);
      g_SkyColourGrid[r][col] = opaque_colour(*c);
    }
  g_SkyColourGrid[kSkyColourRows - 1][0] = Color_PackRgba(g, g_SkyRowsB[kSkyColourRows - 1]);
}

void sky_backdrop_update(Game g, ObjectP o) {
  const ObjectP camera = Camera_GetActive(g);
  if (!camera) return;
  sky_block(g);
  const SkyWorkP w = sky_work(o);
  const f32 lo = w->altitude_band[0] * kSkyAltitudeScale, hi = w->altitude_band[1] * kSkyAltitudeScale;
  const f32 t = sky_backdrop_band_factor(camera->pos.y, lo, hi);
  w->t = t;
  for (s32 r = 0; r < kSkyColourRows; ++r) {
    Vec4_Blend(g, g_SkyRowsA[r], g_SkyRowsAHigh[r], g_SkyRowsALow[r], t);
    Vec4_Blend(g, g_SkyRowsB[r], g_SkyRowsBHigh[r], g_SkyRowsBLow[r], t);
  }
  // The blended rows have to be complete before the grid is packed, and the grid before
  // Sky_ColourMesh copies it into the vertices.
  fill_colour_grid(g);
  Sky_ColourMesh(g, w->horizon_rings);

  // The camera's axis from its look-at point to its eye, and the heading relative to the sun.
  const MtxP block = Camera_GetBlock(g);
  const Vec4 axis{block->m[2][0], block->m[2][1], block->m[2][2], block->m[2][3]};
  const f32 h = Math_WrapAngle(g, std::atan2(axis.z, axis.x) + *w->sun_azimuth * kSkyAngleUnit);
  const f32 v2 = axis.y * axis.y;
  // The weight of side A's fog. With a level axis it follows the heading: h = 0 gives 0, which is
  // pure side B. As the axis tips to vertical, v2 nears 1 and the weight settles at
  // kSkyBlendFactor, so the heading, which has no meaning there, stops mattering.
  const f32 weight = v2 * kSkyBlendFactor + std::fabs(h * kSkyYawNorm) * (kSkyUnit - v2);
  GuestFrame f(g);
  const Ptr<Vec4> fog = f.alloc<Vec4>(2);
  Vec4_Blend(g, fog, g_SkyFogKeys[0], g_SkyFogKeys[1], t);
  Vec4_Blend(g, fog + 1, g_SkyFogKeys[2], g_SkyFogKeys[3], t);
  const GfxStateP gfx = g_Gfx.ptr();
  Vec4_Blend(g, gfx.at(&GfxState::fogColour), fog, fog + 1, weight);
  gfx->frameClearColour = gfx->fogColour;
  // An event scene sets its own fog distances.
  if (Scene_IsActive(g) == 0) write_fog_distances(w);
}

// ---- draw ------------------------------------------------------------------------------

// A light's direction from its (high, low) azimuth and elevation pairs at t.
void light_direction(Game g, Ptr<Vec4> out, Ptr<f32> azimuth, Ptr<f32> elevation, f32 t) {
  const f32 a = sky_backdrop_pair_at(azimuth, t) * kSkyAngleUnit;
  const f32 e = sky_backdrop_pair_at(elevation, t) * kSkyAngleUnit;
  *out = Vec4{std::cos(a) * std::cos(e), std::sin(e), -(std::sin(a) * std::cos(e)), 0.0f};
  Vec3_Normalize(g, out, out);
}

void set_lights(Game g, SkyWorkP w, Ptr<Vec4> scratch) {
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 t = w->t;
  const Ptr<Vec4> dir = scratch, c1 = scratch + 1, c2 = scratch + 2;
  Vec4_Blend(g, c1, g_SkyMainLightKeys[0], g_SkyMainLightKeys[1], t);
  Vec4_Blend(g, c2, g_SkyMainLightKeys[2], g_SkyMainLightKeys[3], t);
  light_direction(g, dir, w->main_azimuth, w->main_elevation, t);
  Gfx_SetMainLight(g, gfx, dir, c1, c2);
  // Bit 0 of the stage's light flags switches the second light. The render flags are written on
  // both paths, so the choice of an earlier draw does not linger.
  if ((*w->light_flags & 1) == 0) {
    Gfx_SetRenderFlags(g, gfx, 0, 1);
    return;
  }
  Vec4_Blend(g, c1, g_SkySecondLightKeys[0], g_SkySecondLightKeys[1], t);
  Vec4_Blend(g, c2, g_SkySecondLightKeys[2], g_SkySecondLightKeys[3], t);
  light_direction(g, dir, w->second_azimuth, w->second_elevation, t);
  Gfx_SetSecondLight(g, gfx, dir, c1, c2);
  Gfx_SetRenderFlags(g, gfx, 1, 1);
}

// The dome's world matrices: upper, lower, band.
struct DomeMatrices {
  MtxP upper, lower, band;
};

DomeMatrices dome_matrices(Game g, GuestFrame& f, SkyWorkP w, f32 y) {
  // The same value write_fog_distances puts in fogFar, so the dome stands at the stage's far fog
  // distance. It is read from the stage data, so distances set by an event scene do not resize the
  // dome.
  const f32 radius = w->fog_distances[1] * kSkyFogScale;
  f32 lower = kSkyGroundRef - y;
  if (radius < lower) {
    lower = radius;
  } else if (lower < kSkyLowerMin) {
    lower = kSkyLowerMin;
  }
  // The band is drawn y lower than the upper part, so its top ring needs y / band_sine more scale
  // to stay level with the upper part's lowest ring. With a sine of 0.5 and y = 1000 the extra is
  // 2000, which lifts that ring by 1000 and cancels the drop. Sines at or below kSkyBandSine use y
  // itself, as the quotient grows without bound near 0.
  const f32 band_y = w->band_sine <= kSkyBandSine ? y : (kSkyUnit / w->band_sine) * y;
  const Ptr<Vec4> up = f.alloc<Vec4>();
  *up = Vec4{0.0f, kSkyUnit, 0.0f, 0.0f};
  const f32 d = Vec3_Dot(g, up, g_ViewState.ptr().at(&ViewState::forward));
  const bool looking_up = d > 0.0f && d < kSkyUpLimit;
  f32 tilt = kSkyUnit;
  if (looking_up && y > kSkyBandAltitude) tilt = kSkyUnit - d * kSkyBlendFactor * kSkyBandTilt;
  const f32 band = tilt * band_y + radius + kSkyBandMargin;
  f32 ty = -y;
  if (ty < kSkyLowerDrop) ty = kSkyLowerDrop;

  const Ptr<Vec4> rot = f.alloc<Vec4>(), pos = f.alloc<Vec4>();
  *rot = Vec4{0.0f, *w->sun_azimuth * kSkyAngleUnit, 0.0f, 0.0f};
  *pos = Vec4{0.0f, ty, 0.0f, 0.0f};
  const MtxP turn = f.alloc<Mtx>(), turn_at = f.alloc<Mtx>(), scale = f.alloc<Mtx>();
  Mtx_FromPosRot(g, turn, rot, {});
  Mtx_FromPosRot(g, turn_at, rot, pos);
  DomeMatrices m{f.alloc<Mtx>(), f.alloc<Mtx>(), f.alloc<Mtx>()};
  Mtx_MakeScale(g, scale, radius, radius, radius);
  Mtx_Mul(g, m.upper, scale, turn);
  Mtx_MakeScale(g, scale, radius, lower, radius);
  Mtx_Mul(g, m.lower, scale, turn_at);
  Mtx_MakeScale(g, scale, radius, band, radius);
  Mtx_Mul(g, m.band, scale, turn_at);
  *g_SkyMatrix = *turn_at;
  // The extra band height was multiplied by tilt, so the drop is too; otherwise the band's top
  // ring would no longer line up with the upper part.
  if (looking_up) m.band->m[3][1] = m.band->m[3][1] * tilt;
  return m;
}

void draw_strips(Game g, GeListP list, s32 first, s32 count) {
  GeSky_DrawArrayN(g, list, kGePrimStrip, kSkyVertexType, kSkyStripVertices, count, 0, sky_strip(first).addr());
}
void draw_fan(Game g, GeListP list, s32 array) {
  GeSky_DrawArrayN(g, list, kGePrimFan, kSkyVertexType, kSkyFanVertices, 1, 0, sky_array(array).addr());
}

void sky_backdrop_draw(Game g, ObjectP o) {
  const ObjectP camera = Camera_GetActive(g);
  if (!camera) return;
  sky_block(g);
  const SkyWorkP w = sky_work(o);
  GuestFrame f(g);
  set_lights(g, w, f.alloc<Vec4>(3));
  const DomeMatrices m = dome_matrices(g, f, w, camera->pos.y);
  const s32 n = drawn_rings(w);

  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateFog);
  GeList_Disable(g, list, kGeStateLighting);
  GeSky_FrontFace(g, list, 1);
  GeList_DepthFunc(g, list, 1);  // every fragment passes
  GeList_DepthMask(g, list, 1);  // no depth writes
  GeList_Enable(g, list, kGeStateTexture);
  GeList_TexImage(g, list, 0, 1, 1, 16, *g_SkyTexel);
  GeList_TexMode(g, list, 3, 0, 0, 0);
  GeList_SetMatrix(g, list, 2, m.band);
  // With no depth test or writes, order decides what shows: the band goes first and the other two
  // parts paint over it where they overlap. For n = 5 the band is strip 4, the upper part strips 0
  // to 3 and the lower part strip 5 onwards.
  draw_strips(g, list, n - 1, 1);
  GeList_SetMatrix(g, list, 2, m.upper);
  draw_fan(g, list, kSkyTopFan);
  draw_strips(g, list, 0, n - 1);
  GeList_SetMatrix(g, list, 2, m.lower);
  draw_fan(g, list, kSkyBottomFan);
  draw_strips(g, list, n, kSkyStrips - n);
  GeSky_FrontFace(g, list, 0);

  // Sprites come after the dome, which would otherwise cover them, and before fog is switched back
  // on.
  SkySprites_Draw(g, g_SkySprites.ptr(), Sky_GetSpriteLift(g));
  GeList_Enable(g, ge_current_list(), kGeStateFog);

  // The horizon again, for the world object to call in this frame: world matrices and draws
  // only, in the object sub-list slot.
  ge_slot_push(kGeSlotObjects);
  list = ge_current_list();
  *g_SkyHorizonList = list->writePtr;
  GeList_SetMatrix(g, list, 2, m.band);
  draw_strips(g, list, n - 1, 1);
  GeList_SetMatrix(g, list, 2, m.upper);
  draw_strips(g, list, 0, n - 1);
  GeList_SetMatrix(g, list, 2, m.lower);
  // The skirt stands in for the lower fan and strips here. Its alpha falls to 0 at the bottom
  // edge, and no render state is set in this list, so blending is up to the caller.
  GeSky_DrawArrayN(g, list, kGePrimStrip, kSkyVertexType, kSkyStripVertices, 1, 0, sky_array(kSkySkirt).addr());
  GeList_Ret(g, list);
  ge_slot_pop();
}

}  // namespace

GAME_BODY(Sky_Handler, s32, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kSkyMessages) return 0;
  switch (msg) {
    case MSG_CREATE: sky_backdrop_create(g, o); break;
    case kSkyMsgSetup: setup(g, o); break;
    // The vertex block stays allocated, and sky_block hands it to the next sky object.
    case MSG_DESTROY:
      // Cleared whatever it points to.
      if (*g_SkyObject != 0) *g_SkyObject = 0;
      break;
    case kSkyMsgUpdate: sky_backdrop_update(g, o); break;
    case kSkyMsgDraw: sky_backdrop_draw(g, o); break;
    default: break;
  }
  return 0;
}

// The statics have constructors that set no values: nothing is written.
GAME_BODY(Sky_StaticInit, void, s32 initialise, s32 priority) { (void)initialise, (void)priority; }

GAME_BODY(Sky_GlobalCtor, void) { Sky_StaticInit(g, 1, 0xFFFF); }

GAME_BODY(Sky_ColourMesh, void, s32 horizon_rings) {
  const auto grid = [](s32 r, s32 c) -> u32 { return g_SkyColourGrid[r][c]; };
  const SkyVertexP top = sky_array(kSkyTopFan), bottom = sky_array(kSkyBottomFan), skirt = sky_array(kSkySkirt);
  top[0].colour = grid(0, 0);
  // The skirt's row, held to the grid (a count outside 0 to 8 would read past it).
  const s32 skirt_row = std::clamp(horizon_rings + 1, 1, kSkyRings);
  // Each grid column colours a vertex and its mirror at column 24 - c, matching the symmetric
  // geometry. For c = 3 the strip's even vertices are 6 and 42, which are columns 3 and 21.
  for (s32 c = 0; c < kSkyColourColumns; ++c) {
    top[c + 1].colour = grid(1, c);
    top[kSkyColumns - c].colour = grid(1, c);
    for (s32 s = 0; s < kSkyStrips; ++s) {
      const SkyVertexP strip = sky_strip(s);
      strip[2 * c].colour = grid(s + 1, c);
      strip[48 - 2 * c].colour = grid(s + 1, c);
      strip[2 * c + 1].colour = grid(s + 2, c);
      strip[49 - 2 * c].colour = grid(s + 2, c);
    }
    bottom[c + 1].colour = grid(kSkyRings, c);
    bottom[kSkyColumns - c].colour = grid(kSkyRings, c);
    const u32 horizon = grid(skirt_row, c);
    skirt[2 * c].colour = horizon;
    skirt[48 - 2 * c].colour = horizon;
    skirt[2 * c + 1].colour = horizon & 0x00FFFFFF;
    skirt[49 - 2 * c].colour = horizon & 0x00FFFFFF;
  }
  bottom[0].colour = grid(kSkyColourRows - 1, 0);
}

// The first call allocates and clears the block and fills the global pointers into it; later calls
// return it untouched. Set-up, update and draw call it for that effect and ignore the result,
// because sky_array and sky_strip read the table without a test.
u32 sky_block(Game g) {
  if (*g_SkyBlock != 0) return *g_SkyBlock;
  const u32 block = libc::memalign(g, 16, kSkyBlockBytes).addr();
  if (block == 0) game_fail(g, "no sky block of %u bytes", kSkyBlockBytes);
  guest_fill(block, 0, kSkyBlockBytes, kSkyBlockBytes);
  *g_SkyBlock = block;
  (*g_SkyVertexArrays)[kSkyTopFan] = block + kSkyBlockTopFan;
  (*g_SkyVertexArrays)[kSkyBottomFan] = block + kSkyBlockBottomFan;
  for (s32 s = 0; s < kSkyStrips; ++s)
    (*g_SkyVertexArrays)[kSkyFirstStrip + s] = block + kSkyBlockStrips + static_cast<u32>(s) * kSkyStripBytes;
  (*g_SkyVertexArrays)[kSkySkirt] = block + kSkyBlockSkirt;
  *g_SkySpriteList = block + kSkyBlockSpriteList;
  *g_SkyTexel = block + kSkyBlockTexel;
  *g_SunSamples = block + kSkyBlockSamples;
  // The image's initial data: the fan centres at the poles, the skirt hanging one unit below
  // the horizon ring, the white texel.
  sky_array(kSkyTopFan)->y = 1.0f;
  sky_array(kSkyBottomFan)->y = -1.0f;
  for (s32 k = 0; k < kSkyColumns; ++k) {
    const f32 a = column_angle(k);
    for (s32 j = 0; j < 2; ++j) {
      const SkyVertexP v = sky_array(kSkySkirt) + (2 * k + j);
      // Both skirt rings have radius 1: j = 0 is at height 0 and j = 1 at -1, so column 0 gives
      // (1, 0, 0) and (1, -1, 0).
      v->x = std::cos(a);
      v->y = -static_cast<f32>(j);
      v->z = std::sin(a);
    }
  }
  *Ptr<u32>(*g_SkyTexel) = kSkyTexelColour;
  return block;
}
