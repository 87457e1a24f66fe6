// The HUD's drawing primitives: layout lookups, the colour register and its cache, colour
// fading, icons and text placed by layout records, projection to the screen, the matrix of a
// keyframed layout sprite and the radar's off-scale edge marker.
#include "game/hud/hud_draw.h"
#include "game/layer/guest_frame.h"
#include "game/world/world_helpers.h"

namespace {

// What text placement takes from a record: the font size, the spacing and the point.
struct TextPlace {
  u8 font;
  s8 spacing;
  s16 x, y;
};
// Corners 0 and 2 are read as opposite corners of the record's box. Their height gives the font
// size. With align 1 the text point moves in from corner 0's x by the box width over
// kCentreDivisor; other values keep corner 0's x.
TextPlace text_place(HudSpriteP rec, u8 align, Ptr<const s16> offset) {
  const HudCorner c0 = rec->corner[0], c2 = rec->corner[2];
  TextPlace p{};
  p.font = static_cast<u8>(alx_trunc_wu_s(c2.y - c0.y) - hud_k::kFontHeightLess);
  // The stored spacing is one less than the one drawn, so a record with -1 gets 0.
  p.spacing = static_cast<s8>(rec->spacing + 1);
  f32 x = align == 1 ? c0.x + (c2.x - c0.x) / hud_k::kCentreDivisor : c0.x;
  f32 y = c0.y;
  // The offset is added before truncation, so the corner's fraction still counts: 10.6 with an
  // offset of -20 is -9.4 and becomes -9, where truncating first would give -10. A null offset
  // leaves the point at the record's own place.
  if (offset) {
    x += static_cast<f32>(offset[0]);
    y += static_cast<f32>(offset[1]);
  }
  p.x = hud_trunc16(x);
  p.y = hud_trunc16(y);
  return p;
}

}  // namespace

// ---- layout -------------------------------------------------------------------------------

GAME_BODY(ResPack_GetKeyCount, s32, ResPackViewP pack, s32 group) {
  // The pack address is tested first, so that no entry is read from a pack without data. The -1
  // keeps "no such group" apart from a group that has 0 keys.
  if (pack->pack == 0 || group < 0 || group >= pack->entryCount) return -1;
  return static_cast<s32>(respack_entry(pack, group)->keyCount);
}

// A negative index gives 0 as an index past the end does.
GAME_BODY(Hud_LookupSpriteEntry, u32, ResPackViewP pack, s32 group, s32 index) {
  const s32 sprites = ResPack_FindEntry(g, pack, group);
  const s32 keys = ResPack_GetKeyCount(g, pack, group);
  // Both -1 results have to be caught here: cast to unsigned below, a sprite count of -1 would
  // move the address back by one part.
  if (sprites == -1 || keys == -1 || index < 0 || index >= keys) return 0;
  // A group's keyframes lie behind its sprite parts. With 3 sprites, index 2 is at the pack's
  // address plus the entry's offset, 3 parts and 2 keyframes.
  return pack->pack + respack_entry(pack, group)->offset + kResPackPartBytes * static_cast<u32>(sprites) +
         sizeof(HudKeyframe) * static_cast<u32>(index);
}

// ---- colour -------------------------------------------------------------------------------

GAME_BODY(Hud_SetColour, void, u32 colour) {
  // Skipping the command is right only while the cache matches the colour last put on the list.
  // Code that changes the list's colour by another way has to be followed by Hud_ForceColour.
  if (colour == *g_HudColourCache) return;
  *g_HudColourCache = colour;
  GeList_SetColor(g, ge_current_list(), colour);
}

// Emits the command even when the cache already holds this colour, because after a foreign colour
// change a matching cache says nothing about the list.
GAME_BODY(Hud_ForceColour, void, u32 colour) {
  *g_HudColourCache = colour;
  GeList_SetColor(g, ge_current_list(), colour);
}

