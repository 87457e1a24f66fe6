// The parameter-table editor window. Every read and write goes through the parameter tables'
// operations, so the editor never touches guest memory itself: rows are bounded there, the
// live copy of the flying aircraft follows there, and a save goes through a temporary file.
#include "runtime/mods/param_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/host/ui_fit.h"
#include "runtime/mods/param_tables.h"

namespace {

// The window's whole state, kept between frames. Table values are not cached in it: widgets read
// the tables again each frame, so an edit, a revert or a change made by the game shows up by
// itself.
PlaneUiState s;

// Green, amber and grey colour the field names as kLegend explains, and the first two also colour
// the live status. Orange marks a stock value that the current one differs from.
const ImVec4 kGreen(0.55f, 0.85f, 0.55f, 1.0f);
const ImVec4 kAmber(0.9f, 0.8f, 0.45f, 1.0f);
const ImVec4 kGrey(0.6f, 0.6f, 0.65f, 1.0f);
const ImVec4 kOrange(1.0f, 0.65f, 0.3f, 1.0f);
const ImVec4 kNotModdable(1.0f, 0.6f, 0.4f, 1.0f);
const ImVec4 kCeiling(1.0f, 0.75f, 0.3f, 1.0f);

// Caps both the buttons and the check on s.tab, so a table past the sixteenth cannot be selected.
// s.row is indexed by the same number and needs an entry for each selectable table.
constexpr int kMaxTables = 16;
constexpr int kTextBytes = 64;

const char kLegend[] =
    "green  a reader was traced\n"
    "amber  inferred from which upgrade part modifies it\n"
    "grey   nothing known.\n"
    "       Change one and fly; that is how they get named.";

// Refers to the item drawn last, so it has to be called straight after the status text it
// explains.
void description_tooltip(const VlmTable* t) {
  if (ImGui::IsItemHovered() && t->description && t->description[0]) ImGui::SetTooltip("%s", t->description);
}

bool has_text(const char* p) { return p && p[0]; }

// The table list: one button per table, five to a line, the selected one drawn as pressed.
void table_buttons() {
  const int count = std::min<int>(static_cast<int>(g_vlm_table_count), kMaxTables);
  // 96 pixels wide, or as wide as the longest title needs ("Mission targets" did not fit), so
  // that no label is cut and the five a line stay a grid.
  float width = 96;
  // Every button gets the width of the widest title: with a padding of 4, a title of 100 pixels
  // makes them all 108 wide.
  for (int i = 0; i < count; ++i)
    width = std::max(width, ImGui::CalcTextSize(g_vlm_tables[i].title).x + 2 * ImGui::GetStyle().FramePadding.x);
  for (int i = 0; i < count; ++i) {
    const VlmTable* t = &g_vlm_tables[i];
    // Buttons 0, 5 and 10 start a new line; the others continue the current one.
    if (i % 5 != 0) ImGui::SameLine();
    ImGui::PushID(i);
    // Read once before the button, because a click changes s.tab between the push and the pop of
    // the colour. Testing s.tab again at the pop would leave the style stack unbalanced.
    const bool selected = i == s.tab;
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(t->title, ImVec2(width, 0))) s.tab = i;
    if (selected) ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", t->file);
    ImGui::PopID();
  }
}

// What an edit of the selected row reaches, and when.
void live_status(const VlmTable* t, s32 row) {
  switch (t->live_mode) {
    case TABLE_LIVE_REOPEN:
      ImGui::TextColored(kAmber, "LIVE on reopen -- close and reopen the menu to see it");
      description_tooltip(t);
      break;
    case TABLE_LIVE_IN_PLACE:
      ImGui::TextColored(kGreen, "LIVE in place");
      description_tooltip(t);
      break;
    case TABLE_LIVE_AIRCRAFT: {
      ImGui::Checkbox("follow the aircraft in the air", &s.follow_live);
      const s32 live_row = plane_live_row();
      // The order of these tests matters. The missing hook is tested before the negative row,
      // since otherwise such a build would be told that nothing has spawned yet.
      if (plane_live() != 0 && live_row == row) {
        ImGui::TextColored(kGreen, "LIVE at %08x -- edits take effect immediately", plane_live());
        description_tooltip(t);
      } else if (!hook_available()) {
        ImGui::TextColored(kNotModdable,
                           "Not a moddable build -- edits reach the table but not the aircraft in the air.");
      } else if (live_row < 0) {
        ImGui::TextUnformatted("Nothing spawned yet; edits apply on the next spawn.");
      } else {
        ImGui::TextDisabled("The aircraft in the air is row %d; edits here apply on its next spawn.", live_row);
      }
      // Shown in addition to the status above, whichever of its lines was chosen.
      if (row == 40 || row == 41)
        ImGui::TextColored(kCeiling,
                           "Row %d is not an aircraft: rows 40 and 41 are the ceiling and floor the parts pass "
                           "clamps against.",
                           row);
      break;
    }
    default: break;
  }
}

