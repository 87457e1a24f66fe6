// Replay playback over frames the recorder wrote: objects re-created by replay id and posed from
// each record, the loop at the last frame, the pad's overlay, save and exit controls, the camera
// selection, stop, and records that are not well formed.
#include <cstring>
#include <vector>

#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_save.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/units/targets/targets.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kPlaybackRegion = 0x09400000;
constexpr u32 kPlaybackLive = 0x08910000;     // the recorded objects, 0x200 apart
constexpr u32 kPlaybackPuppets = 0x08930000;  // the objects playback makes, 0x200 apart
constexpr u32 kPlaybackPad = 0x08950000;
constexpr u32 kPlaybackNames = 0x08951000;

class ReplayPlayback : public GameTest {
 protected:
  Game g() { return m.game(); }

  void SetUp() override {
    Replay_InitBuffers(g(), kPlaybackRegion, kReplayRegionBytes);
    // Handles are addresses; an object is alive while its state byte is non-zero.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_FromHandle,
           [](Game, ObjMgrP, u32 h) { return h != 0 && ObjectP(h)->state != 0 ? ObjectP(h) : ObjectP(); });
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    run_modes = &m.fake(Obj_SetRunMode, [this](Game, s32 mode) { run_mode = mode; });
    m.fake(Obj_First, [this](Game, ObjMgrP) { return live.empty() ? ObjectP() : live[0]; });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      for (size_t i = 0; i + 1 < live.size(); ++i)
        if (live[i] == o) return live[i + 1];
      return ObjectP();
    });
    created = &m.fake(Obj_CreateGlobal, [this](Game, u8, u16 subtype, ObjHandler, ObjectP, u32) {
      const ObjectP o(kPlaybackPuppets + 0x200 * static_cast<u32>(puppets.size()));
      std::memset(&*o, 0, sizeof(GameObject));
      o->state = 1;
      o->subtype = static_cast<s16>(subtype);
      puppets.push_back(o);
      return o;
    });
    spawned = &m.fake(Obj_SpawnClass);
    models = &m.fake(Model_StartAnimByName);
    targets = &m.fake(Target_SpawnFromTable,
                      [](Game g, s32, ObjectP, s32) { return Obj_CreateGlobal(g, 1, 0, ObjHandler(), ObjectP(), 0); });
    setups = &m.fake(Replay_SetupPuppet);
    m.fake(Replay_PlayEvent, [](Game g, ReplayCursorP c) {
      // As the event player reads it: id, kind, payload, aligned.
      const u8 kind = load<u8>(c->position + 2);
      ReplayCursor_Skip(g, c, 3 + replay_event_bytes(kind));
      ReplayCursor_Align(g, c, 2);
    });
    cameras = &m.fake(ReplayCam_Update);
    m.fake(ReplayCam_ResetSway);
    m.fake(Replay_UpdateAircraftSound);
    m.fake(Replay_LoadSounds);
    m.fake(Replay_ResetSounds);
    m.fake(Mission_GetRadioFlags);
    fades = &m.fake(Fade_Start);
    m.fake(Fade_GetFlags, [this](Game, FadeP) { return fader_flags; });
    m.fake(Sfx_Trigger,
           [](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) -> s32 { return id == 0x3100007a ? 7 : 8; });
    stops = &m.fake(Snd_StopSe);
    m.fake(Snd_StopAll);
    m.fake(Target_SaveTable);
    m.fake(Target_RestoreTable);
    kills = &m.fake(Obj_KillList);
    m.fake(Obj_FlushDead);
    m.fake(Model_GetResByName);
    m.fake(os::sceKernelPowerTick);
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kPlaybackPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) { return ~0u; });
    m.fake(Rand_Range, [this](Game, s32, s32) { return picks.empty() ? 0 : picks[draw++ % picks.size()]; });
    *g_ft_delta_60HzTicks = 1.0f;
    *g_PlayerTransform = ObjectP();
    *g_PlayerSfxVoices[kVoiceGun] = -1;
  }

  ObjectP add(u8 kind, Vec4 pos) {
    const ObjectP o(kPlaybackLive + 0x200 * static_cast<u32>(live.size()));
    std::memset(&*o, 0, sizeof(GameObject));
    o->state = 1;
    o->replay_kind = kind;
    o->pos = pos;
    live.push_back(o);
    return o;
  }
  // Records n frames; step(i) moves the live objects before frame i.
  template <typename F>
  void record(s32 n, F step) {
    Replay_BeginRecording(g());
    for (s32 i = 0; i < n; ++i) {
      step(i);
      Replay_FrameUpdate(g());
    }
    Replay_EndRecording(g());
  }
  void press(u32 buttons) { Ptr<PadRecord>(kPlaybackPad)->pressed = buttons; }
  ObjectP puppet_of(ObjectP live_object) {
    GuestFrame frame(g());
    const Ptr<u32> handle = frame.alloc<u32>();
    const s32 bank = live_object->replay_kind == kReplayKindShot ? kReplayIdBank1 : 0;
    Replay_GetSlot(g(), handle, Ptr<u32>(), bank | live_object->model_byte132);
    return ObjectP(*Ptr<u32>(*handle));
  }

  s32 run_mode = 0;
  u32 fader_flags = 0;
  std::vector<ObjectP> live, puppets;
  std::vector<s32> picks;
  size_t draw = 0;
  FakeCalls<s32>* run_modes = nullptr;
  FakeCalls<u8, u16, ObjHandler, ObjectP, u32>* created = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawned = nullptr;
  FakeCalls<ObjectP, Ptr<const char>, Ptr<const char>, Ptr<const char>, u32>* models = nullptr;
  FakeCalls<s32, ObjectP, s32>* targets = nullptr;
  FakeCalls<ObjectP, ReplaySlotEntryP>* setups = nullptr;
  FakeCalls<s32>* cameras = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  FakeCalls<u8>* kills = nullptr;
};

