// The player aircraft object: its message handler Player_FlightFSM (creation, the per-frame
// flight chain, the second per-frame pass with the lock-on, special weapon 29's meter, the
// special flight modes and the cockpit sounds, destruction, hits and the position query), and
// the four small helpers of its file.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/hud.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "game/player/special_modes.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"

namespace {

// The message bodies, in code order.
constexpr u32 kBodyCreate = 0x08867b44;
constexpr u32 kBodyFlight = 0x08867c7c;
constexpr u32 kBodySecond = 0x088681c8;
constexpr u32 kBodyDestroy = 0x08869f74;
constexpr u32 kBodyHit = 0x08869f88;
constexpr u32 kBodyPosition = 0x0886a324;
constexpr u32 kBodyNothing = 0x0886a3a8;

constexpr u32 kMaskClearedEachFrame = 0x000C0000;  // locked on, missile target (this update)
constexpr u32 kObjHit = 0x2000;                    // object word +140: hit this update
constexpr u32 kObjDamaged = 0x4000;                //   hit points below half
constexpr u32 kEngineLoopSound = 0x3100004d;
constexpr u32 kScrapeSound = 0x3000005e;
constexpr u16 kMeterCutOffRadio = 0x200 | 0x400;  // radio event slots 9 and 10

AircraftP player_object_block() { return g_PlayerAircraft.ptr(); }
// Read through the global at each use rather than kept in a local, because Player_UpdateDeath can
// load a different aircraft in the middle of a flight pass.
PlRowP player_object_row() { return *g_PlayerFlightRow; }
bool player_object_match_play(Game g) { return Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER; }
bool player_object_assisted(Game g) { return Config_GetByte7055(g, g_Config.ptr()) != 0; }

// Follows the same build order as Player_RespawnAs: clear the records, load, reset the state, then
// build the hit shape, object, model, pods and mounts. The work block and model calls get 1 here
// and 0 at a respawn.
void player_object_create(Game g, ObjectP o, PlayerWorkP w) {
  AircraftP b = player_object_block();
  *g_PlayerTransform = o;
  Player_InitWork(g, w, 1);
  libc::memset(g, b, 0, sizeof(PlayerAircraft));
  libc::memset(g, Player_SlotRecord(g, 0), 0, sizeof(PlayerSlotRecord));
  libc::memset(g, Player_SlotRecord(g, 1), 0, sizeof(PlayerSlotRecord));
  Mtx_Identity(g, g_PlayerMatrix.ptr());
  Aircraft_Load(g, o, b, Config_CurrentAircraft(g, g_Config.ptr()));
  // Creation passes the object's user_word to the reset, where a respawn passes 0.
  Player_ResetState(g, o, b, o->user_word);
  Aircraft_BuildHitShape(g, o, b, player_object_row());
  Player_ConfigureObject(g, o, 0x1001, 0x200040, 1, 2);
  Player_SetupModel(g, o, *g_PlayerBlendTable, Config_CurrentAircraft(g, g_Config.ptr()),
                    Config_CurrentColour(g, g_Config.ptr()), 1);
  Player_SpawnPods(g, o);
  Aircraft_FindMountLocators(g, o, b, player_object_row());
}

void flight_pass(Game g, ObjectP o, PlayerWorkP w) {
  AircraftP b = player_object_block();
  GuestFrame frame(g);
  Obj_ClearMaskBits(g, o, kMaskClearedEachFrame);
  // Runs before the flags are tested, so an aircraft respawned here flies on in this same pass.
  Player_UpdateDeath(g, o, b);

  // Destroyed, or outside the outer area and far from the camera: only the model moves.
  Vec4P d = frame.alloc<Vec4>();
  const Vec4 eye = Camera_GetActive(g)->pos;
  *d = Vec4{o->pos.x - eye.x, o->pos.y - eye.y, o->pos.z - eye.z, o->pos.w - eye.w};
  // The early return does not stall a respawn, since the death step above has already counted for
  // this pass.
  if ((b->state_flags & PLS_DESTROYED) != 0 ||
      (Vec4_Length(g, d) > k_PlayerFarFromCamera && (b->state_flags & PLS_OUTSIDE_OUTER) != 0)) {
    Aircraft_UpdateModel(g, o, b);
    return;
  }

  Player_UpdateStatus(g, o, b, w);
  // Comes before the bounds check, so an aircraft that crosses the outer edge in this pass starts
  // its loss sequence in a later one.
  Player_UpdateLost(g, o, b);
  Aircraft_CheckAreaBounds(g, o, b);
  Obj_SetModelKind(g, o, 1);
  if ((b->state_flags & PLS_DESTROYED) == 0 && (g_MissionWork->flags & MISSIONF_PLAYER_INPUT_OFF) == 0)
    Ctrl_Update(g, o, b);
  // Once input is locked or the outer area is left, the attitude is levelled for the player.
  if ((b->state_flags & (PLS_INPUT_LOCKED | PLS_OUTSIDE_OUTER)) != 0) Aircraft_LevelAttitude(g, o, b);

  if (Config_GetByte340(g, g_Config.ptr()) > kModeRendezvous) {
    if ((b->state_flags & PLS_ON_GROUND) != 0) {
      // On the ground the ground steps replace the flight chain.
      Aircraft_UpdateMounts(g, o);
      b->reticle_progress = player_object_row()->centred_stick_deg;
      if (b->landing_sound_timer > 0) --b->landing_sound_timer;
      // Phase 0 taxis and any other phase takes the alternative step. The value returned becomes
      // the phase for the next pass.
      const s32 next = w->ground_phase != 0 ? Aircraft_FlightStepAlt(g, o, b, player_object_row())
                                            : Aircraft_TaxiStep(g, o, b, player_object_row());
      w->ground_phase = static_cast<u8>(next);
      // Leaving here means no guns, weapons, rack reloads or grid update while on the ground.
      return;
    }
    // After leaving the ground the ground value fades by a fixed fraction per pass instead of
    // jumping to zero. With a fraction of 0.1, 10 becomes 9 and then 8.1.
    if (b->reticle_progress != 0.0f) b->reticle_progress -= b->reticle_progress * k_PlayerGroundPitchDecay;
  }

  Aircraft_PitchAxis(g, o, b, player_object_row());
  if (player_object_assisted(g)) {
    Aircraft_AssistedAxes(g, o, b, player_object_row());
  } else {
    Aircraft_YawAxis(g, o, b, player_object_row());
    Aircraft_RollAxis(g, o, b, player_object_row());
  }
  Aircraft_SpeedEnvelope(g, o, b, player_object_row());
  Aircraft_ControlAuthority(g, o, b, player_object_row());
  Player_SpeedIntegrator(g, o, b, player_object_row());
  if (player_object_assisted(g)) {
    Aircraft_IntegrateAttitudeAssisted(g, o, b);
  } else {
    Aircraft_IntegrateAttitude(g, o, b);
  }

  // A crash: a probe hit the world, or the aircraft is below the sea.
  if (Aircraft_SweepProbes(g, o, b, player_object_row()) == kSweepCrash || o->pos.y < 0.0f) {
    if (player_object_match_play(g)) NetStats_OnPlayerLost(g);
    // With this flag still set, Player_UpdateDeath would treat the crash as a loss and spawn no
    // wreck. The destruction itself starts there on the next pass.
    b->state_flags &= ~PLS_OUTSIDE_OUTER;
    o->hit_points = 0;
    b->last_attacker_slot = -1;
    b->airspeed = 0.0f;
  } else {
    Aircraft_MoveStep(g, o, b);
  }

  // The flow step works on a copy, so nothing it writes through m reaches g_PlayerMatrix.
  MtxP m = frame.alloc<Mtx>();
  *m = *g_PlayerMatrix;
  Aircraft_FlowAlign(g, b, player_object_row(), m);
  if (player_object_assisted(g)) Mtx_FromPosRot(g, g_PlayerMatrix.ptr(), o.at(&GameObject::rot2), Vec4P(0));
  Aircraft_BankTurn(g, o, b, player_object_row());
  Aircraft_AnimateControls(g, o, b, *g_PlayerBlendTable);
  Aircraft_UpdateModel(g, o, b);
  Aircraft_FireGun(g, o, b, player_object_row());
  Aircraft_UpdateMounts(g, o);
  Aircraft_FireWeapon(g, o, b, player_object_row());
  Aircraft_ReloadRacks(g, o, b, player_object_row());
  Obj_GridUpdate(g, o);
}

// Special weapon 29 in mission 12 once the mission says so: its rounds go, its rack objects
// are told to go and their racks are left empty for good.
void cut_off_meter_weapon(Game g, AircraftP b, PlayerWorkP w) {
  // Zero rounds also make the ammunition test in second_pass fail from the next pass on, so the
  // cut-off runs once and the meter then drains.
  b->weapon_ammo[1] = 0;
  for (s32 i = 2; i <= 5; ++i) {
    // The rack is looked up while its handle is still whole; the mask below leaves just the index.
    const ObjectP rack = Obj_FromHandle(g, g_ObjectTable.ptr(), b->weapon_handles[i]);
    if (rack) Obj_SetState(g, rack, OBJ_DYING);
    b->weapon_handles[i] &= 0xFFF;
    b->weapon_obj_state[i] = -2;
  }
  w->radio_latch |= kMeterCutOffRadio;
}

void second_pass(Game g, ObjectP o, PlayerWorkP w) {
  AircraftP b = player_object_block();
  if (Obj_GetRunMode(g) == 0 && Config_GetByte340(g, g_Config.ptr()) == 0) {
    Aircraft_LockOn(g, o, w, b, player_object_row());
    if (b->special_weapon_row == kMeterWeaponRow) {
      if (b->weapon_ammo[1] != 0) {
        if (Mission_GetModeCounter(g) == 12 && (g_MissionWork->flags & MISSIONF_METER_CUT_OFF) != 0)
          cut_off_meter_weapon(g, b, w);
        Aircraft_UpdateMeter(g, o, b, player_object_row(), w);
        // A full meter destroys the aircraft by taking its hit points, and Player_UpdateDeath
        // picks that up in the next flight pass.
        if (k_PlayerMeterFull <= w->meter) o->hit_points = 0;
      } else {
        // Without rounds the meter drains by a fixed step per pass. A value found at or below zero
        // is set to exactly 0.
        if (w->meter > 0.0f) {
          w->meter -= k_PlayerMeterDecay;
        } else {
          w->meter = 0.0f;
        }
        Hud_SetMeterValue(g, w->meter);
      }
    }
  } else {
    player_special_modes(g, o, w);
  }

  // The cockpit sounds run while the mission plays on a shown screen with the aircraft alive.
  if (Obj_GetRunMode(g) == 0 && Fade_GetFlags(g, g_Fader.ptr()) == kFadeShown && o->hit_points > 0 &&
      Config_GetByte337(g, g_Config.ptr()) < 2 && Mission_GetElapsedFrames(g) != 0) {
    // A bank of -1 means none has been taken yet. This pass just fetches it, so the sounds begin
    // on a later pass at the earliest.
    if (w->sound_bank == -1) {
      w->sound_bank = Config_GetByte325(g, g_Config.ptr());
    } else if ((b->sound_events & PLE_STATUS_RAN) != 0) {
      if (w->engine_loop_started == 0) {
        w->engine_loop_started = 1;
        Sfx_Trigger(g, g_SoundManager.ptr(), kEngineLoopSound, Ptr<const Vec4>(0), 0, 0);
      }
      Player_CheckRadioEvents(g, o, b, player_object_row(), w);
      Aircraft_WarningSounds(g, o, b, player_object_row(), w);
      Aircraft_UpdateEffects(g, o, b, player_object_row(), w);
    }
  }
  // Tested apart from the conditions above, so a fade or the loss of all hit points silences the
  // aircraft in any run mode.
  if (Fade_GetFlags(g, g_Fader.ptr()) != kFadeShown || o->hit_points < 1) Player_StopAllSounds(g, w);
  if (player_object_match_play(g)) NetStats_PlayerFrameScoring(g);
}

void player_object_destroy(Game g, PlayerWorkP w) {
  Player_StopAllSounds(g, w);
  *g_PlayerTransform = ObjectP(0);
}

void hit(Game g, ObjectP o, PlayerWorkP w, HitRecordP h) {
  AircraftP b = player_object_block();
  // An aircraft at exactly 0 still goes through: it can flash and make sounds, but its recorded
  // attacker stays.
  if (o->hit_points < 0) return;
  const s16 hp0 = o->hit_points;
  const s16 threshold =
      static_cast<s16>(alx_trunc_w_s(static_cast<f32>(player_object_row()->durability) * k_PlayerDamageThreshold));

  s16 hp = static_cast<s16>(hp0 - h->damage);
  // Tested before the clamp, with a whole-number half: for a maximum of 101 the half is 50, so 49
  // sets the flag and 50 does not.
  if (hp < b->max_hp / 2) o->frame_flags |= kObjDamaged;
  if (hp < 0) hp = 0;
  o->hit_points = hp;
  Aircraft_MarkHit(g, b);
  if (h->damage > 0) {
    o->frame_flags |= kObjHit;
    h->result = 1;
  }
  const ObjectP attacker = h->attacker;
  // The statistics and the meter below use the full damage of the hit, before the last line trims
  // it. A hit without an attacker reports slot -1.
  if (player_object_match_play(g)) NetStats_OnPlayerDamaged(g, hp0, attacker ? attacker->entity_slot : -1, h->damage);
  if (b->special_weapon_row == kMeterWeaponRow && Mission_GetSpecialCounter(g) == 0 && b->weapon_ammo[1] != 0) {
    w->meter += static_cast<f32>(h->damage) * k_PlayerMeterPerDamage;
    Hud_SetMeterValue(g, w->meter);
  }

  const s16 kind = h->kind;
  // Each hit raises at most one of these events. A kind of 0, or one below -2, raises none, and -2
  // plays its sound at once instead of setting a bit.
  if (kind == 96 || kind == 97) {
    b->sound_events |= PLE_HIT_BLAST;
  } else if (kind == -1) {
    b->sound_events |= PLE_HIT_OTHER;
  } else if (kind == -2) {
    Replay_PlaySound(g, kScrapeSound, o.at(&GameObject::pos), Vec4P(0), o.at(&GameObject::rot2),
                     Config_GetByte322(g, g_Config.ptr()), 0.0f, 0.0f);
  } else if (kind > 0) {
    b->sound_events |= PLE_HIT;
  }

  // Set just by the hit that crosses the threshold. With a threshold of 25, going from 30 to 20
  // sets it and from 20 to 10 does not.
  if (threshold >= hp && threshold < hp0) b->sound_events |= PLE_THRESHOLD;
  if (hp < 1) {
    // The hp0 test keeps the slot of whoever took the last hit points, so later hits on the wreck
    // cannot replace it.
    if (hp0 > 0) b->last_attacker_slot = attacker ? attacker->entity_slot : static_cast<s16>(-1);
    o->hit_points = 0;
  }
  // The sender gets back the damage that counted: 50 against 30 hit points returns 30.
  h->damage = static_cast<s16>(hp0 - hp);
}

// The position and the point one unit ahead of the nose (the nose points along -z).
void position(ObjectP o, Ptr<PlayerPosQuery> q) {
  const Vec4 p = o->pos;
  // Byte 32 is the third row, after two rows of 16 bytes. With p = (10, 5, 0) and z = (0, 0, 1),
  // the point ahead is (10, 5, -1).
  const Vec4 z = Ptr<Vec4>(g_PlayerMatrix.addr + 32)[0];
  *q->position = p;
  *q->ahead = Vec4{p.x - z.x, p.y - z.y, p.z - z.z, p.w - z.w};
}

}  // namespace

