// Puff effects: the rising puff trail (a short column of puffs left behind a moving owner, each
// rising, growing and turning as it ages) and the trailing puff column (a column of jittered
// puffs recorded every few updates behind its owner, drifting apart and rising as they are
// drawn, with an optional riding library effect and its sound).
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0894dc70, Fx_PuffTrailHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_PuffTrailHandler);  // the class table's handler
GAME_FN(0x089501e4, Fx_PuffColumnHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_PuffColumnHandler);  // the class table's handler

// ---- the rising puff trail ------------------------------------------------------------------

// One puff: its position and its age.
struct GUEST_RECORD FxPuff {
  f32 x, y, z;
  f32 age;
};
GUEST_LAYOUT(FxPuff, 16, (x, 0), (y, 4), (z, 8), (age, 12));

// The puffs live in a ring inside a passive object used as storage: entry i mod 16 holds the
// puff of running index i.
inline constexpr u32 kFxPuffRingOffset = 32;
inline constexpr s32 kFxPuffRingEntries = 16;

// The puff trail's work area (object +224).
struct GUEST_RECORD FxPuffTrailWork {
  Vec4 last;      // +0  the owner's position at the last emission
  u32 store;      // +16 the passive object holding the ring, 0 for none
  u32 ring;       // +20 store + 32
  f32 half_size;  // +24 the sprites' half-size before growth
  u32 owner;      // +28 the owner's handle
  s16 oldest;     // +32 the oldest live puff
  s16 newest;     // +34 one past the newest puff
  s8 countdown;   // +36 updates to the next emission
  u8 variant;     // +37 0 or 1
  u8 _38[58];
};
GUEST_LAYOUT(FxPuffTrailWork, 96, (last, 0), (store, 16), (ring, 20), (half_size, 24), (owner, 28), (oldest, 32),
             (newest, 34), (countdown, 36), (variant, 37));

// The two variants' texture ids, 0 until the first puff trail looks them up.
GUEST_VAR(0x08aa3934, s16[2], g_FxPuffTexIds);

IMAGE_STRING(0x08a47b38, k_FxPuffTexName0);
IMAGE_STRING(0x08a47b44, k_FxPuffTexName1);
IMAGE_CONST(0x08a47b50, f32, k_FxPuffSceneSize);     // half-size when created during an event scene
IMAGE_CONST(0x08a47b54, f32, k_FxPuffNormalSize);    // half-size otherwise
IMAGE_CONST(0x08a47b58, f32, k_FxPuffJitterXLow);    // random x factor: low bound
IMAGE_CONST(0x08a47b5c, f32, k_FxPuffJitterXHigh);   //                 high bound; random y: low bound
IMAGE_CONST(0x08a47b60, f32, k_FxPuffXScale);        // x jitter scale; variant 1 growth and base
IMAGE_CONST(0x08a47b64, f32, k_FxPuffJitterYHigh);   // random y: high bound
IMAGE_CONST(0x08a47b68, f32, k_FxPuffRise);          // rise per tick
IMAGE_CONST(0x08a47b6c, f32, k_FxPuffAgeing);        // ageing per tick
IMAGE_CONST(0x08a47b70, f32, k_FxPuffLife);          // a puff's life; the alpha of variant 1
IMAGE_CONST(0x08a47b74, f32, k_FxPuffFadeDistance);  // near distance and range of the distance fade
IMAGE_CONST(0x08a47b78, f32, k_FxPuffFadeIn);        // envelope divisor; variant 0 blue and alpha factor
IMAGE_CONST(0x08a47b7c, f32, k_FxPuffRedGreen);      // variant 0 red and green
IMAGE_CONST(0x08a47b80, f32, k_FxPuffGrowth0);       // variant 0 growth rate
IMAGE_CONST(0x08a47b84, f32, k_FxPuffBase0);         // variant 0 base scale
IMAGE_CONST(0x08a47b88, f32, k_FxPuffBrightness);    // variant 1 brightness factor

// ---- the trailing puff column ---------------------------------------------------------------

// One recorded puff position.
struct GUEST_RECORD FxColumnPuff {
  f32 x, y, z;
};
GUEST_LAYOUT(FxColumnPuff, 12, (x, 0), (y, 4), (z, 8));

inline constexpr u32 kFxColumnRingOffset = 32;
inline constexpr u32 kFxColumnRingEntries = 20;
// Puffs shown: the lead length is this many periods.
inline constexpr u32 kFxColumnShown = 19;

