// The target markers over the units in the 3-D view: a square on every marked unit, coloured by
// side and faded by its gauge, with its name, distance and lock box when it is the target or in
// a lock slot, the mark of units the selected weapon can lock, the rings of the mission's special
// objects, and the multiplayer lock count. The pass also tests one unit's line of sight per
// drawn frame in turn.
#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/layer/guest_frame.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/units/entity.h"
#include "game/units/unit_devices.h"
#include "game/weapons/weapons.h"

namespace {

using namespace hud_elements_k;

constexpr s8 kMarkersPlayModeMultiplayer = 2;
constexpr u32 kMarkersHostile = 0x2;
constexpr u32 kMarkersFriendly = 0x4;
constexpr u32 kHostileNet = 0x8;
constexpr u32 kRingA = 0x10;
constexpr u32 kRingB = 0x20;
constexpr u32 kRingC = 0x200000;
constexpr u32 kMarkersMissionTarget = 0x400;
// Units with this bit set pass the visibility gate even without kMarkersVisible, and their rings
// are hidden while counter8 is below 4.
constexpr u32 kMarkersBlinking = 0x800;
constexpr u32 kMarkersMarkedUnit = 0x1000;
constexpr u32 kSightBlocked = 0x10000;
constexpr u32 kMarkersNeverMarked = 0x400000;
constexpr u32 kMarkersVisible = 0x20000000;
constexpr u32 kIneligibleClear = 0xDFFEF7FF;  // clears 0x20000000, 0x10000 and 0x800
constexpr u32 kMarkersColourGreen = 0x7F406000;
constexpr u32 kMarkersColourBlue = 0x7F7F1000;
constexpr u32 kColourRed = kHudColourWarning;
constexpr s32 kGroupText = 60;
constexpr s32 kGroupLockCount = 61;
constexpr s32 kTagLabel = 91;
// A leading tab on a unit's second line is a flag, not text: Hud_DrawTargetMarkers shows such a
// line even when the unit is neither targeted nor locked, and the tab itself is skipped before
// drawing.
constexpr char kMarkersTab = 9;

// The text must not be null, because its first character is read at once; callers test second_line
// first.
Ptr<const char> skip_tab(Ptr<const char> text) { return text[0] == kMarkersTab ? text + 1 : text; }

// The screen point of an object (relative to the active camera), false when it is behind.
bool project(Game g, ObjectP object, Vec4P out) {
  // With no active camera the object counts as behind, so callers draw nothing for it.
  const ObjectP camera = Camera_GetActive(g);
  if (!camera) return false;
  // The camera-relative difference is written to out and then projected in place, so out is a
  // screen point only when this returns true.
  Vec4_Diff(g, out, object.at(&GameObject::pos), camera.at(&GameObject::pos));
  return Hud_ProjectToScreen(g, out, g_ViewProjMatrix.ptr()) != 0;
}

// A 2-D offset pair in guest memory for the text primitives.
Ptr<const s16> markers_pair(GuestFrame& f, s32 x, s32 y) {
  const Ptr<s16> p = f.alloc<s16>(2);
  p[0] = static_cast<s16>(x);
  p[1] = static_cast<s16>(y);
  return p;
}

// The mission-target tag text of the current language (a language byte outside the table reads
// the first language's).
Ptr<const char> tag_label(Game g) {
  const u32 table = Res_GetById(g, kLocLabelResource);
  if (!table) return {};
  // The table has a 4-byte header, then rows holding one fixed-size label per language. Row 91 is
  // the tag, and language 0 reads the label at the start of that row.
  return Ptr<const char>(table + 4 + sizeof(LocLabelRow) * kTagLabel + kMmesLabelBytes * text_language(g));
}

// The tag label in red, right-aligned at (lx, ly + 3); nothing without the label table.
void draw_tag(Game g, GuestFrame& f, s32 lx, s32 ly) {
  if (const Ptr<const char> label = tag_label(g))
    Hud_DrawString(g, kGroupText, label, kColourRed, 2, 0, markers_pair(f, lx, ly + 3), 0);
}

// One sprite of its own: two vertices, BASE, VADDR, the HUD's vertex type and the primitive.
void lone_sprite(Game g, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  // A sprite is given by two opposite corners, so two vertices are enough. They come from frame
  // memory because the display list holds only their address and reads them later.
  const HudVertexP v(FrameMem_Alloc(g, 2 * sizeof(HudVertex), 16));
  v[0] = HudVertex{static_cast<s16>(u0), static_cast<s16>(v0), static_cast<s16>(x0), static_cast<s16>(y0), 0};
  v[1] = HudVertex{static_cast<s16>(u1), static_cast<s16>(v1), static_cast<s16>(x1), static_cast<s16>(y1), 0};
  const GeListP list = ge_current_list();
  // BASE supplies the high address bits and VADDR the low 24, so BASE has to go into the list
  // first for the vertex address to be formed correctly.
  GeList_PutWord(g, list, ge_base_word(v.addr()));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(v.addr()));
  GeList_PutWord(g, list, kHudVertexType);
  GeList_PutWord(g, list, 0x04060002);
}

