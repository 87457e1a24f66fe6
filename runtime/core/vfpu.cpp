#include "runtime/core/vfpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/vfpu_math.h"

constexpr VfpuForm g_forms[kVfpuFormCount] = {
#define VFPU_FORM(mask, match, name, op) {mask, match, name, VfpuOp::op},
#include "runtime/core/vfpu_forms.inc"
#undef VFPU_FORM
};

namespace {

// ---- decode ---------------------------------------------------------------------------
// The rows that can match a word, by the word's upper half: those whose mask and match agree
// with it there, kept in table order, so that the first of them to match the whole word is
// the first row of the table that does. Built once when the program loads.
constexpr u32 upper_free_bits(const VfpuForm& f) { return ~(f.mask >> 16) & 0xFFFFu; }

constexpr u32 count_decode_entries() {
  u32 n = 0;
  for (const VfpuForm& f : g_forms) n += 1u << __builtin_popcount(upper_free_bits(f));
  return n;
}
constexpr u32 kDecodeEntries = count_decode_entries();
static_assert(kDecodeEntries < 0x10000, "decode index offsets are 16-bit");

struct DecodeIndex {
  u16 start[0x10001];  // rows of upper half h: rows[start[h] .. start[h + 1] - 1]
  u16 rows[kDecodeEntries];

  // Calls fn(upper half) for every upper half that row f agrees with.
  template <typename Fn>
  static void each_upper(const VfpuForm& f, Fn fn) {
    const u32 free = upper_free_bits(f);
    const u32 base = (f.match >> 16) & ~free;
    u32 sub = free;
    while (true) {
      fn(base | sub);
      if (sub == 0) break;
      sub = (sub - 1) & free;
    }
  }

