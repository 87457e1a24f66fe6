// Background music and sound banks: starting and stopping the streamed music (from the disc by
// sector position, or from memory once a file is loaded), and loading and releasing the sound
// banks on the sound manager's stack, with or without the loading screen.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/front_end_road.h"
#include "game/layer/provisional/mission_core.h"

inline constexpr s32 kBgmTableNames = 7;
inline constexpr s32 kSoundBankSets = 33, kSoundBankSetNames = 3;
inline constexpr u32 kBgmNameRoom = 256;  // resource names and sector paths
inline constexpr s32 kResidentBanks = 3;
inline constexpr u32 kMusicNameRoom = 16;  // a name of the chosen name blocks

// Chosen names of the music files (the bank names are "se_setNNa" and "se_setNNb", set 0
// with only the first).
inline constexpr const char* kBgmMusicFiles[kBgmTableNames] = {"bgm_title.at3", "bgm_menu.at3",   "bgm_hangar.at3",
                                                               "bgm_brief.at3", "bgm_result.at3", "bgm_staff.at3",
                                                               "bgm_over.at3"};
// Chosen: the name tables (guest addresses of names; a null name ends a bank set early) and the
// formats.
GUEST_VAR(provisional::g_BgmStreamNames, u32[kBgmTableNames], g_BgmStreamNames);
GUEST_VAR(provisional::g_BgmLoadNames, u32[kBgmTableNames], g_BgmLoadNames);
GUEST_VAR(provisional::g_SoundBankSets, u32[kSoundBankSets][kSoundBankSetNames], g_SoundBankSets);
GUEST_VAR(provisional::k_BgmResourceFormat, char[16], k_BgmResourceFormat);
GUEST_VAR(provisional::k_SectorPathFormat, char[32], k_SectorPathFormat);
GUEST_VAR(provisional::k_AircraftBankFormat, char[16], k_AircraftBankFormat);
GUEST_VAR(provisional::k_MusicNames, char[kBgmTableNames * kMusicNameRoom], k_MusicNames);
GUEST_VAR(provisional::k_BankNames, char[2 * kSoundBankSets * kMusicNameRoom], k_BankNames);

// Starts background track `track` on the voice stream from its place on the disc; the second
// argument is not used.
GAME_FN(provisional::Bgm_PlayByName, Bgm_PlayByName, void, s32 track, s32 unused);
// The same track through the stream's queued start (the music-select screen).
GAME_FN(provisional::Bgm_PlayTrack, Bgm_PlayTrack, void, s32 track, s32 parameter);
// Stops the music stream, fading it out over frames / 30 seconds when it plays.
GAME_FN(provisional::Bgm_Stop, Bgm_Stop, void, s32 frames);
GAME_FN(provisional::Bgm_RequestStop, Bgm_RequestStop, void);
// Loads music file `id` of the load table under the loading screen.
GAME_FN(provisional::Bgm_LoadWithScreen, Bgm_LoadWithScreen, void, s32 id);
// Plays music `id` of the stream table from memory.
GAME_FN(provisional::Bgm_PlayFromTable, Bgm_PlayFromTable, void, s32 id);
// Fades the music played from memory out over `ticks`.
GAME_FN(provisional::Bgm_Resume, Bgm_Resume, void, s32 ticks);
// Load_AircraftSoundBank (game/flow/frame_driver.h) loads the current aircraft's bank.
// Loads the banks of a set in order, each under the loading screen when showScreen is set.
GAME_FN(provisional::Load_SoundBankSet, Load_SoundBankSet, void, s32 set, s32 showScreen);
// Unloads the sound banks down to the three resident ones.
GAME_FN(provisional::Load_ReleaseSoundBanks, Load_ReleaseSoundBanks, void);
