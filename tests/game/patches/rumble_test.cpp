// Rumble events: the four hooks and their image check, the events they collect, what a poll
// delivers and drops, the hit-point and buffet tracking, and the trace file.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "runtime/core/hle.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

constexpr u32 kRumbleGun = Aircraft_FireGun.addr, kRumbleSpawn = Obj_SpawnClass.addr,
              kWeapon = Aircraft_FireWeapon.addr;
constexpr u32 kSpeed = Player_SpeedIntegrator.addr;
constexpr u32 kRumblePlayerTransform = g_PlayerTransform.addr, kScreen = kNavScreen, kRunMode = g_ObjRunMode.addr;
constexpr u32 kRumbleMission = g_Config.addr + offsetof(GameConfig, mission);
constexpr u32 kRumblePlayer = 0x08950000, kRumbleOther = 0x08958000, kRumbleFlight = 0x08960000;

// For example 350 km/h becomes 8.1019 units and 700 km/h becomes 16.2037, the two ends of the
// buffet range.
constexpr f32 kKmh = 1.0f / 43.2f;  // game units per km/h

// The game's gun spawns s_shots objects (s_spawned says whether each is made); the weapon
// launch lowers the counts by s_missiles and s_specials.
int s_shots = 0;
u32 s_spawned = 1;
u8 s_missiles = 0, s_specials = 0;
// Calls through the table so that the spawn hook, once installed, sees each shot while the gun is
// still running.
void rumble_fake_gun(GuestContext* c, u8* ram) {
  for (int i = 0; i < s_shots; ++i) g_func_ptr[func_index(kRumbleSpawn)](c, ram);
}
void rumble_fake_spawn(GuestContext* c, u8*) { c->v0() = s_spawned; }
// Lowers the byte counts at +18 and +19 of the block in a1, the change from which a launch is
// recognised. With 4 missiles and s_missiles at 2 the byte drops to 2.
void fake_weapon(GuestContext* c, u8* ram) {
  store<u8>(ram, c->a1() + 18, static_cast<u8>(load<u8>(ram, c->a1() + 18) - s_missiles));
  store<u8>(ram, c->a1() + 19, static_cast<u8>(load<u8>(ram, c->a1() + 19) - s_specials));
}
// Leaves the speed word at +164 as fly_at wrote it, so the hook observes exactly the speed the
// test chose.
void fake_speed(GuestContext*, u8*) {}

// Sets up a flight in progress: screen 12, mission 3, a player with 100 hit points, 4 missiles and
// 2 specials. The hooks are not installed here; tests that need them call install().
class Rumble : public PatchTest {
 protected:
  Rumble() {
    rumble_reset();
    s_shots = 0, s_spawned = 1, s_missiles = s_specials = 0;
    m.add(kRumbleGun, rumble_fake_gun);
    m.add(kRumbleSpawn, rumble_fake_spawn);
    m.add(kWeapon, fake_weapon);
    m.add(kSpeed, fake_speed);
    m.build();
    plant_words();
    m.poke<u32>(kRumblePlayerTransform, kRumblePlayer);
    m.poke<u8>(kScreen, 12);
    m.poke<u8>(kRumbleMission, 3);
    m.poke<u16>(kRumblePlayer + 176, 100);
    m.poke<u8>(kRumbleFlight + 18, 4);
    m.poke<u8>(kRumbleFlight + 19, 2);
  }
  ~Rumble() override { rumble_reset(); }
  // A separate step because one test spoils a word and then needs all four valid again.
  void plant_words() {
    m.poke<u32>(kRumbleGun, 0x27BDFF00);
    m.poke<u32>(kRumbleSpawn, 0x27BDFFD0);
    m.poke<u32>(kWeapon, 0x27BDFE70);
    m.poke<u32>(kSpeed, 0x27BDFFA0);
  }
  // Returns what was printed to standard output. An empty string means that this call installed
  // nothing new, either because it failed or because the hooks were already in.
  std::string install() {
    return capture_stdout([&] { rumble_install(m.ram); });
  }
  void call(u32 addr, u32 a0, u32 a1 = kRumbleFlight) {
    m.ctx.a0() = a0;
    m.ctx.a1() = a1;
    m.call(addr);
  }
  // One call is one speed observation at the current vblank; the speed is stored first because the
  // hook works from that word.
  void fly_at(f32 kmh, u32 object = kRumblePlayer) {
    m.poke<f32>(kRumbleFlight + 164, kmh * kKmh);
    call(kSpeed, object);
  }
  u32 poll(s32 active = 1, u32* loss = nullptr) {
    u32 l = 0;
    const u32 bits = rumble_poll(m.ram, active, &l);
    if (loss) *loss = l;
    return bits;
  }
};

