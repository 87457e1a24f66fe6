// The software GE's own checks: the rasteriser self-test of --selftest, drawing through the
// primitive front end into a 512 x 272 8888 framebuffer at 0x04100000; and the end-of-run
// report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

namespace {

constexpr u32 kStFb = 0x04100000;
constexpr u32 kStVerts = 0x08500000;
constexpr u32 kThroughType = 0x80011C;  // 8888 colour, 16-bit position, through mode
constexpr u32 kXformType = 0x19C;       // 8888 colour, float position
constexpr u32 kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

// The argument keeps only 24 bits, so an address command needs its upper bits in base: 0x08500000
// goes as argument 0x500000 with base 0x08000000.
void cmd(u8* ram, u32 id, u32 arg, u32 base = 0) { ge_state_command(ram, id << 24 | (arg & 0xFFFFFF), base); }

// The self-test's drawing: vertex records written one after another from kStVerts and drawn
// with a PRIM command.
class StDraw {
 public:
  explicit StDraw(u8* ram) : ram_(ram) {}

  // A sprite is two opposite corners. Each record takes 12 bytes: 4 of colour, three 16-bit
  // coordinates and 2 of padding that are left unwritten.
  void sprite(int x0, int y0, int x1, int y1, u32 colour, u16 z = 0) {
    u32 at = begin(kThroughType);
    through_vertex(at, x0, y0, z, colour);
    through_vertex(at + 12, x1, y1, z, colour);
    next_ = at + 24;
    prim(6, 2);
  }

  struct XVert {
    f32 x, y;
    u32 colour;
  };
  // Transformed vertices at z 0 as the given primitive type (3 list, 4 strip, 5 fan).
  void xform(u32 type, const XVert* v, u32 n) {
    // Records are 16 bytes, the colour and three floats. They may be stored after begin has set
    // their address, but must be complete before prim.
    u32 at = begin(kXformType);
    for (u32 i = 0; i < n; ++i, at += 16) {
      store<u32>(ram_, at, v[i].colour);
      store<f32>(ram_, at + 4, v[i].x);
      store<f32>(ram_, at + 8, v[i].y);
      store<f32>(ram_, at + 12, 0.0f);
    }
    next_ = at;
    prim(type, n);
  }

 private:
  // Sets the vertex type and the address of the next free record. Callers move next_ past their
  // records themselves.
  u32 begin(u32 vtype) {
    cmd(ram_, 0x12, vtype);
    cmd(ram_, 0x01, next_ & 0xFFFFFF, next_ & 0x0F000000);
    return next_;
  }
  void through_vertex(u32 at, int x, int y, u16 z, u32 colour) {
    store<u32>(ram_, at, colour);
    store<s16>(ram_, at + 4, (s16)x);
    store<s16>(ram_, at + 6, (s16)y);
    store<u16>(ram_, at + 8, z);
  }
  // Type 3 with 6 vertices makes the word 0x04030006.
  void prim(u32 type, u32 count) { ge_draw_prim(ram_, 0x04u << 24 | type << 16 | count); }

  u8* ram_;
  // Moves forward only, so a later draw does not overwrite the records of an earlier one.
  u32 next_ = kStVerts;
};

u32 st_px(u8* ram, int x, int y) { return load<u32>(ram, kStFb + (u32)(y * 512 + x) * 4); }
u32 st_px_addr(int x, int y) { return kStFb + (u32)(y * 512 + x) * 4; }

// Clears colour only; depth values stay until st_target or a draw changes them.
void st_clear_fb(u8* ram) { std::memset(guest_ptr(ram, kStFb), 0, 512 * 272 * 4); }

// Returns a reference, so a check can plant a depth value before a draw and read the result after
// it.
u16& st_depth(int x, int y) { return ge_zbuf_ptr()[y * 512 + x]; }

// One check of a pixel's exact value.
int expect_px(u8* ram, const char* label, int x, int y, u32 expected) {
  u32 v = st_px(ram, x, y);
  if (v == expected) return 0;
  std::printf("FAIL  %s: [%08x] = %08x, expected %08x\n", label, st_px_addr(x, y), v, expected);
  return 1;
}

// The framebuffer drawn by a primitive type against the same quad as a triangle list.
int compare_with_list(u8* ram, StDraw& draw, const char* what, u32 type, const StDraw::XVert* list,
                      const StDraw::XVert* quad) {
  st_clear_fb(ram);
  draw.xform(3, list, 6);
  std::vector<u32> expected(512 * 272);
  std::memcpy(expected.data(), guest_ptr(ram, kStFb), expected.size() * 4);
  st_clear_fb(ram);
  draw.xform(type, quad, 4);
  for (u32 i = 0; i < expected.size(); ++i) {
    u32 got = load<u32>(ram, kStFb + i * 4);
    if (got == expected[i]) continue;
    std::printf(
        "FAIL  %s does not match the equivalent triangle list (first difference at pixel %u,%u: %08x vs %08x)\n", what,
        i % 512, i / 512, got, expected[i]);
    return 1;
  }
  return 0;
}

}  // namespace

