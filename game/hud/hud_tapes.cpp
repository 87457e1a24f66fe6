// The HUD's scale instruments: the heading tape and value, the speed and altitude tapes with
// their numbers, and the numbers of the pitch ladder. The tapes record where their numbers go;
// the numbers are drawn later in the same HUD draw.
#include <cmath>

#include "game/hud/hud_draw.h"
#include "game/layer/guest_frame.h"

namespace {

using namespace hud_k;

constexpr s32 kGroupHeadingWindow = 3;
constexpr s32 kGroupHeadingPieces = 8;
constexpr s32 kGroupHeadingValue = 27;
constexpr s32 kGroupSpeedTape = 9;
constexpr s32 kGroupAltitudeTape = 10;
// Distance in pixels between neighbouring marks of the speed and altitude tapes.
constexpr s32 kTapeStep = 40;
// The heading tape's pieces come round again after this many pixels.
constexpr s32 kTapeRepeat = 256;
constexpr s32 kWidePieces = 8;

bool hud_tapes_hidden(HudWorkP work) { return (work->flags & kHudInstrumentsHidden) != 0; }
f32 player_yaw() { return (*g_PlayerTransform)->rot2.y; }

void draw_sprite(Game g, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  HudSpriteBatch batch(g, 1);
  batch.add(u0, v0, x0, y0, u1, v1, x1, y1);
  batch.draw();
}

void draw_tape(Game g, HudWorkP work, s32 group, f32 display, f32 divisor, f32 factor, s32 side) {
  if (hud_tapes_hidden(work)) return;
  // The start cancels the whole steps in v, so the marks move by the remainder alone. For v = 130
  // the start is -40 and the five rows lie at 90, 50, 10, -30 and -70; at v = 160 they are back at
  // 80, 40, 0, -40 and -80.
  const s32 v = hud_trunc(display / divisor * factor);
  Hud_DrawTapeScale(g, work, group, kTapeStep, v, 80 - kTapeStep * (v / kTapeStep), side);
}

}  // namespace

GAME_BODY(Hud_DrawHeadingTape, void, HudWorkP work) {
  if (hud_tapes_hidden(work)) return;
  const HudSpriteP window = hud_record(g, kGroupHeadingWindow, 0);
  if (!window) return;
  const s32 left = hud_trunc(window->corner[0].x);
  const s32 right = left + kHeadingWindow;
  f32 yaw = player_yaw();
  // A negative yaw is moved up by one turn, because the loop below shifts pieces only to the left.
  if (yaw < 0.0f) yaw = yaw + kTurn;
  const f32 scroll = yaw / kHeadingTurn * kHeadingHalfTape * 2.0f;
  const s32 ox = work->offset_x, oy = work->offset_y;
  const s32 pieces = hud_group_count(g, kGroupHeadingPieces);
  for (s32 r = 0; r < pieces; ++r) {
    const HudSpriteP piece = hud_record(g, kGroupHeadingPieces, r);
    if (!piece) continue;
    const HudCorner c0 = piece->corner[0], c2 = piece->corner[2];
    // Steps back by whole repeats until the piece starts left of the window's right edge: with
    // that edge at 300, a start of 500 becomes 244. A piece that then ends at or before the left
    // edge is skipped.
    s32 pos = hud_trunc(scroll);
    while (static_cast<f32>(pos) + c0.x >= static_cast<f32>(right)) pos -= kTapeRepeat;
    if (!(static_cast<f32>(pos) + c2.x > static_cast<f32>(left))) continue;
    // The drawn width depends on the piece's index, not on its corners, so the order of the
    // records in the group matters.
    const f32 width = r < kWidePieces ? 32.0f : 16.0f;
    s32 x0 = hud_trunc(static_cast<f32>(pos) + c0.x);
    s32 x1 = hud_trunc(static_cast<f32>(pos) + c0.x + width);
    s32 u0 = c0.u, u1 = c2.u;
    // Texels are cut one for one with pixels: with the left edge at 100, a piece starting at 90
    // gains 10 in u and starts at 100. Only one side is cut, which is enough while the window is
    // wider than a piece.
    if (x0 < left) {
      u0 += left - x0;
      x0 = left;
    } else if (x1 > right) {
      u1 += right - x1;
      x1 = right;
    }
    // The HUD's offset comes off after clipping, because the window's edges are in layout
    // coordinates.
    draw_sprite(g, u0, c0.v, x0 - ox, hud_trunc(c0.y) - oy, u1, c2.v, x1 - ox, hud_trunc(c2.y) - oy);
  }
}

