// The per-frame pad sample into held, pressed and auto-repeat words, the record and mask
// accessors, and the menus' confirm and back tests.
#include "game/engine/input/input.h"

#include "game/libc/libc.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"

namespace {

// The controller's sample record, as sceCtrlReadBufferPositive writes it.
struct GUEST_RECORD CtrlSample {
  u32 timestamp;  // +0
  u32 buttons;    // +4
  u8 x;           // +8  0..255, centre 128, 0 left
  u8 y;           // +9  0 up
  u8 _10[6];
};
// The read call fills eight of these back to back, so the size must stay 16 bytes or later samples
// would overrun the buffer.
GUEST_LAYOUT(CtrlSample, 16, (timestamp, 0), (buttons, 4), (x, 8), (y, 9));

constexpr s32 kSamplesRead = 8;
constexpr s32 kStickCentre = 128;
constexpr s32 kDeadZone = 47;  // |v| up to this reads 0
constexpr s32 kFullDeflection = 113;

// One stick byte: dead zone, then the live range from 0 on each side, rescaled.
s8 scale_stick(s8 raw) {
  const s32 v = raw;
  if (v >= -kDeadZone && v <= kDeadZone) return 0;
  // Removing 48 makes the live range start at 0 instead of jumping at the dead zone's edge: 48
  // gives 0, 100 gives 52, 127 gives 79 and -128 gives -80.
  const s32 live = v < 0 ? v + (kDeadZone + 1) : v - (kDeadZone + 1);
  const f32 scaled = static_cast<f32>(live) / k_InputStickDivisor * k_InputStickFactor;
  return static_cast<s8>(alx_trunc_w_s(scaled) & 0xFF);
}

// Bits for a stick byte at or beyond full deflection either way.
u32 deflection(s8 v, u32 negative, u32 positive) {
  if (v <= -kFullDeflection) return negative;
  if (v >= kFullDeflection) return positive;
  return 0;
}

// pressed & mask & button on player 0's record, record and mask read afresh.
bool went_down(Game g, u32 button, bool masked) {
  // The null out argument skips the copy, so the test reads the live record.
  const PadRecordP r = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  u32 bits = r->pressed & button;
  if (masked) bits &= Input_GetMask(g, g_Input.ptr());
  return bits != 0;
}

// A zero second means there is no alternative button. Nothing is consumed: pressed stays set until
// the next sample, so a repeated call in the same frame hits, and sounds, again.
s32 menu_test(Game g, u32 first, u32 second, bool masked, s32 with_sound, u32 sound) {
  const bool hit = went_down(g, first, masked) || (second && went_down(g, second, masked));
  if (!hit) return 0;
  if (with_sound) Sfx_Trigger(g, g_SoundManager.ptr(), sound, Ptr<const Vec4>{}, 0, 0);
  return 1;
}

}  // namespace

GAME_BODY(Input_StateCtor, void, InputStateP) {}
GAME_BODY(Input_StateDtor, void, InputStateP) {}

GAME_BODY(VLM_Input_Init, s32, InputStateP in, u32) {
  os::sceCtrlSetSamplingMode(g, 1);
  os::sceCtrlSetIdleCancelThreshold(g, 64, 64);
  Input_EnableAll(g, in);
  return 1;
}

GAME_BODY(VLM_Input_SampleAndProcess, s32, InputStateP in) {
  // Eight samples are read; only the first is used.
  GuestFrame frame(g);
  const Ptr<CtrlSample> samples = frame.alloc<CtrlSample>(kSamplesRead);
  // Without a sample the record, latches and counters keep their previous values, and the result
  // is still 1.
  if (os::sceCtrlReadBufferPositive(g, samples.addr(), kSamplesRead) <= 0) return 1;
  const CtrlSample sample = *samples;

  const PadRecordP r = in.at(&InputState::pads).begin().begin();
  u32 held = sample.buttons;
  s8 stick[4] = {0, 0, 0, 0};
  // With HOLD set the stick stays at 0 and adds no direction bits, while the buttons are still
  // processed.
  if (!(held & PAD_HOLD)) {
    stick[2] = static_cast<s8>(sample.x - kStickCentre);
    stick[3] = static_cast<s8>(sample.y - kStickCentre);
  }
  for (s8& v : stick) v = scale_stick(v);

  // These copies must be taken before the stick is folded in below, since afterwards PAD_UP and
  // its neighbours no longer tell D-pad from stick.
  if (held & PAD_UP) held |= PAD_DPAD_UP;
  if (held & PAD_DOWN) held |= PAD_DPAD_DOWN;
  if (held & PAD_LEFT) held |= PAD_DPAD_LEFT;
  if (held & PAD_RIGHT) held |= PAD_DPAD_RIGHT;
  // Y grows downwards, so the negative side is up. The test is on the rescaled value, not the raw
  // byte.
  held |= deflection(stick[3], PAD_UP, PAD_DOWN);
  held |= deflection(stick[2], PAD_LEFT, PAD_RIGHT);
  held |= deflection(stick[3], PAD_STICK_UP, PAD_STICK_DOWN);
  held |= deflection(stick[2], PAD_STICK_LEFT, PAD_STICK_RIGHT);
  held |= deflection(stick[1], 0x10000000, 0x20000000);
  held |= deflection(stick[0], 0x40000000, 0x80000000);
  // Stored before the loop, which reads it back, so the derived bits get edges and repeats too.
  r->held = held;
  for (s32 k = 0; k < 4; ++k) r->stick[k] = stick[k];

  r->pressed = 0;
  r->repeat = 0;
  const Ptr<u8> latches = in.at(&InputState::edgeLatch).begin();
  const Ptr<u8> counters = in.at(&InputState::repeatCount).begin();
  // Both helpers run for every bit, held or not, because a call with the bit clear is what rearms
  // them.
  for (s32 i = 0; i < 32; ++i) {
    const u32 mask = 1u << i;
    if (VLM_Input_EdgeTrigger(g, in, latches + i, r->held & mask)) r->pressed |= mask;
    if (VLM_Input_AutoRepeat_24_8_FRAMES(g, in, counters + i, r->held & mask)) r->repeat |= mask;
  }
  return 1;
}

