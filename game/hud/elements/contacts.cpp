// The radar's contact services: the two mission-object symbols, the contact colour that fades a
// symbol by the unit's gauge and the player's sensor cone (marking contacts outside it), the
// multiplayer player of a contact and its marked state, and the radar-disturbed test.
#include <cmath>

#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/layer/guest_frame.h"
#include "game/units/entity.h"
#include "game/units/unit_devices.h"

namespace {

using namespace hud_elements_k;

constexpr u32 kContactsHostile = 0x2;
constexpr u32 kContactsFriendly = 0x4;
constexpr u32 kOutsideCone = 0x80;
constexpr u32 kContactsBlinking = 0x800;
constexpr u32 kMissionObjectB = 0x200000;
constexpr u32 kContactsColourGreen = 0x7F406000;
constexpr u32 kContactsColourBlue = 0x7F7F1000;
constexpr u32 kRadarDisturbed = 0x10000000;
constexpr s8 kContactsPlayModeMultiplayer = 2;

// The off phase of the blink: the first half of the 8-frame cycle.
bool blink_off(HudWorkP work) { return work->counter8 < 4; }

void sprite(Game g, u32 colour, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  Hud_SetColour(g, colour);
  HudSpriteBatch batch(g, 1);
  batch.add(u0, v0, x0, y0, u1, v1, x1, y1);
  batch.draw();
}

void square(Game g, u32 colour, s32 u, s32 v, s32 x, s32 y, s32 h) {
  // h is half the drawn size, while the source cell is 16 x 16 texels. With h = 8 the cell is
  // drawn at its own size, and with h = 6 it shrinks to 12 x 12.
  sprite(g, colour, u, v, x - h, y - h, u + 16, v + 16, x + h, y + h);
}

}  // namespace

GAME_BODY(Hud_DrawRadarSymbolA, void, HudWorkP work, ObjectP object, s16 x, s16 y, u32 colour, u32 on_map) {
  (void)colour;  // the symbol has colours of its own
  if (object->hit_points <= 0) return;
  const s32 h = on_map ? 6 : 8;
  const u32 flags = object->frame_flags;
  if (flags & kContactsHostile) {
    // A blinking hostile symbol disappears completely for counter values 0 to 3. The friendly form
    // below ignores the blinking bit.
    if ((flags & kContactsBlinking) && blink_off(work)) return;
    square(g, kContactsColourGreen, 128, 224, x, y, h);
    return;
  }
  // The friendly form is two cells laid over each other at the same place.
  square(g, kContactsColourBlue, 32, 208, x, y, h);
  square(g, kContactsColourBlue, 128, 240, x, y, h);
}

GAME_BODY(Hud_DrawRadarSymbolB, void, HudWorkP work, ObjectP object, s16 x, s16 y, u32 colour, u32 on_map) {
  if (object->hit_points <= 0) return;
  const s32 h = on_map ? 6 : 8;
  const u32 flags = object->frame_flags;
  if (Config_GetMissionId(g, hud_config()) != 0) {
    if ((flags & kContactsBlinking) && blink_off(work)) return;
    // Hostile is tested first, so it wins when both bits are set. The caller's colour is used only
    // when neither is.
    const u32 c = (flags & kContactsHostile)    ? kContactsColourGreen
                  : (flags & kContactsFriendly) ? kContactsColourBlue
                                                : colour;
    square(g, c, 128, 224, x, y, h);
    return;
  }
  // With mission id 0 a 2 x 2 dot is drawn in every phase, and the larger symbols are added around
  // it. Blinking here adds a green square in the on phase instead of hiding the contact.
  sprite(g, colour, 480, 0, x - 1, y - 1, 482, 2, x + 1, y + 1);
  if (flags & kMissionObjectB) square(g, colour, 32, 208, x, y, h);
  if ((flags & kContactsBlinking) && !blink_off(work)) square(g, kContactsColourGreen, 128, 224, x, y, h);
}

GAME_BODY(Hud_ContactColour, u32, u32 colour, ObjectP object) {
  const ObjectP player = *g_PlayerTransform;
  // The player's own aircraft returns before its flags are touched, and before a direction of zero
  // length would have to be normalised.
  if (object == player) return colour;
  const UnitP unit(object.addr());
  const u32 gauged = Color_Scale(g, colour, Entity_GetGaugeRatio(g, unit));
  s32 code;
  if (Config_GetPlayMode(g, hud_config()) == kContactsPlayModeMultiplayer) {
    code = NetPlane_GetConcealLevel(g, object);
    // -1 means no concealment level for this object, so the slot type is used as it is outside
    // multiplayer.
    if (code == -1) code = Entity_FindSlotType(g, unit);
  } else {
    code = Entity_FindSlotType(g, unit);
  }
  // The bit is cleared before the early return, so a mark from an earlier call cannot survive when
  // code is 0 and no cone applies.
  object->frame_flags &= ~kOutsideCone;
  if (code == 0) return gauged;

  GuestFrame f(g);
  const Vec4P dir = f.alloc<Vec4>();
  Vec4_Diff(g, dir, player.at(&GameObject::pos), object.at(&GameObject::pos));
  Vec4_Normalize(g, dir, dir);
  // Row 2 of the player's matrix, its z axis, lies two Vec4s in.
  const Vec4P forward(Player_GetMatrix(g).addr() + 2 * sizeof(Vec4));
  f32 c = Vec3_Dot(g, forward, dir);
  // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
  // return NaN.
  if (c > kConeCosHi) c = kConeCosHi;
  if (c < kConeCosLo) c = kConeCosLo;
  const f32 angle = std::acos(c);
  // A higher code narrows the cone. Code 50 gives an outer angle of 0.5 * 1.2 + 0.3 = 0.9 and an
  // inner one of 0.7, so a contact at 0.8 radians keeps half its colour. Code 100 gives 0.3 and
  // 0.1.
  const f32 outer = (kConeCosHi - static_cast<f32>(code) * kConeCodeScale) * kConeSlope + kConeBase;
  const f32 inner = outer - kConeFade;
  f32 fade;
  if (angle < inner)
    fade = kConeCosHi;
  else if (angle < outer)
    fade = kConeCosHi - (angle - inner) / kConeFade;
  else
    fade = 0.0f;
  // The mark starts just inside the outer angle, once less than 5% of the colour is left: above
  // about 0.89 radians for code 50.
  if (std::fabs(fade) < kConeOutside) object->frame_flags |= kOutsideCone;
  return Color_Scale(g, gauged, fade);
}

GAME_BODY(Hud_FindMatchPlayer, s32, ObjectP object) {
  // Outside multiplayer there is no match player to find, and the -1 makes Hud_IsMarkedPeer return
  // 0.
  if (Config_GetPlayMode(g, hud_config()) != kContactsPlayModeMultiplayer) return -1;
  const s32 players = Net_GetPlayerCount(g);
  for (s32 i = 0; i < players; ++i)
    if (Obj_FromHandle(g, g_ObjectTable.ptr(), NetMatch_GetPlayerObject(g, i)) == object) return i;
  return -1;
}

GAME_BODY(Hud_IsMarkedPeer, s32, ObjectP object) {
  const s32 i = Hud_FindMatchPlayer(g, object);
  if (i == -1) return 0;
  // The result is the masked bit, 8 or 0, so test it for nonzero rather than for 1.
  return static_cast<s32>(NetMatch_GetPlayerFlags(g, i) & 0x8);
}

// This too returns the bit in place, 0x10000000 or 0.
GAME_BODY(Hud_IsRadarDisturbed, u32) { return g_PlayerAircraft->ability_flags & kRadarDisturbed; }
