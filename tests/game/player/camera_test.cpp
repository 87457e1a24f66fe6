// The flight camera: mode changes and the projectile camera's two-frame exit, the look-mode
// rules, free look with its attitude gate and low-altitude rule, the placements of the nose,
// cockpit and chase views, the projectile filming that leaves the view state as it was, and
// the queries without a camera.
#include <cmath>
#include <map>

#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"
#include "game/world/terrain.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Each object has its own 0x200 bytes, enough for the fields that the tests reach by raw offset,
// such as byte 309 of the missile.
constexpr u32 kCameraUnderTest = 0x09400000;
constexpr u32 kRigObject = 0x09400200;
constexpr u32 kTargetObject = 0x09400400;
constexpr u32 kCameraPlayer = 0x09400600;
constexpr u32 kTracked = 0x09400800;
constexpr u32 kOther = 0x09400a00;
constexpr u32 kMissile = 0x09400c00;
constexpr u32 kPad = 0x09401000;
constexpr u32 kCameraPlParam = 0x09410000;
constexpr u32 kRowStride = 392;

// Handles differ from the object addresses, so code that confuses the two finds nothing in the
// handle map.
constexpr u32 kTargetHandle = 0x7001;
constexpr u32 kOtherHandle = 0x7002;
constexpr u32 kMissileHandle = 0x7003;

// The image's constants as the tests plant them.
constexpr u32 kFovDefault = 0x08a4318c, kFovRelax = 0x08a43158, kFovCap = 0x08a4315c, kMinFov = 0x08a431bc,
              kMinFovAbility = 0x08a431c0, kNoseZoom = 0x08a43094;

// Blocks of the jump tables in code order (any ascending addresses stand for them).
constexpr u32 block(u32 table, u32 i) { return 0x08860000 + (table & 0xfff) * 0x100 + 4 * i; }

Vec4 v4(f32 x, f32 y, f32 z, f32 w = 0.0f) { return Vec4{x, y, z, w}; }
// Compares w too, so a stray fourth component fails the test.
void expect_vec(const Vec4& a, const Vec4& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
  EXPECT_FLOAT_EQ(a.w, b.w);
}

// Runs the camera on guest memory with the services around it faked. An update message settles the
// mode and the look, and the post-update message places the camera; some tests call one step
// directly. Results are read from the camera object, its work block, the two passive records and
// the view state.
class CameraTest : public GameTest {
 protected:
  void SetUp() override {
    *g_PlayerTransform = player;
    // With this position and an identity matrix, offsets relative to the aircraft are plain
    // differences: a chase eye of (0, 5, 20) becomes (100, 505, 220) in the world.
    player->pos = v4(100, 500, 200, 1);
    for (s32 i = 0; i < 4; ++i)
      for (s32 j = 0; j < 4; ++j) g_PlayerMatrix->m[i][j] = i == j ? 1.0f : 0.0f;
    cfg().aircraft = 2;
    cfg().view_mode = 2;
    g_Input->enableByte = 0xFF;
    // Four equal rows, so a change of aircraft shows in the row's address and not in the
    // placement.
    for (s32 a = 0; a < 4; ++a) {
      const PlRowP r(kCameraPlParam + 4 + kRowStride * static_cast<u32>(a));
      r->chase_eye_x = 0;
      r->chase_eye_y = 5;
      r->chase_eye_z = 20;
      r->chase_target_z = -30;
      r->gun_muzzle_x = 0;
      r->gun_muzzle_y = 1;
      r->gun_muzzle_z = -2;
    }
    // The jump tables: view n, look mode n and the flag words, one block each; kinds 10..29
    // take the four setups in turn.
    for (u32 i = 0; i < 6; ++i) {
      store<u32>(0x08a43190 + 4 * i, block(0x190, i));
      store<u32>(0x08a43164 + 4 * i, block(0x164, i));
      store<u32>(0x08a43060 + 4 * i, block(0x060, i < 5 ? i : 4));
    }
    for (u32 i = 0; i < 5; ++i) store<u32>(0x08a43098 + 4 * i, block(0x098, i));
    // The index is kind - 10, taken modulo 4 to pick a block: kind 12 gives index 2, the third
    // setup.
    for (u32 i = 0; i < 20; ++i) store<u32>(0x08a43104 + 4 * i, block(0x104, i % 4));
    // Round values chosen for easy arithmetic. The expected results in the tests are worked out
    // from these, so changing one moves the expectations with it.
    for (auto [a, v] :
         std::map<u32, f32>{{0x08a431b8, 1.0f},   {kMinFov, 0.5f},     {kMinFovAbility, 0.3f}, {0x08a431c4, 100.0f},
                            {0x08a431c8, 100.0f}, {0x08a431cc, -1.0f}, {0x08a431d0, 0.5f},     {0x08a431d4, 1.0f},
                            {0x08a431d8, 50.0f},  {0x08a431dc, 0.8f},  {0x08a431e0, 2.0f},     {kFovDefault, 1.0f},
                            {0x08a43078, 0.2f},   {0x08a4307c, 0.3f},  {kFovRelax, 0.05f},     {kFovCap, 1.2f},
                            {0x08a43160, 0.99f},  {0x08a4317c, 0.5f},  {0x08a43180, 0.25f},    {0x08a43184, 0.75f},
                            {0x08a43188, 30.0f},  {0x08a43088, 10.0f}, {0x08a4308c, -100.0f},  {0x08a43090, 1.0f},
                            {kNoseZoom, 0.1f},    {0x08a430ac, 12.0f}, {0x08a430b0, -50.0f},   {0x08a430b4, 1.0f},
                            {0x08a430b8, -0.25f}, {0x08a430bc, 0.1f},  {0x08a430c0, 1.0f},     {0x08a430c4, 1.0f},
                            {0x08a430d8, 5.0f},   {0x08a43154, 1.0f}})
      store<f32>(a, v);
    store<f64>(0x08a43080, 0.05);
    store<f64>(0x08a430c8, 1.5);
    store<f64>(0x08a430d0, 0.5);

    // The order of creation matters: the first passive object is the rig, and a later one is the
    // target record.
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return ObjectP(passives++ == 0 ? kRigObject : kTargetObject); });
    m.fake(Obj_DestroyPassive);
    // Each name resolves to the aircraft table, the only resource that the camera tests plant.
    m.fake(Res_GetByName, [](Game, Ptr<const char>) { return kCameraPlParam; });
    m.fake(Aircraft_ExtractEuler, [](Game, Vec4P a, Vec4P b, MtxP) {
      *a = v4(0, 0, 0);
      *b = v4(0, 0, 0);
    });
    m.fake(Obj_RequestPostUpdate);
    m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
    // The recorder is kept so that the shake test can count the draws.
    randoms = &m.fake(Rand_FloatRange);
    // An unlisted handle gives a null object, which is how a test makes a missile or a locked
    // target vanish.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      auto it = handles.find(h);
      return ObjectP(it == handles.end() ? 0 : it->second);
    });
    // Only the missile has a handle of its own; another object answers with its address.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr() == kMissile ? kMissileHandle : o.addr(); });
    m.fake(Wpn_GetProjectileKind);
    m.fake(ReplayCam_SetupA);
    m.fake(ReplayCam_SetupB);
    m.fake(ReplayCam_SetupC);
    m.fake(ReplayCam_Chase);
    m.fake(ReplayCam_SetupRandom);
    *g_PlayerFlightRow = PlRowP(kCameraPlParam + 4);
  }

  Game g() { return m.game(); }
  GameConfig& cfg() { return *g_Config; }
  void send(u8 msg) { Camera_Handler(g(), camera, msg, 0); }
  // One game frame. The order matters: the post-update places the camera with the look that the
  // update has just chosen.
  void frame() {
    send(MSG_UPDATE);
    send(MSG_POST_UPDATE);
  }
  // A camera created in the view: the initial mode is the player's view selection.
  void create(u8 view) {
    cfg().view_select = view;
    send(MSG_CREATE);
  }
  // The stick is two signed bytes, x at 26 and y at 27 of the faked pad record.
  void stick(s8 x, s8 y) {
    store<s8>(kPad + 26, x);
    store<s8>(kPad + 27, y);
  }

  ObjectP camera{kCameraUnderTest};
  ObjectP player{kCameraPlayer};
  // The work block lies inside the camera object, at byte 224, so a test can read or preset it
  // without going through g_CameraWork.
  CameraWorkP w = camera_work(ObjectP(kCameraUnderTest));
  AircraftP b = g_PlayerAircraft.ptr();
  // The payload of both passive objects starts 32 bytes in.
  Ptr<CameraRig> rig{kRigObject + 32};
  Ptr<CameraTarget> tr{kTargetObject + 32};
  int passives = 0;
  f32 ground = 0.0f;
  std::map<u32, u32> handles;
  FakeCalls<f32, f32>* randoms = nullptr;
};

