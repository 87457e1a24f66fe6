// The HUD's attitude and aim: the pitch ladder (strips cut at the window and turned with the
// roll, and the anchors of its numbers), the altitude and speed readouts, the gun-sight point
// and the pipper with its range fan.
#include "game/hud/hud_draw.h"
#include "game/layer/guest_frame.h"
#include "game/world/world_helpers.h"

namespace {

using namespace hud_k;

constexpr s32 kGroupLadderWindow = 6;
constexpr s32 kGroupLadder = 11;
constexpr s32 kGroupAltitude = 24;
constexpr s32 kGroupSpeed = 23;
constexpr s32 kGroupPipper = 66;
constexpr s32 kRungs = 19;
// Tied to kLadderPixelsPerDegree: 5 degrees at 4.8 pixels make 24. Change one without the other
// and the numbers drift off the drawn rungs as the nose moves.
constexpr s32 kRungSpacing = 24;
// Hand-over bit in ability_flags: Hud_UpdateGunSight sets it once gun_sight holds a fresh point,
// and Hud_DrawGunPipper draws only while it is set.
constexpr u32 kGunSightValid = 0x80;
constexpr u32 kGunSightTarget = 0x20000000;

bool hud_attitude_hidden(HudWorkP work) { return (work->flags & kHudInstrumentsHidden) != 0; }

// Vertices in frame memory drawn with one VADDR and one PRIM of the given primitive.
void draw_vertices(Game g, HudVertexP v, u32 prim, u32 count) {
  const GeListP list = ge_current_list();
  // The base word carries the upper address bits and has to precede the VADDR word, which holds
  // only the low 24. No vertex type is emitted here, so the list must already be set for the
  // HudVertex layout.
  GeList_PutWord(g, list, ge_base_word(v.addr()));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(v.addr()));
  GeList_PutWord(g, list, 0x04000000 | prim << 16 | count);
}

// The pair (-ox, -oy) the readouts pass as their offset.
Ptr<s16> negated_offset(GuestFrame& f, HudWorkP work) {
  // The pair lives in the caller's frame, so f must stay alive until the draw call that takes the
  // pointer has returned.
  const Ptr<s16> offset = f.alloc<s16>(2);
  offset[0] = static_cast<s16>(-work->offset_x);
  offset[1] = static_cast<s16>(-work->offset_y);
  return offset;
}

}  // namespace

