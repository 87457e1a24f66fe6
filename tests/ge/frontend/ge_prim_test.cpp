// The primitive front end, observed through a backend hook table that records every
// primitive handed to the rasteriser: assembly of every primitive type, strips and fans
// against triangle lists, cull order, near-plane clipping, address advance, the settings'
// overrides, and the guard against non-finite coordinates.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "runtime/ge/frontend/ge_prim_trace.h"
#include "runtime/ge/raster/ge_texture.h"
#include "tests/ge/ge_prim_fixture.h"

namespace {

class GePrim : public GePrimTest {
 protected:
  void SetUp() override {
    GePrimTest::SetUp();
    identity_scene();
    vaddr(kVtx);
  }
  // The recorded primitives, then forgets them.
  std::vector<RecordedPrim> take() {
    std::vector<RecordedPrim> r = prims();
    prims().clear();
    return r;
  }
  static bool same_prims(const std::vector<RecordedPrim>& a, const std::vector<RecordedPrim>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].kind != b[i].kind || a[i].mode != b[i].mode || a[i].v.size() != b[i].v.size()) return false;
      for (size_t k = 0; k < a[i].v.size(); ++k)
        if (!same_vertex(a[i].v[k], b[i].v[k])) return false;
    }
    return true;
  }
  // Draws the vertices as one PRIM of the given type from kVtx and returns what it drew.
  std::vector<RecordedPrim> draw_colpos(u32 type, std::initializer_list<ColPos> vs) {
    put_colpos(kVtx, vs);
    vtype(0x19C);
    vaddr(kVtx);
    prim(type, (u32)vs.size());
    return take();
  }
  std::vector<RecordedPrim> draw_through(u32 type, std::initializer_list<ThroughVtx> vs) {
    put_through(kVtx, vs);
    vtype(0x80011C);
    vaddr(kVtx);
    prim(type, (u32)vs.size());
    return take();
  }
};

// Five points of a zig-zag (transformed) and their screen-space twins (through mode).
const GePrimTest::ColPos kZig[] = {{0xFF0000FF, -0.6f, -0.5f, 0},
                                   {0xFF00FF00, 0.5f, -0.6f, 0.1f},
                                   {0xFFFF0000, -0.5f, 0.5f, 0.2f},
                                   {0xFFFFFF00, 0.6f, 0.45f, 0.3f},
                                   {0xFF00FFFF, 0.0f, 0.9f, 0.4f}};

TEST_F(GePrim, StripsAndFansEqualTheirTriangleLists) {
  const auto& [A, B, C, D, E] = kZig;
  for (int cull = 0; cull < 2; ++cull) {
    for (u32 ff = 0; ff < 2; ++ff) {
      SCOPED_TRACE(testing::Message() << "cull " << cull << " front face " << ff);
      cmd(0x1D, (u32)cull);
      cmd(0x9B, ff);
      // A strip's odd triangles wind the other way: the list spells them reversed.
      auto strip = draw_colpos(4, {A, B, C, D, E});
      auto list = draw_colpos(3, cull ? std::initializer_list<ColPos>{A, B, C, C, B, D, C, D, E}
                                      : std::initializer_list<ColPos>{A, B, C, B, C, D, C, D, E});
      ASSERT_EQ(strip.size(), 3u);
      EXPECT_TRUE(same_prims(strip, list));
      auto fan = draw_colpos(5, {A, B, C, D, E});
      list = draw_colpos(3, {A, B, C, A, C, D, A, D, E});
      ASSERT_EQ(fan.size(), 3u);
      EXPECT_TRUE(same_prims(fan, list));

      const ThroughVtx P{0xFF0000FF, 10, 10, 5}, Q{0xFF00FF00, 100, 12, 6}, R{0xFFFF0000, 12, 90, 7},
          S{0xFFFFFFFF, 110, 95, 8};
      auto tstrip = draw_through(4, {P, Q, R, S});
      auto tlist = draw_through(3, cull ? std::initializer_list<ThroughVtx>{P, Q, R, R, Q, S}
                                        : std::initializer_list<ThroughVtx>{P, Q, R, Q, R, S});
      ASSERT_EQ(tstrip.size(), 2u);
      EXPECT_TRUE(same_prims(tstrip, tlist));
      auto tfan = draw_through(5, {P, Q, R, S});
      tlist = draw_through(3, {P, Q, R, P, R, S});
      EXPECT_TRUE(same_prims(tfan, tlist));
    }
  }
}

