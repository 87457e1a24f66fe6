// The VFPU's frame: the form table and its docs, register naming, prefixes and their
// lifetimes, reset, and the end of the program on a form without an implementation.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/core/vfpu_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// ---- the form table -------------------------------------------------------------------

// Forms whose match word an earlier row already takes: mfvc and mtvc differ from mfv and
// mtv only in bit 7, which mfv and mtv require to be clear.
constexpr struct {
  // A later row whose match word also satisfies the earlier row named in taken_by. Both are
  // matched by spelling, and a shadowed form missing from this list is expected to decode to its
  // own id, so the test fails for it.
  const char* form;
  const char* taken_by;
} kShadowed[] = {{"mfvc", "mfv"}, {"mtvc", "mtv"}};

// Ids start at 1 because 0 stands for no match, so g_forms[i] has id i + 1. Decoding each bare
// match word catches a row placed after a broader one that already takes its words.
TEST(VfpuTable, EveryFormDecodesToItsOwnRow) {
  u32 implemented = 0;
  for (u32 id = 1; id <= kVfpuFormCount; ++id) {
    const VfpuForm& f = g_forms[id - 1];
    // Decoding compares (word AND mask) with match, so a match bit outside the mask could not be
    // satisfied and the row would be unreachable.
    EXPECT_EQ(f.match & ~f.mask, 0u) << f.name << ": match has bits outside the mask";
    EXPECT_STREQ(vfpu_op_name(id), f.name);
    if (f.op != VfpuOp::None) ++implemented;

    const char* taken_by = nullptr;
    for (const auto& s : kShadowed) {
      if (std::strcmp(s.form, f.name) == 0) taken_by = s.taken_by;
    }
    if (taken_by) {
      EXPECT_STREQ(vfpu_op_name(vfpu_decode(f.match)), taken_by);
      // With bit 7 set the earlier row no longer matches, so the search goes on and must stop at
      // this row.
      EXPECT_EQ(vfpu_decode(f.match | 0x80), id) << f.name << " with bit 7 set";
    } else {
      EXPECT_EQ(vfpu_decode(f.match), id) << f.name << " decodes as " << vfpu_op_name(vfpu_decode(f.match));
    }
  }
  // A fixed count, so a form that gains or loses its implementation has to be acknowledged here;
  // the "implemented" column of both docs changes with it.
  EXPECT_EQ(implemented, 130u);
}

TEST(VfpuTable, OperandBitsDoNotChangeTheForm) {
  // Words as the game writes them, with register fields and immediates filled in.
  const struct {
    // In 0x6006A1A6 the low byte 0xA6 is bit 7 plus vd 0x26, and the next byte 0xA1 is bit 15 plus
    // vs 0x21; vt is 0x06. Both size bits are set, which makes it a quad. The vtfm4.q word fills
    // all three 7-bit fields with ones, to show that they do not reach into the match bits.
    u32 word;
    const char* form;
  } cases[] = {
      {0x6006A1A6, "vadd.q"},   {0x64A58A00, "vdot.t"},   {0xF1808080 | 0x7F7F7F, "vtfm4.q"},
      {0xD8A40010, "lv.q"},     {0xF8A40011, "sv.q"},     {0xC8A4FFFC, "lv.s"},
      {0x48E4001F, "mtv"},      {0x4864005A, "mfv"},      {0xDF9F3C00, "vfim.s"},
      {0xDC0000E4, "vpfxs"},    {0xDE000101, "vpfxd"},    {0x6C0F0E02, "vcmp.s"},
      {0xD2A60000, "vcmovt.s"}, {0xD2AE8080, "vcmovf.q"}, {0xF3A48080, "vrot.q"},
      {0xD0738080, "vcst.q"},   {0xF3838000, "vmidt.t"},  {0xF0008000 | 0x00010203, "vmmul.t"},
  };
  for (const auto& c : cases) EXPECT_STREQ(vfpu_op_name(vfpu_decode(c.word)), c.form) << std::hex << c.word;
  EXPECT_EQ(vfpu_decode(0x4B000000), 0u);
  EXPECT_EQ(vfpu_decode(0x00000000), 0u);
  // Ids on either side of the valid range 1..kVfpuFormCount must give a printable name, since the
  // abort message for an unknown word prints the name of id 0.
  EXPECT_STREQ(vfpu_op_name(0), "?");
  EXPECT_STREQ(vfpu_op_name(kVfpuFormCount + 1), "?");
}

