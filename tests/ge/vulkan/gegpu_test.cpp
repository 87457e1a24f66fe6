// The Vulkan GE backend on the CPU device: the GE-to-Vulkan mappings, the draw-state template,
// batching and the submission ring, drawn scenes read back from the render target, the
// present path and shutdown. The validation layer watches every test (the fixture).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "runtime/core/movie_frame.h"
#include "runtime/ge/diag/video_hash.h"
#include "tests/ge/vulkan/gegpu_fixture.h"

namespace {

// ---- mappings (no device needed) --------------------------------------------------------------

TEST(GegpuMapping, BlendFactorsOpsAndDepthFunctions) {
  struct Src {
    u32 ge, fix;
    VkBlendFactor vk;
    u32 flags;
  };
  const Src srcs[] = {
      {0, 0, VK_BLEND_FACTOR_DST_COLOR, 0},
      {1, 0, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, 0},
      {2, 0, VK_BLEND_FACTOR_SRC_ALPHA, 0},
      {3, 0, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, 0},
      {4, 0, VK_BLEND_FACTOR_DST_ALPHA, 0},
      {5, 0, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, 0},
      {6, 0, VK_BLEND_FACTOR_ONE, kGpuFlagDoubleSrcAlpha},
      {7, 0, VK_BLEND_FACTOR_ONE, kGpuFlagInvDoubleSrcAlpha},
      {8, 0, VK_BLEND_FACTOR_DST_ALPHA, 0},
      {9, 0, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA, 0},
      {10, 0x000000, VK_BLEND_FACTOR_ZERO, 0},
      {10, 0xFFFFFF, VK_BLEND_FACTOR_ONE, 0},
      {15, 0x808080, VK_BLEND_FACTOR_CONSTANT_COLOR, 0},
  };
  for (const Src& s : srcs) {
    u32 flags = 0;
    EXPECT_EQ(gpu_src_factor(s.ge, s.fix, &flags), s.vk) << "source " << s.ge;
    EXPECT_EQ(flags, s.flags) << "source " << s.ge;
  }

  struct Dst {
    u32 ge, src, fix_a, fix_b;
    VkBlendFactor vk;
  };
  const Dst dsts[] = {
      {0, 2, 0, 0, VK_BLEND_FACTOR_SRC_COLOR},
      {1, 2, 0, 0, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
      {2, 2, 0, 0, VK_BLEND_FACTOR_SRC_ALPHA},
      {6, 2, 0, 0, VK_BLEND_FACTOR_SRC_ALPHA},
      {3, 2, 0, 0, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
      {7, 2, 0, 0, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
      {8, 2, 0, 0, VK_BLEND_FACTOR_DST_ALPHA},
      {9, 2, 0, 0, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
      {10, 2, 0, 0x000000, VK_BLEND_FACTOR_ZERO},
      {10, 2, 0, 0xFFFFFF, VK_BLEND_FACTOR_ONE},
      {10, 2, 0, 0x808080, VK_BLEND_FACTOR_CONSTANT_COLOR},
      // One constant colour only: a second, different one rounds to all or nothing.
      {10, 10, 0x404040, 0xC0C0C0, VK_BLEND_FACTOR_ONE},
      {10, 10, 0x404040, 0x202020, VK_BLEND_FACTOR_ZERO},
      {10, 10, 0x404040, 0x404040, VK_BLEND_FACTOR_CONSTANT_COLOR},
      {10, 10, 0xFFFFFF, 0x202020, VK_BLEND_FACTOR_CONSTANT_COLOR},
  };
  for (const Dst& d : dsts)
    EXPECT_EQ(gpu_dst_factor(d.ge, d.src, d.fix_a, d.fix_b), d.vk) << "destination " << d.ge << " fix " << d.fix_b;

  const VkBlendOp ops[8] = {VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT,
                            VK_BLEND_OP_MIN, VK_BLEND_OP_MAX,      VK_BLEND_OP_SUBTRACT,
                            VK_BLEND_OP_ADD, VK_BLEND_OP_ADD};
  const VkCompareOp cmp[8] = {
      VK_COMPARE_OP_NEVER, VK_COMPARE_OP_ALWAYS,        VK_COMPARE_OP_EQUAL,   VK_COMPARE_OP_NOT_EQUAL,
      VK_COMPARE_OP_LESS,  VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER, VK_COMPARE_OP_GREATER_OR_EQUAL};
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(gpu_blend_op(i), ops[i]) << "equation " << i;
    EXPECT_EQ(gpu_depth_op(i), cmp[i]) << "depth function " << i;
  }
}

// ---- draw state ---------------------------------------------------------------------------------

class GegpuState : public GpuTest {
 protected:
  GpuBatch get(int transformed = 0, int sprite = 0) {
    GpuBatch b{};
    state_get(transformed, sprite, &b);
    return b;
  }
};

TEST_F(GegpuState, KeysFlagsAndPushConstantsFollowTheGeState) {
  struct Case {
    const char* what;
    void (*set)();
    int transformed, sprite;
    PipelineKey key;
    u32 flags;
    s32 alpha_word;
  };
  const Case cases[] = {
      {"defaults, through mode", [] {}, 0, 0, {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 15}, 0, 1},
      {"transformed: depth range", [] {}, 1, 0, {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 15}, kGpuFlagDepthRange, 1},
      {"red masked only by bit 7",
       [] {
         g_ge.color_mask = 0x00007F | 0x008000;
         g_ge.alpha_mask = 0x80;
       },
       0,
       0,
       {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 1 | 4},
       0,
       1},
      {"clear mode, colour and depth",
       [] {
         g_ge.clear_mode = 1;
         g_ge.clear_word = 0x500;
         g_ge.cull_enable = 1;
         g_ge.tex_enable = 1;
         g_ge.tex_addr = 0x08900000;
         g_ge.alpha_test_enable = 1;
         g_ge.alpha_test = 0xFF8006;
         g_ge.blend_enable = 1;
       },
       1,
       0,
       {0, 0, 0, 0, 0, 1, 1, VK_COMPARE_OP_ALWAYS, 7},
       kGpuFlagClear | kGpuFlagDepthRange,
       1},
      {"clear-mode sprite: no depth range",
       [] {
         g_ge.clear_mode = 1;
         g_ge.clear_word = 0x200;
       },
       1,
       1,
       {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 8},
       kGpuFlagClear,
       1},
      {"culling: triangles only",
       [] { g_ge.cull_enable = 1; },
       0,
       0,
       {0, 0, 0, 0, VK_CULL_MODE_BACK_BIT, 0, 0, VK_COMPARE_OP_ALWAYS, 15},
       0,
       1},
      {"no culling for sprites",
       [] { g_ge.cull_enable = 1; },
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 15},
       0,
       1},
      {"depth test with writes",
       [] {
         g_ge.z_test_enable = 1;
         g_ge.z_func = 6;
       },
       0,
       0,
       {0, 0, 0, 0, 0, 1, 1, VK_COMPARE_OP_GREATER, 15},
       0,
       1},
      {"depth test, write mask set",
       [] {
         g_ge.z_test_enable = 1;
         g_ge.z_func = 4;
         g_ge.z_write_mask = 1;
       },
       0,
       0,
       {0, 0, 0, 0, 0, 1, 0, VK_COMPARE_OP_LESS, 15},
       0,
       1},
      {"blend with double source alpha, absolute difference",
       [] {
         g_ge.blend_enable = 1;
         g_ge.blend_mode = 6 | 3 << 4 | 5 << 8;
       },
       0,
       0,
       {1, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_OP_SUBTRACT, 0, 0, 0,
        VK_COMPARE_OP_ALWAYS, 15},
       kGpuFlagDoubleSrcAlpha,
       1},
      {"alpha test and fog",
       [] {
         g_ge.alpha_test_enable = 1;
         g_ge.alpha_test = 0xF08006;
         g_ge.fog_enable = 1;
       },
       1,
       0,
       {0, 0, 0, 0, 0, 0, 0, VK_COMPARE_OP_ALWAYS, 15},
       kGpuFlagFog | kGpuFlagDepthRange,
       0xF08006},
  };
  for (const Case& c : cases) {
    ge_state_reset();
    g_ge.fb_ptr = kFb;
    g_ge.fb_width = 512;
    g_ge.fb_format = 3;
    c.set();
    touched();
    const GpuBatch b = get(c.transformed, c.sprite);
    EXPECT_EQ(0, std::memcmp(&b.key, &c.key, sizeof c.key)) << c.what;
    EXPECT_EQ(static_cast<u32>(b.pc.cfg[0]) >> 8, c.flags) << c.what;
    EXPECT_EQ(b.pc.cfg[1], c.alpha_word) << c.what;
    EXPECT_EQ(b.pc.cfg[3], 0xFFFF) << c.what;
    EXPECT_EQ(b.set, G.white_set) << c.what;
    EXPECT_EQ(b.sc_w, 480) << c.what;
    EXPECT_EQ(b.sc_h, 272) << c.what;
  }
}

TEST_F(GegpuState, FixedBlendColoursBecomeTheBlendConstants) {
  g_ge.blend_enable = 1;
  g_ge.blend_mode = 10 | 10 << 4;
  g_ge.blend_fix_a = 0x804020;
  g_ge.blend_fix_b = 0xC0C0C0;
  touched();
  GpuBatch b = get();
  EXPECT_EQ(b.key.src, VK_BLEND_FACTOR_CONSTANT_COLOR);
  EXPECT_EQ(b.key.dst, VK_BLEND_FACTOR_ONE);
  EXPECT_FLOAT_EQ(b.blend[0], 0x20 / 255.0f);
  EXPECT_FLOAT_EQ(b.blend[1], 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(b.blend[2], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(b.blend[3], 1.0f);
  // A black source colour leaves the constant to the destination's colour.
  g_ge.blend_fix_a = 0;
  g_ge.blend_fix_b = 0x808080;
  touched();
  b = get();
  EXPECT_EQ(b.key.src, VK_BLEND_FACTOR_ZERO);
  EXPECT_EQ(b.key.dst, VK_BLEND_FACTOR_CONSTANT_COLOR);
  EXPECT_FLOAT_EQ(b.blend[0], 128 / 255.0f);
}

TEST_F(GegpuState, EmptyScissorDropsThePrimitive) {
  g_ge.scissor_x1 = 100;
  g_ge.scissor_x2 = 50;
  touched();
  const GpuBatch b = get();
  EXPECT_EQ(b.sc_w, 0);
  tri(vtx(0, 0), vtx(50, 0), vtx(0, 50));
  EXPECT_EQ(G.nbatch, 0u);
  EXPECT_EQ(G.nverts, 3u);  // written, not drawn
  // The scissor's far corner is cut at the screen.
  g_ge.scissor_x1 = 10;
  g_ge.scissor_x2 = 1000;
  g_ge.scissor_y2 = 1000;
  touched();
  EXPECT_EQ(get().sc_w, 470);
  EXPECT_EQ(get().sc_h, 272);
}

TEST_F(GegpuState, TemplateIsReusedUntilTheStateOrASubmissionChangesIt) {
  GpuBatch a = get();
  const u32 gen = G.tmpl_gen;
  // Same generation: the fast path.
  G.tmpl.pc.cfg[2] = 77;
  EXPECT_EQ(get().pc.cfg[2], 77);
  // A state command writing the same value: the snapshot matches, the template stays.
  touched();
  EXPECT_EQ(get().pc.cfg[2], 77);
  EXPECT_NE(G.tmpl_gen, gen);
  // After a submission the template is built again.
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  submit_pending();
  EXPECT_EQ(get().pc.cfg[2], a.pc.cfg[2]);
}

// ---- batching and the ring ------------------------------------------------------------------

class GegpuBatch : public GpuTest {};

TEST_F(GegpuBatch, EqualStateAndContiguousVerticesMerge) {
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  tri(vtx(10, 0), vtx(10, 10), vtx(0, 10));
  ASSERT_EQ(G.nbatch, 1u);
  EXPECT_EQ(G.batch[0].first, 0u);
  EXPECT_EQ(G.batch[0].count, 6u);
  // A different texture starts a new batch.
  const u32 texel = 0xFF0000FF;
  texture(&texel, 1, 1, 0, 0);
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  ASSERT_EQ(G.nbatch, 2u);
  EXPECT_EQ(G.batch[1].first, 6u);
  EXPECT_NE(G.batch[1].set, G.batch[0].set);
  // So does a different push-constant block (depth range).
  g_ge.tex_enable = 0;
  g_ge.min_z = 5;
  touched();
  sprite(vtx(0, 0), vtx(4, 4));
  sprite(vtx(4, 0), vtx(8, 4));
  ASSERT_EQ(G.nbatch, 3u);
  EXPECT_EQ(G.batch[2].count, 12u);
  // Vertices that do not follow on do not merge, even with equal state.
  G.nverts += 1;
  sprite(vtx(8, 0), vtx(12, 4));
  EXPECT_EQ(G.nbatch, 4u);
  EXPECT_EQ(G.cnt_tri, 3u);
  EXPECT_EQ(G.cnt_spr, 3u);
}

TEST_F(GegpuBatch, FullArraysSubmitFirst) {
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  G.nverts = kGpuMaxVerts - 3;  // a triangle still fits
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  EXPECT_EQ(G.cnt_submit, 0u);
  EXPECT_EQ(G.nverts, kGpuMaxVerts);
  submit_pending();
  const u32 before = G.cnt_submit;
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  G.nverts = kGpuMaxVerts - 2;  // no room for three more
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  EXPECT_EQ(G.cnt_submit, before + 1);
  EXPECT_EQ(G.nverts, 3u);
  // Sprites, lines and points write six vertices.
  G.nverts = kGpuMaxVerts - 6;
  sprite(vtx(0, 0), vtx(4, 4));
  EXPECT_EQ(G.cnt_submit, before + 1);
  G.nverts = kGpuMaxVerts - 5;
  sprite(vtx(0, 0), vtx(4, 4));
  EXPECT_EQ(G.cnt_submit, before + 2);
  // The 4096th batch fits; with 4095 queued the next primitive submits first.
  submit_pending();
  const u32 at = G.cnt_submit;
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  G.nbatch = kGpuMaxBatches - 2;
  G.nverts = 0;
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10), 1);  // a new batch: 4095 queued
  EXPECT_EQ(G.nbatch, kGpuMaxBatches - 1);
  EXPECT_EQ(G.cnt_submit, at);
  G.nbatch = 0;  // the queued records above are not real batches
  G.nverts = 0;
}

TEST_F(GegpuBatch, RingSlotReuseWaitsForTheSubmissionThreeBefore) {
  // Start-up submitted the white texel (submission 1); nothing was waited for yet.
  ASSERT_EQ(G.submit_id, 1u);
  ASSERT_EQ(G.completed_id, 0u);
  u64 waited[6];
  for (u64 n = 2; n <= 7; ++n) {
    ASSERT_EQ(cmd_begin(), 1);
    waited[n - 2] = G.completed_id;
    EXPECT_EQ(G.cmd, G.ring[n % kGpuRing].cmd);
    ASSERT_EQ(cmd_submit(), 1);
    EXPECT_EQ(G.submit_id, n);
  }
  // Submissions 2 and 3 wait for nothing; 4 for 1, 5 for 2, 6 for 3, 7 for 4, and no further.
  const u64 expect[6] = {0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(waited[i], expect[i]) << "submission " << i + 2;
  EXPECT_EQ(gpu_wait_id(100), 1);  // beyond the last: the last
  EXPECT_EQ(G.completed_id, 7u);

  // SR_GPU_SERIAL waits for each submission at once.
  gegpu_batch_reset_switches();
  ScopedEnv serial{"SR_GPU_SERIAL", "1"};
  ASSERT_EQ(cmd_begin(), 1);
  ASSERT_EQ(cmd_submit(), 1);
  EXPECT_EQ(G.completed_id, G.submit_id);
  gegpu_batch_reset_switches();
}

TEST_F(GegpuBatch, FlushReasonsAndTheSubmitLog) {
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  gegpu_flush("listend");
  EXPECT_EQ(G.nbatch, 1u);  // a list end leaves batches queued
  G.log = 1;
  const std::string said = capture_stderr([] { gegpu_flush(nullptr); });
  EXPECT_EQ(said, "GEGPU submit #1 batches=1 verts=3 tgt=0x00000000/512 fmt=3\n");
  EXPECT_EQ(G.nbatch, 0u);
  const std::string stats = capture_stderr([] { stats_print(); });
  EXPECT_EQ(stats.rfind("GEGPU stats: submits=1 tris=1 spr=0 lines=0 ", 0), 0u) << stats;
  EXPECT_NE(stats.find("\nGEGPU rback: clut=0/0rows xfersrc=0/0rows rtt=0/0rows reacq=0/0rows present=0/0rows\n"),
            std::string::npos)
      << stats;
}

TEST_F(GegpuBatch, PipelinesAreCachedByKeyUpToTheLimit) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(8, 8, 0xFF0000FF));
  submit_pending();
  ASSERT_EQ(G.pipe_n, 1);
  sprite(vtx(8, 0, 0xFF0000FF), vtx(16, 8, 0xFF0000FF));  // the same key: the cached pipeline
  submit_pending();
  EXPECT_EQ(G.pipe_n, 1);
  // With the cache full a new key is never drawn; known keys still are.
  const int real = G.pipe_n;
  for (int i = real; i < kGpuMaxPipes; ++i) {
    G.pipes[i] = G.pipes[0];
    G.pipes[i].key.mask = 0x10;  // no real key has this bit
  }
  G.pipe_n = kGpuMaxPipes;
  g_ge.blend_enable = 1;
  g_ge.blend_mode = 2 | 3 << 4;
  touched();
  sprite(vtx(16, 0, 0xFF00FF00), vtx(24, 8, 0xFF00FF00));
  g_ge.blend_enable = 0;
  touched();
  sprite(vtx(24, 0, 0xFF00FF00), vtx(32, 8, 0xFF00FF00));
  submit_pending();
  EXPECT_EQ(G.pipe_n, kGpuMaxPipes);
  G.pipe_n = real;  // the copies are not pipelines of their own
  read_back();
  EXPECT_EQ(px(20, 4), 0u);
  EXPECT_EQ(px(28, 4), 0xFF00FF00u);
}

TEST_F(GpuTest, SafePresentsReadBackAndTheTraceHashesTheVisiblePicture) {
  TempDir dir;
  const std::string path = dir / "hash.csv";
  ScopedEnv safe{"SR_GPU_SAFE", "1"};
  ScopedEnv trace{"KESTRIN_TEST_VIDEO_HASH", path.c_str()};
  video_hash_reset();          // the switch is read anew
  m.poke<u32>(0x08B906A4, 7);  // the game's movie frame counter, as the game patches read it
  movie_frame_count_set([](u8* ram) { return load<u32>(ram, 0x08B906A4); });
  // A 16-bit framebuffer of stride 512: 272 rows of 960 bytes are hashed.
  g_ge.fb_format = 1;
  touched();
  sprite(vtx(0, 0, 0xFF0000FF), vtx(480, 272, 0xFF0000FF));
  m.poke<u16>(kVramBase + kFb + 500 * 2, 0x1234);  // beyond pixel 480: not hashed, not read back
  ASSERT_EQ(gegpu_share_frame(kVramBase | kFb, 1, 512, nullptr), 1);
  EXPECT_EQ(G.cnt_rb[kRbPresent], 1u);
  EXPECT_EQ(m.peek<u16>(kVramBase + kFb), 0x801F);  // read back before the present
  u32 h = 0x811C9DC5u;
  for (u32 y = 0; y < 272; ++y)
    for (u32 i = 0; i < 960; ++i) {
      h ^= m.peek<u8>(kVramBase + kFb + y * 1024 + i);
      h *= 16777619u;
    }
  char want[64];
  std::snprintf(want, sizeof want, "sequence,movie_frame,buffer,pixel_hash\n1,7,0,%08x\n", h);
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char got[128] = {};
  const size_t n = std::fread(got, 1, sizeof got - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(got, n), want);
  EXPECT_EQ(m.peek<u16>(kVramBase + kFb + 500 * 2), 0x1234);
  video_hash_reset();
}

// ---- scenes -----------------------------------------------------------------------------------
// Pictures drawn by the backend and read back into guest memory, checked against the GE's
// rules pixel by pixel (tolerance: 1 per channel where colours are interpolated or blended).

class GegpuScene : public GpuTest {};

TEST_F(GegpuScene, FlatAndGouraudTriangles) {
  g_ge.shade_model = 0;
  touched();
  tri(vtx(10, 10, 0xFF0000FF), vtx(100, 10, 0xFF00FF00), vtx(10, 100, 0xFFFF0000));
  g_ge.shade_model = 1;
  touched();
  // Red rising from 0 at x 200 to 255 at x 456 over rows 120-130.
  quad(200, 120, 456, 130, 0xFF000000, 0xFF0000FF, 0xFF000000, 0xFF0000FF);
  read_back();
  EXPECT_EQ(px(20, 20), 0xFFFF0000u);  // the third vertex's colour everywhere
  EXPECT_EQ(px(60, 40), 0xFFFF0000u);
  EXPECT_EQ(px(90, 90), 0u);  // outside
  EXPECT_EQ(px(9, 20), 0u);
  for (u32 x : {200u, 264u, 328u, 392u, 455u}) {
    const u32 red = static_cast<u32>((x - 200 + 0.5) * 255.0 / 256.0 + 0.5);
    EXPECT_TRUE(near_rgba(px(x, 125), 0xFF000000u | red, 1)) << "x " << x;
  }
  EXPECT_EQ(px(456, 125), 0u);
}

TEST_F(GegpuScene, TexturedSpritesWithEachFilter) {
  // 4 x 4 texels, texel (i, j) = red 40 i + 10, green 40 j + 10.
  u32 texels[16];
  for (u32 j = 0; j < 4; ++j)
    for (u32 i = 0; i < 4; ++i) texels[j * 4 + i] = 0xFF000000u | (40 * j + 10) << 8 | (40 * i + 10);
  texture(texels, 4, 4, 3 | 0x100, 0);  // replace with texture alpha, nearest
  sprite(vtx(0, 0, 0xFFFFFFFF, 0, 0, 0), vtx(4, 4, 0xFFFFFFFF, 0, 4, 4));
  // Twice the size: pixel k samples texel k / 2, between texels on odd pixels.
  sprite(vtx(10, 0, 0xFFFFFFFF, 0, 0, 0), vtx(18, 8, 0xFFFFFFFF, 0, 4, 4));
  g_ge.tex_filter = 1;  // linear
  touched();
  sprite(vtx(20, 0, 0xFFFFFFFF, 0, 0, 0), vtx(28, 8, 0xFFFFFFFF, 0, 4, 4));
  // Given right to left: mirrored.
  g_ge.tex_filter = 0;
  touched();
  sprite(vtx(34, 0, 0xFFFFFFFF, 0, 4, 0), vtx(30, 4, 0xFFFFFFFF, 0, 0, 4));
  read_back();
  for (u32 j = 0; j < 4; ++j)
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(px(i, j), texels[j * 4 + i]) << i << "," << j;
  EXPECT_EQ(px(4, 0), 0u);
  EXPECT_EQ(px(12, 2), texels[1 * 4 + 1]);  // k = 2: texel 1
  EXPECT_EQ(px(20, 0), texels[0]);
  EXPECT_TRUE(near_rgba(px(21, 0), 0xFF000000u | 10 << 8 | 30, 1));    // halfway between texels 0 and 1
  EXPECT_TRUE(near_rgba(px(23, 3), 0xFF000000u | 70 << 8 | 70, 1));    // (1.5, 1.5)
  EXPECT_TRUE(near_rgba(px(27, 7), 0xFF000000u | 130 << 8 | 130, 1));  // clamped to the last texel
  // Right to left: pixel k samples u 1 + k, clamped to 4 texels.
  EXPECT_EQ(px(30, 0), texels[1]);
  EXPECT_EQ(px(32, 0), texels[3]);
}

TEST_F(GegpuScene, TextureFunctionsModulateAndDoubling) {
  const u32 texel = 0x80C86432;         // red 0x32, green 0x64, blue 0xC8, alpha 0x80
  texture(&texel, 1, 1, 0 | 0x100, 0);  // modulate, texture alpha
  sprite(vtx(0, 0, 0xFF808080), vtx(4, 4, 0xFF808080, 0, 1, 1));
  g_ge.tex_func = 0x10000;  // modulate, doubled, vertex alpha
  touched();
  sprite(vtx(10, 0, 0xFFFFFFFF), vtx(14, 4, 0xFFFFFFFF, 0, 1, 1));
  g_ge.tex_func = 1;  // decal without texture alpha: the texel, vertex alpha
  touched();
  sprite(vtx(20, 0, 0x40112233), vtx(24, 4, 0x40112233, 0, 1, 1));
  read_back();
  auto mod = [](u32 v, u32 t) { return static_cast<u32>(v * t / 255.0f); };
  EXPECT_TRUE(
      near_rgba(px(1, 1), mod(0xFF, 0x80) << 24 | mod(0x80, 0xC8) << 16 | mod(0x80, 0x64) << 8 | mod(0x80, 0x32), 1));
  EXPECT_TRUE(near_rgba(px(11, 1), 0xFF000000u | 0xFF << 16 | 0xC8 << 8 | 0x64, 1));  // 2 x 0xC8 clamps
  EXPECT_EQ(px(21, 1), 0x40C86432u);
}

TEST_F(GegpuScene, AlphaTestBlendModesAndClearMode) {
  // A red background, then green at alpha 128 blended over it: source alpha, one minus.
  sprite(vtx(0, 0, 0xFF0000FF), vtx(64, 8, 0xFF0000FF));
  g_ge.blend_enable = 1;
  g_ge.blend_mode = 2 | 3 << 4;
  touched();
  sprite(vtx(0, 0, 0x8000FF00), vtx(8, 8, 0x8000FF00));
  // Additive with fixed colours: one x source + one x destination.
  g_ge.blend_mode = 10 | 10 << 4;
  g_ge.blend_fix_a = 0xFFFFFF;
  g_ge.blend_fix_b = 0xFFFFFF;
  touched();
  sprite(vtx(8, 0, 0xFF400000), vtx(16, 8, 0xFF400000));
  // Reverse subtract: destination - source.
  g_ge.blend_mode = 10 | 10 << 4 | 2 << 8;
  touched();
  sprite(vtx(16, 0, 0xFF000040), vtx(24, 8, 0xFF000040));
  // Double source alpha: the colour is scaled by 2a in the shader, then added (source 6, destination fixed 0).
  g_ge.blend_mode = 6 | 10 << 4;
  g_ge.blend_fix_b = 0;
  touched();
  sprite(vtx(24, 0, 0x40FF0000), vtx(32, 8, 0x40FF0000));
  g_ge.blend_enable = 0;
  // Alpha test greater than 0x80: alpha 0x80 is discarded, 0x81 passes.
  g_ge.alpha_test_enable = 1;
  g_ge.alpha_test = 0xFF8006;
  touched();
  sprite(vtx(32, 0, 0x80FFFFFF), vtx(40, 8, 0x80FFFFFF));
  sprite(vtx(40, 0, 0x81FFFFFF), vtx(48, 8, 0x81FFFFFF));
  // Clear mode ignores the alpha test and writes colour only where asked.
  g_ge.clear_mode = 1;
  g_ge.clear_word = 0x100;
  touched();
  sprite(vtx(48, 0, 0x00123456), vtx(56, 8, 0x00123456));
  read_back();
  EXPECT_TRUE(near_rgba(px(4, 4), 0xFF00807F, 1));
  EXPECT_EQ(px(12, 4), 0xFF4000FFu);
  EXPECT_EQ(px(20, 4), 0xFF0000BFu);
  EXPECT_TRUE(near_rgba(px(28, 4), 0xFF800000u, 1));  // blue 255 x 2 x 0x40 / 255; alpha ONE + ONE clamps
  EXPECT_EQ(px(36, 4), 0xFF0000FFu);
  EXPECT_EQ(px(44, 4), 0x81FFFFFFu);
  EXPECT_EQ(px(52, 4), 0xFF123456u);  // colour written, alpha kept
}

TEST_F(GegpuScene, DepthTestAndDepthRange) {
  g_ge.z_test_enable = 1;
  g_ge.z_func = 7;  // greater or equal; the depth buffer starts at 0
  touched();
  sprite(vtx(0, 0, 0xFF0000FF, 1000), vtx(16, 16, 0xFF0000FF, 1000));
  sprite(vtx(0, 0, 0xFF00FF00, 500), vtx(8, 16, 0xFF00FF00, 500));     // behind: rejected
  sprite(vtx(8, 0, 0xFFFF0000, 2000), vtx(16, 16, 0xFFFF0000, 2000));  // in front
  // Writes off: a later equal-depth draw still passes, but leaves the buffer as it was.
  g_ge.z_write_mask = 1;
  touched();
  sprite(vtx(0, 8, 0xFFFFFFFF, 3000), vtx(4, 16, 0xFFFFFFFF, 3000));
  g_ge.z_write_mask = 0;
  touched();
  sprite(vtx(0, 12, 0xFF00FFFF, 1500), vtx(4, 16, 0xFF00FFFF, 1500));
  // The depth range of transformed primitives: 100 to 200 keeps z 150 and drops z 250.
  g_ge.z_test_enable = 0;
  g_ge.min_z = 100;
  g_ge.max_z = 200;
  touched();
  tri(vtx(20, 0, 0xFFFFFF00, 150), vtx(30, 0, 0xFFFFFF00, 150), vtx(20, 10, 0xFFFFFF00, 150), 1);
  tri(vtx(40, 0, 0xFFFFFF00, 250), vtx(50, 0, 0xFFFFFF00, 250), vtx(40, 10, 0xFFFFFF00, 250), 1);
  read_back();
  EXPECT_EQ(px(4, 4), 0xFF0000FFu);
  EXPECT_EQ(px(12, 4), 0xFFFF0000u);
  EXPECT_EQ(px(2, 9), 0xFFFFFFFFu);
  EXPECT_EQ(px(2, 13), 0xFF00FFFFu);
  EXPECT_EQ(px(22, 2), 0xFFFFFF00u);
  EXPECT_EQ(px(42, 2), 0u);
}

TEST_F(GegpuScene, FogSpritesLinesAndPoints) {
  g_ge.fog_enable = 1;
  g_ge.fog_color = 0xFF0000;  // blue
  touched();
  // Transformed: fog 0.25 leaves a quarter of the colour.
  tri(vtx(0, 0, 0xFF0000FF, 0, 0, 0, 1, 0.25f), vtx(20, 0, 0xFF0000FF, 0, 0, 0, 1, 0.25f),
      vtx(0, 20, 0xFF0000FF, 0, 0, 0, 1, 0.25f), 1);
  // Through mode: no fog.
  tri(vtx(30, 0, 0xFF0000FF, 0, 0, 0, 1, 0.25f), vtx(50, 0, 0xFF0000FF, 0, 0, 0, 1, 0.25f),
      vtx(30, 20, 0xFF0000FF, 0, 0, 0, 1, 0.25f), 0);
  g_ge.fog_enable = 0;
  touched();
  // A sprite covers whole pixels from the floor of each corner: x 10-12, y 30-34.
  sprite(vtx(10.7f, 30.2f, 0xFF00FF00), vtx(13.9f, 35.0f, 0xFF00FF00));
  // A horizontal line from (10, 50) to (20, 50) covers pixels 10 to 20 of row 50.
  line(vtx(10, 50), vtx(20, 50));
  // A zero-length line draws one pixel; so does a point.
  line(vtx(60, 60, 0xFF00FFFF), vtx(60, 60, 0xFF00FFFF));
  point(vtx(5.9f, 67.2f, 0xFFFF00FF));
  read_back();
  EXPECT_TRUE(near_rgba(px(3, 3), 0xFFBF0040u, 1));
  EXPECT_EQ(px(33, 3), 0xFF0000FFu);
  EXPECT_EQ(px(10, 30), 0xFF00FF00u);
  EXPECT_EQ(px(12, 34), 0xFF00FF00u);
  EXPECT_EQ(px(13, 34), 0u);
  EXPECT_EQ(px(12, 35), 0u);
  EXPECT_EQ(px(9, 30), 0u);
  for (u32 x = 10; x <= 20; ++x) EXPECT_EQ(px(x, 50), 0xFFFFFFFFu) << x;
  EXPECT_EQ(px(21, 50), 0u);
  EXPECT_EQ(px(15, 49), 0u);
  EXPECT_EQ(px(15, 51), 0u);
  EXPECT_EQ(px(60, 60), 0xFF00FFFFu);
  EXPECT_EQ(px(61, 60), 0u);
  EXPECT_EQ(px(5, 67), 0xFFFF00FFu);
  EXPECT_EQ(px(6, 67), 0u);
  EXPECT_EQ(G.cnt_line, 3u);
}

TEST_F(GegpuScene, SixteenBitTargetsRoundTripThroughGuestMemory) {
  // Each 16-bit framebuffer: the existing picture is uploaded, drawn over, and read back. A row
  // of one-pixel columns in eleven colours (every lane of a group of eight and some beyond)
  // comes back packed into the format, each channel's top bits.
  const struct {
    u32 format;
    u32 (*pack)(u32 r, u32 g, u32 b);
  } formats[] = {
      {0, [](u32 r, u32 g, u32 b) { return (r >> 3) | (g >> 2) << 5 | (b >> 3) << 11; }},
      {1, [](u32 r, u32 g, u32 b) { return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10; }},
      {2, [](u32 r, u32 g, u32 b) { return (r >> 4) | (g >> 4) << 4 | (b >> 4) << 8; }},
  };
  const u32 colours[] = {0xFF4080FF, 0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000,
                         0xFF123456, 0xFF87C3E1, 0xFF080808, 0xFFF7F7F7, 0xFF10A0F0};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    g_ge.fb_format = f.format;
    g_ge.fb_width = 480;
    touched();
    m.poke<u16>(kVramBase + kFb + (100 * 480 + 100) * 2, 0x7FFF);
    sprite(vtx(0, 0, 0xFF4080FF), vtx(8, 8, 0xFF4080FF));
    for (u32 x = 0; x < std::size(colours); ++x)
      sprite(vtx(static_cast<f32>(x), 20, colours[x]), vtx(static_cast<f32>(x + 1), 21, colours[x]));
    gegpu_flush(nullptr);
    RenderTarget* t = target_containing(kFb);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stride, 480u);
    EXPECT_EQ(t->format, f.format);
    ASSERT_EQ(target_readback_rows(t, 0, 272), 1);
    // The colour bits only: alpha is the target's stencil.
    const u16 colour_bits = f.format == 0 ? 0xFFFF : f.format == 1 ? 0x7FFF : 0x0FFF;
    EXPECT_EQ(m.peek<u16>(kVramBase + kFb + (100 * 480 + 100) * 2) & colour_bits, 0x7FFF & colour_bits);
    EXPECT_EQ(m.peek<u16>(kVramBase + kFb + (4 * 480 + 4) * 2) & colour_bits, f.pack(0xFF, 0x80, 0x40));
    for (u32 x = 0; x < std::size(colours); ++x) {
      const u32 c = colours[x];
      EXPECT_EQ(m.peek<u16>(kVramBase + kFb + (20 * 480 + x) * 2) & colour_bits,
                f.pack(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF))
          << x;
    }
    EXPECT_EQ(m.peek<u16>(kVramBase + kFb + (20 * 480 + std::size(colours)) * 2), 0);
  }
  // The framebuffer pointer change makes a second target; the first stays.
  g_ge.fb_ptr = 0x88000;
  g_ge.fb_format = 3;
  g_ge.fb_width = 512;
  touched();
  sprite(vtx(0, 0, 0xFF00FF00), vtx(8, 8, 0xFF00FF00));
  gegpu_flush(nullptr);
  EXPECT_EQ(target_containing(0x88000)->format, 3u);
  EXPECT_EQ(target_containing(kFb)->format, 2u);
}

