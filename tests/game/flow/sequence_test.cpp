// The top-level sequence: its handler's messages, and its states' updates and draws over
// several frames, with everything they call faked.
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/flow/front_end.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/elements.h"

namespace {

// Message that runs the current state's handler with argument 1, where MSG_UPDATE runs the same
// handler with 0.
constexpr u8 kStateDraw = 24;
// Message for the pass on top of the state's own drawing: the fade and then the scene overlay.
constexpr u8 kOverlayDraw = 26;
constexpr u32 kPad = 0x08900000;  // the pad record the input fake hands out

// The fixture sends messages to the sequence's handler while everything the states call is faked.
// The machine records the name of each faked call in a trace, and the tests compare that trace
// with the sequence state left in memory. Results, fade answers, pressed buttons and the input
// mask are set by each test, so a state can be led down a chosen path over several frames.
class Sequence : public FlowTest {
 protected:
  std::vector<u32> results;       // Mission_GetResultFlags, one per call (0 after)
  std::vector<s32> fade_running;  // Fade_IsRunning, one per call (0 after)
  u32 input_mask = 0xFFFFFFFF;
  // Only an address to pass as the handler's object; the fixture writes nothing to it.
  const ObjectP seq{0x08901000};

  void SetUp() override {
    // The answer is taken from the queue when the call is made, so a test may fill the queue after
    // the fakes are installed.
    m.fake(Mission_GetResultFlags, [this](Game) { return next(results); });
    m.fake(Fade_IsRunning, [this](Game, FadeP) { return s32(next(fade_running)); });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPad); });
    m.fake(Input_GetMask, [this](Game, InputStateP) { return input_mask; });
    // Fakes without a body only record the call. Any of the state functions faked here is thus
    // seen in the trace without running.
    m.fake(Seq_BootLoadState);
    m.fake(Seq_SystemSetupState);
    m.fake(Seq_LoadMission);
    m.fake(Seq_SoundTestState);
    m.fake(Seq_DebugSceneSelect);
    m.fake(Seq_LoadCommonBanksState);
    m.fake(Fade_Init);
    m.fake(Fade_Update);
    m.fake(Fade_Draw);
    m.fake(Fade_Start);
    m.fake(SndSrc_Update);
    m.fake(Movie_DrawFrame);
    m.fake(Scene_DrawOverlay);
    m.fake(TrackRec_RecordTick);
    // Without a body this answers 0, the run mode in which the mission's draw records the track.
    m.fake(Obj_GetRunMode);
    m.fake(Obj_SetState);
    m.fake(Obj_KillList);
    m.fake(Bgm_Stop);
    m.fake(Config_SetFlag336);
    m.fake(Config_InitFromSystem);
    m.fake(CDI_RestoreLevel);
    m.fake(CDI_SaveLevel);
    m.fake(Menu_OverlaySetMode);
    m.fake(Gfx_SaveScreenCopy);
    m.fake(Gfx_DrawScreenCopy);
    m.fake(Gfx_ApplyMaterial);
    m.fake(Sprite_DrawRect);
    m.fake(FrontEnd_Session);
    m.fake(FrontEnd_End);
    m.fake(Nav_Init);
    m.fake(Snd_StopAll);
    m.fake(Load_ReleaseSoundBanks);
  }
  template <typename T>
  static T next(std::vector<T>& queue) {
    // An exhausted queue answers zero, so a case lists only the answers that matter. For example,
    // {1, 0} means the fade is running at the first question and finished from the second on.
    if (queue.empty()) return T{};
    const T v = queue.front();
    queue.erase(queue.begin());
    return v;
  }
  s32 send(u8 msg) { return Seq_Handler(g(), seq, msg, 0); }
  // The calls a case is judged by: everything but the per-frame fade, movie and input calls.
  std::vector<std::string> judged_calls() const {
    std::vector<std::string> out;
    // Entries keep their order, and only the names listed are dropped. Fade_Start and
    // Fade_IsRunning aren't among them, since they belong to particular states.
    for (const std::string& t : m.trace)
      if (t != "Fade_Update" && t != "Movie_DrawFrame" && t != "Mission_GetResultFlags" && t != "Input_GetPadRecord" &&
          t != "Input_GetMask")
        out.push_back(t);
    return out;
  }
};

