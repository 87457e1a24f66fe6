// The player aircraft's sounds: six warning slots with looping alarms and timed ticks, the gun
// loop, the engine layers whose parameter follows the throttle, lock-on and aim tones, the
// one-shots of the frame's sound events, the meter alarm, the cockpit loop and the
// ground-proximity wind, and the helpers that play aircraft-bank and distance sounds.
#include "game/player/player_sounds.h"

#include "game/engine/math/vector.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/weapons/weapons.h"
#include "runtime/core/alx.h"

#include <utility>

namespace {

SndManagerP manager() { return g_SoundManager.ptr(); }

// A bank that is loaded and ready.
constexpr s32 kBankReady = 3;
constexpr u32 kAircraftBankEntry = 0xFFFFFF;

// Object flag word bits the warnings read.
constexpr u32 kObjNearMissionPoint = 0x40000;
constexpr u32 kObjSeekerTurning = 0x80000;
constexpr u32 kObjFlagLoop = 0x100000;
// Sound events read here besides the firing ones.
constexpr u32 kEventLowAltitude = 0x80;
constexpr u32 kEventHitOther = 0x20;
constexpr u32 kEventHit = 0x40;
constexpr u32 kEventThreshold = 0x100;
constexpr u32 kEventHitBlast = 0x400;
// Mission tick flags.
constexpr u32 kTickA = 0x10;
constexpr u32 kTickB = 0x20;
constexpr s8 kWarnTickCooldown = 30;
// The special weapon row with the aim tones.
constexpr s32 kAimToneRow = 22;
constexpr s8 kMeterAlarmLatch = 60;

// The sound ids.
constexpr u32 kSndNearPoint = 0x30000003;
constexpr u32 kSndSeeker = 0x30000004;
constexpr u32 kSndLowAltitude = 0x3100005b;  // + view 0, 1; views beyond take + 2
constexpr u32 kSndLowAltitudeVoice = 0x31000064;
constexpr u32 kSndOutsideArea = 0x31000081;
constexpr u32 kSndTickA = 0x30000000;
constexpr u32 kSndTickB = 0x30000001;
constexpr u32 kSndGunLoop = 0x07000000;  // + view 0, 1; views beyond take + 2
constexpr u32 kSndTracking = 0x30000009;
constexpr u32 kSndLock = 0x30000008;
constexpr u32 kSndAimOn = 0x3000000e;
constexpr u32 kSndAimOff = 0x3000000f;
constexpr u32 kSndFlagLoop = 0x30000010;
constexpr u32 kSndSelectStandard = 0x30000007;
constexpr u32 kSndSelectSpecial = 0x30000006;
constexpr u32 kSndRefused = 0x30000005;
constexpr u32 kSndHitOther = 0x30000055;  // + v, recorded
constexpr u32 kSndHit = 0x30000059;
constexpr u32 kSndHitBlast = 0x31000089;
constexpr u32 kSndThreshold = 0x3100006a;  // + view 0, 1; views beyond take + 2
constexpr u32 kSndMeterAlarm = 0x3100008c;
constexpr u32 kSndCockpit = 0x08000009;
constexpr u32 kSndGroundWind = 0x3100004e;

// The lock tones of the standard missile for the selected slots 21, 23 and 24, 25. The slot
// numbers never reach these values, so the default tones sound; kept as the game has them.
u32 tone(Game g, PlayerWorkP w, u32 base, u32 variant_a, u32 variant_b) {
  if (w->weapon_select != kSelectStandard) return base;
  const s32 slot = Config_GetByte333(g, g_Config.ptr());
  if (slot == 21 || slot == 23) return variant_a;
  if (slot == 24 || slot == 25) return variant_b;
  return base;
}

struct EngineLayer {
  s32 voice;
  s32 param;  // engine_param index
  s32 value_table;
  s32 target_table;
  u32 entry;
};
s32 engine_table(s32 table, s32 level) {
  return ::load<s32>(g_PlayerEngineTables.addr + 4u * static_cast<u32>(kEngineLevels * table + level));
}

void play(Game g, u32 id) { Sfx_Trigger(g, manager(), id, Ptr<const Vec4>(0), 0, 0); }

constexpr EngineLayer kLayerA{kVoiceEngineA, 2, 2, 6, 0x08000005};
constexpr EngineLayer kLayerB{kVoiceEngineB, 1, 1, 5, 0x08000004};
constexpr EngineLayer kLayerC{kVoiceEngineC, 0, 0, 4, 0x08000003};
constexpr EngineLayer kLayerExtra{kVoiceEngineExtra, 3, 3, 7, 0x08000006};

// One frame of the effects step: the voices, and the position, zero velocity and rotation of
// the positioned sounds.
struct Voices {
  Game g;
  PlayerWorkP w;
  Ptr<const Vec4> pos, zero, rot;

