// The blast flash: the view factor and shock delay fixed at the first update, the squares while
// their radius is below the unit, the flash's rise and fall, the shock's shake and second flash.
#include "game/effects/blast_flash.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kBlast = 0x09400000;
constexpr u32 kBlastFlashCamera = 0x09400200;
constexpr u8 kMsgDraw12 = 12;

class BlastFlash : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_BlastUnit, 1.0f);
    m.plant(k_BlastViewExponent, 2.0f);
    m.plant(k_BlastViewFloor, 0.1f);
    m.plant(k_BlastViewCeiling, 0.9f);
    m.plant(k_BlastGrowth0, 0.25f);
    m.plant(k_BlastGrowth1, 0.5f);
    m.plant(k_BlastShockTravel, 10.0f);
    m.plant(k_BlastFlashDivisor, 4.0f);
    m.plant(k_BlastShakeLow, -1.0f);
    m.plant(k_BlastShakeScale, 2.0f);
    m.plant(k_BlastDepthKey, 5.0f);
    m.plant(k_BlastAlpha, 0.5f);
    m.plant(k_BlastCornerLow, -1.0f);
    m.plant(k_BlastCornerHigh, 1.0f);
    m.plant(k_BlastFlashPeak, 0.5f);
    m.plant(k_BlastRiseDivisor, 0.5f);
    m.plant(k_BlastFlashWidth, 480.0f);
    m.plant(k_BlastFlashHeight, 272.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    *g_ActiveCamera = ObjectP(kBlastFlashCamera);
    ObjectP(kBlastFlashCamera)->pos = Vec4{0, 0, 0, 0};
    g_ViewState->forward = Vec4{0, 0, -1, 0};
    g_ViewState->target = Vec4{0, 0, 0, 0};
    *g_FxBlastTexIds[0] = 0;
    *g_FxBlastTexIds[1] = 0;
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> name) -> u32 {
      return name.addr() == k_FxBlastTexName0.addr() ? 0x10007u : 0x10009u;
    });
    m.fake(Obj_RequestPostUpdate);
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Rand_FloatRange, [this](Game, f32, f32) {
      ++draws;
      return 0.5f;
    });
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 z) {
      trace.push_back("begin " + std::to_string(static_cast<s32>(z)));
      return 0.0f;
    });
    m.fake(family_fn<GeOp::PutWord, kGeBlastFlash>, [this](Game, GeListP, u32 w) { words.push_back(w); });
    m.fake(Gfx_CallPresetList);
    m.fake(Gfx_SetCulling);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_BindTexture, [this](Game, GfxStateP, s32 id, s32) { textures.push_back(id); });
    m.fake(Model_ClipPolygon, [this](Game, Ptr<Vec4> pos, Ptr<Vec4>, s32 n, u32 mask, s32 set) -> s32 {
      EXPECT_EQ(mask, 0x3Fu);
      EXPECT_EQ(set, 1);
      if (corners.empty()) corners.assign(pos.host(), pos.host() + n);  // the first square's
      return clipped ? clipped : n;
    });
    m.fake(Draw_TexturedFan3D, [this](Game, GfxStateP, s32 n, Vec4CP, Vec4CP colours, Vec4CP, u32) {
      trace.push_back("square " + std::to_string(n) + " " + std::to_string(colours[n - 1].x));
    });
    m.fake(Sprite_DrawRect, [this](Game, GfxStateP, Ptr<const f32> r, Vec4CP c, Ptr<const f32>) {
      EXPECT_EQ(r[2], 480.0f);
      EXPECT_EQ(r[3], 272.0f);
      EXPECT_EQ(c->w, 1.0f);
      trace.push_back("screen " + std::to_string(c->x));
    });
    m.fake(Gfx_EndObject, [this](Game, GfxStateP) { trace.push_back("end"); });
  }

  void create(Vec4 pos) {
    o->pos = pos;
    send(MSG_CREATE);
  }
  void send(u8 msg) { Fx_BlastFlashHandler(m.game(), o, msg, 0); }
  // One frame: update, post-update, draw; the draw's trace.
  std::vector<std::string> frame() {
    send(MSG_UPDATE);
    send(MSG_POST_UPDATE);
    trace.clear();
    send(kMsgDraw12);
    return trace;
  }

  const ObjectP o{kBlast};
  const Ptr<FxBlastWork> w{kBlast + 224};
  s32 run_mode = 0;
  s32 draws = 0;
  s32 clipped = 0;
  std::vector<std::string> trace;
  std::vector<u32> words;
  std::vector<s32> textures;
  std::vector<Vec4> corners;
};

TEST_F(BlastFlash, SquaresFlashAndShockFrameByFrame) {
  create({0, 0, -25, 0});
  EXPECT_EQ(*g_FxBlastTexIds[0], 7);
  EXPECT_EQ(*g_FxBlastTexIds[1], 9);
  using T = std::vector<std::string>;
  // Update 1: looking straight at it, the factor is the ceiling; 25 to travel.
  EXPECT_EQ(frame(), (T{"begin 5", "square 4 0.375000", "square 4 0.250000", "screen 0.450000", "end"}));
  EXPECT_FLOAT_EQ(w->view_factor, 0.9f);
  EXPECT_FLOAT_EQ(w->delay, 15.0f);
  EXPECT_EQ(words, (std::vector<u32>{0x10080000, 0x0AB952C0}));
  EXPECT_EQ(textures, (std::vector<s32>{7, 9, 512}));
  // The first square around the blast relative to the camera, radius 0.25.
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[0].x, -0.25f);
  EXPECT_EQ(corners[0].z, -24.75f);
  EXPECT_EQ(corners[2].z, -25.25f);
  // Update 2: the second square has reached the unit; the flash is past its peak.
  EXPECT_EQ(frame(), (T{"begin 5", "square 4 0.250000", "screen 0.450000", "end"}));
  EXPECT_EQ(draws, 0);
  // Update 3: the shock arrives: the shake and the second flash.
  EXPECT_EQ(frame(), (T{"begin 5", "square 4 0.125000", "screen 0.225000", "screen 0.250000", "end"}));
  EXPECT_EQ(draws, 3);
  EXPECT_TRUE(g_ViewState->target.x == 0.5f && g_ViewState->target.z == 0.5f);  // 0.5 × 0.5 × 2
  // Update 4: all spent.
  EXPECT_EQ(frame(), (T{"begin 5", "end"}));
  EXPECT_EQ(w->view_factor, 0.9f);  // fixed at the first update
}

TEST_F(BlastFlash, ABlastBehindTheCameraNeverDrawsTheFirstFlash) {
  // A negative dot product to a non-integral power: the factor is not a number.
  m.plant(k_BlastViewExponent, 2.5f);
  create({0, 0, 25, 0});
  EXPECT_EQ(frame(), (std::vector<std::string>{"begin 5", "square 4 0.375000", "square 4 0.250000", "end"}));
  EXPECT_TRUE(std::isnan(w->view_factor));
  frame();
  EXPECT_EQ(frame(), (std::vector<std::string>{"begin 5", "square 4 0.125000", "screen 0.250000", "end"}));
}

TEST_F(BlastFlash, APausedMissionGetsNoShake_ClippedSquaresKeepTheirColour) {
  run_mode = 1;
  create({0, 0, -5, 0});
  frame();
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(g_ViewState->target.x, 0.0f);
  // The clipper may hand back up to 16 vertices, each with the square's colour.
  clipped = 16;
  trace.clear();
  send(kMsgDraw12);
  EXPECT_EQ(trace[1], "square 16 0.375000");
}

}  // namespace
