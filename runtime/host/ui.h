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

// ---- services of the layers above ----------------------------------------------------------
// What the overlay shows of the GE, the display, the texture pack and the parameter-table
// editor lives in layers above the host; the program installs these at start-up. A null entry
// reads as zero, an empty text or "not there".
struct UiServices {
  u32 (*game_frames)();  // frames the game has shown
  u32 (*prim_count)();   // GE primitives drawn
  void (*texture_pack_status)(char* out, int size);
  int (*rain_active)();   // the game draws rain now
  void (*editor_draw)();  // the parameter-table editor (F6)
  void (*editor_toggle)();
  int (*editor_visible)();
};
// Copies the record (null clears it).
void ui_set_services(const UiServices* services);
const UiServices& ui_services();
// ---- the keyboard prompt ------------------------------------------------------------------
// 1 while the overlay can draw: the game's text prompts then appear as its modal window.
bool ui_prompt_available();
// Asks for one line of text in a modal over the game: `frame` polls the input and presents one
// frame with the overlay (0 when the window is closing, which cancels). On confirmation *out
// holds the edited line, at most capacity - 1 UTF-16 units. false when cancelled.
bool ui_prompt(const std::u16string& question, const std::u16string& initial, std::u16string* out, u32 capacity,
               int (*frame)());

// The parameter-table editor's toggle (F6) and visibility, through the services.
void ui_editor_toggle();
int ui_editor_visible();
