// The GE register file: one record for the whole run, written by the state commands of the
// display lists (ge_commands.cpp) and the self-test, read by every backend that draws. Also
// the software GE's depth buffer, the CLUT load, the block transfer and the per-frame
// bookkeeping. The backends themselves are reached through ../ge_backend.h.
//
// The GE's units, one folder each:
//   ge_backend.h  the backend contract, and the door through which the front end reaches the
//              chosen backend
//   frontend/  commands, display lists and the sceGe calls, PRIM assembly (vertex decode,
//              transform, lighting, clipping), this state, the counters and the door (ge_draw.cpp)
//   raster/    the software rasteriser and its pixel pipeline and texture unit: the reference
//              backend
//   vulkan/    the Vulkan backend
//   texture/   texture packs, replacements and image codecs
//   diag/      self-test, end-of-run report, probes and frame dumps
//   display/   the display service: sceDisplay, presenting at vblanks, pacing
#pragma once
#include "runtime/core/types.h"
#include "runtime/ge/ge_backend.h"

// ---- the record (ge_state.cpp) ----------------------------------------------------------
// "raw" fields hold the 24-bit command argument unconverted; f32 fields were built from a
// 24-bit argument shifted left by 8 (the GE's 24-bit float).
struct GeState {
  // Addressing.
  u32 base;         // BASE address bits 24-27, held shifted right by 8 (AND 0xF0000)
  u32 offset;       // OFFSETADDR argument << 8; ORIGIN sets 0
  u32 fb_ptr;       // bits 0-23 FRAMEBUFPTR, bits 24-31 the top byte from FRAMEBUFWIDTH
  u32 fb_width;     // 16 bits
  u32 fb_format;    // 0 5650, 1 5551, 2 4444, 3 8888
  u32 z_ptr;        // same scheme with ZBUFPTR / ZBUFWIDTH
  u32 z_width;      // 16 bits
  u32 vertex_addr;  // 28-bit guest address
  u32 index_addr;   // 28-bit guest address
  u32 vertex_type;  // raw

  // Scissor, inclusive corners (10 bits each).
  u32 scissor_x1, scissor_y1, scissor_x2, scissor_y2;

  // Depth.
  u32 z_test_enable;
  u32 z_write_mask;  // 1 = no depth writes
  u32 cull_enable;
  u32 z_func;  // 3 bits
  u32 front_face;
  u32 min_z, max_z;  // 16 bits each
  u32 clip_enable;

  // Matrices (row-vector convention) and their upload indices.
  f32 world[12];
  f32 view[12];
  f32 proj[16];
  u32 world_index, view_index, proj_index;
  f32 bone[96];  // 8 matrices of 3x4, one after the other
  u32 bone_index;

  // Viewport, raw (readers convert each as a 24-bit float); screen offset raw (low 16 bits
  // are 12.4 fixed point).
  u32 vp_x_scale, vp_y_scale, vp_z_scale;
  u32 vp_x_center, vp_y_center, vp_z_center;
  u32 offset_x, offset_y;

  // Material and vertex colour.
  u32 mat_color;      // 24-bit RGB, R in bits 0-7
  u32 mat_alpha;      // 8 bits
  u32 mat_alpha_set;  // MATERIALALPHA was sent
  u32 mat_color_set;  // MATERIALAMBIENT / MATERIALDIFFUSE was sent

  // Texture enable, clear mode, blending.
  u32 tex_enable;
  u32 tex_swizzle;
  u32 clear_mode;
  u32 clear_word;  // raw: bit 8 colour, bit 9 alpha, bit 10 depth
  u32 blend_enable;
  u32 blend_mode;                // raw: bits 0-3 source factor, 4-7 destination factor, 8-10 equation
  u32 blend_fix_a, blend_fix_b;  // raw RGB

  // Texture level 0 (mipmap levels are never used).
  u32 tex_addr;               // bits 0-23 TEXADDR0, bits 24-31 from TEXBUFWIDTH0
  u32 tex_bufw;               // 16 bits
  u32 tex_format;             // 0-10 (see ge_formats.h); other values sample as white
  u32 tex_wrap;               // raw: bit 0 clamp U, bit 8 clamp V
  u32 tex_func;               // raw
  u32 tex_env;                // raw RGB
  u32 tex_filter;             // raw: bit 0 or bit 8 selects bilinear
  u32 tex_width, tex_height;  // texels, 1 << exponent

  // CLUT.
  u32 clut_addr;             // bits 0-23 CLUTADDR, 24-31 CLUTADDRUPPER
  u32 clut_mode;             // raw: bits 0-1 entry format, 2-6 shift, 8-15 mask, 16-20 offset / 16
  u32 clut_bytes;            // bytes of the last load
  u32 clut_max_bytes;        // largest load seen
  alignas(4) u8 clut[2048];  // entries as loaded, little-endian

