// The player's weapons: the cannon (aim vector, cooldown, rounds, twin muzzles, muzzle flash),
// the launch of standard missiles and the special weapon from loaded racks with the lock-on's
// targets, and the rack reload that hangs a new projectile on each emptied rack.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "runtime/core/alx.h"

namespace {

// Rounds that never run out.
constexpr u8 kUnlimitedRounds = 127;
// The muzzle flash: an effect object of class 2.
constexpr s32 kFlashClass = 2;
constexpr s16 kFlashSubtype = 0x412;
// Weapon classes launched only from a level enough attitude (dropped weapons), and the class
// whose launches are not remembered as the last missile.
constexpr bool dropped_class(u8 c) { return c == 0 || c == 3 || c == 10 || c == 11; }
constexpr u8 kClassForgotten = 12;
// Replay event of a launch.
constexpr u32 kReplayLaunch = 2;
// Aircraft whose rack projectiles take the aircraft's option, and the option's base.
constexpr s32 kOptionAircraftFirst = 24;
constexpr s32 kOptionAircraftLast = 30;
constexpr s32 kOptionGroup = 3;
constexpr s32 kOptionBase = 35;

Vec4 weapon_firing_matrix_row(MtxP m, s32 r) { return Vec4{m->m[r][0], m->m[r][1], m->m[r][2], m->m[r][3]}; }

// The muzzle or rack point: the locator's world translation. A locator the model lacks leaves
// the matrix unfilled; the caller then chooses its own point.
bool locator_point(Game g, ObjectP o, s32 locator, Vec4* out) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  if (Model_LocatorWorldByIndex(g, o, locator, m) < 0) return false;
  *out = weapon_firing_matrix_row(m, 3);
  return true;
}

// The player position plus a model-space offset turned by the player matrix.
Vec4 player_point(Game g, ObjectP o, const Vec4& offset) {
  GuestFrame f(g);
  const Vec4P v = f.alloc<Vec4>();
  *v = offset;
  Mtx_RotateVec3(g, v, v, Player_GetMatrix(g));
  return Vec4{o->pos.x + v->x, o->pos.y + v->y, o->pos.z + v->z, o->pos.w};
}

}  // namespace

GAME_BODY(Aircraft_InitLaunchRecord, void, u32 record) {
  Vec4_Construct(g, Vec4P(record + static_cast<u32>(offsetof(LaunchRecord, velocity))));
}

GAME_BODY(Player_SelectedWeaponIndex, s32) {
  const ObjectP o = *g_PlayerTransform;
  if (!o) return 255;
  return player_work(o)->weapon_select == kSelectStandard ? 0 : 1;
}

