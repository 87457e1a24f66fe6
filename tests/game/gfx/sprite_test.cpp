// 2-D sprites and primitives: the vertices each routine writes in its format, the conversions
// to 16-bit screen and texture coordinates, the strips, the transformed quad's corners and
// colour, empty counts, the text measures, and rectangles drawn by the software GE.
#include <cmath>
#include <numbers>

#include "game/gfx/draw/sprite.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// Guest memory that SetUp divides among the GE slots. Its first 0x1000 bytes are then overwritten
// with a pattern, so a vertex field that a routine leaves out shows up as 0xA5 bytes.
constexpr u32 kSpriteSlotMemory = 0x09000000;
constexpr u32 kSpriteVram = 0x04000000;
// What a null colour pointer yields. Red is the lowest byte and alpha the highest, so this is 0x80
// in each colour channel at full alpha.
constexpr u32 kGrey = 0xFF808080;
// A texture coordinate at or above the bound has the bound subtracted and bit 31 set. The 16-bit
// vertex fields then keep only the low half, so bit 31 itself is lost there.
constexpr f32 kBound = 2147483648.0f;  // the game's float-to-unsigned bound

// One draw command: the vertex type and address in force and the PRIM word's fields.
struct Drawn {
  u32 vtype;
  u32 vertices;
  u32 prim;
  u32 count;
};

// Each test takes mark() before a call, then decodes the words the call appended and reads the
// vertices at the address found in them. Planted constants and fixed slot memory make the expected
// numbers computable by hand.
class Sprites : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_SpriteFanUvBound, kBound);
    m.plant(k_SpriteRectUvBound, kBound);
    m.plant(k_SpriteRotatedUvBound, kBound);
    m.plant(k_SpriteTransformedUnit, 1.0f);
    m.plant(k_SpriteHalf, 0.5f);
    m.plant(k_TextAsciiAdvance, 8.5f);
    m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);  // of Mtx_RotZ
    GeList_InitGlobals(g());
    // The return value of one slot's setup is the address handed to the next, so the slots must be
    // set up in ascending order.
    u32 at = kSpriteSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    // Frame memory holds old bytes: the through-mode z must be written, not left.
    for (u32 a = kSpriteSlotMemory; a < kSpriteSlotMemory + 0x1000; a += 4) m.poke<u32>(a, 0xA5A5A5A5);
    // The transformed quad takes its default orientation from the current view, so a test can
    // write cameraFacing through g_ViewState and have it used.
    g_Gfx->currentView = g_ViewState.addr;
  }
  GfxStateP gfx() { return g_Gfx.ptr(); }
  // Valid only while the same list stays current: draws() reads on from this address in whatever
  // list is current at that time.
  u32 mark() const { return ge_current_list()->writePtr; }

  // The draws appended since from.
  std::vector<Drawn> draws(u32 from) const {
    std::vector<Drawn> out;
    // These start at 0 on each call and carry over from word to word. A draw that relied on a
    // vertex type or address set before 'from' would therefore be reported with 0.
    u32 base = 0, vtype = 0, vaddr = 0;
    for (u32 w : words(ge_current_list(), from)) {
      switch (w >> 24) {
        // Address bits 24 to 27 travel in bits 16 to 19 of the word: 0x10090000 shifted left by 8
        // drops its command byte and leaves 0x09000000.
        case 0x10: base = (w << 8) & 0x0F000000; break;
        case 0x12: vtype = w & 0x00FFFFFF; break;
        // The base in force at this moment is merged in, so a base word only counts if it comes
        // before the address word.
        case 0x01: vaddr = base | (w & 0x00FFFFFF); break;
        // 0x04050004 decodes to primitive 5 with 4 vertices.
        case 0x04: out.push_back({vtype, vaddr, (w >> 16) & 7, w & 0xFFFF}); break;
        default: break;
      }
    }
    return out;
  }
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
  // Without any draw the caller gets an all-zero Drawn; with several it gets the first, and the
  // test is marked failed either way.
  Drawn only_draw(u32 from) const {
    const auto d = draws(from);
    EXPECT_EQ(d.size(), 1u);
    return d.empty() ? Drawn{} : d[0];
  }

  // Guest data for the arguments.
  u32 data_ = kScratchData;
  // Appends at data_, which only moves forward, so arguments built earlier in a test stay intact.
  // Rounding up to 16 keeps the next vector or matrix aligned even after a count of floats that is
  // not a multiple of four.
  Ptr<const f32> floats(std::initializer_list<f32> v) {
    const u32 at = data_;
    for (f32 x : v) m.poke<f32>(data_, x), data_ += 4;
    data_ = (data_ + 15) & ~15u;
    return Ptr<const f32>(at);
  }
  Vec4CP vecs(std::initializer_list<Vec4> v) {
    const u32 at = data_;
    for (const Vec4& x : v) m.poke<Vec4>(data_, x), data_ += 16;
    return Vec4CP(at);
  }
};

