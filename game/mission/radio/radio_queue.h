// The radio's message queue: sixteen entries in a passive object's bytes, the admission rules
// (priority, eviction, duplicates, the recent list, one-shot ids, sequences), the choice of
// the next message, clearing and stopping, the pre-roll table, and the producers' wrappers.
// The radio object (its state below, at g_RadioState) plays what the queue hands it.
#pragma once
#include "game/mission/radio.h"
#include "game/layer/provisional/radio.h"

inline constexpr s32 kRadioEntries = 16;
inline constexpr s32 kRadioSpeakers = 7;
inline constexpr s32 kRadioRecent = 8;
inline constexpr u8 kRadioLowPriorities = 4;  // priorities 0..3 are low
inline constexpr s8 kRadioFreeEntry = -1;

// One queued message: 16 bytes.
struct GUEST_RECORD RadioQueueEntry {
  s8 speaker;    // +0  0..6; -1 a free entry
  u8 scale;      // +1  text scale byte of the subtitle
  u8 priority;   // +2
  u8 alignment;  // +3
  s16 id;        // +4  message id
  s16 sequence;  // +6  queue order
  u16 _8;
  s16 x;     // +10 subtitle position
  s16 y;     // +12
  u8 flags;  // +14 bit 0: the line's mission event has fired
  u8 _15;
};
GUEST_LAYOUT(RadioQueueEntry, 16, (speaker, 0), (scale, 1), (priority, 2), (alignment, 3), (id, 4), (sequence, 6),
             (x, 10), (y, 12), (flags, 14));
using RadioEntryP = Ptr<RadioQueueEntry>;
inline constexpr u8 RADIO_ENTRY_EVENT_FIRED = 0x1;

// A speaker's message resource and its id list (the resource + 8; the count is at +4).
struct GUEST_RECORD RadioSpeakerTable {
  u32 resource;  // +0 0: not loaded
  Ptr<s16> ids;  // +4
};
GUEST_LAYOUT(RadioSpeakerTable, 8, (resource, 0), (ids, 4));
inline constexpr u32 kRadioListHead = 8;  // the count at +4, the ids from +8
// The number of ids of a speaker's list that may be read: the count the resource gives at its
// +4, but no more ids than lie inside the resource's registered block (the count comes from the
// disc; a resource the registry does not hold has none).
s32 radio_list_length(Game g, const RadioSpeakerTable& table);

// The radio object's work area: 96 bytes.
struct GUEST_RECORD RadioState {
  u32 entry_store;                  // +0  passive object holding the entries at +32
  Ptr<RadioQueueEntry> entries;     // +4
  u32 table_store;                  // +8  passive object holding the speaker tables at +32
  Ptr<RadioSpeakerTable> speakers;  // +12
  RadioEntryP current;              // +16 the message being shown, 0 none
  u16 sequence;                     // +20 stamped into each new entry
  u8 scene_flag;                    // +22 an event scene stopped the radio
  u8 scene_number;                  // +23 255 after creation
  s16 quiet;                        // +24 draw passes since a message was last shown
  u16 flags;                        // +26 bit 0: message 1222 has been queued
  s16 recent[8];                    // +28 the last low-priority ids, oldest first; -1 empty
  u32 one_shot;                     // +44
  u32 sequence_mask;                // +48
  u32 speaker_mask;                 // +52 bit n: speaker n can talk
  s32 bank;                         // +56 the bank of the message being voiced
  s32 slot_banks[6];                // +60 speakers 0, 1, 4, 2 and 3, 5, 6 (-1 none)
  s32 voice;                        // +84 handle of the playing voice, -1 none
  s16 delayed_id;                   // +88 the message whose pre-roll last started
  s16 countdown;                    // +90 pre-roll frames left
  u8 _92[4];
};
GUEST_LAYOUT(RadioState, 96, (entry_store, 0), (entries, 4), (table_store, 8), (speakers, 12), (current, 16),
             (sequence, 20), (scene_flag, 22), (scene_number, 23), (quiet, 24), (flags, 26), (recent, 28),
             (one_shot, 44), (sequence_mask, 48), (speaker_mask, 52), (bank, 56), (slot_banks, 60), (voice, 84),
             (delayed_id, 88), (countdown, 90));
using RadioStateP = Ptr<RadioState>;
inline constexpr u16 RADIO_1222_QUEUED = 0x1;

// The one radio object's work area, 0 while there is none.
GUEST_VAR(0x08a9fa94, RadioStateP, g_RadioState);

