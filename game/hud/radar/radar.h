// The radar scope, the map display that replaces it, the mission overlays both draw, and the
// docking and approach guides of the special flight modes.
//
//   radar_view.cpp      the scope: bezel, automatic range, window, ticks, the rotated view with
//                       its area outline, contacts, oriented bars and interference
//   radar_map.cpp       the north-up map display
//   radar_overlays.cpp  the mission overlays of both views (zones, ping, slot circles, dashed
//                       lines) and their zone and dashed-line drawers
//   docking.cpp         the docking guide, the docking lamps and the approach bars
//   radar_data.cpp      the tables and texts passed by address (chosen values)
//
// Radar_DrawFrame, Radar_DrawMap and the three docking elements are declared with the HUD
// object in game/hud/hud.h, which calls them.
#pragma once
#include <array>
#include <numbers>

#include "game/hud/hud.h"
#include "game/hud/hud_draw.h"
#include "game/layer/provisional/radar.h"
#include "game/mission/mission.h"
#include "game/world/terrain.h"

// ---- state and tables ---------------------------------------------------------------------

// The range the scope shows (world units) and the band last chosen (0, 1 or 3); both persist
// across missions.
GUEST_VAR(provisional::g_RadarRange, f32, g_RadarRange);
GUEST_VAR(provisional::g_RadarRangeBand, s32, g_RadarRangeBand);
// The oriented bar's four corner points, built once (the flag is 1 afterwards).
GUEST_VAR(provisional::g_RadarBarCorners, Vec4[4], g_RadarBarCorners);
GUEST_VAR(provisional::g_RadarBarCornersReady, u8, g_RadarBarCornersReady);
// Heading symbol d: the 12 x 12 texel square from (U[d], V[d]).
GUEST_VAR(provisional::g_RadarHeadingU, u16[16], g_RadarHeadingU);
GUEST_VAR(provisional::g_RadarHeadingV, u16[16], g_RadarHeadingV);
// The overlay of missions 8 to 29 (index mission - 8), one table per view: kOverlay*.
inline constexpr s32 kOverlayMissions = 22;
GUEST_VAR(provisional::g_RadarOverlayChoice, u8[kOverlayMissions], g_RadarOverlayChoice);
GUEST_VAR(provisional::g_MapOverlayChoice, u8[kOverlayMissions], g_MapOverlayChoice);
inline constexpr u8 kOverlayNone = 0;
inline constexpr u8 kOverlayZones = 1;   // Z: the zone table
inline constexpr u8 kOverlayPing = 2;    // P: the ring around the object the mission points out
inline constexpr u8 kOverlaySlots = 3;   // S: circles around the radar slots' objects
inline constexpr u8 kOverlayOffset = 4;  // O: one zone off the origin
// The docking guide's locators: one on the target's model, one on the player's.
GUEST_VAR(provisional::k_DockTargetLocator, char[16], k_DockTargetLocator);
GUEST_VAR(provisional::k_DockPlayerLocator, char[16], k_DockPlayerLocator);

// A coloured map vertex (vertex type 0x0080011C): colour, then the screen point.
struct GUEST_RECORD MapVertex {
  u32 colour;
  s16 x, y, z;
  u8 _10[2];
};
GUEST_LAYOUT(MapVertex, 12, (colour, 0), (x, 4), (y, 6), (z, 8), (_10, 10));
inline constexpr u32 kMapVertexFormat = 0x0080011C;

// ---- functions ------------------------------------------------------------------------------

// The square window (origin and side, world units) of `ratio` x `extent` around the player,
// kept inside [0, extent] on both axes.
GAME_FN(provisional::Radar_PlaceWindow, Radar_PlaceWindow, void, Ptr<f32> origin_x, Ptr<f32> origin_z, Ptr<f32> size,
        f32 ratio, f32 extent);
// Everything inside the scope's rectangle: outline, overlays, interference, contacts, player.
GAME_FN(provisional::Radar_DrawView, Radar_DrawView, void, HudWorkP work, HudSpriteP rect, f32 origin_x, f32 origin_z,
        f32 size);
// The rotated mission-area rectangles and the mission's dashed lines.
GAME_FN(provisional::Radar_DrawAreaOutline, Radar_DrawAreaOutline, void, HudWorkP work, HudSpriteP rect, f32 origin_x,
        f32 origin_z, f32 size, f32 width, f32 height);
// The symbol of a flag-0x200 contact; the contact matrix is overwritten.
GAME_FN(provisional::Radar_DrawOrientedBar, Radar_DrawOrientedBar, void, ObjectP object, s32 screen_x, s32 screen_y,
        MtxP contact, MtxP view);
