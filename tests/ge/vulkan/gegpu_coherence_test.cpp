// Render targets kept coherent with guest video memory: the backend's pictures, read back
// after every step, are compared with the software rasteriser's for the same steps; block
// transfers both ways, render to texture and the internal resolution scale.
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/host/gfx_settings.h"
#include "tests/ge/vulkan/gegpu_fixture.h"

namespace {

constexpr u32 kFb2 = 0x88000;  // a second framebuffer
constexpr u32 kRam = 0x08A00000;

class GegpuCoherence : public GpuTest {
 protected:
  void TearDown() override {
    if (g_gfx.res_scale != 1) {
      g_gfx.res_scale = 1;
      gfx_settings_touch();
    }
    GpuTest::TearDown();
  }
  // Zeroes video memory.
  void wipe() { std::memset(m.ram + kVramBase, 0, 0x200000); }
  // Submits and reads every target back whole.
  static void read_all() {
    gegpu_flush(nullptr);
    for (RenderTarget& t : G.tgts) {
      if (t.in_use) { ASSERT_EQ(target_readback_rows(&t, 0, kGpuTargetH), 1); }
    }
  }
  // The visible 480 x 272 of an 8888 framebuffer.
  std::vector<u32> frame(u32 offset) const {
    std::vector<u32> out;
    for (u32 y = 0; y < 272; ++y)
      for (u32 x = 0; x < 480; ++x) out.push_back(m.peek<u32>(kVramBase + offset + (y * 512 + x) * 4));
    return out;
  }
  static void use_fb(u32 offset) {
    g_ge.fb_ptr = offset;
    touched();
  }
  // A texture taken from video memory at `offset` (8888, 512 wide), nearest.
  static void texture_at(u32 address) {
    g_ge.tex_enable = 1;
    g_ge.tex_addr = address;
    g_ge.tex_format = kTex8888;
    g_ge.tex_width = 512;
    g_ge.tex_height = 512;
    g_ge.tex_bufw = 512;
    g_ge.tex_func = 3 | 0x100;
    g_ge.tex_filter = 0;
    g_ge.tex_wrap = 0x101;
    touched();
  }
  static void untextured() {
    g_ge.tex_enable = 0;
    touched();
  }
  // Pixels of a and b further apart than tol in any channel.
  static int far_pixels(const std::vector<u32>& a, const std::vector<u32>& b, int tol) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += near_rgba(a[i], b[i], tol) ? 0 : 1;
    return n;
  }
  void cpu_write(u32 offset, u32 x0, u32 y0, u32 w, u32 h, u32 colour) {
    for (u32 y = y0; y < y0 + h; ++y)
      for (u32 x = x0; x < x0 + w; ++x) m.poke<u32>(kVramBase + offset + (y * 512 + x) * 4, colour);
    ge_backend_note_write(kVramBase + offset + (y0 * 512 + x0) * 4, ((h - 1) * 512 + w) * 4);
  }
};

// The steps of a frame the game could make: drawing, CPU writes into the framebuffer, and
// sampling it back as a texture, both from the framebuffer being drawn and from another.
TEST_F(GegpuCoherence, DrawCpuWriteAndSampleMatchTheSoftwareRasteriser) {
  const std::vector<std::function<void()>> steps = {
      [&] {
        sprite(vtx(0, 0, 0xFF202020), vtx(480, 272, 0xFF202020));
        sprite(vtx(10, 10, 0xFF0000FF), vtx(70, 50, 0xFF0000FF));
        g_ge.shade_model = 1;
        touched();
        quad(100, 20, 228, 84, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF);
      },
      [&] {
        cpu_write(kFb, 300, 50, 40, 10, 0xFF123456);
        sprite(vtx(320, 40, 0x80FFFF00), vtx(360, 70, 0x80FFFF00));
      },
      [&] {
        // The framebuffer samples itself (a copy of it): the corner goes to (200, 150).
        texture_at(kVramBase | kFb);
        sprite(vtx(200, 150, 0xFFFFFFFF, 0, 0, 0), vtx(264, 214, 0xFFFFFFFF, 0, 64, 64));
        sprite(vtx(280, 150, 0xFFFFFFFF, 0, 290, 30), vtx(340, 200, 0xFFFFFFFF, 0, 350, 80));
        untextured();
      },
      [&] {
        // Another framebuffer takes its picture from the first one.
        use_fb(kFb2);
        sprite(vtx(0, 0, 0xFF000000), vtx(480, 272, 0xFF000000));
        texture_at(kVramBase | kFb);
        sprite(vtx(20, 20, 0xFFFFFFFF, 0, 100, 20), vtx(148, 84, 0xFFFFFFFF, 0, 228, 84));
        untextured();
        use_fb(kFb);
        sprite(vtx(0, 200, 0xFF00FFFF), vtx(30, 230, 0xFF00FFFF));
      },
  };
  std::vector<std::vector<u32>> gpu[2];
  for (const auto& step : steps) {
    step();
    read_all();
    gpu[0].push_back(frame(kFb));
    gpu[1].push_back(frame(kFb2));
  }
  EXPECT_EQ(G.cnt_rtt, 2u);   // one per draw state
  EXPECT_EQ(G.cnt_snap, 1u);  // the second sprite reused the copy
  EXPECT_EQ(G.cnt_rb[kRbRtt], 0u);
  EXPECT_GE(G.cnt_upload, 3u);  // two new targets and the one the CPU wrote into
  EXPECT_EQ(G.cnt_dirty, 1u);

  gpu_stop();
  wipe();
  ge_state_reset();
  ge_texture_reset();
  g_ge.fb_ptr = kFb;
  g_ge.fb_width = 512;
  g_ge.fb_format = 3;
  g_ge.z_ptr = kZb;
  g_ge.z_width = 512;
  touched();
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i]();
    EXPECT_EQ(far_pixels(gpu[0][i], frame(kFb), 1), 0) << "step " << i;
    EXPECT_EQ(far_pixels(gpu[1][i], frame(kFb2), 1), 0) << "step " << i;
  }
  EXPECT_EQ(frame(kFb)[(150 * 480) + 200], 0xFF202020u);
  EXPECT_EQ(frame(kFb)[(160 * 480) + 210], 0xFF0000FFu);
}

