// The engine's message router: the dispatch function of g_ObjectTable. Every message the
// manager delivers passes through it; it withholds messages from passive and frozen objects,
// resets and types new objects, advances model objects' level of detail, releases a dying
// object's animation and draws model objects and effect objects itself around the class
// handler's call.
//
// Effect objects (model kind 2) are running instances of one entry of the effect library: the
// router binds them at creation, ages them and advances their layer clocks at each update, and
// culls, fades and draws their layers on their draw message.
//
//   message_router.cpp  the router's paths, the level-of-detail step, the small object steps
//   effect_objects.cpp  the effect set-up, update and draw, the scale parameters and life, the
//                       layer curve and the distance fade
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/effect_library.h"
#include "game/engine/objects/object_manager.h"

// Model kinds (+181), split off the subtype's bits 12-15 at creation.
inline constexpr u8 kModelKindNone = 0;
inline constexpr u8 kModelKindModel = 1;
inline constexpr u8 kModelKindEffect = 2;

// The draw request the router builds on its stack for the model-draw path; its address is the
// handler's message argument. A handler may fill the matrix and set matrixReady, or choose the
// draw mode.
struct GUEST_RECORD ObjDrawRequest {
  Mtx matrix;       // +0
  s32 drawMode;     // +64 -1: the router chooses; 0, 2 or 3
  s32 matrixReady;  // +68 non-zero: the router does not build the matrix
  u8 _72[8];
  f32 distance;  // +80 from the active camera, when the router chose the mode
};
GUEST_LAYOUT(ObjDrawRequest, 84, (matrix, 0), (drawMode, 64), (matrixReady, 68), (distance, 80));
using ObjDrawRequestP = Ptr<ObjDrawRequest>;
inline constexpr s32 kDrawModeChoose = -1;

// The class work area (+224) of an effect object. Layer i's clock is clocks[i]; the entry's
// layers beyond the twelfth get no clock (their slots would be the life fields).
inline constexpr u32 kEffectClocks = 12;
struct GUEST_RECORD EffectObjectWork {
  u32 entry;                  // +0  (+224) the effect entry
  f32 paramA;                 // +4  (+228) speed of the layer clocks
  f32 paramB;                 // +8  (+232) size scale
  f32 paramC;                 // +12 (+236) intensity scale
  f32 clocks[kEffectClocks];  // +16 (+240)
  u8 lifeVector[12];          // +64 (+288) set by Obj_EffectSetLife
  f32 life;                   // +76 (+300) never below 0
  f32 lifeRate;               // +80 (+304) life spent per 60 Hz tick
  f32 lifeValue;              // +84 (+308) set by Obj_EffectSetLife
  f32 fadeStart;              // +88 (+312) fade start distance
  u8 preset;                  // +92 (+316) first preset-list index, 0..15
  u8 _93[3];
};
GUEST_LAYOUT(EffectObjectWork, 96, (entry, 0), (paramA, 4), (paramB, 8), (paramC, 12), (clocks, 16), (lifeVector, 64),
             (life, 76), (lifeRate, 80), (lifeValue, 84), (fadeStart, 88), (preset, 92));
using EffectObjectWorkP = Ptr<EffectObjectWork>;
static_assert(offsetof(GameObject, work) == 224 && sizeof(GameObject::work) == sizeof(EffectObjectWork));
inline EffectObjectWorkP effect_work(ObjectP o) { return EffectObjectWorkP(o.addr() + offsetof(GameObject, work)); }

// The layer-drawer fields the effect objects read beyond those of EffectLayer.
inline constexpr u32 kEffectLayerCurveMask = 0x0F;  // low bits of the flags: the curve kind

