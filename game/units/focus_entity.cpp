// The focus entity: its message handler with the 31-step schedule, the file's static
// initialiser, and the accessors other unit code uses.
#include "game/units/focus_entity.h"

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/player/player.h"

namespace {

// ---- the platform profiles ----------------------------------------------------------------
// The static initialiser fills the four-point and the five-point profile, x, y and z of each
// point, from the twenty floats of the image at g_FocusProfileFloats. Which float goes to which
// of the 27 components is not known: this table is an assumption. It gives the floats in
// order, leaving 0.0 (which needs no float of the image) where the profiles' use suggests it:
// the z of the inner points, which the height look-up never reads, and the height at each
// profile's first point, where the platform meets the ground. −1 marks such a 0.0.
constexpr s8 kProfileSource[9][3] = {
    {0, -1, 1},  {2, 3, -1},   {4, 5, -1},   {6, 7, 8},                   // four-point profile
    {9, -1, 10}, {11, 12, -1}, {13, 14, -1}, {15, 16, -1}, {17, 18, 19},  // five-point profile
};

FocusP focus() { return *g_FocusEntity; }
FocusP work_of(ObjectP o) { return o.at(&GameObject::work).as<FocusWork>(); }
UnitP player() { return as_unit(*g_PlayerTransform); }
bool focus_entity_multiplayer(Game g) { return Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER; }

// A slot with an active, non-player unit in play.
bool live(Game g, s32 n) { return Entity_IsSlotOutOfPlay(g, n) == 0; }

// The player's position moved along its velocity by k.
Vec4 player_lead(f32 k) {
  const Vec4 p = player()->pos;
  const Vec4 v = player()->velocity;
  return Vec4{p.x + v.x * k, p.y + v.y * k, p.z + v.z * k, p.w + v.w * k};
}

// The player's position moved by k along the velocity normalised over four components (with
// its y cleared first when level is set).
Vec4 player_ahead(Game g, f32 k, bool level) {
  GuestFrame frame(g);
  Vec4P d = frame.alloc<Vec4>();
  *d = player()->velocity;
  if (level) d->y = 0.0f;
  Vec4_Normalize(g, d, d);
  const Vec4 n = *d;
  const Vec4 p = player()->pos;
  return Vec4{p.x + n.x * k, p.y + n.y * k, p.z + n.z * k, p.w + n.w * k};
}

// The data block of a passive object.
template <typename T>
Ptr<T> passive_data(ObjectP passive) {
  return Ptr<T>(passive.addr() + kPassiveData);
}

void focus_entity_create(Game g, ObjectP o) {
  FocusP w = work_of(o);
  const ObjectP a = Obj_CreatePassive(g, o);
  w->table_object_a = a;
  w->target_table = passive_data<u8[256]>(a);
  const ObjectP b = Obj_CreatePassive(g, o);
  w->table_object_b = b;
  w->attacker_counts = passive_data<u8[256]>(b);
  const ObjectP c = Obj_CreatePassive(g, o);
  w->record_object = c;
  w->record = passive_data<FocusRecord>(c);
  // A full object pool leaves the tables nowhere to live: the entity gives up its creation
  // (the accessors then answer their defaults) rather than write through a null object.
  if (!a || !b || !c) {
    for (ObjectP p : {a, b, c})
      if (p) Obj_DestroyPassive(g, p);
    w->table_object_a = w->table_object_b = w->record_object = ObjectP{};
    w->target_table = w->attacker_counts = Ptr<u8[256]>{};
    w->record = Ptr<FocusRecord>{};
    Obj_SetState(g, o, static_cast<u8>(OBJ_DYING));
    return;
  }
  guest_fill(w->target_table, 0, kFocusTableSize);
  guest_fill(w->attacker_counts, 0, kFocusTableSize);
  guest_fill(w->record, 0, sizeof(FocusRecord));
  Obj_SetSubtype(g, o, 0);
  Obj_SetModelKind(g, o, 0);

  w->claim_slot = kNoSlot;
  w->nearest_marked_slot = kNoSlot;
  w->phase = 0;
  w->side1_aircraft = 0;
  Ptr<FocusRecord> r = w->record;
  const Vec4 pos = player()->pos;
  r->lead1 = pos;
  r->lead2 = pos;
  r->lead3 = pos;
  r->ahead = pos;
  r->roam = Vec4{k_FocusFar, 0.0f, k_FocusFar, 0.0f};
  r->roam.y = (Entity_AltitudeFloor(g) + Entity_AltitudeCeiling(g)) / k_FocusRoamDivisor;

  w->token_slot = kNoSlot;
  w->mark_slot = kNoSlot;
  w->key_unit_slot = kNoSlot;
  w->first_count = 0;
  w->second_count = 0;
  w->counter_a = 0;
  w->counter_b = 0;
  for (s32 i = 0; i < kFocusPairs; ++i) w->pairs[i] = FocusPair{kNoSlot, kNoSlot};
  w->special_slot = kNoSlot;
  w->class167_count = 0;
  w->radar_slot = kNoSlot;
  Mission_GetAreaRect(g, r.at(&FocusRecord::area));
  *g_FocusFarPoint = Vec4{k_FocusFar, 0.0f, k_FocusFar, 0.0f};
  *g_FocusEntity = w;
}

void focus_entity_destroy(Game g, ObjectP o) {
  FocusP w = work_of(o);
  Obj_DestroyPassive(g, w->table_object_a);
  Obj_DestroyPassive(g, w->table_object_b);
  Obj_DestroyPassive(g, w->record_object);
  *g_FocusEntity = FocusP{};
}

// Phase 1: the marked unit nearest to the player; equal distances keep the earlier slot, and
// no candidate leaves the field as it was.
void find_nearest_marked(Game g, FocusP w) {
  f32 best = k_FocusFar;
  const s32 end = entity_scan_end();
  for (s32 i = 0; i < end; ++i) {
    if (!live(g, i)) continue;
    UnitP u = g_EntitySlots[i]->object;
    const u32 flags = u->unit_flags;
    if (!(flags & UNITF_AIRBORNE) || (flags & UNITF_SIDE0)) continue;
    if (u->player_distance < best) {
      w->nearest_marked_slot = static_cast<u8>(i);
      best = u->player_distance;
    }
  }
}

// Phase 3: whether live units of placement type 4 stand on both sides (0x4 and 0x2). True
// ends the update.
bool find_mixed_sides(Game g, FocusP w) {
  w->sides_mixed = 0;
  u32 seen = 0;
  const s32 end = entity_scan_end();
  for (s32 i = 2; i < end; ++i) {
    if (!live(g, i)) continue;
    Ptr<EntitySlot> s = g_EntitySlots[i];
    if (s->record->placement->type != 4) continue;
    const u32 flags = s->object->unit_flags;
    if (flags & UNITF_SIDE0) {
      if (seen == UNITF_SIDE1) {
        w->sides_mixed = 1;
      } else if (seen == 0) {
        seen = UNITF_SIDE0;
      }
    }
    if (flags & UNITF_SIDE1) {
      if (seen == UNITF_SIDE0) {
        w->sides_mixed = 1;
      } else if (seen == 0) {
        seen = UNITF_SIDE1;
      }
    }
    if (w->sides_mixed == 1) return true;
  }
  return false;
}

// Phase 4: live aircraft of side 0x2.
void count_side1_aircraft(Game g, FocusP w) {
  w->side1_aircraft = 0;
  const s32 end = entity_scan_end();
  for (s32 i = 2; i < end; ++i) {
    if (!live(g, i)) continue;
    Ptr<EntitySlot> s = g_EntitySlots[i];
    if (s->record->placement->type == PLACE_AIRCRAFT && (s->object->unit_flags & UNITF_SIDE1))
      w->side1_aircraft = static_cast<u8>(w->side1_aircraft + 1);
  }
}

// Phase 8: which slot each counted marked unit attacks, and how many attack each slot.
void build_attack_table(Game g, FocusP w) {
  guest_fill(w->target_table, 0xFF, kFocusTableSize);
  guest_fill(w->attacker_counts, 0, kFocusTableSize);
  const s32 end = entity_scan_end();
  for (s32 i = 2; i < end; ++i) {
    if (!live(g, i)) continue;
    Ptr<EntitySlot> s = g_EntitySlots[i];
    RecordP r = s->record;
    if ((r->flags & RECF_UNCOUNTED) || !(s->object->unit_flags & UNITF_AIRBORNE)) continue;
    if (!Entity_IsHostile(g, s->object, r->target)) continue;
    const u8 t = r->target_slot;
    if (t == kNoSlot) continue;
    w->target_table[i] = t;
    w->attacker_counts[t] = static_cast<u8>(w->attacker_counts[t] + 1);
  }
}

// Phase 10: the point ahead of the player at a fixed horizontal distance, its height held in
// the mission's altitude band.
void place_ahead_point(Game g, FocusP w) {
  Vec4 p = player_ahead(g, k_FocusAheadDistance, true);
  const f32 ceiling = Entity_AltitudeCeiling(g);
  if (ceiling < p.y) p.y = ceiling;
  const f32 floor = Entity_AltitudeFloor(g);
  if (p.y < floor) p.y = floor;
  w->record->ahead = p;
}

// Phase 11: the mission's key unit, looked for while none is known. False ends the update.
bool find_key_unit(Game g, FocusP w) {
  if (w->key_unit_slot != kNoSlot) return false;
  s16 key_class;
  switch (g_MissionWork->mission_index) {
    case 16: key_class = 229; break;
    case 2: key_class = 181; break;
    case 3: key_class = 229; break;
    case 8: key_class = 256; break;
    default: return false;
  }
  const s32 end = entity_scan_end();
  for (s32 i = 2; i < end; ++i) {
    RecordP r = g_EntitySlots[i]->record;
    if (r && r->class_record->class_id == key_class) w->key_unit_slot = static_cast<u8>(i);
  }
  return true;
}

void focus_entity_update(Game g, ObjectP o) {
  FocusP w = work_of(o);
  w->phase = static_cast<s8>(w->phase + 1);
  if (w->phase >= kFocusPhases) w->phase = 0;
  if (focus_entity_multiplayer(g)) return;

  Ptr<FocusRecord> r = w->record;
  switch (w->phase) {
    case 1: find_nearest_marked(g, w); break;
    case 2: {
      const u8 claim = w->claim_slot;
      if (claim != kNoSlot &&
          !(live(g, claim) && (static_cast<u8>(g_EntitySlots[claim]->record->action_flags) & ACTF_CLAIM)))
        w->claim_slot = kNoSlot;
      break;
    }
    case 3:
      if (find_mixed_sides(g, w)) return;
      break;
    case 4: count_side1_aircraft(g, w); break;
    case 5: r->lead1 = player_lead(k_FocusLead1); break;
    case 6: r->lead2 = player_lead(k_FocusLead2); break;
    case 7: r->lead3 = player_lead(k_FocusLead3); break;
    case 8: build_attack_table(g, w); break;
    case 9: w->token_slot = kNoSlot; break;  // the holder must take the token again
    case 10: place_ahead_point(g, w); break;
    case 11:
      if (!find_key_unit(g, w)) return;
      break;
    default: break;
  }

  const u32 frame = g_MissionWork->frame_counter;
  if ((frame & 0x3FF) == 0) w->counter_b = 0;
  if (!focus_entity_multiplayer(g) && (frame & 0xFF) == 0) {
    // A new roam point: two draws of the game's generator every 256 mission frames.
    const f32 margin = k_FocusRoamMargin;
    const AreaRect area = r->area;
    r->roam.x = Rand_FloatRange(g, area.min_x + margin, area.max_x - margin);
    r->roam.z = Rand_FloatRange(g, area.min_z + margin, area.max_z - margin);
  }
}

// The radar slot's unit, while its slot holds it with a record and it has hit points.
UnitP radar_unit(FocusP w) {
  if (!w || w->radar_slot == kNoSlot) return UnitP{};
  Ptr<EntitySlot> s = g_EntitySlots[w->radar_slot];
  if (!s->object || !s->record || s->object->hit_points <= 0) return UnitP{};
  return s->object;
}

// A counter one up, held at the s8 maximum.
void raise(s8& counter) {
  if (counter < 127) counter = static_cast<s8>(counter + 1);
}
// A counter one down, never below 0.
void lower(s8& counter) {
  const s32 n = counter - 1;
  counter = static_cast<s8>(n < 0 ? 0 : n);
}

void add_pair(FocusP w, u8& count, bool first, s32 slot) {
  // The list holds four pairs: a fifth registration is not kept, so that the fields behind
  // the list stay intact.
  const u8 n = count;
  if (n >= kFocusPairs) return;
  FocusPair& p = w->pairs[n];
  (first ? p.first : p.second) = static_cast<u8>(slot);
  count = static_cast<u8>(n + 1);
}

}  // namespace

