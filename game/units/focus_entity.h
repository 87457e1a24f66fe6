// The focus entity: one mission-wide object (class 58, created before the mission's units)
// that watches the battle around the player for all AI units. Each update refreshes one item
// of a 31-step schedule (the nearest marked unit, the claim holder, the side mix, the count of
// aircraft, three lead points, a point ahead of the player, who attacks whom, the key unit);
// between refreshes it holds shared registers that unit code reads and writes through the
// accessors below: exclusive tokens, attack counters, pairs of linked units, slots for the
// radar, the HUD and the radio.
//
// While it exists g_FocusEntity points at its work area; without it every accessor answers its
// default and every setter does nothing. A "marked" unit is one with UNITF_AIRBORNE; a "live"
// slot is one that Entity_IsSlotOutOfPlay answers 0.
//
//   focus_entity.cpp  the handler, the static initialiser and the accessors
#pragma once
#include "game/engine/math/vector.h"
#include "game/units/entity.h"

// The mission's focus record: 256 bytes in a passive object, cleared at creation.
struct GUEST_RECORD FocusRecord {
  Mtx orientation;  // +0   written by Entity_FocusSetOrientation
  AreaRect area;    // +64  the mission area rectangle
  Vec4 lead1;       // +80  the player's position ahead by the three lead factors
  Vec4 lead2;       // +96
  Vec4 lead3;       // +112
  Vec4 ahead;       // +128 a point ahead of the player inside the altitude band
  Vec4 roam;        // +144 a random point of the area, refreshed every 256 mission frames
  u8 _160[96];
};
GUEST_LAYOUT(FocusRecord, 256, (orientation, 0), (area, 64), (lead1, 80), (lead2, 96), (lead3, 112), (ahead, 128),
             (roam, 144));

// Pair i of the pair list: the i-th registered unit of class 173 and of class 218.
struct GUEST_RECORD FocusPair {
  u8 first;   // +0
  u8 second;  // +1
};
GUEST_LAYOUT(FocusPair, 2, (first, 0), (second, 1));
inline constexpr s32 kFocusPairs = 4;
inline constexpr s32 kFocusTableSize = 256;  // the per-slot tables, indexed by slot

// The focus entity's class work area (GameObject +224): every slot 255 for none.
struct GUEST_RECORD FocusWork {
  ObjectP table_object_a;        // +0  passive object of the target table
  Ptr<u8[256]> target_table;     // +4  per slot: the slot that unit attacks, 255 none
  ObjectP table_object_b;        // +8  passive object of the attacker counts
  Ptr<u8[256]> attacker_counts;  // +12 per slot: marked units attacking it
  ObjectP record_object;         // +16 passive object of the record
  Ptr<FocusRecord> record;       // +20
  s8 phase;                      // +24 schedule step 0..30
  u8 claim_slot;                 // +25 the unit holding the claim
  u8 nearest_marked_slot;        // +26
  s8 sides_mixed;                // +27 type-4 units of both sides seen
  u8 side1_aircraft;             // +28 live aircraft with UNITF_SIDE1 (bit 0x2)
  u8 token_slot;                 // +29 the holder of the manoeuvre token
  u8 mark_slot;                  // +30 registered by the unit model selection
  u8 key_unit_slot;              // +31 the mission's key unit
  u8 first_count;                // +32 entries of the pairs' first column
  u8 second_count;               // +33 entries of the second column
  s8 counter_a;                  // +34 attacks of the unit flight AI
  s8 counter_b;                  // +35 attacks of the unit patrol AI
  FocusPair pairs[4];            // +36
  u8 special_slot;               // +44 the unit of class 215
  s8 class167_count;             // +45 live units of class 167
  u8 radar_slot;                 // +46 the slot the radar shows
  u8 _47[49];
};
GUEST_LAYOUT(FocusWork, 96, (table_object_a, 0), (target_table, 4), (table_object_b, 8), (attacker_counts, 12),
             (record_object, 16), (record, 20), (phase, 24), (claim_slot, 25), (nearest_marked_slot, 26),
             (sides_mixed, 27), (side1_aircraft, 28), (token_slot, 29), (mark_slot, 30), (key_unit_slot, 31),
             (first_count, 32), (second_count, 33), (counter_a, 34), (counter_b, 35), (pairs, 36), (special_slot, 44),
             (class167_count, 45), (radar_slot, 46));
