// Immediate 2-D and 3-D drawing without a model: rectangles, rotated and transformed sprites,
// fans and line strips, each built as a vertex array in the frame's list memory and drawn with
// one command on the current list context. Callers bind the texture and set render states.
#pragma once
#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"

using F32P = Ptr<f32>;

GAME_FN(0x089ebb10, Draw_ColorLines3D, void, GfxStateP gfx, s32 count, Vec4P points, Vec4P colours);
GAME_FN(0x089ebcb4, Draw_ColorLines2D, void, GfxStateP gfx, s32 count, Vec4P points, Vec4P colours);
GAME_FN(0x089ebe90, Draw_TexturedFan3D, void, GfxStateP gfx, s32 count, Vec4P points, Vec4P colours, Vec4P uvs,
        u32 unused);
GAME_FN(0x089ec130, Sprite_DrawFan2D, void, GfxStateP gfx, s32 count, Vec4P points, Vec4P colours, Vec4P uvs);
GAME_FN(0x089ec948, Sprite_DrawRect, void, GfxStateP gfx, F32P rect, Vec4P colour, F32P uvRect);
GAME_FN(0x089ecce4, Sprite_DrawRotated, void, GfxStateP gfx, F32P rect, Vec4P colour, F32P uvRect, f32 angle);
GAME_FN(0x089ed44c, Sprite_DrawRectStrips, void, GfxStateP gfx, F32P rect, Vec4P colour, F32P uvRect, s32 strips);
