// The GE state command table. Every one of the 256 slots is filled: first all of them with
// the not-modelled handler, then the ignored commands, then the commands that change state.
#include "runtime/ge/frontend/ge_commands.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_env.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

// Decodes single GE command words into the shared state g_ge. The top byte of a word picks one of
// 256 handlers in a table built at start-up, and the low 24 bits are its argument. Most handlers
// only store that argument, whole, masked or converted from a 24-bit float, for later drawing code
// to interpret; the CLUT load and the block transfer start work at once. A handler's result, 1 or
// 0, goes straight back to the caller of ge_state_command. Ids without a handler end in a reporter
// that speaks once per id, and the diagnostic switches are cached until ge_unhandled_reset.
u32 g_ge_unhandled_mask[8];

namespace {

using CmdFn = int (*)(u32 id, u32 a, u32 base);

// Null until ge_set_tex_note installs a function, so the caller tests it before each call.
GeTexNoteFn s_tex_note = nullptr;
int s_geunk_quiet = -1;  // SR_GEUNK begins with "0"; -1 until read

int cmd_unmodelled(u32 id, u32 a, u32) {
  // The dispatcher has already split the word, so it is put together again here for the reporter,
  // which takes a whole command word.
  ge_note_unhandled_cmd(id, (id << 24) | a);
  return 0;
}
int cmd_ignored(u32, u32, u32) { return 1; }

u32 bit(u32 a) { return a & 1; }

// Matrix uploads: the word lands at the upload index while it is inside the matrix; the
// index moves on regardless, so surplus words are dropped until the index is set again.
void matrix_word(f32* m, u32 size, u32& index, u32 a) {
  // With size 12 and the index at 10, three words in a row fill m[10] and m[11], then the third is
  // dropped and the index ends at 13.
  if (index < size) m[index] = ge_float24(a);
  // Stopping at 0xFFFF keeps a long run of surplus words from wrapping the index back to 0 and
  // overwriting the matrix.
  if (index < 0xFFFF) ++index;
}

// SR_GEMATW: the view and projection data words, at most 120 lines in a run.
int s_gematw = -1;  // SR_GEMATW, -1 until read
// Counts printed lines for the view and projection matrices together, so one can use up the
// allowance of the other.
int s_gematw_lines = 0;
int s_gedump = -1;  // SR_GEDUMP

void trace_matrix_word(const char* which, u32 index, u32 a) {
  // The line count is raised only after both tests pass, so words that arrive with the switch off
  // cost nothing from the allowance.
  if (!ge_env_once(s_gematw, Switch::SR_GEMATW) || s_gematw_lines >= 120) return;
  ++s_gematw_lines;
  std::fprintf(stderr, "GEMATW f=%u %s[%d] = 0x%06x (%g)\n", ge_frame(), which, (int)index, a, (double)ge_float24(a));
}

bool gedump_on() { return ge_env_once(s_gedump, Switch::SR_GEDUMP); }

// The two helpers assemble a 32-bit pointer from two commands, each leaving the other's bits
// alone, so the pair may come in either order. With 0x154000 for the low part and 0x040200 for the
// width command, the pointer becomes 0x04154000 and the width 0x200, or 512.
u32 with_low24(u32 ptr, u32 a) { return (ptr & 0xFF000000) | a; }
u32 with_top8(u32 ptr, u32 a) { return (ptr & 0x00FFFFFF) | (((a >> 16) & 0xFF) << 24); }

// Later assignments replace earlier ones, so the fill must come first: it guarantees that no slot
// is left uninitialised and that dispatch needs no null test. The handlers are lambdas without
// captures because only those convert to the plain function pointer CmdFn; whatever they need
// comes from their arguments or from globals.
std::array<CmdFn, 256> build_table() {
  std::array<CmdFn, 256> t;
  t.fill(cmd_unmodelled);
  // Both ends of the range are included. One handler shared by a range tells its commands apart by
  // subtracting the first id, so that constant must match the start of the range.
  auto set = [&t](u32 first, u32 last, CmdFn fn) {
    for (u32 id = first; id <= last; ++id) t[id] = fn;
  };

  // Accepted and ignored: list control that would be harmless here, and state the software
  // GE does not model (stencil, antialiasing, patches, colour test enable, logic op enable,
  // mipmap levels 1-7, texture cache control).
  for (u32 id : {0x00u, 0x07u, 0x09u, 0x10u, 0x15u, 0x16u, 0xC8u, 0xCBu, 0xCCu, 0xD0u, 0xDCu, 0xDDu, 0xFFu})
    t[id] = cmd_ignored;
  set(0x24, 0x28, cmd_ignored);
  set(0x36, 0x38, cmd_ignored);
  set(0xA1, 0xA7, cmd_ignored);
  set(0xA9, 0xAF, cmd_ignored);
  set(0xB9, 0xBF, cmd_ignored);

  // Addressing.
  t[0x01] = [](u32, u32 a, u32 base) {
    // The address is fixed when the command runs, from the base and offset of that moment; a later
    // offset command does not move it. Base 0x08000000, argument 0x123456 and offset 0x100 give
    // 0x08123556. The mask drops any carry above bit 27.
    g_ge.vertex_addr = ((base | a) + g_ge.offset) & 0x0FFFFFFF;
    return 1;
  };
  t[0x02] = [](u32, u32 a, u32 base) {
    g_ge.index_addr = ((base | a) + g_ge.offset) & 0x0FFFFFFF;
    return 1;
  };
  t[0x12] = [](u32, u32 a, u32) {
    g_ge.vertex_type = a;
    return 1;
  };
  t[0x13] = [](u32, u32 a, u32) {
    // The argument supplies bits 8-31 of the offset, so offsets are multiples of 256: 0x000001
    // means 0x100.
    g_ge.offset = a << 8;
    return 1;
  };
  t[0x14] = [](u32, u32, u32) {
    g_ge.offset = 0;
    return 1;
  };

  // Enables.
  t[0x17] = [](u32, u32 a, u32) {
    g_ge.lighting_enable = bit(a);
    return 1;
  };
  set(0x18, 0x1B, [](u32 id, u32 a, u32) {
    g_ge.light_enable[id - 0x18] = bit(a);
    return 1;
  });
  t[0x1C] = [](u32, u32 a, u32) {
    g_ge.clip_enable = bit(a);
    return 1;
  };
  t[0x1D] = [](u32, u32 a, u32) {
    g_ge.cull_enable = bit(a);
    return 1;
  };
  t[0x1E] = [](u32, u32 a, u32) {
    g_ge.tex_enable = bit(a);
    return 1;
  };
  t[0x1F] = [](u32, u32 a, u32) {
    g_ge.fog_enable = bit(a);
    return 1;
  };
  t[0x20] = [](u32, u32 a, u32) {
    g_ge.dither_enable = bit(a);
    return 1;
  };
  t[0x21] = [](u32, u32 a, u32) {
    g_ge.blend_enable = bit(a);
    return 1;
  };
  t[0x22] = [](u32, u32 a, u32) {
    g_ge.alpha_test_enable = bit(a);
    return 1;
  };
  t[0x23] = [](u32, u32 a, u32) {
    g_ge.z_test_enable = bit(a);
    return 1;
  };

  // Matrices.
  t[0x2A] = [](u32, u32 a, u32) {
    // Seven bits allow 0 to 127 while the bone array holds 96 words; the bounds test in
    // matrix_word drops data written at 96 and above.
    g_ge.bone_index = a & 0x7F;
    return 1;
  };
  t[0x2B] = [](u32, u32 a, u32) {
    matrix_word(g_ge.bone, 96, g_ge.bone_index, a);
    return 1;
  };
  t[0x3A] = [](u32, u32 a, u32) {
    // Four bits reach 15 but this matrix has 12 words, so here too matrix_word has to check the
    // index.
    g_ge.world_index = a & 0xF;
    return 1;
  };
  t[0x3B] = [](u32, u32 a, u32) {
    ++g_ge_stat.mw_world;
    matrix_word(g_ge.world, 12, g_ge.world_index, a);
    return 1;
  };
  t[0x3C] = [](u32, u32 a, u32) {
    g_ge.view_index = a & 0xF;
    return 1;
  };
  t[0x3D] = [](u32, u32 a, u32) {
    ++g_ge_stat.mw_view;
    // Traced before the upload, because matrix_word advances the index and the line would
    // otherwise name the next element.
    trace_matrix_word("view", g_ge.view_index, a);
    matrix_word(g_ge.view, 12, g_ge.view_index, a);
    return 1;
  };
  t[0x3E] = [](u32, u32 a, u32) {
    g_ge.proj_index = a & 0xF;
    return 1;
  };
  t[0x3F] = [](u32, u32 a, u32) {
    ++g_ge_stat.mw_proj;
    trace_matrix_word("proj", g_ge.proj_index, a);
    matrix_word(g_ge.proj, 16, g_ge.proj_index, a);
    return 1;
  };
  t[0x40] = [](u32, u32 a, u32) {
    g_ge.tgen_index = a & 0xF;
    return 1;
  };
  t[0x41] = [](u32, u32 a, u32) {
    matrix_word(g_ge.tgen, 12, g_ge.tgen_index, a);
    return 1;
  };

  // Viewport, texture coordinates, screen offset.
  set(0x42, 0x47, [](u32 id, u32 a, u32) {
    // The order of this array is the order of the ids, 0x42 to 0x47. The words are stored
    // undecoded, unlike the texture scales below, so a reader has to apply the float conversion
    // itself.
    u32* vp[6] = {&g_ge.vp_x_scale,  &g_ge.vp_y_scale,  &g_ge.vp_z_scale,
                  &g_ge.vp_x_center, &g_ge.vp_y_center, &g_ge.vp_z_center};
    *vp[id - 0x42] = a;
    return 1;
  });
  t[0x48] = [](u32, u32 a, u32) {
    g_ge.tex_scale_u = ge_float24(a);
    return 1;
  };
  t[0x49] = [](u32, u32 a, u32) {
    g_ge.tex_scale_v = ge_float24(a);
    return 1;
  };
  t[0x4A] = [](u32, u32 a, u32) {
    g_ge.tex_off_u = ge_float24(a);
    return 1;
  };
  t[0x4B] = [](u32, u32 a, u32) {
    g_ge.tex_off_v = ge_float24(a);
    return 1;
  };
  t[0x4C] = [](u32, u32 a, u32) {
    g_ge.offset_x = a;
    return 1;
  };
  t[0x4D] = [](u32, u32 a, u32) {
    g_ge.offset_y = a;
    return 1;
  };

  // Shading, material and lights.
  t[0x50] = [](u32, u32 a, u32) {
    g_ge.shade_model = bit(a);
    return 1;
  };
  t[0x51] = [](u32, u32 a, u32) {
    g_ge.reverse_normals = bit(a);
    return 1;
  };
  t[0x53] = [](u32, u32 a, u32) {
    g_ge.mat_update = a & 7;
    return 1;
  };
  t[0x54] = [](u32, u32 a, u32) {
    g_ge.mat_emissive = a;
    return 1;
  };
  t[0x55] = [](u32, u32 a, u32) {
    g_ge.mat_color = a;
    // Records that a colour was given, which a zero colour alone could not show. No command in
    // this table clears the flag again.
    g_ge.mat_color_set = 1;
    return 1;
  };
  t[0x56] = [](u32, u32 a, u32) {
    g_ge.mat_diffuse = a;
    g_ge.mat_color = a;
    g_ge.mat_color_set = 1;
    return 1;
  };
  t[0x57] = [](u32, u32 a, u32) {
    g_ge.mat_specular = a;
    return 1;
  };
  t[0x58] = [](u32, u32 a, u32) {
    g_ge.mat_alpha = a & 0xFF;
    g_ge.mat_alpha_set = 1;
    return 1;
  };
  t[0x5B] = [](u32, u32 a, u32) {
    g_ge.mat_spec_power = ge_float24(a);
    return 1;
  };
  t[0x5C] = [](u32, u32 a, u32) {
    g_ge.ambient_color = a;
    return 1;
  };
  t[0x5D] = [](u32, u32 a, u32) {
    g_ge.ambient_alpha = a & 0xFF;
    return 1;
  };
  t[0x5E] = [](u32, u32 a, u32) {
    g_ge.light_mode = bit(a);
    return 1;
  };
  set(0x5F, 0x62, [](u32 id, u32 a, u32) {
    g_ge.light_type[id - 0x5F] = a;
    return 1;
  });
  set(0x63, 0x6E, [](u32 id, u32 a, u32) {
    // Three consecutive ids belong to one light: id 0x67 is 4 past the start, which gives light 1,
    // component 1. Directions and attenuation below use the same layout.
    g_ge.light_pos[(id - 0x63) / 3][(id - 0x63) % 3] = ge_float24(a);
    return 1;
  });
  set(0x6F, 0x7A, [](u32 id, u32 a, u32) {
    g_ge.light_dir[(id - 0x6F) / 3][(id - 0x6F) % 3] = ge_float24(a);
    return 1;
  });
  set(0x7B, 0x86, [](u32 id, u32 a, u32) {
    g_ge.light_att[(id - 0x7B) / 3][(id - 0x7B) % 3] = ge_float24(a);
    return 1;
  });
  set(0x87, 0x8A, [](u32 id, u32 a, u32) {
    g_ge.spot_exp[id - 0x87] = ge_float24(a);
    return 1;
  });
  set(0x8B, 0x8E, [](u32 id, u32 a, u32) {
    g_ge.spot_cutoff[id - 0x8B] = ge_float24(a);
    return 1;
  });
  set(0x8F, 0x9A, [](u32 id, u32 a, u32) {
    // Here the ids run through the three kinds of colour for one light before moving to the next.
    // Id 0x94 gives i = 5, so kind 2 (specular) of light 1.
    u32 i = id - 0x8F;
    u32* kinds[3] = {g_ge.light_ambient, g_ge.light_diffuse, g_ge.light_specular};
    kinds[i % 3][i / 3] = a;
    return 1;
  });
  t[0x9B] = [](u32, u32 a, u32) {
    g_ge.front_face = bit(a);
    return 1;
  };

  // Framebuffer and depth buffer.
  t[0x9C] = [](u32, u32 a, u32) {
    g_ge.fb_ptr = with_low24(g_ge.fb_ptr, a);
    if (gedump_on()) std::fprintf(stderr, "GE FRAMEBUFPTR data=0x%06x -> fbp=0x%08x\n", a, g_ge.fb_ptr);
    return 1;
  };
  t[0x9D] = [](u32, u32 a, u32) {
    g_ge.fb_width = a & 0xFFFF;
    // This command carries the top byte of the pointer as well as the width, so a new width also
    // rewrites bits 24-31 of fb_ptr.
    g_ge.fb_ptr = with_top8(g_ge.fb_ptr, a);
    if (gedump_on())
      std::fprintf(stderr, "GE FRAMEBUFWIDTH data=0x%06x -> fbw=%u fbp=0x%08x\n", a, g_ge.fb_width, g_ge.fb_ptr);
    return 1;
  };
  t[0x9E] = [](u32, u32 a, u32) {
    g_ge.z_ptr = with_low24(g_ge.z_ptr, a);
    return 1;
  };
  t[0x9F] = [](u32, u32 a, u32) {
    g_ge.z_width = a & 0xFFFF;
    g_ge.z_ptr = with_top8(g_ge.z_ptr, a);
    return 1;
  };

  // Texture and CLUT.
  t[0xA0] = [](u32, u32 a, u32) {
    g_ge.tex_addr = with_low24(g_ge.tex_addr, a);
    return 1;
  };
  t[0xA8] = [](u32, u32 a, u32) {
    g_ge.tex_bufw = a & 0xFFFF;
    g_ge.tex_addr = with_top8(g_ge.tex_addr, a);
    // Tested after the merge, since the range check needs the new top byte. The low 24 bits passed
    // on are those of the latest 0xA0 command, so a list that wants the full new address reported
    // sends 0xA0 first.
    u32 top = g_ge.tex_addr >> 24;
    if (top >= 0x0A && top <= 0x0F && s_tex_note) s_tex_note(g_ge.tex_addr);
    return 1;
  };
  t[0xB0] = [](u32, u32 a, u32) {
    g_ge.clut_addr = with_low24(g_ge.clut_addr, a);
    return 1;
  };
  t[0xB1] = [](u32, u32 a, u32) {
    g_ge.clut_addr = with_top8(g_ge.clut_addr, a);
    return 1;
  };
  t[0xB8] = [](u32, u32 a, u32) {
    // Sizes arrive as powers of two, width in bits 0-3 and height in bits 8-11: 0x0908 means 256
    // wide and 512 high. The result is at least 1 and at most 32768.
    g_ge.tex_width = 1u << (a & 0xF);
    g_ge.tex_height = 1u << ((a >> 8) & 0xF);
    return 1;
  };
  t[0xC0] = [](u32, u32 a, u32) {
    g_ge.tex_map_mode = a;
    return 1;
  };
  t[0xC1] = [](u32, u32 a, u32) {
    g_ge.tex_shade_ls = a;
    return 1;
  };
  t[0xC2] = [](u32, u32 a, u32) {
    g_ge.tex_swizzle = bit(a);
    return 1;
  };
  t[0xC3] = [](u32, u32 a, u32) {
    g_ge.tex_format = a & 0xF;
    return 1;
  };
  t[0xC4] = [](u32, u32 a, u32) {
    // Runs immediately with the state as it stands, so the CLUT address and other settings it
    // depends on must precede it in the list.
    ge_load_clut(a);
    return 1;
  };
  t[0xC5] = [](u32, u32 a, u32) {
    g_ge.clut_mode = a;
    return 1;
  };
  t[0xC6] = [](u32, u32 a, u32) {
    g_ge.tex_filter = a;
    return 1;
  };
  t[0xC7] = [](u32, u32 a, u32) {
    g_ge.tex_wrap = a;
    return 1;
  };
  t[0xC9] = [](u32, u32 a, u32) {
    g_ge.tex_func = a;
    return 1;
  };
  t[0xCA] = [](u32, u32 a, u32) {
    g_ge.tex_env = a;
    return 1;
  };

  // Fog.
  t[0xCD] = [](u32, u32 a, u32) {
    g_ge.fog_end = ge_float24(a);
    return 1;
  };
  t[0xCE] = [](u32, u32 a, u32) {
    g_ge.fog_slope = ge_float24(a);
    return 1;
  };
  t[0xCF] = [](u32, u32 a, u32) {
    g_ge.fog_color = a;
    return 1;
  };

  // Pixel state.
  t[0xD2] = [](u32, u32 a, u32) {
    g_ge.fb_format = a & 3;
    return 1;
  };
  t[0xD3] = [](u32, u32 a, u32) {
    g_ge.clear_mode = bit(a);
    // The whole argument is kept beside the enable bit, so the remaining bits stay available to
    // code that reads clear_word.
    g_ge.clear_word = a;
    return 1;
  };
  t[0xD4] = [](u32, u32 a, u32) {
    // Two 10-bit coordinates share the word: 0x043DDF gives x = 479 and y = 271.
    g_ge.scissor_x1 = a & 0x3FF;
    g_ge.scissor_y1 = (a >> 10) & 0x3FF;
    return 1;
  };
  t[0xD5] = [](u32, u32 a, u32) {
    g_ge.scissor_x2 = a & 0x3FF;
    g_ge.scissor_y2 = (a >> 10) & 0x3FF;
    return 1;
  };
  t[0xD6] = [](u32, u32 a, u32) {
    g_ge.min_z = a & 0xFFFF;
    return 1;
  };
  t[0xD7] = [](u32, u32 a, u32) {
    g_ge.max_z = a & 0xFFFF;
    return 1;
  };
  t[0xDB] = [](u32, u32 a, u32) {
    g_ge.alpha_test = a;
    return 1;
  };
  t[0xDE] = [](u32, u32 a, u32) {
    g_ge.z_func = a & 7;
    return 1;
  };
  t[0xDF] = [](u32, u32 a, u32) {
    g_ge.blend_mode = a;
    return 1;
  };
  t[0xE0] = [](u32, u32 a, u32) {
    g_ge.blend_fix_a = a;
    return 1;
  };
  t[0xE1] = [](u32, u32 a, u32) {
    g_ge.blend_fix_b = a;
    return 1;
  };
  set(0xE2, 0xE5, [](u32 id, u32 a, u32) {
    for (int c = 0; c < 4; ++c) {
      // Each command holds one row of four signed 4-bit values, lowest nibble first. Values from 8
      // up stand for negatives, so 0x7 stays 7, 0x8 becomes -8 and 0xF becomes -1.
      int v = (a >> (4 * c)) & 0xF;
      g_ge.dither[id - 0xE2][c] = (s8)(v >= 8 ? v - 16 : v);
    }
    return 1;
  });
  t[0xE7] = [](u32, u32 a, u32) {
    g_ge.z_write_mask = bit(a);
    return 1;
  };
  t[0xE8] = [](u32, u32 a, u32) {
    g_ge.color_mask = a;
    return 1;
  };
  t[0xE9] = [](u32, u32 a, u32) {
    g_ge.alpha_mask = a & 0xFF;
    return 1;
  };

  // Block transfer.
  t[0xB2] = [](u32, u32 a, u32) {
    // The transfer registers are only stored; nothing is copied until 0xEA, so they have to be set
    // before it.
    g_ge.xfer_src = a;
    return 1;
  };
  t[0xB3] = [](u32, u32 a, u32) {
    g_ge.xfer_src_w = a;
    return 1;
  };
  t[0xB4] = [](u32, u32 a, u32) {
    g_ge.xfer_dst = a;
    return 1;
  };
  t[0xB5] = [](u32, u32 a, u32) {
    g_ge.xfer_dst_w = a;
    return 1;
  };
  t[0xEA] = [](u32, u32 a, u32) {
    // ge_state_command has drained the backends' queues by the time this runs. Calling the handler
    // by another route would lose that step.
    ge_block_transfer(a);
    return 1;
  };
  t[0xEB] = [](u32, u32 a, u32) {
    g_ge.xfer_src_pos = a;
    return 1;
  };
  t[0xEC] = [](u32, u32 a, u32) {
    g_ge.xfer_dst_pos = a;
    return 1;
  };
  t[0xEE] = [](u32, u32 a, u32) {
    g_ge.xfer_size = a;
    return 1;
  };
  return t;
}

// Filled by a function call during static initialisation, so static initialisers in other source
// files must not count on it being ready.
const std::array<CmdFn, 256> k_commands = build_table();

struct NamedCmd {
  u32 id;
  const char* name;
};
// Used only for the text of the report. Being listed does not mean a command is unmodelled:
// several ids here have handlers above, and their names appear only if ge_note_unhandled_cmd is
// called directly.
constexpr NamedCmd k_names[] = {
    {0x05, "BEZIER"},         {0x06, "SPLINE"},           {0x07, "BOUNDINGBOX"},    {0x2A, "BONEMATRIXNUMBER"},
    {0x2B, "BONEMATRIXDATA"}, {0x40, "TGENMATRIXNUMBER"}, {0x41, "TGENMATRIXDATA"}, {0xB2, "TRANSFERSRC"},
    {0xB3, "TRANSFERSRCW"},   {0xB4, "TRANSFERDST"},      {0xB5, "TRANSFERDSTW"},   {0xD8, "COLORTEST"},
    {0xD9, "COLORREF"},       {0xDA, "COLORTESTMASK"},    {0xE6, "LOGICOP"},        {0xEA, "TRANSFERSTART"},
    {0xEB, "TRANSFERSRCPOS"}, {0xEC, "TRANSFERDSTPOS"},   {0xEE, "TRANSFERSIZE"},
};

}  // namespace

