// Overlay windows inside the game's window at every size: a window opens where and as large
// as it asks, moved and shrunk so that it lies within a margin of the display's edges (at
// window scale 1 the display is only 480 x 272), and a window that the display no longer holds
// (the game's window was made smaller) is moved back inside. Dear ImGui's own windows keep the
// place and size the player gives them.
#pragma once
#include <imgui.h>

#include <algorithm>

#include "runtime/core/types.h"

struct UiWindowRect {
  f32 x, y, w, h;
};

inline constexpr f32 kUiWindowMargin = 8.0f;

// The rectangle `wanted` moved and shrunk into a display of width x height, a margin from its
// edges (a display smaller than two margins gives the whole display).
inline UiWindowRect ui_fit_window(f32 width, f32 height, UiWindowRect wanted) {
  const f32 m_x = width > 2 * kUiWindowMargin ? kUiWindowMargin : 0.0f;
  const f32 m_y = height > 2 * kUiWindowMargin ? kUiWindowMargin : 0.0f;
  const f32 w = std::clamp(wanted.w, 0.0f, std::max(width - 2 * m_x, 0.0f));
  const f32 h = std::clamp(wanted.h, 0.0f, std::max(height - 2 * m_y, 0.0f));
  const f32 x = std::clamp(wanted.x, m_x, std::max(width - m_x - w, m_x));
  const f32 y = std::clamp(wanted.y, m_y, std::max(height - m_y - h, m_y));
  return {x, y, w, h};
}

// Before Begin: the window's first place and size, `wanted` fitted into the display, and its
// size never larger than the display holds.
inline void ui_next_window(UiWindowRect wanted) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const UiWindowRect r = ui_fit_window(display.x, display.y, wanted);
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(r.w, r.h), ImGuiCond_FirstUseEver);
  const UiWindowRect most = ui_fit_window(display.x, display.y, {0, 0, display.x, display.y});
  ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(std::max(most.w, 1.0f), std::max(most.h, 1.0f)));
}

// Between Begin and End: the current window moved back inside the display when part of it
// lies outside.
inline void ui_keep_window_inside() {
  const ImVec2 display = ImGui::GetIO().DisplaySize, pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  const UiWindowRect r = ui_fit_window(display.x, display.y, {pos.x, pos.y, size.x, size.y});
  if (r.x != pos.x || r.y != pos.y) ImGui::SetWindowPos(ImVec2(r.x, r.y));
}
