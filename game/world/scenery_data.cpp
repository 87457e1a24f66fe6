// The scenery's data that the game reads by address, with no known place in the image: the
// texture names and the defaults of a stage without its environment block (chosen values),
// written into guest memory before the game starts and at each test-machine reset. The random
// cluster records start as zeros: their stencil byte 0 draws the puffs with the stencil kept.
#include "game/world/scenery.h"

namespace {

// Bright tops toward the sun, greyer undersides and a cooler far side; sixteen clusters.
constexpr SceneryDefaults scenery_defaults() {
  SceneryDefaults d{};
  const f32 colours[12] = {1.00f, 0.98f, 0.95f, 0.75f, 0.72f, 0.70f, 0.70f, 0.72f, 0.78f, 0.45f, 0.47f, 0.52f};
  for (s32 i = 0; i < 12; ++i) d.colours[i] = colours[i];
  d.opacity[0] = 0.85f;
  d.opacity[1] = 0.70f;
  d.count = 16;
  return d;
}

}  // namespace

PROVISIONAL_VALUE(g_SceneryDefaults, scenery_defaults());
PROVISIONAL_STRING(k_SceneryPuffTextureName, "cloud_puff");
PROVISIONAL_STRING(k_SceneryFieldTextureName, "cloud_field");
