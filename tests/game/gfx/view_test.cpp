// The view: defaults, the update from the camera, projections and planes per pass kind, the
// visibility tests, the work area and its draw records, the lights and the deferred draws.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "game/gfx/view/view.h"
#include "game/world/world_helpers.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr f32 kPi = std::numbers::pi_v<f32>;
// Guest address of the work area given to View_SetScreenSize. With 0x10000 bytes the area splits
// at 0x09108000: spans A and the draw records come from the lower half, spans B from the upper.
constexpr u32 kWork = 0x09100000;

// Base fixture for the view tests. It plants round numbers for the game's constants, so that the
// expected values below can be worked out by hand, and leaves a view with defaults and an empty
// display list. A test that plants another value, such as k_ViewPlaneUnit, has to put it back
// before it relies on the old one again.
class View : public GfxTest {
 protected:
  // The constants and tables go in before View_InitDefaults runs as the last step, because the
  // defaults come from them: the planted far of 1000 is what the defaults test expects as
  // drawDistance.
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_ColorPackScale, 255.0f);
    m.plant(k_ViewUnit, 1.0f);
    m.plant(k_LookAtWeight, 1.0f);
    m.plant(k_ViewDefaultFovy, kPi / 2);
    m.plant(k_ViewDefaultAspect, 1.0f);
    m.plant(k_ViewDefaultFar, 1000.0f);
    m.plant(k_ViewDefaultFarLayer, 500.0f);
    m.plant(k_ViewFacingW, 1.0f);
    m.plant(k_ViewDefaultNear, 1.0f);
    m.plant(k_ViewBiasNear, 4.0f);
    m.plant(k_ViewFarLayerOffset, 300.0f);
    m.plant(k_ViewFarLimit, 2000.0f);
    m.plant(k_ViewTightNear, 1.0f);
    m.plant(k_ViewTightFar, 10.0f);
    m.plant(k_ViewRescaleX, 3.0f);
    m.plant(k_ViewRescaleY, 5.0f);
    m.plant(k_ViewRescaleDivisor, 2.0f);
    m.plant(k_ViewHugeRadius, 1e6f);
    m.plant(k_ViewPlaneUnit, 1.0f);
    m.plant(k_ViewDrawFadeScale, 200.0f);
    m.plant(k_LightDimScaleA, 0.5f);
    m.plant(k_LightDimScaleB, 0.25f);
    // Per-kind {near, far}: kind 0 uses the default marker.
    const f32 table[5][2] = {{1, 1000}, {5, 100}, {2, 50}, {1, 3000}, {10, 410}};
    // The table is flat in guest memory: kind k has its near at index 2k and its far at 2k + 1, so
    // kind 4 fills entries 8 and 9 with 10 and 410.
    for (s32 k = 0; k < 5; ++k) {
      *g_ViewKindDistances[2 * k] = table[k][0];
      *g_ViewKindDistances[2 * k + 1] = table[k][1];
    }
    // Jump table of GeList_LightColor, guest code addresses indexed by the component argument.
    // Entries 0 and 5 hold the same address, which agrees with LightCommands, where components 0
    // and 5 both emit nothing.
    const u32 cases[7] = {0x089f05a4, 0x089f0514, 0x089f052c, 0x089f055c, 0x089f0544, 0x089f05a4, 0x089f0584};
    for (u32 i = 0; i < 7; ++i) m.poke<u32>(g_LightColorCases.addr + 4 * i, cases[i]);
    *g_gfxBufferIndex = 0;
    *g_gfxCtxSlot = 0;
    const GeListP list = ge_current_list();
    GeList_ResetContext(g(), list);
    GeList_Init(g(), list, kListBuffer, 0x10000);
    View_InitDefaults(g(), view());
  }
  ViewStateP view() { return g_ViewState.ptr(); }
  GfxStateP gfx() { return g_Gfx.ptr(); }
  // Runs the call and returns the command words it added to the current list, found by comparing
  // the write pointer before and after. An unmoved pointer gives an empty vector without going
  // through words().
  std::vector<u32> appended(const std::function<void()>& call) {
    const u32 from = ge_current_list()->writePtr;
    call();
    return from == ge_current_list()->writePtr ? std::vector<u32>{} : words(ge_current_list(), from);
  }
  // Places a vector in guest memory and returns its guest pointer, as the functions under test
  // take guest addresses. A second call with the same address overwrites the first vector, so
  // vectors needed together must be at least 16 bytes apart.
  Vec4CP vec(u32 at, Vec4 v) {
    m.poke<Vec4>(at, v);
    return Vec4CP(at);
  }
};

void expect_matrix(const Mtx& a, const f32 (&b)[4][4], f32 tol = 1e-5f) {
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b[r][c], tol) << "row " << r << " column " << c;
}

