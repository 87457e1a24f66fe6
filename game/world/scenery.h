// The stage's billboard scenery: the manager that spawns the clusters and the field and relights
// the shared puff fans every frame; the clusters of camera-facing puffs around their placement
// points; the field of sprites drifting past the viewer with parallax; the vertex tables they
// draw from, built once at start-up.
//
//   scenery_tables.cpp   the vertex formats and the tables, the heap block the GE reads
//   scenery_manager.cpp  the manager: spawns, the sun direction, the relighting
//   scenery_clusters.cpp the billboard clusters
//   scenery_field.cpp    the viewer billboard field
//   scenery_data.cpp     names and the defaults of a stage without its environment block
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/scenery.h"

// ---- the vertex formats and the tables ------------------------------------------------------
// A puff fan's vertex (GE vertex type 0x19E).
struct GUEST_RECORD PuffVertex {
  s16 u;        // +0
  s16 v;        // +2
  u32 colour;   // +4 bytes red, green, blue, alpha
  f32 x, y, z;  // +8
};
GUEST_LAYOUT(PuffVertex, 20, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 12), (z, 16));
using PuffVertexP = Ptr<PuffVertex>;

// A field sprite's vertex (GE vertex type 0x9E: 8-bit positions).
struct GUEST_RECORD FieldVertex {
  s16 u;       // +0
  s16 v;       // +2
  u32 colour;  // +4
  s8 x, y, z;  // +8
  u8 _11;
};
GUEST_LAYOUT(FieldVertex, 12, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 9), (z, 10));
using FieldVertexP = Ptr<FieldVertex>;

inline constexpr s32 kSceneryFanVertices = 6;  // centre, four corners, the first corner again
inline constexpr s32 kSceneryPuffRows = 32;    // eight alpha groups of four cells
inline constexpr u32 kSceneryPuffRowBytes = kSceneryFanVertices * sizeof(PuffVertex);       // 120
inline constexpr u32 kSceneryPuffTableBytes = 4 + kSceneryPuffRows * kSceneryPuffRowBytes;  // 3844
inline constexpr s32 kSceneryFieldSprites = 128;
inline constexpr u32 kSceneryFieldFanBytes = kSceneryFanVertices * sizeof(FieldVertex);  // 72
inline constexpr u32 kSceneryFieldSpritesBytes = kSceneryFieldSprites * kSceneryFieldFanBytes;
inline constexpr u32 kSceneryPuffVertexType = 0x1200019E;
inline constexpr u32 kSceneryFieldVertexType = 0x1200009E;
inline constexpr u32 kSceneryFan = 0x04050006;  // a triangle fan of six vertices

// The puff table (its head the default sun angle, then 32 rows of six PuffVertex) and the field
// sprites' fans, which the GE reads in place: one 16-byte-aligned block of the game heap inside
// one 16 MB segment, made by the start-up's initialiser. These words hold their addresses.
GUEST_VAR(provisional::g_SceneryPuffTable, u32, g_SceneryPuffTable);
GUEST_VAR(provisional::g_SceneryFieldSprites, u32, g_SceneryFieldSprites);
inline u32 scenery_puff_row(s32 r) { return *g_SceneryPuffTable + 4 + static_cast<u32>(r) * kSceneryPuffRowBytes; }

GUEST_VAR(provisional::g_SceneryPuffNormals, Vec4[kSceneryFanVertices], g_SceneryPuffNormals);
GUEST_VAR(provisional::g_SceneryBillboardMtx, Mtx, g_SceneryBillboardMtx);
GUEST_VAR(provisional::g_ScenerySunDir, Vec4, g_ScenerySunDir);
GUEST_VAR(provisional::g_SceneryUpRef, Vec4, g_SceneryUpRef);
GUEST_VAR(provisional::g_SceneryFieldTemplates, FieldVertex[4][kSceneryFanVertices], g_SceneryFieldTemplates);

// Game data (chosen values): the puff corners Pa and Pb, the normal components c1 and c2, the
// default sun angle (environment angle units).
inline constexpr f32 kSceneryPuffCornerA = -0.5f;
inline constexpr f32 kSceneryPuffCornerB = 0.5f;
inline constexpr f32 kSceneryNormalA = -1.0f;
inline constexpr f32 kSceneryNormalB = 1.0f;
inline constexpr f32 kSceneryDefaultSunAngle = 30.0f;

// (1, 0xFFFF) builds the tables; any other pair does nothing.
GAME_FN(provisional::Scenery_StaticInit, Scenery_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Scenery_GlobalCtor, Scenery_GlobalCtor, void);
GAME_FN(provisional::PuffVertex_Init, PuffVertex_Init, void, PuffVertexP vertex, s16 u, s16 v, u32 colour, f32 x, f32 y,
        f32 z);