GAME_BODY(Entity_FocusHandler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: focus_entity_create(g, o); break;
    case MSG_UPDATE: focus_entity_update(g, o); break;
    case MSG_DESTROY: focus_entity_destroy(g, o); break;
    default: break;
  }
}

GAME_BODY(Entity_FocusFileCtor, void) { Entity_FocusFileInit(g, 1, 0xffff); }

GAME_BODY(Entity_FocusFileInit, void, s32 a, s32 b) {
  if (a != 1 || b != 0xffff) return;
  for (s32 point = 0; point < 9; ++point) {
    Ptr<Vec4> v = point < 4 ? g_PlatformProfile4[point] : g_PlatformProfile5[point - 4];
    f32 c[3];
    for (s32 k = 0; k < 3; ++k) {
      const s8 source = kProfileSource[point][k];
      c[k] = source < 0 ? 0.0f : *g_FocusProfileFloats[source];
    }
    *v = Vec4{c[0], c[1], c[2], 0.0f};
  }
}

GAME_BODY(Entity_FocusSetClaimSlot, void, s32 slot) {
  if (FocusP w = focus()) w->claim_slot = static_cast<u8>(slot);
}
GAME_BODY(Entity_FocusClaimSlot, s32) {
  FocusP w = focus();
  return w ? w->claim_slot : kNoSlot;
}
GAME_BODY(Entity_FocusNearestMarkedSlot, s32) {
  FocusP w = focus();
  return w ? w->nearest_marked_slot : kNoSlot;
}
GAME_BODY(Entity_FocusSidesMixed, s32) {
  FocusP w = focus();
  return w ? w->sides_mixed : 0;
}
GAME_BODY(Entity_FocusSideCount, s32) {
  FocusP w = focus();
  return w ? w->side1_aircraft : 0;
}