// Scales the four bytes separately, the top one included, and drops fractions. In the loop a
// factor of 0.5 turns 0xFF804020 into 0x7F402010. Factors from kFullColour upwards return the
// colour unchanged, so it is not brightened past its own value.
GAME_BODY(Color_Scale, u32, u32 colour, f32 factor) {
  if (static_cast<f64>(factor) >= hud_k::kFullColour) return colour;
  u32 out = 0;
  for (u32 shift = 0; shift < 32; shift += 8) {
    const f32 product = static_cast<f32>((colour >> shift) & 0xFF) * factor;
    out |= (alx_trunc_wu_s(product) & 0xFF) << shift;
  }
  return out;
}

// ---- icons and text -----------------------------------------------------------------------

// An icon outside the table draws nothing.
GAME_BODY(Hud_DrawIcon, void, Ptr<const s16> position, u32 colour, s32 icon) {
  if (icon < 0 || icon >= kHudIcons) return;
  Hud_SetColour(g, colour);
  const s32 u = g_HudIconUV[icon][0], v = g_HudIconUV[icon][1];
  const s32 x = position[0], y = position[1];
  // A sprite primitive takes two vertices, its opposite corners. They are allocated from frame
  // memory because the draw call is handed their address.
  const HudVertexP vx(FrameMem_Alloc(g, 2 * sizeof(HudVertex), 16));
  vx[0].u = static_cast<s16>(u);
  vx[0].v = static_cast<s16>(v);
  // The position is an anchor inside the icon, not its corner: (100, 50) covers x 76 to 107 and y
  // 44 to 57. These 31 by 13 pixels equal the texture rectangle, so changing one size without the
  // other would stretch the icon.
  vx[0].x = static_cast<s16>(x - 24);
  vx[0].y = static_cast<s16>(y - 6);
  vx[1].u = static_cast<s16>(u + 31);
  vx[1].v = static_cast<s16>(v + 13);
  vx[1].x = static_cast<s16>(x + 7);
  vx[1].y = static_cast<s16>(y + 7);
  GeList_DrawArrayWrap(g, ge_current_list(), kHudPrimSprites, kHudVertexFormat, 2, 0, vx.addr());
}

// A record the layout does not have places no text.
GAME_BODY(Hud_DrawString, void, s32 group, Ptr<const char> text, u32 colour, u8 align, s32 record,
          Ptr<const s16> offset, u8 flag) {
  const HudSpriteP rec = hud_record(g, group, record);
  if (!rec) return;
  const TextPlace p = text_place(rec, align, offset);
  Text_DrawString(g, g_FontSvc.addr, p.font, text, p.spacing, p.x, p.y, flag, align, colour);
  Hud_ForceColour(g, colour);  // the text layer leaves its own colour on the list
}

// Places an integer by the same record rules as Hud_DrawString. It also has to force the colour
// afterwards, since the text call goes past the cache.
GAME_BODY(Hud_DrawNumber, void, s32 group, s32 number, u32 colour, u8 align, s32 record, Ptr<const s16> offset) {
  const HudSpriteP rec = hud_record(g, group, record);
  if (!rec) return;
  const TextPlace p = text_place(rec, align, offset);
  Text_DrawGlyphRun(g, g_FontSvc.addr, p.font, number, static_cast<u8>(p.spacing), p.x, p.y, align, colour);
  Hud_ForceColour(g, colour);
}

GAME_BODY(Hud_MeasureText, s32, s32 group, s32 record, Ptr<const char> text) {
  const HudSpriteP rec = hud_record(g, group, record);
  if (!rec) return 0;
  // Only the font size is taken from the placement, so the alignment and offset passed here do not
  // affect the width.
  return Text_MeasureWidth(g, g_FontSvc.addr, text_place(rec, 0, {}).font, text);
}

// ---- geometry -----------------------------------------------------------------------------

