// The player controls: the pad as stick values and an input mask, the dispatch of the seventeen
// actions through the image's action table (once per action, held and edge states, locked
// frames), the axis, throttle, hold and request handlers, the weapon switch and the view change.
#include "game/engine/input/input.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_sync.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Addresses in the test machine's memory for the player object, the pad record and the special
// weapon's row.
constexpr u32 kControlsPlayer = 0x09300000;
constexpr u32 kControlsPad = 0x09300400;
constexpr u32 kSpecialRow = 0x09300500;

// Actions as the test's action table numbers them: the handlers in address order.
enum Action : s8 {
  PitchUp,
  PitchDown,
  PitchUpExtra,
  PitchDownExtra,
  RudderLeft,
  RudderRight,
  RollLeft,
  RollRight,
  AutoLevel,
  Brake,
  Accelerate,
  SwitchTarget,
  FireGun,
  FireMissile,
  ToggleHud,
  SwitchWeapon,
  ChangeView,
  // One past the last handler, so it selects no entry of the seventeen.
  None = 17,
};
// Entry a is the handler of action a; SetUp writes these into the action table, and the handler
// tests call through them directly.
constexpr u32 k_handlers[17] = {0x0887d560, 0x0887d60c, 0x0887d6c4, 0x0887d7d0, 0x0887d8e8, 0x0887da18,
                                0x0887db54, 0x0887dc0c, 0x0887dcb8, 0x0887ddd8, 0x0887dec0, 0x0887dfa8,
                                0x0887e084, 0x0887e0cc, 0x0887e228, 0x0887e270, 0x0887e528};

// Input slots.
enum Slot : s32 {
  StickUp,
  StickDown,
  StickLeft,
  StickRight,
  DUp,
  DDown,
  DLeft,
  DRight,
  // Both shoulder buttons together. This slot replaces L and R, which are reported only when one
  // of them is held alone.
  LR,
  L,
  R,
  Select,
  Circle,
  Cross,
  Triangle,
  Square
};
// Pad bits.
constexpr u32 kL = 0x100, kR = 0x200, kTriangle = 0x1000, kCircle = 0x2000, kCross = 0x4000, kSquare = 0x8000,
              kDUp = 0x100000, kDDown = 0x200000, kDLeft = 0x400000, kDRight = 0x800000;

