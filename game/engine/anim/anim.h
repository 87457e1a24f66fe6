// Skeletal animation: the node and key record pools, animation instances bound to keyframed
// animation data, their evaluation, playback and cross-fades, node matrices for drawing, and
// nodes driven directly by a rate-limited time or by control inputs.
//
// Animation data (AnimData) is a resource block read in place: a u16 frame count at +8, the node
// count at +10, the flags at +11 (0x10 loops), then offsets of the node table (12-byte entries:
// parent byte, name) and of the rotation, translation and scale tracks. A track holds one block
// per node: a u16 key count K and K key records of `kind` u16 words (word 0 the frame, 0xFFFF
// for a constant); rotations are four s16 (kind 5), translations and scales three floats stored
// as u16 pairs (kind 7).
#pragma once
#include "game/engine/math/vector.h"

// ---- records -----------------------------------------------------------------------------
// One pose: rotation quaternion, translation, scale.
struct GUEST_RECORD AnimChannel {
  Vec4 rotation;     // +0
  Vec4 translation;  // +16
  Vec4 scale;        // +32
};
GUEST_LAYOUT(AnimChannel, 48, (rotation, 0), (translation, 16), (scale, 32));
using AnimChannelP = Ptr<AnimChannel>;

// An animated node, from the node pool; chained through `next`.
struct GUEST_RECORD AnimNode {
  u32 next;             // +0   next node of the chain, 0 at the end
  u32 rot_cursor;       // +4   current key record of the node's rotation block
  u32 trans_cursor;     // +8
  u32 scale_cursor;     // +12
  AnimChannel target;   // +16  target pose of a cross-fade
  AnimChannel start;    // +64  start pose of a cross-fade
  AnimChannel current;  // +112 the evaluated pose
  f32 time;             // +160 time of the node's last evaluation
  u8 index;             // +164 position in the animation's node order
  u8 parent;            // +165 parent node, 0xFF for a root
  u8 skip;              // +166 kAnimSkip* bits: channels left as they are
  u8 _167;
  u16 cursor_record[3];  // +168 each cursor's record number inside its block (rotation, translation, scale)
  u8 _174[2];
};
GUEST_LAYOUT(AnimNode, 176, (next, 0), (rot_cursor, 4), (trans_cursor, 8), (scale_cursor, 12), (target, 16),
             (start, 64), (current, 112), (time, 160), (index, 164), (parent, 165), (skip, 166), (cursor_record, 168));
using AnimNodeP = Ptr<AnimNode>;

inline constexpr u8 kAnimSkipScale = 1;
inline constexpr u8 kAnimSkipRotation = 2;
inline constexpr u8 kAnimSkipTranslation = 4;

// Maps model nodes to animation nodes and back; 0xFF unbound.
inline constexpr u32 kAnimKeyNodes = 48;
struct GUEST_RECORD AnimKey {
  u8 anim_of_model[kAnimKeyNodes];  // +0  animation node bound to model node i
  u8 model_of_anim[kAnimKeyNodes];  // +48 model node bound to animation node j
};
GUEST_LAYOUT(AnimKey, 96, (anim_of_model, 0), (model_of_anim, 48));
using AnimKeyP = Ptr<AnimKey>;

// One animation data block bound to a node chain.
struct GUEST_RECORD AnimInstance {
  s32 node_count;  // +0  nodes evaluated
  u32 chain;       // +4  first AnimNode, 0 for none
  u32 key;         // +8  AnimKey, 0 for a direct instance
  f32 time;        // +12 in frames
  f32 fade;        // +16 cross-fade length, 0 when none runs
  u32 data;        // +20 the bound AnimData
};
GUEST_LAYOUT(AnimInstance, 24, (node_count, 0), (chain, 4), (key, 8), (time, 12), (fade, 16), (data, 20));
using AnimInstanceP = Ptr<AnimInstance>;

// The fields of an animation data block that the code reads.
struct GUEST_RECORD AnimData {
  u8 _0[8];
  u16 frames;     // +8  frame count F; the last frame is F - 1
  u8 node_count;  // +10
  u8 flags;       // +11 kAnimLoops
  u8 _12[4];
  u32 node_table;   // +16 offsets from the block's start
  u32 rot_track;    // +20
  u32 trans_track;  // +24
  u32 scale_track;  // +28
};
GUEST_LAYOUT(AnimData, 32, (frames, 8), (node_count, 10), (flags, 11), (node_table, 16), (rot_track, 20),
             (trans_track, 24), (scale_track, 28));
