// The front-end session: once a frame while the front end runs, it watches the navigation
// record and performs a requested screen change over the following frames (music stopped, the
// old screen destroyed, the fade decided, the new screen's resource groups loaded into the
// front end's seven levels under the loading screen, the screen spawned and faded in). Each
// screen names in the screen table the group it wants at each level; a group already loaded
// there with the same key stays, so screens that share resources load nothing.
//
//   session.cpp     FrontEnd_Session and FrontEnd_End (declared in flow/front_end.h)
//   resources.cpp   FrontEnd_LoadScreenRes and the sixteen group loaders
#pragma once
#include "game/flow/front_end.h"
#include "game/flow/navigation/navigation.h"
#include "game/layer/game.h"
#include "game/layer/provisional/front_end_road.h"
#include "game/menu/text/sprite_text.h"
#include "game/layer/provisional/mp_task.h"
#include "game/replay/replay_save.h"

// The resource groups a screen wants at the front end's levels 0..6 (kNavNothing: none), and
// whether it is spawned without fading.
struct GUEST_RECORD ScreenResRecord {
  u8 groups[kNavLevels];  // +0
  u8 no_fade;             // +7 1: spawned without a fade-out before it and a fade-in after it
};
GUEST_LAYOUT(ScreenResRecord, 8, (groups, 0), (no_fade, 7));
using ScreenResRecordP = Ptr<ScreenResRecord>;

inline constexpr s32 kFirstTableScreen = 4;     // the table's record of screen s is entry s - 4
inline constexpr s32 kScreenTableEntries = 28;  // screens 4..31
inline constexpr s32 kFrontEndGroups = 16, kKeyedGroups = 12;
inline constexpr s32 kFrontEndLevelBase = 2;  // front-end level m is the registry's level m + 2

// How a group's cache key is made.
enum FrontEndKeyKind : u8 {
  kKeyMission = 0,   // byte 327, mission id, 0xFF
  kKeyAircraft = 1,  // aircraft, byte 333, colour
  kKeyAlways = 2,    // never taken as loaded
  kKeyNone = 3,      // 0xFF, 0xFF, 0xFF
};

// The replay's used-resource lists (0xFF ends each list): the match's resource blocks, which a
// multiplayer match's loader fills and the replay save carries in its match block, read back
// when a replay is loaded (all 0xFF for a replay without one).
struct GUEST_RECORD ReplayResEntry {
  u8 id;      // +0 aircraft or object id; 0xFF ends the list
  u8 count;   // +1
  u8 sub[4];  // +2 colours of an aircraft, sub-ids of an object
};
GUEST_LAYOUT(ReplayResEntry, 6, (id, 0), (count, 1), (sub, 2));
inline constexpr s32 kReplayResAircraft = 4, kReplayResObjects = 28, kReplayResWeapons = 32;
struct GUEST_RECORD ReplayResLists {
  ReplayResEntry aircraft[kReplayResAircraft];  // +0
  ReplayResEntry objects[kReplayResObjects];    // +24
  u8 weapons[kReplayResWeapons];                // +192
};
GUEST_LAYOUT(ReplayResLists, 224, (aircraft, 0), (objects, 24), (weapons, 192));

// The file names and formats of the group loaders, one row each.
enum FrontEndName : u8 {
  kFeLangPack,            // group 0: format(language)
  kFeMissionText,         // group 4: format(byte 327, mission)
  kFeMissionTextLang,     //          format(byte 327, mission, language)
  kFeMissionResA,         // group 6: format(byte 327, mission), twice with its own format
  kFeMissionResB,         //
  kFeAircraft,            // group 7 and the replay's aircraft: format(aircraft)
  kFeAircraftColour,      //          format(aircraft, colour)
  kFeMovie,               // group 8: format(movie name)
  kFeStreamA,             // groups 9 and 10: two fixed names
  kFeStreamB,             //
  kFeScreenPack,          // groups 11 and 14: format(n)
  kFeScreenPackLang,      //          format(n, language)
  kFeLangPackB,           // group 12: a fixed name, then format(language)
  kFeLangPackBLang,       //
  kFeBriefing,            // group 13: format(byte 327, mission)
  kFeBriefingLang,        //          format(byte 327, mission, language)
  kFeBriefingCommon,      //          outside multiplayer: a fixed name and format(language)
  kFeBriefingCommonLang,  //
  kFeBriefingExtraA,      //          section 10 bit 0x100: a fixed name and format(language)
  kFeBriefingExtraALang,  //
  kFeBriefingExtraB,      //          section 10 bit 0x200
  kFeBriefingExtraBLang,  //
  kFeReplayObject,        // group 15: format(id)
  kFeReplayObjectSub,     //          format(id, sub)
  kFrontEndNameCount,
};
inline constexpr u32 kFrontEndNameRoom = 24;
// Chosen: the names and formats, row by row, and the language names.
inline constexpr const char* kFrontEndNameTexts[kFrontEndNameCount] = {
    "FE_%s",         "MTEXT%02d%02d", "MTEXT%02d%02d_%s", "MRES%02d%02d_A",   "MRES%02d%02d_B", "AC%02d",
    "AC%02d_C%d",    "MOVIE_%s",      "FE_STREAM_A",      "FE_STREAM_B",      "PACK%03d",       "PACK%03d_%s",
    "FE_COMMON",     "FE_COMMON_%s",  "BRIEF%02d%02d",    "BRIEF%02d%02d_%s", "BRIEF_COMMON",   "BRIEF_%s",
    "BRIEF_EXTRA_A", "BRIEF_EXA_%s",  "BRIEF_EXTRA_B",    "BRIEF_EXB_%s",     "OBJ%03d",        "OBJ%03d_%d",
};
inline constexpr const char* kFrontEndLanguageNames[kLanguages] = {"JA", "EN", "FR", "DE", "IT", "ES", "PT"};
inline constexpr u32 kFrontEndPathRoom = 256;  // a formatted name, with its NUL

