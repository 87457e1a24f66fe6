/*
 * Decides whether a typed name may be used, and converts names between UTF-16, UTF-8 and the
 * game's 8-bit text. The tables are built at compile time, and one list of byte and code point
 * pairs serves both directions of the 8-bit conversion. Both in-place converters go through a
 * zeroed wide buffer on the guest frame, so the source is read before it is overwritten. The
 * string builder needs Save_ClearNameBlock first: it sets the cursor and supplies the zeros that
 * end the appended text.
 */
#include "game/save/name_entry.h"

#include <array>
#include <string_view>

#include "game/engine/text/utf.h"
#include "game/libc/libc.h"

namespace {
// The list: patterns at fixed places of their text, then a null pointer.
constexpr std::string_view k_patterns[] = {"*DAMN*", "*CRAP*", "DEVIL*", "ADMIN"};
// Each pattern starts on a multiple of 16 and keeps at least one zero behind it: "*DAMN*" fills 0
// to 5, and (6 + 16) & ~15 puts the next at 16.
constexpr auto filter_text() {
  std::array<char, 128> text{};
  u32 at = 0;
  for (std::string_view p : k_patterns) {
    for (char c : p) text[at++] = c;
    at = (at + 16) & ~15u;
  }
  return text;
}
// Has to step exactly as filter_text does, or the pointers miss their patterns. The offsets come
// out as 0, 16, 32 and 48; the words left at 0 end the list.
constexpr auto filter_words() {
  std::array<u32, kNameFilterWords> words{};
  u32 at = 0, i = 0;
  for (std::string_view p : k_patterns) {
    words[i++] = provisional::k_NameFilterText + at;
    at = (at + static_cast<u32>(p.size()) + 16) & ~15u;
  }
  return words;
}
// The twelve Windows-1252 characters of the 8-bit code.
constexpr std::array<std::pair<u8, u16>, 12> k_pairs = {{{0x80, 0x20AC},
                                                         {0x82, 0x201A},
                                                         {0x84, 0x201E},
                                                         {0x8B, 0x2039},
                                                         {0x8C, 0x0152},
                                                         {0x91, 0x2018},
                                                         {0x92, 0x2019},
                                                         {0x93, 0x201C},
                                                         {0x94, 0x201D},
                                                         {0x9B, 0x203A},
                                                         {0x9C, 0x0153},
                                                         {0x9F, 0x0178}}};
constexpr auto high_codes() {
  std::array<u16, 32> codes{};
  for (u32 i = 0; i < 32; ++i) codes[i] = static_cast<u16>(0x80 + i);
  for (const auto& [byte, code] : k_pairs) codes[byte - 0x80] = code;
  return codes;
}
}  // namespace

PROVISIONAL_VALUE(k_NameFilterText, filter_text());
PROVISIONAL_VALUE(g_NameFilterWords, filter_words());
PROVISIONAL_VALUE(k_NameFilterFragments, std::array<std::array<char, 16>, 2>{{{"HATE"}, {"YOU"}}});
PROVISIONAL_VALUE(k_NameHighCodes, high_codes());

// The pairs are searched first because their code points lie above 255: U+20AC gives 0x80, where
// its low byte alone would give 0xAC.
u8 name_latin_code(u16 unit) {
  for (const auto& [byte, code] : k_pairs)
    if (code == unit) return byte;
  return static_cast<u8>(unit);  // below 256 itself; above, its low byte
}