// The interference tiles over the scope and map box, two frames of every three.
GAME_FN(provisional::Radar_DrawInterference, Radar_DrawInterference, void);
// A zone circle on the map; point is (x, z).
GAME_FN(provisional::Radar_DrawMapZone, Radar_DrawMapZone, void, Ptr<const f32> point, f32 radius, f32 origin_x,
        f32 origin_z, f32 scale, u32 colour);
// 13 dashes of a line (x1, z1, x2, z2) on the map.
GAME_FN(provisional::Radar_DrawMapDashedLine, Radar_DrawMapDashedLine, void, Ptr<const f32> line, f32 origin_x,
        f32 origin_z, f32 scale);
// A zone circle on the scope; point is (x, z, sx, sy): the world point and the view's scales.
GAME_FN(provisional::Radar_DrawZone, Radar_DrawZone, void, Ptr<const f32> point, f32 radius, f32 origin_x, f32 origin_z,
        s32 screen_x, s32 screen_y, MtxP view, u32 colour);
// 50 dashes of a line (x1, z1, x2, z2) through the outline's world-to-screen matrix.
GAME_FN(provisional::Radar_DrawDashedLine, Radar_DrawDashedLine, void, MtxP world_to_screen, Ptr<const f32> line);

// ---- what the two views share (host helpers) -------------------------------------------------

// Where the overlay pass draws: the radar's rotated view or the map's flat box.
struct RadarOverlayTarget {
  bool map = false;
  f32 origin_x = 0, origin_z = 0;
  f32 scale = 0;                   // map: pixels per world unit
  f32 sx = 0, sy = 0;              // radar: the view's pixel scales
  s32 screen_x = 0, screen_y = 0;  // radar: the screen offset of the view
  MtxP view;                       // radar: the view matrix
};
// The mission overlays of one view (before its contacts).
void radar_overlay_pass(Game g, HudWorkP work, const RadarOverlayTarget& t);
// The mission's dashed lines: on the map at its origin and scale, on the radar through the
// outline's world-to-screen matrix.
void radar_mission_lines(Game g, const RadarOverlayTarget& t, MtxP world_to_screen);
// Whether the interference shows this frame's tiles at all (configuration and mission rule).
bool radar_interference_on(Game g);
// A contact's horizontal distance to the player.
f32 radar_flat_distance(ObjectP a, ObjectP b);
// Whether the game is a multiplayer match, its team-play byte and the local team.
bool radar_multiplayer(Game g);
u8 radar_team_play(Game g);

