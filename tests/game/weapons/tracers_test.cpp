// Tracers: the classes of a pass, the four batches on the current list and their triangles on
// the software GE's screen, the shots the view-dot test leaves out, the far distance, the heavy
// tail's growth, the reference point kept in the vector unit; the lobbed shell's handler.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "game/gfx/draw/sprite.h"
#include "game/player/player.h"
#include "game/weapons/gun.h"
#include "game/weapons/projectile.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kGunRows = 0x09420004;
constexpr u32 kTracersBlock = 0x09430000;  // a planted vertex block when FrameMem_Alloc is faked
constexpr u32 kStaticList = 0x08b952c0;
constexpr u16 kTexA = 11, kTexB = 12;
constexpr f32 kFarDepth = 900.0f, kNearDepth = 30.0f;

// One shot of the mission pool.
struct Shot {
  Vec4 pos;
  Vec4 vel;
  s8 kind = 0;
  f32 life = 5.0f;
};

class Tracers : public EffectDraw {
 protected:
  void SetUp() override {
    EffectDraw::SetUp();
    // Gun 8's life scale 100 with the factor 0.1: the reference life is 10.
    *g_GunPrmRows = kGunRows;
    for (u32 i = 0; i < 10 * sizeof(GunPrmRow); i += 4) m.poke<u32>(kGunRows + i, 0);
    GunPrmP(kGunRows + 8 * sizeof(GunPrmRow))->life_scale = 100.0f;
    m.plant(k_TracerRefLife, 0.1f);
    m.plant(k_TracerFarSq, 0.5f);
    m.plant(k_TracerFarDepth, kFarDepth);
    m.plant(k_TracerNearDepth, kNearDepth);
    m.plant(k_TracerViewDot, 0.05f);
    m.plant(k_TracerWidthFactor, 2.0f);
    m.plant(k_TracerLightTail, 2.0f);
    m.plant(k_TracerHeavyTail, 2.0f);
    m.plant(k_TracerHeavyGrowth, 0.5f);
    // Widths by kind (times 2): light far 0.2, the narrow light kind 0.05, heavy 0.3.
    m.poke<f32>(g_TracerWidths.addr, 0.1f);
    m.poke<f32>(g_TracerWidths.addr + 4, 0.025f);
    m.poke<f32>(g_TracerWidths.addr + 8, 0.15f);
    *g_TracerTexA = kTexA;
    *g_TracerTexB = kTexB;
    for (u32 i = 0; i < g_BulletPool.size(); i += 4) m.poke<u32>(g_BulletPool.addr + i, 0);
    // The camera half a unit in front of the shots' plane, looking along x for the view-dot test.
    ObjectP(kCamera)->pos = Vec4{0.0f, 0.0f, 0.5f, 1.0f};
    g_ViewState->target = Vec4{1.0f, 0.0f, 0.0f, 0.0f};

    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 depth) {
      trace.push_back("begin " + std::to_string(static_cast<s32>(depth)));
      return 0.0f;
    });
    m.fake(Gfx_SetTexWrap, [this](Game, GfxStateP, s32 clamp) { trace.push_back("wrap " + std::to_string(clamp)); });
  }

  void shoot(s32 index, const Shot& s) {
    const BulletP r = g_BulletPool[index];
    r->active = 1;
    r->pos[0] = s.pos.x, r->pos[1] = s.pos.y, r->pos[2] = s.pos.z;
    r->vel[0] = s.vel.x, r->vel[1] = s.vel.y, r->vel[2] = s.vel.z;
    r->tracer_kind = s.kind;
    r->life = s.life;
  }
  void draw_pass() { Gun_PoolHandler(g(), ObjectP(kCamera), MSG_DRAW10, 0); }
  // Vertex memory from a planted block; the sizes asked for are kept.
  void plant_vertex_block() {
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32 align) -> u32 {
      allocs.push_back({size, align});
      return kTracersBlock;
    });
  }
  TracerVertex vertex(u32 n) const { return m.peek<TracerVertex>(kTracersBlock + 16 * n); }

  std::vector<std::pair<s32, s32>> allocs;
};

