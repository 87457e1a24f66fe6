#include "runtime/core/threadman.h"

// No guest threads run yet: with no current thread the spin guard has nothing to do.
void threadman_note_hle_call() {}
