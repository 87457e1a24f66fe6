// The surface trail: its type from the name, the history laid behind a moving owner, the
// strength following the owner, the spawns while tilted, and the band's vertices.
#include "game/effects/surface_trail.h"

#include <cstring>
#include <vector>

#include "game/effects/explosion.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/player/camera.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kTrail = 0x09400000;
constexpr u32 kSurfaceTrailOwner = 0x09400200;
constexpr u32 kSurfaceTrailCamera = 0x09400400;
constexpr u32 kName = 0x09400600;
constexpr u32 kBand = 0x09410000;
constexpr u32 kList = 0x09500000;

class SurfaceTrail : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    for (u32 t = 0; t < 256; ++t) m.poke<f32>(k_FxSurfaceTrailTypes.addr + 16 * t, 0.0f);
    plant_type(7, FxSurfaceTrailType{2.0f, 1.0f, 4.0f, 0.0f});
    plant_type(12, FxSurfaceTrailType{3.0f, 1.0f, 4.0f, 0.0f});
    m.plant(k_FxSurfaceReset, 1000.0f);
    m.plant(k_FxSurfaceTiltLimit, 0.5f);
    m.plant(k_FxSurfaceRise, 0.25f);
    m.plant(k_FxSurfaceUnit, 1.0f);
    m.plant(k_FxSurfaceStillFall, 0.5f);
    m.plant(k_FxSurfaceTiltFall, 0.125f);
    m.plant(k_FxSurfaceScroll, 0.25f);
    m.plant(k_FxSurfaceWidth, 0.5f);
    m.plant(k_FxSurfaceHalf, 0.5f);
    m.plant(k_FxSurfaceHeight, 3.0f);
    m.plant(k_FxSurfaceAgeDivisor, 1000.0f);
    m.plant(k_FxSurfaceWidening, 10.0f);
    *g_ft_delta_60HzTicks = 1.0f;
    *g_FxWorldTintBytes = 0x00C86432;  // r 50, g 100, b 200
    owner()->pos = Vec4{100, 50, 200, 0};
    m.poke<u32>(g_ActiveCamera.addr, kSurfaceTrailCamera);
    ObjectP(kSurfaceTrailCamera)->pos = Vec4{0, 0, 0, 0};
    std::strcpy(Ptr<char>(kName).host(), "SFX07");
    m.fake(Obj_GetOwner, [](Game, ObjectP) { return ObjectP(kSurfaceTrailOwner); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o ? o.addr() | 1 : 0; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return owner_alive && h ? ObjectP(h & ~1u) : ObjectP{}; });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 0x30033; });
    states = &m.fake(Obj_SetState);
    spawns =
        &m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP(0x09400800); });
    rings = &m.fake(Fx_RegisterInRing);
    m.fake(Model_DistanceFade, [](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return 1.0f; });
    m.fake(Gfx_CallPresetList);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_BindTexture);
    m.fake(Gfx_SetTexWrap);
    m.fake(FrameMem_Alloc, [](Game, s32, s32) -> u32 { return kBand; });
    *g_gfxBufferIndex = 0;
    *g_gfxCtxSlot = 0;
    GeList_ResetContext(m.game(), ge_current_list());
    GeList_Init(m.game(), ge_current_list(), kList, 0x1000);
  }
  void plant_type(u32 t, const FxSurfaceTrailType& row) { *k_FxSurfaceTrailTypes[static_cast<s32>(t)] = row; }
  ObjectP trail() { return ObjectP(kTrail); }
  ObjectP owner() { return ObjectP(kSurfaceTrailOwner); }
  Ptr<FxSurfaceTrailWork> work() { return Ptr<FxSurfaceTrailWork>(kTrail + 224); }
  void send(u8 msg) { Fx_SurfaceTrailHandler(m.game(), trail(), msg, 0); }
  void create(u32 name = kName) {
    std::memset(trail().host(), 0, sizeof(GameObject));
    trail()->user_word = name;
    send(MSG_CREATE);
  }
  bool dying() {
    for (const auto& c : states->calls)
      if (std::get<0>(c).addr() == kTrail && std::get<1>(c) == OBJ_DYING) return true;
    return false;
  }
  // The band's vertices as the last draw wrote them, and their count from the draw command.
  std::vector<FxBandVertex> band() {
    const u32 prim = m.peek<u32>(ge_current_list()->writePtr - 4);
    EXPECT_EQ(prim >> 16, 0x0404u);  // a triangle strip
    std::vector<FxBandVertex> out;
    for (u32 i = 0; i < (prim & 0xFFFF); ++i) out.push_back(Ptr<FxBandVertex>(kBand)[static_cast<s32>(i)]);
    return out;
  }

  bool owner_alive = true;
  FakeCalls<ObjectP, u8>* states = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP>* rings = nullptr;
};

