/*
 * Builds bone matrices and turns mesh chunks into GE commands on the current list.
 * Model_BuildBoneMatrices has to run first, because the walks upload bones straight from
 * g_BoneMatrices. A walk sends the upper address bits, compares each chunk with its DrawState,
 * emits what differs and passes the groups to Model_EmitMeshPrims, which leaves strips to
 * Model_EmitStrips. The cache lasts for one walk, so each walk assumes nothing about bones or
 * vertex type left in the GE. The debug drawers are separate: they build line points in guest
 * memory and draw them through Draw_ColorLines3D.
 */
#include "game/gfx/model/model_draw.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_res.h"
#include "game/layer/jump_table.h"
#include "game/player/camera.h"
#include "runtime/core/vfpu_math.h"

namespace {

constexpr u32 kBatchMinK = 4;  // strips of 4-11 vertices go out eight at a time
constexpr u32 kBatchMaxK = 11;
constexpr u32 kBatchStrips = 8;
// Spacing of the prepared strip lists, one for each length from 4 to 11: the list for length 6
// starts (6 - 4) * 36 = 72 bytes in.
constexpr u32 kBatchListBytes = 36;
constexpr u32 kUnlitColour = 0x7F7F7F7F;
// A face of the box as a closed loop of its corners (bit 0: x, bit 1: y).
constexpr s32 kBoxFaceLoop[5] = {0, 1, 3, 2, 0};

GeListP model_draw_list() { return ge_current_list(); }
void model_draw_put(Game g, u32 word) { GeModel_PutWord(g, model_draw_list(), word); }
void model_draw_enable(Game g, s32 state) { ge_model<GeOp::Enable>(g, model_draw_list(), state); }
void model_draw_disable(Game g, s32 state) { ge_model<GeOp::Disable>(g, model_draw_list(), state); }
void model_draw_set_material(Game g, u32 colour) { ge_model<GeOp::SetMaterial>(g, model_draw_list(), 1, colour); }
u32 ambient(GfxStateP gfx) { return gfx->mainLight.colourB; }

// The draw-state cache of one walk: nothing emitted yet.
struct DrawState {
  u32 vertexType = 0xFFFFFFFF;
  // -1 matches no chunk, as the mode is masked to 0-15 and the element is a byte, so the first
  // chunk drawn emits both.
  s16 material = -1;
  s16 element = -1;
  // 0xFF ends a chunk's bone list and is never uploaded, so the first real node in each slot
  // always counts as a change.
  u8 bones[kMeshBoneSlots] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // What the material asks for, while lighting below is what the list was last told; GE commands
  // go out only when the two differ.
  s32 wantedLighting = 0;
  s32 lighting = 0;
  // Set by the tint modes, so that a new tint reaches the GE even when lighting stays off and no
  // switch would send the colour.
  bool colourPending = false;
  u32 unlit = kUnlitColour;
};

// The next chunk, or 0 where the next offset would not move on (a chunk pointing at itself or
// back would walk for ever).
u32 next_chunk(u32 chunk) {
  // The sum is unsigned and may wrap: an offset of 0 gives next == chunk, and 0xFFFFFFE0 lands 32
  // bytes back. Both become 0, which is_end takes as the end.
  const u32 next = chunk + MeshChunkP(chunk)->next;
  return next > chunk ? next : 0;
}
// The zero test must come first, since next_chunk answers 0 and that address must not be read as a
// chunk.
bool is_end(u32 chunk) { return chunk == 0 || MeshChunkP(chunk)->vertexData == 0; }

void emit_element(Game g, GfxStateP gfx, DrawState& s, MeshChunkP c) {
  if (s.element == c->element) return;
  s.element = c->element;
  Gfx_BindTexture(g, gfx, -1, c->element);
}

void emit_vertex_type(Game g, DrawState& s, MeshChunkP c) {
  if (s.vertexType == c->vertexType) return;
  s.vertexType = c->vertexType;
  // Command 0x12 sets the vertex type and has 24 bits of argument; the mask keeps the record's top
  // byte out of the command byte.
  model_draw_put(g, 0x12000000 | (c->vertexType & 0x00FFFFFF));
}

// The material behaviours, by the table word of the mode.
void apply_material(Game g, GfxStateP gfx, DrawState& s, u32 mode) {
  // Grey is repeated in the three colour bytes under a fixed 0x7F top byte: 0x40 gives 0x7F404040.
  // A byte times 0x010101 is at most 0xFFFFFF, so it never carries into the top byte.
  const auto tinted = [&](u8 grey) {
    Gfx_ApplyMaterial(g, gfx, 3, -1);
    s.wantedLighting = 0;
    s.unlit = 0x7F000000u + grey * 0x010101u;
    s.colourPending = true;
  };
  // The mode indexes the table and the address found there selects the case, so case numbers are
  // positions in this list and must stay in step with it. The last entry, kMaterialKeep, reaches
  // default and leaves the state alone.
  switch (jump_case(g, g_ModelMaterialCases, mode,
                    {kMaterialOpaque, kMaterialBlend, kMaterialAlphaTest, kMaterialUnlitA, kMaterialUnlitB,
                     kMaterialTint0, kMaterialTint1, kMaterialTint2, kMaterialKeep})) {
    case 0: Gfx_ApplyMaterial(g, gfx, 0, -1), s.wantedLighting = 1, s.colourPending = false; break;
    case 1: Gfx_ApplyMaterial(g, gfx, 2, -1), s.wantedLighting = 1, s.colourPending = false; break;
    case 2: Gfx_ApplyMaterial(g, gfx, 1, -1), s.wantedLighting = 1, s.colourPending = false; break;
    case 3:
      Gfx_ApplyMaterial(g, gfx, 3, -1), s.wantedLighting = 0, s.unlit = kUnlitColour, s.colourPending = false;
      break;
    case 4:
      Gfx_ApplyMaterial(g, gfx, 4, -1), s.wantedLighting = 0, s.unlit = kUnlitColour, s.colourPending = false;
      break;
    case 5: tinted(g_Gfx->modelTint[0]); break;
    case 6: tinted(g_Gfx->modelTint[1]); break;
    case 7: tinted(g_Gfx->modelTint[2]); break;
    default: break;
  }
}

// Lit and unlit drawing use different material colours, the main light's and s.unlit, so the
// colour is sent again with every lighting switch.
void set_lighting(Game g, GfxStateP gfx, DrawState& s) {
  if (s.lighting) {
    model_draw_enable(g, kGeStateLighting);
    model_draw_set_material(g, ambient(gfx));
  } else {
    model_draw_disable(g, kGeStateLighting);
    model_draw_set_material(g, s.unlit);
  }
}

// The environment-map pass of a chunk, after its normal drawing.
void environment_pass(Game g, GfxStateP gfx, DrawState& s, u32 chunk, u32 groups, u32 vertices, u16 env) {
  // Read once, so that the same lights switched off here are switched on again after the pass.
  const bool second = gfx->secondLightActive != 0;
  model_draw_disable(g, kGeStateLight0);
  if (second) model_draw_disable(g, kGeStateLight2);
  model_draw_enable(g, kGeStateLight0 + 1);
  // Mode 2 is the GE's environment mapping; both coordinates name light 1, the one enabled above.
  ge_model<GeOp::TexMapMode>(g, model_draw_list(), 2, 1, 1);
  ge_model<GeOp::TexWrap>(g, model_draw_list(), 1, 1);
  Gfx_ApplyMaterial(g, gfx, 5, -1);
  // Taken before the environment map is bound, so that the chunk's texture can be put back
  // afterwards.
  const u32 saved = Gfx_GetBoundTexture(g, gfx);
  Gfx_BindTexture(g, gfx, env == kChunkEnvLight1 ? kTexEnvMapA : kTexEnvMapB, 0);
  // The pass needs lighting even for an unlit chunk. The matching test further down undoes it, so
  // the GE agrees with s.lighting again when the walk goes on.
  if (s.lighting == 0) {
    model_draw_enable(g, kGeStateLighting);
    model_draw_set_material(g, ambient(gfx));
  }
  Model_EmitMeshPrims(g, gfx, chunk, groups, vertices);
  ge_model<GeOp::TexMapMode>(g, model_draw_list(), 0, 0, 0);
  model_draw_enable(g, kGeStateLight0);
  if (second) model_draw_enable(g, kGeStateLight2);
  model_draw_disable(g, kGeStateLight0 + 1);
  ge_model<GeOp::TexWrap>(g, model_draw_list(), 0, 0);
  Gfx_BindTexture(g, gfx, static_cast<s32>(saved), 0);
  Gfx_ApplyMaterial(g, gfx, 2, -1);
  if (s.lighting == 0) {
    model_draw_disable(g, kGeStateLighting);
    model_draw_set_material(g, s.unlit);
  }
  // Field value 0x20 stops after the map from slot 506. Another value, such as 0x10, uses slot 507
  // and then draws the chunk once more with the restored texture and material 2.
  if (env != kChunkEnvLight1) Model_EmitMeshPrims(g, gfx, chunk, groups, vertices);
}

// Points moved into the debug drawers' world.
void transform_all(Game g, Vec4P points, s32 count, MtxP m) {
  for (s32 i = 0; i < count; ++i) Mtx_TransformVec4(g, points + i, points + i, m);
}

}  // namespace

