// The GE command helpers: entry helpers (what the engine calls; some keep values in the
// context's state shadow first) and emitters (which build the words). Argument fields are
// or-ed into their words unmasked unless a mask is written: a value wider than its field spills
// into the next one, as in the game.
#include <algorithm>
#include <bit>

#include "game/gfx/draw/sprite.h"
#include "game/gfx/gelist/ge_list.h"
#include "runtime/core/alx.h"

// No two helper copies share an address. Checked here, in the one file that registers the
// family, rather than in the header every user of a helper includes: the check walks the
// whole table at compile time.
static_assert(k_GeFamily.distinct(), "two GE helper copies at one address");
static_assert(
    [] {
      for (const GeModule& m : k_GeFamily.modules)
        if (m.carries(GeOp::EmitTexLevel) && m.data.tex_level_scale == 0) return false;
      return true;
    }(),
    "a module's GeList_EmitTexLevel has no level scale");

namespace {

constexpr u32 w(u32 cmd, u32 arg = 0) { return cmd << 24 | arg; }
constexpr u32 u(s32 v) { return static_cast<u32>(v); }
// −v as the guest computes it (INT_MIN stays INT_MIN).
constexpr s32 neg(s32 v) { return static_cast<s32>(0u - static_cast<u32>(v)); }
// The index of the highest set bit; 0 for 0, which has none (the size word then says 1 texel).
constexpr u32 log2_floor(s32 n) { return n == 0 ? 0 : static_cast<u32>(std::bit_width(u(n)) - 1); }

template <GeOp Op>
void command_helpers_put(FamilyGame<Op> g, GeListP list, u32 word) {
  sibling<GeOp::PutWord>(g, list, word);
}

// The twelve words of a 4x3 matrix after its selection word: the first three elements of each
// row.
void matrix_4x3(MtxP m, u32 cmd, u32* out) {
  const Mtx v = *m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) *out++ = w(cmd, ge_float24(v.m[r][c]));
}

template <GeOp Op>
void load_4x3(FamilyGame<Op> g, GeListP list, MtxP m, u32 select, u32 data) {
  u32 words[13];
  words[0] = w(select);
  matrix_4x3(m, data, words + 1);
  ge_list_write_block(g, list, words, 13, "a matrix");
}

// Vertex of the clears: colour, 16-bit position and depth; the last two bytes stay unwritten.
void clear_vertex(u32 at, u32 colour, s32 x, s32 y, u32 depth) {
  store<u32>(at, colour);
  store<s16>(at + 4, static_cast<s16>(x));
  store<s16>(at + 6, static_cast<s16>(y));
  store<u16>(at + 8, static_cast<u16>(depth));
}
constexpr u32 kClearVertexBytes = 12;
constexpr u32 kClearVertexType = 0x1280011C;  // through mode, 8888 colour, 16-bit positions

// The stencil value goes into the colour's alpha bits: format 1 (5551) bit 31, 2 (4444) bits
// 28-31, 3 (8888) bits 24-31; format 0 has none.
u32 clear_colour(s32 format, u32 colour, u32 stencil) {
  switch (format) {
    case 1: return colour | stencil << 31;
    case 2: return colour | stencil << 28;
    case 3: return colour | stencil << 24;
    default: return colour;
  }
}

u32 clear_word(s32 colour_on, s32 stencil_on, s32 depth_on) {
  return 0xD3000001 | u(depth_on) << 10 | u(stencil_on) << 9 | u(colour_on) << 8;
}

}  // namespace

// ---- entry helpers that pass their arguments on --------------------------------------------

