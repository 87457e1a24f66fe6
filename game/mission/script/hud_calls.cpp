/*
 * Forwards a slot flash request to the HUD, label and slot unchanged.
 */
#include "game/mission/script/hud_calls.h"

#include "game/hud/hud.h"

void mission_hud_flash(Game g, s32 label, s32 slot) { Hud_StartSlotFlash(g, label, slot); }
