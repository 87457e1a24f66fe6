// The sortie on the game machine from a synthetic disc: the boot, then the front end asks for
// the sortie screen with the first mission chosen, as the hangar does when the player launches;
// the screen's resource groups load the mission and its stage under the loading screen, the
// sortie screen creates the mission's objects and the first flight frames are drawn. Only the
// functions that have no body yet stand in, and the front end up to its request (the screens
// before the sortie are the front end's own road).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/mission/menu/mission_menu.h"
#include "game/mission/mission.h"
#include "game/menu/window/window.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"
#include "game/sound/manager/manager.h"
#include "game/units/entity.h"
#include "game/units/ground/ground_unit.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/weapons/gun.h"
#include "game/world/stage.h"
#include "game/world/terrain_draw.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/core/hle.h"
#include "tests/game/flow/road_fixture.h"
#include "tests/support/synthetic_loop.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/synthetic_sound.h"
#include "tests/support/synthetic_stage.h"

namespace {

constexpr s8 kSortieScreen = 12;
constexpr s32 kSyntheticWonResults = 19;  // the results after a won mission's replay

// A pixel of a 5551 frame buffer as 8-bit channels.
struct SortieRgb {
  s32 r, g, b;
};

// What the attack road showed (SyntheticSortie::attack_road), each test's part gathered only
// within the vblanks its own flight would have run.
struct AttackRoad {
  // The flight, the replay and the results debriefed to their menu: the whole run.
  u32 appeared = 0;
  s32 vehicle_hp = -1;
  u32 result_at_handover = ~0u;
  s16 tally_at_handover = -1;
  std::vector<s32> screens, results_states;
  u32 result_at_end = ~0u;
  // The sounds, to 300 vblanks past the replay's end: the replay's engine bank and the key-ons
  // of the debriefing's voice set on the results screen.
  s32 replay_bank = -1;
  s32 spoken = 0;
  // The replayed frames with the camera placed, to the replay's end: the camera's distance from
  // the replayed aircraft, and that aircraft's model, pose and place in the picture.
  u32 replayed = 0;
  f32 farthest = 0.0f;
  u16 flight_model = 0, flight_texture = 0;
  u32 with_model = 0, posed = 0, shown_frames = 0, centred = 0;
  SortieRgb centre{};
  // The stage through the replay and after it, to 120 vblanks past the replay's end.
  u32 clear_frames = 0, black_frames = 0, stageless_frames = 0, units_running = 0, units_after = 0;
  bool results_shown = false, stage_after_replay = false;
};

class SyntheticSortie : public RoadBootTest {
 protected:
  // Boots the disc with the mission and the stage planted; the front end's first screen asks
  // for the sortie at its first update. Runs `vblanks` vblanks watching the words; the log.
  std::string fly(u32 vblanks, const std::vector<u32>& watch, const std::string& pad = {}) {
    plant_mission(game);
    plant_stage(game);
    // The front end up to the launch: the campaign's first mission with the first aircraft.
    before_boot = [this] {
      const u32 front_end =
          m.function<void(ObjectP, u8, u32)>("FrontEnd_LaunchStandIn", [this](Game g, ObjectP, u8 msg, u32) {
            if (msg != MSG_UPDATE || requested || front_end_updates++ < request_after) return;
            requested = true;
            const ConfigP c = g_Config.ptr();
            Config_SetPlayMode(g, c, 0);
            Config_SetByte327(g, c, SyntheticStage::kMissionGroup);
            Config_SetMissionId(g, c, SyntheticStage::kMission);
            Config_SetAircraft(g, c, SyntheticStage::kAircraft);
            Nav_Request(g, g_Nav.addr, kSortieScreen, NavRequestP{});
          });
      m.poke<u32>(g_ObjClassTable[4].at(&ObjClassRecord::handler).addr(), front_end);
      if (more_fakes) more_fakes();
    };
    on_flip = [this](Game g, u32 top) {
      shown = top;
      if (watch_flip) watch_flip(g);
    };
    return boot_road(vblanks, pad, watch);
  }

  SortieRgb pixel(s32 x, s32 y) const {
    const u16 v = m.pixel16(shown, x, y);
    return {(v & 31) << 3, (v >> 5 & 31) << 3, (v >> 10 & 31) << 3};
  }

  bool requested = false;
  u32 request_after = 0;  // front-end updates before the request
  u32 front_end_updates = 0;
  u32 shown = 0;
  std::function<void(Game)> watch_flip;  // called at each flip, before the frame is shown
  std::function<void()> more_fakes;      // the test's own fakes, made before the boot

