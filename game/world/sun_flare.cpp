// The sun: a camera-facing disc of three layers in the 3-D scene, a glare square and a lens
// flare of eight sprites on the screen. How much of the sun is hidden is measured: each frame
// that draws the glare has the GE copy the 16 × 16 frame-buffer pixels around the sun into one
// of two sample tables, and the next update counts the samples whose stencil bit is set.
#include <algorithm>
#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/sky.h"
#include "game/world/stage.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

// Places the sun from the stage's angles and the camera's altitude, then draws it in two passes,
// each on its own message to SunFlare_Handler. Creation fills the work block with pointers into
// the stage environment or the defaults, and the later steps read their settings through them. The
// update stores the blend, visibility, edge fade and hidden share, so both passes show the state
// of the last update. The disc pass works from the angles in rot2, the screen pass from the pixel
// position in pos and the axis in rot. The glare's read-back closes a loop: its samples dim the
// glare and flare of later frames.
constexpr u32 kSunObjectFlags = 0x80020;
constexpr u32 kSunSubtype = 4;
constexpr u32 kRenderFlagOptionalPart = 0x400;
// In a 5551 pixel the top bit is alpha, which is where the GE keeps the stencil, so a copied pixel
// carries its stencil bit here.
constexpr u16 kStencilBit = 0x8000;
constexpr s32 kStencilKeep = 0;
constexpr s32 kStencilReplace = 2;
// Must describe SkyVertex as draw_disc fills it: two u16 texture coordinates, a packed colour,
// three f32.
constexpr u32 kSunVertexType = 0x19E;
constexpr s32 kGePrimFanSun = 5;
constexpr s32 kPixelFormat5551 = 1;
constexpr s32 kFrameRowPixels = 512;
constexpr s32 kSampleSide = 16;

