// Model files and their registration in the graphics slots (declarations; written with the
// model code).
#pragma once
#include "game/layer/game.h"

struct GfxState;

// A model slot of the graphics state: 108 bytes; registration fills it from the model file.
struct GUEST_RECORD GfxModelRecord {
  u32 file;   // +0   the model file, 0 for none
  u32 parts;  // +4   the relocated part table
  u8 _8[64];
  u32 model_entry;    // +72  the registry entry of the model resource of this slot
  u32 texture_entry;  // +76  the registry entry of the texture resource of the same slot number
  u8 _80[24];
  u32 link;  // +104 the next level of detail
};
GUEST_LAYOUT(GfxModelRecord, 108, (file, 0), (parts, 4), (model_entry, 72), (texture_entry, 76), (link, 104));
using GfxModelRecordP = Ptr<GfxModelRecord>;

// A texture slot: the texture file and the link to the next level of detail.
struct GUEST_RECORD GfxTextureRecord {
  u32 file;  // +0
  u32 link;  // +4
};
GUEST_LAYOUT(GfxTextureRecord, 8, (file, 0), (link, 4));
using GfxTextureRecordP = Ptr<GfxTextureRecord>;

// A model file. Two layouts, told apart by the magic: "MDZ2" and "PMD." carry a part table
// offset at +40 and a sub-header at +48; any other magic has the part table's offset at +48.
struct GUEST_RECORD ModelFileHeader {
  u32 magic;  // +0
  u8 _4[4];
  u8 model_class;  // +8  3: drawn with draw flags 0x0001 only
  u8 node_count;   // +9  N
  u16 part_count;  // +10 P
  u8 _12[16];
  f32 radius;      // +28 bounding-sphere radius
  u32 name_table;  // +32 offsets from the file's start
  u32 node_table;  // +36
  u32 part_table;  // +40
  u32 mesh_data;   // +44 also the base of the part table's data offsets
  u32 sub_header;  // +48 (plain layout: the part table)
};
GUEST_LAYOUT(ModelFileHeader, 52, (magic, 0), (model_class, 8), (node_count, 9), (part_count, 10), (radius, 28),
             (name_table, 32), (node_table, 36), (part_table, 40), (mesh_data, 44), (sub_header, 48));
using ModelFileP = Ptr<ModelFileHeader>;
inline constexpr u32 kModelMagicMdz2 = 0x325a444d;  // "MDZ2"
inline constexpr u32 kModelMagicPmd = 0x2e444d50;   // "PMD."

// A name-table entry: the parent node (255 none) and the name.
struct GUEST_RECORD ModelNodeName {
  u8 parent;      // +0
  char name[11];  // +1
};
GUEST_LAYOUT(ModelNodeName, 12, (parent, 0), (name, 1));

// A node-table entry: the rest matrix relative to the parent and the inverse bind matrix.
struct GUEST_RECORD ModelNodeRecord {
  Mtx rest;          // +0
  Mtx inverse_bind;  // +64
};
GUEST_LAYOUT(ModelNodeRecord, 128, (rest, 0), (inverse_bind, 64));

// A part-table entry: nine offsets into the mesh data (0xFFFFFFFF none) and eight into the
// part table (0 none), made addresses by registration.
struct GUEST_RECORD ModelPart {
  u8 _0[28];
  u32 data[9];   // +28
  u32 local[8];  // +64
};
GUEST_LAYOUT(ModelPart, 96, (data, 28), (local, 64));

// The sub-header of the MDZ2 and PMD. layouts: three tables of 32-byte records and the
// locator table, laid out one after the other by registration.
struct GUEST_RECORD ModelSubHeader {
  u8 count_a;        // +0
  u8 count_b;        // +1
  u8 count_c;        // +2
  u8 locator_count;  // +3
  u8 _4[12];
  u32 table_a;   // +16
  u32 table_b;   // +20
  u32 table_c;   // +24
  u32 locators;  // +28
};
GUEST_LAYOUT(ModelSubHeader, 32, (count_a, 0), (count_b, 1), (count_c, 2), (locator_count, 3), (table_a, 16),
             (table_b, 20), (table_c, 24), (locators, 28));
