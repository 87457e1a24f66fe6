// Positional sound sources: once per frame the nearest sound-emitting objects
// around the camera are bound to a fixed set of records whose sounds follow
// them (a continuous sound for up to four aircraft, a second layer for the two
// nearest, a pass-by as one rushes past the camera, a one-shot as a near object
// comes close), and the listener follows the camera. The same module holds the
// sound-zone object, which sums two ambient levels for the hangar scene.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/sound/manager/manager.h"

// Object +135: the object's sound-source kind.
inline constexpr u8 kSndSrcKindNone = 0;
inline constexpr u8 kSndSrcKindNear = 8;     // the near-object group
inline constexpr u8 kSndSrcKindReplay = 12;  // the aircraft group, during replays only
inline constexpr s32 kSndSrcAircraft = 4, kSndSrcNear = 5, kSndSrcTypes = 12;
// A record's bind flag (+136).
inline constexpr u8 kSndSrcBound = 0, kSndSrcNewlyBound = 1, kSndSrcIdle = 255;
// The pass-by state (+137) and the near-sound state (+138).
inline constexpr s8 kSndSrcArmed = 0, kSndSrcPlaying = 1, kSndSrcSpent = 2;
// g_SndSrcMode.
inline constexpr s32 kSndSrcOff = 0, kSndSrcFlight = 1, kSndSrcReplay = 2;
// The near-object sound: bank number 119, entry 41.
inline constexpr u32 kSndSrcNearSound = 0x31000029;

struct GUEST_RECORD SndSrcRecord {
  s32 loop_handle;  // +0  the continuous sound, -1 none
  u8 _4[12];
  s32 sound_handle;  // +16 the pass-by sound (aircraft) or the near sound (near
                     // objects)
  u8 _20[12];
  s32 third_handle;  // +32 stopped with the others, never started
  u8 _36[12];
  u32 object;  // +48 object handle; a release keeps only its low 12 bits
  u8 _52[12];
  Vec4 displacement;  // +64 over the last frame
  Vec4 position;      // +80 copied each frame by the bind
  Vec4 orientation;   // +96
  Vec4 previous;      // +112 previous position
  f32 distance;       // +128 last frame's: the scaled camera distance (aircraft), the
                      // eye distance (near)
  s32 type;           // +132 kind - 1 (aircraft)
  u8 bind;            // +136 kSndSrcBound, kSndSrcNewlyBound or kSndSrcIdle
  s8 pass_state;      // +137
  s8 near_state;      // +138
  u8 _139[5];
};
GUEST_LAYOUT(SndSrcRecord, 144, (loop_handle, 0), (sound_handle, 16), (third_handle, 32), (object, 48),
             (displacement, 64), (position, 80), (orientation, 96), (previous, 112), (distance, 128), (type, 132),
             (bind, 136), (pass_state, 137), (near_state, 138));
using SndSrcRecordP = Ptr<SndSrcRecord>;

// Entry k is filled by the k-th aircraft record processed in a frame.
struct GUEST_RECORD SndSrcMix {
  s32 spare_a;  // +0  stopped with the source's sounds, never started
  u8 _4[12];
  s32 layer_handle;  // +16 the second layer
  u8 _20[12];
  s32 spare_b;  // +32 stopped with the source's sounds, never started
  u8 _36[12];
  u32 object;         // +48
  f32 speed;          // +52
  f32 angle;          // +56 nose angle, radians
  f32 distance;       // +60 scaled camera distance D
  f32 prev_distance;  // +64 D of the previous frame
  f32 word68;         // +68
  u32 row;            // +72 the object's parameter row
  u16 flag;           // +76
  u16 layer_started;  // +78
};
GUEST_LAYOUT(SndSrcMix, 80, (spare_a, 0), (layer_handle, 16), (spare_b, 32), (object, 48), (speed, 52), (angle, 56),
             (distance, 60), (prev_distance, 64), (word68, 68), (row, 72), (flag, 76), (layer_started, 78));
using SndSrcMixP = Ptr<SndSrcMix>;

struct GUEST_RECORD SndSrcCandidate {
  u32 object;  // +0
  u8 type;     // +4 kind - 1 (aircraft group)
  u8 _5[3];
  f32 distance;     // +8
  u32 moving;       // +12 the object's +48 vector
  u32 orientation;  // +16 its +64
  u32 position;     // +20 its +32
};
GUEST_LAYOUT(SndSrcCandidate, 24, (object, 0), (type, 4), (distance, 8), (moving, 12), (orientation, 16),
             (position, 20));
