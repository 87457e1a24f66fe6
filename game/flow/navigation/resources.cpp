// The front end's resource groups: each loader builds its file names from the configuration and
// the request and loads them under the loading screen.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/navigation/session.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/libc/libc.h"
#include "game/mission/mission.h"
#include "game/multiplayer/front/net_task.h"
#include "game/weapons/weapons.h"

namespace {

template <size_t N, size_t W>
struct FrontEndRows {
  char rows[N][W];
};

template <size_t W, size_t N>
constexpr FrontEndRows<N, W> rows_of(const char* const (&names)[N]) {
  FrontEndRows<N, W> out{};
  for (size_t i = 0; i < N; ++i)
    for (size_t c = 0; names[i][c] != 0 && c + 1 < W; ++c) out.rows[i][c] = names[i][c];
  return out;
}

constexpr u8 X = kNavNothing;

}  // namespace

// Levels 0..6 and the no-fade flag of screens 4 to 31. Level 0 holds the front end's language
// pack everywhere; the mission screens load their mission (12 the campaign's load, 22 the
// special mission's: each load binds its own containers, so a screen runs only one), the
// aircraft's group, the models, the mission's resources and, last, the mission's texts: the
// last save (registry level 8) then holds everything the mission loaded, and the event scenes,
// which restore level 8 before loading their own file, drop only what they load themselves.
// 20, the replay of the mission just flown, keeps all of that (the replay re-creates the
// mission's objects by their models' names, over the mission's stage, and finds the mission's
// sound banks in the registry) and adds the results screens' pack, which holds the replay's
// engine sound banks. 15 loads the replay's; 21 the movie's; 19, the results after a won
// mission's replay, what 27 loads. The title is spawned without a fade, the screen overlay shown: the title asks the overlay
// for its 3-D pass mode when it is created, which a faded spawn would hide again at once.
PROVISIONAL_VALUE(g_FrontEndScreenTable, std::array<ScreenResRecord, kScreenTableEntries>{{
                                             {{0, X, X, X, X, X, X}, 1},    // 4 start
                                             {{0, X, X, X, X, X, X}, 0},    // 5 notice
                                             {{0, 9, X, X, X, X, X}, 1},    // 6 title
                                             {{0, 10, X, X, X, X, X}, 0},   // 7 mode select
                                             {{0, 10, 4, X, X, X, X}, 0},   // 8 mission select
                                             {{0, 10, X, X, X, X, X}, 0},   // 9
                                             {{0, 10, 7, X, X, X, X}, 0},   // 10 hangar
                                             {{0, 10, 7, X, X, X, X}, 0},   // 11
                                             {{0, 1, 7, 5, 6, 4, X}, 0},    // 12 campaign mission
                                             {{0, 10, 4, 13, X, X, X}, 0},  // 13 campaign map
                                             {{0, 10, X, X, X, X, X}, 0},   // 14
                                             {{0, 15, X, X, X, X, X}, 0},   // 15 replay
                                             {{0, 10, X, X, X, X, X}, 0},   // 16
                                             {{0, 10, 11, X, X, X, X}, 0},  // 17 gallery
                                             {{0, 10, X, X, X, X, X}, 0},   // 18
                                             {{0, 10, 14, X, X, X, X}, 0},  // 19 won mission's results (as 27)
                                             {{0, 1, 7, 5, 6, 4, 14}, 0},   // 20 mission replay
                                             {{0, 8, X, X, X, X, X}, 1},    // 21 movie
                                             {{0, 3, 7, 5, 6, 4, X}, 0},    // 22 special mission
                                             {{0, 10, X, X, X, X, X}, 0},   // 23
                                             {{0, 12, X, X, X, X, X}, 0},   // 24
                                             {{0, 10, X, X, X, X, X}, 0},   // 25
                                             {{0, 10, X, X, X, X, X}, 0},   // 26
                                             {{0, 10, 14, X, X, X, X}, 0},  // 27 mission result
                                             {{0, X, X, X, X, X, X}, 0},    // 28
                                             {{0, X, X, X, X, X, X}, 0},    // 29
                                             {{0, X, X, X, X, X, X}, 0},    // 30
                                             {{0, X, X, X, X, X, X}, 0},    // 31
                                         }});
PROVISIONAL_VALUE(k_FrontEndGroupKinds, std::array<u8, kKeyedGroups>{
                                            kKeyNone, kKeyMission, kKeyMission, kKeyMission, kKeyMission, kKeyMission,
                                            kKeyMission, kKeyAircraft, kKeyAlways, kKeyNone, kKeyNone, kKeyAlways});
PROVISIONAL_VALUE(k_FrontEndLanguages, rows_of<8>(kFrontEndLanguageNames));
PROVISIONAL_VALUE(g_ScreenPackNumbers,
                  std::array<s16, kScreenPackEntries>{-1,  600, 601, 602, 603, 6042, 605, 606, 607, 608, 609,
                                                      610, 611, 612, 613, 614, 615,  616, 617, 618, 619, 620,
                                                      621, 622, 623, 624, 625, 626,  627, 628, 629, 630});