  // The attack (synthetic_flight_script, the aircraft appearing at kAttackFlightAt) flown once
  // for the tests that look at its parts, by the first of them that asks: the sortie, the
  // replay, and the won mission's results, CROSS through their pages from 77 vblanks past the
  // replay's end (past the fades and the results' loading) up to their menu.
  const AttackRoad& attack_road();
  static constexpr u32 kAttackFlightAt = 312;  // the vblank at which the aircraft appears
};

const AttackRoad& SyntheticSortie::attack_road() {
  static AttackRoad r;
  static bool flown = false;
  if (flown) return r;
  flown = true;
  constexpr u32 kReplayEnd = kAttackFlightAt + kSyntheticReplayEndedBy;
  constexpr u32 kSoundsEnd = kReplayEnd + 300, kStageEnd = kReplayEnd + 120, kRunEnd = kReplayEnd + 440;
  std::string pad = synthetic_flight_script(kAttackFlightAt);
  for (u32 v = kReplayEnd + 77; v < kReplayEnd + 300; v += 40) pad += "@" + std::to_string(v) + " cross\n+4 none\n";

  const auto vblank = [] { return static_cast<u32>(threadman_vblank_count()); };
  std::vector<std::pair<u32, s32>> keyed;  // each key-on's samples and the screen it was made on
  more_fakes = [&] {
    const HleHandler set_voice = m.real_handler(os::__sceSasSetVoice);
    m.fake(os::__sceSasSetVoice, [&keyed, set_voice, vblank](Game g, u32, s32, u32 vag, u32, u32) -> s32 {
      if (vblank() <= kSoundsEnd) keyed.push_back({vag, g_Nav->screen});
      set_voice(g.ctx, g_ram);
      return static_cast<s32>(g.ctx->r[R_V0]);
    });
  };
  const auto live_units = [](Game g, bool running_only) {
    u32 n = 0;
    for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
      const u32 h = o->handler.addr();
      const bool unit = h == GAME_FN_TYPE(Npc_PlaneHandler)::addr || h == GAME_FN_TYPE(Ground_UnitHandler)::addr;
      if (unit && (!running_only || !(o->flags & OBJF_FROZEN))) ++n;
    }
    return n;
  };
  bool sounds_counted = false;
  watch_flip = [&](Game g) {
    const u32 now = vblank();
    const s32 screen = g_Nav->screen;
    const ObjectP player = *g_PlayerTransform;

    // The flight and the results.
    if (r.screens.empty() || r.screens.back() != screen) r.screens.push_back(screen);
    if (screen == kSortieScreen) {
      if (!r.appeared && player) r.appeared = now;
      const UnitP vehicle = g_EntitySlots[kSyntheticTargetSlot]->object;
      if (vehicle) r.vehicle_hp = as_object(vehicle)->hit_points;
      if (player) r.flight_model = player->model_slot, r.flight_texture = player->texture_slot;
    }
    if (screen == kScreenMissionReplay && r.result_at_handover == ~0u) {
      r.result_at_handover = Mission_GetResultFlags(g);
      r.tally_at_handover = g_MissionWork->target_tally;
    }
    if (screen == kSyntheticWonResults && g_Nav->change == 0) {
      if (const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_Nav->screen_handle)) {
        const s32 state = object_work<ResultsWork>(o)->state;
        if (r.results_states.empty() || r.results_states.back() != state) r.results_states.push_back(state);
      }
    }

    // The sounds: the bank the replay's engine took, and, as the sound banks stand at the
    // window's end, the debriefing's key-ons from its voice set.
    if (screen == kScreenMissionReplay && r.replay_bank == -1 && now <= kSoundsEnd)
      r.replay_bank = g_ReplayEngineSound->bank;
    if (!sounds_counted && now >= kSoundsEnd) {
      sounds_counted = true;
      for (const auto& [vag, on] : keyed)
        r.spoken += on == kSyntheticWonResults && in_sound_bank(kSyntheticDebriefVoiceBank, vag) ? 1 : 0;
    }