GAME_BODY(Entity_FocusLeadPoint1, void, Vec4P out) {
  FocusP w = focus();
  *out = w ? w->record->lead1 : player_lead(k_FocusLead1Default);
}
GAME_BODY(Entity_FocusLeadPoint2, void, Vec4P out) {
  FocusP w = focus();
  *out = w ? w->record->lead2 : player_lead(k_FocusLead2Default);
}
GAME_BODY(Entity_FocusLeadPoint3, void, Vec4P out) {
  FocusP w = focus();
  *out = w ? w->record->lead3 : player_lead(k_FocusLead3Default);
}

GAME_BODY(Entity_FocusSetTokenSlot, void, s32 slot) {
  if (FocusP w = focus()) w->token_slot = static_cast<u8>(slot);
}
GAME_BODY(Entity_FocusTokenSlot, s32) {
  FocusP w = focus();
  return w ? w->token_slot : kNoSlot;
}

GAME_BODY(Entity_FocusAheadPoint, void, Vec4P out) {
  FocusP w = focus();
  *out = w ? w->record->ahead : player_ahead(g, k_FocusAheadDefault, false);
}

GAME_BODY(Entity_FocusSetMarkSlot, void, s32 slot) {
  if (FocusP w = focus()) w->mark_slot = static_cast<u8>(slot);
}
GAME_BODY(Entity_FocusMarkSlot, s32) {
  FocusP w = focus();
  return w ? w->mark_slot : kNoSlot;
}
GAME_BODY(Entity_FocusByte31, s32) {
  FocusP w = focus();
  return w ? w->key_unit_slot : kNoSlot;
}