TEST_F(Sequence, HandlerMessages) {
  // Faking a function again hands back its recorder, whose list holds the arguments of each call.
  auto& inits = m.fake(Fade_Init);
  auto& updates = m.fake(Fade_Update);
  *g_SeqState = 9;
  // The state is 9 beforehand, so the 0 read afterwards comes from the create message.
  EXPECT_EQ(send(MSG_CREATE), 0);
  EXPECT_EQ(*g_SeqState, 0);
  EXPECT_ELEMENTS(inits.calls, std::make_tuple(g_Fader.ptr(), u8(0)));
  *g_ft_delta_60HzTicks = 2.0f;
  *g_SeqState = 9;  // an empty state
  // State 9 does nothing of its own, which leaves only the calls the handler makes around a state.
  send(MSG_UPDATE);
  send(kStateDraw);
  send(kOverlayDraw);
  // Every other message, and those past the last draw message, do nothing.
  for (u32 msg : {2u, 3u, 4u, 5u, 6u, 7u, 10u, 23u, 25u, 27u, 33u, 255u}) EXPECT_EQ(send(u8(msg)), 0);
  // The trace is compared after the loop over the other messages, so it also proves that none of
  // them made a call.
  EXPECT_ELEMENTS(m.trace, "Fade_Init", "SndSrc_Update", "Fade_Update", "Movie_DrawFrame", "Fade_Draw",
                  "Scene_DrawOverlay");
  // The fade advances by the frame's length in 60 Hz ticks, here 2, not by a fixed step.
  EXPECT_ELEMENTS(updates.calls, std::make_tuple(g_Fader.ptr(), 2.0f));
}

// The state handler is read from the table when it is called: a patched word is obeyed.
TEST_F(Sequence, StateTableIsReadAtTheCall) {
  // Creates a callable function in the machine and gives its address, which can then be written
  // into the table like any state's handler.
  const u32 patched = m.function<void(s32)>("patched");
  *g_SeqStateTable[9] = patched;
  *g_SeqState = 9;
  send(MSG_UPDATE);
  send(kStateDraw);
  // One table entry serves both messages: the update arrives as 0 and the state draw as 1.
  EXPECT_ELEMENTS(m.calls<void(s32)>(patched).calls, std::make_tuple(0), std::make_tuple(1));
}

