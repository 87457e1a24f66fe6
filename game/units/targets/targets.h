// Mission targets: the objects a stage's target table (the TGT.PMT block that the world object
// loads with the terrain) describes. A target is a class-43 object of up to four part objects
// with an intact and a destroyed form; its handle is kept in a registry by table row.
//
//   target_table.cpp      the table, spawning, the registry and its backup, the scene services
//   target_object.cpp     Target_Handler: creation, update, destruction, hits; the part data
//   target_collision.cpp  segment tests against the parts' faces, the height probe, the box test
//   target_draw.cpp       the camera and draw passes, the model-set list calls
//   target_replay.cpp     the accessors the replay reads and writes through
//
// The target file carries its own copies of the GE command helpers; they behave as the
// family's, and the code here calls the family's named copies.
#pragma once
#include "game/collision/collision.h"
#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/units/entity.h"
#include "game/units/target.h"

// ---- the target table (TGT.PMT) -------------------------------------------------------------
// Every offset in the block counts from its first byte.
struct GUEST_RECORD TgtHeader {
  u8 _0[4];
  s16 target_count;  // +4
  u8 _6[4];
  u16 model_count;  // +10
  u8 _12[2];
  u16 slot_count;     // +14 20-byte slots of the geometry section
  u16 part_lists;     // +16 section 1: s16 part record indices per form
  u16 part_records;   // +18 section 2: 32-byte part records
  u16 model_records;  // +20 48-byte model records
  u8 _22[2];
  u32 attachments;  // +24 attachment section
  u32 geometry;     // +28 geometry section (face data once the world object prepared it)
};
GUEST_LAYOUT(TgtHeader, 32, (target_count, 4), (model_count, 10), (slot_count, 14), (part_lists, 16),
             (part_records, 18), (model_records, 20), (attachments, 24), (geometry, 28));

// One target, record n at 32 + 32 n. The field names are the ones the table editor shows.
struct GUEST_RECORD TgtRecord {
  u16 flags;   // +0
  u16 type;    // +2 low byte (signed): the terrain tile the position is relative to
  f32 x;       // +4 relative to the tile origin
  f32 y;       // +8 absolute height
  f32 z;       // +12 relative to the tile origin
  f32 yaw;     // +16
  u32 list_a;  // +20 part list of form 0 (intact)
  u32 list_b;  // +24 part list of form 1 (destroyed), kTgtNoList for none
  s8 a;        // +28 parts of form 0
  s8 b;        // +29 parts of form 1
  u16 _30;
};
GUEST_LAYOUT(TgtRecord, 32, (flags, 0), (type, 2), (x, 4), (y, 8), (z, 12), (yaw, 16), (list_a, 20), (list_b, 24),
             (a, 28), (b, 29), (_30, 30));
inline constexpr u32 kTgtNoList = 0xFFFFFFFF;

struct GUEST_RECORD TgtPartRecord {
  f32 pos[3];       // +0 in the target's frame
  s32 model;        // +12 offset of the model record, -1: no geometry
  f32 rot[3];       // +16 pitch, yaw, roll in the target's frame
  s32 attach_list;  // +28 offset of the attachment list header, -1: none
};
GUEST_LAYOUT(TgtPartRecord, 32, (pos, 0), (model, 12), (rot, 16), (attach_list, 28));

struct GUEST_RECORD TgtModelRecord {
  u32 first_slot;  // +0 offset of its first slot within the geometry section
  u16 triangles;   // +4
  u16 quads;       // +6
  u8 _8[6];
  u8 list_index;  // +14 display-list index, written by the world object
  u8 _15;
  Vec4 extent;  // +16 its length is the bounding radius
  Vec4 centre;  // +32 bounding-sphere centre offset from the part position
};
GUEST_LAYOUT(TgtModelRecord, 48, (first_slot, 0), (triangles, 4), (quads, 6), (list_index, 14), (extent, 16),
             (centre, 32));

struct GUEST_RECORD TgtAttachList {
  u32 first;  // +0 offset of the first record within the attachment section
  u8 count;   // +4 0..16
  u8 _5[3];
};
GUEST_LAYOUT(TgtAttachList, 8, (first, 0), (count, 4));