FAMILY_BODY(GeOp, DrawBuffer, void, GeListP list, s32 format, u32 address, s32 width) {
  sibling<GeOp::EmitDrawBuffer>(g, list, format, address, width);
}
FAMILY_BODY(GeOp, DepthBuffer, void, GeListP list, u32 address, s32 width) {
  sibling<GeOp::EmitDepthBuffer>(g, list, address, width);
}
FAMILY_BODY(GeOp, SetDither, void, GeListP list, Ptr<const s32> matrix) { sibling<GeOp::EmitDither>(g, list, matrix); }
FAMILY_BODY(GeOp, CopyImage, void, GeListP list, s32 format, s32 sx, s32 sy, s32 width, s32 height, s32 src_width,
            u32 src, s32 dx, s32 dy, s32 dst_width, u32 dst) {
  sibling<GeOp::EmitCopyImage>(g, list, format, sx, sy, width, height, src_width, src, dx, dy, dst_width, dst);
}
FAMILY_BODY(GeOp, Viewport, void, GeListP list, s32 cx, s32 cy, s32 width, s32 height) {
  sibling<GeOp::EmitViewport>(g, list, cx, cy, width, height);
}
FAMILY_BODY(GeOp, Offset, void, GeListP list, s32 x, s32 y) { sibling<GeOp::EmitOffset>(g, list, x, y); }
FAMILY_BODY(GeOp, AmbientLight, void, GeListP list, u32 colour) { sibling<GeOp::EmitAmbientLight>(g, list, colour); }
FAMILY_BODY(GeOp, SetColor, void, GeListP list, u32 colour) { sibling<GeOp::EmitAmbientColor>(g, list, colour); }
FAMILY_BODY(GeOp, LightMode, void, GeListP list, s32 mode) { sibling<GeOp::EmitLightMode>(g, list, mode); }
FAMILY_BODY(GeOp, TexFilter, void, GeListP list, s32 min, s32 mag) { sibling<GeOp::EmitTexFilter>(g, list, min, mag); }
FAMILY_BODY(GeOp, TexLevel, void, GeListP list, s32 mode, f32 bias) {
  sibling<GeOp::EmitTexLevel>(g, list, mode, bias);
}
FAMILY_BODY(GeOp, TexSlope, void, GeListP list, f32 slope) { sibling<GeOp::EmitTexSlope>(g, list, slope); }
FAMILY_BODY(GeOp, TexWrap, void, GeListP list, s32 u, s32 v) { sibling<GeOp::EmitTexWrap>(g, list, u, v); }
FAMILY_BODY(GeOp, TexSync, void, GeListP list) { sibling<GeOp::EmitTexSync>(g, list); }
FAMILY_BODY(GeOp, TexImage, void, GeListP list, s32 level, s32 width, s32 height, s32 buffer_width, u32 address) {
  sibling<GeOp::EmitTexImage>(g, list, level, width, height, buffer_width, address);
}
FAMILY_BODY(GeOp, TexScale, void, GeListP list, f32 u, f32 v) { sibling<GeOp::EmitTexScale>(g, list, u, v); }
FAMILY_BODY(GeOp, TexOffset, void, GeListP list, f32 u, f32 v) { sibling<GeOp::EmitTexOffset>(g, list, u, v); }
FAMILY_BODY(GeOp, ClutMode, void, GeListP list, s32 format, s32 shift, s32 mask, s32 start) {
  sibling<GeOp::EmitClutMode>(g, list, format, shift, mask, start);
}
FAMILY_BODY(GeOp, ClutLoad, void, GeListP list, s32 blocks, u32 address) {
  sibling<GeOp::EmitClutLoad>(g, list, blocks, address);
}
FAMILY_BODY(GeOp, Fog, void, GeListP list, f32 near, f32 far, u32 colour) {
  sibling<GeOp::EmitFog>(g, list, near, far, colour);
}
FAMILY_BODY(GeOp, AlphaFunc, void, GeListP list, s32 func, s32 ref, s32 mask) {
  sibling<GeOp::EmitAlphaFunc>(g, list, func, ref, mask);
}
FAMILY_BODY(GeOp, DepthFunc, void, GeListP list, s32 func) { sibling<GeOp::EmitDepthFunc>(g, list, func); }
FAMILY_BODY(GeOp, DepthMask, void, GeListP list, s32 mask) { sibling<GeOp::EmitDepthMask>(g, list, mask); }
FAMILY_BODY(GeOp, BlendFunc, void, GeListP list, s32 op, s32 src, s32 dst, u32 src_fix, u32 dst_fix) {
  sibling<GeOp::EmitBlendFunc>(g, list, op, src, dst, src_fix, dst_fix);
}
FAMILY_BODY(GeOp, StencilFunc, void, GeListP list, s32 func, s32 ref, s32 mask) {
  sibling<GeOp::EmitStencilFunc>(g, list, func, ref, mask);
}
FAMILY_BODY(GeOp, StencilOp, void, GeListP list, s32 fail, s32 zfail, s32 zpass) {
  sibling<GeOp::EmitStencilOp>(g, list, fail, zfail, zpass);
}
// Bit 8 of the format is its extension (the word of 0xC3 is the format itself below 0x200).
FAMILY_BODY(GeOp, TexMode, void, GeListP list, s32 format, s32 level, s32 multi_clut, s32 swizzle) {
  sibling<GeOp::EmitTexMode>(g, list, format, (format >> 8) & 1, level, multi_clut, swizzle);
}

