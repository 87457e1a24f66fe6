/*
 * Checks how a unit gets, poses and draws its model, and which height the platform missions give
 * it. UnitModel replaces the loaders with fakes that copy the requested names into loads and keep
 * the collider meshes and mark slots, so a test compares names instead of real resources. UnitPose
 * builds on it with node matrices in scratch memory, which the pose routine rotates and the test
 * reads back. Recorded calls pile up during a test, so counts are running totals unless a case
 * clears them. The height tests use the plain unit fixture and plant their own profiles.
 */
#include <map>
#include <string>
#include <vector>

#include "game/engine/model/model_objects.h"
#include "game/engine/resources/res_registry.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kModelCamera = units_mem::kScratch;           // the active camera object
// The highest row written is 133, which ends at 0x400 + 8 * 134 = 0x830, well below the node
// matrices at 0x2000.
constexpr u32 kModelPrmRows = units_mem::kScratch + 0x400;  // MODEL.PRM rows
constexpr u32 kModelNodes = units_mem::kScratch + 0x2000;   // node matrices, 64 bytes apart

class UnitModel : public UnitTest {
 protected:
  // One recorded load. n3 is empty when the caller passed a null third name, and restart tells a
  // Model_RestartAnim call from a Model_StartAnimByName call.
  struct Load {
    std::string n1, n2, n3;
    bool restart;
  };

  void SetUp() override {
    UnitTest::SetUp();
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kModelCamera); });
    *g_ModelPrm = kModelPrmRows;
    // Formats as the game data might give them: the row name, the letter, then the numbers.
    m.poke_str(k_UnitModelFormat.addr(), "%s%s_M");
    m.poke_str(k_UnitTextureFormat.addr(), "%s%s_T");
    m.poke_str(k_UnitAnim129Name.addr(), "ANIM129");
    m.poke_str(k_UnitAnim130Name.addr(), "ANIM130");
    m.poke_str(k_UnitAnim133Name.addr(), "ANIM133");
    // The prefixes F and W and the suffixes _M and _T differ by format, so a recorded name shows
    // which format built it. Row r39 with letter A and colour 1 gives the texture Fr39A_1.
    m.poke_str(k_FighterModelFormat.addr(), "F%s%s");
    m.poke_str(k_FighterTextureFormat.addr(), "F%s%s_%d");
    m.poke_str(k_UnitWreckModelFormat.addr(), "W%s%s%d");
    m.poke_str(k_UnitWreckTextureFormat.addr(), "W%s_%d");
    m.poke_str(k_UnitMesh129Name.addr(), "MESH129");
    m.poke_str(k_UnitMesh130Name.addr(), "MESH130");
    m.poke_str(k_UnitMesh131Name.addr(), "MESH131");
    m.poke_str(k_UnitMesh133Name.addr(), "MESH133");
    for (s32 row : {39, 40, 57, 129, 130, 131, 133}) m.poke_str(kModelPrmRows + 8 * row, "r" + std::to_string(row));
    for (u32 i = 0; i < 8; ++i) m.poke<char>(kModelPrmRows + 8 * 41 + i, "FULLNAME"[i]);  // no terminator
    // Sits directly behind the unterminated row 41. A read that does not stop after eight
    // characters would give FULLNAMENEXT and fail the name test.
    m.poke_str(kModelPrmRows + 8 * 42, "NEXT");

    m.fake(Model_StartAnimByName, [this](Game, ObjectP, Ptr<const char> a, Ptr<const char> b, Ptr<const char> c, u32) {
      loads.push_back({str(a), str(b), c ? str(c) : "", false});
    });
    m.fake(Model_RestartAnim, [this](Game, ObjectP, Ptr<const char> a, Ptr<const char> b) {
      loads.push_back({str(a), str(b), "", true});
    });
    // The mesh handle is computed from the name, so a wrong name shows up as a wrong handle.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) { return mesh_of(str(name)); });
    meshes = &m.fake(Obj_SetGlobalColliderMesh);
    marks = &m.fake(Entity_FocusSetMarkSlot);
    m.trace.clear();
  }

  std::string str(Ptr<const char> p) { return m.peek_str(p.addr(), 64); }
  // Takes the number after the four letters of MESH: MESH129 gives 0x5000 + 129. A name of four
  // characters or fewer gives 0 and never reaches stoi, which would throw on an empty string.
  static u32 mesh_of(const std::string& name) {
    return name.size() > 4 ? 0x5000u + static_cast<u32>(std::stoi(name.substr(4))) : 0;
  }
  // Puts the camera on the z axis, so the value is the true distance for a unit at the origin.
  void camera_at(f32 distance) { ObjectP(kModelCamera)->pos = Vec4{0.0f, 0.0f, distance, 0.0f}; }

  std::vector<Load> loads;
  FakeCalls<ObjectP, u32>* meshes = nullptr;
  FakeCalls<s32>* marks = nullptr;
};