GAME_BODY(Player_FlightFSM, void, ObjectP o, u8 msg, u32 arg) {
  const PlayerWorkP w = player_work(o);
  // Keeps the message within 0 to 31 before it is used to index the table.
  if (msg > 31) return;
  // The case numbers below are positions in this list, so the two must stay in the same order.
  switch (jump_case(g, g_PlayerMsgTable, msg,
                    {kBodyCreate, kBodyFlight, kBodySecond, kBodyDestroy, kBodyHit, kBodyPosition, kBodyNothing})) {
    case 0: player_object_create(g, o, w); break;
    case 1: flight_pass(g, o, w); break;
    case 2: second_pass(g, o, w); break;
    case 3: player_object_destroy(g, w); break;
    // The argument is a guest address for messages of this kind and the next; the other cases
    // ignore it.
    case 4: hit(g, o, w, HitRecordP(arg)); break;
    case 5: position(o, Ptr<PlayerPosQuery>(arg)); break;
    default: break;
  }
}

GAME_BODY(Obj_ClearMaskBits, u32, ObjectP o, u32 bits) { return o->frame_flags &= ~bits; }

GAME_BODY(Aircraft_MarkHit, void, AircraftP b) {
  // A further hit during a flash starts the flash time again.
  b->state_flags |= PLS_HIT_FLASH;
  b->hit_flash = k_PlayerHitFlashTime;
}

// The signed cast matters: a stored 0xFF reads as -1, the value second_pass takes to mean that no
// sound bank is set.
GAME_BODY(Config_GetByte325, s8, ConfigP c) { return static_cast<s8>(c->byte325); }

GAME_BODY(Config_GetTimeMicros, u32, ConfigP c) { return c->play_clock; }
