// The vertex pipeline: transform and projection, depth flags and the guard band, fog,
// texture-coordinate generation, lighting, and the clipping helpers.
#include <cmath>
#include <cstring>
#include <limits>

#include <xmmintrin.h>

#include "runtime/ge/ge_simd.h"
#include "tests/ge/ge_prim_fixture.h"

namespace {

class GeTransform : public GePrimTest {
 public:
  using GePrimTest::cmd;

 protected:
  void SetUp() override {
    GePrimTest::SetUp();
    world(kIdentity34);
    view(kIdentity34);
    proj(kIdentity44);
    viewport(240, -136, 32768, 2048, 2048, 32768);
    cmd(0x4C, 28928);
    cmd(0x4D, 30592);
    decode_vtype(0x000180, pos_only);  // float position
    decode_vtype(0x0001E0, with_nrm);  // float normal, float position
    decode_vtype(0x00019C, with_col);  // 8888 colour, float position
    decode_vtype(0x000181, with_uv8);  // 8-bit uv, float position
  }
  GeVertexLayout pos_only, with_nrm, with_col, with_uv8;

  GeClipVertex xform(const GeVertexLayout& l, f32 x, f32 y, f32 z) {
    m.poke<f32>(kVtx + l.pos_off, x);
    m.poke<f32>(kVtx + l.pos_off + 4, y);
    m.poke<f32>(kVtx + l.pos_off + 8, z);
    GeClipVertex c;
    transform_vtx_clip(kVtx, l, c);
    return c;
  }

 public:
  void normal(f32 x, f32 y, f32 z) {
    m.poke<f32>(kVtx, x);
    m.poke<f32>(kVtx + 4, y);
    m.poke<f32>(kVtx + 8, z);
  }
  // One enabled light of kind and shape at p with colours given as raw RGB words.
  void light(int i, u32 kind, u32 shape, f32 x, f32 y, f32 z) {
    cmd(0x18 + i, 1);
    cmd(0x5F + i, kind | shape << 8);
    cmd(0x63 + 3 * i, f24(x));
    cmd(0x64 + 3 * i, f24(y));
    cmd(0x65 + 3 * i, f24(z));
  }
  void light_colours(int i, u32 ambient, u32 diffuse, u32 specular) {
    cmd(0x8F + 3 * i, ambient);
    cmd(0x90 + 3 * i, diffuse);
    cmd(0x91 + 3 * i, specular);
  }
  // World and view near the identity, a perspective projection, all perturbed by unit().
  template <typename Unit>
  void perturbed_matrices(Unit& unit) {
    f32 w34[12], v34[12], p44[16];
    for (int k = 0; k < 12; ++k) {
      w34[k] = kIdentity34[k] + unit() * 0.3f;
      v34[k] = kIdentity34[k] + unit() * 0.3f;
    }
    v34[11] = -3.0f + unit();
    const f32 persp[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, -1.02f, -1, 0, 0, -0.2f, 0};
    for (int k = 0; k < 16; ++k) p44[k] = persp[k] + unit() * 0.05f;
    world(w34);
    view(v34);
    proj(p44);
  }
  void attenuation(int i, f32 c, f32 l, f32 q) {
    cmd(0x7B + 3 * i, f24(c));
    cmd(0x7C + 3 * i, f24(l));
    cmd(0x7D + 3 * i, f24(q));
  }
};

TEST_F(GeTransform, ProjectsThroughTheViewport) {
  GeClipVertex c = xform(pos_only, 0.5f, 0.25f, 0.5f);
  EXPECT_EQ(c.x, 0.5f);
  EXPECT_EQ(c.y, 0.25f);
  EXPECT_EQ(c.z, 0.5f);
  EXPECT_EQ(c.w, 1.0f);
  EXPECT_EQ(c.range, 0);
  EXPECT_EQ(c.far_flag + c.near_flag, 0);
  GeScreenVertex s;
  project_cvtx(c, s);
  EXPECT_EQ(s.x, 360.0f);
  EXPECT_EQ(s.y, 102.0f);
  EXPECT_EQ(s.z, 49152.0f);
  EXPECT_EQ(s.q, 1.0f);
  EXPECT_EQ(s.fog, 1.0f);
  EXPECT_EQ(ge_rgba(s.r, s.g, s.b, s.a), 0xFFFFFFFFu);
  // Depth is clamped to 0..65535; a depth that is not a number stays one (and is dropped later).
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 depths[][2] = {{-2.0f, 0.0f}, {2.0f, 65535.0f}, {0.25f, 40960.0f}, {nan, nan}};
  for (const auto& [z, want] : depths) {
    GeClipVertex d = c;
    d.z = z;
    project_cvtx(d, s);
    EXPECT_EQ(std::isnan(s.z), std::isnan(want));
    if (!std::isnan(want)) { EXPECT_EQ(s.z, want) << z; }
  }
  ASSERT_EQ(transform_vtx_3d(kVtx, pos_only, s), 1);
  EXPECT_EQ(s.x, 360.0f);
  EXPECT_EQ(g_ge_stat.xform, 2u);
}

TEST_F(GeTransform, MatricesApplyToRowVectorsInOrder) {
  // World moves by (1, 0, 0), view doubles, projection puts -z into w.
  world({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0});
  view({2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0});
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0});
  GeClipVertex c = xform(pos_only, 1, 2, -4);
  EXPECT_EQ(c.x, 4.0f);
  EXPECT_EQ(c.y, 4.0f);
  EXPECT_EQ(c.z, -8.0f);
  EXPECT_EQ(c.w, 8.0f);
  GeScreenVertex s;
  project_cvtx(c, s);
  EXPECT_EQ(s.q, 0.125f);
  EXPECT_EQ(s.x, 0.5f * 240 + 2048 - 1808);

  // Skinned vertices go through their bones first.
  world(kIdentity34);
  view(kIdentity34);
  proj(kIdentity44);
  bone(0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0, 0});
  GeVertexLayout skinned;
  decode_vtype(0x000780, skinned);  // one float weight, float position
  m.poke<f32>(kVtx, 1.0f);
  c = xform(skinned, 0.25f, 0, 0);
  EXPECT_EQ(c.x, 0.75f);
}