TEST_F(View, DefaultsAndTheUpdateFromTheCamera) {
  EXPECT_EQ(view()->target.z, 1.0f);
  EXPECT_EQ(view()->up.y, 1.0f);
  EXPECT_EQ(view()->drawDistance, 1000.0f);
  // Eye and target differ by (0, 0, 10), so forward must come out with length 1 as (0, 0, 1); an
  // unnormalised difference would give z = 10.
  view()->eye = Vec4{1, 2, 3, 0};
  view()->target = Vec4{1, 2, 13, 0};
  View_UpdateFromCamera(g(), view(), 1);
  EXPECT_NEAR(view()->forward.z, 1.0f, 1e-6f);
  EXPECT_NEAR(view()->forward.x, 0.0f, 1e-6f);
  // The camera-facing matrix undoes the view's rotation and carries no translation.
  GuestFrame frame(g());
  const MtxP product = frame.alloc<Mtx>();
  // For a pure rotation the inverse is the transpose, so the upper 3x3 of this product must be the
  // identity. The fourth row is checked on cameraFacing itself, since the product would also carry
  // the view's translation.
  Mtx_Mul(g(), product, view().at(&ViewState::cameraFacing), view().at(&ViewState::viewMatrix));
  const Mtx& facing = view()->cameraFacing;
  EXPECT_EQ(facing.m[3][0], 0.0f);
  EXPECT_EQ(facing.m[3][2], 0.0f);
  EXPECT_EQ(facing.m[3][3], 1.0f);
  for (s32 r = 0; r < 3; ++r)
    for (s32 c = 0; c < 3; ++c) EXPECT_NEAR(product->m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
  EXPECT_EQ(view()->kind, 1);
}

TEST_F(View, PerspectiveAndIdentityPlanes) {
  GuestFrame frame(g());
  const MtxP p = frame.alloc<Mtx>();
  Mtx_Perspective(g(), p, kPi / 2, 1.0f, 1.0f, 3.0f);
  // With a field of view of 90 degrees and aspect 1, the x and y scales are 1 / tan(45 degrees) =
  // 1. For near 1 and far 3 the depth terms are (1 + 3) / (1 - 3) = -2 and 2 * 1 * 3 / (1 - 3) =
  // -3.
  expect_matrix(*p, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -1}, {0, 0, -3, 0}});

  Mtx_Identity(g(), p);
  const Vec4P planes = frame.alloc<Vec4>(6), abs = frame.alloc<Vec4>(6);
  View_PlanesFromMatrix(g(), planes, abs, p, 0.0f);
  // Planes come in pairs for x, y and z, with the upper bound first, and a point is inside when
  // the plane's value is not negative. Plane 0 is 1 - x, so x = 0.5 gives 0.5 and x = 1.5 gives
  // -0.5. The second output holds the absolute normals with w set to 0, whatever the plane's own w
  // is.
  const f32 expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
  for (s32 i = 0; i < 6; ++i) {
    const Vec4 v = planes[i], a = abs[i];
    EXPECT_EQ((std::vector<f32>{v.x, v.y, v.z, v.w}),
              (std::vector<f32>{expected[i][0], expected[i][1], expected[i][2], expected[i][3]}));
    EXPECT_EQ((std::vector<f32>{a.x, a.y, a.z, a.w}),
              (std::vector<f32>{std::fabs(expected[i][0]), std::fabs(expected[i][1]), std::fabs(expected[i][2]), 0}));
  }
  // Scaled planes come out normalised and times |unit|.
  m.plant(k_ViewPlaneUnit, -2.0f);
  // Plane 0 is now (-1, 0, 0, 4). Its normal already has length 1, so the unit of -2 scales it by
  // 2 to (-2, 0, 0, 8); using the sign as well would turn the plane round.
  p->m[3][3] = 4.0f;
  // The absolute normals are an optional output: a null pointer leaves them out and the planes are
  // still written.
  View_PlanesFromMatrix(g(), planes, Vec4P(0), p, 0.0f);
  EXPECT_NEAR(planes[0].x, -2.0f, 1e-6f);
  EXPECT_NEAR(planes[0].w, 8.0f, 1e-6f);

  // A sphere touching plane 0 from outside (d = -r) is kept, and crosses nothing at equality.
  m.plant(k_ViewPlaneUnit, 1.0f);
  Mtx_Identity(g(), p);
  View_PlanesFromMatrix(g(), planes, abs, p, 0.0f);
  // Bit i of the mask says that the sphere crosses plane i; -1 says that it lies wholly outside
  // one. At x = 1.5 the distance to plane 0 is -0.5: radius 0.6 crosses and sets bit 0, radius 0.4
  // is outside, radius 0.5 only touches and gives 0. At y = -1 the distance to plane 3 is 0, which
  // sets bit 3, or 8.
  struct Case {
    Vec4 c;
    f32 r;
    s32 mask;
  } cases[] = {{{0, 0, 0, 0}, 0.5f, 0},     {{1.5f, 0, 0, 0}, 0.5f, 0}, {{1.5f, 0, 0, 0}, 0.6f, 1},
               {{1.5f, 0, 0, 0}, 0.4f, -1}, {{2.0f, 0, 0, 0}, 1.0f, 0}, {{0, -1, 0, 0}, 0.5f, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c.x + c.c.y);
    EXPECT_EQ(View_SphereClipMask(g(), vec(kScratchData, c.c), c.r, planes), c.mask);
  }
}

