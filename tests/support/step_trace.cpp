#include "tests/support/step_trace.h"

#include <cstring>
#include <memory>

#include "runtime/host/pad.h"

namespace {

constexpr u32 kStepMagic = 0x50455453;     // "STEP"
constexpr u32 kHandlerMagic = 0x454D414E;  // "NAME"

struct HandlerHead {
  u32 magic;
  u32 handler;
  s32 cls;
  u32 name_size;
};

struct StepHead {
  u32 magic;
  u32 step;
  u32 tick_steps;
  s32 screen;
  u64 vblank;
  u32 player;
  u32 objects;
  u32 shots;
  u32 block_sizes[static_cast<u32>(TraceBlock::kCount)];
};

constexpr u32 kStartCross = PAD_START | PAD_CROSS;
// In flight (the disc's control map): L switches between the standard missile and the special
// weapon; the D-pad's left is the rudder.
constexpr u32 kPadSwitchWeapon = PAD_L;
constexpr u32 kPadTurn = PAD_LEFT;

// The front end from the notices to the hangar, in 30 Hz steps (half the vblanks of the road's
// own script): START and CROSS for 2 steps of every 20 through the notices, and from 60 steps
// into the title until the hangar.
const StepStretch k_front_notices{"screen 5", 8, {{0, kStartCross}}, 20, 2, "screen 6"};
const StepStretch k_front_menus{nullptr, 60, {{0, kStartCross}}, 20, 2, "screen 11"};

// The road's pad: the front end, from 65 steps into the hangar the first aircraft, its first
// special weapon and the launch, until the sortie's loading screen is asked for; in the flight
// a standard missile and the special weapon fired ahead, then the attack on the vehicle with the
// gun from the road's own script; START 30 steps into the replay.
const StepScenario k_road{kStepRoad,
                          {
                              k_front_notices,
                              k_front_menus,
                              {nullptr, 65, {{0, kStartCross}}, 20, 2, "screen 21"},
                              {"aircraft",
                               0,
                               {{0, 0},
                                {20, PAD_CIRCLE},  // a standard missile, ahead
                                {22, 0},
                                {30, kPadSwitchWeapon},  // the special weapon
                                {32, 0},
                                {40, PAD_CIRCLE},  // fired ahead
                                {42, 0},
                                {50, kPadSwitchWeapon},  // back to the standard missiles
                                {52, 0},
                                {70, 0, 128, 0},           // stick forward: the nose goes down
                                {79, 0},                   // released: a steady dive toward the vehicle
                                {85, PAD_CROSS, 128, 62},  // the gun, and a light push across the vehicle
                                {167, 0, 128, 255},        // stick back: the pull-up before the ground
                                {180, 0}}},
                              {"screen 20", 30, {{0, PAD_START}, {2, 0}}},
                          }};

// A minute of the mission: the front end as on the road, the aircraft equipped with its second
// loadout slot, the bomb. In the flight: a standard missile, a
// bomb dropped short of the vehicle, a gun burst, then from step 230 (past the vehicle) a level
// turn held on the rudder, circling a point between the vehicle and the fighter's route,
// within reach of their weapons, with a missile, a gun burst and a bomb (from level flight, the turn
// let go for it) every 300 steps, until the run ends some 1800 steps into the flight.
std::vector<StepPress> mission_flight() {
  std::vector<StepPress> p{{0, 0},  {20, PAD_CIRCLE},       {22, 0}, {40, kPadSwitchWeapon}, {42, 0}, {50, PAD_CIRCLE},
                           {52, 0}, {60, kPadSwitchWeapon}, {62, 0}, {70, PAD_CROSS},        {100, 0}};
  for (u32 at = 230; at < 1800; at += 300) {
    p.insert(p.end(), {{at, kPadTurn},
                       {at + 40, kPadTurn | PAD_CIRCLE},
                       {at + 42, kPadTurn},
                       {at + 100, kPadTurn | PAD_CROSS},
                       {at + 130, kPadTurn},
                       {at + 200, 0},  // level for the bomb
                       {at + 210, kPadSwitchWeapon},
                       {at + 212, 0},
                       {at + 220, PAD_CIRCLE},
                       {at + 222, 0},
                       {at + 230, kPadSwitchWeapon},
                       {at + 232, 0}});
  }
  return p;
}

const StepScenario k_mission{kStepMission,
                             {
                                 k_front_notices,
                                 k_front_menus,
                                 {nullptr, 65, {{0, kStartCross}}, 20, 2, "screen 21"},
                                 {"aircraft", 0, mission_flight()},
                             },
                             1};

const StepScenario* const k_scenarios[] = {&k_road, &k_mission};

}  // namespace

