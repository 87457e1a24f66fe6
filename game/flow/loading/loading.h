// Loads outside the frame loop and the boot load. A named file of the archive is handed to the
// loader thread while the calling thread draws a loading screen once a vblank: a blinking
// loading text over the screen overlay, with a mission's title block or the multiplayer rules
// depending on the front-end screen. Before the boot load has brought in the language and the
// fonts, the same call only waits a vblank at a time. The boot load (sequence state 1) brings
// in what the front end needs: the language pack, the glyphs, the boot packs, four language
// textures and the resident sound banks.
//
//   loading_screen.cpp   VLM_LoadingScreen_Loop_60Hz, the title
//                        block and the rules page
//   boot_load.cpp        Seq_BootLoadState (declared in sequence.h)
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/front_end_road.h"
#include "game/menu/text/sprite_text.h"

// ---- the loading screen ---------------------------------------------------------------------
// 0: loads wait without drawing; otherwise the loading screen draws. The boot load sets it.
GUEST_VAR(provisional::g_loadScreenMode, s32, g_loadScreenMode);
// The blink's running sum of frame deltas (60 Hz ticks); never reset, so loads blink in one rhythm.
GUEST_VAR(provisional::g_loadBlinkPhase, f32, g_loadBlinkPhase);
// The text line of the loading frame; line n stands at y = 16n + 16.
GUEST_VAR(provisional::g_loadScreenLine, s32, g_loadScreenLine);

inline constexpr u32 kLoadTextColour = 0xC8241000, kLoadGrey = 0xFF7F7F7F;
inline constexpr s32 kLoadTextTexture = 70;
inline constexpr s32 kLoadBlinkPeriod = 80, kLoadBlinkShown = 40;  // 60 Hz ticks
inline constexpr s32 kLoadRulesModes = 6;
inline constexpr u32 kLoadLineRoom = 128;  // a formatted line, with its NUL

// Chosen: the title's mission-number format, the rules lines' format and the message files
// of the mission description and the rules description.
GUEST_VAR(provisional::k_LoadMissionNumberFormat, char[16], k_LoadMissionNumberFormat);
GUEST_VAR(provisional::k_LoadRuleFormat, char[16], k_LoadRuleFormat);
GUEST_VAR(provisional::k_LoadMissionMesFile, char[16], k_LoadMissionMesFile);
GUEST_VAR(provisional::k_LoadRulesMesFile, char[16], k_LoadRulesMesFile);
// Chosen: the rules page's header label and description message of each battle mode.
GUEST_VAR(provisional::k_LoadRulesHeaders, s16[kLoadRulesModes], k_LoadRulesHeaders);
GUEST_VAR(provisional::k_LoadRulesMessages, s16[kLoadRulesModes], k_LoadRulesMessages);

// The title block of campaign mission `index` (-1: the configuration's mission): its number,
// its two title lines centred, and its description window.
GAME_FN(provisional::Seq_DrawMissionTitle, Seq_DrawMissionTitle, void, s32 index);
// The multiplayer rules page in `colour`: the mode's header, one line a rule and the mode's
// description window. A mode outside the table draws nothing.
GAME_FN(provisional::LoadScreen_Draw, LoadScreen_Draw, void, u32 colour);
// Loading-screen frames outside the game frame, drawn while the named archive file loads (the
// loaders of every subsystem call it).
GAME_FN(0x08808e2c, VLM_LoadingScreen_Loop_60Hz, void, Ptr<const char> name);

// ---- the boot load --------------------------------------------------------------------------
inline constexpr u32 kBootNameRoom = 16;
inline constexpr s32 kBootPacks = 3, kBootTextures = 4, kBootBanks = 3;
inline constexpr s32 kBootTextureIds[kBootTextures] = {510, 509, 507, 506};
inline constexpr f32 kBootFadeTicks = 30.0f;  // chosen: the fade-in after the boot load

// Chosen names: the language pack of each language (Config_Language: JA, EN, FR, DE, IT, ES,
// PT), the three boot packs, the four language textures (the "_T" marks them as textures to
// the registration callback), the three resident banks (whose resources' names must carry no
// "_M" or "_T", or the callback files them as models or textures) and the glyph request.
inline constexpr const char* kBootLangPackNames[kLanguages] = {"LANG_JA", "LANG_EN", "LANG_FR", "LANG_DE",
                                                               "LANG_IT", "LANG_ES", "LANG_PT"};
inline constexpr const char* kBootPackNames[kBootPacks] = {"BOOT_COMMON", "BOOT_MENU", "BOOT_SOUND"};
inline constexpr const char* kBootTextureNames[kBootTextures] = {"LANG_A_T", "LANG_B_T", "LANG_C_T", "LANG_D_T"};
inline constexpr const char* kBootBankNames[kBootBanks] = {"SE_SYSTEM", "SE_EFFECT", "SE_COMMON"};
inline constexpr const char* kBootGlyphRequestName = "GLYPH_REQ";
GUEST_VAR(provisional::k_BootLangPacks, char[kLanguages][kBootNameRoom], k_BootLangPacks);
GUEST_VAR(provisional::k_BootPacks, char[kBootPacks][kBootNameRoom], k_BootPacks);
GUEST_VAR(provisional::k_BootTextures, char[kBootTextures][kBootNameRoom], k_BootTextures);
GUEST_VAR(provisional::k_BootBanks, char[kBootBanks][kBootNameRoom], k_BootBanks);
GUEST_VAR(provisional::k_BootGlyphRequest, char[kBootNameRoom], k_BootGlyphRequest);
