// The trail (class 74): a ribbon of up to 21 sampled points behind its owner, drawn as strips of
// prebuilt meshes skinned between two bone frames; and the stage's shared effect resources that
// the world handler prepares with it (the world tint, the trail textures, the strip meshes and
// their bone pre-matrices).
#pragma once
#include "game/effects/effects.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/layer/provisional/boot.h"
#include "runtime/core/alx.h"

GAME_FN(0x08940f8c, Fx_TrailHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_TrailHandler);  // the class table's handler
// Stage set-up of the shared effect resources; creates the class-92 object.
GAME_FN(0x08941c48, Fx_CreateWorldEffect, void);
// The class-92 world effect, which the stage set-up and the replay's start create. Nothing
// describes what it does: its handler keeps the object alive, answers every message as an object
// that draws nothing, and says so once, the first time one is created.
inline constexpr s32 kFxWorldEffectClass = 92;
GAME_FN(provisional::Fx_WorldEffectHandler, Fx_WorldEffectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_WorldEffectHandler);                          // class 92's handler
GUEST_VAR(provisional::g_FxWorldEffectNoted, u8, g_FxWorldEffectNoted);  // 1 once the line is printed
// With (1, 0xffff) clears g_FxZeroVec; other arguments do nothing.
GAME_FN(0x0894559c, Fx_TrailStaticInit, void, s32 flag, s32 priority);
GAME_FN(0x089466f8, Fx_TrailStaticInitEntry, void);
GAME_REACHED_BY_ADDRESS(Fx_TrailStaticInitEntry);  // the image's start-up list

// Drawing.
GAME_FN(0x089423b8, Fx_TrailDraw, void, ObjectP o, u32 work);
// One segment between two frames: the two bones and one strip of the style's mesh at the level's
// row. The length is not used.
GAME_FN(0x08943a90, Fx_TrailDrawSegment, void, MtxP a, MtxP b, f32 distance, f32 length, s32 level, s32 style);
// Camera-facing puffs along one segment, fading with the distance from the camera.
GAME_FN(0x08943f34, Fx_TrailDrawPuffs, void, MtxP a, MtxP b, f32 distance_a, f32 distance_b, f32 alpha);
// One row of a coloured strip mesh: n + 2 vertices in pairs (n even), alpha or flame colours
// graded by the row.
GAME_FN(0x089448a0, Fx_BuildTrailStrip, void, u32 buffer, s32 n, s32 row, s32 flame);
// One row of the plain strip mesh (the row is not used: all rows are alike).
GAME_FN(0x08945084, Fx_BuildTrailStripPlain, void, u32 buffer, s32 n, s32 row);
// The unit's own bone-matrix writer: its arguments go on to the model module's GeList_BoneMatrix.
// Listed under its module's name, so that looking GeList_BoneMatrix up by name still finds the
// model module's.
GAME_FN(0x08945860, GeTrail_BoneMatrix, void, GeListP list, s32 slot, MtxP m);

// The class work area (object +224).
struct GUEST_RECORD FxTrailWork {
  u32 store;        // +0  the point store: a passive object
  u32 owner;        // +4  handle, 0 none
  u32 child;        // +8  handle of the child library effect (set-up A), 0 none
  u32 ring;         // +12 the store's data: 21 points; 0 without a store
  u16 first;        // +16 the oldest point's index
  u16 last;         // +18 the newest point's index
  f32 width;        // +20
  f32 intensity;    // +24 engine intensity (styles 1 and 2)
  u32 age;          // +28 updates
  u32 phase;        // +32 random phase of the jitter
  u32 lifetime;     // +36 updates
  s32 sound;        // +40 playing sound handle, -1 none
  u8 interval;      // +44 sampling interval in updates
  s8 countdown;     // +45 sampling countdown
  u8 style;         // +46 0..5
  s8 locator;       // +47 locator on the owner's model, -1 not resolved
  s16 model_index;  // +48 owner model for which the locator was resolved, -1 none
};
GUEST_LAYOUT(FxTrailWork, 50, (store, 0), (owner, 4), (child, 8), (ring, 12), (first, 16), (last, 18), (width, 20),
             (intensity, 24), (age, 28), (phase, 32), (lifetime, 36), (sound, 40), (interval, 44), (countdown, 45),
             (style, 46), (locator, 47), (model_index, 48));