// ---- chosen values ----------------------------------------------------------------------------
// The radar's and the map's numbers that the game's image holds at addresses not known: every
// value here is chosen (world units, screen pixels, the HUD sheet's texels), in one place.
namespace radar_k {

inline constexpr f32 kTurn = 2.0f * std::numbers::pi_v<f32>;  // 2pi
inline constexpr f32 kHeadingSteps = 16.0f;                   // N16
inline constexpr f32 kYawOffset = 0.0f;                       // Yo

// ---- the scope ----
inline constexpr f32 kRangeStart = 15000.0f;                                   // g_RadarRange at start-up
inline constexpr std::array<f32, 4> kRangeBands = {2000, 5000, 10000, 15000};  // R0 .. R3 (R2 unused)
inline constexpr f32 kBandNear = 1500.0f;                                      // T1
inline constexpr f32 kBandMiddle = 4000.0f;                                    // T2
inline constexpr f32 kTargetScale = 1.0f;                                      // Kd
inline constexpr f32 kRangeDeadBand = 50.0f;                                   // B
inline constexpr f32 kRangeStep = 100.0f;                                      // S
// E: the window stays inside [0, E]; the world the player flies is the terrain's whole map.
inline constexpr f32 kWorldExtent = static_cast<f32>(kTerrainTilesAcross * kTerrainTileUnits);
inline constexpr f32 kRangeDivisor = kWorldExtent / 2.0f;  // Kr: the window's side is twice the range
inline constexpr f32 kCentre = 0.5f;                       // Kc
inline constexpr f32 kTickUnit = 1000.0f;                  // C1: one tick per 1000 units of range
inline constexpr f32 kTickPixels = 48.0f;                  // C2: half the scope's height
inline constexpr f32 kEdgeHalf = 0.5f;                     // Kh
inline constexpr f32 kEdgeInset = 4.0f;                    // Ko
inline constexpr f32 kViewW = 1.0f;                        // Kp
inline constexpr f32 kOutlineW = 1.0f;                     // Kq
inline constexpr f32 kOutlineDrop = 6.0f;                  // Ka: as the contacts' offset
inline constexpr f32 kNearOnly = 2000.0f;                  // Dm (= Rs)
inline constexpr std::array<u32, 4> kContactColours = {0x7F17177F, 0x7F17507F, 0x7F7F177F, 0x7F7F4000};  // col0 .. col3
inline constexpr u32 kAreaColour = 0x7F406000;                                                           // ca
inline constexpr u32 kOuterColour = 0x3F406000;                                                          // cb
// The oriented bar: x from A to Cw, y from B to D, w Cw (a 2 x 12 pixel bar).
inline constexpr f32 kBarA = -1.0f, kBarB = -6.0f, kBarW = 1.0f, kBarD = 6.0f;

// ---- the map ----
inline constexpr f32 kMapZoomDivisor = 4.0f;         // Cz: map mode 4 shows the whole area
inline constexpr f32 kMapExtent = kWorldExtent;      // Em
inline constexpr f32 kMapScale = 1.0f;               // Ks
inline constexpr f32 kMapTexels = 128.0f;            // Kt: the 128-pixel box, a 256-texel picture
inline constexpr u32 kMapAreaColour = 0x7F406000;    // ma
inline constexpr u32 kMapBorderColour = 0x7F7F7F7F;  // mb

// ---- overlays: each view's own numbers ----
struct OverlayConstants {
  f32 origin;        // Ob
  f32 centre_zone;   // Rc
  f32 slot_zone;     // Rs
  f32 offset_x;      // Dx
  f32 offset_z;      // Dz
  f32 offset_zone;   // Ro
  f32 ping_start;    // Pt0
  f32 fade_divisor;  // Kf
  f32 clamp;         // Km
  f32 ring_step;     // Rp
  s32 period;        // P
};
// Ob places the mission's header coordinates in the world as the mission's own area rectangle
// does with its offset A: so the area-centre zone lies on the centre of that rectangle.
inline constexpr f32 kOverlayOrigin = 0.0f;
// Dx and Dz: the O zone lies at (origin - Dx, origin + Dz), in the world's middle as the tables'
// places are (hud_constants.h).
inline constexpr f32 kOffsetZoneX = 1000.0f - hud_k::kTableCentre;  // Dx
inline constexpr f32 kOffsetZoneZ = hud_k::kTableCentre + 1500.0f;  // Dz
inline constexpr OverlayConstants kRadarOverlay = {
    kOverlayOrigin, 3000.0f, kNearOnly, kOffsetZoneX, kOffsetZoneZ, 2500.0f, 270.0f, 90.0f, kViewW, 2500.0f, 90};
inline constexpr OverlayConstants kMapOverlay = {
    kOverlayOrigin, 2500.0f, kNearOnly, kOffsetZoneX, kOffsetZoneZ, 2500.0f, 270.0f, 30.0f, kMapScale, 2500.0f, 30};
inline constexpr f32 kPingTimerStep = kEdgeHalf;  // Kdt
inline constexpr f32 kMapDashDivisor = 26.0f;     // Dmap: 13 dashes and 13 gaps
inline constexpr f32 kRadarDashDivisor = 100.0f;  // Drad: 50 dashes and 50 gaps
inline constexpr f32 kMapLineX = 8.0f;            // Kx: the map box's corner
inline constexpr f32 kMapLineY = 136.0f;          // Ky
inline constexpr f32 kRadarLineW = kOutlineW;     // Kw
inline constexpr f32 kZoneW = kViewW;             // Kz
inline constexpr u32 kZoneColour = 0x7F203000;
inline constexpr u32 kPingColour = 0x7F000060;
inline constexpr u32 kDashColour = 0x7F7F7F7F;

// ---- docking and approach ----
inline constexpr f32 kDockScale = 1.0f;     // Kd1
inline constexpr f32 kDockBias = 0.0f;      // Kd2
inline constexpr f32 kDockShrinkA = 1.0f;   // Kd3
inline constexpr f32 kDockShrinkB = 0.1f;   // Kd4
inline constexpr f32 kDockNear = 40.0f;     // Kd5: the size with the locators together
inline constexpr f32 kDockFar = 300.0f;     // Kd6
inline constexpr f32 kDockFarSize = 10.0f;  // Kd7 (= Kd5 - Kd6 x Kd3 x Kd4)
inline constexpr f32 kDockCx = hud_k::kGuideAlignedX, kDockCy = hud_k::kGuideAlignedY;  // the fixed diamond
inline constexpr f32 kDockCt = 126.0f, kDockCb = 146.0f, kDockCl = 230.0f, kDockCr = 250.0f;
inline constexpr f32 kLampX = hud_k::kGuideAlignedX, kLampY = hud_k::kGuideAlignedY;  // Kx, Ky
inline constexpr f64 kLampThreshold = 4.0;                                            // T
inline constexpr s32 kLampGroupA = 93, kLampGroupB = 94;
inline constexpr f32 kApproachCx = 240.0f;  // Kcx
inline constexpr f32 kApproachCy = 136.0f;  // Kcy
inline constexpr s32 kApproachLimit = 45;
inline constexpr s32 kApproachGroupX = 91, kApproachGroupY = 92;

}  // namespace radar_k
