// The player's weapons: the cannon's shots, twin muzzles, rounds and clicks, its flash; the
// launch from loaded racks with the locked targets, the rounds and rack timers; the reload
// tick, its step and the racks' placement at their mounts.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/player_combat.h"
#include "game/replay/replay.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kWeaponFiringPlayer = 0x09300000;
constexpr u32 kRacks = 0x09310000;  // rack projectiles 0x200 apart
constexpr u32 kTargets = 0x09320000;
constexpr u32 kFlash = 0x09330000;
constexpr u32 kSpawned = 0x09340000;
constexpr u32 kFiringRows = 0x09350000;  // the weapon rows: standard, special
constexpr u32 kGunRows = 0x09360000;
constexpr u32 kCopy = 0x09370000;  // a copy of the flight block

struct Launch {
  u32 projectile, target;
  u8 salvo;
  f32 speed;
  Vec4 velocity;
};

class Firing : public GameTest {
 protected:
  void SetUp() override {
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return ObjectP(h > 0xFFF ? h : 0); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    // A locator's world translation is (index, 1, 2); negative indices are missing.
    m.fake(Model_LocatorWorldByIndex, [](Game, ObjectP, s32 i, Ptr<Mtx> mtx) {
      if (i < 0) return -1;
      mtx->m[3][0] = static_cast<f32>(i);
      mtx->m[3][1] = 1.0f;
      mtx->m[3][2] = 2.0f;
      mtx->m[3][3] = 1.0f;
      return 0;
    });
    shots = &m.fake(Gun_FirePlayer, [this](Game, ObjectP t, Vec4P muzzle, Vec4P d, Vec4P n, s32, u32, f32, f32) {
      muzzles.push_back(*muzzle);
      shot_targets.push_back(t.addr());
      displacement = *d;
      nose = *n;
    });
    m.fake(Obj_SpawnClass, [](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) { return ObjectP(kFlash); });
    params = &m.fake(Model_SetParamB);
    flashes = &m.fake(Hud_StartFireFlash);
    m.fake(Replay_RecordEvent);
    sounds = &m.fake(Replay_PlaySound);
    rand = &m.fake(Rand_Range);
    m.fake(Wpn_Launch, [this](Game, ObjectP, ObjectP p, LaunchRecordP r) {
      launches.push_back({p.addr(), r->target.addr(), r->salvo_index, r->speed, r->velocity});
    });
    spawns = &m.fake(Wpn_SpawnProjectile, [](Game, ObjectP, s8, s8, s8, u8) { return ObjectP(kSpawned); });
    m.fake(NetHandicap_GetWeaponLevel, [](Game) { return 7; });

    *g_ft_delta_60HzTicks = 2.0f;
    *g_ft_deltaRounded = 2.0f;
    Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
    o->pos = Vec4{100, 200, 300, 1};
    *g_PlayerGunRows = kGunRows;
    r->gun_type = 1;
    b->effect_locators[0] = 4;
    b->effect_locators[1] = 5;
    b->gun_muzzle = Vec4{1, 2, 3, 0};
    b->gun_rounds = 100;
    b->airspeed = 3.0f;
    for (auto c : {k_GunMotionWeight, k_GunFlashScale, k_GunFlashScaleCockpit, k_ReloadStepScale}) m.plant(c, 1.0f);
    // The nose points along -z, the player matrix's third row negated.
    m.plant(k_GunNoseScale, -1.0f);
    m.plant(k_DropMaxBank, 0.5f);
    m.plant(k_DropMaxPitch, 0.5f);
    m.plant(k_GunMount7Dx, 10.0f);
    m.plant(k_GunMount7Dy, 20.0f);
    m.plant(k_GunSecondBarrelDz, 30.0f);

    // Two standard racks (capacity 2, reload 100), one special rack (capacity 1, reload 50).
    g_PlayerSlotRecords[0]->rack_count = 2;
    g_PlayerSlotRecords[0]->lock_capacity = 2;
    g_PlayerSlotRecords[0]->reload_time = 100;
    g_PlayerSlotRecords[1]->rack_count = 1;
    g_PlayerSlotRecords[1]->lock_capacity = 1;
    g_PlayerSlotRecords[1]->reload_time = 50;
    b->weapon_rows[0] = kFiringRows;
    b->weapon_rows[1] = kFiringRows + sizeof(WpnPrmRow);
    standard()->weapon_class = 1;
    standard()->launch_sound = -1;
    special()->weapon_class = 1;
    special()->rack_count = 1;
    special()->launch_sound = -1;
    for (s32 i = 0; i < 3; ++i) {
      b->weapon_obj_state[i] = -1;
      b->weapon_handles[i] = kRacks + 0x200 * static_cast<u32>(i);
    }
    b->weapon_ammo[0] = 8;
    b->weapon_ammo[1] = 4;
    w->weapon_select = kSelectStandard;
  }
  WpnPrmP standard() { return WpnPrmP(kFiringRows); }
  WpnPrmP special() { return WpnPrmP(kFiringRows + sizeof(WpnPrmRow)); }
  Ptr<u8> gun_row() { return Ptr<u8>(kGunRows + 8); }
  void fire_gun(s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) {
      b->action_flags |= ACT_GUN;
      Aircraft_FireGun(m.game(), o, b, r);
    }
  }
  void launch() {
    b->action_flags |= ACT_LAUNCH;
    Aircraft_FireWeapon(m.game(), o, b, r);
  }
  void lock(s32 slot, u32 target) {
    b->lock_handles[slot] = target;
    b->state_flags |= pls_slot_locked(slot);
  }

  ObjectP o{kWeaponFiringPlayer};
  PlayerWorkP w = player_work(ObjectP(kWeaponFiringPlayer));
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
  FakeCalls<ObjectP, Vec4P, Vec4P, Vec4P, s32, u32, f32, f32>* shots = nullptr;
  FakeCalls<ObjectP, f32>* params = nullptr;
  FakeCalls<s32>* flashes = nullptr;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* sounds = nullptr;
  FakeCalls<s32, s32>* rand = nullptr;
  FakeCalls<ObjectP, s8, s8, s8, u8>* spawns = nullptr;
  std::vector<Vec4> muzzles;
  std::vector<u32> shot_targets;
  Vec4 displacement{};
  Vec4 nose{};
  std::vector<Launch> launches;
};