// ---- present and shutdown ----------------------------------------------------------------------

TEST_F(GpuTest, PresentTakesValidTargetsOnly) {
  sprite(vtx(0, 0, 0xFF0000FF), vtx(8, 8, 0xFF0000FF));
  EXPECT_EQ(ge_backend()->share_frame, gegpu_share_frame);
  // The target that holds the framebuffer is handed over as the frame's picture.
  GeFramePicture picture{};
  EXPECT_EQ(gegpu_share_frame(kVramBase | kFb, 3, 512, &picture), 1);
  EXPECT_EQ(picture.image, reinterpret_cast<void*>(target_containing(kFb)->image));
  EXPECT_EQ(picture.width, static_cast<s32>(480 * target_containing(kFb)->scale));
  EXPECT_EQ(G.nbatch, 0u);
  EXPECT_EQ(target_containing(kFb)->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  EXPECT_EQ(gegpu_share_frame(kVramBase | kFb, 1, 512, nullptr), -1);      // another format
  EXPECT_EQ(gegpu_share_frame(kVramBase | 0x88000, 3, 512, nullptr), -1);  // no target
  // A CPU write into the target sends presents to guest memory until it is drawn again.
  ge_backend_note_write(kVramBase | kFb | 0x100, 1);
  EXPECT_EQ(gegpu_share_frame(kVramBase | kFb, 3, 512, nullptr), -1);
  sprite(vtx(0, 0, 0xFF0000FF), vtx(8, 8, 0xFF0000FF));
  EXPECT_EQ(gegpu_share_frame(kVramBase | kFb, 3, 512, nullptr), 1);
  EXPECT_EQ(G.cnt_present_gpu, 2u);
  EXPECT_EQ(G.cnt_present_cpu, 3u);
  // Drawing after a present moves the image back into the pass.
  sprite(vtx(8, 0, 0xFF00FF00), vtx(16, 8, 0xFF00FF00));
  read_back();
  EXPECT_EQ(px(4, 4), 0xFF0000FFu);
  EXPECT_EQ(px(12, 4), 0xFF00FF00u);
}

TEST_F(GpuTest, ShutdownSubmitsQueuedBatchesOnce) {
  tri(vtx(0, 0), vtx(10, 0), vtx(0, 10));
  gpu_stop();
  EXPECT_EQ(gegpu_active(), 0);
  EXPECT_TRUE(ge_backend_is_software());
  gegpu_shutdown();  // nothing
  // Uninstalled hooks refuse primitives, so the rasteriser draws them.
  const GeScreenVertex a = vtx(0, 0);
  EXPECT_EQ(hook_tri(&a, &a, &a, 0), 0);
  EXPECT_EQ(gegpu_share_frame(kVramBase, 3, 512, nullptr), -1);
}

TEST(GegpuStart, NoPresenterLeavesTheSoftwareRasteriser) {
  ge_backend_use(nullptr);
  const std::string said = capture_stderr([] { EXPECT_EQ(gegpu_init(), 0); });
  EXPECT_EQ(said, "gegpu: presenter has no Vulkan device\n");
  EXPECT_TRUE(ge_backend_is_software());
  EXPECT_EQ(ge_backend_share_frame(kVramBase, 3, 512, nullptr), -1);
}

}  // namespace

namespace {

// The watch is real: the layer is loaded and a misuse reaches the test's log.
TEST(GegpuStart, ValidationLayerReportsMisuse) {
  const TestVk& t = test_vk();
  if (!t.vk.device) GTEST_SKIP() << t.why;
  ASSERT_TRUE(t.validated) << "VK_LAYER_KHRONOS_validation is not installed (scripts/setup.sh installs it)";
  test_vk_take_log();
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = 0;  // must be greater than 0
  bci.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  VkBuffer buf = VK_NULL_HANDLE;
  if (vkCreateBuffer(t.vk.device, &bci, nullptr, &buf) == VK_SUCCESS && buf) vkDestroyBuffer(t.vk.device, buf, nullptr);
  EXPECT_NE(test_vk_take_log().find("[vk error]"), std::string::npos);
}

}  // namespace
