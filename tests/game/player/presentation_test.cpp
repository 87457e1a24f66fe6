// The cockpit model, the hangar and orbiting cameras, the aircraft model that follows its owner
// and the sky sprite.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "tests/support/game_machine.h"

namespace {

// Sends messages straight to the handlers of an object at a fixed guest address, then reads back
// that object, its work block, the globals and the calls the fakes recorded. PresentationTest
// fakes the view mode, the handles and the model calls; each derived fixture first plants the
// strings and constants its handler reads. Creation comes before the other messages, because they
// work on what it leaves in the work block. The late update also gets a draw record, and much of
// the checking is about who draws: the handler itself, the router through that record, or nobody.
constexpr u32 kPresentationObject = 0x09500000;
constexpr u32 kOwner = 0x09500200;
constexpr u32 kPresentationCamera = 0x09500400;
constexpr u32 kPresentationPlayer = 0x09500600;
constexpr u32 kRecord = 0x09500800;  // the router's draw record
constexpr u32 kNode = 0x09500900;    // the moved node's matrix
constexpr u32 kUserRecord = 0x09500a00;
// Seven paths fill 0x09510000 to 0x09516fff, which keeps them clear of kStage at 0x09520000.
constexpr u32 kPaths = 0x09510000;  // path p at kPaths + 0x1000 * p
constexpr u32 kStage = 0x09520000;
constexpr u32 kOwnerHandle = 0x6001;
constexpr u32 kCockpitHandle = 0x6002;

// The third value is the cockpit bit with bit 31 added. The cockpit bit alone leaves the drawing
// to the router; with bit 31 the late update places the model and draws it itself.
constexpr u32 kViewInside = 0x1, kViewCockpit = 0x2, kViewCockpitPlaced = 0x80000002;

using PresentationTrace = std::vector<std::string>;

Vec4 pres_v4(f32 x, f32 y, f32 z, f32 w = 0.0f) { return Vec4{x, y, z, w}; }
// Compares w as well, so a test also notices whether a position was stored as a point (w 1) or
// with w cleared.
void expect_pres_vec(const Vec4& a, const Vec4& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
  EXPECT_NEAR(a.w, b.w, 1e-5f);
}
// The loop runs up to and including strlen, so the terminator is written too: "ck%02d" takes seven
// bytes.
void put_string(u32 addr, const char* s) {
  for (size_t i = 0; i <= std::strlen(s); ++i) store<u8>(addr + static_cast<u32>(i), static_cast<u8>(s[i]));
}
// The address is tested before the first load, so a null pointer reads as an empty string. An
// absent animation name therefore shows up as nothing after the last bar in names.
std::string read_string(u32 addr) {
  std::string s;
  for (u8 c; addr != 0 && (c = load<u8>(addr)) != 0; ++addr) s.push_back(static_cast<char>(c));
  return s;
}
Mtx identity() {
  Mtx m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

class PresentationTest : public GameTest {
 protected:
  void SetUp() override {
    store<f32>(0x08a3f53c, 1.0f);        // Mtx_MakeScale's m[3][3]
    store<f64>(0x08a42618, M_PI / 2.0);  // radians per quarter turn of Mtx_RotY
    *g_PlayerTransform = ObjectP(kPresentationPlayer);
    *g_PlayerMatrix = identity();
    // Aircraft 7 and colour 3 are the numbers that reappear in the expected names, such as ck07_3
    // and pl07_3.
    g_Config->aircraft = 7;
    g_Config->colour = 3;
    *g_ft_delta_60HzTicks = 1.0f;
    // Reads view_flags at the time of the call, so a test can change the view between two messages
    // without faking again.
    m.fake(Camera_GetViewMode, [this](Game) { return static_cast<s32>(view_flags); });
    // A handle missing from the map resolves to a null object. Tests use this to make an owner or
    // the cockpit vanish without touching its memory.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      auto it = handles.find(h);
      return ObjectP(it == handles.end() ? 0 : it->second);
    });
    m.fake(Obj_ToHandle,
           [](Game, ObjMgrP, ObjectP o) { return o.addr() == kPresentationObject ? kCockpitHandle : 0u; });
    m.fake(Obj_SetFlags);
    m.fake(Obj_RequestPostUpdate);
    starts = &m.fake(
        Model_StartAnimByName, [this](Game, ObjectP, Ptr<const char> a, Ptr<const char> b, Ptr<const char> c, u32) {
          // The names are copied as text during the call, so a later call that formats into the
          // same buffer cannot change what was recorded.
          names.push_back(read_string(a.addr()) + "|" + read_string(b.addr()) + "|" + read_string(c.addr()));
        });
    m.fake(Model_ReleaseAnim);
    draws = &m.fake(Model_DrawObject);
  }
  Game g() { return m.game(); }

