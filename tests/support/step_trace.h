// The step trace of a run of the test build (tests/support/step_probe.cpp): what a player would
// see change, taken once per 30 Hz step of the game (a frame at 30 frames a second, the tick that
// completes a step in the 60 FPS mode), and the step-timed pad scenarios that drive such a run,
// so that the same play reaches the game at the same game time in both modes.
//
//   KESTRIN_TEST_STEP_TRACE=FILE      the trace, written as the run goes
//   KESTRIN_TEST_STEP_SCENARIO=NAME   the pad of a scenario below, in place of the host's pad
//
// A step's record holds every live object of the object pool (its handler, serial and owner,
// and its record from the list byte to the end: position, rotation, the model and unit fields
// and the class work area, or the data block of a passive object), the live shots of the gun's
// pool, and the game's blocks that the HUD, the radio, the mission and the front end show from.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/types.h"

// ---- the trace ---------------------------------------------------------------------------------

// The first bytes of a trace file.
inline constexpr char kStepTraceMagic[8] = {'K', 'S', 'T', 'E', 'P', '0', '1', '\n'};

// The bytes of an object record a step keeps: from the list byte (+24) to the record's end.
inline constexpr u32 kTraceObjectFrom = 24;
inline constexpr u32 kTraceObjectBytes = 320 - kTraceObjectFrom;

struct TraceObject {
  u32 addr;                     // the record's guest address
  u32 handler;                  // its class handler
  u32 serial;                   // creation order: a larger serial, a later creation
  u32 owner;                    // its creator's handle
  u8 bytes[kTraceObjectBytes];  // the record from +24
};

// A live shot of the gun's pool.
struct TraceShot {
  u32 index;
  f32 pos[3];
  f32 life;
};

// The game's blocks a step keeps, each from its guest variable.
enum class TraceBlock : u32 {
  kNav,             // the navigation: the screen, its state and its change
  kMissionWork,     // the mission work block: the mission clock, counters and timers
  kPlayerAircraft,  // the player's aircraft block: speed, ammunition, holds, countdowns
  kConfigKills,     // the configuration's mission reward and kill counts (+280 .. +300)
  kHud,             // the HUD's globals: frame cycle, blinks, flashes, the radar's range
  kRadioSubtitle,   // the radio's line on screen
  kSaveRequest,     // the save-data dialog's request: its state and countdown (+0 .. +8)
  kCount,
};
const char* trace_block_name(TraceBlock b);

// The HUD's globals, as the block kHud keeps them.
struct TraceHud {
  u32 blink_counter;  // g_HudBlinkCounter
  f32 radar_range;    // g_RadarRange
  s32 radar_band;     // g_RadarRangeBand
  u8 frame_cycle;     // g_HudFrameCycle
  u8 slot_flash[3];   // g_HudSlotFlash
  u8 slot_timer[3];   // g_HudSlotFlashTimer
  u8 fire_flash[2];   // g_HudFireFlash
  u8 fire_timer[2];   // g_HudFireFlashTimer
  u8 _23;
};
static_assert(sizeof(TraceHud) == 24);

// The configuration's bytes the block kConfigKills keeps.
inline constexpr u32 kTraceConfigFrom = 280, kTraceConfigBytes = 20;
// The save-data request's bytes the block kSaveRequest keeps.
inline constexpr u32 kTraceSaveRequestBytes = 8;

struct TraceStep {
  u32 step = 0;        // 30 Hz steps completed when the record was taken (this one included)
  u32 tick_steps = 0;  // steps completed by the tick that took it (1, or more after a late tick)
  u64 vblank = 0;      // the emulated vblank count
  s32 screen = 0;      // the front end's screen
  u32 player = 0;      // the player's aircraft object, 0 none
  std::vector<TraceObject> objects;
  std::vector<TraceShot> shots;
  std::vector<u8> blocks[static_cast<u32>(TraceBlock::kCount)];
};

// A class handler as the probe found it: the class of the class table that names it (the first,
// -1 for none) and its function's name.
struct TraceHandler {
  u32 handler;
  s32 cls;
  std::string name;
};

struct Trace {
  std::vector<TraceStep> steps;
  std::vector<TraceHandler> handlers;
  // "class 43 Target_Handler", or the handler's address where the trace does not name it.
  std::string handler_name(u32 handler) const;
};

// Writing, a handler when it is first seen and then one step at a time, and reading a whole
// file (false, with the reason, when it is not a trace or ends inside a record).
void trace_write_header(std::FILE* f);
void trace_write_handler(std::FILE* f, const TraceHandler& h);
void trace_write_step(std::FILE* f, const TraceStep& s);
bool trace_read(const std::string& path, Trace* trace, std::string* error);

// ---- the scenarios -------------------------------------------------------------------------------

// A stretch of a scenario's pad: it begins once its event has come (or straight after the
// stretch before, without one), `delay` steps later, and presses as given, counted in 30 Hz
// steps from its beginning. A repeating stretch presses `buttons` for `hold` steps of every
// `every` until its event `until` comes, then lets go; the others hold each press until the
// next, the last until the next stretch begins.
struct StepPress {
  u32 at;
  u32 buttons;
  u8 x = 128, y = 128;
};
struct StepStretch {
  const char* event;  // "screen N", "aircraft", "mission won", "mission lost"; null: none
  u32 delay;
  std::vector<StepPress> presses;
  u32 every = 0, hold = 0;
  const char* until = nullptr;
};
struct StepScenario {
  const char* name;
  std::vector<StepStretch> stretches;
  // The loadout slot the aircraft is equipped with once the sortie's loading screen is asked
  // for (the configuration's byte the hangar's weapon list sets), -1 the hangar's choice.
  s8 loadout_slot = -1;
};
// The scenario of that name, or null.
const StepScenario* step_scenario(std::string_view name);

// The road: the front end from the notices to the sortie, a missile and the special weapon fired,
// the attack on the ground vehicle, START into the replay, the results.
inline constexpr const char* kStepRoad = "road";
// A minute of the mission with the units acting: the player fires the gun, missiles and bombs
// while circling within their reach.
inline constexpr const char* kStepMission = "mission";
