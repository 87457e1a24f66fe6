// Damage and destruction of a unit: the damaged flag, the destruction chain run when the hit
// points are spent (kill credit and unlocks, the mission's sound cues, the destruction effect,
// the mission's event and counter, the flagged-loss tally, the wreck), its script variant,
// deactivation, and the respawn count and timer.
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_library.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr s32 kClass167 = 167;
constexpr u8 kDestroyModeWreck = 255;     // wreck without a model change
constexpr u8 kDestroyModeVanish = 254;    // removed
constexpr u8 kModelRowGroundBound = 133;  // model rows above are ground-bound classes
constexpr u8 kFxFall = 2;
constexpr u8 kFxFallAlt = 3;
constexpr u8 kFxBlast = 4;
constexpr u8 kByte11Down = 2;           // parameter row byte +11 of a type-9 unit left down
constexpr u8 kPlacementFlagBit = 0x80;  // placement byte +2 bit 7
constexpr u8 kNoCounter = 255;
constexpr u32 kWreckNameBytes = 32;  // the formatted wreck names

s32 unit_damage_class_id(RecordP r) { return r->class_record->class_id; }

// The flagged-loss tally counts units of side 0x2 whose placement carries bit 7 of byte +2.
void count_flagged_loss(UnitP o, RecordP r) {
  if ((o->unit_flags & UNITF_SIDE1) && (r->placement->side & kPlacementFlagBit)) g_MissionWork->target_tally += 1;
}

// The destruction effect block of a unit destroyed by damage (not for placement type 9).
DestroyFxBlock destroy_effect(UnitP o, RecordP r) {
  const u32 flags = o->unit_flags;
  const bool airborne = flags & UNITF_AIRBORNE;
  const f32 height = o->pos.y;
  const Ptr<UnitClassRecord> c = r->class_record;
  DestroyFxBlock fx{};
  if (*g_DestroyFxTable) {
    const u8 m = c->model_row;
    if (m > kModelRowGroundBound) {
      fx.kind = kFxBlast;
      fx.speed = 0.0f;
      fx.size = k_UnitBlastSize;
      return fx;
    }
    const DestroyFxEntry e = *(*g_DestroyFxEntries + m);
    fx.kind = static_cast<u8>(2 * e.a + e.b + 2);
    fx.speed = r->speed;
    fx.size = static_cast<f32>(e.size);
    if (fx.kind == kFxFall || fx.kind == kFxFallAlt) {
      // Only an aircraft still above the threshold falls.
      if (!airborne || height < k_UnitFallHeight) fx.kind = kFxBlast;
    }
    return fx;
  }
  if (!airborne || r->placement->type != PLACE_AIRCRAFT || !(height > k_UnitFallHeight)) {
    fx.kind = kFxBlast;
    fx.speed = 0.0f;
    fx.size = k_UnitBlastSize;
    return fx;
  }
  fx.kind = kFxFall;
  fx.speed = r->speed;
  fx.size = 2.0f * (static_cast<f32>(c->size) / k_UnitFallSizeDivisor + k_UnitFallSizeAddend);
  return fx;
}

// Restarts the unit's model as its wreck, named from its MODEL.PRM name by the image's formats.
void select_wreck_model(Game g, UnitP o, RecordP r) {
  GuestFrame frame(g);
  const Ptr<char> model = model_row_name(frame, r->class_record->model_row);
  const Ptr<char> letter = frame.alloc<char>(2);
  const Ptr<char> first = frame.alloc<char>(kWreckNameBytes);
  const Ptr<char> second = frame.alloc<char>(kWreckNameBytes);
  letter[0] = 'A';
  letter[1] = '\0';
  libc::snprintf(g, first, kWreckNameBytes, k_UnitWreckModelFormat, model, letter, 1);
  libc::snprintf(g, second, kWreckNameBytes, k_UnitWreckTextureFormat, model, 1);
  Model_RestartAnim(g, as_object(o), first, second);
}

}  // namespace

