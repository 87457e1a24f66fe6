/*
 * Builds and drives a guest-memory world in which the real projectile handler runs among recording
 * classes and faked subsystems. SetUp plants the constants, brings up the object pool, fills the
 * tables, installs the fakes and then spawns the player's aircraft and the camera, which need the
 * pool and the class records. A test spawns a projectile, launches it and steps it with update,
 * whose messages go straight to the handler through send. The fakes read the fixture's members
 * when they are called, so assigning a member steers the next answer, while msgs, replay and the
 * call logs collect the results.
 */
#include "tests/game/weapons/projectile_fixture.h"

#include <xmmintrin.h>

#include "game/effects/effects.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/mission/radio.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/ai_math.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

using namespace wpn_mem;

namespace {

// Guest addresses that SetUp stores in the handler's jump table, by position: create, update, view
// query, launch, expire, companion, and last the default for the remaining messages. Reordering
// them here sends messages to the wrong bodies.
constexpr u32 kBodies[] = {0x088c1b24, 0x088c1b5c, 0x088c1e14, 0x088c1fa4, 0x088c224c, 0x088c2258, 0x088c2274};
constexpr s32 kRows = 100;

}  // namespace

void ProjectileTest::SetUp() {
  // MXCSR belongs to the thread and outlives the fixture, so it is read before the mode switch and
  // put back in TearDown.
  saved_csr_ = _mm_getcsr();
  cpu_set_host_fpu_mode();
  plant_constants();

  mgr = g_ObjectTable.ptr();
  // The layout comes before Init, and both before the first spawn, which takes its object from
  // this pool.
  ObjMgr_ComputeLayout(g(), mgr, 320, 256, kPool, 16);
  ObjMgr_Init(g(), mgr);
  Ptr<ObjClassRecord> c = g_ObjClassTable[63];
  c->list = 1;
  c->handler = ObjHandler(Wpn_ProjectileHandler.addr);
  for (auto [id, label] : {std::pair{2, "effect"}, std::pair{74, "companion"}, std::pair{75, "blast"},
                           std::pair{kAircraftClass, "aircraft"}}) {
    Ptr<ObjClassRecord> r = g_ObjClassTable[id];
    r->list = 1;
    r->handler = ObjHandler(recording_class(label));
  }

  // The handler's table: create, update and launch on their messages, the queries on the
  // test's message numbers, nothing elsewhere.
  for (u32 i = 0; i < kProjMessages; ++i) *g_WpnProjHandlerTable[i] = kBodies[6];
  *g_WpnProjHandlerTable[MSG_CREATE] = kBodies[0];
  *g_WpnProjHandlerTable[MSG_UPDATE] = kBodies[1];
  *g_WpnProjHandlerTable[kMsgViewQuery] = kBodies[2];
  *g_WpnProjHandlerTable[MSG_LAUNCH] = kBodies[3];
  *g_WpnProjHandlerTable[kMsgExpire] = kBodies[4];
  *g_WpnProjHandlerTable[kMsgCompanion] = kBodies[5];

  // Rows: class 1, impact routine 0, 100 frames of life, seeker 90° cone and 180°/s turn.
  *g_WpnPrmRows = kWpnRows;
  *g_TpParamRows = kTpRows;
  for (s32 k = 0; k < kRows; ++k) {
    WpnPrmP r = row(k);
    // Zeroed first, so fields not set below hold 0 instead of leftover memory.
    guest_fill(r, 0, sizeof(WpnPrmRow));
    r->blast_radius = 40.0f;
    // The field names mislead: this value ends up in the projectile's seeker_cone, in degrees, and
    // seeker_turn_per_frame becomes turn_step after division by 60, so it is a rate per second.
    r->seeker_turn_deg_s = 90.0f;
    r->seeker_turn_per_frame = 180.0f;
    r->max_speed = 4.0f;
    r->acceleration = 0.5f;
    r->life_frames = 100;
    r->damage_value = 30;
    r->weapon_class = kGuidedClass;
    r->impact_routine = 0;
    r->blast_effect = 2;
    r->blast_size = 12;
  }
  class_routine = m.function<s32(ObjectP, ProjWorkP)>("class_routine");
  impact_routine =
      m.function<s32(ObjectP, ProjWorkP)>("impact_routine", [this](Game, ObjectP, ProjWorkP) { return impact_result; });
  // One recorder fills the whole table, so class_calls() counts a flight step whatever class the
  // row names. A test that wants its own routine overwrites a slot after SetUp.
  for (u32 i = 0; i < kWpnClasses; ++i) *g_WpnClassRoutines[i] = class_routine;
  for (u32 i = 0; i < kWpnImpactRoutines; ++i) *g_WpnImpactRoutines[i] = impact_routine;
  // Distinct bonuses let a test read the chosen level back from the result: a cone of 90 + 30
  // degrees means entry 3.
  for (u32 l = 0; l < kWpnLevels; ++l) *g_WpnLevelTurnBonus[l] = static_cast<f32>(10 * l);  // 0, 10, 20, 30, 40

  m.fake(Config_GetPlayMode, [this](Game, ConfigP) { return play_mode; });
  m.fake(Config_GetDifficulty, [this](Game, ConfigP) { return match_rule; });
  m.fake(Config_GetByte322, [this](Game, ConfigP) { return view_mode; });
  m.fake(Config_GetByte327, [this](Game, ConfigP) { return byte327; });
  m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission; });
  m.fake(Scene_IsActive, [this](Game) { return scene; });
  m.fake(Terrain_CellFromPos, [this](Game, Ptr<TerrainCellPos>, Ptr<Vec4>) { return in_map; });
  m.fake(Terrain_SegmentQuery);
  // Tested here once, so a derived fixture must clear fake_grid in its constructor; clearing it in
  // a test body comes too late.
  if (fake_grid) m.fake(Coll_QueryGrid);
  anims = &m.fake(Model_StartAnimByName);
  m.fake(Model_RestartAnim);
  param_b = &m.fake(Model_SetParamB);
  latches = &m.fake(Fx_ClearKindLatch);
  // The payload arrives as a guest address a and a byte count b. The bytes are copied during the
  // call, so later writes to that memory cannot change the recorded event.
  m.fake(Replay_RecordEvent, [this](Game, ObjectP o, u32 kind, u32 a, u32 b) {
    std::vector<u8> bytes(b);
    for (u32 i = 0; i < b; ++i) bytes[i] = m.peek<u8>(a + i);
    replay.push_back({o.addr(), kind, bytes});
  });
  m.fake(NetMatch_IsRunning, [this](Game) { return match_running; });
  // The low 16 bits are 7 and bit 16 is set as well; the launch test expects net_shot to be 7, so
  // it also shows that the upper bit is dropped.
  m.fake(NetSync_QueueShot, [](Game, ObjectP, ObjectP, s32) { return 0x10007; });
  event_a = &m.fake(NetSync_FlagMissileEventA);
  event_b = &m.fake(NetSync_FlagMissileEventB);
  hit_events = &m.fake(NetSync_FlagHitEvent);
  warnings = &m.fake(Radio_QueueMissileWarning, [this](Game) { return warning_queued; });
  radio = &m.fake(Radio_OnUnitEvent);
  m.fake(Rand_Float, [this](Game) { return rand_value; });
  // The midpoint makes random ranges repeatable: -20 to 20 gives 0.
  m.fake(Rand_FloatRange, [](Game, f32 lo, f32 hi) { return (lo + hi) / 2; });
  if (fake_impact_helpers) {
    probes = &m.fake(Missile_ProbeDown);
    area_damage = &m.fake(Missile_ApplyAreaDamage);
  }
  m.fake(Ai_DirectionToAngles);
  m.fake(Camera_GetActive, [this](Game) { return camera; });

  player = aircraft(Vec4{0, 0, 0, 0});
  *g_PlayerTransform = player;
  camera = aircraft(Vec4{0, 0, 0, 0});
  Mtx_Identity(g(), g_PlayerMatrix.ptr());
  Mtx_Identity(g(), g_ViewProjMatrix.ptr());
  guest_fill(g_Config.ptr(), 0, sizeof(GameConfig));
  guest_fill(g_PlayerAircraft.ptr(), 0, sizeof(PlayerAircraft));
  *g_AimHomingTarget = 0xFFFFFFFFu;
  // Drops whatever the setup itself recorded, such as messages from spawning the two aircraft, so
  // a test sees its own events alone.
  msgs.clear();
  replay.clear();
  m.trace.clear();
}

