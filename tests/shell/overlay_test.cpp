// The overlay without a GPU: the settings window on headless ImGui, input routing, the saves
// of F4 and F5 on a dummy SDL window, the cockpit water's picture area, and the hardware
// statistics on fixture /proc/stat files and an injected clock.
#include <SDL.h>
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "runtime/host/gfx_settings.h"
#include "runtime/mods/param_editor.h"
#include "runtime/shell/hardware_stats.h"
#include "runtime/shell/input_bindings.h"
#include "runtime/shell/ui.h"
#include "runtime/shell/ui_internal.h"
#include "tests/host/host_files.h"
#include "tests/support/build_paths.h"
#include "tests/support/imgui_headless.h"
#include "tests/support/test_machine.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The window's title, spaces included, is what id_in and window_rect look it up by, so it must
// match the title that ui_settings_window draws or the presses below reach nothing.
constexpr char kSettings[] = "Settings  (F4 closes)";

// Time in milliseconds that moves when a test adds to it. It is shared by the tests in this file
// and the settings fixture does not reset it, so tests there must rely on differences, not on
// absolute values.
u64 s_overlay_now = 1'000'000;
u64 overlay_test_clock() { return s_overlay_now; }

class SettingsWindow : public ::testing::Test {
 protected:
  // Settings, window state and bindings are globals that outlive a test, so each test starts by
  // putting them back. The members below are built before this body runs, which means
  // KESTRIN_SETTINGS already points into the scratch directory when the bindings are reloaded.
  SettingsWindow() {
    g_gfx = GfxSettings{};
    ui_state() = UiState{};
    ui_state().visible = true;
    ui_set_clock(overlay_test_clock);
    input_bindings_reload();
    frame();  // a window's first frame lays it out; items take input from the next
  }
  // Runs while the members are still alive, so the globals are reset before the headless ImGui,
  // the environment variable and the scratch directory go.
  ~SettingsWindow() override {
    ui_state() = UiState{};
    ui_set_clock(nullptr);
    g_gfx = GfxSettings{};
  }
  // Draws one frame of the settings window and returns its text. A value control reads as its
  // value in braces followed by its label, such as "{ 3x } Window scale (1440x816)", which is the
  // form the tests search for.
  std::string frame() { return ui.frame(ui_settings_window); }
  // Shows a tab: pressed on one frame, drawn on the next.
  std::string open_tab(const char* tab) {
    // Three frames follow the press and the text of the last is returned, so what the previous tab
    // drew is not in it. Naming a tab that is not shown leaves the current one open.
    HeadlessImGui::press(HeadlessImGui::id_in(kSettings, {"tabs", tab}));
    frame();
    frame();
    return frame();
  }

  // Declaration order matters: settings is built from dir, and env takes a pointer into settings.
  // The bindings file, controls.ini, is written to this directory as well.
  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  HeadlessImGui ui;
};

TEST_F(SettingsWindow, AdvancedAddsTheGeEngineAndDebugTabs) {
  std::string text = frame();
  for (const char* t : {"Output", "Renderer", "Colour", "Input"}) EXPECT_THAT(text, HasSubstr(t));
  for (const char* t : {"Engine", "Debug", "Frame skip"}) EXPECT_THAT(text, Not(HasSubstr(t)));
  // Without the advanced switch there is no GE tab to press, so its text must not turn up even
  // after trying to open it.
  EXPECT_THAT(open_tab("GE"), Not(HasSubstr("Overrides applied to every primitive")));
  ui_state().advanced = true;
  // One frame lets the new tabs be laid out before the text is read and before open_tab presses
  // one of them.
  frame();
  text = frame();
  for (const char* t : {"Output", "Renderer", "GE", "Engine", "Colour", "Input", "Debug", "Frame skip"})
    EXPECT_THAT(text, HasSubstr(t));
  text = open_tab("GE");
  EXPECT_THAT(text, HasSubstr("Overrides applied to every primitive the game submits."));
  EXPECT_THAT(text, HasSubstr("Backface culling"));
  EXPECT_THAT(open_tab("Engine"), HasSubstr("The engine stores fog as a near/far pair"));
}