// ---- entry helpers with more to do ---------------------------------------------------------

FAMILY_BODY(GeOp, SetClearColor, void, GeListP list, u32 colour) { list->clearColour = colour & 0xFFFFFF; }
FAMILY_BODY(GeOp, SetClearStencil, void, GeListP list, u32 value) { list->clearStencil = value; }
FAMILY_BODY(GeOp, SetClearDepth, void, GeListP list, u32 value) { list->clearDepth = value; }

// Flags: bit 0 colour, bit 1 stencil, bit 2 depth; bit 4 the whole 512 x 272 area, else the
// stored scissor rectangle (whether or not the scissor state is on).
FAMILY_BODY(GeOp, Clear, void, GeListP list, u32 flags) {
  const s32 colour_on = flags & 1, stencil_on = (flags >> 1) & 1, depth_on = (flags >> 2) & 1;
  const GeListContext c = *list;
  if (flags & 0x10) {
    sibling<GeOp::EmitClear>(g, list, c.pixelFormat, c.clearColour, c.clearStencil, c.clearDepth, colour_on, stencil_on,
                             depth_on);
  } else {
    sibling<GeOp::EmitClearB>(g, list, c.pixelFormat, c.scissorX0, c.scissorY0, c.scissorX1 - c.scissorX0 + 1,
                              c.scissorY1 - c.scissorY0 + 1, c.clearColour, c.clearStencil, c.clearDepth, colour_on,
                              stencil_on, depth_on);
  }
}

FAMILY_BODY(GeOp, DepthRange, void, GeListP list, s32 near, s32 far) {
  list->depthNear = near;
  list->depthFar = far;
  sibling<GeOp::EmitDepthRange>(g, list, near, far, list->depthOffset);
}

FAMILY_BODY(GeOp, Scissor, void, GeListP list, s32 x, s32 y, s32 width, s32 height) {
  list->scissorX0 = x;
  list->scissorY0 = y;
  list->scissorX1 = static_cast<s32>(u(x) + u(width) - 1);
  list->scissorY1 = static_cast<s32>(u(y) + u(height) - 1);
  if (list->scissorOn != 0)
    sibling<GeOp::EmitScissor>(g, list, list->scissorX0, list->scissorY0, list->scissorX1, list->scissorY1);
}

FAMILY_BODY(GeOp, TexFunc, void, GeListP list, s32 func, s32 component) {
  list->texFunc = func;
  list->texColourComp = component;
  sibling<GeOp::EmitTexFunc>(g, list, list->texFunc, list->texColourComp, list->fragment2x);
}