GAME_FN(provisional::FieldVertex_Init, FieldVertex_Init, void, FieldVertexP vertex, s16 u, s16 v, u32 colour, s32 x,
        s32 y, s32 z);
GAME_FN(provisional::FieldVertex_Construct, FieldVertex_Construct, void, FieldVertexP vertex);  // writes nothing

// ---- the records ----------------------------------------------------------------------------
// A cluster's placement, read in place from the environment block or the random records.
struct GUEST_RECORD ClusterRecord {
  s16 x;           // +0  placement units
  s16 y;           // +2
  s16 z;           // +4
  u16 size;        // +6  every puff is scaled by 2 × size
  u16 size_floor;  // +8  for the random records only
  u16 spread_x;    // +10 half-extents of the scatter, read as s16
  u16 spread_y;    // +12
  u16 spread_z;    // +14
  u8 heading;      // +16
  u8 puffs;        // +17
  u8 stencil;      // +18 0: the puffs leave the stencil alone (keep, keep, keep)
  u8 _19;
};
GUEST_LAYOUT(ClusterRecord, 20, (x, 0), (y, 2), (z, 4), (size, 6), (size_floor, 8), (spread_x, 10), (spread_y, 12),
             (spread_z, 14), (heading, 16), (puffs, 17), (stencil, 18));
using ClusterRecordP = Ptr<ClusterRecord>;
inline constexpr s32 kSceneryRandomClusters = 32;
// The records a stage can have: the environment block has room for 32, as the random table.
inline constexpr s32 kSceneryClusterRecords = kSceneryRandomClusters;
GUEST_VAR(provisional::g_SceneryRandomClusters, ClusterRecord[kSceneryRandomClusters], g_SceneryRandomClusters);

// What stands in for the environment block's scenery fields on a stage without one.
struct GUEST_RECORD SceneryDefaults {
  f32 colours[12];  // +0  sun side: upper RGB, lower RGB; then the far side
  f32 opacity[2];   // +48 sun side, far side
  s32 count;        // +56 clusters
};
GUEST_LAYOUT(SceneryDefaults, 60, (colours, 0), (opacity, 48), (count, 56));
GUEST_VAR(provisional::g_SceneryDefaults, SceneryDefaults, g_SceneryDefaults);

GUEST_VAR(provisional::g_SceneryDitherIndex, s32, g_SceneryDitherIndex);
// Texture ids (the registry answers a texture's id in place of its data).
GUEST_VAR(provisional::g_SceneryPuffTexture, u32, g_SceneryPuffTexture);
GUEST_VAR(provisional::g_SceneryFieldTexture, u32, g_SceneryFieldTexture);
GUEST_VAR(provisional::k_SceneryPuffTextureName, char[16], k_SceneryPuffTextureName);
GUEST_VAR(provisional::k_SceneryFieldTextureName, char[16], k_SceneryFieldTextureName);

// ---- the manager ----------------------------------------------------------------------------
struct GUEST_RECORD SceneryManagerWork {
  Ptr<s32> count;     // +0  the cluster count N
  Ptr<f32> colours;   // +4  twelve colour floats
  Ptr<f32> angle;     // +8  the sun angle
  Ptr<f32> opacity;   // +12 two floats
  u32 spawned;        // +16 1 once the first update spawned the clusters
  s32 spawned_count;  // +20
};
GUEST_LAYOUT(SceneryManagerWork, 24, (count, 0), (colours, 4), (angle, 8), (opacity, 12), (spawned, 16),
             (spawned_count, 20));

inline constexpr s32 kSceneryClusterClass = 47;
inline constexpr s32 kSceneryFieldClass = 48;

// Game data (chosen values): the unit, the half, the channel scale, the angle unit (degrees to
// radians), the vertical tolerance and the replacement up, the fade start and width, and the
// alpha factors of the eight groups (group 4's is the half).
inline constexpr f32 kSceneryUnit = 1.0f;
inline constexpr f32 kSceneryHalf = 0.5f;
inline constexpr f32 kSceneryByteScale = 255.0f;
inline constexpr f32 kSceneryAngleUnit = 0.017453292f;
inline constexpr f64 kSceneryVerticalTolerance = 0.001;
inline constexpr f32 kSceneryUpReplacement = 1.0f;
inline constexpr f32 kSceneryFadeStart = 0.5f;
inline constexpr f32 kSceneryFadeWidth = 0.5f;
inline constexpr f32 kSceneryGroupFactors[8] = {1.0f, 0.875f, 0.75f, 0.625f, kSceneryHalf, 0.375f, 0.25f, 0.125f};

GAME_FN(provisional::Scenery_ManagerHandler, Scenery_ManagerHandler, void, ObjectP o, u8 msg, u32 arg);

