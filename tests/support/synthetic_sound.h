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
//     bvoice10   bank 76, plain: the briefing's narration voices of mission 10
//     vo_set10   bank 77, plain: the debriefing's voices of mission 10, with its voice table
//                "vo_set10.tbl" (the debriefing's pages 1090 and 1091: clips 0 and 1)
//   The mission's set, radio, narration and debriefing banks are registered by the briefing, the
//   mission and the results from the resident pack: no region of their own is loaded for them,
//   so the road keeps its timing. A voice is a tone like any sound.
//   planted words of the image: the library's configuration text (one mix group, one
//   voice-limit group of 28 voices) and its strings, the volume curves and pan gains (linear),
//   the pitch conversion (none: a bank's pitch is the SAS pitch), the plays' volumes and the
//   3D module's distance, pan and Doppler constants (the shift against the speed of sound,
//   with its arccosine tables and cosine), the manager's scales, and the banks' resource name
//   formats and the maximum volume that stands for none.
//
// The aircraft's own bank (se_ac00, bank 40) is the mission's (synthetic_mission.h); the
// replay's copies of it (se_pl00, se_pl11) are the results screens' (synthetic_results.h).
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
// The briefing's narration bank (bvoice10) and the debriefing's voice bank (vo_set10).
inline constexpr u16 kSyntheticBriefingVoiceBank = 76, kSyntheticDebriefVoiceBank = 77;
inline constexpr SyntheticSoundBank kSyntheticSoundBanks[] = {
    {"SE_SYSTEM", 74, false, 16, 8},
    {"SE_EFFECT", 119, true, 132, 10},
    {"SE_COMMON", 118, true, 143, 12},
    {"se_set10a", 72, true, 17, 16},
    {"se_set10b", 73, true, 6, 18},
    {"RADIO_HQ", 75, false, 4, 20},
    {"bvoice10", kSyntheticBriefingVoiceBank, false, 4, 22},
    {"vo_set10", kSyntheticDebriefVoiceBank, false, 2, 24},
};
// The debriefing's voice table: the message numbers of mission 10's two debriefing pages, whose
// places are their clips in vo_set10.
inline constexpr const char* kSyntheticDebriefVoiceTable = "vo_set10.tbl";
inline constexpr s16 kSyntheticDebriefPages[] = {1090, 1091};
// The guest address of the sound library's configuration text: free image data after the
// library's tables.
inline constexpr u32 kSyntheticSoundConfigAt = 0x08a64b00;