TEST_F(Sprites, RectTruncatesPositionsAndConvertsTextureCoordinates) {
  const u32 from = mark();
  // 65536 lies below the bound: its low 16 bits are 0. 3e9 lies above: 3e9 - 2^31 with bit 31.
  Sprite_DrawRect(g(), gfx(), floats({10.9f, 20.2f, -3.7f, 40.0f}), Vec4CP(0u), floats({65536.0f, 1.5f, 3e9f, 7.9f}));
  // Positions are cut toward zero: 10.9 becomes 10 and -3.7 becomes -3, where rounding down would
  // give -4.
  const Drawn d = only_draw(from);
  EXPECT_EQ(d.vtype, kVtxUvColourS16Through);
  EXPECT_EQ(d.prim, 6u);
  EXPECT_EQ(d.count, 2u);
  EXPECT_EQ(d.vertices % 16, 0u);
  const Ptr<VtxUvColourS16Through> v(d.vertices);
  EXPECT_EQ((std::vector<s32>{v[0].u, v[0].v, v[0].x, v[0].y, v[0].z}), (std::vector<s32>{0, 1, 10, 20, 0}));
  // 3000000000 - 2147483648 = 852516352, or 0x32D05E00. With bit 31 set and the upper half
  // dropped, 0x5E00 remains.
  EXPECT_EQ((std::vector<s32>{v[1].u, v[1].v, v[1].x, v[1].y, v[1].z}), (std::vector<s32>{0x5E00, 7, -3, 40, 0}));
  EXPECT_EQ(v[0].colour, kGrey);
  EXPECT_EQ(v[1].colour, kGrey);

  // A colour is packed; without a texture rectangle the coordinates are 0.
  const u32 second = mark();
  Sprite_DrawRect(g(), gfx(), floats({0, 0, 4, 4}), vecs({{1, 0, 0, 0.5f}}), Ptr<const f32>(0u));
  const Ptr<VtxUvColourS16Through> w(only_draw(second).vertices);
  // Alpha 0.5 × 255 = 127.5 is truncated to 0x7F, and red 1 gives 0xFF in the lowest byte.
  EXPECT_EQ(w[0].colour, 0x7F0000FFu);
  EXPECT_EQ((std::vector<s32>{w[0].u, w[0].v, w[1].u, w[1].v}), (std::vector<s32>{0, 0, 0, 0}));
}