void mesh_walk_emit_bones(Game g, u8* cache, MeshChunkP c, void (*on_change)(Game, u32 slot, u32 node)) {
  for (u32 j = 0; j < kMeshBoneSlots; ++j) {
    const u8 b = c->bones[j];
    // Slots after the terminator keep their cached node. With cache {3, 4, 7} and bones {3, 5,
    // 0xFF}, only slot 1 is uploaded and slot 2 still holds node 7.
    if (b == 0xFF) break;
    if (cache[j] == b) continue;
    cache[j] = b;
    const MtxP bone = g_BoneMatrices[b];
    GeList_BoneMatrix(g, model_draw_list(), static_cast<s32>(j), bone);
    if (on_change) on_change(g, j, b);
  }
}
u32 mesh_next_chunk(u32 chunk) { return next_chunk(chunk); }
bool mesh_is_end(u32 chunk) { return is_end(chunk); }

// Each bone is the inverse bind matrix times the node matrix, which takes a vertex from the bind
// pose to its posed place, and then has the active camera's position subtracted. The node array,
// the data table and g_BoneMatrices share one index, so all three need an entry for every node of
// the file.
GAME_BODY(Model_BuildBoneMatrices, void, GfxStateP gfx, s32 model, s32, s32, MtxP nodes, s32 cameraRelative) {
  const GfxModelRecordP record = gfx_model_record(gfx, static_cast<u32>(model));
  const u32 count = ModelFileP(record->file)->node_count;
  const Ptr<ModelNodeRecord> table(Model_GetDataTable(g, Ptr<u32>(record.addr())));
  const Vec4 camera = (*g_ActiveCamera)->pos;
  // The flag governs only the saved root matrix; the bones below are made camera-relative either
  // way. The root is edited in a copy, so the caller's nodes stay unchanged.
  if (cameraRelative) {
    Mtx root = nodes[0];
    root.m[3][0] -= camera.x;
    root.m[3][1] -= camera.y;
    root.m[3][2] -= camera.z;
    *g_ModelRootMatrix = root;
  }
  for (u32 i = 0; i < count; ++i) {
    const MtxP bone = g_BoneMatrices[i];
    Mtx_Mul(g, bone, (table + static_cast<s32>(i)).at(&ModelNodeRecord::inverse_bind), nodes + static_cast<s32>(i));
    // The GE reads three columns of each row; the fourth follows the same subtraction.
    bone->m[3][0] -= camera.x;
    bone->m[3][1] -= camera.y;
    bone->m[3][2] -= camera.z;
    bone->m[3][3] -= camera.w;
  }
}

