// The afterburner flame: creation refused without effects, the intensity and the shared ring
// step, the locator search, when it shows, and its glow, rings and cone through the software GE.
#include "game/effects/afterburner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

bool same(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

constexpr u32 kFlame = 0x09400000;
constexpr u32 kFlame2 = 0x09400200;
constexpr u32 kOwner = 0x09400400;
constexpr u32 kCamera = 0x09400600;
constexpr u32 kStore = 0x09401000;
constexpr u32 kNames = 0x09402000;
constexpr u32 kLocators = 0x09403000;  // the planted world matrix of each locator index
constexpr u32 kCases[6] = {0x089485a4, 0x08948790, 0x08948cb0, 0x08948cd4, 0x08948d14, 0x0894a720};
constexpr u8 kDraw = MSG_DRAW10 + 2;

class Afterburner : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    m.plant(k_MtxScaleW, 1.0f);
    // Messages: 0 create, 1 update, 2 destroy, 7 owner check, 12 draw, others nothing.
    for (s32 i = 0; i < 13; ++i) *k_AbMessageTable[i] = kCases[5];
    *k_AbMessageTable[0] = kCases[0];
    *k_AbMessageTable[1] = kCases[1];
    *k_AbMessageTable[2] = kCases[2];
    *k_AbMessageTable[7] = kCases[3];
    *k_AbMessageTable[12] = kCases[4];
    m.plant(k_AbRiseRate, 0.25f);
    m.plant(k_AbBlendThreshold, 0.5f);
    m.plant(k_AbFallRate, 0.125f);
    m.plant(k_AbFull, 1.0f);
    m.plant(k_AbFlickerStep, 0.5f);
    m.plant(k_AbFlickerBias, 0.25f);
    m.plant(k_AbFlickerBounceDir, -1.0f);
    m.plant(k_AbRingAdvance, 0.25f);
    m.plant(k_AbLengthA, 2.0f);
    m.plant(k_AbLengthB, 1.0f);
    m.plant(k_AbTexScale, 1.0f);
    // c30 .. c90: colours (1, 0, 1, 0.5 ...) and a unit mesh: quads over [-1, 1]², the cone's
    // outer edge at x = 1.
    for (s32 i = 0; i < 25; ++i) *k_AbMeshValues[i] = 0.5f;
    const auto c = [](u32 nn, f32 v) { *k_AbMeshValues[(nn - 0x30) / 4] = v; };
    c(0x30, 1.0f), c(0x34, 0.0f), c(0x38, 1.0f), c(0x3c, 0.25f), c(0x40, 0.75f), c(0x44, 0.0f), c(0x48, 1.0f);
    c(0x4c, -1.0f), c(0x50, 1.0f), c(0x74, 1.0f), c(0x54, 0.0f);
    for (s32 i = 0; i < kAfterburnerTextures; ++i)
      *k_AbTextureNames[i] = name(kNames + 16 * static_cast<u32>(i), "tex" + std::to_string(i));
    for (s32 i = 0; i < kAfterburnerLocators; ++i)
      *k_AbLocatorNames[i] = name(kNames + 0x100 + 16 * static_cast<u32>(i), "loc" + std::to_string(i));
    *g_ft_delta_60HzTicks = 1.0f;
    *g_PlayerFlightRow = PlRowP(g_PlayerAircraft.addr + 0x100);
    (*g_PlayerFlightRow)->gun_effects = 1;
    (*g_PlayerFlightRow)->effect_scale = 0.25f;
    ObjectP(kOwner)->model_slot = 7;
    ObjectP(kFlame)->owner_handle = ObjectP(kFlame2)->owner_handle = kOwner;

    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return owner_gone ? ObjectP{} : ObjectP(h); });
    m.fake(Obj_CreatePassive, [](Game, ObjectP) { return ObjectP(kStore); });
    destroyed = &m.fake(Obj_DestroyPassive);
    m.fake(Obj_SetSubtype);
    m.fake(Obj_SetModelKind);
    m.fake(Obj_SetFlags);
    m.fake(Model_GetResByName,
           [](Game, ObjectP, Ptr<const char> n) -> u32 { return 0x10000 | ((n.addr() - kNames) / 16 + 1); });
    dying = &m.fake(Obj_SetState);
    m.fake(Model_FindLocator, [this](Game, ObjectP, Ptr<const char> n) -> s32 {
      const auto it = locators.find(n.host());
      return it == locators.end() ? -1 : it->second;
    });
    m.fake(Model_LocatorWorldByIndex, [](Game, ObjectP, s32 index, Ptr<Mtx> out) -> s32 {
      *out = *MtxP(kLocators + 64 * static_cast<u32>(index));
      return 1;
    });
    m.fake(Replay_IsPlaying, [this](Game) { return replay; });
    m.fake(ReplayCam_GetMode, [this](Game) { return replay_mode; });
    m.fake(Camera_GetViewMode, [this](Game) { return view_word; });
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kCamera); });
    m.fake(Gfx_BeginObjectBounded);
    m.fake(Gfx_EndObject);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_CallPresetList);
    binds = &m.fake(Gfx_BindTexture);

    // The locator: its x axis along the screen's x, y up, z slanted onto x, so that the glow
    // and ring quads (in the locator's y-z plane) face the screen; half a unit from the camera.
    ObjectP(kCamera)->pos = Vec4{0, 0, -0.5f, 1};
    const MtxP loc(kLocators + 64 * 3);
    *loc = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}}};
    g_ViewState->forward = Vec4{1, 0, 0, 0};
    locators = {{"loc0", 3}};

    list_slots(1);
    Fx_AfterburnerStaticInit(g(), 1, 0xFFFF);
  }

  static u32 name(u32 at, const std::string& s) {
    std::memcpy(Ptr<char>(at).host(), s.c_str(), s.size() + 1);
    return at;
  }
  void send(u32 o, u8 msg) { Fx_AfterburnerHandler(g(), ObjectP(o), msg, 0); }
  Ptr<AfterburnerWork> work(u32 o) { return Ptr<AfterburnerWork>(o + 224); }
  f32 ring_x(s32 r) { return g_AfterburnerRingVerts[4 * r]->x; }
  // Draws; the words written.
  std::vector<u32> draw() {
    const u32 from = ge_current_list()->writePtr;
    send(kFlame, kDraw);
    return words(ge_current_list(), from);
  }

  bool owner_gone = false;
  s32 replay = 0, replay_mode = 0, view_word = 1;
  std::map<std::string, s32> locators;
  FakeCalls<ObjectP, u8>* dying = nullptr;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<GfxStateP, s32, s32>* binds = nullptr;
};

