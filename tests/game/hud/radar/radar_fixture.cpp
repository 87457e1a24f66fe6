/*
 * Prepares a radar scene in guest memory and turns the display list it produces back into data
 * that tests can compare. The set-up replaces the radar's queries with lambdas that read the
 * fixture's fields, so a test can change those fields between draws. Contacts are planted through
 * list 1, and symbol calls are recorded instead of drawn. A test takes a mark before drawing and
 * then has the list decoded from there, optionally keeping only the sprites with a given first
 * texel.
 */
#include "tests/game/hud/radar/radar_fixture.h"

#include "game/engine/objects/object_services.h"

void HudRadar::SetUp() {
  fake_elements = false;
  HudTest::SetUp();
  byte327 = 0;
  m.fake(Hud_ContactColour, [](Game, u32 colour, ObjectP) { return colour; });
  m.fake(Hud_IsMarkedPeer, [this](Game, ObjectP) { return static_cast<s32>(marked); });
  m.fake(Hud_IsRadarDisturbed, [this](Game) { return disturbed; });
  m.fake(Hud_DrawRadarSymbolA, [this](Game, HudWorkP, ObjectP o, s16 x, s16 y, u32 colour, u32 on_map) {
    symbols_a.push_back({o.addr(), x, y, colour, on_map});
  });
  m.fake(Hud_DrawRadarSymbolB, [this](Game, HudWorkP, ObjectP o, s16 x, s16 y, u32 colour, u32 on_map) {
    symbols_b.push_back({o.addr(), x, y, colour, on_map});
  });
  m.fake(Entity_FocusSlotEntity, [this](Game) { return UnitP(focus); });
  m.fake(Mission_GetAreaRect, [this](Game, Ptr<AreaRect> r) {
    *r = inner;
    return 1;
  });
  m.fake(Mission_GetAreaRectOuter, [this](Game, Ptr<AreaRect> r) {
    *r = outer;
    return 1;
  });
  // A refresh is handed out once: the field is cleared on reading, so the next draw gets 0 unless
  // the test sets it again.
  m.fake(Mission_TakeRadarRefresh, [this](Game) {
    const u32 o = refresh;
    refresh = 0;
    return o;
  });
  m.fake(Mission_GetSlotObject, [this](Game, s32 n) { return n >= 0 && n < 12 ? slots[static_cast<size_t>(n)] : 0u; });
  m.fake(Config_GetWord338, [this](Game, ConfigP) { return word338; });
  g_MissionWork->state = 0;
  g_MissionWork->flags = 0;
  *g_HudFrameCycle = 0;
  work()->counter8 = 7;
  work()->sheet_texture = 70;
  work()->mission_texture1 = 71;
  player()->pos = Vec4{kPlayerX, 0, kPlayerZ, 1};
  player()->rot2 = Vec4{};
  player()->hit_points = 10;
  layout.sprite(42, {100, 160, 110, 170}, {0, 0, 10, 10});
  layout.sprite(42, {110, 160, 120, 170}, {100, 0, 110, 10});
  layout.sprite(1, {1, 173, 97, 269}, {0, 0, 0, 0});
  bind_layout();
}

// The index selects the unit's memory, so reusing one overwrites the earlier contact and lists its
// address twice.
ObjectP HudRadar::contact(s32 i, f32 x, f32 z, u32 flags, f32 yaw) {
  const ObjectP o = unit(i);
  o->pos = Vec4{x, 0, z, 1};
  o->rot2 = Vec4{0, yaw, 0, 0};
  o->frame_flags = flags;
  o->hit_points = 5;
  list1.push_back(o.addr());
  return o;
}

std::vector<HudRadar::Drawn> HudRadar::walk(u32 from) {
  // Decoding starts from these defaults, not from the state at `from`. A colour set earlier reads
  // as 0, so a test whose colour may be cached clears g_HudColourCache to have it emitted again.
  u32 base = 0, vaddr = 0, vtype = kHudVertexFormat, rgb = 0, alpha = 0;
  std::vector<Drawn> out;
  for (u32 w : list_words(from)) {
    const u32 cmd = w >> 24, arg = w & 0xFFFFFF;
    if (cmd == 0x10) base = (w << 8) & 0x0F000000;
    if (cmd == 0x01) vaddr = base | arg;
    // The address then advances past each vertex read, so primitives that follow without a new
    // address continue where the last one ended.
    if (cmd == 0x12) vtype = arg;
    if (cmd == 0x55) rgb = arg;
    if (cmd == 0x58) alpha = arg & 0xFF;
    if (cmd != 0x04) continue;
    Drawn d{(w >> 16) & 7, vtype, alpha << 24 | rgb, {}};
    for (u32 i = 0; i < (w & 0xFFFF); ++i) {
      Point p{};
      switch (vtype) {
        case 0x800102:
          p = {m.peek<s16>(vaddr), m.peek<s16>(vaddr + 2), m.peek<s16>(vaddr + 4), m.peek<s16>(vaddr + 6), 0};
          vaddr += 10;
          break;
        case 0x800100:
          p = {0, 0, m.peek<s16>(vaddr), m.peek<s16>(vaddr + 2), 0};
          vaddr += 6;
          break;
        case 0x80011C:
          p = {0, 0, m.peek<s16>(vaddr + 4), m.peek<s16>(vaddr + 6), m.peek<u32>(vaddr)};
          // Colour and three 16-bit coordinates take 10 bytes, padded to 12 to keep the next
          // colour aligned.
          vaddr += 12;
          break;
        default:  // 0x80019C: colour, then float x, y, z
          p = {0, 0, static_cast<s32>(m.peek<f32>(vaddr + 4)), static_cast<s32>(m.peek<f32>(vaddr + 8)),
               m.peek<u32>(vaddr)};
          vaddr += 16;
          break;
      }
      d.v.push_back(p);
    }
    out.push_back(d);
  }
  return out;
}

std::vector<HudRadar::Drawn> HudRadar::sprites_at(u32 from, s32 u0, s32 v0) {
  std::vector<Drawn> out;
  for (const Drawn& d : walk(from))
    if (d.sprite_at(u0, v0)) out.push_back(d);
  return out;
}
