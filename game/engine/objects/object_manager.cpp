#include "game/engine/objects/object_manager.h"

namespace {

// Record i of the manager's pool (the stride is the manager's, not sizeof(GameObject)).
ObjectP pool_record(ObjMgrP m, s32 i) { return ObjectP(m->pool.addr() + static_cast<u32>(i * m->stride)); }

u32 round16(u32 a) { return (a + 15) & ~15u; }

// The reaping walk of a MSG_STEP broadcast and of the flush: every dying object gets
// MSG_DESTROY and is freed; the walk goes on through the freed object's retained link.
void reap(Game g, ObjMgrP m) {
  for (ObjectP o = Obj_First(g, m); o; o = Obj_Next(g, m, o)) {
    if (o->state == OBJ_DYING) {
      m->dispatch(g, o, MSG_DESTROY, 0);
      Obj_Destroy(g, m, o);
    }
  }
}

}  // namespace

GAME_BODY(ObjMgr_ComputeLayout, u32, ObjMgrP m, s32 stride, s32 capacity, u32 memory, s32 timer_count) {
  m->timer_count = timer_count;
  memory = round16(memory);
  m->stride = stride;
  m->capacity = capacity;
  m->pool = ObjectP(memory);
  memory += static_cast<u32>(stride * capacity);
  m->timers = Ptr<ObjTimer>(memory);
  memory += static_cast<u32>(timer_count) * sizeof(ObjTimer);
  m->free_base = Ptr<ObjectP>(memory);
  memory += static_cast<u32>(capacity) * 4;
  m->heads = Ptr<ObjectP>(memory);
  memory += kObjListHeads * 4;
  return round16(memory);
}

GAME_BODY(ObjMgr_Init, void, ObjMgrP m) {
  m->live_count = 0;
  m->next_serial = 1;
  for (s32 i = 0; i < m->capacity; ++i) m->free_base[i] = pool_record(m, i);
  m->free_top = m->free_base + m->capacity;
  guest_fill(m->pool.addr(), 0, static_cast<u32>(m->stride * m->capacity), static_cast<u32>(m->stride * m->capacity));
  // The list heads: handler 0 makes Obj_Create skip linking and set-up.
  for (u32 l = 0; l < kObjListHeads; ++l)
    m->heads[l] = Obj_Create(g, m, static_cast<u8>(l), 0, ObjHandler{}, ObjectP{}, 0);
  m->heads[0]->prev = ObjectP{};
  for (u32 l = 0; l + 1 < kObjListHeads; ++l) {
    m->heads[l]->next = m->heads[l + 1];
    m->heads[l + 1]->prev = m->heads[l];
  }
  m->heads[kObjListHeads - 1]->next = ObjectP{};
  ObjMgr_SetDispatch(g, m, Obj_DefaultDispatch);
}

GAME_BODY(ObjMgr_SetDispatch, void, ObjMgrP m, ObjHandler fn) { m->dispatch = fn; }

GAME_BODY(Obj_DefaultDispatch, void, ObjectP o, u8 msg, u32 arg) {
  o->handler(g, o, msg, arg);
  if (msg == MSG_CREATE && Obj_GetState(g, o) == OBJ_NEW) Obj_SetState(g, o, OBJ_ACTIVE);
}

