// The effect kinds and the slot registry, through the kind table: library effects and glows,
// slots occupied, stale, re-created, set and released, and indices outside the tables.
#include "game/effects/effect_kinds.h"

#include <cmath>
#include <set>

#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "tests/support/game_machine.h"

namespace {

// The spawn fake hands these addresses out in call order, so the tests can predict them: the third
// spawn since the list was last cleared is kPool + 0x400.
constexpr u32 kPool = 0x09400000;  // created objects, 0x200 apart
constexpr u32 kEffectKindsOwner = 0x09480000;
constexpr u32 kPos = 0x09481000;
constexpr u32 kDir = 0x09481010;
constexpr u32 kParams = 0x09481020;
// Set in every fake handle and clear in the pool addresses, so a slot that stored the bare address
// instead of the handle would fail the comparisons.
constexpr u32 kHandleBit = 0x40000000;

// One Obj_SpawnClass call as the fake saw it, kept even when the full pool then gives no object.
struct EffectKindsSpawn {
  s32 cls;
  s16 subtype;
  u32 position, owner;
  FxGlowCreate record;  // read at creation, as the glow does
};

// Stands in for the object manager: spawning adds an address to `live`, dying removes it, and a
// handle resolves only while its address is there. Clearing `live` therefore makes every slot's
// handle stale at once.
class EffectKinds : public GameTest {
 protected:
  void SetUp() override {
    // Every kind gets the same procedure and its own effect number, 100 + kind, so kind 7 must
    // show up as 107; the 0xAB above it would spoil the result if the whole word were used.
    for (s32 k = 0; k < kFxKinds; ++k) {
      *g_FxKindProcs[k] = Fx_KindProc.addr;
      *g_FxKindEffectNums[k] = 0xAB0000u | static_cast<u32>(100 + k);  // only the low half is read
    }
    m.plant(k_FxDefaultDirY, 1.0f);
    *Ptr<Vec4>(kPos) = Vec4{1, 2, 3, 4};
    *Ptr<Vec4>(kDir) = Vec4{3, 0, 4, 0};
    const Ptr<f32> params(kParams);
    params[0] = 8.0f;
    params[1] = 0.5f;
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 subtype, Ptr<Vec4> pos, Ptr<Vec4> rot, ObjectP owner, u32 user) {
      EXPECT_FALSE(rot);
      // Stays zeroed when the user word is 0, as there is then no record to read.
      FxGlowCreate rec{};
      if (user) rec = *FxGlowCreateP(user);
      spawns.push_back({cls, subtype, pos.addr(), owner.addr(), rec});
      if (pool_full) return ObjectP{};
      // Counts the spawn just pushed, hence the - 1; clearing `spawns` starts again at kPool.
      const ObjectP o(kPool + 0x200 * static_cast<u32>(spawns.size() - 1));
      o->subtype = static_cast<u16>(subtype);
      live.insert(o.addr());
      return o;
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) -> u32 { return o.addr() | kHandleBit; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      return h && live.count(h & ~kHandleBit) ? ObjectP(h & ~kHandleBit) : ObjectP{};
    });
    m.fake(Obj_SetState, [this](Game, ObjectP o, u8 state) {
      EXPECT_EQ(state, OBJ_DYING);
      live.erase(o.addr());
    });
    // The two parameter fakes write to separate offsets, so a swap of params[0] = 8 and params[1]
    // = 0.5 would be seen.
    m.fake(Model_SetParamA, [](Game, ObjectP o, f32 v) -> u32 {
      o.store<f32>(228, v);
      return 0;
    });
    m.fake(Model_SetParamB, [](Game, ObjectP o, f32 v) -> u32 {
      o.store<f32>(232, v);
      return 0;
    });
    // There is no guard for zero length, which would give NaN, so a planted direction must be
    // non-zero. kDir has length 5.
    m.fake(Vec4_Normalize, [](Game, Vec4P d, Vec4P s) {
      const f32 n = std::sqrt(s->x * s->x + s->y * s->y + s->z * s->z + s->w * s->w);
      *d = Vec4{s->x / n, s->y / n, s->z / n, s->w / n};
    });
    Fx_SlotInitAll(m.game());
  }

  // Address 0 stands for a null pointer: by default there is no direction and no owner, and a test
  // can pass pos 0 to leave out the position.
  void create(s32 slot, s32 kind, u32 dir = 0, u32 owner = 0, u32 pos = kPos) {
    Fx_SlotCreate(m.game(), ObjectP(owner), slot, kind, Ptr<Vec4>(pos), Ptr<Vec4>(dir), Ptr<f32>(kParams));
  }
  // State 0 and kind 0 are valid in a used slot, so a free one holds 0xFF in both, with handle 0.
  void expect_free(s32 slot) {
    EXPECT_EQ(*g_FxSlotHandles[slot], 0u);
    EXPECT_EQ(*g_FxSlotState[slot], 0xFF);
    EXPECT_EQ(*g_FxSlotKind[slot], 0xFF);
  }

  std::vector<EffectKindsSpawn> spawns;
  std::set<u32> live;
  bool pool_full = false;
};

