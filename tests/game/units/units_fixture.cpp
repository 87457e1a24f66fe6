/*
 * Builds the game state that unit tests run against: before each test it writes constants, mission
 * tables and a player in entity slot 0, and replaces several engine calls with fakes. Tests then
 * add units, whose placement, class, instance and parameter rows are cross-linked by using the
 * slot number as the row. SetUp has to run first, because adding units and routes follows table
 * pointers that it sets. Focus entity tests take a second path, which prepares the object manager
 * on first use and drives the entity by messages.
 */
#include "tests/game/units/units_fixture.h"

#include <xmmintrin.h>

#include "runtime/core/alx.h"

void UnitTest::SetUp() {
  // Saved ahead of the mode call and restored in TearDown, since the SSE control register belongs
  // to the thread and would otherwise carry over into later tests.
  saved_csr_ = _mm_getcsr();
  cpu_set_host_fpu_mode();
  plant_constants();
  plant_mission();

  // The fakes capture the fixture and read its fields when called, so a test can change play_mode,
  // level_offset or area after SetUp.
  m.fake(Config_GetPlayMode, [this](Game, ConfigP) -> s8 { return play_mode; });
  m.fake(Config_GetByte329, [this](Game, ConfigP) -> s8 { return level_offset; });
  // Hands out addresses 0x120 apart and records them in creation order, so passives[1] lies 0x120
  // above passives[0].
  m.fake(Obj_CreatePassive, [this](Game, ObjectP) {
    const u32 p = next_passive;
    next_passive += 0x120;
    passives.push_back(p);
    return ObjectP(p);
  });
  destroyed_passives = &m.fake(Obj_DestroyPassive);
  m.fake(Obj_SetSubtype, [](Game, ObjectP o, u32 subtype) { o->subtype = static_cast<u16>(subtype); });
  m.fake(Obj_SetModelKind, [](Game, ObjectP o, u32 kind) { o->model_kind = static_cast<u8>(kind); });
  m.fake(Mission_GetAreaRect, [this](Game, Ptr<AreaRect> r) {
    *r = area;
    return 1;
  });
  m.trace.clear();
}

void UnitTest::TearDown() { _mm_setcsr(saved_csr_); }

// The image's constants, as the tests are written for them.
void UnitTest::plant_constants() {
  // The engine's maths that unit code calls: the rotations' quarter turns, the random floats.
  m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
  m.plant(k_EulerQuarterTurns, 2.0f / kPi);
  m.plant(k_RandFloatScale, 1.0f / 2147483648.0f);

  // Angles and ranges: a true arc-tangent table, quarter and half turns, the diagonals of
  // atan2, a wrap to [−π, π], unit clamps.
  m.plant(k_AiAtanScale, static_cast<f32>(kAtanScale));
  // Entry i holds atan(i / kAtanScale), so the table stops just short of π/4 and the ratio 1 has
  // no entry.
  for (s32 i = 0; i < kAtanScale; ++i)
    m.poke<f32>(g_AiAtanTable[i].addr(), static_cast<f32>(std::atan(static_cast<f64>(i) / kAtanScale)));
  m.plant(k_AiQuarterTurn, kPi / 2);
  m.plant(k_AiHalfTurn, kPi);
  m.plant(k_AiAtanDiag1, kPi / 4);
  m.plant(k_AiAtanDiag2, 3 * kPi / 4);
  m.plant(k_AiAtanDiag3, -kPi / 4);
  m.plant(k_AiAtanDiag4, -3 * kPi / 4);
  m.plant(k_AiWrapHi, kPi);
  m.plant(k_AiWrapPeriod, 2 * kPi);
  m.plant(k_AiWrapLo, -kPi);
  m.plant(k_AiEulerClampHi, 1.0f);
  m.plant(k_AiEulerClampLo, -1.0f);
  m.plant(k_AiDirPitchLo, -1.0f);
  m.plant(k_AiDirPitchHi, 1.0f);
  m.plant(k_AiDirPole, kPi / 2);
  m.plant(k_AiDirYawXNeg, -kPi / 2);
  m.plant(k_AiDirYawZNeg, kPi);

  // Steering.
  m.plant(k_SteerUnit, 1.0f);
  m.plant(k_SteerWrapHi, kPi);
  m.plant(k_SteerWrapPeriod, 2 * kPi);
  m.plant(k_SteerWrapLo, -kPi);
  m.plant(k_SteerLevelAbove, 100.0f);
  m.plant(k_SteerLevelBelow, -100.0f);
  m.plant(k_SteerUnitNeg, -1.0f);
  m.plant(k_SteerPitchMax, 0.5f);
  m.plant(k_SteerPitchMin, -0.5f);
  m.plant(k_SteerBankAbove, 0.5f);
  m.plant(k_SteerBankA, 0.75f);
  m.plant(k_SteerBankBelow, -0.5f);
  m.plant(k_SteerBankB, -0.75f);
  m.plant(k_SteerHalfTurn, std::numbers::pi);
  m.plant(k_SteerAimCone, 0.25f);
  m.plant(k_SteerBelowRatio, 0.5);
  m.plant(k_SteerTolerance, 0.01);
  m.plant(k_SteerTurnStepA, 0.125f);
  m.plant(k_SteerTurnStepB, -0.125f);

  // The focus entity.
  m.plant(k_FocusLead1Default, 1.0f);
  m.plant(k_FocusLead2Default, 2.0f);
  m.plant(k_FocusLead3Default, 3.0f);
  m.plant(k_FocusAheadDefault, 50.0f);
  m.plant(k_FocusAreaMaxXDefault, 4000.0f);
  m.plant(k_FocusAreaMaxZDefault, 5000.0f);
  m.plant(k_FocusFar, 100000.0f);
  m.plant(k_FocusRoamDivisor, 2.0f);
  // These differ from the defaults above (10 against 1 for the first lead), so a result shows
  // which set was used.
  m.plant(k_FocusLead1, 10.0f);
  m.plant(k_FocusLead2, 20.0f);
  m.plant(k_FocusLead3, 30.0f);
  m.plant(k_FocusAheadDistance, 1000.0f);
  m.plant(k_FocusRoamMargin, 500.0f);
  // Entries run from 1 to 20, all distinct and nonzero, so reading the wrong index changes the
  // result.
  for (s32 i = 0; i < 20; ++i) m.poke<f32>(g_FocusProfileFloats[i].addr(), static_cast<f32>(i + 1));
}

