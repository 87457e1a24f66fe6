// The front end's drawing kits through the software GE: the list slots over scratch buffers, a
// 5551 frame buffer at the start of VRAM, alpha blending, texturing off for every bound texture
// and the frame memory's vertex blocks handed out one after another.
#pragma once
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "tests/game/gfx/gfx_fixture.h"

class FrontGeTest : public GfxTest {
 protected:
  static constexpr u32 kVram = 0x04000000, kSlots = 0x09000000, kVertices = 0x09690000;

  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_SpriteRectUvBound, 2147483648.0f);
    GeList_InitGlobals(g());
    u32 at = kSlots;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    g_Gfx->currentView = g_ViewState.addr;
    m.use_software_ge();
    // Alpha blending, source alpha over one minus it; texturing off.
    m.fake(Gfx_ApplyMaterial, [](Game g, GfxStateP, s32, s32) {
      GeList_PutWord(g, ge_current_list(), 0x21000001);
      GeList_PutWord(g, ge_current_list(), 0xDF000032);
    });
    m.fake(Gfx_BindTexture, [](Game g, GfxStateP, s32, s32) { GeList_PutWord(g, ge_current_list(), 0x1E000000); });
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) {
      const u32 at = next_block;
      next_block += (static_cast<u32>(size) + 15) & ~15u;
      return at;
    });
  }
  // The list's draw over a white screen.
  template <typename F>
  void draw(F body) {
    next_block = kVertices;
    for (u32 a = 0; a < 512 * 272 * 2; a += 2) m.poke<u16>(kVram + a, 0x7FFF);
    const GeListP list = ge_current_list();
    const u32 from = list->writePtr;
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    body();
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(from);
  }
  u16 px(s32 x, s32 y) const { return m.pixel16(kVram, x, y) & 0x7FFF; }

  u32 next_block = kVertices;
};