GAME_BODY(Entity_ApplyDamage, void, UnitP o, RecordP r) {
  if (Entity_IsOutOfPlay(g, o, r)) return;
  const s32 half = r->param_row->base_hit_points / 2;  // truncated toward zero
  if (half >= o->hit_points) o->unit_flags |= UNITF_DAMAGED;
  if (o->hit_points > 0) return;
  o->hit_points = 0;

  if ((o->unit_flags & (UNITF_SIDE1 | UNITF_SIDE2)) && (r->flags & RECF_PLAYER_DAMAGE)) {
    Entity_CreditPlayerKill(g, o, r);
    Entity_NotifyPlayerKill(g, g_PlayerAircraft.ptr());
  }
  Entity_PlayDestroyCue(g, o, r, 0);
  if (unit_damage_class_id(r) == kClass167) Entity_FocusDecClass167Count(g);

  if (r->placement->type == 9) {
    if (r->param_row->byte11 == kByte11Down) o->unit_flags |= UNITF_DOWN;
  } else {
    // The effect reads its block while it is created, from the creator's stack.
    GuestFrame frame(g);
    const Ptr<DestroyFxBlock> block = frame.alloc<DestroyFxBlock>();
    *block = destroy_effect(o, r);
    Obj_SpawnClass(g, kDestroyFxClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, as_object(o), block.addr());
  }

  Mission_RaiseEvent(g, o->entity_slot);
  const u8 counter = r->placement->counter_index;
  if (counter != kNoCounter) MScript_OpAddCounter(g, counter, 1);
  count_flagged_loss(o, r);
  Entity_BeginDestruction(g, o, r);
}

GAME_BODY(Entity_CheckDestroyed, void, UnitP o, RecordP r) {
  if (Entity_IsOutOfPlay(g, o, r)) return;
  if (o->hit_points > 0) return;
  o->hit_points = 0;
  Mission_RaiseEvent(g, o->entity_slot);
  const u8 counter = r->placement->counter_index;
  if (counter != kNoCounter) {
    // Counter k is the s16 at +24 + 2k of the work block. An index the placement gives past its
    // counters would write into the meters, the table pointers and the slot table behind them:
    // it counts nothing (as the script's own counter operations refuse it).
    if (counter < kMissionCounters) {
      const Ptr<s16> c = g_MissionWork.ptr().at<s16>(offsetof(MissionWork, counters) + 2u * counter);
      *c = static_cast<s16>(*c + 1);
      Mission_RunTriggers(g, g_MissionWork.ptr(), g_MissionScript.ptr());
    } else {
      game_note_once("Entity_CheckDestroyed counter", "a placement names mission counter %u of %d: not counted",
                     counter, kMissionCounters);
    }
  }
  count_flagged_loss(o, r);
  r->respawns = 0;
  r->respawn_delay = 0;
  Entity_BeginDestruction(g, o, r);
  Entity_PlayDestroyCue(g, o, r, 1);
}

GAME_BODY(Entity_DeactivateSlot, void, s32 n) {
  // Slot numbers past the table (255 among them) name no unit.
  if (n < 0 || n >= kEntitySlots) return;
  const UnitP o = g_EntitySlots[n]->object;
  const RecordP r = g_EntitySlots[n]->record;
  if (Entity_IsOutOfPlay(g, o, r)) return;
  o->hit_points = 0;
  r->respawns = 0;
  r->respawn_delay = 0;
  r->state = REC_REMOVED;
  o->unit_flags |= UNITF_OUT_OF_PLAY | UNITF_DOWN;
}

