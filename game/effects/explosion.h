// The explosion (class 75): library effects and a sound chosen by its kind, and for some kinds a
// falling phase that drags the destroyed object along and leaves flame and smoke sprites; the
// bounded ring of registered effect objects and the latch of the latched explosion sounds.
#pragma once
#include "game/effects/effects.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

GAME_FN(0x089467b8, Fx_RegisterInRing, void, ObjectP o);
GAME_FN(0x08946948, Fx_ExplosionHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_ExplosionHandler);  // the class table's handler
// The kind-dependent part of the creation: 1 when the explosion runs its own particle phase, 0
// when its sub-effects are the whole effect.
GAME_FN(0x08947e08, Fx_ExplosionSetup, s32, ObjectP o, u32 work, u32 record);

// What the spawner hands over (the user word points to it); the payload of replay event 3.
struct GUEST_RECORD ExplosionRecord {
  f32 speed;   // +0  along the direction, per update; above 0 starts the falling phase
  f32 size;    // +4
  u8 kind;     // +8  0..21
  u8 variant;  // +9
  s16 dir[3];  // +10 the unit direction times the quantisation factor (written by the handler)
  f32 pos[3];  // +16 written by the handler
};
GUEST_LAYOUT(ExplosionRecord, 28, (speed, 0), (size, 4), (kind, 8), (variant, 9), (dir, 10), (pos, 16));

// One sprite particle: offset from the spawn position and age.
struct GUEST_RECORD FxParticle {
  s16 x, y, z;
  s16 age;
};
GUEST_LAYOUT(FxParticle, 8, (x, 0), (y, 2), (z, 4), (age, 6));

// The class work area (object +224).
struct GUEST_RECORD FxExplosionWork {
  Vec4 spawn;        // +0  the position at creation
  Vec4 smoke_point;  // +16 where the newest flame particle was at age 4
  u32 owner;         // +32 handle of the dragged object, 0 none
  u32 store;         // +36 the particle store (a passive object), 0 once freed
  u32 flame_ring;    // +40 store + 32
  u32 smoke_ring;    // +44 store + 160
  s16 flame_first;   // +48
  s16 flame_end;     // +50
  s16 smoke_first;   // +52
  s16 smoke_end;     // +54
  f32 speed;         // +56
  f32 vertical;      // +60 vertical velocity
  f32 size;          // +64
  s16 phase;         // +68 90 down to 1 in the falling phase; the final effect at 0
  s16 final_effect;  // +70 library effect number
  u32 final_sound;   // +72
  u8 sub_only;       // +76 no particles: the object waits for its countdown
  s8 counter;        // +77 updates
  u8 _78[2];
  f32 near;  // +80 of the final sound
  f32 far;   // +84
};
GUEST_LAYOUT(FxExplosionWork, 88, (spawn, 0), (smoke_point, 16), (owner, 32), (store, 36), (flame_ring, 40),
             (smoke_ring, 44), (flame_first, 48), (flame_end, 50), (smoke_first, 52), (smoke_end, 54), (speed, 56),
             (vertical, 60), (size, 64), (phase, 68), (final_effect, 70), (final_sound, 72), (sub_only, 76),
             (counter, 77), (near, 80), (far, 84));

GUEST_VAR(0x08aa31d0, u32, g_FxSoundLatch);
GUEST_VAR(0x08aa31d4, s32[2], g_FxRingPos);        // live, replay
GUEST_VAR(0x08aa31dc, u32[2][128], g_FxRing);      // handles: live, replay
GUEST_VAR(0x08aa35dc, s16[2], g_ExplosionTexIds);  // flame, smoke; 0 not looked up yet

IMAGE_STRING(0x08a4785c, k_FxFlameTexName);
IMAGE_STRING(0x08a47868, k_FxSmokeTexName);
IMAGE_CONST(0x08a47874, f32, k_FxExplosionDefaultSize);
IMAGE_CONST(0x08a47878, f32, k_FxExplosionDirQuant);
IMAGE_CONST(0x08a4787c, f32, k_FxSmokeJitter);
IMAGE_CONST(0x08a47880, f32, k_FxFlameJitter);
IMAGE_CONST(0x08a47884, f32, k_FxJitterLow);
IMAGE_CONST(0x08a47888, f32, k_FxJitterHigh);
IMAGE_CONST(0x08a4788c, f32, k_FxExplosionDecel);  // of the speed and gravity, per tick
IMAGE_CONST(0x08a47890, f32, k_FxExplosionC);      // speed floor; envelope C; flame alpha
IMAGE_CONST(0x08a47894, f32, k_FxExplosionFadeNear);
IMAGE_CONST(0x08a47898, f32, k_FxExplosionFadeRange);
IMAGE_CONST(0x08a4789c, f32, k_FxExplosionSizeDivisor);  // also the flame's second rectangle base
IMAGE_CONST(0x08a478a0, f32, k_FxSmokeLife);
IMAGE_CONST(0x08a478a4, f32, k_FxExplosionK);  // envelope breakpoint; smoke alpha cap
IMAGE_CONST(0x08a478a8, f32, k_FxSmokeGrey);
IMAGE_CONST(0x08a478ac, f32, k_FxSmokeAlpha);
IMAGE_CONST(0x08a478b0, f32, k_FxSmokeRectA);
IMAGE_CONST(0x08a478b4, f32, k_FxSmokeRectB);
IMAGE_CONST(0x08a478b8, f32, k_FxParticleGrowth);
IMAGE_CONST(0x08a478bc, f32, k_FxFlameLife);
IMAGE_CONST(0x08a478c0, f32, k_FxFlameRed);
IMAGE_CONST(0x08a478c4, f32, k_FxFlameGreen);
IMAGE_CONST(0x08a478c8, f32, k_FxFlameBlue);
IMAGE_CONST(0x08a478cc, f32, k_FxFlameRectA);
IMAGE_CONST(0x08a478d0, f32, k_FxExplosionSoundNear);
IMAGE_CONST(0x08a478d4, f32, k_FxExplosionSoundFar);
IMAGE_CONST(0x08a478d8, f32, k_FxExplosionLift);    // per unit of size
IMAGE_CONST(0x08a478dc, f32, k_FxExplosionVolume);  // of the two directly queued sounds
GUEST_VAR(0x08a478e0, u32[22], k_FxExplosionKindCases);
GUEST_VAR(0x08a47938, u32[8], k_FxExplosionInnerCases);
GUEST_VAR(0x08a584bc, u32[4], k_FxExplosionVariantEffects);  // effect number in the low 16 bits
GUEST_VAR(0x08a584cc, u32[39][2], k_FxExplosionRowEffects);
GUEST_VAR(0x08a58604, s32[39], k_FxExplosionRowSounds);  // negative: none
