// The loading screen on the scheduler machine: a loader busy for a number of vblanks, the wait
// without drawing, the overlay screen and the plain one, the blink across loads, the exit
// during a load; the mission title block and the multiplayer rules page as recorded text.
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/loading/loading.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/text/text.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/sound/manager/manager.h"
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kOverlay = 0x09500000, kLabels = 0x09510000, kRules = 0x09520000;
constexpr u32 kLabelRoom = 32;

// One drawn string: the frame it was drawn in and what the text drawer was given.
struct Drawn {
  s32 frame;
  u8 font;
  std::string text;
  s8 style;
  s16 x, y;
  u32 colour;
  bool operator==(const Drawn&) const = default;
};

class LoadingScreen : public FlowTest {
 protected:
  void SetUp() override {
    m.use_os();
    // Label n reads "L<n>".
    m.fake(MMES_String, [](Game, s32 label) -> u32 {
      const u32 at = kLabels + kLabelRoom * static_cast<u32>(label);
      const std::string text = "L" + std::to_string(label);
      for (size_t i = 0; i <= text.size(); ++i) store<u8>(at + static_cast<u32>(i), i < text.size() ? text[i] : 0);
      return at;
    });
    // The loader works for `busy` vblanks from the request.
    m.fake(CDI_RequestLoad, [this](Game g, CdiRegistryP, Ptr<const char> name, s32) {
      requested_at = static_cast<u32>(threadman_vblank_count());
      names.push_back(name.host());
    });
    m.fake(CDI_LoaderBusy,
           [this](Game g, u32) -> u32 { return static_cast<u32>(threadman_vblank_count()) - requested_at < busy; });
    m.fake(VLM_EngineShutdown);
    m.fake(VLM_FrameTimer_Update_DeltaProducer, [](Game, FrameTimerP) { *g_ft_delta_60HzTicks = 1.0f; });
    copies = &m.fake(GeList_CopyFrameContext);
    m.fake(Gfx_BeginFrameList);
    m.fake(Gfx_ResetObjectTable);
    m.fake(Gfx_BeginObject, [this](Game, GfxStateP, f32 z) -> f32 {
      text_depth = z;
      return z;
    });
    m.fake(Gfx_EndObject);
    m.fake(Gfx_EmitSortedObjects);
    m.fake(Gfx_BindTexture);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Res_GetById, [](Game, s32 id) -> u32 { return 0x09600000 + static_cast<u32>(id); });
    m.fake(VLM_Sound_Tick_Milliseconds);
    m.fake(Obj_Send, [this](Game, ObjectP, ObjectP, u8 msg, u32) -> s32 {
      sends.push_back(msg);
      return 0;
    });
    m.fake(Menu_OverlayGet, [this](Game) { return overlay; });
    m.fake(Menu_OverlayGetMode, [this](Game) { return overlay_mode; });
    m.fake(Campaign_FindMission, [this](Game, s32) { return mission_index; });
    m.fake(Config_GetPlayMode, [this](Game, ConfigP) { return play_mode; });
    m.fake(Text_DrawString,
           [this](Game, u32, u8 font, Ptr<const char> text, s8 style, s16 x, s16 y, u8, u8, u32 colour) {
             drawn.push_back({frames, font, text.host(), style, x, y, colour});
           });
    m.fake(VLM_Flip_WaitVBlank_SetFrameBuf, [this](Game g, GfxStateP, s32) {
      ++frames;
      os::sceDisplayWaitVblankStart(g);
    });
    *g_loadScreenMode = 1;
    g_Nav->screen = 7;
    g_Nav->timer = 100.0f;
  }

  // The loading loop on a thread of the scheduler, for each name in turn; the vblank at which
  // the last call returned.
  u32 load(const std::vector<std::string>& files) {
    u32 returned = 0;
    const u32 entry = m.function<void(u32, u32)>("main", [&](Game g, u32, u32) {
      for (const std::string& f : files) {
        GuestFrame frame(g);
        const Ptr<char> name = frame.alloc<char>(32);
        for (size_t i = 0; i <= f.size(); ++i) name[i] = i < f.size() ? f[i] : 0;
        VLM_LoadingScreen_Loop_60Hz(g, name);
      }
      returned = static_cast<u32>(threadman_vblank_count());
    });
    m.start_thread("main", entry, 0x20);
    m.run_threads();
    return returned;
  }

  // The title block and the rules page recorded, not drawn.
  FakeCalls<u32>& fake_blocks() {
    m.fake(Seq_DrawMissionTitle, [this](Game, s32 index) { titles.push_back(index); });
    return m.fake(LoadScreen_Draw);
  }

  // A case of a table starts from a fresh record of what was drawn.
  void reset() {
    copies->calls.clear();
    m.trace.clear();
    frames = 0;
    names.clear(), sends.clear(), drawn.clear(), titles.clear();
    overlay_mode = 2;
    g_Nav->timer = 100.0f;
  }

  // The slots of the first frame's copies.
  std::vector<s32> first_copies() const {
    std::vector<s32> out;
    for (size_t i = 0; i < 3 && i < copies->count(); ++i) out.push_back(std::get<0>((*copies)[i]));
    return out;
  }

  FakeCalls<s32>* copies = nullptr;
  u32 requested_at = 0, busy = 5;
  u32 overlay = kOverlay;
  u8 overlay_mode = 2;
  s32 mission_index = 3;
  s8 play_mode = 0;
  s32 frames = 0;
  f32 text_depth = 0.0f;
  std::vector<std::string> names;
  std::vector<u8> sends;
  std::vector<Drawn> drawn;
  std::vector<s32> titles;
};

