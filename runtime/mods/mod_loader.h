// The mod loader: each mod folder's replacement files (assets/) and new resources (new/),
// staged into the mod heap at start-up. A replacement goes into the game's resource registry
// in place of the disc's copy whenever the game registers a resource of its name; a new
// resource is appended to the registry as soon as it is usable, and again after every reset.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/recomp.h"

// Start-up, after vlm_api_init: stages the mods folder's files (KESTRIN_MODS, default "mods")
// into the mod heap and, when there are new resources, hooks the registry's set-up and index
// load. The result is not examined.
int mod_init(u8* ram);

// The mods' door into the function look-up (recomp_set_lookup_overrides): while the loader is
// active, the game's registration callback is answered with the loader's substitute.
RecompFn mod_override(u32 addr, RecompFn current);

// Per-vblank mod work (frame counter, resource-lookup trace, re-appending new records after a
// registry reset); nothing when no mod staged anything. Called by the display's vblank work.
void mod_tick(GuestContext* ctx, u8* ram);

// The GE bound a texture in the mod heap: printed once, as proof that mod data reached it.
void mod_note_tex(u32 addr);

// Appends the new resources that the registry lacks; reason names the occasion in the
// "is gone" line.
void mod_ensure_records(GuestContext* ctx, u8* ram, const char* reason);

// The marker a test mod plants 0x1130 bytes into the weapon table to show that the game
// cached the mod's copy.
inline constexpr char kModWeaponMarker[9] = "KSTRNMOD";

// Forgets everything staged and every flag (tests; the heap and hooks are the API's to reset).
void mod_loader_reset();