TEST_F(View, SetupProjectionFollowsTheKindTable) {
  // baseDistance is added to both ends of the kind's range, so kind 0 with {1, 1000} gives 101 and
  // 1100. It also shifts the far layer, 300 + 100 = 400.
  view()->baseDistance = 100.0f;
  // An identity view matrix keeps the clip planes in camera space, where the view looks down -z;
  // the slice checks at the end rely on this.
  Mtx_Identity(g(), view().at(&ViewState::viewMatrix));
  // Marker values in the four slice plane sets. They must survive the setups for kinds 0, 1 and 3,
  // which shows that those kinds leave the slices alone.
  for (s32 i = 0; i < 4; ++i) view()->clipPlanes[4 + i][0] = Vec4{7, 7, 7, 7};
  // Bias mode moves kind 0's near from 1 to the planted 4, hence 104, while kind 1 keeps its own 5
  // and gives 105. The draw distance follows far up to the planted limit: kind 3 has far 3100 but
  // draws to 2000.
  struct Case {
    s32 kind, bias;
    f32 near, far, draw;
  } cases[] = {{0, 0, 101, 1100, 1100}, {0, 1, 104, 1100, 1100}, {1, 1, 105, 200, 200}, {3, 0, 101, 3100, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.bias);
    *g_DepthBiasMode = c.bias;
    View_SetupProjection(g(), view(), c.kind);
    EXPECT_EQ(view()->near, c.near);
    EXPECT_EQ(view()->far, c.far);
    EXPECT_EQ(view()->farLayer, 400.0f);
    EXPECT_EQ(view()->drawDistance, c.draw);
    EXPECT_EQ(view()->kind, c.kind);
    EXPECT_EQ(view()->clipPlanes[4][0].x, 7.0f);  // slices only for kind 4
    // Projection 0 is the perspective of the kind's range; 2 is 1 rescaled; 3 the short range.
    const Mtx* p = view()->projections;
    EXPECT_NEAR(p[0].m[2][2], (c.near + c.far) / (c.near - c.far), 1e-5f);
    // The tight range of projection 1 moves both ends inwards by the planted 1 and 10. For kind 0
    // without bias, 101 to 1100 becomes 102 to 1090.
    const f32 n1 = c.near + 1, f1 = c.far - 10;
    EXPECT_NEAR(p[1].m[3][2], 2 * n1 * f1 / (n1 - f1), 1e-2f);
    EXPECT_NEAR(p[2].m[0][0], p[1].m[0][0] * 3 / 2, 1e-6f);
    EXPECT_NEAR(p[2].m[1][1], p[1].m[1][1] * 5 / 2, 1e-6f);
    EXPECT_NEAR(p[3].m[2][2], (1 + c.draw) / (1 - c.draw), 1e-5f);
  }
  *g_DepthBiasMode = 0;
  View_SetupProjection(g(), view(), 4);
  // Four slices of (110, 510): the first slice's near plane at z = -110, the last one's far at -510.
  EXPECT_NEAR(view()->clipPlanes[4][5].w / -view()->clipPlanes[4][5].z, -110.0f, 1e-2f);
  // Plane 5 is a slice's near and plane 4 its far. Dividing w by z cancels the scale left by
  // normalising, so the quotient is the distance itself, with the sign set by the side the plane
  // faces.
  EXPECT_NEAR(view()->clipPlanes[7][4].w / view()->clipPlanes[7][4].z, 510.0f, 0.5f);
  // The range of 400 is cut into four equal slices of 100, so the second starts at 110 + 100 =
  // 210.
  EXPECT_NEAR(view()->clipPlanes[5][5].w / -view()->clipPlanes[5][5].z, -210.0f, 1e-1f);
}

