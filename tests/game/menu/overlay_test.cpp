// The screen overlay: its one object and the setters without it, the passes its layers draw in
// by mode, the frozen phase, the fades with the switch to off, and the marker.
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window.h"
#include "tests/game/menu/menu_fixture.h"
#include "tests/support/registration.h"

namespace {

// Runs the overlay's real handler against faked resource and drawing calls. Each fake appends to
// one list, so a test can compare what was drawn, in which order and at which depth. Tests start
// with no overlay and make their own through create(). Time advances 10 ticks a frame, the step
// behind the expected phase and alpha values.
class Overlay : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    mgr = g_ObjectTable.ptr();
    ObjMgr_ComputeLayout(g(), mgr, 320, 64, 0x09000008, 16);
    ObjMgr_Init(g(), mgr);
    g_ObjClassTable[kOverlayClass]->list = 1;
    g_ObjClassTable[kOverlayClass]->handler = ObjHandler(GAME_FN_TYPE(Menu_OverlayHandler)::addr);
    *g_MenuOverlay = 0;
    *g_ft_delta_60HzTicks = 10.0f;
    // Only the overlay's own pack id yields a nonzero pack, so finding 0x09700000 in bound later
    // proves that this id was the one looked up.
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return id == kOverlayPackResource ? 0x09700000 : 0; });
    m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return 33; });
    m.fake(ResTable_Bind, [this](Game, ResPackViewP, u32 pack) { bound = pack; });
    // The depth stays in the fixture until the next begin, so each draw recorded after it is
    // stamped with the depth of the object it belongs to.
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 z) -> f32 {
      depth = z;
      return z;
    });
    m.fake(Gfx_EndObject);
    m.fake(Text_SpriteDrawDefault, [this](Game, ResPackViewP, s32 entry, s32) { seen("entry", entry); });
    m.fake(SpriteAnim_Draw, [this](Game, ResPackViewP, s32 time, s32 entry) {
      seen("anim", entry);
      times.push_back(time);
    });
    m.fake(Text_SpriteDraw, [this](Game, ResPackViewP, s32 entry, s16 x, s16 y, s32, f32, u8) {
      seen("marker", entry);
      marker_at = {x, y};
    });
    // Flag changes go into the same list as the draws, which lets a test check that they bracket a
    // particular draw.
    m.fake(Hud_SetFlagBits, [this](Game, u32, u8 bits, s32 on) { seen(on != 0 ? "set" : "clear", bits); });
  }
  // Truncates the depth to a whole number; expected depths have to be truncated the same way
  // before comparing.
  void seen(const std::string& what, s32 n) { drawn.emplace_back(what, n, static_cast<s32>(depth)); }
  ObjectP create() {
    Menu_OverlayCreate(g());
    return ObjectP(Menu_OverlayGet(g()));
  }
  // One frame's two draw passes.
  void frame(ObjectP o) {
    // Calls the handler directly, first pass before second, without going through the object
    // manager.
    Menu_OverlayHandler(g(), o, MSG_DRAW10, 0);
    Menu_OverlayHandler(g(), o, MSG_DRAW25, 0);
  }
  ObjMgrP mgr;
  u32 bound = 0;
  f32 depth = 0;
  std::vector<std::tuple<std::string, s32, s32>> drawn;  // what, entry or bits, depth
  std::vector<s32> times;
  std::pair<s16, s16> marker_at{};
};

TEST_F(Overlay, OneOverlayAndSettersThatWaitForIt) {
  EXPECT_EQ(Menu_OverlayGetMode(g()), kOverlayModeOff);
  // With no overlay these three calls must leave nothing behind: the handle is still 0 afterwards.
  Menu_OverlaySetMode(g(), 4);
  Menu_OverlaySetVisible(g(), 1);
  Menu_OverlayDestroy(g());
  EXPECT_EQ(Menu_OverlayGet(g()), 0u);
  const ObjectP o = create();
  ASSERT_TRUE(o);
  EXPECT_EQ(Menu_OverlayGetMode(g()), kOverlayModeFresh);
  EXPECT_EQ(bound, 0x09700000u);
  EXPECT_EQ(overlay_work(o)->texture, 33);
  Menu_OverlayCreate(g());  // exists: nothing new
  EXPECT_EQ(Menu_OverlayGet(g()), o.addr());
  Menu_OverlayDestroy(g());
  EXPECT_EQ(Menu_OverlayGet(g()), 0u);
  // Destroying clears the handle at once, while the object itself is still readable and only
  // marked as dying.
  EXPECT_EQ(o->state, OBJ_DYING);
}

