// The sky's and the sun's data that the game reads by address, with no known place in the image:
// texture names and the defaults of a stage without its environment block (chosen values),
// written into guest memory before the game starts and at each test-machine reset.
#include <array>

#include "game/world/sky.h"

namespace {

// A clear day: side A (toward the sun) paler than side B, deepening toward the zenith; at
// altitude the zenith darkens. Rows 0 (zenith) to 10 (nadir), RGB.
constexpr std::array<f32, 33> rows(f32 r0, f32 g0, f32 b0, f32 r1, f32 g1, f32 b1) {
  std::array<f32, 33> t{};
  for (s32 i = 0; i < 11; ++i) {
    const f32 k = static_cast<f32>(i) / 10.0f;
    t[3 * i] = r0 + (r1 - r0) * k;
    t[3 * i + 1] = g0 + (g1 - g0) * k;
    t[3 * i + 2] = b0 + (b1 - b0) * k;
  }
  return t;
}

constexpr SkyDefaults sky_defaults() {
  SkyDefaults d{};
  const auto a_low = rows(0.35f, 0.55f, 0.85f, 0.85f, 0.88f, 0.90f);
  const auto b_low = rows(0.25f, 0.45f, 0.80f, 0.70f, 0.78f, 0.88f);
  const auto a_high = rows(0.15f, 0.30f, 0.70f, 0.75f, 0.82f, 0.90f);
  const auto b_high = rows(0.10f, 0.22f, 0.60f, 0.60f, 0.70f, 0.85f);
  for (size_t i = 0; i < 33; ++i) {
    d.rows_a_low[i / 3][i % 3] = a_low[i];
    d.rows_b_low[i / 3][i % 3] = b_low[i];
    d.rows_a_high[i / 3][i % 3] = a_high[i];
    d.rows_b_high[i / 3][i % 3] = b_high[i];
  }
  // A low, B low, A high, B high.
  const f32 fog[12] = {0.80f, 0.85f, 0.90f, 0.70f, 0.78f, 0.88f, 0.75f, 0.82f, 0.90f, 0.60f, 0.70f, 0.85f};
  for (s32 i = 0; i < 12; ++i) d.fog_colours[i] = fog[i];
  d.altitude_band[0] = 0.0f;
  d.altitude_band[1] = 10000.0f;
  d.fog_distances[0] = 2000.0f;
  d.fog_distances[1] = 20000.0f;
  // Front then back elevations (degrees) of rings 0 to 8: ring 5 is the last at the horizon.
  const f32 front[9] = {80.0f, 60.0f, 40.0f, 25.0f, 12.0f, 0.0f, -10.0f, -30.0f, -60.0f};
  for (s32 r = 0; r < 9; ++r) {
    d.ring_elevations[r] = front[r];
    d.ring_elevations[9 + r] = front[r];
  }
  const f32 light_1[6] = {1.0f, 0.98f, 0.92f, 1.0f, 0.95f, 0.88f};
  const f32 light_2[6] = {0.40f, 0.42f, 0.48f, 0.35f, 0.38f, 0.45f};
  for (s32 i = 0; i < 6; ++i) d.main_colour_1[i] = light_1[i], d.main_colour_2[i] = light_2[i];
  d.main_elevation[0] = 45.0f;
  d.main_elevation[1] = 45.0f;
  return d;
}

constexpr SunDefaults sun_defaults() {
  SunDefaults d{};
  d.azimuth = 0.0f;
  const f32 disc[6] = {1.0f, 1.0f, 0.95f, 1.0f, 0.95f, 0.85f};
  const f32 glare[6] = {1.0f, 0.95f, 0.85f, 1.0f, 0.90f, 0.75f};
  for (s32 i = 0; i < 6; ++i) d.disc_colours[i] = disc[i], d.glare_colours[i] = glare[i];
  d.glow[0] = d.glow[1] = 0.6f;
  d.disc_size[0] = d.disc_size[1] = 1.0f;
  d.elevation[0] = d.elevation[1] = 45.0f;
  d.altitude_band[0] = 0.0f;
  d.altitude_band[1] = 10000.0f;
  d.glare_size[0] = d.glare_size[1] = 64.0f;
  d.sun_flags = kSunFlagDisc | kSunFlagGlare;
  return d;
}

}  // namespace

PROVISIONAL_VALUE(g_SkyDefaults, sky_defaults());
PROVISIONAL_VALUE(g_SunDefaults, sun_defaults());
PROVISIONAL_STRING(k_SkySpriteTextureName, "sky_sprite");
PROVISIONAL_STRING(k_SunDiscTextureName, "sun_disc");
PROVISIONAL_STRING(k_SunGlowTextureName, "sun_glow");
PROVISIONAL_STRING(k_SunGlareTextureName, "sun_glare");
PROVISIONAL_STRING(k_SunFlareTextureName, "sun_flare");
