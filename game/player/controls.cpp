// The player controls: the pad becomes stick values and a 16-slot input mask, each slot maps
// to one of seventeen actions through the game settings, and each action's handler (called
// through the image's action table) writes one field of the flight block: an input axis, the
// throttle input, a hold counter or a request bit.
#include <cmath>

#include "game/engine/input/input.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"

namespace {

// Pad bits of the held word.
constexpr u32 kControlsPadSelect = 0x0001;
constexpr u32 kControlsPadL = 0x0100;
constexpr u32 kControlsPadR = 0x0200;
constexpr u32 kPadTriangle = 0x1000;
constexpr u32 kPadCircle = 0x2000;
constexpr u32 kPadCross = 0x4000;
constexpr u32 kPadSquare = 0x8000;
constexpr u32 kPadUp = 0x100000;  // the input module's copies of the D-pad
constexpr u32 kPadDown = 0x200000;
constexpr u32 kPadLeft = 0x400000;
constexpr u32 kPadRight = 0x800000;

// Mission flag word bit: the mission is forced to end.
constexpr u32 kMissionForcedEnd = 0x100;
// The special weapon whose class keeps the missile camera off.
constexpr u8 kClassNoMissileCamera = 13;

constexpr u32 bit(s32 i) { return 1u << i; }

// The slot number is narrowed to a signed byte and passed on without a range check, so callers
// keep it within the slots the settings hold.
s32 action_of(Game g, s32 slot) { return Config_GetInputAction(g, g_Config.ptr(), static_cast<s8>(slot)); }

// The three kinds of handler the action table holds.
using AxisHandler = void(ObjectP, AircraftP, s32, f32);
using StateHandler = void(ObjectP, AircraftP, s32);

// The action number picks both the handler and the signature it is called with: those below
// kActionAutoLevel take the analogue amount, the others only a state. Reordering the action table
// across that boundary would call a handler with the wrong arguments.
void call_action(Game g, s32 action, ObjectP o, AircraftP b, s32 state, f32 amount) {
  const u32 handler = *g_CtrlActionTable[action];
  if (action < kActionAutoLevel)
    call_guest<AxisHandler>(g, handler, o, b, state, amount);
  else
    call_guest<StateHandler>(g, handler, o, b, state);
}

// An axis handler writes its axis only when pressed and the axis is still exactly 0: the
// digital value without an amount, else the amount's magnitude with the handler's sign.
bool set_axis(Ptr<f32> axis, s32 pressed, f32 amount, f32 digital, f32 sign) {
  // The zero test makes the first pressed action own the axis for the frame. It works only because
  // Ctrl_Update clears the axes before it dispatches.
  if (!pressed || *axis != 0.0f) return false;
  *axis = amount == 0.0f ? digital : sign * std::fabs(amount);
  // True tells the caller that its value was taken, so the extra pitch steps and the rudder ramp
  // are added only by the handler that won the axis.
  return true;
}

// With the assisted control type the rudder becomes roll.
void assisted_rudder(Game g, AircraftP b) {
  if (Config_GetByte7055(g, g_Config.ptr()) == 0) return;
  // The sign flips because left is positive on the yaw axis and negative on the roll axis. Any
  // roll written earlier in the frame is replaced.
  b->roll_input = -b->yaw_input;
  b->yaw_input = 0.0f;
  // This also discards the ramp step the rudder handler has just added.
  b->rudder_ramp = 0.0f;
}

// Drops the current target and each lock slot together with its locked and tracking flags, so
// handles and flags can't disagree after a weapon switch.
void clear_locks(AircraftP b) {
  b->target_handle &= kHandleClearMask;
  for (s32 s = 0; s < kLockSlots; ++s) {
    b->lock_handles[s] &= kHandleClearMask;
    b->state_flags &= ~(pls_slot_locked(s) | pls_slot_tracking(s));
  }
}

}  // namespace

// throttle_input is left alone on purpose of its ramp: Ctrl_Brake and Ctrl_Accelerate build on its
// value from frame to frame.
GAME_BODY(Ctrl_ClearAxes, void, ObjectP, AircraftP b) {
  b->pitch_input = 0.0f;
  b->yaw_input = 0.0f;
  b->roll_input = 0.0f;
}