void UnitTest::plant_mission() {
  g_MissionObjTables->placements = Ptr<MissionPlacement>(units_mem::kPlacements);
  // Types count from 1 but the arrays from 0: type 3 uses element 2, at kInstances + 0x4000.
  for (s32 t = 1; t <= 9; ++t)
    g_MissionObjTables->instances[t - 1] =
        Ptr<UnitTypeInstance>(units_mem::kInstances + static_cast<u32>(t - 1) * 0x2000);
  g_MissionObjTables->behaviours = Ptr<BehaviourEntry>(units_mem::kBehaviours);
  g_MissionObjTables->routes = Ptr<StepProgram>(units_mem::kRoutes);
  g_MissionNpcTables->classes = Ptr<UnitClassRecord>(units_mem::kClasses);
  for (s32 t = 1; t <= 9; ++t)
    g_MissionNpcTables->param_rows[t - 1] = units_mem::kParamRows + static_cast<u32>(t - 1) * 0x5000;
  g_MissionLevelTables->container = units_mem::kLevelRecords - 0x100;
  for (s32 k = 1; k <= kLevelSections; ++k) g_MissionLevelTables->sections[k - 1] = level_section(k);
  // The image's jump table: kind k to the block of section k.
  const u32 blocks[8] = {0x088d24a4, 0x088d24ac, 0x088d24d4, 0x088d24f0,
                         0x088d2518, 0x088d2534, 0x088d2550, 0x088d256c};
  for (s32 k = 0; k < 8; ++k) *g_MissionRecordJumpTable[k] = blocks[k];

  g_MissionScript->header = Ptr<MissionHeader>(units_mem::kHeader);
  // Must be set before the band is written through it on the next line.
  g_MissionScript->altitude_band = Ptr<AltitudeBand>(units_mem::kAltitude);
  *g_MissionScript->altitude_band = AltitudeBand{200.0f, 6000.0f};

  player = UnitP(units_mem::kPlayer);
  player->entity_slot = 0;
  player->hit_points = 100;
  *g_PlayerTransform = as_object(player);
  g_EntitySlots[0]->object = player;
  g_EntitySlots[0]->record = RecordP{};
  // Slot 1, which never counts as active in single play, is an empty placement: add_unit
  // starts at slot 2.
  *g_EntityCount = 2;
}

// Pure address arithmetic, with no check that the slot was added: slot 2 gives the object at
// kUnits + 640 and the record at kRecords + 512.
Unit UnitTest::unit(s32 slot) const {
  return Unit{slot, UnitP(units_mem::kUnits + 320 * static_cast<u32>(slot)),
              RecordP(units_mem::kRecords + 256 * static_cast<u32>(slot))};
}

