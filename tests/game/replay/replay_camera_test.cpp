// The replay camera: the mode table's routines and the focus's drawn bit, the attached view's
// smoothing, the eye clamp, the forced view's rise and end, and the weapon view's set-ups and
// fall-back.
#include <cmath>
#include <cstring>
#include <vector>

#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/replay/replay_camera.h"
#include "game/world/terrain.h"
#include "tests/game/engine/math_fixture.h"
#include "tests/support/registration.h"

namespace {

// Plants four objects and an aircraft parameter row in guest memory, calls the camera routines
// directly and checks what they write to the view state and to the replay camera state. SetUp
// replaces the lookups those routines depend on with fakes that read fixture fields when called,
// so a test changes the world by assigning focus, ground or mission. The dispatch tests also fake
// the routines to see which one is chosen and with which mode, while the others run the real
// routine and look at the resulting eye and target. The last test needs no planted objects and
// checks only registration.
constexpr u32 kCamFocus = 0x09100000;
constexpr u32 kCamCockpit = 0x09100200;
constexpr u32 kCamActive = 0x09100400;
constexpr u32 kCamShot = 0x09100600;
constexpr u32 kCamParams = 0x09110000;  // the aircraft parameter resource: a count word, then rows

class ReplayCamera : public MathTest {
 protected:
  // The base set-up has to run first, since everything after it writes to guest memory or
  // registers fakes on the machine.
  void SetUp() override {
    MathTest::SetUp();
    // Zeroing gives every object clear flags and state 0. Only the focus and the shot then get
    // state 1, which the Obj_FromHandle fake requires before it returns an object.
    for (u32 o : {kCamFocus, kCamCockpit, kCamActive, kCamShot}) std::memset(ObjectP(o).host(), 0, sizeof(GameObject));
    ObjectP(kCamFocus)->pos = Vec4{100, 50, 200, 1};
    ObjectP(kCamFocus)->state = 1;
    ObjectP(kCamShot)->state = 1;
    *g_ActiveCamera = ObjectP(kCamActive);
    g_ReplayCam->cockpit_object = ObjectP(kCamCockpit);
    m.fake(Replay_GetFocusObject, [this](Game) { return focus; });
    // Any resource name yields the same parameter block, so the name a routine asks for does not
    // matter here.
    m.fake(Res_GetByName, [](Game, Ptr<const char>) -> u32 { return kCamParams; });
    m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
    m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
    // Returning 0 reports no hit, so by default only the terrain height can move the eye in the
    // clamp.
    m.fake(Obj_QueryCollisionAlt, [](Game, CollProbeP, u32) -> u8 { return 0; });
    // A handle is simply the object's address. The reverse lookup refuses small values before
    // reading the state, so 0 or a bare index such as 0x123 gives a null object, and setting an
    // object's state to 0 makes its handle dead.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 h) { return h >= 0x08800000 && ObjectP(h)->state != 0 ? ObjectP(h) : ObjectP(); });
    // Faked so that resets can be counted; the tests compare this count to show that a fall-back
    // or an ending happens once and is not repeated every frame.
    resets = &m.fake(ReplayCam_ResetSway);
    // The first row starts 4 bytes into the resource, after the count word. Its chase z of -10 and
    // muzzle z of 3 differ, so the eye's z alone tells which point a routine used.
    PlParamRow& row = *PlRowP(kCamParams + 4);
    row.chase_eye_x = 0, row.chase_eye_y = 2, row.chase_eye_z = -10;
    row.gun_muzzle_x = 0, row.gun_muzzle_y = 1, row.gun_muzzle_z = 3;
    // Index 0 selects the row filled in above; a test that changes it must plant a matching row.
    g_ReplayPlay->aircraft[0] = 0;
  }
  ObjectP focus{kCamFocus};
  f32 ground = 0.0f;
  s8 mission = 1;
  // The next value of the Rand_Next fake where a test installs one. It counts up from 0, so
  // successive draws are predictable.
  s32 coin = 0;
  FakeCalls<>* resets = nullptr;
};

// The six routines are faked, so the real dispatcher runs but nothing moves the eye between the
// set-up of a case and its checks.
TEST_F(ReplayCamera, EachModeRunsItsRoutineAndSetsTheFocusDrawnBit) {
  auto& orbit = m.fake(ReplayCam_RandomOrbit);
  auto& attached = m.fake(ReplayCam_Attached);
  auto& fixed = m.fake(ReplayCam_FixedOffset);
  auto& weapon = m.fake(ReplayCam_WeaponView);
  auto& flyby = m.fake(ReplayCam_FlyBy);
  auto& forced = m.fake(ReplayCam_Forced);
  struct Case {
    // The requested mode and the mode handed to the routine are kept apart because two conditions
    // override the request: a forced view arrives as mode 9, and the off-stage case asks for mode
    // 0 but runs the weapon view as mode 10.
    s32 mode;
    s32 forced;  // -1 none, else the variant
    bool off_stage;
    FakeCalls<Vec4P, Vec4P, s32, f32>* routine;
    s32 routine_mode;
    bool drawn;
  } cases[] = {
      {0, -1, false, &orbit, 0, true},     {1, -1, false, &attached, 1, false}, {2, -1, false, &fixed, 2, true},
      {3, -1, false, &attached, 3, true},  {4, -1, false, &weapon, 4, true},    {5, -1, false, &flyby, 5, true},
      {6, -1, false, &attached, 6, false}, {7, -1, false, &flyby, 7, true},     {3, 0, false, &forced, 9, false},
      {3, 1, false, &forced, 9, true},     {0, -1, true, &weapon, 10, true}};
  for (const Case& c : cases) {
    // Routines are shared between modes, for example the attached view by 1, 3 and 6, so calls
    // left from an earlier case would break the count of exactly one.
    for (auto* r : {&orbit, &attached, &fixed, &weapon, &flyby, &forced}) r->calls.clear();
    // A count of 1 is enough to make the forced view active; the variant then decides whether the
    // focus is drawn, 0 hiding it and 1 showing it.
    g_ReplayCam->forced_count = c.forced >= 0 ? 1 : 0;
    g_ReplayCam->forced_variant = c.forced > 0 ? 1 : 0;
    g_ReplayCam->kind1_played = c.off_stage ? 1 : 0;
    g_Config->flight_mode = 0;
    // Three different components let each later check show where a value went: y 20 reaches the
    // cockpit model, z 30 reaches the active camera, and the eye's own z becomes 0.
    g_ViewState->eye = Vec4{10, 20, 30, 0};
    ReplayCam_Update(g(), c.mode);
    ASSERT_EQ(c.routine->count(), 1u) << c.mode;
    EXPECT_EQ(std::get<2>((*c.routine)[0]), c.routine_mode) << c.mode;
    EXPECT_EQ((focus->flags & kReplayDrawnFlag) != 0, c.drawn) << c.mode << " forced " << c.forced;
    // The cockpit model stands at the eye, drawn in mode 6 only; the active camera takes the eye
    // and the view becomes relative to it.
    EXPECT_EQ((ObjectP(kCamCockpit)->flags & kReplayDrawnFlag) != 0, c.routine_mode == 6) << c.mode;
    EXPECT_EQ(ObjectP(kCamCockpit)->pos.y, 20.0f);
    EXPECT_EQ(ObjectP(kCamActive)->pos.z, 30.0f);
    EXPECT_EQ(g_ViewState->eye.z, 0.0f);
    // Only mode 4 leaves the restart request clear. Mode 10 uses the same routine yet raises it,
    // so the check depends on the mode and not on the routine. The flag is cleared after each
    // case, so a 1 comes from this update.
    EXPECT_EQ(*g_ReplayCamRestart, c.routine_mode == 4 ? 0u : 1u) << c.mode;
    *g_ReplayCamRestart = 0;
  }
  // An object the replay marked absent keeps its drawn bit; without a focus nothing moves.
  focus->frame_flags = kReplayAbsentFlag;
  // Mode 1 clears this bit for a present object, as the table shows, so finding it still set
  // proves the absent flag takes precedence.
  focus->flags = kReplayDrawnFlag;
  ReplayCam_Update(g(), 1);
  EXPECT_TRUE(focus->flags & kReplayDrawnFlag);
  focus = ObjectP();
  orbit.calls.clear();
  ReplayCam_Update(g(), 0);
  EXPECT_EQ(orbit.count(), 0u);
}

TEST_F(ReplayCamera, TheAimPointIsTheModelsCentreAndASlotPastTheTableHasNone) {
  const Vec4P out(0x09120000);
  const Ptr<f32> radius(0x09120010);
  // The model's bounding sphere: centre (0, 0, 4), radius 6, turned a quarter about y.
  const u32 model = 0x09130000;
  // The sphere is read from the model file as four floats: the centre at offsets 16, 20 and 24,
  // and the radius at 28.
  store<f32>(model + 16, 0.0f), store<f32>(model + 20, 0.0f), store<f32>(model + 24, 4.0f);
  store<f32>(model + 28, 6.0f);
  g_Gfx->models[7].file = model;
  focus->model_slot = 7;
  // A quarter turn about y carries the centre's 4 units from z onto x, so x becomes 96 or 104 and
  // z stays 200. The check takes the absolute difference and does not fix the direction of the
  // turn.
  focus->rot2 = Vec4{0, kPi / 2, 0, 0};
  ReplayCam_AimPoint(g(), out, radius, focus, 0);
  EXPECT_NEAR(std::fabs(out->x - 100.0f), 4.0f, 1e-4);
  EXPECT_NEAR(out->z, 200.0f, 1e-4);
  EXPECT_EQ(*radius, 6.0f);
  EXPECT_TRUE(focus->flags & kReplayDrawnFlag);
  // A slot beyond the 512 rows reads no record: the position, radius 0.
  focus->model_slot = 600;
  ReplayCam_AimPoint(g(), out, radius, focus, 5);
  EXPECT_EQ(out->x, 100.0f);
  EXPECT_EQ(*radius, 0.0f);
}

// Each call moves the chase point 10 units further back and starts from the eye the previous call
// left, so the distance covered shows the rate used for that frame count.
TEST_F(ReplayCamera, ModeThreeSmoothsAtFullRateForTwoFramesAfterAReset) {
  const Vec4P aim(0x09120000), attitude(0x09120010);
  *aim = Vec4{0, 0, 0, 0};
  *attitude = Vec4{0, 0, 0, 0};
  g_ReplayCam->frames_since_reset = 0;
  g_ReplayCam->shot_timer = 1.0f;
  ReplayCam_Attached(g(), aim, attitude, 3, 0.0f);
  EXPECT_FLOAT_EQ(g_ViewState->eye.z, -10.0f);  // the whole way at once
  PlRowP(kCamParams + 4)->chase_eye_z = -20;
  g_ReplayCam->frames_since_reset = 1;
  ReplayCam_Attached(g(), aim, attitude, 3, 0.0f);
  EXPECT_FLOAT_EQ(g_ViewState->eye.z, -20.0f);
  PlRowP(kCamParams + 4)->chase_eye_z = -30;
  g_ReplayCam->frames_since_reset = 2;
  ReplayCam_Attached(g(), aim, attitude, 3, 0.0f);
  // With the count at 2 the eye covers only the smoothing fraction of the 10 units from -20 to
  // -30.
  EXPECT_FLOAT_EQ(g_ViewState->eye.z, -20.0f - 10.0f * kReplayCamSmoothing);
  // The cockpit views are rigid: eye and look at the cockpit point, no smoothing.
  ReplayCam_Attached(g(), aim, attitude, 1, 0.0f);
  // The 3 is the row's muzzle z, which shows that mode 1 ignores the chase point now at -30. The
  // target's z is the look length alone, without that 3 added.
  EXPECT_FLOAT_EQ(g_ViewState->eye.z, 3.0f);
  EXPECT_FLOAT_EQ(g_ViewState->target.z, kReplayCamLookLength);
  EXPECT_FLOAT_EQ(g_ViewState->fovy, kReplayCamAttachedFov);
}

// A loaded save's aircraft that is none of the game's has no parameter row: the chase view
// takes no offsets rather than bytes from past the table.
TEST_F(ReplayCamera, AnAircraftOutsideTheTableHasNoChaseOffsets) {
  const Vec4P aim(0x09120000), attitude(0x09120010);
  *aim = Vec4{0, 0, 0, 0};
  *attitude = Vec4{0, 0, 0, 0};
  // Rows are 392 bytes apart, so row 200 would begin 78404 bytes into the resource. The -99
  // planted there would appear in the eye's z if the row were read, and frame count 0 rules out
  // smoothing that could blur it.
  PlRowP(kCamParams + 4 + 392 * 200)->chase_eye_z = -99;
  g_ReplayPlay->aircraft[0] = 200;
  g_ReplayCam->frames_since_reset = 0;
  ReplayCam_Attached(g(), aim, attitude, 3, 0.0f);
  EXPECT_FLOAT_EQ(g_ViewState->eye.z, 0.0f);
}

TEST_F(ReplayCamera, TheEyeIsLiftedAboveTheTerrainExceptInThreeMissions) {
  ground = 100.0f;
  g_ReplayCam->min_height = 5.0f;
  // Ground 100 plus the minimum height 5 gives 105, so an eye at 50 is lifted to 105 in mission 1
  // but stays at 50 in missions 27, 28 and 30. The lift does not lower the returned factor.
  for (const auto& [id, lifted] : {std::pair{s8{1}, true}, {s8{27}, false}, {s8{28}, false}, {s8{30}, false}}) {
    mission = id;
    g_ViewState->eye = Vec4{0, 50, 0, 0};
    g_ViewState->target = Vec4{0, 50, 10, 0};
    EXPECT_EQ(ReplayCam_ClampEye(g()), kReplayCamFull);
    EXPECT_EQ(g_ViewState->eye.y, lifted ? 105.0f : 50.0f) << int{id};
  }
  // Outside the world square nothing is clamped.
  mission = 1;
  // One unit beyond the limit in x is enough. The ground is still 100 here, so inside the square
  // this eye would have been lifted to 105.
  g_ViewState->eye = Vec4{kReplayCamWorldMax + 1, 50, 0, 0};
  EXPECT_EQ(ReplayCam_ClampEye(g()), kReplayCamFull);
  EXPECT_EQ(g_ViewState->eye.y, 50.0f);
  // A hit between the probe's start and the eye moves the eye there and weakens the sway.
  m.fake(Obj_QueryCollisionAlt, [](Game, CollProbeP q, u32) -> u8 {
    q->hitPos = Vec4{0, 120, 5, 0};
    return 1;
  });
  // With the ground back at 0 the terrain has no reason to lift an eye at 110, so the change to
  // 120 comes from the hit.
  ground = 0.0f;
  g_ViewState->eye = Vec4{0, 110, 0, 0};
  g_ViewState->target = Vec4{0, 120, 10, 0};
  const f32 f = ReplayCam_ClampEye(g());
  EXPECT_EQ(g_ViewState->eye.y, 120.0f);
  // The hit at (0, 120, 5) lies 5 units from the target at (0, 120, 10), and the factor is that
  // distance over the probe height.
  EXPECT_FLOAT_EQ(f, 5.0f / kReplayCamProbeHeight);
}

TEST_F(ReplayCamera, TheForcedViewRisesFor120FramesAndEndsAfterItsCountdown) {
  // Without the real clamp, terrain and collision cannot alter the eye, so the height can be
  // compared with the plain rise formula.
  m.fake(ReplayCam_ClampEye, [](Game) { return 0.0f; });
  const Vec4P aim(0x09120000), attitude(0x09120010);
  *aim = Vec4{1, 2, 3, 0};
  *attitude = Vec4{};
  g_ReplayCam->forced_count = 1;
  g_ReplayCam->forced_variant = 0;
  g_ReplayCam->forced_end_countdown = 0;
  // 200 calls are well beyond the 120-frame rise, so this also checks that the counter stops at
  // its limit and the eye stops climbing.
  for (s32 i = 0; i < 200; ++i) ReplayCam_Forced(g(), aim, attitude, 9, 0.0f);
  EXPECT_EQ(g_ReplayCam->forced_count, kReplayForcedRiseFrames);
  EXPECT_FLOAT_EQ(g_ViewState->eye.y - g_ViewState->target.y, 120.0f * kReplayCamRiseRate + kReplayCamRiseBase);
  // Once the end is announced the point stays and the view ends 12 frames later.
  g_ReplayCam->forced_end_countdown = 12;
  *aim = Vec4{50, 60, 70, 0};
  // Eleven calls use up all but the last step of the countdown. The target keeps x 1 although the
  // aim has moved to 50; the twelfth call clears the count and resets the sway once.
  for (s32 i = 0; i < 11; ++i) ReplayCam_Forced(g(), aim, attitude, 9, 0.0f);
  EXPECT_EQ(g_ReplayCam->forced_count, kReplayForcedRiseFrames);
  EXPECT_EQ(g_ViewState->target.x, 1.0f);
  EXPECT_EQ(resets->count(), 0u);
  ReplayCam_Forced(g(), aim, attitude, 9, 0.0f);
  EXPECT_EQ(g_ReplayCam->forced_count, 0);
  EXPECT_EQ(resets->count(), 1u);
}

TEST_F(ReplayCamera, TheWeaponViewFollowsByKindAndFallsBackWithOneSwayReset) {
  auto& shot = m.fake(ReplayCam_FollowShot);
  auto& missile = m.fake(ReplayCam_FollowMissile);
  auto& forward = m.fake(ReplayCam_FollowMissileFwd);
  auto& attached = m.fake(ReplayCam_Attached);
  const Vec4P aim(0x09120000), attitude(0x09120010);
  g_ReplayCam->newest_shot = kCamShot;
  struct Case {
    u8 kind;
    FakeCalls<ObjectP, u32>* setup;
  } cases[] = {{5, &shot},     {10, &shot},    {13, &missile}, {15, &missile},
               {16, &forward}, {26, &forward}, {29, &shot},    {30, &shot}};
  for (const Case& c : cases) {
    for (auto* f : {&shot, &missile, &forward}) f->calls.clear();
    // The kind is byte 20 of the shot's work area. That area starts 224 bytes into the object, and
    // its address is what the set-up routine receives as its second argument.
    ObjectP(kCamShot)->work[20] = c.kind;
    ReplayCam_WeaponView(g(), aim, attitude, 4, 0.0f);
    ASSERT_EQ(c.setup->count(), 1u) << int{c.kind};
    EXPECT_EQ(std::get<1>((*c.setup)[0]), kCamShot + 224) << int{c.kind};
  }
  EXPECT_EQ(attached.count(), 0u);
  // The followed shot is gone: its handle drops to its index and the sway resets once.
  ObjectP(kCamShot)->state = 0;
  // This value is too small for the handle fake to resolve, so it counts as a shot that no longer
  // exists. Dropping it to 0x123 keeps the low 12 bits.
  g_ReplayCam->followed_shot = 0x5123;
  *g_ReplayCamRestart = 0;
  ReplayCam_WeaponView(g(), aim, attitude, 4, 0.0f);
  // The second call checks that the fall-back is stable: the attached view runs again, but the
  // sway is not reset a second time.
  ReplayCam_WeaponView(g(), aim, attitude, 4, 0.0f);
  EXPECT_EQ(g_ReplayCam->followed_shot, 0x123u);
  EXPECT_EQ(resets->count(), 1u);
  ASSERT_EQ(attached.count(), 2u);
  // The fall-back passes mode 3 rather than the 4 it was called with, so the attached view behaves
  // as the chase view.
  EXPECT_EQ(std::get<2>(attached[1]), 3);
  EXPECT_EQ(*g_ReplayCamRestart, 0u);
  // In mode 10 the same fall-back raises the restart request, which the two mode 4 calls above
  // left at 0.
  ReplayCam_WeaponView(g(), aim, attitude, 10, 0.0f);
  EXPECT_EQ(*g_ReplayCamRestart, 1u);
}

TEST_F(ReplayCamera, TheShotFollowEasesBehindTheShotAndStartsWhole) {
  m.fake(ReplayCam_ClampEye, [](Game) { return 0.0f; });
  const ObjectP s(kCamShot);
  s->pos = Vec4{10, 20, 30, 0};
  const u32 work = kCamShot + 224;
  store<f32>(work + 16, 0.0f);
  // No shot is followed yet, so the first call treats this one as new and places the eye at the
  // full still distance without easing.
  g_ReplayCam->followed_shot = 0;
  ReplayCam_FollowShot(g(), s, work);
  const Vec4 first = g_ViewState->eye;
  EXPECT_EQ(g_ReplayCam->followed_shot, kCamShot);
  EXPECT_FLOAT_EQ(std::hypot(first.x - 10, first.y - 20, first.z - 30), kReplayShotStill[2]);
  EXPECT_EQ(g_ViewState->target.x, 10.0f);
  // The same shot moving: the offset moves a fraction toward the moving set's.
  store<f32>(work + 16, 5.0f);
  ReplayCam_FollowShot(g(), s, work);
  // The float at offset 16 of the work area went from 0 to 5, which selects the moving set. One
  // call must leave the distance short of that set's value, because the offset is eased and does
  // not jump.
  const f32 d = std::hypot(g_ViewState->eye.x - 10, g_ViewState->eye.y - 20, g_ViewState->eye.z - 30);
  EXPECT_GT(d, kReplayShotStill[2] - 1.0f);
  EXPECT_LT(d, kReplayShotMoving[2]);
}

TEST_F(ReplayCamera, ModeFourChoosesNewChaseAnglesOnRequest) {
  // The draws give 0 and then 1, which is why the first pitch entry and the second near yaw entry
  // are expected.
  m.fake(Rand_Next, [this](Game) { return coin++; });
  const Vec4P aim(0x09120000), attitude(0x09120010);
  *aim = Vec4{0, 100, 0, 0};
  *attitude = Vec4{};
  *g_ReplayCamRestart = 1;
  ReplayCam_AttitudeChase(g(), aim, attitude, 4, 10.0f);
  EXPECT_EQ(*g_ReplayCamRestart, 0u);
  EXPECT_EQ(g_ReplayWeaponView->chase_pitch, kReplayChasePitch[0]);
  EXPECT_EQ(g_ReplayWeaponView->chase_yaw, kReplayChaseYawNear[1]);
  // The request was consumed by the first call. Fresh draws would continue with 2, so an unchanged
  // pitch shows that no new angles were chosen.
  ReplayCam_AttitudeChase(g(), aim, attitude, 4, 10.0f);  // kept until the next request
  EXPECT_EQ(g_ReplayWeaponView->chase_pitch, kReplayChasePitch[0]);
  // Below the terrain the low-aim pitch; the eye lies diameter plus margin from the aim.
  ground = 200.0f;
  // Ground 200 is above the aim's y of 100, and this case replaces the pitch even though no
  // restart was requested.
  ReplayCam_AttitudeChase(g(), aim, attitude, 4, 10.0f);
  EXPECT_EQ(g_ReplayWeaponView->chase_pitch, kReplayChaseLowPitch);
  const Vec4 e = g_ViewState->eye;
  EXPECT_NEAR(std::hypot(e.x, e.y - 100, e.z), 10.0f + kReplayChaseMargin, 1e-3);
}

TEST(ReplayCameraRegistration, FunctionsDataAndSecondNames) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(ReplayCam_Update), FUNCTION_AT(ReplayCam_ResetSway), FUNCTION_AT(ReplayCam_AimPoint),
                       FUNCTION_AT(ReplayCam_RandomOrbit), FUNCTION_AT(ReplayCam_FixedOffset),
                       FUNCTION_AT(ReplayCam_FlyBy), FUNCTION_AT(ReplayCam_Attached), FUNCTION_AT(ReplayCam_Forced),
                       FUNCTION_AT(ReplayCam_ForcedAttached), FUNCTION_AT(ReplayCam_ClampEye),
                       FUNCTION_AT(ReplayCam_ApplySway), FUNCTION_AT(ReplayCam_WeaponView),
                       FUNCTION_AT(ReplayCam_FollowShot), FUNCTION_AT(ReplayCam_FollowMissile),
                       FUNCTION_AT(ReplayCam_FollowMissileFwd), FUNCTION_AT(ReplayCam_AttitudeChase),
                       FUNCTION_AT(Replay_StaticInit), FUNCTION_AT(Replay_GlobalCtor), FUNCTION_AT(Replay_PlayEvent)});
  // The addresses are pinned here because the second names below are looked up by address, which
  // ties each alternative name to the intended function.
  EXPECT_EQ(GAME_FN_TYPE(ReplayCam_FollowShot)::addr, 0x088572e4u);
  EXPECT_EQ(GAME_FN_TYPE(ReplayCam_FollowMissileFwd)::addr, 0x08856a30u);
  EXPECT_EQ(GAME_FN_TYPE(ReplayCam_FollowMissile)::addr, 0x08856a68u);
  EXPECT_EQ(GAME_FN_TYPE(ReplayCam_AimPoint)::addr, 0x08857638u);
  EXPECT_EQ(GAME_FN_TYPE(ReplayCam_AttitudeChase)::addr, 0x08854d5cu);
  EXPECT_EQ(GAME_FN_TYPE(Replay_PlayEvent)::addr, 0x088521e0u);
  expect_second_names({{0x088572e4, "ReplayCam_SetupA"},
                       {0x08856a30, "ReplayCam_SetupB"},
                       {0x08856a68, "ReplayCam_SetupC"},
                       {0x08857638, "ReplayCam_Chase"},
                       {0x08854d5c, "ReplayCam_SetupRandom"},
                       {0x088521e0, "Replay_PlayWeapons"},
                       {0x08a890c8, "chaseReinit"}});
  expect_data_at({{g_ReplayCamSway.addr, "g_ReplayCamSway", 48},
                  {g_ReplayCamRoutines.addr, "g_ReplayCamRoutines", 144},
                  {g_ReplayWeaponView.addr, "g_ReplayWeaponView", 128},
                  {0x08a88cd4, "g_ReplayPresenter", 4},
                  {0x08a890c8, "g_ReplayCamRestart", 4}});
}

}  // namespace
