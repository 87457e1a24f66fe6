// The placement director: loading its table, starts by time and proximity, stops, the spawned
// effect's position, kind and parameters, and its end.
#include "game/effects/placement.h"

#include <vector>

#include "game/effects/effect_kinds.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "tests/support/game_machine.h"

namespace {

// The director's work area starts 224 bytes into its object. In the store object the entry states
// start at byte 32, one byte per entry. In the table a count comes first and the entries follow
// from byte 4.
constexpr u32 kDirector = 0x09400000;
constexpr u32 kPlacementStore = 0x09400200;
constexpr u32 kPlacementPlayer = 0x09400400;
constexpr u32 kTable = 0x09410000;

// One recorded Fx_SlotCreate call. The vectors and the four parameters are copied out while the
// call runs, so a test can check them after the update has returned.
struct Created {
  s32 slot, kind;
  Vec4 pos, dir;
  f32 params[4];
};

// Drives the real Fx_PlacementHandler against a planted table, with the object, resource, slot and
// range services faked. A test fills its entries first, then calls load, then update with the
// frame counters it wants.
class Placement : public GameTest {
 protected:
  void SetUp() override {
    // With this scale and the far point at (100, 0, 100), a map point (x, y, z) lands at (100 +
    // 2x, 2y, 100 − 2z) in the world.
    m.plant(k_FxMapScale, 2.0f);
    m.plant(k_FxPlacementParam4, 1.5f);
    // Table times are multiplied by this to give frames, so time 3 means frame 6.
    m.plant(k_FxPlacementTimeUnit, 2.0f);
    *g_FocusFarPoint = Vec4{100, 0, 100, 0};
    *g_PlayerTransform = ObjectP(kPlacementPlayer);
    m.fake(Obj_SetSubtype);
    m.fake(Obj_SetModelKind);
    m.fake(Obj_RequestPostUpdate);
    m.fake(Res_GetByName, [this](Game, Ptr<const char>) { return table; });
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) { return pool_full ? ObjectP{} : ObjectP(kPlacementStore); });
    destroyed = &m.fake(Obj_DestroyPassive);
    dying = &m.fake(Obj_SetState);
    inits = &m.fake(Fx_SlotInitAll);
    // Read during SetUp, so a derived fixture that wants the real slot code must set the flag
    // before it calls this SetUp.
    if (!real_slots)
      m.fake(Fx_SlotCreate, [this](Game, ObjectP owner, s32 slot, s32 kind, Ptr<Vec4> p, Ptr<Vec4> d, Ptr<f32> q) {
        EXPECT_FALSE(owner);
        created.push_back({slot, kind, *p, *d, {q[0], q[1], q[2], q[3]}});
      });
    releases = &m.fake(Fx_SlotRelease);
    // The first point must be the player's own position field, not a copy. The second point is
    // recorded with the radius in w, and one flag answers start and stop tests alike.
    m.fake(Ai_IsWithinRange, [this](Game, Vec4P p, Vec4P q, f32 r) -> s32 {
      EXPECT_EQ(p, ObjectP(kPlacementPlayer).at(&GameObject::pos));
      tested.push_back({q->x, q->y, q->z, r});
      return near;
    });
  }

  FxPlacementEntryP entry(s32 i) { return FxPlacementEntryP(kTable + 4) + i; }
  void load(s16 count) {
    Ptr<FxPlacementTable>(kTable)->count = count;
    Fx_PlacementHandler(m.game(), ObjectP(kDirector), MSG_CREATE, 0);
  }
  void update(u32 counter) {
    g_MissionWork->frame_counter = counter;
    Fx_PlacementHandler(m.game(), ObjectP(kDirector), MSG_UPDATE, 0);
  }
  // The expected values below use 1 for an entry that waits, 2 for one that runs and 3 for one
  // that has stopped.
  u8 state(s32 i) { return Ptr<u8>(kPlacementStore + 32)[i]; }

  bool real_slots = false;
  bool pool_full = false;
  u32 table = kTable;
  s32 near = 0;
  std::vector<Created> created;
  std::vector<Vec4> tested;
  FakeCalls<ObjectP>* destroyed = nullptr;
  FakeCalls<ObjectP, u8>* dying = nullptr;
  FakeCalls<>* inits = nullptr;
  FakeCalls<s32, s32, u32>* releases = nullptr;
};