TEST_F(View, FadeByDistanceAndTheBox) {
  View_UpdateFromCamera(g(), view(), 0);  // looks down +z from the origin, far 1000
  // Result 0 means fully in view, 1 crossing a limit and 2 out of view. With the far limit at
  // 1000, radius 5 at z = 1004 still reaches back to 999 and gives 1. Radius 2e6 is above the
  // planted huge radius of 1e6 and gives 0, although such a sphere reaches past the limits on all
  // sides.
  struct Case {
    Vec4 c;
    f32 r;
    s32 result;
  } cases[] = {{{0, 0, 50, 0}, 1, 0},  {{0, 0, 50, 0}, 2e6f, 0}, {{0, 0, 1200, 0}, 10, 2},
               {{0, 0, -50, 0}, 1, 2}, {{0, 0, 1000, 0}, 5, 1},  {{0, 0, 1004, 0}, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c.z);
    EXPECT_EQ(View_FadeByDistance(g(), view(), vec(kScratchData, c.c), c.r), c.result);
  }
  vec(kScratchData, Vec4{0, 0, 1005, 0});
  // The record keeps its position at the start and its radius at byte 20. The nearest point of the
  // sphere is at 1005 - 1 = 1004, past the far limit, hence 2.
  m.poke<f32>(kScratchData + 20, 1.0f);
  EXPECT_EQ(View_ClassifyRecord(g(), Ptr<const u8>(kScratchData), view()), 2);  // (0, 0, 1005) radius 1

  const u32 boxAt = kScratchData + 0x100, sphereAt = kScratchData + 0x200, posAt = kScratchData + 0x300,
            radiusAt = kScratchData + 0x400;
  // Centre (10, 20, 30) and half size 5, so x runs from 5 to 15 and z from 25 to 35. The 1 lands
  // at byte 20 and switches the test on.
  m.poke<ViewBox>(boxAt, ViewBox{10, 20, 30, {}, 1, {}, 5});
  // The sphere is passed as two guest pointers, to its position and to its radius. The loop can
  // therefore move it by rewriting posAt alone.
  m.poke<u32>(sphereAt, posAt);
  m.poke<u32>(sphereAt + 4, radiusAt);
  m.poke<f32>(radiusAt, 1.0f);
  // 17 means wholly inside, 1 crossing and 2 outside, for radius 1. Touching counts as crossing
  // from both sides: x = 14 reaches exactly 15, and x = 4 reaches exactly 5. At 13.9 the sphere
  // ends at 14.9 and is inside; at 3.9 it ends at 4.9 and is outside.
  struct BoxCase {
    Vec4 c;
    s32 result;
  } boxes[] = {{{10, 20, 30, 0}, 17}, {{14, 20, 30, 0}, 1},    {{13.9f, 20, 30, 0}, 17}, {{3.9f, 20, 30, 0}, 2},
               {{4, 20, 30, 0}, 1},   {{10, 20, 36.5f, 0}, 2}, {{10, 20, 35.5f, 0}, 1}};
  for (const BoxCase& b : boxes) {
    SCOPED_TRACE(b.c.x + b.c.z);
    m.poke<Vec4>(posAt, b.c);
    EXPECT_EQ(View_ClassifySphereInBox(g(), Ptr<const ViewBox>(boxAt), Ptr<const ViewSphereRef>(sphereAt)), b.result);
  }
  // With the byte at 20 cleared the box is not tested at all, so a sphere far outside it still
  // reports 17.
  m.poke<u8>(boxAt + 20, 0);
  m.poke<Vec4>(posAt, Vec4{1000, 0, 0, 0});
  EXPECT_EQ(View_ClassifySphereInBox(g(), Ptr<const ViewBox>(boxAt), Ptr<const ViewSphereRef>(sphereAt)), 17);
}

TEST_F(View, WorkAreaSpansAndDrawRecords) {
  EXPECT_EQ(View_SetScreenSize(g(), gfx(), kWork, 0x10000), kWork + 0x10000);
  View_ResetFrame(g(), gfx());
  View_SetAltCentre(g(), gfx());
  EXPECT_EQ(View_AllocSpanB(g(), gfx(), 0x100), kWork + 0x8000);
  EXPECT_EQ(View_AllocSpanB(g(), gfx(), 0x100), kWork + 0x8100);
  const Vec4CP pos = vec(kScratchData, Vec4{1, 2, 3, 4});
  // A draw record takes 64 bytes from span A and goes to the head of its list. The list number -1
  // is out of range just like 9 below, so all three records share list 2 and chain c, b, a.
  const ModelDrawRecordP a = View_AllocRect(g(), gfx(), pos, 5.0f, -1);
  const ModelDrawRecordP b = View_AllocRect(g(), gfx(), pos, 6.0f, 2);
  const ModelDrawRecordP c = View_AllocRect(g(), gfx(), pos, 7.0f, 9);  // outside 0..4: list 2
  EXPECT_EQ(a.addr(), kWork);
  EXPECT_EQ(b.addr(), kWork + 64);
  EXPECT_EQ(g_Gfx->drawRecordLists[2], c.addr());
  EXPECT_EQ(c->next, b.addr());
  EXPECT_EQ(b->next, a.addr());
  EXPECT_EQ(a->next, 0u);
  EXPECT_EQ(a->position.w, 4.0f);
  EXPECT_EQ(b->radius, 6.0f);
  // Span A is the lower half: a reservation past it is refused and the half keeps its end.
  EXPECT_EQ(View_AllocSpanA(g(), gfx(), 0x8000 - 3 * 64), kWork + 3 * 64);
  EXPECT_EQ(View_AllocSpanA(g(), gfx(), 1), 0u);
  // A record that finds no room must not be linked either: list 3 keeps its null head.
  EXPECT_EQ(View_AllocRect(g(), gfx(), pos, 1.0f, 3).addr(), 0u);
  EXPECT_EQ(g_Gfx->drawRecordLists[3], 0u);
  EXPECT_EQ(View_AllocSpanB(g(), gfx(), 0x8000), 0u);
  // The reset empties the lists and rewinds span A to the start of the work area, so record
  // pointers from before it must not be used afterwards.
  View_ResetFrame(g(), gfx());
  EXPECT_EQ(g_Gfx->drawRecordLists[2], 0u);
  EXPECT_EQ(View_AllocSpanA(g(), gfx(), 16), kWork);
}

