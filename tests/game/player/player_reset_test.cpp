// The reset of the player's aircraft: placement or respawn pose (with the full reload), the
// per-flight values from the live row, the weapon slot records under the ability flags, the
// level scaling of the hit points, the halving of the ammunition, the weapon objects in
// flight, and the work area.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_sounds.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kPlayerResetObject = 0x09350000;
constexpr u32 kPlacement = 0x09351000;
constexpr u32 kWpnRows = 0x09352000;  // rows 0 and 1 of a small weapon table
constexpr u32 kWeapons = 0x09353000;  // weapon objects, 0x200 apart

// The fixture stands in for the loader, the weapon tables and the handle lookup with fakes whose
// answers are easy to recognise, so a value found in the aircraft can be traced back to the step
// of the reset that wrote it.
class PlayerReset : public GameTest {
 protected:
  void SetUp() override {
    *g_PlayerTransform = o;
    // The fake load copies table_row over the live row, so a reset that reloads starts from
    // table_row as it stands at that moment. The returned record lets a test check whether a load
    // happened.
    loads = &m.fake(Aircraft_Load, [this](Game, ObjectP, AircraftP blk, s32) -> s32 {
      blk->live_row = table_row;
      blk->weapon_rows[0] = kWpnRows;
      blk->weapon_rows[1] = kWpnRows + 44;
      return 1;
    });
    m.fake(Aircraft_SettleSpeed, [](Game, ObjectP, PlRowP) -> f32 { return 7.5f; });
    // Reads the member at the time of the call, so a test may change special after SetUp and the
    // next call sees it.
    m.fake(Wpn_SlotWeaponRow, [this](Game, s32, s32) -> s32 { return special; });
    // A handle that is not in the map resolves to a null object, which is how the tests model a
    // weapon that is already gone.
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) -> ObjectP {
      auto it = handles.find(h);
      return it == handles.end() ? ObjectP() : ObjectP(it->second);
    });
    m.fake(Camera_SetMode);
    m.fake(Mission_GetAreaRect);
    m.fake(Mission_GetAreaRectOuter);
    // The label is folded into the returned address, so a stored string pointer tells which label
    // was asked for: label 762 gives 0x1000 + 762.
    m.fake(MMES_String, [](Game, s32 label) -> u32 { return 0x1000u + static_cast<u32>(label); });
    handicap = &m.fake(NetHandicap_ApplyToAircraft);
    table_row.durability = 900;
    table_row.missile_ammo = 40;
    table_row.gun_rounds = 500;
    table_row.slots[1].rounds = 9;
    // The gun row is held as a negative number in the parameter row; the reset is expected to
    // store it as 5 in std_weapon_row.
    table_row.gun_weapon_row = -5;
    b->weapon_rows[0] = kWpnRows;
    b->weapon_rows[1] = kWpnRows + 44;
    g_Config->byte333 = 1;
    g_Config->difficulty = 1;  // the level that scales nothing
  }
  Game g() { return m.game(); }
  Ptr<WpnPrmRow> wpn(u32 n) { return Ptr<WpnPrmRow>(kWpnRows + 44 * n); }
  // A placement address of 0 selects the respawn path, which runs the fake load and takes the
  // position from respawn_pos.
  void reset_without_placement() {
    b->live_row = table_row;
    Player_ResetState(g(), o, b, 0);
  }

  ObjectP o{kPlayerResetObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlParamRow table_row{};
  s32 special = 3;
  std::map<u32, u32> handles;
  FakeCalls<ObjectP, AircraftP, s32>* loads = nullptr;
  FakeCalls<AircraftP>* handicap = nullptr;
};

