#include "game/engine/objects/object_services.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/model/model_defaults.h"
#include "game/world/terrain.h"

namespace {

constexpr u32 kRunModeBits = OBJF_FROZEN | OBJF_HELD;

ObjMgrP objects() { return g_ObjectTable.ptr(); }

// The iterated objects of list 1 that the run mode may touch.
template <typename F>
void for_world_objects(Game g, F&& f) {
  for (ObjectP o = Obj_First(g, objects()); o; o = Obj_Next(g, objects(), o))
    if (o->list == 1 && !(o->flags & OBJF_EXEMPT)) f(o);
}

// The collision wrappers: a cell buffer on this call's stack, the terrain pass that fills
// it, then the grid query.
template <typename Query>
u8 query_with_cells(Game g, CollProbeP q, u32 entries, Query&& query) {
  GuestFrame frame(g);
  Ptr<u8> cells = frame.alloc<u8>(entries * kCollCellEntrySize);
  q->cells = cells.addr();
  q->cellCount = 0;
  Terrain_RayCast(g, q, 0);
  query();
  return q->hitCode;
}

s32 mask_match(Game g, u32 a, u32 b, u32 ignored) { return (a & 0xF0) == 0 && (a & b) != 0 ? 1 : 0; }

}  // namespace

GAME_BODY(Obj_CreateGlobal, ObjectP, u8 list, u16 subtype, ObjHandler handler, ObjectP owner, u32 user_word) {
  return Obj_Create(g, objects(), list, static_cast<s16>(subtype), handler, owner, user_word);
}

GAME_BODY(Obj_SpawnClass, ObjectP, s32 class_id, s16 subtype, Ptr<Vec4> position, Ptr<Vec4> rotation, ObjectP owner,
          u32 user_word) {
  Ptr<ObjClassRecord> r = g_ObjClassTable[class_id];
  // A record that names no handler has nothing to run its objects: an object made with handler
  // 0 would be counted but never linked, reached or freed, so none is made.
  if (!r->handler) return ObjectP{};
  u16 full_subtype = static_cast<u16>((r->model_kind << 12) | static_cast<u16>(subtype));
  ObjectP o = Obj_CreateGlobal(g, static_cast<u8>(r->list), full_subtype, r->handler, owner, user_word);
  if (!o) return ObjectP{};
  // The class handler placed the object unless x still holds the reset marker.
  if (o->pos.x == k_ObjUnplacedMarker) {
    if (position) {
      o->pos = *position;
      o->pos.w = 0.0f;
    } else {
      Vec4_ScaleInPlace(g, o.at(&GameObject::pos), 0.0f);
    }
  }
  if (o->rot.x == k_ObjUnplacedMarker) {
    if (rotation) {
      o->rot2 = *rotation;
      o->rot = o->rot2;
      o->rot2.w = 0.0f;
      o->rot.w = 0.0f;
    } else {
      Vec4_ScaleInPlace(g, o.at(&GameObject::rot), 0.0f);
      Vec4_ScaleInPlace(g, o.at(&GameObject::rot2), 0.0f);
    }
  }
  o->render_mask = r->render_mask;
  o->saved_render_mask = r->render_mask;
  return o;
}

GAME_BODY(Obj_Send, s32, ObjectP sender, ObjectP target, u8 msg, u32 arg) {
  Obj_Notify(g, objects(), target, msg, arg);
  return 1;
}

GAME_BODY(Obj_AddTimer, s32, ObjectP sender, ObjectP target, u8 msg, u32 payload, s32 size, s16 frames) {
  return ObjMgr_AddTimer(g, objects(), target, msg, payload, size, frames);
}

GAME_BODY(Obj_GetOwner, ObjectP, ObjectP o) { return Obj_FromHandle(g, objects(), o->owner_handle); }