// A 40 x 40 ring centred on the object, its name beside it.
void ring_marker(Game g, HudWorkP work, ObjectP object, u32 colour, std::array<s16, 2> label) {
  // A blinking object loses both its ring and its name while counter8 is 0 to 3.
  if ((object->frame_flags & kMarkersBlinking) && work->counter8 < 4) return;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  if (!project(g, object, p)) return;
  const Ptr<const char> name = hud_unit(object)->name;
  if (name)
    Hud_DrawString(g, kGroupText, name, colour, 0, 1,
                   markers_pair(f, hud_trunc(p->x - label[0]), hud_trunc(p->y - label[1])), 0);
  Hud_SetColour(g, colour);
  const s32 x = hud_trunc(p->x), y = hud_trunc(p->y);
  HudSpriteBatch batch(g, 1);
  batch.add(184, 216, x - 20, y - 20, 224, 256, x + 20, y + 20);
  batch.draw();
}

// The hostile bit is tested first: a unit with both side bits is green, one with neither is green
// too, and only a friendly bit alone gives blue.
u32 side_colour(u32 flags) {
  return (flags & kMarkersHostile)    ? kMarkersColourGreen
         : (flags & kMarkersFriendly) ? kMarkersColourBlue
                                      : kMarkersColourGreen;
}

// The texts of a unit under attention or locked: lock count, distance, name, second line.
void attention_texts(Game g, GuestFrame& f, ObjectP object, f32 X, f32 Y, s32 dist, s32 lx, s32 ly, u32 colour) {
  Hud_DrawLockCount(g, hud_trunc16(X), hud_trunc16(Y), object, colour);
  // The division drops the remainder before any conversion to feet, so a distance of 1004 becomes
  // 200 and the feet value is computed from 200, not 200.8.
  s32 value = dist / 5;
  if (Config_GetByte7054(g, hud_config()) == 0) value = hud_trunc(static_cast<f32>(value) * kFeetPerMetre);
  Hud_DrawNumber(g, kGroupText, value, colour, 0, 2, markers_pair(f, lx, ly));
  const Ptr<HudUnitView> unit = hud_unit(object);
  if (unit->name) Hud_DrawString(g, kGroupText, unit->name, colour, 0, 1, markers_pair(f, lx, ly), 0);
  if (unit->second_line)
    Hud_DrawString(g, kGroupText, skip_tab(unit->second_line), colour, 0, 1, markers_pair(f, lx, ly + 10), 0);
}

}  // namespace

