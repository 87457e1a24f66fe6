// The effects' drawing machine.
//
//   FxDraw      the frame's list slots over scratch memory; a 480 × 272 screen in 5551 for the
//               software GE (under identity matrices camera-relative x and y in −1..1 fill it)
//               with a small white texture; the run of the current list and the screen's pixels;
//               and, on request, the object sub-list calls, materials, culling, dither sub-lists
//               and texture binds faked, their calls kept in a trace.
//   EffectDraw  those fakes, list context slot 0 and a camera at the origin.
//   FxTest      list context slot 1, a camera, owners found by handle (and gone at will), the
//               sprite drawer's requests, and frames seen orthographically: camera-relative
//               x −24..24 and y −13.6..13.6 on the screen.
#pragma once
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "tests/game/gfx/gfx_fixture.h"

inline constexpr u32 kFxSlotMemory = 0x09000000;
inline constexpr u32 kFxObject = 0x09400000;
inline constexpr u32 kFxOwner = 0x09400200;
inline constexpr u32 kFxCamera = 0x09400400;
inline constexpr u32 kFxVram = 0x04000000;

// Vectors compare component by component in the effects' tests, and print as (x, y, z, w).
inline bool operator==(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline std::ostream& operator<<(std::ostream& os, const Vec4& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

class FxDraw : public GfxTest {
 protected:
  static constexpr u32 kTexture = 0x09510000;  // 4 × 4 texels of 8888 white
  static constexpr u32 kIdentity = kScratchData;

  // The frame's list slots over scratch memory: buffer 0, context slot `slot` current.
  void list_slots(s32 slot) {
    GeList_InitGlobals(g());
    u32 at = kFxSlotMemory;
    for (s32 s = 0; s < kGeSlots; ++s) at = GeList_SetupSlotBuffers(g(), s, at, kGeSlotBytes[s]);
    *g_gfxBufferIndex = 0;
    for (s32 s = 0; s < kGeSlots; ++s) GeList_CopyFrameContext(g(), s);
    *g_gfxCtxSlot = slot;
  }

  // The software GE with the screen set up on the current list: the frame buffer at VRAM 0 (512
  // wide, 5551) cleared; x to 240 ± 240, y to 136 ∓ 136 and depth to `depth` ± `depth`; the
  // whole screen's scissor; the projection and view given (the identity where none) and the
  // identity world. From here on a faked bind selects the white texture.
  void screen(MtxP proj = {}, MtxP view = {}, f32 depth = 32768.0f) {
    m.use_software_ge();
    on_ge = true;
    for (u32 a = 0; a < 512 * 272 * 2; a += 4) m.poke<u32>(kFxVram + a, 0);
    for (u32 i = 0; i < 16; ++i) m.poke<u32>(kTexture + 4 * i, 0xFFFFFFFF);
    const MtxP identity(kIdentity);
    Mtx_Identity(g(), identity);
    const GeListP list = ge_current_list();
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    for (auto [cmd, v] : {std::pair{0x42u, 240.0f},
                          {0x43u, -136.0f},
                          {0x44u, depth},
                          {0x45u, 2048.0f},
                          {0x46u, 2048.0f},
                          {0x47u, depth}})
      GeList_PutWord(g(), list, cmd << 24 | f24(v));
    GeList_PutWord(g(), list, 0x4C000000 | 1808 * 16);
    GeList_PutWord(g(), list, 0x4D000000 | 1912 * 16);
    GeList_PutWord(g(), list, 0xD4000000);
    GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
    GeList_LoadProjMatrix(g(), list, proj ? proj : identity);
    GeList_LoadViewMatrix(g(), list, view ? view : identity);
    GeList_LoadWorldMatrix(g(), list, identity);
  }
  // Closes the current list and runs it from `from` (its start when 0).
  void run(u32 from = 0) {
    const GeListP list = ge_current_list();
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(from ? from : list->start);
  }
  // The screen's pixel, 5 bits a channel (alpha bit dropped).
  u16 px(s32 x, s32 y) const { return m.pixel16(kFxVram, x, y) & 0x7FFF; }
  static constexpr u16 rgb5(u32 r, u32 g, u32 b) { return static_cast<u16>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10); }

  // The object sub-list calls, materials, culling, dither sub-lists and texture binds faked,
  // each call kept in the trace. Once the screen is set up, a bind selects the white texture,
  // modulated by the colour, with texturing on (and off for id 512).
  void fake_draw_calls() {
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
    m.fake(Gfx_BindTexture, [this](Game g, GfxStateP, s32 id, s32) {
      trace.push_back("texture " + std::to_string(id));
      if (!on_ge) return;
      if (id == 512) return GeList_PutWord(g, ge_current_list(), 0x1E000000);
      for (u32 w : {0xA0000000 | (kTexture & 0xFFFFFF), 0xA8000000 | ((kTexture >> 24) << 16) | 4, 0xB8000202u,
                    0xC3000003u, 0xC6000000u, 0xC9000000u, 0xCB000000u, 0x1E000001u})
        GeList_PutWord(g, ge_current_list(), w);
    });
  }

  std::vector<std::string> trace;
  bool on_ge = false;
};

class EffectDraw : public FxDraw {
 protected:
  static constexpr u32 kCamera = 0x09500000;

  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kCamera);
    ObjectP(kCamera)->pos = Vec4{0, 0, 0, 0};
    Mtx_Identity(g(), g_ViewState.ptr().at(&ViewState::cameraFacing));
    fake_draw_calls();
  }
};

