// The campaign and network records screens and the records' text-only screen.
#include <bit>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/records/records_screens.h"
#include "game/gfx/draw/text.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/libc/libc.h"
#include "game/menu/message/message_window.h"
#include "game/menu/text/sprite_text.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/save/save.h"

// Chosen values of the game's data.
PROVISIONAL_STRING(k_RecordsClockFormat, "%d:%02d:%02d");
PROVISIONAL_STRING(k_RecordsNumberFormat, "%d");
PROVISIONAL_STRING(k_RecordsCountFormat, "%d (%d%%)");
PROVISIONAL_STRING(k_RecordsFloatFormat, "%.1f%%");
PROVISIONAL_STRING(k_RecordsMoneyFormat, "%d,%03d,%03d");
PROVISIONAL_STRING(k_RecordsNetRankFormat, "%d / %d");
PROVISIONAL_STRING(k_RecordsPointsFormat, "%d");
PROVISIONAL_STRING(k_RecordsMessageFile, "mes_records");
PROVISIONAL_STRING(k_RecordsScreenText, "NO DATA");

namespace {

constexpr f32 kRecordsDepth = 10.0f, kRecordsEmblemScale = 1.0f;
constexpr f32 kRecordsTextX = 160.0f, kRecordsTextY = 128.0f, kRecordsTextSize = 8.0f;
constexpr s8 kRecordsBackScreen = kScreenGallery;
constexpr s32 kRecordsWindowFirst = 144, kRecordsNetWindowFirst = 147;
constexpr u32 kRecordsLabelNumber = 0x10000, kRecordsLabelText = 0x20000;
constexpr u32 kRecordsValueColumns = 0x400000, kRecordsValueFloat = 0x600000, kRecordsValueKinds = 0x700000;
constexpr s32 kRecordsBlank = 7, kRecordsAircraftNames = 351, kRecordsRankNames = 1144;
constexpr s32 kRecordsNoRoute = 5087, kRecordsRouteTexts = 5673;
constexpr s32 kRecordsFavouriteDefault = 11;
constexpr s32 kRecordsCap = 99'999, kRecordsStatCap = 999'999;
// Play time is kept in thirtieths of a second: 1079999970 / 30 is 35999999 seconds, which prints
// as 9999:59:59.
constexpr u32 kRecordsPlayTimeCap = 1'079'999'970;
constexpr s32 kRecordsGradedMissions = 30, kRecordsNoGrade = 4, kRecordsParts = 60;
constexpr u16 kRecordsOwned = 0x2;
// The low 18 bits, one for each picture of the collection.
constexpr u32 kRecordsCollectionBits = 0x3FFFF;
constexpr s32 kRecordsNetTextBytes = 12;
constexpr s32 kRecordsTopRank = 20;
constexpr s32 kRecordsEmblemSheet = 26, kRecordsEmblemTextureId = 79;
constexpr s16 kRecordsEmblemX = 283, kRecordsEmblemY = 176;
constexpr u32 kRecordsEmblemVtype = 0x12800102, kRecordsEmblemColour = 0xffffffff;
constexpr u16 kRecordsColumnMessage = 0x0001, kRecordsColumnNumber = 0x2001, kRecordsColumnPercent = 0x5021;

ObjectP records_object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
// A window that failed to open is kept as handle 0.
u32 records_handle(Game g, ObjectP o) { return o ? Obj_ToHandle(g, g_ObjectTable.ptr(), o) : 0; }
s32 records_min(s32 v, s32 cap) { return v > cap ? cap : v; }
// A sum of the save's unsigned counters, at most `cap`: summed without wrapping, so that counters
// however large never show a wrapped (small or negative) total.
s32 records_cap(u64 sum, s32 cap) { return sum > static_cast<u64>(cap) ? cap : static_cast<s32>(sum); }
// The cap keeps the rank usable as an offset from kRecordsRankNames and as a sprite number of the
// emblem sheet, even when the saved rank is larger.
s32 records_rank(Game g) { return records_min(mp_progress()->rank, kRecordsTopRank); }

// trunc(n ÷ total × scale) in single precision.
s32 records_percent(s32 n, f32 total) { return static_cast<s32>(static_cast<f32>(n) / total * kRecordsPercentScale); }

// ---- the campaign screen ----------------------------------------------------------------------

// The texts of the campaign screen, each in its own scratch buffer.
struct RecordsTexts {
  Game g;
  u32 scratch;
  // Index of the next free buffer. The campaign screen formats 13 texts in all (5, 3 and 5 per
  // window), so the scratch area must hold at least 13 buffers.
  s32 next = 0;