// The grid's height: what is left above the footer (separator, buttons, saved line).
float body_height() { return -(ImGui::GetFrameHeightWithSpacing() + ImGui::GetTextLineHeightWithSpacing() + 8.0f); }

// One field of the selected row. `f` is a descriptor of the table, or a stand-in for an
// undescribed float of the leading block (described false).
void draw_field(u8* ram, const VlmTable* t, s32 row, const TableField* f, bool has_descriptor) {
  const bool text = f->type == TF_TEXT;
  double value = 0, stock = 0;
  bool available = false, changed = false;
  char cur[kTextBytes] = "", stk[kTextBytes] = "";
  // Current and stock values are read before anything is drawn, because the "changed only" filter
  // needs the comparison.
  if (text) {
    table_get_str(ram, t, row, f, cur, sizeof cur);
    table_get_stock_str(t, row, f, stk, sizeof stk);
    changed = std::strcmp(cur, stk) != 0;
  } else {
    value = table_get(ram, t, row, f);
    stock = table_get_stock(t, row, f, &available);
    // Without a stock value the field counts as unchanged: "changed only" hides it and its stock
    // column shows a dash.
    changed = available && std::fabs(value - stock) > 1e-9;
  }
  const bool named = has_descriptor && has_text(f->name);
  // Both filters return before PushID and TableNextRow, so a hidden field leaves no empty row and
  // no unmatched ID.
  if (s.only_named && !named) return;
  if (s.only_changed && !changed) return;

  // The value widgets of all fields share the labels "##s" and "##v"; the offset is what tells
  // them apart.
  ImGui::PushID(static_cast<int>(f->offset));
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextDisabled("+%-3u", f->offset);

  ImGui::TableSetColumnIndex(1);
  const bool described = has_descriptor && has_text(f->description);
  // A missing description wins over the traced flag, so such a field is grey even if it is marked
  // as traced.
  const ImVec4 colour = !described ? kGrey : f->traced ? kGreen : kAmber;
  // A field without a name is labelled by position: a float at offset 12 reads "float 3", counting
  // in floats, while other types give the byte offset itself.
  if (named)
    ImGui::TextColored(colour, "%s", f->name);
  else if (f->type == TF_F32)
    ImGui::TextColored(colour, "float %u", f->offset / 4);
  else
    ImGui::TextColored(colour, "byte %u", f->offset);
  if (described && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s\n(%s)", f->description, f->traced ? "traced from a reader" : "inferred, not traced");

  ImGui::TableSetColumnIndex(2);
  ImGui::SetNextItemWidth(-FLT_MIN);
  if (text) {
    char buf[kTextBytes];
    std::memcpy(buf, cur, sizeof buf);
    // The edit size includes the terminator: a length of 16 allows 15 characters, and a length of
    // 100 is cut to 64. A length of 0 counts as 1, which keeps size - 1 from wrapping round.
    const size_t size = std::min<size_t>(std::max<u32>(f->length, 1), kTextBytes);
    buf[size - 1] = 0;
    // InputText returns true whenever the text changes, so each keystroke is written to the table
    // at once.
    if (ImGui::InputText("##s", buf, size)) table_set_str(ram, t, row, f, buf);
  } else if (f->type == TF_F32) {
    float v = static_cast<float>(value);
    // Equal minimum and maximum mean no limits to ImGui, so the drag is unbounded.
    if (ImGui::DragFloat("##v", &v, plane_ui_float_speed(value, s.speed), 0.0f, 0.0f, "%.5g"))
      table_set(ram, t, row, f, v);
  } else {
    // Every integer width fits in 64 bits, u32 included.
    long long v = static_cast<long long>(value);
    // A pixel of dragging is worth a quarter, so an integer moves by one about every four pixels.
    if (ImGui::DragScalar("##v", ImGuiDataType_S64, &v, 0.25f, nullptr, nullptr, "%lld"))
      table_set(ram, t, row, f, static_cast<double>(v));
  }

  ImGui::TableSetColumnIndex(3);
  // A scale of 0 means there is no conversion, and the column stays blank. Otherwise a stored 2
  // with a scale of 3.6 shows 7.2. This uses the value read at the top, so it follows an edit one
  // frame later.
  if (!text && f->scale != 0) ImGui::Text("%.4g %s", value * f->scale, f->unit ? f->unit : "");

  ImGui::TableSetColumnIndex(4);
  if (text) {
    if (changed)
      ImGui::TextColored(kOrange, "%s", stk);
    else
      ImGui::TextDisabled("%s", stk);
  } else if (!available) {
    ImGui::TextDisabled("-");
  } else if (changed) {
    ImGui::TextColored(kOrange, "%.6g", stock);
  } else {
    ImGui::TextDisabled("%.6g", stock);
  }
  ImGui::PopID();
}

// On false the table was not begun and the caller must not call EndTable; on true it must. The
// five columns are the ones draw_field addresses as 0 to 4.
bool begin_grid() {
  const ImGuiTableFlags flags =
      ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_Resizable;
  // A negative height tells ImGui to stop that far above the bottom of the window, which leaves
  // room for the footer.
  if (!ImGui::BeginTable("grid", 5, flags, ImVec2(0, body_height()))) return false;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("off", ImGuiTableColumnFlags_WidthFixed, 44);
  ImGui::TableSetupColumn("field", ImGuiTableColumnFlags_WidthStretch, 0.9f);
  ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 1.1f);
  ImGui::TableSetupColumn("real", ImGuiTableColumnFlags_WidthFixed, 96);
  ImGui::TableSetupColumn("stock", ImGuiTableColumnFlags_WidthFixed, 88);
  ImGui::TableHeadersRow();
  return true;
}