// With the exchange setting on, the stick slots 0..3 and the D-pad slots 4..7 trade places, so 1
// gives 5 and 5 gives 1. Applying it twice returns the original slot; slots from 8 up are
// unaffected.
GAME_BODY(Ctrl_SwapPadIndex, s32, s32 slot) {
  if (Config_GetByte7058(g, g_Config.ptr()) == 0) return slot;
  if (slot >= 0 && slot <= 3) return slot + 4;
  if (slot >= 4 && slot <= 7) return slot - 4;
  return slot;
}

// The action is read as a signed byte, so a stored value can come back negative. Ctrl_Update
// filters such values out before it uses them as an index.
GAME_BODY(Config_GetInputAction, s32, ConfigP c, s8 slot) {
  return c.load<s8>(static_cast<u32>(offsetof(GameConfig, option_block) + slot));
}

// Returns the mask of pressed slots and writes the shaped stick values. The auto_level flag is
// only raised here, not lowered, so the caller has to zero it first.
GAME_BODY(Ctrl_ReadPad, u32, Ptr<f32> out_x, Ptr<f32> out_y, Ptr<u8> auto_level) {
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP(0));
  f32 x = static_cast<f32>(pad->stick[2]) / k_CtrlStickScale;
  f32 y = static_cast<f32>(pad->stick[3]) / k_CtrlStickScale;
  for (f32* v : {&x, &y}) {
    // The clamp comes before the squaring below, which would otherwise enlarge any overshoot.
    if (*v < k_CtrlStickMin)
      *v = k_CtrlStickMin;
    else if (*v > k_CtrlStickMax)
      *v = k_CtrlStickMax;
  }
  // Squaring while keeping the sign softens small movements and leaves full deflection as it is:
  // 0.5 becomes 0.25, -0.5 becomes -0.25 and 1 stays 1.
  x = std::fabs(x) * x;
  y = std::fabs(y) * y;
  *out_x = x;
  *out_y = y;

  const u32 held = pad->held & Input_GetMask(g, g_Input.ptr());
  u32 mask = 0;
  // Any non-zero deflection counts as pressed, since no dead zone is applied in this function.
  // Opposite directions of one axis can't be set together.
  if (y < 0.0f) mask |= bit(0);
  if (y > 0.0f) mask |= bit(1);
  if (x < 0.0f) mask |= bit(2);
  if (x > 0.0f) mask |= bit(3);
  if (held & kPadUp)
    mask |= bit(4);
  else if (held & kPadDown)
    mask |= bit(5);
  if (held & kPadLeft)
    mask |= bit(6);
  else if (held & kPadRight)
    mask |= bit(7);
  const u32 shoulders = held & (kControlsPadL | kControlsPadR);
  // Both shoulder buttons together form a slot of their own: slot 8 is set and neither 9 nor 10,
  // so the combination doesn't also trigger the single-button actions.
  if (shoulders == (kControlsPadL | kControlsPadR))
    mask |= bit(8);
  else if (shoulders == kControlsPadL)
    mask |= bit(9);
  else if (shoulders == kControlsPadR)
    mask |= bit(10);
  if (held & kControlsPadSelect) mask |= bit(11);
  if (held & kPadCross) mask |= bit(13);
  if (held & kPadCircle) mask |= bit(12);
  if (held & kPadSquare) mask |= bit(15);
  if (held & kPadTriangle) mask |= bit(14);

  // While the pilot input is locked, stick directions count only when they carry the
  // auto-level action; a held D-pad or button slot with that action reports it.
  for (s32 i = 0; i < kInputSlots; ++i) {
    const s32 s = Ctrl_SwapPadIndex(g, i);
    if (s > 3) {
      if (action_of(g, i) == kActionAutoLevel && (mask & bit(i))) *auto_level = 1;
    } else if ((g_PlayerAircraft->state_flags & PLS_INPUT_LOCKED) && action_of(g, i) != kActionAutoLevel) {
      // Here i is the settings entry and s the pad slot that carries it. With the exchange on,
      // entry 6 belongs to stick slot 2, so bit 2 is cleared unless entry 6 is auto-level.
      mask &= ~bit(s);
    }
  }

  // Slots that carry the same action are pressed together.
  for (s32 i = 0; i < kInputSlots; ++i) {
    if (action_of(g, i) == kActionNone) continue;
    for (s32 k = 0; k < kInputSlots; ++k) {
      if (k == i) continue;
      // The comparison uses the actions after the exchange, the same lookup the dispatch in
      // Ctrl_Update makes.
      if (action_of(g, Ctrl_SwapPadIndex(g, i)) != action_of(g, Ctrl_SwapPadIndex(g, k))) continue;
      // If slots 0 and 12 share an action and only 12 is down, both bits end up set. For an axis
      // action slot 0 is then dispatched first, and with the stick centred its amount is 0, so
      // set_axis takes the digital value.
      if (mask & (bit(i) | bit(k))) mask |= bit(i) | bit(k);
    }
  }
  return mask;
}

