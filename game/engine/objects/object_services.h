// Object services on the global manager g_ObjectTable: creation by class id from the class
// table in the image, sending and delayed messages, owner look-up, ending a list, the world
// run mode, the per-frame post-update list, accessors, the one-off collision queries and the
// small methods the game reaches only by address.
#pragma once
#include "game/collision/collision.h"
#include "game/engine/objects/object_manager.h"

// An entry of the class table in the game image, indexed by class id.
struct GUEST_RECORD ObjClassRecord {
  s8 list;             // +0 list the class's objects join
  s8 model_kind;       // +1 low 4 bits become subtype bits 12-15
  u8 render_mask;      // +2
  u8 unused;           // +3
  ObjHandler handler;  // +4
};
GUEST_LAYOUT(ObjClassRecord, 8, (list, 0), (model_kind, 1), (render_mask, 2), (unused, 3), (handler, 4));

// World run modes.
inline constexpr s32 RUNMODE_NORMAL = 0;
inline constexpr s32 RUNMODE_PAUSED_DRAWN = 1;
inline constexpr s32 RUNMODE_EVENT_SCENE = 2;
inline constexpr s32 RUNMODE_REPLAY = 3;
inline constexpr s32 RUNMODE_PAUSED_HIDDEN = 4;

// The objects that asked for MSG_POST_UPDATE this frame.
struct GUEST_RECORD ObjPostUpdateList {
  s32 count;        // +0
  u32 handles[32];  // +4
};
GUEST_LAYOUT(ObjPostUpdateList, 132, (count, 0), (handles, 4));
inline constexpr s32 kObjPostUpdateMax = 32;

// Built by the collision code on its stack and passed with MSG_CONTACT.
struct GUEST_RECORD ObjContact {
  Vec4 point;  // +0
  f32 value;   // +16
};
GUEST_LAYOUT(ObjContact, 20, (point, 0), (value, 16));

GUEST_VAR(0x08a5a990, ObjClassRecord[], g_ObjClassTable);
// The x the router's reset stores: an object the class handler did not place.
IMAGE_CONST(0x08a4b388, f32, k_ObjUnplacedMarker);
IMAGE_CONST(0x08a4b378, f32, k_QuatOne);
IMAGE_CONST(0x08a4b37c, f32, k_QuatHalf);
GUEST_VAR(0x08b7f1b0, s32, g_ObjRunMode);
GUEST_VAR(0x08b7f1b8, ObjPostUpdateList, g_ObjPostUpdateList);
GUEST_VAR(0x08a79e8c, u32, g_ObjHookObject);

// Creation and messages.
GAME_FN(0x089c6b7c, Obj_CreateGlobal, ObjectP, u8 list, u16 subtype, ObjHandler handler, ObjectP owner, u32 user_word);
GAME_FN(0x089c6bec, Obj_SpawnClass, ObjectP, s32 class_id, s16 subtype, Ptr<Vec4> position, Ptr<Vec4> rotation,
        ObjectP owner, u32 user_word);
GAME_FN(0x089c34ac, Obj_Send, s32, ObjectP sender, ObjectP target, u8 msg, u32 arg);
GAME_FN(0x089c3500, Obj_AddTimer, s32, ObjectP sender, ObjectP target, u8 msg, u32 payload, s32 size, s16 frames);
GAME_FN(0x089c35d4, Obj_GetOwner, ObjectP, ObjectP o);
GAME_FN(0x089c6e0c, Obj_KillList, void, u8 list);
GAME_FN(0x089c3618, Obj_SetRunMode, void, s32 mode);
GAME_FN(0x089c3a94, Obj_GetRunMode, s32);
GAME_FN(0x089c6108, Obj_ClearPostUpdateList, void);
GAME_FN(0x089c612c, Obj_RequestPostUpdate, void, ObjectP o);
GAME_FN(0x089c61b8, Obj_SendPostUpdate, void);
// Accessors.
GAME_FN(0x0884d1b0, Obj_SetFlags, void, ObjectP o, u32 bits);
GAME_FN(0x0884d1ec, Obj_ClearFlags, void, ObjectP o, u32 bits);
GAME_FN(0x089c356c, Model_GetResById, u32, ObjectP o, s32 id);
GAME_FN(0x089c35a0, Model_GetResByName, u32, ObjectP o, Ptr<const char> name);
GAME_FN(0x089c6aac, Model_GetNameTable, u32, Ptr<u32> record);
GAME_FN(0x089c6ae4, Model_GetDataTable, u32, Ptr<u32> record);
GAME_FN(0x089c6b50, Model_HasAnim, s32, ObjectP o);
GAME_FN(0x089c6644, Quat_FromMtx, void, Ptr<Vec4> q, Ptr<Mtx> m);
// Collision queries: each returns the probe's hit count.
GAME_FN(0x089c8928, Obj_QueryCollision, u8, CollProbeP q, u32 mask);
GAME_FN(0x089c88c8, Obj_QueryCollisionFixed, u8, CollProbeP q);
GAME_FN(0x089c898c, Obj_QueryCollisionAlt, u8, CollProbeP q, u32 ignored);
// Hooks and small methods reached by address.
GAME_FN(0x089c3458, Obj_QueryHook, u32, u32 arg);
GAME_FN(0x089c33d8, Obj_QueryHookTarget, u32, u32 a, u32 b, u32 c);
GAME_FN(0x089c6330, Obj_ContactCtor, void, Ptr<ObjContact> r);
GAME_FN(0x089c6b1c, Obj_ContactQuery, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
GAME_ALIAS(Obj_ContactQuery, Obj_ContactCopy);  // the contact reports' accept operation
GAME_FN(0x089c3ab8, Obj_AlwaysOne, s32, u32 a, u32 b, u32 c);
GAME_FN(0x089c3ae4, Obj_MaskMatch, s32, u32 a, u32 b, u32 ignored);
GAME_FN(0x089c3b4c, Obj_MaskMatchB, s32, u32 a, u32 b, u32 ignored);
GAME_FN(0x089c3bb4, Obj_MaskMatchC, s32, u32 a, u32 b, u32 ignored);
GAME_FN(0x089c3c1c, Obj_MaskMatchD, s32, u32 a, u32 b, u32 ignored);
