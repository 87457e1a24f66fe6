// The graphics tests' machine: list contexts over scratch buffers, the words a list holds, the
// image's jump tables of the render-state switch and the depth modes planted as the game's
// image has them, and the colour scale of the world's colour packer.
#pragma once
#include <bit>
#include <map>
#include <vector>

#include "game/gfx/frame/gfx_core.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kListBuffer = 0x08900000;
inline constexpr u32 kListRecord = 0x08A00000;
inline constexpr u32 kScratchData = 0x08A10000;

constexpr u32 f24(f32 v) { return std::bit_cast<u32>(v) >> 8; }

// The case code of GeList_SetState for each state, as offsets from the copy's start.
inline constexpr u32 kStateCaseOffset[kGeStateCount] = {0x4C,  0x60,  0x74,  0x88,  0xC4,  0xD8,  0xEC,  0x100,
                                                        0x114, 0x128, 0x13C, 0x150, 0x168, 0x180, 0x198, 0x1B0,
                                                        0x1C4, 0x9C,  0xB0,  0x1D8, 0x1EC, 0x200};

// The depth modes' five cases.
inline constexpr u32 kDepthTestWrite = 0x089dfa4c, kDepthAlways = 0x089dfae4, kDepthTestOnly = 0x089dfb7c,
                     kDepthWriteOnly = 0x089dfc14, kDepthNone = 0x089dfca4;

class GfxTest : public GameTest {
 protected:
  void SetUp() override {
    plant_state_tables();
    m.plant(k_ColorPackScale, 255.0f);
  }

  Game g() { return m.game(); }

  // Every module's GeList_SetState table with its own case addresses, state by state.
  void plant_state_tables() {
    for (const GeModule& mod : k_GeFamily.modules) {
      if (!mod.carries(GeOp::SetState)) continue;
      for (s32 s = 0; s < kGeStateCount; ++s)
        m.poke<u32>(mod.data.state_table + 4 * static_cast<u32>(s), mod[GeOp::SetState] + kStateCaseOffset[s]);
    }
  }
  // Spies on every copy of every GE helper; module_at then names the module of each copy.
  void spy_ge_copies() {
    std::vector<u32> all;
    for (size_t i = 0; i < k_GeFamily.size(); ++i)
      for (u32 a : k_GeFamily.modules[i].at)
        if (a != 0) {
          all.push_back(a);
          module_at[a] = i;
        }
    m.spy(all);
  }
  std::map<u32, size_t> module_at;

  void plant_depth_modes(std::initializer_list<u32> cases) {
    u32 i = 0;
    for (u32 c : cases) m.poke<u32>(g_GfxDepthModeCases.addr + 4 * i++, c);
  }

  // A context over kListBuffer (size bytes), its shadow as the reset leaves it.
  GeListP fresh_list(u32 size = 0x10000) {
    const GeListP list(kListRecord);
    for (u32 i = 0; i < sizeof(GeListContext); i += 4) m.poke<u32>(kListRecord + i, 0xA5A5A5A5);
    GeList_ResetContext(g(), list);
    GeList_Init(g(), list, kListBuffer, size);
    return list;
  }
  // The words from the list's start (or from an address in it) to its write pointer, as the GE
  // reads them: a JUMP goes on at its target (past a data block inside the list).
  std::vector<u32> words(GeListP list, u32 from = 0) const {
    std::vector<u32> out;
    u32 base = 0;
    for (u32 a = from ? from : list->start; a < list->writePtr; a += 4) {
      const u32 w = m.peek<u32>(a);
      out.push_back(w);
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x08) a = (base | (w & 0x00FFFFFC)) - 4;
    }
    return out;
  }
};
