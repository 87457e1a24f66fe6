/*
 * Builds the simulated game state that the scenery tests start from. Resource lookups answer by
 * switches read at each call, so a test may flip them after the set-up. State changes, spawns and
 * destructions are written to the trace without being carried out. The scenery's constructor runs
 * last, because it takes the block for its tables from the memalign fake.
 */
#include "tests/game/world/scenery_fixture.h"

#include <numbers>

#include "game/effects/trail.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"

using namespace scenery_mem;

void SceneryTest::SetUp() {
  FxDraw::SetUp();
  list_slots(0);
  fake_draw_calls();
  m.plant(k_RadiansPerQuarter, std::numbers::pi / 2);
  m.fake(libc::memalign, [](Game, u32, u32) { return Ptr<void>(kHeap); });
  for (u32 a = 0; a < sizeof(StageEnv); a += 4) m.poke<u32>(kEnv + a, 0);
  m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
    // The environment block is recognised by the address of its name, the textures by their text.
    if (name.addr() == k_FxEnvironmentName.addr()) return env_found ? kEnv : 0;
    const std::string n = m.peek_str(name.addr());
    if (n == "cloud_puff") return puff_texture ? kPuffTexture : 0;
    if (n == "cloud_field") return field_texture ? kFieldTexture : 0;
    return 0;
  });
  m.fake(Obj_CreatePassive, [this](Game, ObjectP) {
    const u32 at = kPassives + 0x200 * passives++;
    // 0x120 bytes cover the 32 before the data and 128 pairs of two bytes: 32 + 256 = 288.
    for (u32 a = 0; a < 0x120; a += 4) m.poke<u32>(at + a, 0);
    return ObjectP(at);
  });
  m.fake(Obj_DestroyPassive,
         [this](Game, ObjectP o) { trace.push_back("destroy passive " + std::to_string(o.addr())); });
  m.fake(Obj_SetState, [this](Game, ObjectP, u8 s) { trace.push_back("state " + std::to_string(s)); });
  m.fake(Obj_SpawnClass, [this](Game, s32 c, s16 sub, Ptr<Vec4> pos, Ptr<Vec4> rot, ObjectP owner, u32 user) {
    trace.push_back("spawn " + std::to_string(c) + " " + std::to_string(sub) + " " + std::to_string(pos.addr()) +
                    std::to_string(rot.addr()) + " " + std::to_string(owner.addr()) +
                    (c == kSceneryClusterClass ? "" : " " + std::to_string(user)));
    if (c == kSceneryClusterClass) spawned_indices.push_back(m.peek<s32>(user));
    return ObjectP{};
  });
  *g_ActiveCamera = camera();
  camera()->pos = Vec4{0, 0, 0, 0};
  Scenery_GlobalCtor(g());
}

std::vector<u32> SceneryTest::words_from(u32 from) const {
  std::vector<u32> out;
  // The write pointer is excluded, so a draw that wrote nothing gives an empty vector.
  for (u32 a = from; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
  return out;
}
