// The synthetic disc's mission: the least data of one mission flown from the sortie screen to
// its result. plant_mission() adds to a SyntheticGame:
//
//   archive files (regions), each of named resources:
//     "MSN0010"       the mission file (mode byte 0, mission id 10), holding
//                       MSCRIPT.OMD   the script: one goal, one destroyed target (the tally),
//                                     and the end conditions lost / out of the area / out of time
//                       MOBJ.OMD      three placements: slot 0 the player's start, slot 1 an
//                                     enemy aircraft, slot 2 the target, an enemy tank, and
//                                     the routes of the fighter and the tank (behaviour
//                                     entries and step programs)
//                       NPCOBJ.OMD    their class records and parameter rows
//                       NPCSEQ.OMD    empty (no behaviour sequences)
//                       NPCLEVEL.OMD  the units' weapon records (the fighter's cannon and
//                                     missile, the tank's cannon: synthetic_weapons.h)
//                       MODEL.PRM, CONT.PRM       the model container and class names
//                       PL_PARAM.PRM  the player's aircraft 0; WPN_PRM.PRM, GUN_PRM.PRM the
//                                     weapons of the aircraft and the units
//                       PL00_M, PL00_0_T          the player's model and colour 0
//                       se_ac00_3H, se_ac00_B     the player's 3D sound bank: its table and samples
//                                                 (its loops looped)
//     "MSNCOMMON", "MSNTEXT_<language>"           the load's fixed file and text files (fillers)
//     "ACM05", "ACT05_0"  the enemy aircraft's model and colour (model row 5, FGT05)
//     "TANK"              the ground vehicle's model and texture (model row 40)
//   planted words of the image:
//     the name formats of the player's, the fighters' and the ground units' models, the
//     aircraft tables' names, the player's weapon mount and effect point names, the class-table
//     words of classes 58 to 60 (focus, aircraft, ground unit), the weapon code's words
//     (synthetic_weapons.h), the message, mode and level jump
//     tables their handlers index, the per-mission unit rule tables (no rule for any mission),
//     the model objects' unplaced marker, and the units' placement offsets and ground probe.
//
// The front end reaches the mission by mission id kSyntheticMissionId with configuration byte
// 327 at kSyntheticMissionMode, aircraft kSyntheticAircraft in colour kSyntheticColour.
#pragma once
#include <string>
#include <vector>

#include "runtime/core/types.h"
#include "tools/fixtures/sound_bank_writer.h"

class SyntheticGame;

inline constexpr s32 kSyntheticMissionId = 10;
inline constexpr s32 kSyntheticMissionMode = 0;
inline constexpr s32 kSyntheticAircraft = 0;
inline constexpr s32 kSyntheticColour = 0;
// The colour of the aircraft's texture (ABGR as the GE reads it): magenta, which nothing else on
// the road shows, so that a picture's aircraft can be told from the stage behind it.
inline constexpr u32 kSyntheticAircraftColour = 0xFFC000C0;
// The aircraft's sound bank: its bank number and sound count.
inline constexpr u16 kSyntheticAircraftBank = 40;
inline constexpr s32 kSyntheticAircraftSounds = 16;
// The bank's entries that loop: the gun loops, the engine layers and the cockpit loop.
inline constexpr s32 kSyntheticAircraftLoops[] = {0, 1, 2, 3, 4, 5, 6, 9};
inline constexpr const char* kSyntheticMissionFile = "MSN0010";
// The entity slots of the placements.
inline constexpr s32 kSyntheticPlayerSlot = 0;
inline constexpr s32 kSyntheticNpcSlot = 1;
inline constexpr s32 kSyntheticTargetSlot = 2;
// The target tank: its start (ahead of the player's start along +z), the length of its route
// along +z, and its speed there in world units an update (both of the route's legs).
inline constexpr f32 kSyntheticVehicleStartZ = 2500.0f;
inline constexpr f32 kSyntheticVehicleRouteLength = 100.0f;
inline constexpr f32 kSyntheticVehicleSpeed = 0.25f;
// The enemy fighter's route: a turn toward a point this far to its right (+x), at a yaw rate
// of kSyntheticFighterTurnRate radians and a speed of kSyntheticFighterTurnSpeed units an update
// (30 degrees a second and 360 km/h, converted by the image's route constants).
inline constexpr f32 kSyntheticFighterTurnAside = 600.0f;
inline constexpr f32 kSyntheticFighterTurnRate = 3.14159265f / 180.0f;
inline constexpr f32 kSyntheticFighterTurnSpeed = 360.0f * 1000.0f / 3600.0f / 30.0f;
// The message numbers the synthetic class table gives the units' draw passes.
inline constexpr u8 kSyntheticUnitDrawMessage = 10;
inline constexpr u8 kSyntheticUnitBillboardMessage = 11;

struct SyntheticResource {
  std::string name;  // at most 13 characters
  s16 id = 0;
  std::vector<u8> bytes;
};
struct SyntheticRegion {
  std::string name;
  std::vector<SyntheticResource> resources;
};

// The aircraft's sounds: a 3D bank (kSyntheticAircraftBank) of kSyntheticAircraftSounds sounds of
// one tone, its loops (kSyntheticAircraftLoops) looped.
FixtureSoundBankFiles synthetic_aircraft_sounds();
// The mission's archive files with their resources, as plant_mission adds them.
std::vector<SyntheticRegion> synthetic_mission_regions();
// Adds the regions to the game's archive and plants the words.
void plant_mission(SyntheticGame& game);