// Chosen: the screen table, the group kinds, the language names, the screen packs by request
// argument C (-1 none; 6042 stands for 604), the loaders' names.
GUEST_VAR(provisional::g_FrontEndScreenTable, ScreenResRecord[kScreenTableEntries], g_FrontEndScreenTable);
GUEST_VAR(provisional::k_FrontEndGroupKinds, u8[kKeyedGroups], k_FrontEndGroupKinds);
GUEST_VAR(provisional::k_FrontEndLanguages, char[kLanguages][8], k_FrontEndLanguages);
inline constexpr s32 kScreenPackEntries = 32;
GUEST_VAR(provisional::g_ScreenPackNumbers, s16[kScreenPackEntries], g_ScreenPackNumbers);
GUEST_VAR(provisional::k_FrontEndNames, char[kFrontEndNameCount][kFrontEndNameRoom], k_FrontEndNames);
// Set by the replay-load screen after loading a replay: group 15 loads what it recorded.
GUEST_VAR(provisional::g_ReplayResPending, s32, g_ReplayResPending);
GUEST_VAR_ALIAS_VIEW(g_NetMatchResData.addr, ReplayResLists, g_ReplayResLists);  // .. g_NetMatchResNames
static_assert(g_NetMatchResData.addr + offsetof(ReplayResLists, objects) == g_NetMatchResSlots.addr &&
                  g_NetMatchResData.addr + offsetof(ReplayResLists, weapons) == g_NetMatchResNames.addr,
              "the replay's lists are the match's three resource blocks");

inline constexpr f32 kFrontEndFadeTicks = 20.0f;  // chosen: the fader's duration T

// Runs the loader of group `group`; 16 or more does nothing.
GAME_FN(provisional::FrontEnd_LoadScreenRes, FrontEnd_LoadScreenRes, void, u8 group);
// The group loaders, 0 to 15; group 0, the front end's language-dependent resources, is also
// called by the multiplayer front end.
GAME_FN(provisional::FrontEnd_LoadLangPack, FrontEnd_LoadLangPack, void);
GAME_FN(provisional::FrontEnd_LoadMissionA, FrontEnd_LoadMissionA, void);
GAME_FN(provisional::FrontEnd_LoadMissionB, FrontEnd_LoadMissionB, void);
GAME_FN(provisional::FrontEnd_LoadMissionC, FrontEnd_LoadMissionC, void);
GAME_FN(provisional::FrontEnd_LoadMissionText, FrontEnd_LoadMissionText, void);
GAME_FN(provisional::FrontEnd_LoadMissionModels, FrontEnd_LoadMissionModels, void);
GAME_FN(provisional::FrontEnd_LoadMissionRes, FrontEnd_LoadMissionRes, void);
GAME_FN(provisional::FrontEnd_LoadAircraftRes, FrontEnd_LoadAircraftRes, void);
GAME_FN(provisional::FrontEnd_LoadMovieRes, FrontEnd_LoadMovieRes, void);
GAME_FN(provisional::FrontEnd_LoadStreamA, FrontEnd_LoadStreamA, void);
GAME_FN(provisional::FrontEnd_LoadStreamB, FrontEnd_LoadStreamB, void);
GAME_FN(provisional::FrontEnd_LoadScreenPack, FrontEnd_LoadScreenPack, void);
GAME_FN(provisional::FrontEnd_LoadLangPackB, FrontEnd_LoadLangPackB, void);
GAME_FN(provisional::FrontEnd_LoadBriefingRes, FrontEnd_LoadBriefingRes, void);
GAME_FN(provisional::FrontEnd_LoadLangPackC, FrontEnd_LoadLangPackC, void);
GAME_FN(provisional::FrontEnd_LoadReplayRes, FrontEnd_LoadReplayRes, void);