GAME_BODY(Entity_FocusCountAttackers, s32, UnitP o, s32 target_slot) {
  if (!(o->unit_flags & UNITF_AIRBORNE)) return 0;
  FocusP w = focus();
  if (!w) return 0;
  // Both tables have 256 entries: a slot outside them is attacked by nobody and the unit's own
  // entry is read only when its slot is inside.
  if (target_slot < 0 || target_slot >= kFocusTableSize) return 0;
  s32 n = w->attacker_counts[target_slot];
  const s32 own = o->entity_slot;
  if (own >= 0 && own < kFocusTableSize && w->target_table[own] == target_slot) {
    n -= 1;
    if (n < 0) n = 0;
  }
  return n;
}

GAME_BODY(Entity_FocusIsOutsideArea, s32, Vec4P position) {
  FocusP w = focus();
  if (!w) return 0;
  const AreaRect a = w->record->area;
  const Vec4 p = *position;
  if (p.x < a.min_x || a.max_x < p.x || p.z < a.min_z || a.max_z < p.z) return 1;
  return 0;
}

GAME_BODY(Entity_FocusAreaMinX, f32) {
  FocusP w = focus();
  return w ? w->record->area.min_x : 0.0f;
}
GAME_BODY(Entity_FocusAreaMaxX, f32) {
  FocusP w = focus();
  return w ? w->record->area.max_x : k_FocusAreaMaxXDefault.get();
}
GAME_BODY(Entity_FocusAreaMinZ, f32) {
  FocusP w = focus();
  return w ? w->record->area.min_z : 0.0f;
}
GAME_BODY(Entity_FocusAreaMaxZ, f32) {
  FocusP w = focus();
  return w ? w->record->area.max_z : k_FocusAreaMaxZDefault.get();
}
GAME_BODY(Entity_AltitudeFloor, f32) { return g_MissionScript->altitude_band->floor; }
GAME_BODY(Entity_AltitudeCeiling, f32) { return g_MissionScript->altitude_band->ceiling; }

