// The presentation's names and formats: game data the image would hold, chosen here.
#include "game/hangar/presentation/presentation.h"

// Defines fixed resource names for the backdrop and printf formats that the model object fills in
// at creation; each must fit its char[32] with the terminator.
PROVISIONAL_STRING(k_HangarBackdropMeshName, "hangar_set");
PROVISIONAL_STRING(k_HangarBackdropTexName2, "hangar_set_a0");
PROVISIONAL_STRING(k_HangarBackdropTexName3, "hangar_set_a1");
PROVISIONAL_STRING(k_HangarBackdropTexName4, "hangar_set_b0");
PROVISIONAL_STRING(k_HangarBackdropTexName5, "hangar_set_b1");
PROVISIONAL_STRING(k_HangarBackdropTexName6, "hangar_set_c0");
PROVISIONAL_STRING(k_HangarBackdropTexName7, "hangar_set_c1");
PROVISIONAL_STRING(k_HangarBackdropLampName, "hangar_lamp");
PROVISIONAL_STRING(k_HangarOverlayPictureName, "hangar_frame");

PROVISIONAL_STRING(k_HangarModelNameFormat, "hg_pl%02d");
// Takes the aircraft, then the colour, both as s32: aircraft 7 in colour 2 gives "hg_pl07_2".
PROVISIONAL_STRING(k_HangarModelTextureFormat, "hg_pl%02d_%d");
PROVISIONAL_STRING(k_HangarModelAnimFormat, "hg_pl%02d_anm");
// The row is a byte, and %02d pads without truncating: row 3 gives "hg_wp03", row 120 "hg_wp120".
PROVISIONAL_STRING(k_HangarWeaponNameFormat, "hg_wp%02d");
PROVISIONAL_STRING(k_HangarWeaponTextureFormat, "hg_wp%02d_t");
