// The reset of the player's aircraft: its placement and per-flight values, the level scaling
// of its hit points, the work area, the model with its attached objects, the weapon pods and
// the weapon mount locators.
#include <cstddef>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay.h"
#include "game/weapons/weapons.h"

namespace {

constexpr u32 kPlayerResetNameBytes = 32;
// Player_InitWork passes this as the fill length, so a PlayerWork field beyond it depends on the
// explicit assignments that follow the fill.
constexpr u32 kClearedWorkBytes = 52;
constexpr s32 kClassAttached = 74;
constexpr s32 kClassCockpit = 76;
constexpr s32 kClassPod = 67;
constexpr s32 kAircraftNameLabel = 762;
constexpr u32 kResetObjectFlags = 0x00106000;

// Player_SpawnPods and Aircraft_UpdateMounts both ask this, so the weapon rows that get pods are
// the same rows whose pods are moved along.
bool has_pods(s32 special) { return special == 15 || special == 16 || special == 27; }

// Fills a weapon slot record from its WPN_PRM row, in the game's field order.
void fill_slot(Ptr<PlayerSlotRecord> rec, Ptr<const u8> w, u32 ability, bool standard) {
  const u8 racks = w[30];
  // Ability bit 0x20 replaces the row's rack count and reload time with 4 and 180, for the
  // standard slot alone; the special slot keeps its row values.
  rec->rack_count = standard && (ability & 0x20) ? 4 : racks;
  rec->reload_time = standard && (ability & 0x20) ? 180 : w.load<s16>(38);
  rec.store<u8>(0, w[24]);
  // Ability bit 0x40 allows one lock per rack. A standard row with 2 racks gets 2 locks, or 4 when
  // bit 0x20 is set too, which is why rack_count has to be written first.
  rec->lock_capacity = (ability & 0x40) ? (standard ? rec->rack_count : racks) : w[31];
  rec->lock_range = rec->lock_range + static_cast<f32>(w.load<u16>(36)) * k_SlotLockRangePerUnit;
}

// The meaning of user_word depends on the class: a small number for the attached objects, but the
// address of a PodUserWords record for the pods.
ObjectP spawn_attached(Game g, ObjectP o, s32 class_id, u32 user_word) {
  return Obj_SpawnClass(g, class_id, 0, Ptr<Vec4>(), Ptr<Vec4>(), o, user_word);
}

}  // namespace

