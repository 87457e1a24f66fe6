// Loading the aircraft: the live row copied from the table, the fitted parts folded within the
// bounds of rows 40 and 41, the part effect codes, the escort spawn and the override of the
// special flight modes, the weapon rows, and the hit shape.
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/player/aircraft_setup.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"

namespace {

// Guest addresses 0x10000 apart, so the planted tables can't overlap. The largest one used here,
// 42 rows of 392 bytes behind a 4-byte head, ends 16468 bytes after its start.
constexpr u32 kPlParam = 0x09300000;
constexpr u32 kTpParam = 0x09310000;
constexpr u32 kGunPrm = 0x09320000;
constexpr u32 kWpnPrm = 0x09330000;
constexpr u32 kMission12 = 0x09340000;
constexpr u32 kObject = 0x09350000;

// One recorded call of Obj_SpawnClass. The pointee is read while the call runs, because the user
// word may point at storage that does not outlive it.
struct Spawn {
  s32 class_id;
  s16 subtype;
  u32 owner;
  u32 user_word;
  u32 pointee;  // the word the user word points at, read during the call
};

// Plants the parameter tables in guest memory and lets the loader find them by name through a
// faked lookup. A test writes its rows and the config, calls load() and reads the result from the
// live row, the aircraft block and the recorded spawns. The default bounds are wide, so a test
// meets a clamp only where it narrows one.
class AircraftLoading : public GameTest {
 protected:
  void SetUp() override {
    m.poke_str(k_PlayerPlParamName.addr(), "PL_PARAM.PRM");
    m.poke_str(k_PlayerTpParamName.addr(), "TP_PARAM");
    m.poke_str(k_PlayerGunPrmName.addr(), "GUN_PRM.PRM");
    m.poke_str(k_PlayerWpnPrmName.addr(), "WPN_PRM.PRM");
    m.poke_str(k_PlayerMissionTableName.addr(), "M12");
    m.poke_str(k_PlParamName.addr(), "PL_PARAM.PRM");
    // Matches the name text and not its address, so the two names planted as PL_PARAM.PRM reach
    // the same table. The name held in gone, like an unknown one, gives 0, the result for a
    // missing resource.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const std::string n = m.peek_str(name.addr());
      for (auto [known, addr] :
           {std::pair{"PL_PARAM.PRM", kPlParam}, std::pair{"TP_PARAM", kTpParam}, std::pair{"GUN_PRM.PRM", kGunPrm},
            std::pair{"WPN_PRM.PRM", kWpnPrm}, std::pair{"M12", kMission12}})
        if (n == known && !missing(n)) return addr;
      return 0;
    });
    // Records the arguments and returns a null object. A zero user word is not followed; its
    // pointee is stored as 0.
    m.fake(Obj_SpawnClass, [this](Game, s32 c, s16 sub, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) -> ObjectP {
      spawns.push_back({c, sub, owner.addr(), user, user ? m.peek<u32>(user) : 0});
      return ObjectP();
    });
    // Bounds wide open unless a test narrows them: row 40 high, row 41 low.
    for (u32 at = 0; at < 140; at += 4) {
      // Bytes 0 to 139 are filled as floats. The integer bounds are written by field after the
      // loop, so one lying in that range ends up with its integer value and not with float bits.
      hi().store<f32>(at, 1e9f);
      lo().store<f32>(at, -1e9f);
    }
    hi()->durability = 30000;
    lo()->durability = -30000;
    hi()->spawn_state = 255;
    hi()->bar_air_to_air = 127;
    hi()->bar_air_to_ground = 127;
    // 0x80 is -128 when read as a signed byte, the lowest bound such a field can have.
    lo()->bar_air_to_air = 0x80;
    lo()->bar_air_to_ground = 0x80;
    hi()->missile_ammo = 255;
    hi()->gun_rounds = 1 << 30;
    lo()->gun_rounds = -(1 << 30);
    // Five signed bytes, 8 apart from offset 321 to 353, get the full range of s8.
    for (u32 s : {0u, 1u, 2u, 3u, 4u}) {
      hi().store<s8>(321 + 8 * s, 127);
      lo().store<s8>(321 + 8 * s, -128);
    }
    for (u32 i = 0; i < 20; ++i) *g_PlayerPartEffects[i] = 0x0886b88c;  // every code: the empty body
  }
  bool missing(const std::string& n) const { return n == gone; }
  Game g() { return m.game(); }
  // Rows start after a 4-byte head: row 5 stands at 4 + 392 * 5 = 1964.
  PlRowP table_row(s32 n) { return PlRowP(kPlParam + 4 + 392u * static_cast<u32>(n)); }
  PlRowP hi() { return table_row(40); }
  PlRowP lo() { return table_row(41); }
  // Parts are numbered from 0 across all groups, twelve to a group. The last, 59, stands at 4 +
  // 236 * 59 = 13928.
  TpParamP part(u32 n) { return TpParamP(kTpParam + 4 + 236u * n); }
  PlRowP live() { return b.at(&PlayerAircraft::live_row); }
  // The id goes into the config as well as into the call, so the two agree whichever one is read.
  s32 load(s32 aircraft) {
    g_Config->aircraft = static_cast<u8>(aircraft);
    return Aircraft_Load(g(), o, b, aircraft);
  }

  ObjectP o{kObject};
  AircraftP b = g_PlayerAircraft.ptr();
  std::string gone;
  std::vector<Spawn> spawns;
};