// Runs the frame in a fixed order: clear the axes, read the pad, blank the mask if control is
// denied, dispatch the actions, then apply inversion, locks and ramps to what the handlers wrote.
// The last group overrides handler results, so it can't move ahead of the dispatch.
GAME_BODY(Ctrl_Update, void, ObjectP o, AircraftP b) {
  GuestFrame f(g);
  const Ptr<f32> x = f.alloc<f32>();
  const Ptr<f32> y = f.alloc<f32>();
  const Ptr<u8> auto_level = f.alloc<u8>();
  Ctrl_ClearAxes(g, o, b);
  *auto_level = 0;
  u32 mask = Ctrl_ReadPad(g, x, y, auto_level);

  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  // Blanking the mask makes the whole pad look released. Since the blank mask is also what gets
  // stored for the next frame, a button held throughout counts as a new press once control
  // returns.
  if ((b->state_flags & PLS_OUTSIDE_OUTER) || ((mode == 3 || mode == 5) && b->airspeed <= 0.0f) ||
      NetMatch_IsEnding(g) != 0 || (b->state_flags & PLS_NET_DESTROYED) ||
      ((g_MissionWork->flags & kMissionForcedEnd) && mode != 0))
    mask = 0;

  // Each action is called once: pressed by its first pressed slot, else released by its first
  // slot. The dispatch runs on a locked frame too, so every held action sees the release.
  u32 pressed_done = 0, released_done = 0, dispatched = 0;
  for (s32 i = 0; i < kInputSlots; ++i) {
    const s32 action = action_of(g, Ctrl_SwapPadIndex(g, i));
    // The unsigned cast rejects negative actions along with those past the table, which protects
    // both the shift in bit() and the table lookup.
    if (static_cast<u32>(action) >= kCtrlActions) continue;
    // Once an action has been sent as pressed, a later released slot with the same action is
    // ignored. Otherwise that release would undo the press, for example by zeroing missile_hold.
    if (pressed_done & bit(action)) continue;
    const bool down = (mask & bit(i)) != 0;
    if (down) {
      pressed_done |= bit(action);
    } else {
      if (released_done & bit(action)) continue;
      released_done |= bit(action);
    }
    dispatched |= bit(action);
    s32 state = down ? 1 : 0;
    f32 amount = 0.0f;
    if (action < kActionAutoLevel) {
      // Only the stick slots supply an amount; for the rest it stays 0, which selects the digital
      // value in set_axis.
      if (i == 0 || i == 1) amount = *y;
      if (i == 2 || i == 3) amount = *x;
    } else if (action >= 14) {
      // Actions from 14 up see a press for one frame only. A slot that is down now and was up in
      // the previous mask gives 1; on the next frame, still down, it gives 0.
      state = down && !(b->prev_input_mask & bit(i)) ? 1 : 0;
    }
    call_action(g, action, o, b, state, amount);
  }
  // Actions that no slot carries still get a release, so their hold counters reset and the
  // throttle input drifts back to 0. Axis actions are left out because a release does nothing to
  // them.
  for (s32 action = kActionAutoLevel; action < kCtrlActions; ++action)
    if (!(dispatched & bit(action))) call_action(g, action, o, b, 0, 0.0f);

  // The lock has to be set after the dispatch: the release branch of Ctrl_AutoLevel clears
  // PLS_INPUT_LOCKED and would wipe it in the same frame.
  if (NetMatch_IsEnding(g) != 0 || (b->state_flags & PLS_NET_DESTROYED)) b->state_flags |= PLS_INPUT_LOCKED;
  if (Config_GetByte7057(g, g_Config.ptr()) != 0) b->pitch_input = -b->pitch_input;
  const PlayerWorkP w = player_work(o);
  // The stage is taken as a signed byte, so a low byte of 255 reads as -1 and doesn't pass the
  // test for 5 and above.
  const s8 stage = static_cast<s8>(w->mode_stage);
  if (mode == 1 && stage >= 5) {
    b->state_flags &= ~PLS_INPUT_LOCKED;
    // Stage 5 locks the input, later stages request auto-level instead; in both cases the axes and
    // the throttle input the handlers wrote are thrown away.
    b->state_flags |= stage == 5 ? PLS_INPUT_LOCKED : PLS_AUTO_LEVEL;
    b->pitch_input = b->roll_input = b->yaw_input = 0.0f;
    b->throttle_input = 0.0f;
  }
  if ((g_MissionWork->flags & kMissionForcedEnd) && mode != 0) b->state_flags |= PLS_INPUT_LOCKED;

  // Without yaw input, or on the ground whatever the input, the ramp moves back toward 0. Each
  // branch stops at 0, so a last step larger than the remainder can't carry it to the other side.
  if (b->yaw_input == 0.0f || (b->state_flags & PLS_ON_GROUND)) {
    if (b->rudder_ramp < 0.0f) {
      b->rudder_ramp += k_CtrlRudderDecay;
      if (b->rudder_ramp > 0.0f) b->rudder_ramp = 0.0f;
    } else if (b->rudder_ramp > 0.0f) {
      b->rudder_ramp -= k_CtrlRudderDecay;
      if (b->rudder_ramp < 0.0f) b->rudder_ramp = 0.0f;
    }
  }
  // Outside mode 0 only the upper four bits survive, so 0x35 becomes 0x30. Low-bit requests made
  // by this frame's handlers are dropped as well.
  if (mode != 0) b->action_flags &= 0xF0;
  // Yaw is kept while the input is locked. This line follows the places above that set the lock so
  // that it takes effect in the same frame.
  if (b->state_flags & PLS_INPUT_LOCKED) b->pitch_input = b->roll_input = 0.0f;

  // Auto-level ends when a stick slot carrying its action is pushed while no D-pad or button
  // slot holds it.
  if (b->state_flags & PLS_AUTO_LEVEL) {
    // With the exchange on, stick slot c carries entry c + 4, the same mapping Ctrl_SwapPadIndex
    // gives for 0..3.
    const bool exchange = Config_GetByte7058(g, g_Config.ptr()) != 0;
    for (s32 c = 0; c < 4; ++c)
      if (action_of(g, exchange ? c + 4 : c) == kActionAutoLevel && (mask & bit(c)) && *auto_level == 0)
        b->state_flags &= ~PLS_AUTO_LEVEL;
  }
  // Stores the mask after blanking and joining, which is the form the press test for actions from
  // 14 up compares against.
  b->prev_input_mask = mask;
}