TEST_F(View, LightCommands) {
  const GeListP list = ge_current_list();
  const u32 c = 0x44332211;
  // Components 1, 2 and 4 each send one command, 3 sends the first two and 6 the last two; 0, 5, 7
  // and -1 send nothing. The command byte replaces the top byte of the colour, so 0x44332211 for
  // light 1 becomes 0x92332211.
  struct Case {
    s32 component;
    std::vector<u32> words;
  } cases[] = {{0, {}},
               {1, {0x92332211}},
               {2, {0x93332211}},
               {3, {0x92332211, 0x93332211}},
               {4, {0x94332211}},
               {5, {}},
               {6, {0x93332211, 0x94332211}},
               {7, {}},
               {-1, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.component);
    EXPECT_EQ(appended([&] { GeList_LightColor(g(), list, 1, k.component, c); }), k.words);
  }
  const Vec4CP p = vec(kScratchData, Vec4{1.0f, 2.0f, 3.0f, 0.0f});
  // The position commands start at 0x63 and step by 3 for each light, so light 2 starts at 0x69. A
  // float keeps its upper 24 bits: 1.0f is 0x3F800000 and is sent as 0x633F8000. The type command
  // is 0x5F plus the light number, with the type in its second byte.
  EXPECT_EQ(appended([&] { GeList_Light(g(), list, 0, 0, 2, p); }),
            (std::vector<u32>{0x63000000 | f24(1.0f), 0x64000000 | f24(2.0f), 0x65000000 | f24(3.0f), 0x5F000000}));
  EXPECT_EQ(appended([&] { GeList_Light(g(), list, 2, 1, 8, p); }),
            (std::vector<u32>{0x69000000 | f24(1.0f), 0x6A000000 | f24(2.0f), 0x6B000000 | f24(3.0f), 0x61000102}));
  // Byte offset 8 is entry 2 of the jump table. The dispatch must read the table from guest memory
  // when called, so the changed entry makes component 2 stop with the unknown target.
  m.poke<u32>(g_LightColorCases.addr + 8, 0x12345678);
  EXPECT_DEATH(GeList_LightColor(g(), list, 0, 2, c), "UNKNOWN INDIRECT TARGET 12345678 from 089f04c4");
}

// Fixture for Gfx_SetupFrameView over the deferred records. The record drawer, the light colours
// and the material are faked, so a test sees which records are drawn and which colours are set
// between them.
class DeferredDraws : public View {
 protected:
  void SetUp() override {
    View::SetUp();
    View_SetScreenSize(g(), gfx(), kWork, 0x10000);
    View_ResetFrame(g(), gfx());
    g_Gfx->currentView = g_ViewState.addr;
    // The four colours differ in their low byte so that the trace can tell them apart: AA is the
    // normal colour and CC its dim counterpart.
    g_Gfx->mainLight = GfxLight{{0, 0, 1, 0}, 0x7F0000AA, 0x7F0000BB, 0x7F0000CC, 0x7F0000DD};
    colours = &m.fake(GeList_LightColor);
    drawn = &m.fake(Gfx_DrawDeferredRecord, [](Game, GfxStateP, ModelDrawRecordP) { return 1; });
    m.fake(Gfx_ApplyMaterial);
  }
  ModelDrawRecordP record(u16 flags) {
    const ModelDrawRecordP r = View_AllocRect(g(), gfx(), vec(kScratchData, Vec4{}), 1.0f, 2);
    r->flags = flags;
    return r;
  }
  // The main light's colour pairs sent between draws: 'd' dim, 'n' normal, '*' a draw.
  std::string trace_of_list_2(s32 effectPass) {
    colours->calls.clear();
    drawn->calls.clear();
    std::string t;
    m.trace.clear();
    Gfx_SetupFrameView(g(), gfx(), 2, effectPass);
    size_t ci = 0;
    for (const std::string& name : m.trace) {
      if (name == "Gfx_DrawDeferredRecord") {
        t += '*';
      } else if (name == "GeList_LightColor") {
        const auto [list, n, comp, colour] = (*colours)[ci++];
        if (n == 0 && comp == 2) t += colour == 0x7F0000CC ? 'd' : colour == 0x7F0000AA ? 'n' : '?';
      }
    }
    return t;
  }
  FakeCalls<GeListP, s32, s32, u32>* colours = nullptr;
  FakeCalls<GfxStateP, ModelDrawRecordP>* drawn = nullptr;
};