    // The stage through the replay and after it.
    if (now <= kStageEnd) {
      if (screen == kSyntheticWonResults && g_Nav->change == 0) {
        r.results_shown = true;
        r.stage_after_replay |= *g_WorldObject != 0;
        r.units_after = std::max(r.units_after, live_units(g, false));
      }
      if (screen == kScreenMissionReplay && *g_ReplayPlaying) {
        if (*g_WorldObject == 0) ++r.stageless_frames;
        r.units_running = std::max(r.units_running, live_units(g, true));
        if (Fade_GetFlags(g, g_Fader.ptr()) == kFadeShown) {  // the fader clear, not moving
          ++r.clear_frames;
          u64 sum = 0;
          for (s32 y = 0; y < 272; ++y)
            for (s32 x = 0; x < 480; ++x) {
              const SortieRgb p = pixel(x, y);
              sum += static_cast<u64>(p.r + p.g + p.b);
            }
          if (sum == 0) ++r.black_frames;
        }
      }
    }

    // The replayed aircraft and the camera by it.
    if (now > kReplayEnd || screen != kScreenMissionReplay || !*g_ReplayPlaying) return;
    const ObjectP focus = Replay_GetFocusObject(g), camera = *g_ActiveCamera;
    // The view object stands at the origin until the camera's first step places it.
    if (!focus || !camera || (camera->pos.x == 0.0f && camera->pos.y == 0.0f && camera->pos.z == 0.0f)) return;
    ++r.replayed;
    r.farthest = std::max(r.farthest, vec::length3(vec::sub3(camera->pos, focus->pos)));
    r.with_model += focus->model_slot == r.flight_model && focus->texture_slot == r.flight_texture ? 1 : 0;
    r.posed += focus->draw_record != 0 ? 1 : 0;
    if ((g_Fader->flags & (kFadeShown | kFadeRunning)) != kFadeShown) return;  // the fades darken it
    ++r.shown_frames;
    r.centre = pixel(kScreenWidth / 2, kScreenHeight / 2);
    r.centred += r.centre.r > r.centre.g + 64 && r.centre.b > r.centre.g + 64 ? 1 : 0;
  };
  fly(kRunEnd, {}, pad);
  r.result_at_end = Mission_GetResultFlags(g());
  return r;
}

TEST_F(SyntheticSortie, LoadsTheMissionAndItsStageAndFliesTheFirstFrames) {
  const u32 screen = g_Nav.at(&NavState::screen).addr(), state = g_MissionWork.addr;
  const std::string log = fly(600, {screen, state, g_PlayerTransform.addr, g_FlipCount.addr});
  ASSERT_TRUE(requested);

  // The front end changed to the sortie screen and is idle on it.
  std::vector<u32> screens;
  for (const auto& s : watched_values(log, screen)) screens.push_back(s.second & 0xFF);
  EXPECT_EQ(screens.back(), u32(kSortieScreen)) << log;
  EXPECT_EQ(g_Nav->screen, kSortieScreen);
  EXPECT_EQ(g_Nav->change, 0);

  // The mission and its stage load under the loading screen, which flips at every vblank: from
  // the request (the session leaves its idle state) to the sortie's spawn (the player appears).
  u64 requested_at = 0, spawned_at = 0;
  for (const auto& s : watched_values(log, screen))
    if (requested_at == 0 && (s.second >> 8 & 0xFF) != 0) requested_at = s.first;
  for (const auto& p : watched_values(log, g_PlayerTransform.addr))
    if (spawned_at == 0 && p.second != 0) spawned_at = p.first;
  ASSERT_GT(spawned_at, requested_at);
  size_t every_vblank = 0;
  const auto flips = watched_values(log, g_FlipCount.addr);
  for (size_t i = 1; i < flips.size(); ++i)
    every_vblank +=
        flips[i].first > requested_at && flips[i].first < spawned_at && flips[i].first == flips[i - 1].first + 1;
  EXPECT_GT(every_vblank, 60u) << "loading screen frames between vblank " << requested_at << " and " << spawned_at;

  // The mission's data is bound, its controller runs the first phase, and the player's aircraft
  // flies over the stage's land: created where the mission places it, moving on since.
  EXPECT_EQ(Mission_IsLoaded(g()), 1);
  EXPECT_EQ(g_MissionWork->state, MISSION_PHASE1);
  EXPECT_GT(g_MissionWork->frame_counter, 100u) << "the controller ticks every frame";
  EXPECT_EQ(g_MissionWork->flags & MISSIONF_PLAYER_INPUT_OFF, 0u) << "the player has the controls";
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u);
  const ObjectP player = *g_PlayerTransform;
  ASSERT_TRUE(player);
  const Vec4 p = player->pos;
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, SyntheticStage::kStageCentre, 1.0f);
  EXPECT_GT(p.z, SyntheticStage::kStageCentre + 1.0f) << "the aircraft flies ahead (+z)";
  EXPECT_NEAR(p.y, 1000.0f, 100.0f);

  // The terrain was set up and drawn; the frame shows the sky above the horizon and the land
  // (the two greens of the stage's checkerboard) below it.
  EXPECT_GT(g_TerrainDraw->nodeCount, 0);
  EXPECT_GT(g_TerrainDraw->visibleCount, 0);
  ASSERT_NE(shown, 0u);
  const SortieRgb sky = pixel(240, 10), land = pixel(240, 250);
  EXPECT_GT(sky.b, 150) << "sky " << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(land.g, land.b + 40) << "land " << land.r << "," << land.g << "," << land.b;
  EXPECT_GT(land.g, 100);
  EXPECT_EQ(log.find("does not fit"), std::string::npos);

  // The HUD draws over the sky: its green sprites (the stage's layout puts every element's
  // sprites in a grid) stand out from the sky's greys and blues.
  s32 hud = 0;
  for (s32 y = 0; y < 130; ++y)
    for (s32 x = 0; x < 480; ++x) {
      const SortieRgb c = pixel(x, y);
      hud += c.g > c.r + 40 ? 1 : 0;
    }
  EXPECT_GT(hud, 200);
}

