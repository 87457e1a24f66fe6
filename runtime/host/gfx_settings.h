// The graphics settings: one record, g_gfx, read directly by presentation, pacing, the GE
// overrides, the Vulkan backend, texture replacement, colour correction and the input layer,
// and the settings file "kestrin.toml" it is loaded from and saved to.
//
// Settings changes are not broadcast. Every operation that changes the record increments
// g_gfx_generation; a consumer that derives state from the settings keeps the value it last
// acted on and re-derives its state when the counter differs (it never resets the counter).
#pragma once
#include "runtime/core/types.h"

// ---- value names of the choice settings -----------------------------------------------
// Each choice has a name function (the text the overlay shows, "?" out of range) and its
// parse (the value of a name, -1 for an unknown name).

enum GfxAspectMode : s32 {  // aspect_mode
  GFX_ASPECT_KEEP = 0,      // "Keep 480x272 (letterbox)"
  GFX_ASPECT_INTEGER = 1,   // "Integer scale only"
  GFX_ASPECT_STRETCH = 2,   // "Stretch to window"
  GFX_ASPECT_4_3 = 3,       // "Force 4:3"
};
enum GfxPresentFilter : s32 {  // present_filter
  GFX_FILTER_NEAREST = 0,      // "Nearest (sharp pixels)"
  GFX_FILTER_LINEAR = 1,       // "Linear (smooth)"
};
enum GfxPresentMode : s32 {   // present_mode, applied when the swapchain is rebuilt
  GFX_PRESENT_FIFO = 0,       // "FIFO (vsync)"
  GFX_PRESENT_MAILBOX = 1,    // "Mailbox (no tearing, no wait)"
  GFX_PRESENT_IMMEDIATE = 2,  // "Immediate (tearing allowed)"
};
enum GfxTexFilter : s32 {  // tex_filter
  GFX_TEX_GAME = 0,        // "Game's choice"
  GFX_TEX_LINEAR = 1,      // "Force linear"
  GFX_TEX_NEAREST = 2,     // "Force nearest"
};
enum GfxOverride : s32 {  // the GE overrides fog .. texturing
  GFX_OVERRIDE_GAME = 0,  // "Game's choice": the game's own state
  GFX_OVERRIDE_OFF = 1,   // "Off"
  GFX_OVERRIDE_ON = 2,    // "Forced on"
};
enum GfxShading : s32 {     // shading
  GFX_SHADING_GAME = 0,     // "Game's choice"
  GFX_SHADING_FLAT = 1,     // "Flat"
  GFX_SHADING_GOURAUD = 2,  // "Gouraud"
};

const char* gfx_aspect_mode_name(s32 v);
s32 gfx_aspect_mode_parse(const char* name);
const char* gfx_present_filter_name(s32 v);
s32 gfx_present_filter_parse(const char* name);
const char* gfx_present_mode_name(s32 v);
s32 gfx_present_mode_parse(const char* name);
const char* gfx_tex_filter_name(s32 v);
s32 gfx_tex_filter_parse(const char* name);
const char* gfx_override_name(s32 v);
s32 gfx_override_parse(const char* name);
const char* gfx_shading_name(s32 v);
s32 gfx_shading_parse(const char* name);

// ---- the record --------------------------------------------------------------------
// The most software renderer threads that soft_threads = 0 (follow the cores) starts.
inline constexpr s32 kGfxAutoSoftThreads = 8;

