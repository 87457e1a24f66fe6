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

 private:
  GuestContext* ctx_;
  u32 saved_sp_;
};