TEST_F(UnitModel, FighterColourFromTheRowOrTheColourByte) {
  // Row colours 0 to 3 are answered as they are. 7 and 0xFF leave the choice to the colour byte,
  // where 0x01 and 0x05 give 1 and 0x02 gives 0.
  struct Case {
    u8 colour, row_colour;
    s32 want;
  } cases[] = {{0x01, 0, 0}, {0x01, 7, 1}, {0x02, 7, 0}, {0x05, 0xFF, 1}, {0xFF, 2, 2}, {0x00, 1, 1}, {0x00, 3, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(Mission_FighterColour(g(), 0, c.colour, c.row_colour), c.want)
        << int(c.colour) << " " << int(c.row_colour);
}

TEST_F(UnitModel, CameraLodChangesAtTheSquaresOf64) {
  Unit u = add_unit({.type = 3});
  u.obj->pos = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  // The limits are 64, 128 and 192 squared, yet they are compared with the plain distance. A
  // distance equal to a limit belongs to the farther level: 4095 is level 0 and 4096 level 1.
  // Squaring 1e30 overflows an f32, and the answer must still be 3.
  struct Case {
    f32 distance;
    s32 lod;
  } cases[] = {{0.0f, 0},     {4095.0f, 0},  {4096.0f, 1},  {16383.0f, 1},
               {16384.0f, 2}, {36863.0f, 2}, {36864.0f, 3}, {1e30f, 3}};
  for (const Case& c : cases) {
    camera_at(c.distance);
    EXPECT_EQ(Unit_CameraLod(g(), u.obj), c.lod) << c.distance;
  }
}

TEST_F(UnitModel, NamesLoadsAndMeshesByModelRow) {
  struct Case {
    s16 row;
    Load want;
    u32 mesh;  // 0: none
  } cases[] = {
      {129, {"r129A_M", "r129A_T", "ANIM129", false}, 0x5000 + 129},
      {130, {"r130A_M", "r130A_T", "ANIM130", false}, 0x5000 + 130},
      {133, {"r133A_M", "r133A_T", "ANIM133", false}, 0x5000 + 133},
      {131, {"Wr131A0", "Wr131_0", "", false}, 0x5000 + 131},
      {39, {"Fr39A", "Fr39A_1", "", false}, 0},  // colour byte 0x05 with row colour 7: 1
      {40, {"r40A_M", "r40A_T", "", false}, 0},
      {57, {"Wr57A0", "Wr57_0", "", false}, 0},
      {41, {"FULLNAMEA_M", "FULLNAMEA_T", "", false}, 0},  // a name that fills its row
  };
  Unit u = add_unit({.type = 3});
  // A row colour of 7 defers to the colour byte. The 0x05 passed below then gives colour 1, the
  // number at the end of row 39's texture name.
  u.rec->param_row.store<s8>(22, 7);
  // 20000 lies between 16384 and 36864, hence the level 2 expected from each call.
  camera_at(20000.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    loads.clear();
    meshes->calls.clear();
    // The row goes into the class record as well as into the argument, because the record's row
    // decides whether the unit has a model at all.
    u.rec->class_record->model_row = static_cast<u8>(c.row);
    // A previous level of -1 stands for creation, so the model is loaded whatever the distance.
    EXPECT_EQ(Unit_SelectModel(g(), u.obj, u.rec, c.row, -1, 0x05), 2);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].n1, c.want.n1);
    EXPECT_EQ(loads[0].n2, c.want.n2);
    EXPECT_EQ(loads[0].n3, c.want.n3);
    EXPECT_FALSE(loads[0].restart);
    // Rows 129, 130, 131 and 133 bring a collider mesh. For the others the test insists that no
    // mesh is set.
    if (c.mesh) {
      ASSERT_EQ(meshes->count(), 1u);
      EXPECT_EQ(std::get<0>((*meshes)[0]), as_object(u.obj));
      EXPECT_EQ(std::get<1>((*meshes)[0]), c.mesh);
    } else {
      EXPECT_EQ(meshes->count(), 0u);
    }
  }
}