// A table whose rows are one text each: a filter and a list of every (matching) row.
void text_list(u8* ram, const VlmTable* t, u32 rows) {
  // Only the first field is shown, so a text-list table needs at least one descriptor.
  const TableField* f = &t->fields[0];
  ImGui::SetNextItemWidth(240);
  ImGui::InputTextWithHint("##filter", "filter", s.filter, sizeof s.filter);
  ImGui::SameLine();
  ImGui::Text("%d rows", static_cast<int>(rows));
  const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
  if (!ImGui::BeginTable("rows", 3, flags, ImVec2(0, body_height()))) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("row", ImGuiTableColumnFlags_WidthFixed, 52);
  ImGui::TableSetupColumn("text", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("stock", ImGuiTableColumnFlags_WidthFixed, 150);
  ImGui::TableHeadersRow();
  const size_t size = std::min<size_t>(std::max<u32>(f->length, 1), kTextBytes);
  auto draw_row = [&](s32 r, const char* cur) {
    char buf[kTextBytes], stk[kTextBytes];
    std::snprintf(buf, size, "%s", cur);
    table_get_stock_str(t, r, f, stk, sizeof stk);
    ImGui::PushID(r);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextDisabled("%d", r);
    ImGui::TableSetColumnIndex(1);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##s", buf, size)) table_set_str(ram, t, r, f, buf);
    ImGui::TableSetColumnIndex(2);
    // Compares the text read before the edit, so the colour follows a keystroke one frame later.
    if (std::strcmp(cur, stk) != 0)
      ImGui::TextColored(kOrange, "%s", stk);
    else
      ImGui::TextDisabled("%s", stk);
    ImGui::PopID();
  };
  char cur[kTextBytes];
  // With a filter every row has to be read, as only its text tells whether it is drawn. The match
  // is case-sensitive and may lie anywhere in the text.
  if (s.filter[0]) {
    for (s32 r = 0; r < static_cast<s32>(rows); ++r) {
      table_get_str(ram, t, r, f, cur, sizeof cur);
      if (std::strstr(cur, s.filter)) draw_row(r, cur);
    }
  } else {
    // Without a filter only the rows scrolled into view are read and drawn, which keeps a table of
    // thousands of rows cheap. The clipper relies on all rows having the same height.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows));
    while (clipper.Step())
      for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
        table_get_str(ram, t, r, f, cur, sizeof cur);
        draw_row(r, cur);
      }
  }
  ImGui::EndTable();
}