  ObjectP o{kPresentationObject};
  u32 view_flags = 0;
  std::map<u32, u32> handles;
  std::vector<std::string> names;
  // Recorded arguments are indexed in this order, without the Game: for draws, 0 is the object, 1
  // the matrix and 2 the first flag word. SetUp must run before either pointer is used.
  FakeCalls<ObjectP, Ptr<const char>, Ptr<const char>, Ptr<const char>, u32>* starts = nullptr;
  FakeCalls<ObjectP, Ptr<Mtx>, u32, u32>* draws = nullptr;
};

// ---- the cockpit ------------------------------------------------------------------------------

class CockpitTest : public PresentationTest {
 protected:
  // Strings, constants and the camera have to be in guest memory before MSG_CREATE at the end,
  // since creation already formats the model names from them.
  void SetUp() override {
    PresentationTest::SetUp();
    put_string(0x08a43a80, "ck%02d");
    put_string(0x08a43a90, "ck%02d_%d");
    put_string(0x08a43aa0, "needle");
    // The node's angle is phase / period * turn, so 15 ticks give 15 / 60 * 6 = 1.5 radians.
    store<f32>(0x08a43aa8, 60.0f);  // period
    store<f32>(0x08a43aac, 2.0f);   // scale
    store<f32>(0x08a43ab0, 6.0f);   // turn per period
    // Whatever name is asked for, the node is 4 and its matrix lies at kNode, so a test can preset
    // the matrix and read the result there.
    m.fake(Model_FindNode, [](Game, ObjectP, Ptr<const char>) { return 4; });
    m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32) { return Ptr<Mtx>(kNode); });
    *g_ActiveCamera = ObjectP(kPresentationCamera);
    ObjectP(kPresentationCamera)->pos = pres_v4(10, 20, 30, 1);
    Cockpit_Handler(g(), o, MSG_CREATE, 0);
  }
  void late() { Cockpit_Handler(g(), o, MSG_LATE_UPDATE, kRecord); }
  Ptr<CockpitWork> w{kPresentationObject + 224};
  ObjDrawRecordP rec{kRecord};
};

TEST_F(CockpitTest, CreationDressesTheCurrentAircraft) {
  EXPECT_EQ(names, (std::vector<std::string>{"ck07|ck07_3|"}));
  EXPECT_EQ(w->aircraft, 7);
  EXPECT_EQ(o->model_kind, 1);
  EXPECT_EQ(g_CockpitObject->addr(), kPresentationObject);
  EXPECT_EQ(*g_CockpitHandle, kCockpitHandle);
  EXPECT_EQ(Cockpit_GetObject(g()).addr(), kPresentationObject);
  // Re-dressed for another aircraft while it exists; nothing without it.
  Cockpit_SetAircraft(g(), 9);
  // The handle is not in the map yet, so the first Cockpit_SetAircraft finds no object and starts
  // no animation; the count is still the one from creation.
  EXPECT_EQ(starts->count(), 1u);
  handles[kCockpitHandle] = kPresentationObject;
  Cockpit_SetAircraft(g(), 9);
  EXPECT_EQ(names.back(), "ck09|ck09_3|");
  EXPECT_EQ(w->aircraft, 9);
  Cockpit_Handler(g(), o, MSG_DESTROY, 0);
  EXPECT_FALSE(*g_CockpitObject);
}