TEST_F(CameraTest, WithoutACameraTheQueriesAnswerZeroAndAModeChangeOnlyStoresTheView) {
  // The field of view equals the smallest one, the state in which Camera_TestWord40 answers 1 with
  // a camera. Without one it must still answer 0.
  cfg().view_select = 1;
  g_ViewState->fovy = 0.7f;
  store<f32>(kMinFov, 0.7f);
  EXPECT_EQ(Camera_IsFreeLook(g()), 0);
  EXPECT_EQ(Camera_GetShort22(g()), 0);
  EXPECT_EQ(Camera_TestWord40(g()), 0);
  Camera_SetMode(g(), 3, 0);
  EXPECT_EQ(cfg().view_mode, 3);
  EXPECT_EQ(cfg().view_select, 1);
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.7f);
  // No faked service may be called when there is no camera.
  EXPECT_TRUE(m.trace.empty());
  // The flag word follows the configured view's table entry, view 5 included.
  const u32 words[6] = {0x80000001u, 2u, 0x80000002u, 1u, 0x80000001u, 0x80000001u};
  // Views 6 and 7 lie past the six table entries and give 0.
  for (u8 v = 0; v < 8; ++v) {
    cfg().view_mode = v;
    EXPECT_EQ(static_cast<u32>(Camera_GetViewMode(g())), v < 6 ? words[v] : 0u) << int(v);
  }
}

TEST_F(CameraTest, CreationPlacesTheCameraAndDestructionClearsTheGlobals) {
  create(2);
  EXPECT_EQ(g_CameraWork->addr(), kCameraUnderTest + 224);
  EXPECT_EQ(g_ActiveCamera->addr(), kCameraUnderTest);
  EXPECT_EQ(Camera_GetActive(g()).addr(), kCameraUnderTest);
  EXPECT_EQ(w->rig.addr(), kRigObject + 32);
  EXPECT_EQ(w->targetRec.addr(), kTargetObject + 32);
  // Aircraft 2 has its row at 4 + 2 * 392 = 788.
  EXPECT_EQ(g_CameraPlRow->addr(), kCameraPlParam + 4 + 2 * kRowStride);
  EXPECT_EQ(w->aircraftIndex, 2);
  EXPECT_EQ(w->camMode, 2);
  EXPECT_EQ(camera->subtype, 1);
  EXPECT_FLOAT_EQ(w->minFov, 0.5f);
  // The chase view's default: eye behind at |chase_eye_z|, looking at the chase target.
  expect_vec(camera->pos, v4(100, 505, 220, 1));
  // The object's rot holds the point looked at: z = 200 - 30 = 170. The view state is relative to
  // the camera, so its eye is the origin and its target is 170 - 220 = -50 in z.
  expect_vec(camera->rot, v4(100, 505, 170, 1));
  expect_vec(g_ViewState->target, v4(0, 0, -50, 0));
  expect_vec(g_ViewState->eye, v4(0, 0, 0, 0));
  // Faked again to obtain a recorder. Destruction must release both passive objects, the rig and
  // the target record.
  auto& destroyed = m.fake(Obj_DestroyPassive);
  send(MSG_DESTROY);
  EXPECT_EQ(destroyed.count(), 2u);
  EXPECT_FALSE(*g_CameraWork);
  EXPECT_FALSE(*g_ActiveCamera);
}