TEST_F(Placement, ATableLoadsClearsTheRegistryAndWaits_AMissingOneRemovesTheDirector) {
  load(0);
  EXPECT_EQ(inits->count(), 1u);
  const Ptr<FxPlacementWork> w(kDirector + 224);
  EXPECT_EQ(w->store, kPlacementStore);
  EXPECT_EQ(w->states, kPlacementStore + 32);
  EXPECT_EQ(w->entries, kTable + 4);
  for (u32 c = 0; c < 20; ++c) update(c);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(dying->count(), 0u);

  table = 0;
  // A second director finds no table: it asks for its own removal, and the slot registry is not
  // cleared again, so the effects of others would stay.
  Fx_PlacementHandler(m.game(), ObjectP(kDirector + 0x100), MSG_CREATE, 0);
  EXPECT_EQ(dying->count(), 1u);
  EXPECT_EQ(inits->count(), 1u);
}

// With the object pool full there is no store for the entry states: the director removes
// itself, says so once, and writes no state anywhere (the low guest memory where a missing
// store would put them stays as it was), then or in its updates.
TEST_F(Placement, AFullPoolAtCreationRemovesTheDirectorWithoutWritingItsStates) {
  pool_full = true;
  *entry(0) = FxPlacementEntry{.kind_code = 2, .start_flags = 1, .start_time = 3};
  // 512 bytes cover the whole range at risk: with a null store, 256 states from byte 32 would end
  // at byte 287.
  for (u32 a = 0; a < 512; a += 4) m.poke<u32>(a, 0xA5A5A5A5u);
  const std::string out = capture_stdout([&] {
    load(3);
    for (u32 c = 0; c < 10; ++c) update(c);
    Fx_PlacementHandler(m.game(), ObjectP(kDirector), MSG_DESTROY, 0);
  });
  for (u32 a = 0; a < 512; a += 4) ASSERT_EQ(m.peek<u32>(a), 0xA5A5A5A5u) << a;
  EXPECT_EQ(dying->count(), 1u);
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(destroyed->count(), 0u);
  EXPECT_EQ(out, "[game] the effect placement director has no room for its entry states\n");
}

// The start needs a counter past its frame (3 × 2 = 6, so 7), while the stop holds on reaching its
// frame (5 × 2 = 10).
TEST_F(Placement, TimeStartsOneFrameAfterTheStopsTimeTestAndAllStartsPrecedeStops) {
  // Entry 0: starts at time 3 (frame 6, so counter 7), stops at time 5 (counter 10).
  *entry(0) = FxPlacementEntry{.kind_code = 2, .start_flags = 1, .start_time = 3, .stop_flags = 1, .stop_time = 5};
  // Entry 1: starts at counter 7 too; its stop by proximity holds at once.
  *entry(1) = FxPlacementEntry{
      .kind_code = 3, .start_flags = 1, .start_time = 3, .stop_flags = 2, .stop_centre = {1, 2, 3}, .stop_radius = 9};
  // Entry 2: no start condition; it never starts.
  *entry(2) = FxPlacementEntry{.kind_code = 4, .stop_flags = 1, .stop_time = 0};
  load(3);
  // Set before any entry runs: entry 1 starts by time, so proximity can affect its stop alone.
  near = 1;
  std::vector<std::vector<u8>> states;
  for (u32 c = 5; c <= 11; ++c) {
    update(c);
    states.push_back({state(0), state(1), state(2)});
  }
  // Rows are counters 5 to 11. At 7, entry 1 goes from 1 through 2 to 3 within one update, so its
  // running state is never seen here. Entry 2's stop time has long passed, but a waiting entry is
  // not stopped.
  const std::vector<std::vector<u8>> want = {{1, 1, 1}, {1, 1, 1}, {2, 3, 1}, {2, 3, 1},
                                             {2, 3, 1}, {3, 3, 1}, {3, 3, 1}};
  EXPECT_EQ(states, want);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].slot, 0);
  EXPECT_EQ(created[1].slot, 1);
  // Entry 1's stop test ran once, on the world point of its centre.
  ASSERT_EQ(tested.size(), 1u);
  EXPECT_EQ(tested[0].x, 102.0f);
  EXPECT_EQ(tested[0].y, 4.0f);
  EXPECT_EQ(tested[0].z, 94.0f);
  EXPECT_EQ(tested[0].w, 9.0f);
  ASSERT_EQ(releases->count(), 2u);
  // Entry 1 is released at counter 7, ahead of entry 0 at counter 10, so the order follows time
  // and not the slot number.
  EXPECT_EQ((*releases)[0], std::make_tuple(1, 0, 0u));
  EXPECT_EQ((*releases)[1], std::make_tuple(0, 0, 0u));
}

