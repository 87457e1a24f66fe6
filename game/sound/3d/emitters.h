// The 3D emitter module: gives sound-library voices a place in the world. A positioned play
// first asks whether the sound is audible at its distance from the listener, then starts the
// voice with that distance gain as its volume factor and arms the voice's emitter with the
// sound's position, velocity and the 3D parameters of its bank entry. Once per tick the update
// turns every emitter armed since the last tick into a pan offset (the direction seen by the
// listener), a volume factor (the distance) and a pitch factor (the Doppler shift), and stops a
// voice that has fallen silent.
//
// One emitter per SAS voice; the caller's SndVoiceRef names the voice. 3D banks carry a table
// of Snd3DEntryParams after their entries, entered per bank slot by Snd3D_LoadBank.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/sound_ids.h"
#include "game/sound/lib/voice_start.h"

inline constexpr s32 kSnd3DBankSlots = 64;
inline constexpr s32 kSnd3DEmitters = 32;

// Not a 3D bank, a voice number outside the emitters, a missing parameter table.
inline constexpr s32 kSnd3DErrRefused = static_cast<s32>(0x80000000);
// Too far away to be heard: nothing started.
inline constexpr s32 kSnd3DErrInaudible = static_cast<s32>(0x8000001B);

// Three consecutive floats: the positions, velocities and third vectors the callers pass.
struct GUEST_RECORD Snd3DVector {
  f32 x, y, z;
};
GUEST_LAYOUT(Snd3DVector, 12, (x, 0), (y, 4), (z, 8));
using Snd3DVectorP = Ptr<Snd3DVector>;

// The 3D parameters of one entry of a 3D bank.
struct GUEST_RECORD Snd3DEntryParams {
  u8 _0[12];
  f32 far_distance;   // +12 at or beyond it the gain is 0
  f32 near_distance;  // +16 closer than it the gain is full
  f32 hold_distance;  // +20 from it to far the gain keeps its value at this distance
};
GUEST_LAYOUT(Snd3DEntryParams, 24, (far_distance, 12), (near_distance, 16), (hold_distance, 20));
using Snd3DEntryParamsP = Ptr<Snd3DEntryParams>;

struct GUEST_RECORD Snd3DEmitter {
  u32 active;  // +0  1: armed for the next update, which clears it
  u8 _4[12];
  Vec4 position;             // +16 (w not used)
  Vec4 velocity;             // +32 (w not used)
  Snd3DVector third;         // +48 kept, not read
  Snd3DEntryParamsP params;  // +60 bound at the play
  SndVoiceRefP ref;          // +64 the reference the emitter was last armed with
  u8 _68[12];
};
GUEST_LAYOUT(Snd3DEmitter, 80, (active, 0), (position, 16), (velocity, 32), (third, 48), (params, 60), (ref, 64));
using Snd3DEmitterP = Ptr<Snd3DEmitter>;

struct GUEST_RECORD Snd3DModule {
  Snd3DEntryParamsP tables[kSnd3DBankSlots];  // +0    first entry's parameters per bank slot, 0 for none
  Vec4 listener_position;                     // +256
  Vec4 listener_velocity;                     // +272
  Vec4 listener_front;                        // +288
  Vec4 listener_up;                           // +304
  Snd3DEmitter emitters[kSnd3DEmitters];      // +320  emitter v belongs to SAS voice v
  f32 param0;                                 // +2880 configured 3D parameter 0, not read
  f32 max_pitch;                              // +2884 M, configured parameter 3
  f32 doppler_scale;                          // +2888 configured parameter 2
  u8 _2892[4];
};
GUEST_LAYOUT(Snd3DModule, 2896, (tables, 0), (listener_position, 256), (listener_velocity, 272), (listener_front, 288),
             (listener_up, 304), (emitters, 320), (param0, 2880), (max_pitch, 2884), (doppler_scale, 2888));
using Snd3DModuleP = Ptr<Snd3DModule>;

GUEST_VAR(0x08b99af0, Snd3DModuleP, g_Snd3DModule);  // 0 while there is none

