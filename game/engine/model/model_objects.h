// Model objects: a game object showing a registered model, with its animation instance (+80),
// collision-grid membership, collision-mesh parts, draw record, node and locator queries; the
// passive objects of list 3.
#pragma once
#include "game/engine/anim/anim.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// Model bits of the flag word +136.
inline constexpr u32 OBJF_DRAW_PLAIN = 0x00000020;   // draw record flags = 0x0001
inline constexpr u32 OBJF_DRAW_1000 = 0x00000040;    // draw record flag 0x1000
inline constexpr u32 OBJF_ROOT_CLEAR = 0x00000080;   // the root translation is cleared after updates
inline constexpr u32 OBJF_ROOT_MOTION = 0x00000100;  // the root translation moves the object
inline constexpr u32 OBJF_RADIUS_MARGIN = 0x00000200;
inline constexpr u32 OBJF_MODEL_NOT_CLASS3 = 0x00000800;
inline constexpr u32 OBJF_BOTH_ROTATIONS = 0x00001000;  // Obj_BuildMatrix: the first rotation too
inline constexpr u32 OBJF_DRAW_DIM = 0x00004000;        // draw record flag 0x0200
inline constexpr u32 OBJF_HAS_MODEL = 0x00020000;
inline constexpr u32 OBJF_RADIUS_MARGIN2 = 0x00080000;  // and draw record flag 0x0010
inline constexpr u32 OBJF_DRAW_LIT = 0x00200000;        // draw record flag 0x0020
inline constexpr u32 OBJF_DRAW_LIGHT2 = 0x00400000;     // draw record flag 0x0100
inline constexpr u32 OBJF_DRAW_EFFECT = 0x00800000;     // draw record flag 0x0040
inline constexpr u32 OBJF_ANIM_WRAPPED = 0x01000000;
inline constexpr u32 OBJF_KEEP_NODE_MATRICES = 0x02000000;
// Frame flag word +140.
inline constexpr u32 OBJFF_VIS_TESTED = 0x80000000;
inline constexpr u32 OBJFF_OUT_OF_GRID = 0x40000000;
inline constexpr u32 OBJFF_VISIBLE = 0x20000000;

inline constexpr u32 kObjAnim = 80;  // the object's AnimInstance
inline AnimInstanceP obj_anim(ObjectP o) { return AnimInstanceP(o.addr() + kObjAnim); }

// ---- image data --------------------------------------------------------------------------
IMAGE_CONST(0x08a4b248, f32, k_ModelUnplacedMarker);  // position and rotation x at creation
IMAGE_CONST(0x08a4b24c, f32, k_ModelAnimSpeed);       // speed factor and bind-pose scale at model start
IMAGE_CONST(0x08a4b250, f32, k_AngleStepC1);          // Math_AngleStepToward: the shorter way round
IMAGE_CONST(0x08a4b254, f32, k_AngleStepC2);
IMAGE_CONST(0x08a4b258, f32, k_AngleStepC3);
IMAGE_CONST(0x08a4b25c, f32, k_AngleStepC4);
IMAGE_CONST(0x08a4b260, f32, k_ModelVisibleRadiusScale);
IMAGE_STRING(0x08a4b264, k_ModelEffectNameA);  // the second model of the effect drawing
IMAGE_STRING(0x08a4b270, k_ModelEffectNameB);  // the afterimage texture
IMAGE_STRING(0x08a4b27c, k_ModelEffectNameC);  // the second model without an afterimage
IMAGE_CONST(0x08a4b288, f32, k_ModelRadiusMargin);
IMAGE_CONST(0x08a5a978, u32, k_ModelLevelTableA);  // addresses of the draw level tables
IMAGE_CONST(0x08a5a97c, u32, k_ModelLevelTableB);

// The collision grid: 256 tiles of 256 cells, each the head of its objects; and the one global
// collider every grid query tests besides.
inline constexpr u32 kCollGridSide = 256;
GUEST_VAR(0x08b3f128, u32[kCollGridSide * kCollGridSide], g_CollGrid);
struct GUEST_RECORD CollGlobalCollider {
  u32 handle;  // +0
  u32 object;  // +4
};
GUEST_LAYOUT(CollGlobalCollider, 8, (handle, 0), (object, 4));
GUEST_VAR(0x08b3f120, CollGlobalCollider, g_CollGlobalCollider);

// A part of a collision mesh, following a node of the object's animated model.
struct GUEST_RECORD CollMeshPart {
  Mtx matrix;     // +0  object space into the part's node space
  u32 geometry;   // +64 offset from the mesh of the part's CollMeshGeometry
  char name[10];  // +68 node name
  u8 kind;        // +78 only kCollMeshPartTested holds tested triangles
  s8 anim_node;   // +79 bound animation node, -1 unbound
};
GUEST_LAYOUT(CollMeshPart, 80, (matrix, 0), (geometry, 64), (name, 68), (kind, 78), (anim_node, 79));
using CollMeshPartP = Ptr<CollMeshPart>;