const char* ge_command_name(u32 id) {
  for (const NamedCmd& n : k_names)
    if (n.id == id) return n.name;
  return "unknown";
}

void ge_set_tex_note(GeTexNoteFn fn) { s_tex_note = fn; }

void ge_note_unhandled_cmd(u32 id, u32 word) {
  // Keeps the mask index within its 8 words whatever id a caller passes. Id 0xD8, or 216, lands in
  // word 6, bit 24.
  id &= 0xFF;
  u32& w = g_ge_unhandled_mask[id >> 5];
  u32 b = 1u << (id & 31);
  if (w & b) return;
  // Marked before the quiet switch is looked at, so the mask records ids even when nothing is
  // printed.
  w |= b;
  if (s_geunk_quiet < 0) {
    const char* v = switch_value(Switch::SR_GEUNK);
    // Only the first character counts: an unset or empty switch leaves the reports on, and any
    // value starting with 0 turns them off.
    s_geunk_quiet = v && v[0] == '0';
  }
  if (!s_geunk_quiet)
    std::fprintf(stderr, "GE: unhandled command 0x%02x (%s) data=0x%06x [reported once]\n", id, ge_command_name(id),
                 word & 0xFFFFFF);
}

void ge_unhandled_reset() {
  for (u32& w : g_ge_unhandled_mask) w = 0;
  // Setting the caches to -1 makes the next use read each switch again. The installed texture note
  // function and the GE state itself are left as they are.
  s_geunk_quiet = -1;
  s_gematw = -1;
  s_gematw_lines = 0;
  s_gedump = -1;
}

int ge_state_command(u8* ram, u32 word, u32 base) {
  // Raised for every word, including ignored and unmodelled ones, so a new value tells that a
  // command arrived, not that the state differs.
  ++g_ge_state_gen;
  ge_set_ram(ram);
  ge_state_ensure_init();
  // Moves address bits 24-27 down to bits 16-19: 0x08000000 is stored as 0x80000. The handlers
  // receive the unshifted base as their argument instead.
  g_ge.base = (base >> 8) & 0xF0000;
  // A 32-bit word shifted by 24 is at most 255, so the table lookup cannot go out of range. Word
  // 0xD3000401 gives id 0xD3 and argument 0x000401, which turns clear mode on.
  u32 id = word >> 24;
  // Block transfers change or read memory that primitives queued by a backend may use: those
  // are drawn first (a CLUT load sees to its own). Texture flushes and syncs change nothing
  // the queued primitives read (no guest code runs while a list is drawn, and textures are
  // read from memory as they are sampled), so a batch goes on across them.
  if (id == 0xEA) ge_backend_drain_queue();
  return k_commands[id](id, word & 0xFFFFFF, base);
}
