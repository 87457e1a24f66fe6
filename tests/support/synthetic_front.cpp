#include "tests/support/synthetic_front.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/flow/respack/respack.h"
#include "game/flow/navigation/session.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window.h"
#include "game/frontend/briefing/briefing.h"
#include "game/frontend/front_records.h"
#include "game/frontend/results/results.h"
#include "game/hangar/presentation/presentation.h"
#include "game/hangar/roster.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/menu/mission_menu.h"
#include "game/player/player.h"
#include "game/weapons/weapons.h"
#include "game/world/world_helpers.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_results.h"

namespace {

// A class-table record: the update list, the render-list mask and the handler.
std::vector<u8> front_class_record(u8 list, u8 render_mask, u32 handler) {
  std::vector<u8> b(8, 0);
  b[0] = list;
  b[2] = render_mask;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<u8>(handler >> (8 * i));
  return b;
}

// The screens and their windows join update list 1 (the front end kills that list when it
// leaves a screen) and draw in list 6, whose pass sends the screen-overlay draw message. The
// screen overlay outlives the screens (list 0) and draws in the world pass as well.
constexpr u8 kFrontScreenList = 1, kFrontLastingList = 0, kFrontScreenDraws = 0x40, kFrontOverlayDraws = 0x41,
             kFrontMapDraws = 0x02;

void plant_class(SyntheticGame& game, s32 cls, u8 list, u8 draws, u32 handler) {
  game.plant("g_ObjClassTable[" + std::to_string(cls) + "]", g_ObjClassTable[cls].addr(),
             front_class_record(list, draws, handler));
}

template <typename T>
void front_append(std::vector<u8>& b, const T& v) {
  const size_t at = b.size();
  b.resize(at + sizeof(T));
  std::memcpy(b.data() + at, &v, sizeof(T));
}

// A parameter table as the game's files hold one: its row count as a u32, then the rows (the
// game indexes the rows; the parameter-table editor reads the count).
template <typename Row>
std::vector<u8> front_table(const std::vector<Row>& rows) {
  std::vector<u8> b(4, 0);
  const u32 count = static_cast<u32>(rows.size());
  std::memcpy(b.data(), &count, sizeof count);
  for (const Row& r : rows) front_append(b, r);
  return b;
}

WndPrmRow front_window(s16 item_group, u8 count, s16 x, s16 y) {
  WndPrmRow r{};
  r.title_string = 0xFFFF;
  r.item_group = item_group;
  r.flags = kWndInput;
  r.x = x;
  r.y = y;
  r.item_count = count;
  r.font_size = 0;
  r.row_height = 16;
  r.lifetime = -1;
  r.bg_row = -1;
  return r;
}

WndItemRow front_item(u16 group, s16 opens, u32 flags = 0) {
  WndItemRow r{};
  r.group = group;
  r.opens_window = opens;
  r.flags = flags;
  return r;
}

// The aircraft rows the hangar lists: aircraft r at roster position r (the hangar keeps the
// current aircraft's position as its list cursor), then the table's two clamp rows.
constexpr const char* kFrontPlParamName = "PL_PARAM";
constexpr s16 kFrontPlParamId = 130;
constexpr int kFrontRosterRows = 41;     // a heading row, then one per roster position
constexpr s8 kFrontRosterRowHeight = 5;  // pixels: the 41 rows inside the picture's 272
// The flyable aircraft's row, when the mission's data gives one, is every aircraft's: the
// aircraft the hangar hands the mission flies as the mission's own.
std::vector<u8> front_aircraft_rows(const std::vector<u8>& flyable) {
  std::vector<PlParamRow> rows(kPlParamRows);
  for (PlParamRow& r : rows) {
    std::memset(&r, 0, sizeof r);
    if (flyable.size() >= 4 + sizeof(PlParamRow)) std::memcpy(&r, flyable.data() + 4, sizeof r);
  }
  for (PlParamRow& r : rows) r.hangar_order = -1;
  for (s32 r = 0; r < kRosterPositions; ++r) rows[static_cast<size_t>(r)].hangar_order = static_cast<s8>(r + 1);
  return front_table(rows);
}

// An untextured rectangle part, its corners white.
SpritePart front_rect_part(f32 x0, f32 y0, f32 x1, f32 y1) {
  SpritePart p{};
  const f32 xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) {
    p.corners[i].x = xs[i];
    p.corners[i].y = ys[i];
    p.corners[i].red = p.corners[i].green = p.corners[i].blue = p.corners[i].alpha = 0xFF;
  }
  return p;
}

