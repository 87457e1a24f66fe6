// The campaign map's drawing kit. Sprite vertices are 10 bytes {u, v, x, y, z} under the through
// mode's 16-bit type, coloured ones 12 or 16 bytes; vertex blocks come from the frame memory.
// The kit calls the main module's GE helpers.
#include "game/frontend/map/map_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/frontend/title_kit.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/hud/hud.h"
#include "game/menu/font/font_service.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/text/text.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "runtime/core/alx.h"

// Chosen values of the game's data: a band 4 pixels wide, arrows that grow over 30 frames with
// their ends 8 units short of both locations, a reveal whole at step 4.
PROVISIONAL_VALUE(k_MapKitShape, MapKitShape{1.0f,
                                             10,
                                             20.0f,
                                             -2.0f,
                                             -1.0f,
                                             30.0f,
                                             6.0f,
                                             4.0f,
                                             8.0,
                                             8.0,
                                             10.0f,
                                             1.0f,
                                             1.0f,
                                             4.0f,
                                             {24.0f, 20.0f, 24.0f, 36.0f}});
// Resource names, turned into handles through Res_GetByName. The sheet name is bound once by
// MapScreen_InitKit; the texture names are looked up again at each bind.
PROVISIONAL_STRING(k_MapSheetName, "map_sheet");
PROVISIONAL_STRING(k_MapTextureName, "map_tex");
PROVISIONAL_STRING(k_MapFontTextureName, "map_font");
// The first frame texture serves the whole frame of mode 2; the next two carry the two halves
// drawn in the other modes.
PROVISIONAL_STRING(k_MapFrameTextureName0, "map_frame0");
PROVISIONAL_STRING(k_MapFrameTextureName1, "map_frame1");
PROVISIONAL_STRING(k_MapFrameTextureName2, "map_frame2");
PROVISIONAL_STRING(k_MapMarkerTextureName, "map_marker");
PROVISIONAL_STRING(k_MapGaugeTextureName, "map_gauge");
// Chosen: the fifteen locations spread over the map, the free-mission style's a little apart.
PROVISIONAL_VALUE(g_MapLocationPlaces, std::array<MapLocationPlace, kMapKitLocations>{{{{60, 60}, {70, 60}, 40, 0},
                                                                                       {{120, 200}, {120, 210}, 41, 0},
                                                                                       {{340, 200}, {340, 210}, 42, 0},
                                                                                       {{400, 60}, {390, 60}, 43, 0},
                                                                                       {{100, 120}, {100, 120}, 44, 0},
                                                                                       {{160, 90}, {160, 90}, 44, 0},
                                                                                       {{200, 150}, {200, 150}, 44, 0},
                                                                                       {{150, 170}, {150, 170}, 44, 0},
                                                                                       {{90, 180}, {90, 180}, 44, 0},
                                                                                       {{240, 100}, {240, 100}, 44, 0},
                                                                                       {{280, 170}, {280, 170}, 44, 0},
                                                                                       {{300, 120}, {300, 120}, 44, 0},
                                                                                       {{360, 150}, {360, 150}, 44, 0},
                                                                                       {{330, 80}, {330, 80}, 44, 0},
                                                                                       {{260, 50}, {260, 50}, 44, 0}}});

