// The HUD's test machine: the frame's list slots over scratch memory and, on request, the
// software GE's 480 x 272 screen; a layout resource built group by group and bound to the HUD's
// view; a player object and flight block; the configuration, camera, object, resource, text and
// multiplayer calls faked with values the test sets; and every element of the other HUD shares
// faked, so that m.trace lists the elements in the order the HUD calls them.
//
//   layout.sprite(12, {10, 20, 40, 30}, {0, 0, 30, 10});  // group 12 gets a record
//   bind_layout();
//   screen(); vtype(); Hud_DrawInstrumentFrame(g(), work()); run();
//   EXPECT_NE(px(10, 20), 0);
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/hud/hud.h"
#include "game/player/player.h"
#include "tests/game/gfx/gfx_fixture.h"

namespace hud_mem {
inline constexpr u32 kLayout = 0x09700000;   // the layout resource
inline constexpr u32 kHud = 0x09740000;      // the HUD object
inline constexpr u32 kPlayer = 0x09740200;   // the player object
inline constexpr u32 kTarget = 0x09740400;   // a target
inline constexpr u32 kUnits = 0x09740600;    // objects of list 1, 0x200 apart
inline constexpr u32 kRow = 0x09741000;      // the live parameter row
inline constexpr u32 kMatrix = 0x09742000;   // the player matrix
inline constexpr u32 kRules = 0x09742100;    // the match rules block
inline constexpr u32 kScratch = 0x09743000;  // free memory for a test
}  // namespace hud_mem

// A layout resource: groups of sprite records (corners 0 and 2 given, 1 and 3 made from them)
// followed by keyframe records.
struct HudLayout {
  static constexpr s32 kGroups = 120;
  struct Rect {
    f32 x0, y0, x1, y1;
  };
  struct Texels {
    s16 u0, v0, u1, v1;
  };
  GameMachine* m = nullptr;
  std::array<s32, kGroups> sprites{};
  std::array<s32, kGroups> keys{};

  static u32 group_at(s32 group) { return hud_mem::kLayout + 0x2000 + 0x800 * static_cast<u32>(group); }
  // Appends a sprite record to a group; its address.
  u32 sprite(s32 group, Rect r, Texels t, u8 spacing = 0);
  // Appends a keyframe record (after the group's sprites); its address.
  u32 key(s32 group, const HudKeyframe& k);
  // Writes the header and directory (every group listed, n groups).
  void write(s32 groups = kGroups);
};

class HudTest : public GfxTest {
 protected:
  static constexpr u32 kSlotMemory = 0x09000000;
  static constexpr u32 kTexture = 0x09510000;  // 4 x 4 texels of 8888 white
  static constexpr u32 kVram = 0x04000000;

  void SetUp() override;

  // The software GE with a 480 x 272 screen in 5551 at VRAM 0, cleared, through-mode drawing
  // only; from here on a bind selects the white texture (512: texturing off).
  void screen();
  // Closes the current list and runs it.
  void run();
  // The screen's pixel, alpha bit dropped.
  u16 px(s32 x, s32 y) const { return m.pixel16(kVram, x, y) & 0x7FFF; }

  ObjectP hud() const { return ObjectP(hud_mem::kHud); }
  HudWorkP work() const { return hud_work(hud()); }
  ObjectP player() const { return ObjectP(hud_mem::kPlayer); }
  ObjectP target() const { return ObjectP(hud_mem::kTarget); }
  PlayerAircraft& flight() { return *g_PlayerAircraft; }

  // Writes the layout and binds the HUD's view to it.
  void bind_layout(s32 groups = HudLayout::kGroups);
  // The sprite batches' vertex type on the current list (the HUD object puts it once a pass).
  void vtype() { GeList_PutWord(g(), ge_current_list(), kHudVertexType); }
  // The words put on the current list since `from`.
  std::vector<u32> list_words(u32 from) { return words(ge_current_list(), from); }
  u32 mark() { return ge_current_list()->writePtr; }
  // Whether any pixel of the rectangle [x0, x1) x [y0, y1) is drawn / all are.
  bool any_drawn(s32 x0, s32 y0, s32 x1, s32 y1);
  bool all_drawn(s32 x0, s32 y0, s32 x1, s32 y1);
  // The vertices (10 bytes each) of the last VADDR on the list since `from`, count from its PRIM.
  struct Vertex {
    s16 u, v, x, y;
  };
  std::vector<Vertex> last_vertices(u32 from);
  // The PRIM words since `from`.
  std::vector<u32> prims(u32 from);
  // Every primitive since `from` with its vertices read as 10-byte sprite vertices (the vertex
  // address moves past each primitive's vertices, as the GE's does).
  struct Prim {
    u32 type;
    std::vector<Vertex> v;
  };
  std::vector<Prim> draws(u32 from);

  HudLayout layout;
  // What the faked calls answer.
  s8 view_mode = 0, play_mode = 0, units = 1, hud_option = 0, special = 0, slot = 0, byte327 = 1, mission = 3;
  s8 aircraft = 4;
  s32 run_mode = 0, ending = 0, free_look = 0, short22 = 0, players = 0, local_team = 0;
  s32 slot_row = 7;
  std::vector<s32> teams;
  std::map<std::string, u32> textures;  // registered names
  std::map<s32, u32> resources;         // Res_GetById
  std::vector<u32> list1;               // the live objects Obj_First / Obj_Next walk
  // Text calls: (kind, font, text or number, x, y, align, colour).
  struct Text {
    std::string kind;
    s32 font;
    std::string text;
    s32 number;
    s32 spacing, x, y, align;
    u32 colour;
  };
  std::vector<Text> texts;
  std::vector<s32> localized;
  std::vector<std::string> binds;  // texture binds, materials: "texture N", "material M D"
  bool on_ge = false;
  // Whether SetUp fakes the elements of the other HUD shares (their own tests leave them real).
  bool fake_elements = true;
};