// A sprite pack of plain rectangles: after the header (the entry count and the texture-name
// count, here 0) the directory, then each entry's part records; an entry without parts is listed
// with none (and no animation keys, so the animated draws leave it out).
std::vector<u8> front_sprite_pack(const std::vector<std::vector<SpritePart>>& entries) {
  std::vector<u8> b;
  front_append(b, static_cast<s32>(entries.size()));
  front_append(b, u32{0});
  u32 offset = 8 + 16 * static_cast<u32>(entries.size());
  for (const auto& parts : entries) {
    front_append(b, ResPackEntry{offset, static_cast<u32>(parts.size()), 0, 0});
    offset += static_cast<u32>(sizeof(SpritePart) * parts.size());
  }
  for (const auto& parts : entries)
    for (const SpritePart& p : parts) front_append(b, p);
  return b;
}

// The title sheet (resource 37), one untextured rectangle per entry: the title's lines (entries
// 1 to 3, the third the blinking one), the notice's text page (0) and its logo (4, two parts).
constexpr s16 kFrontTitleSheetId = 37;
std::vector<u8> front_title_sheet() {
  return front_sprite_pack(
      {{front_rect_part(100, 110, 380, 160)},                                        // the notice's text
       {front_rect_part(90, 50, 390, 110)},                                          // the title's name
       {front_rect_part(140, 120, 340, 136)},                                        // its second line
       {front_rect_part(170, 200, 310, 216)},                                        // "press start"
       {front_rect_part(120, 80, 360, 130), front_rect_part(160, 140, 320, 170)}});  // the notice's logo
}

// A part whose corners carry texel coordinates over a w x h texture.
SpritePart front_textured_part(f32 x0, f32 y0, f32 x1, f32 y1, s16 w, s16 h) {
  SpritePart p = front_rect_part(x0, y0, x1, y1);
  const s16 us[4] = {0, w, w, 0}, vs[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    p.corners[i].u = us[i];
    p.corners[i].v = vs[i];
  }
  return p;
}

// The screen overlay's pack (resource 27), drawn over every front-end screen on the overlay's
// texture: the backdrop (entry 0, the whole screen), a band along the bottom drawn in the
// overlay's two alternating colours (2), and the top layer's bar (4, shaded) with its light edge
// (3). The animated backdrop (1), the marker (5) and the top layer's animation (6) are empty.
constexpr s16 kFrontOverlayTexels = 16;
std::vector<u8> front_overlay_pack() {
  const s16 t = kFrontOverlayTexels;
  return front_sprite_pack({{front_textured_part(0, 0, 480, 272, t, t)},
                            {},
                            {front_textured_part(0, 248, 480, 272, t, t)},
                            {front_textured_part(0, 22, 480, 24, t, t)},
                            {front_textured_part(0, 0, 480, 22, t, t)},
                            {},
                            {}});
}

// A texture resource of one w x h element of 4-bit texels, texel (x, y) of palette index
// texel(x, y), over a palette of up to 15 opaque colours (ABGR as the GE reads it; index 0
// stays transparent).
template <typename F>
std::vector<u8> front_texture(u16 w, u16 h, const std::vector<u32>& palette, F texel) {
  const u32 image = u32{w} * h / 2;
  constexpr u32 kElementAt = 32;
  std::vector<u8> b(kElementAt + 16 + image + 64, 0);
  const auto put = [&](u32 at, auto v) { std::memcpy(b.data() + at, &v, sizeof v); };
  put(16, kElementAt);  // element 0
  put(kElementAt, image);
  put(kElementAt + 4, w);
  put(kElementAt + 6, h);  // 4-bit indexed, not swizzled
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const u8 index = static_cast<u8>(texel(x, y) & 0xF);
      b[kElementAt + 16 + (y * w + x) / 2] |= static_cast<u8>(x % 2 == 0 ? index : index << 4);
    }
  for (size_t i = 0; i < palette.size() && i < 15; ++i)
    put(kElementAt + 16 + image + 4 * static_cast<u32>(i + 1), palette[i]);
  return b;
}

