// The glow billboard: creation from its record, the pulsing colours and phase, the size and fade
// by distance with the once-a-frame fade scale, and two glows on the software GE's screen in
// their colours, stepping through the dither presets frame by frame.
#include "game/effects/glow.h"

#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/view/view.h"
#include "game/player/player.h"
#include "game/world/world_helpers.h"
#include "runtime/core/recomp.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kGlow = 0x09400000;  // glow i at kGlow + 0x200 × i
constexpr u32 kGlowOwner = 0x09401000;
constexpr u32 kGlowRecord = 0x09402000;
constexpr u8 kGlowMsgDraw12 = 12;

class Glow : public EffectDraw {
 protected:
  void SetUp() override {
    EffectDraw::SetUp();
    m.plant(k_GlowPulsePeriod, 256.0f);
    m.plant(k_GlowUnit, 1.0f);
    m.plant(k_GlowGrowth, 1.0f);
    m.plant(k_Glow2p31, 2147483648.0f);
    for (s32 i = 0; i < kGlowPulseSteps; ++i) *k_GlowPulse[i] = static_cast<u8>(i);
    // Variant 0: red and green; 1: blue and grey; 2: two mixed colours; 3: yellow and magenta.
    const FxGlowColours base[kGlowVariants] = {
        {0xFF0000FF, 0xFF00FF00}, {0xFFFF0000, 0xFF808080}, {0xFF804020, 0x80FF4020}, {0xFF00FFFF, 0xFFFF00FF}};
    for (s32 v = 0; v < kGlowVariants; ++v) *k_GlowBaseColours[v] = base[v];
    // Quad A the billboard's left half, quad B its right half.
    const f32 xs[2][4] = {{-1, 0, 0, -1}, {0, 1, 1, 0}}, ys[4] = {-1, -1, 1, 1};
    for (s32 q = 0; q < 2; ++q)
      for (s32 i = 0; i < 4; ++i) *k_GlowVertices[4 * q + i] = AfterburnerVertex{0, 0, xs[q][i], ys[i], 0.0f};
    g_Gfx->fogNear = 0.0f;
    g_Gfx->fogFar = 4.0f;
    *g_ft_delta_60HzTicks = 1.0f;
    *g_FrameBaseColor = 0x11223344;
    m.fake(Rand_Float, [](Game) { return 0.25f; });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> name) -> u32 {
      return name.addr() == k_GlowTexName.addr() ? 0x20006u : 0;
    });
    m.fake(Gfx_GetFlagByte, [](Game, Ptr<GfxState>) { return 5; });
    fades = &m.fake(View_FadeByDistance, [this](Game, ViewStateP, Vec4CP, f32) { return view_answer; });
    m.fake(Obj_GetOwner, [this](Game, ObjectP) { return owner; });
  }

  ObjectP glow(u32 i = 0) const { return ObjectP(kGlow + 0x200 * i); }
  FxGlowWorkP work(u32 i = 0) const { return FxGlowWorkP(glow(i).addr() + 224); }
  void send(ObjectP o, u8 msg) { Fx_GlowHandler(g(), o, msg, 0); }
  // A glow of the variant and size at the position, created.
  ObjectP make(u32 i, s32 variant, f32 size, Vec4 pos) {
    *FxGlowCreateP(kGlowRecord) = FxGlowCreate{variant, size};
    glow(i)->user_word = kGlowRecord;
    glow(i)->pos = pos;
    send(glow(i), MSG_CREATE);
    return glow(i);
  }
  // The colour words set from list word `from` on (0x55 colour, 0x58 alpha).
  std::vector<u32> colours(u32 from) const {
    std::vector<u32> out;
    for (u32 w : words(ge_current_list(), from)) {
      if (w >> 24 == 0x55) out.push_back(w & 0xFFFFFF);
      if (w >> 24 == 0x58) out.back() |= w << 24;
    }
    return out;
  }

  s32 view_answer = 0;
  ObjectP owner;
  FakeCalls<ViewStateP, Vec4CP, f32>* fades = nullptr;
};

TEST_F(Glow, CreationTakesTheRecordAndTheVariantsColours) {
  glow()->model_kind = 1;
  make(0, 2, 0.75f, Vec4{});
  EXPECT_EQ(work()->variant, 2);
  EXPECT_EQ(work()->size, 0.75f);
  EXPECT_EQ(work()->colour_a, 0xFF804020u);
  EXPECT_EQ(work()->colour_b, 0x80FF4020u);
  EXPECT_EQ(work()->phase, 64.0f);  // 0.25 of the period
  EXPECT_EQ(work()->tex_id, 6);
  EXPECT_EQ(glow()->model_kind, 0);
}