GAME_BODY(Hud_ProjectToScreen, s32, Vec4P point, MtxP matrix) {
  // The caller's w is overwritten and the transform works in place, so the point is changed even
  // when the result is 0.
  point->w = hud_k::kProjectW;
  Mtx_TransformVec4(g, point, point, matrix);
  // Written as a negated comparison so that a NaN depth is refused too. The point then holds
  // transformed coordinates, not screen ones.
  if (!(point->z > 0.0f)) return 0;
  // This is the perspective divide. A point with transformed x and y of 0 lands on (kProjectX,
  // kProjectY0); z and w keep their transformed values.
  const f32 s = hud_k::kProjectW / point->w;
  point->x = point->x * hud_k::kProjectX * s + hud_k::kProjectX;
  point->y = point->y * hud_k::kProjectY * s + hud_k::kProjectY0;
  return 1;
}

// The sum is built in a local copy, so the destination may be the same vector as the source or the
// offset. The w parts are added as well; an offset meant as a pure shift needs w = 0. A null
// offset or matrix skips that step.
GAME_BODY(Hud_TransformOffsetPoint, void, Vec4P destination, Vec4P source, Vec4P offset, MtxP matrix) {
  Vec4 v = *source;
  if (offset) {
    const Vec4 o = *offset;
    v = Vec4{v.x + o.x, v.y + o.y, v.z + o.z, v.w + o.w};
  }
  *destination = v;
  if (matrix) Mtx_TransformVec4(g, destination, destination, matrix);
}

// Both differences are taken from key 0, so their signs cancel: keys at 10 and 20 with frame 15
// give -5 / -10 = 0.5. The result is not clamped, and frame 25 gives 1.5. Equal key frames return
// a constant instead of dividing by zero.
GAME_BODY(Hud_KeyframeFraction, f32, u32 key0, u32 key1, s32 frame) {
  const s32 f0 = HudKeyframeP(key0)->frame, f1 = HudKeyframeP(key1)->frame;
  if (f0 == f1) return hud_k::kKeyFractionSame;
  return static_cast<f32>(f0 - frame) / static_cast<f32>(f0 - f1);
}

GAME_BODY(Hud_Lerp, f32, f32 a, f32 b, f32 t) { return b * t + a * (hud_k::kLerpWhole - t); }

// With row vectors: the pivot to the origin, scale, rotate, back, then to the position.
GAME_BODY(Hud_KeyframeMatrix, void, u32 override_record, MtxP matrix, u32 key0, u32 key1, s32 frame) {
  GuestFrame f(g);
  const MtxP step = f.alloc<Mtx>();
  const MtxP product = f.alloc<Mtx>();
  const HudKeyframeP k0(key0), k1(key1);
  const HudOverrideP ov(override_record);
  // Multiplies the next step on the right, which applies it after the earlier ones. The product
  // goes through its own scratch matrix so that the multiplication does not overwrite an operand
  // it is reading.
  const auto then = [&](MtxP by) {
    Mtx_Mul(g, product, matrix, by);
    *matrix = *product;
  };

  const f32 t = Hud_KeyframeFraction(g, key0, key1, frame);
  const f32 px = Hud_Lerp(g, k0->pivot_x, k1->pivot_x, t);
  const f32 py = Hud_Lerp(g, k0->pivot_y, k1->pivot_y, t);
  Mtx_MakeTranslation(g, matrix, -px, -py, 0.0f);

  // The override's scale wins over the keys. Otherwise key 1's flags decide whether the scale is
  // interpolated or key 1's value holds for the whole interval.
  f32 sx = k1->scale_x, sy = k1->scale_y;
  if (ov->flags & kOverrideScale) {
    sx = ov->scale_x;
    sy = ov->scale_y;
  } else if (k1->flags & kKeyScale) {
    sx = Hud_Lerp(g, k0->scale_x, k1->scale_x, t);
    sy = Hud_Lerp(g, k0->scale_y, k1->scale_y, t);
  }
  Mtx_MakeScale(g, step, sx, sy, hud_k::kKeyScaleZ);
  then(step);

  f32 angle;
  // An override angle is used as stored, while key angles are first multiplied by kKeyAngleUnit.
  if (ov->flags & kOverrideAngle) {
    angle = ov->angle;
  } else {
    const f32 a = (k1->flags & kKeyRotation) ? Hud_Lerp(g, k0->angle, k1->angle, t) : k1->angle;
    angle = a * hud_k::kKeyAngleUnit;
  }
  Mtx_RotZ(g, step, angle);
  then(step);

  // Undoes the first translation, so scaling and rotation leave the pivot in place. With pivot
  // (10, 0), scale 2, no rotation and position (100, 50), the point (12, 0) goes to (2, 0), (4,
  // 0), (14, 0) and (114, 50).
  Mtx_MakeTranslation(g, step, Hud_Lerp(g, k0->pivot_x, k1->pivot_x, t), Hud_Lerp(g, k0->pivot_y, k1->pivot_y, t),
                      0.0f);
  then(step);

  f32 x = k1->pos_x, y = k1->pos_y;
  if (k1->flags & kKeyPosition) {
    x = Hud_Lerp(g, k0->pos_x, k1->pos_x, t);
    y = Hud_Lerp(g, k0->pos_y, k1->pos_y, t);
  }
  Mtx_MakeTranslation(g, step, x, y, 0.0f);
  then(step);
}

