// The settings every drawing module makes around its own GE commands: material rows and
// depth modes, fog, culling, texture wrap and filter, the texture selection, the dither
// sub-lists, the screen area and the copies of the screen inside VRAM. Each GE word goes to
// the current list context, looked up again for every helper call (a call in between may
// switch the slot).
#include "game/gfx/frame/gfx_core.h"
#include "game/world/world_helpers.h"

namespace {

u32 gfx_settings_pack(Game g, Ptr<const Vec4> colour) { return Color_PackRgba(g, colour); }

void set_state(Game g, s32 state, bool on) {
  if (on) {
    GeList_Enable(g, ge_current_list(), state);
  } else {
    GeList_Disable(g, ge_current_list(), state);
  }
}

// A dither family: its matrices in the image and the sub-lists built from them.
struct DitherFamily {
  u32 matrices;
  u32 lists;
  u32 count;
};
constexpr DitherFamily kDitherA{g_DitherMatricesA.addr, g_DitherListsA.addr, 16};
constexpr DitherFamily kDitherB{g_DitherMatricesB.addr, g_DitherListsB.addr, 16};
constexpr DitherFamily kDitherC{g_DitherMatricesC.addr, g_DitherListsC.addr, 8};
constexpr DitherFamily kDitherD{g_DitherMatricesD.addr, g_DitherListsD.addr, 8};

// Builds a family's sub-lists the first time they are needed (its first word is 0 until
// then): the four dither words and RET per matrix, in matrix order, through a list context of
// its own over the table. Returns the first sub-list.
u32 dither_lists(Game g, const DitherFamily& family) {
  if (load<u32>(family.lists) != 0) return family.lists;
  GuestFrame frame(g);
  const GeListP list = frame.alloc<GeListContext>();
  GeList_Init(g, list, family.lists, kDitherBuildBytes);
  for (u32 i = 0; i < family.count; ++i) {
    GeList_SetDither(g, list, Ptr<const s32>(family.matrices + sizeof(DitherMatrix) * i));
    GeList_Ret(g, list);
  }
  return family.lists;
}

u32 dither_list(u32 first, u32 index) { return first + kDitherListBytes * index; }

}  // namespace

GAME_BODY(Gfx_ApplyMaterial, void, GfxStateP gfx, s32 materialId, s32 depthMode) {
  if (materialId >= 0) {
    const GfxMaterialRow row = *g_GfxMaterialTable[materialId];
    set_state(g, kGeStateBlend, row.blendEnable != 0);
    GeList_PutWord(g, ge_current_list(), 0xDF000000 | row.blendOp << 8 | row.blendDst << 4 | row.blendSrc);
    GeList_AlphaFunc(g, ge_current_list(), static_cast<s32>(row.alphaFunc), 0, 0xFF);
    // Blend operations 3 and 4 (minimum and maximum) take no fog colour.
    const u32 fog = row.blendOp == 3 || row.blendOp == 4 ? 0 : gfx_settings_pack(g, gfx.at(&GfxState::fogColour));
    GeList_PutWord(g, ge_current_list(), 0xCF000000 | (fog & 0xFFFFFF));
  }
  if (depthMode < -1 || depthMode > 8) return;
  // The image's table of the modes -1 to 8 names one of five cases.
  switch (jump_case(g, g_GfxDepthModeCases, static_cast<u32>(depthMode + 1),
                    {0x089dfa4c, 0x089dfae4, 0x089dfb7c, 0x089dfc14, 0x089dfca4})) {
    case 0:  // test, write
      GeList_DepthFunc(g, ge_current_list(), 7);
      GeList_DepthMask(g, ge_current_list(), 0);
      return;
    case 1:  // every pixel passes, nothing written
      GeList_DepthFunc(g, ge_current_list(), 1);
      GeList_DepthMask(g, ge_current_list(), 1);
      return;
    case 2:  // test only
      GeList_DepthFunc(g, ge_current_list(), 7);
      GeList_DepthMask(g, ge_current_list(), 1);
      return;
    case 3:  // write only
      GeList_DepthFunc(g, ge_current_list(), 1);
      GeList_DepthMask(g, ge_current_list(), 0);
      return;
    default: return;  // as it was
  }
}

GAME_BODY(Gfx_SetFogParams, void, GfxStateP gfx, f32 near, f32 far) {
  gfx->fogNear = near;
  gfx->fogFar = far;
  const u32 colour = gfx_settings_pack(g, gfx.at(&GfxState::fogColour));
  GeList_Fog(g, ge_current_list(), near, far, colour);
}

GAME_BODY(Gfx_SetFog, void, GfxStateP gfx, s32 on) { set_state(g, kGeStateFog, on != 0); }
GAME_BODY(Gfx_SetCulling, void, GfxStateP gfx, s32 on) { set_state(g, kGeStateCull, on != 0); }

GAME_BODY(Gfx_SetTexWrap, void, GfxStateP gfx, s32 clamp) {
  const s32 mode = clamp != 0 ? 1 : 0;
  GeList_TexWrap(g, ge_current_list(), mode, mode);
}

GAME_BODY(Gfx_SetTexFilter, void, GfxStateP gfx, s32 linear) {
  const s32 mode = linear != 0 ? 1 : 0;
  GeList_TexFilter(g, ge_current_list(), mode, mode);
}