// The overlay's texture: pale diagonal bands, a steel blue and a lighter one, which the overlay
// tints with its grey.
std::vector<u8> front_overlay_texture() {
  return front_texture(kFrontOverlayTexels, kFrontOverlayTexels, {0xFFF0D8C8, 0xFFFFF0E4},
                       [](u32 x, u32 y) { return ((x + y) / 4) % 2 == 0 ? 1 : 2; });
}

// The overlay's texture, under the name the overlay looks it up by.
constexpr const char* kFrontOverlayTextureName = "OVERLAY_T";
constexpr s16 kFrontOverlayTextureId = 28;

// A notice picture: a checker of two colours in 8-texel squares (the page reads it past its edge,
// whose colour, the first, then fills the screen).
std::vector<u8> front_notice_texture(u32 a, u32 b) {
  return front_texture(16, 16, {a, b}, [](u32 x, u32 y) { return (x / 8 + y / 8) % 2 == 0 ? 1 : 2; });
}
constexpr s16 kFrontSaveMessagesId = 129, kFrontPromptMessagesId = 130, kFrontModeHelpId = 131;
constexpr s16 kFrontNoticeTextureIds[4] = {132, 133, 134, 135};

// The pause menu's window and its quit confirmation.
constexpr s16 kFrontPauseWindow = 60, kFrontQuitWindow = 24;
constexpr s32 kFrontMenuClass = 16;

// A window that takes no input: a panel the screen opens and closes itself.
WndPrmRow front_panel(s16 x, s16 y) {
  WndPrmRow r = front_window(-1, 0, x, y);
  r.flags = 0;
  return r;
}

