// The 60 FPS mode: its choice and installation, the step accounting, the movie cadence, the
// frame gate and the wrappers, on recording fakes at the game functions it wraps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "game/effects/puff_effects.h"
#include "game/sound/manager/manager.h"
#include "game/units/unit_model.h"
#include "game/hangar/presentation/presentation.h"
#include "game/units/special_units.h"
#include "game/flow/scene/scene.h"
#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/view/view.h"
#include "game/hud/elements/elements.h"
#include "game/hud/hud.h"
#include "game/hud/radar/radar.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_object.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/modes/flags.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/world/terrain_draw.h"
#include "runtime/core/hle.h"
#include "runtime/ge/display/display_service.h"
#include "tests/game/patches/patch_fixture.h"
#include "tests/core/kernel_fixture.h"

namespace {

// The functions the mode wraps, at their declared addresses.
constexpr u32 kGate = VLM_VBlankISR_FrameGate_DIV2.addr, kMission = Mission_Tick.addr, kGun = Aircraft_FireGun.addr;
constexpr u32 kCooldowns = Aircraft_ReloadRacks.addr, kPlane = Npc_PlaneHandler.addr, kGround = Ground_UnitHandler.addr;
constexpr u32 kLevel = Ctrl_AutoLevel.addr, kBrake = Ctrl_Brake.addr, kAccel = Ctrl_Accelerate.addr;
constexpr u32 kTarget = Ctrl_SwitchTarget.addr, kMissile = Ctrl_FireMissile.addr, kBank = Aircraft_BankTurn.addr;
constexpr u32 kRate = Anim_RateLimit.addr, kFlow = Aircraft_FlowAlign.addr, kEuler = Aircraft_ExtractEuler.addr;
constexpr u32 kFlip = VLM_Flip_WaitVBlank_SetFrameBuf.addr, kStatus = Player_UpdateStatus.addr;
constexpr u32 kRadio = Radio_Handler.addr, kHud = Hud_Handler.addr, kFree = FreeMission_Handler.addr;
// The multiplayer task and the match's objects.
constexpr u32 kNetTask = NetTask_Handler.addr, kNetPlane = NetPlane_Handler.addr, kNetFlag = NetObj_Handler.addr;
// The menus' draws and the pad's auto-repeat (its header's button names clash with the host pad's:
// its address).
constexpr u32 kCursor = Menu_CursorDraw.addr, kReveal = Mes_DrawCodes.addr, kAutoRepeat = 0x089d8714;
// The sea's scroll, and the replay's recorder and playback.
constexpr u32 kSea = Terrain_AdvanceSeaScroll.addr;
constexpr u32 kReplayRecord = Replay_FrameUpdate.addr, kReplayControl = Replay_Control.addr;
// The object manager's dispatch, and the router's bookkeeping of an update.
constexpr u32 kRouter = VLM_Obj_MessageRouter.addr, kBeginUpdate = Obj_BeginUpdate.addr,
              kPlayerDistance = Obj_UpdatePlayerDistance.addr;
// The frame loop's play clock and the save-data request's poll.
constexpr u32 kClock = Config_TickClock.addr, kSavePoll = VLM_Savedata_PollAndFrameCountdown.addr;
// The flight's classes that run at every tick.
constexpr u32 kPlayerHandler = Player_FlightFSM.addr, kDeathStep = Player_UpdateDeath.addr,
              kLostStep = Player_UpdateLost.addr, kCameraHandler = Camera_Handler.addr;
// The sound tick and the draw passes that move what they draw.
constexpr u32 kSoundTick = VLM_Sound_Tick_Milliseconds.addr, kHatch = Unit_PoseModel.addr,
              kColumn = Fx_PuffColumnHandler.addr, kMark = Unit_TickMarkTimer.addr,
              kHangarModel = HangarView_AircraftHandler.addr, kSceneObject = SceneObj_Handler.addr;
constexpr u32 kFrameTimerUpdate = VLM_FrameTimer_Update_DeltaProducer.addr;
constexpr u32 kHooked[] = {kGate,      kMission,  kGun,           kCooldowns,    kPlane,         kGround,
                           kLevel,     kBrake,    kAccel,         kTarget,       kMissile,       kBank,
                           kRate,      kFlow,     kEuler,         kFlip,         kStatus,        kSea,
                           kRadio,     kHud,      kFree,          kNetTask,      kNetPlane,      kNetFlag,
                           kReveal,    kCursor,   kAutoRepeat,    kReplayRecord, kReplayControl, kRouter,
                           kClock,     kSavePoll, kPlayerHandler, kDeathStep,    kLostStep,      kCameraHandler,
                           kSoundTick, kHatch,    kColumn,        kMark,         kHangarModel,   kSceneObject};

constexpr u32 kDivider = g_vblankDivider_CountTo2.addr;
constexpr u32 kFlowFactor = k_FlowSmoothing.addr, kFlowThreshold = k_FlowSnap.addr;
constexpr u32 kLowAltStep = k_LowAltTimerStep.addr;
constexpr u32 kPlayerTransform = g_PlayerTransform.addr;
constexpr u32 kBlock = 0x08900000;  // a flight block, an Euler vector
constexpr u32 kPlayer = 0x08950000;
constexpr u32 kObject = 0x08960000;  // the radio object, the game menu
constexpr u32 kWork = kObject + offsetof(GameObject, work);
// Player 0's pad words, new presses and repeat pulses, in the input object's first pad record
// (its header cannot be included here: its button names clash with the host pad's), and the
// buttons the tests press.
constexpr u32 kPadRecord = 0x08a6b34c + 512;
constexpr u32 kPadPressed = kPadRecord + 4, kPadRepeat = kPadRecord + 8;
constexpr u32 kCross = 0x4000, kDown = 0x40;

// The vblank handler: counts to 2 and then wakes the main thread.
int s_wakes = 0;
void fake_gate(GuestContext*, u8* ram) {
  const u32 n = load<u32>(ram, kDivider) + 1;
  if (n >= 2) {
    store<u32>(ram, kDivider, 0);
    ++s_wakes;
  } else {
    store<u32>(ram, kDivider, n);
  }
}

// The rate limiter moves its input halfway to 2.
void fake_rate(GuestContext* c, u8* ram) {
  PatchTest::record(kRate, c, ram);
  c->f[0] = c->f[13] + (2.0f - c->f[13]) * 0.5f;
}

// The flow alignment (a 30 Hz step): with a forward velocity it smooths toward 1.0 with the approach factor;
// with none it skips its work. Its 368-byte frame keeps the velocity at offset 168.
f32 s_forward = 1.0f;
f32 s_seen_factor = 0, s_seen_alpha = 0;
f64 s_seen_threshold = 0;
void fake_flow(GuestContext* c, u8* ram) {
  const u32 block = c->a0(), frame = c->sp() - 368;
  PatchTest::record(kFlow, c, ram);
  const f32 factor = load<f32>(ram, kFlowFactor);
  s_seen_factor = factor;
  s_seen_alpha = load<f32>(ram, block + 240);
  s_seen_threshold = load<f64>(ram, kFlowThreshold);
  store<f32>(ram, frame + 168, s_forward);
  if (s_forward == 0.0f) return;
  store<f32>(ram, block + 240, (1.0f + load<f32>(ram, block + 240)) * factor);
  store<f32>(ram, block + 244, (1.0f + load<f32>(ram, block + 244)) * factor);
}

// The Euler extraction: the roll from an arc cosine into both vectors, the roll's cosine and
// sine left at offsets 272 and 276 of its 368-byte frame.
f32 s_roll = 0, s_cos = 1, s_sin = 0;
void fake_euler(GuestContext* c, u8* ram) {
  const u32 frame = c->sp() - 368;
  store<f32>(ram, c->a0() + 8, s_roll);
  store<f32>(ram, c->a1() + 8, s_roll);
  store<f32>(ram, frame + 272, s_cos);
  store<f32>(ram, frame + 276, s_sin);
}

// The status step's low-altitude timer: the step at its image address added at every call, up
// to the limit (30 steps of 1.0 at 30 Hz: 30 frames, 60 vblanks, one second).
constexpr f32 kLowAltLimit = 30.0f;
f32 s_low_alt = 0;
void fake_status(GuestContext* c, u8* ram) {
  PatchTest::record(kStatus, c, ram);
  s_low_alt = std::min(s_low_alt + load<f32>(ram, kLowAltStep), kLowAltLimit);
}

// The radio's draw pass: a pass without a current message counts the quiet time up by one, a
// pass with one sets it to 0.
void fake_radio(GuestContext* c, u8* ram) {
  const u32 work = c->a0() + offsetof(GameObject, work);
  PatchTest::record(kRadio, c, ram);
  if (c->a1() != MSG_RADIO_DRAW) return;
  const u32 quiet = work + offsetof(RadioState, quiet);
  store<s16>(ram, quiet, load<u32>(ram, work + offsetof(RadioState, current)) ? 0 : load<s16>(ram, quiet) + 1);
}

// A unit in the object pool that other players lock.
constexpr u32 kLockedUnit = 0x08980000;

// The HUD's draw pass: its 8-frame counter and the cycle step by one, the radar's range eases by
// 100, and slot 0's flash ages (its timer runs down, then the label goes).
void fake_hud(GuestContext* c, u8* ram) {
  const u32 work = c->a0() + offsetof(GameObject, work);
  PatchTest::record(kHud, c, ram);
  if (c->a1() != kHudDrawPass) return;
  const u32 counter8 = work + offsetof(HudWork, counter8);
  store<u8>(ram, counter8, static_cast<u8>((load<u8>(ram, counter8) + 1) & 7));
  store<u8>(ram, g_HudFrameCycle.addr, static_cast<u8>((load<u8>(ram, g_HudFrameCycle.addr) + 1) % 32));
  store<f32>(ram, g_RadarRange.addr, load<f32>(ram, g_RadarRange.addr) + 100.0f);
  store<s32>(ram, g_HudSightCursor.addr, load<s32>(ram, g_HudSightCursor.addr) + 1);
  store<s8>(ram, kLockedUnit + offsetof(HudUnitView, lock_count), 0);  // drawn, then cleared
  const u8 timer = load<u8>(ram, g_HudSlotFlashTimer.addr);
  if (timer != 0)
    store<u8>(ram, g_HudSlotFlashTimer.addr, static_cast<u8>(timer - 1));
  else
    store<u8>(ram, g_HudSlotFlash.addr, 255);
}

// The multiplayer task's update counts its phase timer up by one and counts the confirm
// presses (and repeat pulses) it sees.
int s_net_confirms = 0, s_net_repeats = 0;
void fake_net_task(GuestContext* c, u8* ram) {
  const u32 timer = c->a0() + offsetof(GameObject, work) + offsetof(NetTaskWork, timer);
  const u32 message = c->a1();
  PatchTest::record(kNetTask, c, ram);
  if (message != MSG_UPDATE) return;
  store<s32>(ram, timer, load<s32>(ram, timer) + 1);
  if (load<u32>(ram, kPadPressed) & kCross) ++s_net_confirms;
  if (load<u32>(ram, kPadRepeat) & kDown) ++s_net_repeats;
}

// A remote aircraft: its update runs its respawn protection down; its late step fires the
// cannon while the last state says so.
int s_remote_shots = 0;
void fake_net_plane(GuestContext* c, u8* ram) {
  const u32 work = c->a0() + offsetof(GameObject, work);
  const u32 message = c->a1();
  PatchTest::record(kNetPlane, c, ram);
  const u32 protection = work + offsetof(NetPlaneWork, protection);
  if (message == MSG_UPDATE && load<u8>(ram, protection) > 0)
    store<u8>(ram, protection, static_cast<u8>(load<u8>(ram, protection) - 1));
  if (message == MSG_LATE_UPDATE && (load<u8>(ram, work + offsetof(NetPlaneWork, last_flags)) & NETSTATE_FIRING))
    ++s_remote_shots;
}

// A flag's update counts the local aircraft's drop requests it sees.
int s_flag_drops = 0;
void fake_net_flag(GuestContext* c, u8* ram) {
  const u32 message = c->a1();
  PatchTest::record(kNetFlag, c, ram);
  constexpr u32 kActions = g_PlayerAircraft.addr + offsetof(PlayerAircraft, action_flags);
  if (message == MSG_UPDATE && (load<u8>(ram, kActions) & ACT_SPECIAL_REFUSED)) ++s_flag_drops;
}

// The free-mission screen's draw pass counts its timer up by one.
void fake_free(GuestContext* c, u8* ram) {
  const u32 timer =
      c->a0() + offsetof(GameObject, work) + offsetof(MapGridWork, stateRecord) + offsetof(MapStateRecord, timer);
  PatchTest::record(kFree, c, ram);
  if (c->a1() == MSG_FRONT_DRAW) store<s32>(ram, timer, load<s32>(ram, timer) + 1);
}

// The pad's auto-repeat of one button, as the game's: a pulse on the press, then after 24 more
// samples and every 9 after that; a release reloads the delay.
void fake_repeat(GuestContext* c, u8* ram) {
  const u32 counter = c->a1();
  PatchTest::record(kAutoRepeat, c, ram);
  const u8 n = load<u8>(ram, counter);
  if (c->a2() == 0) {
    store<u8>(ram, counter, 24);
    c->v0() = 0;
  } else if (n == 24) {
    store<u8>(ram, counter, 23);
    c->v0() = 1;
  } else {
    const u8 left = static_cast<u8>(n - 1);
    store<u8>(ram, counter, (left & 0x80) != 0 ? u8{8} : left);
    c->v0() = (left & 0x80) != 0 ? 1 : 0;
  }
}

// The replay's playback reads one record a call and counts the confirm presses it sees.
int s_replay_plays = 0, s_replay_confirms = 0;
void fake_replay_control(GuestContext* c, u8* ram) {
  PatchTest::record(kReplayControl, c, ram);
  ++s_replay_plays;
  if (load<u32>(ram, kPadPressed) & kCross) ++s_replay_confirms;
}

// The cursor bar's draw, as the game's: it arms the next image (six in all) and ages each image
// by one; an image lives six draws.
void fake_cursor(GuestContext* c, u8* ram) {
  PatchTest::record(kCursor, c, ram);
  const s32 count = load<s32>(ram, g_CursorTrailCount.addr);
  if (count < kCursorTrailImages && load<s32>(ram, g_CursorTrail[count].addr()) == 0) {
    store<s32>(ram, g_CursorTrail[count].addr(), kCursorTrailLife);
    store<s32>(ram, g_CursorTrailCount.addr, count + 1);
  }
  for (s32 i = 0; i < kCursorTrailImages; ++i) {
    const s32 life = load<s32>(ram, g_CursorTrail[i].addr());
    if (life != 0) store<s32>(ram, g_CursorTrail[i].addr(), life - 1);
  }
}

// The sea's scroll: 0.002 a call, within a period of 1.
void fake_sea(GuestContext* c, u8* ram) {
  const TerrainDrawStateP s(c->a0());
  PatchTest::record(kSea, c, ram);
  f32 v = s->seaScroll + kSeaScrollStep;
  if (v > kSeaScrollPeriod) v -= kSeaScrollPeriod;
  s->seaScroll = v;
}

// A message's draw types its text out, as the game's: three glyphs more a draw until the text's
// 40 are shown, then the done mark (the count drawn and 6).
void fake_reveal(GuestContext* c, u8* ram) {
  guest_abi::ArgReader in(c);
  for (s32 i = 0; i < 2; ++i) in.get<u32>();
  in.get<s16>();
  in.get<s16>();
  in.get<u8>();
  in.get<f32>();
  const u32 reveal = in.get<u32>();
  PatchTest::record(kReveal, c, ram);
  const s16 r = load<s16>(ram, reveal);
  if (r == -1) return;
  store<s16>(ram, reveal, r + kMesRevealStep < 40 ? static_cast<s16>(r + kMesRevealStep) : s16{40 + kMesRevealDone});
}

// The play clock's tick counts its frame counter up by one, to the limit.
void fake_clock(GuestContext* c, u8* ram) {
  const u32 counter = c->a0() + offsetof(GameConfig, frame_counter);
  PatchTest::record(kClock, c, ram);
  if (load<u32>(ram, counter) < kFrameCounterLimit) store<u32>(ram, counter, load<u32>(ram, counter) + 1);
}

// The save-data request's poll counts its countdown down by one; its result is reported at 0.
void fake_save_poll(GuestContext* c, u8* ram) {
  const u32 countdown = c->a0() + offsetof(SaveReq, countdown);
  PatchTest::record(kSavePoll, c, ram);
  if (load<s32>(ram, countdown) > 0) store<s32>(ram, countdown, load<s32>(ram, countdown) - 1);
}

// The player's flight pass, as the game's on the ground and in the air: the landing sound's wait
// counts down by one, the ground pitch decays by its fraction and the rudder ramps by its step.
void fake_player(GuestContext* c, u8* ram) {
  const u32 message = c->a1();
  const ObjectP o(c->a0());
  PatchTest::record(kPlayerHandler, c, ram);
  if (message != MSG_UPDATE) return;
  const AircraftP b = g_PlayerAircraft.ptr();
  if (b->landing_sound_timer > 0) --b->landing_sound_timer;
  o->draw_level_a = static_cast<u8>(o->draw_level_a + 4);  // the model's draw levels
  o->draw_level_b = static_cast<u8>(o->draw_level_b + 4);
  b->reticle_progress -= b->reticle_progress * k_PlayerGroundPitchDecay;
  b->rudder_ramp += k_CtrlRudderLeftRampStep;
}

// The camera, as the game's: its update counts the recede's frames; its post-update relaxes the
// field of view by a step and moves the rig's eye toward its desired one by the rig's rate. When
// the test says so, its update changes the view.
bool s_camera_changes_view = false;
void fake_camera_handler(GuestContext* c, u8* ram) {
  const u32 message = c->a1();
  PatchTest::record(kCameraHandler, c, ram);
  const CameraWorkP w = *g_CameraWork;
  if (message == MSG_UPDATE) {
    w->modeCounter = static_cast<s16>(w->modeCounter + 1);
    if (s_camera_changes_view) w->camMode = static_cast<s8>(w->camMode + 1);
  } else if (message == MSG_POST_UPDATE) {
    g_ViewState->fovy = g_ViewState->fovy + k_FovRelaxStep;
    const Ptr<CameraRig> rig = w->rig;
    rig->eye.x = rig->eye.x + (rig->desiredEye.x - rig->eye.x) * k_RigRate;
  }
}

// The sound tick, as the game's: it counts a delayed request's frames down by one a tick.
s32 s_sound_delay = 0;
void fake_sound(GuestContext* c, u8* ram) {
  PatchTest::record(kSoundTick, c, ram);
  if (s_sound_delay > 0) --s_sound_delay;
}

// A unit's pose drives its hatch by the hatch step a pass; a puff column's draw moves its puffs
// up by the rise a pass.
f32 s_hatch = 0.0f, s_puff_y = 0.0f;
void fake_hatch(GuestContext* c, u8* ram) {
  PatchTest::record(kHatch, c, ram);
  s_hatch += k_UnitHatchStep;
}
void fake_column(GuestContext* c, u8* ram) {
  const u32 message = c->a1();
  PatchTest::record(kColumn, c, ram);
  if (message != MSG_UPDATE) s_puff_y += k_FxColumnRise;
}

// A ground unit's draw turns class 201's spinner by its step; a unit's launch mark counts one up;
// the hangar's aircraft, in its late update, steps its animation time by its rate to the end.
f32 s_spin = 0.0f;
s32 s_mark = 0;
void fake_ground(GuestContext* c, u8* ram) {
  const u32 message = c->a1();
  PatchTest::record(kGround, c, ram);
  if (message != MSG_UPDATE) s_spin += k_GroundSpinnerDrawStep;
}
void fake_mark(GuestContext* c, u8* ram) {
  PatchTest::record(kMark, c, ram);
  ++s_mark;
}
void fake_hangar_model(GuestContext* c, u8* ram) {
  const HangarModelWorkP w = model_work(ObjectP(c->a0()));
  const u32 message = c->a1();
  PatchTest::record(kHangarModel, c, ram);
  if (message == MSG_LATE_UPDATE && w->animTime < kHangarAnimEnd) w->animTime = w->animTime + kHangarAnimRate;
}

// An event scene object's draw request, as the game's: it measures the distance the object moved
// since the previous request as its speed and fades in by 4.
void fake_scene_object(GuestContext* c, u8* ram) {
  const ObjectP o(c->a0());
  const u32 message = c->a1();
  PatchTest::record(kSceneObject, c, ram);
  if (message != kSceneObjDrawRequest) return;
  const SceneObjWorkP w = scene_work(o);
  w->speed = o->pos.x - w->previous.m[3][0];
  w->previous.m[3][0] = o->pos.x;
  if (w->flags & kSceneObjFadeIn) {
    o->effect_strength = static_cast<u8>(std::min(o->effect_strength + 4, 255));
    if (o->effect_strength == 255) w->flags &= ~kSceneObjFadeIn;
  }
}

class Fps : public PatchTest {
 protected:
  Fps() {
    s_wakes = 0;
    s_forward = 1.0f;
    s_low_alt = 0;
    s_net_confirms = s_net_repeats = s_remote_shots = s_flag_drops = 0;
    s_replay_plays = s_replay_confirms = 0;
    s_camera_changes_view = false;
    s_sound_delay = 0;
    s_hatch = s_puff_y = s_spin = 0.0f;
    s_mark = 0;
  }
  // Every wrapped function as a fake, but `leave_out`.
  void add_fakes(u32 leave_out = 0, const std::map<u32, RecompFn>& instead = {}) {
    std::map<u32, RecompFn> special{{kGate, fake_gate},
                                    {kRate, fake_rate},
                                    {kFlow, fake_flow},
                                    {kEuler, fake_euler},
                                    {kStatus, fake_status},
                                    {kRadio, fake_radio},
                                    {kHud, fake_hud},
                                    {kFree, fake_free},
                                    {kNetTask, fake_net_task},
                                    {kNetPlane, fake_net_plane},
                                    {kNetFlag, fake_net_flag},
                                    {kAutoRepeat, fake_repeat},
                                    {kReplayControl, fake_replay_control},
                                    {kCursor, fake_cursor},
                                    {kSea, fake_sea},
                                    {kReveal, fake_reveal},
                                    {kClock, fake_clock},
                                    {kSavePoll, fake_save_poll},
                                    {kPlayerHandler, fake_player},
                                    {kCameraHandler, fake_camera_handler},
                                    {kSoundTick, fake_sound},
                                    {kHatch, fake_hatch},
                                    {kColumn, fake_column},
                                    {kGround, fake_ground},
                                    {kMark, fake_mark},
                                    {kHangarModel, fake_hangar_model},
                                    {kSceneObject, fake_scene_object}};
    for (const auto& [addr, fn] : instead) special[addr] = fn;
    const auto generic = []<size_t... I>(std::index_sequence<I...>) {
      return std::array<RecompFn, sizeof...(I)>{fake<kHooked[I]>...};
    }
    (std::make_index_sequence<std::size(kHooked)>{});
    static_assert(std::size(generic) == std::size(kHooked));
    for (size_t i = 0; i < std::size(kHooked); ++i) {
      if (kHooked[i] == leave_out) continue;
      const auto it = special.find(kHooked[i]);
      m.add(kHooked[i], it != special.end() ? it->second : generic[i]);
    }
    m.add(kFrameTimerUpdate, fake<kFrameTimerUpdate>);
    m.add(kBeginUpdate, fake<kBeginUpdate>);
    m.add(kPlayerDistance, fake<kPlayerDistance>);
    m.build();
    for (u32 a : kHooked)
      if (hook_index(a) >= 0) before_[a] = g_func_ptr[hook_index(a)];
  }
  int start(const char* value, std::string* out = nullptr, std::string* err = nullptr) {
    ScopedEnv env("KESTRIN_FPS", value);
    int rc = 0;
    std::string o;
    const std::string e = capture_stderr([&] { o = capture_stdout([&] { rc = framerate_init(m.ram); }); });
    if (out) *out = o;
    if (err) *err = e;
    return rc;
  }
  void on() {
    add_fakes();
    ASSERT_EQ(start("60"), 1);
  }
  bool all_as_before() const {
    for (const auto& [a, fn] : before_)
      if (g_func_ptr[hook_index(a)] != fn) return false;
    return true;
  }
  // One tick with this many 30 Hz steps of each kind.
  static void tick(u32 legacy, u32 rate) {
    g_fps.legacy_steps = legacy;
    g_fps.rate_steps = rate;
  }
  // One vblank with `steps` 30 Hz steps due, in which the object at kObject is sent `message`
  // through the function at `fn` (a hooked handler or state routine).
  void send_on_tick(u32 fn, u32 message, u32 steps) {
    tick(steps, 1);
    m.ctx.a0() = kObject;
    m.ctx.a1() = message;
    m.call(fn);
  }
  void timer_words(f32 delta, u32 frame_rate) {
    m.poke<f32>(kFtDelta, delta);
    m.poke<f32>(kFtDeltaRounded, delta);
    m.poke<f32>(kFtInvDelta, 1.0f / delta);
    m.poke<u32>(kFrameRate, frame_rate);
  }
  std::map<u32, RecompFn> before_;
};

// ---- choosing the mode -----------------------------------------------------------------------

TEST_F(Fps, OnlyExactlySixtyTurnsTheModeOn) {
  add_fakes();
  struct Case {
    const char* value;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {nullptr, "[framerate] original 30 FPS timing\n", ""},
      {"", "[framerate] original 30 FPS timing\n", ""},
      {"30", "[framerate] original 30 FPS timing\n", ""},
      {"6", "", "[framerate] invalid KESTRIN_FPS=6; retaining 30 FPS\n"},
      {"060", "", "[framerate] invalid KESTRIN_FPS=060; retaining 30 FPS\n"},
      {"60 ", "", "[framerate] invalid KESTRIN_FPS=60 ; retaining 30 FPS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    std::string out, err;
    EXPECT_EQ(start(c.value, &out, &err), 0);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(all_as_before());
    EXPECT_FALSE(framerate_is_60());
  }

  std::string out, err;
  EXPECT_EQ(start("60", &out, &err), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out,
            "[framerate] native 60 FPS; one engine tick per guest vblank, PSP clock unchanged\n"
            "[framerate] mission scripts, NPC simulation, gun and button timers retain 30 Hz; rack reloads carry "
            "half ticks; axis damping retains 30 Hz\n");
  EXPECT_TRUE(framerate_is_60());
  for (u32 a : kHooked) {
    SCOPED_TRACE(a);
    EXPECT_NE(g_func_ptr[hook_index(a)], before_[a]);
  }
}

TEST_F(Fps, AnotherImageAMissingFunctionOrAFailedHookLeavesTheGameAsItWas) {
  // Another image: the vblank handler's divider test differs.
  add_fakes(kColumn);
  std::string err;
  m.poke<u32>(kGateDividerTest, 0x28420003);
  EXPECT_EQ(start("60", nullptr, &err), 0);
  EXPECT_EQ(err, "[framerate] unsupported image or hooks; retaining 30 FPS\n");
  EXPECT_TRUE(all_as_before());

  // A function of the table missing (the last row).
  m.poke<u32>(kGateDividerTest, 0x28420002);
  EXPECT_EQ(start("60", nullptr, &err), 0);
  EXPECT_EQ(err, "[framerate] missing gameplay hook; retaining 30 FPS\n");
  EXPECT_TRUE(all_as_before());
  EXPECT_FALSE(framerate_is_60());
}

TEST_F(Fps, AHookFailingMidwayUndoesTheOnesBefore) {
  add_fakes();
  static std::vector<u32> s_installs;
  s_installs.clear();
  patch_set_hook_installer([](u32 addr, RecompFn fn, RecompFn* previous) {
    s_installs.push_back(addr);
    if (addr == kBrake && previous) return -1;
    return hook_install(addr, fn, previous);
  });
  std::string err;
  EXPECT_EQ(start("60", nullptr, &err), 0);
  EXPECT_EQ(err, "[framerate] gameplay hook failed; retaining 30 FPS\n");
  EXPECT_TRUE(all_as_before());
  EXPECT_FALSE(framerate_is_60());
  // Eight rows tried, the seven before undone last first.
  EXPECT_EQ(s_installs, (std::vector<u32>{kGate, kMission, kGun, kCooldowns, kPlane, kGround, kLevel, kBrake, kLevel,
                                          kGround, kPlane, kCooldowns, kGun, kMission, kGate}));
}

// ---- step accounting -------------------------------------------------------------------------

TEST_F(Fps, UpdatesCountTheVblanksSinceTheLastOne) {
  on();
  struct Case {
    u64 vblank;
    f32 clamp;
    f32 delta;
    u32 legacy, rate;
  };
  const f32 nan = std::nanf("");
  const Case cases[] = {
      {1000, 4, 1, 0, 1},  // the first update after start counts one vblank
      {1001, 4, 1, 1, 0},  {1002, 4, 1, 0, 1},   {1003, 4, 1, 1, 0}, {1006, 4, 3, 1, 2},  // a late update
      {1007, 4, 1, 1, 0},  {1009, 4, 2, 1, 1},                                            // the movie cadence
      {1009, 4, 0, 0, 0},                         // a second update in one vblank
      {1019, 4, 4, 2, 2},                         // a stall of 10 under the game's clamp of 4
      {1020, 0, 1, 0, 1},  {1520, nan, 8, 4, 4},  // a stall with no usable clamp stops at 8 vblanks
      {1521, -1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vblank);
    vblank() = c.vblank;
    m.poke<f32>(kFtMaxDeltaClamp, c.clamp);
    m.poke<f32>(kFtDelta, 7.0f);  // the game's own measurement, discarded
    framerate_update_delta(m.ram, kFrameTimerBlock);
    EXPECT_EQ(m.peek<f32>(kFtDelta), c.delta);
    EXPECT_EQ(m.peek<f32>(kFtDeltaRounded), c.delta);
    EXPECT_EQ(m.peek<f32>(kFtInvDelta), c.delta > 0 ? 1.0f / c.delta : 0.0f);
    EXPECT_EQ(g_fps.legacy_steps, c.legacy);
    EXPECT_EQ(g_fps.rate_steps, c.rate);
  }

  // Another block, or the mode off: nothing happens.
  m.poke<f32>(kFtDelta, 7.0f);
  framerate_update_delta(m.ram, kFrameTimerBlock + 0x40);
  EXPECT_EQ(m.peek<f32>(kFtDelta), 7.0f);
  framerate_reset();
  framerate_update_delta(m.ram, kFrameTimerBlock);
  EXPECT_EQ(m.peek<f32>(kFtDelta), 7.0f);
}

// The random numbers drawn in a tick with no 30 Hz step are given back at the next tick, so that
// the game's shared sequence advances only in ticks with steps, once per 30 Hz frame; during a
// movie (a step at every update) nothing is given back.
TEST_F(Fps, TheRandomSequenceAdvancesOnlyInTicksWithSteps) {
  on();
  constexpr u32 kState = g_RandDefaultRecord.addr + offsetof(RandRecord, state_lo);
  u64 draws = 0;
  const auto tick_drawing = [&](u64 at) {
    vblank() = at;
    framerate_update_delta(m.ram, kFrameTimerBlock);
    m.poke<u64>(kState, m.peek<u64>(kState) + 1);  // a number drawn in the tick
    ++draws;
  };
  m.poke<u64>(kState, 500);
  for (u64 at = 1000; at < 1010; ++at) tick_drawing(at);  // five ticks with no step, five with one
  vblank() = 1010;
  framerate_update_delta(m.ram, kFrameTimerBlock);
  EXPECT_EQ(m.peek<u64>(kState), 505u);
  capture_stdout([] { framerate_movie_begin(); });
  for (u64 at = 1012; at < 1020; at += 2) tick_drawing(at);
  EXPECT_EQ(m.peek<u64>(kState), 509u);
  EXPECT_EQ(draws, 14u);
}

TEST_F(Fps, MoviesKeepThePspCadenceUntilTheLastOneCloses) {
  on();
  std::string out = capture_stdout([] {
    framerate_movie_begin();
    framerate_movie_begin();
  });
  EXPECT_EQ(out, "[framerate] cinematic: original 30 FPS buffer cadence\n");
  EXPECT_FALSE(framerate_is_60());

  // The first update in a movie counts two vblanks.
  m.poke<f32>(kFtMaxDeltaClamp, 4);
  framerate_update_delta(m.ram, kFrameTimerBlock);
  EXPECT_EQ(m.peek<f32>(kFtDelta), 2.0f);
  EXPECT_EQ(g_fps.legacy_steps, 1u);
  EXPECT_EQ(g_fps.rate_steps, 1u);

  out = capture_stdout([] { framerate_movie_end(); });
  EXPECT_EQ(out, "");
  EXPECT_FALSE(framerate_is_60());
  out = capture_stdout([] {
    framerate_movie_end();
    framerate_movie_end();  // one too many: ignored
  });
  EXPECT_EQ(out, "[framerate] cinematic ended: native 60 FPS resumed\n");
  EXPECT_TRUE(framerate_is_60());
  EXPECT_EQ(g_fps.movie_contexts, 0u);

  // The first update after the movie counts one vblank, whatever the clock did meanwhile.
  vblank() += 50;
  framerate_update_delta(m.ram, kFrameTimerBlock);
  EXPECT_EQ(m.peek<f32>(kFtDelta), 1.0f);
  EXPECT_EQ(g_fps.rate_steps, 1u);

  // With the mode off the movie lines stay silent.
  framerate_reset();
  out = capture_stdout([] {
    framerate_movie_begin();
    framerate_movie_end();
  });
  EXPECT_EQ(out, "");
}

TEST_F(Fps, TheGateWakesTheMainThreadEveryVblankOutsideMovies) {
  on();
  m.poke<u32>(kDivider, 1);
  for (int i = 0; i < 4; ++i) m.call(kGate);
  EXPECT_EQ(s_wakes, 4);

  // A movie: the divider is zeroed at the next vblank and then counts on its own.
  capture_stdout([] { framerate_movie_begin(); });
  s_wakes = 0;
  m.poke<u32>(kDivider, 1);
  for (int i = 0; i < 4; ++i) m.call(kGate);
  EXPECT_EQ(s_wakes, 2);
  EXPECT_EQ(m.peek<u32>(kDivider), 0u);

  capture_stdout([] { framerate_movie_end(); });
  s_wakes = 0;
  m.poke<u32>(kDivider, 1);
  m.call(kGate);  // zeroed, then preset: it still wakes
  m.call(kGate);
  EXPECT_EQ(s_wakes, 2);
}

// ---- wrappers ----------------------------------------------------------------------------

TEST_F(Fps, LegacyStepsRunOncePerDueStepWithThirtyHertzTimerWords) {
  on();
  struct Wrapper {
    u32 addr;
    u32 a1;
    bool sets_v0;
    u32 skip_v0;
  };
  const Wrapper wrappers[] = {
      {kMission, 0, true, 1},   {kGun, 0, false, 0},          {kPlane, 1, true, 0},
      {kGround, 1, true, 0},    {kLevel, 0, false, 0},        {kBrake, 0, false, 0},
      {kAccel, 0, false, 0},    {kTarget, 0, false, 0},       {kMissile, 0, false, 0},
      {kNetTask, 1, true, 0},   {kNetTask, 7, true, 0},       {kNetPlane, 1, true, 0},
      {kNetFlag, 1, true, 0},   {kReplayRecord, 0, false, 0}, {kDeathStep, 0, false, 0},
      {kLostStep, 0, false, 0}, {kSoundTick, 0, false, 0},    {kPlayerHandler, MSG_LATE_UPDATE, false, 0},
      {kFlow, 0, false, 0}};
  for (const Wrapper& w : wrappers) {
    for (u32 steps = 0; steps <= 2; ++steps) {
      SCOPED_TRACE(testing::Message() << std::hex << w.addr << " steps " << steps);
      runs().clear();
      tick(steps, 1);
      timer_words(1.0f, 60);
      m.ctx = GuestContext{};
      m.ctx.sp() = 0x09F00000;
      m.ctx.a0() = 0x08901000;
      m.ctx.a1() = w.a1;
      m.ctx.v0() = 0x1234;
      m.call(w.addr);

      ASSERT_EQ(runs().size(), steps);
      for (const FakeRun& r : runs()) {
        EXPECT_EQ(r.a0, 0x08901000u);  // every run from the caller's registers
        EXPECT_EQ(r.sp, 0x09F00000u);
        EXPECT_EQ(r.ra, kTestReturnMarker);
        EXPECT_EQ(r.t0, 0u);
        EXPECT_EQ(r.delta, 2.0f);
        EXPECT_EQ(r.rounded, 2.0f);
        EXPECT_EQ(r.inv, 0.5f);
        EXPECT_EQ(r.frame_rate, 30u);
        EXPECT_EQ(r.depth, 1u);
      }
      // The timer words are back; the context holds what the last run left.
      EXPECT_EQ(m.peek<f32>(kFtDelta), 1.0f);
      EXPECT_EQ(m.peek<f32>(kFtInvDelta), 1.0f);
      EXPECT_EQ(m.peek<u32>(kFrameRate), 60u);
      EXPECT_EQ(g_fps.legacy_depth, 0u);
      if (steps == 0) {
        EXPECT_EQ(m.ctx.v0(), w.sets_v0 ? w.skip_v0 : 0x1234u);
        EXPECT_EQ(m.ctx.a0(), 0x08901000u);
      } else {
        EXPECT_EQ(m.ctx.v0(), 0xBEEFu);
        EXPECT_EQ(m.ctx.a0(), 0x08901100u);
      }
    }
  }
}

TEST_F(Fps, HandlerMessagesOtherThanUpdateArriveEveryTick) {
  on();
  for (u32 addr : {kPlane, kGround, kRadio, kNetTask, kNetPlane, kNetFlag, kPlayerHandler}) {
    runs().clear();
    tick(0, 1);
    timer_words(1.0f, 60);
    m.ctx.a1() = 25;  // draw
    m.call(addr);
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].frame_rate, 60u);
    EXPECT_EQ(runs()[0].depth, 0u);
  }
}

