// The list slots: their globals, the split of list memory into slots and frame halves, the
// per-frame reset of a slot, the frame memory allocator and the two static sub-lists.
#include "game/gfx/frame/list_slots.h"

#include "game/engine/math/vector.h"
#include "runtime/core/game_notes.h"

namespace {

constexpr u32 kGeWordWorldSelect = 0x3A000000;  // world matrix upload from index 0
constexpr u32 kGeWordWorldData = 0x3B000000;
constexpr u32 kGeWordStripPrim = 0x04040000;  // PRIM, triangle strip; the count in the low bits
constexpr u32 kStripBatchPrims = 8;
constexpr u32 kStripBatchBytes = sizeof(u32[9]);

}  // namespace

GAME_BODY(GeList_InitGlobals, void) {
  *g_gfxBufferIndex = 0;
  *g_gfxCtxSlot = 0;
  *g_GeCallbackId = -1;
  guest_fill(g_GeSlotTemplates.ptr(), 0, sizeof(GeListContext[2][3]));
  guest_fill(g_GeListCtx.ptr(), 0, sizeof(GeListContext[2][3]));
}

GAME_BODY(GeList_SetupSlotBuffers, u32, s32 slot, u32 start, s32 size) {
  const GeListP set0 = ge_slot_template(0, slot), set1 = ge_slot_template(1, slot);
  ge_copy<GeOp::ResetContext, kGeMain>(g, set0);
  ge_copy<GeOp::ResetContext, kGeMain>(g, set1);
  const s32 half = size / 2;
  ge_copy<GeOp::Init, kGeMain>(g, set0, start, static_cast<u32>(half));
  ge_copy<GeOp::Init, kGeMain>(g, set1, start + static_cast<u32>(half), static_cast<u32>(half));
  return start + static_cast<u32>(size);
}

GAME_BODY(GeList_CopyFrameContext, void, s32 slot) {
  const s32 set = *g_gfxBufferIndex;
  guest_copy(ge_slot_context(set, slot), ge_slot_template(set, slot).addr(), sizeof(GeListContext));
}

// The block is reserved with `align` spare bytes, so that the aligned block of `size` bytes
// still ends inside the reservation.
GAME_BODY(FrameMem_Alloc, u32, s32 size, s32 align) {
  const GeListP list = ge_current_list();
  if (align < 1) align = 1;
  if (size < 0) {
    ge_list_overflow(g, list, "a data block of negative size");
    return g_GeListScratch.addr;
  }
  u32 p = ge_copy<GeOp::AllocInline, kGeFrameMem>(g, list, static_cast<u32>(size) + static_cast<u32>(align));
  const s32 misalignment = static_cast<s32>(p) % align;
  if (misalignment != 0) p += static_cast<u32>(align - misalignment);
  return p;
}

// A 16-aligned block handed the scratch starts at its first byte, so the whole scratch is room.
static_assert(provisional::g_GeListScratch % 16 == 0);

s32 frame_mem_items(s32 count, u32 stride, const char* cause) {
  const s32 most = frame_mem_max_items(stride);
  if (count <= most) return count;
  game_note_once(cause, "%s: %d items of %u bytes are more than a frame block holds (%u bytes): held to %d", cause,
                 count, stride, kGeListScratchBytes, most);
  return most;
}

GAME_BODY(Gfx_BuildStaticList, void) {
  // The identity world matrix: the first three columns of each row, as 24-bit floats.
  GuestFrame frame(g);
  const MtxP identity = frame.alloc<Mtx>();
  Mtx_Identity(g, identity);
  const Mtx m = *identity;
  const Ptr<u32> world = g_GeIdentityWorldList.begin();
  world[0] = kGeWordWorldSelect;
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 3; ++c) world[1 + 3 * r + c] = kGeWordWorldData | ge_float24(m.m[r][c]);
  world[13] = kGeWordRet;

  // Eight strips of k + 4 vertices in a row: the GE moves the vertex address past each.
  for (s32 k = 0; k < 8; ++k) {
    const Ptr<u32> list(g_GeStripBatchLists.addr + kStripBatchBytes * static_cast<u32>(k));
    for (u32 i = 0; i < kStripBatchPrims; ++i) list[static_cast<s32>(i)] = kGeWordStripPrim | static_cast<u32>(k + 4);
    list[kStripBatchPrims] = kGeWordRet;
  }
}

GAME_BODY(Obj_IgnoreMessage, u32, ObjectP object, u8 msg, s32 arg) { return msg; }
