// The radio message queue's unit calls (declarations; written with the radio code). The event
// itself, Radio_OnUnitEvent, is declared with the mission calls and takes the record's address.
#pragma once
#include "game/mission/mission.h"
#include "game/layer/provisional/radio.h"

// What a unit tells the radio with an event code: 12 bytes, cleared before it is filled.
struct GUEST_RECORD UnitEventRecord {
  u32 flags;     // +0 byte +0 bit 0x4: the unit's record flag 0x8000 (the player within range)
  s16 counter;   // +4
  s16 class_id;  // +6
  f32 speed;     // +8
};
GUEST_LAYOUT(UnitEventRecord, 12, (flags, 0), (counter, 4), (class_id, 6), (speed, 8));
inline constexpr u32 UNITEV_SEQUENCE_ENDED = 0x1;  // an aircraft's attack or evasion sequence ended
inline constexpr u32 UNITEV_ROW_FLAG = 0x2;        // an aircraft's parameter row +10 bit 0x1
inline constexpr u32 UNITEV_PLAYER_NEAR = 0x4;

// Radio event codes of the units.
inline constexpr s32 RADIO_UNIT_ATTACKS_PLAYER = 3;

// Clears the record's 12 bytes.
GAME_FN(0x08934b94, Radio_ClearUnitEvent, void, Ptr<UnitEventRecord> e);

// Queues the player's missile-evaded messages when the mission and play mode allow them: 1
// when it did.
GAME_FN(0x089345dc, Radio_QueueMissileWarning, s32);
// The player's radio events: an event chosen by the radio's event chooser (class 4 from the
// player), a message with fixed timing, a message queued at once (urgent non-zero clears the
// queue first). Nothing without the radio queue object.
GAME_FN(0x08934754, Radio_QueuePlayerEventA, void, s32 event, s32 cls);
GAME_FN(0x089347dc, Radio_QueuePlayerEventB, void, s32 message);
GAME_FN(0x08934848, Radio_QueuePlayerEventC, void, s32 message, s32 urgent);

// Empties the message queue and stops the voice.
GAME_FN(provisional::Radio_StopAll, Radio_StopAll, void);
