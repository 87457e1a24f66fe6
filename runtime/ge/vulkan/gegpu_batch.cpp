// The backend's table (ge_backend_vulkan) and its primitive operations: every primitive becomes triangles of GpuVertex records in the
// staging array and joins a draw batch; the batches are drawn into the current render target
// in one render pass per submission. All GPU work goes through the three-slot ring.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/ge/vulkan/gegpu_texture.h"
#include "runtime/platform/switches.h"

namespace {

Gegpu& G = g_gegpu;

// Switches read once: -1 not read yet.
int s_serial = -1;  // SR_GPU_SERIAL
int s_nocull = -1;  // SR_NOCULL

f32 snap16(f32 p) { return std::floor(p * 16.0f + 0.375f) / 16.0f; }

u8 clamp8(s32 c) { return static_cast<u8>(c < 0 ? 0 : c > 255 ? 255 : c); }

void set_colour(GpuVertex* v, const GeScreenVertex& s) {
  v->r = clamp8(s.r);
  v->g = clamp8(s.g);
  v->b = clamp8(s.b);
  v->a = clamp8(s.a);
}

// Everything of `s` but the position and the colour, with the current texel bounds.
void set_attrs(GpuVertex* v, const GeScreenVertex& s) {
  v->z = s.z;
  v->rw = s.q;
  v->u = s.u;
  v->v = s.v;
  v->fog = s.fog;
  // hook_sprite narrows these bounds for its own six vertices and opens them to +-1e30 again
  // afterwards.
  v->ulo = G.ulo;
  v->vlo = G.vlo;
  v->uhi = G.uhi;
  v->vhi = G.vhi;
}

// The common entry of the four hooks; false when the primitive is not to be written.
bool begin_prim(int transformed, int sprite, u32 room, GpuBatch* state) {
  state_get(transformed, sprite, state);
  // Lines and points also pass sprite = 1, so the switch affects triangles only.
  if (!sprite) {
    if (ge_env_once(s_nocull, Switch::SR_NOCULL)) state->key.cull = VK_CULL_MODE_NONE;
  }
  // The hooks answer a false result with 1, meaning handled with nothing drawn; they return 0 only
  // while the backend is not ready.
  if (!begin_target()) return false;
  // Submits before the primitive is written, so its vertices are not split between submissions and
  // append still finds a free batch. Submission resets G.nverts, which is why the hooks take their
  // vertex pointer only after this call.
  if (G.nverts > kGpuMaxVerts - room || G.nbatch >= kGpuMaxBatches - 1) submit_pending();
  return true;
}

}  // namespace

// The Vulkan backend: it batches primitives per submission itself, and leaves the register
// file's derived state to its state cache (gegpu_state.cpp), which is keyed on the generation.
const GeBackend ge_backend_vulkan = {
    .draw_triangle = hook_tri,
    .draw_sprite = hook_sprite,
    .draw_line = hook_line,
    .draw_point = hook_point,
    .begin_batch = nullptr,
    .end_batch = nullptr,
    .drain_queue = nullptr,
    .drain_for_read = nullptr,
    .reset_state = nullptr,
    .transfer_block = hook_xfer,
    .note_write = hook_vram_dirty,
    .flush_work = gegpu_flush,
    .share_frame = gegpu_share_frame,
};

// The next use of each switch reads it again.
void gegpu_batch_reset_switches() {
  s_serial = -1;
  s_nocull = -1;
}

int hook_tri(const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c, int transformed) {
  if (!G.ready) return 0;
  GpuBatch state;
  if (!begin_prim(transformed, 0, 3, &state)) return 1;
  GpuVertex* v = G.vstage + G.nverts;
  const GeScreenVertex* src[3] = {a, b, c};
  // With flat shading, and in clear mode, the whole triangle takes the colour of its last vertex.
  const bool gouraud = G.ge->shade_model != 0 && !G.ge->clear_mode;
  for (int i = 0; i < 3; ++i) {
    v[i].x = snap16(src[i]->x);
    v[i].y = snap16(src[i]->y);
    set_attrs(&v[i], *src[i]);
    set_colour(&v[i], gouraud ? *src[i] : *c);
  }
  const u32 first = G.nverts;
  G.nverts += 3;
  append(state, first, 3);
  ++G.cnt_tri;
  return 1;
}