// The states over several frames: 'u' an update, 'd' the state draw; the state after each
// step and the calls made.
TEST_F(Sequence, StatesOverFrames) {
  struct Case {
    const char* what;
    s32 state;
    // The top digit names the destination and the low part counts the updates of the leave. From
    // state 5, 0x00000002 goes to state 3, 0x10000002 to state 6 and 0x20000002 to the front end,
    // while 0x30000002 matches none and stays. At count 0 the mission's screen is captured, at 1
    // things are stopped and the fade starts, and from 2 on the fade is waited for.
    u32 request;
    // Used by states 4 and 16 only. With 2 in state 16, the first update stays and the second
    // moves to 17.
    s32 countdown;  // the mission's or the front end's
    const char* steps;
    // A single 1 followed by zeros is a result that shows for one update only. The mission must
    // still end, so the state has to remember it: 4, 4, then 5.
    std::vector<u32> results;
    std::vector<s32> fades;
    // The word at +4 of the pad record: 0x2000 is CIRCLE, 0x0008 START and 0x4000 CROSS.
    u32 pressed;
    // One entry for every step, draws included, so a draw that changed the state would show up.
    std::vector<s32> states;
    // The filtered trace of all steps together. SndSrc_Update appears once per update in states
    // above 3 and is absent in 0, 3 and -1.
    std::vector<std::string> calls;
  } cases[] = {
      {"the first update starts the boot; that frame's draw is the boot load's",
       0,
       7,
       0,
       "ud",
       {},
       {},
       0,
       {1, 1},
       {"Seq_BootLoadState"}},
      {"no positional sound up to state 3", 3, 0, 0, "u", {}, {}, 0, {3}, {"Seq_LoadMission"}},
      {"a result set and cleared at once ends the mission three updates later",
       4,
       0,
       0,
       "uuu",
       {1, 0, 0},
       {},
       0,
       {4, 4, 5},
       {"SndSrc_Update", "SndSrc_Update", "SndSrc_Update"}},
      {"the mission's draw records the track in run mode 0",
       4,
       0,
       0,
       "d",
       {},
       {},
       0,
       {4},
       {"Obj_GetRunMode", "TrackRec_RecordTick"}},
      {"the end wait leaves on CIRCLE", 7, 0, 0, "u", {}, {}, 0x2000, {5}, {"SndSrc_Update"}},
      {"the end wait leaves on START", 7, 0, 0, "u", {}, {}, 0x0008, {5}, {"SndSrc_Update"}},
      {"the end wait stays on CROSS", 7, 0, 0, "u", {}, {}, 0x4000, {7}, {"SndSrc_Update"}},
      {"the end fade starts the fade-in and waits", 6, 0, 0, "u", {}, {}, 0, {7}, {"SndSrc_Update", "Fade_Start"}},
      {"the mission's leave: capture, kill list 1, fade, then the front end",
       5,
       0x20000000,
       0,
       "ududuu",
       {},
       {1, 0},
       0,
       {5, 5, 5, 5, 5, 11},
       {"SndSrc_Update", "Gfx_SaveScreenCopy", "SndSrc_Update", "Obj_SetState", "Bgm_Stop", "Obj_KillList",
        "Config_SetFlag336", "Fade_Start", "Gfx_DrawScreenCopy", "Gfx_ApplyMaterial", "Sprite_DrawRect",
        "SndSrc_Update", "Fade_IsRunning", "SndSrc_Update", "Fade_IsRunning", "CDI_RestoreLevel", "Fade_Start",
        "Menu_OverlaySetMode"}},
      {"the mission's leave to the end path",
       5,
       0x10000002,
       0,
       "u",
       {},
       {},
       0,
       {6},
       {"SndSrc_Update", "Fade_IsRunning"}},
      {"the mission's leave to a mission", 5, 0x00000002, 0, "u", {}, {}, 0, {3}, {"SndSrc_Update", "Fade_IsRunning"}},
      {"a request of no destination keeps counting",
       5,
       0x30000002,
       0,
       "uu",
       {},
       {},
       0,
       {5, 5},
       {"SndSrc_Update", "Fade_IsRunning", "SndSrc_Update", "Fade_IsRunning"}},
      {"the front end's leave draws nothing and enters at 15",
       17,
       0x20000000,
       0,
       "ududu",
       {},
       {},
       0,
       {17, 17, 17, 17, 15},
       {"SndSrc_Update", "SndSrc_Update", "FrontEnd_End", "Bgm_Stop", "Obj_KillList", "Fade_Start", "SndSrc_Update",
        "Fade_IsRunning", "CDI_RestoreLevel", "Fade_Start", "Menu_OverlaySetMode"}},
      {"the front end leaves on the n-th update of its countdown",
       16,
       0,
       2,
       "uu",
       {},
       {},
       0,
       {16, 17},
       {"SndSrc_Update", "FrontEnd_Session", "SndSrc_Update", "FrontEnd_Session"}},
      {"front-end entry B",
       11,
       0,
       0,
       "u",
       {},
       {},
       0,
       {16},
       {"SndSrc_Update", "Config_InitFromSystem", "Nav_Init", "CDI_SaveLevel"}},
      {"front-end entry A",
       15,
       0,
       0,
       "ud",
       {},
       {},
       0,
       {16, 16},
       {"SndSrc_Update", "Config_InitFromSystem", "Nav_Init", "CDI_SaveLevel"}},
      {"the reset boots again",
       8,
       0,
       0,
       "u",
       {},
       {},
       0,
       {0},
       {"SndSrc_Update", "Snd_StopAll", "Load_ReleaseSoundBanks"}},
      {"an empty state stays", 19, 0, 0, "ud", {}, {}, 0, {19, 19}, {"SndSrc_Update"}},
      // Mended: a state outside the table calls nothing (the game would call the word past it).
      {"a state past the table calls nothing", 21, 0, 0, "ud", {}, {}, 0, {21, 21}, {"SndSrc_Update"}},
      {"a negative state calls nothing", -1, 0, 0, "ud", {}, {}, 0, {-1, -1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture, so the trace, the sequence's words, both queues and the buttons
    // are set anew for each. Anything left over would leak into the next case.
    m.trace.clear();
    *g_SeqState = c.state;
    *g_SeqRequest = c.request;
    *g_SeqResultCountdown = c.state == 4 ? c.countdown : 0;
    *g_SeqFrontEndExitCountdown = c.state == 16 ? c.countdown : 0;
    *g_SeqFrontEndEntryFlag = 1;
    results = c.results;
    fade_running = c.fades;
    m.poke<u32>(kPad + 4, c.pressed);
    std::vector<s32> states;
    for (const char* step = c.steps; *step; ++step) {
      // Any letter other than 'u' is sent as a state draw.
      send(*step == 'u' ? MSG_UPDATE : kStateDraw);
      states.push_back(*g_SeqState);
    }
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(judged_calls(), c.calls);
  }
}

// What the states hand on: the start state's clearing, the leave's arguments, the front-end
// entries' level, the requests that leave for the front end.
TEST_F(Sequence, StatesPassTheirArguments) {
  // The start clears the request and the first two words of the selection record.
  for (s32 i = 0; i < 6; ++i) *g_DebugSceneRecord[i] = 10 + i;
  *g_SeqState = 0;
  *g_SeqRequest = 0x20000005;
  // Of the record only words 0 and 1 are cleared: 10 and 11 become 0 while word 2 keeps its 12.
  // The request loses its destination as well as its count.
  send(MSG_UPDATE);
  EXPECT_EQ(*g_SeqRequest, 0u);
  EXPECT_EQ(*g_DebugSceneRecord[0], 0);
  EXPECT_EQ(*g_DebugSceneRecord[1], 0);
  EXPECT_EQ(*g_DebugSceneRecord[2], 12);

  // The mission's leave, frame two and its draws.
  auto& dying = m.fake(Obj_SetState);
  auto& stops = m.fake(Bgm_Stop);
  auto& kills = m.fake(Obj_KillList);
  auto& flags = m.fake(Config_SetFlag336);
  auto& fades = m.fake(Fade_Start);
  auto& saves = m.fake(Gfx_SaveScreenCopy);
  auto& copies = m.fake(Gfx_DrawScreenCopy);
  auto& materials = m.fake(Gfx_ApplyMaterial);
  std::vector<f32> rect, uv, colour;
  // The fake copies the numbers out during the call, because a recorded pointer alone would not
  // keep what it pointed to. It writes to locals of this test, so it is of use only while the test
  // runs.
  m.fake(Sprite_DrawRect, [&](Game, GfxStateP, Ptr<const f32> r, Vec4CP c, Ptr<const f32> u) {
    rect = {r[0], r[1], r[2], r[3]};
    uv = {u[0], u[1], u[2], u[3]};
    colour = {c->x, c->y, c->z, c->w};
  });
  *g_SeqMissionObject = ObjectP(0x08904000);
  // This address must come back as the last argument of both the capture and the redraw, so that
  // what is drawn is what was saved.
  g_Gfx->vramWorkArea = 0x04110000;
  *g_DispVramOffset = 0x44000;
  *g_SeqState = 5;
  *g_SeqRequest = 0x20000000;
  // The count goes from 0 to 1 over these two updates. The first captures the screen and its draw
  // shows nothing; the second stops the mission and its draw shows the copy, so one save and one
  // redraw are expected.
  send(MSG_UPDATE);
  send(kStateDraw);
  send(MSG_UPDATE);
  send(kStateDraw);
  // The mission's object is put in state 2 rather than removed on the spot.
  EXPECT_ELEMENTS(dying.calls, std::make_tuple(ObjectP(0x08904000), u8(2)));
  EXPECT_ELEMENTS(stops.calls, std::make_tuple(300));
  EXPECT_ELEMENTS(kills.calls, std::make_tuple(u8(1)));
  EXPECT_ELEMENTS(flags.calls, std::make_tuple(g_Config.ptr(), u8(0)));
  ASSERT_EQ(fades.count(), 1u);
  // Only the mode and the sign of the length are fixed here; the exact length is left free.
  EXPECT_EQ(std::get<1>(fades[0]), 1);
  EXPECT_GT(std::get<2>(fades[0]), 0.0f);
  EXPECT_ELEMENTS(saves.calls, std::make_tuple(g_Gfx.ptr(), 0x44000u, 512, 1, 0, 0, 512, 512, 0x04110000u));
  EXPECT_ELEMENTS(copies.calls, std::make_tuple(g_Gfx.ptr(), 0, 512, 1, 512, 512, 0, 0x04110000u));
  EXPECT_ELEMENTS(materials.calls, std::make_tuple(g_Gfx.ptr(), 1, 6));
  // The sprite covers the whole 480 by 272 screen, and its texture rectangle has the same numbers,
  // so the copy is drawn at its own size.
  EXPECT_EQ(rect, (std::vector<f32>{0, 0, 480, 272}));
  EXPECT_EQ(uv, rect);
  EXPECT_EQ(colour[0], colour[3]);

  // The front-end entries push level 2; a leave to the front end restores level 1.
  auto& saved = m.fake(CDI_SaveLevel);
  *g_SeqState = 11;
  send(MSG_UPDATE);
  EXPECT_ELEMENTS(saved.calls, std::make_tuple(g_CDI_Registry.ptr(), 2));
  auto& restored = m.fake(CDI_RestoreLevel);
  auto& overlay = m.fake(Menu_OverlaySetMode);
  *g_SeqState = 17;
  *g_SeqRequest = 0x20000002;
  *g_SeqFrontEndEntryFlag = 0;
  // The fade queue is empty and so answers 0, and the count is already 2, so this single update
  // completes the leave.
  send(MSG_UPDATE);
  EXPECT_ELEMENTS(restored.calls, std::make_tuple(g_CDI_Registry.ptr(), 1));
  EXPECT_ELEMENTS(overlay.calls, std::make_tuple(u8(2)));
  EXPECT_EQ(*g_SeqState, 11);  // the entry flag clear: entry B

  // The end wait's and the countdowns' leaves ask for the front end with the whole word.
  *g_SeqState = 7;
  *g_SeqRequest = 0x1234;
  m.poke<u32>(kPad + 4, 0x2000);
  send(MSG_UPDATE);
  // The old 0x1234 must be gone, not merged in: a leave that began with a count above 2 would skip
  // the capture and the start of the fade.
  EXPECT_EQ(*g_SeqRequest, 0x20000000u);
  input_mask = 0;  // the input takes no buttons: nothing leaves
  *g_SeqState = 7;
  // CIRCLE is still in the pad record from the step before, so the mask alone keeps the state at
  // 7.
  send(MSG_UPDATE);
  EXPECT_EQ(*g_SeqState, 7);
}

}  // namespace
