// The Vulkan GE backend's own records and the functions its files share (and its tests
// reach). Everything runs on the main host thread.
//
//   gegpu_device.cpp   start-up, device objects, pipelines, shutdown
//   gegpu_state.cpp    the GE state as a draw state (pipeline key, push constants, scissor)
//   gegpu_batch.cpp    the primitive hooks, batching, submission and the submission ring
//   gegpu_target.cpp   render targets and depth targets standing for guest framebuffers
//   gegpu_present.cpp  the GPU present path and the statistics lines
//   gegpu_texture.cpp  the textures primitives sample
#pragma once
#include <vulkan/vulkan.h>

#include "runtime/ge/frontend/ge_state.h"
#include "runtime/host/vk_device.h"

inline constexpr int kGpuRing = 3;
inline constexpr VkDeviceSize kGpuVertRegion = 0x600000;
inline constexpr u32 kGpuMaxVerts = 131072;
inline constexpr u32 kGpuMaxBatches = 4096;
inline constexpr int kGpuMaxPipes = 192;
inline constexpr int kGpuTargets = 8;
inline constexpr int kGpuDepths = 4;
inline constexpr int kGpuXferBufs = 3;
inline constexpr VkDeviceSize kGpuXferBytes = 0x100000;
inline constexpr u32 kGpuTargetW = 512;
inline constexpr u32 kGpuTargetH = 272;

// One vertex of the vertex buffer (48 bytes).
struct GpuVertex {
  f32 x, y, z, rw;  // pixels of the unscaled target; z 0..65535; rw = 1/w (1 through mode)
  f32 u, v;         // texels, premultiplied by rw
  f32 fog;          // 1 no fog
  u8 r, g, b, a;
  f32 ulo, vlo, uhi, vhi;  // texel bounds
};
static_assert(sizeof(GpuVertex) == 48);

// The fixed-function state a pipeline is made from: Vulkan enumeration values, one byte each.
struct PipelineKey {
  u8 blend;  // 0 or 1
  u8 src;    // VkBlendFactor (colour)
  u8 dst;    // VkBlendFactor (colour)
  u8 op;     // VkBlendOp (colour)
  u8 cull;   // 0 none, 2 VK_CULL_MODE_BACK_BIT
  u8 ztest;
  u8 zwrite;
  u8 zop;   // VkCompareOp
  u8 mask;  // colour write mask: bit 0 R, 1 G, 2 B, 3 A
};
static_assert(sizeof(PipelineKey) == 9);

// The fragment shader's push constants, byte for byte.
struct GpuPush {
  s32 cfg[4];  // flags << 8 | texture function; alpha-test word; min depth; max depth
  f32 texenv[4];
  f32 fogcol[4];
  f32 texsize[4];  // divisor (xy) and texel offset (zw)
};
static_assert(sizeof(GpuPush) == 64);

// Shader flags (cfg.x >> 8).
enum : u32 {
  kGpuFlagTextured = 1,
  kGpuFlagTexAlpha = 2,
  kGpuFlagDouble = 4,
  kGpuFlagFog = 8,
  kGpuFlagDepthRange = 16,
  kGpuFlagClear = 32,
  kGpuFlagNearest = 64,
  kGpuFlagDoubleSrcAlpha = 128,
  kGpuFlagInvDoubleSrcAlpha = 256,
};

// The draw state of a primitive, and, once queued, one draw batch.
struct GpuBatch {
  PipelineKey key;
  s32 sc_x, sc_y, sc_w, sc_h;  // scissor in unscaled GE pixels
  f32 blend[4];                // blend constants
  GpuPush pc;
  VkDescriptorSet set;
  u32 first, count;  // vertices in the submission's region
};

struct DepthTarget {
  u32 in_use;
  u32 offset;
  u32 stride;
  VkImage image;
  VkDeviceMemory memory;
  VkImageView view;
  VkImageLayout layout;
  u32 scale;
};

