// Every function of the character-code conversion stands at its guest address under its name,
// and the mod symbol table finds it and the module's globals by name.
#include "game/engine/text/utf.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr FunctionAt k_functions[] = {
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

TEST(SysDlgTextRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  GameMachine m;
  EXPECT_EQ(std::size(k_functions), 27u);
  expect_functions_at(k_functions);
  expect_data_at({{0x08b9be00, "g_UtfErrSjis", 2},
                  {0x08b9be04, "g_UtfErr8", 4},
                  {0x08b9be08, "g_UtfErr16", 4},
                  {0x08b9be0c, "g_SjisToUcsTable", 4},
                  {0x08b9be10, "g_UcsToSjisTable", 4}});
}

}  // namespace