// A passive object owned by `owner`: list 3, never walked, sent no messages; its 256 bytes
// from +32 are the creator's data block. 0 when the pool is full.
GAME_FN(0x089b7394, Obj_CreatePassive, ObjectP, ObjectP owner);
// Clears the passive object's 256 data bytes and destroys it.
GAME_FN(0x089b73e0, Obj_DestroyPassive, void, ObjectP o);
inline constexpr u32 kPassiveData = 32;  // the data block's offset in a passive object

// Nodes and locators of a model object's model.
// The node's index, -1 when absent.
GAME_FN(0x089b9864, Model_FindNode, s32, ObjectP o, Ptr<const char> name);
// The node's transform block in the object's animation instance (translation at +32..+40).
GAME_FN(0x089b9be8, Model_GetAnimNodeTransform, u32, ObjectP o, s32 node);
// The locator's world matrix into m (row 3 its position); 0 or more when found, -1 absent,
// -2 without a model.
GAME_FN(0x089b9940, Model_LocatorWorldByName, s32, ObjectP o, Ptr<const char> name, Ptr<Mtx> m);
// Moves the node's time toward target by at most step per call (anim is the object's +80).
GAME_FN(0x089b5804, Anim_DriveNode, s32, u32 anim, s32 node, f32 step, f32 target);
// Re-files the object in the collision grid when its terrain cell changed.
GAME_FN(0x089b934c, Obj_GridUpdate, void, ObjectP o);
// Starts the model's animation from resources by name (animation name or 0).
GAME_FN(0x089b75f8, Model_StartAnimByName, void, ObjectP o, Ptr<const char> model, Ptr<const char> texture,
        Ptr<const char> anim, u32 unused);
// The locator's index, or -1.
GAME_FN(0x089b98c4, Model_FindLocator, s32, ObjectP o, Ptr<const char> name);
// The locator's world matrix into m; its node, -1 or -2.
GAME_FN(0x089b9a20, Model_LocatorWorldByIndex, s32, ObjectP o, s32 locator, Ptr<Mtx> m);
// Releases the animation instance embedded in a model object, so that a new model can be set up.
GAME_FN(0x089b7544, Model_ReleaseAnim, void, ObjectP o);

// The posing and loading calls of the unit models.
// The object's world matrix from its rotation (+64, when use_rotation is 1) and position.
GAME_FN(0x089b8a34, Obj_BuildMatrix, void, ObjectP o, Ptr<Mtx> m, s32 use_rotation);
// The model's render step for the transform (units pass flags 3): node matrices from the
// animation; no display list yet, so node matrices changed afterwards are the ones drawn.
// Returns the draw record (u32), 0 when nothing is drawn; rec, when given, is filled instead
// of a new one.
GAME_FN(0x089b8b50, Model_DrawObject, u32, ObjectP o, Ptr<Mtx> m, u32 list, u32 rec);
// The guest address of the node's matrix in the object's model instance, 0 without one.
GAME_FN(0x089b9b8c, Model_GetNodeMatrix, Ptr<Mtx>, ObjectP o, s32 node);
// 1 when the model's bounding sphere at the object's position is in view.
GAME_FN(0x089b8830, Model_SphereVisible, s32, ObjectP o);
// Releases the object's animation, then Model_StartAnimByName(o, model, texture, 0, 0).
GAME_FN(0x089b7c54, Model_RestartAnim, void, ObjectP o, Ptr<const char> model, Ptr<const char> texture);
// Makes the object the one global collider, with that collision mesh.
GAME_FN(0x089b7aec, Obj_SetGlobalColliderMesh, void, ObjectP o, u32 mesh);
// Stores the float at object +232 (an effect's size scale); returns the class work area, o + 224.
GAME_FN(0x089c77f4, Model_SetParamB, u32, ObjectP o, f32 value);
// The named node's matrix in the node's own space into m; the node's index, negative when it
// is not found, -2 without a model.
GAME_FN(0x089b9b00, Model_LocatorLocalByName, s32, ObjectP o, Ptr<const char> name, Ptr<Mtx> m);
GAME_ALIAS(Model_LocatorLocalByName, Obj_NodeMatrixByName);
// Files the object in the collision grid under its stored cell key (+104).
GAME_FN(0x089b721c, Obj_GridInsertWrap, void, ObjectP o);
// Takes the object out of the collision grid when it is filed there.
GAME_FN(0x089b724c, Obj_GridRemoveWrap, void, ObjectP o);
// Adds 4 to the object's bytes +133 and +134.
GAME_FN(0x089b8b08, Obj_AddFourToDrawBytes, void, ObjectP o);
// Poses the model's animated parts from six inputs through the blend (control) table; anim is
// the object's animation instance (object +80).
GAME_FN(0x089b5ce8, Anim_DriveByInputs, void, u32 anim, u32 blend_table, f32 in0, f32 in1, f32 in2, f32 in3, f32 in4,
        f32 in5);

