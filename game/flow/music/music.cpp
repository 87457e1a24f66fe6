// Background music and sound banks.
#include "game/flow/music/music.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/libc/libc.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"

namespace {

// Packs N names into one flat block at compile time. Each name gets a slot of kMusicNameRoom (16)
// bytes, so name i starts at byte 16 * i, and the address tables below rely on that spacing.
template <size_t N>
constexpr std::array<char, N * kMusicNameRoom> name_block(auto name_of) {
  std::array<char, N * kMusicNameRoom> out{};
  for (size_t i = 0; i < N; ++i) {
    const std::array<char, kMusicNameRoom> n = name_of(i);
    for (size_t c = 0; c < kMusicNameRoom; ++c) out[i * kMusicNameRoom + c] = n[c];
  }
  return out;
}

constexpr std::array<char, kMusicNameRoom> music_name(size_t i) {
  // The array starts zeroed and the loop stops before the terminator, so a name needs at most 15
  // characters to stay terminated; "bgm_hangar.at3" takes 14.
  std::array<char, kMusicNameRoom> n{};
  for (size_t c = 0; kBgmMusicFiles[i][c] != 0; ++c) n[c] = kBgmMusicFiles[i][c];
  return n;
}

// "se_set07a", "se_set07b".
constexpr std::array<char, kMusicNameRoom> bank_name(size_t i) {
  std::array<char, kMusicNameRoom> n{'s', 'e', '_', 's', 'e', 't'};
  // Two consecutive indices share a set: i = 15 gives set 7 and the letter 'b', hence "se_set07b".
  const size_t set = i / 2;
  n[6] = static_cast<char>('0' + set / 10);
  n[7] = static_cast<char>('0' + set % 10);
  n[8] = static_cast<char>('a' + i % 2);
  return n;
}

}  // namespace

PROVISIONAL_STRING(k_BgmResourceFormat, "bgm%03d.vag");
PROVISIONAL_STRING(k_SectorPathFormat, "disc0:/sce_lbn0x%x_size0x%x");
PROVISIONAL_STRING(k_AircraftBankFormat, "se_ac%02d");
PROVISIONAL_VALUE(k_MusicNames, name_block<kBgmTableNames>(music_name));
PROVISIONAL_VALUE(k_BankNames, name_block<2 * kSoundBankSets>(bank_name));
// Holds guest addresses, not text: entry 2 is k_MusicNames.addr + 32.
PROVISIONAL_VALUE(g_BgmStreamNames, [] {
  std::array<u32, kBgmTableNames> t{};
  for (s32 i = 0; i < kBgmTableNames; ++i) t[i] = k_MusicNames.addr + kMusicNameRoom * static_cast<u32>(i);
  return t;
}());
// Starts with the same addresses as the stream table, so an id loaded through Bgm_LoadWithScreen
// names the same file in Bgm_PlayFromTable.
PROVISIONAL_VALUE(g_BgmLoadNames, g_BgmStreamNames_start_);
// Each set owns three entries, of which at most two are filled; the rest stay 0 and end the set.
// Set 7 puts names 14 and 15 in entries 21 and 22 and leaves 23 at 0.
PROVISIONAL_VALUE(g_SoundBankSets, [] {
  std::array<u32, kSoundBankSets * kSoundBankSetNames> t{};
  for (s32 s = 0; s < kSoundBankSets; ++s)
    for (s32 k = 0; k < 2; ++k)
      if (s != 0 || k == 0)
        t[kSoundBankSetNames * s + k] = k_BankNames.addr + kMusicNameRoom * static_cast<u32>(2 * s + k);
  return t;
}());

namespace {

// The disc path of a stream kept in the archive: its start sector and size. False when the
// resource is missing (nothing starts then).
bool track_path(Game g, Ptr<char> path, Ptr<char> name, s32 track) {
  libc::snprintf(g, name, kBgmNameRoom, k_BgmResourceFormat.ptr(), track);
  const u32 at = Res_GetByName(g, name);
  if (at == 0) return false;
  // The resource's first word is an offset from the archive's data start, so the sum is a byte
  // position on the disc.
  const u32 position = CDI_GetDataOffset(g, g_CDI_Registry.ptr()) + load<u32>(at);
  const u32 again = Res_GetByName(g, name);
  if (again == 0) return false;
  // The path wants a sector but a size in bytes: position 36864 becomes sector 18, written 0x12.
  // The division drops any remainder, so a track has to start on a 2048-byte boundary.
  libc::snprintf(g, path, kBgmNameRoom, k_SectorPathFormat.ptr(), position / 2048, load<u32>(again + 4));
  return true;
}

bool in_table(s32 id) { return id >= 0 && id < kBgmTableNames; }

}  // namespace

