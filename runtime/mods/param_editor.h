// The parameter-table editor: an overlay window (F6) in which a player or modder browses the
// game's loaded parameter tables, edits any field while the game runs, compares it with the
// stock value, reverts a row and saves a table as a mod. It is drawn with Dear ImGui inside the
// overlay frame, which reaches these three calls through its services record.
#pragma once
#include "runtime/core/types.h"

// Opens or closes the window (F6).
void plane_ui_toggle();
// 1 while the window is open; the overlay then keeps keyboard and mouse events from the game.
int plane_ui_visible();
// Draws the window inside the current ImGui frame; nothing while it is closed.
void plane_ui_draw();

// The editor's state, for the overlay's tests: it lives for the whole run and is never saved.
struct PlaneUiState {
  bool open = false;
  s32 tab = 0;       // selected table, an index into g_vlm_tables
  s32 row[16] = {};  // selected row of each table
  bool only_named = false;
  bool only_changed = false;
  bool follow_live = true;  // keep the aircraft table on the row of the aircraft in the air
  f32 speed = 0.05f;        // drag speed factor of float fields
  char mod_name[64] = "mytweaks";
  char saved_to[512] = "";  // path of the last save, or "save failed: " and why
  char filter[64] = "";     // filter of the text-list view
};
PlaneUiState& plane_ui_state();

// Drag speed of a float field holding `value` at speed factor `speed`: per pixel of mouse motion.
f32 plane_ui_float_speed(double value, f32 speed);