// A non-zero placement is the address of a PlayerPlacement record to start from; zero means a
// return to the stored respawn point. Aircraft_Load is called in the respawn branch alone, so with
// a placement the live row and weapon rows must already be filled in, as the shared part below
// reads them.
GAME_BODY(Player_ResetState, void, ObjectP o, AircraftP b, u32 placement) {
  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  if (placement != 0) {
    const Ptr<PlayerPlacement> p(placement);
    o->pos = p->position;
    o->rot2.x = p->rot[0];
    o->rot2.y = p->rot[1];
    o->rot2.z = p->rot[2];
    o.store<u32>(76, p->word76);
    // Built before Camera_SetMode is called, so the matrix already matches the new rotation by
    // then. The shared part builds it again for both branches.
    Mtx_FromPosRot(g, g_PlayerMatrix.ptr(), o.at(&GameObject::rot2), Vec4P(0));
    b->state_flags = 0;
    if (mode == 2 || mode == 4) b->state_flags |= PLS_ON_GROUND;
    Camera_SetMode(g, Config_GetByte7052(g, g_Config.ptr()), 0);
  } else {
    o->pos = b->respawn_pos;
    o->rot2 = b->respawn_rot;
    b->state_flags = 0;
    // Zeroed ahead of Aircraft_Load, so the ability tests further down see no bits left over from
    // the previous flight.
    b->ability_flags = 0;
    b->sound_events = 0;
    b->prev_input_mask = 0;
    Aircraft_Load(g, *g_PlayerTransform, b, Config_CurrentAircraft(g, g_Config.ptr()));
    b->pitch_input = b->roll_input = b->yaw_input = 0.0f;
    b->pitch_vel = b->yaw_vel = b->roll_vel = 0.0f;
    b->aoa = b->sideslip = b->sink_step = b->stall_margin_ramp = b->authority = 0.0f;
    b->pitch_step = b->yaw_step = b->roll_step = b->_316 = 0.0f;
    o->frame_flags &= ~kResetObjectFlags;
  }

  b->last_attacker_slot = -1;
  Mtx_FromPosRot(g, g_PlayerMatrix.ptr(), o.at(&GameObject::rot2), Vec4P(0));
  const MtxP mtx = g_PlayerMatrix.ptr();
  // Row 2 of the rotation matrix is copied unscaled, so this is a direction; the magnitude is kept
  // apart in airspeed, which is set below.
  b->velocity = Vec4{mtx->m[2][0], mtx->m[2][1], mtx->m[2][2], mtx->m[2][3]};

  const PlRowP row = b.at(&PlayerAircraft::live_row);
  // This is the unscaled value from the row. Player_ScaleDurability works on it at the end, so the
  // copy has to come first, and so does the missile count below.
  o->hit_points = row->durability;
  b->weapon_ammo[0] = row->missile_ammo;
  const u32 equipped = static_cast<u32>(static_cast<s32>(Config_GetByte333(g, g_Config.ptr())));
  // Weapon slots lie 8 bytes apart in the row, so equipped slot 2 reads its rounds 16 bytes after
  // those of slot 0.
  b->weapon_ammo[1] = row.load<u8>(offsetof(PlParamRow, slots) + 8 * equipped + offsetof(PlWeaponSlot, rounds));
  b->gun_rounds = row->gun_rounds;
  b->spawn_state = row->spawn_state;

  // Modes 2 and 4 begin at rest. Mode 2 also replaces the height set above with the aircraft's
  // ground clearance, while mode 4 keeps the height it was given.
  if (mode == 2 || mode == 4) {
    b->airspeed = 0.0f;
    if (mode == 2) o->pos.y = row->ground_clearance;
  } else {
    b->airspeed = Aircraft_SettleSpeed(g, o, row);
  }

  const s8 gun = row->gun_weapon_row;
  // The row number may be stored negative and its magnitude is what counts: -5 and 5 both give
  // weapon row 5.
  b->std_weapon_row = static_cast<u8>(gun < 0 ? -gun : gun);
  b->special_weapon_row = static_cast<u8>(
      Wpn_SlotWeaponRow(g, Config_CurrentAircraft(g, g_Config.ptr()), Config_GetByte333(g, g_Config.ptr())));
  b->rack_cursor[0] = 0;
  b->rack_cursor[1] = 0;
  if (!(b->ability_flags & 0x4000)) b->target_range = 4096;

  const u32 ability = b->ability_flags;
  const Ptr<PlayerSlotRecord> rec0 = g_PlayerSlotRecords[0];
  const Ptr<PlayerSlotRecord> rec1 = g_PlayerSlotRecords[1];
  fill_slot(rec0, Ptr<const u8>(b->weapon_rows[0]), ability, true);
  const Ptr<const u8> special(b->weapon_rows[1]);
  fill_slot(rec1, special, ability, false);
  // The addition must precede the doubling below. With both abilities a reload of 300 becomes 450
  // and then 900; in the other order it would be 750.
  if (special[28] == 7 && (ability & 0x40000)) rec1->reload_time = static_cast<s16>(rec1->reload_time + 150);
  if (ability & 0x1000) rec1->reload_time = static_cast<s16>(rec1->reload_time * 2);

  Mission_GetAreaRect(g, b.at(&PlayerAircraft::area_inner).as<AreaRect>());
  Mission_GetAreaRectOuter(g, b.at(&PlayerAircraft::area_outer).as<AreaRect>());

  if (Config_GetWord338(g, g_Config.ptr()) & 0x8) {
    row->missile_ammo = static_cast<u8>(row->missile_ammo >> 1);
    b->weapon_ammo[1] = static_cast<u8>(b->weapon_ammo[1] >> 1);
  }

  // Weapons still alive from before are put into state 2, and their handles are cut to the low 12
  // bits, so 0x5003 becomes 0x003. The object state is cleared for all six entries, whether or not
  // a weapon was found.
  for (u32 i = 0; i < 6; ++i) {
    const ObjectP weapon = Obj_FromHandle(g, g_ObjectTable.ptr(), b->weapon_handles[i]);
    if (weapon) {
      Obj_SetState(g, weapon, 2);
      b->weapon_handles[i] &= 0xFFF;
    }
    b->weapon_obj_state[i] = 0;
  }

  // Level scaling comes before the multiplayer handicap, which is therefore handed an aircraft
  // whose hit points and missiles are already scaled.
  Player_ScaleDurability(g, o, b);
  if (Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER) NetHandicap_ApplyToAircraft(g, b);
  // The label number is the base plus the aircraft number, so aircraft 3 uses string 765.
  o.store<u32>(164, MMES_String(g, kAircraftNameLabel + Config_CurrentAircraft(g, g_Config.ptr())));
}

