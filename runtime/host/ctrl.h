// The controller service (ctrl.cpp): the sceCtrl calls of the game. A read hands the game one
// pad record for every vblank since the previous read (at most the last 64), all filled from
// the host input of the moment: PadState in the flight layout while the player's aircraft
// exists (as the poll that made the pad saw the game), else in the menu layout. Two test aids feed scripted input: KESTRIN_AUTOPRESS (a
// button mask pulsed on the vblank counter) and KESTRIN_TEST_INPUT (a text file read at every
// read, or, when it starts with '@' or "when", a timed script read once: "@<vblank> <buttons>
// [<x> [<y>]]" and "+<vblanks> ..." lines, each record getting its own vblank's pad; "when
// <event>" lines and "... every <period> for <hold> until <event>" presses repeated wait for an
// event of the game, the lines after them counting from it; ctrl.cpp tells the whole format).
//
// Records are made at the read from the vblank counter, so nothing needs to run at each
// vblank.
#pragma once
#include <string_view>

#include "runtime/core/types.h"
#include "runtime/host/pad.h"

inline constexpr u32 kCtrlMaxRecords = 64;
inline constexpr u32 kCtrlRecordSize = 16;

// Where the service reads host input; null (the default) reads the pad snapshot of the last
// input poll (pad.h). Tests feed PadState values through it without a window.
using CtrlPadSource = PadState (*)();
void ctrl_set_pad_source(CtrlPadSource source);
// The pad as the service reads it now: the source's, else the snapshot. The game patches read
// host input through it too, so that the pad reaches the game one way.
PadState ctrl_pad();

// Starts over: no vblank consumed, the autopress settings read again at the next read (tests).
void ctrl_reset();

// The events a timed script waits on ("when <event>") are the game's to know: the layer above
// the game answers, at each pad read, whether the named event has come. With null RAM it only
// tells whether it knows the name (kUnknown or kNotYet): a script naming an event it does not
// know is not used. Null (the default): no event is known.
enum class CtrlEvent { kUnknown, kNotYet, kCome };
using CtrlEventFn = CtrlEvent (*)(const u8* ram, std::string_view name);
void ctrl_set_event_reader(CtrlEventFn fn);