  Ptr<s32> handle(s32 i) const { return g_PlayerSfxVoices[i]; }
  bool playing(s32 i) const { return Snd_IsSePlaying(g, manager(), *handle(i)) != 0; }
  void stop(s32 i) const {
    if (playing(i)) *handle(i) = Snd_StopSe(g, manager(), *handle(i));
  }
  void start(s32 i, u32 id) const {
    if (!playing(i)) *handle(i) = Sfx_Trigger(g, manager(), id, Ptr<const Vec4>(0), 0, 0);
  }
  void start_bank(s32 i, u32 id) const {
    if (!playing(i)) *handle(i) = Player_PlaySeIfLoaded(g, w->sound_bank, id, pos, zero, rot);
  }

  void engine(const EngineLayer& layer, s32 level) const {
    if (!playing(layer.voice)) {
      if (layer.voice == kVoiceEngineA) stop(layer.voice);
      start_bank(layer.voice, layer.entry);
      return;
    }
    const Ptr<s16> param = w.at(&PlayerWork::engine_param).begin() + layer.param;
    const s32 target = engine_table(layer.target_table, level);
    const s32 d = *param - target;
    *param = static_cast<s16>(*param - alx_trunc_w_s(static_cast<f32>(d) * k_EngineApproach));
    const f32 value = static_cast<f32>(engine_table(layer.value_table, level)) / k_EngineValueDivisor;
    Snd_UpdateSe3D(g, manager(), *handle(layer.voice), pos, zero, rot, value, SndPan<s32>(64), SndPitch<s32>(*param));
  }
};

}  // namespace

GAME_BODY(Player_ResetWarningVoices, void) {
  for (s32 i = 0; i < 16; ++i) *g_PlayerWarnVoices[i] = -1;
  *g_PlayerWarnCooldown = -1;
}

GAME_BODY(Player_SoundCtxInit, void, u32 record) {
  Vec4_Construct(g, Vec4P(record));
  Vec4_Construct(g, Vec4P(record + 16));
}

GAME_BODY(Player_PlaySeIfLoaded, s32, s32 bank, u32 id, Ptr<const Vec4> pos, Ptr<const Vec4> vel, Ptr<const Vec4> rot) {
  if (Snd_QueryBank(g, manager(), static_cast<u16>(bank)) != kBankReady) return -1;
  return Snd_PlaySeAtObject(g, manager(), SndBank<s32>(bank), SndEntry<s32>(id & kAircraftBankEntry), pos, vel, rot,
                            -1);
}

GAME_BODY(Player_PlaySe, void, u32 id) { play(g, id); }

GAME_BODY(Player_PlayDistanceSe, s32, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot, f32 near, f32 far) {
  if (!pos) return -1;
  const ObjectP camera = Camera_GetActive(g);
  if (!camera) return -1;
  f32 d = Vec3_Distance(g, Vec4P(pos.addr()), camera.at(&GameObject::pos));
  if (near < d && d < far) {
    id += 1;
    d -= near;
  } else if (d > far) {
    id += 2;
    d -= far;
  }
  const s32 delay = alx_trunc_w_s(d / k_DistanceSeDelayUnit);
  return Sfx_TriggerDelayed(g, manager(), id, pos, SndVecP(vel), SndVecP(rot), delay, k_DistanceSeParam);
}