TEST_F(DeferredDraws, EffectPassPicksRecordsByFlag40AndDimColoursFollowRuns) {
  const ModelDrawRecordP a = record(kDrawActive);
  const ModelDrawRecordP b = record(kDrawActive | kDrawEffect);
  record(kDrawEffect);  // inactive: never drawn
  const ModelDrawRecordP d = record(kDrawActive | kDrawDimLight);
  const ModelDrawRecordP e = record(kDrawActive | kDrawDimLight);
  const ModelDrawRecordP f = record(kDrawActive);
  const ModelDrawRecordP h = record(kDrawActive | kDrawDimLight);
  // Newest first: h (dim), f, e (dim), d (dim), a.
  EXPECT_EQ(trace_of_list_2(0),
            "n"
            "d*n*d**n*");
  // Reads the calls of the latest trace, since trace_of_list_2 clears them on entry. The records
  // themselves stay in the list, so the same ones can be drawn again by the other pass.
  const auto drawn_records = [&] {
    std::vector<u32> out;
    for (auto& call : drawn->calls) out.push_back(std::get<1>(call).addr());
    return out;
  };
  EXPECT_EQ(drawn_records(), (std::vector<u32>{h.addr(), f.addr(), e.addr(), d.addr(), a.addr()}));
  EXPECT_EQ(trace_of_list_2(1), "n*");
  EXPECT_EQ(drawn_records(), (std::vector<u32>{b.addr()}));
  // The flags are changed in place, so the order h, f, e, d, a stays. The list now ends on a dim
  // run, and the normal colours must come back after the last draw; in the first trace a plain
  // record at the end had already restored them.
  h->flags = kDrawActive;
  f->flags = kDrawActive | kDrawDimLight;
  e->flags = d->flags = a->flags = kDrawActive | kDrawDimLight;
  EXPECT_EQ(trace_of_list_2(0), "n*d****n");  // restored once at the end
}

TEST_F(DeferredDraws, TheSecondLightJoinsWithRenderFlag1) {
  g_Gfx->secondLight = GfxSecondLight{{0, 1, 0, 0}, 0x7F000011, 0x7F000022};
  g_Gfx->renderFlags = 0;
  Gfx_SetupFrameView(g(), gfx(), 2, 0);
  const auto lights_set = [&] {
    std::vector<s32> out;
    for (auto& call : colours->calls)
      if (std::get<2>(call) == 2) out.push_back(std::get<1>(call));
    return out;
  };
  EXPECT_EQ(lights_set(), (std::vector<s32>{0, 1}));
  // Calls pile up over the whole test, so without this the second list would begin with the 0 and
  // 1 of the first setup.
  colours->calls.clear();
  g_Gfx->renderFlags = 1;
  Gfx_SetupFrameView(g(), gfx(), 2, 0);
  // With the flag set, light 2 is sent between light 0 and light 1, so the order matters as well
  // as the set.
  EXPECT_EQ(lights_set(), (std::vector<s32>{0, 2, 1}));
}

TEST_F(View, TheRecordsDrawerIsChosenByItsFlags) {
  View_SetScreenSize(g(), gfx(), kWork, 0x10000);
  View_ResetFrame(g(), gfx());
  auto& bones = m.fake(Model_BuildBoneMatrices);
  auto& byId = m.fake(Model_DrawById);
  auto& refracted = m.fake(Model_DrawRefracted);
  auto& afterimage = m.fake(Model_DrawAfterimage);
  auto& textures = m.fake(Gfx_BindTexture);
  const ModelDrawRecordP r = View_AllocRect(g(), gfx(), vec(kScratchData, Vec4{}), 1.0f, 2);
  r->flags = kDrawActive;
  r->model = 7;
  r->model2 = 8;
  r->texture = 30;
  r->texture2 = 31;
  // The drawers receive fade divided by the planted scale: 50 / 200 = 0.25.
  r->fade = 50;
  r->nodeMatrices = 0x09300000;
  r->levels[0] = 1, r->levels[1] = 2, r->levels[2] = 3;
  Gfx_DrawDeferredRecord(g(), gfx(), r);
  r->flags = kDrawActive | kDrawEffect;
  Gfx_DrawDeferredRecord(g(), gfx(), r);
  // The afterimage flag is set together with the effect flag and takes precedence: the refracted
  // drawer still has a single call at the end.
  r->flags = kDrawActive | kDrawEffect | kDrawAfterimage;
  Gfx_DrawDeferredRecord(g(), gfx(), r);
  ASSERT_EQ(byId.count(), 1u);
  EXPECT_EQ(std::get<1>(byId[0]), 7);
  ASSERT_EQ(refracted.count(), 1u);
  EXPECT_EQ(refracted[0], std::make_tuple(gfx(), 7, 8, 0.25f));
  ASSERT_EQ(afterimage.count(), 1u);
  EXPECT_EQ(afterimage[0], std::make_tuple(gfx(), 7, 8, 31, 0.25f));
  EXPECT_EQ(bones[0], std::make_tuple(gfx(), 7, 0, 0, MtxP(0x09300000), 0));
  EXPECT_EQ(std::get<5>(bones[1]), kDrawEffect);
  EXPECT_EQ(textures[0], std::make_tuple(gfx(), 30, -1));
  EXPECT_EQ(g_Gfx->modelTint[2], 3);
}

