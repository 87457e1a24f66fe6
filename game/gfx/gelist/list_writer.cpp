// The word writer and the list-level words: sub-list call and return, the end of a list, a
// data block inside the list, the draw commands; and the overflow guard under all of them.
#include <cstdio>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"

namespace {

void list_writer_put(GeListP list, u32 word) {
  store<u32>(list->writePtr, word);
  list->writePtr += 4;
}

u32 prim_word(s32 prim, s32 count) {
  return 0x04000000 | ((static_cast<u32>(prim) & 7) << 16) | static_cast<u32>(count);
}

}  // namespace

bool ge_list_fits(GeListP list, u64 bytes, u32 reserve) {
  const u32 start = list->start, write = list->writePtr;
  if (write < start) return false;
  return static_cast<u64>(write - start) + bytes + reserve <= list->size;
}

void ge_list_overflow(Game g, GeListP list, const char* what) {
  Ptr<GeListOverflowLog> log = g_GeListOverflowLog.ptr();
  log->dropped += 1;
  const u32 frame = *g_FlipCount + 1;
  if (log->frame == frame) return;
  log->frame = frame;
  std::printf(
      "[ge] display list %08x is full (%u bytes): %s dropped, at %08x; further losses this frame are not logged\n",
      list->start, list->size, what, g.self);
  std::fflush(stdout);
}

void ge_list_write_block(Game g, GeListP list, const u32* words, u32 count, const char* what) {
  if (!ge_list_fits(list, 4ull * count, kGeListCloseBytes)) return ge_list_overflow(g, list, what);
  const u32 at = list->writePtr;
  for (u32 i = 0; i < count; ++i) store<u32>(at + 4 * i, words[i]);
  list->writePtr = at + 4 * count;
}

// A FINISH or END word may use the bytes kept at the end of the list; no other word may.
FAMILY_BODY(GeOp, PutWord, void, GeListP list, u32 word) {
  const u32 cmd = word >> 24;
  const u32 reserve = cmd == kGeCmdFinish || cmd == kGeCmdEnd ? 0 : kGeListCloseBytes;
  if (!ge_list_fits(list, 4, reserve)) return ge_list_overflow(g, list, "a command word");
  list_writer_put(list, word);
}

FAMILY_BODY(GeOp, Init, void, GeListP list, u32 buffer, u32 size) {
  list->start = buffer;
  list->writePtr = buffer;
  list->size = size;
}

FAMILY_BODY(GeOp, ResetContext, void, GeListP list) {
  list->kind = 4;
  list->_116 = 0;
  sibling<GeOp::ResetStateShadow>(g, list.addr() + 16);
}

FAMILY_BODY(GeOp, ResetStateShadow, void, u32 shadow) {
  GeListP list(shadow - 16);
  list->_16 = 100;
  list->_20 = 0;
  list->pixelFormat = 1;
  list->screenWidth = 480;
  list->screenHeight = 272;
  list->scissorOn = 0;
  list->scissorX0 = 0;
  list->scissorY0 = 0;
  list->scissorX1 = 0;
  list->scissorY1 = 0;
  list->depthNear = 0;
  list->depthFar = 1;
  list->depthOffset = 0;
  for (int i = 0; i < 4; ++i) list->_56[i] = 0;
  list->clearColour = 0;
  list->clearStencil = 0;
  list->clearDepth = 0xFFFF;
  list->fragment2x = 0;
  list->texColourComp = 0;
  list->texFunc = 0;
  list->texProjMapMode = 0;
  list->texMapMode = 0;
}

FAMILY_BODY(GeOp, Call, void, GeListP list, u32 target) {
  sibling<GeOp::PutWord>(g, list, ge_base_word(target));
  sibling<GeOp::PutWord>(g, list, 0x0A000000 | ge_lo24(target));
}

FAMILY_BODY(GeOp, Ret, void, GeListP list) { sibling<GeOp::PutWord>(g, list, kGeWordRet); }

FAMILY_BODY(GeOp, EmitFinish, void, GeListP list, u32 value) {
  sibling<GeOp::PutWord>(g, list, 0x0F000000 | (value & 0xFFFF));
  sibling<GeOp::PutWord>(g, list, 0x0C000000);
}

// The block lies behind a BASE and a JUMP that take the GE over it, written directly.
FAMILY_BODY(GeOp, AllocInline, u32, GeListP list, u32 size) {
  if (!ge_list_fits(list, 8 + ((static_cast<u64>(size) + 3) & ~3ull), kGeListCloseBytes)) {
    ge_list_overflow(g, list, "a data block");
    return g_GeListScratch.addr;
  }
  const u32 p = list->writePtr;
  const u32 end = p + 8 + ((size + 3) & ~3u);
  list->writePtr = end;
  store<u32>(p, ge_base_word(end));
  store<u32>(p + 4, 0x08000000 | ge_lo24(end));
  return p + 8;
}

namespace {
// Steps 1-3 of both draw helpers: vertex type, index and vertex addresses, each only when given.
template <GeOp Op>
void draw_setup(FamilyGame<Op> g, GeListP list, u32 vtype, u32 indices, u32 vertices) {
  if (vtype != 0) sibling<GeOp::PutWord>(g, list, 0x12000000 | (vtype & 0x00FFFFFF));
  if (indices != 0) {
    sibling<GeOp::PutWord>(g, list, ge_base_word(indices));
    sibling<GeOp::PutWord>(g, list, 0x02000000 | ge_lo24(indices));
  }
  if (vertices != 0) {
    sibling<GeOp::PutWord>(g, list, ge_base_word(vertices));
    sibling<GeOp::PutWord>(g, list, 0x01000000 | ge_lo24(vertices));
  }
}
}  // namespace

FAMILY_BODY(GeOp, DrawArray, void, GeListP list, s32 prim, u32 vtype, s32 count, u32 indices, u32 vertices) {
  draw_setup(g, list, vtype, indices, vertices);
  sibling<GeOp::PutWord>(g, list, prim_word(prim, count));
}

// The GE moves its vertex (and index) address past what each PRIM drew, so the repeated PRIMs
// draw consecutive runs of count vertices.
FAMILY_BODY(GeOp, DrawArrayMulti, void, GeListP list, s32 prim, u32 vtype, s32 count, s32 repeat, u32 indices,
            u32 vertices) {
  draw_setup(g, list, vtype, indices, vertices);
  for (s32 i = 0; i < repeat; ++i) sibling<GeOp::PutWord>(g, list, prim_word(prim, count));
}

// The same draw passed on unchanged.
FAMILY_BODY(GeOp, Draw, void, GeListP list, s32 prim, u32 vtype, s32 count, u32 indices, u32 vertices) {
  sibling<GeOp::DrawArray>(g, list, prim, vtype, count, indices, vertices);
}

// The same call under the name some modules give it.
FAMILY_BODY(GeOp, DrawArrayN, void, GeListP list, s32 prim, u32 vtype, s32 count, s32 repeat, u32 indices,
            u32 vertices) {
  sibling<GeOp::DrawArrayMulti>(g, list, prim, vtype, count, repeat, indices, vertices);
}

FAMILY_BODY(GeOp, GetWritePtr, u32, GeListP list) { return list->writePtr; }

FAMILY_BODY(GeOp, Nop, void, GeListP list) { sibling<GeOp::PutWord>(g, list, 0); }