// Scales the current hit points in place, so it must run once per fresh copy from the row; a
// second call would scale the scaled value. Level 1 and unlisted levels leave the hit points
// alone.
GAME_BODY(Player_ScaleDurability, void, ObjectP o, AircraftP b) {
  s16 hp = o->hit_points;
  switch (Config_GetByte329(g, g_Config.ptr())) {
    case 0:
      hp = static_cast<s16>(hp << 1);
      // Half the load plus 50: 60 missiles become 80. A load of 100 or more gives at least 100 and
      // is brought down to 99 below.
      b->weapon_ammo[0] = static_cast<u8>(b->weapon_ammo[0] / 2 + 50);
      break;
    // The division comes first and drops the remainder: 200 hit points give 66 * 2 = 132, not 133.
    case 2: hp = static_cast<s16>(hp / 3 * 2); break;
    case 3: hp = static_cast<s16>(hp / 3); break;
    default: break;
  }
  o->hit_points = hp;
  if (b->weapon_ammo[0] >= 100) b->weapon_ammo[0] = 99;
  // Taken after scaling, so the aircraft starts with its hit points equal to its maximum.
  b->max_hp = hp;
}

GAME_BODY(Player_InitWork, void, PlayerWorkP w, s32 clear_all) {
  // Saved before the fill and put back unless clear_all is set, so that Player_SetupModel can
  // still find the attached objects of the previous flight and need not spawn them again.
  const u32 keep_a = w->attach_handle_a, keep_b = w->attach_handle_b;
  guest_fill(w.as<u8>().addr(), 0, kClearedWorkBytes, sizeof(PlayerWork));
  if (!clear_all) {
    w->attach_handle_a = keep_a;
    w->attach_handle_b = keep_b;
  }
  w->weapon_select = 3;
  for (u32 i = 0; i < 15; ++i) *g_PlayerSfxVoices[i] = -1;
  w->target_frames = -1;
  w->off_cone_frames = -1;
  w->mode_stage = 0;
  w->last_view_mode = static_cast<u8>(Config_GetByte322(g, g_Config.ptr()));
  // Aircraft_UpdateMeter uses this field as the previous speed reading, so its first speed change
  // is measured from 600.
  w->work_timer = 600;
  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  if (mode == 2 || mode == 4)
    w->ground_phase = 0;
  else if (mode == 3 || mode == 5)
    w->ground_phase = 1;
  Player_ResetWarningVoices(g);
}

GAME_BODY(Player_SetupModel, void, ObjectP o, u32 unused, s32 aircraft, s32 colour, u8 spawn) {
  GuestFrame frame(g);
  const Ptr<char> model = frame.alloc<char>(kPlayerResetNameBytes), texture = frame.alloc<char>(kPlayerResetNameBytes),
                  anim = frame.alloc<char>(kPlayerResetNameBytes), blend = frame.alloc<char>(kPlayerResetNameBytes),
                  spare = frame.alloc<char>(kPlayerResetNameBytes);
  libc::sprintf(g, model, k_PlayerModelFormat, aircraft);
  libc::sprintf(g, texture, k_PlayerTextureFormat, aircraft, colour);
  libc::sprintf(g, anim, k_PlayerAnimFormat, aircraft);
  libc::sprintf(g, blend, k_PlayerBlendFormat, aircraft);
  libc::sprintf(g, spare, k_PlayerUnusedFormat, aircraft);
  const PlayerWorkP w = player_work(o);
  w->sound_bank = -1;
  Model_StartAnimByName(g, o, model, texture, anim, 0);
  // The two attached objects, user words 1 and 2.
  const auto attach = [&](u32 user_word, u32& handle) {
    // A failed spawn leaves the handle as it was. The callers below copy the field into a local
    // and back, so the old value is then stored again unchanged.
    const ObjectP a = spawn_attached(g, o, kClassAttached, user_word);
    if (a) handle = Obj_ToHandle(g, g_ObjectTable.ptr(), a);
  };
  if (spawn) {
    spawn_attached(g, o, kClassCockpit, 0);
    u32 h = w->attach_handle_a;
    attach(1, h);
    w->attach_handle_a = h;
    h = w->attach_handle_b;
    attach(2, h);
    w->attach_handle_b = h;
  } else {
    Replay_RecordEvent(g, o, 24, 0, 0);
    Replay_RecordEvent(g, o, 17, 0, 0);
    u32 h = w->attach_handle_a;
    // Without spawn, an object is created only if its handle no longer resolves, which avoids a
    // second copy of one that survived. The cockpit object is not spawned on this path.
    if (!Obj_FromHandle(g, g_ObjectTable.ptr(), h)) attach(1, h);
    w->attach_handle_a = h;
    h = w->attach_handle_b;
    if (!Obj_FromHandle(g, g_ObjectTable.ptr(), h)) attach(2, h);
    w->attach_handle_b = h;
  }
  *g_PlayerBlendTable = Model_GetResByName(g, o, blend);
}

