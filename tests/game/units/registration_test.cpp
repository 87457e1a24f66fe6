// Every function of the unit code stands at its guest address under its name, and the mod
// symbol table finds it by that name.
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

// Shorthand for the table below, undefined right after it so that the name does not reach the
// tests.
#define ENTRY(fn) FUNCTION_AT(fn)
// Each row pairs a function with the address and name it is registered under. The array is
// constexpr, so a row that cannot be formed at compile time breaks the build instead of a test
// run. A function added here also needs the count in the first test raised.
constexpr FunctionAt k_functions[] = {
    // AI maths and steering
    ENTRY(Ai_Atan2),
    ENTRY(Ai_WrapAngle),
    ENTRY(Ai_TransformOffset),
    ENTRY(Ai_IsOutOfRange),
    ENTRY(Ai_IsWithinRange),
    ENTRY(Ai_IsOutsideBox),
    ENTRY(Ai_IsWithinBox),
    ENTRY(Ai_IsInForwardCone),
    ENTRY(Ai_EulerOfRotatedMatrix),
    ENTRY(Ai_DirectionToAngles),
    ENTRY(Ai_DirectionToAnglesAtan),
    ENTRY(Ai_AnglesToVector),
    ENTRY(Config_AddType5Kill),
    ENTRY(Ai_SteerDirect),
    ENTRY(Ai_SteerFlight),
    // the entity slot table
    ENTRY(Entity_IsSlotActive),
    ENTRY(Entity_IsPlayerSlot),
    ENTRY(Entity_IsOutOfPlay),
    ENTRY(Entity_IsSlotOutOfPlay),
    ENTRY(Entity_IsSlotValid),
    ENTRY(Entity_FindSlotType),
    ENTRY(Entity_IsHostile),
    ENTRY(Entity_TestMask),
    ENTRY(Entity_CountInRadius),
    ENTRY(Entity_GetMissionRecord),
    ENTRY(Entity_ResolveLevel),
    ENTRY(Entity_OffsetLevel),
    ENTRY(Entity_GetStepCommand),
    ENTRY(Entity_IsType2Placement),
    ENTRY(Entity_SetStep),
    ENTRY(Entity_AdvanceStep),
    ENTRY(Entity_ResetStep),
    ENTRY(Entity_ResetStepPhase),
    ENTRY(Entity_MarkStepStarted),
    ENTRY(Entity_MarkProgramDone),
    ENTRY(Entity_ClearSlot),
    ENTRY(Entity_Noop),
    ENTRY(Entity_EventFlagsChanged),
    ENTRY(Entity_ZeroVec4),
    // the focus entity
    ENTRY(Entity_FocusHandler),
    ENTRY(Entity_FocusFileCtor),
    ENTRY(Entity_FocusFileInit),
    ENTRY(Entity_FocusSetClaimSlot),
    ENTRY(Entity_FocusClaimSlot),
    ENTRY(Entity_FocusNearestMarkedSlot),
    ENTRY(Entity_FocusSidesMixed),
    ENTRY(Entity_FocusSideCount),
    ENTRY(Entity_FocusLeadPoint1),
    ENTRY(Entity_FocusLeadPoint2),
    ENTRY(Entity_FocusLeadPoint3),
    ENTRY(Entity_FocusSetTokenSlot),
    ENTRY(Entity_FocusTokenSlot),
    ENTRY(Entity_FocusAheadPoint),
    ENTRY(Entity_FocusSetMarkSlot),
    ENTRY(Entity_FocusMarkSlot),
    ENTRY(Entity_FocusByte31),
    ENTRY(Entity_FocusCountAttackers),
    ENTRY(Entity_FocusIsOutsideArea),
    ENTRY(Entity_FocusAreaMinX),
    ENTRY(Entity_FocusAreaMaxX),
    ENTRY(Entity_AltitudeFloor),
    ENTRY(Entity_AltitudeCeiling),
    ENTRY(Entity_FocusAreaMinZ),
    ENTRY(Entity_FocusAreaMaxZ),
    ENTRY(Entity_FocusAddPairFirst),
    ENTRY(Entity_FocusAddPairSecond),
    ENTRY(Entity_FocusPairFirstOf),
    ENTRY(Entity_FocusPairSecondOf),
    ENTRY(Entity_FocusIsPairFirst),
    ENTRY(Entity_FocusIncCounterA),
    ENTRY(Entity_FocusDecCounterA),
    ENTRY(Entity_FocusCounterA),
    ENTRY(Entity_FocusSetSpecialSlot),
    ENTRY(Entity_FocusIsSpecialSlot),
    ENTRY(Entity_FocusIncCounterB),
    ENTRY(Entity_FocusDecCounterB),
    ENTRY(Entity_FocusCounterB),
    ENTRY(Entity_FocusIncClass167Count),
    ENTRY(Entity_FocusDecClass167Count),
    ENTRY(Entity_FocusByte45),
    ENTRY(Entity_FocusSetOrientation),
    ENTRY(Entity_FocusRecord),
    ENTRY(Entity_FocusSetRadarSlot),
    ENTRY(Entity_FocusSlotEntity),
    ENTRY(Entity_FocusSlotYaw),
};
#undef ENTRY

// Adds nothing to UnitTest; it gives these tests a suite name of their own and runs them on the
// machine the fixture sets up.
class Registration : public UnitTest {};

TEST_F(Registration, EveryFunctionIsAtItsAddressAndFoundByName) {
  // 15 AI rows, 24 slot table rows and 46 focus entity rows make 85. The pinned number catches a
  // row dropped by accident, which the address check alone would pass over. It is an EXPECT, so
  // the addresses are still checked when the count is off.
  EXPECT_EQ(std::size(k_functions), 85u);
  expect_functions_at(k_functions);
}

// The names other descriptions give these functions and globals are second names at their
// addresses.
TEST_F(Registration, AliasesResolve) {
  // The addresses are taken from the registered functions and globals, so the aliases follow if an
  // entry moves. Some pairs read as opposites, such as Entity_IsOutOfPlay and Entity_IsTargetable,
  // or Vec4_Equal and Vec4_Differs. Both names reach the same code and get the same result, so the
  // sense of the return value must not be inferred from the second name.
  expect_second_names({{GAME_FN_TYPE(Entity_IsOutOfPlay)::addr, "Entity_IsTargetable"},
                       {GAME_FN_TYPE(Entity_IsSlotOutOfPlay)::addr, "Entity_IsSlotAlive"},
                       {GAME_FN_TYPE(Vec4_Equal)::addr, "Vec4_Differs"},
                       {g_FocusFarPoint.addr, "g_MapOffset"},
                       {g_FocusFarPoint.addr, "g_EntityOrigin"}});
  // A data alias also carries a size, which must cover the whole vector and not just its first
  // float.
  for (const char* name : {"g_MapOffset", "g_EntityOrigin"}) EXPECT_EQ(find_symbol(name)->size, sizeof(Vec4)) << name;
  // The global's own name stays where it is.
  expect_data_at({{0x08a9ebd0, "g_FocusFarPoint", sizeof(Vec4)}});
}

}  // namespace