TEST_F(CockpitTest, HiddenWithoutTheCockpitBitAndDrawnByTheRouterWithoutBit31) {
  view_flags = kViewInside;
  Cockpit_Handler(g(), o, MSG_UPDATE, 0);
  EXPECT_EQ(o->model_kind, 0);
  // Put back to 1 by hand to show that the late update hides the model by itself, not just the
  // update before it.
  o->model_kind = 1;
  // A marker value: a hidden cockpit must leave the record alone, so 9 has to survive the late
  // update. In the cockpit view below the same field is cleared to 0.
  rec->kind = 9;
  late();
  EXPECT_EQ(o->model_kind, 0);
  EXPECT_EQ(rec->kind, 9u);

  view_flags = kViewCockpit;
  Cockpit_Handler(g(), o, MSG_UPDATE, 0);
  EXPECT_EQ(o->model_kind, 1);
  late();
  EXPECT_EQ(rec->kind, 0u);
  EXPECT_EQ(rec->built, 0u);
  EXPECT_EQ(draws->count(), 0u);
}

TEST_F(CockpitTest, PlacedAtTheCameraWithTheNodeMovedPerAircraft) {
  view_flags = kViewCockpitPlaced;
  // Each update adds the frame delta, planted as 1 tick, so fifteen updates bring the phase to 15.
  for (int i = 0; i < 15; ++i) Cockpit_Handler(g(), o, MSG_UPDATE, 0);
  EXPECT_FLOAT_EQ(w->phase, 15.0f);
  ObjectP(kPresentationPlayer)->rot2.y = 0.5f;
  // The node: turned by the phase (15 / 60 of a period of 6), by the player's yaw, scaled by 2
  // with its translation kept, or left alone.
  struct Case {
    s32 aircraft;
    // Two diagonal entries are enough to tell the cases apart: a turn about y changes m00 and
    // leaves m11 at 1, the scale makes both 2, and an untouched node keeps both at 1.
    f32 m00, m11;
  } const cases[] = {{29, std::cos(1.5f), 1}, {26, std::cos(0.5f), 1}, {27, 2, 2}, {0, 2, 2}, {12, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aircraft);
    // Written straight into the work block, which picks the node's treatment without dressing the
    // model again.
    w->aircraft = c.aircraft;
    // The late update changes the node's matrix in place, so each case starts from a fresh one;
    // otherwise the turns and scales would pile up from case to case.
    Mtx start = identity();
    // An offset of 5 that must come through unchanged: turning or scaling the node may not move
    // it.
    start.m[3][0] = 5.0f;
    *Ptr<Mtx>(kNode) = start;
    rec->built = 0;
    late();
    EXPECT_EQ(rec->kind, 4u);
    EXPECT_EQ(rec->built, 1u);
    const Mtx r = *rec.at(&ObjDrawRecord::matrix);
    // The model's own matrix carries the planted scale of 2 for each aircraft in the list, with
    // the camera's position as its unscaled translation.
    EXPECT_FLOAT_EQ(r.m[0][0], 2.0f);
    expect_pres_vec(pres_v4(r.m[3][0], r.m[3][1], r.m[3][2], r.m[3][3]), pres_v4(10, 20, 30, 1));
    const Mtx n = *Ptr<Mtx>(kNode);
    EXPECT_NEAR(n.m[0][0], c.m00, 1e-5f);
    EXPECT_NEAR(n.m[1][1], c.m11, 1e-5f);
    expect_pres_vec(pres_v4(n.m[3][0], n.m[3][1], n.m[3][2], n.m[3][3]), pres_v4(5, 0, 0, 1));
  }
  EXPECT_TRUE(o->frame_flags & 0x20000000);
  ASSERT_EQ(draws->count(), 5u);
  EXPECT_EQ(std::get<2>((*draws)[0]), 4u);
}

