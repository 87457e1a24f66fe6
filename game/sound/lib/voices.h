// The voice table and the voice limits: the sound library's picture of the 32 SAS voices
// (state, the parameters their volume, pan and pitch come from, the values last sent), the
// pitch, key-on and key-off requests sent once per update, and the 32 limit groups that decide
// how many voices a class of sound may hold and which voice a new sound takes over.
// Voices 0..28 play sound effects, 29 and 30 the voice streams; 31 is never handed out.
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kSndVoices = 32;
inline constexpr s32 kSndEffectVoices = 29;  // 0..28
inline constexpr s32 kSndSpareRecords = 8;

// Voice states.
inline constexpr u8 kSndVoiceFree = 0;
inline constexpr u8 kSndVoiceStarting = 1;
inline constexpr u8 kSndVoicePlaying = 2;
inline constexpr u8 kSndVoiceEnded = 3;

inline constexpr s32 kSndStartTimeout = 120;  // updates in state 1 before the voice is given up
inline constexpr s32 kSndVolumeSlew = 256;    // the most a volume moves in one update
inline constexpr s32 kSndVolumeMax = 4096;

inline constexpr s32 kSndErrNoVoice = static_cast<s32>(0x80000012);
inline constexpr s32 kSndErrLimitGroup = static_cast<s32>(0x80000013);
inline constexpr s32 kSndErrNoSteal = static_cast<s32>(0x80000019);
inline constexpr s32 kSndNotFound = static_cast<s32>(0x80000000);

struct GUEST_RECORD SndVoiceRecord {
  u8 state;  // +0  kSndVoice*
  u8 _1[3];
  s32 age;  // +4  updates in state 1 or in state 2
  u8 _8;
  u8 limit_group;  // +9
  u8 curve;        // +10 volume curve 0 or 1
  u8 group;        // +11 primary mix group
  u8 send_group;   // +12 secondary (effect send) mix group
  u8 send_level;   // +13
  u8 _14;
  u8 entry_flag;  // +15
  u8 _16[8];
  f32 volume_offset;  // +24
  u16 base_pitch;     // +28
  u8 _30[2];
  u32 serial;             // +32 0 when free
  f32 volume_scale;       // +36
  s16 base_pan;           // +40
  s16 base_pitch_offset;  // +42 cents
  f32 volume_factor;      // +44
  f32 pitch_factor;       // +48
  f32 volume;             // +52
  s16 param_a;            // +56 pan offset
  s16 param_b;            // +58 pitch offset (cents)
  s16 last_left;          // +60 volumes last sent to SAS
  s16 last_right;         // +62
  s16 last_send_left;     // +64
  s16 last_send_right;    // +66
  s16 last_level;         // +68 curve output × 16
  s16 start_pan;          // +70
  u16 sas_pitch;          // +72
  u8 _74[2];
};
GUEST_LAYOUT(SndVoiceRecord, 76, (state, 0), (age, 4), (limit_group, 9), (curve, 10), (group, 11), (send_group, 12),
             (send_level, 13), (entry_flag, 15), (volume_offset, 24), (base_pitch, 28), (serial, 32),
             (volume_scale, 36), (base_pan, 40), (base_pitch_offset, 42), (volume_factor, 44), (pitch_factor, 48),
             (volume, 52), (param_a, 56), (param_b, 58), (last_left, 60), (last_right, 62), (last_send_left, 64),
             (last_send_right, 66), (last_level, 68), (start_pan, 70), (sas_pitch, 72));
using SndVoiceRecordP = Ptr<SndVoiceRecord>;

struct GUEST_RECORD SndVoiceTable {
  SndVoiceRecord voices[32];  // +0    record i = SAS voice i
  SndVoiceRecord spares[8];   // +2432 kind 1, which nothing allocates
  u32 pitch_mask;             // +3040 pitch to send
  u32 key_on_mask;            // +3044 to key on
  u32 key_off_mask;           // +3048 to key off
};
GUEST_LAYOUT(SndVoiceTable, 3052, (voices, 0), (spares, 2432), (pitch_mask, 3040), (key_on_mask, 3044),
             (key_off_mask, 3048));
using SndVoiceTableP = Ptr<SndVoiceTable>;