class Controls : public GameTest {
 protected:
  // Plants round constants whose results can be worked out by hand, and leaves each slot unbound
  // so that a test sees just the actions it binds.
  void SetUp() override {
    for (s32 a = 0; a < 17; ++a) m.poke<u32>(g_CtrlActionTable[a].addr(), k_handlers[a]);
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kControlsPad); });
    // All bits set, so no pad button is filtered out.
    m.fake(Input_GetMask, [](Game, InputStateP) { return 0xFFFFFFFFu; });
    m.fake(NetMatch_IsEnding, [this](Game) { return ending; });
    flashes = &m.fake(Hud_StartFireFlash);
    views = &m.fake(Camera_SetMode);
    // Stick bytes are divided by 128, clamped to half either way and squared with their sign: -64
    // becomes -0.5 and then -0.25.
    m.plant(k_CtrlStickScale, 128.0f);
    m.plant(k_CtrlStickMin, -0.5f);
    m.plant(k_CtrlStickMax, 0.5f);
    m.plant(k_CtrlRudderDecay, 0.25f);
    m.plant(k_CtrlPitchUp, 0.75f);
    m.plant(k_CtrlPitchDown, -0.75f);
    m.plant(k_CtrlPitchUpExtra, 1.0f);
    m.plant(k_CtrlPitchUpExtraStep, 0.5f);
    m.plant(k_CtrlPitchDownExtra, -1.0f);
    m.plant(k_CtrlPitchDownExtraStep, 0.5f);
    m.plant(k_CtrlRudderLeft, 0.5f);
    m.plant(k_CtrlRudderLeftRampMax, 1.0f);
    m.plant(k_CtrlRudderLeftRampStep, 0.125f);
    m.plant(k_CtrlRudderRight, -0.5f);
    m.plant(k_CtrlRudderRightRampMin, -1.0f);
    m.plant(k_CtrlRudderRightRampStep, 0.125f);
    m.plant(k_CtrlRollLeft, -0.625f);
    m.plant(k_CtrlRollRight, 0.625f);
    m.plant(k_CtrlBrakeMin, -1.0f);
    m.plant(k_CtrlBrakeStep, 0.25f);
    m.plant(k_CtrlBrakeRelease, 0.375f);
    m.plant(k_CtrlAccelMax, 1.0f);
    m.plant(k_CtrlAccelStep, 0.25f);
    m.plant(k_CtrlAccelRelease, 0.375f);
    // A slot byte of 0 means PitchUp, so unbound slots need None written to them; slots that share
    // an action are also merged in the mask.
    for (s32 i = 0; i < 16; ++i) bind(i, None);
    w->weapon_select = kSelectStandard;
    // Index 1 is the special weapon, as in weapon_ammo.
    b->weapon_rows[1] = kSpecialRow;
    // Moving, because a standing aircraft in flight mode 3 has its controls ignored.
    b->airspeed = 1.0f;
  }
  void bind(s32 slot, Action a) { g_Config->option_block[slot] = static_cast<u8>(a); }
  // One frame with these pad bits and stick bytes.
  void frame(u32 held, s8 x = 0, s8 y = 0) {
    const PadRecordP pad(kControlsPad);
    pad->held = held;
    pad->stick[2] = x;
    pad->stick[3] = y;
    Ctrl_Update(m.game(), o, b);
  }
  // The outputs go through the machine's memory, and the flag is zeroed before the call, so a 1
  // afterwards was written by Ctrl_ReadPad.
  u32 read_pad(u32 held, s8 x, s8 y, f32* sx = nullptr, f32* sy = nullptr, u8* flag = nullptr) {
    const PadRecordP pad(kControlsPad);
    pad->held = held;
    pad->stick[2] = x;
    pad->stick[3] = y;
    const Ptr<f32> px(0x09300600), py(0x09300604);
    const Ptr<u8> pf(0x09300608);
    *pf = 0;
    const u32 mask = Ctrl_ReadPad(m.game(), px, py, pf);
    if (sx) *sx = *px;
    if (sy) *sy = *py;
    if (flag) *flag = *pf;
    return mask;
  }

  ObjectP o{kControlsPlayer};
  // Reached from the same address as o, so both describe one player.
  PlayerWorkP w = player_work(ObjectP(kControlsPlayer));
  AircraftP b = g_PlayerAircraft.ptr();
  // Returned by NetMatch_IsEnding; a test sets it to 1 to end the match.
  s32 ending = 0;
  FakeCalls<s32>* flashes = nullptr;
  FakeCalls<s32, u32>* views = nullptr;
};

TEST_F(Controls, ReadPadBuildsTheMaskAndSquaredStick) {
  struct Case {
    u32 held;
    s8 x, y;
    u32 mask;
  };
  // All slots hold None here, yet each case reports just its own bits: None is not merged as a
  // shared action would be. Negative x is left and negative y is up.
  for (const Case& c : {
           Case{0, 0, 0, 0},
           Case{0, -64, 0, 1u << StickLeft},
           Case{0, 64, 32, (1u << StickRight) | (1u << StickDown)},
           Case{0, 0, -100, 1u << StickUp},
           Case{kDUp | kDDown, 0, 0, 1u << DUp},  // down only without up
           Case{kDDown, 0, 0, 1u << DDown},
           Case{kDLeft | kDRight, 0, 0, 1u << DLeft},  // right only without left
           Case{kDRight, 0, 0, 1u << DRight},
           Case{kL | kR, 0, 0, 1u << LR},
           Case{kL, 0, 0, 1u << L},
           Case{kR, 0, 0, 1u << R},
           Case{0x0001 | kCircle | kCross | kTriangle | kSquare, 0, 0,
                (1u << Select) | (1u << Circle) | (1u << Cross) | (1u << Triangle) | (1u << Square)},
       }) {
    SCOPED_TRACE(testing::Message() << std::hex << c.held << " " << int(c.x) << " " << int(c.y));
    EXPECT_EQ(read_pad(c.held, c.x, c.y), c.mask);
  }
  // Sign kept, squared, clamped to the image's limits first.
  f32 x, y;
  // 32 / 128 is 0.25, squared 0.0625. -127 / 128 is clamped to -0.5 before squaring, so y gives
  // -0.25.
  read_pad(0, 32, -127, &x, &y);
  EXPECT_FLOAT_EQ(x, 0.0625f);
  EXPECT_FLOAT_EQ(y, -0.25f);
}

