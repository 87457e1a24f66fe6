// The target indicators: the markers of the lock slots, the light that shows the player's
// attitude matching the locked target's, the target's kind icon, number, names and tag, the
// arrow toward a point outside the view, and the multiplayer roster of player icons.
#include <cmath>

#include "game/engine/resources/res_registry.h"
#include "game/gfx/view/view.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/layer/guest_frame.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"

namespace {

using namespace hud_elements_k;

constexpr s8 kTargetsPlayModeMultiplayer = 2;
constexpr u32 kTargetsMarkedUnit = 0x1000;
constexpr u32 kTargetsMissionTarget = 0x400;
// The same bit of state_flags that the bomb reticle tests as its slot 0 lock.
constexpr u32 kAlignEnabled = 0x100;
constexpr s32 kGroupAlign = 15;
constexpr s32 kGroupNumber = 21;
constexpr s32 kGroupName = 25;
constexpr s32 kGroupKindIcon = 26;
constexpr s32 kGroupLockMarked = 63;
constexpr s32 kGroupLock = 65;
constexpr s32 kGroupRoster = 101;
constexpr s32 kIconFrame = 44;
constexpr s32 kIconHighlight = 45;
constexpr s32 kIconSubstitute = 46;
constexpr s32 kRosterRowShift = 18;
constexpr s32 kRosterMax = 16;  // positions of one row; a session has at most 16 players

// The result may be null when a handle has no object, and the callers test for that before using
// it.
ObjectP targets_object_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
ObjectP locked_target(Game g) { return targets_object_of(g, g_PlayerAircraft->target_handle); }

// The icon table's entry i, or null without the table.
Ptr<HudIconEntry> icon_entry(Game g, s32 i) {
  const u32 table = Res_GetById(g, kHudIconResource);
  if (!table) return {};
  // Entries are 4 bytes each after a 4-byte header: entry 4 starts at byte 20 and entry 44 at byte
  // 180. The index is not checked here, so callers must pass a valid one.
  return Ptr<HudIconEntry>(table + 4 + 4 * static_cast<u32>(i));
}

// The sprite of a record with both corners shifted by (dx, dy), positions truncated.
void shifted_sprite(Game g, HudSpriteP r, f32 dx, f32 dy) {
  const HudCorner c0 = r->corner[0], c2 = r->corner[2];
  HudSpriteBatch batch(g, 1);
  // The shift is added before truncating, so fractions carry over: 10.6 moved by 0.6 lands on 11,
  // not 10.
  batch.add(c0.u, c0.v, hud_trunc(c0.x + dx), hud_trunc(c0.y + dy), c2.u, c2.v, hud_trunc(c2.x + dx),
            hud_trunc(c2.y + dy));
  batch.draw();
}

// An angle difference wrapped once into the turn around 0.
f32 wrap_once(f32 d) {
  // One correction is enough while both angles come from the same turn, since their difference is
  // then less than a full turn either way.
  if (d > kAlignWrapAbove) d -= kAlignTurn;
  if (d < kAlignWrapBelow) d += kAlignTurn;
  return d;
}

// Angle 0 points straight down the screen and a quarter turn points right: q = 100 at a quarter
// turn gives x = 340 and y = 136. This matches the atan2(x, y) in Hud_DrawDirectionArrow.
s16 arrow_x(f32 q, f32 a) { return static_cast<s16>(240 + hud_trunc(q * std::sin(a))); }
s16 arrow_y(f32 q, f32 a) { return static_cast<s16>(136 + hud_trunc(q * std::cos(a) * kArrowVertical)); }

}  // namespace