TEST_F(Fps, InsideALegacyStepOrDuringAMovieEveryWrapperPassesStraightThrough) {
  on();
  // A game function reached from inside a step runs once per step, with the 30 Hz words.
  tick(2, 2);
  timer_words(1.0f, 60);
  g_fps.legacy_depth = 1;
  for (u32 addr : {kGun, kMission, kRate}) {
    runs().clear();
    m.call(addr);
    ASSERT_EQ(runs().size(), 1u) << std::hex << addr;
    EXPECT_EQ(runs()[0].frame_rate, 60u);
  }
  g_fps.legacy_depth = 0;

  // A movie: nothing is changed in guest memory but by the fakes themselves.
  capture_stdout([] { framerate_movie_begin(); });
  tick(2, 2);
  timer_words(1.0f, 60);
  m.poke<f32>(kFlowFactor, 0.5f);
  m.poke<f64>(kFlowThreshold, 0.1);
  m.poke<u32>(kPlayerTransform, kPlayer);
  std::vector<u8> before(0x100);
  guest_read(m.ram, kFrameTimerBlock, before.data(), before.size());
  runs().clear();
  for (u32 addr : kHooked) {
    if (addr == kGate || addr == kFlow || addr == kEuler) continue;
    m.ctx.a1() = 1;
    m.call(addr);
  }
  EXPECT_EQ(runs().size(), std::size(kHooked) - 3);
  for (const FakeRun& r : runs()) {
    EXPECT_EQ(r.frame_rate, 60u);
    EXPECT_EQ(r.delta, 1.0f);
  }
  std::vector<u8> after(0x100);
  guest_read(m.ram, kFrameTimerBlock, after.data(), after.size());
  EXPECT_EQ(before, after);

  m.poke<f32>(kBlock + 240, 0.3f);
  m.ctx.a0() = kBlock;
  m.call(kFlow);
  EXPECT_EQ(s_seen_factor, 0.5f);
  EXPECT_EQ(s_seen_threshold, 0.1);
  EXPECT_EQ(s_seen_alpha, 0.3f);
}

