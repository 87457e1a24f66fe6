// A fresh g_ObjectTable laid out in guest memory, class handlers that record the messages
// they receive, and class records planted in the image's class table.
#pragma once
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kObjBlock = 0x09000008;  // not 16-aligned: the layout rounds it up

// One message a recording handler received.
struct Msg {
  std::string label;  // the handler's label
  u32 obj;
  u8 msg;
  u32 arg;
};

using HandlerBody = std::function<void(Game g, u32 obj, u8 msg, u32 arg)>;

class Objects : public GameTest {
 protected:
  void SetUp() override {
    mgr = g_ObjectTable.ptr();
    block_end = ObjMgr_ComputeLayout(g(), mgr, 320, 1024, kObjBlock, 128);
    ObjMgr_Init(g(), mgr);
  }
  Game g() { return m.game(); }

  // A recording class handler (object, u8 message, u32 argument) at a code address of its
  // own, returned. body runs after the message is logged.
  u32 handler(const std::string& label, HandlerBody body = {});
  // The messages handlers received, as "A:create A:update B:child_gone" (numbers without a
  // name print as msgN); clear_msgs forgets them.
  std::string msgs() const;
  void clear_msgs() { msg_log.clear(); }
  std::vector<Msg> msg_log;

  // The class record `id` of the game image's class table.
  void plant_class(s32 id, s8 list, s8 model_kind, u8 render_mask, u32 handler);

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