GAME_BODY(VLM_Input_EdgeTrigger, s32, InputStateP, Ptr<u8> latch, u32 held) {
  if (!held) {
    *latch = 0;
    return 0;
  }
  if (*latch) return 0;
  *latch = 1;
  return 1;
}

// Held from frame 0, the counter pulses and drops to 23, reaches 0 at frame 23 and wraps to 255 at
// frame 24. Bit 7 then signals a pulse and 8 is reloaded, so the next ones come at frames 33 and
// 42.
GAME_BODY(VLM_Input_AutoRepeat_24_8_FRAMES, s32, InputStateP, Ptr<u8> counter, u32 held) {
  if (!held) {
    *counter = kRepeatFirstDelay;
    return 0;
  }
  // The value 24 doubles as the released state; storing 23 at once keeps the next held frame from
  // pulsing again.
  if (*counter == kRepeatFirstDelay) {
    *counter = kRepeatFirstDelay - 1;
    return 1;
  }
  *counter = static_cast<u8>(*counter - 1);
  if (!(*counter & 0x80)) return 0;
  *counter = kRepeatInterval;
  return 1;
}

// The strides follow the layout: 28 bytes a record, four records a player. Player 1, slot 2 lies
// at 512 + 112 + 56 = 680. The result points at the live record even when a copy is made.
GAME_BODY(Input_GetPadRecord, PadRecordP, InputStateP in, s32 player, s32 slot, PadRecordP out) {
  // No range check: the game passes player 0 or 1 and slot 0 to 3.
  const PadRecordP r(in.addr() + offsetof(InputState, pads) + static_cast<u32>(112 * player + 28 * slot));
  if (out) libc::memcpy(g, out, r, sizeof(PadRecord));
  return r;
}

GAME_BODY(Input_GetMask, u32, InputStateP in) { return in->enableMask; }

GAME_BODY(Input_EnableAll, void, InputStateP in) {
  in->enableMask = 0xFFFFFFFF;
  in->enableByte = 0xFF;
}

// Sampling ignores the mask, so latches keep following the buttons; one held since before input is
// enabled again gives no new press.
GAME_BODY(Input_DisableAll, void, InputStateP in) {
  in->enableMask = 0;
  in->enableByte = 0;
}

GAME_BODY(Input_ReturnTrue, s32, InputStateP) { return 1; }
GAME_BODY(Input_ReturnTrue2, s32, InputStateP, u32, u32) { return 1; }
GAME_BODY(Input_EmptyMethod, void, u32, u32, u32, u32, u32, u32, u32) {}

GAME_BODY(Input_IsConfirmPressed, s32, s32 withSound) {
  return menu_test(g, PAD_CROSS, PAD_CIRCLE, true, withSound, SFX_MENU_CONFIRM);
}
GAME_BODY(Input_IsBackPressed, s32, s32 withSound) {
  return menu_test(g, PAD_TRIANGLE, 0, true, withSound, SFX_MENU_BACK);
}
GAME_BODY(Input_IsConfirmPressedRaw, s32, s32 withSound) {
  return menu_test(g, PAD_CROSS, PAD_CIRCLE, false, withSound, SFX_MENU_CONFIRM);
}
GAME_BODY(Input_IsBackPressedRaw, s32, s32 withSound) {
  return menu_test(g, PAD_TRIANGLE, 0, false, withSound, SFX_MENU_BACK);
}

// The signed cast turns 0xFF into -1. As 255 it would strip the sign from a stick value: -5 would
// become 251.
GAME_BODY(Input_GetAnalogMask, s32, InputStateP in) { return static_cast<s8>(in->enableByte); }
