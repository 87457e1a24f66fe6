// The HUD's tables and texts that the game passes by address, with no known place in the image:
// chosen values, written into guest memory before the game starts and at each test-machine reset.
#include <array>
#include <cmath>

#include "game/hud/hud.h"
#include "game/hud/hud_constants.h"

namespace {

// The icons of Hud_DrawIcon: 31 x 13 texels each, eight to a row of the sheet from (0, 160)
// (chosen).
constexpr auto icon_uv() {
  std::array<s16, 2 * kHudIcons> t{};
  for (s32 i = 0; i < kHudIcons; ++i) {
    t[2 * i] = static_cast<s16>(32 * (i % 8));
    t[2 * i + 1] = static_cast<s16>(160 + 16 * (i / 8));
  }
  return t;
}

// The first label of each mission's two label sets (chosen): missions 1 to 30 have both, two
// labels apart from 170 on; the others have none.
constexpr auto label_bases() {
  std::array<s16, 2 * kHudLabelMissions> t{};
  for (s32 m = 0; m < kHudLabelMissions; ++m) {
    const bool has = m >= 1 && m <= 30;
    t[2 * m] = has ? static_cast<s16>(170 + 4 * m) : s16{-1};
    t[2 * m + 1] = has ? static_cast<s16>(172 + 4 * m) : s16{-1};
  }
  return t;
}

// The gun fan: its centre, then 17 rim points a radius of 10 apart, clockwise from the top
// (the last closes the fan) (chosen).
constexpr std::array<s8, 2 * kHudFanPoints> kFan = {
    0, 0,                                                                   // centre
    0, -10, 4,  -9, 7,  -7, 9,  -4, 10,  0, 9,  4,  7,  7,  4,  9,          // top to bottom, right side
    0, 10,  -4, 9,  -7, 7,  -9, 4,  -10, 0, -9, -4, -7, -7, -4, -9, 0, -10  // back up the left side
};

}  // namespace

PROVISIONAL_VALUE(g_HudIconUV, icon_uv());
PROVISIONAL_VALUE(g_HudLabelBases, label_bases());
// The five label slots start empty each frame (any negative number).
PROVISIONAL_VALUE(g_HudInitialLabels, std::array<s32, 5>{-1, -1, -1, -1, -1});
PROVISIONAL_VALUE(g_HudFanTable, kFan);
PROVISIONAL_VALUE(g_HudColourCache, u32{hud_k::kInitialColourCache});
PROVISIONAL_VALUE(g_HudSlotFlash, std::array<u8, 3>{255, 255, 255});
// Texture names: an aircraft's silhouette and a weapon row's icon by number, and the mission's
// two textures by the byte at configuration +327 and the mission number.
PROVISIONAL_STRING(k_HudAircraftTextureFormat, "hudac%02d");
PROVISIONAL_STRING(k_HudWeaponTextureFormat, "hudwp%02d");
PROVISIONAL_STRING(k_HudMissionTextureFormat1, "hudm%d_%02da");
PROVISIONAL_STRING(k_HudMissionTextureFormat2, "hudm%d_%02db");