TEST_F(Sprites, StripsAndFansWriteEveryPointInTheirFormat) {
  // The w of 9 must not turn up in any vertex, and the fractions on both sides of zero show the
  // direction of truncation.
  const Vec4CP points = vecs({{1.5f, -2.5f, 3, 9}, {100.9f, 50.1f, -4, 9}, {-7.9f, 0.2f, 5, 9}});
  const Vec4CP colours = vecs({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}});
  const Vec4CP uvs = vecs({{0.25f, 0.5f, 0, 0}, {70000.0f, 3.9f, 0, 0}, {12.0f, 99.0f, 0, 0}});
  const u32 packed[3] = {0xFF0000FF, 0xFF00FF00, 0x00FF0000};
  m.plant(k_SpriteFanUvBound, 50.0f);  // the fan's own bound: 99 becomes 49 with bit 31

  u32 from = mark();
  Draw_ColorLines3D(g(), gfx(), 3, points, colours);
  Drawn d = only_draw(from);
  EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxColourFloat3D, 2, 3}));
  const Ptr<VtxColourFloat3D> a(d.vertices);
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].colour, packed[i]) << i;
    EXPECT_EQ((std::vector<f32>{a[i].x, a[i].y, a[i].z}), (std::vector<f32>{points[i].x, points[i].y, points[i].z}));
  }

  from = mark();
  Draw_ColorLines2D(g(), gfx(), 3, points, Vec4CP(0u));
  d = only_draw(from);
  EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxColourS16Through, 2, 3}));
  const Ptr<VtxColourS16Through> b(d.vertices);
  // The points cut toward zero, shared by both 2-D routines below. Their z values 3, -4 and 5 are
  // not carried over: z is expected to be 0.
  const s32 xy[3][2] = {{1, -2}, {100, 50}, {-7, 0}};
  for (s32 i = 0; i < 3; ++i)
    EXPECT_EQ((std::vector<s32>{b[i].x, b[i].y, b[i].z, static_cast<s32>(b[i].colour == kGrey)}),
              (std::vector<s32>{xy[i][0], xy[i][1], 0, 1}))
        << i;

  from = mark();
  Draw_TexturedFan3D(g(), gfx(), 3, points, colours, uvs, 0xDEAD);
  d = only_draw(from);
  EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxUvColourFloat3D, 5, 3}));
  const Ptr<VtxUvColourFloat3D> c(d.vertices);
  // The colour test is folded in as 1 or 0 so that one assertion covers the vertex. The 3-D fan
  // stores float coordinates, so 70000 stays whole despite the planted bound of 50.
  for (s32 i = 0; i < 3; ++i)
    EXPECT_EQ((std::vector<f32>{c[i].u, c[i].v, c[i].x, c[i].z, static_cast<f32>(c[i].colour == packed[i])}),
              (std::vector<f32>{uvs[i].x, uvs[i].y, points[i].x, points[i].z, 1}))
        << i;
  from = mark();
  Draw_TexturedFan3D(g(), gfx(), 1, points, colours, Vec4CP(0u), 0);
  const Ptr<VtxUvColourFloat3D> c0(only_draw(from).vertices);
  EXPECT_EQ((std::vector<f32>{c0[0].u, c0[0].v}), (std::vector<f32>{0, 0}));

  from = mark();
  Sprite_DrawFan2D(g(), gfx(), 3, points, colours, uvs);
  d = only_draw(from);
  EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxUvColourS16Through, 5, 3}));
  const Ptr<VtxUvColourS16Through> e(d.vertices);
  // 70000 is above the bound of 50: 69950 keeps its low 16 bits (4414).
  const s32 uv[3][2] = {{0, 0}, {4414, 3}, {12, 49}};
  for (s32 i = 0; i < 3; ++i)
    EXPECT_EQ((std::vector<s32>{e[i].u, e[i].v, e[i].x, e[i].y, e[i].z, static_cast<s32>(e[i].colour == packed[i])}),
              (std::vector<s32>{uv[i][0], uv[i][1], xy[i][0], xy[i][1], 0, 1}))
        << i;
}

TEST_F(Sprites, NothingIsDrawnForAnEmptyCount) {
  const Vec4CP points = vecs({{1, 2, 3, 4}});
  const Ptr<const f32> rect = floats({0, 0, 64, 32}), uv = floats({0, 0, 1, 1});
  const u32 from = mark();
  // Negative counts matter as well as 0: taken as unsigned, -1 would ask for an enormous vertex
  // block.
  for (s32 count : {0, -1, -100000}) {
    Draw_ColorLines3D(g(), gfx(), count, points, Vec4CP(0u));
    Draw_ColorLines2D(g(), gfx(), count, points, Vec4CP(0u));
    Draw_TexturedFan3D(g(), gfx(), count, points, Vec4CP(0u), Vec4CP(0u), 0);
    Sprite_DrawFan2D(g(), gfx(), count, points, Vec4CP(0u), Vec4CP(0u));
    Sprite_DrawRectStrips(g(), gfx(), rect, Vec4CP(0u), uv, count);
  }
  EXPECT_EQ(mark(), from);
  // An unmoved write pointer could also mean that words were refused for lack of room; a drop
  // count of 0 rules that out.
  EXPECT_EQ(g_GeListOverflowLog->dropped, 0u);
}