GAME_BODY(Name_CheckWords, s32, u32 name) {
  GuestFrame frame(g);
  const Ptr<char> text = frame.alloc<char>(kNameUtf8Bytes);
  libc::memset(g, text, 0, kNameUtf8Bytes);
  Utf_Utf16ToUtf8(g, text, kNameUtf8Bytes, Ptr<const void>(name));
  const s32 chars = Utf_Utf8Length(g, text);
  if (chars <= 0) return 0;
  // Blanks and control characters take one byte each in UTF-8, so this byte count reaches the
  // character count just when the whole name is blank.
  s32 blanks = 0;
  while (blanks < chars && static_cast<u8>(text[blanks]) <= 0x20) ++blanks;
  if (blanks == chars) return 0;
  // Every byte of the name, so that a name with characters beyond ASCII has none left as typed.
  for (s32 i = 0; i < static_cast<s32>(kNameUtf8Bytes) && text[i] != 0; ++i) {
    // The patterns must be capital ASCII, since the name is folded to that and strstr and strncmp
    // compare case exactly.
    char c = static_cast<char>(text[i] & 0x7F);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text[i] = c;
  }
  const Ptr<char> core = frame.alloc<char>(16);
  for (s32 w = 0; w < static_cast<s32>(kNameFilterWords) && (*g_NameFilterWords)[w] != 0; ++w) {
    const Ptr<const char> pattern((*g_NameFilterWords)[w]);
    const u32 length = libc::strlen(g, pattern);
    const bool anywhere = length > 0 && pattern[0] == '*';
    const bool at_start = length > 0 && pattern[static_cast<s32>(length) - 1] == '*';
    // The core: the pattern without its stars, cut at 15 characters.
    libc::memset(g, core, 0, 16);
    u32 n = 0;
    for (u32 i = 0; i < length && n < kNameCoreChars; ++i)
      if (pattern[static_cast<s32>(i)] != '*') core[static_cast<s32>(n++)] = pattern[static_cast<s32>(i)];
    // The leading star is tested first, so "*DAMN*" is searched for anywhere. "DEVIL*" compares
    // the first 5 characters, and "ADMIN" refuses "Admin" but lets "ADMIN1" pass.
    if (anywhere) {
      if (libc::strstr(g, text, core)) return 0;
    } else if (at_start) {
      if (libc::strncmp(g, text, core, n) == 0) return 0;
    } else if (libc::strcasecmp(g, text, core) == 0) {
      return 0;
    }
  }
  const Ptr<const char> first(k_NameFilterFragments.addr), second(k_NameFilterFragments.addr + 16);
  // Either fragment alone passes; both together refuse the name, in whichever order they stand.
  if (libc::strstr(g, text, first) && libc::strstr(g, text, second)) return 0;
  return 1;
}

GAME_BODY(Save_ConvertNameToLatin, void, u32 s) {
  GuestFrame frame(g);
  const Ptr<u16> wide = frame.alloc<u16>(kNameWideBytes / 2);
  libc::memset(g, wide, 0, kNameWideBytes);
  Utf_Utf8ToUtf16(g, wide, kNameWideBytes, Ptr<const void>(s));
  const Ptr<u8> out(s);
  // The result never outgrows the source: é shrinks from the bytes C3 A9 to E9 and a terminator.
  for (s32 i = 0; i < static_cast<s32>(kNameWideBytes / 2) && wide[i] != 0; ++i) {
    out[i] = name_latin_code(wide[i]);
    out[i + 1] = 0;
  }
}

GAME_BODY(Save_ConvertPlayerName, void, u32 s, u32 size) {
  GuestFrame frame(g);
  const Ptr<u16> wide = frame.alloc<u16>(kNameWideBytes / 2);
  libc::memset(g, wide, 0, kNameWideBytes);
  const Ptr<const u8> in(s);
  // At most 255 bytes: the temporary keeps its terminator whatever the source holds.
  for (s32 i = 0; i < static_cast<s32>(kNameSourceBytes) && in[i] != 0; ++i) {
    const u8 byte = in[i];
    wide[i] = byte >= 0x80 && byte < 0xA0 ? (*k_NameHighCodes)[byte - 0x80] : byte;
  }
  // The text can grow here: byte 0x80 becomes U+20AC, which takes three bytes in UTF-8.
  Utf_Utf16ToUtf8(g, Ptr<void>(s), size, wide);
}

GAME_BODY(Save_ClearNameBlock, void, u32 cursor, u32 buffer, u32 size) {
  *Ptr<u32>(cursor) = buffer;
  libc::memset(g, Ptr<void>(buffer), 0, size);
}

GAME_BODY(Save_AppendWideString, void, u32 cursor, u32 text) {
  // Nothing limits the copy, so the buffer must hold all parts and a zero unit.
  const Ptr<u32> at(cursor);
  const Ptr<const u16> units(text);
  for (s32 i = 0; units[i] != 0; ++i) {
    *Ptr<u16>(*at) = units[i];
    *at = *at + 2;
  }
}