// Variants 0 and 3 pulse their base colours in opposition by the phase before it moves;
// 1 and 2 leave their colours alone. The phase moves 2 × the frame's ticks and wraps once.
TEST_F(Glow, PulseAndPhase) {
  struct Case {
    s32 variant;
    f32 period, phase, ticks;
    u32 a, b;
    f32 next;
  } cases[] = {
      {0, 256, 64.0f, 1.0f, 0xBE0000BE, 0x3F003F00, 66.0f},  // F[191] and F[64]
      {0, 256, 0.75f, 0.5f, 0xFE0000FE, 0x00000000, 1.75f},  // t 0: F[255] and F[0]
      {3, 256, 255.5f, 1.0f, 0x00000000, 0xFEFE00FE, 1.5f},  // t 255: F[0] and F[255]; wraps
      {0, 256, 254.0f, 1.0f, 0x00000000, 0xFD00FD00, 0.0f},  // reaching the period wraps to 0
      {1, 256, 10.0f, 1.0f, 0x12345678, 0x9ABCDEF0, 12.0f},   {2, 256, 10.0f, 1.0f, 0x12345678, 0x9ABCDEF0, 12.0f},
      {0, 300, 280.0f, 1.0f, 0x00000000, 0xFE00FE00, 282.0f},  // a period past the table: index 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " phase " << c.phase);
    m.plant(k_GlowPulsePeriod, c.period);
    *g_ft_delta_60HzTicks = c.ticks;
    glow()->frame_flags = 0x10;
    work()->variant = c.variant;
    work()->phase = c.phase;
    work()->colour_a = 0x12345678;
    work()->colour_b = 0x9ABCDEF0;
    send(glow(), MSG_UPDATE);
    EXPECT_EQ(work()->colour_a, c.a);
    EXPECT_EQ(work()->colour_b, c.b);
    EXPECT_EQ(work()->phase, c.next);
    EXPECT_EQ(glow()->frame_flags, 0x80000010u);
  }
}

// Fade from 1 to 3 (unit 1, growth 0.5, size 2): the drawn size grows with the four-component
// distance, the colours fade past the start, nothing is drawn past the end or when the view
// rejects the glow; variant 3 is dark while its owner carries the flag.
TEST_F(Glow, SizeAndFadeByDistance) {
  m.plant(k_GlowGrowth, 0.5f);
  g_Gfx->fogNear = 1.0f;
  g_Gfx->fogFar = 3.0f;
  ObjectP(kCamera)->pos = Vec4{10, 20, 30, 0};
  enum Owner { kLit, kDark, kGone };
  struct Case {
    const char* what;
    Vec4 offset;
    s32 variant, view;
    Owner owner;
    f32 size;                  // 0: not drawn
    std::vector<u32> colours;  // A′, B′, then the frame's base colour
  } cases[] = {
      {"at the camera", {0, 0, 0, 0}, 2, 0, kLit, 2.0f, {0xFF804020, 0x80FF4020, 0x11223344}},
      {"at the fade start", {1, 0, 0, 0}, 2, 0, kLit, 3.0f, {0xFF804020, 0x80FF4020, 0x11223344}},
      {"halfway, along w", {0, 0, 0, 2}, 2, 0, kLit, 4.0f, {0x7F402010, 0x407F2010, 0x11223344}},
      {"at the fade end", {0, 3, 0, 0}, 2, 0, kLit, 5.0f, {0, 0, 0x11223344}},
      {"past the fade end", {0, 0, 3.5f, 0}, 2, 0, kLit, 0.0f, {}},
      {"outside the view", {0, 0, 0, 0}, 2, 2, kLit, 0.0f, {}},
      {"partly in the view", {0, 0, 0, 0}, 2, 1, kLit, 2.0f, {0xFF804020, 0x80FF4020, 0x11223344}},
      {"variant 3, owner dark", {0, 0, 0, 0}, 3, 0, kDark, 2.0f, {0, 0, 0x11223344}},
      {"variant 3, owner lit", {0, 0, 0, 0}, 3, 0, kLit, 2.0f, {0xFF00FFFF, 0xFFFF00FF, 0x11223344}},
      {"variant 3, owner gone", {0, 0, 0, 0}, 3, 0, kGone, 2.0f, {0xFF00FFFF, 0xFFFF00FF, 0x11223344}},
      {"variant 2 ignores the owner", {0, 0, 0, 0}, 2, 0, kDark, 2.0f, {0xFF804020, 0x80FF4020, 0x11223344}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(0, c.variant, 2.0f, Vec4{10 + c.offset.x, 20 + c.offset.y, 30 + c.offset.z, c.offset.w});
    view_answer = c.view;
    owner = c.owner == kGone ? ObjectP{} : ObjectP(kGlowOwner);
    ObjectP(kGlowOwner)->frame_flags = c.owner == kDark ? 0x200000u : ~0x200000u;
    work()->drawn_size = 0.0f;
    *g_GlowDitherIndex = 6;
    trace.clear();
    const u32 from = ge_current_list()->writePtr;
    send(glow(), kGlowMsgDraw12);
    EXPECT_EQ(work()->drawn_size, c.size);
    EXPECT_EQ(colours(from), c.colours);
    EXPECT_EQ(*g_GlowDitherIndex, c.size == 0.0f ? 6 : 8);
    EXPECT_EQ(trace.empty(), c.size == 0.0f);
    // The view is asked about the camera-relative centre at the plain size.
    const auto& [view, centre, radius] = fades->calls.back();
    EXPECT_EQ(view.addr(), g_ViewState.addr);
    EXPECT_EQ(*centre, c.offset);
    EXPECT_EQ(radius, 2.0f);
  }
}

// A glow far from the world's origin, as a stage's glows are: the world is drawn relative to the
// eye, so the depth sort is asked about the glow's place from the camera, the point it is drawn
// at, not about its world position.
TEST_F(Glow, IsSortedByItsPlaceFromTheCamera) {
  ObjectP(kCamera)->pos = Vec4{5000, 200, -3000, 0};
  std::vector<Vec4> sorted;
  m.fake(Gfx_BeginObjectBounded, [&](Game, GfxStateP, Vec4CP p) {
    sorted.push_back(*p);
    return 0.0f;
  });
  make(0, 1, 1.0f, Vec4{5001, 202, -3003, 0});
  send(glow(), kGlowMsgDraw12);
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0], (Vec4{1, 2, -3, 0}));
}

