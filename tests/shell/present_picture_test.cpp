// The CPU side of the software frame path: reading guest framebuffers, the colour grade, the
// movie upscale and the destination rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/shell/present.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kFb = 0x04000000;

// B8G8R8A8 as the staging buffer holds it.
u32 bgra(u32 r, u32 g, u32 b, u32 a) { return b | (g << 8) | (r << 16) | (a << 24); }

PresentGrade grade(f32 brightness, f32 contrast, f32 saturation, f32 gamma) {
  PresentGrade g;
  present_grade_build(&g, brightness, contrast, saturation, gamma);
  return g;
}

TEST(PresentPicture, UnpacksEachDisplayFormat) {
  const struct {
    u32 format, raw, rgba;
  } cases[] = {
      {0, 0xFFFF, 0xFFFFFFFF}, {0, 0x001F, 0xFF0000FF},     {0, 0x07E0, 0xFF00FF00},
      {0, 13, 0xFF00006A},  // 13*255/31 = 106
      {1, 0x801F, 0xFF0000FF}, {1, 0x001F, 0x000000FF},     {1, 0x7C00, 0x00FF0000},
      {2, 0x1234, 0x11223344}, {3, 0x80402010, 0x80402010}, {7, 0x80402010, 0x80402010},  // only two bits count
  };
  for (const auto& c : cases) EXPECT_EQ(present_unpack_pixel(c.format, c.raw), c.rgba) << c.format << " " << c.raw;
}

class Convert : public GuestTest {};

TEST_F(Convert, ReadsRowsAtTheStrideInEachPixelSize) {
  // 16-bit: rows 512 pixels apart at 2 bytes; 32-bit: at 4 bytes.
  m.poke<u16>(kFb + 512 * 2 * 1 + 2 * 3, 0x001F);
  std::vector<u32> out(4 * 2);
  present_convert(m.ram, kFb, 512, 0, 4, 2, grade(0, 1, 1, 1), out.data());
  EXPECT_EQ(out[4 + 3], bgra(255, 0, 0, 255));
  EXPECT_EQ(out[0], bgra(0, 0, 0, 255));

  m.poke<u32>(kFb + 512 * 4 * 1 + 4 * 2, 0x7F00FF80);
  present_convert(m.ram, kFb, 512, 3, 4, 2, grade(0, 1, 1, 1), out.data());
  EXPECT_EQ(out[4 + 2], bgra(0x80, 0xFF, 0x00, 0x7F));
}

TEST_F(Convert, GradesThroughTheCurveAndSaturation) {
  const u32 px = 0xFF336699;  // r 0x99, g 0x66, b 0x33
  m.poke<u32>(kFb, px);
  u32 out = 0;
  // Identity settings leave the pixel as it is (red and blue swapped for the upload).
  present_convert(m.ram, kFb, 512, 3, 1, 1, grade(0, 1, 1, 1), &out);
  EXPECT_EQ(out, bgra(0x99, 0x66, 0x33, 0xFF));

  // Saturation 0: grey at the truncated luma.
  present_convert(m.ram, kFb, 512, 3, 1, 1, grade(0, 1, 0, 1), &out);
  const u32 l = static_cast<u32>(0.299f * 0x99 + 0.587f * 0x66 + 0.114f * 0x33);
  EXPECT_EQ(out, bgra(l, l, l, 0xFF));

  // Brightness lifts every channel through the table; alpha passes unchanged.
  present_convert(m.ram, kFb, 512, 3, 1, 1, grade(0.1f, 1, 1, 1), &out);
  const PresentGrade g = grade(0.1f, 1, 1, 1);
  EXPECT_EQ(out, bgra(g.curve[0x99], g.curve[0x66], g.curve[0x33], 0xFF));
  EXPECT_GT(g.curve[0x99], 0x99);
}