TEST_F(Controls, ReadPadMergesSharedActionsAndHonoursTheInputLock) {
  bind(Cross, FireGun);
  bind(Square, FireGun);
  // SQUARE alone is held, but CROSS carries the same action, so both bits are reported.
  EXPECT_EQ(read_pad(kSquare, 0, 0), (1u << Cross) | (1u << Square));

  // Locked pilot input: stick directions count only when they carry auto-level; a held button
  // slot with auto-level reports it.
  b->state_flags = PLS_INPUT_LOCKED;
  // PitchUp is not auto-level, so under the lock the upward stick leaves no bit in the mask.
  bind(StickUp, PitchUp);
  bind(StickLeft, AutoLevel);
  bind(L, AutoLevel);
  u8 flag = 0;
  EXPECT_EQ(read_pad(0, -64, -64, nullptr, nullptr, &flag), (1u << StickLeft) | (1u << L));
  EXPECT_EQ(flag, 0);  // L set only by the merge with the stick slot: no button held
  // Now the button itself is held and the flag is set; the StickLeft bit comes from the merge, the
  // reverse of the call before.
  EXPECT_EQ(read_pad(kL, 0, 0, nullptr, nullptr, &flag), (1u << StickLeft) | (1u << L));
  EXPECT_EQ(flag, 1);
}

TEST_F(Controls, DispatchCallsEachActionOnceWithItsState) {
  // Faking the handlers leaves the dispatch alone under test: argument 2 is the held state and
  // argument 3 the analog amount.
  auto& gun = m.fake(Ctrl_FireGun);
  auto& pitch = m.fake(Ctrl_PitchUp);
  auto& brake = m.fake(Ctrl_Brake);
  bind(Cross, FireGun);
  bind(Square, FireGun);
  bind(StickUp, PitchUp);
  bind(Circle, PitchUp);
  frame(kSquare, 0, -64);
  // Two slots carry FireGun and both bits are in the mask, but the action runs once.
  ASSERT_EQ(gun.count(), 1u);
  EXPECT_EQ(std::get<2>(gun[0]), 1);
  // The first slot of the axis action decides: the stick's amount.
  ASSERT_EQ(pitch.count(), 1u);
  EXPECT_EQ(std::get<2>(pitch[0]), 1);
  EXPECT_FLOAT_EQ(std::get<3>(pitch[0]), -0.25f);
  // An unbound held action still runs every frame, released.
  ASSERT_EQ(brake.count(), 1u);
  EXPECT_EQ(std::get<2>(brake[0]), 0);
  // Released: once, with 0.
  frame(0);
  ASSERT_EQ(gun.count(), 2u);
  EXPECT_EQ(std::get<2>(gun[1]), 0);
}

TEST_F(Controls, LowerSlotWritesASharedAxis) {
  bind(StickUp, PitchUp);
  bind(Cross, PitchDown);
  // StickUp is slot 0 and CROSS slot 13, so PitchUp writes 0.25 first, and PitchDown then finds
  // the axis set and leaves it.
  frame(kCross, 0, -64);
  EXPECT_FLOAT_EQ(b->pitch_input, 0.25f);  // the stick's magnitude with PitchUp's sign
  // The stick centred: the stick slot is released; CROSS gives PitchDown's digital value.
  frame(kCross);
  EXPECT_FLOAT_EQ(b->pitch_input, -0.75f);
}

TEST_F(Controls, ExchangeGivesDPadSlotsTheStickActions) {
  // This option swaps the actions of the D-pad and stick slots, while each input keeps its own
  // kind of amount: squared analog for the stick, a fixed value for the D-pad.
  g_Config->control_options[3] = 1;
  bind(StickUp, RollRight);  // carried by D-pad up
  bind(DUp, PitchUp);        // carried by the stick up slot
  frame(kDUp, 0, -64);
  EXPECT_FLOAT_EQ(b->pitch_input, 0.25f);  // analog amount
  EXPECT_FLOAT_EQ(b->roll_input, 0.625f);  // digital value
}

