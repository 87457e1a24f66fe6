/*
 * Exercises the object services against a simulated guest machine: spawning from class records,
 * sends and timers, run modes, post-update requests, matrix-to-quaternion conversion, collision
 * queries and small accessors. Each test plants its inputs at fixed guest addresses, calls the
 * game function, then reads results back from guest memory or from the message log that the
 * handlers fill. Creating an object logs its create message too, so tests clear the log before the
 * part they measure. Functions outside the subject are replaced with fakes, which record their
 * arguments and their place in the machine's trace.
 */
#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/model/model_defaults.h"
#include "game/world/terrain.h"
#include "tests/game/engine/objects_fixture.h"

namespace {

// Written by the handlers below and planted as the game's own marker constant, so both sides
// compare the same float. It must differ from every coordinate a test passes in.
constexpr f32 kMarker = -12345.0f;

// A class handler as the router leaves it: MSG_CREATE finds position and rotation unplaced.
HandlerBody unplaced(HandlerBody then = {}) {
  // The inner body is captured by value because the handler runs long after this function has
  // returned. An empty one is allowed and is tested before the call.
  return [then](Game g, u32 o, u8 msg, u32 arg) {
    if (msg == MSG_CREATE) {
      // Only x carries the marker; one component is enough for the spawn to treat the whole vector
      // as unplaced.
      ObjectP(o)->pos.x = kMarker;
      ObjectP(o)->rot.x = kMarker;
    }
    if (then) then(g, o, msg, arg);
  };
}

class Services : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    // Planted after the base SetUp, and before any test body can spawn something that reads it.
    m.plant(k_ObjUnplacedMarker, kMarker);
  }
  // Stores the vector in guest memory, since game functions take guest pointers. Two vectors for
  // one call need addresses at least 16 bytes apart, as with 0x08900000 and 0x08900010, or the
  // second overwrites the first.
  Ptr<Vec4> vec(u32 addr, Vec4 v) {
    m.poke(addr, v);
    return Ptr<Vec4>(addr);
  }
};