void weapon_firing_expect_vec(const Vec4& a, const Vec4& b) {
  EXPECT_FLOAT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(a.y, b.y);
  EXPECT_FLOAT_EQ(a.z, b.z);
  EXPECT_FLOAT_EQ(a.w, b.w);
}

std::vector<s32> flash_elements(const FakeCalls<s32>& f) {
  std::vector<s32> v;
  for (const auto& c : f.calls) v.push_back(std::get<0>(c));
  return v;
}

TEST_F(Firing, GunShotAimsAndCoolsDown) {
  o->rot = Vec4{0, 0, 0, 0};  // no displacement: the aim is the nose
  b->target_handle = kTargets;
  fire_gun();
  ASSERT_EQ(shots->count(), 1u);
  EXPECT_EQ(shot_targets[0], kTargets);
  EXPECT_EQ(g_GunShotState->shot, kGunShotFired);
  EXPECT_EQ(b->sound_events, PLE_GUN_SHOT);
  EXPECT_EQ(b->action_flags & ACT_GUN, 0);
  weapon_firing_expect_vec(*g_PlayerAimVector, Vec4{0, 0, -1, 0});
  weapon_firing_expect_vec(displacement, Vec4{0, 0, -6, 0});  // aim * speed * frame delta
  weapon_firing_expect_vec(nose, Vec4{0, 0, -1, 0});
  EXPECT_EQ(b->gun_cooldown, 5);
  fire_gun(4);
  EXPECT_EQ(shots->count(), 1u);
  fire_gun();
  EXPECT_EQ(shots->count(), 2u);
  // A fast gun cools down in 3; level 1 never uses rounds.
  gun_row()[0] = 1;
  fire_gun(5);
  EXPECT_EQ(shots->count(), 3u);
  fire_gun(3);
  EXPECT_EQ(shots->count(), 4u);
  EXPECT_EQ(b->gun_rounds, 100);
  // The reticle's arrival becomes the aim blend; the HUD's bit is taken every frame.
  b->ability_flags = PLA_RETICLE_ON_TARGET | PLA_RETICLE_DRAWN | PLA_AUTO_GUN;
  b->gun_cooldown = 0;
  Aircraft_FireGun(m.game(), o, b, r);  // triggered by the fitted part with the reticle drawn
  EXPECT_EQ(shots->count(), 5u);
  EXPECT_EQ(std::get<6>((*shots)[4]), 1.0f);
  EXPECT_EQ(b->ability_flags, PLA_AUTO_GUN);
  // The last displacement bends the aim by its weight (1 here): halfway between it and the nose.
  o->rot = Vec4{3, 0, 0, 0};
  b->gun_cooldown = 0;
  fire_gun();
  const f32 half = std::sqrt(0.5f);
  weapon_firing_expect_vec(*g_PlayerAimVector, Vec4{half, 0, -half, 0});
}

