// Guest stack locals. A local whose address goes to another game function or to the OS must
// live in guest memory: a GuestFrame lowers sp for each local it hands out (16-byte steps, so
// sp stays aligned) and puts sp back when it goes out of scope. Host locals serve for
// everything else.
//
//   GuestFrame f(g);
//   Ptr<CellEntry> cells = f.alloc<CellEntry>(64);   // 512 bytes below the caller's sp
//   q->cells = cells;  Coll_QueryGrid(g, q, mask, 1);
//
// The contents start as whatever the stack held, as on the PSP.
//
// A variadic body hands its further arguments on as a guest va_list: the frame's first act
// stores the register words below the entry sp, where they meet the stack words.
//
//   GAME_BODY(Gfx_LogText, void, GfxP gfx, Ptr<const char> format, VarArgs args) {
//     GuestFrame f(g);
//     VaList va = f.collect(args);
//     libc::vsprintf(g, line, format, va);
#pragma once
#include "game/layer/game_fn.h"

class GuestFrame {
 public:
  explicit GuestFrame(Game g) : ctx_(g.ctx), saved_sp_(g.ctx->r[R_SP]) {}
  ~GuestFrame() { ctx_->r[R_SP] = saved_sp_; }
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;

  // Room for count objects of T on the guest stack.
  template <typename T>
  Ptr<T> alloc(u32 count = 1) {
    return Ptr<T>(alloc_bytes(static_cast<u32>(sizeof(T)) * count));
  }
  u32 alloc_bytes(u32 n) {
    ctx_->r[R_SP] = (ctx_->r[R_SP] - n) & ~15u;
    return ctx_->r[R_SP];
  }

  // The variadic collector: the register words of args not yet read go directly below the
  // entry sp, so that with the stack words they form one array, whose va_list is returned.
  // The frame must be the body's first, with nothing allocated yet (the words lie where the
  // body's own frame begins).
  VaList collect(const VarArgs& args);

 private:
  GuestContext* ctx_;
  u32 saved_sp_;
};