  DecodeIndex() : start{}, rows{} {
    for (const VfpuForm& f : g_forms) each_upper(f, [&](u32 h) { ++start[h + 1]; });
    for (u32 h = 0; h < 0x10000; ++h) start[h + 1] = static_cast<u16>(start[h + 1] + start[h]);
    static u16 fill[0x10000];
    for (u32 i = 0; i < kVfpuFormCount; ++i) {
      each_upper(g_forms[i], [&](u32 h) { rows[start[h] + fill[h]++] = static_cast<u16>(i); });
    }
  }
};

const DecodeIndex s_decode;

// ---- register naming ------------------------------------------------------------------
inline u32 start_of(u32 reg, u32 n) {
  const u32 b6 = (reg >> 6) & 1;
  return n == 3 ? b6 : b6 * 2;
}

// Register number of element j of the vector named by reg (see vfpu.h).
inline u32 reg_elem(u32 reg, u32 start_n, u32 j) {
  if (start_n <= 1) return reg & 0x7F;
  const u32 m = (reg >> 2) & 7;
  const u32 i0 = reg & 3;
  const u32 p = (start_of(reg, start_n) + j) & 3;
  const bool transposed = (reg >> 5) & 1;
  const u32 row = transposed ? i0 : p;
  const u32 col = transposed ? p : i0;
  return (row << 5) | (m << 2) | col;
}

// Register number of element j of vector k of the n x n matrix named by reg.
inline u32 matrix_elem(u32 reg, u32 n, u32 k, u32 j) { return reg_elem((reg & ~3u) | ((reg + k) & 3), n, j); }

inline f32 get(const GuestContext* ctx, u32 r) { return vfpu_float(ctx->v[r]); }
inline void put(GuestContext* ctx, u32 r, f32 x) { ctx->v[r] = vfpu_bits(x); }

// Reads vector k of the n x n matrix named by reg into out[0 .. n-1].
void read_matrix_vector(const GuestContext* ctx, f32 out[4], u32 n, u32 reg, u32 k) {
  for (u32 j = 0; j < n; ++j) out[j] = get(ctx, matrix_elem(reg, n, k, j));
}

// ---- prefixes -------------------------------------------------------------------------
// Prefix constants, by abs x 4 + selector: 0, 1, 2, 1/2, 3, 1/3, 1/4, 1/6.
constexpr f32 k_cst[8] = {0.0f, 1.0f, 2.0f, 0.5f, 3.0f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f};

// Applies a source prefix to an operand of n elements in place. Selectors past n read 0.
void apply_src_prefix(u32 pfx, f32 v[4], u32 n) {
  if (pfx == kVfpuPrefixIdentity) return;
  f32 src[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (u32 i = 0; i < n; ++i) src[i] = v[i];
  for (u32 i = 0; i < n; ++i) {
    const u32 sel = (pfx >> (2 * i)) & 3;
    const u32 abs = (pfx >> (8 + i)) & 1;
    u32 bits;
    if ((pfx >> (12 + i)) & 1) {
      bits = vfpu_bits(k_cst[abs * 4 + sel]);  // abs picks the bank here, it is not applied
    } else {
      bits = vfpu_bits(src[sel]);
      if (abs) bits &= 0x7FFFFFFFu;
    }
    if ((pfx >> (16 + i)) & 1) bits ^= 0x80000000u;
    v[i] = vfpu_float(bits);
  }
}

// ---- instruction fields ---------------------------------------------------------------
inline u32 f_vd(u32 w) { return w & 0x7F; }
inline u32 f_vs(u32 w) { return (w >> 8) & 0x7F; }
inline u32 f_vt(u32 w) { return (w >> 16) & 0x7F; }
inline u32 f_size(u32 w) { return ((w >> 15) & 1) * 2 + ((w >> 7) & 1); }

// Reads the vs / vt operand of n elements through the S / T prefix.
void read_s(const GuestContext* ctx, f32 out[4], u32 size, u32 w) {
  read_matrix(ctx, out, size, f_vs(w));
  apply_src_prefix(ctx->pfx_s, out, size + 1);
}
void read_t(const GuestContext* ctx, f32 out[4], u32 size, u32 w) {
  read_matrix(ctx, out, size, f_vt(w));
  apply_src_prefix(ctx->pfx_t, out, size + 1);
}

// ---- guest memory ---------------------------------------------------------------------
// One little-endian word at a masked guest address. A word that would run past the end of
// guest RAM wraps byte by byte to its start, so nothing outside guest RAM is touched.
u32 load_word(const u8* ram, u32 addr) {
  addr &= kGuestAddrMask;
  u32 v = 0;
  if (addr <= kGuestRamSize - 4) {
    std::memcpy(&v, ram + addr, 4);
  } else {
    for (u32 i = 0; i < 4; ++i) v |= static_cast<u32>(ram[(addr + i) & kGuestAddrMask]) << (8 * i);
  }
  return v;
}
void store_word(u8* ram, u32 addr, u32 v) {
  addr &= kGuestAddrMask;
  if (addr <= kGuestRamSize - 4) {
    std::memcpy(ram + addr, &v, 4);
  } else {
    for (u32 i = 0; i < 4; ++i) ram[(addr + i) & kGuestAddrMask] = static_cast<u8>(v >> (8 * i));
  }
}
// rs plus the 16-bit offset with its low two bits cleared.
inline u32 mem_addr(const GuestContext* ctx, u32 w) {
  const s32 off = static_cast<s16>(w & 0xFFFC);
  return (ctx->r[(w >> 21) & 31] + static_cast<u32>(off)) & kGuestAddrMask;
}

void do_lv_q(GuestContext* ctx, const u8* ram, u32 w) {
  const u32 reg = ((w >> 16) & 31) | ((w & 1) << 5);
  const u32 addr = mem_addr(ctx, w);
  for (u32 j = 0; j < 4; ++j) ctx->v[reg_elem(reg, 4, j)] = load_word(ram, addr + 4 * j);
}
void do_sv_q(const GuestContext* ctx, u8* ram, u32 w) {
  const u32 reg = ((w >> 16) & 31) | ((w & 1) << 5);
  const u32 addr = mem_addr(ctx, w);
  for (u32 j = 0; j < 4; ++j) store_word(ram, addr + 4 * j, ctx->v[reg_elem(reg, 4, j)]);
}
inline u32 single_ls_reg(u32 w) { return ((w >> 16) & 31) | ((w & 3) << 5); }

// ---- operation classes ----------------------------------------------------------------
void do_binary(GuestContext* ctx, VfpuOp op, u32 w) {
  const u32 size = f_size(w);
  f32 s[4], t[4], d[4];
  read_s(ctx, s, size, w);
  read_t(ctx, t, size, w);
  for (u32 i = 0; i <= size; ++i) {
    switch (op) {
      case VfpuOp::Add: d[i] = s[i] + t[i]; break;
      case VfpuOp::Sub: d[i] = s[i] - t[i]; break;
      case VfpuOp::Mul: d[i] = s[i] * t[i]; break;
      case VfpuOp::Div: d[i] = s[i] / t[i]; break;
      case VfpuOp::Min: d[i] = vfpu_min(s[i], t[i]); break;
      default: d[i] = vfpu_max(s[i], t[i]); break;
    }
  }
  write_dst(ctx, d, size, f_vd(w));
}

// The scalar of vscl goes through T as element 0 of (v[vt], 0, 0, 0).
void do_scale(GuestContext* ctx, u32 w) {
  const u32 size = f_size(w);
  f32 s[4], d[4];
  f32 t[4] = {get(ctx, f_vt(w)), 0.0f, 0.0f, 0.0f};
  read_s(ctx, s, size, w);
  apply_src_prefix(ctx->pfx_t, t, 1);
  for (u32 i = 0; i <= size; ++i) d[i] = s[i] * t[0];
  write_dst(ctx, d, size, f_vd(w));
}

void do_dot(GuestContext* ctx, u32 w) {
  const u32 size = f_size(w);
  f32 s[4], t[4];
  read_s(ctx, s, size, w);
  read_t(ctx, t, size, w);
  const f32 d[4] = {vfpu_dot(s, t, static_cast<int>(size + 1)), 0.0f, 0.0f, 0.0f};
  write_dst(ctx, d, 0, f_vd(w));  // vd is a single register
}

void do_unary(GuestContext* ctx, VfpuOp op, u32 w) {
  const u32 size = f_size(w);
  f32 s[4], d[4];
  read_s(ctx, s, size, w);
  for (u32 i = 0; i <= size; ++i) {
    const f32 x = s[i];
    switch (op) {
      case VfpuOp::Mov: d[i] = x; break;
      case VfpuOp::Abs: d[i] = vfpu_float(vfpu_bits(x) & 0x7FFFFFFFu); break;
      case VfpuOp::Neg: d[i] = vfpu_float(vfpu_bits(x) ^ 0x80000000u); break;
      case VfpuOp::Rcp: d[i] = vfpu_rcp(x); break;
      case VfpuOp::Rsq: d[i] = vfpu_rsq(x); break;
      case VfpuOp::Sin: d[i] = vfpu_sin(x); break;
      case VfpuOp::Cos: d[i] = vfpu_cos(x); break;
      case VfpuOp::Sqrt: d[i] = vfpu_sqrt(x); break;
      case VfpuOp::Sat0: d[i] = vfpu_sat0(x); break;
      case VfpuOp::Sat1: d[i] = vfpu_sat1(x); break;
      default: d[i] = 1.0f - x; break;  // vocp
    }
  }
  write_dst(ctx, d, size, f_vd(w));
}

void do_fill(GuestContext* ctx, f32 value, u32 w) {
  const f32 d[4] = {value, value, value, value};
  write_dst(ctx, d, f_size(w), f_vd(w));
}

// vidt: 1 at the register's own index within the vector, 0 elsewhere.
void do_vidt(GuestContext* ctx, u32 w) {
  const u32 size = f_size(w);
  const u32 one = f_vd(w) & size;  // size = N - 1, and N is 2 or 4
  f32 d[4];
  for (u32 i = 0; i < 4; ++i) d[i] = i == one ? 1.0f : 0.0f;
  write_dst(ctx, d, size, f_vd(w));
}

void do_matrix_fill(GuestContext* ctx, bool identity, u32 w) {
  const u32 size = f_size(w);
  f32 d[16];
  const u32 masks[16] = {};
  for (u32 k = 0; k < 4; ++k) {
    for (u32 j = 0; j < 4; ++j) d[4 * k + j] = identity && j == k ? 1.0f : 0.0f;
  }
  write_matrix(ctx, d, masks, size + 3, f_vd(w));
}

void do_vcmp(GuestContext* ctx, u32 w) {
  const u32 size = f_size(w);
  const u32 cond = w & 15;
  f32 s[4], t[4];
  read_s(ctx, s, size, w);
  read_t(ctx, t, size, w);
  u32 cc = ctx->vfpu_cc;
  bool any = false;
  bool all = true;
  for (u32 i = 0; i <= size; ++i) {
    const bool r = vfpu_compare(cond, s[i], t[i]);
    cc = r ? cc | (1u << i) : cc & ~(1u << i);
    any |= r;
    all &= r;
  }
  cc = any ? cc | 0x10u : cc & ~0x10u;
  cc = all ? cc | 0x20u : cc & ~0x20u;
  ctx->vfpu_cc = cc;
}

// vcmovt / vcmovf: imm3 is bits 16-18 (bit 19 tells the two forms apart). imm3 = 6 tests the
// CC bit of each element's own index, any other value that one bit for every element.
void do_vcmov(GuestContext* ctx, bool if_true, u32 w) {
  const u32 size = f_size(w);
  const u32 imm3 = (w >> 16) & 7;
  f32 s[4], d[4];
  read_s(ctx, s, size, w);
  read_matrix(ctx, d, size, f_vd(w));
  for (u32 i = 0; i <= size; ++i) {
    const u32 bit = imm3 == 6 ? i : imm3;
    if ((((ctx->vfpu_cc >> bit) & 1) != 0) == if_true) d[i] = s[i];
  }
  write_dst(ctx, d, size, f_vd(w));
}

void do_vcrsp(GuestContext* ctx, u32 w) {
  f32 s[4], t[4], d[4] = {};
  read_s(ctx, s, 2, w);
  read_t(ctx, t, 2, w);
  vfpu_cross(s, t, d);
  write_dst(ctx, d, 2, f_vd(w));
}

void do_vrot(GuestContext* ctx, u32 w) {
  const u32 size = f_size(w);
  const u32 n = size + 1;
  const u32 vd = f_vd(w);
  const u32 vs = f_vs(w);
  f32 a[4] = {get(ctx, vs), 0.0f, 0.0f, 0.0f};
  apply_src_prefix(ctx->pfx_s, a, 1);
  const u32 imm5 = (w >> 16) & 31;
  const u32 pc = imm5 & 3;
  const u32 ps = (imm5 >> 2) & 3;
  f32 sn = vfpu_sin(a[0]);
  const f32 cs = vfpu_cos(a[0]);
  if (imm5 & 16) sn = vfpu_float(vfpu_bits(sn) ^ 0x80000000u);
  f32 d[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (ps == pc) {
    for (u32 i = 0; i < n; ++i) d[i] = sn;
  } else {
    d[ps] = sn;
  }
  d[pc] = cs;
  // When the angle register is one of vd's elements (taken as a column vector), the cosine
  // is taken again of that element's new value.
  if (((vs >> 2) & 7) == ((vd >> 2) & 7)) {
    const u32 start = start_of(vd, n);
    for (u32 k = 0; k < n; ++k) {
      if (vs == ((vd & 0x1F) | (((start + k) & 3) << 5))) {
        d[pc] = vfpu_cos(d[k]);
        break;
      }
    }
  }
  write_dst(ctx, d, size, vd);
}

// vmmul: vd's vector i, element k = dot(vs's vector k, vt's vector i).
void do_vmmul(GuestContext* ctx, u32 w) {
  const u32 n = f_size(w) + 1;
  f32 s[4][4], t[4][4], d[16];
  const u32 masks[16] = {};
  for (u32 k = 0; k < n; ++k) {
    read_matrix_vector(ctx, s[k], n, f_vs(w), k);
    read_matrix_vector(ctx, t[k], n, f_vt(w), k);
  }
  for (u32 i = 0; i < n; ++i) {
    for (u32 k = 0; k < n; ++k) d[4 * i + k] = vfpu_dot(s[k], t[i], static_cast<int>(n));
  }
  write_matrix(ctx, d, masks, n + 2, f_vd(w));
}

// vtfm (m = n) and vhtfm (m = n - 1, plus the matrix's last element per vector): vt is an
// m-element vector whose start follows size n; the n results form vd.
void do_vtfm(GuestContext* ctx, bool homogeneous, u32 w) {
  const u32 m = f_size(w) + 1;
  const u32 n = homogeneous ? m + 1 : m;
  f32 t[4], row[4], d[4];
  const u32 masks[16] = {};
  for (u32 j = 0; j < m; ++j) t[j] = get(ctx, reg_elem(f_vt(w), n, j));
  for (u32 k = 0; k < n; ++k) {
    read_matrix_vector(ctx, row, n, f_vs(w), k);
    d[k] = homogeneous ? vfpu_hdot(row, t, static_cast<int>(m)) : vfpu_dot(row, t, static_cast<int>(m));
  }
  write_matrix(ctx, d, masks, n - 1, f_vd(w));
}

}  // namespace

// ---- decode ---------------------------------------------------------------------------
u32 vfpu_decode(u32 word) {
  const u32 h = word >> 16;
  for (u32 i = s_decode.start[h]; i < s_decode.start[h + 1]; ++i) {
    const VfpuForm& f = g_forms[s_decode.rows[i]];
    if ((word & f.mask) == f.match) return s_decode.rows[i] + 1u;
  }
  return 0;
}

const char* vfpu_op_name(u32 id) { return id >= 1 && id <= kVfpuFormCount ? g_forms[id - 1].name : "?"; }

// ---- register access ------------------------------------------------------------------
u32 vfpu_reg_elem(u32 reg, u32 start_n, u32 j) { return reg_elem(reg, start_n, j); }

void read_matrix(const GuestContext* ctx, f32* out, u32 size, u32 reg) {
  const u32 n = size + 1;
  for (u32 j = 0; j < n; ++j) out[j] = get(ctx, reg_elem(reg, n, j));
}

void write_matrix(GuestContext* ctx, const f32* values, const u32* masks, u32 size, u32 reg) {
  if (size <= 3) {
    const u32 n = size + 1;
    for (u32 j = 0; j < n; ++j) {
      if (!masks[j]) put(ctx, reg_elem(reg, n, j), values[j]);
    }
    return;
  }
  const u32 n = size - 2;
  for (u32 k = 0; k < n; ++k) {
    for (u32 j = 0; j < n; ++j) {
      if (!masks[4 * k + j]) put(ctx, matrix_elem(reg, n, k, j), values[4 * k + j]);
    }
  }
}

void write_dst(GuestContext* ctx, const f32* values, u32 size, u32 reg) {
  const u32 pfx = ctx->pfx_d;
  f32 v[4];
  u32 masks[4] = {};
  for (u32 i = 0; i <= size; ++i) {
    f32 x = values[i];
    const u32 sat = (pfx >> (2 * i)) & 3;
    if (sat == 1) x = vfpu_sat0(x);
    if (sat == 3) x = vfpu_sat1(x);
    v[i] = x;
    masks[i] = (pfx >> (8 + i)) & 1;
  }
  write_matrix(ctx, v, masks, size, reg);
}

// ---- execution ------------------------------------------------------------------------
void vfpu_reset(GuestContext* ctx) {
  ctx->vfpu_cc = 0;
  std::memset(ctx->v, 0, sizeof ctx->v);
  ctx->pfx_s = kVfpuPrefixIdentity;
  ctx->pfx_t = kVfpuPrefixIdentity;
  ctx->pfx_d = 0;
}

void vfpu_unimplemented(u32 word, u32 id) {
  std::fflush(stdout);
  std::fprintf(stderr, "[kestrin] UNIMPLEMENTED VFPU %s (word %08x)\n", vfpu_op_name(id), word);
  std::fprintf(stderr,
               "          decode is complete (docs/vfpu_table.json); this form's semantics are not "
               "written yet.\n");
  std::fflush(stderr);
  std::abort();
}

void vfpu_exec(GuestContext* ctx, u8* ram, u32 w) {
  const u32 id = vfpu_decode(w);
  const VfpuOp op = id ? g_forms[id - 1].op : VfpuOp::None;
  switch (op) {
    // Forms that keep the prefixes.
    case VfpuOp::None: vfpu_unimplemented(w, id);
    case VfpuOp::Nop: return;
    case VfpuOp::Pfxs: ctx->pfx_s = w & 0xFFFFFF; return;
    case VfpuOp::Pfxt: ctx->pfx_t = w & 0xFFFFFF; return;
    case VfpuOp::Pfxd: ctx->pfx_d = w & 0xFFFFFF; return;
    case VfpuOp::Mfv: {
      const u32 rt = (w >> 16) & 31;
      if (rt != 0) ctx->r[rt] = ctx->v[w & 0x7F];  // r0 stays 0
      return;
    }
    case VfpuOp::Mtv: ctx->v[w & 0x7F] = ctx->r[(w >> 16) & 31]; return;
    case VfpuOp::LvS: ctx->v[single_ls_reg(w)] = load_word(ram, mem_addr(ctx, w)); return;
    case VfpuOp::SvS: store_word(ram, mem_addr(ctx, w), ctx->v[single_ls_reg(w)]); return;
    case VfpuOp::LvQ: do_lv_q(ctx, ram, w); return;
    case VfpuOp::SvQ: do_sv_q(ctx, ram, w); return;

    // Forms that consume them.
    case VfpuOp::Add:
    case VfpuOp::Sub:
    case VfpuOp::Mul:
    case VfpuOp::Div:
    case VfpuOp::Min:
    case VfpuOp::Max: do_binary(ctx, op, w); break;
    case VfpuOp::Scl: do_scale(ctx, w); break;
    case VfpuOp::Dot: do_dot(ctx, w); break;
    case VfpuOp::Mov:
    case VfpuOp::Abs:
    case VfpuOp::Neg:
    case VfpuOp::Rcp:
    case VfpuOp::Rsq:
    case VfpuOp::Sin:
    case VfpuOp::Cos:
    case VfpuOp::Sqrt:
    case VfpuOp::Sat0:
    case VfpuOp::Sat1:
    case VfpuOp::Ocp: do_unary(ctx, op, w); break;
    case VfpuOp::Zero: do_fill(ctx, 0.0f, w); break;
    case VfpuOp::One: do_fill(ctx, 1.0f, w); break;
    case VfpuOp::Idt: do_vidt(ctx, w); break;
    case VfpuOp::Midt: do_matrix_fill(ctx, true, w); break;
    case VfpuOp::Mzero: do_matrix_fill(ctx, false, w); break;
    case VfpuOp::Cst: {
      const f32 c = vfpu_float(k_vfpu_constants[(w >> 16) & 31]);
      do_fill(ctx, c, w);
      break;
    }
    case VfpuOp::Fim:
    case VfpuOp::Iim: {
      const u16 imm = static_cast<u16>(w & 0xFFFF);
      const f32 d[4] = {op == VfpuOp::Fim ? vfpu_half_to_float(imm) : vfpu_s16_to_float(imm)};
      write_dst(ctx, d, 0, (w >> 16) & 0x7F);
      break;
    }
    case VfpuOp::Cmp: do_vcmp(ctx, w); break;
    case VfpuOp::Cmovt: do_vcmov(ctx, true, w); break;
    case VfpuOp::Cmovf: do_vcmov(ctx, false, w); break;
    case VfpuOp::Crsp: do_vcrsp(ctx, w); break;
    case VfpuOp::Rot: do_vrot(ctx, w); break;
    case VfpuOp::Mmul: do_vmmul(ctx, w); break;
    case VfpuOp::Tfm: do_vtfm(ctx, false, w); break;
    case VfpuOp::Htfm: do_vtfm(ctx, true, w); break;
  }
  ctx->pfx_s = kVfpuPrefixIdentity;
  ctx->pfx_t = kVfpuPrefixIdentity;
  ctx->pfx_d = 0;
}