TEST_F(GegpuCoherence, TextureFormatMismatchReadsBackForTheCache) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(16, 16, 0xFF0000FF));
  texture_at(kVramBase | kFb);
  g_ge.tex_format = kTex5650;  // not the target's format
  touched();
  sprite(vtx(100, 0), vtx(108, 8));
  EXPECT_EQ(G.cnt_rb[kRbRtt], 1u);
  EXPECT_EQ(G.cnt_snap, 0u);
}

TEST_F(GegpuCoherence, BlockTransfersOnTheGpuAndByTheCpu) {
  // Two targets; a VRAM-to-VRAM transfer of 8888 pixels goes GPU to GPU.
  sprite(vtx(0, 0, 0xFF0000FF), vtx(32, 16, 0xFF0000FF));
  sprite(vtx(8, 4, 0xFF00FF00), vtx(12, 8, 0xFF00FF00));
  use_fb(kFb2);
  sprite(vtx(0, 0, 0xFF000000), vtx(480, 272, 0xFF000000));
  auto xfer = [](u32 src, u32 src_w, u32 dst, u32 dst_w, u32 sx, u32 sy, u32 dx, u32 dy, u32 w, u32 h) {
    g_ge.xfer_src = src & 0xFFFFFF;
    g_ge.xfer_src_w = src_w | ((src >> 24) << 16);
    g_ge.xfer_dst = dst & 0xFFFFFF;
    g_ge.xfer_dst_w = dst_w | ((dst >> 24) << 16);
    g_ge.xfer_src_pos = sx | sy << 10;
    g_ge.xfer_dst_pos = dx | dy << 10;
    g_ge.xfer_size = (w - 1) | (h - 1) << 10;
    ge_block_transfer(1);
  };
  xfer(kVramBase | kFb, 512, kVramBase | kFb2, 512, 4, 2, 100, 50, 16, 8);
  EXPECT_EQ(G.cnt_xferblit, 1u);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + (50 * 512 + 100) * 4), 0u);  // guest copy not written
  RenderTarget* dst = target_containing(kFb2);
  ASSERT_NE(dst, nullptr);
  EXPECT_EQ(dst->dirty_first, 0u);  // drawn whole before
  // A range read-back brings the rows back.
  gegpu_flush(nullptr);
  target_readback_range(dst, kFb2 + (50 * 512) * 4, 8 * 512 * 4);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + (50 * 512 + 100) * 4), 0xFF0000FFu);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + (52 * 512 + 104) * 4), 0xFF00FF00u);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + (50 * 512 + 116) * 4), 0xFF000000u);

  // VRAM to RAM: the CPU copies after reading the source rows back.
  const u32 before = G.cnt_rb[kRbXferSrc];
  xfer(kVramBase | kFb, 512, kRam, 64, 0, 0, 0, 0, 16, 8);
  EXPECT_EQ(G.cnt_xferblit, 1u);
  EXPECT_EQ(G.cnt_rb[kRbXferSrc], before + 1);
  EXPECT_EQ(m.peek<u32>(kRam + (6 * 64 + 10) * 4), 0xFF00FF00u);
  EXPECT_EQ(m.peek<u32>(kRam), 0xFF0000FFu);

  // RAM to VRAM: the CPU writes the framebuffer, which invalidates its target; the next
  // drawing uploads it again.
  for (u32 i = 0; i < 64 * 8; ++i) m.poke<u32>(kRam + i * 4, 0xFFABCDEF);
  const u32 dirty = G.cnt_dirty;
  xfer(kRam, 64, kVramBase | kFb, 512, 0, 0, 200, 100, 8, 4);
  EXPECT_EQ(G.cnt_dirty, dirty + 1);
  EXPECT_FALSE(target_containing(kFb)->valid);
  use_fb(kFb);
  sprite(vtx(0, 0, 0xFFFFFFFF), vtx(2, 2, 0xFFFFFFFF));
  read_back();
  EXPECT_EQ(px(200, 100), 0xFFABCDEFu);
  EXPECT_EQ(px(207, 103), 0xFFABCDEFu);
  EXPECT_EQ(px(10, 6), 0xFF00FF00u);  // the earlier GPU picture was read back before the copy

  // Refusals: the same target, a stride that is not the target's, a pixel size that is not
  // the format's, and a rectangle past the target's edge.
  const u32 blits = G.cnt_xferblit;
  xfer(kVramBase | kFb, 512, kVramBase | kFb, 512, 0, 0, 40, 0, 4, 4);
  xfer(kVramBase | kFb, 256, kVramBase | kFb2, 512, 0, 0, 0, 0, 4, 4);
  xfer(kVramBase | kFb, 512, kVramBase | kFb2, 512, 500, 0, 0, 0, 16, 4);
  g_ge.xfer_src = kFb;
  g_ge.xfer_src_w = 512 | 4 << 16;
  g_ge.xfer_dst = kFb2;
  g_ge.xfer_dst_w = 512 | 4 << 16;
  g_ge.xfer_src_pos = g_ge.xfer_dst_pos = 0;
  g_ge.xfer_size = 3 | 3 << 10;
  EXPECT_EQ(hook_xfer(0), 0);  // 2-byte pixels into an 8888 target
  EXPECT_EQ(G.cnt_xferblit, blits);
}