GAME_BODY(Player_StopAllSounds, void, PlayerWorkP) {
  for (s32 i = 0; i < 16; ++i)
    if (*g_PlayerWarnVoices[i] != -1) *g_PlayerWarnVoices[i] = Snd_StopSe(g, manager(), *g_PlayerWarnVoices[i]);
  for (s32 i = 0; i < 15; ++i)
    if (*g_PlayerSfxVoices[i] != -1) *g_PlayerSfxVoices[i] = Snd_StopSe(g, manager(), *g_PlayerSfxVoices[i]);
}

GAME_BODY(Aircraft_WarningSounds, void, ObjectP o, AircraftP b, PlRowP, PlayerWorkP) {
  const u32 ticks = Mission_GetTickFlags(g);
  if (*g_PlayerWarnCooldown >= 0) --*g_PlayerWarnCooldown;
  const s32 view = Config_GetByte322(g, g_Config.ptr());
  for (s32 s = 0; s < kWarnSlots; ++s) {
    const Ptr<s32> handle = g_PlayerWarnVoices[s];
    u32 id = 0;
    const bool active = *handle != -1;
    const auto stop = [&] {
      if (Snd_IsSePlaying(g, manager(), *handle) != 0) *handle = Snd_StopSe(g, manager(), *handle);
    };
    // At 0 hit points an active slot is stopped and starts nothing new.
    if (o->hit_points == 0 && active) {
      stop();
      continue;
    }
    // A loop follows its condition: started while it holds, stopped when it ends.
    const auto loop = [&](bool condition, u32 sound) {
      if (condition && !active)
        id = sound;
      else if (!condition && active)
        stop();
    };
    switch (jump_block(g, g_PlayerWarnSlotTable, static_cast<u32>(s), kWarnSlots)) {
      case 0: loop((o->frame_flags & kObjNearMissionPoint) != 0, kSndNearPoint); break;
      case 1: loop((o->frame_flags & kObjSeekerTurning) != 0, kSndSeeker); break;
      case 2:
        if (b->sound_events & kEventLowAltitude) {
          if (!active) {
            id = view == 0 || view == 1 ? kSndLowAltitude + static_cast<u32>(view) : kSndLowAltitude + 2;
            Sfx_Trigger(g, manager(), kSndLowAltitudeVoice + static_cast<u32>(view), Ptr<const Vec4>(0), 0, 0);
          }
        } else if (*handle >= 0) {
          stop();
        }
        break;
      case 3: loop((b->state_flags & PLS_OUTSIDE_INNER) != 0, kSndOutsideArea); break;
      case 4:
        if ((ticks & kTickA) && *g_PlayerWarnCooldown < 0) {
          id = kSndTickA;
          *g_PlayerWarnCooldown = kWarnTickCooldown;
        }
        break;
      case 5:
        if ((ticks & kTickB) && *g_PlayerWarnCooldown < 0) {
          id = kSndTickB;
          *g_PlayerWarnCooldown = kWarnTickCooldown;
        }
        break;
    }
    if (id != 0) *handle = Sfx_Trigger(g, manager(), id, Ptr<const Vec4>(0), 0, 0);
  }
}

