// The main module's debug print and assertion, and its functions that do nothing.
#include "game/gfx/gelist/ge_list.h"
#include "game/libc/libc.h"

// The text is formatted with vsnprintf, so a text longer than the buffer is cut there instead
// of running over the stack below it.
GAME_BODY(Dbg_Printf, void, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  const Ptr<char> text = frame.alloc<char>(kDbgTextBytes);
  libc::vsnprintf(g, text, kDbgTextBytes, format, va);
  os::sceKernelPrintf(g, text);
}

GAME_BODY(Dbg_Assertf, void, s32 condition, Ptr<const char> format, VarArgs args) {
  if (condition != 0) return;
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  const Ptr<char> text = frame.alloc<char>(kDbgTextBytes);
  libc::vsnprintf(g, text, kDbgTextBytes, format, va);
  os::sceKernelPrintf(g, text);
  libc::__assert(g, k_DbgAssertFile, kDbgAssertLine, k_DbgAssertExpression);
}

GAME_BODY(Frame_PassMarker, void, s32 pass) {}
GAME_BODY(Frame_EmptyLeaf, void) {}
GAME_BODY(Main_Nop, void) {}