// The puff column's work area (object +224).
struct GUEST_RECORD FxPuffColumnWork {
  u32 store;   // +0  the passive object holding the ring, 0 for none
  u32 owner;   // +4  the owner's handle
  u32 riding;  // +8  the riding library effect's handle (set-up D), else 0
  u8 _12[12];
  u32 ring;        // +24 store + 32
  u16 oldest;      // +28 the oldest puff still shown
  u16 newest;      // +30 one past the newest puff
  u32 emitted;     // +32 updates with an owner
  u32 updates;     // +36 updates
  f32 spread;      // +40 jitter, size and drift scale
  f32 jitter;      // +44 jitter range
  f32 grey;        // +48 the sprites' grey level
  f32 angle;       // +52 the newest puff's angle (radians)
  f32 spin;        // +56 angle added per update
  f32 base_alpha;  // +60
  s32 sound;       // +64 the sound's handle, −1 for none
  u8 period;       // +68 updates between two recorded puffs
  u8 lead;         // +69 19 × period
  u8 _70[26];
};
GUEST_LAYOUT(FxPuffColumnWork, 96, (store, 0), (owner, 4), (riding, 8), (ring, 24), (oldest, 28), (newest, 30),
             (emitted, 32), (updates, 36), (spread, 40), (jitter, 44), (grey, 48), (angle, 52), (spin, 56),
             (base_alpha, 60), (sound, 64), (period, 68), (lead, 69));

GUEST_VAR(0x08aa3978, s16, g_FxColumnTexId);  // 0 until looked up
// A zero vector, set up once: the velocity and third vector of the column's sound calls.
GUEST_VAR(0x08aa3980, Vec4, g_FxColumnZeroVec);
GUEST_VAR(0x08aa3970, u8, g_FxColumnZeroReady);
// The set-up of each user word 0..4: the address of one of the four set-up blocks.
GUEST_VAR(0x08a47cdc, u32[5], g_FxColumnSetups);

IMAGE_STRING(0x08a47c74, k_FxColumnTexName);
IMAGE_CONST(0x08a47c80, f32, k_FxColumnAngleLow);  // random initial angle
IMAGE_CONST(0x08a47c84, f32, k_FxColumnAngleHigh);
IMAGE_CONST(0x08a47c88, f32, k_FxColumnSpinLow);  // random spin
IMAGE_CONST(0x08a47c8c, f32, k_FxColumnSpinHigh);
IMAGE_CONST(0x08a47c90, f32, k_FxColumnGrey);     // grey of A, B, C; jitter of D
IMAGE_CONST(0x08a47c94, f32, k_FxColumnAlphaAC);  // base alpha of A and C
IMAGE_CONST(0x08a47c98, f32, k_FxColumnSpreadA);
IMAGE_CONST(0x08a47c9c, f32, k_FxColumnJitterA);
IMAGE_CONST(0x08a47ca0, f32, k_FxColumnUnit);  // base alpha of B; envelope top, limit of t
IMAGE_CONST(0x08a47ca4, f32, k_FxColumnSpreadB);
IMAGE_CONST(0x08a47ca8, f32, k_FxColumnJitterB);
IMAGE_CONST(0x08a47cac, f32, k_FxColumnSpreadC);
IMAGE_CONST(0x08a47cb0, f32, k_FxColumnJitterC);
IMAGE_CONST(0x08a47cb4, f32, k_FxColumnSize);  // size factor; grey and base alpha of D
IMAGE_CONST(0x08a47cb8, f32, k_FxColumnSpreadD);
IMAGE_CONST(0x08a47cbc, f32, k_FxColumnRidingParamB);  // parameter B of the riding library effect
IMAGE_CONST(0x08a47cc0, f32, k_FxColumnLead);          // the column point's distance along the heading
IMAGE_CONST(0x08a47cc4, f32, k_FxColumnFadeDistance);  // near distance and range of the distance fade
IMAGE_CONST(0x08a47cc8, f32, k_FxColumnAngleStep);     // angle between successive puffs
IMAGE_CONST(0x08a47ccc, f32, k_FxColumnDrift);         // sideways drift per drawn frame
IMAGE_CONST(0x08a47cd0, f32, k_FxColumnRise);          // rise per drawn frame
IMAGE_CONST(0x08a47cd4, f32, k_FxColumnFadeInEnd);     // t at which a puff is fully opaque
IMAGE_CONST(0x08a47cd8, f32, k_FxColumnFadeOut);       // fade-out divisor
