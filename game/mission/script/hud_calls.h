// The HUD's slot flash for the placements and the result sequences. Kept in a file of its own:
// the HUD's declarations and the navigation's and music's cannot share one source file while two
// lists of provisional addresses both name Hud_SetFlagBits.
#pragma once
#include "game/layer/game.h"

void mission_hud_flash(Game g, s32 label, s32 slot);
