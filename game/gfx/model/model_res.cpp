// Model files: registration in the graphics slots (offsets turned into addresses in place),
// lookups of nodes and locators by name, locator matrices and rest poses, and the module's
// default operations that answer a constant.
#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/model/model_defaults.h"
#include "game/gfx/model/model_res.h"
#include "game/libc/libc.h"

namespace {

// Relocates a model file inside guest memory and answers questions about its nodes and locators.
// Registration stores the file's address in a slot's record, then rewrites the offsets in the part
// table and the sub-header as addresses. The header's own offsets stay relative to the file's
// start, so the lookups add the file's address to them on each call. Locator lookups follow an
// address that registration wrote, so they need a registered file that has a sub-header; node
// lookups need just the header's offsets.
constexpr u8 kNoParent = 255;
constexpr u32 kNoDataOffset = 0xFFFFFFFF;
constexpr u32 kSubTableRecord = 32;

ModelFileP file_of(GfxModelRecordP rec) { return ModelFileP(rec->file); }

// Registration leaves the magic as it is, so the answer is the same before and after relocation.
bool has_sub_header(ModelFileP f) { return f->magic == kModelMagicMdz2 || f->magic == kModelMagicPmd; }

Ptr<ModelNodeName> names_of(ModelFileP f) { return Ptr<ModelNodeName>(f.addr() + f->name_table); }
Ptr<ModelNodeRecord> nodes_of(ModelFileP f) { return Ptr<ModelNodeRecord>(f.addr() + f->node_table); }

// The header field stays an offset after registration, while the four table words inside the
// sub-header become addresses.
ModelSubHeaderP sub_header_of(ModelFileP f) { return ModelSubHeaderP(f.addr() + f->sub_header); }

// The locator's matrix: X, then Y, then Z rotation, then its position.
s32 locator_matrix(Game g, ModelLocatorP loc, Ptr<Mtx> out) {
  GuestFrame frame(g);
  Ptr<Mtx> rx = frame.alloc<Mtx>(), ry = frame.alloc<Mtx>(), rz = frame.alloc<Mtx>();
  Mtx_RotX(g, rx, loc->rot_x);
  Mtx_RotY(g, ry, loc->rot_y);
  Mtx_RotZ(g, rz, loc->rot_z);
  // The rotations are multiplied onto an identity and the position is written over the fourth row
  // last; set earlier, it would be turned by the multiplications that follow.
  Mtx_Identity(g, out);
  Mtx_Mul(g, out, out, rx);
  Mtx_Mul(g, out, out, ry);
  Mtx_Mul(g, out, out, rz);
  out->m[3][0] = loc->pos[0];
  out->m[3][1] = loc->pos[1];
  out->m[3][2] = loc->pos[2];
  // The matrix is relative to this node, so the caller needs the index to place the locator in the
  // model.
  return loc->node;
}

}  // namespace

GAME_BODY(Gfx_RegisterModel, void, Ptr<GfxState> gfx, s32 slot, u32 file) {
  // The test is made on the signed value, so a negative slot is dropped before the cast could turn
  // it into a huge index.
  if (slot < 0 || slot >= static_cast<s32>(kGfxModelSlots)) return;
  MdlRes_ParseHeader(g, gfx_model_record(gfx, static_cast<u32>(slot)), file);
}

GAME_BODY(Gfx_RegisterTexture, void, Ptr<GfxState> gfx, s32 slot, u32 file) {
  if (slot < 0 || slot >= static_cast<s32>(kGfxTextureSlots)) return;
  Gfx_SetTextureRecord(g, gfx_texture_record(gfx, static_cast<u32>(slot)), file);
}

// A texture file is not relocated: its address is stored as given, and the link to the next level
// of detail is cleared.
GAME_BODY(Gfx_SetTextureRecord, void, GfxTextureRecordP record, u32 file) {
  record->file = file;
  record->link = 0;
}