TEST_F(Fps, TheRateLimiterChainsOncePerPeriodBegun) {
  on();
  timer_words(1.0f, 60);
  for (u32 steps = 0; steps <= 2; ++steps) {
    SCOPED_TRACE(steps);
    runs().clear();
    tick(1, steps);
    m.ctx.f[13] = 0.0f;
    m.ctx.f[0] = -9.0f;
    m.call(kRate);
    ASSERT_EQ(runs().size(), steps);
    const f32 expected[] = {0.0f, 1.0f, 1.5f};
    EXPECT_EQ(m.ctx.f[0], expected[steps]);
    for (const FakeRun& r : runs()) {
      EXPECT_EQ(r.frame_rate, 30u);
      EXPECT_EQ(r.depth, 0u);
    }
    EXPECT_EQ(m.peek<u32>(kFrameRate), 60u);
  }
}

// The rack reloads and the bank turn run at every tick: the reloads add 2 in ticks that complete a
// 30 Hz step and 0 in the others; the bank turn's sink, one over the frame rate a call, sees the
// rate of the tick's delta (60 a second for one vblank, 30 for two, whatever the frame timer last
// measured), so that the aircraft sinks as far a second as at 30 FPS.
TEST_F(Fps, RackReloadsAndTheBankTurnRunEveryTick) {
  on();
  for (u32 steps = 0; steps <= 1; ++steps) {
    runs().clear();
    tick(steps, 1);
    timer_words(1.0f, 57);
    m.call(kCooldowns);
    m.call(kBank);
    ASSERT_EQ(runs().size(), 2u);
    EXPECT_EQ(runs()[0].rounded, steps ? 2.0f : 0.0f);
    EXPECT_EQ(runs()[0].frame_rate, 57u);
    EXPECT_EQ(runs()[1].frame_rate, 60u);
    EXPECT_EQ(runs()[1].rounded, 1.0f);
    EXPECT_EQ(m.peek<f32>(kFtDeltaRounded), 1.0f);
    EXPECT_EQ(m.peek<u32>(kFrameRate), 57u);
  }
  for (const auto& [delta, rate] : {std::pair{2.0f, 30u}, std::pair{3.0f, 20u}}) {
    runs().clear();
    timer_words(delta, 57);
    m.call(kBank);
    EXPECT_EQ(runs()[0].frame_rate, rate) << delta;
  }
}