TEST_F(GePrim, CullOrderOfAThroughStrip) {
  cmd(0x1D, 1);  // culling on, front face 0, not clear mode
  auto tris = draw_through(4, {{0xFF000000, 0, 0, 0},
                               {0xFF000001, 10, 0, 0},
                               {0xFF000002, 0, 10, 0},
                               {0xFF000003, 10, 10, 0},
                               {0xFF000004, 0, 20, 0}});
  ASSERT_EQ(tris.size(), 3u);
  auto ids = [](const RecordedPrim& p) {
    return std::to_string(p.v[0].r) + std::to_string(p.v[1].r) + std::to_string(p.v[2].r);
  };
  EXPECT_EQ(ids(tris[0]), "102");
  EXPECT_EQ(ids(tris[1]), "123");
  EXPECT_EQ(ids(tris[2]), "324");
  EXPECT_EQ(tris[0].mode, 0);
  EXPECT_EQ(tris[0].v[0].q, 1.0f);
  EXPECT_EQ(tris[0].v[0].fog, 1.0f);
  EXPECT_EQ(tris[0].v[0].x, 10.0f);  // no screen offset in through mode

  cmd(0xD3, 1);  // clear mode keeps the order
  tris = draw_through(4, {{0xFF000000, 0, 0, 0}, {0xFF000001, 10, 0, 0}, {0xFF000002, 0, 10, 0}});
  EXPECT_EQ(ids(tris[0]), "012");
}

TEST_F(GePrim, EachStripAndFanVertexIsTransformedOnce) {
  const auto& [A, B, C, D, E] = kZig;
  g_ge_stat.xform = 0;
  draw_colpos(4, {A, B, C, D, E});
  EXPECT_EQ(g_ge_stat.xform, 5u);
  g_ge_stat.xform = 0;
  draw_colpos(5, {A, B, C, D, E});
  EXPECT_EQ(g_ge_stat.xform, 5u);
  // A strip triangle that is dropped still feeds the next one: A out of the guard band.
  const ColPos far_a{A.rgba, 20.0f, 0.0f, 0.0f};
  auto tris = draw_colpos(4, {far_a, B, C, D});
  EXPECT_EQ(tris.size(), 1u);
  EXPECT_EQ(ge_prim_last_decisions()[1], 1u);
  EXPECT_EQ(ge_prim_last_decisions()[0], 1u);
}

TEST_F(GePrim, ListsSpritesLinesAndPointsTakeTheirVertices) {
  const ThroughVtx v[7] = {{0xFF000000, 0, 0, 0}, {0xFF000001, 10, 0, 0}, {0xFF000002, 0, 10, 0}, {0xFF000003, 5, 5, 0},
                           {0xFF000004, 9, 1, 0}, {0xFF000005, 3, 8, 0},  {0xFF000006, 7, 7, 0}};
  auto all = [&](u32 type) { return draw_through(type, {v[0], v[1], v[2], v[3], v[4], v[5], v[6]}); };
  auto firsts = [](const std::vector<RecordedPrim>& ps) {
    std::string s;
    for (const RecordedPrim& p : ps) {
      s += p.kind;
      for (const GeScreenVertex& x : p.v) s += std::to_string(x.r);
      s += ' ';
    }
    return s;
  };
  EXPECT_EQ(firsts(all(0)), "p0 p1 p2 p3 p4 p5 p6 ");
  EXPECT_EQ(firsts(all(1)), "l01 l23 l45 ");
  EXPECT_EQ(firsts(all(2)), "l01 l12 l23 l34 l45 l56 ");
  EXPECT_EQ(firsts(all(3)), "t012 t345 ");
  EXPECT_EQ(firsts(all(6)), "s01 s23 s45 ");
  EXPECT_EQ(firsts(all(7)), "");
  // Too few vertices draw nothing.
  EXPECT_TRUE(draw_through(3, {v[0], v[1]}).empty());
  EXPECT_TRUE(draw_through(1, {v[0]}).empty());
  EXPECT_TRUE(draw_through(6, {v[0]}).empty());
}

