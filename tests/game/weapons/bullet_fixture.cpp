/*
 * Builds a small world in which cannon shots can be fired, stepped and made to hit on cue. SetUp
 * plants constants and tables in guest memory, puts fakes behind the registry and collision calls,
 * then runs Gun_Init against them. A scripted hit waits in the fixture until a collision query
 * takes it, and the resulting hit message reaches the hits list through one handler shared by the
 * targets.
 */
#include "tests/game/weapons/bullet_fixture.h"

#include "game/engine/resources/res_registry.h"
#include "game/player/player.h"

using namespace gun_mem;

void BulletTest::SetUp() {
  ProjectileTest::SetUp();
  m.plant(k_GunMuzzleSpeed, 10.0f);
  // With the life factors at 1, a shot without a part bonus lives for its row's life_scale, here
  // 100.
  m.plant(k_GunLifeFactor, 1.0f);
  m.plant(k_GunUnitMuzzleSpeed, 0.0f);
  m.plant(k_GunType8Scale, 2.0f);
  m.plant(k_GunUnitLifeFactor, 1.0f);
  m.plant(k_BulletFloor, -50.0f);
  m.plant(k_BulletProbeW, 1.0f);
  m.plant(k_BulletProbeDist, 1.0e6f);
  m.plant(k_GunImpactParam, 1.5f);
  m.plant(k_ReplayLifeFactor, 1.0f);
  m.plant(k_ReplayImpactParam, 2.5f);
  // The impact tables overlap as the image lays them out: word n of the run is 0x1000 + n, so
  // entry k of the effect table is word k, of the light sounds word 3 + k, of the heavy 6 + k.
  for (u32 n = 0; n < 10; ++n) m.poke<u32>(g_GunImpactEffects.addr + 4 * n, 0x1000 + n);

  // Rows: power 5, tracer kind 0, life scale 100; row 2 heavy tracers.
  m.poke<u32>(kGunTable, 0);
  for (s32 t = 0; t < 10; ++t) {
    const GunPrmP r = gun_row(t);
    guest_fill(r, 0, sizeof(GunPrmRow));
    r->power = 5;
    r->life_scale = 100.0f;
  }
  // Set after the loop, whose fill would zero it again.
  gun_row(2)->tracer_kind = 2;
  m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 {
    if (name.addr() == k_GunPrmName.addr()) return kGunTable;
    if (name.addr() == k_TracerTexAName.addr()) return kTexA;
    if (name.addr() == k_TracerTexBName.addr()) return kTexB;
    return 0;
  });
  m.fake(Obj_QueryCollision, [this](Game, CollProbeP q, u32 mask) -> u8 {
    query_masks.push_back(mask);
    // Copying and then clearing makes a scripted hit serve one query; later queries return 0 until
    // script_hit is called again.
    const ScriptedHit h = scripted;
    scripted = {};
    q->hitObject = h.object;
    q->hitCode = h.code;
    if (h.code) q->hitPos = h.pos;
    return h.code;
  });
  sounds = &m.fake(Sfx_Trigger);
  subtypes = &m.fake(Obj_SetSubtype);

  target_handler = m.function<ObjHandlerSig>("target", [this](Game, ObjectP o, u8 msg, u32 arg) {
    if (msg != MSG_HIT) return;
    const HitRecordP h(arg);
    hits.push_back({o.addr(), h->kind, h->damage, h->attacker.addr()});
    // Answers are matched by address, since the handler is shared; target() adds an entry even for
    // the default 0.
    for (auto [t, result] : answers)
      if (t == o.addr()) h->result = result;
  });
  pool = aircraft(Vec4{});
  // Needs the registry fake and the table header in place; the clears that follow let tests count
  // events from zero.
  Gun_Init(g());
  replay.clear();
  m.trace.clear();
}

ObjectP BulletTest::target(Vec4 pos, u32 flags, s16 slot, u32 answer) {
  const ObjectP o = aircraft(pos, 100, flags);
  o->handler = ObjHandler(target_handler);
  o->entity_slot = slot;
  answers.emplace_back(o.addr(), answer);
  return o;
}

void BulletTest::unit_shot(ObjectP shooter, Vec4 pos, Vec4 vel, s32 gun, u8 collides, u8 part) {
  // Both vectors sit in fixed scratch slots, 16 bytes apart, which the next call overwrites.
  const Vec4P p(wpn_mem::kScratch + 0x100), v(wpn_mem::kScratch + 0x110);
  *p = pos;
  *v = vel;
  Gun_FireUnit(g(), shooter, p, v, gun, collides, part);
}
