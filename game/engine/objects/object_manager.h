// The object manager: a fixed pool of game objects chained into four lists, handles with
// serials, delivery of numbered messages through the manager's dispatch function, reaping of
// dying objects, delayed-message timers, and the scratch arena of the system-font library.
// Every operation takes the manager; the game has one, g_ObjectTable.
#pragma once
#include "game/layer/game.h"

struct GameObject;
using ObjectP = Ptr<GameObject>;
// A class's message handler, and the manager's dispatch function: (object, message, argument).
using ObjHandlerSig = void(ObjectP o, u8 msg, u32 arg);
using ObjHandler = FnPtr<ObjHandlerSig>;

// Object messages.
inline constexpr u8 MSG_CREATE = 0;
inline constexpr u8 MSG_UPDATE = 1;
inline constexpr u8 MSG_DESTROY = 2;  // only from reaping
inline constexpr u8 MSG_CHILD_GONE = 3;
inline constexpr u8 MSG_STEP = 4;  // delivered as the receiver's state
inline constexpr u8 MSG_CLASS5 = 5;
inline constexpr u8 MSG_POST_UPDATE = 6;
inline constexpr u8 MSG_LATE_UPDATE = 7;
inline constexpr u8 MSG_CLASS8 = 8;
inline constexpr u8 MSG_CLASS9 = 9;
inline constexpr u8 MSG_DRAW10 = 10;  // the draw passes are MSG_DRAW10 + n up to 26
inline constexpr u8 MSG_DRAW26 = 26;
inline constexpr u8 MSG_HIT = 27;
inline constexpr u8 MSG_CONTACT = 28;
inline constexpr u8 MSG_CLASS29 = 29;
inline constexpr u8 MSG_LAUNCH = 30;
inline constexpr u8 MSG_CLASS31 = 31;
inline constexpr u8 MSG_CHILD_RESULT = 32;
inline constexpr u8 MSG_CLOSE = 33;

// Object states (+25).
inline constexpr s8 OBJ_NEW = 0;
inline constexpr s8 OBJ_ACTIVE = 1;
inline constexpr s8 OBJ_DYING = 2;

// Flag word +136, the bits the engine uses.
inline constexpr u32 OBJF_FROZEN = 0x80000000;
inline constexpr u32 OBJF_HELD = 0x40000000;
inline constexpr u32 OBJF_TEMPORARY = 0x20000000;
inline constexpr u32 OBJF_EXEMPT = 0x10000000;
inline constexpr u32 OBJF_NO_MODEL_DRAW = 0x00008000;

