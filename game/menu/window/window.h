// Windows: every menu, panel, list and message box is a game object of class 100 whose 68-byte
// work record sits at object +224. A window is built from a parameter block (normally its row
// of the window table and its item rows), measures itself, plays an opening animation, takes
// input while it is the active window, reports choices to its owner with MSG_CHILD_RESULT,
// opens sub-windows for items that lead to another window, and closes with a short flash and
// a closing animation.
//
//   window_object.cpp  creation, the handler, the build, the update step, closing, events,
//                      accessors, item setters and colour dimming
//   window_params.cpp  the window, item and frame tables and the parameter block
//   window_input.cpp   the active window's input step
//   window_layout.cpp  sizes, anchoring, row geometry and row text
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/window_drawing.h"
#include "game/layer/provisional/windows.h"
#include "game/menu/cursor/cursor_bar.h"

inline constexpr s32 kWindowClass = 100;

// The work record of a window (object +224).
struct GUEST_RECORD WindowRecord {
  s16 id;             // +0  row of the window table; 0 for windows made without one
  u16 title;          // +2  label index of the title; 0xFFFF none
  u32 title_text;     // +4  the title's text; 0 none
  u32 items;          // +8  the first item row; 0 none
  u32 child;          // +12 the open sub-window object; 0 none
  u32 flags;          // +16 kWnd*
  u32 draw_callback;  // +20 called after the window is drawn: callback(draw_user, 0)
  u32 draw_user;      // +24
  f32 depth;          // +28 depth offset of the window's drawing
  s16 x;              // +32
  s16 y;              // +34
  s16 width;          // +36
  s16 height;         // +38
  s16 anim;           // +40 opening and closing step 0..3
  s16 lifetime;       // +42 updates left of a timed window; -1 unlimited
  s16 bg_row;         // +44 row of the frame table; -1 none
  u8 count;           // +46 item rows (read as signed)
  s8 state;           // +47 kWndState*
  u8 cursor;          // +48
  u8 font;            // +49 font size
  s8 row_h;           // +50
  u8 blink;           // +51 blink half-period in updates
  u8 label_w;         // +52 label column of a list window
  s8 flash;           // +53 flash timer
  u8 style;           // +54 0..10
  s8 row_value[12];   // +55
  u8 blink_phase;     // +67
};
GUEST_LAYOUT(WindowRecord, 68, (id, 0), (title, 2), (title_text, 4), (items, 8), (child, 12), (flags, 16),
             (draw_callback, 20), (draw_user, 24), (depth, 28), (x, 32), (y, 34), (width, 36), (height, 38), (anim, 40),
             (lifetime, 42), (bg_row, 44), (count, 46), (state, 47), (cursor, 48), (font, 49), (row_h, 50), (blink, 51),
             (label_w, 52), (flash, 53), (style, 54), (row_value, 55), (blink_phase, 67));
using WindowRecordP = Ptr<WindowRecord>;
inline WindowRecordP window_record(ObjectP o) { return WindowRecordP(o.addr() + 224); }

// The parameter block a window is built from.
struct GUEST_RECORD WindowParams {
  u16 id;          // +0
  u16 title;       // +2
  u32 title_text;  // +4
  u32 items;       // +8
  u32 flags;       // +12
  s16 x;           // +16
  s16 y;           // +18
  s16 width;       // +20 0 or -1: measured
  s16 height;      // +22
  u8 count;        // +24
  u8 font;         // +25
  s8 row_h;        // +26
  u8 blink;        // +27
  u8 style;        // +28
  u8 _29;
  s16 lifetime;  // +30
  s16 bg_row;    // +32
  u16 _34;
};
GUEST_LAYOUT(WindowParams, 36, (id, 0), (title, 2), (title_text, 4), (items, 8), (flags, 12), (x, 16), (y, 18),
             (width, 20), (height, 22), (count, 24), (font, 25), (row_h, 26), (blink, 27), (style, 28), (_29, 29),
             (lifetime, 30), (bg_row, 32), (_34, 34));
