// The effects' drawing machine: the list slots over scratch memory, the object sub-list calls,
// materials, culling and the dither sub-lists faked (their calls kept), and, for the tests that
// run the software GE, a 480 × 272 screen in 5551 seen through identity matrices (camera-
// relative x and y in -1..1 fill it) and a small white texture behind every bind.
#pragma once
#include <string>
#include <vector>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "tests/game/gfx/gfx_fixture.h"

class EffectDraw : public GfxTest {
 protected:
  static constexpr u32 kSlotMemory = 0x09000000;
  static constexpr u32 kCamera = 0x09500000;
  static constexpr u32 kTexture = 0x09510000;  // 4 × 4 texels of 8888 white
  static constexpr u32 kIdentity = 0x09510100;
  static constexpr u32 kVram = 0x04000000;

  void SetUp() override {
    GfxTest::SetUp();
    GeList_InitGlobals(g());
    u32 at = kSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kCamera);
    ObjectP(kCamera)->pos = Vec4{0, 0, 0, 0};
    Mtx_Identity(g(), MtxP(kIdentity));
    Mtx_Identity(g(), g_ViewState.ptr().at(&ViewState::cameraFacing));
    for (u32 i = 0; i < 16; ++i) m.poke<u32>(kTexture + 4 * i, 0xFFFFFFFF);

    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32) {
      trace.push_back("begin");
      return 0.0f;
    });
    m.fake(Gfx_BeginObjectBounded, [this](Game, GfxStateP, Vec4CP) {
      trace.push_back("begin");
      return 0.0f;
    });
    m.fake(Gfx_EndObject, [this](Game, GfxStateP) { trace.push_back("end"); });
    m.fake(Gfx_ApplyMaterial, [this](Game, GfxStateP, s32 mat, s32 depth) {
      trace.push_back("material " + std::to_string(mat) + " " + std::to_string(depth));
    });
    m.fake(Gfx_SetCulling, [this](Game, GfxStateP, s32 on) { trace.push_back("cull " + std::to_string(on)); });
    m.fake(Gfx_CallPresetList, [this](Game, GfxStateP, s32 n) { trace.push_back("preset " + std::to_string(n)); });
    m.fake(Gfx_BuildAndCallList, [this](Game, GfxStateP, s32 n) { trace.push_back("dither " + std::to_string(n)); });
    // On the GE, a bind selects the white texture, modulated by the colour, with texturing on
    // (and off for id 512).
    m.fake(Gfx_BindTexture, [this](Game g, GfxStateP, s32 id, s32) {
      trace.push_back("texture " + std::to_string(id));
      if (!on_ge) return;
      if (id == 512) return GeList_PutWord(g, ge_current_list(), 0x1E000000);
      for (u32 w : {0xA0000000 | (kTexture & 0xFFFFFF), 0xA8000000 | ((kTexture >> 24) << 16) | 4, 0xB8000202u,
                    0xC3000003u, 0xC6000000u, 0xC9000000u, 0xCB000000u, 0x1E000001u})
        GeList_PutWord(g, ge_current_list(), w);
    });
  }

  // The screen, the identity projection and view, and the depth test off.
  void screen() {
    on_ge = true;
    m.use_software_ge();
    const GeListP list = ge_current_list();
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    for (auto [cmd, v] : {std::pair{0x42u, 240.0f}, {0x43u, -136.0f}, {0x44u, 32768.0f}, {0x45u, 2048.0f},
                          {0x46u, 2048.0f}, {0x47u, 32768.0f}})
      GeList_PutWord(g(), list, cmd << 24 | f24(v));
    GeList_PutWord(g(), list, 0x4C000000 | 1808 * 16);
    GeList_PutWord(g(), list, 0x4D000000 | 1912 * 16);
    GeList_PutWord(g(), list, 0xD4000000);
    GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
    GeList_LoadProjMatrix(g(), list, MtxP(kIdentity));
    GeList_LoadViewMatrix(g(), list, MtxP(kIdentity));
    GeList_LoadWorldMatrix(g(), list, MtxP(kIdentity));
  }
  // Closes the list and runs it from its start.
  void run() {
    const GeListP list = ge_current_list();
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(list->start);
  }
  // The screen's pixel, 5 bits a channel (alpha bit dropped).
  u16 px(s32 x, s32 y) const { return m.pixel16(kVram, x, y) & 0x7FFF; }
  static constexpr u16 rgb5(u32 r, u32 g, u32 b) { return static_cast<u16>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

  std::vector<std::string> trace;
  bool on_ge = false;
};
