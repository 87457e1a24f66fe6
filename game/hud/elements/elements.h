// The HUD elements of the weapons, targets, mission status, markers, contacts, reticles and
// boresight (their drawing functions are declared with the HUD object in game/hud/hud.h):
// the services they share and the multiplayer calls they make, and the game data they read
// with no known place in the image (chosen values, one place).
//
//   weapons.cpp         the launcher icons, damage silhouette, counters, range gauge and mode label
//   targets.cpp         the lock markers, attitude match, target kind icon and texts, direction
//                       arrow and multiplayer roster
//   markers.cpp         the target markers over the units in view, their line-of-sight rotation
//                       and the multiplayer lock count
//   reticles.cpp        the special weapons' reticles and the impact predictor
//   contacts.cpp        the radar's contact symbols and colours
//   mission_status.cpp  the mission label, meter, counter and clock
//   boresight.cpp       the free-look boresight, the lock-angle readout, the team beacons
#pragma once
#include <array>
#include <numbers>

#include "game/hud/hud.h"
#include "game/hud/hud_draw.h"
#include "game/layer/provisional/hud_elements.h"

// ---- contacts -------------------------------------------------------------------------------
// The symbol of a contact whose flag word has 0x10, centred at (x, y); colour is not used.
GAME_FN(provisional::Hud_DrawRadarSymbolA, Hud_DrawRadarSymbolA, void, HudWorkP work, ObjectP object, s16 x, s16 y,
        u32 colour, u32 on_map);
// The symbol of a contact whose flag word has 0x200000 or 0x20.
GAME_FN(provisional::Hud_DrawRadarSymbolB, Hud_DrawRadarSymbolB, void, HudWorkP work, ObjectP object, s16 x, s16 y,
        u32 colour, u32 on_map);
// The multiplayer player whose match aircraft the object is, or -1.
GAME_FN(provisional::Hud_FindMatchPlayer, Hud_FindMatchPlayer, s32, ObjectP object);
// Bit 0x8 of that player's match flags, or 0.
GAME_FN(provisional::Hud_IsMarkedPeer, Hud_IsMarkedPeer, s32, ObjectP object);
// The flight block's radar-disturbed bit (word +536, 0x10000000).
GAME_FN(provisional::Hud_IsRadarDisturbed, Hud_IsRadarDisturbed, u32);

// ---- weapons ----------------------------------------------------------------------------------
// One sprite of the panel texture at a screen point (a pair of floats) moved by (dx, dy).
GAME_FN(provisional::Hud_DrawPanelSprite, Hud_DrawPanelSprite, void, Ptr<const f32> point, s16 width, s16 height,
        s16 dx, s16 dy);
GUEST_VAR(provisional::k_HudDamageFormat, char[16], k_HudDamageFormat);  // damage, the percent sign

// ---- target markers -------------------------------------------------------------------------------
// The object blocking the line from the player to the object, 0 when the line is clear.
GAME_FN(provisional::Hud_FindSightBlocker, Hud_FindSightBlocker, u32, ObjectP object);
// 1 when a weapon of target kind `kind` can lock the object.
GAME_FN(provisional::Hud_CanLockTarget, Hud_CanLockTarget, s32, ObjectP object, u8 kind);
GAME_FN(provisional::Hud_DrawLockableMark, Hud_DrawLockableMark, void, HudWorkP work, ObjectP object);
GAME_FN(provisional::Hud_DrawRingMarkerA, Hud_DrawRingMarkerA, void, HudWorkP work, ObjectP object);
GAME_FN(provisional::Hud_DrawRingMarkerB, Hud_DrawRingMarkerB, void, HudWorkP work, ObjectP object);
GAME_FN(provisional::Hud_DrawRingMarkerC, Hud_DrawRingMarkerC, void, HudWorkP work, ObjectP object);
GAME_FN(provisional::Hud_DrawRingMarkerD, Hud_DrawRingMarkerD, void, HudWorkP work, ObjectP object);
// The multiplayer lock-count plate of an object at a screen point.
GAME_FN(provisional::Hud_DrawLockCount, Hud_DrawLockCount, void, s16 x, s16 y, ObjectP object, u32 colour);
// Which of the objects that reach the line-of-sight test is tested next (one per drawn frame).
GUEST_VAR(provisional::g_HudSightCursor, s32, g_HudSightCursor);

