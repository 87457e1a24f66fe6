// The weapon and damage elements: the launcher icons of the shown missile slot with their reload
// overlays and the damage silhouette, the frames and filler glyphs of the four counters, their
// digits and labels, the range gauge and the two-state label of the class-13 special weapon.
#include "game/hud/elements/elements.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"

namespace {

using namespace hud_elements_k;

constexpr u32 kColourYellow = 0x7F00607F;
constexpr u32 kWeaponsColourGreen = 0x7F406000;
constexpr u32 kSpecialOverride = 0x04000000;  // the special slot shows one round and no launchers
// An ammunition value with this meaning: the digits are left out and the whole field is covered
// with fillers.
constexpr u8 kNotCarried = 127;
constexpr s16 kTimerReady = -1;
constexpr s16 kTimerUnused = -2;
constexpr s32 kGroupSilhouette = 41;
constexpr s32 kGroupFillers = 36;
constexpr s32 kGroupGauge = 18;
constexpr s32 kGroupGaugeMarker = 17;
constexpr u8 kClassTwoState = 13;
constexpr u32 kDamageTextBytes = 256;

ObjectP player() { return *g_PlayerTransform; }
u8 weapon_mode() { return player_work(player())->weapon_select; }
// Decides which counter frame is drawn and whose lock range the gauge shows.
bool standard_shown() { return (weapon_mode() & 0x2) != 0; }
bool override_set() { return (g_PlayerAircraft->state_flags & kSpecialOverride) != 0; }

// The layout group of a launcher count: 1, 2, 4 and 6 have their own, any other count group 0.
s32 launcher_group(u8 count) {
  switch (count) {
    case 1: return 37;
    case 2: return 38;
    case 4: return 39;
    case 6: return 40;
    default: return 0;
  }
}

// Hit points over the maximum, scaled and truncated; 0 without a positive maximum.
s32 health(f32 scale) {
  const s32 max = g_PlayerAircraft->max_hp;
  if (max <= 0) return 0;
  // Divides as floats before scaling, so the ratio is not lost to integer division: 45 of 60 with
  // a scale of 100 gives 75.
  return hud_trunc(static_cast<f32>(player()->hit_points) / static_cast<f32>(max) * scale);
}

// The damage the text shows: 100 less the health, which stays at least 1 while hit points remain.
s32 damage() {
  s32 h = health(kDamageScale);
  // A small remainder can truncate to 0. With a scale of 100, 1 point of 300 becomes 1 and shows
  // 99, so 100 is left for a player with no hit points.
  if (player()->hit_points > 0 && h == 0) h = 1;
  return 100 - h;
}

s32 digits(s32 v) {
  // Starts at 1 so that 0 counts as one digit. 250 passes the loop twice and gives 3; a minus sign
  // is not counted.
  s32 n = 1;
  for (u32 x = static_cast<u32>(v < 0 ? -v : v); x >= 10; x /= 10) ++n;
  return n;
}

void record_sprite(Game g, HudSpriteP r, s32 ox, s32 oy) {
  HudSpriteBatch batch(g, 1);
  batch.add(r, ox, oy);
  batch.draw();
}

}  // namespace