using SndSrcCandidateP = Ptr<SndSrcCandidate>;

struct GUEST_RECORD SndSrcManager {
  u8 _0[16];
  Vec4 vectors[4];  // +16 constructed, not used
  u8 _80[48];
  SndSrcRecord aircraft[kSndSrcAircraft];  // +128
  SndSrcRecord near[kSndSrcNear];          // +704
  SndSrcMix mix[kSndSrcAircraft];          // +1424
};
GUEST_LAYOUT(SndSrcManager, 1744, (vectors, 16), (aircraft, 128), (near, 704), (mix, 1424));
using SndSrcManagerP = Ptr<SndSrcManager>;

// A pass-by variant: seen from the front (0), from behind (1), from the side
// (2).
struct GUEST_RECORD SndSrcPassVariant {
  s16 bank;        // +0
  s16 entries[3];  // +2 grades 0, 1, 2
  u8 _8[20];
  f32 thresholds[3];  // +28 T0, T1, T2
};
GUEST_LAYOUT(SndSrcPassVariant, 40, (bank, 0), (entries, 2), (thresholds, 28));
using SndSrcPassVariantP = Ptr<SndSrcPassVariant>;

// The sound parameters of an aircraft type.
struct GUEST_RECORD SndSrcParamRow {
  s16 bank;   // +0 the continuous sound
  s16 entry;  // +2
  u8 _4[16];
  s16 layer_bank;   // +20 the second layer
  s16 layer_entry;  // +22 negative: none
  u8 _24[16];
  s16 pass_offset;  // +40 added to the pass-by entry while not negative, then 1
  u8 _42[10];
  f32 pass_radius;                // +52 P
  SndSrcPassVariant variants[3];  // +56
};
GUEST_LAYOUT(SndSrcParamRow, 176, (bank, 0), (entry, 2), (layer_bank, 20), (layer_entry, 22), (pass_offset, 40),
             (pass_radius, 52), (variants, 56));
using SndSrcParamRowP = Ptr<SndSrcParamRow>;

// What the pass-by machine works on.
struct GUEST_RECORD SndSrcPassBy {
  f32 radius;                  // +0 P
  Ptr<s32> handle;             // +4 the record's pass-by handle
  Ptr<s8> state;               // +8 its pass-by state
  Ptr<s16> offset;             // +12 the row's entry offset
  SndSrcPassVariantP variant;  // +16
};
GUEST_LAYOUT(SndSrcPassBy, 20, (radius, 0), (handle, 4), (state, 8), (offset, 12), (variant, 16));
using SndSrcPassByP = Ptr<SndSrcPassBy>;

// A sound zone of the hangar model: an ellipsoid turned about Y.
struct GUEST_RECORD SndZone {
  s16 centre[3];  // +0
  u8 _6[4];
  u16 half[3];  // +10 half-extents
  u8 yaw;       // +16
  u8 strength;  // +17
  u8 selector;  // +18 0: level A, 1: level B
  u8 _19;
};
GUEST_LAYOUT(SndZone, 20, (centre, 0), (half, 10), (yaw, 16), (strength, 17), (selector, 18));
using SndZoneP = Ptr<SndZone>;

// The zone object's work area (object +224).
struct GUEST_RECORD SndZoneWork {
  Ptr<s32> count;  // +0
  SndZoneP zones;  // +4
};
GUEST_LAYOUT(SndZoneWork, 8, (count, 0), (zones, 4));

GUEST_VAR(0x08a99280, s32,
          g_SndZoneNone);  // the count of a zone object without its model: 0
GUEST_VAR(0x08a99290, SndSrcCandidate[kSndSrcAircraft], g_SndSrcCandidatesA);
GUEST_VAR(0x08a992f0, SndSrcCandidate[kSndSrcNear], g_SndSrcCandidatesB);
GUEST_VAR(0x08a99370, SndSrcManager, g_SndSrcManager);
GUEST_VAR(0x08a99a40, s32, g_SndSrcViewMode);
GUEST_VAR(0x08a99a50, s32[8], g_SndSrcCandToRec);
// Five entries are used; g_SndSrcMode follows them.
GUEST_VAR(0x08a99a70, s32[kSndSrcNear], g_SndSrcRecToCand);
GUEST_VAR(0x08a99a84, s32, g_SndSrcMode);
GUEST_VAR(0x08a56c14, SndSrcParamRow[kSndSrcTypes], g_SndSrcParams);
GUEST_VAR(0x08aa49c9, u8,
          g_SndSrcTickHold);  // the alternative entry runs only while 0

