// The PSP utility calls the game imports: the savedata and on-screen keyboard dialogs with
// their common status protocol, the system parameters, and the AV and network module loads.
// No PSP dialog is drawn: a savedata request is carried out when it starts (savedata.h), a
// keyboard request asks the host prompt (osk.h) for each text field at once, and then both
// dialogs only walk through the status sequence as the game polls them.
#pragma once
#include "runtime/core/guest_context.h"

// Dialog status words: 0 none, 1 initialising, 2 visible, 3 finishing, 4 shut down.
extern u32 g_savedata;
extern u32 g_osk;
// Loaded utility modules (AV and network share the list).
inline constexpr u32 kUtilityModuleMax = 32;
extern u32 g_loaded[kUtilityModuleMax];
extern u32 g_loaded_n;

// Both dialogs closed and no module loaded (a new run; tests).
void utility_reset();

// Handlers (a0.. in, v0 out).
void hle_sceUtilitySavedataInitStart(GuestContext* ctx, u8* ram);      // int (SceUtilitySavedataParam*)
void hle_sceUtilitySavedataUpdate(GuestContext* ctx, u8* ram);         // int (int)
void hle_sceUtilitySavedataGetStatus(GuestContext* ctx, u8* ram);      // int (void)
void hle_sceUtilitySavedataShutdownStart(GuestContext* ctx, u8* ram);  // int (void)
void hle_sceUtilityOskInitStart(GuestContext* ctx, u8* ram);           // int (SceUtilityOskParams*)
void hle_sceUtilityOskUpdate(GuestContext* ctx, u8* ram);              // int (int)
void hle_sceUtilityOskGetStatus(GuestContext* ctx, u8* ram);           // int (void)
void hle_sceUtilityOskShutdownStart(GuestContext* ctx, u8* ram);       // int (void)
void hle_sceUtilityGetSystemParamInt(GuestContext* ctx, u8* ram);      // int (int id, int* value)
void hle_sceUtilityGetSystemParamString(GuestContext* ctx, u8* ram);   // int (int id, char* buf, int size)
void hle_sceUtilityLoadAvModule(GuestContext* ctx, u8* ram);           // int (int module)
void hle_sceUtilityLoadNetModule(GuestContext* ctx, u8* ram);          // int (int module)
void hle_sceUtilityUnloadNetModule(GuestContext* ctx, u8* ram);        // int (int module)