struct GUEST_RECORD SndLimitGroup {
  s32 maximum;         // +0   voices the group may hold
  s32 count;           // +4   voices entered
  s32 voices[32];      // +8   per place, −1 when empty
  s32 priorities[32];  // +136 per place, −1 when empty
};
GUEST_LAYOUT(SndLimitGroup, 264, (maximum, 0), (count, 4), (voices, 8), (priorities, 136));

struct GUEST_RECORD SndVoiceLimits {
  SndLimitGroup groups[32];
};
GUEST_LAYOUT(SndVoiceLimits, 8448, (groups, 0));
using SndVoiceLimitsP = Ptr<SndVoiceLimits>;

GUEST_VAR(0x08b9658c, SndVoiceTableP, g_SndVoiceTable);
GUEST_VAR(0x08b992dc, SndVoiceLimitsP, g_SndVoiceLimits);
// A block of silence that SndLib_SilenceAll plays on every voice.
GUEST_VAR(0x08b98ad0, u8[1024], g_SndSilentBlock);
// Curve c, level x (0..255) is the byte at 256c + 255 − x.
GUEST_VAR(0x08a647c8, u8[512], g_SndVolumeCurves);
// Gain 0..255 by pan distance 0..127.
GUEST_VAR(0x08a649c8, u8[128], g_SndPanGains);
IMAGE_CONST(0x08a4d154, f32, k_SndLevelScale);
IMAGE_CONST(0x08a4d158, f32, k_SndSendDivisor);

// ---- The voice table: entry points (they load g_SndVoiceTable) and operations ----
// The operations' names, and the destructor's, are ours.
GAME_FN(0x089fa2dc, SndLib_VoiceTableCreate, s32);
GAME_FN(0x089fa308, SndLib_VoiceTableReset, s32);
GAME_FN(0x089f9b8c, SndVoiceTable_Reset, s32, SndVoiceTableP t);
GAME_FN(0x089fa32c, SndLib_VoiceTableDestroy, s32);
GAME_FN(0x089f9c40, SndVoiceTable_Dtor, void, SndVoiceTableP t);  // empty
GAME_FN(0x089fa378, SndLib_VoiceTick, s32);
GAME_FN(0x089f9c48, SndVoiceTable_Tick, s32, SndVoiceTableP t);
// The record of a voice (kind 0) or a spare (any other kind); the index is not checked.
GAME_FN(0x089fa398, SndLib_VoiceRecordOf, SndVoiceRecordP, s32 kind, s32 index);
GAME_FN(0x089f9f6c, SndVoiceTable_RecordOf, SndVoiceRecordP, SndVoiceTableP t, s32 kind, s32 index);
GAME_FN(0x089fa3c4, SndLib_VoiceFind, s32, s32 kind, u32 serial);
GAME_FN(0x089f9f94, SndVoiceTable_Find, s32, SndVoiceTableP t, s32 kind, u32 serial);
// The lowest free voice 0..28 (kind 0) or spare (kind 1), not marked; kSndErrNoVoice.
GAME_FN(0x089fa3f0, SndLib_VoiceAllocRecord, s32, s32 kind);
GAME_FN(0x089f9fd0, SndVoiceTable_AllocRecord, s32, SndVoiceTableP t, s32 kind);
GAME_FN(0x089fa414, SndLib_VoiceCopyStates, s32, Ptr<u8> out);
GAME_FN(0x089fa0b8, SndVoiceTable_CopyStates, s32, SndVoiceTableP t, Ptr<u8> out);
// From the mixer thread after every grain: 1 → 2 when SAS reports the voice playing, 2 → 3
// when it reports it ended.
GAME_FN(0x089fa43c, SndLib_VoiceUpdateEnds, s32);
GAME_FN(0x089fa048, SndVoiceTable_UpdateEnds, s32, SndVoiceTableP t);
GAME_FN(0x089fa460, SndLib_MarkPitch, s32, s32 voice);
GAME_FN(0x089fa0e4, SndVoiceTable_MarkPitch, s32, SndVoiceTableP t, s32 voice);
GAME_FN(0x089fa488, SndLib_FlushPitch, s32);
GAME_FN(0x089fa0fc, SndVoiceTable_FlushPitch, s32, SndVoiceTableP t);
GAME_FN(0x089fa4ac, SndLib_MarkKeyOn, s32, s32 voice);
GAME_FN(0x089fa170, SndVoiceTable_MarkKeyOn, s32, SndVoiceTableP t, s32 voice);
GAME_FN(0x089fa4d4, SndLib_CancelKeyOn, s32, s32 voice);
GAME_FN(0x089fa188, SndVoiceTable_CancelKeyOn, s32, SndVoiceTableP t, s32 voice);
GAME_FN(0x089fa4fc, SndLib_FlushKeyOn, s32);
GAME_FN(0x089fa1a8, SndVoiceTable_FlushKeyOn, s32, SndVoiceTableP t);
GAME_FN(0x089fa520, SndLib_MarkKeyOff, s32, s32 voice);
GAME_FN(0x089fa20c, SndVoiceTable_MarkKeyOff, s32, SndVoiceTableP t, s32 voice);
// Keys off the voices seen playing; a voice still starting keeps its bit for the next flush.
GAME_FN(0x089fa548, SndLib_FlushKeyOff, s32);
GAME_FN(0x089fa224, SndVoiceTable_FlushKeyOff, s32, SndVoiceTableP t);
GAME_FN(0x089fc8b4, SndLib_RequestKeyOff, s32, s32 voice);

