/*
 * Sends single GE commands through the fixture's cmd and checks what each leaves in the global
 * state g_ge, what it returns and what it prints. One test sweeps all 256 ids to prove that none
 * is silently lost; the others pin down how arguments are decoded into floats, bit fields, matrix
 * entries and addresses. Order matters within a test, since index commands position later uploads
 * and many addresses are put together from two commands. Reports print once per id until
 * ge_unhandled_reset clears the record of them.
 */
#include <cstring>
#include <set>
#include <string>

#include "tests/ge/ge_fixture.h"

namespace {

using GeCommands = GeTest;

// Snapshot of the record for change detection.
struct Snap {
  // Copying and comparing raw bytes covers every field without listing them, and it treats a NaN
  // as equal to itself. A float comparison would not, and the argument 0xFFFFFF decodes to a NaN.
  GeState s;
  Snap() { std::memcpy(&s, &g_ge, sizeof s); }
  bool same() const { return std::memcmp(&s, &g_ge, sizeof s) == 0; }
};

// Every id falls in exactly one class: it changes the state (or acts), it is accepted and
// ignored, or it is reported as not modelled. List control reaching this function is either
// harmless (NOP, BJUMP, BASE: ignored) or reported.
TEST_F(GeCommands, EveryIdIsAppliedIgnoredOrReported) {
  const std::set<u32> ignored = {0x00, 0x07, 0x09, 0x10, 0x15, 0x16, 0x24, 0x25, 0x26, 0x27, 0x28, 0x36, 0x37, 0x38,
                                 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
                                 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC8, 0xCB, 0xCC, 0xD0, 0xDC, 0xDD, 0xFF};
  int applied = 0, unmodelled = 0;
  std::string err = capture_stderr([&] {
    for (u32 id = 0; id < 256; ++id) {
      bool changed = false;
      int result = 1;
      // Two arguments are tried because one of them may happen to store the value the reset state
      // already has. A change from either counts.
      for (u32 arg : {0xFFFFFFu, 0x123456u}) {
        ge_state_reset();
        // The offset starts nonzero so that a command which sets it to zero shows up as a change.
        g_ge.offset = 0x100;
        g_ge.xfer_src_w = g_ge.xfer_dst_w = 8;
        Snap before;
        result = cmd(id, arg);
        changed |= !before.same();
        // A return of 0 means not modelled, and such a command must leave the state untouched.
        if (result == 0) { EXPECT_TRUE(before.same()) << std::hex << id; }
      }
      if (result == 0) {
        ++unmodelled;
        EXPECT_FALSE(ignored.count(id)) << std::hex << id;
      } else if (changed) {
        ++applied;
        EXPECT_FALSE(ignored.count(id)) << std::hex << id;
      } else {
        EXPECT_TRUE(ignored.count(id)) << "id 0x" << std::hex << id << " neither changes state nor is reported";
      }
    }
  });
  // The three classes add up to the whole range: 161 applied + 53 reported + 42 ignored = 256.
  // Modelling a new command moves it from the second count to the first.
  EXPECT_EQ(applied, 161);
  EXPECT_EQ(unmodelled, 53);
  // One line per reported id, however often it was sent.
  size_t lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 53u);
}

TEST_F(GeCommands, UnmodelledCommandsAreReportedOncePerId) {
  std::string first = capture_stderr([&] { EXPECT_EQ(cmd(0x05, 0x000102), 0); });
  EXPECT_EQ(first, "GE: unhandled command 0x05 (BEZIER) data=0x000102 [reported once]\n");
  EXPECT_EQ(capture_stderr([&] { cmd(0x05, 0x000102); }), "");
  EXPECT_EQ(capture_stderr([&] { cmd(0x2C, 0x7); }),
            "GE: unhandled command 0x2c (unknown) data=0x000007 [reported once]\n");
  // The mask has one bit per id, 32 to a word, so id 0x05 is bit 5 of word 0.
  EXPECT_TRUE(g_ge_unhandled_mask[0] & (1u << 5));

  ge_unhandled_reset();
  // SR_GEUNK=0 silences the line but not the bookkeeping: the call still returns 0 and the bit is
  // still set, for 0xE6 bit 6 of word 7.
  ScopedEnv quiet("SR_GEUNK", "0");
  EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(cmd(0xE6, 1), 0); }), "");
  EXPECT_TRUE(g_ge_unhandled_mask[0xE6 >> 5] & (1u << (0xE6 & 31)));
}