TEST_F(Overlay, ModeFiveDrawsTheBackdropAndMarkerInTheFirstPass) {
  const ObjectP o = create();
  Menu_OverlaySetVisible(g(), 1);
  const OverlayShape k = *k_OverlayShape;
  const s32 back = static_cast<s32>(k.backdrop_depth), mark = static_cast<s32>(k.marker_depth),
            top = static_cast<s32>(k.top_depth);
  const std::vector<std::tuple<std::string, s32, s32>> backdrop = {
      {"entry", 0, back}, {"anim", 1, back}, {"entry", 2, back}, {"marker", 5, mark}};
  // Bits 9 are set just before animation 6 and cleared right after it, so the two entries drawn
  // earlier in this layer are not affected.
  const std::vector<std::tuple<std::string, s32, s32>> top_layer = {
      {"entry", 4, top}, {"entry", 3, top}, {"set", 9, top}, {"anim", 6, top}, {"clear", 9, top}};
  Menu_OverlayHandler(g(), o, MSG_DRAW10, 0);
  EXPECT_TRUE(drawn.empty());  // mode 2: nothing in the first pass
  Menu_OverlayHandler(g(), o, MSG_DRAW25, 0);
  // In mode 2 the second pass draws both layers, backdrop first, so the expected list is the two
  // joined in that order.
  auto want = backdrop;
  want.insert(want.end(), top_layer.begin(), top_layer.end());
  EXPECT_EQ(drawn, want);
  EXPECT_EQ(marker_at, (std::pair<s16, s16>{-16, -8}));
  // The deep mode moves only the backdrop and marker to the first pass; the top layer stays in the
  // second.
  Menu_OverlaySetMode(g(), kOverlayModeDeep);
  drawn.clear();
  Menu_OverlayHandler(g(), o, MSG_DRAW10, 0);
  EXPECT_EQ(drawn, backdrop);
  drawn.clear();
  Menu_OverlayHandler(g(), o, MSG_DRAW25, 0);
  EXPECT_EQ(drawn, top_layer);
}

TEST_F(Overlay, ModeFourHoldsThePhaseAndTwoResumesIt) {
  const ObjectP o = create();
  const OverlayWorkP w = overlay_work(o);
  frame(o);
  frame(o);
  const f32 phase = w->phase;
  // Two frames of 10 ticks give 20 ticks of phase. Each frame sends two draw messages, so
  // advancing in both passes would give 40 and fail here.
  EXPECT_FLOAT_EQ(phase, 2 * 10 * k_OverlayShape->start_speed);
  Menu_OverlaySetMode(g(), kOverlayModeFrozen);
  frame(o);
  EXPECT_EQ(w->alpha, kOverlayDimmedAlpha);
  EXPECT_FLOAT_EQ(w->phase, phase);
  Menu_OverlaySetMode(g(), kOverlayModeFresh);
  frame(o);
  // The phase goes on from the held value by one frame's step; the frame spent frozen is not made
  // up.
  EXPECT_FLOAT_EQ(w->phase, phase + 10 * k_OverlayShape->start_speed);
  EXPECT_EQ(w->alpha, 255);
}

TEST_F(Overlay, AFadeOutReachesZeroThenTurnsOffAndDrawsNothing) {
  const ObjectP o = create();
  const OverlayWorkP w = overlay_work(o);
  // The marker is asked for so that the empty lists below also prove that it is suppressed at
  // alpha 0.
  Menu_OverlaySetVisible(g(), 1);
  Menu_OverlaySetMode(g(), 1);  // 30 ticks, 10 a frame
  std::vector<s32> alphas;
  for (s32 i = 0; i < 3; ++i) {
    frame(o);
    alphas.push_back(w->alpha);
  }
  // After 10, 20 and 30 of 30 ticks, 255 x 20/30 = 170, 255 x 10/30 = 85, then 0.
  EXPECT_EQ(alphas, (std::vector<s32>{170, 85, 0}));
  // Reaching alpha 0 does not yet change the mode; the switch to off comes with the next frame.
  EXPECT_EQ(w->mode, 1);
  drawn.clear();
  frame(o);
  EXPECT_EQ(w->mode, kOverlayModeOff);
  frame(o);
  EXPECT_TRUE(drawn.empty());   // no layer, no marker at alpha 0
  Menu_OverlaySetMode(g(), 0);  // a fade in rises to full
  for (s32 i = 0; i < 4; ++i) frame(o);
  EXPECT_EQ(w->alpha, 255);
  // Written straight into the work data, bypassing the setter, so the handler itself has to cope
  // with a mode it has no entry for.
  w->mode = 9;  // outside the table: off
  drawn.clear();
  frame(o);
  EXPECT_EQ(w->alpha, 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Overlay, TheMarkerShowsOnlyWhenAskedFor) {
  const ObjectP o = create();
  frame(o);
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const auto& d) { return std::get<0>(d) == "marker"; }), 0);
  Menu_OverlaySetVisible(g(), 1);
  EXPECT_EQ(overlay_work(o)->flags, kOverlayMarker);
  frame(o);
  // The list was not cleared, but the first frame added no marker, so this one comes from the
  // second frame: one marker over both passes.
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const auto& d) { return std::get<0>(d) == "marker"; }), 1);
  Menu_OverlaySetVisible(g(), 0);
  EXPECT_EQ(overlay_work(o)->flags, 0u);
}

// A plain test with its own machine, so none of the fixture's fakes are installed while the
// addresses are checked.
TEST(OverlayRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Menu_OverlayCreate),
      FUNCTION_AT(Menu_OverlayDestroy),
      FUNCTION_AT(Menu_OverlayGet),
      FUNCTION_AT(Menu_OverlaySetMode),
      FUNCTION_AT(Menu_OverlayGetMode),
      FUNCTION_AT(Menu_OverlaySetVisible),
      FUNCTION_AT(Menu_OverlayInit),
      FUNCTION_AT(Menu_OverlayDrawBackdrop),
      FUNCTION_AT(Menu_OverlayDrawMarker),
      FUNCTION_AT(Menu_OverlayDrawTop),
      FUNCTION_AT(Menu_OverlayHandler),
  });
  expect_data_at({
      {provisional::g_MenuOverlay, "g_MenuOverlay", 4},
      {provisional::k_OverlayModes, "k_OverlayModes", 6},
      {provisional::k_OverlayShape, "k_OverlayShape", 52},
      {provisional::k_OverlayTextureName, "k_OverlayTextureName", 16},
  });
}

}  // namespace