TEST_F(Controls, EdgeActionFiresOnceAndAgainAfterALockedFrame) {
  bind(Triangle, ToggleHud);
  struct Step {
    u32 state;
    bool fires;
  };
  // TRIANGLE stays down through all five steps. The locked frame does not fire, but it counts as a
  // release, so the next open frame is a new press.
  for (const Step& s : {Step{0, true}, Step{0, false}, Step{PLS_OUTSIDE_OUTER, false}, Step{0, true}, Step{0, false}}) {
    b->state_flags = s.state;
    // Cleared before each frame, so the bit shows what this frame did.
    b->action_flags = 0;
    frame(kTriangle);
    EXPECT_EQ((b->action_flags & ACT_HUD_PANEL) != 0, s.fires);
  }
}

TEST_F(Controls, TargetButtonTapAndLongHold) {
  bind(Circle, SwitchTarget);
  struct Case {
    s32 frames;
    u8 while_held, after_release;
  };
  // One frame is too short to count. Two to nine frames request a target switch on release, and
  // from the tenth the long-hold bit is set instead, with no switch at the end.
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, ACT_SWITCH_TARGET}, Case{9, 0, ACT_SWITCH_TARGET},
                        Case{10, ACT_TARGET_HELD, 0}, Case{25, ACT_TARGET_HELD, 0}}) {
    SCOPED_TRACE(c.frames);
    // Cleared once per case and not per frame, so the drop to 0 after a long hold is the release
    // handler's own work.
    b->action_flags = 0;
    for (s32 i = 0; i < c.frames; ++i) frame(kCircle);
    EXPECT_EQ(b->action_flags, c.while_held);
    frame(0);
    EXPECT_EQ(b->action_flags, c.after_release);
    // The release resets the counter; otherwise the next case would start part of the way through
    // a hold.
    EXPECT_EQ(b->target_switch_hold, 0);
  }
}

TEST_F(Controls, AutoLevelEngagesAfterFifteenFramesAndAViewChangeCancelsIt) {
  bind(L, AutoLevel);
  bind(Select, ChangeView);
  const u32 engaged = PLS_INPUT_LOCKED | PLS_AUTO_LEVEL;
  // Fourteen frames are one short; the fifteenth sets both bits together.
  for (s32 i = 0; i < 14; ++i) frame(kL);
  EXPECT_EQ(b->state_flags & engaged, 0u);
  frame(kL);
  EXPECT_EQ(b->state_flags & engaged, engaged);
  // L is still down while SELECT is pressed. The view change must win over the hold and also reset
  // its count, or the next frame would engage again.
  frame(kL | 0x0001);
  EXPECT_EQ(b->state_flags & engaged, 0u);
  EXPECT_EQ(b->level_hold, 0);
  ASSERT_EQ(views->count(), 1u);
  EXPECT_EQ(std::get<0>((*views)[0]), 1);
  // Released: off.
  for (s32 i = 0; i < 20; ++i) frame(kL);
  frame(0);
  EXPECT_EQ(b->state_flags & engaged, 0u);
  EXPECT_EQ(b->level_hold, 0);
}