TEST(PresentPicture, ToneCurve) {
  EXPECT_TRUE(grade(0, 1, 1, 1).identity);
  EXPECT_FALSE(grade(0, 1, 0.5f, 1).identity);
  // A gamma at or below 0.01 uses exponent 1, like gamma 1.
  const PresentGrade flat = grade(0, 1, 1, 0.005f), one = grade(0, 1, 1, 1);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(flat.curve[k], one.curve[k]) << k;
  EXPECT_EQ(one.curve[200], 200);
  // Gamma 2 brightens the middle: (128/255)^0.5 * 255 + 0.5.
  EXPECT_EQ(grade(0, 1, 1, 2).curve[128], 181);
  // Contrast 2 pushes away from the middle and clamps.
  const PresentGrade c = grade(0, 2, 1, 1);
  EXPECT_EQ(c.curve[0], 0);
  EXPECT_EQ(c.curve[255], 255);
  EXPECT_EQ(c.curve[32], 0);
}

TEST(PresentPicture, UpscaleKeepsFlatColourAndClampsEdges) {
  const u32 flat = bgra(10, 200, 77, 255);
  std::vector<u32> in(6 * 3, flat), tmp(12 * 3), out(12 * 6);
  present_upscale2x(in.data(), 6, 3, tmp.data(), out.data());
  for (u32 p : out) ASSERT_EQ(p, flat);

  // One row: black then white. The taps overshoot on both sides of the edge and are clamped.
  std::vector<u32> edge = {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<u32> t2(12), o2(12 * 2);
  present_upscale2x(edge.data(), 6, 1, t2.data(), o2.data());
  for (int x = 0; x < 12; ++x) EXPECT_EQ(o2[x], o2[12 + x]) << x;  // one source row doubles exactly
  EXPECT_EQ(o2[0], 0u);
  EXPECT_EQ(o2[11], 0xFFFFFFFFu);
  // Output 5 leans on source 2 (black) with a negative weight on white: clamped to 0; output 6
  // leans on source 3 (white) with a negative weight on black: clamped to 255.
  EXPECT_EQ(o2[4], 0u);
  EXPECT_EQ(o2[7], 0xFFFFFFFFu);
  // The two outputs at the edge are blends: (26 * 255 + 64) >> 7 and (102 * 255 + 64) >> 7.
  EXPECT_EQ(o2[5], 0x34343434u);
  EXPECT_EQ(o2[6], 0xCBCBCBCBu);
}

TEST(PresentPicture, DestinationRectangle) {
  const struct {
    s32 mode, sw, sh, w, h;
    PresentRect want;
  } cases[] = {
      {1, 1920, 1080, 480, 272, {240, 132, 1440, 816}},  // integer scale 3
      {1, 700, 400, 480, 272, {110, 64, 480, 272}},      // scale below 2 is 1
      {1, 400, 200, 480, 272, {-40, -36, 480, 272}},     // larger than the window: cut when drawn
      {0, 1920, 1080, 480, 272, {7, 0, 1905, 1080}},     // full width would be 1088 high
      {0, 700, 600, 480, 272, {0, 102, 700, 396}},      {3, 1920, 1080, 480, 272, {240, 0, 1440, 1080}},
      {3, 800, 1000, 480, 272, {0, 200, 800, 600}},     {2, 1920, 1080, 480, 272, {0, 0, 1920, 1080}},
      {0, 1920, 1080, 960, 544, {7, 0, 1905, 1080}},  // a doubled movie frame keeps the shape
  };
  for (const auto& c : cases) {
    const PresentRect r = present_dest_rect(c.mode, c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.mode << " " << c.sw << "x" << c.sh;
    EXPECT_EQ(r.y, c.want.y) << c.mode << " " << c.sw << "x" << c.sh;
    EXPECT_EQ(r.w, c.want.w) << c.mode << " " << c.sw << "x" << c.sh;
    EXPECT_EQ(r.h, c.want.h) << c.mode << " " << c.sw << "x" << c.sh;
  }
}

}  // namespace
