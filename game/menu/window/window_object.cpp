// Window objects: creation, the class handler, the build, the update step, closing, events
// between windows and their owners, sub-windows, accessors, item setters and dimming.
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/menu_cursor.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Carries a window from creation to destruction. A creator fills a parameter block and spawns an
// object; on MSG_CREATE Menu_WindowHandler copies the block into the window record, and on
// MSG_UPDATE it steps a static style's lifetime or the state machine in Menu_HandleInput. Choices
// and cancels climb from sub-window to owner as MSG_CHILD_RESULT. The child word and kWndInput
// pass control down to a sub-window and back, and the flash countdown delays closing after a
// confirm or a close call.
ObjectP spawn_window(Game g, ObjectP parent, WindowParamsP params) {
  return Obj_SpawnClass(g, kWindowClass, 0, Ptr<Vec4>(), Ptr<Vec4>(), parent, params.addr());
}

WindowParamsP cleared_block(Game g, GuestFrame& f) {
  const WindowParamsP b = f.alloc<WindowParams>();
  libc::memset(g, b, 0, sizeof(WindowParams));
  // Zero would be a real value in these three fields, so each is set to -1: no title index, no
  // expiry and no background row.
  b->title = 0xFFFF;
  b->lifetime = -1;
  b->bg_row = -1;
  return b;
}

void destroy(Game g, ObjectP o) { Obj_SetState(g, o, OBJ_DYING); }

// The timed-window step of the static styles.
void timed_step(Game g, ObjectP o, WindowRecordP w) {
  if ((w->flags & kWndTimed) == 0) return;
  w->blink_phase = static_cast<u8>(w->blink_phase - 1);
  // The phase wraps from 0 to 255 and restarts: with blink 4 it runs 8, 7, down to 0 and back to
  // 8, a cycle of 9 updates.
  if (w->blink_phase == 255) w->blink_phase = static_cast<u8>(2 * w->blink);
  // A lifetime of 2 counts to 1, then 0, and the third update destroys the window. A negative
  // lifetime never runs out.
  if (w->lifetime == 0)
    destroy(g, o);
  else if (w->lifetime > 0)
    w->lifetime = static_cast<s16>(w->lifetime - 1);
}

}  // namespace

// ---- creation ----------------------------------------------------------------------------

GAME_BODY(Menu_OpenChild, ObjectP, ObjectP parent, s32 id, s16 x, s16 y, u32 title_text, u32 items, s8 count) {
  GuestFrame f(g);
  const WindowParamsP b = f.alloc<WindowParams>();
  Menu_LoadWindowParams(g, b, id, x, y);
  // Zero for title, items or count keeps what the loaded parameters say.
  if (title_text != 0) b->title_text = title_text;
  if (items != 0) b->items = items;
  if (count > 0) b->count = static_cast<u8>(count);
  if (id == kWndChild14) b->style = kWndStyleChild14;
  return spawn_window(g, parent, b);
}

GAME_BODY(Menu_CreateWindow, ObjectP, ObjectP parent, WindowParamsP params) { return spawn_window(g, parent, params); }

GAME_BODY(Menu_CreateWindowEx, ObjectP, ObjectP parent, u32 title_text, s16 x, s16 y, u32 flags, u8 font) {
  GuestFrame f(g);
  const WindowParamsP b = cleared_block(g, f);
  b->title_text = title_text;
  b->x = x;
  b->y = y;
  b->flags = flags;
  b->font = font;
  // The rows are exactly as high as the font, so the build's default of font + 5 does not apply.
  b->row_h = static_cast<s8>(font);
  b->style = kWndStyleEx;
  return spawn_window(g, parent, b);
}