GAME_BODY(Hud_DrawHeadingValue, void, HudWorkP work) {
  if (hud_tapes_hidden(work)) return;
  const s32 d = hud_trunc(player_yaw() / kDegreesDivisor * kDegreesFactor);
  // The heading runs against the yaw: 90 degrees of yaw reads 270, and -90 reads 90. The modulo
  // makes the 360 that comes from a yaw of 0 read 0.
  const s32 heading = d < 0 ? (-d) % 360 : (360 - d) % 360;
  GuestFrame f(g);
  const Ptr<s16> offset = f.alloc<s16>(2);
  // Negated because text placement adds its offset, while the sprites subtract the HUD's.
  offset[0] = static_cast<s16>(-work->offset_x);
  offset[1] = static_cast<s16>(-work->offset_y);
  Hud_DrawNumber(g, kGroupHeadingValue, heading, work->colour, 1, 0, offset);
}

// The last argument is the tape's side in the label table, 0 here and 1 for altitude.
// Hud_DrawTapeLabels has to be given the same side to find these anchors.
GAME_BODY(Hud_DrawSpeedTape, void, HudWorkP work) {
  draw_tape(g, work, kGroupSpeedTape, static_cast<f32>(work->speed), kSpeedTapeDivisor, kSpeedTapeFactor, 0);
}

GAME_BODY(Hud_DrawAltitudeTape, void, HudWorkP work) {
  draw_tape(g, work, kGroupAltitudeTape, static_cast<f32>(work->altitude), kAltitudeTapeDivisor, kAltitudeTapeFactor,
            1);
}

// Works in two passes over the same five rows: record 0 of the group sets where the labels go, and
// record 1 is drawn as the tick mark. It must run before Hud_DrawTapeLabels in a draw, since that
// reads the anchors left here.
GAME_BODY(Hud_DrawTapeScale, void, HudWorkP work, s32 group, s32 step, s32 value, s32 start, s32 side) {
  const Ptr<TapeLabelTable> table = g_TapeLabelTable.ptr();
  if (side < 0 || side > 1) return;
  // Reset before the records are looked up, so a layout without record 0 leaves no labels from an
  // earlier draw.
  table->counts[side] = 0;
  const f32 lo = kTapeTop, hi = kTapeBottom;
  const s32 ox = work->offset_x, oy = work->offset_y;

  if (const HudSpriteP probe = hud_record(g, group, 0)) {
    const HudCorner c0 = probe->corner[0], c2 = probe->corner[2];
    for (s32 k = 0; k < 5; ++k) {
      // Rows run from the largest y to the smallest. The anchors keep that order, and the labels
      // rely on it when they count upwards.
      const f32 y = static_cast<f32>(value + start - step * k);
      if (!(y + c0.y + kTapeProbe <= hi && y + c2.y + kTapeProbe >= lo)) continue;
      const s32 n = table->counts[side];
      if (n >= kTapeAnchors) continue;  // three anchors a side
      Vec4& anchor = table->anchors[side * kTapeAnchors + n];
      anchor.x = c0.x;
      // Stored without the HUD's offset, which the label drawer subtracts.
      anchor.y = c0.y + y;
      table->counts[side] = n + 1;
    }
  }

  const HudSpriteP tick = hud_record(g, group, 1);
  if (!tick) return;
  const HudCorner c0 = tick->corner[0], c2 = tick->corner[2];
  for (s32 k = 0; k < 5; ++k) {
    const f32 y = static_cast<f32>(value + start - step * k);
    const f32 top = y + c0.y, bottom = y + c2.y;
    if (top > hi || bottom < lo) continue;
    // The overhang is taken from both the texture and the screen rectangle, so the visible part is
    // not squeezed: 6 pixels past the limit remove 6 texel rows.
    if (bottom > hi) {
      draw_sprite(g, c0.u, c0.v, hud_trunc(c0.x) - ox, hud_trunc(y) + hud_trunc(c0.y) - oy, c2.u,
                  c2.v - hud_trunc(bottom - hi), hud_trunc(c2.x) - ox, hud_trunc(hi) - oy);
    } else if (top < lo) {
      // The cut is measured from the truncated top, the position the mark would be drawn at. With
      // the limit at 60, y = 52 and a corner at 4.7, the top is 56 and 4 rows go.
      const s32 cut = hud_trunc(lo - static_cast<f32>(hud_trunc(y) + hud_trunc(c0.y)));
      draw_sprite(g, c0.u, c0.v + cut, hud_trunc(c0.x) - ox, hud_trunc(lo) - oy, c2.u, c2.v, hud_trunc(c2.x) - ox,
                  hud_trunc(y) + hud_trunc(c2.y) - oy);
    } else {
      const f32 fx = static_cast<f32>(ox), fy = static_cast<f32>(oy);
      draw_sprite(g, c0.u, c0.v, hud_trunc(c0.x - fx), hud_trunc(y + c0.y - fy), c2.u, c2.v, hud_trunc(c2.x - fx),
                  hud_trunc(y + c2.y - fy));
    }
  }
}