// Each object runs through a chain of early exits: radar disturbance, rings, side, visibility, hit
// points, range, then the lockable mark. Whatever survives is projected, may take this frame's
// sight test, and gets its texts and square. The order matters, since an object drawn as a ring or
// lockable mark never reaches the later steps.
GAME_BODY(Hud_DrawTargetMarkers, void, HudWorkP work) {
  if (g_MissionWork->state == MISSION_RESULT) return;  // the result sequence shows no markers
  const PlayerAircraft& b = *g_PlayerAircraft;
  const auto object_of = [&](u32 h) { return Obj_FromHandle(g, g_ObjectTable.ptr(), h); };
  const ObjectP current = object_of(b.target_handle);
  ObjectP slots[4];
  for (s32 e = 0; e < 4; ++e) slots[e] = object_of(b.lock_handles[e]);
  // Only the low bit of slot_shown picks the weapon row. A null row leaves kind at 0, which
  // Hud_CanLockTarget matches with no unit, so no lockable marks appear.
  const Ptr<WpnPrmRow> row(b.weapon_rows[work->slot_shown & 1]);
  const u8 kind = row ? row->lock_kind : 0;
  const s32 mission = Config_GetMissionId(g, hud_config());
  const bool restricted = mission == 20 || mission == 21;
  const s8 play_mode = Config_GetPlayMode(g, hud_config());
  const u32 hud_colour = work->colour;
  s32 visible = 0;

  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
    if (o->subtype != 3 && o->subtype != 5) continue;
    u32 flags = o->frame_flags;
    if (flags & kMarkersNeverMarked) continue;
    const Ptr<HudUnitView> unit = hud_unit(o);
    // While the radar is disturbed, units with the hostile bit vanish, except in missions 20 and
    // 21, where those nearer than kDisturbedRange with a valid slot stay. Units carrying only
    // kHostileNet are not affected.
    if (Hud_IsRadarDisturbed(g) && (flags & kMarkersHostile)) {
      if (!restricted) continue;
      if (kDisturbedRange <= unit->distance || !Entity_IsSlotValid(g, as_unit(o))) continue;
    }
    // Rings are handled before the side, hit-point and range tests, so none of those can hide a
    // ring. An object with several ring bits gets the first that matches.
    if (flags & kRingA) {
      Hud_DrawRingMarkerA(g, work, o);
      continue;
    }
    if (flags & kRingB) {
      Hud_DrawRingMarkerB(g, work, o);
      continue;
    }
    // Outside play modes 0 and 1, and without the mission 8 case, an object with this bit falls
    // through and is treated as an ordinary unit.
    if (flags & kRingC) {
      if (play_mode == 0 || play_mode == 1) {
        Hud_DrawRingMarkerC(g, work, o);
        continue;
      }
      if (Config_GetByte327(g, hud_config()) == 1 && mission == 8) {
        Hud_DrawRingMarkerD(g, work, o);
        continue;
      }
    }
    if (!(flags & (kMarkersHostile | kMarkersFriendly | kHostileNet))) continue;
    if (!(flags & (kMarkersVisible | kMarkersBlinking))) {
      // Neither the visible nor the blinking bit is set in this branch, so what the mask really
      // removes is an old line-of-sight result. The unit starts as unblocked when it is next
      // shown.
      o->frame_flags = flags & kIneligibleClear;
      continue;
    }
    if (unit->hit_points <= 0) continue;
    const s32 dist = hud_trunc(unit->distance);
    if (dist >= kMarkerFarthest) continue;
    // The lockable mark replaces the square and all texts. Such a unit also skips the sight test
    // and is not counted for the cursor.
    if (Hud_CanLockTarget(g, o, kind) == 1 && !(flags & (kRingA | kRingB))) {
      Hud_DrawLockableMark(g, work, o);
      continue;
    }
    if (!project(g, o, p)) continue;
    const f32 X = p->x, Y = p->y;

    // One line-of-sight test per frame, for the unit the cursor names among those that get here.
    if (visible >= 0 && !(flags & kMarkersFriendly)) {
      if (visible == *g_HudSightCursor) {
        flags &= ~(kSightBlocked | kMarkersFriendly);
        // The flags are written back to the object as well as kept locally, because the result
        // must last through the frames in which other units are tested.
        o->frame_flags = flags;
        if (Hud_FindSightBlocker(g, o) != 0) {
          flags |= kSightBlocked;
          o->frame_flags = flags;
        }
        *g_HudSightCursor += 1;
        visible = -1;
      } else {
        ++visible;
      }
    }

    const s32 sx = hud_trunc(X), sy = hud_trunc(Y);
    const s32 lx = sx - 19, ly = sy - 11;
    const f32 Xm = X - kMarkerMargin, Ym = Y - kMarkerMargin;
    // This check comes after the sight test, so units off the screen edge still take their turn
    // with the cursor.
    if (kMarkerMaxX < Xm || kMarkerMaxY < Ym || Xm < kMarkerMin || Ym < kMarkerMin) continue;

    GuestFrame texts(g);
    u32 colour = kMarkersColourGreen;
    // c0 is the square's cell: 0 for marked units, 3 for the rest, plus 1 when sight is blocked.
    // c1 is the lock overlay, c0 + 2 taken before that step. An unmarked, blocked and locked unit
    // thus draws cell 4 and then cell 5.
    s32 c0 = (flags & kMarkersMarkedUnit) ? 0 : 3, c1 = 0, n = 1;
    bool line_drawn = false;
    const bool labelled = Config_GetByte327(g, hud_config()) == 1;
    if (flags & kMarkersFriendly) {
      colour = kMarkersColourBlue;
      if (unit->second_line) {
        Hud_DrawString(g, kGroupText, skip_tab(unit->second_line), kMarkersColourBlue, 0, 1,
                       markers_pair(texts, lx, ly + 10), 0);
        line_drawn = true;
      }
      if (labelled && mission == 0 && (flags & kMarkersMissionTarget))
        draw_tag(g, texts, lx, ly);
      else
        Hud_DrawIcon(g, markers_pair(texts, lx, ly + 3), kMarkersColourBlue, 1);
    } else {
      if (flags & kMarkersMissionTarget) {
        if (labelled && mission == 0)
          draw_tag(g, texts, lx, ly);
        else
          Hud_DrawIcon(g, markers_pair(texts, lx, ly + 3), kColourRed, 0);
      }
      // k is the first lock slot holding this unit, or -1 when none does.
      s32 k = -1;
      for (s32 e = 0; e < 4 && k < 0; ++e)
        if (slots[e] && slots[e] == o) k = e;
      const u32 lock = b.state_flags;
      bool attention = false, locked = false;
      // Locking is tested before locked, so a slot with both bits set counts as attention. The
      // current target gets attention without a slot; if it is in a slot, that slot's masks
      // decide, and it can end up with neither state.
      if (k >= 0 && (lock & kLockingMasks[k]))
        attention = true;
      else if (k >= 0 && o == current && lock == 0 && (kLockedMasks[k] & 1))
        attention = true;
      else if (k >= 0 && (lock & kLockedMasks[k]))
        locked = true;
      else if (k < 0 && o == current)
        attention = true;
      if (attention || locked) {
        attention_texts(g, texts, o, Xm, Ym, dist, lx, ly, attention ? hud_colour : kColourRed);
        // Records whether the second line has just been drawn, so that the tab-marked case below
        // does not draw it again.
        line_drawn = static_cast<bool>(unit->second_line);
      }
      // Only the square blinks: the texts are already drawn and stay on while counter8 is below 4.
      if (attention && work->counter8 < 4) continue;
      if (locked) {
        colour = kColourRed;
        c1 = c0 + 2;
        n = 2;
      }
    }
    if (unit->second_line && unit->second_line[0] == kMarkersTab && !line_drawn)
      Hud_DrawString(g, kGroupText, unit->second_line + 1, hud_colour, 0, 1, markers_pair(texts, lx, ly + 10), 0);

    for (s32 i = 0; i < n; ++i) {
      s32 cell = c1;
      if (i == 0) {
        // This runs in the first pass only, after c1 was fixed, so the blocked step cannot shift
        // the lock overlay.
        if (flags & kSightBlocked) c0 += 1;
        cell = c0;
      }
      Hud_SetColour(g, Color_Scale(g, colour, Entity_GetGaugeRatio(g, as_unit(o))));
      lone_sprite(g, kMarkerU[cell], kMarkerV[cell], sx - 8, sy - 8, kMarkerU[cell] + 16, kMarkerV[cell] + 16, sx + 8,
                  sy + 8);
    }
  }
  // No unit matched the cursor in this pass, so it has run past the last candidate and starts
  // again from the first.
  if (visible != -1) *g_HudSightCursor = 0;
}

