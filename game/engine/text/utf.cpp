// Character-code conversion between UTF-8, UTF-16 and Shift-JIS.
#include "game/engine/text/utf.h"

namespace {

// ---- Shift_JIS-2004 rows and cells --------------------------------------------------------

// The rows of plane 2 that a lead byte 0xF0 + i carries: its first and its second row.
struct Plane2Lead {
  u8 first, second;
};
constexpr Plane2Lead k_Plane2Leads[] = {{1, 8},   {3, 4},   {5, 12},  {13, 14}, {15, 78}, {79, 80}, {81, 82},
                                        {83, 84}, {85, 86}, {87, 88}, {89, 90}, {91, 92}, {93, 94}};
constexpr u8 kPlane2FirstLead = 0xF0;
constexpr u8 kPlane2LastLead = 0xFC;

constexpr u16 kPlane2 = 0x8000;
constexpr u32 kJisBias = 0x20;  // row and cell bytes of a JIS code are row/cell + 0x20

bool sjis_single(u32 c) { return c < 0x80 || (c >= 0xA0 && c <= 0xDF) || (c >= 0xFD && c <= 0xFF); }
bool plane1_lead(u32 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }
bool plane2_row(u32 row) {
  return row == 1 || row == 3 || row == 4 || row == 5 || row == 8 || (row >= 12 && row <= 15) ||
         (row >= 78 && row <= 94);
}

// The two rows of a lead byte; false for a byte that leads no character.
bool lead_rows(u32 lead, u32* first, u32* second, bool* plane2) {
  if (plane1_lead(lead)) {
    // 0x81..0x9F carry rows 1..62, 0xE0..0xEF rows 63..94, two to a byte.
    const u32 row = lead <= 0x9F ? 2 * (lead - 0x81) + 1 : 2 * (lead - 0xE0) + 63;
    *first = row;
    *second = row + 1;
    *plane2 = false;
    return true;
  }
  if (lead >= kPlane2FirstLead && lead <= kPlane2LastLead) {
    *first = k_Plane2Leads[lead - kPlane2FirstLead].first;
    *second = k_Plane2Leads[lead - kPlane2FirstLead].second;
    *plane2 = true;
    return true;
  }
  return false;
}

// The lead byte of a row and whether the row is the lead's second. A row no lead carries (an
// error character that is no JIS code) gets the plane-1 arithmetic, cut to a byte.
u8 row_lead(u32 row, bool plane2, bool* second) {
  if (plane2) {
    for (u32 i = 0; i < std::size(k_Plane2Leads); ++i) {
      if (k_Plane2Leads[i].first == row || k_Plane2Leads[i].second == row) {
        *second = k_Plane2Leads[i].second == row;
        return static_cast<u8>(kPlane2FirstLead + i);
      }
    }
  }
  *second = ((row - 1) & 1) != 0;
  return static_cast<u8>(row <= 62 ? 0x81 + (row - 1) / 2 : 0xC1 + (row - 1) / 2);
}

u8 cell_trail(u32 cell, bool second_row) {
  if (second_row) return static_cast<u8>(0x9E + cell);
  return static_cast<u8>(cell <= 63 ? 0x3F + cell : 0x40 + cell);
}

// ---- strings --------------------------------------------------------------------------------

enum class Enc : u8 { Utf8, Utf16, Sjis };

// Decodes one character at the position word pos.
u32 decode(Game g, Enc e, u32 pos) {
  switch (e) {
    case Enc::Utf8: return Utf_DecodeUtf8(g, Utf8Pos(pos));
    case Enc::Utf16: return Utf_DecodeUtf16(g, Utf16Pos(pos));
    case Enc::Sjis: return Utf_DecodeSjis(g, Utf8Pos(pos));
  }
  return 0;
}

void encode(Game g, Enc e, u32 pos, u32 c) {
  switch (e) {
    case Enc::Utf8: Utf_EncodeUtf8(g, Utf8Out(pos), static_cast<s32>(c)); break;
    case Enc::Utf16: Utf_EncodeUtf16(g, Utf16Out(pos), c); break;
    case Enc::Sjis: Utf_EncodeSjis(g, Utf8Out(pos), static_cast<u16>(c)); break;
  }
}

// The longest encoding of one character: six UTF-8 bytes.
constexpr u32 kScratchBytes = 8;

// Converts the string at src into dst, writing at most dst_size bytes with the terminator:
// whole characters only, a character that does not fit ending the string. Shift-JIS goes
// through the mapping tables, an unmapped character becoming the target's error character
// (an error character of 0 ends the string there). The characters written.
s32 convert(Game g, Enc from, Enc to, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  const u32 room = to == Enc::Utf16 ? 2 : 1;
  if (dst_size < room) return 0;
  u32 budget = dst_size - room;

  GuestFrame frame(g);
  Ptr<u32> in = frame.alloc<u32>();
  Ptr<u32> out = frame.alloc<u32>();
  const u32 scratch = frame.alloc_bytes(kScratchBytes);
  *in = src.addr();

  u32 written = 0;
  s32 count = 0;
  for (;;) {
    u32 c = decode(g, from, in.addr());
    if (c == 0) break;
    if (from == Enc::Sjis) {
      const u32 error = static_cast<u32>(to == Enc::Utf8 ? *g_UtfErr8 : *g_UtfErr16);
      c = Utf_SjisIndexToUcs(g, static_cast<u16>(c), error);
    } else if (to == Enc::Sjis) {
      c = Utf_UcsToSjis(g, c, *g_UtfErrSjis);
    }
    if (c == 0) break;
    *out = scratch;
    encode(g, to, out.addr(), c);
    const u32 n = *out - scratch;
    if (n > budget) break;
    budget -= n;
    guest_copy(dst.addr() + written, scratch, n, kScratchBytes);
    written += n;
    ++count;
  }
  if (to == Enc::Utf16) {
    store<u16>(dst.addr() + written, 0);
  } else {
    store<u8>(dst.addr() + written, 0);
  }
  return count;
}

s32 length(Game g, Enc e, Ptr<const void> s) {
  GuestFrame frame(g);
  Ptr<u32> pos = frame.alloc<u32>();
  *pos = s.addr();
  s32 n = 0;
  while (decode(g, e, pos.addr()) != 0) ++n;
  return n;
}

s32 is_valid_code(Game, s32 v) { return v >= 0 ? 1 : 0; }

}  // namespace