TEST_F(CameraTest, ModeChangeResetsUnlessLeavingTheProjectileCamera) {
  create(2);
  // Sets the state that a reset clears, so that a value left alone can be told from one that was
  // reset.
  const auto dirty = [&] {
    w->lookMode = LOOK_TRACK;
    w->lookPitch = 0.3f;
    w->lookDistance = 7.0f;
    w->modeCounter = 5;
    w->camFlags = CAMF_SMOOTH | CAMF_FREELOOK;
    rig->eye = v4(1, 2, 3);
    rig->desiredUp = v4(0, 1, 0);
    g_ViewState->fovy = 0.7f;
    tr->object = ObjectP(kTracked);
  };
  dirty();
  // With the latch set, the camera is leaving the projectile view: only camMode changes, and the
  // configured view, the look and the field of view wait for the next step.
  w->followLatch = 1;
  cfg().view_select = 0;
  Camera_SetMode(g(), 1, 0);
  EXPECT_EQ(w->camMode, 1);
  EXPECT_EQ(cfg().view_mode, 2);
  EXPECT_EQ(cfg().view_select, 0);
  EXPECT_EQ(w->lookMode, LOOK_TRACK);
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.7f);
  EXPECT_EQ(w->modeCounter, 5);

  // Without the latch the same call is a full reset. CAMF_RESET is then the only flag left, and
  // the field of view returns to the planted default of 1.
  w->followLatch = 0;
  Camera_SetMode(g(), 1, 0);
  EXPECT_EQ(cfg().view_mode, 1);
  EXPECT_EQ(cfg().view_select, 1);
  EXPECT_EQ(w->camFlags, CAMF_RESET);
  EXPECT_EQ(w->lookMode, LOOK_RESET);
  EXPECT_EQ(w->lookPitch, 0.0f);
  EXPECT_EQ(w->lookDistance, 0.0f);
  EXPECT_EQ(w->modeCounter, 0);
  expect_vec(rig->eye, v4(0, 0, 0));
  expect_vec(rig->desiredUp, v4(0, 0, 0));
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 1.0f);
  EXPECT_FALSE(tr->object);

  // Above mode 2 the followed projectile is dropped and the player's selection kept.
  dirty();
  // Both forms of the reference must go: a handle left behind could bring the old projectile back.
  tr->handle = 55;
  Camera_SetMode(g(), 3, 0);
  EXPECT_EQ(cfg().view_mode, 3);
  EXPECT_EQ(cfg().view_select, 1);
  EXPECT_EQ(tr->handle, 0u);
}

// One row of the look rules: the inputs up to flags, then the expected look mode, tracked object
// and attachment.
struct LookCase {
  const char* name;
  u8 view;
  u8 action;
  u32 state;
  s16 attached_hp;  // -100: no attached object
  bool target;      // the locked target resolves
  s16 held_hp;      // -100: nothing tracked yet; else an object other than the target
  u16 flags;
  s8 look;
  u32 object;
  bool attached_kept;
};

// The cases fix an order of precedence. While the target button is held, a live attached object
// comes first, then a tracked object that is already destroyed, then the locked target. Without
// the button, auto-level gives free look, and otherwise the default look returns unless a mode
// change is still pending.
TEST_F(CameraTest, LookModeRules) {
  constexpr s16 kNone = -100;
  const LookCase cases[] = {
      {"target held, nothing locked, view 0", 0, 0x08, 0, kNone, false, kNone, 0, LOOK_TARGET_HELD, 0, false},
      {"target held, nothing locked, view 2", 2, 0x08, 0, kNone, false, kNone, 0, LOOK_DEFAULT, 0, false},
      {"target held with a target", 0, 0x08, 0, kNone, true, kNone, 0, LOOK_TRACK, kTracked, false},
      {"a destroyed tracked object is kept", 0, 0x08, 0, kNone, true, 0, 0, LOOK_TRACK, kOther, false},
      {"a live tracked object gives way", 2, 0x08, 0, kNone, true, 40, 0, LOOK_TRACK, kTracked, false},
      {"an attached object first", 0, 0x08, 0, 30, true, kNone, 0, LOOK_TRACK, kMissile, true},
      {"a dead attached object is forgotten", 0, 0x08, 0, 0, true, kNone, 0, LOOK_TRACK, kTracked, false},
      {"auto-level held: free look", 2, 0, 0x2000000, kNone, true, 40, 0, LOOK_FREE, 0, false},
      {"nothing held", 2, 0, 0, kNone, true, 40, 0, LOOK_DEFAULT, 0, false},
      {"nothing held after a mode change", 2, 0, 0, kNone, true, 40, CAMF_RESET, LOOK_RESET, 0, false},
  };
  create(2);
  ObjectP(kTracked)->hit_points = 50;
  // The camera is created once, so each case must set every input itself or it would inherit the
  // previous one's result.
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    cfg().view_mode = c.view;
    b->action_flags = c.action;
    b->state_flags = c.state;
    b->target_handle = kTargetHandle;
    handles.clear();
    if (c.target) handles[kTargetHandle] = kTracked;
    w->attachedObject = ObjectP(c.attached_hp == kNone ? 0 : kMissile);
    // Written even when nothing is attached; the null pointer above then keeps the value from
    // being used.
    ObjectP(kMissile)->hit_points = c.attached_hp;
    tr->object = ObjectP(c.held_hp == kNone ? 0 : kOther);
    ObjectP(kOther)->hit_points = c.held_hp;
    w->camFlags = c.flags;
    w->lookMode = LOOK_DEFAULT;
    Camera_SelectLook(g(), w);
    EXPECT_EQ(w->lookMode, c.look);
    EXPECT_EQ(tr->object.addr(), c.object);
    EXPECT_EQ(w->attachedObject.addr(), c.attached_kept ? kMissile : 0u);
  }
  // Look mode 0 waits for the placement.
  w->lookMode = LOOK_RESET;
  b->action_flags = 0x08;
  Camera_SelectLook(g(), w);
  EXPECT_EQ(w->lookMode, LOOK_RESET);
}