// Relocation is in place and unguarded: a file is registered once.
GAME_BODY(MdlRes_ParseHeader, void, GfxModelRecordP rec, u32 file) {
  rec->file = file;
  // A zero file marks the slot as empty and stops before the header is read; parts and link keep
  // their earlier values.
  if (file == 0) return;
  ModelFileP f(file);
  const u32 parts = f->part_count;
  const u32 data = file + f->mesh_data;
  // The plain layout has no sub-header and keeps the part table's offset in that field.
  const u32 table = file + (has_sub_header(f) ? f->part_table : f->sub_header);
  rec->parts = table;
  Ptr<ModelPart> part(table);
  for (u32 i = 0; i < parts; ++i, ++part) {
    for (u32 k = 0; k < 9; ++k) {
      const u32 w = part->data[k];
      // Offset 0 is a real place in the mesh data, so "none" is 0xFFFFFFFF here and becomes 0.
      // With the file at 0x08800000 and mesh_data 0x400, a word of 0x20 becomes 0x08800420.
      part->data[k] = w == kNoDataOffset ? 0 : data + w;
    }
    for (u32 k = 0; k < 8; ++k) {
      const u32 w = part->local[k];
      // These offsets count from the start of the part table, not from the part itself, and 0
      // already means none.
      part->local[k] = w == 0 ? 0 : table + w;
    }
  }
  if (has_sub_header(f)) {
    ModelSubHeaderP s = sub_header_of(f);
    // Each table starts where the one before it ends, so the four lines must keep their order.
    // With counts a = 2, b = 1, c = 0 and the sub-header at S, the tables start at S + 32, S + 96
    // and S + 128, and the locators also at S + 128.
    s->table_a = s.addr() + sizeof(ModelSubHeader);
    s->table_b = s->table_a + kSubTableRecord * s->count_a;
    s->table_c = s->table_b + kSubTableRecord * s->count_b;
    s->locators = s->table_c + kSubTableRecord * s->count_c;
  }
  // A link set before registration is lost, so levels of detail are chained afterwards.
  rec->link = 0;
}

GAME_BODY(MdlRes_GetSubHeader, u32, GfxModelRecordP rec) { return sub_header_of(file_of(rec)).addr(); }

GAME_BODY(MdlRes_GetMeshData, u32, GfxModelRecordP rec) { return rec->file + file_of(rec)->mesh_data; }

GAME_BODY(MdlRes_FindNode, s32, GfxModelRecordP rec, Ptr<const char> name) {
  ModelFileP f = file_of(rec);
  Ptr<ModelNodeName> names = names_of(f);
  const s32 n = f->node_count;
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, (names + i).at(&ModelNodeName::name), name) == 0) return i;
  return -1;
}

// A node is collected when the named node is the node itself or one of its ancestors; the
// walk up ends at a root, so the named node itself counts only when it has a parent.
GAME_BODY(MdlRes_CollectSubtree, s32, GfxModelRecordP rec, Ptr<const char> name, Ptr<u32> out) {
  const s32 target = MdlRes_FindNode(g, rec, name);
  if (target < 0) return 0;
  ModelFileP f = file_of(rec);
  Ptr<ModelNodeName> names = names_of(f);
  const s32 n = f->node_count;
  s32 count = 0;
  for (s32 i = 0; i < n; ++i) {
    s32 j = i;
    // Parents are bytes, so no proper chain is longer than this; the limit ends the walk if
    // parents form a loop.
    for (s32 depth = 0; depth < 256; ++depth) {
      const u8 p = names[j].parent;
      if (p == kNoParent) break;
      // With parents 0: none, 1: 0, 2: 1 and node 1 as the target, node 1 is taken as itself and
      // node 2 through its parent, which gives 2.
      if (i == target || p == target) {
        out[count++] = (names + i).at(&ModelNodeName::name).addr();
        break;
      }
      j = p;
    }
  }
  return count;
}