TEST_F(UnitModel, TheWreckFlagNeedsStateThreeAndAShownWreck) {
  Unit u = add_unit({.type = 3});
  u.rec->class_record->model_row = 57;
  // The number at the end of the name is the wreck flag. It becomes 1 for a destroyed unit with
  // mode 0xFF; mode 0xFE, or a unit still running, keeps it at 0.
  struct Case {
    u8 state, mode;
    const char* n1;
  } cases[] = {{REC_DESTROYED, 0xFF, "Wr57A1"}, {REC_DESTROYED, 0xFE, "Wr57A0"}, {REC_RUNNING, 0xFF, "Wr57A0"}};
  for (const Case& c : cases) {
    loads.clear();
    u.rec->state = c.state;
    u.rec->class_record->destruction_mode = c.mode;
    Unit_SelectModel(g(), u.obj, u.rec, 57, -1, 0);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].n1, c.n1) << int(c.state) << " " << int(c.mode);
  }
}

TEST_F(UnitModel, APreviousLevelReloadsOnlyWhenTheLevelChanged) {
  Unit u = add_unit({.type = 3});
  u.rec->class_record->model_row = 129;
  camera_at(5000.0f);  // level 1
  // The previous level equals the current one, so neither a load nor a mesh call may follow.
  EXPECT_EQ(Unit_SelectModel(g(), u.obj, u.rec, 129, 1, 0), 1);
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(meshes->count(), 0u);

  // Now the previous level is 0 and the current one 1. The change goes through Model_RestartAnim,
  // and the mesh is set again along with it.
  EXPECT_EQ(Unit_SelectModel(g(), u.obj, u.rec, 129, 0, 0), 1);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_TRUE(loads[0].restart);
  EXPECT_EQ(loads[0].n1, "r129A_M");
  EXPECT_EQ(meshes->count(), 1u);

  // Without a model nothing is built and the previous level comes back.
  loads.clear();
  // The argument still says 129, so it is the record's row 134 that takes the model away.
  u.rec->class_record->model_row = 134;
  EXPECT_EQ(Unit_SelectModel(g(), u.obj, u.rec, 129, -1, 0), -1);
  EXPECT_EQ(Unit_HasModel(g(), u.obj, u.rec), 0);
  EXPECT_TRUE(loads.empty());
}