TEST_F(Services, SpawnReadsTheClassRecordAndPlacesUnplacedObjects) {
  plant_class(7, 1, 2, 0x05, handler("K", unplaced()));
  ObjectP o =
      Obj_SpawnClass(g(), 7, 0x123, vec(0x08900000, {1, 2, 3, 5}), vec(0x08900010, {4, 5, 6, 7}), ObjectP{}, 99);
  ASSERT_TRUE(o);
  EXPECT_EQ(msgs(), "K:create");
  EXPECT_EQ(o->list, 1);
  // The class record supplies the digit above the low 12 bits: (2 << 12) | 0x123 = 0x2123.
  EXPECT_EQ(o->subtype, 0x2123);
  EXPECT_EQ(o->user_word, 99u);
  EXPECT_EQ(o->render_mask, 0x05);
  EXPECT_EQ(o->saved_render_mask, 0x05);
  auto expect_vec = [](const Vec4& v, Vec4 want) {
    EXPECT_EQ(v.x, want.x);
    EXPECT_EQ(v.y, want.y);
    EXPECT_EQ(v.z, want.z);
    EXPECT_EQ(v.w, want.w);
  };
  // The inputs had w = 5 and w = 7. The spawn copies x, y and z but leaves w at 0, and one
  // rotation argument fills both rot and rot2.
  expect_vec(o->pos, {1, 2, 3, 0});
  expect_vec(o->rot2, {4, 5, 6, 0});
  expect_vec(o->rot, {4, 5, 6, 0});

  // No position or rotation: the unplaced vectors are scaled by 0 through the table.
  auto& scale = m.fake(Vec4_ScaleInPlace, [](Game, Ptr<Vec4> v, f32 s) {
    *v = Vec4{v->x * s, v->y * s, v->z * s, v->w * s};
    return v;
  });
  ObjectP z = Obj_SpawnClass(g(), 7, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  // One call for each of the three vectors, starting with the position at byte 32 of the object.
  ASSERT_EQ(scale.count(), 3u);
  EXPECT_EQ(std::get<0>(scale[0]), z.at<Vec4>(32));
  // The marker times 0 is -0.0, which compares equal to 0, so the sign does not matter to the
  // check.
  expect_vec(z->pos, {-0.0f, 0, 0, 0});

  // A handler that places its object keeps its own place.
  plant_class(8, 0, 0, 0x80, handler("P", [](Game, u32 o, u8, u32) { ObjectP(o)->pos = Vec4{9, 9, 9, 9}; }));
  ObjectP p = Obj_SpawnClass(g(), 8, 0, vec(0x08900000, {1, 2, 3, 5}), Ptr<Vec4>{}, ObjectP{}, 0);
  // The handler replaced x with 9, which is not the marker, so the position passed to the spawn is
  // ignored. Even w keeps the handler's 9.
  expect_vec(p->pos, {9, 9, 9, 9});
}

TEST_F(Services, SpawnRefusedByTheClassReturnsZero) {
  plant_class(2, 0, 0, 0xFF, handler("R", die_on(MSG_CREATE)));
  EXPECT_FALSE(Obj_SpawnClass(g(), 2, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0));
}

// A class whose record is empty (no handler) makes no object: one would be counted and never
// linked, reached or freed, so every spawn would keep a record of the pool for ever.
TEST_F(Services, AClassWithAnEmptyRecordSpawnsNothing) {
  plant_class(9, 1, 0, 0, 0);
  const s32 live = g_ObjectTable->live_count;
  for (s32 i = 0; i < 3; ++i) EXPECT_FALSE(Obj_SpawnClass(g(), 9, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0));
  EXPECT_EQ(g_ObjectTable->live_count, live);
}

// Hooks see calls between game functions: a hook on Obj_CreateGlobal sees Obj_SpawnClass's
// call, and a hook on Obj_SpawnClass sees a class handler's spawn during the frame's step.
RecompFn s_prev_create, s_prev_spawn;
int s_creates, s_spawns;
TEST_F(Services, HooksSeeCallsMadeByGameFunctions) {
  plant_class(4, 2, 0, 0, handler("C"));
  u32 spawner = handler("S", [](Game g, u32, u8 msg, u32) {
    if (msg == MSG_UPDATE) Obj_SpawnClass(g, 4, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  });
  make(0, spawner);
  s_creates = s_spawns = 0;
  ASSERT_EQ(hook_install(
                Obj_CreateGlobal.addr,
                [](GuestContext* c, u8* r) {
                  ++s_creates;
                  s_prev_create(c, r);
                },
                &s_prev_create),
            0);
  ASSERT_EQ(hook_install(
                Obj_SpawnClass.addr,
                [](GuestContext* c, u8* r) {
                  ++s_spawns;
                  s_prev_spawn(c, r);
                },
                &s_prev_spawn),
            0);
  clear_msgs();
  step();
  EXPECT_EQ(s_spawns, 1);
  EXPECT_EQ(s_creates, 1);
  // C goes into list 2, which the walk reaches after the spawner in list 0, so it is created and
  // updated within the same step.
  EXPECT_EQ(msgs(), "S:update C:create C:update");
}

TEST_F(Services, SendTimersOwnerAndKillList) {
  ObjectP owner = make(0, handler("O"));
  ObjectP a = make(1, handler("A"), owner);
  ObjectP b = make(1, handler("B"));
  ObjectP p = make(3, handler("P"));
  clear_msgs();
  EXPECT_EQ(Obj_Send(g(), b, a, MSG_CLOSE, 3), 1);
  EXPECT_EQ(Obj_Send(g(), b, ObjectP{}, MSG_CLASS9, 0), 1);
  // The first send names a target and reaches only A. The second has a null target and becomes a
  // broadcast in list order: O from list 0, then A and B from list 1. P sits in list 3 and hears
  // nothing.
  EXPECT_EQ(msgs(), "A:close O:msg9 A:msg9 B:msg9");
  EXPECT_EQ(Obj_AddTimer(g(), b, a, MSG_HIT, 0, 0, 0), 1);
  EXPECT_EQ(Obj_GetOwner(g(), a), owner);
  EXPECT_FALSE(Obj_GetOwner(g(), b));

  Obj_KillList(g(), 3);  // list 3 is never iterated: nothing ends
  EXPECT_EQ(p->state, OBJ_ACTIVE);
  Obj_KillList(g(), 1);
  // Killing a list only marks its objects as dying. No step runs here, so the records are still
  // there to inspect.
  EXPECT_EQ(a->state, OBJ_DYING);
  EXPECT_EQ(b->state, OBJ_DYING);
  EXPECT_EQ(owner->state, OBJ_ACTIVE);
}

// The switches run in sequence on the same objects, so each block of checks depends on the flags
// and masks left by the one before. No step runs between them, so objects marked dying are not
// reaped and can still be read.
TEST_F(Services, RunModesSetAndClearTheWorldFlags) {
  u32 h = handler("W");
  ObjectP w = make(1, h), ex = make(1, h), s4 = make(1, h, ObjectP{}, 4), s5 = make(1, h, ObjectP{}, 5);
  ObjectP fx = make(1, h), tmp = make(1, h), tmp0 = make(0, h), l0 = make(0, h);
  ex->flags = OBJF_EXEMPT;
  fx->model_kind = 2;
  tmp->flags = OBJF_TEMPORARY;
  tmp0->flags = OBJF_TEMPORARY;
  for (ObjectP o : {w, ex, s4, s5, fx, tmp, tmp0, l0}) o->render_mask = o->saved_render_mask = 0x11;
  const u32 FH = OBJF_FROZEN | OBJF_HELD;

  Obj_SetRunMode(g(), RUNMODE_PAUSED_DRAWN);
  EXPECT_EQ(Obj_GetRunMode(g()), 1);
  EXPECT_EQ(w->flags, FH);
  EXPECT_EQ(ex->flags, OBJF_EXEMPT);
  EXPECT_EQ(l0->flags, 0u);
  EXPECT_EQ(w->render_mask, 0x11);
  // While the world is held, ending list 1 spares it: only what came after the switch ends.
  ObjectP late = make(1, h);
  Obj_KillList(g(), 1);
  EXPECT_EQ(w->state, OBJ_ACTIVE);
  EXPECT_EQ(ex->state, OBJ_DYING);
  EXPECT_EQ(late->state, OBJ_DYING);
  // Revived by hand so that the later switches find them active again.
  ex->state = late->state = OBJ_ACTIVE;

  Obj_SetRunMode(g(), RUNMODE_NORMAL);
  EXPECT_EQ(w->flags, 0u);
  w->render_mask = 0;
  // The mode is already normal, yet setting it again still does the work: the mask cleared just
  // above comes back from saved_render_mask.
  Obj_SetRunMode(g(), RUNMODE_NORMAL);
  EXPECT_EQ(w->render_mask, 0x11);  // restored from the saved mask

  Obj_SetRunMode(g(), RUNMODE_REPLAY);
  EXPECT_EQ(w->flags, FH);
  EXPECT_EQ(w->render_mask, 0);
  // Subtype 4 is the exception in a replay: held but not frozen, and still drawn. Subtype 5 is
  // treated like any other world object here and differs only in the event scene.
  EXPECT_EQ(s4->flags, OBJF_HELD);
  EXPECT_EQ(s4->render_mask, 0x11);
  EXPECT_EQ(s5->flags, FH);
  EXPECT_EQ(s5->render_mask, 0);

  Obj_SetRunMode(g(), RUNMODE_EVENT_SCENE);
  EXPECT_EQ(tmp->state, OBJ_DYING);
  EXPECT_EQ(tmp0->state, OBJ_DYING);  // temporaries of every iterated list end
  EXPECT_EQ(w->flags, FH);
  // Although already dying, the temporary is still visited by the switch: it loses the frozen flag
  // from the replay and stays held.
  EXPECT_EQ(tmp->flags, OBJF_TEMPORARY | OBJF_HELD);
  EXPECT_EQ(s5->flags, OBJF_HELD);  // spared by the event scene, unfrozen on the way ...
  EXPECT_EQ(s5->render_mask, 0);    // ... keeping the mask the replay cleared
  EXPECT_EQ(fx->flags, OBJF_HELD);
  EXPECT_EQ(ex->flags, OBJF_EXEMPT);
  EXPECT_EQ(ex->render_mask, 0x11);
  EXPECT_EQ(*g_ObjRunMode, 2);
}

TEST_F(Services, PostUpdateListServesUpTo32Requests) {
  ObjectP a = make(0, handler("A"));
  ObjectP gone = make(0, handler("G", die_on(MSG_UPDATE)));
  Obj_ClearPostUpdateList(g());
  Obj_RequestPostUpdate(g(), gone);
  for (int i = 0; i < 32; ++i) Obj_RequestPostUpdate(g(), a);  // the last is dropped
  EXPECT_EQ(g_ObjPostUpdateList->count, 32);
  step();
  clear_msgs();
  Obj_SendPostUpdate(g());
  // The list held 32 entries: one for the object that died in the step and 31 for A. The dead one
  // is skipped, which leaves 31 sends.
  EXPECT_EQ(msg_log.size(), 31u);
  EXPECT_EQ(msg_log[0].msg, MSG_POST_UPDATE);

  // Requests made during the sends are served in the same pass.
  ObjectP b = make(0, handler("B", [](Game g, u32 o, u8 msg, u32) {
                     // The count rises from 1 to 2 to 3 while the pass runs, and at 3 the handler
                     // stops asking, hence three sends. The limit is what lets the pass end.
                     if (msg == MSG_POST_UPDATE && g_ObjPostUpdateList->count < 3) Obj_RequestPostUpdate(g, ObjectP(o));
                   }));
  Obj_ClearPostUpdateList(g());
  Obj_RequestPostUpdate(g(), b);
  clear_msgs();
  Obj_SendPostUpdate(g());
  EXPECT_EQ(msgs(), "B:post_update B:post_update B:post_update");

  // A count that is no longer a count (guest memory is anyone's) indexes nothing.
  g_ObjPostUpdateList->count = 1000;
  Obj_RequestPostUpdate(g(), b);
  EXPECT_EQ(g_ObjPostUpdateList->count, 1000);
}

TEST_F(Services, QuatFromMtxTakesTheBranchOfTheLargestDiagonal) {
  m.plant(k_QuatOne, 1.0f);
  m.plant(k_QuatHalf, 0.5f);
  struct Case {
    f32 d0, d1, d2;
    Vec4 want;
  };
  // Identity, and half-turns about X, Y and Z (diagonals with one +1).
  for (Case c : {Case{1, 1, 1, {0, 0, 0, 1}}, Case{1, -1, -1, {1, 0, 0, 0}}, Case{-1, 1, -1, {0, 1, 0, 0}},
                 Case{-1, -1, 1, {0, 0, 1, 0}}}) {
    // Everything off the diagonal is zero, so the expected components are exact and can be
    // compared with EXPECT_EQ.
    Mtx mt{};
    mt.m[0][0] = c.d0;
    mt.m[1][1] = c.d1;
    mt.m[2][2] = c.d2;
    mt.m[3][3] = 1;
    m.poke(0x08900000, mt);
    Quat_FromMtx(g(), Ptr<Vec4>(0x08900100), Ptr<Mtx>(0x08900000));
    Vec4 q = m.peek<Vec4>(0x08900100);
    EXPECT_EQ(q.x, c.want.x);
    EXPECT_EQ(q.y, c.want.y);
    EXPECT_EQ(q.z, c.want.z);
    EXPECT_EQ(q.w, c.want.w);
  }
  // A quarter turn about Y: rows (0,0,-1), (0,1,0), (1,0,0); trace 1 takes the first branch.
  Mtx mt{};
  mt.m[0][2] = -1;
  mt.m[1][1] = 1;
  mt.m[2][0] = 1;
  m.poke(0x08900000, mt);
  Quat_FromMtx(g(), Ptr<Vec4>(0x08900100), Ptr<Mtx>(0x08900000));
  Vec4 q = m.peek<Vec4>(0x08900100);
  // w = sqrt(1 + trace) / 2 = sqrt(2) / 2, and y = (m[2][0] - m[0][2]) * 0.5 / sqrt(2) = 2 * 0.5 /
  // sqrt(2). Both are about 0.7071, and the positive y fixes the direction of the turn. Square
  // roots round, so the comparison allows for it.
  EXPECT_FLOAT_EQ(q.w, std::sqrt(2.0f) * 0.5f);
  EXPECT_FLOAT_EQ(q.y, 0.5f / std::sqrt(2.0f) * 2);
}

TEST_F(Services, CollisionQueriesLendAStackBufferForOneCall) {
  struct Case {
    u8 (*query)(Game, CollProbeP);
    u32 room;
    const char* grid;
    u32 mask, mode;
  };
  // The last row's mask is never compared, because the target query takes only a mode.
  const Case cases[] = {
      {[](Game g, CollProbeP q) { return Obj_QueryCollision(g, q, 0x30); }, 512, "Coll_QueryGrid", 0x30, 1},
      {[](Game g, CollProbeP q) { return Obj_QueryCollisionFixed(g, q); }, 512, "Coll_QueryGrid", 14, 3},
      {[](Game g, CollProbeP q) { return Obj_QueryCollisionAlt(g, q, 7); }, 512, "Coll_QueryTargets", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    GameMachine& mm = m;
    mm.trace.clear();
    u32 cells_seen = 0, sp_seen = 0;
    // The ray cast runs first, so its fake is where the borrowed buffer and the stack pointer can
    // be observed while the query is still in progress.
    auto& ray = m.fake(Terrain_RayCast, [&](Game g, CollProbeP q, u32) {
      cells_seen = q->cells;
      sp_seen = g.ctx->r[R_SP];
      EXPECT_EQ(q->cellCount, 0);
      return 0;
    });
    auto& grid = m.fake(Coll_QueryGrid, [](Game, CollProbeP q, u32, s32) { q->hitCode = 3; });
    auto& targets = m.fake(Coll_QueryTargets, [](Game, CollProbeP q, s32) { q->hitCode = 4; });
    CollProbeP q(0x08900000);
    // A stale count, which the query must reset to 0 before the ray cast sees the probe.
    q->cellCount = 9;
    const u32 sp = m.ctx.r[R_SP];
    u8 hits = c.query(g(), q);
    EXPECT_EQ(mm.trace, (std::vector<std::string>{"Terrain_RayCast", c.grid}));
    EXPECT_EQ(std::get<1>(ray[0]), 0u);
    EXPECT_LE(cells_seen + c.room, sp);  // the buffer lies below the caller's sp ...
    EXPECT_GE(cells_seen, sp_seen);      // ... within the frame the call made
    // The stack pointer must come back unchanged, or each query would leak its buffer from the
    // guest stack.
    EXPECT_EQ(m.ctx.r[R_SP], sp);
    if (grid.count()) {
      // The query returns the hit code that the last function left in the probe: 3 from the grid
      // fake, 4 from the targets fake.
      EXPECT_EQ(hits, 3);
      EXPECT_EQ(std::get<1>(grid[0]), c.mask);
      EXPECT_EQ(std::get<2>(grid[0]), static_cast<s32>(c.mode));
    } else {
      EXPECT_EQ(hits, 4);
      EXPECT_EQ(std::get<1>(targets[0]), static_cast<s32>(c.mode));
    }
  }
}

TEST_F(Services, AccessorsAndSmallMethods) {
  ObjectP o = make(0, handler("A"));
  Obj_SetFlags(g(), o, 0x30);
  Obj_ClearFlags(g(), o, 0x10);
  EXPECT_EQ(o->flags, 0x20u);

  auto& by_id = m.fake(Res_GetById, [](Game, s32 id) { return 0x1000u + id; });
  auto& by_name = m.fake(Res_GetByName, [](Game, Ptr<const char>) { return 0x2000u; });
  EXPECT_EQ(Model_GetResById(g(), o, 4), 0x1004u);
  EXPECT_EQ(Model_GetResByName(g(), o, Ptr<const char>(0x08900000)), 0x2000u);
  EXPECT_EQ(by_id.count() + by_name.count(), 2u);

  // A model record's first word is its file; the two tables lie at the offsets at +32/+36.
  m.poke<u32>(0x08900000, 0x08910000);
  m.poke<u32>(0x08910000 + 32, 0x40);
  m.poke<u32>(0x08910000 + 36, 0x80);
  EXPECT_EQ(Model_GetNameTable(g(), Ptr<u32>(0x08900000)), 0x08910040u);
  EXPECT_EQ(Model_GetDataTable(g(), Ptr<u32>(0x08900000)), 0x08910080u);
  EXPECT_EQ(Model_HasAnim(g(), o), 0);
  o->anim_data = 0x08920000;
  EXPECT_EQ(Model_HasAnim(g(), o), 1);

  auto& stub = m.fake(MdlRes_StubZero);
  EXPECT_EQ(Obj_QueryHook(g(), 5), 0u);
  EXPECT_EQ(Obj_QueryHookTarget(g(), 1, 2, 3), 0u);
  *g_ObjHookObject = 0x08930000;
  EXPECT_EQ(Obj_QueryHook(g(), 5), 0u);
  // The result is 0 with or without a hook object, so the call count is what tells the cases
  // apart: of the three queries, one reaches the stub.
  EXPECT_EQ(stub.count(), 1u);

  m.fake(Vec4_Construct);
  Obj_ContactCtor(g(), Ptr<ObjContact>(0x08900000));
  EXPECT_EQ(m.trace.back(), "Vec4_Construct");
  EXPECT_EQ(Obj_ContactQuery(g(), 1, 2, 3, 4, 5), 1);
  EXPECT_EQ(Obj_AlwaysOne(g(), 1, 2, 3), 1);
}

TEST_F(Services, MaskMatchCopiesAgree) {
  struct Case {
    u32 a, b;
    s32 want;
  };
  // The masks must share a bit, and bit 0x10 in the first one vetoes the match: 0x03 and 0x13 both
  // share bit 0 with 0x01, but only 0x03 matches. The 0x100 row shows that bits above the low byte
  // count too.
  for (Case c : {Case{0x03, 0x01, 1}, Case{0x13, 0x01, 0}, Case{0x02, 0x01, 0}, Case{0x100, 0x100, 1}}) {
    EXPECT_EQ(Obj_MaskMatch(g(), c.a, c.b, 0), c.want) << c.a;
    EXPECT_EQ(Obj_MaskMatchB(g(), c.a, c.b, 0), c.want) << c.a;
    EXPECT_EQ(Obj_MaskMatchC(g(), c.a, c.b, 0), c.want) << c.a;
    EXPECT_EQ(Obj_MaskMatchD(g(), c.a, c.b, 0), c.want) << c.a;
  }
}

}  // namespace