TEST_F(View, LightsPackTheirColours) {
  auto& scale = m.fake(Vec4_ScaleSaturate, [](Game, Vec4P dst, Vec4CP src, f32 s) {
    *dst = Vec4{std::fmin(src->x * s, 1.0f), std::fmin(src->y * s, 1.0f), std::fmin(src->z * s, 1.0f),
                std::fmin(src->w * s, 1.0f)};
  });
  const Vec4CP dir = vec(kScratchData, Vec4{0, 0, 2, 0});
  const Vec4CP a = vec(kScratchData + 16, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
  const Vec4CP b = vec(kScratchData + 32, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
  Gfx_SetMainLight(g(), gfx(), dir, a, b);
  const GfxLight& l = g_Gfx->mainLight;
  EXPECT_EQ(l.direction.z, 1.0f);
  // The top byte is 0x7F whether the source w is 1, as here, or 0, as in colour B, so w does not
  // reach the packed colour. Red is in the low byte.
  EXPECT_EQ(l.colourA, 0x7F0000FFu);
  EXPECT_EQ(l.colourB, 0x7F00FF00u);
  EXPECT_EQ(scale.count(), 2u);
  // The dim scales are 0.5 and 0.25, and packing cuts the fraction off: 0.5 * 255 = 127.5 gives
  // 127, and 0.25 * 255 = 63.75 gives 63.
  EXPECT_EQ(l.dimColourA & 0xFF, 127u);
  EXPECT_EQ(l.dimColourB >> 8 & 0xFF, 63u);
  Gfx_SetSecondLight(g(), gfx(), dir, b, a);
  EXPECT_EQ(g_Gfx->secondLight.colourA, 0x7F00FF00u);
  EXPECT_EQ(g_Gfx->secondLight.direction.z, 1.0f);
}

TEST_F(View, DepthRangeTakesTheBiasOnlyInBiasMode) {
  const GeListP list = ge_current_list();
  // The offset of -12 needs both the global mode and the caller's request; either one alone leaves
  // the offset at 0.
  for (auto [mode, useBias, offset] : {std::tuple{1, 1, -12}, {1, 0, 0}, {0, 1, 0}}) {
    *g_DepthBiasMode = mode;
    Gfx_SetDepthRange(g(), list, 0, useBias);
    EXPECT_EQ(list->depthOffset, offset);
  }
}

TEST_F(View, LoadViewProjectionLoadsTheMatricesIntoTheList) {
  view()->eye = Vec4{0, 0, -5, 0};
  View_UpdateFromCamera(g(), view(), 0);
  const std::vector<u32> w = appended([&] { Gfx_LoadViewProjection(g(), gfx(), view(), 1); });
  EXPECT_EQ(g_Gfx->currentView, g_ViewState.addr);
  // The view was updated for kind 0. The load sets it up again for the kind passed in, so the
  // matrices compared below are those of kind 1.
  EXPECT_EQ(view()->kind, 1);
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[0], 0x10080000u);
  // 0x10 sets the upper address bits and 0x0A calls with the lower 24, so the two words together
  // call the list at 0x08B952C0.
  EXPECT_EQ(w[1], 0x0AB952C0u);
  EXPECT_EQ(std::memcmp(g_ViewMatrixCopy.ptr().host(), &view()->viewMatrix, 64), 0);
  EXPECT_EQ(std::memcmp(g_ProjMatrixCopy.ptr().host(), &view()->projections[0], 64), 0);
  EXPECT_EQ(std::memcmp(g_ViewProjMatrix.ptr().host(), &view()->viewProjections[0], 64), 0);
  // The view matrix then the projection: their load commands follow the call.
  std::vector<u32> cmds;
  for (size_t i = 2; i < w.size(); ++i) cmds.push_back(w[i] >> 24);
  EXPECT_EQ(cmds.front(), 0x3Cu);
  // The view matrix is sent without its fourth column, 4 rows of 3 values, while the projection
  // needs all 16.
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x3Du), 12);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), 0x3Fu), 16);
}

