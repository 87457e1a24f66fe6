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
GUEST_VAR(0x08a5a4c4, u8[9 * 20], g_NetSetupItems);
GUEST_VAR(0x08aa9168, u8[0x08AA9174 - 0x08AA9168], g_NetSlotHostUi);
GUEST_VAR(0x08aa9174, u8[0x08AA9180 - 0x08AA9174], g_NetSlotClientUi);
GUEST_VAR(0x08aa92a4, u8[9 * 64], g_NetSetupRows);
}  // namespace
