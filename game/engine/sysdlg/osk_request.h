// On-screen keyboard requests: where the player types a name, the game asks the platform's
// keyboard utility for one line of UTF-16 text. One request record holds the texts and the
// platform's parameter block with its one input field, built with the dialog settings of the
// save-data requests (system language, button assignment, thread priorities); the frame
// render polls the utility once per frame, and the screen reads the result and the text when
// the utility is gone. No minimum display time and no power lock.
#pragma once
#include "game/engine/sysdlg/save_request.h"

// The platform's record of one input field.
struct GUEST_RECORD SceUtilityOskData {
  s32 unknown0;       // +0
  s32 unknown4;       // +4
  s32 language;       // +8  input language
  s32 unknown12;      // +12
  s32 input_type;     // +16
  s32 lines;          // +20
  s32 unknown24;      // +24 set to 1
  u32 description;    // +28 UTF-16 prompt
  u32 initial_text;   // +32 UTF-16
  s32 output_length;  // +36 capacity in UTF-16 units
  u32 output_text;    // +40
  s32 result;         // +44 written by the utility
  s32 output_limit;   // +48
};
GUEST_LAYOUT(SceUtilityOskData, 52, (unknown0, 0), (unknown4, 4), (language, 8), (unknown12, 12), (input_type, 16),
             (lines, 20), (unknown24, 24), (description, 28), (initial_text, 32), (output_length, 36),
             (output_text, 40), (result, 44), (output_limit, 48));

// The platform's keyboard parameter block.
struct GUEST_RECORD SceUtilityOskParams {
  SceUtilityDialogCommon base;  // +0  size 64
  s32 field_count;              // +48
  u32 fields;                   // +52 SceUtilityOskData array
  u8 _56[8];
};
GUEST_LAYOUT(SceUtilityOskParams, 64, (base, 0), (field_count, 48), (fields, 52));

// The request record: 136 bytes.
struct GUEST_RECORD OskReq {
  s32 state;                      // +0  0 utility starting or stopping, 1 running or just finished, 2 idle
  u32 description;                // +4  UTF-16 prompt
  u32 initial_text;               // +8  UTF-16
  s32 output_length;              // +12 capacity of the output in UTF-16 units
  u32 output_text;                // +16
  SceUtilityOskParams osk_param;  // +20
  SceUtilityOskData osk_field;    // +84
};
GUEST_LAYOUT(OskReq, 136, (state, 0), (description, 4), (initial_text, 8), (output_length, 12), (output_text, 16),
             (osk_param, 20), (osk_field, 84));
using OskReqP = Ptr<OskReq>;

GUEST_VAR(0x08a80a40, OskReq, g_OskReq);
// The save-data request ends where the keyboard request begins.
static_assert(g_SaveReq.addr + sizeof(SaveReq) == g_OskReq.addr);

// Texts of the request's field (the game's only one is field 0).
GAME_FN(0x089da230, OskReq_SetDescription, void, OskReqP req, s32 field, u32 text);
GAME_FN(0x089da274, OskReq_SetInitialText, void, OskReqP req, s32 field, u32 text);
GAME_FN(0x089da2b8, OskReq_SetOutputBuffer, void, OskReqP req, s32 field, s32 length, u32 buffer);
// Builds the request and starts the utility: 0, or the platform's error code.
GAME_FN(0x089d9ec8, SysDlg_OskOpen, s32, OskReqP req, s32 input_type);
GAME_FN(0x089d9f08, OskReq_Build, void, OskReqP req, s32 input_type);
GAME_FN(0x089da1f0, SysDlg_OskInitStart, s32, OskReqP req);
GAME_FN(0x089d9e08, SysDlg_OskPoll, void, OskReqP req);
// The utility's result once the last poll saw it gone, else -1.
GAME_FN(0x089da31c, SysDlg_OskGetResult, s32, OskReqP req);
// The system language as the keyboard takes it: the rule of SysDlg_GetSystemLanguage.
GAME_FN(0x089da36c, SysDlg_GetOskLanguage, s32, u32 ignored);
