// Cannon shots in the projectile tests' small world. BulletTest adds a GUN_PRM table of test
// rows, the bullet file's image constants and impact tables, a resource registry that knows the
// three names, a scripted collision query, a recording sound trigger, and target objects whose
// handler records each hit record as it arrives (and answers it when asked to).
//
//   const ObjectP t = target(Vec4{0, 0, -10, 0}, 0x2);   // side bit 0x2
//   script_hit(t, 1, Vec4{0, 0, -5, 0});                   // the next query meets t, kind 1
//   fire_unit(shooter, ...);  step_all();
#pragma once
#include <vector>

#include "game/sound/manager/requests.h"
#include "game/weapons/gun.h"
#include "tests/game/weapons/projectile_fixture.h"

namespace gun_mem {
inline constexpr u32 kGunTable = 0x09420000;  // the 4-byte header, then the rows
inline constexpr u32 kGunRows = kGunTable + 4;
inline constexpr u32 kTexA = 0x123457;  // the registry's answers for the texture names
inline constexpr u32 kTexB = 0x12345A;
}  // namespace gun_mem

// The hit record a target received, read when its handler ran.
struct HitSeen {
  u32 target;
  s16 kind;
  s16 damage;
  u32 attacker;
};

// What a query is told to find.
struct ScriptedHit {
  u32 object = 0;
  u8 code = 0;
  Vec4 pos{};
};

class BulletTest : public ProjectileTest {
 protected:
  void SetUp() override;

  GunPrmP gun_row(s32 type) { return GunPrmP(gun_mem::kGunRows + sizeof(GunPrmRow) * static_cast<u32>(type)); }
  static BulletP bullet(s32 i) { return g_BulletPool[i]; }
  // A target object at pos with its flag word and entity slot; `answer` is written to the hit
  // record's result when it is hit.
  ObjectP target(Vec4 pos, u32 flags, s16 slot = 255, u32 answer = 0);
  // A shot of a unit: straight along vel (no muzzle boost when its constant is 0), collides 1.
  void unit_shot(ObjectP shooter, Vec4 pos, Vec4 vel, s32 gun = 0, u8 collides = 1, u8 part = 0);
  void step_all() { Gun_PoolHandler(g(), pool, MSG_UPDATE, 0); }
  void script_hit(ObjectP o, u8 code, Vec4 pos) { scripted = {o.addr(), code, pos}; }

  ObjectP pool;  // the pool object (a recording object; the handler is called directly)
  ScriptedHit scripted;
  std::vector<HitSeen> hits;
  std::vector<u32> query_masks;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, u32, u32>* sounds = nullptr;
  FakeCalls<ObjectP, u32>* subtypes = nullptr;

 private:
  u32 target_handler = 0;
  std::vector<std::pair<u32, u32>> answers;  // target, result
};
