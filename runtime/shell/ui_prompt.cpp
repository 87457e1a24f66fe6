// The on-screen keyboard's prompt while the overlay is up: a modal window with the question and
// an editable line. The game waits for the answer, so the prompt keeps polling events and
// presenting with the modal on top until the user confirms or cancels.
#include <imgui.h>

#include <cstring>
#include <string>

#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"

namespace {

void put_utf8(std::string& out, u32 c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8 for the edit line; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    u32 c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    put_utf8(out, c);
  }
  return out;
}

// UTF-8 back to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string to_utf16(const char* s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    u32 c = *p++;
    int extra = 0;
    if (c >= 0xF0 && c < 0xF8) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0 && c < 0xF0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0 && c < 0xE0) {
      c &= 0x1F;
      extra = 1;
    } else if (c >= 0x80) {
      c = 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = (c << 6) | (*p++ & 0x3Fu);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

struct Prompt {
  std::string question;
  char line[1024];
  int result;  // 0 open, 1 confirmed, -1 cancelled
  bool opened;
};
Prompt* s_prompt = nullptr;

}  // namespace

bool ui_prompt_available() { return ui_state().inited && ui_state().backend_up; }

void ui_prompt_draw() {
  if (!s_prompt) return;
  Prompt& p = *s_prompt;
  if (!p.opened) {
    ImGui::OpenPopup("Enter text");
    p.opened = true;
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (ImGui::BeginPopupModal("Enter text", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted(p.question.c_str());
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(360);
    if (ImGui::InputText("##line", p.line, sizeof p.line, ImGuiInputTextFlags_EnterReturnsTrue)) p.result = 1;
    if (ImGui::Button("OK", ImVec2(90, 0))) p.result = 1;
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(90, 0)) || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
      p.result = -1;
    if (p.result != 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  } else if (p.opened) {
    p.result = -1;  // closed some other way
  }
}

bool ui_prompt(const std::u16string& question, const std::u16string& initial, std::u16string* out, u32 capacity,
               int (*frame)()) {
  if (capacity < 2 || !frame) return false;
  Prompt p{};
  p.question = to_utf8(question);
  const std::string first = to_utf8(initial);
  std::strncpy(p.line, first.c_str(), sizeof p.line - 1);
  s_prompt = &p;
  while (p.result == 0)
    if (!frame()) p.result = -1;  // the window is closing
  s_prompt = nullptr;
  if (p.result != 1) return false;
  std::u16string text = to_utf16(p.line);
  if (text.size() > capacity - 1) text.resize(capacity - 1);
  if (out) *out = text;
  return true;
}
