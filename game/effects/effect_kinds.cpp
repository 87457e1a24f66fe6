// The effect kinds and the slot registry.
#include "game/effects/effect_kinds.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"

namespace {

// Sends create, set-state and release calls through a table of kind procedures, each with its
// arguments packed into a request block on a guest frame. The slot calls build on that: they
// resolve the slot's handle, pass on its stored kind byte, and change the registry only once the
// request has succeeded. Fx_KindProc answers the three codes, spawning a glow object for four of
// the kinds and a library effect for the others.
constexpr u16 kOwnerSubtypeNoSlot = 5;  // a glow owned by such an object gets subtype 0

// Slot numbers come from placement records and link bytes; ones outside the registry are
// ignored rather than reaching past its arrays.
bool valid_slot(s32 slot) { return slot >= 0 && slot < kFxSlots; }
bool valid_kind(s32 kind) { return kind >= 0 && kind < kFxKinds; }

ObjectP slot_object(Game g, s32 slot) { return Obj_FromHandle(g, g_ObjectTable.ptr(), *g_FxSlotHandles[slot]); }

void free_slot(s32 slot) {
  *g_FxSlotHandles[slot] = 0;
  *g_FxSlotState[slot] = kFxSlotFree;
  *g_FxSlotKind[slot] = kFxSlotFree;
}

// Calls the kind's procedure through its table word.
u32 kind_call(Game g, ObjectP o, s32 kind, s32 code, FxKindRequestP r) {
  return call_guest<FxKindProcSig>(g, *g_FxKindProcs[kind], o, kind, code, r);
}

// Glow variants of kinds 0, 5, 11 and 14; -1 for library kinds.
s32 glow_variant(s32 kind) {
  switch (kind) {
    case 0: return 0;
    case 5: return 1;
    case 11: return 2;
    case 14: return 3;
    default: return -1;
  }
}

}  // namespace

GAME_BODY(Fx_SlotInitAll, void) {
  for (s32 i = 0; i < kFxSlots; ++i) free_slot(i);
}

GAME_BODY(Fx_SlotGetObject, ObjectP, s32 slot) {
  if (!valid_slot(slot)) return ObjectP{};
  return slot_object(g, slot);
}

GAME_BODY(Fx_SlotCreate, void, ObjectP owner, s32 slot, s32 kind, Ptr<Vec4> position, Ptr<Vec4> direction,
          Ptr<f32> params) {
  // An occupied slot is left as it is. Occupied means that the handle still resolves to an object,
  // so a slot whose handle no longer resolves can be filled again without a release.
  if (!valid_slot(slot) || slot_object(g, slot) || !position) return;
  const ObjectP o = Fx_CreateByKind(g, owner, kind, position, direction, params);
  if (!o) return;
  *g_FxSlotHandles[slot] = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  *g_FxSlotState[slot] = 0;
  *g_FxSlotKind[slot] = static_cast<u8>(kind);
  // This must follow the creation: it replaces the subtype Fx_KindProc chose, both a library
  // effect's number-based one and a glow's 0.
  o->subtype = kFxSlotSubtype;
}

GAME_BODY(Fx_SlotSetState, u32, s32 slot, s32 state, u32 param) {
  if (!valid_slot(slot)) return 0;
  const ObjectP o = slot_object(g, slot);
  if (!o) return 0;
  const u32 answer = Fx_KindSetState(g, o, *g_FxSlotKind[slot], state, param);
  // A refused change keeps the previous state byte; an accepted one stores just the low 8 bits of
  // the state.
  if (answer == 1) *g_FxSlotState[slot] = static_cast<u8>(state);
  return answer;
}

GAME_BODY(Fx_SlotRelease, u32, s32 slot, s32 mode, u32 param) {
  if (!valid_slot(slot)) return 0;
  const ObjectP o = slot_object(g, slot);
  if (!o) return 0;
  const u32 answer = Fx_KindRelease(g, o, *g_FxSlotKind[slot], mode, param);
  // The slot is freed only on an accepted release. Fx_KindProc refuses a non-zero mode, and the
  // slot then keeps its object and kind.
  if (answer == 1) free_slot(slot);
  return answer;
}

