// Rumble events: what happens to the player's aircraft (cannon shots, missile and
// special-weapon launches, hits taken, low-speed buffet), observed through four hooks and
// handed to the presenter's input poll, which drives the controller's motors.
#pragma once
#include "runtime/core/recomp.h"

// Event bits of rumble_poll, also the codes of the trace file.
enum RumbleEvent : u32 {
  RUMBLE_GUN = 0x01,
  RUMBLE_MISSILE = 0x02,
  RUMBLE_SPECIAL = 0x04,
  RUMBLE_HIT = 0x08,
  RUMBLE_BUFFET = 0x10,
  RUMBLE_BUFFET_END = 0x20,  // trace only
};

// Start-up, after the quality-of-life hooks: the four hooks, when the image is the supported one.
void rumble_install(u8* ram);

// Once per input poll: the events since the last poll, the hit points lost beside RUMBLE_HIT.
// `active` 0 (rumble not wanted, or the controller changed) drops what was collected and
// forgets the hit-point baseline.
u32 rumble_poll(u8* ram, s32 active, u32* hp_loss);
// The buffet level now: 0, or 8000 to 10000 (10000 = full strength); 0 when stale.
u32 rumble_buffet_level(u8* ram);
// The buffet level of an airspeed in game units (1.0 = 43.2 km/h): 8000 at 700 km/h rising to
// 10000 at 350 km/h and below; 0 above 700 km/h, below 0 or for no number.
u32 rumble_airspeed_level(f32 speed);

// The hooks over Aircraft_FireGun, Obj_SpawnClass, Aircraft_FireWeapon and
// Player_SpeedIntegrator.
namespace rumble {
void gun(GuestContext* ctx, u8* ram);
void spawn(GuestContext* ctx, u8* ram);
void weapon(GuestContext* ctx, u8* ram);
void speed(GuestContext* ctx, u8* ram);
}  // namespace rumble

// Back to the state before rumble_install, hooks aside; closes the trace file (tests).
void rumble_reset();
