// The GPU frame path: the displayed framebuffer, when a valid render target holds it, is handed
// to the presenter as that target's image; otherwise the frame is shown from guest memory. Also
// the statistics lines and the picture-hash trace's line of each frame it hands over.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/frame_moments.h"
#include "runtime/ge/diag/video_hash.h"
#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "runtime/ge/vulkan/gegpu_texture.h"
#include "runtime/platform/switches.h"

namespace {

// Looks up the render target that holds the displayed framebuffer, flushes the draws that must
// precede it, brings its image to the transfer-source layout and hands it over without a copy
// through guest memory. A result of -1 leaves the frame to the guest-memory path. Successful
// frames also drive the statistics, which print running totals at most once per interval. The
// file's statics hold the switch read at the first shared frame and the time of the last print,
// and the reset function returns them to their start values.
Gegpu& G = g_gegpu;

bool s_first_present_done = false;
int s_safe = 0;  // SR_GPU_SAFE
u32 s_stats_last_ms = 0;

// Widened to 64 bits before the multiplication; the u32 result wraps, which stats_tick allows for.
u32 now_ms() { return static_cast<u32>(static_cast<u64>(std::clock()) * 1000 / CLOCKS_PER_SEC); }

}  // namespace

void gegpu_present_reset() {
  s_first_present_done = false;
  s_safe = 0;
  s_stats_last_ms = 0;
}

int gegpu_share_frame(u32 address, u32 format, u32 stride, GeFramePicture* picture) {
  if (!G.ready) return -1;
  // Reduces the address to a VRAM offset, the form targets are keyed by: 0x04088000 becomes
  // 0x88000.
  const u32 offset = address & 0x1FFFFF;
  RenderTarget* t = nullptr;
  for (RenderTarget& e : G.tgts)
    if (e.in_use && e.offset == offset) {
      t = &e;
      break;
    }
  // The target's pixels stand for the frame only when they are valid and in the displayed format;
  // otherwise guest memory is shown.
  if (!t || !t->valid || (format & 3) != t->format) {
    ++G.cnt_present_cpu;
    return -1;
  }
  // Queued draws go first when they are the target's own, and also when the target is about to
  // leave the sampled layout: a queued draw may sample it (render to texture).
  if (G.nbatch && (t == G.cur || t->layout != VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL)) submit_pending();
  const bool first = !s_first_present_done;
  if (first) {
    s_first_present_done = true;
    s_safe = ge_env_on(Switch::SR_GPU_SAFE) ? 1 : 0;
  }
  if (s_safe) {
    // The read-back reason is a global, so the caller's value is put back after this read-back is
    // marked as one for presenting.
    const int saved = G.rb_reason;
    G.rb_reason = kRbPresent;
    target_readback_rows(t, 0, kGpuTargetH);
    G.rb_reason = saved;
  }
  // Tested only after the flush and read-back above, so that it sees the layout they leave behind.
  if (t->layout != VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL) {
    if (!cmd_begin()) return -1;
    to_layout(G.cmd, t->image, VK_IMAGE_ASPECT_COLOR_BIT, &t->layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    if (!cmd_submit()) return -1;
  }
  // Both diagnostics read guest memory, so the target's rows must be written back first; when that
  // fails they skip the frame.
  if ((video_hash_on() || frame_moments_on()) && target_readback_rows(t, 0, kGpuTargetH)) {
    video_hash_frame(ge_ram(), kVramBase + t->offset, t->format, t->stride);
    frame_moments_frame(ge_ram(), kVramBase + t->offset, t->format, t->stride);
  }
  ++G.cnt_present_gpu;
  stats_tick();
  // Only the visible 480 x 272 of the 512-wide target is reported, scaled: 960 x 544 at scale 2.
  // The target still owns the image.
  if (picture)
    *picture = GeFramePicture{reinterpret_cast<void*>(t->image), static_cast<s32>(480 * t->scale),
                              static_cast<s32>(272 * t->scale)};
  return 1;
}

void stats_print() {
  std::fprintf(stderr,
               "GEGPU stats: submits=%lu tris=%lu spr=%lu lines=%lu rtt=%lu snap=%lu present[gpu=%lu cpu=%lu] "
               "upload=%lu readback=%lu[rows=%lu skip=%lu] texup=%lu dirty=%lu xferblit=%lu pipes=%d texs=%d "
               "repl=%lu texmb=%lu\n",
               static_cast<unsigned long>(G.cnt_submit), static_cast<unsigned long>(G.cnt_tri),
               static_cast<unsigned long>(G.cnt_spr), static_cast<unsigned long>(G.cnt_line),
               static_cast<unsigned long>(G.cnt_rtt), static_cast<unsigned long>(G.cnt_snap),
               static_cast<unsigned long>(G.cnt_present_gpu), static_cast<unsigned long>(G.cnt_present_cpu),
               static_cast<unsigned long>(G.cnt_upload), static_cast<unsigned long>(G.cnt_readback),
               static_cast<unsigned long>(G.cnt_readback_rows), static_cast<unsigned long>(G.cnt_readback_skip),
               static_cast<unsigned long>(tex_cache_fills()), static_cast<unsigned long>(G.cnt_dirty),
               static_cast<unsigned long>(G.cnt_xferblit), G.pipe_n, tex_cache_count(),
               static_cast<unsigned long>(tex_cache_replacements()),
               static_cast<unsigned long>(tex_cache_bytes() >> 20));
  // Indexed by the kRb values, so the names must keep that enumeration's order.
  static const char* const k_reasons[kRbReasons] = {"clut", "xfersrc", "rtt", "reacq", "present"};
  std::fprintf(stderr, "GEGPU rback:");
  for (int i = 0; i < kRbReasons; ++i)
    std::fprintf(stderr, " %s=%lu/%lurows", k_reasons[i], static_cast<unsigned long>(G.cnt_rb[i]),
                 static_cast<unsigned long>(G.cnt_rb_rows[i]));
  std::fprintf(stderr, "\n");
}

void stats_tick() {
  const u32 t = now_ms();
  // Unsigned subtraction stays right across a wrap: from 0xFFFFF000 to 0x400 is 5120 ms, so the
  // lines print.
  if (t - s_stats_last_ms < 5000) return;
  s_stats_last_ms = t;
  stats_print();
}