// Image data (values from the disc).
IMAGE_CONST(0x08a4d384, f32, k_Snd3DGainFull);          // the play's gain closer than near
IMAGE_CONST(0x08a4d368, f32, k_Snd3DUpdateFull);        // the update's full gain and neutral pitch
IMAGE_CONST(0x08a4d358, f32, k_Snd3DAngleBehindRight);  // base angle for x > 0, z > 0
IMAGE_CONST(0x08a4d35c, f32, k_Snd3DAngleBehindLeft);   // base angle for x <= 0, z > 0
IMAGE_CONST(0x08a4d360, f32, k_Snd3DAngleLeft);         // a source in the listener's plane, x < 0
IMAGE_CONST(0x08a4d364, f32, k_Snd3DAnglePerPan);       // pan offset = angle / this
IMAGE_CONST(0x08a4d36c, f32, k_Snd3DCosLow);            // lower bound of the Doppler cosine
IMAGE_CONST(0x08a4d370, f32, k_Snd3DMsPerUnit);         // milliseconds per Doppler time unit
IMAGE_CONST(0x08a4d374, f32, k_Snd3DDopplerKa);
IMAGE_CONST(0x08a4d378, f32, k_Snd3DDopplerKb);
IMAGE_CONST(0x08a4d37c, f32, k_Snd3DMaxVolume);
IMAGE_CONST(0x08a4d380, f32, k_Snd3DSilence);  // at or below it the voice stops
// The play entries' audibility thresholds and the default volumes of those without a volume
// argument, in the order of the entries below.
IMAGE_CONST(0x08a4d328, f32, k_Snd3DThresholdByNumberPlain);
IMAGE_CONST(0x08a4d32c, f32, k_Snd3DVolumeByNumberPlain);
IMAGE_CONST(0x08a4d330, f32, k_Snd3DThresholdByNumber);
IMAGE_CONST(0x08a4d334, f32, k_Snd3DThresholdBySlot);
IMAGE_CONST(0x08a4d338, f32, k_Snd3DVolumeBySlot);
IMAGE_CONST(0x08a4d33c, f32, k_Snd3DThresholdBySlotParams);
IMAGE_CONST(0x08a4d340, f32, k_Snd3DThresholdByNumberInGroup);
IMAGE_CONST(0x08a4d344, f32, k_Snd3DVolumeByNumberInGroup);
IMAGE_CONST(0x08a4d348, f32, k_Snd3DThresholdByNumberInGroupParams);
IMAGE_CONST(0x08a4d34c, f32, k_Snd3DThresholdBySlotInGroup);
IMAGE_CONST(0x08a4d350, f32, k_Snd3DVolumeBySlotInGroup);
IMAGE_CONST(0x08a4d354, f32, k_Snd3DThresholdBySlotInGroupParams);

// ---- Module lifetime ----
GAME_FN(0x08a0183c, Snd3D_Init, s32);
GAME_FN(0x08a01868, Snd3D_Shutdown, s32);

// ---- Plays ----
// 0 when the voice started (or was queued for its entry's delay) and its emitter is armed;
// else the bank look-up's error, kSnd3DErrRefused for a bank that is not a 3D bank or has no
// parameter table, kSndErrBankSlot / kSndErrEntry for a slot or entry outside the bank manager,
// kSnd3DErrInaudible below the entry's threshold (the reference untouched), or the library's
// refusal. Variants without pan and pitch pass 0, without a group −1.
GAME_FN(0x08a018ac, Snd3D_PlayByNumberPlain, s32, SndBank<u16> number, SndEntry<u16> entry, Snd3DVectorP position,
        Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref);
GAME_FN(0x08a019c4, Snd3D_PlayByNumber, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> pan,
        SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref,
        f32 volume);
GAME_FN(0x08a01b00, Snd3D_PlayBySlot, s32, SndBank<u16> slot, SndEntry<u16> entry, Snd3DVectorP position,
        Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref);