TEST_F(SurfaceTrail, TheTypeComesFromTwoDigitsOfTheName) {
  struct Case {
    const char* name;
    u8 type;
    bool kept;
  } cases[] = {{"SFX07", 7, true}, {"SFX12", 12, true}, {"SFX13", 13, false}, {nullptr, 0, false}};
  for (const Case& c : cases) {
    states->calls.clear();
    if (c.name) std::strcpy(Ptr<char>(kName).host(), c.name);
    create(c.name ? kName : 0);
    EXPECT_EQ(work()->type, c.type);
    EXPECT_EQ(dying(), !c.kept);
  }
  EXPECT_EQ(*g_FxSurfaceTrailTexId, 0x33);
  EXPECT_EQ(work()->prev_x, 100.0f);
  EXPECT_EQ(work()->owner, kSurfaceTrailOwner | 1);
}

TEST_F(SurfaceTrail, PointsAreLaidEveryFiveHundredUnitsAndAJumpRestartsTheHistory) {
  create();
  const auto move = [&](int updates) {
    for (int k = 0; k < updates; ++k) {
      owner()->pos.z = owner()->pos.z + 100.0f;
      send(MSG_UPDATE);
    }
  };
  move(1);  // no history: a point is laid at once, one unit ahead of the owner
  EXPECT_EQ(work()->count, 1);
  EXPECT_EQ(work()->points[0][1], 301.0f);
  move(5);  // ages 100 .. 500
  EXPECT_EQ(work()->count, 1);
  EXPECT_EQ(work()->ages[0], 500);
  move(1);  // the newest is 500 old: the next point
  EXPECT_EQ(work()->count, 2);
  EXPECT_EQ(work()->ages[0], 0);
  EXPECT_EQ(work()->ages[1], 500);
  EXPECT_EQ(work()->intensity, 1.0f);
  move(30);
  EXPECT_EQ(work()->count, 4);
  owner()->pos.x = owner()->pos.x + 5000.0f;  // a jump past the reset distance
  send(MSG_UPDATE);
  EXPECT_EQ(work()->count, 1);
  EXPECT_EQ(work()->points[0][0], 5100.0f);
}

TEST_F(SurfaceTrail, AStandingOwnerFadesItOutAndClearsItsHistory) {
  create();
  for (int k = 0; k < 4; ++k) {
    owner()->pos.z = owner()->pos.z + 10.0f;
    send(MSG_UPDATE);
  }
  EXPECT_EQ(work()->intensity, 1.0f);
  send(MSG_UPDATE);
  EXPECT_EQ(work()->intensity, 0.5f);
  EXPECT_EQ(work()->ages[0], 30);  // ages kept while standing
  send(MSG_UPDATE);
  EXPECT_EQ(work()->count, 1);
  send(MSG_UPDATE);
  EXPECT_EQ(work()->intensity, 0.0f);
  EXPECT_EQ(work()->count, 0);
  EXPECT_FALSE(dying());
  // Gone with its owner.
  owner_alive = false;
  send(MSG_UPDATE);
  EXPECT_TRUE(dying());
}

TEST_F(SurfaceTrail, WhileTiltedItSpawnsEverySeventeenUpdates) {
  create();
  owner()->rot2.x = 1.0f;
  for (int k = 0; k < 34; ++k) send(MSG_UPDATE);
  ASSERT_EQ(spawns->count(), 2u);
  EXPECT_EQ(std::get<0>((*spawns)[0]), 89);
  EXPECT_EQ(std::get<4>((*spawns)[0]).addr(), kSurfaceTrailOwner);
  EXPECT_EQ(rings->count(), 2u);
  EXPECT_FALSE(dying());
  trail()->frame_flags = 0x800000;
  send(MSG_UPDATE);
  EXPECT_TRUE(dying());
}

TEST_F(SurfaceTrail, WithoutHistoryTheBandIsTheQuadOfTheLeadingEdges) {
  create();
  work()->intensity = 0.5f;
  send(MSG_DRAW10 + 1);
  const std::vector<FxBandVertex> v = band();
  ASSERT_EQ(v.size(), 4u);
  // The outer edge two units ahead, black; the inner one a unit ahead, tint x intensity.
  EXPECT_EQ(v[0].colour, 0xFF000000u);
  EXPECT_EQ(v[2].colour, 0xFF000000u | 100u << 16 | 50u << 8 | 25u);
  EXPECT_EQ(v[0].y, 3.0f);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[1].u, 1.0f);
  EXPECT_EQ(v[2].v, 0.5f);
}