void st_target(u8* ram) {
  ge_set_ram(ram);
  // Comes first because it would undo the settings below.
  ge_state_reset();  // also clears the depth buffer
  cmd(ram, 0x9C, kStFb & 0xFFFFFF);
  cmd(ram, 0x9D, 512);
  g_ge.fb_format = 3;
  g_ge.z_width = 512;
  g_ge.scissor_x1 = g_ge.scissor_y1 = 0;
  // The scissor's far edges are inclusive, so 479 and 271 give a 480 x 272 area.
  g_ge.scissor_x2 = 479;
  g_ge.scissor_y2 = 271;
  // The fields above were written straight into g_ge rather than sent as commands, so the state
  // generation is advanced by hand.
  g_ge_state_gen += 4;
}

void st_identity(u8* ram) {
  auto load_matrix = [ram](u32 index_cmd, u32 words, u32 stride) {
    // Index 0 first, then each data command fills the next word.
    cmd(ram, index_cmd, 0);
    // 0x3F8000 is the top 24 bits of 1.0f (0x3F800000).
    for (u32 i = 0; i < words; ++i) cmd(ram, index_cmd + 1, i % stride == 0 ? 0x3F8000 : 0);
  };
  load_matrix(0x3A, 12, 4);  // world, 3x4: 1.0 at words 0, 4 and 8
  load_matrix(0x3C, 12, 4);  // view
  load_matrix(0x3E, 16, 5);  // projection, 4x4: 1.0 at words 0, 5, 10 and 15
  auto f24 = [](f32 f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    // Drops the low 8 mantissa bits. The values used here lose nothing: 240.0f is 0x43700000 and
    // goes as 0x437000.
    return bits >> 8;
  };
  // Scale, then centre: x = -0.5 lands at 240 - 120 = 120 and y = 0.5 at 136 + 68 = 204, so y
  // grows downwards on the screen.
  cmd(ram, 0x42, f24(240.0f));
  cmd(ram, 0x43, f24(136.0f));
  cmd(ram, 0x44, f24(32767.5f));
  cmd(ram, 0x45, f24(240.0f));
  cmd(ram, 0x46, f24(136.0f));
  cmd(ram, 0x47, f24(32767.5f));
}