TEST_F(UnitModel, ADeviceUnitIsMarkedAtCreation) {
  g_MissionWork->mission_index = 8;
  Unit u = add_unit({.type = 3, .class_id = 173});
  u.rec->class_record->model_row = 40;
  // The starting values are chosen to show both effects: bit 0x1 must survive when 0x800000 is
  // added, and the level 77 must be reset to 0.
  as_object(u.obj)->flags = 0x1;
  *unit_device_level(u.obj) = 77;
  Unit_SelectModel(g(), u.obj, u.rec, 40, -1, 0);
  EXPECT_EQ(as_object(u.obj)->flags, 0x800001u);
  EXPECT_EQ(*unit_device_level(u.obj), 0);
  ASSERT_EQ(marks->count(), 1u);
  EXPECT_EQ(std::get<0>((*marks)[0]), u.slot);

  // Not on a reload, and not for other classes.
  Unit other = add_unit({.type = 3, .class_id = 174});
  other.rec->class_record->model_row = 40;
  Unit_SelectModel(g(), other.obj, other.rec, 40, -1, 0);
  // A previous level of 3 makes this a reload, so the device unit must not be marked a second
  // time.
  Unit_SelectModel(g(), u.obj, u.rec, 40, 3, 0);
  // Still the one mark from the first call, which covers class 174 and the reload together.
  EXPECT_EQ(marks->count(), 1u);
  EXPECT_EQ(as_object(other.obj)->flags, 0u);
}

TEST_F(UnitModel, NodeLookUpByPlacementTypeAndClass) {
  // S1 is listed with -1, the same answer as for a name that is not there. Type 7 then ends with
  // {1, -1, 3}: a node that is not found does not stop the look-up of the next.
  const std::map<std::string, s32> nodes = {{"SP", 4}, {"S0", 1}, {"S1", -1}, {"S2", 3}, {"HATCH", 6}};
  m.poke_str(k_UnitSpinNodeName.addr(), "SP");  // four bytes before the next name
  m.poke_str(k_UnitStructNode0Name.addr(), "S0");
  m.poke_str(k_UnitStructNode1Name.addr(), "S1");
  m.poke_str(k_UnitStructNode2Name.addr(), "S2");
  m.poke_str(k_UnitHatchNodeName.addr(), "HATCH");
  m.fake(Model_FindNode, [&](Game, ObjectP, Ptr<const char> name) {
    auto it = nodes.find(str(name));
    return it == nodes.end() ? -1 : it->second;
  });
  // Flags are both input and result. A spin node that is found adds RECF_SPIN_NODE, while
  // RECF_HATCH_NODE must be set beforehand to have the hatch looked up. With both, as in the last
  // row, slot 0 ends with the hatch's 6 and not the spin node's 4, but both flags stay.
  struct Case {
    u8 type;
    s16 class_id;
    u32 flags;
    s8 want[3];
    u32 want_flags;
  } cases[] = {
      {3, 100, 0, {4, -1, -1}, RECF_SPIN_NODE},
      {6, 249, 0, {4, -1, -1}, RECF_SPIN_NODE},
      {4, 5, 0, {-1, -1, -1}, 0},
      {1, 100, 0, {-1, -1, -1}, 0},
      {7, 0, 0, {1, -1, 3}, 0},
      {2, 0, RECF_HATCH_NODE, {6, -1, -1}, RECF_HATCH_NODE},
      {3, 100, RECF_HATCH_NODE, {6, -1, -1}, RECF_HATCH_NODE | RECF_SPIN_NODE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " class " << c.class_id);
    Unit u = add_unit({.type = c.type, .class_id = c.class_id});
    // Starts every slot at -1, so a slot that the look-up does not fill still reads as having no
    // node.
    for (s32 i = 0; i < 3; ++i) *unit_node(u.rec, i) = -1;
    u.rec->flags = c.flags;
    Unit_FindModelNodes(g(), u.obj, u.rec);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(*unit_node(u.rec, i), c.want[i]) << i;
    EXPECT_EQ(u.rec->flags, c.want_flags);
  }
}

