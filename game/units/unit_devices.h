// Unit devices: in four missions some units carry a device that takes them out of play for
// timed phases (unit flags 0x100000 and 0x400000 while it is active), with a looping sound
// while it runs, a level that rises and falls while it is inactive (the HUD's gauge) and replay
// events at the changes. Two per-mission timing tables drive them:
//
//   mission index 8:     class 173       the pulse device, g_DevicePulseTable
//   mission index 9:     classes 173, 215
//   mission index 3, 16: class 229       the cycle device, g_DeviceCycleTable
//
// Escort units of missions 3 and 16 borrow the running state of the device unit that the focus
// entity marks.
//
//   unit_devices.cpp  start and stop, the two devices, the device level, the gauge
#pragma once
#include "game/units/entity.h"

// A row of the pulse table: 36 bytes.
struct GUEST_RECORD DevicePulseRow {
  s16 durations[16];  // +0  phase durations in frames, by phase number
  s16 burst_length;   // +32 frames out of play after the unit fires
  u8 max_level;       // +34
  u8 _35;
};
GUEST_LAYOUT(DevicePulseRow, 36, (durations, 0), (burst_length, 32), (max_level, 34));
inline constexpr s32 kDevicePhases = 16;

// A row of the cycle table: 12 bytes.
struct GUEST_RECORD DeviceCycleRow {
  s16 period;          // +0 restart period in frames
  s16 visible_length;  // +2
  s16 hidden_length;   // +4
  u8 visible_flag_a;   // +6 non-zero: unit flag 0x1000000 while visible
  u8 visible_flag_b;   // +7 non-zero: unit flag 0x2000000 while visible
  u8 max_level;        // +8
  u8 _9[3];
};
GUEST_LAYOUT(DeviceCycleRow, 12, (period, 0), (visible_length, 2), (hidden_length, 4), (visible_flag_a, 6),
             (visible_flag_b, 7), (max_level, 8));

// Both tables: the address of a mission resource past its 4-byte header, 0 without one.
GUEST_VAR(0x08a9edf4, Ptr<DevicePulseRow>, g_DevicePulseTable);
GUEST_VAR(0x08a9edf0, Ptr<DeviceCycleRow>, g_DeviceCycleTable);
// Set to 1 whenever a device start is recorded (the replay's playback sets it too).
GUEST_VAR(0x08a7bf20, u32, g_DeviceEventLatch);

inline constexpr u32 UNITF_DEVICE_ACTIVE = UNITF_OUT_OF_PLAY | UNITF_RULE_400000;
// Event flag (UnitRecord +212): the mission has enabled the device.
inline constexpr u32 EVF_DEVICE_ENABLED = 0x20000;
inline constexpr s8 kDeviceIdleLevel = 100;

// Image constants.
IMAGE_CONST(0x08a46220, f32, k_GaugeDivisor);      // the gauge byte to a ratio
IMAGE_CONST(0x08a46224, f32, k_GaugeFull);         // the full gauge, and the ratio's ceiling
IMAGE_CONST(0x08a462c4, f32, k_DeviceSoundParam);  // the device sound's move parameter

GAME_FN(0x088f7f5c, Unit_StartDevice, void, UnitP o, RecordP r);
GAME_FN(0x088f803c, Unit_StopDevice, void, UnitP o, RecordP r);
// One frame of the pulse device, with the partner link and the bursts after firing.
GAME_FN(0x088f80d0, Unit_PulseDeviceLinked, void, UnitP o, RecordP r, Ptr<DeviceState> s, Ptr<DevicePulseRow> row);
// One frame of the pulse device.
GAME_FN(0x088f8450, Unit_PulseDevice, void, UnitP o, RecordP r, Ptr<DeviceState> s, Ptr<DevicePulseRow> row);
// Picks the unit's pulse row, runs one of the two above and moves the device sound.
GAME_FN(0x088f86cc, Unit_UpdatePulseDevice, void, UnitP o, RecordP r);
GAME_FN(0x088f8824, Unit_UpdateCycleDevice, void, UnitP o, RecordP r);
// 1 when the unit's class is a device class of the current mission index.
GAME_FN(0x088f8bdc, Unit_IsDeviceUnit, s32, UnitP o, RecordP r);
// 1 when both are set and the record says the device runs.
GAME_FN(0x088f8ce0, Unit_IsDeviceRunning, s32, UnitP o, RecordP r);
// Ramps the device level byte (CombatUnit +200) by 4 toward 255 or 0, with the edge sounds.
GAME_FN(0x088f8d54, Unit_UpdateDeviceLevel, void, UnitP o, RecordP r);
// Escorts out of play while the marked device unit's device runs.
GAME_FN(0x088f8ec8, Unit_ShieldByMarkedDevice, void, UnitP o, RecordP r);
// The HUD's gauge value of the unit: the device level over the divisor, or the full gauge.
GAME_FN(0x088f582c, Entity_GetGaugeRatio, f32, UnitP o);
