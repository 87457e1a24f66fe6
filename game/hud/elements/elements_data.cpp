// The texts the HUD elements format, with no known place in the image: chosen, written into
// guest memory before the game starts and at each test-machine reset.
#include "game/hud/elements/elements.h"

PROVISIONAL_STRING(k_HudCounterFormat, "%d/%d");
PROVISIONAL_STRING(k_HudScoreGoalFormat, "%d/%d");
PROVISIONAL_STRING(k_HudScoreFormat, "%d");
PROVISIONAL_STRING(k_HudSecondPartFormat, "  %d/%d");
PROVISIONAL_STRING(k_HudCombineFormat, "%s%s");
PROVISIONAL_STRING(k_HudClockFormat, "%02d:%02d.%02d");
PROVISIONAL_STRING(k_HudNoLimitText, "--:--.--");
PROVISIONAL_STRING(k_HudDamageFormat, "%d%c");