// The first glow drawn in a frame fixes the fade scale for the rest of the frame.
TEST_F(Glow, TheFadeScaleIsTakenOncePerFrame) {
  make(0, 1, 1.0f, Vec4{2, 0, 0, 0});
  const auto blue = [&] {
    const u32 from = ge_current_list()->writePtr;
    send(glow(), kGlowMsgDraw12);
    return colours(from).at(0) >> 16 & 0xFF;
  };
  EXPECT_EQ(blue(), 127u);  // fade 1 − 2 × 1/4
  g_Gfx->fogFar = 8.0f;
  EXPECT_EQ(blue(), 127u);  // still 1/4
  EXPECT_EQ(*g_GlowFadeScale, 0.25f);
  send(glow(), MSG_LATE_UPDATE);
  EXPECT_EQ(*g_GlowFrameReady, 0);
  EXPECT_EQ(blue(), 191u);  // fade 1 − 2 × 1/8
}

// Two glows side by side at distance 0.5 (fade 0.875, drawn at 1.5 × 0.1): each shows its
// colour A on the left half and B on the right, in presets 0, 1 and 2, 3; a third past the fade
// end draws nothing and leaves the index; the next frame starts at preset 0 again, and a glow
// at the camera is drawn at its plain size.
TEST_F(Glow, TwoGlowsOnTheScreen) {
  screen();
  make(0, 0, 0.1f, Vec4{-0.5f, 0, 0, 0});
  make(1, 1, 0.1f, Vec4{0.5f, 0, 0, 0});
  make(2, 1, 0.1f, Vec4{5, 0, 0, 0});
  for (u32 i = 0; i < 3; ++i) send(glow(i), MSG_UPDATE);  // glow 0 pulses at phase 64
  trace.clear();
  for (u32 i = 0; i < 3; ++i) send(glow(i), kGlowMsgDraw12);
  run();
  EXPECT_EQ(trace, (std::vector<std::string>{"begin", "texture 6", "material 3 7", "dither 0", "dither 1", "preset 5",
                                             "end", "begin", "texture 6", "material 3 7", "dither 2", "dither 3",
                                             "preset 5", "end"}));
  EXPECT_EQ(*g_GlowDitherIndex, 4);
  // Glow 0 spans x 84 .. 156, glow 1 x 324 .. 396; both y 116 .. 156.
  // Red 190 and green 63, faded: 166 and 55; blue 255 and grey 128: 223 and 112.
  EXPECT_EQ(px(100, 136), rgb5(166, 0, 0));
  EXPECT_EQ(px(140, 125), rgb5(0, 55, 0));
  EXPECT_EQ(px(340, 145), rgb5(0, 0, 223));
  EXPECT_EQ(px(380, 136), rgb5(112, 112, 112));
  for (auto [x, y] : {std::pair{75, 136}, {165, 136}, {100, 110}, {140, 162}, {240, 136}, {405, 136}})
    EXPECT_EQ(px(x, y), 0) << x << "," << y;

  for (u32 i = 0; i < 3; ++i) send(glow(i), MSG_LATE_UPDATE);
  EXPECT_EQ(*g_GlowDitherIndex, 0);
  trace.clear();
  glow(1)->pos = Vec4{0, 0, 0, 0};
  send(glow(1), kGlowMsgDraw12);
  EXPECT_EQ(trace, (std::vector<std::string>{"begin", "texture 6", "material 3 7", "dither 0", "dither 1", "preset 5",
                                             "end"}));
  EXPECT_EQ(work(1)->drawn_size, 0.1f);
}