// ---- image data ---------------------------------------------------------------------------
// The router's case map for messages 0-12, and the fade-start choice of entries 62-85.
GUEST_VAR(0x08a4b3d8, u32[13], g_RouterJumpTable);
GUEST_VAR(0x08a4b40c, u32[24], g_RouterEffectTable);
inline constexpr u32 kRouterCreatePath = 0x089c7c78;
inline constexpr u32 kRouterUpdatePath = 0x089c7f84;
inline constexpr u32 kRouterDestroyPath = 0x089c84b8;
inline constexpr u32 kRouterModelDrawPath = 0x089c82e8;
inline constexpr u32 kRouterEffectDrawPath = 0x089c8554;
inline constexpr u32 kRouterPlainPath = 0x089c8894;
inline constexpr u32 kRouterMessages = 13;
inline constexpr u32 kRouterFadeNear = 0x089c7dfc;  // g_RouterEffectTable: k_EffectFadeStartA
inline constexpr u32 kRouterFadeFar = 0x089c7e10;   //                      k_EffectFadeStartB
inline constexpr s32 kRouterEffectTableFirst = 62;
inline constexpr s32 kRouterEffectTableCount = 24;
inline constexpr u16 kEffectSubtypeBase = 1024;  // an effect's subtype: 1024 + its entry index

IMAGE_CONST(0x08a4b3b4, f32, k_EffectLifeStart);  // the life Obj_EffectSetLife starts
IMAGE_CONST(0x08a4b3b8, f32, k_EffectFullFade);   // Model_DistanceFade's full value F
IMAGE_CONST(0x08a4b3bc, f32, k_EffectFadeStartA);
IMAGE_CONST(0x08a4b3c0, f32, k_EffectFadeStartB);
IMAGE_CONST(0x08a4b3c4, f32, k_EffectUnit);            // I: parameters' start, clock offset and wrap step
IMAGE_CONST(0x08a4b3c8, f32, k_EffectRandomPhaseEnd);  // end time of layers starting at a random phase
IMAGE_CONST(0x08a4b3cc, f32, k_EffectWrapEndMin);      // end time from which a layer wraps
IMAGE_CONST(0x08a4b3d0, f32, k_EffectWrapClock);       // clock past which it wraps
IMAGE_CONST(0x08a4b3d4, f32, k_EffectFadeRange);
IMAGE_CONST(0x08a4b470, f32, k_EffectCurveExponent);  // the layer curve
IMAGE_CONST(0x08a4b474, f32, k_EffectCurveKnee);
IMAGE_CONST(0x08a4b478, f32, k_EffectCurveSlope);
IMAGE_CONST(0x08a4b47c, f32, k_EffectCurveUnit);

// ---- the router ---------------------------------------------------------------------------
// Objects of subtypes 3 and 5 measure their distance to the player's aircraft at every update.
inline bool obj_tracks_player(ObjectP o) { return o->subtype == 3 || o->subtype == 5; }

GAME_FN(0x089c7b68, VLM_Obj_MessageRouter, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(VLM_Obj_MessageRouter);  // the manager's dispatch word
// Forgets the previous frame's draw record and visibility test.
GAME_FN(0x089c7a5c, Obj_BeginUpdate, void, ObjectP o, u8 msg, u32 arg);
// Clears the visible bit and measures the distance to the player's aircraft.
GAME_FN(0x089c7aac, Obj_UpdatePlayerDistance, void, ObjectP o, u8 msg, u32 arg);
// The handler of objects created without one; returns msg.
GAME_FN(0x089c7b3c, Obj_NullHandler, u32, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Obj_NullHandler);  // stored as a handler word
GAME_FN(0x089c89e8, Obj_DrawRequestCtor, void, ObjDrawRequestP r);
// Chooses the model and texture slots along the level-of-detail chain by camera distance.
GAME_FN(0x089c4010, Model_SelectLod, void, ObjectP o);

// ---- effect objects -----------------------------------------------------------------------
// Model_SetParamB lives with the model objects' declarations.
GAME_FN(0x089c77b8, Model_SetParamA, u32, ObjectP o, f32 value);
GAME_FN(0x089c7830, Model_SetParamC, u32, ObjectP o, f32 value);
GAME_FN(0x089c786c, Obj_EffectSetLife, void, ObjectP o, Ptr<const u8> vector, f32 x, f32 duration);
GAME_FN(0x089c8a18, Res_EffectLayerCurve, f32, u32 flags, f32 t);
GAME_FN(0x089c7938, Model_DistanceFade, f32, Ptr<Vec4> p, Ptr<Vec4> q, f32 near, f32 range);

// The router's effect steps (effect_objects.cpp).
void effect_setup(Game g, ObjectP o);
void effect_update(Game g, ObjectP o);
void effect_draw(Game g, ObjectP o);
