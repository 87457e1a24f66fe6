// The game's sound manager and the sound calls other subsystems make.
#pragma once
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