// Casts a ray from the player to the object and returns non-zero only when the query hits
// something other than the object itself. Hitting the object means that the way to it is clear.
GAME_BODY(Hud_FindSightBlocker, u32, ObjectP object) {
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  // The fill must come before the construct call, or it would wipe what that call sets.
  guest_fill(q, 0, sizeof(CollProbe));
  RayQuery_Construct(g, q);
  const ObjectP player = *g_PlayerTransform;
  q->start = player->pos;
  q->start.w = kSightW;
  q->end = object->pos;
  q->end.w = kSightW;
  // The direction is normalised from delta, so both ends must be set first and delta computed
  // before dir.
  Vec4_Diff(g, q.at(&CollProbe::delta), q.at(&CollProbe::end), q.at(&CollProbe::start));
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = hud_unit(object)->distance;
  q->hitDist = kSightReach;
  const u32 result = Obj_QueryCollisionAlt(g, q, 0);
  if (q->hitObject == object.addr()) return 0;
  return result;
}

// Kind 3 locks only units with the marked bit and kind 2 only those without it; any other kind
// locks nothing. For example, flags 0x2 with kind 2 give 1, while 0x1002 with kind 2 give 0. In
// multiplayer kHostileNet also makes a unit eligible.
GAME_BODY(Hud_CanLockTarget, s32, ObjectP object, u8 kind) {
  const u32 mask = Config_GetPlayMode(g, hud_config()) == kMarkersPlayModeMultiplayer ? kMarkersHostile | kHostileNet
                                                                                      : kMarkersHostile;
  const u32 flags = object->frame_flags;
  if (!(flags & mask)) return 0;
  return (flags & kMarkersMarkedUnit) ? (kind == 3 ? 1 : 0) : (kind == 2 ? 1 : 0);
}