using ModelSubHeaderP = Ptr<ModelSubHeader>;

// Whether a model file of `size` bytes at `file` holds all that MdlRes_ParseHeader rewrites in
// place: its header, its part table (`part_count` records of 96 bytes) and, in the layouts that
// have one, its sub-header, both after the header. The offsets and the count come from the file
// itself, so a registration checks this first: a file that claims more would be relocated over
// whatever follows it in guest memory, and a part table over the header would rewrite the
// header's own offsets, the sub-header's among them, which the relocation reads after the parts
// (so that the sub-header's words would be written wherever the rewritten offset points).
inline bool mdlres_relocation_fits(u32 file, u32 size) {
  if (size < sizeof(ModelFileHeader)) return false;
  const ModelFileP f(file);
  const bool sub = f->magic == kModelMagicMdz2 || f->magic == kModelMagicPmd;
  const u64 table = sub ? f->part_table : f->sub_header;
  if (f->part_count != 0 && table < sizeof(ModelFileHeader)) return false;
  if (table + u64(f->part_count) * sizeof(ModelPart) > size) return false;
  return !sub || (f->sub_header >= sizeof(ModelFileHeader) && u64(f->sub_header) + sizeof(ModelSubHeader) <= size);
}

// A named point fixed to a node, with its rotations about X, Y and Z.
struct GUEST_RECORD ModelLocator {
  u8 node;        // +0
  char name[11];  // +1
  f32 pos[3];     // +12
  f32 rot_x;      // +24 radians
  f32 rot_y;      // +28
  f32 rot_z;      // +32
  u8 _36[12];
};
GUEST_LAYOUT(ModelLocator, 48, (node, 0), (name, 1), (pos, 12), (rot_x, 24), (rot_y, 28), (rot_z, 32));
using ModelLocatorP = Ptr<ModelLocator>;

// Files the model in model slot `slot` (relocating it in place); slots past the table are left.
GAME_FN(0x089e0b2c, Gfx_RegisterModel, void, Ptr<GfxState> gfx, s32 slot, u32 file);
GAME_FN(0x089e0b84, Gfx_RegisterTexture, void, Ptr<GfxState> gfx, s32 slot, u32 file);
GAME_FN(0x089f5658, Gfx_SetTextureRecord, void, GfxTextureRecordP record, u32 file);
GAME_FN(0x089f491c, MdlRes_ParseHeader, void, GfxModelRecordP record, u32 file);
GAME_FN(0x089f4c50, MdlRes_Release, void, GfxModelRecordP record);
GAME_FN(0x089f5620, MdlRes_GetSubHeader, u32, GfxModelRecordP record);
GAME_FN(0x089eb424, MdlRes_GetMeshData, u32, GfxModelRecordP record);
// Index of the first node named so (any letter case), -1 when none.
GAME_FN(0x089f4c70, MdlRes_FindNode, s32, GfxModelRecordP record, Ptr<const char> name);
// The name addresses of the named node and its descendants into out, their number.
GAME_FN(0x089f4d20, MdlRes_CollectSubtree, s32, GfxModelRecordP record, Ptr<const char> name, Ptr<u32> out);
GAME_FN(0x089f4ea4, MdlRes_FindLocator, s32, GfxModelRecordP record, Ptr<const char> name);
// The locator's matrix relative to its node into out, and its node; -1 for no such locator.
GAME_FN(0x089f4f5c, MdlRes_LocatorMatrix, s32, GfxModelRecordP record, s32 index, Ptr<Mtx> out);
GAME_FN(0x089f50e4, MdlRes_NodeMatrixByName, s32, GfxModelRecordP record, Ptr<const char> name, Ptr<Mtx> out);
// The rest pose of every node into out[0 .. N - 1], from base, scaled by s at every level.
GAME_FN(0x089f5278, MdlRes_BuildRestPose, void, GfxModelRecordP record, Ptr<Mtx> out, Ptr<const Mtx> base, f32 scale);
GAME_FN(0x089f5690, Gfx_ReleaseTextureRecord, void, GfxTextureRecordP record);
