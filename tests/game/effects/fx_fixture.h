// The effect objects' test machine: list contexts over scratch memory, a camera, owners found
// by handle (and gone at will), and a frame run through the software GE with the real drawers
// onto an orthographic view of the camera-relative space.
#pragma once
#include <ostream>
#include <set>
#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/list_slots.h"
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

// A sprite as the drawer was asked for it.
struct FxSprite {
  Vec4 pos;
  Vec4 rect;
  Vec4 colour;
  f32 angle;
};

class FxTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    GeList_InitGlobals(g());
    u32 at = kFxSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 1;
    g_Gfx->currentView = g_ViewState.addr;
    *g_ActiveCamera = ObjectP(kFxCamera);
    camera()->pos = Vec4{10, 20, 30, 0};
    owner()->pos = Vec4{100, 200, 300, 0};
    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kFxOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      return h == 0 || gone.count(h & ~1u) ? ObjectP{} : ObjectP(h & ~1u);
    });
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

  // The software GE set up for one frame of the draws `draw` makes: a 480 × 272 frame buffer
  // over camera-relative x −24..24 and y −13.6..13.6 (10 world units to 100 pixels, y up),
  // depth ignored; the identity world sub-list a RET; the view turned so that camera-facing
  // quads face the screen; clip planes for camera-relative |x| ≤ 24, |y| ≤ 14. A white texture of
  // 4 × 4 texels, texturing on.
  template <typename F>
  void ge_frame(F draw) {
    m.use_software_ge();
    m.poke<u32>(g_GeIdentityWorldList.addr, 0x0B000000);  // RET
    ViewStateP view = g_ViewState.ptr();
    Mtx_Identity(g(), view.at(&ViewState::cameraFacing));
    const Vec4P planes = view_planes(view, 1);
    const Vec4 box[6] = {{-1, 0, 0, 24}, {1, 0, 0, 24}, {0, -1, 0, 14}, {0, 1, 0, 14}, {0, 0, 1, 1000}, {0, 0, -1, 1000}};
    for (s32 k = 0; k < 6; ++k) planes[k] = box[k], view_planes(view, 2)[k] = box[k];
    const GeListP list = ge_current_list();
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    const MtxP identity(kScratchData), proj(kScratchData + sizeof(Mtx));
    Mtx_Identity(g(), identity);
    Mtx_Identity(g(), proj);
    // Camera-relative x ±24 and y ±13.6 to the clip volume; depths up to ±1000 inside it.
    proj->m[0][0] = 1.0f / 24;
    proj->m[1][1] = 1.0f / 13.6f;
    proj->m[2][2] = 0.001f;
    GeList_LoadProjMatrix(g(), list, proj);
    GeList_LoadViewMatrix(g(), list, identity);
    GeList_LoadWorldMatrix(g(), list, identity);
    // Clip space to the screen: x 240 ± 240, y 136 ∓ 136 (w stays 1).
    for (auto [cmd, v] : {std::pair{0x42u, 240.0f}, {0x43u, -136.0f}, {0x44u, 0.0f}, {0x45u, 2048.0f},
                          {0x46u, 2048.0f}, {0x47u, 0.0f}})
      GeList_PutWord(g(), list, cmd << 24 | f24(v));
    GeList_PutWord(g(), list, 0x4C000000 | 1808 * 16);
    GeList_PutWord(g(), list, 0x4D000000 | 1912 * 16);
    GeList_PutWord(g(), list, 0xD4000000);
    GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
    // A white 4 × 4 texture (8888), modulated by the vertex colour, coordinates 0..1.
    for (u32 i = 0; i < 16; ++i) m.poke<u32>(kTexture + 4 * i, 0xFFFFFFFF);
    for (u32 w : {0x1E000001u, 0xC3000003u, 0xA0000000u | (kTexture & 0xFFFFFF), 0xA8000000u | (kTexture >> 24) << 16 | 4u,
                  0xB8000202u, 0xC2000000u, 0xC9000000u, 0xC6000000u, 0xC7000000u, 0x48000000u | f24(1.0f),
                  0x49000000u | f24(1.0f), 0x4A000000u, 0x4B000000u, 0x50000001u /* smooth shading */})
      GeList_PutWord(g(), list, w);
    draw();
    GeList_EmitFinish(g(), ge_current_list(), 0);
    m.run_ge_list(list->start);
  }
  // The pixel of camera-relative (x, y), as 15-bit colour.
  u16 at(f32 x, f32 y) const {
    return m.pixel16(kFxVram, static_cast<s32>(240 + 10 * x), static_cast<s32>(136 - 10 * y)) & 0x7FFF;
  }

  static constexpr u32 kTexture = 0x09300000;
  std::set<u32> gone;
  std::vector<FxSprite> sprites;
  FakeCalls<ObjectP, u8>* dying = nullptr;
};