// Pairs hold the high-altitude value first, so t = 1 gives pair[0] and t = 0 gives pair[1]. The
// pair (8, 2) at t = 0.25 gives 2 + 6 × 0.25 = 3.5.
f32 sun_flare_pair_at(Ptr<f32> pair, f32 t) { return pair[1] + (pair[0] - pair[1]) * t; }
// A colour set (RGB high, RGB low) at t, with the alpha given.
Vec4 colour_at(Ptr<f32> set, f32 t, f32 alpha) {
  return Vec4{set[3] + (set[0] - set[3]) * t, set[4] + (set[1] - set[4]) * t, set[5] + (set[2] - set[5]) * t, alpha};
}
Vec4 times(Vec4 a, const Vec4& b) { return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
Vec4 scaled(Vec4 v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }
void scale_channel(Vec4& v, s32 c, f32 k) {
  if (c == 0) v.x *= k;
  if (c == 1) v.y *= k;
  if (c == 2) v.z *= k;
  if (c == 3) v.w *= k;
}

// The two tables lie back to back, two bytes a sample; table must be 0 or 1, which callers ensure
// with & 1.
Ptr<u16> samples(s32 table) { return Ptr<u16>(*g_SunSamples + static_cast<u32>(table) * kSunSampleCount * 2); }

// The fade over the 32 pixels around one screen edge: 0 from 17 pixels outside, 1 from 16
// inside.
f32 edge_fade(s32 p, s32 far_edge) {
  // With far_edge 480, p = 463 still gives full strength, 464 gives 32 ramp steps, 495 gives one
  // and 496 gives 0. On the near side -16 gives no steps and 15 gives 31.
  if (p <= -17) return 0.0f;
  if (p <= 15) return static_cast<f32>(p + 16) * kSunEdgeRamp;
  if (p <= far_edge - 16 - 1) return kSunUnit;
  if (p <= far_edge + 15) return static_cast<f32>(far_edge + 16 - p) * kSunEdgeRamp;
  return 0.0f;
}

// ---- create ----------------------------------------------------------------------------

void sun_flare_create(Game g, ObjectP o) {
  Obj_SetSubtype(g, o, kSunSubtype);
  Obj_SetModelKind(g, o, 0);
  Obj_SetFlags(g, o, kSunObjectFlags);
  const SunFlareWorkP w = sun_work(o);
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    const auto f = [env](u32 offset) { return Ptr<f32>(env + offset); };
    w->azimuth = f(offsetof(StageEnv, sun_azimuth));
    w->disc_colours = f(offsetof(StageEnv, sun_disc_colours));
    w->glow = f(offsetof(StageEnv, sun_glow));
    w->disc_size = f(offsetof(StageEnv, sun_disc_size));
    w->elevation = f(offsetof(StageEnv, sun_elevation));
    w->glare_colours = f(offsetof(StageEnv, glare_colours));
    // The six glare floats take 24 bytes, so in the environment block this pointer lands on
    // sea_colour at +720.
    w->glare_spare = f(offsetof(StageEnv, glare_colours) + 24);
    w->altitude_band = f(offsetof(StageEnv, altitude_band));
    w->glare_size = f(offsetof(StageEnv, glare_size));
    w->flare_colours = f(offsetof(StageEnv, flare_colours));
    w->flare_tint = f(offsetof(StageEnv, flare_tint));
    w->flare_size = f(offsetof(StageEnv, flare_size));
    w->part_flags = Ptr<u32>(env + offsetof(StageEnv, sun_part_flags));
    w->sun_flags = Ptr<u32>(env + offsetof(StageEnv, sun_flags));
  } else {
    const Ptr<SunDefaults> d = g_SunDefaults.ptr();
    const auto f = [](auto field) { return Ptr<f32>(field.addr()); };
    w->azimuth = d.at(&SunDefaults::azimuth);
    w->disc_colours = f(d.at(&SunDefaults::disc_colours));
    w->glow = f(d.at(&SunDefaults::glow));
    w->disc_size = f(d.at(&SunDefaults::disc_size));
    w->elevation = f(d.at(&SunDefaults::elevation));
    w->glare_colours = f(d.at(&SunDefaults::glare_colours));
    w->glare_spare = f(d.at(&SunDefaults::glare_spare));
    w->altitude_band = f(d.at(&SunDefaults::altitude_band));
    w->glare_size = f(d.at(&SunDefaults::glare_size));
    w->sun_flags = d.at(&SunDefaults::sun_flags);
    // No default in the game: zeros (a black flare, the optional part off).
    const Ptr<f32> none(g_SkyNoData.addr);
    w->flare_colours = none;
    w->flare_tint = none;
    w->flare_size = none;
    w->part_flags = Ptr<u32>(none.addr());
  }
  const auto texture = [&](Ptr<char[16]> name) {
    return static_cast<u16>(Model_GetResByName(g, o, Ptr<const char>(name.addr())));
  };
  w->disc_texture = texture(k_SunDiscTextureName.ptr());
  w->glow_texture = texture(k_SunGlowTextureName.ptr());
  w->glare_texture = texture(k_SunGlareTextureName.ptr());
  w->flare_texture = texture(k_SunFlareTextureName.ptr());
  // Without a glow texture the outer layers reuse the disc's, as draw_disc gives up when either
  // handle is 0.
  if (w->glow_texture == 0) w->glow_texture = w->disc_texture;
  *g_SkySpriteLift = 0.0f;
  // Keeps draw_screen_parts from drawing until an update has projected the sun.
  w->visible = 0;
  w->sample_table = 0;
  w->edge_fade = 0.0f;
  w->hidden = 0.0f;
  // Moves bit 0 of the part flags onto the render flag: 1 << 10 is 0x400.
  Gfx_SetRenderFlags(g, g_Gfx.ptr(), (*w->part_flags & 1) << 10, kRenderFlagOptionalPart);
  sky_block(g);
  // Clears both tables, so samples not yet taken count as unhidden sun.
  guest_fill(*g_SunSamples, 0, 2 * kSunSampleCount * 2, 2 * kSunSampleCount * 2);
}

// ---- update ----------------------------------------------------------------------------

