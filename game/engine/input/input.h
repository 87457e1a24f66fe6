// Controller input: once per frame the pad is sampled into per-player records of three words
// (buttons held, buttons that went down this frame, auto-repeat pulses for menus), with the
// analog stick centred, dead-zoned, rescaled and folded into direction bits so that readers
// can treat it like the D-pad. Menus share one confirm and back rule with their sounds.
#pragma once
#include "game/layer/game.h"

// Bits of the held, pressed and repeat words.
inline constexpr u32 PAD_SELECT = 0x00000001;
inline constexpr u32 PAD_START = 0x00000008;
inline constexpr u32 PAD_UP = 0x00000010;
inline constexpr u32 PAD_RIGHT = 0x00000020;
inline constexpr u32 PAD_DOWN = 0x00000040;
inline constexpr u32 PAD_LEFT = 0x00000080;
inline constexpr u32 PAD_L = 0x00000100;
inline constexpr u32 PAD_R = 0x00000200;
inline constexpr u32 PAD_TRIANGLE = 0x00001000;
inline constexpr u32 PAD_CIRCLE = 0x00002000;
inline constexpr u32 PAD_CROSS = 0x00004000;
inline constexpr u32 PAD_SQUARE = 0x00008000;
inline constexpr u32 PAD_HOLD = 0x00020000;  // while set the stick reads 0
// The D-pad alone, before the stick adds to the direction bits.
inline constexpr u32 PAD_DPAD_UP = 0x00100000;
inline constexpr u32 PAD_DPAD_DOWN = 0x00200000;
inline constexpr u32 PAD_DPAD_LEFT = 0x00400000;
inline constexpr u32 PAD_DPAD_RIGHT = 0x00800000;
// The stick alone, at full deflection.
inline constexpr u32 PAD_STICK_UP = 0x01000000;
inline constexpr u32 PAD_STICK_DOWN = 0x02000000;
inline constexpr u32 PAD_STICK_LEFT = 0x04000000;
inline constexpr u32 PAD_STICK_RIGHT = 0x08000000;

// The sounds of the menu tests.
inline constexpr u32 SFX_MENU_CONFIRM = 0x04000002;
inline constexpr u32 SFX_MENU_BACK = 0x04000000;

// One pad's words: 28 bytes.
struct GUEST_RECORD PadRecord {
  u32 held;     // +0  buttons held in this frame's sample, with the derived bits
  u32 pressed;  // +4  bits of held that went down this frame
  u32 repeat;   // +8  auto-repeat pulses of the bits of held
  u8 _12[12];
  s8 stick[4];  // +24 [2] X, [3] Y after centring, dead zone and rescale (negative: left / up); [0], [1] 0
};
GUEST_LAYOUT(PadRecord, 28, (held, 0), (pressed, 4), (repeat, 8), (stick, 24));
using PadRecordP = Ptr<PadRecord>;

// The input object: 756 bytes (up to g_Gfx). The sampler writes player 0, slot 0 only.
struct GUEST_RECORD InputState {
  u8 edgeLatch[32];  // +0   per bit of held: 1 while the bit has been seen held
  u8 _32[224];
  u8 repeatCount[32];  // +256 per bit: the auto-repeat counter
  u8 _288[224];
  PadRecord pads[2][4];  // +512 player, slot
  u8 _736[4];
  u32 enableMask;  // +740 ANDed with pressed by the masked menu tests
  u8 enableByte;   // +744 0xFF enabled, 0 disabled (written only)
  u8 _745[11];
};
GUEST_LAYOUT(InputState, 756, (edgeLatch, 0), (repeatCount, 256), (pads, 512), (enableMask, 740), (enableByte, 744));
using InputStateP = Ptr<InputState>;

GUEST_VAR(0x08a6b34c, InputState, g_Input);

// The stick's scale: the live deflection is divided by the first and multiplied by the second.
IMAGE_CONST(0x08a4bb4c, f32, k_InputStickDivisor);
IMAGE_CONST(0x08a4bb50, f32, k_InputStickFactor);

inline constexpr u8 kRepeatFirstDelay = 24;  // frames to the second pulse
inline constexpr u8 kRepeatInterval = 8;     // reload after a pulse: a pulse every 9 frames

GAME_FN(0x0880753c, Input_StateCtor, void, InputStateP in);
GAME_FN(0x0880755c, Input_StateDtor, void, InputStateP in);
GAME_FN(0x089d7f98, VLM_Input_Init, s32, InputStateP in, u32 ignored);
GAME_FN(0x089d8008, VLM_Input_SampleAndProcess, s32, InputStateP in);
GAME_FN(0x089d86a0, VLM_Input_EdgeTrigger, s32, InputStateP in, Ptr<u8> latch, u32 held);
GAME_FN(0x089d8714, VLM_Input_AutoRepeat_24_8_FRAMES, s32, InputStateP in, Ptr<u8> counter, u32 held);
// The record of a player (0, 1) and slot (0..3), copied to out when out is not 0.
GAME_FN(0x089d87d4, Input_GetPadRecord, PadRecordP, InputStateP in, s32 player, s32 slot, PadRecordP out);
GAME_FN(0x0880d238, Input_GetMask, u32, InputStateP in);
GAME_FN(0x089d88f8, Input_EnableAll, void, InputStateP in);
GAME_FN(0x089d88c8, Input_DisableAll, void, InputStateP in);
GAME_FN(0x089d7fe4, Input_ReturnTrue, s32, InputStateP in);
GAME_FN(0x089d889c, Input_ReturnTrue2, s32, InputStateP in, u32, u32);
GAME_FN(0x089d8864, Input_EmptyMethod, void, u32, u32, u32, u32, u32, u32, u32);
// Menu tests on player 0's record: confirm is CROSS or CIRCLE going down, back is TRIANGLE;
// with withSound the menu sound plays. The Raw forms ignore the enable mask.
GAME_FN(0x089c5e18, Input_IsConfirmPressed, s32, s32 withSound);
GAME_FN(0x089c5f10, Input_IsBackPressed, s32, s32 withSound);
GAME_FN(0x089c5fbc, Input_IsConfirmPressedRaw, s32, s32 withSound);
GAME_FN(0x089c607c, Input_IsBackPressedRaw, s32, s32 withSound);

// -1 (all bits) while input is enabled, 0 while disabled: the signed byte +744; callers AND
// stick bytes with it.
GAME_FN(0x08867978, Input_GetAnalogMask, s32, InputStateP in);