// Turns two opposite corners into an axis-aligned quad of two triangles. Depth, fog and colour
// come from b alone.
int hook_sprite(const GeScreenVertex* a, const GeScreenVertex* b, int transformed) {
  if (!G.ready) return 0;
  GpuBatch state;
  if (!begin_prim(transformed, 1, 6, &state)) return 1;
  f32 ax = a->x, ay = a->y;
  // A NaN corner takes the other corner's value, which leaves no extent on that axis. The negated
  // comparisons below then drop the sprite, and would also do so if both corners were NaN. Nothing
  // is queued, because G.nverts has not moved yet.
  if (std::isnan(ax)) ax = b->x;
  if (std::isnan(ay)) ay = b->y;
  const f32 x0 = std::floor(std::fmin(ax, b->x)), x1 = std::floor(std::fmax(ax, b->x));
  const f32 y0 = std::floor(std::fmin(ay, b->y)), y1 = std::floor(std::fmax(ay, b->y));
  if (!(x1 > x0) || !(y1 > y0)) return 1;

  f32 au = a->u, av = a->v, bu = b->u, bv = b->v;
  if (transformed) {
    // Transformed sprites carry u and v multiplied by q, so they are divided here; a zero q counts
    // as 1.
    const f32 aq = a->q == 0.0f ? 1.0f : a->q, bq = b->q == 0.0f ? 1.0f : b->q;
    au /= aq;
    av /= aq;
    bu /= bq;
    bv /= bq;
  }
  // Per axis: the low-side and high-side texel values and the step per pixel, so that the
  // centre of pixel k samples L + k d and the last pixel R - d.
  auto axis = [](f32 pa, f32 pb, f32 ta, f32 tb, f32 extent, f32* L, f32* R, f32* d) {
    // Corners given in reverse order mirror the texture. For pixels 0 to 10 and texels 0 to 10,
    // the normal case has d = 1 and samples 0 to 9; the mirrored one has d = -1, L = 9 and R = -1,
    // and samples 9 down to 0.
    if (pa <= pb) {
      *d = (tb - ta) / extent;
      *L = ta;
      *R = tb;
    } else {
      *d = (ta - tb) / extent;
      *L = tb + *d;
      *R = ta + *d;
    }
  };
  f32 Lu, Ru, du, Lv, Rv, dv;
  axis(ax, b->x, au, bu, x1 - x0, &Lu, &Ru, &du);
  axis(ay, b->y, av, bv, y1 - y0, &Lv, &Rv, &dv);
  // The bounds are the first and last texel values sampled, 0 and 9 in the example above, and must
  // be set before set_attrs copies them.
  G.ulo = std::fmin(Lu, Ru - du);
  G.uhi = std::fmax(Lu, Ru - du);
  G.vlo = std::fmin(Lv, Rv - dv);
  G.vhi = std::fmax(Lv, Rv - dv);

  // Vertices lie on pixel edges but sampling happens at centres, so the values move back by half a
  // step. With L = 0 and d = 1 the left edge gets -0.5 and the first centre gets 0.
  const f32 ul = Lu - du / 2, ur = Ru - du / 2, vt = Lv - dv / 2, vb = Rv - dv / 2;
  const f32 corner[6][4] = {{x0, y0, ul, vt}, {x1, y0, ur, vt}, {x0, y1, ul, vb},
                            {x1, y0, ur, vt}, {x1, y1, ur, vb}, {x0, y1, ul, vb}};
  GpuVertex* v = G.vstage + G.nverts;
  for (int i = 0; i < 6; ++i) {
    set_attrs(&v[i], *b);
    v[i].x = corner[i][0];
    v[i].y = corner[i][1];
    v[i].u = corner[i][2];
    v[i].v = corner[i][3];
    // Overrides the q copied from b: u and v are already divided, so they must interpolate
    // linearly.
    v[i].rw = 1.0f;
    set_colour(&v[i], *b);
  }
  G.ulo = G.vlo = -1e30f;
  G.uhi = G.vhi = 1e30f;
  const u32 first = G.nverts;
  G.nverts += 6;
  append(state, first, 6);
  ++G.cnt_spr;
  return 1;
}

