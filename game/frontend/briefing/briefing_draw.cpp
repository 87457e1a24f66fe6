// The briefing's drawing: the terrain map as a shaded height field with a grid of lines that
// appears with the fade, the frame box around the map centre, and the overlays of each state.
#include <algorithm>
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/frontend/briefing/briefing.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/font/font_service.h"
#include "game/menu/message/message.h"
#include "game/menu/message/message_window.h"
#include "runtime/core/alx.h"

// Draws the briefing's map and, over it, the overlay of the current state. Brief_DrawMap samples a
// window of the height grid into frame memory and queues GE commands for the terrain and its grid
// lines. It also leaves the map centre's screen position in cursorX and cursorY, from which the
// narration and target overlays place their cursor and box. Brief_DrawCommandHelp does more than
// draw: it records the exit code of the highlighted row, which the command page acts on once its
// window is gone.
#define BRIEF_FN(name) GAME_FN_TYPE(name)::addr
// Chosen: the narration's overlay in the intro and narration states, the target view while the
// markers are browsed, the help line while a window is awaited, the command help on the command
// page; nothing in the exit.
PROVISIONAL_VALUE(k_BriefOverlayTable,
                  std::array<u32, kBriefStates>{BRIEF_FN(Brief_DrawNarration), BRIEF_FN(Brief_DrawNarration),
                                                BRIEF_FN(Brief_DrawNarration), BRIEF_FN(Brief_DrawTargetView),
                                                BRIEF_FN(Brief_DrawHelpLine), BRIEF_FN(Brief_DrawHelpLine),
                                                BRIEF_FN(Brief_DrawCommandHelp), 0, 0, 0});
#undef BRIEF_FN
// Chosen: sortie (the hangar), the narration again, save, load, the campaign map, the mission select.
PROVISIONAL_VALUE(k_BriefCommandRows, std::array<BriefCommandRow, kBriefCommandRows>{{{5135, 5141, 11, 0},
                                                                                      {5136, 5142, 10, 0},
                                                                                      {5137, 5143, 24, 0},
                                                                                      {5138, 5144, 25, 0},
                                                                                      {5139, 5145, 13, 0},
                                                                                      {5140, 5146, 8, 0}}});