GAME_BODY(Aircraft_FireGun, void, ObjectP o, AircraftP b, PlRowP r) {
  GuestFrame f(g);
  const MtxP matrix = Player_GetMatrix(g);

  // 1. The aim vector: the nose direction bent towards the last displacement.
  const Vec4P nose = f.alloc<Vec4>();
  const Vec4P motion = f.alloc<Vec4>();
  *nose = weapon_firing_matrix_row(matrix, 2);
  Vec4_Scale(g, nose, nose, k_GunNoseScale);
  Vec4_Normalize(g, motion, o.at(&GameObject::rot));
  Vec4_Scale(g, motion, motion, k_GunMotionWeight);
  Vec4_Add(g, motion, nose, motion);
  Vec4_Normalize(g, g_PlayerAimVector.ptr(), motion);

  // 2. Cooldown and the reticle's arrival.
  g_GunShotState->shot = 0;
  if (b->gun_cooldown > 0) --b->gun_cooldown;
  if (b->ability_flags & PLA_RETICLE_ON_TARGET) {
    b->ability_flags &= ~PLA_RETICLE_ON_TARGET;
    b->reticle_progress = k_GunFlashScale;
  }

  // 3. The trigger; above mission level 1 the gun has limited rounds.
  const bool triggered = (b->action_flags & ACT_GUN) ||
                         (b->ability_flags & (PLA_AUTO_GUN | PLA_RETICLE_DRAWN)) == (PLA_AUTO_GUN | PLA_RETICLE_DRAWN);
  const bool limited = Config_GetByte329(g, g_Config.ptr()) > 1;

  if (triggered) {
    b->action_flags &= static_cast<u8>(~ACT_GUN);
    // An empty gun clicks every 10 frames while the trigger is held: each click restarts the
    // cooldown, which counts down to the next.
    if (limited && b->gun_rounds == 0 && b->gun_cooldown == 0) {
      b->sound_events |= PLE_REFUSED;
      Hud_StartFireFlash(g, kFlashGun);
      b->gun_cooldown = 10;
    }
    if (b->gun_rounds != 0 && b->gun_cooldown == 0) {
      b->sound_events |= PLE_GUN_SHOT;
      if (limited && --b->gun_rounds == 0) {
        b->sound_events &= ~PLE_GUN_SHOT;
        b->sound_events |= PLE_REFUSED;
        Hud_StartFireFlash(g, kFlashGun);
      }

      // The muzzle: the first locator of a single gun, the two in turn of a twin gun.
      const u32 gun = Player_GunPrmRow(g, r->gun_type);
      s32 locator;
      if (::load<u8>(gun + 3) == 1) {
        locator = b->effect_locators[0];
      } else {
        locator = b->effect_locators[*g_TwinBarrelToggle % 2];
        *g_TwinBarrelToggle = *g_TwinBarrelToggle == 0 ? 1 : 0;
      }
      Vec4 muzzle_point;
      if (!locator_point(g, o, locator, &muzzle_point)) muzzle_point = player_point(g, o, b->gun_muzzle);
      const Vec4P muzzle = f.alloc<Vec4>();
      *muzzle = muzzle_point;

      const Vec4P displacement = f.alloc<Vec4>();
      Vec4_Scale(g, displacement, g_PlayerAimVector.ptr(), b->airspeed);
      Vec4_Scale(g, displacement, displacement, *g_ft_delta_60HzTicks);
      const ObjectP target = Obj_FromHandle(g, g_ObjectTable.ptr(), b->target_handle);
      Gun_FirePlayer(g, target, muzzle, displacement, nose, r->gun_type, 0, b->reticle_progress, b->reticle_progress);
      g_GunShotState->shot |= kGunShotFired;

      // The muzzle flash, left out in the cockpit view while the target button is held long.
      const s32 view = Config_GetByte322(g, g_Config.ptr());
      if (!((b->action_flags & ACT_TARGET_HELD) && view == 0)) {
        const ObjectP fx = Obj_SpawnClass(g, kFlashClass, kFlashSubtype, Vec4P(0), Vec4P(0), ObjectP(0), 0);
        if (fx) {
          if (view != 0) {
            Model_SetParamB(g, fx, k_GunFlashScale);
            fx->pos = muzzle_point;
          } else {
            Model_SetParamB(g, fx, k_GunFlashScaleCockpit);
            Vec4 offset = b->gun_muzzle;
            const u8 mount = r->gun_mount;
            if ((mount == 7 || mount == 8) && (*g_TwinBarrelToggle & 1)) {
              offset = Vec4{r->gun_muzzle_x + (mount == 7 ? k_GunMount7Dx : k_GunMount8Dx),
                            r->gun_muzzle_y + (mount == 7 ? k_GunMount7Dy : k_GunMount8Dy),
                            r->gun_muzzle_z + k_GunSecondBarrelDz, 0.0f};
            }
            fx->pos = player_point(g, o, offset);
          }
        }
      }
      b->gun_cooldown = ::load<u8>(gun) != 0 ? 3 : 5;
    }
  } else if (limited && b->gun_rounds == 0 && b->gun_cooldown != 0) {
    b->gun_cooldown = 0;
  }
  b->ability_flags &= ~PLA_RETICLE_DRAWN;
}

