// Every function of the resource code, the loader and the effect library stands at its guest
// address under its name, and the mod symbol table finds it, and the globals, by name.
#include "game/engine/objects/effect_library.h"
#include "tests/game/engine/resources_fixture.h"
#include "tests/support/registration.h"

namespace {

#define ENTRY(fn) FUNCTION_AT(fn)
constexpr FunctionAt k_resources_functions[] = {
    // the registry and the archive's index
    ENTRY(CDI_RegistryCtor),
    ENTRY(CDI_RegistryDtor),
    ENTRY(CDI_SetRegisterCallback),
    ENTRY(CDI_RegisterResource_entry24),
    ENTRY(CDI_AllocEntry),
    ENTRY(CDI_HeapOp),
    ENTRY(CDI_FreeBytes),
    ENTRY(CDI_InitLevelHeader),
    ENTRY(CDI_SaveLevel),
    ENTRY(CDI_RestoreLevel),
    ENTRY(CDI_GetEntryCount),
    ENTRY(CDI_EntryAt),
    ENTRY(CDI_FindFolderIndex),
    ENTRY(CDI_FindByName),
    ENTRY(CDI_EntryById),
    ENTRY(CDI_FindIndexByData),
    ENTRY(Res_GetById),
    ENTRY(Res_GetByName),
    ENTRY(CDI_ReturnZero),
    ENTRY(CDI_IndexReaderInit),
    ENTRY(CDI_IndexAttach),
    ENTRY(CDI_IndexFindRegion),
    ENTRY(CDI_IndexReaderRelease),
    ENTRY(CDI_GetDataOffset),
    // loading and the loader thread
    ENTRY(CDI_RegistryInit),
    ENTRY(CDI_LockVolatileMem),
    ENTRY(CDI_UnlockVolatileMem),
    ENTRY(CDI_SetWorkWindow),
    ENTRY(CDI_ReadArchive),
    ENTRY(CDI_ReadFile),
    ENTRY(CDI_UnpackBlock),
    ENTRY(CDI_InflateResource),
    ENTRY(CDI_ZAlloc),
    ENTRY(CDI_ZFree),
    ENTRY(CDI_LoadIndex),
    ENTRY(CDI_LoadRegion),
    ENTRY(CDI_LoadRegionSync),
    ENTRY(CDI_NextListEntry),
    ENTRY(CDI_RequestLoad),
    ENTRY(CDI_LoaderThread),
    ENTRY(CDI_LoaderBusy),
    ENTRY(CDI_SetThrottle),
    ENTRY(CDI_SetLoaderPriority),
    ENTRY(VLM_WaitVBlankIfNotInVBlank),
    ENTRY(CDI_Shutdown),
    ENTRY(CDI_PathToLower),
    ENTRY(CDI_PathToUpper),
    ENTRY(CDI_GetPathBuffer),
    // the effect library and the level-of-detail links
    ENTRY(Res_EffectLibInit),
    ENTRY(Res_EffectLibAttach),
    ENTRY(Res_EffectLibRelease),
    ENTRY(Res_EffectLibIsOpen),
    ENTRY(Res_EffectLibGetEntry),
    ENTRY(Res_EffectLibFindByName),
    ENTRY(Res_GetEffectLibrary),
    ENTRY(Res_PrepareEffect),
    ENTRY(Res_ScanLoadedEntries),
};

// The globals, with their sizes.
constexpr DataAt k_globals[] = {
    {0x08a65260, "g_CDI_Registry", 24812},
    {0x08b90534, "g_CDI_RegionIndex", 4},
    {0x08b90538, "g_CDI_ListBuffer", 4},
    {0x08b9053c, "g_CDI_IdTable", 4},
    {0x08b90540, "g_CDI_InflateWork", 4},
    {0x08b90544, "g_CDI_LastPath", 256},
    {0x08b90648, "g_CDI_Sema", 4},
    {0x08b9064c, "g_CDI_LoaderThreadId", 4},
    {0x08b90650, "g_CDI_LoaderBusyFlag", 4},
    {0x08b90654, "g_CDI_RequestName", 64},
    {0x08b90694, "g_CDI_RequestRegistry", 4},
};

// The image's strings and constants the code reads at each use.
constexpr DataAt k_image_data[] = {
    {0x08a4baa8, "k_CDI_ArchivePath", 0},       {0x08a4bacc, "k_CDI_SemaName", 0},
    {0x08a4bad8, "k_CDI_KindFragment0", 0},     {0x08a4bae0, "k_CDI_KindFragment1", 0},
    {0x08a4bae8, "k_CDI_KindFragment2", 0},     {0x08a4baf0, "k_CDI_KindFragment3", 0},
    {0x08a4baf8, "k_CDI_KindFragment4", 0},     {0x08a4bb00, "k_CDI_PathPrefix", 0},
    {0x08a4bb08, "k_CDI_RawPathFormat", 0},     {0x08a4bb24, "k_CDI_ZlibVersion", 0},
    {0x08a4bb2c, "k_CDI_IndexRequestName", 0},  {0x08a4bb3c, "k_CDI_LoaderThreadName", 0},
    {0x08a4b3a0, "k_EffectRollOffset", 0},      {0x08a4b3a4, "k_EffectRollScale", 0},
    {0x08a4b3a8, "k_EffectColourScale", 0},     {0x08a4b3ac, "k_EffectClockScale", 0},
    {0x08a4b3b0, "k_EffectDefaultFadeIn", 0},   {0x08a4b38c, "k_EffectDefaultTexture", 0},
    {0x08a4b390, "k_EffectTextureFragment", 0}, {0x08a4b398, "k_EffectTextureReplacement", 0},
    {0x08a4b308, "k_LodRegionKey0", 0},         {0x08a4b30c, "k_LodRegionKey1", 0},
    {0x08a4b310, "k_LodRegionKey2", 0},         {0x08a4b314, "k_LodRegionKey3", 0},
    {0x08a4b318, "k_LodRegionKey4", 0},         {0x08a4b31c, "k_LodRegionKey5", 0},
    {0x08a4b320, "k_LodPattern5", 0},           {0x08a4b324, "k_LodModelMarker", 0},
    {0x08a4b32c, "k_LodTextureMarker", 0},
};
#undef ENTRY

class ResourcesRegistration : public Resources {};

TEST_F(ResourcesRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  EXPECT_EQ(std::size(k_resources_functions), 24u + 24u + 9u);
  expect_functions_at(k_resources_functions);
  // The globals as the mod loader reads them, and the image's strings and constants.
  expect_data_at(k_globals);
  expect_data_at(k_image_data);
}

}  // namespace