// A sprite as the drawer was asked for it.
struct FxSprite {
  Vec4 pos;
  Vec4 rect;
  Vec4 colour;
  f32 angle;
};

class FxTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(1);
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kFxCamera);
    camera()->pos = Vec4{10, 20, 30, 0};
    owner()->pos = Vec4{100, 200, 300, 0};
    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kFxOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
    m.fake(Obj_FromHandle,
           [this](Game, ObjMgrP, u32 h) { return h == 0 || gone.count(h & ~1u) ? ObjectP{} : ObjectP(h & ~1u); });
    dying = &m.fake(Obj_SetState);
  }

  ObjectP object() const { return ObjectP(kFxObject); }
  ObjectP owner() const { return ObjectP(kFxOwner); }
  ObjectP camera() const { return ObjectP(kFxCamera); }
  bool died(ObjectP o) const {
    for (const auto& c : dying->calls)
      if (std::get<0>(c) == o && std::get<1>(c) == OBJ_DYING) return true;
    return false;
  }

  // Records what Sprite_DrawTransformed is asked to draw, in place of the drawer.
  std::vector<FxSprite>& record_sprites() {
    m.fake(Sprite_DrawTransformed, [this](Game, GfxStateP, Vec4CP pos, Ptr<const f32> rect, Vec4CP colour, f32,
                                          f32 angle, Ptr<const f32>, MtxCP) {
      sprites.push_back({*pos, Vec4{rect[0], rect[1], rect[2], rect[3]}, *colour, angle});
    });
    return sprites;
  }

  // One frame of the draws `draw` makes, on the screen seen orthographically: camera-relative
  // x −24..24 and y −13.6..13.6 (10 world units to 100 pixels, y up), depths up to ±1000 inside
  // the clip volume and ignored; the identity world sub-list a RET; the view turned so that
  // camera-facing quads face the screen; clip planes for camera-relative |x| ≤ 24, |y| ≤ 14.
  // The white texture, texturing on.
  template <typename F>
  void ge_frame(F draw) {
    const MtxP proj(kScratchData + sizeof(Mtx));
    Mtx_Identity(g(), proj);
    proj->m[0][0] = 1.0f / 24;
    proj->m[1][1] = 1.0f / 13.6f;
    proj->m[2][2] = 0.001f;
    screen(proj, {}, 0.0f);
    m.poke<u32>(g_GeIdentityWorldList.addr, 0x0B000000);  // RET
    ViewStateP view = g_ViewState.ptr();
    Mtx_Identity(g(), view.at(&ViewState::cameraFacing));
    const Vec4P planes = view_planes(view, 1);
    const Vec4 box[6] = {{-1, 0, 0, 24}, {1, 0, 0, 24},   {0, -1, 0, 14},
                         {0, 1, 0, 14},  {0, 0, 1, 1000}, {0, 0, -1, 1000}};
    for (s32 k = 0; k < 6; ++k) planes[k] = box[k], view_planes(view, 2)[k] = box[k];
    // Modulated by the vertex colour, coordinates 0..1.
    for (u32 w :
         {0x1E000001u, 0xC3000003u, 0xA0000000u | (kTexture & 0xFFFFFF), 0xA8000000u | (kTexture >> 24) << 16 | 4u,
          0xB8000202u, 0xC2000000u, 0xC9000000u, 0xC6000000u, 0xC7000000u, 0x48000000u | f24(1.0f),
          0x49000000u | f24(1.0f), 0x4A000000u, 0x4B000000u, 0x50000001u /* smooth shading */})
      GeList_PutWord(g(), ge_current_list(), w);
    draw();
    run();
  }
  // The pixel of camera-relative (x, y), as 15-bit colour.
  u16 at(f32 x, f32 y) const { return px(static_cast<s32>(240 + 10 * x), static_cast<s32>(136 - 10 * y)); }

  std::set<u32> gone;
  std::vector<FxSprite> sprites;
  FakeCalls<ObjectP, u8>* dying = nullptr;
};