struct GUEST_RECORD TgtAttachment {
  f32 pos[3];  // +0 in the part's frame
  u8 follow;   // +12 0: the attached effect follows the part; others are skipped
  u8 fx_kind;  // +13
  s16 param0;  // +14
  s16 param1;  // +16
  u8 _18[2];
};
GUEST_LAYOUT(TgtAttachment, 20, (pos, 0), (follow, 12), (fx_kind, 13), (param0, 14), (param1, 16));

// The geometry section: vertices of 20 bytes (u16 u, v, u32 colour, f32 x, y, z); the face
// data written over them keeps the offsets, 60 bytes per triangle and 80 per quad.
inline constexpr u32 kTgtVertexBytes = 20;
inline constexpr u32 kTgtVertexPos = 8;
inline constexpr u32 kTgtTriangleBytes = 60;
inline constexpr u32 kTgtQuadBytes = 80;

inline constexpr s32 kTargetRows = 48;  // the registry's rows
inline constexpr s32 kTargetMaxParts = 4;
inline constexpr u32 kTargetMaxAttachments = 16;
inline constexpr s32 kTargetClass = 43;
inline constexpr s16 kTargetSubtype = 5;
inline constexpr s16 kTargetAnimHitPoints = 60;

// The creation record a target reads from its user word while it is created.
struct GUEST_RECORD TargetSpawnParams {
  s32 row;        // +0
  s32 placement;  // +4 -1 when the replay recreates the target
  s32 one;        // +8
};
GUEST_LAYOUT(TargetSpawnParams, 12, (row, 0), (placement, 4), (one, 8));

// ---- the target object ----------------------------------------------------------------------
// Animation states (TargetWork +67).
inline constexpr u8 TGT_ANIM_NONE = 0;
inline constexpr u8 TGT_ANIM_BOUND = 1;
inline constexpr u8 TGT_ANIM_PLAYING = 2;
inline constexpr u8 TGT_ANIM_ENDED = 3;
inline constexpr u32 kAnimEndedBit = 0x10;

// The class work area (object +224).
struct GUEST_RECORD TargetWork {
  u32 parts[4];   // +0  part objects of the current form, 0 = none
  Vec4 last_pos;  // +16 position at the last update
  s16 row;        // +32 row of the table
  u8 _34[2];
  u8 form;       // +36 0 intact, 1 destroyed
  u8 prev_form;  // +37 form at the end of the last update
  u8 _38;
  u8 rebuild;         // +39 1: the part matrices must be rebuilt
  u32 sublist;        // +40 this frame's display sub-list
  u32 record_obj;     // +44 passive object holding the UnitRecord
  RecordP record;     // +48
  u32 pose_obj;       // +52 passive object holding the UnitPoseBlock
  u32 pose;           // +56
  u32 param_slot;     // +60 the parameter row, filled by Ground_BindRecord
  s16 placement;      // +64 -1: no UnitRecord
  u8 matrices_fresh;  // +66 1: the part matrices were rebuilt since the last camera pass
  u8 anim_state;      // +67 TGT_ANIM_*
  u8 _68[28];
};
GUEST_LAYOUT(TargetWork, 96, (parts, 0), (last_pos, 16), (row, 32), (form, 36), (prev_form, 37), (rebuild, 39),
             (sublist, 40), (record_obj, 44), (record, 48), (pose_obj, 52), (pose, 56), (param_slot, 60),
             (placement, 64), (matrices_fresh, 66), (anim_state, 67));
using TargetWorkP = Ptr<TargetWork>;

// The 256 bytes from +32 of each part object.
struct GUEST_RECORD TargetPartData {
  Mtx matrix;  // +0   part frame to world; the camera pass makes row 3 camera-relative
  u8 _64[48];
  f32 fuse;            // +112 60 Hz ticks (animated targets)
  f32 radius;          // +116 bounding radius of the model, 0 without one
  u32 vertices;        // +120 first vertex in the working geometry copy, 0 without a model
  u32 fx_handles[16];  // +124 one per attachment record
  u8 _188[4];
  Vec4 local_pos;   // +192 in the target frame
  Vec4 local_rot;   // +208
  Vec4 world_pos;   // +224
  u32 faces;        // +240 face data in the block, 0 without a model
  u32 attachments;  // +244 first attachment record, 0 without
  s16 model;        // +248 -1 none
  u16 triangles;    // +250
  u16 quads;        // +252
  u8 attach_count;  // +254
  u8 _255;
};
GUEST_LAYOUT(TargetPartData, 256, (matrix, 0), (fuse, 112), (radius, 116), (vertices, 120), (fx_handles, 124),
             (local_pos, 192), (local_rot, 208), (world_pos, 224), (faces, 240), (attachments, 244), (model, 248),
             (triangles, 250), (quads, 252), (attach_count, 254));
