// The mission briefing's 3-D map shows one marker per placement: an object of class 61 that the
// briefing screen creates with the placement index as its user word and the map object as its
// owner. At creation it reads the unit's side, colour, marker code, name and height over the
// map's terrain from the mission data; each update fades it in with the map and hides it when it
// lies far from the point the view looks at; the draw pass draws its marker shape in 3-D and its
// name as 2-D text, with a leader line for special units and a ring for target aircraft.
#include <cmath>
#include <numbers>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/hud/elements/elements.h"
#include "game/hud/hud_draw.h"
#include "game/hud/markers/markers.h"
#include "game/layer/guest_frame.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"
#include "game/units/unit_library.h"
#include "game/world/terrain.h"

namespace {

// The marker's numbers that the game's image holds at addresses not known (chosen): placement
// units to map units, the map's height grid and the label's place on the screen.
constexpr f32 kBriefShapeScale = 1.0f;         // Ks
constexpr f32 kBriefLow = 1.5f;                // Kmin: the lowest height over the ground, the small scale
constexpr f32 kBriefHigh = 40.0f;              // Kmax
constexpr f32 kBriefPosition = kBriefMapUnit;  // Kpos: world units to map units, as the map is drawn
// Kext: the height grid covers the terrain's whole map, the world the placements stand in, so the
// cell under a marker is the one the briefing map draws there. Kn is the unit set-up's offset:
// a placement plus it is the unit's world position (brief_world_coord).
constexpr f32 kBriefGridExtent = static_cast<f32>(kTerrainTilesAcross * kTerrainTileUnits);
constexpr f32 kBriefHeightUnit = 255.0f;                                // Kh
constexpr f32 kBriefGround = 0.0f;                                      // Kg
constexpr f32 kBriefFadeFrames = 30.0f;                                 // Ka
constexpr f32 kBriefOne = 1.0f;                                         // K1
constexpr f32 kBriefHideFactor = 1.0f;                                  // Kd
constexpr f32 kBriefShapeDepth = 0.0f;                                  // Kz0
constexpr f32 kBriefLabelDepth = 0.0f;                                  // Kz1
constexpr f32 kBriefLabelExtent = 100.0f;                               // Kl: nearer views than this label every unit
constexpr f32 kBriefScreenX = 240.0f;                                   // Kx
constexpr f32 kBriefScreenY = -136.0f;                                  // Ky
constexpr f32 kBriefScreenY0 = 136.0f;                                  // Ky0
constexpr f32 kBriefLeader = 16.0f;                                     // L
constexpr f32 kBriefLeaderTail = 4.0f;                                  // Kt
constexpr f32 kBriefRingRadius = 10.0f;                                 // Kr
constexpr f32 kBriefRingStep = 2.0f * std::numbers::pi_v<f32> / 15.0f;  // Kstep: 16 points close the ring
constexpr f32 kBriefRingWrap = 6.3f;                                    // Kwrap
constexpr s32 kBriefRingPoints = 16;
constexpr s32 kBriefSheetResource = 70;
constexpr s32 kBriefNoTexture = 512;
constexpr s32 kBriefTargetWord = 708;
constexpr s32 kBriefLeaderFont = 7;
constexpr u8 kBriefMaterial = 2;
constexpr u8 kBriefDepthMode = 6;
constexpr s32 kBriefWorldMatrix = 2;
constexpr s32 kBriefPrimLineStrip = 2;
constexpr u8 kBriefTargetBit = 0x80;
constexpr u32 kBriefAuxDefaultLabel = 16;  // the default label's place in the aux rows
constexpr u32 kBriefLabelBytes = 96;

UnitMarkerP brief_work(ObjectP o) { return o.at(&GameObject::work).as<UnitMarker>(); }
BriefMapWorkP brief_owner(UnitMarkerP w) { return BriefMapWorkP(w->unit_work); }

u32 brief_side_colour(u32 flags) {
  if (flags & (kBriefSpecial | kBriefFixed)) return 0xFF1C94F6;
  if (flags & kBriefPlayerStart) return 0xFFFF3F3F;
  if (flags & kBriefSideFriendly) return 0xFFCC4646;
  if (flags & kBriefSideHostile) return 0xFF4646CC;
  return 0x7FFFFFFF;
}

// The ground height of the map under a placement. The cell is kept inside the square grid, and a
// grid without cells has the ground height everywhere.
f32 brief_ground(BriefMapWorkP owner, const MissionPlacement& p) {
  const Ptr<BriefMapHeader> header = owner->header;
  const s32 width = header ? header->grid_width : 0;
  if (width <= 0 || !owner->heights) return kBriefGround;
  const f32 cell = kBriefGridExtent / static_cast<f32>(width);
  const auto index = [&](f32 v) {
    const s32 c = hud_trunc(brief_world_coord(v) / cell);
    return c < 0 ? 0 : c >= width ? width - 1 : c;
  };
  const f32 h = static_cast<f32>(owner->heights[index(p.pos_x) * width + index(p.pos_z)]);
  return h / kBriefHeightUnit * header->height_scale * kBriefPosition + kBriefGround;
}

// The unit's name: through the placement's type record, the unit record, its model record and
// the CONT.PRM row, each bounded by its container; the default label when any is missing.
u32 brief_name(Game g, const MissionPlacement& p) {
  const u32 fallback = *g_UnitAuxRows + kBriefAuxDefaultLabel;
  const s32 type = p.type;
  if (type < 1 || type > 9) return fallback;
  const u32 instance = omd_record(g, g_MissionObjTables.addr, type + 1, p.instance_row, kTypeRecordSize);
  if (!instance) return fallback;
  const u32 unit = omd_record(g, g_MissionNpcTables.addr, type + 1, load<u8>(instance),
                              kUnitParamRowSize[static_cast<size_t>(type)]);
  if (!unit) return fallback;
  const u32 model = omd_record(g, g_MissionNpcTables.addr, kNpcSecModels, load<s16>(unit), kModelRecordSize);
  if (!model) return fallback;
  // CONT.PRM as a one-section table, so that its rows are bounded by its block as well.
  GuestFrame f(g);
  const Ptr<u32> table = f.alloc<u32>(2);
  table[0] = table[1] = (*g_ContPrm).addr();
  const u32 row = omd_record(g, table.addr(), 1, load<s16>(model), sizeof(ContPrmRow));
  return row ? row : fallback;
}

void brief_create(Game g, ObjectP o) {
  const UnitMarkerP w = brief_work(o);
  const s32 index = static_cast<s32>(o->user_word & 0xFF);
  const ObjectP owner = Obj_GetOwner(g, o);
  const u32 placement = omd_record(g, g_MissionObjTables.addr, kObjSecPlacements, index, kPlacementSize);
  w->unit_work = owner ? owner.at(&GameObject::work).addr() : 0u;
  w->placement = Ptr<MissionPlacement>(placement);
  w->placement_index = static_cast<u8>(index);
  w->flags = 0;
  w->scale = kBriefShapeScale;
  w->drop_height = 0.0f;
  if (!placement || !owner) {
    // A placement the mission does not hold, or no map: a marker that never draws.
    w->placement_type = 0;
    UnitMarker_ClearHalfwords(g, w.at(&UnitMarker::codes).addr());
    hud_unit(o)->name = Ptr<const char>(*g_UnitAuxRows + kBriefAuxDefaultLabel);
    return;
  }
  const MissionPlacement p = *w->placement;
  w->placement_type = static_cast<s8>(p.type);

  const s32 code = load<s16>(placement + 34);
  w->codes[0] = static_cast<s16>(code % 10);
  w->codes[1] = static_cast<s16>(code / 10 % 10 * 10);
  w->codes[2] = static_cast<s16>(code / 100 % 10 * 100);
  w->codes[3] = static_cast<s16>(code / 1000 % 10 * 1000);
  const BriefMapWorkP map = brief_owner(w);
  const u8 mode = map->mode;
  bool clear = false;
  switch (w->codes[0]) {
    case 0: clear = true; break;
    case 2: clear = mode != 1; break;
    case 3: clear = mode != 1 && mode != 3; break;
    case 4: clear = mode == 1 || mode == 3; break;
    default: break;
  }
  if (clear) UnitMarker_ClearHalfwords(g, w.at(&UnitMarker::codes).addr());

  u32 flags = 0;
  if (index == 0) {
    flags = kBriefPlayerStart;
  } else {
    const u8 side = p.side & kPlacementSideMask;
    flags = side == 0 ? kBriefSideFriendly : side == 1 ? kBriefSideHostile : kBriefSideOther;
  }
  if (w->codes[1] == 20) flags |= kBriefSpecial;
  if (w->codes[1] == 40) flags |= kBriefFixed;
  o->frame_flags |= flags;
  w->side_colour = brief_side_colour(o->frame_flags);
  if (w->codes[1] == 30) w->scale = kBriefLow;

  Vec4 pos = brief_map_point(Vec4{p.pos_x, p.pos_y, p.pos_z, 0.0f}, kBriefPosition);
  const f32 ground = brief_ground(map, p);
  pos.w = ground;
  if (pos.y == 0.0f) {
    pos.y = ground;
  } else {
    if (pos.y < ground + kBriefLow) pos.y = ground + kBriefLow;
    if (pos.y > ground + kBriefHigh) pos.y = ground + kBriefHigh;
  }
  const s32 type = p.type;
  if (type == 2 || type == 3 || type == 4 || type == 5 || type == 6 || type == 8) pos.y = ground;
  o->pos = pos;
  o->rot2 = Vec4{0.0f, p.rot_y, 0.0f, 0.0f};
  hud_unit(o)->name = Ptr<const char>(brief_name(g, p));
}

void brief_update(Game g, ObjectP o) {
  const UnitMarkerP w = brief_work(o);
  const BriefMapWorkP map = brief_owner(w);
  if (!w->unit_work) return;
  f32 a = static_cast<f32>(map->fade) / kBriefFadeFrames;
  if (a > kBriefOne) a = kBriefOne;
  w->fade_colour = Color_Scale(g, 0xFFFFFFFF, a);
  w->flags = static_cast<u8>(w->flags & ~1u);
  const Vec4 look = *g_ViewTarget;
  const f64 dx = std::fabs(static_cast<f64>(look.x - o->pos.x));
  const f64 dz = std::fabs(static_cast<f64>(look.z - o->pos.z));
  const f64 reach = static_cast<f64>(map->extent * kBriefHideFactor);
  if ((reach < dx || reach < dz) && !(o->frame_flags & kBriefFixed)) w->flags = static_cast<u8>(w->flags | 1);
}

// The marker's point on the screen (no in-front test).
struct BriefScreen {
  f32 x, y;
};
BriefScreen brief_project(Game g, ObjectP o) {
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{o->pos.x, o->pos.y, o->pos.z, kBriefOne};
  Mtx_TransformVec4(g, p, p, g_ViewProjMatrix.ptr());
  return {p->x * kBriefScreenX / p->w + kBriefScreenX, p->y * kBriefScreenY / p->w + kBriefScreenY0};
}

Ptr<MarkerVertex> brief_vertices(Game g, s32 n) {
  return Ptr<MarkerVertex>(FrameMem_Alloc(g, n * static_cast<s32>(sizeof(MarkerVertex)), 16));
}

void brief_label(Game g, ObjectP o, UnitMarkerP w, BriefScreen s, bool special) {
  const Ptr<const char> name = hud_unit(o)->name;
  const u32 fade = w->fade_colour;
  if (special) {
    Text_DrawString(g, g_FontSvc.addr, 0, name, 1, static_cast<s16>(hud_trunc(s.x + 36.0f)),
                    static_cast<s16>(hud_trunc(s.y - 44.0f)), 0, 0, fade & 0xFF241000);
    return;
  }
  const s16 x = static_cast<s16>(hud_trunc(s.x + 8.0f)), y = static_cast<s16>(hud_trunc(s.y + 8.0f));
  if (w->placement && (w->placement->side & kBriefTargetBit)) {
    // The name comes from the disc: formatted into the buffer's size at most.
    GuestFrame f(g);
    const Ptr<char> text = f.alloc<char>(kBriefLabelBytes);
    libc::snprintf(g, text, kBriefLabelBytes, k_BriefTargetLabelFormat.ptr().begin(),
                   Ptr<const char>(MMES_String(g, kBriefTargetWord)), name);
    Text_DrawString(g, g_FontSvc.addr, 0, text, 1, x, y, 0, 0, fade & 0xFF0C094C);
    return;
  }
  Text_DrawString(g, g_FontSvc.addr, 0, name, 1, x, y, 0, 0, fade & 0xFF241000);
}

void brief_draw(Game g, ObjectP o) {
  const UnitMarkerP w = brief_work(o);
  if ((w->flags & 1) || w->codes[1] == 0 || !w->unit_work) return;
  const BriefMapWorkP map = brief_owner(w);
  const GfxStateP gfx = g_Gfx.ptr();
  const GeListP list = ge_current_list();

  Gfx_BeginObject(g, gfx, kBriefShapeDepth);
  Gfx_BindTexture(g, gfx, kBriefNoTexture, 0);
  Gfx_ApplyMaterial(g, gfx, kBriefMaterial, 0);
  {
    GuestFrame f(g);
    const MtxP world = f.alloc<Mtx>();
    Mtx_Identity(g, world);
    GeList_SetMatrix(g, list, kBriefWorldMatrix, world);
  }
  o->rot2 = Vec4{0.0f, w->placement->rot_y, 0.0f, 0.0f};
  UnitMarker_DrawShape(g, o, w);
  Gfx_EndObject(g, gfx);

  Gfx_BeginObject(g, gfx, kBriefLabelDepth);
  const bool special = (o->frame_flags & (kBriefSpecial | kBriefFixed)) != 0;
  const bool close_view = map->extent < kBriefLabelExtent;
  BriefScreen s{};
  if (special || close_view) {
    Gfx_BindTexture(g, gfx, static_cast<s32>(Res_GetById(g, kBriefSheetResource)), 0);
    s = brief_project(g, o);
    brief_label(g, o, w, s, special);
  }
  const u32 line = w->fade_colour >> 1;
  if (special) {
    Gfx_BindTexture(g, gfx, kBriefNoTexture, 0);
    s = brief_project(g, o);
    const f32 width = static_cast<f32>(Menu_TextWidth(g, kBriefLeaderFont, hud_unit(o)->name, kBriefOne));
    const u32 c = line & 0x7F230F00;
    const Ptr<MarkerVertex> v = brief_vertices(g, 3);
    v[0] = MarkerVertex{c, s.x, s.y, 0.0f};
    v[1] = MarkerVertex{c, s.x + kBriefLeader, s.y - kBriefLeader, 0.0f};
    v[2] = MarkerVertex{c, s.x + kBriefLeader + width + kBriefLeaderTail, s.y - kBriefLeader, 0.0f};
    GeList_DrawArrayMulti(g, list, kBriefPrimLineStrip, kMarkerVertexType | 0x00800000, 3, 1, 0, v.addr());
  } else if ((w->placement_type == 1 || w->placement_type == 7) && close_view) {
    Gfx_BindTexture(g, gfx, kBriefNoTexture, 0);
    Gfx_ApplyMaterial(g, gfx, kBriefMaterial, kBriefDepthMode);
    if (w->placement->side & kBriefTargetBit) {
      const u32 c = line & 0xFF29278C;
      const Ptr<MarkerVertex> v = brief_vertices(g, kBriefRingPoints);
      f32 t = 0.0f;
      for (s32 i = 0; i < kBriefRingPoints; ++i) {
        v[i].colour = c;
        v[i].x = kBriefRingRadius * std::sin(t) + s.x;
        v[i].y = kBriefRingRadius * std::cos(t) + s.y;
        t += kBriefRingStep;
        if (t > kBriefRingWrap) t = 0.0f;
      }
      GeList_DrawArrayMulti(g, list, kBriefPrimLineStrip, kMarkerVertexType | 0x00800000, kBriefRingPoints, 1, 0,
                            v.addr());
    }
  }
  Gfx_EndObject(g, gfx);
}

}  // namespace

// A mission target's label: the target word, then the unit's name (chosen).
PROVISIONAL_STRING(k_BriefTargetLabelFormat, "%s %s");

f32 brief_world_coord(f32 placement) { return placement + k_UnitPlaceOffset; }

Vec4 brief_map_point(const Vec4& p, f32 scale) {
  return Vec4{(brief_world_coord(p.x) - kBriefMapMiddle) * scale, p.y * scale,
              (brief_world_coord(p.z) - kBriefMapMiddle) * scale, p.w * scale};
}

GAME_BODY(Brief_UnitMarkerHandler, void, ObjectP object, u8 msg, u32 arg) {
  (void)arg;
  if (msg == MSG_CREATE) brief_create(g, object);
  if (msg == MSG_UPDATE) brief_update(g, object);
  if (msg == kBriefMarkerMsgDraw) brief_draw(g, object);
}
