// The radar's and the map's test machine: the HUD machine with the scope's layout (bezel group
// 42, the scope's rectangle (1, 173)-(97, 269) in group 1, so that a window centred on the
// player puts the player at the fixed symbol's centre (49, 227)), contacts in list 1, the
// mission's area rectangles, and a reader of every primitive drawn with its colour and
// vertices, whatever the vertex type.
#pragma once
#include <array>
#include <vector>

#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/units/focus_entity.h"
#include "tests/game/hud/hud_fixture.h"

class HudRadar : public HudTest {
 protected:
  struct Point {
    s32 u, v, x, y;
    u32 colour;  // the vertex's own colour (coloured vertex types), else 0
  };
  struct Drawn {
    u32 prim, vtype, colour;  // colour: the register's when drawn
    std::vector<Point> v;
    bool sprite_at(s32 u0, s32 v0) const { return prim == 6 && !v.empty() && v[0].u == u0 && v[0].v == v0; }
  };
  struct Symbol {
    u32 object;
    s32 x, y;
    u32 colour, on_map;
  };

  void SetUp() override;
  // Every primitive since `from`.
  std::vector<Drawn> walk(u32 from);
  // The primitives since `from` that are sprites showing texel (u0, v0) at their first corner.
  std::vector<Drawn> sprites_at(u32 from, s32 u0, s32 v0);

  ObjectP unit(s32 i) const { return ObjectP(hud_mem::kUnits + 0x200 * static_cast<u32>(i)); }
  // A live contact in list 1 at a world point.
  ObjectP contact(s32 i, f32 x, f32 z, u32 flags, f32 yaw = 0.0f);
  HudSpriteP rect() { return hud_record(g(), 1, 0); }

  static constexpr f32 kPlayerX = 20000.0f, kPlayerZ = 20000.0f;
  AreaRect inner{18000, 18000, 22000, 22000}, outer{16000, 16000, 24000, 24000};
  u32 disturbed = 0, marked = 0, refresh = 0;
  u16 word338 = 0;
  u32 focus = 0;
  std::array<u32, 12> slots{};
  std::vector<Symbol> symbols_a, symbols_b;
};