// Pads to eight upper-case digits, so equal values give equal text in both docs. The result takes
// ten characters and a terminator, which fits the buffer.
std::string hex8(u32 v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Builds the whole file as one string, which is compared byte for byte with the copy on disk.
// Changing even the wording or a space here makes that copy out of date until it is rewritten.
std::string table_markdown() {
  std::ostringstream o;
  o << "# VFPU instruction table\n\n"
       "The decoder's form table, generated from `runtime/core/vfpu_forms.inc`. The test\n"
       "`VfpuTable.DocsAgreeWithTheFormTable` checks that this file and `vfpu_table.json` agree\n"
       "with it; run it with KESTRIN_WRITE_DOCS=1 to rewrite both.\n\n"
       "A word decodes to the first row, in this order, for which (word AND mask) = match; its\n"
       "operation id is the row number, and a word that no row matches has id 0. Forms marked\n"
       "\"no\" have no implementation: executing one prints its name and the word, then ends the\n"
       "program.\n\n"
       "Operand fields of the arithmetic forms: vd bits 0-6, vs bits 8-14, vt bits 16-22; the\n"
       "size is bit 15 x 2 + bit 7 (0 single, 1 pair, 2 triple, 3 quad).\n\n"
       "| id | form | mask | match | implemented |\n"
       "|---:|---|---|---|---|\n";
  for (u32 id = 1; id <= kVfpuFormCount; ++id) {
    const VfpuForm& f = g_forms[id - 1];
    o << "| " << id << " | " << f.name << " | " << hex8(f.mask) << " | " << hex8(f.match) << " | "
      << (f.op == VfpuOp::None ? "no" : "yes") << " |\n";
  }
  return o.str();
}

// Masks and match words go out as strings because JSON has no hexadecimal numbers. Names are
// inserted without escaping, so a form name must not contain a quote or a backslash. The comma is
// left out after the last row, as JSON allows no trailing one.
std::string table_json() {
  std::ostringstream o;
  o << "{\n  \"forms\": [\n";
  for (u32 id = 1; id <= kVfpuFormCount; ++id) {
    const VfpuForm& f = g_forms[id - 1];
    o << "    {\"id\": " << id << ", \"name\": \"" << f.name << "\", \"mask\": \"" << hex8(f.mask)
      << "\", \"match\": \"" << hex8(f.match) << "\", \"implemented\": " << (f.op == VfpuOp::None ? "false" : "true")
      << "}" << (id < kVfpuFormCount ? "," : "") << "\n";
  }
  o << "  ]\n}\n";
  return o.str();
}

TEST(VfpuTable, DocsAgreeWithTheFormTable) {
  // Tests just the presence of the variable, so setting it to 0 rewrites the docs too.
  const bool write = std::getenv("KESTRIN_WRITE_DOCS") != nullptr;
  const struct {
    std::string path;
    std::string text;
  } docs[] = {
      {source_dir() + "/docs/vfpu_table.md", table_markdown()},
      {source_dir() + "/docs/vfpu_table.json", table_json()},
  };
  for (const auto& d : docs) {
    // The stream is a temporary that is flushed and closed at the end of this statement, before
    // the file is opened again for reading. Binary mode on both sides prevents newline translation
    // from causing a mismatch.
    if (write) std::ofstream(d.path, std::ios::binary) << d.text;
    std::ifstream in(d.path, std::ios::binary);
    std::stringstream have;
    have << in.rdbuf();
    // A file that cannot be opened reads as empty text and fails here. Comparing inside
    // EXPECT_TRUE keeps two complete tables out of the failure message.
    EXPECT_TRUE(have.str() == d.text) << d.path << " is out of date: run this test with KESTRIN_WRITE_DOCS=1";
  }
}

// ---- register naming ------------------------------------------------------------------

TEST(VfpuNaming, RegisterNumbersNameSinglesAndVectors) {
  const struct {
    // A single is row x 32 + matrix x 4 + column. For a vector, bits 0-1 choose the line within
    // the matrix, bit 5 makes it a row instead of a column, and bit 6 moves the start: by two for
    // a pair or quad, by one for a triple. So 0x61 as a pair is row 1 starting at column 2, giving
    // 0x22 and 0x23.
    u32 reg;
    u32 n;
    std::vector<u32> elems;
    const char* what;
  } cases[] = {
      {0x25, 1, {0x25}, "single: row 1, matrix 1, column 1"},
      {0x25, 4, {0x24, 0x25, 0x26, 0x27}, "row vector of row 1 in matrix 1"},
      {0x05, 4, {0x05, 0x25, 0x45, 0x65}, "column vector of column 1 in matrix 1"},
      {0x40, 2, {0x40, 0x60}, "pair: rows 2-3 of column 0"},
      {0x40, 3, {0x20, 0x40, 0x60}, "triple: rows 1-3 of column 0"},
      {0x40, 4, {0x40, 0x60, 0x00, 0x20}, "quad from row 2, wrapping"},
      {0x61, 2, {0x22, 0x23}, "row pair: row 1, columns 2-3"},
      {0x7E, 3, {0x5D, 0x5E, 0x5F}, "row triple: row 2 of matrix 7, columns 1-3"},
      {0x1F, 3, {0x1F, 0x3F, 0x5F}, "column triple from row 0"},
  };
  for (const auto& c : cases) {
    for (u32 j = 0; j < c.n; ++j) EXPECT_EQ(vfpu_reg_elem(c.reg, c.n, j), c.elems[j]) << c.what << ", element " << j;
  }
}

TEST(VfpuNaming, MatricesAreVectorsOfConsecutiveIndexAndTransposeWithBit5) {
  GuestContext ctx{};
  f32 vals[16];
  const u32 none[16] = {};
  // The tens digit is the vector and the units digit the element, so all sixteen values differ and
  // a swapped row and column shows up in the failure output.
  for (u32 k = 0; k < 4; ++k)
    for (u32 j = 0; j < 4; ++j) vals[4 * k + j] = static_cast<f32>(10 * k + j);
  auto at = [&](u32 row, u32 m, u32 col) { return vfpu_float(ctx.v[(row << 5) | (m << 2) | col]); };

  write_matrix(&ctx, vals, none, 6, 0x04);  // 4x4, matrix 1: vector k is column k
  write_matrix(&ctx, vals, none, 6, 0x28);  // transposed, matrix 2: vector k is row k
  for (u32 k = 0; k < 4; ++k) {
    for (u32 j = 0; j < 4; ++j) {
      EXPECT_EQ(at(j, 1, k), vals[4 * k + j]);
      EXPECT_EQ(at(k, 2, j), vals[4 * k + j]);
    }
  }
  // 3x3 at 0x4D: matrix 3, from column 1 and row 1. Everything outside stays 0.
  write_matrix(&ctx, vals, none, 5, 0x4D);
  for (u32 r = 0; r < 4; ++r) {
    for (u32 c = 0; c < 4; ++c) {
      // The source keeps a stride of 4 even for a 3x3 write. Row 2, column 3 is vector 2, element
      // 1, so it takes vals[9] = 21.
      const f32 want = (r >= 1 && c >= 1) ? vals[4 * (c - 1) + (r - 1)] : 0.0f;
      EXPECT_EQ(at(r, 3, c), want) << "row " << r << " column " << c;
    }
  }
  // The mask leaves single elements alone.
  u32 masks[16] = {};
  // Masks are indexed like the values: vector 1, element 2 lands in row 2, column 1 of matrix 1.
  // It must keep the 12 written by the first call while its neighbour in row 3 becomes 0.
  masks[4 * 1 + 2] = 1;
  const f32 zeros[16] = {};
  write_matrix(&ctx, zeros, masks, 6, 0x04);
  EXPECT_EQ(at(2, 1, 1), vals[4 * 1 + 2]);
  EXPECT_EQ(at(3, 1, 1), 0.0f);
}

// ---- prefixes -------------------------------------------------------------------------

constexpr u32 kPfxs = 0xDC000000;
constexpr u32 kPfxt = 0xDD000000;
constexpr u32 kPfxd = 0xDE000000;
// Two bits per element, lowest element first: 0xE4 is 11 10 01 00, so element i selects i. The
// reversed order is 00 01 10 11, or 0x1B.
constexpr u32 kSwizzleId = 0xE4;

TEST_F(VfpuTest, SourcePrefixSwizzlesTakesConstantsAbsAndNegates) {
  const struct {
    // Bits 0-7 hold the selectors, 8-11 abs, 12-15 constant and 16-19 negate, one flag per
    // element. When an element's constant flag is set, its abs flag chooses the constant bank
    // instead: 0xE7 | 0x1100 gives element 0 selector 3 in bank 1, which is 1/6.
    u32 pfx;
    f32 out[4];
    const char* what;
  } cases[] = {
      {kSwizzleId, {-2.0f, 3.0f, -0.0f, 5.0f}, "identity"},
      {0x1B, {5.0f, -0.0f, 3.0f, -2.0f}, "reversed"},
      {0x00, {-2.0f, -2.0f, -2.0f, -2.0f}, "broadcast of element 0"},
      {kSwizzleId | 0xF00, {2.0f, 3.0f, 0.0f, 5.0f}, "abs on every element"},
      {kSwizzleId | 0xF0000, {2.0f, -3.0f, 0.0f, -5.0f}, "negate on every element"},
      {kSwizzleId | 0x1000, {0.0f, 3.0f, -0.0f, 5.0f}, "constant 0 for element 0"},
      {0xE7 | 0x1100, {1.0f / 6.0f, 3.0f, -0.0f, 5.0f}, "sel 3 with abs: constant 1/6"},
      {0xE7 | 0x11100, {-1.0f / 6.0f, 3.0f, -0.0f, 5.0f}, "and negated"},
      {kSwizzleId | 0xF000, {0.0f, 1.0f, 2.0f, 0.5f}, "constant bank 0"},
      {kSwizzleId | 0xFF00, {3.0f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f}, "constant bank 1"},
      {kSwizzleId | 0x11000, {-0.0f, 3.0f, -0.0f, 5.0f}, "negated constant 0"},
  };
  for (const auto& c : cases) {
    set_vec(0x00, {-2.0f, 3.0f, -0.0f, 5.0f});
    execs({kPfxs | c.pfx, op3("vmov.q", 0x04, 0x00)});
    EXPECT_TRUE(vec_is(0x04, {c.out[0], c.out[1], c.out[2], c.out[3]})) << c.what;
  }
}

TEST_F(VfpuTest, SelectorsPastTheOperandReadZero) {
  set_vec(0x00, {7.0f, 8.0f, 9.0f, 10.0f});  // rows 2-3 exist as registers, not in the pair
  // Reading on into the registers would give 9 and 10 here, so zeros show that the selector is
  // checked against the operand's size.
  execs({kPfxs | 0x0E /* element 0 <- sel 2, element 1 <- sel 3 */, op3("vmov.p", 0x04, 0x00)});
  EXPECT_TRUE(vec_is(0x04, {0.0f, 0.0f}));
  execs({kPfxt | 0x03, op3("vadd.s", 0x08, 0x00, 0x01)});  // T's element 0 reads sel 3
  EXPECT_TRUE(same_float(7.0f, get(0x08)));
}

TEST_F(VfpuTest, DestinationPrefixSaturatesThenMasks) {
  const struct {
    // Bits 0-7 hold a two-bit saturation field per element, where 1 means [0,1] and 3 means
    // [-1,1]; bits 8-11 are the write masks. 0xF5 is 11 11 01 01, so elements 0-1 use [0,1] and
    // elements 2-3 use [-1,1].
    u32 pfx;
    f32 in[4];
    f32 out[4];
    const char* what;
  } cases[] = {
      {0x101, {5.0f, -5.0f, 0.0f, 0.0f}, {-9.0f, -5.0f, 0.0f, 0.0f}, "element 0 saturated but masked"},
      {0xF5, {-0.5f, 2.0f, -3.0f, 0.5f}, {0.0f, 1.0f, -1.0f, 0.5f}, "[0,1] [0,1] [-1,1] [-1,1]"},
      {0x55, {kNaN, -kInf, kInf, -0.0f}, {kNaN, 0.0f, 1.0f, -0.0f}, "NaN and -0 pass [0,1]"},
      {0xAA, {-7.0f, 7.0f, 0.0f, 0.0f}, {-7.0f, 7.0f, 0.0f, 0.0f}, "field 2 does nothing"},
      {0xE00, {1.0f, 2.0f, 3.0f, 4.0f}, {1.0f, -9.0f, -9.0f, -9.0f}, "masks on elements 1-3"},
  };
  for (const auto& c : cases) {
    set_vec(0x00, {c.in[0], c.in[1], c.in[2], c.in[3]});
    // The old value -9 lies outside both saturation ranges and is not among the inputs, so an
    // element that shows it was not written.
    set_vec(0x04, {-9.0f, -9.0f, -9.0f, -9.0f});
    execs({kPfxd | c.pfx, op3("vmov.q", 0x04, 0x00)});
    EXPECT_TRUE(vec_is(0x04, {c.out[0], c.out[1], c.out[2], c.out[3]})) << c.what;
  }
}

TEST_F(VfpuTest, PrefixesSurviveMovesAndMemoryAndAreConsumedByTheNextOperation) {
  m.ctx.r[R_A0] = 0x08900000;
  m.poke<f32>(0x08900000, 1.0f);
  m.poke<f32>(0x08900004, 2.0f);
  m.poke<f32>(0x08900008, 3.0f);
  m.poke<f32>(0x0890000C, 4.0f);
  set_vec(0x04, {10.0f, 20.0f, 30.0f, 40.0f});
  // vpfxs (negate all), lv.q C000, mtv, mfv, sv.s, vnop, then vadd.q C020 = -C000 + C010.
  execs({kPfxs | kSwizzleId | 0xF0000, 0xD8800000, 0x48E40011, 0x48620000, 0xE8800020, 0xFFFF0000,
         op3("vadd.q", 0x08, 0x00, 0x04)});
  EXPECT_TRUE(vec_is(0x08, {9.0f, 18.0f, 27.0f, 36.0f}));
  EXPECT_EQ(m.ctx.pfx_s, kVfpuPrefixIdentity);
  // The same word again, now without a prefix: 1 + 10 gives 11 where the first addition gave -1 +
  // 10 = 9.
  exec(op3("vadd.q", 0x08, 0x00, 0x04));
  EXPECT_TRUE(vec_is(0x08, {11.0f, 22.0f, 33.0f, 44.0f}));
}

TEST_F(VfpuTest, EveryImplementedOperationResetsThePrefixesExceptMovesMemoryAndControl) {
  // Compared by name, so a new form that must leave the prefixes alone has to be added here as
  // well as implemented.
  const char* keep[] = {"vflush", "vnop", "vsync", "mfv", "mtv", "lv.s", "sv.s", "lv.q", "sv.q"};
  m.ctx.r[R_A0] = 0x08900000;
  for (const VfpuForm& f : g_forms) {
    // Executing an unimplemented form would end the test program, and the three prefix loads set a
    // prefix rather than reset it; they are checked after the loop.
    if (f.op == VfpuOp::None || f.op == VfpuOp::Pfxs || f.op == VfpuOp::Pfxt || f.op == VfpuOp::Pfxd) continue;
    bool kept = false;
    for (const char* k : keep) kept |= std::strcmp(k, f.name) == 0;
    // Three different values, none of them a reset value, so a field that is swapped or left
    // untouched is noticed.
    m.ctx.pfx_s = 0x12;
    m.ctx.pfx_t = 0x34;
    m.ctx.pfx_d = 0x56;
    // The bare match word leaves every operand field zero. Loads and stores also get A0 as their
    // base register, so that they access the guest address set above.
    exec(f.match |
         (f.op == VfpuOp::LvQ || f.op == VfpuOp::SvQ || f.op == VfpuOp::LvS || f.op == VfpuOp::SvS ? (R_A0 << 21) : 0));
    if (kept) {
      EXPECT_EQ(m.ctx.pfx_s, 0x12u) << f.name;
      EXPECT_EQ(m.ctx.pfx_t, 0x34u) << f.name;
      EXPECT_EQ(m.ctx.pfx_d, 0x56u) << f.name;
    } else {
      EXPECT_EQ(m.ctx.pfx_s, kVfpuPrefixIdentity) << f.name;
      EXPECT_EQ(m.ctx.pfx_t, kVfpuPrefixIdentity) << f.name;
      EXPECT_EQ(m.ctx.pfx_d, 0u) << f.name;
    }
  }
  // Consecutive prefix loads must not consume one another, and the S and T values are stored with
  // all 24 bits, including those above the negate flags.
  execs({kPfxs | 0xABCDEF, kPfxt | 0x123456, kPfxd | 0xFFF});
  EXPECT_EQ(m.ctx.pfx_s, 0xABCDEFu);
  EXPECT_EQ(m.ctx.pfx_t, 0x123456u);
  EXPECT_EQ(m.ctx.pfx_d, 0xFFFu);
}

TEST_F(VfpuTest, MatrixOperationsIgnoreThePrefixes) {
  set_vec(0x00, {1.0f, 2.0f, 3.0f, 4.0f});
  // The prefixes are loaded again before the transform because vmidt resets them even though it
  // ignores them. If applied, the D mask would block every write, and 0xF0000, which lacks the
  // identity selectors, would turn S into copies of its negated element 0.
  execs({kPfxs | 0xF0000, kPfxd | 0xF00, op3("vmidt.q", 0x04), kPfxd | 0xF00, kPfxs | 0xF0000,
         op3("vtfm4.q", 0x08, 0x04, 0x00)});
  EXPECT_TRUE(vec_is(0x04, {1.0f, 0.0f, 0.0f, 0.0f}));  // column 0 of the identity
  EXPECT_TRUE(vec_is(0x08, {1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(VfpuTest, ResetClearsRegistersAndConditionAndRestoresIdentityPrefixes) {
  // Storing i + 1 makes register 0 nonzero too, so each of the 128 checks below can fail.
  for (u32 i = 0; i < 128; ++i) m.ctx.v[i] = i + 1;
  m.ctx.vfpu_cc = 0x3F;
  m.ctx.pfx_s = m.ctx.pfx_t = m.ctx.pfx_d = 0x777;
  vfpu_reset(&m.ctx);
  for (u32 i = 0; i < 128; ++i) EXPECT_EQ(m.ctx.v[i], 0u);
  EXPECT_EQ(m.ctx.vfpu_cc, 0u);
  EXPECT_EQ(m.ctx.pfx_s, 0xE4u);
  EXPECT_EQ(m.ctx.pfx_t, 0xE4u);
  // For D the neutral value is 0, meaning no saturation and no mask; 0xE4 there would saturate
  // elements 1 and 3.
  EXPECT_EQ(m.ctx.pfx_d, 0u);
}

// ---- forms without an implementation --------------------------------------------------

using VfpuDeath = VfpuTest;

TEST_F(VfpuDeath, UnimplementedFormsAndUnknownWordsAbortWithTheirName) {
  // EXPECT_DEATH runs the statement in a child process and matches what it wrote to stderr. This
  // pattern is anchored at both ends, so extra output fails it; the patterns below accept a match
  // anywhere in the text.
  EXPECT_DEATH(exec(0x4B000000),
               "^\\[kestrin\\] UNIMPLEMENTED VFPU \\? \\(word 4b000000\\)\n"
               "          decode is complete \\(docs/vfpu_table.json\\); this form's semantics are not "
               "written yet.\n$");
  EXPECT_DEATH(exec(0xD0218080), "UNIMPLEMENTED VFPU vrndi.q \\(word d0218080\\)");
  EXPECT_DEATH(exec(0x49010004), "UNIMPLEMENTED VFPU bvt \\(word 49010004\\)");
  EXPECT_DEATH(exec(0xF4000002), "UNIMPLEMENTED VFPU svr.q");
}

}  // namespace
