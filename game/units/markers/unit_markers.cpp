// The unit markers' shapes. The overlay has opened an object sub-list, turned texturing off,
// applied material 2 in mode 0 and loaded an identity world matrix, so every vertex is written
// in world coordinates. Colours come from the marker record: base = fade AND side colour, the
// shaded faces base AND 0xFFC8C8C8 (alpha kept, each channel masked), rings and the drop line
// the fade colour shifted right by one and masked.
#include "game/units/markers/unit_markers.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"

namespace {

inline constexpr u32 kShadeMask = 0xFFC8C8C8;
inline constexpr u32 kBoxRingMask = 0xFF4646CC;
// Bit 7 is clear in all four bytes, so the bit that the shift by one carries down from the next
// channel is dropped. A fade of 0xFFFFFFFF becomes 0x7FFFFFFF and then exactly 0x7F230F00.
inline constexpr u32 kRingMask = 0x7F230F00;
// A line strip of 16 points has 15 segments and does not join its ends, so the ring closes only if
// the step and the wrap bring the last point back to the first.
inline constexpr s32 kRingPoints = 16;
inline constexpr s32 kPrimLineStrip = 2;
inline constexpr s32 kUnitMarkersPrimTriangles = 3;
inline constexpr s32 kPrimTriangleStrip = 4;
inline constexpr s32 kMarkerMaterial = 2;
inline constexpr s32 kModeOverlay = 0;
inline constexpr s32 kModeShape = 6;
inline constexpr u8 kPlacementRingFlag = 0x80;
inline constexpr u32 kUnitSizeOffset = 60;

// The marker code's own copies of the GE helpers.
inline constexpr const auto& draw_array_n = ge_copy<GeOp::DrawArrayN, kGeUnitMarkers>;

// Reads the size straight out of the unit's class work area by byte offset, with no null test, so
// unit_work must be set before a box, an arrow or a sized ring is drawn.
f32 unit_size(UnitMarkerP rec) { return Ptr<f32>(rec->unit_work + kUnitSizeOffset)[0]; }
// The AND is bitwise, not a multiply: a fade of 0x80808080 with a side colour of 0xFF0000FF gives
// 0x80000080.
u32 base_colour(UnitMarkerP rec) { return rec->fade_colour & rec->side_colour; }

Ptr<MarkerVertex> alloc_vertices(Game g, s32 count) {
  return Ptr<MarkerVertex>(FrameMem_Alloc(g, count * static_cast<s32>(sizeof(MarkerVertex)), 16));
}

void put(Ptr<MarkerVertex> v, u32 colour, const Vec4& p) { *v = MarkerVertex{colour, p.x, p.y, p.z}; }

// Draws repeat separate primitives of count vertices each, so v must hold count * repeat of them:
// the box passes 4 and 5 for its 20, the arrow 3 and 4 for its 12.
void unit_markers_draw(Game g, s32 prim, s32 count, s32 repeat, Ptr<MarkerVertex> v) {
  draw_array_n(g, ge_current_list(), prim, kMarkerVertexType, count, repeat, 0, v.addr());
}

// A flat line-strip ring of 16 points around the object at its height. The angle wraps to 0
// once a step takes it past the limit.
void draw_ring(Game g, ObjectP o, u32 colour, f32 radius, f32 step, f32 limit) {
  const Ptr<MarkerVertex> v = alloc_vertices(g, kRingPoints);
  const Vec4 c = o->pos;
  f32 a = 0.0f;
  for (s32 i = 0; i < kRingPoints; ++i) {
    put(v + i, colour, Vec4{c.x + ::sinf(a) * radius, c.y, c.z + ::cosf(a) * radius, 0.0f});
    a = a + step;
    if (limit < a) a = 0.0f;
  }
  unit_markers_draw(g, kPrimLineStrip, kRingPoints, 1, v);
}

}  // namespace

