// Effects by number: the 16 effect kinds with their kind procedures (create, change state,
// release), and the 256-slot registry of kind-created effects that the placement director uses.
#pragma once
#include "game/effects/effects.h"
#include "game/engine/objects/object_manager.h"

inline constexpr s32 kFxKinds = 16;
inline constexpr s32 kFxSlots = 256;
inline constexpr u8 kFxSlotFree = 0xFF;

// Kind-procedure request codes.
inline constexpr s32 kFxKindCreate = 0;
inline constexpr s32 kFxKindSetState = 1;
inline constexpr s32 kFxKindRelease = 2;

// A kind request, on the caller's guest frame for the span of the call. Create: owner in (the
// created object out), position, direction (or 0) and the parameter block (size, second
// parameter, two unread words). Set state and release: the state or mode, and the parameter.
struct GUEST_RECORD FxKindRequest {
  u32 word0;
  u32 word1;
  u32 direction;
  u32 params;
};
GUEST_LAYOUT(FxKindRequest, 16, (word0, 0), (word1, 4), (direction, 8), (params, 12));
using FxKindRequestP = Ptr<FxKindRequest>;

// A kind procedure: (object or 0, kind, request code, request) → 1 when handled.
using FxKindProcSig = u32(ObjectP o, s32 kind, s32 code, FxKindRequestP request);

// The glow's creation record (the user word of a class-93 object, read at its creation).
struct GUEST_RECORD FxGlowCreate {
  s32 variant;  // 0..3
  f32 size;
};
GUEST_LAYOUT(FxGlowCreate, 8, (variant, 0), (size, 4));
using FxGlowCreateP = Ptr<FxGlowCreate>;

GAME_FN(0x0893dfb0, Fx_SlotInitAll, void);
GAME_FN(0x0893e010, Fx_SlotGetObject, ObjectP, s32 slot);
GAME_FN(0x0893e060, Fx_SlotCreate, void, ObjectP owner, s32 slot, s32 kind, Ptr<Vec4> position, Ptr<Vec4> direction,
        Ptr<f32> params);
GAME_FN(0x0893e184, Fx_SlotSetState, u32, s32 slot, s32 state, u32 param);
GAME_FN(0x0893e254, Fx_SlotRelease, u32, s32 slot, s32 mode, u32 param);
// Fx_CreateByKind is declared with the effect calls (effects.h).
GAME_FN(0x0893e404, Fx_KindSetState, u32, ObjectP o, s32 kind, s32 state, u32 param);
GAME_FN(0x0893e480, Fx_KindRelease, u32, ObjectP o, s32 kind, s32 mode, u32 param);
GAME_FN(0x0893e4fc, Fx_KindProc, u32, ObjectP o, s32 kind, s32 code, FxKindRequestP request);
GAME_REACHED_BY_ADDRESS(Fx_KindProc);  // named by the kind table
GAME_FN(0x0893e95c, Fx_EmptyProc, void, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_EmptyProc);  // no direct caller

// The registry: object handle (0 free), state byte and kind byte (0xFF free) per slot.
GUEST_VAR(0x08a9fadc, u32[kFxSlots], g_FxSlotHandles);
GUEST_VAR(0x08a9fedc, u8[kFxSlots], g_FxSlotState);
GUEST_VAR(0x08a9ffdc, u8[kFxSlots], g_FxSlotKind);

// The kind tables of the image: the kind procedures, and each kind's effect-library entry (u16
// at +0 of a 4-byte record).
GUEST_VAR(0x08a580f0, u32[kFxKinds], g_FxKindProcs);
GUEST_VAR(0x08a58130, u32[kFxKinds], g_FxKindEffectNums);
IMAGE_CONST(0x08a475e8, f32, k_FxDefaultDirY);  // y of the direction a request without one gets

inline constexpr s32 kGlowClass = 93;
inline constexpr s32 kEffectClass = 2;
inline constexpr u16 kFxSlotSubtype = 4;