TEST_F(GePrim, AddressesAdvancePastThePrim) {
  put_colpos(kVtx, {kZig[0], kZig[1], kZig[2], kZig[3], kZig[4], kZig[0], kZig[1]});
  vtype(0x19C);
  vaddr(kVtx);
  prim(3, 7);
  EXPECT_EQ(take().size(), 2u);
  EXPECT_EQ(g_ge.vertex_addr, kVtx + 7 * 16);
  prim(7, 3);  // nothing drawn, still advanced
  EXPECT_EQ(g_ge.vertex_addr, kVtx + 10 * 16);

  // Indexed: the index address moves by the index size; vertices come through the indices.
  vaddr(kVtx);
  iaddr(kIdx);
  vtype(0x19C | 2 << 11);
  m.poke<u16>(kIdx, 4);
  m.poke<u16>(kIdx + 2, 0);
  m.poke<u16>(kIdx + 4, 2);
  prim(3, 3);
  auto tris = take();
  EXPECT_EQ(g_ge.index_addr, kIdx + 6);
  EXPECT_EQ(g_ge.vertex_addr, kVtx);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_EQ(ge_rgba(tris[0].v[0].r, tris[0].v[0].g, tris[0].v[0].b, tris[0].v[0].a), kZig[4].rgba);
  EXPECT_EQ(ge_rgba(tris[0].v[1].r, tris[0].v[1].g, tris[0].v[1].b, tris[0].v[1].a), kZig[0].rgba);
  vtype(0x19C | 1 << 11);
  prim(0, 5);
  EXPECT_EQ(g_ge.index_addr, kIdx + 11);
  vtype(0x19C | 3 << 11);
  prim(0, 0);
  EXPECT_EQ(g_ge.index_addr, kIdx + 11);
}

// Near-plane clipping with the identity projection: w is 1, so z < -1 is behind the plane.
TEST_F(GePrim, NearPlaneClipping) {
  cmd(0x1C, 1);
  const ColPos front{0xFF0000FF, 0.0f, 0.5f, 0.0f};
  const ColPos behind1{0xFF00FF00, -0.5f, -0.5f, -3.0f};
  const ColPos behind2{0xFFFF0000, 0.5f, -0.5f, -3.0f};
  const ColPos front2{0xFFFF0000, 0.5f, -0.5f, 0.0f};

  // Two behind: one triangle, its new corners on z + w = 0 (screen z 0), a third of the way.
  auto one = draw_colpos(3, {front, behind1, behind2});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(ge_prim_last_decisions()[7], 1u);
  EXPECT_EQ(one[0].v[0].x, 240.0f);  // the front vertex: x 0 -> 2048 - 1808
  EXPECT_EQ(one[0].v[0].y, 136.0f - 0.5f * 136);
  EXPECT_NEAR(one[0].v[1].z, 0.0f, 0.01);
  EXPECT_NEAR(one[0].v[2].z, 0.0f, 0.01);
  EXPECT_NEAR(one[0].v[1].x, 240.0f + 240 * (-0.5f / 3), 1e-3);
  EXPECT_NEAR(one[0].v[2].x, 240.0f + 240 * (0.5f / 3), 1e-3);

  // One behind: two triangles sharing the first output vertex.
  auto two = draw_colpos(3, {front, behind1, front2});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(same_vertex(two[0].v[0], two[1].v[0]));
  EXPECT_TRUE(same_vertex(two[0].v[2], two[1].v[1]));
  EXPECT_EQ(two[0].mode, 1);

  // All behind: dropped.
  EXPECT_TRUE(draw_colpos(3, {behind1, behind2, {0, 0, 0, -3.0f}}).empty());
  EXPECT_EQ(ge_prim_last_decisions()[4], 1u);  // all before the near plane by their flags

  // With clipping off the same triangles are not drawn.
  cmd(0x1C, 0);
  EXPECT_TRUE(draw_colpos(3, {front, behind1, behind2}).empty());
  EXPECT_TRUE(draw_colpos(3, {front, behind1, front2}).empty());
  EXPECT_EQ(ge_prim_last_decisions()[0], 0u);
  EXPECT_EQ(ge_prim_last_decisions()[1] + ge_prim_last_decisions()[3], 1u);
}

