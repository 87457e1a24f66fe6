// Message files and typed messages. A message record is a string of 16-bit glyph indices of the
// message glyph cache with embedded control codes (new line, colour, inline icon, page stop,
// end). The renderer aligns and scales it, draws each glyph with a shadow, lets a text appear
// a few glyphs per frame through a reveal counter, and has four display modes; a typed message
// shows a record page by page for timed durations, each page built once into a sub-list.
#pragma once
#include "game/menu/font/font_service.h"
#include "game/layer/provisional/text.h"

// A record of a message file.
struct GUEST_RECORD MessageRecord {
  s16 speaker;  // +0  typed messages: index into the speaker table
  u8 _2[4];
  u16 time;  // +6  the first page's time (60 Hz ticks)
  u16 _8;
  u16 codes[1];  // +10 the first page's code string
};
GUEST_LAYOUT(MessageRecord, 12, (speaker, 0), (_2, 2), (time, 6), (_8, 8), (codes, 10));
using MessageRecordP = Ptr<MessageRecord>;

// A typed message, owned by its caller.
struct GUEST_RECORD TypedMessage {
  char file[16];         // +0  message file name
  s32 record;            // +16
  s16 x;                 // +20
  s16 y;                 // +22
  f32 scale;             // +24
  u8 align;              // +28 0 left, 1 centred, 2 right
  u8 state;              // +29 0 new, 1 showing, 2 finished, 3 off
  s16 mode;              // +30 0..4
  s16 linger;            // +32 ticks a page stays after its time
  char speakerFile[18];  // +34 empty: no speaker line, no quote marks
  u32 speakerTable;      // +52 u16 per speaker: its record in the speaker file
  f32 timer;             // +56 the page's time left
  u32 current;           // +60 the current page's codes; 0 none
  u32 next;              // +64 the next page's header; 0 the last page
};
GUEST_LAYOUT(TypedMessage, 68, (file, 0), (record, 16), (x, 20), (y, 22), (scale, 24), (align, 28), (state, 29),
             (mode, 30), (linger, 32), (speakerFile, 34), (speakerTable, 52), (timer, 56), (current, 60), (next, 64));
using TypedMessageP = Ptr<TypedMessage>;

inline constexpr u8 kTypedNew = 0, kTypedShowing = 1, kTypedFinished = 2, kTypedOff = 3;

// The kinds of the control codes 0xFFF2..0xFFFF.
enum MesCtlKind : u8 {
  kMesStop = 0,
  kMesNewline = 1,  // one parameter, not read
  kMesSkipOne = 2,
  kMesColour = 3,  // three parameters: red, green, blue in their low bytes
  kMesIcon = 4,    // one parameter: the icon
  kMesSkipTwo = 5,
  kMesNoOp = 6,
};
inline constexpr u16 kMesFirstCode = 0xFFF2;
inline constexpr u16 kMesEnd = 0xFFFF;
inline constexpr u16 kMesPageLead = 0xFFFE;  // skipped with its word at a later page's start
inline constexpr s32 kMesCodeKinds = 14;
inline constexpr s32 kMesModes = 5;
inline constexpr s32 kMesLines = 8;        // measured lines
inline constexpr u32 kMesMaxWords = 4096;  // a code string without its end stops here

// The mode tables: the main and shadow colours (alpha 0, OR-ed in) and their alphas.
struct GUEST_RECORD MesModeColours {
  u32 main;
  u32 shadow;
};
GUEST_LAYOUT(MesModeColours, 8, (main, 0), (shadow, 4));
struct GUEST_RECORD MesModeAlphas {
  u8 main;
  u8 shadow;
};
GUEST_LAYOUT(MesModeAlphas, 2, (main, 0), (shadow, 1));

