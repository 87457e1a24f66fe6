// The performance readout (F5): a small transparent box in the top-left corner with the game's
// and the display's frame rates, the frame time, the processor's and the device's names and
// utilisation, and with the GE counters setting the render size and the primitive count.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/shell/hardware_stats.h"
#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"

void ui_readout_window() {
  const UiState& s = ui_state();
  const f32 display_w = ImGui::GetIO().DisplaySize.x;
  const f32 max_w = std::clamp(display_w - 32.0f, 160.0f, 720.0f) + 16.0f;
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(160, 0), ImVec2(max_w, FLT_MAX));
  ImGui::SetNextWindowBgAlpha(0.35f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("readout", nullptr, flags)) {
    ImGui::Text("Game %.1f FPS | Display %.1f FPS | %.2f ms", s.game_fps, s.fps, s.frame_ms);
    const HardwareStats hw = hardware_stats_read();
    char cpu[16] = "N/A", gpu[16] = "N/A";
    if (hw.cpu_valid) std::snprintf(cpu, sizeof cpu, "%.0f%%", hw.cpu_usage);
    if (hw.gpu_valid) std::snprintf(gpu, sizeof gpu, "%.0f%%", hw.gpu_usage);
    ImGui::PushTextWrapPos(max_w - 16.0f);
    ImGui::Text("%s  %s", hw.cpu_name, cpu);
    ImGui::Text("%s  %s", hw.gpu_name, gpu);
    ImGui::PopTextWrapPos();
    if (g_gfx.show_stats) {
      ImGui::Text("%dx%d  x%d", 480 * g_gfx.res_scale, 272 * g_gfx.res_scale, g_gfx.res_scale);
      const u32 prims = g_ge_prim_count;
      ImGui::Text("prims %lu", static_cast<unsigned long>(prims));
    }
  }
  ImGui::End();
}
