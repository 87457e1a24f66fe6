// Every function and global of the window drawing, the items, the cursor bar and the list
// windows and the message line stands at its address under its name.
#include "game/menu/list/list_window.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/message/message_window.h"
#include "game/menu/window/window_draw.h"
#include "game/menu/window/window_items.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// A list of names is compared with the addresses they are registered at, and none of the drawing
// code is run. The list covers several headers at once, so moving a function from one of them to
// another changes nothing here, while renaming one means renaming its row.
TEST(WindowDrawRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  // The rows are independent of one another and can be added in any order. Handlers such as
  // Mes_DialogHandler are listed exactly like functions that are called directly, because a row
  // needs only the name.
  expect_functions_at({
      FUNCTION_AT(Menu_TextWidth),
      FUNCTION_AT(Menu_DrawWindow),
      FUNCTION_AT(Menu_ListInput),
      FUNCTION_AT(Menu_MeasureListWindow),
      FUNCTION_AT(Menu_CursorTrailSync),
      FUNCTION_AT(Menu_CursorTrailClear),
      FUNCTION_AT(Menu_CursorDraw),
      FUNCTION_AT(Menu_CursorDrawLines),
      FUNCTION_AT(Menu_ListStep),
      FUNCTION_AT(Menu_StepChildCursor),
      FUNCTION_AT(Menu_ListValueWidth),
      FUNCTION_AT(Menu_StepRowValue),
      FUNCTION_AT(Mes_SetStateWord20),
      FUNCTION_AT(Menu_DrawFrame),
      FUNCTION_AT(Menu_DrawBar),
      FUNCTION_AT(Menu_DrawIcon),
      FUNCTION_AT(Menu_FillRect),
      FUNCTION_AT(Menu_DrawWindowBack),
      FUNCTION_AT(Menu_DrawHighlightStrips),
      FUNCTION_AT(Menu_DrawFramedLabels),
      FUNCTION_AT(Menu_DrawBarLabels),
      FUNCTION_AT(Menu_DrawBarLabelsLow),
      FUNCTION_AT(Menu_DrawFramedTitle),
      FUNCTION_AT(Menu_DrawItems),
      FUNCTION_AT(Menu_DrawListWindow),
      FUNCTION_AT(Menu_DrawSubValues),
      FUNCTION_AT(Menu_DrawGauge),
      FUNCTION_AT(Menu_DrawGaugeTest),
      FUNCTION_AT(Menu_DrawListMarkers),
      FUNCTION_AT(Menu_DrawListDot),
      FUNCTION_AT(Menu_DrawListDots),
      FUNCTION_AT(Menu_ShowMesString),
      FUNCTION_AT(Mes_ShowByName),
      FUNCTION_AT(Mes_InitState),
      FUNCTION_AT(Mes_ClearState),
      FUNCTION_AT(Mes_SetStateWord8),
      FUNCTION_AT(Mes_SetStateWord16),
      FUNCTION_AT(Menu_DrawCsdFrame),
      FUNCTION_AT(Mes_DialogHandler),
      FUNCTION_AT(Mes_DialogCreate),
      FUNCTION_AT(Mes_DialogCreateEx),
      FUNCTION_AT(Mes_DialogStartMessage),
  });
  // The last number of a row is a length in bytes, and it has to follow the type: adding an entry
  // to a table without changing it here makes the test fail. The length also bounds an index.
  // k_WindowDrawVariants has 11 one-byte entries, so styles 0 to 10 have a variant and 11 is the
  // first without one. The message file names and formats have 16 bytes each, and the terminating
  // NUL must fit in them.
  expect_data_at({
      {provisional::g_CursorTrail, "g_CursorTrail", 24},
      {provisional::g_CursorTrailCount, "g_CursorTrailCount", 4},
      {provisional::g_CursorTrailFrom, "g_CursorTrailFrom", 4},
      {provisional::g_CursorTrailAt, "g_CursorTrailAt", 4},
      {provisional::k_CursorTrailShape, "k_CursorTrailShape", 12},
      {provisional::k_ListLineLengths, "k_ListLineLengths", 8},
      {provisional::k_FramePieces, "k_FramePieces", 216},
      {provisional::k_WindowBoxShape, "k_WindowBoxShape", 12},
      {provisional::k_WindowDrawVariants, "k_WindowDrawVariants", 11},
      {provisional::k_WindowDepthOffset, "k_WindowDepthOffset", 4},
      {provisional::k_GaugeShape, "k_GaugeShape", 28},
      {provisional::g_GaugePrevWidth, "g_GaugePrevWidth", 4},
      {provisional::k_ListDotRects, "k_ListDotRects", 56},
      {provisional::k_MesPromptFile, "k_MesPromptFile", 16},
      {provisional::k_MesCommonVoiceTable, "k_MesCommonVoiceTable", 16},
      {provisional::k_MesCommonVoiceBank, "k_MesCommonVoiceBank", 16},
      {provisional::k_MesVoiceBankFormat, "k_MesVoiceBankFormat", 16},
      {provisional::k_MesVoiceTableFormat, "k_MesVoiceTableFormat", 16},
      {provisional::k_MesVoiceFileFormat, "k_MesVoiceFileFormat", 16},
      {provisional::k_MesCommonFile, "k_MesCommonFile", 16},
      {provisional::k_CsdNameFormat, "k_CsdNameFormat", 16},
  });
}

}  // namespace