TEST_F(Afterburner, StaticInitBuildsOnlyForItsArguments) {
  EXPECT_TRUE(same(*g_AfterburnerGlowColor, Vec4{1.0f, 0.0f, 1.0f, 1.0f}));
  const AfterburnerVertexP q = g_AfterburnerRingVerts[8];  // ring quad 2: v reversed, x = c40
  EXPECT_EQ(q[0].v, 0xFFFF);
  EXPECT_EQ(q[3].v, 0);
  EXPECT_EQ(q[1].y, 1.0f);
  EXPECT_EQ(q[3].z, -1.0f);
  EXPECT_EQ(ring_x(1), 0.25f);
  EXPECT_EQ(ring_x(2), 0.75f);
  EXPECT_EQ(ring_x(3), 1.0f);
  EXPECT_EQ(g_AfterburnerConeVerts[14]->u, 0x7FFF);
  EXPECT_EQ(g_AfterburnerConeVerts[14]->x, 1.0f);
  EXPECT_EQ(g_AfterburnerConeVerts[14]->y, 0.0f);

  *g_AfterburnerGlowColor = Vec4{};
  Fx_AfterburnerStaticInit(g(), 1, 0xFFFE);
  Fx_AfterburnerStaticInit(g(), 0, 0xFFFF);
  EXPECT_TRUE(same(*g_AfterburnerGlowColor, Vec4{}));
}