// The map of handles is empty here, so the second lookup must reach the cockpit object without
// resolving its handle.
TEST_F(CockpitTest, LocatorsComeFromTheAircraftInAnInsideViewAndTheCockpitOtherwise) {
  auto& loc = m.fake(Model_LocatorWorldByName, [](Game, ObjectP, Ptr<const char>, Ptr<Mtx>) { return 2; });
  view_flags = kViewInside;
  EXPECT_EQ(Player_LocatorWorld(g(), Ptr<const char>(0x08a43aa0), Ptr<Mtx>(kRecord)), 2);
  view_flags = kViewCockpit;
  Player_LocatorWorld(g(), Ptr<const char>(0x08a43aa0), Ptr<Mtx>(kRecord));
  EXPECT_EQ(std::get<0>(loc[0]).addr(), kPresentationPlayer);
  EXPECT_EQ(std::get<0>(loc[1]).addr(), kPresentationObject);
}

// ---- the hangar camera ----------------------------------------------------------------------

class HangarCamTest : public PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    // This local array hides the fixture's names member inside SetUp; it holds the addresses where
    // the seven path names are planted.
    const u32 names[7] = {0x08a43ac0, 0x08a43acc, 0x08a43ad8, 0x08a43ae4, 0x08a43af0, 0x08a43afc, 0x08a43b08};
    for (u32 p = 0; p < 7; ++p) {
      put_string(names[p], ("path" + std::to_string(p)).c_str());
      const u32 r = kPaths + 0x1000 * p;
      // Path 6 gets a single keyframe, the case where count - 1 is 0 and there is nothing to
      // advance through.
      const u16 count = p == 6 ? 1 : 5;
      store<u16>(r + 8, count);
      for (u32 k = 0; k < count; ++k) {
        // A path resource has its keyframe count at offset 8 and its 32-byte keyframes from offset
        // 32.
        const Ptr<CameraKeyframe> key(r + 32 + 32 * k);
        // Eye x encodes both the path and the keyframe, so 203 can only be keyframe 3 of path 2.
        key->eye[0] = 100.0f * static_cast<f32>(p) + static_cast<f32>(k);
        key->eye[1] = 10.0f;
        key->eye[2] = 50.0f;
      }
    }
    put_string(0x08a43b14, "extra");
    // The fifth character of "path0" to "path6" is the digit that selects the resource, so any
    // name other than "extra" must have that form.
    m.fake(Res_GetByName, [](Game, Ptr<const char> n) {
      const std::string s = read_string(n.addr());
      return s == "extra" ? 0x09530000u : kPaths + 0x1000 * static_cast<u32>(s[4] - '0');
    });
    store<f32>(0x08a43b24, 0.0f);
    store<f32>(0x08a43b28, 0.0f);
    store<f32>(0x08a43b2c, 10.0f);
    store<f32>(0x08a43b30, 1.0f);
    store<f32>(0x08a43b34, 45.0f);
    store<f32>(0x08a43b38, 100.0f);
    store<f32>(0x08a43b3c, 0.01f);
    HangarCam_Handler(g(), o, MSG_CREATE, 0);
  }
  // The path's clock and the keyframe's eye x after one update with the selector.
  void step(s32 selector) {
    *g_HangarCamPath = selector;
    HangarCam_Handler(g(), o, MSG_UPDATE, 0);
  }
  Ptr<HangarCamWork> w{kPresentationObject + 224};
};

TEST_F(HangarCamTest, CreationMakesItTheActiveCamera) {
  EXPECT_EQ(g_ActiveCamera->addr(), kPresentationObject);
  EXPECT_EQ(HangarCam_GetObject(g()).addr(), kPresentationObject);
  EXPECT_EQ(w->paths[3], kPaths + 0x3000);
  // The work block keeps the address 4 bytes into the resource, not its start.
  EXPECT_EQ(w->extra, 0x09530004u);
  EXPECT_EQ(w->current, 1);
  expect_pres_vec(o->pos, pres_v4(0, 0, 10));
  expect_pres_vec(o->rot2, pres_v4(0, 10, 0));  // perpendicular to the view, up
  EXPECT_FLOAT_EQ(*g_HangarCamFov, 45.0f);
  HangarCam_Handler(g(), o, MSG_POST_UPDATE, 0);
  expect_pres_vec(g_ViewState->target, pres_v4(0, 0, -10));
  // 45 times the planted 0.01 gives 0.45.
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.45f);
  HangarCam_Handler(g(), o, MSG_DESTROY, 0);
  EXPECT_FALSE(*g_HangarCamObject);
  EXPECT_FALSE(*g_ActiveCamera);
}

