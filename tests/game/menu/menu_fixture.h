// The menu and text tests' machine: the graphics fixture with live list slots, the heap's
// block and the material and texture binds faked, glyph fonts planted as record tables, and
// readers for what a draw put into the current list.
#pragma once
#include <string>
#include <vector>

#include "game/gfx/frame/list_slots.h"
#include "game/menu/text/text.h"
#include "tests/game/gfx/gfx_fixture.h"

inline constexpr u32 kMenuSlotMemory = 0x09000000;
inline constexpr u32 kMenuHeap = 0x09400000;    // the faked heap's blocks
inline constexpr u32 kMenuTables = 0x09500000;  // glyph tables and resources the tests plant
inline constexpr u32 kMenuStrings = 0x09580000;

struct GlyphSpec {
  u16 u, v, width, height;
};

// A vertex block the list draws from, and the primitive words after it.
struct DrawnBlock {
  u32 vtype;
  u32 vertices;
  std::vector<u32> prims;
};

class MenuTest : public GfxTest {
 protected:
  void SetUp() override;

  GeListP list() const { return ge_current_list(); }
  // Font f's records: glyph i of the table is specs[i].
  void plant_font(s32 font, const std::vector<GlyphSpec>& specs);
  Ptr<const char> str(const std::string& s);
  // The list's words from the mark on, and the vertex blocks they draw with their PRIM words.
  u32 mark() const { return list()->writePtr; }
  std::vector<u32> words_from(u32 from) const;
  std::vector<DrawnBlock> blocks_from(u32 from) const;
  // The 16-byte coloured vertex k of a block: u, v, colour, x, y.
  struct ColourVertex {
    s16 u, v;
    u32 colour;
    s16 x, y;
  };
  ColourVertex colour_vertex(u32 block, s32 k) const;
  // The 10-byte sprite vertex k: u, v, x, y.
  std::array<s16, 4> sprite_vertex(u32 block, s32 k) const;

  std::vector<std::tuple<s32, s32>> materials;  // Gfx_ApplyMaterial (material, depth mode)
  std::vector<s32> textures;                    // Gfx_BindTexture ids
  u32 heap_ = kMenuHeap;
  u32 strings_ = kMenuStrings;
  u32 tables_ = kMenuTables;
};
