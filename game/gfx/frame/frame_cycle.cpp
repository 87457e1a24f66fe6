// The frame cycle: the start-up of the display and of the GE's default state, the defaults of
// the graphics state, the GE callback, the start of each frame's list, and the end of every
// frame, where the list is closed and kicked and the shown buffer flipped.
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/world/world_helpers.h"

namespace {

constexpr s32 kGeStateNumbers = 32;  // the start-up turns off every number the switch could have
constexpr u32 kClearAll = 23;        // colour, stencil, depth, the whole area

// The registration record of sceGeSetCallback.
struct GUEST_RECORD GeCallbackRecord {
  u32 signalFunc;  // +0
  u32 signalArg;   // +4
  u32 finishFunc;  // +8
  u32 finishArg;   // +12
};
GUEST_LAYOUT(GeCallbackRecord, 16, (signalFunc, 0), (signalArg, 4), (finishFunc, 8), (finishArg, 12));

}  // namespace

GAME_BODY(VLM_Gfx_Init_SetDisplayMode, void, GfxStateP gfx) {
  GeList_CopyFrameContext(g, kGeSlotFrameList);
  GeList_CopyFrameContext(g, kGeSlotUpdate);
  *g_gfxCtxSlot = kGeSlotFrameList;

  // The GE's default state, in a list of its own that runs at once.
  for (s32 s = 0; s < kGeStateNumbers; ++s) GeList_Disable(g, ge_current_list(), s);
  GeList_Offset(g, ge_current_list(), 2048 - kScreenWidth / 2, 2048 - kScreenHeight / 2);
  GeList_FrontFace(g, ge_current_list(), 0);
  GeList_ShadeModel(g, ge_current_list(), 1);
  GeList_BlendFunc(g, ge_current_list(), 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF);
  const f32 unit = k_GfxUnit;
  GeList_TexScale(g, ge_current_list(), unit, unit);
  GeList_TexOffset(g, ge_current_list(), 0.0f, 0.0f);
  GeList_TexFunc(g, ge_current_list(), 0, 1);
  GeList_TexMapMode(g, ge_current_list(), 0, 0, 0);
  GeList_TexProjMapMode(g, ge_current_list(), 0);
  GeList_ClutMode(g, ge_current_list(), 3, 0, 255, 0);  // 32-bit palettes
  GeList_LightMode(g, ge_current_list(), 0);
  GeList_SetMaterialColor(g, ge_current_list(), 0x7F7F7F7F);
  GeList_AmbientLight(g, ge_current_list(), 0xFF808080);
  GeList_PatchPrim(g, ge_current_list(), 4);
  for (s32 s : {kGeStateDither, kGeStateAlphaTest, kGeStateDepthTest, kGeStateFragment2x, kGeStatePatchCull})
    GeList_Enable(g, ge_current_list(), s);
  Gfx_FinishFrameList(g);
  VLM_Ge_ListEnQueue(g);
  os::sceGeDrawSync(g, 0);

  os::sceDisplaySetMode(g, 0, kScreenWidth, kScreenHeight);
  gfx->screenCopyAddr = os::sceGeEdramGetAddr(g) + kVramScreenCopy;
  gfx->vramWorkArea = os::sceGeEdramGetAddr(g) + kVramWorkArea;
  guest_fill(gfx->screenCopyAddr, 0xFF, kVramBufferBytes, kVramBufferBytes);

  for (u32 i = 0; i < kGfxModelSlots; ++i) MdlRes_ParseHeader(g, gfx_model_record(gfx, i), 0);
  for (u32 i = 0; i < kGfxTextureSlots; ++i) Gfx_SetTextureRecord(g, gfx_texture_record(gfx, i), 0);
  Gfx_RegisterTexture(g, gfx, kTexBuiltinFont, g_BuiltinFontTexture.addr);
  Gfx_InitDefaults(g, gfx);

  GuestFrame frame(g);
  const Ptr<Vec4> direction = frame.alloc<Vec4>(), colourA = frame.alloc<Vec4>(), colourB = frame.alloc<Vec4>();
  const f32 level = k_GfxLightLevel;
  *direction = Vec4{unit, 0.0f, 0.0f, 0.0f};
  *colourA = Vec4{level, level, level, unit};
  *colourB = Vec4{level, level, level, unit};
  Gfx_SetMainLight(g, gfx, direction, colourA, colourB);
}

GAME_BODY(Gfx_InitDefaults, void, GfxStateP gfx) {
  gfx->fogNear = k_GfxFogNear;
  gfx->fogFar = k_GfxFogFar;
  gfx->clearFlags = kClearAll;
  gfx->frameClearColour = Vec4{0.0f, 0.0f, 0.0f, k_GfxClearAlpha};
  gfx->fogColour = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  gfx->baseColour = Vec4{0.0f, 0.0f, 0.0f, k_GfxBaseAlpha};
  gfx->renderFlags = 0;
}