// The pad flies the aircraft (it appears at vblank ~280): the stick pulled back raises the
// nose and the aircraft climbs; then the D-pad's right (the rudder) turns its heading away from
// the start's (pi: the model's forward, -z, turned half round to fly +z).
TEST_F(SyntheticSortie, ThePadPitchesAndTurnsTheAircraft) {
  const u32 pitch = g_PlayerAircraft.at(&PlayerAircraft::pitch_input).addr();
  const u32 yaw = g_PlayerAircraft.at(&PlayerAircraft::yaw_input).addr();
  const std::string log = fly(600, {pitch, yaw}, "@450 none 128 255  # stick back\n@500 none\n@510 right\n");
  const auto first_set = [&](u32 w) {
    for (const auto& s : watched_values(log, w))
      if (s.second != 0) return s.first;
    return u64{0};
  };
  EXPECT_NEAR(static_cast<f64>(first_set(pitch)), 450.0, 8.0) << "the stick pulls at once";
  EXPECT_NEAR(static_cast<f64>(first_set(yaw)), 510.0, 8.0) << "the rudder follows the D-pad";

  const ObjectP player = *g_PlayerTransform;
  ASSERT_TRUE(player);
  const Vec4 p = player->pos, rot = player->rot2;
  EXPECT_GT(rot.x, 0.2f) << "the nose stays up after the pull";
  EXPECT_GT(p.y, 1100.0f) << "the aircraft climbed";
  const f32 turned = std::fabs(std::remainder(rot.y - 3.14159265f, 6.2831853f));
  EXPECT_GT(turned, 0.3f) << "heading " << rot.y;
  EXPECT_GT(std::fabs(p.x - SyntheticStage::kStageCentre), 20.0f) << "the turn takes it sideways";
}

// Cross fires the gun: the shots leave the aircraft and travel on along its nose.
TEST_F(SyntheticSortie, TheGunFiresShotsThatTravel) {
  fly(600, {}, "@560 cross\n");
  const ObjectP player = *g_PlayerTransform;
  ASSERT_TRUE(player);
  s32 live = 0;
  f32 farthest = 0.0f;
  for (u32 i = 0; i < kBulletCount; ++i) {
    const BulletP r = g_BulletPool[i];
    if (!r->active) continue;
    ++live;
    EXPECT_EQ(r->owner_handle, Obj_ToHandle(g(), g_ObjectTable.ptr(), player));
    EXPECT_GT(r->life, 0.0f);
    EXPECT_GT(r->vel[2], 30.0f) << "along the nose (+z), faster than the aircraft";
    farthest = std::max(farthest, r->pos[2] - player->pos.z);
  }
  EXPECT_GE(live, 3) << "a shot every fifth frame (at 30 frames a second) for 40 vblanks";
  EXPECT_GT(farthest, 300.0f) << "the first shots are well ahead";
}