static_assert(sizeof(FocusWork) == sizeof(GameObject::work));
using FocusP = Ptr<FocusWork>;

inline constexpr s32 kFocusPhases = 31;
inline constexpr s32 kFocusClass = 58;

GUEST_VAR(0x08a9ed00, FocusP, g_FocusEntity);
// The world point that route and behaviour points are given relative to.
GUEST_VAR(0x08a9ebd0, Vec4, g_FocusFarPoint);
GUEST_VAR_ALIAS(g_FocusFarPoint, g_MapOffset);     // the map code's name: added to map positions
GUEST_VAR_ALIAS(g_FocusFarPoint, g_EntityOrigin);  // the mission script's name
// Platform height profiles filled by the static initialiser: points (x, height, z, 0).
GUEST_VAR(0x08a9ec70, Vec4[4], g_PlatformProfile4);
GUEST_VAR(0x08a9ecb0, Vec4[5], g_PlatformProfile5);

// ---- image constants ------------------------------------------------------------------------
IMAGE_CONST(0x08a45b70, f32, k_FocusLead1Default);  // lead factors without a focus entity
IMAGE_CONST(0x08a45b74, f32, k_FocusLead2Default);
IMAGE_CONST(0x08a45b78, f32, k_FocusLead3Default);
IMAGE_CONST(0x08a45b7c, f32, k_FocusAheadDefault);  // ahead distance without a focus entity
IMAGE_CONST(0x08a45b80, f32, k_FocusAreaMaxXDefault);
IMAGE_CONST(0x08a45b84, f32, k_FocusAreaMaxZDefault);
IMAGE_CONST(0x08a45b88, f32, k_FocusFar);          // K of the far point; the nearest-unit start
IMAGE_CONST(0x08a45b8c, f32, k_FocusRoamDivisor);  // roam height: (floor + ceiling) / this
IMAGE_CONST(0x08a45b90, f32, k_FocusLead1);        // lead factors of phases 5, 6, 7
IMAGE_CONST(0x08a45b94, f32, k_FocusLead2);
IMAGE_CONST(0x08a45b98, f32, k_FocusLead3);
IMAGE_CONST(0x08a45b9c, f32, k_FocusAheadDistance);    // phase 10
IMAGE_CONST(0x08a45ba0, f32, k_FocusRoamMargin);       // kept from the area's edges
GUEST_VAR(0x08a45ba4, f32[20], g_FocusProfileFloats);  // the profiles' coordinates (focus_entity.cpp)

// ---- the object and its file ----------------------------------------------------------------
// Messages 0 (create), 1 (update) and 2 (destroy); any other is ignored.
GAME_FN(0x088df784, Entity_FocusHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Entity_FocusHandler);  // the class table's handler
// The file's entry in the game's constructor table: Entity_FocusFileInit(1, 0xffff).
GAME_FN(0x088e0a68, Entity_FocusFileCtor, void);
// Fills the platform profiles when called with exactly (1, 0xffff).
GAME_FN(0x088e0714, Entity_FocusFileInit, void, s32 a, s32 b);

