// The effect placement director and the map-to-world scale.
#include "game/effects/placement.h"

#include <algorithm>

#include "game/effects/effect_kinds.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr u32 kStoreStates = 32;  // the entry states within the passive store

Ptr<FxPlacementWork> placement_work_of(ObjectP o) {
  return Ptr<FxPlacementWork>(o.addr() + offsetof(GameObject, work));
}

// A map point in the world: (S(x), S(y), S(−z), 0) plus the map offset, read at each use.
Vec4 map_to_world(Game g, const f32 (&p)[3]) {
  const Vec4 off = *g_FocusFarPoint;
  return Vec4{Fx_ScaleByConst(g, p[0]) + off.x, Fx_ScaleByConst(g, p[1]) + off.y, Fx_ScaleByConst(g, -p[2]) + off.z,
              0.0f + off.w};
}

// A table's count; past the 256 slots and state bytes the rest of the table is not placed.
s32 entry_count(s32 count) { return std::min(count, kFxPlacementMax); }

s32 time_frame(u16 t) { return static_cast<s32>(static_cast<f32>(t) * k_FxPlacementTimeUnit); }

// Whether the player lies within radius of the map point; c is room for the world point. Without
// a player object there is no position to test, and the condition does not hold.
bool player_within(Game g, Vec4P c, const f32 (&centre)[3], f32 radius) {
  const ObjectP player = *g_PlayerTransform;
  if (!player) return false;
  *c = map_to_world(g, centre);
  return Ai_IsWithinRange(g, player.at(&GameObject::pos), c, radius) != 0;
}

}  // namespace

GAME_BODY(Fx_ScaleByConst, f32, f32 value) { return value * k_FxMapScale; }

GAME_BODY(Fx_PlacementSpawn, void, Ptr<u8> state, FxPlacementEntryP e, s32 index) {
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = map_to_world(g, e->pos);
  const Vec4P d = f.alloc<Vec4>();
  *d = Vec4{e->dir[0], e->dir[1], e->dir[2], 0.0f};
  const Ptr<f32> params = f.alloc<f32>(4);
  params[0] = e->size;
  params[1] = e->param2;
  params[2] = static_cast<f32>(e->param3);
  params[3] = static_cast<f32>(static_cast<s32>(static_cast<f32>(e->param4) * k_FxPlacementParam4));
  // A negative code keeps its low four bits, a kind like any other.
  const s32 kind = e->kind_code & (kFxKinds - 1);
  Fx_SlotCreate(g, ObjectP{}, index, kind, p, d, params);
  *state = kPlacementRunning;
}

GAME_BODY(Fx_PlacementHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxPlacementWork> w = placement_work_of(o);
  switch (msg) {
    case MSG_CREATE: {
      Obj_SetSubtype(g, o, kFxSlotSubtype);
      Obj_SetModelKind(g, o, 0);
      const Ptr<FxPlacementTable> table(Res_GetByName(g, k_FxPlacementTableName));
      if (!table) {
        Obj_SetState(g, o, OBJ_DYING);
        return;
      }
      // Without room in the object pool there is no store for the entry states: the director
      // removes itself, as without a table, rather than keep its states at address 32.
      const ObjectP store = Obj_CreatePassive(g, o);
      if (!store) {
        game_note_once("Fx_PlacementHandler store", "the effect placement director has no room for its entry states");
        Obj_SetState(g, o, OBJ_DYING);
        return;
      }
      w->store = store.addr();
      w->states = store.addr() + kStoreStates;
      w->count = static_cast<u16>(table->count);
      w->entries = table.addr() + sizeof(FxPlacementTable);
      Fx_SlotInitAll(g);
      const Ptr<u8> states(w->states);
      for (s32 i = 0, n = entry_count(table->count); i < n; ++i) states[i] = kPlacementWaiting;
      return;
    }
    case MSG_UPDATE: {
      Obj_RequestPostUpdate(g, o);
      const s32 n = entry_count(static_cast<s16>(w->count));
      const Ptr<u8> states(w->states);
      const FxPlacementEntryP entries(w->entries);
      const s32 counter = static_cast<s32>(g_MissionWork->frame_counter);
      GuestFrame f(g);
      const Vec4P centre = f.alloc<Vec4>();
      for (s32 i = 0; i < n; ++i) {
        const FxPlacementEntryP e = entries + i;
        if (states[i] != kPlacementWaiting) continue;
        if (((e->start_flags & kPlacementByTime) && time_frame(e->start_time) == counter - 1) ||
            ((e->start_flags & kPlacementByProximity) && player_within(g, centre, e->start_centre, e->start_radius)))
          Fx_PlacementSpawn(g, states + i, e, i);
      }
      for (s32 i = 0; i < n; ++i) {
        const FxPlacementEntryP e = entries + i;
        if (states[i] != kPlacementRunning) continue;
        if (((e->stop_flags & kPlacementByTime) && time_frame(e->stop_time) == counter) ||
            ((e->stop_flags & kPlacementByProximity) && player_within(g, centre, e->stop_centre, e->stop_radius))) {
          Fx_SlotRelease(g, i, 0, 0);
          states[i] = kPlacementDone;
        }
      }
      return;
    }
    case MSG_DESTROY:
      // Running effects stay in the world and in their slots.
      if (w->store) Obj_DestroyPassive(g, ObjectP(w->store));
      return;
    case MSG_POST_UPDATE: Fx_PlacementPostUpdate(g); return;
    default: return;
  }
}

GAME_BODY(Fx_PlacementPostUpdate, void) {}
