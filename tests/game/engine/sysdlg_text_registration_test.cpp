// Every function of the character-code conversion stands at its guest address under its name,
// and the mod symbol table finds it and the module's globals by name.
#include <cstring>
#include <tuple>

#include "game/engine/text/utf.h"
#include "runtime/mods/symbols.h"
#include "tests/support/game_machine.h"

namespace {

struct Entry {
  u32 addr;
  const char* name;
};

constexpr Entry k_functions[] = {
    // character-code conversion
    {0x08a06224, "Utf_DecodeUtf8"}, {0x08a062a0, "Utf_EncodeUtf8"}, {0x08a06144, "Utf_DecodeUtf16"},
    {0x08a061b0, "Utf_EncodeUtf16"}, {0x08a0635c, "Utf_DecodeSjis"}, {0x08a064d8, "Utf_EncodeSjis"},
    {0x08a06664, "Utf_Utf8ToUtf16"}, {0x08a06734, "Utf_Utf8ToSjis"}, {0x08a06844, "Utf_SjisToUtf8"},
    {0x08a06930, "Utf_SjisToUtf16"}, {0x08a06a28, "Utf_Utf16ToSjis"}, {0x08a06b38, "Utf_Utf16ToUtf8"},
    {0x08a06db0, "Utf_Utf16Length"}, {0x08a06dec, "Utf_Utf8Length"}, {0x08a06e28, "Utf_SjisLength"},
    {0x08a06bf4, "Utf_SetSjisTables"}, {0x08a06c08, "Utf_SetSjisErrorChar"}, {0x08a06c18, "Utf_SetUtf8ErrorChar"},
    {0x08a06c28, "Utf_SetUtf16ErrorChar"}, {0x08a06e9c, "Utf_SjisIndexToUcs"}, {0x08a06e64, "Utf_UcsToSjis"},
    {0x08a06c38, "Utf_IsValidCode"}, {0x08a06cd8, "Utf_IsValidCode2"}, {0x08a06c44, "Utf_IsInBmp"},
    {0x08a06ce4, "Utf_IsUnicodeScalar"}, {0x08a06c54, "Utf_IsJisCode"}, {0x08a06d14, "Utf_IsSjisCode"},
};

const VlmSym* find_symbol(const char* name) {
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

TEST(SysDlgTextRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  GameMachine m;
  EXPECT_EQ(std::size(k_functions), 27u);
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(func_index(e.addr), -1);
    EXPECT_STREQ(func_name(e.addr), e.name);
    const VlmSym* found = find_symbol(e.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, e.addr);
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
  for (auto [name, addr, size] : {std::tuple{"g_UtfErrSjis", 0x08b9be00u, 2u}, {"g_UtfErr8", 0x08b9be04u, 4u},
                                  {"g_UtfErr16", 0x08b9be08u, 4u}, {"g_SjisToUcsTable", 0x08b9be0cu, 4u},
                                  {"g_UcsToSjisTable", 0x08b9be10u, 4u}}) {
    SCOPED_TRACE(name);
    const VlmSym* found = find_symbol(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, addr);
    EXPECT_EQ(found->size, size);
  }
}

}  // namespace