TEST_F(AircraftLoading, CopiesTheRowAndPointsAtTheWeaponRows) {
  table_row(5)->thrust = 3.5f;
  table_row(5)->slots[2].weapon_slot = 7;
  g_Config->byte333 = 2;
  // Both gun rows have magnitude 2 and byte333 is 2, so both passes must end at weapon row 2, byte
  // 4 + 44 * 2 = 92 of the table. The 7 in slots[2] puts the second weapon row at byte 312.
  for (s8 gun : {-2, 2}) {
    SCOPED_TRACE(gun);
    table_row(5)->gun_weapon_row = gun;
    EXPECT_EQ(load(5), 1);
    EXPECT_EQ(live()->thrust, 3.5f);
    EXPECT_EQ(b->live_row_ptr, live());
    EXPECT_EQ(*g_PlayerGunRows, kGunPrm + 4);
    EXPECT_EQ(b->weapon_rows[0], kWpnPrm + 4 + 44 * 2);
    EXPECT_EQ(b->weapon_rows[1], kWpnPrm + 4 + 44 * 7);
  }
  EXPECT_EQ(b->mission_table, 0u);
  // The mission table pointer was 0 up to here. With mission 12 it points past the resource's
  // 4-byte head.
  g_Config->mission = 12;
  load(5);
  EXPECT_EQ(b->mission_table, kMission12 + 4);
  EXPECT_TRUE(spawns.empty());
  // Aircraft 0 marks the object.
  EXPECT_EQ(o->frame_flags & 0x2000000, 0u);
  load(0);
  EXPECT_NE(o->frame_flags & 0x2000000, 0u);
}

TEST_F(AircraftLoading, MissingTablesGiveZero) {
  table_row(5)->thrust = 3.5f;
  // Without the row table nothing is copied, so the live thrust keeps its initial 0.
  gone = "PL_PARAM.PRM";
  EXPECT_EQ(load(5), 0);
  EXPECT_EQ(live()->thrust, 0.0f);
  gone = "GUN_PRM.PRM";
  // A marker value: finding it unchanged after the failed load shows that the weapon rows were not
  // written.
  b->weapon_rows[0] = 0x1234;
  EXPECT_EQ(load(5), 0);
  EXPECT_EQ(live()->thrust, 3.5f);  // the row is loaded before the gun table is looked up
  EXPECT_EQ(b->weapon_rows[0], 0x1234u);
}

TEST_F(AircraftLoading, SpecialFlightModesSpawnTheEscort) {
  // The authority factor of 0.5 turns the row's pitch rate of 4 into 2 in modes 2 and 5, and the
  // planted 9 replaces both speed limits. Thrust stays at the row's 3.
  m.plant(k_FreeFlightAuthority, 0.5f);
  m.plant(k_FreeFlightVmax, 9.0f);
  table_row(5)->pitch_rate = 4.0f;
  table_row(5)->thrust = 3.0f;
  g_Config->flight_mode = 1;
  load(5);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].class_id, 41);
  EXPECT_EQ(spawns[0].subtype, 3);
  EXPECT_EQ(spawns[0].owner, kObject);
  // Mode 1 passes a pointer to a word holding 1, while modes 2 and 5 pass a plain 0.
  EXPECT_NE(spawns[0].user_word, 0u);
  EXPECT_EQ(spawns[0].pointee, 1u);
  EXPECT_EQ(live()->pitch_rate, 4.0f);  // no override in mode 1
  for (u8 mode : {2, 5}) {
    // Cleared for each mode, so the size check counts the spawns of one load.
    spawns.clear();
    g_Config->flight_mode = mode;
    load(5);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].class_id, 41);
    EXPECT_EQ(spawns[0].user_word, 0u);
    EXPECT_EQ(live()->pitch_rate, 2.0f);
    EXPECT_EQ(live()->vmax_sea_level, 9.0f);
    EXPECT_EQ(live()->vmax_at_ceiling, 9.0f);
    EXPECT_EQ(live()->thrust, 3.0f);
  }
}

