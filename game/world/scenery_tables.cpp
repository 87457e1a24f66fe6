// The scenery's vertex tables, built once by the start-up's initialiser: the puff fans of the
// clusters, their normals and up reference, the field's fan templates and the field sprites.
#include "game/libc/libc.h"
#include "game/world/scenery.h"

namespace {

// A cell of the 2 × 2 texture atlas, in the GE's 16-bit texture coordinates.
struct AtlasCell {
  s16 u0, u1, v0, v1, cu, cv;
};
constexpr AtlasCell atlas_cell(s32 k) {
  const s16 lo = 0, mid = 0x3FFF, hi = 0x7FFF;
  const bool right = (k & 1) != 0, lower = (k & 2) != 0;
  return AtlasCell{right ? mid : lo,
                   right ? hi : mid,
                   lower ? mid : lo,
                   lower ? hi : mid,
                   right ? s16{0x5FFF} : s16{0x1FFF},
                   lower ? s16{0x5FFF} : s16{0x1FFF}};
}

constexpr u32 kTablesBytes = ((kSceneryPuffTableBytes + 15) & ~15u) + kSceneryFieldSpritesBytes;

// The block the GE reads the tables from: 16-byte aligned and inside one 16 MB segment, since
// a fan's VADDR carries only the low 24 bits under a BASE set once. A first block that crosses
// a segment's start is given back for one of twice the size, whose part on one side fits.
u32 tables_block(Game g) {
  const auto crosses = [](u32 at, u32 bytes) { return at >> 24 != (at + bytes - 1) >> 24; };
  u32 block = libc::memalign(g, 16, kTablesBytes).addr();
  if (block != 0 && crosses(block, kTablesBytes)) {
    libc::free(g, Ptr<void>(block));
    block = libc::memalign(g, 16, 2 * kTablesBytes).addr();
    if (block != 0 && crosses(block, kTablesBytes)) {
      const u32 segment = (block + 2 * kTablesBytes - 1) & 0xFF000000u;
      if (segment - block < kTablesBytes) block = segment;
    }
  }
  if (block == 0) game_fail(g, "no scenery tables of %u bytes", kTablesBytes);
  guest_fill(block, 0, kTablesBytes, kTablesBytes);
  *g_SceneryPuffTable = block;
  *g_SceneryFieldSprites = block + ((kSceneryPuffTableBytes + 15) & ~15u);
  // The image's initial data: the default sun angle at the puff table's head.
  store<f32>(block, kSceneryDefaultSunAngle);
  return block;
}

void build_puff_rows(Game g) {
  const f32 a = kSceneryPuffCornerA, b = kSceneryPuffCornerB;
  for (s32 r = 0; r < kSceneryPuffRows; ++r) {
    const AtlasCell c = atlas_cell(r % 4);
    const PuffVertexP v(scenery_puff_row(r));
    PuffVertex_Init(g, v + 0, c.cu, c.cv, 0, 0.0f, 0.0f, 0.0f);
    PuffVertex_Init(g, v + 1, c.u0, c.v0, 0, a, b, 0.0f);
    PuffVertex_Init(g, v + 2, c.u1, c.v0, 0, b, b, 0.0f);
    PuffVertex_Init(g, v + 3, c.u1, c.v1, 0, b, a, 0.0f);
    PuffVertex_Init(g, v + 4, c.u0, c.v1, 0, a, a, 0.0f);
    PuffVertex_Init(g, v + 5, c.u0, c.v0, 0, a, b, 0.0f);
  }
}

void build_field_templates(Game g) {
  for (s32 k = 0; k < 4; ++k) {
    const AtlasCell c = atlas_cell(k);
    const FieldVertexP v(g_SceneryFieldTemplates[k].addr());
    FieldVertex_Init(g, v + 0, c.cu, c.cv, 0, 0, 0, 0);
    FieldVertex_Init(g, v + 1, c.u0, c.v0, 0, -128, 0, -128);
    FieldVertex_Init(g, v + 2, c.u1, c.v0, 0, 127, 0, -128);
    FieldVertex_Init(g, v + 3, c.u1, c.v1, 0, 127, 0, 127);
    FieldVertex_Init(g, v + 4, c.u0, c.v1, 0, -128, 0, 127);
    FieldVertex_Init(g, v + 5, c.u0, c.v0, 0, -128, 0, -128);
  }
}

}  // namespace

GAME_BODY(Scenery_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  if (*g_SceneryPuffTable == 0) tables_block(g);
  build_puff_rows(g);
  const f32 c1 = kSceneryNormalA, c2 = kSceneryNormalB;
  const f32 normals[kSceneryFanVertices][2] = {{0, 0}, {c1, c2}, {c2, c2}, {c2, c1}, {c1, c1}, {c1, c2}};
  Vec4_Set(g, g_SceneryPuffNormals[0], 0.0f, 0.0f, c1, 0.0f);
  for (s32 i = 1; i < kSceneryFanVertices; ++i)
    Vec4_Set(g, g_SceneryPuffNormals[i], normals[i][0], normals[i][1], 0.0f, 0.0f);
  Mtx_Construct(g, g_SceneryBillboardMtx.ptr());
  Vec4_Construct(g, g_ScenerySunDir.ptr());
  Vec4_Set(g, g_SceneryUpRef.ptr(), 0.0f, c2, 0.0f, c1);
  build_field_templates(g);
  const FieldVertexP sprites(*g_SceneryFieldSprites);
  for (s32 i = 0; i < kSceneryFieldSprites * kSceneryFanVertices; ++i) FieldVertex_Construct(g, sprites + i);
}

GAME_BODY(Scenery_GlobalCtor, void) { Scenery_StaticInit(g, 1, 0xFFFF); }

GAME_BODY(PuffVertex_Init, void, PuffVertexP vertex, s16 u, s16 v, u32 colour, f32 x, f32 y, f32 z) {
  vertex->u = u;
  vertex->v = v;
  vertex->colour = colour;
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
}

GAME_BODY(FieldVertex_Init, void, FieldVertexP vertex, s16 u, s16 v, u32 colour, s32 x, s32 y, s32 z) {
  vertex->u = u;
  vertex->v = v;
  vertex->colour = colour;
  vertex->x = static_cast<s8>(x);
  vertex->y = static_cast<s8>(y);
  vertex->z = static_cast<s8>(z);
}

GAME_BODY(FieldVertex_Construct, void, FieldVertexP vertex) { (void)vertex; }