struct RenderTarget {
  u32 in_use;
  u32 offset;  // VRAM offset of the framebuffer
  u32 stride;  // pixels, 1..512
  u32 format;  // 0 5650, 1 5551, 2 4444, 3 8888
  VkImage image;
  VkDeviceMemory memory;
  VkImageView view;
  VkImageLayout layout;
  VkDescriptorSet set_n, set_l;
  DepthTarget* depth;
  VkFramebuffer fb;
  u32 valid;
  u64 lru;
  u64 write_gen;
  u64 full_rb_gen;
  u64 part_rb_gen;
  u32 part_first, part_end;
  u32 dirty_first, dirty_end;
  u32 scale;
  VkImage inter;  // 512 x 272 intermediate image (scale > 1)
  VkDeviceMemory inter_m;
  VkImageLayout inter_layout;
};

// Read-back reasons.
enum : int { kRbClut = 0, kRbXferSrc = 1, kRbRtt = 2, kRbReacq = 3, kRbPresent = 4, kRbReasons = 5 };

struct GpuSlot {
  VkCommandBuffer cmd;
  VkFence fence;
};

struct GpuBuffer {
  VkBuffer buf;
  VkDeviceMemory mem;
  void* map;
  u64 last_id;  // the last submission that used it
};

struct GpuPipe {
  PipelineKey key;
  VkPipeline pipe;
};

// The backend's globals.
struct Gegpu {
  VkPhysicalDevice pdev;
  VkDevice dev;
  VkQueue queue;
  u32 qfam;
  GeState* ge;
  u16* zbuf;
  int log;
  u32 ready;

  VkCommandPool pool;
  GpuSlot ring[kGpuRing];
  VkCommandBuffer cmd;
  VkRenderPass rp;
  VkBuffer vbuf;
  VkDeviceMemory vbuf_m;
  u8* vmap;
  GpuVertex* vstage;
  GpuBuffer xfer[kGpuXferBufs];
  u32 xfer_i;
  VkDescriptorSetLayout dlayout;
  VkDescriptorPool dpool_tex, dpool_fix;
  VkPipelineLayout playout;
  VkShaderModule vs, fs;
  VkSampler smp_n, smp_l;
  VkImage white;
  VkDeviceMemory white_m;
  VkImageView white_view;
  VkSampler white_smp;
  VkDescriptorSet white_set;
  VkImage snapimg;
  VkDeviceMemory snap_m;
  VkImageView snap_view;
  VkImageLayout snap_layout;
  VkDescriptorSet snap_n, snap_l;
  GpuPipe pipes[kGpuMaxPipes];
  int pipe_n;

  // Draw-state template (gegpu_state.cpp).
  GpuBatch tmpl;
  u32 snapst[64];
  int snapst_n;
  int tmpl_ok;
  u32 tmpl_gen;
  int tmpl_persp, tmpl_sprite;
  u32 tmpl_flushgen;
  u32 flushgen;

  // Batching and the ring (gegpu_batch.cpp).
  u32 nverts;
  GpuBatch* batch;
  u32 nbatch;
  f32 ulo, vlo, uhi, vhi;
  u64 submit_id;
  u64 completed_id;
  VkDeviceSize voff;
  u32 cnt_tri, cnt_spr, cnt_line, cnt_submit;
  u64 cnt_batches;  // batches drawn by all submissions (benchmark)

  // Render targets (gegpu_target.cpp).
  RenderTarget tgts[kGpuTargets];
  DepthTarget deps[kGpuDepths];
  RenderTarget* cur;
  u64 lru;
  u32 scale;
  u32 scale_gen;
  RenderTarget* snap_src;  // the target last copied into the snapshot
  u64 snap_srcgen;         // its write generation then
  u32* pxscratch;          // 512 x 272 RGBA
  int rb_reason;
  u32 cnt_readback, cnt_readback_rows, cnt_readback_skip, cnt_upload, cnt_dirty, cnt_xferblit, cnt_rtt, cnt_snap;
  u32 cnt_rb[kRbReasons], cnt_rb_rows[kRbReasons];

