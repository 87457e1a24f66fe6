/*
 * Holds the graphics settings record and moves it between memory and a sectioned text file.
 * Loading and saving both walk one key table, whose rows give a key's section, type, range and
 * byte offset in g_gfx, so neither names a field itself. Loading applies the defaults first, then
 * parses the file line by line and stores each recognised key, clamped. Loading, defaults, presets
 * and direct edits all finish in changed(), which moves the generation counter and hands the input
 * keys to g_qol. Saving formats the whole record in memory before the old file is replaced.
 */
#include "runtime/host/gfx_settings.h"

#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/host/qol_switches.h"
#include "runtime/host/text_lines.h"
#include "runtime/platform/file_replace.h"
#include "runtime/platform/switches.h"

GfxSettings g_gfx;
// Consumers compare for difference, not order, so wrapping round to 0 does no harm. Starting at 1
// lets a consumer whose remembered value begins at 0 see a change at its first look.
u32 g_gfx_generation = 1;

namespace {

// ---- choice names -------------------------------------------------------------------

template <size_t N>
const char* choice_name(const char* const (&names)[N], s32 v) {
  return v >= 0 && static_cast<size_t>(v) < N ? names[v] : "?";
}

template <size_t N>
s32 choice_parse(const char* const (&names)[N], const char* name) {
  // The match is exact, including case and punctuation, and a null name gives -1 like an unknown
  // one.
  if (!name) return -1;
  for (size_t i = 0; i < N; ++i)
    if (!std::strcmp(names[i], name)) return static_cast<s32>(i);
  return -1;
}

// In these arrays the position is the stored value and must follow the enums in the header. Saved
// files hold the number, so reordering names would change what an existing file means.
const char* const k_aspect_names[] = {"Keep 480x272 (letterbox)", "Integer scale only", "Stretch to window",
                                      "Force 4:3"};
const char* const k_filter_names[] = {"Nearest (sharp pixels)", "Linear (smooth)"};
const char* const k_present_names[] = {"FIFO (vsync)", "Mailbox (no tearing, no wait)", "Immediate (tearing allowed)"};
const char* const k_tex_filter_names[] = {"Game's choice", "Force linear", "Force nearest"};
const char* const k_override_names[] = {"Game's choice", "Off", "Forced on"};
const char* const k_shading_names[] = {"Game's choice", "Flat", "Gouraud"};

// ---- the key table ------------------------------------------------------------------

#define KEY(section, name, type, lo, hi) \
  GfxSettingsKey { section, #name, type, static_cast<u32>(offsetof(GfxSettings, name)), lo, hi }
// Key text and offset both come from the field's name, so renaming a field also renames its key in
// the file. The limits given here for bools and colours are not read by store(), which normalises
// bools to 0 or 1 and clamps colours to 0..1 itself.
#define B(section, name) KEY(section, name, GFX_KEY_BOOL, 0.0f, 1.0f)
#define I(section, name, lo, hi) KEY(section, name, GFX_KEY_INT, lo, hi)
#define F(section, name, lo, hi) KEY(section, name, GFX_KEY_FLOAT, lo, hi)
#define F3(section, name) KEY(section, name, GFX_KEY_FLOAT3, 0.0f, 1.0f)

// Row order is file order. Rows of one section must stay together, because saving writes a header
// whenever the section changes. The row type must fit the field: bool and int rows are accessed as
// s32, float rows as f32, and F3 rows as three f32 in a row.
const GfxSettingsKey k_fields[] = {
    B("output", fullscreen),
    I("output", window_scale, 1, 6),
    I("output", aspect_mode, 0, 3),
    I("output", present_filter, 0, 1),
    I("output", present_mode, 0, 2),
    F3("output", letterbox),
    B("pacing", throttle),
    I("pacing", speed_percent, 25, 800),
    B("pacing", native_60fps),
    I("pacing", frameskip, 0, 5),
    B("pacing", show_fps),
    B("pacing", show_stats),
    I("render", res_scale, 1, 4),
    I("render", tex_filter, 0, 2),
    B("render", mipmaps),
    I("render", anisotropy, 1, 16),
    B("render", rtt),
    B("render", tex_replace),
    B("render", movie_clarity),
    B("render", rain_clarity),
    I("render", soft_threads, 0, 16),
    I("ge", fog, 0, 2),
    I("ge", lighting, 0, 2),
    I("ge", culling, 0, 2),
    I("ge", alpha_test, 0, 2),
    I("ge", dither, 0, 2),
    I("ge", depth_test, 0, 2),
    I("ge", depth_write, 0, 2),
    I("ge", blending, 0, 2),
    I("ge", texturing, 0, 2),
    I("ge", shading, 0, 2),
    F("engine", fog_distance, 0.25f, 4.0f),
    F("engine", fog_start, 0.25f, 4.0f),
    B("engine", fog_color_force),
    F3("engine", fog_color),
    B("engine", skip_lines),
    B("engine", skip_points),
    B("input", rstick_cam),
    B("input", rstick_invert),
    I("input", rstick_sens, 10, 400),
    B("input", modern_controls),
    B("input", modern_keyboard),
    B("input", mouse_flight),
    I("input", mouse_sensitivity, 10, 400),
    I("input", deadzone, 0, 50),
    B("input", rumble),
    I("input", rumble_strength, 0, 100),
    B("input", r3_view),
    F("colour", brightness, -0.5f, 0.5f),
    F("colour", contrast, 0.5f, 2.0f),
    F("colour", saturation, 0.0f, 2.0f),
    F("colour", gamma, 0.5f, 2.5f),
    B("debug", ge_stats_log),
    B("debug", ge_cmd_log),
    I("debug", frame_dump_every, 0, 100000),
    B("debug", tex_dump),
};
#undef KEY
#undef B
#undef I
#undef F
#undef F3

constexpr u32 k_field_count = sizeof(k_fields) / sizeof(k_fields[0]);
// Works with the size check in the header: 54 single fields plus two colours of three floats make
// 60 words. Adding a field trips that check and adding a row trips this one, so record and table
// are extended together.
static_assert(k_field_count == 56);

// Turns a row into a pointer into g_gfx; window_scale, the second field, lies at byte 4. Nothing
// checks the type here, so the caller must choose between this and float_field by k.type.
s32* int_field(const GfxSettingsKey& k) { return reinterpret_cast<s32*>(reinterpret_cast<u8*>(&g_gfx) + k.offset); }
f32* float_field(const GfxSettingsKey& k) { return reinterpret_cast<f32*>(reinterpret_cast<u8*>(&g_gfx) + k.offset); }

// ---- presets --------------------------------------------------------------------------

struct GfxPreset {
  const char* name;
  s32 res_scale, rtt, mipmaps, anisotropy, fog, lighting, dither, shading;
};

// Values are positional, in the member order of GfxPreset: "High" is res_scale 2, rtt 1, mipmaps
// 1, anisotropy 8, and the game's choice for the rest. Two rows with equal values could not be
// told apart by gfx_preset_current, which returns the first match.
const GfxPreset k_presets[] = {
    {"Ultra", 4, 1, 1, 16, 0, 0, 0, 0},
    {"High", 2, 1, 1, 8, 0, 0, 0, 0},
    {"Medium", 1, 1, 1, 1, 0, 0, 0, 0},
    {"Low", 1, 0, 0, 1, 1, 1, 1, 1},
};
constexpr int k_preset_count = 4;

// ---- change steps -------------------------------------------------------------------

// What every change of the record ends with: the counter moves, and the quality-of-life
// switches take their five keys (SR_QOL_OFF may then clear them again).
void changed() {
  // The copy into g_qol must come before qol_input_init, or it would undo what that call clears.
  // Saving reads g_gfx rather than g_qol, so a switch cleared there does not reach the file
  // through this copy.
  ++g_gfx_generation;
  g_qol.rstick_cam = g_gfx.rstick_cam;
  g_qol.rstick_invert = g_gfx.rstick_invert;
  g_qol.rstick_sens = g_gfx.rstick_sens;
  g_qol.modern_controls = g_gfx.modern_controls;
  g_qol.r3_view = g_gfx.r3_view;
  qol_input_init();
}

// ---- reading --------------------------------------------------------------------------

// A line longer than this is not a setting: it is skipped whole.
constexpr size_t kMaxLine = 511;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Trims leading blanks and trailing blanks and line ends in place.
char* trim(char* s) {
  while (is_blank(*s)) ++s;
  // Works inside the caller's buffer and returns a pointer into it. A line holding just blanks and
  // a line end becomes the empty string.
  size_t n = std::strlen(s);
  while (n > 0 && (is_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = '\0';
  return s;
}

// A decimal float prefix of s, narrowed to single precision; NaN counts as no number.
bool parse_float(const char* s, char** end, f32* out) {
  double d = std::strtod(s, end);
  // When nothing was converted, *out is left alone, so the caller's initial value stands.
  // Otherwise end marks where the number stopped, which lets the colour parser go on from there.
  if (*end == s) return false;
  // Both comparisons in clampf are false for NaN, which would pass through into the record. As 0
  // it is clamped like any number: "gamma = nan" stores 0.5.
  if (std::isnan(d)) d = 0.0;
  *out = static_cast<f32>(d);
  return true;
}

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Expects a trimmed value and a record already holding defaults. Bad bool, int and float values
// still overwrite the field, with a report; a colour without numbers leaves it as it was.
void store(TextFileReport& r, const GfxSettingsKey& k, const char* value) {
  switch (k.type) {
    case GFX_KEY_BOOL: {
      // The comparison is exact, so "True" is reported and stored as false.
      const bool on = !std::strcmp(value, "true") || !std::strcmp(value, "1");
      if (!on && std::strcmp(value, "false") && std::strcmp(value, "0"))
        r("%s = \"%s\" is neither true nor false; false stored", k.key, value);
      *int_field(k) = on ? 1 : 0;
      break;
    }
    case GFX_KEY_INT: {
      char* end;
      errno = 0;
      // Parsing stops at the first character that is not a digit, so "2.7" gives 2. A number too
      // large for long comes back as the largest long and is then clamped like other values out of
      // range.
      long v = std::strtol(value, &end, 10);
      const long lo = static_cast<long>(k.min), hi = static_cast<long>(k.max);
      if (end == value) {
        // Zero is still clamped: "res_scale = high" stores 1, the lower limit, and the report
        // shows that result.
        v = 0;
        r("%s = \"%s\" is not a number; %ld stored", k.key, value, v < lo ? lo : v > hi ? hi : v);
      } else if (v < lo || v > hi) {
        r("%s = %s is outside %ld..%ld; %ld stored", k.key, value, lo, hi, v < lo ? lo : hi);
      }
      *int_field(k) = static_cast<s32>(v < lo ? lo : v > hi ? hi : v);
      break;
    }
    case GFX_KEY_FLOAT: {
      char* end;
      f32 v = 0.0f;
      if (!parse_float(value, &end, &v))
        r("%s = \"%s\" is not a number; %.4f stored", k.key, value, clampf(0.0f, k.min, k.max));
      else if (v < k.min || v > k.max)
        r("%s = %s is outside %g..%g; %.4f stored", k.key, value, k.min, k.max, clampf(v, k.min, k.max));
      *float_field(k) = clampf(v, k.min, k.max);
      break;
    }
    case GFX_KEY_FLOAT3: {
      // "[r, g, b]": up to three numbers; a component not given keeps its default.
      f32* rgb = float_field(k);
      const char* p = value;
      if (*p == '[') ++p;
      for (int i = 0; i < 3; ++i) {
        // Separators are skipped before the second and third numbers, so "[0.5, 0.25, 1]" and "0.5
        // 0.25 1" read alike. The closing bracket is never looked for.
        if (i > 0)
          while (*p == ',' || *p == ' ') ++p;
        char* end;
        f32 v;
        if (!parse_float(p, &end, &v)) {
          // A missing first number is reported, while a list that ends early is accepted silently:
          // "[0.5]" sets red and leaves green and blue.
          if (i == 0) r("%s = \"%s\" holds no number; default kept", k.key, value);
          break;
        }
        rgb[i] = v;
        p = end;
      }
      for (int i = 0; i < 3; ++i) rgb[i] = clampf(rgb[i], 0.0f, 1.0f);
      break;
    }
  }
}

void read_file(std::FILE* f, const char* path) {
  TextFileReport r("[settings]", path);
  // Keys before the first header have the empty section, which matches no row, so they are
  // ignored.
  char section[64] = "";
  char buf[kMaxLine + 1];
  bool too_long = false;
  while (text_read_line(f, buf, sizeof buf, &too_long)) {
    ++r.line;
    if (too_long) {
      // Cut in pieces, its tail would read as a line of its own and could set a key.
      r("line longer than %zu characters skipped", kMaxLine);
      continue;
    }
    char* s = trim(buf);
    // A '#' starts a comment just at the beginning of a line; later in a line it is part of the
    // value.
    if (!*s || *s == '#') continue;
    if (*s == '[') {
      const char* close = std::strchr(s, ']');
      if (!close) {
        r("section header without ']' skipped");
        continue;
      }
      size_t n = static_cast<size_t>(close - (s + 1));
      // An overlong name is cut to 63 characters to fit with its terminator. Text after the ']' is
      // ignored, and blanks inside the brackets are kept, so "[ output ]" matches no row.
      if (n > sizeof section - 1) n = sizeof section - 1;
      std::memcpy(section, s + 1, n);
      section[n] = '\0';
      continue;
    }
    // The first '=' splits the line, so further ones belong to the value.
    char* eq = std::strchr(s, '=');
    if (!eq) {
      r("no '=' on this line; skipped");
      continue;
    }
    *eq = '\0';
    char* key = trim(s);
    char* value = trim(eq + 1);
    // Section and key must both match. A key given twice is stored twice, the later line winning.
    for (const GfxSettingsKey& k : k_fields) {
      if (!std::strcmp(k.section, section) && !std::strcmp(k.key, key)) {
        store(r, k, value);
        break;
      }
    }
    // Keys of other sections or other versions of the program are left alone, silently.
  }
}

// ---- writing --------------------------------------------------------------------------

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // vsnprintf returns the length it wanted, not what it wrote: for a 300 character result, 255 are
  // in the buffer and 255 are appended. A negative result appends nothing.
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

}  // namespace

// ---- choice names -----------------------------------------------------------------------

const char* gfx_aspect_mode_name(s32 v) { return choice_name(k_aspect_names, v); }
s32 gfx_aspect_mode_parse(const char* name) { return choice_parse(k_aspect_names, name); }
const char* gfx_present_filter_name(s32 v) { return choice_name(k_filter_names, v); }
s32 gfx_present_filter_parse(const char* name) { return choice_parse(k_filter_names, name); }
const char* gfx_present_mode_name(s32 v) { return choice_name(k_present_names, v); }
s32 gfx_present_mode_parse(const char* name) { return choice_parse(k_present_names, name); }
const char* gfx_tex_filter_name(s32 v) { return choice_name(k_tex_filter_names, v); }
s32 gfx_tex_filter_parse(const char* name) { return choice_parse(k_tex_filter_names, name); }
const char* gfx_override_name(s32 v) { return choice_name(k_override_names, v); }
s32 gfx_override_parse(const char* name) { return choice_parse(k_override_names, name); }
const char* gfx_shading_name(s32 v) { return choice_name(k_shading_names, v); }
s32 gfx_shading_parse(const char* name) { return choice_parse(k_shading_names, name); }

// ---- the record and its file ----------------------------------------------------------

const char* gfx_settings_path() {
  const char* env = switch_value(Switch::KESTRIN_SETTINGS);
  return env && *env ? env : "kestrin.toml";
}

const GfxSettingsKey* gfx_settings_keys(u32* count) {
  // The count may be null. The table is static, so the returned pointer stays valid and is not the
  // caller's to free.
  if (count) *count = k_field_count;
  return k_fields;
}

void gfx_settings_defaults() {
  g_gfx = GfxSettings{};
  changed();
}

// After a direct write to g_gfx, skipping this leaves the counter unmoved and g_qol with the old
// input values.
void gfx_settings_touch() { changed(); }

int gfx_settings_load() {
  const char* path = gfx_settings_path();
  std::FILE* f = std::fopen(path, "r");
  gfx_settings_defaults();
  if (!f) return 0;  // no file: the defaults stand, which is no error
  read_file(f, path);
  std::fclose(f);
  // read_file writes fields without announcing them, and g_qol still holds the defaults from the
  // reset above. A successful load therefore moves the counter by two, a missing file by one.
  changed();
  return 1;
}

namespace {
std::string s_save_error;  // the last save's failure
}  // namespace

int gfx_settings_save() {
  std::string out =
      "# kestrin graphics settings -- written by the F4 overlay.\n"
      "# Delete this file to go back to defaults.\n";
  // The empty start differs from the first row's section, so the first header is written too.
  const char* section = "";
  for (const GfxSettingsKey& k : k_fields) {
    if (std::strcmp(k.section, section)) {
      section = k.section;
      appendf(out, "\n[%s]\n", section);
    }
    switch (k.type) {
      case GFX_KEY_BOOL: appendf(out, "%s = %s\n", k.key, *int_field(k) ? "true" : "false"); break;
      case GFX_KEY_INT: appendf(out, "%s = %d\n", k.key, *int_field(k)); break;
      // Four decimals are kept, so a value may come back slightly rounded: 0.33333 is reloaded as
      // 0.3333. Nothing is clamped on writing; limits are applied at the next load.
      case GFX_KEY_FLOAT: appendf(out, "%s = %.4f\n", k.key, static_cast<double>(*float_field(k))); break;
      case GFX_KEY_FLOAT3: {
        const f32* c = float_field(k);
        appendf(out, "%s = [%.4f, %.4f, %.4f]\n", k.key, static_cast<double>(c[0]), static_cast<double>(c[1]),
                static_cast<double>(c[2]));
        break;
      }
    }
  }
  s_save_error.clear();
  return file_replace(gfx_settings_path(), out.data(), out.size(), &s_save_error) ? 1 : 0;
}

// The pointer is into the stored string, which the next save clears, so a caller that keeps the
// text must copy it.
const char* gfx_settings_save_error() { return s_save_error.c_str(); }

// ---- presets ----------------------------------------------------------------------------

void gfx_preset_apply(int index) {
  if (index < 0 || index >= k_preset_count) return;
  const GfxPreset& p = k_presets[index];
  g_gfx.res_scale = p.res_scale;
  g_gfx.rtt = p.rtt;
  g_gfx.mipmaps = p.mipmaps;
  g_gfx.anisotropy = p.anisotropy;
  g_gfx.fog = p.fog;
  g_gfx.lighting = p.lighting;
  g_gfx.dither = p.dither;
  g_gfx.shading = p.shading;
  // These fields get the same value from each preset. A field added here that should count towards
  // recognising a preset needs its test in gfx_preset_current as well.
  g_gfx.tex_filter = 0;
  g_gfx.frameskip = 0;
  g_gfx.alpha_test = 0;
  g_gfx.texturing = 0;
  g_gfx.skip_lines = 0;
  g_gfx.skip_points = 0;
  // One announcement covers the whole batch, so consumers see one step of the counter. The file is
  // not written here.
  changed();
}

int gfx_preset_current() {
  // skip_lines and skip_points are set by every preset but not compared: a record that skips
  // them still shows its preset's name.
  const GfxSettings& g = g_gfx;
  // The default record matches "Medium", index 2. Raising its anisotropy from 1 to 4 then matches
  // no row and gives -1.
  for (int i = 0; i < k_preset_count; ++i) {
    const GfxPreset& p = k_presets[i];
    if (g.res_scale == p.res_scale && g.tex_filter == 0 && g.rtt == p.rtt && g.frameskip == 0 &&
        g.mipmaps == p.mipmaps && g.anisotropy == p.anisotropy && g.fog == p.fog && g.lighting == p.lighting &&
        g.dither == p.dither && g.shading == p.shading && g.alpha_test == 0 && g.texturing == 0)
      return i;
  }
  return -1;
}

const char* gfx_preset_name(int index) {
  // Accepts the -1 of gfx_preset_current directly, so the two calls can be chained.
  return index >= 0 && index < k_preset_count ? k_presets[index].name : "Custom";
}