// ---- reticles -------------------------------------------------------------------------------------
// Where a store released at `position` with `velocity` meets `height`: 0 with the point in out,
// -1 when it never does.
GAME_FN(provisional::Hud_PredictImpact, Hud_PredictImpact, s32, Vec4P out, Vec4P position, Vec4P velocity, f32 height);

// The unit fields the target elements read (a view of GameObject).
struct GUEST_RECORD HudUnitView {
  u8 _0[160];
  Ptr<const char> second_line;  // +160 0 none; a first TAB shows it on every marker
  Ptr<const char> name;         // +164 0 none
  u8 _168[6];
  u16 number;      // +174 the unit number the target text shows
  s16 hit_points;  // +176
  s16 player;      // +178 the player index of a multiplayer aircraft
  u8 _180[2];
  s8 lock_count;  // +182 other players locking it (rebuilt every frame)
  s8 icon;        // +183 kind icon, negative none
  f32 distance;   // +184 to the player, world units
  u8 _188[132];
};
GUEST_LAYOUT(HudUnitView, 320, (second_line, 160), (name, 164), (number, 174), (hit_points, 176), (player, 178),
             (lock_count, 182), (icon, 183), (distance, 184));
static_assert(sizeof(HudUnitView) == sizeof(GameObject));
inline Ptr<HudUnitView> hud_unit(ObjectP o) { return o.as<HudUnitView>(); }

// An entry of the icon table (resource 33, entries from +4): the icon's top-left texel.
struct GUEST_RECORD HudIconEntry {
  u8 _0;
  u8 u;  // +1
  u8 v;  // +2
  u8 _3;
};
GUEST_LAYOUT(HudIconEntry, 4, (u, 1), (v, 2));
inline constexpr s32 kHudIconResource = 33;

// An untextured screen vertex (vertex type 0x00800100).
struct GUEST_RECORD HudPointVertex {
  s16 x, y, z;
};
GUEST_LAYOUT(HudPointVertex, 6, (x, 0), (y, 2), (z, 4));
inline constexpr u32 kHudPointVertexFormat = 0x00800100;

// The match's services the elements ask: game/multiplayer/match/match_state.h (the players' aircraft,
// flags and results) and game/multiplayer/modes/flags.h (the sides' objectives).

// Texts the elements format, passed by address (elements_data.cpp).
GUEST_VAR(provisional::k_HudCounterFormat, char[16], k_HudCounterFormat);        // counter, goal
GUEST_VAR(provisional::k_HudScoreGoalFormat, char[16], k_HudScoreGoalFormat);    // score, rule value 3
GUEST_VAR(provisional::k_HudScoreFormat, char[16], k_HudScoreFormat);            // score
GUEST_VAR(provisional::k_HudSecondPartFormat, char[16], k_HudSecondPartFormat);  // two integers
GUEST_VAR(provisional::k_HudCombineFormat, char[16], k_HudCombineFormat);        // two texts
GUEST_VAR(provisional::k_HudClockFormat, char[16], k_HudClockFormat);            // minutes, seconds, hundredths
GUEST_VAR(provisional::k_HudNoLimitText, char[16], k_HudNoLimitText);

// ---- mission status: multiplayer services -----------------------------------------------------
// NetStats_GetScore, NetStats_GetKills: game/multiplayer/stats/match_stats.h; the players' flag
// bytes and the result byte: game/multiplayer/match/match_state.h; the rules' values:
// game/multiplayer/setup/match_setup.h.

