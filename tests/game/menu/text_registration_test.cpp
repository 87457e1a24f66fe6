// Every function and global of the glyph service, the 2-D text, sprite packs and labels, and
// the message files stands at its address under its name.
#include "game/flow/respack/respack.h"
#include "game/hud/hud.h"
#include "game/menu/message/message.h"
#include "game/menu/text/sprite_text.h"
#include "game/mission/mission.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"
#include "game/layer/provisional/text.h"

namespace {

// The test only looks names up and calls no game function. FUNCTION_AT takes just the function's
// name, so a row cannot pair one function with another's name by a typing slip. A function added
// to this group needs a row of its own here, since nothing in the test finds unlisted ones.
TEST(TextRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Font_Init),
      FUNCTION_AT(FontSvc_Open),
      FUNCTION_AT(FontSvc_Close),
      FUNCTION_AT(Font_Shutdown),
      FUNCTION_AT(Font_StartGlyphThread),
      FUNCTION_AT(Font_GetState),
      FUNCTION_AT(Font_GlyphThread),
      FUNCTION_AT(VLM_TimedWaitLoop),
      FUNCTION_AT(Font_ConvertGlyph),
      FUNCTION_AT(VLM_Timer_DecByDeltaRounded),
      FUNCTION_AT(Text_Measure),
      FUNCTION_AT(Text_MeasureWidth),
      FUNCTION_AT(Text_GlyphAdvance),
      FUNCTION_AT(Text_DrawString),
      FUNCTION_AT(Text_DrawStringEx),
      FUNCTION_AT(Text_DrawGlyphRun),
      FUNCTION_AT(Text_ApplyFontMaterial),
      FUNCTION_AT(Text_LoadPalette),
      FUNCTION_AT(Text_LoadInvertedPalette),
      FUNCTION_AT(Text_DrawOutline),
      FUNCTION_AT(Text_DrawSideBars),
      FUNCTION_AT(MMES_String),
      FUNCTION_AT(Text_DrawLocalized),
      FUNCTION_AT(Text_DrawLocalizedAt),
      FUNCTION_AT(Text_SpriteDraw),
      FUNCTION_AT(Text_SpriteDrawDefault),
      FUNCTION_AT(Text_SpriteDrawEx),
      FUNCTION_AT(SpriteAnim_Draw),
      FUNCTION_AT(SpriteAnim_FindKeys),
      FUNCTION_AT(SpriteAnim_DrawPart),
      FUNCTION_AT(ResTable_Init),
      FUNCTION_AT(ResTable_Construct),
      FUNCTION_AT(ResTable_Bind),
      FUNCTION_AT(ResPack_FindEntry),
      FUNCTION_AT(ResPack_GetRecord),
      FUNCTION_AT(Mes_GetRecord),
      FUNCTION_AT(Mes_DrawCodes),
      FUNCTION_AT(Mes_GetRecordText),
      FUNCTION_AT(Mes_DrawTyped),
      FUNCTION_AT(Mes_DecodeCodes),
      FUNCTION_AT(Mes_MeasureLines),
      FUNCTION_AT(Mes_DrawGlyph),
      FUNCTION_AT(Mes_DrawIcon),
      FUNCTION_AT(Mes_DrawUnderline),
      FUNCTION_AT(Mes_SetGlyphTexMode),
      FUNCTION_AT(Mes_GlyphCell),
  });
  // Each row gives an address, the name expected there and the length in bytes, so a global that
  // changes type or element count must have its length changed here too. For example,
  // k_MmesResourceIds has 28 bytes for seven four-byte ids. One row states its address as a
  // literal instead of taking it from the provisional constants.
  expect_data_at({
      {provisional::g_FontLib, "g_FontLib", 4},
      {provisional::g_FontHandle, "g_FontHandle", 8},
      {provisional::g_FontInfo, "g_FontInfo", 528},
      {provisional::g_FontState, "g_FontState", 4},
      {provisional::g_MesGlyphCache, "g_MesGlyphCache", 4},
      {provisional::g_MesGlyphAttr, "g_MesGlyphAttr", 2048},
      {provisional::g_FontTextureIds, "g_FontTextureIds", 4},
      {provisional::g_FontGlyphTables, "g_FontGlyphTables", 28},
      {provisional::g_TextMarkPos, "g_TextMarkPos", 8},
      {provisional::g_MesListIndex, "g_MesListIndex", 1},
      {provisional::g_MesMarkTexture, "g_MesMarkTexture", 2},
      {provisional::g_FontSvc, "g_FontSvc", 16},
      {provisional::g_TextGeBlock, "g_TextGeBlock", 32},
      {0x08a4b4cc, "k_FontLibTemplate", 44},
      {provisional::k_MmesResourceIds, "k_MmesResourceIds", 28},
      {provisional::k_FontGlyphTableIds, "k_FontGlyphTableIds", 28},
      {provisional::k_FontLoweredCodes, "k_FontLoweredCodes", 85},
      {provisional::k_FontThreadName, "k_FontThreadName", 32},
      {provisional::k_FontCacheName, "k_FontCacheName", 16},
      {provisional::k_TextStyleMaterials, "k_TextStyleMaterials", 5},
      {provisional::k_MesModeColours, "k_MesModeColours", 40},
      {provisional::k_MesModeAlphas, "k_MesModeAlphas", 10},
      {provisional::k_MesCodeKinds, "k_MesCodeKinds", 14},
      {provisional::k_MesLineCodeKinds, "k_MesLineCodeKinds", 14},
      {provisional::k_MesMarkTextureName, "k_MesMarkTextureName", 16},
  });
  // One address may carry two names. g_FontSvc already has its row in the table above under its
  // first name, and this call checks the additional one, so both must go on resolving to the same
  // place.
  expect_second_names({{provisional::g_FontSvc, "g_TextContext"}, {0x08b95420, "g_FrameDrawColour"}});
}

// The chosen values the image would hold are in guest memory at a machine's start.
TEST(TextRegistration, ChosenDataIsPlanted) {
  // Constructing the machine is the only setup: the reads below come straight after it, before any
  // game code has run, so the values can only come from what the machine plants at its start.
  GameMachine m;
  EXPECT_STREQ(Ptr<const char>(k_FontThreadName.addr).host(), "FontGlyphThread");
  // Index 6 is the last of the seven ids, so a table planted too short fails here.
  EXPECT_EQ(*k_MmesResourceIds[6], 66);
  // The table starts at kFontLoweredFirst, so a character code must have that subtracted before it
  // is used as an index. Codes 200 and 215 expect opposite values, which a table filled with one
  // constant could not give.
  EXPECT_EQ(*k_FontLoweredCodes[200 - kFontLoweredFirst], 1);
  EXPECT_EQ(*k_FontLoweredCodes[215 - kFontLoweredFirst], 0);
  // This table is also indexed from its first code: kMesEnd - kMesFirstCode is the entry for the
  // end code, and it must hold the kind that stops a message.
  EXPECT_EQ(*k_MesCodeKinds[kMesEnd - kMesFirstCode], kMesStop);
}

}  // namespace
