// The VFPU interpreter. Game code does not translate vector-unit instructions: at each one it
// calls vfpu_exec with the instruction word, which runs that one instruction on the VFPU
// state in the GuestContext (v[128], vfpu_cc, pfx_s / pfx_t / pfx_d). The arithmetic itself
// is in vfpu_math.h, shared with game code.
//
// Register numbers are 7 bits. The file is eight 4x4 matrices: element (row r, column c) of
// matrix m is v[(r << 5) | (m << 2) | c]. For a vector or matrix operand of N elements per
// vector, bits 2-4 give the matrix, bits 0-1 the index i0, bit 5 the transposed flag (row
// vectors) and bit 6 the start row/column (bit 6 for N = 3, bit 6 x 2 for N = 2 and 4);
// elements wrap modulo 4. Vector k of a matrix is the vector of index (i0 + k) mod 4.
#pragma once
#include "runtime/core/guest_context.h"

// ---- the form table (vfpu.cpp, rows in vfpu_forms.inc) ---------------------------------
enum class VfpuOp : u8 {
  None,  // no implementation
  Nop,
  Pfxs,
  Pfxt,
  Pfxd,
  Mfv,
  Mtv,
  LvS,
  SvS,
  LvQ,
  SvQ,
  Add,
  Sub,
  Mul,
  Div,
  Min,
  Max,
  Scl,
  Dot,
  Mov,
  Abs,
  Neg,
  Rcp,
  Rsq,
  Sin,
  Cos,
  Sqrt,
  Sat0,
  Sat1,
  Ocp,
  Zero,
  One,
  Idt,
  Midt,
  Mzero,
  Cst,
  Fim,
  Iim,
  Cmp,
  Cmovt,
  Cmovf,
  Crsp,
  Rot,
  Mmul,
  Tfm,
  Htfm,
};

struct VfpuForm {
  u32 mask;
  u32 match;
  const char* name;  // mnemonic, e.g. "vadd.q"
  VfpuOp op;
};

inline constexpr u32 kVfpuFormCount = 267;
extern const VfpuForm g_forms[kVfpuFormCount];  // operation id = index + 1

// Operation id of the first form that matches word, 0 when none does.
u32 vfpu_decode(u32 word);
// The mnemonic of operation id 1-267, "?" for any other id.
const char* vfpu_op_name(u32 id);

// ---- execution (vfpu.cpp) -------------------------------------------------------------
// Runs one instruction. After every implemented operation the prefixes return to their
// identity (S = T = 0xE4, D = 0), except after vflush, vnop, vsync, the vpfx* forms, mfv, mtv
// and the loads and stores, which keep them: a prefix is consumed by the next arithmetic,
// compare, move, constant or immediate instruction.
void vfpu_exec(GuestContext* ctx, u8* ram, u32 word);
// The VFPU reset state: CC and every register 0, S = T = 0xE4, D = 0.
void vfpu_reset(GuestContext* ctx);
// A form without an implementation, or a word no form matches: two lines naming the form
// and the word on standard error, then abort.
[[noreturn]] void vfpu_unimplemented(u32 word, u32 id);

// ---- register access (vfpu.cpp) -------------------------------------------------------
// Size codes: 0 single, 1 pair, 2 triple, 3 quad; for write_matrix also 4 = 2x2, 5 = 3x3,
// 6 = 4x4.

// Reads the single or vector named by reg into out[0 .. size]; out past the size is left.
void read_matrix(const GuestContext* ctx, f32* out, u32 size, u32 reg);
// Writes a single, vector (values[0 .. n-1]) or matrix (vector k at values[4k .. 4k+n-1]);
// an element whose mask word is non-zero keeps its old value.
void write_matrix(GuestContext* ctx, const f32* values, const u32* masks, u32 size, u32 reg);
// Applies the D prefix (saturation, then write mask) to a single or vector result and
// writes it.
void write_dst(GuestContext* ctx, const f32* values, u32 size, u32 reg);
// Register number of element j of the vector named by reg, whose start follows a vector of
// start_n (2, 3 or 4) elements; start_n 1 names the single register itself.
u32 vfpu_reg_elem(u32 reg, u32 start_n, u32 j);