// The status step runs every tick: its timer's step is weighed by the delta, so the timer
// reaches its limit after the same 60 vblanks as at 30 Hz (30 frames of 2 vblanks), and the
// step at its address is the game's own again after every call.
TEST_F(Fps, TheLowAltitudeTimerCountsTheSameSecondsAsAtThirtyHertz) {
  on();
  m.poke<f32>(kLowAltStep, 1.0f);
  u32 vblanks = 0;
  while (s_low_alt < kLowAltLimit && vblanks < 1000) {
    tick(vblanks % 2, 1 - vblanks % 2);
    timer_words(1.0f, 60);
    m.call(kStatus);
    ++vblanks;
    ASSERT_EQ(m.peek<f32>(kLowAltStep), 1.0f);
  }
  EXPECT_EQ(vblanks, 60u);

  // A late tick of two vblanks adds the whole step; a movie or a legacy step passes it as it is.
  for (const f32 delta : {2.0f, 1.0f}) {
    s_low_alt = 0;
    timer_words(delta, 60);
    if (delta == 1.0f) g_fps.legacy_depth = 1;
    m.call(kStatus);
    EXPECT_EQ(s_low_alt, 1.0f) << delta;
  }
  g_fps.legacy_depth = 0;
  capture_stdout([] { framerate_movie_begin(); });
  s_low_alt = 0;
  timer_words(1.0f, 60);
  m.call(kStatus);
  EXPECT_EQ(s_low_alt, 1.0f);
}