// ---- axis actions -----------------------------------------------------------------------------

GAME_BODY(Ctrl_PitchUp, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  set_axis(b.at(&PlayerAircraft::pitch_input), pressed, amount, k_CtrlPitchUp, 1.0f);
}

GAME_BODY(Ctrl_PitchDown, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  set_axis(b.at(&PlayerAircraft::pitch_input), pressed, amount, k_CtrlPitchDown, -1.0f);
}

GAME_BODY(Ctrl_PitchUpExtra, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  // The step is added only if this handler set the axis, and it follows the sign of the value, so
  // it isn't added on top of another action's input.
  if (!set_axis(b.at(&PlayerAircraft::pitch_input), pressed, amount, k_CtrlPitchUpExtra, 1.0f)) return;
  if (b->pitch_input >= 0.0f)
    b->pitch_input += k_CtrlPitchUpExtraStep;
  else
    b->pitch_input -= k_CtrlPitchUpExtraStep;
}

GAME_BODY(Ctrl_PitchDownExtra, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  if (!set_axis(b.at(&PlayerAircraft::pitch_input), pressed, amount, k_CtrlPitchDownExtra, -1.0f)) return;
  if (b->pitch_input >= 0.0f)
    b->pitch_input += k_CtrlPitchDownExtraStep;
  else
    b->pitch_input -= k_CtrlPitchDownExtraStep;
}