// ---- model start, release and the work area ---------------------------------------------
GAME_FN(0x089b76b8, Model_StartAnim, void, ObjectP o, s32 model_id, s32 texture_id, u32 anim, u32 unused);
GAME_FN(0x089b8534, Model_AnimReleaseHook, void, ObjectP o, s32 phase);
GAME_FN(0x089b7430, Obj_ResetModelFields, void, ObjectP o);
GAME_FN(0x089b857c, Obj_TurnRotationToward, void, ObjectP o, u8 mask, f32 rate);
GAME_FN(0x089b8658, Math_AngleStepToward, f32, u32 unused, f32 target, f32 current, f32 rate);
GAME_FN(0x089b88ec, Model_SphereTest, s32, ObjectP o, Vec4P position, f32 radius);
GAME_FN(0x089b7348, Obj_CreatePassive2, ObjectP, ObjectP owner);
GAME_FN(0x089b731c, Obj_PassiveHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_FN(0x089b75d0, Model_EmptyCall3, void, ObjectP o, u32 a, u32 b);
GAME_FN(0x089b8478, Model_EmptyAnimCall5, void, ObjectP o, u32 a, f32 x, f32 y, u32 b);
GAME_FN(0x089b84a8, Model_EmptyQueryZero, s32, ObjectP o, f32 x, u32 a);
GAME_FN(0x089b84d4, Model_EmptyAnimCall5b, void, ObjectP o, u32 a, f32 x, f32 y, u32 b);
GAME_FN(0x089b8504, Model_EmptyAnimCall5c, void, ObjectP o, u32 a, f32 x, u32 b, u32 c);
GAME_FN(0x089b8558, Model_EmptyHook2, void, ObjectP o, u32 a);
GAME_FN(0x089b87b8, Model_EmptyQuery6, s32, u32 a, u32 b, u32 c, u32 d, u32 e, u32 f);
GAME_FN(0x089b87f0, Model_EmptyCall1, void, ObjectP o);
GAME_FN(0x089b8810, Model_EmptyCall1b, void, ObjectP o);

// ---- collision grid and mesh parts -------------------------------------------------------
GAME_FN(0x089b94b0, Obj_GridLink, void, ObjectP o);
GAME_FN(0x089b95f8, Obj_GridUnlink, void, ObjectP o);
GAME_FN(0x089b974c, Obj_GridClear, void);
// The first object of the cell named by two s16 (tile, cell), 0 for none.
GAME_FN(0x089b72cc, Coll_GridCell, u32, Ptr<const s16> cell);
GAME_FN(0x089b96fc, Coll_GridCellHead, u32, Ptr<const s16> cell);
GAME_FN(0x089b7c00, Obj_SetGlobalCollider, void, ObjectP o);
GAME_FN(0x089b8ff4, Obj_BindMeshParts, void, ObjectP o);
GAME_FN(0x089b9160, Obj_UpdateMeshParts, void, ObjectP o, Ptr<Mtx> m);
GAME_FN(0x089b727c, Obj_CollideWrap, s32, u32 a, u32 b, u32 c, u32 d, u32 e);

// ---- animation on model objects ----------------------------------------------------------
GAME_FN(0x089b7d6c, Model_BindAnim, void, ObjectP o, u32 data, f32 time);
GAME_FN(0x089b7ca4, Model_PlayAnimByName, void, ObjectP o, Ptr<const char> name, f32 time);
GAME_FN(0x089b7d14, Model_PlayAnimById, void, ObjectP o, s32 id, f32 time);
GAME_FN(0x089b8388, Model_BindAnim2, void, ObjectP o, u32 data, f32 time, f32 fade);
GAME_FN(0x089b829c, Model_PlayAnim2ByName, void, ObjectP o, Ptr<const char> name, f32 time, f32 fade);
GAME_FN(0x089b8314, Model_PlayAnim2ById, void, ObjectP o, s32 id, f32 time, f32 fade);
GAME_FN(0x089b80a8, Model_UpdateAnim, s32, ObjectP o, f32 step, u32 unused);
GAME_FN(0x089b8050, Model_ZeroRootTranslation, void, ObjectP o);
GAME_FN(0x089b9784, Model_AnimFrameCount, f32, ObjectP o, s32 id);
GAME_FN(0x089b9814, Model_AnimTime, f32, ObjectP o);
GAME_FN(0x089b8454, Model_AnimBindHook, void, ObjectP o, s32 phase);