TEST_F(Firing, TwinGunAlternatesAndASingleGunKeepsTheFirstMuzzle) {
  gun_row()[0] = 1;
  gun_row()[3] = 2;
  fire_gun(7);
  ASSERT_EQ(muzzles.size(), 3u);
  EXPECT_EQ(muzzles[0].x, 4.0f);
  EXPECT_EQ(muzzles[1].x, 5.0f);
  EXPECT_EQ(muzzles[2].x, 4.0f);
  gun_row()[3] = 1;
  fire_gun(8);
  ASSERT_EQ(muzzles.size(), 5u);
  EXPECT_EQ(muzzles[3].x, 4.0f);
  EXPECT_EQ(muzzles[4].x, 4.0f);
  // Without the locator the muzzle is the player position plus the turned muzzle offset.
  b->effect_locators[0] = -1;
  b->gun_cooldown = 0;
  fire_gun();
  ASSERT_EQ(muzzles.size(), 6u);
  weapon_firing_expect_vec(muzzles[5], Vec4{101, 202, 303, 1});
}

TEST_F(Firing, MuzzleFlash) {
  const ObjectP fx(kFlash);
  g_Config->view_mode = 1;
  fire_gun();
  weapon_firing_expect_vec(fx->pos, Vec4{4, 1, 2, 1});
  // The cockpit view: at the muzzle offset from the player, the second barrel of mount 7 shifted.
  g_Config->view_mode = 0;
  r->gun_mount = 7;
  r->gun_muzzle_x = 1;
  r->gun_muzzle_y = 2;
  r->gun_muzzle_z = 3;
  gun_row()[3] = 2;
  *g_TwinBarrelToggle = 0;
  b->gun_cooldown = 0;
  fire_gun();  // the toggle advances to 1: the second barrel
  weapon_firing_expect_vec(fx->pos, Vec4{111, 222, 333, 1});
  b->gun_cooldown = 0;
  fire_gun();
  weapon_firing_expect_vec(fx->pos, Vec4{101, 202, 303, 1});
  ASSERT_EQ(params->count(), 3u);
  // None while the target button is held long in the cockpit view.
  fx->pos = Vec4{};
  b->gun_cooldown = 0;
  b->action_flags = ACT_TARGET_HELD;
  fire_gun();
  EXPECT_EQ(params->count(), 3u);
  weapon_firing_expect_vec(fx->pos, Vec4{});
}

