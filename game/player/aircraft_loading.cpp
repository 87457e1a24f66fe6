// Loading the aircraft: the live parameter row copied from PL_PARAM.PRM, the fitted parts
// folded into it within the bounds of rows 40 and 41, the part effect codes, the override of
// the special flight modes, the cached weapon rows, and the hit shape built from the row.
#include <cstddef>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/player/aircraft_setup.h"
#include "game/weapons/weapons.h"
#include "runtime/core/alx.h"

namespace {

// The byte size of the header in front of the rows; row numbers count from the first byte after
// it.
constexpr u32 kTableHeader = 4;
constexpr s32 kBoundMaxRow = 40;
constexpr s32 kBoundMinRow = 41;
// This is a table index over all groups, not an option number: group 3 with option 9 gives 3 * 12
// + 9 - 1 = 44.
constexpr u32 kPartWithFlag = 44;  // the part that also sets ability 0x2000
constexpr s32 kFirstPartAircraft = 24;
constexpr s32 kLastPartAircraft = 30;
constexpr s32 kClassModeEscort = 41;
constexpr s16 kEscortSubtype = 3;
constexpr s32 kMissionWithTable = 12;

// The float fields a part adjusts (byte offsets into the row and the part alike).
constexpr u32 k_PartFloatOffsets[] = {0,  8,  12, 16, 20, 24, 28,  36,  40,  44,  48,  52,  56,  60,  64,
                                      68, 72, 80, 84, 88, 92, 104, 108, 112, 116, 120, 124, 128, 132, 136};

// Gives the address of the first row, past the header, or 0 when the lookup finds nothing. Passing
// the 0 through unchanged lets a caller test for a missing table; adding the header to it would
// hide the failure.
u32 table(Game g, Ptr<const char> name) {
  const u32 res = Res_GetByName(g, name);
  return res == 0 ? 0 : res + kTableHeader;
}

// Raises to the minimum first; only a value not below it is lowered to the maximum. The
// comparisons run at the field's own width.
template <typename T>
T bound(T v, T lo, T hi) {
  // If the two bounds cross, a low value still ends at the minimum: 5 with minimum 10 and maximum
  // 3 gives 10. A float that is no number fails both comparisons and comes back unchanged.
  if (v < lo) return lo;
  if (hi < v) return hi;
  return v;
}

// One field at byte offset `at` of the row, folded through `fold` and bounded by rows 41/40.
template <typename T, typename F>
void fold_field(PlRowP row, PlRowP lo, PlRowP hi, u32 at, F fold) {
  // The bounded result is stored at once, so the next part starts from it and not from the
  // unbounded sum. With a maximum of 100, 90 + 20 is stored as 100, and a following part of -10
  // leaves 90.
  row.store<T>(at, bound<T>(fold(row.load<T>(at)), lo.load<T>(at), hi.load<T>(at)));
}

// Applies one part to the live row: most fields are summed, ammunition and rounds are multiplied,
// and the effect codes run last. The effects write flags and ranges outside the row, so rows 40
// and 41 do not bound them.
void fold_part(Game g, ObjectP o, AircraftP b, PlRowP row, TpParamP part, PlRowP hi, PlRowP lo) {
  // Offsets 4, 32, 76, 96 and 100 are absent from the list, so the row keeps its values there
  // whatever the part holds.
  for (u32 at : k_PartFloatOffsets) {
    const f32 add = part.load<f32>(at);
    fold_field<f32>(row, lo, hi, at, [&](f32 v) { return v + add; });
  }
  fold_field<s16>(row, lo, hi, offsetof(PlParamRow, durability),
                  [&](s16 v) { return static_cast<s16>(v + part->durability); });
  // The sum is narrowed to the field's width before it is bounded: 250 + 10 becomes 4, and 4 is
  // what the bounds see.
  fold_field<u8>(row, lo, hi, offsetof(PlParamRow, spawn_state),
                 [&](u8 v) { return static_cast<u8>(v + part->spawn_state); });
  fold_field<f32>(row, lo, hi, offsetof(PlParamRow, lockon_aid_air), [&](f32 v) { return v + part->lockon_aid_air; });
  fold_field<f32>(row, lo, hi, offsetof(PlParamRow, lockon_aid_ground),
                  [&](f32 v) { return v + part->lockon_aid_ground; });
  fold_field<s8>(row, lo, hi, offsetof(PlParamRow, bar_air_to_air),
                 [&](s8 v) { return static_cast<s8>(v + part->bar_air_to_air); });
  fold_field<s8>(row, lo, hi, offsetof(PlParamRow, bar_air_to_ground),
                 [&](s8 v) { return static_cast<s8>(v + part->bar_air_to_ground); });
  // Here the part holds a factor, so 1.0 means no change, where 0 does for the summed fields. The
  // fraction is dropped: 3 rounds at 1.5 give 4.5 and are stored as 4.
  fold_field<u8>(row, lo, hi, offsetof(PlParamRow, missile_ammo), [&](u8 v) {
    return static_cast<u8>(static_cast<u32>(alx_trunc_w_s(static_cast<f32>(v) * part->missile_ammo_factor)));
  });
  fold_field<s32>(row, lo, hi, offsetof(PlParamRow, gun_rounds),
                  [&](s32 v) { return alx_trunc_w_s(static_cast<f32>(v) * part->gun_rounds_factor); });
  for (u32 k = 0; k < kPlWeaponSlots; ++k) {
    const f32 factor = part->rounds_factor[k];
    // Slots lie 8 bytes apart, and the bounds come from the same slot of rows 40 and 41. The part
    // holds five factors, so kPlWeaponSlots must not exceed five.
    fold_field<s8>(row, lo, hi, offsetof(PlParamRow, slots) + 8 * k + offsetof(PlWeaponSlot, rounds),
                   [&](s8 v) { return static_cast<s8>(alx_trunc_w_s(static_cast<f32>(v) * factor)); });
  }
  for (const TpPartEffect& e : {part->effects[0], part->effects[1], part->effects[2]})
    Aircraft_ApplyPartEffect(g, o, b, e.code, e.value);
}

}  // namespace