class UnitPose : public UnitModel {
 protected:
  void SetUp() override {
    UnitModel::SetUp();
    u = add_unit({.type = 3});
    u.rec->class_record->model_row = 40;
    // A kind of 0 would stop Unit_PoseModel from drawing; one of the tests below sets it for that
    // purpose.
    as_object(u.obj)->model_kind = 1;
    // With identity as the starting pose, a node turned once equals the bare rotation matrix.
    for (s32 i = 0; i < 8; ++i) Mtx_Identity(g(), node(i));
    // Must answer the same addresses as node(), or the tests would look at matrices the pose never
    // touched.
    m.fake(Model_GetNodeMatrix, [](Game, ObjectP, s32 n) { return MtxP(kModelNodes + 64 * static_cast<u32>(n)); });
    draws = &m.fake(Model_DrawObject);
    builds = &m.fake(Obj_BuildMatrix);
    drives = &m.fake(Anim_DriveNode);
    events = &m.fake(Replay_RecordEvent);
    visible = 1;
    m.fake(Model_SphereVisible, [this](Game, ObjectP) { return visible; });
    m.trace.clear();
  }
  static MtxP node(s32 i) { return MtxP(kModelNodes + 64 * static_cast<u32>(i)); }
  // Working matrices of the helpers, at 0x3000 and so clear of the eight nodes, which end at
  // 0x2200.
  MtxP scratch(s32 i) { return MtxP(units_mem::kScratch + 0x3000 + 64 * static_cast<u32>(i)); }
  Mtx rot_y(f32 a) {
    Mtx_RotY(g(), scratch(0), a);
    return *scratch(0);
  }
  Mtx rot_x(f32 a) {
    Mtx_RotX(g(), scratch(0), a);
    return *scratch(0);
  }
  // All helpers but identity() return their result through scratch(0), yet calls can be nested,
  // because each returns a copy and both inputs are copied to slots 1 and 2 before the product is
  // written.
  Mtx mul(const Mtx& a, const Mtx& b) {
    *scratch(1) = a;
    *scratch(2) = b;
    Mtx_Mul(g(), scratch(0), scratch(1), scratch(2));
    return *scratch(0);
  }
  // Compares bytes, so even 0.0 and -0.0 differ. That works because the expected matrices come
  // from the same engine routines; an expected value must therefore be built in the same order of
  // operations.
  static bool same(const Mtx& a, const Mtx& b) { return std::memcmp(&a, &b, sizeof(Mtx)) == 0; }
  Mtx identity() {
    Mtx_Identity(g(), scratch(3));
    return *scratch(3);
  }
  // Slot 0 holds the turret, spin or hatch node and slot 1 the barrel; -1 means that the slot has
  // no node.
  void set_nodes(s8 a, s8 b, s8 c) {
    *unit_node(u.rec, 0) = a;
    *unit_node(u.rec, 1) = b;
    *unit_node(u.rec, 2) = c;
  }

  Unit u;
  s32 visible = 1;
  FakeCalls<ObjectP, MtxP, u32, u32>* draws = nullptr;
  FakeCalls<ObjectP, MtxP, s32>* builds = nullptr;
  FakeCalls<u32, s32, f32, f32>* drives = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
};

TEST_F(UnitPose, AGunWithThePitchNodeAloneTurnsTheBarrel) {
  u.rec->flags = RECF_PITCH_NODE;
  // A yaw that must have no effect: without the yaw flag the barrel gets its pitch alone.
  u.rec->turret_yaw = 0.7f;
  u.rec->barrel_pitch = 0.3f;
  set_nodes(-1, 2, -1);
  Unit_PoseModel(g(), u.obj, u.rec);
  ASSERT_EQ(draws->count(), 1u);
  EXPECT_EQ(std::get<2>((*draws)[0]), 3u);
  EXPECT_EQ(std::get<2>((*builds)[0]), 1);
  EXPECT_EQ(std::get<1>((*builds)[0]), std::get<1>((*draws)[0]));  // drawn with the built matrix
  EXPECT_TRUE(same(*node(2), rot_x(0.3f)));
  EXPECT_TRUE(same(*node(0), identity()));
}

