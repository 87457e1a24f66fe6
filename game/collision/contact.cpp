// Contact reports: a report is offered to the object layer's accept operation and would then go,
// as MSG_CONTACT with an ObjContact built on the stack, to the receiver the object layer's hook
// names for the reporting object. The accept operation takes everything and no hook is ever
// installed, so a report returns 1 and sends nothing.
#include "game/collision/collision.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"

namespace {

constexpr u32 kContactPointFlag = 0x800000;  // set in the flags of a report with a point

// Asks the hook for its record of the object. The record (its receiver, the positions and
// distances the message is made from) has no layout anything in the game fixes: no hook object
// is installed, the hook answers 0, and no report is sent.
void ask_hook(Game g, ObjectP o) { Obj_QueryHook(g, o.addr()); }

}  // namespace

GAME_BODY(Coll_ReportContact, s32, ObjectP o, u32 a, u32 b, u32 c) {
  GuestFrame f(g);
  const Ptr<ObjContact> record = f.alloc<ObjContact>();
  Obj_ContactCtor(g, record);
  const s32 accepted = Obj_ContactQuery(g, g_Gfx.addr, a, b, c, o.addr());
  if (accepted) ask_hook(g, o);
  return accepted;
}

GAME_BODY(Coll_ReportContactAt, s32, ObjectP o, Ptr<Vec4> where, f32 x, f32 y, f32 z, u32 flags) {
  GuestFrame f(g);
  const Ptr<ObjContact> record = f.alloc<ObjContact>();
  const Ptr<Vec4> point = f.alloc<Vec4>();
  Obj_ContactCtor(g, record);
  point->x = x;
  point->y = y;
  point->z = z;
  const s32 accepted = Obj_ContactQuery(g, g_Gfx.addr, where.addr(), point.addr(), flags | kContactPointFlag, o.addr());
  if (accepted) ask_hook(g, o);
  return accepted;
}

GAME_BODY(Coll_ReportContactUniform, s32, ObjectP o, Ptr<Vec4> where, f32 s, u32 flags) {
  return Coll_ReportContactAt(g, o, where, s, s, s, flags);
}

GAME_BODY(Coll_StubZero, s32, u32 a, u32 b, f32 f, u32 c, u32 d) { return 0; }