TEST_F(SettingsWindow, SlidersShowOffAndTheirUnits) {
  // Frame skip and the Debug tab are shown in advanced mode, so four of the cases below would find
  // nothing without this.
  ui_state().advanced = true;
  // Each case writes straight into g_gfx and reads back the label. The "off" value depends on the
  // field: 0 for frame skip and the dump interval, 1 for anisotropy. Window scale also names the
  // resulting size: 3 x 480 by 3 x 272 is 1440x816.
  struct Case {
    s32* field;
    s32 value;
    const char* tab;
    const char* shown;
  } cases[] = {
      {&g_gfx.frameskip, 0, "Output", "{ off } Frame skip"},
      {&g_gfx.frameskip, 3, "Output", "{ 3 frames } Frame skip"},
      {&g_gfx.window_scale, 3, "Output", "{ 3x } Window scale (1440x816)"},
      {&g_gfx.anisotropy, 1, "Renderer", "{ off } Anisotropy"},
      {&g_gfx.anisotropy, 2, "Renderer", "{ 2x } Anisotropy"},
      {&g_gfx.frame_dump_every, 0, "Debug", "{ off } Frame dump interval"},
      {&g_gfx.frame_dump_every, 60, "Debug", "{ every 60 frames } Frame dump interval"},
  };
  for (const Case& c : cases) {
    *c.field = c.value;
    EXPECT_THAT(open_tab(c.tab), HasSubstr(c.shown)) << c.shown;
  }
}

TEST_F(SettingsWindow, NeutralResetsTheColourGradeAndAnnouncesIt) {
  // All four values start away from their neutral ones (0, 1, 1, 1), so a slider that the button
  // missed would still show its old figure.
  g_gfx.brightness = 0.3f;
  g_gfx.contrast = 1.7f;
  g_gfx.saturation = 0.0f;
  g_gfx.gamma = 2.2f;
  open_tab("Colour");
  // Read after the tab is open, so that a generation counted up while getting there cannot pass
  // for the button's announcement.
  const u32 before = g_gfx_generation;
  HeadlessImGui::press(HeadlessImGui::id_in(kSettings, {"tabs", "Colour", "Neutral"}));
  frame();
  EXPECT_GT(g_gfx_generation, before);
  const std::string text = frame();
  EXPECT_THAT(text, HasSubstr("{ 0.00 } Brightness"));
  EXPECT_THAT(text, HasSubstr("{ 1.00 } Contrast"));
  EXPECT_THAT(text, HasSubstr("{ 1.00 } Saturation"));
  EXPECT_THAT(text, HasSubstr("{ 1.00 } Gamma"));
}

TEST_F(SettingsWindow, SaveNowThatFailsSaysSoForThreeSecondsAndLeavesTheBindings) {
  std::filesystem::create_directory(settings);  // the settings file cannot be replaced
  // Gives the save a changed binding to write. The settings go first, and when they fail
  // controls.ini is not written either, which the exists check below relies on.
  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_GUN, InputBinding{INPUT_BIND_KEY, SDL_SCANCODE_G, 1});
  frame();
  HeadlessImGui::press(HeadlessImGui::id_in(kSettings, {"Save now"}));
  frame();
  std::string text = frame();
  EXPECT_THAT(text, HasSubstr("Could not save settings"));
  // Why, where the window said it saves on close.
  EXPECT_THAT(text, HasSubstr("Not saved: cannot replace " + settings + ": Is a directory"));
  EXPECT_THAT(text, Not(HasSubstr("saved to")));
  EXPECT_FALSE(std::filesystem::exists(dir / "controls.ini"));
  // The clock has stood still since the press, so this is 2999 ms after the failure and the
  // message still shows. One more millisecond makes 3000 and ends it: the message lives while the
  // elapsed time is below 3000.
  s_overlay_now += 2999;
  EXPECT_THAT(frame(), HasSubstr("Could not save settings"));
  s_overlay_now += 1;
  EXPECT_THAT(frame(), Not(HasSubstr("Could not save settings")));

  // With the directory out of the way the same button works. The reason for the earlier failure
  // must give way to the usual line about saving on close, and both files are written.
  std::filesystem::remove(settings);
  HeadlessImGui::press(HeadlessImGui::id_in(kSettings, {"Save now"}));
  frame();
  text = frame();
  EXPECT_THAT(text, HasSubstr("Saved"));
  EXPECT_THAT(text, HasSubstr("saved to " + settings + " on close"));
  EXPECT_THAT(text, Not(HasSubstr("Not saved")));
  EXPECT_TRUE(std::filesystem::exists(settings));
  EXPECT_THAT(read_file(dir / "controls.ini"), HasSubstr("G"));
}