TEST_F(GePrim, ClippedTrianglesKeepTheirPlaceAmongTheOthers) {
  // Groups of a triangle drawn as it is and one clipped into two, over several runs of
  // vertices: triangle g of each kind has red g, the clipped one green 255.
  cmd(0x1C, 1);
  constexpr int kGroups = 30;
  u32 at = kVtx;
  for (int g = 0; g < kGroups; ++g) {
    const u32 drawn = 0xFF000000u | (u32)g, clipped = drawn | 0xFF00;
    put_colpos(at, {{drawn, -0.5f, -0.5f, 0},
                    {drawn, 0.5f, -0.5f, 0},
                    {drawn, 0.0f, 0.5f, 0},
                    {clipped, 0.0f, 0.5f, 0},
                    {clipped, -0.5f, -0.5f, -3.0f},
                    {clipped, 0.5f, -0.5f, 0}});
    at += 6 * 16;
  }
  vtype(0x19C);
  vaddr(kVtx);
  prim(3, 6 * kGroups);
  const std::vector<RecordedPrim> got = take();
  ASSERT_EQ(got.size(), 3u * kGroups);
  EXPECT_EQ(ge_prim_last_decisions()[0], (u32)kGroups);
  EXPECT_EQ(ge_prim_last_decisions()[7], (u32)kGroups);
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, 't');
    for (const GeScreenVertex& v : got[i].v) {
      EXPECT_EQ(v.r, (s32)(i / 3));
      EXPECT_EQ(v.g, i % 3 == 0 ? 0 : 255);
    }
  }
}

TEST_F(GePrim, TrianglesWithAVertexOfTinyClipWAreDropped) {
  // w = -view z: C's clip w is 0.0005, in front of the near plane (clip z 0) but not above
  // 0.001; the strip's two triangles use it, the fan's last does not.
  cmd(0x1C, 1);
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0});
  const ColPos A{0xFF0000FF, -0.5f, -0.5f, -1}, B{0xFF00FF00, 0.5f, -0.5f, -1}, C{0xFFFF0000, 0, 0, -0.0005f},
      D{0xFFFFFFFF, 0.5f, 0.5f, -1};
  EXPECT_TRUE(draw_colpos(4, {A, B, C, D}).empty());
  EXPECT_EQ(ge_prim_last_decisions()[6], 2u);
  EXPECT_EQ(draw_colpos(5, {A, C, B, D}).size(), 1u);
  EXPECT_EQ(ge_prim_last_decisions()[6], 1u);
  EXPECT_EQ(ge_prim_last_decisions()[0], 1u);
}

TEST_F(GePrim, TrianglesBeyondTheFarPlaneAreDropped) {
  cmd(0x1C, 1);
  const f32 z = 1.0f + 1.0f / 16;
  EXPECT_TRUE(draw_colpos(3, {{0, 0, 0, z}, {0, 0.5f, 0, z}, {0, 0, 0.5f, z}}).empty());
  EXPECT_EQ(ge_prim_last_decisions()[4], 1u);
  // Two beyond, one inside: drawn as it is (the depth is clamped by the projection).
  auto t = draw_colpos(3, {{0, 0, 0, z}, {0, 0.5f, 0, z}, {0, 0, 0.5f, 0}});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].v[0].z, 65535.0f);
}

TEST_F(GePrim, TransformedLinesClipAtTheNearPlane) {
  cmd(0x1C, 1);
  auto l = draw_colpos(1, {{0, 0, 0, 0}, {0, 0.5f, 0, -3.0f}});
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].kind, 'l');
  EXPECT_EQ(l[0].mode, 1);
  EXPECT_EQ(l[0].v[0].x, 240.0f);
  EXPECT_NEAR(l[0].v[1].x, 240.0f + 240 * (0.5f / 3), 1e-3);  // a third of the way, at z + w = 0
  EXPECT_NEAR(l[0].v[1].z, 0.0f, 0.01);
  l = draw_colpos(1, {{0, 0.5f, 0, -3.0f}, {0, 0, 0, 0}});  // the first end clipped
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NEAR(l[0].v[0].x, 240.0f + 240 * (0.5f / 3), 1e-3);
  u32 near = g_ge_stat.near;
  EXPECT_TRUE(draw_colpos(2, {{0, 0, 0, -3.0f}, {0, 0.5f, 0, -3.0f}, {0, 0.5f, 0.5f, 0}}).size() == 1);
  EXPECT_EQ(g_ge_stat.near, near + 1);
}