namespace {

constexpr u32 kBriefMapVtypeWord = 0x12000118;  // 4444 colour, 16-bit transformed positions
constexpr u32 kBriefBoxVtypeWord = 0x12800100;  // through mode, 16-bit positions
constexpr u32 kBriefStripOf4 = 0x04040004, kBriefLineOf2 = 0x04010002, kBriefLinesOf8 = 0x04010008;
constexpr u32 kBriefVaddrCmd = 0x01000000;
constexpr s32 kBriefMapCells = 32;  // cells per axis of the drawn window
// Sizes for 32 by 32 cells at 8 bytes a vertex: 1024 cells times 4 vertices is 0x8000, times 2 is
// 0x4000. The box takes 8 vertices of 6 bytes. A larger kBriefMapCells needs larger blocks.
constexpr u32 kBriefTriangleBytes = 0x8000, kBriefLineBytes = 0x4000, kBriefBoxBytes = 0x30;
constexpr s32 kBriefNoTexture = 512;
// The line lift limits which heights fit in 16 bits: 250 * 127 + 1000 = 32750 fits, 251 would give
// 32877, so from 251 up a line takes kBriefLineTop.
constexpr s32 kBriefTopHeight = 251;
constexpr s32 kBriefHeightStep = 127, kBriefLineLift = 1000;
constexpr s16 kBriefLineTop = 0x7FFF;
constexpr u16 kBriefLineShown = 0x5FFF, kBriefLineHidden = 0x0FFF, kBriefMaskLow = 0x0FFF;
// Alpha ceilings from 14 down to 7, the top four bits of a 4444 colour.
constexpr std::array<u16, 8> kBriefAlphaMasks = {0xEFFF, 0xDFFF, 0xCFFF, 0xBFFF, 0xAFFF, 0x9FFF, 0x8FFF, 0x7FFF};
constexpr s32 kBriefBoxLeft = 16, kBriefBoxTop = 94, kBriefBoxRight = 100, kBriefBoxBottom = 186;
constexpr u32 kBriefCursorColour = 0x120800, kBriefBoxColour = 0x120800, kBriefBoxAlpha = 0x7F000000;
constexpr s32 kBriefTargetViewHelp = 5134, kBriefHelpLine = 5080;
constexpr s32 kBriefCommandCursor = 6;

s32 brief_trunc(f32 v) { return alx_trunc_w_s(v); }

void brief_put(Game g, u32 word) { GeList_PutWord(g, ge_current_list(), word); }

// The base word goes first, because the GE combines the address command with the base in force
// when it reads it.
void brief_vertex_base(Game g, u32 addr) {
  brief_put(g, ge_base_word(addr));
  brief_put(g, kBriefVaddrCmd | ge_lo24(addr));
}

// The positions of one axis of the window: start, start + Z, ... below end, at most 32.
s32 brief_axis(f32 start, f32 end, f32 step, std::array<f32, kBriefMapCells>& at) {
  s32 n = 0;
  for (f32 u = start; u < end && n < kBriefMapCells; u += step) at[static_cast<size_t>(n++)] = u;
  return n;
}

// The vertex writers' view of the map: height bytes, a palette indexed by height, the grid's width
// in vertex units and this frame's alpha mask. n must be at least 1, or the clamp in cell has no
// valid range.
struct BriefGrid {
  s32 n;
  u32 heights, palette;
  f32 span;
  u16 mask;
  // A cell index inside the grid (cells past an edge read the edge).
  s32 cell(f32 u) const { return std::clamp(brief_trunc(u), 0, n - 1); }
  u8 height(s32 i, s32 j) const { return *Ptr<u8>(heights + static_cast<u32>(i * n + j)); }
  // Centres the grid on 0: with n = 256, cell 0 lands at -span / 2 and cell 128 at 0.
  s16 coord(s32 i) const {
    return static_cast<s16>(brief_trunc(static_cast<f32>(i - n / 2) / static_cast<f32>(n) * span));
  }
};

void brief_map_vertex(const BriefGrid& grid, Ptr<BriefMapVertex> v, f32 u, f32 w) {
  const s32 i = grid.cell(u), j = grid.cell(w);
  const u8 h = grid.height(i, j);
  v->colour = static_cast<u16>(Ptr<u16>(grid.palette)[h] & grid.mask);
  v->x = grid.coord(i);
  v->y = static_cast<s16>(h * kBriefHeightStep);
  v->z = grid.coord(j);
}

void brief_line_vertex(const BriefGrid& grid, Ptr<BriefMapVertex> v, f32 u, f32 w, bool shown) {
  const s32 i = grid.cell(u), j = grid.cell(w);
  const u8 h = grid.height(i, j);
  v->colour = shown ? kBriefLineShown : kBriefLineHidden;
  v->x = grid.coord(i);
  v->y = h < kBriefTopHeight ? static_cast<s16>(h * kBriefHeightStep + kBriefLineLift) : kBriefLineTop;
  v->z = grid.coord(j);
}

// The side follows mapScale itself, not the limited zoom of Brief_DrawMap; a, b and c are the
// offset, divisor and factor of the calling overlay.
void brief_box(Game g, BriefWorkP w, f32 a, f32 b, f32 c) {
  const s32 side = brief_trunc((w->mapScale + a) / b * c);
  Brief_DrawFrameBox(g, w->cursorX, w->cursorY, side, side, kBriefBoxColour);
}

}  // namespace

