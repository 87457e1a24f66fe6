// The synthetic disc's sound: the sound library's configuration and the engine's constants in
// the image, and the sound banks the road registers, each a few sounds of one short square tone
// of its own pitch. plant_sound() adds to a SyntheticGame (its constructor calls it):
//
//   in the boot's sound pack (region "BOOT_SOUND", loaded before the boot registers its banks
//   and resident from then on), each bank a table resource (name + "_H", or "_3H" for a bank
//   of the 3D emitter module) and its samples (name + "_B"):
//     SE_SYSTEM  bank 74, plain: the front end's sounds (ids 0x04......; the menu's windows play
//                entries 5 and 6 of it by its slot, 0, the first bank registered)
//     SE_EFFECT  bank 119, 3D: ids 0x31...... (the event scenes' and effects' one-shots)
//     SE_COMMON  bank 118, 3D: ids 0x30...... (explosions, weapons)
//     se_set10a, se_set10b  banks 72 and 73, 3D: the mission's set (ids 0x02......, 0x03......)
//     RADIO_HQ   bank 75, plain: the mission radio's headquarters voice bank (the tower's,
//                "RADIO_TWR", cannot be on this disc: "_T" files its resources as textures)
//   The mission's set and radio banks are registered by the briefing and the mission from the
//   resident pack: no region of their own is loaded for them, so the road keeps its timing.
//   planted words of the image: the library's configuration text (one mix group, one
//   voice-limit group of 28 voices) and its strings, the volume curves and pan gains (linear),
//   the pitch conversion (none: a bank's pitch is the SAS pitch), the plays' volumes and the
//   3D module's distance, pan and Doppler constants (no Doppler shift), the manager's scales.
//
// The aircraft's own bank (se_ac00, bank 40) is the mission's (synthetic_mission.h).
#pragma once
#include "runtime/core/types.h"

class SyntheticGame;

void plant_sound(SyntheticGame& game);

// The banks' numbers, sound counts and tones (the half period in samples of the square wave,
// at the SAS's 44,100 Hz; the aircraft's bank has the fixture's 14).
struct SyntheticSoundBank {
  const char* name;
  u16 number;
  bool is_3d;
  u16 sounds;
  u32 half_period;
};
inline constexpr SyntheticSoundBank kSyntheticSoundBanks[] = {
    {"SE_SYSTEM", 74, false, 16, 8}, {"SE_EFFECT", 119, true, 132, 10}, {"SE_COMMON", 118, true, 143, 12},
    {"se_set10a", 72, true, 17, 16}, {"se_set10b", 73, true, 6, 18},    {"RADIO_HQ", 75, false, 4, 20},
};
// The guest address of the sound library's configuration text: free image data after the
// library's tables.
inline constexpr u32 kSyntheticSoundConfigAt = 0x08a64b00;
