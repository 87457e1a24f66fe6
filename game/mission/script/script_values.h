// Values the game keeps in its data for the script engine that no description gives: each is
// chosen, and kept here in one place.
#pragma once
#include "game/layer/game.h"

namespace script_values {

// The route-variant rule of each campaign index 0..25 (chosen: the rules spread over the
// campaign so that each is used; indices 22 and 23 are the branch the R4 rule looks for).
enum class RouteRule : u8 { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12 };
inline constexpr s32 kRuleMissions = 26;
inline constexpr RouteRule kRouteRules[kRuleMissions] = {
    RouteRule::R12, RouteRule::R0,  RouteRule::R1,  RouteRule::R12, RouteRule::R2,  RouteRule::R3, RouteRule::R6,
    RouteRule::R12, RouteRule::R0,  RouteRule::R7,  RouteRule::R8,  RouteRule::R12, RouteRule::R9, RouteRule::R4,
    RouteRule::R5,  RouteRule::R12, RouteRule::R10, RouteRule::R11, RouteRule::R12, RouteRule::R1, RouteRule::R3,
    RouteRule::R12, RouteRule::R12, RouteRule::R12, RouteRule::R6,  RouteRule::R12};

// The hazard rows of campaign indices 14, 16, 3 and 8: delay (ticks), damage, altitude (chosen).
struct HazardRowValue {
  s16 delay;
  s16 damage;
  f32 altitude;
};
inline constexpr HazardRowValue kHazardRows[4] = {
    {60, 200, 3000.0f}, {30, 100, 0.0f}, {45, 150, 0.0f}, {90, 300, 2500.0f}};
// Campaign index 8's hazard reaches only near a point: (kHazardPx × kHazardScale + H,
// kHazardPz × kHazardScale + H), within kHazardRadius (chosen). The shift H places mission
// coordinates in the world as the units' far point does (tick_services.cpp): the point is the
// middle of the mission's ground.
inline constexpr f32 kHazardPx = 0.0f;
inline constexpr f32 kHazardPz = 0.0f;
inline constexpr f32 kHazardScale = 1.0f;
inline constexpr f32 kHazardRadius = 8000.0f;

// The meter: campaign index 4's fixed value, campaign index 23's pursuit range, and the full
// meter that caps every ratio (chosen).
inline constexpr f32 kMeterFixed = 1.0f;
inline constexpr f32 kMeterPursuitRange = 5000.0f;
inline constexpr f32 kMeterCap = 1.0f;

}  // namespace script_values