// Picks one shape, tested in order: the sized ring wins when both ring bits are set, and either
// ring bit overrides the placement type. Types 0, 1 and 7 get the arrow, which applies no material
// here and draws with the current one; other types get the box.
GAME_BODY(UnitMarker_DrawShape, void, ObjectP o, UnitMarkerP rec) {
  if (o->frame_flags & kMarkerSizedRing) {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMarkerMaterial, kModeShape);
    UnitMarker_DrawSizedRing(g, o, rec);
  } else if (o->frame_flags & kMarkerFixedRing) {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMarkerMaterial, kModeShape);
    UnitMarker_DrawFixedRing(g, o, rec);
  } else if (rec->placement_type == 0 || rec->placement_type == 1 || rec->placement_type == 7) {
    UnitMarker_DrawArrow(g, o, rec);
  } else {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMarkerMaterial, kModeShape);
    UnitMarker_DrawBox(g, o, rec);
  }
}

GAME_BODY(UnitMarker_DrawBox, void, ObjectP o, UnitMarkerP rec) {
  const f32 size = unit_size(rec);
  const f32 k = size / f32(k_MarkerBoxDivisor) * rec->scale;
  const Vec4 c = o->pos;
  Vec4 corner[8];
  // The corners are scaled and moved but not turned, so the box stays aligned to the world axes.
  // Corners 4-7 have y 0 in the table and land at the unit's own height, which puts the open face
  // there.
  for (s32 i = 0; i < 8; ++i) {
    const Vec4 b = *s_UnitMarkerBox[i];
    corner[i] = Vec4{b.x * k + c.x, b.y * k + c.y, b.z * k + c.z, b.w * k};
  }
  const u32 base = base_colour(rec), shaded = base & kShadeMask;
  // Five faces as four-vertex strips; the face of corners 4-7 is left open.
  static constexpr s32 k_faces[5][4] = {{0, 1, 2, 3}, {0, 4, 1, 5}, {0, 2, 4, 6}, {2, 3, 6, 7}, {1, 5, 3, 7}};
  const Ptr<MarkerVertex> v = alloc_vertices(g, 20);
  for (s32 f = 0; f < 5; ++f) {
    const u32 colour = f < 3 ? base : shaded;
    for (s32 j = 0; j < 4; ++j) put(v + (4 * f + j), colour, corner[k_faces[f][j]]);
  }
  unit_markers_draw(g, kPrimTriangleStrip, 4, 5, v);

  // placement is tested before its side byte is read. The comparison uses the unscaled size, so
  // the record's scale changes neither this choice nor the ring's radius.
  if (rec->placement && (rec->placement->side & kPlacementRingFlag) && size < f32(k_MarkerBoxRingMaxSize)) {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMarkerMaterial, kModeOverlay);
    draw_ring(g, o, (rec->fade_colour >> 1) & kBoxRingMask, size * f32(k_MarkerBoxRingRadius), f32(k_MarkerBoxRingStep),
              f32(k_MarkerBoxRingLimit));
  }
}

