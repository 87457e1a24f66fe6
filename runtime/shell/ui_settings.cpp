// The settings window (F4): every widget edits a field of g_gfx and announces the change with
// gfx_settings_touch(), so the rest of the program sees it at once. Key bindings are shown,
// captured, cleared and reset through the bindings module. The window saves nothing itself
// but through "Save now"; closing it saves (ui_toggle).
#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <string>

#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/texture/texture_pack.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/host/ui_fit.h"
#include "runtime/shell/input_bindings.h"
#include "runtime/shell/input_poll.h"
#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"

namespace {

// The one attention colour of the window: the capture prompt, double bindings, a failed save and
// its reason.
const ImVec4 kWaiting(1.0f, 0.8f, 0.2f, 1.0f);

// A titled separator between groups of widgets.
void section(const char* title) {
  ImGui::Spacing();
  ImGui::TextUnformatted(title);
  ImGui::Separator();
}

// Works on the item submitted last, so the call has to follow its widget directly, before anything
// else is drawn. A null text shows nothing. The text goes through "%s" because several tips hold
// percent signs, such as "80%", which would otherwise be read as format specifiers.
void tooltip(const char* text) {
  if (text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// The settings keep flags as integers while ImGui edits a bool, hence the local copy. Any nonzero
// value shows as ticked, and the field is rewritten, to exactly 0 or 1, just when the user clicks.
// The result is true in the frame of the click.
bool check(const char* label, s32* value, const char* tip = nullptr) {
  bool on = *value != 0;
  const bool changed = ImGui::Checkbox(label, &on);
  tooltip(tip);
  if (changed) {
    *value = on ? 1 : 0;
    gfx_settings_touch();
  }
  return changed;
}

// ImGui writes the field in place, so what is left to do is announce it; a drag announces each
// frame in which the value moved. AlwaysClamp also holds a number typed with Ctrl+click between lo
// and hi. A format without a specifier, such as "off", is shown as it stands in place of the
// number.
bool slider(const char* label, s32* value, int lo, int hi, const char* format, const char* tip = nullptr) {
  const bool changed = ImGui::SliderInt(label, value, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
  tooltip(tip);
  if (changed) gfx_settings_touch();
  return changed;
}

// The same for fractions; the type of the field picks the overload, so an s32 field gets whole
// steps and an f32 field continuous ones.
bool slider(const char* label, f32* value, f32 lo, f32 hi, const char* format, const char* tip = nullptr) {
  const bool changed = ImGui::SliderFloat(label, value, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
  tooltip(tip);
  if (changed) gfx_settings_touch();
  return changed;
}

// Edits the three components in place, so rgb must point at the setting itself and not at a copy.
void colour(const char* label, f32 rgb[3]) {
  if (ImGui::ColorEdit3(label, rgb)) gfx_settings_touch();
}

void tab_output() {
  UiState& s = ui_state();
  check("Fullscreen", &g_gfx.fullscreen, "Borderless, at the desktop resolution.");
  // The scale sizes the window, so it is offered just outside fullscreen. The size beside it is
  // computed after the slider has run and so follows a drag in the same frame: scale 3 reads
  // (1440x816).
  if (!g_gfx.fullscreen) {
    slider("Window scale", &g_gfx.window_scale, 1, 6, "%dx");
    ImGui::SameLine();
    ImGui::Text("(%dx%d)", 480 * g_gfx.window_scale, 272 * g_gfx.window_scale);
  }
  // The position of a name is the number stored in the setting, here and in the other combo lists.
  // Inserting or reordering names changes what an already stored number selects, and the count
  // passed to combo_int must match the list.
  static const char* const kAspect[] = {"Keep 480x272 (letterbox)", "Integer scale only", "Stretch to window",
                                        "Force 4:3"};
  combo_int("Aspect", &g_gfx.aspect_mode, kAspect, 4);
  static const char* const kFilter[] = {"Nearest (sharp pixels)", "Linear (smooth)"};
  combo_int("Scaling filter", &g_gfx.present_filter, kFilter, 2);
  static const char* const kPresent[] = {"FIFO (vsync)", "Mailbox (no tearing, no wait)",
                                         "Immediate (tearing allowed)"};
  combo_int("Present mode", &g_gfx.present_mode, kPresent, 3);
  // combo_int takes no tip, so the tooltip is attached to the combo by hand, straight after it.
  tooltip("Applied when the swapchain is rebuilt (resize the window or toggle fullscreen).");
  colour("Letterbox bars", g_gfx.letterbox);

  section("Frame pacing");
  check("60 FPS gameplay (restart)", &g_gfx.native_60fps,
        "Uses the physics-aware 60 FPS mode. Movies keep their original cadence. Off selects original 30 FPS after "
        "restarting.");
  // Leaving advanced mode hides these widgets but resets nothing: a speed of 200% set here stays
  // in g_gfx while its slider is out of sight.
  if (s.advanced) {
    check("Maintain normal game speed", &g_gfx.throttle, "Off runs as fast as the host can, which speeds the game up.");
    slider("Speed", &g_gfx.speed_percent, 25, 800, "%d%%",
           "Scales the emulated frame time: game logic and audio follow it. Needs throttling on.");
    // At 0 the format is the plain word "off"; from 1 up it prints the count, so 2 reads "2
    // frames".
    slider("Frame skip", &g_gfx.frameskip, 0, 5, g_gfx.frameskip == 0 ? "off" : "%d frames",
           "Renders the GE list but skips presenting, so the emulated clock keeps its pace on a slow host.");
  }
  check("Performance overlay (F5)", &g_gfx.show_fps,
        "FPS, frame time, detected CPU/GPU names and total utilization. GPU usage is for the device rendering this "
        "game. Updates once a second; unavailable counters show N/A.");
  // The counters are extra lines inside the readout box, which is why their switch sits on the
  // overlay's own line.
  if (s.advanced) {
    ImGui::SameLine();
    check("Show GE counters", &g_gfx.show_stats);
  }
}

void tab_render() {
  // Built anew each frame so that the tip names the size now in force: at scale 2 it says 960x544.
  // The buffer need last no longer than the slider call, which shows the tip before it returns.
  char tip[160];
  std::snprintf(tip, sizeof tip,
                "Supersamples the GE render targets: %dx%d instead of 480x272. Costs GPU fill rate, nothing else.",
                480 * g_gfx.res_scale, 272 * g_gfx.res_scale);
  slider("Internal resolution", &g_gfx.res_scale, 1, 4, "%dx", tip);
  check("Rain clarity and cockpit water", &g_gfx.rain_clarity,
        "Finer tapered rain streaks and subtle wind-driven water on cockpit glass. Active only when the game draws "
        "rain.");
  check("Cinematic clarity", &g_gfx.movie_clarity,
        "Smooth 2x cubic upscale for prerecorded movies from your ISO. Keeps the original movie cadence; live game "
        "text uses the HD font pack.");
  static const char* const kTex[] = {"Game's choice", "Force linear", "Force nearest"};
  combo_int("Texture filter", &g_gfx.tex_filter, kTex, 3);
  tooltip(
      "Leave this on the game's choice.\n\nThe UI textures pack glyphs edge to edge with no padding, so forcing "
      "linear on a surface the game point-samples pulls the neighbouring glyph in and leaves a bright line at the "
      "seam. Sharpness comes from internal resolution and mip levels instead; no preset changes this.");
  // A value of 1 reads "off", and from 2 up the factor is shown, such as "8x".
  slider("Anisotropy", &g_gfx.anisotropy, 1, 16, g_gfx.anisotropy < 2 ? "off" : "%dx",
         "Sharpens minified textures at grazing angles. Ignored where the driver lacks the feature.");
  check("Mipmaps", &g_gfx.mipmaps,
        "Builds the reduced levels the game's textures do not ship. The menu font is stored at twice its drawn "
        "size, so without this the sampler skips every other texel and thin strokes break up. Takes effect on "
        "textures loaded from now on.");

  section("Texture pack");
  check("Replacement textures", &g_gfx.tex_replace,
        "Loads a texture pack from textures/QZTA58213 beside the game (KESTRIN_TEXTURES names another folder): a "
        "textures.ini with png, dds or ktx2 files, or the same packed in a textures.zip. Applies to textures "
        "loaded from now on.");
  // Asked for each frame the tab is drawn, so the line follows the pack's state. The buffer starts
  // as an empty string, which keeps the text below printable if nothing is written to it.
  char status[256] = "";
  texrep_status(status, sizeof status);
  ImGui::TextDisabled("Pack: %s", status);

  section("Backend");
  check("Render to texture", &g_gfx.rtt,
        "Off keeps every draw in the main target: faster, but effects that read back a rendered surface break.");
  // Two values have names instead of numbers: 0 leaves the count to the renderer, and 1 means no
  // extra threads, shown as "1 (off)". From 2 up the number itself is printed.
  slider("Software renderer threads", &g_gfx.soft_threads, 0, 16,
         g_gfx.soft_threads == 0   ? "auto (the cores, up to 8)"
         : g_gfx.soft_threads == 1 ? "1 (off)"
                                   : "%d",
         "Threads drawing the picture, tile by tile, when the game is drawn without a Vulkan device. The "
         "picture is the same at any count.");
}

// Each row stores 0 to leave the state to the game, 1 to switch it off and 2 to force it on (see
// tristate). Shading has named modes instead of off and on, so it uses a combo, again with 0 as
// the game's choice.
void tab_ge() {
  ImGui::TextDisabled("Overrides applied to every primitive the game submits.");
  tristate("Fog", &g_gfx.fog, "Per-vertex, computed on the CPU here.");
  tristate("Lighting", &g_gfx.lighting, "Per-vertex lighting, also CPU-side.");
  tristate("Backface culling", &g_gfx.culling, "Off makes the world see-through.");
  tristate("Alpha test", &g_gfx.alpha_test, nullptr);
  tristate("Dithering", &g_gfx.dither, "Only visible in 16-bit colour modes.");
  tristate("Depth test", &g_gfx.depth_test, nullptr);
  tristate("Depth write", &g_gfx.depth_write, nullptr);
  tristate("Blending", &g_gfx.blending, nullptr);
  tristate("Texturing", &g_gfx.texturing, "Off draws flat untextured geometry.");
  static const char* const kShading[] = {"Game's choice", "Flat", "Gouraud"};
  combo_int("Shading", &g_gfx.shading, kShading, 3);
}

void tab_engine() {
  section("Atmosphere");
  slider("Fog distance", &g_gfx.fog_distance, 0.25f, 4.0f, "%.2fx",
         "Moves the far plane, where haze becomes total. Higher lets you see further into the distance.");
  slider("Haze start", &g_gfx.fog_start, 0.25f, 4.0f, "%.2fx",
         "Moves the near plane, where haze begins. Lower thickens the air close in; higher clears it.");
  ImGui::TextDisabled("The engine stores fog as a near/far pair, so these two move independently.");
  check("Override fog colour", &g_gfx.fog_color_force);
  // Tested after the checkbox, so the colour editor appears in the frame the override is ticked.
  // Unticking hides the editor and keeps the chosen colour for the next time.
  if (g_gfx.fog_color_force) colour("Fog colour", g_gfx.fog_color);
  section("Cut geometry");
  check("Skip lines", &g_gfx.skip_lines);
  ImGui::SameLine();
  check("Skip points", &g_gfx.skip_points);
}

void tab_colour() {
  slider("Brightness", &g_gfx.brightness, -0.5f, 0.5f, "%.2f");
  slider("Contrast", &g_gfx.contrast, 0.5f, 2.0f, "%.2f");
  slider("Saturation", &g_gfx.saturation, 0.0f, 2.0f, "%.2f", "0 is greyscale.");
  slider("Gamma", &g_gfx.gamma, 0.5f, 2.5f, "%.2f");
  // Brightness rests at 0, in the middle of its range, while the other three rest at 1. The fields
  // are written directly and not through slider(), so the change has to be announced here; one
  // call covers all four.
  if (ImGui::Button("Neutral")) {
    g_gfx.brightness = 0.0f;
    g_gfx.contrast = g_gfx.saturation = g_gfx.gamma = 1.0f;
    gfx_settings_touch();
  }
  ImGui::TextDisabled(
      "Applied while the frame is converted for display, so screenshots and frame dumps stay untouched.");
}

// One row per action for the device src: a button that starts a capture, an "x" that clears, a
// warning when another action shares the input and, for a controller axis, the choice of its
// range. EndTable may be called just when BeginTable returned true, hence the early return.
void bindings_table(s32 src) {
  if (!ImGui::BeginTable("bindings", 2, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) return;
  ImGui::TableSetupColumn("Action");
  ImGui::TableSetupColumn("Binding");
  ImGui::TableHeadersRow();
  // The two arrays run in parallel: the name at an index describes the mode at the same index, and
  // that mode is what goes into the binding's value. The sign gives the direction; 1 stands for
  // half of the travel and 2 for all of it.
  static const char* const kAxis[] = {"Positive half", "Negative half", "Full range", "Full reversed"};
  static const s32 kAxisMode[] = {1, -1, 2, -2};
  for (s32 a = 0; a < INPUT_ACTION_COUNT; ++a) {
    // ImGui tells widgets apart by their label, and "x" and "##axis" are the same in each row. The
    // row's action number makes them distinct; without it a click could land on another row's
    // widget.
    ImGui::PushID(a);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(input_action_name(a));
    ImGui::TableSetColumnIndex(1);
    char label[80];
    input_binding_label(src, a, label, sizeof label);
    // The part from "##" on is not drawn but counts towards the widget's identity, so the button
    // has a usable one even when the label is empty. A full label of 79 characters plus the 6 of
    // the suffix still fits in the 96.
    char button[96];
    std::snprintf(button, sizeof button, "%s##bind", label);
    // The click just starts the capture; the input itself comes in a later frame through the
    // bindings module, and until then tab_input shows the waiting prompt.
    if (ImGui::Button(button)) input_bindings_capture(src, a);
    ImGui::SameLine();
    if (ImGui::SmallButton("x")) input_binding_set(src, a, InputBinding{INPUT_BIND_NONE, 0, 0});
    // A negative result means that no other action has this input; 0 is a valid action, hence the
    // test for >= 0.
    if (const s32 other = input_binding_duplicate(src, a); other >= 0) {
      ImGui::SameLine();
      ImGui::TextColored(kWaiting, "also %s", input_action_name(other));
    }
    // Read after the buttons above have run, so whether to draw the axis combo is decided on the
    // binding as it stands after a click on "x".
    const InputBinding b = input_binding_get(src, a);
    if (src == INPUT_DEVICE_CONTROLLER && b.kind == INPUT_BIND_JOY_AXIS) {
      ImGui::SameLine();
      ImGui::SetNextItemWidth(115);
      // Turns the stored mode back into its index in kAxisMode: -1 gives 1, "Negative half".
      // Whatever is not 1, -1 or 2 falls to index 3, so the lookup in kAxis stays in range for any
      // stored value.
      const int current = b.value == 1 ? 0 : b.value == -1 ? 1 : b.value == 2 ? 2 : 3;
      if (ImGui::BeginCombo("##axis", kAxis[current])) {
        for (int i = 0; i < 4; ++i) {
          // Choosing a range keeps the axis, b.code, and replaces just the mode, so the user need
          // not capture the axis again.
          if (ImGui::Selectable(kAxis[i], i == current))
            input_binding_set(src, a, InputBinding{INPUT_BIND_JOY_AXIS, b.code, kAxisMode[i]});
          if (i == current) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
      }
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
}

// The label of a keyboard or mouse binding, "unbound" when there is none.
std::string bound(s32 device, s32 action) {
  // Tested on the kind, so that the word for an empty binding is fixed here: ui_keyboard_help
  // compares against exactly "unbound". Change both together.
  if (input_binding_get(device, action).kind == INPUT_BIND_NONE) return "unbound";
  char label[80];
  input_binding_label(device, action, label, sizeof label);
  // Returned as a std::string, so the caller gets a copy that outlives the local buffer.
  return label;
}

}  // namespace

// The legacy layout is a fixed text. The modern one is put together from the bindings at each
// call, so a rebound key shows up the next time the text is drawn; its menu part is fixed.
std::string ui_keyboard_help(bool modern) {
  if (!modern)
    return "Legacy: X gun, Z missile, A weapon, S target;\nQ/W brake/accelerate; arrows D-pad; IJKL camera;\nC view; "
           "Enter Start; Shift radar; Esc exits.";
  const auto k = [](s32 action) { return bound(INPUT_DEVICE_KEYBOARD, action); };
  // The binding, then the fixed keys that do the same, each named once.
  const auto with = [&](s32 action, std::initializer_list<const char*> fixed) {
    // For the radar with the fixed key Tab: bound to R it gives "R, Tab", bound to Tab itself just
    // "Tab", and with no binding "Tab" again, since "unbound" would be wrong while a fixed key
    // works. The match is by label, so a fixed name must be spelt as input_binding_label writes
    // it.
    const std::string own = k(action);
    std::string keys = own == "unbound" ? "" : own;
    for (const char* f : fixed)
      if (own != f) keys += (keys.empty() ? "" : ", ") + std::string(f);
    return keys;
  };
  // In flight the bindings in force; in the menus and on the other screens the fixed keys of
  // the input poll. F1 is START everywhere, which the briefing's sortie and the pause wait for.
  std::string help = "Flight: " + k(INPUT_PITCH_DOWN) + "/" + k(INPUT_PITCH_UP) + " pitch down/up; " +
                     k(INPUT_ROLL_LEFT) + "/" + k(INPUT_ROLL_RIGHT) + " roll; " + k(INPUT_YAW_LEFT) + "/" +
                     k(INPUT_YAW_RIGHT) + " yaw.\n" + k(INPUT_BRAKE) + " brake; " + k(INPUT_ACCELERATE) +
                     " accelerate.\n" + k(INPUT_GUN) + " gun; " + k(INPUT_MISSILE) + " missile/special; " +
                     k(INPUT_SWITCH_WEAPON) + " weapon; " + k(INPUT_CHANGE_TARGET) + " target.\n" +
                     k(INPUT_CHANGE_VIEW) + " view; " + with(INPUT_RADAR, {"Tab"}) + " radar (SELECT); " +
                     with(INPUT_PAUSE, {"Escape", "F1"}) + " pause (START).\nCamera: " + k(INPUT_CAMERA_LEFT) + "/" +
                     k(INPUT_CAMERA_RIGHT) + "/" + k(INPUT_CAMERA_UP) + "/" + k(INPUT_CAMERA_DOWN) +
                     " or hold Alt + WASD. D-pad: " + k(INPUT_DPAD_UP) + "/" + k(INPUT_DPAD_DOWN) + "/" +
                     k(INPUT_DPAD_LEFT) + "/" + k(INPUT_DPAD_RIGHT) + ".\n";
  help +=
      "Menus: WASD/arrows navigate; Enter, Space or J confirm (CROSS);\nBackspace, Escape or L back (TRIANGLE); K or "
      "R (SQUARE); Tab or M (SELECT);\nQ/E tabs (L/R). START: F1 (the briefing's sortie, skipping a movie),\nalso "
      "Enter on the title and the loading screen. Alt+F4 exits.";
  return help;
}

// Built at each call like the keyboard text. An action without a mouse button is still listed, as
// "unbound: missile".
std::string ui_mouse_help() {
  const auto b = [](s32 action) { return bound(INPUT_DEVICE_MOUSE, action); };
  return b(INPUT_GUN) + ": gun; " + b(INPUT_MISSILE) + ": missile; " + b(INPUT_CHANGE_TARGET) + ": target; " +
         b(INPUT_SWITCH_WEAPON) + ": weapon. Mouse buttons use the modern keyboard preset.";
}

// One line for each pair of actions that share an input on the device, and an empty string when
// there is none, which the callers use to leave the warning out.
std::string ui_duplicate_bindings(s32 device) {
  std::string out;
  for (s32 a = 0; a < INPUT_ACTION_COUNT; ++a) {
    const s32 other = input_binding_duplicate(device, a);
    // Say actions 3 and 7 share a key and each is reported as the other's double: at a = 3 the
    // other is 7 and a line is written, at a = 7 the other is 3 and is skipped. "None" is
    // negative, so it is below every a.
    if (other < a) continue;  // none, or said with the first of the pair
    char label[80];
    input_binding_label(device, a, label, sizeof label);
    out +=
        std::string(label) + " is bound to both " + input_action_name(a) + " and " + input_action_name(other) + ".\n";
  }
  return out;
}

namespace {

void tab_input() {
  UiState& s = ui_state();
  if (ImGui::BeginCombo("Input device", input_controller_name())) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      // The loop index is a place in SDL's current device list and shifts when a pad is plugged in
      // or removed. The instance id stays with the pad while it is connected, so that is what gets
      // selected.
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      const char* name = SDL_JoystickNameForIndex(i);
      // Two pads of one model carry the same name; the id keeps their entries apart for ImGui.
      ImGui::PushID(static_cast<int>(id));
      // SDL returns null for a joystick without a name, and Selectable needs a string.
      if (ImGui::Selectable(name ? name : "?")) input_select_pad(id);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::TextWrapped("Controller: %s", input_controller_name());

  check("Controller vibration", &g_gfx.rumble,
        "Gun pulses, missile/special launches, damage impacts and low-speed buffet (700 km/h: 80%, 350 km/h: 100%). "
        "Stops in menus and on focus loss. 100% uses full motor output.");
  slider("Vibration strength", &g_gfx.rumble_strength, 0, 100, "%d%%");
  const bool supported = input_rumble_supported() != 0;
  // The test button is greyed out, and cannot be clicked, unless the device can vibrate, vibration
  // is on and its strength is above 0; at 0% there would be nothing to feel. Each BeginDisabled
  // needs its EndDisabled, or the rest of the tab stays grey.
  ImGui::BeginDisabled(!(supported && g_gfx.rumble && g_gfx.rumble_strength > 0));
  if (ImGui::Button("Test vibration")) input_rumble_test();
  ImGui::EndDisabled();
  if (!supported) ImGui::TextDisabled("Vibration unavailable on the selected device/connection.");
  ImGui::TextDisabled(
      "Xbox / PlayStation / Switch / mapped USB pads\nLeft stick flies; right stick looks.\nMenu/Options/+ pauses; "
      "View/Create/- changes radar.");
  check("Right stick moves the camera", &g_gfx.rstick_cam,
        "Uses the engine's own look limits: 170 degrees in the chase views, 80 in the cockpit, which never looks "
        "above the horizon. The scripted and replay cameras are left alone.");
  // These two tune the stick camera and show just while it is on. Indent and Unindent belong in
  // the same block, or the widgets below would shift.
  if (g_gfx.rstick_cam) {
    ImGui::Indent();
    slider("Look sensitivity", &g_gfx.rstick_sens, 10, 400, "%d%%");
    check("Invert look", &g_gfx.rstick_invert);
    ImGui::Unindent();
  }
  check("Modern shoulder controls", &g_gfx.modern_controls,
        "LB/RB, L1/R1 or L/R yaw. LT/RT, L2/R2 or ZL/ZR brake/accelerate. Keyboard Q/E also yaw with this enabled. "
        "Weapons stay unchanged. Menus retain PSP shoulder navigation. Disable for the original PSP shoulder "
        "mapping.");
  check("R3 changes view", &g_gfx.r3_view,
        "Cycles the same three views, in the same order, as the game's own view button.");
  slider("Controller dead zone", &g_gfx.deadzone, 0, 50, "%d%%");

  section("Keyboard");
  check("Modern keyboard", &g_gfx.modern_keyboard,
        "Separate flight/menu keys. Escape pauses instead of quitting. Disable to restore the previous X/Z/A/S "
        "keyboard layout.");
  // The temporary string lives until the call returns, by which time ImGui has formatted the text.
  // Going through "%s" keeps a percent sign in a key's label from being read as a format.
  ImGui::TextWrapped("%s", ui_keyboard_help(g_gfx.modern_keyboard != 0).c_str());
  // The legacy layout's help does not come from the bindings, so doubles among them are reported
  // just with the modern keyboard.
  if (g_gfx.modern_keyboard) {
    const std::string twice = ui_duplicate_bindings(INPUT_DEVICE_KEYBOARD);
    if (!twice.empty()) ImGui::TextColored(kWaiting, "%s", twice.c_str());
  }

  section("Mouse");
  check("Mouse flight control", &g_gfx.mouse_flight,
        "Move the mouse to pitch/roll. Hold Alt for camera look. The pointer is captured only during flight; F4 "
        "releases it.");
  slider("Mouse sensitivity", &g_gfx.mouse_sensitivity, 10, 400, "%d%%");
  ImGui::TextWrapped("%s", ui_mouse_help().c_str());
  const std::string twice = ui_duplicate_bindings(INPUT_DEVICE_MOUSE);
  if (!twice.empty()) ImGui::TextColored(kWaiting, "%s", twice.c_str());

  if (ImGui::CollapsingHeader("Rebind flight controls")) {
    ImGui::TextWrapped(
        "Choose a binding, then press a key/button, move an axis or hat. Escape cancels. Keyboard/menu navigation "
        "stays available. For an unmapped joystick/HOTAS, select the device above and bind its actions here. "
        "Controller profiles follow the device GUID; keyboard/mouse are shared.");
    ImGui::TextWrapped(
        "Connected devices combine: separate USB stick, throttle and pedals can work together. Pitch/roll/rudder "
        "axes are proportional. Throttle axes drive VLM's original brake/accelerate actions. Use Full range for a "
        "throttle lever; positive/negative halves for a centered axis.");
    if (input_bindings_capturing()) ImGui::TextColored(kWaiting, "Waiting for input... Esc cancels");
    // The index is passed on as the device number to bindings_table, so the order must be that of
    // the INPUT_DEVICE_ constants.
    static const char* const kSources[] = {"Keyboard", "Mouse buttons", "Controller / joystick"};
    int src = s.input_src;
    // A stored number outside 0 to 2 is treated as the keyboard, which keeps kSources within
    // bounds. The stored one is left alone until the user picks a device.
    if (src < 0 || src > 2) src = 0;
    if (ImGui::BeginCombo("Rebind device", kSources[src])) {
      for (int i = 0; i < 3; ++i) {
        if (ImGui::Selectable(kSources[i], i == src)) s.input_src = i;
        if (i == src) ImGui::SetItemDefaultFocus();
      }
      ImGui::EndCombo();
    }
    // Reads s.input_src again and not src, since the combo above may just have changed it: the
    // table then shows the new device in the same frame. That is why the range check is repeated.
    bindings_table(s.input_src < 0 || s.input_src > 2 ? 0 : s.input_src);
    if (ImGui::Button("Reset keyboard")) input_bindings_reset(INPUT_DEVICE_KEYBOARD);
    ImGui::SameLine();
    if (ImGui::Button("Reset mouse")) input_bindings_reset(INPUT_DEVICE_MOUSE);
    ImGui::SameLine();
    if (ImGui::Button("Reset controller")) input_bindings_reset(INPUT_DEVICE_CONTROLLER);
    ImGui::TextWrapped(
        "Bindings save to controls.ini when F4 closes. Copy that file with kestrin.toml to retain your layout.");
  }
}

void tab_debug() {
  UiState& s = ui_state();
  check("GE counters to the log", &g_gfx.ge_stats_log);
  check("GPU backend logging", &g_gfx.ge_cmd_log);
  check("Dump textures", &g_gfx.tex_dump,
        "Writes every texture the game uploads to textures/QZTA58213/new as <hash>.png, skipping any the pack "
        "already replaces. Move them up one directory and they are picked up without an ini entry.");
  // 0 is shown as "off"; from 1 up the value is the distance between dumps, so 60 reads "every 60
  // frames".
  slider("Frame dump interval", &g_gfx.frame_dump_every, 0, 600,
         g_gfx.frame_dump_every == 0 ? "off" : "every %d frames");
  section("This session");
  ImGui::Text("%.1f fps  (%.2f ms/frame)", s.fps, s.frame_ms);
  // Taken into a local once, then widened to unsigned long to match the %lu.
  const u32 prims = g_ge_prim_count;
  ImGui::Text("GE primitives: %lu", static_cast<unsigned long>(prims));
  ImGui::Text("Settings file: %s", gfx_settings_path());
}

void header() {
  UiState& s = ui_state();
  ImGui::TextUnformatted("Preset:");
  // Asked once, before the buttons, so the whole row is judged by one answer. With preset 1 in
  // force, a click on 2 still draws 1 as pressed in this frame and 2 from the next. A negative
  // number means that the settings match no preset.
  const int current = gfx_preset_current();
  for (int i = 0; i < 4; ++i) {
    ImGui::SameLine();
    // The same flag guards the push and the pop. Asking again after gfx_preset_apply could give
    // another answer and leave ImGui's style stack unbalanced.
    const bool on = i == current;
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(gfx_preset_name(i), ImVec2(78, 0))) gfx_preset_apply(i);
    if (on) ImGui::PopStyleColor();
  }
  if (current < 0) {
    ImGui::SameLine();
    ImGui::TextDisabled("(custom)");
  }
  // This flag belongs to the interface state and not to g_gfx, so no settings change is announced.
  ImGui::Checkbox("Advanced settings", &s.advanced);
}

void footer() {
  UiState& s = ui_state();
  ImGui::Separator();
  const u64 now = ui_now_ms();
  if (ImGui::Button("Save now")) {
    // The bindings are saved only once the settings are.
    s.saved = ui_save(false);
    // The result, good or bad, stays on screen for three seconds: saved at 10000 ms, it shows
    // while now is below 13000. Since now was taken before the click, the message appears in the
    // same frame.
    s.saved_until = now + 3000;
  }
  if (now < s.saved_until) {
    ImGui::SameLine();
    if (s.saved)
      ImGui::TextUnformatted("Saved");
    else
      ImGui::TextColored(kWaiting, "Could not save settings");
  }
  ImGui::SameLine();
  // Reads settings and bindings back together, dropping edits to either that were not saved.
  // "Defaults" beside it calls for the settings alone; the bindings have reset buttons of their
  // own on the input tab.
  if (ImGui::Button("Reload")) {
    gfx_settings_load();
    input_bindings_reload();
  }
  ImGui::SameLine();
  if (ImGui::Button("Defaults")) gfx_settings_defaults();
  // Nothing claims a save while the last one failed: why it failed, until a save works.
  if (s.save_failure.empty()) {
    ImGui::TextDisabled("saved to %s on close", gfx_settings_path());
  } else {
    // TextColored does not wrap by itself, and a reason with a path in it can be long. A wrap
    // position of 0 means the window's right edge.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(kWaiting, "Not saved: %s", s.save_failure.c_str());
    ImGui::PopTextWrapPos();
  }
}

}  // namespace

bool combo_int(const char* label, int* value, const char* const* labels, int count) {
  // A value outside the list, say 7 with three names, becomes -1: the closed combo shows the first
  // name, the open list marks no entry, and *value stays as it is until the user picks one. The
  // list must hold at least one name.
  const int current = *value >= 0 && *value < count ? *value : -1;
  bool changed = false;
  if (ImGui::BeginCombo(label, labels[current >= 0 ? current : 0])) {
    for (int i = 0; i < count; ++i) {
      // True for any pick, including the entry already chosen, so the caller sees a change and the
      // settings are announced then too.
      if (ImGui::Selectable(labels[i], i == current)) {
        *value = i;
        changed = true;
        gfx_settings_touch();
      }
      if (i == current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return changed;
}

// Stores 0, 1 or 2 in the order of kNames. With any other number no button is lit, and the number
// stays until one is clicked.
bool tristate(const char* label, int* value, const char* tip) {
  ImGui::TextUnformatted(label);
  // Placed before the radio buttons so that the tip belongs to the name of the row.
  tooltip(tip);
  // The rows share the button names "Game", "Off" and "Force"; the row's label keeps them apart,
  // so it must be unique within the tab.
  ImGui::PushID(label);
  static const char* const kNames[] = {"Game", "Off", "Force"};
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    // The first button starts at a fixed column so that the rows line up whatever the length of
    // their labels; the other two follow it.
    if (i == 0)
      ImGui::SameLine(190);
    else
      ImGui::SameLine();
    // RadioButton also reports a click on the button already lit; the second test keeps that from
    // being announced as a change.
    if (ImGui::RadioButton(kNames[i], *value == i) && *value != i) {
      *value = i;
      changed = true;
      gfx_settings_touch();
    }
  }
  ImGui::PopID();
  return changed;
}

void ui_settings_window() {
  // Applies to the next window begun, so it has to come before Begin.
  ui_next_window({30, 24, 660, 480});
  if (ImGui::Begin("Settings  (F4 closes)", nullptr, ImGuiWindowFlags_NoCollapse)) {
    ui_keep_window_inside();
    header();
    // Read after header(), which holds the checkbox, so the tabs follow it in the same frame.
    const bool advanced = ui_state().advanced;
    if (ImGui::BeginTabBar("tabs")) {
      struct Tab {
        const char* name;
        void (*draw)();
        bool advanced_only;
      };
      // The order here is the order on screen. A new tab needs just a draw function and a row; the
      // last field keeps it out of the simple view.
      static const Tab kTabs[] = {{"Output", tab_output, false}, {"Renderer", tab_render, false},
                                  {"GE", tab_ge, true},          {"Engine", tab_engine, true},
                                  {"Colour", tab_colour, false}, {"Input", tab_input, false},
                                  {"Debug", tab_debug, true}};
      for (const Tab& t : kTabs) {
        if (t.advanced_only && !advanced) continue;
        if (ImGui::BeginTabItem(t.name)) {
          // BeginTabItem is true just for the selected tab, so the other draw functions do not
          // run, and EndTabItem is owed just in that case.
          t.draw();
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }
    // Outside the tab bar, so saving and its messages are within reach from whichever tab is open.
    footer();
  }
  // Unlike the tab calls, End is owed even when Begin returned false, as it may for a window that
  // is clipped away.
  ImGui::End();
}
