// The HUD's numbers that the game's image holds at addresses not known: every value here is
// chosen (screen pixels of the 480 x 272 frame, the HUD sheet's texels, the flight model's units),
// kept in one place so that the image's own values can replace them. The tables and texts that
// the game passes by address are in guest memory (hud_data.cpp).
#pragma once
#include <numbers>

#include "game/layer/game.h"
#include "game/world/terrain.h"

namespace hud_k {

// ---- the object -------------------------------------------------------------------------
inline constexpr f32 kCountdownRate = 1.0f;  // Kcd: per 60 Hz tick
inline constexpr f32 kOne = 1.0f;            // K1: the offset point's z and w, the authority threshold
inline constexpr f32 kOffsetScaleX = 0.05f;  // Kox: screen x to HUD offset x
inline constexpr f32 kOffsetScaleY = 0.05f;  // Koy
inline constexpr s32 kShakeStrong = 3;       // amplitudes of the shake (below and above K1)
inline constexpr s32 kShakeWeak = 1;
inline constexpr f32 kUnits = 0.2f;              // Ku: world units to metres (0.2 m a unit)
inline constexpr f32 kUnitsAltitude = 3.28084f;  // Kua: metres to feet (unit option 0)
inline constexpr f32 kUnitsSpeed = 0.539957f;    // Kus: km/h to knots (unit option 0)
inline constexpr f32 kSpeedTicks = 60.0f;        // Ks1: the flight speed's 60 Hz ticks per second
inline constexpr f32 kSpeedHour = 3600.0f;       // Ks2: seconds per hour
inline constexpr f32 kSpeedKilo = 1000.0f;       // Ks3: metres per kilometre
inline constexpr f32 kMapModeBase = 0.0f;        // Kmap: added to the map mode for the map's z
inline constexpr s32 kHudLayoutResource = 30;
inline constexpr s32 kHudSheetResource = 70;
inline constexpr u8 kMaterial = 3;
inline constexpr u8 kDepthMode = 6;

// ---- primitives -------------------------------------------------------------------------
inline constexpr f64 kFullColour = 1.0;        // Kc: Color_Scale leaves the colour alone from here
inline constexpr f32 kCentreDivisor = 2.0f;    // Km: align 1 puts text at the record's middle
inline constexpr f32 kProjectW = 1.0f;         // Kp1
inline constexpr f32 kProjectX = 240.0f;       // Kpx: x scale and centre
inline constexpr f32 kProjectY = -136.0f;      // Kpy
inline constexpr f32 kProjectY0 = 136.0f;      // Kpy0
inline constexpr f32 kKeyFractionSame = 0.0f;  // Kf: two keys of one frame
inline constexpr f32 kLerpWhole = 1.0f;        // Kl
inline constexpr f32 kKeyScaleZ = 1.0f;        // Kz
inline constexpr f32 kKeyAngleUnit = std::numbers::pi_v<f32> / 180.0f;  // Ka: layout degrees to radians
inline constexpr u32 kInitialColourCache = 0;                           // g_HudColourCache at start-up
inline constexpr s32 kFontHeightLess = 7;                               // a record's height less this is its font size

// ---- status labels ----------------------------------------------------------------------
inline constexpr u8 kFlashFrames = 60;
inline constexpr u8 kFlashFramesLong = 120;
inline constexpr u8 kNoLabel = 255;

// ---- frame and flight indicators ----------------------------------------------------------
inline constexpr f32 kMarkerScaleX = 240.0f;   // Kfx
inline constexpr f32 kMarkerScaleY = -136.0f;  // Kfy
inline constexpr f32 kMarkerX0 = 228.0f;       // Kfx0: the 24 x 16 marker centred on the point
inline constexpr f32 kMarkerY0 = 128.0f;       // Kfy0
inline constexpr f32 kAfterburnerLamp = 0.5f;  // Kab
// The controls keep the throttle between -1 (full brake) and +1 (full power), 0 at rest: Kt0 and
// Kt1 map that range onto the bar's height, so a resting throttle fills half the bar.
inline constexpr f32 kThrottleBase = 1.0f;   // Kt0
inline constexpr f32 kThrottleRange = 2.0f;  // Kt1

// ---- tapes ------------------------------------------------------------------------------
inline constexpr f32 kTurn = 2.0f * std::numbers::pi_v<f32>;     // Kh0: one turn in radians
inline constexpr f32 kHeadingTurn = kTurn;                       // Kh1
inline constexpr f32 kHeadingHalfTape = 128.0f;                  // Kh2: one turn scrolls 256 pixels
inline constexpr f32 kDegreesDivisor = std::numbers::pi_v<f32>;  // Kd0
inline constexpr f32 kDegreesFactor = 180.0f;                    // Kd1
inline constexpr f32 kSpeedTapeDivisor = 10.0f;                  // Ks0: 40 pixels per 100 units
inline constexpr f32 kSpeedTapeFactor = 4.0f;                    // Ks1
inline constexpr f32 kAltitudeTapeDivisor = 10.0f;               // Ka0
inline constexpr f32 kAltitudeTapeFactor = 4.0f;                 // Ka1
inline constexpr f32 kTapeTop = 56.0f;                           // Kw0
inline constexpr f32 kTapeBottom = 216.0f;                       // Kw1
inline constexpr f32 kTapeProbe = 0.0f;                          // Kw2
inline constexpr f32 kLabelShift = 0.0f;                         // Kl0
inline constexpr f32 kLabelBandTop = 124.0f;                     // Kl1: the centre window hides numbers
inline constexpr f32 kLabelBandBottom = 148.0f;                  // Kl2
inline constexpr f32 kLabelFadeTop = 56.0f;                      // Kl3
inline constexpr f32 kLabelFadeFrom = 56.0f;                     // Kl4
inline constexpr f64 kLabelFadeLength = 68.0;                    // Kl5
inline constexpr f32 kLabelLowTop = 148.0f;                      // Kl6
inline constexpr f32 kLabelLowBottom = 216.0f;                   // Kl7
inline constexpr f64 kLabelFadeWhole = 1.0;                      // Kl8
inline constexpr f32 kPitchLabelRaise = 4.0f;                    // Kp
inline constexpr s32 kHeadingWindow = 64;

// ---- attitude and gun sight ---------------------------------------------------------------
inline constexpr f32 kLadderCentre = 2.0f;                              // Kc
inline constexpr f32 kLadderDegree = std::numbers::pi_v<f32> / 180.0f;  // Kp1: radians per degree
inline constexpr f32 kLadderPixelsPerDegree = 4.8f;                     // Kp2: a rung of 5 degrees every 24 pixels
inline constexpr f32 kLadderWhole = 1.0f;                               // K1
inline constexpr f32 kGunPointZ = 1000.0f;                              // Kg1
inline constexpr f32 kGunPointW = 1.0f;                                 // Kg2
inline constexpr f32 kPipperW = 1.0f;                                   // Kq
inline constexpr f32 kPipperScaleX = 240.0f;                            // Kx
inline constexpr f32 kPipperScaleY = -136.0f;                           // Ky
inline constexpr f32 kPipperX0 = 240.0f;                                // Ox
inline constexpr f32 kPipperY0 = 136.0f;                                // Oy
inline constexpr f32 kPipperShift = -10.0f;                             // Ke
inline constexpr s32 kFanSegments = 16;
// The screen point (pixels) at which the docking guide of the first special flight mode is
// aligned: the fixed diamond's centre, the lamps' and the lock-angle readout's reference.
inline constexpr f32 kGuideAlignedX = 240.0f;
inline constexpr f32 kGuideAlignedY = 136.0f;

// ---- radar tables (the line constants a .. i, the radii, the zone offsets) -----------------
// The overlays' origin is the world's (the mission's header coordinates are world coordinates),
// so the tables' places are world positions: laid out around the middle of the terrain's map
// (16 tiles of 32768 units), inside the world that the radar's and the map's windows keep to.
inline constexpr f32 kTableCentre = static_cast<f32>(kTerrainTilesAcross * kTerrainTileUnits) / 2.0f;
inline constexpr f32 kLineA = kTableCentre - 2000.0f, kLineB = kTableCentre - 6000.0f, kLineC = kTableCentre + 6000.0f;
inline constexpr f32 kLineD = kTableCentre - 4000.0f, kLineE = kTableCentre + 4000.0f, kLineF = kTableCentre + 9000.0f;
inline constexpr f32 kLineG = kTableCentre - 1000.0f, kLineH = kTableCentre - 5000.0f, kLineI = kTableCentre + 5000.0f;
inline constexpr f32 kZoneR1 = 1500.0f, kZoneR2 = 2500.0f, kZoneR3 = 4000.0f;

}  // namespace hud_k