TEST_F(ReplayPlayback, RecordedFramesPlayOnReCreatedObjects) {
  const ObjectP player = add(kReplayKindPlayer, {0, 0, 0, 0});
  *g_PlayerTransform = player;
  const ObjectP fine = add(kReplayKindFine, {0, 0, 0, 0});
  const ObjectP coarse = add(4, {0, 0, 0, 0});
  const ObjectP target = add(kReplayKindMissionTarget, {5, 6, 7, 0});
  const ObjectP hidden = add(kReplayKindShot, {0, 0, 0, 0});
  hidden->frame_flags = 0x00800000;  // recorded without its layout: the position only
  // The fine object has a model: it is re-created by its names.
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kPlaybackNames)), "MDL");
  std::strcpy(reinterpret_cast<char*>(guest_ptr(kPlaybackNames + 32)), "TEX");
  g_Gfx->models[5].model_entry = kPlaybackNames;  // registry entries: each begins with its name
  g_Gfx->models[6].texture_entry = kPlaybackNames + 32;
  fine->base_model_slot = 5, fine->base_texture_slot = 6;
  m.fake(Target_ExtraStateAddr, [](Game, ObjectP o) { return Ptr<u8>(o.addr() + 0x1F0); });
  m.fake(Target_CountParts);
  record(4, [&](s32 i) {
    const f32 t = static_cast<f32>(i);
    player->pos = Vec4{10 + t, 20, 30, 0};
    player->rot2 = Vec4{0.25f * t, -0.5f, 1.0f, 0};
    fine->pos = Vec4{1, 2 + t, 3, 0};
    fine->rot2 = Vec4{0.125f, 0.0625f * t, -0.75f, 0};
    coarse->pos = Vec4{-1, -2, -3 - t, 0};
    coarse->rot2 = Vec4{0.5f, -0.25f, 0.75f, 0};
    store<s8>(target.addr() + 0x1F0, static_cast<s8>(-3 - i));
    hidden->pos = Vec4{100 + t, 0, 0, 0};
  });
  ASSERT_EQ(*g_ReplayLastFrame, 4u);

  Replay_Start(g(), 0, 1, 0);
  EXPECT_EQ(run_mode, kReplayFrozenRunMode);
  EXPECT_EQ(g_ReplayPlay->focus_id, s32{player->model_byte132});
  for (s32 frame = 0; frame < 3; ++frame) Replay_Control(g());

  // Frame 3 as recorded (coarse objects every second frame: their frame 2).
  const ObjectP p = puppet_of(player), f = puppet_of(fine), c = puppet_of(coarse), t = puppet_of(target),
                h = puppet_of(hidden);
  EXPECT_EQ(p->pos.x, 12.0f);
  EXPECT_NEAR(p->rot2.x, 0.5f, 1.0f / kReplayFineScale);
  EXPECT_NEAR(p->rot2.y, -0.5f, 1.0f / kReplayFineScale);
  EXPECT_EQ(f->pos.y, 4.0f);
  EXPECT_NEAR(f->rot2.y, 0.125f, 1.0f / kReplayFineScale);
  EXPECT_NEAR(f->rot2.z, -0.75f, 1.0f / kReplayFineScale);
  EXPECT_NEAR(c->rot2.x, 0.5f, 1.0f / kReplayCoarseScale);
  EXPECT_NEAR(c->rot2.y, -0.25f, 1.0f / kReplayCoarseScale);
  EXPECT_EQ(static_cast<s8>(load<u8>(t.addr() + 0x1F0)), -5);
  EXPECT_EQ(h->pos.x, 102.0f);
  // Drawn with the layout; absent, not drawn, with only the position.
  EXPECT_TRUE(f->flags & kReplayDrawnFlag);
  EXPECT_FALSE(f->frame_flags & kReplayAbsentFlag);
  EXPECT_FALSE(h->flags & kReplayDrawnFlag);
  EXPECT_TRUE(h->frame_flags & kReplayAbsentFlag);
  // Each id made once, from its names, the target table or plain, and set up.
  EXPECT_EQ(models->count(), 1u);
  EXPECT_EQ(std::string(std::get<1>((*models)[0]).host()), "MDL");
  EXPECT_TRUE(f->flags & kReplayModelFlags);
  EXPECT_EQ(targets->count(), 1u);
  EXPECT_EQ(setups->count(), 5u);
  EXPECT_EQ(c->replay_kind, 4);
  EXPECT_EQ(cameras->count(), 3u);
}

