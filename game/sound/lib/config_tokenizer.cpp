// The configuration tokenizer: "key = value value …" lines read into a table of entries that
// point into the text, and queries for a key's values. Tokens are separated by spaces, tabs
// and commas; a '/' where a token would start begins a comment.
//
// Every copy is bounded by the buffer it fills (a key keeps 31 characters, a token or raw
// value 511), and a NUL ends a line and the text as a line end would: a text without its end
// marker stops at its terminator.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/sound_config.h"

namespace {

u8 at(u32 a) { return load<u8>(a); }

bool line_end(u8 c) { return c == '\n' || c == '\r' || c == 0; }
bool separator(u8 c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

GAME_BODY(SndCfg_Open, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker) {
  state->count = 0;
  if (text && marker) return SndCfg_Parse(g, state, text, marker);
  return 0;
}

GAME_BODY(SndCfg_OpenBase, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker) {
  state->count = 0;
  if (text && marker) return SndCfg_Parse(g, state, text, marker);
  return 0;
}

GAME_BODY(SndCfg_Close, void, SndCfgStateP) {}
GAME_BODY(SndCfg_CloseBase, void, SndCfgStateP) {}

GAME_BODY(SndCfg_HasKey, s32, SndCfgStateP state, Ptr<const char> key) { return SndCfg_Find(g, state, key) ? 1 : 0; }

GAME_BODY(SndCfg_TokenCount, s32, SndCfgStateP state, Ptr<const char> key) {
  const SndCfgEntryP e = SndCfg_Find(g, state, key);
  return e ? e->value_count : -1;
}

GAME_BODY(SndCfg_Token, Ptr<char>, SndCfgStateP state, Ptr<const char> key, s32 j) {
  const SndCfgEntryP e = SndCfg_Find(g, state, key);
  if (!e) return Ptr<char>{};
  const Ptr<char> out = state.at(&SndCfgState::token);
  if (j != -1) {
    SndCfg_GetToken(g, state, Ptr<const char>(e->line), j + 2, out);
    return out;
  }
  // The raw value: everything after the line's first '=' up to its end.
  u32 a = e->line;
  while (!line_end(at(a)) && at(a) != '=') ++a;
  u32 n = 0;
  if (at(a) == '=') {
    for (++a; !line_end(at(a)) && n + 1 < kSndCfgTokenBytes; ++a) out[static_cast<s32>(n++)] = static_cast<char>(at(a));
  }
  out[static_cast<s32>(n)] = 0;
  return out;
}

GAME_BODY(SndCfg_RawValue, Ptr<char>, SndCfgStateP state, Ptr<const char> key) {
  return SndCfg_Token(g, state, key, -1);
}

GAME_BODY(SndCfg_TokenInt, s32, SndCfgStateP state, Ptr<const char> key, s32 j) {
  const Ptr<char> t = SndCfg_Token(g, state, key, j);
  return t ? libc::atoi(g, t) : 0;
}

GAME_BODY(SndCfg_Parse, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker) {
  SndCfg_Clear(g, state);
  const u32 marker_len = libc::strlen(g, marker);
  u32 cursor = text.addr();
  for (;;) {
    if (libc::strncmp(g, Ptr<const char>(cursor), marker, marker_len) == 0) return 0;
    if (at(cursor) == 0) return 0;  // the text's end without its marker
    const s32 r = SndCfg_ParseLine(g, state, Ptr<const char>(cursor));
    if (r != 0) return r;
    // Past the next line feed.
    while (at(cursor) != 0 && at(cursor++) != '\n') {}
  }
}

GAME_BODY(SndCfg_ParseLine, s32, SndCfgStateP state, Ptr<const char> line) {
  const Ptr<char> buffer = state.at(&SndCfgState::token);
  SndCfg_GetToken(g, state, line, 0, buffer);
  if (buffer[0] == 0) return kSndCfgLineOk;  // blank or comment line
  if (SndCfg_HasKey(g, state, buffer)) return kSndCfgDuplicateKey;
  if (state->count < 0 || static_cast<u32>(state->count) >= kSndCfgMaxEntries) return kSndCfgTableFull;
  const SndCfgEntryP e = state.at(&SndCfgState::entries).begin() + state->count;
  guest_copy_str(e.at(&SndCfgEntry::key), buffer.addr());
  e->line = line.addr();
  SndCfg_GetToken(g, state, line, 1, buffer);
  if (buffer[0] != '=' || buffer[1] != 0) return kSndCfgNoEquals;
  e->value_count = 0;
  while (SndCfg_GetToken(g, state, line, e->value_count + 2, buffer)) ++e->value_count;
  // The 128th entry fills the table: the parse ends there with the entries kept.
  if (static_cast<u32>(++state->count) >= kSndCfgMaxEntries) return kSndCfgTableFull;
  return kSndCfgLineOk;
}

GAME_BODY(SndCfg_GetToken, s32, SndCfgStateP, Ptr<const char> line, s32 n, Ptr<char> out) {
  out[0] = 0;
  if (n < 0) return 0;
  u32 a = line.addr();
  for (s32 i = 0; i <= n;) {
    const u8 c = at(a);
    if (line_end(c) || c == '/') return 0;
    if (separator(c)) {
      ++a;
      continue;
    }
    u32 len = 0;
    for (; !line_end(at(a)) && !separator(at(a)); ++a) {
      if (i == n && len + 1 < kSndCfgTokenBytes) out[static_cast<s32>(len++)] = static_cast<char>(at(a));
    }
    if (i == n) {
      out[static_cast<s32>(len)] = 0;
      return 1;
    }
    ++i;
  }
  return 0;
}

GAME_BODY(SndCfg_Find, SndCfgEntryP, SndCfgStateP state, Ptr<const char> key) {
  const s32 count = std::min<s32>(state->count, static_cast<s32>(kSndCfgMaxEntries));
  for (s32 i = 0; i < count; ++i) {
    const SndCfgEntryP e = state.at(&SndCfgState::entries).begin() + i;
    if (libc::strcmp(g, e.at(&SndCfgEntry::key), key) == 0) return e;
  }
  return SndCfgEntryP{};
}

GAME_BODY(SndCfg_Clear, void, SndCfgStateP state) { state->count = 0; }