GAME_BODY(Hud_DrawPitchLadder, void, HudWorkP work) {
  if (hud_attitude_hidden(work)) return;
  const HudSpriteP window = hud_record(g, kGroupLadderWindow, 0);
  if (!window) return;
  const f32 win_top = window->corner[0].y, win_bottom = window->corner[2].y;
  const f32 w = window->corner[2].x - window->corner[0].x;
  const f32 h = win_bottom - win_top;
  const f32 cx = window->corner[0].x + w / kLadderCentre, cy = win_top + h / kLadderCentre;
  const ObjectP player = *g_PlayerTransform;
  const f32 roll = player->rot2.z;
  // Cut to whole pixels once, so strips and numbers shift by the same amount: 10.5 degrees give
  // 50.4, hence 50. A positive pitch moves the ladder down the screen.
  const s32 pitch = hud_trunc(player->rot2.x / kLadderDegree * kLadderPixelsPerDegree);
  const f32 P = static_cast<f32>(pitch);
  const s32 ox = work->offset_x, oy = work->offset_y;

  GuestFrame f(g);
  const MtxP roll_matrix = f.alloc<Mtx>();
  const MtxP step = f.alloc<Mtx>();
  const MtxP product = f.alloc<Mtx>();
  const Vec4P corner = f.alloc<Vec4>();
  // Moves the window's centre to the origin, turns by the roll and moves back, so the ladder
  // pivots about the window and not the screen corner. The operands stand in the order they are
  // applied.
  Mtx_MakeTranslation(g, roll_matrix, -cx, -cy, 0.0f);
  Mtx_RotZ(g, step, roll);
  Mtx_Mul(g, product, roll_matrix, step);
  Mtx_MakeTranslation(g, step, cx, cy, 0.0f);
  Mtx_Mul(g, roll_matrix, product, step);

  Hud_SetColour(g, work->colour);
  for (s32 r = 6; r <= 9; ++r) {
    const HudSpriteP strip = hud_record(g, kGroupLadder, r);
    if (!strip) continue;
    const HudCorner c[4] = {strip->corner[0], strip->corner[1], strip->corner[2], strip->corner[3]};
    // Drops strips wholly outside the window. What remains overlaps it, and a strip of zero height
    // that passes lies strictly inside, so the divisions by H below are not reached for it.
    if (!(win_top < P + c[2].y && P + c[0].y < win_bottom)) continue;
    const f32 top = P + c[0].y;
    const f32 H = c[2].y - c[0].y;
    // Fractions of the strip cut off at the window's edges. With 32 of 128 pixels above the
    // window, ftop is 0.25, and a strip 128 texels high starts 32 texels further down, so the
    // picture is cropped rather than squeezed.
    const f32 ftop = win_top < top ? 0.0f : (win_top - top) / H;
    const f32 fbot = top + H < win_bottom ? kLadderWhole : kLadderWhole - (top + H - win_bottom) / H;
    const f32 top_edge = std::max(top, win_top), bottom_edge = std::min(top + H, win_bottom);
    const s32 T = c[2].v - c[0].v;
    const s32 v_top = c[0].v + hud_trunc(static_cast<f32>(T) * ftop);
    const s32 v_bottom = c[0].v + hud_trunc(static_cast<f32>(T) * fbot);
    // Taken from frame memory, not from the GuestFrame, because the display list stores just the
    // address and may be read after this function returns.
    const HudVertexP v(FrameMem_Alloc(g, 4 * sizeof(HudVertex), 16));
    for (s32 i = 0; i < 4; ++i) {
      const bool upper = i < 2;
      *corner = Vec4{c[i].x, upper ? top_edge : bottom_edge, 0.0f, kLadderWhole};
      // The cut was made in upright coordinates and is turned afterwards, so the window's edges
      // roll with the ladder. The HUD offset is subtracted after the turn to stay unrotated.
      Mtx_TransformVec4(g, corner, corner, roll_matrix);
      v[i].u = c[i].u;
      v[i].v = static_cast<s16>(upper ? v_top : v_bottom);
      v[i].x = static_cast<s16>(hud_trunc(corner->x) - ox);
      v[i].y = static_cast<s16>(hud_trunc(corner->y) - oy);
    }
    draw_vertices(g, v, kHudPrimFan, 4);
  }

  // The numbers' anchors: the ladder's keyframe matrix with the roll in place of its angle.
  const Ptr<PitchLabelTable> table = g_PitchLabelTable.ptr();
  // Emptied before the key lookup, so leaving at that point does not keep anchors from an earlier
  // frame.
  table->count = 0;
  const u32 pack = g_HudLayoutPack.addr;
  const u32 key = Hud_LookupSpriteEntry(g, g_HudLayoutPack.ptr(), kGroupLadder, 0);
  if (!key) return;  // a layout without the ladder's keyframe places no numbers
  // The layout pack doubles as the override record, and its angle is in radians, so the roll goes
  // in unconverted. The flag must be cleared again at the end, or the roll would stay in force for
  // later users of the pack.
  Hud_SetFloat28(g, pack, roll);
  Hud_SetFlagBits(g, pack, kOverrideAngle, 1);
  const MtxP mt = f.alloc<Mtx>();
  // The same key at both ends means there is nothing to interpolate.
  Hud_KeyframeMatrix(g, pack, mt, key, key, 0);
  const Vec4P source = f.alloc<Vec4>();
  // Places one number pair per rung. For the run with direction -1 and step 5, k = 2 lies 48
  // pixels above the record's own place and stores 15; the last, k = 18, stores 95, which fits the
  // s8.
  const auto run = [&](s32 left_rec, s32 right_rec, s32 rungs, s32 direction, s32 value_step) {
    const HudSpriteP left = hud_record(g, kGroupLadder, left_rec);
    const HudSpriteP right = hud_record(g, kGroupLadder, right_rec);
    if (!left || !right) return;
    for (s32 k = 0; k < rungs; ++k) {
      const f32 y = P + static_cast<f32>(direction * kRungSpacing * k);
      const f32 at = y + left->corner[0].y;
      // The left record's top decides for both sides, so a pair is kept or dropped together; the
      // anchors themselves use the records' bottom edges.
      if (!(win_top <= at && at <= win_bottom)) continue;
      const u8 n = table->count;
      if (n >= kPitchLabels) continue;  // the table holds seven
      *source = Vec4{left->corner[0].x, left->corner[2].y + y, 0.0f, kLadderWhole};
      Hud_TransformOffsetPoint(g, table.at(&PitchLabelTable::left).begin() + n, source, {}, mt);
      *source = Vec4{right->corner[0].x, right->corner[2].y + y, 0.0f, kLadderWhole};
      Hud_TransformOffsetPoint(g, table.at(&PitchLabelTable::right).begin() + n, source, {}, mt);
      table->values[n] = static_cast<s8>(value_step * (k + 1));
      table->count = static_cast<u8>(n + 1);
    }
  };
  // Order matters once seven entries are taken: later runs lose out. The last call, with direction
  // and step 0, adds the single zero line.
  run(2, 3, kRungs, -1, 5);
  run(4, 5, kRungs, 1, -5);
  run(0, 1, 1, 0, 0);
  Hud_SetFlagBits(g, pack, kOverrideAngle, 0);
}