// Projects the object itself, because the marker pass calls it before doing its own projection.
// The mark is not faded by the gauge.
GAME_BODY(Hud_DrawLockableMark, void, HudWorkP work, ObjectP object) {
  (void)work;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  if (!project(g, object, p)) return;
  const u32 flags = object->frame_flags;
  Hud_SetColour(g, (flags & (kMarkersHostile | kHostileNet)) ? kMarkersColourGreen
                   : (flags & kMarkersFriendly)              ? kMarkersColourBlue
                                                             : kMarkersColourGreen);
  const s32 x = hud_trunc(p->x), y = hud_trunc(p->y);
  HudSpriteBatch batch(g, 1);
  batch.add(32, 224, x - 8, y - 8, 48, 240, x + 8, y + 8);
  batch.draw();
}

GAME_BODY(Hud_DrawRingMarkerA, void, HudWorkP work, ObjectP object) {
  ring_marker(g, work, object, kMarkersColourGreen, kRingLabelA);
}

GAME_BODY(Hud_DrawRingMarkerB, void, HudWorkP work, ObjectP object) {
  const u32 flags = object->frame_flags;
  // In mission 0 the ring is green whatever the side; elsewhere only the hostile bit makes it
  // green.
  const bool green = Config_GetMissionId(g, hud_config()) == 0 || (flags & kMarkersHostile);
  ring_marker(g, work, object, green ? kMarkersColourGreen : kMarkersColourBlue, kRingLabelB);
}

GAME_BODY(Hud_DrawRingMarkerC, void, HudWorkP work, ObjectP object) {
  ring_marker(g, work, object, side_colour(object->frame_flags), kRingLabelC);
}

GAME_BODY(Hud_DrawRingMarkerD, void, HudWorkP work, ObjectP object) {
  ring_marker(g, work, object, side_colour(object->frame_flags), kRingLabelD);
}

// Draws nothing outside multiplayer or when the stored count is zero or less, even if the player
// has locked the unit. Otherwise the player's own lock adds one: a stored 2 shows as 3.
GAME_BODY(Hud_DrawLockCount, void, s16 x, s16 y, ObjectP object, u32 colour) {
  if (Config_GetPlayMode(g, hud_config()) != kMarkersPlayModeMultiplayer) return;
  s32 count = hud_unit(object)->lock_count;
  if (count <= 0) return;
  const u32 handle = Obj_ToHandle(g, g_ObjectTable.ptr(), object);
  for (s32 e = 0; e < 4; ++e)
    if (g_PlayerAircraft->lock_handles[e] == handle) {
      count += 1;
      // Stops at the first match, so a unit held in several of the player's slots still adds only
      // one.
      break;
    }
  // A missing layout record drops only the icon; the number below is drawn either way.
  if (const HudSpriteP r = hud_record(g, kGroupLockCount, 3)) {
    const HudCorner c0 = r->corner[0], c2 = r->corner[2];
    Hud_SetColour(g, colour);
    HudSpriteBatch batch(g, 1);
    batch.add(c0.u, c0.v, x + hud_trunc(c0.x), y + hud_trunc(c0.y), c2.u, c2.v, x + hud_trunc(c2.x),
              y + hud_trunc(c2.y));
    batch.draw();
  }
  GuestFrame f(g);
  Hud_DrawNumber(g, kGroupText, count, colour, 2, 3, markers_pair(f, x - 10, y));
}

// After this Hud_DrawLockCount shows nothing for the unit until its count is above zero again.
GAME_BODY(Hud_ClearLockCount, void, ObjectP object) { hud_unit(object)->lock_count = 0; }
