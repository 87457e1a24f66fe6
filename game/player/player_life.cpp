// The player aircraft's status step at the start of each flight pass, and its life: the
// destruction and loss sequences with the shared respawn countdown, the rebuild at the respawn,
// the mission area bounds and the debug reset.
#include <cmath>

#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/frame_driver.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_status.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/focus_entity.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

// state_flags of the status step.
constexpr u32 kLowAltitude = 0x800000;
constexpr u32 kLowTooLong = 0x20000;
constexpr u32 kOverspeed = 0x8000000;
constexpr u32 kSpecialUnavailable = 0x4000000;
constexpr u32 kMarkedDestroyed = 0x80000000;
constexpr u32 kLockBits = 0xF00;  // 0x100 << i: the four lock slots
// sound_events.
constexpr u32 kLowAltWarning = 0x80;
constexpr u32 kMeterAlarm = 0x200;
// ability_flags: the lock window of the mission meters is closed.
constexpr u32 kLockWindowClosed = 0x10000000;
// Object word +140.
constexpr u32 kObjMarkedDestroyed = 0x40100000;
constexpr u32 kObjInMeterZone = 0x40000;
constexpr u32 kObjDestroyed = 0x808000;

constexpr u8 kWeaponSelectMissiles = 3;
constexpr u32 kMissionMeterOpen = 0x100;  // the mission flag that holds meter B's window open
constexpr s32 kClassWreck = 75;
constexpr s32 kViewDestroyed = 3;
constexpr s32 kViewLost = 4;
constexpr u32 kReplayLost = 27;
// Masking a handle with this keeps its low 12 bits and drops the rest, so 0x5012 becomes 0x012.
constexpr u32 kHandleIndexBits = 0xFFF;

// The debug reset's buttons: SELECT, L and R held, SELECT or L pressed.
constexpr u32 kPlayerLifePadSelect = 0x1;
constexpr u32 kPlayerLifePadL = 0x100;
constexpr u32 kPlayerLifePadR = 0x200;

bool player_life_match_play(Game g) { return Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER; }

// The mission level as an index of the four-entry tables.
s32 mission_level(Game g) {
  // Clamped at both ends so the result can index the tables directly: -1 gives 0 and 7 gives 3.
  const s32 level = Config_GetByte329(g, g_Config.ptr());
  return level < 0 ? 0 : level > 3 ? 3 : level;
}

// Meter A: missions 22 (route variants 2 and 3) and 24 (variant 1).
void meter_a(Game g, AircraftP b, PlayerWorkP w) {
  // In other missions, or with other variants, this leaves both w->meter and the window bit
  // untouched.
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  const s8 variant = g_MissionWork->variant;
  if (!((mission == 22 && (variant == 2 || variant == 3)) || (mission == 24 && variant == 1))) return;
  // The step is scaled by the elapsed ticks, so the meter climbs at the same rate whatever the
  // frame time. Past the limit for the level it restarts from zero, and the test below then sees
  // that zero.
  w->meter = w->meter + *g_ft_delta_60HzTicks * k_MissionMeterRate;
  if (*g_StatusMeterALimits[mission_level(g)] < w->meter) w->meter = 0.0f;
  if (w->meter < k_MeterAOpenBelow)
    b->ability_flags |= kLockWindowClosed;
  else
    b->ability_flags &= ~kLockWindowClosed;
}

