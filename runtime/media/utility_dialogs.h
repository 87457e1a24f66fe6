// The PSP utility calls the game imports: the savedata and on-screen keyboard dialogs with
// their common status protocol, the system parameters, and the AV and network module loads.
// No PSP dialog is drawn: a savedata request is carried out when it starts (savedata.h), a
// keyboard request asks the host prompt (osk.h) for each text field at once, and then both
// dialogs only walk through the status sequence as the game polls them.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

// Dialog status words: 0 none, 1 initialising, 2 visible, 3 finishing, 4 shut down.
extern u32 g_savedata;
extern u32 g_osk;
// Loaded utility modules (AV and network share the list).
inline constexpr u32 kUtilityModuleMax = 32;
extern u32 g_loaded[kUtilityModuleMax];
extern u32 g_loaded_n;

// Both dialogs closed and no module loaded (a new run; tests).
void utility_reset();

// The OS handlers (utility_dialogs.cpp) are declared with every OS function in os_table.h.