  // Present path (gegpu_present.cpp).
  u32 cnt_present_gpu, cnt_present_cpu;
};
extern Gegpu g_gegpu;

// ---- start-up and device objects (gegpu_device.cpp) ----------------------------------------
// Start-up on a given device (the presenter's, or one a test made through the same record).
int gegpu_init_on(const HostVkDevice& vk);
// "gegpu: %s failed: %d" for a failing call; true when it failed.
bool gpu_failed(VkResult r, const char* call);
int make_buffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer* buf, VkDeviceMemory* mem, void** map);
int make_image_mip(u32 w, u32 h, u32 levels, VkFormat format, VkImageUsageFlags usage, VkImage* img,
                   VkDeviceMemory* mem);
int make_view_mip(VkImage image, VkFormat format, VkImageAspectFlags aspect, u32 levels, VkImageView* view);
int make_view(VkImage image, VkFormat format, VkImageAspectFlags aspect, VkImageView* view);
VkDescriptorSet make_descriptor(VkImageView view, VkSampler sampler, VkDescriptorPool pool);
// The pipeline of a key, made on a miss; null when it cannot be had.
VkPipeline pipeline_for(const PipelineKey& key);

// ---- draw state (gegpu_state.cpp) ------------------------------------------------------------
void state_get(int transformed, int sprite, GpuBatch* out);
// The GE's blend factors, equation and depth function as Vulkan values. `fix_a` and `fix_b`
// are the two fixed colours; `dst` needs the source factor for its one-constant rule.
VkBlendFactor gpu_src_factor(u32 ge_src, u32 fix_a, u32* flags);
VkBlendFactor gpu_dst_factor(u32 ge_dst, u32 ge_src, u32 fix_a, u32 fix_b);
VkBlendOp gpu_blend_op(u32 equation);
VkCompareOp gpu_depth_op(u32 ge_func);
void state_forget();

// ---- batching and the ring (gegpu_batch.cpp) --------------------------------------------------
int hook_tri(const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c, int transformed);
int hook_sprite(const GeScreenVertex* a, const GeScreenVertex* b, int transformed);
int hook_line(const GeScreenVertex* a, const GeScreenVertex* b, int transformed);
int hook_point(const GeScreenVertex* a, int transformed);
void append(const GpuBatch& state, u32 first, u32 count);
void submit_pending();
int cmd_begin();
int cmd_submit();
int gpu_wait_id(u64 id);
void gegpu_flush(const char* reason);
// Forgets the switches read once (tests).
void gegpu_batch_reset_switches();

// ---- render targets (gegpu_target.cpp) ------------------------------------------------------
int begin_target();
int target_upload(RenderTarget* t);
int target_readback_rows(RenderTarget* t, u32 first, u32 end);
void target_readback_range(RenderTarget* t, u32 address, u32 bytes);
RenderTarget* target_containing(u32 offset);
void target_destroy(RenderTarget* t);
void depth_destroy(DepthTarget* d);
void to_layout(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect, VkImageLayout* tracked,
               VkImageLayout layout);
void hook_vram_dirty(u32 address, u32 bytes);
int hook_xfer(u32 kick);
u32 target_bytes(const RenderTarget& t);
// The render-target texture rule for a textured primitive: 1 when the texture is sampled
// straight from a target (descriptor and texture size set in *out), 0 when it goes through the
// texture cache (a target holding it was read back first).
int target_texture(GpuBatch* out);
// The next transfer buffer, once its last submission is complete.
GpuBuffer* xfer_take();

// ---- present and statistics (gegpu_present.cpp) ---------------------------------------------
void stats_tick();
// Prints the two statistics lines now.
void stats_print();
void gegpu_present_reset();