inline constexpr u32 kTrailRingPoints = 21;
struct GUEST_RECORD FxTrailPoint {
  f32 x, y, z;
};
GUEST_LAYOUT(FxTrailPoint, 12, (x, 0), (y, 4), (z, 8));
// Point index n lives in slot n mod 21.
struct GUEST_RECORD FxTrailRing {
  FxTrailPoint points[kTrailRingPoints];
};
GUEST_LAYOUT(FxTrailRing, 252, (points, 0));

// Strip vertices: two 8-bit bone weights, 8-bit texture coordinates, (colour,) float position.
struct GUEST_RECORD FxStripVertex {  // GE vertex type 0x00439D
  u8 weight0, weight1, u, v;
  u32 colour;  // R, G, B, A from the low byte up
  f32 x, y, z;
};
GUEST_LAYOUT(FxStripVertex, 20, (weight0, 0), (weight1, 1), (u, 2), (v, 3), (colour, 4), (x, 8), (y, 12), (z, 16));
struct GUEST_RECORD FxStripPlainVertex {  // GE vertex type 0x004381
  u8 weight0, weight1, u, v;
  f32 x, y, z;
};
GUEST_LAYOUT(FxStripPlainVertex, 16, (weight0, 0), (weight1, 1), (u, 2), (v, 3), (x, 4), (y, 8), (z, 12));
// A puff quad's vertex (GE vertex type 0x000183): float texture coordinates and position.
struct GUEST_RECORD FxPuffVertex {
  f32 u, v, x, y, z;
};
GUEST_LAYOUT(FxPuffVertex, 20, (u, 0), (v, 4), (x, 8), (y, 12), (z, 16));
inline constexpr u32 kStripVertexType = 0x00439D;
inline constexpr u32 kStripPlainVertexType = 0x004381;
inline constexpr u32 kPuffVertexType = 0x000183;

// The unit's globals.
GUEST_VAR(0x08aa0104, u16[4], g_FxTrailTexIds);  // puff, body, end cap, flame
GUEST_VAR(0x08aa0110, Mtx, g_FxTrailBoneA);
GUEST_VAR(0x08aa0150, Mtx, g_FxTrailBoneB);
inline constexpr u32 kTrailMeshRows = 19;
GUEST_VAR(0x08aa0190, FxStripVertex[19][16], g_FxTrailMeshFine);
GUEST_VAR(0x08aa1950, FxStripVertex[19][4], g_FxTrailMeshCoarse);
GUEST_VAR(0x08aa1f40, FxStripVertex[19][6], g_FxTrailMeshFlame);
GUEST_VAR(0x08aa2828, FxStripPlainVertex[19][8], g_FxTrailMeshPlain);
GUEST_VAR(0x08aa31b0, Vec4, g_FxZeroVec);
GUEST_VAR(0x08aa31c0, s8, g_FxTrailSoundCount);

// Image tables and constants of the trail.
GUEST_VAR(0x08a476bc, u32[13], k_FxTrailMessageCases);
GUEST_VAR(0x08a476f0, u32[6], k_FxTrailStyleCases);
GUEST_VAR(0x08a58490, u32[6], k_FxTrailLocatorNames);  // 0: follow the owner's position
IMAGE_CONST(0x08a47698, f32, k_FxTrailUnit);           // initial width, intensity ceiling
IMAGE_CONST(0x08a4769c, f32, k_FxTrailBigModel);       // model size above which set-up A is wide and sounds
IMAGE_CONST(0x08a476a0, f32, k_FxTrailWidthAB);
IMAGE_CONST(0x08a476a4, f32, k_FxTrailChildScale);  // width to the child's parameter B
IMAGE_CONST(0x08a476a8, f32, k_FxTrailWidthC);
IMAGE_CONST(0x08a476ac, f32, k_FxTrailWidthD);
IMAGE_CONST(0x08a476b0, f32, k_FxTrailLowHeight);      // below it the engine target is scaled down
IMAGE_CONST(0x08a476b4, f32, k_FxTrailIntensityRate);  // per 60 Hz tick
IMAGE_CONST(0x08a476b8, f32, k_FxTrailIntensityFloor);
IMAGE_STRING(0x08a47708, k_FxEnvironmentName);
IMAGE_STRING(0x08a47710, k_FxTrailTexName0);
IMAGE_STRING(0x08a4771c, k_FxTrailTexName1);
IMAGE_STRING(0x08a47728, k_FxTrailTexName2);
IMAGE_STRING(0x08a47734, k_FxTrailTexName3);
IMAGE_CONST(0x08a47740, f32, k_FxTintInitial);  // also the blend factor of the colour pairs
IMAGE_CONST(0x08a47744, f32, k_FxTintPairB);    // weight of the second colour pair
IMAGE_CONST(0x08a47748, f32, k_FxTintCeiling);  // also the ambient floats' byte scale
IMAGE_CONST(0x08a4774c, f32, k_FxTint2p31);
IMAGE_CONST(0x08a47750, f32, k_FxTrailStripLength);  // z length of one strip (bone B's offset)