// The draw's GE words go through the glow's own helper copies, in their order: fog and culling
// off, the vertex type, base and address, the world matrix, a colour and a fan per quad, the
// frame's base colour, fog and culling back on. The GE library's copies of those are not called.
TEST_F(Glow, DrawsThroughItsOwnHelperCopies) {
  constexpr u32 put = 0x0893f9e4, colour = 0x0893fa28, on = 0x0893fa60, off = 0x0893fa9c, matrix = 0x0893fad8;
  make(0, 1, 1.0f, Vec4{1, 0, 0, 0});
  m.spy({put, colour, on, off, matrix, k_GeFamily.modules[kGeLibrary][GeOp::SetColor],
         k_GeFamily.modules[kGeLibrary][GeOp::Enable], k_GeFamily.modules[kGeLibrary][GeOp::Disable],
         k_GeFamily.modules[kGeLibrary][GeOp::SetMatrix]});
  const u32 from = ge_current_list()->writePtr;
  send(glow(), kGlowMsgDraw12);
  EXPECT_EQ(m.spied, (std::vector<u32>{off, off, put, put, put, matrix, colour, put, colour, put, colour, on, on}));
  std::vector<u32> states;
  for (u32 w : words(ge_current_list(), from))
    if (w >> 24 == 0x1D || w >> 24 == 0x1F) states.push_back(w);
  EXPECT_EQ(states, (std::vector<u32>{0x1F000000, 0x1D000000, 0x1F000001, 0x1D000001}));  // fog, cull
}

TEST_F(Glow, AtItsAddressesWithItsGeHelperCopies) {
  expect_functions_at({FUNCTION_AT(Fx_GlowHandler), FUNCTION_AT(Gfx_GetFlagByte)});
  const struct {
    u32 addr;
    GeOp op;
    const char* name;
  } copies[] = {
      {0x0893f9e4, GeOp::PutWord, "GeList_PutWord"},     {0x0893fa28, GeOp::SetColor, "GeList_SetColor"},
      {0x0893fa60, GeOp::Enable, "GeList_Enable"},       {0x0893fa9c, GeOp::Disable, "GeList_Disable"},
      {0x0893fad8, GeOp::SetMatrix, "GeList_SetMatrix"},
  };
  for (const auto& c : copies) {
    EXPECT_EQ(k_GeFamily.modules[kGeGlow][c.op], c.addr);
    EXPECT_STREQ(func_name(c.addr), c.name) << std::hex << c.addr;
  }
  // The rest of the family is the GE library's.
  EXPECT_EQ(k_GeFamily.callee_addr(k_GeFamily.modules[kGeGlow], GeOp::SetState),
            k_GeFamily.modules[kGeLibrary][GeOp::SetState]);
  expect_data_at({
      {0x08aa00dc, "g_GlowDitherIndex", 4},
      {0x08aa00e0, "g_GlowFadeScale", 4},
      {0x08aa00e4, "g_GlowFrameReady", 4},
      {0x08a475ec, "k_GlowTexName", 0},
      {0x08a475f8, "k_GlowPulsePeriod", 4},
      {0x08a475fc, "k_GlowUnit", 4},
      {0x08a47600, "k_GlowGrowth", 4},
      {0x08a47604, "k_Glow2p31", 4},
      {0x08a58170, "k_GlowVertices", 128},
      {0x08a581f0, "k_GlowBaseColours", 32},
      {0x08a58210, "k_GlowPulse", 256},
  });
}

}  // namespace