TEST_F(LoadingScreen, WithoutTheScreenItWaitsWithoutDrawingUntilTheFirstIdleVblank) {
  *g_loadScreenMode = 0;
  busy = 7;
  const u32 start = static_cast<u32>(threadman_vblank_count());
  const u32 returned = load({"PACK"});
  EXPECT_EQ(names, std::vector<std::string>{"PACK"});
  EXPECT_EQ(returned, start + 7);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(sends.empty());
  EXPECT_EQ(*g_loadBlinkPhase, 0.0f);
}

// One frame a vblank while the loader works: the overlay's two layers around the text, the
// sound ticked, the timer run; the text hides for 40 ticks of every 80, and the rhythm goes
// on across loads.
TEST_F(LoadingScreen, TheOverlayScreenBlinksInOneRhythmAcrossLoads) {
  busy = 50;
  load({"A", "B"});
  ASSERT_EQ(frames, 100);
  EXPECT_EQ(sends.size(), 200u);
  EXPECT_EQ(sends[0], MSG_DRAW10);
  EXPECT_EQ(sends[1], MSG_DRAW25);
  // Shown in the frames whose phase (1..100 after the frame's delta) is 1..39 or 80..99.
  std::vector<s32> shown;
  for (const Drawn& d : drawn) shown.push_back(d.frame);
  std::vector<s32> expected;
  for (s32 f = 0; f < 100; ++f)
    if ((f + 1) % 80 < 40) expected.push_back(f);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(drawn[0], (Drawn{0, 3, "L0", 1, 24, 16, kLoadTextColour}));
  EXPECT_EQ(*g_loadBlinkPhase, 100.0f);
  EXPECT_EQ(g_Nav->timer, 200.0f);
  EXPECT_EQ(trace_of({"VLM_Sound_Tick_Milliseconds"}).size(), 100u);
  EXPECT_EQ(copies->count(), 300u);
  EXPECT_EQ(first_copies(), (std::vector<s32>{0, 1, 2}));
  // The text's sub-list sorts in front of the overlay's layers: its depth lies in front of the
  // camera, where the sort orders depths (from 0 up every depth sorts as one), and nearer than
  // each of theirs.
  const OverlayShape k = *k_OverlayShape;
  EXPECT_LT(text_depth, 0.0f);
  for (const f32 layer : {k.backdrop_depth, k.marker_depth, k.top_depth}) EXPECT_LT(layer, text_depth);
}

// On screen 12 the mission decides between the overlay screen and the plain one, unless the
// screen left was 12 or 27; the plain screen draws only the grey text, without the overlay or
// the sound.
TEST_F(LoadingScreen, TheMissionScreenChoosesThePlainScreenForMissionsTwentyFourAndTwentyFive) {
  struct Case {
    s8 screen, left;
    s32 mission;
    bool plain;
    size_t mission_checks;
  };
  for (const Case& c : {Case{12, 12, 24, false, 0}, Case{12, 27, 25, false, 0}, Case{12, 5, 24, true, 1},
                        Case{12, 5, 25, true, 1}, Case{12, 5, 3, false, 1}, Case{7, 5, 24, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "screen " << int(c.screen) << " from " << int(c.left) << ", mission "
                                    << c.mission);
    reset();
    fake_blocks();
    g_Nav->screen = c.screen;
    g_Nav->history[0] = c.left;
    mission_index = c.mission;
    auto& checks = m.fake(Campaign_FindMission, [&](Game, s32) { return c.mission; });
    busy = 2;
    load({"PACK"});
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(checks.count(), c.mission_checks);
    if (c.plain) {
      EXPECT_TRUE(sends.empty());
      EXPECT_TRUE(titles.empty());
      EXPECT_EQ(first_copies(), (std::vector<s32>{0, 2, 1}));
      EXPECT_EQ(trace_of({"VLM_Sound_Tick_Milliseconds"}).size(), 0u);
      ASSERT_EQ(drawn.size(), 2u);
      EXPECT_EQ(drawn[0], (Drawn{0, 3, "L0", 1, 24, 16, kLoadGrey}));
    } else {
      EXPECT_EQ(sends.size(), 4u);
      EXPECT_EQ(titles, (c.screen == 12 ? std::vector<s32>{-1, -1} : std::vector<s32>{}));
    }
  }
}

// The text's colour: grey while the overlay is off, invisible early in a change.
TEST_F(LoadingScreen, TheTextIsGreyWithoutTheOverlayAndInvisibleEarlyInAChange) {
  struct Case {
    u8 overlay_mode;
    f32 timer;
    u32 colour;
  };
  for (const Case& c :
       {Case{2, 100.0f, kLoadTextColour}, Case{3, 100.0f, kLoadGrey}, Case{3, 0.0f, 0}, Case{2, 10.0f, 0}}) {
    reset();
    overlay_mode = c.overlay_mode;
    g_Nav->timer = c.timer;
    busy = 1;
    load({"PACK"});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, c.colour) << int(c.overlay_mode) << " " << c.timer;
  }
}

