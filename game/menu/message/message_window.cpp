// The message line over the shared message window.
#include "game/menu/message/message_window.h"

#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message.h"
#include "game/menu/window/window_draw.h"

PROVISIONAL_STRING(k_MesPromptFile, "sysmes.mes");

GAME_BODY(Mes_InitState, void, MessageWindowStateP s) {
  libc::memset(g, s, 0, 20);
  s->message = -1;
  s->kind = 1;
}

GAME_BODY(Mes_ClearState, void) { Mes_InitState(g, g_MesState.ptr()); }
GAME_BODY(Mes_SetStateWord8, void, s32 kind) { g_MesState->kind = kind; }
GAME_BODY(Mes_SetStateWord16, void, u32 hide) { g_MesState->hide = hide; }

GAME_BODY(Menu_ShowMesString, void, Ptr<const char> file, s32 number, s32 mode) {
  Mes_ShowByName(g, g_MesState.ptr(), file, number, mode);
}

GAME_BODY(Mes_ShowByName, void, MessageWindowStateP s, Ptr<const char> file, s32 number, s32 mode) {
  const ObjMgrP mgr = g_ObjectTable.ptr();
  // The window as this call found or opened it; a closing window stays in hand for the call.
  ObjectP window = s->window != 0 ? Obj_FromHandle(g, mgr, s->window) : ObjectP();
  if (mode == kMesOpen && !window) {
    window = Menu_OpenChild(g, ObjectP(), kMesWindowId, -1, -1, 0, 0, 0);
    s->window = window ? Obj_ToHandle(g, mgr, window) : 0;  // a full pool: tried again next call
    if (window) Menu_SetWindowFlags(g, window, kMesWindowFlags);
  } else if ((mode == kMesNoWindow || mode == kMesClose) && window) {
    Obj_Send(g, window, window, MSG_CLOSE, 0);
    s->window = 0;
  }
  if (s->hide != 0) {
    if (window) Menu_SetWindowFlags(g, window, kWndHidden);
    s->reveal = 0;
    s->prompt_reveal = 0;
    return;
  }
  if (window) Menu_ClearWindowFlags(g, window, kWndHidden);
  if (mode == kMesClose) return;
  if (number != s->message) {  // the new message starts on the next call
    s->reveal = 0;
    s->prompt_reveal = 0;
    s->message = number;
    return;
  }
  const bool prompt = s->kind == 4 || s->kind == 5;
  if (window && Menu_GetResult(g, window) != kWndStateActive) return;  // the text waits for the open window
  const MesColourPairP ctx(g_FontSvc.addr);
  const s32 done = Mes_GetRecordText(g, ctx, file, number, kMesLineX, kMesLineY, 0, kMesLineScale,
                                     s.at(&MessageWindowState::reveal), prompt ? 3 : s->kind);
  if (done != 0 && prompt)
    Mes_GetRecordText(g, ctx, k_MesPromptFile.ptr(), s->kind == 4 ? kMesPromptKind4 : kMesPromptKind5, kMesLineX,
                      kMesPromptY, 0, kMesLineScale, s.at(&MessageWindowState::prompt_reveal), 3);
}