// ---- globals and chosen data --------------------------------------------------------------
GUEST_VAR(provisional::g_TextMarkPos, s16[4], g_TextMarkPos);                       // start x, y; end x, y
GUEST_VAR(provisional::g_MesListIndex, u8, g_MesListIndex);                         // the page buffer written next
GUEST_VAR(provisional::g_MesMarkTexture, s16, g_MesMarkTexture);                    // 0 until resolved
GUEST_VAR(provisional::k_MesCodeKinds, u8[kMesCodeKinds], k_MesCodeKinds);          // the renderer's
GUEST_VAR(provisional::k_MesLineCodeKinds, u8[kMesCodeKinds], k_MesLineCodeKinds);  // the line measurer's
GUEST_VAR(provisional::k_MesModeColours, MesModeColours[kMesModes], k_MesModeColours);
GUEST_VAR(provisional::k_MesModeAlphas, MesModeAlphas[kMesModes], k_MesModeAlphas);
GUEST_VAR(provisional::k_MesMarkTextureName, char[16], k_MesMarkTextureName);

// Chosen factors.
inline constexpr f32 kMesNarrowFactor = 1.0f;
inline constexpr f32 kMesLineFactor = 18.0f;
inline constexpr f32 kMesCellFactor = 16.0f;  // a glyph as tall as its cell at scale 1
inline constexpr f32 kMesFadeFull = 1.0f;
inline constexpr f32 kMesFadeHead = 0.625f;
inline constexpr f32 kMesFadeTail = 0.25f;
inline constexpr s16 kMesGlyphU[2] = {0, 16};
inline constexpr f32 kMesNameScale = 0.75f;
inline constexpr s16 kMesNameY = 4;
// A typed message's speaker table is the id list of a speaker resource: the ids from the
// resource's byte 8, their count at its byte 4.
inline constexpr u32 kMesSpeakerListAt = 8;
inline constexpr u32 kMesSpeakerCountAt = 4;
inline constexpr s32 kMesRevealStep = 3;
inline constexpr s32 kMesRevealDone = 6;
inline constexpr u32 kMesUnderlineShadow = 0xFF120800;
inline constexpr u32 kMesIconColour = 0xFF7F7F7F;

// ---- functions ----------------------------------------------------------------------------
GAME_FN(provisional::Mes_GetRecord, Mes_GetRecord, u32, u32 ctx, Ptr<const char> file, s32 index);
// 0 when the text ended, else where it stopped (after a page stop, or at a held-back glyph).
GAME_FN(provisional::Mes_DrawCodes, Mes_DrawCodes, u32, MesColourPairP colours, u32 codes, s16 x, s16 y, u8 align,
        f32 scale, Ptr<s16> reveal, s32 mode);
// 1 when the record has been drawn to its end.
GAME_FN(provisional::Mes_GetRecordText, Mes_GetRecordText, s32, MesColourPairP colours, Ptr<const char> file, s32 index,
        s16 x, s16 y, u8 align, f32 scale, Ptr<s16> reveal, s32 mode);
GAME_FN(provisional::Mes_DrawTyped, Mes_DrawTyped, void, MesColourPairP colours, TypedMessageP m);
GAME_FN(provisional::Mes_DecodeCodes, Mes_DecodeCodes, void, u32 ctx, Ptr<u16> out, GlyphRequestP request,
        Ptr<const char> file, s32 index);
GAME_FN(provisional::Mes_MeasureLines, Mes_MeasureLines, void, u32 ctx, u32 codes, Ptr<u32> widths, f32 scale);
GAME_FN(provisional::Mes_DrawGlyph, Mes_DrawGlyph, void, MesColourPairP colours, u16 glyph, s16 x, s16 y, s16 advance,
        s8 width, f32 scale, s32 mode, f32 fade);
GAME_FN(provisional::Mes_DrawIcon, Mes_DrawIcon, s32, MesColourPairP colours, s16 icon, s16 x, s16 y, f32 scale);
GAME_FN(provisional::Mes_DrawUnderline, Mes_DrawUnderline, void, MesColourPairP colours, s16 x0, s16 x1, s16 y);
GAME_FN(provisional::Mes_SetGlyphTexMode, Mes_SetGlyphTexMode, void, u32 ctx);
GAME_FN(provisional::Mes_GlyphCell, Mes_GlyphCell, u32, s16 glyph);