TEST_F(Controls, FlightModesAndLocks) {
  bind(Cross, FireGun);
  bind(StickUp, PitchUp);
  // Flight mode 3 standing still: nothing is read.
  g_Config->flight_mode = 3;
  b->airspeed = 0.0f;
  frame(kCross, 0, -64);
  EXPECT_EQ(b->action_flags, 0);
  // The previous mask also stays 0, which shows that the pad was not taken in, rather than the gun
  // merely being refused.
  EXPECT_EQ(b->prev_input_mask, 0u);
  // Moving in a special mode: the request bits below 0x10 are cleared at the end.
  b->airspeed = 1.0f;
  // Set beforehand to show that the clearing is partial: the gun's request bit goes, this one
  // stays, and the pitch axis is still read.
  b->action_flags = ACT_HUD_PANEL;
  frame(kCross, 0, -64);
  EXPECT_EQ(b->action_flags, ACT_HUD_PANEL);
  EXPECT_FLOAT_EQ(b->pitch_input, 0.25f);
  // Flight mode 1 from stage 5: input locked (stage 5) or auto-level (later), axes zeroed.
  g_Config->flight_mode = 1;
  for (auto [stage, bits] : {std::pair{u8{5}, PLS_INPUT_LOCKED}, std::pair{u8{6}, PLS_AUTO_LEVEL}}) {
    w->mode_stage = stage;
    b->state_flags = 0;
    // Starts away from zero so that the clearing shows; the raised stick would likewise give pitch
    // if it were read.
    b->throttle_input = 0.5f;
    frame(0, 0, -64);
    EXPECT_EQ(b->state_flags & (PLS_INPUT_LOCKED | PLS_AUTO_LEVEL), bits);
    EXPECT_EQ(b->pitch_input, 0.0f);
    EXPECT_EQ(b->throttle_input, 0.0f);
  }
  // The end of a match locks the pilot input.
  g_Config->flight_mode = 0;
  w->mode_stage = 0;
  b->state_flags = 0;
  ending = 1;
  frame(0, 0, -64);
  // The whole word is compared, so the end of the match sets the input lock and no other state
  // bit.
  EXPECT_EQ(b->state_flags, PLS_INPUT_LOCKED);
  EXPECT_EQ(b->pitch_input, 0.0f);
}

TEST_F(Controls, AxisHandlers) {
  struct Case {
    const char* name;
    Action action;
    f32 amount, before;
    f32 pitch, yaw, roll;
  };
  // An amount of 0 selects the planted digital value; otherwise its magnitude is used with the
  // action's own sign. The extra actions add their step: up gives 1.0 + 0.5 = 1.5, and down with
  // 0.5 gives -0.5 - 0.5 = -1.0. An axis that is not zero is left as it is.
  for (const Case& c : {
           Case{"pitch up digital", PitchUp, 0, 0, 0.75f, 0, 0},
           Case{"pitch up analog", PitchUp, -0.3f, 0, 0.3f, 0, 0},
           Case{"pitch down analog", PitchDown, 0.3f, 0, -0.3f, 0, 0},
           Case{"axis already set", PitchDown, 0.3f, 0.1f, 0.1f, 0, 0},
           Case{"pitch up extra", PitchUpExtra, 0, 0, 1.5f, 0, 0},
           Case{"pitch down extra", PitchDownExtra, 0.5f, 0, -1.0f, 0, 0},
           Case{"rudder left", RudderLeft, -0.2f, 0, 0, 0.2f, 0},
           Case{"rudder right digital", RudderRight, 0, 0, 0, -0.5f, 0},
           Case{"roll left", RollLeft, 0, 0, 0, 0, -0.625f},
           Case{"roll right analog", RollRight, -0.5f, 0, 0, 0, 0.5f},
       }) {
    SCOPED_TRACE(c.name);
    // The starting value applies to the pitch actions, which are the first four of the enum.
    b->pitch_input = c.action <= PitchDownExtra ? c.before : 0.0f;
    b->yaw_input = b->roll_input = 0.0f;
    // The rudder handlers move the ramp, so it is zeroed to keep one case from feeding the next.
    b->rudder_ramp = 0.0f;
    call_guest<void(ObjectP, AircraftP, s32, f32)>(m.game(), k_handlers[c.action], o, b, 1, c.amount);
    EXPECT_FLOAT_EQ(b->pitch_input, c.pitch);
    EXPECT_FLOAT_EQ(b->yaw_input, c.yaw);
    EXPECT_FLOAT_EQ(b->roll_input, c.roll);
  }
  // Unpressed: nothing.
  b->pitch_input = 0.0f;
  // The amount alone does nothing: the held state of 0 decides.
  Ctrl_PitchUp(m.game(), o, b, 0, 0.5f);
  EXPECT_EQ(b->pitch_input, 0.0f);
  // The rudder ramp grows while held, and the assisted type turns the rudder into roll.
  b->yaw_input = 0.0f;
  Ctrl_RudderRight(m.game(), o, b, 1, 0.4f);
  // One held frame is one step of 0.125, negative to the right.
  EXPECT_FLOAT_EQ(b->rudder_ramp, -0.125f);
  // Rudder left now writes -0.4 to roll, leaves yaw at 0 and resets the ramp that the call to the
  // right had built up.
  g_Config->control_options[0] = 1;
  b->yaw_input = 0.0f;
  Ctrl_RudderLeft(m.game(), o, b, 1, 0.4f);
  EXPECT_FLOAT_EQ(b->roll_input, -0.4f);
  EXPECT_EQ(b->yaw_input, 0.0f);
  EXPECT_EQ(b->rudder_ramp, 0.0f);
}