TEST_F(PlayerReset, PlacementPlacesWithoutReloading) {
  // The placement block as the reset reads it: the position, three floats at 16, 20 and 24, then a
  // word at 28 that ends up at offset 76 of the object. Zeros in the three floats leave the
  // orientation at the identity.
  m.poke<Vec4>(kPlacement, Vec4{10, 20, 30, 1});
  m.poke<f32>(kPlacement + 16, 0.0f);
  m.poke<f32>(kPlacement + 20, 0.0f);
  m.poke<f32>(kPlacement + 24, 0.0f);
  m.poke<u32>(kPlacement + 28, 0xABCD);
  // The placement path does not call the loader, so the live row has to be filled by hand before
  // the reset.
  b->live_row = table_row;
  b->ability_flags = 0x4000;  // kept: only the state flags are reset
  b->target_range = 77;
  b->state_flags = 0xFF;
  g_Config->flight_mode = 2;
  // The live row was copied from table_row above, so a later change to table_row does not reach it
  // and the clearance is set in both.
  table_row.ground_clearance = 3.0f;
  b->live_row.ground_clearance = 3.0f;
  Player_ResetState(g(), o, b, kPlacement);
  EXPECT_TRUE(loads->calls.empty());
  EXPECT_EQ(o->pos.x, 10.0f);
  EXPECT_EQ(o->pos.y, 3.0f);  // mode 2 sits on the ground clearance
  EXPECT_EQ(o.load<u32>(76), 0xABCDu);
  // The 0xFF from before is replaced as a whole, not merged: the ground flag is what remains.
  EXPECT_EQ(b->state_flags, PLS_ON_GROUND);
  // Standing on the ground the aircraft starts at rest, although the settle-speed fake would offer
  // 7.5.
  EXPECT_EQ(b->airspeed, 0.0f);
  EXPECT_EQ(b->ability_flags, 0x4000u);
  // The range set before the call survives a placement, while a respawn puts it back to 4096.
  EXPECT_EQ(b->target_range, 77);
  EXPECT_EQ(b->velocity.z, 1.0f);  // row 2 of the identity
  EXPECT_EQ(o->hit_points, 900);
  EXPECT_EQ(b->max_hp, 900);
  EXPECT_EQ(b->weapon_ammo[0], 40);
  EXPECT_EQ(b->weapon_ammo[1], 9);
  EXPECT_EQ(b->std_weapon_row, 5);
  EXPECT_EQ(b->special_weapon_row, 3);
  EXPECT_EQ(o.load<u32>(164), 0x1000u + 762);
}

TEST_F(PlayerReset, WithoutPlacementReloadsAndHalvesAmmunitionOnce) {
  b->respawn_pos = Vec4{1, 2, 3, 0};
  b->ability_flags = 0xFFFF;
  b->pitch_vel = 4.0f;
  // Bits 0x100000, 0x4000 and 0x2000 must be cleared by the respawn while the unrelated bit 0x1
  // stays.
  o->frame_flags = 0x00106001;
  // Turns on the halving of the ammunition for this reset.
  g_Config->bits338 = 0x8;
  b->live_row.missile_ammo = 99;  // an edited live row: the reload starts from the table again
  Player_ResetState(g(), o, b, 0);
  ASSERT_EQ(loads->calls.size(), 1u);
  EXPECT_EQ(o->pos.y, 2.0f);
  EXPECT_EQ(b->ability_flags, 0u);
  EXPECT_EQ(b->pitch_vel, 0.0f);
  EXPECT_EQ(o->frame_flags, 0x1u);
  EXPECT_EQ(b->airspeed, 7.5f);
  EXPECT_EQ(b->target_range, 4096);
  // 40 from the table halved once. Without the reload the edited 99 would give 49, and a second
  // halving would give 10.
  EXPECT_EQ(b->live_row.missile_ammo, 20);
  EXPECT_EQ(b->weapon_ammo[0], 40);  // taken before the halving
  // The other slot does show the halving: 9 rounds become 4, as the integer division drops the
  // remainder.
  EXPECT_EQ(b->weapon_ammo[1], 4);
}

TEST_F(PlayerReset, SlotRecordsFollowTheAbilityFlags) {
  // Both rows get values that differ by one, so a slot record filled from the wrong row shows up.
  // The byte at 24 goes to byte 0 of the record, the byte at 31 to the lock capacity and the
  // halfword at 38 to the reload time.
  for (u32 n : {0u, 1u}) {
    wpn(n).store<u8>(24, static_cast<u8>(10 + n));
    wpn(n)->rack_count = static_cast<u8>(2 + n);
    wpn(n).store<u8>(31, static_cast<u8>(6 + n));
    wpn(n).store<s16>(38, static_cast<s16>(100 + n));
    wpn(n).store<u16>(36, 10);
  }
  wpn(1)->weapon_class = 7;
  // With the value 10 at offset 36 of both rows, this unit makes the range part 10 × 0.5 = 5.
  m.poke<f32>(k_SlotLockRangePerUnit.addr, 0.5f);
  struct Case {
    u32 ability;
    u8 racks0, capacity0, capacity1;
    s16 reload0, reload1;
  };
  // Measured against the first case, 0x20 raises the racks of slot 0 from 2 to 4 and its reload
  // from 100 to 180, 0x40 takes 4 from both capacities, and 0x1000 and 0x40000 lengthen the reload
  // of slot 1. The last two combine: 502 is 251 doubled.
  const Case cases[] = {
      {0, 2, 6, 7, 100, 101},      {0x20, 4, 6, 7, 180, 101},    {0x40, 2, 2, 3, 100, 101},
      {0x1000, 2, 6, 7, 100, 202}, {0x40000, 2, 6, 7, 100, 251}, {0x41000, 2, 6, 7, 100, 502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ability);
    // Has to be set again for each case, because the reset adds to the range it finds instead of
    // overwriting it.
    g_PlayerSlotRecords[0]->lock_range = 1.0f;  // what the part effects left
    g_PlayerSlotRecords[1]->lock_range = 0.0f;
    b->live_row = table_row;
    b->ability_flags = c.ability;
    // A placement is passed because the respawn path would zero the ability flags before the slot
    // records are built.
    Player_ResetState(g(), o, b, kPlacement);
    const auto r0 = g_PlayerSlotRecords[0], r1 = g_PlayerSlotRecords[1];
    EXPECT_EQ(r0.load<u8>(0), 10);
    EXPECT_EQ(r1.load<u8>(0), 11);
    EXPECT_EQ(r0->rack_count, c.racks0);
    EXPECT_EQ(r1->rack_count, 3);
    EXPECT_EQ(r0->lock_capacity, c.capacity0);
    EXPECT_EQ(r1->lock_capacity, c.capacity1);
    EXPECT_EQ(r0->reload_time, c.reload0);
    EXPECT_EQ(r1->reload_time, c.reload1);
    // The 1 left in the record plus 5 from the row; slot 1 started at 0 and so ends at 5.
    EXPECT_EQ(r0->lock_range, 6.0f);
    EXPECT_EQ(r1->lock_range, 5.0f);
  }
}