using AnimDataP = Ptr<AnimData>;
inline constexpr u8 kAnimLoops = 0x10;
inline constexpr u32 kAnimNodeEntry = 12;     // node-table entry: parent byte, 11-byte name
inline constexpr u32 kAnimFrameRecords = 32;  // frame-record data: 32-byte records from +32

// Results of the updates.
inline constexpr s32 kAnimEnded = 0x10;
inline constexpr s32 kAnimFaded = 0x01;

// Control tables: up to six inputs mapped to target times of groups of nodes.
struct GUEST_RECORD AnimControlEntry {
  s8 input;  // +0 0 = the constant 0, 1..6 = the inputs
  u8 kind;   // +1 rule; 0 ends the list
  u8 _2[2];
  f32 in_lo;   // +4
  f32 in_hi;   // +8
  f32 out_lo;  // +12
  f32 out_hi;  // +16
};
GUEST_LAYOUT(AnimControlEntry, 20, (input, 0), (kind, 1), (in_lo, 4), (in_hi, 8), (out_lo, 12), (out_hi, 16));

struct GUEST_RECORD AnimControlPart {
  s8 node_count;              // +0 at most 7
  u8 nodes[7];                // +1 animation node numbers
  f32 base;                   // +8
  f32 rate;                   // +12 per 60 Hz tick
  AnimControlEntry rules[5];  // +16
};
GUEST_LAYOUT(AnimControlPart, 116, (node_count, 0), (nodes, 1), (base, 8), (rate, 12), (rules, 16));

struct GUEST_RECORD AnimControlTable {
  u8 _0[4];
  u32 part_count;  // +4
  u8 _8[8];
  // +16: part_count AnimControlPart records
};
GUEST_LAYOUT(AnimControlTable, 16, (part_count, 4));
inline constexpr u32 kAnimControlParts = 16;

// ---- pools -------------------------------------------------------------------------------
inline constexpr u32 kAnimPoolRecords = 2048;
GUEST_VAR(0x08ab3110, s32, g_AnimNodeFreeCount);
GUEST_VAR(0x08ab3114, u32, g_AnimNodeStackTop);
GUEST_VAR(0x08ab3118, s32, g_AnimKeyFreeCount);
GUEST_VAR(0x08ab311c, u32, g_AnimKeyStackTop);
GUEST_VAR(0x08ab3120, AnimNode[kAnimPoolRecords], g_AnimNodePool);
GUEST_VAR(0x08b0b120, u32[kAnimPoolRecords], g_AnimNodeFreeStack);
GUEST_VAR(0x08b0d120, AnimKey[kAnimPoolRecords], g_AnimKeyPool);
GUEST_VAR(0x08b3d120, u32[kAnimPoolRecords], g_AnimKeyFreeStack);

// ---- image constants ---------------------------------------------------------------------
IMAGE_CONST(0x08a4b1f0, f32, k_AnimTimeCeiling);        // time ceiling of Anim_Update
IMAGE_CONST(0x08a4b1f4, f32, k_AnimDirectTimeCeiling);  // of Anim_UpdateDirect
IMAGE_CONST(0x08a4b1fc, f32, k_AnimDriveForward);       // Anim_DriveNode: direction for a later target
IMAGE_CONST(0x08a4b200, f32, k_AnimDriveBackward);      //                 for an earlier one
IMAGE_CONST(0x08a4b204, f32, k_AnimControlScale);       // Anim_DriveByInputs: value scale
IMAGE_CONST(0x08a4b208, f32, k_AnimControlClamp);       //   upper clamp
IMAGE_CONST(0x08a4b20c, f32, k_AnimControlReference);   //   reference of the farther rule
IMAGE_CONST(0x08a4b210, f32, k_AnimControlTimeA);       //   time scales
IMAGE_CONST(0x08a4b214, f32, k_AnimControlTimeB);
GUEST_VAR(0x08a4b218, u32[7], g_AnimControlRuleTable);  // the rule of each kind, a jump table
IMAGE_CONST(0x08a4b234, f32, k_AnimNodeTranslationW);   // translation w of Anim_BuildNodeMatrices
IMAGE_CONST(0x08a4b238, f32, k_AnimNodeChildScale);     // Anim_BuildNodeMatricesN: child translation scale
IMAGE_CONST(0x08a4b23c, f32, k_AnimNodeSingleW);        //   its translation w
IMAGE_CONST(0x08a4b240, f32, k_AnimBlendOne);           // the one of the blend weight
IMAGE_CONST(0x08a4b244, f32, k_AnimRotationKeyScale);   // s16 rotation key to float