using WindowParamsP = Ptr<WindowParams>;

// What a window reports to its owner, on the sender's stack for the delivery.
struct GUEST_RECORD WindowEvent {
  u32 sender;  // +0 the sending window object
  s32 kind;    // +4 kWndEvent*
  u16 id;      // +8 kinds 2, 3: the sender's id; 4, 5: the item (low byte)
  s16 item;    // +10 kind 2: the item chosen; 3: -1; 5: the sub-window's cursor
};
GUEST_LAYOUT(WindowEvent, 12, (sender, 0), (kind, 4), (id, 8), (item, 10));
using WindowEventP = Ptr<WindowEvent>;

// A row of the window table WND_PRM (resource 41).
struct GUEST_RECORD WndPrmRow {
  u16 title_string;  // +0  0xFFFF (negative) none
  s16 item_group;    // +2  -1 none
  u32 flags;         // +4
  u8 style;          // +8
  u8 _9;
  s16 x;                // +10
  s16 y;                // +12
  s16 width_override;   // +14
  s16 height_override;  // +16
  u8 item_count;        // +18
  u8 font_size;         // +19
  s8 row_height;        // +20
  u8 blink;             // +21
  s16 lifetime;         // +22
  s16 bg_row;           // +24
  s16 _26;
};
GUEST_LAYOUT(WndPrmRow, 28, (title_string, 0), (item_group, 2), (flags, 4), (style, 8), (_9, 9), (x, 10), (y, 12),
             (width_override, 14), (height_override, 16), (item_count, 18), (font_size, 19), (row_height, 20),
             (blink, 21), (lifetime, 22), (bg_row, 24), (_26, 26));

// A row of the item table WND_ITEM (resource 40).
struct GUEST_RECORD WndItemRow {
  u16 group;         // +0
  s16 opens_window;  // +2  -1: a leaf
  s32 label;         // +4  label index; a number (0x10000) or a text pointer (0x20000)
  u32 flags;         // +8  kItem*
  u32 value;         // +12
  u32 value2;        // +16
};
GUEST_LAYOUT(WndItemRow, 20, (group, 0), (opens_window, 2), (label, 4), (flags, 8), (value, 12), (value2, 16));
using WndItemRowP = Ptr<WndItemRow>;

// A row of the frame table WND_BG (resource 39).
struct GUEST_RECORD WndBgRow {
  char csd_name[10];  // +0
  s16 sprite;         // +10
};
GUEST_LAYOUT(WndBgRow, 12, (csd_name, 0), (sprite, 10));

// The message windows' shared state (the message window code owns the other fields).
struct GUEST_RECORD MessageWindowState {
  u32 window;         // +0
  s32 message;        // +4
  s32 kind;           // +8
  s16 reveal;         // +12
  s16 prompt_reveal;  // +14
  u32 hide;           // +16
  u32 list_length;    // +20 entries of the style-5 list windows
  u32 dim;            // +24 non-zero dims every window colour that is not exempt
};
GUEST_LAYOUT(MessageWindowState, 28, (window, 0), (message, 4), (kind, 8), (reveal, 12), (prompt_reveal, 14),
             (hide, 16), (list_length, 20), (dim, 24));
GUEST_VAR(provisional::g_MesState, MessageWindowState, g_MesState);

