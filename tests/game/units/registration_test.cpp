// Every function of the unit code stands at its guest address under its name, and the mod
// symbol table finds it by that name.
#include <cstring>
#include <string>

#include "runtime/mods/symbols.h"
#include "tests/game/units/units_fixture.h"

namespace {

struct Entry {
  u32 addr;
  const char* name;
};

#define ENTRY(fn) Entry{GAME_FN_TYPE(fn)::addr, #fn}
constexpr Entry k_functions[] = {
    // AI maths and steering
    ENTRY(Ai_Atan2), ENTRY(Ai_WrapAngle), ENTRY(Ai_TransformOffset), ENTRY(Ai_IsOutOfRange), ENTRY(Ai_IsWithinRange),
    ENTRY(Ai_IsOutsideBox), ENTRY(Ai_IsWithinBox), ENTRY(Ai_IsInForwardCone), ENTRY(Ai_EulerOfRotatedMatrix),
    ENTRY(Ai_DirectionToAngles), ENTRY(Ai_DirectionToAnglesAtan), ENTRY(Ai_AnglesToVector), ENTRY(Config_AddType5Kill),
    ENTRY(Ai_SteerDirect), ENTRY(Ai_SteerFlight),
    // the entity slot table
    ENTRY(Entity_IsSlotActive), ENTRY(Entity_IsPlayerSlot), ENTRY(Entity_IsOutOfPlay), ENTRY(Entity_IsSlotOutOfPlay),
    ENTRY(Entity_IsSlotValid), ENTRY(Entity_FindSlotType), ENTRY(Entity_IsHostile), ENTRY(Entity_TestMask),
    ENTRY(Entity_CountInRadius), ENTRY(Entity_GetMissionRecord), ENTRY(Entity_ResolveLevel), ENTRY(Entity_OffsetLevel),
    ENTRY(Entity_GetStepCommand), ENTRY(Entity_IsType2Placement), ENTRY(Entity_SetStep), ENTRY(Entity_AdvanceStep),
    ENTRY(Entity_ResetStep), ENTRY(Entity_ResetStepPhase), ENTRY(Entity_MarkStepStarted), ENTRY(Entity_MarkProgramDone),
    ENTRY(Entity_ClearSlot), ENTRY(Entity_Noop), ENTRY(Entity_EventFlagsChanged), ENTRY(Entity_ZeroVec4),
};
#undef ENTRY

class Registration : public UnitTest {};

TEST_F(Registration, EveryFunctionIsAtItsAddressAndFoundByName) {
  EXPECT_EQ(std::size(k_functions), 39u);
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(func_index(e.addr), -1);
    EXPECT_STREQ(func_name(e.addr), e.name);
    const VlmSym* found = nullptr;
    for (u32 i = 0; i < g_vlm_sym_count && !found; ++i)
      if (std::strcmp(g_vlm_syms[i].name, e.name) == 0) found = &g_vlm_syms[i];
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, e.addr);
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
}

}  // namespace