TEST_F(Controls, RudderRampDecaysToZeroWithoutRudder) {
  b->rudder_ramp = 0.3f;
  frame(0);
  // 0.3 - 0.25 = 0.05; the next step would pass zero, so the ramp stops there instead of changing
  // sign.
  EXPECT_FLOAT_EQ(b->rudder_ramp, 0.05f);
  frame(0);
  EXPECT_EQ(b->rudder_ramp, 0.0f);
  // The decay runs toward zero from the negative side too, and again must not overshoot.
  b->rudder_ramp = -0.1f;
  frame(0);
  EXPECT_EQ(b->rudder_ramp, 0.0f);
}

TEST_F(Controls, ThrottleHandlers) {
  struct Case {
    Action action;
    s32 held;
    f32 before, after;
  };
  // Held, the throttle moves 0.25 per frame up to its limit of 1 either way. Released, it returns
  // by 0.375: -0.5 becomes -0.125, while -0.25 would cross zero and stops at 0.
  for (const Case& c :
       {Case{Brake, 1, 0.0f, -0.25f}, Case{Brake, 1, -1.0f, -1.0f}, Case{Brake, 0, -0.25f, 0.0f},
        Case{Brake, 0, -0.5f, -0.125f}, Case{Accelerate, 1, 0.0f, 0.25f}, Case{Accelerate, 1, 1.0f, 1.0f},
        Case{Accelerate, 0, 0.25f, 0.0f}, Case{Accelerate, 0, 0.5f, 0.125f}}) {
    b->throttle_input = c.before;
    call_guest<void(ObjectP, AircraftP, s32)>(m.game(), k_handlers[c.action], o, b, c.held);
    EXPECT_FLOAT_EQ(b->throttle_input, c.after) << int(c.action) << " held " << c.held << " from " << c.before;
  }
}

TEST_F(Controls, MissileButtonLaunchesAndOpensTheMissileCamera) {
  const WpnPrmP special(kSpecialRow);
  special->weapon_class = 13;
  // The launch is requested on the first held frame, not on release, so holding on for the camera
  // still launches once.
  Ctrl_FireMissile(m.game(), o, b, 1);
  EXPECT_EQ(b->action_flags, ACT_LAUNCH);
  b->action_flags = 0;
  // Frames two to nine: the launch is not repeated and the camera is not yet due.
  for (s32 i = 0; i < 8; ++i) Ctrl_FireMissile(m.game(), o, b, 1);
  EXPECT_EQ(b->action_flags, 0);
  Ctrl_FireMissile(m.game(), o, b, 1);  // the tenth held frame
  EXPECT_EQ(b->action_flags, ACT_MISSILE_CAMERA);
  Ctrl_FireMissile(m.game(), o, b, 0);
  EXPECT_EQ(b->action_flags, 0);
  EXPECT_EQ(b->missile_hold, 0);
  // The special weapon of class 13 has no missile camera.
  w->weapon_select = kSelectSpecial;
  // Twelve frames pass the tenth, so the class alone keeps the camera bit clear; the mask ignores
  // the launch request.
  for (s32 i = 0; i < 12; ++i) Ctrl_FireMissile(m.game(), o, b, 1);
  EXPECT_EQ(b->action_flags & ACT_MISSILE_CAMERA, 0);
}