// Each marker is placed from its slot's stored pitch and yaw, not from the object's position. The
// object only has to exist, and its flags choose between the two marker groups.
GAME_BODY(Hud_DrawLockMarkers, void, HudWorkP work) {
  (void)work;
  const PlayerAircraft& b = *g_PlayerAircraft;
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  const MtxP step = f.alloc<Mtx>();
  const MtxP product = f.alloc<Mtx>();
  const Vec4P p = f.alloc<Vec4>();
  for (s32 e = 0; e < 4; ++e) {
    if (!(b.state_flags & kLockSlotMasks[e])) continue;
    const ObjectP obj = targets_object_of(g, b.lock_handles[e]);
    if (!obj) continue;
    const HudSpriteP r = hud_record(g, (obj->frame_flags & kTargetsMarkedUnit) ? kGroupLockMarked : kGroupLock, 0);
    if (!r) continue;
    // The three matrices are allocated once before the loop and refilled for each slot. The order
    // is pitch, yaw, player matrix, then view-projection.
    Mtx_RotX(g, m, -b.reticle_pitch[e]);
    Mtx_RotY(g, step, b.reticle_yaw[e]);
    Mtx_Mul(g, product, m, step);
    Mtx_Mul(g, m, product, Player_GetMatrix(g));
    Mtx_Mul(g, product, m, g_ViewProjMatrix.ptr());
    *p = Vec4{0.0f, 0.0f, kLockPointZ, kLockPointW};
    Mtx_TransformVec4(g, p, p, product);
    // Skips this slot and goes on with the next. The test comes before the divisions by w.
    if (!(p->z > 0.0f)) continue;
    // The projected value is a shift added to the record's own corners, so the layout still sets
    // the marker's size and base position.
    shifted_sprite(g, r, p->x * kLockScaleX / p->w + kLockX0, p->y * kLockScaleY / p->w + kLockY0);
  }
}

GAME_BODY(Hud_DrawAlignIndicator, void, HudWorkP work) {
  if ((work->flags & kHudInstrumentsHidden) || !(g_PlayerAircraft->state_flags & kAlignEnabled)) return;
  const ObjectP target = locked_target(g);
  if (!target) return;
  const Vec4 t = target->rot2, o = (*g_PlayerTransform)->rot2;
  // Without the wrap, two nearly equal angles on either side of the turn's seam would look almost
  // a full turn apart. Only rot2.x and rot2.y are compared; the z angle plays no part.
  const f32 pitch = wrap_once(t.x - o.x), yaw = wrap_once(t.y - o.y);
  const auto inside = [](f32 d) { return kAlignLow < d && d < kAlignHigh; };
  if (!inside(pitch) || !inside(yaw)) return;
  const HudSpriteP r = hud_record(g, kGroupAlign, 0);
  if (!r) return;
  HudSpriteBatch batch(g, 1);
  batch.add(r, work->offset_x, work->offset_y);
  batch.draw();
}

GAME_BODY(Hud_DrawTargetKindIcon, void, HudWorkP work) {
  const ObjectP target = locked_target(g);
  if (!target || Config_GetByte340(g, hud_config()) > 0) return;
  const s32 k = hud_unit(target)->icon;
  // A negative icon marks a unit without one. It has to be tested before the index is built, or it
  // would reach into the entries before 4.
  if (k < 0) return;
  // Unit icons start at entry 4, so icon 0 reads entry 4. The roster adds the same 4.
  const Ptr<HudIconEntry> entry = icon_entry(g, 4 + k);
  const HudSpriteP r = hud_record(g, kGroupKindIcon, 0);
  if (!entry || !r) return;
  Gfx_BindTexture(g, g_Gfx.ptr(), work->mission_texture2, 0);
  Hud_SetColour(g, work->colour);
  const s32 u = entry->u, v = entry->v;
  HudSpriteBatch batch(g, 1);
  // The source is a 32 by 32 cell of the bound texture, fitted to whatever rectangle the layout
  // record gives.
  batch.add(u, v, hud_trunc(r->corner[0].x), hud_trunc(r->corner[0].y), u + 32, v + 32, hud_trunc(r->corner[2].x),
            hud_trunc(r->corner[2].y));
  batch.draw();
}

GAME_BODY(Hud_DrawTargetInfo, void, HudWorkP work) {
  const ObjectP target = locked_target(g);
  if (!target || Config_GetByte340(g, hud_config()) > 0) return;
  const Ptr<HudUnitView> unit = hud_unit(target);
  Hud_DrawNumber(g, kGroupNumber, unit->number, work->colour, 0, 0, {});
  if (unit->name) Hud_DrawString(g, kGroupName, unit->name, work->colour, 0, 0, {}, 0);
  if (unit->second_line) {
    GuestFrame f(g);
    // The offset is two s16 values in guest memory, x then y. Both name lines use the same layout
    // group, so this offset is what separates them.
    const Ptr<s16> offset = f.alloc<s16>(2);
    offset[0] = kTargetSecondLine[0];
    offset[1] = kTargetSecondLine[1];
    Hud_DrawString(g, kGroupName, unit->second_line, work->colour, 0, 0, offset, 0);
  }
  if (!(target->frame_flags & kTargetsMissionTarget)) return;
  // The tag borrows the position of the name's first record and is moved down or up by
  // kTargetTag[1]; its x stays that of the name.
  const HudSpriteP r = hud_record(g, kGroupName, 0);
  if (!r) return;
  Text_DrawLocalizedAt(g, g_FontSvc.addr, 204, hud_trunc16(r->corner[0].x),
                       static_cast<s16>(hud_trunc(r->corner[0].y) + kTargetTag[1]), kHudColourWarning);
}