void sun_flare_update(Game g, ObjectP o) {
  const ObjectP camera = Camera_GetActive(g);
  // Without a camera the values of the last update stay in force for the drawing.
  if (!camera) return;
  const SunFlareWorkP w = sun_work(o);
  sky_block(g);
  u32 set = 0;
  // Both tables are counted, so the hidden share is spread over the last two read-backs and
  // changes in two steps rather than one.
  for (s32 table : {static_cast<s32>(w->sample_table), 1 - w->sample_table})
    for (u32 i = 0; i < kSunSampleCount; ++i)
      if (samples(table & 1)[static_cast<s32>(i)] & kStencilBit) ++set;
  w->hidden = static_cast<f32>(set) * kSunOcclusionScale;

  f32 a = camera->pos.y;
  // The band is brought to the camera's units and the altitude clamped to it, which keeps t from 0
  // to 1. With ends at 0 and 1000, a camera at 250 gives 0.25 and one at 1400 gives 1.
  const f32 lo = w->altitude_band[0] * kSunAltitudeScale, hi = w->altitude_band[1] * kSunAltitudeScale;
  if (hi < a) a = hi;
  if (a < lo) a = lo;
  // A band whose ends are equal gives 0 rather than 0 / 0.
  const f32 t = hi - lo != 0.0f ? (a - lo) / (hi - lo) : 0.0f;
  w->blend = t;

  const f32 e = ((kSunUnit - t) * w->elevation[1] + t * w->elevation[0]) * kSunAngleUnit;
  const f32 h = *w->azimuth * kSunAngleUnit;
  // Azimuth 0 at elevation 0 points along +x, and a quarter turn of azimuth points along -z. This
  // world position lasts only until the projection below.
  o->pos.x = std::cos(h) * std::cos(e) * kSunRange;
  o->pos.y = std::sin(e) * kSunRange;
  o->pos.z = -std::cos(e) * std::sin(h) * kSunRange;
  *g_SkySpriteLift = std::sin(e) * g_Gfx->fogFar;
  // Keeps azimuth and elevation for draw_disc, since pos is about to stop being a direction.
  o->rot2 = Vec4{0.0f, h, e, 0.0f};

  // Projects pos in place: from here on it holds screen pixels, which the edge fade, the glare and
  // the flare all read.
  w->visible = static_cast<s8>(Overlay_WorldToScreen(g, o.at(&GameObject::pos)));
  if (w->visible == 0) return;
  const s32 sx = static_cast<s16>(alx_trunc_w_s(o->pos.x));
  const s32 sy = static_cast<s16>(alx_trunc_w_s(o->pos.y));
  // The two fades multiply, so a sun near a corner is dimmed by both edges.
  w->edge_fade = edge_fade(sy, 272) * edge_fade(sx, 480);
  GuestFrame f(g);
  const Ptr<Vec4> centre = f.alloc<Vec4>();
  *centre = Vec4{kSunScreenCentre[0], kSunScreenCentre[1], 0.0f, 0.0f};
  // The vector from the sun to the screen centre, along which draw_flare strings its sprites.
  Vec4_Subtract(g, o.at(&GameObject::rot), centre, o.at(&GameObject::pos));
}

// ---- the disc --------------------------------------------------------------------------

// The preset of layer or sprite k: the frame's built list after the current byte, or the
// preset list after the byte taken on entry.
void select_preset(Game g, SunFlareWorkP w, s32 entry, s32 k) {
  // The built path reads the current byte afresh and ignores entry; the preset path counts from
  // entry, so entry 4 with k = 2 calls preset 7.
  const GfxStateP gfx = g_Gfx.ptr();
  if ((*w->sun_flags & kSunFlagPresets) == 0) {
    Gfx_BuildAndCallList(g, gfx, Gfx_GetFlagByte(g, gfx) + k);
  } else {
    Gfx_CallPresetList(g, gfx, entry + k + 1);
  }
}