GAME_BODY(Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ObjHandler handler, ObjectP owner, u32 user_word) {
  // One record is never handed out: at most capacity − 1 in use.
  if (m->live_count + 1 >= m->capacity) return ObjectP{};
  // The list indexes the list-head table: a number from a class record outside 0-3 would link
  // the object through whatever follows the table, so such a creation is refused.
  if (handler && list > 3) return ObjectP{};
  --m->free_top;
  ObjectP o = *m->free_top;
  if (handler) {
    o->list = static_cast<s8>(list);
    o->state = OBJ_NEW;
    o->subtype = static_cast<u16>(subtype);
    o->user_word = user_word;
    o->owner_handle = Obj_ToHandle(g, m, owner);
    // Append at the end of the list: just before the head of the next list.
    ObjectP h = m->heads[static_cast<s8>(list) + 1];
    o->prev = h->prev;
    o->next = h;
    h->prev->next = o;
    h->prev = o;
  }
  o->handler = handler;
  // A serial must fit the 20 bits of a handle. The counter wraps after each creation; it is
  // also wrapped here, for the creations nested in another's MSG_CREATE and for the first
  // after a flush, which would otherwise take a serial no handle can name.
  if (m->next_serial >= kObjSerialWrap) m->next_serial = kObjSerialAfterWrap;
  o->serial = static_cast<u32>(m->next_serial);
  m->next_serial += 1;
  m->live_count += 1;
  VLM_Obj_SendMessage(g, m, o, MSG_STEP, 0);  // state 0: delivered as MSG_CREATE
  ObjectP result = o;
  // Mended: only a handler can have ended its object while creating it. A record taken without
  // one is neither linked nor set up, so its state is whatever its last use left (2, when it was
  // freed after ending); destroying it would unlink it through that use's links and cut live
  // objects out of the chain, which then never hear a message again.
  if (handler && o->state == OBJ_DYING) {
    Obj_Destroy(g, m, o);
    result = ObjectP{};
  }
  if (m->next_serial >= kObjSerialWrap) m->next_serial = kObjSerialAfterWrap;
  return result;
}

GAME_BODY(Obj_Destroy, void, ObjMgrP m, ObjectP o) {
  ObjectP owner = Obj_FromHandle(g, m, o->owner_handle);
  if (owner) m->dispatch(g, owner, MSG_CHILD_GONE, o.addr());
  *m->free_top = o;
  ++m->free_top;
  o->serial = 0;
  // o keeps its own links, so a walk standing on o can still step past it.
  o->prev->next = o->next;
  o->next->prev = o->prev;
  m->live_count -= 1;
}

GAME_BODY(VLM_Obj_SendMessage, void, ObjMgrP m, ObjectP o, u8 msg, u32 arg) {
  if (!o) {
    for (ObjectP p = Obj_First(g, m); p; p = Obj_Next(g, m, p)) VLM_Obj_SendMessage(g, m, p, msg, arg);
    if (msg == MSG_STEP) reap(g, m);
    return;
  }
  if (!o->handler) return;
  if (msg == MSG_STEP) msg = static_cast<u8>(o->state);
  if (msg == MSG_DESTROY) return;  // never delivered here, asked for or reached by MSG_STEP
  m->dispatch(g, o, msg, arg);
}

GAME_BODY(VLM_Obj_SendMessageToList, void, ObjMgrP m, Ptr<ObjectP> array, u8 msg, u32 arg) {
  for (Ptr<ObjectP> e = array; *e; e = e + 1) m->dispatch(g, *e, msg, arg);
}

GAME_BODY(Obj_Notify, s32, ObjMgrP m, ObjectP o, u8 msg, u32 arg) {
  VLM_Obj_SendMessage(g, m, o, msg, arg);
  return 1;
}

GAME_BODY(Obj_ToHandle, u32, ObjMgrP m, ObjectP o) {
  if (!o) return 0;
  s32 index = static_cast<s32>(o.addr() - m->pool.addr()) / m->stride;
  return (o->serial << 12) | (static_cast<u32>(index) & 0xFFF);
}

GAME_BODY(Obj_FromHandle, ObjectP, ObjMgrP m, u32 handle) {
  if (handle < kObjHandleMinimum) return ObjectP{};
  // The slot field reaches 4095; a slot past the pool names no object (and would read
  // whatever lies after the pool).
  const s32 slot = static_cast<s32>(handle & 0xFFF);
  if (slot >= m->capacity) return ObjectP{};
  ObjectP o = pool_record(m, slot);
  return o->serial == (handle >> 12) ? o : ObjectP{};
}