using TargetPartP = Ptr<TargetPartData>;

inline TargetWorkP target_work(ObjectP o) { return TargetWorkP(o.at(&GameObject::work).addr()); }
inline TargetPartP part_data(u32 part_object) { return TargetPartP(part_object + 32); }

// ---- drawing --------------------------------------------------------------------------------
// What the world object builds from the block for drawing (game/world/tile_objects.h).
struct GUEST_RECORD TargetModelSet {
  u32 block;        // +0  the TGT.PMT block, 0 when there is none
  u32 vertices;     // +4  the copy of its vertex section
  u32 textures[3];  // +8  texture ids of levels 0 to 2; a 0 ends them
  u32 begin_list;   // +20 the texture and vertex state
  u32 end_list;     // +24 the restore
  u32 list_table;   // +28 u32 list addresses by display-list index
  f32 bias;         // +32
  f32 slope;        // +36
  u32 trilinear;    // +40
};
GUEST_LAYOUT(TargetModelSet, 44, (block, 0), (vertices, 4), (textures, 8), (begin_list, 20), (end_list, 24),
             (list_table, 28), (bias, 32), (slope, 36), (trilinear, 40));
using TargetModelSetP = Ptr<TargetModelSet>;

// ---- globals and image data -----------------------------------------------------------------
GUEST_VAR(0x08a8ebb4, u32[48], g_TargetHandles);
GUEST_VAR(0x08a8ec74, u32[48], g_TargetHandlesBackup);
GUEST_VAR(0x08a8eb1c, TargetModelSet, g_TargetModelSet);
// The segment-box test's six face normals, built once.
GUEST_VAR(0x08a8ed38, u8, g_TargetBoxNormalsReady);
GUEST_VAR(0x08a8ed40, Vec4[6], g_TargetBoxNormals);

IMAGE_STRING(0x08a44168, k_TargetAnimNameFormat);       // the target's animation resource name, by row
IMAGE_CONST(0x08a44174, f32, k_TargetPointW);           // w of positions and attachment points
IMAGE_CONST(0x08a44178, f32, k_TargetSentinel);         // last position after creation; burnt-out fuse
IMAGE_CONST(0x08a4417c, f32, k_TargetRunMode2Offset);   // x and z of an animated target in run mode 2
IMAGE_CONST(0x08a44180, f32, k_TargetFuseEffectParam);  // the burn-out effect's model parameter
GUEST_VAR(0x08a44184, u32[28], g_TargetHandlerTable);
IMAGE_CONST(0x08a441f4, f32, k_TargetPartW);         // w of part positions, effect parameters 2 and 3
IMAGE_CONST(0x08a441f8, f32, k_TargetFxParamScale);  // effect parameter 1 factor
IMAGE_CONST(0x08a441fc, f32, k_TargetFuseTime);      // a part's fuse at build
IMAGE_CONST(0x08a44200, f32, k_TargetBoxC1);         // box face normals: positive axis
IMAGE_CONST(0x08a44204, f32, k_TargetBoxC2);         //                   negative axis
IMAGE_CONST(0x08a44208, f32, k_TargetBoxC3);         // a box face faces the segment at or below this
IMAGE_CONST(0x08a4423c, f32, k_TargetProbeReach);    // the height probe's distance limit
IMAGE_CONST(0x08a44240, f32, k_TargetProbeRise);     // the height probe starts this far above the unit
IMAGE_CONST(0x08a44244, f32, k_TargetProbeW);
IMAGE_CONST(0x08a44248, f32, k_TargetProbeFloor);  // the height probe's end height
IMAGE_CONST(0x08a4424c, f32, k_TargetReplayPointW);
// Fuse times of the destroyed form in missions 6 and 7: row n, part v at +8 n + 4 v.
GUEST_VAR(0x08a53fe0, f32[10], k_TargetFuseTable);