// The attack (synthetic_flight_script): the pad dives on the ground vehicle and fires while the
// nose sweeps down across it; the game's own shots hit it, the damage destroys it and the
// mission clears. The sortie hands over to the mission replay (20), START ends the replay, and
// the won mission's results (19) are debriefed up to their menu: CROSS through the debriefing's
// pages, the result windows and the unlock notice.
TEST_F(SyntheticSortie, TheShotsDestroyTheVehicleAndTheMissionClears) {
  const AttackRoad& r = attack_road();
  EXPECT_NEAR(static_cast<f64>(r.appeared), kAttackFlightAt, kSyntheticFlightSlack) << "the script's timing";
  EXPECT_EQ(r.vehicle_hp, 0) << "the shots destroyed the vehicle";
  EXPECT_EQ(r.tally_at_handover, 1);
  EXPECT_EQ(r.result_at_handover, MISSIONF_CLEARED);
  // The sortie, the replay, then the results of the won mission, in the game's own order.
  ASSERT_GE(r.screens.size(), 3u);
  EXPECT_EQ(std::vector<s32>(r.screens.end() - 3, r.screens.end()),
            (std::vector<s32>{kSortieScreen, kScreenMissionReplay, kSyntheticWonResults}));
  EXPECT_EQ(r.results_states, (std::vector<s32>{kResultsOpening, kResultsDialog, kResultsShown, kResultsClosing,
                                                kResultsNotices, kResultsOpenMenu, kResultsMenu}));
  EXPECT_EQ(r.result_at_end, MISSIONF_CLEARED) << "the results keep the mission won";
}

// The sounds after the flight: the replay's engine sound set finds its bank (the aircraft's
// sounds under the replay's name, in the results screens' pack), and the debriefing speaks its
// pages from the mission's voice set, the clips its voice table gives.
TEST_F(SyntheticSortie, TheReplayFindsItsEngineBankAndTheDebriefingSpeaks) {
  const AttackRoad& r = attack_road();
  EXPECT_NE(r.replay_bank, -1) << "the replay was shown";
  EXPECT_NE(r.replay_bank, static_cast<s16>(kSndNoBankSlot)) << "the replay's engine bank was not on the disc";
  EXPECT_EQ(r.spoken, 2) << "both pages of the debriefing";
}

// The attack wins wherever the flight starts against the emulated clock. The game's flight model
// scales its pitch onset by the frame rate it measured over the last whole second, which early
// in a flight still counts the loading screen's frames, more or fewer by that phase: here the
// sortie is asked for 20 frames later, a phase at which a dive begun in the flight's first two
// seconds came out shallower and the sweep passed over the vehicle.
TEST_F(SyntheticSortie, TheAttackWinsWhereverTheFlightStartsAgainstTheClock) {
  constexpr u32 kLaterFrames = 20;
  constexpr u32 kFlightAt = 360;  // the measured appearance, two vblanks a frame later
  request_after = kLaterFrames;
  u32 appeared = 0, result_at_handover = ~0u;
  watch_flip = [&](Game g) {
    if (g_Nav->screen == kSortieScreen && !appeared && *g_PlayerTransform)
      appeared = static_cast<u32>(threadman_vblank_count());
    if (g_Nav->screen == kScreenMissionReplay && result_at_handover == ~0u)
      result_at_handover = Mission_GetResultFlags(g);
  };
  fly(kFlightAt + kSyntheticReplayEndedBy, {}, synthetic_flight_script(kFlightAt));
  EXPECT_NEAR(static_cast<f64>(appeared), kFlightAt, kSyntheticFlightSlack) << "the script's timing";
  EXPECT_EQ(result_at_handover, MISSIONF_CLEARED) << "the shots destroyed the vehicle";
}