// ---- The voice limits: entry points (they load g_SndVoiceLimits) and operations ----
// A limit group outside 0..31 answers kSndErrLimitGroup. The operations' names other than
// SndLib_LimitInit and SndLib_AllocVoice are ours.
GAME_FN(0x089fdff8, SndLib_LimitCreate, s32);
GAME_FN(0x089fda9c, SndLib_LimitInit, s32, SndVoiceLimitsP l);
GAME_FN(0x089fe024, SndLib_LimitDestroy, s32);
GAME_FN(0x089fdb24, SndVoiceLimits_Dtor, void, SndVoiceLimitsP l);  // empty; a name of ours
// A place for a new voice of the priority (higher = more important), stealing when the group
// is full: 0 with the place written, kSndErrLimitGroup or kSndErrNoSteal.
GAME_FN(0x089fe108, SndLib_LimitAlloc, s32, s32 priority, Ptr<s32> place, s32 group);
GAME_FN(0x089fdd50, SndLib_AllocVoice, s32, SndVoiceLimitsP l, s32 priority, Ptr<s32> place, s32 group);
GAME_FN(0x089fe13c, SndLib_LimitEnter, s32, s32 priority, s32 place, s32 group, s32 voice);
GAME_FN(0x089fdfc0, SndVoiceLimits_Enter, s32, SndVoiceLimitsP l, s32 priority, s32 place, s32 group, s32 voice);
GAME_FN(0x089fe070, SndLib_LimitRemove, s32, s32 voice);
GAME_FN(0x089fdb2c, SndVoiceLimits_Remove, s32, SndVoiceLimitsP l, s32 voice);
// Keys off and removes every voice of the group but the streams' 29 and 30.
GAME_FN(0x089fe098, SndLib_LimitStopGroup, s32, s32 group);
GAME_FN(0x089fdc24, SndVoiceLimits_StopGroup, s32, SndVoiceLimitsP l, s32 group);
GAME_FN(0x089fe0c0, SndLib_LimitFree, s32, s32 group);
GAME_FN(0x089fdd18, SndVoiceLimits_Free, s32, SndVoiceLimitsP l, s32 group);
GAME_FN(0x089fe0e4, SndLib_LimitSize, s32, s32 group);
GAME_FN(0x089fdd38, SndVoiceLimits_Size, s32, SndVoiceLimitsP l, s32 group);

// ---- Curves and pan ----
// 0 below level 0, 255 from 256; a curve above 1 reads curve 1.
GAME_FN(0x089fd918, SndLib_VolumeCurve, s32, s32 curve, s32 level);
// Left and right gains of a pan (0 left, 64 centre, 127 right; wrapped into −127..127 first).
GAME_FN(0x089fd94c, SndLib_PanGains, void, s32 pan, Ptr<s32> left, Ptr<s32> right);
GAME_FN(0x089fd8c4, SndLib_WrapPan, s32, s32 pan);
GAME_FN(0x089fd9d4, SndLib_LoadVolumeCurve, s32, Ptr<const u8> bytes, s32 curve);
GAME_FN(0x089fcf68, SndLib_SilenceAll, s32);