GAME_BODY(Bgm_PlayByName, void, s32 track, s32) {
  GuestFrame f(g);
  const Ptr<char> path = f.alloc<char>(kBgmNameRoom), name = f.alloc<char>(kBgmNameRoom);
  if (track_path(g, path, name, track)) Snd_StreamPlay(g, g_SndStreamCtl.ptr(), 0, path);
}

GAME_BODY(Bgm_PlayTrack, void, s32 track, s32 parameter) {
  GuestFrame f(g);
  const Ptr<char> path = f.alloc<char>(kBgmNameRoom), name = f.alloc<char>(kBgmNameRoom);
  if (track_path(g, path, name, track)) Snd_StreamOpenByName(g, g_SndStreamCtl.ptr(), path, parameter);
}

GAME_BODY(Bgm_Stop, void, s32 frames) { Snd_StreamStop(g, g_SndStreamCtl.ptr(), frames); }

// The game's callers know Snd_StreamReleaseHeld as the stream's stop request.
GAME_BODY(Bgm_RequestStop, void) { Snd_StreamReleaseHeld(g, g_SndStreamCtl.ptr(), 0); }

GAME_BODY(Bgm_LoadWithScreen, void, s32 id) {
  if (in_table(id)) VLM_LoadingScreen_Loop_60Hz(g, Ptr<const char>(*g_BgmLoadNames[id]));
}

GAME_BODY(Bgm_PlayFromTable, void, s32 id) {
  if (!in_table(id)) return;
  const Ptr<const char> name(*g_BgmStreamNames[id]);
  // The registry entry supplies the size and the resource lookup the address of the data; playback
  // needs both.
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), name);
  const u32 data = Res_GetByName(g, name);
  if (!e || data == 0) return;  // not loaded: no music
  Snd_AtracPlay(g, g_SndStreamCtl.ptr(), 0, data, static_cast<s32>(e->size));
}

GAME_BODY(Bgm_Resume, void, s32 ticks) { Snd_AtracFadeOut(g, g_SndStreamCtl.ptr(), 0, ticks); }

GAME_BODY(Load_AircraftSoundBank, void) {
  GuestFrame f(g);
  const Ptr<char> name = f.alloc<char>(kBgmNameRoom);
  // Aircraft 5 gives "se_ac05".
  libc::snprintf(g, name, kBgmNameRoom, k_AircraftBankFormat.ptr(),
                 static_cast<s32>(Config_CurrentAircraft(g, g_Config.ptr())));
  const u16 bank = Snd_LoadBank(g, g_SoundManager.ptr(), name, 1);
  // The configuration keeps only the low byte of the 16-bit bank value.
  Config_SetByte325(g, g_Config.ptr(), static_cast<u8>(bank));
}

GAME_BODY(Load_SoundBankSet, void, s32 set, s32 showScreen) {
  if (set < 0 || set >= kSoundBankSets) return;
  // The set is copied before use, as the game copies the table to its stack.
  std::array<u32, kSoundBankSetNames> names{};
  // With the copy, a change to the table while a loading screen runs cannot alter the names still
  // to be loaded.
  for (s32 k = 0; k < kSoundBankSetNames; ++k) names[k] = g_SoundBankSets[set][k];
  for (const u32 name : names) {
    // The first zero name ends the set, so a name placed after a gap would not be loaded.
    if (name == 0) break;
    if (showScreen != 0) VLM_LoadingScreen_Loop_60Hz(g, Ptr<const char>(name));
    Snd_LoadBank(g, g_SoundManager.ptr(), Ptr<const char>(name), 1);
  }
}

GAME_BODY(Load_ReleaseSoundBanks, void) { Snd_PopBanks(g, g_SoundManager.ptr(), 1, kResidentBanks); }