namespace {

// The vertex type word must agree with the stride of the block drawn after it: 10 bytes for this
// one, 16 for the coloured one and 6 for positions only.
constexpr u32 kMapKitVtypeSpriteWord = 0x12800102;  // through mode, 16-bit uv and positions
constexpr u32 kMapKitVtypeColourWord = 0x1280011E;  // the same with a 32-bit colour
constexpr u32 kVtypeLineWord = 0x12800100;          // positions only
constexpr u32 kPrimLines4 = 0x04010004;
constexpr s32 kPrimLineStrip = 2;
constexpr u32 kPlainGrey = 0xFF7F7F7F, kDimGrey = 0xFF404040;
// Both bands share one grey and differ only in the top byte, the alpha, so links opened in the
// current chapter stand out from older ones.
constexpr u32 kBandOpened = 0x99696969, kBandOlder = 0x59696969;
constexpr u32 kLabelInk = 0xFF365E7F, kOpeningInk = 0xC8241000, kCrosshairInk = 0xC8120800, kBlack = 0xFF000000;
constexpr u32 kMarkerGrey = 0x00808080;  // the marker vertices' colour bytes under their alpha
constexpr s32 kMapKitAllPictures = -1;
// A blink runs over timer % 30: frames 0 to 14 are the first half, frames 15 to 29 the second.
constexpr s32 kBlinkPeriod = 30, kBlinkOn = 15;
// The snap distance stays below the step, so a step taken from further away can reach the target
// but not pass it.
constexpr s32 kCrosshairStep = 6, kCrosshairSnap = 5;
// Message number of location 0's name; the others follow in location order, so location 3 uses
// 1224.
constexpr s32 kRegionLabelFirst = 1221;
constexpr u8 kLabelStyle = 1, kLabelCentred = 1;

// Sheet entries.
constexpr s32 kEntryFrame = 1, kEntryFrameParts = 2, kEntryArea = 23, kEntryArrowHead = 24, kEntryArrowShaft = 25,
              kEntryBand = 26, kEntryVisitedFar = 31, kEntryVisitedNear = 32, kEntryUnvisitedFar = 33,
              kEntryUnvisitedNear = 34, kEntrySecondMarkerTexture = 37, kEntryTitledFrame = 52, kEntryGaugeBack = 53,
              kEntryGaugeSegments = 54, kEntryGradeBox = 55, kEntryFirstGrade = 56, kEntryEmptyGradeBox = 60,
              kEntrySelectFrame = 61, kEntryOverlay = 64, kEntryMissionMarker = 77, kEntryLocked = 78;
constexpr s32 kGaugeExtraPicture = 15;
constexpr u8 kGaugeExtraBit = 0x04;
// The near locations also take the overlay in free-mission style, and they split the two region
// label routines.
constexpr s32 kNearLocations = 4;  // locations 0..3 have their own icons and labels

// The leading 8 bytes of a sprite vertex, in the order write_sprite_vertex stores them.
struct SpriteVertex {
  u16 u, v;
  s16 x, y;
};

// Truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. All pixel maths of the kit goes through
// here, which keeps pieces computed separately on the same pixels.
s32 map_kit_trunc_f(f32 x) { return alx_trunc_w_s(x); }

// Guards the fixed table of places. Location numbers that come from campaign data or from a caller
// must pass here before they reach place_of.
bool kit_location(s32 n) { return n >= 0 && n < kMapKitLocations; }

// Appends one raw command word to the current list; state words therefore take effect in the order
// they are put.
void put(Game g, u32 word) { GeList_PutWord(g, ge_current_list(), word); }

// Sets colour × ramp on the current list.
void map_kit_set_colour(Game g, u32 colour, f32 ramp) {
  GeList_SetColor(g, ge_current_list(), Color_Scale(g, colour, ramp));
}

// The lookup runs on every call, so no texture handle is kept between draws.
void bind(Game g, Ptr<const char> name) {
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(Res_GetByName(g, name)), 0);
}
template <typename Name>
void bind_named(Game g, const Name& name) {
  bind(g, Ptr<const char>(name.addr));
}

// Sets the state for sheet sprites and tints them by the record's fade, so the pieces dim together
// with the map. Whoever calls this must finish with common_end, on early returns too.
void common_setup(Game g, MapStateRecordP r) {
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 0);
  put(g, kMapKitVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  map_kit_set_colour(g, kPlainGrey, r->fade);
}
// Puts wrap and filter back to the opposite of what common_setup chose. Routines that set those
// two by hand also end here.
void common_end(Game g) {
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 1);
}

// The screen position of a map place.
MapPlace screen_of(MapStateRecordP r, s32 x, s32 y) {
  // Zoom is applied before the view offset, so the offset is in screen pixels. With zoom 1.5 and
  // viewX -30, map x 120 lands at 180 - 30 = 150.
  const f32 scale = r->viewZoom;
  return MapPlace{static_cast<s16>(map_kit_trunc_f(static_cast<f32>(x) * scale) + r->viewX),
                  static_cast<s16>(map_kit_trunc_f(static_cast<f32>(y) * scale) + r->viewY)};
}

// A location's position record: campaign, or free-mission when asked.
MapPlaceP place_of(s32 location, bool free) {
  // No range check here: the caller must have checked the location or be looping below
  // kMapKitLocations. The result points into the shared table, not at a copy.
  const Ptr<MapLocationPlace> p = g_MapLocationPlaces[location];
  return free ? p.at(&MapLocationPlace::freePlace) : p.at(&MapLocationPlace::place);
}

bool location_open(Game g, MapStateRecordP r, s32 location) {
  // The link value acts as the chapter in which the location opens: a value of 3 is closed in
  // chapter 2 and open from chapter 3 on.
  return Campaign_GetMapLink(g, location, r->chapter) <= r->chapter;
}

// Writes a vertex block and draws it.
void draw_block(Game g, u32 block, u32 prim) {
  // The base word carries the upper address bits that the GE joins to the vertex address, so it
  // goes first. The primitive goes last because it starts the drawing from the address set by
  // then.
  put(g, ge_base_word(block));
  put(g, kGeVaddr | ge_lo24(block));
  put(g, prim);
}

// Four sprite vertices at p0 + the truncated offsets, with the corners' texture coordinates in
// the order given, as one fan.
void draw_quad(Game g, MapPlace p0, const f32 (&off)[4][2], Ptr<SheetCorner> tex, const s32 (&order)[4]) {
  // The block belongs to the frame's memory and is not freed here. It is filled completely before
  // the list is told to draw it.
  const u32 block = FrameMem_Alloc(g, 4 * 10, 16);
  for (s32 i = 0; i < 4; ++i) {
    // The order picks which picture corner each vertex gets, so the same offsets can show the
    // picture turned or mirrored without other vertices.
    const SheetCorner c = tex[order[i]];
    const u32 v = block + 10 * static_cast<u32>(i);
    store<u16>(v, c.u);
    store<u16>(v + 2, c.v);
    // Offsets are truncated one by one and then added to the whole-pixel origin, so quads that
    // share an offset and an origin meet on the same pixel.
    store<s16>(v + 4, static_cast<s16>(p0.x + map_kit_trunc_f(off[i][0])));
    store<s16>(v + 6, static_cast<s16>(p0.y + map_kit_trunc_f(off[i][1])));
  }
  draw_block(g, block, kPrimFan4);
}