// F4 opens the window inside the game's window at window scale 1 (480 x 272) and 2, and a
// window made smaller takes it back inside.
TEST_F(SettingsWindow, OpensInsideTheGameWindowAtEveryScale) {
  // In the rectangle x and y are the corner, z is the width and w the height, so r.w is a height
  // while the plain w is the display's width. The rectangle is read inside the frame, right after
  // the window is drawn.
  const auto expect_inside = [](HeadlessImGui& imgui, float w, float h, bool first = false) {
    HeadlessImGui::display(w, h);
    ImVec4 r{};
    imgui.frame([&] {
      ui_settings_window();
      r = HeadlessImGui::window_rect(kSettings);
    });
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.z <= w && r.y + r.w <= h)
        << "at " << w << "x" << h << ": " << r.z << "x" << r.w << " at " << r.x << "," << r.y;
    // Being inside the display is not enough for a first opening, as a tiny window would pass too.
    // At 480 x 272 the window must cover more than 32640 of the 130560 pixels.
    if (first) { EXPECT_GT(r.z * r.w, w * h / 4) << "a first opening takes much of the display"; }
  };
  for (const auto& [w, h] : {std::pair{480.0f, 272.0f}, std::pair{960.0f, 544.0f}}) {
    // A new ImGui for each size, so that no position or size remembered from an earlier opening
    // takes part.
    HeadlessImGui first;  // the window's first opening
    expect_inside(first, w, h, true);
  }
  // The fixture's own window is laid out at the large size first and then shrunk. It must be
  // inside on the very first frame at 480 x 272, and the second call checks that it stays there.
  HeadlessImGui::display(960, 544);
  frame();
  expect_inside(ui, 480, 272);  // the game's window made smaller
  expect_inside(ui, 480, 272);
}

// The keys' help is made from the bindings in force: a rebound key is named in its new place,
// START's key is named for the screens that wait for it, and a key bound to two actions is
// pointed out.
TEST_F(SettingsWindow, TheKeyHelpFollowsTheBindingsNamesStartAndShowsAKeyBoundTwice) {
  std::string help = ui_keyboard_help(true);
  EXPECT_THAT(help, HasSubstr("V view"));
  EXPECT_THAT(help, HasSubstr("Escape, F1 pause (START)"));
  EXPECT_THAT(help, HasSubstr("START: F1 (the briefing's sortie"));
  EXPECT_THAT(help, HasSubstr("W/S pitch down/up"));

  // Rebinding the view replaces V by B, whereas P for pause is named in front of Escape and F1,
  // which both keep working as pause keys in the help.
  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_CHANGE_VIEW, InputBinding{INPUT_BIND_KEY, SDL_SCANCODE_B, 1});
  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_PAUSE, InputBinding{INPUT_BIND_KEY, SDL_SCANCODE_P, 1});
  help = ui_keyboard_help(true);
  EXPECT_THAT(help, HasSubstr("B view"));
  EXPECT_THAT(help, Not(HasSubstr("V view")));
  EXPECT_THAT(help, HasSubstr("P, Escape, F1 pause (START)"));
  EXPECT_EQ(ui_duplicate_bindings(INPUT_DEVICE_KEYBOARD), "");

  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_GUN, InputBinding{INPUT_BIND_KEY, SDL_SCANCODE_B, 1});
  // The message names the gun first although it was bound last, so the order does not follow the
  // order of binding. input_binding_duplicate answers with the other action that shares the key,
  // or -1 when there is none.
  EXPECT_EQ(ui_duplicate_bindings(INPUT_DEVICE_KEYBOARD), "B is bound to both Gun / confirm and Change view.\n");
  EXPECT_EQ(input_binding_duplicate(INPUT_DEVICE_KEYBOARD, INPUT_CHANGE_VIEW), INPUT_GUN);
  EXPECT_EQ(input_binding_duplicate(INPUT_DEVICE_KEYBOARD, INPUT_ROLL_LEFT), -1);
  const std::string tab = open_tab("Input");
  EXPECT_THAT(tab, HasSubstr("B gun;"));
  EXPECT_THAT(tab, HasSubstr("B is bound to both Gun / confirm and Change view."));
  EXPECT_THAT(ui_mouse_help(), HasSubstr("Mouse button 1: gun; Mouse button 3: missile"));
  // The bindings are global and would outlast this test, so the keys set above are dropped here.
  input_bindings_reload();
}