TEST_F(Afterburner, CreationIsRefusedWithoutOwnerOrEffectsAndLooksTexturesUpOnce) {
  (*g_PlayerFlightRow)->gun_effects = 0;
  send(kFlame, MSG_CREATE);
  ASSERT_EQ(dying->count(), 1u);
  EXPECT_EQ(work(kFlame)->store, 0u);
  (*g_PlayerFlightRow)->gun_effects = 1;
  owner_gone = true;
  send(kFlame, MSG_CREATE);
  EXPECT_EQ(dying->count(), 2u);

  // Drawing a flame whose creation was refused draws nothing (no store for its matrices).
  owner_gone = false;
  EXPECT_TRUE(draw().empty());

  send(kFlame, MSG_CREATE);
  EXPECT_EQ(dying->count(), 2u);
  EXPECT_EQ(work(kFlame)->store, kStore);
  EXPECT_EQ(work(kFlame)->model_slot, -1);
  EXPECT_EQ(*g_AfterburnerTexIds[5], 6);
  *g_AfterburnerTexIds[5] = 0;
  send(kFlame2, MSG_CREATE);
  EXPECT_EQ(*g_AfterburnerTexIds[5], 0);  // not looked up again

  send(kFlame, MSG_DESTROY);
  ASSERT_EQ(destroyed->count(), 1u);
  EXPECT_EQ(std::get<0>((*destroyed)[0]), ObjectP(kStore));
  owner_gone = true;
  send(kFlame, 7);  // the owner check
  EXPECT_EQ(dying->count(), 3u);
}

TEST_F(Afterburner, IntensityFollowsTheBlendWithinItsBounds) {
  send(kFlame, MSG_CREATE);
  g_PlayerAircraft->afterburner_blend = 0.75f;
  std::vector<f32> seen;
  for (s32 i = 0; i < 5; ++i) {
    send(kFlame, MSG_UPDATE);
    seen.push_back(work(kFlame)->intensity);
  }
  g_PlayerAircraft->afterburner_blend = 0.5f;  // not above the threshold: falls
  for (s32 i = 0; i < 9; ++i) {
    send(kFlame, MSG_UPDATE);
    seen.push_back(work(kFlame)->intensity);
  }
  EXPECT_EQ(seen, (std::vector<f32>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f,
                                    0.0f, 0.0f}));
  EXPECT_EQ(work(kFlame)->blend, 0.5f);
  EXPECT_EQ(work(kFlame)->scale, 0.25f);
  for (s32 n = 0; n < kAfterburnerLocators; ++n) {
    EXPECT_GE(work(kFlame)->flicker[n], 0.0f);
    EXPECT_LE(work(kFlame)->flicker[n], 1.0f);
  }
}

// Two flames: the rings step once a frame. Ring 3 starts at K and wraps to 0.25 in the first
// step, at its brightest (colour × (K − 0.25)).
TEST_F(Afterburner, TwoFlamesStepTheSharedRingsOnceAFrame) {
  *g_AfterburnerTick = 200;
  send(kFlame, MSG_CREATE);
  send(kFlame2, MSG_CREATE);
  for (s32 frame = 1; frame <= 3; ++frame) {
    send(kFlame, MSG_UPDATE);
    send(kFlame2, MSG_UPDATE);
    EXPECT_EQ(*g_AfterburnerTick, static_cast<u8>(200 + frame));
    if (frame == 1) {
      EXPECT_EQ(ring_x(0), 0.25f);
      EXPECT_EQ(ring_x(3), 0.25f);
      EXPECT_EQ(g_AfterburnerRingVerts[15]->x, 0.25f);
      EXPECT_TRUE(same(*g_AfterburnerRingColors[3], Vec4{0.0f, 0.1875f, 0.5625f, 0.75f}));
    }
  }
  EXPECT_EQ(ring_x(0), 0.75f);
  EXPECT_EQ(ring_x(1), 1.0f);
  EXPECT_EQ(ring_x(2), 0.5f);  // 0.75 → 1.0 → 1.25 wraps to 0.25 → 0.5
}

TEST_F(Afterburner, LocatorsStopAtTheFirstMissingName) {
  send(kFlame, MSG_CREATE);
  locators = {{"loc0", 3}, {"loc2", 3}, {"loc3", 3}};
  draw();
  EXPECT_EQ(work(kFlame)->locator_count, 1);
  EXPECT_EQ(work(kFlame)->model_slot, 7);
  locators.clear();  // the same model: not looked up again
  draw();
  EXPECT_EQ(work(kFlame)->locator_count, 1);
  ObjectP(kOwner)->model_slot = 8;
  EXPECT_TRUE(draw().empty());
  EXPECT_EQ(work(kFlame)->locator_count, 0);
}