GAME_BODY(Hud_DrawTapeLabels, void, HudWorkP work, s32 value, s32 side, u8 align) {
  if (hud_tapes_hidden(work) || side < 0 || side > 1) return;
  const Ptr<TapeLabelTable> table = g_TapeLabelTable.ptr();
  s32 base = value / 100 * 100;
  // Finds the hundred below the first label, at least 130 under the value. For 1000 it stops at
  // 800 and the labels are 900, 1000 and 1100; from 1030 it stops at 900 and they start at 1000.
  do { base -= 100; } while (base > value - 130);
  const s32 count = std::min(table->counts[side], kTapeAnchors);
  const s32 ox = work->offset_x, oy = work->offset_y;
  for (s32 i = 0; i < count; ++i) {
    const Vec4 anchor = table->anchors[side * kTapeAnchors + i];
    const f32 x = anchor.x, y = anchor.y;
    const s32 number = base + 100 * (i + 1);
    const f32 p = y + kLabelShift;
    // Labels inside this band are left out. The tests that follow fade those near it, the upper
    // one by the shifted p and the lower one by the plain y.
    if (kLabelBandTop <= p && p <= kLabelBandBottom) continue;
    u32 colour = work->colour;
    if (kLabelFadeTop < p && p < kLabelBandTop) {
      colour = Color_Scale(g, colour, static_cast<f32>(std::fabs(kLabelFadeFrom - p) / kLabelFadeLength));
    } else if (kLabelLowTop < y && y < kLabelLowBottom) {
      colour = Color_Scale(g, colour,
                           static_cast<f32>(kLabelFadeWhole - std::fabs(kLabelBandBottom - y) / kLabelFadeLength));
    }
    Text_DrawGlyphRun(g, g_FontSvc.addr, 0, number, 2, static_cast<s16>(hud_trunc(x) - ox),
                      static_cast<s16>(hud_trunc(y) - oy), align, colour);
  }
}

GAME_BODY(Hud_DrawPitchLabels, void, HudWorkP work) {
  if (hud_tapes_hidden(work)) return;
  const Ptr<PitchLabelTable> table = g_PitchLabelTable.ptr();
  const s32 count = std::min<s32>(table->count, kPitchLabels);
  const s32 ox = work->offset_x, oy = work->offset_y;
  for (s32 i = 0; i < count; ++i) {
    const s32 value = table->values[i];
    // The sign is dropped, so -10 and 10 both print 10, once at each end of the ladder line.
    const s32 n = value < 0 ? -value : value;
    for (const Vec4& anchor : {table->left[i], table->right[i]}) {
      Text_DrawGlyphRun(g, g_FontSvc.addr, 0, n, 2, static_cast<s16>(hud_trunc(anchor.x) - ox),
                        static_cast<s16>(hud_trunc(anchor.y - kPitchLabelRaise) - oy), 1, work->colour);
    }
  }
  // Emptied once drawn, so another call before the table is refilled prints nothing.
  table->count = 0;
}