TEST_F(UnitPose, AGunWithBothNodesTurnsTheTurretByYawAndTheBarrelByBoth) {
  u.rec->flags = RECF_YAW_NODE | RECF_PITCH_NODE;
  u.rec->turret_yaw = 0.7f;
  u.rec->barrel_pitch = 0.3f;
  set_nodes(1, 2, -1);
  *node(2) = rot_y(0.1f);  // the barrel node as the animation left it
  // Copied before the call, because the pose overwrites the node in place.
  const Mtx before = *node(2);
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_TRUE(same(*node(1), rot_y(0.7f)));
  // Pitch times yaw comes first, then the matrix the node already had. Matrix products do not
  // commute, so another order would fail here.
  EXPECT_TRUE(same(*node(2), mul(mul(rot_x(0.3f), rot_y(0.7f)), before)));
  EXPECT_EQ(draws->count(), 1u);

  // Yaw 0 leaves the turret alone; both 0 leave the barrel too.
  Mtx_Identity(g(), node(1));
  // Clears the rotations of the first pass, since the pose multiplies onto what is there.
  Mtx_Identity(g(), node(2));
  u.rec->turret_yaw = 0.0f;
  u.rec->barrel_pitch = 0.0f;
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_TRUE(same(*node(1), identity()));
  EXPECT_TRUE(same(*node(2), identity()));
}

TEST_F(UnitPose, ASpinningPartTurnsByYaw) {
  u.rec->flags = RECF_SPIN_NODE;
  u.rec->turret_yaw = 1.25f;
  set_nodes(3, -1, -1);
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_TRUE(same(*node(3), rot_y(1.25f)));
  EXPECT_EQ(draws->count(), 1u);

  // A gun without node flags is not drawn here, nor is a unit without a drawn model.
  draws->calls.clear();
  // Each of the two passes breaks one condition: first a drawable model without node flags, then
  // the spin flag with model kind 0.
  u.rec->flags = 0;
  Unit_PoseModel(g(), u.obj, u.rec);
  u.rec->flags = RECF_SPIN_NODE;
  as_object(u.obj)->model_kind = 0;
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(draws->count(), 0u);
}

TEST_F(UnitPose, ASpinningStructureRecordsEvent23OnceAndIsNotDrawnAtYawZero) {
  u.rec->placement->type = 7;
  u.rec->event_flags = EVF_SPIN;
  u.rec->turret_yaw = 0.0f;
  set_nodes(1, -1, 4);
  Unit_PoseModel(g(), u.obj, u.rec);
  // The second pass finds ACTF_SPIN_RECORDED set by the first and records nothing, so one event is
  // expected for two passes.
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(draws->count(), 0u);
  ASSERT_EQ(events->count(), 1u);
  EXPECT_EQ(std::get<1>((*events)[0]), 23u);
  EXPECT_TRUE(u.rec->action_flags & ACTF_SPIN_RECORDED);

  u.rec->turret_yaw = 0.5f;
  // The yaw is no longer zero, so visibility alone now holds the drawing back.
  visible = 0;
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(draws->count(), 0u);
  visible = 1;
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(draws->count(), 1u);
  EXPECT_TRUE(same(*node(1), rot_y(0.5f)));
  // Slots 0 and 2 both turn by the same yaw, and the -1 between them is passed over.
  EXPECT_TRUE(same(*node(4), rot_y(0.5f)));
  EXPECT_TRUE(same(*node(0), identity()));

  // Without the spin event flag nothing happens.
  draws->calls.clear();
  u.rec->event_flags = 0;
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(draws->count(), 0u);
  EXPECT_EQ(events->count(), 1u);
}