TEST_F(GeTransform, DepthFlagsAndTheGuardBand) {
  // Beyond the far plane: rejected with clipping off (also out of the depth range), kept
  // with clipping on.
  GeClipVertex c = xform(pos_only, 0.5f, 0.25f, 1.5f);
  EXPECT_EQ(c.far_flag, 1);
  EXPECT_EQ(c.range, 1);
  GeScreenVertex s;
  EXPECT_EQ(transform_vtx_3d(kVtx, pos_only, s), 0);
  EXPECT_EQ(g_ge_stat.near, 1u);
  cmd(0x1C, 1);
  c = xform(pos_only, 0.5f, 0.25f, 1.5f);
  EXPECT_EQ(c.range, 0);
  EXPECT_EQ(transform_vtx_3d(kVtx, pos_only, s), 1);
  EXPECT_EQ(s.z, 65535.0f);  // clamped

  // Exactly at z/w = 1 + 1/32768 is beyond; just inside is not.
  EXPECT_EQ(xform(pos_only, 0, 0, 1.0f + 1.0f / 32768).far_flag, 1);
  EXPECT_EQ(xform(pos_only, 0, 0, 1.0f).far_flag, 0);
  EXPECT_EQ(xform(pos_only, 0, 0, -1.0f - 1.0f / 32768).near_flag, 1);

  // Off the guard band in x (screen x = 2048 + 240 * 9 = 4208): out with clipping on
  // unless behind the near plane.
  EXPECT_EQ(xform(pos_only, 9, 0, 0).range, 1);
  EXPECT_EQ(xform(pos_only, 9, 0, -2).range, 0);
  cmd(0x1C, 0);
  EXPECT_EQ(xform(pos_only, 9, 0, -2).range, 1);
}

TEST_F(GeTransform, NonFinitePositionsAreOutOfRange) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  for (int clip = 0; clip < 2; ++clip) {
    cmd(0x1C, (u32)clip);
    EXPECT_EQ(xform(pos_only, nan, 0, 0).range, 1);
    EXPECT_EQ(xform(pos_only, 0, inf, 0).range, 1);
    EXPECT_EQ(xform(pos_only, 0, 0, -inf).range, 1);
    GeScreenVertex s;
    EXPECT_EQ(transform_vtx_3d(kVtx, pos_only, s), 0);
  }
}