// Meter B: missions 18, 20 and 21.
void meter_b(Game g, ObjectP o, AircraftP b, PlayerWorkP w) {
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  if (mission != 18 && mission != 20 && mission != 21) return;
  // Missions 20 and 21 have two extra steps. The mission flag can hold the window open, which also
  // freezes the meter through the early return, and the zone test can mark the object.
  if (mission != 18) {
    if (g_MissionWork->flags & kMissionMeterOpen) {
      b->ability_flags &= ~kLockWindowClosed;
      return;
    }
    if (Entity_FocusByte45(g) > 0) {
      // The zone centre is at x = base - k_MeterBPointX and z = base + k_MeterBPointZ. Height
      // plays no part in the distance.
      const f32 base = k_MeterBPointBase;
      const f32 dx = (base - k_MeterBPointX) - o->pos.x;
      const f32 dz = (base + k_MeterBPointZ) - o->pos.z;
      if (std::sqrt(dx * dx + dz * dz) / k_MeterBDistanceScale <= k_StatusSpeedScaleB)
        o->frame_flags |= kObjInMeterZone;
    }
  }
  // The row falls as the count rises: 5 gives row 0, 3 gives row 2, 1 gives row 4. With row 2 and
  // level 2 the centre comes from entry 2 * 4 + 2 = 10.
  s32 row = mission == 18 ? 0 : 5 - Entity_FocusByte45(g);
  // The game reads the table with whatever row the count gives; a count outside 0..5 would read
  // past the 24 entries.
  if (row < 0) row = 0;
  if (row >= kStatusMeterBRows) row = kStatusMeterBRows - 1;
  w->meter = w->meter + *g_ft_delta_60HzTicks * k_MissionMeterRate;
  b->ability_flags &= ~kLockWindowClosed;
  const s32 level = mission_level(g);
  const f32 centre = *g_StatusMeterBCentres[row * 4 + level];
  const f32 half = *g_StatusMeterBHalfWidths[level];
  // The meter restarts once it passes the upper edge of the window, so one cycle is a closed
  // stretch and then an open one. With centre 50 and half width 10 the bit is set from 0 up to 40,
  // clear from 40 to 60, and set again after the restart.
  if (centre + half < w->meter) w->meter = 0.0f;
  if (centre - half <= w->meter)
    b->ability_flags &= ~kLockWindowClosed;
  else
    b->ability_flags |= kLockWindowClosed;
}

// The respawn countdown both sequences share: 1 waits for the respawn to be allowed.
bool respawn_due(AircraftP b) {
  // The countdown stops at 1 and is due once g_PlayerCountArmed is non-zero. Starting from 3, the
  // first call leaves 2, the second leaves 1, and the third is the first that can return true.
  // Callers must set a positive count beforehand.
  if (b->respawn_countdown == 1) return *g_PlayerCountArmed != 0;
  b->respawn_countdown = static_cast<s16>(b->respawn_countdown - 1);
  return false;
}

void respawn(Game g) {
  // The record lives in this guest frame, so its address is good only until the function returns.
  GuestFrame frame(g);
  const Ptr<RespawnRecord> record = frame.alloc<RespawnRecord>();
  if (player_life_match_play(g)) {
    NetMatch_GetRespawnSelection(g, record.as<u8>());
  } else {
    // Outside multiplayer the record carries the current configuration, so Player_RespawnAs writes
    // the same choices back and rebuilds the same aircraft.
    record->aircraft = static_cast<u8>(Config_CurrentAircraft(g, g_Config.ptr()));
    record->colour = static_cast<u8>(Config_CurrentColour(g, g_Config.ptr()));
    record->weapon_slot = static_cast<u8>(Config_GetByte333(g, g_Config.ptr()));
  }
  Player_RespawnAs(g, record);
}

void restore_view(Game g) {
  // Byte 322 holds the view mode in use. It is refilled from byte 7052 first, because the camera
  // call reads it back.
  Config_SetByte322(g, g_Config.ptr(), static_cast<u32>(Config_GetByte7052(g, g_Config.ptr())));
  Camera_SetMode(g, Config_GetByte322(g, g_Config.ptr()), 0);
}

// The rectangle is ordered min x, min z, max x, max z, and a point exactly on an edge counts as
// inside. With x limits -100 and 100, x = 100 is inside and 100.5 is outside.
bool outside(ObjectP o, const f32 (&rect)[4]) {
  const f32 x = o->pos.x, z = o->pos.z;
  return x < rect[0] || x > rect[2] || z < rect[1] || z > rect[3];
}

}  // namespace