GAME_BODY(Menu_CreateItemWindow, ObjectP, ObjectP parent, s16 x, s16 y, u32 items, u8 count, u8 flags, u8 font,
          u8 row_h, u8 blink) {
  GuestFrame f(g);
  const WindowParamsP b = cleared_block(g, f);
  b->x = x;
  b->y = y;
  b->items = items;
  b->count = count;
  b->flags = flags;
  b->font = font;
  // A row_h of 0xFF becomes -1 here, which asks the build for its default row height.
  b->row_h = static_cast<s8>(row_h);
  b->blink = blink;
  b->style = 0;
  return spawn_window(g, parent, b);
}

// ---- the object --------------------------------------------------------------------------

GAME_BODY(Menu_WindowHandler, void, ObjectP o, u8 msg, u32 arg) {
  const WindowRecordP w = window_record(o);
  switch (msg) {
    case MSG_CREATE:
      // At creation user_word holds the address of the creator's parameter block.
      Menu_BuildWindow(g, w, WindowParamsP(o->user_word));
      w->child = 0;
      break;
    case MSG_UPDATE:
      if (window_static_style(w->style)) {
        timed_step(g, o, w);
      } else if (Menu_HandleInput(g, w, o) != 0) {
        // The sub-window goes first, while the record still names it.
        if (w->child != 0) destroy(g, ObjectP(w->child));
        if ((w->flags & kWndPassive) == 0) Menu_CursorTrailClear(g);
        destroy(g, o);
      }
      break;
    case MSG_DRAW25: Menu_DrawWindow(g, w, o); break;
    case MSG_CHILD_GONE:
      // Control returns to this window: with child cleared another sub-window can open, and
      // kWndInput, cleared when this one opened, is set again.
      w->child = 0;
      w->flags = w->flags | kWndInput;
      break;
    case MSG_CHILD_RESULT:
      if (arg != 0) Menu_HandleEvent(g, o, WindowEventP(arg));
      break;
    case MSG_CLOSE: Menu_CloseWindow(g, o); break;
    default: break;  // MSG_DESTROY too: an open sub-window outlives a parent destroyed so
  }
}
GAME_BODY_AT_WORD(Menu_WindowHandler, g_ObjClassTable[kWindowClass].at(&ObjClassRecord::handler).addr());

GAME_BODY(Menu_BuildWindow, void, WindowRecordP w, WindowParamsP p) {
  // Everything not copied below, such as cursor, flash, anim, state and child, starts from this
  // zero.
  libc::memset(g, w, 0, sizeof(WindowRecord));
  w->id = static_cast<s16>(p->id);
  w->title = p->title;
  w->title_text = p->title_text;
  // Only the address is kept, so the row array must stay valid as long as the window.
  w->items = p->items;
  w->x = p->x;
  w->y = p->y;
  w->count = p->count;
  w->flags = p->flags;
  w->font = p->font;
  w->row_h = p->row_h;
  w->blink = p->blink;
  w->lifetime = p->lifetime;
  w->bg_row = p->bg_row;
  w->style = p->style;
  w->blink_phase = static_cast<u8>(2 * p->blink);
  Menu_SetCursor(g, g_Config.ptr(), w->id, 0);
  // Needed before the layout, which multiplies rows by row_h; font 10 gives 15.
  if (w->row_h < 0) w->row_h = static_cast<s8>(w->font + 5);
  // A window without item rows never takes input.
  if (w->count != 0 && w->items != 0) w->flags = w->flags | kWndInput;
  Menu_LayoutWindow(g, w, p);
}

