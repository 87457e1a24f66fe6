// The program's environment switches, one list (switches.inc): a row per switch with its
// default, the files that read it and what it does. The code reads a switch only through this
// header, so no switch exists that the list lacks; docs/switches.md is made from the list.
//
//   if (const char* dir = switch_value(Switch::KESTRIN_FONTDIR)) ...
#pragma once

enum class Switch : unsigned short {
#define KESTRIN_SWITCH(name, default_value, where, meaning) name,
#include "runtime/platform/switches.inc"
#undef KESTRIN_SWITCH
};

struct SwitchInfo {
  const char* name;
  const char* default_value;  // what holds while it is unset
  const char* where;          // the files that read it, separated by spaces
  const char* meaning;
};
// Every switch, in the list's order (Switch values index it).
extern const SwitchInfo g_switches[];
extern const unsigned g_switch_count;

// The switch's value in the environment, or null while it is unset.
const char* switch_value(Switch s);
// Its name, e.g. "KESTRIN_FONTDIR".
const char* switch_name(Switch s);
