// The mission track recorder: a rolling record of the mission for the debriefing. Every sixth
// tick it writes one frame of the player's quantised state, the changes of every recordable
// aircraft since its last record and the frame's kills by unit group, into a ring whose
// dropped frames fold into base tables.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/replay_recording.h"

inline constexpr u32 kTrackIds = 257;  // 0..255 objects (the entity slot's low byte), 256 the player
inline constexpr u32 kTrackPlayer = 256;
inline constexpr u32 kTrackGroups = 10;  // 0..8 named, 9 the kills without a group name
inline constexpr u32 kTrackNamedGroups = 9;
inline constexpr u32 kTrackUnnamedGroup = 9;
inline constexpr u32 kTrackStreamBytes = 0xD8000;
inline constexpr u32 kTrackRingBytes = kTrackStreamBytes - 4;  // the last word is the end marker
inline constexpr u32 kTrackTrailPoolBytes = 92160;
inline constexpr u32 kTrackTrailPoolTop = 90240;
inline constexpr u32 kTrackGridBytes = 0x18000;
inline constexpr u32 kTrackFrameHeader = 14;
inline constexpr u32 kTrackFrameTicks = 6;

// One quantised state: position, heading (the yaw in a first record, else the bank), status.
struct GUEST_RECORD TrackState {
  s16 x;       // +0
  s16 y;       // +2
  s16 z;       // +4
  u8 heading;  // +6
  u8 status;   // +7 kTrack*
};
GUEST_LAYOUT(TrackState, 8, (x, 0), (y, 2), (z, 4), (heading, 6), (status, 7));
using TrackStateP = Ptr<TrackState>;

// Status flags.
inline constexpr u8 kTrackAllegiance = 0x03;
inline constexpr u8 kTrackMarked = 0x04;
inline constexpr u8 kTrackBit8 = 0x08;
inline constexpr u8 kTrackGone = 0x10;
inline constexpr u8 kTrackDown = 0x20;
inline constexpr u8 kTrackFirst = 0x40;
inline constexpr u8 kTrackInUse = 0x80;
// Recorder flags.
inline constexpr u8 kTrackTracked = 0x40;
inline constexpr u8 kTrackKillHandled = 0x04;

// The recorder's state block; the results screen reads the tallies by offset.
struct GUEST_RECORD TrackRecState {
  u32 stream;       // +0    S
  u32 write;        // +4    W
  u32 frame;        // +8    F
  u32 drop;         // +12   D; the read cursor in playback
  u32 oldest;       // +16   R
  u32 end;          // +20   L = S + 884,732; the word there is -1
  u32 trail_pool;   // +24
  u32 trail_top;    // +28
  u32 grid;         // +32
  u32 frame_bytes;  // +36
  s32 free;         // +40
  u16 ticks;        // +44
  s16 frames;       // +46
  s16 play_frame;   // +48
  u8 last_records;  // +50
  u8 _51;
  u32 handles[kTrackIds];      // +52
  u8 rec_flags[kTrackIds];     // +1080
  u8 status[kTrackIds];        // +1337
  TrackState last[kTrackIds];  // +1594
  s16 score_value[256];        // +3650
  u8 _4162[2];
  u32 group_of[256];                // +4164 a group name, or -1
  u32 group_names[kTrackGroups];    // +5188
  s16 frame_score[kTrackGroups];    // +5228
  u8 frame_kills[kTrackGroups];     // +5248
  s16 total_score[kTrackGroups];    // +5258
  u8 total_kills[kTrackGroups];     // +5278
  s32 named_groups;                 // +5288
  u32 dropped_ticks;                // +5292
  TrackState base[kTrackIds];       // +5296
  s16 dropped_score[kTrackGroups];  // +7352
  u8 dropped_kills[kTrackGroups];   // +7372
  u8 _7382[2];
  u32 enabled;   // +7384
  u32 reserved;  // +7388
};
GUEST_LAYOUT(TrackRecState, 7392, (stream, 0), (write, 4), (frame, 8), (drop, 12), (oldest, 16), (end, 20),
             (trail_pool, 24), (trail_top, 28), (grid, 32), (frame_bytes, 36), (free, 40), (ticks, 44), (frames, 46),
             (play_frame, 48), (last_records, 50), (handles, 52), (rec_flags, 1080), (status, 1337), (last, 1594),
             (score_value, 3650), (group_of, 4164), (group_names, 5188), (frame_score, 5228), (frame_kills, 5248),
             (total_score, 5258), (total_kills, 5278), (named_groups, 5288), (dropped_ticks, 5292), (base, 5296),
             (dropped_score, 7352), (dropped_kills, 7372), (enabled, 7384), (reserved, 7388));
using TrackRecP = Ptr<TrackRecState>;

