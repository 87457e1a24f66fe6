// The aircraft records panels: the two derived tables and the column and mastery panels.
#include <array>
#include <bit>
#include <climits>
#include <utility>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/unlock_tables.h"
#include "game/frontend/front_records.h"
#include "game/frontend/records/records.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"

// Builds one table row per aircraft from the saved counters and shows the current aircraft's row
// in a column panel, joined by a mastery panel on the campaign screen. A Show call opens the
// panels that have no live object, fills the table for its screen and then copies one row into the
// column entries and text buffers. The panel items are given the addresses of those shared
// buffers, so a later change of aircraft rewrites only the buffers. Both screens share one table,
// which must therefore be filled for the current screen before its Update runs.
PROVISIONAL_STRING(k_RecordsMasteryFormat, "%d%%");
PROVISIONAL_STRING(k_RecordsRankFormat, "%d/%d");

namespace {

constexpr s32 kWindowColumnsA = 142, kWindowColumnsB = 143, kWindowMastery = 160;
constexpr s32 kColumnItems[4] = {0, 1, 4, 5};
constexpr u16 kColumnFloat = 0x7001, kColumnNumber = 0x2001, kColumnText = 0x1001;
constexpr s16 kColumnX = 43;
// The Kinds masks span a whole group of flag bits: 0x700000 includes the columns bit 0x400000, and
// 0x30000 includes the text bit 0x20000.
constexpr u32 kValueColumns = 0x400000, kValueKinds = 0x700000, kLabelKinds = 0x30000, kLabelText = 0x20000;
constexpr u32 kCounterCap = 99999;
constexpr u16 kOwned = 0x2;
// Byte offsets into g_Config and record sizes: the campaign record of aircraft 2 starts at 5124 +
// 2 * 24 = 5172.
constexpr u32 kProgress = 5124, kProgressBytes = 24, kNetRecords = 6212, kNetRecordBytes = 16;

using RowP = Ptr<AircraftRecordRow>;
ConfigP config() { return g_Config.ptr(); }
// k must lie within the table; the functions that take k from outside test or replace it with
// records_panels_in_table first.
RowP row(s32 k) { return g_RecordsTable[k]; }
bool owned(Game g, s32 k) { return Config_TestUnlock(g, config(), k, kOwned) != 0; }
ObjectP object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
s32 screen(Game g) { return Nav_GetScreen(g, g_Nav.addr); }
// Compared while still unsigned, so a huge counter cannot turn negative: 99999 stays, 100000 and
// above become 99999.
s32 clamp_counter(u32 v) { return static_cast<s32>(v >= kCounterCap + 1 ? kCounterCap : v); }
bool records_panels_in_table(s32 k) { return k >= 0 && k < kRecordsAircraft; }

// The counters of the table's four columns.
enum Column { kFirst, kSecond, kThird, kFourth };
s32 value(RowP r, Column c) {
  switch (c) {
    case kFirst: return r->first;
    case kSecond: return r->second;
    case kThird: return r->third;
    case kFourth: return r->fourth;
  }
  return 0;
}

// The owned aircraft ranked by a column: 1 plus the number of owned aircraft with a strictly
// larger value. The pass by the first column also gives the shares.
struct Share {
  f32 f, f2;
};
// Sorts the ids of all aircraft by the column, largest first, then numbers the owned ones in that
// order. Rows of aircraft not owned are skipped, so their rank and share are not written here.
void rank_by(Game g, Column c, s32 slot, const Share* share) {
  std::array<s32, kRecordsAircraft> order{};
  for (s32 i = 0; i < kRecordsAircraft; ++i) order[i] = i;
  // Moves an entry up only while its predecessor is strictly smaller: ties keep the lower id first.
  for (s32 i = 1; i < kRecordsAircraft; ++i)
    for (s32 j = i; j > 0 && value(row(order[j - 1]), c) < value(row(order[j]), c); --j)
      std::swap(order[j - 1], order[j]);
  // ties counts the owned aircraft that hold the current rank, and the next smaller value moves on
  // by that many: 50, 30, 30, 10 get ranks 1, 2, 2, 4.
  s32 rank = 1, ties = 0, previous = INT_MIN;
  for (s32 k : order) {
    if (!owned(g, k)) continue;
    const s32 v = value(row(k), c);
    if (v == previous) {
      ++ties;
    } else {
      rank += ties;
      ties = 1;
    }
    previous = v;
    row(k)->rank[slot] = static_cast<u8>(rank);
    if (share) row(k)->share = static_cast<f32>(v) * share->f * share->f2;
  }
}

// The share factors: f = F1 / S over the sum S of the first column (F1 when it is 0), and F2.
Share share_factors(f32 f1, f32 f2) {
  // Added unsigned because table B's counters are not clamped and a signed sum could overflow.
  // With F1 = 100 and a sum of 200, f is 0.5, so a counter of 50 gives a share of 25 at F2 = 1.
  u32 sum = 0;
  for (s32 k = 0; k < kRecordsAircraft; ++k) sum += static_cast<u32>(row(k)->first);
  const s32 s = static_cast<s32>(sum);
  return {s != 0 ? f1 / static_cast<f32>(s) : f1, f2};
}

void count_owned(Game g) {
  u8 n = 0;
  for (s32 k = 0; k < kRecordsAircraft; ++k) n = static_cast<u8>(n + (owned(g, k) ? 1 : 0));
  *g_RecordsOwnedCount = n;
}

// Opens a panel when its handle gives no object; whether it exists afterwards.
template <typename Setup>
bool ensure_panel(Game g, Ptr<u32> handle, ObjectP parent, s32 id, Setup setup) {
  // A live panel is not set up again; its items already point at the shared buffers.
  if (object(g, *handle)) return true;
  const ObjectP w = Menu_OpenChild(g, parent, id, -1, -1, 0, 0, 0);
  if (!w) return false;
  setup(w);
  *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), w);
  return true;
}

