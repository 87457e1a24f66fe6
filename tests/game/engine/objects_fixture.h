// A fresh g_ObjectTable laid out in guest memory, with helpers to create objects whose
// handlers record their messages.
#pragma once
#include <vector>

#include "game/engine/objects/object_services.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kObjBlock = 0x09000008;  // not 16-aligned: the layout rounds it up

class Objects : public GameTest {
 protected:
  void SetUp() override {
    mgr = g_ObjectTable.ptr();
    block_end = ObjMgr_ComputeLayout(g(), mgr, 320, 1024, kObjBlock, 128);
    ObjMgr_Init(g(), mgr);
  }
  Game g() { return m.game(); }

  ObjectP make(u8 list, u32 handler, ObjectP owner = ObjectP{}, s16 subtype = 0) {
    return Obj_Create(g(), mgr, list, subtype, ObjHandler(handler), owner, 0);
  }
  // The objects iteration reaches, in order.
  std::vector<ObjectP> walk() {
    std::vector<ObjectP> v;
    for (ObjectP o = Obj_First(g(), mgr); o; o = Obj_Next(g(), mgr, o)) v.push_back(o);
    return v;
  }
  ObjectP record(s32 i) { return ObjectP(mgr->pool.addr() + 320 * static_cast<u32>(i)); }
  void step() { VLM_Obj_SendMessage(g(), mgr, ObjectP{}, MSG_STEP, 0); }

  ObjMgrP mgr;
  u32 block_end = 0;
};

// A handler body that ends its object when it receives `msg`.
inline HandlerBody die_on(u8 msg) {
  return [msg](Game g, u32 o, u8 got, u32) {
    if (got == msg) Obj_SetState(g, ObjectP(o), OBJ_DYING);
  };
}