// The front end's language pack: the title sheet, the aircraft rows and the window tables, one
// row per window id.
//   0  the mission select's menu: a new campaign (which opens window 1), the continue row
//      (hidden until there is a history), the game save and the game load
//   1  its sub-menu: the campaign's starting choices, the fourth (row 3) hidden until unlocked
//   4, 5, 61, 62  the briefing's panels: counts, title, mission panel, target counts
//   6  the briefing's commands: sortie, the narration again, save, load, the map, back
//   42, 199  the hangar's aircraft lists (all aircraft, the owned ones): a row per position
//   50 to 53, 160  the hangar's aircraft panels and the mastery
//   44  the hangar's special weapons (the aircraft's own, two bought slots); 45 to 48 panels
//   54  the hangar's confirmation (launch, back); 55 its panel
//   23, 63  the results' menu and its retry window (synthetic_results.h)
//   60  the pause menu of a mission (START in flight): the options, the replay, the retry (which
//       opens the retry window, 23), the quit (its confirmation, 24) and the resume
//   24  the quit's confirmation: quit, back
std::vector<u8> front_language_pack(const std::string& aircraft_table, const std::vector<u8>& flyable) {
  std::vector<WndPrmRow> windows(200, front_panel(0, 0));
  windows[0] = front_window(0, 4, 80, 80);
  windows[1] = front_window(1, 4, 200, 100);
  windows[4] = front_panel(300, 40);
  windows[5] = front_panel(20, 20);
  windows[61] = front_panel(20, 180);
  windows[62] = front_panel(300, 120);
  windows[6] = front_window(6, 6, 320, 120);
  // The roster's 41 rows and the window's 24 pixels of frame fit the picture's height from y 16
  // at 5 pixels a row (at the default 16 they ran some 400 pixels past its bottom edge).
  windows[42] = windows[199] = front_window(42, kFrontRosterRows, 20, 16);
  windows[42].row_height = windows[199].row_height = kFrontRosterRowHeight;
  windows[44] = front_window(44, 3, 20, 40);
  // The pages' panels in a column beside their lists, the confirmation's beside its prompt (left
  // at the default, they were stacked at the picture's corner).
  for (s16 i = 0; i < 4; ++i) windows[50 + i] = windows[45 + i] = front_panel(120, static_cast<s16>(40 + 32 * i));
  windows[160] = front_panel(120, 168);
  windows[54] = front_window(54, 2, 200, 120);
  windows[55] = front_panel(200, 160);
  windows[kFrontPauseWindow] = front_window(kFrontPauseWindow, 5, 180, 80);
  windows[kFrontQuitWindow] = front_window(kFrontQuitWindow, 2, 260, 150);
  std::vector<WndItemRow> items = {front_item(0, 1), front_item(0, -1, kItemHidden), front_item(0, -1),
                                   front_item(0, -1)};
  for (int i = 0; i < 3; ++i) items.push_back(front_item(1, -1));
  items.push_back(front_item(1, -1, kItemHidden));
  for (int i = 0; i < 6; ++i) items.push_back(front_item(6, -1));
  for (int i = 0; i < kFrontRosterRows; ++i) items.push_back(front_item(42, -1));
  for (int i = 0; i < 3; ++i) items.push_back(front_item(44, -1));
  for (int i = 0; i < 2; ++i) items.push_back(front_item(54, -1));
  for (s16 opens : {s16{-1}, s16{-1}, s16{kResultsRetryWindow}, s16{kFrontQuitWindow}, s16{-1}})
    items.push_back(front_item(kFrontPauseWindow, opens));
  for (int i = 0; i < 2; ++i) items.push_back(front_item(kFrontQuitWindow, -1));
  results_windows(windows, items);
  return fixture_cdi_records({
      fixture_cdi_plain("WND_PRM", kWndPrmResource, front_table(windows)),
      fixture_cdi_plain("WND_ITEM", kWndItemResource, front_table(items)),
      fixture_cdi_plain("WND_BG", kWndBgResource, front_table(std::vector<WndBgRow>{})),
      fixture_cdi_plain(aircraft_table, kFrontPlParamId, front_aircraft_rows(flyable)),
      fixture_cdi_plain("TITLESHEET", kFrontTitleSheetId, front_title_sheet()),
      fixture_cdi_plain("MENUOVERLAY", kOverlayPackResource, front_overlay_pack()),
      fixture_cdi_plain(kFrontOverlayTextureName, kFrontOverlayTextureId, front_overlay_texture()),
      // The start-up save-data screen's messages (looking for the save, none found, no room, the
      // read's outcomes) and the prompt lines under a message.
      fixture_cdi_plain(
          "savemes.mes", kFrontSaveMessagesId,
          synthetic_message_file({5512, 5517, 5538, 5539, 5540, 5544, 5545, 5549, 5558, 5559, 5561, 5563, 5567})),
      fixture_cdi_plain("sysmes.mes", kFrontPromptMessagesId, synthetic_message_file({5089, 5090})),
      // The mode select's help line of each choice.
      fixture_cdi_plain("help_mode", kFrontModeHelpId, synthetic_message_file({0, 1, 2, 3, 4, 5, 6})),
      // The notice's pictures: its backdrop page, the panel, the logo and the text page.
      fixture_cdi_plain("NOTE_BACK_T", kFrontNoticeTextureIds[0], front_notice_texture(0xFF4080C0, 0xFF2060A0)),
      fixture_cdi_plain("NOTE_PANEL_T", kFrontNoticeTextureIds[1], front_notice_texture(0xFF905020, 0xFFB07040)),
      fixture_cdi_plain("NOTE_LOGO_T", kFrontNoticeTextureIds[2], front_notice_texture(0xFF2060C0, 0xFF4080E0)),
      fixture_cdi_plain("NOTE_TEXT_T", kFrontNoticeTextureIds[3], front_notice_texture(0xFF40A040, 0xFF208020)),
  });
}

bool front_planted(const SyntheticGame& game, const std::string& name) {
  for (const PlantedData& p : game.planted())
    if (p.name == name) return true;
  return false;
}

}  // namespace