void ProjectileTest::TearDown() { _mm_setcsr(saved_csr_); }

void ProjectileTest::plant_constants() {
  m.plant(k_ObjUnplacedMarker, -12345.0f);
  m.plant(k_MtxScaleW, 1.0f);
  m.plant(k_QuatHalfAngle, 0.5f);
  m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
  m.plant(k_EulerSnap, 1e-6);
  m.plant(k_EulerClampHi, 1.0f);
  m.plant(k_EulerClampLo, -1.0f);
  m.plant(k_EulerQuarterTurns, 2.0f / kPi);
  *g_ft_delta_60HzTicks = 2.0f;
  *g_ft_invDelta = 0.5f;

  m.plant(k_WpnLaunchAtGravity, 0.05f);
  m.plant(k_WpnSurfaceFxScale, 1.5f);
  m.plant(k_WpnMissNoticeTime, 2.0f);
  m.poke<f32>(0x08a44eb0, 3.0f);  // the launch file's hit notice time
  // Kind 7 with the suffix A formats as w07A, the model name the kind test compares with.
  m.poke_str(k_WpnModelFormat.addr(), "w%02d%s");
  m.poke_str(k_WpnAnimFormat.addr(), "a%02d%s");
  // With these three, a row turn of 180 plus the level 1 bonus of 10 becomes 190 * pi / 180 / 60,
  // about 0.0553 radians per frame.
  m.plant(k_WpnDegToRadNum, kPi);
  m.plant(k_WpnDegToRadDen, 180.0f);
  m.plant(k_WpnPerSecondToFrame, 1.0f / 60.0f);
  // The launch test depends on these four: with rand_value 0.5 and spread 1 it expects a lead of 4
  // and a side offset of 5.25, so a changed value here changes those results.
  m.plant(k_WpnLeadSpread, 2.0f);
  m.plant(k_WpnLeadBase, 1.0f);
  m.plant(k_WpnSideBase, 0.25f);
  m.plant(k_WpnSideSpread, 3.0f);
  m.plant(k_WpnFixedOffset, -1.0f);

  m.plant(k_MslTerrainDistance, 10000.0f);
  m.plant(k_MslProbeW, 1.0f);
  m.plant(k_MslPredictWeight, 1.0f);
  m.plant(k_MslPredictRamp, 0.25f);
  m.plant(k_MslFixedCone, 0.2f);
  m.plant(k_MslLateralThreshold, 0.9f);
  m.plant(k_MslWarnCosLow, 0.0f);
  m.plant(k_MslParallelA, 1.0f);
  m.plant(k_MslParallelB, 1e-5f);
  m.plant(k_MslHalfAngle, 0.5f);
  m.plant(k_MslAlignW, 1.0f);
  m.plant(k_MslSubstepAddend, 0.5f);
  m.plant(k_MslSubstepAddendLevel, 0.5f);
  m.plant(k_MslLevelClimb, 0.01f);
  m.plant(k_MslLevelClimbHi, 1.0f);
  m.plant(k_MslLevelClimbLo, 0.1f);
  m.plant(k_MslLevelCone, 1.5f);
  m.plant(k_MslSubstepAddendLoft, 0.5f);
  m.plant(k_MslLoftMinDistance, 100.0f);
  m.plant(k_MslLoftAimAhead, 0.5f);
  m.plant(k_MslLoftCone, 1.5f);
  // The same speed law, weights and cones for every guided routine, each at its own address.
  for (const HomingConsts* k : {&k_HomingConsts, &k_LoftConsts, &k_LevelConsts, &k_AimConsts}) {
    m.plant(k->hit_credit, 50.0f);
    m.plant(k->speed_a, 1.0f);
    m.plant(k->speed_b, 1.0f);
    m.plant(k->decay, 0.5f);
    m.plant(k->weight, 1.0f);
    m.plant(k->ramp, 0.25f);
    m.plant(k->fixed_cone, 0.2f);
  }
  m.plant(k_LoftStallLimit, 0.25f);
  m.plant(k_LevelSink, 0.1f);
  m.plant(k_AimAhead, 100.0f);
  m.plant(k_AimScaleX, 1.0f);
  m.plant(k_AimScaleY, 1.0f);
  m.plant(k_AimRadiusSq, 100.0f);

  m.plant(k_FallNoSolution, 60.0f);
  m.plant(k_FallApexDivisor, 0.1f);
  m.plant(k_FallSquareCoeff, 0.05f);
  m.plant(k_FallDropDivisor, 0.05f);
  m.plant(k_BombHitCredit, 50.0f);
  m.plant(k_BombRampFrames, 30.0f);
  m.plant(k_BombSubstepScale, 1.0f);
  m.plant(k_BombFixedCone, 0.3f);
  m.plant(k_BombGravity, 0.05f);
  m.plant(k_ClusterHitCredit, 50.0f);
  m.plant(k_ClusterSpeedA, 1.0f);
  m.plant(k_ClusterSpeedB, 1.0f);
  m.plant(k_ClusterDecay, 0.5f);
  m.plant(k_ClusterTerminalDistance, 200.0f);
  m.plant(k_ClusterSubstepScale, 1.0f);
  m.plant(k_ClusterRampStep, 0.2f);
  m.plant(k_ClusterAimRise, 10.0f);
  m.plant(k_ClusterFixedCone, 0.3f);
  m.plant(k_ClusterScatter, 40.0f);
  m.plant(k_ClusterScatterHalf, 20.0f);
  m.plant(k_ClusterBlastSize, 7.0f);
}