GAME_BODY(Player_ConfigureObject, void, ObjectP o, u32 mask, u32 flags, u32 model_kind, u32 subtype) {
  o->frame_flags |= mask;
  o->replay_kind = 1;
  o.store<u8>(135, 12);
  Obj_SetFlags(g, o, flags);
  Obj_SetModelKind(g, o, model_kind);
  Obj_SetSubtype(g, o, subtype);
}

GAME_BODY(Player_SpawnPods, void, ObjectP o) {
  for (u32 i = 0; i < 2; ++i) {
    // Old pods are put into state 2 before the weapon is checked, so changing to a weapon without
    // pods still retires them.
    const ObjectP pod = Obj_FromHandle(g, g_ObjectTable.ptr(), *g_PlayerPodHandles[i]);
    if (pod) Obj_SetState(g, pod, 2);
  }
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  const s32 special = Wpn_SlotWeaponRow(g, aircraft, Config_GetByte333(g, g_Config.ptr()));
  if (!has_pods(special)) return;
  GuestFrame frame(g);
  // The record lives in this call's guest frame. The pod class has to take its values during the
  // spawn and must not keep the address.
  const Ptr<PodUserWords> words = frame.alloc<PodUserWords>();
  words->gun_row = Wpn_GunWeaponRow(g, aircraft);
  words->special_row = special;
  for (u32 i = 0; i < 2; ++i) {
    const ObjectP pod = spawn_attached(g, o, kClassPod, words.addr());
    if (pod) *g_PlayerPodHandles[i] = Obj_ToHandle(g, g_ObjectTable.ptr(), pod);
  }
}

GAME_BODY(Aircraft_FindMountLocators, void, ObjectP o, AircraftP b, PlRowP r) {
  GuestFrame frame(g);
  const Ptr<char> name = frame.alloc<char>(kPlayerResetNameBytes);
  const s32 n = g_PlayerSlotRecords[0]->rack_count;
  const s32 special = b->special_weapon_row;
  for (s32 i = 0; i < 6; ++i) {
    // The standard mounts come first and the special ones fill the rest, numbered from 0 again.
    // With 2 racks and special row 15, entries 0 and 1 are standard mounts 0 and 1, and entries 2
    // to 5 are mounts 0 to 3 of row 15. rack_count must therefore be set by Player_ResetState
    // beforehand.
    if (i < n) {
      const s8 std_row = static_cast<s8>(b->std_weapon_row);
      libc::sprintf(g, name, k_MountLocatorFormat, std_row < 0 ? -std_row : std_row, i);
    } else if (special == 28) {
      libc::sprintf(g, name, k_SharedMountFormat, 28);
    } else {
      libc::sprintf(g, name, k_MountLocatorFormat, special, i - n);
    }
    b->mount_locators[i] = Model_FindLocator(g, o, name);
  }
  b->effect_locators[0] = Model_FindLocator(g, o, k_EffectLocatorName0);
  b->effect_locators[1] = Model_FindLocator(g, o, k_EffectLocatorName1);
}

GAME_BODY(Aircraft_UpdateMounts, void, ObjectP o) {
  const AircraftP b = g_PlayerAircraft.ptr();
  // The attitude is refreshed from the matrix before the pods copy it below, so they turn with the
  // aircraft in the same call.
  Mtx_DecomposeEuler(g, b.at(&PlayerAircraft::attitude), g_PlayerMatrix.ptr());
  if (!has_pods(b->special_weapon_row)) return;
  GuestFrame frame(g);
  const Ptr<Mtx> m = frame.alloc<Mtx>();
  for (u32 i = 0; i < 2; ++i) {
    const ObjectP pod = Obj_FromHandle(g, g_ObjectTable.ptr(), *g_PlayerPodHandles[i]);
    if (!pod) continue;
    Vec4 p = pod->pos;
    // Entries 2 and 3 are the first two special mounts when the standard slot has two racks. If
    // the locator gives a negative result, the pod keeps its present position but still takes the
    // aircraft's attitude.
    if (Model_LocatorWorldByIndex(g, o, b->mount_locators[2 + i], m) >= 0)
      p = Vec4{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]};
    pod->pos = p;
    pod->rot2 = b->attitude;
  }
}