// Answers 1 whatever was drawn, even when the first chunk already ends the mesh.
GAME_BODY(Model_DrawById, s32, GfxStateP gfx, s32 model) {
  Model_DrawMesh(g, gfx, MdlRes_GetMeshData(g, gfx_model_record(gfx, static_cast<u32>(model))));
  return 1;
}

GAME_BODY(Model_DrawMesh, void, GfxStateP gfx, u32 chunk) {
  // Upper address bits go out once here, and later vertex and index addresses carry only their low
  // 24 bits, so the mesh must not cross a 16 MB boundary. The chunk is read before any end test
  // and must be a real address.
  model_draw_put(g, ge_base_word(chunk + MeshChunkP(chunk)->vertexData));
  DrawState s;
  model_draw_enable(g, kGeStateLighting);
  model_draw_enable(g, kGeStateLight0);
  if (gfx->secondLightActive) model_draw_enable(g, kGeStateLight2);
  model_draw_set_material(g, ambient(gfx));
  // Mirrors the commands just sent, so a first chunk that wants no lighting is seen as a change
  // and switches it off.
  s.lighting = 1;
  for (; !is_end(chunk); chunk = next_chunk(chunk)) {
    const MeshChunkP c(chunk);
    const u32 groups = chunk + kMeshGroupStream;
    const u32 vertices = chunk + c->vertexData;
    const u16 f = c->flags;
    // A skipped chunk leaves the cache untouched, so the next one is compared with the last chunk
    // really drawn.
    if ((f & kChunkOptional) && !(gfx->renderFlags & kRenderFlagOptionalChunks)) continue;
    emit_element(g, gfx, s, c);
    const s16 mode = static_cast<s16>(f & kChunkMaterialMask);
    if (mode != s.material) {
      s.material = mode;
      // The table has nine words, so modes 9-15 must not reach the lookup; they keep the current
      // material.
      if (mode <= 8) apply_material(g, gfx, s, static_cast<u32>(mode));
      // Overrides a lit material: the chunk keeps its blending setup but is drawn in s.unlit.
      if (f & kChunkUnlit) s.wantedLighting = 0;
      if (s.wantedLighting != s.lighting) {
        s.lighting = s.wantedLighting;
        set_lighting(g, gfx, s);
      } else if (s.colourPending) {
        // Reached only when lighting did not change, for set_lighting has already sent the colour
        // otherwise. Two unlit chunks with different tints come through here.
        model_draw_set_material(g, s.unlit);
      }
    }
    mesh_walk_emit_bones(g, s.bones, c, nullptr);
    emit_vertex_type(g, s, c);
    Model_EmitMeshPrims(g, gfx, chunk, groups, vertices);
    if (f & kChunkEnvMask) {
      environment_pass(g, gfx, s, chunk, groups, vertices, f & kChunkEnvMask);
      // The pass ends with material 2 applied, so the cached mode no longer holds and the next
      // chunk must apply its own.
      s.material = -1;
    }
  }
}

