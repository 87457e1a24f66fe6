/*
 * Expands the one switch list into a table indexed by Switch values, then answers names from that
 * table and values from the process environment.
 */
#include "runtime/platform/switches.h"

#include <cstdlib>

const SwitchInfo g_switches[] = {
#define KESTRIN_SWITCH(name, default_value, where, meaning) {#name, default_value, where, meaning},
#include "runtime/platform/switches.inc"
#undef KESTRIN_SWITCH
};
const unsigned g_switch_count = sizeof(g_switches) / sizeof(g_switches[0]);

const char* switch_name(Switch s) { return g_switches[static_cast<unsigned>(s)].name; }

const char* switch_value(Switch s) { return std::getenv(switch_name(s)); }
