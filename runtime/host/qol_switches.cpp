/*
 * Holds the shared control switches, forces them off when the run is started that way, and folds
 * yaw, brake and accelerate into the L and R bits.
 */
#include "runtime/host/qol_switches.h"

#include <cstdlib>
#include <cstring>

#include "runtime/platform/switches.h"

QolSwitches g_qol;
s32 g_qol_rudder_hooked = 0;

void qol_input_init() {
  static int s_off = -1;  // -1 not yet read, 1 SR_QOL_OFF present, 0 absent
  if (s_off < 0) s_off = switch_value(Switch::SR_QOL_OFF) != nullptr ? 1 : 0;
  if (s_off == 1) {
    // The zeros must be spelled out: an empty QolSwitches{} would take the member defaults and
    // turn the camera stick back on.
    g_qol = QolSwitches{0, 0, 0, 0, 0};
    g_qol.rstick_sens = 100;
  }
}

u32 qol_shoulder_buttons(u32 buttons, int yaw_left, int yaw_right, int brake, int accelerate, int flight_layout) {
  if (brake) buttons |= 0x100;
  if (accelerate) buttons |= 0x200;
  const bool rudder_only = flight_layout && g_qol.modern_controls && g_qol_rudder_hooked;
  if (!rudder_only) {
    if (yaw_left) buttons |= 0x100;
    if (yaw_right) buttons |= 0x200;
  }
  return buttons;
}