// A game object: 320 bytes. The manager owns the first 28; the rest belongs to the object
// services, the message router, model objects and the class handlers.
struct GUEST_RECORD GameObject {
  ObjectP prev;        // +0   previous in the chain (0 for the first list head)
  ObjectP next;        // +4   next in the chain (0 after the last list head)
  u32 owner_handle;    // +8   handle of the creator, 0 for none
  ObjHandler handler;  // +12  class handler; 0 marks a list head
  u32 user_word;       // +16  creation argument of the class
  u32 serial;          // +20  identity of this use of the record; 0 while free
  s8 list;             // +24  0..3
  s8 state;            // +25  OBJ_NEW, OBJ_ACTIVE, OBJ_DYING
  u16 subtype;         // +26  class-defined; bits 12-15 carry the model kind at creation
  u8 _28[4];
  Vec4 pos;   // +32
  Vec4 rot;   // +48  rotation angles (radians)
  Vec4 rot2;  // +64  second rotation
  // The model work area of a model object: the animation instance (+80 .. +103, an
  // AnimInstance), the collision-grid cell and links, the draw record and the slots.
  s32 anim_node_count;  // +80  nodes the instance evaluates
  u32 anim_chain;       // +84  its node chain
  u32 anim_key;         // +88  its key record
  f32 anim_time;        // +92
  f32 anim_fade;        // +96
  u32 anim_data;        // +100 animation data word of a model object
  s16 cell_tile;        // +104 collision-grid cell: tile and cell index, -1 none, then the
  s16 cell_index;       // +106 four bytes of the terrain's cell key
  u8 cell_bytes[4];     // +108
  u8 _112[16];
  u32 model_word128;  // +128 cleared at creation
  u8 model_byte132;   // +132 cleared at creation
  u8 draw_level_a;    // +133 level-table indices of the draw record (0xFF at creation)
  u8 draw_level_b;    // +134
  u8 model_byte135;   // +135 cleared at creation
  u32 flags;          // +136 OBJF_*
  u32 frame_flags;    // +140
  f32 anim_speed;     // +144 animation speed factor
  u32 grid_prev;      // +148 the cell's head slot or the previous object, 0 out of the grid
  u32 grid_next;      // +152
  u32 draw_record;    // +156 this frame's model draw record
  u8 _160[8];
  u16 model_slot;    // +168
  u16 texture_slot;  // +170
  u16 anim_id;       // +172 the animation last played by id, 0 by name
  u8 _174[2];
  s16 hit_points;       // +176 class-defined; aircraft and units: 0 or below is destroyed
  s16 entity_slot;      // +178 the unit's entity slot, 255 none
  u8 model_node_count;  // +180 the model's node count; 0 once released
  u8 model_kind;        // +181 0 none, 1 model, 2 effect
  u8 _182;
  u8 kind_number;         // +183 class-defined: the player's aircraft id, a unit's placement byte
  f32 player_distance;    // +184
  f32 aim_cos;            // +188 cosine of the angle between the player's nose and the object
  u32 coll_mesh;          // +192 collision mesh, 0 none
  u16 base_model_slot;    // +196
  u16 base_texture_slot;  // +198
  u8 effect_strength;     // +200 copied into the draw record
  u8 replay_kind;         // +201 0: not recorded
  u8 render_mask;         // +202 bit i: draw list i of the frame render
  u8 saved_render_mask;   // +203
  f32 coll_radius;        // +204 radius of the collision sphere (offset chosen)
  u32 node_matrices;      // +208 kept node matrices (flag 0x2000000), 0 until first drawn
  u8 model_byte212;       // +212 cleared at creation
  u8 _213[3];
  u32 coll_shape;        // +216 the collision box: a CollShape, 0 none (offset chosen)
  f32 coll_test_radius;  // +220 the collision tests' rejection radius, a cache (offset chosen)
  u8 work[96];           // +224 class work area
};
GUEST_LAYOUT(GameObject, 320, (prev, 0), (next, 4), (owner_handle, 8), (handler, 12), (user_word, 16), (serial, 20),
             (list, 24), (state, 25), (subtype, 26), (pos, 32), (rot, 48), (rot2, 64), (anim_node_count, 80),
             (anim_chain, 84), (anim_key, 88), (anim_time, 92), (anim_fade, 96), (anim_data, 100), (cell_tile, 104),
             (cell_index, 106), (cell_bytes, 108), (model_word128, 128), (model_byte132, 132), (draw_level_a, 133),
             (draw_level_b, 134), (model_byte135, 135), (anim_speed, 144), (grid_prev, 148), (grid_next, 152),
             (anim_id, 172), (model_node_count, 180), (coll_mesh, 192), (effect_strength, 200), (node_matrices, 208),
             (model_byte212, 212), (flags, 136), (frame_flags, 140), (draw_record, 156), (model_slot, 168),
             (texture_slot, 170), (hit_points, 176), (entity_slot, 178), (model_kind, 181), (kind_number, 183),
             (player_distance, 184), (aim_cos, 188), (base_model_slot, 196), (base_texture_slot, 198),
             (replay_kind, 201), (render_mask, 202), (saved_render_mask, 203), (coll_radius, 204), (coll_shape, 216),
             (coll_test_radius, 220), (work, 224));

// A delayed message: 32 bytes. The message's argument is the record's address.
struct GUEST_RECORD ObjTimer {
  u8 payload[22];  // +0
  u8 broadcast;    // +22 1: started without a target
  u8 msg;          // +23
  f32 time_left;   // +24 60 Hz ticks; free when <= 0
  u32 target;      // +28 target handle, 0 for none
};
GUEST_LAYOUT(ObjTimer, 32, (payload, 0), (broadcast, 22), (msg, 23), (time_left, 24), (target, 28));
inline constexpr u32 kObjTimerPayload = 22;

// The manager: 44 bytes.
struct GUEST_RECORD ObjectManager {
  s32 stride;              // +0  bytes per object record
  s32 capacity;            // +4  records in the pool
  ObjectP pool;            // +8  record 0
  s32 timer_count;         // +12
  Ptr<ObjTimer> timers;    // +16
  Ptr<ObjectP> heads;      // +20 the five list-head objects
  Ptr<ObjectP> free_base;  // +24 stack of free record addresses
  Ptr<ObjectP> free_top;   // +28 one past the last free entry
  ObjHandler dispatch;     // +32
  s32 live_count;          // +36 records in use, the list heads included
  s32 next_serial;         // +40
};
GUEST_LAYOUT(ObjectManager, 44, (stride, 0), (capacity, 4), (pool, 8), (timer_count, 12), (timers, 16), (heads, 20),
             (free_base, 24), (free_top, 28), (dispatch, 32), (live_count, 36), (next_serial, 40));
