// The Lua script host: the mods' scripts and their handlers.
#pragma once
#include "runtime/core/guest_context.h"

// Start-up, after mod_init: the Lua state with the mod API's library and the mods' scripts.
// The result is not examined.
int script_init();

// Per-vblank script work (reloading changed script files, queued ready handlers). Called by
// the display's vblank work after mod_tick.
void script_tick(GuestContext* ctx, u8* ram);

// Closes the state and forgets every script and registration (tests).
void script_host_reset();