void body(u8* ram, const VlmTable* t, s32 row) {
  if (t->text_list) {
    // The row argument plays no part here: the list shows all rows, so it asks for their number
    // instead.
    u32 rows = 0;
    table_base(ram, t, &rows);
    text_list(ram, t, rows);
    return;
  }
  // With no leading float block, all descriptors go into one grid and no tabs are needed.
  if (t->float_bytes == 0) {
    if (begin_grid()) {
      for (u32 i = 0; i < t->field_count; ++i) draw_field(ram, t, row, &t->fields[i], true);
      ImGui::EndTable();
    }
    return;
  }
  if (!ImGui::BeginTabBar("parts")) return;
  char label[32];
  // ImGui takes the tab's identity from the part after "###" alone, so the tab stays the same one
  // when another table changes the count. A block of 420 bytes reads "105 floats".
  std::snprintf(label, sizeof label, "%u floats###floats", t->float_bytes / 4);
  if (ImGui::BeginTabItem(label)) {
    if (begin_grid()) {
      // Walks the block by offset, not by descriptor, so that floats nobody has described can be
      // seen and edited too.
      for (u32 off = 0; off < t->float_bytes; off += 4) {
        const TableField* f = table_field_at(t, off);
        if (f && f->type == TF_F32) {
          draw_field(ram, t, row, f, true);
        } else {
          // Its zero scale leaves the "real" column blank, and the false passed with it makes the
          // name grey and lets "named only" hide it.
          const TableField unnamed{off, TF_F32, "", "", 0, 0.0, "", 0};
          draw_field(ram, t, row, &unnamed, false);
        }
      }
      ImGui::EndTable();
    }
    ImGui::EndTabItem();
  }
  if (ImGui::BeginTabItem("Rest")) {
    if (begin_grid()) {
      // Starts where the float tab ends, so no field appears under both tabs.
      for (u32 i = 0; i < t->field_count; ++i)
        if (t->fields[i].offset >= t->float_bytes) draw_field(ram, t, row, &t->fields[i], true);
      ImGui::EndTable();
    }
    ImGui::EndTabItem();
  }
  ImGui::EndTabBar();
}

// Why the selected table shows no rows, in the words of what the registry holds.
void not_loaded_line(u8* ram, const VlmTable* t) {
  u32 count = 0;
  // Without guest memory the table counts as not registered and table_state is not called.
  switch (ram ? table_state(ram, t, &count) : TableLoad::kNotRegistered) {
    case TableLoad::kNotRegistered:
      ImGui::TextWrapped("%s is not registered yet. MAIN.bin arrives a few seconds into boot.", t->file);
      break;
    case TableLoad::kNotLoaded:
      ImGui::TextWrapped("%s is registered, but the game has not loaded its file yet.", t->file);
      break;
    case TableLoad::kRowCount:
      ImGui::TextWrapped("%s is loaded, but its file says it has %u rows: a table has 1 to 4096.", t->file, count);
      break;
    case TableLoad::kTooShort:
    case TableLoad::kLoaded:
      ImGui::TextWrapped("%s is loaded, but its file is too short for one row of %u bytes.", t->file, t->row_size);
      break;
  }
}