// The player's aircraft flies at every tick; its second pass (the lock-on, the meter, the cockpit's
// sounds) runs once per 30 Hz step, as its death and loss steps (the respawn's wait); the flight
// pass's fixed steps and fractions a frame are scaled to the tick and its landing sound's wait
// and the model's draw levels count 30 Hz frames: after a second of vblanks all stand where a
// second of 30 FPS leaves them.
TEST_F(Fps, ThePlayersAircraftFliesAtEveryTickAndCountsThirtyHertzFrames) {
  on();
  const AircraftP b = g_PlayerAircraft.ptr();
  m.poke<f32>(k_PlayerGroundPitchDecay.addr, 0.1f);
  m.poke<f32>(k_CtrlRudderLeftRampStep.addr, 0.01f);
  b->landing_sound_timer = 45;
  b->reticle_progress = 1.0f;
  for (u32 i = 0; i < 60; ++i) {
    tick(i % 2, 1);
    timer_words(1.0f, 60);
    for (u32 message : {MSG_UPDATE, MSG_LATE_UPDATE}) {
      m.ctx.a0() = kPlayer;
      m.ctx.a1() = message;
      m.call(kPlayerHandler);
    }
    m.call(kDeathStep);
    m.call(kLostStep);
  }
  EXPECT_EQ(b->landing_sound_timer, 15);
  EXPECT_EQ(m.peek<u8>(kPlayer + offsetof(GameObject, draw_level_a)), 120);
  EXPECT_NEAR(b->reticle_progress, std::pow(0.9f, 30.0f), 1e-4);
  EXPECT_NEAR(b->rudder_ramp, 0.3f, 1e-4);
  EXPECT_EQ(m.peek<f32>(k_PlayerGroundPitchDecay.addr), 0.1f);
  EXPECT_EQ(m.peek<f32>(k_CtrlRudderLeftRampStep.addr), 0.01f);
  const auto passes = [](u32 message) {
    return std::count_if(runs().begin(), runs().end(),
                         [&](const FakeRun& r) { return r.addr == kPlayerHandler && r.a1 == message; });
  };
  EXPECT_EQ(passes(MSG_UPDATE), 60);
  EXPECT_EQ(passes(MSG_LATE_UPDATE), 30);
  EXPECT_EQ(runs_of(kDeathStep), 30u);
  EXPECT_EQ(runs_of(kLostStep), 30u);
}

// The camera follows every tick; its rig's approach and the field of view's relaxation cover as
// much in a second of vblanks as in a second at 30 FPS, and its per-view frame count counts 30 Hz
// frames, but for a change of view, which resets it at once.
TEST_F(Fps, TheCameraFollowsEveryTickAtItsThirtyHertzPace) {
  on();
  constexpr u32 kCameraObject = 0x08960000, kWorkAt = kCameraObject + offsetof(GameObject, work);
  constexpr u32 kRigAt = 0x08961000;
  const CameraWorkP w(kWorkAt);
  m.poke<u32>(g_CameraWork.addr, kWorkAt);
  w->rig = Ptr<CameraRig>(kRigAt);
  w->rig->desiredEye.x = 100.0f;
  m.poke<f32>(k_FovRelaxStep.addr, 0.01f);
  m.poke<f32>(k_RigRate.addr, 0.2f);
  for (u32 i = 0; i < 60; ++i) {
    tick(i % 2, 1);
    timer_words(1.0f, 60);
    for (u32 message : {MSG_UPDATE, MSG_POST_UPDATE}) {
      m.ctx.a0() = kCameraObject;
      m.ctx.a1() = message;
      m.call(kCameraHandler);
    }
  }
  EXPECT_EQ(w->modeCounter, 30);
  EXPECT_NEAR(g_ViewState->fovy, 0.3f, 1e-4);
  EXPECT_NEAR(w->rig->eye.x, 100.0f * (1.0f - std::pow(0.8f, 30.0f)), 1e-3);
  EXPECT_EQ(m.peek<f32>(k_RigRate.addr), 0.2f);
  // A mode change in a tick without a step: its count stands.
  w->camMode = 3;
  w->modeCounter = 7;
  s_camera_changes_view = true;
  tick(0, 1);
  m.ctx.a0() = kCameraObject;
  m.ctx.a1() = MSG_UPDATE;
  m.call(kCameraHandler);
  EXPECT_EQ(w->modeCounter, 8);
}

// The sound tick counts in 30 Hz frames (a delayed sound's wait, a voice's release): it runs once
// per step due. A unit's hatch and a puff column's puffs, moved in every drawn picture, move as far
// a second as at 30 FPS.
TEST_F(Fps, TheSoundTickAndTheDrawnMotionsKeepTheirThirtyHertzPace) {
  on();
  m.poke<f32>(k_UnitHatchStep.addr, 0.5f);
  m.poke<f32>(k_FxColumnRise.addr, 0.25f);
  s_sound_delay = 10;
  for (u32 i = 0; i < 20; ++i) {
    tick(i % 2, 1);
    timer_words(1.0f, 60);
    m.call(kSoundTick);
    m.call(kHatch);
    m.ctx.a1() = MSG_DRAW10 + 2;
    m.call(kColumn);
  }
  EXPECT_EQ(runs_of(kSoundTick), 10u);
  EXPECT_EQ(s_sound_delay, 0);
  EXPECT_EQ(s_hatch, 5.0f);
  EXPECT_EQ(s_puff_y, 2.5f);
  EXPECT_EQ(m.peek<f32>(k_UnitHatchStep.addr), 0.5f);
  EXPECT_EQ(m.peek<f32>(k_FxColumnRise.addr), 0.25f);
}

// What the units' draws and the hangar's late update count or turn keeps its 30 FPS pace, although
// they run in every picture: class 201's spinner turns as far a second, a unit's launch mark counts
// 30 a second, the hangar's aircraft animation plays 30 steps a second.
TEST_F(Fps, TheUnitsDrawsAndTheHangarsAircraftKeepTheirThirtyHertzPace) {
  on();
  m.poke<f32>(k_GroundSpinnerDrawStep.addr, 0.5f);
  const HangarModelWorkP w = model_work(ObjectP(kObject));
  for (u32 i = 0; i < 60; ++i) {
    tick(i % 2, 1);
    timer_words(1.0f, 60);
    send_on_tick(kGround, MSG_DRAW10, i % 2);
    m.call(kMark);
    send_on_tick(kHangarModel, MSG_LATE_UPDATE, i % 2);
  }
  EXPECT_EQ(s_spin, 15.0f);
  EXPECT_EQ(s_mark, 30);
  EXPECT_EQ(w->animTime, 30.0f);
  EXPECT_EQ(m.peek<f32>(k_GroundSpinnerDrawStep.addr), 0.5f);
}

// An event scene's object moves in its update (a 30 Hz step) and is drawn in every picture: its
// draw request measures one 30 Hz frame's motion for the next update (not the nothing of a tick
// without a step) and fades in 4 a 30 Hz frame, as at 30 FPS.
TEST_F(Fps, AnEventScenesObjectMeasuresAndFadesByThirtyHertzFrames) {
  on();
  const ObjectP o(kObject);
  const SceneObjWorkP w = scene_work(o);
  w->flags = kSceneObjFadeIn;
  for (u32 i = 1; i <= 20; ++i) {
    const u32 steps = i % 2;
    if (steps) o->pos.x = o->pos.x + 3.0f;  // the update's step
    send_on_tick(kSceneObject, kSceneObjDrawRequest, steps);
    EXPECT_EQ(w->speed, 3.0f) << i;
  }
  EXPECT_EQ(o->effect_strength, 40);
}

// The radio's quiet time counts 30 Hz frames, although the radio is drawn in every picture: a
// second of draw passes without a message is 30, a late tick counts both steps, a message sets it
// to 0.
TEST_F(Fps, TheRadioQuietTimeKeepsThirtyHertz) {
  on();
  const u32 quiet = kWork + offsetof(RadioState, quiet), current = kWork + offsetof(RadioState, current);
  const auto draw = [&](u32 steps) { send_on_tick(kRadio, MSG_RADIO_DRAW, steps); };
  for (u32 vblank = 0; vblank < 60; ++vblank) draw(vblank % 2);
  EXPECT_EQ(m.peek<s16>(quiet), 30);
  draw(2);
  EXPECT_EQ(m.peek<s16>(quiet), 32);
  m.poke<u32>(current, 0x08970000);  // a message shown: 0 in every pass
  draw(1);
  EXPECT_EQ(m.peek<s16>(quiet), 0);
}

