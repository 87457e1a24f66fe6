// The HUD elements of the weapons, targets, mission status, markers, contacts, reticles and
// boresight (their drawing functions are declared with the HUD object in game/hud/hud.h):
// the services they share and the multiplayer calls they make, and the game data they read
// with no known place in the image (chosen values, one place).
//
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

// ---- multiplayer services the elements ask (their module is not written yet) -----------------
// A peer aircraft's visibility code for the radar, -1 when it has none.
GAME_FN(provisional::NetPlane_GetRadarCode, NetPlane_GetRadarCode, s32, ObjectP object);
// Player i's match aircraft handle.
GAME_FN(provisional::NetMatch_GetPlayerObject, NetMatch_GetPlayerObject, u32, s32 player);
// Player i's match flags.
GAME_FN(provisional::NetMatch_GetPlayerFlags, NetMatch_GetPlayerFlags, u32, s32 player);
// The scoring object of team i, or null.
GAME_FN(provisional::NetObj_GetPlayerWord, NetObj_GetPlayerWord, ObjectP, s32 team);

// Texts the elements format, passed by address (elements_data.cpp).
GUEST_VAR(provisional::k_HudCounterFormat, char[16], k_HudCounterFormat);        // counter, goal
GUEST_VAR(provisional::k_HudScoreGoalFormat, char[16], k_HudScoreGoalFormat);    // score, rule value 3
GUEST_VAR(provisional::k_HudScoreFormat, char[16], k_HudScoreFormat);            // score
GUEST_VAR(provisional::k_HudSecondPartFormat, char[16], k_HudSecondPartFormat);  // two integers
GUEST_VAR(provisional::k_HudCombineFormat, char[16], k_HudCombineFormat);        // two texts
GUEST_VAR(provisional::k_HudClockFormat, char[16], k_HudClockFormat);            // minutes, seconds, hundredths
GUEST_VAR(provisional::k_HudNoLimitText, char[16], k_HudNoLimitText);

// ---- mission status: multiplayer services -----------------------------------------------------
GAME_FN(provisional::NetStats_GetScore, NetStats_GetScore, s32, s32 player);
GAME_FN(provisional::NetStats_GetKills, NetStats_GetKills, s32, s32 player);
GAME_FN(provisional::NetMatch_GetPlayerFlagByte, NetMatch_GetPlayerFlagByte, s32, s32 player);
GAME_FN(provisional::NetRules_GetValue3, NetRules_GetValue3, s32);
GAME_FN(provisional::NetRules_GetValue11, NetRules_GetValue11, s32);
GAME_FN(provisional::NetRules_GetValue12, NetRules_GetValue12, s32);
// Bit i: player i won (team i with the rules' team flag); 0x20 and 0x40 choose the part that blinks.
GAME_FN(provisional::NetMatch_GetResultByte, NetMatch_GetResultByte, u32);

namespace hud_elements_k {

// ---- mission status (chosen) -----------------------------------------------------------------
inline constexpr f32 kMeterLow = 0.25f;  // Km1
inline constexpr f32 kMeterHigh = 0.6f;  // Km2
inline constexpr f32 kHundredthsPerFrame = 100.0f / 60.0f;

// ---- contact colours (chosen) ----------------------------------------------------------------
inline constexpr f32 kConeCosHi = 1.0f;       // Chi: the cosine's upper clamp, and full colour
inline constexpr f32 kConeCosLo = -1.0f;      // Clo
inline constexpr f32 kConeCodeScale = 0.25f;  // Kc: a higher code narrows the cone
inline constexpr f32 kConeSlope = 1.2f;       // Kb
inline constexpr f32 kConeBase = 0.3f;        // Ka
inline constexpr f32 kConeFade = 0.2f;        // Kf: radians of the fade band
inline constexpr f32 kConeOutside = 0.05f;    // Kt

// ---- boresight, readout, beacons (chosen) ------------------------------------------------------
inline constexpr f32 kBoreA = 12.0f;  // the tip's z
inline constexpr f32 kBoreB = 2.0f;   // the fins' ends
inline constexpr f32 kBoreC = 4.0f;
inline constexpr f32 kBoreD = -2.0f;
inline constexpr f32 kBoreE = -2.0f;
inline constexpr f32 kBoreW = 1.0f;
inline constexpr f32 kBoreDistance = 40.0f;                                   // Kd
inline constexpr f32 kFreeLookScale = 2.0f;                                   // Kl
inline constexpr f32 kReadoutPitch0 = 0.0f;                                   // P0
inline constexpr f32 kReadoutYaw0 = 0.0f;                                     // Y0
inline constexpr f32 kReadoutDegrees = 180.0f / std::numbers::pi_v<f32>;      // Kdeg
inline constexpr std::array<u32, 2> kTeamColours = {0x7F7F1000, 0x7F10107F};  // Cteam: own blue, other red

}  // namespace hud_elements_k