GAME_BODY(Entity_BeginDestruction, void, UnitP o, RecordP r) {
  const u8 mode = r->class_record->destruction_mode;
  if (mode == kDestroyModeWreck) {
    r->state = REC_DESTROYED;
    o->unit_flags |= UNITF_OUT_OF_PLAY;
    if (r->placement->type == 9 && r->param_row->byte11 == kByte11Down) o->unit_flags |= UNITF_DOWN;
  } else if (mode == kDestroyModeVanish) {
    r->state = REC_REMOVED;
    o->unit_flags |= UNITF_OUT_OF_PLAY | UNITF_DOWN;
  } else {
    r->state = REC_DESTROYED;
    o->unit_flags |= UNITF_OUT_OF_PLAY;
    select_wreck_model(g, o, r);
  }
  o->unit_flags |= UNITF_DESTROYED;
}

GAME_BODY(Entity_CreditPlayerKill, void, UnitP o, RecordP r) {
  constexpr s32 kAircraftIds = 40;  // model rows 0..39 unlock aircraft ids 80 + row
  constexpr s32 kSkipFirst = 24, kSkipLast = 30;
  constexpr s32 kAircraftUnlockBase = 80;
  constexpr s32 kAllAircraftUnlock = 40;
  constexpr s32 kOffsetUnlockBase = 160;
  Entity_AddKillValue(g, g_Config.ptr(), o->kill_value);
  const Ptr<MissionPlacement> p = r->placement;
  if (p->unlock_on_kill) {
    const s32 c = r->class_record->model_row;
    if (c >= kAircraftIds || (c >= kSkipFirst && c <= kSkipLast)) return;
    Config_QueueUnlock(g, g_Config.ptr(), static_cast<s16>(kAircraftUnlockBase + c));
    bool missing = false;
    for (s32 f = 1; f < kAircraftIds && !missing; ++f) {
      if ((f >= kSkipFirst && f <= kSkipLast) || f == c) continue;
      if (!Config_TestUnlockId(g, g_Config.ptr(), kAircraftUnlockBase + f)) missing = true;
    }
    if (!missing) Config_QueueUnlock(g, g_Config.ptr(), kAllAircraftUnlock);
  }
  if (p->unlock_offset >= 0)
    Config_QueueUnlock(g, g_Config.ptr(), static_cast<s16>(kOffsetUnlockBase + p->unlock_offset));
  Entity_MarkPlayerKill(g, o);
}

GAME_BODY(Entity_PlayDestroyCue, void, UnitP o, RecordP r, s32 script) {
  const s32 mission = g_MissionWork->mission_index;
  const s32 c = unit_damage_class_id(r);
  u32 sound = 0;
  if (mission == 19 && c == 186) {
    const s32 view = Config_GetByte322(g, g_Config.ptr());
    sound = view == 1 ? 0x30000074 : (view == 2 ? 0x30000075 : 0x30000073);
  } else if (mission == 23 && c == 162) {
    sound = 0x3000002b;
  } else if (mission == 28 && c == 183) {
    sound = 0x06000006;
  } else if (mission == 7 && c == 97 && script == 1) {
    sound = 0x3000002b;
  } else {
    return;
  }
  Replay_PlaySound(g, sound, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
}

GAME_BODY(Entity_InitRespawn, void, UnitP o, RecordP r) {
  constexpr u8 kUnlimited = 255;
  const u8 code = r->placement->activation & 0x70;
  r->respawns = code <= 0x30 ? static_cast<u8>(code >> 4) : kUnlimited;
  for (u8& b : r->respawn_bytes) b = 0xFF;
}

GAME_BODY(Entity_TickRespawn, s32, UnitP o, RecordP r) {
  constexpr u8 kUnlimited = 255;
  const u8 left = r->respawns;
  if (left == 0) return 0;
  if (r->respawn_delay != 0) {
    r->respawn_delay = static_cast<s16>(r->respawn_delay - 1);
    return 2;
  }
  if (left != kUnlimited) r->respawns = static_cast<u8>(left - 1);
  o->unit_flags &= ~UNITF_DOWN;
  return 1;
}
