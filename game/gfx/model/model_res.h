// Model files and their registration in the graphics slots (declarations; written with the
// model code).
#pragma once
#include "game/layer/game.h"

struct GfxState;

// A model slot of the graphics state: 108 bytes; the model code fills it from the model file.
struct GUEST_RECORD GfxModelRecord {
  u32 file;     // +0   the model file, 0 for none
  u8 _4[100];
  u32 link;     // +104 the next level of detail
};
GUEST_LAYOUT(GfxModelRecord, 108, (file, 0), (link, 104));
using GfxModelRecordP = Ptr<GfxModelRecord>;

// A texture slot: the texture file and the link to the next level of detail.
struct GUEST_RECORD GfxTextureRecord {
  u32 file;  // +0
  u32 link;  // +4
};
GUEST_LAYOUT(GfxTextureRecord, 8, (file, 0), (link, 4));
using GfxTextureRecordP = Ptr<GfxTextureRecord>;

GAME_FN(0x089e0b84, Gfx_RegisterTexture, void, Ptr<GfxState> gfx, s32 slot, u32 file);
GAME_FN(0x089f5658, Gfx_SetTextureRecord, void, GfxTextureRecordP record, u32 file);
GAME_FN(0x089f491c, MdlRes_ParseHeader, void, GfxModelRecordP record, u32 file);
GAME_FN(0x089f4c50, MdlRes_Release, void, GfxModelRecordP record);
GAME_FN(0x089f5690, Gfx_ReleaseTextureRecord, void, GfxTextureRecordP record);
