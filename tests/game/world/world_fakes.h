// Fakes of the world code's small helpers that other subsystems' tests leave to it, doing what
// the world code does: Color_PackRgba with the colour scale planted in the image, and
// Gfx_LookupTexture over the texture slots of the graphics state.
#pragma once
#include "game/gfx/model/model_res.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"

// The image's colour scale of Color_PackRgba.
inline constexpr u32 kColorScaleAddr = 0x08a44044;
inline constexpr u32 kGfxTextureRecords = 0x08a6b640 + 55368;  // g_Gfx's texture slots

// One channel: the product truncated toward zero; out of range or not a number gives 0x7FFFFFFF.
inline u32 world_pack_channel(f32 v, f32 scale) {
  const f32 p = v * scale;
  if (!(p >= -2147483648.0f && p < 2147483648.0f)) return 0x7FFFFFFF;
  return static_cast<u32>(static_cast<s32>(p));
}

struct WorldFakes {
  FakeCalls<Ptr<const Vec4>>& pack;
  FakeCalls<Ptr<GfxState>, s32, s32, Ptr<u32>, Ptr<u32>>& lookup;
};

// Plants the colour scale (255 unless given) and puts both fakes in place.
inline WorldFakes fake_world_helpers(GameMachine& m, f32 colour_scale = 255.0f) {
  m.poke<f32>(kColorScaleAddr, colour_scale);
  auto& pack = m.fake(Color_PackRgba, [](Game, Ptr<const Vec4> c) -> u32 {
    const f32 k = load<f32>(kColorScaleAddr);
    const Vec4 v = *c;
    return world_pack_channel(v.x, k) | world_pack_channel(v.y, k) << 8 | world_pack_channel(v.z, k) << 16 |
           world_pack_channel(v.w, k) << 24;
  });
  auto& lookup = m.fake(Gfx_LookupTexture, [](Game, Ptr<GfxState>, s32 id, s32 element, Ptr<u32> image, Ptr<u32> palette) -> u32 {
    const u32 block = load<u32>(kGfxTextureRecords + 8 * static_cast<u32>(id));
    const u32 h = block + load<u32>(block + 16 + 4 * static_cast<u32>(element));
    if (image) *image = h + 16;
    if (palette) *palette = h + 16 + load<u32>(h);
    return h;
  });
  return {pack, lookup};
}