PROVISIONAL_VALUE(k_FrontEndNames, rows_of<kFrontEndNameRoom>(kFrontEndNameTexts));

namespace {

constexpr s16 kScreenPackNone = -1, kScreenPackAlias = 6042, kScreenPackAliased = 604;
constexpr s32 kLangPackCBase = 405;
constexpr u32 kBriefingExtraA = 0x100, kBriefingExtraB = 0x200;
constexpr s8 kResourcesPlayModeMultiplayer = 2;
constexpr s32 kBriefingBankSetShow = 1;

Ptr<const char> name(FrontEndName row) {
  return Ptr<const char>(k_FrontEndNames.addr + kFrontEndNameRoom * static_cast<u32>(row));
}

// The current language's name; an empty name for a language outside the table.
Ptr<const char> language(Game g) {
  const s32 l = Config_Language(g, g_Config.ptr());
  const u32 at = l >= 0 && l < kLanguages ? static_cast<u32>(l) : 0;
  return Ptr<const char>(k_FrontEndLanguages.addr + 8 * at);
}

bool language_known(Game g) {
  const s32 l = Config_Language(g, g_Config.ptr());
  return l >= 0 && l < kLanguages;
}

void resources_load(Game g, Ptr<const char> file) { VLM_LoadingScreen_Loop_60Hz(g, file); }
void resources_load(Game g, FrontEndName row) { resources_load(g, name(row)); }

// Formats a name into a buffer on the guest stack and loads it.
template <typename... A>
void load_formatted(Game g, FrontEndName row, A... args) {
  GuestFrame f(g);
  const Ptr<char> path = f.alloc<char>(kFrontEndPathRoom);
  libc::snprintf(g, path, kFrontEndPathRoom, name(row), args...);
  resources_load(g, path);
}

// Mended: a name made with the language loads nothing when the language is outside the table.
template <typename... A>
void load_in_language(Game g, FrontEndName row, A... args) {
  if (language_known(g)) load_formatted(g, row, args..., language(g));
}

s32 byte327(Game g) { return Config_GetByte327(g, g_Config.ptr()); }
s32 mission(Game g) { return Config_GetMissionId(g, g_Config.ptr()); }

// The two packs of screen pack n.
void load_screen_pack(Game g, s32 n) {
  load_formatted(g, kFeScreenPack, n);
  load_in_language(g, kFeScreenPackLang, n);
}

}  // namespace

GAME_BODY(FrontEnd_LoadScreenRes, void, u8 group) {
  switch (group) {
    case 0: FrontEnd_LoadLangPack(g); break;
    case 1: FrontEnd_LoadMissionA(g); break;
    case 2: FrontEnd_LoadMissionB(g); break;
    case 3: FrontEnd_LoadMissionC(g); break;
    case 4: FrontEnd_LoadMissionText(g); break;
    case 5: FrontEnd_LoadMissionModels(g); break;
    case 6: FrontEnd_LoadMissionRes(g); break;
    case 7: FrontEnd_LoadAircraftRes(g); break;
    case 8: FrontEnd_LoadMovieRes(g); break;
    case 9: FrontEnd_LoadStreamA(g); break;
    case 10: FrontEnd_LoadStreamB(g); break;
    case 11: FrontEnd_LoadScreenPack(g); break;
    case 12: FrontEnd_LoadLangPackB(g); break;
    case 13: FrontEnd_LoadBriefingRes(g); break;
    case 14: FrontEnd_LoadLangPackC(g); break;
    case 15: FrontEnd_LoadReplayRes(g); break;
    default: break;
  }
}

GAME_BODY(FrontEnd_LoadLangPack, void) {
  load_in_language(g, kFeLangPack);
  Bgm_LoadWithScreen(g, 0);
}

GAME_BODY(FrontEnd_LoadMissionA, void) { Mission_Load(g); }
GAME_BODY(FrontEnd_LoadMissionB, void) { Mission_LoadB(g); }
GAME_BODY(FrontEnd_LoadMissionC, void) { Mission_LoadC(g); }

GAME_BODY(FrontEnd_LoadMissionText, void) {
  load_formatted(g, kFeMissionText, byte327(g), mission(g));
  load_in_language(g, kFeMissionTextLang, byte327(g), mission(g));
}

GAME_BODY(FrontEnd_LoadMissionModels, void) {
  Mission_StartModelPreload(g);
  Bgm_LoadWithScreen(g, 5);
}

GAME_BODY(FrontEnd_LoadMissionRes, void) {
  load_formatted(g, kFeMissionResA, byte327(g), mission(g));
  load_formatted(g, kFeMissionResB, byte327(g), mission(g));
}