TEST_F(Firing, LimitedGunRunsOutAndClicksEveryTenFrames) {
  g_Config->difficulty = 2;
  b->gun_rounds = 1;
  fire_gun();
  EXPECT_EQ(b->gun_rounds, 0);
  EXPECT_EQ(b->sound_events, PLE_REFUSED);  // the last shot's event becomes the click
  EXPECT_EQ(shots->count(), 1u);
  EXPECT_EQ(flash_elements(*flashes), (std::vector<s32>{kFlashGun}));
  // The shot's cooldown of 5 runs out, then a click every 10 frames while held.
  fire_gun(4);
  EXPECT_EQ(flashes->count(), 1u);
  fire_gun();
  EXPECT_EQ(flashes->count(), 2u);
  EXPECT_EQ(b->sound_events & PLE_REFUSED, PLE_REFUSED);
  fire_gun(9);
  EXPECT_EQ(flashes->count(), 2u);
  fire_gun();
  EXPECT_EQ(flash_elements(*flashes), (std::vector<s32>{kFlashGun, kFlashGun, kFlashGun}));
  EXPECT_EQ(shots->count(), 1u);
  // Released: the cooldown is dropped, so the next press clicks at once.
  Aircraft_FireGun(m.game(), o, b, r);
  EXPECT_EQ(b->gun_cooldown, 0);
  fire_gun();
  EXPECT_EQ(flashes->count(), 4u);
}

TEST_F(Firing, LaunchWithLockedTargetsAndWithout) {
  m.plant(k_DropMaxPitch, 0.5f);
  lock(0, kTargets);
  lock(2, kTargets + 0x200);
  launch();
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].projectile, kRacks);
  EXPECT_EQ(launches[0].target, kTargets);
  EXPECT_EQ(launches[0].salvo, 0);
  EXPECT_EQ(launches[0].speed, 3.0f);
  weapon_firing_expect_vec(launches[0].velocity, Vec4{0, 0, -3, 0});
  EXPECT_EQ(launches[1].projectile, kRacks + 0x200);
  EXPECT_EQ(launches[1].target, kTargets + 0x200);
  EXPECT_EQ(b->weapon_ammo[0], 6);
  EXPECT_EQ(b->weapon_obj_state[0], 100);
  EXPECT_EQ(b->weapon_handles[0], kRacks & kHandleClearMask);
  EXPECT_EQ(b->last_missile_handle, kRacks + 0x200);
  EXPECT_EQ(g_GunShotState->rack_handles[1], kRacks + 0x200);
  EXPECT_EQ(g_GunShotState->rack_marker_a[1], -1);
  EXPECT_EQ(b->rack_cursor[0], 0);
  EXPECT_EQ(b->action_flags, 0);
  // No lock: one projectile without a target, from the next loaded rack.
  launches.clear();
  b->state_flags = 0;
  b->weapon_obj_state[1] = -1;
  b->weapon_handles[1] = kRacks + 0x200;
  launch();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].projectile, kRacks + 0x200);
  EXPECT_EQ(launches[0].target, 0u);
  EXPECT_EQ(b->rack_cursor[0], 1);
}

TEST_F(Firing, RoundsAndRackTimers) {
  // Two racks and three rounds: the first launch's rack reloads, the second's stays empty.
  b->weapon_ammo[0] = 3;
  launch();
  EXPECT_EQ(b->weapon_obj_state[0], 100);
  launch();
  EXPECT_EQ(b->weapon_ammo[0], 1);
  EXPECT_EQ(b->weapon_obj_state[1], -2);
  // Unlimited rounds never drop.
  b->weapon_ammo[0] = 127;
  b->weapon_obj_state[0] = -1;
  b->weapon_handles[0] = kRacks;
  launch();
  EXPECT_EQ(b->weapon_ammo[0], 127);
  EXPECT_EQ(b->weapon_obj_state[0], 100);
  // The last round: flash 42; then a press with none left and empty racks launches nothing.
  launches.clear();
  b->weapon_ammo[0] = 1;
  b->weapon_obj_state[1] = -1;
  b->weapon_handles[1] = kRacks + 0x200;
  launch();
  EXPECT_EQ(flash_elements(*flashes), (std::vector<s32>{kFlashStandard}));
  EXPECT_EQ(b->weapon_obj_state[1], -2);
  launch();
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(b->sound_events, PLE_REFUSED);
  EXPECT_EQ(flash_elements(*flashes), (std::vector<s32>{kFlashStandard, kFlashStandard}));
}