// Attaching needs two things at once: the target button held and the given object being the one
// tracked. The first call lacks the button, the second names another object, and the third meets
// both.
TEST_F(CameraTest, AttachOnlyWhileTheTargetButtonTracksThatObject) {
  create(0);
  tr->object = ObjectP(kTracked);
  Camera_AttachIfTarget(g(), ObjectP(kMissile), ObjectP(kTracked));
  EXPECT_FALSE(w->attachedObject);
  b->action_flags = 0x08;
  Camera_AttachIfTarget(g(), ObjectP(kMissile), ObjectP(kOther));
  EXPECT_FALSE(w->attachedObject);
  Camera_AttachIfTarget(g(), ObjectP(kMissile), ObjectP(kTracked));
  EXPECT_EQ(w->attachedObject.addr(), kMissile);
}

// Entering changes the camera mode and the configured view together; leaving splits them over two
// frames, with followLatch set in between. The player's own selection stays 0 throughout, since it
// names the view to return to.
TEST_F(CameraTest, ProjectileCameraIsEnteredByTheMissileButtonAndLeftInTwoFrames) {
  create(0);
  frame();  // look mode 0 becomes 1
  ASSERT_EQ(w->lookMode, LOOK_DEFAULT);
  // The missile must resolve from its handle, because the button acts on last_missile_handle and
  // not on a pointer.
  handles[kMissileHandle] = kMissile;
  b->last_missile_handle = kMissileHandle;
  b->action_flags = 0x20;
  frame();
  EXPECT_EQ(w->camMode, 5);
  EXPECT_EQ(cfg().view_mode, 5);
  EXPECT_EQ(cfg().view_select, 0);
  EXPECT_EQ(tr->object.addr(), kMissile);
  EXPECT_EQ(tr->handle, kMissileHandle);
  EXPECT_EQ(Camera_GetViewMode(g()), static_cast<s32>(0x80000001u));

  frame();  // the button held and the missile alive: kept
  EXPECT_EQ(w->camMode, 5);
  EXPECT_EQ(tr->object.addr(), kMissile);

  b->action_flags = 0;
  send(MSG_UPDATE);  // first frame: the mode only
  EXPECT_EQ(w->followLatch, 1);
  EXPECT_EQ(w->camMode, 0);
  EXPECT_EQ(cfg().view_mode, 5);
  EXPECT_FALSE(tr->object);
  EXPECT_EQ(Camera_GetViewMode(g()), 2);  // view 5 configured, the camera left it
  send(MSG_POST_UPDATE);
  // The latch from the first frame lets this update restore the view. The camera's position is
  // right without another post-update.
  send(MSG_UPDATE);  // second frame: the player's view back, reset and placed at once
  EXPECT_EQ(w->followLatch, 0);
  EXPECT_EQ(cfg().view_mode, 0);
  EXPECT_EQ(w->lookMode, LOOK_DEFAULT);
  expect_vec(camera->pos, v4(100, 501, 198, 1));  // the muzzle point
}

TEST_F(CameraTest, AVanishedProjectileEndsTheProjectileCamera) {
  create(5);
  cfg().view_select = 2;
  // This handle is not in the map, so the missile is gone although the button is still held. That
  // alone must end the view and return to the selected view 2.
  tr->handle = kMissileHandle;
  b->action_flags = 0x20;
  send(MSG_UPDATE);
  EXPECT_EQ(w->followLatch, 1);
  EXPECT_EQ(w->camMode, 2);
  send(MSG_UPDATE);
  EXPECT_EQ(cfg().view_mode, 2);
}

// One attitude for the free-look gate, with the latch before and after the call.
struct GateCase {
  u8 view;
  f32 pitch, roll;
  u8 flight_mode;
  bool latched;
  s32 allowed;
  bool latched_after;
};

TEST_F(CameraTest, FreeLookStartsNearLevelInTheNoseAndCockpitViewsAndThenHolds) {
  const GateCase cases[] = {
      {0, 0.1f, -0.3f, 0, false, 1, true},  // a value at the limit passes
      {1, 0.25f, 0.0f, 0, false, 0, false},
      {0, 0.0f, 0.35f, 0, false, 0, false},
      {1, 1.5f, 1.5f, 0, true, 1, true},    // latched: any attitude
      {2, 1.5f, 1.5f, 0, false, 1, false},  // other views at once
      {5, 1.5f, 1.5f, 0, false, 1, false},
      {0, 0.6f, 0.0f, 2, false, 1, true},  // ground modes widen the pitch limit by the row's angle
  };
  create(2);
  (*g_PlayerFlightRow)->centred_stick_deg = -10.0f;
  for (const GateCase& c : cases) {
    cfg().view_mode = c.view;
    cfg().flight_mode = c.flight_mode;
    player->rot2 = v4(c.pitch, 0, c.roll);
    // Preset for each case, since a pass in an earlier one would otherwise keep the gate open.
    w->camFlags = c.latched ? CAMF_FREELOOK : 0;
    EXPECT_EQ(Camera_FreeLookAllowed(g(), w), c.allowed) << int(c.view) << " " << c.pitch;
    EXPECT_EQ((w->camFlags & CAMF_FREELOOK) != 0, c.latched_after) << int(c.view) << " " << c.pitch;
  }
}