// Window flags.
inline constexpr u32 kWndCentred = 0x1;
inline constexpr u32 kWndRightAligned = 0x2;
inline constexpr u32 kWndAltColour = 0x4;
inline constexpr u32 kWndPassive = 0x8;
inline constexpr u32 kWndInput = 0x10000;
inline constexpr u32 kWndTimed = 0x20000;
inline constexpr u32 kWndCancelled = 0x40000;
inline constexpr u32 kWndNoCancel = 0x1000000;
inline constexpr u32 kWndNoConfirm = 0x2000000;
inline constexpr u32 kWndNoMove = 0x4000000;
inline constexpr u32 kWndFrozen = 0x7000000;
inline constexpr u32 kWndDimExempt = 0x20000000;
inline constexpr u32 kWndStayOpen = 0x40000000;
inline constexpr u32 kWndKeepOnChildChoice = 0x80000000;
// Window states.
inline constexpr s8 kWndStateOpening = 0, kWndStateOpened1 = 1, kWndStateOpened2 = 2, kWndStateActive = 3,
                    kWndStateCloseRequested = 4, kWndStateClosing = 5, kWndStateFinishing = 6;
// Styles the framework tells apart.
inline constexpr u8 kWndStyleList = 4, kWndStyleMesList = 5, kWndStyleChild14 = 8, kWndStyleEx = 10;
inline constexpr s32 kWndStyles = 11;
inline bool window_static_style(u8 style) { return style == 1 || style == 2 || style == 3 || style == 9; }
inline bool window_list_style(u8 style) { return style == kWndStyleList || style == kWndStyleMesList; }
// Event kinds; 0 and 1 both close the receiver.
inline constexpr s32 kWndEventClose = 1, kWndEventChoice = 2, kWndEventCancel = 3, kWndEventOpen = 4,
                     kWndEventOpenAt = 5;
// Item flags.
inline constexpr u32 kItemListDot = 0x1;
inline constexpr u32 kItemListSkip = 0x2;
inline constexpr u32 kItemGreyed = 0x4;
inline constexpr u32 kItemHidden = 0x8;
inline constexpr u32 kItemNumber = 0x10000;
inline constexpr u32 kItemText = 0x20000;
// Tables.
inline constexpr s32 kWndPrmResource = 41, kWndItemResource = 40, kWndBgResource = 39;
inline constexpr s32 kWndChild14 = 14;
inline constexpr s8 kWndFlashUpdates = 6;
inline constexpr u8 MSG_DRAW25 = 25;  // chosen: the windows' draw pass
inline constexpr u32 kSndMenuOpen = 0x04000005, kSndMenuClose = 0x04000006, kSndCursor = 0x04000001;
inline constexpr u32 kWndColourNormal = 0xC8120800, kWndColourAlt = 0xFF0C094C;

// ---- creation (each returns the window object, 0 when the object pool is full) ------------
// The window of a table row; x, y >= 0, a title text, item rows and a count > 0 replace the
// table's; window 14 gets style 8.
GAME_FN(provisional::Menu_OpenChild, Menu_OpenChild, ObjectP, ObjectP parent, s32 id, s16 x, s16 y, u32 title_text,
        u32 items, s8 count);
GAME_FN(provisional::Menu_CreateWindow, Menu_CreateWindow, ObjectP, ObjectP parent, WindowParamsP params);
GAME_FN(provisional::Menu_CreateWindowEx, Menu_CreateWindowEx, ObjectP, ObjectP parent, u32 title_text, s16 x, s16 y,
        u32 flags, u8 font);
GAME_FN(provisional::Menu_CreateItemWindow, Menu_CreateItemWindow, ObjectP, ObjectP parent, s16 x, s16 y, u32 items,
        u8 count, u8 flags, u8 font, u8 row_h, u8 blink);

// ---- the object --------------------------------------------------------------------------
GAME_FN(provisional::Menu_WindowHandler, Menu_WindowHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Menu_WindowHandler);  // class 100's handler
GAME_FN(provisional::Menu_BuildWindow, Menu_BuildWindow, void, WindowRecordP w, WindowParamsP params);
// The update step of an interactive window: 1 when the closing animation has finished.
GAME_FN(provisional::Menu_HandleInput, Menu_HandleInput, s32, WindowRecordP w, ObjectP o);
GAME_FN(provisional::Menu_CloseWindow, Menu_CloseWindow, void, ObjectP o);
// A MSG_CHILD_RESULT event.
GAME_FN(provisional::Menu_HandleEvent, Menu_HandleEvent, void, ObjectP o, WindowEventP e);
// Opens the sub-window of the cursor item (by the table's parameters through Menu_OpenChild
// when by_event, else with Menu_CreateWindow); the sub-window or 0.
GAME_FN(provisional::Menu_OpenSubWindow, Menu_OpenSubWindow, ObjectP, ObjectP o, s32 by_event);