// Draws the line as a quad one pixel wide, turned along its direction.
int hook_line(const GeScreenVertex* a, const GeScreenVertex* b, int transformed) {
  if (!G.ready) return 0;
  GpuBatch state;
  if (!begin_prim(transformed, 1, 6, &state)) return 1;
  f32 dx = b->x - a->x, dy = b->y - a->y;
  const f32 len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction; taking the x axis makes it a one-pixel square.
  if (len < 1e-6f) {
    dx = 1.0f;
    dy = 0.0f;
  } else {
    dx /= len;
    dy /= len;
  }
  const f32 ex = -dy * 0.5f, ey = dx * 0.5f;  // half-width normal
  const f32 tx = dx * 0.5f, ty = dy * 0.5f;   // half-step along the line
  // The 0.5 moves to pixel centres, and the half step at both ends covers the end pixels: a line
  // from (2, 5) to (6, 5) fills x 2 to 7 and y 5 to 6, five pixels.
  const f32 sx = a->x + 0.5f - tx, sy = a->y + 0.5f - ty;
  const f32 fx = b->x + 0.5f + tx, fy = b->y + 0.5f + ty;
  // (s - e), (s + e), (f - e) and (s + e), (f + e), (f - e).
  const f32 pos[6][2] = {{sx - ex, sy - ey}, {sx + ex, sy + ey}, {fx - ex, fy - ey},
                         {sx + ex, sy + ey}, {fx + ex, fy + ey}, {fx - ex, fy - ey}};
  // Says for each entry of pos whether it belongs to the start, so the two arrays must keep the
  // same order. Flat lines take b's colour at both ends.
  const bool at_s[6] = {true, true, false, true, false, false};
  const bool gouraud = G.ge->shade_model != 0;
  GpuVertex* v = G.vstage + G.nverts;
  for (int i = 0; i < 6; ++i) {
    const GeScreenVertex& from = at_s[i] ? *a : *b;
    set_attrs(&v[i], from);
    v[i].x = snap16(pos[i][0]);
    v[i].y = snap16(pos[i][1]);
    set_colour(&v[i], at_s[i] && gouraud ? *a : *b);
  }
  const u32 first = G.nverts;
  G.nverts += 6;
  append(state, first, 6);
  ++G.cnt_line;
  return 1;
}

