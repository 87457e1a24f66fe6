// What the HUD's drawers share inside the HUD: layout records by group, and the sprite batch
// written straight into the frame's display list (BASE, VADDR and PRIM; the vertex type is the
// one the HUD object put on the list).
#pragma once
#include "runtime/core/alx.h"

#include "game/engine/config/config.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/hud/hud.h"
#include "game/hud/hud_constants.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/player/player.h"

// Float to integer as the guest converts (toward zero; NaN and out of range as the PSP gives).
inline s32 hud_trunc(f32 v) { return alx_trunc_w_s(v); }
inline s16 hud_trunc16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }

// Record index of a layout group, or a null pointer when the resource has none.
inline HudSpriteP hud_record(Game g, s32 group, s32 index) {
  return HudSpriteP(ResPack_GetRecord(g, g_HudLayoutPack.ptr(), group, index));
}
// The number of sprite records of a group, -1 when there is no such group.
inline s32 hud_group_count(Game g, s32 group) { return ResPack_FindEntry(g, g_HudLayoutPack.ptr(), group); }

inline constexpr u32 kHudPrimSprites = 6;
inline constexpr u32 kHudPrimFan = 5;

// A batch of sprites (two vertices each) in frame memory, drawn with one VADDR and one PRIM.
// Many batches are sized by a layout group's record count, which the layout pack gives: the
// batch holds at most what a frame block can, and a sprite past what it holds is left out.
class HudSpriteBatch {
 public:
  HudSpriteBatch(Game g, s32 sprites) : g_(g) {
    sprites = frame_mem_items(sprites, 20, "HudSpriteBatch: a layout group's sprites");
    room_ = sprites > 0 ? 2 * static_cast<u32>(sprites) : 0;
    vertices_ = HudVertexP(FrameMem_Alloc(g, 20 * sprites, 16));
  }
  // One sprite from texel (u0, v0) at (x0, y0) to texel (u1, v1) at (x1, y1).
  void add(s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
    put(u0, v0, x0, y0);
    put(u1, v1, x1, y1);
  }
  // A record's sprite (corners 0 and 2) moved by (-ox, -oy).
  void add(HudSpriteP r, s32 ox, s32 oy) {
    const HudCorner c0 = r->corner[0], c2 = r->corner[2];
    add(c0.u, c0.v, hud_trunc(c0.x) - ox, hud_trunc(c0.y) - oy, c2.u, c2.v, hud_trunc(c2.x) - ox, hud_trunc(c2.y) - oy);
  }
  // BASE, VADDR and PRIM (sprites, the vertices written) on the current list.
  void draw() {
    const GeListP list = ge_current_list();
    const u32 addr = vertices_.addr();
    GeList_PutWord(g_, list, ge_base_word(addr));
    GeList_PutWord(g_, list, 0x01000000 | ge_lo24(addr));
    GeList_PutWord(g_, list, 0x04000000 | kHudPrimSprites << 16 | count_);
  }
  u32 count() const { return count_; }

 private:
  void put(s32 u, s32 v, s32 x, s32 y) {
    if (count_ >= room_) return;
    HudVertexP p = vertices_ + static_cast<s32>(count_++);
    p->u = static_cast<s16>(u);
    p->v = static_cast<s16>(v);
    p->x = static_cast<s16>(x);
    p->y = static_cast<s16>(y);
  }
  Game g_;
  u32 room_;  // the vertices the block holds
  HudVertexP vertices_;
  u32 count_ = 0;
};

inline ConfigP hud_config() { return g_Config.ptr(); }