IMAGE_STRING(0x08a44a08, k_SndZoneModelName);
IMAGE_CONST(0x08a44a10, f32,
            k_SndZoneUnitScale);  // zone centres to world units: both factors
IMAGE_CONST(0x08a44a14, f32, k_SndZoneUnitScale2);
IMAGE_CONST(0x08a44a18, f32, k_SndZoneOne);
IMAGE_CONST(0x08a44a1c, f32, k_SndZoneCentreOffset);  // added to x and z
IMAGE_CONST(0x08a44a20, f32, k_SndZoneStrengthDivisor);
IMAGE_CONST(0x08a44a24, f32, k_SndZoneLevelBScale);
IMAGE_CONST(0x08a44a30, f32,
            k_SndSrcFarInit);  // the candidate lists' starting distance
IMAGE_CONST(0x08a44a34, f32, k_SndSrcDistanceDivisor);
IMAGE_CONST(0x08a44a38, f32, k_SndSrcDistanceLimit);
IMAGE_CONST(0x08a44a3c, f32, k_SndSrcVelocityScale);  // over the frame delta
IMAGE_CONST(0x08a44a40, f32, k_SndSrcIdleSpeed);
IMAGE_CONST(0x08a44a4c, f32,
            k_SndSrcPlayDistance);  // continuous sounds and layers start below it
IMAGE_CONST(0x08a44a54, f32,
            k_SndSrcPassNearFactor);  // times P: the near radius
IMAGE_CONST(0x08a44a58, f32, k_SndSrcPassMinMove);
IMAGE_CONST(0x08a44a5c, f32, k_SndSrcPassMinPrevious);
IMAGE_CONST(0x08a44a60, f32, k_SndSrcPassPlayDistance);
IMAGE_CONST(0x08a44a64, f32, k_SndSrcFrontAngle);
IMAGE_CONST(0x08a44a68, f32, k_SndSrcBehindAngle);
IMAGE_CONST(0x08a44a6c, f32, k_SndSrcNearRadius);
IMAGE_CONST(0x08a44a74, f32,
            k_SndSrcNoseForward);  // the nose vector's z, and the cosine's upper clamp
IMAGE_CONST(0x08a44a78, f64, k_SndSrcNoseMinDistance);
IMAGE_CONST(0x08a44a80, f32, k_SndSrcCosLow);

GAME_FN(0x088ba7f8, SndSrc_Update, void);
GAME_FN(0x088b7470, SndSrc_Reset, void);
GAME_FN(0x088b7820, SndSrc_StopAll, void);
GAME_FN(0x088b75fc, SndSrc_StopSource, void, s32 i);
GAME_FN(0x088b7bb0, SndSrc_TickEmitters, void);
// group 0: the four aircraft records, 1: the five near-object records.
GAME_FN(0x088b81c4, SndSrc_BindCandidates, void, SndSrcCandidateP candidates, s32 group);
GAME_FN(0x088b8710, SndSrc_UpdateAircraft, void);
GAME_FN(0x088b9bd0, SndSrc_PassBySelect, void, ObjectP o, SndSrcRecordP r, f32 distance, f32 angle);
GAME_FN(0x088b94f4, SndSrc_UpdatePassBy, void, ObjectP o, SndSrcRecordP r, SndSrcPassByP block, s32 variant,
        f32 distance);
GAME_FN(0x088b9d6c, SndSrc_UpdateNearObjects, void);
// The angle between the object's nose and the eye; the second argument is not
// read.
GAME_FN(0x088ba2e8, SndSrc_NoseAngle, f32, Ptr<const Vec4> eye, Ptr<const Vec4> up, Ptr<const Vec4> position,
        Ptr<const Vec4> orientation);
// The same gating as SndSrc_Update, kept in the manager's source_mode byte.
GAME_FN(0x089f7894, Snd_SourceTick, void, SndManagerP mgr);
GAME_FN(0x088b6e60, SndZone_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(SndZone_Handler);  // the sound-zone class's handler

GAME_FN(0x088baacc, SndSrc_Construct, SndSrcManagerP, SndSrcManagerP m);
GAME_FN(0x088babec, SndSrc_RecordCtor, SndSrcRecordP, SndSrcRecordP r);
GAME_FN(0x088baa74, SndSrc_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(0x088bac54, SndSrc_GlobalCtor, void);
GAME_REACHED_BY_ADDRESS(SndSrc_GlobalCtor);  // the constructor list's entry