GAME_BODY(Menu_HandleInput, s32, WindowRecordP w, ObjectP o) {
  switch (w->state) {
    case kWndStateOpening:
      // Opening counts anim up to 3 and closing counts it back: the closing state takes it to 2,
      // then two finishing updates reach 0 and return 1, on which the handler destroys the window.
      w->anim = static_cast<s16>(w->anim + 1);
      if (w->anim >= 3) {
        Snd_PlayMenuSe(g, g_SoundManager.ptr(), SndBank<s32>(0), SndEntry<s32>(static_cast<s32>(kSndMenuOpen)));
        w->state = kWndStateOpened1;
      }
      break;
    // These two states last one update each, so input starts only after both have passed.
    case kWndStateOpened1: w->state = kWndStateOpened2; break;
    case kWndStateOpened2: w->state = kWndStateActive; break;
    case kWndStateActive:
      if ((w->flags & kWndInput) != 0 && (w->flags & kWndPassive) == 0) Menu_LiveInput(g, w, o);
      break;
    case kWndStateCloseRequested: w->state = kWndStateClosing; break;
    case kWndStateClosing:
      Snd_PlayMenuSe(g, g_SoundManager.ptr(), SndBank<s32>(0), SndEntry<s32>(static_cast<s32>(kSndMenuClose)));
      w->state = kWndStateFinishing;
      w->anim = static_cast<s16>(w->anim - 1);
      break;
    case kWndStateFinishing:
      w->anim = static_cast<s16>(w->anim - 1);
      if (w->anim == 0) return 1;
      break;
    default: break;
  }
  // Runs after the state step, so a confirm made in this update is already counted once: 6 becomes
  // 5 now, and 0 comes on the sixth update.
  if (w->flash > 0) {
    w->flash = static_cast<s8>(w->flash - 1);
    if (w->flash == 0) {
      // kWndInput decides what the end of the flash means. It is cleared while a sub-window has
      // control or when the window is to stay open, and then only the freeze is lifted.
      if ((w->flags & kWndInput) != 0) w->state = kWndStateCloseRequested;
      w->flags = w->flags & ~kWndFrozen;
    }
  } else if (w->flash < 0) {
    // A flash set negative only holds the cursor still: it ends at -6 without any action.
    w->flash = static_cast<s8>(w->flash - 1);
    if (w->flash <= -kWndFlashUpdates) w->flash = 0;
  }
  return 0;
}

GAME_BODY(Menu_CloseWindow, void, ObjectP o) {
  const WindowRecordP w = window_record(o);
  if (window_static_style(w->style)) {
    destroy(g, o);
    return;
  }
  // A second call during the countdown changes nothing, so repeated close requests do not prolong
  // it.
  if (w->flash != 0) return;
  w->flash = kWndFlashUpdates;
  // Setting kWndInput makes the countdown end in closing even if a sub-window had taken input
  // away.
  w->flags = w->flags | kWndFrozen | kWndInput;
}

GAME_BODY(Menu_HandleEvent, void, ObjectP o, WindowEventP e) {
  const WindowRecordP w = window_record(o);
  const ObjectP owner = Obj_GetOwner(g, o);
  switch (e->kind) {
    case 0:
    case kWndEventClose: Menu_CloseWindow(g, o); break;
    case kWndEventChoice:
      if (!owner) break;
      // The same event record is passed on, so its sender and id still name the window where the
      // choice was made, however many windows relay it.
      Obj_Send(g, o, owner, MSG_CHILD_RESULT, e.addr());
      if ((w->flags & kWndKeepOnChildChoice) == 0 && w->style != kWndStyleList) Menu_CloseWindow(g, o);
      break;
    case kWndEventCancel:
      // Unlike a choice, a cancel is only relayed; this window stays open and gets input back when
      // its child is gone.
      if (owner) Obj_Send(g, o, owner, MSG_CHILD_RESULT, e.addr());
      break;
    case kWndEventOpen:
    case kWndEventOpenAt: {
      if (!owner) break;
      // The event's id carries the row whose sub-window is to open, so the cursor must be set
      // before the call that reads it.
      w->cursor = static_cast<u8>(e->id & 0xFF);
      const ObjectP sub = Menu_OpenSubWindow(g, o, 1);
      // Row 0 needs no call, since a new window's cursor already starts there.
      if (e->kind == kWndEventOpenAt && sub && e->item > 0) Menu_SetItemCursor(g, sub, static_cast<u8>(e->item));
      break;
    }
    default: break;
  }
}

