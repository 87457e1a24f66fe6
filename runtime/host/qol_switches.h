// The quality-of-life switches: five values the graphics settings hand over on every change
// (gfx_settings.cpp) and the quality-of-life controls of the game patches read. They live in
// this layer because the settings, which write them, may not call up into the layers above.
#pragma once
#include "runtime/core/types.h"

struct QolSwitches {
  s32 rstick_cam = 1;       // the right stick moves the camera
  s32 rstick_invert = 0;    // invert the vertical look
  s32 rstick_sens = 100;    // look sensitivity in percent
  s32 modern_controls = 1;  // modern shoulder layout (yaw on the shoulders, rudder axis)
  s32 r3_view = 1;          // R3 changes the view
};
static_assert(sizeof(QolSwitches) == 20);

extern QolSwitches g_qol;

// Applies SR_QOL_OFF: its presence (any value, the empty one included) is noted at the first
// call and kept for the run; while it is present every switch is 0 and the look sensitivity
// is 100. Called after every change of the graphics settings.
void qol_input_init();

// 1 once the game patches have hooked the game's rudder handlers for the modern shoulder layout
// (it sets this itself); until then yaw always reaches the shoulder buttons.
extern s32 g_qol_rudder_hooked;

// The PSP button mask with L (0x100) added while brake is held and R (0x200) while accelerate
// is held; yaw left and right add L and R too, except in the flight layout while the modern
// shoulder controls are on and the rudder hook is in place (yaw then acts as the rudder axis).
u32 qol_shoulder_buttons(u32 buttons, int yaw_left, int yaw_right, int brake, int accelerate, int flight_layout);