// Sends bones, vertex type and primitives only; texture, material and lighting are the caller's,
// and chunk flags are ignored, so optional chunks are drawn too.
GAME_BODY(Model_DrawMeshGeometry, void, GfxStateP gfx, u32 chunk) {
  model_draw_put(g, ge_base_word(chunk + MeshChunkP(chunk)->vertexData));
  DrawState s;
  for (; !is_end(chunk); chunk = next_chunk(chunk)) {
    const MeshChunkP c(chunk);
    mesh_walk_emit_bones(g, s.bones, c, nullptr);
    emit_vertex_type(g, s, c);
    Model_EmitMeshPrims(g, gfx, chunk, chunk + kMeshGroupStream, chunk + c->vertexData);
  }
}

GAME_BODY(Model_EmitMeshPrims, void, GfxStateP, u32 chunk, u32 s, u32 v) {
  const MeshChunkP c(chunk);
  const u32 type = c->vertexType;
  const bool indexed = (type & kVtypeIndexMask) != 0;
  // A group is a header of two u16, k vertices per strip and m strips, followed by its indices if
  // the chunk is indexed. The stream pointer s moves past each group; v moves only for unindexed
  // chunks, since indices count from a fixed start.
  for (u32 n = c->groups; n > 0; --n) {
    const u32 k = load<u16>(s);
    const u32 m = load<u16>(s + 2);
    s += 4;
    model_draw_put(g, 0x01000000 | ge_lo24(v));
    if (indexed) model_draw_put(g, 0x02000000 | ge_lo24(s));
    // Strips of three are plain triangles and fit one command: m = 10 gives 0x0403001E, 30
    // vertices. The count field has 16 bits, so m may reach 21845.
    if (k == 3)
      model_draw_put(g, 0x04030000 | (3 * m));
    else
      Model_EmitStrips(g, v, static_cast<s32>(k), static_cast<s32>(m));
    // For k = 5 and m = 3, 15 byte indices take 16 bytes and 16-bit ones take 30, which keeps the
    // next header on an even address.
    if (indexed)
      s += (type & kVtypeIndex8) ? ((k * m + 1) & ~1u) : 2 * k * m;  // 8-bit indices, kept to even
    else
      v += c->stride * k * m;
  }
}

