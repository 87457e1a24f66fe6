// The radio object: the one game object of a mission that plays what the radio queue holds. At
// creation it takes two passive objects for the queue's entries and the speakers' tables, loads
// each speaker's voice bank and message-id list, and points g_RadioState at its work area. Each
// update it picks the next message, waits out its pre-roll, starts its voice and subtitle, fires
// the mission events bound to a few lines, and frees the message once its subtitle has ended;
// a draw pass types the subtitle.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/menu/message/message.h"
#include "game/mission/radio/radio_queue.h"

// The subtitle: a typed message of the text service. The radio writes the text set's name,
// the message, its place, scale and alignment, the hold after the last line, the speakers'
// name file (the label) and the speaker-name id list (speaker 3's list).
GUEST_VAR(provisional::g_RadioSubtitle, TypedMessage, g_RadioSubtitle);
inline constexpr s16 kRadioSubtitleHold = 15;  // frames the last line stays after its time
inline constexpr u32 kRadioLabelRoom = 18;     // the label's bytes (+34 .. +51)

// The names the radio object loads by, each in a 32-byte cell of k_RadioNames: the speakers'
// banks and resources, speaker 2's two formats (given the mission id), and the subtitle's text
// set.
enum RadioName : u32 {
  kRadioBank0,
  kRadioRes0,  // speaker 0
  kRadioRes3,  // speaker 3: the speaker-name ids, no bank
  kRadioBank1A,
  kRadioRes1A,  // speaker 1 when the radio flag word has 0x100
  kRadioBank1B,
  kRadioRes1B,  // ... 0x200
  kRadioBank5,
  kRadioRes5,  // speaker 5, multiplayer
  kRadioBank6,
  kRadioRes6 = kRadioBank6 + 5,  // speaker 6: special-mission kinds 1..5
  kRadioBank4 = kRadioRes6 + 5,
  kRadioRes4,  // speaker 4
  kRadioRes2Format,
  kRadioBank23Format,  // speaker 2, formatted with the mission id
  kRadioTextSet,       // the subtitle texts' message set
  kRadioNameCount
};
inline constexpr u32 kRadioNameRoom = 32;
GUEST_VAR(provisional::k_RadioNames, char[kRadioNameCount * kRadioNameRoom], k_RadioNames);
inline Ptr<const char> radio_name(RadioName n) { return Ptr<const char>(k_RadioNames.addr + n * kRadioNameRoom); }
// The label's format (formatted with no arguments).
GUEST_VAR(provisional::k_RadioLabelFormat, char[64], k_RadioLabelFormat);

// The float constants: the text-scale divisor and the bounds, offsets and factors of the line
// events.
struct GUEST_RECORD RadioConstants {
  f32 scale_divisor;  // entry scale byte / this = the subtitle's scale
  f32 k1;             // line-timer bound of the blasts (indices 3, 16 and 14)
  f32 k2;             // the ratio of the blast between the player and the special unit
  f32 k3;             // the blast's height over the unit; the launch's lift; the least blast height
  f32 k4;             // line-timer bound of index 8
  f32 k5;             // line-timer bound of the launch (index 14)
  f32 k6;             // the launch's reach, times k7
  f32 k7;             // the launch reach's factor; the blast's height over the player
  f32 k8;             // the blast's distance ahead of the player (z)
};
GUEST_LAYOUT(RadioConstants, 36, (scale_divisor, 0), (k1, 4), (k2, 8), (k3, 12), (k4, 16), (k5, 20), (k6, 24), (k7, 28),
             (k8, 32));
GUEST_VAR(provisional::k_RadioConstants, RadioConstants, k_RadioConstants);

// The voice slot of each speaker in RadioState::slot_banks (speakers 2 and 3 share one).
inline constexpr s32 kRadioSpeakerSlot[kRadioSpeakers] = {0, 1, 3, 3, 2, 4, 5};

// The class handler: MSG_CREATE, MSG_UPDATE, MSG_DESTROY and the draw pass MSG_RADIO_DRAW; others
// are ignored.
GAME_FN(provisional::Radio_Handler, Radio_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Radio_Handler);  // a class record's handler
inline constexpr u8 MSG_RADIO_DRAW = 25;
// Starts a message: the subtitle's fields, then the voice unless a short event scene runs.
GAME_FN(provisional::Radio_PlayVoice, Radio_PlayVoice, void, TypedMessageP subtitle, RadioStateP state, RadioEntryP e);