namespace hud_elements_k {

// ---- mission status (chosen) -----------------------------------------------------------------
inline constexpr f32 kMeterLow = 0.25f;  // Km1
inline constexpr f32 kMeterHigh = 0.6f;  // Km2
// The clock's remaining frames are mission ticks, 30 a second in the 60 FPS mode too.
inline constexpr f32 kHundredthsPerFrame = 100.0f / 30.0f;

// ---- weapons and damage (chosen) ---------------------------------------------------------------
inline constexpr f32 kHealthScale = 100.0f;  // Kh: the silhouette's health percent
inline constexpr f32 kDamageScale = 100.0f;  // Kd: the damage text's health percent
// Kr is the lock code's range scale (k_LockRangeScale): a slot's lock range is a distance times
// it, so the range divided by it and a target's distance are in the same world units, which the
// full scale Kf is in too.
inline constexpr f32 kGaugeFullScale = 15000.0f;  // Kf: the gauge's full scale, 3 km
inline constexpr f32 kGaugeMarkerSpan = 80.0f;    // Ks: pixels from the gauge's zero to its full scale
inline constexpr f32 kGaugeMarkerBase = 0.0f;     // Ko
inline constexpr s32 kDamageTextGroup = 35;       // the layout group of the damage text

// ---- target indicators (chosen) ----------------------------------------------------------------
// Lock slot e's bits of the lock flags word: locked (0x100 << e) and tracking (0x1000 << e).
inline constexpr std::array<u32, 4> kLockSlotMasks = {0x1100, 0x2200, 0x4400, 0x8800};
inline constexpr f32 kLockPointZ = 1000.0f;                        // Km1
inline constexpr f32 kLockPointW = 1.0f;                           // Km2
inline constexpr f32 kLockScaleX = 240.0f;                         // Kmx
inline constexpr f32 kLockScaleY = -136.0f;                        // Kmy
inline constexpr f32 kLockX0 = 240.0f;                             // Omx
inline constexpr f32 kLockY0 = 136.0f;                             // Omy
inline constexpr f32 kAlignWrapAbove = std::numbers::pi_v<f32>;    // Kw1
inline constexpr f32 kAlignTurn = 2.0f * std::numbers::pi_v<f32>;  // Kw2
inline constexpr f32 kAlignWrapBelow = -std::numbers::pi_v<f32>;   // Kw3
inline constexpr f32 kAlignLow = -0.1f;                            // Klo: radians
inline constexpr f32 kAlignHigh = 0.1f;                            // Khi
inline constexpr std::array<s16, 2> kTargetSecondLine = {0, 12};   // the second line's offset pair
inline constexpr std::array<s16, 2> kTargetTag = {0, -12};         // the target tag's (its y used)
inline constexpr f32 kArrowPi = std::numbers::pi_v<f32>;           // Kpi
inline constexpr f32 kArrowCone = 0.35f;                           // Kcone: radians without an arrow
inline constexpr f32 kArrowRadius = 100.0f;                        // Kr1: pixels for a target behind
inline constexpr f32 kArrowRadiusDivisor = 1.0f;                   // Kr2
inline constexpr f32 kArrowVertical = 1.0f;                        // Kv
inline constexpr f32 kArrowSteps = 4.0f;                           // Kst
inline constexpr f32 kArrowHalfAngle = 0.3f;                       // Kh: radians
inline constexpr f32 kArrowBase = 20.0f;                           // Kb: pixels
// The roster's rows (own side, other side): positions and quads at the start (row 0 holds the
// local player and its frame), and colours outside team battles.
inline constexpr std::array<s32, 2> kRosterPositions = {1, 0};
inline constexpr std::array<s32, 2> kRosterQuads = {2, 0};
inline constexpr std::array<u32, 2> kRosterColours = {0x7F406000, 0x7F406000};

// ---- target markers (chosen) -------------------------------------------------------------------
// The six 16 x 16 marker cells: 0..2 marked units (plain, occluded, lock box), 3..5 the others.
inline constexpr std::array<s16, 6> kMarkerU = {160, 176, 192, 160, 176, 192};
inline constexpr std::array<s16, 6> kMarkerV = {192, 192, 192, 208, 208, 208};
inline constexpr std::array<u32, 4> kLockingMasks = {0x1000, 0x2000, 0x4000, 0x8000};
inline constexpr std::array<u32, 4> kLockedMasks = {0x100, 0x200, 0x400, 0x800};
inline constexpr f32 kMarkerMargin = 0.0f;                   // Km
inline constexpr f32 kMarkerMaxX = 480.0f;                   // Kxmax
inline constexpr f32 kMarkerMaxY = 272.0f;                   // Kymax
inline constexpr f32 kMarkerMin = 0.0f;                      // Kmin
inline constexpr f32 kDisturbedRange = 15000.0f;             // Kdz: 3 km
inline constexpr f32 kFeetPerMetre = 3.28084f;               // Ku
inline constexpr f32 kSightW = 1.0f;                         // Kw
inline constexpr f32 kSightReach = 100000.0f;                // Kq: the query's farthest accepted hit
inline constexpr s32 kMarkerFarthest = 32501;                // units: no marker from here
inline constexpr std::array<s16, 2> kRingLabelA = {20, 24};  // KAx, KAy
inline constexpr std::array<s16, 2> kRingLabelB = {20, 24};
inline constexpr std::array<s16, 2> kRingLabelC = {20, 24};
inline constexpr std::array<s16, 2> kRingLabelD = {20, 24};

// ---- reticles (chosen) ---------------------------------------------------------------------------
inline constexpr f32 kRiseRate = 0.1f;        // K1: the rise time is V.y / K1
inline constexpr f32 kFallRate = 0.05f;       // K2: half the fall acceleration per frame squared
inline constexpr f32 kBombRoll = 1.0f;        // Kroll: radians
inline constexpr f32 kBombPitch = 0.5f;       // Kpitch
inline constexpr f32 kDispenserRoll = 0.8f;   // Kroll'
inline constexpr f32 kDispenserPitch = 0.3f;  // Kpitch'
inline constexpr f32 kBoostR1 = 10.0f, kBoostR2 = 20.0f, kBoostR3 = 40.0f;
// Per WPN_PRM row 10 .. 29: the release boost of the store.
inline constexpr std::array<f32, 20> kBoost = {0,        0, kBoostR1, kBoostR1, kBoostR2, kBoostR2, kBoostR3,
                                               0,        0, kBoostR1, kBoostR1, kBoostR2, 0,        kBoostR3,
                                               kBoostR3, 0, kBoostR1, kBoostR2, kBoostR3, kBoostR3};
inline constexpr f32 kReticleScaleX = 240.0f;   // Kx
inline constexpr f32 kReticleScaleY = -136.0f;  // Ky
inline constexpr f32 kReticleY0 = 136.0f;       // Oy
inline constexpr f32 kReticleX0 = 240.0f;       // Ox'
inline constexpr f32 kReticleY0b = 136.0f;      // Oy'
inline constexpr f32 kReticleLockZ = 1000.0f;   // Kz
inline constexpr f32 kReticleLockW = 1.0f;      // Kw
inline constexpr f32 kDispenserLag = 10.0f;     // Klag: frames
// Kf12, Kf7: how far ahead of the nose the forward point lies; the aircraft's matrix has its nose
// along -z, so ahead is a negative z.
inline constexpr f32 kForwardClass12 = -3000.0f;  // Kf12
inline constexpr f32 kForwardClass7 = -2000.0f;   // Kf7

// ---- contact colours (chosen) ----------------------------------------------------------------
inline constexpr f32 kConeCosHi = 1.0f;   // Chi: the cosine's upper clamp, and full colour
inline constexpr f32 kConeCosLo = -1.0f;  // Clo
// Kc: a higher code narrows the cone. The code runs to 100 (a peer's concealment level in a
// match, 0 to 100), and the cone's inner angle stays above 0 over all of it: at 100 the outer
// angle is Ka, the inner Ka - Kf.
inline constexpr f32 kConeCodeScale = 0.01f;
inline constexpr f32 kConeSlope = 1.2f;     // Kb
inline constexpr f32 kConeBase = 0.3f;      // Ka
inline constexpr f32 kConeFade = 0.2f;      // Kf: radians of the fade band
inline constexpr f32 kConeOutside = 0.05f;  // Kt

// ---- boresight, readout, beacons (chosen) ------------------------------------------------------
// The symbol is an arrow toward where the nose points, along -z of the aircraft's matrix
// (player.h): the tip at z = A, the two fins' base at z = C behind it, the y-z fin from B to D and
// the x-z fin from E to C (C is both the base's z and the x fin's one end).
inline constexpr f32 kBoreA = -12.0f;  // the tip's z
inline constexpr f32 kBoreB = 4.0f;    // the fins' ends
inline constexpr f32 kBoreC = -4.0f;
inline constexpr f32 kBoreD = -4.0f;
inline constexpr f32 kBoreE = 4.0f;
inline constexpr f32 kBoreW = 1.0f;
inline constexpr f32 kBoreDistance = 40.0f;  // Kd
inline constexpr f32 kFreeLookScale = 2.0f;  // Kl
// The readout is drawn only in the first special flight mode, where the first lock slot's
// angles hold the docking guide's screen position: it shows how many pixels the guide lies from
// the point where it is aligned, so both numbers reach 0 as the lamps light.
inline constexpr f32 kReadoutPitch0 = hud_k::kGuideAlignedX;                  // P0: pixels
inline constexpr f32 kReadoutYaw0 = hud_k::kGuideAlignedY;                    // Y0: pixels
inline constexpr f32 kReadoutDegrees = 1.0f;                                  // Kdeg: one per pixel
inline constexpr std::array<u32, 2> kTeamColours = {0x7F7F1000, 0x7F10107F};  // Cteam: own blue, other red

}  // namespace hud_elements_k