FAMILY_BODY(GeOp, TexMapMode, void, GeListP list, s32 mode, s32 light_u, s32 light_v) {
  list->texMapMode = mode & 3;
  sibling<GeOp::EmitTexMapMode>(g, list, list->texMapMode, list->texProjMapMode);
  sibling<GeOp::EmitTexShadeMap>(g, list, light_u, light_v);
}

FAMILY_BODY(GeOp, TexProjMapMode, void, GeListP list, s32 mode) {
  list->texProjMapMode = mode & 3;
  sibling<GeOp::EmitTexMapMode>(g, list, list->texMapMode, list->texProjMapMode);
}

// Bit 0 the ambient colour, bit 1 the diffuse, bit 2 the specular; other bits are ignored.
FAMILY_BODY(GeOp, SetMaterial, void, GeListP list, u32 bits, u32 colour) {
  if (bits & 1) sibling<GeOp::EmitAmbientColor>(g, list, colour);
  if (bits & 2) sibling<GeOp::EmitDiffuseColor>(g, list, colour);
  if (bits & 4) sibling<GeOp::EmitSpecularColor>(g, list, colour);
}

FAMILY_BODY(GeOp, SetMaterialColor, void, GeListP list, u32 colour) { sibling<GeOp::SetMaterial>(g, list, 7, colour); }

FAMILY_BODY(GeOp, FrontFace, void, GeListP list, s32 order) {
  if (order == 0) {
    sibling<GeOp::EmitFrontFaceA>(g, list);
  } else {
    sibling<GeOp::EmitFrontFaceB>(g, list);
  }
}

FAMILY_BODY(GeOp, ShadeModel, void, GeListP list, s32 mode) {
  if (mode == 0) {
    sibling<GeOp::EmitShadeFlat>(g, list);
  } else {
    sibling<GeOp::EmitShadeSmooth>(g, list);
  }
}

FAMILY_BODY(GeOp, PatchPrim, void, GeListP list, s32 prim) {
  switch (prim) {
    case 4: return sibling<GeOp::EmitPatchPrimTriangles>(g, list);
    case 2: return sibling<GeOp::EmitPatchPrimLines>(g, list);
    case 0: return sibling<GeOp::EmitPatchPrimPoints>(g, list);
    default: return;
  }
}

// Kind 0 projection, 1 view, 2 world, 3 texture; any other kind loads nothing.
FAMILY_BODY(GeOp, SetMatrix, void, GeListP list, s32 kind, MtxP matrix) {
  switch (kind) {
    case 0: return sibling<GeOp::LoadProjMatrix>(g, list, matrix);
    case 1: return sibling<GeOp::LoadViewMatrix>(g, list, matrix);
    case 2: return sibling<GeOp::LoadWorldMatrix>(g, list, matrix);
    case 3: return sibling<GeOp::LoadTexMatrix>(g, list, matrix);
    default: return;
  }
}

// ---- emitters ----------------------------------------------------------------------------

FAMILY_BODY(GeOp, EmitDrawBuffer, void, GeListP list, s32 format, u32 address, s32 width) {
  command_helpers_put(g, list, w(0xD2, u(format)));
  command_helpers_put(g, list, w(0x9C, ge_lo24(address)));
  command_helpers_put(g, list, w(0x9D, ge_hi4(address) | u(width)));
}

FAMILY_BODY(GeOp, EmitDepthBuffer, void, GeListP list, u32 address, s32 width) {
  command_helpers_put(g, list, w(0x9E, ge_lo24(address)));
  command_helpers_put(g, list, w(0x9F, ge_hi4(address) | u(width)));
}

FAMILY_BODY(GeOp, EmitViewport, void, GeListP list, s32 cx, s32 cy, s32 width, s32 height) {
  command_helpers_put(g, list, w(0x42, ge_float24(static_cast<f32>(width / 2))));
  command_helpers_put(g, list, w(0x43, ge_float24(static_cast<f32>(neg(height) / 2))));
  command_helpers_put(g, list, w(0x45, ge_float24(static_cast<f32>(cx))));
  command_helpers_put(g, list, w(0x46, ge_float24(static_cast<f32>(cy))));
}