TEST_F(GeTransform, Fog) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const struct {
    f32 end, slope, view_z, want;
  } cases[] = {
      {10, 0.1f, -5, 0.5f},   {10, 0.1f, 5, 1.0f},   {10, 0.1f, -20, 0.0f},
      {inf, 0.0f, 0, 0.0f},   {inf, 1.0f, 0, 1.0f},  {-inf, 1.0f, 0, 0.0f},
      {-inf, -1.0f, 0, 1.0f}, {1, inf, -0.5f, 1.0f}, {1, -inf, -0.5f, 0.0f},
  };
  cmd(0x1F, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end << " " << c.slope << " " << c.view_z);
    g_ge.fog_end = c.end;
    g_ge.fog_slope = c.slope;
    ++g_ge_state_gen;  // written past the commands
    EXPECT_FLOAT_EQ(xform(pos_only, 0, 0, c.view_z).fog, c.want);
  }
  cmd(0x1F, 0);
  EXPECT_EQ(xform(pos_only, 0, 0, -20).fog, 1.0f);
}

TEST_F(GeTransform, TextureCoordinates) {
  cmd(0xB8, 8 | 7 << 8);  // 256 x 128
  m.poke<u8>(kVtx, 64);
  m.poke<u8>(kVtx + 1, 32);
  GeClipVertex c = xform(with_uv8, 0, 0, 0);
  EXPECT_EQ(c.u, 128.0f);  // 0.5 of 256
  EXPECT_EQ(c.v, 32.0f);   // 0.25 of 128
  cmd(0x48, f24(2.0f));
  cmd(0x4A, f24(0.25f));
  c = xform(with_uv8, 0, 0, 0);
  EXPECT_EQ(c.u, 320.0f);
  GeScreenVertex s;
  proj({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2});  // w = 2
  c = xform(with_uv8, 0, 0, 0);
  project_cvtx(c, s);
  EXPECT_EQ(s.u, 160.0f);  // u x q
  proj(kIdentity44);

  // Environment map: the normal against the light positions picked by the shade-map word.
  cmd(0xC0, 2);
  cmd(0xC1, 1 << 8);  // u from light 0, v from light 1
  cmd(0x63, f24(0));
  cmd(0x64, f24(0));
  cmd(0x65, f24(5));  // light 0 at (0, 0, 5): normalised
  cmd(0x66, f24(0));
  cmd(0x67, f24(0));
  cmd(0x68, f24(-1));
  normal(0, 0, 1);
  c = xform(with_nrm, 0, 0, 0);
  EXPECT_EQ(c.u, 256.0f);
  EXPECT_EQ(c.v, 0.0f);

  // Texture-generation matrix: sources model position, uv, normalised and raw normal; a
  // third column of zeros divides by 1; scale and offset are not applied.
  cmd(0xC0, 1);
  const f32 tgen[12] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0};
  matrix(0x40, tgen, 12);
  c = xform(pos_only, 0.25f, 0.5f, 0);
  EXPECT_EQ(c.u, (0.25f + 0.5f) * 256);
  EXPECT_EQ(c.v, 0.5f * 128);
  cmd(0xC0, 1 | 1 << 8);
  m.poke<u8>(kVtx, 64);
  c = xform(with_uv8, 0, 0, 0);
  EXPECT_EQ(c.u, (0.5f + 0.5f) * 256);
  cmd(0xC0, 1 | 2 << 8);
  normal(3, 4, 0);
  c = xform(with_nrm, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.u, (0.6f + 0.5f) * 256);
  cmd(0xC0, 1 | 3 << 8);
  c = xform(with_nrm, 0, 0, 0);
  EXPECT_FLOAT_EQ(c.u, (3 + 0.5f) * 256);
  const f32 tgen_z[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};  // d = 2 z
  matrix(0x40, tgen_z, 12);
  cmd(0xC0, 1);
  c = xform(pos_only, 1, 0, 4);
  EXPECT_EQ(c.u, 1.0f / 8 * 256);
}

