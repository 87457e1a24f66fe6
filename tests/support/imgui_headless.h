// Dear ImGui without a window or a renderer: a context with its font atlas built, frames driven
// by hand, and the text each frame shows captured through ImGui's own log (to the clipboard,
// which the helper takes). Clicks are remote activations of an item by its id, as keyboard
// navigation would press it. Only functions of the library are used, never its internal
// records, whose layout the packaged build need not share with the headers.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

class HeadlessImGui {
 public:
  HeadlessImGui() {
    // The current context until this one ends (a test may make a second, a fresh start).
    prev_ = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1600, 1000);
    io.DeltaTime = 1.0f / 60.0f;
    io.SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    io.ClipboardUserData = &log_;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessImGui() {
    ImGui::DestroyContext(ctx_);
    ImGui::SetCurrentContext(prev_);
  }
  HeadlessImGui(const HeadlessImGui&) = delete;
  HeadlessImGui& operator=(const HeadlessImGui&) = delete;

  // One frame running draw; returns every text the frame rendered, in order.
  std::string frame(const std::function<void()>& draw) {
    log_.clear();
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    draw();
    ImGui::LogFinish();
    ImGui::Render();
    return log_;
  }

  // Presses the item `label` of the window `window` (at the window's top level, or under the
  // given ids of tab bars and tabs) on the next frame.
  static ImGuiID id_in(const char* window, std::initializer_list<const char*> path) {
    ImGuiID id = ImHashStr(window, 0, 0);
    for (const char* part : path) id = ImHashStr(part, 0, id);
    return id;
  }
  static void press(ImGuiID id) { ImGui::ActivateItem(id); }

  // The display the frames are drawn for, in pixels (1600 x 1000 unless set).
  static void display(float width, float height) { ImGui::GetIO().DisplaySize = ImVec2(width, height); }
  // The place and size (x, y, width, height) of the window `name`, which draw has begun in this
  // frame: called inside a frame's draw, after the window.
  static ImVec4 window_rect(const char* name) {
    ImGui::Begin(name);  // appends to the window already begun
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    return ImVec4(pos.x, pos.y, size.x, size.y);
  }

 private:
  ImGuiContext* prev_;
  ImGuiContext* ctx_;
  std::string log_;
};
