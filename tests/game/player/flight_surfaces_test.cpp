// The end of the flight pass: display offsets and the model's parts, the draw with its flags,
// and the lock cone.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kSurfacesObject = 0x093c0000;
constexpr u32 kUnit = 0x093c0400;
constexpr u32 kBlend = 0x093c1000;

// Aircraft_AnimateControls runs for real here. Only Anim_DriveByInputs is replaced, by a recording
// fake, so the tests see both the fields written to the object and aircraft and the arguments
// handed on.
class FlightSurfaces : public GameTest {
 protected:
  void SetUp() override {
    // These constants are exact in binary, so results built from them alone can be compared with
    // EXPECT_EQ. Values such as 0.9 or 0.2 round, and those checks use EXPECT_FLOAT_EQ.
    for (auto [c, v] :
         {std::pair{k_DisplayOffsetScale, 0.5f}, std::pair{k_NozzleN1, 0.5f}, std::pair{k_NozzleN2, 0.25f},
          std::pair{k_AnimInputHalf, 0.5f}, std::pair{k_AnimBlendScale, 2.0f}, std::pair{k_AnimSpeedA, 1.0f},
          std::pair{k_AnimSpeedB, 2.0f}, std::pair{k_AnimSpeedC, 3.0f}, std::pair{k_AnimSpeedDivisor, 4.0f},
          std::pair{k_LockConeWide, 0.5f}, std::pair{k_LockConeNormal, 0.25f}})
      m.plant(c, v);
    drive = &m.fake(Anim_DriveByInputs);
  }
  void animate(u32 blend) { Aircraft_AnimateControls(m.game(), o, b, blend); }

  ObjectP o{kSurfacesObject};
  AircraftP b = g_PlayerAircraft.ptr();
  FakeCalls<u32, u32, f32, f32, f32, f32, f32, f32>* drive = nullptr;
};

TEST_F(FlightSurfaces, OffsetsAlwaysThePartsOnlyWithABlendTable) {
  g_Config->flight_mode = 2;
  b->rudder_ramp = 0.2f;
  b->reticle_progress = 0.4f;
  b->nozzle_anim = 0.75f;
  animate(0);
  // Each offset is its source times the 0.5 display scale: 0.2 gives 0.1 and 0.4 gives 0.2. They
  // are written even though the blend address is 0, while nozzle_anim keeps its 0.75.
  EXPECT_FLOAT_EQ(o->rot2.z, 0.1f);
  EXPECT_FLOAT_EQ(o->rot2.x, 0.2f);
  EXPECT_EQ(b->nozzle_anim, 0.75f);
  EXPECT_EQ(drive->count(), 0u);

  g_Config->flight_mode = 1;  // no pitch offset below mode 2
  b->pitch_input = 1;
  b->yaw_input = -1;
  b->roll_input = 0;
  b->airbrake_blend = 0.5f;
  b->airspeed = 2;
  b->throttle = 0.9f;
  animate(kBlend);
  EXPECT_FLOAT_EQ(o->rot2.x, 0.2f);
  ASSERT_EQ(drive->count(), 1u);
  const auto& [anim, blend, pitch, yaw, roll, nozzle, brake, speed] = (*drive)[0];
  EXPECT_EQ(anim, kSurfacesObject + 80);
  EXPECT_EQ(blend, kBlend);
  // A stick input maps from -1..1 to 0..1 by half plus a half: 1 gives 1, -1 gives 0 and 0 gives
  // 0.5. The airbrake goes through the blend scale, 0.5 × 2 = 1.
  EXPECT_EQ(std::make_tuple(pitch, yaw, roll, brake, speed), std::make_tuple(1.0f, 0.0f, 0.5f, 1.0f, 3.0f));
  EXPECT_FLOAT_EQ(nozzle, 0.35f * 2.0f);  // (0.9 - 0.5) × 0.25 + 0.25, by the blend scale
}

TEST_F(FlightSurfaces, NozzleValue) {
  struct Case {
    u32 flags;
    f32 burner, nozzle, throttle, result;
  };
  for (const Case& c : {Case{PLS_AFTERBURNER, 0.5f, 0.0f, 0.0f, 0.25f},  // the throttle ignored
                        Case{0, 0.0f, 0.1f, 0.9f, 0.25f},                // the nozzle below N2
                        Case{0, 0.0f, 0.3f, 0.4f, 0.25f},                // the throttle below N1
                        Case{0, 0.0f, 0.3f, 0.9f, 0.35f}}) {
    // All four inputs are set again for each case because animate() writes its result back into
    // nozzle_anim, which is also an input.
    b->state_flags = c.flags;
    b->afterburner_blend = c.burner;
    b->nozzle_anim = c.nozzle;
    b->throttle = c.throttle;
    animate(kBlend);
    EXPECT_FLOAT_EQ(b->nozzle_anim, c.result);
  }
}

TEST_F(FlightSurfaces, DrawFlagsFollowTheViewAndTheAircraft) {
  s32 view = 0;
  m.fake(Camera_GetViewMode, [&](Game) { return view; });
  auto& four = m.fake(Obj_AddFourToDrawBytes);
  // Keeps the matrix address given to the builder, so the check below proves that the draw
  // receives that same matrix.
  MtxP built;
  m.fake(Obj_BuildMatrix, [&](Game, ObjectP, MtxP dst, s32 from_rot2) {
    built = dst;
    EXPECT_EQ(from_rot2, 1);
  });
  auto& draws = m.fake(Model_DrawObject);
  struct Case {
    s32 view;
    u32 state;
    u32 flags;
  };
  for (const Case& c : {Case{1, 0, 3}, Case{1, PLS_DESTROYED, 0}, Case{2, 0, 0}, Case{3, 0, 3}}) {
    view = c.view;
    b->state_flags = c.state;
    // The fake accumulates calls, so without this the second case would count two draws. The other
    // fake is left uncleared and totals four, one per case, the destroyed aircraft included.
    draws.calls.clear();
    Aircraft_UpdateModel(m.game(), o, b);
    ASSERT_EQ(draws.count(), 1u);
    EXPECT_EQ(draws[0], std::make_tuple(o, built, c.flags, 0u));
  }
  EXPECT_EQ(four.count(), 4u);
}

TEST_F(FlightSurfaces, LockConePerUnit) {
  const ObjectP unit(kUnit);
  struct Case {
    u32 unit, air, ability;
    bool wide;
  };
  // Without a unit no ability bit widens the cone. With one, 0x10 suffices, 0x10000 also needs
  // frame flag 0x1000, and 0x20000 needs that flag clear.
  for (const Case& c : {Case{0, 0, 0x10 | 0x10000 | 0x20000, false}, Case{kUnit, 0, 0, false},
                        Case{kUnit, 0, 0x10, true}, Case{kUnit, 0x1000, 0x10000, true}, Case{kUnit, 0, 0x10000, false},
                        Case{kUnit, 0, 0x20000, true}, Case{kUnit, 0x1000, 0x20000, false}}) {
    unit->frame_flags = c.air;
    // The result is a cosine, so the wider cone has the smaller value: about 0.878 for 0.5 rad
    // against 0.969 for 0.25.
    EXPECT_EQ(Aircraft_LockConeCos(m.game(), ObjectP(c.unit), c.ability), std::cos(c.wide ? 0.5f : 0.25f))
        << std::hex << c.unit << " " << c.air << " " << c.ability;
  }
}

}  // namespace