// Returns 0 as soon as a tested table is missing, without undoing earlier steps: when the gun
// table is absent, the live row is already filled, the parts are folded in and the mode's object
// is spawned.
GAME_BODY(Aircraft_Load, s32, ObjectP o, AircraftP b, s32 aircraft) {
  const u32 rows = table(g, k_PlayerPlParamName);
  if (rows == 0) return 0;
  const s32 id = static_cast<s8>(aircraft);
  // The aircraft flies on its own copy, so parts and overrides leave the shared table alone. That
  // keeps rows 40 and 41 usable as bounds, and a second load starts from the table's values
  // instead of adding the parts twice.
  guest_copy(b.at(&PlayerAircraft::live_row), rows + static_cast<u32>(id) * sizeof(PlParamRow), sizeof(PlParamRow));
  const PlRowP row = b.at(&PlayerAircraft::live_row);
  b->live_row_ptr = row;
  // Parts are chosen by the configured aircraft, not by the `aircraft` argument, so the two must
  // agree for the parts to suit the copied row. This has to come before the free-flight override,
  // whose values would otherwise be changed and bounded by the parts.
  Aircraft_ApplyParts(g, o, b, row);
  // Aircraft 0 gets by default the flag that one of the part effects sets for others.
  if (Config_CurrentAircraft(g, g_Config.ptr()) == 0) o->frame_flags |= 0x2000000;

  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  if (mode == 1) {
    // The escort's creation reads its user word at once: a word holding 1, for the call only.
    GuestFrame frame(g);
    const Ptr<u32> one = frame.alloc<u32>();
    *one = 1;
    Obj_SpawnClass(g, kClassModeEscort, kEscortSubtype, Ptr<Vec4>(), Ptr<Vec4>(), o, one.addr());
  } else if (mode != 0) {
    // Modes other than 0 and 1 replace the row's flight values, and their object gets no user
    // word. Mode 1 keeps the row as the parts left it.
    Aircraft_FreeFlightOverride(g, row);
    Obj_SpawnClass(g, kClassModeEscort, kEscortSubtype, Ptr<Vec4>(), Ptr<Vec4>(), o, 0);
  }

  const u32 guns = table(g, k_PlayerGunPrmName);
  if (guns == 0) return 0;
  *g_PlayerGunRows = guns;
  // A missing mission table stores 0 and does not fail the load. In other missions the field is
  // not written here.
  if (Config_GetMissionId(g, g_Config.ptr()) == kMissionWithTable)
    b->mission_table = table(g, k_PlayerMissionTableName);

  const u32 w = Res_GetByName(g, k_PlayerWpnPrmName) + kTableHeader;
  const s32 special = Wpn_SlotWeaponRow(g, id, Config_GetByte333(g, g_Config.ptr()));
  // The row number may be stored negative, and its size alone selects the row: -5 and 5 both give
  // row 5. The negation runs at int width, so -128 becomes 128 and still fits the unsigned byte.
  const s8 gun = row->gun_weapon_row;
  b->weapon_rows[0] = w + sizeof(WpnPrmRow) * static_cast<u8>(gun < 0 ? -gun : gun);
  if (b->weapon_rows[0] == 0) return 0;
  b->weapon_rows[1] = w + sizeof(WpnPrmRow) * static_cast<u32>(special);
  return b->weapon_rows[1] != 0 ? 1 : 0;
}