// Image constants of the drawing.
IMAGE_CONST(0x08a47754, f32, k_FxTrailK1);  // age step of the jitter and the width growth
IMAGE_CONST(0x08a47758, f32, k_FxTrailDrawUnit);
IMAGE_CONST(0x08a4775c, f32, k_FxTrailMidFactor);  // the segment's middle point
IMAGE_CONST(0x08a47760, f32, k_FxTrailRadiusAdd);
IMAGE_CONST(0x08a47764, f32, k_FxTrailWidthGrowth);  // per unit of distance from the camera
IMAGE_CONST(0x08a47768, f32, k_FxTrailJitter);
IMAGE_CONST(0x08a4776c, f32, k_FxTrailEngineOffset);
IMAGE_CONST(0x08a47770, f32, k_FxTrailEngineDivisor);
IMAGE_CONST(0x08a47774, f32, k_FxTrailEngineAlpha);
IMAGE_CONST(0x08a47778, f32, k_FxTrailDraw2p31);
IMAGE_CONST(0x08a4777c, f32, k_FxTrailCapScale);  // U scale of the engine trails' last segment
IMAGE_CONST(0x08a47780, f32, k_FxTrailPuffNear);  // a segment nearer than this gets puffs
IMAGE_CONST(0x08a47784, f32, k_FxTrailPuffLevelDivisor);
IMAGE_CONST(0x08a47788, f32, k_FxTrailPuffMinAlpha);
GUEST_VAR(0x08a4778c, u32[6], k_FxTrailJitterCases);
IMAGE_CONST(0x08a477a4, f32, k_FxTrailFineNear);  // nearer segments use the fine mesh
IMAGE_CONST(0x08a477a8, f32, k_FxTrailPuffSpacing);
IMAGE_CONST(0x08a477ac, f32, k_FxTrailPuffEndOnOffset);
IMAGE_CONST(0x08a477b0, f32, k_FxTrailPuffEndOnDivisor);
IMAGE_CONST(0x08a477b4, f32, k_FxTrailPuffUnit);
IMAGE_CONST(0x08a477b8, f32, k_FxTrailPuffFade);  // fading from here, gone at twice it
IMAGE_CONST(0x08a477c0, f32, k_FxTrailPuffAlphaScale);
IMAGE_CONST(0x08a477c8, f32, k_FxStripWeightSum);
IMAGE_CONST(0x08a477cc, f32, k_FxStripLength);
IMAGE_CONST(0x08a477d0, f32, k_FxStripLevelRange);
IMAGE_CONST(0x08a477d4, f32, k_FxStripByteScale);
IMAGE_CONST(0x08a477d8, f32, k_FxStrip2p31);
IMAGE_CONST(0x08a477dc, f32, k_FxStripEdgeX0);
IMAGE_CONST(0x08a477e0, f32, k_FxStripEdgeX1);
IMAGE_CONST(0x08a477e4, f32, k_FxPlainWeightSum);
IMAGE_CONST(0x08a477e8, f32, k_FxPlainLength);
IMAGE_CONST(0x08a477ec, f32, k_FxPlainByteScale);
IMAGE_CONST(0x08a477f0, f32, k_FxPlain2p31);
IMAGE_CONST(0x08a477f4, f32, k_FxPlainEdgeX0);
IMAGE_CONST(0x08a477f8, f32, k_FxPlainEdgeX1);
GUEST_VAR(0x08a584a8, f32[6], k_FxTrailUScales);         // texture U scale of the body, by style
GUEST_VAR(0x08a58350, FxPuffVertex[16], k_FxPuffQuads);  // four quads of four vertices