TEST_F(SettingsWindow, ControllerAxisBindingsShowTheirHalfOrRange) {
  // SDL's virtual joystick stands in for hardware. It has to be attached, opened and handed to the
  // bindings before the controller page can show axis bindings for it.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_THROTTLE;
  d.naxes = 4;
  d.nbuttons = 4;
  d.name = "Test throttle";
  const int index = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  input_bindings_device(joy);
  const struct {
    // The mode says how much of the axis drives the action: 1 and -1 are the positive and negative
    // half, 2 the full range and -2 the full range reversed. All four actions are bound to axis 1,
    // so the mode alone makes their rows differ.
    s32 action, mode;
  } axes[] = {{INPUT_ROLL_LEFT, 1}, {INPUT_ROLL_RIGHT, -1}, {INPUT_BRAKE, 2}, {INPUT_ACCELERATE, -2}};
  for (const auto& a : axes)
    input_binding_set(INPUT_DEVICE_CONTROLLER, a.action, InputBinding{INPUT_BIND_JOY_AXIS, 1, a.mode});
  ui_state().input_src = INPUT_DEVICE_CONTROLLER;
  open_tab("Input");
  HeadlessImGui::press(HeadlessImGui::id_in(kSettings, {"tabs", "Input", "Rebind flight controls"}));
  frame();
  const std::string text = frame();
  // Each action's row, from its name to the end of its line.
  auto row = [&](const char* action) {
    // The bars on both sides make this match a whole table cell, not the same words in a help
    // line. An action that is not found gives an empty row, and a row on the last line without a
    // newline runs to the end of the text.
    const size_t at = text.find(std::string("| ") + action + " |");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_THAT(row("Roll left"), HasSubstr("{ Positive half }"));
  EXPECT_THAT(row("Roll right"), HasSubstr("{ Negative half }"));
  EXPECT_THAT(row("Brake"), HasSubstr("{ Full range }"));
  EXPECT_THAT(row("Accelerate"), HasSubstr("{ Full reversed }"));
  EXPECT_THAT(row("Gun / confirm"), Not(HasSubstr("{ ")));  // not an axis: no combo
  // Undone in reverse: the bindings let go of the joystick before it is closed, and it is closed
  // before its device is detached and the subsystem ends.
  input_bindings_device(nullptr);
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST(OverlayRouting, OpenWindowsKeepKeyboardAndMouseFromTheGame) {
  const struct {
    u32 kind;
    bool claimed_while_open;
  } kinds[] = {{SDL_KEYDOWN, true},
               {SDL_KEYUP, true},
               {SDL_TEXTINPUT, true},
               {SDL_MOUSEMOTION, true},
               {SDL_MOUSEBUTTONDOWN, true},
               {SDL_MOUSEBUTTONUP, true},
               {SDL_MOUSEWHEEL, true},
               {SDL_CONTROLLERBUTTONDOWN, false},
               {SDL_CONTROLLERAXISMOTION, false},
               {SDL_JOYBUTTONDOWN, false},
               {SDL_JOYAXISMOTION, false},
               {SDL_WINDOWEVENT, false},
               {SDL_QUIT, false},
               {SDL_TEXTEDITING, false}};
  for (const auto& k : kinds) {
    // With no window open nothing is claimed, whatever the kind. With one open, controller,
    // joystick, window and quit events still go through, so the game can be flown and closed while
    // the settings are on screen.
    EXPECT_FALSE(ui_event_claimed(k.kind, false)) << k.kind;
    EXPECT_EQ(ui_event_claimed(k.kind, true), k.claimed_while_open) << k.kind;
  }
  // The parameter-table editor's window counts as open too.
  ASSERT_EQ(plane_ui_visible(), 0);
  plane_ui_toggle();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  EXPECT_EQ(ui_handle_event(&e), 1);
  e.type = SDL_CONTROLLERBUTTONDOWN;
  EXPECT_EQ(ui_handle_event(&e), 0);
  // The toggle flips global state, so this second call also leaves the editor closed for the tests
  // that follow.
  plane_ui_toggle();
  e.type = SDL_KEYDOWN;
  EXPECT_EQ(ui_handle_event(&e), 0);
}

// The overlay's life on SDL's dummy video driver: no device, so no frames, but the toggles and
// the saves of a real run.
class OverlayLife : public ::testing::Test {
 protected:
  // This is SetUp and not a constructor because the ASSERT macros return from the function they
  // stand in, which a constructor does not allow.
  void SetUp() override {
    g_gfx = GfxSettings{};
    input_bindings_reload();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    win = SDL_CreateWindow("overlay", 0, 0, 480, 272, 0);
    ASSERT_NE(win, nullptr);
    // The replacement box captures nothing, so what it is told goes into static members. Those
    // keep their contents from test to test, hence the clearing below.
    ui_set_message_box([](const char* title, const char* text, SDL_Window*) {
      boxes.push_back(title);
      box_texts.push_back(text);
    });
    box_texts.clear();
    boxes.clear();
    const UiInitInfo info{win, nullptr, nullptr, nullptr, nullptr, 0};
    // An ASSERT inside the lambda leaves the lambda, not SetUp, but it still marks the test as
    // failed.
    capture_stderr([&] { ASSERT_EQ(ui_init(&info), 1); });
  }
  // GoogleTest runs this even when SetUp stopped at an ASSERT, so the window may be null. The
  // overlay is shut down first, while its window still exists.
  void TearDown() override {
    capture_stderr([] { ui_shutdown(); });
    ui_set_message_box(nullptr);
    if (win) SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_gfx = GfxSettings{};
  }

  ScratchDir dir;
  std::string settings = dir / "kestrin.toml";
  ScopedEnv env{"KESTRIN_SETTINGS", settings.c_str()};
  ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  SDL_Window* win = nullptr;
  static inline std::vector<std::string> boxes, box_texts;
};

TEST_F(OverlayLife, ClosingTheSettingsWindowSavesSettingsAndBindings) {
  // Opening writes nothing; the save belongs to the second toggle, which closes the window.
  ui_toggle();
  EXPECT_EQ(ui_visible(), 1);
  EXPECT_FALSE(std::filesystem::exists(settings));
  input_binding_set(INPUT_DEVICE_KEYBOARD, INPUT_GUN, InputBinding{INPUT_BIND_KEY, SDL_SCANCODE_G, 1});
  ui_toggle();
  EXPECT_EQ(ui_visible(), 0);
  EXPECT_TRUE(std::filesystem::exists(settings));
  EXPECT_TRUE(std::filesystem::exists(dir / "controls.ini"));
  EXPECT_TRUE(boxes.empty());

  std::filesystem::remove(settings);
  std::filesystem::create_directory(settings);  // now it cannot be written
  ui_toggle();
  const std::string log = capture_stderr([] { ui_toggle(); });
  EXPECT_EQ(ui_visible(), 0);  // closed all the same
  // Said with the reason: in the box, in the log and over the game, where the player looks
  // once the window is closed.
  const std::string why = "cannot replace " + settings + ": Is a directory";
  EXPECT_THAT(boxes, ::testing::ElementsAre("Settings could not be saved"));
  EXPECT_THAT(box_texts, ::testing::ElementsAre(HasSubstr(why)));
  EXPECT_THAT(log, HasSubstr("[settings] could not save the settings: " + why));
  // The overlay has no device to draw with here, so the notice over the game is read by drawing
  // the same windows on a headless ImGui.
  HeadlessImGui imgui;
  EXPECT_THAT(imgui.frame(ui_draw_windows), HasSubstr("Settings not saved: " + why));
  std::filesystem::remove(settings);
  // Opens and closes once more with the path free again. That save succeeds, so the count of boxes
  // stays at one and the notice goes away.
  ui_toggle();
  ui_toggle();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_THAT(imgui.frame(ui_draw_windows), Not(HasSubstr("Settings not saved"))) << "a save that works ends it";
}

TEST_F(OverlayLife, TheReadoutToggledOnceIsSavedAtShutdown) {
  ui_toggle_readout();
  EXPECT_EQ(g_gfx.show_fps, 1);
  EXPECT_FALSE(std::filesystem::exists(settings));
  // TearDown shuts the overlay down a second time after this, so ui_shutdown has to bear being
  // called twice.
  capture_stderr([] { ui_shutdown(); });
  EXPECT_THAT(read_file(settings), HasSubstr("show_fps = true"));
}

// Integer mode takes the largest whole scale that fits: 1920/480 is 4 but 1080/272 is 3.97, so 3,
// giving 1440 x 816 with margins of 240 and 132. Keep mode fills one direction and does not round:
// 1080 x 480/272 is about 1905.88 wide at x 7.06, where present_dest_rect, in whole pixels, gives
// 1905 and 7.
TEST(CockpitWater, PictureAreaFollowsTheAspectMode) {
  struct Case {
    s32 mode;
    f32 w, h;
    UiRect want;
  } cases[] = {
      {GFX_ASPECT_INTEGER, 1920, 1080, {240, 132, 1440, 816}},
      {GFX_ASPECT_INTEGER, 400, 200, {-40, -36, 480, 272}},  // never below one time
      {GFX_ASPECT_STRETCH, 1920, 1080, {0, 0, 1920, 1080}},
      {GFX_ASPECT_KEEP, 1920, 1080, {(1920 - 1080 * 480.0f / 272) / 2, 0, 1080 * 480.0f / 272, 1080}},
      {GFX_ASPECT_KEEP, 960, 1080, {0, (1080 - 960 * 272.0f / 480) / 2, 960, 960 * 272.0f / 480}},
      {GFX_ASPECT_4_3, 1920, 1080, {240, 0, 1440, 1080}},
      {GFX_ASPECT_4_3, 800, 1000, {0, 200, 800, 600}},
  };
  for (const Case& c : cases) {
    const UiRect r = ui_picture_area(c.mode, c.w, c.h);
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.mode << " " << c.w;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.mode << " " << c.w;
    EXPECT_FLOAT_EQ(r.w, c.want.w) << c.mode << " " << c.w;
    EXPECT_FLOAT_EQ(r.h, c.want.h) << c.mode << " " << c.w;
  }
}

TEST(HardwareStats, GpuFigureIsTheBusiestEngineOfTheAdapter) {
  const f64 inf = std::numeric_limits<f64>::infinity();
  const HardwareGpuSample samples[] = {
      {"pid_10_luid_0x00000000_0x0000D1A3_phys_0_eng_0_engtype_3D", 30, 1},
      {"pid_22_luid_0x00000000_0x0000D1A3_phys_0_eng_0_engtype_3D", 25, 1},
      {"pid_22_luid_0x00000000_0x0000D1A3_phys_0_eng_3_engtype_Copy", 40, 1},
      {"pid_31_luid_0x00000000_0x0000BEEF_phys_0_eng_0_engtype_3D", 90, 1},  // another adapter
      {"pid_40_luid_0x00000000_0x0000D1A3_phys_0_eng_0_engtype_3D", -5, 1},
      {"pid_41_luid_0x00000000_0x0000D1A3_phys_0_eng_0_engtype_3D", inf, 1},
      {"pid_42_luid_0x00000000_0x0000D1A3_phys_0_eng_0_engtype_3D", 50, 0},  // not valid
      {nullptr, 50, 1},
  };
  f64 usage = -1;
  // Samples of one engine are added up over the processes, then the largest engine wins: engine 0
  // has 30 + 25 = 55, engine 3 has 40. The negative, infinite, invalid and nameless samples are
  // left out; counting the -5 would give 50.
  ASSERT_TRUE(hardware_gpu_usage(samples, std::size(samples), 0, 0xD1A3, &usage));
  EXPECT_DOUBLE_EQ(usage, 55.0);
  const HardwareGpuSample busy[] = {{"luid_0x00000001_0x00000002_phys_0_eng_1", 70, 1},
                                    {"luid_0x00000001_0x00000002_phys_0_eng_1", 60, 1}};
  // Here the sum is 70 + 60 = 130, which is held at 100. The names carry no process part, so the
  // adapter and engine are found without it.
  ASSERT_TRUE(hardware_gpu_usage(busy, 2, 1, 2, &usage));
  EXPECT_DOUBLE_EQ(usage, 100.0);
  // An adapter that no sample belongs to gives no figure, which is different from a figure of 0.
  EXPECT_FALSE(hardware_gpu_usage(samples, std::size(samples), 7, 7, &usage));
}

TEST(HardwareStats, CpuFigureNeedsTwoReadingsAndRestartsWhenShownAgain) {
  ScratchDir dir;
  const std::string stat = dir / "stat";
  // user nice system idle iowait irq softirq steal
  write_file(stat, "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
  // The sampler is given a bare pointer to the path, so the string must outlive it.
  HardwareSampler sampler;
  sampler.proc_stat = stat.c_str();
  HardwareStats out{};
  EXPECT_TRUE(sampler.sample(&out));
  EXPECT_EQ(out.cpu_valid, 0);                              // one reading is no rate
  write_file(stat, "cpu  150 0 150 1000 200 0 0 0 0 0\n");  // total +500, idle +400
  sampler.sample(&out);
  EXPECT_EQ(out.cpu_valid, 1);
  // Time waiting for I/O counts as idle: 700 + 100 becomes 1000 + 200, so 400 of the 500 new ticks
  // were idle and 100/500 is 20 percent. The cpu0 line in the first file plays no part.
  EXPECT_DOUBLE_EQ(out.cpu_usage, 20.0);
  // Forgets the earlier reading, so the next one is a first reading again and yields no rate over
  // the time the statistics were hidden.
  sampler.restart();
  write_file(stat, "cpu  300 0 300 1100 200 0 0 0 0 0\n");
  sampler.sample(&out);
  EXPECT_EQ(out.cpu_valid, 0);
  write_file(stat, "cpu  300 0 300 1000 200 0 0 0 0 0\n");  // idle went back: no figure
  sampler.sample(&out);
  EXPECT_EQ(out.cpu_valid, 0);
  write_file(stat, "garbage\n");
  EXPECT_FALSE(sampler.sample(&out));
  EXPECT_EQ(out.gpu_valid, 0);  // no NVIDIA library: N/A
  capture_stderr([&] { EXPECT_FALSE(sampler.nvidia.open("00000000:01:00.0", "libkestrin-no-such-nvml.so")); });

  char name[128];
  // Spaces at both ends go and each run inside becomes one space. A name of nothing but spaces
  // ends up empty.
  hardware_clean_name("   Some   Vendor  CPU @ 3.0GHz  ", name, sizeof name);
  EXPECT_STREQ(name, "Some Vendor CPU @ 3.0GHz");
  hardware_clean_name("    ", name, sizeof name);
  EXPECT_STREQ(name, "");
}

TEST(HardwareStats, WorkerSamplesWhileShownAndOldSamplesReadAsNotAvailable) {
  ScratchDir dir;
  const std::string stat = dir / "stat";
  write_file(stat, "cpu  100 0 100 700 100 0 0 0\n");
  // The sources and the clock are set before init, so the worker uses them from its first sample.
  hardware_stats_set_sources(stat.c_str(), nullptr);
  s_overlay_now = 50'000;
  hardware_stats_set_clock(overlay_test_clock);
  capture_stderr([] { hardware_stats_init("Test GPU", nullptr, false, nullptr); });
  EXPECT_STREQ(hardware_stats_read().gpu_name, "Test GPU");
  EXPECT_EQ(hardware_stats_read().sample_time, 0u);  // asleep while hidden
  hardware_stats_set_visible(true);
  // The first sample arrives at once; the worker then waits up to a second for the next.
  for (int i = 0; i < 500 && hardware_stats_read().sample_time == 0; ++i) SDL_Delay(2);
  EXPECT_EQ(hardware_stats_read().sample_time, 50'000u);
  replace_file(stat, "cpu  150 0 150 1000 200 0 0 0\n");  // the worker may be reading it
  s_overlay_now += 1000;
  // This waits up to two seconds of real time, longer than the worker's pause of up to one second;
  // moving the test clock does not wake it. The loop ends early once the second reading has made a
  // rate.
  for (int i = 0; i < 1000 && !hardware_stats_read().cpu_valid; ++i) SDL_Delay(2);
  HardwareStats hw = hardware_stats_read();
  EXPECT_EQ(hw.cpu_valid, 1);
  EXPECT_DOUBLE_EQ(hw.cpu_usage, 20.0);
  EXPECT_EQ(hw.gpu_valid, 0);
  // Hidden before the clock moves on, otherwise the worker could take a fresh sample and the old
  // one would not be seen to expire.
  hardware_stats_set_visible(false);
  s_overlay_now += 3001;  // the worker sleeps: the last sample grows old
  EXPECT_EQ(hardware_stats_read().cpu_valid, 0);
  // The worker must have ended before the clock and the path are taken away from under it.
  hardware_stats_shutdown();
  hardware_stats_set_clock(nullptr);
  hardware_stats_set_sources(nullptr, nullptr);
}

TEST(HardwareStats, DeviceFigureComesFromTheNvidiaLibraryWhenItHasTheDevice) {
  // Loading the same path again gives the same loaded library, so a figure set through this handle
  // is the one that NvidiaUsage reads.
  void* lib = dlopen(kFakeNvmlPath, RTLD_NOW);
  ASSERT_NE(lib, nullptr);
  auto set_gpu = reinterpret_cast<void (*)(unsigned)>(dlsym(lib, "fake_nvml_set_gpu"));
  ASSERT_NE(set_gpu, nullptr);
  NvidiaUsage nvidia;
  std::string said = capture_stderr([&] {
    EXPECT_FALSE(nvidia.open("", kFakeNvmlPath));  // not an NVIDIA device
    EXPECT_FALSE(nvidia.open("00000000:02:00.0", kFakeNvmlPath));
    EXPECT_TRUE(nvidia.open("00000000:01:00.0", kFakeNvmlPath));
  });
  EXPECT_THAT(said, HasSubstr("[hardware] NVIDIA driver telemetry for 00000000:02:00.0: unavailable"));
  EXPECT_THAT(said, HasSubstr("[hardware] NVIDIA driver telemetry for 00000000:01:00.0: available"));
  f64 usage = -1;
  set_gpu(37);
  ASSERT_TRUE(nvidia.read(&usage));
  EXPECT_DOUBLE_EQ(usage, 37.0);
  set_gpu(101);  // out of range: no figure
  EXPECT_FALSE(nvidia.read(&usage));

  // With no processor file to read, the sampler still delivers the graphics figure: the two are
  // gathered and marked valid independently.
  HardwareSampler sampler;
  sampler.proc_stat = "/nonexistent/stat";
  capture_stderr([&] { ASSERT_TRUE(sampler.nvidia.open("00000000:01:00.0", kFakeNvmlPath)); });
  set_gpu(64);
  HardwareStats out{};
  sampler.sample(&out);
  EXPECT_EQ(out.gpu_valid, 1);
  EXPECT_DOUBLE_EQ(out.gpu_usage, 64.0);
  EXPECT_EQ(out.cpu_valid, 0);
  nvidia.close();
  sampler.nvidia.close();
  dlclose(lib);
}

// The keyboard prompt's modal on headless ImGui: each frame of the prompt's loop is one ImGui
// frame, and the test presses the modal's buttons.
HeadlessImGui* s_prompt_ui = nullptr;
// ui_prompt is given a plain function without arguments, so what a case wants pressed and how far
// it has come are kept in globals.
const char* s_prompt_press = nullptr;
int s_prompt_frames = 0;

// Returning 0 tells the prompt's loop that the game's window was closed. The press comes on the
// third frame, when the modal has been laid out, and the tenth frame ends a prompt in which
// nothing was pressed.
int prompt_frame() {
  if (++s_prompt_frames == 3 && s_prompt_press)
    HeadlessImGui::press(HeadlessImGui::id_in("Enter text", {s_prompt_press}));
  s_prompt_ui->frame(ui_prompt_draw);
  return s_prompt_frames < 10 ? 1 : 0;
}

TEST(OverlayPrompt, ConfirmsTheLineCutToItsCapacityOrCancels) {
  HeadlessImGui ui;
  s_prompt_ui = &ui;
  // Capacity counts UTF-16 units, with one kept back: 4 leaves the three units of the C with
  // cedilla, "a" and the space. Those take 4 bytes in UTF-8, so counting bytes with one kept back
  // would have lost the space.
  struct Case {
    const char* press;
    u32 capacity;
    bool confirmed;
    std::u16string out;
  } cases[] = {
      {"OK", 64, true, u"\u00C7a va \u2014 \u00E9t\u00E9"},  // UTF-16 through the UTF-8 edit line and back
      {"OK", 4, true, u"\u00C7a "},
      {"Cancel", 64, false, u"unchanged"},
      {nullptr, 64, false, u"unchanged"},  // the window closed while asking
  };
  for (const Case& c : cases) {
    s_prompt_press = c.press;
    s_prompt_frames = 0;
    // A marker text, so that a cancelled or abandoned prompt can be seen to leave the caller's
    // string alone.
    std::u16string out = u"unchanged";
    EXPECT_EQ(ui_prompt(u"Pilot name?", u"\u00C7a va \u2014 \u00E9t\u00E9", &out, c.capacity, prompt_frame),
              c.confirmed);
    EXPECT_EQ(out, c.out) << (c.press ? c.press : "closed");
  }
  s_prompt_frames = 0;
  std::u16string out;
  EXPECT_FALSE(ui_prompt(u"?", u"", &out, 1, prompt_frame));  // no room for a character
  // A capacity of 1 is refused before the first frame, so the player is not shown a prompt that
  // could not take an answer.
  EXPECT_EQ(s_prompt_frames, 0);
  s_prompt_ui = nullptr;
}

}  // namespace
