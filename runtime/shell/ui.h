// The overlay: the settings window (F4), the performance readout (F5) and the parameter-table
// overlay (F6), drawn into the presenter's swapchain images on top of the game's picture.
// Presentation and input polling call these at fixed points of every frame.
#pragma once
#include <string>

#include "runtime/core/types.h"

union SDL_Event;
struct SDL_Window;

// What the overlay draws with: the presenter's window and Vulkan objects. The Vulkan handles
// are carried as pointers so that this header needs no Vulkan include.
struct UiInitInfo {
  SDL_Window* window;
  void* instance;         // VkInstance
  void* physical_device;  // VkPhysicalDevice
  void* device;           // VkDevice
  void* queue;            // VkQueue
  u32 queue_family;
};

// 1 when the overlay is up; a null record or window returns the current state.
int ui_init(const UiInitInfo* info);
// The swapchain was (re)made: format (a VkFormat), size and its images (VkImage[count]).
void ui_swapchain(u32 format, u32 width, u32 height, u32 count, void* const* images);
void ui_shutdown();
// 1 while the settings overlay is shown.
int ui_visible();
void ui_toggle();
void ui_toggle_readout();
// 1 when an open overlay took the event.
int ui_handle_event(const SDL_Event* event);
// Once per presented frame, after the input poll and before recording.
void ui_new_frame();
// Records the overlay pass on a VkCommandBuffer for swapchain image `index`; 1 when it did
// (the pass leaves the image ready to present).
int ui_render(void* command_buffer, u32 index);
// Externally measured frame time in milliseconds (replaced at the next statistics interval).
void ui_note_frame(f64 ms);
// ---- the keyboard prompt ------------------------------------------------------------------
// 1 while the overlay can draw: the game's text prompts then appear as its modal window.
bool ui_prompt_available();
// Asks for one line of text in a modal over the game: `frame` polls the input and presents one
// frame with the overlay (0 when the window is closing, which cancels). On confirmation *out
// holds the edited line, at most capacity - 1 UTF-16 units. false when cancelled.
bool ui_prompt(const std::u16string& question, const std::u16string& initial, std::u16string* out, u32 capacity,
               int (*frame)());