GAME_BODY(Hud_DrawLauncherIcons, void, HudWorkP work) {
  const s32 s = work->slot_shown;
  const auto slot = [&](s32 i) { return Player_SlotRecord(g, i); };
  const u8 count = slot(s)->rack_count;
  const s32 group = launcher_group(count);
  s32 icons = hud_group_count(g, group);
  // Only the launcher icons are dropped. The silhouette further down is still drawn.
  if (s == 1 && override_set()) icons = 0;
  Gfx_BindTexture(g, g_Gfx.ptr(), s == 0 ? work->slot0_icon : work->slot1_icon, 0);
  Hud_SetColour(g, work->colour);
  const u8 mode = weapon_mode();
  // The launcher states lie in one list with slot 0's first. If slot 0 has 4 launchers, the
  // special weapon's icons 0 and 1 read states 4 and 5.
  const s32 first = (mode & 0x2) ? 0 : slot(0)->rack_count;
  const s16 reload = slot(mode == 3 ? 0 : 1)->reload_time;
  for (s32 j = 0; j < icons; ++j) {
    const HudSpriteP r = hud_record(g, group, j);
    if (!r) break;
    const s32 x0 = hud_trunc(r->corner[0].x), y0 = hud_trunc(r->corner[0].y);
    const s32 x2 = hud_trunc(r->corner[2].x), y2 = hud_trunc(r->corner[2].y);
    HudSpriteBatch icon(g, 1);
    icon.add(0, 0, x0, y0, 32, 32, x2, y2);
    icon.draw();
    const s32 t = j + first;
    // The list is read for indices 0 to 5; any icon past that counts as ready.
    const s16 timer = t < 6 ? g_PlayerAircraft->weapon_obj_state[t] : kTimerReady;
    // A ready launcher shows the whole overlay, a reloading one the part from the bottom up
    // that has reloaded; a reload length of 0 shows it whole rather than divide by it.
    s32 o = 0;
    if (timer >= 0)
      o = reload != 0 ? 32 * timer / reload : 0;
    else if (timer == kTimerUnused)
      o = reload;
    HudSpriteBatch overlay(g, 1);
    // o moves the texel row and the screen row by the same amount, so the overlay stays aligned
    // with the icon below it when that is 32 pixels high.
    overlay.add(0, o, x0, y0 + o, 32, 32, x2, y2);
    overlay.draw();
  }

  const s32 h = health(kHealthScale);
  u32 colour;
  if (work->colour == kHudColourWarning || h <= 10) {
    colour = kHudColourWarning;
    // Hides the silhouette for part of the counter's run at 9 or less, which makes it blink. At
    // exactly 10, or when the element colour is already the warning colour, it stays steady.
    // Nothing follows it, so a return is enough.
    if (work->colour != kHudColourWarning && h <= 9 && work->counter8 >= 4) return;
  } else {
    // Reached from 11 upward: 11 to 50 is yellow, anything higher green.
    colour = h <= 50 ? kColourYellow : kWeaponsColourGreen;
  }
  const HudSpriteP r = hud_record(g, kGroupSilhouette, 0);
  if (!r) return;
  // The launcher icons left their own texture bound, so the silhouette's must be bound before
  // drawing.
  Gfx_BindTexture(g, g_Gfx.ptr(), work->silhouette, 0);
  Hud_SetColour(g, colour);
  record_sprite(g, r, 0, 0);
}

GAME_BODY(Hud_DrawCounterFrames, void, HudWorkP work) {
  (void)work;
  for (s32 group : {standard_shown() ? 29 : 30, 31, 28}) Text_SpriteDrawDefault(g, g_HudLayoutPack.ptr(), group, -1);
  const PlayerAircraft& b = *g_PlayerAircraft;
  // The order matches the filler records 0 to 3. The mask reads the gun rounds as an unsigned
  // 16-bit number, so a negative count becomes a large positive one.
  const s32 values[4] = {static_cast<s32>(static_cast<u32>(b.gun_rounds) & 0xFFFF), b.weapon_ammo[0],
                         override_set() ? 1 : b.weapon_ammo[1], damage()};
  for (s32 l = 0; l < 4; ++l) {
    // Fillers cover the places the digits leave free: two digits of ammunition leave 2, a damage
    // of 75 leaves 1 and a damage of 100 leaves none.
    s32 n = (l == 3 ? 2 : 3) + 1 - digits(values[l]);
    // These two cases match the ones in which Hud_DrawWeaponCounters draws no number, so the
    // fillers take the whole field. Change both methods together.
    if ((l == 1 || l == 2) && values[l] == kNotCarried) n = 4;
    if (l == 0 && Config_GetByte329(g, hud_config()) < 2) n = 4;
    // A count wider than its field has no fillers (five-digit gun rounds gave -1).
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    const HudSpriteP r = hud_record(g, kGroupFillers, l);
    if (!r || n == 0) continue;
    const HudCorner c0 = r->corner[0], c2 = r->corner[2];
    HudSpriteBatch batch(g, n);
    for (s32 i = 0; i < n; ++i) {
      // Glyphs are 7 pixels apart, starting one pixel left of the record: shifts of -1, 6, 13 and
      // 20.
      const s32 dx = -1 + 7 * i;
      batch.add(c0.u, c0.v, hud_trunc(c0.x) + dx, hud_trunc(c0.y), c2.u, c2.v, hud_trunc(c2.x) + dx, hud_trunc(c2.y));
    }
    batch.draw();
  }
}