void draw_disc(Game g, ObjectP o) {
  const SunFlareWorkP w = sun_work(o);
  if ((*w->sun_flags & kSunFlagDisc) == 0 || w->disc_texture == 0 || w->glow_texture == 0) return;
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 t = w->blend;
  const f32 glow = sun_flare_pair_at(w->glow, t);
  const f32 size = sun_flare_pair_at(w->disc_size, t);
  const Vec4 colour = colour_at(w->disc_colours, t, kSunAlpha);
  const f32 far = gfx->fogFar;
  // Size and distance share the factor far × kSunDiscDistance, so the disc looks equally large
  // whatever the far plane is.
  const f32 half = size * far * kSunDiscDistance * kSunSizeA * kSunSizeB;
  const f32 distance = far * kSunDiscDistance;

  // The billboard: facing the view, placed at the sun direction times the distance.
  GuestFrame f(g);
  const MtxP b = f.alloc<Mtx>(), turn = f.alloc<Mtx>();
  const Ptr<Vec4> up = f.alloc<Vec4>(), row = f.alloc<Vec4>(3);
  *up = Vec4{0.0f, kSunUnit, 0.0f, 0.0f};
  // The order matters: the side vector comes from up and forward, then the billboard's own up from
  // forward and that normalised side.
  row[2] = g_ViewState->forward;
  Vec3_Cross(g, row, up, row + 2);
  Vec4_Normalize(g, row, row);
  Vec3_Cross(g, row + 1, row + 2, row);
  Vec4_Normalize(g, row + 1, row + 1);
  const Ptr<Vec4> at = f.alloc<Vec4>();
  *at = Vec4{distance, 0.0f, 0.0f, 0.0f};
  // A point on +x turned by rot2 gives the same direction the update computed, here at the disc's
  // distance.
  Mtx_FromPosRot(g, turn, o.at(&GameObject::rot2), {});
  Mtx_TransformVec4(g, at, at, turn);
  const Vec4 rows[4] = {row[0], row[1], row[2], *at};
  for (s32 r = 0; r < 4; ++r) {
    b->m[r][0] = rows[r].x;
    b->m[r][1] = rows[r].y;
    b->m[r][2] = rows[r].z;
    b->m[r][3] = rows[r].w;
  }

  const f32 layer_scale[3] = {1.0f, 2.0f, kSunHaloScale};
  const Ptr<Vec4> c = f.alloc<Vec4>();
  u32 blocks[3];
  for (s32 k = 0; k < 3; ++k) {
    *c = k == 0 ? colour : k == 1 ? scaled(colour, glow) : scaled(scaled(colour, glow), kSunAlpha);
    const u32 packed = Color_PackRgba(g, c);
    const f32 s = half * layer_scale[k];
    // The display list refers to these vertices by address and the GE may read them after this
    // function returns, so they come from frame memory and not from the GuestFrame.
    const SkyVertexP v(FrameMem_Alloc(g, 4 * sizeof(SkyVertex), 16));
    const struct {
      u16 u, v;
      f32 x, y;
    } corners[4] = {{0, 0, -s, s}, {0, 0x7FFF, -s, -s}, {0x7FFF, 0x7FFF, s, -s}, {0x7FFF, 0, s, s}};
    for (s32 i = 0; i < 4; ++i) v[i] = SkyVertex{corners[i].u, corners[i].v, packed, corners[i].x, corners[i].y, 0.0f};
    blocks[k] = v.addr();
  }

  GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateCull);
  // The disc must leave the stencil bits alone: a set bit counts as hidden sun, and the sun would
  // otherwise dim itself.
  GeList_Disable(g, list, kGeStateStencilTest);
  GeList_StencilOp(g, list, kStencilKeep, kStencilKeep, kStencilKeep);
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  list = ge_current_list();
  GeList_SetMatrix(g, list, 2, b);
  // GE command 0x44 sets the viewport's depth scale and 0x47 its depth centre, so the layers get
  // fixed depths of their own from kSunDepth.
  GeList_PutWord(g, list, 0x44000000 | ge_float24(kSunDepth[0]));
  const s32 entry = Gfx_GetFlagByte(g, gfx);
  for (s32 k = 0; k < 3; ++k) {
    select_preset(g, w, entry, k);
    // The third layer binds nothing and draws with the glow texture still bound.
    if (k < 2) Gfx_BindTexture(g, gfx, k == 0 ? w->disc_texture : w->glow_texture, 0);
    list = ge_current_list();
    GeList_PutWord(g, list, 0x47000000 | ge_float24(kSunDepth[k + 1]));
    SunFlare_DrawArray(g, list, kGePrimFanSun, kSunVertexType, 4, 0, blocks[k]);
  }
  const s32 restore = (*w->sun_flags & kSunFlagPresets) == 0 ? Gfx_GetFlagByte(g, gfx) : entry;
  Gfx_CallPresetList(g, gfx, restore);
  list = ge_current_list();
  // Puts back the depth range, culling and stencil state, which would otherwise carry over into
  // whatever is drawn next.
  Gfx_SetDepthRange(g, list, 0, -12);
  GeList_Enable(g, list, kGeStateStencilTest);
  GeList_Enable(g, list, kGeStateCull);
  GeList_StencilOp(g, list, kStencilKeep, kStencilKeep, kStencilReplace);
}