// Bits outside the mask keep their value: clearing 0x04 in 0x05 leaves 0x01.
GAME_BODY(Hud_SetFlagBits, void, u32 record, u8 bits, s32 set) {
  const HudOverrideP r(record);
  r->flags = set ? static_cast<u8>(r->flags | bits) : static_cast<u8>(r->flags & ~bits);
}

// The stored angle takes effect in Hud_KeyframeMatrix only while kOverrideAngle is set in the same
// record, which this call does not do.
GAME_BODY(Hud_SetFloat28, void, u32 record, f32 value) { HudOverrideP(record)->angle = value; }

// ---- the radar's edge marker ----------------------------------------------------------------

GAME_BODY(Radar_DrawEdgeMarker, void, ObjectP object, s32 half_width, s32 half_height, f32 sin_a, f32 cos_a, u32 colour,
          s32 centre_y, s32 centre_x) {
  const ObjectP player = *g_PlayerTransform;
  const s32 dx = hud_trunc(object->pos.x - player->pos.x);
  const s32 dz = hud_trunc(object->pos.z - player->pos.z);
  const s32 rx = hud_trunc(static_cast<f32>(dz) * sin_a + static_cast<f32>(dx) * cos_a);
  const s32 ry = hud_trunc(static_cast<f32>(dz) * cos_a - static_cast<f32>(dx) * sin_a);
  const s32 ax = rx < 0 ? -rx : rx, ay = ry < 0 ? -ry : ry;
  s32 x, y;
  // The longer rotated axis picks the edge, and the shorter one slides the marker along it by
  // their ratio. With rx 200, ry -50, half sizes 40 and 30 and the centre at x 100, y 80, the
  // marker is at x 140, y 72. The strict comparison also keeps the divisor above zero.
  if (ay < ax) {
    y = hud_trunc(static_cast<f32>(centre_y) +
                  static_cast<f32>(half_height) * (static_cast<f32>(ry) / static_cast<f32>(ax)));
    x = rx < 0 ? centre_x - half_width : centre_x + half_width;
  } else if (ax < ay) {
    x = hud_trunc(static_cast<f32>(centre_x) +
                  static_cast<f32>(half_width) * (static_cast<f32>(rx) / static_cast<f32>(ay)));
    y = ry < 0 ? centre_y - half_height : centre_y + half_height;
  } else {
    return;  // on a diagonal of the rotated frame, or at the player's own position
  }
  Hud_SetColour(g, colour);
  HudSpriteBatch batch(g, 1);
  batch.add(210, 202, x - 2, y - 2, 213, 205, x + 1, y + 1);
  batch.draw();
}
