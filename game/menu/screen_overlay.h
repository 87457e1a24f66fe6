// The screen overlay as the game flow calls it.
#pragma once
#include "game/menu/overlay/overlay.h"