// ---- glare and flare -------------------------------------------------------------------

void draw_glare(Game g, ObjectP o, const Vec4& fade) {
  const SunFlareWorkP w = sun_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  // u and v are the screen axes turned by kGlareAngle. The four quads meet at the sun and form a
  // square of side 2d; at angle 0 with d = 10, quad 1 has the corners (10, 0), (10, 10) and (0,
  // 10).
  const f32 c = std::cos(kGlareAngle), s = std::sin(kGlareAngle);
  const f32 ux = c, uy = s, vx = -s, vy = c;
  const f32 d = sun_flare_pair_at(w->glare_size, w->blend);
  const f32 e = kGlareExtent;
  // Corners 1 to 3 of each quad (corner 0 is the sun), and the texture coordinates of 0 to 3.
  const f32 corners[4][3][2] = {
      {{d * vx, d * vy}, {d * (vx - ux), d * (vy - uy)}, {-d * ux, -d * uy}},
      {{d * ux, d * uy}, {d * (ux + vx), d * (uy + vy)}, {d * vx, d * vy}},
      {{-d * vx, -d * vy}, {d * (ux - vx), d * (uy - vy)}, {d * ux, d * uy}},
      {{-d * ux, -d * uy}, {d * (-vx - ux), d * (-vy - uy)}, {-d * vx, -d * vy}},
  };
  // The texture holds a quarter of the glare with the sun at (e, 0). Alternate quads run through
  // it in the opposite order, which mirrors it so that shared edges match.
  const f32 uvs[2][4][2] = {{{e, 0}, {e, e}, {0, e}, {0, 0}}, {{e, 0}, {0, 0}, {0, e}, {e, e}}};
  const Vec4 colour = times(colour_at(w->glare_colours, w->blend, kSunAlpha), fade);

  // The read-back of the frame buffer being drawn around the sun, kept inside the screen.
  const s32 bx = std::clamp(alx_trunc_w_s(o->pos.x) - 8, 0, 464);
  // The limits are 480 - 16 and 272 - 16. A sun at y = 270 gives 262, held to 256, so near an edge
  // the block is no longer centred on the sun.
  const s32 by = std::clamp(alx_trunc_w_s(o->pos.y) - 8, 0, 256);
  const u32 source = os::sceGeEdramGetAddr(g) + (*g_gfxBufferIndex == 1 ? kVramFrameBuffer1 : 0);
  // Emitted ahead of the glare's own quads, so the samples show the frame without them.
  SunFlare_CopyImage(g, ge_current_list(), kPixelFormat5551, bx, by, kSampleSide, kSampleSide, kFrameRowPixels, source,
                     0, 0, kSampleSide, samples(w->sample_table & 1).addr());
  // The next read-back goes to the other table and replaces the older samples.
  w->sample_table = static_cast<s8>(1 - w->sample_table);

  Gfx_ApplyMaterial(g, gfx, 3, 8);
  Gfx_BindTexture(g, gfx, w->glare_texture, 0);
  Gfx_SetTexWrap(g, gfx, 1);
  const s32 p = Gfx_GetFlagByte(g, gfx);
  // The same choice select_preset makes for k = 0.
  if ((*w->sun_flags & kSunFlagPresets) == 0) {
    Gfx_BuildAndCallList(g, gfx, p);
  } else {
    Gfx_CallPresetList(g, gfx, p + 1);
  }
  GuestFrame f(g);
  const Ptr<Vec4> points = f.alloc<Vec4>(4), colours = f.alloc<Vec4>(4), tex = f.alloc<Vec4>(4);
  const Vec4 at = o->pos;
  for (s32 q = 0; q < 4; ++q) {
    points[0] = Vec4{at.x, at.y, at.z, at.w};
    for (s32 i = 1; i < 4; ++i) points[i] = Vec4{corners[q][i - 1][0] + at.x, corners[q][i - 1][1] + at.y, at.z, at.w};
    for (s32 i = 0; i < 4; ++i) {
      colours[i] = colour;
      tex[i] = Vec4{uvs[q & 1][i][0], uvs[q & 1][i][1], 0.0f, 0.0f};
    }
    Sprite_DrawFan2D(g, gfx, 4, points, colours, tex);
  }
  Gfx_CallPresetList(g, gfx, p);
}

