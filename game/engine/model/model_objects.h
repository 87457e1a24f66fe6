// Model objects (declarations; written with the model-object code).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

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
GAME_FN(0x089b8b50, Model_DrawObject, void, ObjectP o, Ptr<Mtx> m, u32 flags, u32 zero);
// The guest address of the node's matrix in the object's model instance, 0 without one.
GAME_FN(0x089b9b8c, Model_GetNodeMatrix, Ptr<Mtx>, ObjectP o, s32 node);
// 1 when the model's bounding sphere at the object's position is in view.
GAME_FN(0x089b8830, Model_SphereVisible, s32, ObjectP o);
// Releases the object's animation, then Model_StartAnimByName(o, model, texture, 0, 0).
GAME_FN(0x089b7c54, Model_RestartAnim, void, ObjectP o, Ptr<const char> model, Ptr<const char> texture);
// Makes the object the one global collider, with that collision mesh.
GAME_FN(0x089b7aec, Obj_SetGlobalColliderMesh, void, ObjectP o, u32 mesh);
// Stores the float at object +232.
GAME_FN(0x089c77f4, Model_SetParamB, void, ObjectP o, f32 value);
// The named node's matrix in the node's own space into m; the node's index, negative when it
// is not found, -2 without a model.
GAME_FN(0x089b9b00, Model_LocatorLocalByName, s32, ObjectP o, Ptr<const char> name, Ptr<Mtx> m);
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