// Takes the current entity count as the slot, so the first unit lands in slot 2 and raises the
// count to 3.
Unit UnitTest::add_unit(const UnitSpec& desc) { return add_unit_at(*g_EntityCount, desc); }

// Uses the slot as the row in every table, so units never share rows. Rows are stored in a u8, so
// slots must stay below 256. Adding to a slot again overwrites the same rows.
Unit UnitTest::add_unit_at(s32 slot, const UnitSpec& desc) {
  const u8 row = static_cast<u8>(slot);
  Ptr<MissionPlacement> p = g_MissionObjTables->placements + slot;
  p->type = desc.type;
  p->instance_row = row;
  // Side 1 wins when both flags are set; neither gives 0.
  p->side = desc.flags & UNITF_SIDE1 ? 1 : (desc.flags & UNITF_SIDE2 ? 2 : 0);
  p->route_row = desc.route;
  p->counter_index = 255;
  p->unlock_offset = -1;

  Ptr<UnitClassRecord> c = g_MissionNpcTables->classes + slot;
  c->class_id = desc.class_id;
  c->destruction_mode = 255;
  // A type outside 1 to 9 has no tables, so both pointers stay null and the hit points reach only
  // the object.
  Ptr<UnitTypeInstance> instance{};
  Ptr<UnitParamRow> param{};
  if (desc.type >= 1 && desc.type <= 9) {
    instance = g_MissionObjTables->instances[desc.type - 1] + slot;
    instance->param_row = row;
    // The row size varies by type, so the address is computed in bytes. The size table is indexed
    // by the type itself, the base table by type - 1.
    param = Ptr<UnitParamRow>(g_MissionNpcTables->param_rows[desc.type - 1] + kUnitParamRowSize[desc.type] * row);
    param->class_index = static_cast<s16>(slot);
    param->base_hit_points = desc.hit_points;
  }

  Unit u = unit(slot);
  u.obj->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  u.obj->unit_flags = desc.flags;
  u.obj->hit_points = desc.hit_points;
  u.obj->entity_slot = static_cast<s16>(slot);
  u.rec->pose = Ptr<UnitPoseBlock>(units_mem::kPoses + 256 * static_cast<u32>(slot));
  u.rec->placement = p;
  u.rec->instance = instance;
  u.rec->class_record = c;
  u.rec->param_row = param;
  // Slot 0 is the player, so a zero here would name the player as target.
  u.rec->target_slot = kNoSlot;
  u.rec->assigned_target_slot = kNoSlot;
  u.rec->state = desc.state;
  u.rec->sound_handle = -1;

  g_EntitySlots[slot]->object = u.obj;
  // Without desc.record the slot gets a null record, yet the returned Unit still points to the
  // filled one.
  g_EntitySlots[slot]->record = desc.record ? u.rec : RecordP{};
  // The count only grows. Adding at slot 5 with a count of 2 makes it 6, and slots 2 to 4 are
  // counted but left as they were.
  if (*g_EntityCount <= slot) *g_EntityCount = slot + 1;
  return u;
}

// Clears the whole row first, so a shorter route leaves no steps of an earlier one behind. The
// list may hold at most kRouteSteps entries.
void UnitTest::set_route(u8 row, std::initializer_list<u16> steps) {
  Ptr<StepProgram> r = g_MissionObjTables->routes + row;
  for (s32 i = 0; i < kRouteSteps; ++i) r->steps[i] = kStepNone;
  s32 i = 0;
  for (u16 s : steps) r->steps[i++] = s;
}

// Lays out and initialises the manager on the first call only; later calls return it with its
// objects intact.
ObjMgrP UnitTest::objects() {
  ObjMgrP mgr = g_ObjectTable.ptr();
  if (!objects_ready_) {
    ObjMgr_ComputeLayout(g(), mgr, 320, 256, 0x09000000, 16);
    ObjMgr_Init(g(), mgr);
    // Registers the focus handler, which has to be in place before an object of that class is
    // spawned.
    Ptr<ObjClassRecord> r = g_ObjClassTable[kFocusClass];
    r->list = 0;
    r->handler = ObjHandler(Entity_FocusHandler);
    objects_ready_ = true;
  }
  return mgr;
}

// Calls objects() for its side effect, so a test can spawn without preparing the manager itself.
ObjectP UnitTest::spawn_focus() {
  objects();
  return Obj_SpawnClass(g(), kFocusClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
}

// Each update is one MSG_UPDATE sent to this object alone; zero or a negative count sends nothing.
void UnitTest::run_focus(ObjectP focus, s32 updates) {
  for (s32 i = 0; i < updates; ++i) VLM_Obj_SendMessage(g(), objects(), focus, MSG_UPDATE, 0);
}