// ---- pools -------------------------------------------------------------------------------
GAME_FN(0x089b3eb0, AnimPool_Init, void);
// A chain of n node records, 0 when n is below 1 or more than the free records.
GAME_FN(0x089b3fd0, AnimPool_AllocNodes, u32, s32 n);
// 1 when taken back (or chain is 0), 0 when the return would overfill the pool.
GAME_FN(0x089b4098, AnimPool_FreeNodes, s32, u32 chain, s32 n);
GAME_FN(0x089b4170, AnimPool_FreeCount, s32);
GAME_FN(0x089b3e84, AnimPool_AllFree, s32);
// One key record, 0 when none is free.
GAME_FN(0x089b4194, AnimPool_AllocKey, u32);
// 1; a record outside the pool, or one too many, ends the run (BREAK 7).
GAME_FN(0x089b41dc, AnimPool_FreeKey, s32, u32 record);
GAME_FN(0x089b6c14, AnimPool_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(0x089b6d0c, AnimPool_GlobalCtor, void);
GAME_FN(0x089b6eb8, AnimNode_Construct, void, AnimNodeP node);      // stores nothing
GAME_FN(0x089b6cbc, AnimChannel_Construct, void, AnimChannelP ch);  // stores nothing

// ---- instances ---------------------------------------------------------------------------
GAME_FN(0x0884d2d4, AnimInstance_Construct, void, AnimInstanceP a);
GAME_FN(0x0884d314, AnimInstance_Destruct, void, AnimInstanceP a);
GAME_FN(0x089b42f8, Anim_Bind, void, AnimInstanceP a, u32 data, f32 time);
GAME_FN(0x089b43b8, Anim_BindDirect, void, AnimInstanceP a, u32 data, f32 time);
GAME_FN(0x089b4450, Anim_InitNodes, void, AnimInstanceP a, f32 time);
// Binds the model nodes of `table` (12-byte name entries) to the animation's nodes by name.
GAME_FN(0x089b4518, Anim_ResetKeyState, void, AnimInstanceP a, u32 table, s32 count);
GAME_FN(0x089b46d4, Anim_Evaluate, void, AnimInstanceP a, u32 data, f32 time);
GAME_FN(0x089b49d4, Anim_EvaluateDirect, void, AnimInstanceP a, u32 data, f32 time);
GAME_FN(0x089b4d78, Anim_Update, s32, AnimInstanceP a, f32 step);
GAME_FN(0x089b529c, Anim_UpdateDirect, s32, AnimInstanceP a, f32 step);
GAME_FN(0x089b5ac0, Anim_EvaluateInto, void, AnimInstanceP a, u32 data, f32 time, f32 fade);
GAME_FN(0x089b4d18, Anim_Release, void, AnimInstanceP a);
GAME_FN(0x089b6ae0, Anim_SetDataAndTime, void, AnimInstanceP a, u32 data, f32 time);
GAME_FN(0x089b6a20, Anim_FindNode, s32, AnimInstanceP a, Ptr<const char> name);
GAME_FN(0x089b6f10, Anim_ListNodes, void, Ptr<u32> table, u32 chain);
GAME_FN(0x089b6f80, Anim_IndexNodes, void, Ptr<u32> table, u32 chain);
GAME_FN(0x089b65dc, Anim_AdvanceStream, u32, AnimInstanceP a, Ptr<u32> position, s32 kind, f32 time);
GAME_FN(0x089b6710, Anim_EvalChannel, void, AnimInstanceP a, Ptr<u32> cursor, s32 kind, Vec4P dst, f32 time);
GAME_FN(0x089b6ff4, Anim_DecodeKeyS16x4, void, Vec4P dst, u32 record);
GAME_FN(0x089b7090, Anim_DecodeKeyF32x3, void, Vec4P dst, u32 record);
GAME_FN(0x089b6d3c, Anim_BlendChannel, void, Vec4P dst, Vec4P q0, Vec4P q1, f32 u);
GAME_FN(0x089b6b20, Anim_CopyFrameRecord, s32, AnimInstanceP a, Ptr<void> dst, f32 step);

inline constexpr s32 kAnimKindRotation = 5;
inline constexpr s32 kAnimKindVector = 7;
inline constexpr u32 kAnimNodeTable = 128;  // node tables of the evaluation

// ---- node matrices and driven nodes ------------------------------------------------------
GAME_FN(0x089b62b8, Anim_BuildNodeMatrices, void, AnimInstanceP a, MtxP mats, MtxP root, s32 count);
GAME_FN(0x089b6460, Anim_BuildNodeMatricesN, void, AnimInstanceP a, MtxP dst, s32 node, MtxP parent);
GAME_FN(0x089b7160, Anim_ComposeNodeMatrix, void, MtxP dst, Vec4P q, Vec4P s, Vec4P t, MtxP parent);