TEST_F(GeCommands, MatrixUploadsStopAtTheEndOfTheMatrix) {
  cmd(0x3A, 0);
  // Thirteen words go to a matrix of twelve, so the last must be dropped. Each word differs, which
  // lets the check on entry 11 tell the twelfth (1.0859375) from the thirteenth.
  for (u32 i = 0; i < 13; ++i) cmd(0x3B, 0x3F8000 + (i << 8));  // 1.0, 1.0078125, ...
  EXPECT_EQ(g_ge.world[0], 1.0f);
  EXPECT_EQ(g_ge.world[11], ge_float24(0x3F8000 + (11 << 8)));
  // Twenty more words never wrap round onto the first entries.
  for (int i = 0; i < 20; ++i) cmd(0x3B, 0x400000);
  EXPECT_EQ(g_ge.world[0], 1.0f);
  // The index command starts a new upload; a partial one writes from there.
  cmd(0x3E, 14);
  // Entries 14 and 15 take 2.0 and 3.0; the third word, 4.0, is past the end and must not land in
  // entry 0.
  cmd(0x3F, 0x400000);
  cmd(0x3F, 0x404000);
  cmd(0x3F, 0x408000);
  EXPECT_EQ(g_ge.proj[14], 2.0f);
  EXPECT_EQ(g_ge.proj[15], 3.0f);
  EXPECT_EQ(g_ge.proj[0], 0.0f);
  // The bone block is one run of 96 floats.
  cmd(0x2A, 95);
  // The first word fills the last bone float and the second is dropped, so the entry keeps -1.0.
  cmd(0x2B, 0xBF8000);
  cmd(0x2B, 0x3F8000);
  EXPECT_EQ(g_ge.bone[95], -1.0f);
  cmd(0x40, 11);
  cmd(0x41, 0x3F0000);
  EXPECT_EQ(g_ge.tgen[11], 0.5f);
}

TEST_F(GeCommands, FloatArguments) {
  // The argument is the upper 24 bits of an IEEE single: 0xC02000 becomes 0xC0200000, which is
  // -2.5. Light ids run three components to a light, so 0x63 + 4 is light 1, component 1.
  const struct {
    u32 id;
    u32 arg;
    const f32* field;
    f32 want;
  } cases[] = {
      {0x48, 0x3F8000, &g_ge.tex_scale_u, 1.0f},
      {0x49, 0x3F0000, &g_ge.tex_scale_v, 0.5f},
      {0x4A, 0xC02000, &g_ge.tex_off_u, -2.5f},
      {0x4B, 0x000000, &g_ge.tex_off_v, 0.0f},
      {0xCD, 0x447A00, &g_ge.fog_end, 1000.0f},
      {0xCE, 0x3C8000, &g_ge.fog_slope, 0.015625f},
      {0x5B, 0x410000, &g_ge.mat_spec_power, 8.0f},
      {0x63 + 4, 0x3F8000, &g_ge.light_pos[1][1], 1.0f},
      {0x6F + 11, 0xBF8000, &g_ge.light_dir[3][2], -1.0f},
      {0x7B + 5, 0x3E8000, &g_ge.light_att[1][2], 0.25f},
      {0x87 + 2, 0x400000, &g_ge.spot_exp[2], 2.0f},
      {0x8B + 3, 0x3F0000, &g_ge.spot_cutoff[3], 0.5f},
  };
  for (const auto& c : cases) {
    cmd(c.id, c.arg);
    EXPECT_EQ(*c.field, c.want) << std::hex << c.id;
  }
}

TEST_F(GeCommands, RawWordsAndBitFields) {
  cmd(0x56 - 1, 0x0000FF);  // MATERIALAMBIENT
  cmd(0x56, 0x00FF00);      // MATERIALDIFFUSE
  // The diffuse command also overwrites mat_color, so the ambient value sent just before it is
  // gone.
  EXPECT_EQ(g_ge.mat_color, 0x00FF00u);
  EXPECT_EQ(g_ge.mat_diffuse, 0x00FF00u);
  EXPECT_EQ(g_ge.mat_color_set, 1u);
  cmd(0x58, 0x1234);
  EXPECT_EQ(g_ge.mat_alpha, 0x34u);
  EXPECT_EQ(g_ge.mat_alpha_set, 1u);

  // Light colours run ambient, diffuse, specular for each light: 7 = 2 * 3 + 1 is the diffuse of
  // light 2.
  cmd(0x8F + 7, 0xABCDEF);  // light 2, diffuse
  EXPECT_EQ(g_ge.light_diffuse[2], 0xABCDEFu);
  cmd(0x8F + 11, 0x010203);  // light 3, specular
  EXPECT_EQ(g_ge.light_specular[3], 0x010203u);

  cmd(0xB8, 0x0908);
  // Each byte holds a power of two, width in the low one: 1 << 8 = 256 and 1 << 9 = 512.
  EXPECT_EQ(g_ge.tex_width, 256u);
  EXPECT_EQ(g_ge.tex_height, 512u);

  cmd(0xE2, 0x00F8A1);
  // Four signed 4-bit values, lowest nibble first: 1, A = -6, 8 = -8, F = -1.
  const s8 row[4] = {1, -6, -8, -1};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g_ge.dither[0][c], row[c]);

  cmd(0xD4, 5 | 7 << 10);
  cmd(0xD5, 0x3FF | 0x3FE << 10);
  EXPECT_EQ(g_ge.scissor_x1, 5u);
  EXPECT_EQ(g_ge.scissor_y1, 7u);
  EXPECT_EQ(g_ge.scissor_x2, 0x3FFu);
  EXPECT_EQ(g_ge.scissor_y2, 0x3FEu);

  cmd(0xD3, 0x000701);
  EXPECT_EQ(g_ge.clear_mode, 1u);
  EXPECT_EQ(g_ge.clear_word, 0x701u);
  cmd(0xC3, 0xFA);
  EXPECT_EQ(g_ge.tex_format, 0xAu);
}