GAME_BODY(Obj_KillList, void, u8 list) {
  s32 mode = Obj_GetRunMode(g);
  for (ObjectP o = Obj_First(g, objects()); o; o = Obj_Next(g, objects(), o)) {
    if (o->list != static_cast<s8>(list)) continue;
    if (mode != RUNMODE_NORMAL && (o->flags & OBJF_HELD)) continue;
    Obj_SetState(g, o, OBJ_DYING);
  }
}

GAME_BODY(Obj_SetRunMode, void, s32 mode) {
  const s32 current = *g_ObjRunMode;
  if (mode == RUNMODE_PAUSED_DRAWN || mode == RUNMODE_PAUSED_HIDDEN) {
    for_world_objects(g, [](ObjectP o) { o->flags |= kRunModeBits; });
  } else if (mode == RUNMODE_EVENT_SCENE || mode == RUNMODE_REPLAY) {
    if (current != RUNMODE_NORMAL) for_world_objects(g, [](ObjectP o) { o->flags &= ~kRunModeBits; });
    if (mode == RUNMODE_EVENT_SCENE) {
      for (ObjectP o = Obj_First(g, objects()); o; o = Obj_Next(g, objects(), o))
        if (o->flags & OBJF_TEMPORARY) Obj_SetState(g, o, OBJ_DYING);
      for_world_objects(g, [](ObjectP o) {
        u16 sub = o->subtype;
        if (!(o->flags & OBJF_TEMPORARY) && sub != 4 && sub != 5 && o->model_kind != 2) {
          o->flags |= OBJF_FROZEN;
          o->render_mask = 0;
        }
        o->flags |= OBJF_HELD;
      });
    } else {
      for_world_objects(g, [](ObjectP o) {
        if (o->subtype != 4) {
          o->flags |= OBJF_FROZEN;
          o->render_mask = 0;
        }
        o->flags |= OBJF_HELD;
      });
    }
  } else {
    for_world_objects(g, [](ObjectP o) {
      o->flags &= ~kRunModeBits;
      o->render_mask = o->saved_render_mask;
    });
  }
  *g_ObjRunMode = mode;
}

GAME_BODY(Obj_GetRunMode, s32) { return *g_ObjRunMode; }

GAME_BODY(Obj_ClearPostUpdateList, void) { g_ObjPostUpdateList->count = 0; }

GAME_BODY(Obj_RequestPostUpdate, void, ObjectP o) {
  Ptr<ObjPostUpdateList> l = g_ObjPostUpdateList.ptr();
  // Requests beyond the list's room are dropped; a count that is already out of range (it is
  // plain guest memory) never indexes past the list.
  if (l->count < 0 || l->count >= kObjPostUpdateMax) return;
  l->handles[l->count] = Obj_ToHandle(g, objects(), o);
  l->count += 1;
}

GAME_BODY(Obj_SendPostUpdate, void) {
  Ptr<ObjPostUpdateList> l = g_ObjPostUpdateList.ptr();
  // The count is read afresh each time: requests made during the sends are served too.
  for (s32 i = 0; i < l->count && i < kObjPostUpdateMax; ++i) {
    ObjectP o = Obj_FromHandle(g, objects(), l->handles[i]);
    if (o) Obj_Send(g, o, o, MSG_POST_UPDATE, 0);
  }
}

GAME_BODY(Obj_SetFlags, void, ObjectP o, u32 bits) { o->flags |= bits; }

GAME_BODY(Obj_ClearFlags, void, ObjectP o, u32 bits) { o->flags &= ~bits; }

GAME_BODY(Model_GetResById, u32, ObjectP o, s32 id) { return Res_GetById(g, id); }

GAME_BODY(Model_GetResByName, u32, ObjectP o, Ptr<const char> name) { return Res_GetByName(g, name); }

GAME_BODY(Model_GetNameTable, u32, Ptr<u32> record) {
  u32 data = *record;
  return data + load<u32>(data + 32);
}

GAME_BODY(Model_GetDataTable, u32, Ptr<u32> record) {
  u32 data = *record;
  return data + load<u32>(data + 36);
}