// Both names are made before either loads.
GAME_BODY(FrontEnd_LoadAircraftRes, void) {
  GuestFrame f(g);
  const Ptr<char> plain = f.alloc<char>(kFrontEndPathRoom), coloured = f.alloc<char>(kFrontEndPathRoom);
  const s32 aircraft = Config_CurrentAircraft(g, g_Config.ptr());
  libc::snprintf(g, plain, kFrontEndPathRoom, name(kFeAircraft), aircraft);
  libc::snprintf(g, coloured, kFrontEndPathRoom, name(kFeAircraftColour), aircraft,
                 static_cast<s32>(Config_CurrentColour(g, g_Config.ptr())));
  resources_load(g, plain);
  resources_load(g, coloured);
  Wpn_PreloadLoadout(g);
}

// Mended: request argument C outside the movie table loads nothing.
GAME_BODY(FrontEnd_LoadMovieRes, void) {
  const s32 c = g_Nav->request.arg_c;
  if (c < 0 || c >= kMovieNames) return;
  load_formatted(g, kFeMovie, *g_SeqMovieNames[c]);
}

GAME_BODY(FrontEnd_LoadStreamA, void) {
  resources_load(g, kFeStreamA);
  resources_load(g, kFeStreamB);
  Bgm_LoadWithScreen(g, 6);
}

GAME_BODY(FrontEnd_LoadStreamB, void) {
  resources_load(g, kFeStreamA);
  resources_load(g, kFeStreamB);
  Bgm_LoadWithScreen(g, 1);
}

// Mended: request argument C outside the pack table loads nothing.
GAME_BODY(FrontEnd_LoadScreenPack, void) {
  const s32 c = g_Nav->request.arg_c;
  if (c < 0 || c >= kScreenPackEntries) return;
  s32 n = *g_ScreenPackNumbers[c];
  if (n == kScreenPackNone) return;
  if (n == kScreenPackAlias) n = kScreenPackAliased;
  load_screen_pack(g, n);
}

GAME_BODY(FrontEnd_LoadLangPackB, void) {
  resources_load(g, kFeLangPackB);
  load_in_language(g, kFeLangPackBLang);
}

GAME_BODY(FrontEnd_LoadBriefingRes, void) {
  load_formatted(g, kFeBriefing, byte327(g), mission(g));
  load_in_language(g, kFeBriefingLang, byte327(g), mission(g));
  const s8 play = Config_GetPlayMode(g, g_Config.ptr());
  if (play != kResourcesPlayModeMultiplayer) {
    resources_load(g, kFeBriefingCommon);
    load_in_language(g, kFeBriefingCommonLang);
  }
  if (Mission_IsLoaded(g) != 0) {
    const Ptr<u32> section = g_MissionScript->section10;
    const u32 w = section ? *section : 0;
    if (w & kBriefingExtraA) {
      resources_load(g, kFeBriefingExtraA);
      load_in_language(g, kFeBriefingExtraALang);
    }
    if (w & kBriefingExtraB) {
      resources_load(g, kFeBriefingExtraB);
      load_in_language(g, kFeBriefingExtraBLang);
    }
  }
  if (play == 0 || play == 1) Load_SoundBankSet(g, mission(g), kBriefingBankSetShow);
}

GAME_BODY(FrontEnd_LoadLangPackC, void) { load_screen_pack(g, kLangPackCBase + Config_GetByte340(g, g_Config.ptr())); }

GAME_BODY(FrontEnd_LoadReplayRes, void) {
  if (*g_ReplayResPending == 0) return;
  const Ptr<ReplayResLists> lists = g_ReplayResLists.ptr();
  for (s32 i = 0; i < kReplayResAircraft; ++i) {
    const ReplayResEntry a = lists->aircraft[i];
    if (a.id == kNavNothing) break;
    load_formatted(g, kFeAircraft, static_cast<s32>(a.id));
    // Mended: at most the four colours an entry holds.
    for (s32 j = 0; j < a.count && j < 4; ++j)
      load_formatted(g, kFeAircraftColour, static_cast<s32>(a.id), static_cast<s32>(a.sub[j]));
  }
  for (s32 i = 0; i < kReplayResObjects; ++i) {
    const ReplayResEntry o = lists->objects[i];
    if (o.id == kNavNothing) break;
    load_formatted(g, kFeReplayObject, static_cast<s32>(o.id));
    for (s32 j = 0; j < o.count && j < 4; ++j)
      load_formatted(g, kFeReplayObjectSub, static_cast<s32>(o.id), static_cast<s32>(o.sub[j]));
  }
  // Mended: the ids are counted within the 32 bytes the replay load fills (the game's bound of
  // 64 would read past them).
  s32 n = 0;
  while (n < kReplayResWeapons && lists->weapons[n] != kNavNothing) ++n;
  Wpn_PreloadList(g, lists.at(&ReplayResLists::weapons), n);
  *g_ReplayResPending = 0;
}
