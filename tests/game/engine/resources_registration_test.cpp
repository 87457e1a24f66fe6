// Every function of the resource code stands at its guest address under its name, and the mod
// symbol table finds it, and the registry's globals, by name.
#include <cstring>
#include <string>

#include "runtime/mods/symbols.h"
#include "tests/game/engine/resources_fixture.h"

namespace {

struct Entry {
  u32 addr;
  const char* name;
};

#define ENTRY(fn) Entry{GAME_FN_TYPE(fn)::addr, #fn}
constexpr Entry k_functions[] = {
    // the registry and the archive's index
    ENTRY(CDI_RegistryCtor), ENTRY(CDI_RegistryDtor), ENTRY(CDI_SetRegisterCallback),
    ENTRY(CDI_RegisterResource_entry24), ENTRY(CDI_AllocEntry), ENTRY(CDI_HeapOp), ENTRY(CDI_FreeBytes),
    ENTRY(CDI_InitLevelHeader), ENTRY(CDI_SaveLevel), ENTRY(CDI_RestoreLevel), ENTRY(CDI_GetEntryCount),
    ENTRY(CDI_EntryAt), ENTRY(CDI_FindFolderIndex), ENTRY(CDI_FindByName), ENTRY(CDI_EntryById),
    ENTRY(CDI_FindIndexByData), ENTRY(Res_GetById), ENTRY(Res_GetByName), ENTRY(CDI_ReturnZero),
    ENTRY(CDI_IndexReaderInit), ENTRY(CDI_IndexAttach), ENTRY(CDI_IndexFindRegion), ENTRY(CDI_IndexReaderRelease),
    ENTRY(CDI_GetDataOffset),
};
#undef ENTRY

const VlmSym* symbol(const char* name) {
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

class ResourcesRegistration : public Resources {};

TEST_F(ResourcesRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  EXPECT_EQ(std::size(k_functions), 24u);
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(func_index(e.addr), -1);
    EXPECT_STREQ(func_name(e.addr), e.name);
    const VlmSym* found = symbol(e.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, e.addr);
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
  // The registry as the mod loader reads it.
  const VlmSym* registry = symbol("g_CDI_Registry");
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->address, 0x08a65260u);
  EXPECT_EQ(registry->kind, kVlmSymData);
  EXPECT_EQ(registry->size, 24812u);
  const VlmSym* ids = symbol("g_CDI_IdTable");
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->address, 0x08b9053cu);
}

}  // namespace
