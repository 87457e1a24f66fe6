/*
 * Checks how a unit is woken, warped, set on the ground, moved between grid cells, turned, steered
 * and classed as large. Each test plants values in a unit made by add_unit, calls one Entity_
 * function and compares the record and object afterwards. Terrain, model and steering calls are
 * replaced by fakes that record what they are given or answer with locals captured by reference,
 * so a case has to set those locals before it makes its call. Loops add a new unit per case, while
 * the globals they write carry over and are set again each time.
 */
#include "tests/game/units/unit_life_fixture.h"

namespace {

class Placement : public UnitLifeTest {};

// The low four bits of activation pick the mode: 0 and 2 compare the distance with their own
// limits, 1 is awake at any distance and 3 is asleep even at 0 or -1. The limits are exclusive, so
// a unit exactly at kWake0 sleeps. The high bits do not change the answer: 0x70 behaves as mode 0
// and 0x32 as mode 2.
TEST_F(Placement, ActivationModes) {
  const struct {
    u8 activation;
    f32 distance;
    s32 awake;
  } cases[] = {
      {0x00, unit_life::kWake0 - 1, 1},
      {0x70, unit_life::kWake0, 0},
      {0x01, 1.0e9f, 1},
      {0x02, unit_life::kWake2 - 1, 1},
      {0x32, unit_life::kWake2, 0},
      {0x03, 0.0f, 0},
      {0x83, -1.0f, 0},
  };
  for (const auto& c : cases) {
    Unit u = add_unit();
    u.rec->placement->activation = c.activation;
    u.obj->player_distance = c.distance;
    EXPECT_EQ(Entity_IsAwake(g(), u.obj, u.rec), c.awake) << int(c.activation) << " " << c.distance;
  }
}

// The point is relative to the far point in x and z, so 10 and 30 become 1010 and 2030, while y is
// taken as it is. The two height rules add up: with y 0, offset 5 and the mission-8 variant the
// result is 0 + 5 + 5 = 10. With y 7 the first rule is skipped and the result is 7 + 5 = 12.
TEST_F(Placement, WarpToARoutePoint) {
  const Ptr<RoutePoint> point(unit_life::kTemp);
  *g_FocusFarPoint = {1000, 0, 2000, 0};
  const struct {
    f32 y;
    f32 offset;
    s8 b327, mission;
    f32 height;
  } cases[] = {
      {7, 5, 0, 0, 7},                     // a height is kept
      {0, 5, 0, 0, 5},                     // height 0: lifted by the offset
      {0, 0, 0, 0, 0},  {0, 5, 1, 8, 10},  // the mission-8 variant adds the offset again
      {7, 5, 1, 8, 12}, {7, 5, 1, 7, 7},  {7, 5, 0, 8, 7}, {7, 0, 1, 8, 7},
  };
  for (const auto& c : cases) {
    byte327 = c.b327;
    mission_id = c.mission;
    Unit u = add_unit();
    // The speed, pending turn and rotation start nonzero, so the zeros expected below, including
    // the fourth component of the rotation, must have been written by the warp.
    u.rec->speed = 9;
    u.rec->pending_turn = {1, 2, 3, 4};
    u.rec->height_offset = c.offset;
    u.obj->rotation = {5, 6, 7, 8};
    point->x = 10;
    point->y = c.y;
    point->z = 30;
    point->pitch = 0.5f;
    point->yaw = -2;
    Entity_WarpToPoint(g(), u.obj, u.rec, point);
    EXPECT_TRUE(vec_bits({1010, c.height, 2030, 0}, u.obj->pos)) << u.slot;
    EXPECT_TRUE(vec_bits({0.5f * unit_life::kAngleUnit, -2 * unit_life::kAngleUnit, 0, 0}, u.obj->rotation));
    EXPECT_TRUE(vec_bits({0, 0, 0, 0}, u.rec->pending_turn));
    EXPECT_EQ(u.rec->speed, 0.0f);
  }
}

TEST_F(Placement, GroundContact) {
  std::vector<std::tuple<Vec4, Vec4, f32>> queries;
  // The end points and the limit are copied during the call, because the pointers may lead to
  // temporaries of the caller. The answer puts the ground at 120, and the expected heights build
  // on that number.
  m.fake(Terrain_SegmentQuery, [&](Game, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> a, Ptr<Vec4> b) {
    queries.emplace_back(*a, *b, *limit);
    hit->y = 120;
    return 1;
  });
  s32 node = 0;
  std::vector<std::string> names;
  m.fake(Model_LocatorLocalByName, [&](Game, ObjectP, Ptr<const char> name, Ptr<Mtx> mtx) {
    names.push_back(string_at(name.addr()));
    Mtx identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    EXPECT_EQ(std::memcmp(&*mtx, &identity, sizeof(Mtx)), 0) << "the node matrix starts from the identity";
    // Row 3 holds the translation, so this puts the node 8 below the model origin. The lift is the
    // negated value, which gives 120 + 8 = 128, and 8 stays behind in height_offset.
    mtx->m[3][1] = -8;
    return node;
  });
  const struct {
    u8 state;
    u32 event;
    u8 model_row;
    f32 offset;
    s32 node;
    bool queried;
    f32 height, offset_after;
  } cases[] = {
      {REC_RUNNING, EVF_KEEP_HEIGHT, 10, 0, 0, false, 55, 0},  // kept off the ground
      {REC_DESTROYED, 0, 10, 0, 0, false, 55, 0},              // out of play
      {REC_RUNNING, 0, 134, 0, 0, true, 120, 0},               // no model node for these rows
      {REC_RUNNING, 0, 10, 3, 0, true, 123, 3},                // an offset: no node either
      {REC_RUNNING, 0, 10, 0, 2, true, 128, 8},                // the node 8 below the origin
      {REC_RUNNING, 0, 10, 0, -1, true, 120 + unit_life::kDefaultLift, unit_life::kDefaultLift},
      {REC_RUNNING, 0, 10, 0, -2, true, 120 + unit_life::kDefaultLift, unit_life::kDefaultLift},
  };
  // A lookup that returns a negative node falls back to kDefaultLift, whatever the fake wrote into
  // the matrix. An offset that is already set skips the lookup and is added as it is: 120 + 3 =
  // 123.
  for (const auto& c : cases) {
    queries.clear();
    names.clear();
    node = c.node;
    Unit u = add_unit({.state = c.state});
    u.obj->pos = {40, 55, 60, 1};
    u.rec->event_flags = c.event;
    u.rec->class_record->model_row = c.model_row;
    u.rec->height_offset = c.offset;
    Entity_PlaceOnGround(g(), u.obj, u.rec);
    EXPECT_EQ(u.obj->pos.y, c.height) << u.slot;
    EXPECT_EQ(u.rec->height_offset, c.offset_after) << u.slot;
    ASSERT_EQ(queries.size(), c.queried ? 1u : 0u);
    // For the two cases without a query, the unchanged height of 55 and the empty query list are
    // the whole result.
    if (!c.queried) continue;
    // The probe is a vertical line through the unit's x and z. Its fourth component is 0 although
    // the position carries 1, so the end points are not plain copies of the position.
    EXPECT_TRUE(vec_bits({40, unit_life::kProbeTop, 60, 0}, std::get<0>(queries[0])));
    EXPECT_TRUE(vec_bits({40, unit_life::kProbeBottom, 60, 0}, std::get<1>(queries[0])));
    EXPECT_EQ(std::get<2>(queries[0]), unit_life::kProbeLimit);
    EXPECT_EQ(names,
              (c.model_row < 134 && c.offset == 0 ? std::vector<std::string>{"GND"} : std::vector<std::string>{}));
  }
}

TEST_F(Placement, GridCell) {
  TerrainCellPos next{};
  bool found = true;
  m.fake(Terrain_CellFromPos, [&](Game, Ptr<TerrainCellPos> out, Ptr<Vec4>) {
    if (!found) return 0;
    *out = next;
    return 1;
  });
  // Only the tile and cell indices count as a change. The first run below differs from the stored
  // key in the other four fields alone and must therefore leave the grid as it is.
  m.fake(Target_CellChanged, [](Game, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b) {
    return a->tileIndex != b->tileIndex || a->cellIndex != b->cellIndex ? 1 : 0;
  });
  Unit u = add_unit();
  auto key = [&] { return m.peek<TerrainCellPos>(u.obj.at(&CombatUnit::grid_cell).addr()); };
  m.poke<TerrainCellPos>(u.obj.at(&CombatUnit::grid_cell).addr(), TerrainCellPos{3, 4, 1, 1, 1, 1});
  // The trace is emptied before each run, so the lists compared below hold the calls of a single
  // update in their order. Removal has to come before the new key and insertion after it.
  auto run = [&] {
    m.trace.clear();
    Entity_UpdateGridCell(g(), u.obj, u.rec);
    return m.trace;
  };
  // The same tile and cell: the grid is not touched, the key not rewritten.
  next = {3, 4, 9, 9, 9, 9};
  EXPECT_EQ(run(), (std::vector<std::string>{"Terrain_CellFromPos", "Target_CellChanged"}));
  EXPECT_EQ(key().tileCol, 1);
  // Another cell: out of the grid, the new key, back in.
  next = {3, 5, 2, 2, 2, 2};
  EXPECT_EQ(run(), (std::vector<std::string>{"Terrain_CellFromPos", "Target_CellChanged", "Obj_GridRemoveWrap",
                                             "Obj_GridInsertWrap"}));
  EXPECT_EQ(key().cellIndex, 5);
  EXPECT_EQ(key().cellRow, 2);
  // A removed unit leaves and is not put back.
  u.rec->state = REC_REMOVED;
  next = {6, 5, 2, 2, 2, 2};
  EXPECT_EQ(run(), (std::vector<std::string>{"Terrain_CellFromPos", "Target_CellChanged", "Obj_GridRemoveWrap"}));
  // The key is still updated for a removed unit, even though no insertion follows.
  EXPECT_EQ(key().tileIndex, 6);
  // Off the map: out of the grid with the key of no cell.
  u.rec->state = REC_RUNNING;
  // With no cell found there is nothing to compare, so Target_CellChanged is not called. The state
  // is back to running, so the missing insertion here is due to the failed lookup.
  found = false;
  EXPECT_EQ(run(), (std::vector<std::string>{"Terrain_CellFromPos", "Obj_GridRemoveWrap"}));
  EXPECT_EQ(key().tileIndex, -1);
  EXPECT_EQ(key().cellIndex, -1);
}

// The pending turn is the bearing to the point less the current rotation, with 0.25 added to the
// yaw. In the first case the point lies straight along z, so the yaw is 0 + 0.25 - 0.2 = 0.05. In
// the second, 0.25 + 3.0 = 3.25 exceeds half a turn and loses 2 pi, while equal rises of 100 in y
// and z give the pitch of 45 degrees.
TEST_F(Placement, TurnTowardAPoint) {
  const Ptr<Vec4> point(unit_life::kTemp);
  const struct {
    Vec4 target;
    Vec4 rotation;
    Vec4 want;
  } cases[] = {
      {{10, 20, 130, 0}, {0.1f, 0.2f, 0.3f, 0}, {-0.1f, 0.05f, -0.3f, 0}},
      // Pitch up 45 degrees, yaw beyond a half turn once the rotation is taken off: wrapped.
      {{10, 120, 130, 0}, {0, -3.0f, 0, 0}, {kPi / 4, 3.25f - 2 * kPi, 0, 0}},
  };
  for (const auto& c : cases) {
    Unit u = add_unit({.type = 4});
    u.obj->pos = {10, 20, 30, 0};
    u.obj->rotation = c.rotation;
    u.rec->pending_turn = {9, 9, 9, 0};
    *point = c.target;
    Entity_TurnToward(g(), u.obj, u.rec, point);
    EXPECT_TRUE(vec_near(c.want, u.rec->pending_turn, 2e-3f)) << u.slot;
  }
  // Placement type 2 units never turn.
  Unit fixed = add_unit({.type = 2});
  fixed.rec->pending_turn = {9, 9, 9, 9};
  Entity_TurnToward(g(), fixed.obj, fixed.rec, point);
  EXPECT_TRUE(vec_bits({9, 9, 9, 9}, fixed.rec->pending_turn));
}

TEST_F(Placement, SteeringByAimMode) {
  const Ptr<Vec4> point(unit_life::kTemp);
  const Ptr<u32> params(unit_life::kTemp + 0x40);
  *point = {15, 25, 35, 0};
  // The parameter block lies 0x40 past the point, so the two do not overlap. Its word at offset 16
  // is the row address that direct steering must hand on.
  params.store<u32>(16, 0x09345670);
  auto& turn = m.fake(Entity_TurnToward);
  std::vector<Vec4> offsets;
  auto& direct =
      m.fake(Ai_SteerDirect, [&](Game, Vec4P, Vec4P, Vec4P, Vec4P d, Ptr<AircraftParamRow>) { offsets.push_back(*d); });
  s32 through = 0;
  auto& flight = m.fake(Ai_SteerFlight, [&](Game, Vec4P, Vec4P d, Vec4P, MtxP) {
    offsets.push_back(*d);
    return through;
  });

  Unit fixed = add_unit({.type = 2});
  Entity_SteerToPoint(g(), fixed.obj, fixed.rec, params, point);
  EXPECT_EQ(turn.count() + direct.count() + flight.count(), 0u);

  Unit u = add_unit({.type = 1});
  u.obj->pos = {10, 20, 30, 0};
  // Aim mode 6 hands the whole job to Entity_TurnToward. In mode 0 the aim flags decide: 1 steers
  // directly and 0 takes the banked flight path.
  u.rec->aim_mode = 6;
  u.rec->param_row->aim_flags = 1;
  Entity_SteerToPoint(g(), u.obj, u.rec, params, point);
  ASSERT_EQ(turn.count(), 1u);
  EXPECT_EQ(turn[0], std::make_tuple(u.obj, u.rec, point));

  u.rec->aim_mode = 0;
  Entity_SteerToPoint(g(), u.obj, u.rec, params, point);
  ASSERT_EQ(direct.count(), 1u);
  EXPECT_EQ(std::get<0>(direct[0]), u.obj.at(&CombatUnit::pos));
  EXPECT_EQ(std::get<1>(direct[0]), u.rec.at(&UnitRecord::pending_turn));
  EXPECT_EQ(std::get<2>(direct[0]), u.obj.at(&CombatUnit::rotation));
  EXPECT_EQ(std::get<4>(direct[0]).addr(), 0x09345670u);  // the row the parameters hold
  EXPECT_TRUE(vec_bits({5, 5, 5, 0}, offsets.back()));

  // Banked flight, on the unit's frames of mask 3: a straight-through steer sets the roll.
  u.rec->param_row->aim_flags = 0;
  // Flight steering runs when the frame counter equals the slot and is skipped one frame later, so
  // units with neighbouring slots do it on different frames.
  g_MissionWork->frame_counter = static_cast<u32>(u.slot + 1);
  Entity_SteerToPoint(g(), u.obj, u.rec, params, point);
  EXPECT_EQ(flight.count(), 0u);
  g_MissionWork->frame_counter = static_cast<u32>(u.slot);
  // The roll is replaced only when the steer reports 1 and the roll is beyond 0.5 either way.
  // Exactly 0.5 or -0.5 leaves the planted 9, as does a steer that reports 0.
  const struct {
    s32 through;
    f32 roll;
    f32 pending;
  } cases[] = {{1, 0.6f, unit_life::kRollPositive},
               {1, -0.6f, unit_life::kRollNegative},
               {1, 0.5f, 9},
               {1, -0.5f, 9},
               {0, 0.6f, 9}};
  for (const auto& c : cases) {
    through = c.through;
    u.obj->rotation.z = c.roll;
    u.rec->pending_turn.z = 9;
    Entity_SteerToPoint(g(), u.obj, u.rec, params, point);
    EXPECT_EQ(u.rec->pending_turn.z, c.pending) << c.through << " " << c.roll;
  }
  EXPECT_EQ(std::get<3>(flight[0]), u.rec->pose.at(&UnitPoseBlock::matrix));
  // The steering calls get the point relative to the unit: 15 - 10, 25 - 20 and 35 - 30.
  EXPECT_TRUE(vec_bits({5, 5, 5, 0}, offsets.back()));
}

TEST_F(Placement, LargeClass) {
  auto& scale = m.fake(Fx_ScaleByConst, [](Game, f32 v) { return 2 * v; });
  Unit u = add_unit();
  // A size of 100 is not yet large, so the limit is exclusive. The -5 shows that the size is
  // compared as a signed number; read as unsigned 16-bit it would be 65531 and count as large.
  for (auto [size, large] : {std::pair{s16{101}, 1}, std::pair{s16{100}, 0}, std::pair{s16{-5}, 0}}) {
    u.rec->class_record->size = size;
    EXPECT_EQ(Entity_IsLargeClass(g(), 0, u.rec), large) << size;
  }
  EXPECT_EQ(std::get<0>(scale[0]), unit_life::kLargeSize);
}

}  // namespace
