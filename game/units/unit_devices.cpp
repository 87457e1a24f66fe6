// Unit devices: start and stop with the looping sound, the pulse device (with its partner link
// and the bursts after firing), the cycle device, the device level byte and the HUD's gauge.
#include "game/engine/config/config.h"
#include "game/replay/replay.h"
#include "game/units/focus_entity.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_model.h"

namespace {

constexpr u32 kDeviceLoopSound = 0x02000007;
constexpr u32 kLevelLeavesZeroSound = 0x02000006;
constexpr u32 kLevelLeavesFullSound = 0x02000008;
constexpr u32 kReplayDeviceStart = 15;
constexpr s16 kVisibleEventFrame = 8;  // the frame of a visible phase that records event 15
constexpr s16 kPulseClass = 173;
constexpr s16 kSpecialPulseClass = 215;
constexpr s16 kCycleClass = 229;
constexpr s32 kSpecialPulseRow = 8;
constexpr s32 kLevelOffsets = 4;  // the configured level offset picks one of four rows
constexpr s32 kDeviceLevelStep = 4;

// The device counters count toward lengths from data: they stop at the s16 limit rather than
// wrap around.
s16 count_up(s16 v) { return v == 0x7fff ? v : static_cast<s16>(v + 1); }

s8 unit_devices_mission_index() { return g_MissionWork->mission_index; }
s16 unit_devices_class_of(RecordP r) { return r->class_record->class_id; }

// The configured level offset as a row offset 0..3 (the byte is data of the configuration).
s32 level_row(Game g) {
  const s32 d = Config_GetByte329(g, g_Config.ptr());
  return d < 0 ? 0 : (d >= kLevelOffsets ? kLevelOffsets - 1 : d);
}

void play_device_sound(Game g, u32 id, UnitP o) {
  Replay_PlaySound(g, id, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
}

void set_active(UnitP o) {
  o->unit_flags |= UNITF_OUT_OF_PLAY;
  o->unit_flags |= UNITF_RULE_400000;
}
void clear_active(UnitP o) {
  o->unit_flags &= ~UNITF_OUT_OF_PLAY;
  o->unit_flags &= ~UNITF_RULE_400000;
}

// The gauge level of an inactive device rises to the maximum and falls back to 0.
void step_level(Ptr<DeviceState> s, s32 max_level) {
  if (s->rising == 1) {
    s->level = static_cast<s8>(s->level + 1);
    if (s->level >= max_level) {
      s->level = static_cast<s8>(max_level);
      s->rising = 0;
    }
  } else {
    s->level = static_cast<s8>(s->level - 1);
    if (s->level <= 0) {
      s->level = 0;
      s->rising = 1;
    }
  }
}

}  // namespace

GAME_BODY(Unit_StartDevice, void, UnitP o, RecordP r) {
  *g_DeviceEventLatch = 1;
  Replay_RecordEvent(g, as_object(o), kReplayDeviceStart, 0, 0);
  if (r->sound_handle == -1) {
    r->sound_handle = Replay_PlaySound(g, kDeviceLoopSound, o.at(&CombatUnit::pos), Vec4P{}, Vec4P{}, -1, 0.0f, 0.0f);
  }
  set_active(o);
  r->flags |= RECF_DEVICE;
}

GAME_BODY(Unit_StopDevice, void, UnitP o, RecordP r) {
  clear_active(o);
  r->flags &= ~RECF_DEVICE;
  Replay_StopSound(g, r->sound_handle);
  r->sound_handle = -1;
}

GAME_BODY(Unit_PulseDevice, void, UnitP o, RecordP r, Ptr<DeviceState> s, Ptr<DevicePulseRow> row) {
  if (!(r->event_flags & EVF_DEVICE_ENABLED)) {
    // Idle: units are staggered over the odd phases 1, 3, 5, 7 by their slot.
    Unit_StopDevice(g, o, r);
    s->counter = 0;
    s->level = kDeviceIdleLevel;
    s->phase = static_cast<s8>((2 * o->entity_slot) % 8 + 1);
    return;
  }
  s->counter = count_up(s->counter);
  // The phase number is taken modulo 16: a phase byte from a damaged record still names a row
  // entry.
  if (s->counter > row->durations[s->phase & (kDevicePhases - 1)]) {
    s->counter = 0;
    s->phase = static_cast<s8>(s->phase + 1);
    if (s->phase >= kDevicePhases) s->phase = 0;
    if ((s->phase & 1) == 0) {
      Unit_StartDevice(g, o, r);
    } else {
      s->rising = 1;
      s->level = 0;
    }
  }
  if (s->phase & 1) {
    // Visible: in play, the level moving.
    clear_active(o);
    if (s->counter == kVisibleEventFrame) {
      *g_DeviceEventLatch = 1;
      Replay_RecordEvent(g, as_object(o), kReplayDeviceStart, 0, 0);
    }
    step_level(s, row->max_level);
  }
}

GAME_BODY(Unit_PulseDeviceLinked, void, UnitP o, RecordP r, Ptr<DeviceState> s, Ptr<DevicePulseRow> row) {
  const s32 p = Entity_FocusPairSecondOf(g, o->entity_slot);
  const bool alone = p == kNoSlot || p < 0 || p >= kEntitySlots || !g_EntitySlots[p]->object ||
                     (g_EntitySlots[p]->object->unit_flags & UNITF_DOWN);
  if (!alone) {
    s->level = kDeviceIdleLevel;
    Unit_StopDevice(g, o, r);
    return;
  }
  if (s->sub_counter != 0) {
    // Out of play for the burst after the unit fired; a burst length of 0 or below ends at once.
    Unit_StopDevice(g, o, r);
    s->sub_counter = count_up(s->sub_counter);
    s->level = kDeviceIdleLevel;
    if (s->sub_counter >= row->burst_length) {
      s->sub_counter = 0;
      Unit_StartDevice(g, o, r);
    }
    return;
  }
  Unit_PulseDevice(g, o, r, s, row);
}

GAME_BODY(Unit_UpdatePulseDevice, void, UnitP o, RecordP r) {
  Ptr<DevicePulseRow> table = *g_DevicePulseTable;
  if (!table) return;
  Ptr<DeviceState> s = r->pose.at(&UnitPoseBlock::pulse);
  const s16 id = unit_devices_class_of(r);
  if (id == kPulseClass) {
    const s32 b = unit_devices_mission_index() == 9 ? 4 : 0;
    Unit_PulseDeviceLinked(g, o, r, s, table + (b + level_row(g)));
  } else if (id == kSpecialPulseClass) {
    Unit_PulseDevice(g, o, r, s, table + kSpecialPulseRow);
  }
  Replay_UpdateSound(g, r->sound_handle, o.at(&CombatUnit::pos), 0, 0, 0, 0, k_DeviceSoundParam);
}

GAME_BODY(Unit_UpdateCycleDevice, void, UnitP o, RecordP r) {
  Ptr<DeviceCycleRow> table = *g_DeviceCycleTable;
  if (!table) return;
  Ptr<DeviceState> s = r->pose.at(&UnitPoseBlock::cycle);
  Ptr<DeviceCycleRow> row = table + level_row(g);
  if (!(r->event_flags & EVF_DEVICE_ENABLED)) {
    Unit_StopDevice(g, o, r);
    s->counter = 0;
    s->level = kDeviceIdleLevel;
    s->rising = 0;
    s->sub_counter = 0;
    o->unit_flags &= ~UNITF_CLASS_1000000;
    o->unit_flags &= ~UNITF_CLASS_2000000;
    return;
  }
  // The restart period; 0 or below restarts on every frame.
  s->counter = count_up(s->counter);
  if (s->counter >= row->period) {
    s->counter = 0;
    Unit_StopDevice(g, o, r);
  }
  if (s->counter == 0) Unit_StartDevice(g, o, r);

  if (!(Config_GetWord338(g, g_Config.ptr()) & 0x4)) return;
  s->sub_counter = count_up(s->sub_counter);
  if (s->phase != 0) {
    clear_active(o);
    if (s->sub_counter >= row->visible_length) {
      s->phase = 0;
      s->sub_counter = 0;
      set_active(o);
    }
    if (row->visible_flag_a) o->unit_flags |= UNITF_CLASS_1000000;
    if (row->visible_flag_b) o->unit_flags |= UNITF_CLASS_2000000;
    step_level(s, row->max_level);
  } else {
    set_active(o);
    if (s->sub_counter >= row->hidden_length) {
      s->phase = 1;
      s->sub_counter = 0;
      clear_active(o);
    }
  }
}

GAME_BODY(Unit_IsDeviceUnit, s32, UnitP o, RecordP r) {
  const s16 id = unit_devices_class_of(r);
  switch (unit_devices_mission_index()) {
    case 8: return id == kPulseClass ? 1 : 0;
    case 9: return id == kPulseClass || id == kSpecialPulseClass ? 1 : 0;
    case 3:
    case 16: return id == kCycleClass ? 1 : 0;
    default: return 0;
  }
}

GAME_BODY(Unit_IsDeviceRunning, s32, UnitP o, RecordP r) { return o && r && (r->flags & RECF_DEVICE) ? 1 : 0; }

GAME_BODY(Unit_UpdateDeviceLevel, void, UnitP o, RecordP r) {
  if (!Unit_IsDeviceUnit(g, o, r)) return;
  const s32 old = *unit_device_level(o);
  s32 level;
  if (Unit_IsDeviceRunning(g, o, r)) {
    level = old >= 255 - (kDeviceLevelStep - 1) ? 255 : old + kDeviceLevelStep;
  } else {
    level = old < kDeviceLevelStep ? 0 : old - kDeviceLevelStep;
  }
  *unit_device_level(o) = static_cast<u8>(level);
  if (old == 0 && level != 0) play_device_sound(g, kLevelLeavesZeroSound, o);
  if (old == 255 && level != 255) play_device_sound(g, kLevelLeavesFullSound, o);
}

GAME_BODY(Unit_ShieldByMarkedDevice, void, UnitP o, RecordP r) {
  const s8 mission = unit_devices_mission_index();
  const s16 id = unit_devices_class_of(r);
  const bool escort =
      (mission == 3 && (id == 147 || id == 181 || id == 15 || id == 14)) || (mission == 16 && id == 147);
  if (!escort) return;
  const s32 m = Entity_FocusMarkSlot(g);
  // Without a marked slot (255) there is no device to follow.
  const bool running =
      m >= 0 && m < kEntitySlots && Unit_IsDeviceRunning(g, g_EntitySlots[m]->object, g_EntitySlots[m]->record);
  if (running) {
    set_active(o);
  } else {
    clear_active(o);
  }
}

GAME_BODY(Entity_GetGaugeRatio, f32, UnitP o) {
  const s32 slot = o->entity_slot;
  const s8 mission = unit_devices_mission_index();
  if (slot < 0 || slot >= kEntitySlots) return k_GaugeFull;
  RecordP r = g_EntitySlots[slot]->record;
  u32 gauge_offset = 0;
  if ((mission == 3 || mission == 16) && Entity_FocusMarkSlot(g) == slot) gauge_offset = 239;
  if ((mission == 8 || mission == 9) && (Entity_FocusIsPairFirst(g, slot) || Entity_FocusIsSpecialSlot(g, slot)))
    gauge_offset = 231;
  if (gauge_offset == 0 || !r) return k_GaugeFull;
  f32 ratio = static_cast<f32>(r->pose.load<s8>(gauge_offset)) / k_GaugeDivisor;
  if (ratio < 0.0f) ratio = 0.0f;
  if (ratio > k_GaugeFull) ratio = k_GaugeFull;
  return ratio;
}