TEST_F(HangarCamTest, PathChangesKeepTheClockBetweenPathsAndRestartThroughZero) {
  *g_HangarCamZoom = 100.0f;  // no zoom
  step(2);
  step(2);
  step(2);
  // The eye is taken before the clock advances: the third update shows keyframe 2, at x 202, and
  // leaves the clock at 3.
  EXPECT_FLOAT_EQ(o->pos.x, 202.0f);
  EXPECT_FLOAT_EQ(w->clocks[2], 3.0f);
  step(3);
  step(3);
  EXPECT_FLOAT_EQ(w->clocks[3], 2.0f);
  // Path 2 resumes from its kept clock of 3 and shows x 203. The clock then reaches 4, which is
  // count - 1 for five keyframes, and wraps to 0.
  step(2);  // between non-zero paths the clock is kept
  EXPECT_FLOAT_EQ(o->pos.x, 203.0f);
  EXPECT_FLOAT_EQ(w->clocks[2], 4.0f - 4.0f);  // looped at count - 1
  step(3);
  step(0);
  step(3);  // through 0: restarted
  // Path 3 had a clock of 3 before the selector went to 0. Showing x 300 and not 303 proves that
  // passing through 0 starts it over.
  EXPECT_FLOAT_EQ(o->pos.x, 300.0f);
  EXPECT_FLOAT_EQ(w->clocks[2], 0.0f);
}

TEST_F(HangarCamTest, ANegativeSelectorFreezesTheClockAtTheFixedEye) {
  *g_HangarCamEye = pres_v4(7, 8, 9, 1);
  *g_HangarCamZoom = 100.0f;
  step(4);
  // The sign freezes path 4: its clock stays at the 1 left by the step before, and the eye comes
  // from g_HangarCamEye with w cleared to 0.
  step(-4);
  step(-4);
  EXPECT_FLOAT_EQ(w->clocks[4], 1.0f);
  expect_pres_vec(o->pos, pres_v4(7, 8, 9, 0));
}

TEST_F(HangarCamTest, BadSelectorsAndShortPathsStayInsideTheResources) {
  step(4);
  step(9);  // past the seven paths: path 4 goes on
  EXPECT_EQ(w->current, 4);
  EXPECT_FLOAT_EQ(w->clocks[4], 2.0f);
  step(6);  // one keyframe: held at it
  step(6);
  EXPECT_FLOAT_EQ(w->clocks[6], 0.0f);
  EXPECT_EQ(w->current, 6);
}

// Uses its own machine instead of the fixture, since this camera needs none of the model, handle
// or view mode fakes.
TEST(OrbitCam, CirclesTheViewTarget) {
  GameMachine m;
  const ObjectP o(kPresentationObject);
  m.fake(Obj_RequestPostUpdate);
  for (auto [a, v] : std::map<u32, f32>{{0x08a43b40, 10.0f},
                                        {0x08a43b44, 0.0f},
                                        {0x08a43b48, 1.0f},
                                        {0x08a43b4c, 0.8f},
                                        {0x08a43b50, 1.0f},
                                        {0x08a43b54, 2.5f},
                                        {0x08a43b58, 3.0f},
                                        {0x08a43b5c, 4.0f}})
    store<f32>(a, v);
  OrbitCam_Handler(m.game(), o, MSG_CREATE, 0);
  expect_pres_vec(g_ViewState->eye, pres_v4(0, 0, 10));
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.8f);
  const Ptr<OrbitCamState> s(kPresentationObject + 48);
  // Set after creation, so that it is the target the updates work towards.
  s->targetDistance = 20.0f;
  g_ViewState->target = pres_v4(1, 2, 3, 1);
  std::vector<f32> yaws, distances;
  for (int i = 0; i < 4; ++i) {
    OrbitCam_Handler(m.game(), o, MSG_UPDATE, 0);
    yaws.push_back(s->yaw);
    distances.push_back(s->distance);
  }
  // The yaw grows by 1 per update; the third would reach 3, past the planted limit of 2.5, and
  // comes out as 0.
  EXPECT_EQ(yaws, (std::vector<f32>{1, 2, 0, 1}));
  // The distance moves in steps of 4 and does not settle on 20. From 18 it goes to 22, and from
  // there back to 18 and on to 22 within one update.
  EXPECT_EQ(distances, (std::vector<f32>{14, 18, 22, 22}));  // a step past it: back and on again
  OrbitCam_Handler(m.game(), o, MSG_POST_UPDATE, 0);
  // The eye is the target plus (sin yaw, 0, cos yaw) times the distance, here yaw 1 and distance
  // 22. At yaw 0 and distance 10 this gives the (0, 0, 10) seen after creation.
  expect_pres_vec(g_ViewState->eye, pres_v4(1 + std::sin(1.0f) * 22, 2, 3 + std::cos(1.0f) * 22, 1));
  expect_pres_vec(o->pos, pres_v4(1, 2, 3, 1));
}

