// Every function of the save-data and keyboard requests and of the character-code conversion
// stands at its guest address under its name, and the mod symbol table finds it, the modules'
// globals and the image data they copy by name.
#include "game/engine/sysdlg/osk_request.h"
#include "game/engine/text/utf.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Pins where the save-data, keyboard and character-code functions live by pairing a guest address
// with a registered name for each of them. The table holds the functions and the single test below
// feeds it whole to the shared registration helper, after checking its length. Globals and image
// data are checked in the same test from an inline list that carries a third number per entry.
// Rows follow the subject groups, not the address order, so a row's place carries no meaning.
// Moving or renaming a function means changing its row here.
constexpr FunctionAt k_sysdlg_text_registration_functions[] = {
    // save-data requests: the starters
    {0x089d8a2c, "SysDlg_SaveMakeDataSecure"},
    {0x089d8a88, "SysDlg_SaveWriteDataSecure"},
    {0x089d8ae4, "SysDlg_SaveReadDataSecure"},
    {0x089d8b40, "SysDlg_SaveGetSize"},
    {0x089d8bdc, "SysDlg_SaveList"},
    {0x089d8c98, "SysDlg_SaveFiles"},
    {0x089d8d50, "SysDlg_SaveListSave"},
    {0x089d8dfc, "SysDlg_SaveListLoad"},
    {0x089d8e68, "SysDlg_SaveListDelete"},
    {0x089d8ed4, "SysDlg_SaveDeleteData"},
    {0x089d8f30, "SysDlg_SaveListAllDelete"},
    {0x089d8f88, "SysDlg_SaveSizes"},
    // building, starting, polling
    {0x089d9034, "SysDlg_SaveRequest"},
    {0x089d93d0, "SaveReq_FillFileData"},
    {0x089d9468, "SysDlg_SaveBuildNameList"},
    {0x089d9524, "SysDlg_SaveStart"},
    {0x089d8930, "VLM_Savedata_PollAndFrameCountdown"},
    {0x089d98dc, "SysDlg_SaveGetResult"},
    // setters and getters
    {0x089d964c, "SaveReq_SetWorkBuffer"},
    {0x089d96c4, "SaveReq_SetFile"},
    {0x089d9728, "SaveReq_SetTexts"},
    {0x089d9768, "SaveReq_SetData"},
    {0x089d9844, "SaveReq_SetListCount"},
    {0x089d987c, "SaveReq_SetWord72"},
    {0x089d98ac, "SaveReq_SetOverwrite"},
    {0x089d97b4, "SaveReq_SetListEntry"},
    {0x089d95a4, "SaveReq_FirstFreeFile"},
    {0x089d9c58, "SaveReq_GetSaveName"},
    {0x089d9cc4, "SaveReq_GetDetail"},
    {0x089d9cec, "SaveReq_GetWorkBuffer"},
    {0x089d9c80, "SaveReq_GetListEntry"},
    {0x089d9a14, "SaveReq_GetListResult"},
    {0x089d99ec, "SaveReq_GetWord1708"},
    {0x089d999c, "SaveReq_GetWord1764"},
    {0x089d99c4, "SaveReq_GetWord1780"},
    // searches, sum, language
    {0x089d9b40, "SaveReq_FindFreeSaveName"},
    {0x089d9a3c, "SysDlg_SaveGetFileTime"},
    {0x089d9d14, "SaveReq_SumSizes"},
    {0x089d9d90, "SysDlg_GetSystemLanguage"},
    // keyboard requests
    {0x089da230, "OskReq_SetDescription"},
    {0x089da274, "OskReq_SetInitialText"},
    {0x089da2b8, "OskReq_SetOutputBuffer"},
    {0x089d9ec8, "SysDlg_OskOpen"},
    {0x089d9f08, "OskReq_Build"},
    {0x089da1f0, "SysDlg_OskInitStart"},
    {0x089d9e08, "SysDlg_OskPoll"},
    {0x089da31c, "SysDlg_OskGetResult"},
    {0x089da36c, "SysDlg_GetOskLanguage"},
    // character-code conversion
    {0x08a06224, "Utf_DecodeUtf8"},
    {0x08a062a0, "Utf_EncodeUtf8"},
    {0x08a06144, "Utf_DecodeUtf16"},
    {0x08a061b0, "Utf_EncodeUtf16"},
    {0x08a0635c, "Utf_DecodeSjis"},
    {0x08a064d8, "Utf_EncodeSjis"},
    {0x08a06664, "Utf_Utf8ToUtf16"},
    {0x08a06734, "Utf_Utf8ToSjis"},
    {0x08a06844, "Utf_SjisToUtf8"},
    {0x08a06930, "Utf_SjisToUtf16"},
    {0x08a06a28, "Utf_Utf16ToSjis"},
    {0x08a06b38, "Utf_Utf16ToUtf8"},
    {0x08a06db0, "Utf_Utf16Length"},
    {0x08a06dec, "Utf_Utf8Length"},
    {0x08a06e28, "Utf_SjisLength"},
    {0x08a06bf4, "Utf_SetSjisTables"},
    {0x08a06c08, "Utf_SetSjisErrorChar"},
    {0x08a06c18, "Utf_SetUtf8ErrorChar"},
    {0x08a06c28, "Utf_SetUtf16ErrorChar"},
    {0x08a06e9c, "Utf_SjisIndexToUcs"},
    {0x08a06e64, "Utf_UcsToSjis"},
    {0x08a06c38, "Utf_IsValidCode"},
    {0x08a06cd8, "Utf_IsValidCode2"},
    {0x08a06c44, "Utf_IsInBmp"},
    {0x08a06ce4, "Utf_IsUnicodeScalar"},
    {0x08a06c54, "Utf_IsJisCode"},
    {0x08a06d14, "Utf_IsSjisCode"},
};

// One test covers functions and data together. The length check uses EXPECT, so a wrong count is
// reported and the address checks still run after it.
TEST(SysDlgTextRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  GameMachine m;
  // The sum keeps the three groups apart: 39 save-data rows, 9 keyboard rows and 27 conversion
  // rows, 75 in all. A row dropped by mistake would otherwise go unnoticed, since the helper can
  // only check what the table lists. Adding a function means raising the term of its group.
  EXPECT_EQ(std::size(k_sysdlg_text_registration_functions), 39u + 9u + 27u);
  // Takes the array itself, so a new row is checked without a change on this line.
  expect_functions_at(k_sysdlg_text_registration_functions);
  // The third number fits a length in bytes: 0x08a80330 + 1808 (0x710) is 0x08a80a40, exactly
  // where g_OskReq begins. A change in the size of the first request block therefore has to agree
  // with the address of the second. The error characters and table pointers at the end sit at
  // four-byte steps, though the first of them is listed with 2.
  expect_data_at({{0x08a80330, "g_SaveReq", 1808},
                  {0x08a80a40, "g_OskReq", 136},
                  {0x08a4bb54, "k_SaveDefaultName", 0},
                  {0x08a4bb58, "k_SaveSizesFileName", 0},
                  {0x08a4bb64, "k_SaveGameName", 9},
                  {0x08a4bb70, "k_SaveParamTitle", 12},
                  {0x08a5ae28, "k_SaveDataKey", 16},
                  {0x08b9be00, "g_UtfErrSjis", 2},
                  {0x08b9be04, "g_UtfErr8", 4},
                  {0x08b9be08, "g_UtfErr16", 4},
                  {0x08b9be0c, "g_SjisToUcsTable", 4},
                  {0x08b9be10, "g_UcsToSjisTable", 4}});
}

}  // namespace