GAME_BODY(Player_UpdateStatus, void, ObjectP o, AircraftP b, PlayerWorkP w) {
  b->ground_height = Terrain_GetHeight(g, o.at(&GameObject::pos));
  const f32 alt = o->pos.y - b->ground_height;

  b->radar_handle &= kHandleIndexBits;
  // second_pass holds back the cockpit sounds until this bit is set, so they never work from a
  // status that has not been computed.
  b->sound_events |= PLE_STATUS_RAN;
  b->action_flags &= 0x7F;
  // Both low altitude bits are dropped first because the tests below can only set them. When
  // config byte 340 is 2 or more they therefore stay clear.
  b->state_flags &= ~kLowAltitude;
  b->sound_events &= ~kLowAltWarning;

  // The special weapon became unavailable while selected: the target and the locks go.
  if ((b->state_flags & kSpecialUnavailable) && Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle) &&
      w->weapon_select != kWeaponSelectMissiles) {
    // The bits above the index go and the index stays. For slot i = 2 the loop then clears state
    // bits 0x400 and 0x4000.
    b->target_handle &= kHandleIndexBits;
    for (s32 i = 0; i < 4; ++i) {
      b->lock_handles[i] &= kHandleIndexBits;
      b->state_flags &= ~((0x100u << i) | (0x1000u << i));
    }
  }

  if (Config_GetByte340(g, g_Config.ptr()) < 2) {
    if (alt < k_LowAltFlagHeight) b->state_flags |= kLowAltitude;
    if (alt < k_LowAltWarnHeight) b->sound_events |= kLowAltWarning;
    if (alt * k_StatusUnitScale < k_LowAltTimerHeight) {
      // The timer grows by a fixed step per pass, not by elapsed ticks. Holding it at the limit
      // stops it growing without end, and a single pass at or above the height clears both the
      // timer and the flag.
      w->low_alt_timer = w->low_alt_timer + k_LowAltTimerStep;
      if (w->low_alt_timer > k_LowAltTimerLimit) {
        w->low_alt_timer = k_LowAltTimerLimit;
        b->state_flags |= kLowTooLong;
      }
    } else {
      w->low_alt_timer = 0.0f;
      b->state_flags &= ~kLowTooLong;
    }
  }

  // The speed is cut to a whole number before the comparison. With a limit of 900, a value of
  // 900.9 becomes 900 and does not count as overspeed, while 901 does.
  const s16 shown = static_cast<s16>(alx_trunc_w_s(b->airspeed * k_StatusUnitScale * k_StatusSpeedScaleB *
                                                   k_StatusSpeedScaleC / k_StatusSpeedDivisor * k_StatusSpeedScaleE));
  if (k_OverspeedLimit < static_cast<f32>(shown))
    b->state_flags |= kOverspeed;
  else
    b->state_flags &= ~kOverspeed;

  Player_TickNotices(g, b);

  if (b->state_flags & kMarkedDestroyed) {
    // The bits go on the pass that finds the timer already at or below zero, not on the one that
    // brings it there. With a timer of 2 and one tick per pass, two passes count down and the
    // third clears.
    if (b->state_timer <= 0.0f) {
      o->frame_flags &= ~kObjMarkedDestroyed;
      b->state_flags &= ~kMarkedDestroyed;
      b->state_timer = 0.0f;
    } else {
      b->state_timer = b->state_timer - *g_ft_delta_60HzTicks;
    }
  }

  if (k_MeterAlarmLevel < Hud_GetMeterValue(g))
    b->sound_events |= kMeterAlarm;
  else
    b->sound_events &= ~kMeterAlarm;

  // The two meters share w->meter and the same ability bit. Their mission numbers do not overlap,
  // so at most one of them runs in a pass.
  meter_a(g, b, w);
  meter_b(g, o, b, w);
}