GAME_BODY(MdlRes_FindLocator, s32, GfxModelRecordP rec, Ptr<const char> name) {
  ModelSubHeaderP s = sub_header_of(file_of(rec));
  ModelLocatorP locs(s->locators);
  const s32 n = s->locator_count;
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, (locs + i).at(&ModelLocator::name), name) == 0) return i;
  return -1;
}

GAME_BODY(MdlRes_LocatorMatrix, s32, GfxModelRecordP rec, s32 index, Ptr<Mtx> out) {
  ModelSubHeaderP s = sub_header_of(file_of(rec));
  // The index is checked against the sub-header's count, so -1 leaves the output matrix untouched.
  if (index < 0 || index >= s->locator_count) return -1;
  return locator_matrix(g, ModelLocatorP(s->locators) + index, out);
}

GAME_BODY(MdlRes_NodeMatrixByName, s32, GfxModelRecordP rec, Ptr<const char> name, Ptr<Mtx> out) {
  ModelSubHeaderP s = sub_header_of(file_of(rec));
  ModelLocatorP locs(s->locators);
  const s32 n = s->locator_count;
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, (locs + i).at(&ModelLocator::name), name) == 0) return locator_matrix(g, locs + i, out);
  return -1;
}

// A parent byte past the node table reads the base.
GAME_BODY(MdlRes_BuildRestPose, void, GfxModelRecordP rec, Ptr<Mtx> out, Ptr<const Mtx> base, f32 s) {
  ModelFileP f = file_of(rec);
  Ptr<ModelNodeName> names = names_of(f);
  Ptr<ModelNodeRecord> nodes = nodes_of(f);
  GuestFrame frame(g);
  Ptr<Mtx> scale = frame.alloc<Mtx>();
  Mtx_MakeScale(g, scale, s, s, s);
  const s32 n = f->node_count;
  // Nodes are built in table order and a child reads its parent's finished matrix from the output,
  // so a parent must come before its children in the table.
  for (s32 i = 0; i < n; ++i) {
    const u8 p = names[i].parent;
    Ptr<Mtx> parent = p == kNoParent || p >= n ? Ptr<Mtx>(base.addr()) : out + p;
    Mtx_Mul(g, out + i, (nodes + i).at(&ModelNodeRecord::rest), parent);
    // The parent's matrix already holds its own scaling, so the factor builds up with depth: with
    // s = 0.5 a root is scaled by 0.5 and its child by 0.25.
    Mtx_Mul(g, out + i, out + i, scale);
  }
}

// Leaves the record as it is: file, part table and link still hold their values after the call.
GAME_BODY(MdlRes_Release, void, GfxModelRecordP rec) {}
GAME_BODY(Gfx_ReleaseTextureRecord, void, GfxTextureRecordP rec) {}

GAME_BODY(MdlRes_StubMinusOne3, s32, u32 a, u32 b, u32 c) { return -1; }
GAME_BODY(MdlRes_StubVoid3, void, u32 a, u32 b, u32 c) {}
GAME_BODY(MdlRes_StubZero, u32, u32 arg) { return 0; }
GAME_BODY(MdlRes_StubVoid1A, void, u32 a) {}
GAME_BODY(MdlRes_StubVoid1B, void, u32 a) {}
GAME_BODY(MdlRes_StubVoid1C, void, u32 a) {}
GAME_BODY(MdlRes_StubMinusOne1, s32, u32 a) { return -1; }
GAME_BODY(MdlRes_StubMinusOne, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return -1; }
GAME_BODY(MdlRes_StubZero3A, s32, u32 a, u32 b, u32 c) { return 0; }
GAME_BODY(MdlRes_StubZero3B, s32, u32 a, u32 b, u32 c) { return 0; }
GAME_BODY(MdlRes_StubZero5A, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return 0; }
GAME_BODY(MdlRes_StubZero5B, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return 0; }
GAME_BODY(MdlRes_StubZero5C, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return 0; }
GAME_BODY(MdlRes_StubZero5D, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return 0; }
