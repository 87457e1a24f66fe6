// Every function of the sound library stands at its guest address under its
// name, and the mod symbol table finds it, its globals and the image data it reads.
#include <cstring>

#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/voices.h"
#include "runtime/mods/symbols.h"
#include "tests/game/sound/sound_fixture.h"

namespace {

// Checks two hand-kept tables, one of functions and one of data, against what the running program
// registers. The test creates the game machine, builds the mod symbol table, and then looks up
// every row. A function has to be known to the function registry under its address and name and to
// the symbol table as a function; a datum is looked up in the symbol table alone, with its kind
// and, where given, its size.
struct Entry {
  u32 addr;
  const char* name;
};

// Both values come from the one identifier: the address from the function's type and the name from
// its spelling. ENTRY(Sas_Core) thus expects the name "Sas_Core" at the address that its
// declaration carries, and renaming the function changes the expected name with it.
#define ENTRY(fn) \
  Entry { GAME_FN_TYPE(fn)::addr, #fn }
// The test walks this list and nothing else, so a function added to the library is covered once it
// has a row here. The list is constexpr, which requires every address to be a compile-time
// constant.
constexpr Entry k_functions[] = {
    // the configuration tokenizer
    ENTRY(SndCfg_Open),
    ENTRY(SndCfg_OpenBase),
    ENTRY(SndCfg_Close),
    ENTRY(SndCfg_CloseBase),
    ENTRY(SndCfg_HasKey),
    ENTRY(SndCfg_TokenCount),
    ENTRY(SndCfg_Token),
    ENTRY(SndCfg_RawValue),
    ENTRY(SndCfg_TokenInt),
    ENTRY(SndCfg_Parse),
    ENTRY(SndCfg_ParseLine),
    ENTRY(SndCfg_GetToken),
    ENTRY(SndCfg_Find),
    ENTRY(SndCfg_Clear),
    // the configuration reader
    ENTRY(SndLib_ReadConfig),
    ENTRY(SndCfg_GroupTable),
    ENTRY(SndCfg_PresetTable),
    ENTRY(SndCfg_LimitTable),
    ENTRY(SndCfg_3DParams),
    ENTRY(SndLib_ConfigShutdown),
    // the SAS wrappers
    ENTRY(Sas_Core),
    ENTRY(Sas_CoreWithMix),
    ENTRY(Sas_Init),
    ENTRY(Sas_InitDefault),
    ENTRY(Sas_Exit),
    ENTRY(Sas_SetKeyOn),
    ENTRY(Sas_SetKeyOff),
    ENTRY(Sas_SetVoicePause),
    ENTRY(Sas_SetPause),
    ENTRY(Sas_GetPauseFlag),
    ENTRY(Sas_SetVolume),
    ENTRY(Sas_SetPitch),
    ENTRY(Sas_SetVoice),
    ENTRY(Sas_SetNoise),
    ENTRY(Sas_SetADSR),
    ENTRY(Sas_SetADSRMode),
    ENTRY(Sas_SetSustainLevel),
    ENTRY(Sas_SetSimpleADSR),
    ENTRY(Sas_GetEndFlag),
    ENTRY(Sas_GetEnvelopeHeight),
    ENTRY(Sas_RevType),
    ENTRY(Sas_RevParam),
    ENTRY(Sas_RevEVOL),
    ENTRY(Sas_RevVON),
    // mix groups and reverb
    ENTRY(SndLib_InitGroups),
    ENTRY(SndLib_GroupsInit),
    ENTRY(SndLib_GroupsShutdown),
    ENTRY(SndLib_ResetGroup),
    ENTRY(SndLib_SetGroupVolume),
    ENTRY(SndLib_SetGroupPan),
    ENTRY(SndLib_SetGroupVolumePan),
    ENTRY(SndLib_SetGroupPreset),
    ENTRY(SndLib_FadeGroupVolume),
    ENTRY(SndLib_GroupFadeTick),
    ENTRY(SndLib_GroupChain),
    ENTRY(SndLib_GetGroupVolume),
    ENTRY(SndLib_GetGroupPan),
    ENTRY(SndLib_IsGroupActive),
    ENTRY(SndLib_TakeGroupPresetDirty),
    ENTRY(SndLib_GetEffectPreset),
    ENTRY(SndLib_TakeEffectPresetFlag),
    ENTRY(SndRev_Init),
    ENTRY(SndRev_ApplyPreset),
    // the voice table: entry points and operations
    ENTRY(SndLib_VoiceTableCreate),
    ENTRY(SndLib_VoiceTableReset),
    ENTRY(SndVoiceTable_Reset),
    ENTRY(SndLib_VoiceTableDestroy),
    ENTRY(SndVoiceTable_Dtor),
    ENTRY(SndLib_VoiceTick),
    ENTRY(SndVoiceTable_Tick),
    ENTRY(SndLib_VoiceRecordOf),
    ENTRY(SndVoiceTable_RecordOf),
    ENTRY(SndLib_VoiceFind),
    ENTRY(SndVoiceTable_Find),
    ENTRY(SndLib_VoiceAllocRecord),
    ENTRY(SndVoiceTable_AllocRecord),
    ENTRY(SndLib_VoiceCopyStates),
    ENTRY(SndVoiceTable_CopyStates),
    ENTRY(SndLib_VoiceUpdateEnds),
    ENTRY(SndVoiceTable_UpdateEnds),
    ENTRY(SndLib_MarkPitch),
    ENTRY(SndVoiceTable_MarkPitch),
    ENTRY(SndLib_FlushPitch),
    ENTRY(SndVoiceTable_FlushPitch),
    ENTRY(SndLib_MarkKeyOn),
    ENTRY(SndVoiceTable_MarkKeyOn),
    ENTRY(SndLib_CancelKeyOn),
    ENTRY(SndVoiceTable_CancelKeyOn),
    ENTRY(SndLib_FlushKeyOn),
    ENTRY(SndVoiceTable_FlushKeyOn),
    ENTRY(SndLib_MarkKeyOff),
    ENTRY(SndVoiceTable_MarkKeyOff),
    ENTRY(SndLib_FlushKeyOff),
    ENTRY(SndVoiceTable_FlushKeyOff),
    ENTRY(SndLib_RequestKeyOff),
    // the voice limits
    ENTRY(SndLib_LimitCreate),
    ENTRY(SndLib_LimitInit),
    ENTRY(SndLib_LimitDestroy),
    ENTRY(SndVoiceLimits_Dtor),
    ENTRY(SndLib_LimitAlloc),
    ENTRY(SndLib_AllocVoice),
    ENTRY(SndLib_LimitEnter),
    ENTRY(SndVoiceLimits_Enter),
    ENTRY(SndLib_LimitRemove),
    ENTRY(SndVoiceLimits_Remove),
    ENTRY(SndLib_LimitStopGroup),
    ENTRY(SndVoiceLimits_StopGroup),
    ENTRY(SndLib_LimitFree),
    ENTRY(SndVoiceLimits_Free),
    ENTRY(SndLib_LimitSize),
    ENTRY(SndVoiceLimits_Size),
    // curves and pan
    ENTRY(SndLib_VolumeCurve),
    ENTRY(SndLib_PanGains),
    ENTRY(SndLib_WrapPan),
    ENTRY(SndLib_LoadVolumeCurve),
    ENTRY(SndLib_SilenceAll),
};
#undef ENTRY

// Unlike a function row, a data row spells out address and name as literals, so it also catches a
// change made to the declaration itself.
struct Data {
  u32 addr;
  const char* name;
  u32 size;  // 0: not checked (strings)
};
// The sizes can be checked against the neighbouring addresses. g_SndGroups at 0x08b96594 plus 1024
// bytes gives 0x08b96994, where g_SndEffectPresetRefs begins, and 256 bytes more gives 0x08b96a94,
// the start of g_SndCfgGroups. In the same way g_SndVolumeCurves ends where g_SndPanGains starts.
constexpr Data k_data[] = {
    {0x08b96a94, "g_SndCfgGroups", 512},        {0x08b96c94, "g_SndCfgPresets", 4352},
    {0x08b97d94, "g_SndCfgLimits", 256},        {0x08b97e94, "g_SndCfg3D", 24},
    {0x08b9af80, "g_SasInitialised", 4},        {0x08b9afc0, "g_SasWorkArea", 3648},
    {0x08a4d18c, "k_SndCfgEndMarker", 0},       {0x08a4d198, "k_SndCfgParentPrefix", 0},
    {0x08a4d19c, "k_SndCfgPresetPrefix", 0},    {0x08a4d1a0, "k_SndCfgGroupKeyFormat", 0},
    {0x08a4d1a8, "k_SndCfgPresetKeyFormat", 0}, {0x08a4d1b0, "k_SndCfgLimitKeyFormat", 0},
    {0x08a4d1b8, "k_SndCfg3DKey0", 0},          {0x08a4d1cc, "k_SndCfg3DKey1", 0},
    {0x08a4d1d8, "k_SndCfg3DKey2", 0},          {0x08a4d1ec, "k_SndCfg3DKey3", 0},
    {0x08a4d200, "k_SndCfg3DKey4", 0},          {0x08a4d214, "k_SndCfg3DKey5", 0},
    {0x08a4d22c, "k_SndCfgNoneWord", 0},        {0x08a4d234, "k_SndCfgVolumeDivisor", 4},
    {0x08a4d238, "k_SndCfg3DDefaultA", 4},      {0x08a4d23c, "k_SndCfg3DDefault1", 4},
    {0x08a4d240, "k_SndCfg3DDefault3", 4},      {0x08a4d244, "k_SndCfg3DDefault4", 4},
    {0x08b96594, "g_SndGroups", 1024},          {0x08b96994, "g_SndEffectPresetRefs", 256},
    {0x08b9658c, "g_SndVoiceTable", 4},         {0x08b992dc, "g_SndVoiceLimits", 4},
    {0x08b98ad0, "g_SndSilentBlock", 1024},     {0x08a647c8, "g_SndVolumeCurves", 512},
    {0x08a649c8, "g_SndPanGains", 128},         {0x08a4d154, "k_SndLevelScale", 4},
    {0x08a4d158, "k_SndSendDivisor", 4},        {0x08a4d188, "k_SndChainStartVolume", 4},
};

// Searches the table from the front for an exact match of the text and returns the first hit, or
// null when there is none. The result points into the table, so it is not the caller's to free.
const VlmSym* symbol(const char* name) {
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

TEST(SoundRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  GameMachine m;
  // The lookups below read the table that this call fills, so it has to run before them.
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    // An index of -1 means that no function is registered at the address. The assertion ends the
    // whole test, so rows after the first missing one are not reported.
    ASSERT_NE(func_index(e.addr), -1);
    // Compares the characters, not the pointers, since the two strings come from different places.
    EXPECT_STREQ(func_name(e.addr), e.name);
    const VlmSym* found = symbol(e.name);
    // Has to stop the test on null, because the next lines read through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, e.addr);
    // The kind is checked as well, so a data symbol that happened to have this name and address
    // would not pass.
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
  for (const Data& d : k_data) {
    SCOPED_TRACE(d.name);
    const VlmSym* found = symbol(d.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->address, d.addr);
    EXPECT_EQ(found->kind, kVlmSymData);
    // Strings carry size 0 in the table and skip this check. The braces keep the if/else inside
    // the macro apart from this one.
    if (d.size != 0) { EXPECT_EQ(found->size, d.size); }
  }
}

}  // namespace