// ---- accessors --------------------------------------------------------------------------------
GAME_FN(0x088de328, Entity_FocusSetClaimSlot, void, s32 slot);
GAME_FN(0x088de358, Entity_FocusClaimSlot, s32);          // 255
GAME_FN(0x088de3a4, Entity_FocusNearestMarkedSlot, s32);  // 255
GAME_FN(0x088de3f0, Entity_FocusSidesMixed, s32);         // 0
GAME_FN(0x088de438, Entity_FocusSideCount, s32);          // 0
// Lead points; without a focus entity computed from the player and the default factors.
GAME_FN(0x088de480, Entity_FocusLeadPoint1, void, Vec4P out);
GAME_FN(0x088de570, Entity_FocusLeadPoint2, void, Vec4P out);
GAME_FN(0x088de660, Entity_FocusLeadPoint3, void, Vec4P out);
GAME_FN(0x088de750, Entity_FocusSetTokenSlot, void, s32 slot);
GAME_FN(0x088de790, Entity_FocusTokenSlot, s32);  // 255
GAME_FN(0x088de7dc, Entity_FocusAheadPoint, void, Vec4P out);
GAME_FN(0x088de8f8, Entity_FocusSetMarkSlot, void, s32 slot);
GAME_FN(0x088de938, Entity_FocusMarkSlot, s32);  // 255
GAME_FN(0x088de984, Entity_FocusByte31, s32);    // the key unit slot; 255
// Other marked units attacking the target slot (the unit itself not counted); 0.
GAME_FN(0x088de9d0, Entity_FocusCountAttackers, s32, UnitP o, s32 target_slot);
GAME_FN(0x088deaa4, Entity_FocusIsOutsideArea, s32, Vec4P position);  // 0
GAME_FN(0x088debd4, Entity_FocusAreaMinX, f32);
GAME_FN(0x088dec20, Entity_FocusAreaMaxX, f32);
// The mission's altitude band (whether or not a focus entity exists).
GAME_FN(0x088dec74, Entity_AltitudeFloor, f32);
GAME_FN(0x088dec9c, Entity_AltitudeCeiling, f32);
GAME_FN(0x088decc4, Entity_FocusAreaMinZ, f32);
GAME_FN(0x088ded10, Entity_FocusAreaMaxZ, f32);
GAME_FN(0x088ded64, Entity_FocusAddPairFirst, void, s32 slot);
GAME_FN(0x088dede8, Entity_FocusAddPairSecond, void, s32 slot);
GAME_FN(0x088dee6c, Entity_FocusPairFirstOf, s32, s32 slot);   // 255
GAME_FN(0x088def2c, Entity_FocusPairSecondOf, s32, s32 slot);  // 255
GAME_FN(0x088defec, Entity_FocusIsPairFirst, s32, s32 slot);   // 0
GAME_FN(0x088df08c, Entity_FocusIncCounterA, void);
GAME_FN(0x088df0d4, Entity_FocusDecCounterA, void);
GAME_FN(0x088df13c, Entity_FocusCounterA, s32);                   // 0
GAME_FN(0x088df184, Entity_FocusSetSpecialSlot, void, s32 slot);  // only 1..254
GAME_FN(0x088df1e8, Entity_FocusIsSpecialSlot, s32, s32 slot);    // 0
GAME_FN(0x088df24c, Entity_FocusIncCounterB, void);
GAME_FN(0x088df29c, Entity_FocusDecCounterB, void);
GAME_FN(0x088df30c, Entity_FocusCounterB, s32);  // 0
GAME_FN(0x088df354, Entity_FocusIncClass167Count, void);
GAME_FN(0x088df3a4, Entity_FocusDecClass167Count, void);
GAME_FN(0x088df414, Entity_FocusByte45, s32);  // the class-167 count; 0
// The record's orientation from an angle triple (x about X, y about Y, z about Z).
GAME_FN(0x088df45c, Entity_FocusSetOrientation, void, Vec4P angles);
GAME_FN(0x088df4cc, Entity_FocusRecord, Ptr<FocusRecord>);  // 0
GAME_FN(0x088df518, Entity_FocusSetRadarSlot, void, s32 slot);
// The radar slot's unit while it is registered with a record and has hit points; 0.
GAME_FN(0x088df560, Entity_FocusSlotEntity, UnitP);
GAME_FN(0x088df670, Entity_FocusSlotYaw, f32);  // that unit's yaw; 0.0