TEST_F(Afterburner, ShowsInReplaysUnlessCameraModeNineElseByTheViewWord) {
  send(kFlame, MSG_CREATE);
  struct Case {
    s32 replay, mode, view;
    u32 flags;
    bool drawn;
  };
  for (const Case& c : {Case{0, 9, 1, 0, true}, Case{0, 0, 2, 0, false}, Case{1, 3, 0, 0, true},
                        Case{1, 9, 1, 0, false}, Case{0, 0, 1, PLS_DESTROYED, false}}) {
    replay = c.replay, replay_mode = c.mode, view_word = c.view;
    g_PlayerAircraft->state_flags = c.flags;
    EXPECT_EQ(!draw().empty(), c.drawn) << c.replay << " " << c.mode << " " << c.view;
  }
}

// At intensity 0 the glow quads still draw, coloured by flicker × blend; rings and cone are
// black.
TEST_F(Afterburner, GlowAtIntensityZeroIsScaledByTheBlend) {
  send(kFlame, MSG_CREATE);
  work(kFlame)->blend = 0.5f;
  work(kFlame)->flicker[0] = 0.5f;
  const std::vector<u32> w = draw();
  std::vector<u32> colours;
  for (u32 x : w)
    if (x >> 24 == 0x55) colours.push_back(x & 0xFFFFFF);
  // glow a: (1, 0, 1) × 0.25; glow b the same; four rings; the cone four times.
  ASSERT_EQ(colours.size(), 10u);
  EXPECT_EQ(colours[0], 0x3F003Fu);
  EXPECT_EQ(colours[1], 0x3F003Fu);
  for (size_t i = 2; i < colours.size(); ++i) EXPECT_EQ(colours[i], 0u) << i;
  EXPECT_EQ(binds->count(), 8u);
}

// Drawn by the software GE with an identity view and projection: the camera-relative locator
// sits at the screen's centre, the glow around it, the rings and the cone to its right along
// the locator's x axis; without bit 0 of the view word nothing is drawn.
TEST_F(Afterburner, GlowRingsAndConeThroughTheSoftwareGe) {
  send(kFlame, MSG_CREATE);
  g_PlayerAircraft->afterburner_blend = 1.0f;
  for (s32 i = 0; i < 4; ++i) send(kFlame, MSG_UPDATE);  // full intensity; rings at 1, .25, .75, .25... stepped
  work(kFlame)->flicker[0] = 0.5f;
  m.plant(k_AbLengthB, 4.0f);  // spreads the rings to the right: x = phase × 4 × s × i ± s

  const auto render = [&](s32 view) {
    view_word = view;
    const u32 from = ge_current_list()->writePtr;
    screen();
    send(kFlame, kDraw);
    run(from);
  };
  const auto lit = [&] {
    s32 n = 0;
    for (s32 y = 0; y < 272; ++y)
      for (s32 x = 0; x < 480; ++x) n += px(x, y) != 0;
    return n;
  };
  render(1);
  // The rings' phases are now (1, 0.25, 0.75, 1). The glow square (both quads (1, 0, 1) × 0.5)
  // spans x ±0.25 around the centre; ring 1, (0, 0.25, 0.75) × (1 − 0.25), is 0.25 to its
  // right (x 0 .. 0.5, screen 240 .. 360); the cone, (0, 1, 0.25), runs from the centre to
  // x = 1 × 2 × 0.25 over the rows up to 0.75 × 0.25 above it and is drawn last.
  EXPECT_EQ(px(200, 150), 0x3C0F);
  EXPECT_EQ(px(330, 160), 5 << 5 | 17 << 10);
  EXPECT_EQ(px(300, 125), 31 << 5 | 7 << 10);
  EXPECT_EQ(px(150, 136), 0);
  EXPECT_EQ(px(240, 20), 0);
  render(2);
  EXPECT_EQ(lit(), 0);
}

}  // namespace