TEST_F(SurfaceTrail, TheBandFadesIntoItsLastPointWhichIsBlack) {
  create();
  work()->intensity = 1.0f;
  work()->count = 3;
  const f32 pts[3][2] = {{100, 150}, {100, 100}, {100, 50}};
  const u16 ages[3] = {0, 500, 1000};
  for (u32 k = 0; k < 3; ++k) {
    work()->points[k][0] = pts[k][0];
    work()->points[k][1] = pts[k][1];
    work()->ages[k] = ages[k];
  }
  send(MSG_DRAW10 + 1);
  const std::vector<FxBandVertex> v = band();
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v[4].colour, 0xFF000000u | 200u << 16 | 100u << 8 | 50u);  // age 0: the whole tint
  EXPECT_EQ(v[6].colour, 0xFF000000u | 100u << 16 | 50u << 8 | 25u);   // half way
  EXPECT_EQ(v[8].colour, 0xFF000000u);                                 // the last point
  // Across the segment (along z): the sides lie on x, widening with age.
  EXPECT_FLOAT_EQ(v[4].x, 100.0f + 1.0f);
  EXPECT_FLOAT_EQ(v[7].x, 100.0f - 1.0f - 5.0f);
  EXPECT_FLOAT_EQ(v[8].v, 2.0f);  // (k + 2) x the step
}

// The band drawn by the software GE, seen from above: red where it is fresh, fading to black
// at its last point and at its outer leading edge.
TEST_F(SurfaceTrail, TheGeDrawsTheBandBlackAtItsLastPoint) {
  m.poke<u32>(0x08b952c0, 0x0B000000);  // the static state list: a bare return here
  plant_type(7, FxSurfaceTrailType{0.6f, 0.3f, 1.0f, 0.0f});
  m.plant(k_FxSurfaceWidth, 1.0f);
  m.plant(k_FxSurfaceWidening, 0.0f);
  *g_FxWorldTintBytes = 0x000000F8;  // pure red
  owner()->pos = Vec4{0.0f, 3.0f, 0.1f, 0.0f};
  ObjectP(kSurfaceTrailCamera)->pos = Vec4{0.0f, 3.0f, 0.0f, 0.0f};
  create();
  work()->intensity = 1.0f;
  work()->count = 3;
  const f32 z[3] = {0.0f, -0.3f, -0.6f};
  const u16 ages[3] = {0, 500, 1000};
  for (u32 k = 0; k < 3; ++k) {
    work()->points[k][0] = 0.0f;
    work()->points[k][1] = z[k];
    work()->ages[k] = ages[k];
  }
  // Identity projection and world; the view turns the ground plane to face the screen (z up).
  const MtxP view(0x09420040);
  *view = Mtx{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  screen({}, view);
  GeList_PutWord(m.game(), ge_current_list(), 0x50000001);  // smooth shading
  send(MSG_DRAW10 + 1);
  run();

  const auto red = [&](s32 x, s32 y) { return m.pixel16(0x04000000, x, y) & 0x1F; };
  // Rows: outer edge 41, inner edge 82, points at 136, 177 and 218; columns 120 .. 360.
  EXPECT_EQ(red(240, 110), 31);  // fresh, between the inner edge and the newest point
  EXPECT_GT(red(240, 60), 0);    // rising from the black outer edge
  EXPECT_LT(red(240, 60), 31);
  EXPECT_GT(red(240, 190), 0);  // fading toward the last point
  EXPECT_LT(red(240, 190), 16);
  EXPECT_LE(red(240, 216), 2);  // black at the last point
  for (auto [x, y] : {std::pair{240, 230}, {240, 30}, {100, 136}, {380, 136}})
    EXPECT_EQ(m.pixel16(0x04000000, x, y), 0) << x << "," << y;
}

class SurfaceTrailRegistration : public GameTest {};

TEST_F(SurfaceTrailRegistration, FunctionsCopiesAndDataAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Fx_SurfaceTrailHandler), FUNCTION_AT(Fx_TrailSideVector)});
  const std::pair<u32, const char*> copies[] = {{0x0894d9d8, "GeList_PutWord"},
                                                {0x0894da1c, "GeList_Draw"},
                                                {0x0894da74, "GeList_AllocInline"},
                                                {0x0894db34, "GeList_DrawArray"}};
  for (const auto& [addr, name] : copies) {
    const char* own = func_name(addr);
    EXPECT_STREQ(own ? own : "(none)", name) << std::hex << addr;
  }
  expect_data_at({{0x08aa3930, "g_FxSurfaceTrailTexId", 2},
                  {0x08a586c8, "k_FxSurfaceTrailTypes", 4096},
                  {0x08a47b04, "k_FxSurfaceReset", 4},
                  {0x08a47b34, "k_FxSurfaceWidening", 4}});
}

}  // namespace