GAME_BODY(VLM_Ge_SetCallback, void, GfxStateP gfx, u32 signalHandler, u32 finishHandler) {
  GuestFrame frame(g);
  const Ptr<GeCallbackRecord> record = frame.alloc<GeCallbackRecord>();
  *record = GeCallbackRecord{signalHandler, 0, finishHandler, 0};
  *g_GeCallbackId = os::sceGeSetCallback(g, record.addr());
}

GAME_BODY(Gfx_BeginFrameList, void, GfxStateP gfx) {
  GeList_DrawBuffer(g, ge_current_list(), 1, *g_gfxBufferIndex == 1 ? kVramFrameBuffer1 : kVramFrameBuffer0,
                    kFrameBufferWidth);
  GeList_DepthBuffer(g, ge_current_list(), kVramDepthBuffer, kFrameBufferWidth);
  const u32 clear = Color_PackRgba(g, gfx.at(&GfxState::frameClearColour));
  GeList_SetClearColor(g, ge_current_list(), clear & 0xFFFFFF);
  GeList_SetClearDepth(g, ge_current_list(), 0);
  GeList_SetClearStencil(g, ge_current_list(), 0);
  GeList_DepthRange(g, ge_current_list(), 0xFFDC, 100);
  Gfx_SetDepthRange(g, ge_current_list(), 0, 1);
  // Twice the packed colour as one 32-bit sum: a channel above 127 carries into the next.
  const u32 base = 2 * Color_PackRgba(g, gfx.at(&GfxState::baseColour));
  *g_FrameBaseColor = base;
  GeList_SetColor(g, ge_current_list(), base);
  Gfx_ApplyMaterial(g, gfx, 0, 0);
  Gfx_SetFogParams(g, gfx, gfx->fogNear, gfx->fogFar);
  Gfx_SetFog(g, gfx, 1);
  Gfx_SetTexWrap(g, gfx, 1);
  Gfx_SetTexFilter(g, gfx, 1);
  Gfx_SetCulling(g, gfx, 1);
  Gfx_SetScreenArea(g, gfx, 0, 0, kScreenWidth, kScreenHeight);
  Gfx_CallPresetList(g, gfx, 0);
  GeList_Clear(g, ge_current_list(), gfx->clearFlags);
  gfx->frameWord = 0;
}

GAME_BODY(VLM_Flip_WaitVBlank_SetFrameBuf, void, GfxStateP gfx, s32 paced) {
  // The list kicked at the end of the previous frame drew the buffer shown now.
  os::sceGeDrawSync(g, 0);
  if (os::sceDisplayIsVblank(g) == 0) os::sceDisplayWaitVblankStart.from(kFlipWaitReturn)(g);
  const u32 top = os::sceGeEdramGetAddr(g) + (*g_gfxBufferIndex == 0 ? kVramFrameBuffer1 : kVramFrameBuffer0);
  // The very first flip waits for the next frame; later ones take effect at once.
  os::sceDisplaySetFrameBuf(g, top, kFrameBufferWidth, 1, *g_FlipCount == 0 ? 1 : 0);
  *g_FlipCount += 1;
  Gfx_FinishFrameList(g);
  VLM_Ge_ListEnQueue(g);
  Gfx_SwapFrameBuffers(g);
  if (gfx->postFlipCall != 0) {
    os::sceGeDrawSync(g, 0);
    call_guest<void()>(g, gfx->postFlipCall);  // clears postFlipCall itself
  }
}

GAME_BODY(Gfx_FinishFrameList, void) {
  *g_gfxCtxSlot = kGeSlotFrameList;
  GeList_EmitFinish(g, ge_current_list(), 0);
  os::sceKernelDcacheWritebackAll(g);
}

GAME_BODY(VLM_Ge_ListEnQueue, void) {
  os::sceGeListEnQueue(g, ge_slot_context(*g_gfxBufferIndex, kGeSlotFrameList)->start, 0, *g_GeCallbackId, 0);
}

GAME_BODY(Gfx_SwapFrameBuffers, void) {
  const s32 index = static_cast<s32>(1u - static_cast<u32>(*g_gfxBufferIndex));
  *g_gfxBufferIndex = index;
  *g_DrawVramOffset = index == 1 ? kVramFrameBuffer1 : kVramFrameBuffer0;
  *g_DispVramOffset = index == 0 ? kVramFrameBuffer1 : kVramFrameBuffer0;
}

GAME_BODY(Gfx_ReleaseResources, void, GfxStateP gfx) {
  for (u32 i = 0; i < kGfxModelSlots; ++i) MdlRes_Release(g, gfx_model_record(gfx, i));
  for (u32 i = 0; i < kGfxTextureSlots; ++i) Gfx_ReleaseTextureRecord(g, gfx_texture_record(gfx, i));
}
