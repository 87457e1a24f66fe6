// The timed message dialog (class 106): created with a list of message numbers, it plays them
// one after another in the shared message window, each with its voice clip, moving on when a
// page has run its time or on confirm, and ends on START, after the last message, or after a
// final confirm. Numbers below 8200 belong to the dialog's voice set, the others are common
// messages with common voices.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/window_drawing.h"
#include "game/menu/message/message.h"

inline constexpr s32 kMesDialogClass = 106;
inline constexpr s32 kMesDialogMaxMessages = 24;  // what the work area holds; a longer list is cut
inline constexpr s16 kMesCommonFirst = 8200;      // the first common message number
inline constexpr s8 kMesDialogDelay = 15;         // updates between two messages
inline constexpr s16 kMesDialogLinger = 15;
inline constexpr u8 kMesDialogNoWindow = 0x1, kMesDialogWaitConfirm = 0x2;
inline constexpr u32 kMesNameRoom = 32;  // the bank and table names made from a voice set

// Dialog states.
inline constexpr s8 kMesDialogShowing = 0, kMesDialogFirstWait = 1, kMesDialogClosing = 2, kMesDialogNextWait = 3,
                    kMesDialogConfirmWait = 4;

// The creation argument, owned by the creator and read only while the dialog is created.
struct GUEST_RECORD MesDialogParams {
  u32 list;       // +0 the message numbers, s16 each
  s8 voice_set;   // +4 -1: no set voices
  u8 voice_byte;  // +5 kept, not used
  s8 count;       // +6
  u8 flags;       // +7 kMesDialog*
};
GUEST_LAYOUT(MesDialogParams, 8, (list, 0), (voice_set, 4), (voice_byte, 5), (count, 6), (flags, 7));
using MesDialogParamsP = Ptr<MesDialogParams>;

// The dialog's work area at object +224.
struct GUEST_RECORD MesDialogWork {
  s16 list[kMesDialogMaxMessages];  // +0
  u32 record_obj;                   // +48 passive object with the dialog's TypedMessage at its +32
  u32 window;                       // +52 handle of the message window; 0 none
  u32 set_table;                    // +56 voice table of the voice set; 0 none
  u32 common_table;                 // +60
  s32 set_bank;                     // +64 -1 none
  s32 common_bank;                  // +68
  s32 voice;                        // +72 the clip playing; -1 none
  s16 first;                        // +76
  s16 index;                        // +78 the current message
  s16 _80;                          // +80
  u8 voice_byte;                    // +82 0xFF without a voice set
  s8 voice_set;                     // +83
  s8 count;                         // +84
  u8 no_window;                     // +85
  s8 state;                         // +86
  u8 flags;                         // +87
  s8 countdown;                     // +88
};
GUEST_LAYOUT(MesDialogWork, 89, (list, 0), (record_obj, 48), (window, 52), (set_table, 56), (common_table, 60),
             (set_bank, 64), (common_bank, 68), (voice, 72), (first, 76), (index, 78), (_80, 80), (voice_byte, 82),
             (voice_set, 83), (count, 84), (no_window, 85), (state, 86), (flags, 87), (countdown, 88));
using MesDialogWorkP = Ptr<MesDialogWork>;

inline MesDialogWorkP mes_dialog_work(ObjectP o) { return MesDialogWorkP(o.addr() + 224); }
inline TypedMessageP mes_dialog_record(u32 record_obj) { return TypedMessageP(record_obj + 32); }

// A voice table: +4 the number of entries, +8 the message numbers (s16); an entry's position is
// its clip in the matching bank.
inline constexpr u32 kVoiceTableCount = 4, kVoiceTableEntries = 8;

// Chosen: the names and formats of the voices and the message files.
GUEST_VAR(provisional::k_MesCommonVoiceTable, char[16], k_MesCommonVoiceTable);
GUEST_VAR(provisional::k_MesCommonVoiceBank, char[16], k_MesCommonVoiceBank);
GUEST_VAR(provisional::k_MesVoiceBankFormat, char[16], k_MesVoiceBankFormat);
GUEST_VAR(provisional::k_MesVoiceTableFormat, char[16], k_MesVoiceTableFormat);
GUEST_VAR(provisional::k_MesVoiceFileFormat, char[16], k_MesVoiceFileFormat);
GUEST_VAR(provisional::k_MesCommonFile, char[16], k_MesCommonFile);
// Chosen: the text scale, the depth word of the dialog's window (in front of the menus' windows)
// and the depth of its text, just in front of that window (its word plus the windows' offset).
inline constexpr f32 kMesDialogScale = 1.0f;
inline constexpr f32 kMesDialogWindowDepth = 10.0f;
inline constexpr f32 kMesDialogTextDepth = -9.0f;

// Spawns the dialog; 0 when the object pool is full.
GAME_FN(provisional::Mes_DialogCreate, Mes_DialogCreate, ObjectP, ObjectP owner, MesDialogParamsP params);
GAME_FN(provisional::Mes_DialogCreateEx, Mes_DialogCreateEx, ObjectP, ObjectP owner, s8 voice_set, u8 voice_byte,
        u32 list, s8 count, u8 flags);
// Starts the current message: its page and its voice clip.
GAME_FN(provisional::Mes_DialogStartMessage, Mes_DialogStartMessage, void, ObjectP o);
GAME_FN(provisional::Mes_DialogHandler, Mes_DialogHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Mes_DialogHandler);  // class 106's handler