TEST_F(UnitPose, TheHatchIsDrivenTowardOpenOrShut) {
  // The open time is where the hatch is driven to while EVF_HATCH_OPEN is set; without the flag
  // the target is 0. The step is 0.25 both ways.
  m.plant(k_UnitHatchStep, 0.25f);
  m.plant(k_UnitHatchOpenTime, 9.0f);
  u.rec->placement->type = 2;
  u.rec->flags = RECF_HATCH_NODE;
  set_nodes(5, -1, -1);
  u.rec->event_flags = EVF_HATCH_OPEN;
  Unit_PoseModel(g(), u.obj, u.rec);
  Unit_PoseModel(g(), u.obj, u.rec);
  u.rec->event_flags = 0;
  Unit_PoseModel(g(), u.obj, u.rec);
  ASSERT_EQ(drives->count(), 3u);
  EXPECT_EQ((*drives)[0], std::make_tuple(u.obj.addr() + 80, 5, 0.25f, 9.0f));
  EXPECT_EQ((*drives)[2], std::make_tuple(u.obj.addr() + 80, 5, 0.25f, 0.0f));
  // Two open passes and one shut pass give two events. Unlike the spin event this one has no
  // latch, and shutting records nothing.
  ASSERT_EQ(events->count(), 2u);  // event 16 on every open pass
  EXPECT_EQ(std::get<1>((*events)[1]), 16u);
  EXPECT_EQ(draws->count(), 3u);

  // Without a hatch node the model is still drawn, but nothing is driven.
  set_nodes(-1, -1, -1);
  Unit_PoseModel(g(), u.obj, u.rec);
  EXPECT_EQ(drives->count(), 3u);
  EXPECT_EQ(draws->count(), 4u);
}

class PlatformHeight : public UnitTest {};

TEST_F(PlatformHeight, ProfilePointsBandsAndInterpolation) {
  Ptr<Vec4> pts(units_mem::kScratch);
  // x is the position along the platform and y the height. The z of the first and last point, -50
  // and 50, bound the band. At x 50 the height is halfway from 10 to 30, so 20; at x 300 it is
  // halfway from 30 to -10, so 10.
  const Vec4 profile[4] = {{0, 10, -50, 0}, {100, 30, 999, 0}, {200, 30, 999, 0}, {400, -10, 50, 0}};
  for (s32 i = 0; i < 4; ++i) pts[i] = profile[i];
  Vec4P p(units_mem::kScratch + 0x100);
  struct Case {
    f32 x, z;
    f32 want;
  } cases[] = {
      {100, 0, 30},    // at a point
      {50, 0, 20},     // between points
      {300, 0, 10},    // falling
      {0, 0, 10},      // the first point
      {400, 50, -10},  // the last point at the band's edge
      {-1, 0, 0},      // left of the profile
      {401, 0, 0},     // right of it
      {50, 51, 0},     // outside the band (the inner points' z are not bounds)
      {50, -51, 0},
  };
  for (const Case& c : cases) {
    *p = Vec4{c.x, 0, c.z, 0};
    EXPECT_EQ(Unit_ProfileHeight(g(), p, pts, 4), c.want) << c.x << " " << c.z;
  }
  *p = Vec4{50, 0, 0, 0};
  // A count of zero or less answers 0, although valid points are still in memory.
  EXPECT_EQ(Unit_ProfileHeight(g(), p, pts, 0), 0.0f);
  EXPECT_EQ(Unit_ProfileHeight(g(), p, pts, -3), 0.0f);
}