TEST_F(GeCommands, AddressesTakeBaseOffsetAndTopBytes) {
  cmd(0x13, 0x000100);
  cmd(0x01, 0x000200);
  // The offset counts in units of 256 bytes: 0x100 << 8 = 0x10000, plus 0x200.
  EXPECT_EQ(g_ge.vertex_addr, 0x00010200u);
  cmd(0x14, 0);
  cmd(0x01, 0x000200);
  EXPECT_EQ(g_ge.vertex_addr, 0x00000200u);
  // The list's base register supplies address bits 24-27, and the state keeps it shifted.
  cmd(0x02, 0x123456, 0x08000000);
  EXPECT_EQ(g_ge.index_addr, 0x08123456u);
  EXPECT_EQ(g_ge.base, 0x80000u);
  cmd(0x13, 0xFFFFFF);
  cmd(0x01, 0xFFFFFF, 0x0F000000);
  // The sum wraps at 32 bits and is then cut to 28, giving 0x0FFFFEFF.
  EXPECT_EQ(g_ge.vertex_addr, (0x0FFFFFFFu + 0xFFFFFF00u) & 0x0FFFFFFF);

  // The width command also carries the top address byte, 0x04 here, in bits 16 to 23. A later
  // pointer command replaces the lower 24 bits and keeps that byte.
  cmd(0x9D, 0x0401E0);
  cmd(0x9C, 0x088000);
  EXPECT_EQ(g_ge.fb_width, 480u);
  EXPECT_EQ(g_ge.fb_ptr, 0x04088000u);
  cmd(0x9C, 0x000000);
  EXPECT_EQ(g_ge.fb_ptr, 0x04000000u);
  cmd(0x9F, 0x090200);
  cmd(0x9E, 0x110000);
  EXPECT_EQ(g_ge.z_ptr, 0x09110000u);
  EXPECT_EQ(g_ge.z_width, 0x200u);
  cmd(0xB0, 0x345678);
  cmd(0xB1, 0x090000);
  EXPECT_EQ(g_ge.clut_addr, 0x09345678u);
}

TEST_F(GeCommands, TextureFromTheModHeapIsReported) {
  // Static because the hook is a lambda without captures; they are cleared by hand as they outlive
  // a single run of the test.
  static u32 noted;
  static int notes;
  noted = 0;
  notes = 0;
  ge_set_tex_note([](u32 a) {
    noted = a;
    ++notes;
  });
  cmd(0xA0, 0x001000);
  cmd(0xA8, 0x090100);
  EXPECT_EQ(notes, 0);
  cmd(0xA8, 0x0A0100);
  EXPECT_EQ(g_ge.tex_bufw, 256u);
  EXPECT_EQ(g_ge.tex_addr, 0x0A001000u);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(noted, 0x0A001000u);
  // Top byte 0x10 is not reported, just like 0x09 before it, so 0x0A is tested from both sides.
  cmd(0xA8, 0x100100);
  EXPECT_EQ(notes, 1);
  ge_set_tex_note(nullptr);
}

TEST_F(GeCommands, TracesOfFramebufferAndMatrices) {
  ScopedEnv dump("SR_GEDUMP", "1");
  std::string err = capture_stderr([&] {
    cmd(0x9D, 0x0401E0);
    cmd(0x9C, 0x088000);
  });
  EXPECT_EQ(err,
            "GE FRAMEBUFWIDTH data=0x0401e0 -> fbw=480 fbp=0x04000000\n"
            "GE FRAMEBUFPTR data=0x088000 -> fbp=0x04088000\n");

  // View and projection words, at most 120 lines in a run; world words are not traced.
  ScopedEnv mat("SR_GEMATW", "1");
  ge_unhandled_reset();
  ge_set_frame(7);
  err = capture_stderr([&] {
    cmd(0x3C, 2);
    cmd(0x3D, 0x3F8000);
    cmd(0x3B, 0x3F8000);
    cmd(0x3F, 0xC00000);
    // These words run far past the 16 projection entries, so the trace also counts words that the
    // matrix itself drops. That is how the limit of 120 is reached.
    for (int i = 0; i < 200; ++i) cmd(0x3F, 0);
  });
  EXPECT_EQ(err.substr(0, err.find('\n', err.find('\n') + 1) + 1),
            "GEMATW f=7 view[2] = 0x3f8000 (1)\n"
            "GEMATW f=7 proj[0] = 0xc00000 (-2)\n");
  size_t lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 120u);
}

}  // namespace
