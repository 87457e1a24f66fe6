// The player's names: the word filter a new name must pass, the game's 8-bit text (Latin-1
// with twelve Windows-1252 characters) to and from UTF-8, and the small wide-string builder the
// profile and replay saves make their save-data texts with.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/save_flows.h"

// Chosen: the word list (pointers to ASCII patterns, a null pointer ending it; a leading '*'
// matches anywhere, a trailing one only at the start, none the whole name), the text the
// patterns live in, the two fragments refused together, and the code points of bytes
// 0x80..0x9F.
inline constexpr u32 kNameFilterWords = 8;
GUEST_VAR(provisional::g_NameFilterWords, u32[kNameFilterWords], g_NameFilterWords);
GUEST_VAR(provisional::k_NameFilterText, char[128], k_NameFilterText);
GUEST_VAR(provisional::k_NameFilterFragments, char[2][16], k_NameFilterFragments);
GUEST_VAR(provisional::k_NameHighCodes, u16[32], k_NameHighCodes);
inline constexpr u32 kNameCoreChars = 15;  // a pattern's characters besides its stars
inline constexpr u32 kNameUtf8Bytes = 64;
inline constexpr u32 kNameWideBytes = 512;
inline constexpr u32 kNameSourceBytes = 255;  // an 8-bit name converted back: at most this many bytes

// 1 when the UTF-16 name may be used, 0 when it is empty, blank, or matches the list.
GAME_FN(provisional::Name_CheckWords, Name_CheckWords, s32, u32 name);
// UTF-8 in, 8-bit out, in place.
GAME_FN(provisional::Save_ConvertNameToLatin, Save_ConvertNameToLatin, void, u32 s);
// 8-bit in, UTF-8 out, in place, within size bytes.
GAME_FN(provisional::Save_ConvertPlayerName, Save_ConvertPlayerName, void, u32 s, u32 size);
// cursor word = buffer; the buffer zeroed.
GAME_FN(provisional::Save_ClearNameBlock, Save_ClearNameBlock, void, u32 cursor, u32 buffer, u32 size);
// The UTF-16 text's units stored at the cursor, which moves past them; no terminator.
GAME_FN(provisional::Save_AppendWideString, Save_AppendWideString, void, u32 cursor, u32 text);

// The 8-bit code of a UTF-16 unit, and the code point of an 8-bit code.
u8 name_latin_code(u16 unit);