TEST_F(EffectKinds, ALibraryKindMakesAPlacedEffectObjectInItsSlot) {
  // With the fixture's 1.0 the pitch would be acos(1) = 0, the same as a pitch never written; 0.5
  // gives about 1.047.
  m.plant(k_FxDefaultDirY, 0.5f);
  create(3, 7);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].cls, 2);
  EXPECT_EQ(spawns[0].subtype, 1024 + 107);
  // The spawn gets no position; it is written to the object afterwards, w included, as the pos
  // checks below show.
  EXPECT_EQ(spawns[0].position, 0u);
  const ObjectP o(kPool);
  EXPECT_EQ(o->subtype, 4);  // the slot's subtype replaces the library subtype
  EXPECT_EQ(*g_FxSlotHandles[3], kPool | kHandleBit);
  EXPECT_EQ(*g_FxSlotState[3], 0);
  EXPECT_EQ(*g_FxSlotKind[3], 7);
  EXPECT_EQ(o->pos.w, 4.0f);
  EXPECT_EQ(o->pos.z, 3.0f);
  // No direction: (0, c, 0, 0), pitch acosf(c), yaw 0.
  EXPECT_EQ(o->rot2.x, std::acos(0.5f));
  EXPECT_EQ(o->rot2.y, 0.0f);
  EXPECT_EQ(o->rot.w, 8.0f);
  EXPECT_EQ(o.load<f32>(232), 8.0f);
  EXPECT_EQ(o.load<f32>(228), 0.5f);
  EXPECT_EQ(o->anim_id, 107);
  EXPECT_EQ(Fx_SlotGetObject(m.game(), 3), o);

  // A direction is made a unit vector first: (0.6, 0, 0.8).
  create(4, 9, kDir);
  const ObjectP d(kPool + 0x200);
  // The unit vector's y is 0, so the pitch is a quarter turn; the yaw takes x before z, atan2(0.6,
  // 0.8), about 0.64.
  EXPECT_FLOAT_EQ(d->rot2.x, std::acos(0.0f));
  EXPECT_FLOAT_EQ(d->rot2.y, std::atan2(0.6f, 0.8f));
}

TEST_F(EffectKinds, ASlotIsCreatedOnceSetAndReleasedOnlyInMode0) {
  create(3, 7);
  create(3, 8);           // occupied: nothing
  create(5, 8, 0, 0, 0);  // no position: nothing
  EXPECT_EQ(spawns.size(), 1u);
  EXPECT_EQ(*g_FxSlotKind[3], 7);
  expect_free(5);

  EXPECT_EQ(Fx_SlotSetState(m.game(), 3, 0x1234, 0), 1u);
  // Only the low byte of the state is kept.
  EXPECT_EQ(*g_FxSlotState[3], 0x34);
  EXPECT_EQ(Fx_SlotRelease(m.game(), 3, 1, 0), 0u);
  EXPECT_TRUE(live.count(kPool));
  EXPECT_EQ(*g_FxSlotHandles[3], kPool | kHandleBit);
  EXPECT_EQ(Fx_SlotRelease(m.game(), 3, 0, 0), 1u);
  EXPECT_FALSE(live.count(kPool));
  expect_free(3);
  // A freed or stale slot answers 0.
  EXPECT_EQ(Fx_SlotSetState(m.game(), 3, 1, 0), 0u);
  EXPECT_EQ(Fx_SlotRelease(m.game(), 3, 0, 0), 0u);

  // The object dies on its own: the slot keeps its stale record until a new creation.
  create(6, 2);
  // Kills the object without going through Fx_SlotRelease, so nothing clears the slot's record.
  live.clear();
  EXPECT_EQ(Fx_SlotGetObject(m.game(), 6), ObjectP{});
  EXPECT_EQ(Fx_SlotSetState(m.game(), 6, 9, 0), 0u);
  EXPECT_EQ(*g_FxSlotKind[6], 2);
  Fx_SlotSetState(m.game(), 6, 0, 0);
  create(6, 12);
  // Third spawn of this test: the refused creations above never reached the spawn call.
  EXPECT_EQ(*g_FxSlotHandles[6], (kPool + 0x400) | kHandleBit);
  EXPECT_EQ(*g_FxSlotKind[6], 12);
  EXPECT_EQ(*g_FxSlotState[6], 0);
}