// The units follow their routes (the mission's step programs) while nothing attacks them.
// The target tank drives out along +z at the route's own speed (27 km/h through the image's
// ground speed scale, a quarter of a unit an update) with its hull still, pauses at the far point, turns
// half round no faster than its hull's yaw rate and drives back to its start at its row's speed.
// The fighter's first step turns it toward a point to its right at exactly the step's yaw rate
// (30 degrees a second) and speed (360 km/h), by the image's route conversions.
TEST_F(SyntheticSortie, TheTankAndTheFighterFollowTheirRoutes) {
  struct TankAt {
    f32 x, z, yaw;
  };
  struct FighterAt {
    Vec4 pos;
    f32 yaw;
    u8 step, aim_mode;
  };
  std::vector<TankAt> track;  // one an update (a flip at 30 frames a second)
  std::vector<FighterAt> flight;
  watch_flip = [&](Game) {
    if (g_Nav->screen != kSortieScreen || !*g_PlayerTransform) return;
    const UnitP tank = g_EntitySlots[kSyntheticTargetSlot]->object;
    if (tank) track.push_back({tank->pos.x, tank->pos.z, tank->rotation.y});
    const UnitP fighter = g_EntitySlots[kSyntheticNpcSlot]->object;
    const RecordP r = g_EntitySlots[kSyntheticNpcSlot]->record;
    if (fighter && r) flight.push_back({fighter->pos, fighter->rotation.y, r->step, r->aim_mode});
  };
  fly(1800, {});

  const f32 start = SyntheticStage::kStageCentre + kSyntheticVehicleStartZ;
  const f32 far = start + kSyntheticVehicleRouteLength;
  size_t at_far = 0;  // the first update within the far point's arrival box
  while (at_far < track.size() && track[at_far].z < far - 20.0f) ++at_far;
  ASSERT_LT(at_far, track.size()) << "the tank reached its far point";
  f32 fastest = 0.0f;
  for (size_t i = 1; i < at_far; ++i) {
    EXPECT_NEAR(track[i].x, SyntheticStage::kStageCentre, 0.01f) << "straight along +z, update " << i;
    EXPECT_NEAR(track[i].yaw, track[0].yaw, 1e-4f) << "the hull keeps its heading";
    fastest = std::max(fastest, track[i].z - track[i - 1].z);
  }
  EXPECT_NEAR(fastest, kSyntheticVehicleSpeed, 1e-3f) << "the route's speed from km/h";

  // The pause: the tank stands for the hold's updates.
  s32 still = 0, longest_still = 0;
  for (size_t i = at_far + 1; i < track.size(); ++i) {
    still = track[i].x == track[i - 1].x && track[i].z == track[i - 1].z ? still + 1 : 0;
    longest_still = std::max(longest_still, still);
    if (track[i].z < start + 20.0f) break;
  }
  EXPECT_GE(longest_still, 15);

  // The way back to the start, with a half turn no faster than the hull's yaw rate.
  size_t at_start = at_far;
  while (at_start < track.size() && track[at_start].z >= start + 20.0f) ++at_start;
  ASSERT_LT(at_start, track.size()) << "the tank came back to its start";
  for (size_t i = at_far + 1; i <= at_start; ++i)
    EXPECT_LE(std::fabs(track[i].yaw - track[i - 1].yaw), 0.05f + 1e-4f) << "update " << i;
  // Facing -z, within the angle at which it homes on its start from the turn's arc aside.
  EXPECT_NEAR(std::fabs(track[at_start].yaw - track[at_far].yaw), 3.14159265f, 0.3f) << "it came back facing -z";

  // The fighter's turn: from facing -z (yaw 0) to facing +x (yaw -pi/2), a step of the rate an
  // update, at the step's speed.
  size_t turn_end = 0;
  while (turn_end < flight.size() && flight[turn_end].step == 0) ++turn_end;
  ASSERT_GT(turn_end, 90u) << "a quarter turn takes 90 updates";
  ASSERT_LT(turn_end, flight.size()) << "the fighter went on to its next step";
  f32 fastest_turn = 0.0f;
  for (size_t i = 2; i < turn_end; ++i) {
    ASSERT_EQ(flight[i].aim_mode, 6) << "turning toward a point, update " << i;
    const f32 step = flight[i - 1].yaw - flight[i].yaw;
    EXPECT_LE(step, kSyntheticFighterTurnRate + 1e-5f) << "update " << i;
    fastest_turn = std::max(fastest_turn, step);
    Vec4 d = flight[i].pos;
    d.x -= flight[i - 1].pos.x, d.y -= flight[i - 1].pos.y, d.z -= flight[i - 1].pos.z;
    // Within the rounding of positions near the map's centre (a 32nd of a unit).
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), kSyntheticFighterTurnSpeed, 0.05f) << "update " << i;
  }
  EXPECT_NEAR(fastest_turn, kSyntheticFighterTurnRate, 1e-5f);
  // At the step's end it faces the point (the yaw of a heading along -z is 0).
  const Vec4 last = flight[turn_end - 1].pos;
  const f32 toward = std::atan2(-(SyntheticStage::kStageCentre + kSyntheticFighterTurnAside - last.x),
                                -(SyntheticStage::kStageCentre + 4000.0f - last.z));
  EXPECT_NEAR(flight[turn_end - 1].yaw, toward, 0.05f) << "facing the point to its right";
  EXPECT_EQ(flight[turn_end].step, 1);
}

}  // namespace