GAME_BODY(Ctrl_RudderLeft, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  if (!set_axis(b.at(&PlayerAircraft::yaw_input), pressed, amount, k_CtrlRudderLeft, 1.0f)) return;
  // The limit is tested before the step, so the ramp can end up to one step above it. It grows for
  // each frame the rudder is held and shrinks in Ctrl_Update.
  if (b->rudder_ramp < k_CtrlRudderLeftRampMax) b->rudder_ramp += k_CtrlRudderLeftRampStep;
  assisted_rudder(g, b);
}

GAME_BODY(Ctrl_RudderRight, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  if (!set_axis(b.at(&PlayerAircraft::yaw_input), pressed, amount, k_CtrlRudderRight, -1.0f)) return;
  if (k_CtrlRudderRightRampMin < b->rudder_ramp) b->rudder_ramp -= k_CtrlRudderRightRampStep;
  assisted_rudder(g, b);
}

GAME_BODY(Ctrl_RollLeft, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  set_axis(b.at(&PlayerAircraft::roll_input), pressed, amount, k_CtrlRollLeft, -1.0f);
}

GAME_BODY(Ctrl_RollRight, void, ObjectP, AircraftP b, s32 pressed, f32 amount) {
  set_axis(b.at(&PlayerAircraft::roll_input), pressed, amount, k_CtrlRollRight, 1.0f);
}

// ---- held actions -------------------------------------------------------------------------------

GAME_BODY(Ctrl_AutoLevel, void, ObjectP, AircraftP b, s32 held) {
  if (!held) {
    b->state_flags &= ~(PLS_INPUT_LOCKED | PLS_AUTO_LEVEL);
    b->level_hold = 0;
    return;
  }
  b->level_hold = static_cast<u8>(b->level_hold + 1);
  if (b->level_hold < 15) return;
  // Stick input at this moment only delays engagement: the counter stays at 15, so the test is
  // repeated on each further held frame.
  if (b->roll_input == 0.0f && b->pitch_input == 0.0f) b->state_flags |= PLS_INPUT_LOCKED | PLS_AUTO_LEVEL;
  // Pinning the counter keeps the byte from wrapping to 0 during a long hold.
  b->level_hold = 15;
}

// Shares throttle_input with Ctrl_Accelerate. Braking pulls the value down, and its release raises
// only negative values, so a positive value is left to the release of Ctrl_Accelerate.
GAME_BODY(Ctrl_Brake, void, ObjectP, AircraftP b, s32 held) {
  if (held) {
    if (k_CtrlBrakeMin < b->throttle_input) b->throttle_input -= k_CtrlBrakeStep;
  } else if (b->throttle_input < 0.0f) {
    b->throttle_input += k_CtrlBrakeRelease;
    if (b->throttle_input > 0.0f) b->throttle_input = 0.0f;
  }
}

GAME_BODY(Ctrl_Accelerate, void, ObjectP, AircraftP b, s32 held) {
  if (held) {
    if (b->throttle_input < k_CtrlAccelMax) b->throttle_input += k_CtrlAccelStep;
  } else if (b->throttle_input > 0.0f) {
    b->throttle_input -= k_CtrlAccelRelease;
    if (b->throttle_input < 0.0f) b->throttle_input = 0.0f;
  }
}

// One button gives two requests: a short tap asks for a switch when it is released, a hold of ten
// frames or more raises ACT_TARGET_HELD while it lasts.
GAME_BODY(Ctrl_SwitchTarget, void, ObjectP, AircraftP b, s32 held) {
  if (held) {
    b->target_switch_hold = static_cast<u8>(b->target_switch_hold + 1);
    if (b->target_switch_hold >= 10) {
      b->action_flags |= ACT_TARGET_HELD;
      // The cap also keeps a long hold outside the 2..9 range, so letting go of it doesn't count
      // as a tap.
      b->target_switch_hold = 10;
    }
    return;
  }
  // A tap of 2..9 frames switches; a one-frame press does nothing.
  if (b->target_switch_hold >= 2 && b->target_switch_hold <= 9)
    b->action_flags |= ACT_SWITCH_TARGET;
  else
    b->action_flags &= static_cast<u8>(~ACT_TARGET_HELD);
  b->target_switch_hold = 0;
}