FAMILY_BODY(GeOp, EmitOffset, void, GeListP list, s32 x, s32 y) {
  command_helpers_put(g, list, w(0x4C, u(x) << 4));
  command_helpers_put(g, list, w(0x4D, u(y) << 4));
}

// Scale and centre of the depth range (the scale negative when near is above far), then the
// bounds, smaller first.
FAMILY_BODY(GeOp, EmitDepthRange, void, GeListP list, s32 near, s32 far, s32 offset) {
  const f32 z = static_cast<f32>(static_cast<s32>(u(near) + u(far)) / 2);
  command_helpers_put(g, list, w(0x44, ge_float24(z - static_cast<f32>(near))));
  command_helpers_put(g, list, w(0x47, ge_float24(z + static_cast<f32>(offset))));
  command_helpers_put(g, list, w(0xD6) | u(std::min(near, far)));
  command_helpers_put(g, list, w(0xD7) | u(std::max(near, far)));
}

FAMILY_BODY(GeOp, EmitScissor, void, GeListP list, s32 x0, s32 y0, s32 x1, s32 y1) {
  command_helpers_put(g, list, w(0xD4, u(y0) << 10 | u(x0)));
  command_helpers_put(g, list, w(0xD5, u(y1) << 10 | u(x1)));
  command_helpers_put(g, list, w(0x15));
  command_helpers_put(g, list, w(0x16, u(y1) << 10 | u(x1)));
}

// Sprites over the whole 512 x 272 area in clear mode: 8 of 64 pixels (32 of 16 for 8888).
FAMILY_BODY(GeOp, EmitClear, void, GeListP list, s32 format, u32 colour, u32 stencil, u32 depth, s32 colour_on,
            s32 stencil_on, s32 depth_on) {
  const u32 c = clear_colour(format, colour, stencil);
  const s32 count = format == 3 ? 32 : 16;
  const s32 width = format == 3 ? 32 : 64;
  const u32 block = sibling<GeOp::AllocInline>(g, list, kClearVertexBytes * u(count));
  for (s32 i = 0; i < count; ++i)
    clear_vertex(block + kClearVertexBytes * u(i), c, ((i + 1) >> 1) * width, (i & 1) * 272, depth & 0xFFFF);
  command_helpers_put(g, list, clear_word(colour_on, stencil_on, depth_on));
  sibling<GeOp::DrawArray>(g, list, kPrimSprites, kClearVertexType, count, 0u, block);
  command_helpers_put(g, list, w(0xD3));
}

// One sprite in clear mode over the rectangle.
FAMILY_BODY(GeOp, EmitClearB, void, GeListP list, s32 format, s32 x, s32 y, s32 width, s32 height, u32 colour,
            u32 stencil, u32 depth, s32 colour_on, s32 stencil_on, s32 depth_on) {
  const u32 c = clear_colour(format, colour, stencil);
  const u32 block = sibling<GeOp::AllocInline>(g, list, 2 * kClearVertexBytes);
  clear_vertex(block, c, x, y, depth);
  clear_vertex(block + kClearVertexBytes, c, static_cast<s32>(u(x) + u(width)), static_cast<s32>(u(y) + u(height)),
               depth);
  command_helpers_put(g, list, clear_word(colour_on, stencil_on, depth_on));
  sibling<GeOp::DrawArray>(g, list, kPrimSprites, kClearVertexType, 2, 0u, block);
  command_helpers_put(g, list, w(0xD3));
}

FAMILY_BODY(GeOp, EmitTexMode, void, GeListP list, s32 format, s32 extension, s32 level, s32 multi_clut, s32 swizzle) {
  command_helpers_put(g, list, w(0xC2, u(level) << 16 | u(multi_clut) << 8 | u(swizzle)));
  command_helpers_put(g, list, w(0xC3, u(extension) << 8 | u(format)));
  sibling<GeOp::EmitTexFlush>(g, list);
}