// ---- one character --------------------------------------------------------------------------
// A multi-unit character cut short by the string's terminator decodes to the error character
// and leaves the position on the terminator, so that no decoder reads past the string's end.

GAME_BODY(Utf_DecodeUtf8, u32, Utf8Pos pos) {
  Ptr<const u8> p = *pos;
  const u32 c = *p++;
  *pos = p;
  if (c < 0x80) return c;
  if (c < 0xC2 || c > 0xF4) return static_cast<u32>(*g_UtfErr8);
  // Each continuation byte adds six bits; the value reached tells whether another follows
  // (one for leads 0xC2..0xDF, two for 0xE0..0xEF, three for 0xF0..0xF4). Their top two bits
  // are not checked.
  u32 v = c & 0x7F;
  u32 e = 64;
  for (;;) {
    const u32 b = *p;
    if (b == 0) return static_cast<u32>(*g_UtfErr8);
    *pos = ++p;
    v = ((v & (e - 1)) << 6) | (b & 0x3F);
    if (v < e * 32) return v;
    e *= 32;
  }
}

GAME_BODY(Utf_EncodeUtf8, void, Utf8Out pos, s32 code) {
  if (code < 0) code = *g_UtfErr8;
  // A negative error character has no encoding: nothing is written for it.
  if (code < 0) return;
  const u32 v = static_cast<u32>(code);
  Ptr<u8> p = *pos;
  if (v < 0x80) {
    *p++ = static_cast<u8>(v);
    *pos = p;
    return;
  }
  u32 n = 1;
  for (u32 limit = 0x800; n < 5 && v >= limit; limit <<= 5) ++n;
  // The lead: n + 1 high bits set, a 0 bit, then the top bits of the code.
  *p++ = static_cast<u8>((0xFF00u >> (n + 1)) | (v >> (6 * n)));
  for (u32 i = n; i-- > 0;) *p++ = static_cast<u8>(0x80 | ((v >> (6 * i)) & 0x3F));
  *pos = p;
}

GAME_BODY(Utf_DecodeUtf16, u32, Utf16Pos pos) {
  Ptr<const u16> p = *pos;
  const u32 u = *p++;
  *pos = p;
  if (u >= 0xD800 && u <= 0xDBFF) {
    const u32 w = *p;
    if (w == 0) return static_cast<u32>(*g_UtfErr16);
    *pos = ++p;
    if (w >= 0xDC00 && w <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (w - 0xDC00);
    return static_cast<u32>(*g_UtfErr16);
  }
  if (u >= 0xDC00 && u <= 0xDFFF) return static_cast<u32>(*g_UtfErr16);
  return u;
}

GAME_BODY(Utf_EncodeUtf16, void, Utf16Out pos, u32 code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = static_cast<u32>(*g_UtfErr16);
  Ptr<u16> p = *pos;
  if (code >= 0x10000) {
    *p++ = static_cast<u16>(0xD800 + ((code - 0x10000) >> 10));
    *p++ = static_cast<u16>(0xDC00 + (code & 0x3FF));
  } else {
    *p++ = static_cast<u16>(code);
  }
  *pos = p;
}

GAME_BODY(Utf_DecodeSjis, u32, Utf8Pos pos) {
  Ptr<const u8> p = *pos;
  const u32 c = *p++;
  *pos = p;
  if (sjis_single(c)) return c;
  u32 first, second;
  bool plane2;
  if (!lead_rows(c, &first, &second, &plane2)) return *g_UtfErrSjis;
  const u32 t = *p;
  if (t == 0) return *g_UtfErrSjis;
  *pos = ++p;
  u32 row, cell;
  if (t >= 0x40 && t <= 0x7E) {
    row = first, cell = t - 0x3F;
  } else if (t >= 0x80 && t <= 0x9E) {
    row = first, cell = t - 0x40;
  } else if (t >= 0x9F && t <= 0xFC) {
    row = second, cell = t - 0x9E;
  } else {
    return *g_UtfErrSjis;
  }
  return ((row + kJisBias) << 8 | (cell + kJisBias)) + (plane2 ? kPlane2 : 0);
}

GAME_BODY(Utf_EncodeSjis, void, Utf8Out pos, u16 jis_code) {
  u32 c = jis_code;
  Ptr<u8> p = *pos;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xDF)) {
    *p++ = static_cast<u8>(c);
    *pos = p;
    return;
  }
  if (!Utf_IsJisCode(g, static_cast<u16>(c))) {
    c = *g_UtfErrSjis;
    if (sjis_single(c)) {
      *p++ = static_cast<u8>(c);
      *pos = p;
      return;
    }
  }
  const u32 row = ((c >> 8) & 0x7F) - kJisBias;
  const u32 cell = (c & 0x7F) - kJisBias;
  bool second;
  *p++ = row_lead(row, (c & kPlane2) != 0, &second);
  *p++ = cell_trail(cell, second);
  *pos = p;
}

