// Every function of the radio's queue and unit events stands at its guest address under its
// name.
#include "game/mission/radio/radio_object.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

// A local shorthand for the rows below; it is undefined again right after the table so that the
// name cannot clash with another test's macro.
#define ENTRY(fn) FUNCTION_AT(fn)
// Built at compile time from the function names themselves. A radio function added later is
// checked only once it has a row here, since no count guards this table.
constexpr FunctionAt k_functions[] = {
    ENTRY(Radio_QueueMissileWarning),
    ENTRY(Radio_QueuePlayerEventA),
    ENTRY(Radio_QueuePlayerEventB),
    ENTRY(Radio_QueuePlayerEventC),
    ENTRY(Radio_OnUnitEvent),
    ENTRY(Radio_ClearUnitEvent),
    ENTRY(Radio_StopAll),
    ENTRY(Radio_Queue),
    ENTRY(Radio_ClearQueue),
    ENTRY(Radio_StopForScene),
    ENTRY(Radio_SetSceneNumber),
    ENTRY(Radio_QueueChatter),
    ENTRY(Radio_QueueMatchMessage),
    ENTRY(Radio_QueueSceneMessage),
    ENTRY(Radio_IsSpeakerEnabled),
    ENTRY(Radio_FreeEntry),
    ENTRY(Radio_FindFreeEntry),
    ENTRY(Radio_FindEvictable),
    ENTRY(Radio_FindByPriority),
    ENTRY(Radio_IsQueued),
    ENTRY(Radio_IsRecent),
    ENTRY(Radio_PushRecent),
    ENTRY(Radio_CountQueued),
    ENTRY(Radio_PickNext),
    ENTRY(Radio_ClearBelowPriority7),
    ENTRY(Radio_OneShotBit),
    ENTRY(Radio_SequenceBit),
    ENTRY(Radio_RequiredPredecessor),
    ENTRY(Radio_TimingClass),
    ENTRY(Radio_PickRandomOf8),
    ENTRY(Radio_Handler),
    ENTRY(Radio_PlayVoice),
};
#undef ENTRY

class RadioRegistration : public MissionTest {};

TEST_F(RadioRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  expect_functions_at(k_functions);
  // Each row holds an address, a name and a size in bytes. g_RadioState is pinned to a literal
  // address, while the other three take theirs from the global's own declaration, so those rows
  // tie the name and size to that address. The event table is 35 entries of 8 bytes, 280 in all.
  expect_data_at({{0x08a9fa94, "g_RadioState", 4},
                  {g_UnitEventRadioTable.addr, "g_UnitEventRadioTable", 35 * 8},
                  {g_RadioSubtitle.addr, "g_RadioSubtitle", 68},
                  {k_RadioConstants.addr, "k_RadioConstants", 36}});
}

}  // namespace