TEST_F(GeTransform, Lighting) {
  cmd(0x17, 1);
  cmd(0x5D, 255);  // ambient light alpha
  normal(0, 0, 1);
  struct Case {
    const char* what;
    void (*setup)(GeTransform*);
    u32 want;  // packed RGBA
  };
  const Case cases[] = {
      {"directional, 128 grey diffuse",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 0, 1);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x56, 0x808080);
       },
       ge_rgba(128, 128, 128, 255)},
      {"directional at an angle, direction normalised",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 3, 4);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(204, 204, 204, 255)},
      {"light behind the surface adds nothing",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 0, -1);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(0, 0, 0, 255)},
      {"emissive, global ambient x material ambient, light ambient",
       [](GeTransform* t) {
         t->cmd(0x54, 0x000010);
         t->cmd(0x5C, 0x808080);
         t->cmd(0x55, 0x0000FF);
         t->light(0, 0, 0, 0, 0, 1);
         t->light_colours(0, 0x00FF00, 0, 0);
       },
       ge_rgba(128 + 16, 0, 0, 255)},
      {"point light unattenuated",
       [](GeTransform* t) {
         t->light(0, 0, 1, 0, 0, 3);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(255, 255, 255, 255)},
      {"point light attenuated by 4",
       [](GeTransform* t) {
         t->light(0, 0, 1, 0, 0, 3);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->attenuation(0, 4, 0, 0);
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(64, 64, 64, 255)},
      {"attenuation never brightens",
       [](GeTransform* t) {
         t->light(0, 0, 1, 0, 0, 3);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->attenuation(0, 0.5f, 0, 0);
         t->cmd(0x56, 0x808080);
       },
       ge_rgba(128, 128, 128, 255)},
      {"linear and quadratic attenuation at distance 2",
       [](GeTransform* t) {
         t->light(0, 0, 1, 0, 0, 2);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->attenuation(0, 0, 1, 0.5f);  // 2 + 2 = 4
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(64, 64, 64, 255)},
      {"spot light lit as a point light, cone ignored",
       [](GeTransform* t) {
         t->light(0, 0, 2, 0, 0, 3);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x8B, f24(1.0f));
         t->cmd(0x6F, f24(1.0f));
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(255, 255, 255, 255)},
      {"specular kind adds the highlight",
       [](GeTransform* t) {
         t->light(0, 1, 0, 0, 0, 1);
         t->light_colours(0, 0, 0, 0x0000FF);
         t->cmd(0x57, 0x000080);
         t->cmd(0x56, 0);
       },
       ge_rgba(128, 0, 0, 255)},
      {"diffuse-only kind has no highlight",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 0, 1);
         t->light_colours(0, 0, 0, 0x0000FF);
         t->cmd(0x57, 0x000080);
         t->cmd(0x56, 0);
       },
       ge_rgba(0, 0, 0, 255)},
      {"powered diffuse raises n.l to the power",
       [](GeTransform* t) {
         t->light(0, 2, 0, 0, std::sqrt(3.0f), 1);  // n.l = 0.5
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x5B, f24(2.0f));
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(64, 64, 64, 255)},
      {"the same n.l under another power (the case before left its result behind)",
       [](GeTransform* t) {
         t->light(0, 2, 0, 0, std::sqrt(3.0f), 1);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x5B, f24(3.0f));
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(32, 32, 32, 255)},
      {"two lights add and saturate",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 0, 1);
         t->light(1, 0, 0, 0, 0, 1);
         t->light_colours(0, 0, 0xC0C0C0, 0);
         t->light_colours(1, 0, 0xC0C0C0, 0);
         t->cmd(0x56, 0xFFFFFF);
       },
       ge_rgba(255, 255, 255, 255)},
      {"a disabled light adds nothing",
       [](GeTransform* t) {
         t->light(0, 0, 0, 0, 0, 1);
         t->light_colours(0, 0, 0xFFFFFF, 0);
         t->cmd(0x56, 0xFFFFFF);
         t->cmd(0x18, 0);
       },
       ge_rgba(0, 0, 0, 255)},
      {"alpha: material alpha x ambient light alpha",
       [](GeTransform* t) {
         t->cmd(0x58, 255);
         t->cmd(0x5D, 128);
       },
       ge_rgba(0, 0, 0, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ge_state_reset();
    identity_scene();
    cmd(0x17, 1);
    cmd(0x5D, 255);
    c.setup(this);
    GeClipVertex v = xform(with_nrm, 0, 0, 0);
    EXPECT_EQ(ge_rgba(v.r, v.g, v.b, v.a), c.want);
  }
}

