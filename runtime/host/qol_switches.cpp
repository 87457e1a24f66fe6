#include "runtime/host/qol_switches.h"

#include <cstdlib>

QolSwitches g_qol;

void qol_input_init() {
  static int s_off = -1;  // -1 not yet read, 1 SR_QOL_OFF present, 0 absent
  if (s_off < 0) s_off = std::getenv("SR_QOL_OFF") != nullptr ? 1 : 0;
  if (s_off == 1) {
    g_qol = QolSwitches{0, 0, 0, 0, 0};
    g_qol.rstick_sens = 100;
  }
}