TEST_F(PlayerReset, WeaponObjectsInFlightAreSetDying) {
  b->weapon_handles[0] = 0x5001;
  b->weapon_handles[1] = 0x6002;  // no longer resolves
  b->weapon_obj_state[0] = 7;
  b->weapon_obj_state[1] = -2;
  handles[0x5001] = kWeapons;
  ObjectP(kWeapons)->state = 1;
  reset_without_placement();
  EXPECT_EQ(ObjectP(kWeapons)->state, 2);
  // The handle of the live weapon loses its upper part, 0x5000, and keeps the low digits. The
  // handle that did not resolve is left as it was.
  EXPECT_EQ(b->weapon_handles[0], 0x001u);
  EXPECT_EQ(b->weapon_handles[1], 0x6002u);
  EXPECT_EQ(b->weapon_obj_state[0], 0);
  // The object states go to 0 for both slots, whether or not the handle resolved and whatever the
  // sign of the old state.
  EXPECT_EQ(b->weapon_obj_state[1], 0);
  EXPECT_TRUE(handicap->calls.empty());
  // The handicap is applied in multiplayer; the first reset, before the mode was set, must not
  // have called it.
  g_Config->play_mode = PLAYMODE_MULTIPLAYER;
  reset_without_placement();
  EXPECT_EQ(handicap->calls.size(), 1u);
}

