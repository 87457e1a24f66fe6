// Depth-sorted object sub-lists: each object of the sorted passes writes its GE commands into
// a sub-list of list slot 1 and is recorded with its view depth; after the passes the table is
// sorted farthest first and the frame list CALLs the sub-lists in that order, in one go or in
// depth layers, so that translucent and overlapping objects are drawn back to front.
#pragma once
#include "game/gfx/view/view.h"

inline constexpr s32 kObjectTableStateOpen = 2;    // a sub-list is open
inline constexpr s32 kObjectTableStateClosed = 1;  // after a reset and after each end
inline constexpr s32 kObjectTableStateSorted = 0;

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4c500, f32, k_SortDepthLimitBase);  // limit = this - far
IMAGE_CONST(0x08a4c504, f32, k_SortBehindZ);         // view z of an object not in front of the camera
IMAGE_CONST(0x08a4c508, f32, k_SortEmitAllThreshold);
IMAGE_CONST(0x08a4c50c, f32, k_SortSentinelDepth);  // no smaller than any recorded depth

using GfxObjectEntryP = Ptr<GfxObjectEntry>;

GAME_FN(0x089f11bc, Gfx_ResetObjectTable, void, GfxStateP gfx);
// Returns the clamped view-space z.
GAME_FN(0x089f1210, Gfx_BeginObject, f32, GfxStateP gfx, f32 viewZ);
GAME_FN(0x089f1418, Gfx_BeginObjectBounded, f32, GfxStateP gfx, Vec4CP worldPos);
GAME_FN(0x089f147c, Gfx_EndObject, void, GfxStateP gfx);
GAME_FN(0x089f152c, Gfx_EmitSortedObjects, void, GfxStateP gfx, s32 emitAll);
GAME_FN(0x089f15dc, Gfx_EmitObjectsUpTo, void, GfxStateP gfx, f32 threshold);
// Sorts first..last (inclusive) by descending depth.
GAME_FN(0x089f16f4, Gfx_SortObjectTable, void, GfxStateP gfx, GfxObjectEntryP first, GfxObjectEntryP last);
GAME_FN(0x089f1b40, Gfx_SwapObjectEntries, void, GfxObjectEntryP a, GfxObjectEntryP b);