GAME_BODY(Aircraft_FireWeapon, void, ObjectP o, AircraftP b, PlRowP) {
  const s32 w = player_work(o)->weapon_select == kSelectStandard ? 0 : 1;
  if (!(b->action_flags & ACT_LAUNCH)) return;
  b->action_flags &= static_cast<u8>(~ACT_LAUNCH);
  if (b->weapon_ammo[w] == 0) {
    b->sound_events |= PLE_REFUSED;
    Hud_StartFireFlash(g, w == 0 ? kFlashStandard : kFlashSpecial);
  }
  if (w == 1 && (b->state_flags & PLS_SPECIAL_UNAVAILABLE)) {
    b->action_flags |= ACT_SPECIAL_REFUSED;
    return;
  }

  const Ptr<PlayerSlotRecord> record = Player_SlotRecord(g, w);
  const s32 racks = record->rack_count;
  const s32 capacity = record->lock_capacity;
  const WpnPrmP row(b->weapon_rows[w]);
  const u8 cls = row->weapon_class;
  if (dropped_class(cls) && (std::fabs(o->rot2.z) > k_DropMaxBank || o->rot2.x > k_DropMaxPitch)) return;

  const s32 first = w == 1 ? Player_SlotRecord(g, 0)->rack_count : 0;
  const s32 reload_count = w == 1 ? WpnPrmP(b->weapon_rows[1])->rack_count : Player_SlotRecord(g, 0)->rack_count;

  // Four launch records: no target, the nose direction at the aircraft's speed.
  GuestFrame f(g);
  const LaunchRecordP records = f.alloc<LaunchRecord>(4);
  const MtxP matrix = Player_GetMatrix(g);
  for (s32 j = 0; j < 4; ++j) {
    const LaunchRecordP rec = records + j;
    Aircraft_InitLaunchRecord(g, rec.addr());
    rec->target = ObjectP(0);
    rec->fuse = 0;
    rec->speed = b->airspeed;
    const f32 v = -b->airspeed;
    rec->velocity = Vec4{matrix->m[2][0] * v, matrix->m[2][1] * v, matrix->m[2][2] * v, matrix->m[2][3] * v};
  }

  // The locked slots' units, up to the lock capacity.
  s32 targets = 0;
  for (s32 s = 0; s < kLockSlots && targets < capacity; ++s) {
    if (!(b->state_flags & pls_slot_locked(s))) continue;
    const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), b->lock_handles[s]);
    if (t) records[targets++].target = t;
  }
  const s32 salvo = targets > 0 ? targets : 1;

  const s32 ammo_index = first != 0 ? 1 : 0;
  if (b->weapon_ammo[ammo_index] == 0) b->sound_events |= PLE_REFUSED;

  s32 launched = 0;
  for (s32 i = 0; i < racks && launched < salvo; ++i) {
    s32 p = i + b->rack_cursor[w];
    if (p >= racks) p -= racks;
    const s32 rack = first + p;
    const s32 marker = first + i;
    // The flight block has six racks: rack counts from the weapon data that reach past them
    // are skipped.
    if (rack >= kPlayerRacks || marker >= kPlayerRacks || rack < 0) continue;
    if (b->weapon_obj_state[rack] != -1) continue;
    const ObjectP missile = Obj_FromHandle(g, g_ObjectTable.ptr(), b->weapon_handles[rack]);
    if (!missile) continue;

    Replay_RecordEvent(g, missile, kReplayLaunch, 0, 0);
    // The index is a byte of the weapon data (a mod may set any): one outside the sound table
    // plays nothing, as -1 does, rather than a word of what follows the table.
    const s32 sound = row->launch_sound;
    if (sound >= 0 && sound < kLaunchSoundCount) {
      const s32 id = *g_LaunchSoundIds[sound];
      if (id >= 0) {
        // The variant table covers views 0..2; the views beyond take the last entry.
        const u8 view = static_cast<u8>(Config_GetByte322(g, g_Config.ptr()));
        const s8 variant = *g_LaunchSoundVariants[view <= 2 ? view : 2];
        Replay_PlaySound(g, static_cast<u32>(id), missile.at(&GameObject::pos), Vec4P(0), missile.at(&GameObject::rot2),
                         variant, 0.0f, 0.0f);
      }
    }
    records[launched].salvo_index = static_cast<u8>(first + i);
    Wpn_Launch(g, o, missile, records + launched);
    if (missile->frame_flags & kTargetAir) Rand_Range(g, 0, 10);  // drawn and discarded

    g_GunShotState->rack_handles[marker] = b->weapon_handles[marker];
    g_GunShotState->rack_marker_a[marker] = -1;
    g_GunShotState->rack_marker_b[marker] = 0;

    u8 rounds = b->weapon_ammo[ammo_index];
    if (rounds != kUnlimitedRounds && rounds != 0) {
      b->weapon_ammo[ammo_index] = --rounds;
      if (rounds == 0) Hud_StartFireFlash(g, first != 0 ? kFlashSpecial : kFlashStandard);
    }
    b->weapon_obj_state[rack] =
        rounds == kUnlimitedRounds || rounds >= reload_count ? Player_SlotRecord(g, w)->reload_time : s16{-2};
    b->last_missile_handle =
        cls == kClassForgotten ? b->weapon_handles[rack] & kHandleClearMask : b->weapon_handles[rack];
    b->weapon_handles[rack] &= kHandleClearMask;
    ++launched;
  }
  s32 cursor = b->rack_cursor[w] + launched;
  if (cursor >= racks) cursor -= racks;
  b->rack_cursor[w] = static_cast<u8>(cursor);
}