TEST_F(PlayerReset, HitPointsAndMissilesScaleByLevel) {
  struct Case {
    u8 level;
    s16 hp, want_hp;
    u8 ammo, want_ammo;
  };
  // Level 0 doubles the hit points, level 1 keeps them, level 2 leaves two thirds and level 3 one
  // third. Division truncates toward zero, so -1000 becomes -333 and not -334. Missiles grow at
  // level 0, from 40 to 70, and are capped at 99, a cap that level 1 applies too.
  const Case cases[] = {
      {0, 900, 1800, 40, 70}, {0, 900, 1800, 120, 99}, {1, 900, 900, 120, 99},
      {2, 1000, 666, 40, 40}, {3, 1000, 333, 40, 40},  {3, -1000, -333, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    g_Config->difficulty = c.level;
    o->hit_points = c.hp;
    b->weapon_ammo[0] = c.ammo;
    Player_ScaleDurability(g(), o, b);
    EXPECT_EQ(o->hit_points, c.want_hp);
    // The maximum follows the scaled value, so the aircraft starts at full strength at any of
    // these levels.
    EXPECT_EQ(b->max_hp, c.want_hp);
    EXPECT_EQ(b->weapon_ammo[0], c.want_ammo);
  }
}

TEST_F(PlayerReset, WorkAreaClearsAndKeepsTheAttachHandlesOnRequest) {
  auto& voices = m.fake(Player_ResetWarningVoices);
  const PlayerWorkP w(kPlayerResetObject + 224);
  // The fields are dirtied again at the start of both passes, so the second one does not merely
  // see what the first cleared.
  for (s32 clear_all : {0, 1}) {
    w->attach_handle_a = 0x11;
    w->attach_handle_b = 0x22;
    w->meter = 3.0f;
    m.poke<u8>(w.addr() + 52, 5);  // the first byte beyond the cleared ones
    g_Config->flight_mode = 5;
    Player_InitWork(g(), w, clear_all);
    EXPECT_EQ(w->attach_handle_a, clear_all ? 0u : 0x11u);
    EXPECT_EQ(w->attach_handle_b, clear_all ? 0u : 0x22u);
    EXPECT_EQ(w->meter, 0.0f);
    // The clearing must stop after 52 bytes; what follows belongs to something the call may not
    // touch.
    EXPECT_EQ(m.peek<u8>(w.addr() + 52), 5);
    EXPECT_EQ(w->weapon_select, 3);
    EXPECT_EQ(w->target_frames, -1);
    EXPECT_EQ(w->work_timer, 600);
    EXPECT_EQ(w->ground_phase, 1);
    EXPECT_EQ(*g_PlayerSfxVoices[14], -1);
  }
  // One call per initialisation, with or without the request to clear the handles.
  EXPECT_EQ(voices.calls.size(), 2u);
}

// Special weapon 28 names every special mount alike; the standard mounts come first.
TEST_F(PlayerReset, MountLocatorNames) {
  // The standard format takes the weapon row and the index of the mount, the shared one just the
  // weapon, so 28 repeats a single name.
  m.poke_str(k_MountLocatorFormat.addr(), "m%02d_%d");
  m.poke_str(k_SharedMountFormat.addr(), "s%02d");
  m.poke_str(k_EffectLocatorName0.addr(), "e0");
  m.poke_str(k_EffectLocatorName1.addr(), "e1");
  std::vector<std::string> names;
  // Answers with the position of the name in the sequence, counting from 1, so a stored locator
  // shows which lookup filled it. The name e1 plays the locator that the model lacks.
  m.fake(Model_FindLocator, [&](Game, ObjectP, Ptr<const char> name) -> s32 {
    names.push_back(m.peek_str(name.addr()));
    return names.back() == "e1" ? -1 : static_cast<s32>(names.size());
  });
  // Two racks give two standard names, m05_0 and m05_1, ahead of the four special ones.
  g_PlayerSlotRecords[0]->rack_count = 2;
  b->std_weapon_row = 5;
  for (u8 s : {28, 16}) {
    names.clear();
    b->special_weapon_row = s;
    Aircraft_FindMountLocators(g(), o, b, b.at(&PlayerAircraft::live_row));
    if (s == 28) {
      EXPECT_EQ(names, (std::vector<std::string>{"m05_0", "m05_1", "s28", "s28", "s28", "s28", "e0", "e1"}));
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"m05_0", "m05_1", "m16_0", "m16_1", "m16_2", "m16_3", "e0", "e1"}));
    }
    // The sixth name asked for fills the sixth entry: two standard mounts, then four special ones.
    EXPECT_EQ(b->mount_locators[5], 6);
    EXPECT_EQ(b->effect_locators[1], -1);
  }
}

// The pods of special weapons 15, 16 and 27: the old ones dying, two new ones reading the pair
// of rows at their creation.
TEST_F(PlayerReset, PodsOfThreeSpecialWeapons) {
  std::vector<std::pair<s32, s32>> pairs;
  m.fake(Wpn_GunWeaponRow, [](Game, s32) -> s32 { return -5; });
  // The pair is read inside the fake, while the spawn is running, because that is when a new pod
  // would read it.
  m.fake(Obj_SpawnClass, [&](Game, s32 c, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) -> ObjectP {
    EXPECT_EQ(c, 67);
    pairs.emplace_back(m.peek<s32>(user), m.peek<s32>(user + 4));
    // The first new pod lies 0x200 past kWeapons, so neither of the two overlaps the old pod
    // there.
    return ObjectP(kWeapons + 0x200 * static_cast<u32>(pairs.size()));
  });
  m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP p) -> u32 { return p.addr() & 0xFFFF; });
  handles[0x77] = kWeapons;
  *g_PlayerPodHandles[0] = 0x77;
  for (s32 s : {3, 15, 16, 27}) {
    SCOPED_TRACE(s);
    pairs.clear();
    special = s;
    Player_SpawnPods(g(), o);
    // Checked before the early continue: the old pod is set dying even when the special weapon has
    // no pods of its own.
    EXPECT_EQ(ObjectP(kWeapons)->state, 2);
    if (s == 3) {
      EXPECT_TRUE(pairs.empty());
      continue;
    }
    EXPECT_EQ(pairs, (std::vector<std::pair<s32, s32>>{{-5, s}, {-5, s}}));
    // The second pod is at kWeapons + 0x400 and the fake handle is the low 16 bits of that
    // address, 0x3400.
    EXPECT_EQ(*g_PlayerPodHandles[1], (kWeapons + 0x400) & 0xFFFF);
  }
}

}  // namespace
