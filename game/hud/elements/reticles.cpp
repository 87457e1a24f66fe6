// The special weapons' reticles: the predicted impact point of bombs and dispensers with the
// fall line from the flight direction, the point ahead of the nose of forward-firing weapons,
// and the wide ring around the screen centre. Each drawer tests the selected weapon's class.
#include <cmath>

#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/layer/guest_frame.h"
#include "game/player/camera.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"

namespace {

using namespace hud_elements_k;

// Tested against state_flags together with lock_handles[0]. The bomb reticle lets this bit win
// over kTrackSlotZero when both are set.
constexpr u32 kLockSlotZero = 0x100;
constexpr u32 kTrackSlotZero = 0x1000;
constexpr s32 kReticlesPrimLineStrip = 2;
constexpr s32 kGroupBomb = 67;
constexpr s32 kGroupRingInner = 86;
constexpr s32 kGroupRing = 85;
constexpr s32 kGroupForward = 87;
constexpr s32 kGroupDispenserA = 88;
constexpr s32 kGroupDispenserB = 89;

s8 weapon_class(Game g, HudWorkP work) {
  (void)g;
  // The mask keeps the index at 0 or 1. A null row gives -1, which equals none of the classes the
  // drawers test for, so an empty slot draws no reticle.
  const Ptr<WpnPrmRow> row(g_PlayerAircraft->weapon_rows[work->slot_shown & 1]);
  return row ? static_cast<s8>(row->weapon_class) : s8{-1};
}

// The screen point of a world point relative to the active camera; false when it is behind.
bool project_point(Game g, Vec4P out, Vec4P world) {
  // The view-projection matrix is applied to camera-relative positions, so the camera position is
  // subtracted first. out serves as the working vector and is then projected in place. Without an
  // active camera the world point is used unchanged.
  const ObjectP camera = Camera_GetActive(g);
  if (camera)
    Vec4_Diff(g, out, world, camera.at(&GameObject::pos));
  else
    *out = *world;
  return Hud_ProjectToScreen(g, out, g_ViewProjMatrix.ptr()) != 0;
}

// The store's release velocity: the player's motion per frame as per 1/30 s.
void release_velocity(Game g, Vec4P v) {
  Vec4_MulScalar(g, v, (*g_PlayerTransform).at(&GameObject::rot), 2.0f * *g_ft_invDelta);
  // With w at 0, adding a multiple of this vector to a position leaves the position's w alone,
  // which the dispenser's call to Hud_PredictImpact relies on.
  v->w = 0.0f;
}

// Roll is limited to both sides through fabs, pitch only upward, so a steep negative rot2.x still
// passes. A value exactly on a limit counts as within.
bool attitude_within(f32 roll_limit, f32 pitch_limit) {
  const Vec4 a = (*g_PlayerTransform)->rot2;
  return !(std::fabs(a.z) > roll_limit) && !(a.x > pitch_limit);
}

// The line from the projected flight direction to the reticle point, in the HUD colour.
void fall_line(Game g, HudWorkP work, f32 qx, f32 qy) {
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  Mtx_TransformVec4(g, d, g_PlayerAircraft.ptr().at(&PlayerAircraft::velocity), g_ViewProjMatrix.ptr());
  // The velocity is transformed as a direction, with no camera position subtracted. A z of 0 or
  // less has no point on the screen, so the test has to come before the division by w.
  if (!(d->z > 0.0f)) return;
  // kReticleScaleX is both half width and centre: x/w of -1 gives 0, 0 gives kReticleScaleX and 1
  // gives twice that. The vertical axis has a centre of its own, kReticleY0.
  const f32 x = d->x * kReticleScaleX / d->w + kReticleScaleX;
  const f32 y = d->y * kReticleScaleY / d->w + kReticleY0;
  // The colour is set again here because the bomb reticle may just have drawn its sprites in the
  // warning colour, while the line keeps the element colour.
  Hud_SetColour(g, work->colour);
  const HudVertexP v(FrameMem_Alloc(g, 2 * sizeof(HudVertex), 16));
  v[0] = HudVertex{272, 128, hud_trunc16(x), hud_trunc16(y), 0};
  v[1] = HudVertex{326, 129, hud_trunc16(qx), hud_trunc16(qy), 0};
  GeList_DrawArrayWrap(g, ge_current_list(), kReticlesPrimLineStrip, kHudVertexFormat, 2, 0, v.addr());
}

// Every record of a group as a sprite of the given half sizes around (x, y), one batch.
void group_at(Game g, s32 group, s32 x, s32 y, s32 left, s32 top, s32 right, s32 bottom) {
  const s32 n = hud_group_count(g, group);
  if (n <= 0) return;
  HudSpriteBatch batch(g, n);
  for (s32 i = 0; i < n; ++i) {
    const HudSpriteP r = hud_record(g, group, i);
    if (!r) continue;
    // left, top, right and bottom are distances from the centre. The dispenser's 16, 12, 16, 13
    // make a sprite 32 wide and 25 high. Missing records are skipped, so the batch may hold fewer
    // than n sprites.
    batch.add(r->corner[0].u, r->corner[0].v, x - left, y - top, r->corner[2].u, r->corner[2].v, x + right, y + bottom);
  }
  batch.draw();
}

// A point ahead of the nose at `distance`, projected; false when it is behind.
bool ahead_point(Game g, Vec4P out, f32 distance) {
  GuestFrame f(g);
  const Vec4P ahead = f.alloc<Vec4>();
  *ahead = Vec4{0.0f, 0.0f, distance, 0.0f};
  // The vector's w is 0, so the matrix turns it without moving it. The player's position is added
  // afterwards as a separate step.
  Mtx_TransformVec4(g, ahead, ahead, Player_GetMatrix(g));
  Vec4_Add(g, ahead, ahead, (*g_PlayerTransform).at(&GameObject::pos));
  return project_point(g, out, ahead);
}

// The four mirrored quarters of a ring around (cx, cy): one primitive of eight vertices.
void ring(Game g, s32 group, s32 cx, s32 cy) {
  const HudSpriteP r = hud_record(g, group, 0);
  if (!r) return;
  const HudCorner c0 = r->corner[0], c2 = r->corner[2];
  HudSpriteBatch batch(g, 4);
  // Each quarter runs from an outer corner to the centre, so the signs mirror the texture. Around
  // (240, 136) the upper left quarter covers x 172 to 240, and the upper right one starts at 308
  // and runs back to 240.
  for (const auto& [sx, sy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
    batch.add(c0.u, c0.v, cx + 68 * sx, cy + 68 * sy, c2.u, c2.v, cx, cy);
  batch.draw();
}

}  // namespace

// Returns 0 with the impact point in out, or -1 with out untouched, so callers must test the
// result before reading it. The path has two legs: to the apex, then a fall from there down to
// height.
GAME_BODY(Hud_PredictImpact, s32, Vec4P out, Vec4P position, Vec4P velocity, f32 height) {
  const Vec4 p = *position;
  // Working on a copy leaves the caller's velocity intact. The dispenser reticle passes the same
  // vector to two calls.
  Vec4 v = *velocity;
  if (p.y < height && v.y <= 0.0f) return -1;
  const f32 t1 = v.y / kRiseRate;
  Vec4 apex{p.x + v.x * t1, p.y + v.y * t1, p.z + v.z * t1, p.w + v.w * t1};
  apex.y += std::fabs(t1) * (kFallRate * t1);
  // The second leg starts with no vertical speed, so its drop is kFallRate * t2 * t2 alone.
  v.y = 0.0f;
  // Also keeps the square root below from getting a negative argument.
  if (apex.y < height) return -1;
  // Solves kFallRate * t2 * t2 = apex.y - height. With a drop of 100 and a rate of 4, t2 would be
  // 5, and the subtraction below brings hit.y back to height.
  const f32 t2 = std::sqrt((apex.y - height) / kFallRate);
  Vec4 hit{apex.x + v.x * t2, apex.y, apex.z + v.z * t2, apex.w + v.w * t2};
  hit.y -= kFallRate * t2 * t2;
  *out = hit;
  return 0;
}

// The reticle point comes from one of three sources: the locked object, the tracking angles of
// slot 0, or the predicted impact. A missing impact or an attitude outside the limits hides the
// reticle in all three cases.
GAME_BODY(Hud_DrawBombReticle, void, HudWorkP work) {
  const s8 cls = weapon_class(g, work);
  if (cls != 0 && cls != 3 && cls != 10) return;
  const s32 n = frame_mem_items(hud_group_count(g, kGroupBomb), 2 * sizeof(HudVertex),
                                "Hud_DrawBombReticle: the bomb group's sprites");
  u32 colour = work->colour;
  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  const Vec4P impact = f.alloc<Vec4>();
  const Vec4P q = f.alloc<Vec4>();
  release_velocity(g, v);
  const s32 row = Wpn_SlotWeaponRow(g, Config_CurrentAircraft(g, hud_config()), Config_GetByte333(g, hud_config()));
  // The range test guards the table index: row 10 reads kBoost[0] and row 29 reads kBoost[19].
  // Rows outside that range get a boost of 0.
  const f32 boost = 2.0f * (row >= 10 && row < 30 ? kBoost[static_cast<size_t>(row - 10)] : 0.0f);
  Wpn_PointAlong(g, v, v, boost);
  const PlayerAircraft& b = *g_PlayerAircraft;
  if (Hud_PredictImpact(g, impact, (*g_PlayerTransform).at(&GameObject::pos), v, b.ground_height) == -1) return;
  if (!attitude_within(kBombRoll, kBombPitch)) return;

  const ObjectP slot0 = Obj_FromHandle(g, g_ObjectTable.ptr(), b.lock_handles[0]);
  if ((b.state_flags & kLockSlotZero) && slot0) {
    project_point(g, q, slot0.at(&GameObject::pos));
    colour = kHudColourWarning;
  } else if (!(b.state_flags & kLockSlotZero) && (b.state_flags & kTrackSlotZero) && slot0) {
    const MtxP m = f.alloc<Mtx>();
    const MtxP step = f.alloc<Mtx>();
    const MtxP product = f.alloc<Mtx>();
    // Combines pitch, yaw, the player's matrix and the view-projection matrix in that order. The
    // results alternate between m and product, so no multiplication writes over one of its own
    // operands.
    Mtx_RotX(g, m, -b.reticle_pitch[0]);
    Mtx_RotY(g, step, b.reticle_yaw[0]);
    Mtx_Mul(g, product, m, step);
    Mtx_Mul(g, m, product, Player_GetMatrix(g));
    Mtx_Mul(g, product, m, g_ViewProjMatrix.ptr());
    *q = Vec4{0.0f, 0.0f, kReticleLockZ, kReticleLockW};
    Mtx_TransformVec4(g, q, q, product);
    // A direction behind the view ends the whole drawer, so the fall line is left out as well.
    if (!(q->z > 0.0f)) return;
    *q = Vec4{q->x * kReticleScaleX / q->w + kReticleX0, q->y * kReticleScaleY / q->w + kReticleY0b, 0.0f, 0.0f};
  } else {
    project_point(g, q, impact);
  }

  // The centre is truncated once and the offsets are whole numbers, so each sprite stays exactly
  // 40 by 40 pixels.
  const s32 qx = hud_trunc(q->x), qy = hud_trunc(q->y);
  if (n > 0) {
    const HudVertexP vx(FrameMem_Alloc(g, static_cast<u32>(2 * n) * sizeof(HudVertex), 16));
    for (s32 i = 0; i < n; ++i) {
      const HudSpriteP r = hud_record(g, kGroupBomb, i);
      vx[2 * i] = HudVertex{r->corner[0].u, r->corner[0].v, static_cast<s16>(qx - 20), static_cast<s16>(qy - 20), 0};
      vx[2 * i + 1] =
          HudVertex{r->corner[2].u, r->corner[2].v, static_cast<s16>(qx + 20), static_cast<s16>(qy + 20), 0};
    }
    Hud_SetColour(g, colour);
    GeList_DrawArrayMulti(g, ge_current_list(), kHudPrimSprites, kHudVertexFormat, 2, n, 0, vx.addr());
  }
  // Reached even when the group has no sprites. It takes the untruncated point and truncates it
  // itself.
  fall_line(g, work, q->x, q->y);
}

// Predicts two impacts with one velocity: from the player's position and from a position shifted
// along rot by kDispenserLag. If either has no impact, neither mark nor the line is drawn.
GAME_BODY(Hud_DrawDispenserReticle, void, HudWorkP work) {
  if (weapon_class(g, work) != 11) return;
  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  const Vec4P p2 = f.alloc<Vec4>();
  const Vec4P i1 = f.alloc<Vec4>();
  const Vec4P i2 = f.alloc<Vec4>();
  const Vec4P q = f.alloc<Vec4>();
  const ObjectP player = *g_PlayerTransform;
  release_velocity(g, v);
  Vec4_MulScalar(g, p2, player.at(&GameObject::rot), kDispenserLag);
  Vec4_Add(g, p2, p2, player.at(&GameObject::pos));
  const f32 h = g_PlayerAircraft->ground_height;
  if (Hud_PredictImpact(g, i1, player.at(&GameObject::pos), v, h) == -1) return;
  if (Hud_PredictImpact(g, i2, p2, v, h) == -1) return;
  if (!attitude_within(kDispenserRoll, kDispenserPitch)) return;
  Hud_SetColour(g, work->colour);
  const bool first = project_point(g, q, i1);
  // q is reused for the second impact, so the first point has to be saved for the fall line.
  const f32 qx = q->x, qy = q->y;
  if (first) group_at(g, kGroupDispenserA, hud_trunc(qx), hud_trunc(qy), 16, 12, 16, 13);
  if (project_point(g, q, i2)) group_at(g, kGroupDispenserB, hud_trunc(q->x), hud_trunc(q->y), 12, 8, 12, 9);
  fall_line(g, work, qx, qy);
}

GAME_BODY(Hud_DrawForwardReticle, void, HudWorkP work) {
  if (weapon_class(g, work) != 12) return;
  GuestFrame f(g);
  const Vec4P q = f.alloc<Vec4>();
  if (!ahead_point(g, q, kForwardClass12)) return;
  Hud_SetColour(g, work->colour);
  group_at(g, kGroupForward, hud_trunc(q->x), hud_trunc(q->y), 18, 18, 18, 18);
}

GAME_BODY(Hud_DrawForwardMark, void, HudWorkP work) {
  if (weapon_class(g, work) != 7) return;
  GuestFrame f(g);
  const Vec4P q = f.alloc<Vec4>();
  if (!ahead_point(g, q, kForwardClass7)) return;
  Hud_SetColour(g, work->colour);
  const s32 x = hud_trunc(q->x), y = hud_trunc(q->y);
  HudSpriteBatch batch(g, 1);
  // 36 by 36 texels on 36 by 36 pixels, so the mark is drawn at its own size.
  batch.add(451, 369, x - 18, y - 18, 487, 405, x + 18, y + 18);
  batch.draw();
}

GAME_BODY(Hud_DrawWideRing, void, HudWorkP work) {
  if (weapon_class(g, work) != 2 || (work->flags & kHudInstrumentsHidden)) return;
  // The offsets are subtracted from the screen centre, so both rings move together with the other
  // shifted instruments.
  const s32 cx = 240 - work->offset_x, cy = 136 - work->offset_y;
  Hud_SetColour(g, work->colour);
  ring(g, kGroupRing, cx, cy);
  // The inner ring is added on top of the outer one, with the same centre and size, while there is
  // an aim target.
  if (Wpn_HasAimTarget(g) != 0) ring(g, kGroupRingInner, cx, cy);
}
