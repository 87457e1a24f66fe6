// Globals of the game that the mod symbol table lists and whose module is not written yet.
// Each line moves, with its record type, into its module's header when the module is written
// (the data registry refuses a name declared in two places). Where the game's layout does not
// bound a global, it is listed as one word.
#include "game/layer/game.h"

namespace {
// engine: objects, configuration, frame timer, fades, input, graphics state
// player aircraft, camera, weapons
// units, mission, effects, replay
// sound
// multiplayer
}  // namespace