TEST_F(PlatformHeight, PerMissionHeightsOfTypeFourUnits) {
  // In mission 5, x 50 is halfway from 100 to 200, and the height offset of 5 makes it 155. At x
  // 250 the profile is at -100, so the answer is a plain 0 without the offset.
  const Vec4 four[4] = {{0, 100, -50, 0}, {100, 200, 0, 0}, {200, -100, 0, 0}, {300, -100, 50, 0}};
  const Vec4 five[5] = {{0, 40, -50, 0}, {10, 40, 0, 0}, {20, 40, 0, 0}, {30, 40, 0, 0}, {40, 40, 50, 0}};
  for (s32 i = 0; i < 4; ++i) *g_PlatformProfile4[i] = four[i];
  for (s32 i = 0; i < 5; ++i) *g_PlatformProfile5[i] = five[i];
  // In mission 23 the split itself counts as east: x 999 gives 60 + 5 and x 1000 gives 80 + 5.
  m.plant(k_PlatformSplitX, 1000.0f);
  m.plant(k_PlatformWestHeight, 60.0f);
  m.plant(k_PlatformEastHeight, 80.0f);
  s8 mission_id = 0;
  // Captures the local by reference, so each case changes the answer by assigning mission_id.
  m.fake(Config_GetMissionId, [&](Game, ConfigP) { return mission_id; });
  Unit u = add_unit({.type = 4});
  u.rec->height_offset = 5.0f;
  struct Case {
    // mission is the index in g_MissionWork and id the configuration's answer. In mode 2 the id
    // decides: index 5 would give 155 at x 50, but id 7 gives the bare offset 5.
    s8 mode, mission, id;
    u8 type;
    f32 x;
    f32 want;
  } cases[] = {
      {0, 5, 0, 4, 50, 155},                          // profile of four points
      {0, 7, 0, 4, 100, 205},  {0, 5, 0, 4, 250, 0},  // height at or below 0: the terrain
      {0, 5, 0, 4, 500, 0},                           // off the profile
      {0, 2, 0, 4, 25, 45},                           // profile of five points
      {0, 23, 0, 4, 999, 65},                         // two heights by the side of the split
      {0, 23, 0, 4, 1000, 85}, {0, 4, 0, 4, 50, 0},   // other missions
      {0, 5, 0, 3, 50, 0},                            // other placement types
      {0, 23, 0, 2, 50, 0},    {2, 5, 7, 4, 50, 5},   // multiplayer: the offset in mission 7 only
      {2, 5, 6, 4, 50, 0},
  };
  for (const Case& c : cases) {
    play_mode = c.mode;
    g_MissionWork->mission_index = c.mission;
    mission_id = c.id;
    u.rec->placement->type = c.type;
    u.obj->pos = Vec4{c.x, 0, 0, 0};
    EXPECT_EQ(Unit_GroundHeight(g(), u.obj, u.rec), c.want)
        << "mode " << int(c.mode) << " mission " << int(c.mission) << " type " << int(c.type) << " x " << c.x;
  }
}

// Every function of the module at its address under its name, and its image data.
TEST_F(UnitModel, Registration) {
  expect_functions_at({FUNCTION_AT(Obj_GetModelKind), FUNCTION_AT(Unit_HasModel), FUNCTION_AT(Unit_CameraLod),
                       FUNCTION_AT(Mission_FighterColour), FUNCTION_AT(Unit_SelectModel),
                       FUNCTION_AT(Unit_FindModelNodes), FUNCTION_AT(Unit_PoseModel), FUNCTION_AT(Unit_ProfileHeight),
                       FUNCTION_AT(Unit_GroundHeight)});
  // Size 0 goes with the strings and 4 with the single f32 constants. The addresses must match
  // those the routines read their names and numbers from.
  expect_data_at({{0x08a459e4, "k_UnitSpinNodeName", 0},
                  {0x08a45a00, "k_UnitHatchNodeName", 0},
                  {0x08a45a08, "k_UnitHatchStep", 4},
                  {0x08a45a0c, "k_UnitHatchOpenTime", 4},
                  {0x08a45a4c, "k_UnitModelFormat", 0},
                  {0x08a45a94, "k_FighterTextureFormat", 0},
                  {0x08a45aa0, "k_UnitMesh131Name", 0},
                  {0x08a458a8, "k_UnitWreckModelFormat", 0},
                  {0x08a45ad0, "k_PlatformSplitX", 4},
                  {0x08a45ad8, "k_PlatformEastHeight", 4}});
}

}  // namespace