GAME_BODY(Aircraft_UpdateEffects, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w) {
  GuestFrame f(g);
  const u32 record = f.alloc_bytes(32);
  Player_SoundCtxInit(g, record);
  const Vec4P zero(record);
  *zero = Vec4{};
  // Positioned sounds sound at the player object (the one being updated when none is set).
  const ObjectP player = *g_PlayerTransform ? *g_PlayerTransform : o;
  const Voices v{g, w, player.at(&GameObject::pos), zero, player.at(&GameObject::rot2)};
  const s32 view = Config_GetByte322(g, g_Config.ptr());
  const u32 view_step = view == 0 || view == 1 ? static_cast<u32>(view) : 2u;

  // 1. The gun loop plays while the gun fires in the view it started in.
  if (!v.playing(kVoiceGun) && (b->sound_events & PLE_GUN_SHOT)) {
    v.start_bank(kVoiceGun, kSndGunLoop + view_step);
  } else if (!(b->gun_rounds != 0 && b->gun_cooldown != 0 && o->hit_points > 0 && w->last_view_mode == view)) {
    v.stop(kVoiceGun);
  }

  // 2, 3. Tracking and lock tones.
  if (b->state_flags & 0xF000)
    v.start(kVoiceTracking, tone(g, w, kSndTracking, 0x3000000b, 0x3000000d));
  else
    v.stop(kVoiceTracking);
  if (b->state_flags & 0x0F00)
    v.start(kVoiceLock, tone(g, w, kSndLock, 0x3000000a, 0x3000000c));
  else
    v.stop(kVoiceLock);

  // 4. Aim tones of the aim-homing special weapon.
  const s32 row = Wpn_SlotWeaponRow(g, Config_CurrentAircraft(g, g_Config.ptr()), Config_GetByte333(g, g_Config.ptr()));
  if (row == kAimToneRow && w->weapon_select == kSelectSpecial) {
    if (Wpn_HasAimTarget(g) != 0) {
      v.start(kVoiceAimOn, kSndAimOn);
      v.stop(kVoiceAimOff);
    } else {
      v.start(kVoiceAimOff, kSndAimOff);
      v.stop(kVoiceAimOn);
    }
  } else {
    v.stop(kVoiceAimOn);
    v.stop(kVoiceAimOff);
  }

  // 5. The flag loop.
  if (o->frame_flags & kObjFlagLoop)
    v.start(kVoiceFlagLoop, kSndFlagLoop);
  else
    v.stop(kVoiceFlagLoop);

  // 6. One-shots of the frame's events.
  const u32 events = b->sound_events;
  if (events & PLE_SELECT_STANDARD) play(g, kSndSelectStandard);
  if (events & PLE_SELECT_SPECIAL) play(g, kSndSelectSpecial);
  if (events & PLE_REFUSED) play(g, kSndRefused);
  const s8 variant = static_cast<s8>(view_step);
  for (auto [bit, id] : {std::pair{kEventHitOther, kSndHitOther}, std::pair{kEventHit, kSndHit},
                         std::pair{kEventHitBlast, kSndHitBlast}})
    if (events & bit) Replay_PlaySound(g, id, Vec4P(v.pos.addr()), Vec4P(0), Vec4P(v.rot.addr()), variant, 0.0f, 0.0f);
  if (events & kEventThreshold) play(g, kSndThreshold + view_step);

  // 7. The meter alarm sounds once per crossing.
  if (Hud_GetMeterValue(g) > k_EngineDivisor) {
    if (w->meter_alarm == -1) {
      *g_PlayerSfxVoices[kVoiceMeterAlarm] = Sfx_Trigger(g, manager(), kSndMeterAlarm, Ptr<const Vec4>(0), 0, 0);
      w->meter_alarm = kMeterAlarmLatch;
    }
  } else {
    w->meter_alarm = -1;
  }

  // 8, 9. The engine layers. The tables have 21 entries: the level stays within them.
  s32 level = alx_trunc_w_s((b->afterburner_blend * k_EngineAfterburnerWeight + b->throttle) / k_EngineDivisor *
                            k_EngineLevelScale);
  if (level < 0) level = 0;
  if (level > kEngineLevels - 1) level = kEngineLevels - 1;
  v.engine(kLayerA, level);
  v.engine(kLayerB, level);
  v.engine(kLayerC, level);

  // 10. The cockpit loop in view 1.
  if (view == 1)
    v.start_bank(kVoiceCockpit, kSndCockpit);
  else
    v.stop(kVoiceCockpit);

  // 11. The extra engine layer of the aircraft that have one.
  if (r->gun_effects != 0) v.engine(kLayerExtra, level);

  // 12. The wind near the ground.
  const f32 height = player->pos.y - b->ground_height;
  if (height < k_GroundWindHeight) {
    const f32 wind = k_GroundWindLevel - height / k_GroundWindHeight;
    if (v.playing(kVoiceGround))
      Snd_UpdateSe3D(g, manager(), *v.handle(kVoiceGround), v.pos, zero, v.rot, wind, SndPan<s32>(64),
                     SndPitch<s32>(0));
    else
      *v.handle(kVoiceGround) = Sfx_Trigger(g, manager(), kSndGroundWind, v.pos, zero.addr(), v.rot.addr());
  } else {
    v.stop(kVoiceGround);
  }

  b->sound_events = 0;
  w->last_view_mode = static_cast<u8>(view);
}