void draw_flare(Game g, ObjectP o, const Vec4& fade) {
  const SunFlareWorkP w = sun_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 tint = sun_flare_pair_at(w->flare_tint, w->blend);
  const f32 r0 = sun_flare_pair_at(w->flare_size, w->blend);
  const Vec4 colour = times(colour_at(w->flare_colours, w->blend, kSunAlpha), fade);
  Gfx_ApplyMaterial(g, gfx, 3, 8);
  Gfx_BindTexture(g, gfx, w->flare_texture, 0);
  GuestFrame f(g);
  const Ptr<f32> uv = f.alloc<f32>(4), rect = f.alloc<f32>(4);
  uv[0] = 0.0f, uv[1] = 0.0f, uv[2] = kFlareExtent, uv[3] = kFlareExtent;
  const Ptr<Vec4> c = f.alloc<Vec4>();
  const s32 p = Gfx_GetFlagByte(g, gfx);
  const Vec4 sun = o->pos, axis = o->rot;
  for (s32 i = 0; i < kFlareSprites; ++i) {
    // A position of 0 is the sun, 1 the screen centre and 2 the sun mirrored through it: with the
    // sun at x = 100 and the centre at 240, 2 gives 380.
    const f32 cx = sun.x + kFlarePos[i] * axis.x, cy = sun.y + kFlarePos[i] * axis.y;
    const f32 r = r0 * kFlareSize[i];
    rect[0] = cx - r, rect[1] = cy + r, rect[2] = cx + r, rect[3] = cy - r;
    // Intensity scales alpha as well as the colour. A channel listed twice for a sprite is tinted
    // twice.
    Vec4 sprite = scaled(colour, kFlareIntensity[i]);
    // A channel outside red to alpha names nothing of the colour: it is skipped.
    for (s32 ch : kFlareChannels[i])
      if (ch >= 0 && ch <= 3) scale_channel(sprite, ch, tint);
    *c = sprite;
    select_preset(g, w, p, i);
    Sprite_DrawRotated(g, gfx, rect, c, uv, kGlareAngle + kFlareTurn);
  }
  Gfx_CallPresetList(g, gfx, p);
}

void draw_screen_parts(Game g, ObjectP o) {
  const SunFlareWorkP w = sun_work(o);
  // Tests the edge fade alone, not the hidden share: a fully hidden sun must still reach
  // draw_glare, whose read-back is what lets the hidden share fall again.
  if (w->visible == 0 || w->edge_fade < kSunMinFade) return;
  // Faded by the edges and by the hidden part, over all four components.
  const f32 k = w->edge_fade * (kSunUnit - w->hidden);
  const Vec4 fade{k, k, k, k};
  if ((*w->sun_flags & kSunFlagGlare) != 0 && w->glare_texture != 0) draw_glare(g, o, fade);
  if ((*w->sun_flags & kSunFlagFlare) != 0 && w->disc_texture != 0) draw_flare(g, o, fade);
}

}  // namespace

// Creation has to come first, since the other messages follow the pointers it stores.
GAME_BODY(SunFlare_Handler, void, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kSunMessages) return;
  switch (msg) {
    case MSG_CREATE: sun_flare_create(g, o); break;
    case kSunMsgUpdate: sun_flare_update(g, o); break;
    case kSunMsgDisc: draw_disc(g, o); break;
    case kSunMsgFlare: draw_screen_parts(g, o); break;
    default: break;
  }
}

GAME_BODY(SunFlare_DrawArray, void, GeListP list, s32 prim, u32 vtype, s32 count, u32 indices, u32 vertices) {
  GeList_DrawArray(g, list, prim, vtype, count, indices, vertices);
}

// Only queues the copy; dst is filled when the GE runs the list, not on return.
GAME_BODY(SunFlare_CopyImage, void, GeListP list, s32 format, s32 sx, s32 sy, s32 width, s32 height, s32 src_width,
          u32 src, s32 dx, s32 dy, s32 dst_width, u32 dst) {
  GeList_EmitCopyImage(g, list, format, sx, sy, width, height, src_width, src, dx, dy, dst_width, dst);
}