// Levels 0-7 address their own three commands. Callers pass powers of two; for a side of 0,
// which has no highest bit, 0 is written.
FAMILY_BODY(GeOp, EmitTexImage, void, GeListP list, s32 level, s32 width, s32 height, s32 buffer_width, u32 address) {
  command_helpers_put(g, list, w(0xA0 + u(level), ge_lo24(address)));
  command_helpers_put(g, list, w(0xA8 + u(level), ge_hi4(address) | u(buffer_width)));
  command_helpers_put(g, list, w(0xB8 + u(level), log2_floor(height) << 8 | log2_floor(width)));
  sibling<GeOp::EmitTexFlush>(g, list);
}

FAMILY_BODY(GeOp, EmitTexFilter, void, GeListP list, s32 min, s32 mag) {
  command_helpers_put(g, list, w(0xC6, u(mag) << 8 | u(min)));
}
// The level offset is the bias times the module's level scale, truncated toward zero as the
// CPU converts and held to the signed byte of bits 16-23.
FAMILY_BODY(GeOp, EmitTexLevel, void, GeListP list, s32 mode, f32 bias) {
  const s32 offset = std::clamp(alx_trunc_w_s(bias * ::load<f32>(g.module().data.tex_level_scale)), -128, 127);
  command_helpers_put(g, list, w(0xC8, (u(offset) & 0xFF) << 16 | u(mode)));
}
FAMILY_BODY(GeOp, EmitTexSlope, void, GeListP list, f32 slope) {
  command_helpers_put(g, list, w(0xD0, ge_float24(slope)));
}
FAMILY_BODY(GeOp, EmitTexWrap, void, GeListP list, s32 u_mode, s32 v_mode) {
  command_helpers_put(g, list, w(0xC7, u(v_mode) << 8 | u(u_mode)));
}
FAMILY_BODY(GeOp, EmitTexFunc, void, GeListP list, s32 func, s32 component, s32 doubling) {
  command_helpers_put(g, list, w(0xC9, u(doubling) << 16 | u(component) << 8 | u(func)));
}
FAMILY_BODY(GeOp, EmitTexMapMode, void, GeListP list, s32 mode, s32 projection) {
  command_helpers_put(g, list, w(0xC0, u(projection) << 8 | u(mode)));
}
FAMILY_BODY(GeOp, EmitTexShadeMap, void, GeListP list, s32 u_light, s32 v_light) {
  command_helpers_put(g, list, w(0xC1, u(v_light) << 8 | u(u_light)));
}
FAMILY_BODY(GeOp, EmitTexScale, void, GeListP list, f32 u_scale, f32 v_scale) {
  command_helpers_put(g, list, w(0x48, ge_float24(u_scale)));
  command_helpers_put(g, list, w(0x49, ge_float24(v_scale)));
}
FAMILY_BODY(GeOp, EmitTexOffset, void, GeListP list, f32 u_off, f32 v_off) {
  command_helpers_put(g, list, w(0x4A, ge_float24(u_off)));
  command_helpers_put(g, list, w(0x4B, ge_float24(v_off)));
}
FAMILY_BODY(GeOp, EmitTexFlush, void, GeListP list) { command_helpers_put(g, list, w(0xCB)); }
FAMILY_BODY(GeOp, EmitTexSync, void, GeListP list) { command_helpers_put(g, list, w(0xCC)); }
FAMILY_BODY(GeOp, EmitClutMode, void, GeListP list, s32 format, s32 shift, s32 mask, s32 start) {
  command_helpers_put(g, list, w(0xC5, u(start) << 16 | u(mask) << 8 | u(shift) << 2 | u(format)));
}
FAMILY_BODY(GeOp, EmitClutLoad, void, GeListP list, s32 blocks, u32 address) {
  command_helpers_put(g, list, w(0xB0, ge_lo24(address)));
  command_helpers_put(g, list, w(0xB1, ge_hi4(address)));
  command_helpers_put(g, list, w(0xC4, u(blocks)));
}