TEST_F(View, LoadViewProjectionLoadsTheGeMatrices) {
  // The commands are really executed here, and they open with a call into another list, so the
  // static list is built first.
  Gfx_BuildStaticList(g());
  view()->eye = Vec4{3, 4, -5, 0};
  View_UpdateFromCamera(g(), view(), 0);
  m.use_software_ge();
  const GeListP list = ge_current_list();
  const u32 start = list->writePtr;
  Gfx_LoadViewProjection(g(), gfx(), view(), 1);
  // The finish ends the commands; without it the run from start would have no end of its own.
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(start);

  // The GE holds each matrix as 24-bit floats: the world the identity, view and projection the
  // view record's.
  const auto f24f = [](f32 v) { return std::bit_cast<f32>(f24(v) << 8); };
  const GeState& ge = m.ge_state();
  const Mtx& vm = view()->viewMatrix;
  const Mtx& pm = view()->projections[0];
  for (s32 r = 0; r < 4; ++r) {
    for (s32 c = 0; c < 3; ++c) {
      EXPECT_EQ(ge.world[3 * r + c], r == c ? 1.0f : 0.0f) << r << c;
      EXPECT_EQ(ge.view[3 * r + c], f24f(vm.m[r][c])) << r << c;
    }
    for (s32 c = 0; c < 4; ++c) EXPECT_EQ(ge.proj[4 * r + c], f24f(pm.m[r][c])) << r << c;
  }
  // Guards against a projection of zeros, which would match a GE state that was never loaded.
  EXPECT_NE(pm.m[0][0], 0.0f);
}

TEST(ViewRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  const FunctionAt k_functions[] = {
      {0x089ef328, "View_SetScreenSize"},
      {0x089ef394, "View_ResetFrame"},
      {0x089ef438, "View_SetAltCentre"},
      {0x089ef5ac, "View_AllocSpanA"},
      {0x089ef638, "View_AllocSpanB"},
      {0x089ef4bc, "View_AllocRect"},
      {0x089f1ba4, "View_InitDefaults"},
      {0x089f1d70, "View_UpdateFromCamera"},
      {0x089e08f0, "Gfx_LoadViewProjection"},
      {0x089ef6c4, "Gfx_SetupFrameView"},
      {0x089eff48, "Gfx_DrawDeferredRecord"},
      {0x089f1170, "Gfx_SetModelTint"},
      {0x089e6684, "Gfx_SetMainLight"},
      {0x089e68e0, "Gfx_SetSecondLight"},
      {0x089debc4, "Gfx_SetDepthRange"},
      {0x089f23b0, "View_FadeByDistance"},
      {0x089de884, "View_ClassifyRecord"},
      {0x089de8d4, "View_ClassifySphereInBox"},
      {0x089f042c, "GeList_Light"},
      {0x089f0624, "GeList_EmitLightType"},
      {0x089f0684, "GeList_EmitLightPosition"},
      {0x089f04c4, "GeList_LightColor"},
      {0x089f0758, "GeList_EmitLightAmbient"},
      {0x089f07c0, "GeList_EmitLightDiffuse"},
      {0x089f0828, "GeList_EmitLightSpecular"},
      {0x089f1e54, "View_SetupProjection"},
      {0x089f24ac, "Mtx_Perspective"},
      {0x089f2544, "View_PlanesFromMatrix"},
      {0x089f22d8, "View_ExtractPassPlanes"},
      {0x089f2a20, "View_SphereClipMask"},
  };
  expect_functions_at(k_functions);
  // The sizes are in bytes: 7 jump addresses of 4 bytes make 28, and 5 kinds with two floats make
  // 40.
  expect_data_at({
      {0x08a7bf30, "g_ViewState", 2272},
      {0x08a4c48c, "g_LightColorCases", 28},
      {0x08a4c55c, "g_ViewKindDistances", 40},
      {0x08a4c320, "k_LightDimScaleA", 4},
      {0x08a4c324, "k_LightDimScaleB", 4},
      {0x08a4c488, "k_ViewDrawFadeScale", 4},
      {0x08a4c510, "k_ViewUnit", 4},
      {0x08a4c514, "k_ViewDefaultFovy", 4},
      {0x08a4c518, "k_ViewDefaultAspect", 4},
      {0x08a4c51c, "k_ViewDefaultFar", 4},
      {0x08a4c520, "k_ViewDefaultFarLayer", 4},
      {0x08a4c524, "k_ViewFacingW", 4},
      {0x08a4c528, "k_ViewDefaultNear", 4},
      {0x08a4c52c, "k_ViewBiasNear", 4},
      {0x08a4c530, "k_ViewFarLayerOffset", 4},
      {0x08a4c534, "k_ViewFarLimit", 4},
      {0x08a4c538, "k_ViewTightNear", 4},
      {0x08a4c53c, "k_ViewTightFar", 4},
      {0x08a4c540, "k_ViewRescaleX", 4},
      {0x08a4c544, "k_ViewRescaleY", 4},
      {0x08a4c548, "k_ViewRescaleDivisor", 4},
      {0x08a4c54c, "k_ViewHugeRadius", 4},
      {0x08a4c554, "k_ViewPlaneUnit", 4},
  });
}

}  // namespace