  // Texture coordinates.
  f32 tex_scale_u, tex_scale_v;
  f32 tex_off_u, tex_off_v;
  u32 tex_map_mode;  // raw
  u32 tex_shade_ls;  // raw
  f32 tgen[12];
  u32 tgen_index;

  // Alpha test, fog, shading.
  u32 alpha_test_enable;
  u32 alpha_test;  // raw: bits 0-2 function, 8-15 reference, 16-23 mask
  u32 fog_enable;
  f32 fog_end, fog_slope;
  u32 fog_color;    // raw RGB
  u32 shade_model;  // 1 Gouraud, 0 flat

  // Lighting.
  u32 lighting_enable;
  u32 light_enable[4];
  u32 reverse_normals;
  u32 light_mode;     // bit 0
  u32 light_type[4];  // raw
  f32 light_pos[4][3];
  f32 light_dir[4][3];
  f32 light_att[4][3];  // constant, linear, quadratic
  f32 spot_exp[4];
  f32 spot_cutoff[4];
  u32 light_ambient[4], light_diffuse[4], light_specular[4];  // raw RGB
  u32 ambient_color;                                          // raw RGB
  u32 ambient_alpha;                                          // 8 bits
  u32 mat_emissive, mat_diffuse, mat_specular;                // raw RGB
  u32 mat_update;  // 3 bits: 1 ambient, 2 diffuse, 4 specular take the vertex colour
  f32 mat_spec_power;

  // Dithering, write masks, CLUT load count.
  u32 dither_enable;
  s8 dither[4][4];  // [row][column], -8..7
  u32 color_mask;   // raw: a set bit protects that framebuffer bit (R 0-7, G 8-15, B 16-23)
  u32 alpha_mask;   // 8 bits
  u32 clut_loads;   // +1 on every LOADCLUT

  // Block transfer words, raw.
  u32 xfer_src, xfer_src_w, xfer_dst, xfer_dst_w;
  u32 xfer_src_pos, xfer_dst_pos, xfer_size;
  u32 xfer_bpp;  // 2 or 4, of the last transfer
};

extern GeState g_ge;
// +1 for every state command (and the self-test set-up, and the primitive front end); code
// that writes `g_ge` directly must increment it too, since derived state is keyed on it. Each
// thread has its own: the thread running the lists moves it on, while the rasteriser's worker
// threads hold the generation of the primitives they draw, in which the pixel pipeline and the
// texture unit were resolved, so that they never resolve them again from a `g_ge` that the lists
// have moved on meanwhile.
extern thread_local constinit __attribute__((tls_model("local-exec"))) u32 g_ge_state_gen;

inline constexpr int kGeScreenW = 480;
inline constexpr int kGeScreenH = 272;
inline constexpr int kGeZbufStride = 512;
inline constexpr u32 kGeZbufEntries = 512 * 272;

// Clears the record and the depth buffer and applies the defaults (main calls it once).
void ge_raster_init();
// The same reset, for the self-test and tests.
void ge_state_reset();
// Applies the defaults if they were never applied (every state command calls it).
void ge_state_ensure_init();

GeState* ge_state_ptr();
u16* ge_zbuf_ptr();
// Depth-buffer row stride in entries: its width, else the framebuffer width, else 512.
u32 ge_zbuf_stride();
// The framebuffer inside video memory: (pointer AND 0x1FFFFF) OR 0x04000000.
u32 ge_framebuffer();
u32 ge_framebuffer_addr();

// The guest RAM base the GE code reads and writes (set by every state command; a new base
// counts as a state change).
u8* ge_ram();
void ge_set_ram(u8* ram);

// The 24-bit float of command arguments: the IEEE single whose bits are arg << 8.
f32 ge_float24(u32 arg);

// ---- CLUT load and block transfer (ge_state.cpp) ----------------------------------------
void ge_load_clut(u32 arg);        // LOADCLUT
void ge_block_transfer(u32 kick);  // TRANSFERSTART

// ---- per-frame bookkeeping (ge_state.cpp) -----------------------------------------------
// Called at each vblank with the vblank count before the frame is presented.
void ge_set_frame(u32 frame);
u32 ge_frame();
// The GPU texture cache reports each blended draw with the game's rain texture; the rain
// is "active" in the frame of the last sighting and the two after it.
void ge_weather_rain_seen();
bool ge_weather_rain_active();
// The CPU time-stamp counter (the SR_GEPROF profile's clock).
u64 ge_prof_now_tk();
extern bool g_prof_on;  // SR_GEPROF