// ---- accessors ---------------------------------------------------------------------------
GAME_FN(provisional::Menu_GetWindowId, Menu_GetWindowId, s16, ObjectP o);
GAME_FN(provisional::Menu_GetWindowFlags, Menu_GetWindowFlags, u32, ObjectP o);
GAME_FN(provisional::Menu_SetWindowFlags, Menu_SetWindowFlags, void, ObjectP o, u32 bits);
GAME_FN(provisional::Menu_ClearWindowFlags, Menu_ClearWindowFlags, void, ObjectP o, u32 bits);
GAME_FN(provisional::Menu_GetResult, Menu_GetResult, s8, ObjectP o);
GAME_FN(provisional::Menu_SetItemCount, Menu_SetItemCount, void, ObjectP o, u8 n);
GAME_FN(provisional::Menu_SetItemCursor, Menu_SetItemCursor, void, ObjectP o, u8 n);
GAME_FN(provisional::Menu_GetItemCursor, Menu_GetItemCursor, s8, ObjectP o);
GAME_FN(provisional::Menu_GetWindowWord12, Menu_GetWindowWord12, u32, ObjectP o);
GAME_FN(provisional::Menu_GetWindowWord12Raw, Menu_GetWindowWord12Raw, u32, ObjectP o);
GAME_FN(provisional::Menu_SetWindowFloat, Menu_SetWindowFloat, void, ObjectP o, f32 depth);
GAME_FN(provisional::Menu_GetWindowFloat, Menu_GetWindowFloat, f32, ObjectP o);
GAME_FN(provisional::Menu_GetLeftEdge, Menu_GetLeftEdge, s32, ObjectP o);
GAME_FN(provisional::Menu_GetRightEdge, Menu_GetRightEdge, s32, ObjectP o);
GAME_FN(provisional::Menu_GetTopEdge, Menu_GetTopEdge, s32, ObjectP o);
GAME_FN(provisional::Menu_GetBottomEdge, Menu_GetBottomEdge, s32, ObjectP o);
GAME_FN(provisional::Menu_SetWindowPos, Menu_SetWindowPos, void, ObjectP o, s16 x, s16 y);
GAME_FN(provisional::Menu_SetWindowSize, Menu_SetWindowSize, void, ObjectP o, s16 w, s16 h);
GAME_FN(provisional::Menu_SetWindowBgRow, Menu_SetWindowBgRow, void, ObjectP o, s16 row);
GAME_FN(provisional::Menu_SetWindowState, Menu_SetWindowState, void, ObjectP o, s8 flash);
GAME_FN(provisional::Menu_SetDrawCallback, Menu_SetDrawCallback, void, ObjectP o, u32 callback, u32 user);
GAME_FN(provisional::Menu_ItemSetLabel, Menu_ItemSetLabel, void, ObjectP o, s32 label, s32 item);
GAME_FN(provisional::Menu_ItemSetFlags, Menu_ItemSetFlags, void, ObjectP o, u32 bits, s32 item);
GAME_FN(provisional::Menu_ItemClearFlags, Menu_ItemClearFlags, void, ObjectP o, u32 bits, s32 item);
GAME_FN(provisional::Menu_ItemSetValue, Menu_ItemSetValue, void, ObjectP o, u32 value, s32 item);
GAME_FN(provisional::Menu_ItemSetValue2, Menu_ItemSetValue2, void, ObjectP o, u32 value, s32 item);
// Halves the colour's alpha unless exempt, while g_MesState +24 is set.
GAME_FN(provisional::Menu_DimColour, Menu_DimColour, void, u32 exempt, Ptr<u32> colour);
GAME_FN(provisional::Menu_DimmedColour, Menu_DimmedColour, u32, u32 exempt, u32 colour);
GAME_FN(provisional::Mes_SetStateWord24, Mes_SetStateWord24, void, u32 value);