GAME_BODY(Menu_OpenSubWindow, ObjectP, ObjectP o, s32 by_event) {
  const WindowRecordP w = window_record(o);
  // One sub-window at a time: while child is set another is refused.
  if (w->items == 0 || window_list_style(w->style) || w->child != 0) return ObjectP();
  const s32 opens = window_item(w, w->cursor)->opens_window;
  if (opens == -1) return ObjectP();
  // The top of the cursor's row, counting the title as a row: y = 40, row_h = 15, a title and
  // cursor 2 give 85.
  const s32 row_y = w->y + w->row_h * (w->cursor + (w->title_text != 0 ? 1 : 0));
  w->flags = w->flags & ~kWndInput;
  GuestFrame f(g);
  const WindowParamsP b = f.alloc<WindowParams>();
  Menu_LoadWindowParams(g, b, opens, -1, -1);
  // A negative position means beside the parent: overlapping its right edge by 4 pixels and level
  // with the row.
  if (b->x < 0) b->x = static_cast<s16>(w->x + w->width - 4);
  if (b->y < 0) b->y = static_cast<s16>(row_y);
  // The event path loads the parameters again inside Menu_OpenChild, so only the position worked
  // out here is handed over.
  const ObjectP sub = by_event != 0 ? Menu_OpenChild(g, o, opens, b->x, b->y, 0, 0, 0) : Menu_CreateWindow(g, o, b);
  w->child = sub.addr();
  // Handed down so that sub-windows opened from this one also stay open after a choice.
  if (sub && (w->flags & kWndKeepOnChildChoice) != 0) Menu_SetWindowFlags(g, sub, kWndKeepOnChildChoice);
  return sub;
}

// ---- accessors ---------------------------------------------------------------------------

GAME_BODY(Menu_GetWindowId, s16, ObjectP o) { return o ? window_record(o)->id : s16{-1}; }
// A null window reads as all bits set, so any flag test on it succeeds.
GAME_BODY(Menu_GetWindowFlags, u32, ObjectP o) { return o ? window_record(o)->flags : 0xFFFFFFFFu; }
GAME_BODY(Menu_SetWindowFlags, void, ObjectP o, u32 bits) {
  if (o) window_record(o)->flags = window_record(o)->flags | bits;
}
GAME_BODY(Menu_ClearWindowFlags, void, ObjectP o, u32 bits) {
  if (o) window_record(o)->flags = window_record(o)->flags & ~bits;
}
GAME_BODY(Menu_GetResult, s8, ObjectP o) { return o ? window_record(o)->state : s8{-1}; }
GAME_BODY(Menu_SetItemCount, void, ObjectP o, u8 n) {
  // The size is not updated here; Menu_MeasureWindow does that.
  if (o) window_record(o)->count = n;
}
// The accessors the game leaves unprotected ignore a null window here.
GAME_BODY(Menu_SetItemCursor, void, ObjectP o, u8 n) {
  if (o) window_record(o)->cursor = n;
}
GAME_BODY(Menu_GetItemCursor, s8, ObjectP o) { return o ? static_cast<s8>(window_record(o)->cursor) : s8{0}; }
GAME_BODY(Menu_GetWindowWord12, u32, ObjectP o) { return o ? window_record(o)->child : 0u; }
GAME_BODY(Menu_GetWindowWord12Raw, u32, ObjectP o) { return o ? window_record(o)->child : 0u; }
GAME_BODY(Menu_SetWindowFloat, void, ObjectP o, f32 depth) {
  if (o) window_record(o)->depth = depth;
}
GAME_BODY(Menu_GetWindowFloat, f32, ObjectP o) { return o ? window_record(o)->depth : 0.0f; }
GAME_BODY(Menu_GetLeftEdge, s32, ObjectP o) { return o ? window_record(o)->x : -1; }
GAME_BODY(Menu_GetRightEdge, s32, ObjectP o) { return o ? window_record(o)->x + window_record(o)->width : -1; }
GAME_BODY(Menu_GetTopEdge, s32, ObjectP o) { return o ? window_record(o)->y : -1; }
GAME_BODY(Menu_GetBottomEdge, s32, ObjectP o) { return o ? window_record(o)->y + window_record(o)->height : -1; }
GAME_BODY(Menu_SetWindowPos, void, ObjectP o, s16 x, s16 y) {
  if (!o) return;
  // -1 leaves that coordinate as it is, so one axis can be moved alone.
  if (x != -1) window_record(o)->x = x;
  if (y != -1) window_record(o)->y = y;
}
GAME_BODY(Menu_SetWindowSize, void, ObjectP o, s16 w, s16 h) {
  if (!o) return;
  if (w != -1) window_record(o)->width = w;
  if (h != -1) window_record(o)->height = h;
}
GAME_BODY(Menu_SetWindowBgRow, void, ObjectP o, s16 row) {
  if (o) window_record(o)->bg_row = row;
}
GAME_BODY(Menu_SetWindowState, void, ObjectP o, s8 flash) {
  // Sets the flash count, not the state. A positive count runs down to the close or unfreeze step;
  // a negative one only holds the cursor, so -1 lasts five updates.
  if (o) window_record(o)->flash = flash;
}
GAME_BODY(Menu_SetDrawCallback, void, ObjectP o, u32 callback, u32 user) {
  if (!o) return;
  window_record(o)->draw_callback = callback;
  window_record(o)->draw_user = user;
}

