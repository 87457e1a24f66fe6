// The services record of the overlay: what the layers above the host give it.
#include "runtime/host/ui.h"

namespace {
UiServices s_services{};
}  // namespace

void ui_set_services(const UiServices* services) { s_services = services ? *services : UiServices{}; }
const UiServices& ui_services() { return s_services; }

void ui_editor_toggle() {
  if (s_services.editor_toggle) s_services.editor_toggle();
}
int ui_editor_visible() { return s_services.editor_visible ? s_services.editor_visible() : 0; }
