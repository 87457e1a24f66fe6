// The end of the player's flight pass: the display offsets and the model's moving parts from
// the inputs and the speed, the object's matrix and its draw, and the lock cone per unit.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/model/model_objects.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"

namespace {

constexpr u32 kAnimInstance = 80;  // the model's animation instance in the object
constexpr u32 kFlightSurfacesViewInside = 0x1;
constexpr u32 kDrawInside = 3;
constexpr u32 kUnitAir = 0x1000;  // a unit's word +140: an air unit

}  // namespace

GAME_BODY(Aircraft_AnimateControls, void, ObjectP o, AircraftP b, u32 blend_table) {
  const f32 offset = k_DisplayOffsetScale;
  o->rot2.z = o->rot2.z + b->rudder_ramp * offset;
  if (Config_GetByte340(g, g_Config.ptr()) > 1) o->rot2.x = o->rot2.x + b->reticle_progress * offset;
  if (blend_table == 0) return;

  const f32 n1 = k_NozzleN1, n2 = k_NozzleN2;
  f32 nozzle;
  if (b->state_flags & PLS_AFTERBURNER)
    nozzle = n1 - b->afterburner_blend * n1;
  else if (b->nozzle_anim < n2)
    nozzle = n2;
  else if (b->throttle < n1)
    nozzle = n2;
  else
    nozzle = (b->throttle - n1) * n2 + n2;
  b->nozzle_anim = nozzle;

  const f32 half = k_AnimInputHalf, blend = k_AnimBlendScale;
  Anim_DriveByInputs(g, o.addr() + kAnimInstance, blend_table, b->pitch_input * half + half, b->yaw_input * half + half,
                     b->roll_input * half + half, b->nozzle_anim * blend, b->airbrake_blend * blend,
                     b->airspeed * k_AnimSpeedA * k_AnimSpeedB * k_AnimSpeedC / k_AnimSpeedDivisor);
}

GAME_BODY(Aircraft_UpdateModel, void, ObjectP o, AircraftP b) {
  const u32 view = static_cast<u32>(Camera_GetViewMode(g));
  const u32 flags = (view & kFlightSurfacesViewInside) && !(b->state_flags & PLS_DESTROYED) ? kDrawInside : 0;
  GuestFrame frame(g);
  Obj_AddFourToDrawBytes(g, o);
  const MtxP world = frame.alloc<Mtx>();
  Obj_BuildMatrix(g, o, world, 1);
  Model_DrawObject(g, o, world, flags, 0);
}

GAME_BODY(Aircraft_LockConeCos, f32, ObjectP unit, u32 ability) {
  bool wide = false;
  if (unit) {
    const bool air = (unit->frame_flags & kUnitAir) != 0;
    wide = (ability & 0x10) || ((ability & 0x10000) && air) || ((ability & 0x20000) && !air);
  }
  return ::cosf(wide ? k_LockConeWide : k_LockConeNormal);
}