namespace {
// The item row `item` of an open window, or null.
WndItemRowP item_of(ObjectP o, s32 item) {
  // Null only for a missing window or row array; item must be a row the window has.
  if (!o || window_record(o)->items == 0) return WndItemRowP();
  return window_item(window_record(o), item);
}
}  // namespace

GAME_BODY(Menu_ItemSetLabel, void, ObjectP o, s32 label, s32 item) {
  if (!o || window_record(o)->items == 0) return;
  if (item == -1) {
    // Gives the rows consecutive label indices: label 200 on three rows sets 200, 201 and 202.
    for (s32 i = 0; i < window_count(window_record(o)); ++i) window_item(window_record(o), i)->label = label + i;
    return;
  }
  item_of(o, item)->label = label;
}
GAME_BODY(Menu_ItemSetFlags, void, ObjectP o, u32 bits, s32 item) {
  if (const WndItemRowP r = item_of(o, item)) r->flags = r->flags | bits;
}
GAME_BODY(Menu_ItemClearFlags, void, ObjectP o, u32 bits, s32 item) {
  if (const WndItemRowP r = item_of(o, item)) r->flags = r->flags & ~bits;
}
GAME_BODY(Menu_ItemSetValue, void, ObjectP o, u32 value, s32 item) {
  if (const WndItemRowP r = item_of(o, item)) r->value = value;
}
GAME_BODY(Menu_ItemSetValue2, void, ObjectP o, u32 value, s32 item) {
  if (const WndItemRowP r = item_of(o, item)) r->value2 = value;
}

GAME_BODY(Menu_DimmedColour, u32, u32 exempt, u32 colour) {
  // Callers pass the masked flag itself, so any non-zero exempt counts. Dimming halves alpha and
  // keeps the colour: 0xFF becomes 0x7F.
  if (exempt != 0 || g_MesState->dim == 0) return colour;
  return ((colour >> 1) & 0x7F000000) | (colour & 0x00FFFFFF);
}
GAME_BODY(Menu_DimColour, void, u32 exempt, Ptr<u32> colour) { *colour = Menu_DimmedColour(g, exempt, *colour); }
// Any non-zero value dims every colour that is not exempt, until 0 is set again.
GAME_BODY(Mes_SetStateWord24, void, u32 value) { g_MesState->dim = value; }