TEST_F(AircraftLoading, PartsFoldOnlyForAircraft24To30) {
  // The ids on both sides of each end of the range. Options are indexed by id - 24, so ids 24 and
  // 30 use entries 0 and 6; option 1 there is part 0, which adds 0.25 to the pitch rate.
  for (s32 id : {23, 24, 30, 31}) {
    SCOPED_TRACE(id);
    table_row(id)->pitch_rate = 1.0f;
    g_Config->aircraft_options[0][0] = 1;  // what ids 24 and 30 find; 23 and 31 have no options
    g_Config->aircraft_options[6][0] = 1;
    part(0)->adjust[14] = 0.25f;
    load(id);
    EXPECT_EQ(live()->pitch_rate, id == 23 || id == 31 ? 1.0f : 1.25f);
  }
}

// The option bytes come with the saved progress: one outside the group's twelve items fits
// nothing, rather than a part of the next group or a row past the table's 60.
TEST_F(AircraftLoading, AnOptionByteOutsideTheGroupsItemsFitsNothing) {
  PlRowP r = table_row(24);
  r->pitch_rate = 1.0f;
  part(12)->adjust[14] = 0.25f;  // group 1, item 1: what option 13 of group 0 would reach
  part(59)->adjust[14] = 0.5f;   // the last row: what option 12 of group 4 reaches
  // 13 and 127 lie above the twelve items, -1 is stored as byte 255, and 0 means no part. With all
  // four the pitch rate stays at the row's 1.
  for (s8 opt : {s8{13}, s8{127}, s8{-1}, s8{0}}) {
    SCOPED_TRACE(static_cast<int>(opt));
    g_Config->aircraft_options[0][0] = static_cast<u8>(opt);
    load(24);
    EXPECT_EQ(live()->pitch_rate, 1.0f);
  }
  g_Config->aircraft_options[0][0] = 0;
  // The highest valid option: 4 * 12 + 12 - 1 = 59, so the last row's 0.5 is added.
  g_Config->aircraft_options[0][4] = 12;
  load(24);
  EXPECT_EQ(live()->pitch_rate, 1.5f);
}

// One part touches each kind of field: floats add and clamp, the spawn state wraps as a byte, and
// the ammo counts are multiplied and truncated.
TEST_F(AircraftLoading, PartFoldsFieldsWithinTheBounds) {
  PlRowP r = table_row(26);
  r->pitch_rate = 1.0f;
  r->roll_rate = 1.0f;
  r->durability = 80;
  r->spawn_state = 250;
  r->missile_ammo = 10;
  r->gun_rounds = 120;
  r->slots[1].rounds = 9;
  r->bar_air_to_air = 5;
  r->lockon_aid_air = 1.0f;
  const TpParamP p = part(1 * 12 + 2 - 1);  // group 1, option 2
  g_Config->aircraft_options[2][1] = 2;
  p->adjust[14] = 0.5f;  // pitch_rate
  p->adjust[25] = 0.5f;  // roll_rate: never folded
  p->durability = 10;    // 90 lies below row 41 (100) and above row 40 (50): raised
  // The bounds are crossed on purpose, so only one can win; the expected 100 shows that the lower
  // one does.
  lo()->durability = 100;
  hi()->durability = 50;
  p->spawn_state = 10;  // byte arithmetic wraps to 4
  p->missile_ammo_factor = 1.5f;
  p->gun_rounds_factor = -1.25f;  // -150, truncated toward zero
  p->rounds_factor[1] = 2.9f;     // 26.1 -> 26
  p->bar_air_to_air = -3;
  p->lockon_aid_air = 5.0f;
  // 1 + 5 = 6 exceeds this bound, so the live value becomes 4.
  hi()->lockon_aid_air = 4.0f;
  load(26);
  EXPECT_EQ(live()->pitch_rate, 1.5f);
  EXPECT_EQ(live()->roll_rate, 1.0f);
  EXPECT_EQ(live()->durability, 100);
  EXPECT_EQ(live()->spawn_state, 4);
  EXPECT_EQ(live()->missile_ammo, 15);
  EXPECT_EQ(live()->gun_rounds, -150);
  EXPECT_EQ(live()->slots[1].rounds, 26);
  EXPECT_EQ(live()->bar_air_to_air, 2);
  EXPECT_EQ(live()->lockon_aid_air, 4.0f);
  EXPECT_EQ(b->ability_flags & 0x2000, 0u);
  // Part 44 (group 3, option 9) also sets the ability bit.
  g_Config->aircraft_options[2][1] = 0;
  g_Config->aircraft_options[2][3] = 9;
  // Cleared so that the bit checked below can only come from this load.
  b->ability_flags = 0;
  load(26);
  EXPECT_NE(b->ability_flags & 0x2000, 0u);
}