namespace {

// The guest heap's free total, its headers included (walked as the soak's log reads it).
u32 sortie_heap_free() {
  u32 free_total = 0;
  for (u32 at = libc::g_LibcHeap->base; at < libc::g_LibcHeap->end;) {
    const Ptr<libc::HeapBlock> b(at);
    if (b->check != (at ^ libc::kHeapCheck) || b->size < sizeof(libc::HeapBlock)) break;
    if (!b->used) free_total += b->size;
    at += b->size;
  }
  return free_total;
}

// START in flight pauses the mission under the game's menu: the world stops (run mode 1), the
// menu opens its pause window, and the aircraft stays where it was while the menu is up. START
// again closes the menu, the world runs on and the aircraft flies from where it stopped.
TEST_F(SyntheticSortie, StartPausesTheMissionUnderTheMenuAndStartResumesIt) {
  constexpr u32 kPauseAt = 420, kResumeAt = 540, kEnd = 620;
  struct Seen {
    s32 run_mode = -1;
    bool menu = false;
    s32 menu_state = -1, window = -1, window_state = -1;
    Vec4 pos{};
  };
  std::vector<std::pair<u32, Seen>> seen;
  watch_flip = [&](Game g) {
    Seen now;
    now.run_mode = *g_ObjRunMode;
    for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
      if (o->handler.addr() != GAME_FN_TYPE(MissionMenu_Handler)::addr || o->state == OBJ_DYING) continue;
      now.menu = true;
      const MissionMenuWorkP w = mission_menu_work(o);
      now.menu_state = w->state;
      if (const ObjectP win = Obj_FromHandle(g, g_ObjectTable.ptr(), w->main_window)) {
        now.window = window_record(win)->id;
        now.window_state = window_record(win)->state;
      }
    }
    if (const ObjectP player = *g_PlayerTransform) now.pos = player->pos;
    seen.push_back({static_cast<u32>(threadman_vblank_count()), now});
  };
  fly(kEnd, {},
      "@" + std::to_string(kPauseAt) + " start\n+4 none\n@" + std::to_string(kResumeAt) + " start\n+4 none\n");
  const auto at = [&](u32 vblank) {
    for (const auto& [v, s] : seen)
      if (v >= vblank) return s;
    return Seen{};
  };
  const Seen before = at(kPauseAt - 20), paused = at(kPauseAt + 40), later = at(kResumeAt - 10),
             resumed = at(kResumeAt + 40), end = seen.back().second;
  EXPECT_EQ(before.run_mode, 0);
  EXPECT_FALSE(before.menu);
  EXPECT_EQ(paused.run_mode, 1) << "the world is paused";
  ASSERT_TRUE(paused.menu) << "the game menu is up";
  EXPECT_EQ(paused.menu_state, kMenuPause);
  EXPECT_EQ(paused.window, 60) << "its pause window is open";
  EXPECT_EQ(paused.window_state, kWndStateActive) << "and takes input";
  EXPECT_EQ(later.pos.x, paused.pos.x);
  EXPECT_EQ(later.pos.z, paused.pos.z) << "the aircraft waits where it was";
  EXPECT_EQ(resumed.run_mode, 0) << "START resumed the mission";
  EXPECT_FALSE(resumed.menu);
  EXPECT_GT(end.pos.z, later.pos.z + 100.0f) << "the aircraft flies on";
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u) << "the mission goes on";
  EXPECT_EQ(g_Nav->screen, kSortieScreen);
}