void window_contents() {
  table_buttons();
  // Checked after the buttons, since a click may just have changed s.tab, and before it is used as
  // an index. Code holding plane_ui_state's reference can change it as well.
  if (s.tab < 0 || s.tab >= static_cast<s32>(std::min<u32>(g_vlm_table_count, kMaxTables))) s.tab = 0;
  const VlmTable* t = &g_vlm_tables[s.tab];
  u8* ram = g_ram;
  u32 rows = 0;
  const u32 base = ram ? table_base(ram, t, &rows) : 0;
  if (base == 0 || rows == 0) {
    not_loaded_line(ram, t);
    return;
  }
  // A reference, so each table remembers its own row. A remembered row 50 in a table that now has
  // 42 rows becomes 41.
  s32& row = s.row[s.tab];
  if (row >= static_cast<s32>(rows)) row = static_cast<s32>(rows) - 1;
  if (row < 0) row = 0;
  const s32 live_row = plane_live_row();
  // Applied every frame: while an aircraft is live and the box is ticked, a row picked with the
  // slider is replaced on the next frame. A live row beyond this table's rows is ignored.
  if (t->live_mode == TABLE_LIVE_AIRCRAFT && s.follow_live && live_row >= 0 && live_row < static_cast<s32>(rows))
    row = live_row;

  if (!t->text_list) {
    ImGui::SetNextItemWidth(170);
    ImGui::SliderInt("row", &row, 0, static_cast<int>(rows) - 1, "%d");
    ImGui::SameLine();
  }
  ImGui::TextDisabled("%s  %d rows x %u bytes at %08x", t->file, static_cast<int>(rows), t->row_size, base);
  live_status(t, row);

  ImGui::Separator();
  // The two filters and the drag speed act on draw_field's grids; a text list uses none of them.
  ImGui::Checkbox("named only", &s.only_named);
  ImGui::SameLine();
  ImGui::Checkbox("changed only", &s.only_changed);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(120);
  ImGui::SliderFloat("drag speed", &s.speed, 0.005f, 0.5f, "%.3f");
  ImGui::SameLine();
  ImGui::TextDisabled("(?)");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kLegend);

  body(ram, t, row);

  ImGui::Separator();
  if (ImGui::Button("Revert this row")) table_revert_row(ram, t, row);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(150);
  ImGui::InputText("mod", s.mod_name, sizeof s.mod_name);
  ImGui::SameLine();
  if (ImGui::Button("Save this table as a mod")) {
    // The path written, or why nothing was.
    char result[sizeof s.saved_to - 16];
    // A result of 0 means saved, with the path in result; otherwise result holds the reason, which
    // may be empty.
    if (table_save_mod(ram, t, s.mod_name, result, static_cast<int>(sizeof result)) == 0) {
      std::snprintf(s.saved_to, sizeof s.saved_to, "%s", result);
    } else {
      // The prefix "save failed: " takes 13 characters and result is 16 bytes shorter than
      // saved_to, so the whole message fits with its terminator.
      std::snprintf(s.saved_to, sizeof s.saved_to, "save failed%s%s", result[0] ? ": " : "", result);
    }
  }
  // The last outcome stays here after another table is selected, until the next save replaces it.
  ImGui::TextDisabled("%s", s.saved_to[0] ? s.saved_to : "writes the whole table as a drop-in replacement");
}

}  // namespace

// Hands out the live state, not a copy; changes take effect the next time the window is drawn.
PlaneUiState& plane_ui_state() { return s; }

// The drag step grows with the value's size: at speed 0.05, a value of 250 moves by 0.25 a pixel.
// Sizes below 1 count as 1, so a zero still moves, by 0.001 a pixel.
f32 plane_ui_float_speed(double value, f32 speed) {
  return static_cast<f32>(std::max(std::fabs(value), 1.0) * speed * 0.02);
}

void plane_ui_toggle() { s.open = !s.open; }

int plane_ui_visible() { return s.open ? 1 : 0; }

// Draws nothing while closed, but the selection, filters and save message are kept for the next
// opening.
void plane_ui_draw() {
  if (!s.open) return;
  // Beside the settings window where the display has room, inside the display always.
  ui_next_window({600, 40, 700, 580});
  if (ImGui::Begin("Parameter tables  (F6 closes)", nullptr, ImGuiWindowFlags_NoCollapse)) {
    ui_keep_window_inside();
    window_contents();
  }
  // Needed even when Begin returns false, unlike EndTable and EndTabBar, which are called only
  // after a successful begin.
  ImGui::End();
}