// Each update moves the look halfway to the stick: new = (old + stick) / 2. Starting from 0, a
// full stick in view 3 gives (0 + 1) / 2 = 0.5.
TEST_F(CameraTest, FreeLookInputAndTheLowAltitudeRule) {
  struct Case {
    u8 view;
    f32 height;
    s8 y;
    f32 pitch;
  } const cases[] = {
      {0, 400, 50, 0.125f},                                              // (0.5 * 0.5) / 2
      {0, 10, 50, 0.0f},                                                 // low: no pitching up
      {0, 10, -50, -0.125f},                                             // pitching down is kept
      {2, 10, 50, 0.0f},     {1, 400, 50, 0.125f}, {1, 400, -50, 0.0f},  // the cockpit view never looks down
      {3, 10, 100, 0.5f},                                                // other views: the stick as it is
  };
  create(2);
  b->state_flags = 0x2000000;  // auto-level held: free look
  for (const Case& c : cases) {
    cfg().view_mode = c.view;
    // The player flies at 500, so a height of 400 needs ground at 100 and a height of 10 needs
    // ground at 490.
    ground = 500.0f - c.height;
    w->lookMode = LOOK_FREE;  // the recede view's tick leaves it so
    // Zeroed so that each case shows a single smoothing step.
    w->lookPitch = 0.0f;
    w->lookYaw = 0.0f;
    stick(40, c.y);
    send(MSG_UPDATE);
    ASSERT_EQ(w->lookMode, LOOK_FREE);
    EXPECT_FLOAT_EQ(w->lookPitch, c.pitch) << int(c.view) << " " << c.height << " " << int(c.y);
  }
  // Input disabled: the analog mask reads the stick as 0.
  cfg().view_mode = 3;
  g_Input->enableByte = 0;
  // With the stick read as 0, the old pitch is halved: 0.4 becomes 0.2.
  w->lookPitch = 0.4f;
  send(MSG_UPDATE);
  EXPECT_FLOAT_EQ(w->lookPitch, 0.2f);
}

// The update chooses the look again each frame, so a value written between it and the post-update
// is used once and then lost. The right-stick camera depends on this gap.
TEST_F(CameraTest, ALookModeWrittenAfterTheUpdateLastsOnePostUpdate) {
  create(2);
  frame();
  send(MSG_UPDATE);
  ASSERT_EQ(w->lookMode, LOOK_DEFAULT);
  ASSERT_EQ(w->lookPitch, 0.0f);
  // The right-stick camera writes its look after the update.
  store<s8>(kCameraUnderTest + 248, LOOK_FREE);
  // Raw offsets into the camera object, as another writer would use them: 248 and 252 are bytes 24
  // and 28 of the work block.
  store<f32>(kCameraUnderTest + 252, 0.5f);
  send(MSG_POST_UPDATE);
  // The eye swings on the chase distance of 20 around a height of 5: 5 + 20 * sin(0.5) is about
  // 14.59.
  EXPECT_FLOAT_EQ(rig->desiredEye.y, 5 + 20 * std::sin(0.5f));
  frame();
  EXPECT_EQ(w->lookMode, LOOK_DEFAULT);
  EXPECT_EQ(w->lookPitch, 0.0f);
  EXPECT_FLOAT_EQ(rig->desiredEye.y, 5.0f);
}

TEST_F(CameraTest, TheNoseViewZoomsToTheSmallestFieldOfViewAndBack) {
  create(0);
  frame();
  b->action_flags = 0x08;  // target held, nothing locked: look mode 3
  // The counter measures how far the transition has come. It rises to 4 while the button is held
  // and falls to 0 after release, and smoothing lasts as long as it isn't 0.
  std::vector<s16> counters;
  for (int i = 0; i < 8; ++i) {
    frame();
    counters.push_back(w->modeCounter);
    EXPECT_TRUE(w->camFlags & CAMF_SMOOTH);
  }
  EXPECT_EQ(counters, (std::vector<s16>{1, 2, 3, 4, 4, 4, 4, 4}));
  // Compared exactly, because the zoom must stop on the floor itself: Camera_TestWord40 answers 1
  // there and 0 once the view has widened again.
  EXPECT_EQ(g_ViewState->fovy, w->minFov);
  EXPECT_EQ(Camera_TestWord40(g()), 1);
  b->action_flags = 0;
  counters.clear();
  for (int i = 0; i < 5; ++i) {
    frame();
    counters.push_back(w->modeCounter);
    EXPECT_EQ((w->camFlags & CAMF_SMOOTH) != 0, w->modeCounter != 0);
  }
  EXPECT_EQ(counters, (std::vector<s16>{3, 2, 1, 0, 0}));
  // After release the view widens by 0.05 a frame, so five frames lead from 0.5 to 0.75.
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.5f + 5 * 0.05f);
  EXPECT_EQ(Camera_TestWord40(g()), 0);
  // The ability lowers the floor.
  b->ability_flags = 0x2;
  // The update alone brings the new floor, without a placement.
  send(MSG_UPDATE);
  EXPECT_FLOAT_EQ(w->minFov, 0.3f);
}

