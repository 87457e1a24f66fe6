// The overlay's state and drawing steps, shared by its files (ui_overlay.cpp: life, frame,
// routing, the cockpit water; ui_settings.cpp: the settings window; ui_readout.cpp: the
// performance readout; ui_prompt.cpp: the keyboard prompt) and by the overlay's tests. Not for
// other areas.
#pragma once
#include <vulkan/vulkan.h>

#include <string>

#include "runtime/core/types.h"
#include "runtime/shell/present_state.h"

struct SDL_Window;

struct UiState {
  bool inited = false;  // context and SDL backend are up
  SDL_Window* win = nullptr;
  VkInstance inst = VK_NULL_HANDLE;
  VkPhysicalDevice pdev = VK_NULL_HANDLE;
  VkDevice dev = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  u32 qfam = 0;
  u64 last_ticks = 0;  // start of the statistics interval, ms
  u32 fmt = 0;         // swapchain format of the render pass (VK_FORMAT_UNDEFINED: none)
  bool backend_up = false;
  VkImageView views[kPresentMaxImages] = {};
  VkFramebuffer fbs[kPresentMaxImages] = {};
  VkRenderPass pass = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  u32 n_img = 0;
  u32 width = 0, height = 0;
  bool visible = false;          // the settings window is open
  bool readout_changed = false;  // F5 toggled the readout since start
  s32 frames = 0;                // frames built in the interval
  f64 fps = 0, frame_ms = 0, game_fps = 0;
  u32 last_game_frames = 0;
  // The settings window.
  bool advanced = false;
  bool saved = false;
  u64 saved_until = 0;
  // Why the last save of the settings or the bindings failed (empty when it worked), and until
  // when the notice of a save that failed as the window closed stays over the game.
  std::string save_failure;
  u64 notice_until = 0;
  s32 input_src = 0;  // device class whose bindings are shown
};
UiState& ui_state();

// Milliseconds on the overlay's clock (SDL's; tests set their own, null restores it).
u64 ui_now_ms();
void ui_set_clock(u64 (*now_ms)());

// The error box shown when closing the settings window cannot save (SDL's message box; tests
// set their own, null restores it).
using UiMessageBoxFn = void (*)(const char* title, const char* text, SDL_Window* window);
void ui_set_message_box(UiMessageBoxFn fn);

// A Dear ImGui context as the overlay uses it: version checked, no settings file, the default
// font at 16 pixels, keyboard and gamepad navigation, the dark style with rounded corners.
bool ui_context_create();

// Saves the settings, then the bindings (after a failed settings save too when `always_bindings`);
// true when both were saved, else the state's save_failure says which file and why.
bool ui_save(bool always_bindings);
// The notice over the game after a save that failed as the window closed, while it lasts.
void ui_save_notice();

// Everything one overlay frame draws, between NewFrame and Render: the cockpit water, the
// settings window, the parameter-table editor and the readout.
void ui_draw_windows();
void ui_settings_window();
void ui_readout_window();
// The keyboard prompt's modal, while a prompt is asking.
void ui_prompt_draw();
// The cockpit water, when the game shows rain from the cockpit and no window is open.
void ui_cockpit_water();

// The picture area of the game on a W x H display by the aspect mode (the water is clipped to it).
struct UiRect {
  f32 x, y, w, h;
};
UiRect ui_picture_area(s32 aspect_mode, f32 width, f32 height);

// Whether an event of this SDL type is the overlay's alone while a window is open.
bool ui_event_claimed(u32 type, bool window_open);

// The settings window's help on the keys: the modern layout's from the keyboard bindings in
// force and the fixed menu keys, naming the key of every button a screen waits for (START
// among them); the mouse's from its bindings; and a line for each input bound to two actions.
std::string ui_keyboard_help(bool modern);
std::string ui_mouse_help();
std::string ui_duplicate_bindings(s32 device);

// Widgets of the settings window: a combo over labels for 0..count-1, and Game/Off/Force.
bool combo_int(const char* label, int* value, const char* const* labels, int count);
bool tristate(const char* label, int* value, const char* tooltip);