// The quantisation constants of the game's data, read at their addresses.
IMAGE_CONST(0x08a42fe8, f32, k_TrackCentre);         // c: subtracted from x and z
IMAGE_CONST(0x08a42fec, f32, k_TrackScale);          // k
IMAGE_CONST(0x08a42ff0, f32, k_TrackHeadingOffset);  // Ha
IMAGE_CONST(0x08a42ff4, f32, k_TrackHeadingScale);   // Hk
IMAGE_CONST(0x08a42ff8, f32, k_TrackHeadingAdd);     // Hc
IMAGE_CONST(0x08a42ffc, f32, k_TrackUnsignedLimit);  // 2^31
IMAGE_CONST(0x08a43000, f32, k_TrackHeadingStep);
IMAGE_CONST(0x08a43004, f32, k_TrackHeadingDecodeOffset);

GAME_FN(provisional::TrackRec_Reset, TrackRec_Reset, void, TrackRecP s);
GAME_FN(provisional::TrackRec_SetFlag7384, TrackRec_SetFlag7384, void, TrackRecP s);
GAME_FN(provisional::TrackRec_TrackObject, TrackRec_TrackObject, void, TrackRecP s, s32 id, ObjectP o);
GAME_FN(provisional::TrackRec_CountKill, TrackRec_CountKill, void, TrackRecP s, s32 id);
GAME_FN(provisional::TrackRec_EncodePlayerStatus, TrackRec_EncodePlayerStatus, void, TrackStateP t, ObjectP o);
GAME_FN(provisional::TrackRec_EncodePosition, TrackRec_EncodePosition, void, TrackStateP t, Ptr<const Vec4> position);
GAME_FN(provisional::TrackRec_EncodeHeading, TrackRec_EncodeHeading, void, TrackStateP t, Ptr<const Vec4> rotation);
GAME_FN(provisional::TrackRec_DecodeHeading, TrackRec_DecodeHeading, f32, TrackStateP t);
// Writes the object's record at W: its length, 0 when nothing changed.
GAME_FN(provisional::TrackRec_AppendRecord, TrackRec_AppendRecord, u32, TrackRecP s, s32 id, TrackStateP t);
GAME_FN(provisional::TrackRec_EncodeDelta, TrackRec_EncodeDelta, u32, TrackStateP previous, Ptr<u8> out, s32 id,
        TrackStateP current);
GAME_FN(provisional::TrackRec_WriteGroupTallies, TrackRec_WriteGroupTallies, u32, TrackRecP s, Ptr<u8> out);
GAME_FN(provisional::TrackRec_Reserve, TrackRec_Reserve, void, TrackRecP s, u32 n);
GAME_FN(provisional::TrackRec_DropOldestFrame, TrackRec_DropOldestFrame, s32, TrackRecP s);
GAME_FN(provisional::TrackRec_ApplyDelta, TrackRec_ApplyDelta, u32, TrackStateP t, Ptr<const u8> record);
// The block's constructor and destructor (each emitted twice) and their static registration.
GAME_FN(provisional::TrackRec_Ctor, TrackRec_Ctor, void, TrackRecP s);
GAME_FN(provisional::TrackRec_CtorBase, TrackRec_CtorBase, void, TrackRecP s);
GAME_FN(provisional::TrackRec_Dtor, TrackRec_Dtor, void, TrackRecP s);
GAME_FN(provisional::TrackRec_DtorBase, TrackRec_DtorBase, void, TrackRecP s);
// Stops recording at the end of a sortie or a round.
GAME_FN(provisional::TrackRec_ClearFlag7384, TrackRec_ClearFlag7384, void, TrackRecP s);
// The grid vertices of the track playback camera (written with the playback).
GAME_FN(provisional::TrackRec_BuildGridVertices, TrackRec_BuildGridVertices, void, TrackRecP s);

// The playback's shape tables, filled at start-up from the shape constants of the game's data:
// each vertex a Vec4 (colour slot, x, y, z).
GUEST_VAR(0x08a8b830, Vec4[4], g_TrackRecCross);
GUEST_VAR(0x08a8b880, Vec4[6], g_TrackRecPyramidLow);
GUEST_VAR(0x08a8b8e0, Vec4[6], g_TrackRecPyramidHigh);
IMAGE_CONST(0x08a42fc4, f32, k_TrackShapeA);
IMAGE_CONST(0x08a42fc8, f32, k_TrackShapeB);
IMAGE_CONST(0x08a42fcc, f32, k_TrackShapeP);
IMAGE_CONST(0x08a42fd0, f32, k_TrackShapeQ);
IMAGE_CONST(0x08a42fd4, f32, k_TrackShapeR);
IMAGE_CONST(0x08a42fd8, f32, k_TrackShapeT);
// The file's static construction (initialise 1) and destruction (0) at priority 0xFFFF, and
// the two entries of the image's constructor and destructor lists that run it.
GAME_FN(provisional::TrackRec_StaticInit, TrackRec_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::TrackRec_GlobalCtor, TrackRec_GlobalCtor, void);
GAME_FN(provisional::TrackRec_GlobalDtor, TrackRec_GlobalDtor, void);