TEST_F(GePrim, TransformedSpritesAndPoints) {
  auto s = draw_colpos(6, {{0xFF0000FF, -0.5f, -0.5f, 0}, {0xFF00FF00, 0.5f, 0.5f, 0}, {0, 0, 0, 0}});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, 's');
  EXPECT_EQ(s[0].mode, 1);
  EXPECT_EQ(s[0].v[0].x, 120.0f);
  EXPECT_EQ(s[0].v[1].y, 68.0f);

  // A rejected first corner: the second is not even transformed.
  g_ge_stat.xform = 0;
  EXPECT_TRUE(draw_colpos(6, {{0, 9.0f, 0, 0}, {0, 0, 0, 0}}).empty());
  EXPECT_EQ(g_ge_stat.xform, 1u);

  auto p = draw_colpos(0, {{0xFF0000FF, 0, 0, 0}, {0, 9.0f, 0, 0}, {0, 0.5f, 0, 0}});
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].v[0].x, 360.0f);
}

TEST_F(GePrim, NonFiniteCoordinatesNeverReachTheRasteriser) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  // Through mode with float positions.
  vtype(0x80019C);
  for (f32 bad : {nan, inf, -inf}) {
    for (u32 type : {0u, 1u, 3u, 6u}) {
      put_colpos(kVtx, {{0, 1, 2, 0}, {0, bad, 2, 0}, {0, 3, bad, 0}, {0, 4, 4, bad}});
      vaddr(kVtx);
      prim(type, 4);
    }
  }
  // Transformed, through vertices and through a matrix; clipping on and off.
  for (int clip = 0; clip < 2; ++clip) {
    cmd(0x1C, (u32)clip);
    for (f32 bad : {nan, inf, -inf}) {
      for (u32 type : {0u, 1u, 3u, 4u, 5u, 6u})
        draw_colpos(type, {{0, 0, 0, 0}, {0, bad, 0, 0}, {0, 0.5f, 0, bad}, {0, 0.5f, 0.5f, 0}});
      proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, bad});
      for (u32 type : {0u, 1u, 3u, 6u}) draw_colpos(type, {{0, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}});
      proj(kIdentity44);
    }
  }
  for (const RecordedPrim& p : prims())
    for (const GeScreenVertex& v : p.v) {
      EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.q));
    }
}

TEST_F(GePrim, SettingsOverridesHoldForOnePrim) {
  const auto& [A, B, C, D, E] = kZig;
  cmd(0xE7, 1);  // the game masks depth writes
  cmd(0x17, 1);  // and lights
  g_gfx.depth_write = GFX_OVERRIDE_ON;
  g_gfx.lighting = GFX_OVERRIDE_OFF;
  g_gfx.tex_filter = GFX_TEX_LINEAR;
  g_gfx.shading = GFX_SHADING_FLAT;
  auto t = draw_colpos(3, {A, B, C});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].state.z_write_mask, 0u);
  EXPECT_EQ(t[0].state.lighting_enable, 0u);
  EXPECT_EQ(t[0].state.tex_filter, 0x101u);
  EXPECT_EQ(t[0].state.shade_model, 0u);
  EXPECT_EQ(g_ge.z_write_mask, 1u);
  EXPECT_EQ(g_ge.lighting_enable, 1u);
  EXPECT_EQ(g_ge.tex_filter, 0u);
  EXPECT_EQ(g_ge.shade_model, 1u);

  // Fog distance and colour.
  gfx_settings_defaults();
  cmd(0x1F, 1);
  cmd(0xCD, f24(100.0f));
  cmd(0xCE, f24(0.02f));
  cmd(0xCF, 0x123456);
  g_gfx.fog_distance = 2.0f;
  g_gfx.fog_color_force = 1;
  g_gfx.fog_color[0] = 1.0f;
  g_gfx.fog_color[2] = 0.5f;
  const f32 slope = g_ge.fog_slope;
  t = draw_colpos(3, {A, B, C});
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].state.fog_end, 200.0f);
  EXPECT_FLOAT_EQ(t[0].state.fog_slope, 1.0f / (200.0f - (100.0f - 1.0f / slope)));
  EXPECT_NEAR(t[0].state.fog_slope, 1.0f / 150, 1e-6);
  EXPECT_EQ(t[0].state.fog_color, 0x7F00FFu);
  EXPECT_EQ(g_ge.fog_end, 100.0f);
  EXPECT_EQ(g_ge.fog_slope, slope);
  EXPECT_EQ(g_ge.fog_color, 0x123456u);

  // Fog forced off: the fog parameters stay the game's.
  g_gfx.fog = GFX_OVERRIDE_OFF;
  t = draw_colpos(3, {A, B, C});
  EXPECT_EQ(t[0].state.fog_enable, 0u);
  EXPECT_EQ(t[0].state.fog_end, 100.0f);
}