int hook_point(const GeScreenVertex* a, int transformed) {
  if (!G.ready) return 0;
  GpuBatch state;
  if (!begin_prim(transformed, 1, 6, &state)) return 1;
  // Covers the single pixel that contains the point; it is counted with the lines.
  const f32 x = std::floor(a->x), y = std::floor(a->y);
  const f32 pos[6][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  GpuVertex* v = G.vstage + G.nverts;
  for (int i = 0; i < 6; ++i) {
    set_attrs(&v[i], *a);
    v[i].x = pos[i][0];
    v[i].y = pos[i][1];
    set_colour(&v[i], *a);
  }
  const u32 first = G.nverts;
  G.nverts += 6;
  append(state, first, 6);
  ++G.cnt_line;
  return 1;
}

// Extends the last batch when the vertices follow on directly and the state is identical;
// otherwise it opens a new one. Only the last batch is compared, which keeps the drawing order.
void append(const GpuBatch& state, u32 first, u32 count) {
  // The vertices stay in the staging array without a batch. The gap they leave also stops the next
  // primitive from joining the batch before them.
  if (state.sc_w <= 0) return;
  if (G.nbatch) {
    GpuBatch& last = G.batch[G.nbatch - 1];
    // Key, blend and constants are compared byte by byte, so a difference in padding bytes also
    // splits the batch, which costs a draw call but does not change the picture.
    if (last.first + last.count == first && !std::memcmp(&last.key, &state.key, sizeof state.key) &&
        last.sc_x == state.sc_x && last.sc_y == state.sc_y && last.sc_w == state.sc_w && last.sc_h == state.sc_h &&
        !std::memcmp(last.blend, state.blend, sizeof state.blend) &&
        !std::memcmp(&last.pc, &state.pc, sizeof state.pc) && last.set == state.set) {
      last.count += count;
      return;
    }
  }
  if (G.nbatch >= kGpuMaxBatches) return;  // callers submit before this can happen
  GpuBatch& b = G.batch[G.nbatch++];
  b = state;
  b.first = first;
  b.count = count;
}

// Draws the queued batches into the current target. The queue is emptied at the end in any case:
// without a target, or when recording or submitting fails, the queued primitives are discarded.
void submit_pending() {
  RenderTarget* t = G.cur;
  if (G.nbatch && t && t->fb && cmd_begin()) {
    VkCommandBuffer cmd = G.cmd;
    // Uses the vertex region of the submission about to be made. The copy must follow cmd_begin,
    // which waits for the earlier submission that used the same region. With three slots,
    // submit_id 4 leads to region 5 % 3 = 2.
    G.voff = ((G.submit_id + 1) % kGpuRing) * kGpuVertRegion;
    std::memcpy(G.vmap + G.voff, G.vstage, static_cast<size_t>(G.nverts) * sizeof(GpuVertex));
    // The layout changes are recorded ahead of the render pass, which expects its attachments in
    // these layouts.
    to_layout(cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    to_layout(cmd, t->depth->image, VK_IMAGE_ASPECT_DEPTH_BIT, &t->depth->layout,
              VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    const u32 s = t->scale;
    VkRenderPassBeginInfo rbi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rbi.renderPass = G.rp;
    rbi.framebuffer = t->fb;
    rbi.renderArea = {{0, 0}, {kGpuTargetW * s, kGpuTargetH * s}};
    vkCmdBeginRenderPass(cmd, &rbi, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport vp{0.0f, 0.0f, static_cast<f32>(kGpuTargetW * s), static_cast<f32>(kGpuTargetH * s), 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &vp);
    vkCmdBindVertexBuffers(cmd, 0, 1, &G.vbuf, &G.voff);
    VkPipeline bound = VK_NULL_HANDLE;
    for (u32 i = 0; i < G.nbatch; ++i) {
      const GpuBatch& b = G.batch[i];
      const VkPipeline pipe = pipeline_for(b.key);
      // A batch without a pipeline is skipped before the dirty rows are updated, so it does not
      // mark rows it never drew.
      if (!pipe) continue;
      if (pipe != bound) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipe);
        bound = pipe;
      }
      const VkRect2D sc{{static_cast<s32>(b.sc_x * s), static_cast<s32>(b.sc_y * s)},
                        {static_cast<u32>(b.sc_w) * s, static_cast<u32>(b.sc_h) * s}};
      vkCmdSetScissor(cmd, 0, 1, &sc);
      // Dirty rows are kept in unscaled target rows as one range around everything drawn: rows 10
      // to 20 and 100 to 110 give 10 to 110. An equal first and end means an empty range.
      const u32 lo = b.sc_y > 0 ? static_cast<u32>(b.sc_y) : 0;
      const u32 hi = std::min<u32>(lo + static_cast<u32>(b.sc_h > 0 ? b.sc_h : 0), kGpuTargetH);
      if (lo < hi) {
        if (t->dirty_first < t->dirty_end) {
          t->dirty_first = std::min(t->dirty_first, lo);
          t->dirty_end = std::max(t->dirty_end, hi);
        } else {
          t->dirty_first = lo;
          t->dirty_end = hi;
        }
      }
      vkCmdSetBlendConstants(cmd, b.blend);
      vkCmdPushConstants(cmd, G.playout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(GpuPush), &b.pc);
      vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, G.playout, 0, 1, &b.set, 0, nullptr);
      vkCmdDraw(cmd, b.count, 1, b.first, 0);
    }
    vkCmdEndRenderPass(cmd);
    // Only the tracked layout is set, with no barrier, so the render pass must itself leave the
    // colour image in this layout.
    t->layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    if (cmd_submit()) {
      t->valid = 1;
      ++t->write_gen;
      ++G.cnt_submit;
      G.cnt_batches += G.nbatch;
      if (G.log)
        std::fprintf(stderr, "GEGPU submit #%lu batches=%u verts=%u tgt=0x%08x/%u fmt=%u\n",
                     static_cast<unsigned long>(G.cnt_submit), G.nbatch, G.nverts, t->offset, t->stride, t->format);
    }
  }
  // Advances even when nothing was drawn, so it counts calls and not successful submissions.
  ++G.flushgen;
  G.nbatch = 0;
  G.nverts = 0;
  tex_cache_clear_used();
}

// Waits until the slot's previous user is finished before resetting its command buffer. With three
// slots, submission 5 waits for submission 2, as both use slot 2.
int cmd_begin() {
  const u64 n = G.submit_id + 1;
  if (n > kGpuRing) gpu_wait_id(n - kGpuRing);
  G.cmd = G.ring[n % kGpuRing].cmd;
  vkResetCommandBuffer(G.cmd, 0);
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  return !gpu_failed(vkBeginCommandBuffer(G.cmd, &bi), "vkBeginCommandBuffer(s_cmd, &bi)");
}

int cmd_submit() {
  const u64 n = G.submit_id + 1;
  if (gpu_failed(vkEndCommandBuffer(G.cmd), "vkEndCommandBuffer(s_cmd)")) return 0;
  VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  si.commandBufferCount = 1;
  si.pCommandBuffers = &G.cmd;
  if (gpu_failed(vkQueueSubmit(G.queue, 1, &si, G.ring[n % kGpuRing].fence),
                 "vkQueueSubmit(s_queue, 1, &si, s_ring[id % RING].fence)"))
    return 0;
  // The number advances only after the queue has accepted the work; after a failure the next
  // cmd_begin takes the same slot again.
  G.submit_id = n;
  if (s_serial < 0) s_serial = ge_env_on(Switch::SR_GPU_SERIAL) ? 1 : 0;
  if (s_serial) gpu_wait_id(n);
  return 1;
}

// Waits for submissions in order and resets each fence, so it is ready for the slot's next use.
// Returns 0 on a Vulkan error, with completed_id at the last one known to be finished.
int gpu_wait_id(u64 id) {
  // A number not submitted yet is cut back to the latest one, since its fence would never be
  // signalled.
  const u64 target = id < G.submit_id ? id : G.submit_id;
  const u64 t0 = g_prof_on && G.completed_id < target ? ge_prof_now_tk() : 0;
  while (G.completed_id < target) {
    VkFence f = G.ring[(G.completed_id + 1) % kGpuRing].fence;
    if (gpu_failed(vkWaitForFences(G.dev, 1, &f, VK_TRUE, UINT64_MAX),
                   "vkWaitForFences(s_dev, 1, &f, VK_TRUE, UINT64_MAX)"))
      return 0;
    if (gpu_failed(vkResetFences(G.dev, 1, &f), "vkResetFences(s_dev, 1, &f)")) return 0;
    ++G.completed_id;
  }
  if (t0) {
    g_prof_wait_tk += ge_prof_now_tk() - t0;
    ++g_prof_wait_n;
  }
  return 1;
}

void gegpu_flush(const char* reason) {
  if (!G.ready) return;
  // The end of a display list only updates statistics; queued batches stay open and can grow with
  // the next list.
  if (reason && !std::strcmp(reason, "listend")) {
    stats_tick();
    return;
  }
  if (reason && !std::strcmp(reason, "xfersrc")) {
    // Pending drawing must reach the targets before they are read back for the transfer.
    submit_pending();
    const GeState& g = *G.ge;
    // These bits are the top of the source address; only 4, video memory, can overlap a render
    // target.
    if (((g.xfer_src_w >> 16) & 0xF) != 4) return;
    const u32 width = (g.xfer_src_w & 0x7F8) ? (g.xfer_src_w & 0x7F8) : 512;
    const u32 bpp = g.xfer_bpp ? g.xfer_bpp : 2;
    const u32 row = width * bpp;
    const u32 sy = (g.xfer_src_pos >> 10) & 0x3FF;
    const u32 start = (g.xfer_src & 0x1FFFF0) + sy * row;
    // Covers whole rows and ignores the x position. Width 512 at 2 bytes, first row 16 and a
    // height field of 31 give a start 16384 bytes in and a length of 32 * 1024 = 32768.
    const u32 length = row * (((g.xfer_size >> 10) & 0x3FF) + 1);
    G.rb_reason = kRbXferSrc;
    for (RenderTarget& t : G.tgts)
      if (t.in_use) target_readback_range(&t, start, length);
    G.rb_reason = 0;
    return;
  }
  if (reason && !std::strcmp(reason, "loadclut")) {
    G.rb_reason = kRbClut;
    // Asks for 2048 bytes from the palette address, whatever size the load itself has.
    for (RenderTarget& t : G.tgts)
      if (t.in_use) target_readback_range(&t, G.ge->clut_addr & 0x1FFFFF, 2048);
    G.rb_reason = 0;
    return;
  }
  // Any other reason, or none, submits what is queued.
  submit_pending();
}