// Finds how far the point lies from the view's forward axis and in which screen direction, then
// draws one triangle or three chevrons that way. Nothing is drawn inside the central cone or
// without a camera.
GAME_BODY(Hud_DrawDirectionArrow, void, HudWorkP work, Vec4P point, u32 colour, u8 triple) {
  (void)work;
  if (Config_GetByte340(g, hud_config()) >= 1) return;
  const ObjectP camera = Camera_GetActive(g);
  if (!camera) return;
  GuestFrame fr(g);
  const Vec4P d = fr.alloc<Vec4>();
  const Vec4P f = fr.alloc<Vec4>();
  const Vec4P r = fr.alloc<Vec4>();
  const Vec4P up = fr.alloc<Vec4>();
  Vec4_Diff(g, d, point, camera.at(&GameObject::pos));
  *f = g_ViewState->forward;
  Vec3_Normalize(g, f, f);
  *up = g_ViewState->up;
  Vec3_Cross(g, r, f, up);
  Vec3_Normalize(g, r, r);
  // Splits the camera-relative vector into view axes. The up component is negated because screen y
  // grows downward.
  const f32 x = Vec3_Dot(g, d, r), y = -Vec3_Dot(g, d, up), z = Vec3_Dot(g, d, f);
  const f32 s = std::sqrt(x * x + y * y);
  f32 theta = 0.0f, off;
  // The point lies exactly on the forward axis and has no sideways direction. Ahead gives 0 and
  // ends at the cone test; behind gives a half turn, and theta 0 makes the arrow point down.
  if (s == 0.0f) {
    off = z < 0.0f ? kArrowPi : 0.0f;
  } else {
    theta = std::atan2(x, y);
    off = std::atan2(s, z);
  }
  if (off < kArrowCone) return;

  // The length grows in proportion to the angle off the axis: a point at a quarter turn gets half
  // the length of one directly behind.
  f32 R = off * kArrowRadius / kArrowPi / kArrowRadiusDivisor * kArrowVertical;
  const f32 step = R / kArrowSteps;
  const s32 triangles = triple ? 3 : 1;
  const Ptr<HudPointVertex> v(FrameMem_Alloc(g, static_cast<u32>(3 * triangles) * sizeof(HudPointVertex), 16));
  Hud_SetColour(g, colour);
  const GeListP list = ge_current_list();
  for (s32 i = 0; i < triangles; ++i) {
    const Ptr<HudPointVertex> t = v + 3 * i;
    // The tip must be written before base is computed, because the triple case lowers R there.
    // Each chevron's tip then sits at the radius where the previous one had its base.
    t[0] = HudPointVertex{arrow_x(R + kArrowBase, theta), arrow_y(R + kArrowBase, theta), 0};
    // One triangle has its base on the base circle; the chevrons step their bases inward.
    const f32 base = triple ? (R -= step) + kArrowBase : kArrowBase;
    t[1] = HudPointVertex{arrow_x(base, theta - kArrowHalfAngle), arrow_y(base, theta - kArrowHalfAngle), 0};
    t[2] = HudPointVertex{arrow_x(base, theta + kArrowHalfAngle), arrow_y(base, theta + kArrowHalfAngle), 0};
    GeList_DrawArrayWrap(g, list, kHudPrimFan, kHudPointVertexFormat, 3, 0, t.addr());
  }
  // The triangles used a different vertex format, so the HUD's own vertex type is put back into
  // the list for what is drawn after them.
  GeList_PutWord(g, list, kHudVertexType);
}

