// The guest thread scheduler: what the rest of the runtime calls of it.
#pragma once

// The spin guard, called after every handled OS call: a thread that keeps calling the OS
// without blocking is charged a short delay so that time and vblanks move.
void threadman_note_hle_call();
