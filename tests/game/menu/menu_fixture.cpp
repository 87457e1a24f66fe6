/*
 * Boots the graphics fixture with working display lists, then lets tests plant data in guest
 * memory and read back what a draw wrote. Planted fonts, strings and heap blocks come from
 * counters that only move forward, so earlier addresses stay valid. A test takes a mark, draws,
 * then decodes from that mark while the same list is still current.
 */
#include "tests/game/menu/menu_fixture.h"

#include "game/libc/libc.h"

void MenuTest::SetUp() {
  GfxTest::SetUp();
  GeList_InitGlobals(g());
  u32 at = kMenuSlotMemory;
  for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
  *g_gfxBufferIndex = 0;
  for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
  *g_gfxCtxSlot = 0;
  m.fake(libc::malloc, [this](Game, u32 size) -> Ptr<void> {
    const u32 block = heap_;
    // Rounds up to 16 bytes, so a request for 20 advances the heap by 32.
    heap_ += (size + 15) & ~15u;
    return Ptr<void>(block);
  });
  m.fake(Gfx_ApplyMaterial,
         [this](Game, GfxStateP, s32 material, s32 mode) { materials.emplace_back(material, mode); });
  m.fake(Gfx_BindTexture, [this](Game, GfxStateP, s32 id, s32) { textures.push_back(id); });
}

void MenuTest::plant_font(s32 font, const std::vector<GlyphSpec>& specs) {
  const u32 table = tables_;
  for (size_t i = 0; i < specs.size(); ++i) {
    const u32 r = table + 12 * static_cast<u32>(i);
    m.poke<u16>(r + 2, specs[i].u);
    m.poke<u16>(r + 4, specs[i].v);
    m.poke<u16>(r + 6, specs[i].width);
    m.poke<u16>(r + 8, specs[i].height);
  }
  tables_ += (12 * static_cast<u32>(specs.size()) + 15) & ~15u;
  *g_FontGlyphTables[font] = table;
}

Ptr<const char> MenuTest::str(const std::string& s) {
  const u32 at = strings_;
  m.poke_str(at, s);
  // Adding 16 rather than 15 leaves room for the terminator: 15 characters take 16 bytes, 16 take
  // 32.
  strings_ += (static_cast<u32>(s.size()) + 16) & ~15u;
  return Ptr<const char>(at);
}

std::vector<u32> MenuTest::words_from(u32 from) const {
  // As the GE reads them: a JUMP goes on at its target (past a data block inside the list).
  std::vector<u32> out;
  u32 base = 0;
  for (u32 a = from; a < list()->writePtr; a += 4) {
    const u32 w = m.peek<u32>(a);
    // BASE holds the high address bits: 0x10090000 gives 0x09000000.
    if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
    if (w >> 24 == 0x08) {
      // The loop's own step adds the 4 back, so reading resumes exactly at the target.
      a = (base | (w & 0x00FFFFFC)) - 4;
      continue;
    }
    out.push_back(w);
  }
  return out;
}

std::vector<DrawnBlock> MenuTest::blocks_from(u32 from) const {
  std::vector<DrawnBlock> out;
  u32 base = 0, vtype = 0;
  for (u32 w : words_from(from)) {
    const u32 cmd = w >> 24;
    if (cmd == 0x12) vtype = w & 0xFFFFFF;
    if (cmd == 0x10) base = (w << 8) & 0x0F000000;
    // A vertex address opens a block with the vertex type set so far; primitives before the first
    // one are dropped.
    if (cmd == 0x01) out.push_back({vtype, base | (w & 0xFFFFFF), {}});
    if (cmd == 0x04 && !out.empty()) out.back().prims.push_back(w);
  }
  return out;
}

MenuTest::ColourVertex MenuTest::colour_vertex(u32 block, s32 k) const {
  const u32 a = block + 16 * static_cast<u32>(k);
  return {m.peek<s16>(a), m.peek<s16>(a + 2), m.peek<u32>(a + 4), m.peek<s16>(a + 8), m.peek<s16>(a + 10)};
}

std::array<s16, 4> MenuTest::sprite_vertex(u32 block, s32 k) const {
  const u32 a = block + 10 * static_cast<u32>(k);
  return {m.peek<s16>(a), m.peek<s16>(a + 2), m.peek<s16>(a + 4), m.peek<s16>(a + 6)};
}
