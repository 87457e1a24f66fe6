// The GE state command table: what each of the 256 command ids does to the GE state.
#pragma once
#include "runtime/core/types.h"

// Applies one command word (bits 24-31 id, bits 0-23 argument) to the GE state; base is the
// list's BASE register (address bits 24-27). Returns 1 when the command was applied or
// ignored, 0 when it is not modelled (reported once per id).
int ge_state_command(u8* ram, u32 word, u32 base);

// Notes a not-modelled command: once per id, and unless SR_GEUNK begins with "0", prints
// "GE: unhandled command ..." to stderr.
void ge_note_unhandled_cmd(u32 id, u32 word);
// The ids noted so far, bit (id & 31) of word (id >> 5).
extern u32 g_ge_unhandled_mask[8];
// Forgets the noted ids and the switches read from the environment (tests).
void ge_unhandled_reset();

// The command's name for the unhandled-command line, "unknown" when it has none.
const char* ge_command_name(u32 id);

// Where TEXBUFWIDTH0 reports a texture bound from the mod heap (top byte 0x0A-0x0F); the
// mod layer installs its note function here. Null: nobody is told.
using GeTexNoteFn = void (*)(u32 tex_addr);
void ge_set_tex_note(GeTexNoteFn fn);