TEST_F(GeTransform, LightingTakesMaterialsFromTheVertexColourByMask) {
  // Vertex colour 0x40 red, 0x20 alpha; material colours all zero; white light from the
  // front with ambient, diffuse and specular: which terms light up depends on the mask.
  GeVertexLayout l;
  decode_vtype(0x0001FC, l);  // 8888 colour, float normal, float position
  m.poke<u32>(kVtx, 0x20000040);
  m.poke<f32>(kVtx + 4, 0.0f);
  m.poke<f32>(kVtx + 8, 0.0f);
  m.poke<f32>(kVtx + 12, 1.0f);
  const struct {
    u32 mask;
    s32 red, alpha;
  } cases[] = {
      {0, 0, 255},      // nothing from the vertex; alpha: no material alpha set
      {1, 0x40, 0x20},  // light ambient x vertex colour; vertex alpha
      {2, 0x40, 255},   // diffuse x vertex colour
      {4, 0x40, 255},   // specular x vertex colour
      {7, 0xC0, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    ge_state_reset();
    identity_scene();
    cmd(0x17, 1);
    cmd(0x5D, 255);
    light(0, 1, 0, 0, 0, 1);
    light_colours(0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    cmd(0x53, c.mask);
    GeClipVertex v = xform(l, 0, 0, 0);
    EXPECT_EQ(v.r, c.red);
    EXPECT_EQ(v.a, c.alpha);
  }
}

TEST_F(GeTransform, ClipHelpers) {
  GeClipVertex a = xform(with_col, 0, 0, 0), b = a;
  a.r = 0;
  b.r = 255;
  a.x = -1;
  b.x = 1;
  GeClipVertex c;
  clip_lerp_cvtx(a, b, 0.5f, c);
  EXPECT_EQ(c.r, 127);
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.range, 2);
  clip_lerp_cvtx(b, a, 0.5f, c);
  EXPECT_EQ(c.r, 128);  // 255 + trunc(-127.5)

  // Interpolated records are tested (and get their screen position); others are not.
  GeClipVertex far = a;
  far.range = 1;
  far.x = 100;
  EXPECT_EQ(clip_vtx_out_of_range(far), 0);
  clip_lerp_cvtx(a, b, 0.5f, c);
  EXPECT_EQ(clip_vtx_out_of_range(c), 0);
  EXPECT_EQ(c.sx, 2048.0f);
  c.range = 2;
  c.x = 9;
  EXPECT_EQ(clip_vtx_out_of_range(c), 1);
  c.x = 0;
  c.w = 0.001f;
  EXPECT_EQ(clip_vtx_out_of_range(c), 1);
  c.w = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_EQ(clip_vtx_out_of_range(c), 1);
}

// Random lit, skinned, fogged and texture-mapped vertices under random lights, materials and
// matrices, drawn as lists, strips and fans, culled or not, through the primitive front end:
// the hash of every vertex the rasteriser received stays what the straightforward
// one-channel-at-a-time pipeline gave, so its faster forms change no bit of any result.
TEST_F(GeTransform, RandomLitVerticesKeepTheirExactResults) {
  u32 seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto unit = [&next]() { return (f32)(next() & 0xFFFFFF) / 8388608.0f - 1.0f; };
  u32 hash = 2166136261u;
  auto mix = [&hash](const void* p, size_t n) {
    for (size_t k = 0; k < n; ++k) hash = (hash ^ static_cast<const u8*>(p)[k]) * 16777619u;
  };
  int drawn = 0;
  const u32 vtypes[] = {0x0001FF, 0x0047E3, 0x0001E1, 0x000172, 0x00439E};
  for (int scene = 0; scene < 60; ++scene) {
    recorded().clear();
    const u32 vtype = vtypes[scene % 5];
    cmd(0x17, 1);
    cmd(0x5C, next() & 0xFFFFFF);               // ambient colour
    cmd(0x5D, next() & 0xFF);                   // ambient alpha
    cmd(0x56, next() & 0xFFFFFF);               // material diffuse
    cmd(0x55, next() & 0xFFFFFF);               // material ambient
    cmd(0x54, next() & 0xFFFFFF);               // emissive
    cmd(0x57, next() & 0xFFFFFF);               // specular
    cmd(0x5B, f24((f32)(next() % 40) / 4.0f));  // specular power
    cmd(0x53, next() & 7);                      // material update
    cmd(0x51, next() & 1);                      // reverse normals
    cmd(0x58, next() & 0xFF);                   // material alpha
    for (int l = 0; l < 4; ++l) {
      if (next() % 3 == 0) {
        cmd(0x18 + l, 0);
        continue;
      }
      // A call's arguments are drawn in no set order: drawn here one by one, last argument
      // first (the order the hash was recorded in).
      const f32 z = unit() * 4 + 2, y = unit() * 4, x = unit() * 4;
      const u32 shape = next() % 3, kind = next() % 3;
      light(l, kind, shape, x, y, z);
      const u32 specular = next() & 0xFFFFFF, diffuse = next() & 0xFFFFFF, ambient = next() & 0xFFFFFF;
      light_colours(l, ambient, diffuse, specular);
      const f32 quadratic = unit() * 0.2f, linear = unit() * 0.5f, constant = unit() + 1;
      attenuation(l, constant, linear, quadratic);
    }
    cmd(0xC0, (next() % 3) | (next() % 4) << 8);  // texture map mode and projection source
    cmd(0xC1, (next() & 3) | (next() & 3) << 8);
    cmd(0x1F, next() & 1);  // fog
    cmd(0xCD, f24(unit() * 4));
    cmd(0xCE, f24(unit()));
    cmd(0x2A, 0);
    for (int k = 0; k < 24; ++k) cmd(0x2B, f24(k % 4 == 3 ? unit() * 0.2f : unit()));
    perturbed_matrices(unit);
    cmd(0x12, vtype);
    GeVertexLayout l;
    const u32 stride = (u32)decode_vtype(vtype, l);
    for (u32 v = 0; v < 12; ++v) {
      const u32 a = kVtx + v * stride;
      u8 bytes[64];
      for (u8& b : bytes) b = (u8)next();
      m.poke_bytes(a, bytes, stride);
      for (u32 w = 0; w < l.weight_count && l.weight_fmt == 3; ++w) m.poke<f32>(a + w * 4, unit());
      if (l.tc_fmt == 3) {
        m.poke<f32>(a + l.tc_off, unit());
        m.poke<f32>(a + l.tc_off + 4, unit());
      }
      if (l.nrm_fmt == 3)
        for (u32 k = 0; k < 3; ++k) m.poke<f32>(a + l.nrm_off + k * 4, unit());
      if (l.pos_fmt == 3) {
        m.poke<f32>(a + l.pos_off, unit());
        m.poke<f32>(a + l.pos_off + 4, unit());
        m.poke<f32>(a + l.pos_off + 8, unit() * 0.5f);
      }
    }
    vaddr(kVtx);
    cmd(0x1D, next() & 1);  // culling, either front face
    cmd(0x9B, next() & 1);
    prim(3 + scene % 3, 12);  // a list, a strip or a fan
    for (const RecordedPrim& p : recorded())
      for (const GeScreenVertex& sv : p.v) {
        mix(&sv, sizeof sv);
        ++drawn;
      }
  }
  EXPECT_GT(drawn, 800);  // most triangles reach the rasteriser, some clipped
  EXPECT_EQ(hash, 1054760007u) << std::hex << hash;
}

// The four-at-a-time stream and the runs against the one-vertex pipeline, vertex by vertex and
// bit for bit: random lit, skinned and fogged states, vertices with some non-finite
// components, asked for in orders that start batches at any vertex, run past the end and go
// back.
TEST_F(GeTransform, StreamedVerticesEqualSingleTransforms) {
  u32 seed = 7;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto unit = [&next]() { return (f32)(next() & 0xFFFFFF) / 8388608.0f - 1.0f; };
  const f32 odd[] = {std::numeric_limits<f32>::infinity(),
                     -std::numeric_limits<f32>::infinity(),
                     std::numeric_limits<f32>::quiet_NaN(),
                     0.0f,
                     -0.0f,
                     1e-40f};
  const u32 vtypes[] = {0x0001FF, 0x0047E3, 0x0001E1, 0x000172, 0x00439E, 0x0045FF};
  int compared = 0;
  for (int scene = 0; scene < 48; ++scene) {
    const u32 vtype = vtypes[scene % 6];
    cmd(0x17, next() % 4 != 0);  // lighting, mostly on
    cmd(0x5C, next() & 0xFFFFFF);
    cmd(0x5D, next() & 0xFF);
    cmd(0x56, next() & 0xFFFFFF);
    cmd(0x55, next() & 0xFFFFFF);
    cmd(0x54, next() & 0xFFFFFF);
    cmd(0x57, next() & 0xFFFFFF);
    cmd(0x5B, f24((f32)(next() % 40) / 4.0f));
    cmd(0x53, next() & 7);
    cmd(0x51, next() & 1);
    cmd(0x58, next() & 0xFF);
    for (int l = 0; l < 4; ++l) {
      if (next() % 3 == 0) {
        cmd(0x18 + l, 0);
        continue;
      }
      // Some lights sit on the vertices' positions or on the viewer's axis (zero vectors).
      const bool degenerate = next() % 5 == 0;
      light(l, next() % 3, next() % 3, degenerate ? 0.0f : unit() * 4, degenerate ? 0.0f : unit() * 4,
            degenerate ? -1.0f : unit() * 4 + 2);
      light_colours(l, next() & 0xFFFFFF, next() & 0xFFFFFF, next() & 0xFFFFFF);
      attenuation(l, unit() + 1, unit() * 0.5f, unit() * 0.2f);
    }
    cmd(0xC0, (next() % 4) | (next() % 4) << 8);
    cmd(0x1F, next() & 1);
    cmd(0xCD, f24(unit() * 4));
    cmd(0xCE, f24(scene % 7 == 0 ? std::numeric_limits<f32>::infinity() : unit()));
    cmd(0x1C, next() & 1);  // clip enable
    cmd(0x2A, 0);
    // Now and then the second bone is unusable: vertices that give it no weight must not see it.
    for (int k = 0; k < 24; ++k)
      cmd(0x2B, f24(k == 12 && scene % 4 == 1 ? std::numeric_limits<f32>::infinity() : unit()));
    perturbed_matrices(unit);
    cmd(0x12, vtype);
    const GeVertexDecoder dec = ge_make_vertex_decoder(vtype);
    const GeVertexLayout& l = dec.layout;
    constexpr u32 kCount = 11;
    for (u32 v = 0; v < kCount + 3; ++v) {
      const u32 a = kVtx + v * (u32)l.stride;
      u8 bytes[64];
      for (u8& b : bytes) b = (u8)next();
      m.poke_bytes(a, bytes, (u32)l.stride);
      auto f = [&]() { return next() % 16 == 0 ? odd[next() % 6] : unit(); };
      for (u32 w = 0; w < l.weight_count && l.weight_fmt == 3; ++w) m.poke<f32>(a + w * 4, next() % 4 ? f() : 0.0f);
      for (u32 k = 0; k < 3; ++k) {
        if (l.nrm_fmt == 3) m.poke<f32>(a + l.nrm_off + k * 4, f());
        if (l.pos_fmt == 3) m.poke<f32>(a + l.pos_off + k * 4, f());
      }
      if (l.tc_fmt == 3) m.poke<f32>(a + l.tc_off, f());
      if (l.nrm_off >= 0 && next() % 5 == 0) {  // a zero normal is not normalised
        const u8 zero[12] = {};
        m.poke_bytes(a + l.nrm_off, zero, 3u << (l.nrm_fmt - 1));
      }
    }
    if (l.pos_fmt == 3 && scene % 4 == 0) m.poke<f32>(kVtx + l.pos_off + 8, 1.5f);  // beyond the near plane
    const u32 ibase = kVtx + 0x10000;
    for (u32 k = 0; k < kCount + 3; ++k) m.poke<u8>(ibase + k, (u8)(next() % kCount));

    // Every other scene runs with denormals flushed to zero, as the game runs.
    const unsigned csr = _mm_getcsr();
    if (scene & 1) _mm_setcsr(csr | 0x8040);
    // In order, from the middle, backwards, and by index.
    const u32 orders[4][kCount] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                   {5, 6, 7, 8, 9, 10, 0, 1, 2, 3, 4},
                                   {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                   {0, 2, 1, 3, 3, 7, 4, 9, 8, 10, 6}};
    for (int o = 0; o < 4; ++o) {
      const bool indexed = o == 3;
      GeVertexStream stream(indexed ? ge_make_vertex_decoder(vtype | 1 << 11) : dec, m.ram, kVtx, ibase);
      // The two vertices asked for before the last, in order, stay where the stream made them.
      GeVertexStream::Made made[2] = {};
      GeClipVertex made_clip[2];
      GeScreenVertex made_screen[2];
      for (u32 i : orders[o]) {
        const u32 addr = indexed ? kVtx + m.peek<u8>(ibase + i) * (u32)l.stride : kVtx + i * (u32)l.stride;
        GeClipVertex want, got;
        std::memset(&want, 0, sizeof want);
        std::memset(&got, 0, sizeof got);
        transform_vtx_clip(addr, l, want);
        const u32 before = g_ge_stat.xform;
        stream.clip(i, got);
        EXPECT_EQ(g_ge_stat.xform, before + 1);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "scene " << scene << " order " << o << " vertex " << i;
        GeScreenVertex want_screen;
        project_cvtx(want, want_screen);
        const GeVertexStream::Made now = stream.at(i);
        ASSERT_EQ(std::memcmp(now.clip, &want, sizeof want), 0);
        ASSERT_EQ(std::memcmp(now.screen, &want_screen, sizeof want_screen), 0)
            << "scene " << scene << " order " << o << " vertex " << i;
        if (o == 0) {
          for (int k = 0; k < 2; ++k) {
            if (!made[k].clip) continue;
            EXPECT_EQ(std::memcmp(made[k].clip, &made_clip[k], sizeof want), 0);
            EXPECT_EQ(std::memcmp(made[k].screen, &made_screen[k], sizeof want_screen), 0);
          }
          made[0] = made[1];
          made_clip[0] = made_clip[1];
          made_screen[0] = made_screen[1];
          made[1] = now;
          made_clip[1] = want;
          made_screen[1] = want_screen;
        }
        ++compared;
      }
    }
    // The same vertices made in runs: two runs (the second keeping the first's last two
    // vertices in front of it), the first shorter than a block of lanes and the second filling
    // eight, unindexed and indexed, at each SIMD level the CPU has (four or eight vertices a
    // step).
    constexpr u32 kSplit = 3;
    const int simd_before = ge_simd_level();
    for (int level = kGeSimdSse2; level <= ge_simd_best(); ++level) {
      ge_simd_set(level);
      for (const bool indexed : {false, true}) {
        const GeVertexDecoder run_dec = indexed ? ge_make_vertex_decoder(vtype | 1 << 11) : dec;
        GeVertexRunOut run;
        constexpr int kKeep = GeVertexRunOut::kKeep;
        u32 made = g_ge_stat.xform;
        run.make(run_dec, m.ram, kVtx, ibase, 0, (int)kSplit);
        made = g_ge_stat.xform - made;
        for (int pass = 0; pass < 2; ++pass) {
          if (pass == 1) {
            const u32 before = g_ge_stat.xform;
            run.make(run_dec, m.ram, kVtx, ibase, kSplit, (int)(kCount - kSplit));
            made += g_ge_stat.xform - before;
          }
          const u32 first = pass == 0 ? 0 : kSplit - 2, end = pass == 0 ? kSplit : kCount;
          for (u32 i = first; i < end; ++i) {
            const int slot = kKeep + (int)i - (pass == 0 ? 0 : (int)kSplit);
            const u32 addr = indexed ? kVtx + m.peek<u8>(ibase + i) * (u32)l.stride : kVtx + i * (u32)l.stride;
            GeClipVertex want, got;
            std::memset(&want, 0, sizeof want);
            std::memset(&got, 0, sizeof got);
            transform_vtx_clip(addr, l, want);
            GeScreenVertex want_screen;
            project_cvtx(want, want_screen);
            ASSERT_EQ(std::memcmp(&run.screen(slot), &want_screen, sizeof want_screen), 0)
                << "scene " << scene << " indexed " << indexed << " vertex " << i;
            EXPECT_EQ(run.facts(slot), GeVertexRunOut::facts_of(want)) << "scene " << scene << " vertex " << i;
            GeVertexRunOut::clip_vertex(run_dec, m.ram, kVtx, ibase, i, got);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof want), 0) << "scene " << scene << " vertex " << i;
            ++compared;
          }
        }
        EXPECT_EQ(made, kCount);
      }
    }
    ge_simd_set(simd_before);
    _mm_setcsr(csr);
  }
  EXPECT_EQ(compared, 48 * 4 * 11 + 48 * 2 * 13 * (ge_simd_best() + 1));
}