TEST_F(Placement, TheSpawnedEffectsPositionKindAndParameters) {
  *entry(0) = FxPlacementEntry{.kind_code = 21,
                               .param3 = 7,
                               .param4 = 3,
                               .pos = {1, 2, 3},
                               .dir = {0, 0, -5},
                               .start_flags = 2,
                               .start_centre = {0, 0, 0},
                               .start_radius = 1,
                               .size = 6,
                               .param2 = 0.25f};
  *entry(1) = FxPlacementEntry{.kind_code = -3, .start_flags = 2, .start_radius = 1};
  load(2);
  update(0);  // not near
  EXPECT_TRUE(created.empty());
  near = 1;
  update(1);
  ASSERT_EQ(created.size(), 2u);
  const Created& c = created[0];
  // The kind is the low four bits of the code: 21 is 16 + 5.
  EXPECT_EQ(c.kind, 5);
  EXPECT_EQ(c.pos.x, 102.0f);
  EXPECT_EQ(c.pos.y, 4.0f);
  EXPECT_EQ(c.pos.z, 94.0f);
  EXPECT_EQ(c.pos.w, 0.0f);
  // The direction is passed as it stands, without the scale, offset or z reversal that the
  // position gets.
  EXPECT_EQ(c.dir.z, -5.0f);
  EXPECT_EQ(std::vector<f32>(c.params, c.params + 4), (std::vector<f32>{6, 0.25f, 7, 4}));  // trunc(3 × 1.5)
  EXPECT_EQ(created[1].kind, 13);  // a negative code keeps its low four bits
  // Nothing was created (the fake makes no object), yet both run.
  EXPECT_EQ(state(0), 2);
  EXPECT_EQ(state(1), 2);
}

// The fake would answer near, so the empty record shows that the range test is not even called
// without a player.
TEST_F(Placement, WithoutAPlayerNoProximityHolds) {
  *entry(0) = FxPlacementEntry{.kind_code = 1, .start_flags = 2, .start_radius = 1};
  load(1);
  near = 1;
  *g_PlayerTransform = ObjectP{};
  update(1);
  EXPECT_TRUE(tested.empty());
  EXPECT_EQ(state(0), 1);
}

// Leaves the real Fx_SlotCreate and kind procedure in place and fakes the spawn beneath them, so a
// table entry is followed down to the class, subtype and variant it asks for.
class PlacementThroughKinds : public Placement {
 protected:
  void SetUp() override {
    real_slots = true;
    Placement::SetUp();
    *g_FxKindProcs[5] = Fx_KindProc.addr;
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o.addr(); });
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32) { return ObjectP{}; });
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 subtype, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
      // The user word is the address of the glow's creation block, read here during the spawn
      // call.
      const s32 variant = FxGlowCreateP(user)->variant;
      spawned.push_back({cls, subtype, variant});
      return ObjectP(kSpawned);
    });
  }
  static constexpr u32 kSpawned = 0x09420000;
  std::vector<std::tuple<s32, s16, s32>> spawned;
};

// Code 21 is 1 × 16 + 5: kind 5, variant 1. Time 0 starts at counter 1, the first one past frame
// 0.
TEST_F(PlacementThroughKinds, KindCode21IsAGlowOfVariant1InItsSlot) {
  *entry(0) = FxPlacementEntry{.kind_code = 21, .pos = {1, 2, 3}, .start_flags = 1, .start_time = 0, .size = 6};
  load(1);
  update(1);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], std::make_tuple(93, s16{4}, 1));
  EXPECT_EQ(*g_FxSlotHandles[0], kSpawned);
  EXPECT_EQ(*g_FxSlotKind[0], 5);
}

TEST_F(Placement, DestroyingTheDirectorLeavesItsEffects_ALongTableStopsAt256) {
  for (s32 i = 0; i < 300; ++i) *entry(i) = FxPlacementEntry{.kind_code = 1, .start_flags = 1, .start_time = 0};
  // A guard byte just behind the 256 states, planted before load so that clearing the states for a
  // count of 300 would overwrite it if the count were not capped.
  Ptr<u8>(kPlacementStore + 32)[256] = 0xEE;
  load(300);
  EXPECT_EQ(Ptr<u8>(kPlacementStore + 32)[256], 0xEE);
  update(1);
  EXPECT_EQ(created.size(), 256u);
  Fx_PlacementHandler(m.game(), ObjectP(kDirector), MSG_DESTROY, 0);
  ASSERT_EQ(destroyed->count(), 1u);
  EXPECT_EQ(std::get<0>((*destroyed)[0]), ObjectP(kPlacementStore));
  // Destruction frees the store but releases no slot, so effects already started outlive the
  // director.
  EXPECT_EQ(releases->count(), 0u);
}

}  // namespace