TEST_F(Firing, SpecialWeaponLaunchAndRefusals) {
  w->weapon_select = kSelectSpecial;
  special()->launch_sound = 1;
  m.poke<s32>(g_LaunchSoundIds[1].addr(), 0x30000042);
  m.poke<s8>(g_LaunchSoundVariants[2].addr(), 9);
  g_Config->view_mode = 5;  // beyond the table: the last variant
  launch();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].projectile, kRacks + 0x400);  // after the two standard racks
  EXPECT_EQ(launches[0].salvo, 2);
  EXPECT_EQ(b->weapon_ammo[1], 3);
  EXPECT_EQ(b->weapon_obj_state[2], 50);
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<0>((*sounds)[0]), 0x30000042u);
  EXPECT_EQ(std::get<4>((*sounds)[0]), 9);
  // An air unit's projectile draws one discarded random value.
  EXPECT_EQ(rand->count(), 0u);
  // Flagged unavailable: 0x80, nothing launched.
  b->weapon_obj_state[2] = -1;
  b->weapon_handles[2] = kRacks + 0x400;
  b->state_flags = PLS_SPECIAL_UNAVAILABLE;
  launch();
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(b->action_flags, ACT_SPECIAL_REFUSED);
  // A dropped weapon is refused in a steep attitude.
  b->state_flags = 0;
  special()->weapon_class = 10;
  o->rot2.z = -0.75f;
  launch();
  EXPECT_EQ(launches.size(), 1u);
  o->rot2.z = 0.25f;
  launch();
  EXPECT_EQ(launches.size(), 2u);
}

// The weapon data's sound index past the 13 ids (or below them, -1 aside) plays nothing: not the
// words beside the table as sound ids.
TEST_F(Firing, ALaunchSoundIndexOutsideTheTablePlaysNothing) {
  w->weapon_select = kSelectSpecial;
  m.poke<s32>(g_LaunchSoundIds.addr + 4 * kLaunchSoundCount, 0x30000077);
  m.poke<s32>(g_LaunchSoundIds.addr - 8, 0x30000078);
  for (const s8 index : {s8{13}, s8{-2}, s8{127}}) {
    special()->launch_sound = index;
    b->weapon_obj_state[2] = -1;
    b->weapon_handles[2] = kRacks + 0x400;
    launch();
  }
  EXPECT_EQ(launches.size(), 3u);
  EXPECT_EQ(sounds->count(), 0u);
}

TEST_F(Firing, RackCountsBeyondTheBlockAreSkipped) {
  g_PlayerSlotRecords[0]->rack_count = 6;
  special()->rack_count = 3;
  w->weapon_select = kSelectSpecial;
  for (s32 i = 0; i < 6; ++i) {
    b->weapon_obj_state[i] = -1;
    b->weapon_handles[i] = kRacks + 0x200 * static_cast<u32>(i);
  }
  const PlayerAircraft before = *b;
  launch();
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(b->rack_cursor[1], 0);
  EXPECT_EQ(b->last_missile_handle, before.last_missile_handle);
  // The reload stops at six racks.
  Aircraft_ReloadRacks(m.game(), o, b, r);
  EXPECT_EQ(b->mission_table, before.mission_table);
}