// The column panel: items 0, 1, 4 and 5 each two columns, a value then its rank text.
void set_up_columns(Game g, ObjectP w, s32 k, Column second_pair) {
  for (s32 i = 0; i < 4; ++i) {
    const Ptr<SubValueEntry> pair = g_RecordsColumns[i].begin();
    Menu_ItemSetFlags(g, w, kValueColumns, kColumnItems[i]);
    Menu_ItemSetValue2(g, w, pair.addr(), kColumnItems[i]);
    Menu_ItemSetValue(g, w, 2, kColumnItems[i]);
    const RowP r = row(k);
    // Items after the first show a counter: i = 2 takes kSecond and i = 3 takes kThird, while i =
    // 1 takes the column the caller names. column_values must keep this order.
    const Column c = i == 1 ? second_pair : static_cast<Column>(i - 1);
    // The entry's value is a plain u32, so the share is stored as its float bits and the column
    // kind tells the two apart.
    pair[0] = SubValueEntry{i == 0 ? kColumnFloat : kColumnNumber, kColumnX,
                            i == 0 ? std::bit_cast<u32>(r->share) : static_cast<u32>(value(r, c))};
    pair[1] = SubValueEntry{kColumnText, 0, g_RecordsRankText[i].addr()};
  }
}

void set_up_mastery(Game g, ObjectP w) {
  // The label kinds are cleared before the text bit is set, so that no other kind bit stays on
  // beside it.
  Menu_ItemClearFlags(g, w, kLabelKinds, 0);
  Menu_ItemSetFlags(g, w, kLabelText, 0);
  Menu_ItemSetLabel(g, w, static_cast<s32>(g_RecordsMasteryText.addr), 0);
  Menu_ItemClearFlags(g, w, kValueKinds, 0);
}

// Reads g_RecordsOwnedCount, so count_owned must have run; rank 3 of 12 owned gives "3/12".
void rank_text(Game g, s32 i, s32 rank) {
  libc::sprintf(g, g_RecordsRankText[i].begin(), k_RecordsRankFormat.ptr().begin(), rank,
                static_cast<s32>(*g_RecordsOwnedCount));
}
void column_values(f32 share, s32 a, s32 b, s32 c) {
  (*g_RecordsColumns)[0][0].value = std::bit_cast<u32>(share);
  (*g_RecordsColumns)[1][0].value = static_cast<u32>(a);
  (*g_RecordsColumns)[2][0].value = static_cast<u32>(b);
  (*g_RecordsColumns)[3][0].value = static_cast<u32>(c);
}

}  // namespace

GAME_BODY(Records_FillAircraftTableA, void) {
  count_owned(g);
  for (s32 k = 0; k < kRecordsAircraft; ++k) {
    const u32 at = kProgress + kProgressBytes * static_cast<u32>(k);
    row(k)->first = clamp_counter(config().load<u32>(at));
    row(k)->second = clamp_counter(config().load<u32>(at + 4));
    // The third counter is the sum of two neighbouring words of the record, clamped after adding.
    row(k)->third = clamp_counter(config().load<u32>(at + 8) + config().load<u32>(at + 12));
  }
  const Share share = share_factors(kRecordsShareA1, kRecordsShareA2);
  rank_by(g, kFirst, 0, &share);
  rank_by(g, kSecond, 2, nullptr);
  rank_by(g, kThird, 3, nullptr);
  // The fourth column holds the mastery percentage here. It is filled after the ranking because
  // table A does not rank by it, which leaves rank[1] unwritten.
  for (s32 k = 0; k < kRecordsAircraft; ++k)
    row(k)->fourth = mastery_percent(g, k, config().load<s32>(kProgress + kProgressBytes * static_cast<u32>(k) + 20));
}