TEST_F(CameraTest, TheCockpitViewKeepsATrackedObjectAheadAndAbove) {
  create(1);
  Mtx identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  // Spare guest memory for the matrix, since the placement takes a guest pointer.
  const MtxP r(0x09402000);
  *r = identity;
  // Relative to the player this is (3, -4, 10). The height is raised to 0.1 and the depth pulled
  // to -0.25, while x is kept.
  ObjectP(kTracked)->pos = v4(103, 496, 210, 1);  // behind and below
  tr->object = ObjectP(kTracked);
  std::vector<s16> counters;
  for (int i = 0; i < 10; ++i) {
    w->lookMode = LOOK_TRACK;
    // The placement is called directly, so the flag is cleared by hand; otherwise smoothing left
    // by an earlier call would hide the moment it ends, when the counter reaches 8.
    w->camFlags = 0;
    Camera_PlaceCockpitView(g(), camera, w, r);
    counters.push_back(w->modeCounter);
    EXPECT_EQ((w->camFlags & CAMF_SMOOTH) != 0, w->modeCounter < 8) << i;
  }
  EXPECT_EQ(counters, (std::vector<s16>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8}));
  expect_vec(rig->desiredTarget, v4(3, 0.1f, -0.25f, 0));
  expect_vec(rig->desiredEye, v4(0, 1, -2));
  // Ahead and above stays as it is.
  ObjectP(kTracked)->pos = v4(103, 504, 190, 1);
  Camera_PlaceCockpitView(g(), camera, w, r);
  expect_vec(rig->desiredTarget, v4(3, 4, -10, 0));
  // Back to the default view: counting down, settled at 0 without smoothing.
  for (int i = 0; i < 8; ++i) {
    w->lookMode = LOOK_DEFAULT;
    w->camFlags = 0;
    Camera_PlaceCockpitView(g(), camera, w, r);
  }
  EXPECT_EQ(w->modeCounter, 0);
  EXPECT_EQ(w->camFlags & CAMF_SMOOTH, 0);
  expect_vec(rig->desiredTarget, v4(0, 1, -50));
}

// The distance moves by 1 per call towards a goal set by the throttle: 1.5 times the row's 20 at
// full throttle, half of it at -1, and 20 itself at 0.
TEST_F(CameraTest, TheChaseDistanceFollowsTheThrottle) {
  create(2);
  const auto run = [&](f32 throttle, int frames) {
    b->throttle_input = throttle;
    for (int i = 0; i < frames; ++i) {
      // Set before each call so that each step runs with the default look.
      w->lookMode = LOOK_DEFAULT;
      Camera_PlaceChaseView(g(), camera, w);
    }
    return w->lookDistance;
  };
  w->lookDistance = 0.0f;
  EXPECT_FLOAT_EQ(run(0.0f, 1), 20.0f);  // 0 takes |chase_eye_z|
  // Five calls add 5 to 20. The next twenty would pass 30, so they also show that the distance
  // stops at its goal.
  EXPECT_FLOAT_EQ(run(1.0f, 5), 25.0f);
  EXPECT_FLOAT_EQ(run(1.0f, 20), 30.0f);  // 1.5 x 20
  EXPECT_FLOAT_EQ(rig->desiredEye.z, 30.0f);
  EXPECT_FLOAT_EQ(run(-1.0f, 40), 10.0f);  // 0.5 x 20
  // From 10, four calls reach 14; the twenty after them return to 20 and stay.
  EXPECT_FLOAT_EQ(run(0.0f, 4), 14.0f);
  EXPECT_FLOAT_EQ(run(0.0f, 20), 20.0f);
  // The remaining 0.5 is less than one step. Moving by 1 would overshoot and swing back and forth,
  // so the distance stays.
  w->lookDistance = 20.5f;
  EXPECT_FLOAT_EQ(run(0.0f, 3), 20.5f);  // within a step of it, it stays
}

// The camera stands on the line from the tracked object through the aircraft, beyond the aircraft,
// so both are in view.
TEST_F(CameraTest, TheChaseViewTracksFromTheFarSide) {
  create(2);
  w->lookMode = LOOK_TRACK;
  tr->object = ObjectP(kTracked);
  ObjectP(kTracked)->pos = v4(100, 500, 100, 1);  // straight ahead
  Camera_PlaceChaseView(g(), camera, w);
  // The look point isn't the object, 100 ahead, but a point on the line to it at the chase
  // target's distance: sqrt(25 + 900), about 30.41.
  const f32 reach = std::sqrt(5.0f * 5 + 30 * 30);
  expect_vec(rig->desiredTarget, v4(0, 0, -reach, 0));
  // The eye keeps its usual distance e, about 20.62. The lift, about -0.081, tilts the direction,
  // which is normalised again before use, giving an eye near (0, -1.74, 20.55).
  const f32 e = std::sqrt(5.0f * 5 + 20 * 20), lift = (-5.0f * 5) / (20 - 5) / e;
  const f32 n = std::sqrt(lift * lift + 1);
  EXPECT_FLOAT_EQ(rig->desiredEye.y, lift / n * e + lift);
  EXPECT_FLOAT_EQ(rig->desiredEye.z, 1 / n * e);
  EXPECT_TRUE(w->camFlags & CAMF_SMOOTH);
}