TEST_F(Firing, ReloadCountsDownByTheRoundedDeltaAndHangsNewProjectiles) {
  const AircraftP copy(kCopy);
  *copy = *b;
  copy->weapon_obj_state[0] = 10;
  copy->weapon_obj_state[1] = 0;
  copy->weapon_obj_state[2] = -2;
  copy->mount_locators[1] = 7;
  copy->attitude = Vec4{0.5f, 0.25f, 0, 0};
  r->gun_weapon_row = -3;
  *g_ft_deltaRounded = 4.0f;  // two 30 Hz steps in one call
  Aircraft_ReloadRacks(m.game(), o, copy, r);
  EXPECT_EQ(copy->weapon_obj_state[0], 6);
  EXPECT_EQ(copy->weapon_obj_state[1], -1);
  EXPECT_EQ(copy->weapon_obj_state[2], -2);
  EXPECT_EQ(copy->weapon_handles[1], kSpawned);
  ASSERT_EQ(spawns->count(), 1u);
  EXPECT_EQ(std::get<1>((*spawns)[0]), 3);  // |gun_weapon_row|
  const ObjectP hung(kSpawned);
  weapon_firing_expect_vec(hung->pos, Vec4{7, 1, 2, 1});
  weapon_firing_expect_vec(hung->rot2, copy->attitude);
  EXPECT_EQ(g_GunShotState->rack_marker_c[1], 255);
  EXPECT_EQ(g_GunShotState->rack_marker_c[0], 0);
  // The flight block the call was given is the one changed.
  EXPECT_EQ(b->weapon_obj_state[0], -1);
  // A countdown below 1 ends at 0; the special rack reloads the selected slot's weapon at the
  // match's level; a rack without its locator keeps the place it was spawned at.
  copy->weapon_obj_state[0] = 3;
  copy->weapon_obj_state[2] = 0;
  copy->mount_locators[2] = -1;
  g_Config->play_mode = 2;
  m.fake(Wpn_SlotWeaponRow, [](Game, s32, s32) { return 12; });
  Aircraft_ReloadRacks(m.game(), o, copy, r);
  EXPECT_EQ(copy->weapon_obj_state[0], 0);
  ASSERT_EQ(spawns->count(), 2u);
  EXPECT_EQ(std::get<1>((*spawns)[1]), 12);
  EXPECT_EQ(std::get<2>((*spawns)[1]), 7);
  weapon_firing_expect_vec(hung->pos, o->pos);
}

// Aircraft 24 to 30 hang their rack projectiles with the part fitted in group 3: the parts
// table's row 35 + item. A saved option byte outside the group's twelve items fits nothing.
TEST_F(Firing, RackProjectilesTakeThePartOfGroup3) {
  g_Config->aircraft = 26;
  const struct {
    s8 option;
    s8 part;
  } cases[] = {{1, 36}, {12, 47}, {0, 0}, {13, 0}, {92, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.option));
    g_Config->aircraft_options[2][3] = static_cast<u8>(c.option);
    b->weapon_obj_state[0] = 0;
    spawns->calls.clear();
    Aircraft_ReloadRacks(m.game(), o, b, r);
    ASSERT_EQ(spawns->count(), 1u);
    EXPECT_EQ(std::get<3>((*spawns)[0]), c.part);
  }
}

TEST_F(Firing, SelectedWeaponIndex) {
  EXPECT_EQ(Player_SelectedWeaponIndex(m.game()), 255);
  *g_PlayerTransform = o;
  EXPECT_EQ(Player_SelectedWeaponIndex(m.game()), 0);
  w->weapon_select = kSelectSpecial;
  EXPECT_EQ(Player_SelectedWeaponIndex(m.game()), 1);
}

using FiringRegistration = GameTest;

TEST_F(FiringRegistration, FunctionsAndData) {
  expect_functions_at({FUNCTION_AT(Aircraft_FireGun), FUNCTION_AT(Aircraft_FireWeapon),
                       FUNCTION_AT(Aircraft_ReloadRacks), FUNCTION_AT(Player_SelectedWeaponIndex),
                       FUNCTION_AT(Aircraft_InitLaunchRecord)});
  expect_data_at({{0x08a82ee0, "g_GunShotState", 176},
                  {0x08a8be78, "g_TwinBarrelToggle", 1},
                  {0x08a53980, "g_LaunchSoundIds", 52},
                  {0x08a438b0, "g_LaunchSoundVariants", 3}});
}

}  // namespace