using ObjMgrP = Ptr<ObjectManager>;

inline constexpr u32 kObjListHeads = 5;
inline constexpr u32 kObjHandleMinimum = 4096;  // below: no object
inline constexpr s32 kObjSerialWrap = 0x100000;
inline constexpr s32 kObjSerialAfterWrap = 16;

// The scratch arena of the system-font library: base, current pointer, marks by number. The
// game uses mark 0 only; the record is declared with that one mark.
struct GUEST_RECORD ScratchArena {
  u32 base;      // +0
  u32 current;   // +4
  u32 marks[1];  // +8, one word per mark number
};
GUEST_LAYOUT(ScratchArena, 12, (base, 0), (current, 4), (marks, 8));

GUEST_VAR(0x08a80ac8, ObjectManager, g_ObjectTable);
GUEST_VAR(0x08b7fc60, ScratchArena, g_ScratchArena);

// Layout and set-up.
GAME_FN(0x089cac30, ObjMgr_ComputeLayout, u32, ObjMgrP m, s32 stride, s32 capacity, u32 memory, s32 timer_count);
GAME_FN(0x089cad84, ObjMgr_Init, void, ObjMgrP m);
GAME_FN(0x088080dc, ObjMgr_SetDispatch, void, ObjMgrP m, ObjHandler fn);
GAME_FN(0x089cabb0, Obj_DefaultDispatch, void, ObjectP o, u8 msg, u32 arg);
// Creation and freeing.
GAME_FN(0x089cafb8, Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ObjHandler handler, ObjectP owner,
        u32 user_word);
GAME_FN(0x089cb1e4, Obj_Destroy, void, ObjMgrP m, ObjectP o);
// Delivery.
GAME_FN(0x089cb2b4, VLM_Obj_SendMessage, void, ObjMgrP m, ObjectP o, u8 msg, u32 arg);
GAME_FN(0x089cb420, VLM_Obj_SendMessageToList, void, ObjMgrP m, Ptr<ObjectP> array, u8 msg, u32 arg);
GAME_FN(0x089cb5e4, Obj_Notify, s32, ObjMgrP m, ObjectP o, u8 msg, u32 arg);
// Handles and iteration.
GAME_FN(0x089cb780, Obj_ToHandle, u32, ObjMgrP m, ObjectP o);
GAME_FN(0x089cb820, Obj_FromHandle, ObjectP, ObjMgrP m, u32 handle);
GAME_FN(0x0885a23c, Obj_HandlesDiffer, s32, Ptr<u32> a, Ptr<u32> b);
GAME_FN(0x089cb8ac, Obj_First, ObjectP, ObjMgrP m);
GAME_FN(0x089cb8e8, Obj_Next, ObjectP, ObjMgrP m, ObjectP o);
GAME_FN(0x089cb95c, Obj_FindBySubtype, ObjectP, ObjMgrP m, u16 subtype);
GAME_FN(0x089cb9e8, Obj_FlushDead, void, ObjMgrP m);
// Timers.
GAME_FN(0x089cb638, ObjMgr_AddTimer, s32, ObjMgrP m, ObjectP target, u8 msg, u32 payload, s32 size, s16 frames);
GAME_FN(0x089cb49c, VLM_ObjTimers_TickByDelta, void, ObjMgrP m, f32 dt);
// Small object methods.
GAME_FN(0x0880d260, Obj_SetState, void, ObjectP o, u8 state);
GAME_FN(0x089c8b60, Obj_GetState, s32, ObjectP o);
GAME_FN(0x0880d5b0, Obj_ReturnZero, u32);
// Scratch arena.
GAME_FN(0x089cbc2c, Pool_ScratchAlloc, u32, u32 user, s32 size);
GAME_FN(0x089cbc88, Pool_ScratchFree, void, u32 user, u32 pointer);
GAME_FN(0x089cbbec, Pool_ScratchSaveMark, void, s32 mark);
GAME_FN(0x089cbbac, Pool_ScratchRestoreMark, void, s32 mark);