int ge_raster_selftest(u8* ram) {
  int failed = 0;
  st_target(ram);
  StDraw draw(ram);

  // 1-2: through-mode sprites, half-open, then clipped by the scissor.
  st_clear_fb(ram);
  draw.sprite(4, 4, 14, 14, kRed);
  failed += expect_px(ram, "through sprite top-left", 4, 4, kRed);
  failed += expect_px(ram, "through sprite bottom-right", 13, 13, kRed);
  failed += expect_px(ram, "through sprite is half-open", 14, 14, 0);
  failed += expect_px(ram, "outside the through sprite", 3, 3, 0);
  // Right edge in the low 10 bits, bottom edge from bit 10, both inclusive. The red sprite is
  // deliberately not cleared: pixel 9,9 must still show it after the green draw.
  cmd(ram, 0xD5, 7 | 7 << 10);
  draw.sprite(4, 4, 14, 14, kGreen);
  failed += expect_px(ram, "inside the scissor", 5, 5, kGreen);
  failed += expect_px(ram, "outside the scissor is untouched", 9, 9, kRed);
  cmd(ram, 0xD5, 479 | 271 << 10);

  // 3: a transformed Gouraud triangle through the identity transform.
  st_identity(ram);
  // On the screen the corners are near (120,68), (360,68) and (240,204), so the centre probe at
  // 240,150 lies inside.
  const StDraw::XVert tri[3] = {{-0.5f, -0.5f, kRed}, {0.5f, -0.5f, kGreen}, {0.0f, 0.5f, kBlue}};
  st_clear_fb(ram);
  draw.xform(3, tri, 3);
  if (u32 c = st_px(ram, 240, 150); (c & 0xFFFFFF) == 0) {
    std::printf("FAIL  transform triangle: centre pixel is black (%08x)\n", c);
    ++failed;
  }
  failed += expect_px(ram, "outside the transformed triangle", 2, 2, 0);
  // Both probes are 70 pixels from the middle on the same row, one nearer the red corner and one
  // nearer the green, so interpolated colours must differ.
  if (u32 l = st_px(ram, 170, 100), r = st_px(ram, 310, 100); l == r) {
    std::printf("FAIL  Gouraud shading is flat: %08x == %08x\n", l, r);
    ++failed;
  }

  // 4: the same triangle facing away, with culling.
  const StDraw::XVert back[3] = {tri[1], tri[0], tri[2]};
  st_clear_fb(ram);
  cmd(ram, 0x1D, 1);
  cmd(ram, 0x9B, 1);
  draw.xform(3, back, 3);
  failed += expect_px(ram, "back-facing triangle is culled", 240, 150, 0);
  // Culling goes off again so that it cannot remove triangles from the checks that follow.
  cmd(ram, 0x1D, 0);
  cmd(ram, 0x9B, 0);

  // 5: strips and fans against the equivalent triangle lists.
  const StDraw::XVert A{-0.6f, -0.5f, kRed}, B{0.5f, -0.6f, kGreen}, C{-0.5f, 0.5f, kBlue}, D{0.6f, 0.45f, 0xFFFFFF00};
  const StDraw::XVert quad[4] = {A, B, C, D};
  // A strip's second triangle is B, C, D with its winding flipped, hence C, B, D here; in a fan
  // both triangles start at A.
  const StDraw::XVert strip_list[6] = {A, B, C, C, B, D};
  const StDraw::XVert fan_list[6] = {A, B, C, A, C, D};
  failed += compare_with_list(ram, draw, "strip", 4, strip_list, quad);
  failed += compare_with_list(ram, draw, "fan", 5, fan_list, quad);

  // 6: a longer strip zig-zagging across the centre.
  StDraw::XVert zigzag[8];
  // The edge from vertex 3 (-0.1, 0.4) to vertex 4 (0.1, -0.4) runs through the origin, so the
  // centre pixel probed below lies on an edge shared by two triangles.
  for (int i = 0; i < 8; ++i) zigzag[i] = {-0.7f + 0.2f * (f32)i, i % 2 ? 0.4f : -0.4f, i % 2 ? kGreen : kBlue};
  st_clear_fb(ram);
  draw.xform(4, zigzag, 8);
  if ((st_px(ram, 240, 136) & 0xFFFFFF) == 0) {
    std::printf("FAIL  8-vertex strip drew nothing at the centre\n");
    ++failed;
  }

  // 7: the depth test of through-mode sprites.
  st_clear_fb(ram);
  cmd(ram, 0x23, 1);
  cmd(ram, 0xDE, 4);
  // The sprite covers just this pixel, so one planted depth is enough. 50 passes against 100 and
  // is stored; 200 then fails against 50.
  st_depth(20, 20) = 100;
  draw.sprite(20, 20, 21, 21, kRed, 50);
  failed += expect_px(ram, "the nearer fragment passes the depth test", 20, 20, kRed);
  if (u32 z = st_depth(20, 20); z != 50) {
    std::printf("FAIL  depth write: z = %u, expected 50\n", z);
    ++failed;
  }
  draw.sprite(20, 20, 21, 21, kGreen, 200);
  failed += expect_px(ram, "the farther fragment fails the depth test", 20, 20, kRed);
  cmd(ram, 0x23, 0);

  // 8: a depth-only clear.
  st_clear_fb(ram);
  store<u32>(ram, st_px_addr(30, 30), 0xFF123456);
  // The planted colour and depth both differ from the sprite's, so a colour wrongly written or a
  // depth left unwritten would show.
  st_depth(30, 30) = 4242;
  cmd(ram, 0xD3, 0x401);
  draw.sprite(30, 30, 32, 32, 0xFFFFFFFF, 7);
  failed += expect_px(ram, "a depth-only clear leaves the colour alone", 30, 30, 0xFF123456);
  if (u32 z = st_depth(30, 30); z != 7) {
    std::printf("FAIL  depth-only clear: z = %u, expected 7\n", z);
    ++failed;
  }
  // Leaves clear mode, so that later drawing is ordinary again.
  cmd(ram, 0xD3, 0);

  std::printf("%s  GE rasteriser self-test (%d checks failed)\n", failed ? "FAIL" : "ok  ", failed);
  return failed;
}

void ge_raster_report() {
  // A run that drew nothing prints no report.
  if (g_ge_prim_count == 0 && g_ge_pixels == 0) return;
  std::printf("[gpu] %lu PRIM commands, %lu pixels written\n", (unsigned long)g_ge_prim_count,
              (unsigned long)g_ge_pixels);
  std::printf("[gpu]   %lu texture samples, %lu of them non-black\n", (unsigned long)g_tex_samples,
              (unsigned long)g_tex_nonzero);
}

void ge_diag_reset() { ge_probe_reset(); }