GAME_BODY(Obj_HandlesDiffer, s32, Ptr<u32> a, Ptr<u32> b) { return *a == *b ? 0 : 1; }

GAME_BODY(Obj_First, ObjectP, ObjMgrP m) { return Obj_Next(g, m, m->heads[0]); }

GAME_BODY(Obj_Next, ObjectP, ObjMgrP m, ObjectP o) {
  for (o = o->next; o; o = o->next) {
    if (o->list == 3) return ObjectP{};  // the first passive object ends the walk
    if (o->handler) return o;            // list heads are skipped
  }
  return ObjectP{};
}

GAME_BODY(Obj_FindBySubtype, ObjectP, ObjMgrP m, u16 subtype) {
  for (ObjectP o = Obj_First(g, m); o; o = Obj_Next(g, m, o))
    if (o->subtype == subtype) return o;
  return ObjectP{};
}

GAME_BODY(Obj_FlushDead, void, ObjMgrP m) {
  reap(g, m);
  // The highest serial of any record in use: every record not on the free stack.
  const s32 free_count = m->capacity - m->live_count;
  u32 best = 0;
  for (s32 i = 0; i < m->capacity; ++i) {
    ObjectP o = pool_record(m, i);
    bool is_free = false;
    for (s32 k = 0; k < free_count && !is_free; ++k) is_free = m->free_base[k] == o;
    if (!is_free && o->serial > best) best = o->serial;
  }
  m->next_serial = static_cast<s32>(best + 2);
}

GAME_BODY(ObjMgr_AddTimer, s32, ObjMgrP m, ObjectP target, u8 msg, u32 payload, s32 size, s16 frames) {
  if (m->timer_count < 1) return 0;
  for (s32 i = 0; i < m->timer_count; ++i) {
    Ptr<ObjTimer> t = m->timers + i;
    if (t->time_left > 0.0f) continue;
    // The payload area holds 22 bytes; a larger size is cut there rather than run into the
    // record's own fields and the next timer.
    if (payload && size != 0) guest_copy(t.addr(), payload, static_cast<u32>(size), kObjTimerPayload);
    t->target = Obj_ToHandle(g, m, target);
    t->time_left = static_cast<f32>(frames + 1);
    t->broadcast = target ? 0 : 1;
    t->msg = msg;
    return 1;
  }
  return 0;
}

GAME_BODY(VLM_ObjTimers_TickByDelta, void, ObjMgrP m, f32 dt) {
  for (s32 i = 0; i < m->timer_count; ++i) {
    Ptr<ObjTimer> t = m->timers + i;
    if (t->time_left <= 0.0f) continue;
    t->time_left = t->time_left - dt;
    if (t->time_left > 0.0f) continue;
    ObjectP target = Obj_FromHandle(g, m, t->target);
    if (target)
      VLM_Obj_SendMessage(g, m, target, t->msg, t.addr());
    else if (t->broadcast)
      VLM_Obj_SendMessage(g, m, ObjectP{}, t->msg, t.addr());
  }
}

GAME_BODY(Obj_SetState, void, ObjectP o, u8 state) { o->state = static_cast<s8>(state); }

GAME_BODY(Obj_GetState, s32, ObjectP o) { return o->state; }

GAME_BODY(Obj_ReturnZero, u32) { return 0; }

GAME_BODY(Pool_ScratchAlloc, u32, u32 user, s32 size) {
  u32 p = g_ScratchArena->current;
  g_ScratchArena->current = p + (static_cast<u32>(size) & ~127u) + 128;
  return p;
}

GAME_BODY(Pool_ScratchFree, void, u32 user, u32 pointer) {}

GAME_BODY(Pool_ScratchSaveMark, void, s32 mark) {
  g_ScratchArena.at(&ScratchArena::marks).begin()[mark] = g_ScratchArena->current;
}

GAME_BODY(Pool_ScratchRestoreMark, void, s32 mark) {
  g_ScratchArena->current = g_ScratchArena.at(&ScratchArena::marks).begin()[mark];
}
