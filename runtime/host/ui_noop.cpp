// The overlay's calls while there is no overlay: nothing shown, nothing drawn, no event taken.
#include "runtime/host/ui.h"

int ui_init(const UiInitInfo*) { return 0; }
void ui_swapchain(u32, u32, u32, u32, void* const*) {}
void ui_shutdown() {}
int ui_visible() { return 0; }
void ui_toggle() {}
void ui_toggle_readout() {}
int ui_handle_event(const SDL_Event*) { return 0; }
void ui_new_frame() {}
int ui_render(void*, u32) { return 0; }
void plane_ui_toggle() {}
int plane_ui_visible() { return 0; }