FAMILY_BODY(GeOp, EmitCopyImage, void, GeListP list, s32 format, s32 sx, s32 sy, s32 width, s32 height, s32 src_width,
            u32 src, s32 dx, s32 dy, s32 dst_width, u32 dst) {
  command_helpers_put(g, list, w(0xB2, ge_lo24(src)));
  command_helpers_put(g, list, w(0xB3, ge_hi4(src) | u(src_width)));
  command_helpers_put(g, list, w(0xEB, u(sy) << 10 | u(sx)));
  command_helpers_put(g, list, w(0xB4, ge_lo24(dst)));
  command_helpers_put(g, list, w(0xB5, ge_hi4(dst) | u(dst_width)));
  command_helpers_put(g, list, w(0xEC, u(dy) << 10 | u(dx)));
  command_helpers_put(g, list, w(0xEE, (u(height) - 1) << 10 | (u(width) - 1)));
  command_helpers_put(g, list, w(0xEA, format == 3 ? 1 : 0));
}

FAMILY_BODY(GeOp, LoadProjMatrix, void, GeListP list, MtxP matrix) {
  const Mtx v = *matrix;
  u32 words[17];
  words[0] = w(0x3E);
  for (int k = 0; k < 16; ++k) words[1 + k] = w(0x3F, ge_float24(v.m[k / 4][k % 4]));
  ge_list_write_block(g, list, words, 17, "a matrix");
}
FAMILY_BODY(GeOp, LoadViewMatrix, void, GeListP list, MtxP matrix) { load_4x3(g, list, matrix, 0x3C, 0x3D); }
FAMILY_BODY(GeOp, LoadWorldMatrix, void, GeListP list, MtxP matrix) { load_4x3(g, list, matrix, 0x3A, 0x3B); }
FAMILY_BODY(GeOp, LoadTexMatrix, void, GeListP list, MtxP matrix) { load_4x3(g, list, matrix, 0x40, 0x41); }
// A word of command 0xFF, then the bone offset, then the twelve words.
FAMILY_BODY(GeOp, LoadBoneMatrix, void, GeListP list, s32 index, MtxP matrix) {
  u32 words[14];
  words[0] = w(0xFF);
  words[1] = w(0x2A, u(index) * 12);
  matrix_4x3(matrix, 0x2B, words + 2);
  ge_list_write_block(g, list, words, 14, "a bone matrix");
}

FAMILY_BODY(GeOp, EmitAmbientColor, void, GeListP list, u32 colour) {
  command_helpers_put(g, list, w(0x55, colour & 0xFFFFFF));
  command_helpers_put(g, list, w(0x58, colour >> 24));
}
FAMILY_BODY(GeOp, EmitDiffuseColor, void, GeListP list, u32 colour) {
  command_helpers_put(g, list, w(0x56, colour & 0xFFFFFF));
}
FAMILY_BODY(GeOp, EmitSpecularColor, void, GeListP list, u32 colour) {
  command_helpers_put(g, list, w(0x57, colour & 0xFFFFFF));
}
FAMILY_BODY(GeOp, EmitAmbientLight, void, GeListP list, u32 colour) {
  command_helpers_put(g, list, w(0x5C, colour & 0xFFFFFF));
  command_helpers_put(g, list, w(0x5D, colour >> 24));
}
FAMILY_BODY(GeOp, EmitLightMode, void, GeListP list, s32 mode) { command_helpers_put(g, list, w(0x5E, u(mode) & 1)); }
FAMILY_BODY(GeOp, EmitShadeFlat, void, GeListP list) { command_helpers_put(g, list, w(0x50, 0)); }
FAMILY_BODY(GeOp, EmitShadeSmooth, void, GeListP list) { command_helpers_put(g, list, w(0x50, 1)); }
FAMILY_BODY(GeOp, EmitFrontFaceA, void, GeListP list) { command_helpers_put(g, list, w(0x9B, 1)); }
FAMILY_BODY(GeOp, EmitFrontFaceB, void, GeListP list) { command_helpers_put(g, list, w(0x9B, 0)); }
FAMILY_BODY(GeOp, EmitPatchPrimTriangles, void, GeListP list) { command_helpers_put(g, list, w(0x37, 0)); }
FAMILY_BODY(GeOp, EmitPatchPrimLines, void, GeListP list) { command_helpers_put(g, list, w(0x37, 1)); }
FAMILY_BODY(GeOp, EmitPatchPrimPoints, void, GeListP list) { command_helpers_put(g, list, w(0x37, 2)); }