// The replay setups write straight into the view state. The placement turns what they wrote into
// offsets for the rig and then puts the old values back, so that the rig still blends from the
// real view.
TEST_F(CameraTest, FilmingAProjectileLeavesTheViewStateAsItWas) {
  create(5);
  const Vec4 eye = v4(1, 2, 3), target = v4(4, 5, 6), up = v4(0, 1, 0);
  g_ViewState->eye = eye;
  g_ViewState->target = target;
  g_ViewState->up = up;
  g_ViewState->fovy = 0.9f;
  // Stands in for a replay setup: world coordinates around the player, plus an up vector and a
  // field of view that differ from the saved ones.
  const auto write_view = [](Game, ObjectP, u32) {
    g_ViewState->eye = v4(110, 520, 230, 1);
    g_ViewState->target = v4(90, 500, 180, 1);
    g_ViewState->up = v4(0, 0, 1);
    g_ViewState->fovy = 0.4f;
  };
  auto& a = m.fake(ReplayCam_SetupA, write_view);
  auto& c = m.fake(ReplayCam_SetupC, write_view);
  u8 kind = 40;
  // Captures kind by reference, so the later change to 12 reaches this fake without another setup.
  m.fake(Wpn_GetProjectileKind, [&](Game, ObjectP) { return kind; });
  tr->object = ObjectP(kMissile);
  store<u8>(kMissile + 309, kind);
  w->camMode = 5;
  // A counter of 0 marks the first filmed frame, which sets the restart word. The second call
  // finds it at 1 and must leave the word alone.
  w->modeCounter = 0;
  Camera_PlaceFollowProjectile(g(), camera, w);
  EXPECT_EQ(a.count(), 1u);  // kinds outside 10..29: the first setup
  EXPECT_EQ(*g_ReplayCamRestart, 1u);
  // The setup's second argument is the address of a record that carries the projectile kind in
  // byte 20.
  EXPECT_EQ(load<u8>(std::get<1>(a[0]) + 20), 40);
  // World position minus the player's: (110 - 100, 520 - 500, 230 - 200). The up vector is a
  // direction and is passed on unchanged.
  expect_vec(rig->desiredEye, v4(10, 20, 30, 0));
  expect_vec(rig->desiredTarget, v4(-10, 0, -20, 0));
  expect_vec(rig->desiredUp, v4(0, 0, 1));
  expect_vec(g_ViewState->eye, eye);
  expect_vec(g_ViewState->target, target);
  expect_vec(g_ViewState->up, up);
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 0.9f);
  EXPECT_EQ(w->modeCounter, 1);

  kind = 12;  // the table's third block
  *g_ReplayCamRestart = 0;
  Camera_PlaceFollowProjectile(g(), camera, w);
  EXPECT_EQ(c.count(), 1u);
  EXPECT_EQ(*g_ReplayCamRestart, 0u);

  // Without the projectile mode only the look mode and the counter change.
  w->camMode = 2;
  // A look mode other than the default, so that the change back to it shows. The counter still
  // goes from 2 to 3, though nothing is filmed.
  w->lookMode = LOOK_FREE;
  Camera_PlaceFollowProjectile(g(), camera, w);
  EXPECT_EQ(a.count() + c.count(), 2u);
  EXPECT_EQ(w->lookMode, LOOK_DEFAULT);
  EXPECT_EQ(w->modeCounter, 3);
}

TEST_F(CameraTest, AChangedAircraftReResolvesTheRowAndTheFieldOfViewStaysCapped) {
  create(2);
  cfg().aircraft = 3;
  // One relaxing step would give 1.18 + 0.05 = 1.23, so the cap of 1.2 must hold it.
  g_ViewState->fovy = 1.18f;
  frame();
  EXPECT_EQ(g_CameraPlRow->addr(), kCameraPlParam + 4 + 3 * kRowStride);
  EXPECT_EQ(w->aircraftIndex, 3);
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 1.2f);
  frame();
  EXPECT_FLOAT_EQ(g_ViewState->fovy, 1.2f);
  // A frozen world holds the camera except right after a mode change.
  *g_ObjRunMode = 1;
  // Moves the player while the world is frozen: the camera must keep its old x of 100 and not
  // follow to 0.
  player->pos = v4(0, 0, 0, 1);
  frame();
  EXPECT_FLOAT_EQ(camera->pos.x, 100.0f);
  // Selecting the same view again is enough: it sets the reset flag, which lets one placement
  // through although the world is still frozen.
  Camera_SetMode(g(), 2, 0);
  frame();
  EXPECT_FLOAT_EQ(camera->pos.x, 0.0f);
}

TEST_F(CameraTest, TheThrottleShakeDrawsThreeRandomNumbersInTheOutsideViews) {
  create(2);
  // Full throttle in the chase view takes three draws in the frame. The count is cumulative, so
  // staying at 3 in the two later frames means that no more were drawn.
  b->throttle_input = 1.0f;
  frame();
  EXPECT_EQ(randoms->count(), 3u);
  b->throttle_input = 0.0f;
  frame();
  EXPECT_EQ(randoms->count(), 3u);
  b->throttle_input = -1.0f;
  cfg().view_mode = 3;
  w->camMode = 3;
  frame();
  EXPECT_EQ(randoms->count(), 3u);
}

TEST_F(CameraTest, TheViewBasisIsBuiltFromTheCameraObject) {
  // pos is the eye, rot the point looked at and rot2 the up vector. No create message is sent,
  // because the basis needs nothing but these three.
  camera->pos = v4(0, 0, 10, 0);
  camera->rot = v4(0, 0, 0, 0);
  camera->rot2 = v4(0, 1, 0, 0);
  Camera_BuildViewBasis(g(), camera);
  const Mtx& blk = *Camera_GetBlock(g());
  EXPECT_EQ(Camera_GetBlock(g()).addr(), 0x08a8b950u);
  // Row 2 points from the target back to the eye and row 1 is up. Row 0 is their cross product,
  // row 2 x row 1: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
  expect_vec(Vec4{blk.m[2][0], blk.m[2][1], blk.m[2][2], blk.m[2][3]}, v4(0, 0, 1, 0));
  expect_vec(Vec4{blk.m[1][0], blk.m[1][1], blk.m[1][2], blk.m[1][3]}, v4(0, 1, 0, 0));
  expect_vec(Vec4{blk.m[0][0], blk.m[0][1], blk.m[0][2], blk.m[0][3]}, v4(-1, 0, 0, 0));
  expect_vec(g_ViewState->target, v4(0, 0, -10, 0));
}