// ---- strings --------------------------------------------------------------------------------

GAME_BODY(Utf_Utf8ToUtf16, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Utf8, Enc::Utf16, dst, dst_size, src);
}
GAME_BODY(Utf_Utf8ToSjis, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Utf8, Enc::Sjis, dst, dst_size, src);
}
GAME_BODY(Utf_SjisToUtf8, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Sjis, Enc::Utf8, dst, dst_size, src);
}
GAME_BODY(Utf_SjisToUtf16, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Sjis, Enc::Utf16, dst, dst_size, src);
}
GAME_BODY(Utf_Utf16ToSjis, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Utf16, Enc::Sjis, dst, dst_size, src);
}
GAME_BODY(Utf_Utf16ToUtf8, s32, Ptr<void> dst, u32 dst_size, Ptr<const void> src) {
  return convert(g, Enc::Utf16, Enc::Utf8, dst, dst_size, src);
}

GAME_BODY(Utf_Utf16Length, s32, Ptr<const void> s) { return length(g, Enc::Utf16, s); }
GAME_BODY(Utf_Utf8Length, s32, Ptr<const void> s) { return length(g, Enc::Utf8, s); }
GAME_BODY(Utf_SjisLength, s32, Ptr<const void> s) { return length(g, Enc::Sjis, s); }

// ---- settings and look-ups ------------------------------------------------------------------

GAME_BODY(Utf_SetSjisTables, void, u32 sjis_to_ucs, u32 ucs_to_sjis) {
  *g_SjisToUcsTable = sjis_to_ucs;
  *g_UcsToSjisTable = ucs_to_sjis;
}

GAME_BODY(Utf_SetSjisErrorChar, u16, u16 c) {
  const u16 previous = *g_UtfErrSjis;
  *g_UtfErrSjis = c;
  return previous;
}

GAME_BODY(Utf_SetUtf8ErrorChar, s32, s32 c) {
  const s32 previous = *g_UtfErr8;
  *g_UtfErr8 = c;
  return previous;
}

GAME_BODY(Utf_SetUtf16ErrorChar, s32, s32 c) {
  const s32 previous = *g_UtfErr16;
  *g_UtfErr16 = c;
  return previous;
}

GAME_BODY(Utf_SjisIndexToUcs, u32, u16 jis_code, u32 fallback) {
  const u32 entry = load<u16>(*g_SjisToUcsTable + 2u * jis_code);
  return entry != 0 ? entry : fallback;
}

GAME_BODY(Utf_UcsToSjis, u16, u32 code, u16 fallback) {
  if (code > 0xFFFF) return fallback;
  const u16 entry = load<u16>(*g_UcsToSjisTable + 2u * code);
  return entry != 0 ? entry : fallback;
}

// ---- predicates -----------------------------------------------------------------------------

GAME_BODY_AS(Utf_IsValidCode, is_valid_code);
GAME_BODY_AS(Utf_IsValidCode2, is_valid_code);

GAME_BODY(Utf_IsInBmp, s32, u32 code) { return code <= 0xFFFF ? 1 : 0; }

GAME_BODY(Utf_IsUnicodeScalar, s32, u32 code) { return code < 0x110000 && (code < 0xD800 || code > 0xDFFF) ? 1 : 0; }

GAME_BODY(Utf_IsJisCode, s32, u16 code) {
  const u32 row = (code >> 8) & 0x7F;
  const u32 cell = code & 0x7F;
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  if ((code & kPlane2) != 0 && !plane2_row(row - kJisBias)) return 0;
  return 1;
}

GAME_BODY(Utf_IsSjisCode, s32, u16 code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xDF)) return 1;
  return Utf_IsJisCode(g, code);
}