GAME_BODY(Hud_DrawWeaponCounters, void, HudWorkP work) {
  const PlayerAircraft& b = *g_PlayerAircraft;
  const u32 colour = work->colour;
  if (Config_GetByte329(g, hud_config()) > 1) Hud_DrawNumber(g, 32, b.gun_rounds, colour, 2, 0, {});
  if (b.weapon_ammo[0] != kNotCarried) Hud_DrawNumber(g, 33, b.weapon_ammo[0], colour, 2, 0, {});
  // The override shows a fixed count of 1 and goes before the ammunition test, just as
  // Hud_DrawCounterFrames sizes its fillers for 1.
  if (override_set())
    Hud_DrawNumber(g, 34, 1, colour, 2, 0, {});
  else if (b.weapon_ammo[1] != kNotCarried)
    Hud_DrawNumber(g, 34, b.weapon_ammo[1], colour, 2, 0, {});

  GuestFrame f(g);
  // The text lives in guest memory until the frame ends, after the string is drawn. The size given
  // to snprintf is that of the buffer.
  const Ptr<char> text = f.alloc<char>(kDamageTextBytes);
  libc::snprintf(g, text, kDamageTextBytes, k_HudDamageFormat.ptr(), damage(), 37);
  Hud_DrawString(g, kDamageTextGroup, text, colour, 2, 0, {}, 0);

  const u32 font = g_FontSvc.addr;
  Text_DrawLocalized(g, font, 93, colour);
  Text_DrawLocalized(g, font, 48, colour);
  Text_DrawLocalized(g, font, b.weapon_ammo[0] != 0 ? 50 : 49, colour);
  if (override_set())
    Text_DrawLocalized(g, font, 91, colour);
  else
    Text_DrawLocalized(g, font, b.weapon_ammo[1] != 0 ? 52 + b.special_weapon_row : 51, colour);
}

GAME_BODY(Hud_DrawRangeGauge, void, HudWorkP work) {
  if (work->flags & kHudInstrumentsHidden) return;
  const f32 range = Player_SlotRecord(g, standard_shown() ? 0 : 1)->lock_range / k_LockRangeScale;
  if (!(range > 0.0f)) return;
  const f32 f = range / kGaugeFullScale;
  const s32 ox = work->offset_x, oy = work->offset_y;
  if (const HudSpriteP r = hud_record(g, kGroupGauge, 0)) {
    const HudCorner c0 = r->corner[0], c2 = r->corner[2];
    // The bar keeps its bottom edge and grows upward: a record 60 high at f = 0.5 gives 30. The
    // full texture is squeezed into that height.
    const s32 h = hud_trunc(static_cast<f32>(hud_trunc(c2.y - c0.y)) * f);
    const s32 y2 = hud_trunc(c2.y);
    HudSpriteBatch bar(g, 1);
    bar.add(c0.u, c0.v, hud_trunc(c0.x) - ox, y2 - h - oy, c2.u, c2.v, hud_trunc(c2.x) - ox, y2 - oy);
    bar.draw();
  }
  const ObjectP target = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle);
  const HudSpriteP r = hud_record(g, kGroupGaugeMarker, 0);
  if (!target || !r) return;
  f32 d = target->player_distance;
  // Beyond full scale the marker stays at the end of its span instead of leaving the gauge.
  if (d > kGaugeFullScale) d = kGaugeFullScale;
  // Distance 0 puts the marker at kGaugeMarkerBase and full scale puts it kGaugeMarkerSpan
  // further. oy is already taken off here, so the sprite below subtracts only ox itself.
  const f32 shift = d / kGaugeFullScale * kGaugeMarkerSpan + kGaugeMarkerBase - static_cast<f32>(oy);
  const HudCorner c0 = r->corner[0], c2 = r->corner[2];
  HudSpriteBatch marker(g, 1);
  marker.add(c0.u, c0.v, hud_trunc(c0.x) - ox, hud_trunc(c0.y + shift), c2.u, c2.v, hud_trunc(c2.x) - ox,
             hud_trunc(c2.y + shift));
  marker.draw();
}

GAME_BODY(Hud_DrawWeaponModeLabel, void, HudWorkP work) {
  // Reads the special slot's row directly, so the label does not depend on which slot is shown.
  const Ptr<WpnPrmRow> row(g_PlayerAircraft->weapon_rows[1]);
  if (!row || row->weapon_class != kClassTwoState) return;
  Text_DrawLocalized(g, g_FontSvc.addr, (player()->frame_flags & 0x100000) ? 184 : 183, work->colour);
}

GAME_BODY(Hud_DrawPanelSprite, void, Ptr<const f32> point, s16 width, s16 height, s16 dx, s16 dy) {
  Hud_SetColour(g, kWeaponsColourGreen);
  // The point is truncated before the whole-number offsets are added, so dx and dy move the panel
  // by exact pixels.
  const s32 x = hud_trunc(point[0]) + dx, y = hud_trunc(point[1]) + dy - 21;
  HudSpriteBatch batch(g, 1);
  // A 128 by 128 texel area is stretched or shrunk to width by height.
  batch.add(360, 168, x, y, 488, 296, x + width, y + height);
  batch.draw();
}
