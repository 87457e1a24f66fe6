// The GE state of the moment as the backend's draw state: the pipeline key, scissor, blend
// constants, push constants and texture descriptor, kept as a template and rebuilt only when
// the GE state feeding it changed or a submission happened.
#include <cstring>
#include <initializer_list>

#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/ge/vulkan/gegpu_texture.h"

namespace {

// Turns the GE registers into one GpuBatch template that state_get copies out for a primitive. Two
// checks avoid rebuilding: first the generation numbers, then a word-by-word comparison of the
// registers the template depends on. Only when both fail does build run, choosing the target first
// and then filling in scissor, pipeline key, shader flags and texture. The blend helpers work
// together because Vulkan offers a single constant colour for both factors. The template, its
// snapshot and its stamps live in the shared globals, and state_forget drops them.
Gegpu& G = g_gegpu;

// A fixed blend colour as Vulkan sees it: 0 black, 1 white, 2 any other colour.
int fixed_kind(u32 rgb) {
  rgb &= 0xFFFFFF;
  return rgb == 0 ? 0 : rgb == 0xFFFFFF ? 1 : 2;
}

// Red is the low byte: 0x336699 gives 0.6, 0.4, 0.2. The top byte is ignored and the caller
// supplies the fourth component.
void set_rgb(f32* out, u32 rgb, f32 fourth) {
  out[0] = static_cast<f32>(rgb & 0xFF) / 255.0f;
  out[1] = static_cast<f32>((rgb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<f32>((rgb >> 16) & 0xFF) / 255.0f;
  out[3] = fourth;
}

// The GE state the template is built from, as a list of words.
int snapshot(int transformed, int sprite, u32* s) {
  const GeState& g = *G.ge;
  int n = 0;
  // A register that build starts to read must be added here, or a change to it alone would leave a
  // stale template. The flush generation must stay last, since state_get rewrites the final word.
  // The list has 44 words; the arrays receiving it hold 64.
  for (u32 v : {g.clear_mode,
                g.clear_word,
                g.blend_enable,
                g.blend_mode,
                g.blend_fix_a,
                g.blend_fix_b,
                g.color_mask,
                g.alpha_mask,
                g.scissor_x1,
                g.scissor_y1,
                g.scissor_x2,
                g.scissor_y2,
                g.z_test_enable,
                g.z_write_mask,
                g.cull_enable,
                g.z_func,
                g.min_z,
                g.max_z,
                g.front_face,
                g.tex_enable,
                g.tex_addr,
                g.tex_bufw,
                g.tex_format,
                g.tex_wrap,
                g.tex_func,
                g.tex_env,
                g.tex_filter,
                g.tex_width,
                g.tex_height,
                g.tex_swizzle,
                g.clut_mode,
                g.clut_loads,
                g.alpha_test_enable,
                g.alpha_test,
                g.fog_enable,
                g.fog_color,
                g.fb_ptr,
                g.fb_width,
                g.fb_format,
                g.z_ptr,
                g.z_width,
                static_cast<u32>(transformed),
                static_cast<u32>(sprite),
                G.flushgen})
    s[n++] = v;
  return n;
}

void build(int transformed, int sprite) {
  const GeState& g = *G.ge;
  GpuBatch& t = G.tmpl;
  // Comes before anything is filled in, because it may submit pending work and the texture step
  // below depends on the render targets.
  begin_target();
  t = GpuBatch{};

  const s32 x1 = static_cast<s32>(g.scissor_x1), y1 = static_cast<s32>(g.scissor_y1);
  // The far edges are inclusive and cut to the screen, hence the + 1 below: 10 to 19 is a width of
  // 10.
  const s32 x2 = static_cast<s32>(g.scissor_x2) > kGeScreenW - 1 ? kGeScreenW - 1 : static_cast<s32>(g.scissor_x2);
  const s32 y2 = static_cast<s32>(g.scissor_y2) > kGeScreenH - 1 ? kGeScreenH - 1 : static_cast<s32>(g.scissor_y2);
  if (x2 < x1 || y2 < y1) return;  // all zero: the primitive is dropped when queued
  t.sc_x = x1;
  t.sc_y = y1;
  t.sc_w = x2 - x1 + 1;
  t.sc_h = y2 - y1 + 1;

  const bool clear = g.clear_mode != 0;
  u32 flags = 0;
  if (clear) {
    const u32 c = g.clear_word;
    // In clear mode the clear word picks what is written: bit 8 colour, bit 9 alpha, bit 10 depth.
    // 0x500 gives mask 7 with depth on.
    t.key.mask = static_cast<u8>(((c >> 8) & 1 ? 7 : 0) | ((c >> 9) & 1 ? 8 : 0));
    // Vulkan writes no depth while the depth test is disabled, so a depth clear enables the test
    // too and lets it always pass.
    t.key.ztest = t.key.zwrite = static_cast<u8>((c >> 10) & 1);
    t.key.zop = VK_COMPARE_OP_ALWAYS;
    t.blend[3] = 1.0f;
    flags |= kGpuFlagClear;
  } else {
    // A set GE mask bit protects a bit of the pixel, but Vulkan masks whole channels, so the top
    // bit of each channel's mask decides. A colour mask of 0x00FF00 with alpha open gives 13, all
    // but green; 0x7F still writes red.
    t.key.mask = static_cast<u8>((g.color_mask & 0x80 ? 0 : 1) | (g.color_mask & 0x8000 ? 0 : 2) |
                                 (g.color_mask & 0x800000 ? 0 : 4) | (g.alpha_mask & 0x80 ? 0 : 8));
    t.blend[3] = 1.0f;
    if (g.blend_enable) {
      // Source factor, destination factor and equation are packed from the low bits up: 0x32 is
      // source alpha, one minus source alpha, add.
      const u32 src = g.blend_mode & 15, dst = (g.blend_mode >> 4) & 15;
      t.key.blend = 1;
      t.key.src = static_cast<u8>(gpu_src_factor(src, g.blend_fix_a, &flags));
      t.key.dst = static_cast<u8>(gpu_dst_factor(dst, src, g.blend_fix_a, g.blend_fix_b));
      t.key.op = static_cast<u8>(gpu_blend_op((g.blend_mode >> 8) & 7));
      // The source gets the one constant when it uses a fixed colour other than black or white,
      // since those two become ZERO and ONE. Otherwise the constant is free for the destination.
      // This choice must match the test in gpu_dst_factor.
      const u32 fix = src >= 10 && fixed_kind(g.blend_fix_a) == 2 ? g.blend_fix_a : g.blend_fix_b;
      set_rgb(t.blend, fix, 1.0f);
    }
    t.key.ztest = g.z_test_enable ? 1 : 0;
    if (g.z_test_enable) {
      t.key.zwrite = g.z_write_mask == 0 ? 1 : 0;
      t.key.zop = static_cast<u8>(gpu_depth_op(g.z_func));
    } else {
      t.key.zwrite = 0;
      t.key.zop = VK_COMPARE_OP_ALWAYS;
    }
  }
  t.key.cull = static_cast<u8>(!sprite && !clear && g.cull_enable ? VK_CULL_MODE_BACK_BIT : VK_CULL_MODE_NONE);

  const bool textured = !clear && g.tex_enable && g.tex_addr != 0;
  if (textured) {
    flags |= kGpuFlagTextured;
    if (g.tex_func & 0x100) flags |= kGpuFlagTexAlpha;
    if (g.tex_func & 0x10000) flags |= kGpuFlagDouble;
    // Nearest sampling needs both filter bits clear; one set bit is enough to leave the flag off.
    if ((g.tex_filter & 0x101) == 0) flags |= kGpuFlagNearest;
  }
  if (transformed && !clear && g.fog_enable) flags |= kGpuFlagFog;
  if (transformed && !(sprite && clear)) flags |= kGpuFlagDepthRange;

  t.pc.cfg[1] = g.alpha_test_enable && !clear ? static_cast<s32>(g.alpha_test & 0xFFFFFF) : 1;
  t.pc.cfg[2] = static_cast<s32>(g.min_z & 0xFFFF);
  t.pc.cfg[3] = static_cast<s32>(g.max_z & 0xFFFF);
  set_rgb(t.pc.texenv, g.tex_env, 0.0f);
  set_rgb(t.pc.fogcol, g.fog_color, 0.0f);
  // The divisor is 1 for untextured draws, and the white texture below keeps a descriptor set in
  // place for them.
  t.pc.texsize[0] = t.pc.texsize[1] = 1.0f;
  t.set = G.white_set;

  if (textured) {
    t.pc.texsize[0] = static_cast<f32>(g.tex_width);
    t.pc.texsize[1] = static_cast<f32>(g.tex_height);
    // A texture inside a render target is sampled from the target itself where it can be;
    // otherwise the target was read back and the texture cache takes it from guest memory.
    if (!target_texture(&t)) {
      f32 off_u = 0.0f, off_v = 0.0f;
      const u64 t0 = g_prof_on ? ge_prof_now_tk() : 0;
      t.set = tex_get_inner(&off_u, &off_v);
      if (g_prof_on) g_prof_tex_tk += ge_prof_now_tk() - t0;
      // Sprites leave the texel offset at zero even when the cache returns one.
      if (!sprite) {
        t.pc.texsize[2] = off_u;
        t.pc.texsize[3] = off_v;
      }
    }
  }
  // Written last, because the blend and texture steps above add flags. Textured (1) with texture
  // alpha (2) and function 0 gives 0x300.
  t.pc.cfg[0] = static_cast<s32>(flags << 8 | (g.tex_func & 7));
}

}  // namespace

// Vulkan has no doubled source alpha factor, so 6 and 7 return ONE and set a flag that leaves the
// multiplication to the shader. The flag is ORed in, keeping those already set. Values 10 to 15
// all mean the fixed colour.
VkBlendFactor gpu_src_factor(u32 ge_src, u32 fix_a, u32* flags) {
  switch (ge_src & 15) {
    case 0: return VK_BLEND_FACTOR_DST_COLOR;
    case 1: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case 2: return VK_BLEND_FACTOR_SRC_ALPHA;
    case 3: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case 4: return VK_BLEND_FACTOR_DST_ALPHA;
    case 5: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case 6: *flags |= kGpuFlagDoubleSrcAlpha; return VK_BLEND_FACTOR_ONE;
    case 7: *flags |= kGpuFlagInvDoubleSrcAlpha; return VK_BLEND_FACTOR_ONE;
    case 8: return VK_BLEND_FACTOR_DST_ALPHA;
    case 9: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    default: {
      const int k = fixed_kind(fix_a);
      return k == 0 ? VK_BLEND_FACTOR_ZERO : k == 1 ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_CONSTANT_COLOR;
    }
  }
}

VkBlendFactor gpu_dst_factor(u32 ge_dst, u32 ge_src, u32 fix_a, u32 fix_b) {
  switch (ge_dst & 15) {
    case 0: return VK_BLEND_FACTOR_SRC_COLOR;
    case 1: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case 2:
    case 6: return VK_BLEND_FACTOR_SRC_ALPHA;
    case 3:
    case 7: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case 4:
    case 8: return VK_BLEND_FACTOR_DST_ALPHA;
    case 5:
    case 9: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    default: {
      const int k = fixed_kind(fix_b);
      if (k == 0) return VK_BLEND_FACTOR_ZERO;
      if (k == 1) return VK_BLEND_FACTOR_ONE;
      // Only one constant colour exists: when the source already uses another one, the
      // destination's colour is rounded to all or nothing.
      if ((ge_src & 15) >= 10 && fixed_kind(fix_a) == 2 && (fix_a & 0xFFFFFF) != (fix_b & 0xFFFFFF)) {
        // The threshold is an average of 128 per channel: with fix_a 0x404040, a fix_b of 0x808080
        // sums to 384 and gives ONE, while 0x7F8080 gives ZERO.
        const u32 sum = (fix_b & 0xFF) + ((fix_b >> 8) & 0xFF) + ((fix_b >> 16) & 0xFF);
        return sum >= 384 ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ZERO;
      }
      return VK_BLEND_FACTOR_CONSTANT_COLOR;
    }
  }
}

// MIN and MAX ignore the blend factors in Vulkan. Equations 0, 6 and 7 add.
VkBlendOp gpu_blend_op(u32 equation) {
  switch (equation & 7) {
    case 1: return VK_BLEND_OP_SUBTRACT;
    case 2: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case 3: return VK_BLEND_OP_MIN;
    case 4: return VK_BLEND_OP_MAX;
    case 5: return VK_BLEND_OP_SUBTRACT;  // absolute difference has no Vulkan op
    default: return VK_BLEND_OP_ADD;
  }
}

VkCompareOp gpu_depth_op(u32 ge_func) {
  static const VkCompareOp k_ops[8] = {
      VK_COMPARE_OP_NEVER, VK_COMPARE_OP_ALWAYS,        VK_COMPARE_OP_EQUAL,   VK_COMPARE_OP_NOT_EQUAL,
      VK_COMPARE_OP_LESS,  VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER, VK_COMPARE_OP_GREATER_OR_EQUAL};
  return k_ops[ge_func & 7];
}

// Clearing the valid flag defeats both checks in state_get, so the next primitive builds afresh.
void state_forget() {
  G.tmpl_ok = 0;
  G.snapst_n = 0;
}

void state_get(int transformed, int sprite, GpuBatch* out) {
  if (G.tmpl_ok && G.tmpl_gen == g_ge_state_gen && G.tmpl_persp == transformed && G.tmpl_sprite == sprite &&
      G.tmpl_flushgen == G.flushgen) {
    *out = G.tmpl;
    return;
  }
  u32 snap[64];
  const int n = snapshot(transformed, sprite, snap);
  // Reached when a generation or the primitive kind differs. If the listed words are still equal,
  // the template is kept and only its stamps are renewed.
  if (!(G.tmpl_ok && n == G.snapst_n && !std::memcmp(snap, G.snapst, n * sizeof(u32)))) {
    build(transformed, sprite);
    std::memcpy(G.snapst, snap, n * sizeof(u32));
    G.snapst_n = n;
    // begin_target may have submitted, which moves the flush generation: the snapshot keeps
    // the generation it was built under so that the next primitive rebuilds once.
  }
  G.tmpl_ok = 1;
  G.tmpl_gen = g_ge_state_gen;
  G.tmpl_persp = transformed;
  G.tmpl_sprite = sprite;
  G.tmpl_flushgen = G.flushgen;
  // Replaces the snapshot's last word with the generation as it stands after build. If build moved
  // it from 7 to 8, both stamps hold 8, and the next call with nothing else changed returns early.
  G.snapst[n - 1] = G.flushgen;
  *out = G.tmpl;
}