TEST_F(Sprites, RotatedRectTurnsAboutItsCentre) {
  const Ptr<const f32> rect = floats({0, 0, 10, 20}), uv = floats({1, 2, 3, 4});
  struct Case {
    f32 angle;
    f32 p[4][2];
  } cases[] = {
      {0.0f, {{10, 0}, {0, 0}, {0, 20}, {10, 20}}},
      // A quarter turn: the 10 × 20 rectangle becomes 20 × 10 about the same centre.
      {std::numbers::pi_v<f32> / 2, {{15, 15}, {15, 5}, {-5, 5}, {-5, 15}}},
  };
  // The centre is (5, 10). For the quarter turn, corner (10, 0) lies at offset (5, -10), which
  // turns to (10, 5) and lands on (15, 15).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const u32 from = mark();
    Sprite_DrawRotated(g(), gfx(), rect, Vec4CP(0u), uv, c.angle);
    const Drawn d = only_draw(from);
    EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxUvColourFloatThrough, 5, 4}));
    const Ptr<VtxUvColourFloatThrough> v(d.vertices);
    const s32 uvs[4][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}};
    for (s32 i = 0; i < 4; ++i) {
      // A tolerance is needed because the float cosine of a quarter turn is not exactly 0. The
      // texture coordinates, z and colour do not pass through the rotation and are compared
      // exactly.
      EXPECT_NEAR(v[i].x, c.p[i][0], 1e-5f) << i;
      EXPECT_NEAR(v[i].y, c.p[i][1], 1e-5f) << i;
      EXPECT_EQ((std::vector<s32>{v[i].u, v[i].v}), (std::vector<s32>{uvs[i][0], uvs[i][1]})) << i;
      EXPECT_EQ(v[i].z, 0.0f);
      EXPECT_EQ(v[i].colour, kGrey);
    }
  }
}

TEST_F(Sprites, StripsSliceTheRectangleAndItsTexture) {
  const Ptr<const f32> rect = floats({0, 10, 64, 30});
  for (bool textured : {true, false}) {
    SCOPED_TRACE(textured);
    const u32 from = mark();
    Sprite_DrawRectStrips(g(), gfx(), rect, Vec4CP(0u), textured ? floats({0, 5, 128, 7}) : Ptr<const f32>(0u), 4);
    const auto d = draws(from);
    // ASSERT, since the loop below indexes four draws.
    ASSERT_EQ(d.size(), 4u);
    for (s32 k = 0; k < 4; ++k) {
      const Ptr<VtxUvColourS16Through> v(d[static_cast<size_t>(k)].vertices);
      // Only x and u are divided; each strip keeps the full height and the full v range. Strip 2
      // covers x 32 to 48 and u 64 to 96.
      EXPECT_EQ((std::vector<s32>{v[0].x, v[0].y, v[1].x, v[1].y}), (std::vector<s32>{16 * k, 10, 16 * k + 16, 30}));
      const std::vector<s32> uv = textured ? std::vector<s32>{32 * k, 5, 32 * k + 32, 7} : std::vector<s32>{0, 0, 0, 0};
      EXPECT_EQ((std::vector<s32>{v[0].u, v[0].v, v[1].u, v[1].v}), uv) << "strip " << k;
    }
  }
}