// A vertex's facts, one bit each, as a triangle's decision reads them.
TEST_F(GeTransform, RunFactsOfClipVertices) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  using R = GeVertexRunOut;
  struct Case {
    f32 z, w;
    s32 range, far_flag, near_flag;
    u8 facts;
  } cases[] = {
      {0.5f, 1.0f, 0, 0, 0, R::kWPos | R::kIn},
      {-2.0f, 1.0f, 0, 0, 1, R::kNear | R::kWPos | R::kOut},
      {2.0f, 1.0f, 1, 1, 0, R::kRange | R::kFar | R::kWPos | R::kIn},
      {0.0f, 0.001f, 0, 0, 0, R::kIn},  // w must be above 0.001
      {0.5f, -1.0f, 0, 0, 0, R::kWNeg | R::kOut},
      {nan, 1.0f, 0, 0, 0, R::kWPos},  // z + w neither in nor out
      {-1.0f, 1.0f, 0, 0, 0, R::kWPos | R::kIn},
  };
  for (const Case& c : cases) {
    GeClipVertex v{};
    v.z = c.z;
    v.w = c.w;
    v.range = c.range;
    v.far_flag = c.far_flag;
    v.near_flag = c.near_flag;
    EXPECT_EQ(R::facts_of(v), c.facts) << c.z << " " << c.w;
  }
}

}  // namespace