// The mission won, then retried from its results (synthetic_loop.h): the results read through
// to their menu, "fly again" with the same aircraft, and the sortie loads and flies the mission
// a second time, its aircraft appearing one round after the first. Everything the first flight
// took from the guest heap and the OS partition is given back by the second flight's start.
TEST_F(SyntheticSortie, TheRetryFromTheResultsFliesTheMissionAgain) {
  constexpr u32 kFlightAt = 320;
  struct Appearance {
    u32 vblank, heap_free, partition_free, result;
  };
  std::vector<Appearance> appearances;
  std::vector<s32> screens, results_states;
  bool flying = false;
  watch_flip = [&](Game g) {
    const s32 screen = g_Nav->screen;
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    const bool now = screen == kSortieScreen && *g_PlayerTransform;
    if (now && !flying)
      appearances.push_back({static_cast<u32>(threadman_vblank_count()), sortie_heap_free(), sysmem_free_total(),
                             Mission_GetResultFlags(g)});
    flying = now;
    if (screen != kSyntheticWonResults || g_Nav->change != 0) return;
    const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_Nav->screen_handle);
    if (!o) return;
    const s32 state = object_work<ResultsWork>(o)->state;
    if (results_states.empty() || results_states.back() != state) results_states.push_back(state);
  };
  fly(kFlightAt + kSyntheticMissionRound + 100, {}, synthetic_rounds_script(kFlightAt, 2));

  // The sortie, its replay, the results, and the sortie again.
  ASSERT_GE(screens.size(), 4u);
  EXPECT_EQ(std::vector<s32>(screens.end() - 4, screens.end()),
            (std::vector<s32>{kSortieScreen, kScreenMissionReplay, kSyntheticWonResults, kSortieScreen}));
  // The results' menu chose the retry, which commits nothing.
  ASSERT_GE(results_states.size(), 2u);
  EXPECT_EQ(std::vector<s32>(results_states.end() - 2, results_states.end()),
            (std::vector<s32>{kResultsMenu, kResultsRetry}));
  ASSERT_EQ(appearances.size(), 2u);
  EXPECT_NEAR(static_cast<f64>(appearances[0].vblank), kFlightAt, kSyntheticFlightSlack);
  EXPECT_NEAR(static_cast<f64>(appearances[1].vblank), appearances[0].vblank + kSyntheticMissionRound, 10.0)
      << "the rounds of synthetic_loop.h";
  // A new mission: no result yet, and the memory of the first flight given back.
  EXPECT_EQ(appearances[1].result, 0u);
  EXPECT_EQ(Mission_GetResultFlags(g()), 0u);
  EXPECT_EQ(appearances[1].heap_free, appearances[0].heap_free);
  EXPECT_EQ(appearances[1].partition_free, appearances[0].partition_free);
  EXPECT_GT(appearances[0].heap_free, 0u);
  EXPECT_GT(appearances[0].partition_free, 0u);
}

// The replay's camera stands by the aircraft it shows: the orbit's reach is the aircraft's
// diameter (180) and a few tens of units more (its random extra a random float in [0, 1)
// scaled), so the camera, which is also the sound listener, is within that of the replayed
// aircraft on every replayed frame (with random floats of up to 65536 it stood half a million
// units away).
TEST_F(SyntheticSortie, TheReplayCameraStandsByTheReplayedAircraft) {
  const AttackRoad& r = attack_road();
  EXPECT_GT(r.replayed, 30u) << "the replay was shown";
  EXPECT_LT(r.farthest, 300.0f);
}

// The replay shows the mission's stage: the sortie hands over to the replay with the world held,
// so the terrain and the sky (subtype 4) live and draw through the replay around the replayed
// aircraft, while the mission's units stand frozen and hidden (the replay shows its own objects
// in their place); the replay screen ends them all once the replay is over. Every replayed frame
// that the fader leaves clear has a picture (before, the stage died with the sortie and all of
// them were black).
TEST_F(SyntheticSortie, TheReplayShowsTheStageAndEndsItAfterwards) {
  const AttackRoad& r = attack_road();
  EXPECT_GE(r.clear_frames, 10u) << "the replay was shown with the fader clear";
  EXPECT_EQ(r.black_frames, 0u);
  EXPECT_EQ(r.stageless_frames, 0u) << "the world lived through the replay";
  EXPECT_EQ(r.units_running, 0u) << "the live units are frozen through the replay";
  EXPECT_TRUE(r.results_shown);
  EXPECT_FALSE(r.stage_after_replay) << "the replay screen ends the held world";
  EXPECT_EQ(r.units_after, 0u) << "and the mission's units with it";
}

}  // namespace

namespace {

// The replay shows the aircraft just flown with its own model: the entry names the model and
// texture set under which the registry holds the player's aircraft, playback makes its object by
// those names (the mission's resources stay loaded for the replay's screen) and the puppet
// handler poses it for drawing every frame. The camera aims at it, so the middle of every frame
// shown in full is the aircraft's colour.
TEST_F(SyntheticSortie, TheReplayShowsTheAircraftWithItsModel) {
  const AttackRoad& r = attack_road();
  ASSERT_NE(r.flight_model, 0) << "the aircraft flew with its model";
  EXPECT_GT(r.replayed, 20u) << "the replay was shown";
  EXPECT_EQ(r.with_model, r.replayed) << "the replayed aircraft takes the flight's model and texture set";
  EXPECT_EQ(r.posed, r.replayed) << "and is posed for drawing every frame";
  EXPECT_GT(r.shown_frames, 10u);
  EXPECT_EQ(r.centred, r.shown_frames) << "the middle of the picture " << r.centre.r << "," << r.centre.g << ","
                                       << r.centre.b;
}

}  // namespace