  template <typename... A>
  u32 format(const GuestVar<char[16]>& fmt, A... args) {
    // The labels are given the address of the text and not a copy made here, so a buffer is never
    // used twice; a new text simply takes the next one.
    const u32 buffer = scratch + static_cast<u32>(next++ * kRecordsScratchTextBytes);
    libc::snprintf(g, Ptr<char>(buffer), kRecordsScratchTextBytes, Ptr<const char>(fmt.addr), args...);
    return buffer;
  }
};

void records_label_text(Game g, ObjectP window, s32 item, u32 text) {
  // The caller has already formatted the text by now, so a missing window still uses up its buffer
  // and the later ones keep their places.
  if (!window) return;
  Menu_ItemSetFlags(g, window, kRecordsLabelText, item);
  Menu_ItemSetLabel(g, window, static_cast<s32>(text), item);
}

void records_fill_counters(Game g, ObjectP window, RecordsTexts& t) {
  const GameConfig& c = *g_Config;
  // Capped before the division, so the hours stay within four digits. A stored 110250 gives 3675
  // seconds and the text "1:01:15".
  const u32 seconds = (c.career[0] > kRecordsPlayTimeCap ? kRecordsPlayTimeCap : c.career[0]) / 30;
  records_label_text(g, window, 1, t.format(k_RecordsClockFormat, seconds / 3600, seconds / 60 % 60, seconds % 60));
  const u32 counter = c.career[2] > static_cast<u32>(kRecordsCap) ? kRecordsCap : c.career[2];
  records_label_text(g, window, 3, t.format(k_RecordsNumberFormat, counter));
  // The sums are 64 bits wide and reach the cap only when shown. Each total is capped on its own:
  // 70000 and 60000 show as they are, while their sum shows as 99999.
  u64 first = 0, rest = 0;
  for (s32 a = 0; a < kConfigAircraft; ++a) {
    const AircraftProgressRecord& r = c.aircraft_progress[a];
    first += r.results[0];
    // One operand is widened first, since adding two 32-bit counters could wrap before the result
    // reaches the 64-bit sum.
    rest += static_cast<u64>(r.results[1]) + r.results[2];
  }
  records_label_text(g, window, 5, t.format(k_RecordsNumberFormat, records_cap(first + rest, kRecordsCap)));
  records_label_text(g, window, 7, t.format(k_RecordsNumberFormat, records_cap(first, kRecordsCap)));
  records_label_text(g, window, 9, t.format(k_RecordsNumberFormat, records_cap(rest, kRecordsCap)));
}

// A ratio of two counters as a percentage within [0, scale].
f32 records_clamp_ratio(f32 r) { return r < 0.0f ? 0.0f : r > kRecordsPercentScale ? kRecordsPercentScale : r; }

void records_fill_ratios(Game g, ObjectP window, RecordsTexts& t) {
  const GameConfig& c = *g_Config;
  // Item 0's label is replaced by kRecordsBlank as long as bit 0 of unlock_flags848 is clear.
  if (window && (c.unlock_flags848 & 0x01) == 0) Menu_ItemSetLabel(g, window, kRecordsBlank, 0);
  // A mission counts once, however many difficulties it was graded on: one state other than
  // kRecordsNoGrade is enough.
  s32 graded = 0;
  for (s32 m = 0; m < kRecordsGradedMissions; ++m) {
    bool any = false;
    for (s32 v = 0; v < kConfigDifficulties; ++v) any = any || c.missions[v][m].state != kRecordsNoGrade;
    if (any) ++graded;
  }
  records_label_text(g, window, 2,
                     t.format(k_RecordsCountFormat, graded, records_percent(graded, kRecordsMissionTotal)));
  // The aircraft with the most sorties wins. The strict comparison lets the lowest id keep a tie,
  // and with no sorties at all the default 11 remains.
  s32 favourite = kRecordsFavouriteDefault, best = 0;
  for (s32 a = 0; a < kConfigAircraft; ++a) {
    const s32 v = static_cast<s32>(c.aircraft_progress[a].sorties);
    if (v > best) {
      best = v;
      favourite = a;
    }
  }
  if (window) Menu_ItemSetLabel(g, window, kRecordsAircraftNames + favourite, 4);
  const f32 launched = static_cast<f32>(c.career[4]), hit = static_cast<f32>(c.career[5]);
  // Zero launches give 0 and avoid a division by zero. With 40 launched and 10 hits the result is
  // a quarter of kRecordsPercentScale; more hits than launches are held at the full scale.
  const f32 first = c.career[4] == 0 ? 0.0f : records_clamp_ratio(hit * kRecordsPercentScale / launched);
  records_label_text(g, window, 7, t.format(k_RecordsFloatFormat, static_cast<f64>(first)));
  const f32 aimed = static_cast<f32>(c.career[6]), evaded = static_cast<f32>(c.career[7]);
  // The complement of the ratio above: with career[6] at 40 and career[7] at 10 it is three
  // quarters of the scale. Nothing counted yet reads as the full scale, not as 0.
  const f32 second = c.career[6] == 0
                         ? kRecordsPercentScale
                         : records_clamp_ratio(kRecordsPercentScale - evaded * kRecordsPercentScale / aimed);
  records_label_text(g, window, 9, t.format(k_RecordsFloatFormat, static_cast<f64>(second)));
}

u32 records_money(RecordsTexts& t, u32 v) {
  // The amount is split into groups of three digits, and the lower two are padded with zeros. The
  // leading groups are printed even when empty, so 5000 becomes "0,005,000".
  const u32 m = v > kTotalLimit ? kTotalLimit : v;
  return t.format(k_RecordsMoneyFormat, m / 1'000'000 % 1000, m / 1000 % 1000, m % 1000);
}

void records_fill_collection(Game g, ObjectP window, RecordsTexts& t) {
  const GameConfig& c = *g_Config;
  records_label_text(g, window, 1, records_money(t, c.credits_earned));
  records_label_text(g, window, 3, records_money(t, c.credits));
  s32 aircraft = 0, parts = 0;
  // The owned bit is tested in the same way for aircraft and parts; other bits in those words do
  // not count.
  for (s32 a = 0; a < kConfigAircraft; ++a) aircraft += (c.unlock_words[a] & kRecordsOwned) != 0 ? 1 : 0;
  for (s32 p = 0; p < kRecordsParts; ++p) parts += (c.parts[p] & kRecordsOwned) != 0 ? 1 : 0;
  // The mask drops the bits above the 18 pictures, so the count cannot exceed 18.
  const s32 pictures = std::popcount(c.career[kCareerUnlockBits] & kRecordsCollectionBits);
  records_label_text(g, window, 5,
                     t.format(k_RecordsCountFormat, aircraft, records_percent(aircraft, kRecordsAircraftTotal)));
  records_label_text(g, window, 7, t.format(k_RecordsCountFormat, parts, records_percent(parts, kRecordsPartTotal)));
  records_label_text(g, window, 9,
                     t.format(k_RecordsCountFormat, pictures, records_percent(pictures, kRecordsCollectionTotal)));
}

void records_create(Game g, ObjectP o) {
  const RecordsWorkP w = object_work<RecordsWork>(o);
  // The scratch object provides the memory for the label texts. It has to last as long as the
  // windows show them, so its address is kept in the work and it is released on MSG_DESTROY.
  const ObjectP scratch = Obj_CreatePassive(g, o);
  w->scratchObject = scratch.addr();
  // The texts start 32 bytes into the object; 0 marks that there is no scratch area.
  w->scratch = scratch ? scratch.addr() + 32 : 0;
  for (s32 i = 0; i < 3; ++i)
    w->windows[i] = records_handle(g, Menu_OpenChild(g, o, kRecordsWindowFirst + i, -1, -1, 0, 0, 0));
  // Without a scratch area there is nowhere to format the texts: the windows keep their table's.
  if (w->scratch == 0) return;
  RecordsTexts texts{g, w->scratch};
  // The three fills share one RecordsTexts, so its buffer index runs on from window to window. A
  // fresh one for each window would start again at the first buffer and overwrite earlier texts.
  records_fill_counters(g, records_object(g, w->windows[0]), texts);
  records_fill_ratios(g, records_object(g, w->windows[1]), texts);
  records_fill_collection(g, records_object(g, w->windows[2]), texts);
}

void records_draw(Game g) {
  Gfx_BeginObject(g, g_Gfx.ptr(), kRecordsDepth);
  MsgText_Draw(g);
  // m is -1 when the history has no entry, which selects the separate message 5087. Otherwise the
  // message follows from the mission: m = 3 gives 5673 + 3 = 5676.
  const s32 m = Campaign_LastInHistory(g, ProgressP(g_Config.at(&GameConfig::campaign).addr()));
  Menu_ShowMesString(g, Ptr<const char>(k_RecordsMessageFile.addr), m == -1 ? kRecordsNoRoute : kRecordsRouteTexts + m,
                     1);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// ---- the network screen -----------------------------------------------------------------------

ObjectP records_net_window(Game g, ObjectP o, s32 i) {
  // Looks the window up again through its handle on each use, so a window that has gone is seen as
  // null by the fill, close and draw functions.
  return records_object(g, object_work<RecordsNetWork>(o)->windows[i]);
}

// The overall row or one of the five rows of window 149: seven columns from x, y, z.
void records_stat_row(s32 row, u64 x_sum, u64 y_sum, u64 z_sum) {
  const s32 x = records_cap(x_sum, kRecordsStatCap), y = records_cap(y_sum, kRecordsStatCap),
            z = records_cap(z_sum, kRecordsStatCap);
  // Three capped values add up to at most 2999997, which fits in an s32.
  s32 total = x + y + z;
  f32 px = 0.0f, py = 0.0f, pz = 0.0f;
  // The percentages use the total before it is capped, so they still add up to the full scale
  // apart from rounding. For 6, 3 and 1 the total is 10 and the shares are 0.6, 0.3 and 0.1 of the
  // scale. An empty row keeps zeros and avoids the division.
  if (total > 0) {
    const f32 t = static_cast<f32>(total);
    px = static_cast<f32>(x) * kRecordsPercentScale / t;
    py = static_cast<f32>(y) * kRecordsPercentScale / t;
    pz = static_cast<f32>(z) * kRecordsPercentScale / t;
  }
  total = records_min(total, kRecordsStatCap);
  // The header's columns come first in the shared array, then the rows one after another, seven
  // entries each; Records_FillStatsWindow hands out addresses by the same formula.
  const Ptr<ValueColumn> c = g_RecordsStatColumns[kRecordsHeaderColumns + row * kRecordsStatColumns];
  // The second number of an entry is its position. Percentages are stored as float bits, because
  // the value field is a u32.
  const ValueColumn columns[kRecordsStatColumns] = {
      {kRecordsColumnNumber, 171, static_cast<u32>(total)}, {kRecordsColumnNumber, 131, static_cast<u32>(x)},
      {kRecordsColumnPercent, 110, std::bit_cast<u32>(px)}, {kRecordsColumnNumber, 75, static_cast<u32>(y)},
      {kRecordsColumnPercent, 54, std::bit_cast<u32>(py)},  {kRecordsColumnNumber, 21, static_cast<u32>(z)},
      {kRecordsColumnPercent, 0, std::bit_cast<u32>(pz)}};
  for (s32 i = 0; i < kRecordsStatColumns; ++i) c[i] = columns[i];
}

// In columns mode the item's value is the number of columns and its second value the address of
// the first one. The array must therefore outlive the window, which is why it is a global.
void records_set_columns(Game g, ObjectP window, s32 item, u32 count, Ptr<ValueColumn> first) {
  Menu_ItemSetFlags(g, window, kRecordsValueColumns, item);
  Menu_ItemSetValue(g, window, count, item);
  Menu_ItemSetValue2(g, window, first.addr(), item);
}

}  // namespace

// The windows are filled once on MSG_CREATE, so the figures do not follow later changes of the
// save data while the screen is open. Back only requests the gallery; the scratch object goes with
// MSG_DESTROY.
GAME_BODY(Records_ScreenMain, void, ObjectP o, u8 msg, u32) {
  if (msg == MSG_CREATE) {
    records_create(g, o);
  } else if (msg == MSG_UPDATE) {
    if (Input_IsBackPressed(g, 1) != 0) Nav_Request(g, g_Nav.addr, kRecordsBackScreen, NavRequestP{});
  } else if (msg == MSG_DESTROY) {
    Obj_DestroyPassive(g, ObjectP(object_work<RecordsWork>(o)->scratchObject));
  } else if (msg == MSG_FRONT_DRAW) {
    records_draw(g);
  }
}
GAME_BODY_AT_WORD(Records_ScreenMain, g_ObjClassTable[kScreenRecordsMain].at(&ObjClassRecord::handler).addr());

GAME_BODY(Records_NetScreenHandler, void, ObjectP o, u8 msg, u32) {
  if (msg == MSG_CREATE) {
    Records_OpenNetWindows(g, o);
  } else if (msg == MSG_UPDATE) {
    if (Input_IsBackPressed(g, 1) != 0) {
      // The windows are told to close before the screen change is requested.
      Records_CloseNetWindows(g, o);
      Nav_Request(g, g_Nav.addr, kRecordsBackScreen, NavRequestP{});
    }
  } else if (msg == MSG_FRONT_DRAW) {
    Gfx_BeginObject(g, g_Gfx.ptr(), kRecordsDepth);
    MsgText_Draw(g);
    Menu_ShowMesString(g, Ptr<const char>(k_RecordsMessageFile.addr), kRecordsNoRoute, 1);
    Gfx_EndObject(g, g_Gfx.ptr());
    // Called after Gfx_EndObject because the emblem opens and closes a draw object of its own.
    Records_DrawRankEmblem(g, o);
  }
}
GAME_BODY_AT_WORD(Records_NetScreenHandler, g_ObjClassTable[kScreenRecordsNet].at(&ObjClassRecord::handler).addr());

GAME_BODY(Records_OpenNetWindows, void, ObjectP o) {
  const RecordsNetWorkP w = object_work<RecordsNetWork>(o);
  for (s32 i = 0; i < 4; ++i) {
    const ObjectP window = Menu_OpenChild(g, o, kRecordsNetWindowFirst + i, -1, -1, 0, 0, 0);
    if (!window) continue;
    // The handle must be stored before the fill runs: the fill functions receive only the screen
    // object and find their window through its work.
    w->windows[i] = records_handle(g, window);
    switch (i) {
      case 0: Records_FillNetSummary(g, o); break;
      case 1: Records_FillNetRatios(g, o); break;
      case 2: Records_FillStatsWindow(g, o); break;
      default: Records_FillNetRank(g, o); break;
    }
  }
}

GAME_BODY(Records_CloseNetWindows, void, ObjectP o) {
  for (s32 i = 0; i < 4; ++i) {
    const ObjectP window = records_net_window(g, o, i);
    // Windows that never opened or are already gone give no object and are skipped.
    if (window) Obj_Send(g, o, window, MSG_CLOSE, 0);
  }
}

GAME_BODY(Records_FillNetSummary, void, ObjectP o) {
  const Ptr<MpProgress> mp = mp_progress();
  const u32 t = mp->play_seconds;
  // Two texts of 12 bytes lie next to each other in one global buffer, the time first. snprintf
  // cuts a longer text so that it cannot run into its neighbour.
  const Ptr<char> time(g_RecordsNetText.addr), collection(g_RecordsNetText.addr + kRecordsNetTextBytes);
  libc::snprintf(g, time, kRecordsNetTextBytes, Ptr<const char>(k_RecordsClockFormat.addr), t / 3600, t / 60 % 60,
                 t % 60);
  const s32 n = Records_PopCount(g, mp->unlock_bits7016);
  // Integer division rounds down: 5 of 18 is 500 / 18 = 27, shown as "5 (27%)".
  libc::snprintf(g, collection, kRecordsNetTextBytes, Ptr<const char>(k_RecordsCountFormat.addr), n, n * 100 / 18);
  u64 air_sum = 0, other_sum = 0, lost_sum = 0;
  for (s32 a = 0; a < kConfigAircraft; ++a) {
    air_sum += mp->aircraft[a].air_kills;
    other_sum += mp->aircraft[a].other_kills;
    lost_sum += mp->aircraft[a].losses;
  }
  const s32 air = records_cap(air_sum, kRecordsCap), other = records_cap(other_sum, kRecordsCap),
            lost = records_cap(lost_sum, kRecordsCap);
  // Both parts are already capped at 99999, so their sum cannot overflow; it is capped again to
  // fit the same display limit.
  const s32 kills = records_min(air + other, kRecordsCap);
  const ObjectP window = records_net_window(g, o, 0);
  if (!window) return;
  records_label_text(g, window, 1, time.addr());
  records_label_text(g, window, 3, collection.addr());
  // Pairs of item and value. These labels carry the number itself under the number flag and need
  // no text buffer, unlike the time and collection texts.
  const s32 numbers[4][2] = {{6, kills}, {8, air}, {10, other}, {12, lost}};
  for (const auto& [item, value] : numbers) {
    Menu_ItemSetFlags(g, window, kRecordsLabelNumber, item);
    Menu_ItemSetLabel(g, window, value, item);
  }
}

GAME_BODY(Records_FillNetRatios, void, ObjectP o) {
  const Ptr<MpProgress> mp = mp_progress();
  const u32 launched = g_Config->mp_totals[0], hit = g_Config->mp_totals[1];
  const u32 aimed = g_Config->mp_totals[2], evaded = g_Config->mp_totals[3];
  // Without launches the ratio stays 0, which also avoids dividing by zero.
  f32 a = launched >= 1 ? static_cast<f32>(hit) * kRecordsPercentScale / static_cast<f32>(launched) : 0.0f;
  if (a > kRecordsPercentScale) a = kRecordsPercentScale;
  f32 b = kRecordsPercentScale;
  // With nothing counted the value stays at the full scale; 40 aimed and 10 evaded give three
  // quarters of it.
  if (aimed >= 1)
    b = kRecordsPercentScale * static_cast<f32>(static_cast<s32>(aimed - evaded)) / static_cast<f32>(aimed);
  if (b > kRecordsPercentScale) b = kRecordsPercentScale;
  s32 favourite = kRecordsFavouriteDefault, best = 0;
  for (s32 i = 0; i < kConfigAircraft; ++i) {
    const s32 v = static_cast<s32>(mp->aircraft[i].sorties);
    if (v > best) {
      best = v;
      favourite = i;
    }
  }
  const ObjectP window = records_net_window(g, o, 1);
  if (!window) return;
  // The ratios are passed to the items as float bits, where the campaign screen formats them into
  // texts.
  Menu_ItemSetFlags(g, window, kRecordsValueFloat, 0);
  Menu_ItemSetValue(g, window, std::bit_cast<u32>(a), 0);
  Menu_ItemSetFlags(g, window, kRecordsValueFloat, 1);
  Menu_ItemSetValue(g, window, std::bit_cast<u32>(b), 1);
  Menu_ItemSetLabel(g, window, kRecordsAircraftNames + favourite, 3);
}

GAME_BODY(Records_FillStatsWindow, void, ObjectP o) {
  const Ptr<MpProgress> mp = mp_progress();
  // The overall row adds the stored modes one by one, so modes 0 and 1 both count although they
  // share a row below.
  u64 x = 0, y = 0, z = 0;
  for (s32 i = 0; i < kRecordsStatRows; ++i) {
    x += mp->modes[i].wins;
    y += mp->modes[i].losses;
    z += mp->modes[i].draws;
  }
  records_stat_row(0, x, y, z);
  // Row 1 combines modes 0 and 1; from row 2 on, a row shows the mode of the same number. The
  // casts widen before adding so that large counters do not wrap.
  const MpModeRecord first = mp->modes[0], second = mp->modes[1];
  records_stat_row(1, static_cast<u64>(first.wins) + second.wins, static_cast<u64>(first.losses) + second.losses,
                   static_cast<u64>(first.draws) + second.draws);
  for (s32 r = 2; r < kRecordsStatRows; ++r)
    records_stat_row(r, mp->modes[r].wins, mp->modes[r].losses, mp->modes[r].draws);
  const Ptr<ValueColumn> header = g_RecordsStatColumns[0];
  // The positions repeat those in records_stat_row: 171 stands over the total, and 110, 54 and 0
  // over the three percentages. A change to one list needs the same change in the other.
  const ValueColumn titles[kRecordsHeaderColumns] = {{kRecordsColumnMessage, 171, 1114},
                                                     {kRecordsColumnMessage, 110, 1115},
                                                     {kRecordsColumnMessage, 54, 1116},
                                                     {kRecordsColumnMessage, 0, 1117}};
  for (s32 i = 0; i < kRecordsHeaderColumns; ++i) header[i] = titles[i];
  const ObjectP window = records_net_window(g, o, 2);
  if (!window) return;
  // Item 0 takes the header and item 1 the overall row. The later rows go to item 2 + r, so row 1
  // lands on item 3 and item 2 gets no columns.
  records_set_columns(g, window, 0, kRecordsHeaderColumns, header);
  records_set_columns(g, window, 1, kRecordsStatColumns, g_RecordsStatColumns[kRecordsHeaderColumns]);
  for (s32 r = 1; r < kRecordsStatRows; ++r)
    records_set_columns(g, window, 2 + r, kRecordsStatColumns,
                        g_RecordsStatColumns[kRecordsHeaderColumns + r * kRecordsStatColumns]);
}

GAME_BODY(Records_FillNetRank, void, ObjectP o) {
  // The sheet and texture are looked up here once; Records_DrawRankEmblem uses them in each frame
  // and depends on this having run.
  ResTable_Bind(g, g_RecordsNetSheet.ptr(), Res_GetById(g, kRecordsEmblemSheet));
  *g_RecordsEmblemTexture = static_cast<s16>(Res_GetById(g, kRecordsEmblemTextureId));
  const ObjectP window = records_net_window(g, o, 3);
  if (!window) return;
  // A rank past the top (save data) counts as the top rank.
  const s32 rank = records_rank(g);
  Menu_ItemClearFlags(g, window, kRecordsValueKinds, 0);
  // The rank names are consecutive messages, so rank 3 uses 1144 + 3 = 1147.
  Menu_ItemSetLabel(g, window, kRecordsRankNames + rank, 1);
  Menu_ItemClearFlags(g, window, kRecordsValueKinds, 2);
  // A positive threshold is shown beside the points, as in "1500 / 2000"; with zero or less there
  // is no goal to show and the points stand alone.
  const s32 threshold = Rank_GetThreshold(g, static_cast<u8>(rank));
  const s32 points = static_cast<s32>(mp_progress()->rank_points);
  const Ptr<char> text(g_RecordsRankPoints.addr);
  if (threshold > 0)
    libc::snprintf(g, text, g_RecordsRankPoints.size(), Ptr<const char>(k_RecordsNetRankFormat.addr), points,
                   threshold);
  else
    libc::snprintf(g, text, g_RecordsRankPoints.size(), Ptr<const char>(k_RecordsPointsFormat.addr), points);
  records_label_text(g, window, 3, text.addr());
}

GAME_BODY(Records_DrawRankEmblem, void, ObjectP o) {
  const ObjectP window = records_net_window(g, o, 3);
  if (!window) return;
  const s8 result = Menu_GetResult(g, window);
  // The emblem is drawn only while the rank window reports a result from 2 to 5, so it is absent
  // at any other value.
  if (result < 2 || result > 5) return;
  Gfx_BeginObject(g, g_Gfx.ptr(), kRecordsDepth);
  // Texture, vertex type, material and colour are set before the sprite call, which draws with the
  // state then in force.
  Gfx_BindTexture(g, g_Gfx.ptr(), *g_RecordsEmblemTexture, 0);
  GeList_PutWord(g, ge_current_list(), kRecordsEmblemVtype);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  GeList_SetColor(g, ge_current_list(), kRecordsEmblemColour);
  Text_SpriteDraw(g, g_RecordsNetSheet.ptr(), records_rank(g), kRecordsEmblemX, kRecordsEmblemY, -1,
                  kRecordsEmblemScale, 0);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// Keeps no state and opens no windows, so creation and destruction need no handling.
GAME_BODY(Records_TextHandler, void, ObjectP, u8 msg, u32) {
  if (msg == MSG_UPDATE) {
    if (Input_IsBackPressed(g, 1) != 0) Nav_Request(g, g_Nav.addr, kRecordsBackScreen, NavRequestP{});
  } else if (msg == MSG_FRONT_DRAW) {
    Gfx_BeginObject(g, g_Gfx.ptr(), kRecordsDepth);
    Draw_TextAscii(g, g_Gfx.ptr(), Ptr<const char>(k_RecordsScreenText.addr), Vec4CP{}, kRecordsTextX, kRecordsTextY,
                   kRecordsTextSize, kRecordsTextSize);
    Gfx_EndObject(g, g_Gfx.ptr());
  }
}
GAME_BODY_AT_WORD(Records_TextHandler, g_ObjClassTable[kScreenRecordsText].at(&ObjClassRecord::handler).addr());

GAME_BODY(Records_PopCount, s32, u32 word) { return std::popcount(word); }

GAME_BODY(Records_StaticInit, void, s32 initialise, s32 priority) {
  // Other argument pairs do nothing. The sheet view is initialised here, before
  // Records_FillNetRank binds it to a resource.
  if (initialise == 1 && priority == 0xFFFF) ResTable_Init(g, g_RecordsNetSheet.ptr());
}
GAME_BODY(Records_StaticInitEntry, void) { Records_StaticInit(g, 1, 0xFFFF); }
