// The software GE's diagnostics: the self-test, BMP frame dumps (checked with ImageMagick),
// the probe, the end-of-run report, the periodic statistics with snapshots, and the traces.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/texture/image_codec.h"
#include "tests/ge/ge_fixture.h"

namespace {

// Tests add offsets to this base. Sending FRAMEBUFPTR 0x080000 after the width command makes the
// probe look at 0x04080000, which is why the probe test pokes its pixels at kDiagFb + 0x080000.
constexpr u32 kDiagFb = 0x04000000;

// Returns -1 for a file that cannot be found, which no real size can equal, so tests can use -1 to
// assert that a file was not written while an empty file still shows as 0.
long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// The shell's own lookup decides, and its exit status 0 means the tool was found. The name goes
// into the command line unquoted, so pass a plain tool name.
bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command of our own making (paths inside a test folder) and returns its output.
std::string run(const std::string& command) {
  std::string out;
  // stderr is merged in because ImageMagick's compare prints its metric there, not on stdout. If
  // popen fails the result stays empty, and a caller comparing it with a fixed text then fails.
  if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Changes the working directory for the life of the object.
class ScopedCwd {
 public:
  // Declare it after the TempDir it enters: locals are destroyed in reverse order, so the process
  // leaves the folder before the TempDir goes away.
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ScopedCwd() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

// The diagnostics keep their counters, budgets and frame numbers in globals, so the fixture clears
// them on both sides of a test. A test that sets an environment switch does so after SetUp has
// run, and therefore repeats the matching reset itself.
class GeDiag : public GeTest {
 protected:
  void SetUp() override {
    GeTest::SetUp();
    ge_raster_reset();
    ge_diag_reset();
    framedump_reset();
    ge_stat_report_reset();
    // The traces print the current frame number, and the expected texts below contain f=0.
    ge_set_frame(0);
  }
  void TearDown() override {
    // The locals of the test body, its ScopedEnv objects among them, are already destroyed when
    // this runs, so these resets no longer see the test's own switches.
    ge_raster_reset();
    ge_diag_reset();
    framedump_reset();
    GeTest::TearDown();
  }
};

// ---- self-test -------------------------------------------------------------------------------

TEST_F(GeDiag, SelfTestPassesSilently) {
  int failed = -1;
  std::string out = capture_stdout([&] { failed = ge_raster_selftest(m.ram); });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(out, "ok    GE rasteriser self-test (0 checks failed)\n");
}

// Installs a backend whose hooks accept each primitive and write nothing. The framebuffer then
// stays black, which shows that the self-test really reads pixels back and does not pass by
// default.
TEST_F(GeDiag, SelfTestCountsFailuresWhenNothingIsDrawn) {
  GeBackend swallow{};
  swallow.draw_triangle = [](const GeScreenVertex*, const GeScreenVertex*, const GeScreenVertex*, int) { return 1; };
  swallow.draw_sprite = [](const GeScreenVertex*, const GeScreenVertex*, int) { return 1; };
  ge_backend_use(&swallow);
  int failed = 0;
  std::string out = capture_stdout([&] { failed = ge_raster_selftest(m.ram); });
  // Adding or removing a self-test check that depends on a drawn pixel changes this number.
  EXPECT_EQ(failed, 11);
  // The address is pixel (4,4) of the self-test target: 0x04100000 + 4 rows * 2048 bytes + 4
  // pixels * 4 bytes = 0x04102010.
  EXPECT_NE(out.find("FAIL  through sprite top-left: [04102010] = 00000000, expected ff0000ff\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("FAIL  transform triangle: centre pixel is black (00000000)\n"), std::string::npos);
  EXPECT_NE(out.find("FAIL  GE rasteriser self-test (" + std::to_string(failed) + " checks failed)\n"),
            std::string::npos);
}

// Checks the state that the self-test's two helpers leave behind, because its fixed addresses and
// expected pixels depend on this target and these identity matrices.
TEST_F(GeDiag, SelfTestSetUp) {
  st_target(m.ram);
  st_identity(m.ram);
  EXPECT_EQ(ge_framebuffer(), 0x04100000u);
  EXPECT_EQ(g_ge.fb_width, 512u);
  EXPECT_EQ(g_ge.fb_format, 3u);
  EXPECT_EQ(ge_zbuf_stride(), 512u);
  // World is stored three floats to a row, so 0, 4 and 8 are the diagonal; the projection has four
  // to a row, which puts its last diagonal entry at 15.
  EXPECT_EQ(g_ge.world[0], 1.0f);
  EXPECT_EQ(g_ge.world[4], 1.0f);
  EXPECT_EQ(g_ge.world[8], 1.0f);
  EXPECT_EQ(g_ge.world[1], 0.0f);
  EXPECT_EQ(g_ge.proj[15], 1.0f);
  EXPECT_EQ(g_ge.proj[14], 0.0f);
  // The viewport fields hold raw 24-bit float words and must be decoded before comparing. 32767.5
  // is half of the depth range 65535, and 136 is half of the 272 lines.
  EXPECT_EQ(ge_float24(g_ge.vp_z_scale), 32767.5f);
  EXPECT_EQ(ge_float24(g_ge.vp_y_center), 136.0f);
}

// ---- frame dumps -----------------------------------------------------------------------------

// A 480 x 272 8888 picture with a different colour in every pixel's neighbourhood.
std::vector<u32> paint_8888(GuestMachine& m) {
  std::vector<u32> rgba(480 * 272);
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 480; ++x) {
      // Red, green and blue come from different mixes of x and y, so swapped channels, shifted
      // rows or a wrong stride all show up. Pixel (1,2) gives red 9, green 6 and blue 3, that is
      // 0x030609.
      u32 c = ((x * 7 + y) & 0xFF) | ((y * 3) & 0xFF) << 8 | ((x ^ y) & 0xFF) << 16;
      // Guest rows are 512 pixels apart while the returned picture is packed at 480. Alpha differs
      // on purpose, 0x55 here and 0xFF in the expected copy, since the dump must not let
      // framebuffer alpha through.
      m.poke<u32>(kDiagFb + (y * 512 + x) * 4, c | 0x55000000);
      rgba[y * 480 + x] = c | 0xFF000000;
    }
  return rgba;
}

TEST_F(GeDiag, FrameDumpsEverySixtiethFrameAsBitmapsImageMagickReads) {
  TempDir dir;
  std::string prefix = dir / "f";
  ScopedEnv env("KESTRIN_FRAMEDUMP", prefix.c_str());
  ScopedEnv every("KESTRIN_FRAMEDUMP_EVERY", nullptr);
  std::vector<u32> want = paint_8888(m);
  std::string out = capture_stdout([&] {
    // A failing ASSERT inside a lambda returns from the lambda and not from the test, so the
    // checks after the capture still run.
    ASSERT_TRUE(framedump_enabled());
    // 121 calls number the frames 0 to 120, just enough to reach a third dump at frame 120.
    for (int i = 0; i < 121; ++i) framedump_frame(m.ram, kDiagFb, 512, 3, 480, 272);
    framedump_frame(m.ram, 0, 512, 3, 480, 272);  // no framebuffer: not even counted
  });
  EXPECT_EQ(out.find("[gpu] dumping every 60-th frame to " + prefix + "NNNNNN.bmp\n"), 0u) << out;
  EXPECT_NE(out.find("[gpu] wrote " + prefix + "000060.bmp (480x272 from 04000000, fpf=3)\n"), std::string::npos);
  // The size is a 54-byte header plus 272 rows of 480 * 3 = 1440 bytes. 1440 is a multiple of 4,
  // so these rows need no padding.
  for (const char* n : {"000000", "000060", "000120"}) EXPECT_EQ(file_size(prefix + n + ".bmp"), 54 + 1440 * 272) << n;
  EXPECT_EQ(file_size(prefix + "000001.bmp"), -1);
  EXPECT_EQ(file_size(prefix + "000180.bmp"), -1);

  // Placed after the size and log checks, so that those still run on a machine without
  // ImageMagick.
  if (!have_tool("identify") || !have_tool("compare")) GTEST_SKIP() << "ImageMagick is not installed";
  std::string bmp = prefix + "000060.bmp", png = dir / "want.png";
  EXPECT_EQ(run("identify -format '%m %w %h' " + bmp), "BMP3 480 272");
  ASSERT_EQ(img_write_png(png.c_str(), want.data(), 480, 272), 1);
  // The AE metric counts differing pixels, so "0" means that the bitmap and the PNG built from the
  // painted values are identical.
  EXPECT_EQ(run("compare -metric AE " + bmp + " " + png + " null:"), "0");
}

TEST_F(GeDiag, FrameDumpRowsArePaddedAndSixteenBitPixelsExpanded) {
  TempDir dir;
  std::string prefix = dir / "p";
  ScopedEnv env("KESTRIN_FRAMEDUMP", prefix.c_str());
  ScopedEnv every("KESTRIN_FRAMEDUMP_EVERY", "1");
  // 3 x 2 pixels of 5551 in a buffer 8 pixels wide.
  const u16 px[2][3] = {{0x001F, 0x03E0, 0x7C00}, {0x8000, 0xFFFF, 0x0421}};
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 3; ++x) m.poke<u16>(kDiagFb + (y * 8 + x) * 2, px[y][x]);
  capture_stdout([&] { framedump_frame(m.ram, kDiagFb, 8, 1, 3, 2); });
  std::string path = prefix + "000000.bmp";
  // Three pixels take 9 bytes, and BMP rows are rounded up to a multiple of 4, hence 12 bytes for
  // each of the two rows and 78 bytes in total.
  ASSERT_EQ(file_size(path), 54 + 12 * 2);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  u8 b[78];
  ASSERT_EQ(std::fread(b, 1, sizeof b, f), sizeof b);
  std::fclose(f);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // Byte 10 begins the offset of the pixel data and byte 28 the bits per pixel; both values fit in
  // the low byte.
  EXPECT_EQ(b[10], 54);
  EXPECT_EQ(b[28], 24);
  // Bottom row first, as B, G, R, then three bytes of padding.
  const u8 bottom[12] = {0, 0, 0, 255, 255, 255, 8, 8, 8, 0, 0, 0};
  // 0x001F sets the low five bits, which are red, so it fills the third byte of its pixel. A
  // channel of 31 widens to 255 and a channel of 1 to 8, as 0x0421 shows in the other row.
  const u8 top[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<u8>(b + 54, b + 66), std::vector<u8>(bottom, bottom + 12));
  EXPECT_EQ(std::vector<u8>(b + 66, b + 78), std::vector<u8>(top, top + 12));
}

TEST_F(GeDiag, FrameDumpThatCannotBeWrittenIsReportedAndCounted) {
  TempDir dir;
  // The folder "missing" is never created, so opening the file fails.
  std::string prefix = dir / "missing/f";
  ScopedEnv env("KESTRIN_FRAMEDUMP", prefix.c_str());
  ScopedEnv every("KESTRIN_FRAMEDUMP_EVERY", "1");
  std::string out = capture_stdout([&] {
    framedump_frame(m.ram, kDiagFb, 512, 3, 480, 272);
    // The second call must report 000001: a failed write still moves the frame number on.
    framedump_frame(m.ram, kDiagFb, 512, 3, 480, 272);
  });
  EXPECT_NE(out.find("[gpu] could not write " + prefix + "000000.bmp\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[gpu] could not write " + prefix + "000001.bmp\n"), std::string::npos);
}

TEST_F(GeDiag, FrameDumpsAreOffWithoutAPrefix) {
  ScopedEnv env("KESTRIN_FRAMEDUMP", nullptr);
  std::string out = capture_stdout([&] {
    EXPECT_FALSE(framedump_enabled());
    framedump_frame(m.ram, kDiagFb, 512, 3, 480, 272);
  });
  EXPECT_EQ(out, "");
}

// ---- probe and report ----------------------------------------------------------------------------

TEST_F(GeDiag, ProbeCountsNonBlackPixelsInTheFramebufferFormat) {
  cmd(0x9C, 0x080000);
  cmd(0x9D, 512);
  cmd(0xD2, 1);  // 5551
  const u32 fb = kDiagFb + 0x080000;
  m.poke<u16>(fb, 0x8000);                          // alpha only: black
  m.poke<u16>(fb + 2, 0x0001);                      // red
  // This pixel has x = 479 and y = 271, so a scan that stops one row or one column early loses it.
  m.poke<u16>(fb + (271 * 512 + 479) * 2, 0x7C00);  // the last pixel of the picture
  m.poke<u16>(fb + 480 * 2, 0x7FFF);                // the row's padding: not in the picture
  {
    ScopedEnv off("KESTRIN_GE_PROBE", nullptr);
    EXPECT_EQ(capture_stdout([&] { ge_raster_probe(m.ram, "after list"); }), "");
  }
  // The reset separates the run with the switch unset from the run with it set.
  ge_diag_reset();
  ScopedEnv on("KESTRIN_GE_PROBE", "1");
  // Red and the last pixel make 2. The alpha-only word has no colour bits, and the word at x = 480
  // lies between the picture's edge and the 512-pixel stride.
  EXPECT_EQ(capture_stdout([&] { ge_raster_probe(m.ram, "after list"); }),
            "[gpu] after list: target 04080000 holds 2 non-black pixels\n");
}

TEST_F(GeDiag, EndOfRunReport) {
  // These counters are process-wide, so the test saves them here and puts them back at the end.
  // The checks between are EXPECTs, which do not leave the test early.
  u64 pixels = g_ge_pixels, samples = g_tex_samples, nonzero = g_tex_nonzero;
  u32 prims = g_ge_prim_count;
  g_ge_pixels = 0;
  g_ge_prim_count = 0;
  // With no pixels and no primitives the report stays silent.
  EXPECT_EQ(capture_stdout(ge_raster_report), "");
  g_ge_pixels = 1234;
  g_tex_samples = 50;
  g_tex_nonzero = 7;
  EXPECT_EQ(capture_stdout(ge_raster_report),
            "[gpu] 0 PRIM commands, 1234 pixels written\n[gpu]   50 texture samples, 7 of them non-black\n");
  g_ge_pixels = pixels;
  g_tex_samples = samples;
  g_tex_nonzero = nonzero;
  g_ge_prim_count = prims;
}

// ---- periodic statistics -------------------------------------------------------------------

TEST_F(GeDiag, PeriodicReportPrintsAndStartsANewPeriod) {
  ScopedEnv gestat("SR_GESTAT", "1");
  ScopedEnv snap("SR_FBSNAP", "2");
  ge_raster_reset();
  TempDir dir;
  // Snapshots are written under relative names, so the working directory decides where they land.
  ScopedCwd cwd(dir.path());
  g_ge_stat.tri3d = 12;
  g_ge_stat.cull = 3;
  g_ge_stat.zrange = 9;
  g_ge_stat.fb_addr[0] = 0x04000000;
  g_ge_stat.fb_px[0] = 77;
  // An entry holds address, fails and passes. The first must be printed; the second, with 10 fails
  // against 20 passes, must not be.
  g_ge_atex[0] = {0x08900000, 400, 100};
  g_ge_atex[1] = {0x08A00000, 10, 20};
  cmd(0xD6, 5);
  std::string err = capture_stderr([] { ge_set_frame(60); });
  EXPECT_NE(err.find("GESTAT f=60 wall="), std::string::npos) << err;
  EXPECT_NE(err.find(" tri2d=0 tri3d=12 spr2d=0 spr3d=0 cull=3 near=0 "), std::string::npos) << err;
  EXPECT_NE(err.find("GESTAT+ f=60 blk3d=0 skin=0 bonew=0 deg3d=0 line3d=0 zrange=9 zr=[5,65535] fmt=0 zbp=0x00000000 "
                     "fb=[0x04000000:77 0x00000000:0 0x00000000:0 0x00000000:0]\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("GESTAT* f=60 fog0=0 fogfull=0 texa0=0/"), std::string::npos);
  EXPECT_NE(err.find("ATEX f=60 addr=0x08900000 fail=400 pass=100\n"), std::string::npos);
  EXPECT_EQ(err.find("addr=0x08a00000"), std::string::npos);
  // Printing must also clear the counters, or the next period would include this one.
  EXPECT_EQ(g_ge_stat.tri3d, 0u);
  EXPECT_EQ(g_ge_atex[0].fail, 0u);

  // Not a multiple of 60: nothing; SR_FBSNAP=2: two snapshots, then no more.
  EXPECT_EQ(capture_stderr([] { ge_set_frame(61); }), "");
  capture_stderr([] {
    ge_set_frame(120);
    ge_set_frame(180);
  });
  // The header "P6", "480 272", "255" takes 3 + 8 + 4 = 15 bytes with its line ends, followed by
  // three bytes per pixel.
  EXPECT_EQ(file_size(dir / "snap_f00060.ppm"), 15 + 480 * 272 * 3);
  EXPECT_EQ(file_size(dir / "snap_f00120.ppm"), 15 + 480 * 272 * 3);
  EXPECT_EQ(file_size(dir / "snap_f00180.ppm"), -1);
}

// SR_FBSNAP has no effect by itself: snapshots are taken as part of the periodic report, which
// SR_GESTAT switches on.
TEST_F(GeDiag, NoSnapshotWithoutStatistics) {
  ScopedEnv gestat("SR_GESTAT", nullptr);
  ScopedEnv snap("SR_FBSNAP", "1");
  ge_raster_reset();
  TempDir dir;
  ScopedCwd cwd(dir.path());
  EXPECT_EQ(capture_stderr([] { ge_set_frame(60); }), "");
  EXPECT_EQ(file_size(dir / "snap_f00060.ppm"), -1);
}

// ---- traces --------------------------------------------------------------------------------

GeScreenVertex sv(f32 x, f32 y) { return ge_vertex(x, y, 0xFF00FF00); }

TEST_F(GeDiag, PixwhoTracesTheChosenPixel) {
  ScopedEnv pix("SR_PIXWHO", "10,12");
  ge_raster_reset();
  // The first triangle covers (10,12) because 10 + 12 is less than 40; the second starts at
  // (100,100).
  GeScreenVertex a = sv(0, 0), b = sv(40, 0), c = sv(0, 40), d = sv(100, 100), e = sv(140, 100), f = sv(100, 140);
  std::string err = capture_stderr([&] {
    ge_backend_draw_triangle(&a, &b, &c, 1);
    ge_backend_draw_triangle(&d, &e, &f, 1);  // does not cover the pixel
  });
  EXPECT_EQ(err.rfind("PIXWHO f=0 d=", 0), 0u) << err;
  EXPECT_NE(err.find(" persp=1 clear=0 "), std::string::npos);
  EXPECT_NE(err.find(" vcol=(0,255,0,255) "), std::string::npos);
  EXPECT_NE(err.find(" tri=A(0.0,0.0,0)B(40.0,0.0,0)C(0.0,40.0,0)\n"), std::string::npos);
  EXPECT_EQ(err.find('\n'), err.size() - 1);  // one line

  // In clear mode the sprite is traced in a different form, with the raw clear word and the
  // rectangle in place of the shading values.
  cmd(0xD3, 0x701);
  err = capture_stderr([&] { ge_backend_draw_sprite(&a, &d, 0); });
  EXPECT_EQ(err, "PIXWHO f=0 CLEARSPR mode=0x701 z=0 rect=(0,0)-(100,100) rgba=(0,255,0,255)\n");
}

TEST_F(GeDiag, SpriteTraceHasABudgetPerFrame) {
  ScopedEnv spr("SR_SPRTRACE", "2");
  ge_raster_reset();
  GeScreenVertex a = sv(0, 0), b = sv(8, 8);
  auto lines = [&](int sprites) {
    std::string err = capture_stderr([&] {
      for (int i = 0; i < sprites; ++i) ge_backend_draw_sprite(&a, &b, 0);
    });
    int n = 0;
    // Stepping one character past each match keeps find from returning the same one again.
    for (size_t at = 0; (at = err.find("SPR f=", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ge_set_frame(5);
  EXPECT_EQ(lines(3), 2);
  // The budget of 2 was spent by the previous call in the same frame; moving to frame 6 refills
  // it.
  EXPECT_EQ(lines(1), 0);
  ge_set_frame(6);
  EXPECT_EQ(lines(1), 1);
}

TEST_F(GeDiag, StatisticsTracesOfPixelsAndAlphaFailures) {
  ScopedEnv gestat("SR_GESTAT", "1");
  ge_raster_reset();
  ge_stat_reset();
  GeScreenVertex a = sv(200, 100), b = sv(300, 100), c = sv(200, 200);
  std::string err = capture_stderr([&] { ge_backend_draw_triangle(&a, &b, &c, 1); });
  size_t pxpass = 0;
  for (size_t at = 0; (at = err.find("PXPASS f=", at)) != std::string::npos; ++at) ++pxpass;
  // The triangle covers about 100 * 100 / 2 = 5000 pixels, so six lines show that the trace is
  // limited and does not follow every pixel.
  EXPECT_EQ(pxpass, 6u);
  EXPECT_NE(err.find("PXPASS f=0 xy=(200,100) rgba=(0,255,0,255) fbp=0x04000000 blend=0/000000\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("PXC f=0 rgba=(0,255,0,255) clear=0 in3d=1 "), std::string::npos);

  cmd(0x22, 1);
  // With the alpha test on and its function set to never, the same triangle now goes through the
  // failure trace, which has its own limit of eight lines.
  cmd(0xDB, 0);  // never passes
  err = capture_stderr([&] { ge_backend_draw_triangle(&a, &b, &c, 1); });
  size_t ashade = 0;
  for (size_t at = 0; (at = err.find("ASHADE f=", at)) != std::string::npos; ++at) ++ashade;
  EXPECT_EQ(ashade, 8u);
  EXPECT_NE(err.find("ASHADE f=0 va=255 ta=-1 out_a=255 "), std::string::npos) << err;
}

}  // namespace