// Folds in at most one part per group, from group 0 up. As each fold is bounded before the next,
// the order of the groups can change the result once a limit is reached.
GAME_BODY(Aircraft_ApplyParts, void, ObjectP o, AircraftP b, PlRowP row) {
  const s32 id = Config_CurrentAircraft(g, g_Config.ptr());
  if (id < kFirstPartAircraft || id > kLastPartAircraft) return;
  const u32 tp = table(g, k_PlayerTpParamName);
  const u32 pl = table(g, k_PlayerPlParamName);
  // The bounds are read from the table itself, not from the live row, which is being changed
  // meanwhile.
  const PlRowP hi(pl + kBoundMaxRow * sizeof(PlParamRow));
  const PlRowP lo(pl + kBoundMinRow * sizeof(PlParamRow));
  for (s32 group = 0; group < kPartGroups; ++group) {
    const s32 opt = fitted_part(Config_GetAircraftOption(g, g_Config.ptr(), id, group));
    if (opt == 0) continue;
    // Options count from 1 and rows from 0: group 0 with option 1 is row 0, and group 4 with
    // option 12 is row 59, the last.
    const u32 index = static_cast<u32>(group * kPartsPerGroup + opt - 1);
    fold_part(g, o, b, row, TpParamP(tp + index * sizeof(TpParamRow)), hi, lo);
    if (index == kPartWithFlag) b->ability_flags |= 0x2000;
  }
}

// Only adds flag bits and does not remove one. Codes 9 to 15 map straight to bits 0 to 6, so code
// 12 sets 1 << 3 = 8; codes below 6 or above 25, such as 0 in an empty effect, do nothing.
GAME_BODY(Aircraft_ApplyPartEffect, void, ObjectP o, AircraftP b, s32 code, f32 value) {
  if (code >= 9 && code <= 15) {
    b->ability_flags |= 1u << (code - 9);
    return;
  }
  if (code < 6 || code > 25) return;
  // The image's table picks the body, so the case numbers are not effect codes: code 6 reads entry
  // 0 and code 25 entry 19. Entries for codes 9 to 15 are not reached, as those have already
  // returned.
  switch (jump_case(g, g_PlayerPartEffects, static_cast<u32>(code - 6),
                    {0x0886b734, 0x0886b750, 0x0886b76c, 0x0886b788, 0x0886b7a0, 0x0886b7b8, 0x0886b7d0, 0x0886b7ec,
                     0x0886b820, 0x0886b858, 0x0886b874, 0x0886b88c})) {
    case 0: b->ability_flags |= 0x40000; break;
    case 1: o->frame_flags |= 0x4000000; break;
    case 2: o->frame_flags |= 0x1000000; break;
    case 3: b->ability_flags |= 0x400; break;
    case 4: b->ability_flags |= 0x1000; break;
    case 5: b->ability_flags |= 0x800; break;
    case 6: o->frame_flags |= 0x2000000; break;
    case 7:
      b->ability_flags |= 0x8000;
      // The range is replaced, not summed, so with two such parts the one folded later decides it.
      // The same holds for target_range below.
      Player_SlotRecord(g, 0)->lock_range = value * k_PartLockRangeScale;
      break;
    case 8:
      b->ability_flags |= 0x4000;
      b->target_range = static_cast<s16>(alx_trunc_w_s(value * k_PartTargetRangeScale));
      break;
    case 9: b->ability_flags |= 0x10000; break;
    case 10: b->ability_flags |= 0x20000; break;
    default: break;  // the empty body
  }
}