TEST_F(GePrim, SkippedPrimsAdvanceButDoNotCount) {
  g_gfx.skip_points = 1;
  g_gfx.skip_lines = 1;
  const u32 before = g_ge_prim_count;
  EXPECT_TRUE(draw_colpos(0, {kZig[0], kZig[1]}).empty());
  EXPECT_EQ(g_ge.vertex_addr, kVtx + 2 * 16);
  EXPECT_TRUE(draw_colpos(2, {kZig[0], kZig[1]}).empty());
  EXPECT_EQ(g_ge_prim_count, before);
  EXPECT_EQ(draw_colpos(3, {kZig[0], kZig[1], kZig[2]}).size(), 1u);
  EXPECT_EQ(g_ge_prim_count, before + 1);
}

TEST_F(GePrim, RtraceNamesEachDecision) {
  ScopedEnv rt("SR_RTRACE", "1");
  ge_prim_reset();
  ge_set_frame(0);
  cmd(0x1C, 1);
  std::string err = capture_stderr([&] {
    draw_colpos(3, {{0, 0, 0.5f, 0},
                    {0, -0.5f, -0.5f, -3.0f},
                    {0, 0.5f, -0.5f, -3.0f},
                    {0, 20, 0, 0},
                    {0, 0, 0, 0},
                    {0, 0, 0.5f, 0}});
  });
  EXPECT_NE(err.find("RTRACE f=0 BEGIN"), std::string::npos) << err;
  EXPECT_NE(err.find("TRIDRW f=0"), std::string::npos);
  EXPECT_NE(err.find("TRIDEC f=0 i=2 CLIP"), std::string::npos);
  EXPECT_NE(err.find("TRICLP f=0 n=3"), std::string::npos);
  EXPECT_NE(err.find("TRIDEC f=0 i=5 drop-oor"), std::string::npos);
  EXPECT_NE(err.find("TRIDRW+ f=0 draw=0 oor=1"), std::string::npos);
  ge_prim_reset();
}

}  // namespace

namespace {

TEST_F(GePrim, TexdumpWritesEachTextureOnce) {
  TempDir dir;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ScopedEnv dump("SR_TEXDUMP", "1");
  ge_prim_reset();
  ge_prim_trace_set_texel_reader(sample_tex);  // as the program hands it over
  ge_set_frame(0);
  const u32 tex = 0x08900000;
  const u32 texels[4] = {0x80112233, 0xFF445566, 0x00778899, 0x10AABBCC};
  for (u32 i = 0; i < 4; ++i) m.poke<u32>(tex + i * 4, texels[i]);
  cmd(0xA0, tex & 0xFFFFFF);
  cmd(0xA8, ((tex >> 8) & 0xFF0000) | 2);
  cmd(0xB8, 1 | 1 << 8);
  cmd(0xC3, 3);
  cmd(0x1E, 1);
  std::string err = capture_stderr([&] {
    draw_colpos(3, {kZig[0], kZig[1], kZig[2]});
    draw_colpos(3, {kZig[0], kZig[1], kZig[2]});
  });
  std::filesystem::current_path(old);
  ge_prim_reset();
  EXPECT_EQ(err, "TEXDUMP f=0 wrote tex_08900000_f3_2x2.ppm\n");
  auto read = [&](const char* name) {
    std::ifstream f(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(read("tex_08900000_f3_2x2.ppm"),
            std::string("P6\n2 2\n255\n\x33\x22\x11\x66\x55\x44\x99\x88\x77\xCC\xBB\xAA", 23));
  EXPECT_EQ(read("tex_08900000_f3_2x2_a.pgm"), std::string("P5\n2 2\n255\n\x80\xFF\x00\x10", 15));
}

}  // namespace