// Settles zoom and window first, then queues three batches: terrain, lines along z, lines along x.
// Each has its own block of frame memory, so a failed allocation drops that batch and the others
// still draw.
GAME_BODY(Brief_DrawMap, void, ObjectP, BriefWorkP w) {
  if (w->mapRes == 0) return;
  const BriefShape shape = *k_BriefShape;
  const BriefMapHeaderP header(w->mapRes);
  const s32 n = header->grid_width;
  if (n <= 0) return;
  Vec4 at{};
  if (w->mapView != 0) at = ObjectP(w->mapView)->pos;
  const f32 px = at.x + shape.worldOffset, pz = at.z + shape.worldOffset;
  // zoom is the number of grid cells between two samples. The cap keeps 32 samples from spanning
  // more than the grid: n = 256 gives 8, n = 100 gives 3 by integer division. zoomMin is applied
  // last and wins over the cap.
  f32 zoom = w->mapScale;
  if (static_cast<f32>(n / kBriefMapCells) < zoom) zoom = static_cast<f32>(n / kBriefMapCells);
  if (zoom < shape.zoomMin) zoom = shape.zoomMin;
  // Stored before the zoom test, so the overlays get a fresh position even when the map is not
  // drawn.
  w->cursorX = static_cast<s16>(brief_trunc(px / shape.worldSize * shape.screenScale + shape.screenX));
  w->cursorY = static_cast<s16>(brief_trunc(pz / shape.worldSize * shape.screenScale + shape.screenY));
  // A zoom of 0 or less would step nowhere.
  if (!(zoom > 0.0f)) return;
  std::array<f32, 2> start{}, end{};
  const f32 p[2] = {px, pz};
  for (s32 k = 0; k < 2; ++k) {
    // Starts the window before the centre cell and pushes it back inside the grid. If extent were
    // 32, with n = 256 and zoom 4 a start of 200 would end at 328; the overshoot of 72 moves the
    // start to 128 and the end to 256, keeping the window's size.
    s32 s = brief_trunc(static_cast<f32>(n) * (p[k] / shape.worldSize)) - brief_trunc(zoom * shape.halfExtent);
    if (s < 0) s = 0;
    if (s > n - kBriefMapCells) s = n - kBriefMapCells - 1;
    f32 e = static_cast<f32>(s) + zoom * shape.extent;
    if (e > static_cast<f32>(n)) {
      s -= brief_trunc(e - static_cast<f32>(n));
      if (s < 1) s = 0;
      e = static_cast<f32>(n);
    }
    start[static_cast<size_t>(k)] = static_cast<f32>(s);
    end[static_cast<size_t>(k)] = e;
  }

  Gfx_BeginObject(g, g_Gfx.ptr(), shape.mapDepth);
  Gfx_BindTexture(g, g_Gfx.ptr(), kBriefNoTexture, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 0);
  GeList_Enable(g, ge_current_list(), kGeStateDepthTest);
  {
    GuestFrame frame(g);
    const MtxP m = frame.alloc<Mtx>();
    // The GE reads 16-bit positions as fractions of 32768, so this scale brings them to world
    // size.
    Mtx_MakeScale(g, m, shape.worldOffset, header->height_scale * shape.heightFactor, shape.worldOffset);
    GeList_SetMatrix(g, ge_current_list(), 2, m);
  }

  // Picks the first alpha step above the zoom, or index 7 when none of the first seven is, so a
  // wider zoom never gets a higher alpha.
  s32 mask_index = 0;
  while (mask_index < 7 && !(zoom < shape.alphaSteps[mask_index])) ++mask_index;
  // Scaling the whole mask by the fade disturbs its low twelve bits, so they are set again below
  // and alpha alone fades: half of 0xEFFF truncates to 0x77FF, which becomes 0x7FFF.
  const f32 faded = static_cast<f32>(kBriefAlphaMasks[static_cast<size_t>(mask_index)]) *
                    (static_cast<f32>(w->fadeLevel) / shape.extent);
  const BriefGrid grid{n, w->heightGrid, w->palette, shape.cellSpan,
                       static_cast<u16>(static_cast<u32>(faded) | kBriefMaskLow)};

  std::array<f32, kBriefMapCells> us{}, vs{};
  const s32 nu = brief_axis(start[0], end[0], zoom, us);
  const s32 nv = brief_axis(start[1], end[1], zoom, vs);
  const s32 cells = nu * nv;

  const u32 tris = FrameMem_Alloc(g, static_cast<s32>(kBriefTriangleBytes), 16);
  if (tris != 0 && cells > 0) {
    Ptr<BriefMapVertex> v(tris);
    for (s32 a = 0; a < nu; ++a) {
      for (s32 b = 0; b < nv; ++b) {
        const f32 u = us[static_cast<size_t>(a)], z = vs[static_cast<size_t>(b)];
        // This zigzag order lets a strip of four form the cell's two triangles. A corner past the
        // grid's edge reads the edge cell.
        brief_map_vertex(grid, v++, u, z);
        brief_map_vertex(grid, v++, u + zoom, z);
        brief_map_vertex(grid, v++, u, z + zoom);
        brief_map_vertex(grid, v++, u + zoom, z + zoom);
      }
    }
    brief_vertex_base(g, tris);
    brief_put(g, kBriefMapVtypeWord);
    // One vertex address serves all cells, because the GE moves on past the vertices of each
    // primitive. The commands must match the written vertices in number and order.
    for (s32 c = 0; c < cells; ++c) brief_put(g, kBriefStripOf4);
  }

  const u32 along_z = FrameMem_Alloc(g, static_cast<s32>(kBriefLineBytes), 16);
  if (along_z != 0 && cells > 0) {
    Ptr<BriefMapVertex> v(along_z);
    for (s32 a = 0; a < nu; ++a) {
      // Columns appear one by one as the fade rises: at level 10, columns 0 to 9 show. The rest
      // are still written with alpha 0, to keep one line command per cell.
      const bool shown = a < w->fadeLevel;
      for (s32 b = 0; b < nv; ++b) {
        const f32 u = us[static_cast<size_t>(a)], z = vs[static_cast<size_t>(b)];
        brief_line_vertex(grid, v++, u, z, shown);
        brief_line_vertex(grid, v++, u, z + zoom, shown);
      }
    }
    brief_vertex_base(g, along_z);
    brief_put(g, kBriefMapVtypeWord);
    for (s32 c = 0; c < cells; ++c) brief_put(g, kBriefLineOf2);
  }

  const u32 along_x = FrameMem_Alloc(g, static_cast<s32>(kBriefLineBytes), 16);
  if (along_x != 0 && cells > 0) {
    Ptr<BriefMapVertex> v(along_x);
    for (s32 b = 0; b < nv; ++b) {
      const bool shown = b < w->fadeLevel;
      for (s32 a = 0; a < nu; ++a) {
        const f32 u = us[static_cast<size_t>(a)], z = vs[static_cast<size_t>(b)];
        brief_line_vertex(grid, v++, u, z, shown);
        brief_line_vertex(grid, v++, u + zoom, z, shown);
      }
    }
    brief_vertex_base(g, along_x);
    brief_put(g, kBriefMapVtypeWord);
    for (s32 c = 0; c < cells; ++c) brief_put(g, kBriefLineOf2);
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Texturing goes off for the lines and back on at the end even when the allocation fails, so later
// drawing finds it enabled.
GAME_BODY(Brief_DrawFrameBox, void, s32 x, s32 y, s32 width, s32 height, u32 colour) {
  const GeListP list = ge_current_list();
  brief_put(g, kBriefBoxVtypeWord);
  GeList_SetColor(g, list, colour | kBriefBoxAlpha);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  GeList_Disable(g, list, kGeStateTexture);
  // Clips each edge on its own, so a box near the border shrinks rather than slides: x = 30 with
  // width 40 gives left 16 and right 50.
  const s32 left = std::max(x - width / 2, kBriefBoxLeft), top = std::max(y - height / 2, kBriefBoxTop);
  const s32 right = std::min(x + width / 2, kBriefBoxRight), bottom = std::min(y + height / 2, kBriefBoxBottom);
  const u32 block = FrameMem_Alloc(g, static_cast<s32>(kBriefBoxBytes), 16);
  if (block != 0) {
    // End points of the top, right, bottom and left lines. Two of them run one pixel further,
    // because (right, bottom) is the one corner where no line starts.
    const s32 points[8][2] = {{left, top},    {right, top},        {right, top}, {right, bottom + 1},
                              {left, bottom}, {right + 1, bottom}, {left, top},  {left, bottom}};
    const Ptr<BriefBoxVertex> v(block);
    for (s32 i = 0; i < 8; ++i) {
      const Ptr<BriefBoxVertex> p = v + i;
      p->x = static_cast<s16>(points[i][0]);
      p->y = static_cast<s16>(points[i][1]);
      p->z = 0;
    }
    brief_vertex_base(g, block);
    brief_put(g, kBriefLinesOf8);
  }
  GeList_Enable(g, list, kGeStateTexture);
}

GAME_BODY(Brief_DrawNarration, void, ObjectP, BriefWorkP w) {
  // A step without a voice has no subtitle; the cursor and box are drawn either way.
  if (w->currentStep != 0 && BriefStepP(w->currentStep)->voice != -1)
    Mes_DrawTyped(g, MesColourPairP(g_FontSvc.addr), g_BriefSubtitle.ptr());
  Menu_CursorDraw(g, w->cursorX, w->cursorY, kBriefCursorColour);
  const BriefShape shape = *k_BriefShape;
  brief_box(g, w, shape.boxA, shape.boxB, shape.boxC);
}

GAME_BODY(Brief_DrawTargetView, void, ObjectP, BriefWorkP w) {
  const BriefShape shape = *k_BriefShape;
  brief_box(g, w, shape.viewA, shape.viewB, shape.viewC);
  Menu_CursorDraw(g, w->cursorX, w->cursorY, kBriefCursorColour);
  Menu_ShowMesString(g, k_BriefHelpFile.ptr(), kBriefTargetViewHelp, 1);
}

GAME_BODY(Brief_DrawCommandHelp, void, ObjectP, BriefWorkP w) {
  const s32 row = Menu_GetCursor(g, g_Config.ptr(), kBriefCommandCursor);
  // A cursor past the table's rows shows nothing and keeps the code.
  if (row < 0 || row >= kBriefCommandRows) return;
  const BriefCommandRow r = *k_BriefCommandRows[row];
  Menu_ShowMesString(g, k_BriefHelpFile.ptr(), g_Config->play_mode == 0 ? r.help0 : r.help1, 1);
  // Rewritten on each pass, so once the window closes it holds the code of the last valid row this
  // overlay saw; row 2 leaves 24.
  w->exitCode = r.code;
}

GAME_BODY(Brief_DrawHelpLine, void, ObjectP, BriefWorkP) {
  Menu_ShowMesString(g, k_BriefHelpFile.ptr(), kBriefHelpLine, 1);
}
