// Display-list slots and frame memory. Every list lies in one of three slots, each twice, once
// per frame set: while the GE runs frame N's list from one set, frame N+1 is built into the
// other. Slot 0 holds the frame list (the only list kicked to the GE), slot 1 the objects'
// sub-lists, slot 2 what the update phase builds. The current list context is the live
// context of set g_gfxBufferIndex, slot g_gfxCtxSlot, computed afresh at every use, so that
// switching the slot redirects all further drawing at once.
//
//   list_slots.cpp   the slot set-up and reset, FrameMem_Alloc and the bound of its blocks, the
//                    static sub-lists
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/gfx/gelist/ge_list.h"

GUEST_VAR(0x08b90700, s32, g_gfxBufferIndex);  // the frame set being built, 0 or 1
GUEST_VAR(0x08b90704, s32, g_gfxCtxSlot);      // the current slot, 0-2
GUEST_VAR(0x08b90708, s32, g_GeCallbackId);    // the GE callback id of the kicks; -1 until registered

// Saved g_gfxCtxSlot values of the object sub-lists.
struct GUEST_RECORD GeSlotStack {
  u32 depth;     // +0
  u32 slots[4];  // +4
};
GUEST_LAYOUT(GeSlotStack, 20, (depth, 0), (slots, 4));
GUEST_VAR(0x08b9070c, GeSlotStack, g_GeSlotStack);
inline constexpr u32 kGeSlotStackEntries = 4;
// Every user of the stack (the object sub-lists and the handlers that draw into slot 2) saves
// the current slot and switches to another. A level deeper than the four entries is counted
// but not stored, and popping it returns to slot 1 (the slot every deeper object runs in); a
// pop with nothing saved returns to slot 0.
inline void ge_slot_push(s32 slot) {
  GeSlotStack& st = *g_GeSlotStack;
  if (st.depth < kGeSlotStackEntries) st.slots[st.depth] = static_cast<u32>(*g_gfxCtxSlot);
  st.depth = st.depth + 1;
  *g_gfxCtxSlot = slot;
}
inline void ge_slot_pop() {
  GeSlotStack& st = *g_GeSlotStack;
  if (st.depth == 0) {
    *g_gfxCtxSlot = 0;
    return;
  }
  st.depth = st.depth - 1;
  *g_gfxCtxSlot = st.depth < kGeSlotStackEntries ? static_cast<s32>(st.slots[st.depth]) : 1;
}

// Per set and slot: what the slot is reset to at the start of a frame, and the live contexts
// all drawing writes into. Set f, slot n lies at base + 744 f + 248 n.
GUEST_VAR(0x08b90720, GeListContext[2][3], g_GeSlotTemplates);
GUEST_VAR(0x08b90cf0, GeListContext[2][3], g_GeListCtx);

// Sub-lists built once at engine start: the identity world matrix, and triangle strips of
// k + 4 vertices, eight in a row (k = 0-7), each ending in RET.
GUEST_VAR(0x08b952c0, u32[14], g_GeIdentityWorldList);
GUEST_VAR(0x08b95300, u32[8][9], g_GeStripBatchLists);

inline constexpr s32 kGeFrameSets = 2;
inline constexpr s32 kGeSlots = 3;
inline constexpr s32 kGeSlotFrameList = 0;
inline constexpr s32 kGeSlotObjects = 1;
inline constexpr s32 kGeSlotUpdate = 2;
// Bytes of each slot over both sets, as the engine start gives them.
inline constexpr s32 kGeSlotBytes[kGeSlots] = {0x40000, 0x50000, 0x40000};

// A set or slot number bounded to its range (the game's globals hold 0-1 and 0-2; anything
// else would address records past the arrays).
constexpr s32 ge_bounded(s32 v, s32 count) { return v < 0 ? 0 : v >= count ? count - 1 : v; }
inline GeListP ge_slot_context(s32 set, s32 slot) {
  return GeListP(g_GeListCtx.addr + 744 * static_cast<u32>(ge_bounded(set, kGeFrameSets)) +
                 248 * static_cast<u32>(ge_bounded(slot, kGeSlots)));
}
inline GeListP ge_slot_template(s32 set, s32 slot) {
  return GeListP(g_GeSlotTemplates.addr + 744 * static_cast<u32>(ge_bounded(set, kGeFrameSets)) +
                 248 * static_cast<u32>(ge_bounded(slot, kGeSlots)));
}
// The current list context.
inline GeListP ge_current_list() { return ge_slot_context(*g_gfxBufferIndex, *g_gfxCtxSlot); }

// Indices 0, 0 and callback id -1; both context arrays zero bytes.
GAME_FN(0x088077f4, GeList_InitGlobals, void);
// Gives the slot [start, start + size): set 0 the lower half, set 1 the upper. Returns start + size.
GAME_FN(0x0880785c, GeList_SetupSlotBuffers, u32, s32 slot, u32 start, s32 size);
// Copies the slot's template over its live context in the current set: the slot is empty again.
GAME_FN(0x08807980, GeList_CopyFrameContext, void, s32 slot);
// A block of size bytes aligned to align inside the current list, valid until the same slot of
// the same set is reset two frames later. An align below 1 counts as 1; a negative size
// reserves nothing (the block comes from the overflow scratch area).
GAME_FN(0x0881a1d4, FrameMem_Alloc, u32, s32 size, s32 align);
// The most items of `stride` bytes one data block may hold. A block that does not fit the
// current list is handed the overflow scratch, and its caller still writes the whole block: a
// block larger than the scratch would run into the data after it. Every list half is smaller
// than the scratch, so a block past this bound never fits a list and none of it is drawn.
constexpr s32 frame_mem_max_items(u32 stride) { return static_cast<s32>(kGeListScratchBytes / stride); }
// A count of items that comes from data (a pack's parts, a layout group, a string) held to
// frame_mem_max_items(stride). The first cut of each cause prints one "[game]" line.
s32 frame_mem_items(s32 count, u32 stride, const char* cause);
GAME_FN(0x08807a28, Gfx_BuildStaticList, void);
// A message handler that ignores every message and returns it.
GAME_FN(0x0881919c, Obj_IgnoreMessage, u32, ObjectP object, u8 msg, s32 arg);