// The scale is K / (far − near), K a constant of the image; 0 when the two are equal (or
// either is not a number).
FAMILY_BODY(GeOp, EmitFog, void, GeListP list, f32 near, f32 far, u32 colour) {
  const f32 d = far - near;
  const f32 scale = d > 0.0f || d < 0.0f ? k_GeFogNumerator / d : 0.0f;
  command_helpers_put(g, list, w(0xCF, colour & 0xFFFFFF));
  command_helpers_put(g, list, w(0xCD, ge_float24(far)));
  command_helpers_put(g, list, w(0xCE, ge_float24(scale)));
}

FAMILY_BODY(GeOp, EmitBlendFunc, void, GeListP list, s32 op, s32 src, s32 dst, u32 src_fix, u32 dst_fix) {
  command_helpers_put(g, list, w(0xDF, u(op) << 8 | u(dst) << 4 | u(src)));
  command_helpers_put(g, list, w(0xE0, src_fix & 0xFFFFFF));
  command_helpers_put(g, list, w(0xE1, dst_fix & 0xFFFFFF));
}
FAMILY_BODY(GeOp, EmitAlphaFunc, void, GeListP list, s32 func, s32 ref, s32 mask) {
  command_helpers_put(g, list, w(0xDB, (u(mask) & 0xFF) << 16 | (u(ref) & 0xFF) << 8 | u(func)));
}
FAMILY_BODY(GeOp, EmitStencilFunc, void, GeListP list, s32 func, s32 ref, s32 mask) {
  command_helpers_put(g, list, w(0xDC, u(mask) << 16 | u(ref) << 8 | u(func)));
}
FAMILY_BODY(GeOp, EmitStencilOp, void, GeListP list, s32 fail, s32 zfail, s32 zpass) {
  command_helpers_put(g, list, w(0xDD, u(zpass) << 16 | u(zfail) << 8 | u(fail)));
}
FAMILY_BODY(GeOp, EmitDepthFunc, void, GeListP list, s32 func) { command_helpers_put(g, list, w(0xDE) | u(func)); }
FAMILY_BODY(GeOp, EmitDepthMask, void, GeListP list, s32 mask) { command_helpers_put(g, list, w(0xE7) | u(mask)); }

// Four words of four 4-bit entries each, one per row of the 4 x 4 matrix.
FAMILY_BODY(GeOp, EmitDither, void, GeListP list, Ptr<const s32> matrix) {
  for (u32 r = 0; r < 4; ++r) {
    u32 word = w(0xE2 + r);
    for (u32 c = 0; c < 4; ++c) word |= (u(matrix[static_cast<s32>(4 * r + c)]) & 0xF) << (4 * c);
    command_helpers_put(g, list, word);
  }
}

// The colour write mask in the low 24 bits, the alpha write mask in the top 8 (a set bit keeps
// the pixel's bit).
FAMILY_BODY(GeOp, PixelMask, void, GeListP list, u32 mask) { sibling<GeOp::EmitPixelMask>(g, list, mask); }
FAMILY_BODY(GeOp, EmitPixelMask, void, GeListP list, u32 mask) {
  command_helpers_put(g, list, w(0xE8, mask & 0xFFFFFF));
  command_helpers_put(g, list, w(0xE9, mask >> 24));
}