// One 32-bit field per key of the settings file (switches are ints 0/1), named after its key;
// the two colours are three floats each (red, green, blue, 0..1). The initialisers are the
// defaults. Ranges are in the key table (gfx_settings.cpp).
struct GfxSettings {
  // [output]
  s32 fullscreen = 0;    // borderless window at the desktop resolution
  s32 window_scale = 2;  // 1..6, window size as a multiple of 480x272
  s32 aspect_mode = GFX_ASPECT_KEEP;
  s32 present_filter = GFX_FILTER_LINEAR;
  s32 present_mode = GFX_PRESENT_MAILBOX;
  f32 letterbox[3] = {0, 0, 0};  // colour of the letterbox bars
  // [pacing] (native_60fps precedes frameskip in the file)
  s32 throttle = 1;         // pace emulated frames to wall-clock time
  s32 speed_percent = 100;  // 25..800, needs throttle
  s32 frameskip = 0;        // 0..5 presented frames skipped
  s32 native_60fps = 1;     // default of KESTRIN_FPS at the next start
  s32 show_fps = 0;         // performance readout (F5)
  s32 show_stats = 0;       // GE counters in the readout
  // [render]
  s32 res_scale = 1;  // 1..4 internal resolution factor of the render targets
  s32 tex_filter = GFX_TEX_GAME;
  s32 mipmaps = 1;
  s32 anisotropy = 1;     // 1..16
  s32 rtt = 1;            // sample textures inside render targets from the target
  s32 tex_replace = 1;    // replacement textures from a texture pack
  s32 movie_clarity = 1;  // smooth 2x upscale of movie frames
  s32 rain_clarity = 1;   // finer rain streaks
  // Threads drawing the software renderer's picture, tile by tile: 1..16, or 0 (the default) as
  // many as the cores the program may run on, at most kGfxAutoSoftThreads.
  s32 soft_threads = 0;
  // [ge] per-primitive overrides, GfxOverride (shading: GfxShading)
  s32 fog = GFX_OVERRIDE_GAME;
  s32 lighting = GFX_OVERRIDE_GAME;
  s32 culling = GFX_OVERRIDE_GAME;
  s32 alpha_test = GFX_OVERRIDE_GAME;
  s32 dither = GFX_OVERRIDE_GAME;
  s32 depth_test = GFX_OVERRIDE_GAME;
  s32 depth_write = GFX_OVERRIDE_GAME;
  s32 blending = GFX_OVERRIDE_GAME;
  s32 texturing = GFX_OVERRIDE_GAME;
  s32 shading = GFX_SHADING_GAME;
  // [engine]
  f32 fog_distance = 1.0f;  // 0.25..4 factor on the fog far distance
  f32 fog_start = 1.0f;     // 0.25..4 factor on the fog near distance
  s32 fog_color_force = 0;  // replace the game's fog colour by fog_color
  f32 fog_color[3] = {0, 0, 0};
  s32 skip_lines = 0;   // line and line-strip primitives are not drawn
  s32 skip_points = 0;  // point primitives are not drawn
  // [input]
  s32 rstick_cam = 1;  // the five handed over to g_qol (qol_switches.h) ...
  s32 rstick_invert = 0;
  s32 rstick_sens = 100;  // 10..400
  s32 modern_controls = 1;
  s32 modern_keyboard = 1;  // modern keyboard layout instead of the legacy one
  s32 mouse_flight = 1;
  s32 mouse_sensitivity = 100;  // 10..400
  s32 deadzone = 24;            // 0..50 percent, controller sticks
  s32 rumble = 1;
  s32 rumble_strength = 70;  // 0..100
  s32 r3_view = 1;           // ... with this one
  // [colour], applied when the frame is converted for display
  f32 brightness = 0.0f;  // -0.5..0.5
  f32 contrast = 1.0f;    // 0.5..2
  f32 saturation = 1.0f;  // 0..2, 0 is greyscale
  f32 gamma = 1.0f;       // 0.5..2.5
  // [debug]
  s32 ge_stats_log = 0;
  s32 ge_cmd_log = 0;
  s32 frame_dump_every = 0;  // 0..100000
  s32 tex_dump = 0;          // write newly seen guest textures into the pack's "new" folder
};
static_assert(sizeof(GfxSettings) == 60 * 4, "56 keys, two of them three floats");

extern GfxSettings g_gfx;
// 1 at program start, +1 for every change of g_gfx.
extern u32 g_gfx_generation;

// ---- the settings file ----------------------------------------------------------------
// KESTRIN_SETTINGS when set and not empty, else "kestrin.toml" (in the working directory).
// The key bindings' "controls.ini" lies in the same folder.
const char* gfx_settings_path();
// Resets the record to the defaults, then reads the file over them: unknown sections and keys
// are ignored, values clamped to their ranges, lines that make no sense skipped with a
// "[settings]" line. Returns 1 when the file was read, 0 when it could not be opened.
int gfx_settings_load();
// Writes the whole record through a temporary file and a rename. Returns 1 on success, 0 on
// failure, the old file then being untouched.
int gfx_settings_save();
// Why the last save failed ("cannot replace kestrin.toml: Permission denied"); empty after a
// save that worked.
const char* gfx_settings_save_error();
// Every field back to its default.
void gfx_settings_defaults();
// Announces a change made by writing a field of g_gfx directly.
void gfx_settings_touch();

// The file's vocabulary: one row per key, in file order, grouped by section.
enum GfxKeyType : u32 { GFX_KEY_BOOL = 0, GFX_KEY_INT = 1, GFX_KEY_FLOAT = 2, GFX_KEY_FLOAT3 = 3 };
struct GfxSettingsKey {
  const char* section;
  const char* key;
  GfxKeyType type;
  u32 offset;  // of the field in GfxSettings
  f32 min, max;
};
const GfxSettingsKey* gfx_settings_keys(u32* count);

// ---- presets ----------------------------------------------------------------------------
// 0 "Ultra", 1 "High", 2 "Medium", 3 "Low": the performance-relevant fields in one step.
// Writes preset index into the record; any other index does nothing.
void gfx_preset_apply(int index);
// The preset the record matches, or -1 ("Custom").
int gfx_preset_current();
// "Ultra", "High", "Medium", "Low" for 0..3, "Custom" for any other index.
const char* gfx_preset_name(int index);
