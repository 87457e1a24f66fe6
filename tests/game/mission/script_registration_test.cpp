// Every function of the script engine stands at its guest address under its name and is found
// by name; its tables in guest memory are listed with their sizes.
#include "tests/game/mission/script_fixture.h"
#include "tests/support/registration.h"

namespace {

// Shortens the rows of the two tables below and is undefined after them.
#define ENTRY(fn) FUNCTION_AT(fn)
// The eight functions that get no range check. They are kept apart from the larger table because
// the test below holds that one to a lowest address.
constexpr FunctionAt k_script_addressed[] = {
    ENTRY(Mission_SpawnPlacement), ENTRY(Mission_SpawnInitial), ENTRY(MScript_OpUnitSetRoute),
    ENTRY(Mission_ActionSpawn),    ENTRY(MScript_OpAddCounter), ENTRY(Mission_ExecAction),
    ENTRY(Mission_RunTriggers),    ENTRY(Mission_RaiseEvent),
};
// Every row must have an address of at least 0x1E000000. The table covers the trigger runners, the
// action handlers and the re-arming functions as well as the helpers they share, so a new action
// handler needs a row here or in the table above.
constexpr FunctionAt k_script_provisional[] = {
    ENTRY(Mission_RestartPlacements),
    ENTRY(Mission_TickCounterTimers),
    ENTRY(Mission_UpdateHazard),
    ENTRY(Mission_UpdateHudMeter),
    ENTRY(Mission_UpdateClock),
    ENTRY(Mission_RunTimeTriggers),
    ENTRY(Mission_RunAreaTriggers),
    ENTRY(Mission_RunProximityTriggers),
    ENTRY(Mission_RunPositionTriggers),
    ENTRY(Mission_RunFlagTriggers),
    ENTRY(Mission_RunPairAllTriggers),
    ENTRY(Mission_RunPairAnyTriggers),
    ENTRY(Mission_RunValueTriggers),
    ENTRY(Mission_RunHealthTriggers),
    ENTRY(Mission_RunConfigTriggers),
    ENTRY(Mission_ApplyCampaignState),
    ENTRY(MScript_OpRadio),
    ENTRY(MScript_OpRadioList),
    ENTRY(MScript_OpRadioRange),
    ENTRY(MScript_OpRadioPick),
    ENTRY(MScript_OpSetCounter),
    ENTRY(MScript_OpSetMissionBit),
    ENTRY(MScript_OpClearMissionBit),
    ENTRY(MScript_OpResetCounter),
    ENTRY(MScript_OpCompareValue),
    ENTRY(MScript_OpCompareCounter),
    ENTRY(MScript_OpRandomAction),
    ENTRY(MScript_OpRearmTriggers),
    ENTRY(MScript_OpRearmTriggersIf),
    ENTRY(MScript_OpMusic),
    ENTRY(MScript_OpSetFlagMode),
    ENTRY(Mission_ActionMove),
    ENTRY(MScript_OpReplaceUnit),
    ENTRY(MScript_OpUnitAdvance),
    ENTRY(MScript_OpDestroyUnit),
    ENTRY(MScript_OpAddUnitHealth),
    ENTRY(MScript_OpIfUnitPosition),
    ENTRY(MScript_OpSetUnitFlags),
    ENTRY(MScript_OpClearUnitFlags),
    ENTRY(MScript_OpIfUnitFlags),
    ENTRY(MScript_OpSetUnitValue),
    ENTRY(MScript_OpAddUnitValue),
    ENTRY(MScript_OpMarkUnit),
    ENTRY(MScript_OpUnmarkUnit),
    ENTRY(MScript_OpCompareUnitValue),
    ENTRY(MScript_OpIfUnitHealth),
    ENTRY(Mission_RunEventTriggers),
    ENTRY(Mission_TriggerClassActive),
    ENTRY(Mission_RearmTriggerIn),
    ENTRY(Mission_RearmTrigger),
    ENTRY(Mission_RearmEventTrigger),
    ENTRY(Mission_RearmCounterTrigger),
    ENTRY(Mission_RearmAreaTrigger),
    ENTRY(Mission_RearmProximityTrigger),
    ENTRY(Mission_RearmPositionTrigger),
    ENTRY(Mission_RearmFlagTrigger),
    ENTRY(Mission_RearmPairAllTrigger),
    ENTRY(Mission_RearmPairAnyTrigger),
    ENTRY(Mission_RearmValueTrigger),
    ENTRY(Mission_RearmHealthTrigger),
    ENTRY(Mission_RearmConfigTrigger),
    ENTRY(Mission_IsUnitNearPoint),
    ENTRY(Mission_AreUnitsNear),
    ENTRY(Mission_CompareUnitAxis),
    ENTRY(Mission_ComputeMeter),
};
#undef ENTRY

// Built on ScriptTest, whose SetUp fakes functions outside the script engine. None of the faked
// functions has a row in these tables, so the checks concern the engine's own entries.
class ScriptRegistration : public ScriptTest {};

TEST_F(ScriptRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  // The two counts, 8 and 65, make 73 functions in all. Moving a function from one table to the
  // other changes both numbers, so a row lost on the way is noticed even though the remaining rows
  // would still pass.
  EXPECT_EQ(std::size(k_script_addressed), 8u);
  EXPECT_EQ(std::size(k_script_provisional), 65u);
  expect_functions_at(k_script_addressed);
  expect_functions_at(k_script_provisional);
  // Reports the name of each row below the limit and goes on to the rest, so a single run shows
  // every function that is in the wrong table.
  for (const FunctionAt& f : k_script_provisional) EXPECT_GE(f.addr, 0x1E000000u) << f.name;
}

TEST_F(ScriptRegistration, Tables) {
  // Both addresses come from the globals' declarations, so the rows check that the name and the
  // size in bytes, 4 and 32, are registered at those addresses. If either global changes size, its
  // number here has to follow.
  expect_data_at({{g_MissionActionDepth.addr, "g_MissionActionDepth", 4},
                  {g_MissionHazardTable.addr, "g_MissionHazardTable", 32}});
}

}  // namespace