// ---- the clusters ---------------------------------------------------------------------------
struct GUEST_RECORD SceneryClusterWork {
  u32 storage;            // +0  the passive object holding the puffs
  s32 index;              // +4  the record's
  ClusterRecordP record;  // +8
  Ptr<s32> count;         // +12 the cluster count N
  f32 radius;             // +16 added to the visibility radius
  u8 generated;           // +20
  u8 _21[3];
};
GUEST_LAYOUT(SceneryClusterWork, 24, (storage, 0), (index, 4), (record, 8), (count, 12), (radius, 16), (generated, 20));
// In the storage object's data area: 32 offsets of three s16, then 32 variant bytes.
inline constexpr s32 kSceneryPuffsMax = 32;
inline constexpr u32 kSceneryPuffVariants = 192;

// Game data (chosen values): the placement origin and factors (placement units to world units),
// the heading unit (radians), the spread normaliser (four 31-bit draws), the radius constant,
// the unit, the band width and its seven thresholds (fractions of the fog's far distance).
inline constexpr f32 kClusterOrigin = 262144.0f;
inline constexpr f32 kClusterFactorA = 8.0f;
inline constexpr f32 kClusterFactorB = 8.0f;
inline constexpr f32 kClusterHeadingUnit = 0.034906585f;
inline constexpr f32 kClusterSpreadNorm = 4.0f * 2147483648.0f;
inline constexpr f32 kClusterRadius = 32768.0f;
inline constexpr f32 kClusterUnit = 1.0f;
inline constexpr f32 kClusterBandWidth = 0.1f;
inline constexpr f32 kClusterThresholds[7] = {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
inline constexpr u8 kClusterMsgDraw = MSG_DRAW10;

GAME_FN(provisional::Scenery_ClusterHandler, Scenery_ClusterHandler, void, ObjectP o, u8 msg, u32 arg);
// A bell-shaped offset from −range to +range.
GAME_FN(provisional::Scenery_RandSpread, Scenery_RandSpread, s32, s16 range);

// ---- the viewer field -----------------------------------------------------------------------
struct GUEST_RECORD SceneryFieldWork {
  u32 lattice;             // +0  passive object: 128 lattice column and row pairs
  u32 attributes;          // +4  passive object: 128 width offset and kind pairs
  Ptr<f32> band;           // +8  altitude band low, high
  Ptr<f32> colours;        // +12 colour A, colour B
  Ptr<f32> ceiling;        // +16
  Ptr<f32> height_base;    // +20
  Ptr<f32> density;        // +24
  Ptr<f32> strength_pair;  // +28 at the top, at the bottom of the band
  Ptr<f32> width_factor;   // +32
  f32 strength;            // +36
};
GUEST_LAYOUT(SceneryFieldWork, 40, (lattice, 0), (attributes, 4), (band, 8), (colours, 12), (ceiling, 16),
             (height_base, 20), (density, 24), (strength_pair, 28), (width_factor, 32), (strength, 36));

// Game data (chosen values): the altitude unit, the parallax, the lattice's origin and spacing,
// the ring's radii, the half, the unit, the sort depth, the count scale, the width step, the
// factor below the ceiling, the least opacity drawn and the two offset factors.
inline constexpr f32 kFieldAltitudeUnit = 1.0f;
inline constexpr f32 kFieldParallax = 0.5f;
inline constexpr f32 kFieldOrigin = 262144.0f;
inline constexpr f32 kFieldSpacing = 512.0f;
inline constexpr f32 kFieldInner = 4000.0f;
inline constexpr f32 kFieldOuter = 40000.0f;
inline constexpr f32 kFieldHalf = 0.5f;
inline constexpr f32 kFieldUnit = 1.0f;
inline constexpr f32 kFieldSortDepth = 1000.0f;
inline constexpr f32 kFieldCountScale = 128.0f;
inline constexpr f32 kFieldWidthStep = 16.0f;
inline constexpr f32 kFieldBelowFactor = 0.5f;
inline constexpr f32 kFieldAlphaMin = 0.01f;
inline constexpr f32 kFieldOffsetA = 1.0f;
inline constexpr f32 kFieldOffsetB = 0.5f;
// Messages 0 to 10 lead to the bodies; the altitude step runs on the update.
inline constexpr u8 kFieldMessages = 11;
inline constexpr u8 kFieldMsgAltitude = MSG_UPDATE;
inline constexpr u8 kFieldMsgDraw = MSG_DRAW10;

GAME_FN(provisional::Scenery_FieldHandler, Scenery_FieldHandler, void, ObjectP o, u8 msg, u32 arg);
// Two bytes, each uniform over 0..255.
GAME_FN(provisional::Scenery_RandBytePair, Scenery_RandBytePair, void, Ptr<u8> bytes);
// A width offset (the mean of four uniform bytes, less 128) and a kind 0..3.
GAME_FN(provisional::Scenery_RandSizeKind, Scenery_RandSizeKind, void, Ptr<u8> bytes);