GAME_BODY(Model_HasAnim, s32, ObjectP o) { return o->anim_data != 0 ? 1 : 0; }

GAME_BODY(Quat_FromMtx, void, Ptr<Vec4> q, Ptr<Mtx> mp) {
  const Mtx mt = *mp;
  const auto& m = mt.m;
  const f32 one = k_QuatOne.get();
  const f32 half = k_QuatHalf.get();
  const f32 t = m[0][0] + m[1][1] + m[2][2];
  if (t > 0.0f) {
    f32 s = std::sqrt(one + t);
    q->w = s * half;
    f32 f = half / s;
    q->x = f * (m[1][2] - m[2][1]);
    q->y = f * (m[2][0] - m[0][2]);
    q->z = f * (m[0][1] - m[1][0]);
    return;
  }
  int k = 0;
  if (m[0][0] < m[1][1]) k = 1;
  if (m[k][k] < m[2][2]) k = 2;
  if (k == 0) {
    f32 s = std::sqrt(one + m[0][0] - m[1][1] - m[2][2]);
    q->x = s * half;
    f32 f = half / s;
    q->y = f * (m[1][0] + m[0][1]);
    q->z = f * (m[0][2] + m[2][0]);
    q->w = f * (m[1][2] - m[2][1]);
  } else if (k == 1) {
    f32 s = std::sqrt(one + m[1][1] - m[0][0] - m[2][2]);
    q->y = s * half;
    f32 f = half / s;
    q->z = f * (m[2][1] + m[1][2]);
    q->x = f * (m[1][0] + m[0][1]);
    q->w = f * (m[2][0] - m[0][2]);
  } else {
    f32 s = std::sqrt(one + m[2][2] - m[0][0] - m[1][1]);
    q->z = s * half;
    f32 f = half / s;
    q->x = f * (m[0][2] + m[2][0]);
    q->y = f * (m[2][1] + m[1][2]);
    q->w = f * (m[0][1] - m[1][0]);
  }
}

GAME_BODY(Obj_QueryCollision, u8, CollProbeP q, u32 mask) {
  return query_with_cells(g, q, kCollCellCapacity, [&] { Coll_QueryGrid(g, q, mask, 1); });
}

GAME_BODY(Obj_QueryCollisionFixed, u8, CollProbeP q) {
  return query_with_cells(g, q, kCollCellCapacity, [&] { Coll_QueryGrid(g, q, 14, 3); });
}

GAME_BODY(Obj_QueryCollisionAlt, u8, CollProbeP q, u32 ignored) {
  return query_with_cells(g, q, kCollCellCapacity, [&] { Coll_QueryTargets(g, q, 1); });
}

GAME_BODY(Obj_QueryHook, u32, u32 arg) {
  // No game code installs a hook object; one that did would answer through the model
  // module's default query, which is 0 as well.
  if (*g_ObjHookObject) return MdlRes_StubZero(g, arg);
  return 0;
}

// Its real form reads the flag word of the hook's (always null) answer, i.e. memory near
// address 0; nothing calls it, and with no hook the answer is 0.
GAME_BODY(Obj_QueryHookTarget, u32, u32 a, u32 b, u32 c) {
  Obj_QueryHook(g, a);
  return 0;
}

GAME_BODY(Obj_ContactCtor, void, Ptr<ObjContact> r) { Vec4_Construct(g, r.at(&ObjContact::point)); }

GAME_BODY(Obj_ContactQuery, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return 1; }

GAME_BODY(Obj_AlwaysOne, s32, u32 a, u32 b, u32 c) { return 1; }

// Four identical copies in the game image.
GAME_BODY_AS(Obj_MaskMatch, mask_match);
GAME_BODY_AS(Obj_MaskMatchB, mask_match);
GAME_BODY_AS(Obj_MaskMatchC, mask_match);
GAME_BODY_AS(Obj_MaskMatchD, mask_match);
