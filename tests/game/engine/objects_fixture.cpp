/*
 * Turns messages sent to guest objects into a log that tests can compare as text. An address from
 * handler goes into a class record through plant_class or straight into make; each call to it then
 * appends to msg_log, which msgs renders in arrival order.
 */
#include "tests/game/engine/objects_fixture.h"

namespace {

const char* msg_name(u8 msg) {
  switch (msg) {
    case MSG_CREATE: return "create";
    case MSG_UPDATE: return "update";
    case MSG_DESTROY: return "destroy";
    case MSG_CHILD_GONE: return "child_gone";
    case MSG_STEP: return "step";
    case MSG_POST_UPDATE: return "post_update";
    case MSG_LATE_UPDATE: return "late_update";
    case MSG_HIT: return "hit";
    case MSG_CONTACT: return "contact";
    case MSG_LAUNCH: return "launch";
    case MSG_CHILD_RESULT: return "child_result";
    case MSG_CLOSE: return "close";
    default: return nullptr;
  }
}

}  // namespace

u32 Objects::handler(const std::string& label, HandlerBody body) {
  return m.function<ObjHandlerSig>(label, [this, label, body](Game g, ObjectP o, u8 msg, u32 arg) {
    // Logged first so that messages the body itself triggers land after the one that caused them.
    msg_log.push_back({label, o.addr(), msg, arg});
    // The default body is empty, and calling an empty std::function would throw.
    if (body) body(g, o.addr(), msg, arg);
  });
}

// Leaves out obj and arg, so tests that check those must read msg_log; an empty log gives an empty
// string.
std::string Objects::msgs() const {
  std::string s;
  for (const Msg& e : msg_log) {
    if (!s.empty()) s += ' ';
    const char* n = msg_name(e.msg);
    s += e.label + ":" + (n ? std::string(n) : "msg" + std::to_string(e.msg));
  }
  return s;
}

void Objects::plant_class(s32 id, s8 list, s8 model_kind, u8 render_mask, u32 handler) {
  Ptr<ObjClassRecord> r = g_ObjClassTable[id];
  r->list = list;
  r->model_kind = model_kind;
  r->render_mask = render_mask;
  r->unused = 0;
  r->handler = ObjHandler(handler);
}
