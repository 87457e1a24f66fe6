// List windows (styles 4 and 5): every row carries a choice from a list. A row's opens_window
// names a value window whose item rows are the entries; the chosen entry is that value window's
// remembered cursor. LEFT and RIGHT change the cursor row's choice, and lists of 20 entries or
// more lie on two lines of dots between which UP and DOWN switch. Style 5 (the aircraft list)
// takes its entry count from g_MesState +20.
#pragma once
#include "game/menu/window/window.h"

inline constexpr s32 kListLine = 20;            // entries on a line of dots
inline constexpr s32 kListMesMaxEntries = 40;   // a style-5 list: two lines at most
inline constexpr s16 kListOneLineWindow = 138;  // keeps all its entries on one line
inline constexpr s32 kListOneLineCount = 25;    // the count Menu_ListStep reads as one line
inline constexpr s32 kListDotPitch = 10;
inline constexpr s32 kListSecondLine = 15;  // pixels between the two lines of dots
inline constexpr u8 kListStyleExtra = 16;   // style 4's further width
inline constexpr u32 kListSkipFlags = kItemListSkip | kItemGreyed | kItemHidden;

// Chosen: the wrap lengths of a long list's two lines.
GUEST_VAR(provisional::k_ListLineLengths, s32[2], k_ListLineLengths);

// A dot kind's texel rectangle on the frame sheet.
struct GUEST_RECORD ListDotRect {
  s16 u;       // +0
  s16 v;       // +2
  s16 width;   // +4
  s16 height;  // +6
};
GUEST_LAYOUT(ListDotRect, 8, (u, 0), (v, 2), (width, 4), (height, 6));
inline constexpr s32 kListDotKinds = 7;
inline constexpr s32 kDotMarker = 0, kDotUnlit = 1, kDotNormal = 2, kDotMarked = 6;
inline constexpr s32 kListDotSize = 8;
inline constexpr u32 kListDotColour = 0xFF7F7F7F, kListCursorColour = 0x120800;
// Chosen: the dots' rectangles.
GUEST_VAR(provisional::k_ListDotRects, ListDotRect[kListDotKinds], k_ListDotRects);

// The list step of a list window's input update.
// (Menu_ListInput and Menu_MeasureListWindow are declared with the windows.)
// The next selectable entry from cursor: step -1 or +1 along its line, 0 to the other line;
// plays the cursor sound once.
GAME_FN(provisional::Menu_ListStep, Menu_ListStep, s8, WndItemRowP entries, s8 cursor, s8 count, s8 step);
// One step of the cursor row's choice; the new chosen entry (stored as remembered).
GAME_FN(provisional::Menu_StepChildCursor, Menu_StepChildCursor, s8, ObjectP o, s8 step);
// The value column's width: the widest entry label + 10 + 10 per dot (at most 20); 0 without rows.
GAME_FN(provisional::Menu_ListValueWidth, Menu_ListValueWidth, s32, WndItemRowP entries, u8 font, s8 count);
// Moves the row value of a row by 5 toward target without passing it.
GAME_FN(provisional::Menu_StepRowValue, Menu_StepRowValue, void, WindowRecordP w, s32 target, u32 unused, u8 row);
// The entry count of the style-5 lists.
GAME_FN(provisional::Mes_SetStateWord20, Mes_SetStateWord20, void, u32 unused, u32 count);
// A list window's title, labels, chosen values and dots (states 1 to 5).
GAME_FN(provisional::Menu_DrawListWindow, Menu_DrawListWindow, void, WindowRecordP w);
// One row's chosen value and dots; the cursor cross on the chosen dot when highlighted.
GAME_FN(provisional::Menu_DrawListMarkers, Menu_DrawListMarkers, void, WndItemRowP entries, s16 list_id, s8 font, s16 x,
        s16 y, s16 value_width, s8 chosen, s8 value_count, s8 n, s8 highlight, u32 exempt);
GAME_FN(provisional::Menu_DrawListDot, Menu_DrawListDot, void, s16 x, s16 y, s32 kind, u32 exempt);
// A gauge of count dots in one batch: those below lit are lit, the chosen one marked.
GAME_FN(provisional::Menu_DrawListDots, Menu_DrawListDots, void, u32 unused, s16 x, s16 y, u8 chosen, u8 lit, u8 count,
        u8 highlight, u32 exempt);