// A moving object is seen from a fixed offset of (0, 5, 20). Once it stands still, the eye goes on
// past it by steps that shrink by the decay factor: after a move of 40 come steps of 20 and then
// 10, so z runs 60, 40, 30.
TEST_F(CameraTest, TheFlyByEyeMovesAheadOfAStandingObjectByAHalvingStep) {
  store<f32>(0x08a430f0, 0.0f);
  store<f32>(0x08a430f4, 5.0f);
  store<f32>(0x08a430f8, 20.0f);
  store<f32>(0x08a430fc, 0.5f);   // the trailing distance's decay
  store<f32>(0x08a43100, 10.0f);  // clearance above the terrain
  player->pos = v4(0, 0, 0, 1);
  const ObjectP o(kTracked);
  o->pos = v4(30, 50, 40, 1);
  *g_FlyByLastPosition = v4(30, 50, 0, 1);
  const Vec4P eye(0x09402000), target(0x09402010);
  // Returns a copy of the eye, so the next call can overwrite the guest memory before the values
  // are compared.
  const auto fly_by = [&] {
    Camera_PlaceFlyBy(g(), 0, o, eye, target);
    return *eye;
  };
  expect_vec(fly_by(), v4(30, 55, 60, 0));  // moved by 40: the fixed offset
  expect_vec(*target, v4(30, 50, 40, 0));
  expect_vec(fly_by(), v4(30, 55, 40, 0));  // standing: ahead by half the distance
  ground = 100.0f;
  // Ground at 100 plus the clearance of 10 lifts the eye from 55 to 110; the step in z is not
  // affected.
  expect_vec(fly_by(), v4(30, 110, 30, 0));  // then a quarter, kept above the terrain
  EXPECT_EQ(*g_FlyByReady, 1);
}

// Uses a bare machine without the fixture, since only the registration is checked and no camera
// runs. Callers in the guest reach these functions and data by address, so an entry that moved
// would break them.
TEST(CameraRegistration, FunctionsAndDataStandAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Camera_Handler),
      FUNCTION_AT(Camera_SetMode),
      FUNCTION_AT(Camera_DefaultParams),
      FUNCTION_AT(Camera_GetActive),
      FUNCTION_AT(Camera_GetViewMode),
      FUNCTION_AT(Camera_IsFreeLook),
      FUNCTION_AT(Camera_GetShort22),
      FUNCTION_AT(Camera_TestWord40),
      FUNCTION_AT(Camera_AttachIfTarget),
      FUNCTION_AT(Camera_UpdateFromActive),
      FUNCTION_AT(Camera_GetBlock),
      FUNCTION_AT(Camera_BuildViewBasis),
      FUNCTION_AT(Camera_FreeLookAllowed),
      FUNCTION_AT(Camera_Place),
      FUNCTION_AT(Camera_SmoothToward),
      FUNCTION_AT(Camera_ApplyRig),
      FUNCTION_AT(Camera_ClearTarget),
      FUNCTION_AT(Camera_SelectLook),
      FUNCTION_AT(Camera_LookTickA),
      FUNCTION_AT(Camera_LookTickB),
      FUNCTION_AT(Camera_LookTickC),
      FUNCTION_AT(Camera_RecedeTickA),
      FUNCTION_AT(Camera_RecedeTickB),
      FUNCTION_AT(Camera_FollowTick),
      FUNCTION_AT(Camera_RunViewTick),
      FUNCTION_AT(Camera_PlaceNoseView),
      FUNCTION_AT(Camera_PlaceCockpitView),
      FUNCTION_AT(Camera_PlaceChaseView),
      FUNCTION_AT(Camera_PlaceRecedeWorld),
      FUNCTION_AT(Camera_PlaceRecedeChase),
      FUNCTION_AT(Camera_PlaceFollowProjectile),
      FUNCTION_AT(Camera_FilmProjectile),
      FUNCTION_AT(Camera_PlaceFlyBy),
      FUNCTION_AT(Cockpit_Handler),
      FUNCTION_AT(Cockpit_SetAircraft),
      FUNCTION_AT(Cockpit_GetObject),
      FUNCTION_AT(Player_LocatorWorld),
      FUNCTION_AT(HangarCam_Handler),
      FUNCTION_AT(HangarCam_GetObject),
      FUNCTION_AT(HangarCam_StaticInit),
      FUNCTION_AT(HangarCam_StaticInitEntry),
      FUNCTION_AT(OrbitCam_Handler),
      FUNCTION_AT(AircraftModel_Handler),
      FUNCTION_AT(SkySprite_Handler),
  });
  // Each entry gives the address, the name and the size in bytes; a pointer takes 4 and a vector
  // 16.
  expect_data_at({
      {0x08a82f90, "g_ActiveCamera", 4},
      {0x08a8b940, "g_CameraWork", 4},
      {0x08a8b944, "g_CameraPlRow", 4},
      {0x08a8b950, "g_CameraBlock", 64},
      {0x08a82680, "g_CameraInitialMode", 1},
      {0x08a8b990, "g_FlyByLastPosition", 16},
      {0x08a8b9a0, "g_FlyByDistance", 4},
      {0x08a8b9a8, "g_FlyByReady", 1},
      {0x08a8b9b0, "g_FlyByOffset", 16},
      {0x08a8bedc, "g_CockpitObject", 4},
      {0x08a8bee0, "g_CockpitHandle", 4},
      {0x08a8bef0, "g_HangarCamObject", 4},
      {0x08a8bf00, "g_HangarCamOffset", 16},
      {0x08a8bf10, "g_HangarCamEye", 16},
      {0x08a8bf20, "g_HangarCamPath", 4},
      {0x08a8bf24, "g_HangarCamZoom", 4},
      {0x08a8bf28, "g_HangarCamFov", 4},
  });
  // Two names share this one address, so both must lead to the same function.
  expect_second_names({{GAME_FN_TYPE(Camera_BuildViewBasis)::addr, "Camera_WriteViewState"}});
}

}  // namespace