// The effect table is indexed by code - 6. Codes 9 and 15 set their bits although their entries
// still name the empty body, so those bits don't depend on the table; 5, 26 and -1 fall outside it
// and change nothing.
TEST_F(AircraftLoading, EffectCodes) {
  m.plant(k_PartLockRangeScale, 2.0f);
  m.plant(k_PartTargetRangeScale, 10.0f);
  *g_PlayerPartEffects[0] = 0x0886b734;   // code 6
  *g_PlayerPartEffects[1] = 0x0886b750;   // code 7
  *g_PlayerPartEffects[14] = 0x0886b7ec;  // code 20
  *g_PlayerPartEffects[19] = 0x0886b820;  // code 25
  struct Case {
    s32 code;
    u32 ability;
    u32 object;
  };
  const Case cases[] = {
      {9, 0x1, 0},     {15, 0x40, 0}, {6, 0x40000, 0}, {7, 0, 0x4000000}, {20, 0x8000, 0},
      {25, 0x4000, 0}, {8, 0, 0},     {5, 0, 0},       {26, 0, 0},        {-1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The flags start at 0 in each case, while the two ranges checked after the loop keep what an
    // earlier case wrote: 1.55 * 2 = 3.1 and 1.55 * 10 = 15.5.
    b->ability_flags = 0;
    o->frame_flags = 0;
    Aircraft_ApplyPartEffect(g(), o, b, c.code, 1.55f);
    EXPECT_EQ(b->ability_flags, c.ability);
    EXPECT_EQ(o->frame_flags, c.object);
  }
  EXPECT_EQ(g_PlayerSlotRecords[0]->lock_range, 3.1f);
  EXPECT_EQ(b->target_range, 15);  // 15.5 truncated
}

TEST_F(AircraftLoading, HitShapeProbesAndGunMount) {
  // Seven different values, so a mount that uses the wrong constant gives a wrong coordinate.
  const f32 a = 1, bz = 2, c = 3, d = 4, e = 5, f = 6, gx = 7;
  m.plant(k_GunMountA, a);
  m.plant(k_GunMountB, bz);
  m.plant(k_GunMountC, c);
  m.plant(k_GunMountD, d);
  m.plant(k_GunMountE, e);
  m.plant(k_GunMountF, f);
  m.plant(k_GunMountG, gx);
  const Vec4 presets[7] = {{a, 0, bz, 0}, {a, c, bz, 0},  {d, e, bz, 0}, {0, e, bz, 0},
                           {f, e, bz, 0}, {gx, c, bz, 0}, {gx, 0, bz, 0}};
  const PlRowP r = live();
  // Eighteen floats from offset 216 make six points of three: point p holds 10 + 3p, 11 + 3p and
  // 12 + 3p.
  for (u32 k = 0; k < 18; ++k) r.store<f32>(216 + 4 * k, static_cast<f32>(k + 10));
  r->gun_muzzle_x = 0.5f;
  o->pos = Vec4{1, 2, 3, 4};
  o->rot2 = Vec4{5, 6, 7, 8};
  for (u8 mount = 0; mount <= 8; ++mount) {
    SCOPED_TRACE(static_cast<int>(mount));
    r->gun_mount = mount;
    Aircraft_BuildHitShape(g(), o, b, r);
    // Mounts 7 and 8 have no preset of their own: 7 takes that of mount 2 and 8 that of mount 1.
    const Vec4 want = presets[mount == 8 ? 1 : mount == 7 ? 2 : mount];
    // The row's muzzle offset shifts only x. Mount 0 gives 1 + 0.5 = 1.5.
    EXPECT_EQ(b->gun_muzzle.x, want.x + 0.5f);
    EXPECT_EQ(b->gun_muzzle.y, want.y);
    EXPECT_EQ(b->gun_muzzle.z, want.z);
  }
  EXPECT_EQ(b->respawn_pos.w, 4.0f);
  EXPECT_EQ(b->respawn_rot.x, 5.0f);
  // Probe slots 2 and 3 hold points 3 and 2.
  const int points[6] = {0, 1, 3, 2, 4, 5};
  // Probe 2 therefore reads point 3, with x = 10 + 9 = 19 and z = 21.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(b->probes[i].x, static_cast<f32>(10 + 3 * points[i]));
    EXPECT_EQ(b->probes[i].z, static_cast<f32>(12 + 3 * points[i]));
    EXPECT_EQ(b->probes[i].w, 0.0f);
  }
}

}  // namespace