TEST_F(Controls, WeaponSwitch) {
  b->weapon_ammo[0] = 4;
  b->weapon_ammo[1] = 0;
  // Dropping a target clears the bits above the low twelve: 0x12345 becomes 0x345. The lock
  // handles are treated the same way.
  b->target_handle = 0x12345;
  b->lock_handles[2] = 0x23456;
  // 0x1100 are bits that the switch must clear, while the unavailable bit has to survive it.
  b->state_flags = 0x1100 | PLS_SPECIAL_UNAVAILABLE;
  // To the special weapon: allowed while flagged unavailable, drops the target and locks.
  Ctrl_SwitchWeapon(m.game(), o, b, 1);
  EXPECT_EQ(w->weapon_select, kSelectSpecial);
  EXPECT_EQ(b->sound_events, PLE_SELECT_SPECIAL);
  EXPECT_EQ(b->target_handle, 0x345u);
  EXPECT_EQ(b->lock_handles[2], 0x456u);
  EXPECT_EQ(b->state_flags, PLS_SPECIAL_UNAVAILABLE);
  // Back with no standard missiles: refused, flash 42.
  b->weapon_ammo[0] = 0;
  b->sound_events = 0;
  Ctrl_SwitchWeapon(m.game(), o, b, 1);
  EXPECT_EQ(w->weapon_select, kSelectSpecial);
  EXPECT_EQ(b->sound_events, PLE_REFUSED);
  ASSERT_EQ(flashes->count(), 1u);
  EXPECT_EQ(std::get<0>((*flashes)[0]), kFlashStandard);
  // Not in a special flight mode, nor without a press.
  b->weapon_ammo[0] = 4;
  g_Config->flight_mode = 1;
  Ctrl_SwitchWeapon(m.game(), o, b, 1);
  g_Config->flight_mode = 0;
  Ctrl_SwitchWeapon(m.game(), o, b, 0);
  EXPECT_EQ(w->weapon_select, kSelectSpecial);
}

TEST_F(Controls, ViewChange) {
  // Camera_SetMode is faked and does not change view_mode, so each step sets its own starting
  // view; the order is 0, 1, 2 and back to 0.
  for (auto [view, next] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
    g_Config->view_mode = static_cast<u8>(view);
    views->calls.clear();
    Ctrl_ChangeView(m.game(), o, b, 1);
    ASSERT_EQ(views->count(), 1u);
    EXPECT_EQ(std::get<0>((*views)[0]), next);
  }
  // Views 3 and above cycle the view selection.
  g_Config->view_mode = 4;
  // In these views the handler writes view_select itself, again wrapping from 2 to 0.
  for (auto [from, to] : {std::pair{0, 1}, std::pair{2, 0}}) {
    g_Config->view_select = static_cast<u8>(from);
    Ctrl_ChangeView(m.game(), o, b, 1);
    EXPECT_EQ(g_Config->view_select, to);
  }
}

using ControlsRegistration = GameTest;

// Runs on the plain GameTest fixture, without the fakes and planted values of Controls.
TEST_F(ControlsRegistration, FunctionsAndData) {
  expect_functions_at({
      FUNCTION_AT(Ctrl_Update),       FUNCTION_AT(Ctrl_ClearAxes),        FUNCTION_AT(Ctrl_ReadPad),
      FUNCTION_AT(Ctrl_SwapPadIndex), FUNCTION_AT(Config_GetInputAction), FUNCTION_AT(Ctrl_PitchUp),
      FUNCTION_AT(Ctrl_PitchDown),    FUNCTION_AT(Ctrl_PitchUpExtra),     FUNCTION_AT(Ctrl_PitchDownExtra),
      FUNCTION_AT(Ctrl_RudderLeft),   FUNCTION_AT(Ctrl_RudderRight),      FUNCTION_AT(Ctrl_RollLeft),
      FUNCTION_AT(Ctrl_RollRight),    FUNCTION_AT(Ctrl_AutoLevel),        FUNCTION_AT(Ctrl_Brake),
      FUNCTION_AT(Ctrl_Accelerate),   FUNCTION_AT(Ctrl_SwitchTarget),     FUNCTION_AT(Ctrl_FireGun),
      FUNCTION_AT(Ctrl_FireMissile),  FUNCTION_AT(Ctrl_ToggleHudPanel),   FUNCTION_AT(Ctrl_SwitchWeapon),
      FUNCTION_AT(Ctrl_ChangeView),
  });
  // 68 bytes are seventeen handler addresses of 4 bytes.
  expect_data_at({{0x08a539b4, "g_CtrlActionTable", 68}});
}

}  // namespace