// Called at the start of every flight pass. The first pass without hit points starts the sequence
// and sets PLS_DESTROYED; later passes skip that block and just run the countdown until the
// respawn.
GAME_BODY(Player_UpdateDeath, void, ObjectP o, AircraftP b) {
  if (o->hit_points >= 1) {
    // A contact noted while the aircraft survived is dropped here, so a later destruction in the
    // air is not taken for one on a surface.
    b->contact_surface = 0;
    return;
  }
  // A lost aircraft has zero hit points too, but it gets no wreck. It skips this block and goes on
  // to the countdown that Player_UpdateLost started.
  if (!(b->state_flags & (PLS_DESTROYED | PLS_OUTSIDE_OUTER))) {
    GuestFrame frame(g);
    const Ptr<WreckParams> wreck = frame.alloc<WreckParams>();
    // The airborne case below writes neither grounded nor surface and relies on this fill for
    // their zeros.
    guest_fill(wreck, 0, sizeof(WreckParams));
    wreck->param = k_WreckParam;
    if (b->contact_surface != 0) {
      wreck->size = 0.0f;
      wreck->grounded = 1;
      wreck->surface = b->contact_surface;
    } else {
      const Vec4 v = b->velocity;
      // The size is the distance covered in this frame. Velocity (3, 0, 4) over 2 ticks gives 5 *
      // 2 = 10, or the cap if that is smaller. The negated comparison also turns a NaN into the
      // cap.
      f32 size = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * *g_ft_delta_60HzTicks;
      if (!(size < k_WreckSizeCap)) size = k_WreckSizeCap;
      wreck->size = size;
    }
    Obj_SpawnClass(g, kClassWreck, 0, Ptr<Vec4>(), Ptr<Vec4>(), o, wreck.addr());

    b->state_flags |= PLS_DESTROYED;
    Player_ClearNotices(g, b);
    o->frame_flags |= kObjDestroyed;
    b->saved_view_mode = static_cast<u8>(Config_GetByte322(g, g_Config.ptr()));
    Camera_SetMode(g, kViewDestroyed, 0);
    b->action_flags &= ~0x20;
    Config_IncWord256(g, g_Config.ptr());
    if (player_life_match_play(g)) NetStats_IncDeaths(g, Net_GetLocalPlayer(g));
    b->state_flags &= ~kLowAltitude;
    b->state_flags &= ~kLockBits;
    b->respawn_countdown = kRespawnDelay;
    if (player_life_match_play(g)) {
      const s32 difficulty = Config_GetDifficulty(g, g_Config.ptr());
      // The longer delay needs both multiplayer and one of these three difficulty values; anything
      // else keeps kRespawnDelay.
      if (difficulty == 2 || difficulty == 4 || difficulty == 5) b->respawn_countdown = kRespawnDelayLong;
    }
    *g_PlayerCountArmed = 0;
    if (player_life_match_play(g)) NetStats_IncLifeLosses(g);
  }

  if (!respawn_due(b)) return;
  respawn(g);
  b->last_attacker_slot = -1;
  // Zeroed after the rebuild, so no flag set during the rebuild survives. This also drops
  // PLS_DESTROYED and PLS_OUTSIDE_OUTER, which lets flight_pass run in full again.
  b->state_flags = 0;
  o->frame_flags &= ~kObjDestroyed;
  restore_view(g);
  // This has to follow the zeroing of state_flags, which would wipe out any flag it sets.
  if (player_life_match_play(g)) Player_MarkDestroyed(g, b, o);
  b->respawn_countdown = 0;
}

GAME_BODY(Player_UpdateLost, void, ObjectP o, AircraftP b) {
  if (!(b->state_flags & PLS_OUTSIDE_OUTER) || (b->state_flags & PLS_DESTROYED)) return;
  // Zero means the loss has not begun, so this block runs once per loss. The end of both sequences
  // puts the zero back.
  if (b->respawn_countdown == 0) {
    if (player_life_match_play(g)) {
      NetStats_IncLifeLosses(g);
      NetStats_OnPlayerLost(g);
    }
    // With no hit points left, Player_UpdateDeath no longer returns early and second_pass stops
    // the sounds.
    o->hit_points = 0;
    b->saved_view_mode = static_cast<u8>(Config_GetByte322(g, g_Config.ptr()));
    Camera_SetMode(g, kViewLost, 0);
    b->action_flags &= ~0x20;
    Config_IncWord256(g, g_Config.ptr());
    if (player_life_match_play(g)) NetStats_IncDeaths(g, Net_GetLocalPlayer(g));
    b->state_flags &= ~kLockBits;
    Replay_RecordEvent(g, o, kReplayLost, 0, 0);
    b->respawn_countdown = kLostRespawnDelay;
    *g_PlayerCountArmed = 0;
  }

  if (!respawn_due(b)) return;
  respawn(g);
  restore_view(g);
  b->respawn_countdown = 0;
}