// Queues a message or drops it (remap: id is an index into the speaker's id list; the fifth
// value is not kept).
GAME_FN(provisional::Radio_Queue, Radio_Queue, void, s32 id, s8 speaker, u8 priority, u8 remap, s32 unused, s16 x,
        s16 y, u8 scale, u8 alignment);
// Frees every entry but the current one.
GAME_FN(provisional::Radio_ClearQueue, Radio_ClearQueue, void);
// An event scene begins: the scene flag, then Radio_StopAll; and the scene's number.
GAME_FN(provisional::Radio_StopForScene, Radio_StopForScene, void);
GAME_FN(provisional::Radio_SetSceneNumber, Radio_SetSceneNumber, void, u8 scene);
// The gated producer of chatter and unit events.
GAME_FN(provisional::Radio_QueueChatter, Radio_QueueChatter, void, s32 id, s8 speaker, u8 priority, u8 remap);
GAME_FN(provisional::Radio_QueueMatchMessage, Radio_QueueMatchMessage, void, s32 id);
GAME_FN(provisional::Radio_QueueSceneMessage, Radio_QueueSceneMessage, void, s32 id, s32 unused);
// Queries and small operations.
GAME_FN(provisional::Radio_IsSpeakerEnabled, Radio_IsSpeakerEnabled, s32, s32 speaker);
GAME_FN(provisional::Radio_FreeEntry, Radio_FreeEntry, void, RadioEntryP e);
GAME_FN(provisional::Radio_FindFreeEntry, Radio_FindFreeEntry, RadioEntryP);
GAME_FN(provisional::Radio_FindEvictable, Radio_FindEvictable, RadioEntryP, u8 priority);
GAME_FN(provisional::Radio_FindByPriority, Radio_FindByPriority, RadioEntryP, u8 priority);
GAME_FN(provisional::Radio_IsQueued, Radio_IsQueued, s32, s16 id);
GAME_FN(provisional::Radio_IsRecent, Radio_IsRecent, s32, s16 id);
GAME_FN(provisional::Radio_PushRecent, Radio_PushRecent, void, s16 id);
GAME_FN(provisional::Radio_CountQueued, Radio_CountQueued, s32);
GAME_FN(provisional::Radio_PickNext, Radio_PickNext, RadioEntryP);
GAME_FN(provisional::Radio_ClearBelowPriority7, Radio_ClearBelowPriority7, void);
// The id tables: one-shot bits, sequence bits, required predecessors, pre-roll frames.
GAME_FN(provisional::Radio_OneShotBit, Radio_OneShotBit, u32, s32 id);
GAME_FN(provisional::Radio_SequenceBit, Radio_SequenceBit, u32, s32 id);
GAME_FN(provisional::Radio_RequiredPredecessor, Radio_RequiredPredecessor, s32, s32 id);
GAME_FN(provisional::Radio_TimingClass, Radio_TimingClass, s32, s32 id);

// ---- unit events (radio_unit_events.cpp) ------------------------------------------------------
// The record a unit fills for an event is UnitEventRecord (radio.h), under its radio name.
using RadioUnitEvent = UnitEventRecord;

// A candidate line of a unit event: its message and who speaks it.
struct GUEST_RECORD UnitEventRadioLine {
  s16 id;         // +0
  s8 voice_kind;  // +2 0 speaker 0; 1, 2 speaker 1 (radio flag 0x200, 0x100); 3 speaker 4 (play mode 0)
  u8 _3;
};
GUEST_LAYOUT(UnitEventRadioLine, 4, (id, 0), (voice_kind, 2));
// The lines of one event kind.
struct GUEST_RECORD UnitEventRadioList {
  s32 count;                      // +0
  Ptr<UnitEventRadioLine> lines;  // +4
};
GUEST_LAYOUT(UnitEventRadioList, 8, (count, 0), (lines, 4));
inline constexpr s32 kUnitEventKinds = 35;
inline constexpr s32 kUnitEventLineRoom = 16;  // lines per kind the table lays out

GUEST_VAR(provisional::g_UnitEventRadioTable, UnitEventRadioList[35], g_UnitEventRadioTable);
GUEST_VAR(provisional::g_UnitEventRadioLines, UnitEventRadioLine[35 * 16], g_UnitEventRadioLines);

// One of up to eight byte values at random (the first -1 ends them); nothing calls it.
GAME_FN(provisional::Radio_PickRandomOf8, Radio_PickRandomOf8, s32, Ptr<const s8> values);