void write_sprite_vertex(u32 at, const SpriteVertex& s) {
  store<u16>(at, s.u);
  store<u16>(at + 2, s.v);
  store<s16>(at + 4, s.x);
  store<s16>(at + 6, s.y);
}

// 12-byte coloured vertices {colour, x, y, z}.
void write_line_vertex(u32 at, u32 colour, s32 x, s32 y) {
  // The three positions end at byte 10; the stride is 12 because the 32-bit colour needs 4-byte
  // alignment.
  store<u32>(at, colour);
  store<s16>(at + 4, static_cast<s16>(x));
  store<s16>(at + 6, static_cast<s16>(y));
  store<s16>(at + 8, 0);
}

// The reveal box's outline: a strip round it and a step out of its far corner.
void draw_outline(Game g, s32 x, s32 y, s32 w, s32 h) {
  const GeListP list = ge_current_list();
  // These vertices have no texture coordinates, so texturing is off while they are drawn and must
  // come back on for the sprites that follow.
  GeList_Disable(g, list, kGeStateTexture);
  // The strip starts one pixel right of the corner and ends on the corner itself, which closes the
  // box.
  const s32 strip[5][2] = {{x + 1, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
  const u32 a = FrameMem_Alloc(g, 5 * 12, 16);
  for (u32 i = 0; i < 5; ++i) write_line_vertex(a + 12 * i, kBlack, strip[i][0], strip[i][1]);
  GeList_DrawArray(g, list, kPrimLineStrip, kVtypeColourOnly, 5, 0, a);
  const u32 b = FrameMem_Alloc(g, 2 * 12, 16);
  write_line_vertex(b, kBlack, x + w, y + h);
  write_line_vertex(b + 12, kBlack, x + w + 1, y + h + 1);
  GeList_DrawArray(g, list, kPrimLineStrip, kVtypeColourOnly, 2, 0, b);
  GeList_Enable(g, list, kGeStateTexture);
}

void draw_label(Game g, u8 font, s32 message, s32 x, s32 y, u32 colour) {
  Text_DrawString(g, g_FontSvc.addr, font, Ptr<const char>(MMES_String(g, message)), kLabelStyle, static_cast<s16>(x),
                  static_cast<s16>(y), 0, kLabelCentred, colour);
}

// Prepares the font texture, palette and material, then returns the faded ink, because
// Text_DrawString takes its colour as an argument as well.
u32 label_setup(Game g, MapStateRecordP r) {
  bind_named(g, k_MapFontTextureName);
  Text_LoadPalette(g);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  const u32 colour = Color_Scale(g, kLabelInk, r->fade);
  GeList_SetColor(g, ge_current_list(), colour);
  return colour;
}

// The names of the open locations first..last, `down` pixels below their positions.
void draw_region_labels(Game g, MapStateRecordP r, s32 first, s32 last, s32 down) {
  const u32 colour = label_setup(g, r);
  for (s32 n = first; n <= last; ++n) {
    // Closed locations stay unnamed, so the map does not give away places of later chapters.
    if (!location_open(g, r, n)) continue;
    const MapPlace p = *place_of(n, false);
    const MapPlace s = screen_of(r, p.x, p.y);
    // The drop below the position is added after the zoom, so it stays the same number of screen
    // pixels at every zoom.
    draw_label(g, 1, kRegionLabelFirst + n, s.x, s.y + down, colour);
  }
}

}  // namespace

// ---- the state record and the sheet ----------------------------------------------------------

GAME_BODY(MapScreen_SetState, void, MapStateRecordP r, u8 state) {
  // The old state must be saved before it is overwritten. Entering the state that is already set
  // makes both fields equal and still restarts the timer.
  r->prevState = r->mapState;
  r->mapState = state;
  // The animations that read the timer (growing bands, icons appearing, blinking) count from this
  // zero, so each state change starts them over.
  r->timer = 0;
  r->fade = k_MapKitShape->full;
}

GAME_BODY(MapScreen_InitKit, void) {
  // The drawing routines take their pictures from g_MapSheet, so this binding has to come before
  // the first draw.
  ResTable_Bind(g, g_MapSheet.ptr(), Res_GetByName(g, Ptr<const char>(k_MapSheetName.addr)));
}

GAME_BODY(MapScreen_StaticInit, void) { ResTable_Init(g, g_MapSheet.ptr()); }

GAME_BODY(MapScreen_Unused, void, u32, u8, u32) {}

// ---- the map ---------------------------------------------------------------------------------

GAME_BODY(MapScreen_DrawFrame, void, MapStateRecordP r, s32 mode) {
  common_setup(g, r);
  const ResPackViewP sheet = g_MapSheet.ptr();
  if (mode == 2) {
    bind_named(g, k_MapFrameTextureName0);
    // The titled frame follows the view's offset and zoom; the plain one is drawn at its default
    // place and ignores both.
    if (r->kitMode != 0) {
      Text_SpriteDraw(g, sheet, kEntryTitledFrame, r->viewX, r->viewY, kMapKitAllPictures, r->viewZoom, 0);
    } else {
      Text_SpriteDrawDefault(g, sheet, kEntryFrame, kMapKitAllPictures);
    }
  } else {
    // Corners 0 and 2 of pictures 0 and 1: two sprites of two textures. A sheet that lacks
    // either picture gives no frame (nothing is read from a record it does not have).
    const Ptr<SheetCorner> parts[2] = {Ptr<SheetCorner>(ResPack_GetRecord(g, sheet, kEntryFrameParts, 0)),
                                       Ptr<SheetCorner>(ResPack_GetRecord(g, sheet, kEntryFrameParts, 1))};
    // The setup state has to be undone on this exit too, or later drawing would keep the kit's
    // wrap and filter.
    if (!parts[0] || !parts[1]) {
      common_end(g);
      return;
    }
    // One block holds both sprites, two vertices each, because a GE sprite is given by two
    // opposite corners.
    const u32 block = FrameMem_Alloc(g, 4 * 10, 16);
    const f32 scale = r->viewZoom;
    for (s32 pic = 0; pic < 2; ++pic) {
      const Ptr<SheetCorner> c = parts[pic];
      for (s32 k = 0; k < 2; ++k) {
        const SheetCorner s = c[2 * k];
        // Picture 0 fills vertices 0 and 1, picture 1 fills vertices 2 and 3; the two draws below
        // rely on that order.
        write_sprite_vertex(block + 10 * static_cast<u32>(2 * pic + k),
                            {s.u, s.v, static_cast<s16>(r->viewX + map_kit_trunc_f(s.x * scale)),
                             static_cast<s16>(r->viewY + map_kit_trunc_f(s.y * scale))});
      }
    }
    put(g, ge_base_word(block));
    put(g, kGeVaddr | ge_lo24(block));
    bind_named(g, k_MapFrameTextureName1);
    // The GE moves its vertex address on after each primitive, so the second draw reads vertices 2
    // and 3 without a new address. A vertex address put between the two would break this.
    put(g, kPrimSprites2);
    bind_named(g, k_MapFrameTextureName2);
    put(g, kPrimSprites2);
  }
  common_end(g);
}

GAME_BODY(MapScreen_DrawMap, void, MapStateRecordP r, s32 mode) {
  const MapKitShape k = *k_MapKitShape;
  f32 grow = k.full;
  if (mode == 1) {
    // The bands wait out the delay at length zero and then grow. With a delay of 10 and a duration
    // of 20 frames, timer 20 gives 10 / 20, half the length, and timer 30 or more the whole.
    const s32 t = std::max(r->timer - k.growDelay, 0);
    grow = std::min(static_cast<f32>(t) / k.growDuration, k.full);
  }
  put(g, kMapKitVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  bind_named(g, k_MapTextureName);
  const bool free_style = r->kitMode != 0;
  // The free-mission places apply only when both the style and the mode ask for them; otherwise
  // the bands join the campaign places.
  const bool free_places = free_style && mode == 2;
  const s32 chapter = r->chapter;
  const Ptr<SheetCorner> tex(ResPack_GetRecord(g, g_MapSheet.ptr(), kEntryBand, 0));
  if (!tex) return;  // a sheet without the band's picture draws no band
  for (s32 m = 0; m < kMapKitLocations; ++m) {
    if (!location_open(g, r, m)) continue;
    for (s32 slot = 0; slot < 4; ++slot) {
      // The mask turns a signed byte into 0 to 255, so that an empty slot compares equal to 0xFF.
      const s32 u = Campaign_GetMapNodeByte(g, m, slot) & 0xFF;
      // Each link once; location 15 and beyond have no place in the kit's table.
      if (u == 0xFF || !kit_location(u) || u < m) continue;
      // Location m is already known to be open; the link also needs its far end open, and that
      // end's chapter picks the colour.
      const s32 opening = Campaign_GetMapLink(g, u, chapter);
      if (opening > chapter) continue;
      map_kit_set_colour(g, free_style || opening == chapter ? kBandOpened : kBandOlder, r->fade);
      const MapPlace a = *place_of(m, free_places), b = *place_of(u, free_places);
      const MapPlace p0 = screen_of(r, a.x, a.y), p1 = screen_of(r, b.x, b.y);
      const s16 dx = static_cast<s16>(p1.x - p0.x), dy = static_cast<s16>(p1.y - p0.y);
      const f32 angle = ::atan2f(static_cast<f32>(dy), static_cast<f32>(dx));
      // Scaling the length by the growth makes the band stretch out from location m towards u,
      // while its angle and width stay fixed.
      const f32 length = static_cast<f32>(std::sqrt(static_cast<f64>(dx * dx + dy * dy)) * static_cast<f64>(grow));
      const f32 s = ::sinf(angle), c = ::cosf(angle);
      const f32 h = k.bandH;
      // The corners lie across the line at both ends. With h = -2 and a horizontal link (s = 0, c
      // = 1) they are (0, 2), (0, -2), (length, -2) and (length, 2), a band 4 pixels wide.
      const f32 off[4][2] = {{h * s, 2.0f * c},
                             {2.0f * s, h * c},
                             {length * c + 2.0f * s, length * s + h * c},
                             {length * c + h * s, length * s + 2.0f * c}};
      draw_quad(g, p0, off, tex, {0, 1, 2, 3});
    }
  }
}

GAME_BODY(MapScreen_DrawIcons, void, MapStateRecordP r, s32 highlighted, s32 mode) {
  put(g, kMapKitVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  map_kit_set_colour(g, kPlainGrey, r->fade);
  bind_named(g, k_MapTextureName);
  const bool free_style = r->kitMode != 0;
  for (s32 m = 0; m < kMapKitLocations; ++m) {
    // In mode 1 the timer is also the number of locations considered, so one more joins each
    // frame: at timer 5 the loop handles 0 to 4.
    if (mode == 1 && m >= r->timer) break;
    // One bit per location: bit m is set once location m has been visited.
    const bool visited = (r->visitedLocations >> m & 1u) != 0;
    const bool near = m < kNearLocations;
    s32 icon;
    MapPlaceP place;
    if (free_style) {
      icon = visited ? g_MapLocationPlaces[m]->icon : kEntryLocked;
      place = place_of(m, mode == 2);
    } else {
      const bool dim = m == highlighted && r->timer % kBlinkPeriod >= kBlinkOn;
      // Set for every icon, not just the blinking one, so that a dimmed colour does not carry over
      // to the next icon.
      map_kit_set_colour(g, dim ? kDimGrey : kPlainGrey, r->fade);
      // The shown area's icon wins over the visited and unvisited ones; only after it does the
      // near or far choice matter.
      if (m == r->areaShown) {
        icon = kEntryArea;
      } else if (visited) {
        icon = near ? kEntryVisitedNear : kEntryVisitedFar;
      } else {
        icon = near ? kEntryUnvisitedNear : kEntryUnvisitedFar;
      }
      place = place_of(m, false);
    }
    // Locations 1 and 2 are drawn even while closed; the rest appear once their chapter has come.
    if (m != 1 && m != 2 && !location_open(g, r, m)) continue;
    // The shown node is drawn through the keeping variant, which records its screen position for
    // MapScreen_GetCursorPos. When node and area are the same location, nothing is recorded.
    if (!free_style && m == r->nodeShown && r->nodeShown != r->areaShown) {
      MapScreen_DrawSpriteAtKeep(g, icon, 0, place, r);
    } else {
      MapScreen_DrawSpriteAt(g, icon, 0, place, r);
    }
    // Drawn after the icon at the same place, so the overlay lies on top of it.
    if (free_style && near) MapScreen_DrawSpriteAt(g, kEntryOverlay, 1, place, r);
  }
}

GAME_BODY(MapScreen_DrawMapB, void, MapStateRecordP r, s32 a, s32 b, u32 colour, u32 flags, s16 dx, s16 dy,
          s32 duration, s32 age) {
  // Only the kit's locations have a place.
  if (!kit_location(a) || !kit_location(b)) return;
  const MapKitShape k = *k_MapKitShape;
  // The sentinel, -1, asks for the default length of 30 frames.
  const f32 span = static_cast<f32>(duration) == k.sentinel ? k.defaultDuration : static_cast<f32>(duration);
  // An age equal to the sentinel means the record's own timer drives the growth; any other value
  // lets the caller run the arrow on its own clock.
  const f32 frames = static_cast<f32>(age) == k.sentinel ? static_cast<f32>(r->timer) : static_cast<f32>(age);
  // Without the grow flag the arrow is whole at once. With it, frame 15 of 30 gives half the
  // length, and the cap holds it at full afterwards.
  const f32 grow = (flags & kArrowGrow) != 0 ? std::min(frames / span, k.full) : k.full;
  const f32 w = (flags & kArrowNarrow) != 0 ? k.halfWidthAlt : k.halfWidth;
  put(g, kMapKitVtypeSpriteWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  bind_named(g, k_MapTextureName);
  map_kit_set_colour(g, colour, r->fade);
  const MapPlace from = *place_of(a, false), to = *place_of(b, false);
  // The offset is added in map units before the zoom, and to the start only, so several arrows can
  // leave one location at different points and meet at the same target.
  MapPlace p0 = screen_of(r, from.x + dx, from.y + dy), p1 = screen_of(r, to.x, to.y);
  if ((flags & kArrowShadow) != 0) {
    // Both ends move by the same pixel, so a shadow keeps the length and angle of its arrow and
    // only shifts down and right.
    p0 = {static_cast<s16>(p0.x + 1), static_cast<s16>(p0.y + 1)};
    p1 = {static_cast<s16>(p1.x + 1), static_cast<s16>(p1.y + 1)};
  }
  const s16 ddx = static_cast<s16>(p1.x - p0.x), ddy = static_cast<s16>(p1.y - p0.y);
  const f32 angle = ::atan2f(static_cast<f32>(ddy), static_cast<f32>(ddx));
  // Both gaps come off the length, and the shaft starts at p0. Two ends 220 pixels apart with gaps
  // of 8 and 8 give 204 at full growth.
  const f32 len = static_cast<f32>((std::sqrt(static_cast<f64>(ddx * ddx + ddy * ddy)) - k.gapStart - k.gapEnd) *
                                   static_cast<f64>(grow));
  const f32 s = ::sinf(angle), c = ::cosf(angle);
  // Turns a point given as distance along the arrow and distance across it into a screen offset.
  // For an arrow pointing straight down, (10, 6) becomes (-6, 10).
  const auto local = [&](f32 x, f32 y, f32(&out)[2]) {
    out[0] = x * c - y * s;
    out[1] = x * s + y * c;
  };
  const ResPackViewP sheet = g_MapSheet.ptr();
  f32 head[4][2], shaft[4][2];
  // The head starts where the shaft stops and moves with it while the arrow grows; only the shaft
  // gets longer. With a shaft of 204 and a head of 10 the tip is at 214.
  const f32 tip = len + k.headLength;
  local(len, w, head[0]);
  local(len, -w, head[1]);
  local(tip, -w, head[2]);
  local(tip, w, head[3]);
  // A part whose picture the sheet lacks is not drawn.
  const Ptr<SheetCorner> head_tex(ResPack_GetRecord(g, sheet, kEntryArrowHead, 0));
  // The head takes its picture corners in the reverse order of the shaft's, as its picture lies
  // the other way round along the arrow.
  if (head_tex) draw_quad(g, p0, head, head_tex, {3, 2, 1, 0});
  local(0.0f, w, shaft[0]);
  local(0.0f, -w, shaft[1]);
  local(len, -w, shaft[2]);
  local(len, w, shaft[3]);
  const Ptr<SheetCorner> shaft_tex(ResPack_GetRecord(g, sheet, kEntryArrowShaft, 0));
  if (shaft_tex) draw_quad(g, p0, shaft, shaft_tex, {0, 1, 2, 3});
}

GAME_BODY(MapScreen_DrawMapC, void, MapStateRecordP r, s32 entry, MapPlaceP place, f32 size, f32 alpha) {
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  // This entry's picture lives in a texture of its own; the other entries come from the map
  // texture. Binding the wrong one would sample unrelated pixels.
  if (entry == kEntrySecondMarkerTexture) {
    bind_named(g, k_MapMarkerTextureName);
  } else {
    bind_named(g, k_MapTextureName);
  }
  const MapPlace centre = screen_of(r, place->x, place->y);
  map_kit_set_colour(g, kPlainGrey, r->fade);
  put(g, kMapKitVtypeColourWord);
  const Ptr<SheetCorner> c(ResPack_GetRecord(g, g_MapSheet.ptr(), entry, 0));
  if (!c) {  // a marker picture the sheet lacks is not drawn
    common_end(g);
    return;
  }
  const SheetCorner c0 = c[0], c2 = c[2];
  const f32 scale = r->viewZoom;
  // The size comes from the picture's extent in the texture, times the zoom and the caller's size,
  // so this marker grows with the map, unlike the sprites of MapScreen_DrawSprite.
  const s32 w = map_kit_trunc_f(static_cast<f32>(c2.u - c0.u) * scale * size);
  const s32 h = map_kit_trunc_f(static_cast<f32>(c2.v - c0.v) * scale * size);
  // The alpha is expected between 0 and 1, since only the low byte is kept: 0.5 gives 127 and the
  // colour 0x7F808080.
  const u32 colour = (static_cast<u32>(map_kit_trunc_f(alpha * 255.0f)) & 0xFFu) << 24 | kMarkerGrey;
  const s32 x0 = centre.x - w / 2, y0 = centre.y - h / 2;
  // Two vertices of 16 bytes: the colour must start on a 4-byte boundary after u and v, and the 14
  // bytes in use are padded so the next colour does too.
  const u32 block = FrameMem_Alloc(g, 2 * 16, 16);
  const auto vertex = [&](u32 at, u16 u, u16 v, s32 x, s32 y) {
    store<u16>(at, u);
    store<u16>(at + 2, v);
    store<u32>(at + 4, colour);
    store<s16>(at + 8, static_cast<s16>(x));
    store<s16>(at + 10, static_cast<s16>(y));
  };
  vertex(block, c0.u, c0.v, x0, y0);
  vertex(block + 16, c2.u, c2.v, x0 + w, y0 + h);
  draw_block(g, block, kPrimSprites2);
  common_end(g);
}

// Draws one picture centred on a zoomed place. The scale moves the place only; the picture keeps
// its texture size. Texture, vertex type and colour must already be set by the caller.
GAME_BODY(MapScreen_DrawSprite, void, ResPackViewP sheet, s32 entry, s32 picture, s16 x, s16 y, s16 ox, s16 oy,
          f32 scale, u8 keep) {
  const Ptr<SheetCorner> c(ResPack_GetRecord(g, sheet, entry, picture));
  const MapPlace centre{static_cast<s16>(map_kit_trunc_f(static_cast<f32>(x) * scale) + ox),
                        static_cast<s16>(map_kit_trunc_f(static_cast<f32>(y) * scale) + oy)};
  // A picture the sheet lacks is not drawn; its place still names the cursor's.
  if (keep != 0) *g_MapLastSpritePos = centre;
  if (!c) return;
  const SheetCorner c0 = c[0], c2 = c[2];
  const s32 w = c2.u - c0.u, h = c2.v - c0.v;
  // The far corner is taken from x0 + w, not from centre + w / 2, so odd sizes keep their last
  // pixel: width 15 runs from centre - 7 to centre + 8.
  const s32 x0 = centre.x - w / 2, y0 = centre.y - h / 2;
  const u32 block = FrameMem_Alloc(g, 2 * 10, 16);
  write_sprite_vertex(block, {c0.u, c0.v, static_cast<s16>(x0), static_cast<s16>(y0)});
  write_sprite_vertex(block + 10, {c2.u, c2.v, static_cast<s16>(x0 + w), static_cast<s16>(y0 + h)});
  draw_block(g, block, kPrimSprites2);
}

GAME_BODY(MapScreen_DrawSpriteAt, void, s32 entry, s32 picture, MapPlaceP place, MapStateRecordP r) {
  MapScreen_DrawSprite(g, g_MapSheet.ptr(), entry, picture, place->x, place->y, r->viewX, r->viewY, r->viewZoom, 0);
}

GAME_BODY(MapScreen_DrawSpriteAtKeep, void, s32 entry, s32 picture, MapPlaceP place, MapStateRecordP r) {
  // While the map is faded out completely the stored position is left alone, so the cursor keeps
  // the last place that was visible.
  MapScreen_DrawSprite(g, g_MapSheet.ptr(), entry, picture, place->x, place->y, r->viewX, r->viewY, r->viewZoom,
                       r->fade != 0.0f ? 1 : 0);
}

// Gives the position stored by the last keeping draw, so the icons must be drawn first if the
// caller wants this frame's position.
GAME_BODY(MapScreen_GetCursorPos, void, MapPlaceP out) { *out = *g_MapLastSpritePos; }

GAME_BODY(MapScreen_DrawMissionMarker, void, MapStateRecordP r, s32 mission, s32 mode) {
  common_setup(g, r);
  const s32 location = Campaign_GetMissionAttr(g, mission);
  // A mission whose location is outside the table gets no marker. No texture is bound here, so the
  // picture is taken from the one bound by the caller.
  if (kit_location(location)) MapScreen_DrawSpriteAt(g, kEntryMissionMarker, 0, place_of(location, mode == 2), r);
  common_end(g);
}

GAME_BODY(MapScreen_DrawSelectFrame, void, MapStateRecordP r, s16 x, s16 y) {
  common_setup(g, r);
  bind_named(g, k_MapTextureName);
  // The position is passed on as it is, without the view's offset or zoom, so the caller gives
  // screen coordinates.
  Text_SpriteDraw(g, g_MapSheet.ptr(), kEntrySelectFrame, x, y, kMapKitAllPictures, k_MapKitShape->selectScale, 1);
  common_end(g);
}

GAME_BODY(MapScreen_DrawGradeMarker, void, MapStateRecordP r, s32 best, s32 grade, MapPlaceP place) {
  common_setup(g, r);
  const f32 scale = k_MapKitShape->gradeScale;
  const ResPackViewP sheet = g_MapSheet.ptr();
  const MapPlace p = *place;
  // A best value of 4 selects the empty box; any other value selects the normal box, of which only
  // picture 0 is drawn.
  if (best == 4) {
    Text_SpriteDraw(g, sheet, kEntryEmptyGradeBox, p.x, p.y, kMapKitAllPictures, scale, 1);
  } else {
    Text_SpriteDraw(g, sheet, kEntryGradeBox, p.x, p.y, 0, scale, 1);
  }
  // Grades 0 to 3 map to entries 56 to 59, so grade 2 draws entry 58. The check matters because
  // the next entry, 60, is the empty box; outside the range the box stays without a grade.
  if (grade >= 0 && grade <= 3)
    Text_SpriteDraw(g, sheet, kEntryFirstGrade + grade, p.x, p.y, kMapKitAllPictures, scale, 1);
  common_end(g);
}

GAME_BODY(MapScreen_DrawLevelGauge, void, MapStateRecordP r, s32 level) {
  common_setup(g, r);
  const ResPackViewP sheet = g_MapSheet.ptr();
  // The back and the segments use different textures, so each bind has to stay directly ahead of
  // its draws. The back goes first to lie underneath.
  bind_named(g, k_MapGaugeTextureName);
  Text_SpriteDrawDefault(g, sheet, kEntryGaugeBack, kMapKitAllPictures);
  bind_named(g, k_MapTextureName);
  const s32 n = Campaign_CountAreaSlotsUpTo(g, level);
  // Each counted slot lights its own picture, so a count of 3 draws pictures 0, 1 and 2; a count
  // of 0 leaves just the back.
  for (s32 i = 0; i < n; ++i) Text_SpriteDrawDefault(g, sheet, kEntryGaugeSegments, i);
  // The extra segment depends on an unlock flag in the config and not on the count, so it can show
  // while earlier segments are missing.
  if ((g_Config->unlock_flags848 & kGaugeExtraBit) != 0)
    Text_SpriteDrawDefault(g, sheet, kEntryGaugeSegments, kGaugeExtraPicture);
  common_end(g);
}

GAME_BODY(MapScreen_DrawTitleLabels, void, MapStateRecordP r) {
  const u32 colour = label_setup(g, r);
  const MapKitShape k = *k_MapKitShape;
  const f32 scale = r->viewZoom;
  // The offsets are x, y pairs: label 0 uses elements 0 and 1, label 1 uses 2 and 3. With the
  // pairs (24, 20) and (24, 36) and zoom 2, they land at (48, 40) and (48, 72) from the view's
  // origin.
  for (s32 i = 0; i < 2; ++i) {
    draw_label(g, 3, 47 + i, r->viewX + map_kit_trunc_f(scale * k.titleLabel[2 * i]),
               r->viewY + map_kit_trunc_f(scale * k.titleLabel[2 * i + 1]), colour);
  }
}

// Covers locations 0 to 3; the zoomed variant takes 4 to 14, so calling both names each open
// location once.
GAME_BODY(MapScreen_DrawRegionLabels, void, MapStateRecordP r) { draw_region_labels(g, r, 0, kNearLocations - 1, 10); }

GAME_BODY(MapScreen_DrawRegionLabelsZoomed, void, MapStateRecordP r) {
  draw_region_labels(g, r, kNearLocations, kMapKitLocations - 1, 8);
}

GAME_BODY(MapScreen_DrawOpeningText, void, MapStateRecordP r) {
  // Visible for the first 15 frames of each 30. Since MapScreen_SetState zeroes the timer, the
  // text shows at once on entering a state.
  if (r->timer % kBlinkPeriod >= kBlinkOn) return;
  bind_named(g, k_MapFontTextureName);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 6);
  Text_DrawString(g, g_FontSvc.addr, 3, Ptr<const char>(MMES_String(g, 10)), 1, 24, 13, 0, 0, kOpeningInk);
}

// Returns 1 while the reveal runs and 0 when it is over. A caller counting up by one gets the
// first 0 at step 14 and should stop there.
GAME_BODY(MapScreen_DrawReveal, s32, MapRectP rect, s32 step) {
  const MapRect q = *rect;
  if (step <= 4) {
    const f32 part = static_cast<f32>(step) / k_MapKitShape->revealSteps;
    // The box grows from the centre of the rectangle: with 4 steps and a width of 100, step 2
    // gives a width of 50 starting 25 pixels in, and step 4 fills the rectangle.
    const s32 w = map_kit_trunc_f(part * static_cast<f32>(q.w)), h = map_kit_trunc_f(part * static_cast<f32>(q.h));
    draw_outline(g, q.x + q.w / 2 - w / 2, q.y + q.h / 2 - h / 2, w, h);
    return 1;
  }
  // After growing, the full outline flickers: odd steps draw nothing, and steps 6, 8, 10 and 12
  // draw it.
  if (step % 2 != 0) return 1;
  if (step < 13) {
    draw_outline(g, q.x, q.y, q.w, q.h);
    return 1;
  }
  return 0;
}

GAME_BODY(MapScreen_DrawCrosshair, void, s16 x, s16 y, u8 snap, f32 alpha) {
  // The position is kept between calls, which is what lets the crosshair glide; each call moves it
  // by one step at most unless it snaps.
  const MapPlaceP pos = g_MapCrosshairPos.ptr();
  // Each axis moves on its own. From 0 to a target of 20 the calls give 6, 12, 18 and then 20,
  // since the last 2 pixels are within the snap distance.
  const auto follow = [snap](s16 at, s16 target) -> s16 {
    if (snap != 0) return target;
    const s32 d = target - at;
    if (std::abs(d) <= kCrosshairSnap) return target;
    return static_cast<s16>(at + (d > 0 ? kCrosshairStep : -kCrosshairStep));
  };
  pos->x = follow(pos->x, x);
  pos->y = follow(pos->y, y);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 1);
  Gfx_SetTexFilter(g, g_Gfx.ptr(), 0);
  put(g, kVtypeLineWord);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  GeList_SetColor(g, ge_current_list(), Color_Scale(g, kCrosshairInk, alpha));
  // Vertices with positions alone have no texture coordinates, so texturing is off for the lines
  // and back on right after them.
  GeList_Disable(g, ge_current_list(), kGeStateTexture);
  const s32 cx = pos->x, cy = pos->y;
  // Points 0 and 1 form the vertical line and points 2 and 3 the horizontal one; both span the
  // whole screen and cross at the kept position.
  const s32 points[4][2] = {{cx, 0}, {cx, kScreenHeight}, {0, cy}, {kScreenWidth, cy}};
  const u32 block = FrameMem_Alloc(g, 4 * 6, 16);
  for (u32 i = 0; i < 4; ++i) {
    store<s16>(block + 6 * i, static_cast<s16>(points[i][0]));
    store<s16>(block + 6 * i + 2, static_cast<s16>(points[i][1]));
    store<s16>(block + 6 * i + 4, 0);
  }
  draw_block(g, block, kPrimLines4);
  GeList_Enable(g, ge_current_list(), kGeStateTexture);
  common_end(g);
}