GAME_BODY(Hud_DrawAltitudeValue, void, HudWorkP work) {
  if (hud_attitude_hidden(work)) return;
  GuestFrame f(g);
  Hud_DrawNumber(g, kGroupAltitude, work->altitude, work->colour, 0, 0, negated_offset(f, work));
}

GAME_BODY(Hud_DrawSpeedValue, void, HudWorkP work) {
  if (hud_attitude_hidden(work)) return;
  GuestFrame f(g);
  Hud_DrawNumber(g, kGroupSpeed, work->speed, work->colour, 2, 0, negated_offset(f, work));
}

GAME_BODY(Hud_UpdateGunSight, void, HudWorkP work, ObjectP target) {
  const Ptr<PlayerAircraft> flight = g_PlayerAircraft.ptr();
  // Cleared first, so every early return below leaves the pipper off. This must run before
  // Hud_DrawGunPipper in a frame.
  flight->ability_flags &= ~kGunSightValid;
  if (hud_attitude_hidden(work) || (*g_PlayerTransform)->draw_record == 0 || Config_GetByte340(g, hud_config()) != 0 ||
      !target)
    return;
  // Written as a negated test so that a NaN distance is refused too; a target exactly at the range
  // passes.
  if (!(target->player_distance <= static_cast<f32>(flight->target_range))) return;
  if (!(target->frame_flags & kGunSightTarget)) return;

  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  const MtxP step = f.alloc<Mtx>();
  const MtxP product = f.alloc<Mtx>();
  // Applies the reticle's pitch, then its yaw, then the player's matrix and the view projection,
  // taking a point 1000 units along the aim into clip space.
  Mtx_RotX(g, m, -flight->reticle_pitch[4]);
  Mtx_RotY(g, step, flight->reticle_yaw[4]);
  Mtx_Mul(g, product, m, step);
  Mtx_Mul(g, m, product, Player_GetMatrix(g));
  Mtx_Mul(g, product, m, g_ViewProjMatrix.ptr());
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{0.0f, 0.0f, kGunPointZ, kGunPointW};
  Mtx_TransformVec4(g, p, p, product);
  if (!(p->z > 0.0f)) return;
  work->gun_sight = *p;
  flight->ability_flags |= kGunSightValid;
}

GAME_BODY(Hud_DrawGunPipper, void, HudWorkP work, ObjectP target) {
  if (!(g_PlayerAircraft->ability_flags & kGunSightValid)) return;
  const Vec4 s = work->gun_sight;
  // Perspective divide, then scaling to the screen: x = 125 with w = 500 gives 0.25 * 240 + 240 =
  // 300. The negative y scale turns upward clip y into downward screen y.
  const f32 k = kPipperW / s.w;
  const f32 X = s.x * kPipperScaleX * k + kPipperX0;
  const f32 Y = s.y * kPipperScaleY * k + kPipperY0;
  const s32 ox = work->offset_x, oy = work->offset_y;
  Hud_SetColour(g, work->colour);

  if (const HudSpriteP rec = hud_record(g, kGroupPipper, 0)) {
    const HudCorner c0 = rec->corner[0], c2 = rec->corner[2];
    HudSpriteBatch batch(g, 1);
    batch.add(c0.u, c0.v, hud_trunc(c0.x + X + kPipperShift) - ox, hud_trunc(c0.y + Y + kPipperShift) - oy, c2.u, c2.v,
              hud_trunc(c2.x + X + kPipperShift) - ox, hud_trunc(c2.y + Y + kPipperShift) - oy);
    batch.draw();
  }

  // The pipper needs no target, but the fan needs its distance.
  if (!target) return;
  // The fan's rim grows with the distance: 16 segments at the gun range (and for a range of 0).
  const s32 range = g_PlayerAircraft->target_range;
  // Multiplying before the integer division keeps the fraction: distance 500 at range 2000 gives 4
  // segments and 6 vertices. The clamp caps count at 18, the length of g_HudFanTable; with n = 0
  // the two vertices form no triangle.
  s32 n = range == 0 ? kFanSegments : hud_trunc(target->player_distance) * kFanSegments / range;
  n = std::clamp(n, 0, kFanSegments);
  const s32 count = n + 2;
  const HudVertexP v(FrameMem_Alloc(g, count * static_cast<s32>(sizeof(HudVertex)), 16));
  const s32 x = hud_trunc(X), y = hud_trunc(Y);
  for (s32 i = 0; i < count; ++i) {
    const s32 dx = g_HudFanTable[i][0], dy = g_HudFanTable[i][1];
    // Texel and screen position move by the same dx and dy, so the fan uncovers its picture at one
    // texel per pixel without stretching it.
    v[i].u = static_cast<s16>(188 + dx);
    v[i].v = static_cast<s16>(148 + dy);
    v[i].x = static_cast<s16>(x + dx + 10 - ox);
    v[i].y = static_cast<s16>(y + dy + 10 - oy);
  }
  draw_vertices(g, v, kHudPrimFan, static_cast<u32>(count));
}