GAME_BODY(Ctrl_FireGun, void, ObjectP, AircraftP b, s32 held) {
  if (held) b->action_flags |= ACT_GUN;
}

// The first held frame asks for a launch, once per press, and holding on asks for the missile
// camera from the tenth frame.
GAME_BODY(Ctrl_FireMissile, void, ObjectP o, AircraftP b, s32 held) {
  if (!held) {
    b->missile_hold = 0;
    b->action_flags &= static_cast<u8>(~ACT_MISSILE_CAMERA);
    return;
  }
  if (b->missile_hold == 0) {
    b->missile_hold = 1;
    b->action_flags |= ACT_LAUNCH;
    return;
  }
  // While the target button is held too, the count stands still and no new camera request is made.
  if (b->target_switch_hold != 0) return;
  b->missile_hold = static_cast<u8>(b->missile_hold + 1);
  if (b->missile_hold < 10) return;
  if ((player_work(o)->weapon_select == kSelectStandard ||
       WpnPrmP(b->weapon_rows[1])->weapon_class != kClassNoMissileCamera) &&
      Config_GetByte322(g, g_Config.ptr()) <= 2)
    b->action_flags |= ACT_MISSILE_CAMERA;
  b->missile_hold = 10;
}

// ---- edge actions -------------------------------------------------------------------------------

GAME_BODY(Ctrl_ToggleHudPanel, void, ObjectP, AircraftP b, s32 pressed) {
  if (pressed) b->action_flags |= ACT_HUD_PANEL;
}

// Each weapon has one bit in weapon_select: bit 1 is the standard one with weapon_ammo[0], bit 2
// the special one with weapon_ammo[1].
GAME_BODY(Ctrl_SwitchWeapon, void, ObjectP o, AircraftP b, s32 pressed) {
  if (!pressed || Config_GetByte340(g, g_Config.ptr()) != 0) return;
  const PlayerWorkP w = player_work(o);
  for (s32 k = 1; k <= 2; ++k) {
    if (!(w->weapon_select & bit(k))) continue;
    // Switching to the special weapon is allowed while it is flagged unavailable.
    const bool available =
        k == 1 ? (b->weapon_ammo[1] != 0 || (b->state_flags & PLS_SPECIAL_UNAVAILABLE)) : b->weapon_ammo[0] != 0;
    if (available) {
      const s32 other = k == 1 ? 2 : 1;
      // From a value of 2 with special ammunition left, bit 1 is cleared and bit 2 set, giving 4,
      // and the select-special event is raised.
      w->weapon_select = static_cast<u8>((w->weapon_select & ~bit(k)) | bit(other));
      b->sound_events |= other == 1 ? PLE_SELECT_STANDARD : PLE_SELECT_SPECIAL;
      clear_locks(b);
      // Without this return the second pass would find the bit just set and could switch straight
      // back.
      return;
    }
    // The sound is only requested here; Aircraft_UpdateEffects plays it and then clears the
    // events. The flash goes to the weapon that couldn't be selected.
    b->sound_events |= PLE_REFUSED;
    Hud_StartFireFlash(g, k == 1 ? kFlashSpecial : kFlashStandard);
  }
}

GAME_BODY(Ctrl_ChangeView, void, ObjectP, AircraftP b, s32 pressed) {
  if (!pressed) return;
  const u8 view = static_cast<u8>(Config_GetByte322(g, g_Config.ptr()));
  // Views 0, 1 and 2 follow each other in a ring, 2 going back to 0. In any higher view the button
  // steps a separate setting through 0..2 and leaves the view alone.
  if (view <= 2) {
    GuestFrame f(g);
    const CameraParamsP params = f.alloc<CameraParams>();
    Camera_DefaultParams(g, params);
    params->mode = 3;
    Camera_SetMode(g, view == 2 ? 0 : view + 1, params.addr());
  } else {
    s32 next = Config_GetByte7052(g, g_Config.ptr()) + 1;
    if (next == 3) next = 0;
    Config_SetByte7052(g, g_Config.ptr(), static_cast<u8>(next));
  }
  // A view change cancels auto-level.
  b->state_flags &= ~(PLS_INPUT_LOCKED | PLS_AUTO_LEVEL);
  // A button still held has to count through the full 15 frames again before auto-level returns.
  b->level_hold = 0;
}