// Screen 22 draws the title of mission 24 or 25 by the special mission being entered (byte 0
// of the session's launch bytes, which the campaign sets before it requests the screen; byte 6,
// the session mode, is only set once the screen runs); any other screen in multiplayer draws the
// rules page in the text's colour.
TEST_F(LoadingScreen, TheScreenBlockFollowsTheScreenAndThePlayMode) {
  auto& rules = fake_blocks();
  g_Nav->screen = 22;
  busy = 1;
  for (const s8 special : {s8{6}, s8{5}, s8{1}, s8{-1}}) {
    g_SessionInfo->special_index = special;
    g_SessionInfo->launch_mode = 0;  // the first special mission of a session
    load({"A"});
  }
  g_SessionInfo->special_index = -1;
  g_SessionInfo->launch_mode = 5;  // the session mode a special mission left behind
  load({"B"});
  EXPECT_EQ(titles, (std::vector<s32>{25, 24}));
  EXPECT_EQ(rules.count(), 0u);
  g_Nav->screen = 7;
  play_mode = 2;
  load({"D"});
  ASSERT_EQ(rules.count(), 1u);
  EXPECT_EQ(std::get<0>(rules[0]), kLoadTextColour);
}

// An exit asked for while a file loads ends the loading thread at the next frame boundary.
TEST_F(LoadingScreen, AnExitDuringALoadEndsTheThread) {
  busy = 1000;
  bool came_back = false;
  const u32 user = m.function<void(u32, u32)>("user", [](Game g, u32, u32) {
    os::sceKernelDelayThread(g, 100000);  // six vblanks
    *g_engineExitFlag = 1;
  });
  m.start_thread("user", user, 0x10);
  const u32 entry = m.function<void(u32, u32)>("main", [&](Game g, u32, u32) {
    VLM_LoadingScreen_Loop_60Hz(g, Ptr<const char>(kLabels));
    came_back = true;
  });
  const s32 id = m.start_thread("main", entry, 0x20);
  m.run_threads();
  EXPECT_FALSE(came_back);
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 7);
  EXPECT_EQ(trace_of({"VLM_EngineShutdown"}).size(), 1u);
  EXPECT_LT(threadman_find(static_cast<u32>(id)), 0);
}

// The title block: the number line, the first title line three times (two shades under it),
// the second line, all from the widest line's centred x; then the mission's description.
TEST_F(LoadingScreen, TheMissionTitleBlock) {
  m.fake(Campaign_FindMission, [](Game, s32) { return 9; });
  auto& words = m.fake(Campaign_GetMissionWord, [](Game, s32) { return 100; });
  m.fake(Campaign_GetMissionWord2, [](Game, s32) { return 77; });
  m.fake(Menu_TextWidth,
         [](Game, u8, Ptr<const char> text, f32) { return 10 * static_cast<s32>(std::string(text.host()).size()); });
  auto& mes = m.fake(Menu_ShowMesString);
  g_Config->mission = 4;
  Seq_DrawMissionTitle(g(), -1);
  ASSERT_EQ(words.count(), 1u);
  EXPECT_EQ(std::get<0>(words[0]), 9);
  EXPECT_EQ(drawn, (std::vector<Drawn>{{0, 2, "L12 5", 1, 215, 84, 0xC0120800},
                                       {0, 0, "L101", 1, 216, 108, 0x32FF7F40},
                                       {0, 0, "L101", 2, 216, 108, 0x7F160303},
                                       {0, 0, "L101", 1, 215, 108, 0xC8120800},
                                       {0, 3, "L102", 1, 215, 140, 0xC0120800}}));
  ASSERT_EQ(mes.count(), 1u);
  EXPECT_EQ(std::string(std::get<0>(mes[0]).host()), "MES_MISSION");
  EXPECT_EQ(std::get<1>(mes[0]), 77);
  // Outside the campaign the number line is left out.
  drawn.clear();
  play_mode = 1;
  Seq_DrawMissionTitle(g(), 9);
  EXPECT_EQ(drawn.size(), 4u);
}