const char* trace_block_name(TraceBlock b) {
  switch (b) {
    case TraceBlock::kNav: return "g_Nav";
    case TraceBlock::kMissionWork: return "g_MissionWork";
    case TraceBlock::kPlayerAircraft: return "g_PlayerAircraft";
    case TraceBlock::kConfigKills: return "g_Config";
    case TraceBlock::kHud: return "the HUD's globals";
    case TraceBlock::kRadioSubtitle: return "g_RadioSubtitle";
    case TraceBlock::kSaveRequest: return "g_SaveReq";
    case TraceBlock::kCount: break;
  }
  return "?";
}

void trace_write_header(std::FILE* f) { std::fwrite(kStepTraceMagic, 1, sizeof kStepTraceMagic, f); }

std::string Trace::handler_name(u32 handler) const {
  for (const TraceHandler& h : handlers) {
    if (h.handler != handler) continue;
    return (h.cls >= 0 ? "class " + std::to_string(h.cls) + " " : std::string()) + h.name;
  }
  char text[24];
  std::snprintf(text, sizeof text, "handler %08x", handler);
  return text;
}

void trace_write_handler(std::FILE* f, const TraceHandler& h) {
  const HandlerHead head{kHandlerMagic, h.handler, h.cls, static_cast<u32>(h.name.size())};
  std::fwrite(&head, sizeof head, 1, f);
  std::fwrite(h.name.data(), 1, h.name.size(), f);
}

void trace_write_step(std::FILE* f, const TraceStep& s) {
  StepHead h{kStepMagic,
             s.step,
             s.tick_steps,
             s.screen,
             s.vblank,
             s.player,
             static_cast<u32>(s.objects.size()),
             static_cast<u32>(s.shots.size()),
             {}};
  for (u32 b = 0; b < static_cast<u32>(TraceBlock::kCount); ++b)
    h.block_sizes[b] = static_cast<u32>(s.blocks[b].size());
  std::fwrite(&h, sizeof h, 1, f);
  std::fwrite(s.objects.data(), sizeof(TraceObject), s.objects.size(), f);
  std::fwrite(s.shots.data(), sizeof(TraceShot), s.shots.size(), f);
  for (const std::vector<u8>& b : s.blocks) std::fwrite(b.data(), 1, b.size(), f);
}

bool trace_read(const std::string& path, Trace* trace, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    *error = path + ": cannot be opened";
    return false;
  }
  char magic[sizeof kStepTraceMagic];
  if (std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic ||
      std::memcmp(magic, kStepTraceMagic, sizeof magic) != 0) {
    *error = path + ": not a step trace";
    return false;
  }
  const auto read = [&](void* to, size_t size, size_t n) { return n == 0 || std::fread(to, size, n, f.get()) == n; };
  const auto cut = [&](const char* what) {
    *error = path + ": ends inside " + what + " after step " +
             std::to_string(trace->steps.empty() ? 0 : trace->steps.back().step);
    return false;
  };
  for (u32 word; std::fread(&word, sizeof word, 1, f.get()) == 1;) {
    if (word == kHandlerMagic) {
      HandlerHead h{word, 0, 0, 0};
      if (!read(&h.handler, sizeof h - sizeof word, 1) || h.name_size > 256) return cut("a handler's record");
      TraceHandler named{h.handler, h.cls, std::string(h.name_size, '\0')};
      if (!read(named.name.data(), 1, h.name_size)) return cut("a handler's record");
      trace->handlers.push_back(std::move(named));
      continue;
    }
    StepHead h{};
    h.magic = word;
    if (h.magic != kStepMagic || !read(&h.step, sizeof h - sizeof word, 1)) return cut("a step's record");
    TraceStep s;
    s.step = h.step;
    s.tick_steps = h.tick_steps;
    s.screen = h.screen;
    s.vblank = h.vblank;
    s.player = h.player;
    s.objects.resize(h.objects);
    s.shots.resize(h.shots);
    bool ok =
        read(s.objects.data(), sizeof(TraceObject), h.objects) && read(s.shots.data(), sizeof(TraceShot), h.shots);
    for (u32 b = 0; ok && b < static_cast<u32>(TraceBlock::kCount); ++b) {
      s.blocks[b].resize(h.block_sizes[b]);
      ok = read(s.blocks[b].data(), 1, h.block_sizes[b]);
    }
    if (!ok) return cut("a step's record");
    trace->steps.push_back(std::move(s));
  }
  return true;
}

const StepScenario* step_scenario(std::string_view name) {
  for (const StepScenario* s : k_scenarios)
    if (name == s->name) return s;
  return nullptr;
}