// Registers a guest-callable handler and returns its address for a class record. The label is
// captured by value because the handler outlives this call.
u32 ProjectileTest::recording_class(const std::string& label) {
  return m.function<ObjHandlerSig>(label, [this, label](Game g, ObjectP o, u8 msg, u32 arg) {
    const ObjectP owner = wpn_object(g, o->owner_handle);
    // Taken while the message is handled, since the owner may move afterwards; without an owner
    // the position is all zeros.
    const Vec4 owner_pos = owner ? owner->pos : Vec4{};
    std::vector<u8> init;
    if (msg == MSG_CREATE && o->user_word)
      for (u32 i = 0; i < 28; ++i) init.push_back(m.peek<u8>(o->user_word + i));
    msgs.push_back({label, o.addr(), msg, arg, o->user_word, owner_pos, init});
  });
}

std::vector<ObjMsg> ProjectileTest::msgs_of(const std::string& label) const {
  std::vector<ObjMsg> v;
  for (const ObjMsg& e : msgs)
    if (e.label == label) v.push_back(e);
  return v;
}

ObjectP ProjectileTest::aircraft(Vec4 pos, s16 hp, u32 flags) {
  const ObjectP o = Obj_SpawnClass(g(), kAircraftClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // Written after the spawn returns, so these values replace whatever creation left in the fields.
  o->pos = pos;
  o->hit_points = hp;
  o->frame_flags = flags;
  return o;
}

ObjectP ProjectileTest::spawn(s8 weapon, s8 level, s8 part, u8 remote) {
  return spawn_by(player, weapon, level, part, remote);
}

// The defaults of -1 mean no level byte and no part: in single play that gives level 1, and no
// part modifier is applied.
ObjectP ProjectileTest::spawn_by(ObjectP owner, s8 weapon, s8 level, s8 part, u8 remote) {
  return Wpn_SpawnProjectile(g(), owner, weapon, level, part, remote);
}

void ProjectileTest::launch(ObjectP p, ObjectP target, Vec4 velocity, f32 speed, s16 fuse, s8 spread) {
  // Every launch reuses the same scratch record, and the view query tests write there too, so its
  // contents do not last beyond the send. Zeroing it keeps unset fields at 0; a fuse of 0 becomes
  // -1, no fuse, in the projectile.
  const LaunchRecordP r(kScratch);
  guest_fill(r, 0, sizeof(LaunchRecord));
  r->target = target;
  r->velocity = velocity;
  r->speed = speed;
  r->fuse = fuse;
  r->spread = spread;
  send(p, MSG_LAUNCH, r.addr());
}

ObjectP ProjectileTest::flying(ObjectP owner, ObjectP target, Vec4 pos, Vec4 vel) {
  const ObjectP p = spawn_by(owner, 5);
  // The speed is the length of the x, y and z parts, w left out: (0, 3, -4) flies at 5. The
  // position is set after the launch, so the flight starts from pos.
  launch(p, target, vel, std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z));
  as_proj(p)->pos = pos;
  return p;
}

void ProjectileTest::update(ObjectP p, s32 frames) {
  // Keeps sending even after the projectile is dying, which lets a test check that finishing
  // happens once.
  for (s32 i = 0; i < frames; ++i) send(p, MSG_UPDATE);
}

// Calls the handler directly instead of walking the object list, so no other object is updated and
// the handler's own result comes back.
u32 ProjectileTest::send(ObjectP p, u8 msg, u32 arg) { return Wpn_ProjectileHandler(g(), p, msg, arg); }

std::vector<ObjectP> ProjectileTest::projectiles() {
  std::vector<ObjectP> v;
  for (ObjectP o = Obj_First(g(), mgr); o; o = Obj_Next(g(), mgr, o))
    if (o->handler.addr() == Wpn_ProjectileHandler.addr) v.push_back(o);
  return v;
}