TEST_F(ReplayPlayback, TheLastFrameLoopsWithTheCameraAndTheWorldKept) {
  record(3, [](s32) {});
  Replay_Start(g(), 1, 1, 0);
  press(kReplayPadDown | kReplayPadRight);  // row 1, column 1: mode 3
  Replay_Control(g());
  press(0);
  EXPECT_EQ(g_ReplayCam->mode, 3);
  Replay_Control(g());
  Replay_Control(g());  // the last frame: stop and start again
  EXPECT_EQ(*g_ReplayPlaying, 1u);
  EXPECT_EQ(g_ReplayStream->tail, *g_ReplayFirstRecord);
  EXPECT_EQ(g_ReplayCam->mode, 3);
  EXPECT_EQ(run_mode, kReplayFrozenRunMode);
  EXPECT_EQ(run_modes->count(), 1u);  // the loop does not touch the run mode
  // Under 100 frames the closing fade never started before the end: fades in only.
  for (size_t i = 0; i < fades->count(); ++i) EXPECT_EQ(std::get<1>((*fades)[i]), 2) << i;
  EXPECT_EQ(g_ReplayPlay->no_save, 1u);
}

// A replay with nothing recorded has no first frame to loop back to: its first frame ends it as
// an exit does (the world's run mode back, the finished flag for the caller), instead of starting
// it again every frame.
TEST_F(ReplayPlayback, AReplayWithNothingRecordedEnds) {
  record(0, [](s32) {});
  ASSERT_EQ(*g_ReplayLastFrame, 0u);
  Replay_Start(g(), 0, 1, 0);
  EXPECT_EQ(run_mode, kReplayFrozenRunMode);
  Replay_Control(g());
  EXPECT_EQ(Replay_IsPlaying(g()), 0);
  EXPECT_EQ(Replay_IsFinished(g()), 1);
  EXPECT_EQ(run_mode, 0);
  Replay_Control(g());  // nothing more
  EXPECT_EQ(Replay_IsPlaying(g()), 0);
  EXPECT_EQ(kills->count(), 1u);
}