TEST_F(GegpuCoherence, PaletteLoadsReadDrawnRowsBack) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(16, 1, 0xFF0000FF));
  g_ge.clut_addr = kVramBase | kFb;
  ge_load_clut(2);  // 64 bytes
  u32 first;
  std::memcpy(&first, g_ge.clut + 60, 4);
  EXPECT_EQ(first, 0xFF0000FFu);
  EXPECT_EQ(G.cnt_rb[kRbClut], 1u);
  EXPECT_EQ(G.cnt_rb_rows[kRbClut], 1u);
}

TEST_F(GegpuCoherence, ReadingBackATargetQueuedDrawsSampleKeepsThemValid) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(16, 1, 0xFF0000FF));
  use_fb(kFb2);
  texture_at(kVramBase | kFb);
  sprite(vtx(0, 0, 0xFFFFFFFF, 0, 0, 0), vtx(16, 1, 0xFFFFFFFF, 0, 16, 1));
  g_ge.clut_addr = kVramBase | kFb;
  ge_load_clut(2);  // reads the first target back while the second's draw samples it
  read_all();
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + 4 * 4), 0xFF0000FFu);
}

TEST_F(GegpuCoherence, PresentingATargetQueuedDrawsSampleKeepsThemValid) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(16, 1, 0xFF0000FF));
  use_fb(kFb2);
  texture_at(kVramBase | kFb);
  sprite(vtx(0, 0, 0xFFFFFFFF, 0, 0, 0), vtx(16, 1, 0xFFFFFFFF, 0, 16, 1));
  // Presenting the first target moves it out of the sampled layout while the second's draw
  // samples it.
  EXPECT_EQ(gegpu_share_frame(kVramBase | kFb, 3, 512, nullptr), 1);
  read_all();
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb2 + 4 * 4), 0xFF0000FFu);
}

