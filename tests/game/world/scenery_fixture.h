// The scenery's test machine: the frame's list slots, the tables built by the start-up's
// initialiser in a heap block at a fixed address, the stage's textures and environment block
// found by name, passive objects handed out from a planted pool, the spawns, state changes and
// the draw calls recorded in the trace, and an active camera.
#pragma once
#include <string>
#include <vector>

#include "game/world/scenery.h"
#include "game/world/stage.h"
#include "tests/game/effects/fx_fixture.h"

namespace scenery_mem {
inline constexpr u32 kHeap = 0x09C00000;
inline constexpr u32 kEnv = 0x09C10000;
inline constexpr u32 kObject = 0x09C20000;
inline constexpr u32 kCamera = 0x09C20200;
inline constexpr u32 kPassives = 0x09C30000;  // 0x200 apart
inline constexpr u32 kPuffTexture = 77;
inline constexpr u32 kFieldTexture = 88;
}  // namespace scenery_mem

class SceneryTest : public FxDraw {
 protected:
  void SetUp() override;
  ObjectP object() const { return ObjectP(scenery_mem::kObject); }
  ObjectP camera() const { return ObjectP(scenery_mem::kCamera); }
  Ptr<StageEnv> env() const { return Ptr<StageEnv>(scenery_mem::kEnv); }
  PuffVertexP row(s32 r) const { return PuffVertexP(scenery_puff_row(r)); }
  // Spawns go to the trace as "spawn class subtype position+rotation owner [user]"; a cluster's
  // record index, read through its user word while it is spawned, goes here.
  std::vector<s32> spawned_indices;
  // The words the current list received from `from` on.
  std::vector<u32> words_from(u32 from) const;

  bool env_found = true;
  bool puff_texture = true;
  bool field_texture = true;
  u32 passives = 0;
};