GAME_BODY(Hud_DrawMatchRoster, void, HudWorkP work) {
  if (Config_GetPlayMode(g, hud_config()) != kTargetsPlayModeMultiplayer) return;
  struct Row {
    s32 positions, quads;
    u32 colour;
    s32 icon[kRosterMax];
    bool marked[kRosterMax];
  };
  Row rows[2] = {};
  for (s32 k = 0; k < 2; ++k) {
    rows[k].positions = kRosterPositions[k];
    rows[k].quads = kRosterQuads[k];
    rows[k].colour = kRosterColours[k];
    // The rows start zeroed, but 0 is a usable icon index, so empty places need -1. The drawing
    // loop skips these.
    for (s32& i : rows[k].icon) i = -1;
  }
  const bool teams = Ptr<u8>(NetRules_Get(g))[1] == 1;
  const s32 local_team = Net_GetLocalTeam(g);
  if (teams) {
    // Row 0 holds the local player's side. Swapping the colours ties them to the team rather than
    // the row: team 1 gets 0x7F7F1000 whether it is the local side or the other one.
    const bool swap = local_team == 1;
    rows[0].colour = swap ? 0x7F7F1000 : kHudColourWarning;
    rows[1].colour = swap ? kHudColourWarning : 0x7F7F1000;
  }
  const PlayerAircraft& b = *g_PlayerAircraft;
  const ObjectP target = locked_target(g);
  const s32 local = Net_GetLocalSlot(g);
  const s32 players = Net_GetPlayerCount(g);
  for (s32 i = 0; i < players; ++i) {
    const ObjectP obj = targets_object_of(g, NetMatch_GetPlayerObject(g, i));
    if (!obj) continue;
    const s32 icon = hud_unit(obj)->icon + 4;
    // The local player has the fixed first place of row 0 and does not advance positions. It is
    // marked from the start, which later gives it the frame icon.
    if (i == local) {
      rows[0].icon[0] = icon;
      rows[0].marked[0] = true;
      continue;
    }
    // Without teams all other players go into row 0 after the local player.
    Row& row = rows[teams && Net_GetPlayerTeam(g, i) != local_team ? 1 : 0];
    // Players beyond the sixteenth place are left out, which keeps the writes to icon and marked
    // inside their arrays.
    if (row.positions >= kRosterMax) continue;
    const s32 p = row.positions;
    // The || binds tighter than the ?:, so either condition alone selects the substitute icon.
    row.icon[p] = (NetMatch_GetPlayerFlags(g, i) & 0x1) || NetStats_IsOut(g, i) == 0 ? kIconSubstitute : icon;
    row.marked[p] = false;
    row.quads += 1;
    bool marked = target && hud_unit(target)->player == i;
    // Stops at the first slot that matches. obj is not null here, so a slot whose handle has no
    // object cannot match by accident.
    for (s32 e = 0; !marked && e < 4; ++e) marked = targets_object_of(g, b.lock_handles[e]) == obj;
    if (marked) {
      row.marked[p] = true;
      row.quads += 1;
    }
    row.positions += 1;
  }

  Gfx_BindTexture(g, g_Gfx.ptr(), work->mission_texture2, 0);
  const u32 table = Res_GetById(g, kHudIconResource);
  if (!table) return;
  const auto texel = [&](s32 icon, s32 n) { return static_cast<s32>(load<u8>(table + 4 + 4 * icon + n)); };
  s32 earlier = 0;
  for (s32 k = 0; k < 2; ++k) {
    const Row& row = rows[k];
    const s32 dy = k == 1 ? kRosterRowShift : 0;
    // A place can need two sprites, its icon and a frame or highlight. The extra one keeps the
    // capacity above 0 for an empty row.
    HudSpriteBatch batch(g, 2 * row.positions + 1);
    for (s32 p = 0; p < row.positions; ++p) {
      // Row 1 continues with the groups after row 0's: with 3 places in row 0 its first group is
      // 104. It is also drawn 18 pixels lower.
      const HudSpriteP r = hud_record(g, kGroupRoster + earlier + p, 0);
      if (!r || row.icon[p] < 0) continue;
      const s32 x0 = hud_trunc(r->corner[0].x), y0 = hud_trunc(r->corner[0].y) + dy;
      const s32 x2 = hud_trunc(r->corner[2].x), y2 = hud_trunc(r->corner[2].y) + dy;
      const auto put = [&](s32 icon) {
        const s32 u = texel(icon, 1), v = texel(icon, 2);
        batch.add(u, v, x0, y0, u + 32, v + 32, x2, y2);
      };
      put(row.icon[p]);
      if (!row.marked[p]) continue;
      // The local player's frame is steady, while the highlight of a targeted or locked player
      // appears only when counter8 is 4 or more.
      if (k == 0 && p == 0)
        put(kIconFrame);
      else if (work->counter8 >= 4)
        put(kIconHighlight);
    }
    // Must come before the empty-batch test, since row 0's places use up layout groups even when
    // none of them was drawn.
    earlier += row.positions;
    if (batch.count() == 0) continue;
    Hud_SetColour(g, row.colour);
    batch.draw();
  }
}
