// The quality-of-life controls: a right-stick free look, the modern flight layout (shoulders
// yaw through an analog rudder, triggers brake and accelerate) and a view change on R3, made by
// wrapping game functions. The switches (g_qol) and the folding of the host inputs into PSP
// buttons live with the host input (runtime/host/qol_switches.h).
#pragma once
#include "runtime/core/recomp.h"

// Start-up, after the 60 FPS hooks: the hook on the game's yaw axis that the modern layout
// needs. Without it the yaw inputs keep acting as the PSP shoulder buttons.
void qol_input_install(u8* ram);

// The modern-controls switch is on and the yaw-axis hook is in place.
bool qol_modern_controls_active();

// The function look-up's first door: for the camera handler, the two rudder actions, brake and
// accelerate it keeps `current` (the function-table entry, perhaps a 60 FPS wrapper) and
// returns its own wrapper; null for every other address.
RecompFn qol_override(u32 addr, RecompFn current);

// The wrappers.
void ov_yaw_axis(GuestContext* ctx, u8* ram);  // Aircraft_YawAxis: the analog rudder
void ov_rudder_l(GuestContext* ctx, u8* ram);  // Ctrl_RudderLeft
void ov_rudder_r(GuestContext* ctx, u8* ram);  // Ctrl_RudderRight
void ov_yaw_l(GuestContext* ctx, u8* ram);     // Ctrl_Brake: then the view change on R3
void ov_yaw_r(GuestContext* ctx, u8* ram);     // Ctrl_Accelerate: likewise
void ov_camera(GuestContext* ctx, u8* ram);    // Camera_Handler: the right-stick look

// The wrappers read host input (the auxiliary bits, the rudder and the right stick) from the
// pad as the controller service reads it (ctrl_pad, runtime/host/ctrl.h): the one way host
// input reaches the game, which a test feeds through ctrl_set_pad_source.

// Back to the state before qol_input_install, hooks aside (tests).
void qol_input_reset();