// The HUD counts 30 Hz frames although it is drawn at every tick: a notice started for 60 frames
// shows for two seconds, 120 passes, and the blink counters, the radar's range easing and the
// line-of-sight round step 30 times a second; the players' lock counts show in every picture.
TEST_F(Fps, TheHudsNoticesAndBlinksKeepThirtyHertz) {
  on();
  const u32 counter8 = kWork + offsetof(HudWork, counter8);
  const auto draw = [&](u32 steps) { send_on_tick(kHud, kHudDrawPass, steps); };
  m.poke<f32>(g_RadarRange.addr, 2000.0f);
  m.poke<u8>(g_HudSlotFlash.addr, 7);
  m.poke<u8>(g_HudSlotFlashTimer.addr, 60);
  u32 passes = 0;
  while (m.peek<u8>(g_HudSlotFlash.addr) != 255 && passes < 1000) draw(passes++ % 2);
  EXPECT_EQ(passes, 122u);  // 61 frames of 30 Hz: shown at 60, then aged to 0
  EXPECT_EQ(runs_of(kHud), 122u);
  EXPECT_EQ(m.peek<u8>(counter8), 61 % 8);
  EXPECT_EQ(m.peek<u8>(g_HudFrameCycle.addr), 61 % 32);
  EXPECT_EQ(m.peek<f32>(g_RadarRange.addr), 2000.0f + 61 * 100.0f);
  EXPECT_EQ(m.peek<s32>(g_HudSightCursor.addr), 61);  // one line-of-sight test a 30 Hz frame
  // The count of players locking a unit, added by the remote aircraft's 30 Hz steps, is drawn by
  // the pass of a tick with steps and by the next one, which clears it.
  const u32 table = g_ObjectTable.addr;
  m.poke<s32>(table + offsetof(ObjectManager, stride), 320);
  m.poke<s32>(table + offsetof(ObjectManager, capacity), 1);
  m.poke<u32>(table + offsetof(ObjectManager, pool), kLockedUnit);
  m.poke<u32>(kLockedUnit + offsetof(GameObject, serial), 5);
  m.poke<s8>(kLockedUnit + offsetof(HudUnitView, lock_count), 2);
  draw(1);
  EXPECT_EQ(m.peek<s8>(kLockedUnit + offsetof(HudUnitView, lock_count)), 2);
  draw(0);
  EXPECT_EQ(m.peek<s8>(kLockedUnit + offsetof(HudUnitView, lock_count)), 0);
  // A late tick (two steps due) steps once, as a late frame at 30 FPS does; outside the draw pass
  // and inside a legacy step nothing is put back.
  draw(2);
  EXPECT_EQ(m.peek<u8>(counter8), 63 % 8);
  g_fps.legacy_depth = 1;
  draw(0);
  g_fps.legacy_depth = 0;
  EXPECT_EQ(m.peek<u8>(counter8), 64 % 8);
}

// ---- the multiplayer task and the match ----------------------------------------------------

