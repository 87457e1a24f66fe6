// Stands in for the parameter tables until they are written: the start-up call does nothing.
#include "runtime/mods/mod_startup.h"

int table_init() { return 0; }
