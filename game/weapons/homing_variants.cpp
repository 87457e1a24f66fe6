// The loft, level and aim-homing flight routines: the guided frame with the loft seeker and
// the stall, with the level seeker and the sink of an unguided missile, and with the plain
// seeker while the target stays inside the aim circle.
#include "game/weapons/homing.h"

namespace {

//                                    consts          seeker             notice no-guid untrack stall  sink   circle credit
constexpr HomingStyle kLoft{&k_LoftConsts, SeekerLoop::Loft, false, true, false, true, false, false, true};
constexpr HomingStyle kLevel{&k_LevelConsts, SeekerLoop::Level, false, false, false, false, true, false, true};
constexpr HomingStyle kAim{&k_AimConsts, SeekerLoop::Plain, false, true, true, false, false, true, true};

}  // namespace

GAME_BODY(Missile_UpdateLoftHoming, s32, ObjectP o, ProjWorkP work) { return homing_frame(g, o, work, kLoft); }

GAME_BODY(Missile_UpdateLevelHoming, s32, ObjectP o, ProjWorkP work) { return homing_frame(g, o, work, kLevel); }

GAME_BODY(Missile_UpdateAimHoming, s32, ObjectP o, ProjWorkP work) { return homing_frame(g, o, work, kAim); }