// ---- the aircraft model ---------------------------------------------------------------------

class AircraftModelTest : public PresentationTest {
 protected:
  // Does not send MSG_CREATE: the variant has to be in the user record first, so each test calls
  // create() with the one it wants.
  void SetUp() override {
    PresentationTest::SetUp();
    put_string(0x08a44b28, "pl%02d");
    put_string(0x08a44b58, "pc%02d");
    put_string(0x08a44b38, "pl%02d_%d");
    put_string(0x08a44b48, "pa%02d");
    put_string(0x08a44b68, "pca%02d");
    store<f32>(0x08a44b78, 0.5f);
    store<f32>(0x08a44b7c, 0.25f);
    m.fake(Obj_SetState, [this](Game, ObjectP, u8 s) { state = s; });
    drives = &m.fake(Anim_DriveNode);
    m.fake(Obj_BuildMatrix);
    o->owner_handle = kOwnerHandle;
    handles[kOwnerHandle] = kOwner;
    ObjectP(kOwner)->pos = pres_v4(1, 2, 3, 1);
    ObjectP(kOwner)->rot2 = pres_v4(0.1f, 0.2f, 0.3f);
    o->anim_data = 0x09540000;
    store<u8>(0x09540000 + 10, 3);
  }
  void create(u32 variant) {
    // The variant reaches the handler through a pointer: user_word holds the record's address, not
    // the number itself.
    store<u32>(kUserRecord, variant);
    o->user_word = kUserRecord;
    AircraftModel_Handler(g(), o, MSG_CREATE, 0);
  }
  void late() { AircraftModel_Handler(g(), o, MSG_LATE_UPDATE, kRecord); }
  // -1 cannot come from the u8 that the fake stores, so it means that no state was set yet.
  s32 state = -1;
  FakeCalls<u32, s32, f32, f32>* drives = nullptr;
  ObjDrawRecordP rec{kRecord};
  Ptr<AircraftModelWork> w{kPresentationObject + 224};
};