GAME_BODY(Player_RespawnAs, void, Ptr<RespawnRecord> record) {
  const ObjectP o = *g_PlayerTransform;
  const AircraftP b = g_PlayerAircraft.ptr();
  for (s32 i = 0; i < 2; ++i) guest_fill(Player_SlotRecord(g, i), 0, sizeof(PlayerSlotRecord));
  // The choices go into the configuration first because the steps below read the aircraft and
  // colour back from there, not from the record.
  Config_SetAircraft(g, g_Config.ptr(), record->aircraft);
  Config_SetColour(g, g_Config.ptr(), record->colour);
  Config_SetByte333(g, g_Config.ptr(), record->weapon_slot);

  // The old animation and sound bank are let go before the new aircraft and its bank are loaded.
  Model_ReleaseAnim(g, o);
  Snd_PopBank(g, g_SoundManager.ptr());
  const PlayerWorkP w = player_work(o);
  Player_InitWork(g, w, 0);
  Mtx_Identity(g, g_PlayerMatrix.ptr());

  Aircraft_Load(g, o, b, Config_CurrentAircraft(g, g_Config.ptr()));
  Player_ResetState(g, o, b, 0);
  Aircraft_BuildHitShape(g, o, b, *g_PlayerFlightRow);
  Player_ConfigureObject(g, o, 0x1001, 0x200040, 1, 2);

  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  Player_SetupModel(g, o, *g_PlayerBlendTable, aircraft, Config_CurrentColour(g, g_Config.ptr()), 0);
  Cockpit_SetAircraft(g, aircraft);
  Player_SpawnPods(g, o);
  Load_AircraftSoundBank(g);
  w->sound_bank = Config_GetByte325(g, g_Config.ptr());

  Aircraft_FindMountLocators(g, o, b, *g_PlayerFlightRow);
  Player_SetPlacement(g, o.at(&GameObject::pos), o.at(&GameObject::rot2));
  Hud_SetupAircraft(g);
  o->kind_number = static_cast<u8>(Config_CurrentAircraft(g, g_Config.ptr()));
  // Marks the engine loop as already started, so second_pass does not trigger it again after a
  // respawn.
  w->engine_loop_started = 1;
}

GAME_BODY(Aircraft_CheckAreaBounds, void, ObjectP o, AircraftP b) {
  // Leaving the outer area sets a flag that this method never clears, so flying back in does not
  // undo the loss. The inner flag does follow the position: it goes as soon as the aircraft is
  // back inside the inner rectangle.
  if (outside(o, b->area_outer))
    b->state_flags |= PLS_OUTSIDE_OUTER;
  else if (outside(o, b->area_inner))
    b->state_flags |= PLS_OUTSIDE_INNER;
  else
    b->state_flags &= ~PLS_OUTSIDE_INNER;
}

GAME_BODY(Player_DebugReset, void, ObjectP o, AircraftP b) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP());
  const u32 mask = Input_GetMask(g, g_Input.ptr());
  constexpr u32 held_needed = kPlayerLifePadSelect | kPlayerLifePadL | kPlayerLifePadR;
  // All three buttons must be down, and the one pressed last must be SELECT or L. Holding SELECT
  // and L and then pressing R does nothing.
  if ((mask & pad->held & held_needed) == held_needed &&
      (mask & pad->pressed & (kPlayerLifePadSelect | kPlayerLifePadL)))
    Player_ResetState(g, o, b, 0);
}
