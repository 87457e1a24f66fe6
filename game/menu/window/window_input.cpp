// The active window's input step: the list step, the remembered cursor, confirm, cancel and
// cursor movement, one of them per update in that order.
#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/window/window.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

// Turns one update of an active window into at most one action. Menu_LiveInput stores the cursor,
// then tests confirm, cancel and movement and returns at the first that applies. Confirm and
// cancel go to the owner as a WindowEvent, or nowhere if there is no owner. The closing itself is
// left to flash and state, which Menu_HandleInput steps.
void send_event(Game g, ObjectP o, s32 kind, u16 id, s16 item) {
  const ObjectP owner = Obj_GetOwner(g, o);
  if (!owner) return;
  GuestFrame f(g);
  const WindowEventP e = f.alloc<WindowEvent>();
  e->sender = o.addr();
  e->kind = kind;
  e->id = id;
  e->item = item;
  Obj_Send(g, o, owner, MSG_CHILD_RESULT, e.addr());
}

// Steps the cursor by dir over greyed and hidden rows, at most count + 1 steps.
void step_cursor(WindowRecordP w, s32 dir) {
  const s32 n = window_count(w);
  if (n <= 0 || w->items == 0) return;  // nothing to move over
  s32 c = w->cursor;
  // The bound ends the loop when no row can be chosen: with 3 such rows, down from row 0 tries 1,
  // 2, 0, 1 and stops on 1.
  for (s32 k = 0; k < n + 1; ++k) {
    c += dir;
    if (c < 0) c = n - 1;
    if (c >= n) c = 0;
    if ((window_item(w, c)->flags & (kItemGreyed | kItemHidden)) == 0) break;
  }
  w->cursor = static_cast<u8>(c);
}

}  // namespace

GAME_BODY(Menu_LiveInput, void, WindowRecordP w, ObjectP o) {
  const bool list = window_list_style(w->style);
  if (list && (w->flags & kWndNoMove) == 0) Menu_ListInput(g, w);
  // Stored after the list step, which may move the cursor; a move made at the end of this function
  // is stored on the next update.
  Menu_SetCursor(g, g_Config.ptr(), w->id, w->cursor);
  const WndItemRowP item = w->items != 0 ? window_item(w, w->cursor) : WndItemRowP();
  const bool greyed = item && (item->flags & kItemGreyed) != 0;
  if ((w->flags & kWndNoConfirm) == 0 && !greyed && Input_IsConfirmPressed(g, 1) != 0) {
    w->flash = kWndFlashUpdates;
    if (!item || item->opens_window == -1 || list) {
      send_event(g, o, kWndEventChoice, static_cast<u16>(w->id), static_cast<s16>(w->cursor));
      // When flash runs out, Menu_HandleInput closes the window only if kWndInput is set, so
      // clearing it here keeps the window open.
      if ((w->flags & kWndStayOpen) != 0) w->flags = w->flags & ~kWndInput;
      w->flags = w->flags | kWndFrozen;
      return;
    }
    if (w->child == 0) Menu_OpenSubWindow(g, o, 0);
    send_event(g, o, kWndEventChoice, static_cast<u16>(w->id), static_cast<s16>(w->cursor));
    return;
  }
  if ((w->flags & kWndNoCancel) == 0 && Input_IsBackPressed(g, 1) != 0) {
    send_event(g, o, kWndEventCancel, static_cast<u16>(w->id), -1);
    w->state = kWndStateCloseRequested;
    w->flags = w->flags | kWndCancelled;
    return;
  }
  // Any flash, positive or negative, holds the cursor still, but confirm and cancel were already
  // tested above.
  if (w->flash != 0) return;
  const u32 pressed =
      Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP())->pressed & Input_GetMask(g, g_Input.ptr());
  if ((w->flags & kWndNoMove) != 0) return;
  const s32 dir = (pressed & PAD_UP) != 0 ? -1 : (pressed & PAD_DOWN) != 0 ? 1 : 0;
  if (dir == 0) return;
  Sfx_Trigger(g, g_SoundManager.ptr(), kSndCursor, Ptr<const Vec4>(), 0, 0);
  Menu_CursorTrailSync(g);
  step_cursor(w, dir);
}