// Must run once per freshly copied row: the speeds and altitudes are simply assigned, but the
// rates at the end are multiplied, and a second call would make the bank rates four times the
// original instead of twice.
GAME_BODY(Aircraft_FreeFlightOverride, void, PlRowP row) {
  row->alt_best_speed = k_FreeFlightAltBestSpeed;
  row->alt_ceiling = k_FreeFlightAltCeiling;
  row->vmax_at_best_alt = k_FreeFlightVmax;
  row->vmax_at_ceiling = k_FreeFlightVmax;
  row->vmax_sea_level = k_FreeFlightVmax;
  row->vmin_sea_level = k_FreeFlightVmin;
  row->vsettle_sea_level = k_FreeFlightVsettle;
  row->alt_speed_ref = k_FreeFlightAltSpeedRef;
  row->v_at_alt_ref = k_FreeFlightVAtAltRef;
  row->authority_margin = k_FreeFlightAuthority;
  row->authority_ramp = k_FreeFlightAuthorityRamp;
  row->pitch_rate = row->pitch_rate * k_FreeFlightAuthority;
  row->roll_rate = row->roll_rate * k_FreeFlightAuthority;
  row->bank_turn_rate = row->bank_turn_rate * 2.0f;
  row->bank_climb_rate = row->bank_climb_rate * 2.0f;
}

GAME_BODY(Aircraft_BuildHitShape, void, ObjectP o, AircraftP b, PlRowP r) {
  // Takes the pose the object has at this moment, so the object must be placed before the call.
  b->respawn_pos = o->pos;
  b->respawn_rot = o->rot2;
  const f32 a = k_GunMountA, bz = k_GunMountB, c = k_GunMountC, d = k_GunMountD, e = k_GunMountE, f = k_GunMountF,
            gx = k_GunMountG;
  const Vec4 presets[7] = {{a, 0, bz, 0}, {a, c, bz, 0},  {d, e, bz, 0}, {0, e, bz, 0},
                           {f, e, bz, 0}, {gx, c, bz, 0}, {gx, 0, bz, 0}};
  // Probes 2 and 3 take the row's points in swapped order: probe 2 reads point 3, at 36 bytes past
  // hit_point, and probe 3 reads point 2, at 24.
  static constexpr int k_ProbePoints[6] = {0, 1, 3, 2, 4, 5};
  for (int i = 0; i < 6; ++i) {
    const u32 at = offsetof(PlParamRow, hit_point) + 12u * static_cast<u32>(k_ProbePoints[i]);
    b->probes[i] = Vec4{r.load<f32>(at), r.load<f32>(at + 4), r.load<f32>(at + 8), 0.0f};
  }
  const s32 m = static_cast<s8>(r->gun_mount);
  // Mounts 7 and 8 reuse presets 2 and 1; a mount outside 0..8 takes preset 0.
  const s32 preset = m == 8 ? 1 : m == 7 ? 2 : (m >= 0 && m < 7 ? m : 0);
  Vec4 muzzle = presets[preset];
  // The row holds an offset from the preset, so a row with zeros puts the muzzle exactly on the
  // preset. Mount 8, for example, starts from {a, c, bz}.
  muzzle.x += r->gun_muzzle_x;
  muzzle.y += r->gun_muzzle_y;
  muzzle.z += r->gun_muzzle_z;
  b->gun_muzzle = muzzle;
  o.store<Vec4>(112, Vec4{k_PlayerHitBoxX, k_PlayerHitBoxY, k_PlayerHitBoxZ, 0.0f});
}