GAME_BODY(Entity_FocusAddPairFirst, void, s32 slot) {
  if (FocusP w = focus()) add_pair(w, w->first_count, true, slot);
}
GAME_BODY(Entity_FocusAddPairSecond, void, s32 slot) {
  if (FocusP w = focus()) add_pair(w, w->second_count, false, slot);
}
GAME_BODY(Entity_FocusPairFirstOf, s32, s32 slot) {
  if (FocusP w = focus()) {
    for (s32 i = 0; i < kFocusPairs; ++i)
      if (w->pairs[i].second == slot) return w->pairs[i].first;
  }
  return kNoSlot;
}
GAME_BODY(Entity_FocusPairSecondOf, s32, s32 slot) {
  if (FocusP w = focus()) {
    for (s32 i = 0; i < kFocusPairs; ++i)
      if (w->pairs[i].first == slot) return w->pairs[i].second;
  }
  return kNoSlot;
}
GAME_BODY(Entity_FocusIsPairFirst, s32, s32 slot) {
  if (FocusP w = focus()) {
    for (s32 i = 0; i < kFocusPairs; ++i)
      if (w->pairs[i].first == slot) return 1;
  }
  return 0;
}

GAME_BODY(Entity_FocusIncCounterA, void) {
  if (FocusP w = focus()) raise(w->counter_a);
}
GAME_BODY(Entity_FocusDecCounterA, void) {
  if (FocusP w = focus()) lower(w->counter_a);
}
GAME_BODY(Entity_FocusCounterA, s32) {
  FocusP w = focus();
  return w ? w->counter_a : 0;
}

GAME_BODY(Entity_FocusSetSpecialSlot, void, s32 slot) {
  FocusP w = focus();
  if (w && slot >= 1 && slot <= kEntitySlots - 1) w->special_slot = static_cast<u8>(slot);
}
GAME_BODY(Entity_FocusIsSpecialSlot, s32, s32 slot) {
  FocusP w = focus();
  return w && w->special_slot == slot ? 1 : 0;
}

GAME_BODY(Entity_FocusIncCounterB, void) {
  if (FocusP w = focus()) raise(w->counter_b);
}
GAME_BODY(Entity_FocusDecCounterB, void) {
  if (FocusP w = focus()) lower(w->counter_b);
}
GAME_BODY(Entity_FocusCounterB, s32) {
  FocusP w = focus();
  return w ? w->counter_b : 0;
}

GAME_BODY(Entity_FocusIncClass167Count, void) {
  if (FocusP w = focus()) raise(w->class167_count);
}
GAME_BODY(Entity_FocusDecClass167Count, void) {
  if (FocusP w = focus()) lower(w->class167_count);
}
GAME_BODY(Entity_FocusByte45, s32) {
  FocusP w = focus();
  return w ? w->class167_count : 0;
}

GAME_BODY(Entity_FocusSetOrientation, void, Vec4P angles) {
  FocusP w = focus();
  if (!w) return;
  const Vec4 a = *angles;
  Mtx_FromEuler(g, w->record.at(&FocusRecord::orientation), a.y, a.x, a.z);
}

GAME_BODY(Entity_FocusRecord, Ptr<FocusRecord>) {
  FocusP w = focus();
  return w ? w->record : Ptr<FocusRecord>{};
}

GAME_BODY(Entity_FocusSetRadarSlot, void, s32 slot) {
  if (FocusP w = focus()) w->radar_slot = static_cast<u8>(slot);
}
GAME_BODY(Entity_FocusSlotEntity, UnitP) { return radar_unit(focus()); }
GAME_BODY(Entity_FocusSlotYaw, f32) {
  const UnitP u = radar_unit(focus());
  return u ? u->rotation.y : 0.0f;
}