GAME_BODY(Aircraft_ReloadRacks, void, ObjectP o, AircraftP b, PlRowP r) {
  const s32 standard_racks = Player_SlotRecord(g, 0)->rack_count;
  s32 racks = standard_racks + WpnPrmP(b->weapon_rows[1])->rack_count;
  if (racks > kPlayerRacks) racks = kPlayerRacks;
  // The countdown step follows g_ft_deltaRounded, which the frame-rate mode sets per call.
  s16 step = static_cast<s16>(alx_trunc_w_s(*g_ft_deltaRounded * k_ReloadStepScale));
  if (step & 0x8000) step = 1;

  for (s32 h = 0; h < racks; ++h) {
    s16 timer = b->weapon_obj_state[h];
    if (timer == 0) {
      const s32 weapon = h < standard_racks ? std::abs(static_cast<s32>(r->gun_weapon_row))
                                            : Wpn_SlotWeaponRow(g, Config_CurrentAircraft(g, g_Config.ptr()),
                                                                Config_GetByte333(g, g_Config.ptr()));
      const s32 level = Config_GetPlayMode(g, g_Config.ptr()) == 2 ? NetHandicap_GetWeaponLevel(g)
                                                                   : Config_GetByte329(g, g_Config.ptr());
      s32 option = 0;
      const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
      if (aircraft >= kOptionAircraftFirst && aircraft <= kOptionAircraftLast) {
        // The part fitted in group 3 (row 35 + item of the parts table), none for a byte outside
        // the group's items.
        const s32 value = fitted_part(Config_GetAircraftOption(g, g_Config.ptr(), aircraft, kOptionGroup));
        if (value != 0) option = value + kOptionBase;
      }
      const ObjectP missile =
          Wpn_SpawnProjectile(g, o, static_cast<s8>(weapon), static_cast<s8>(level), static_cast<s8>(option), 0);
      if (missile) {
        b->weapon_handles[h] = Obj_ToHandle(g, g_ObjectTable.ptr(), missile);
        missile->pos = o->pos;
        timer = -1;
      }
    } else if (timer > 0) {
      timer = static_cast<s16>(timer - step);
      if (timer < 1) timer = 0;
    }
    b->weapon_obj_state[h] = timer;
    if (timer <= 3) {
      g_GunShotState->rack_marker_a[h] = -1;
      g_GunShotState->rack_marker_c[h] = 255;
    }
    if (timer == -1) {
      // A loaded rack's projectile hangs at its mount; without the locator it keeps its place.
      const ObjectP missile = Obj_FromHandle(g, g_ObjectTable.ptr(), b->weapon_handles[h]);
      if (missile) {
        Vec4 mount;
        if (locator_point(g, o, b->mount_locators[h], &mount)) missile->pos = mount;
        missile->rot2 = b->attitude;
      }
    }
  }
}
