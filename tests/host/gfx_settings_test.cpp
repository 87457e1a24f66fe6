/*
 * Runs the graphics settings through a real file and checks what lands in the global record g_gfx,
 * in the text on disk and in g_qol. The fixture points KESTRIN_SETTINGS into a fresh folder and
 * puts the defaults back before each of its tests, because g_gfx and the counter g_gfx_generation
 * outlive a single test. From there a test either writes text, loads it and reads g_gfx, or edits
 * g_gfx, saves and reads the text. An edit made straight to g_gfx is handed on by
 * gfx_settings_touch, while loads and presets do that step themselves. The last two tests go
 * without the fixture.
 */
#include "runtime/host/gfx_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/host/qol_switches.h"
#include "tests/host/host_files.h"
#include "tests/support/test_machine.h"

namespace {

// Compares bytes, not values: two floats match only with identical bits, so 0.0 and -0.0 would
// count as different. That strictness is what makes the save and load test exact.
bool same_record(const GfxSettings& a, const GfxSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every test works on a settings file in a scratch folder.
class GfxSettingsFile : public ::testing::Test {
 protected:
  // The order of these three members matters. path is built from dir, and env takes its characters
  // from path, so each needs the one above it constructed first. Destruction runs backwards, so
  // the folder is removed last.
  ScratchDir dir;
  std::string path = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", path.c_str()};

  void SetUp() override {
    capture_stderr([] { gfx_settings_defaults(); });
  }

  // Loads text as the settings file; returns what the load printed.
  std::string load(const std::string& text) {
    // No reset is needed before a load, since gfx_settings_load goes back to the defaults before
    // it reads. A key absent from text therefore ends at its default, not at the value of an
    // earlier load.
    write_file(path, text);
    int ok = 0;
    std::string err = capture_stderr([&] { ok = gfx_settings_load(); });
    EXPECT_EQ(ok, 1);
    return err;
  }
};

TEST_F(GfxSettingsFile, NoFileLeavesTheDefaultsSilently) {
  // A value set by hand must not survive a load that finds no file: the call returns 0 but still
  // resets the whole record and counts as one change.
  g_gfx.res_scale = 3;
  const u32 gen = g_gfx_generation;
  int ok = -1;
  EXPECT_EQ(capture_stderr([&] { ok = gfx_settings_load(); }), "");
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(same_record(g_gfx, GfxSettings{}));
  EXPECT_EQ(g_gfx_generation, gen + 1);

  // With the file present the change steps run twice: after the defaults and after reading.
  write_file(path, "");
  EXPECT_EQ(gfx_settings_load(), 1);
  // Counted from gen: one step for the load without a file, then two for the load with one.
  EXPECT_EQ(g_gfx_generation, gen + 3);
}

TEST_F(GfxSettingsFile, PathComesFromTheEnvironment) {
  EXPECT_STREQ(gfx_settings_path(), path.c_str());
  ScopedEnv empty{"KESTRIN_SETTINGS", ""};
  EXPECT_STREQ(gfx_settings_path(), "kestrin.toml");
  ScopedEnv unset{"KESTRIN_SETTINGS", nullptr};
  EXPECT_STREQ(gfx_settings_path(), "kestrin.toml");
}

TEST_F(GfxSettingsFile, DefaultsAreWrittenInTheFileLayout) {
  ASSERT_EQ(gfx_settings_save(), 1);
  const std::string text = read_file(path);
  const std::string header =
      "# kestrin graphics settings -- written by the F4 overlay.\n"
      "# Delete this file to go back to defaults.\n";
  // Guards the literal 101 used by the substr calls below: 58 characters in the first header line
  // and 43 in the second, newlines included.
  ASSERT_EQ(header.size(), 101u);
  EXPECT_EQ(text.substr(0, 101), header);
  EXPECT_TRUE(text.substr(101).starts_with(
      "\n[output]\nfullscreen = false\nwindow_scale = 2\naspect_mode = 0\npresent_filter = 1\n"
      "present_mode = 1\nletterbox = [0.0000, 0.0000, 0.0000]\n\n[pacing]\n"));
  EXPECT_NE(text.find("letterbox = [0.0000, 0.0000, 0.0000]\n\n[pacing]\nthrottle = true\n"
                      "speed_percent = 100\nnative_60fps = true\nframeskip = 0\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n[colour]\nbrightness = 0.0000\ncontrast = 1.0000\n"), std::string::npos);
  // Eight sections, each after an empty line, in this order.
  size_t at = 0;
  for (const char* s : {"output", "pacing", "render", "ge", "engine", "input", "colour", "debug"}) {
    // Each search starts just past the previous hit, so a section that exists but stands too early
    // is not found and the test stops there.
    size_t next = text.find("\n\n[" + std::string(s) + "]\n", at);
    ASSERT_NE(next, std::string::npos) << s;
    at = next + 1;
  }
  // Two header lines, an empty line and a title for each of the eight sections, and one line per
  // key: 2 + 16 + 56 = 74. A new key or section changes this sum.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 8 * 2 + 56);
  EXPECT_TRUE(text.ends_with("frame_dump_every = 0\ntex_dump = false\n"));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(GfxSettingsFile, SaveAndLoadKeepEveryValue) {
  // Move every key away from its default, to a value inside its range.
  u32 n = 0;
  const GfxSettingsKey* keys = gfx_settings_keys(&n);
  // A key added to the table must also be counted here and in the newline sum of the layout test.
  ASSERT_EQ(n, 56u);
  u8* base = reinterpret_cast<u8*>(&g_gfx);
  for (u32 i = 0; i < n; ++i) {
    const GfxSettingsKey& k = keys[i];
    // The table gives each key's byte offset in the record, so the same address is viewed as
    // integer or float and k.type decides which view is used. Booleans are stored as s32 too.
    s32* iv = reinterpret_cast<s32*>(base + k.offset);
    f32* fv = reinterpret_cast<f32*>(base + k.offset);
    switch (k.type) {
      case GFX_KEY_BOOL: *iv = !*iv; break;
      // Goes to the top of the range, or to the bottom when the key is already at the top, so the
      // value changes wherever the range holds more than one number.
      case GFX_KEY_INT: *iv = *iv == static_cast<s32>(k.max) ? static_cast<s32>(k.min) : static_cast<s32>(k.max); break;
      case GFX_KEY_FLOAT: *fv = k.min + 0.75f * (k.max - k.min); break;  // four decimals at most
      // Three different values, so swapped components would show. All are exact in binary and fit
      // four decimals (0.0625 uses all four), so the text loses nothing.
      case GFX_KEY_FLOAT3: fv[0] = 0.25f, fv[1] = 0.5f, fv[2] = 0.0625f; break;
    }
  }
  g_gfx.contrast = 1.2345f;  // four decimals survive
  const GfxSettings edited = g_gfx;
  // Without this check the comparison after the load could pass on a record that was never edited.
  ASSERT_FALSE(same_record(edited, GfxSettings{}));
  ASSERT_EQ(gfx_settings_save(), 1);

  // The load resets g_gfx before reading, so a match with edited can only come from the file.
  // Silence shows that no value was clamped or rejected.
  EXPECT_EQ(capture_stderr([] { EXPECT_EQ(gfx_settings_load(), 1); }), "");
  EXPECT_TRUE(same_record(g_gfx, edited));
  // And what is loaded saves to the same text.
  const std::string first = read_file(path);
  ASSERT_EQ(gfx_settings_save(), 1);
  EXPECT_EQ(read_file(path), first);
}

TEST_F(GfxSettingsFile, ValuesAreParsedAndClamped) {
  struct Case {
    const char* text;
    std::function<double()> field;
    double want;
  };
  auto I = [](s32& f) { return [&f] { return static_cast<double>(f); }; };
  auto F = [](f32& f) { return [&f] { return static_cast<double>(f); }; };
  // Numbers are clamped into the key's range. Text that is no number ends at the lowest value, not
  // at the default: "big" gives window_scale 1 although the default is 2. A trailing "# ..." is
  // harmless after a number, but makes a boolean false because the whole text has to match. In
  // lists a run of commas and blanks is one separator, so in [0.5,,, ,-3, 0.75] the -3 is the
  // second component and is clamped to 0.
  const Case cases[] = {
      {"[pacing]\nspeed_percent = 1000\n", I(g_gfx.speed_percent), 800},
      {"[pacing]\nspeed_percent = 10\n", I(g_gfx.speed_percent), 25},
      {"speed_percent = 300\n[pacing]\n", I(g_gfx.speed_percent), 100},    // before any section
      {"[ pacing ]\nspeed_percent = 300\n", I(g_gfx.speed_percent), 100},  // section " pacing "
      {"[Pacing]\nspeed_percent = 300\n", I(g_gfx.speed_percent), 100},    // case matters
      {"[pacing]\nSpeed_percent = 300\n", I(g_gfx.speed_percent), 100},
      {"[pacing]\nspeed_percent = 300\nspeed_percent = 200\n", I(g_gfx.speed_percent), 200},  // later wins
      {"[render]\nres_scale=3\n", I(g_gfx.res_scale), 3},
      {"  [render]  \r\n\t res_scale \t=\t 3 \r\n", I(g_gfx.res_scale), 3},
      {"[output]\nfullscreen = yes\n", I(g_gfx.fullscreen), 0},
      {"[output]\nfullscreen = TRUE\n", I(g_gfx.fullscreen), 0},
      {"[output]\nfullscreen = 1\n", I(g_gfx.fullscreen), 1},
      {"[output]\nfullscreen = true\n", I(g_gfx.fullscreen), 1},
      {"[output]\nfullscreen = true # on\n", I(g_gfx.fullscreen), 0},
      {"[pacing]\nthrottle = 0\n", I(g_gfx.throttle), 0},
      {"[output]\nwindow_scale = 3 # triple\n", I(g_gfx.window_scale), 3},
      {"[output]\nwindow_scale = big\n", I(g_gfx.window_scale), 1},
      {"[output]\nwindow_scale = 4.9\n", I(g_gfx.window_scale), 4},
      {"[output]\nwindow_scale =\n", I(g_gfx.window_scale), 1},
      {"[render]\nanisotropy = -99999999999999999999\n", I(g_gfx.anisotropy), 1},
      {"[debug]\nframe_dump_every = 99999999999999999999\n", I(g_gfx.frame_dump_every), 100000},
      {"[colour]\ncontrast = bright\n", F(g_gfx.contrast), 0.5},
      {"[colour]\ncontrast = nan\n", F(g_gfx.contrast), 0.5},
      {"[colour]\ngamma = inf\n", F(g_gfx.gamma), 2.5},
      {"[colour]\nbrightness = -0.25\n", F(g_gfx.brightness), -0.25},
      {"[engine]\nfog_distance = 1e9\n", F(g_gfx.fog_distance), 4.0},
      {"[output]\nletterbox = [1.5, 0.5]\n", F(g_gfx.letterbox[0]), 1.0},
      {"[output]\nletterbox = [1.5, 0.5]\n", F(g_gfx.letterbox[1]), 0.5},
      {"[output]\nletterbox = 0.25 0.5 0.75\n", F(g_gfx.letterbox[2]), 0.75},
      {"[engine]\nfog_color = [0.5,,, ,-3, 0.75]\n", F(g_gfx.fog_color[1]), 0.0},
      {"[engine]\nfog_color = [0.5,,, ,-3, 0.75]\n", F(g_gfx.fog_color[2]), 0.75},
      {"[engine]\nfog_color = [red, 0.5, 0.5]\n", F(g_gfx.fog_color[1]), 0.0},  // stops at the first
  };
  for (const Case& c : cases) {
    // The cases don't lean on each other: the second leaves speed_percent at 25, yet the third,
    // whose key is ignored, expects the default 100.
    load(c.text);
    EXPECT_FLOAT_EQ(c.field(), c.want) << c.text;
  }
}

TEST_F(GfxSettingsFile, MalformedLinesAreReportedAndSkipped) {
  std::string err = load(
      "[output]\n"
      "window_scale = 3\n"
      "just some words\n"
      "[render\n"  // no ']': the section stays output
      "present_mode = 0\n"
      "window_scale = 9\n"
      "fullscreen = yes\n");
  // The default is 1, so the 0 shows that the key after the broken header was still read as part
  // of [output].
  EXPECT_EQ(g_gfx.present_mode, 0);
  EXPECT_EQ(g_gfx.window_scale, 6);
  EXPECT_EQ(g_gfx.fullscreen, 0);
  EXPECT_NE(err.find("[settings] " + path + ":3: no '=' on this line; skipped\n"), std::string::npos) << err;
  EXPECT_NE(err.find(":4: section header without ']' skipped\n"), std::string::npos) << err;
  EXPECT_NE(err.find(":6: window_scale = 9 is outside 1..6; 6 stored\n"), std::string::npos) << err;
  EXPECT_NE(err.find(":7: fullscreen = \"yes\" is neither true nor false; false stored\n"), std::string::npos);
  // Unknown keys and sections are another version's business: no message.
  EXPECT_EQ(load("[future]\nwarp = 9\n[render]\nhdr = true\n"), "");
}

TEST_F(GfxSettingsFile, LongLinesAndBinaryJunkChangeNothingElse) {
  // The tail of an over-long comment would read as its own line if the line were cut in pieces.
  std::string text = "[render]\nres_scale = 2\n# " + std::string(509, 'x') + "res_scale = 4\nmipmaps = false\n";
  std::string err = load(text);
  EXPECT_EQ(g_gfx.res_scale, 2);
  EXPECT_EQ(g_gfx.mipmaps, 0);
  EXPECT_NE(err.find(":3: line longer than 511 characters skipped"), std::string::npos) << err;

  // A line of exactly 511 characters is still a line.
  std::string exact = "res_scale = 3" + std::string(511 - 13, ' ');
  load("[render]\n" + exact + "\n");
  EXPECT_EQ(g_gfx.res_scale, 3);

  // Binary junk: every byte value, NULs and lines without ends; then one good line.
  std::string junk;
  // 37 has no factor in common with 256, so each pass yields every byte value exactly once, with
  // rep shifting the sequence. Each pass thus holds one newline and one NUL, which makes 40 line
  // breaks in junk.
  for (int rep = 0; rep < 40; ++rep)
    for (int b = 0; b < 256; ++b) junk.push_back(static_cast<char>((b * 37 + rep) & 0xff));
  // The newline in front ends the last junk line, so the section title starts a line of its own.
  // The second copy of junk must not disturb the value already read.
  err = load(junk + "\n[pacing]\nspeed_percent = 150\n" + junk);
  EXPECT_EQ(g_gfx.speed_percent, 150);
  // The report stops after a few lines and counts the rest.
  EXPECT_NE(err.find("more problem lines not shown\n"), std::string::npos) << err;
  // The two junk copies hold 80 newlines, yet at most 17 lines may be printed, the closing count
  // included.
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 17);
}

TEST_F(GfxSettingsFile, AFailedSaveLeavesTheOldFileWhole) {
  write_file(path, "[render]\nres_scale = 4\n");
  g_gfx.res_scale = 2;
  const GfxSettings before = g_gfx;

  // The temporary file cannot be made (its name is taken by a folder).
  std::filesystem::create_directory(path + ".tmp");
  EXPECT_EQ(gfx_settings_save(), 0);
  EXPECT_EQ(read_file(path), "[render]\nres_scale = 4\n");
  EXPECT_TRUE(same_record(g_gfx, before));
  std::filesystem::remove(path + ".tmp");

  // The rename fails (the settings path is a folder that is not empty).
  ScopedEnv into_dir{"KESTRIN_SETTINGS", dir.path().c_str()};
  EXPECT_EQ(gfx_settings_save(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + ".tmp"));

  // A folder no one may create files in.
  ScopedEnv proc{"KESTRIN_SETTINGS", "/proc/kestrin.toml"};
  EXPECT_EQ(gfx_settings_save(), 0);
}

// A link planted at the temporary path leaves the file it names untouched, and the settings
// file stays a file of its own.
TEST_F(GfxSettingsFile, ASaveNeverWritesThroughALinkAtItsTemporary) {
  const std::string victim = dir / "victim.txt";
  write_file(victim, "precious");
  std::filesystem::create_symlink(victim, path + ".tmp");
  ASSERT_EQ(gfx_settings_save(), 1);
  EXPECT_EQ(read_file(victim), "precious");
  // symlink_status does not follow links, so a link moved into place at path would be seen as a
  // link and fail here.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
  EXPECT_NE(read_file(path).find("[render]"), std::string::npos);
}

TEST_F(GfxSettingsFile, PresetsAreAppliedAndRecognised) {
  EXPECT_EQ(gfx_preset_current(), 2);  // the defaults are "Medium"
  const char* names[] = {"Ultra", "High", "Medium", "Low"};
  for (int i = 0; i < 4; ++i) {
    // Three keys that each preset puts back to 0. They are set again on every pass, so each preset
    // has to do the reset itself.
    g_gfx.frameskip = 3;
    g_gfx.alpha_test = 2;
    g_gfx.skip_lines = 1;
    gfx_preset_apply(i);
    EXPECT_EQ(gfx_preset_current(), i);
    EXPECT_STREQ(gfx_preset_name(i), names[i]);
    EXPECT_EQ(g_gfx.frameskip + g_gfx.alpha_test + g_gfx.skip_lines, 0);
  }
  // "Low": native resolution, no render-to-texture or mipmaps, fog, lighting, dither off, flat.
  EXPECT_EQ(g_gfx.res_scale + g_gfx.rtt + g_gfx.mipmaps, 1);
  EXPECT_EQ(g_gfx.fog + g_gfx.lighting + g_gfx.dither + g_gfx.shading, 4);

  gfx_preset_apply(0);
  // Not every key counts for recognition: with skip_points changed the record is still "Ultra",
  // while a changed anisotropy turns it into "Custom".
  g_gfx.skip_points = 1;
  EXPECT_EQ(gfx_preset_current(), 0);
  g_gfx.anisotropy = 4;
  EXPECT_EQ(gfx_preset_current(), -1);
  EXPECT_STREQ(gfx_preset_name(-1), "Custom");
  EXPECT_STREQ(gfx_preset_name(4), "Custom");

  const u32 gen = g_gfx_generation;
  // An index outside 0..3 is ignored completely: no field changes and no generation step is made.
  // A valid one makes exactly one step.
  gfx_preset_apply(4);
  gfx_preset_apply(-1);
  EXPECT_EQ(g_gfx.anisotropy, 4);
  EXPECT_EQ(g_gfx_generation, gen);
  gfx_preset_apply(1);
  EXPECT_EQ(g_gfx_generation, gen + 1);
}

TEST_F(GfxSettingsFile, EveryChangeHandsTheInputKeysOver) {
  g_gfx.rstick_cam = 0;
  g_gfx.rstick_invert = 1;
  g_gfx.rstick_sens = 250;
  g_gfx.modern_controls = 0;
  g_gfx.r3_view = 0;
  const u32 gen = g_gfx_generation;
  // The assignments above alone announce nothing; this call raises the generation and copies the
  // five input keys to g_qol.
  gfx_settings_touch();
  EXPECT_EQ(g_gfx_generation, gen + 1);
  EXPECT_EQ(g_qol.rstick_cam, 0);
  EXPECT_EQ(g_qol.rstick_invert, 1);
  EXPECT_EQ(g_qol.rstick_sens, 250);
  EXPECT_EQ(g_qol.modern_controls, 0);
  EXPECT_EQ(g_qol.r3_view, 0);

  load("[input]\nrstick_sens = 5\nr3_view = true\n");
  // g_qol receives the clamped value, 10 for the 5 in the file. rstick_invert, left at 1 above and
  // absent from the file, is back at its default 0.
  EXPECT_EQ(g_qol.rstick_sens, 10);
  EXPECT_EQ(g_qol.r3_view, 1);
  EXPECT_EQ(g_qol.rstick_invert, 0);
}

TEST(GfxSettingsQolOff, SwitchesStayOffWhateverTheKeysSay) {
  // SR_QOL_OFF is read once per run, so this runs in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The load, the touch and the preset are each a chance to hand the keys over, and none may
  // switch anything on. rstick_sens has to stay at 100, not 0. The child reports through its exit
  // code, and its environment changes end with it.
  EXPECT_EXIT(
      {
        setenv("SR_QOL_OFF", "", 1);
        setenv("KESTRIN_SETTINGS", "/nonexistent/kestrin.toml", 1);
        gfx_settings_load();
        g_gfx.rstick_cam = 1;
        g_gfx.rstick_sens = 300;
        gfx_settings_touch();
        gfx_preset_apply(0);
        const QolSwitches& q = g_qol;
        std::exit(q.rstick_cam == 0 && q.rstick_invert == 0 && q.rstick_sens == 100 && q.modern_controls == 0 &&
                          q.r3_view == 0
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GfxSettingsNames, EveryChoiceNameParsesBack) {
  struct Choice {
    const char* (*name)(s32);
    s32 (*parse)(const char*);
    s32 count;
  };
  const Choice choices[] = {
      {gfx_aspect_mode_name, gfx_aspect_mode_parse, 4},   {gfx_present_filter_name, gfx_present_filter_parse, 2},
      {gfx_present_mode_name, gfx_present_mode_parse, 3}, {gfx_tex_filter_name, gfx_tex_filter_parse, 3},
      {gfx_override_name, gfx_override_parse, 3},         {gfx_shading_name, gfx_shading_parse, 3}};
  for (const Choice& c : choices) {
    // Valid values are 0 to count - 1, so adding a choice means raising its count in the table
    // above.
    for (s32 v = 0; v < c.count; ++v) EXPECT_EQ(c.parse(c.name(v)), v) << c.name(v);
    EXPECT_STREQ(c.name(c.count), "?");
    EXPECT_STREQ(c.name(-1), "?");
    // "?" is the answer for any value out of range, so it must not parse back into a real choice.
    EXPECT_EQ(c.parse("?"), -1);
    EXPECT_EQ(c.parse(nullptr), -1);
  }
  // The round trip would still pass if two names were swapped, since name and parse would agree
  // with each other. These checks tie two constants to their exact text.
  EXPECT_STREQ(gfx_aspect_mode_name(GFX_ASPECT_4_3), "Force 4:3");
  EXPECT_STREQ(gfx_present_mode_name(GFX_PRESENT_MAILBOX), "Mailbox (no tearing, no wait)");
}

}  // namespace