GAME_BODY(Fx_CreateByKind, ObjectP, ObjectP owner, s32 kind, Ptr<Vec4> position, Ptr<Vec4> direction, Ptr<f32> params) {
  // A kind outside the table (a link-record byte) has no procedure: nothing is created.
  if (!valid_kind(kind)) return ObjectP{};
  GuestFrame f(g);
  const FxKindRequestP r = f.alloc<FxKindRequest>();
  *r = FxKindRequest{owner.addr(), position.addr(), direction.addr(), params.addr()};
  // word0 carries the owner in and the created object out, so it is read back while the frame
  // still holds the request. A glow whose spawn failed still answers 1, and the caller then gets
  // the null address from word0.
  if (kind_call(g, ObjectP{}, kind, kFxKindCreate, r) != 1) return ObjectP{};
  return ObjectP(r->word0);
}

GAME_BODY(Fx_KindSetState, u32, ObjectP o, s32 kind, s32 state, u32 param) {
  if (!valid_kind(kind)) return 0;
  GuestFrame f(g);
  const FxKindRequestP r = f.alloc<FxKindRequest>();
  *r = FxKindRequest{static_cast<u32>(state), param, 0, 0};
  return kind_call(g, o, kind, kFxKindSetState, r);
}

GAME_BODY(Fx_KindRelease, u32, ObjectP o, s32 kind, s32 mode, u32 param) {
  if (!valid_kind(kind)) return 0;
  GuestFrame f(g);
  const FxKindRequestP r = f.alloc<FxKindRequest>();
  *r = FxKindRequest{static_cast<u32>(mode), param, 0, 0};
  return kind_call(g, o, kind, kFxKindRelease, r);
}

GAME_BODY(Fx_KindProc, u32, ObjectP o, s32 kind, s32 code, FxKindRequestP r) {
  if (!r) return 0;
  switch (code) {
    case kFxKindCreate: {
      GuestFrame f(g);
      const Vec4P d = f.alloc<Vec4>();
      if (r->direction)
        Vec4_Normalize(g, d, Vec4P(r->direction));
      else
        *d = Vec4{0.0f, k_FxDefaultDirY, 0.0f, 0.0f};
      // Angles of the direction, measured from +y and around y: (1, 0, 0) gives acos(0) = pi/2 and
      // atan2(1, 0) = pi/2, while (0, 1, 0) gives 0 and 0. Normalizing first keeps y in the range
      // acos accepts. Only library effects use the result.
      const Vec4 rot{::acosf(d->y), ::atan2f(d->x, d->z), 0.0f, 0.0f};
      const Ptr<f32> params(r->params);
      // Both values are read before the kind is looked at, so glow kinds also need a parameter
      // block, although they ignore the second value.
      const f32 size = params[0];
      const f32 second = params[1];
      const Ptr<Vec4> position(r->word1);
      if (const s32 variant = glow_variant(kind); variant >= 0) {
        const FxGlowCreateP rec = f.alloc<FxGlowCreate>();
        *rec = FxGlowCreate{variant, size};
        const ObjectP owner(r->word0);
        const s16 subtype = owner && owner->subtype == kOwnerSubtypeNoSlot ? 0 : kFxSlotSubtype;
        r->word0 = Obj_SpawnClass(g, kGlowClass, subtype, position, Ptr<Vec4>{}, owner, rec.addr()).addr();
        return 1;
      }
      // The low half of the table word is the library number; it selects the subtype here and
      // becomes the animation id below.
      const u16 n = static_cast<u16>(*g_FxKindEffectNums[kind] & 0xFFFF);
      const ObjectP e = Obj_SpawnClass(g, kEffectClass, static_cast<s16>(kEffectSubtypeBase + n), Ptr<Vec4>{},
                                       Ptr<Vec4>{}, ObjectP{}, 0);
      if (!e) return 0;
      Model_SetParamB(g, e, size);
      Model_SetParamA(g, e, second);
      // The spawn got neither position nor owner, so the placement is written here, and position
      // must not be null for a library kind.
      e->pos = *position;
      e->rot2 = rot;
      e->rot.w = size;
      e->anim_id = n;
      r->word0 = e.addr();
      return 1;
    }
    // Accepted without touching the object, which is enough for Fx_SlotSetState to record the new
    // state.
    case kFxKindSetState: return 1;
    case kFxKindRelease:
      if (r->word0 != 0) return 0;
      Obj_SetState(g, o, OBJ_DYING);
      return 1;
    default: return 0;
  }
}

GAME_BODY(Fx_EmptyProc, void, u32) {}