TEST_F(ReplayPlayback, PadControlsActOnlyWithTheOverlay) {
  record(200, [](s32) {});
  Replay_Start(g(), 0, 1, 0);
  press(kReplayPadSquare);  // hides the overlay
  Replay_Control(g());
  press(kReplayPadStart | kReplayPadCross);
  Replay_Control(g());
  EXPECT_EQ(g_ReplayPlay->exit_requested, 0u);
  EXPECT_EQ(*g_ReplaySaveDialog, 0);
  press(kReplayPadSquare);
  Replay_Control(g());
  press(kReplayPadCross);  // the save dialog opens; the replay stands still while it runs
  Replay_Control(g());
  EXPECT_EQ(*g_ReplaySaveDialog, 1);
  m.fake(ReplaySave_DialogStep);
  const u32 tail = g_ReplayStream->tail;
  press(0);
  Replay_Control(g());
  EXPECT_EQ(g_ReplayStream->tail, tail);
  *g_ReplaySaveDialog = 0;
  press(kReplayPadStart);  // exit: the closing fade, then stop once the fader is done
  fader_flags = kReplayFaderRunning;
  Replay_Control(g());
  EXPECT_EQ(g_ReplayPlay->exit_requested, 1u);
  EXPECT_EQ(Replay_IsFinished(g()), 0);
  fader_flags = 0;
  press(0);
  Replay_Control(g());
  EXPECT_EQ(Replay_IsFinished(g()), 1);
  EXPECT_EQ(Replay_IsPlaying(g()), 0);
  EXPECT_EQ(run_mode, 0);
  EXPECT_EQ(kills->count(), 1u);
  EXPECT_EQ(std::get<0>((*kills)[0]), 1);
  EXPECT_EQ(stops->count(), 2u);  // the two ambient voices
}

TEST_F(ReplayPlayback, StopPutsThePlayerAndTheCameraBack) {
  record(2, [](s32) {});
  PlayerAircraft& a = *g_PlayerAircraft;
  a.state_flags = 0x21;
  a.throttle = 0.5f, a.pitch_input = -1.0f;
  const ObjectP camera(0x08960000);
  *g_ActiveCamera = camera;
  Replay_Start(g(), 0, 1, 0);
  EXPECT_EQ(a.state_flags, 0x01u);
  EXPECT_EQ(*g_ActiveCamera, g_ReplayViewObject.ptr());
  a.throttle = 0.0f, a.pitch_input = 0.0f;
  Replay_Control(g());
  Replay_Stop(g(), 1);
  EXPECT_EQ(a.state_flags, 0x21u);
  EXPECT_EQ(a.throttle, 0.5f);
  EXPECT_EQ(a.pitch_input, -1.0f);
  EXPECT_EQ(*g_ActiveCamera, camera);
  EXPECT_EQ(g_ReplayStream->tail, *g_ReplayFirstRecord);
}

// The replay's aircraft comes from a loaded save's header; the player flies on its parameter
// row during the replay, and an aircraft that is none of the game's 40 takes the first row
// instead of bytes from past the table.
TEST_F(ReplayPlayback, TheFlightRowIsTheRecordedAircraftsOrTheFirst) {
  constexpr u32 kTable = 0x09200000;
  m.fake(Res_GetByName, [](Game, Ptr<const char>) { return kTable; });
  for (u32 r = 0; r < 42; ++r) m.poke<u8>(kTable + 4 + 392 * r, static_cast<u8>(0x40 + r));
  m.poke<u8>(kTable + 4 + 392 * 200, 0xEE);
  record(2, [](s32) {});
  for (const auto& [aircraft, first_byte] : {std::pair<s16, u8>{5, 0x45}, {200, 0x40}, {-1, 0x40}}) {
    *g_ReplayAircraft[0] = aircraft;
    *g_PlayerFlightRow = PlRowP();
    Replay_Start(g(), 0, 1, 0);
    EXPECT_EQ(m.peek<u8>(g_PlayerAircraft.ptr().at(&PlayerAircraft::live_row).addr()), first_byte) << aircraft;
    Replay_Stop(g(), 1);
  }
}

TEST_F(ReplayPlayback, ARecordThatIsNotWellFormedEndsTheReplay) {
  const ObjectP o = add(kReplayKindFine, {1, 2, 3, 0});
  record(5, [](s32) {});
  // The first record's object entry claims the player layout's 28 bytes past the record's end.
  const u32 first = *g_ReplayFirstRecord;
  GuestFrame frame(g());
  const Ptr<u32> entry = frame.alloc<u32>();
  Replay_GetSlot(g(), Ptr<u32>(), entry, o->model_byte132);
  ReplaySlotEntryP(*entry)->kind = kReplayKindPlayer;
  Replay_Start(g(), 0, 1, 0);
  Replay_Control(g());
  // Played as the last frame: the replay started again from its first record.
  EXPECT_EQ(g_ReplayStream->tail, first);
  EXPECT_EQ(*g_ReplayPlaying, 1u);
  EXPECT_EQ(g_ReplayPlay->record_bad, 1u);
}

