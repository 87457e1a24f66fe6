// The frame the guided flight routines share (guidance.cpp): the speed law, the target's
// motion and the seeker record, the seeker loop of the routine, the move and the collision
// with the hit credit. Each routine states how it differs.
#pragma once
#include "game/weapons/projectile.h"

enum class SeekerLoop : u8 { Plain, Level, Loft };

struct HomingStyle {
  const HomingConsts* k;
  SeekerLoop loop;
  bool offsets_and_notice;   // aim offsets and the lost-lock notice (the plain guided routine)
  bool honours_no_guidance;  // proj_flags 0x40000 stops the steering
  bool untrackable_test;     // a target flagged 0x100000 is not steered for
  bool stall;                // a missile below the stall speed ends at once
  bool sink;                 // an unguided missile sinks
  bool aim_circle;           // steers only while the target is inside the aim circle
  bool credit_any_hit;       // credit an impact of 3 or more even without an object hit
};

// One frame of a guided routine: impact_kind as the routine returns it.
s32 homing_frame(Game g, ObjectP o, ProjWorkP w, const HomingStyle& style);

// The speed law of the guided routines: below the top speed the speed grows by one step, more
// than one step above it decays.
void homing_speed_law(Game g, ProjWorkP w, f32 top, f32 step, f32 decay);