// Between 350 and 700 km/h the level falls evenly from 10000 to 8000, so 525 km/h (12.1528 units)
// gives 9000. Below that range it stays at 10000, down to and including zero; above it, and for
// negative, NaN or infinite speeds, it is 0.
TEST_F(Rumble, BuffetGrowsAsTheAircraftSlows) {
  struct Case {
    f32 speed;
    u32 level;
  };
  const Case cases[] = {
      {8.101851f, 10000}, {16.203703f, 8000}, {700.1f * kKmh, 0}, {12.152777f, 9000},
      {0.0f, 10000},      {-0.1f, 0},         {std::nanf(""), 0}, {INFINITY, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rumble_airspeed_level(c.speed), c.level) << c.speed;
}

TEST_F(Rumble, InstallsOnlyOnTheSupportedImageAndWhole) {
  // Only the weapon's word is wrong, yet the gun must stay unhooked too.
  m.poke<u32>(kWeapon, 0x27BDFE60);
  std::string err = capture_stderr([&] { EXPECT_EQ(install(), ""); });
  EXPECT_EQ(err, "[rumble] unsupported image; weapon feedback disabled\n");
  EXPECT_EQ(g_func_ptr[func_index(kRumbleGun)], &rumble_fake_gun);

  // A later hook failing undoes the earlier ones.
  plant_words();
  // Refuses only a weapon hook that asks for the previous function; calls without that pointer
  // pass through, as does every other address.
  patch_set_hook_installer([](u32 addr, RecompFn fn, RecompFn* previous) {
    return addr == kWeapon && previous ? -1 : hook_install(addr, fn, previous);
  });
  EXPECT_EQ(install(), "");
  EXPECT_EQ(g_func_ptr[func_index(kRumbleGun)], &rumble_fake_gun);
  EXPECT_EQ(g_func_ptr[func_index(kRumbleSpawn)], &rumble_fake_spawn);

  patch_set_hook_installer(nullptr);
  // The two failed attempts above must not block a later one, while a repeat after success prints
  // nothing.
  EXPECT_EQ(install(), "[rumble] gameplay-ready; low-speed buffet 700km/h=80%, 350km/h=100%\n");
  EXPECT_EQ(install(), "");
}

TEST_F(Rumble, ShotsAndLaunchesOfThePlayerBecomeEvents) {
  install();
  struct Case {
    const char* what;
    u32 gun_object;
    int shots;
    u32 spawned;
    u32 weapon_object;
    u8 missiles, specials;
    u8 screen;
    u32 bits;
  };
  const Case cases[] = {
      {"a shot", kRumblePlayer, 1, 1, 0, 0, 0, 12, 0x01},
      {"two shots", kRumblePlayer, 2, 1, 0, 0, 0, 22, 0x01},
      {"a shot that made nothing", kRumblePlayer, 1, 0, 0, 0, 0, 12, 0},
      {"another aircraft's shot", kRumbleOther, 1, 1, 0, 0, 0, 12, 0},
      {"a shot outside flight", kRumblePlayer, 1, 1, 0, 0, 0, 5, 0},
      {"two missiles in one frame", 0, 0, 0, kRumblePlayer, 2, 0, 12, 0x02},
      {"a missile and a special", 0, 0, 0, kRumblePlayer, 1, 1, 12, 0x06},
      {"another aircraft's missile", 0, 0, 0, kRumbleOther, 1, 0, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen applies only while the events are collected. It returns to 12 before the poll, so
    // an empty result in the case outside flight comes from the hooks and not from the poll.
    m.poke<u8>(kScreen, c.screen);
    s_shots = c.shots, s_spawned = c.spawned, s_missiles = c.missiles, s_specials = c.specials;
    if (c.gun_object) call(kRumbleGun, c.gun_object);
    if (c.weapon_object) call(kWeapon, c.weapon_object);
    m.poke<u8>(kScreen, 12);
    // Each poll also takes the collected events, which keeps the cases apart. The weapon counts
    // are not refilled: the three player launches take the missiles from 4 to 2, 1 and 0.
    EXPECT_EQ(poll(), c.bits);
  }
  // A spawn outside the gun is no shot.
  call(kRumbleSpawn, kRumblePlayer);
  EXPECT_EQ(poll(), 0u);
}

TEST_F(Rumble, EventsOfAStoppedWorldOrAnInactivePollAreDropped) {
  install();
  s_shots = 1;
  call(kRumbleGun, kRumblePlayer);
  m.poke<u32>(kRunMode, 1);
  EXPECT_EQ(poll(), 0u);
  m.poke<u32>(kRunMode, 0);
  // With the world running again the shot still does not appear, so the earlier poll discarded it
  // and did not merely hold it back.
  EXPECT_EQ(poll(), 0u);

  call(kRumbleGun, kRumblePlayer);
  EXPECT_EQ(poll(0), 0u);
  EXPECT_EQ(poll(), 0u);

  // Events collected for an aircraft that has since been replaced are not the new one's.
  call(kRumbleGun, kRumblePlayer);
  m.poke<u32>(kRumblePlayerTransform, kRumbleOther);
  EXPECT_EQ(poll(), 0u);
}

TEST_F(Rumble, LostHitPointsAreReportedPerAircraftAndMission) {
  u32 loss = 99;
  EXPECT_EQ(poll(1, &loss), 0u);  // the baseline
  EXPECT_EQ(loss, 0u);
  m.poke<u16>(kRumblePlayer + 176, 75);
  // From the baseline of 100 down to 75 is a loss of 25; this poll makes 75 the new baseline, so
  // the next one reports nothing.
  EXPECT_EQ(poll(1, &loss), 0x08u);  // no hook needed, and no event collected before
  EXPECT_EQ(loss, 25u);
  EXPECT_EQ(poll(1, &loss), 0u);

  // A new aircraft (a respawn) or a new mission is no damage.
  m.poke<u32>(kRumblePlayerTransform, kRumbleOther);
  m.poke<u16>(kRumbleOther + 176, 10);
  // Compared with the former aircraft's 75 this would be a loss of 65; the change of aircraft
  // starts a new baseline instead.
  EXPECT_EQ(poll(1, &loss), 0u);
  EXPECT_EQ(loss, 0u);
  m.poke<u8>(kRumbleMission, 4);
  m.poke<u16>(kRumbleOther + 176, 5);
  EXPECT_EQ(poll(1, &loss), 0u);
  // An inactive poll forgets the baseline.
  poll(0);
  m.poke<u16>(kRumbleOther + 176, 1);
  // The fall from 5 to 1 goes unreported, because the inactive poll left nothing to compare with.
  EXPECT_EQ(poll(1, &loss), 0u);
}

TEST_F(Rumble, TheBuffetFollowsTheLastSpeedUpdateForFiveVblanks) {
  install();
  fly_at(525.0f);
  EXPECT_EQ(poll(), 0x10u);
  EXPECT_EQ(rumble_buffet_level(m.ram), rumble_airspeed_level(525.0f * kKmh));
  vblank() += 4;
  // The observation was made at vblank 1000, so it still counts at 1004 and has lapsed at 1005.
  EXPECT_EQ(poll(), 0x10u);
  vblank() += 1;
  EXPECT_EQ(poll(), 0u);
  EXPECT_EQ(rumble_buffet_level(m.ram), 0u);

  fly_at(525.0f);
  m.poke<u32>(kRunMode, 1);
  EXPECT_EQ(rumble_buffet_level(m.ram), 0u);
  m.poke<u32>(kRunMode, 0);
  m.poke<u8>(kRumbleMission, 9);
  EXPECT_EQ(rumble_buffet_level(m.ram), 0u);
  m.poke<u8>(kRumbleMission, 3);

  fly_at(900.0f);
  EXPECT_EQ(poll(), 0u);
  m.poke<u16>(kRumblePlayer + 176, 0);
  fly_at(300.0f);  // shot down: no buffet
  // Only the buffet bit is checked, since the fall from 100 hit points to 0 may set the damage bit
  // in the same poll.
  EXPECT_EQ(poll() & 0x10u, 0u);
  EXPECT_EQ(rumble_buffet_level(m.ram), 0u);
  fly_at(300.0f, kRumbleOther);  // not the player's aircraft: no observation
  EXPECT_EQ(rumble_buffet_level(m.ram), 0u);
}

TEST_F(Rumble, TheTraceFileListsEveryEvent) {
  TempDir dir;
  const std::string path = dir / "rumble.csv";
  ScopedEnv trace("VLM_RUMBLE_TRACE", path.c_str());
  install();
  s_shots = 1;
  call(kRumbleGun, kRumblePlayer);
  // Besides taking the shot, this poll sets the hit-point baseline of 100 that the later fall to
  // 60 is measured against.
  poll();
  vblank() = 1001;
  fly_at(400.0f);
  fly_at(400.0f);
  vblank() = 1002;
  fly_at(800.0f);
  m.poke<u16>(kRumblePlayer + 176, 60);
  poll();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The second update at 400 km/h adds no row: 16 is written when the buffet starts and 32 when it
  // ends, here at 800 km/h. The damage row follows because only the poll finds it.
  EXPECT_EQ(text.str(), "vblank,event,player\n1000,1,08950000\n1001,16,08950000\n1002,32,08950000\n1002,8,08950000\n");
}

}  // namespace