// ---- tables ------------------------------------------------------------------------------
GAME_FN(provisional::Menu_LoadWindowParams, Menu_LoadWindowParams, WindowParamsP, WindowParamsP out, s32 id, s16 x,
        s16 y);
GAME_FN(provisional::Menu_RowSetFlagsById, Menu_RowSetFlagsById, void, s32 id, u32 bits, s32 item);
GAME_FN(provisional::Menu_RowClearFlagsById, Menu_RowClearFlagsById, void, s32 id, u32 bits, s32 item);

// ---- input -------------------------------------------------------------------------------
GAME_FN(provisional::Menu_LiveInput, Menu_LiveInput, void, WindowRecordP w, ObjectP o);

// ---- layout ------------------------------------------------------------------------------
// The build's measuring: size by the style's rule, the parameters' overrides, anchoring.
GAME_FN(provisional::Menu_LayoutWindow, Menu_LayoutWindow, void, WindowRecordP w, WindowParamsP params);
GAME_FN(provisional::Menu_MeasureWindow, Menu_MeasureWindow, void, ObjectP o, s32 relayout);
GAME_FN(provisional::Menu_GetRowTop, Menu_GetRowTop, s32, ObjectP o, s32 row);
GAME_FN(provisional::Menu_GetTextLeft, Menu_GetTextLeft, s32, ObjectP o);
GAME_FN(provisional::Menu_MeasureText, Menu_MeasureText, s32, ObjectP o, Ptr<const char> text);
GAME_FN(provisional::Menu_GetFontSize, Menu_GetFontSize, s8, ObjectP o);
GAME_FN(provisional::Menu_GetWindowColour, Menu_GetWindowColour, u32, ObjectP o);
GAME_FN(provisional::Menu_DrawRowText, Menu_DrawRowText, void, Ptr<const char> text, ObjectP o, s32 row, s32 align,
        s32 column, u32 colour);

// Size rules, chosen per style (the style table).
enum WindowSizeRule : u8 {
  kSizeStandard = 0,
  kSizeThreeLine = 1,
  kSizeFixed36 = 2,
  kSizeFixed52 = 3,
  kSizeOneLineWide = 4,
  kSizeOneLineNarrow = 5,
};
GUEST_VAR(provisional::k_WindowSizeRules, u8[kWndStyles], k_WindowSizeRules);
GUEST_VAR(provisional::k_WindowNumberFormat, char[16], k_WindowNumberFormat);
inline constexpr f32 kWndTextScale = 1.0f;    // chosen: the measurers' scale
inline constexpr f32 kWndColumnScale = 1.0f;  // chosen: a text column's width over a space's

// ---- the window drawing's functions the windows call ---------------------------------------
GAME_FN(provisional::Menu_TextWidth, Menu_TextWidth, s32, u8 font, Ptr<const char> text, f32 scale);
GAME_FN(provisional::Menu_DrawWindow, Menu_DrawWindow, void, WindowRecordP w, ObjectP o);
GAME_FN(provisional::Menu_ListInput, Menu_ListInput, void, WindowRecordP w);
GAME_FN(provisional::Menu_MeasureListWindow, Menu_MeasureListWindow, void, WindowRecordP w);

// The item row i of a window (no range check).
inline WndItemRowP window_item(WindowRecordP w, s32 i) { return WndItemRowP(w->items + 20 * static_cast<u32>(i)); }
// The count as the loops read it: signed, at most 127.
inline s32 window_count(WindowRecordP w) { return static_cast<s8>(w->count); }
