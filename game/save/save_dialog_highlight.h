// The slot dialog's cursor highlight, apart from the dialog's text drawing: the sprite and text
// headers each name the same primitive constants.
#pragma once
#include "game/layer/game.h"

// Two untextured rectangles, moved down by cursor rows.
void save_dialog_highlight(Game g, s32 cursor);
