// The comparison of two step traces of the same play (tests/support/step_trace.h), one at 30
// frames a second and one in the 60 FPS mode, at the same game time: what a player would see
// change, 30 Hz step by 30 Hz step.
//
// The traces are cut into stretches where the front end's screen and the player's aircraft
// stay the same, and the stretches are paired in order: the same road goes through the same
// screens. Inside a pair, step i of one stands against step i of the other. Each object is
// known by its class and its place in the order in which its class's objects were made, so that
// an object more of one class does not shift the others; each word of its record (from the list
// byte on), each word of the game's blocks, the number of live objects of each class and the
// live shots make a series over the stretch's steps, which is compared with the other mode's:
//
// - Words that hold floats (both series do, or zero) are the same within kOracleFloatAbsolute
//   plus kOracleFloatRelative of the larger, or where the 60 FPS value is half the other (a
//   quantity of a frame, such as a distance moved in it, taken in a tick); others must be equal, but for handles and
//   pointers to live objects, which stand for the same thing when they name objects of the same
//   class, and pointers elsewhere into guest memory, which are not compared (they name the same
//   thing in both runs only when both made the same allocations).
// - A value that differs but moved from the step before as the other did (by as much, within
//   kOracleMoveAbsolute plus kOracleMoveRelative, in either direction) is one left behind by an
//   earlier difference, not one of pace: it counts as the same.
// - A series may lag the other by up to kOracleLag steps (an event seen one step apart, a
//   screen's objects made a step after the screen changed); the best lag counts.
// - A series differs when it differs on more than kOracleShare of the steps both have and on
//   at least kOracleSteps of them: a field that runs at another pace differs on nearly every
//   step; one that differs by rounding, or for a step or two where a decision fell a step
//   apart, does not.
// - A stretch may last kOracleLength steps (or kOracleLengthShare of its length) longer or
//   shorter in one mode than the other (where a screen waits for a load, an event a step apart).
//
// Each difference names the stretch's screen, the class (and its instance) or block, and the
// field (by name where the tables here know it, else by its offset), with how it differs: the
// two modes' values at the first step it differs, and how often each mode's series changed
// (a field at twice the pace changes twice as often).
#pragma once
#include <string>
#include <vector>

#include "runtime/core/types.h"
#include "tests/support/step_trace.h"

inline constexpr f32 kOracleFloatAbsolute = 0.05f;
inline constexpr f32 kOracleFloatRelative = 0.02f;
inline constexpr f32 kOracleMoveAbsolute = 0.001f;
inline constexpr f32 kOracleMoveRelative = 0.25f;
inline constexpr u32 kOracleLag = 2;
inline constexpr f32 kOracleShare = 0.2f;
inline constexpr u32 kOracleSteps = 6;
inline constexpr u32 kOracleLength = 3;
inline constexpr f32 kOracleLengthShare = 0.05f;

struct OracleDifference {
  std::string stretch;  // "screen 12 (class 12 Sortie_Handler), flying"
  std::string where;    // the class and instance, or the block
  std::string field;    // its name or offset, or "live objects", "steps"
  std::string how;      // the values and the paces
  u32 differing = 0;    // steps on which it differed (after the best lag)
  u32 compared = 0;     // steps compared

  std::string line() const;
};

struct OracleReport {
  std::vector<OracleDifference> differences;
  u32 stretches = 0;  // stretches compared
  u32 steps = 0;      // step pairs compared
  u32 series = 0;     // series compared

  // One line a difference, sorted by stretch, where and field.
  std::string text() const;
  // The differences whose where or field contains `name`.
  std::vector<const OracleDifference*> naming(const std::string& name) const;
};

// Compares the run at 30 frames a second with the one in the 60 FPS mode.
OracleReport oracle_compare(const Trace& thirty, const Trace& sixty);