GAME_BODY(UnitMarker_DrawArrow, void, ObjectP o, UnitMarkerP rec) {
  GuestFrame f(g);
  const MtxP r = f.alloc<Mtx>();
  const Vec4P in = f.alloc<Vec4>(), out = f.alloc<Vec4>();
  Mtx_Identity(g, r);
  Mtx_FromEuler(g, r, o->rot2.y, o->rot2.x, o->rot2.z);
  const f32 k = unit_size(rec) / f32(k_MarkerArrowDivisor) * rec->scale;
  const Vec4 c = o->pos;
  Vec4 point[4];
  for (s32 i = 0; i < 4; ++i) {
    const Vec4 a = *s_UnitMarkerArrow[i];
    *in = Vec4{a.x * k, a.y * k, a.z * k, a.w * k};
    Mtx_TransformVec4(g, out, in, r);
    // The position is added after the rotation, so the arrow turns about its own origin and not
    // the world's.
    point[i] = Vec4{out->x + c.x, out->y + c.y, out->z + c.z, out->w};
  }
  const u32 base = base_colour(rec), shaded = base & kShadeMask;
  static constexpr s32 k_faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  const Ptr<MarkerVertex> v = alloc_vertices(g, 12);
  for (s32 t = 0; t < 4; ++t) {
    // Faces 0 to 2 meet at point 0 and face 3 closes the opposite end; just face 2 is darkened.
    const u32 colour = t == 2 ? shaded : base;
    for (s32 j = 0; j < 3; ++j) put(v + (3 * t + j), colour, point[k_faces[t][j]]);
  }
  unit_markers_draw(g, kUnitMarkersPrimTriangles, 3, 4, v);

  // The drop line from the unit down to the given height.
  const u32 line = (rec->fade_colour >> 1) & kRingMask;
  const Ptr<MarkerVertex> l = alloc_vertices(g, 2);
  put(l, line, c);
  put(l + 1, line, Vec4{c.x, rec->drop_height, c.z, 0.0f});
  unit_markers_draw(g, kPrimLineStrip, 2, 1, l);
}

// The record's scale plays no part in the radius, unlike in the box and the arrow.
GAME_BODY(UnitMarker_DrawSizedRing, void, ObjectP o, UnitMarkerP rec) {
  draw_ring(g, o, (rec->fade_colour >> 1) & kRingMask,
            unit_size(rec) * f32(k_MarkerSizedRingRadiusA) * f32(k_MarkerSizedRingRadiusB), f32(k_MarkerSizedRingStep),
            f32(k_MarkerSizedRingLimit));
}

GAME_BODY(UnitMarker_DrawFixedRing, void, ObjectP o, UnitMarkerP rec) {
  draw_ring(g, o, (rec->fade_colour >> 1) & kRingMask, f32(k_MarkerFixedRingRadius), f32(k_MarkerFixedRingStep),
            f32(k_MarkerFixedRingLimit));
}

GAME_BODY(UnitMarker_ClearHalfwords, u32, u32 p) {
  const Ptr<s16> h(p);
  for (s32 i = 0; i < 4; ++i) h[i] = 0;
  return p;
}

GAME_BODY(UnitMarker_StaticInit, void, s32 initialise, s32 priority) {
  const f32 a = k_MarkerShapeA, b = k_MarkerShapeB, c = k_MarkerShapeC;
  if (initialise == 1 && priority == 0xFFFF) {
    // The corner order is a bit pattern that k_faces in UnitMarker_DrawBox relies on: bit 0 of the
    // index picks b for x, bit 1 picks b for z and bit 2 picks 0 for y. Corner 6, binary 110, is
    // therefore {a, 0, b}.
    const Vec4 box[8] = {{a, a, a, 0}, {b, a, a, 0}, {a, a, b, 0}, {b, a, b, 0},
                         {a, 0, a, 0}, {b, 0, a, 0}, {a, 0, b, 0}, {b, 0, b, 0}};
    for (s32 i = 0; i < 8; ++i) Vec4_Set(g, s_UnitMarkerBox[i], box[i].x, box[i].y, box[i].z, box[i].w);
  }
  if (initialise == 1 && priority == 0xFFFF) {
    // Point 0 is the tip, on the z axis at c; the other three share z = a and form face 3 of
    // UnitMarker_DrawArrow.
    const Vec4 arrow[4] = {{0, 0, c, 0}, {b, 0, a, 0}, {a, 0, a, 0}, {0, a, a, 0}};
    for (s32 i = 0; i < 4; ++i) Vec4_Set(g, s_UnitMarkerArrow[i], arrow[i].x, arrow[i].y, arrow[i].z, arrow[i].w);
  }
}

GAME_BODY(UnitMarker_FileCtor, void) { UnitMarker_StaticInit(g, 1, 0xFFFF); }