// A texture element's format byte selects the GE format and the palette's size: 0 is 4-bit
// indexed with 16 entries, 1 8-bit indexed with 256. The engine has no other; an element of
// another format, or of a slot with no texture file, is drawn untextured.
GAME_BODY(Gfx_BindTexture, void, GfxStateP gfx, s32 id, s32 element) {
  if (id == -1) {
    id = gfx->lastTexture;
  } else {
    gfx->lastTexture = static_cast<u16>(id);
  }
  if (element == -1) return;
  if (id == kTexScreenCopy) {
    set_state(g, kGeStateTexture, true);
    GeList_TexImage(g, ge_current_list(), 0, 512, 512, 512, gfx->screenCopyAddr);
    GeList_TexMode(g, ge_current_list(), 1, 0, 0, 0);
    return;
  }
  if (id == kTexNone) return set_state(g, kGeStateTexture, false);

  GuestFrame frame(g);
  const Ptr<u32> image = frame.alloc<u32>(), palette = frame.alloc<u32>();
  const u32 h = Gfx_LookupTexture(g, gfx, id, element, image, palette);
  // A slot that holds no texture file gives no element: the image and palette words stay unset
  // and the header would be read from guest address 0, so the drawing goes untextured.
  if (!h) return set_state(g, kGeStateTexture, false);
  const u8 format = load<u8>(h + 8);
  if (format > 1) return set_state(g, kGeStateTexture, false);
  const s32 swizzle = load<u8>(h + 9) != 0 ? 1 : 0;
  const s32 width = load<u16>(h + 4), height = load<u16>(h + 6);
  set_state(g, kGeStateTexture, true);
  GeList_TexMode(g, ge_current_list(), format == 0 ? 4 : 5, 0, 0, swizzle);
  GeList_TexImage(g, ge_current_list(), 0, width, height, width, *image);
  GeList_ClutLoad(g, ge_current_list(), format == 0 ? 2 : 32, *palette);
}

// The family is g_DitherMode >> 2; its low two bits are a phase, taken from the image's word
// when above 1. Family C's two groups are chosen by the phase, held to the two there are.
GAME_BODY(Gfx_CallPresetList, void, GfxStateP gfx, s32 n) {
  const s32 mode = *g_DitherMode;
  s32 phase = mode & 3;
  if (phase > 1) phase = *g_DitherPhase;
  u32 target;
  u8 index = static_cast<u8>(n);
  // Sums wrap as the game's 32-bit adds do.
  const u32 un = static_cast<u32>(n), up = static_cast<u32>(phase);
  switch (mode >> 2) {
    case 1: target = dither_list(dither_lists(g, kDitherA), (2 * un + up) & 15); break;
    case 2:
      target = dither_list(dither_lists(g, kDitherC), 4 * static_cast<u32>(ge_bounded(phase, 2)) + (un & 3));
      break;
    case 3: target = dither_list(dither_lists(g, kDitherD), (un + up) & 7); break;
    case 4: target = dither_list(dither_lists(g, kDitherC), (un + up) & 3); break;
    default:
      target = dither_list(dither_lists(g, kDitherA), (un + up) & 15);
      index = static_cast<u8>(n & 15);
      break;
  }
  GeList_Call(g, ge_current_list(), target);
  gfx->ditherIndex = static_cast<s8>(index);
}

GAME_BODY(Gfx_BuildAndCallList, void, GfxStateP gfx, s32 n) {
  GeList_Call(g, ge_current_list(), dither_list(dither_lists(g, kDitherB), static_cast<u32>(n) & 15));
}

GAME_BODY(Gfx_SetScreenArea, void, GfxStateP gfx, s32 x, s32 y, s32 width, s32 height) {
  GeList_Viewport(g, ge_current_list(), 2048, 2048, width, height);
  GeList_Scissor(g, ge_current_list(), x, y, width, height);
  set_state(g, kGeStateScissor, true);
  set_state(g, kGeStateClip, true);
}

// The buffer being drawn, whole, to the screen copy; the GE copies it when it gets there.
GAME_BODY(Gfx_CopyVramRect, void, GfxStateP gfx) {
  const u32 source = os::sceGeEdramGetAddr(g) + (*g_gfxBufferIndex == 1 ? kVramFrameBuffer1 : kVramFrameBuffer0);
  GeList_CopyImage(g, ge_current_list(), 1, 0, 0, kScreenWidth, kScreenHeight, kFrameBufferWidth, source, 0, 0,
                   kFrameBufferWidth, gfx->screenCopyAddr);
}

GAME_BODY(Gfx_SaveScreenCopy, void, GfxStateP gfx, u32 vramOffset, s32 srcStride, s32 pixelFormat, s32 x, s32 y,
          s32 width, s32 height, u32 dest) {
  GeList_TexSync(g, ge_current_list());
  const u32 source = os::sceGeEdramGetAddr(g) + vramOffset;
  GeList_CopyImage(g, ge_current_list(), pixelFormat, x, y, width, height, srcStride, source, x, y, width, dest);
}

GAME_BODY(Gfx_DrawScreenCopy, void, GfxStateP gfx, s32 spare, s32 bufferWidth, s32 pixelFormat, s32 width, s32 height,
          s32 spare2, u32 address) {
  set_state(g, kGeStateTexture, true);
  GeList_TexImage(g, ge_current_list(), 0, width, height, bufferWidth, address);
  GeList_TexMode(g, ge_current_list(), pixelFormat, 0, 0, 0);
}