TEST_F(EffectKinds, GlowKindsSpawnClass93WithTheirVariantAndTheOwnersSubtype) {
  struct Case {
    s32 kind;
    u16 owner_subtype;  // 0xFFFF: no owner
    s32 variant;
    s16 subtype;
  };
  // Owner subtype 5 gives the glow subtype 0; subtype 3 or no owner gives 4.
  const Case cases[] = {{0, 0xFFFF, 0, 4}, {5, 5, 1, 0}, {11, 3, 2, 4}, {14, 5, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    spawns.clear();
    const u32 owner = c.owner_subtype == 0xFFFF ? 0 : kEffectKindsOwner;
    if (owner) ObjectP(owner)->subtype = c.owner_subtype;
    const ObjectP o =
        Fx_CreateByKind(m.game(), ObjectP(owner), c.kind, Ptr<Vec4>(kPos), Ptr<Vec4>{}, Ptr<f32>(kParams));
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(o, ObjectP(kPool));
    EXPECT_EQ(spawns[0].cls, 93);
    EXPECT_EQ(spawns[0].subtype, c.subtype);
    EXPECT_EQ(spawns[0].position, kPos);
    EXPECT_EQ(spawns[0].owner, owner);
    EXPECT_EQ(spawns[0].record.variant, c.variant);
    EXPECT_EQ(spawns[0].record.size, 8.0f);
  }
}

TEST_F(EffectKinds, AFullPoolOrARefusingProcedureLeavesTheSlotAsItWas) {
  pool_full = true;
  // The procedure's answer alone does not prove success: the slot may be filled only when an
  // object came back too.
  create(1, 0);  // glow: answered 1 with no object
  create(2, 3);  // library: answered 0
  EXPECT_EQ(spawns.size(), 2u);
  expect_free(1);
  expect_free(2);
  // A planted procedure that refuses everything.
  pool_full = false;
  const u32 refuse = m.function<FxKindProcSig>("refuse");
  *g_FxKindProcs[6] = refuse;
  create(4, 6);
  expect_free(4);
  ASSERT_EQ(m.calls<FxKindProcSig>(refuse).count(), 1u);
  EXPECT_EQ(std::get<0>(m.calls<FxKindProcSig>(refuse)[0]), ObjectP{});
  EXPECT_EQ(std::get<2>(m.calls<FxKindProcSig>(refuse)[0]), kFxKindCreate);
}

TEST_F(EffectKinds, KindsAndSlotsOutsideTheTablesAreRefused) {
  // Accepts everything and sits in every row, so a request that got past the range check would
  // show in both the answer and the call count.
  const u32 proc = m.function<FxKindProcSig>("proc", [](Game, ObjectP, s32, s32, FxKindRequestP) -> u32 { return 1; });
  for (s32 k = 0; k < kFxKinds; ++k) *g_FxKindProcs[k] = proc;
  for (s32 kind : {16, 255, -1}) {
    EXPECT_EQ(Fx_CreateByKind(m.game(), ObjectP{}, kind, Ptr<Vec4>(kPos), Ptr<Vec4>{}, Ptr<f32>(kParams)), ObjectP{});
    EXPECT_EQ(Fx_KindSetState(m.game(), ObjectP(kPool), kind, 1, 0), 0u);
    EXPECT_EQ(Fx_KindRelease(m.game(), ObjectP(kPool), kind, 0, 0), 0u);
  }
  EXPECT_EQ(m.calls<FxKindProcSig>(proc).count(), 0u);
  const u32 before = *g_FxSlotHandles[255];
  // Cut to a byte, 256 and -1 would become slots 0 and 255; the handle of slot 255 is compared
  // before and after.
  for (s32 slot : {256, -1, 1000}) {
    create(slot, 3);
    EXPECT_EQ(Fx_SlotGetObject(m.game(), slot), ObjectP{});
    EXPECT_EQ(Fx_SlotSetState(m.game(), slot, 1, 0), 0u);
    EXPECT_EQ(Fx_SlotRelease(m.game(), slot, 0, 0), 0u);
  }
  EXPECT_EQ(m.calls<FxKindProcSig>(proc).count(), 0u);
  EXPECT_EQ(*g_FxSlotHandles[255], before);
}

}  // namespace
