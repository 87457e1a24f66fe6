// The unit mission event update: the event flags that the mission script sets on a unit's
// record (+212) and the per-mission rules of the campaign's set pieces, turned into actions
// once per update of every unit (sounds at the unit, the companion object, strikes and blasts
// on the player, flag mirrors, level raises, countdown texts).
#pragma once
#include "game/layer/game.h"
#include "game/units/entity.h"
#include "game/units/special_units.h"
#include "game/units/unit_library.h"

// Entity_MissionEventUpdate is declared with the unit library; the effect code calls it by
// another name.
GAME_ALIAS(Entity_MissionEventUpdate, Entity_CommonMessage);

// Event flag bits of the record (+212) that the update acts on.
inline constexpr u32 EVF_HIT_PROOF = 0x80;         // mirrored into RECF_HIT_PROOF
inline constexpr u32 EVF_SPAWN_COMPANION = 0x400;  // request, cleared when done
inline constexpr u32 EVF_FIRE = 0x800;             // request: fire at the player or blast
inline constexpr u32 EVF_DOWN = 0x4000;            // mirrored into UNITF_DOWN
inline constexpr u32 EVF_OUT_OF_PLAY = 0x8000;
inline constexpr u32 EVF_ACTION = 0x10000;          // the action switch
inline constexpr u32 EVF_VISIBLE = 0x800000;        // clearing it hides some classes for good
inline constexpr u32 EVF_RAISE_LEVEL = 0x20000000;  // request, cleared when done
inline constexpr u32 EVF_SOUND_B = 0x40000000;      // looping sound on and off (mission 9)
inline constexpr u32 EVF_SOUND_A = 0x80000000;      // looping sound, or a one-shot cue

// The per-mission block of each mission index (29 words).
inline constexpr s32 kMissionBlockCount = 29;
GUEST_VAR(0x08a45938, u32[29], g_UnitMissionBlockTable);

// The countdown texts of the two watched units of mission 8 (32 bytes each): class 208 with its
// watched unit destroyed, absent; class 209 destroyed, absent.
struct GUEST_RECORD CountdownText {
  char text[32];
};
GUEST_LAYOUT(CountdownText, 32, (text, 0));
GUEST_VAR(0x08a9ebe4, CountdownText[4], g_UnitCountdownTexts);

// Image data (values from the disc).
IMAGE_STRING(0x08a45908, k_UnitCountdownFormat);  // two integers: seconds and frames
IMAGE_CONST(0x08a45914, f32, k_UnitStrikeRange);  // horizontal distance of a strike
IMAGE_CONST(0x08a45918, f32, k_UnitFireSpeed);    // the launch at the player
IMAGE_CONST(0x08a4591c, f32, k_UnitBlastParam);   // the blast object's model parameter
IMAGE_CONST(0x08a45920, f32, k_UnitBlastNear);    // damage 120 below it,
IMAGE_CONST(0x08a45924, f32, k_UnitBlastMiddle);  //   60 below it,
IMAGE_CONST(0x08a45928, f32, k_UnitBlastFar);     //   20 below it
IMAGE_CONST(0x08a4592c, f32, k_UnitProximity);    // player distance of the cue and the mark
IMAGE_CONST(0x08a45930, f32, k_UnitEngineSpeed);  // mission 23: the engine sound from this speed
IMAGE_CONST(0x08a45934, f32, k_UnitEngineParam);  // and its update parameter
