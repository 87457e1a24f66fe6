// The radar's tables and texts that the game passes by address, with no known place in the
// image: chosen values, written into guest memory before the game starts and at each
// test-machine reset.
#include <array>

#include "game/hud/radar/radar.h"

namespace {

// Heading symbol d: eight 12 x 12 squares a row from texel (384, 0) (chosen).
constexpr auto radar_heading_u() {
  std::array<u16, 16> t{};
  for (s32 d = 0; d < 16; ++d) t[static_cast<size_t>(d)] = static_cast<u16>(384 + 12 * (d % 8));
  return t;
}
constexpr auto radar_heading_v() {
  std::array<u16, 16> t{};
  for (s32 d = 0; d < 16; ++d) t[static_cast<size_t>(d)] = static_cast<u16>(12 * (d / 8));
  return t;
}

// The overlay of missions 8 to 29 (chosen; the map shows what the radar shows).
constexpr std::array<u8, kOverlayMissions> kRadarOverlayMissions = {
    kOverlayZones,  kOverlayNone, kOverlayPing,  kOverlaySlots, kOverlayOffset, kOverlayNone,
    kOverlayZones,  kOverlayPing, kOverlayNone,  kOverlayNone,  kOverlaySlots,  kOverlayNone,
    kOverlayOffset, kOverlayNone, kOverlayZones, kOverlayNone,  kOverlayPing,   kOverlayNone,
    kOverlayNone,   kOverlayNone, kOverlayNone,  kOverlayNone};

}  // namespace

PROVISIONAL_VALUE(g_RadarRange, f32{radar_k::kRangeStart});
PROVISIONAL_VALUE(g_RadarRangeBand, s32{3});
PROVISIONAL_VALUE(g_RadarHeadingU, radar_heading_u());
PROVISIONAL_VALUE(g_RadarHeadingV, radar_heading_v());
PROVISIONAL_VALUE(g_RadarOverlayChoice, kRadarOverlayMissions);
PROVISIONAL_VALUE(g_MapOverlayChoice, kRadarOverlayMissions);
// The docking locators of the target's and the player's models.
PROVISIONAL_STRING(k_DockTargetLocator, "dock_port");
PROVISIONAL_STRING(k_DockPlayerLocator, "dock_probe");