// The caller has already set the vertex address, and the GE advances it after each primitive, so
// repeated commands draw successive strips.
GAME_BODY(Model_EmitStrips, void, u32 v, s32 k, s32 m) {
  const u32 uk = static_cast<u32>(k);
  if (uk >= kBatchMinK && uk <= kBatchMaxK) {
    // The prepared lists may lie under other upper address bits than the mesh, so the base is
    // switched for the calls and set back to the vertices' afterwards; later groups send only low
    // address bits.
    model_draw_put(g, 0x10000000 | ge_hi4(g_GeStripBatchLists.addr));
    // With k = 6 and m = 19, the list at offset 72 is called twice for 16 strips, and the loop
    // below draws the other 3.
    for (; m >= static_cast<s32>(kBatchStrips); m -= kBatchStrips)
      model_draw_put(
          g, 0x0A000000 | ((ge_lo24(g_GeStripBatchLists.addr) + kBatchListBytes * (uk - kBatchMinK)) & 0xFFFFFC));
    model_draw_put(g, ge_base_word(v));
  }
  for (; m > 0; --m) model_draw_put(g, 0x04040000 | (uk & 0xFFFF));
}

GAME_BODY(Gfx_GetBoundTexture, u32, GfxStateP gfx) { return gfx->lastTexture; }

// Each product is clamped to 0-1: 0.8 scaled by 1.5 gives 1. The source is copied first, so dst
// may be src.
GAME_BODY(Vec4_ScaleSaturate, void, Vec4P dst, Vec4CP src, f32 s) {
  const Vec4 v = *src;
  *dst = Vec4{vfpu_sat0(v.x * s), vfpu_sat0(v.y * s), vfpu_sat0(v.z * s), vfpu_sat0(v.w * s)};
}

GAME_BODY(GeList_BoneMatrix, void, GeListP list, s32 slot, MtxP m) { ge_model<GeOp::LoadBoneMatrix>(g, list, slot, m); }

GAME_BODY(Dbg_DrawBox, void, GfxStateP gfx, MtxP m, Vec4CP halfExtents, Vec4CP colour) {
  GuestFrame f(g);
  const Vec4 h = *halfExtents;
  const f32 w = k_DbgBoxW;
  // Corner i: x, y and z from bits 0, 1 and 2 of i (clear: negative).
  const Vec4P corner = f.alloc<Vec4>(8);
  for (s32 i = 0; i < 8; ++i) corner[i] = Vec4{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z, w};
  transform_all(g, corner, 8, m);
  const Vec4P colours = f.alloc<Vec4>(5);
  for (s32 i = 0; i < 5; ++i) colours[i] = *colour;
  const Vec4P line = f.alloc<Vec4>(5);
  // Faces 0 and 4 are the negative and positive z sides. Neighbours in the loop differ in one bit,
  // so each segment is an edge: face 4 runs 4, 5, 7, 6, 4.
  for (s32 face : {0, 4}) {
    for (s32 i = 0; i < 5; ++i) line[i] = corner[face + kBoxFaceLoop[i]];
    Draw_ColorLines3D(g, gfx, 5, line, colours);
  }
  // The four edges along z complete the twelve, reusing the first two entries of line and colours.
  for (s32 i = 0; i < 4; ++i) {
    line[0] = corner[i];
    line[1] = corner[i + 4];
    Draw_ColorLines3D(g, gfx, 2, line, colours);
  }
}

GAME_BODY(Dbg_DrawEllipsoid, void, GfxStateP gfx, MtxP m, Vec4CP radii, Vec4CP colour) {
  GuestFrame f(g);
  const Vec4 r = *radii;
  const f32 w = k_DbgEllipseW;
  const Vec4P points = f.alloc<Vec4>(16);
  const Vec4P colours = f.alloc<Vec4>(16);
  for (s32 i = 0; i < 16; ++i) colours[i] = *colour;
  for (s32 circle = 0; circle < 3; ++circle) {
    for (s32 i = 0; i < 16; ++i) {
      // Dividing by 15 puts points 0 and 15 on both ends of the span, so 16 points make 15
      // segments; the circle closes only if span times factor is a full turn.
      const f32 theta = (static_cast<f32>(i) * k_DbgEllipseSpan / 15.0f - k_DbgEllipseOffset) * k_DbgEllipseFactor;
      const f32 sn = ::sinf(theta), cs = ::cosf(theta);
      switch (circle) {
        case 0: points[i] = Vec4{r.x * sn, 0.0f, r.z * cs, w}; break;
        case 1: points[i] = Vec4{0.0f, r.y * sn, r.z * cs, w}; break;
        default: points[i] = Vec4{r.x * sn, r.y * cs, 0.0f, w}; break;
      }
    }
    // Transforms in place, so the points are computed anew for each circle while the colours are
    // filled once.
    transform_all(g, points, 16, m);
    Draw_ColorLines3D(g, gfx, 16, points, colours);
  }
}
