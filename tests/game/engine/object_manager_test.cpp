#include "tests/game/engine/objects_fixture.h"

namespace {

TEST_F(Objects, LayoutAndEmptyManager) {
  const u32 pool = 0x09000010;
  EXPECT_EQ(mgr->pool.addr(), pool);
  EXPECT_EQ(mgr->timers.addr(), pool + 327680);
  EXPECT_EQ(mgr->free_base.addr(), pool + 327680 + 4096);
  EXPECT_EQ(mgr->heads.addr(), pool + 327680 + 4096 + 4096);
  EXPECT_EQ(block_end, (pool + 327680 + 8192 + 20 + 15) & ~15u);
  EXPECT_EQ(mgr->dispatch.addr(), Obj_DefaultDispatch.addr);

  EXPECT_EQ(mgr->live_count, 5);
  EXPECT_EQ(mgr->next_serial, 6);
  EXPECT_FALSE(Obj_First(g(), mgr));
  for (s32 l = 0; l < 5; ++l) {
    ObjectP h = mgr->heads[l];
    EXPECT_EQ(h, record(1023 - l));
    EXPECT_EQ(h->serial, static_cast<u32>(l + 1));
    EXPECT_EQ(h->prev, l ? mgr->heads[l - 1] : ObjectP{});
    EXPECT_EQ(h->next, l < 4 ? mgr->heads[l + 1] : ObjectP{});
  }
  EXPECT_EQ(make(0, handler("A")), record(1018));
}

TEST_F(Objects, ListsKeepCreationOrderAndPassiveObjectsAreNeverReached) {
  u32 h = handler("A");
  ObjectP a2 = make(2, h), a0 = make(0, h), a1 = make(1, h), b0 = make(0, h), p3 = make(3, h, ObjectP{}, 7);
  EXPECT_EQ(walk(), (std::vector<ObjectP>{a0, b0, a1, a2}));
  // The chain: each object sits before the head of the next list.
  EXPECT_EQ(b0->next, mgr->heads[1]);
  EXPECT_EQ(mgr->heads[4]->prev, p3);
  EXPECT_EQ(p3->subtype, 7);
  EXPECT_FALSE(Obj_FindBySubtype(g(), mgr, 7));
  a1->subtype = 7;
  EXPECT_EQ(Obj_FindBySubtype(g(), mgr, 7), a1);
  clear_msgs();
  VLM_Obj_SendMessage(g(), mgr, ObjectP{}, MSG_LATE_UPDATE, 0);
  EXPECT_EQ(msg_log.size(), 4u);  // not the passive one
}

TEST_F(Objects, PoolKeepsOneRecordBack) {
  // A small manager elsewhere: nothing assumes the global one.
  ObjMgrP small(0x09100000);
  ObjMgr_ComputeLayout(g(), small, 320, 8, 0x09100100, 4);
  ObjMgr_Init(g(), small);
  u32 h = handler("A");
  EXPECT_TRUE(Obj_Create(g(), small, 0, 0, ObjHandler(h), ObjectP{}, 0));
  EXPECT_TRUE(Obj_Create(g(), small, 0, 0, ObjHandler(h), ObjectP{}, 0));  // 7 of 8 in use
  const s32 serial = small->next_serial;
  EXPECT_FALSE(Obj_Create(g(), small, 0, 0, ObjHandler(h), ObjectP{}, 0));
  EXPECT_EQ(small->live_count, 7);
  EXPECT_EQ(small->next_serial, serial);
}

TEST_F(Objects, HandlesGoStaleWhenTheRecordIsFreedOrReused) {
  u32 h = handler("A", die_on(MSG_UPDATE));
  ObjectP a = make(0, h);
  const u32 ha = Obj_ToHandle(g(), mgr, a);
  EXPECT_EQ(ha, (a->serial << 12) | 1018u);
  EXPECT_EQ(Obj_FromHandle(g(), mgr, ha), a);
  EXPECT_EQ(Obj_ToHandle(g(), mgr, ObjectP{}), 0u);
  m.poke<u32>(0x08900000, ha);
  m.poke<u32>(0x08900004, ha);
  EXPECT_EQ(Obj_HandlesDiffer(g(), Ptr<u32>(0x08900000), Ptr<u32>(0x08900004)), 0);
  m.poke<u32>(0x08900004, ha + 0x1000);
  EXPECT_EQ(Obj_HandlesDiffer(g(), Ptr<u32>(0x08900000), Ptr<u32>(0x08900004)), 1);

  step();  // a dies and is reaped
  EXPECT_FALSE(Obj_FromHandle(g(), mgr, ha));
  ObjectP b = make(0, handler("B"));
  EXPECT_EQ(b, a);  // the same record, another use
  EXPECT_FALSE(Obj_FromHandle(g(), mgr, ha));
  for (u32 bad : {0u, 1u, 4095u, (b->serial << 12) | 5u /* a free record */})
    EXPECT_FALSE(Obj_FromHandle(g(), mgr, bad)) << std::hex << bad;

  // A slot past the pool names nothing, even when the memory there holds a matching serial.
  ObjectP past(mgr->pool.addr() + static_cast<u32>(mgr->capacity * mgr->stride));
  past->serial = 77;
  EXPECT_FALSE(Obj_FromHandle(g(), mgr, (77u << 12) | static_cast<u32>(mgr->capacity)));
}

TEST_F(Objects, StepBroadcastUpdatesThenReaps) {
  ObjectP c{};
  u32 hc = handler("C");
  u32 hd = handler("D");
  u32 ha = handler("A", [&](Game g, u32, u8 msg, u32) {
    if (msg == MSG_UPDATE) Obj_Create(g, g_ObjectTable.ptr(), 2, 0, ObjHandler(hd), ObjectP{}, 0);
  });
  u32 hb = handler("B", [&](Game g, u32, u8 msg, u32) {
    if (msg == MSG_UPDATE) Obj_SetState(g, c, OBJ_DYING);
  });
  ObjectP a = make(0, ha);
  make(1, hb);
  c = make(1, hc, a);
  const s32 live = mgr->live_count;
  clear_msgs();
  step();
  // D, created during the walk further down, gets its update in the same walk; C, ended by B
  // before its turn, gets no update, and is reaped after everyone had their step.
  EXPECT_EQ(msgs(), "A:update D:create B:update D:update C:destroy A:child_gone");
  EXPECT_EQ(msg_log.back().arg, c.addr());
  EXPECT_EQ(mgr->live_count, live);  // D in, C out
  EXPECT_EQ(c->serial, 0u);
}

TEST_F(Objects, SingleDeliveryRules) {
  u32 h = handler("A");
  ObjectP a = make(0, h);
  clear_msgs();
  VLM_Obj_SendMessage(g(), mgr, a, MSG_DESTROY, 0);             // never delivered directly
  VLM_Obj_SendMessage(g(), mgr, mgr->heads[0], MSG_UPDATE, 0);  // list heads have no handler
  VLM_Obj_SendMessage(g(), mgr, a, MSG_STEP, 0);
  a->state = OBJ_DYING;
  VLM_Obj_SendMessage(g(), mgr, a, MSG_STEP, 0);  // dying: nothing, and no reaping
  EXPECT_EQ(Obj_Notify(g(), mgr, a, MSG_HIT, 9), 1);
  EXPECT_EQ(msgs(), "A:update A:hit");
  EXPECT_EQ(a->serial, 6u);

  // To an array: every entry up to 0, with no substitution and no dropping.
  ObjectP b = make(0, handler("B"));
  clear_msgs();
  Ptr<ObjectP> array(0x08900000);
  array[0] = b;
  array[1] = a;
  array[2] = ObjectP{};
  array[3] = b;
  VLM_Obj_SendMessageToList(g(), mgr, array, MSG_STEP, 0);
  VLM_Obj_SendMessageToList(g(), mgr, array, MSG_DESTROY, 5);
  EXPECT_EQ(msgs(), "B:step A:step B:destroy A:destroy");
}

TEST_F(Objects, CreationRefusedInCreateFreesAtOnceWithoutDestroy) {
  u32 owner_h = handler("O");
  ObjectP owner = make(0, owner_h);
  const s32 live = mgr->live_count;
  const u32 top = mgr->free_top.addr();
  clear_msgs();
  EXPECT_FALSE(make(1, handler("R", die_on(MSG_CREATE)), owner));
  EXPECT_EQ(msgs(), "R:create O:child_gone");
  EXPECT_EQ(msg_log.back().arg, record(1017).addr());
  EXPECT_EQ(mgr->live_count, live);
  EXPECT_EQ(mgr->free_top.addr(), top);
  EXPECT_EQ(make(1, owner_h), record(1017));  // the record is back on the free stack

  // A handler that sets its own state in MSG_CREATE keeps it; otherwise the object is active.
  ObjectP k = make(0, handler("K", [](Game g, u32 o, u8, u32) { Obj_SetState(g, ObjectP(o), 3); }));
  EXPECT_EQ(Obj_GetState(g(), k), 3);
  EXPECT_EQ(Obj_GetState(g(), owner), OBJ_ACTIVE);
}

// A record made without a handler (a class whose table record names none) is taken as it is,
// even when its last use ended it: the chain of live objects is left whole.
TEST_F(Objects, ARecordTakenWithoutAHandlerLeavesTheChainWhole) {
  const u32 h = handler("A");
  ObjectP b = make(1, h), c = make(1, h), d = make(1, h);
  // The next free record, as an ended object that once sat between b and d leaves it.
  ObjectP stale = mgr->free_top[-1];
  stale->state = OBJ_DYING;
  stale->prev = b;
  stale->next = d;
  const s32 live = mgr->live_count;
  EXPECT_EQ(Obj_Create(g(), mgr, 1, 0, ObjHandler{}, ObjectP{}, 0), stale);
  EXPECT_EQ(mgr->live_count, live + 1);
  EXPECT_EQ(walk(), (std::vector<ObjectP>{b, c, d}));
  EXPECT_EQ(c->prev, b);
  EXPECT_EQ(d->prev, c);
}

TEST_F(Objects, ChildOfAGoneOwnerFreesSilently) {
  u32 ho = handler("O", die_on(MSG_UPDATE));
  ObjectP owner = make(0, ho);
  ObjectP child = make(1, handler("C"), owner);
  step();  // the owner goes
  child->state = OBJ_DYING;
  clear_msgs();
  step();
  EXPECT_EQ(msgs(), "C:destroy");
}

TEST_F(Objects, TimersFireWhenTheirTicksAreSpent) {
  struct Case {
    s16 frames;
    f32 dt;
    int fires_on_tick;
  };
  for (Case c : {Case{0, 2.0f, 1}, Case{3, 1.0f, 4}, Case{1, 0.5f, 4}}) {
    SCOPED_TRACE(c.frames);
    ObjectP a = make(0, handler("A"));
    clear_msgs();
    ASSERT_EQ(ObjMgr_AddTimer(g(), mgr, a, MSG_CLASS8, 0, 0, c.frames), 1);
    int fired = 0;
    for (int tick = 1; tick <= 6 && !fired; ++tick) {
      VLM_ObjTimers_TickByDelta(g(), mgr, c.dt);
      if (!msg_log.empty()) fired = tick;
    }
    EXPECT_EQ(fired, c.fires_on_tick);
    EXPECT_EQ(msgs(), "A:msg8");
    EXPECT_EQ(msg_log[0].arg, mgr->timers.addr());  // the record is the argument
  }
}

TEST_F(Objects, TimerTargetsPayloadsAndAFullTable) {
  ObjectP a = make(0, handler("A"));
  ObjectP b = make(0, handler("B", die_on(MSG_UPDATE)));
  m.poke_str(0x08900000, "payload");
  ASSERT_EQ(ObjMgr_AddTimer(g(), mgr, b, MSG_HIT, 0x08900000, 8, 0), 1);   // b will be gone
  ASSERT_EQ(ObjMgr_AddTimer(g(), mgr, ObjectP{}, MSG_CLOSE, 0, 0, 0), 1);  // a broadcast
  EXPECT_EQ(m.peek_str(mgr->timers.addr()), "payload");
  EXPECT_EQ(mgr->timers[0].broadcast, 0);
  EXPECT_EQ(mgr->timers[1].broadcast, 1);
  step();
  clear_msgs();
  VLM_ObjTimers_TickByDelta(g(), mgr, 1.0f);
  EXPECT_EQ(msgs(), "A:close");
  EXPECT_EQ(msg_log[0].arg, mgr->timers.addr() + 32);

  // A payload larger than the record's 22 bytes is cut there.
  std::vector<u8> big(40, 0xAA);
  m.poke_bytes(0x08900000, big.data(), big.size());
  ASSERT_EQ(ObjMgr_AddTimer(g(), mgr, a, MSG_HIT, 0x08900000, 40, 5), 1);
  EXPECT_EQ(mgr->timers[0].payload[21], 0xAA);
  EXPECT_EQ(mgr->timers[0].msg, MSG_HIT);
  EXPECT_EQ(mgr->timers[0].time_left, 6.0f);
  EXPECT_EQ(mgr->timers[1].payload[0], 0);

  for (s32 i = 1; i < 128; ++i) ObjMgr_AddTimer(g(), mgr, a, MSG_HIT, 0, 0, 5);
  EXPECT_EQ(ObjMgr_AddTimer(g(), mgr, a, MSG_HIT, 0, 0, 5), 0);
}

TEST_F(Objects, FlushReapsAndRenumbersSerials) {
  u32 h = handler("A");
  Obj_FlushDead(g(), mgr);
  EXPECT_EQ(mgr->next_serial, 7);  // heads 1-5 only
  mgr->next_serial = 40;
  ObjectP a = make(0, h);
  mgr->next_serial = 47;
  make(0, h);
  mgr->next_serial = 60;
  ObjectP d = make(0, handler("D"));
  d->state = OBJ_DYING;
  EXPECT_EQ(a->serial, 40u);
  clear_msgs();
  Obj_FlushDead(g(), mgr);
  EXPECT_EQ(msgs(), "D:destroy");
  EXPECT_EQ(mgr->next_serial, 49);
}

TEST_F(Objects, SerialsAlwaysFitAHandle) {
  mgr->next_serial = 0xFFFFF;
  ObjectP a = make(0, handler("A"));
  EXPECT_EQ(a->serial, 0xFFFFFu);
  EXPECT_EQ(Obj_FromHandle(g(), mgr, Obj_ToHandle(g(), mgr, a)), a);
  EXPECT_EQ(mgr->next_serial, 16);

  // A child created in its parent's MSG_CREATE while the counter stands at the wrap point.
  ObjectP child{};
  u32 hc = handler("C");
  u32 hp = handler("P", [&](Game g, u32 o, u8 msg, u32) {
    if (msg == MSG_CREATE) child = Obj_Create(g, g_ObjectTable.ptr(), 0, 0, ObjHandler(hc), ObjectP(o), 0);
  });
  mgr->next_serial = 0xFFFFF;
  ObjectP parent = make(0, hp);
  EXPECT_EQ(parent->serial, 0xFFFFFu);
  EXPECT_EQ(child->serial, 16u);
  EXPECT_EQ(Obj_FromHandle(g(), mgr, Obj_ToHandle(g(), mgr, child)), child);
  EXPECT_EQ(Obj_GetOwner(g(), child), parent);
}

TEST_F(Objects, ACreationWithAListOutsideTheHeadTableIsRefused) {
  const s32 live = mgr->live_count;
  for (u8 list : {4, 5, 0x7F, 0xFF}) EXPECT_FALSE(make(list, handler("A"))) << int(list);
  EXPECT_EQ(mgr->live_count, live);
  EXPECT_EQ(msgs(), "");
}

TEST_F(Objects, ScratchArenaBumpsInBlocksOf128AndRestoresMarks) {
  g_ScratchArena->base = 0x09800000;
  g_ScratchArena->current = 0x09800000;
  struct Case {
    s32 size;
    u32 step;
  };
  u32 at = 0x09800000;
  for (Case c : {Case{100, 128}, Case{128, 256}, Case{0, 128}}) {
    EXPECT_EQ(Pool_ScratchAlloc(g(), 0, c.size), at);
    at += c.step;
    EXPECT_EQ(g_ScratchArena->current, at) << c.size;
  }
  Pool_ScratchSaveMark(g(), 1);
  Pool_ScratchAlloc(g(), 0, 1000);
  Pool_ScratchFree(g(), 0, at);
  Pool_ScratchRestoreMark(g(), 1);
  EXPECT_EQ(g_ScratchArena->current, at);
  EXPECT_EQ(Obj_ReturnZero(g()), 0u);
}

}  // namespace