// The rules page: the mode's header, a line a rule as its mode wants them, the line counter
// advanced past each, the mode's description; nothing at difficulty 6 or for a mode outside the
// table.
TEST_F(LoadingScreen, TheRulesPage) {
  m.fake(NetRules_Get, [](Game) { return kRules; });
  s8 difficulty = 0;
  m.fake(Config_GetDifficulty, [&](Game, ConfigP) { return difficulty; });
  auto& mes = m.fake(Menu_ShowMesString);
  struct Case {
    u8 mode, option3;
    s8 difficulty;
    std::vector<std::pair<std::string, s16>> lines;  // text and y
    s32 end_line;
    s32 message;  // -1 none
  };
  const std::vector<Case> cases = {
      {0, 3, 0, {{"L820", 16}, {"L830 : L832", 48}, {"L833 : L836", 64}, {"L841 : L845", 80}}, 6, 40},
      {4,
       3,
       0,
       {{"L824", 16}, {"L830 : L832", 48}, {"L833 : L836", 64}, {"L847 : L852", 80}, {"L841 : L845", 96}},
       7,
       44},
      {1,
       3,
       0,
       {{"L821", 16}, {"L830 : L832", 48}, {"L833 : L836", 64}, {"L869 : L980", 80}, {"L841 : L845", 96}},
       7,
       41},
      {0, 5, 0, {{"L820", 16}, {"L830 : L832", 48}, {"L833 : L836", 64}}, 5, 40},
      {6, 3, 0, {}, 0, -1},
      {0, 3, 6, {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", option 3 " << int(c.option3) << ", difficulty "
                                    << int(c.difficulty));
    NetRules r{};
    r.team = 1, r.time_option = 2, r.option3 = c.option3, r.option11 = 4, r.option12 = 5, r.mode = c.mode;
    m.poke_bytes(kRules, &r, sizeof r);
    difficulty = c.difficulty;
    drawn.clear();
    mes.calls.clear();
    *g_loadScreenLine = 0;
    LoadScreen_Draw(g(), 0x11223344);
    std::vector<std::pair<std::string, s16>> lines;
    for (const Drawn& d : drawn) {
      lines.push_back({d.text, d.y});
      EXPECT_EQ(d.colour, 0x11223344u);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(*g_loadScreenLine, c.end_line);
    ASSERT_EQ(mes.count(), c.message < 0 ? 0u : 1u);
    if (c.message >= 0) {
      EXPECT_EQ(std::string(std::get<0>(mes[0]).host()), "MES_RULES");
      EXPECT_EQ(std::get<1>(mes[0]), c.message);
    }
  }
}

// A rules line is cut to its buffer, whatever the labels hold (mended).
TEST_F(LoadingScreen, ARulesLineIsBounded) {
  m.fake(NetRules_Get, [](Game) { return kRules; });
  m.fake(Config_GetDifficulty, [](Game, ConfigP) { return s8{0}; });
  m.fake(Menu_ShowMesString);
  const std::string long_label(300, 'x');
  m.poke_str(kLabels + 0x8000, long_label);
  m.fake(MMES_String, [](Game, s32 label) -> u32 { return label == 830 ? kLabels + 0x8000 : kLabels; });
  m.poke_str(kLabels, "L");
  NetRules r{};
  m.poke_bytes(kRules, &r, sizeof r);
  LoadScreen_Draw(g(), 0);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].text, std::string(kLoadLineRoom - 1, 'x'));
}

TEST(LoadingScreenRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(VLM_LoadingScreen_Loop_60Hz),
      FUNCTION_AT(Seq_DrawMissionTitle),
      FUNCTION_AT(LoadScreen_Draw),
      FUNCTION_AT(Seq_BootLoadState),
  });
  expect_data_at({
      {provisional::g_loadScreenMode, "g_loadScreenMode", 4},
      {provisional::g_loadBlinkPhase, "g_loadBlinkPhase", 4},
      {provisional::g_loadScreenLine, "g_loadScreenLine", 4},
      {provisional::k_LoadRulesHeaders, "k_LoadRulesHeaders", 12},
      {provisional::k_LoadRulesMessages, "k_LoadRulesMessages", 12},
      {provisional::k_BootLangPacks, "k_BootLangPacks", 112},
      {provisional::k_BootTextures, "k_BootTextures", 64},
      {provisional::k_BootGlyphRequest, "k_BootGlyphRequest", 16},
  });
}

}  // namespace
