// Model drawing tests: list slots over guest memory, mesh chunks written into guest memory,
// and the words of the current list read back as tokens ("BASE 8", "LIGHT0 1", "AMB 7f7f7f",
// "BONE 0", "VTYPE 11c", "VADDR", "IADDR +12", "PRIM 4 6", "CALL 6", "TEX 506 0", "MAT 3 -1").
// Texture binds and materials are faked to write marker words, so they appear in order.
#pragma once
#include <numbers>
#include <string>
#include <vector>

#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_draw.h"
#include "tests/game/gfx/gfx_fixture.h"

inline constexpr u32 kModelSlotMemory = 0x09000000;
inline constexpr u32 kMesh = 0x09600000;
inline constexpr u32 kChunkBytes = 0x400;
inline constexpr u32 kMarkTexture = 0xEE, kMarkMaterial = 0xED;

// A mesh chunk to write: its groups (k, m) with their index data when the type is indexed.
struct ChunkSpec {
  u32 vertexType = 0x0000011C;  // float position, float normal, 16-bit colour
  u16 flags = 0;
  u8 element = 0;
  std::vector<u8> bones = {0};
  u8 stride = 16;
  std::vector<std::pair<u16, u16>> groups = {{3, 1}};
};

class ModelDrawTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
    GeList_InitGlobals(g());
    u32 at = kModelSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    g_Gfx->currentView = g_ViewState.addr;
    g_Gfx->mainLight.colourB = 0x7F304050;
    g_Gfx->secondLightActive = 0;
    g_Gfx->renderFlags = 0;
    // The image's material table: mode n to behaviour n.
    const u32 cases[9] = {kMaterialOpaque, kMaterialBlend, kMaterialAlphaTest, kMaterialUnlitA, kMaterialUnlitB,
                          kMaterialTint0,  kMaterialTint1, kMaterialTint2,     kMaterialKeep};
    for (u32 i = 0; i < 9; ++i) m.poke<u32>(g_ModelMaterialCases.addr + 4 * i, cases[i]);
    m.fake(Gfx_BindTexture, [](Game g, GfxStateP gfx, s32 id, s32 element) {
      gfx->lastTexture = static_cast<u16>(id);
      GeModel_PutWord(g, ge_current_list(),
                      kMarkTexture << 24 | (static_cast<u32>(id) & 0xFFFF) << 4 | (static_cast<u32>(element) & 0xF));
    });
    m.fake(Gfx_ApplyMaterial, [](Game g, GfxStateP, s32 id, s32 mode) {
      GeModel_PutWord(g, ge_current_list(),
                      kMarkMaterial << 24 | (static_cast<u32>(id) & 0xFF) << 8 | (static_cast<u32>(mode) & 0xFF));
    });
  }
  GfxStateP gfx() { return g_Gfx.ptr(); }

  // Chunks written one after the other from kMesh, kChunkBytes apart, then a terminator.
  u32 write_mesh(const std::vector<ChunkSpec>& chunks) {
    for (u32 i = 0; i <= chunks.size(); ++i) {
      const u32 c = kMesh + kChunkBytes * i;
      for (u32 b = 0; b < kChunkBytes; b += 4) m.poke<u32>(c + b, 0);
      if (i == chunks.size()) break;
      const ChunkSpec& s = chunks[i];
      m.poke<u32>(c, s.vertexType);
      m.poke<u32>(c + 8, kChunkBytes);
      m.poke<u16>(c + 12, s.flags);
      m.poke<u16>(c + 14, static_cast<u16>(s.groups.size()));
      m.poke<u8>(c + 18, s.element);
      for (u32 j = 0; j < 8; ++j) m.poke<u8>(c + 19 + j, j < s.bones.size() ? s.bones[j] : 0xFF);
      m.poke<u8>(c + 27, s.stride);
      u32 at = c + kMeshGroupStream;
      const bool indexed = s.vertexType & kVtypeIndexMask;
      for (auto [k, n] : s.groups) {
        m.poke<u16>(at, k);
        m.poke<u16>(at + 2, n);
        at += 4;
        if (indexed) at += (s.vertexType & kVtypeIndex8) ? ((k * n + 1u) & ~1u) : 2u * k * n;
      }
      m.poke<u32>(c + 4, ((at - c) + 15) & ~15u);
    }
    return kMesh;
  }

  u32 mark() const { return ge_current_list()->writePtr; }

  // The tokens of the words written since from.
  std::vector<std::string> tokens(u32 from) const {
    std::vector<std::string> out;
    const std::vector<u32> w = words(ge_current_list(), from);
    u32 lastIndex = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      const u32 cmd = w[i] >> 24, arg = w[i] & 0xFFFFFF;
      char b[64];
      switch (cmd) {
        case 0x10: snprintf(b, sizeof b, "BASE %x", arg >> 16); break;
        case 0x12: snprintf(b, sizeof b, "VTYPE %x", arg); break;
        case 0x17: snprintf(b, sizeof b, "LIGHTING %u", arg); break;
        case 0x18:
        case 0x19:
        case 0x1A:
        case 0x1B: snprintf(b, sizeof b, "LIGHT%u %u", cmd - 0x18, arg); break;
        case 0x55:
          snprintf(b, sizeof b, "AMB %06x", arg);
          ++i;
          break;  // with its alpha word
        case 0xFF:
          snprintf(b, sizeof b, "BONE %u", (w[i + 1] & 0xFFFFFF) / 12);
          i += 13;
          break;
        case 0x01: snprintf(b, sizeof b, "VADDR"); break;
        case 0x02:
          snprintf(b, sizeof b, "IADDR +%u", lastIndex ? arg - lastIndex : 0);
          lastIndex = arg;
          break;
        case 0x04: snprintf(b, sizeof b, "PRIM %u %u", (arg >> 16) & 7, arg & 0xFFFF); break;
        case 0x0A: snprintf(b, sizeof b, "CALL %u", ((arg - 0xB95300) / 36) + 4); break;
        case 0xC0:
          snprintf(b, sizeof b, "MAPMODE %u", arg & 3);
          ++i;
          break;  // with its shade-map word
        case 0xC7: snprintf(b, sizeof b, "WRAP %x", arg); break;
        case kMarkTexture: snprintf(b, sizeof b, "TEX %d %u", static_cast<s16>(arg >> 4), arg & 0xF); break;
        case kMarkMaterial: snprintf(b, sizeof b, "MAT %u %d", (arg >> 8) & 0xFF, static_cast<s8>(arg & 0xFF)); break;
        default: snprintf(b, sizeof b, "%08x", w[i]); break;
      }
      out.push_back(b);
    }
    return out;
  }
  static std::string join(const std::vector<std::string>& t) {
    std::string s;
    for (const auto& x : t) s += (s.empty() ? "" : " | ") + x;
    return s;
  }
};