// The multiplayer task counts 30 Hz frames although the engine ticks at 60 Hz: a peer it lost
// for 150 updates is lost after five seconds, 300 vblanks, and the local state is written once
// per 30 Hz frame with the 30 Hz timer words. Its update reads the pad's new presses, which
// show in one tick only: each is seen by one step, whichever tick it came in.
TEST_F(Fps, TheMultiplayerTaskKeepsThirtyHertzAndSeesEveryPressOnce) {
  on();
  const u32 timer = kWork + offsetof(NetTaskWork, timer);
  const auto send = [&](u32 object, u32 message, u32 steps, u32 pressed = 0, u32 repeat = 0) {
    tick(steps, 1);
    timer_words(1.0f, 60);
    m.poke<u32>(kPadPressed, pressed);
    m.poke<u32>(kPadRepeat, repeat);
    m.ctx = GuestContext{};
    m.ctx.a0() = object;
    m.ctx.a1() = message;
    m.call(kNetTask);
  };
  u32 vblanks = 0;
  while (m.peek<s32>(timer) < 150 && vblanks < 1000) {
    ++g_fps.previous_tick;
    send(kObject, MSG_UPDATE, vblanks % 2);
    send(kObject, MSG_LATE_UPDATE, vblanks++ % 2);
  }
  EXPECT_EQ(vblanks, 300u);
  u32 late = 0;
  for (const FakeRun& r : runs()) {
    late += r.a1 == MSG_LATE_UPDATE;
    EXPECT_EQ(r.frame_rate, 30u);
    EXPECT_EQ(r.delta, 2.0f);
  }
  EXPECT_EQ(late, 150u);

  // A tick: the 30 Hz steps due, the pad's new presses and repeat pulses, the vblanks since
  // the tick before, the task updated.
  struct Tick {
    u32 steps, pressed, repeat, since, object;
  };
  struct Case {
    const char* what;
    std::vector<Tick> ticks;
    int confirms, repeats;
  };
  constexpr u32 kOther = kObject + 0x1000;
  const Case cases[] = {
      {"a press between steps waits for the next", {{0, kCross, kDown, 1, kObject}, {1, 0, 0, 1, kObject}}, 1, 1},
      {"a press in a late tick is seen by its first step", {{2, kCross, kDown, 1, kObject}}, 1, 1},
      {"two ticks without a step",
       {{0, kCross, 0, 1, kObject}, {0, 0, kDown, 1, kObject}, {1, 0, 0, 1, kObject}},
       1,
       1},
      {"a press of a task that stopped updating is dropped",
       {{0, kCross, kDown, 1, kObject}, {1, 0, 0, 20, kObject}},
       0,
       0},
      {"a press kept for another task is dropped", {{0, kCross, kDown, 1, kOther}, {1, 0, 0, 1, kObject}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++g_fps.previous_tick;
    send(kObject, MSG_UPDATE, 1);  // a step: nothing is held from the case before
    s_net_confirms = s_net_repeats = 0;
    for (const Tick& t : c.ticks) {
      g_fps.previous_tick += t.since;
      send(t.object, MSG_UPDATE, t.steps, t.pressed, t.repeat);
      // Whatever reads the pad after the task in the same tick reads the tick's own words.
      EXPECT_EQ(m.peek<u32>(kPadPressed), t.pressed);
      EXPECT_EQ(m.peek<u32>(kPadRepeat), t.repeat);
    }
    EXPECT_EQ(s_net_confirms, c.confirms);
    EXPECT_EQ(s_net_repeats, c.repeats);
  }
}

// A remote player's aircraft counts 30 Hz frames: its 90 frames of respawn protection last three
// seconds, 180 vblanks. Its late step runs at every tick (the lock warning and the visibility
// are set there) but fires the remote cannon once per 30 Hz step due, as at 30 FPS.
TEST_F(Fps, TheRemoteAircraftKeepsThirtyHertzAndFiresOncePerFrame) {
  on();
  const u32 protection = kWork + offsetof(NetPlaneWork, protection);
  const u32 last_flags = kWork + offsetof(NetPlaneWork, last_flags);
  const auto send = [&](u32 message, u32 steps) {
    tick(steps, 1);
    m.ctx = GuestContext{};
    m.ctx.a0() = kObject;
    m.ctx.a1() = message;
    m.call(kNetPlane);
  };
  m.poke<u8>(protection, 90);
  m.poke<u8>(last_flags, NETSTATE_FIRING | NETSTATE_STATUS_2000);
  u32 vblanks = 0;
  while (m.peek<u8>(protection) > 0 && vblanks < 1000) {
    send(MSG_UPDATE, vblanks % 2);
    send(MSG_LATE_UPDATE, vblanks++ % 2);
  }
  EXPECT_EQ(vblanks, 180u);
  EXPECT_EQ(s_remote_shots, 90);
  u32 late = 0;
  for (const FakeRun& r : runs()) late += r.a1 == MSG_LATE_UPDATE;
  EXPECT_EQ(late, 180u);
  EXPECT_EQ(m.peek<u8>(last_flags), NETSTATE_FIRING | NETSTATE_STATUS_2000);
  send(MSG_LATE_UPDATE, 2);  // a late tick fires for both frames
  EXPECT_EQ(s_remote_shots, 92);
}

// The local aircraft's drop request lasts from one update of the aircraft to its next: a flag
// updated after the aircraft sees it in the tick it was made, one updated before in the next
// tick, which in the 60 FPS mode may have no step. Either way each flag sees it once, and the
// request is gone from the aircraft after the steps.
TEST_F(Fps, AFlagSeesTheLocalAircraftsDropRequestOnce) {
  on();
  constexpr u32 kActions = g_PlayerAircraft.addr + offsetof(PlayerAircraft, action_flags);
  constexpr u8 kOther = 0x02;  // the gun: kept as it is
  // A tick: its 30 Hz steps, the request bit when the flags update, the flags updated.
  struct Tick {
    u32 steps;
    bool request;
    u32 flags;
  };
  struct Case {
    const char* what;
    std::vector<Tick> ticks;
    int drops;
  };
  const Case cases[] = {
      {"a flag after the aircraft", {{1, true, 1}, {0, false, 1}, {1, false, 1}, {0, false, 1}}, 1},
      {"a flag before the aircraft", {{1, false, 1}, {0, true, 1}, {1, false, 1}, {0, false, 1}, {1, false, 1}}, 1},
      {"both flags before the aircraft", {{1, false, 2}, {0, true, 2}, {1, false, 2}, {0, false, 2}, {1, false, 2}}, 2},
      {"a request after a late tick", {{2, false, 1}, {0, true, 1}, {2, false, 1}, {1, false, 1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_flag_drops = 0;
    for (const Tick& t : c.ticks) {
      ++g_fps.previous_tick;
      tick(t.steps, 1);
      m.poke<u8>(kActions, static_cast<u8>(kOther | (t.request ? ACT_SPECIAL_REFUSED : 0)));
      for (u32 f = 0; f < t.flags; ++f) {
        m.ctx = GuestContext{};
        m.ctx.a0() = kObject + 0x100 * f;
        m.ctx.a1() = MSG_UPDATE;
        m.call(kNetFlag);
        EXPECT_EQ(m.peek<u8>(kActions), kOther | (t.request ? ACT_SPECIAL_REFUSED : 0));
      }
    }
    EXPECT_EQ(s_flag_drops, c.drops);
  }
}

// The free-mission screen, drawn at every tick, counts its timer once per 30 Hz frame; its
// update and the passes of a late tick go through as they are.
TEST_F(Fps, TheFreeMissionTimerCountsThirtyHertzFrames) {
  on();
  const u32 timer = kWork + offsetof(MapGridWork, stateRecord) + offsetof(MapStateRecord, timer);
  const auto send = [&](u8 message, u32 steps) { send_on_tick(kFree, message, steps); };
  for (u32 t = 0; t < 120; ++t) send(MSG_FRONT_DRAW, t % 2);
  EXPECT_EQ(m.peek<s32>(timer), 60);
  EXPECT_EQ(runs_of(kFree), 120u);
  send(MSG_FRONT_DRAW, 2);
  send(MSG_UPDATE, 0);
  EXPECT_EQ(m.peek<s32>(timer), 61);
  EXPECT_EQ(runs_of(kFree), 122u);
}

// ---- the menus ---------------------------------------------------------------------------

// The frame loop's counts of frames: the play clock's frame counter goes up by one a 30 Hz frame
// (to its limit), and a save-data request's result comes after its 45 frames, at the same time as
// at 30 FPS, although both are called at every tick.
TEST_F(Fps, ThePlayClocksFramesAndTheSaveRequestsWaitCountThirtyHertzFrames) {
  on();
  const u32 config = g_Config.addr, counter = config + offsetof(GameConfig, frame_counter);
  const u32 req = g_SaveReq.addr, countdown = req + offsetof(SaveReq, countdown);
  m.poke<u32>(counter, 1000);
  m.poke<s32>(countdown, 45);
  u32 ticks = 0;
  for (; m.peek<s32>(countdown) != 0 && ticks < 1000; ++ticks) {
    tick(ticks % 2, 1);
    m.ctx.a0() = config;
    m.call(kClock);
    m.ctx.a0() = req;
    m.call(kSavePoll);
  }
  EXPECT_EQ(ticks, 90u);
  EXPECT_EQ(m.peek<u32>(counter), 1045u);
  EXPECT_EQ(runs_of(kSavePoll), 90u);
  // A late tick counts both steps, the limit holds.
  m.poke<u32>(counter, kFrameCounterLimit - 1);
  m.poke<s32>(countdown, 3);
  tick(2, 1);
  m.ctx.a0() = config;
  m.call(kClock);
  m.ctx.a0() = req;
  m.call(kSavePoll);
  EXPECT_EQ(m.peek<u32>(counter), kFrameCounterLimit);
  EXPECT_EQ(m.peek<s32>(countdown), 1);
}

// A held direction repeats after 24 frames of 30 Hz and then every 9, sampled at every tick: the
// pulses come at the same times as at 30 FPS. A press pulses at once, a release reloads at once,
// and a late tick counts both steps.
TEST_F(Fps, HeldButtonsRepeatAtThirtyHertzFrames) {
  on();
  constexpr u32 kCounter = 0x08970000;
  m.poke<u8>(kCounter, 24);
  const auto sample = [&](u32 held, u32 steps) {
    tick(steps, 1);
    m.ctx.a1() = kCounter;
    m.ctx.a2() = held;
    m.call(kAutoRepeat);
    return m.ctx.v0();
  };
  std::vector<u32> pulses;
  for (u32 t = 0; t < 110; ++t)
    if (sample(kDown, t % 2) != 0) pulses.push_back(t);
  // At 30 FPS: samples 0, 24, 33, 42 and 51.
  EXPECT_EQ(pulses, (std::vector<u32>{0, 47, 65, 83, 101}));
  EXPECT_EQ(sample(0, 0), 0u);
  EXPECT_EQ(m.peek<u8>(kCounter), 24);
  EXPECT_EQ(sample(kDown, 0), 1u);
  m.poke<u8>(kCounter, 1);
  EXPECT_EQ(sample(kDown, 2), 1u);
  EXPECT_EQ(m.peek<u8>(kCounter), 8);
}

// ---- the replay --------------------------------------------------------------------------

// A replay holds one record per 30 Hz frame with a 30 Hz frame's delta, as at 30 FPS: two
// seconds of the mission are 60 records, so the stream holds as long and a replay saved in
// either mode plays at its pace in the other. While a replay plays it reads 60 records in two
// seconds, and a confirm pressed in a tick without a step is seen by the next step, once.
TEST_F(Fps, ReplaysRecordAndPlayThirtyRecordsASecond) {
  on();
  const auto call = [&](u32 fn, u32 steps) {
    tick(steps, 1);
    timer_words(1.0f, 60);
    m.call(fn);
  };
  for (u32 t = 0; t < 120; ++t) call(kReplayRecord, t % 2);
  ASSERT_EQ(runs_of(kReplayRecord), 60u);
  for (const FakeRun& r : runs()) EXPECT_EQ(r.delta, 2.0f);

  // Nothing playing: called at every tick, as the game calls it.
  for (u32 t = 0; t < 4; ++t) call(kReplayControl, t % 2);
  EXPECT_EQ(s_replay_plays, 4);
  m.poke<u32>(g_ReplayPlaying.addr, 1);
  s_replay_plays = 0;
  for (u32 t = 0; t < 120; ++t) call(kReplayControl, t % 2);
  EXPECT_EQ(s_replay_plays, 60);

  m.poke<u32>(kPadPressed, kCross);
  call(kReplayControl, 0);
  m.poke<u32>(kPadPressed, 0);
  call(kReplayControl, 1);
  call(kReplayControl, 1);
  EXPECT_EQ(s_replay_confirms, 1);
  m.poke<u32>(kPadPressed, kCross);
  call(kReplayControl, 2);
  EXPECT_EQ(s_replay_plays, 64);
  EXPECT_EQ(s_replay_confirms, 2);
  EXPECT_EQ(m.peek<u32>(kPadPressed), kCross);  // the tick's own word is back
}

// The cursor bar is drawn at every tick, and its trail's six images, armed one a frame and living
// six frames each, are gone after eleven 30 Hz frames, 22 ticks; a late tick ages them once.
TEST_F(Fps, TheCursorTrailAgesOncePerThirtyHertzFrame) {
  on();
  const auto draw = [&](u32 steps) { send_on_tick(kCursor, 0, steps); };
  const auto gone = [&] {
    return m.peek<s32>(g_CursorTrailCount.addr) == kCursorTrailImages &&
           m.peek<s32>(g_CursorTrail[kCursorTrailImages - 1].addr()) == 0;
  };
  u32 ticks = 0;
  while (!gone() && ticks < 1000) draw(ticks++ % 2);
  EXPECT_EQ(ticks, 22u);
  EXPECT_EQ(runs_of(kCursor), 22u);
  m.poke<s32>(g_CursorTrail[0].addr(), 4);
  draw(2);
  EXPECT_EQ(m.peek<s32>(g_CursorTrail[0].addr()), 3);
}

// A message of 40 glyphs types out in 14 draws at 30 FPS, three glyphs a draw: 28 ticks, with the
// text drawn in each; a late tick types once.
TEST_F(Fps, MessagesTypeOutAtThirtyHertzSpeed) {
  on();
  constexpr u32 kRevealCount = 0x08970000;
  const auto draw = [&](u32 steps) {
    tick(steps, 1);
    guest_abi::ArgWriter out(&m.ctx);
    out.put<u32>(0x08971000);  // colours
    out.put<u32>(0x08972000);  // codes
    out.put<s16>(10);
    out.put<s16>(20);
    out.put<u8>(0);
    out.put<f32>(1.0f);
    out.put<u32>(kRevealCount);
    out.put<s32>(0);
    m.call(kReveal);
  };
  m.poke<s16>(kRevealCount, 0);
  u32 ticks = 0;
  while (m.peek<s16>(kRevealCount) < 40 && ticks < 1000) draw(ticks++ % 2);
  EXPECT_EQ(ticks, 28u);
  EXPECT_EQ(runs_of(kReveal), 28u);
  m.poke<s16>(kRevealCount, 9);
  draw(2);
  EXPECT_EQ(m.peek<s16>(kRevealCount), 12);
}

// The sea scrolls as far in a second as at 30 FPS, its step a call scaled by the tick's delta, and
// comes round within its period; a 30 Hz frame's delta takes the game's own step.
TEST_F(Fps, TheSeaScrollsAtThirtyHertzSpeed) {
  on();
  const u32 scroll = g_TerrainDraw.addr + offsetof(TerrainDrawState, seaScroll);
  const auto advance = [&](f32 delta) {
    timer_words(delta, 60);
    m.ctx.a0() = g_TerrainDraw.addr;
    m.call(kSea);
  };
  for (u32 t = 0; t < 60; ++t) advance(1.0f);
  EXPECT_NEAR(m.peek<f32>(scroll), 30 * kSeaScrollStep, 1e-5f);
  m.poke<f32>(scroll, 0.9995f);
  advance(1.0f);
  EXPECT_NEAR(m.peek<f32>(scroll), 0.9995f + 0.5f * kSeaScrollStep - kSeaScrollPeriod, 1e-5f);
  m.poke<f32>(scroll, 0.25f);
  advance(2.0f);
  EXPECT_EQ(m.peek<f32>(scroll), 0.25f + kSeaScrollStep);
}

// ---- the object updates --------------------------------------------------------------------

// Object handlers the router calls in these tests: each records the mission frame counter and the
// confirm presses its updates see.
constexpr u32 kUnitHandler = 0x089F0000, kMissionObjectHandler = 0x089F0100, kCountedHandler = 0x089F0200;
constexpr u32 kFlightHandler = Player_FlightFSM.addr;
constexpr u32 kFrameCounter = g_MissionWork.addr + offsetof(MissionWork, frame_counter);
std::vector<std::pair<u32, u32>> s_updates;  // handler, frame counter seen
int s_update_confirms = 0;
void fake_object(GuestContext* c, u8* ram) {
  const u32 handler = load<u32>(ram, c->a0() + offsetof(GameObject, handler)), message = c->a1();
  PatchTest::record(handler, c, ram);
  if (message != MSG_UPDATE) return;
  s_updates.emplace_back(handler, load<u32>(ram, kFrameCounter));
  if (load<u32>(ram, kPadPressed) & kCross) ++s_update_confirms;
  // The mission object ticks the mission.
  if (handler == kMissionObjectHandler) g_func_ptr[func_index(kMission)](c, ram);
}
// The mission's tick moves its frame counter on by one.
void fake_mission(GuestContext* c, u8* ram) {
  PatchTest::record(kMission, c, ram);
  store<u32>(ram, kFrameCounter, load<u32>(ram, kFrameCounter) + 1);
}
// The router's plain path: the object's handler.
void fake_router(GuestContext* c, u8* ram) {
  PatchTest::record(kRouter, c, ram);
  c->a0() -= 0x100;  // as the record left it
  recomp_call_indirect(c, ram, kTestReturnMarker, load<u32>(ram, c->a0() + offsetof(GameObject, handler)));
}

class FpsObjects : public Fps {
 protected:
  FpsObjects() {
    s_updates.clear();
    s_update_confirms = 0;
    for (u32 a : {kUnitHandler, kMissionObjectHandler, kCountedHandler}) m.add(a, fake_object);
    add_fakes(0, {{kRouter, fake_router}, {kMission, fake_mission}, {kFlightHandler, fake_object}});
    EXPECT_EQ(start("60"), 1);
  }
  // An object of `handler` at slot i of the pool, of `subtype`.
  static constexpr u32 object(u32 i) { return 0x08970000 + 0x140 * i; }
  void make(u32 i, u32 handler, u16 subtype = 0) {
    m.poke<u32>(object(i) + offsetof(GameObject, handler), handler);
    m.poke<u16>(object(i) + offsetof(GameObject, subtype), subtype);
    m.poke<s8>(object(i) + offsetof(GameObject, list), 1);
  }
  // A tick at vblank `at` with `steps` 30 Hz steps due, in which the objects get `message` in
  // the order given.
  void tick_at(u32 at, u32 steps, std::initializer_list<u32> objects, u32 message = MSG_UPDATE) {
    g_fps.previous_tick = at;
    tick(steps, 1);
    for (u32 i : objects) {
      m.ctx.a0() = object(i);
      m.ctx.a1() = message;
      m.call(kRouter);
    }
  }
};

// An object's update is a 30 Hz step unless its class runs at every tick: once per step due,
// with the timer words of a 30 Hz frame; in a tick with no step the router only forgets the
// object's draw record and measures its distance to the player where its subtype asks for it.
// Other messages, passive and frozen objects and the classes that run at every tick go straight
// to the router.
TEST_F(FpsObjects, AnUpdateIsAThirtyHertzStepButForTheClassesThatRunAtEveryTick) {
  make(0, kCountedHandler, 3);
  make(1, kFlightHandler);
  make(2, kCountedHandler);
  m.poke<s8>(object(2) + offsetof(GameObject, list), 3);
  make(3, kCountedHandler);
  m.poke<u32>(object(3) + offsetof(GameObject, flags), OBJF_FROZEN);
  for (u32 steps : {0u, 1u, 2u}) {
    SCOPED_TRACE(steps);
    runs().clear();
    timer_words(1.0f, 60);
    tick_at(1000 + steps, steps, {0, 1, 2, 3});
    // The stepped object.
    EXPECT_EQ(std::count_if(runs().begin(), runs().end(),
                            [](const FakeRun& r) { return r.addr == kCountedHandler && r.a0 == object(0); }),
              steps);
    for (const FakeRun& r : runs()) {
      if (r.addr != kCountedHandler || r.a0 != object(0)) continue;
      EXPECT_EQ(r.delta, 2.0f);
      EXPECT_EQ(r.frame_rate, 30u);
    }
    EXPECT_EQ(runs_of(kBeginUpdate), steps == 0 ? 1u : 0u);
    EXPECT_EQ(runs_of(kPlayerDistance), steps == 0 ? 1u : 0u);
    // The flight at every tick, the passive and the frozen objects to the router as they are.
    EXPECT_EQ(runs_of(kFlightHandler), 1u);
    EXPECT_EQ(runs_of(kRouter), steps + 3);
  }
  runs().clear();
  tick_at(1010, 0, {0}, MSG_DRAW10);
  EXPECT_EQ(runs_of(kCountedHandler), 1u);
  EXPECT_EQ(runs_of(kBeginUpdate), 0u);
}

// The class table's word gives a listed class's handler another address: there it runs at every
// tick as well.
TEST_F(FpsObjects, AListedHandlerRunsAtEveryTickWhereTheClassTableNamesIt) {
  constexpr u32 kWord = g_ObjClassTable.addr + 8 * 6 + 4;
  constexpr u32 kThere = 0x089F0300;
  func_registry_bind_word(kWord, NetObj_Handler.addr, "flag", fake_object);
  m.poke<u32>(kWord, kThere);
  m.build();
  framerate_reset();
  ASSERT_EQ(start("60"), 1);
  make(0, kThere);
  tick_at(1000, 0, {0});
  EXPECT_EQ(s_updates.size(), 1u);
}

// A press the pad marked in a tick with no step is seen by the first step of every stepped update
// in the next tick with steps, once, and the pad holds that tick's own words again afterwards;
// the classes that run at every tick see each tick's own.
TEST_F(FpsObjects, EveryStepsUpdateSeesAPressOfATickWithoutAStepOnce) {
  make(0, kUnitHandler);
  make(1, kCountedHandler);
  make(2, kFlightHandler);
  m.poke<u32>(kPadPressed, kCross);
  tick_at(1000, 0, {0, 1, 2});
  EXPECT_EQ(s_update_confirms, 1);  // the flight
  m.poke<u32>(kPadPressed, 0);
  tick_at(1001, 2, {0, 1, 2});
  EXPECT_EQ(s_update_confirms, 3);  // the first steps of the two stepped ones
  EXPECT_EQ(m.peek<u32>(kPadPressed), 0u);
  tick_at(1002, 0, {0, 1, 2});
  tick_at(1003, 1, {0, 1, 2});
  EXPECT_EQ(s_update_confirms, 3);
  // A press of a step's own tick is seen by every first step.
  m.poke<u32>(kPadPressed, kCross);
  tick_at(1005, 2, {0, 1, 2});
  EXPECT_EQ(s_update_confirms, 6);
  EXPECT_EQ(m.peek<u32>(kPadPressed), kCross);
}

// A tick with two 30 Hz steps due gives each step the mission frame counter of its own frame:
// an update before the mission object's sees the counts before the mission's two ticks, one
// after it the counts after each, as the two frames of the 30 FPS mode would.
TEST_F(FpsObjects, EachOfTwoStepsSeesTheMissionFrameCounterOfItsOwnFrame) {
  make(0, kUnitHandler);
  make(1, kMissionObjectHandler);
  make(2, kCountedHandler);
  m.poke<u32>(kFrameCounter, 100);
  tick_at(1000, 1, {0, 1, 2});
  EXPECT_EQ(s_updates, (std::vector<std::pair<u32, u32>>{
                           {kUnitHandler, 100}, {kMissionObjectHandler, 100}, {kCountedHandler, 101}}));
  s_updates.clear();
  tick_at(1003, 2, {0, 1, 2});
  EXPECT_EQ(s_updates, (std::vector<std::pair<u32, u32>>{{kUnitHandler, 101},
                                                         {kUnitHandler, 102},
                                                         {kMissionObjectHandler, 101},
                                                         {kMissionObjectHandler, 102},
                                                         {kCountedHandler, 102},
                                                         {kCountedHandler, 103}}));
  EXPECT_EQ(m.peek<u32>(kFrameCounter), 103u);
}

TEST_F(Fps, SmallPlayerRollsComeFromTheCosineAndSine) {
  on();
  m.poke<u32>(kPlayerTransform, kPlayer);
  struct Case {
    f32 roll;
    u32 copy;
    f32 expected;
  };
  const f32 small = std::atan2(std::sin(0.003f), std::cos(0.003f));
  const Case cases[] = {
      {0.005f, kPlayer + 64, small},      // the arc cosine's coarse step is replaced
      {0.02f, kPlayer + 64, 0.02f},       // a larger roll is kept
      {0.005f, kPlayer + 0x400, 0.005f},  // another aircraft is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    s_roll = c.roll;
    s_cos = std::cos(0.003f);
    s_sin = std::sin(0.003f);
    m.ctx.a0() = kBlock;
    m.ctx.a1() = c.copy;
    m.ctx.sp() = 0x09F00000;
    m.call(kEuler);
    EXPECT_EQ(m.peek<f32>(c.copy + 8), c.expected);
    EXPECT_EQ(m.peek<f32>(kBlock + 8), c.expected);
  }
}

// ---- the flip --------------------------------------------------------------------------------

// The flip under the scheduler: a guest thread flips (a1 = paced) and the stand-in flip waits
// for the vblank through the display's real handler, as the game's does.
void flip_standin(GuestContext* c, u8*) { kernel_test::os(c, hle_stub::sceDisplayWaitVblankStart); }
s32 s_paced[3] = {};
void flipping_thread(GuestContext* c, u8* ram) {
  for (s32 paced : s_paced) {
    c->a1() = static_cast<u32>(paced);
    g_func_ptr[func_index(kFlip)](c, ram);
    kernel_test::KernelTest::note(std::to_string(paced) + "@" + std::to_string(threadman_now_us()));
  }
}

class FpsFlip : public kernel_test::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    PatchTest::reset_modules();
    display_reset();
    m.poke<u32>(kGateDividerTest, 0x28420002);
    for (u32 a : kHooked) m.add(a, a == kFlip ? flip_standin : PatchTest::fake<0>);
    m.add(kFrameTimerUpdate, PatchTest::fake<0>);
    functions({flipping_thread});
  }
  void TearDown() override {
    PatchTest::reset_modules();
    display_reset();
    KernelTest::TearDown();
  }
  std::string flips(const char* fps, std::initializer_list<s32> paced) {
    std::copy(paced.begin(), paced.end(), s_paced);
    {
      ScopedEnv env("KESTRIN_FPS", fps);
      capture_stderr([&] { capture_stdout([&] { framerate_init(m.ram); }); });
    }
    spawn("flip", 0, 20);
    run();
    return log;
  }
};

// In the mode the flip of a paced frame does not wait for the vblank; a loading screen's flip
// (paced 0) and every flip at 30 FPS or during a movie do.
TEST_F(FpsFlip, APacedFlipPassesTheVblankWaitInTheModeOnly) {
  EXPECT_EQ(flips("60", {1, 0, 1}), "1@0,0@16683,1@16683,");
}
TEST_F(FpsFlip, ThirtyFpsFlipsWait) { EXPECT_EQ(flips("30", {1, 1, 0}), "1@16683,1@33366,0@50049,"); }
TEST_F(FpsFlip, AMovieFlipsAtThePspCadence) {
  capture_stdout([] { framerate_movie_begin(); });
  EXPECT_EQ(flips("60", {1, 1, 1}), "1@16683,1@33366,1@50049,");
}

}  // namespace