TEST_F(ReplayPlayback, AnEntryWithoutAnObjectIsPassedOver) {
  add(kReplayKindFine, {1, 2, 3, 0});
  add(kReplayKindShot, {4, 5, 6, 0});
  const ObjectP t = add(kReplayKindTarget, {7, 8, 9, 0});
  m.fake(Target_ExtraStateAddr, [](Game, ObjectP o) { return Ptr<u8>(o.addr() + 0x1F0); });
  m.fake(Target_CountParts, [](Game, ObjectP) { return 1; });
  m.fake(Target_PartPos, [](Game, ObjectP o, s32) { return TargetPartP(o.addr() + 0x100); });
  m.fake(Target_PartStateAddr, [](Game, ObjectP o, s32) { return Vec4P(o.addr() + 0x180); });
  (void)t;
  record(3, [](s32) {});
  m.fake(Obj_CreateGlobal);  // the pool is full
  Replay_Start(g(), 0, 1, 0);
  EXPECT_EQ(g_ReplayPlay->focus_id, -1);
  EXPECT_EQ(Replay_GetFocusObject(g()), ObjectP());
  Replay_Control(g());
  Replay_Control(g());
  EXPECT_EQ(g_ReplayPlay->record_bad, 0u);
  EXPECT_EQ(cameras->count(), 2u);
}

TEST_F(ReplayPlayback, TheAutomaticModePicksADifferentModePerShot) {
  record(50, [](s32) {});
  Replay_Start(g(), 0, 1, 0);
  press(kReplayPadDown | kReplayPadDown);
  picks = {0, 0, 5, 5, 2};
  g_ReplayCam->row = 2, g_ReplayCam->column = 3;  // mode 8
  Replay_Control(g());
  EXPECT_EQ(g_ReplayCam->mode, kReplayCamAuto);
  EXPECT_EQ(g_ReplayCam->auto_mode, 5);  // the first draw that differs from 0
  EXPECT_EQ(std::get<0>((*cameras)[cameras->count() - 1]), 5);
  g_ReplayCam->shot_timer = 0.0f;
  Replay_Control(g());
  EXPECT_EQ(g_ReplayCam->auto_mode, 2);
}

TEST_F(ReplayPlayback, ViewModeFollowsTheReplayCamera) {
  g_Config->view_mode = 4;
  EXPECT_EQ(View_GetMode(g()), 2);
  g_Config->view_mode = 1;
  EXPECT_EQ(View_GetMode(g()), 1);
  *g_ReplayPlaying = 1;
  for (const auto& [mode, view] : {std::pair{1, 0}, std::pair{6, 1}, std::pair{0, 2}, std::pair{3, 2}}) {
    g_ReplayCam->mode = mode;
    EXPECT_EQ(View_GetMode(g()), view) << mode;
  }
  g_ReplayCam->forced_count = 1;
  EXPECT_EQ(ReplayCam_GetMode(g()), kReplayCamForced);
  *g_ReplayPlaying = 0;
}

TEST(ReplayPlaybackRegistration, FunctionsDataAndSecondNames) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Replay_Start), FUNCTION_AT(Replay_Stop), FUNCTION_AT(Replay_IsPlaying),
                       FUNCTION_AT(Replay_IsFinished), FUNCTION_AT(Replay_Control), FUNCTION_AT(Replay_PlaybackStep),
                       FUNCTION_AT(Replay_GetObjectForId), FUNCTION_AT(Replay_GetFocusObject),
                       FUNCTION_AT(Replay_DrawOverlay), FUNCTION_AT(Replay_DrawOverlaySprite),
                       FUNCTION_AT(ReplayCam_GetMode), FUNCTION_AT(ReplayCam_SetMode), FUNCTION_AT(View_GetMode)});
  EXPECT_EQ(GAME_FN_TYPE(Replay_Start)::addr, 0x08850614u);
  EXPECT_EQ(GAME_FN_TYPE(Replay_Stop)::addr, 0x088509f8u);
  expect_data_at({{g_ReplayCam.addr, "g_ReplayCam", 52},
                  {g_ReplayPlay.addr, "g_ReplayPlay", 52},
                  {g_ReplaySavedState.addr, "g_ReplaySavedState", 28},
                  {g_ReplayViewObject.addr, "g_ReplayViewObject", 320}});
}

}  // namespace
