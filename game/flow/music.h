// Background music and the sound-bank stack as the sequence calls them.
#pragma once
#include "game/flow/music/music.h"