TEST_F(GegpuCoherence, RangeReadBacksReadOnlyDirtyVisibleRows) {
  g_ge.scissor_y1 = 10;
  g_ge.scissor_y2 = 19;
  touched();
  sprite(vtx(0, 10, 0xFF0000FF), vtx(480, 20, 0xFF0000FF));
  gegpu_flush(nullptr);
  RenderTarget* t = target_containing(kFb);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dirty_first, 10u);
  EXPECT_EQ(t->dirty_end, 20u);
  const u32 skips = G.cnt_readback_skip;
  target_readback_range(t, kFb + (12 * 512 + 480) * 4, 32 * 4);  // pixels 480-511 only
  target_readback_range(t, kFb + 100 * 512 * 4, 512 * 4);        // a row nothing drew
  EXPECT_EQ(G.cnt_readback_skip, skips + 2);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb + (12 * 512) * 4), 0u);
  target_readback_range(t, kFb + (12 * 512 + 3) * 4, 4);
  EXPECT_EQ(G.cnt_readback_rows, 1u);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb + (12 * 512 + 3) * 4), 0xFF0000FFu);
  EXPECT_EQ(m.peek<u32>(kVramBase + kFb + (14 * 512 + 3) * 4), 0u);  // another row
  ASSERT_EQ(target_readback_rows(t, 0, 272), 1);
  target_readback_range(t, kFb + (14 * 512) * 4, 4);  // after the full read-back
  EXPECT_EQ(G.cnt_readback_skip, skips + 3);
}

TEST_F(GegpuCoherence, TargetsNearTheEndOfVideoMemoryStayInside) {
  // A 512-wide 8888 framebuffer 64 KiB before the end would reach 0x78000 bytes past it.
  const u32 off = 0x1F0000;
  m.poke<u32>(kVramBase + 0x200000, 0x5A5A5A5A);
  m.poke<u32>(kVramBase + off, 0xFF00FF00);
  use_fb(off);
  sprite(vtx(0, 0, 0xFF0000FF), vtx(480, 272, 0xFF0000FF));
  gegpu_flush(nullptr);
  RenderTarget* t = target_containing(off);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(target_readback_rows(t, 0, 272), 1);
  EXPECT_EQ(m.peek<u32>(kVramBase + off), 0xFF0000FFu);
  EXPECT_EQ(m.peek<u32>(kVramBase + 0x200000), 0x5A5A5A5Au);  // past video memory: untouched
}

TEST_F(GegpuCoherence, ResolutionScaleTwoDownsamplesToTheSamePicture) {
  cpu_write(kFb, 0, 0, 480, 272, 0xFF101010);
  m.poke<u32>(kVramBase + kFb + (200 * 512 + 300) * 4, 0xFF00FFFF);
  g_gfx.res_scale = 2;
  gfx_settings_touch();
  sprite(vtx(10, 10, 0xFF0000FF), vtx(50, 30, 0xFF0000FF));
  sprite(vtx(20, 20, 0x8000FF00), vtx(40, 60, 0x8000FF00));
  u32 texels[16];
  for (u32 i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 8 | (255 - i * 16);
  texture(texels, 4, 4, 3 | 0x100, 0);
  sprite(vtx(100, 100, 0xFFFFFFFF, 0, 0, 0), vtx(104, 104, 0xFFFFFFFF, 0, 4, 4));
  RenderTarget* t = target_containing(kFb);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->scale, 2u);
  EXPECT_NE(t->inter, VK_NULL_HANDLE);
  read_back();
  const std::vector<u32> scaled = frame(kFb);
  EXPECT_EQ(px(300, 200), 0xFF00FFFFu);  // uploaded, widened and averaged back
  EXPECT_EQ(px(12, 12), 0xFF0000FFu);
  EXPECT_EQ(px(103, 101), texels[1 * 4 + 3]);

  // Back to scale 1: every target is read back and made again at the new scale.
  g_gfx.res_scale = 1;
  gfx_settings_touch();
  g_ge.tex_enable = 0;
  touched();
  sprite(vtx(470, 0, 0xFFFFFFFF), vtx(480, 4, 0xFFFFFFFF));
  EXPECT_EQ(target_containing(kFb)->scale, 1u);
  EXPECT_EQ(target_containing(kFb)->inter, VK_NULL_HANDLE);
  read_back();
  EXPECT_EQ(px(12, 12), 0xFF0000FFu);

  // The software rasteriser's picture of the same steps.
  gpu_stop();
  std::vector<u32> sw;
  wipe();
  cpu_write(kFb, 0, 0, 480, 272, 0xFF101010);
  m.poke<u32>(kVramBase + kFb + (200 * 512 + 300) * 4, 0xFF00FFFF);
  g_ge.tex_enable = 0;
  touched();
  sprite(vtx(10, 10, 0xFF0000FF), vtx(50, 30, 0xFF0000FF));
  sprite(vtx(20, 20, 0x8000FF00), vtx(40, 60, 0x8000FF00));
  texture(texels, 4, 4, 3 | 0x100, 0);
  sprite(vtx(100, 100, 0xFFFFFFFF, 0, 0, 0), vtx(104, 104, 0xFFFFFFFF, 0, 4, 4));
  EXPECT_EQ(far_pixels(scaled, frame(kFb), 1), 0);
}

}  // namespace