inline constexpr u32 kTargetBurnOutClass = 2;
inline constexpr s16 kTargetBurnOutSubtype = 0x444;
inline constexpr u32 kTargetBurnOutSound = 0x06000003;
inline constexpr u32 kReplayEventTargetBurnOut = 6;
inline constexpr u8 kTargetHitCode = 19;  // probe +112 after a target hit

// ---- functions ------------------------------------------------------------------------------
// The table and the registry.
GAME_FN(0x08895450, Target_Count, s32);
GAME_FN(0x088954a8, Target_SpawnFromTable, ObjectP, s32 n, ObjectP owner, s32 placement);
GAME_FN(0x08899478, Target_SaveTable, void);
GAME_FN(0x088994b4, Target_RestoreTable, void);
// Binds an animation to row n's target; 0 when it does not exist, else 1.
GAME_FN(0x08895744, Target_SceneBindAnim, s32, s32 n, u32 data, f32 start);
// 1 when row n's target's animation has ended, 0 otherwise or when it does not exist.
GAME_FN(0x088957d0, Target_SceneAnimStep, s32, s32 n, f32 step);

// The object.
GAME_FN(0x08895878, Target_Handler, u32, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Target_Handler);  // the class table's handler
GAME_FN(0x088970c8, Target_BuildParts, void, ObjectP o);
// Adds one to the configuration's ground kill count; its new value.
GAME_FN(0x0889a894, Config_AddGroundKill, s32, ConfigP c);

// Collision.
GAME_FN(0x088984dc, Target_CollideSegment, s32, ObjectP o, CollProbeP q);
GAME_FN(0x08899220, Target_CollideRegistered, s32, s32 n, CollProbeP q);
GAME_FN(0x088992a0, Target_SurfaceHeight, s32, Ptr<f32> out, ObjectP unit, s32 n);
GAME_FN(0x08897a50, Target_SegmentBox, s32, Vec4P extent, Vec4P centre, Vec4P start, Vec4P end, Vec4P dir, f32 tmax);

// The replay's accessors.
GAME_FN(0x088994f0, Target_GetRow, s32, ObjectP o);
GAME_FN(0x08899524, Target_CountParts, s32, ObjectP o);
GAME_FN(0x088995a4, Target_PartPos, TargetPartP, ObjectP o, s32 i);
GAME_FN(0x088995f4, Target_PartStateAddr, Vec4P, ObjectP o, s32 i);
GAME_FN(0x08899648, Target_ExtraStateAddr, Ptr<u8>, ObjectP o);
GAME_FN(0x0889967c, Target_ReplayUpdateParts, void, ObjectP o);

// Drawing.
GAME_FN(0x0889a8c8, Target_BeginModelSet, void, TargetModelSetP set);
GAME_FN(0x0889a950, Target_CallModelList, void, TargetModelSetP set, s32 model);
GAME_FN(0x0889aa1c, Target_EndModelSet, void, TargetModelSetP set);
GAME_FN(0x088976d4, Target_BeginDirectDraw, void, s32 texture);
GAME_FN(0x08897868, Target_DrawPartGeometry, void, TargetPartP part);

// ---- shared helpers of the target code ------------------------------------------------------
// The block, or 0.
Ptr<TgtHeader> target_block(Game g);
// Record n of the block.
inline Ptr<TgtRecord> target_record(Ptr<TgtHeader> block, s32 n) {
  return Ptr<TgtRecord>(block.addr() + 32 + 32 * static_cast<u32>(n));
}
// The part count of a form (record byte +28 + form), bounded to 0..4: the parts index four
// words of the work area.
s32 target_part_count(Ptr<TgtRecord> r, u8 form);
// The part record of part v of a form.
Ptr<TgtPartRecord> target_part_record(Ptr<TgtHeader> block, Ptr<TgtRecord> r, u8 form, s32 v);
// A registry row's live target, 0 for a row outside 0..47 or a target that has gone.
ObjectP target_of_row(Game g, s32 n);