void plant_front(SyntheticGame& game) {
  // The screens on the road whose handlers have no known address: the start-up save-data flow
  // (4), the notice (5), the title (6), the mode select (7), the mission select (8), the campaign
  // continue (9), the briefing (10), the hangar (11) and the campaign map (13).
  for (s32 screen : {4, 5, 6, 7, 8, 9, 11, 13, s32{kScreenMovie}})
    plant_class(game, screen, kFrontScreenList, kFrontScreenDraws, synthetic_screen_handler(screen));
  // The briefing draws its map in list 1's pass as well.
  plant_class(game, 10, kFrontScreenList, kFrontScreenDraws | kFrontMapDraws, synthetic_screen_handler(10));
  // The sortie (12), the running mission, has its handler's own address; so has the game menu
  // (16) that START opens over the mission, with its windows.
  plant_class(game, 12, kFrontScreenList, kFrontScreenDraws, GAME_FN_TYPE(Sortie_Handler)::addr);
  plant_class(game, kFrontMenuClass, kFrontScreenList, kFrontScreenDraws, GAME_FN_TYPE(MissionMenu_Handler)::addr);
  // The objects the screens make: the screen overlay, the windows and the message dialogs.
  plant_class(game, kOverlayClass, kFrontLastingList, kFrontOverlayDraws, synthetic_screen_handler(kOverlayClass));
  plant_class(game, kWindowClass, kFrontScreenList, kFrontScreenDraws, synthetic_screen_handler(kWindowClass));
  plant_class(game, kMesDialogClass, kFrontScreenList, kFrontScreenDraws, synthetic_screen_handler(kMesDialogClass));

  // The briefing's map view, which lives with the briefing and draws nothing.
  plant_class(game, kBriefMapViewClass, kFrontScreenList, 0, synthetic_screen_handler(kBriefMapViewClass));
  // The hangar's presentation: the backdrop, the camera and the aircraft model.
  for (s32 cls : {kHangarClassA, kHangarClassB, kHangarModelClass})
    plant_class(game, cls, kFrontScreenList, 0, synthetic_screen_handler(cls));
  // The name the hangar finds the aircraft rows by, unless the mission's data named them.
  if (!front_planted(game, "k_PlParamName"))
    game.plant_string("k_PlParamName", k_PlParamName.addr(), kFrontPlParamName);
  // The scale of a colour's components (0 to 1) to its packed bytes, which every sprite, window
  // and rectangle of the screens is drawn with.
  if (!front_planted(game, "k_ColorPackScale")) game.plant_value("k_ColorPackScale", k_ColorPackScale.addr, 255.0f);

  // Each language's front-end pack, loaded at the front end's first level for every screen.
  for (FixtureCdiRegion& r : game.regions)
    if (r.name.rfind("FE_", 0) == 0) r.payload = front_language_pack(kFrontPlParamName, {});
}

std::vector<u8> synthetic_message_file(const std::vector<s32>& numbers) {
  constexpr u16 kFrontMessageEnd = 0xFFFF;
  constexpr s32 kFrontMessageGlyphs = 28;
  s32 last = 0;
  for (s32 n : numbers) last = std::max(last, n);
  std::vector<u8> b(12 + 4 * static_cast<size_t>(last + 1), 0);
  for (s32 n : numbers) {
    const u32 at = static_cast<u32>(b.size());
    std::memcpy(b.data() + 12 + 4 * n, &at, 4);
    // Words of a few glyphs: every fifth glyph the second one, the rest the first.
    std::vector<u16> codes;
    for (s32 i = 0; i < kFrontMessageGlyphs; ++i) codes.push_back(static_cast<u16>((i * 7 + n) % 5 == 0 ? 1 : 0));
    codes.push_back(kFrontMessageEnd);
    b.resize(at + 10 + 2 * codes.size(), 0);
    std::memcpy(b.data() + at + 10, codes.data(), 2 * codes.size());
  }
  return b;
}

void front_aircraft_table(SyntheticGame& game, const std::string& name, const std::vector<u8>& flyable) {
  for (FixtureCdiRegion& r : game.regions)
    if (r.name.rfind("FE_", 0) == 0) r.payload = front_language_pack(name, flyable);
}

std::string synthetic_front_script(u32 until_vblank) {
  std::string script =
      "# START and CROSS together for 4 vblanks every 40 vblanks: through the notice, the title,\n"
      "# the mode select (a new campaign), the mission select, the briefing (the sortie) and the\n"
      "# hangar (the first aircraft, its weapon, the launch)\n";
  for (u32 v = 300; v < until_vblank; v += 40) script += "@" + std::to_string(v) + " start,cross\n+4 none\n";
  return script;
}
