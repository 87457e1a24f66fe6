// The object table: recording sub-lists, the heap sort and the layered emission.
#include "game/gfx/sort/object_sort.h"

namespace {

template <GeOp Op>
inline constexpr const auto& sub_ge = ge_copy<Op, kGeSubList>;

// The recorded count, bounded to the table.
s32 object_count(GfxStateP gfx) {
  const s32 n = gfx->objectCount;
  return n < 0 ? 0 : n > kGfxObjectEntries ? kGfxObjectEntries : n;
}

// Whether the sub-list at `at` ends with its RET within what the list holds, its words read as
// the GE reads them (BASE words and the JUMPs over the data blocks inside the list followed).
// A sub-list whose RET the full list dropped would take the GE on through whatever lies past
// it, and the rest of the frame with it.
bool sub_list_closed(GeListP list, u32 at) {
  const u32 first = list->start, end = list->writePtr;
  u32 base = at & 0x0F000000;  // the BASE the CALL is emitted with
  for (u32 pc = at; pc >= first && pc + 4 <= end;) {
    const u32 word = load<u32>(pc);
    pc += 4;
    switch (word >> 24) {
      case 0x0B: return true;  // RET
      case 0x10: base = (word << 8) & 0x0F000000; break;
      case 0x08: {  // JUMP: only over a block, forward
        const u32 to = base | (word & 0x00FFFFFC);
        if (to < pc) return false;
        pc = to;
        break;
      }
      default: break;
    }
  }
  return false;
}

// Whether a word was dropped from a list in this frame.
bool lists_overflowed() { return g_GeListOverflowLog->frame == *g_FlipCount + 1; }

}  // namespace

GAME_BODY(Gfx_ResetObjectTable, void, GfxStateP gfx) {
  gfx->objectTableState = kObjectTableStateClosed;
  gfx->objectCount = 0;
  gfx->objectsEmitted = 0;
}

GAME_BODY(Gfx_BeginObject, f32, GfxStateP gfx, f32 viewZ) {
  const ViewStateP view(gfx->currentView);
  const f32 limit = k_SortDepthLimitBase - view->far;
  f32 z = limit < viewZ ? viewZ : limit;
  if (!(z < 0.0f)) z = k_SortBehindZ;
  gfx->objectTableState = kObjectTableStateOpen;
  ge_slot_push(kGeSlotObjects);
  const s32 n = object_count(gfx);
  if (n < kGfxObjectEntries) {
    gfx->objects[n] = GfxObjectEntry{-z, ge_current_list()->writePtr};
    gfx->objectCount = n + 1;
  }
  return z;
}

GAME_BODY(Gfx_BeginObjectBounded, f32, GfxStateP gfx, Vec4CP worldPos) {
  GuestFrame frame(g);
  const Vec4P p = frame.alloc<Vec4>();
  const ViewStateP view(gfx->currentView);
  Mtx_TransformPoint(g, p, Vec4P(worldPos.addr()), view.at(&ViewState::viewMatrix));
  return Gfx_BeginObject(g, gfx, p->z);
}

GAME_BODY(Gfx_EndObject, void, GfxStateP gfx) {
  gfx->objectTableState = kObjectTableStateClosed;
  sub_ge<GeOp::Ret>(g, ge_current_list());
  ge_slot_pop();
}

GAME_BODY(Gfx_EmitSortedObjects, void, GfxStateP gfx, s32 emitAll) {
  gfx->objectTableState = kObjectTableStateSorted;
  const s32 n = object_count(gfx);
  if (n <= 0) return;
  const GfxObjectEntryP objects = gfx.at(&GfxState::objects).begin();
  Gfx_SortObjectTable(g, gfx, objects, objects + (n - 1));
  if (emitAll != 0) Gfx_EmitObjectsUpTo(g, gfx, k_SortEmitAllThreshold);
}

GAME_BODY(Gfx_EmitObjectsUpTo, void, GfxStateP gfx, f32 threshold) {
  const s32 n = object_count(gfx);
  s32 i = gfx->objectsEmitted;
  if (i < 0) i = 0;
  const GeListP list = ge_current_list();
  // After a loss in this frame, an object whose sub-list lost its RET is not called.
  const GeListP objects = ge_slot_context(*g_gfxBufferIndex, kGeSlotObjects);
  const bool check = lists_overflowed();
  for (; i < n && !(gfx->objects[i].depth < threshold); ++i) {
    const u32 sub = gfx->objects[i].subList;
    if (check && !sub_list_closed(objects, sub)) continue;
    sub_ge<GeOp::Call>(g, list, sub);
  }
  gfx->objectsEmitted = i;
}

// A heap sort over a min-heap with a sentinel after the last entry, step for step as the game
// does it: the order it leaves among equal depths is visible on screen.
GAME_BODY(Gfx_SortObjectTable, void, GfxStateP gfx, GfxObjectEntryP first, GfxObjectEntryP last) {
  const s32 n = static_cast<s32>(last - first) + 1;
  if (n <= 0) return;
  const auto e = [&](s32 i) { return first + i; };
  const auto depth = [&](s32 i) { return e(i)->depth; };
  const auto swap = [&](s32 a, s32 b) { Gfx_SwapObjectEntries(g, e(a), e(b)); };
  // The sentinel lies in the first free entry; a full table has none, and a missing right
  // child counts as absent.
  const GfxObjectEntryP tableEnd = gfx.at(&GfxState::objects).begin() + kGfxObjectEntries;
  const bool sentinel = (first + n).addr() != tableEnd.addr();
  if (sentinel) *e(n) = GfxObjectEntry{k_SortSentinelDepth, 0};

  for (s32 i = n / 2 - 1; i >= 0; --i) {
    s32 j = i;
    while (2 * j + 1 < n) {
      const s32 l = 2 * j + 1, r = 2 * j + 2;
      const s32 c = (r == n && !sentinel) || depth(l) <= depth(r) ? l : r;
      if (depth(j) <= depth(c)) break;
      swap(j, c);
      j = c;
    }
  }
  for (s32 L = n - 1; L >= 1; --L) {
    swap(0, L);
    const s32 m = L - 1;
    if (m <= 0) continue;
    s32 j = 0;
    do {
      const s32 l = 2 * j + 1, r = 2 * j + 2;
      const s32 c = r > m ? l : depth(l) <= depth(r) ? l : r;
      if (depth(j) <= depth(c)) break;
      swap(j, c);
      j = c;
    } while (2 * j + 1 <= m);
  }
}

GAME_BODY(Gfx_SwapObjectEntries, void, GfxObjectEntryP a, GfxObjectEntryP b) {
  const GfxObjectEntry t = *a;
  *a = *b;
  *b = t;
}
