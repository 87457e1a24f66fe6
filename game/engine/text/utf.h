// Character codes: UTF-8, UTF-16 and Shift-JIS converted through Unicode code points.
// Per-character decoders and encoders work on a position word (the guest address of a word
// that holds the read or write position, advanced past what was consumed or written); the
// string converters write at most a byte budget and always terminate; length counters and
// code predicates complete the set. Shift-JIS is Shift_JIS-2004 over JIS X 0213 codes, mapped
// to and from Unicode through two tables the game supplies (Utf_SetSjisTables). What a
// decoder or encoder cannot represent becomes the error character of the encoding concerned.
//
// JIS code: a single-byte Shift-JIS character (below 0x80, 0xA0..0xDF, 0xFD..0xFF) is its
// byte; a double-byte one is (row + 0x20) << 8 | (cell + 0x20) for a JIS X 0213 row and cell
// (1..94), plus 0x8000 for plane 2.
#pragma once
#include "game/layer/game.h"

// Error characters and the two mapping tables; their initial values come with the image.
GUEST_VAR(0x08b9be00, u16, g_UtfErrSjis);  // a JIS code; 0 ends the Shift-JIS converters at an unmappable character
GUEST_VAR(0x08b9be04, s32, g_UtfErr8);     // a code point; must not be negative
GUEST_VAR(0x08b9be08, s32, g_UtfErr16);    // a code point
// Guest addresses of the tables, 65536 u16 entries each, 0 where a character has no mapping:
// JIS code -> BMP code point, and BMP code point -> JIS code.
GUEST_VAR(0x08b9be0c, u32, g_SjisToUcsTable);
GUEST_VAR(0x08b9be10, u32, g_UcsToSjisTable);

using Utf8Pos = Ptr<Ptr<const u8>>;
using Utf16Pos = Ptr<Ptr<const u16>>;
using Utf8Out = Ptr<Ptr<u8>>;
using Utf16Out = Ptr<Ptr<u16>>;

// One character: decoders return 0 at the terminator.
GAME_FN(0x08a06224, Utf_DecodeUtf8, u32, Utf8Pos pos);
GAME_FN(0x08a062a0, Utf_EncodeUtf8, void, Utf8Out pos, s32 code);
GAME_FN(0x08a06144, Utf_DecodeUtf16, u32, Utf16Pos pos);
GAME_FN(0x08a061b0, Utf_EncodeUtf16, void, Utf16Out pos, u32 code);
GAME_FN(0x08a0635c, Utf_DecodeSjis, u32, Utf8Pos pos);
GAME_FN(0x08a064d8, Utf_EncodeSjis, void, Utf8Out pos, u16 jis_code);

// Whole strings (dst, dstSize in bytes, src): the number of characters written; the result
// is always terminated when dstSize leaves room for the terminator.
GAME_FN(0x08a06664, Utf_Utf8ToUtf16, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);
GAME_FN(0x08a06734, Utf_Utf8ToSjis, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);
GAME_FN(0x08a06844, Utf_SjisToUtf8, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);
GAME_FN(0x08a06930, Utf_SjisToUtf16, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);
GAME_FN(0x08a06a28, Utf_Utf16ToSjis, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);
GAME_FN(0x08a06b38, Utf_Utf16ToUtf8, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src);

// Characters decoded before the terminator; an error character of 0 ends the count.
GAME_FN(0x08a06db0, Utf_Utf16Length, s32, Ptr<const void> s);
GAME_FN(0x08a06dec, Utf_Utf8Length, s32, Ptr<const void> s);
GAME_FN(0x08a06e28, Utf_SjisLength, s32, Ptr<const void> s);

// Settings: the table addresses, and the error characters (each setter returns the previous).
GAME_FN(0x08a06bf4, Utf_SetSjisTables, void, u32 sjis_to_ucs, u32 ucs_to_sjis);
GAME_FN(0x08a06c08, Utf_SetSjisErrorChar, u16, u16 c);
GAME_FN(0x08a06c18, Utf_SetUtf8ErrorChar, s32, s32 c);
GAME_FN(0x08a06c28, Utf_SetUtf16ErrorChar, s32, s32 c);

// Table look-ups: the entry, or fallback where the table has none.
GAME_FN(0x08a06e9c, Utf_SjisIndexToUcs, u32, u16 jis_code, u32 fallback);
GAME_FN(0x08a06e64, Utf_UcsToSjis, u16, u32 code, u16 fallback);

// Predicates, 1 or 0.
GAME_FN(0x08a06c38, Utf_IsValidCode, s32, s32 v);   // v >= 0
GAME_FN(0x08a06cd8, Utf_IsValidCode2, s32, s32 v);  // the same, a second copy
GAME_FN(0x08a06c44, Utf_IsInBmp, s32, u32 code);
GAME_FN(0x08a06ce4, Utf_IsUnicodeScalar, s32, u32 code);
GAME_FN(0x08a06c54, Utf_IsJisCode, s32, u16 code);   // a valid double-byte JIS code
GAME_FN(0x08a06d14, Utf_IsSjisCode, s32, u16 code);  // single-byte or valid double-byte