TEST_F(AircraftModelTest, FollowsItsOwnerAndDiesWithIt) {
  create(0);
  EXPECT_EQ(names, (std::vector<std::string>{"pl07|pl07_3|pa07"}));
  EXPECT_EQ(w->ownerHandle, kOwnerHandle);
  EXPECT_EQ(o->subtype, 3);
  EXPECT_EQ(o->replay_kind, 12);
  view_flags = kViewInside;
  late();
  expect_pres_vec(o->pos, pres_v4(1, 2, 3, 1));
  expect_pres_vec(o->rot2, pres_v4(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(drives->count(), 3u);
  EXPECT_EQ(std::get<0>((*drives)[2]), kPresentationObject + 80);
  EXPECT_EQ(draws->count(), 1u);
  // With no handles left the owner resolves to null on the next late update.
  handles.clear();
  late();
  EXPECT_EQ(state, OBJ_DYING);
  EXPECT_EQ(draws->count(), 2u);  // this frame still draws
}

TEST_F(AircraftModelTest, TheDrawDependsOnTheViewAndTheVariant) {
  struct Case {
    u32 variant;
    u8 view;
    u32 flags;
    u32 player_state;
    u32 draw_flags;  // 0: the record is cleared instead
    bool scaled;
  } const cases[] = {
      {1, 1, kViewCockpit, 0, 3, true},                             // the cockpit variant in view 1
      {1, 0, kViewInside, 0, 3, false},                             // elsewhere as the plain variant
      {0, 1, kViewInside, 0, 3, false},    {0, 2, 0, 0, 0, false},  // outside view
      {0, 0, kViewInside, 0x20, 0, false},                          // the player destroyed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " " << int(c.view));
    names.clear();
    // Creation runs again on the same object, so each case starts from its own variant and names.
    create(c.variant);
    g_Config->view_mode = c.view;
    view_flags = c.flags;
    g_PlayerAircraft->state_flags = c.player_state;
    // Both fields start at 7, so the zeros expected below must have been written by the late
    // update.
    rec->kind = 7;
    rec->built = 7;
    // The recorder keeps counting across cases, so each case compares with the count just before
    // its own draw.
    const size_t before = draws->count();
    late();
    if (c.draw_flags == 0) {
      EXPECT_EQ(draws->count(), before);
      EXPECT_EQ(rec->kind, 0u);
      EXPECT_EQ(rec->built, 0u);
      continue;
    }
    ASSERT_EQ(draws->count(), before + 1);
    EXPECT_EQ(std::get<2>((*draws)[before]), c.draw_flags);
    // Only the scaled draw passes the record's address as its matrix; the plain draws pass
    // something else.
    EXPECT_EQ(std::get<1>((*draws)[before]).addr() == kRecord, c.scaled);
    if (c.scaled) {
      EXPECT_FLOAT_EQ(rec->matrix.m[0][0], 0.5f);
      // The owner's z of 3 stays whole while the diagonal is 0.5, so the scale applies to the
      // model and not to its position.
      EXPECT_FLOAT_EQ(rec->matrix.m[3][2], 3.0f);
    }
  }
  EXPECT_EQ(names.back(), "pl07|pl07_3|pa07");
}

// ---- the sky sprite -------------------------------------------------------------------------

class SkySpriteTest : public PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    // Messages 0, 1 and 10 reach the create, update and draw bodies; the rest the empty one.
    for (u32 i = 0; i < 15; ++i) store<u32>(0x08a44adc + 4 * i, 0x088bb000 + 4 * (i < 2 ? i : i == 10 ? 2 : 3));
    for (auto [a, v] : std::map<u32, f32>{{0x08a44ac0, 1.0f},
                                          {0x08a44ac4, 1.0f},
                                          {0x08a44ac8, 1.0f},
                                          {0x08a44acc, 100.0f},
                                          {0x08a44ad0, 3.0f},
                                          {0x08a44ad4, 1.0f},
                                          {0x08a44ad8, 0.5f}})
      store<f32>(a, v);
    // The stage resource: band 1000..3000, elevations, sizes, intensities, colours, flags.
    store<f32>(kStage + 580, 1000.0f);
    store<f32>(kStage + 584, 3000.0f);
    store<f32>(kStage + 3064, 0.5f);
    store<f32>(kStage + 3068, 0.1f);
    store<f32>(kStage + 3056, 8.0f);
    store<f32>(kStage + 3060, 4.0f);
    store<f32>(kStage + 3048, 2.0f);
    store<f32>(kStage + 3052, 1.0f);
    for (u32 i = 0; i < 6; ++i) store<f32>(kStage + 3008 + 4 * i, i < 3 ? 1.0f : 0.0f);
    store<u32>(kStage + 3080, 0x3);
    // Told apart by the address of the name, not its text: the first is the stage resource, the
    // second gives texture number 11 and the rest give 12.
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char> n) {
      return n.addr() == 0x08a44aa0 ? kStage : n.addr() == 0x08a44aa8 ? 11u : 12u;
    });
    projections = &m.fake(Overlay_WorldToScreen, [this](Game, Ptr<Vec4> p) {
      *p = pres_v4(240, 136, 0, 1);
      return on_screen;
    });
    render = &m.fake(Gfx_SetRenderFlags);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Gfx_BindTexture);
    sprites = &m.fake(Sprite_DrawRotated);
    *g_ActiveCamera = ObjectP(kPresentationCamera);
    g_ViewState->up = pres_v4(0, 1, 0);
    SkySprite_Handler(g(), o, MSG_CREATE, 0);
  }
  // The camera's height is the only input that changes, and one update turns it into the factor.
  f32 factor_at(f32 altitude) {
    ObjectP(kPresentationCamera)->pos.y = altitude;
    SkySprite_Handler(g(), o, MSG_UPDATE, 0);
    return w->factor;
  }
  s32 on_screen = 1;
  FakeCalls<Ptr<Vec4>>* projections = nullptr;
  FakeCalls<Ptr<GfxState>, u32, u32>* render = nullptr;
  FakeCalls<GfxStateP, Ptr<const f32>, Vec4CP, Ptr<const f32>, f32>* sprites = nullptr;
  Ptr<SkySpriteWork> w{kPresentationObject + 224};
};

