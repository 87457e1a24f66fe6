// The vector unit's matrix registers of the running guest context, for game code that leaves
// a matrix in one from one function to another: a later function computes with the register,
// not with the memory it was loaded from, so the register is the only copy. Element (row r,
// column c) of matrix m is v[(r << 5) | (m << 2) | c], as the interpreter keeps it
// (runtime/core/vfpu.h).
#pragma once
#include <array>

#include "game/layer/game_fn.h"
#include "game/layer/guest_ptr.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/vfpu_math.h"

class VectorUnitMatrix {
 public:
  VectorUnitMatrix(Game g, u32 m) : ctx_(g.ctx), m_(m & 7) {}

  // lv.q of the four 16-byte rows at src into columns 0 to 3: memory row k becomes column k,
  // word j of it row j. The words are copied as they are (bit patterns).
  void load_rows_as_columns(Ptr<const Mtx> src) const {
    for (u32 k = 0; k < 4; ++k) {
      for (u32 j = 0; j < 4; ++j) ctx_->v[index(j, k)] = ::load<u32>(src.addr() + 16 * k + 4 * j);
    }
  }

  // Row r of the register, its elements in columns 0 to 3.
  std::array<f32, 4> row(u32 r) const {
    std::array<f32, 4> out;
    for (u32 c = 0; c < 4; ++c) out[c] = vfpu_float(ctx_->v[index(r, c)]);
    return out;
  }

 private:
  u32 index(u32 r, u32 c) const { return ((r & 3) << 5) | (m_ << 2) | (c & 3); }

  GuestContext* ctx_;
  u32 m_;
};