TEST_F(Tracers, AFrameOfFourBatchesDrawsEachTriangleWhereExpected) {
  // Along the screen's middle row, left to right: light far, light near, heavy near, heavy far.
  // Each points at its shot and opens along its velocity (+x) for 0.2 units.
  shoot(0, {{0.6f, 0, 0, 1}, {0.1f, 0, 0, 0}, 2});    // heavy far (0.61 > 0.5)
  shoot(7, {{-0.4f, 0, 0, 1}, {0.1f, 0, 0, 0}, 1});   // light near, the narrow kind
  shoot(9, {{-0.9f, 0, 0, 1}, {0.1f, 0, 0, 0}, 0});   // light far
  shoot(200, {{0.1f, 0, 0, 1}, {0.1f, 0, 0, 0}, 2});  // heavy near
  g_BulletPool[3]->draw_class = 4;                    // a free record keeps no class

  screen();
  // The batches take their world matrix from the static sub-list (the identity); the list's
  // own before them is zero.
  const u32 zero = kIdentity + 0x40;
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(zero + i, 0);
  GeList_LoadWorldMatrix(g(), ge_current_list(), MtxP(zero));
  u32 at = kStaticList;
  m.poke<u32>(at, 0x3A000000);
  for (s32 k = 0; k < 12; ++k) m.poke<u32>(at += 4, 0x3B000000 | f24(k / 3 == k % 3 ? 1.0f : 0.0f));
  m.poke<u32>(at + 4, 0x0B000000);
  trace.clear();
  draw_pass();
  run();

  EXPECT_EQ((std::vector<u8>{g_BulletPool[0]->draw_class, g_BulletPool[7]->draw_class, g_BulletPool[9]->draw_class,
                             g_BulletPool[200]->draw_class, g_BulletPool[3]->draw_class}),
            (std::vector<u8>{3, 2, 1, 4, 0}));
  const auto batch = [](s32 depth, u16 tex) {
    return std::vector<std::string>{"begin " + std::to_string(depth), "material 3 7", "wrap 1",
                                    "texture " + std::to_string(tex), "wrap 0",       "end"};
  };
  std::vector<std::string> want;
  for (auto b : {batch(900, kTexA), batch(900, kTexB), batch(30, kTexA), batch(30, kTexB)})
    want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(trace, want);

  // x = (X + 1) * 240, y = (1 - Y) * 136: each triangle from its point to its broad end 48
  // pixels right, half as high as its width (light far 0.2 x 2, light near 0.05 x 2, heavy 0.3 x 2).
  const u16 white = rgb5(255, 255, 255), grey = px(306, 136);
  EXPECT_EQ(grey & 0x1F, (grey >> 5) & 0x1F);
  EXPECT_GE(grey & 0x1F, 14);
  EXPECT_LE(grey & 0x1F, 16);
  struct Probe {
    s32 x, y;
    u16 colour;
  };
  for (const Probe& p :
       {Probe{66, 136, white}, Probe{66, 116, white}, Probe{80, 136, 0}, Probe{20, 136, 0}, Probe{186, 136, white},
        Probe{186, 118, 0}, Probe{200, 136, 0}, Probe{306, 136, grey}, Probe{306, 110, grey}, Probe{320, 136, 0},
        Probe{426, 136, grey}, Probe{426, 60, 0}, Probe{440, 136, 0}, Probe{240, 136, 0}})
    EXPECT_EQ(px(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(Tracers, ABatchIsItsColourCullingStaticListAndOneDraw) {
  plant_vertex_block();
  shoot(4, {{-0.4f, 0, 0, 1}, {0.1f, 0, 0, 0}, 2});
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  draw_pass();
  EXPECT_EQ(words(list, from), (std::vector<u32>{0x557F7F7F, 0x5800007F, 0x1D000000, 0x10080000, 0x0AB952C0, 0x12000182,
                                                 0x10090000, 0x01430000, 0x04030003, 0x1D000001}));
  EXPECT_EQ(allocs, (std::vector<std::pair<s32, s32>>{{48, 16}}));
  // The point, then the broad end's two corners, relative to the camera.
  const TracerVertex v0 = vertex(0), v1 = vertex(1), v2 = vertex(2);
  EXPECT_EQ((std::vector<u32>{v0.u, v0.v, v1.u, v1.v, v2.u, v2.v}),
            (std::vector<u32>{0, 0x3FFF, 0x7FFF, 0, 0x7FFF, 0x7FFF}));
  EXPECT_FLOAT_EQ(v0.x, -0.4f);
  EXPECT_FLOAT_EQ(v0.z, -0.5f);
  EXPECT_FLOAT_EQ(v1.x, -0.2f);
  EXPECT_FLOAT_EQ(v1.y, 0.3f);
  EXPECT_FLOAT_EQ(v2.y, -0.3f);
}

// A tracer kind outside 0..2 (an edited gun row) takes the width of the nearest kind, the light
// one below 0 and the heavy one above 2, not the words around the width table.
TEST_F(Tracers, AKindPastTheWidthTableTakesTheNearestWidth) {
  plant_vertex_block();
  for (s32 k : {-3, -1, 3, 5}) m.poke<f32>(g_TracerWidths.addr + 4 * k, 40.0f);
  for (const auto& [kind, half] : {std::pair<s8, f32>{5, 0.3f}, {3, 0.3f}, {-1, 0.2f}, {-3, 0.2f}}) {
    shoot(4, {{-0.4f, 0, 0, 1}, {0.1f, 0, 0, 0}, kind});
    draw_pass();
    EXPECT_FLOAT_EQ(vertex(1).y, half) << +kind;
    EXPECT_FLOAT_EQ(vertex(2).y, -half) << +kind;
  }
}

TEST_F(Tracers, NoLiveShotAllocatesAndDrawsNothing) {
  plant_vertex_block();
  for (s32 i : {0, 100, 255}) g_BulletPool[i]->draw_class = 2;  // left from an earlier pass
  g_BulletPool[100]->pos[0] = 0.1f;
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  trace.clear();
  draw_pass();
  EXPECT_EQ(list->writePtr, from);
  EXPECT_TRUE(allocs.empty());
  EXPECT_TRUE(trace.empty());
  for (s32 i : {0, 100, 255}) EXPECT_EQ(g_BulletPool[i]->draw_class, 0) << i;
}

TEST_F(Tracers, AShotAlmostAcrossTheViewIsCountedButNotDrawn) {
  plant_vertex_block();
  // The view direction is +x: |vel . D| of 0.04 is below 0.05, of 0.05 not.
  shoot(1, {{-0.4f, 0, 0, 1}, {0.04f, 0.3f, 0, 0}});
  shoot(2, {{-0.3f, 0, 0, 1}, {-0.05f, 0.3f, 0, 0}});
  shoot(3, {{-0.2f, 0, 0, 1}, {-0.03f, 0.3f, 0, 0}});
  const GeListP list = ge_current_list();
  const u32 from = list->writePtr;
  draw_pass();
  EXPECT_EQ(allocs, (std::vector<std::pair<s32, s32>>{{3 * 48, 16}}));
  EXPECT_EQ(words(list, from)[8], 0x04030003u);  // one triangle of the three allocated
  EXPECT_FLOAT_EQ(vertex(0).x, -0.3f);           // the drawn one is the second shot
  EXPECT_EQ(g_BulletPool[1]->draw_class, 2);
}

TEST_F(Tracers, ExactlyTheFarDistanceIsNear) {
  struct Case {
    Vec4 pos;
    u8 want;
  } cases[] = {
      {{0.5f, 0, 0, 0}, 2},       // 0.25 + 0.25: exactly 0.5
      {{0, -0.5f, 0, 0}, 2},      // the same below
      {{0.5f, 0, -0.01f, 0}, 1},  // just past it
      {{0, 0, 1.3f, 0}, 1},       // 0.8 behind the camera: 0.64
  };
  for (const Case& c : cases) {
    shoot(5, {c.pos, {0.1f, 0, 0, 0}});
    draw_pass();
    EXPECT_EQ(g_BulletPool[5]->draw_class, c.want) << c.pos.x << " " << c.pos.y << " " << c.pos.z;
  }
}

TEST_F(Tracers, AYoungHeavyTracersTailGrowsWithItsAge) {
  plant_vertex_block();
  // Reference life 10, heavy tail 2, growth 0.5: while the life is above 8 the tail factor is
  // (10 - life) + 0.5; from 8 on it is 2. Light tracers always take their own factor.
  struct Case {
    s8 kind;
    f32 life, t;
  };
  for (const Case& c : {Case{2, 10.0f, 0.5f}, Case{2, 9.0f, 1.5f}, Case{2, 8.5f, 2.0f}, Case{2, 8.0f, 2.0f},
                        Case{2, 1.0f, 2.0f}, Case{2, 30.0f, -19.5f}, Case{0, 10.0f, 2.0f}}) {
    shoot(6, {{-0.4f, 0, 0, 1}, {0.1f, 0, 0, 0}, c.kind, c.life});
    draw_pass();
    EXPECT_FLOAT_EQ(vertex(1).x, -0.4f + 0.1f * c.t) << +c.kind << " " << c.life;
    EXPECT_FLOAT_EQ(vertex(0).x, -0.4f) << c.life;
  }
}

TEST_F(Tracers, TheReferencePointStaysInTheVectorUnit) {
  const Vec4P p(kTracersBlock), q(kTracersBlock + 16);
  *p = Vec4{1.0f, 2.0f, 3.0f, 9.0f};
  *q = Vec4{4.0f, 6.0f, 3.0f, -1.0f};
  Gun_PutVertexPos(g(), TracerVertexP(kTracersBlock + 32), q, p);
  EXPECT_EQ((std::vector<f32>{vertex(2).x, vertex(2).y, vertex(2).z}), (std::vector<f32>{3.0f, 4.0f, 0.0f}));
  Gun_LoadRefPoint(g(), p);
  *p = Vec4{};  // the memory it came from no longer matters
  EXPECT_EQ(Gun_RefDistSq(g(), q), 25.0f);
  // The column register C730 holds it.
  EXPECT_EQ(std::bit_cast<f32>(g().ctx->v[(1 << 5) | (7 << 2) | 3]), 2.0f);
}

TEST_F(Tracers, TheShellIsALineSortedAtThePlayersDepth) {
  m.plant(k_ShellLineBack, 2.0f);
  m.plant(k_ShellLineLength, 3.0f);
  m.plant(k_ShellLineRed, 0.25f);
  m.plant(k_ShellLineGreen, 0.5f);
  m.plant(k_ShellLineBlue, 0.75f);
  const ObjectP shell(0x09440000), player(0x09441000);
  shell->pos = Vec4{10, 20, 30, 1};
  shell.as<Projectile>().at(&Projectile::work).as<ShellWork>()->velocity = Vec4{1, 0, -1, 0};
  player->pos = Vec4{100, 0, 0, 1};
  *g_PlayerTransform = player;
  auto& creates = m.fake(Wpn_ShellCreate);
  auto& updates = m.fake(Wpn_ShellUpdate);
  std::vector<Vec4> depth, points, colours;
  m.fake(Gfx_BeginObjectBounded, [&](Game, GfxStateP, Vec4CP at) {
    depth.push_back(*at);
    return 0.0f;
  });
  m.fake(Draw_ColorLines3D, [&](Game, GfxStateP, s32 count, Vec4CP p, Vec4CP c) {
    for (s32 i = 0; i < count; ++i) points.push_back(p[i]), colours.push_back(c[i]);
  });

  for (u8 msg : {MSG_CREATE, MSG_UPDATE, MSG_DESTROY, u8{11}}) Wpn_ShellHandler(g(), shell, msg, 0x1234);
  ASSERT_EQ(creates.count(), 1u);
  EXPECT_EQ(creates[0], std::make_tuple(shell, u8{0}, 0x1234u));
  ASSERT_EQ(updates.count(), 1u);
  EXPECT_EQ(updates[0], std::make_tuple(shell, u8{1}, 0x1234u));
  EXPECT_TRUE(trace.empty());

  Wpn_ShellHandler(g(), shell, MSG_DRAW10, 0);
  const auto xyz = [](const Vec4& v) { return std::vector<f32>{v.x, v.y, v.z}; };
  ASSERT_EQ(depth.size(), 1u);
  EXPECT_EQ(xyz(depth[0]), (std::vector<f32>{100.0f, 0.0f, -0.5f}));  // the player's, not the shell's
  EXPECT_EQ(trace, (std::vector<std::string>{"material 3 6", "end"}));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(xyz(points[0]), (std::vector<f32>{8.0f, 20.0f, 31.5f}));
  EXPECT_EQ(xyz(points[1]), (std::vector<f32>{11.0f, 20.0f, 28.5f}));
  for (const Vec4& c : colours)
    EXPECT_EQ((std::vector<f32>{c.x, c.y, c.z, c.w}), (std::vector<f32>{0.25f, 0.5f, 0.75f, 0.25f}));
}

TEST(TracerRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Gun_PutVertexPos), FUNCTION_AT(Gun_LoadRefPoint), FUNCTION_AT(Gun_RefDistSq),
                       FUNCTION_AT(Wpn_ShellHandler)});
}

}  // namespace