GAME_BODY(Records_FillAircraftTableB, void) {
  count_owned(g);
  for (s32 k = 0; k < kRecordsAircraft; ++k) {
    const u32 at = kNetRecords + kNetRecordBytes * static_cast<u32>(k);
    row(k)->first = config().load<s32>(at);
    row(k)->second = config().load<s32>(at + 4);
    row(k)->third = config().load<s32>(at + 8);
    row(k)->fourth = config().load<s32>(at + 12);
  }
  const Share share = share_factors(kRecordsShareB1, kRecordsShareB2);
  rank_by(g, kFirst, 0, &share);
  rank_by(g, kSecond, 2, nullptr);
  rank_by(g, kThird, 3, nullptr);
  // Slot 1 belongs to the fourth counter, matching its place as the second item of the network
  // panel.
  rank_by(g, kFourth, 1, nullptr);
}

GAME_BODY(Records_UpdatePanelsA, s32, s32 k) {
  if (!records_panels_in_table(k)) return 1;  // an aircraft outside the table has no row
  const RowP r = row(k);
  // The format is game data: the text is cut to its 12 bytes, whatever the format makes of the value.
  libc::snprintf(g, g_RecordsMasteryText.ptr().begin(), g_RecordsMasteryText.size(),
                 k_RecordsMasteryFormat.ptr().begin(), r->fourth);
  // Item 1 shows the first counter itself, whose share is in item 0, so both use the rank of slot
  // 0.
  const u8 ranks[4] = {r->rank[0], r->rank[0], r->rank[2], r->rank[3]};
  for (s32 i = 0; i < 4; ++i) rank_text(g, i, ranks[i]);
  column_values(r->share, r->first, r->second, r->third);
  return 1;
}

GAME_BODY(Records_UpdatePanelsB, s32, s32 k) {
  if (!records_panels_in_table(k)) return 1;
  const RowP r = row(k);
  for (s32 i = 0; i < 4; ++i) rank_text(g, i, r->rank[i]);
  // The fourth counter goes into the second item, in line with the kFourth passed to
  // set_up_columns.
  column_values(r->share, r->fourth, r->second, r->third);
  return 1;
}

GAME_BODY(Records_ShowAircraftA, u32, ObjectP parent, s32 k) {
  // Only the set-up falls back to row 0 for an aircraft outside the table; the update below still
  // gets k and leaves the texts alone.
  const s32 shown = records_panels_in_table(k) ? k : 0;
  if (!ensure_panel(g, g_RecordsPanel.ptr(), parent, kWindowColumnsA,
                    [&](ObjectP w) { set_up_columns(g, w, shown, kFirst); }))
    return 0;
  // If this panel fails to open, the column panel stays, and the next call finds it alive and
  // tries only this one again.
  if (!ensure_panel(g, g_RecordsMasteryPanel.ptr(), parent, kWindowMastery, [&](ObjectP w) { set_up_mastery(g, w); }))
    return 0;
  // The fill comes before the update, which copies the shares, ranks and owned count it produces.
  Records_FillAircraftTableA(g);
  return static_cast<u32>(Records_UpdatePanelsA(g, k));
}

GAME_BODY(Records_ShowAircraftB, u32, ObjectP parent, s32 k) {
  const s32 shown = records_panels_in_table(k) ? k : 0;
  if (!ensure_panel(g, g_RecordsPanel.ptr(), parent, kWindowColumnsB,
                    [&](ObjectP w) { set_up_columns(g, w, shown, kFourth); }))
    return 0;
  Records_FillAircraftTableB(g);
  return static_cast<u32>(Records_UpdatePanelsB(g, k));
}

GAME_BODY(Records_AircraftRowValue, u32, ObjectP parent, s32 k) {
  const s32 s = screen(g);
  if (s == kScreenAircraftRecords) return Records_ShowAircraftA(g, parent, k);
  if (s == kScreenNetAircraftRecords) return Records_ShowAircraftB(g, parent, k);
  return 0;
}

GAME_BODY(Records_OnAircraftChanged, void, s32 k) {
  const s32 s = screen(g);
  if (s == kScreenAircraftRecords) Records_UpdatePanelsA(g, k);
  if (s == kScreenNetAircraftRecords) Records_UpdatePanelsB(g, k);
}

GAME_BODY(Records_ClosePanels, void) {
  // On the network screen no mastery panel is opened; a handle that gives no object is skipped.
  for (const u32 handle : {*g_RecordsPanel, *g_RecordsMasteryPanel})
    if (const ObjectP o = object(g, handle)) Obj_Notify(g, g_ObjectTable.ptr(), o, MSG_CLOSE, 0);
}
