// View, projections and lights (declarations; written with the view code).
#pragma once
#include "game/gfx/gelist/ge_list.h"

struct GfxState;

// The list's depth offset (less 12 while useBias and the depth-bias mode are set), then its
// depth range again.
GAME_FN(0x089debc4, Gfx_SetDepthRange, void, GeListP list, s32 offset, s32 useBias);
GAME_FN(0x089e6684, Gfx_SetMainLight, void, Ptr<GfxState> gfx, Ptr<const Vec4> direction, Ptr<const Vec4> colourA,
        Ptr<const Vec4> colourB);