// The quad stands around its centre (w is not read): turned by the orientation, then moved there.
TEST_F(Sprites, TransformedQuadStandsAroundItsCentreTurnedByTheOrientationAndRestoresTheColour) {
  *g_FrameBaseColor = 0x40302010;
  const Ptr<const f32> rect = floats({1, 2, 3, 4});
  // With an orientation: scaled by 2 and 3 and moved by (10, 20, 30) (the corners' w is 1).
  Mtx orient{};
  // Translation sits in row 3. The rectangle's coordinates enter negated, so the first corner is
  // (-1, -4): x = -1 × 2 + 10 = 8 and y = -4 × 3 + 20 = 8.
  orient.m[0][0] = 2, orient.m[1][1] = 3, orient.m[2][2] = 1, orient.m[3][3] = 1;
  orient.m[3][0] = 10, orient.m[3][1] = 20, orient.m[3][2] = 30;
  m.poke<Mtx>(data_, orient);
  const MtxCP orientation(data_);
  data_ += 64;
  // Without one: the view's camera-facing matrix (here the identity).
  Mtx identity{};
  for (s32 i = 0; i < 4; ++i) identity.m[i][i] = 1;
  g_ViewState->cameraFacing = identity;

  // The second case fixes the order of steps: the centre is added after the orientation, giving 8
  // - 100 = -92. Added before it, x would be (-1 - 100) × 2 + 10 = -192. The third case has
  // neither orientation nor texture rectangle and expects the full 0 to 1 texture range.
  struct Case {
    MtxCP orientation;
    Ptr<const f32> uv;
    Vec4 centre;
    f32 p[4][3];
    f32 t[4][2];
  } cases[] = {
      {orientation,
       floats({0.25f, 0.5f, 0.75f, 1.0f}),
       {0, 0, 0, 0},
       {{8, 8, 30}, {4, 8, 30}, {4, 14, 30}, {8, 14, 30}},
       {{0.75f, 1}, {0.25f, 1}, {0.25f, 0.5f}, {0.75f, 0.5f}}},
      {orientation,
       floats({0.25f, 0.5f, 0.75f, 1.0f}),
       {-100, 200, 0.5f, 7},
       {{-92, 208, 30.5f}, {-96, 208, 30.5f}, {-96, 214, 30.5f}, {-92, 214, 30.5f}},
       {{0.75f, 1}, {0.25f, 1}, {0.25f, 0.5f}, {0.75f, 0.5f}}},
      {MtxCP(0u),
       Ptr<const f32>(0u),
       {40, -50, -60, 1},
       {{39, -54, -60}, {37, -54, -60}, {37, -52, -60}, {39, -52, -60}},
       {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation.addr());
    SCOPED_TRACE(c.centre.x);
    const u32 from = mark();
    Sprite_DrawTransformed(g(), gfx(), vecs({c.centre}), rect, vecs({{0, 0, 1, 1}}), 99.0f, 0.0f, c.uv, c.orientation);
    // The colour, the draw, the frame's base colour.
    std::vector<u32> sequence;
    for (u32 w : words(ge_current_list(), from))
      if (w >> 24 == 0x55 || w >> 24 == 0x58 || w >> 24 == 0x04) sequence.push_back(w);
    // This vertex format carries no colour, so the quad's blue is set as list state, with alpha in
    // a word of its own. Without the last two words, later draws that have no vertex colour would
    // come out blue. They split 0x40302010 into 0x302010 and 0x40.
    EXPECT_EQ(sequence, (std::vector<u32>{0x55FF0000, 0x580000FF, 0x04050004, 0x55302010, 0x58000040}));
    const Drawn d = only_draw(from);
    EXPECT_EQ((std::vector<u32>{d.vtype, d.prim, d.count}), (std::vector<u32>{kVtxUvFloat3D, 5, 4}));
    const Ptr<VtxUvFloat3D> v(d.vertices);
    for (s32 i = 0; i < 4; ++i)
      EXPECT_EQ((std::vector<f32>{v[i].x, v[i].y, v[i].z, v[i].u, v[i].v}),
                (std::vector<f32>{c.p[i][0], c.p[i][1], c.p[i][2], c.t[i][0], c.t[i][1]}))
          << i;
  }
}

TEST_F(Sprites, TextMeasures) {
  m.poke<char>(kScratchData, 0);
  EXPECT_EQ(Draw_TextAsciiWidth(g(), gfx(), Ptr<const char>(kScratchData), 0), 0);
  const char* text = "Hello";
  // Six bytes, so the terminator is copied too.
  for (u32 i = 0; i < 6; ++i) m.poke<char>(kScratchData + i, text[i]);
  EXPECT_EQ(Draw_TextAsciiWidth(g(), gfx(), Ptr<const char>(kScratchData), 7), 42);  // 5 × 8.5, truncated
  EXPECT_EQ(Draw_TextAsciiHeight(g()), 16);
}

// A red rectangle and a white rectangle turned by an eighth of a turn, drawn by the GE.
TEST_F(Sprites, TheGeFillsTheRectangleAndTheRotatedSprite) {
  m.use_software_ge();
  const GeListP list = ge_current_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  Sprite_DrawRect(g(), gfx(), floats({100, 50, 140, 80}), vecs({{1, 0, 0, 1}}), Ptr<const f32>(0u));
  // 40 × 20 about (220, 110).
  Sprite_DrawRotated(g(), gfx(), floats({200, 100, 240, 120}), vecs({{1, 1, 1, 1}}), Ptr<const f32>(0u),
                     std::numbers::pi_v<f32> / 4);
  // The finish must be appended before the run, and the run begins at the list's start so that it
  // includes the draw buffer setup.
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(list->start);

  // The mask drops the top bit of the 16-bit pixel and leaves five bits per channel, red lowest.
  const auto at = [&](s32 x, s32 y) { return m.pixel16(kSpriteVram, x, y) & 0x7FFF; };
  constexpr u16 red = 0x001F, white = 0x7FFF;
  for (auto [x, y] : {std::pair{100, 50}, {139, 79}, {120, 65}}) EXPECT_EQ(at(x, y), red) << x << "," << y;
  // The right and bottom edges are exclusive: column 139 and row 79 are filled, column 140 and row
  // 80 are not.
  for (auto [x, y] : {std::pair{99, 60}, {140, 60}, {120, 49}, {120, 80}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
  // The centre and points beyond the unturned rectangle that the turn brings in; two of the
  // unturned corners and a point mirrored from one inside fall outside.
  for (auto [x, y] : {std::pair{220, 110}, {230, 124}, {210, 96}, {201, 101}})
    EXPECT_EQ(at(x, y), white) << x << "," << y;
  // Along the turned axes the half sizes are 20 and 10. Point (210, 124) has offset (-10, 14),
  // which is about 2.8 along the long axis but 17 along the short one, so it is outside. Its
  // mirror image (230, 124) measures 17 and 2.8 and is inside.
  for (auto [x, y] : {std::pair{239, 101}, {201, 119}, {210, 124}}) EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

TEST(SpriteRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(GeSprite_DrawArray), FUNCTION_AT(Draw_ColorLines3D), FUNCTION_AT(Draw_ColorLines2D),
                       FUNCTION_AT(Draw_TexturedFan3D), FUNCTION_AT(Sprite_DrawFan2D),
                       FUNCTION_AT(Sprite_DrawTransformed), FUNCTION_AT(Sprite_DrawRect),
                       FUNCTION_AT(Sprite_DrawRotated), FUNCTION_AT(Sprite_DrawRectStrips),
                       FUNCTION_AT(Draw_TextAsciiWidth), FUNCTION_AT(Draw_TextAsciiHeight)});
  // The last number is the size in bytes, 4 for one f32. k_RadiansPerQuarter is planted above but
  // absent here, as it belongs to Mtx_RotZ.
  expect_data_at({{0x08a4c438, "k_SpriteFanUvBound", 4},
                  {0x08a4c43c, "k_SpriteTransformedUnit", 4},
                  {0x08a4c440, "k_SpriteRectUvBound", 4},
                  {0x08a4c444, "k_SpriteRotatedUvBound", 4},
                  {0x08a4c448, "k_SpriteHalf", 4},
                  {0x08a4c474, "k_TextAsciiAdvance", 4}});
}

}  // namespace