GAME_FN(0x08a01c08, Snd3D_PlayBySlotParams, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> pan,
        SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref,
        f32 volume);
GAME_FN(0x08a01d34, Snd3D_PlayByNumberInGroup, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group,
        Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref);
GAME_FN(0x08a01e58, Snd3D_PlayByNumberInGroupParams, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group,
        SndPan<s16> pan, SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third,
        SndVoiceRefP ref, f32 volume);
GAME_FN(0x08a01fa4, Snd3D_PlayBySlotInGroup, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group,
        Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref);
GAME_FN(0x08a020b8, Snd3D_PlayBySlotInGroupParams, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group,
        SndPan<s16> pan, SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third,
        SndVoiceRefP ref, f32 volume);

// ---- Moving, updating and stopping a positioned sound ----
// Re-arm the emitter of the reference's voice: 0, or kSnd3DErrRefused for a voice number of 32
// or more (an error code left in the reference included). The update also sets the sound's
// volume and pitch offset; its pan offset is not used (the position gives the pan).
GAME_FN(0x08a021f0, Snd3D_SetEmitterPosition, s32, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third,
        SndVoiceRefP ref);
GAME_FN(0x08a02240, Snd3D_UpdateEmitter, s32, SndPan<s16> pan, SndPitch<s16> pitch, Snd3DVectorP position,
        Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref, f32 volume);
GAME_FN(0x08a022ec, Snd3D_StopEmitter, s32, SndVoiceRefP ref);

// ---- Listener, Doppler scale, banks and the tick ----
GAME_FN(0x08a0230c, Snd3D_SetListener, s32, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP front,
        Snd3DVectorP up);
GAME_FN(0x08a0234c, Snd3D_SetDopplerScale, s32, f32 scale);
GAME_FN(0x08a02368, Snd3D_SetDopplerScaleAlt, s32, f32 scale);  // the same effect
GAME_FN(0x08a02360, Snd3D_Nop, s32);
// Registers the bank with the library and enters the parameter table after its entries under
// the slot it was given: 0, or the registration's error with no table entered.
GAME_FN(0x08a0237c, Snd3D_LoadBank, s32, SndBankHeaderP header, u32 data, Ptr<u16> slot);
// Clears the highest table entry and unloads the library's last bank.
GAME_FN(0x08a023e0, Snd3D_PopBank, s32);
GAME_FN(0x08a02408, Snd3D_Tick, s32, u32 elapsed_ms);

// ---- Operations of the module ----
GAME_FN(0x08a0242c, Snd3D_Construct, s32, Snd3DModuleP module);
GAME_FN(0x08a024f8, Snd3D_Update, s32, Snd3DModuleP module, u32 elapsed_ms);
// The distance gain of a point for entry `entry` of the bank in `slot` (whose table is set).
GAME_FN(0x08a02b84, Snd3D_ComputeGain, f32, Snd3DModuleP module, Snd3DVectorP position, SndBank<u16> slot,
        SndEntry<u16> entry);
GAME_FN(0x08a02a28, Snd3D_SetEmitter, s32, Snd3DModuleP module, SndVoiceRefP ref, Snd3DVectorP position,
        Snd3DVectorP velocity, Snd3DVectorP third);
GAME_FN(0x08a029ec, Snd3D_BindEmitterParams, void, Snd3DModuleP module, s32 voice, SndBank<u16> slot,
        SndEntry<u16> entry);
GAME_FN(0x08a02aa0, Snd3D_SetEmitterPitch, void, Snd3DModuleP module, s32 voice, s16 pitch);
GAME_FN(0x08a02adc, Snd3D_SetListenerVectors, void, Snd3DModuleP module, Snd3DVectorP position, Snd3DVectorP velocity,
        Snd3DVectorP front, Snd3DVectorP up);
GAME_FN(0x08a02b40, Snd3D_SetBankTable, s32, Snd3DModuleP module, s32 count, u16 slot, Snd3DEntryParamsP table);
GAME_FN(0x08a02b58, Snd3D_ClearLastBankTable, s32, Snd3DModuleP module);