TEST_F(SkySpriteTest, TheAltitudeFactorIsClampedToTheBand) {
  EXPECT_EQ(w->texture1, 11);
  EXPECT_EQ(w->band.addr(), kStage + 580);
  // Within the band the factor is (altitude - 1000) / 2000, so 2000 gives 0.5. Below and above it
  // stays at 0 and 1.
  const std::pair<f32, f32> cases[] = {{0, 0}, {1000, 0}, {2000, 0.5f}, {3000, 1}, {9000, 1}};
  for (auto [alt, f] : cases) EXPECT_FLOAT_EQ(factor_at(alt), f) << alt;
  // The point lies at the elevation of the factor (azimuth 0: +x), the radius out.
  factor_at(3000);
  expect_pres_vec(o->rot2, pres_v4(100 * std::cos(0.5f), 100 * std::sin(0.5f), 0));
  EXPECT_EQ(std::get<1>((*render)[0]), 0x400u);
  // A band of no width gives factor 0.
  store<f32>(kStage + 584, 1000.0f);
  EXPECT_EQ(factor_at(1000), 0.0f);
  // Going from 3 to 2 drops only bit 0, and 0x400 moves from the second argument of
  // Gfx_SetRenderFlags to the third.
  store<u32>(kStage + 3080, 0x2);
  factor_at(1000);
  EXPECT_EQ(std::get<1>(render->calls.back()), 0u);
  EXPECT_EQ(std::get<2>(render->calls.back()), 0x400u);
}

TEST_F(SkySpriteTest, ThreeSpritesOnScreenAndNoneOffIt) {
  factor_at(3000);
  SkySprite_Handler(g(), o, 10, 0);  // the draw body
  ASSERT_EQ(sprites->count(), 3u);
  // At factor 1 the planted size is 8, and the three sprites use one, two and three times that.
  const f32 halves[3] = {8, 16, 24};
  for (int i = 0; i < 3; ++i) {
    // The corners are read after the draw has returned and still differ from sprite to sprite, so
    // each sprite needs a corner array of its own.
    const Ptr<const f32> q = std::get<1>((*sprites)[static_cast<size_t>(i)]);
    EXPECT_FLOAT_EQ(q[0], 240 - halves[i]);
    EXPECT_FLOAT_EQ(q[1], 136 + halves[i]);
  }
  // Cleared before the update as well as the draw, so both run with the point off the screen.
  on_screen = 0;
  factor_at(3000);
  SkySprite_Handler(g(), o, 10, 0);
  EXPECT_EQ(sprites->count(), 3u);
  // The table has 15 entries, 0 to 14, so 15 is the first message without one.
  SkySprite_Handler(g(), o, 15, 0);  // past the table: nothing
  EXPECT_EQ(projections->count(), 2u);
}

}  // namespace
